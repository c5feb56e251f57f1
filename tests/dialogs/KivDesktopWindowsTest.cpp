// The second half of the desktop windows on Qt: the main dialog's menus,
// accelerators and buttons, a run from it in the progress dialog, the
// option list dialogs, the properties and switch lists, the help viewer and
// the about box, each with a picture in the build's screenshots/; and the
// program itself started without arguments.
#include "edition/PrjVelderMigrix.h"
#include "shell/core/KivGenericApp.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/dialogs/KivDlgAbout.h"
#include "shell/dialogs/KivDlgDirBrowser.h"
#include "shell/dialogs/KivDlgEditOption.h"
#include "shell/dialogs/KivDlgFileBrowser.h"
#include "shell/dialogs/KivFileBrowserLogic.h"
#include "shell/dialogs/KivDlgHelp.h"
#include "shell/dialogs/KivDlgMain.h"
#include "shell/dialogs/KivDlgOptionList.h"
#include "shell/dialogs/KivDlgProgress.h"
#include "shell/dialogs/KivDlgProperties.h"
#include "shell/dialogs/KivDlgSwitchList.h"
#include "shell/dialogs/KivHelpLogic.h"
#include "shell/dialogs/KivOptionListCtrl.h"
#include "shell/dialogs/KivOptionTreeCtrl.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivStaticLink.h"
#include "shell/dialogs/KivWndSettings.h"
#include "tests/common/FileTestUtil.h"
#include "tests/common/WaitTestUtil.h"
#include "tests/dialogs/KivDialogsTestUtil.h"
#include "tests/edition/EditionRunTestUtil.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace kivdlg;

namespace {

std::string Q(const QString& text)
{
    return text.toStdString();
}

// Runs the event loop until the condition holds; a failure naming what was
// waited for if it does not hold within the hang limit.
[[nodiscard]] testing::AssertionResult PumpUntil(const std::function<bool()>& condition, const char* what)
{
    const auto pumped = [&] {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    };
    if (migrix_test::WaitUntil(pumped, std::chrono::milliseconds(5)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waited " << migrix_test::kHangLimit.count() << " s for: " << what;
}

bool HasRow(const QTreeWidget& list, const std::string& text)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (Q(list.topLevelItem(i)->text(3)).find(text) != std::string::npos)
            return true;
    return false;
}

// The dialog shown last: the modal one (other than pBelow, a modal dialog
// that runs already), else an option list dialog, which is modal to the
// main dialog alone; null when none is shown.
QWidget* ShownDialog(QWidget* pBelow)
{
    QWidget* pModal = QApplication::activeModalWidget();
    if (pModal != nullptr && pModal != pBelow)
        return pModal;
    for (QWidget* pWindow : QApplication::topLevelWidgets())
    {
        if (pWindow->isVisible() && dynamic_cast<CKivDlgOptionList*>(pWindow) != nullptr)
            return pWindow;
    }
    return nullptr;
}

// Acts on the next dialog once it is shown (ShownDialog).
void WhenModal(const std::function<void(QWidget*)>& action, QWidget* pBelow = nullptr)
{
    QTimer::singleShot(0, [action, pBelow] {
        if (!PumpUntil([pBelow] { return ShownDialog(pBelow) != nullptr; }, "ShownDialog(pBelow) != nullptr"))
            return;
        action(ShownDialog(pBelow));
    });
}

template <class PROJECT>
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CKivRunTimeInfo::GetShell().ResetShell();
        main = std::make_unique<CKivDlgMain>();
        main->SetProject(&project, 128, 129);
        main->SetHost(&host);
        main->Logic().SetRecentFile(CStdPath((temp / "Migrix.cfg").c_str()));
        ASSERT_TRUE(main->Create("Migrix"));
        main->show();
        main->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        CKivRunTimeInfo::GetShell().ResetShell();
    }

    QAction* Action(int nCommand) const { return main->Action(nCommand); }
    void Key(int nKey) { QTest::keyClick(main.get(), static_cast<Qt::Key>(nKey), Qt::ControlModifier); }

    migrix_test::TempDir temp;
    PROJECT project;
    CRecordingHost host;
    std::unique_ptr<CKivDlgMain> main;
};

using MainDialogTest = MainWindowTest<CSampleProject>;

// The program's own project, whose options the sample project file holds.
class CProgramProject : public CPrjVelderMigrix
{
public:
    CProgramProject()
    {
        Init(KIVPRJ_EXECPRO, "Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0");
        BuildOptionTree();
        SetDefaults();
    }
};
using SampleRunTest = MainWindowTest<CProgramProject>;

TEST_F(MainDialogTest, MenusAcceleratorsAndButtonsReachTheirCommands)
{
    QStringList titles;
    for (QAction* pMenu : main->MenuBar()->actions())
        titles << pMenu->text();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Settings", "&Project", "&Tools", "&Help"}));
    ASSERT_NE(Action(KIVCMD_OPEN_PROJECT), nullptr);
    // The key is shown beside the command; the dialog's shortcut carries it.
    EXPECT_EQ(Q(Action(KIVCMD_OPEN_PROJECT)->text()), "&Open Project...\tCtrl+O");
    EXPECT_EQ(Q(Action(KIVCMD_EXECUTE)->text()), "&Execute\tCtrl+G");
    EXPECT_TRUE(Action(KIVCMD_EXECUTE)->shortcut().isEmpty());
    ASSERT_NE(Action(KIVCMD_RECENT_FIRST), nullptr);
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST)->text()), "Empty");
    EXPECT_FALSE(Action(KIVCMD_RECENT_FIRST)->isEnabled());
    EXPECT_EQ(Q(main->windowTitle()), "Q7 | Velder Migrix - Default");
    EXPECT_EQ(Q(main->Button(KIVBTN_EXECUTE)->toolTip()), "Execute: Q7 | Velder Migrix");
    EXPECT_EQ(Q(main->Button(KIVID_OK)->text()), "D&one");
    EXPECT_TRUE(main->Button(KIVBTN_EXECUTE)->isDefault());
    SaveScreenshot(*main, "main_dialog");

    // Ctrl+V toggles the settings window and the menu's check mark.
    Key(Qt::Key_V);
    EXPECT_TRUE(main->Settings()->isVisible());
    EXPECT_TRUE(Action(KIVCMD_SETTINGS)->isChecked());
    Key(Qt::Key_V);
    EXPECT_FALSE(main->Settings()->isVisible());

    // Ctrl+D on a changed project asks first; Cancel keeps the change.
    main->Logic().SetModified(true);
    EXPECT_EQ(Q(main->windowTitle()), "Q7 | Velder Migrix - Default *");
    Key(Qt::Key_D);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "Confirm: Save changed project?");
    EXPECT_TRUE(project.IsModified());
    // The Defaults button does the same; No resets.
    host.answers = {KIVANS_NO};
    QTest::mouseClick(main->Button(KIVBTN_DEFAULTS), Qt::LeftButton);
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_FALSE(project.IsModified());

    // A menu item runs its command: Help > General shows the viewer.
    Action(KIVCMD_HELP)->trigger();
    EXPECT_TRUE(main->Help()->isVisible());
    main->Help()->hide();
}

TEST_F(MainDialogTest, ShortcutsStillWorkAfterAMenuWasOpenedAndClosedFromTheKeyboard)
{
    // Alt+F opens the File menu, Escape closes it again: the menu bar keeps
    // the keyboard focus.
    QTest::keyClick(main.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; },
                          "QApplication::activePopupWidget() != nullptr"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; },
                          "QApplication::activePopupWidget() == nullptr"));
    // Each key is one shortcut: Ctrl+V shows and hides the settings window.
    Key(Qt::Key_V);
    EXPECT_TRUE(main->Settings()->isVisible());
    Key(Qt::Key_V);
    EXPECT_FALSE(main->Settings()->isVisible());
    // The menu shows the key beside its command.
    EXPECT_EQ(Q(Action(KIVCMD_SETTINGS)->text()), "Project &Settings...\tCtrl+V");
    // Ctrl+S on a project without a file asks for a name.
    Key(Qt::Key_S);
    ASSERT_FALSE(host.browsed.empty());
    EXPECT_EQ(host.browsed.back().rfind("file:Save Project XML File:", 0), 0u);
}

TEST_F(MainDialogTest, EscapeRunsCancelAndTheCloseBoxRunsDone)
{
    // Escape on a changed project asks; Cancel stays.
    main->Logic().SetModified(true);
    QTest::keyClick(main.get(), Qt::Key_Escape);
    EXPECT_EQ(host.questions.back(), "Confirm: Save changed project?");
    EXPECT_TRUE(main->isVisible());
    // The close box (Done): No to saving ends the dialog and writes the
    // recent-projects file.
    host.answers = {KIVANS_NO};
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->result(), QDialog::Accepted);
    EXPECT_EQ(migrix_test::ReadBytes(temp / "Migrix.cfg"), "[Default]\n");
}

