// The client edition: application information, languages, option tree,
// defaults, project files and the run's summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <typeinfo>
#include <filesystem>
#include <string>
#include <vector>

#include "database/JobDump.h"
#include "database/JobEnhance.h"
#include "database/JobUpload.h"
#include "edition/PrjVelderMigrix.h"
#include "edition/Q7VelderMigrixApp.h"
#include "edition/VelderCobolConverter.h"
#include "edition/VelderLanguages.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "languages/java/JavaLanguage.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "edition/VelderModelJob.h"
#include "jobs/JobLink.h"
#include "jobs/JobPreprocess.h"
#include "jobs/JobSpawn.h"
#include "languages/bms/BmsLanguage.h"
#include "languages/cobol/CobolLanguage.h"
#include "languages/jcl/JclLanguage.h"
#include "languages/sql/SqlLanguage.h"
#include "preprocessor/QuarnPreprocessor.h"
#include "model/lang/LangLanguage.h"
#include "shell/core/KivBatchRun.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivIoStructure.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/core/KivSummaryFile.h"
#include "tests/common/EnvTestUtil.h"
#include "tests/common/FileTestUtil.h"
#include "tests/edition/EditionTestUtil.h"

namespace {

using edition_test::DumpTree;

// A new project as the shell makes one: identity, tree, defaults.
std::unique_ptr<CPrjVelderMigrix> NewProject()
{
    // The calls depend on their order: Init sets the identity, BuildOptionTree makes the options,
    // and SetDefaults then writes values into those options. Tests that read a project file call
    // Init alone and then Load, and still end up with a full option tree. A test that wants other
    // values changes them on the returned project, whose ownership passes to the caller.
    auto project = std::make_unique<CPrjVelderMigrix>();
    project->Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    project->BuildOptionTree();
    project->SetDefaults();
    return project;
}

// Runs the project's start and stop alone (every job of the chain switched
// off), which succeed.
void RunWithEveryJobSwitchedOff(CPrjVelderMigrix& project)
{
    // The loop walks the path ids as plain integers, both ends included, so it relies on the ids
    // from PRJPATH_PREPROCESS_COBOL to PRJPATH_CONVERT_BMS forming one unbroken run of job
    // switches. A switch placed outside that run would stay at its default here, and the defaults
    // of most jobs are on.
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
        project.SetBoolOption(project.GetPath(i), false);
    // The three database switches have getters of their own and no id in the range above, so they
    // are switched off separately. Pointers are listed because the getters hand out objects that
    // belong to the project, and taking their addresses avoids copying the paths.
    for (const CKivOptionPath* pSwitch :
         {&project.GetDumpSwitch(), &project.GetUploadSwitch(), &project.GetEnhanceSwitch()})
        project.SetBoolOption(*pSwitch, false);
    // With no job left to run, the exit code reflects the start and stop steps alone. The checks
    // are EXPECT, not ASSERT, so a caller goes on to its own checks of the logging folder even
    // when one of these fails.
    project.Execute();
    EXPECT_FALSE(project.HasStartFailed());
    EXPECT_EQ(project.GetExitCode(), KIVEXIT_SUCCESS);
}

// Whether the logging folder holds a log (a .csv file).
bool HasLog(const std::filesystem::path& folder)
{
    // The flag is gathered over the whole folder, so other files beside the log do no harm and
    // several logs count the same as one. A folder that does not exist makes directory_iterator
    // throw, which fails the calling test as well.
    bool bLog = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bLog = bLog || entry.path().extension() == ".csv";
    return bLog;
}

// Reads the text of the group's first child node. It relies on the directory being the first
// member of a group, as the expected tree shows: the first member of "COBOL Sources" is "COBOL
// Sources Directory". Taking it by position spares the tests the differing member names.
std::string GroupDirectory(const CPrjVelderMigrix& project, const CKivOptionPath& group)
{
    const CKivOptionTree& tree = project.GetOptionTree();
    return tree.GetValueText(tree.FirstChild(tree.FindNode(group)), KIVTEXT_PLAIN).GetString();
}

std::string Member(const CPrjVelderMigrix& project, const CKivOptionPath& group, const char* member)
{
    const CKivOptionTree& tree = project.GetOptionTree();
    const int node = tree.FindNode(group + CKivOptionPath(member));
    return node < 0 ? "<none>" : tree.GetValueText(node, KIVTEXT_PLAIN).GetString();
}

// Asks the application for its identity through output parameters, as the shell does, and then has
// it create a project. The name, description and version must equal the ones the tests pass to
// Init, because a project file saved under another name or version is refused on loading.
TEST(EditionApplicationTest, TellsTheShellItsIdentityAndMakesTheClientProject)
{
    CQ7VelderMigrixApp app;
    CStdString name, description, version;
    int nIcon = 0, nBitmap = 0;
    app.GetApplicationInfo(name, description, version, nIcon, nBitmap);
    EXPECT_EQ(name, "Q7 | Velder Migrix");
    EXPECT_EQ(description, "Q7 Velder Cobol To Java Converter");
    EXPECT_EQ(version, "1.0");
    EXPECT_EQ(nIcon, 128);
    EXPECT_EQ(nBitmap, 129);
    // CreateProject returns a plain pointer, so the test takes ownership at once. The dynamic_cast
    // then proves that the object behind the base class is the client's project, which a
    // comparison of names could not show.
    std::unique_ptr<CKivProject> project(app.CreateProject());
    EXPECT_NE(dynamic_cast<CPrjVelderMigrix*>(project.get()), nullptr);
}

// Compares the registered languages with a table, row by row. The row number is the language index
// and the id column is the number stored with the language, and the two differ: BMS has index 4
// but id 6. Code that takes an index must not be given an id.
TEST(EditionLanguagesTest, FiveLanguagesInIndexOrderWithTheirIdsNamesAndMetrics)
{
    struct SCase
    {
        int id;
        const char* name;
        const char* display;
        int code, category, data, loc;
        double hours;
    };
    // The rows stand in registration order. The Java hours are written as 160.0 / 15.0, about
    // 10.67, so that the expected value carries full double precision; the comparison below then
    // allows a difference of 1e-9 and no rounding to one decimal.
    const SCase cases[] = {
        {12, "Cobol", "COBOL", 2, 1, 0, 107, 16.0},      {33, "Jcl", "IBM JCL", 7, 2, 1, 221, 26.7},
        {32, "Java", "Java", 3, 1, 0, 53, 160.0 / 15.0}, {54, "Sql", "SQL", 4, 1, 4, 45, 5.0},
        {6, "Bms", "IBM BMS", 7, 2, 1, 221, 26.7},
    };
    // The registration asked for here repeats one the project has already had, so a manager that
    // merely appended would now hold ten languages. The count of five below shows that the old
    // entries are gone and that the indices start at 0 again.
    CPrjVelderMigrix project;
    // A second registration empties the manager first.
    project.RegisterLanguages();
    const CTorvaLanguageMgr& mgr = project.GetLanguageMgr();
    ASSERT_EQ(mgr.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(cases[i].display);
        // The cast to CLangLanguage reaches the metrics, which the test reads through that class.
        // ASSERT_NE stops the test on a null result, since the lines below would otherwise
        // dereference it.
        const auto* p = dynamic_cast<const CLangLanguage*>(mgr.GetLanguage(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetIndex(), i);
        EXPECT_EQ(p->GetLanguageId(), cases[i].id);
        EXPECT_EQ(p->GetName(), cases[i].name);
        EXPECT_EQ(p->GetDisplayName(), cases[i].display);
        EXPECT_EQ(p->GetCodeArchitecture(), cases[i].code);
        EXPECT_EQ(p->GetCategory(), cases[i].category);
        EXPECT_EQ(p->GetDataArchitecture(), cases[i].data);
        EXPECT_EQ(p->GetLocPerFunctionPoint(), cases[i].loc);
        EXPECT_NEAR(p->GetHoursPerFunctionPoint(), cases[i].hours, 1e-9);
    }
    // The language classes themselves, so that the jobs get their
    // preprocessors, models, linkers and producers.
    EXPECT_NE(dynamic_cast<const CVelderCobolLanguage*>(mgr.GetLanguage(0)), nullptr);
    // Its models are the ones the COBOL converter reads.
    std::unique_ptr<CTorvaModel> cobolModel(mgr.GetLanguage(0)->CreateModel());
    EXPECT_NE(dynamic_cast<const CCblOoCobolModel*>(cobolModel.get()), nullptr);
    EXPECT_NE(dynamic_cast<const CJclLanguage*>(mgr.GetLanguage(1)), nullptr);
    EXPECT_NE(dynamic_cast<const CVelderJavaLanguage*>(mgr.GetLanguage(2)), nullptr);
    EXPECT_NE(dynamic_cast<const CSqlLanguage*>(mgr.GetLanguage(3)), nullptr);
    EXPECT_NE(dynamic_cast<const CBmsLanguage*>(mgr.GetLanguage(4)), nullptr);
    // Indices 0, 1 and 4 are COBOL, JCL and BMS, the registered languages whose sources a
    // preprocess job of the chain reads. Java and SQL are left out of the loop: the chain has no
    // preprocess job for either of them.
    for (int i : {0, 1, 4})
    {
        std::unique_ptr<CQuarnPreprocessor> preprocessor(mgr.GetLanguage(i)->CreatePreprocessor());
        EXPECT_NE(preprocessor, nullptr) << i;
    }
    CKivOption language;
    // The "Language" option offers the display names, not the short names: "IBM JCL" and not
    // "Jcl". Their order is the index order, so the position of a choice in the list and the index
    // in the language manager agree.
    auto fresh = NewProject();
    ASSERT_TRUE(fresh->GetOption(fresh->GetPath(PRJPATH_COBOL_SOURCES) + CKivOptionPath("Language"), language));
    EXPECT_EQ(language.GetChoicesText('|'), "COBOL|IBM JCL|Java|SQL|IBM BMS");
}

// Compares the whole option tree with one text, so an option that is added, dropped, renamed,
// moved or given another kind fails the test. Two blanks of indent stand for one level, the kind
// follows in angle brackets, and a group's own members are listed in square brackets in their
// order.
TEST(EditionOptionTreeTest, HasExactlyTheClientKeysKindsAndNesting)
{
    // The tree is the one of a fresh project, with defaults set. Names repeat in it:
    // "Sub-directories" occurs in nearly every folder group and "Conversion" in both Jobs and
    // Options. An option is therefore found by its full path and not by its name alone.
    auto project = NewProject();
    const std::string expected =
        "Options <group>\n"
        "  Production Environment <path dir>\n"
        "  Configuration <group>\n"
        "    Grammars <path dir rel>\n"
        "    Queries <path file rel>\n"
        "    Builtin Directory <path dir rel>\n"
        "    Configuration Tables <path dir rel>\n"
        "  Input <group>\n"
        "    COBOL <group>\n"
        "      COBOL Sources <group input> [COBOL Sources Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*]\n"
        "      COBOL Copybooks <group input> [COBOL Copybooks Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "      COBOL DB2 Copybooks <group input> [COBOL DB2 Copybooks Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "      COBOL BMS Copybooks <group input> [COBOL BMS Copybooks Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "    Easytrieve <group>\n"
        "      Easytrieve Sources <group input> [Easytrieve Sources Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*]\n"
        "      Easytrieve Copybooks <group input> [Easytrieve Copybooks Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "    JCL <group>\n"
        "      Jobs <group input> [Jobs Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*]\n"
        "      Procedures <group input> [Procedures Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "        Label <string>\n"
        "          Label Directory <path dir rel>\n"
        "          Sub-directories <bool>\n"
        "          Include Filter <string>\n"
        "          Exclude Filter <string>\n"
        "      Includes <group input> [Includes Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "        Label <string>\n"
        "          Label Directory <path dir rel>\n"
        "          Sub-directories <bool>\n"
        "          Include Filter <string>\n"
        "          Exclude Filter <string>\n"
        "      Parameters <group input> [Parameters Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "        Label <string>\n"
        "          Label Directory <path dir rel>\n"
        "          Sub-directories <bool>\n"
        "          Include Filter <string>\n"
        "          Exclude Filter <string>\n"
        "    MASM <group>\n"
        "      Sources <group input> [Sources Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*]\n"
        "      Includes <group input> [Includes Directory, Sub-directories, Include Filter, Exclude Filter]\n"
        "    SQL <group>\n"
        "      SQL <group input> [SQL Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*]\n"
        "    BMS <group>\n"
        "      BMS <group input> [BMS Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*]\n"
        "  Input/Output <group>\n"
        "    COBOL <group>\n"
        "      COBOL Expanded <group io> [COBOL Expanded Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*, Create Path, Cleanup Path]\n"
        "      COBOL Index Maps <group io> [COBOL Index Maps Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "    Easytrieve <group>\n"
        "      Easytrieve Expanded <group io> [Easytrieve Expanded Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*, Create Path, Cleanup Path]\n"
        "      Easytrieve Index Maps <group io> [Easytrieve Index Maps Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "    JCL <group>\n"
        "      JCL Expanded <group io> [JCL Expanded Directory, Sub-directories, Include Filter, Exclude Filter, Language, Parser File, Quick-load, Create Path, Cleanup Path]\n"
        "      JCL Index Maps <group io> [JCL Index Maps Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "    MASM <group>\n"
        "      MASM Expanded <group io> [MASM Expanded Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*, Create Path, Cleanup Path]\n"
        "      MASM Index Maps <group io> [MASM Index Maps Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "    BMS <group>\n"
        "      BMS Expanded <group io> [BMS Expanded Directory, Sub-directories, Include Filter, Exclude Filter, Language*, Parser File*, Quick-load*, Create Path, Cleanup Path]\n"
        "      BMS Index Maps <group io> [BMS Index Maps Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "    General <group>\n"
        "      Dump <group io> [Dump Directory, Sub-directories, Include Filter, Exclude Filter, Create Path*, Cleanup Path*]\n"
        "      Dump Conversion <group io> [Dump Conversion Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "      Upload <group io> [Upload Directory, Sub-directories, Include Filter*, Exclude Filter*, Create Path, Cleanup Path]\n"
        "  Output <group>\n"
        "    Java <group>\n"
        "      Sources <group io> [Sources Directory, Sub-directories, Include Filter, Exclude Filter, Create Path, Cleanup Path]\n"
        "    General <group>\n"
        "      Logging <group output> [Logging Directory, Create Path, Cleanup Path]\n"
        "  Jobs <group>\n"
        "    Preprocessing <group>\n"
        "      Preprocess COBOL <bool>\n"
        "      Preprocess Easytrieve <bool>\n"
        "      Preprocess JCL <bool>\n"
        "      Preprocess Masm <bool>\n"
        "      Preprocess Bms <bool>\n"
        "    Parsing And Modelling <group>\n"
        "      Model COBOL <bool>\n"
        "      Model Easytrieve <bool>\n"
        "      Model JCL <bool>\n"
        "      Model MASM <bool>\n"
        "      Model SQL <bool>\n"
        "      Model BMS <bool>\n"
        "      Link Models <bool>\n"
        "    Conversion <group>\n"
        "      Convert COBOL <bool>\n"
        "      Convert JCL <bool>\n"
        "      Convert BMS <bool>\n"
        "      Produce Java <bool>\n"
        "      Patch Java <bool>\n"
        "    Uploading <group>\n"
        "      Dump <bool>\n"
        "      Upload <bool>\n"
        "      Enhance <bool>\n"
        "  Options <group>\n"
        "    Conversion <group>\n"
        "      Verbose modelling <bool>\n"
        "      Verbose linking <bool>\n"
        "      Verbose conversion <bool>\n"
        "      Debugging options <string>\n"
        "      Converter output patch Command <string>\n"
        "    Database <group>\n"
        "      Database Server Name <string>\n"
        "      Database Name <string>\n"
        "      Overwrite Database <bool>\n"
        "      Server Path <path dir>\n"
        "      Database Directory <path dir>\n";
    // Called without its second argument, DumpTree gives the structure alone; no default value
    // appears in the expected text. The values have tests of their own below, so changing a
    // default folder leaves this comparison alone.
    EXPECT_EQ(DumpTree(project->GetOptionTree()), expected);
    // Two groups named "Sources" and two named "Includes", told apart by
    // their parents; the inner "Options" group lies below the root group.
    EXPECT_EQ(project->GetPath(PRJPATH_MASM_SOURCES).GetText(), "\\Input\\MASM\\Sources\\");
    EXPECT_EQ(project->GetPath(PRJPATH_JAVA_SOURCES).GetText(), "\\Output\\Java\\Sources\\");
    EXPECT_EQ(project->GetPath(PRJPATH_PATCH_COMMAND).GetText(),
              "\\Options\\Conversion\\Converter output patch Command\\");
}

// Checks the default of every folder option, first the configuration folders and then the table of
// groups. The numbers in front of the folder names follow the flow of a run: 1 for sources, 2 for
// expanded sources, 3 for the dump, 4 for Java, 5 for the upload and 9 for the logs.
TEST(EditionDefaultsTest, EveryFolderOfTheNumberedLayout)
{
    // HOME is fixed before the project is made, because the default production environment is
    // derived from it while SetDefaults runs. With "/home/ann" the expected text is
    // "/home/ann/VelderMigrix/Projects/", whoever runs the test; set after NewProject, the
    // variable would come too late.
    const migrix_test::ScopedEnv home("HOME", "/home/ann");
    auto project = NewProject();
    const CKivOptionTree& tree = project->GetOptionTree();
    // The production environment is an absolute host path with forward slashes, while the four
    // configuration options below it are relative and end in a backslash or a file name. They are
    // stored relative, so moving the production environment moves them with it.
    EXPECT_EQ(tree.GetValueText(tree.FindNode(project->GetProductionOption()), KIVTEXT_PLAIN),
              "/home/ann/VelderMigrix/Projects/");
    EXPECT_EQ(tree.GetValueText(tree.FindNode(project->GetGrammarsOption()), KIVTEXT_PLAIN), "0.1 - Grammars\\");
    EXPECT_EQ(tree.GetValueText(tree.FindNode(project->GetQueriesOption()), KIVTEXT_PLAIN), "0.2 - Queries\\Torva.sql");
    EXPECT_EQ(project->GetStringOption(project->GetPath(PRJPATH_BUILTIN_DIRECTORY)), "0.3 - Builtins\\");
    EXPECT_EQ(project->GetStringOption(project->GetPath(PRJPATH_CONFIGURATION_TABLES)), "0.5 - Configuration Tables\\");
    struct SCase
    {
        int path; // -1, -2, -3: Dump, Upload, Logging
        const char* directory;
        const char* subdirs;
        const char* quickLoad;
        const char* create;
        const char* cleanup;
    };
    // The same text that Member returns for a missing node. If one of the two is changed, the
    // other has to follow, or the rows for missing members stop matching.
    const char* none = "<none>";
    const SCase cases[] = {
        {PRJPATH_COBOL_SOURCES, "1.1 - COBOL Programs\\", "true", "true", none, none},
        {PRJPATH_COBOL_COPYBOOKS, "1.1.1 - COBOL Copybooks\\", "true", none, none, none},
        {PRJPATH_COBOL_DB2_COPYBOOKS, "1.1.2 - COBOL DB2 Copybooks\\", "true", none, none, none},
        {PRJPATH_COBOL_BMS_COPYBOOKS, "1.1.3 - COBOL BMS Copybooks\\", "true", none, none, none},
        {PRJPATH_EASYTRIEVE_SOURCES, "1.2 - Easytrieve Programs\\", "true", "true", none, none},
        {PRJPATH_EASYTRIEVE_COPYBOOKS, "1.2.1 - Easytrieve Macros\\", "true", none, none, none},
        {PRJPATH_JCL_JOBS, "1.3 - JCL Jobs\\", "true", "true", none, none},
        {PRJPATH_JCL_PROCEDURES, "1.3.1 - JCL Procedures\\", "true", none, none, none},
        {PRJPATH_JCL_INCLUDES, "1.3.2 - JCL Includes\\", "true", none, none, none},
        {PRJPATH_JCL_PARAMETERS, "1.3.3 - JCL Members\\", "true", none, none, none},
        {PRJPATH_SQL, "1.4 - DDL\\", "true", "true", none, none},
        {PRJPATH_MASM_SOURCES, "1.5 - ASM Sources\\", "true", "true", none, none},
        {PRJPATH_MASM_INCLUDES, "1.5.1 - ASM Includes\\", "true", none, none, none},
        {PRJPATH_BMS, "1.6 - BMS Sources\\", "true", "true", none, none},
        {PRJPATH_COBOL_EXPANDED, "2.1 - COBOL Expanded\\", "true", "true", "true", "true"},
        {PRJPATH_COBOL_INDEX_MAPS, "2.1.1 - COBOL Index Maps\\", "true", none, "true", "true"},
        {PRJPATH_EASYTRIEVE_EXPANDED, "2.2 - Easytrieve Expanded\\", "true", "true", "true", "true"},
        {PRJPATH_EASYTRIEVE_INDEX_MAPS, "2.2.1 - Easytrieve Index Maps\\", "true", none, "true", "true"},
        {PRJPATH_JCL_EXPANDED, "2.3 - JCL Expanded\\", "true", "true", "true", "true"},
        {PRJPATH_JCL_INDEX_MAPS, "2.3.1 - JCL Index Maps\\", "true", none, "true", "true"},
        {PRJPATH_MASM_EXPANDED, "2.5 - ASM Expanded\\", "true", "true", "true", "true"},
        {PRJPATH_MASM_INDEX_MAPS, "2.5.1 - ASM Index Maps\\", "true", none, "true", "true"},
        {PRJPATH_BMS_EXPANDED, "2.6 - BMS Expanded\\", "true", "true", "true", "true"},
        {PRJPATH_BMS_INDEX_MAPS, "2.6.1 - BMS Index Maps\\", "true", none, "true", "true"},
        {-1, "3 - Dump\\", "true", none, "true", "true"},
        {PRJPATH_DUMP_CONVERSION, "3.1 - Dump Conversion\\", "true", none, "true", "true"},
        {PRJPATH_JAVA_SOURCES, "4 - Java Sources\\", "true", none, "true", "true"},
        {-2, "5 - Upload\\", "true", none, "true", "true"},
        {-3, "9 - Logging\\", none, none, "true", "false"},
    };
    for (const SCase& c : cases)
    {
        // Dump, Upload and Logging are reached through their own getters and have no PRJPATH id,
        // so negative numbers, which no row uses as a real id, stand for them in the table. The
        // remaining rows go through GetPath.
        const CKivOptionPath group = c.path == -1   ? project->GetDumpOption()
                                     : c.path == -2 ? project->GetUploadOption()
                                     : c.path == -3 ? project->GetLoggingOption()
                                                    : project->GetPath(c.path);
        SCOPED_TRACE(group.GetText().GetString());
        EXPECT_EQ(GroupDirectory(*project, group), c.directory);
        EXPECT_EQ(Member(*project, group, "Sub-directories"), c.subdirs);
        EXPECT_EQ(Member(*project, group, "Quick-load"), c.quickLoad);
        EXPECT_EQ(Member(*project, group, "Create Path"), c.create);
        EXPECT_EQ(Member(*project, group, "Cleanup Path"), c.cleanup);
    }
    // The upload group is the one whose include filter is checked here: it takes the .bin files.
    // In the expected tree this group also differs from its neighbours in how its two filters are
    // marked.
    EXPECT_EQ(Member(*project, project->GetUploadOption(), "Include Filter"), "*.bin");
}

// Pairs each source group with the grammar and the language it starts with. Where a group is
// preprocessed, the raw sources use a "Pre" grammar and the expanded ones the full grammar, for
// example "CobolPre" and then "Cobol". BMS uses the single grammar "Bms" on both sides.
TEST(EditionDefaultsTest, GrammarLanguageAndLabelOfEverySourceKind)
{
    auto project = NewProject();
    struct SCase
    {
        int path;
        const char* parser;
        const char* language;
    };
    // Easytrieve (21) and MASM (38) have no registered language: no choice.
    const SCase cases[] = {
        {PRJPATH_COBOL_SOURCES, "CobolPre", "COBOL"}, {PRJPATH_EASYTRIEVE_SOURCES, "EasytrievePre", ""},
        {PRJPATH_JCL_JOBS, "IbmJclPre", "IBM JCL"},   {PRJPATH_SQL, "Db2Plsql", "SQL"},
        {PRJPATH_MASM_SOURCES, "MasmPre", ""},        {PRJPATH_BMS, "Bms", "IBM BMS"},
        {PRJPATH_COBOL_EXPANDED, "Cobol", "COBOL"},   {PRJPATH_EASYTRIEVE_EXPANDED, "Easytrieve", ""},
        {PRJPATH_JCL_EXPANDED, "IbmJcl", "IBM JCL"},  {PRJPATH_MASM_EXPANDED, "Masm", ""},
        {PRJPATH_BMS_EXPANDED, "Bms", "IBM BMS"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(project->GetPath(c.path).GetText().GetString());
        EXPECT_EQ(Member(*project, project->GetPath(c.path), "Parser File"), c.parser);
        EXPECT_EQ(Member(*project, project->GetPath(c.path), "Language"), c.language);
    }
    // The label is an option of its own below the JCL include groups. The include group carries
    // the label "copybooks" and the parameter group "members", so the label cannot be worked out
    // from the name of its group and is listed here.
    const std::pair<int, const char*> labels[] = {{PRJPATH_JCL_PROCEDURES, "procedures"},
                                                  {PRJPATH_JCL_INCLUDES, "copybooks"},
                                                  {PRJPATH_JCL_PARAMETERS, "members"}};
    for (const auto& [path, label] : labels)
    {
        CKivOption option;
        ASSERT_TRUE(project->GetOption(project->GetPath(path) + CKivOptionPath("Label"), option));
        EXPECT_TRUE(option.IsString());
        EXPECT_EQ(option.GetValueText(), label);
    }
}

// Checks the job switches and texts first, straight from the options, and then the settings that
// LoadSettings fills. Both kinds matter, because some of the settings below have no option in the
// tree and can be seen through their getters alone.
TEST(EditionDefaultsTest, JobSwitchesTextsAndDatabaseSettings)
{
    auto project = NewProject();
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
    {
        // Two switches of the range start off: preprocessing and modelling BMS. The conversion of
        // BMS is not among them and starts on like the other jobs, so the expected value is the
        // negation of this flag for the whole range.
        const bool bBmsFront = i == PRJPATH_PREPROCESS_BMS || i == PRJPATH_MODEL_BMS;
        EXPECT_EQ(project->GetBoolOption(project->GetPath(i)), !bBmsFront) << project->GetPath(i).GetText().GetString();
    }
    for (int i : {PRJPATH_VERBOSE_MODELLING, PRJPATH_VERBOSE_LINKING, PRJPATH_VERBOSE_CONVERSION})
        EXPECT_FALSE(project->GetBoolOption(project->GetPath(i)));
    // The database switches start on. A test that wants a run without a database therefore has to
    // switch these off explicitly; clearing the range of job ids is not enough.
    EXPECT_TRUE(project->GetBoolOption(project->GetDumpSwitch()));
    EXPECT_TRUE(project->GetBoolOption(project->GetUploadSwitch()));
    EXPECT_TRUE(project->GetBoolOption(project->GetEnhanceSwitch()));
    EXPECT_EQ(project->GetStringOption(project->GetPath(PRJPATH_DEBUGGING_OPTIONS)), "");
    // The default command keeps the literal text $proddir and puts the whole path in quotes. The
    // quotes keep the path together as one word when the production environment has blanks in its
    // name.
    EXPECT_EQ(project->GetStringOption(project->GetPath(PRJPATH_PATCH_COMMAND)),
              "\"$proddir/apply_output_patches.sh\"");

    // The getters below answer from the settings, and LoadSettings brings those up to date from
    // the options. The tests that change a database option call it again before they read a
    // setting or check the folders; otherwise they would see the earlier values.
    project->LoadSettings();
    EXPECT_EQ(project->GetDatabaseServerName(), CPrjVelderMigrix::DEFAULT_SERVER_NAME);
    EXPECT_EQ(project->GetDatabaseName(), "WRZ_20191017_MF");
    EXPECT_TRUE(project->IsOverwriteDatabase());
    EXPECT_TRUE(project->GetServerPath().IsEmpty());
    EXPECT_EQ(project->GetDatabaseDirectory(), "");
    EXPECT_FALSE(project->IsEncryptDatabase());
    EXPECT_TRUE(project->IsDuplicationData());
    EXPECT_FALSE(project->IsPropagationData());
    EXPECT_FALSE(project->IsSaveUnusedCopybooks());
    EXPECT_FALSE(project->IsOnlyUploadCsvs());
    EXPECT_EQ(project->GetTrendDatabase(), "");
    EXPECT_EQ(project->GetNumber(), 20191017);
    EXPECT_EQ(project->GetProjectInfoName(), "Velder");
    EXPECT_EQ(project->GetIndustry(), 3);
    // Ties the number to its meaning: the industry setting is an index into this list of choices,
    // so 3 has to go on meaning "Other". Inserting a choice in front of it would silently change
    // what existing projects say.
    EXPECT_EQ(CAppLoader::GetIndustryChoices()[3], "Other");
}

// The edition's Java language hands its separator character, and the
// layout of indent 3 and widths 80, to every producer it and its clones
// create.
TEST(EditionLanguagesTest, TheJavaLanguageGivesEveryProducerItsLayoutAndSeparator)
{
    const CVelderJavaLanguage registered;
    const CVelderJavaLanguage tab('\t');
    // The clone is made through the base class and then used like the original. Were Clone to
    // forget the constructor argument, the clone would fall back to the default separator, a
    // blank, and the third case below would fail.
    std::unique_ptr<CTorvaLanguage> clone(tab.Clone());
    struct SCase
    {
        const CTorvaLanguage* pLanguage;
        char chSeparator;
    };
    for (const SCase& c : {SCase{&registered, ' '}, SCase{&tab, '\t'}, SCase{clone.get(), '\t'}})
    {
        // The separator is traced as a number, 32 for the blank and 9 for the tab, because the
        // characters themselves could not be told apart in a failure message.
        SCOPED_TRACE(static_cast<int>(c.chSeparator));
        EXPECT_EQ(c.pLanguage->GetLanguageId(), TORVA_LANGUAGE_JAVA);
        std::unique_ptr<CTorvaProducer> producer(c.pLanguage->CreateProducer());
        auto* pJava = dynamic_cast<CJavaProducer*>(producer.get());
        ASSERT_NE(pJava, nullptr);
        const SJavaProducerSettings& settings = pJava->GetSettings();
        EXPECT_EQ(settings.nContinuationIndent, 3);
        EXPECT_EQ(settings.nLineWidth, 80);
        EXPECT_EQ(settings.nStringWidth, 80);
        EXPECT_EQ(settings.chAnnotationSeparator, c.chSeparator);
        // The character stands after the annotation of a field.
        CJavaModel model;
        model.Init("X.cbl");
        // Builds the smallest model that has a field: a source definition, the package "p", a
        // public class "C" with a code block, and in it the variable "f" of type int. The nested
        // calls matter, since each one needs the id that the one before it returned.
        const int package = model.AddPackageById(model.CreateDefinition(-1, OO_SYM_SOURCE), model.ValueOf("p"), -1);
        const int block =
            model.CreateDefinition(model.FindOrAddClass(package, "C", OO_VAL_PUBLIC, -1, -1), OO_SYM_CODE_BLOCK);
        const int field = model.AddVariable(block, "f", "int", "", -1);
        model.AddAnnotation(field, "A", -1);
        // Produces the field alone, not the class around it, so the text is short enough to
        // compare whole. For the blank it is "@A int f;", and for the tab the same text with a tab
        // in place of the first blank.
        EXPECT_EQ(pJava->ProduceObjectOf(model, field).Str(), std::string("@A") + c.chSeparator + "int f;");
    }
}

TEST(EditionLanguagesTest, AnUnknownLanguageIdIsAnErrorThatNamesIt)
{
    auto project = NewProject();
    // The defaults name the two ids without a language.
    const CStdString::CStringArray& errors = project->GetLanguageErrors();
    ASSERT_EQ(errors.GetSize(), 4); // Easytrieve and MASM, sources and expanded
    EXPECT_NE(errors[0].Find("21"), -1);
    EXPECT_NE(errors[0].Find("Easytrieve Sources"), -1);
    EXPECT_NE(errors[1].Find("38"), -1);

    // The jobs that read those groups learn the id they lack.
    EXPECT_EQ(project->GetUnregisteredLanguageId(project->GetPath(PRJPATH_EASYTRIEVE_EXPANDED)), 21);
    EXPECT_EQ(project->GetUnregisteredLanguageId(project->GetPath(PRJPATH_MASM_SOURCES)), 38);

    const CKivOptionPath group = project->GetPath(PRJPATH_COBOL_SOURCES);
    EXPECT_EQ(project->GetUnregisteredLanguageId(group), -1);
    // A refused id leaves the group without a language and does not fall back to index 0, which
    // would quietly treat the sources as COBOL. The call returns false, adds an error that names
    // 99, and the group remembers the number so that a job can report it.
    EXPECT_FALSE(project->SetSourceGroup(group, "x\\", "CobolPre", 99, true, true));
    EXPECT_NE(errors[errors.GetSize() - 1].Find("99"), -1);
    EXPECT_EQ(project->GetLanguage(group), -1); // no language, not the first one
    EXPECT_EQ(project->GetUnregisteredLanguageId(group), 99);
    // A valid id repairs the group: 6 is the language id of BMS, whose index is 4. The remembered
    // number is cleared as well, so GetUnregisteredLanguageId goes back to -1 and a job no longer
    // sees the earlier failure.
    EXPECT_TRUE(project->SetSourceGroup(group, "x\\", "CobolPre", 6, true, true));
    EXPECT_EQ(Member(*project, group, "Language"), "IBM BMS");
    EXPECT_EQ(project->GetUnregisteredLanguageId(group), -1);
}

// Saves a fresh project and loads it into an object that has had neither BuildOptionTree nor
// SetDefaults. The loaded tree has to come out the same, and the report has to be empty, since
// Load uses it to tell of differences even when it succeeds.
TEST(EditionProjectFileTest, ANewProjectSavedAndLoadedBackIsEqual)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    const CStdPath file(temp.File("new.xml"));
    ASSERT_TRUE(project->Save(file));
    CPrjVelderMigrix loaded;
    loaded.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    ASSERT_TRUE(loaded.Load(file, report)) << report.GetString();
    EXPECT_EQ(report, "");
    EXPECT_EQ(DumpTree(loaded.GetOptionTree(), true), DumpTree(project->GetOptionTree(), true));
}

// Edits the saved file as text, as a user might, and checks that the edit arrives and nothing else
// moves. The comparison at the end covers the whole tree, so an option that loses its value on the
// way through the file is noticed too.
TEST(EditionProjectFileTest, AFileThatChangesOneOptionChangesOnlyThatSetting)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    const CStdPath file(temp.File("one.xml"));
    ASSERT_TRUE(project->Save(file));
    std::string text = migrix_test::ReadBytes(temp / "one.xml");
    const std::string from = "value=\"WRZ_20191017_MF\"";
    // The text must be there before it is replaced. With std::string::npos as the position,
    // replace would throw, and the test would end in an exception instead of a message that says
    // the expected attribute is missing.
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "value=\"Portfolio\"");
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "one.xml", text));

    CPrjVelderMigrix loaded;
    loaded.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    ASSERT_TRUE(loaded.Load(file, report)) << report.GetString();
    loaded.LoadSettings();
    EXPECT_EQ(loaded.GetDatabaseName(), "Portfolio");
    // Settings without an option keep their defaults whatever the file says.
    EXPECT_TRUE(loaded.IsDuplicationData());
    // The same change is made on the first project through its option, so the two trees can be
    // compared as a whole. Without it they would differ in the one value that the file was edited
    // to change.
    project->SetStringOption(project->GetDatabaseNameOption(), "Portfolio");
    EXPECT_EQ(DumpTree(loaded.GetOptionTree(), true), DumpTree(project->GetOptionTree(), true));
}

