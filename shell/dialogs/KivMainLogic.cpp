/*
 * Decides what the main dialog does, without toolkit code: commands arrive in OnCommand, messages
 * of a run and of the other windows in OnRunMessage, and effects go out through the view, the host
 * and the settings window, each of which may be null. SetProject has to come before Create, which
 * picks the project to start with. IsCommandEnabled serves menus, buttons and OnCommand alike. A
 * run sets two flags: m_bWorkerActive falls when the worker stops, m_bRunning when the progress
 * dialog is done. Commands that replace the project or leave the dialog first ask about unsaved
 * changes.
 */
#include "shell/dialogs/KivMainLogic.h"

#include "shell/core/KivIoStructure.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivProject.h"
#include "shell/dialogs/KivDialogHost.h"
#include "shell/dialogs/KivFileBrowserLogic.h"
#include "shell/dialogs/KivPathText.h"
#include "shell/dialogs/KivPropertiesLogic.h"
#include "shell/dialogs/KivSettingsLogic.h"
#include "shell/dialogs/KivSwitchListLogic.h"

#include <cstdio>

namespace {

const char* const CONFIRM = "Confirm";
const char* const NO_PROJECT = "No project defined!";

CStdString Quoted(const CStdString& text)
{
    return "\"" + text + "\"";
}

} // namespace

IKivMainView::~IKivMainView() = default;

// GetMenus repeats these keys in its menu texts, so both places must be changed together. Ctrl+X
// and Ctrl+V mean exit and settings here, not cut and paste.
const SKivAccelerator CKivMainLogic::ACCELERATORS[6] = {
    {"Ctrl+O", KIVCMD_OPEN_PROJECT}, {"Ctrl+S", KIVCMD_SAVE_PROJECT}, {"Ctrl+X", KIVCMD_EXIT},
    {"Ctrl+V", KIVCMD_SETTINGS},     {"Ctrl+D", KIVCMD_DEFAULTS},     {"Ctrl+G", KIVCMD_EXECUTE}};

CKivMainLogic::CKivMainLogic() = default;
CKivMainLogic::~CKivMainLogic() = default;

// Stores the values and shows nothing yet; Create reads the project and ends the dialog when there
// is none.
void CKivMainLogic::SetProject(CKivProject* pProject, int nIconId, int nBitmapId)
{
    m_pProject = pProject;
    m_nIconId = nIconId;
    m_nBitmapId = nBitmapId;
}

// nWhat is a set of KIVMAIN_ flags joined with |. Without a view the call does nothing, so the
// logic also runs with no window.
void CKivMainLogic::Update(int nWhat) const
{
    if (m_pView != nullptr)
        m_pView->Update(nWhat);
}

// Without a host the text is dropped, so no caller may count on the user having seen it.
void CKivMainLogic::Message(const CStdString& text, const char* caption, int nIcon) const
{
    if (m_pHost != nullptr)
        m_pHost->ShowMessage(text, caption, nIcon);
}

// ---- creation -------------------------------------------------------------------------------

bool CKivMainLogic::Create(const CStdString& appName)
{
    // A path set beforehand is kept; the application name is used only when there is none.
    if (m_recent.GetFilePath().IsEmpty())
        m_recent.InitFilePath(appName);
    bool bDefaultsFirst = false;
    m_recent.Read(bDefaultsFirst);
    Update(KIVMAIN_MENU);
    if (m_pProject == nullptr || m_pProject->IsUndefined())
    {
        // Nothing to show: the dialog ends at once.
        Message(NO_PROJECT, "Error", KIVMB_WARNING);
        OnOK();
        return true;
    }
    // A project from the command line is the only one tried: if it does not load, Create returns
    // false and does not fall back to the defaults.
    if (m_pProject->IsFromCommandLine())
        return LoadProject(m_pProject->GetFile());
    // The first recent project is opened unless bDefaultsFirst is set. When it fails to load,
    // LoadProject has already told the user, and the defaults follow.
    if (!bDefaultsFirst && m_recent.GetCount() > 0 && LoadProject(m_recent.GetEntry(0)))
        return true;
    ResetProject();
    return true;
}

// ---- project operations --------------------------------------------------------------------------

