// The conversion rules of the embedded SQL statements that assign values,
// run dynamic SQL, end transactions and define data, and the clean-up of the
// SQL communication area:
//   "sql_stat_set"            SET :hv = expression [, ...], SET :hv = NEXT VALUE
//                             FOR sequence, SET CURRENT register = value
//   "sql_inline_values_into"  VALUES expression INTO :hv
//   "sql_inline_describe"     DESCRIBE statement INTO :descriptor
//   "sql_inline_execute"      EXECUTE statement [USING ...], EXECUTE statement USING
//                             DESCRIPTOR :descriptor, EXECUTE IMMEDIATE :text
//   "sql_inline_stat"         COMMIT, ROLLBACK, SAVEPOINT, DROP
//   "sql_inline_create"       CREATE INDEX and CREATE TABLE
//   "sql_vars"                the SQLCA variable and the SQLCA/SQLDA includes
//
// Every statement becomes a call of the runtime; host variables are never
// written into SQL text: the text keeps a "?" per host variable and the
// values are passed beside it, so that the runtime binds them:
//   wsId.set(evalQueryColumnExpression(Integer.class, "? + 1", wsId));
//   stmt1Prep.execute().bind(a).bind(b, bInd).execute();
// A prepared statement lives in the variable named after the statement
// with "_prep" (stmt1Prep), the name the PREPARE of it declares.
// EXECUTE IMMEDIATE runs SQL text the program holds in data; each such
// site is reported (file and line) in the conversion log.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrSqlInlineStatSet : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_stat_set";

    CLegacyOoCrSqlInlineStatSet() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineStatSet(*this); }
    bool Convert() override;

private:
    // SET :a = x, :b = y: one Java statement per assignment in the block's
    // place, the first in the block itself (it keeps the comment).
    void ConvertSet(int statement, int set);
    // One assignment into the statement object (a "stat::expr").
    void ConvertAssignment(int stat, int assignment);
    // :h = NEXT VALUE FOR s into the statement object (a "stat::try"):
    //   try (DbSelect sel = dbSelect("SELECT (NEXTVAL FOR s) FROM SYSIBM.SYSDUMMY1")) {
    //      sel.executeQueryInto();
    //      if (sel.hasData()) { sel.setIntField(h); sel.endInto(); }
    //   }
    void ConvertNextValue(int stat, int assignment);
    void ConvertRegister(int statement);
};

class CLegacyOoCrSqlInlineValuesInto : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_values_into";

    CLegacyOoCrSqlInlineValuesInto() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineValuesInto(*this); }
    bool Convert() override;

private:
    void ConvertValuesInto(int statement, int values, int into);
};

class CLegacyOoCrSqlInlineDescribe : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_describe";

    CLegacyOoCrSqlInlineDescribe() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineDescribe(*this); }
    bool Convert() override;
};

class CLegacyOoCrSqlInlineExecute : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_execute";

    CLegacyOoCrSqlInlineExecute() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineExecute(*this); }
    bool Convert() override;

private:
    void ConvertExecuteUsingHosts(int statement, int name);
    void ConvertExecuteUsingDescriptor(int statement, int name, int descriptor);
    void ConvertExecuteImmediate(int statement, int operand);
};

class CLegacyOoCrSqlInlineStat : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_stat";

    CLegacyOoCrSqlInlineStat() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineStat(*this); }
    bool Convert() override;

private:
    void ConvertStatement(int statement, const char* key, bool bText);
};

class CLegacyOoCrSqlInlineCreate : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_create";

    CLegacyOoCrSqlInlineCreate() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineCreate(*this); }
    bool Convert() override;
};

class CLegacyOoCrSqlVars : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_vars";

    CLegacyOoCrSqlVars() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlVars(*this); }
    bool Convert() override;

private:
    void DeleteInclude(const CStdString& name);
};
