/*
 * Checks how the model stores its objects: how ids are given out and reused, what each creation
 * call records, what happens to bad ids, and what copying and renumbering carry over. Each test
 * builds its own model, and many expected ids rest on creation order, since a fresh model numbers
 * its objects from 0 upwards. Bad ids lead to a scratch object inside the model, which takes the
 * lost writes and remembers that there were some. Inserting a creation call into a test can
 * therefore shift the ids expected after it.
 */
#include "model/kernel/TorvaModel.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

using VM = CVocabularyModel;

TEST(TorvaModelStore, NewModelIsEmpty)
{
    CTorvaModel m;
    EXPECT_EQ(m.GetRoot(), -1);
    EXPECT_EQ(m.GetModelId(), -1);
    EXPECT_EQ(m.GetLanguageIndex(), -1);
    EXPECT_TRUE(m.IsCaseSensitive());
    EXPECT_TRUE(m.IsLowerCase());
    EXPECT_FALSE(m.IsSelected());
    EXPECT_EQ(m.GetObjectCount(), 0);
    // An empty model has no object 0, so this is the scratch object, recognisable by its id of -1.
    // Fetching it without writing does not count as a scratch write, as the check below shows.
    const CTorvaObject& scratch = m.GetObject(0);
    EXPECT_TRUE(scratch.IsUnused());
    EXPECT_EQ(scratch.GetObjectId(), -1);
    EXPECT_EQ(m.TakeFreeObjectId(), -1);
    EXPECT_FALSE(m.WasScratchWritten());
    EXPECT_EQ(m.GetObjectName(), "TorvaModel");
    EXPECT_EQ(m.GetObjectVersion(), 20110117);
}

TEST(TorvaModelStore, OneRootOnly)
{
    VM m;
    m.Init("a.cbl");
    EXPECT_EQ(m.CreateDefinition(-1, VM::SYM_PROGRAM), 0);
    EXPECT_EQ(m.GetRoot(), 0);
    // Parent -1 asks for a root. As one exists, the call returns -1 and uses up no id, so the
    // object count stays at 1.
    EXPECT_EQ(m.CreateDeclaration(-1, VM::SYM_DATA), -1);
    EXPECT_EQ(m.GetObjectCount(), 1);
    // The refused object's marks landed on the scratch object.
    EXPECT_TRUE(m.WasScratchWritten());
}

TEST(TorvaModelStore, CreationPositionsAndIncludeNodes)
{
    VM m;
    m.Init("a.cbl");
    const int root = m.CreateDefinition(-1, VM::SYM_PROGRAM);
    // The root gets node 0 before its children are created, and b gets node 5 before third is
    // placed behind it; the expectations below rely on that order.
    m.GetObject(root).SetIncludeTreeNode(0);
    const int a = m.CreateDefinition(root, VM::SYM_PARA);
    const int b = m.CreateDefinition(root, VM::SYM_PARA);
    m.GetObject(b).SetIncludeTreeNode(5);
    const int first = m.CreateDefinition(root, VM::SYM_STAT, 17, 0);
    const int last = m.CreateDefinition(root, VM::SYM_STAT, -1, 3);  // position == count after insertion
    const int third = m.CreateDefinition(root, VM::SYM_STAT, -1, 3); // after b
    const int beyond = m.CreateDefinition(root, VM::SYM_STAT, -1, 9);
    // Step by step: [first, a, b] after the insertion at 0, then last at 3 is appended, then the
    // second insertion at 3 pushes last back, and 9 is beyond the five children, so it appends
    // too.
    EXPECT_EQ(Ids(m.GetObject(root).GetSubObjects()), (std::vector<int>{first, a, b, third, last, beyond}));
    EXPECT_EQ(m.GetExternalId(first), 17);
    EXPECT_EQ(m.GetIncludeTreeNode(first), 0);  // position 0: the parent's
    EXPECT_EQ(m.GetIncludeTreeNode(a), 0);      // appended: the parent's
    EXPECT_EQ(m.GetIncludeTreeNode(third), 5);  // the sibling now before it
    EXPECT_EQ(m.GetIncludeTreeNode(beyond), -1); // no sibling at position 8
    EXPECT_EQ(m.GetObjectConst(first).GetTokenBegin(), -1);
}

