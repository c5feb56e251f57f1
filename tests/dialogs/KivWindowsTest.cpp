// The Qt windows over the logic: what they show, that keys and clicks reach
// the logic, and a picture of each window in the build's screenshots/.
#include "edition/PrjVelderMigrix.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivOptionTree.h"
#include "shell/dialogs/KivDlgDirBrowser.h"
#include "shell/dialogs/KivDlgEditOption.h"
#include "shell/dialogs/KivDlgFileBrowser.h"
#include "shell/dialogs/KivDlgMain.h"
#include "shell/dialogs/KivFileBrowserLogic.h"
#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivItemTreeWidget.h"
#include "shell/dialogs/KivOptionListCtrl.h"
#include "shell/dialogs/KivOptionTreeCtrl.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivWndSettings.h"
#include "tests/common/FileTestUtil.h"
#include "tests/dialogs/KivDialogsTestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kivdlg;

namespace {

// Whether a saved picture shows something: more than one colour.
bool HasContent(const std::string& file)
{
    const QImage image(QString::fromStdString(file));
    // A file that could not be loaded gives a null image, and a window that collapsed gives a tiny
    // one; both count as empty. The test has to come first, because pixel(0, 0) needs a valid
    // position.
    if (image.isNull() || image.width() < 50 || image.height() < 30)
        return false;
    const QRgb first = image.pixel(0, 0);
    // Samples every third pixel in both directions and stops at the first that differs from the
    // top left corner. A 300 by 150 picture takes at most 100 * 50 = 5000 reads, and a lone mark
    // one or two pixels wide can fall between them.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Wires a window to a sample project, a recording owner and a recording host, then shows it with
// the Conversion group selected. Each test starts from that state with an empty message record.
class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built, so this precedes the
        // window.
        EnsureApp();
        window = std::make_unique<CKivWndSettings>();
        window->SetProject(&project, &owner);
        window->SetHost(&host);
        // The owner gets the window's logic and the project so that it can react to messages; the
        // insert test relies on it refilling the tree.
        owner.pSettings = &window->Logic();
        owner.pProject = &project;
        window->InitImages();
        window->RefillTree();
        window->show();
        window->SelectNode(project.Node("\\Conversion\\"));
        QApplication::processEvents();
        // Drops whatever the set-up sent to the owner. It comes after the events are processed, so
        // that the tests can compare the full list of messages with just their own.
        owner.Clear();
    }

    // Finds a row by the text in the name column, 2, and gives -1 when the list has no such row.
    // The tests look rows up by name so that they do not depend on the order of the options.
    int ListRow(const char* name) const
    {
        CKivOptionListCtrl* pList = window->ListCtrl();
        for (int i = 0; i < pList->topLevelItemCount(); ++i)
            if (pList->topLevelItem(i)->text(2) == name)
                return i;
        return -1;
    }

    CSampleProject project;
    COwner owner;
    CRecordingHost host;
    // Declared last and therefore destroyed first, while the project, owner and host it was given
    // pointers to still exist.
    std::unique_ptr<CKivWndSettings> window;
};