bool CKivMainLogic::LoadProject(const CStdPath& path)
{
    if (m_pProject == nullptr)
        return false;
    // A failed Load must not cost the user the current options, so the tree and the changed flag
    // are copied first and put back on failure.
    const CKivOptionTree saved = m_pProject->GetOptionTree();
    const bool bModified = m_pProject->IsModified();
    CStdString report;
    if (!m_pProject->Load(path, report))
    {
        Message("Could not open the project '" + KivShowPath(path) + "'!\n\n" + report, "File Open Error",
                KIVMB_WARNING);
        m_pProject->GetOptionTree() = saved;
        m_pProject->SetModified(bModified);
        if (m_pSettings != nullptr)
        {
            // Refilled only after the restore, so that the window shows the options that were put
            // back.
            m_pSettings->RefillTree();
            m_pSettings->SelectNode(-1);
        }
        return false;
    }
    // Done before a message box opens, so that the window behind it does not still show the former
    // project.
    if (m_pSettings != nullptr)
        m_pSettings->RefillTree();
    if (!report.IsEmpty())
    {
        Message("The project '" + KivShowPath(path) + "' was opened with changes:\n\n" + report, "File Open Warning",
                KIVMB_WARNING);
        Message("Changed flag is set to true.", KIVTXT_NOTIFICATION, KIVMB_WARNING);
    }
    // A project that was opened with changes counts as modified, so leaving or replacing it asks
    // about saving; an empty report clears the flag.
    SetModified(!report.IsEmpty());
    AddRecentProject(path);
    if (m_pSettings != nullptr)
        m_pSettings->SelectNode(-1);
    return true;
}

// A failed save leaves the changed flag alone and returns false, which AskSaveChanged passes on,
// so the action that would have dropped the project stops. Success clears the flag and moves on to
// the recent list.
bool CKivMainLogic::SaveProject(const CStdPath& path)
{
    if (m_pProject == nullptr)
        return false;
    if (!m_pProject->Save(path))
    {
        CStdString reason = m_pProject->GetLastError();
        if (reason.IsEmpty())
            reason = "The file could not be written.";
        Message("Could not save the project '" + KivShowPath(path) + "'!\n\n" + reason, "File Save Error",
                KIVMB_WARNING);
        return false;
    }
    SetModified(false);
    AddRecentProject(path);
    return true;
}

// Returns false when the user leaves the file dialog without a choice as well as when writing
// fails; AskSaveChanged treats both as "do not go on".
bool CKivMainLogic::SaveProjectAs()
{
    if (m_pProject == nullptr || m_pHost == nullptr)
        return false;
    CStdPath chosen;
    if (!m_pHost->BrowseFile(false, "Save Project XML File", m_pProject->GetFile(), chosen, KIVFILE_XML))
        return false;
    // A name without an extension is an XML file; any other extension stays.
    if (chosen.IsExtensionEmpty())
        chosen.SetExtension("xml");
    return SaveProject(chosen);
}

// Returns whether the caller may go on and drop the current project. "No" allows it, "Yes" allows
// it only if the save succeeds, and anything else stops it. A missing host counts as cancel, so a
// changed project is not dropped unasked.
bool CKivMainLogic::AskSaveChanged()
{
    if (m_pProject == nullptr || !m_pProject->IsModified())
        return true;
    const int nAnswer =
        m_pHost != nullptr ? m_pHost->Ask("Save changed project?", CONFIRM, KIVMB_QUESTION, true) : KIVANS_CANCEL;
    if (nAnswer == KIVANS_NO)
        return true;
    if (nAnswer != KIVANS_YES)
        return false;
    return m_pProject->GetFile().IsEmpty() ? SaveProjectAs() : SaveProject(m_pProject->GetFile());
}

// Asks nothing itself: where a user's project is open, the caller must have gone through
// AskSaveChanged or AskSetDefaults first. The settings window is refilled once the new tree has
// its default values.
void CKivMainLogic::ResetProject()
{
    if (m_pProject == nullptr)
        return;
    m_pProject->BuildOptionTree();
    m_pProject->SetDefaults();
    if (m_pSettings != nullptr)
    {
        m_pSettings->RefillTree();
        m_pSettings->SelectNode(-1);
    }
    SetModified(false);
}

