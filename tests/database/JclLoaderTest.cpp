// The JCL and BMS loaders' own parts: their eight tables each, the
// temporary file of the DD records, and the DD name of a program's file.
#include "database/DbLoader.h"
#include "database/BmsLoader.h"
#include "database/JclLoader.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The eight tables as the schema fixes them: name, columns, key.
struct SExpectedTable
{
    // A CJclLoader constant, not a position in the database loader; the loader's GetTable turns it
    // into that position.
    int iTable;
    const char* pszName;
    // The names in order of creation, without their prefix, so a reordered column fails as well.
    const char* pszColumns;
    const char* pszKey;
};

const SExpectedTable s_tables[] = {
    {CJclLoader::TABLE_JOBS, "Jobs", "JobObjId,JobName,SrcId,ExpIndex,ExpLen", "JobObjId"},
    {CJclLoader::TABLE_STEPS, "Steps", "JobObjId,StepObjId,ProgObjId,ProgObjIdDecl,ProgName", "StepObjId"},
    {CJclLoader::TABLE_DATA_SETS, "DataSets", "DsObjId,JobObjId,StepObjId,LfObjId,LfName,PfId,PfObjId", "DsObjId"},
    {CJclLoader::TABLE_FILE_RECORDS, "FileRecords", "LfObjIdRef,RecObjId,DcId", "LfObjIdRef,RecObjId"},
    {CJclLoader::TABLE_LOGICAL_FILES_REF, "LogicalFilesRef", "LfObjId,LfObjIdRef,ProgObjId,LfName",
     "LfObjId,LfObjIdRef"},
    {CJclLoader::TABLE_PHYSICAL_FILES, "PhysicalFiles", "PfId,PfName,Occurrences", "PfId"},
    {CJclLoader::TABLE_PHYSICAL_FILES_REF, "PhysicalFilesRef", "PfId,PfObjId", "PfObjId"},
    {CJclLoader::TABLE_PHYSICAL_FILES_CRUD, "PhysicalFilesCrud", "PfId,StatObjId,CrudType", "PfId,StatObjId"},
};

// Joins the column names with commas in table order, so a composite key also reads in column
// order, whatever order its parts were set in.
std::string Columns(const CDbTable& table, bool bKeyOnly)
{
    std::string text;
    for (int i = 0; i < table.GetColumnCount(); ++i)
    {
        const CDbColumn& column = table.GetColumn(i);
        // Inline keys are left out, so a key that moved into the column text would give an empty
        // list and fail the comparison.
        if (bKeyOnly && (!column.bPrimaryKey || column.bInlineKey))
            continue;
        // Mid(4) drops the four characters of Fld_: Fld_JobObjId reads as JobObjId.
        text += (text.empty() ? "" : ",") + column.strName.Mid(4).Str();
    }
    return text;
}

// A database loader on an empty workspace writing into a temporary folder.
class JclLoaderTest : public ::testing::Test
{
protected:
    // Declared first and therefore destroyed last, after the loader that writes into it.
    migrix_test::TempDir temp{"migrix-jclloader-"};
    CLangHyperModel hyper;
    CDbLoader loader;

    void SetUp() override
    {
        // The shell is shared by the whole process, so it is reset before and after each test to
        // keep one test's state out of the next.
        CKivRunTimeInfo::GetShell().ResetShell();
        std::filesystem::create_directories(temp / "out");
        hyper.InitWorkspace(CStdPath(CStdString((temp.Path() + "/ws/").c_str()), true));
        loader.SetHyperModel(&hyper);
        loader.SetOutputDirectory(CStdPath(CStdString((temp.Path() + "/out/").c_str()), true));
        // Both the workspace and the output directory have to be set by now; the core tables exist
        // from here on, and the JCL and BMS loaders append to them.
        ASSERT_TRUE(loader.Create());
    }
    void TearDown() override
    {
        // Ends the load without completing it. TearDown also runs when Create failed in SetUp.
        loader.Abandon();
        CKivRunTimeInfo::GetShell().ResetShell();
    }
};

} // namespace

TEST_F(JclLoaderTest, TheJclAndBmsLoadersEachAppendTheirEightTables)
{
    CJclLoader jcl;
    CBmsLoader bms;
    // The order of the two Init calls decides the positions checked at the end: the JCL tables
    // start at 44, the BMS tables follow them.
    jcl.Init(&loader);
    bms.Init(&loader);
    // The BMS loader is used through a CJclLoader pointer, so one set of table constants serves
    // both.
    for (const auto& [pLoader, pszPrefix] : {std::pair<CJclLoader*, const char*>{&jcl, "Jcl"}, {&bms, "Bms"}})
        for (const SExpectedTable& expected : s_tables)
        {
            const std::string name = std::string("Tbl_") + pszPrefix + "_" + expected.pszName;
            SCOPED_TRACE(name);
            const CDbTable& table = loader.GetTable(pLoader->GetTable(expected.iTable));
            EXPECT_EQ(table.GetName().Str(), name);
            EXPECT_EQ(Columns(table, false), expected.pszColumns);
            // Every key goes to the index script.
            EXPECT_EQ(Columns(table, true), expected.pszKey);
        }
    // Appended after the 44 core tables, in the order of creation.
    EXPECT_EQ(jcl.GetTable(CJclLoader::TABLE_JOBS), 44);
    EXPECT_EQ(bms.GetTable(CJclLoader::TABLE_JOBS), 44 + CJclLoader::TABLE_COUNT);
}

TEST_F(JclLoaderTest, TheTemporaryFileLivesFromTheStartToTheFinish)
{
    CBmsLoader bms;
    bms.Init(&loader);
    EXPECT_EQ(bms.GetTemporaryPath().GetFileName(), "Tbl_Bms_LogicalFilesRefTmp.bin");
    EXPECT_TRUE(bms.GetTemporaryPath().Exists());
    // No DD record was written: nothing to join.
    EXPECT_FALSE(bms.Finish());
    EXPECT_FALSE(bms.GetTemporaryPath().Exists());
}

TEST(JclLoaderNameTest, AnAssignmentNameReadsAsTheDdNameItEndsWith)
{
    // The DD name is the part after the last hyphen, in upper case: SYS011-UT-3400-S-OUT gives
    // OUT. A name without a hyphen is taken whole, and an empty one stays empty.
    const std::pair<const char*, const char*> cases[] = {{"UT-S-INFILE", "INFILE"},
                                                         {"S-INFILE", "INFILE"},
                                                         {"INFILE", "INFILE"},
                                                         {"AS-MASTER", "MASTER"},
                                                         {"SYS011-UT-3400-S-OUT", "OUT"},
                                                         {"txnin", "TXNIN"},
                                                         {"", ""}};
    for (const auto& [pszAssignment, pszDdName] : cases)
        EXPECT_EQ(CJclLoader::DdNameOf(CStdString(pszAssignment)).Str(), pszDdName) << pszAssignment;
}
