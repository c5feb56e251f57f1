// CCblOoCrUnitTest: reference-test modules become JUnit test classes and the
// calls of the runtime's assertion modules become assertion calls.
#include "conversion/cobol/CblOoCrUnitTest.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/OoModel.h"

#include <cctype>
#include <set>

namespace {

using M = CCblOoCobolModel;

// One assertion module: its value position and the assertion it becomes.
struct SAssertionModule
{
    // One of the VAL_ positions of the model. CallsOf turns it into a value id, and
    // ConvertAssertion chooses the argument layout by it.
    int value;
    int kind;
};

// In the order the rule converts them (Q7ASEQC1 and Q7ASEQC2 form one list).
constexpr SAssertionModule kAssertionModules[] = {
    {M::VAL_Q7ASDIFF, ASSERTION_EQUALS}, {M::VAL_Q7ASEQC1, ASSERTION_EQUALS}, {M::VAL_Q7ASEQC2, ASSERTION_EQUALS},
    {M::VAL_Q7ASEQFW, ASSERTION_EQUALS}, {M::VAL_Q7ASEQHX, ASSERTION_EQUALS}, {M::VAL_Q7ASEQBI, ASSERTION_EQUALS},
    {M::VAL_Q7ASEQC5, ASSERTION_EQUALS}, {M::VAL_Q7ASEQDI, ASSERTION_EQUALS}, {M::VAL_Q7ASEQPD, ASSERTION_EQUALS},
    {M::VAL_Q7ASSUC, ASSERTION_TRUE}};

// The text is digits, with a sign in front when the sign is allowed.
bool IsDigitsText(const CStdString& text, bool bSigned)
{
    // A permitted sign is skipped, so "-12" is tested from its second character on. An empty text
    // or a sign alone has no digit left and fails below.
    int i = bSigned && !text.IsEmpty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.GetLength())
        return false;
    for (; i < text.GetLength(); ++i)
    {
        // The cast is needed because isdigit is undefined for the negative values a plain char can
        // have.
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

} // namespace

// A test module goes through all the steps. A module that only calls the assertion runtime gets
// its assertions converted and keeps its name and main line, and any other module is left
// untouched.
bool CCblOoCrUnitTest::Convert()
{
    if (GetTargetModel() == nullptr)
        return true;
    if (Parm().IsTestModule())
    {
        RenameTestClass();
        ConvertSqlCode();
        ConvertMainLine();
        DeleteTraceCalls();
        ConvertAssertions();
    }
    else if (Parm().CallsAsmRuntime())
    {
        ConvertAssertions();
    }
    return true;
}

// Finds the CALL statements by the text of the program name. The result is a list of its own, so
// callers can convert or delete the statements while they loop over it. A name that does not occur
// in the model gives an empty list.
CStdArray<int> CCblOoCrUnitTest::CallsOf(int valuePosition) const
{
    const COoModel* pTarget = GetTargetModel();
    CStdArray<int> statements;
    const int value = GetValueId(valuePosition);
    if (value == -1)
        return statements;
    const int call = GetSymbolId(M::SYM_STAT_CALL);
    for (int user : pTarget->GetValueTable().GetUsers(value))
    {
        const int parent = pTarget->GetParent(user);
        // Only the program name of a CALL: the same text in a MOVE or a
        // VALUE clause is data.
        if (pTarget->GetObjectConst(user).IsUsed() && parent != -1 && pTarget->GetSymbolId(parent) == call &&
            pTarget->GetFirstChild(parent) == user)
            statements.Add(parent);
    }
    return statements;
}

void CCblOoCrUnitTest::RenameTestClass()
{
    COoModel* pTarget = GetTargetModel();
    const int program = pTarget->FindChildBySymbol(pTarget->GetRoot(), GetSymbolId(M::SYM_PROGRAM));
    const int name = pTarget->FindChildBySymbol(program, GetSymbolId(M::SYM_NAME));
    if (program == -1 || name == -1)
        return;
    const CStdString text = pTarget->GetValueText(name);
    // The comparison ignores case, so TESTABC keeps its name while ABC becomes TestABC.
    if (text.Left(4).CompareNoCase("Test") == 0)
        return;
    // The name is held both by the name node and by the program node, and the two must stay equal.
    SetValue(name, "Test" + text);
    SetValue(program, "Test" + text);
}

void CCblOoCrUnitTest::ConvertSqlCode()
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> users = pTarget->GetValueTable().GetUsersByText("SQLCODE");
    for (int object : users)
    {
        // The references of the COBOL code only: the declaration of SQLCODE
        // in the SQLCA keeps its name, a host variable is the SQL rules'.
        if (!pTarget->GetObjectConst(object).IsUsed() || !pTarget->IsReference(object) ||
            pTarget->FindAncestorBySymbol(object, GetSymbolId(M::SYM_EXEC_SQL)) != -1 ||
            pTarget->FindAncestorBySymbol(object, GetSymbolId(M::SYM_EXEC_CICS)) != -1)
            continue;
        int parent = -1;
        int position = -1;
        pTarget->GetParentAndIndex(object, parent, position);
        // The getter call goes in at the position the reference had and the reference is deleted
        // afterwards, which keeps the order of the parent's operands.
        pTarget->AddQualifiedCall(parent, Parm().GetVariableName("sqlca"), Parm().GetMethodName("get_code"), position,
                                  OO_SYM_VARIABLE);
        pTarget->DeleteObject(object);
    }
}