// Besides setting the flag, this refreshes both titles, because GetTitle marks a changed project.
// Code that sets the flag on the project directly, like the restore in OptionDialog, has to
// refresh the title itself.
void CKivMainLogic::SetModified(bool bModified)
{
    if (m_pProject != nullptr)
        m_pProject->SetModified(bModified);
    if (m_pSettings != nullptr)
        m_pSettings->UpdateTitle();
    Update(KIVMAIN_TITLE);
}

// Menu commands stand for places in the recent list (KIVCMD_RECENT_FIRST + 2 is the third entry),
// so the menu has to be brought up to date after an entry was added.
void CKivMainLogic::AddRecentProject(const CStdPath& path)
{
    if (path.IsEmpty())
        return;
    m_recent.Add(path);
    Update(KIVMAIN_MENU);
}

// Runs in two steps: first the directories are checked, then the run is marked as active and
// handed to the view. The end of the run comes back through OnRunMessage.
void CKivMainLogic::Execute()
{
    if (m_pProject == nullptr || m_bWorkerActive)
        return;
    const int nMissing = CheckIoStructure(CKivIoStructure::MODE_COUNT);
    if (nMissing > 0)
    {
        // A run from the command line must not wait for an answer, so it notes the number on
        // stderr and goes on.
        if (m_pProject->IsFromCommandLine())
            std::fprintf(stderr, "Found %d missing directories. Continuing anyway.\n", nMissing);
        else
        {
            // "Cancel" gives up the run, "No" goes on without the directories, and "Yes" offers
            // the list for creating them. Without a host the answer is "No". What was really
            // created is not checked afterwards.
            const int nAnswer =
                m_pHost != nullptr
                    ? m_pHost->Ask(CStdString::StdFormat("Found %d missing directories. Create them now?", nMissing) +
                                       MissingDirectories(),
                                   CONFIRM, KIVMB_QUESTION, true)
                    : KIVANS_NO;
            if (nAnswer == KIVANS_CANCEL)
                return;
            if (nAnswer == KIVANS_YES)
                CheckIoStructure(CKivIoStructure::MODE_CREATE);
        }
    }
    // Project types other than this one get the directory check above but start no run.
    if (m_pProject->GetType() != KIVPRJ_EXECPRO)
        return;
    // Both flags are set before the update, since the button states are derived from them, and
    // before StartProgress, so that a stop message finds the run marked as active. The settings
    // stay read-only until KIVWM_RUN_STOP.
    m_bRunning = true;
    m_bWorkerActive = true;
    if (m_pSettings != nullptr)
        m_pSettings->SetReadOnly(true);
    Update(KIVMAIN_BUTTONS | KIVMAIN_TITLE);
    if (m_pView != nullptr)
        m_pView->StartProgress();
}

// Builds the text that follows the question in Execute. It begins with two line breaks, which
// leave a blank line after the question, and is empty when nothing is missing.
CStdString CKivMainLogic::MissingDirectories() const
{
    CKivIoEntryArray entries;
    if (m_pProject != nullptr)
        CKivIoStructure::Collect(*m_pProject, entries);
    CStdString list;
    int nListed = 0;
    int nMore = 0;
    for (const SKivIoEntry& entry : entries)
    {
        if (entry.bExists)
            continue;
        // Beyond the limit the entries are only counted: with three more than MISSING_LISTED
        // missing, the text ends in "... and 3 more".
        if (nListed == MISSING_LISTED)
        {
            ++nMore;
            continue;
        }
        list += "\n" + KivShowPath(entry.directory);
        ++nListed;
    }
    if (nMore > 0)
        list += CStdString::StdFormat("\n... and %d more", nMore);
    return list.IsEmpty() ? list : "\n" + list;
}

// A changed project, or one without a file, goes through AskSaveChanged, which agrees at once when
// nothing was changed. Otherwise only a clear "Yes" counts, and a missing host means no.
bool CKivMainLogic::AskSetDefaults()
{
    if (m_pProject == nullptr || m_pProject->IsModified() || m_pProject->GetFile().IsEmpty())
        return AskSaveChanged();
    // An unchanged project that has a file is replaced only when the user
    // says so, as a changed one is.
    const CStdString question =
        "Replace the project '" + m_recent.GetLabel(m_pProject->GetFile()) + "' by the default settings?";
    return m_pHost != nullptr && m_pHost->Ask(question, CONFIRM, KIVMB_QUESTION, false) == KIVANS_YES;
}