// Stores ".\\" as the production environment and loads the file from a temporary folder. The COBOL
// source folder must then come out as that folder plus "1.1 - COBOL Programs", whatever the
// working directory of the test program is.
TEST(EditionProjectFileTest, ARelativeProductionEnvironmentIsTakenFromTheProjectFilesFolder)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), ".\\");
    const CStdPath file(temp.File("rel.xml"));
    ASSERT_TRUE(project->Save(file));
    CPrjVelderMigrix loaded;
    loaded.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    ASSERT_TRUE(loaded.Load(file, report)) << report.GetString();
    loaded.LoadSettings();
    // The expected path is built from the folder of the project file, and both sides are compared
    // through GetPath. That way they are compared in the same spelling, whichever separators were
    // used to write them.
    CStdPath expected(temp.File("1.1 - COBOL Programs/"), true);
    EXPECT_EQ(loaded.GetGroupPath(loaded.GetPath(PRJPATH_COBOL_SOURCES)).GetPath(), expected.GetPath());
}

// The grammars, the query script, the built-ins and the configuration
// tables are read by the run: an output folder on any of them is refused
// before any job, as an input folder's would be.
TEST(EditionProjectFileTest, AnOutputFolderOverAConfigurationFolderIsRefused)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), temp.File(""));
    // One entry per configuration option. The queries option names a file, "0.2 -
    // Queries\\Torva.sql", and the other three name folders, which is why the loop goes through
    // GetDirectory before it uses the path as an output folder.
    const CKivOptionPath options[] = {project->GetGrammarsOption(), project->GetQueriesOption(),
                                      project->GetPath(PRJPATH_BUILTIN_DIRECTORY),
                                      project->GetPath(PRJPATH_CONFIGURATION_TABLES)};
    for (const CKivOptionPath& option : options)
    {
        SCOPED_TRACE(option.GetText().GetString());
        const CStdPath path = project->GetPathOption(option);
        // Each round moves the Java folder onto the next configuration folder and so takes back
        // the clash of the round before. That is why exactly one problem is expected every time,
        // and why the array is declared inside the loop.
        project->SetGroupPath(project->GetPath(PRJPATH_JAVA_SOURCES), path.GetDirectory());
        CStdString::CStringArray problems;
        ASSERT_EQ(CKivIoStructure::CheckOutputFolders(*project, problems), 1);
        EXPECT_NE(problems[0].Find(option.GetText()), -1) << problems[0].GetString();
        EXPECT_NE(problems[0].Find("is the input folder"), -1) << problems[0].GetString();
    }
}

