// The legacy vocabulary and the language nodes.
#include "LangTestUtil.h"

#include "model/lang/LangNode.h"
#include "model/lang/LegacyModel.h"

#include <memory>
#include <set>

using namespace langtest;

// Checks a fixed table of 125 symbol names and the two carrier fields that language nodes add to
// the base node. GetSymbolNames appends the table to the caller's array, and Init turns the
// positions into symbol ids, so a name that moves changes the id that other code relies on. The
// node tests then follow the carrier offset and size through saving, loading, copying, appending
// and cloning, where a plain base node would lose them.
TEST(LegacyModel, TheVocabularyHas125NamesAtTheirPositions)
{
    CLegacyModel model;
    CStdArray<CStdString> names;
    model.GetSymbolNames(names);
    ASSERT_EQ(names.GetSize(), 125);
    // Spot checks down every column of the table, its first, middle and
    // last row.
    const struct
    {
        int position;
        const char* name;
    } cases[] = {{0, "bit"},
                 {12, "expr::less-than"},
                 {24, "include"},
                 {25, "integer"},
                 {37, "op::access"},
                 {42, "stat::goto"},
                 {44, "variable"},
                 {45, "exec-cics"},
                 {49, "cics::length"},
                 {50, "mapfail"},
                 {53, "cics-stat::abend"},
                 {64, "cics-stat::recieve-map"},
                 {68, "stat::service"},
                 {71, "cics-stat::xctl"},
                 {72, "sql"},
                 {74, "columns"},
                 {75, "current-of"},
                 {80, "exec-sql"},
                 {87, "sql-expr::less-equal"},
                 {94, "sql-op::call"},
                 {99, "sql-stat::commit"},
                 {100, "plsql-stat::continue"},
                 {112, "sql-stat::rollback"},
                 {119, "sql-statement"},
                 {124, "where"}};
    for (const auto& c : cases)
        EXPECT_EQ(names[c.position].Str(), c.name) << c.position;
    // GetSymbolNames skips names already in the array, so a repeated name would shift all later
    // positions; the set confirms that there is none.
    std::set<std::string> distinct;
    for (const CStdString& n : names)
        distinct.insert(n.Str());
    EXPECT_EQ(distinct.size(), 125u);
    // The last valid position is 124; the first one past it gives null.
    EXPECT_EQ(CLegacyModel::GetLegacySymbolName(125), nullptr);

    // The model's symbol table takes them as ids 0 to 124.
    model.Init("C:\\src\\p.cbl");
    EXPECT_EQ(model.GetSymbolTable().GetCount(), 125);
    // The name "stat::goto" is split at the "::" and looked up by its two parts.
    EXPECT_EQ(model.GetSymbolTable().FindSymbol("stat", "goto"), 42);
    EXPECT_EQ(model.GetSymbolTable().FindSymbol("where", ""), 124);
    // "stat::goto" and "stat::service" are statements.
    const int root = model.CreateScope(-1, 41);
    // Ids 42 and 68 both carry the "stat" prefix although they lie far apart in the table; 72 is
    // plain "sql" and does not count as a statement.
    EXPECT_TRUE(model.IsStatement(model.CreateDefinition(root, 42)));
    EXPECT_TRUE(model.IsStatement(model.CreateDefinition(root, 68)));
    EXPECT_FALSE(model.IsStatement(model.CreateDefinition(root, 72)));
}