// Counts, shows or creates the project's directories, depending on nMode. The result is the number
// found missing at the start: if 3 of 5 missing ones are created, it is still 5. Without a project
// it is 0.
int CKivMainLogic::CheckIoStructure(int nMode)
{
    if (m_pProject == nullptr)
        return 0;
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(*m_pProject, entries);
    // Both numbers are taken before anything is created, so the summary describes the state that
    // was found; created directories get a line of their own.
    const int nMissing = CKivIoStructure::CountMissing(entries);
    const int nExisting = CKivIoStructure::CountExisting(entries);
    // Returns before any message or dialog, so Execute can ask for the number silently.
    if (nMode == CKivIoStructure::MODE_COUNT)
        return nMissing;
    if (entries.GetSize() == 0)
    {
        Message("No directories to check!", KIVTXT_NOTIFICATION, KIVMB_WARNING);
        return 0;
    }
    const bool bCreate = nMode == CKivIoStructure::MODE_CREATE;
    CKivSwitchListLogic list;
    for (const SKivIoEntry& entry : entries)
    {
        list.m_labels.push_back(CKivIoStructure::FormatEntry(entry));
        // A set switch means "create" in one mode and "exists" in the other: an existing directory
        // gets 0 when creating and 1 when checking. Missing ones are thus preselected for
        // creation. States and entries share their index, which the creating loop relies on.
        list.m_states.push_back(bCreate ? (entry.bExists ? 0 : 1) : (entry.bExists ? 1 : 0));
    }
    if (bCreate)
    {
        list.m_caption = "Create I/O Structure";
        list.m_columnTitle = "Create directory:";
        list.m_listTip = "Select directory to create";
        list.m_selectAllTip = "Create all directories";
        list.m_clearAllTip = "Create no directories";
    }
    else
    {
        list.m_caption = "Check I/O Structure";
        list.m_columnTitle = "Directory exists:";
        list.m_listTip = "- Switching is disabled -";
        list.m_bSwitching = false;
    }
    // When the list is not confirmed, or there is no view to show it, nothing is created and no
    // summary appears.
    if (m_pView == nullptr || !m_pView->RunSwitchList(list))
        return nMissing;
    int nCreated = 0;
    if (bCreate)
    {
        for (int i = 0; i < entries.GetSize(); ++i)
        {
            // Existence is tested again because a directory may have appeared since the entries
            // were collected, for example when two entries name the same one.
            if (list.m_states[i] != 1 || entries[i].directory.Exists())
                continue;
            CStdString error;
            // A failure is reported and the loop goes on, so one directory that cannot be created
            // does not hold up the others.
            if (CKivIoStructure::CreateDirectory(entries[i], error))
                ++nCreated;
            else
                Message(error, "Error", KIVMB_WARNING);
        }
    }
    CStdString summary = CStdString::StdFormat("Existing directories: %d\nNon-existing directories: %d\n"
                                               "Total number of directories: %d\n",
                                               nExisting, nMissing, entries.GetSize());
    if (bCreate)
        summary += CStdString::StdFormat("\nDirectories created: %d\n", nCreated);
    // A report of what was found and done; nothing went wrong.
    Message(summary, KIVTXT_NOTIFICATION, KIVMB_INFORMATION);
    return nMissing;
}

void CKivMainLogic::ShowSettings(bool bShow)
{
    if (m_pView != nullptr)
        m_pView->ShowSettingsWindow(bShow);
    Update(KIVMAIN_BUTTONS);
}

// ---- display ----------------------------------------------------------------------------------

CStdString CKivMainLogic::GetTitle() const
{
    if (m_pProject == nullptr)
        return CAPTION;
    // A changed project named "Demo" that has no file yet gives "Demo - Default *".
    CStdString title =
        m_pProject->GetName() + " - " +
        (m_pProject->GetFile().IsEmpty() ? CStdString("Default") : m_recent.GetLabel(m_pProject->GetFile()));
    if (m_pProject->IsModified())
        title += " *";
    return title;
}

