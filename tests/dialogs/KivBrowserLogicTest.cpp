// The browsers' logic: the directory tree filled lazily from the file
// system, and the file browser's filters, start place and extensions.
#include "platform/HostFileSystem.h"
#include "shell/dialogs/KivDirBrowserLogic.h"
#include "shell/dialogs/KivFileBrowserLogic.h"
#include "shell/dialogs/KivPathText.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A drive D: mapped onto a temporary directory with the directories
// Data/In (no sub-directories), Data/archive (one: old) and Empty, and the
// file Data/readme.txt.
class DriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        // Missing parents are created along the way, so Data needs no entry of its own.
        for (const char* sub : {"Data/In", "Data/archive/old", "Empty"})
            std::filesystem::create_directories(dir / sub);
        // The file is there to prove that the directory tree leaves files out.
        ASSERT_TRUE(migrix_test::WriteBytes(dir / "Data/readme.txt", "read me"));
        // The mapping is held for the whole process, not by this object, so TearDown has to undo
        // it.
        ASSERT_TRUE(CHostFileSystem::SetDriveRoot('D', dir.Path().c_str()));
    }
    // Runs before the member dir is destroyed, so D: never points to a deleted folder. It also
    // drops the E: that one test adds.
    void TearDown() override { CHostFileSystem::ResetDriveRoots(); }

    // The host's form of a path below the drive, as the text field shows it.
    CStdString Host(const char* rest) const { return CStdString((dir.Path() + rest).c_str()); }

    migrix_test::TempDir dir;
};

using DirBrowserTest = DriveTest;
using FileBrowserStartTest = DriveTest;

// Looks at direct children, ignoring case, and returns 0 when none matches; 0 is also what
// GetSelected gives for no selection.
int FindChild(const CKivItemTree& items, int nParent, const char* text)
{
    for (int nItem : items.GetChildren(nParent))
        if (items.GetText(nItem).CompareNoCase(text) == 0)
            return nItem;
    return 0;
}

// Keeps the order of the tree, so comparing the result checks the sorting too.
std::vector<std::string> Texts(const CKivItemTree& items, int nParent)
{
    std::vector<std::string> texts;
    for (int nItem : items.GetChildren(nParent))
        texts.push_back(items.GetText(nItem).GetString());
    return texts;
}

TEST_F(DirBrowserTest, StartPathOpensAndSelectsWhatExists)
{
    CKivDirBrowserLogic browser;
    // Set before Init, which reads it as the start path. Its case differs from the disk and x.txt
    // does not exist, so the browser has to stop at the deepest directory it finds, Data/In.
    browser.m_path = "D:\\data\\IN\\x.txt";
    browser.Init();
    const CKivItemTree& items = browser.Items();
    const int nDrive = FindChild(items, KIVITEM_ROOT, Host("/").GetString());
    ASSERT_NE(nDrive, 0);
    EXPECT_EQ(items.GetImage(nDrive), CKivDirBrowserLogic::IMAGE_FIXED);
    const int nData = FindChild(items, nDrive, "Data");
    const int nIn = FindChild(items, nData, "In");
    ASSERT_NE(nIn, 0);
    // Selecting In requires its parents to be read and opened, since branches are filled on
    // opening.
    EXPECT_TRUE(items.IsExpanded(nDrive));
    EXPECT_TRUE(items.IsExpanded(nData));
    EXPECT_EQ(items.GetSelected(), nIn);
    EXPECT_EQ(items.GetImage(nIn), CKivDirBrowserLogic::IMAGE_DIRECTORY);
    EXPECT_EQ(items.GetSelectedImage(nIn), CKivDirBrowserLogic::IMAGE_SELECTED);
    // The selection replaced the start text, in the host's form.
    EXPECT_EQ(browser.m_path, Host("/Data/In/"));
}

TEST_F(DirBrowserTest, AStartPathOnAMissingDriveSelectsNothing)
{
    CKivDirBrowserLogic browser;
    browser.m_path = "Q:\\nowhere\\";
    browser.Init();
    // Nothing is selected, so nothing overwrites the text: an unreachable start path stays as the
    // user left it.
    EXPECT_EQ(browser.Items().GetSelected(), 0);
    EXPECT_EQ(browser.m_path, "Q:\\nowhere\\");
}

