// CDbDatabase: loading table files and CSV files, exporting query results.
#include "database/DbBulk.h"
#include "database/DbCsv.h"
#include "database/DbDatabase.h"
#include "base/StdTextFile.h"

#include <memory>
#include <vector>

namespace {

// The libpq keywords of the connection's ODBC keys (the first key set wins).
struct SPgKey
{
    const char* pszKeyword;
    const char* odbcKeys[3]; // null-padded
};

// The keys of a row are asked for from left to right: with no Server but Servername=db1, the host
// is db1. A short list leaves the rest of the three slots null, and NewSink skips those.
const SPgKey s_pgKeys[] = {
    {"host", {"Server", "Servername", "Host"}},
    {"port", {"Port"}},
    {"dbname", {"Database"}},
    {"user", {"UID", "Username", "User"}},
    {"password", {"PWD", "Password"}},
    {"sslmode", {"SSLmode", "sslmode"}},
};

constexpr const char* APPLICATION_NAME = "VelderMigrix";

// The fields of one row of a table definition.
class CRow
{
public:
    // A count of zero or less still gives one field, since a negative count cast to size_t would
    // ask for a huge array.
    explicit CRow(int nColumns) : m_fields(new CDbField[static_cast<size_t>(nColumns > 0 ? nColumns : 1)]) {}
    CDbField* Get() { return m_fields.get(); }

private:
    std::unique_ptr<CDbField[]> m_fields;
};

} // namespace

// Gives the caller a new sink to own, picked by the dialect. Null comes back only from the
// PostgreSQL case, when its extra connection can't be opened, and error then holds the reason.
// That connection stays in m_pPgConnection, so later sinks use it again instead of connecting
// anew.
CDbRowSink* CDbDatabase::NewSink(CStdString& error)
{
    switch (m_dialect)
    {
    case DBDIALECT_SQLITE:
        if (m_pBuild != nullptr)
            return new CDbSqliteSink(*m_pBuild);
        return new CDbSqliteSink(GetSqliteFile());
    case DBDIALECT_POSTGRESQL:
        if (m_pPgConnection == nullptr)
        {
            CStdString::CStringArray keywords, values;
            for (const SPgKey& key : s_pgKeys)
            {
                CStdString value;
                for (const char* pszKey : key.odbcKeys)
                    if (value.IsEmpty() && pszKey != nullptr)
                        value = m_connect.Get({pszKey});
                // A key that the connection lacks is left out rather than sent empty, so libpq
                // falls back on its own default. The two arrays are filled in step: entry i of
                // values belongs to entry i of keywords.
                if (value.IsEmpty())
                    continue;
                keywords.Add(CStdString(key.pszKeyword));
                values.Add(value);
            }
            keywords.Add(CStdString("application_name"));
            values.Add(CStdString(APPLICATION_NAME));
            // The server answered the connection of the statements; this
            // one waits no longer for it.
            if (m_odbc.GetLoginTimeout() > 0)
            {
                // libpq counts this in seconds. A login timeout of zero or less adds no keyword.
                keywords.Add(CStdString("connect_timeout"));
                values.Add(CStdString::StdFormat("%d", m_odbc.GetLoginTimeout()));
            }
            m_pPgConnection = CDbPgCopySink::Connect(keywords, values, error);
            if (m_pPgConnection == nullptr)
            {
                error = CStdString("Can't open the bulk connection: ") + error;
                return nullptr;
            }
        }
        return new CDbPgCopySink(m_pPgConnection, m_strSchema);
    default:
        return new CDbOdbcSink(&m_odbc, CStdString(), m_dialect);
    }
}