// Names and values run in parallel, and GetPropertiesText reads the three values by position, so a
// new entry or another order has to be followed there. "Home" is the directory of the recent
// list's file.
void CKivMainLogic::GetProperties(std::vector<CStdString>& names, std::vector<CStdString>& values) const
{
    names = {"Configuration", "Path", "Home"};
    const CStdPath file = m_pProject != nullptr ? m_pProject->GetFile() : CStdPath();
    values = {Quoted(file.IsEmpty() ? CStdString("Default") : file.GetFileName()),
              Quoted(KivShowPath(file.GetDirectory())), Quoted(KivShowPath(m_recent.GetFilePath().GetDirectory()))};
}

CStdString CKivMainLogic::GetPropertiesText() const
{
    std::vector<CStdString> names;
    std::vector<CStdString> values;
    GetProperties(names, values);
    return "Configuration = " + values[0] + "\nPath = " + values[1] + "\nHome = " + values[2];
}

CStdString CKivMainLogic::GetDescription() const
{
    return m_pProject != nullptr ? m_pProject->GetDescription() : CStdString("Project description");
}

std::vector<SKivMainMenuItem> CKivMainLogic::GetRecentMenu() const
{
    std::vector<SKivMainMenuItem> items;
    CStdString::CStringArray texts;
    CStdString::CStringArray tips;
    if (!m_recent.GetMenuTexts(texts, tips))
    {
        // An empty list still gets one disabled entry. It borrows the first recent command, which
        // OnCommand refuses as long as the list has no entries.
        items.push_back({KIVCMD_RECENT_FIRST, "Empty", false, false, {}, {}});
        return items;
    }
    for (int i = 0; i < texts.GetSize(); ++i)
        items.push_back(
            {KIVCMD_RECENT_FIRST + i, texts[i], IsCommandEnabled(KIVCMD_RECENT_FIRST + i), false, {}, tips[i]});
    return items;
}

// Built afresh from the present state on each call: the enabled flags, the recent list and the
// check mark of the settings window are a snapshot that does not follow later changes.
std::vector<SKivMainMenu> CKivMainLogic::GetMenus() const
{
    auto item = [this](int nCommand, const char* text) {
        return SKivMainMenuItem{nCommand, text, IsCommandEnabled(nCommand), false, {}, {}};
    };
    const SKivMainMenuItem separator;
    // Command 0, because this entry merely opens its submenu.
    SKivMainMenuItem recent{0, "Recent &Projects", true, false, GetRecentMenu(), {}};
    SKivMainMenuItem settings = item(KIVCMD_SETTINGS, "Project &Settings...\tCtrl+V");
    settings.bChecked = m_pView != nullptr && m_pView->IsSettingsWindowVisible();
    return {{"&File",
             {item(KIVCMD_NEW_PROJECT, "&New Project"), item(KIVCMD_OPEN_PROJECT, "&Open Project...\tCtrl+O"),
              item(KIVCMD_SAVE_PROJECT, "&Save Project\tCtrl+S"), item(KIVCMD_SAVE_AS, "Save Project &As..."),
              item(KIVCMD_CLOSE_PROJECT, "&Close Project"), separator, recent, separator,
              item(KIVCMD_EXIT, "E&xit\tCtrl+X")}},
            {"&View", {settings, item(KIVCMD_PROPERTIES, "Project &Properties...")}},
            {"&Settings",
             {item(KIVCMD_INPUT, "&Input..."), item(KIVCMD_IO, "Input&/Output..."), item(KIVCMD_OUTPUT, "&Output..."),
              item(KIVCMD_OPTIONS, "O&ptions..."), separator, item(KIVCMD_DEFAULTS, "Set &Defaults\tCtrl+D")}},
            {"&Project", {item(KIVCMD_EXECUTE, "&Execute\tCtrl+G")}},
            {"&Tools",
             {item(KIVCMD_CHECK_IO, "Check I/O &Structure..."), item(KIVCMD_CREATE_IO, "&Create I/O Structure...")}},
            {"&Help", {item(KIVCMD_HELP, "&General"), item(KIVCMD_ABOUT, "&About...")}}};
}

