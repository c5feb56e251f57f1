// CLegacyOoCrDclgen: the conversion rule "dclgen".
//
// A DB2 DCLGEN copybook declares a table (EXEC SQL DECLARE ... TABLE) and
// the host record whose fields are the table's columns. Once "copybooks"
// and "var_decl" have made that record a class extending Record, this rule
// makes it an entity of the runtime: it extends Entity, carries
// @Table("<table>") and gets the methods with which the runtime inserts it
// and fills it from a fetched row:
//   String formatInsertQuery()            "INSERT INTO T VALUES(?, ?)"
//   void prepareStatement(ps)             ps.bind(a).bind(b);
//   void prepareStatement(ps, indicators) ps.bind(a, indicators.at(1))...
//   void fillRecord(rs)                   rs.into(a).into(b);
//   void fillRecord(rs, indicators)       rs.into(a, indicators.at(1))...
// A record nested in another record, a copybook that includes another one
// and a record whose first field is a table are left alone. Group fields
// (typed with the group class) are no columns.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrDclgen : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "dclgen";

    CLegacyOoCrDclgen() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrDclgen(*this); }
    bool Convert() override;

    // The column fields of the record class, in order.
    void GetColumnFields(int cls, CStdArray<int>& columns);
    void AddInsertQueryMethod(int cls, const CStdString& table);
    void AddPrepareStatementMethod(int cls, bool bIndicators);
    void AddFillRecordMethod(int cls, bool bIndicators);

private:
    // The EXEC SQL DECLARE TABLE blocks of the copybook class.
    void DeleteTableDeclarations(int cls);
    // The table of a record class that is a DCLGEN entity; empty when the
    // class is none.
    CStdString GetEntityTable(int cls);
    // A new public overriding method with its code block; the block.
    int AddEntityMethod(int cls, const char* key, const CStdString& returnType, int& method);
    // One chain entry per column: a reference to the column, paired with
    // indicators.at(n) when the indicators are given (n from 1).
    void MakeColumnEntries(int parent, const CStdArray<int>& columns, bool bIndicators, CStdArray<int>& entries);
};
