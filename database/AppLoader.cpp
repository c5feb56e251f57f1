#include "database/AppLoader.h"

#include "database/JobDump.h"
#include "database/JobEnhance.h"
#include "database/JobUpload.h"

#include <cstdio>
#include <new>

#include "shell/core/KivConsole.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/core/KivSummaryFile.h"

CKivStringArray CAppLoader::GetIndustryChoices()
{
    CKivStringArray choices;
    for (const char* name : {"Banking", "Insurrance", "Retail", "Other"})
        choices.Add(name);
    return choices;
}

CAppLoader::CAppLoader()
{
    Reset();
}

CAppLoader::~CAppLoader() = default;

void CAppLoader::Reset()
{
    m_dumpDir = CStdPath();
    m_uploadDir = CStdPath();
    m_csvsPath = CStdPath();
    m_queriesFile = CStdPath();
    m_bDump = m_bEnhance = m_bUpload = false;
    m_bDuplicationData = m_bEncryptDatabase = m_bOnlyUploadCsvs = false;
    m_bPropagationData = m_bOverwriteDatabase = m_bSaveUnusedCopybooks = false;
    m_serverPath = CStdPath();
    m_strServerName.Empty();
    m_strDatabaseDirectory.Empty();
    m_strDatabaseName.Empty();
    m_strTrendDatabase.Empty();
    m_nIndustry = -1;
    m_nNumber = -1;
    m_strProjectName.Empty();
    for (CKivOptionPath* p : {&m_pathDump, &m_pathUpload, &m_pathCsvs, &m_pathQueries, &m_pathDumpSwitch,
                              &m_pathEnhanceSwitch, &m_pathUploadSwitch, &m_pathDuplication, &m_pathEncrypt,
                              &m_pathOnlyUploadCsvs, &m_pathPropagation, &m_pathOverwrite,
                              &m_pathSaveUnusedCopybooks, &m_pathServerPath, &m_pathServerName,
                              &m_pathDatabaseDirectory, &m_pathDatabaseName, &m_pathTrendDatabase, &m_pathIndustry,
                              &m_pathNumber, &m_pathName})
        p->Clear();
}

// ---- settings between members and options --------------------------------------------------------

void CAppLoader::SaveSettings()
{
    CAppProject::SaveSettings();
    if (!m_pathDump.IsEmpty())
        CAppProject::SetOutputGroup(m_pathDump, m_dumpDir.GetPath(), true, true, true);
    if (!m_pathUpload.IsEmpty())
        CAppProject::SetOutputGroup(m_pathUpload, m_uploadDir.GetPath(), true, true, true);
    const std::pair<const CKivOptionPath*, const CStdPath*> paths[] = {
        {&m_pathQueries, &m_queriesFile}, {&m_pathCsvs, &m_csvsPath}, {&m_pathServerPath, &m_serverPath}};
    for (const auto& [pPath, pValue] : paths)
        if (!pPath->IsEmpty())
            SetPathOption(*pPath, *pValue);
    const std::pair<const CKivOptionPath*, bool> switches[] = {{&m_pathDumpSwitch, m_bDump},
                                                               {&m_pathEnhanceSwitch, m_bEnhance},
                                                               {&m_pathUploadSwitch, m_bUpload},
                                                               {&m_pathDuplication, m_bDuplicationData},
                                                               {&m_pathEncrypt, m_bEncryptDatabase},
                                                               {&m_pathOnlyUploadCsvs, m_bOnlyUploadCsvs},
                                                               {&m_pathPropagation, m_bPropagationData},
                                                               {&m_pathOverwrite, m_bOverwriteDatabase},
                                                               {&m_pathSaveUnusedCopybooks, m_bSaveUnusedCopybooks}};
    for (const auto& [pPath, bValue] : switches)
        if (!pPath->IsEmpty())
            SetBoolOption(*pPath, bValue);
    const std::pair<const CKivOptionPath*, const CStdString*> strings[] = {
        {&m_pathServerName, &m_strServerName},
        {&m_pathDatabaseDirectory, &m_strDatabaseDirectory},
        {&m_pathDatabaseName, &m_strDatabaseName},
        {&m_pathTrendDatabase, &m_strTrendDatabase},
        {&m_pathName, &m_strProjectName}};
    for (const auto& [pPath, pValue] : strings)
        if (!pPath->IsEmpty())
            SetStringOption(*pPath, *pValue);
    if (!m_pathNumber.IsEmpty())
        SetIntOption(m_pathNumber, m_nNumber);
    if (!m_pathIndustry.IsEmpty())
        SetIntOption(m_pathIndustry, m_nIndustry);
}