std::vector<SKivMainButton> CKivMainLogic::GetButtons() const
{
    const CStdString name = m_pProject != nullptr ? m_pProject->GetName() : CStdString();
    return {{KIVID_CANCEL, "&Cancel", "Quit application", IsCommandEnabled(KIVID_CANCEL)},
            {KIVBTN_DEFAULTS, "&Defaults", "Set project defaults", IsCommandEnabled(KIVBTN_DEFAULTS)},
            {KIVBTN_EXECUTE, "&Execute", "Execute: " + name, IsCommandEnabled(KIVBTN_EXECUTE)},
            {KIVID_OK, "D&one", "Quit application", IsCommandEnabled(KIVID_OK)}};
}

// Asked for drawing and again on execution, so a shortcut cannot get past a greyed menu item. With
// three recent projects, KIVCMD_RECENT_FIRST + 2 is enabled and + 3 is not. A command not listed
// here is enabled even during a run, so a new one that touches the options needs a case.
bool CKivMainLogic::IsCommandEnabled(int nCommand) const
{
    if (nCommand >= KIVCMD_RECENT_FIRST && nCommand <= KIVCMD_RECENT_LAST)
        return !m_bWorkerActive && nCommand - KIVCMD_RECENT_FIRST < m_recent.GetCount();
    switch (nCommand)
    {
    // Leaving the dialog: not while the worker runs, and the buttons not
    // until the progress dialog was closed.
    case KIVID_OK:
    case KIVID_CANCEL:
        return !m_bRunning;
    case KIVCMD_EXIT:
        return !m_bWorkerActive;
    // Everything that changes or replaces the option tree, and a second run.
    case KIVCMD_NEW_PROJECT:
    case KIVCMD_CLOSE_PROJECT:
    case KIVCMD_OPEN_PROJECT:
    case KIVCMD_DEFAULTS:
    case KIVBTN_DEFAULTS:
    case KIVCMD_EXECUTE:
    case KIVBTN_EXECUTE:
        return !m_bWorkerActive && m_pProject != nullptr;
    // The option dialogs say so themselves when there is no project.
    case KIVCMD_INPUT:
    case KIVCMD_IO:
    case KIVCMD_OUTPUT:
    case KIVCMD_OPTIONS:
        return !m_bWorkerActive;
    default:
        return true;
    }
}

// ---- user input -----------------------------------------------------------------------------------

void CKivMainLogic::OnCommand(int nCommand)
{
    if (!IsCommandEnabled(nCommand))
        return;
    if (nCommand >= KIVCMD_RECENT_FIRST && nCommand <= KIVCMD_RECENT_LAST)
    {
        // Copied before the question, because saving the current project adds it to the recent
        // list and may shift the entries; the same index could then name another project.
        const CStdPath path = m_recent.GetEntry(nCommand - KIVCMD_RECENT_FIRST);
        if (AskSaveChanged())
            LoadProject(path);
        return;
    }
    switch (nCommand)
    {
    case KIVCMD_NEW_PROJECT:
    case KIVCMD_CLOSE_PROJECT:
        if (AskSaveChanged())
            ResetProject();
        break;
    case KIVCMD_DEFAULTS:
    case KIVBTN_DEFAULTS:
        if (AskSetDefaults())
            ResetProject();
        break;
    case KIVCMD_OPEN_PROJECT:
    {
        // The question about changes comes before the file dialog; leaving that dialog without a
        // choice keeps the current project open.
        if (!AskSaveChanged() || m_pHost == nullptr)
            break;
        CStdPath chosen;
        if (m_pHost->BrowseFile(true, "Open Project XML File", m_pProject->GetFile(), chosen, KIVFILE_XML))
            LoadProject(chosen);
        break;
    }
    case KIVCMD_SAVE_PROJECT:
        if (m_pProject != nullptr)
        {
            // A project without a file has no place to be written to yet, so the user is asked for
            // one.
            if (m_pProject->GetFile().IsEmpty())
                SaveProjectAs();
            else
                SaveProject(m_pProject->GetFile());
        }
        break;
    case KIVCMD_SAVE_AS:
        SaveProjectAs();
        break;
    case KIVCMD_EXIT:
    case KIVID_OK:
        OnOK();
        break;
    case KIVID_CANCEL:
        OnCancel();
        break;
    case KIVCMD_SETTINGS:
        // Works as a toggle: a visible settings window is hidden, otherwise it is shown.
        ShowSettings(m_pView == nullptr || !m_pView->IsSettingsWindowVisible());
        break;
    case KIVCMD_PROPERTIES:
        ShowProperties();
        break;
    case KIVCMD_INPUT:
        OptionDialog(true, KIVOPT_GROUP, KIVSUB_INPUT);
        break;
    case KIVCMD_IO:
        OptionDialog(true, KIVOPT_GROUP, KIVSUB_IO);
        break;
    case KIVCMD_OUTPUT:
        OptionDialog(true, KIVOPT_GROUP, KIVSUB_OUTPUT);
        break;
    case KIVCMD_OPTIONS:
        OptionDialog(false, KIVOPT_ANY_VALUE, -1);
        break;
    case KIVCMD_EXECUTE:
    case KIVBTN_EXECUTE:
        Execute();
        break;
    case KIVCMD_CHECK_IO:
        CheckIoStructure(CKivIoStructure::MODE_CHECK);
        break;
    case KIVCMD_CREATE_IO:
        CheckIoStructure(CKivIoStructure::MODE_CREATE);
        break;
    case KIVCMD_HELP:
        if (m_pView != nullptr)
            m_pView->ShowHelp();
        break;
    case KIVCMD_ABOUT:
        if (m_pView != nullptr)
            m_pView->ShowAbout();
        break;
    default:
        break;
    }
}

