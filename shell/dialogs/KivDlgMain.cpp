/*
 * Joins the main dialog's widgets to a CKivMainLogic. Buttons, shortcuts, menu actions, Escape and
 * the close box become OnCommand calls on the logic, which works the window through the
 * IKivMainView methods implemented here. What the window shows is read back from the logic: Update
 * copies title, button states and menus after a change. SetProject has to come before Create,
 * which fills the window for the first time. The settings, progress and help windows live as long
 * as the dialog, while the option list, switch list, properties and about dialogs are built on the
 * stack for one run.
 */
#include "shell/dialogs/KivDlgMain.h"

#include "shell/core/KivProject.h"
#include "shell/dialogs/KivDlgAbout.h"
#include "shell/dialogs/KivDlgHelp.h"
#include "shell/dialogs/KivDlgOptionList.h"
#include "shell/dialogs/KivDlgProgress.h"
#include "shell/dialogs/KivDlgProperties.h"
#include "shell/dialogs/KivDlgSwitchList.h"
#include "shell/dialogs/KivHelpLogic.h"
#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivOptionListCtrl.h"
#include "shell/dialogs/KivOptionTreeCtrl.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"
#include "shell/dialogs/KivWndSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The main window's picture (bitmap 3000 or the application's): the
// program's icon large, on a band of the desktop's highlight colour.
QPixmap Picture(const QWidget& widget, int nIconId)
{
    // The 32 pixel icon sits in the middle of the 96 by 64 band: (96 - 32) / 2 = 32 across and (64
    // - 32) / 2 = 16 down.
    QPixmap pixmap(96, 64);
    pixmap.fill(widget.palette().color(QPalette::Highlight).lighter(170));
    QPainter painter(&pixmap);
    painter.drawPixmap(32, 16, KivIconPixmap(nIconId, 32));
    return pixmap;
}

} // namespace

// Builds the controls first and hands the view to the logic last, since Update looks up buttons
// that must exist by then. The menu bar stays empty until Create runs Update.
CKivDlgMain::CKivDlgMain(QWidget* pParent) : QDialog(pParent), m_host(this)
{
    setWindowTitle(CKivMainLogic::CAPTION);
    auto* pLayout = new QVBoxLayout(this);
    m_pMenuBar = new QMenuBar(this);
    pLayout->setMenuBar(m_pMenuBar);

    auto* pTop = new QHBoxLayout;
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QString::number(ICON_ID));
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName(QString::number(PICTURE_ID));
    m_pDescription = new QLabel("Project description", this);
    m_pDescription->setObjectName(QString::number(DESCRIPTION_ID));
    m_pDescription->setWordWrap(true);
    pTop->addWidget(m_pIcon, 0, Qt::AlignTop);
    pTop->addWidget(m_pDescription, 1);
    pTop->addWidget(m_pPicture);
    pLayout->addLayout(pTop, 1);

    auto* pButtons = new QHBoxLayout;
    for (const SKivMainButton& button : m_logic.GetButtons())
    {
        auto* pButton = new QPushButton(KivToQt(button.text), this);
        // The id as object name is what Button() searches for.
        pButton->setObjectName(QString::number(button.nId));
        // Without this, a focused button would take over Enter from Execute, the default button.
        pButton->setAutoDefault(false);
        // Copied so that the lambda holds the number itself: the loop's reference is gone when the
        // click comes.
        const int nId = button.nId;
        connect(pButton, &QPushButton::clicked, this, [this, nId] { m_logic.OnCommand(nId); });
        if (nId == KIVBTN_EXECUTE)
            pButtons->addStretch(1);
        pButtons->addWidget(pButton);
    }
    // The logic's button list has to hold KIVBTN_EXECUTE: the pointer is used unchecked, here and
    // in Update.
    Button(KIVBTN_EXECUTE)->setDefault(true);
    pLayout->addLayout(pButtons);

    for (const SKivAccelerator& accelerator : CKivMainLogic::ACCELERATORS)
    {
        auto* pShortcut = new QShortcut(QKeySequence(accelerator.key), this);
        pShortcut->setObjectName(accelerator.key);
        const int nCommand = accelerator.nCommand;
        connect(pShortcut, &QShortcut::activated, this, [this, nCommand] { m_logic.OnCommand(nCommand); });
    }

    // A window of its own beside the dialog, but the dialog's child: the
    // program runs the dialog modally, and a window outside it would be
    // blocked for as long as the program runs.
    m_pSettings = new CKivWndSettings(this);
    m_pProgress = new CKivDlgProgress(this);
    m_pHelp = new CKivDlgHelp(this);

    // m_pHost still points to the dialog's own m_host here; SetHost can replace it later.
    m_logic.SetHost(m_pHost);
    m_logic.SetView(this);
    m_logic.SetSettings(&m_pSettings->Logic());
    KivOpenOnScreen(*this, 460, 200);
}

