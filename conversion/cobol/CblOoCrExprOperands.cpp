// CCblOoCrExpr: intrinsic functions, LENGTH OF, ADDRESS OF, reference
// modification, figurative constants and special registers.
#include "conversion/cobol/CblOoCrExpr.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

// The figurative constants and the runtime's constants that stand for
// them ("" for SPACES: the empty string, which COBOL pads with spaces).
struct SFigurative
{
    const char* value;
    // Given to Parm().GetConstantName for the Java name; an empty text asks for a string literal
    // instead of a constant.
    const char* constant;
};

// Singular and plural spellings lead to the same constant, as COBOL makes no difference between
// them.
constexpr SFigurative kFiguratives[] = {
    {"HIGH-VALUE", "high"}, {"HIGH-VALUES", "high"}, {"LOW-VALUE", "low"}, {"LOW-VALUES", "low"},
    {"QUOTE", "quote"},     {"QUOTES", "quote"},     {"ZERO", "zeros"},    {"ZEROS", "zeros"},
    {"ZEROES", "zeros"},    {"SPACE", ""},           {"SPACES", ""},
};

// The method name of a COBOL name: CURRENT-DATE is current_date.
CStdString SnakeName(const CStdString& text)
{
    CStdString name(text);
    name.MakeLower();
    name.Replace("-", "_");
    return name;
}

} // namespace

// The first child of a function is its name and the others are its arguments. All checks come
// before the new call is built, so a function that is not converted keeps its place in the tree.
void CCblOoCrExpr::ConvertFunctionCall(int function)
{
    COoModel* pTarget = GetTargetModel();
    const int name = pTarget->GetFirstChild(function);
    if (pTarget->GetSymbolId(name) != GetSymbolId(M::SYM_NAME))
        return;
    CStdString method = Parm().GetMethodName(SnakeName(pTarget->GetValueText(name)));
    // A list of ids apart from the tree: removing the first entry takes the name off the list but
    // leaves it in the model, where the warning below still reads it.
    CStdArray<int> arguments = pTarget->GetObjectConst(function).GetSubObjects();
    arguments.RemoveAt(0);
    if (method == "length" && arguments.GetSize() == 1)
    {
        // FUNCTION LENGTH(X) is the length of X; a literal is a Java
        // String, whose length is its own.
        const int argument = arguments[0];
        // A literal may be in its Java or still in its COBOL form here, so both symbols are
        // tested. LENGTH("ABC") gives "ABC".length(), LENGTH(X) of a field X.sizeOf().
        const bool bLiteral = pTarget->GetSymbolId(argument) == OO_SYM_LITERAL_STRING ||
                              pTarget->GetSymbolId(argument) == GetSymbolId(M::SYM_LIT_STRING);
        // The argument leaves the function first, since deleting the function takes along whatever
        // is still below it.
        pTarget->MoveObjectBefore(argument, function);
        pTarget->AppendMethodCall(argument, bLiteral ? CStdString("length") : Parm().GetMethodName("size_of"));
        pTarget->DeleteObject(function);
        return;
    }
    // UPPER-CASE comes out of the name conversion as upperCase, but the runtime spells the method
    // as one word.
    if (method == "upperCase")
        method = "uppercase";
    // Comes before the lookup, because the side in the argument list decides which name is looked
    // up.
    if (method == "trim")
        method = TrimMethod(arguments);
    if (!IsRuntimeFunction(method))
    {
        // A call of a name the runtime does not have would not compile:
        // the statement stays, reported as not converted.
        CLegacyOoUnconverted where(Parm(), nullptr);
        CStdRunTimeInfo::Current().Warning("%s: FUNCTION %s: the runtime has no such function (%s); not converted.",
                                           where.Locate(function).GetString(), pTarget->GetValueText(name).GetString(),
                                           method.GetString());
        return;
    }
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(function, parent, position);
    const int call = pTarget->AddCall(parent, method, position);
    // Appending in list order keeps the order of the arguments. Afterwards the function holds no
    // more than its name and can be deleted.
    for (int argument : arguments)
    {
        pTarget->MoveObject(argument, call, -1);
        pTarget->InsertParent(argument, pTarget->GetArgumentSymbol());
    }
    pTarget->DeleteObject(function);
}

