// The upload of a table file beside each backend's own bulk path, in the same
// run, at 20,000 and 320,000 rows (16x apart): rows per second must stay
// flat with the size and within 1.5x of the backend's own path.
//  - SQLite: CDbDatabase::BulkInsertNative (the table file decoded, rows
//    bound into one prepared INSERT, one transaction) beside the sqlite3 C
//    API inserting the same rows, already in memory, with one prepared
//    INSERT in one transaction;
//  - PostgreSQL: BulkInsertNative (the table file decoded into COPY's text
//    format over libpq) beside libpq's COPY of the same rows as CSV text
//    already in memory. Needs a server: MIGRIX_TEST_PG names the file with
//    its connection string (scripts/pg.sh start), else these are skipped.
// The table is emptied between passes, outside the timing.
#include "BenchSupport.h"

#include "base/StdPath.h"
#include "database/DbDatabase.h"
#include "database/DbScript.h"
#include "database/DbTable.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both sizes reach the benchmarks as Arg values. Dump keeps one table file per size, so the
// benchmarks of one size share the same rows.
constexpr int SMALL_ROWS = 20000;
constexpr int LARGE_ROWS = 320000; // 16 times the small size

// One row of the benchmark table.
struct SRow
{
    int nId;
    int nSrcId;
    // At most 11 characters ("NAME-319999"), well within the 100 that Define gives the column.
    std::string name;
    double dRatio;
    bool bFlag;
    // Empty when nId is a multiple of 40, so the uploads also carry empty strings, which must
    // arrive as empty text and not as null.
    std::string text;
};

// Values depend on the index alone, so repeated runs load the same data. Row 100 gets SrcId 3 (100
// % 97), "NAME-100", ratio 12.5, flag false (100 % 3 is 1) and 20 letters x. Dividing by 8 keeps
// each ratio exact in a double.
std::vector<SRow> MakeRows(int nRows)
{
    std::vector<SRow> rows(static_cast<size_t>(nRows));
    for (int i = 0; i < nRows; ++i)
        rows[static_cast<size_t>(i)] = {i,       i % 97,     "NAME-" + std::to_string(i),
                                        i / 8.0, i % 3 == 0, std::string(static_cast<size_t>(i % 40), 'x')};
    return rows;
}

// The table definition of the dump.
void Define(CDbTable& table)
{
    // The column order is a contract: SetValues in Dump, the positional binds of BM_SqliteApi and
    // the CSV fields of BM_PostgresCopyCsv follow it. A column added or moved here has to change
    // in all of them and in the two handwritten CREATE TABLE statements.
    table.AddColumn("Id", DBCOL_INT, false, -1, false);
    table.AddColumn("SrcId", DBCOL_INT, false, -1, false);
    table.AddColumn("Name", DBCOL_VARCHAR, false, 100, false);
    table.AddColumn("Ratio", DBCOL_FLOAT, false, -1, false);
    table.AddColumn("Flag", DBCOL_BIT, false, -1, false);
    table.AddColumn("Text", DBCOL_VARCHAR_MAX, false, -1, false);
}

// A folder of the run with the table file of n rows, made once per size.
struct SDump
{
    // Without a trailing slash; users of the folder add it.
    std::string folder;
    CStdString create;
    // Kept after the file is written, because the baselines load from these rows, and the SQLite
    // one binds pointers into them.
    std::vector<SRow> rows;
};

// The first call for a size builds the file and later calls return the cached entry, so generation
// happens before the timing loop and once per size. The reference stays valid when the other size
// is added, since std::map does not move its elements.
const SDump& Dump(int nRows)
{
    static std::map<int, SDump> s_dumps;
    auto found = s_dumps.find(nRows);
    if (found != s_dumps.end())
        return found->second;
    SDump& dump = s_dumps[nRows];
    // mkdtemp replaces the X letters in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/migrix-bench-db-XXXXXX";
    dump.folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    dump.rows = MakeRows(nRows);
    CDbTable table;
    table.Create("Tbl_Bench", CStdPath(CStdString((dump.folder + "/").c_str()), true), 1000000);
    Define(table);
    for (const SRow& row : dump.rows)
    {
        // The text fields are built from the addresses of these strings, so they are named locals
        // that outlive the SetValues call.
        const CStdString name(row.name.c_str()), text(row.text.c_str());
        CDbField id(row.nId), src(row.nSrcId), nameField(&name), ratio(row.dRatio), flag(row.bFlag), textField(&text);
        // The count must equal the number of field pointers that follow it.
        table.SetValues(6, &id, &src, &nameField, &ratio, &flag, &textField);
    }
    table.Close();
    CStdString::CStringArray batches;
    // The create script is split into batches and the first is kept; the upload benchmarks run it
    // through CreateScriptTable to make their target table.
    NDbScript::SplitBatches(table.GetCreateScript(), batches);
    dump.create = batches[0];
    return dump;
}

// The file name repeats the table name given to Create in Dump, so the two must change together.
CStdPath TableFile(const SDump& dump)
{
    return CStdPath(CStdString((dump.folder + "/Tbl_Bench.bin").c_str()));
}