TEST_F(SampleRunTest, RecentMenuListsTheOpenedProjects)
{
    const std::string path = std::string(KIV_SAMPLES_DIR) + "/portfolio/project.xml";
    ASSERT_TRUE(main->Logic().LoadProject(CStdPath(path.c_str())));
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST)->text()), "&0 project.xml");
    EXPECT_TRUE(Action(KIVCMD_RECENT_FIRST)->isEnabled());
    EXPECT_EQ(Q(main->windowTitle()), "Q7 | Velder Migrix - project.xml");

    // Two more of that name: the menu and the title bar name their folders,
    // the tip the whole path.
    for (const char* folder : {"a", "b"})
    {
        std::filesystem::create_directories(temp / folder);
        std::filesystem::copy_file(path, temp / folder / "project.xml");
        ASSERT_TRUE(main->Logic().LoadProject(CStdPath((temp / folder / "project.xml").c_str())));
    }
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST)->text()), "&0 b/project.xml");
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST)->toolTip()), (temp / "b/project.xml").string());
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST + 1)->text()), "&1 a/project.xml");
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST + 2)->text()), "&2 portfolio/project.xml");
    EXPECT_EQ(Q(Action(KIVCMD_RECENT_FIRST + 2)->toolTip()), path);
    EXPECT_EQ(Q(main->windowTitle()), "Q7 | Velder Migrix - b/project.xml");
}

// The progress dialog's Save opens in the run's project folder, for each
// project loaded in turn, not where a file dialog was last.
TEST_F(SampleRunTest, TheProgressDialogsSaveOpensInTheRunsProjectFolder)
{
    const std::string path = std::string(KIV_SAMPLES_DIR) + "/portfolio/project.xml";
    std::filesystem::create_directories(temp / "other");
    std::filesystem::copy_file(path, temp / "other" / "project.xml");
    for (const std::filesystem::path& file : {std::filesystem::path(path), temp / "other" / "project.xml"})
    {
        ASSERT_TRUE(main->Logic().LoadProject(CStdPath(file.c_str())));
        CKivDlgProgress* pProgress = main->Progress();
        pProgress->show();
        QString folder;
        WhenModal(
            [&folder](QWidget* pWidget) {
                if (auto* pFiles = dynamic_cast<QFileDialog*>(pWidget))
                {
                    folder = pFiles->directory().absolutePath();
                    pFiles->reject();
                }
            },
            pProgress);
        QTest::mouseClick(pProgress->Button(30008), Qt::LeftButton);
        EXPECT_EQ(Q(folder), file.parent_path().string());
        pProgress->hide();
    }
}

TEST_F(SampleRunTest, ARunOfTheSampleProjectFromTheMainDialog)
{
    // A copy of the sample: the run writes its output folders there and
    // locks them, where no other run of the sample goes.
    const std::string path = edition_test::CopySamplePortfolio(temp) / "project.xml";
    ASSERT_TRUE(main->Logic().LoadProject(CStdPath(path.c_str())));
    // The output folders the jobs would make are missing: run without them.
    host.answers.push_back(KIVANS_NO);
    QTest::mouseClick(main->Button(KIVBTN_EXECUTE), Qt::LeftButton);
    CKivDlgProgress* pProgress = main->Progress();
    EXPECT_TRUE(pProgress->isVisible());
    EXPECT_EQ(Q(pProgress->windowTitle()), "Q7 | Velder Migrix - project.xml");
    EXPECT_FALSE(main->Button(KIVID_OK)->isEnabled());
    EXPECT_FALSE(main->Button(KIVID_CANCEL)->isEnabled());
    ASSERT_TRUE(PumpUntil([pProgress] { return pProgress->Logic().IsRunEnded(); }, "the end of the run"));
    EXPECT_TRUE(
        PumpUntil([pProgress] { return pProgress->Button(1)->isEnabled(); }, "pProgress->Button(1)->isEnabled()"));

    // The client chain runs: the COBOL model job parses with the shipped
    // grammar, and the jobs after it go on.
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Starting application (20 jobs)..."));
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Parser created (language: 'COBOL')."));
    EXPECT_FALSE(HasRow(*pProgress->Messages(), "does not exist:"));
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Starting job 'Link Models'..."));
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Stopping job 'Patch Java'..."));
    // The sample has no errors: the error count stays 0.
    EXPECT_EQ(Q(pProgress->Label(30055)->text()), "0");
    // The end state: the last job, every job counted, the run's whole
    // time, and Cancel disabled.
    // The last of the chain's jobs (skipped in the sample, but started).
    // With more than one processor the database jobs run on a thread of
    // their own beside the conversion, so the job that ends last is the
    // last of either thread: Enhance or Patch Java.
    const std::string lastJob = Q(pProgress->Label(30049)->text());
    EXPECT_TRUE(lastJob == "Enhance" || lastJob == "Patch Java") << lastJob;
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "job '" + lastJob + "'"));
    EXPECT_EQ(Q(pProgress->Label(30050)->text()), "20/20");
    EXPECT_EQ(Q(pProgress->Label(30066)->text()).substr(0, 3), "00:");
    int nDone = 0;
    int nCount = 0;
    const std::string files = Q(pProgress->Label(30047)->text());
    EXPECT_TRUE(files == "-/-" || (std::sscanf(files.c_str(), "%d/%d", &nDone, &nCount) == 2 && nDone <= nCount))
        << files;
    EXPECT_FALSE(pProgress->Button(2)->isEnabled());
    SaveScreenshot(*pProgress, "progress_dialog_end_of_run");
    EXPECT_TRUE(main->Button(KIVBTN_EXECUTE)->isEnabled());
    EXPECT_FALSE(main->Button(KIVID_OK)->isEnabled());

    // The client project writes its CSV log: Done closes without a question.
    const size_t nQuestions = host.questions.size();
    QTest::mouseClick(pProgress->Button(1), Qt::LeftButton);
    EXPECT_EQ(host.questions.size(), nQuestions);
    EXPECT_FALSE(pProgress->isVisible());
    EXPECT_TRUE(main->Button(KIVID_OK)->isEnabled());
}

using ProgressDialogTest = MainWindowTest<CKivTestProject>;

TEST_F(ProgressDialogTest, ShowsJobFileCountsAndMessagesAndCancelsOnRequest)
{
    std::filesystem::create_directories(temp / "in");
    migrix_test::WriteBytes(temp / "in/ORDERS.cbl", std::string(5000, 'x'));
    migrix_test::WriteBytes(temp / "in/STOCK.cbl", "12345");
    project.InitForTest();
    project.SetGroupPath(CKivTestProject::InputGroup(), CStdString((temp / "in/").c_str()));
    project.SetStringOption(CKivTestProject::PlanOption(), "warn,fileswait,ok");
    main->Logic().SetModified(false);

    Key(Qt::Key_G);
    CKivDlgProgress* pProgress = main->Progress();
    ASSERT_TRUE(pProgress->isVisible());
    ASSERT_TRUE(PumpUntil([pProgress] { return Q(pProgress->Label(30047)->text()) == "2/2"; },
                          "Q(pProgress->Label(30047)->text()) == \"2/2\""));
    EXPECT_TRUE(PumpUntil([pProgress] { return Q(pProgress->Label(30050)->text()) == "2/3"; },
                          "Q(pProgress->Label(30050)->text()) == \"2/3\""));

    EXPECT_EQ(Q(pProgress->Label(30049)->text()), "Step 2");
    EXPECT_EQ(Q(pProgress->Label(30050)->text()), "2/3");
    EXPECT_EQ(pProgress->JobBar()->maximum(), 3);
    EXPECT_EQ(pProgress->JobBar()->value(), 2);
    EXPECT_EQ(pProgress->FileBar()->value(), 2);
    EXPECT_EQ(Q(pProgress->Label(30061)->text()), "2"); // notifications: two files read
    EXPECT_EQ(Q(pProgress->Label(30063)->text()), "1"); // one warning
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Read 'STOCK.cbl'."));
    // A message the column cuts can be read whole on its row's tip.
    for (int i = 0; i < pProgress->Messages()->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* pRow = pProgress->Messages()->topLevelItem(i);
        EXPECT_EQ(pRow->toolTip(3), pRow->text(3));
        EXPECT_EQ(pRow->toolTip(1), pRow->text(3));
    }
    EXPECT_FALSE(pProgress->Button(1)->isEnabled());
    EXPECT_TRUE(pProgress->Check(30012)->isChecked());
    // While the worker runs, nothing may change the tree.
    EXPECT_FALSE(Action(KIVCMD_OPTIONS)->isEnabled());
    EXPECT_FALSE(main->Button(KIVBTN_DEFAULTS)->isEnabled());
    EXPECT_TRUE(main->Settings()->Logic().IsReadOnly());
    SaveScreenshot(*pProgress, "progress_dialog_running");

    // Level filter: hiding the warnings removes their row, and back.
    const int nRows = pProgress->Messages()->topLevelItemCount();
    QTest::mouseClick(pProgress->LevelButton(STDMSG_WARNING), Qt::LeftButton);
    EXPECT_EQ(pProgress->Messages()->topLevelItemCount(), nRows - 1);
    QTest::mouseClick(pProgress->LevelButton(STDMSG_WARNING), Qt::LeftButton);
    EXPECT_EQ(pProgress->Messages()->topLevelItemCount(), nRows);

    // Escape asks; Yes cancels the running job.
    host.answers = {KIVANS_YES};
    QTest::keyClick(pProgress, Qt::Key_Escape);
    EXPECT_EQ(host.questions.back(), "Confirm: Cancel application?");
    ASSERT_TRUE(PumpUntil([pProgress] { return pProgress->Logic().IsRunEnded(); }, "the end of the run"));
    EXPECT_TRUE(PumpUntil([pProgress] { return HasRow(*pProgress->Messages(), "Stopped ("); },
                          "HasRow(*pProgress->Messages(), \"Stopped (\")"));
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Application is cancelled!"));
    EXPECT_TRUE(HasRow(*pProgress->Messages(), "Please wait..."));
    EXPECT_EQ(Q(pProgress->Label(30057)->text()), "1");
    // Ended by a job: the job row keeps where it stopped.
    EXPECT_EQ(Q(pProgress->Label(30050)->text()), "2/3");
    EXPECT_TRUE(pProgress->Button(1)->isEnabled());
    EXPECT_TRUE(Action(KIVCMD_OPTIONS)->isEnabled());
    SaveScreenshot(*pProgress, "progress_dialog_cancelled");
    host.answers = {KIVANS_YES};
    QTest::mouseClick(pProgress->Button(1), Qt::LeftButton);
    EXPECT_FALSE(pProgress->isVisible());

    // The next run starts from zero, without the cancelled run's rows.
    project.SetStringOption(CKivTestProject::PlanOption(), "cancel");
    main->Logic().SetModified(false);
    main->activateWindow();
    EXPECT_TRUE(PumpUntil([this] { return main->isActiveWindow(); }, "main->isActiveWindow()"));
    Key(Qt::Key_G);
    ASSERT_TRUE(pProgress->isVisible());
    EXPECT_EQ(Q(pProgress->Label(30066)->text()), "00:00:00");
    EXPECT_EQ(Q(pProgress->Label(30065)->text()), "00:00:00");
    EXPECT_EQ(Q(pProgress->Label(30045)->text()), "");
    EXPECT_EQ(Q(pProgress->Label(30044)->text()), "");
    EXPECT_EQ(Q(pProgress->Label(30050)->text()), "-/-");
    SaveScreenshot(*pProgress, "progress_dialog_start_of_run");
    host.answers = {KIVANS_YES};
    ASSERT_TRUE(PumpUntil([pProgress] { return HasRow(*pProgress->Messages(), "is waiting for cancel"); },
                          "HasRow(*pProgress->Messages(), \"is waiting for cancel\")"));
    QTest::keyClick(pProgress, Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([pProgress] { return pProgress->Logic().IsRunEnded(); }, "the end of the run"));
    host.answers = {KIVANS_YES};
    QTest::mouseClick(pProgress->Button(1), Qt::LeftButton);
}