// The embedded database's file is written where the connection string
// names it: in an input folder (or below one) the next run would read it as
// a source, so the check before any job refuses it, naming the file, the
// option and the folder. Only a run that writes the database (upload or
// enhance on) and only an embedded database's file is checked.
TEST(EditionProjectFileTest, ADatabaseFileInAnInputFolderIsRefused)
{
    migrix_test::TempDir temp;
    const std::string root = (temp / "").string();
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), root.c_str());
    // The grammar folder as an absolute host path. It serves a row below that writes the path out
    // in full without $proddir, so that the check is shown to compare folders and not the spelling
    // used in the connection string.
    const std::string grammars = CKivConsole::PathText(project->GetPathOption(project->GetGrammarsOption())).Str();
    // Each row is one setting of the server name and the two switches. The refused rows cover a
    // file right in an input folder, one in a folder below it, a file: address with a query part,
    // and an absolute path.
    const struct
    {
        std::string server;
        bool bUpload, bEnhance;
        std::string folder; // the input folder named, empty when nothing is refused
    } cases[] = {
        {"Driver=SQLite3;Database=$proddir/1.1 - COBOL Programs/NEW.db", true, true, "1.1 - COBOL Programs/"},
        {"Driver=SQLite3;Database=$proddir/1.1 - COBOL Programs/batch/NEW.db", true, false, "1.1 - COBOL Programs/"},
        {"Driver=SQLite3;Database=file:$proddir/1.4 - DDL/NEW.db?mode=rwc", false, true, "1.4 - DDL/"},
        {"Driver=SQLite3;Database=" + grammars + "NEW.db", true, true, grammars},
        {"Driver=SQLite3;Database=$proddir/6 - Database/NEW.db", true, true, ""},
        {"Driver=SQLite3;Database=$proddir/NEW.db", true, true, ""},
        {"Driver=SQLite3;Database=$proddir/1.1 - COBOL Programs/NEW.db", false, false, ""},
        {"Driver=SQLite3;Database=:memory:", true, true, ""},
        {"Driver={PostgreSQL ANSI};Server=localhost;Database=$proddir/1.1 - COBOL Programs", true, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.server + (c.bUpload ? " upload" : "") + (c.bEnhance ? " enhance" : ""));
        project->SetStringOption(project->GetServerNameOption(), c.server.c_str());
        project->SetBoolOption(project->GetUploadSwitch(), c.bUpload);
        project->SetBoolOption(project->GetEnhanceSwitch(), c.bEnhance);
        // The check works on the settings, so the three options changed above have to be loaded
        // first. Without this call a round would be judged by the server name and switches of an
        // earlier state.
        project->LoadSettings();
        CStdString::CStringArray problems;
        const int nProblems = CKivIoStructure::CheckOutputFolders(*project, problems);
        if (c.folder.empty())
        {
            // The message reads problems[0] only when there is a problem, because the text is put
            // together even if the check passes and the array is empty in that case.
            EXPECT_EQ(nProblems, 0) << (nProblems > 0 ? problems[0].GetString() : "");
            continue;
        }
        ASSERT_EQ(nProblems, 1);
        const std::string problem = problems[0].Str();
        // A search backwards from position 0 can match at position 0 alone, so this asks whether
        // the message starts with the text. The result is compared with an unsigned zero because
        // the position is a size_t.
        EXPECT_EQ(problem.rfind("Database file '" + root, 0), 0u) << problem;
        // The expected folder is put together in two ways. The grammar row already holds an
        // absolute path and starts with a slash, so it is used as it is; the other rows are
        // relative, and the production folder is put in front of them.
        EXPECT_NE(problem.find("NEW.db' of '" + std::string(project->GetServerNameOption().GetText().GetString()) +
                               "' lies in the input folder '" + (c.folder.front() == '/' ? c.folder : root + c.folder) +
                               "' of '"),
                  std::string::npos)
            << problem;
    }
}

