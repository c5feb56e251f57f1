// Connection strings: pairs, braces, masked passwords, and the embedded
// database's driver found without an ODBC configuration entry. Connecting:
// a file of the user's is refused unwritten, a server that never answers is
// given up. (The driver test comes first: the driver manager reads its
// configuration once.)
#include "database/DbConnectString.h"
#include "database/DbDatabase.h"
#include "tests/common/FileTestUtil.h"
#include "tests/database/DbTestUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// A message is masked where it repeats a password pair of a connection
// string, whichever secret the pair holds, and where the password stands as
// a word; its letters inside other words stay, so that the mask gives away
// nothing about it.
TEST(DbConnectString, APasswordIsMaskedWhereAConnectionStringIsEchoedNotInsideOtherWords)
{
    struct SCase
    {
        const char* pszMessage;
        const char* pszMasked;
    };
    const SCase cases[] = {
        {"connection to server at \"db\", port 5432 failed: expected", ""},
        {"Driver=PostgreSQL ANSI;Server=db;PWD=p;UID=me;", "Driver=PostgreSQL ANSI;Server=db;PWD=***;UID=me;"},
        {"bad string: pwd = {p;q}}r};UID=me", "bad string: pwd = ***;UID=me"},
        {"host=db password='p q\\' x' user=me", "host=db password=*** user=me"},
        {"Password=other secret", "Password=***"},
        {"PWD=p\nsecond line", "PWD=***\nsecond line"},
        {"login of me with p failed (p)", "login of me with *** failed (***)"},
        {"pp p_ _p", ""},
    };
    const CDbConnectString connect("Driver=PostgreSQL ANSI;Server=db;PWD=p;UID=me");
    for (const SCase& c : cases)
    {
        const char* pszExpected = c.pszMasked[0] != '\0' ? c.pszMasked : c.pszMessage;
        EXPECT_STREQ(connect.MaskIn(CStdString(c.pszMessage)).GetString(), pszExpected) << c.pszMessage;
    }
    // The string itself, echoed as the driver manager gets it.
    const CDbConnectString braced("Driver=X;PWD={a;b}}c};UID=me");
    EXPECT_EQ(braced.MaskIn("failed: " + braced.Format()).Find("a;b"), -1);
    EXPECT_STREQ(braced.MaskIn("failed: " + braced.Format()).GetString(), "failed: Driver=X;PWD=***;UID=me;");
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
    EXPECT_FALSE(
        db.Connect("Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=1;Database=portfolio;UID=nobody;PWD=Secret123;"));
    EXPECT_TRUE(db.GetError().StartsWith("Cannot connect to database: ")) << db.GetError().GetString();
    EXPECT_TRUE(db.GetError().EndsWith(" (database 'portfolio' on server '127.0.0.1')")) << db.GetError().GetString();
    EXPECT_EQ(db.GetError().Find("Secret123"), -1);
}