// Qt deletes child widgets in the base class destructor, after m_logic and m_host are gone. The
// settings and progress windows were given pointers to both, so they are deleted here while these
// still exist. The logic lets go of the view and the settings first, so that it cannot call into a
// window being torn down.
CKivDlgMain::~CKivDlgMain()
{
    m_logic.SetView(nullptr);
    m_logic.SetSettings(nullptr);
    // The progress dialog waits for a worker that may still run.
    delete m_pProgress;
    m_pProgress = nullptr;
    delete m_pSettings;
    m_pSettings = nullptr;
}

void CKivDlgMain::SetProject(CKivProject* pProject, int nIconId, int nBitmapId)
{
    // The logic takes the project before the two windows, which receive the logic along with it.
    m_logic.SetProject(pProject, nIconId, nBitmapId);
    m_pSettings->SetProject(pProject, &m_logic);
    m_pProgress->SetProject(pProject, &m_logic);
}

void CKivDlgMain::SetHost(IKivDialogHost* pHost)
{
    // Null selects the dialog's own host, so m_pHost is never null. The option list dialog picks
    // up m_pHost when it is run, so it needs no update here.
    m_pHost = pHost != nullptr ? pHost : &m_host;
    m_logic.SetHost(m_pHost);
    m_pSettings->SetHost(m_pHost);
    m_pProgress->SetHost(m_pHost);
}

// Loads the images, lets the logic open its project, then fills the window from the logic. On
// false the rest is skipped: icon, description, menu and help text stay unset.
bool CKivDlgMain::Create(const CStdString& appName)
{
    m_pSettings->InitImages();
    if (!m_logic.Create(appName))
        return false;
    // There may be no project even on success; the help text then carries the application's name.
    const CKivProject* pProject = m_logic.GetProject();
    m_pHelp->SetHelp(CKivHelpLogic::TITLE,
                     CKivHelpLogic::BuildHelpText(pProject != nullptr ? pProject->GetName() : appName,
                                                  m_logic.Recent().GetFilePath()));
    setWindowIcon(KivIcon(m_logic.GetIconId()));
    m_pIcon->setPixmap(KivIconPixmap(m_logic.GetIconId(), 32));
    m_pPicture->setPixmap(Picture(*this, m_logic.GetIconId()));
    m_pDescription->setText(KivToQt(m_logic.GetDescription()));
    Update(KIVMAIN_TITLE | KIVMAIN_BUTTONS | KIVMAIN_MENU | KIVMAIN_FOCUS);
    return true;
}

QPushButton* CKivDlgMain::Button(int nId) const
{
    return findChild<QPushButton*>(QString::number(nId));
}

QAction* CKivDlgMain::Action(int nCommand) const
{
    const auto it = m_actions.find(nCommand);
    return it != m_actions.end() ? it->second : nullptr;
}

