// The backends of the database tests: the embedded SQLite database in a
// temporary folder, and a PostgreSQL server when MIGRIX_TEST_PG names one
// (scripts/pg.sh start: a file holding its connection string; a developer
// may give a connection string or a data source name instead). Without a
// server the PostgreSQL cases are skipped, unless MIGRIX_TEST_PG_REQUIRED=1
// (the CI run) makes that a failure.
#pragma once

#include "database/DbDatabase.h"
#include "database/DbTable.h"
#include "platform/HostFileSystem.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace dbtest {

enum Backend
{
    BACKEND_SQLITE,
    BACKEND_POSTGRESQL
};

inline const char* BackendName(Backend backend)
{
    return backend == BACKEND_SQLITE ? "SQLite" : "PostgreSQL";
}

inline std::string PrintBackend(const ::testing::TestParamInfo<Backend>& info)
{
    return BackendName(info.param);
}

// The PostgreSQL connection string, or "" without a server.
inline CStdString PgConnectString()
{
    const char* pszSetting = std::getenv("MIGRIX_TEST_PG");
    if (pszSetting == nullptr || *pszSetting == '\0')
        return CStdString();
    std::string setting(pszSetting);
    if (setting.find('=') == std::string::npos && setting.find('/') != std::string::npos)
    {
        setting = migrix_test::ReadBytes(setting);
        while (!setting.empty() && (setting.back() == '\n' || setting.back() == '\r'))
            setting.pop_back();
    }
    return CStdString(setting.c_str());
}

inline bool PgRequired()
{
    const char* pszRequired = std::getenv("MIGRIX_TEST_PG_REQUIRED");
    return pszRequired != nullptr && std::string(pszRequired) == "1";
}

// A name no other test (nor a test run beside this one) uses.
inline CStdString UniqueName(const char* pszPrefix)
{
    static std::atomic<int> s_nCounter{0};
    return CStdString::StdFormat("%s_%d_%d", pszPrefix, static_cast<int>(getpid()), ++s_nCounter);
}

// The host path of a program path.
inline std::string HostPath(const CStdPath& path)
{
    std::string host;
    CHostFileSystem::ToHostPath(path.GetPath().GetString(), host);
    return host;
}

// A connection to one backend for a test, with a database of its own.
class CBackendTest : public ::testing::TestWithParam<Backend>
{
protected:
    migrix_test::TempDir temp{"migrix-dbt-"};
    CDbDatabase db;
    CStdString name;
    CStdString connectString;

    void SetUp() override
    {
        if (GetParam() == BACKEND_POSTGRESQL)
        {
            connectString = PgConnectString();
            if (connectString.IsEmpty())
            {
                if (PgRequired())
                    FAIL() << "MIGRIX_TEST_PG_REQUIRED=1 but MIGRIX_TEST_PG names no PostgreSQL server";
                GTEST_SKIP() << "no PostgreSQL server: MIGRIX_TEST_PG is not set (start one with "
                                "eval \"$(scripts/pg.sh start)\")";
            }
        }
        else
            connectString = CStdString::StdFormat("Driver=SQLite3;Database=%s/db/test.db", temp.Path().c_str());
        name = UniqueName("velder");
        ASSERT_TRUE(db.Connect(connectString)) << db.GetError().GetString();
        db.SetQueryTimeout(0);
    }

    void TearDown() override
    {
        if (GetParam() == BACKEND_POSTGRESQL && db.IsOpen())
            db.ExecuteSql(CStdString::StdFormat("DROP SCHEMA IF EXISTS %s CASCADE", name.GetString()));
        db.Close();
    }

    // Creates the test's database and switches to it.
    void CreateAndUse()
    {
        ASSERT_TRUE(db.CreateDatabase(name, true, CStdString())) << db.GetError().GetString();
        ASSERT_TRUE(db.Use(name)) << db.GetError().GetString();
    }

    // The rows of a query as texts, one line per row with '|' between the
    // values, in the order of the query.
    std::vector<std::string> Query(const char* pszQuery)
    {
        std::vector<std::string> rows;
        CDbRecordSet* pRecords = db.NewRecordSet();
        EXPECT_TRUE(pRecords->Open(CStdString(pszQuery))) << pRecords->GetError().GetString() << "\n" << pszQuery;
        for (; pRecords->HasRow(); pRecords->MoveNext())
        {
            std::string row;
            for (int i = 0; i < pRecords->GetFieldCount(); ++i)
            {
                CDbVariant value;
                pRecords->GetFieldValue(i, value);
                row +=
                    (i > 0 ? "|" : "") + std::string(value.nKind == DBVAR_NULL ? "NULL" : value.GetText().GetString());
            }
            rows.push_back(row);
        }
        EXPECT_TRUE(pRecords->GetError().IsEmpty()) << pRecords->GetError().GetString();
        pRecords->Release();
        return rows;
    }
};

// The library's own answer to a query on an embedded database file: its
// first column, row by row.
inline std::vector<std::string> SqliteColumn(const std::string& file, const char* pszSql)
{
    std::vector<std::string> texts;
    sqlite3* pDb = nullptr;
    if (sqlite3_open_v2(file.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            pDb, pszSql,
            [](void* pTexts, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(pTexts)->push_back(values[0] != nullptr ? values[0] : "NULL");
                return 0;
            },
            &texts, nullptr);
    sqlite3_close(pDb);
    return texts;
}

// A database file of the user's: a table of its own, with a row, and no
// marker table.
inline void WriteUsersDatabase(const std::string& file)
{
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &pDb), SQLITE_OK);
    const int nResult = sqlite3_exec(pDb, "CREATE TABLE Payroll(Amount INTEGER); INSERT INTO Payroll VALUES(42);",
                                     nullptr, nullptr, nullptr);
    sqlite3_close(pDb);
    ASSERT_EQ(nResult, SQLITE_OK);
}

} // namespace dbtest