CStdString CCblOoCrExpr::TrimMethod(CStdArray<int>& arguments)
{
    // TRIM(X LEADING) and TRIM(X TRAILING): the side is the function's.
    COoModel* pTarget = GetTargetModel();
    // Just a second argument can name a side; TRIM(X) has none and stays a plain trim.
    const int side = arguments.GetSize() == 2 ? arguments[1] : -1;
    if (side == -1 || pTarget->GetSymbolId(side) != GetSymbolId(M::SYM_LIT_CONSTANT))
        return Parm().GetMethodName("trim");
    const CStdString word = pTarget->GetValueText(pTarget->GetFirstChild(side));
    if (word.CompareNoCase("LEADING") != 0 && word.CompareNoCase("TRAILING") != 0)
        return Parm().GetMethodName("trim");
    // The side goes from the model and from the caller's list alike; left in the list, the caller
    // would try to move a deleted object into the call.
    pTarget->DeleteObject(side);
    arguments.RemoveAt(1);
    // TRAILING gives trim_trailing and from that trimTrailing.
    return Parm().GetMethodName("trim_" + SnakeName(word));
}

bool CCblOoCrExpr::IsRuntimeFunction(const CStdString& method)
{
    // Expects the final Java name, after the special cases for uppercase and trim; a member of
    // either table will do.
    return JavaRtHasMember(JRT_COBOL_BUILTINS, method) || JavaRtHasMember(JRT_GENERIC_BUILTINS, method);
}

void CCblOoCrExpr::ConvertLengthOf(int length)
{
    COoModel* pTarget = GetTargetModel();
    const int item = pTarget->GetFirstChild(length);
    if (item == -1 || pTarget->GetChildCount(length) != 1)
        return;
    // The call is attached to the item while LENGTH OF still encloses it; dropping the enclosing
    // object then lifts X.sizeOf() into its place.
    pTarget->AppendMethodCall(item, Parm().GetMethodName("size_of"));
    pTarget->DeleteObjectKeepChildren(length);
}

void CCblOoCrExpr::ConvertAddressOf(int address)
{
    COoModel* pTarget = GetTargetModel();
    const int item = pTarget->GetFirstChild(address);
    if (item == -1 || pTarget->GetChildCount(address) != 1)
        return;
    // Works as in ConvertLengthOf: first the call on the item, then the enclosing object goes and
    // its content moves up.
    pTarget->AppendMethodCall(item, Parm().GetMethodName("get_address"));
    pTarget->DeleteObjectKeepChildren(address);
}

void CCblOoCrExpr::ConvertReferenceModification(int substring)
{
    COoModel* pTarget = GetTargetModel();
    const int item = pTarget->GetChild(substring, 0);
    const int start = pTarget->GetChild(substring, 1);
    const int length = pTarget->GetChild(substring, 2);
    // The length may be missing, the start may not: X(5:) becomes X.substr(5).
    if (item == -1 || start == -1)
        return;
    // FUNCTION CURRENT-DATE gives a Java String: substring(begin, end),
    // zero-based, end excluded.
    const bool bText = pTarget->HasSymbol(item, GetSymbolId(M::SYM_FUNCTION)) &&
                       pTarget->GetValueText(pTarget->GetFirstChild(item)).CompareNoCase("CURRENT-DATE") == 0;
    // The test for CURRENT-DATE relies on the item still being a COBOL function, which is why
    // Convert runs this before ConvertFunctionCall. The function, now the object of the new call,
    // is converted in that later pass.
    const int call = pTarget->AppendMethodCall(item, Parm().GetMethodName(bText ? "substring" : "substr"));
    for (int operand : {start, length})
    {
        if (operand == -1)
            continue;
        pTarget->MoveObject(operand, call, -1);
        pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    }
    if (bText)
    {
        // start - 1, and length + (start - 1)
        const int begin = pTarget->InsertParent(start, OO_SYM_EXPR_SUBTRACT);
        // CURRENT-DATE(5:2) becomes substring(5 - 1, 2 + (5 - 1)), that is substring(4, 6), the
        // fifth and sixth characters. These operators stay Java's, because Convert has finished
        // its arithmetic pass by now.
        pTarget->AddIntLiteral(begin, 1, -1);
        if (length != -1)
        {
            const int end = pTarget->InsertParent(length, OO_SYM_EXPR_ADD);
            const int offset = pTarget->CreateDefinition(end, OO_SYM_EXPR_BRACED);
            // The end needs a copy of its own, as an object has one parent and start - 1 already
            // serves as the first argument.
            pTarget->CopyObject(offset, begin, -1, true, false);
        }
    }
    pTarget->DeleteObjectKeepChildren(substring);
}

