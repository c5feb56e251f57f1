// CLegacyOoCrSqlInlineCursor: the conversion rule "sql_inline_cursor", the
// embedded SQL statements that work with a cursor or prepare a statement.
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
// FETCH with an orientation orders the fetch; with a descriptor it fills
// the descriptor:
//   FETCH PRIOR FROM C1 INTO :A   c1.fetch().order(Mode.PRIOR).into(a).execute();
//   FETCH ABSOLUTE :N FROM C1 ... c1.fetch().order(Mode.ABSOLUTE, n)...
//   FETCH C1 USING DESCRIPTOR :D  c1.fetchUsing(d);
// An orientation together with a descriptor is left as it stands (reported
// as not converted).
//
// A prepared statement lives in a field of the program class named after
// the statement with "_prep" (one field however often it is prepared), the
// name EXECUTE and DESCRIBE use:
//   PREPARE S1 FROM :TEXT         s1Prep = prepareStatement(text);
//   DECLARE C1 CURSOR FOR S1      c1.setStatement(() -> s1Prep);
//   OPEN C1 USING :A              c1.open().bind(a).execute();
// A statement that a cursor WITH HOLD runs is prepared with
// prepareStatementWithHold. PREPARE from a data item runs SQL text that the
// program builds: each such site is reported in the conversion log. DECLARE
// S1 STATEMENT leaves no code.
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
    // The prepared statements that a cursor WITH HOLD runs, by their Java
    // variable.
    void CollectHeldStatements();
    void ConvertPrepare(int statement);
    // DECLARE S1 STATEMENT only names statements: its blocks go.
    void DeleteStatementDeclarations();
    // The class field of a prepared statement, declared once.
    void DeclarePreparedStatement(const CStdString& name);
    void ConvertDeclare(int cursor);
    // Appends to the statement the call chain that gives the cursor its
    // query and attributes.
    void AddSetSql(int statement, int cursor);
    void ConvertOpen(int statement);
    void ConvertFetch(int statement);
    // Chains order(Mode.X[, count]) onto the fetch call; false (nothing
    // changed) for an orientation the runtime has no mode for, or a count
    // that is not a whole number or a host variable.
    bool CanOrder(int orientation, int count) const;
    int AddOrder(int chain, int orientation, int count);
    // The arguments Mode.X[, count] of a call that orders a fetch.
    void AddOrderArguments(int call, int orientation, int count);
    // The descriptor variable of a USING DESCRIPTOR or INTO clause (its
    // first entry, out of a host entry); -1 when it is not a host variable.
    int FindDescriptor(int clause) const;
    // The integer literal of a row count (itself, or inside its negative);
    // -1 for any other count.
    int CountNumber(int count) const;
    void ConvertClose(int statement);
    // The Java variable of a cursor declaration, or of the declaration a
    // cursor reference names.
    CStdString GetCursorVariableName(int object);
    // The declaration a cursor reference names, when this rule declared it.
    int FindDeclaration(int reference) const;
    // The references to the cursor of UPDATE and DELETE ... WHERE CURRENT
    // OF.
    CStdArray<int> FindCurrentOfReferences(int cursor) const;
    // The cursor is named in an UPDATE or DELETE ... WHERE CURRENT OF.
    bool IsUpdatedInPlace(int cursor) const;
    // A cursor read WITH UR whose rows the program could change: its query
    // reads one table, without ORDER BY, GROUP BY, DISTINCT or FOR READ
    // (FETCH) ONLY, and an INSERT, UPDATE or DELETE of the program names
    // that table. Such a cursor is opened for update.
    bool IsUpdatableRead(int cursor) const;
    // The "exec-sql" block around the statement; -1.
    int FindBlock(int statement) const;

    // The query of a declared cursor and its attributes; a cursor over a
    // prepared statement has the statement's variable instead of a text.
    struct SCursorSql
    {
        CStdString text;
        CStdString statement;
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
    // Per run: the prepared-statement variables run by a cursor WITH HOLD,
    // and those whose field is declared.
    std::set<CStdString> m_heldStatements;
    std::set<CStdString> m_preparedFields;
};
