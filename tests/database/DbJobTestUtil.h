// A project for the upload and enhance jobs (a production folder with the
// groups "Upload" and "Logging" and the two switches), and a small analysis
// database as a dump leaves it: the tables the query script reads, with a
// program that calls another, a job step (named by its label, as the JCL
// model names it) with a data set its program reads and one it writes, a
// copybook, a table read by a program and an unresolved reference.
#pragma once

#include "base/StdTextFile.h"
#include "database/DbTable.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dbtest {

// Builds a complete project in its constructor, on a temporary folder of its own. It resets the
// shell of CKivRunTimeInfo, which is shared by the whole process, so two of these objects must not
// be alive at once.
class CDbJobProject : public CKivProject
{
public:
    // These paths are made up of the names that BuildOptionTree gives its options and groups. A
    // name changed there has to be changed here too.
    static CKivOptionPath Prod() { return "\\Production Environment\\"; }
    static CKivOptionPath Upload() { return "\\Upload\\"; }
    static CKivOptionPath Logging() { return "\\Logging\\"; }
    static CKivOptionPath UploadSwitch() { return "\\Steps\\Upload\\"; }
    static CKivOptionPath EnhanceSwitch() { return "\\Steps\\Enhance\\"; }

    // Members are destroyed after the destructor's body, so the folder still exists while the
    // shell is reset.
    migrix_test::TempDir temp{"migrix-dbjob-"};

    CDbJobProject()
    {
        Init(KIVPRJ_EXECPRO, "Database Job Test", "Project of the database job tests", "1.0");
        // The options must exist before the calls below can set them. Called from a constructor,
        // this runs the version of this class, never an override in a class derived from it.
        BuildOptionTree();
        // Comes before the test's own values, so that the defaults can't replace them.
        SetDefaults();
        SetPathOption(Prod(), CStdPath(CStdString((temp.Path() + "/").c_str()), true));
        // Relative to the production folder, which BuildOptionTree sets as the base of both
        // groups. The files to upload thus lie in temp/Upload.
        SetGroupPath(Upload(), CStdString("Upload\\"));
        SetGroupPath(Logging(), CStdString("Logging\\"));
        SetIncludeFilter(Upload(), "*.bin");
        // The logging folder is not made here, unlike Upload below; its group is told to create
        // the path instead.
        SetCreatePath(Logging(), true);
        std::filesystem::create_directories(temp / "Upload");
        // Clears messages left by an earlier test before the application starts, so that
        // MessagesAt returns those of this project.
        CKivRunTimeInfo::GetShell().ResetShell();
        StartApplication(2);
    }
    ~CDbJobProject() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    void BuildOptionTree() override
    {
        // The base class builds its part of the tree first, then the groups of the jobs are added
        // under the root.
        CKivProject::BuildOptionTree();
        const CKivOptionPath root("\\");
        CKivOption option;
        option.SetDirectory("Production Environment", CKivOptionPath(), CStdString());
        AddOption(root, option, false);
        CKivIoGroup upload;
        // The include flag belongs to the filter that the constructor sets to "*.bin".
        upload.DefineIoDirectory("Upload", KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE);
        upload.SetBasePath(Prod());
        AddIoGroup(root, upload, false);
        CKivIoGroup logging;
        logging.DefineOutputDirectory("Logging", KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
        logging.SetBasePath(Prod());
        AddIoGroup(root, logging, false);
        // Returns the path of the new group, under which both switches are placed.
        const CKivOptionPath steps = AddGroup(root, "Steps", false);
        // Both switches start as true, so a test that wants one job alone has to turn the other
        // off.
        option.SetBoolean("Upload", true);
        AddOption(steps, option, false);
        option.SetBoolean("Enhance", true);
        AddOption(steps, option, false);
    }

    CStdPath Dir(const std::string& relative) const
    {
        // The closing slash makes the last part a folder name and not a file name.
        return CStdPath(CStdString((temp.Path() + "/" + relative + "/").c_str()), true);
    }
    std::string Read(const std::string& relative) const { return migrix_test::ReadBytes(temp / relative); }
};

// Every message of the shell's store at a level, one per line.
inline std::string MessagesAt(int nLevel)
{
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, false);
    // The level has to match exactly, so messages of a more or less serious level are left out. An
    // empty result means there was none at this level.
    std::string all;
    for (const CStdRunTimeMessage& message : messages)
        if (message.GetLevel() == nLevel)
            all += message.GetText().Str() + "\n";
    return all;
}

