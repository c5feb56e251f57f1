// A small dump as the dump job leaves it: three table files with every
// column type, an inline key, a key in the index script, an identity column
// whose ids do not start at 1, indexes with and without INCLUDE columns, and
// "create.sql" and "indices.sql". Texts hold what CSV and COPY must escape
// and Windows-1252 letters.
#pragma once

#include "base/StdTextFile.h"
#include "database/DbTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbtest {

// The text of row i of the mixed table's Name column.
inline std::string MixedName(int i)
{
    static const char* const s_texts[] = {"plain",       "semi;colon",  "it's",           "say \"hi\"", "tab\there",
                                          "line\nbreak", "back\\slash", "caf\xE9 \x80 5", " blanks "};
    return std::string(s_texts[i % 9]) + " " + std::to_string(i);
}

// Writes the dump into the folder; nRows rows in the mixed table.
inline void WriteDump(const CStdPath& folder, int nRows)
{
    CDbTable words, transfers, mixed;
    CStdPath made(folder);
    ASSERT_TRUE(made.Exists() || made.CreateDir()) << made.GetError().GetString();
    ASSERT_TRUE(words.Create("Tbl_Words", folder, 1000000)) << words.GetError().GetString();
    words.AddColumn("WordId", DBCOL_INT, false, -1, false);
    words.AddColumn("Word", DBCOL_VARCHAR, false, 80, false);
    words.SetPrimaryKey("WordId", true);
    words.AddIndex(DBINDEX_NONCLUSTERED, {"Word"});
    for (int i = 0; i < 5; ++i)
    {
        CDbField id(i), word(("WORD-" + std::to_string(i)).c_str());
        ASSERT_TRUE(words.SetValues(2, &id, &word));
    }

    ASSERT_TRUE(transfers.Create("Tbl_DataTransfer", folder, 1000));
    transfers.AddColumn("SrcId", DBCOL_INT, false, -1, false);
    transfers.AddColumn("DtId", DBCOL_INT, false, -1, true);
    transfers.AddColumn("ObjId", DBCOL_INT, false, -1, false);
    transfers.SetPrimaryKey("SrcId", false);
    transfers.SetPrimaryKey("DtId", false);
    transfers.AddIndex(DBINDEX_NONCLUSTERED, {"ObjId"});
    for (int i = 0; i < 7; ++i)
    {
        // Ids that other tables would refer to: not 1, 2, 3, ...
        CDbField src(i % 2), dt(100 + 3 * i), obj(-i);
        ASSERT_TRUE(transfers.SetValues(3, &src, &dt, &obj));
    }

    ASSERT_TRUE(mixed.Create("Tbl_Mixed", folder, 4096));
    mixed.AddColumn("Id", DBCOL_INT, false, -1, false);
    mixed.AddColumn("Maybe", DBCOL_INT, true, -1, false);
    mixed.AddColumn("Flag", DBCOL_BIT, false, -1, false);
    mixed.AddColumn("Ratio", DBCOL_FLOAT, false, -1, false);
    mixed.AddColumn("Code", DBCOL_CHAR, false, 4, false);
    mixed.AddColumn("Name", DBCOL_VARCHAR, true, 40, false);
    mixed.AddColumn("Text", DBCOL_VARCHAR_MAX, false, -1, false);
    mixed.AddIndexInclude("Id", {"Flag", "Ratio"});
    mixed.AddIndex(DBINDEX_UNIQUE, {"Id"});
    for (int i = 0; i < nRows; ++i)
    {
        const CStdString name(MixedName(i).c_str());
        const CStdString text(CStdString::Repeat('x', i % 50) + "\xE9");
        CDbField id(i), maybe(i * 11, i % 4 == 0), flag(i % 3 == 0), ratio(i / 8.0 - 2), code("AB"),
            nameField(&name, i % 5 == 4), textField(&text);
        ASSERT_TRUE(mixed.SetValues(7, &id, &maybe, &flag, &ratio, &code, &nameField, &textField));
    }

    CStdString create, indices;
    for (CDbTable* pTable : {&words, &transfers, &mixed})
    {
        pTable->Close();
        create += pTable->GetCreateScript();
        indices += pTable->GetIndexScript();
    }
    CStdTextFile file;
    file.SetText(create);
    CStdPath path(folder);
    path.SetFileName("create.sql");
    ASSERT_TRUE(file.Write(path)) << file.GetError().GetString();
    file.SetText(indices);
    path.SetFileName("indices.sql");
    ASSERT_TRUE(file.Write(path)) << file.GetError().GetString();
}

// The mixed table's rows as the tests' Rows() shows them, ordered by Id.
inline std::vector<std::string> ExpectedMixedRows(int nRows)
{
    std::vector<std::string> rows;
    for (int i = 0; i < nRows; ++i)
    {
        char ratio[32];
        std::snprintf(ratio, sizeof(ratio), "%g", i / 8.0 - 2);
        rows.push_back(std::to_string(i) + "|" + (i % 4 == 0 ? "NULL" : std::to_string(i * 11)) + "|" +
                       (i % 3 == 0 ? "1" : "0") + "|" + ratio + "|AB  |" + (i % 5 == 4 ? "NULL" : MixedName(i)) + "|" +
                       std::string(static_cast<size_t>(i % 50), 'x') + "\xE9");
    }
    return rows;
}

} // namespace dbtest