TEST_F(SettingsWindowTest, ShowsTitleGroupsRowsAndStatus)
{
    EXPECT_EQ(window->windowTitle(), "Q7 | Velder Migrix - Default");
    // The tree: the root with the seven groups below it.
    CKivOptionTreeCtrl* pTree = window->TreeCtrl();
    ASSERT_EQ(pTree->topLevelItemCount(), 1);
    QTreeWidgetItem* pRoot = pTree->topLevelItem(0);
    EXPECT_EQ(pRoot->text(0), "Options");
    ASSERT_EQ(pRoot->childCount(), 7);
    EXPECT_EQ(pRoot->child(1)->text(0), "Sources []");
    EXPECT_TRUE(pRoot->isExpanded());
    // Conversion is the sixth group, index 5, the one SetUp selected; the tree's current item must
    // follow SelectNode.
    EXPECT_EQ(pTree->currentItem(), pRoot->child(5));
    EXPECT_FALSE(pRoot->icon(0).isNull());
    // The list: the Conversion group's options.
    CKivOptionListCtrl* pList = window->ListCtrl();
    ASSERT_EQ(pList->topLevelItemCount(), 7);
    EXPECT_EQ(pList->headerItem()->text(2), "Name");
    EXPECT_EQ(pList->headerItem()->text(3), "Value");
    const int nTarget = ListRow("Target");
    ASSERT_GE(nTarget, 0);
    // The list puts a choice value in braces, while the edit dialog's combo box shows the same
    // value as plain Java 21.
    EXPECT_EQ(pList->topLevelItem(nTarget)->text(3), "{Java 21}");
    EXPECT_EQ(window->StatusText(), "\\Conversion\\");
    EXPECT_EQ(pList->columnWidth(0), 20);
    // Columns 0 and 1 take 20 pixels each, and the name column a third of the client width less
    // 20. At a width of 601 that is 200 - 20 = 180, with the division rounding down.
    EXPECT_EQ(pList->columnWidth(2), pList->ClientWidth() / 3 - 20);
    EXPECT_TRUE(HasContent(SaveScreenshot(*window, "settings_window")));
}

TEST_F(SettingsWindowTest, SpaceInTheListFlipsABooleanAndMarksTheTitle)
{
    CKivOptionListCtrl* pList = window->ListCtrl();
    const int nRow = ListRow("Keep Comments");
    ASSERT_GE(nRow, 0);
    pList->setFocus();
    pList->setCurrentItem(pList->topLevelItem(nRow));
    QTest::keyClick(pList, Qt::Key_Space);
    // The option starts as true, as the read-only test confirms, so one flip gives false.
    EXPECT_FALSE(project.GetBoolOption("\\Conversion\\Keep Comments\\"));
    // The row is looked up again instead of reusing the earlier item, so the check holds even if
    // the change rebuilt the list.
    EXPECT_EQ(pList->topLevelItem(ListRow("Keep Comments"))->text(3), "false");
    EXPECT_EQ(window->windowTitle(), "Q7 | Velder Migrix - Default *");
    // F2 and Enter open the edit dialog through the host.
    QTest::keyClick(pList, Qt::Key_F2);
    QTest::keyClick(pList, Qt::Key_Return);
    // One entry for each of the two keys; a key that did nothing, or opened the editor twice,
    // would change the count.
    ASSERT_EQ(host.edits.size(), 2u);
    EXPECT_EQ(host.edits[0].first, project.Node("\\Conversion\\Keep Comments\\"));
    // Tab asks the owner to move the focus to the tree.
    owner.Clear();
    QTest::keyClick(pList, Qt::Key_Tab);
    // Compares the whole list, so a second message would fail the test as surely as a missing one.
    EXPECT_EQ(owner.Numbers(), std::vector<int>({KIVWM_FOCUS}));
}

TEST_F(SettingsWindowTest, ListMenuAndDoubleClickOpenTheEditor)
{
    CKivOptionListCtrl* pList = window->ListCtrl();
    const int nRow = ListRow("Package");
    pList->setCurrentItem(pList->topLevelItem(nRow));
    CKivMenu shown;
    // Stands in for the popup, which would wait for a user. It keeps the entries that were offered
    // and answers with Modify as if that had been picked.
    pList->ExecMenu = [&shown](const CKivMenu& menu, const QPoint&) {
        shown = menu;
        return static_cast<int>(KIVCMD_MODIFY);
    };
    // The chosen command is both returned and carried out: the host has one edit request
    // afterwards.
    EXPECT_EQ(pList->ShowContextMenu(QPoint(5, 5)), KIVCMD_MODIFY);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "&Modify...");
    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_EQ(host.edits[0].first, project.Node("\\Conversion\\Package\\"));
    // The item's rectangle is in viewport coordinates, so the mouse events below go to the
    // viewport and not to the list itself.
    const QRect rect = pList->visualItemRect(pList->topLevelItem(ListRow("Line Length")));
    QTest::mousePress(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // One edit from the menu and one from the whole double click; the single click that leads into
    // it must not open an editor of its own.
    ASSERT_EQ(host.edits.size(), 2u);
    EXPECT_EQ(host.edits[1].first, project.Node("\\Conversion\\Line Length\\"));
    EXPECT_FALSE(host.edits[1].second);
}

