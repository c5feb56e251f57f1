/*
 * Keeps the three directories in step with their options, builds the option tree's nodes and
 * groups, and surrounds each run with a log and, from the command line, a summary file. The
 * builders for the production environment, the grammars and logging record option paths; loading,
 * saving and the run's start look at these later, and an empty path means the member alone counts.
 * Build order matters: a builder passes on the recorded paths and the registered languages as they
 * stand at its call, so both must be there before the groups that use them. Failed language
 * settings gather in a list of texts and in two parallel arrays of group and id.
 */
#include "project/AppProject.h"

#include "model/lang/LangLanguage.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivIoStructure.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/core/KivSummaryFile.h"

#include <cstdio>

// Goes through Reset, so a new object and a reset one start from the same state.
CAppProject::CAppProject()
{
    Reset();
}

CAppProject::~CAppProject() = default;

// Clears what this class holds and leaves the option tree alone. With the recorded paths gone,
// LoadSettings and SaveSettings do nothing until the builders have run again.
void CAppProject::Reset()
{
    m_productionDir = CStdPath();
    m_grammarDir = CStdPath();
    m_loggingDir = CStdPath();
    m_productionOption.Clear();
    m_grammarsOption.Clear();
    m_loggingOption.Clear();
    m_languageMgr.RemoveAll();
    // The stored failures were judged against the language list that has just been emptied, so
    // they go with it.
    ClearLanguageErrors();
}

namespace {

// What an error of a path operation says after the path it names
// ("Unable to create directory '...': Not a directory" says "Not a
// directory"), without its closing "!"; the whole text when it names none.
CStdString ReasonOf(const CStdString& error)
{
    // The match begins at the closing quote, so + 3 steps over the quote, the colon and the blank.
    const int at = error.Find("': ");
    CStdString reason = at == -1 ? error : error.Mid(at + 3);
    // The message in StartApplication adds its own "!", so one kept here would be printed twice.
    reason.TrimRight("!");
    return reason;
}

} // namespace

void CAppProject::StartApplication(int nJobCount)
{
    // Set before the shell's start, so the folder is in place whatever that start does with the
    // jobs. The jobs get the member, while the log below uses the option's path: LoadSettings must
    // have refreshed the member for both to name the same folder.
    for (CKivJob* pJob : m_jobs)
        pJob->SetDumpPath(m_loggingDir);
    CKivProject::StartApplication(nJobCount);
    // The shell's start refused the run (its output folders): nothing more.
    if (!IsRunActive())
        return;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    // A log that cannot start (a file where the folder should be) fails the
    // start like a folder that cannot be made.
    const bool bPrepared = PrepareOutput(m_loggingOption);
    // StartLog is tried only in a prepared folder, so bPrepared tells afterwards which of the two
    // steps failed and which reason fits.
    if (!bPrepared || !store.StartLog(GetGroupPath(m_loggingOption), true, ';'))
    {
        // The reason, so that a folder on a drive of another system or
        // without the right to write is seen for what it is.
        const CStdString reason = bPrepared ? CStdString("no log file can be written in it") : ReasonOf(GetLastError());
        // Recorded before the stop, because StopApplication hands this same store to the summary
        // writer.
        store.Error("Could not create logging directory '%s': %s!",
                    CKivConsole::PathText(GetGroupPath(m_loggingOption)).GetString(), reason.GetString());
        StopApplication(false);
    }
}

// Empties all three arrays together; the group and id arrays must keep equal lengths, since one
// index serves both.
void CAppProject::ClearLanguageErrors()
{
    m_astrLanguageErrors.RemoveAll();
    m_aLanguageErrorGroups.RemoveAll();
    m_aidLanguageErrors.RemoveAll();
}

// The index found is valid for the group and id arrays only. The texts have a numbering of their
// own, because a group can fail several times but has one entry here.
int CAppProject::FindLanguageError(const CKivOptionPath& group) const
{
    for (int i = 0; i < m_aLanguageErrorGroups.GetSize(); ++i)
    {
        if (m_aLanguageErrorGroups[i] == group)
            return i;
    }
    return -1;
}

int CAppProject::GetUnregisteredLanguageId(const CKivOptionPath& group) const
{
    const int at = FindLanguageError(group);
    return at < 0 ? -1 : m_aidLanguageErrors[at];
}

