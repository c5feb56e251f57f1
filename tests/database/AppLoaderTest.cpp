// The application and loader projects on their own: settings that live in
// members or options, the database options' creation flags, the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/AppLoader.h"
#include "model/lang/LangLanguage.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

namespace {

// A loader project whose tree has every loader option (all creation flags
// on) below the root.
class CFullLoader : public CAppLoader
{
public:
    void BuildOptionTree() override
    {
        // The base tree goes in first, and the loader's options are then added to the same tree at
        // the root.
        CAppLoader::BuildOptionTree();
        CKivOptionPath root;
        root.SetRoot();
        AddProductionEnvironment(root);
        AddGrammarsOption(root);
        AddLoggingGroup(root);
        AddDumpGroup(root);
        AddUploadGroup(root);
        AddCsvsOption(root);
        AddQueriesOption(root);
        // The path AddGroup returns is the parent of the job switches, so they sit below "Jobs"
        // and not at the root.
        AddDatabaseJobSwitches(AddGroup(root, "Jobs", false));
        AddProjectInfoOptions(root);
        AddDatabaseOptions(root, true, true, true, true, true, true);
    }
};

TEST(AppLoaderTest, WithoutOptionsTheMembersAreTheSettings)
{
    CAppLoader loader;
    // BuildOptionTree was not called, so the setters find no options and write to the members.
    loader.SetDirectories("\\env\\", "g\\", "log\\");
    loader.SetDatabaseSettings("Dsn", "Db", true, true, true, true, true, "\\srv\\", "Trend", true, "\\dbdir\\");
    loader.SetProjectInfo(7, "Name", 2);
    loader.LoadSettings(); // no option: nothing to read, nothing lost
    // Both paths come back exactly as given. "log\\" is not joined to "\\env\\" here, while the
    // same call with options yields "\\env\\log\\" in the next test.
    EXPECT_EQ(loader.GetProductionDirectory().GetPath(), "\\env\\");
    EXPECT_EQ(loader.GetLoggingDirectory().GetPath(), "log\\");
    EXPECT_EQ(loader.GetDatabaseServerName(), "Dsn");
    EXPECT_TRUE(loader.IsOverwriteDatabase() && loader.IsEncryptDatabase() && loader.IsDuplicationData() &&
                loader.IsPropagationData() && loader.IsSaveUnusedCopybooks() && loader.IsOnlyUploadCsvs());
    EXPECT_EQ(loader.GetTrendDatabase(), "Trend");
    EXPECT_EQ(loader.GetIndustry(), 2);
    EXPECT_EQ(loader.GetNumber(), 7);
}

TEST(AppLoaderTest, EveryCreatedOptionCarriesItsSettingAndReadsBack)
{
    CFullLoader loader;
    // The tree has to exist before the setters run. They write to an option where there is one,
    // and the getters show nothing of it until LoadSettings copies it into the members.
    loader.BuildOptionTree();
    loader.SetDirectories("\\env\\", "g\\", "log\\");
    loader.SetLoaderPaths("q.sql", "dump\\", "up\\");
    loader.SetCsvsPath("c.csv");
    // The order is dump, upload, enhance. The one false value in the middle is what IsUploadOn
    // reports below.
    loader.SetDatabaseJobSwitches(true, false, true);
    // The first five flags alternate, so two neighbours swapped on the way into or out of the
    // options would fail the checks below.
    loader.SetDatabaseSettings("Dsn", "Db", true, false, true, false, true, "\\srv\\", "Trend", true, "\\dbdir\\");
    loader.SetProjectInfo(7, "Name", 2);
    // The members are still empty: the options hold the settings.
    EXPECT_EQ(loader.GetDatabaseName(), "");
    EXPECT_EQ(loader.GetIndustry(), -1);
    loader.LoadSettings();
    EXPECT_EQ(loader.GetProductionDirectory().GetPath(), "\\env\\");
    // LoadSettings resolves a relative path against the production directory: "g\\" becomes
    // "\\env\\g\\". The server path and the database directory are given with a leading backslash
    // and come back unchanged.
    EXPECT_EQ(loader.GetGrammarDirectory().GetPath(), "\\env\\g\\");
    EXPECT_EQ(loader.GetLoggingDirectory().GetPath(), "\\env\\log\\");
    EXPECT_EQ(loader.GetDumpDirectory().GetPath(), "\\env\\dump\\");
    EXPECT_EQ(loader.GetUploadDirectory().GetPath(), "\\env\\up\\");
    EXPECT_EQ(loader.GetQueriesFile().GetPath(), "\\env\\q.sql");
    EXPECT_EQ(loader.GetCsvsPath().GetPath(), "\\env\\c.csv");
    EXPECT_TRUE(loader.IsDumpOn());
    EXPECT_FALSE(loader.IsUploadOn());
    EXPECT_TRUE(loader.IsEnhanceOn());
    EXPECT_EQ(loader.GetDatabaseServerName(), "Dsn");
    EXPECT_EQ(loader.GetDatabaseName(), "Db");
    EXPECT_TRUE(loader.IsOverwriteDatabase());
    EXPECT_FALSE(loader.IsEncryptDatabase());
    EXPECT_TRUE(loader.IsDuplicationData());
    EXPECT_FALSE(loader.IsPropagationData());
    EXPECT_TRUE(loader.IsSaveUnusedCopybooks());
    EXPECT_TRUE(loader.IsOnlyUploadCsvs());
    EXPECT_EQ(loader.GetServerPath().GetPath(), "\\srv\\");
    EXPECT_EQ(loader.GetTrendDatabase(), "Trend");
    EXPECT_EQ(loader.GetDatabaseDirectory(), "\\dbdir\\");
    EXPECT_EQ(loader.GetNumber(), 7);
    EXPECT_EQ(loader.GetProjectInfoName(), "Name");
    // The choice is stored by its text and read back as its index.
    EXPECT_EQ(loader.GetIndustry(), 2);
}

// Every setting as its getter shows it, one line each.
std::string Settings(const CAppLoader& loader)
{
    // One text for the whole state lets a test compare two loaders with a single check, and a
    // failure shows the line that differs. The production, grammar and logging directories are
    // left out because SetEverySetting does not change them.
    std::string text;
    // The loop takes addresses of what the getters return, so they must return references into the
    // loader. The pointers are used up before the function returns, which is why a temporary
    // loader can be passed too.
    for (const CStdPath* path : {&loader.GetDumpDirectory(), &loader.GetUploadDirectory(), &loader.GetCsvsPath(),
                                 &loader.GetQueriesFile(), &loader.GetServerPath()})
        text += path->GetPath().Str() + "\n";
    for (bool b : {loader.IsDumpOn(), loader.IsEnhanceOn(), loader.IsUploadOn(), loader.IsDuplicationData(),
                   loader.IsEncryptDatabase(), loader.IsOnlyUploadCsvs(), loader.IsPropagationData(),
                   loader.IsOverwriteDatabase(), loader.IsSaveUnusedCopybooks()})
        text += b ? "on\n" : "off\n";
    for (const CStdString* value :
         {&loader.GetDatabaseServerName(), &loader.GetDatabaseDirectory(), &loader.GetDatabaseName(),
          &loader.GetTrendDatabase(), &loader.GetProjectInfoName()})
        text += value->Str() + "\n";
    return text + std::to_string(loader.GetIndustry()) + " " + std::to_string(loader.GetNumber()) + "\n";
}

// Writes one of two sets that differ in each value, so anything left over from the other set shows
// up in Settings. For example, bFirst gives "q1.sql", industry 2 and number 7, otherwise "q2.sql",
// 1 and 8.
void SetEverySetting(CAppLoader& loader, bool bFirst)
{
    const char* const tag = bFirst ? "1" : "2";
    // Each sum starts with a CStdString because two plain character pointers cannot be added.
    loader.SetLoaderPaths(CStdString("q") + tag + ".sql", CStdString("dump") + tag + "\\",
                          CStdString("up") + tag + "\\");
    loader.SetCsvsPath(CStdString("c") + tag + ".csv");
    loader.SetDatabaseJobSwitches(bFirst, !bFirst, bFirst);
    loader.SetDatabaseSettings(CStdString("Dsn") + tag, CStdString("Db") + tag, bFirst, !bFirst, bFirst, !bFirst,
                               bFirst, CStdString("\\srv") + tag + "\\", CStdString("Trend") + tag, !bFirst,
                               CStdString("\\dbdir") + tag + "\\");
    loader.SetProjectInfo(bFirst ? 7 : 8, CStdString("Name") + tag, bFirst ? 2 : 1);
}

TEST(AppLoaderTest, EverySettingIsSavedIntoItsOptionAndAResetForgetsItAndItsOption)
{
    CFullLoader loader;
    loader.BuildOptionTree();
    // Set once for the whole test: both sets of relative paths are resolved against the same
    // environment.
    loader.SetDirectories("\\env\\", "g\\", "log\\");
    SetEverySetting(loader, true);
    loader.LoadSettings();
    const std::string first = Settings(loader);
    // The options change, the members keep the first settings: saving
    // writes the members back over every option.
    SetEverySetting(loader, false);
    // The members still hold the first set, as nothing was loaded since. The reload after it is
    // what proves the saving: without it Settings would show the first set even if no option had
    // been written.
    loader.SaveSettings();
    loader.LoadSettings();
    EXPECT_EQ(Settings(loader), first);
    SetEverySetting(loader, false);
    loader.LoadSettings();
    // Guards the comparison above: if the setters did not reach the options, the second set would
    // not show here and the earlier equality would mean nothing.
    ASSERT_NE(Settings(loader), first);

    loader.Reset();
    // The measure for a reset is a newly constructed loader, so a changed default needs no change
    // here.
    EXPECT_EQ(Settings(loader), Settings(CAppLoader()));
    // The loader also forgets where its options were. A path left behind would make a later setter
    // write to an option instead of the member.
    for (const CKivOptionPath* path :
         {&loader.GetDumpOption(), &loader.GetUploadOption(), &loader.GetQueriesOption(), &loader.GetDumpSwitch(),
          &loader.GetUploadSwitch(), &loader.GetEnhanceSwitch(), &loader.GetServerNameOption(),
          &loader.GetDatabaseNameOption(), &loader.GetOverwriteOption()})
        EXPECT_TRUE(path->IsEmpty());
}

TEST(AppLoaderTest, AGroupBuiltBeforeAnyLanguageHasNoLanguageChoices)
{
    CAppProject project;
    project.BuildOptionTree();
    CKivOptionPath root;
    root.SetRoot();
    // Built while the language manager is still empty. The language added next does not reach this
    // group.
    const CKivOptionPath early = project.AddSourceDirectory(root, "Early", true);
    project.GetLanguageMgr().Add(CLangLanguage(12, "Cobol", -1));
    const CKivOptionPath late = project.AddSourceDirectory(root, "Late", true);
    CKivStringArray choices;
    project.GetChoicesOption(early + CKivOptionPath("Language"), choices);
    EXPECT_EQ(choices.GetSize(), 0);
    // The language is passed by the number it was added with, 12, and read back as 0, the index of
    // the single choice.
    EXPECT_TRUE(project.SetSourceGroup(late, "x\\", "p", 12, true, true));
    EXPECT_EQ(project.GetLanguage(late), 0);
    // Without a matching choice the call reports failure, and the language stays at -1.
    EXPECT_FALSE(project.SetSourceGroup(early, "x\\", "p", 12, true, true));
    EXPECT_EQ(project.GetLanguage(early), -1);
}

TEST(AppLoaderTest, APathOptionAndAnOutputDirectoryOfTheirOwn)
{
    CAppProject project;
    project.BuildOptionTree();
    CKivOptionPath root;
    root.SetRoot();
    const CKivOptionPath base = project.AddDirectoryOption(root, "Base", CKivOptionPath());
    const CKivOptionPath path = project.AddPathOption(root, "Any", base);
    const CKivOptionTree& tree = project.GetOptionTree();
    CKivOption option;
    // The same option object is filled again for each node below, so a failed lookup has to end
    // the test before stale values are checked.
    ASSERT_TRUE(tree.GetItem(tree.FindNode(path), option));
    EXPECT_TRUE(option.IsPathAny());
    EXPECT_EQ(option.GetBasePath(), base);
    EXPECT_TRUE(option.GetDefaultValue().IsEmpty());

    // An output group keeps the members an output may have; the read-only
    // set marks its members.
    const CKivOptionPath out =
        project.AddOutputDirectory(root, "Out", KIVIO_SUBDIRS | KIVIO_CREATE_PATH, KIVIO_CREATE_PATH, -1);
    ASSERT_TRUE(tree.GetItem(tree.FindNode(out), option));
    EXPECT_TRUE(option.IsOutputGroup());
    // The directory member takes its name from the group: "Out" gives "Out Directory".
    EXPECT_NE(tree.FindNode(out + CKivOptionPath("Out Directory")), -1);
    ASSERT_TRUE(tree.GetItem(tree.FindNode(out + CKivOptionPath("Create Path")), option));
    EXPECT_TRUE(option.IsReadOnly());
    // KIVIO_SUBDIRS was in the requested set, yet an output group gets no such member.
    EXPECT_EQ(tree.FindNode(out + CKivOptionPath("Sub-directories")), -1);
}

TEST(AppLoaderTest, AStartWithoutModelJobsLeavesTheDumpFolderAlone)
{
    migrix_test::TempDir temp;
    CFullLoader loader;
    loader.BuildOptionTree();
    // The environment lies in the temporary folder because Execute creates real directories. No
    // job switch is set in this test.
    loader.SetDirectories(CStdPath(temp.File("env/"), true).GetPath(), "g\\", "log\\");
    loader.SetLoaderPaths("q.sql", "dump\\", "up\\");
    // The shell is shared by all tests of the process. It is reset before the start and again at
    // the end, so that no state passes from one test to another.
    CKivRunTimeInfo::GetShell().ResetShell();
    loader.Execute();
    EXPECT_FALSE(loader.HasStartFailed());
    EXPECT_TRUE(std::filesystem::is_directory(temp / "env" / "log"));
    EXPECT_FALSE(std::filesystem::exists(temp / "env" / "dump"));
    CKivRunTimeInfo::GetShell().ResetShell();
}

} // namespace