// Files a run reads are inputs of the project: the files of its input
// groups as their jobs collect them (filters applied) and those of its
// configuration options. A name is compared as the folder's file system
// spells it, not what a link of that name reaches.
TEST(EditionProjectFileTest, TheProjectsInputsAreTheFilesItsRunReads)
{
    namespace fs = std::filesystem;
    migrix_test::TempDir temp;
    const std::string root = (temp / "").string();
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), root.c_str());
    const CKivOptionPath cobol = project->GetPath(PRJPATH_COBOL_SOURCES);
    // The settings that make the rows below meaningful: with sub-directories on, the program in
    // "batch" belongs to the group, and with "*.out" excluded, a file that lies in the very same
    // source folder does not.
    project->SetSubDirectories(cobol, true);
    project->SetExcludeFilter(cobol, "*.out");
    fs::create_directories(temp / "1.1 - COBOL Programs" / "batch");
    fs::create_directories(temp / "other");
    // The folder of the query script is taken from the option and not written out, so the test
    // follows the default if it changes. It has to exist before the script is written into it
    // below.
    const CStdPath queries = project->GetPathOption(project->GetQueriesOption());
    fs::create_directories(CKivConsole::PathText(CStdPath(queries.GetDirectory(), true)).Str());
    // The last name is the script's host path with the production folder cut off its front,
    // because the loop joins each name to the temporary folder again. This works because root ends
    // in a slash, so what is left is relative.
    for (const std::string& file :
         {std::string("1.1 - COBOL Programs/batch/PROG.cbl"), std::string("1.1 - COBOL Programs/Summary.out"),
          std::string("other/x.out"), CKivConsole::PathText(queries).Str().substr(root.size())})
        ASSERT_TRUE(migrix_test::WriteBytes(temp / file, "x")) << file;
    // A link in a folder that is no input, pointing to a program that is one. The last row expects
    // false for it: the question is whether the named path is an input, not whether its target
    // would be.
    fs::create_symlink(temp / "1.1 - COBOL Programs" / "batch" / "PROG.cbl", temp / "other" / "link.out");
    const struct
    {
        std::string file;
        bool bInput;
    } cases[] = {
        {root + "1.1 - COBOL Programs/batch/PROG.cbl", true},
        {root + "1.1 - COBOL Programs/BATCH/prog.CBL", true},
        {root + "other/../1.1 - COBOL Programs/batch/PROG.cbl", true},
        {root + "1.1 - COBOL Programs/Summary.out", false},   // left out by the filter
        {root + "1.1 - COBOL Programs/batch/NEW.cbl", false}, // no such file
        {CKivConsole::PathText(queries).Str(), true},
        {root + "other/x.out", false},
        {root + "other/link.out", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(project->IsProjectInput(CStdPath(c.file.c_str())), c.bInput);
    }
}

// Changes one attribute of a saved file at a time, the version and then the application name, and
// expects Load to refuse the file and say why. Both changes start again from the saved text, so
// neither refusal can be owed to the other.
TEST(EditionProjectFileTest, AFileOfAnotherApplicationOrVersionIsRefused)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    const CStdPath file(temp.File("p.xml"));
    ASSERT_TRUE(project->Save(file));
    const std::string text = migrix_test::ReadBytes(temp / "p.xml");
    // The first search text includes the end of the application name. The bare text version="1.0"
    // could also match another attribute of the file, such as the one in an XML declaration, and
    // the wrong version number would be changed.
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"Migrix\" version=\"1.0\"", "Migrix\" version=\"2.0\""},
          {"name=\"Q7 | Velder Migrix\"", "name=\"Other\""}})
    {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "p.xml", changed));
        CPrjVelderMigrix loaded;
        loaded.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
        CStdString report;
        EXPECT_FALSE(loaded.Load(file, report)) << to;
        EXPECT_FALSE(report.IsEmpty());
    }
}

// A command-line run of a fresh project in a temporary production
// environment; the summary goes next to the test program.
class EditionRunTest : public ::testing::Test
{
protected:
    // The shell object is shared by the whole test program and the summary has one fixed default
    // path, so both can carry over from an earlier test. A left-over summary would make a test
    // that expects no summary fail, and one that reads it could pass on old text.
    void SetUp() override
    {
        CKivRunTimeInfo::GetShell().ResetShell();
        std::remove(CKivConsole::PathText(CKivSummaryFile::GetDefaultPath()).GetString());
    }
    // Cleans up the same two things as SetUp, for the tests that follow and do not use this
    // fixture. A cancel request left in the shell or a summary left on disk would reach them
    // otherwise.
    void TearDown() override
    {
        std::remove(CKivConsole::PathText(CKivSummaryFile::GetDefaultPath()).GetString());
        CKivRunTimeInfo::GetShell().ResetShell();
    }
};