// Each failure adds a text, while the group keeps a single entry with its latest id. If ids 7 and
// then 9 fail for one group, there are two texts and one entry holding 9.
void CAppProject::SetLanguageError(const CKivOptionPath& group, int idLanguage, const CStdString& text)
{
    m_astrLanguageErrors.Add(text);
    const int at = FindLanguageError(group);
    if (at >= 0)
    {
        m_aidLanguageErrors[at] = idLanguage;
        return;
    }
    m_aLanguageErrorGroups.Add(group);
    m_aidLanguageErrors.Add(idLanguage);
}

// Takes the entry out of both parallel arrays at the same index. The texts stay, so
// GetLanguageErrors still lists a failure that a later setting put right.
void CAppProject::ForgetLanguageError(const CKivOptionPath& group)
{
    const int at = FindLanguageError(group);
    if (at < 0)
        return;
    m_aLanguageErrorGroups.RemoveAt(at);
    m_aidLanguageErrors.RemoveAt(at);
}

// Returns an empty path when there is no project file or no default summary path; StopApplication
// takes that as having nowhere else to write.
CStdPath CAppProject::GetFallbackSummaryPath() const
{
    const CStdPath programSummary = CKivSummaryFile::GetDefaultPath();
    if (m_file.IsEmpty() || programSummary.IsEmpty())
        return CStdPath();
    return ReplaceFileName(programSummary, CStdPath(m_file.GetDirectory()));
}

namespace {

// Is the file's folder the folder or one below it?
bool LiesIn(const CStdPath& file, const CStdPath& folder)
{
    // The relation is asked between two folders, so the file is first reduced to its folder and
    // its own name plays no part.
    const int nPlace = CKivIoStructure::RelateFolders(CStdPath(file.GetDirectory(), true), folder);
    return nPlace == CKivIoStructure::PLACE_SAME || nPlace == CKivIoStructure::PLACE_INSIDE;
}

} // namespace

// Asks three sources in turn and stops at the first hit: the shell's own check, the files of the
// input groups, then the configuration options. StopApplication relies on it before it writes a
// summary, so an input kind left out here could be overwritten.
bool CAppProject::IsProjectInput(const CStdPath& file) const
{
    if (CKivProject::IsProjectInput(file))
        return true;
    // The place is the common form in which two paths are compared. An empty one must end the
    // search, or an input whose place also came out empty would count as the same file.
    const CStdString place = CKivIoStructure::ResolveNamePlace(file);
    if (place.IsEmpty())
        return false;
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(*this, entries);
    for (const SKivIoEntry& entry : entries)
    {
        // Only a group whose folder holds the file can have it.
        if (entry.nSubtype != KIVSUB_INPUT || !LiesIn(file, entry.directory))
            continue;
        // The files are collected only for a group that passed the folder test, which spares
        // collecting those of the other groups.
        CStdPathArray files;
        CollectFiles(entry.optionPath, files, true);
        // The name without letter case is just a quick filter; the resolved place decides.
        // "Main.txt" and "MAIN.TXT" pass the filter, but count as one file only if their places
        // are equal.
        for (const CStdPath& input : files)
            if (input.GetFileName().CompareNoCase(file.GetFileName()) == 0 &&
                CKivIoStructure::ResolveNamePlace(input) == place)
                return true;
    }
    CKivOptionPathArray options;
    CollectConfigurationOptions(options);
    for (const CKivOptionPath& path : options)
    {
        // Options that cannot be read, hold no path or have an empty text name no input and are
        // passed over.
        CKivOption option;
        if (!GetOption(path, option) || !option.IsPath() || option.GetValueText().IsEmpty())
            continue;
        const CStdPath value = GetPathOption(path);
        // For a folder option the position of the file is enough. Unlike with the groups above, no
        // files are collected, so include or exclude patterns have no say.
        if (value.IsDirPath() ? LiesIn(file, value) : CKivIoStructure::ResolveNamePlace(value) == place)
            return true;
    }
    return false;
}