// The variable holds a path, not the connection string, and only the first line of that file is
// read. An unset variable, an unreadable file or an empty first line all give an empty string, on
// which the PostgreSQL benchmarks skip themselves.
CStdString PgConnectString()
{
    const char* pszFile = std::getenv("MIGRIX_TEST_PG");
    if (pszFile == nullptr)
        return CStdString();
    std::ifstream in(pszFile);
    std::string line;
    std::getline(in, line);
    return CStdString(line.c_str());
}

// ---- SQLite ----------------------------------------------------------------------------------------

void BM_UploadSqlite(benchmark::State& state)
{
    const SDump& dump = Dump(static_cast<int>(state.range(0)));
    const std::string file = dump.folder + "/upload.db";
    // The library may call this function several times for one size while it settles the iteration
    // count, and the folder is the same each time, so a database left by the previous call has to
    // go first.
    std::remove(file.c_str());
    CDbDatabase db;
    if (!db.Connect(CStdString(("Driver=SQLite3;Database=" + file).c_str())) ||
        !db.CreateDatabase("Bench", true, CStdString()) || !db.CreateScriptTable(dump.create))
    {
        state.SkipWithError(db.GetError().GetString());
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        db.ExecuteSql("DELETE FROM Tbl_Bench");
        state.ResumeTiming();
        if (!db.BulkInsertNative(TableFile(dump), "Tbl_Bench", CStdString()))
        {
            state.SkipWithError(db.GetError().GetString());
            return;
        }
    }
    bench::SetPerUnit(state, static_cast<double>(dump.rows.size()), "row");
}