TEST_F(MainDialogTest, OptionListDialogsRestoreTheTreeOnCancel)
{
    const int nPackage = project.Node("\\Conversion\\Package\\");
    const std::string before = project.GetOptionTree().GetValueText(nPackage, 0).GetString();
    auto editAndPress = [this, nPackage](int nButton, const char* picture) {
        WhenModal([this, nPackage, nButton, picture](QWidget* pWidget) {
            auto* pDialog = dynamic_cast<CKivDlgOptionList*>(pWidget);
            if (pDialog == nullptr)
                return;
            project.GetOptionTree().SetValueText(nPackage, "org.edited", 0);
            KivSendToOwner(&main->Logic(), KIVWM_OPTION_CHANGED, nPackage);
            pDialog->ListCtrl()->Logic().RefreshRows(-1);
            pDialog->ListCtrl()->Sync(KIVLIST_ROWS);
            SaveScreenshot(*pDialog, picture);
            QTest::mouseClick(pDialog->Button(nButton), Qt::LeftButton);
        });
    };
    editAndPress(KIVID_CANCEL, "option_list_dialog");
    Action(KIVCMD_OPTIONS)->trigger();
    EXPECT_EQ(project.GetOptionTree().GetValueText(nPackage, 0).GetString(), before);
    EXPECT_FALSE(project.IsModified());

    editAndPress(KIVID_OK, "option_list_tabs_dialog");
    Action(KIVCMD_OUTPUT)->trigger();
    EXPECT_EQ(std::string(project.GetOptionTree().GetValueText(nPackage, 0).GetString()), "org.edited");
    EXPECT_TRUE(project.IsModified());
}

TEST_F(MainDialogTest, TheSettingsWindowStaysUsableForBrowsingWhileAnOptionDialogIsOpen)
{
    Key(Qt::Key_V);
    CKivWndSettings* pSettings = main->Settings();
    ASSERT_TRUE(pSettings->isVisible());
    QString status;
    QString title;
    bool bDriven = false;
    WhenModal([&](QWidget* pWidget) {
        auto* pDialog = dynamic_cast<CKivDlgOptionList*>(pWidget);
        if (pDialog == nullptr)
            return;
        struct SClose
        {
            CKivDlgOptionList* pDialog;
            ~SClose() { pDialog->reject(); }
        } close{pDialog};
        // The window manager keeps a transient in front of its parent: the
        // dialog stays in front of the settings window, which is not the
        // dialog's transient. The main dialog waits, the settings window
        // does not.
        EXPECT_EQ(pDialog->windowHandle()->transientParent(), pSettings->windowHandle());
        EXPECT_NE(pSettings->windowHandle()->transientParent(), pDialog->windowHandle());
        EXPECT_FALSE(main->isEnabled());
        EXPECT_TRUE(pSettings->isEnabled());
        EXPECT_TRUE(pDialog->isEnabled());
        // A click on a group of the settings window (through the window
        // system, as a person's) selects it and shows it.
        CKivOptionTreeCtrl* pTree = pSettings->TreeCtrl();
        QTreeWidgetItem* pConversion = pTree->topLevelItem(0)->child(5);
        const QPoint point = pTree->viewport()->mapTo(pSettings, pTree->visualItemRect(pConversion).center());
        QTest::mouseClick(pSettings->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        QApplication::processEvents();
        status = pSettings->StatusText();
        title = pSettings->windowTitle();
        SaveScreenshot(*pSettings, "settings_window_beside_an_option_dialog");
        EXPECT_TRUE(pDialog->isVisible());
        EXPECT_EQ(pDialog->windowHandle()->transientParent(), pSettings->windowHandle());
        // The settings window closed, the dialog stays in front of the main
        // dialog; opened again by View..., in front of the settings window.
        pSettings->close();
        QApplication::processEvents();
        EXPECT_FALSE(pSettings->isVisible());
        EXPECT_TRUE(pDialog->isVisible());
        EXPECT_EQ(pDialog->windowHandle()->transientParent(), main->windowHandle());
        QTest::mouseClick(pDialog->Button(CKivDlgOptionList::VIEW_ID), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(pSettings->isVisible());
        EXPECT_TRUE(pDialog->isVisible());
        EXPECT_EQ(pDialog->windowHandle()->transientParent(), pSettings->windowHandle());
        bDriven = true;
    });
    Action(KIVCMD_OPTIONS)->trigger();
    EXPECT_TRUE(bDriven);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(Q(status), "\\Conversion\\");
    // Browsing only: the window is read-only while the dialog is open.
    EXPECT_EQ(Q(title), "Q7 | Velder Migrix - Default (Read-Only)");
    EXPECT_EQ(Q(pSettings->windowTitle()), "Q7 | Velder Migrix - Default");
}

// Records whether the toolkit blocks a window (a modal dialog elsewhere).
class CBlockWatch : public QObject
{
public:
    explicit CBlockWatch(QWidget* pWindow) { pWindow->installEventFilter(this); }
    bool bBlocked = false;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::WindowBlocked)
            bBlocked = true;
        else if (pEvent->type() == QEvent::WindowUnblocked)
            bBlocked = false;
        return false;
    }
};