TEST_F(SettingsWindowTest, ReadOnlyWindowRefusesChanges)
{
    // Switched on after the window is already filled and shown, so the title has to change on the
    // spot.
    window->SetReadOnly(true);
    EXPECT_EQ(window->windowTitle(), "Q7 | Velder Migrix - Default (Read-Only)");
    CKivOptionTreeCtrl* pTree = window->TreeCtrl();
    pTree->setFocus();
    QTest::keyClick(pTree, Qt::Key_Insert);
    CKivOptionListCtrl* pList = window->ListCtrl();
    pList->setCurrentItem(pList->topLevelItem(ListRow("Keep Comments")));
    QTest::keyClick(pList, Qt::Key_Space);
    // Insert in the tree and Space in the list are each refused with one message. The option
    // checked last keeps its starting value, true.
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Settings tree is read-only!");
    EXPECT_EQ(host.messages[1].text, "Settings tree is read-only!");
    EXPECT_TRUE(project.GetBoolOption("\\Conversion\\Keep Comments\\"));
}

TEST_F(SettingsWindowTest, TreeMenuAndKeysReachTheOwner)
{
    CKivOptionTreeCtrl* pTree = window->TreeCtrl();
    QTreeWidgetItem* pSources = pTree->topLevelItem(0)->child(1);
    // Taken from the item's own rectangle, so that the menu opens over the Sources entry whatever
    // the row height. Conversion is still the selected group at this point.
    const QPoint point = pTree->visualItemRect(pSources).center();
    CKivMenu shown;
    pTree->ExecMenu = [&shown](const CKivMenu& menu, const QPoint&) {
        shown = menu;
        return static_cast<int>(KIVCMD_INSERT);
    };
    EXPECT_EQ(pTree->ShowContextMenu(point, false), KIVCMD_INSERT);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "&Open");
    EXPECT_FALSE(shown[2].bEnabled);
    ASSERT_FALSE(owner.received.empty());
    EXPECT_EQ(owner.received[0].nMessage, KIVWM_SELECT_NODE); // the click selected the item first
    // The insert command reached the project through the owner: the array now has one element,
    // with index 0.
    EXPECT_EQ(project.GetArrayCount("\\Sources []\\"), 1);
    // The owner refilled the tree: the new element has its item.
    EXPECT_EQ(pTree->topLevelItem(0)->child(1)->text(0), "Sources [0]");
    // The entry with empty brackets stays in the tree and moves one place down, behind the new
    // element.
    EXPECT_EQ(pTree->topLevelItem(0)->child(2)->text(0), "Sources []");
    window->SelectNode(project.Node("\\Sources [0]\\"));
    EXPECT_EQ(window->StatusText(), "\\Sources [0]\\");
    EXPECT_EQ(window->ListCtrl()->topLevelItemCount(), 6);
    EXPECT_TRUE(HasContent(SaveScreenshot(*window, "settings_window_array_element")));
    // Tab leaves for the list through the owner.
    owner.Clear();
    pTree->setFocus();
    QTest::keyClick(pTree, Qt::Key_Tab);
    EXPECT_EQ(owner.Numbers(), std::vector<int>({KIVWM_FOCUS}));
    // Tab in either control sends the same message number, so the number alone would not tell the
    // directions apart; the parameter is checked as well.
    EXPECT_EQ(owner.received[0].wParam, 1);
}

TEST_F(SettingsWindowTest, ClosingAsksTheOwnerAndResizingSetsTheColumns)
{
    // The window answers a close request with a message and stays open. Whether it disappears is
    // the owner's decision, and the recording owner leaves it visible.
    window->close();
    EXPECT_EQ(owner.Numbers(), std::vector<int>({KIVWM_SHOW_SETTINGS}));
    EXPECT_TRUE(window->isVisible()); // the owner hides it
    CKivOptionListCtrl* pList = window->ListCtrl();
    const int nBefore = pList->columnWidth(3);
    window->resize(1100, 500);
    // The columns are set when the resize is handled, so the pending events must run before the
    // widths are read.
    QApplication::processEvents();
    EXPECT_GT(pList->columnWidth(3), nBefore);
    // The value column takes what the others leave. At a client width of 601 it is 601 - 200 - 20
    // = 381, and 20 + 20 + 180 + 381 = 601: both formulas round the third the same way, so no
    // pixel is lost.
    EXPECT_EQ(pList->columnWidth(3), pList->ClientWidth() - pList->ClientWidth() / 3 - 20);
    EXPECT_EQ(pList->columnWidth(1), 20);
}