// ---- the analysis tables ---------------------------------------------------------------------------

// A column: its name and type, "V<n>" for VARCHAR(n), "M" for VARCHAR(MAX),
// "B" for BIT, "I" for INT.
struct SColumnSpec
{
    // Also the key under which a CFixtureRow gives the column's value.
    const char* pszName;
    const char* pszType;
};

using CFixtureRow = std::map<std::string, std::string>;

// Writes one table: every column NOT NULL; a column a row leaves out is -1
// (INT), 0 (BIT) or empty (text).
inline void WriteTable(const CStdPath& folder, const char* pszName, std::initializer_list<SColumnSpec> columns,
                       const std::vector<CFixtureRow>& rows, CStdString& create)
{
    CDbTable table;
    // A fatal failure leaves this function but not its caller, so WriteAnalysisDump would go on
    // with the next table.
    ASSERT_TRUE(table.Create(pszName, folder, 100000)) << table.GetError().GetString();
    for (const SColumnSpec& column : columns)
    {
        // Anything other than "I", "B" and "M" is taken as VARCHAR with its length after the first
        // letter: "V500" gives 500. A type without a number there makes stoi throw.
        const std::string type = column.pszType;
        const int nType = type == "I"   ? DBCOL_INT
                          : type == "B" ? DBCOL_BIT
                          : type == "M" ? DBCOL_VARCHAR_MAX
                                        : DBCOL_VARCHAR;
        table.AddColumn(column.pszName, nType, false, nType == DBCOL_VARCHAR ? std::stoi(type.substr(1)) : -1, false);
    }
    for (const CFixtureRow& row : rows)
    {
        // Given its full size at once, so the pointers collected below stay valid. Growing it
        // inside the loop could move the fields.
        std::vector<CDbField> fields(columns.size());
        std::vector<const CDbField*> pointers;
        int i = 0;
        for (const SColumnSpec& column : columns)
        {
            // Columns are looked up by name. A misspelt name in a row is therefore not reported:
            // the column silently gets its default value.
            const auto found = row.find(column.pszName);
            const std::string type = column.pszType;
            const std::string value = found != row.end() ? found->second
                                                         : (type == "I"   ? "-1"
                                                            : type == "B" ? "0"
                                                                          : "");
            // An INT has to be a number, or stoi throws. A BIT is true for "1" and false for any
            // other text.
            if (type == "I")
                fields[static_cast<size_t>(i)].SetInt(std::stoi(value));
            else if (type == "B")
                fields[static_cast<size_t>(i)].SetBool(value == "1");
            else
                fields[static_cast<size_t>(i)].SetString(value.c_str());
            // The pointers follow the order of the columns, the order in which AddColumn defined
            // them.
            pointers.push_back(&fields[static_cast<size_t>(i++)]);
        }
        ASSERT_TRUE(table.SetRow(pointers.data(), static_cast<int>(pointers.size())));
    }
    table.Close();
    // Each table adds its own script, so the text ends up with the tables in the order of the
    // WriteTable calls.
    create += table.GetCreateScript();
}

