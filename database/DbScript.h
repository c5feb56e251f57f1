// The scripts of the analysis database as texts: cut into batches and named
// blocks, and the create and index statements that the dump writes read
// back into table definitions.
//
// Batches: a script of statements separated by "GO" lines ("create.sql" and
// the scripts of a SQL Server). A separator is a line that holds the word GO
// alone (any case, blanks around it, a "--" comment after it); a GOTO line is
// a statement like any other. The text after the last separator is a batch
// too when it is not blank, so no statement is lost for a missing final GO.
//
// Blocks: named parts of a script ("indices.sql", the query scripts): a line
// that begins with "-- Begin", any lines, and the next line that begins with
// "-- End". The name is the rest of the first line after "-- Begin ", with
// blanks and a trailing "-" run removed ("-- Begin Views --" gives Views);
// the text runs from the line break that ends the first line up to, but not
// including, the last character of the "-- End" line, so it ends with that
// line cut by one character, a comment for the server. Text outside blocks
// is not part of any block.
//
// Statements: the create texts of CDbTable::GetCreateScript and the blocks of
// CDbTable::GetIndexScript, parsed strictly (these are this program's own
// texts; anything else is refused with the reason), so that every backend
// can create the same tables and indexes in its own dialect.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "database/DbTable.h"

// One named block of a script.
struct SDbScriptBlock
{
    CStdString strName;
    CStdString strText;
};

// An index statement of "indices.sql".
struct SDbIndexStatement
{
    bool bPrimaryKey = false; // ALTER TABLE ... ADD CONSTRAINT ... PRIMARY KEY
    CStdString strTable;
    CDbIndex index; // for a primary key: its name and key fields
};

namespace NDbScript {

// The batches between GO lines, in order, each without its separator.
void SplitBatches(const CStdString& script, CStdString::CStringArray& batches);
// True when the line (without its line feed) is a GO separator.
bool IsBatchSeparator(const CStdString& line);

// The named blocks in file order.
void SplitBlocks(const CStdString& script, CStdArray<SDbScriptBlock>& blocks);
// The name of a block from its first line.
CStdString BlockName(const CStdString& firstLine);

// A CREATE TABLE statement into a definition (name and columns); false with
// the reason.
bool ParseCreateTable(const CStdString& statement, CDbTable& table, CStdString& error);
// An index block's statement; false with the reason.
bool ParseIndexStatement(const CStdString& statement, SDbIndexStatement& out, CStdString& error);
// A column type alone (BIT, INT, FLOAT, CHAR(n), VARCHAR(n), VARCHAR(MAX),
// any case) into the column's type, width and size; false with the reason.
bool ParseType(const CStdString& text, CDbColumn& column, CStdString& error);
// True when the statement, comments aside, is empty.
bool IsBlank(const CStdString& statement);

} // namespace NDbScript
