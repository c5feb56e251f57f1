// The configuration tables of the conversion parameters: "JNA.csv" (the
// items native code uses) and "StoredProcedures.csv" (the programs that are
// stored procedures), read from the configuration folder on first use.
#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/java/JavaModel.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"
#include "tests/kernel/ModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// PROG1.cbl with the copybook CPY1 copied into it (include node 1), and
// parameters whose configuration folder is a folder of the test's own.
struct STables
{
    migrix_test::TempDir dir;
    modeltest::CTestStore store;
    std::unique_ptr<CCobolModel> source;
    CJavaModel target;
    CLangHyperModel workspace;
    CLangHyperModelHandler handler{&workspace};
    CCblJavaConversionParm parm;
    int copybook = -1;

    STables()
    {
        source = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n");
        source->SetSourcePath("C:\\src\\PROG1.cbl");
        CTorvaIncludeTree& tree = source->GetIncludeTree();
        tree.InitRoot(CStdPath("C:\\src\\"), CStdPath("C:\\src\\PROG1.cbl"));
        copybook = tree.AddIncludeNode(tree.GetRoot(), tree.AddFile(CStdPath("C:\\src\\Cpy1.cpy"), true), 10, 20);
        target.CopyFrom(*source, CStdString(), true);
        parm.SetHandler(&handler);
        parm.SetModels(0, source.get(), 1, &target);
        parm.SetConfigFolder(CStdPath(CStdString(dir.Path()), true));
    }

    void Write(const char* file, const std::string& text) { ASSERT_TRUE(migrix_test::WriteBytes(dir / file, text)); }

    // Every message stored since the test began, one a line.
    std::string All() const
    {
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        std::string all;
        for (int i = 0; i < messages.GetSize(); ++i)
            all += messages[i].GetText().Str() + "\n";
        return all;
    }

    // How many messages stored since the test began hold the text.
    int Messages(const char* text) const
    {
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        int n = 0;
        for (int i = 0; i < messages.GetSize(); ++i)
            n += messages[i].GetText().Find(text) >= 0 ? 1 : 0;
        return n;
    }
};

struct SJnaCase
{
    bool bCopybook;
    const char* scope;
    const char* item;
    bool bAllocated;
    bool bListed;
};

// A header of four columns makes every row a four-column one: a row short
// of it gives a plain key, one with a mark an allocated key. Keys and
// questions are compared in upper case; an item of a copybook is asked by
// the copybook's name without a scope, whatever scope the caller gives.
TEST(LegacyOoConfigTables, JnaRowsAreWidenedToTheWidestLineAndMatchedWithoutRegardToCase)
{
    STables t;
    t.Write("JNA.csv", "Program;Scope;Item;Allocated\n"
                       "prog1;Prog1;ws-a\n"
                       "PROG1;PROG1;WS-B;\n"
                       "PROG1;PROG1;WS-C;yes\n"
                       "cpy1;;CPY-A\n"
                       "PROG1;PARA-1;WS-D\n");
    const SJnaCase cases[] = {
        {false, "PROG1", "WS-A", false, true},  {false, "prog1", "Ws-B", false, true},
        {false, "PROG1", "WS-B", true, false},  {false, "PROG1", "WS-C", true, true},
        {false, "PROG1", "WS-C", false, false}, {true, "PROG1", "CPY-A", false, true},
        {true, "ANY", "cpy-a", false, true},    {false, "PROG1", "CPY-A", false, false},
        {false, "PARA-1", "WS-D", false, true}, {false, "PROG1", "WS-D", false, false},
        {true, "PROG1", "WS-A", false, false},
    };
    for (const SJnaCase& c : cases)
        EXPECT_EQ(t.parm.IsJnaItem(c.bCopybook ? t.copybook : 0, c.scope, c.item, c.bAllocated), c.bListed)
            << c.scope << " " << c.item << (c.bAllocated ? " allocated" : "");
    EXPECT_EQ(t.Messages("Can't find"), 0) << t.All();
}

// A widest line of five fields leaves every row without a key; a missing
// table is an error at every question, and a table written later is read.
TEST(LegacyOoConfigTables, AJnaTableOfFiveColumnsListsNothingAndAMissingOneIsReportedAtEveryQuestion)
{
    STables t;
    EXPECT_FALSE(t.parm.IsJnaItem(0, "PROG1", "WS-A", false));
    EXPECT_FALSE(t.parm.IsJnaItem(0, "PROG1", "WS-A", false));
    EXPECT_EQ(t.Messages("Can't find JNA.csv!"), 2);
    t.Write("JNA.csv", "Program;Scope;Item;Allocated;Note\nPROG1;PROG1;WS-A\n");
    EXPECT_FALSE(t.parm.IsJnaItem(0, "PROG1", "WS-A", false));
    t.Write("JNA.csv", "Program;Scope;Item\nPROG1;PROG1;WS-A\n");
    EXPECT_TRUE(t.parm.IsJnaItem(0, "PROG1", "WS-A", false));
    EXPECT_EQ(t.Messages("Can't find JNA.csv!"), 2) << t.All();
}

// The program is a stored procedure when its file title is listed in the
// first column, in any case; a table of a header alone holds no row and is
// read again at the next question, a missing one is reported each time.
TEST(LegacyOoConfigTables, AStoredProcedureIsListedByItsFileTitleAndAnEmptyTableIsReadAgain)
{
    STables t;
    EXPECT_FALSE(t.parm.IsStoredProcedure());
    EXPECT_FALSE(t.parm.IsStoredProcedure());
    EXPECT_EQ(t.Messages("Can't find StoredProcedures.csv!"), 2);
    t.Write("StoredProcedures.csv", "Program;Description\n");
    EXPECT_FALSE(t.parm.IsStoredProcedure());
    t.Write("StoredProcedures.csv", "Program;Description\nOTHER;x\nprog1;the first\n");
    EXPECT_TRUE(t.parm.IsStoredProcedure());
    t.Write("StoredProcedures.csv", "Program;Description\nOTHER;x\n");
    EXPECT_TRUE(t.parm.IsStoredProcedure()) << "read once it holds a row";
    EXPECT_EQ(t.Messages("Can't find StoredProcedures.csv!"), 2) << t.All();
}

} // namespace