TEST_F(DirBrowserTest, BranchesAreReadWhenOpened)
{
    CKivDirBrowserLogic browser;
    browser.Init();
    CKivItemTree& items = browser.Items();
    const int nDrive = FindChild(items, KIVITEM_ROOT, Host("/").GetString());
    // Every drive starts with one placeholder, so it shows an expand button.
    EXPECT_EQ(Texts(items, nDrive), std::vector<std::string>({"*"}));
    // Opening replaces the placeholder with the directories found on the disk; readme.txt must not
    // turn up further down.
    ASSERT_TRUE(items.Expand(nDrive));
    // Only directories, sorted without regard to case.
    EXPECT_EQ(Texts(items, nDrive), std::vector<std::string>({"Data", "Empty"}));
    const int nData = FindChild(items, nDrive, "Data");
    const int nEmpty = FindChild(items, nDrive, "Empty");
    // A directory with sub-directories has a placeholder; one without has none.
    EXPECT_EQ(Texts(items, nData), std::vector<std::string>({"*"}));
    EXPECT_TRUE(Texts(items, nEmpty).empty());
    // There is nothing to open in an item without children, and Expand says so with false.
    EXPECT_FALSE(items.Expand(nEmpty));
    items.Expand(nData);
    EXPECT_EQ(Texts(items, nData), std::vector<std::string>({"archive", "In"}));
    EXPECT_EQ(Texts(items, FindChild(items, nData, "archive")), std::vector<std::string>({"*"}));
    // Opening again reads nothing twice.
    items.Expand(nData, false);
    items.Expand(nData);
    // A second reading would have added archive and In again and given four children.
    EXPECT_EQ(Texts(items, nData).size(), 2u);
    // Selecting an item shows its path.
    items.Select(FindChild(items, nData, "archive"));
    EXPECT_EQ(browser.m_path, Host("/Data/archive/"));
    items.Select(nDrive);
    EXPECT_EQ(browser.m_path, Host("/"));
}

TEST_F(DirBrowserTest, AnEmptyDriveOpensToNothing)
{
    migrix_test::TempDir empty;
    ASSERT_TRUE(CHostFileSystem::SetDriveRoot('E', empty.Path().c_str()));
    CKivDirBrowserLogic browser;
    browser.Init();
    // The drive is shown as the host's folder it stands for.
    const int nDrive = FindChild(browser.Items(), KIVITEM_ROOT, (empty.Path() + "/").c_str());
    ASSERT_NE(nDrive, 0);
    // The placeholder counts as a child, so the drive looks expandable before the disk has been
    // read.
    EXPECT_TRUE(browser.Items().HasChildren(nDrive));
    // Reading finds no directories: the placeholder goes, Expand returns false, and the expand
    // button disappears with it.
    EXPECT_FALSE(browser.Items().Expand(nDrive));
    EXPECT_FALSE(browser.Items().HasChildren(nDrive));
}

TEST_F(DirBrowserTest, AHostPathIsFoundBelowTheDriveOfTheHostsRoot)
{
    // C: is the host's root unless configured otherwise.
    ASSERT_EQ(CHostFileSystem::GetDriveRoot('C'), "/");
    CKivDirBrowserLogic browser;
    // A path in the host's form and without a closing slash; the browser accepts both and writes
    // the slash itself once In is selected.
    browser.m_path = (dir.Path() + "/Data/In").c_str();
    browser.Init();
    const CKivItemTree& items = browser.Items();
    EXPECT_EQ(items.GetText(items.GetSelected()), "In");
    EXPECT_EQ(browser.m_path, Host("/Data/In/"));
    // The host's root is labelled as the host writes it.
    EXPECT_NE(FindChild(items, KIVITEM_ROOT, "/"), 0);
    EXPECT_EQ(FindChild(items, KIVITEM_ROOT, "C:"), 0);
}

TEST_F(DirBrowserTest, ATypedPathWins)
{
    CKivDirBrowserLogic browser;
    browser.m_path = "D:\\Data\\";
    browser.Init();
    EXPECT_EQ(browser.m_path, Host("/Data/"));
    // The folder does not exist. The text given to OnOk replaces the selection's path unchanged,
    // neither checked nor put into the host's form.
    browser.OnOk("D:\\Data\\New Folder\\");
    EXPECT_EQ(browser.m_path, "D:\\Data\\New Folder\\");
}

TEST_F(DriveTest, PathsAreShownAsTheHostWritesThemAndTakenBackOnTheirDrive)
{
    // Mapped drives become the host's folder; paths without a drive just change their separators.
    const std::pair<CStdString, CStdString> shown[] = {
        {"D:\\Data\\In\\", Host("/Data/In/")},
        {"\\srv\\in\\", "/srv/in/"},
        {".\\", "./"},
        {"Q:\\nowhere\\", "Q:\\nowhere\\"}, // an unmapped drive has no host form
        {"", ""},
    };
    for (const auto& [path, text] : shown)
        EXPECT_EQ(KivShowPath(path), text) << path.GetString();
    struct Case
    {
        CStdString text;
        // The path whose drive decides the result: a text below that drive's root gets the drive
        // back, other host paths only have their slashes turned.
        const char* like;
        const char* path;
    };
    // Below D: the text Data/New/ becomes D:\Data\New\, and the bare root without a slash becomes
    // D:\. A text that already names a drive passes unchanged, even if the other path is on D:.
    const Case taken[] = {
        {Host("/Data/New/"), "D:\\Data\\In\\", "D:\\Data\\New\\"},
        {Host(""), "D:\\Data\\", "D:\\"},
        {"/elsewhere/x/", "D:\\Data\\", "\\elsewhere\\x\\"},
        {"/srv/x/", "C:\\Data\\", "C:\\srv\\x\\"}, // C: is the host's root
        {"/srv/x/", "", "\\srv\\x\\"},
        {"sub/x.txt", "D:\\Data\\", "sub\\x.txt"},
        {"Q:\\x\\", "D:\\Data\\", "Q:\\x\\"},
    };
    for (const Case& c : taken)
        EXPECT_EQ(KivTakePath(c.text, c.like), c.path) << c.text.GetString();
    // The two forms of a path count as the same, and case makes no difference.
    EXPECT_TRUE(KivSamePath(Host("/data/in/"), "D:\\Data\\In\\"));
    EXPECT_FALSE(KivSamePath(Host("/Data/"), "D:\\Data\\In\\"));
}

