/*
 * Checks the edits of a model's object tree: moving, exchanging, linking, copying, wrapping and
 * deleting objects, and the upkeep of symbols, values and include nodes. Most tests change a fresh
 * SSampleModel, compare the ordered sub-object lists with the expected ids and then ask
 * FatalFindings whether the tree is still whole. ExpectExactUserLists is added where symbols or
 * values change hands or objects are copied or freed. Freed ids are reused oldest first, so the
 * order of deletions decides which ids later objects get. The last test compares thousands of
 * mixed edits with a plain vector.
 */
#include "model/kernel/TorvaModel.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace modeltest;

namespace {

using VM = CVocabularyModel;

// Gives the sub-objects in list order, so a comparison checks positions as well as membership.
std::vector<int> Children(const CTorvaModel& m, int id)
{
    return Ids(m.GetObjectConst(id).GetSubObjects());
}

// A move that would break the tree is refused without a trace: both lists stay as they were and no
// finding appears. The one odd case that is carried out is a move under a direct sub-object.
TEST(TorvaModelEdit, MoveObjectRules)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    const std::vector<int> before = Children(m, s.program);
    m.MoveObject(s.p1, s.p1, 0);   // under itself
    m.MoveObject(s.p1, s.r1, 0);   // under a deeper descendant: a cycle
    m.MoveObject(s.p1, 99, 0);     // invalid
    m.DeleteObject(s.s3);
    m.MoveObject(s.s2, s.s3, 0); // under an unused object
    EXPECT_EQ(Children(m, s.program), before);
    EXPECT_EQ(Children(m, s.p1), (std::vector<int>{s.s1, s.s2}));
    EXPECT_TRUE(FatalFindings(m).empty());

    // s3 was deleted above, so s2 ends up as the only sub-object of p2.
    m.MoveObject(s.s2, s.p2, 0);
    EXPECT_EQ(Children(m, s.p1), (std::vector<int>{s.s1}));
    EXPECT_EQ(Children(m, s.p2), (std::vector<int>{s.s2}));
    EXPECT_EQ(m.GetParent(s.s2), s.p2);

    // Under a direct sub-object: the sub-object is taken out first and hangs
    // outside the tree until the caller places it.
    m.MoveObject(s.p1, s.s1, -1);
    EXPECT_EQ(m.GetParent(s.s1), -1);
    EXPECT_EQ(Children(m, s.s1), (std::vector<int>{s.r1, s.p1}));
    EXPECT_EQ(m.GetParent(s.p1), s.s1);
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p2, s.data}));
    // Until this call s1, with p1 below it, has no parent. Placing it under the root makes the
    // tree whole again, which the check below depends on.
    m.MoveObject(s.s1, s.program, 0);
    EXPECT_TRUE(FatalFindings(m).empty());
}

TEST(TorvaModelEdit, MoveBeforeAfterAndLists)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    m.MoveObjectBefore(s.p1, s.p2); // directly in front already
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p1, s.p2, s.data}));
    m.MoveObjectAfter(s.p2, s.p1); // directly behind already
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p1, s.p2, s.data}));
    // Taking p1 out moves p2 and data one place forward, so the target place has to be found in
    // the list as it is without p1.
    m.MoveObjectAfter(s.p1, s.data);
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p2, s.data, s.p1}));
    m.MoveObjectBefore(s.p1, s.p2);
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p1, s.p2, s.data}));
    m.MoveObjectBefore(s.p1, s.program); // the root has no parent: nothing
    EXPECT_EQ(m.GetParent(s.p1), s.program);

    CStdArray<int> list;
    list.SetValues(3, s.s1, s.s2, s.s3);
    const int bin = m.CreateDefinition(s.program, VM::SYM_PARA);
    // With -1 the objects go to the end in the order of the list, although they come from two
    // different parents.
    m.MoveObjects(list, bin, -1);
    EXPECT_EQ(Children(m, bin), (std::vector<int>{s.s1, s.s2, s.s3}));
    list.SetValues(2, s.s1, s.s2);
    // The whole list goes behind p2 in its own order. Placing each object directly behind p2 in
    // turn would give s2 before s1.
    m.MoveObjectsAfter(list, s.p2);
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p1, s.p2, s.s1, s.s2, s.data, bin}));
    m.MoveObjectsBefore(list, s.p1);
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.s1, s.s2, s.p1, s.p2, s.data, bin}));
    EXPECT_TRUE(FatalFindings(m).empty());
}

