// The conversion rules of embedded SQL statements that run once and bind
// their host variables: "sql_inline_update" (DELETE, INSERT and UPDATE) and
// "sql_inline_select_into" (a SELECT of one row INTO host variables).
//
// A statement becomes a call chain on the runtime: the SQL text with a "?"
// for every host variable, one bind call per marker in their order, for a
// SELECT one into call per INTO item, then execute:
//   sql("UPDATE T SET A = ? WHERE K = ?").bind(a).bind(k).execute();
//   sqlInto("SELECT N FROM T WHERE K = ?").bind(k).into(n).execute();
// An UPDATE or DELETE ... WHERE CURRENT OF a cursor works on the cursor's
// variable, the one OPEN and FETCH use: c1.update("COL", v).updateRow(); and
// c1.deleteRow(). An INSERT whose only value is a DCLGEN record (an entity
// of its table) inserts the record column by column: insertRecord(rec), or
// insertRecord("OTHER.TABLE", rec) when the statement names another table
// than the record's (insertRecordSpecial when that table has special
// fields, which is reported). A quoted SQL literal in such an UPDATE keeps
// its text (a doubled quote inside it stands for one); a special register or an
// expression of host variables is evaluated by the runtime,
// c1.update("TS", evalQueryColumnExpression(Object.class, "CURRENT
// TIMESTAMP")); a value that reads a column of the row (or is DEFAULT)
// leaves the statement unconverted.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrSqlInlineUpdate : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_update";

    CLegacyOoCrSqlInlineUpdate() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineUpdate(*this); }
    bool Convert() override;

private:
    void ConvertStatement(int statement);
    // How UPDATE ... WHERE CURRENT OF passes an assigned value.
    enum class EUpdateValue
    {
        Null,        // updateNull(column)
        Host,        // the host variable (with its indicator)
        Quoted,      // a Java string of the SQL literal's characters
        Plain,       // a number, as it stands
        Evaluated,   // the runtime evaluates its SQL text
        Unsupported, // it reads the row or the table's default
    };
    EUpdateValue ClassifyUpdateValue(int value) const;
    void AddEvaluatedValue(int parameter, int value);
    bool ConvertInsertRecord(int statement);
    // The entity class of a record reference: the class its declaration's
    // type names (linked, or the declared class of that name nearest the
    // declaration); -1 when it is none.
    int FindRecordClass(int record) const;
    bool ConvertUpdateCurrentOf(int statement);
    bool ConvertDeleteCurrentOf(int statement);
    // The cursor of a WHERE CURRENT OF clause; -1 without one.
    int FindCurrentOfCursor(int statement) const;
    // The Java variable of the cursor a WHERE CURRENT OF names: the one the
    // cursor rule declared for it, else the cursor's name as a variable.
    CStdString GetCursorVariableName(int cursor) const;
};

class CLegacyOoCrSqlInlineSelectInto : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_select_into";

    CLegacyOoCrSqlInlineSelectInto() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineSelectInto(*this); }
    bool Convert() override;

private:
    void ConvertSelectInto(int statement);
};
