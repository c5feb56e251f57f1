// CLegacyOoCrSqlInlineCursor: the conversion rule "sql_inline_cursor", the
// embedded SQL statements that work with a cursor.
//
// A cursor becomes a variable of the runtime class DbCursor: a local
// variable of the method that declares it when only that method uses it,
// else a field of the program class; both are created at once with
// newDbCursor(name). Each statement becomes a call chain on it:
//   DECLARE C1 [SCROLL] CURSOR [WITH HOLD] FOR query
//       c1.setSql("query").scrollable().withHold().forUpdate();
//   OPEN C1                       c1.open().bind(k).execute();
//   FETCH C1 INTO :A, :B :IND-B   c1.fetch().into(a).into(b, indB).execute();
//   CLOSE C1                      c1.closeCursor();
// The query's host variables are bound at each OPEN, in the order of their
// markers (the declaration serves every OPEN, so they are copied). A cursor
// named in WHERE CURRENT OF is opened for update, and the FOR UPDATE OF
// columns its select list lacks are added to that list. DECLARE does not
// run: declared among the data, a cursor gets its setSql chain before each
// OPEN of it.
//
// A cursor over a prepared statement, and a FETCH with an orientation other
// than NEXT or with a descriptor, are not converted here: their statements
// stay and are reported as not converted.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <map>
#include <set>

class CLegacyOoCrSqlInlineCursor : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_cursor";

    CLegacyOoCrSqlInlineCursor() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineCursor(*this); }
    bool Convert() override;

private:
    void ConvertDeclare(int cursor);
    // Appends to the statement the call chain that gives the cursor its
    // query and attributes.
    void AddSetSql(int statement, int cursor);
    void ConvertOpen(int statement);
    void ConvertFetch(int statement);
    void ConvertClose(int statement);
    // The Java variable of a cursor declaration, or of the declaration a
    // cursor reference names.
    CStdString GetCursorVariableName(int object);
    // The declaration a cursor reference names, when this rule declared it.
    int FindDeclaration(int reference) const;
    // The cursor is named in an UPDATE or DELETE ... WHERE CURRENT OF.
    bool IsUpdatedInPlace(int cursor) const;
    // The "exec-sql" block around the statement; -1.
    int FindBlock(int statement) const;

    // The query of a declared cursor and its attributes.
    struct SCursorSql
    {
        CStdString text;
        bool bScrollable = false;
        bool bWithHold = false;
        bool bForUpdate = false;
    };

    // Per run: the host list of each declared cursor's query, the Java names
    // of the cursors, their queries, the cursors declared among the data
    // (their query is given at each OPEN), the declarations to delete at
    // the end.
    std::map<int, CStdArray<int>> m_hosts;
    std::map<int, CStdString> m_names;
    std::map<int, SCursorSql> m_sql;
    std::set<int> m_sqlAtOpen;
    std::set<int> m_declarations;
};