// Expects the main line to be a call of Q7START, then the PERFORM statements, then a call of
// Q7EXIT, all direct siblings. The performed procedures become the test methods and the main line
// itself is removed.
void CCblOoCrUnitTest::ConvertMainLine()
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> starts = CallsOf(M::VAL_Q7START);
    if (starts.IsEmpty())
        return;
    const int start = starts[0];
    const int perform = GetSymbolId(M::SYM_STAT_PERFORM);
    CStdArray<int> tests;
    int statement = pTarget->GetNextSibling(start);
    while (statement != -1 && pTarget->GetSymbolId(statement) == perform)
    {
        // Records the procedure the PERFORM links to, not the statement, because the PERFORMs are
        // deleted with the main line. An unresolved name gives -1, which the loops below skip.
        tests.Add(pTarget->GetLinkedObject(pTarget->GetFirstChild(statement)));
        statement = pTarget->GetNextSibling(statement);
    }
    const int exitValue = GetValueId(M::VAL_Q7EXIT);
    // The statement that ended the loop must be the Q7EXIT call. With anything else, or nothing,
    // after the last PERFORM, the error is reported and the method returns before it has deleted
    // or annotated anything.
    if (statement == -1 || exitValue == -1 || pTarget->GetValueId(pTarget->GetFirstChild(statement)) != exitValue)
    {
        // Named by the file and line where the main line stops.
        CLegacyOoUnconverted where(Parm(), nullptr);
        CStdRunTimeInfo::Current().Error("Reftest '%s' should call 'Q7EXIT' after last PERFORM in the mainline!",
                                         where.Locate(statement != -1 ? statement : start).GetString());
        return;
    }
    const int mainLine = pTarget->GetParent(start);
    bool bHoldsTest = false;
    // Decides how much can be deleted: if even one test lies inside the parent of the Q7START
    // call, removing that parent would remove the test as well.
    for (int test : tests)
        bHoldsTest = bHoldsTest || (test != -1 && pTarget->IsAncestor(mainLine, test));
    if (bHoldsTest)
    {
        // The main line is the section's own code and the tests are its
        // paragraphs (a program of paragraphs only is made one section):
        // the section's own statements go, its paragraphs stay.
        const int paragraph = GetSymbolId(M::SYM_PARAGRAPH);
        const CStdArray<int> children = pTarget->GetObjectConst(mainLine).GetSubObjects();
        for (int child : children)
        {
            // Children that are identifier values are kept along with the paragraphs; the rest is
            // deleted.
            if (!pTarget->GetObjectConst(child).IsIdentifierValue() && pTarget->GetSymbolId(child) != paragraph)
                pTarget->DeleteObject(child);
        }
    }
    else
    {
        pTarget->DeleteObject(mainLine);
    }
    std::set<int> annotated;
    for (int test : tests)
    {
        // A test the main line performs twice runs once.
        if (test == -1 || !pTarget->GetObjectConst(test).IsUsed() || !annotated.insert(test).second)
            continue;
        pTarget->AddAnnotation(test, "ASCII", -1);
        pTarget->AddAnnotation(test, Parm().GetTestMethodAnnotation(), -1);
    }
}