// One kind mask yields two forms: a single string of label|pattern pairs closed by ||, and a list
// of labels with their patterns separated by spaces, where *.* becomes *. The mask 0x3fff has 14
// bits set, which with the closing entry for all files makes 15 filters.
TEST(FileBrowserTest, FiltersInBothForms)
{
    struct Case
    {
        int nKinds;
        const char* filter;
        std::vector<std::string> nameFilters;
    };
    // The order of the filters is fixed and does not follow the mask: XML comes first in the
    // expression but after batch and grammar in the result.
    const Case cases[] = {
        {0, "All files (*.*)|*.*||", {"All files (*)"}},
        {KIVFILE_XML, "XML files (*.xml)|*.xml|All files (*.*)|*.*||", {"XML files (*.xml)", "All files (*)"}},
        {KIVFILE_XML | KIVFILE_BAT | KIVFILE_GRAMMAR,
         "Batch files (*.bat)|*.bat|Grammar files (*.xml;*.bnf;*.par)|*.xml;*.bnf;*.par|XML files (*.xml)|*.xml|"
         "All files (*.*)|*.*||",
         {"Batch files (*.bat)", "Grammar files (*.xml *.bnf *.par)", "XML files (*.xml)", "All files (*)"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CKivFileBrowserLogic::BuildFilter(c.nKinds), c.filter);
        std::vector<std::string> names;
        for (const CStdString& name : CKivFileBrowserLogic::BuildNameFilters(c.nKinds))
            names.push_back(name.GetString());
        EXPECT_EQ(names, c.nameFilters);
    }
    // Every kind has its place.
    EXPECT_EQ(CKivFileBrowserLogic::BuildNameFilters(0x3fff).size(), 15u);
}

TEST(FileBrowserTest, SavingWithAKindsFilterGivesItsExtension)
{
    const int nKinds = KIVFILE_GRAMMAR | KIVFILE_TXT;
    // The index counts the filters offered for this mask, not all kinds: grammar is 0, text 1, and
    // 2 is the entry for all files.
    EXPECT_EQ(CKivFileBrowserLogic::KindOfFilter(nKinds, 0), KIVFILE_GRAMMAR);
    EXPECT_EQ(CKivFileBrowserLogic::KindOfFilter(nKinds, 1), KIVFILE_TXT);
    EXPECT_EQ(CKivFileBrowserLogic::KindOfFilter(nKinds, 2), 0); // All files
    // No chosen filter gives kind 0, which ApplyKindExtension takes as leaving the name alone.
    EXPECT_EQ(CKivFileBrowserLogic::KindOfFilter(nKinds, -1), 0);
    struct Case
    {
        const char* chosen;
        int nKind;
        const char* result;
    };
    // The last extension is replaced, or added if there is none, so g.tar.gz becomes g.tar.csv. A
    // grammar gets .par although its filter lists three patterns.
    const Case cases[] = {
        {"C:\\g\\g.txt", KIVFILE_GRAMMAR, "C:\\g\\g.par"},
        {"C:\\g\\g.txt", 0, "C:\\g\\g.txt"},
        {"C:\\g\\g", KIVFILE_XML, "C:\\g\\g.xml"},
        {"C:\\g\\g.tar.gz", KIVFILE_CSV, "C:\\g\\g.tar.csv"},
    };
    for (const Case& c : cases)
    {
        CStdPath path(c.chosen);
        CKivFileBrowserLogic::ApplyKindExtension(path, c.nKind);
        EXPECT_EQ(path.GetFullPath(), c.result) << c.chosen;
    }
}

TEST_F(FileBrowserStartTest, StartsInTheNearestExistingDirectory)
{
    struct Case
    {
        const char* initial;
        const char* name;
        const char* directory;
    };
    const Case cases[] = {
        {"D:\\Data\\In\\c.xml", "D:\\Data\\In\\c.xml", "D:\\Data\\In\\"},
        {"D:\\Data\\b\\c.xml", "", "D:\\Data\\"},
        {"D:\\a\\b\\c.xml", "", "D:\\"}, // stops at one directory level
        {"D:\\Data\\", "", "D:\\Data\\"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Both results are fresh for each case, so a value left by the previous case can't pass
        // for a result.
        CStdString name;
        CStdPath directory;
        CKivFileBrowserLogic::PrepareStart(CStdPath(c.initial), name, directory);
        EXPECT_EQ(name, c.name) << c.initial;
        EXPECT_EQ(directory.GetFullPath(), c.directory) << c.initial;
    }
}

} // namespace