// The program runs the main dialog modally. The settings window it opens
// comes to the front and takes clicks, keys and the wheel through the
// window system, also while an option list dialog is open (read-only
// then); an edit and an array insert keep the tree's selection and scroll
// position.
TEST_F(MainDialogTest, TheSettingsWindowTakesInputWhileTheMainDialogRunsModally)
{
    main->hide();
    CKivWndSettings* pSettings = main->Settings();
    CBlockWatch watch(pSettings);
    CKivOptionTreeCtrl* pTree = pSettings->TreeCtrl();
    QScrollBar* pBar = pTree->verticalScrollBar();
    auto click = [pSettings, pTree](QTreeWidgetItem* pItem) {
        pTree->scrollToItem(pItem);
        const QPoint point = pTree->viewport()->mapTo(pSettings, pTree->visualItemRect(pItem).center());
        QTest::mouseClick(pSettings->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
        QApplication::processEvents();
    };
    auto key = [pSettings](Qt::Key nKey) {
        QTest::keyClick(pSettings->windowHandle(), nKey);
        QApplication::processEvents();
    };
    auto item = [pTree](const char* text) {
        const QList<QTreeWidgetItem*> found = pTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    };

    bool bDriven = false;
    QTimer::singleShot(0, [&] {
        // Whatever fails, the modal dialog ends.
        struct SEnd
        {
            CKivDlgMain* pMain;
            ~SEnd() { pMain->done(QDialog::Rejected); }
        } end{main.get()};
        ASSERT_EQ(QApplication::activeModalWidget(), main.get());
        Key(Qt::Key_V);
        ASSERT_TRUE(PumpUntil([pSettings] { return pSettings->isActiveWindow(); }, "pSettings->isActiveWindow()"));
        // In front of the dialog: the window manager keeps a transient above it.
        EXPECT_EQ(pSettings->windowHandle()->transientParent(), main->windowHandle());
        EXPECT_FALSE(watch.bBlocked);
        // Small enough that the tree scrolls.
        pSettings->resize(420, 120);
        QApplication::processEvents();
        ASSERT_GT(pBar->maximum(), 1);

        // A click selects a group, a key moves on, the wheel scrolls.
        click(item("Conversion"));
        EXPECT_EQ(Q(pSettings->StatusText()), "\\Conversion\\");
        key(Qt::Key_Down);
        EXPECT_EQ(Q(pSettings->StatusText()), "\\Steps\\");
        pBar->setValue(0);
        const QPoint wheelAt = pTree->viewport()->mapTo(pSettings, QPoint(20, 10));
        QWheelEvent wheel(wheelAt, pSettings->mapToGlobal(wheelAt), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pSettings->windowHandle(), &wheel);
        EXPECT_GT(pBar->value(), 0);

        // An edit (Space toggles the list's first option) keeps the tree
        // where it stands.
        pBar->setValue(1);
        const int nScroll = pBar->value();
        QTreeWidgetItem* pSteps = item("Steps");
        key(Qt::Key_Tab);
        ASSERT_TRUE(pSettings->ListCtrl()->hasFocus());
        key(Qt::Key_Space);
        EXPECT_TRUE(project.IsModified());
        EXPECT_EQ(pTree->currentItem(), pSteps);
        EXPECT_EQ(pBar->value(), nScroll);

        // So does an array insert, and the other groups stay open.
        QTreeWidgetItem* pSources = item("Sources []");
        ASSERT_NE(pSources, nullptr);
        click(pSources);
        const int nOpen = static_cast<int>(pTree->topLevelItem(0)->isExpanded());
        key(Qt::Key_Insert);
        ASSERT_NE(item("Sources [0]"), nullptr);
        EXPECT_EQ(pTree->currentItem(), item("Sources [0]"));
        EXPECT_EQ(pBar->value(), nScroll);
        EXPECT_EQ(static_cast<int>(pTree->topLevelItem(0)->isExpanded()), nOpen);
        SaveScreenshot(*pSettings, "settings_window_over_the_modal_main_dialog");

        // An option list dialog open: browsing still works, editing is refused.
        WhenModal(
            [&](QWidget* pWidget) {
                auto* pDialog = dynamic_cast<CKivDlgOptionList*>(pWidget);
                ASSERT_NE(pDialog, nullptr);
                struct SClose
                {
                    CKivDlgOptionList* pDialog;
                    ~SClose() { pDialog->reject(); }
                } close{pDialog};
                EXPECT_FALSE(watch.bBlocked);
                click(item("Conversion"));
                EXPECT_EQ(Q(pSettings->StatusText()), "\\Conversion\\");
                key(Qt::Key_Down);
                EXPECT_EQ(Q(pSettings->StatusText()), "\\Steps\\");
                EXPECT_EQ(Q(pSettings->windowTitle()), "Q7 | Velder Migrix - Default * (Read-Only)");
                key(Qt::Key_Tab);
                key(Qt::Key_Space);
                EXPECT_EQ(host.LastMessage(), "Settings tree is read-only!");
            },
            main.get());
        Action(KIVCMD_OPTIONS)->trigger();
        EXPECT_EQ(Q(pSettings->windowTitle()), "Q7 | Velder Migrix - Default *");
        EXPECT_FALSE(watch.bBlocked);
        bDriven = true;
    });
    main->exec();
    EXPECT_TRUE(bDriven);
}

// A key as a person types it: to the window that has the keyboard (none
// when no window has it: the key is lost, as it would be).
void TypeKey(Qt::Key nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWindow* pWindow = QGuiApplication::focusWindow())
        QTest::keyClick(pWindow, nKey, modifiers);
    QApplication::processEvents();
}

// The row of the list that shows the option of that name (-1: none).
int RowOf(const CKivOptionListCtrl& list, const char* name)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(2) == name)
            return i;
    return -1;
}

// Opens the edit dialog of the list's selected row with Enter and closes
// it with the key given; true when the dialog was shown.
bool EditAndCloseWith(Qt::Key nClose)
{
    bool bShown = false;
    QTimer::singleShot(0, [nClose, &bShown] {
        auto edit = [] { return dynamic_cast<CKivDlgEditOption*>(QApplication::activeModalWidget()); };
        if (!PumpUntil([&edit] { return edit() != nullptr; }, "edit() != nullptr"))
            return;
        bShown = true;
        TypeKey(nClose);
        // Whatever the key did, the dialog ends.
        if (CKivDlgEditOption* pLeft = edit())
            pLeft->reject();
    });
    TypeKey(Qt::Key_Return);
    return bShown;
}

// After an edit dialog that an option list opened closes, by Escape or by
// Apply, the list that opened it has the keyboard again: in an option list
// dialog (while the main dialog waits, disabled) and in the settings window.
// Down, Enter and the dialog's Alt+A reach it without a click.
TEST_F(MainDialogTest, TheListThatOpenedAnEditDialogHasTheKeyboardAgainWhenItCloses)
{
    main->SetHost(nullptr); // the program's own dialogs, not the recording host
    bool bDriven = false;
    WhenModal([&](QWidget* pWidget) {
        auto* pDialog = dynamic_cast<CKivDlgOptionList*>(pWidget);
        if (pDialog == nullptr)
            return;
        struct SClose
        {
            CKivDlgOptionList* pDialog;
            ~SClose()
            {
                if (pDialog->isVisible())
                    pDialog->reject();
            }
        } close{pDialog};
        ASSERT_TRUE(PumpUntil([pDialog] { return pDialog->isActiveWindow(); }, "pDialog->isActiveWindow()"));
        CKivOptionListCtrl* pList = pDialog->ListCtrl();
        const int nPackage = RowOf(*pList, "Package");
        ASSERT_GE(nPackage, 0);
        ASSERT_LT(nPackage + 1, pList->topLevelItemCount());
        pList->Logic().SelectRow(nPackage);
        for (Qt::Key nClose : {Qt::Key_Escape, Qt::Key_Return})
        {
            SCOPED_TRACE(nClose == Qt::Key_Escape ? "Escape" : "Apply");
            ASSERT_TRUE(EditAndCloseWith(nClose));
            EXPECT_EQ(QApplication::activeWindow(), pDialog);
            EXPECT_EQ(QApplication::focusWidget(), pList);
            EXPECT_FALSE(main->isEnabled());
        }
        TypeKey(Qt::Key_Down);
        EXPECT_EQ(pList->Logic().GetSelectedRow(), nPackage + 1);
        // A mnemonic clicks its button as a mouse would, released a moment later.
        TypeKey(Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(PumpUntil([pDialog] { return !pDialog->isVisible(); }, "!pDialog->isVisible()"));
        EXPECT_EQ(pDialog->result(), QDialog::Accepted);
        bDriven = true;
    });
    Action(KIVCMD_OPTIONS)->trigger();
    EXPECT_TRUE(bDriven);
    // The main dialog that opened the option list has the keyboard again.
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == main.get(); },
                          "QApplication::activeWindow() == main.get()"));

    // The settings window's list, beside the main dialog.
    Key(Qt::Key_V);
    CKivWndSettings* pSettings = main->Settings();
    ASSERT_TRUE(PumpUntil([pSettings] { return pSettings->isActiveWindow(); }, "pSettings->isActiveWindow()"));
    pSettings->SelectNode(project.Node("\\Conversion\\"));
    TypeKey(Qt::Key_Tab);
    CKivOptionListCtrl* pList = pSettings->ListCtrl();
    ASSERT_EQ(QApplication::focusWidget(), pList);
    const int nPackage = RowOf(*pList, "Package");
    ASSERT_GE(nPackage, 0);
    ASSERT_LT(nPackage + 1, pList->topLevelItemCount());
    pList->Logic().SelectRow(nPackage);
    for (Qt::Key nClose : {Qt::Key_Escape, Qt::Key_Return})
    {
        SCOPED_TRACE(nClose == Qt::Key_Escape ? "Escape" : "Apply");
        ASSERT_TRUE(EditAndCloseWith(nClose));
        EXPECT_EQ(QApplication::activeWindow(), pSettings);
        EXPECT_EQ(QApplication::focusWidget(), pList);
    }
    TypeKey(Qt::Key_Down);
    EXPECT_EQ(pList->Logic().GetSelectedRow(), nPackage + 1);
}