TEST(SettingsWindowScrollTest, AClickAfterAScrollSelectsTheClickedGroupWhereItStands)
{
    EnsureApp();
    // The workbench's own tree: more groups than the window shows at once.
    CPrjVelderMigrix project;
    project.Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
    project.BuildOptionTree();
    project.SetDefaults();
    COwner owner;
    CRecordingHost host;
    CKivWndSettings window;
    window.SetProject(&project, &owner);
    window.SetHost(&host);
    owner.pSettings = &window.Logic();
    owner.pProject = &project;
    window.InitImages();
    window.RefillTree();
    window.show();
    QApplication::processEvents();

    CKivOptionTreeCtrl* pTree = window.TreeCtrl();
    QScrollBar* pBar = pTree->verticalScrollBar();
    // Without a scroll range the rest would pass without proving anything, so the test stops here.
    ASSERT_GT(pBar->maximum(), 0);
    pBar->setValue(pBar->maximum());
    QApplication::processEvents();
    QTreeWidgetItem* pClicked = pTree->itemAt(QPoint(40, pTree->viewport()->height() / 2));
    ASSERT_NE(pClicked, nullptr);
    // The click has to change the selection; on an item that is already current the checks below
    // would hold without any click.
    ASSERT_NE(pClicked, pTree->currentItem());
    QTest::mouseClick(pTree->viewport(), Qt::LeftButton, Qt::NoModifier, pTree->visualItemRect(pClicked).center());
    QApplication::processEvents();

    // Selecting must not move the view: the clicked group stays under the mouse with the bar still
    // at its end.
    EXPECT_EQ(pBar->value(), pBar->maximum());
    EXPECT_EQ(pTree->currentItem(), pClicked);
    // Exactly one item may be selected, so a previous selection left behind would show up here.
    EXPECT_EQ(pTree->selectedItems(), QList<QTreeWidgetItem*>({pClicked}));
    // Follows the clicked item back to its option: the widget item gives the logic's item id,
    // whose data is the node number in the option tree. The path of that node must be the one in
    // the status text.
    const int nNode = static_cast<int>(window.Logic().Tree().Items().GetData(pTree->ItemId(pClicked)));
    EXPECT_EQ(window.StatusText(), KivToQt(project.GetOptionTree().GetPath(nNode).GetText()));
    EXPECT_TRUE(HasContent(SaveScreenshot(window, "settings_window_after_scroll_and_click")));
}

class EditOptionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApp(); }

    // Builds a dialog for one option and fills its controls without showing it, so a test can read
    // or change them directly. The dialog works on the fixture's project and host, which outlive
    // the tests' local dialogs.
    std::unique_ptr<CKivDlgEditOption> Open(const char* path)
    {
        auto pDialog = std::make_unique<CKivDlgEditOption>();
        pDialog->SetOption(&project.GetOptionTree(), project.Node(path), false);
        pDialog->SetHost(&host);
        pDialog->Initialise();
        return pDialog;
    }

    CSampleProject project;
    CRecordingHost host;
};

