// CLegacyOoTypeEvaluator: the types of object-oriented expressions and of
// legacy literals and operators.
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// One row of the type table: a type code with the runtime class for a single item and the one for
// an item that occurs more than once. GetFieldClassName reads the rows from code to class,
// GetTypeOfFieldClass from class to code. JRT_NONE marks a form that has no class.
struct STypeClass
{
    int code;
    EJavaRt fieldClass;
    EJavaRt arrayClass;
};

// The rows come from the same list that defines ExprTypeCode in the header, so a code and its
// classes are changed in one place. Both lookups take the first row that matches, which makes the
// order of the list matter if two rows share a class.
constexpr STypeClass kTypeClasses[] = {
#define LEGACY_OO_TYPE(id, code, fieldClass, arrayClass) {code, JRT_##fieldClass, JRT_##arrayClass},
#include "conversion/legacy_oo/LegacyOoTypeCodes.def"
#undef LEGACY_OO_TYPE
};

// The class name of an entry; empty for none.
const char* ClassName(EJavaRt cls)
{
    // JRT_NONE is answered here because it stands for no class, so JavaRt is not asked to name it.
    return cls == JRT_NONE ? "" : JavaRt(cls);
}

// Class names that read as a code of the table without being its own.
struct SClassAlias
{
    EJavaRt className;
    int code;
};
// Aliases are read only from class name to code; GetFieldClassName does not search them, so a
// string code leads back to the class in the table. The array alias gives 10 + 256 = 266.
constexpr SClassAlias kClassAliases[] = {{JRT_FIELD_STRING_VARYING, EXPR_TYPE_STRING},
                                         {JRT_FIELD_ARRAY_STRING_VARYING, EXPR_TYPE_STRING | EXPR_TYPE_ARRAY}};

// The largest integer and the bounds of a float as the literals read them.
constexpr unsigned long long kIntMax = 2147483647ULL;
// This is 2 to the power of 31, a limit on magnitude chosen for literals, far below what a Java
// float can hold.
constexpr double kFloatLimit = 2147483648.0;

// The value text of a literal: the object's own, else its first
// sub-object's.
CStdString LiteralText(const CTorvaModel& model, int object)
{
    const CStdString text = model.GetValueText(object);
    return text.IsEmpty() ? model.GetValueText(model.GetFirstChild(object)) : text;
}

} // namespace

CLegacyOoTypeEvaluator::~CLegacyOoTypeEvaluator() = default;

CLegacyOoTypeEvaluator* CLegacyOoTypeEvaluator::CloneFor(CLegacyOoConversionParm* pParm) const
{
    // The caller takes ownership of the new object. A subclass has to override this, or its clone
    // would be a plain base evaluator without the subclass's answers.
    return new CLegacyOoTypeEvaluator(pParm);
}

CStdString CLegacyOoTypeEvaluator::GetFieldClassName(int code)
{
    // The flag is noted first and masked out for the search. Code 266 is looked up as 10 (String)
    // and then answered with that row's array class.
    const bool bArray = (code & EXPR_TYPE_ARRAY) != 0;
    if (code == EXPR_TYPE_VOID)
        return "void";
    for (const STypeClass& t : kTypeClasses)
    {
        if (t.code == (code & ~EXPR_TYPE_ARRAY))
            return ClassName(bArray ? t.arrayClass : t.fieldClass);
    }
    return CStdString();
}

// The reverse of GetFieldClassName. The plain and the array class of a row are both compared, and
// a hit on the array class adds the array flag to the row's code.
int CLegacyOoTypeEvaluator::GetTypeOfFieldClass(const CStdString& className) const
{
    if (className.IsEmpty() || className == "void")
        return EXPR_TYPE_VOID;
    for (const STypeClass& t : kTypeClasses)
    {
        // Forms without a class are skipped before their name is asked for.
        if (t.fieldClass != JRT_NONE && className == JavaRt(t.fieldClass))
            return t.code;
        if (t.arrayClass != JRT_NONE && className == JavaRt(t.arrayClass))
            return t.code | EXPR_TYPE_ARRAY;
    }
    // The aliases come after the table, so a class that a row holds as its own takes precedence.
    for (const SClassAlias& a : kClassAliases)
    {
        if (className == JavaRt(a.className))
            return a.code;
    }
    return EXPR_TYPE_UNKNOWN;
}

// ---- integers and reals ------------------------------------------------------------------

int CLegacyOoTypeEvaluator::GetIntegerLiteralType(const CStdString& text)
{
    CStdString digits(text);
    digits.TrimLeft('-');
    // strtoull sets errno only when it fails and never resets it, so an old ERANGE would turn a
    // small literal into a long.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.GetString(), &end, 10);
    // The sign is already gone, so the magnitude alone decides: 2147483647 is an int, 2147483648 a
    // long, with or without a minus.
    if (errno == ERANGE || value > kIntMax)
        return EXPR_TYPE_LONG;
    return EXPR_TYPE_INT;
}

