// CKivDlgMain: the main dialog over CKivMainLogic.
//
// The menu bar (File, View, Settings, Project, Tools, Help, with the
// recent-projects submenu), the accelerators Ctrl+O, S, X, V, D and G, the
// project's icon, picture and description, and the Cancel, Defaults,
// Execute and Done buttons. It owns the settings window (a window of its
// own), the progress dialog and the help viewer (created once, hidden), and
// runs the option list, properties, switch list and about dialogs modally
// for its logic; the option list dialogs are modal to this dialog only, so
// the settings window stays open for browsing beside them. Escape runs
// Cancel; the close box runs Done.
#pragma once

#include "shell/dialogs/KivMainLogic.h"
#include "shell/dialogs/KivQtDialogHost.h"

#include <QDialog>

#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class CKivDlgHelp;
class CKivDlgProgress;
class CKivWndSettings;
class KivOwnedDialogRun;

class CKivDlgMain : public QDialog, public IKivMainView
{
public:
    // Control ids (the object names of the icon, the picture and the
    // description).
    static constexpr int ICON_ID = 30048;
    static constexpr int PICTURE_ID = 30040;
    static constexpr int DESCRIPTION_ID = 30043;

    explicit CKivDlgMain(QWidget* pParent = nullptr);
    ~CKivDlgMain() override;

    CKivMainLogic& Logic() noexcept { return m_logic; }
    // Before Create: the project and the ids of its icon and picture.
    void SetProject(CKivProject* pProject, int nIconId, int nBitmapId);
    // Questions, messages and browsers of every window (the dialog's own Qt
    // host unless another is given).
    void SetHost(IKivDialogHost* pHost);
    // The recent-projects file, the start-up project, the help text; false
    // when a command-line project could not be opened.
    bool Create(const CStdString& appName);

    CKivWndSettings* Settings() const noexcept { return m_pSettings; }
    CKivDlgProgress* Progress() const noexcept { return m_pProgress; }
    CKivDlgHelp* Help() const noexcept { return m_pHelp; }
    QMenuBar* MenuBar() const noexcept { return m_pMenuBar; }
    QPushButton* Button(int nId) const;
    // The menu action of a command (null when the menu has none).
    QAction* Action(int nCommand) const;
    QLabel* Description() const noexcept { return m_pDescription; }

    // Replaces the modal dialogs the logic opens (tests); unset runs them.
    std::function<bool(bool bTabs, int nType, int nSubtype)> OnOptionDialog;

    // ---- IKivMainView ----------------------------------------------------------------------
    void ShowSettingsWindow(bool bShow) override;
    bool IsSettingsWindowVisible() const override;
    void FocusSettingsPane(int nPane) override;
    bool RunOptionDialog(bool bTabs, int nType, int nSubtype) override;
    bool RunSwitchList(CKivSwitchListLogic& list) override;
    void RunProperties(CKivPropertiesLogic& properties) override;
    void ShowHelp() override;
    void ShowAbout() override;
    void StartProgress() override;
    void EndDialog() override;
    void Update(int nWhat) override;

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void BuildMenu();

    CKivMainLogic m_logic;
    CKivQtDialogHost m_host;
    IKivDialogHost* m_pHost = &m_host;
    CKivWndSettings* m_pSettings = nullptr;
    CKivDlgProgress* m_pProgress = nullptr;
    CKivDlgHelp* m_pHelp = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QLabel* m_pIcon = nullptr;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pDescription = nullptr;
    std::map<int, QAction*> m_actions;
    bool m_bEnding = false;
    // The option list dialog that runs, to keep in front of the settings
    // window when that is shown or hidden meanwhile; null when none runs.
    KivOwnedDialogRun* m_pOptionRun = nullptr;
};
