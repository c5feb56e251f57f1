/*
 * Turns CSV text into records and back, and turns an upload's records into typed database fields.
 * Parse splits the whole text in one pass, with the quoting rules kept in ParseQuoted and the end
 * of a record in EndRecord. The first record then goes through ParseHeader, whose table tells
 * ConvertRecord how to read the later ones, so the header has to come first. Line and Field write
 * the form that Parse reads. No state is kept between calls; failures come back as false with a
 * reason.
 */
#include "database/DbCsv.h"

#include "database/DbScript.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr char QUOTE = '"';

// A '\r' without a '\n' behind it is no line end and stays in the field as data.
bool IsLineEnd(const CStdString& text, int i)
{
    return text[i] == '\n' || (text[i] == '\r' && i + 1 < text.GetLength() && text[i + 1] == '\n');
}

// A quoted field from its opening quote; i ends behind the closing quote.
bool ParseQuoted(const CStdString& text, int& i, CStdString& field, int nLine, CStdString& error)
{
    const int n = text.GetLength();
    for (++i; i < n; ++i)
    {
        if (text[i] != QUOTE)
        {
            field += text[i];
            continue;
        }
        // Doubled quotes are tested before the closing one: "a""b" gives a"b, and only a single
        // quote ends the field.
        if (i + 1 < n && text[i + 1] == QUOTE)
        {
            field += QUOTE;
            ++i;
            continue;
        }
        ++i;
        return true;
    }
    error.Format("the quote opened in line %d is not closed", nLine);
    return false;
}

// Ends a record at a line end or the end of the text; a line without any
// field text is no record.
void EndRecord(NDbCsv::CRecord& record, CStdString& field, bool bQuoted, NDbCsv::CRecords& records)
{
    // After "a;" the record holds one field and the last is empty, so two fields are stored;
    // bQuoted keeps a line of just "" as a record with one empty field.
    if (!record.IsEmpty() || !field.IsEmpty() || bQuoted)
    {
        record.Add(field);
        records.Add(record);
    }
    record.RemoveAll();
    field.Empty();
}

// The whole text has to be the number: "12x", " 12", "+12" and values beyond 32 bits fail, and n
// is then 12 for the first and 0 for the others.
bool ParseInt(const CStdString& text, int& n)
{
    const char* pBegin = text.GetString();
    const char* pEnd = pBegin + text.GetLength();
    int32_t value = 0;
    const auto result = std::from_chars(pBegin, pEnd, value);
    n = value;
    return result.ec == std::errc() && result.ptr == pEnd;
}

bool ParseDouble(const CStdString& text, double& d)
{
    const char* pBegin = text.GetString();
    const char* pEnd = pBegin + text.GetLength();
    const auto result = std::from_chars(pBegin, pEnd, d);
    return result.ec == std::errc() && result.ptr == pEnd;
}

} // namespace