void CCblOoCrExpr::ConvertFigurativeConstant(int constant)
{
    COoModel* pTarget = GetTargetModel();
    int value = pTarget->GetFirstChild(constant);
    // ALL is a child in front of the value it repeats. Once it is deleted, that value is the first
    // child and has to be fetched again.
    if (pTarget->GetSymbolId(value) == GetSymbolId(M::SYM_ALL))
    {
        // ALL literal: all("x"); ALL before a figurative constant adds nothing.
        pTarget->DeleteObject(value);
        value = pTarget->GetFirstChild(constant);
        // ALL ZEROS goes on below as plain ZEROS; ALL 'x' ends here as a call.
        if (pTarget->GetSymbolId(value) != GetSymbolId(M::SYM_CONSTANT))
        {
            pTarget->WrapInCall(value, Parm().GetMethodName("all"));
            pTarget->InsertParent(value, pTarget->GetArgumentSymbol());
            pTarget->DeleteObjectKeepChildren(constant);
            return;
        }
    }
    const CStdString text = pTarget->GetValueText(value);
    int parent = -1;
    int position = -1;
    // Each replacement is created at the constant's own position, so it keeps its place among the
    // operands or arguments around it.
    pTarget->GetParentAndIndex(constant, parent, position);
    if (text.CompareNoCase("TRUE") == 0 || text.CompareNoCase("FALSE") == 0)
    {
        Replace(constant, pTarget->CreateValue(parent, text.CompareNoCase("TRUE") == 0 ? "true" : "false",
                                               OO_SYM_LITERAL_BOOLEAN, -1, position));
        return;
    }
    if (text.CompareNoCase("NULL") == 0 || text.CompareNoCase("NULLS") == 0)
    {
        // SET P TO NULL (as the source has it: the SET rule made it an
        // argument of set): the null address; elsewhere the runtime's
        // constant.
        const CTorvaModel* pSource = GetSourceModel();
        // The target tree no longer shows the SET statement in its COBOL form, so the context is
        // read from the source object this constant came from. Without a valid source object the
        // constant counts as one outside SET.
        const int source = pTarget->GetExternalId(constant);
        const int to = pSource == nullptr || !pSource->IsValidObjectId(source) ? -1 : pSource->GetParent(source);
        // Symbols of the source model are compared as they are; those in the target model have to
        // go through GetSymbolId first.
        if (to >= 0 && pSource->GetSymbolId(to) == M::SYM_TO &&
            pSource->GetSymbolId(pSource->GetParent(to)) == M::SYM_STAT_SET)
        {
            pTarget->AddAccess(parent, "Address", "NULL", position, OO_SYM_VARIABLE, OO_SYM_VARIABLE);
            pTarget->DeleteObject(constant);
            // The import is added on this path alone, where the class Address is named in the Java
            // code.
            AddImport("nl.hollowbrook.memory.Address");
            return;
        }
        Replace(constant,
                pTarget->CreateReference(parent, Parm().GetConstantName("FC-NULL"), OO_SYM_CLASS, -1, position));
        return;
    }
    // A word that is not in the table falls out of the loop, and the constant stays unchanged.
    for (const SFigurative& f : kFiguratives)
    {
        if (text.CompareNoCase(f.value) != 0)
            continue;
        // SPACES has no constant and becomes the literal ""; ZERO, ZEROS and ZEROES all become a
        // reference to the same constant.
        const int replacement =
            *f.constant == '\0'
                ? pTarget->AddStringLiteral(parent, CStdString(), position)
                : pTarget->CreateReference(parent, Parm().GetConstantName(f.constant), OO_SYM_CLASS, -1, position);
        Replace(constant, replacement);
        return;
    }
}