void BM_SqliteApi(benchmark::State& state)
{
    const SDump& dump = Dump(static_cast<int>(state.range(0)));
    const std::string file = dump.folder + "/api.db";
    std::remove(file.c_str());
    sqlite3* pDb = nullptr;
    sqlite3_open(file.c_str(), &pDb);
    sqlite3_exec(pDb,
                 "CREATE TABLE Tbl_Bench(Fld_Id INTEGER NOT NULL, Fld_SrcId INTEGER NOT NULL, Fld_Name VARCHAR(100) "
                 "NOT NULL, Fld_Ratio DOUBLE NOT NULL, Fld_Flag INTEGER NOT NULL, Fld_Text TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        sqlite3_exec(pDb, "DELETE FROM Tbl_Bench", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* pStatement = nullptr;
        // Without an explicit transaction SQLite would commit after each INSERT, and the figure
        // would mostly show commits. IMMEDIATE takes the write lock here and not at the first
        // insert.
        sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(pDb, "INSERT INTO Tbl_Bench VALUES(?, ?, ?, ?, ?, ?)", -1, &pStatement, nullptr);
        for (const SRow& row : dump.rows)
        {
            sqlite3_bind_int(pStatement, 1, row.nId);
            sqlite3_bind_int(pStatement, 2, row.nSrcId);
            // SQLITE_STATIC tells SQLite not to copy the text. That holds because the cached rows
            // stay unchanged until the statement has been stepped.
            sqlite3_bind_text(pStatement, 3, row.name.data(), static_cast<int>(row.name.size()), SQLITE_STATIC);
            sqlite3_bind_double(pStatement, 4, row.dRatio);
            sqlite3_bind_int(pStatement, 5, row.bFlag ? 1 : 0);
            sqlite3_bind_text(pStatement, 6, row.text.data(), static_cast<int>(row.text.size()), SQLITE_STATIC);
            sqlite3_step(pStatement);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(pStatement);
        }
        sqlite3_finalize(pStatement);
        sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(pDb);
    bench::SetPerUnit(state, static_cast<double>(dump.rows.size()), "row");
}

// ---- PostgreSQL ---------------------------------------------------------------------------------------

// A schema of its own for each benchmark.
CStdString Schema(const char* pszWhat)
{
    // The process id keeps runs at the same time on one server apart: process 4321 uses
    // bench_upload_4321. The name is lower case because the SQL here uses it unquoted, and
    // PostgreSQL folds unquoted names to lower case.
    return CStdString::StdFormat("bench_%s_%d", pszWhat, static_cast<int>(getpid()));
}

void BM_UploadPostgres(benchmark::State& state)
{
    const CStdString connect = PgConnectString();
    if (connect.IsEmpty())
    {
        state.SkipWithError("no PostgreSQL server: MIGRIX_TEST_PG is not set");
        return;
    }
    const SDump& dump = Dump(static_cast<int>(state.range(0)));
    const CStdString schema = Schema("upload");
    CDbDatabase db;
    if (!db.Connect(connect) || !db.CreateDatabase(schema, true, CStdString()) || !db.Use(schema) ||
        !db.CreateScriptTable(dump.create))
    {
        state.SkipWithError(db.GetError().GetString());
        return;
    }
    // Silences notices, such as the one DROP SCHEMA CASCADE sends about the objects it takes
    // along.
    db.ExecuteSql("SET client_min_messages TO warning");
    for (auto _ : state)
    {
        state.PauseTiming();
        db.ExecuteSql("TRUNCATE Tbl_Bench");
        state.ResumeTiming();
        if (!db.BulkInsertNative(TableFile(dump), "Tbl_Bench", CStdString()))
        {
            state.SkipWithError(db.GetError().GetString());
            // Leaves the loop instead of returning, so that the schema is still dropped below.
            break;
        }
    }
    db.ExecuteSql(CStdString::StdFormat("DROP SCHEMA %s CASCADE", schema.GetString()));
    bench::SetPerUnit(state, static_cast<double>(dump.rows.size()), "row");
}

void BM_PostgresCopyCsv(benchmark::State& state)
{
    const CStdString connect = PgConnectString();
    if (connect.IsEmpty())
    {
        state.SkipWithError("no PostgreSQL server: MIGRIX_TEST_PG is not set");
        return;
    }
    const SDump& dump = Dump(static_cast<int>(state.range(0)));
    // The rows as CSV, made before the timing.
    std::string csv;
    for (const SRow& row : dump.rows)
    {
        char ratio[32];
        // 17 significant digits are enough to read the same double back.
        std::snprintf(ratio, sizeof(ratio), "%.17g", row.dRatio);
        // Row 41 becomes 41,41,NAME-41,5.125,0,"x". The quotes around the text matter: COPY reads
        // an unquoted empty CSV field as null, which the NOT NULL column would reject for rows
        // with empty text.
        csv += std::to_string(row.nId) + "," + std::to_string(row.nSrcId) + "," + row.name + "," + ratio + "," +
               (row.bFlag ? "1" : "0") + ",\"" + row.text + "\"\n";
    }
    // The same server, database and user as the upload.
    CDbConnectString pairs(connect);
    const char* keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    // Matched to keywords by index. The array owns the strings whose pointers go into valueTexts,
    // so it must live until the connection is made.
    const CStdString values[] = {pairs.Get({"Server"}), pairs.Get({"Port"}), pairs.Get({"Database"}),
                                 pairs.Get({"UID"}), pairs.Get({"PWD"})};
    const char* valueTexts[] = {values[0], values[1], values[2], values[3], values[4], nullptr};
    PGconn* pConnection = PQconnectdbParams(keywords, valueTexts, 0);
    if (PQstatus(pConnection) != CONNECTION_OK)
    {
        // The message belongs to the connection, so it is used before PQfinish, which is required
        // even after a failed connect.
        state.SkipWithError(PQerrorMessage(pConnection));
        PQfinish(pConnection);
        return;
    }
    const CStdString schema = Schema("copy");
    // Setting search_path lets the statements below name tbl_bench without its schema.
    PQclear(PQexec(pConnection, CStdString::StdFormat("SET client_min_messages TO warning; DROP SCHEMA IF EXISTS %s "
                                                      "CASCADE; CREATE SCHEMA %s; SET search_path TO %s",
                                                      schema.GetString(), schema.GetString(), schema.GetString())));
    PQclear(PQexec(pConnection, "CREATE TABLE tbl_bench(fld_id integer NOT NULL, fld_srcid integer NOT NULL, fld_name "
                                "varchar NOT NULL, fld_ratio double precision NOT NULL, fld_flag smallint NOT NULL, "
                                "fld_text text NOT NULL)"));
    for (auto _ : state)
    {
        state.PauseTiming();
        PQclear(PQexec(pConnection, "TRUNCATE tbl_bench"));
        state.ResumeTiming();
        PQclear(PQexec(pConnection, "COPY tbl_bench FROM STDIN (FORMAT csv)"));
        // The length parameter is an int; the CSV of the large size stays under 20 MB.
        PQputCopyData(pConnection, csv.data(), static_cast<int>(csv.size()));
        // A null message ends the data normally; any text here would make the COPY fail.
        PQputCopyEnd(pConnection, nullptr);
        bool bLoaded = true;
        // Results must be read until null before the connection accepts another command, such as
        // the next TRUNCATE.
        while (PGresult* pResult = PQgetResult(pConnection))
        {
            // The server reports the number of rows copied in the command result, so a short load
            // is caught as well as a failed one.
            bLoaded = bLoaded && PQresultStatus(pResult) == PGRES_COMMAND_OK &&
                      std::atoi(PQcmdTuples(pResult)) == static_cast<int>(dump.rows.size());
            PQclear(pResult);
        }
        if (!bLoaded)
        {
            state.SkipWithError("the COPY did not load every row");
            break;
        }
    }
    PQclear(PQexec(pConnection, CStdString::StdFormat("DROP SCHEMA %s CASCADE", schema.GetString())));
    PQfinish(pConnection);
    bench::SetPerUnit(state, static_cast<double>(dump.rows.size()), "row");
}

} // namespace

// Wall time is used because CPU time of this process would leave out waits for the disk and the
// work done in the PostgreSQL server.
BENCHMARK(BM_UploadSqlite)->Arg(SMALL_ROWS)->Arg(LARGE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteApi)->Arg(SMALL_ROWS)->Arg(LARGE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadPostgres)->Arg(SMALL_ROWS)->Arg(LARGE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostgresCopyCsv)->Arg(SMALL_ROWS)->Arg(LARGE_ROWS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