// Appending a list moves each object as a move at a time to the end would,
// in the lists the objects leave and the one they join, also where one at
// a time does something else (an object twice, an ancestor of the parent).
TEST(TorvaModelEdit, AppendingObjectsMovesThemAsOneAtATimeWould)
{
    enum EList
    {
        FROM_TWO_PARENTS,
        ONE_TWICE,
        AN_ANCESTOR_OF_THE_PARENT,
        A_FEW
    };
    for (const EList kind : {FROM_TWO_PARENTS, ONE_TWICE, AN_ANCESTOR_OF_THE_PARENT, A_FEW})
    {
        SCOPED_TRACE(kind);
        SSampleModel appended;
        SSampleModel oneByOne;
        CStdArray<int> list;
        int bin = -1;
        // Both models get the same calls in the same order, so their new ids agree. That is why
        // the list and bin left by the second round serve for both models below.
        for (SSampleModel* s : {&appended, &oneByOne})
        {
            CTorvaModel& m = s->model;
            bin = m.CreateDefinition(s->p2, VM::SYM_PARA);
            std::vector<int> made;
            for (int i = 0; i < 40; ++i)
                made.push_back(m.CreateDefinition(i % 2 == 0 ? s->p1 : s->p2, VM::SYM_PARA));
            const int inBin = m.CreateDefinition(bin, VM::SYM_PARA);
            list.RemoveAll();
            for (size_t i = 0; i < made.size(); i += kind == A_FEW ? 8 : 1)
                list.Add(made[i]);
            // This object is already under bin, so appending it means moving it behind the objects
            // that joined before it.
            list.Add(inBin);
            // made[3] is then both early and last in the list. Its second move must win, so it
            // ends behind inBin.
            if (kind == ONE_TWICE)
                list.Add(made[3]);
            // p2 is the parent of bin. When its turn comes after five objects, bin is taken out of
            // p2 first, and the remaining moves go on from that changed tree.
            if (kind == AN_ANCESTOR_OF_THE_PARENT)
                list.InsertAt(5, s->p2);
        }
        appended.model.AppendObjects(list, bin);
        for (int object : list)
            oneByOne.model.MoveObject(object, bin, -1);
        // Looks at all ids, not just bin, so the lists that the objects left are compared too.
        for (int id = 0; id < oneByOne.model.GetObjectCount(); ++id)
        {
            EXPECT_EQ(Children(appended.model, id), Children(oneByOne.model, id)) << id;
            EXPECT_EQ(appended.model.GetParent(id), oneByOne.model.GetParent(id)) << id;
        }
        // Under its own direct sub-object the ancestor leaves that one
        // outside the tree, as a move at a time does.
        EXPECT_EQ(FatalFindings(appended.model).empty(), kind != AN_ANCESTOR_OF_THE_PARENT);
    }
}

TEST(TorvaModelEdit, ExchangingSiblingsPutsEachInTheOthersPlace)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    const int made = m.CreateDefinition(s.program, VM::SYM_PARA);
    // made was created last, at index 3, and p1 is at index 0. They swap these places while p2 and
    // data keep theirs.
    EXPECT_TRUE(m.ExchangeObjects(made, s.p1));
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{made, s.p2, s.data, s.p1}));
    // Exchanging an object with itself succeeds and changes nothing.
    EXPECT_TRUE(m.ExchangeObjects(s.data, s.data));
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{made, s.p2, s.data, s.p1}));
    // A sibling's position given, right or wrong.
    EXPECT_TRUE(m.ExchangeObjects(s.p1, made, 0));
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p1, s.p2, s.data, made}));
    // p1 is at index 0 here, not 2. The position is only a hint, and a wrong one must not pick
    // data, which is at index 2.
    EXPECT_TRUE(m.ExchangeObjects(made, s.p1, 2));
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{made, s.p2, s.data, s.p1}));
    EXPECT_FALSE(m.ExchangeObjects(s.s1, s.p2)); // not siblings
    // The root has no parent, so it has no siblings to change places with.
    EXPECT_FALSE(m.ExchangeObjects(s.program, s.p2));
    EXPECT_FALSE(m.ExchangeObjects(99, s.p2));
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{made, s.p2, s.data, s.p1}));
    EXPECT_EQ(m.GetParent(s.p1), s.program);
    EXPECT_TRUE(FatalFindings(m).empty());
}

TEST(TorvaModelEdit, DetachAndReattach)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    m.ReattachObject(s.p1, s.r1); // under its own subtree: refused
    EXPECT_EQ(m.GetParent(s.p1), s.program);
    // Reattaching takes s1 out of p1 and puts it at the end of p2, behind s3.
    m.ReattachObject(s.s1, s.p2);
    EXPECT_EQ(Children(m, s.p2), (std::vector<int>{s.s3, s.s1}));
    m.DetachObject(s.s1);
    EXPECT_EQ(m.GetParent(s.s1), -1);
    EXPECT_EQ(Children(m, s.p2), (std::vector<int>{s.s3}));
    EXPECT_FALSE(FatalFindings(m).empty()); // a detached object
}