int CLegacyOoTypeEvaluator::GetRealLiteralType(const CStdString& text)
{
    const double value = std::strtod(text.GetString(), nullptr);
    // Both bounds are exclusive, and the upper one is 2147483647: 2147483646.5 is a float,
    // 2147483647.0 a double. Only the magnitude counts, not the number of digits after the point.
    return value > -kFloatLimit && value < kFloatLimit - 1.0 ? EXPR_TYPE_FLOAT : EXPR_TYPE_DOUBLE;
}

// ---- the source model ------------------------------------------------------------------------

int CLegacyOoTypeEvaluator::GetLargerSourceType(const CTorvaModel& source, int object)
{
    // Relies on the numeric order of the type codes, where the wider number has the higher code:
    // int (4) with double (8) gives 8. An unknown side (0) loses to any known one. Renumbering the
    // codes would change these results.
    return std::max(GetSourceType(source.GetChild(object, 0)), GetSourceType(source.GetChild(object, 1)));
}

const CLangDataCarrier& CLegacyOoTypeEvaluator::GetSourceCarrier(int carrier) const
{
    CLangModel* pSource = m_pParm->GetSourceLangModel();
    // The function returns a reference, so without a source model it needs an object that outlives
    // the call; this shared constant serves.
    static const CLangDataCarrier s_cleared;
    if (pSource == nullptr)
        return s_cleared;
    return pSource->GetDataView().GetCarrierConst(carrier);
}

// Literals and operators are answered from their symbol, operators by recursion into their
// operands. What remains is a data reference or declaration, which is followed to its data item
// and that item's carrier.
int CLegacyOoTypeEvaluator::GetSourceType(int object)
{
    CLangModel* pSource = m_pParm->GetSourceLangModel();
    // This also ends the recursion when an operand's id is not valid: that operand counts as
    // unknown.
    if (pSource == nullptr || !pSource->IsValidObjectId(object))
        return EXPR_TYPE_UNKNOWN;
    const CTorvaModel& source = *pSource;
    const CTorvaObject& o = source.GetObjectConst(object);
    switch (o.GetSymbolId())
    {
    case LEGACY_SYM_HEXADECIMAL:
    case LEGACY_SYM_LIT_HEX:
    case LEGACY_SYM_LIT_STRING:
    case LEGACY_SYM_STRING:
        return EXPR_TYPE_STRING;
    case LEGACY_SYM_INTEGER:
    case LEGACY_SYM_LIT_INTEGER:
        return GetIntegerLiteralType(LiteralText(source, object));
    case LEGACY_SYM_BIT:
    case LEGACY_SYM_LIT_BIT:
        return EXPR_TYPE_INT;
    case LEGACY_SYM_LIT_REAL:
        return GetRealLiteralType(LiteralText(source, object));
    case LEGACY_SYM_EXPR_ADD:
    case LEGACY_SYM_EXPR_SUBTRACT:
    case LEGACY_SYM_EXPR_MULTIPLY:
    case LEGACY_SYM_EXPR_DIVIDE:
        return GetLargerSourceType(source, object);
    case LEGACY_SYM_EXPR_AND:
    case LEGACY_SYM_EXPR_OR:
    case LEGACY_SYM_EXPR_NOT:
    case LEGACY_SYM_EXPR_EQUAL:
    case LEGACY_SYM_EXPR_NOT_EQUAL:
    case LEGACY_SYM_EXPR_GREATER_EQUAL:
    case LEGACY_SYM_EXPR_GREATER_THAN:
    case LEGACY_SYM_EXPR_LESS_EQUAL:
    case LEGACY_SYM_EXPR_LESS_THAN:
        return EXPR_TYPE_BOOLEAN;
    case LEGACY_SYM_EXPR_NEGATIVE:
    case LEGACY_SYM_EXPR_POSITIVE:
        return GetSourceType(source.GetChild(object, 0));
    default:
        break;
    }
    // A subscripted reference is one element, so it has the type of the array named by its first
    // sub-object without the array flag: 266 becomes 10. This has to precede the general reference
    // case, which would not remove the flag.
    if (o.IsArrayReference() && o.GetSymbolId() == LEGACY_SYM_OP_ARRAY)
        return GetSourceType(source.GetChild(object, 0)) & ~EXPR_TYPE_ARRAY;
    // In a qualified reference the second sub-object decides the type.
    if (o.IsRightInLeftReference())
        return GetSourceType(source.GetChild(object, 1));
    int item = object;
    // A reference is typed by the declaration it is linked to, a declaration by itself. Anything
    // else has no data item to ask.
    if (o.IsReference())
        item = source.GetLinkedObject(object);
    else if (!o.IsDeclaration())
        return EXPR_TYPE_UNKNOWN;
    if (item == -1)
        return EXPR_TYPE_UNKNOWN;
    const int carrier = pSource->GetDataView().FindCarrier(item, pSource->GetModelId());
    // GetCarrierType is virtual: this class answers 0 for each carrier, so data items get a type
    // only from a subclass that overrides it.
    return carrier == -1 ? EXPR_TYPE_UNKNOWN : GetCarrierType(carrier);
}