void CKivMainLogic::OptionDialog(bool bTabs, int nType, int nSubtype)
{
    if (m_pProject == nullptr)
    {
        Message(NO_PROJECT, KIVTXT_NOTIFICATION, KIVMB_INFORMATION);
        return;
    }
    // The copy allows the dialog to be undone: if it is not applied, the tree and the changed flag
    // return to this state. The settings window is read-only meanwhile, so the options are not
    // edited in two places.
    const CKivOptionTree saved = m_pProject->GetOptionTree();
    const bool bModified = m_pProject->IsModified();
    if (m_pSettings != nullptr)
        m_pSettings->SetReadOnly(true);
    const bool bApplied = m_pView != nullptr && m_pView->RunOptionDialog(bTabs, nType, nSubtype);
    if (!bApplied)
    {
        // Also reached without a view. Messages sent while the dialog was open may have marked the
        // project as changed, hence the flag is restored and the title refreshed too.
        m_pProject->GetOptionTree() = saved;
        m_pProject->SetModified(bModified);
        if (m_pSettings != nullptr)
        {
            m_pSettings->RefreshNode(-1);
            m_pSettings->SelectNode(-1);
        }
        Update(KIVMAIN_TITLE);
    }
    // Relies on IsCommandEnabled refusing the option dialogs while the worker runs; otherwise this
    // would unlock the settings in the middle of a run.
    if (m_pSettings != nullptr)
        m_pSettings->SetReadOnly(false);
}

void CKivMainLogic::ShowProperties()
{
    CKivPropertiesLogic properties;
    properties.SetTitle("Project Properties");
    std::vector<CStdString> names;
    std::vector<CStdString> values;
    GetProperties(names, values);
    properties.SetItems(names, values);
    properties.SetColumnWeights(1, 3);
    if (m_pView != nullptr)
        m_pView->RunProperties(properties);
}

// Leaves the dialog and records the current project. It tests m_bWorkerActive, not m_bRunning,
// because a command line run ends through here on KIVWM_RUN_STOP, when m_bRunning may still be
// set. m_bEnded keeps the dialog from being ended twice.
bool CKivMainLogic::OnOK()
{
    if (m_bWorkerActive || m_bEnded || !AskSaveChanged())
        return false;
    // Written after the question, since saving under a new name there changes the project's file.
    m_recent.Write(m_pProject != nullptr ? m_pProject->GetFile() : CStdPath());
    m_bEnded = true;
    if (m_pView != nullptr)
        m_pView->EndDialog();
    return true;
}

