/*
 * Moves the settings of the analysis database between member variables and the project's option
 * tree, builds the dump, upload and enhance jobs from them, and guards the database file while a
 * run writes to it. The option builders record a path for each option they create; an empty path
 * leaves the member as the setting itself. Defaults go to the option where there is one,
 * LoadSettings brings option values into the members, and the jobs and the connection string read
 * the members. So the order is builders, defaults, SetContext, then CreateDatabaseJobs, which
 * loads first. At run start the file lock comes before the dump directory, and the stop closes the
 * connection.
 */
#include "database/AppLoader.h"

#include "database/JobDump.h"
#include "database/JobEnhance.h"
#include "database/JobUpload.h"

#include <new>

#include "shell/core/KivConsole.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivRunTimeInfo.h"

// Order and spelling both count: m_nIndustry holds the index, while the option stores the text.
// Index 0 is "Banking" and index 3 is "Other".
CKivStringArray CAppLoader::GetIndustryChoices()
{
    CKivStringArray choices;
    for (const char* name : {"Banking", "Insurrance", "Retail", "Other"})
        choices.Add(name);
    return choices;
}

CAppLoader::CAppLoader()
{
    // The members start value-initialised, so a number would be 0; Reset turns it into the -1 that
    // stands for unset.
    Reset();
}

CAppLoader::~CAppLoader() = default;

// ---- the settings of the list: members and options ------------------------------------------------

namespace {

// The overload is picked by the member's type. A setting of a new type needs its own ResetValue,
// WriteOption and ReadOption, or the loops over the list no longer compile.
void ResetValue(CStdPath& value)
{
    value = CStdPath();
}

void ResetValue(bool& value)
{
    value = false;
}

void ResetValue(CStdString& value)
{
    value.Empty();
}

void ResetValue(int& value)
{
    // Unset is -1 and not 0, because 0 is a valid choice index: it would read as the first
    // industry.
    value = -1;
}

// A group gets its directory with "Sub-directories", "Create Path" and
// "Cleanup Path" on; a path option its value.
void WriteOption(CAppProject& project, EAppLoaderSetting kind, const CKivOptionPath& path, const CStdPath& value)
{
    // Groups and plain paths are both held in a CStdPath, so the type cannot tell them apart and
    // the kind has to. The other overloads ignore the kind.
    if (kind == EAppLoaderSetting::GROUP)
        project.SetOutputGroup(path, value.GetPath(), true, true, true);
    else
        project.SetPathOption(path, value);
}

void WriteOption(CAppProject& project, EAppLoaderSetting, const CKivOptionPath& path, bool value)
{
    project.SetBoolOption(path, value);
}

void WriteOption(CAppProject& project, EAppLoaderSetting, const CKivOptionPath& path, const CStdString& value)
{
    project.SetStringOption(path, value);
}

// An integer, or the index of a choice (stored by its text).
void WriteOption(CAppProject& project, EAppLoaderSetting, const CKivOptionPath& path, int value)
{
    project.SetIntOption(path, value);
}

void ReadOption(const CAppProject& project, EAppLoaderSetting kind, const CKivOptionPath& path, CStdPath& value)
{
    // Mirrors WriteOption: a group is read back through its directory, not as a plain path option.
    value = kind == EAppLoaderSetting::GROUP ? project.GetGroupPath(path) : project.GetPathOption(path);
}

void ReadOption(const CAppProject& project, EAppLoaderSetting, const CKivOptionPath& path, bool& value)
{
    value = project.GetBoolOption(path);
}

void ReadOption(const CAppProject& project, EAppLoaderSetting, const CKivOptionPath& path, CStdString& value)
{
    value = project.GetStringOption(path);
}

void ReadOption(const CAppProject& project, EAppLoaderSetting, const CKivOptionPath& path, int& value)
{
    value = project.GetIntOption(path);
}

} // namespace

// Expands the list into one visit call per setting, with the member in its real type, so the
// visitor must be generic. It is called repeatedly and therefore not forwarded. The template's
// body lives in this source file, so code that calls it has to be here too.
template <class VISIT>
void CAppLoader::ForEachSetting(VISIT&& visit)
{
#define APP_LOADER_SETTING(kind, member, path) visit(EAppLoaderSetting::kind, member, path);
#include "database/AppLoaderSettings.def"
#undef APP_LOADER_SETTING
}

void CAppLoader::Reset()
{
    // The option paths are cleared along with the values. After a Reset the settings live in the
    // members alone until the option builders run again. The context pointers are left as they
    // are.
    ForEachSetting([](EAppLoaderSetting, auto& member, CKivOptionPath& path) {
        ResetValue(member);
        path.Clear();
    });
}