TEST_F(MainDialogTest, TabbedOptionListShowsOneTabPerGroupAndViewShowsTheSettings)
{
    CKivDlgOptionList dialog(true, main.get());
    dialog.SetHost(&host);
    dialog.Logic().SetProject(&project, &main->Logic(), KIVOPT_GROUP, KIVSUB_OUTPUT, true);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(Q(dialog.windowTitle()), "Q7 | Velder Migrix - Output Settings");
    ASSERT_EQ(dialog.Tabs()->count(), 2);
    EXPECT_EQ(Q(dialog.Tabs()->tabText(1)), "Java Output");
    dialog.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(Q(dialog.ListCtrl()->topLevelItem(0)->text(2)), "Java Output Directory");
    QTest::mouseClick(dialog.Button(CKivDlgOptionList::VIEW_ID), Qt::LeftButton);
    EXPECT_TRUE(main->Settings()->isVisible());
    EXPECT_GE(dialog.minimumWidth(), 3 * dialog.Button(1)->sizeHint().width());
}

// The letter after a single "&" of a control's text, 0 for none.
char Mnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&')
        {
            ++i;
            continue;
        }
        return static_cast<char>(text[i + 1].toLower().toLatin1());
    }
    return 0;
}

// The mnemonics that more than one of the texts carries, each as a line
// "letter: text text" after the prefix.
void AddSharedMnemonics(const std::vector<QString>& texts, const std::string& prefix, std::vector<std::string>& shared)
{
    std::map<char, std::vector<std::string>> owners;
    for (const QString& text : texts)
    {
        if (const char c = Mnemonic(text))
            owners[c].push_back(Q(text));
    }
    for (const auto& [c, owned] : owners)
    {
        if (owned.size() < 2)
            continue;
        std::string line = prefix + std::string(1, c) + ":";
        for (const std::string& text : owned)
            line += " " + text;
        shared.push_back(line);
    }
}

// The items of a menu and, in turn, of each of its submenus: Alt and a
// letter picks one item of the menu that is open.
void AddSharedMenuMnemonics(QMenu& menu, std::vector<std::string>& shared)
{
    std::vector<QString> texts;
    for (QAction* pAction : menu.actions())
    {
        if (pAction->isSeparator())
            continue;
        texts.push_back(pAction->text());
        if (pAction->menu() != nullptr)
            AddSharedMenuMnemonics(*pAction->menu(), shared);
    }
    AddSharedMnemonics(texts, Q(menu.title()) + ": ", shared);
}

// Mnemonics of the window's own controls (not of windows it owns) that
// more than one control carries, "letter: text text"; then those that more
// than one item of a menu of its menu bar carries, "menu: letter: text
// text".
std::vector<std::string> SharedMnemonics(QWidget& window)
{
    std::vector<QString> texts;
    std::vector<QMenu*> menus;
    for (QWidget* pWidget : window.findChildren<QWidget*>())
    {
        if (pWidget->window() != &window)
            continue;
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
            texts.push_back(pButton->text());
        else if (auto* pLabel = qobject_cast<QLabel*>(pWidget); pLabel != nullptr && pLabel->buddy() != nullptr)
            texts.push_back(pLabel->text());
        else if (auto* pGroup = qobject_cast<QGroupBox*>(pWidget))
            texts.push_back(pGroup->title());
        else if (auto* pTabs = qobject_cast<QTabBar*>(pWidget))
            for (int i = 0; i < pTabs->count(); ++i)
                texts.push_back(pTabs->tabText(i));
        else if (auto* pMenuBar = qobject_cast<QMenuBar*>(pWidget))
            for (QAction* pMenu : pMenuBar->actions())
            {
                texts.push_back(pMenu->text());
                if (pMenu->menu() != nullptr)
                    menus.push_back(pMenu->menu());
            }
    }
    std::vector<std::string> shared;
    AddSharedMnemonics(texts, "", shared);
    for (QMenu* pMenu : menus)
        AddSharedMenuMnemonics(*pMenu, shared);
    return shared;
}

// The same for a context menu of a control.
std::vector<std::string> SharedMnemonics(const CKivMenu& menu)
{
    std::vector<QString> texts;
    for (const SKivMenuEntry& entry : menu)
        texts.push_back(KivToQt(entry.text));
    std::vector<std::string> shared;
    AddSharedMnemonics(texts, "", shared);
    return shared;
}

// Alt and a letter reaches one control in every dialog.
TEST_F(MainDialogTest, EveryDialogGivesEachMnemonicToOneControl)
{
    const std::vector<std::string> none;
    // The main dialog's buttons and menu titles, and the items of each menu.
    ASSERT_GE(main->findChildren<QMenu*>().size(), 6);
    EXPECT_EQ(SharedMnemonics(*main), none) << "main dialog";
    EXPECT_EQ(SharedMnemonics(*main->Progress()), none) << "progress dialog";
    EXPECT_EQ(SharedMnemonics(*main->Settings()), none) << "settings window";
    // The context menus of the settings window's tree and list.
    CKivSettingsLogic& settings = main->Settings()->Logic();
    const CKivMenu treeMenu = settings.Tree().ContextMenu(-1);
    EXPECT_FALSE(treeMenu.empty());
    EXPECT_EQ(SharedMnemonics(treeMenu), none) << "option tree menu";
    settings.List().SelectRow(0);
    const CKivMenu listMenu = settings.List().ContextMenu();
    EXPECT_FALSE(listMenu.empty());
    EXPECT_EQ(SharedMnemonics(listMenu), none) << "option list menu";
    EXPECT_EQ(SharedMnemonics(*main->Help()), none) << "help viewer";
    for (bool bTabs : {false, true})
    {
        CKivDlgOptionList dialog(bTabs, main.get());
        dialog.SetHost(&host);
        dialog.Logic().SetProject(&project, &main->Logic(), bTabs ? KIVOPT_GROUP : KIVOPT_ANY_VALUE,
                                  bTabs ? KIVSUB_OUTPUT : -1, bTabs);
        dialog.Init();
        EXPECT_EQ(SharedMnemonics(dialog), none) << "option list, tabs " << bTabs;
    }
    CKivDlgEditOption edit;
    EXPECT_EQ(SharedMnemonics(edit), none) << "edit option";
    CKivDlgDirBrowser browser;
    EXPECT_EQ(SharedMnemonics(browser), none) << "directory browser";
    CKivDlgSwitchList switches;
    switches.Init();
    EXPECT_EQ(SharedMnemonics(switches), none) << "switch list";
    CKivDlgProperties properties;
    EXPECT_EQ(SharedMnemonics(properties), none) << "properties";
    CKivDlgAbout about;
    about.Init();
    EXPECT_EQ(SharedMnemonics(about), none) << "about box";
    QFileDialog files;
    CKivDlgFileBrowser::Configure(files, true, "Open Project XML File", CStdPath(), KIVFILE_XML);
    EXPECT_EQ(SharedMnemonics(files), none) << "file browser";
}

TEST(SmallWindowsTest, PropertiesSortCycleShowsInTheList)
{
    EnsureApp();
    CKivDlgProperties dialog;
    dialog.Logic().SetTitle("Project Properties");
    dialog.Logic().SetItems({"Configuration", "Path", "Home"}, {"\"a.xml\"", "\"C:\\Work\\\"", "\"C:\\\""});
    dialog.Logic().SetColumnWeights(1, 3);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(Q(dialog.windowTitle()), "Project Properties");
    QTreeWidget* pList = dialog.List();
    auto firstColumn = [pList] {
        std::vector<std::string> names;
        for (int i = 0; i < pList->topLevelItemCount(); ++i)
            names.push_back(Q(pList->topLevelItem(i)->text(0)));
        return names;
    };
    const std::vector<std::string> own = {"Configuration", "Path", "Home"};
    EXPECT_EQ(firstColumn(), own);
    emit pList->header()->sectionClicked(0);
    EXPECT_EQ(firstColumn(), own);
    EXPECT_FALSE(pList->headerItem()->icon(0).isNull());
    emit pList->header()->sectionClicked(0);
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"Configuration", "Home", "Path"}));
    emit pList->header()->sectionClicked(0);
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"Path", "Home", "Configuration"}));
    SaveScreenshot(dialog, "properties_dialog");
    // A double-click picks the row's property.
    pList->setCurrentItem(pList->topLevelItem(0));
    emit pList->itemDoubleClicked(pList->topLevelItem(0), 0);
    EXPECT_EQ(dialog.Logic().GetSelectedProperty(), 1);
    emit pList->header()->sectionClicked(0);
    EXPECT_EQ(firstColumn(), own);
}

