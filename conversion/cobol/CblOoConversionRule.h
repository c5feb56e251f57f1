// CCblOoConversionRule: the base of the conversion rules written for COBOL
// sources.
//
// A legacy-to-OO rule (CLegacyOoConversionRule) with the COBOL parameters
// and model, and four operations several statement rules share:
//  - ConvertExceptionToIf: the conditional clauses of a statement (INVALID
//    KEY, AT END and their NOT forms) become an if statement after it:
//    if (C.m()) { clause } else { NOT clause }, or if (!C.m()) { NOT clause }
//    when only the NOT clause is there;
//  - ConvertExceptionToTryCatch: ON EXCEPTION style clauses become a try
//    statement with one catch clause (the ON statements in the catch body,
//    the NOT ON statements after the statement in the try body);
//  - IsTailStatement: whether a statement is the last one a run of the
//    program reaches in its method: the last statement of the run method,
//    or of a method called from exactly one place that is itself such a
//    statement. Methods that call each other in a cycle answer false;
//  - ConvertSpacesOperand: SPACE or SPACES becomes the string literal " ";
//  - HoldsStatements: whether an operand or condition holds statements.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <set>

class CCblOoCobolModel;
class CCblOoConversionParm;

class CCblOoConversionRule : public CLegacyOoConversionRule
{
public:
    using CLegacyOoConversionRule::CLegacyOoConversionRule;

    CCblOoConversionParm& GetParm() const;
    // The source model as the conversion's COBOL model; null for another.
    CCblOoCobolModel* GetCobolSource() const;

    void ConvertExceptionToIf(int statement, int clausePosition, int condition, const CStdString& method);
    void ConvertExceptionToTryCatch(int statement, int clausePosition, const CStdString& exceptionClass);
    bool IsTailStatement(int statement) const;
    void ConvertSpacesOperand(int object);
    // The object holds statements: a copybook copied into the middle of a
    // condition or an operand becomes a statement calling its class, which
    // no Java expression can hold.
    bool HoldsStatements(int object) const;

private:
    bool IsTail(int statement, std::set<int>& visited) const;
    // Removes the object, its sub-objects taking its place.
    void Dissolve(int object);
    // A copy of the condition turned into a call of the method, under the parent.
    int AddConditionCall(int parent, int condition, const CStdString& method);
};
