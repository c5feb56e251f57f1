// CJobUpload: the job that fills the analysis database from a dump.
//
// The dump leaves in one folder a table file per table ("*.bin"), the create
// script "create.sql" and the index script "indices.sql". The upload
// connects, creates the analysis database or cleans the one it made before
// ("Overwrite Database", only a database with the marker table), creates the
// tables of the create script batch by batch, loads the CSV files of the CSV
// folder and then every table file, and runs the index script block by
// block; all of it in the connection's dialect (CDbDatabase).
//
// Only-CSV mode loads the CSV files and nothing else: no database is made,
// no script runs, no table file is loaded; it needs a CSV file, not a table
// file, to have something to do.
//
// Results: 0 success, 1 switched off, 2 error, 3 cancelled. A load that
// fails loses rows, so it is an error and, once every file has been tried,
// the job's result is 2 (the run stops before the queries run on an
// incomplete database). A failed index block leaves the rows whole: it is a
// warning, and the next block runs. The cancel request is polled before every
// statement, file and block.
//
// The embedded database is built anew beside the last good one and takes its
// place only when the job succeeds: after an error of any kind the last good
// database stays, and an error names its file. Once the system refused the
// new file (an I/O error, a full disk), no further file or block is tried.
//
// For a SQL Server the files are copied into a folder the server can read
// ("Server Path", when it is not the dump folder): a new folder of its own
// with a name nobody can predict and access for its owner only, removed
// afterwards. The other systems read the files through the program.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivJob.h"

class CDbDatabase;
struct SDbScriptBlock;

class CJobUpload : public CKivJob
{
public:
    CJobUpload();
    CJobUpload(const CJobUpload&) = default;
    CJobUpload& operator=(const CJobUpload&) = default;
    ~CJobUpload() override;

    void Reset() override;
    int Check() override;
    int Execute() override;

    // Every setting at once; the data source is a data source name or a
    // connection string, never shown.
    void Configure(CDbDatabase* pDatabase, const CStdString& databaseName, const CStdString& dataSource,
                   const CStdPath& serverPath, bool bOverwrite, bool bOnlyCsv, const CStdPath& csvDirectory,
                   const CStdString& databaseDirectory);
    void SetDatabase(CDbDatabase* pDatabase) noexcept { m_pDatabase = pDatabase; }
    void SetDatabaseName(const CStdString& name) { m_strDatabaseName = name; }
    void SetDataSource(const CStdString& dataSource) { m_strDataSource = dataSource; }
    void SetServerPath(const CStdPath& path) { m_serverPath = path; }
    void SetOverwrite(bool bOverwrite) noexcept { m_bOverwrite = bOverwrite; }
    void SetOnlyCsv(bool bOnlyCsv) noexcept { m_bOnlyCsv = bOnlyCsv; }
    void SetCsvDirectory(const CStdPath& path) { m_csvDirectory = path; }
    void SetDatabaseDirectory(const CStdString& directory) { m_strDatabaseDirectory = directory; }

    // "Tbl_X.Fld_Y" of the first inline primary key of a create statement,
    // or "".
    static CStdString FindPrimaryKey(const CStdString& statement);

private:
    // What became of one file.
    enum FileResult
    {
        FILE_LOADED = 0,
        FILE_FAILED = 1,
        FILE_CANCELLED = 2
    };

    // Creates or cleans the database (Check); false when reported.
    bool CreateDatabase();
    // The create script, the files and the index script.
    int ExecuteScripts();
    int RunCreateScript();
    int UploadFiles();
    FileResult UploadFile(const CStdPath& folder, const CStdPath& file, bool bCopy);
    bool LoadTableFile(const CStdPath& target);
    int RunIndexScript();
    // One block of the index script; false (a warning) when it failed.
    bool RunIndexBlock(const SDbScriptBlock& block);
    void CollectCsvFiles(CStdPathArray& files) const;
    CStdPath InputFile(const char* pszName) const;
    bool IsCancelled() const;

    bool m_bOnlyCsv = false;
    bool m_bOverwrite = false;
    CStdPath m_csvDirectory;
    CStdPath m_serverPath;
    CStdString m_strDatabaseName;
    CStdString m_strDatabaseDirectory;
    CStdString m_strDataSource;
    CStdString::CStringArray m_primaryKeys;
    CDbDatabase* m_pDatabase = nullptr; // not owned
};