void CAppProject::StopApplication(bool bCompleted)
{
    // The shell's stop runs first, so the summary is written from the store as that stop leaves
    // it.
    CKivProject::StopApplication(bCompleted);
    if (!IsFromCommandLine())
        return;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const CStdPath summary = CKivSummaryFile::GetDefaultPath();
    // The input check stands before Write, so an input at the default place is left alone and the
    // fallback is tried, just as when writing fails.
    if (!IsProjectInput(summary) && CKivSummaryFile::Write(summary, GetName(), store))
        return;
    // An installed program's folder is not writable: the summary goes next
    // to the project file, and the console says where. It never takes the
    // place of a file the project reads.
    const CStdPath fallback = GetFallbackSummaryPath();
    // Without a fallback place the run ends with no summary and no message about it.
    if (fallback.IsEmpty())
        return;
    if (IsProjectInput(fallback))
        std::fprintf(stderr, "The summary is not written to %s: that file is an input of the project.\n",
                     CKivConsole::PathText(fallback).GetString());
    else if (CKivSummaryFile::Write(fallback, GetName(), store))
        std::fprintf(stderr, "Summary written to %s\n", CKivConsole::PathText(fallback).GetString());
}

namespace {

// The stored text of a group's directory member (its first child).
void SetGroupDirectoryText(CKivOptionTree& tree, const CKivOptionPath& group, const CStdString& text)
{
    // An unknown group gives no node and a group without members gives no child; in both cases the
    // tree stays as it is. The directory has to remain the first child of its group for this to
    // hit the right member.
    const int node = tree.FindNode(group);
    const int pathNode = node < 0 ? -1 : tree.FirstChild(node);
    if (pathNode >= 0)
        tree.SetValueText(pathNode, text, KIVTEXT_PLAIN);
}

} // namespace

// Copies the members as they stand. After an option has been edited, LoadSettings must come first,
// or the older member value overwrites the edit.
void CAppProject::SaveSettings()
{
    if (!m_productionOption.IsEmpty())
        SetStringOption(m_productionOption, m_productionDir.GetPath());
    // AddGrammarsOption gives this option the production environment as base, so the path is
    // stored as absolute text and not as text relative to that base.
    if (!m_grammarsOption.IsEmpty())
        m_tree.SetValueText(m_tree.FindNode(m_grammarsOption), m_grammarDir.GetPath(), KIVTEXT_ABSOLUTE);
    if (!m_loggingOption.IsEmpty())
        SetGroupPath(m_loggingOption, m_loggingDir);
}

// The production directory is read first, then the two whose options are built on it. Until this
// runs, the directory getters return the former values, even if SetDirectories has changed the
// options.
void CAppProject::LoadSettings()
{
    if (!m_productionOption.IsEmpty())
        m_productionDir = GetPathOption(m_productionOption);
    if (!m_grammarsOption.IsEmpty())
        m_grammarDir = GetPathOption(m_grammarsOption);
    if (!m_loggingOption.IsEmpty())
        m_loggingDir = GetGroupPath(m_loggingOption);
}

// Decides for each directory on its own whether the member or the option takes the text, so a tree
// may have some of the three options and lack others.
void CAppProject::SetDirectories(const CStdString& production, const CStdString& grammars, const CStdString& logging)
{
    if (m_productionOption.IsEmpty())
        m_productionDir = CStdPath(production);
    else
        SetStringOption(m_productionOption, production);
    if (m_grammarsOption.IsEmpty())
        m_grammarDir = CStdPath(grammars);
    else
        SetStringOption(m_grammarsOption, grammars);
    // AddLoggingGroup gives the group both a create and a cleanup switch; this turns creation on
    // and cleanup off.
    if (m_loggingOption.IsEmpty())
        m_loggingDir = CStdPath(logging);
    else
        SetGroupDirectory(m_loggingOption, logging, true, false);
}

// Turns the id into an index, sets the choice and reads it back. With two languages known when the
// group was built, a third registered later gets index 2, for which the group has no choice: the
// read-back differs and the setting fails.
bool CAppProject::SetLanguageById(const CKivOptionPath& group, int idLanguage)
{
    // A group without a language member counts as a success and leaves no error behind.
    if (!HasOption(group + CKivOptionPath("Language")))
        return true; // nothing to set
    const int index = m_languageMgr.FindIndexById(idLanguage);
    SetLanguage(group, index); // -1 leaves the choice empty
    if (index < 0)
    {
        SetLanguageError(
            group, idLanguage,
            CStdString::StdFormat("Unknown language id %d in '%s'!", idLanguage, group.GetText().GetString()));
        return false;
    }
    if (GetLanguage(group) != index)
    {
        // A group built before the language was registered has no choice
        // for it.
        SetLanguageError(
            group, idLanguage,
            CStdString::StdFormat("No choice for language id %d in '%s'!", idLanguage, group.GetText().GetString()));
        return false;
    }
    // A success withdraws the group's earlier failure, so GetUnregisteredLanguageId returns -1 for
    // it again.
    ForgetLanguageError(group);
    return true;
}