TEST_F(EditOptionDialogTest, ShowsTheControlsOfEachType)
{
    struct Case
    {
        const char* path;
        const char* screenshot;
        // The controls that must be visible for this option; the others listed in the table of ids
        // below must be hidden.
        std::vector<int> shown;
    };
    const std::vector<int> all = {KIVEDIT_ID_TEXT,         KIVEDIT_ID_CHECK,        KIVEDIT_ID_COMBO,
                                  KIVEDIT_ID_BROWSE_LABEL, KIVEDIT_ID_BROWSE_GROUP, KIVEDIT_ID_BROWSE};
    const Case cases[] = {
        {"\\Conversion\\Keep Comments\\", "edit_option_boolean", {KIVEDIT_ID_CHECK}},
        {"\\Conversion\\Line Length\\", "edit_option_integer", {KIVEDIT_ID_TEXT}},
        {"\\Conversion\\Target\\", "edit_option_choice", {KIVEDIT_ID_COMBO}},
        {"\\Conversion\\Report File\\",
         "edit_option_path",
         {KIVEDIT_ID_TEXT, KIVEDIT_ID_BROWSE_LABEL, KIVEDIT_ID_BROWSE_GROUP, KIVEDIT_ID_BROWSE}},
    };
    for (const Case& c : cases)
    {
        auto pDialog = Open(c.path);
        // A child widget reports itself visible only once its window is shown, so the visibility
        // checks need this.
        pDialog->show();
        QApplication::processEvents();
        for (int nId : all)
        {
            const bool bWanted = std::find(c.shown.begin(), c.shown.end(), nId) != c.shown.end();
            EXPECT_EQ(pDialog->Control(nId)->isVisible(), bWanted) << c.path << " control " << nId;
        }
        EXPECT_TRUE(HasContent(SaveScreenshot(*pDialog, c.screenshot))) << c.screenshot;
        pDialog->hide();
    }
    auto pPath = Open("\\Conversion\\Report File\\");
    EXPECT_EQ(pPath->windowTitle(), "Edit Path Option");
    EXPECT_EQ(static_cast<QLabel*>(pPath->Control(KIVEDIT_ID_LABEL))->text(), "Report File:");
    // The field shows the path in the host's form, with forward slashes and no drive letter.
    EXPECT_EQ(static_cast<QLineEdit*>(pPath->Control(KIVEDIT_ID_TEXT))->text(), "/Portfolio/Work/report.txt");
    EXPECT_TRUE(static_cast<QRadioButton*>(pPath->Control(KIVEDIT_ID_RADIO_FILE))->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(pPath->Control(KIVEDIT_ID_RADIO_DIR))->isChecked());
    // The radio buttons tell which kind of path the option holds, here a file, and the file button
    // cannot be clicked to change it.
    EXPECT_FALSE(pPath->Control(KIVEDIT_ID_RADIO_FILE)->isEnabled());
    EXPECT_EQ(pPath->Control(KIVEDIT_ID_BROWSE)->toolTip(), "Browse path");
    auto pChoice = Open("\\Conversion\\Target\\");
    EXPECT_EQ(static_cast<QComboBox*>(pChoice->Control(KIVEDIT_ID_COMBO))->currentText(), "Java 21");
}

TEST_F(EditOptionDialogTest, ApplyWritesOrExplainsAndStays)
{
    auto pDialog = Open("\\Conversion\\Line Length\\");
    auto* pText = static_cast<QLineEdit*>(pDialog->Control(KIVEDIT_ID_TEXT));
    pText->setText("wide");
    static_cast<QPushButton*>(pDialog->Control(KIVEDIT_ID_APPLY))->click();
    // Rejected is also the result a dialog has before it ends, so this shows that the failed Apply
    // did not accept it.
    EXPECT_EQ(pDialog->result(), QDialog::Rejected);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Option Validation Error");
    // The refused text stays in the field for the user to correct, and the same dialog then
    // accepts 100.
    EXPECT_EQ(pText->text(), "wide");
    pText->setText("100");
    static_cast<QPushButton*>(pDialog->Control(KIVEDIT_ID_APPLY))->click();
    EXPECT_EQ(pDialog->result(), QDialog::Accepted);
    EXPECT_EQ(project.GetIntOption("\\Conversion\\Line Length\\"), 100);

    auto pBool = Open("\\Conversion\\Keep Comments\\");
    static_cast<QCheckBox*>(pBool->Control(KIVEDIT_ID_CHECK))->setChecked(false);
    static_cast<QPushButton*>(pBool->Control(KIVEDIT_ID_APPLY))->click();
    EXPECT_FALSE(project.GetBoolOption("\\Conversion\\Keep Comments\\"));
}