TEST(LegacyModel, NamesAlreadyPresentKeepTheirPlace)
{
    CLegacyModel model;
    CStdArray<CStdString> names;
    // "own" is not in the table, while "where" and "sql" are, so 125 - 2 = 123 names are appended
    // behind these three.
    names.Add("own");
    names.Add("where");
    names.Add("sql");
    model.GetSymbolNames(names);
    ASSERT_EQ(names.GetSize(), 3 + 123);
    EXPECT_EQ(names[1].Str(), "where");
    EXPECT_EQ(names[2].Str(), "sql");
    EXPECT_EQ(names[3].Str(), "bit");
    // "sql" (72) is skipped: "cics-stat::xctl" (71) is followed by "alias" (73).
    EXPECT_EQ(names[3 + 71].Str(), "cics-stat::xctl");
    // Positions 0 to 71 land at 3 to 74. From 73 on, each name lands one place lower than its
    // position plus 3, so "alias" is at 75.
    EXPECT_EQ(names[3 + 72].Str(), "alias");
    // "where", the last name of the table, was already present, which leaves "view" at the end.
    EXPECT_EQ(names[names.GetSize() - 1].Str(), "view");

    // All names are present by now, so a second call adds nothing.
    model.GetSymbolNames(names);
    EXPECT_EQ(names.GetSize(), 126);

    // The caller owns the new model, hence the unique_ptr.
    std::unique_ptr<CTorvaModel> made(model.CreateModel());
    EXPECT_NE(dynamic_cast<CLangModel*>(made.get()), nullptr);
}

TEST(LangNode, CarrierFieldsAreStoredCopiedAndCleared)
{
    CLangNode node;
    // An offset of -1 marks a node without a carrier position, since 0 is a usable offset.
    EXPECT_EQ(node.iCarrierOffset, -1);
    EXPECT_EQ(node.nCarrierSize, 0);
    node.idNode = 3;
    node.idObj = 8;
    node.iCarrierOffset = 16;
    node.nCarrierSize = 4;
    const std::string bytes = SavedBytes(node);
    // The carrier fields form the last eight bytes, offset before size, after everything the base
    // node writes.
    EXPECT_EQ(bytes.substr(bytes.size() - 8), Int32(16) + Int32(4));
    CLangNode back;
    ASSERT_TRUE(RoundTrip(node, back));
    EXPECT_EQ(back.idObj, 8);
    EXPECT_EQ(back.iCarrierOffset, 16);
    EXPECT_EQ(back.nCarrierSize, 4);
    // Dropping four bytes removes just the size, so the base part and the offset can still be read
    // and the load has to fail on the last field.
    EXPECT_FALSE(LoadBytes(bytes.substr(0, bytes.size() - 4), back));

    // Clone returns a base pointer; the cast proves that the copy is a full language node and was
    // not cut down to the base.
    std::unique_ptr<CTorvaNode> clone(node.Clone());
    ASSERT_NE(dynamic_cast<CLangNode*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CLangNode&>(*clone).nCarrierSize, 4);
    back.Clear();
    EXPECT_EQ(back.iCarrierOffset, -1);
    EXPECT_EQ(back.nCarrierSize, 0);
}

TEST(LangLinkerView, ViewsReadCopiedAndAppendedHoldLangNodesWithTheirFields)
{
    CLangLinkerView view;
    view.Init();
    CTorvaObject object;
    object.SetObjectId(5);
    object.SetModelId(0);
    const int n = view.AddNode(0, object);
    // The static_cast is valid only because this view creates CLangNode objects for its nodes.
    static_cast<CLangNode&>(view.GetNode(n)).iCarrierOffset = 12;
    static_cast<CLangNode&>(view.GetNode(n)).nCarrierSize = 7;

    CLangLinkerView read;
    ASSERT_TRUE(RoundTrip(view, read));
    CLangLinkerView copied(view);
    CLangLinkerView appended;
    appended.Init();
    // The target's own root is 0, so the appended root becomes 1 and the node 2.
    appended.AppendView(view);
    std::unique_ptr<CTorvaLinkerView> cloned(view.Clone());
    // Appending keeps the other root as an unused entry: the node lands at 2.
    const std::vector<std::pair<const CTorvaLinkerView*, int>> views{
        {&read, 1}, {&copied, 1}, {&appended, 2}, {cloned.get(), 1}};
    for (const auto& [v, index] : views)
    {
        // Yields null if a view made a base node, and the assertion then stops the test before the
        // fields are read.
        const CLangNode* p = dynamic_cast<const CLangNode*>(&v->GetNodeConst(index));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->idObj, 5);
        EXPECT_EQ(p->iCarrierOffset, 12);
        EXPECT_EQ(p->nCarrierSize, 7);
    }
}
