// CCblOoStatementRule: the base of the statement rules that turn a COBOL
// statement into a chain of runtime calls (INSPECT, STRING, UNSTRING) or
// into calls on its receiving items (INITIALIZE, SET, SEARCH).
//
// The grammar gives these statements flat: the operands and one node per
// keyword follow each other under the statement in the order written
// (INSPECT T TALLYING N FOR ALL 'X' holds T, tallying, N, for, the literal).
// A rule walks that sequence; the helpers here name the parts by their
// symbol names and build the chain: object.method(arguments), each call the
// object of the next. A statement a rule cannot convert whole is left as it
// stands, so the converter reports it (file, line) and counts it as not
// converted; it is never converted in part.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoStatementRule : public CCblOoConversionRule
{
public:
    using CCblOoConversionRule::CCblOoConversionRule;

protected:
    // The object (not -1) carries the symbol of that name.
    bool Is(int object, const char* symbolName) const;
    // The first sub-object carrying the symbol of that name; -1.
    int FindChild(int object, const char* symbolName) const;
    // The text of a figurative constant (SPACES, TRUE ...), upper case; ""
    // for any other object. ALL before it is not part of the text.
    CStdString ConstantText(int object) const;
    // The figurative constant SPACE or SPACES.
    bool IsSpaces(int object) const;
    // current.method() with the runtime's name for the key; the new call.
    int Chain(int current, const char* key);
    // The object moved into a new argument of the call; the argument.
    int AddArgument(int call, int object);
    // The number 0 that the refactoring made of ZERO. These statements
    // take characters, not numbers (INSPECT takes no number at all; the
    // 0 that STRING sends or that delimits is the character "0"), so a 0
    // among their operands is the figurative constant ZERO.
    bool IsZeroNumber(int object) const;
    // As AddArgument; SPACE and SPACES become the string " ", the number 0
    // the runtime's constant ZERO.
    int AddTextArgument(int call, int object);
    // An int literal argument.
    int AddNumberArgument(int call, int number);
    // The statement becomes an expression statement.
    void MakeExpressionStatement(int statement);
};