// A file at the embedded database's place that is no database, one that is
// damaged, a folder: every error names the file and what was being done.
TEST(DbConnection, EveryErrorOfAnEmbeddedDatabaseNamesItsFileAndWhatWasBeingDone)
{
    migrix_test::TempDir temp("migrix-dbn-");
    const std::string file = (temp / "portfolio.db").string();
    const CStdString source(("Driver=SQLite3;Database=" + file).c_str());
    const std::string named = "(database file '" + file + "')";
    CDbDatabase db;

    ASSERT_TRUE(migrix_test::WriteBytes(file, std::string(8192, 'x')));
    EXPECT_FALSE(db.Connect(source));
    EXPECT_EQ(db.GetError().Find("Cannot read the tables of the database: "), 0) << db.GetError().Str();
    EXPECT_NE(db.GetError().Find("file is not a database"), -1) << db.GetError().Str();
    EXPECT_TRUE(db.GetError().EndsWith(named.c_str())) << db.GetError().Str();

    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    EXPECT_FALSE(db.Connect(source));
    EXPECT_EQ(db.GetError().Find("Cannot connect to database: "), 0) << db.GetError().Str();
    EXPECT_TRUE(db.GetError().EndsWith(named.c_str())) << db.GetError().Str();
    std::filesystem::remove(file);

    // A database of this program's whose table pages are overwritten: the
    // catalogue on the first page still reads, the table does not.
    ASSERT_TRUE(db.Connect(source)) << db.GetError().Str();
    ASSERT_TRUE(db.CreateDatabase("portfolio", true, CStdString())) << db.GetError().Str();
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE Big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 2000) SELECT i, printf('%0100d', i) AS t FROM n"))
        << db.GetError().Str();
    db.Close();
    {
        std::string bytes = migrix_test::ReadBytes(file);
        ASSERT_GT(bytes.size(), 16384u);
        std::fill(bytes.begin() + 8192, bytes.end(), '\x5a');
        ASSERT_TRUE(migrix_test::WriteBytes(file, bytes));
    }
    ASSERT_TRUE(db.Connect(source)) << db.GetError().Str();
    int nRows = 0;
    EXPECT_FALSE(db.CountRows("Big", nRows));
    EXPECT_TRUE(db.GetError().EndsWith(named.c_str())) << db.GetError().Str();
    EXPECT_FALSE(db.ExecuteSql("SELECT max(t) FROM Big"));
    EXPECT_TRUE(db.GetError().EndsWith(named.c_str())) << db.GetError().Str();
    EXPECT_FALSE(db.ExportCsv("SELECT t FROM Big", CStdPath(CStdString((temp / "big.csv").c_str()))));
    EXPECT_TRUE(db.GetError().EndsWith(named.c_str())) << db.GetError().Str();
}

// A file of the user's at the database's path, with tables of its own and
// no marker: the connection refuses it, naming it, before a byte of it is
// written (the write-ahead log would rewrite its header) or a log of it is
// made; an empty file is the program's to fill.
TEST(DbConnection, AnEmbeddedDatabaseFileOfTheUsersIsRefusedBeforeAnythingIsWrittenToIt)
{
    migrix_test::TempDir temp("migrix-dbe-");
    const std::string file = (temp / "mine.db").string();
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteUsersDatabase(file));
    const std::string before = migrix_test::ReadBytes(file);
    ASSERT_FALSE(before.empty());

    CDbDatabase db;
    EXPECT_FALSE(db.Connect(CStdString(("Driver=SQLite3;Database=" + file).c_str())));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetError().Str(), "The database file '" + file +
                                       "' was not created by this program (it holds tables and no table "
                                       "Tbl_VelderMigrixMarker): nothing is written to it; choose another database "
                                       "or move the file");
    EXPECT_TRUE(migrix_test::ReadBytes(file) == before) << "the file was written";
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
    EXPECT_EQ(dbtest::SqliteColumn(file, "PRAGMA journal_mode"), std::vector<std::string>{"delete"});

    const std::string empty = (temp / "empty.db").string();
    ASSERT_TRUE(migrix_test::WriteBytes(empty, ""));
    EXPECT_TRUE(db.Connect(CStdString(("Driver=SQLite3;Database=" + empty).c_str()))) << db.GetError().Str();
}

// A PostgreSQL server that takes the connection and never answers: the
// connection is given up after the login time-out, with an error that says
// so (the test's server lets go of the connection after 20 seconds).
TEST(DbConnection, AServerThatNeverAnswersIsGivenUpAfterTheLoginTimeout)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t nLength = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &nLength), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::atomic<bool> bDone{false};
    std::thread silent([&] {
        std::vector<int> taken;
        for (int nWaited = 0; nWaited < 200 && !bDone; ++nWaited)
        {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 100) > 0)
                taken.push_back(::accept(listener, nullptr, nullptr));
        }
        for (int fd : taken)
            ::close(fd);
    });

    CDbDatabase db;
    db.SetLoginTimeout(2);
    const bool bConnected = db.Connect(CStdString::StdFormat(
        "Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=%d;Database=none;UID=nobody;PWD=none", ntohs(address.sin_port)));
    bDone = true;
    silent.join();
    ::close(listener);
    EXPECT_FALSE(bConnected);
    if (db.GetError().Find("is not installed") >= 0)
        GTEST_SKIP() << db.GetError().Str();
    EXPECT_EQ(db.GetError().Find("Cannot connect to database: the server did not answer within 2 seconds ("), 0)
        << db.GetError().Str();
}

} // namespace