int CLegacyOoTypeEvaluator::GetCarrierType(int)
{
    return EXPR_TYPE_UNKNOWN;
}

bool CLegacyOoTypeEvaluator::IsArrayCarrier(int carrier)
{
    // A size of 1 does not count as an array; the item must occur at least twice.
    return GetSourceCarrier(carrier).nArraySize > 1;
}

int CLegacyOoTypeEvaluator::IsArrayItem(int carrier)
{
    return IsArrayCarrier(carrier) ? 1 : 0;
}

// ---- the target model ------------------------------------------------------------------------

int CLegacyOoTypeEvaluator::GetLargerTargetType(const CTorvaModel& target, int object)
{
    // Each operand goes through GetTargetType on its own, so one side may be copied from the
    // source and the other built by a rule. The larger code wins, as for source operands.
    return std::max(GetTargetType(target.GetChild(object, 0)), GetTargetType(target.GetChild(object, 1)));
}

namespace {

// A loop counter a rule declared (for (int times = ...)): the reference's
// declaration in the initialiser of a statement around it, and its type
// when that is a Java int or long.
int GetLocalVariableType(const COoModel& model, int reference)
{
    if (!model.GetObjectConst(reference).IsReference())
        return EXPR_TYPE_UNKNOWN;
    // The declaration is matched by value id, not by comparing text.
    const int value = model.GetValueId(reference);
    for (int up = model.GetParent(reference); up >= 0; up = model.GetParent(up))
    {
        // The search ends at the enclosing method, so only loops and statements inside it can
        // supply the declaration.
        if (model.GetSymbolId(up) == OO_SYM_METHOD)
            break;
        const int init = model.FindChildBySymbol(up, OO_SYM_EXPR_INIT);
        const int variable = init >= 0 ? model.FindChildBySymbol(init, OO_SYM_VARIABLE) : -1;
        // A reference or another variable in this initialiser does not end the search; the next
        // enclosing statement may declare the counter, as with nested loops.
        if (variable < 0 || model.GetObjectConst(variable).IsReference() || model.GetValueId(variable) != value)
            continue;
        const CStdString type = model.GetValueText(model.GetFirstChild(model.FindChildBySymbol(variable, OO_SYM_TYPE)));
        return type == "int" ? EXPR_TYPE_INT : type == "long" ? EXPR_TYPE_LONG : EXPR_TYPE_UNKNOWN;
    }
    return EXPR_TYPE_UNKNOWN;
}

} // namespace

int CLegacyOoTypeEvaluator::GetTargetType(int object)
{
    const COoModel* pTarget = m_pParm->GetOoTarget();
    if (pTarget == nullptr || !pTarget->IsValidObjectId(object))
        return EXPR_TYPE_UNKNOWN;
    // The external id comes before the symbol: an object copied from the source takes its source
    // type even when that is unknown, and its target symbol is then not consulted.
    const int external = pTarget->GetExternalId(object);
    if (external != -1)
        return GetSourceType(external);
    switch (pTarget->GetSymbolId(object))
    {
    case OO_SYM_EXPR_ADD:
    case OO_SYM_EXPR_SUBTRACT:
        return GetLargerTargetType(*pTarget, object);
    case OO_SYM_EXPR_AND:
    case OO_SYM_EXPR_OR:
    case OO_SYM_EXPR_NOT:
    case OO_SYM_EXPR_EQUAL:
    case OO_SYM_EXPR_NOT_EQUAL:
    case OO_SYM_EXPR_GREATER_EQUAL:
    case OO_SYM_EXPR_GREATER_THAN:
    case OO_SYM_EXPR_LESS_EQUAL:
    case OO_SYM_EXPR_LESS_THAN:
        return EXPR_TYPE_BOOLEAN;
    case OO_SYM_EXPR_INIT:
        return GetTargetType(pTarget->GetFirstChild(object));
    case OO_SYM_EXPR_NEGATIVE:
    case OO_SYM_EXPR_POSITIVE:
        return GetTargetType(pTarget->GetChild(object, 0));
    case OO_SYM_LITERAL_BIT:
    case OO_SYM_LITERAL_HEXADECIMAL:
    case OO_SYM_LITERAL_INT:
        return EXPR_TYPE_INT;
    case OO_SYM_LITERAL_FLOAT:
        return EXPR_TYPE_FLOAT;
    case OO_SYM_LITERAL_DOUBLE:
        return EXPR_TYPE_DOUBLE;
    case OO_SYM_LITERAL_STRING:
        return EXPR_TYPE_STRING;
    case OO_SYM_VARIABLE:
        return GetLocalVariableType(*pTarget, object);
    default:
        return EXPR_TYPE_UNKNOWN;
    }
}
