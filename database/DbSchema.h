// The analysis schema: the tables the dump writes, described once.
//
// Every table is one SDbTableSpec: its name, the size of its write buffer
// and three short texts for its columns, its primary key and its indexes.
// The 44 core tables come from DbSchema.def in table-index order; the
// per-language loaders describe their own tables the same way. DbDefineTable
// turns a description into the columns, key and indexes of a CDbTable, so
// a table is never spelled twice.
//
// The texts:
//   columns  "Name[:Type],..."; no type is INT, B BIT, F FLOAT, M
//            VARCHAR(MAX), V<n> VARCHAR(n), ID an INT IDENTITY(1,1) column.
//            Every column is NOT NULL.
//   key      "Name,..."; a trailing '!' declares the key in the column text
//            (only for a one-column key), else "indices.sql" adds it.
//   indexes  "Index;..."; an index is "Key[+Key...]" or "Key(Inc,...)" with
//            INCLUDE columns; all are non-clustered.
#pragma once

#include "database/DbTable.h"

// Table indexes of the core schema.
enum DbCoreTable : int
{
#define DB_TABLE(id, created, name, buffer, columns, key, indexes) DBT_##id,
#include "database/DbSchema.def"
#undef DB_TABLE
    DBT_CORE_COUNT
};

struct SDbTableSpec
{
    int iCreated;            // position in the order of creation (core tables); 0 for others
    const char* pszName;     // without "Tbl_"
    int nBuffer;             // write buffer in bytes
    const char* pszColumns;
    const char* pszKey;
    const char* pszIndexes;
};

// The 44 core tables, in table-index order.
const SDbTableSpec* DbGetCoreTables(int& nCount);
// The table of the code-duplication finder's hash codes (no table index,
// never in the scripts).
const SDbTableSpec& DbGetHashCodesTable();

// Adds the columns, key and indexes of the description to the table. False
// (the table as far as it got) when a text does not follow the notation.
bool DbDefineTable(CDbTable& table, const SDbTableSpec& spec);

// The width of a VARCHAR(n) column with that name in the description; 0
// when the description has no such column or it is of another type.
int DbGetColumnWidth(const SDbTableSpec& spec, const char* pszColumn);