TEST(TorvaModelStore, EveryCreationKindAndMark)
{
    VM m;
    m.Init("a.cbl");
    const int root = m.CreateScopeDeclaration(-1, VM::SYM_PROGRAM);
    struct SCase
    {
        int id;
        int kind, sub;
        bool decl, scope;
        const char* value;
    };
    // A braced list is evaluated from left to right, so the objects are created in row order and
    // all of them exist before the first one is checked. Rows 2, 3, 10 and 22 are picked by index
    // further down; a row inserted before them shifts those indexes. In the last row kind 7 is
    // passed but 0 is expected, while sub kind 1 is kept.
    const SCase cases[] = {
        {m.CreateDefinition(root, VM::SYM_PARA), 0, 0, false, false, ""},
        {m.CreateDefinitionByName(root, "para", ""), 0, 0, false, false, ""},
        {m.CreateDeclaration(root, VM::SYM_DATA), 0, 0, true, false, ""},
        {m.CreateDeclarationByName(root, "data", ""), 0, 0, true, false, ""},
        {m.CreateScope(root, VM::SYM_PARA), 0, 0, false, true, ""},
        {m.CreateScopeByName(root, "para", ""), 0, 0, false, true, ""},
        {m.CreateScopeDeclaration(root, VM::SYM_PARA), 0, 0, true, true, ""},
        {m.CreateScopeDeclarationByName(root, "para", ""), 0, 0, true, true, ""},
        {m.CreateReference(root, "R", VM::SYM_REF), 2, 2, false, false, "R"},
        {m.CreateReferenceById(root, 0, VM::SYM_REF), 2, 2, false, false, "<empty>"},
        {m.CreateReferenceByName(root, "R", "ref", ""), 2, 2, false, false, "R"},
        {m.CreateIndirectReference(root, "I", VM::SYM_REF), 2, 3, false, false, "I"},
        {m.CreateIndirectReferenceByName(root, "I", "ref", ""), 2, 3, false, false, "I"},
        {m.CreateArrayReference(root, "A", VM::SYM_REF), 2, 6, false, false, "A"},
        {m.CreateRightInLeftReference(root, "L", VM::SYM_REF), 2, 4, false, false, "L"},
        {m.CreateRightInLeftReferenceByName(root, "L", "ref", ""), 2, 4, false, false, "L"},
        {m.CreateEmptyRightInLeftReference(root, VM::SYM_REF), 2, 4, false, false, ""},
        {m.CreateLeftInRightReference(root, "G", VM::SYM_REF), 2, 5, false, false, "G"},
        {m.CreateLeftInRightReferenceByName(root, "G", "ref", ""), 2, 5, false, false, "G"},
        {m.CreateEmptyLeftInRightReference(root, VM::SYM_REF), 2, 5, false, false, ""},
        {m.CreateValue(root, "12", VM::SYM_LIT), 3, 10, false, false, "12"},
        {m.CreateValueById(root, 0, VM::SYM_LIT), 3, 10, false, false, "<empty>"},
        {m.CreateValueByName(root, "12", "lit", "string"), 3, 10, false, false, "12"},
        {m.CreateObjectByName(root, 1, 1, "call", "", "X", 4, -1), 1, 1, false, false, "X"},
        {m.CreateObjectWithValueText(root, 7, 1, VM::SYM_REF, "", 4, -1), 0, 1, false, false, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(m.IsValidObjectId(c.id));
        const CTorvaObject& o = m.GetObjectConst(c.id);
        EXPECT_EQ(o.GetKind(), c.kind);
        EXPECT_EQ(o.GetSubKind(), c.sub);
        EXPECT_EQ(o.IsDeclaration(), c.decl);
        EXPECT_EQ(o.IsScope(), c.scope);
        EXPECT_EQ(m.GetValueText(c.id), c.value);
        EXPECT_EQ(o.GetParentId(), root);
    }
    // The symbol text joins name and subname with "::"; a call by name with an empty subname, as
    // in row 10, finds the plain symbol.
    EXPECT_EQ(m.GetSymbolText(cases[22].id), "lit::string");
    EXPECT_EQ(m.GetSymbolId(cases[10].id), VM::SYM_REF);
    // Value-less forms add no empty text.
    EXPECT_EQ(m.GetValueTable().FindValue(""), -1);

    // The same declaration had no value text in the loop above. CreateIdentifier records the new
    // object as its identifier, and from then on GetValueText of the declaration answers with the
    // identifier's text.
    const int decl = cases[2].id;
    const int ident = m.CreateIdentifier(decl, "WS-TOTAL", VM::SYM_NAME);
    EXPECT_EQ(m.GetObjectConst(decl).GetIdentifierId(), ident);
    EXPECT_EQ(m.GetValueText(decl), "WS-TOTAL");
    EXPECT_TRUE(m.GetObjectConst(ident).IsIdentifierValue());
    const int ident2 = m.CreateIdentifierByName(cases[3].id, "WS-X", "name", "");
    EXPECT_EQ(m.GetValueText(cases[3].id), "WS-X");
    EXPECT_EQ(m.GetSymbolId(ident2), VM::SYM_NAME);
    ExpectExactUserLists(m);
    EXPECT_TRUE(FatalFindings(m).empty());
}

TEST(TorvaModelStore, FreedIdsAreReusedOldestFirst)
{
    VM m;
    m.Init("a.cbl");
    const int root = m.CreateDefinition(-1, VM::SYM_PROGRAM);
    for (int i = 0; i < 6; ++i)
        m.CreateDefinition(root, VM::SYM_STAT);
    // The root is 0 and the children are 1 to 6. Ids 3 and 5 queue up in the order of deletion; a
    // stack would hand out 5 first. Once the queue is empty, the next new id is 7.
    m.DeleteObject(3);
    m.DeleteObject(5);
    EXPECT_EQ(Ids(m.GetFreeObjectIds()), (std::vector<int>{3, 5}));
    EXPECT_EQ(m.CreateDefinition(root, VM::SYM_PARA), 3);
    EXPECT_EQ(m.CreateDefinition(root, VM::SYM_PARA), 5);
    EXPECT_EQ(m.CreateDefinition(root, VM::SYM_PARA), 7);
    // The reused slot carries the new symbol, and the user list check below fails if the old
    // symbol still names object 3.
    EXPECT_EQ(m.GetObjectConst(3).GetSymbolId(), VM::SYM_PARA);
    EXPECT_TRUE(m.GetObjectConst(3).IsUsed());
    ExpectExactUserLists(m);
}

TEST(TorvaModelStore, InvalidParentMakesAnOrphanAndIsReported)
{
    VM m;
    m.Init("a.cbl");
    const int root = m.CreateDefinition(-1, VM::SYM_PROGRAM);
    // Only object 0 exists, so 40 is a bad parent. Unlike a second root, the object is still
    // created, with parent -1 and listed under no one.
    const int orphan = m.CreateDefinition(40, VM::SYM_STAT);
    EXPECT_NE(orphan, -1);
    EXPECT_EQ(m.GetParent(orphan), -1);
    EXPECT_EQ(m.GetIncludeTreeNode(orphan), -1);
    EXPECT_EQ(m.GetChildCount(root), 0);
    EXPECT_TRUE(m.WasScratchWritten());
    const std::vector<std::string> all = AllFindings(m);
    EXPECT_NE(std::find(all.begin(), all.end(), "-1: Data written through an invalid object id was lost."), all.end());
}

TEST(TorvaModelStore, ScratchObjectRules)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    EXPECT_FALSE(m.WasScratchWritten());
    // Writes through a bad id are lost at the next clearing but remembered.
    m.GetObject(-5).SetExternalId(3);
    // Reading through the const accessor does not clear the scratch object, so the value written
    // through -5 shows up under any other bad id.
    EXPECT_EQ(m.GetObjectConst(99).GetExternalId(), 3);
    EXPECT_EQ(m.GetExternalId(-1), 3); // read as it is
    // The non-const accessor clears the scratch object before handing it out. The 3 is gone, yet
    // the model still knows that it was written.
    EXPECT_EQ(m.GetObject(99).GetExternalId(), -1);
    EXPECT_TRUE(m.GetObject(99).IsUnused());
    // GetElement differs from GetObject here: for the same bad id it gives an object that is not
    // marked unused.
    EXPECT_FALSE(m.GetElement(99).IsUnused());
    EXPECT_TRUE(m.WasScratchWritten());
    m.Clear();
    EXPECT_FALSE(m.WasScratchWritten());
}