TEST(SmallWindowsTest, SwitchListButtonsAndClicks)
{
    EnsureApp();
    CKivDlgSwitchList dialog;
    dialog.Logic().m_labels = {"Input: 'C:\\Portfolio\\Cobol\\' (\\Sources [0]\\)",
                               "Output: 'C:\\Portfolio\\Java\\' (\\Java Output\\)", "I/O: 'C:\\Work\\' (\\Work\\)"};
    dialog.Logic().m_states = {0, 1, 2};
    dialog.Logic().m_caption = "Create I/O Structure";
    dialog.Init();
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(Q(dialog.windowTitle()), "Create I/O Structure");
    EXPECT_EQ(Q(dialog.Button(CKivDlgSwitchList::INVERT_ALL_ID)->toolTip()), "Invert all switches on/off");
    QTest::mouseClick(dialog.Button(CKivDlgSwitchList::INVERT_ALL_ID), Qt::LeftButton);
    EXPECT_EQ(dialog.Logic().GetShown(), (std::vector<int>{1, 0, 2}));
    SaveScreenshot(dialog, "switch_list_dialog");
    QTest::mouseClick(dialog.Button(KIVID_OK), Qt::LeftButton);
    EXPECT_EQ(dialog.Logic().m_states, (std::vector<int>{1, 0, 2}));
}

TEST(SmallWindowsTest, HelpViewerRendersTheMarkupAndHighlightsFinds)
{
    EnsureApp();
    CKivDlgHelp help;
    help.SetHelp(CKivHelpLogic::TITLE,
                 CKivHelpLogic::BuildHelpText("Q7 | Velder Migrix",
                                              CStdPath("/home/user/.config/VelderMigrix/VelderMigrix.cfg")));
    help.show();
    QApplication::processEvents();
    EXPECT_EQ(Q(help.windowTitle()), "General Help");
    const QString text = help.Text()->toPlainText();
    EXPECT_TRUE(text.startsWith("KIV - "));
    EXPECT_FALSE(text.contains("<h>"));
    QTextCursor cursor(help.Text()->document());
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 12.0);

    // Ctrl+F opens the find dialog; its text is searched on OK.
    WhenModal([](QWidget* pDialog) {
        auto* pEdit = pDialog->findChild<QLineEdit*>(QString::number(CKivDlgHelp::FIND_TEXT_ID));
        if (pEdit == nullptr)
            return;
        pEdit->setText("OPTION");
        static_cast<QDialog*>(pDialog)->accept();
    });
    QTest::keyClick(&help, Qt::Key_F, Qt::ControlModifier);
    EXPECT_GT(help.HighlightCount(), 3);
    EXPECT_EQ(static_cast<size_t>(help.HighlightCount()), CKivHelpLogic::FindAll(KivFromQt(text), "option").size());

    const int nHits = help.Find("ctrl-");
    EXPECT_EQ(nHits, 6);
    EXPECT_EQ(help.HighlightCount(), 6);
    SaveScreenshot(help, "help_viewer");
    EXPECT_EQ(help.Find("Progress Dialog"), 1);
    EXPECT_EQ(help.Find(""), 0);
    EXPECT_EQ(help.HighlightCount(), 0);
}

// No selection of the help text is ever shown: one made by the program or
// with the keys is taken away at once, and one made while nothing watched
// is taken away when the text gets the focus. The cursor stays where the
// selection ended; the find's highlights stay.
TEST(SmallWindowsTest, HelpViewerShowsNoSelection)
{
    EnsureApp();
    CKivDlgHelp help;
    help.SetHelp(CKivHelpLogic::TITLE, CKivHelpLogic::BuildHelpText("Q7 | Velder Migrix", CStdPath("/tmp/x.cfg")));
    help.show();
    QApplication::processEvents();
    QTextEdit* pText = help.Text();
    EXPECT_GT(help.Find("option"), 0);
    const int nHighlights = help.HighlightCount();

    QTextCursor cursor = pText->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    pText->setTextCursor(cursor);
    EXPECT_FALSE(pText->textCursor().hasSelection());
    EXPECT_EQ(pText->textCursor().position(), 12);

    pText->setFocus();
    QTest::keyClick(pText, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pText, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(pText->textCursor().hasSelection());

    {
        const QSignalBlocker quiet(pText);
        pText->setTextCursor(cursor);
    }
    ASSERT_TRUE(pText->textCursor().hasSelection());
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(pText, &focus);
    EXPECT_FALSE(pText->textCursor().hasSelection());
    EXPECT_EQ(help.HighlightCount(), nHighlights);
}

TEST(SmallWindowsTest, AboutBoxShowsItsLines)
{
    EnsureApp();
    CKivDlgAbout about;
    about.Logic().m_applicationName = "Q7 | Velder Migrix";
    about.Logic().m_version = "1.0";
    about.Logic().m_nIconId = 128;
    about.Init();
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(Q(about.windowTitle()), "About Q7 | Velder Migrix");
    EXPECT_EQ(Q(about.Line(CKivDlgAbout::NAME_ID)->text()), "Q7 | Velder Migrix");
    EXPECT_EQ(Q(about.Line(CKivDlgAbout::VERSION_ID)->text()), "Version 1.0");
    EXPECT_EQ(Q(about.Line(CKivDlgAbout::PLATFORM_1_ID)->text()), "Built on:");
    EXPECT_EQ(Q(about.Line(CKivDlgAbout::PLATFORM_2_ID)->text()), "Q7 Software Platform");
    EXPECT_EQ(Q(about.Line(CKivDlgAbout::SHELL_ID)->text()), "[KIV 1.3]");
    EXPECT_EQ(about.Line(CKivDlgAbout::BUILD_ID)->text(), KivToQt(CKivAboutLogic::BuildLine()));
    SaveScreenshot(about, "about_box");
}

// The about box's link: blue and underlined; a target the desktop cannot
// open beeps and keeps the link colour; one it opens turns the link purple.
TEST(SmallWindowsTest, TheLinkControlBeepsOrTurnsVisited)
{
    EnsureApp();
    CKivDlgAbout about;
    about.Logic().m_applicationName = "Q7 | Velder Migrix";
    about.Logic().m_aboutTexts[2] = "https://portfolio.example/notes";
    about.Init();
    about.show();
    QApplication::processEvents();
    CKivStaticLink* pLink = about.Link();
    ASSERT_EQ(about.Line(CKivDlgAbout::LINK_ID), pLink);
    EXPECT_EQ(Q(pLink->text()), "https://portfolio.example/notes");
    EXPECT_TRUE(pLink->font().underline());
    std::vector<std::string> opened;
    int nBeeps = 0;
    bool bOpens = false;
    pLink->Open = [&](const QString& target) {
        opened.push_back(Q(target));
        return bOpens;
    };
    pLink->Beep = [&nBeeps] { ++nBeeps; };
    auto colour = [pLink] { return pLink->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(), QColor(0, 0, 255));

    QTest::mouseClick(pLink, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"https://portfolio.example/notes"});
    EXPECT_EQ(nBeeps, 1);
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    EXPECT_FALSE(pLink->Logic().IsVisited());

    bOpens = true;
    pLink->Logic().SetTarget("https://portfolio.example/other");
    QTest::mouseClick(pLink, Qt::LeftButton);
    EXPECT_EQ(opened.back(), "https://portfolio.example/other");
    EXPECT_EQ(nBeeps, 1);
    EXPECT_EQ(colour(), QColor(128, 0, 128));
    EXPECT_TRUE(pLink->Logic().IsVisited());

    // An empty link has nothing to open: a beep.
    CKivStaticLink empty;
    empty.Beep = [&nBeeps] { ++nBeeps; };
    empty.Open = [&opened](const QString&) {
        opened.push_back("empty");
        return true;
    };
    empty.resize(50, 20);
    QTest::mouseClick(&empty, Qt::LeftButton);
    EXPECT_EQ(nBeeps, 2);
    EXPECT_FALSE(empty.Logic().IsVisited());
}

// ---- the windows on a small screen ------------------------------------------------------

// Where a button of the window lies outside the window's own area (and so
// off a window that the toolkit made larger than asked): "text" per button.
std::vector<std::string> ButtonsCutOff(QWidget& window)
{
    std::vector<std::string> cut;
    for (QAbstractButton* pButton : window.findChildren<QAbstractButton*>())
    {
        if (pButton->window() != &window || !pButton->isVisible())
            continue;
        const QRect place(pButton->mapTo(&window, QPoint(0, 0)), pButton->size());
        if (!window.rect().contains(place))
            cut.push_back(Q(pButton->text()));
    }
    return cut;
}