// Builds the whole menu bar anew from the logic's menus, as the recent projects, check marks and
// enabled states may all have changed.
void CKivDlgMain::BuildMenu()
{
    m_pMenuBar->clear();
    // Emptied along with the bar: emplace does not replace an entry, so an old action would
    // otherwise stay in the map for its command.
    m_actions.clear();
    // A std::function, because the lambda calls itself for submenus. Capturing it by reference is
    // enough, as it is only called inside this method.
    std::function<void(QMenu*, const std::vector<SKivMainMenuItem>&)> fill;
    fill = [this, &fill](QMenu* pMenu, const std::vector<SKivMainMenuItem>& items) {
        for (const SKivMainMenuItem& item : items)
        {
            // Children decide first: an item that has them becomes a submenu, and its own command
            // is not connected. Only an item without children and with command 0 is a separator.
            if (!item.items.empty())
            {
                QMenu* pSubmenu = pMenu->addMenu(KivToQt(item.text));
                pSubmenu->setToolTipsVisible(true);
                fill(pSubmenu, item.items);
                continue;
            }
            if (item.nCommand == 0)
            {
                pMenu->addSeparator();
                continue;
            }
            // The key after the tab is only shown (the menu draws it in its
            // key column): the shortcut belongs to the dialog alone, so
            // each key is registered once, wherever the focus is.
            QAction* pAction = pMenu->addAction(KivToQt(item.text));
            pAction->setEnabled(item.bEnabled);
            // Only a checked item is made checkable; the others carry no check mark. The next
            // rebuild takes the state from the logic again.
            pAction->setCheckable(item.bChecked);
            pAction->setChecked(item.bChecked);
            if (!item.tip.IsEmpty())
                pAction->setToolTip(KivToQt(item.tip));
            const int nCommand = item.nCommand;
            connect(pAction, &QAction::triggered, this, [this, nCommand] { m_logic.OnCommand(nCommand); });
            // If a command appears in several menus, the first action is kept, and that is the one
            // Action() returns.
            m_actions.emplace(nCommand, pAction);
        }
    };
    for (const SKivMainMenu& menu : m_logic.GetMenus())
        fill(m_pMenuBar->addMenu(KivToQt(menu.title)), menu.items);
}

// Copies the parts named by the bits of nWhat from the logic to the widgets. Title, buttons and
// menu overlap: each of these bits renews both the menu and the button states, so a caller that
// passes KIVMAIN_BUTTONS alone gets a new menu too.
void CKivDlgMain::Update(int nWhat)
{
    if (nWhat & KIVMAIN_TITLE)
    {
        setWindowTitle(KivToQt(m_logic.GetTitle()));
        setToolTip(KivToQt(m_logic.GetPropertiesText()));
    }
    if (nWhat & (KIVMAIN_BUTTONS | KIVMAIN_MENU | KIVMAIN_TITLE))
    {
        BuildMenu();
        for (const SKivMainButton& button : m_logic.GetButtons())
        {
            QPushButton* pButton = Button(button.nId);
            pButton->setEnabled(button.bEnabled);
            pButton->setToolTip(KivToQt(button.tip));
        }
    }
    // Comes after the buttons are enabled, because a disabled widget does not take the focus.
    if (nWhat & KIVMAIN_FOCUS)
        Button(KIVBTN_EXECUTE)->setFocus();
}

void CKivDlgMain::ShowSettingsWindow(bool bShow)
{
    if (bShow)
    {
        m_pSettings->show();
        m_pSettings->raise();
        // Raising only changes the stacking; activating asks for the keyboard, which the tree's
        // setFocus needs to take effect.
        m_pSettings->activateWindow();
        m_pSettings->TreeCtrl()->setFocus();
    }
    else
        m_pSettings->hide();
    // Set only while RunOptionDialog is inside its loop, from where this method can still be
    // reached.
    if (m_pOptionRun != nullptr)
        m_pOptionRun->Restack();
    // Refreshes the buttons and, through the shared branch in Update, the menu as well.
    Update(KIVMAIN_BUTTONS);
}

bool CKivDlgMain::IsSettingsWindowVisible() const
{
    return m_pSettings->isVisible();
}

void CKivDlgMain::FocusSettingsPane(int nPane)
{
    // Pane 0 is the tree; every other number means the list.
    if (nPane == 0)
    {
        m_pSettings->TreeCtrl()->setFocus();
        return;
    }
    // The row is selected in the logic, then Sync carries the selection to the control before it
    // gets the focus.
    m_pSettings->Logic().List().SelectRow(0);
    m_pSettings->ListCtrl()->Sync(KIVLIST_SELECTION);
    m_pSettings->ListCtrl()->setFocus();
}