TEST_F(EditionRunTest, TheSummaryHasTheToolLineAndTheLevelLinesWithWholeMessages)
{
    migrix_test::TempDir temp;
    // A production environment whose logging folder cannot be made (a file
    // stands in its way) and whose name holds brackets.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "env[1]x", "a file"));
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File("env[1]x/in/"), true).GetPath());
    // This makes the run a command-line run, and such a run is the kind that writes the summary.
    // The test after this one leaves the call out and expects that no summary appears.
    project->SetCommandLineFile(temp.File("p.xml"));
    // The warning is counted but not printed: the last line of the summary says "warnings: 1",
    // while the text of the warning occurs nowhere in it. The comparison of the whole text proves
    // both at once.
    project->AddRunWarning("a warning is left out");
    project->Execute();
    EXPECT_TRUE(project->HasStartFailed());

    const std::string summary =
        migrix_test::ReadBytes(CKivConsole::PathText(CKivSummaryFile::GetDefaultPath()).GetString());
    const std::string logging = CKivConsole::PathText(CStdPath(temp.File("env[1]x/in/9 - Logging/"), true)).GetString();
    // The job count is 20 although no job runs, as it is the length of the chain. The stop lines
    // follow the error, so a failed start still goes through the stop step. The folder name with
    // "[1]" has to come through unchanged inside the message.
    EXPECT_EQ(summary, "Tool: Q7 | Velder Migrix\n"
                       "Starting application (20 jobs)...\n"
                       "Could not create logging directory '" +
                           logging +
                           "': Not a directory!\n"
                           "Stopping application...\n"
                           "Stopped (warnings: 1, errors: 1, fatals: 0).\n");
}

// Runs the start and stop alone and looks at what they leave behind. Neither the production folder
// nor the logging folder exists beforehand, so the run has to create both levels before it can
// open its log.
TEST_F(EditionRunTest, AStartPreparesTheLoggingFolderAndItsLogAndAGuiRunWritesNoSummary)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File("env/"), true).GetPath());
    RunWithEveryJobSwitchedOff(*project);
    EXPECT_TRUE(HasLog(temp / "env" / "9 - Logging"));
    EXPECT_FALSE(std::filesystem::exists(CKivConsole::PathText(CKivSummaryFile::GetDefaultPath()).GetString()));
}

// A new project's production environment lies in the user's home folder
// ("VelderMigrix/Projects/" there; "Projects\\", taken from the project's
// folder, without a home folder): the I/O check names its folders there,
// and a run of the new project creates its logging folder and log there.
TEST_F(EditionRunTest, ANewProjectWorksBelowTheHomeFolder)
{
    // Each row pairs a value of HOME with the expected default. A trailing slash must not be
    // doubled, and the root folder "/" must not lead to two slashes. The relative value "ann" is
    // not used as a home folder: the result is the same as without one.
    const struct
    {
        const char* home;
        const char* expected;
    } cases[] = {{"/home/ann", "/home/ann/VelderMigrix/Projects/"},
                 {"/home/ann/", "/home/ann/VelderMigrix/Projects/"},
                 {"/", "/VelderMigrix/Projects/"},
                 {"ann", "Projects\\"},
                 {"", "Projects\\"},
                 {nullptr, "Projects\\"}};
    for (const auto& c : cases)
    {
        const migrix_test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(CPrjVelderMigrix::GetDefaultProductionEnvironment().Str(), c.expected)
            << (c.home != nullptr ? c.home : "no HOME");
    }

    migrix_test::TempDir temp;
    const migrix_test::ScopedEnv home("HOME", temp.Path().c_str());
    auto project = NewProject();
    const std::string projects = temp.Path() + "/VelderMigrix/Projects/";
    // Collect gathers the folders without running the project, and each line shown to the user
    // must name a place below the home folder. The search text begins with a colon and a quote so
    // that the path has to start there, not merely contain the folder.
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(*project, entries);
    ASSERT_FALSE(entries.IsEmpty());
    for (const SKivIoEntry& entry : entries)
    {
        const std::string line = CKivIoStructure::FormatConsoleEntry(*project, entry).Str();
        EXPECT_NE(line.find(": '" + projects), std::string::npos) << line;
    }
    RunWithEveryJobSwitchedOff(*project);
    EXPECT_TRUE(HasLog(projects + "9 - Logging"));

    // A project of another system's folders says why it cannot start.
    const migrix_test::ScopedEnv drive("MIGRIX_DRIVE_D", nullptr);
    // From here on the same project is used again, with its jobs still switched off. The drive
    // variable was unset just before this, so the path stays without a host folder even where the
    // surrounding environment maps drive D.
    project->SetStringOption(project->GetProductionOption(), "D:\\Projects\\");
    // The first run above was made without a command-line file and left no summary to read.
    // Setting the file now makes the second run write one, and the reason for the failed start is
    // looked up there.
    project->SetCommandLineFile(temp.File("p.xml"));
    project->Execute();
    EXPECT_TRUE(project->HasStartFailed());
    const std::string summary =
        migrix_test::ReadBytes(CKivConsole::PathText(CKivSummaryFile::GetDefaultPath()).GetString());
    EXPECT_NE(summary.find("Could not create logging directory 'D:\\Projects\\9 - Logging\\': drive D: is not "
                           "mapped to a host directory"),
              std::string::npos)
        << summary;
}

// Every job of the chain works in the logging folder: its logs, telemetry
// and dumps go there.
TEST_F(EditionRunTest, EveryJobOfTheChainIsGivenTheLoggingFolder)
{
    migrix_test::TempDir temp;
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File("env/"), true).GetPath());
    // The range of job switches is cleared, but the three database switches keep their default,
    // on. For that reason the test asserts that the start succeeded and says nothing about the
    // exit code, which the database jobs may influence.
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
        project->SetBoolOption(project->GetPath(i), false);
    project->Execute();
    ASSERT_FALSE(project->HasStartFailed());
    const CStdPath logging = project->GetGroupPath(project->GetLoggingOption());
    ASSERT_FALSE(logging.IsEmpty());
    // A job that is switched off is still created and still part of the chain, so the array has 20
    // entries whatever the switches say. The loop therefore checks the folder of jobs that did not
    // run as well.
    EXPECT_EQ(project->GetJobs().GetSize(), 20);
    for (const CKivJob* pJob : project->GetJobs())
        EXPECT_EQ(pJob->GetDumpPath().GetPath(), logging.GetPath()) << pJob->GetName().GetString();
}

// A stream whose text the test reads back.
class CCapturedStream
{
public:
    // The temporary file has no name and disappears when it is closed, so there is nothing to
    // clean up. The object owns the stream; Get lends it out, and the borrower must be finished
    // with it before the object goes.
    CCapturedStream() : m_pFile(std::tmpfile()) {}
    ~CCapturedStream()
    {
        if (m_pFile != nullptr)
            std::fclose(m_pFile);
    }
    // A copy would hold the same stream, and the two destructors would close it twice. Deleting
    // both operations makes such a copy an error when the program is built.
    CCapturedStream(const CCapturedStream&) = delete;
    CCapturedStream& operator=(const CCapturedStream&) = delete;
    std::FILE* Get() const { return m_pFile; }
    // Flushes what is still buffered, goes back to the start and reads to the end in blocks.
    // Reading moves the stream's position, so the tests call this after the run has finished
    // writing. The byte count from fread is used for append, so zero bytes in the output survive.
    std::string Text() const
    {
        std::fflush(m_pFile);
        std::rewind(m_pFile);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_pFile)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    std::FILE* m_pFile;
};

namespace {

// A project environment below the temporary folder with the COBOL source
// folders and the grammars, for runs of small programs of a test's own.
std::filesystem::path MakeCobolEnvironment(const migrix_test::TempDir& temp)
{
    const std::filesystem::path env = temp / "env";
    // The folder names are the default names of the COBOL groups, so a project whose production
    // environment is this folder finds them without any further option. The folders a run writes
    // are not made here; the run creates them.
    for (const char* folder : {"1.1 - COBOL Programs", "1.1.1 - COBOL Copybooks", "1.1.2 - COBOL DB2 Copybooks",
                               "1.1.3 - COBOL BMS Copybooks"})
        std::filesystem::create_directories(env / folder);
    // A link to the program's own grammars, under the default name of the grammar folder. Nothing
    // is copied, which keeps the tests quick, and the runs use the same grammars as the product.
    std::filesystem::create_directory_symlink(KIV_GRAMMARS_DIR, env / "0.1 - Grammars");
    return env;
}

// A command-line project on that environment whose chain runs the given
// jobs only (no database job).
std::unique_ptr<CPrjVelderMigrix> CobolProject(const migrix_test::TempDir& temp, std::initializer_list<int> jobs)
{
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File("env/"), true).GetPath());
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
        project->SetBoolOption(project->GetPath(i), false);
    // This has to come after the loop that clears the range, or the wanted jobs would be switched
    // off again. A caller names path ids, for example PRJPATH_PREPROCESS_COBOL, and the chain then
    // runs the named jobs in chain order, not in the order of the list.
    for (int i : jobs)
        project->SetBoolOption(project->GetPath(i), true);
    for (const CKivOptionPath* pSwitch :
         {&project->GetDumpSwitch(), &project->GetUploadSwitch(), &project->GetEnhanceSwitch()})
        project->SetBoolOption(*pSwitch, false);
    // Needed for a command-line run. The file does not have to exist: none of the tests that use
    // this helper writes "p.xml", as the project has been set up in memory.
    project->SetCommandLineFile(temp.File("p.xml"));
    return project;
}

// The console output of a batch run of the project.
std::string RunOnConsole(CPrjVelderMigrix& project)
{
    // Both streams are captured, but the text of the first alone is returned, so messages meant
    // for the error stream would not show up in what the tests search. Execute returns true even
    // when jobs report errors; the tests ask GetExitCode for the outcome.
    CCapturedStream out, err;
    CKivBatchRun run(project, "edition_tests", out.Get(), err.Get());
    EXPECT_TRUE(run.Execute());
    return out.Text();
}

} // namespace

// A command-line run whose model job reports errors: the console's last
// block is the run report, printed once every message is out, and a program
// modelled with syntax errors is counted once, as failed.
TEST_F(EditionRunTest, TheReportComesAfterTheRunsLastMessageAndCountsAProgramOnce)
{
    migrix_test::TempDir temp;
    const std::filesystem::path env = MakeCobolEnvironment(temp);
    const std::string good = "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. GOOD.\n"
                             "000300 PROCEDURE DIVISION.\n000400     GOBACK.\n";
    const std::string bad = "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. BAD.\n"
                            "000300 DATA DIVISION.\n000400 WORKING-STORAGE SECTION.\n000500 01 WS-A PIC X.\n"
                            "000600 PROCEDURE DIVISION.\n000700     MOVE WS-A WS-A.\n000800     MOVE WS-A WS-A.\n"
                            "000900     GOBACK.\n";
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "GOOD.cbl", good));
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "BAD.cbl", bad));
    auto project = CobolProject(temp, {PRJPATH_PREPROCESS_COBOL, PRJPATH_MODEL_COBOL, PRJPATH_LINK_MODELS});
    const std::string text = RunOnConsole(*project);
    EXPECT_EQ(project->GetExitCode(), KIVEXIT_ERRORS);
    const size_t report = text.find("Run report:\n");
    ASSERT_NE(report, std::string::npos) << text;
    // The search runs from the end, so it finds the last error message. The line break in front of
    // "Error [" ties the match to the start of a line and keeps a mention inside another message
    // from counting.
    const size_t lastError = text.rfind("\nError [");
    ASSERT_NE(lastError, std::string::npos) << text;
    EXPECT_LT(lastError, report) << text;
    // Nothing but the report after its first line.
    for (const char* level : {"\nNotify [", "\nWarning [", "\nError [", "\nFatal ["})
        EXPECT_EQ(text.find(level, report), std::string::npos) << level << "\n" << text;
    EXPECT_NE(text.find("    COBOL programs: 2\n", report), std::string::npos) << text;
    EXPECT_NE(text.find("    COBOL: 1 built, 1 failed\n", report), std::string::npos) << text;
    // The batch run has already taken the report to print it, and taking it empties it. A second
    // call gives nothing, which keeps a caller from printing the same report twice.
    EXPECT_EQ(project->TakeRunReport(), ""); // handed over once
}

