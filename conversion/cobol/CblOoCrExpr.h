// CCblOoCrExpr: the conversion rule "expr".
//
// What is left of COBOL expressions and conditions after the statement rules
// becomes Java: runtime calls where Java's operators would change the
// meaning, Java operators where they keep it.
//
// Arithmetic: COBOL arithmetic is decimal: an intermediate result neither
// overflows a machine integer nor drops the fraction of a division before
// the next operator. Java's operators on int and long do both, so every
// COBOL addition, subtraction, multiplication and division becomes a call of
// the runtime operator method of its kind (plus, subtract, multiply,
// divide), which computes with the decimal value of its operands: A / B * C
// is multiply(divide(A, B), C), and the quotient keeps its fraction until
// the result is stored. A ** B is power(A, B); -A is subtract(0, A) (a
// negative literal stays as it is written).
//
// Conditions: a relation stays a Java comparison only between two int,
// long, float, double or boolean operands that are no group items (with a
// long or double on the left of an int); any other relation compares as
// COBOL does, through the runtime: equalsTo(A, B) for = and NOT =,
// compareTo(A, B) > 0 and the like for the order relations, so 1.50 equals
// 1.5 and 'AB' equals 'AB  '. Class and sign conditions become isNumeric(X),
// isAlphabetic(X), isPositive(X) ...; AND, OR and NOT are Java's.
//
// Operands: FUNCTION F(args) is f(args) with F's Java name (UPPER-CASE is
// uppercase, LENGTH is X.sizeOf(), TRIM(X LEADING) trimLeading(x)) when the
// runtime has that function (JavaRuntime.def); a function it lacks is left
// as it is, named in a warning, and its statement is reported as not
// converted, so no call that cannot resolve is written. LENGTH OF X is
// X.sizeOf(); ADDRESS OF X is X.getAddress(); X(s:l) is X.substr(s, l),
// and FUNCTION CURRENT-DATE(s:l) currentDate().substring(s - 1, l +
// (s - 1)); the figurative constants are the runtime's constants (HIGH, LOW, QUOTE, ZEROS,
// FC_NULL, Address.NULL in SET .. TO NULL), SPACES the empty string (COBOL
// pads it with spaces), ALL 'x' all("x"); RETURN-CODE and SORT-RETURN are
// getExitCode() and getSortReturn(); the CICS built-in DFHRESP(NORMAL) is
// cicsBuiltin.dfhresp(NORMAL).
//
// The operands themselves are converted by the rules before and after this
// one (literals, qualification). A construct of another form (a class
// condition of a class the program declares, an expression of the exec
// parts) is left as it is, and the statement that holds it is reported as
// not converted.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrExpr : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "expr";

    CCblOoCrExpr() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrExpr(*this); }
    bool Convert() override;

private:
    // The operation becomes method(left, right) in its place.
    void ConvertArithmetic(int operation, const char* method);
    void ConvertUnary(int operation);
    // The objects of the target model with the symbol outside declarations
    // and annotations, in id order.
    CStdArray<int> CollectOperands(int symbol) const;

    // ---- conditions (CblOoCrExprConditions.cpp) -------------------------------------------
    void ConvertComparison(int condition);
    // The operand stays a Java number or boolean in a comparison: its type
    // code, or -1 when it is no primitive.
    int GetPrimitiveType(int operand) const;
    bool IsGroupOperand(int operand) const;
    // X IS NUMERIC and the other class and sign conditions; false for a
    // condition of another kind (nothing is changed then).
    bool ConvertClassCondition(int condition);

    // ---- operands (CblOoCrExprOperands.cpp) ------------------------------------------------
    // A function the runtime lacks stays, reported at its file and line.
    void ConvertFunctionCall(int function);
    // trim, trimLeading or trimTrailing; the side's argument is dropped.
    CStdString TrimMethod(CStdArray<int>& arguments);
    // The runtime's functions, of COBOL and of the generic library.
    static bool IsRuntimeFunction(const CStdString& method);
    void ConvertLengthOf(int length);
    void ConvertAddressOf(int address);
    void ConvertReferenceModification(int substring);
    void ConvertFigurativeConstant(int constant);
    void ConvertSpecialRegister(const char* name, const char* method);
    void ConvertCicsBuiltin(int builtin);
    // A new object in the place of the old one, which is deleted.
    void Replace(int object, int replacement);
};
