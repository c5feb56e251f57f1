// CAppLoader: the application project with the settings of the analysis
// database.
//
// It holds the dump, upload and database settings (each in a member and,
// where the edition's tree has it, in an option; an empty option path means
// the member alone is the setting) and builds those options for an
// edition's tree. To the run that the application project wraps (its log
// and summary) it adds the dump directory, prepared at the start of a run
// that models, and the connection, closed at its stop.
//
// The database is reached through ODBC. "Database Server Name" holds a data
// source name or a whole connection string (anything with a '='); the
// default is the embedded database, an SQLite file below the production
// environment reached through the SQLite ODBC driver, so a fresh project
// needs no set-up. "$proddir" in a connection string stands for the
// production environment directory.
//
// "Overwrite Database" never drops a database this system did not create:
// only a database that holds the marker table (MARKER_TABLE) may be
// cleaned; CheckOverwrite says why it refuses.
//
// The database jobs: the dump, the upload and the enhance job join the job
// list at its end (CreateDatabaseJobs). A run that uploads into or
// enhances an embedded database holds its file from its start to its stop,
// as it holds its output folders (LockDatabaseFile). The stop of a run
// closes the connection.
#pragma once

#include "database/DbDatabase.h"
#include "project/AppProject.h"

#include <type_traits>

class CLangHyperModel;
class CDbLoader;

// The kinds of setting of AppLoaderSettings.def, and the type of the member
// that holds each.
enum class EAppLoaderSetting
{
    GROUP,
    PATH,
    SWITCH,
    TEXT,
    NUMBER
};
template <EAppLoaderSetting KIND>
using AppLoaderSettingType =
    std::conditional_t<KIND == EAppLoaderSetting::SWITCH, bool,
                       std::conditional_t<KIND == EAppLoaderSetting::TEXT, CStdString,
                                          std::conditional_t<KIND == EAppLoaderSetting::NUMBER, int, CStdPath>>>;

class CAppLoader : public CAppProject
{
public:
    // The table every database this system creates carries.
    static constexpr const char* MARKER_TABLE = DB_MARKER_TABLE;
    // The choices of "Industry", in order.
    static CKivStringArray GetIndustryChoices();

    CAppLoader();
    ~CAppLoader() override;

    void StartApplication(int nJobCount) override;
    void StopApplication(bool bCompleted) override;
    // The embedded database's file when the upload or the enhance job is
    // on: it is not written into an input folder.
    void CollectOutputFiles(CKivOutputFileArray& files) const override;
    void SaveSettings() override;
    void LoadSettings() override;
    virtual void SetContext(CLangHyperModel* pHyperModel, CDbDatabase* pDatabase, CDbLoader* pLoader);
    // Appends the dump, upload and enhance jobs (LoadSettings first).
    virtual void CreateDatabaseJobs();
    // Each appends its job, configured from the members as they stand.
    void AddDumpJob();
    void AddUploadJob();
    void AddEnhanceJob();
    // True when the run may go on.
    virtual bool PrepareDumpDirectory();
    // When the upload or the enhance job runs on an embedded database, the
    // run takes the lock of its file (CKivProject::LockRunFile) before any
    // job: true when taken (or none is needed); false, with the errors
    // given, when another run holds it or its lock file is a link.
    bool LockDatabaseFile();

    void Reset();

    // ---- option builders ----
    CKivOptionPath AddDumpGroup(const CKivOptionPath& parent);
    CKivOptionPath AddUploadGroup(const CKivOptionPath& parent);
    CKivOptionPath AddCsvsOption(const CKivOptionPath& parent);
    CKivOptionPath AddQueriesOption(const CKivOptionPath& parent);
    void AddDatabaseJobSwitches(const CKivOptionPath& parent);
    void AddProjectInfoOptions(const CKivOptionPath& parent);
    void AddDatabaseOptions(const CKivOptionPath& parent, bool bEncrypt, bool bDuplication, bool bPropagation,
                            bool bSaveUnusedCopybooks, bool bTrend, bool bOnlyUploadCsvs);

    // ---- default setters (the option when it exists, else the member) ----
    void SetLoaderPaths(const CStdString& queries, const CStdString& dump, const CStdString& upload);
    void SetDatabaseJobSwitches(bool bDump, bool bUpload, bool bEnhance);
    void SetDatabaseSettings(const CStdString& serverName, const CStdString& databaseName, bool bOverwrite,
                             bool bEncrypt, bool bDuplication, bool bPropagation, bool bSaveUnusedCopybooks,
                             const CStdString& serverPath, const CStdString& trendDatabase, bool bOnlyUploadCsvs,
                             const CStdString& databaseDirectory);
    void SetProjectInfo(int nNumber, const CStdString& name, int nIndustry);
    void SetCsvsPath(const CStdString& text);