// True means applied, but also that there was nothing to show: a failed Init is not reported as a
// cancel.
bool CKivDlgMain::RunOptionDialog(bool bTabs, int nType, int nSubtype)
{
    if (OnOptionDialog)
        return OnOptionDialog(bTabs, nType, nSubtype);
    CKivDlgOptionList dialog(bTabs, this);
    // Given before Init, so that a message from Init already goes through the host in use.
    dialog.SetHost(m_pHost);
    dialog.Logic().SetProject(m_logic.GetProject(), &m_logic, nType, nSubtype, bTabs);
    if (!dialog.Init())
        return true;
    // Modal to this dialog only, in front of the settings window, which
    // stays usable for browsing (it is read-only meanwhile).
    KivOwnedDialogRun run(*this, dialog, *m_pSettings);
    // Points to a local object, so it has to be null again before this method returns.
    m_pOptionRun = &run;
    const int nResult = run.Exec();
    m_pOptionRun = nullptr;
    return nResult == QDialog::Accepted;
}

bool CKivDlgMain::RunSwitchList(CKivSwitchListLogic& list)
{
    // Declared before the dialog so that it is destroyed after it, when the dialog is already
    // gone.
    const KivFocusReturn back;
    CKivDlgSwitchList dialog(this);
    // The dialog works on a copy. Cancel leaves the caller's list untouched, and Accepted brings
    // back only m_states.
    dialog.Logic() = list;
    dialog.Init();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    list.m_states = dialog.Logic().m_states;
    return true;
}

void CKivDlgMain::RunProperties(CKivPropertiesLogic& properties)
{
    const KivFocusReturn back;
    CKivDlgProperties dialog(this);
    dialog.Logic() = properties;
    dialog.Refill();
    dialog.exec();
    // Copied back whatever the result of exec, unlike the switch list, which is copied only when
    // accepted.
    properties = dialog.Logic();
}

void CKivDlgMain::ShowHelp()
{
    m_pHelp->show();
    m_pHelp->raise();
}

void CKivDlgMain::ShowAbout()
{
    const KivFocusReturn back;
    CKivDlgAbout dialog(this);
    // Without a project the name, version and about texts keep the defaults of the dialog's logic;
    // the icon is set either way.
    if (const CKivProject* pProject = m_logic.GetProject())
    {
        dialog.Logic().m_applicationName = pProject->GetName();
        dialog.Logic().m_version = pProject->GetVersion();
        for (int i = 0; i < 4; ++i)
            dialog.Logic().m_aboutTexts[i] = pProject->GetAboutText(i);
    }
    dialog.Logic().m_nIconId = m_logic.GetIconId();
    dialog.Init();
    dialog.exec();
}

void CKivDlgMain::StartProgress()
{
    m_pProgress->Start();
}

void CKivDlgMain::EndDialog()
{
    // Set before anything is hidden, so that a close event from here on is accepted instead of
    // becoming another exit command.
    m_bEnding = true;
    m_pSettings->hide();
    m_pHelp->hide();
    m_pProgress->hide();
    QDialog::done(QDialog::Accepted);
}

// Qt calls this for Escape. QDialog::reject is not called, so the dialog stays open until the
// logic calls EndDialog.
void CKivDlgMain::reject()
{
    m_logic.OnCommand(KIVID_CANCEL);
}

void CKivDlgMain::accept()
{
    m_logic.OnCommand(KIVID_OK);
}

void CKivDlgMain::closeEvent(QCloseEvent* pEvent)
{
    if (m_bEnding)
    {
        pEvent->accept();
        return;
    }
    // Ignoring the event keeps the window open; if the logic agrees to exit, EndDialog closes it.
    pEvent->ignore();
    // Disabled while an option list dialog runs: its close box waits too.
    if (isEnabled())
        m_logic.OnCommand(KIVCMD_EXIT);
}

void CKivDlgMain::changeEvent(QEvent* pEvent)
{
    // The test below also passes for other state changes, such as maximising during a run; show()
    // then does nothing to a dialog that is already visible.
    QDialog::changeEvent(pEvent);
    // Restored during a run: the progress dialog comes back with the window.
    if (pEvent->type() == QEvent::WindowStateChange && !isMinimized() && m_logic.IsRunning())
        m_pProgress->show();
}