// A register is found by its text rather than by a symbol, so CollectOperands cannot serve here
// and the filter for annotations is repeated.
void CCblOoCrExpr::ConvertSpecialRegister(const char* name, const char* method)
{
    COoModel* pTarget = GetTargetModel();
    // A copy of the list, because each replacement deletes one of the users while the loop is
    // running.
    const CStdArray<int> users = pTarget->GetValueTable().GetUsersByText(name);
    for (int object : users)
    {
        // Skips deleted objects, anything that is not a reference, such as a string with the same
        // text, and names inside annotations.
        if (!pTarget->GetObjectConst(object).IsUsed() || !pTarget->GetObjectConst(object).IsReference() ||
            pTarget->FindAncestorBySymbol(object, OO_SYM_ANNOTATION) != -1)
            continue;
        int parent = -1;
        int position = -1;
        pTarget->GetParentAndIndex(object, parent, position);
        Replace(object, pTarget->AddCall(parent, Parm().GetMethodName(method), position));
    }
}

void CCblOoCrExpr::ConvertCicsBuiltin(int builtin)
{
    COoModel* pTarget = GetTargetModel();
    const int name = pTarget->GetChild(builtin, 0);
    const int argument = pTarget->GetChild(builtin, 1);
    const int value = pTarget->GetFirstChild(argument);
    if (pTarget->GetChildCount(builtin) != 2 || pTarget->GetSymbolId(argument) != GetSymbolId(M::SYM_LIT_CONSTANT) ||
        value == -1)
        return;
    // DFHRESP(NORMAL): cicsBuiltin.dfhresp(NORMAL); a built-in or a value
    // the runtime lacks stays, reported as not converted.
    const CStdString method = Parm().GetMethodName(SnakeName(pTarget->GetValueText(name)));
    // The built-in becomes a method name and its value a constant name: DFHRESP gives dfhresp,
    // NORMAL stays NORMAL.
    const CStdString constant = Parm().GetConstantName(pTarget->GetValueText(value));
    // Both names must be known, the method among the CICS built-ins and the value among the COBOL
    // ones. The check comes before the first change, so a refused call is left whole.
    if (!JavaRtHasMember(JRT_CICS_BUILTINS, method) || !JavaRtHasMember(JRT_COBOL_BUILTINS, constant))
    {
        CLegacyOoUnconverted where(Parm(), nullptr);
        CStdRunTimeInfo::Current().Warning("%s: %s(%s): the runtime has no such CICS built-in value; not converted.",
                                           where.Locate(builtin).GetString(), pTarget->GetValueText(name).GetString(),
                                           pTarget->GetValueText(value).GetString());
        return;
    }
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(builtin, parent, position);
    const int call =
        pTarget->AddQualifiedCall(parent, Parm().GetMethodName("cics_builtin"), method, position, OO_SYM_VARIABLE);
    const int parameter = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    // The argument is written anew from the converted constant name instead of being moved, so the
    // old name and value can go together with the built-in.
    pTarget->CreateValue(parameter, constant, OO_SYM_LITERAL_CONSTANT);
    pTarget->DeleteObject(builtin);
}