bool CAppProject::SetSourceGroup(const CKivOptionPath& group, const CStdString& directory, const CStdString& parserFile,
                                 int idLanguage, bool bQuickLoad, bool bSubDirectories)
{
    SetGroupDirectoryText(m_tree, group, directory);
    SetParserFileText(group, parserFile);
    SetSubDirectories(group, bSubDirectories);
    // The result is kept for the end instead of returning at once, so quick load is set even when
    // the language is unknown.
    const bool bKnown = SetLanguageById(group, idLanguage);
    SetQuickLoad(group, bQuickLoad);
    return bKnown;
}

bool CAppProject::SetExpandedGroup(const CKivOptionPath& group, const CStdString& directory,
                                   const CStdString& parserFile, int idLanguage, bool bQuickLoad, bool bSubDirectories,
                                   bool bCreate, bool bCleanup)
{
    // The create and cleanup switches are likewise set whatever the language result was, and the
    // caller still gets that result.
    const bool bKnown = SetSourceGroup(group, directory, parserFile, idLanguage, bQuickLoad, bSubDirectories);
    SetCreatePath(group, bCreate);
    SetCleanupPath(group, bCleanup);
    return bKnown;
}

void CAppProject::SetIncludeGroup(const CKivOptionPath& group, const CStdString& directory, bool bSubDirectories)
{
    SetGroupDirectoryText(m_tree, group, directory);
    SetSubDirectories(group, bSubDirectories);
}

void CAppProject::SetOutputGroup(const CKivOptionPath& group, const CStdString& directory, bool bSubDirectories,
                                 bool bCreate, bool bCleanup)
{
    SetGroupDirectoryText(m_tree, group, directory);
    SetSubDirectories(group, bSubDirectories);
    SetCreatePath(group, bCreate);
    SetCleanupPath(group, bCleanup);
}

// Leaves the switch for subdirectories as it is; SetOutputGroup is the variant that sets it too.
void CAppProject::SetGroupDirectory(const CKivOptionPath& group, const CStdString& directory, bool bCreate,
                                    bool bCleanup)
{
    SetGroupDirectoryText(m_tree, group, directory);
    SetCreatePath(group, bCreate);
    SetCleanupPath(group, bCleanup);
}

// Position i in the list is language index i, and SetLanguageById depends on that match. A group
// gets the list as it is at that moment, so languages must be registered before the groups are
// built.
CKivStringArray CAppProject::GetLanguageChoices() const
{
    CKivStringArray names;
    for (int i = 0; i < m_languageMgr.GetCount(); ++i)
        names.Add(m_languageMgr.GetLanguage(i)->GetDisplayName());
    return names;
}

// ---- option builders ----------------------------------------------------------------------------

CKivOptionPath CAppProject::AddSwitch(const CKivOptionPath& parent, const CStdString& name, bool bReadOnly)
{
    CKivOption option;
    option.SetBoolean(name, false);
    option.SetReadOnly(bReadOnly);
    return AddOption(parent, option, false);
}

CKivOptionPath CAppProject::AddIntegerOption(const CKivOptionPath& parent, const CStdString& name)
{
    CKivOption option;
    option.SetInteger(name, 0);
    return AddOption(parent, option, false);
}

CKivOptionPath CAppProject::AddStringOption(const CKivOptionPath& parent, const CStdString& name)
{
    CKivOption option;
    option.SetString(name, CStdString());
    return AddOption(parent, option, false);
}

CKivOptionPath CAppProject::AddChoiceOption(const CKivOptionPath& parent, const CStdString& name,
                                            const CKivStringArray& choices)
{
    CKivOption option;
    // The first choice is the starting value. The emptiness test keeps choices[0] from being read
    // when there are none.
    option.SetChoice(name, choices, choices.IsEmpty() ? CStdString() : choices[0]);
    return AddOption(parent, option, false);
}

CKivOptionPath CAppProject::AddPathOption(const CKivOptionPath& parent, const CStdString& name,
                                          const CKivOptionPath& base)
{
    CKivOption option;
    option.SetPath(name, base, CStdString());
    return AddOption(parent, option, false);
}