// The run report lists every copybook a program copies that no copybook
// folder has, with the programs that copy it, so that the user can add it;
// a copybook whose tabs push text past column 72 is warned of.
TEST_F(EditionRunTest, TheReportListsEachMissingCopybookWithTheProgramsThatCopyIt)
{
    migrix_test::TempDir temp;
    const std::filesystem::path env = MakeCobolEnvironment(temp);
    // Builds a small program around the given COPY lines. They go into WORKING-STORAGE, between
    // the lines numbered 000400 and 000600, so the callers use numbers from 000500 on to keep the
    // sequence rising.
    const auto program = [](const std::string& name, const std::string& copies) {
        return "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. " + name +
               ".\n000300 DATA DIVISION.\n000400 WORKING-STORAGE SECTION.\n" + copies +
               "000600 PROCEDURE DIVISION.\n000700     GOBACK.\n";
    };
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "A.cbl",
                                        program("A", "000500     COPY MISSBOOK.\n000510     COPY TABBED.\n")));
    // Program B asks for the copybook as "MissBook" and program A as "MISSBOOK". The report must
    // join them in one line that names both programs, so the names are compared without regard to
    // letter case.
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "B.cbl",
                                        program("B", "000500     COPY OTHERMISS.\n000510     COPY MissBook.\n")));
    // Two tabs reach column 16, the text up to the end of FIRST-NAME adds 19 and the blanks 30,
    // which makes 65. "PIC X(25)." then ends in column 75, past column 72. Without expansion the
    // line has just 61 characters, so a check of its raw length would see nothing wrong.
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1.1 - COBOL Copybooks" / "TABBED.cpy",
                                        "\t\t     01  FIRST-NAME" + std::string(30, ' ') + "PIC X(25).\n"));
    auto project = CobolProject(temp, {PRJPATH_PREPROCESS_COBOL});
    const std::string text = RunOnConsole(*project);
    const size_t report = text.find("Run report:\n");
    ASSERT_NE(report, std::string::npos) << text;
    EXPECT_NE(text.find("  Missing includes (add them to an include folder):\n"
                        "    COBOL: MISSBOOK (in A.cbl, B.cbl)\n"
                        "    COBOL: OTHERMISS (in B.cbl)\n",
                        report),
              std::string::npos)
        << text;
    const size_t warning = text.find("Tabs expanded to stops every 8 columns push text past column 72 in line 1 of '");
    // This also covers a warning that is missing altogether: find then returns npos, the largest
    // size_t, and the comparison fails. No separate check for npos is needed here.
    EXPECT_LT(warning, report) << text;
    EXPECT_NE(text.find("TABBED.cpy'", warning), std::string::npos) << text;
}

// A run whose preprocessing refuses every program builds no model: the jobs
// after it say once that they have nothing to do instead of failing on a
// workspace that was never written, and the run ends with the refusal's
// exit code.
TEST_F(EditionRunTest, WhenEveryProgramIsRefusedTheLaterJobsHaveNothingToDo)
{
    migrix_test::TempDir temp;
    const std::filesystem::path env = MakeCobolEnvironment(temp);
    // The length 36 is given because the text holds a zero byte, at which a plain C string would
    // end. The first line with its line break has 32 characters, and the three control bytes and
    // the last line break make the other four.
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "JUNK.cbl",
                                        std::string("000100 IDENTIFICATION DIVISION.\n\x01\x02\x00\n", 36)));
    auto project = CobolProject(temp, {PRJPATH_PREPROCESS_COBOL, PRJPATH_MODEL_COBOL, PRJPATH_LINK_MODELS,
                                       PRJPATH_CONVERT_COBOL, PRJPATH_PRODUCE_JAVA});
    const std::string text = RunOnConsole(*project);
    EXPECT_EQ(project->GetExitCode(), KIVEXIT_ERRORS) << text;
    EXPECT_NE(text.find("Error [0] Preprocessing failed on 'JUNK.cbl'!"), std::string::npos) << text;
    // The refusal is the only error.
    EXPECT_EQ(text.find("\nError [", text.find("Preprocessing failed") + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("\nFatal ["), std::string::npos) << text;
    EXPECT_EQ(text.find("Workspace.hm"), std::string::npos) << text;
    // The link job gives its message once, and the two jobs after it each say "Nothing to do!".
    // That is why one text is expected a single time and the other at least twice from this
    // position on.
    const size_t link = text.find("Nothing to link: no model was built!");
    ASSERT_NE(link, std::string::npos) << text;
    EXPECT_EQ(text.find("Nothing to link", link + 1), std::string::npos) << text;
    // Convert COBOL and Produce Java after it.
    const size_t convert = text.find("Nothing to do!", link);
    ASSERT_NE(convert, std::string::npos) << text;
    EXPECT_NE(text.find("Nothing to do!", convert + 1), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(env / "3 - Dump" / "Workspace.hm"));
}

// The run report reads the workspace and never writes it: after the link
// job's last write (the workspace file) no model file changes, and building
// the report again leaves every model file's bytes and time as they were and
// gives the same counts.
TEST_F(EditionRunTest, TheReportNeverRewritesAModelFile)
{
    migrix_test::TempDir temp;
    const std::filesystem::path env = MakeCobolEnvironment(temp);
    // The CALL of the second program gives the link job something to resolve, so the number of
    // links in the report is above zero. WS-B is moved to but declared nowhere in the program.
    const std::string caller = "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. CALLER.\n"
                               "000300 DATA DIVISION.\n000400 WORKING-STORAGE SECTION.\n"
                               "000500 01 WS-A PIC X.\n000600 PROCEDURE DIVISION.\n"
                               "000700     MOVE WS-A TO WS-B.\n000800     CALL 'CALLEE'.\n000900     GOBACK.\n";
    const std::string callee = "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. CALLEE.\n"
                               "000300 PROCEDURE DIVISION.\n000400     GOBACK.\n";
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "CALLER.cbl", caller));
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "CALLEE.cbl", callee));
    // The set-up is close to CobolProject but leaves the three database switches at their default,
    // on. The jobs behind the link job are thus part of this run, and the model files have to stay
    // untouched through them as well.
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File("env/"), true).GetPath());
    for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
        project->SetBoolOption(project->GetPath(i), false);
    for (int i : {PRJPATH_PREPROCESS_COBOL, PRJPATH_MODEL_COBOL, PRJPATH_LINK_MODELS})
        project->SetBoolOption(project->GetPath(i), true);
    project->SetCommandLineFile(temp.File("p.xml"));
    CCapturedStream out, err;
    CKivBatchRun run(*project, "edition_tests", out.Get(), err.Get());
    ASSERT_TRUE(run.Execute());
    const std::string text = out.Text();
    const size_t links = text.find("  Links: ");
    ASSERT_NE(links, std::string::npos) << text;
    // Cuts out the line with its line break. With the break included, the later search in the
    // second report compares the numbers to their end, so "Links: 1" would not pass for the start
    // of "Links: 12".
    const std::string linksLine = text.substr(links, text.find('\n', links) - links + 1);
    // A report with no links at all would be the same both times even if nothing had been linked.
    // This check makes the comparison below one of real counts.
    EXPECT_EQ(linksLine.find("  Links: 0 made"), std::string::npos) << linksLine;

    struct SFile
    {
        std::string bytes;
        std::filesystem::file_time_type time;
    };
    // Takes a snapshot of the .mod files, by path, with content and time of the last write. Both
    // are kept, since a file rewritten with the same bytes would show in its time alone.
    const auto models = [&] {
        std::map<std::string, SFile> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(env / "3 - Dump"))
            if (entry.path().extension() == ".mod")
                files[entry.path().string()] = {migrix_test::ReadBytes(entry.path()), entry.last_write_time()};
        return files;
    };
    const std::map<std::string, SFile> after = models();
    ASSERT_EQ(after.size(), 2u);
    // The workspace file is the last thing the link job writes, so its time marks the end of
    // linking. A model file may have the same time, because two writes can fall into one step of
    // the file system's clock; a later time means that something after the link job wrote it.
    const auto workspace = std::filesystem::last_write_time(env / "3 - Dump" / "Workspace.hm");
    for (const auto& [path, file] : after)
        EXPECT_LE(file.time, workspace) << path << " written after the link job";

    // Builds the report directly, outside a run. The run has already handed its own report over,
    // so reading the workspace again is what produces this text, and the second snapshot shows
    // whether that reading wrote anything.
    const CStdString report = project->BuildRunReport();
    EXPECT_NE(report.Str().find(linksLine), std::string::npos) << report.Str() << linksLine;
    const std::map<std::string, SFile> again = models();
    ASSERT_EQ(again.size(), after.size());
    for (const auto& [path, file] : after)
    {
        // With at, a model file that has disappeared makes the test fail with an exception. The
        // index operator would add an empty entry instead and report a difference in content,
        // which would hide the real cause.
        EXPECT_EQ(again.at(path).bytes, file.bytes) << path;
        EXPECT_EQ(again.at(path).time, file.time) << path;
    }
}

namespace {

// A job that stops the run: cancelled (the cancel request) or failed.
class CStopJob : public CKivJob
{
public:
    explicit CStopJob(int nResult) : m_nResult(nResult) {}
    // A cancelled job needs both parts: the request raised in the shell, as when a user cancels,
    // and the matching result. For a failure the result alone is enough. The request stays in the
    // shell until ResetShell, so a later run must reset it first.
    int Execute() override
    {
        if (m_nResult == KIVJOB_CANCELLED)
            CKivRunTimeInfo::GetShell().RequestCancel();
        return m_nResult;
    }

private:
    int m_nResult;
};

// The project's chain with a job that stops the run placed before the link
// job (nStop 0: none).
class CStoppedBeforeLinkProject : public CPrjVelderMigrix
{
public:
    // Set this before Execute, since CreateJobs reads it while the chain is being built. The value
    // is handed to the stopping job and becomes its result, for instance KIVJOB_CANCELLED or
    // KIVJOB_ERROR.
    int nStop = 0;
    void CreateJobs() override
    {
        // The base class builds the normal chain first; before that there is no link job to look
        // for. With nStop at 0 the chain stays as it is, so the same class serves the undisturbed
        // runs.
        CPrjVelderMigrix::CreateJobs();
        if (nStop == 0)
            return;
        // Looks for the link job by its type, not by a fixed index, so the test survives a change
        // in the number of jobs before it.
        for (int i = 0; i < m_jobs.GetSize(); ++i)
        {
            if (dynamic_cast<CJobLink*>(m_jobs[i]) == nullptr)
                continue;
            auto* pStop = new CStopJob(nStop);
            // The stopping job shares the link job's switch. The runs that are to be stopped have
            // that switch on, so the inserted job is active exactly where the link job would have
            // followed.
            pStop->Init(this, GetPath(PRJPATH_LINK_MODELS), -1);
            // Inserting at i moves the link job to i + 1. The return right after it is needed: a
            // loop that went on would meet the same link job again at the next index and insert
            // another job, without end.
            m_jobs.InsertAt(i, pStop);
            return;
        }
    }
};

} // namespace