void CCblOoCrUnitTest::DeleteTraceCalls()
{
    for (int statement : CallsOf(M::VAL_Q7TEST))
        GetTargetModel()->DeleteObject(statement);
}

void CCblOoCrUnitTest::ConvertAssertions()
{
    for (const SAssertionModule& module : kAssertionModules)
    {
        for (int statement : CallsOf(module.value))
            ConvertAssertion(statement, module.value);
    }
}

// BY REFERENCE and BY CONTENT wrap the operand in a node of their own, which is taken off here. An
// argument without such a node is returned as it is.
int CCblOoCrUnitTest::OperandOf(int argument) const
{
    const COoModel* pTarget = GetTargetModel();
    const bool bPassing = pTarget->GetSymbolId(argument) == GetSymbolId(M::SYM_REFERENCE) ||
                          pTarget->GetSymbolId(argument) == GetSymbolId(M::SYM_CONTENT);
    return bPassing ? pTarget->GetFirstChild(argument) : argument;
}

// Appends at the end of the call, so the order in which ConvertAssertion adds the parameters is
// their order in the assertion.
void CCblOoCrUnitTest::AddParameter(int call, int operand)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->MoveObject(operand, call, -1);
    pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
}

void CCblOoCrUnitTest::AddLiteralParameter(int call, int symbol, const CStdString& text)
{
    COoModel* pTarget = GetTargetModel();
    const int parameter = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    pTarget->CreateValue(parameter, text, symbol);
}

// Joins two integer literals into one decimal text, the first giving the whole part with an
// optional sign and the second the fraction without one. 12 and 50 give 12.50, shortened to 12.5.
// Any other kind of operand makes it return false.
bool CCblOoCrUnitTest::GetDecimalText(int first, int second, CStdString& text) const
{
    const COoModel* pTarget = GetTargetModel();
    const int integer = GetSymbolId(M::SYM_LIT_INTEGER);
    if (pTarget->GetSymbolId(first) != integer || pTarget->GetSymbolId(second) != integer)
        return false;
    const CStdString whole = pTarget->GetValueText(pTarget->GetFirstChild(first));
    const CStdString fraction = pTarget->GetValueText(pTarget->GetFirstChild(second));
    if (!IsDigitsText(whole, true) || !IsDigitsText(fraction, false))
        return false;
    text = whole + "." + fraction;
    // The point stops the trimming, so zeros of the whole part survive: 100 and 0 give 100.0, then
    // 100. with its point, and finally 100.
    text.TrimRight('0');
    text.TrimRight('.');
    return true;
}