// Streams the file row by row into the sink. Once Begin has succeeded, both ways out go through
// one Finish: true keeps the rows, false gives them up. m_nLoadedRows is zeroed first and set only
// at the end, so a failed load does not show the count of an earlier one.
bool CDbDatabase::Load(CDbRowSink& sink, const CDbTable& table, const CStdPath& file)
{
    m_nLoadedRows = 0;
    CDbTableReader reader;
    CStdString error;
    // Begin runs only when Open succeeded, and only Begin writes to error; an empty error
    // therefore means that the reader has the reason.
    if (!reader.Open(table, file) || !sink.Begin(table, error))
        return Fail(error.IsEmpty() ? reader.GetError() : error);
    // One buffer serves all rows. The next ReadRow writes into the same fields, so a sink must be
    // done with them when Put returns.
    CRow row(table.GetColumnCount());
    int64_t nRows = 0;
    for (;;)
    {
        const CDbTableReader::ReadResult result = reader.ReadRow(row.Get());
        if (result == CDbTableReader::READ_END)
            break;
        // A row that the sink refuses falls through as well and reaches the last branch below,
        // which puts the row number in front of the sink's own reason.
        if (result == CDbTableReader::READ_ROW && sink.Put(row.Get(), error))
            continue;
        if (result == CDbTableReader::READ_CUT)
            error.Format("the file ends inside row %d", reader.GetRowCount());
        else if (result == CDbTableReader::READ_FAILED)
            error = reader.GetError();
        else
            error = CStdString::StdFormat("row %d: ", reader.GetRowCount()) + error;
        // What Finish says about giving up goes to a separate string, so the first error, which
        // explains the failure, still reaches Fail.
        CStdString ignored;
        sink.Finish(false, nRows, ignored);
        return Fail(error + " (nothing of the file is loaded)");
    }
    if (!sink.Finish(true, nRows, error))
        return Fail(error);
    // The loop never counts nRows itself; the number comes from Finish. With 1000 rows read and
    // 998 reported, the load fails although Finish(true) has already run.
    if (nRows != reader.GetRowCount())
        return Fail(CStdString::StdFormat("the database took %lld of the %d rows", static_cast<long long>(nRows),
                                          reader.GetRowCount()));
    m_nLoadedRows = nRows;
    return true;
}

bool CDbDatabase::BulkInsertNative(const CStdPath& file, const CStdString& table, const CStdString& orderColumn)
{
    CStdString error;
    // Both names go into the statement text as they are, so they are checked before any text is
    // built. An empty orderColumn means no order and skips its check.
    if (!NDbSql::CheckName(table, m_dialect, error) ||
        (!orderColumn.IsEmpty() && !NDbSql::CheckName(orderColumn, m_dialect, error)))
        return Fail(error);
    if (m_dialect == DBDIALECT_SQLSERVER)
    {
        // KEEPIDENTITY: an identity column keeps the ids of the dump, which
        // other tables refer to.
        CStdString order;
        // The comma is part of the clause: with Fld_Id the options read "ORDER (Fld_Id ASC),
        // TABLOCK", and without a column the list stays valid because nothing is left dangling.
        if (!orderColumn.IsEmpty())
            order.Format("ORDER (%s ASC),", orderColumn.GetString());
        // SQL Server opens the file itself, so the path must be valid as seen from the server.
        return Run(CStdString::StdFormat("BULK INSERT %s FROM %s WITH (    KILOBYTES_PER_BATCH = 100000,    "
                                         "KEEPIDENTITY,    DATAFILETYPE = 'native',    %s    TABLOCK)",
                                         table.GetString(), NDbSql::QuoteText(file.GetPath()).GetString(),
                                         order.GetString()));
    }
    // For the other dialects this program reads the file and needs the table's definition to do
    // so. orderColumn has no further use on this route.
    const CDbTable* pTable = FindTable(table);
    if (pTable == nullptr)
        return Fail(CStdString::StdFormat("Table %s is not made by the create script", table.GetString()));
    std::unique_ptr<CDbRowSink> sink(NewSink(error));
    return sink != nullptr ? Load(*sink, *pTable, file) : Fail(error);
}

bool CDbDatabase::BulkInsertText(const CStdString& table, const CStdPath& file, const CStdString& fieldTerminator,
                                 const CStdString& rowTerminator)
{
    CStdString error;
    if (m_dialect != DBDIALECT_SQLSERVER)
        return Fail(CStdString::StdFormat("BULK INSERT of a text file is for SQL Server only, not for %s",
                                          GetDialectName().GetString()));
    if (!NDbSql::CheckName(table, m_dialect, error))
        return Fail(error);
    // The quoted strings are temporaries that live until the full expression ends, so the
    // GetString pointers stay valid while StdFormat reads them.
    return Run(CStdString::StdFormat("BULK INSERT %s FROM %s WITH (    KILOBYTES_PER_BATCH = 100000,    "
                                     "FIELDTERMINATOR = %s,    ROWTERMINATOR = %s,    TABLOCK)",
                                     table.GetString(), NDbSql::QuoteText(file.GetPath()).GetString(),
                                     NDbSql::QuoteText(fieldTerminator).GetString(),
                                     NDbSql::QuoteText(rowTerminator).GetString()));
}