// Copies members into options, the opposite direction of LoadSettings. A default that SetDefault
// has just put into an option is not yet in its member, so saving before loading would overwrite
// it with the old member value.
void CAppLoader::SaveSettings()
{
    CAppProject::SaveSettings();
    ForEachSetting([this](EAppLoaderSetting kind, const auto& member, const CKivOptionPath& path) {
        if (!path.IsEmpty())
            WriteOption(*this, kind, path, member);
    });
}

// Settings without an option keep their member value, which is how a default survives for an
// option the edition does not offer.
void CAppLoader::LoadSettings()
{
    CAppProject::LoadSettings();
    ForEachSetting([this](EAppLoaderSetting kind, auto& member, const CKivOptionPath& path) {
        if (!path.IsEmpty())
            ReadOption(*this, kind, path, member);
    });
}

// Stores the pointers without taking ownership; nothing here deletes them. Call it before
// CreateDatabaseJobs, since the jobs are handed the pointers as they stand when they are added.
void CAppLoader::SetContext(CLangHyperModel* pHyperModel, CDbDatabase* pDatabase, CDbLoader* pLoader)
{
    m_pHyperModel = pHyperModel;
    m_pDatabase = pDatabase;
    m_pLoader = pLoader;
}

// The load must come first because the jobs are configured from the members. The dump job is
// handed the same upload group that the upload job takes as its input, so the dump is added ahead
// of it.
void CAppLoader::CreateDatabaseJobs()
{
    LoadSettings();
    AddDumpJob();
    AddUploadJob();
    AddEnhanceJob();
}

void CAppLoader::AddDumpJob()
{
    // When memory runs out the job is left out of the list and no error is given; the other two
    // are still tried.
    CJobDump* pDump = new (std::nothrow) CJobDump();
    if (pDump == nullptr)
        return;
    // The job keeps to the switch option given here: the run start looks it up again through
    // GetSwitch to see whether the job is on.
    pDump->Init(this, m_pathDumpSwitch, -1);
    pDump->SetGroups(m_pathDump, m_pathUpload, m_loggingOption);
    // Passes the address of a member of this project and the context pointers of this moment, so
    // SetContext has to come earlier.
    pDump->SetLinks(&m_languageMgr, m_pHyperModel, m_pLoader, GetPathOption(m_productionOption), m_queriesFile);
    // Name obfuscation stays off in this edition.
    pDump->SetSwitches(false, m_bDuplicationData, m_bPropagationData, m_bSaveUnusedCopybooks);
    // Number and industry may still be -1 here when neither an option nor a default has set them.
    pDump->SetProject(m_nNumber, m_strProjectName, m_nIndustry);
    AddJob(pDump);
}

void CAppLoader::AddUploadJob()
{
    CJobUpload* pUpload = new (std::nothrow) CJobUpload();
    if (pUpload == nullptr)
        return;
    pUpload->Init(this, m_pathUploadSwitch, -1);
    pUpload->AddInput(m_pathUpload);
    // The connection text is built now, from the members. LockDatabaseFile builds it again at run
    // start, so the server name must not change in between, or the file locked would differ from
    // the one named to the job.
    pUpload->Configure(m_pDatabase, m_strDatabaseName, GetConnectionString(), m_serverPath, m_bOverwriteDatabase,
                       m_bOnlyUploadCsvs, m_csvsPath, m_strDatabaseDirectory);
    AddJob(pUpload);
}

void CAppLoader::AddEnhanceJob()
{
    CJobEnhance* pEnhance = new (std::nothrow) CJobEnhance();
    if (pEnhance == nullptr)
        return;
    pEnhance->Init(this, m_pathEnhanceSwitch, -1);
    pEnhance->AddInputOutput(m_pathUpload, m_loggingOption);
    // Name obfuscation stays off in this edition.
    pEnhance->Configure(m_pDatabase, m_strDatabaseName, GetConnectionString(), m_queriesFile, false,
                        m_strTrendDatabase);
    AddJob(pEnhance);
}

// ---- run start and stop ------------------------------------------------------------------------------

bool CAppLoader::IsModelJob(const CKivJob*) const
{
    return false;
}