TEST_F(EditOptionDialogTest, BrowseAtOnceEndsWithoutShowing)
{
    CKivDlgEditOption dialog;
    // The last argument, true, asks for browsing at once. Initialise is not called here, unlike in
    // Open.
    dialog.SetOption(&project.GetOptionTree(), project.Node("\\Logging\\Logging Directory\\"), true);
    dialog.SetHost(&host);
    // The host answers the browse request with a prepared directory, so exec returns without
    // waiting for a user.
    host.bDirectoryAnswer = true;
    host.directoryAnswer = "/Portfolio/Logs2/";
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The host's path comes back in the project's own form: /Portfolio/Logs2/ is stored with drive
    // C: and backslashes.
    EXPECT_EQ(project.GetGroupPathValue("\\Logging\\").GetFullPath(), "C:\\Portfolio\\Logs2\\");
    ASSERT_EQ(host.browsed.size(), 1u);
    // The recorded request shows the caption built from the option's name and the old directory as
    // the place to start.
    EXPECT_EQ(host.browsed[0], "dir:Select: Logging Directory::/Portfolio/Logs/");
}

// Gives the browsers a small real directory tree in a temporary place, reached through drive D:,
// so that the expected entries are known exactly.
class BrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        for (const char* sub : {"Portfolio/Cobol/Batch", "Portfolio/Cobol/Online", "Portfolio/Jcl", "Tools"})
            std::filesystem::create_directories(dir / sub);
        ASSERT_TRUE(CHostFileSystem::SetDriveRoot('D', dir.Path().c_str()));
    }
    // The drive roots are shared by the whole process. Without the reset, later tests would still
    // find D: pointing at a directory that is deleted with this fixture.
    void TearDown() override { CHostFileSystem::ResetDriveRoots(); }

    migrix_test::TempDir dir;
};

TEST_F(BrowserWindowTest, DirectoryBrowserFillsBranchesWhenTheyOpen)
{
    CKivDlgDirBrowser dialog;
    // Path and caption are set before the dialog is shown, since the title, the text field and the
    // opened branches are all checked right after that.
    dialog.Logic().m_path = "D:\\Portfolio\\Cobol\\";
    dialog.Logic().m_caption = "Select: Sources Directory:";
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Select: Sources Directory:");
    // The text field shows the host's path.
    EXPECT_EQ(dialog.TextField()->text(), QString::fromStdString(dir.Path() + "/Portfolio/Cobol/"));
    CKivItemTreeWidget* pTree = dialog.Tree();
    // The dialog opens the branches down to the starting path and makes its last directory
    // current.
    QTreeWidgetItem* pCobol = pTree->currentItem();
    ASSERT_NE(pCobol, nullptr);
    EXPECT_EQ(pCobol->text(0), "Cobol");
    ASSERT_EQ(pCobol->childCount(), 2);
    EXPECT_EQ(pCobol->child(0)->text(0), "Batch");
    // Tools was listed but not read: it has no placeholder, as it is empty.
    QTreeWidgetItem* pDrive = pCobol->parent()->parent();
    ASSERT_NE(pDrive, nullptr);
    EXPECT_EQ(pDrive->text(0), QString::fromStdString(dir.Path() + "/")); // the drive as the host names it
    QTreeWidgetItem* pTools = pDrive->child(1);
    EXPECT_EQ(pTools->text(0), "Tools");
    EXPECT_EQ(pTools->childCount(), 0);
    // Opening Jcl in the view reads it (it has no sub-directories).
    QTreeWidgetItem* pPortfolio = pCobol->parent();
    // Jcl is the second child, after Cobol. Making it current also rewrites the text field, in the
    // host's form.
    pTree->setCurrentItem(pPortfolio->child(1));
    EXPECT_EQ(dialog.TextField()->text(), QString::fromStdString(dir.Path() + "/Portfolio/Jcl/"));
    EXPECT_TRUE(HasContent(SaveScreenshot(dialog, "directory_browser")));
    // A typed path wins.
    dialog.TextField()->setText("D:\\Portfolio\\New\\");
    // Accepting takes the path from the text field, not from the tree, where Jcl is still
    // selected. The typed directory does not exist on disk and is taken as it stands.
    dialog.accept();
    EXPECT_EQ(dialog.Logic().m_path, "D:\\Portfolio\\New\\");
}