// All the checks come before the first change to the tree. A result of false therefore means that
// the CALL still stands complete.
bool CCblOoCrUnitTest::ConvertAssertion(int statement, int valuePosition)
{
    COoModel* pTarget = GetTargetModel();
    const int program = pTarget->GetFirstChild(statement);
    const int usingList = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_USING));
    CStdArray<int> arguments;
    if (usingList != -1)
    {
        for (int argument : pTarget->GetObjectConst(usingList).GetSubObjects())
            arguments.Add(OperandOf(argument));
    }
    // Q7ASEQFW compares its first two arguments, while the other comparisons read as far as the
    // third.
    const int count = valuePosition == M::VAL_Q7ASEQFW ? 2 : 3;
    if (arguments.GetSize() < count || (valuePosition == M::VAL_Q7ASSUC && arguments.GetSize() < 2))
        return false;
    const bool bDecimal = valuePosition == M::VAL_Q7ASEQC1 || valuePosition == M::VAL_Q7ASEQC2;
    CStdString decimal;
    if (bDecimal && !GetDecimalText(arguments[0], arguments[1], decimal))
        return false;
    const int expected = valuePosition == M::VAL_Q7ASEQHX ? arguments[1] : -1;
    // The expected dump is read from the text of the literal below, so a data item cannot be used
    // here.
    if (expected != -1 && pTarget->GetSymbolId(expected) != GetSymbolId(M::SYM_LIT_STRING))
        return false;

    SetSymbol(statement, OO_SYM_STAT_EXPR);
    int kind = ASSERTION_EQUALS;
    for (const SAssertionModule& module : kAssertionModules)
        kind = module.value == valuePosition ? module.kind : kind;
    // The assertion is added while the CALL's own children are still present; they are removed at
    // the end, once the operands have been moved out of them.
    const int call = Parm().AddAssertionCall(statement, kind);
    switch (valuePosition)
    {
    case M::VAL_Q7ASDIFF:
    {
        // Compares the first argument with the result of a call on Functions that takes the second
        // and third arguments.
        AddParameter(call, arguments[0]);
        const int parameter = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
        const int diff =
            pTarget->AddQualifiedCall(parameter, "Functions", Parm().GetMethodName("get_diff"), -1, OO_SYM_VARIABLE);
        AddParameter(diff, arguments[1]);
        AddParameter(diff, arguments[2]);
        break;
    }
    case M::VAL_Q7ASEQC1:
    case M::VAL_Q7ASEQC2:
        // The same decimal text becomes a float literal for Q7ASEQC1 and a double literal for
        // Q7ASEQC2, so 1 and 50 give 1.5 in either type.
        AddLiteralParameter(call, valuePosition == M::VAL_Q7ASEQC1 ? OO_SYM_LITERAL_FLOAT : OO_SYM_LITERAL_DOUBLE,
                            decimal);
        AddParameter(call, arguments[2]);
        break;
    case M::VAL_Q7ASEQFW:
        AddParameter(call, arguments[0]);
        AddParameter(call, arguments[1]);
        break;
    case M::VAL_Q7ASEQHX:
    {
        // The dump as the module writes it, in hexadecimal digits.
        CStdString digits = pTarget->GetValueText(pTarget->GetFirstChild(expected));
        // The quotes belong to the COBOL literal's text and would otherwise become part of the new
        // string: 'C1C2' becomes C1C2.
        digits.TrimChars("'\"");
        AddLiteralParameter(call, OO_SYM_LITERAL_STRING, digits);
        AddParameter(call, arguments[2]);
        // The member is appended to the operand after its move, so the assertion compares the
        // digits with the dump of the item and not with the item itself.
        pTarget->AppendMemberByName(arguments[2], GetParm().GetDumpName(), OO_SYM_PROPERTY);
        break;
    }
    case M::VAL_Q7ASEQDI:
    {
        AddParameter(call, arguments[1]);
        AddParameter(call, arguments[2]);
        const int actual = arguments[2];
        if (pTarget->GetSymbolId(actual) == GetSymbolId(M::SYM_LIT_STRING))
        {
            // A literal gets the Java method, which counts from 0: with a length of 5 the
            // arguments are 0 and 5. The other branch builds the COBOL form, which counts from 1.
            const int substring = pTarget->AppendMethodCall(actual, Parm().GetMethodName("substring"));
            const int from = pTarget->CreateDefinition(substring, pTarget->GetArgumentSymbol());
            pTarget->AddIntLiteral(from, 0, -1);
            AddParameter(substring, arguments[0]);
        }
        else
        {
            // The reference modification (1:length), for the expression rule.
            const int substring = pTarget->InsertParent(actual, GetSymbolId(M::SYM_OP_SUBSTRING));
            pTarget->AddIntLiteral(substring, 1, -1);
            pTarget->MoveObject(arguments[0], substring, -1);
        }
        break;
    }
    case M::VAL_Q7ASSUC:
        pTarget->AddBoolArgument(call, true, -1);
        AddParameter(call, arguments[1]);
        break;
    default:
        // The first argument is not used by these modules' assertions; it stays in the USING list
        // and is deleted with it.
        AddParameter(call, arguments[1]);
        AddParameter(call, arguments[2]);
        break;
    }
    // What is left of the CALL: the USING list with the arguments the
    // assertion does not take, the program name.
    pTarget->DeleteObject(usingList);
    DeleteChild(statement, M::SYM_TYPE);
    pTarget->DeleteObject(program);
    return true;
}