TEST(TorvaModelStore, CopyIsDeepAndEqual)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // The deletion puts an id on the free list, so the comparison of the free lists below has
    // something to compare.
    m.DeleteObject(s.s3);
    m.SetModelText("COBOL:prog.cbl");
    m.SetLogSink([](const CStdString&) {});
    VM copy;
    copy = s.model;
    EXPECT_EQ(copy.GetObjectCount(), m.GetObjectCount());
    EXPECT_EQ(copy.GetRoot(), m.GetRoot());
    EXPECT_EQ(Ids(copy.GetFreeObjectIds()), Ids(m.GetFreeObjectIds()));
    EXPECT_EQ(copy.GetModelText(), "COBOL:prog.cbl");
    EXPECT_TRUE(static_cast<bool>(copy.GetLogSink()));
    CStdString a, b;
    m.DumpTree(a, -1, -1);
    copy.DumpTree(b, -1, -1);
    EXPECT_EQ(a, b);
    // Different addresses and a write that stays in the copy show that the two models share no
    // object storage.
    EXPECT_NE(&copy.GetObject(0), &m.GetObject(0));
    copy.GetObject(s.p1).SetExternalId(77);
    EXPECT_EQ(m.GetExternalId(s.p1), -1);

    std::unique_ptr<CTorvaModel> clone(m.Clone());
    EXPECT_EQ(clone->GetSymbolTable().Dump(), m.GetSymbolTable().Dump());
    std::unique_ptr<CTorvaModel> fresh(m.CreateModel());
    EXPECT_EQ(fresh->GetObjectCount(), 0);
    // release() gives up ownership first, so the clone is not deleted a second time when the
    // pointer goes out of scope. A null pointer is accepted as well.
    m.DeleteModel(clone.release());
    m.DeleteModel(nullptr);
}

