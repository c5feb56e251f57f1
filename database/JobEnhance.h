// CJobEnhance: the job that completes the analysis database with the
// project's query script.
//
// The script ("Queries", the project's own data in its configuration
// folders) holds named batches (CDbEnhancedQueries): views and tables that
// answer a migration engineer's questions, and CSV exports of the main
// lists. Each database system has its own version of the script: the file
// of the same name in the folder named after the system (SQLite,
// PostgreSQL) beside the configured one; the configured file itself is the
// SQL Server's version and stands in for a system without one. The check
// compiles the version of the connection's system into the "enh" file of
// the dump folder (with name obfuscation on, the dump's file is used as it
// is); the job runs its batches one after the other on the analysis
// database.
//
// A batch may hold one CSV export: a line "--BEGIN_CSV: Name", a query, and
// a line "--END_CSV". The statements before the export run first, then the
// query's rows go to Name.csv in the output folder, then the statements
// after it; every statement runs once. A batch with an export that has no
// end, or with a second export, is an error and nothing of it runs.
//
// A batch that fails is a warning (a portfolio without JCL has no JCL
// tables for its views to read) and the next batch runs; but a statement
// that the system refused the embedded database's file for (an I/O error, a
// full disk) is an error naming the file, and the job stops there (2): the
// statement is rolled back, and the database keeps what the upload and the
// batches before put in.
// With name obfuscation the map goes into a table of the database for the
// time the job-step queries of "Tbl_JobSteps" are rewritten with it; every
// value there is bound, never put into a statement's text. With a trend
// database, a snapshot of the analysis database is recorded there last.
//
// Results: 0 success, 1 switched off, 2 error, 3 cancelled (polled before
// every batch).
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivJob.h"

class CDbDatabase;
class CDbEnhancedQueries;

class CJobEnhance : public CKivJob
{
public:
    // The table that holds the name map while the job-step queries are
    // rewritten.
    static constexpr const char* MAP_TABLE = "i125347869";
    static constexpr const char* CSV_BEGIN = "--BEGIN_CSV:";
    static constexpr const char* CSV_END = "--END_CSV";

    CJobEnhance();
    CJobEnhance(const CJobEnhance&) = default;
    CJobEnhance& operator=(const CJobEnhance&) = default;
    ~CJobEnhance() override;

    void Reset() override;
    int Check() override;
    int Execute() override;

    void Configure(CDbDatabase* pDatabase, const CStdString& databaseName, const CStdString& dataSource,
                   const CStdPath& queryPath, bool bObfuscation, const CStdString& trendDatabase);
    void SetDatabase(CDbDatabase* pDatabase) noexcept { m_pDatabase = pDatabase; }
    void SetDatabaseName(const CStdString& name) { m_strDatabaseName = name; }
    void SetDataSource(const CStdString& dataSource) { m_strDataSource = dataSource; }
    void SetQueryPath(const CStdPath& path) { m_queryPath = path; }
    void SetTrendDatabase(const CStdString& name) { m_strTrendDatabase = name; }
    // AddInput, then AddOutput.
    void AddInputOutput(const CKivOptionPath& input, const CKivOptionPath& output);

    const CStdPath& GetQueryPath() const noexcept { return m_queryPath; }
    // The script of the database system: "<folder>/<system>/<file>" when it
    // exists, else the configured file.
    static CStdPath SelectScript(const CStdPath& configured, int nDialect);
    // Runs one batch (the export rules above); false when it failed.
    bool RunQuery(const CStdString& text);

private:
    int RunQueries();
    bool CreateMapTable(const CDbEnhancedQueries& queries);
    int RewriteJobSteps(const CDbEnhancedQueries& queries);
    bool RewriteColumn(const CDbEnhancedQueries& queries, const char* pszColumn);
    bool RunStatements(const CStdString& text);
    bool IsCancelled() const;

    bool m_bObfuscation = false;
    CStdString m_strFileRefused; // why the system refused a statement on the database's file
    CStdPath m_queryPath;
    CStdString m_strDatabaseName;
    CStdString m_strTrendDatabase;
    CStdString m_strDataSource;
    CDbDatabase* m_pDatabase = nullptr; // not owned
};