// Unlike OnOK, this does not record the project unasked. If it differs from the stored start
// project, "Yes" writes it, "No" leaves without writing, and "Cancel" or a missing host keeps the
// dialog open.
bool CKivMainLogic::OnCancel()
{
    if (m_bRunning || m_bEnded || !AskSaveChanged())
        return false;
    const CStdPath current = m_pProject != nullptr ? m_pProject->GetFile() : CStdPath();
    if (!current.IsEqual(m_recent.GetStartProject()))
    {
        const int nAnswer = m_pHost != nullptr
                                ? m_pHost->Ask("Remember opened project configuration?", CONFIRM, KIVMB_QUESTION, true)
                                : KIVANS_CANCEL;
        if (nAnswer == KIVANS_CANCEL)
            return false;
        if (nAnswer == KIVANS_YES)
            m_recent.Write(current);
    }
    m_bEnded = true;
    if (m_pView != nullptr)
        m_pView->EndDialog();
    return true;
}

// ---- requests of the other windows ---------------------------------------------------------------------

void CKivMainLogic::ArrayElement(bool bInsert, int nNode)
{
    if (m_pProject == nullptr || m_bWorkerActive)
        return;
    CKivOptionTree& tree = m_pProject->GetOptionTree();
    if (!tree.IsNode(nNode))
        return;
    // Taken before the tree changes, as nNode may name another node, or none, after a deletion.
    const int nParent = tree.GetParent(nNode);
    // The deleted element's item, taken while its node is still there.
    const int nItem = m_pSettings != nullptr ? m_pSettings->Tree().GetNodeItem(nNode) : 0;
    // A result of -1 means that the tree did not carry out the change, so neither the window nor
    // the changed flag is touched.
    const int nResult = bInsert ? tree.DuplicateArrayElement(nNode) : tree.DeleteArrayElement(nNode);
    if (nResult == -1)
        return;
    if (m_pSettings != nullptr)
    {
        // The tree's items change in place, so the rest of the tree keeps
        // its open branches and the view its scroll position.
        if (bInsert)
            m_pSettings->Tree().ArrayElementInserted(tree, nNode, nResult);
        else
            m_pSettings->Tree().ArrayElementDeleted(tree, nItem, nResult);
        // The list shows the parent group again, with the array's new state;
        // an inserted group element is selected itself.
        if (bInsert && tree.ItemAt(nResult).IsGroup())
            m_pSettings->SelectNode(nResult);
        else
            m_pSettings->SelectNode(nParent);
    }
    SetModified(true);
}

void CKivMainLogic::OnRunMessage(const SKivRunMessage& message)
{
    // The meaning of wParam depends on the message: a node index for selecting, changing,
    // inserting and deleting, but a yes/no value for showing the settings and for the focus.
    const int nNode = static_cast<int>(message.wParam);
    switch (message.nMessage)
    {
    case KIVWM_SHOW_SETTINGS:
        ShowSettings(message.wParam != 0);
        break;
    case KIVWM_SELECT_NODE:
        if (m_pSettings != nullptr)
            m_pSettings->SelectNode(nNode);
        break;
    case KIVWM_OPTION_CHANGED:
        SetModified(true);
        if (m_pSettings != nullptr)
            m_pSettings->RefreshNode(nNode);
        break;
    case KIVWM_INSERT_ELEMENT:
    case KIVWM_DELETE_ELEMENT:
        ArrayElement(message.nMessage == KIVWM_INSERT_ELEMENT, nNode);
        break;
    case KIVWM_FOCUS:
        if (m_pView != nullptr)
            m_pView->FocusSettingsPane(message.wParam != 0 ? 1 : 0);
        break;
    case KIVWM_RUN_STOP:
        // Cleared first, because OnOK below refuses to end the dialog while the worker counts as
        // active.
        m_bWorkerActive = false;
        if (m_pSettings != nullptr)
            m_pSettings->SetReadOnly(false);
        Update(KIVMAIN_BUTTONS);
        // A run from the command line closes the dialog by itself; otherwise it stays open for the
        // user.
        if (m_pProject != nullptr && m_pProject->IsFromCommandLine())
            OnOK();
        break;
    case KIVWM_PROGRESS_DONE:
        // The second half of the end of a run: only now do the "Done" and "Cancel" buttons become
        // available again.
        m_bRunning = false;
        Update(KIVMAIN_BUTTONS | KIVMAIN_FOCUS);
        break;
    default:
        break;
    }
}
