// SQLite's own bulk load of the rows of an analysis database, the baseline
// of the upload in bench/whole_run.py.
//
// Usage: SqliteBulkLoad SOURCE.db TARGET.db
// Makes TARGET.db afresh with the tables and indexes of SOURCE.db (a database
// an upload made) and loads the same rows the way SQLite's documentation
// gives for a bulk load: no journal, nothing synced, the file locked for the
// one connection, a 64 MB page cache, one prepared INSERT per table bound
// row by row inside one transaction (the rows are read from the source into
// memory before the timing), then every index of the source built once. Prints
// "rows <s> indexes <s> total <s>" in wall seconds; exit code 0 when
// everything loaded.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* TARGET_PRAGMAS = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                                       "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -65536";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

bool Fail(sqlite3* pDb, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", what.c_str(), pDb != nullptr ? sqlite3_errmsg(pDb) : "no database");
    return false;
}

// The texts of one column of a query.
std::vector<std::string> Texts(sqlite3* pDb, const char* pszSql)
{
    std::vector<std::string> texts;
    sqlite3_stmt* pStatement = nullptr;
    if (sqlite3_prepare_v2(pDb, pszSql, -1, &pStatement, nullptr) != SQLITE_OK)
        return texts;
    while (sqlite3_step(pStatement) == SQLITE_ROW)
    {
        const unsigned char* pText = sqlite3_column_text(pStatement, 0);
        texts.emplace_back(pText != nullptr ? reinterpret_cast<const char*>(pText) : "");
    }
    sqlite3_finalize(pStatement);
    return texts;
}

std::string Quoted(const std::string& name)
{
    std::string text = "\"";
    for (char c : name)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// The rows of one table, read before the timing: each value a type byte
// and its bytes (an integer or a double in 8 bytes, a text or blob as a
// 4-byte length and its bytes, a NULL nothing).
struct STableRows
{
    std::string name;
    std::string create;
    int nColumns = 0;
    std::vector<unsigned char> values;
};

template <typename T>
void Append(std::vector<unsigned char>& out, const T& value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

template <typename T>
T Take(const unsigned char*& p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return value;
}

bool ReadTable(sqlite3* pSource, STableRows& table)
{
    const std::string select = "SELECT * FROM " + Quoted(table.name);
    sqlite3_stmt* pRead = nullptr;
    if (sqlite3_prepare_v2(pSource, select.c_str(), -1, &pRead, nullptr) != SQLITE_OK)
        return Fail(pSource, select);
    table.nColumns = sqlite3_column_count(pRead);
    while (sqlite3_step(pRead) == SQLITE_ROW)
        for (int i = 0; i < table.nColumns; ++i)
        {
            const auto type = static_cast<unsigned char>(sqlite3_column_type(pRead, i));
            table.values.push_back(type);
            if (type == SQLITE_INTEGER)
                Append(table.values, static_cast<int64_t>(sqlite3_column_int64(pRead, i)));
            else if (type == SQLITE_FLOAT)
                Append(table.values, sqlite3_column_double(pRead, i));
            else if (type != SQLITE_NULL)
            {
                const auto* pBytes = static_cast<const unsigned char*>(sqlite3_column_blob(pRead, i));
                const int n = sqlite3_column_bytes(pRead, i);
                Append(table.values, n);
                table.values.insert(table.values.end(), pBytes, pBytes + n);
            }
        }
    sqlite3_finalize(pRead);
    return true;
}

// Every row into the target's table through one prepared INSERT.
bool LoadTable(sqlite3* pTarget, const STableRows& table)
{
    std::string insert = "INSERT INTO " + Quoted(table.name) + " VALUES(";
    for (int i = 0; i < table.nColumns; ++i)
        insert += i == 0 ? "?" : ", ?";
    insert += ")";
    sqlite3_stmt* pWrite = nullptr;
    if (sqlite3_prepare_v2(pTarget, insert.c_str(), -1, &pWrite, nullptr) != SQLITE_OK)
        return Fail(pTarget, insert);
    bool bOk = true;
    const unsigned char* p = table.values.data();
    const unsigned char* pEnd = p + table.values.size();
    while (bOk && p < pEnd)
    {
        for (int i = 1; i <= table.nColumns; ++i)
        {
            const int type = *p++;
            if (type == SQLITE_INTEGER)
                sqlite3_bind_int64(pWrite, i, Take<int64_t>(p));
            else if (type == SQLITE_FLOAT)
                sqlite3_bind_double(pWrite, i, Take<double>(p));
            else if (type == SQLITE_NULL)
                sqlite3_bind_null(pWrite, i);
            else
            {
                const int n = Take<int>(p);
                if (type == SQLITE_TEXT)
                    sqlite3_bind_text(pWrite, i, reinterpret_cast<const char*>(p), n, SQLITE_STATIC);
                else
                    sqlite3_bind_blob(pWrite, i, p, n, SQLITE_STATIC);
                p += n;
            }
        }
        bOk = sqlite3_step(pWrite) == SQLITE_DONE || Fail(pTarget, insert);
        sqlite3_reset(pWrite);
    }
    sqlite3_finalize(pWrite);
    return bOk;
}

bool Run(sqlite3* pSource, sqlite3* pTarget)
{
    const std::vector<std::string> names =
        Texts(pSource, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    const std::vector<std::string> creates =
        Texts(pSource, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    const std::vector<std::string> indexes =
        Texts(pSource, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
    std::vector<STableRows> tables(names.size());
    for (size_t t = 0; t < names.size(); ++t)
    {
        tables[t].name = names[t];
        tables[t].create = creates[t];
        if (!ReadTable(pSource, tables[t]))
            return false;
    }
    if (sqlite3_exec(pTarget, TARGET_PRAGMAS, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(pTarget, "pragmas");
    const Clock::time_point start = Clock::now();
    if (sqlite3_exec(pTarget, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(pTarget, "BEGIN");
    for (const STableRows& table : tables)
    {
        if (sqlite3_exec(pTarget, table.create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return Fail(pTarget, table.create);
        if (!LoadTable(pTarget, table))
            return false;
    }
    if (sqlite3_exec(pTarget, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail(pTarget, "COMMIT");
    const double rows = Seconds(start);
    const Clock::time_point indexStart = Clock::now();
    for (const std::string& index : indexes)
        if (sqlite3_exec(pTarget, index.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return Fail(pTarget, index);
    std::printf("rows %.3f indexes %.3f total %.3f\n", rows, Seconds(indexStart), Seconds(start));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: SqliteBulkLoad SOURCE.db TARGET.db\n");
        return 2;
    }
    std::remove(argv[2]);
    sqlite3* pSource = nullptr;
    sqlite3* pTarget = nullptr;
    const bool bOpen =
        sqlite3_open_v2(argv[1], &pSource, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(argv[2], &pTarget, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    const bool bOk = bOpen ? Run(pSource, pTarget) : Fail(nullptr, "can't open the databases");
    sqlite3_close(pTarget);
    sqlite3_close(pSource);
    std::remove(argv[2]);
    return bOk ? 0 : 1;
}
