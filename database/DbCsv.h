// CSV files of the analysis database: the uploads (a table per file) and the
// exports of the enhance job.
//
// Fields are separated by ';' and records end with a line feed (a CRLF is
// read as well). A field that holds ';', a double quote, a line break or
// blanks at its ends is written in double quotes with inner quotes doubled,
// and read back the same way, so every text makes the round trip. Blank
// lines are no records.
//
// An upload's first record names the columns as name:type pairs
// ("Name:VARCHAR(20);Total:INT"), the types those of the analysis database
// (BIT, INT, FLOAT, CHAR(n), VARCHAR(n), VARCHAR(MAX)); its table is named by
// the file's title. The values of a record are converted by their column's
// type (an empty number is NULL) and bound, never put into a statement.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "database/DbField.h"
#include "database/DbTable.h"

namespace NDbCsv {

constexpr char SEPARATOR = ';';

using CRecord = CStdString::CStringArray;
using CRecords = CStdArray<CRecord>;

// The records of a CSV text; false with the reason (a quote that is not
// closed, with its line).
bool Parse(const CStdString& text, CRecords& records, CStdString& error);
// One field as written.
CStdString Field(const CStdString& value);
// One record as written: the fields joined with ';' and a line feed.
CStdString Line(const CRecord& fields);

// The table of an upload from its header record: the title as name and one
// nullable column per name:type pair. False with the reason ("Column %d in
// CSV '%s' has no type!" and the like; the path names the file).
bool ParseHeader(const CRecord& header, const CStdString& title, const CStdString& path, CDbTable& table,
                 CStdString& error);
// The values of a record converted by the column types (fields[i] for
// column i; missing fields are empty). False with the reason.
bool ConvertRecord(const CDbTable& table, const CRecord& record, CDbField* fields, CStdString& error);

} // namespace NDbCsv