// The model job hands its models to the link job of the same run. A run
// without a link job, or one that stops before its link job (cancelled, a
// job that fails), still leaves every model in its file as the model job
// writes it, in a workspace that reads them.
TEST_F(EditionRunTest, EveryModelIsInItsFileWhenTheRunStopsBeforeTheLinkJobOrHasNone)
{
    migrix_test::TempDir temp;
    const std::filesystem::path env = MakeCobolEnvironment(temp);
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "CALLER.cbl",
                                        "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. CALLER.\n"
                                        "000300 PROCEDURE DIVISION.\n000400     CALL 'CALLEE'.\n"
                                        "000500     GOBACK.\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(env / "1.1 - COBOL Programs" / "CALLEE.cbl",
                                        "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. CALLEE.\n"
                                        "000300 PROCEDURE DIVISION.\n000400     GOBACK.\n"));
    // The files below the dump folder after a run.
    const auto run = [&](bool bLink, int nStop, int nExitCode) {
        // A run that was cancelled leaves its request in the shared shell. Without the reset, the
        // run after it would be cancelled as well, and its exit code would be the wrong one.
        CKivRunTimeInfo::GetShell().ResetShell();
        CStoppedBeforeLinkProject project;
        project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
        // The steps of NewProject, repeated here because that helper makes the plain project class
        // and this test needs the derived one with its extra job.
        project.BuildOptionTree();
        project.SetDefaults();
        project.nStop = nStop;
        project.SetStringOption(project.GetProductionOption(), CStdPath(temp.File("env/"), true).GetPath());
        for (int i = PRJPATH_PREPROCESS_COBOL; i <= PRJPATH_CONVERT_BMS; ++i)
            project.SetBoolOption(project.GetPath(i), false);
        for (int i : {PRJPATH_PREPROCESS_COBOL, PRJPATH_MODEL_COBOL})
            project.SetBoolOption(project.GetPath(i), true);
        project.SetBoolOption(project.GetPath(PRJPATH_LINK_MODELS), bLink);
        for (const CKivOptionPath* pSwitch :
             {&project.GetDumpSwitch(), &project.GetUploadSwitch(), &project.GetEnhanceSwitch()})
            project.SetBoolOption(*pSwitch, false);
        project.Execute();
        EXPECT_EQ(project.GetExitCode(), nExitCode);
        // The model job may keep models in memory for the link job. None may be left over at the
        // end of a run, since a model that exists in memory alone would be lost for the next run.
        EXPECT_EQ(project.GetHyperModel().GetHandedOverCount(), 0);
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(env / "3 - Dump"))
        {
            if (entry.is_regular_file())
                files[entry.path().string()] = migrix_test::ReadBytes(entry.path());
        }
        // The workspace file and every model file read.
        CLangHyperModel workspace;
        EXPECT_TRUE(workspace.OpenWorkspace(project.GetHyperModel().GetLanguageMgr(),
                                            CStdPath(temp.File("env/3 - Dump/"), true)))
            << workspace.GetLastError().Str();
        EXPECT_EQ(workspace.GetModelCount(), 2);
        for (int id = 0; id < workspace.GetModelCount(); ++id)
        {
            EXPECT_NE(workspace.GetModel(id).GetModelId(), -1) << id;
            workspace.ReleaseModel(id);
        }
        return files;
    };
    // The run without a link job is the measure for the others. A cancelled run and a failed one
    // must leave the same paths with the same bytes, so stopping early neither loses a model nor
    // leaves one half written.
    const std::map<std::string, std::string> modelled = run(false, 0, KIVEXIT_SUCCESS);
    for (const char* name : {"CALLER.cbl.mod", "CALLEE.cbl.mod", "Workspace.hm"})
    {
        EXPECT_EQ(std::count_if(modelled.begin(), modelled.end(),
                                [&](const auto& file) { return file.first.ends_with(name); }),
                  1)
            << name;
    }
    EXPECT_EQ(run(true, KIVJOB_CANCELLED, KIVEXIT_CANCELLED), modelled);
    EXPECT_EQ(run(true, KIVJOB_ERROR, KIVEXIT_FAILED), modelled);
    // The complete run is the counter-check. It has the same number of files but different
    // contents, which shows that linking does change them; without it, the equal results above
    // could mean that the link job does nothing in any case.
    const std::map<std::string, std::string> linked = run(true, 0, KIVEXIT_SUCCESS);
    EXPECT_EQ(linked.size(), modelled.size());
    EXPECT_NE(linked, modelled);
}

// Follows one setting through its forms. A connection string is used as it stands after $proddir
// has been replaced, while a plain name such as "LocalServer" is taken for a data source and
// becomes "DSN=LocalServer;".
TEST(EditionDatabaseTest, TheServerNameIsADataSourceOrAConnectionString)
{
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), "\\srv\\portfolio\\");
    project->LoadSettings();
    const CStdString embedded = project->GetConnectionString();
    // The place-holder must be gone and the backslashes of the production environment must have
    // become slashes, as the searched text has them. The database name serves as the file name in
    // the folder "6 - Database".
    EXPECT_EQ(embedded.Find("$proddir"), -1);
    EXPECT_NE(embedded.Find("Driver=SQLite3;Database="), -1);
    EXPECT_NE(embedded.Find("portfolio/6 - Database/WRZ_20191017_MF.db"), -1) << embedded.GetString();

    project->SetStringOption(project->GetServerNameOption(), "");
    project->LoadSettings();
    EXPECT_EQ(project->GetConnectionString(), embedded) << "an empty name stands for the embedded database";

    project->SetStringOption(project->GetServerNameOption(), "LocalServer");
    project->LoadSettings();
    EXPECT_EQ(project->GetConnectionString(), "DSN=LocalServer;");
}

// Checks who may overwrite what. An empty database is allowed with the option on or off, as there
// is nothing to lose. One with tables needs both the option and the marker table; foreign tables
// are refused even with the option on.
TEST(EditionDatabaseTest, OverwriteCleansOnlyADatabaseThatCarriesTheMarkerTable)
{
    struct SCase
    {
        bool bOverwrite;
        std::vector<const char*> tables;
        bool bAllowed;
        const char* reasonPart;
    };
    // The fourth row spells the marker table in lower case and is still allowed, so the names are
    // compared without regard to case, as a server may report them differently. In the last row
    // the marker is present and the option alone is the reason for the refusal.
    const SCase cases[] = {
        {true, {}, true, ""},
        {false, {}, true, ""},
        {true, {"Tbl_Objects", CAppLoader::MARKER_TABLE}, true, ""},
        {true, {"tbl_veldermigrixmarker"}, true, ""},
        {true, {"Customers", "Orders"}, false, "not created by this program"},
        {false, {"Tbl_Objects", CAppLoader::MARKER_TABLE}, false, "\"Overwrite Database\" is off"},
    };
    auto project = NewProject();
    for (const SCase& c : cases)
    {
        project->SetBoolOption(project->GetOverwriteOption(), c.bOverwrite);
        project->LoadSettings();
        CStdString::CStringArray tables;
        for (const char* t : c.tables)
            tables.Add(t);
        CStdString reason;
        EXPECT_EQ(project->CheckOverwrite(tables, reason), c.bAllowed) << c.reasonPart;
        // The rows that are refused ask for a certain part of the reason, and below the reason
        // must also name the database, so the user knows which one was meant.
        EXPECT_NE(reason.Find(c.reasonPart), -1) << reason.GetString();
        if (!c.bAllowed)
        {
            EXPECT_NE(reason.Find("WRZ_20191017_MF"), -1);
        }
    }
}

// Loads the sample that comes with the program. An empty report means that the file matches the
// option tree of this edition, so a changed or renamed option shows up here until the sample is
// brought up to date.
TEST(EditionSampleTest, TheBundledSampleLoadsWithoutDifferencesAndFindsItsFolders)
{
    const std::filesystem::path root = std::filesystem::path(MIGRIX_TEST_DATA) / ".." / ".." / "..";
    // The path climbs three levels from the test data folder. lexically_normal removes the ".."
    // parts from the text of the path without asking the file system, so the result is the same
    // whether or not links are involved.
    const CStdPath file(CStdString((root / "samples" / "portfolio" / "project.xml").lexically_normal().string()));
    CPrjVelderMigrix project;
    project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    ASSERT_TRUE(project.Load(file, report)) << report.GetString();
    EXPECT_EQ(report, "");
    project.LoadSettings();
    // "CobolPre" is the default grammar of the COBOL sources, so finding its file shows that the
    // grammar folder of the sample resolves to a real one. The group check below asks for at least
    // one file in each folder, and Easytrieve and MASM are not among the groups listed.
    EXPECT_TRUE(CStdPath(project.GetGrammarDirectory().GetPath() + "CobolPre.xml").Exists())
        << project.GetGrammarDirectory().GetPath().GetString();
    for (int group : {PRJPATH_COBOL_SOURCES, PRJPATH_COBOL_COPYBOOKS, PRJPATH_COBOL_DB2_COPYBOOKS,
                      PRJPATH_COBOL_BMS_COPYBOOKS, PRJPATH_JCL_JOBS, PRJPATH_JCL_PROCEDURES, PRJPATH_JCL_INCLUDES,
                      PRJPATH_JCL_PARAMETERS, PRJPATH_SQL, PRJPATH_BMS})
        EXPECT_GT(project.CountFiles(project.GetPath(group)), 0) << project.GetPath(group).GetText().GetString();
}

// The tests copy the sample's source folders and files only: a run of the
// sample in the checkout may be filling its output folders, and staging
// their old contents in folders of its own, while a copy is made.
TEST(EditionSampleTest, ACopyOfAPortfolioTakesItsSourceFoldersAndFilesOnly)
{
    migrix_test::TempDir temp;
    const std::filesystem::path from = temp / "portfolio";
    // The first four names are the ones to be copied: numbered source folders and files at the
    // top. The other four are an expanded source, a log, a staging folder whose name starts with a
    // dot, and a folder outside the numbered layout.
    for (const char* file :
         {"1.1 - COBOL Programs/A.cbl", "1.3.1 - JCL Procedures/P.jcl", "project.xml", "JclParms.txt",
          "2.1 - COBOL Expanded/A.cbl", "9 - Logging/log.csv", ".VelderMigrix-old-12345/A.cbl", "Notes/readme.txt"})
        ASSERT_TRUE(migrix_test::WriteBytes(from / file, "x"));
    migrix_test::CopyPortfolioSources(from, temp / "copy");
    std::vector<std::string> copied;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp / "copy"))
        if (entry.is_regular_file())
            copied.push_back(std::filesystem::relative(entry.path(), temp / "copy").generic_string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison. The
    // sort goes by character codes, which puts "JclParms.txt" with its capital letter before
    // "project.xml".
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"1.1 - COBOL Programs/A.cbl", "1.3.1 - JCL Procedures/P.jcl",
                                                "JclParms.txt", "project.xml"}));
}