// The tables of the query script, with create.sql (and an empty indices.sql).
inline void WriteAnalysisDump(const CStdPath& folder)
{
    CStdString create;
    // The ids 0 to 3 are the SrcId values of the tables below: two COBOL programs with LangId 0, a
    // job with 1 and an SQL schema with 3.
    WriteTable(folder, "Tbl_Sources",
               {{"SrcId", "I"},
                {"OrgSrcId", "I"},
                {"SourceText", "M"},
                {"SourceName", "V500"},
                {"SourceKey", "V500"},
                {"LangId", "I"},
                {"Loc", "I"},
                {"DataCarriers", "I"},
                {"Sequences", "I"},
                {"Objects", "I"},
                {"Average", "I"},
                {"McCabe", "I"},
                {"Builtin", "B"}},
               {{{"SrcId", "0"},
                 {"SourceName", "PAYROLL.cbl"},
                 {"LangId", "0"},
                 {"Loc", "120"},
                 {"Objects", "40"},
                 {"McCabe", "7"}},
                {{"SrcId", "1"},
                 {"SourceName", "PAYJOB.jcl"},
                 {"LangId", "1"},
                 {"Loc", "12"},
                 {"Objects", "9"},
                 {"McCabe", "1"}},
                {{"SrcId", "2"},
                 {"SourceName", "SCHEMA.sql"},
                 {"LangId", "3"},
                 {"Loc", "30"},
                 {"Objects", "12"},
                 {"McCabe", "1"}},
                {{"SrcId", "3"},
                 {"SourceName", "CALCTAX.cbl"},
                 {"LangId", "0"},
                 {"Loc", "80"},
                 {"Objects", "25"},
                 {"McCabe", "4"}}},
               create);
    WriteTable(folder, "Tbl_Objects",
               {{"ObjId", "I"},     {"SymId", "I"},     {"ValId", "I"},     {"ScopeId", "I"},    {"OrgSrcId", "I"},
                {"OrgIndex", "I"},  {"OrgLen", "I"},    {"SrcId", "I"},     {"ExpIndex", "I"},   {"ExpIndexEnd", "I"},
                {"ExpLen", "I"},    {"ExpLineNr", "I"}, {"ObjIdBase", "I"}, {"ChildSeqNr", "I"}, {"ObjIdExt", "I"},
                {"ObjIdDecl", "I"}, {"UsrId", "I"},     {"Type", "I"},      {"SubType", "I"},    {"Props", "I"},
                {"Decl", "B"},      {"Default", "B"},   {"Scope", "B"}},
               {{{"ObjId", "100"}, {"SymId", "3"}, {"SrcId", "3"}, {"Type", "0"}, {"Decl", "1"}},
                {{"ObjId", "10"}, {"SymId", "1"}, {"SrcId", "0"}, {"Type", "2"}, {"ObjIdDecl", "200"}},
                {{"ObjId", "200"}, {"SymId", "4"}, {"ValId", "5"}, {"SrcId", "2"}, {"Type", "0"}, {"Decl", "1"}},
                {{"ObjId", "11"}, {"SymId", "2"}, {"ValId", "6"}, {"SrcId", "0"}, {"Type", "2"}, {"ExpLineNr", "42"}},
                {{"ObjId", "300"}, {"SymId", "5"}, {"SrcId", "1"}, {"Type", "0"}, {"Decl", "1"}},
                {{"ObjId", "301"}, {"SymId", "6"}, {"ValId", "7"}, {"SrcId", "1"}, {"ObjIdBase", "300"}},
                // CALCTAX's files TAXIN and TAXOUT, its READ of the one and
                // OPEN and WRITE of the other; a WRITE of PAYROLL's.
                {{"ObjId", "110"}, {"SrcId", "3"}},
                {{"ObjId", "113"}, {"SrcId", "3"}},
                {{"ObjId", "111"}, {"SrcId", "3"}},
                {{"ObjId", "114"}, {"SrcId", "3"}},
                {{"ObjId", "112"}, {"SrcId", "3"}},
                {{"ObjId", "12"}, {"SrcId", "0"}}},
               create);
    // Gives the kind of an object: 301 has SymId 6 and is a "label". The file and statement
    // objects from 110 on, and 12, have no SymId and match no row here.
    WriteTable(folder, "Tbl_Symbols",
               {{"SymId", "I"}, {"Name", "V50"}, {"SubName", "V50"}, {"NObjId", "I"}, {"NSrcId", "I"}},
               {{{"SymId", "1"}, {"Name", "table"}},
                {{"SymId", "2"}, {"Name", "perform-target"}},
                {{"SymId", "3"}, {"Name", "program"}},
                {{"SymId", "4"}, {"Name", "table-def"}},
                {{"SymId", "5"}, {"Name", "step"}},
                {{"SymId", "6"}, {"Name", "label"}}},
               create);
    // Gives the text of an object: ValId 7 makes label 301 "STEP01", and ValId 6 makes the
    // unresolved reference "MISSING-PARA".
    WriteTable(folder, "Tbl_Values", {{"ValId", "I"}, {"Value", "M"}, {"NObjId", "I"}, {"NSrcId", "I"}},
               {{{"ValId", "5"}, {"Value", "EMPLOYEE"}},
                {{"ValId", "6"}, {"Value", "MISSING-PARA"}},
                {{"ValId", "7"}, {"Value", "STEP01"}}},
               create);
    // CALCTAX, object 100, is called by a program and by a job, so it has two callers of different
    // kinds. The third row has no ToId and gets -1: a call whose target, NOWHERE, was not found.
    // The callers 50 and 60 have no row in Tbl_Objects.
    WriteTable(folder, "Tbl_CallTreeExt",
               {{"FromId", "I"},
                {"FromName", "V500"},
                {"ToId", "I"},
                {"ToName", "V500"},
                {"SrcId", "I"},
                {"ExpIndex", "I"},
                {"ExpLen", "I"},
                {"OrgSrcId", "I"},
                {"OrgIndex", "I"},
                {"OrgLen", "I"},
                {"FromType", "I"},
                {"ToType", "I"},
                {"AppId", "I"}},
               {{{"FromId", "50"}, {"FromName", "PAYROLL"}, {"ToId", "100"}, {"ToName", "CALCTAX"}, {"SrcId", "0"}},
                {{"FromId", "60"}, {"FromName", "PAYJOB"}, {"ToId", "100"}, {"ToName", "CALCTAX"}, {"SrcId", "1"}},
                {{"FromId", "50"}, {"FromName", "PAYROLL"}, {"ToName", "NOWHERE"}, {"SrcId", "0"}}},
               create);
    // The first row stands for PAYROLL itself, with no including source (-1). The second is the
    // copybook it includes; its OrgSrcId 5 has no row in Tbl_Sources.
    WriteTable(folder, "Tbl_Includes",
               {{"SrcId", "I"},
                {"OrgSrcIdBase", "I"},
                {"PathBase", "V500"},
                {"OrgSrcId", "I"},
                {"Path", "V500"},
                {"ExpIndex", "I"},
                {"ExpLen", "I"},
                {"OrgIndex", "I"},
                {"OrgLen", "I"}},
               {{{"SrcId", "0"}, {"OrgSrcId", "0"}},
                {{"SrcId", "0"},
                 {"OrgSrcIdBase", "0"},
                 {"PathBase", "PAYROLL.cbl"},
                 {"OrgSrcId", "5"},
                 {"Path", "EMPREC.cpy"}}},
               create);
    // Ties the definition 200 of EMPLOYEE to its use 10 in PAYROLL. CrudType 4 is a read, the
    // value that CALCTAX's READ has further down.
    WriteTable(folder, "Tbl_Sql_Actions", {{"ObjIdDecl", "I"}, {"ObjIdDt", "I"}, {"CrudType", "I"}},
               {{{"ObjIdDecl", "200"}, {"ObjIdDt", "10"}, {"CrudType", "4"}}}, create);
    // Job 60 is the same id as the FromId of PAYJOB in the call tree.
    WriteTable(folder, "Tbl_Jcl_Jobs",
               {{"JobObjId", "I"}, {"JobName", "V50"}, {"SrcId", "I"}, {"ExpIndex", "I"}, {"ExpLen", "I"}},
               {{{"JobObjId", "60"}, {"JobName", "PAYJOB"}, {"SrcId", "1"}}}, create);
    // Links step 300 to the program it runs by the declaration, 100. ProgObjId is left at -1, so a
    // query has to join on ProgObjIdDecl here.
    WriteTable(folder, "Tbl_Jcl_Steps",
               {{"JobObjId", "I"}, {"StepObjId", "I"}, {"ProgObjId", "I"}, {"ProgObjIdDecl", "I"}, {"ProgName", "V50"}},
               {{{"JobObjId", "60"}, {"StepObjId", "300"}, {"ProgObjIdDecl", "100"}, {"ProgName", "CALCTAX"}}}, create);
    // Two data sets of the same step. LfObjId leads to the program's file through
    // Tbl_Jcl_LogicalFilesRef, and PfId leads to the physical file.
    WriteTable(folder, "Tbl_Jcl_DataSets",
               {{"DsObjId", "I"},
                {"JobObjId", "I"},
                {"StepObjId", "I"},
                {"LfObjId", "I"},
                {"LfName", "V50"},
                {"PfId", "I"},
                {"PfObjId", "I"}},
               {{{"DsObjId", "400"},
                 {"JobObjId", "60"},
                 {"StepObjId", "300"},
                 {"LfObjId", "401"},
                 {"LfName", "TAXIN"},
                 {"PfId", "0"}},
                {{"DsObjId", "402"},
                 {"JobObjId", "60"},
                 {"StepObjId", "300"},
                 {"LfObjId", "403"},
                 {"LfName", "TAXOUT"},
                 {"PfId", "1"}}},
               create);
    WriteTable(folder, "Tbl_Jcl_PhysicalFiles", {{"PfId", "I"}, {"PfName", "V200"}, {"Occurrences", "I"}},
               {{{"PfId", "0"}, {"PfName", "PAY.TAX.INPUT"}, {"Occurrences", "1"}},
                {{"PfId", "1"}, {"PfName", "PAY.TAX.OUTPUT"}, {"Occurrences", "1"}}},
               create);
    // Joins the two sides by name: logical file 401 of the job is file 110 in program 100, and 403
    // is file 113.
    WriteTable(folder, "Tbl_Jcl_LogicalFilesRef",
               {{"LfObjId", "I"}, {"LfObjIdRef", "I"}, {"ProgObjId", "I"}, {"LfName", "V50"}},
               {{{"LfObjId", "401"}, {"LfObjIdRef", "110"}, {"ProgObjId", "100"}, {"LfName", "TAXIN"}},
                {{"LfObjId", "403"}, {"LfObjIdRef", "113"}, {"ProgObjId", "100"}, {"LfName", "TAXOUT"}}},
               create);
    // File 0 is read by CALCTAX (111) but also written by statement 12 of PAYROLL, which the step
    // does not run. A query for what the step does with its files must leave that row out. File 1
    // has an OPEN (114, type 3) and a WRITE (112, type 1).
    WriteTable(folder, "Tbl_Jcl_PhysicalFilesCrud", {{"PfId", "I"}, {"StatObjId", "I"}, {"CrudType", "I"}},
               {{{"PfId", "0"}, {"StatObjId", "111"}, {"CrudType", "4"}},
                {{"PfId", "0"}, {"StatObjId", "12"}, {"CrudType", "1"}},
                {{"PfId", "1"}, {"StatObjId", "114"}, {"CrudType", "3"}},
                {{"PfId", "1"}, {"StatObjId", "112"}, {"CrudType", "1"}}},
               create);
    // Written after all the tables, because each WriteTable call adds its part to the script.
    CStdTextFile file;
    file.SetText(create);
    // A copy, since folder is const. SetFileName then changes the last part alone, so the same
    // object serves for both files.
    CStdPath path(folder);
    path.SetFileName("create.sql");
    ASSERT_TRUE(file.Write(path));
    // The file has to exist even though the fixture defines no index, so an empty one is written.
    file.SetText(CStdString());
    path.SetFileName("indices.sql");
    ASSERT_TRUE(file.Write(path));
}

} // namespace dbtest