// With IsModelJob as it stands in this class no job qualifies and the method returns true without
// touching the directory. An edition that overrides IsModelJob brings the preparation into play.
bool CAppLoader::PrepareDumpDirectory()
{
    bool bModelJob = false;
    for (const CKivJob* pJob : m_jobs)
    {
        // Being in the list is not enough: a model job that is switched off does not cause the
        // directory to be prepared.
        if (IsModelJob(pJob) && GetBoolOption(pJob->GetSwitch()))
        {
            bModelJob = true;
            break;
        }
    }
    if (!bModelJob)
        return true;
    if (!PrepareOutput(m_pathDump))
    {
        CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
        store.Error("%s", "Could not prepare dump directory!");
        store.Error("%s", GetLastError().GetString());
        return false;
    }
    // The workspace is reset in the dump directory by the model jobs' owner
    // once the hyper model joins the run objects.
    return true;
}

// Works from the job list, so the jobs must have been added before the run starts.
bool CAppLoader::LockDatabaseFile()
{
    bool bWrites = false;
    for (const CKivJob* pJob : m_jobs)
    {
        // The dump job does not count as a writer: a run with just the dump on takes no lock.
        if ((dynamic_cast<const CJobUpload*>(pJob) != nullptr || dynamic_cast<const CJobEnhance*>(pJob) != nullptr) &&
            GetBoolOption(pJob->GetSwitch()))
            bWrites = true;
    }
    const CStdString file = bWrites ? CDbDatabase::FindSqliteFile(GetConnectionString()) : CStdString();
    // The name is empty when no writing job is on or when no SQLite file is found in the
    // connection string; neither case needs a lock.
    if (file.IsEmpty())
        return true;
    // The lock file lies beside the database file: its folder is made now,
    // as the connection would make it.
    const CStdPath path(file);
    CStdPath folder(path.GetDirectory(), true);
    // A file name without a folder part gives an empty folder, and there is nothing to create.
    if (!folder.IsEmpty() && !folder.Exists())
        folder.CreateDir();
    CStdString error;
    // Set by LockRunFile to tell the two refusals apart: a lock file that is a link needs removing
    // by hand, while a lock held by another run just needs waiting for.
    bool bLinked = false;
    if (LockRunFile(path, "database file", error, &bLinked))
        return true;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.Error("%s", error.GetString());
    store.Error("%s", bLinked ? "No job is run: the lock file of the database file is a link or a file with other "
                                "names; remove it and run again!"
                              : "No job is run: another run holds the database file of the project; run it again "
                                "once that run has ended!");
    return false;
}

void CAppLoader::StartApplication(int nJobCount)
{
    // The base start comes first because IsRunActive below reports its outcome.
    CAppProject::StartApplication(nJobCount);
    // The start refused the run (its output folders, its log): nothing more.
    // Two runs that name one database file would build it into one file.
    if (IsRunActive() && (!LockDatabaseFile() || !PrepareDumpDirectory()))
        StopApplication(false);
}

// Also reached from a refused start, when the database may be missing or not yet open; hence both
// tests.
void CAppLoader::StopApplication(bool bCompleted)
{
    // Closed before the summary is written: the run is over for the database.
    if (m_pDatabase != nullptr && m_pDatabase->IsOpen())
        m_pDatabase->Close();
    CAppProject::StopApplication(bCompleted);
}

void CAppLoader::CollectOutputFiles(CKivOutputFileArray& files) const
{
    CAppProject::CollectOutputFiles(files);
    // Uses the switch members as last loaded, not the job list, so it also answers when no jobs
    // have been added.
    if (!m_bUpload && !m_bEnhance)
        return;
    const CStdString name = CDbDatabase::FindSqliteFile(GetConnectionString());
    if (name.IsEmpty())
        return;
    // The driver takes a relative name from the working directory.
    SKivOutputFile file;
    file.kind = "Database file";
    file.file = CStdPath(name);
    if (!file.file.IsRooted())
        file.file.MakeAbsolute(CStdPath());
    // Names the setting the user would have to change: the option's path in the tree, or its plain
    // title when the tree has no such option.
    file.optionText = m_pathServerName.IsEmpty() ? CStdString("Database Server Name") : m_pathServerName.GetText();
    files.Add(file);
}

// ---- option builders -------------------------------------------------------------------------------

namespace {
// Shared by the dump and upload groups; each builder passes a different subset of these flags as
// its next argument.
constexpr int kMapMembers = KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH;
}

// Run the builder before SetLoaderPaths: while m_pathDump is empty, the default directory goes to
// the member and not to the new option.
CKivOptionPath CAppLoader::AddDumpGroup(const CKivOptionPath& parent)
{
    m_pathDump = AddIoDirectory(parent, "Dump", kMapMembers, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH, -1);
    return m_pathDump;
}