// A link is kept at both ends: an uplink in the reference and a downlink in its target. Each
// change has to update both, or the target would still count a reference that has left.
TEST(TorvaModelEdit, RelinkRemovesTheOldBackLink)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    const int other = m.CreateDeclaration(s.program, VM::SYM_DATA);
    m.LinkObject(s.r1, other);
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinkCount(), 0);
    EXPECT_EQ(m.GetObjectConst(other).GetDownlinkCount(), 1);
    m.SetModelId(3);
    m.LinkObject(s.r1, s.data); // links now carry model id 3
    // This downlink was made before the model id changed to 3. It must still be found and removed.
    EXPECT_EQ(m.GetObjectConst(other).GetDownlinkCount(), 0);
    // The old link is undone even though the new target does not exist, so r1 ends up with no link
    // at all.
    m.LinkObject(s.r1, 77); // invalid target: no uplink
    EXPECT_FALSE(m.GetObjectConst(s.r1).HasUplink());
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinkCount(), 0);
    m.LinkObject(-1, s.data); // invalid source: nothing
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinkCount(), 0);
    m.LinkObject(s.r1, s.data);
    // Called on the target, this also clears the uplink in the reference that points to it.
    m.RemoveLinks(s.data);
    EXPECT_FALSE(m.GetObjectConst(s.r1).HasUplink());
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinkCount(), 0);
    EXPECT_TRUE(FatalFindings(m).empty());
    EXPECT_FALSE(m.WasScratchWritten());
}

// Symbols and values spread differently. A new symbol on the declaration reaches the direct
// reference but not the array reference, while a new value reaches both, as well as the
// identifier.
TEST(TorvaModelEdit, SymbolsAndValues)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    const int arrayRef = m.CreateArrayReference(s.s2, "WS-A", VM::SYM_REF);
    m.LinkObject(arrayRef, s.data);
    m.SetSymbolAndLinked(s.data, VM::SYM_LIT);
    EXPECT_EQ(m.GetSymbolId(s.data), VM::SYM_LIT);
    EXPECT_EQ(m.GetSymbolId(s.r1), VM::SYM_LIT);     // direct reference
    EXPECT_EQ(m.GetSymbolId(arrayRef), VM::SYM_REF); // compound: untouched
    const int litX = m.SetSymbolByNameAndLinked(s.data, "lit", "x");
    EXPECT_EQ(litX, m.GetSymbolTable().FindSymbol("lit", "x"));
    EXPECT_EQ(m.GetSymbolId(s.data), litX);
    EXPECT_EQ(m.GetSymbolId(s.r1), litX);
    // Puts data and r1 back on the plain literal symbol before the symbols of the statements are
    // changed.
    m.SetSymbolAndLinked(s.data, VM::SYM_LIT);
    const int statCopy = m.SetSymbolByName(s.s1, "stat", "copy");
    EXPECT_EQ(statCopy, m.GetSymbolTable().FindSymbol("stat", "copy"));
    EXPECT_EQ(m.GetSymbolId(s.s1), statCopy);
    // s1 has just moved to the copy symbol, so only s2 and s3 still use SYM_STAT. The result
    // counts the objects changed, and replacing a symbol by itself counts none.
    EXPECT_EQ(m.ReplaceSymbol(VM::SYM_STAT, VM::SYM_PARA), 2);
    EXPECT_EQ(m.ReplaceSymbol(VM::SYM_PARA, VM::SYM_PARA), 0);

    EXPECT_EQ(m.SetValueText(s.p1, "X"), -1); // a plain definition takes no value
    const int v = m.SetValueText(s.ident, "WS-B");
    EXPECT_EQ(m.GetValueId(s.data), v); // the declaration takes its identifier's value
    EXPECT_EQ(m.GetValueText(s.ident), "WS-B");

    // Without case sensitivity SetValueText turns a reference's text into the chosen case, here
    // upper. Text in angle brackets keeps its spelling.
    m.SetCaseSensitive(false);
    m.SetLowerCase(false);
    m.SetValueText(s.r1, "abc");
    EXPECT_EQ(m.GetValueText(s.r1), "ABC");
    m.SetValueText(s.r1, "<file-name>");
    EXPECT_EQ(m.GetValueText(s.r1), "<file-name>");
    m.SetLowerCase(true);
    CStdString text("MiXeD");
    m.NormalizeCase(s.r1, text);
    EXPECT_EQ(text, "mixed");
    text = "MiXeD";
    // p1 is a plain definition without a value, so its text is left alone even in lower case mode.
    m.NormalizeCase(s.p1, text);
    EXPECT_EQ(text, "MiXeD");

    // No object uses the old text, so the count is 0, but the new text is entered in the value
    // table all the same.
    EXPECT_EQ(m.ReplaceValueText("never-there", "NEW"), 0);
    EXPECT_NE(m.GetValueTable().FindValue("NEW"), -1);
    // Lower case mode is still on, yet LINKED stays in capitals: unlike SetValueText, this call
    // does not adapt the case.
    m.SetValueTextAndLinked(s.data, "LINKED");
    EXPECT_EQ(m.GetValueText(s.ident), "LINKED");
    EXPECT_EQ(m.GetValueText(s.r1), "LINKED");
    EXPECT_EQ(m.GetValueText(arrayRef), "LINKED");
    // The four users are the declaration, its identifier, the direct reference and the array
    // reference.
    EXPECT_EQ(m.ReplaceValueText("LINKED", "OTHER"), 4);
    m.SetObjectKind(s.s2, TORVA_KIND_CONNECTION, -1);
    EXPECT_TRUE(m.GetObjectConst(s.s2).IsConnection());
    // The sub-kind was passed as -1 and reads back as 0.
    EXPECT_EQ(m.GetObjectConst(s.s2).GetSubKind(), 0);
    ExpectExactUserLists(m);
}