TEST_F(BrowserWindowTest, FileBrowserOffersTheKindsFiltersAndStartsInTheDirectory)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog); // a picture of our own settings
    // Neither the directory gone nor the file exists, so the dialog has to start in Jcl, the
    // nearest directory above that does.
    CKivDlgFileBrowser::Configure(dialog, true, "Open Project", CStdPath("D:\\Portfolio\\Jcl\\gone\\p.xml"),
                                  KIVFILE_XML);
    EXPECT_EQ(dialog.nameFilters(), QStringList({"XML files (*.xml)", "All files (*)"}));
    EXPECT_EQ(dialog.windowTitle(), "Open Project");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // Both sides are resolved to canonical paths, because a temporary directory may be reached
    // through a symbolic link and the plain texts could then differ.
    EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()).canonicalFilePath(),
              QFileInfo(QString::fromStdString((dir / "Portfolio/Jcl").string())).canonicalFilePath());
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(HasContent(SaveScreenshot(dialog, "file_browser")));
}

TEST(IconTest, ADirectoryPathDoesNotLookLikeAGroup)
{
    EnsureApp();
    // The list's pictures 0 to 11 are groups, 18 a directory path.
    const QImage directory = KivIconPixmap(CKivOptionListLogic::LIST_ICON_IDS[18]).toImage();
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(KivIconPixmap(CKivOptionListLogic::LIST_ICON_IDS[i]).toImage(), directory) << "picture " << i;
    for (int nId : CKivOptionTreeLogic::TREE_ICON_IDS)
        EXPECT_NE(KivIconPixmap(nId).toImage(), directory) << "icon " << nId;
}

TEST(IconTest, EveryPictureTheWindowsNameIsDrawn)
{
    EnsureApp();
    // Gathers the ids of the tree, the list and the directory browser, and the window's own icon.
    // An id that occurs in more than one table is simply checked again.
    std::vector<int> ids(CKivOptionTreeLogic::TREE_ICON_IDS,
                         CKivOptionTreeLogic::TREE_ICON_IDS + CKivOptionTreeLogic::IMAGE_COUNT);
    ids.insert(ids.end(), CKivOptionListLogic::LIST_ICON_IDS,
               CKivOptionListLogic::LIST_ICON_IDS + CKivOptionListLogic::IMAGE_COUNT);
    ids.insert(ids.end(), CKivDirBrowserLogic::DIR_ICON_IDS,
               CKivDirBrowserLogic::DIR_ICON_IDS + CKivDirBrowserLogic::IMAGE_COUNT);
    ids.push_back(CKivSettingsLogic::WINDOW_ICON);
    for (int nId : ids)
    {
        const QImage image = KivIconPixmap(nId).toImage();
        int nPainted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                nPainted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(nPainted, 8) << "icon " << nId;
    }
    // A sheet of all pictures, eight times their size, for a person to look at.
    QWidget sheet;
    // Cells of 140 pixels, eight to a column. With 35 ids that is 35 / 8 + 1 = 5 columns, 700 by
    // 1120 pixels; the extra column holds the remainder.
    sheet.resize(static_cast<int>(ids.size() / 8 + 1) * 140, 8 * 140);
    sheet.setAutoFillBackground(true);
    int i = 0;
    for (int nId : ids)
    {
        // The sheet is the parent and deletes the labels when it goes out of scope.
        auto* pLabel = new QLabel(&sheet);
        pLabel->setPixmap(KivIconPixmap(nId, 128));
        // Fills the sheet column by column: picture 10 goes to column 1, row 2, at (140, 280). The
        // label is 130 pixels wide, which leaves a gap of 10 between neighbours.
        pLabel->setGeometry((i / 8) * 140, (i % 8) * 140, 130, 130);
        ++i;
    }
    EXPECT_TRUE(HasContent(SaveScreenshot(sheet, "icons")));
}

} // namespace