// Loads the sample, saves it elsewhere without a change and expects the same bytes. This holds the
// writer to the exact layout of the sample, including order and white space, so that opening and
// saving a project does not produce differences in a version control system.
TEST(EditionSampleTest, TheSampleSavedUnchangedIsTheSameFileAndStaysMovable)
{
    const std::filesystem::path sample =
        (std::filesystem::path(MIGRIX_TEST_DATA) / ".." / ".." / ".." / "samples" / "portfolio" / "project.xml")
            .lexically_normal();
    // A copy beside the sample, so that its relative folders are the sample's.
    migrix_test::TempDir temp;
    const std::string original = migrix_test::ReadBytes(sample.string());
    CPrjVelderMigrix project;
    project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    CStdString report;
    ASSERT_TRUE(project.Load(CStdPath(CStdString(sample.string().c_str())), report)) << report.GetString();
    const CStdPath copy(temp.File("project.xml"));
    ASSERT_TRUE(project.Save(copy));
    const std::string saved = migrix_test::ReadBytes(temp / "project.xml");
    // The two texts are compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both
    // files in full on a failure. The message gives the offset of the first difference instead;
    // mismatch is given both ends, so files of different length are handled too.
    EXPECT_TRUE(saved == original)
        << "first difference at byte "
        << std::mismatch(saved.begin(), saved.end(), original.begin(), original.end()).first - saved.begin();
    // The production environment is the folder of the project file, resolved
    // when it is used: the saved copy's folder now.
    project.LoadSettings();
    EXPECT_EQ(std::string(CKivConsole::PathText(project.GetPathOption(project.GetProductionOption())).GetString()),
              temp.Path() + "/");
}

// The fallback name is made of the folder of the command-line file and the name of the running
// program with the ending ".out". The test program is called edition_tests, so renaming it means
// changing the expected path as well.
TEST(EditionRunSummaryTest, WithoutAWritableProgramFolderTheSummaryGoesNextToTheProjectFile)
{
    auto project = NewProject();
    project->SetCommandLineFile("/srv/projects/p.xml");
    const CStdPath fallback = project->GetFallbackSummaryPath();
    EXPECT_EQ(CKivConsole::PathText(fallback), "/srv/projects/edition_tests.out");
}

} // namespace

namespace {

// "<input>, ... | <output>, ..." of a job, by the groups' names.
std::string GroupNames(const CKivJob& job)
{
    // The bar is written even if one side is empty, and the first output brings its own blank. A
    // job without outputs thus gives "Upload |" and one without inputs " | Logging", which is how
    // the table below spells them.
    std::string text;
    for (int i = 0; i < job.GetInputCount(); ++i)
        text += std::string(i > 0 ? ", " : "") + job.GetOptionName(job.GetInput(i)).GetString();
    text += " |";
    for (int i = 0; i < job.GetOutputCount(); ++i)
        text += std::string(i > 0 ? ", " : " ") + job.GetOptionName(job.GetOutput(i)).GetString();
    return text;
}

} // namespace

// Compares the chain with a table of names, groups and classes, and then looks at the parts the
// table does not show: preprocessors, extra source groups, include folders, converters and the
// dump flags. The order of the rows is the order in which the jobs run.
TEST(EditionJobChainTest, TheJobsInChainOrderWithTheirSwitchesAndGroups)
{
    struct SCase
    {
        const char* name;
        const char* groups;
        // A reference is enough, because the objects that typeid refers to last as long as the
        // program. The comparison below asks for the exact class of the job, so a job made from a
        // base class would fail although a dynamic_cast to that base would succeed.
        const std::type_info& type;
    };
    const SCase cases[] = {
        {"Preprocess COBOL",
         "COBOL Sources, COBOL Copybooks, COBOL DB2 Copybooks, COBOL BMS Copybooks | COBOL Expanded, COBOL Index "
         "Maps, Logging",
         typeid(CVelderPreprocessJob)},
        {"Preprocess Easytrieve",
         "Easytrieve Sources, Easytrieve Copybooks | Easytrieve Expanded, Easytrieve Index Maps, Logging",
         typeid(CVelderPreprocessJob)},
        {"Preprocess Masm", "Sources, Includes | MASM Expanded, MASM Index Maps, Logging",
         typeid(CVelderPreprocessJob)},
        // Includes, Procedures, Parameters: not the tree's order.
        {"Preprocess JCL", "Jobs, Includes, Procedures, Parameters | JCL Expanded, JCL Index Maps, Logging",
         typeid(CVelderPreprocessJob)},
        // BMS has no include group: the JCL ones stand in.
        {"Preprocess Bms", "BMS, Includes, Procedures, Parameters | BMS Expanded, BMS Index Maps, Logging",
         typeid(CVelderPreprocessJob)},
        {"Model SQL", "SQL | Dump", typeid(CVelderModelJob)},
        {"Model COBOL", "COBOL Expanded, COBOL Index Maps | Dump", typeid(CVelderModelJob)},
        {"Model Easytrieve", "Easytrieve Expanded, Easytrieve Index Maps | Dump", typeid(CVelderModelJob)},
        {"Model MASM", "MASM Expanded, MASM Index Maps | Dump", typeid(CVelderModelJob)},
        {"Model JCL", "JCL Expanded, JCL Index Maps | Dump", typeid(CVelderModelJob)},
        {"Model BMS", "BMS Expanded, BMS Index Maps | Dump", typeid(CVelderModelJob)},
        {"Link Models", " | Dump, Logging", typeid(CJobLink)},
        {"Convert COBOL", "Dump | Dump Conversion", typeid(CVelderConvertJob)},
        {"Convert JCL", "Dump | Dump Conversion", typeid(CVelderConvertJob)},
        {"Convert BMS", "Dump | Dump Conversion", typeid(CVelderConvertJob)},
        {"Produce Java", "Dump Conversion | Sources", typeid(CVelderProduceJob)},
        {"Patch Java", " | Logging", typeid(CJobSpawn)},
        {"Dump", "Dump | Upload, Logging", typeid(CJobDump)},
        {"Upload", "Upload |", typeid(CJobUpload)},
        {"Enhance", "Upload | Logging", typeid(CJobEnhance)},
    };
    auto project = NewProject();
    // The switch has to be set before CreateJobs, since the jobs receive their dump flag while
    // they are made. That is also why the other two verbose switches are tried on new projects
    // further down.
    project->SetBoolOption(project->GetPath(PRJPATH_VERBOSE_MODELLING), true);
    project->CreateJobs();
    const CKivJobArray& jobs = project->GetJobs();
    // ASSERT, because the loop below uses the index for both arrays. A chain that is longer than
    // the table would otherwise read past its end.
    ASSERT_EQ(jobs.GetSize(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < jobs.GetSize(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const CKivJob& job = *jobs[i];
        EXPECT_EQ(job.GetName(), cases[i].name);
        EXPECT_EQ(GroupNames(job), cases[i].groups);
        EXPECT_EQ(typeid(job), cases[i].type);
        EXPECT_EQ(job.GetProject(), project.get());
        // Verbose modelling makes only the COBOL and Easytrieve model jobs
        // dump.
        const std::string name = cases[i].name;
        EXPECT_EQ(job.GetDump(), name == "Model COBOL" || name == "Model Easytrieve");
    }
    // The preprocess jobs have their language's preprocessor (the
    // Easytrieve and MASM sources, without a language, none); the JCL job
    // preprocesses the procedure library's members as well.
    for (int i = 0; i < 5; ++i)
    {
        // The cast is unchecked and relies on the first five rows being preprocess jobs. A job
        // inserted before or among them needs a change here as well as in the table.
        const auto& preprocess = static_cast<const CJobPreprocess&>(*jobs[i]);
        // Indices 1 and 2 are Easytrieve and MASM. Note the order of the chain: MASM comes before
        // JCL, so the JCL job with its extra source group is index 3.
        EXPECT_EQ(preprocess.GetPreprocessor() != nullptr, i != 1 && i != 2) << i;
        std::string more;
        for (const CKivOptionPath& group : preprocess.GetSourceGroups())
            more += std::string(preprocess.GetOptionName(group).GetString()) + ";";
        EXPECT_EQ(more, i == 3 ? "Procedures;" : "") << i;
        // The COBOL job searches the built-in folder (the shipped CICS
        // copybooks) after the project's copybook folders.
        std::string folders;
        for (const CStdPath& folder : preprocess.GetIncludeFolders())
            folders += folder.GetPath().Str() + ";";
        EXPECT_EQ(folders,
                  i == 0 ? project->GetPathOption(project->GetPath(PRJPATH_BUILTIN_DIRECTORY)).GetPath().Str() + ";"
                         : "")
            << i;
    }
    EXPECT_EQ(project->GetHyperModelContext(), &project->GetDatabaseHyperModel());

    // The convert jobs: their source languages, the project's workspace; the
    // Every convert job has the edition's converter of its language.
    const int convertLanguages[] = {TORVA_LANGUAGE_COBOL, TORVA_LANGUAGE_JCL, TORVA_LANGUAGE_BMS};
    for (int i = 0; i < 3; ++i)
    {
        // The number 12 is the index of "Convert COBOL" in the table, after 5 preprocess jobs, 6
        // model jobs and the link job. It has to be adjusted when a job is added in front of the
        // conversions.
        const auto& convert = static_cast<const CVelderConvertJob&>(*jobs[12 + i]);
        EXPECT_EQ(convert.GetLanguageId(), convertLanguages[i]) << i;
        EXPECT_EQ(convert.GetHyperModel(), &project->GetHyperModel());
        EXPECT_TRUE(convert.HasConverter()) << i;
    }

    // Verbose linking makes only the link job dump, verbose conversion only
    // the convert jobs.
    auto linking = NewProject();
    linking->SetBoolOption(linking->GetPath(PRJPATH_VERBOSE_LINKING), true);
    linking->CreateJobs();
    for (const CKivJob* pJob : linking->GetJobs())
        EXPECT_EQ(pJob->GetDump(), pJob->GetName() == "Link Models") << pJob->GetName().GetString();
    auto converting = NewProject();
    converting->SetBoolOption(converting->GetPath(PRJPATH_VERBOSE_CONVERSION), true);
    converting->CreateJobs();
    // The blank after "Convert" belongs to the comparison. Of the 20 jobs, the three named
    // "Convert COBOL", "Convert JCL" and "Convert BMS" start this way, and the remaining ones must
    // have their dump flag off.
    for (const CKivJob* pJob : converting->GetJobs())
        EXPECT_EQ(pJob->GetDump(), pJob->GetName().StartsWith("Convert ")) << pJob->GetName().GetString();
}

// A grammar consists of two files, a .xml and a .bnf of the same name. The test lays out one
// grammar with both files and one with the .xml alone, and asks the model job which file it lacks.
TEST(EditionJobChainTest, AModelJobWithoutItsGrammarNamesTheMissingFile)
{
    migrix_test::TempDir temp;
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "g" / "Only.xml", "<tokens/>"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "g" / "Both.xml", "<tokens/>"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "g" / "Both.bnf", "x : y ;"));
    auto project = NewProject();
    project->SetStringOption(project->GetProductionOption(), CStdPath(temp.File(""), true).GetPath());
    project->SetStringOption(project->GetGrammarsOption(), "g\\");
    const CKivOptionPath group = project->GetPath(PRJPATH_COBOL_EXPANDED);
    struct SCase
    {
        const char* grammar;
        const char* missing; // file name, "" for none
    };
    // Where both files are missing, as for "Nowhere", the .xml is the one named, so it is looked
    // for first. "Only" has its .xml and lacks "Only.bnf". "Both" is complete, and the job reports
    // no file.
    for (const SCase& c : {SCase{"Nowhere", "Nowhere.xml"}, SCase{"Only", "Only.bnf"}, SCase{"Both", ""}})
    {
        SCOPED_TRACE(c.grammar);
        project->SetParserFileText(group, CStdString(c.grammar));
        CVelderModelJob job(1);
        ASSERT_TRUE(job.Init(project.get(), project->GetPath(PRJPATH_MODEL_COBOL), -1));
        // The job takes the grammar name from its input group, so the group whose parser text was
        // changed above must be the one passed here. The job is never executed; Init and SetIo are
        // enough for the question that follows.
        job.SetIo(project->GetDumpOption(), group, CKivOptionPath());
        EXPECT_EQ(job.FindMissingGrammarFile().GetFileName(), c.missing);
    }
}