TEST(TorvaModelEdit, InsertParent)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    m.GetObject(s.p2).SetTokenRange(4, 9);
    m.GetObject(s.p2).SetIncludeTreeNode(2);
    // The new parent takes over p2's place in the list, its token range and its include node, so
    // positions in the source can still be read from the wrapper.
    const int wrap = m.InsertParentObject(s.p2, VM::SYM_PARA);
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p1, wrap, s.data}));
    EXPECT_EQ(Children(m, wrap), (std::vector<int>{s.p2}));
    EXPECT_EQ(m.GetObjectConst(wrap).GetTokenBegin(), 4);
    EXPECT_EQ(m.GetObjectConst(wrap).GetTokenEnd(), 9);
    EXPECT_EQ(m.GetIncludeTreeNode(wrap), 2);
    m.CopyIncludeNode(s.p1, s.p2);
    EXPECT_EQ(m.GetIncludeTreeNode(s.p1), 2);
    m.CopyIncludeNode(s.p1, 99); // no such object: no node
    EXPECT_EQ(m.GetIncludeTreeNode(s.p1), -1);

    // Wrapping the root makes the new object the root, so an id of the root kept from before is
    // out of date.
    const int top = m.InsertParentObject(s.program, VM::SYM_PROGRAM);
    EXPECT_EQ(m.GetRoot(), top);
    EXPECT_EQ(m.GetParent(s.program), top);
    EXPECT_EQ(Children(m, top), (std::vector<int>{s.program}));
    EXPECT_EQ(m.InsertParentObject(99, VM::SYM_PARA), -1);
    EXPECT_TRUE(FatalFindings(m).empty());

    CTorvaModel empty;
    // In a model without objects the id does not matter: the new object becomes the root with id
    // 0. In a filled model an invalid id gives -1, as above.
    EXPECT_EQ(empty.InsertParentObject(5, -1), 0);
    EXPECT_EQ(empty.GetRoot(), 0);
}

// CopyObject takes the new parent first, then the source and the place in the list. A source that
// contains the new parent is refused with -1, since it would have to copy itself.
TEST(TorvaModelEdit, CopyWithinTheModel)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    EXPECT_EQ(m.CopyObject(s.r1, s.p1, -1, true, false), -1); // into its own subtree
    EXPECT_EQ(m.CopyObject(s.p1, s.p1, -1, true, false), -1);
    EXPECT_EQ(m.CopyObject(99, s.p1, -1, true, false), -1);
    const int count = m.GetObjectCount();

    m.GetObject(s.r1).SetTokenRange(3, 4);
    const int copy = m.CopyObject(s.p2, s.p1, 0, true, false);
    // The subtree of p1 holds four objects: p1, s1, r1 and s2.
    EXPECT_EQ(m.GetObjectCount(), count + 4);
    EXPECT_EQ(Children(m, s.p2).front(), copy);
    CStdArray<int> a, b;
    // Both subtrees are listed in the same order, so equal positions are an object and its copy.
    // Position 2 is r1.
    m.GetSubtreeObjects(s.p1, TORVA_ORDER_PRE, a, true);
    m.GetSubtreeObjects(copy, TORVA_ORDER_PRE, b, true);
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int i = 0; i < a.GetSize(); ++i)
    {
        EXPECT_EQ(m.GetSymbolId(a[i]), m.GetSymbolId(b[i]));
        EXPECT_EQ(m.GetValueId(a[i]), m.GetValueId(b[i]));
        EXPECT_EQ(m.GetObjectConst(a[i]).GetFlags(), m.GetObjectConst(b[i]).GetFlags());
    }
    EXPECT_EQ(m.GetObjectConst(b[2]).GetTokenBegin(), 3);
    // The copied reference is linked to the same declaration.
    EXPECT_EQ(m.GetLinkedObject(b[2]), s.data);
    // The declaration now counts the original and the copied reference, so the copy was entered at
    // the target end as well.
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinkCount(), 2);

    // A copy of an identifier becomes its new parent's identifier.
    const int declCopy = m.CopyObject(s.program, s.data, -1, true, false);
    // The identifier id has to name the copied child. Taking over the number from the source would
    // point at the original's identifier.
    EXPECT_EQ(m.GetObjectConst(declCopy).GetIdentifierId(), m.GetChild(declCopy, 0));

    // Copies beside a sibling keep the list order.
    CStdArray<int> sources;
    sources.SetValues(2, s.s1, s.s2);
    // p2 holds the earlier copy and s3. Two copies behind s3 and two in front of it make six, with
    // s3 at index 3.
    m.CopyObjectsAfter(sources, s.s3, false, false);
    m.CopyObjectsBefore(sources, s.s3, false, false);
    ASSERT_EQ(Children(m, s.p2).size(), 6u);
    const std::vector<int> p2 = Children(m, s.p2);
    EXPECT_EQ(p2[3], s.s3);
    EXPECT_EQ(m.GetSymbolId(p2[4]), VM::SYM_STAT);
    EXPECT_EQ(m.CopyObjectAfter(s.p1, s.program, true, false), -1); // the root has no parent
    EXPECT_TRUE(FatalFindings(m).empty());
    ExpectExactUserLists(m);

    // A reference linked into another model keeps its uplink record.
    m.GetObject(s.r1).UnlinkFrom(m.GetObject(s.data));
    m.GetObject(s.r1).SetUplink(CTorvaHyperLink(6, 40, 0));
    const int foreign = m.CopyObject(s.s2, s.r1, -1, false, true);
    EXPECT_EQ(m.GetObjectConst(foreign).GetUplink().GetModelId(), 6);
    EXPECT_EQ(m.GetObjectConst(foreign).GetUplinkObjectId(), 40);

    // The range goes from the first object to the second, so s3 gets the tokens 3 to 4 that r1 was
    // given above.
    m.CopyTokenRange(s.r1, s.s3);
    EXPECT_EQ(m.GetObjectConst(s.s3).GetTokenEnd(), 4);
}