CKivOptionPath CAppLoader::AddUploadGroup(const CKivOptionPath& parent)
{
    m_pathUpload = AddIoDirectory(parent, "Upload", kMapMembers, KIVIO_INCLUDE | KIVIO_EXCLUDE, -1);
    // The filter is set on the group just created, so the path must already be stored.
    SetIncludeFilter(m_pathUpload, "*.bin");
    return m_pathUpload;
}

CKivOptionPath CAppLoader::AddCsvsOption(const CKivOptionPath& parent)
{
    m_pathCsvs = AddFileOption(parent, "CSVs", m_productionOption);
    return m_pathCsvs;
}

CKivOptionPath CAppLoader::AddQueriesOption(const CKivOptionPath& parent)
{
    m_pathQueries = AddFileOption(parent, "Queries", m_productionOption);
    return m_pathQueries;
}

// These paths are what the jobs receive in Init, so the switches have to exist before
// CreateDatabaseJobs.
void CAppLoader::AddDatabaseJobSwitches(const CKivOptionPath& parent)
{
    m_pathDumpSwitch = AddSwitch(parent, "Dump", false);
    m_pathUploadSwitch = AddSwitch(parent, "Upload", false);
    m_pathEnhanceSwitch = AddSwitch(parent, "Enhance", false);
}

void CAppLoader::AddProjectInfoOptions(const CKivOptionPath& parent)
{
    m_pathNumber = AddIntegerOption(parent, "Number");
    m_pathName = AddStringOption(parent, "Name");
    m_pathIndustry = AddChoiceOption(parent, "Industry", GetIndustryChoices());
}

// A flag that is false leaves its path empty, and the setting then lives in its member. With
// bTrend false, for example, SetDatabaseSettings puts the trend name straight into
// m_strTrendDatabase, and loading and saving pass it by.
void CAppLoader::AddDatabaseOptions(const CKivOptionPath& parent, bool bEncrypt, bool bDuplication, bool bPropagation,
                                    bool bSaveUnusedCopybooks, bool bTrend, bool bOnlyUploadCsvs)
{
    m_pathServerName = AddStringOption(parent, "Database Server Name");
    m_pathDatabaseName = AddStringOption(parent, "Database Name");
    if (bTrend)
        m_pathTrendDatabase = AddStringOption(parent, "Trend Database");
    m_pathOverwrite = AddSwitch(parent, "Overwrite Database", false);
    if (bEncrypt)
        m_pathEncrypt = AddSwitch(parent, "Encrypt Database", false);
    if (bDuplication)
        m_pathDuplication = AddSwitch(parent, "Duplication Data", false);
    if (bOnlyUploadCsvs)
        m_pathOnlyUploadCsvs = AddSwitch(parent, "Only Upload CSVs", false);
    if (bPropagation)
        m_pathPropagation = AddSwitch(parent, "Propagation Data", false);
    if (bSaveUnusedCopybooks)
        m_pathSaveUnusedCopybooks = AddSwitch(parent, "Save Unused Copybooks", false);
    m_pathServerPath = AddDirectoryOption(parent, "Server Path", CKivOptionPath());
    m_pathDatabaseDirectory = AddDirectoryOption(parent, "Database Directory", CKivOptionPath());
}

// ---- default setters -------------------------------------------------------------------------------

namespace {

// A default goes into the setting's option when it has one, else into its
// member; a path default is given as text and stored as written.
void AssignDefault(CStdPath& member, const CStdString& text)
{
    // Needed beside the template below, which wants member and value of one type; here the member
    // is a path and the value is text.
    member = CStdPath(text);
}

template <class T>
void AssignDefault(T& member, const T& value)
{
    member = value;
}

void WriteDefault(CAppProject& project, const CKivOptionPath& path, const CStdString& text)
{
    project.SetStringOption(path, text);
}

void WriteDefault(CAppProject& project, const CKivOptionPath& path, bool value)
{
    project.SetBoolOption(path, value);
}

void WriteDefault(CAppProject& project, const CKivOptionPath& path, int value)
{
    project.SetIntOption(path, value);
}

template <class MEMBER, class VALUE>
void SetDefault(CAppProject& project, const CKivOptionPath& path, MEMBER& member, const VALUE& value)
{
    // With an option present the member is not touched: the new value reaches it at the next
    // LoadSettings. Until then the getters still return the old one.
    if (path.IsEmpty())
        AssignDefault(member, value);
    else
        WriteDefault(project, path, value);
}

// A group's directory, with "Sub-directories", "Create Path" and "Cleanup
// Path" on.
void SetGroupDefault(CAppProject& project, const CKivOptionPath& path, CStdPath& member, const CStdString& text)
{
    // Kept apart from SetDefault because a group needs SetOutputGroup and not a plain string
    // option.
    if (path.IsEmpty())
        member = CStdPath(text);
    else
        project.SetOutputGroup(path, text, true, true, true);
}

} // namespace

