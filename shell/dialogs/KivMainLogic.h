// CKivMainLogic: the main dialog without the toolkit.
//
// The main dialog is the program's window for as long as it runs: it opens,
// saves and resets the project, carries out the menu, its accelerators and
// the four buttons, opens the option dialogs, the I/O structure check, the
// properties, help and about boxes, keeps the recent-projects list and its
// file, and starts runs through the progress dialog. It is also the owner
// that receives the requests of the settings window, its controls, the
// option list dialogs and the progress dialog (KIVWM_*), as a receiver
// whose queue KivSendToOwner drains at once.
//
// Questions and messages go through the dialog host; the windows it opens
// and what it shows go through the view (IKivMainView), so tests drive this
// class with a recording host and view.
//
// During a run the worker thread reads the option tree without a lock, so
// from Execute until the run has ended every command that changes the tree
// (new, open, recent, defaults, the option dialogs, array edits, Execute
// itself) is disabled, the settings window is read-only, and the dialog
// cannot be left. Cancel and Done stay disabled until the progress dialog
// is closed with its Done.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivRecentProjects.h"
#include "shell/core/KivRunTimeReceiver.h"
#include "shell/dialogs/KivDialogHost.h"

#include <vector>

class CKivProject;
class CKivPropertiesLogic;
class CKivSettingsLogic;
class CKivSwitchListLogic;
class IKivDialogHost;

// Commands of the main menu and ids of the buttons.
enum : int
{
    KIVBTN_DEFAULTS = 30001,
    KIVBTN_EXECUTE = 30003,
    KIVCMD_CLOSE_PROJECT = 30500,
    KIVCMD_EXIT = 30501,
    KIVCMD_NEW_PROJECT = 30502,
    KIVCMD_OPEN_PROJECT = 30503,
    KIVCMD_RECENT_FIRST = 30504,
    KIVCMD_RECENT_LAST = 30513,
    KIVCMD_SAVE_PROJECT = 30514,
    KIVCMD_SAVE_AS = 30515,
    KIVCMD_ABOUT = 30516,
    KIVCMD_HELP = 30517,
    KIVCMD_EXECUTE = 30521,
    KIVCMD_DEFAULTS = 30522,
    KIVCMD_INPUT = 30523,
    KIVCMD_IO = 30524,
    KIVCMD_OPTIONS = 30525,
    KIVCMD_OUTPUT = 30526,
    KIVCMD_CHECK_IO = 30527,
    KIVCMD_CREATE_IO = 30528,
    KIVCMD_SETTINGS = 30529,
    KIVCMD_PROPERTIES = 30530
};

// What the view must update.
enum : int
{
    KIVMAIN_TITLE = 1,      // window title, tooltip, description
    KIVMAIN_BUTTONS = 2,    // enabled states of buttons and menu items
    KIVMAIN_MENU = 4,       // the recent-projects submenu
    KIVMAIN_FOCUS = 8       // keyboard focus to the Execute button
};

struct SKivMainMenuItem
{
    int nCommand = 0; // 0: a separator, or a submenu when items is not empty
    CStdString text;
    bool bEnabled = true;
    bool bChecked = false;
    std::vector<SKivMainMenuItem> items;
    CStdString tip; // shown when the pointer rests on the item
};

struct SKivMainMenu
{
    CStdString title;
    std::vector<SKivMainMenuItem> items;
};

struct SKivAccelerator
{
    const char* key; // in the toolkit's form: "Ctrl+O"
    int nCommand;
};

struct SKivMainButton
{
    int nId;
    CStdString text;
    CStdString tip;
    bool bEnabled;
};

// The windows the main dialog opens, and its own display.
class IKivMainView
{
public:
    virtual ~IKivMainView();
    virtual void ShowSettingsWindow(bool bShow) = 0;
    virtual bool IsSettingsWindowVisible() const = 0;
    // Keyboard focus to the settings window's option tree (0) or to its
    // option list with the first row selected (1).
    virtual void FocusSettingsPane(int nPane) = 0;
    // Runs the tabbed option list dialog (bTabs) or the option list dialog
    // modally; true when it ended with Apply.
    virtual bool RunOptionDialog(bool bTabs, int nType, int nSubtype) = 0;
    virtual bool RunSwitchList(CKivSwitchListLogic& list) = 0;
    virtual void RunProperties(CKivPropertiesLogic& properties) = 0;
    virtual void ShowHelp() = 0;
    virtual void ShowAbout() = 0;
    // The progress dialog starts the run and is shown.
    virtual void StartProgress() = 0;
    virtual void EndDialog() = 0;
    virtual void Update(int nWhat) = 0;
};