// InitFromObject fills a new model from a subtree and numbers the objects afresh from 0. The
// external id of each copy holds the id of its source object, which is how the loop below pairs
// them.
TEST(TorvaModelEdit, CopyBetweenModels)
{
    SSampleModel s;
    CTorvaModel& src = s.model;
    src.GetObject(s.r1).SetUserId(12);
    // Has no symbol at all, which the copy must cope with when it looks up symbols by their text.
    const int blank = src.CreateDefinition(s.p2, -1);

    CTorvaModel target;
    const int root = target.InitFromObject(src, s.program, "copy.cbl");
    EXPECT_EQ(root, 0);
    EXPECT_EQ(target.GetSourcePath(), "copy.cbl");
    CStdArray<int> ids;
    EXPECT_EQ(target.GetObjectCount(), src.GetDescendants(s.program, ids, true) + 1);
    // In pre-order the copies are program, p1, s1, r1, s2, p2, s3, blank, data and ident. So index
    // 3 is the reference, and the last three are blank, the declaration and its identifier.
    target.GetSubtreeObjects(root, TORVA_ORDER_PRE, ids, true);
    for (int id : ids)
    {
        const int origin = target.GetExternalId(id);
        EXPECT_EQ(target.GetSymbolText(id), src.GetSymbolText(origin));
        EXPECT_EQ(target.GetValueText(id), src.GetValueText(origin));
    }
    const int refCopy = ids[3];
    EXPECT_EQ(target.GetExternalId(refCopy), s.r1);
    EXPECT_EQ(target.GetObjectConst(refCopy).GetUserId(), 12);
    EXPECT_FALSE(target.GetObjectConst(refCopy).HasUplink()); // links are not copied
    EXPECT_FALSE(target.GetObjectConst(root).IsScope());      // only the declaration mark is copied
    const int blankCopy = ids[ids.GetSize() - 3];
    EXPECT_EQ(target.GetExternalId(blankCopy), blank);
    EXPECT_NE(target.GetSymbolId(blankCopy), -1); // the symbol with the empty name
    EXPECT_EQ(target.GetSymbolText(blankCopy), "");
    const int declCopy = ids[ids.GetSize() - 2];
    EXPECT_TRUE(target.GetObjectConst(declCopy).IsDeclaration());
    // The identifier id is translated to the new numbering too.
    EXPECT_EQ(target.GetObjectConst(declCopy).GetIdentifierId(), ids[ids.GetSize() - 1]);
    EXPECT_FALSE(target.WasScratchWritten());
    ExpectExactUserLists(target);
}