void CAppLoader::SetLoaderPaths(const CStdString& queries, const CStdString& dump, const CStdString& upload)
{
    SetGroupDefault(*this, m_pathDump, m_dumpDir, dump);
    SetGroupDefault(*this, m_pathUpload, m_uploadDir, upload);
    SetDefault(*this, m_pathQueries, m_queriesFile, queries);
}

void CAppLoader::SetDatabaseJobSwitches(bool bDump, bool bUpload, bool bEnhance)
{
    SetDefault(*this, m_pathDumpSwitch, m_bDump, bDump);
    SetDefault(*this, m_pathUploadSwitch, m_bUpload, bUpload);
    SetDefault(*this, m_pathEnhanceSwitch, m_bEnhance, bEnhance);
}

// Five bool parameters stand side by side, so two swapped arguments compile without complaint;
// keep callers in this order.
void CAppLoader::SetDatabaseSettings(const CStdString& serverName, const CStdString& databaseName, bool bOverwrite,
                                     bool bEncrypt, bool bDuplication, bool bPropagation, bool bSaveUnusedCopybooks,
                                     const CStdString& serverPath, const CStdString& trendDatabase,
                                     bool bOnlyUploadCsvs, const CStdString& databaseDirectory)
{
    SetDefault(*this, m_pathServerName, m_strServerName, serverName);
    SetDefault(*this, m_pathDatabaseName, m_strDatabaseName, databaseName);
    SetDefault(*this, m_pathOverwrite, m_bOverwriteDatabase, bOverwrite);
    SetDefault(*this, m_pathEncrypt, m_bEncryptDatabase, bEncrypt);
    SetDefault(*this, m_pathDuplication, m_bDuplicationData, bDuplication);
    SetDefault(*this, m_pathPropagation, m_bPropagationData, bPropagation);
    SetDefault(*this, m_pathSaveUnusedCopybooks, m_bSaveUnusedCopybooks, bSaveUnusedCopybooks);
    SetDefault(*this, m_pathServerPath, m_serverPath, serverPath);
    SetDefault(*this, m_pathTrendDatabase, m_strTrendDatabase, trendDatabase);
    SetDefault(*this, m_pathOnlyUploadCsvs, m_bOnlyUploadCsvs, bOnlyUploadCsvs);
    SetDefault(*this, m_pathDatabaseDirectory, m_strDatabaseDirectory, databaseDirectory);
}

// nIndustry is an index into GetIndustryChoices: 2 selects "Retail".
void CAppLoader::SetProjectInfo(int nNumber, const CStdString& name, int nIndustry)
{
    SetDefault(*this, m_pathNumber, m_nNumber, nNumber);
    SetDefault(*this, m_pathName, m_strProjectName, name);
    SetDefault(*this, m_pathIndustry, m_nIndustry, nIndustry);
}

void CAppLoader::SetCsvsPath(const CStdString& text)
{
    SetDefault(*this, m_pathCsvs, m_csvsPath, text);
}

// ---- the database --------------------------------------------------------------------------------

CStdString CAppLoader::GetConnectionString() const
{
    // Reads the member, so a server name changed in the option counts after LoadSettings. The copy
    // is trimmed, so a name of blanks is treated as empty and gets the default.
    CStdString server(m_strServerName);
    server.Trim();
    if (server.IsEmpty())
        server = GetDefaultServerName();
    // The '=' decides: " Sales " becomes "DSN=Sales;", while text holding a '=' is kept as a
    // connection string.
    if (server.FindChar('=') < 0)
        return CStdString::StdFormat("DSN=%s;", server.GetString());
    CStdString text(server);
    CStdString production(CKivConsole::PathText(m_productionDir));
    // The directory text ends with its separator; "$proddir/..." adds one.
    production.TrimRight("/\\");
    // With the production directory "/work/prod/", the trim leaves "/work/prod" and
    // "Database=$proddir/db/a.db" becomes "Database=/work/prod/db/a.db". Without the trim the
    // separator would be doubled.
    text.Replace("$proddir", production.GetString());
    return text;
}

// The caller lists the tables; this adds the overwrite switch and database name from the members,
// so the settings must be loaded first.
bool CAppLoader::CheckOverwrite(const CStdString::CStringArray& tableNames, CStdString& reason) const
{
    return CDbDatabase::MayClean(tableNames, m_bOverwriteDatabase, m_strDatabaseName, reason);
}