// Every window of the program opens inside a screen of 1024 x 768 pixels,
// with all its buttons, at the scale factor this run has (the program's run
// of the windows tests has 1; the test below starts this one again with
// factor 2, where the screen offers 512 x 384). The option list dialogs and
// the switch list of Create I/O Structure open wide enough for their
// longest value, or as wide as the screen allows. Pictures of each window
// at each factor go to the screenshots.
TEST_F(SampleRunTest, EveryWindowFitsTheScreenAndOpensLargeEnoughForItsValues)
{
    const qreal dFactor = main->screen()->devicePixelRatio();
    const QRect area = main->screen()->availableGeometry();
    ASSERT_EQ(QRect(main->screen()->geometry().topLeft(), main->screen()->geometry().size() * dFactor),
              QRect(0, 0, 1024, 768));
    const std::string suffix = dFactor == 1 ? "_1024x768" : "_1024x768_scale_" + std::to_string(int(dFactor));
    const std::string path = std::string(KIV_SAMPLES_DIR) + "/portfolio/project.xml";
    // As wide as the screen allows: the frame leaves a few pixels at most.
    auto asWideAsTheScreen = [&area](const QWidget& window) {
        return window.frameGeometry().width() >= area.width() - 16;
    };
    auto check = [&](QWidget& window, const std::string& name) {
        QApplication::processEvents();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << name << ": " << frame.width() << "x" << frame.height() << " at " << frame.x() << "," << frame.y()
            << " on " << area.width() << "x" << area.height();
        EXPECT_EQ(ButtonsCutOff(window), std::vector<std::string>()) << name;
        SaveScreenshot(window, name + suffix);
    };
    // Each text fits the width it has, or the window is as wide as it can be.
    auto showsWhole = [&](QWidget& window, const QFontMetrics& metrics, const QString& text, int nWidth,
                          const std::string& name) {
        EXPECT_TRUE(metrics.horizontalAdvance(text) <= nWidth || asWideAsTheScreen(window))
            << name << ": '" << Q(text) << "' needs " << metrics.horizontalAdvance(text) << " of " << nWidth
            << " pixels";
    };

    // No name is cut while the Value column has room beside it, and no
    // value while the Name column has.
    auto columnsFitTheirTexts = [](const CKivOptionListCtrl& list, const std::string& name) {
        int nName = 0;
        int nValue = 0;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
        {
            const QTreeWidgetItem* pRow = list.topLevelItem(i);
            nName = std::max(nName, list.CellWidth(KivFromQt(pRow->text(2))));
            nValue = std::max(nValue, list.CellWidth(KivFromQt(pRow->text(3))));
        }
        ASSERT_GT(nName, 0) << name;
        const int nNameColumn = list.header()->sectionSize(2);
        const int nValueColumn = list.header()->sectionSize(3);
        EXPECT_FALSE(nNameColumn < nName && nValueColumn > nValue)
            << name << ": names need " << nName << " pixels of " << nNameColumn << ", values " << nValue << " of "
            << nValueColumn;
        EXPECT_FALSE(nValueColumn < nValue && nNameColumn > nName)
            << name << ": values need " << nValue << " pixels of " << nValueColumn << ", names " << nName << " of "
            << nNameColumn;
    };

    // The settings window's panes share the room: a tree pane wider than its
    // items leaves the list no name or value to cut, a list that cuts none
    // leaves the tree pane at least what its items need or what the list
    // does not need; each tree item the pane cuts shows whole in its tip.
    auto panesShareTheirRoom = [&](CKivWndSettings& settings, const std::string& name) {
        QApplication::processEvents();
        const QList<int> panes = settings.Splitter()->sizes();
        ASSERT_EQ(panes.size(), 2);
        CKivOptionTreeCtrl* pTree = settings.TreeCtrl();
        const CKivOptionListCtrl* pList = settings.ListCtrl();
        std::vector<std::string> cutRows;
        for (int i = 0; i < pList->topLevelItemCount(); ++i)
        {
            const QTreeWidgetItem* pRow = pList->topLevelItem(i);
            for (int nColumn : {2, 3})
                if (pList->CellWidth(KivFromQt(pRow->text(nColumn))) > pList->header()->sectionSize(nColumn))
                    cutRows.push_back(Q(pRow->text(nColumn)));
        }
        const int nTree = pTree->ContentWidth();
        EXPECT_TRUE(panes[0] <= nTree || cutRows.empty())
            << name << ": the tree pane has " << panes[0] << " pixels for items of " << nTree << ", the list cuts '"
            << cutRows.front() << "'";
        EXPECT_TRUE(panes[0] >= nTree || !cutRows.empty() || panes[1] <= pList->ContentWidth())
            << name << ": the tree pane has " << panes[0] << " pixels for items of " << nTree
            << " and the list cuts nothing in " << panes[1];
        int nCut = 0;
        for (QTreeWidgetItemIterator it(pTree); *it != nullptr; ++it)
        {
            // Items in a closed branch have no place.
            const QRect place = pTree->visualItemRect(*it);
            const int nNeed = pTree->sizeHintForIndex(pTree->indexFromItem(*it)).width();
            if (place.isEmpty() || nNeed <= place.width())
                continue;
            ++nCut;
            EXPECT_EQ(Q((*it)->toolTip(0)), Q((*it)->text(0))) << name << ": a cut item's tip";
        }
        std::cout << name << ": " << nCut << " tree items cut, panes " << panes[0] << " and " << panes[1] << "\n";
    };

    // Every branch of the settings window's tree open: each item whole in
    // the tree pane, unless the pane has half the window already. Each group
    // of the tree selected: its names whole in the list's Name column, or
    // the Value column down to a third of the two (or to what its values
    // need), and no column cuts while the other has room.
    auto settingsShowTheirTextsWhole = [&](CKivWndSettings& settings, const std::string& picture) {
        CKivOptionTreeCtrl* pTree = settings.TreeCtrl();
        std::vector<QTreeWidgetItem*> items;
        for (size_t nBefore = 1; nBefore != items.size();)
        {
            nBefore = items.size();
            pTree->expandAll();
            QApplication::processEvents();
            items.clear();
            for (QTreeWidgetItemIterator it(pTree); *it != nullptr; ++it)
                items.push_back(*it);
        }
        ASSERT_GT(items.size(), 30u);
        SaveScreenshot(settings, "settings_window_open" + picture);
        panesShareTheirRoom(settings, "settings_window_open" + picture);
        const QList<int> panes = settings.Splitter()->sizes();
        ASSERT_EQ(panes.size(), 2);
        const bool bHalf = panes[0] >= (panes[0] + panes[1]) / 2;
        // The view's own measure: its widest item with its indentation,
        // picture, text and margins.
        const int nItems = static_cast<QAbstractItemView*>(pTree)->sizeHintForColumn(0);
        EXPECT_TRUE(nItems <= pTree->viewport()->width() || bHalf)
            << "tree: the items need " << nItems << " pixels of " << pTree->viewport()->width() << "; the panes are "
            << panes[0] << " and " << panes[1];
        const QFontMetrics metrics = pTree->fontMetrics();
        CKivOptionListCtrl* pList = settings.ListCtrl();
        for (QTreeWidgetItem* pItem : items)
        {
            pTree->setCurrentItem(pItem);
            QApplication::processEvents();
            const std::string group = Q(settings.StatusText());
            int nName = 0;
            int nValue = 0;
            for (int i = 0; i < pList->topLevelItemCount(); ++i)
            {
                nName = std::max(nName, metrics.horizontalAdvance(pList->topLevelItem(i)->text(2)));
                nValue = std::max(nValue, metrics.horizontalAdvance(pList->topLevelItem(i)->text(3)));
            }
            const int nNameColumn = pList->header()->sectionSize(2);
            const int nValueColumn = pList->header()->sectionSize(3);
            const int nBoth = nNameColumn + nValueColumn;
            EXPECT_TRUE(nName + 8 <= nNameColumn || 3 * nValueColumn <= nBoth + 2)
                << group << ": names need " << nName << " pixels of " << nNameColumn << ", values " << nValue << " of "
                << nValueColumn;
            columnsFitTheirTexts(*pList, "settings_window " + group);
        }
    };

    // A new project's settings at their top level, then the sample's.
    Key(Qt::Key_V);
    ASSERT_TRUE(main->Settings()->isVisible());
    SaveScreenshot(*main->Settings(), "settings_window_new" + suffix);
    panesShareTheirRoom(*main->Settings(), "settings_window_new" + suffix);
    Key(Qt::Key_V);
    ASSERT_TRUE(main->Logic().LoadProject(CStdPath(path.c_str())));
    QApplication::processEvents();

    check(*main, "main_dialog");
    Key(Qt::Key_V);
    check(*main->Settings(), "settings_window");
    columnsFitTheirTexts(*main->Settings()->ListCtrl(), "settings_window");
    settingsShowTheirTextsWhole(*main->Settings(), suffix);
    main->Settings()->hide();

    // The progress dialog with a deep folder and a long file name.
    CKivDlgProgress* pProgress = main->Progress();
    pProgress->show();
    const QString folder =
        QString::fromStdString(KIV_SAMPLES_DIR) + "/portfolio/2.1 - COBOL Expanded/accounts/receivable/nightly/batch/";
    CKivProgressLogic& progress = pProgress->Logic();
    progress.m_directory = CStdString(folder.toStdString().c_str());
    progress.m_fileName = "CUSTOMER-ACCOUNT-RECEIVABLE-NIGHTLY-BATCH-SETTLEMENT.cbl";
    progress.m_jobName = "Produce Java - Conversion of the COBOL models to Java classes";
    pProgress->Label(30044)->setText(folder);
    pProgress->Label(30045)->setText(KivToQt(progress.m_fileName));
    pProgress->Label(30049)->setText(KivToQt(progress.m_jobName));
    check(*pProgress, "progress_dialog");
    EXPECT_TRUE(pProgress->Button(1)->isVisible());
    pProgress->hide();

    // The option list dialogs: every value whole where the screen allows.
    int nDialogs = 0;
    for (const auto& [nCommand, name] :
         std::vector<std::pair<int, std::string>>{{KIVCMD_OPTIONS, "option_list_dialog"},
                                                  {KIVCMD_INPUT, "option_list_input_dialog"},
                                                  {KIVCMD_OUTPUT, "option_list_output_dialog"}})
    {
        WhenModal(
            [&, name = name](QWidget* pWidget) {
                auto* pDialog = dynamic_cast<CKivDlgOptionList*>(pWidget);
                if (pDialog == nullptr)
                    return;
                ++nDialogs;
                check(*pDialog, name);
                CKivOptionListCtrl* pList = pDialog->ListCtrl();
                columnsFitTheirTexts(*pList, name);
                for (int i = 0; i < pList->topLevelItemCount(); ++i)
                {
                    const QTreeWidgetItem* pRow = pList->topLevelItem(i);
                    // The cell keeps a few pixels of margin on each side.
                    showsWhole(*pDialog, pList->fontMetrics(), pRow->text(3), pList->header()->sectionSize(3) - 8,
                               name);
                    showsWhole(*pDialog, pList->fontMetrics(), pRow->text(2), pList->header()->sectionSize(2) - 8,
                               name);
                }
                pDialog->reject();
            },
            main.get());
        Action(nCommand)->trigger();
    }
    EXPECT_EQ(nDialogs, 3);

    // Create I/O Structure: each directory whole beside its picture.
    bool bSwitchList = false;
    WhenModal(
        [&](QWidget* pWidget) {
            auto* pDialog = dynamic_cast<CKivDlgSwitchList*>(pWidget);
            if (pDialog == nullptr)
                return;
            bSwitchList = true;
            check(*pDialog, "create_io_structure");
            QListWidget* pList = pDialog->findChild<QListWidget*>();
            ASSERT_GT(pList->count(), 0);
            // No row is wider than the list: nothing to scroll sideways.
            EXPECT_TRUE(pList->horizontalScrollBar()->maximum() == 0 || asWideAsTheScreen(*pDialog))
                << "create_io_structure: rows " << pList->sizeHintForColumn(0) << " pixels wide in a list of "
                << pList->viewport()->width();
            pDialog->reject();
        },
        main.get());
    Action(KIVCMD_CREATE_IO)->trigger();
    EXPECT_TRUE(bSwitchList);

    // The other dialogs the menu opens.
    for (const auto& [nCommand, name] : std::vector<std::pair<int, std::string>>{
             {KIVCMD_PROPERTIES, "properties_dialog"}, {KIVCMD_ABOUT, "about_box"}})
    {
        bool bShown = false;
        WhenModal(
            [&, name = name](QWidget* pWidget) {
                bShown = true;
                check(*pWidget, name);
                static_cast<QDialog*>(pWidget)->reject();
            },
            main.get());
        Action(nCommand)->trigger();
        EXPECT_TRUE(bShown) << name;
    }
    Action(KIVCMD_HELP)->trigger();
    check(*main->Help(), "help_viewer");
    main->Help()->hide();

    CKivDlgEditOption edit(main.get());
    edit.SetHost(&host);
    const int nQueries = project.GetOptionTree().FindNode(CKivOptionPath("\\Configuration\\Queries\\"));
    ASSERT_GE(nQueries, 0);
    edit.SetOption(&project.GetOptionTree(), nQueries, false);
    edit.Initialise();
    edit.show();
    check(edit, "edit_option_path");
    edit.hide();
    CKivDlgDirBrowser browser(main.get());
    browser.Initialise();
    browser.show();
    check(browser, "directory_browser");
}