void CAppLoader::LoadSettings()
{
    CAppProject::LoadSettings();
    if (!m_pathDump.IsEmpty())
        m_dumpDir = GetGroupPath(m_pathDump);
    if (!m_pathUpload.IsEmpty())
        m_uploadDir = GetGroupPath(m_pathUpload);
    const std::pair<const CKivOptionPath*, CStdPath*> paths[] = {
        {&m_pathQueries, &m_queriesFile}, {&m_pathCsvs, &m_csvsPath}, {&m_pathServerPath, &m_serverPath}};
    for (const auto& [pPath, pValue] : paths)
        if (!pPath->IsEmpty())
            *pValue = GetPathOption(*pPath);
    const std::pair<const CKivOptionPath*, bool*> switches[] = {{&m_pathDumpSwitch, &m_bDump},
                                                                {&m_pathEnhanceSwitch, &m_bEnhance},
                                                                {&m_pathUploadSwitch, &m_bUpload},
                                                                {&m_pathDuplication, &m_bDuplicationData},
                                                                {&m_pathEncrypt, &m_bEncryptDatabase},
                                                                {&m_pathOnlyUploadCsvs, &m_bOnlyUploadCsvs},
                                                                {&m_pathPropagation, &m_bPropagationData},
                                                                {&m_pathOverwrite, &m_bOverwriteDatabase},
                                                                {&m_pathSaveUnusedCopybooks, &m_bSaveUnusedCopybooks}};
    for (const auto& [pPath, pValue] : switches)
        if (!pPath->IsEmpty())
            *pValue = GetBoolOption(*pPath);
    const std::pair<const CKivOptionPath*, CStdString*> strings[] = {
        {&m_pathServerName, &m_strServerName},
        {&m_pathDatabaseDirectory, &m_strDatabaseDirectory},
        {&m_pathDatabaseName, &m_strDatabaseName},
        {&m_pathTrendDatabase, &m_strTrendDatabase},
        {&m_pathName, &m_strProjectName}};
    for (const auto& [pPath, pValue] : strings)
        if (!pPath->IsEmpty())
            *pValue = GetStringOption(*pPath);
    if (!m_pathNumber.IsEmpty())
        m_nNumber = GetIntOption(m_pathNumber);
    if (!m_pathIndustry.IsEmpty())
        m_nIndustry = GetIntOption(m_pathIndustry);
}

void CAppLoader::SetContext(CLangHyperModel* pHyperModel, CDbDatabase* pDatabase, CDbLoader* pLoader)
{
    m_pHyperModel = pHyperModel;
    m_pDatabase = pDatabase;
    m_pLoader = pLoader;
}

void CAppLoader::CreateDatabaseJobs()
{
    LoadSettings();
    if (CJobDump* pDump = new (std::nothrow) CJobDump())
    {
        pDump->Init(this, m_pathDumpSwitch, -1);
        pDump->SetGroups(m_pathDump, m_pathUpload, m_loggingOption);
        pDump->SetLinks(&m_languageMgr, m_pHyperModel, m_pLoader, GetPathOption(m_productionOption), m_queriesFile);
        // Name obfuscation stays off in this edition.
        pDump->SetSwitches(false, m_bDuplicationData, m_bPropagationData, m_bSaveUnusedCopybooks);
        pDump->SetProject(m_nNumber, m_strProjectName, m_nIndustry);
        AddJob(pDump);
    }
    if (CJobUpload* pUpload = new (std::nothrow) CJobUpload())
    {
        pUpload->Init(this, m_pathUploadSwitch, -1);
        pUpload->AddInput(m_pathUpload);
        pUpload->Configure(m_pDatabase, m_strDatabaseName, GetConnectionString(), m_serverPath, m_bOverwriteDatabase,
                           m_bOnlyUploadCsvs, m_csvsPath, m_strDatabaseDirectory);
        AddJob(pUpload);
    }
    if (CJobEnhance* pEnhance = new (std::nothrow) CJobEnhance())
    {
        pEnhance->Init(this, m_pathEnhanceSwitch, -1);
        pEnhance->AddInputOutput(m_pathUpload, m_loggingOption);
        // Name obfuscation stays off in this edition.
        pEnhance->Configure(m_pDatabase, m_strDatabaseName, GetConnectionString(), m_queriesFile, false,
                            m_strTrendDatabase);
        AddJob(pEnhance);
    }
}