    // ---- the database as the upload job will reach it ----
    // The ODBC connection string: a server name with '=' is one already
    // ("$proddir" replaced by the production environment directory), any
    // other is a data source name ("DSN=<name>;"); an empty server name
    // stands for the edition's default (GetDefaultServerName).
    CStdString GetConnectionString() const;
    // The server name of an empty "Database Server Name"; none here.
    virtual CStdString GetDefaultServerName() const { return CStdString(); }
    // May the upload clean the database whose tables are listed? True when
    // the database is empty (nothing to lose) or holds the marker table;
    // false with the reason when "Overwrite Database" is off and tables
    // exist, or when the tables lack the marker.
    bool CheckOverwrite(const CStdString::CStringArray& tableNames, CStdString& reason) const;

    // ---- members ----
    const CStdPath& GetDumpDirectory() const noexcept { return m_dumpDir; }
    const CStdPath& GetUploadDirectory() const noexcept { return m_uploadDir; }
    const CStdPath& GetCsvsPath() const noexcept { return m_csvsPath; }
    const CStdPath& GetQueriesFile() const noexcept { return m_queriesFile; }
    bool IsDumpOn() const noexcept { return m_bDump; }
    bool IsEnhanceOn() const noexcept { return m_bEnhance; }
    bool IsUploadOn() const noexcept { return m_bUpload; }
    bool IsDuplicationData() const noexcept { return m_bDuplicationData; }
    bool IsEncryptDatabase() const noexcept { return m_bEncryptDatabase; }
    bool IsOnlyUploadCsvs() const noexcept { return m_bOnlyUploadCsvs; }
    bool IsPropagationData() const noexcept { return m_bPropagationData; }
    bool IsOverwriteDatabase() const noexcept { return m_bOverwriteDatabase; }
    bool IsSaveUnusedCopybooks() const noexcept { return m_bSaveUnusedCopybooks; }
    const CStdPath& GetServerPath() const noexcept { return m_serverPath; }
    const CStdString& GetDatabaseServerName() const noexcept { return m_strServerName; }
    const CStdString& GetDatabaseDirectory() const noexcept { return m_strDatabaseDirectory; }
    const CStdString& GetDatabaseName() const noexcept { return m_strDatabaseName; }
    const CStdString& GetTrendDatabase() const noexcept { return m_strTrendDatabase; }
    int GetIndustry() const noexcept { return m_nIndustry; }
    int GetNumber() const noexcept { return m_nNumber; }
    const CStdString& GetProjectInfoName() const noexcept { return m_strProjectName; }

    const CKivOptionPath& GetDumpOption() const noexcept { return m_pathDump; }
    const CKivOptionPath& GetUploadOption() const noexcept { return m_pathUpload; }
    const CKivOptionPath& GetQueriesOption() const noexcept { return m_pathQueries; }
    const CKivOptionPath& GetDumpSwitch() const noexcept { return m_pathDumpSwitch; }
    const CKivOptionPath& GetUploadSwitch() const noexcept { return m_pathUploadSwitch; }
    const CKivOptionPath& GetEnhanceSwitch() const noexcept { return m_pathEnhanceSwitch; }
    const CKivOptionPath& GetServerNameOption() const noexcept { return m_pathServerName; }
    const CKivOptionPath& GetDatabaseNameOption() const noexcept { return m_pathDatabaseName; }
    const CKivOptionPath& GetOverwriteOption() const noexcept { return m_pathOverwrite; }

    CLangHyperModel* GetHyperModelContext() const noexcept { return m_pHyperModel; }
    CDbDatabase* GetDatabaseContext() const noexcept { return m_pDatabase; }
    CDbLoader* GetLoaderContext() const noexcept { return m_pLoader; }

protected:
    // Is the job a model job (the jobs that fill the workspace)? None of the
    // shell's jobs is; the edition answers for its own.
    virtual bool IsModelJob(const CKivJob* pJob) const;
    // Calls visit(kind, member, option path) for every setting of
    // AppLoaderSettings.def, in its order: the one reader of the list.
    template <class VISIT>
    void ForEachSetting(VISIT&& visit);

    // The settings (AppLoaderSettings.def): the members, then the paths of
    // their options.
#define APP_LOADER_SETTING(kind, member, path) AppLoaderSettingType<EAppLoaderSetting::kind> member{};
#include "database/AppLoaderSettings.def"
#undef APP_LOADER_SETTING
#define APP_LOADER_SETTING(kind, member, path) CKivOptionPath path;
#include "database/AppLoaderSettings.def"
#undef APP_LOADER_SETTING

    CLangHyperModel* m_pHyperModel = nullptr;
    CDbDatabase* m_pDatabase = nullptr;
    CDbLoader* m_pLoader = nullptr;
};