class CKivMainLogic : public CKivRunTimeReceiver
{
public:
    static constexpr const char* CAPTION = "Main";
    static constexpr int DEFAULT_ICON = 3051;
    static constexpr int DEFAULT_BITMAP = 3000;
    static const SKivAccelerator ACCELERATORS[6];

    CKivMainLogic();
    ~CKivMainLogic() override;

    void SetProject(CKivProject* pProject, int nIconId, int nBitmapId);
    CKivProject* GetProject() const noexcept { return m_pProject; }
    void SetHost(IKivDialogHost* pHost) { m_pHost = pHost; }
    void SetView(IKivMainView* pView) { m_pView = pView; }
    void SetSettings(CKivSettingsLogic* pSettings) { m_pSettings = pSettings; }
    int GetIconId() const noexcept { return m_nIconId == -1 ? DEFAULT_ICON : m_nIconId; }
    int GetBitmapId() const noexcept { return m_nBitmapId == -1 ? DEFAULT_BITMAP : m_nBitmapId; }

    // ---- creation -------------------------------------------------------------------------
    // The recent-projects file (the working directory's "<appName>.cfg"
    // unless SetRecentFile gave one), then the start-up project: the most
    // recent one unless the file asks for defaults, else the defaults.
    // False when a command-line project could not be opened. Without a
    // defined project the message "No project defined!" ends the dialog.
    bool Create(const CStdString& appName);
    void SetRecentFile(const CStdPath& path) { m_recent.SetFilePath(path); }
    CKivRecentProjects& Recent() noexcept { return m_recent; }

    // ---- project operations ------------------------------------------------------------------
    bool LoadProject(const CStdPath& path);
    bool SaveProject(const CStdPath& path);
    bool SaveProjectAs();
    bool AskSaveChanged();
    void ResetProject();
    void SetModified(bool bModified);
    void Execute();
    int CheckIoStructure(int nMode);
    void ShowSettings(bool bShow);
    void AddRecentProject(const CStdPath& path);

    // ---- what the view shows -----------------------------------------------------------------
    // Name, " - ", the file's name (with as many folders in front as tell it
    // apart from the other recent projects) or "Default", " *" when modified.
    CStdString GetTitle() const;
    // "Configuration = ", "Path = " and "Home = " lines, values in quotes.
    CStdString GetPropertiesText() const;
    void GetProperties(std::vector<CStdString>& names, std::vector<CStdString>& values) const;
    CStdString GetDescription() const;
    std::vector<SKivMainMenu> GetMenus() const;
    std::vector<SKivMainButton> GetButtons() const;
    // The recent submenu: "&%d %s" for the first ten entries (each file's
    // name with the folders that tell it apart, its whole path as the tip),
    // else one grayed "Empty".
    std::vector<SKivMainMenuItem> GetRecentMenu() const;
    bool IsCommandEnabled(int nCommand) const;
    bool IsRunning() const noexcept { return m_bRunning; }
    bool IsWorkerActive() const noexcept { return m_bWorkerActive; }

    // ---- user input --------------------------------------------------------------------------
    // A menu command, accelerator or button; disabled ones do nothing.
    void OnCommand(int nCommand);
    // Done, Exit, the close box: true when the dialog ended.
    bool OnOK();
    // Cancel and Escape: true when the dialog ended.
    bool OnCancel();

protected:
    void OnRunMessage(const SKivRunMessage& message) override;

private:
    void OptionDialog(bool bTabs, int nType, int nSubtype);
    // Set Defaults: the save question for a changed project, else (for a
    // project that has a file) whether to replace it; true to go on.
    bool AskSetDefaults();
    // The missing I/O directories, one a line after an empty line, at most
    // MISSING_LISTED of them; empty when none is missing.
    CStdString MissingDirectories() const;
    static constexpr int MISSING_LISTED = 10;
    void ShowProperties();
    void ArrayElement(bool bInsert, int nNode);
    void Update(int nWhat) const;
    void Message(const CStdString& text, const char* caption, int nIcon) const;

    CKivProject* m_pProject = nullptr;
    IKivDialogHost* m_pHost = nullptr;
    IKivMainView* m_pView = nullptr;
    CKivSettingsLogic* m_pSettings = nullptr;
    int m_nIconId = -1;
    int m_nBitmapId = -1;
    CKivRecentProjects m_recent;
    bool m_bRunning = false;      // from Execute until the progress dialog's Done
    bool m_bWorkerActive = false; // from Execute until the run has ended
    bool m_bEnded = false;
};
