// CLegacyOoCrSqlInlineStatWhenever: the conversion rule
// "sql_inline_stat_whenever", EXEC SQL WHENEVER.
//
// WHENEVER is a directive of the SQL precompiler, not a statement that
// runs: it applies to the SQL statements that follow it in the source, up
// to the next WHENEVER of the same condition, whatever order the program
// runs them in. So the rule follows the source: after each executable SQL
// statement under WHENEVER ... GO TO L it puts the test of the condition
// and the jump,
//   if (sqlError()) GO TO L        (sqlWarning(), sqlNotFound())
// which the GO TO rule, running later, turns into l(); return;. The tests
// are the runtime's, called unqualified: a paragraph named like one gets
// another method name (SQL-ERROR becomes mySqlError). WHENEVER
// ... CONTINUE ends the action of an earlier one. The WHENEVER statement
// itself leaves no code. A program may name a new handler for a condition
// as often as it likes; each applies from its own position on.
//
// A WHENEVER with a condition or action this rule does not know, or a GO
// TO that names no paragraph or section, stays and is reported as not
// converted.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrSqlInlineStatWhenever : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "sql_inline_stat_whenever";

    CLegacyOoCrSqlInlineStatWhenever() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrSqlInlineStatWhenever(*this); }
    bool Convert() override;

private:
    // The condition kind of the WHENEVER (0 error, 1 warning, 2 not
    // found), -1 for another.
    int GetConditionKind(int whenever) const;
    // The handler a WHENEVER ... GO TO names (its label reference); -1 for
    // CONTINUE; -2 for an action the rule does not know.
    int GetHandler(int whenever) const;
    // The method of the paragraph or section a GO TO label names; -1.
    int FindHandlerMethod(int label) const;
    // The SQL statement of the block runs (not a directive or declaration).
    bool IsExecutable(int block) const;
    // After the anchor (the block, or the test put after it before this
    // one): if (test of the kind) GO TO the handler. Returns the new test.
    int AddHandlerJump(int block, int anchor, int kind, int handler);
};