// The scale factor is read once, when the toolkit starts: the windows at
// a factor of 2 are shown by this program started again with it.
TEST(ScaledScreenTest, AtAScaleFactorOfTwoEveryWindowFitsTheScreen)
{
    migrix_test::TempDir temp;
    std::vector<std::string> variables;
    for (char** p = environ; *p != nullptr; ++p)
    {
        const std::string variable(*p);
        if (variable.rfind("QT_SCALE_FACTOR=", 0) != 0)
            variables.push_back(variable);
    }
    variables.emplace_back("QT_SCALE_FACTOR=2");
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SampleRunTest.EveryWindowFitsTheScreenAndOpensLargeEnoughForItsValues";
    char* argv[] = {const_cast<char*>(program.c_str()), filter.data(), nullptr};
    const std::string outPath = temp / "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string out = migrix_test::ReadBytes(outPath);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// Runs program with args in folder, its environment the test's with the
// given variables replaced or added; returns the exit code (-1 when it did
// not end normally) and fills the standard error's text.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& setVariables, const std::filesystem::path& folder, std::string& err)
{
    std::vector<std::string> variables;
    for (char** p = environ; *p != nullptr; ++p)
    {
        const std::string variable(*p);
        bool replaced = false;
        for (const std::string& set : setVariables)
            replaced = replaced || variable.rfind(set.substr(0, set.find('=') + 1), 0) == 0;
        if (!replaced)
            variables.push_back(variable);
    }
    variables.insert(variables.end(), setVariables.begin(), setVariables.end());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> texts = {program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const std::string errPath = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    err = migrix_test::ReadBytes(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The window toolkit is the desktop module's alone: a batch start of the
// program does not load it, and a start for the main dialog without the
// module beside the program says which file it could not load and fails.
TEST(DesktopProgramE2ETest, TheToolkitIsLoadedFromTheDesktopModuleOnly)
{
    migrix_test::TempDir temp;
    const std::string program = temp / "VelderMigrix";
    std::filesystem::copy_file(KIV_MAIN_APP, program);
    const std::string config = "XDG_CONFIG_HOME=" + (temp / "config").string();

    // The loader lists every library it loads.
    std::string err;
    EXPECT_EQ(RunProgram(program, {"--help"}, {"LD_DEBUG=libs", config}, temp.Path(), err), 0);
    EXPECT_NE(err.find("libc.so"), std::string::npos) << err;
    EXPECT_EQ(err.find("libQt6"), std::string::npos) << err;

    const std::string module = (temp / std::filesystem::path(KIV_DESKTOP_MODULE).filename()).string();
    EXPECT_EQ(RunProgram(program, {}, {"QT_QPA_PLATFORM=offscreen", config}, temp.Path(), err), 2);
    EXPECT_NE(err.find("The desktop module '" + module + "' could not be loaded: "), std::string::npos) << err;
    EXPECT_NE(err.find("Usage: VelderMigrix [--help] PROJECT-FILE\n"), std::string::npos) << err;
}

// The program without arguments, under the offscreen platform: the main
// dialog opens the sample project, runs it and closes, driven by its
// demonstration script.
TEST(DesktopProgramE2ETest, StartsWithoutArgumentsOpensRunsAndClosesTheSampleProject)
{
    migrix_test::TempDir temp;
    std::string program = temp / "VelderMigrix";
    std::filesystem::copy_file(KIV_MAIN_APP, program);
    std::filesystem::copy_file(KIV_DESKTOP_MODULE, temp / std::filesystem::path(KIV_DESKTOP_MODULE).filename());
    const std::string sample = edition_test::CopySamplePortfolio(temp) / "project.xml";
    const std::string picture = temp / "progress.png";

    std::vector<std::string> variables;
    for (char** p = environ; *p != nullptr; ++p)
    {
        const std::string variable(*p);
        if (variable.rfind("QT_QPA_PLATFORM=", 0) != 0 && variable.rfind("KIV_GUI_SCRIPT=", 0) != 0 &&
            variable.rfind("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    variables.push_back("XDG_CONFIG_HOME=" + (temp / "config").string());
    variables.push_back("KIV_GUI_SCRIPT=open=" + sample + ";answer=no;command=30521;wait;progress-screenshot=" +
                        picture + ";print;progress-done;wait;command=1");
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string outPath = temp / "stdout.txt";
    const std::string errPath = temp / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, temp.Path().c_str());
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    int status = 0;
    if (!migrix_test::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::milliseconds(20)))
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "waited " << migrix_test::kHangLimit.count()
               << " s for the program to open, run and close the sample project; it did not end:\n"
               << migrix_test::ReadBytes(outPath);
    }
    ASSERT_TRUE(WIFEXITED(status));
    // The sample runs without errors (warnings only): exit code 0.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = migrix_test::ReadBytes(outPath);
    const std::string err = migrix_test::ReadBytes(errPath);
    EXPECT_NE(out.find("Title: Q7 | Velder Migrix - project.xml\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Starting application (20 jobs)...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopping job 'Patch Java'...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped (warnings: "), std::string::npos) << out;
    // The client project writes its CSV log, so Done asks nothing.
    EXPECT_EQ(err.find("Quit without saving log file?"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(picture));
    // Done wrote the recent-projects file with the opened project.
    const std::string recent = migrix_test::ReadBytes(temp / "config" / "VelderMigrix" / "VelderMigrix.cfg");
    EXPECT_NE(recent.find("project.xml"), std::string::npos) << recent;
    EXPECT_EQ(recent.find("[Default]"), std::string::npos);
}

} // namespace