// Unlike a copy of a subtree, InitFromModel keeps the object ids, including the free slot of a
// deleted object. The external id therefore equals the id, and token ranges are dropped.
TEST(TorvaModelEdit, InitFromModel)
{
    SSampleModel s;
    CTorvaModel& src = s.model;
    src.GetObject(s.r1).SetTokenRange(1, 2);
    src.DeleteObject(s.s3);
    VM copy;
    copy.InitFromModel(src, "", true);
    EXPECT_EQ(copy.GetSourcePath(), src.GetSourcePath());
    EXPECT_EQ(copy.GetRoot(), src.GetRoot());
    EXPECT_EQ(copy.GetLanguageIndex(), -1);
    EXPECT_EQ(Ids(copy.GetFreeObjectIds()), (std::vector<int>{s.s3}));
    for (int id = 0; id < copy.GetObjectCount(); ++id)
    {
        EXPECT_EQ(copy.GetExternalId(id), id);
        EXPECT_EQ(copy.GetObjectConst(id).GetTokenBegin(), -1);
    }
    ExpectExactUserLists(copy);

    // Without the tables the ids refer to the vocabulary and the objects are
    // entered as its users.
    VM vocab;
    vocab.InitFromModel(src, "other.cbl", false);
    EXPECT_EQ(vocab.GetSymbolText(s.p1), "para");
    // r1 had a value in the source, but without the source's table its id would name a wrong or
    // absent entry, so it becomes -1.
    EXPECT_EQ(vocab.GetValueId(s.r1), -1); // WS-A is no vocabulary value
    ExpectExactUserLists(vocab);
    EXPECT_TRUE(FatalFindings(vocab).empty());

    // A model initialised from itself.
    copy.InitFromModel(copy, "", true);
    EXPECT_EQ(copy.GetRoot(), src.GetRoot());
    ExpectExactUserLists(copy);
}

// Ids are freed parent first and reused oldest first, so three new objects get the ids of p1, s1
// and r1 in that order, and s2 is still free.
TEST(TorvaModelEdit, DeleteRawFreesInPreOrder)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    m.DeleteObjectRaw(s.p1); // p1, s1, r1, s2
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.p2, s.data}));
    // r1 went with its ancestor p1, and its downlink in the declaration had to go as well.
    EXPECT_EQ(m.GetObjectConst(s.data).GetDownlinkCount(), 0);
    EXPECT_EQ(m.CreateDefinition(s.p2, VM::SYM_STAT), s.p1);
    EXPECT_EQ(m.CreateDefinition(s.p2, VM::SYM_STAT), s.s1);
    EXPECT_EQ(m.CreateDefinition(s.p2, VM::SYM_STAT), s.r1);
    m.DeleteObjectRaw(s.r1);
    m.DeleteObjectRaw(s.r1); // already unused: nothing
    // The second deletion must not enter r1 again, or two later objects would be given the same
    // id.
    EXPECT_EQ(Ids(m.GetFreeObjectIds()), (std::vector<int>{s.s2, s.r1}));
    EXPECT_TRUE(FatalFindings(m).empty());
    ExpectExactUserLists(m);
}

// The sub-objects move up into the place of the deleted object and keep their order. The root has
// no list to hand them to, so it can go only when it has a single sub-object, which then becomes
// the root.
TEST(TorvaModelEdit, DeleteKeepingChildren)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    EXPECT_FALSE(m.DeleteObjectKeepChildren(99));
    EXPECT_FALSE(m.DeleteObjectKeepChildren(s.program)); // three sub-objects
    EXPECT_TRUE(m.DeleteObjectKeepChildren(s.p1));
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.s1, s.s2, s.p2, s.data}));
    EXPECT_TRUE(m.GetObjectConst(s.p1).IsUnused());
    EXPECT_FALSE(m.DeleteObjectKeepChildren(s.p1)); // already deleted

    // After the deletion above the list is s1, s2, p2, data, so index 2 is p2 and s3 takes its
    // place.
    EXPECT_TRUE(m.DeleteChildKeepChildren(s.program, 2)); // p2
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.s1, s.s2, s.s3, s.data}));
    EXPECT_TRUE(m.DeleteParentKeepChildren(s.ident)); // data
    EXPECT_EQ(Children(m, s.program), (std::vector<int>{s.s1, s.s2, s.s3, s.ident}));

    // The parent under the root is the root: with several sub-objects it is
    // not deleted (the model stays whole).
    EXPECT_FALSE(m.DeleteParentKeepChildren(s.s1));
    EXPECT_EQ(m.GetRoot(), s.program);
    EXPECT_EQ(Children(m, s.program).size(), 4u);
    EXPECT_TRUE(FatalFindings(m).empty());

    // A root with one sub-object hands over.
    CStdArray<int> rest;
    rest.SetValues(3, s.s2, s.s3, s.ident);
    // Leaves s1 as the only sub-object of the root. Deleting the root is refused as long as there
    // are more.
    for (int id : rest)
        m.DeleteObject(id);
    EXPECT_TRUE(m.DeleteParentKeepChildren(s.s1));
    EXPECT_EQ(m.GetRoot(), s.s1);
    EXPECT_EQ(m.GetParent(s.s1), -1);
    EXPECT_TRUE(FatalFindings(m).empty());
    ExpectExactUserLists(m);
}