// Makes a table from the CSV's header and fills it through the same Begin, Put and Finish sequence
// as Load. The whole file is read and parsed before CREATE TABLE runs, so a CSV that does not
// parse creates no table.
bool CDbDatabase::LoadCsv(const CStdPath& file)
{
    m_nLoadedRows = 0;
    const CStdString path = file.GetPath();
    CStdTextFile text;
    NDbCsv::CRecords records;
    CStdString error;
    if (!text.Read(file))
        return Fail(text.GetError());
    if (!NDbCsv::Parse(text.GetText(), records, error))
        return Fail(CStdString::StdFormat("CSV '%s': %s", path.GetString(), error.GetString()));
    CDbTable table;
    CStdString create;
    // Without any records there is no records[0] to read; ParseHeader then gets an empty record
    // and decides what that means.
    if (!NDbCsv::ParseHeader(records.IsEmpty() ? NDbCsv::CRecord() : records[0], file.GetTitle(), path, table, error))
        return Fail(error);
    if (!NDbSql::CreateTable(table, m_dialect, create, error) || !RunStatement(create, error))
        return Fail(CStdString::StdFormat("Can't create table for CSV '%s': %s", path.GetString(), error.GetString()));
    std::unique_ptr<CDbRowSink> sink(NewSink(error));
    if (sink == nullptr || !sink->Begin(table, error))
        return Fail(CStdString::StdFormat("Can't insert row 1 from CSV '%s' into table: %s", path.GetString(),
                                          error.GetString()));
    CRow row(table.GetColumnCount());
    int64_t nRows = 0;
    // Record 0 is the header, so i is also the number of the data row: records[3] is reported as
    // row 3. It counts records, not lines of text.
    for (int i = 1; i < records.GetSize(); ++i)
    {
        if (NDbCsv::ConvertRecord(table, records[i], row.Get(), error) && sink->Put(row.Get(), error))
            continue;
        CStdString ignored;
        sink->Finish(false, nRows, ignored);
        return Fail(CStdString::StdFormat("Can't insert row %d from CSV '%s' into table: %s", i, path.GetString(),
                                          error.GetString()));
    }
    if (!sink->Finish(true, nRows, error))
        return Fail(CStdString::StdFormat("Can't insert the rows from CSV '%s' into table: %s", path.GetString(),
                                          error.GetString()));
    m_nLoadedRows = nRows;
    return true;
}

// Collects the whole CSV in memory and writes it last, so a query that fails on the way writes no
// file. A query without rows still gives the header line.
bool CDbDatabase::ExportCsv(const CStdString& query, const CStdPath& file)
{
    CStdString trimmed(query);
    trimmed.Trim();
    CDbRecordSet records(&m_odbc);
    if (!records.Open(trimmed))
        return Fail(records.GetError());
    NDbCsv::CRecord header;
    for (int i = 0; i < records.GetFieldCount(); ++i)
    {
        // Computed columns may come without a name; an unnamed third column (i = 2) becomes
        // Column_3.
        const CStdString name = records.GetFieldName(i);
        header.Add(name.IsEmpty() ? CStdString::StdFormat("Column_%d", i + 1) : name);
    }
    CStdString text = NDbCsv::Line(header);
    for (; records.HasRow(); records.MoveNext())
    {
        NDbCsv::CRecord fields;
        for (int i = 0; i < records.GetFieldCount(); ++i)
        {
            CDbVariant value;
            records.GetFieldValue(i, value);
            fields.Add(value.GetText());
        }
        text += NDbCsv::Line(fields);
    }
    // The loop's end alone does not show whether the result was complete, so the error is checked
    // before anything is written.
    if (!records.GetError().IsEmpty())
        return Fail(records.GetError());
    CStdTextFile output;
    output.SetText(std::move(text));
    if (output.Write(file, true, true))
        return true;
    // The enhance job tells this failure from a query's by its first words.
    return Fail(CStdString::StdFormat("Could not write the CSV export '%s': %s!", file.GetHostText().GetString(),
                                      output.GetError().GetString()));
}