CKivOptionPath CAppProject::AddDirectoryOption(const CKivOptionPath& parent, const CStdString& name,
                                               const CKivOptionPath& base)
{
    CKivOption option;
    option.SetDirectory(name, base, CStdString());
    return AddOption(parent, option, false);
}

CKivOptionPath CAppProject::AddFileOption(const CKivOptionPath& parent, const CStdString& name,
                                          const CKivOptionPath& base)
{
    CKivOption option;
    option.SetFile(name, base, CStdString());
    return AddOption(parent, option, false);
}

// Has an empty base, as it is the root for the others. It must run before AddGrammarsOption and
// the group builders, which would otherwise pass on an empty path as their base.
CKivOptionPath CAppProject::AddProductionEnvironment(const CKivOptionPath& parent)
{
    m_productionOption = AddDirectoryOption(parent, "Production Environment", CKivOptionPath());
    return m_productionOption;
}

CKivOptionPath CAppProject::AddGrammarsOption(const CKivOptionPath& parent)
{
    m_grammarsOption = AddDirectoryOption(parent, "Grammars", m_productionOption);
    return m_grammarsOption;
}

CKivOptionPath CAppProject::AddLoggingGroup(const CKivOptionPath& parent)
{
    CKivIoGroup group;
    group.DefineOutputDirectory("Logging", KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
    // The two -1 values leave the read-only members as DefineOutputDirectory made them.
    m_loggingOption = InsertIoGroup(parent, group, -1, -1, false);
    return m_loggingOption;
}

// Completes the caller's group object in place and then inserts it. Bases and choices are set only
// for members the group has, so its members must be defined before the call.
CKivOptionPath CAppProject::InsertIoGroup(const CKivOptionPath& parent, CKivIoGroup& group, int readOnlyAdd,
                                          int readOnlyRemove, bool bArray)
{
    group.SetBasePath(m_productionOption);
    if (group.HasMember(KIVIO_LANGUAGE))
        group.SetLanguages(GetLanguageChoices());
    if (group.HasMember(KIVIO_PARSER_FILE) || group.HasMember(KIVIO_QUICK_LOAD))
        group.SetParserBasePath(m_grammarsOption);
    if (readOnlyAdd != -1)
        group.SetMemberReadOnly(readOnlyAdd);
    // Runs after the adding step, so a member named in both sets ends up editable.
    if (readOnlyRemove != -1)
        group.ClearMemberReadOnly(readOnlyRemove);
    return AddIoGroup(parent, group, bArray);
}

CKivOptionPath CAppProject::AddInputDirectory(const CKivOptionPath& parent, const CStdString& name, int members,
                                              int readOnlyAdd, int readOnlyRemove, bool bArray)
{
    CKivIoGroup group;
    group.DefineInputDirectory(name, members);
    return InsertIoGroup(parent, group, readOnlyAdd, readOnlyRemove, bArray);
}

CKivOptionPath CAppProject::AddSourceDirectory(const CKivOptionPath& parent, const CStdString& name, bool bFull)
{
    if (bFull)
        return AddInputDirectory(parent, name, SOURCE_MEMBERS, SOURCE_READ_ONLY, -1, false);
    // The short form has no parser file and no quick load, so InsertIoGroup sets no parser base
    // for it. Its language is read-only, as in the full form.
    return AddInputDirectory(parent, name, KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_LANGUAGE,
                             KIVIO_LANGUAGE, -1, false);
}

CKivOptionPath CAppProject::AddIoDirectory(const CKivOptionPath& parent, const CStdString& name, int members,
                                           int readOnlyAdd, int readOnlyRemove)
{
    CKivIoGroup group;
    group.DefineIoDirectory(name, members);
    return InsertIoGroup(parent, group, readOnlyAdd, readOnlyRemove, false);
}

CKivOptionPath CAppProject::AddExpandedDirectory(const CKivOptionPath& parent, const CStdString& name)
{
    // Only the members shared with the source groups become read-only here; the create and cleanup
    // switches are not in that set.
    return AddIoDirectory(parent, name, EXPANDED_MEMBERS, SOURCE_READ_ONLY, -1);
}

CKivOptionPath CAppProject::AddOutputDirectory(const CKivOptionPath& parent, const CStdString& name, int members,
                                               int readOnlyAdd, int readOnlyRemove)
{
    CKivIoGroup group;
    group.DefineOutputDirectory(name, members);
    return InsertIoGroup(parent, group, readOnlyAdd, readOnlyRemove, false);
}