TEST(TorvaModelEdit, DeletingTheRootLeavesNoDanglingRoot)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // The whole tree goes with the root, and the root id is reset so that it does not name a freed
    // slot.
    m.DeleteObject(s.program);
    EXPECT_EQ(m.GetRoot(), -1);
    EXPECT_EQ(FatalFindings(m), (std::vector<std::string>{"-1: Model has no root."}));
    EXPECT_EQ(m.CreateDefinition(-1, VM::SYM_PROGRAM), s.program); // oldest freed id
    // The first object made without a parent becomes the root again.
    EXPECT_EQ(m.GetRoot(), s.program);
    EXPECT_TRUE(FatalFindings(m).empty());
}

TEST(TorvaModelEdit, OtherDeletions)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    m.DeleteObjectsBySymbol(VM::SYM_STAT);
    EXPECT_TRUE(m.GetSymbolTable().GetUsers(VM::SYM_STAT).IsEmpty());
    // r1 is a reference, not a statement. It goes because it hangs under the deleted s1.
    EXPECT_TRUE(m.GetObjectConst(s.r1).IsUnused());
    EXPECT_TRUE(FatalFindings(m).empty());

    SSampleModel t;
    // Frees nothing around the object: its sub-object and the parent's list still name s1, so a
    // caller has to mend both.
    t.model.DeleteSingleObject(t.s1);
    EXPECT_EQ(t.model.GetParent(t.r1), t.s1);                           // cut off, parent id stays
    EXPECT_EQ(Children(t.model, t.p1), (std::vector<int>{t.s1, t.s2})); // still listed
}

// An include node remembers its first object in idObj. When that object is deleted, another object
// of the same node has to take over, or -1 if there is none left.
TEST(TorvaModelEdit, DeleteKeepsIncludeFirstObjects)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    CTorvaIncludeTree& tree = m.GetIncludeTree();
    tree.InitRoot(CStdPath("C:\\src\\"), CStdPath("C:\\src\\prog.cbl"));
    const int file = tree.AddFile(CStdPath("C:\\src\\copy\\C1.cpy"), true);
    const int node = tree.AddIncludeNode(tree.GetRoot(), file, 10, 20);
    m.SetIncludeTreeNode(s.program, 0, true);
    m.SetIncludeTreeNode(s.s1, node, true);
    m.SetIncludeTreeNode(s.s2, node, false);
    // Set by hand, so that the test starts with s1 as first object whatever the calls above have
    // stored.
    tree.GetIncludeNode(node)->idObj = s.s1;
    m.DeleteObject(s.s1);
    EXPECT_EQ(tree.GetIncludeNode(node)->idObj, s.s2);
    m.DeleteObject(s.s2);
    EXPECT_EQ(tree.GetIncludeNode(node)->idObj, -1);
}

// Objects without an include node take the one of their parent, from the top down, and each node
// then gets its first object. Nodes that have lost theirs are removed.
TEST(TorvaModelEdit, RepairIncludeNodes)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    CTorvaIncludeTree& tree = m.GetIncludeTree();
    tree.InitRoot(CStdPath("C:\\src\\"), CStdPath("C:\\src\\prog.cbl"));
    const int c1 = tree.AddIncludeNode(tree.GetRoot(), tree.AddFile(CStdPath("C:\\src\\C1.cpy"), true), 0, 5);
    const int c2 = tree.AddIncludeNode(c1, tree.AddFile(CStdPath("C:\\src\\C2.cpy"), true), 0, 5);
    // Only these three objects get a node. The others start without one, so what is read after the
    // repair was filled in by it.
    m.GetObject(s.program).SetIncludeTreeNode(0);
    m.GetObject(s.p2).SetIncludeTreeNode(c1);
    m.GetObject(s.data).SetIncludeTreeNode(c2);
    m.RepairIncludeNodes();
    EXPECT_EQ(m.GetIncludeTreeNode(s.p1), 0); // from the parent
    EXPECT_EQ(m.GetIncludeTreeNode(s.r1), 0);
    EXPECT_EQ(m.GetIncludeTreeNode(s.s3), c1); // from the parent p2
    EXPECT_EQ(m.GetIncludeTreeNode(s.ident), c2);
    EXPECT_EQ(tree.GetIncludeNode(0)->idObj, s.program);
    EXPECT_EQ(tree.GetIncludeNode(c1)->idObj, s.p2);
    EXPECT_EQ(tree.GetIncludeNode(c2)->idObj, s.data);

    m.DeleteObjectRaw(s.p2); // c1's first object is gone: c1 and c2 leave
    m.RepairIncludeNodes();
    EXPECT_EQ(tree.GetIncludeNode(c1), nullptr);
    // data, the first object of c2, still exists. The node leaves all the same because it hangs
    // under c1.
    EXPECT_EQ(tree.GetIncludeNode(c2), nullptr);
    EXPECT_NE(tree.GetIncludeNode(0), nullptr);
    EXPECT_TRUE(m.IsSameIncludeNode(s.p1, s.s1));
    // An id without an object counts as being in the same node, so a true result does not show
    // that both objects exist.
    EXPECT_TRUE(m.IsSameIncludeNode(s.p1, 99));

    m.SetIncludeNodeProperty(0, "member", "PROG");
    CStdString value;
    EXPECT_TRUE(tree.GetIncludeNode(0)->properties.GetValue("member", value));
    EXPECT_EQ(value, "PROG");
    m.SetIncludeNodeProperty(-1, "member", "X"); // nothing
}