TEST(TorvaModelStore, SetModelIdRewritesOwnLinksOnly)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // A second reference points into model 8.
    const int foreign = m.CreateReference(s.s2, "X", VM::SYM_REF);
    m.GetObject(foreign).SetUplink(CTorvaHyperLink(8, 3, 0));
    // The result equals the object count, so the object with the foreign link is counted too,
    // although its uplink keeps model 8.
    EXPECT_EQ(m.SetModelId(5), m.GetObjectCount());
    EXPECT_EQ(m.GetObjectConst(s.r1).GetModelId(), 5);
    // Both ends of a link inside the model must change together: the uplink of r1 and the matching
    // downlink of data.
    EXPECT_EQ(m.GetObjectConst(s.r1).GetUplink().GetModelId(), 5);
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinks()[0].GetModelId(), 5);
    EXPECT_EQ(m.GetObjectConst(foreign).GetUplink().GetModelId(), 8);
    EXPECT_EQ(m.GetLinkedObject(s.r1), s.data);
    // The link names object 3 of model 8, so it must not be resolved to an object of this model by
    // the object id alone.
    EXPECT_EQ(m.GetLinkedObject(foreign), -1);
    const int added = m.CreateDefinition(s.p1, VM::SYM_STAT);
    // No id is free here, so the new object comes last, and it takes over model id 5 at creation.
    EXPECT_EQ(added, m.GetObjectCount() - 1);
    EXPECT_EQ(m.GetObjectConst(added).GetModelId(), 5);
}

} // namespace
