// Connection strings: pairs, braces, masked passwords, and the embedded
// database's driver found without an ODBC configuration entry.
#include "database/DbConnectString.h"
#include "database/DbDatabase.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DbConnectString, PairsBracesAndDataSourceNames)
{
    CDbConnectString connect("Driver={PostgreSQL ANSI};Server=127.0.0.1; Port=5432;PWD={a;b}}c};UID=me");
    EXPECT_STREQ(connect.Get({"driver"}).GetString(), "PostgreSQL ANSI");
    EXPECT_STREQ(connect.Get({"Servername", "Server"}).GetString(), "127.0.0.1");
    EXPECT_STREQ(connect.Get({"port"}).GetString(), "5432");
    EXPECT_STREQ(connect.Get({"Password", "PWD"}).GetString(), "a;b}c");
    EXPECT_STREQ(connect.Format().GetString(),
                 "Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=5432;PWD={a;b}}c};UID=me;");
    EXPECT_STREQ(connect.Masked().GetString(), "Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=5432;PWD=***;UID=me;");
    EXPECT_STREQ(connect.MaskIn("login failed with a;b}c for me").GetString(), "login failed with *** for me");
    EXPECT_EQ(connect.Masked().Find("a;b"), -1);

    CDbConnectString dsn("LocalServer");
    EXPECT_STREQ(dsn.Format().GetString(), "DSN=LocalServer;");
}

// The embedded database connects with its driver's registered name even when
// the ODBC configuration lists no driver at all.
TEST(DbConnectString, TheSqliteDriverIsFoundByItsLibraryWithoutAConfigurationEntry)
{
    migrix_test::TempDir temp("migrix-odbc-");
    const char* pszOld = std::getenv("ODBCSYSINI");
    const std::string old = pszOld != nullptr ? pszOld : "";
    ASSERT_EQ(setenv("ODBCSYSINI", temp.Path().c_str(), 1), 0);
    CDbConnectString connect("Driver=SQLite3;Database=x.db");
    CStdString error;
    const bool bResolved = connect.ResolveDriver(error);
    CDbConnectString unknown("Driver=NoSuchDriver;Database=x.db");
    const bool bUnknown = unknown.ResolveDriver(error);
    CDbDatabase db;
    const std::string file = temp.Path() + "/6 - Database/test.db";
    const bool bConnected = db.Connect(CStdString(("Driver=SQLite3;Database=" + file).c_str()));
    if (pszOld != nullptr)
        setenv("ODBCSYSINI", old.c_str(), 1);
    else
        unsetenv("ODBCSYSINI");
    ASSERT_TRUE(bResolved) << error.GetString();
    EXPECT_TRUE(connect.Get({"Driver"}).EndsWith("/libsqlite3odbc.so")) << connect.Get({"Driver"}).GetString();
    EXPECT_FALSE(bUnknown);
    EXPECT_NE(error.Find("NoSuchDriver"), -1);
    ASSERT_TRUE(bConnected) << db.GetError().GetString();
    EXPECT_EQ(db.GetDialect(), DBDIALECT_SQLITE);
    EXPECT_TRUE(std::filesystem::exists(file)) << "the folder of the database file is made";
}

TEST(DbConnectString, AFailedConnectionNamesNoPassword)
{
    CDbDatabase db;
    EXPECT_FALSE(db.Connect("Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=1;UID=nobody;PWD=Secret123;"));
    EXPECT_TRUE(db.GetError().StartsWith("Cannot connect to database: ")) << db.GetError().GetString();
    EXPECT_EQ(db.GetError().Find("Secret123"), -1);
}

} // namespace