namespace NDbCsv {

bool Parse(const CStdString& text, CRecords& records, CStdString& error)
{
    records.RemoveAll();
    const int n = text.GetLength();
    int i = 0;
    int nLine = 1;
    CRecord record;
    CStdString field;
    bool bQuoted = false;
    while (i < n)
    {
        // A quote opens a quoted field only at the field's start; in ab"c it is an ordinary
        // character.
        if (text[i] == QUOTE && field.IsEmpty() && !bQuoted)
        {
            const int nStart = i;
            if (!ParseQuoted(text, i, field, nLine, error))
                return false;
            // Line feeds inside the quotes count too, so a later error names the right line.
            nLine += text.Mid(nStart, i - nStart).CountOf("\n");
            bQuoted = true;
            continue;
        }
        if (text[i] == SEPARATOR)
        {
            record.Add(field);
            field.Empty();
            bQuoted = false;
            ++i;
            continue;
        }
        if (IsLineEnd(text, i))
        {
            EndRecord(record, field, bQuoted, records);
            bQuoted = false;
            // IsLineEnd has made sure that a '\n' follows the '\r', so the step of two stays
            // inside the text.
            i += text[i] == '\r' ? 2 : 1;
            ++nLine;
            continue;
        }
        field += text[i++];
    }
    // The last record may lack its line end; after a final line feed everything is empty and
    // nothing is added.
    EndRecord(record, field, bQuoted, records);
    return true;
}

CStdString Field(const CStdString& value)
{
    // '\r' is in the set because an unquoted one at the end of a record would merge with the line
    // feed and be lost on reading.
    const bool bQuote = value.FindOneOf(";\"\r\n") >= 0 ||
                        (!value.IsEmpty() && (value[0] == ' ' || value[value.GetLength() - 1] == ' '));
    if (!bQuote)
        return value;
    CStdString quoted(value);
    quoted.Replace("\"", "\"\"");
    return CStdString("\"") + quoted + "\"";
}

CStdString Line(const CRecord& fields)
{
    // A record of one empty field is written quoted, or it would read back
    // as a blank line, which is no record.
    if (fields.GetSize() == 1 && fields[0].IsEmpty())
        return CStdString("\"\"\n");
    CStdString line;
    for (int i = 0; i < fields.GetSize(); ++i)
    {
        if (i > 0)
            line += SEPARATOR;
        line += Field(fields[i]);
    }
    line += '\n';
    return line;
}

bool ParseHeader(const CRecord& header, const CStdString& title, const CStdString& path, CDbTable& table,
                 CStdString& error)
{
    table.Reset();
    table.SetName(title);
    if (header.IsEmpty() || (header.GetSize() == 1 && header[0].IsEmpty()))
    {
        error.Format("CSV '%s' has no columns!", path.GetString());
        return false;
    }
    for (int i = 0; i < header.GetSize(); ++i)
    {
        // The first colon splits name from type: "Total:INT" gives "Total" and "INT".
        const int nColon = header[i].FindChar(':');
        if (nColon < 0)
        {
            error.Format("Column %d in CSV '%s' has no type!", i + 1, path.GetString());
            return false;
        }
        CDbColumn column;
        column.strName = header[i].Left(nColon);
        column.strName.Trim();
        CStdString reason;
        if (!NDbScript::ParseType(header[i].Mid(nColon + 1), column, reason))
        {
            error.Format("Column %d in CSV '%s': %s", i + 1, path.GetString(), reason.GetString());
            return false;
        }
        // Set after ParseType so that it holds whatever the type text says; ConvertRecord stores
        // NULL for empty numbers.
        column.bNullable = true;
        table.AddColumnDefinition(column);
    }
    return true;
}

// The caller provides at least as many fields as the table has columns. On a conversion error, the
// entries up to and including the failing column are already overwritten.
bool ConvertRecord(const CDbTable& table, const CRecord& record, CDbField* fields, CStdString& error)
{
    if (record.GetSize() > table.GetColumnCount())
    {
        error.Format("%d fields for %d columns", record.GetSize(), table.GetColumnCount());
        return false;
    }
    for (int i = 0; i < table.GetColumnCount(); ++i)
    {
        const CDbColumn& column = table.GetColumn(i);
        // A short record is filled up: "7;x" for INT, VARCHAR and FLOAT columns gives 7, 'x' and
        // NULL, while a missing text becomes an empty string.
        const CStdString text = i < record.GetSize() ? record[i] : CStdString();
        const bool bNumber = column.nType == DBCOL_BIT || column.nType == DBCOL_INT || column.nType == DBCOL_FLOAT;
        if (bNumber && text.IsEmpty())
        {
            fields[i].SetNull(true);
            continue;
        }
        bool bOk = true;
        int n = 0;
        double d = 0;
        switch (column.nType)
        {
        case DBCOL_BIT:
            bOk = text == "0" || text == "1" || text.CompareNoCase("true") == 0 || text.CompareNoCase("false") == 0;
            fields[i].SetBool(text == "1" || text.CompareNoCase("true") == 0);
            break;
        case DBCOL_INT:
            bOk = ParseInt(text, n);
            fields[i].SetInt(n);
            break;
        case DBCOL_FLOAT:
            bOk = ParseDouble(text, d);
            fields[i].SetDouble(d);
            break;
        default:
            fields[i].SetString(text.GetString(), text.GetLength(), false);
            break;
        }
        if (!bOk)
        {
            error.Format("'%s' is not of the type %s (column %s)", text.GetPrintable().GetString(),
                         DbFindColumnType(column.nType)->pszTsql, column.strName.GetString());
            return false;
        }
    }
    return true;
}

} // namespace NDbCsv