TEST(TorvaModelEdit, ALongSubObjectListIsSearchedRightWhateverTheOrderOfEdits)
{
    // Thousands of statements under one paragraph, edited as the converter
    // does (insert beside the one found, move, delete) and also at random:
    // every position found equals the one in a plain copy of the list.
    SSampleModel s;
    CTorvaModel& m = s.model;
    const int para = m.CreateDefinition(s.program, VM::SYM_PARA);
    std::vector<int> plain;
    for (int i = 0; i < 3000; ++i)
        plain.push_back(m.CreateDefinition(para, VM::SYM_STAT));
    // Only valid for an id in the plain list; for another one it gives the size of the list. The
    // search is linear, which keeps the reference simple enough to trust against the model's
    // answers.
    auto positionOf = [&](int id) {
        return static_cast<int>(std::find(plain.begin(), plain.end(), id) - plain.begin());
    };
    // Siblings at either end of the list have -1 as neighbour. The first check has to hold before
    // the neighbours mean anything, so it leaves the lambda if it fails.
    auto expectSame = [&](int id) {
        ASSERT_EQ(m.GetChildIndex(id), positionOf(id)) << id;
        const size_t at = static_cast<size_t>(positionOf(id));
        EXPECT_EQ(m.GetNextSibling(id), at + 1 < plain.size() ? plain[at + 1] : -1);
        EXPECT_EQ(m.GetPreviousSibling(id), at > 0 ? plain[at - 1] : -1);
    };
    // Forward, a new statement after every other one; then backward, one
    // before every third.
    const std::vector<int> first(plain);
    // Walks the original ids, not the growing list, so the new statements are skipped. The index
    // is asked for again each time because earlier insertions have moved everything behind them.
    for (size_t i = 0; i < first.size(); i += 2)
    {
        expectSame(first[i]);
        const int made = m.CreateDefinition(para, VM::SYM_STAT, -1, m.GetChildIndex(first[i]) + 1);
        plain.insert(plain.begin() + positionOf(first[i]) + 1, made);
    }
    // The test i-- > 0 lets the unsigned index reach 0 and stop there without wrapping round.
    for (size_t i = first.size(); i-- > 0;)
    {
        if (i % 3 != 0)
            continue;
        expectSame(first[i]);
        const int made = m.CreateDefinition(para, VM::SYM_STAT, -1, m.GetChildIndex(first[i]));
        plain.insert(plain.begin() + positionOf(first[i]), made);
    }
    // A fixed seed gives the same run each time, so a step number in a failure can be repeated.
    std::mt19937 random(58);
    for (int step = 0; step < 4000; ++step)
    {
        // The list has 3000 + 1500 + 1000 = 5500 entries here. A step removes one at most, so
        // after 4000 steps at least 1500 are left and the remainder is never taken by zero.
        const int id = plain[random() % plain.size()];
        // Asked between edits on purpose: a position remembered from before the last edit would be
        // found out here.
        expectSame(id);
        switch (random() % 4)
        {
        case 0: // delete
            m.DeleteObject(id);
            plain.erase(plain.begin() + positionOf(id));
            break;
        case 1:
        { // move behind another
            const int other = plain[random() % plain.size()];
            if (other == id)
                break;
            m.MoveObjectAfter(id, other);
            // The moved id is erased before the other's position is looked up. Moving a behind c
            // in a, b, c leaves b, c with c at 1, and a goes in at 2.
            plain.erase(plain.begin() + positionOf(id));
            plain.insert(plain.begin() + positionOf(other) + 1, id);
            break;
        }
        case 2:
        { // insert at a random place
            // One more than the size, so that an insertion at the very end can occur too.
            const int at = static_cast<int>(random() % (plain.size() + 1));
            const int made = m.CreateDefinition(para, VM::SYM_STAT, -1, at);
            plain.insert(plain.begin() + at, made);
            break;
        }
        default: // move to the front
            // A move within the same parent: the object is already in this list and must not
            // appear twice.
            m.MoveObject(id, para, 0);
            plain.erase(plain.begin() + positionOf(id));
            plain.insert(plain.begin(), id);
            break;
        }
        // Compares the full lists after each edit and stops at the first difference, since later
        // steps would only repeat it.
        ASSERT_EQ(Children(m, para), plain) << "step " << step;
    }
    for (int id : plain)
        expectSame(id);
    // The edits were all under para, so p1 must still be found at the front of the root's list.
    EXPECT_EQ(m.GetChildIndex(s.p1), 0); // another list, untouched
    EXPECT_TRUE(FatalFindings(m).empty());
}

} // namespace