// ---- run start and stop ------------------------------------------------------------------------------

bool CAppLoader::IsModelJob(const CKivJob*) const
{
    return false;
}

bool CAppLoader::PrepareDumpDirectory()
{
    bool bModelJob = false;
    for (const CKivJob* pJob : m_jobs)
    {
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

void CAppLoader::StartApplication(int nJobCount)
{
    CAppProject::StartApplication(nJobCount);
    // The shell's start refused the run (its output folders): nothing more.
    if (!IsRunActive())
        return;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    // A log that cannot start (a file where the folder should be) fails the
    // start like a folder that cannot be made.
    if (!PrepareOutput(m_loggingOption) || !store.StartLog(GetGroupPath(m_loggingOption), true, ';'))
    {
        store.Error("Could not create logging directory '%s'!",
                    CKivConsole::PathText(GetGroupPath(m_loggingOption)).GetString());
        StopApplication(false);
        return;
    }
    if (!PrepareDumpDirectory())
        StopApplication(false);
}

CStdPath CAppLoader::GetFallbackSummaryPath() const
{
    const CStdPath programSummary = CKivSummaryFile::GetDefaultPath();
    if (m_file.IsEmpty() || programSummary.IsEmpty())
        return CStdPath();
    return ReplaceFileName(programSummary, CStdPath(m_file.GetDirectory()));
}

void CAppLoader::StopApplication(bool bCompleted)
{
    if (m_pDatabase != nullptr && m_pDatabase->IsOpen())
        m_pDatabase->Close();
    CAppProject::StopApplication(bCompleted);
    if (!IsFromCommandLine())
        return;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    if (CKivSummaryFile::Write(CKivSummaryFile::GetDefaultPath(), GetName(), store))
        return;
    // An installed program's folder is not writable: the summary goes next
    // to the project file, and the console says where.
    const CStdPath fallback = GetFallbackSummaryPath();
    if (CKivSummaryFile::Write(fallback, GetName(), store))
        std::fprintf(stderr, "Summary written to %s\n", CKivConsole::PathText(fallback).GetString());
}

// ---- option builders -------------------------------------------------------------------------------

namespace {
constexpr int kMapMembers = KIVIO_SUBDIRS | KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH;
}

CKivOptionPath CAppLoader::AddDumpGroup(const CKivOptionPath& parent)
{
    m_pathDump = AddIoDirectory(parent, "Dump", kMapMembers, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH, -1);
    return m_pathDump;
}

CKivOptionPath CAppLoader::AddUploadGroup(const CKivOptionPath& parent)
{
    m_pathUpload = AddIoDirectory(parent, "Upload", kMapMembers, KIVIO_INCLUDE | KIVIO_EXCLUDE, -1);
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

void CAppLoader::SetLoaderPaths(const CStdString& queries, const CStdString& dump, const CStdString& upload)
{
    if (m_pathDump.IsEmpty())
        m_dumpDir = CStdPath(dump);
    else
        CAppProject::SetOutputGroup(m_pathDump, dump, true, true, true);
    if (m_pathUpload.IsEmpty())
        m_uploadDir = CStdPath(upload);
    else
        CAppProject::SetOutputGroup(m_pathUpload, upload, true, true, true);
    if (m_pathQueries.IsEmpty())
        m_queriesFile = CStdPath(queries);
    else
        SetStringOption(m_pathQueries, queries);
}

namespace {

template <class SET>
void SetBoth(const CKivOptionPath& path, SET&& setOption, bool& member, bool value)
{
    if (path.IsEmpty())
        member = value;
    else
        setOption(path, value);
}

} // namespace

void CAppLoader::SetDatabaseJobSwitches(bool bDump, bool bUpload, bool bEnhance)
{
    auto set = [this](const CKivOptionPath& p, bool b) { SetBoolOption(p, b); };
    SetBoth(m_pathDumpSwitch, set, m_bDump, bDump);
    SetBoth(m_pathUploadSwitch, set, m_bUpload, bUpload);
    SetBoth(m_pathEnhanceSwitch, set, m_bEnhance, bEnhance);
}

void CAppLoader::SetDatabaseSettings(const CStdString& serverName, const CStdString& databaseName, bool bOverwrite,
                                     bool bEncrypt, bool bDuplication, bool bPropagation, bool bSaveUnusedCopybooks,
                                     const CStdString& serverPath, const CStdString& trendDatabase,
                                     bool bOnlyUploadCsvs, const CStdString& databaseDirectory)
{
    auto setText = [this](const CKivOptionPath& p, CStdString& member, const CStdString& value) {
        if (p.IsEmpty())
            member = value;
        else
            SetStringOption(p, value);
    };
    auto set = [this](const CKivOptionPath& p, bool b) { SetBoolOption(p, b); };
    setText(m_pathServerName, m_strServerName, serverName);
    setText(m_pathDatabaseName, m_strDatabaseName, databaseName);
    SetBoth(m_pathOverwrite, set, m_bOverwriteDatabase, bOverwrite);
    SetBoth(m_pathEncrypt, set, m_bEncryptDatabase, bEncrypt);
    SetBoth(m_pathDuplication, set, m_bDuplicationData, bDuplication);
    SetBoth(m_pathPropagation, set, m_bPropagationData, bPropagation);
    SetBoth(m_pathSaveUnusedCopybooks, set, m_bSaveUnusedCopybooks, bSaveUnusedCopybooks);
    if (m_pathServerPath.IsEmpty())
        m_serverPath = CStdPath(serverPath);
    else
        SetStringOption(m_pathServerPath, serverPath);
    setText(m_pathTrendDatabase, m_strTrendDatabase, trendDatabase);
    SetBoth(m_pathOnlyUploadCsvs, set, m_bOnlyUploadCsvs, bOnlyUploadCsvs);
    setText(m_pathDatabaseDirectory, m_strDatabaseDirectory, databaseDirectory);
}

void CAppLoader::SetProjectInfo(int nNumber, const CStdString& name, int nIndustry)
{
    if (m_pathNumber.IsEmpty())
        m_nNumber = nNumber;
    else
        SetIntOption(m_pathNumber, nNumber);
    if (m_pathName.IsEmpty())
        m_strProjectName = name;
    else
        SetStringOption(m_pathName, name);
    if (m_pathIndustry.IsEmpty())
        m_nIndustry = nIndustry;
    else
        SetIntOption(m_pathIndustry, nIndustry);
}

void CAppLoader::SetCsvsPath(const CStdString& text)
{
    if (m_pathCsvs.IsEmpty())
        m_csvsPath = CStdPath(text);
    else
        SetStringOption(m_pathCsvs, text);
}

// ---- the database --------------------------------------------------------------------------------

CStdString CAppLoader::GetConnectionString() const
{
    CStdString server(m_strServerName);
    server.Trim();
    if (server.IsEmpty())
        server = GetDefaultServerName();
    if (server.FindChar('=') < 0)
        return CStdString::StdFormat("DSN=%s;", server.GetString());
    CStdString text(server);
    CStdString production(CKivConsole::PathText(m_productionDir));
    // The directory text ends with its separator; "$proddir/..." adds one.
    production.TrimRight("/\\");
    text.Replace("$proddir", production.GetString());
    return text;
}

bool CAppLoader::CheckOverwrite(const CStdString::CStringArray& tableNames, CStdString& reason) const
{
    return CDbDatabase::MayClean(tableNames, m_bOverwriteDatabase, m_strDatabaseName, reason);
}
