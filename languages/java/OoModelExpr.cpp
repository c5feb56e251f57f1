// COoModel: the builders of expressions and the rewrites that put a new
// object in the place of an existing one.
#include "languages/java/OoModel.h"

// ---- expressions built at a position ---------------------------------------------------------------

int COoModel::CreateAccess(int parent, int position, int value)
{
    // The access comes back without operands. Callers add the left side first and the member
    // second, as the order of the children is the order of the expression.
    return CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT, OO_SYM_OP_ACCESS, value, -1, position);
}

int COoModel::AddAccess(int parent, const CStdString& name, const CStdString& member, int position, int nameSymbol,
                        int memberSymbol)
{
    // The access carries the value of the member, not of the name on its left. With an empty
    // member it is left with one operand, to which the caller can add another.
    const int access = CreateAccess(parent, position, ValueOf(member));
    CreateReference(access, name, nameSymbol);
    if (!member.IsEmpty())
        CreateReference(access, member, memberSymbol);
    return access;
}

int COoModel::AddArrayAccess(int parent, const CStdString& arrayName, const CStdString& indexName, int position,
                             int arraySymbol, int indexSymbol)
{
    // The array's name is stored twice, as the value of the operation and as its first child. An
    // empty array or index name leaves out that child, so the caller can supply an expression
    // instead.
    const int array =
        CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, OO_SYM_OP_ARRAY, ValueOf(arrayName), -1, position);
    if (!arrayName.IsEmpty())
        CreateReference(array, arrayName, arraySymbol);
    if (!indexName.IsEmpty())
        CreateReference(array, indexName, indexSymbol);
    return array;
}

int COoModel::AddCall(int parent, const CStdString& methodName, int position)
{
    // The method reference is the first child, and arguments appended later follow it. An empty
    // name gives a call without a callee.
    const int call =
        CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, OO_SYM_OP_CALL, ValueOf(methodName), -1, position);
    if (!methodName.IsEmpty())
        CreateReference(call, methodName, OO_SYM_METHOD);
    return call;
}

int COoModel::AddQualifiedCall(int parent, const CStdString& qualifier, const CStdString& methodName, int position,
                               int qualifierSymbol)
{
    // Without a qualifier there is nothing to access, so the method hangs directly under the call.
    // WrapInCall relies on this.
    if (qualifier.IsEmpty())
        return AddCall(parent, methodName, position);
    const int call =
        CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, OO_SYM_OP_CALL, ValueOf(methodName), -1, position);
    // This access carries the qualifier's value; the producer reads neither.
    const int qualifierValue = ValueOf(qualifier);
    const int access = CreateAccess(call, -1, qualifierValue);
    CreateReferenceById(access, qualifierValue, qualifierSymbol);
    CreateReference(access, methodName, OO_SYM_METHOD);
    return call;
}

int COoModel::AddNewAssignment(int parent, const CStdString& variable, const CStdString& className, int position)
{
    // stat::expr(expr::assign(variable&<v>, expr::new(class&<c>)))
    const int statement = CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
    const int assign = CreateDefinition(statement, OO_SYM_EXPR_ASSIGN);
    CreateReference(assign, variable, OO_SYM_VARIABLE);
    CreateReference(CreateDefinition(assign, OO_SYM_EXPR_NEW), className, OO_SYM_CLASS);
    return statement;
}

int COoModel::AddInitCall(const CStdString& propertyName, int parent, int position)
{
    // stat::expr(op::call(op::access&<(property&<p>, method&<"Init">)))
    const int statement = CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
    const int access = CreateAccess(CreateDefinition(statement, OO_SYM_OP_CALL), -1, -1);
    CreateReference(access, propertyName, OO_SYM_PROPERTY);
    CreateReference(access, "Init", OO_SYM_METHOD);
    return statement;
}

// ---- rewrites in place --------------------------------------------------------------------------------

int COoModel::WrapInAccess(int object, int symbol, int value)
{
    int parent = -1;
    int position = -1;
    // The place is read before anything is built, because the access is inserted at the object's
    // own index. The new reference is added first and the object moved in behind it: x becomes
    // v.x, and the access keeps the value of x.
    GetParentAndIndex(object, parent, position);
    const int access = CreateAccess(parent, position, GetValueId(object));
    CreateReferenceById(access, value, symbol);
    MoveObject(object, access, -1);
    return access;
}

int COoModel::AppendMember(int object, int memberValue, int memberSymbol)
{
    // Here the object stays on the left and the member follows it, the reverse of WrapInAccess: x
    // becomes x.m. InsertParent supplies a bare parent, so kind and value are set afterwards.
    const int access = InsertParent(object, OO_SYM_OP_ACCESS);
    SetObjectKind(access, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT);
    SetObjectValueId(access, memberValue);
    CreateReferenceById(access, memberValue, memberSymbol);
    return access;
}

int COoModel::AppendMemberByName(int object, const CStdString& member, int memberSymbol)
{
    return AppendMember(object, ValueOf(member), memberSymbol);
}

int COoModel::AppendMethodCall(int object, const CStdString& method)
{
    // The access is built first and the call is then put around it, so x becomes x.m(). The call
    // takes over the method's value from the access, and the outer object, the call, is returned.
    const int access = AppendMemberByName(object, method, OO_SYM_METHOD);
    const int call = InsertParent(access, OO_SYM_OP_CALL);
    SetObjectKind(call, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
    SetObjectValueId(call, GetValueId(access));
    return call;
}

int COoModel::WrapInQualifiedCall(int object, const CStdString& qualifier, const CStdString& method,
                                  int qualifierSymbol)
{
    int parent = -1;
    int position = -1;
    GetParentAndIndex(object, parent, position);
    // The call is created where the object stood, with its callee already inside. The object is
    // then moved in behind the callee and wrapped in an argument there, so x becomes q.m(x).
    const int call = AddQualifiedCall(parent, qualifier, method, position, qualifierSymbol);
    MoveObject(object, call, -1);
    InsertParent(object, GetArgumentSymbol());
    return call;
}

int COoModel::WrapInCall(int object, const CStdString& method)
{
    return WrapInQualifiedCall(object, "", method, OO_SYM_VARIABLE);
}

int COoModel::WrapInCast(int object, const CStdString& typeName)
{
    const int cast = InsertParent(object, OO_SYM_OP_CAST);
    // Position 0 asks for the type in front of the operand, which is already a child of the cast
    // at this point.
    SetTypeByName(cast, typeName, 0, false);
    return cast;
}

int COoModel::WrapInCastByTypeCode(int object, int typeCode, bool bArray)
{
    return WrapInCast(object, bArray ? GetArrayTypeNameByCode(typeCode) : GetTypeNameByCode(typeCode));
}

int COoModel::WrapInElementCast(int object, int /*unused*/, int typeCode)
{
    // op::cast(class&<type>)
    int parent = -1;
    int position = -1;
    GetParentAndIndex(object, parent, position);
    // Unlike WrapInCast, this writes the class reference itself and does not go through SetType.
    // The reference is created before the object is moved, so the type precedes the operand.
    const int cast = CreateDefinition(parent, OO_SYM_OP_CAST, -1, position);
    CreateReference(cast, GetTypeName(typeCode, true), OO_SYM_CLASS);
    MoveObject(object, cast, -1);
    return cast;
}

void COoModel::MakeAccess(int object)
{
    // The object is relabelled in place, so its id, its children and its place under the parent
    // stay as they are.
    SetObjectSymbolId(object, OO_SYM_OP_ACCESS);
    SetObjectKind(object, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT);
}

int COoModel::MakeCall(int object, int methodValue)
{
    SetObjectSymbolId(object, OO_SYM_OP_CALL);
    SetObjectKind(object, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
    // -1 means that the callee is already the first child. The call takes over that child's value
    // if it has one, and -1 is returned because no reference was created.
    if (methodValue == -1)
    {
        const int first = GetFirstChild(object);
        if (GetValueId(first) != -1)
            SetObjectValueId(object, GetValueId(first));
        return -1;
    }
    SetObjectValueId(object, methodValue);
    // Position 0 puts the method in front of the existing children, which thereby become what
    // follows the callee.
    return CreateReferenceById(object, methodValue, OO_SYM_METHOD, -1, 0);
}

void COoModel::NegateCondition(int condition)
{
    // Each comparison and its negation.
    static const struct
    {
        int a;
        int b;
    } kNegations[] = {
        {OO_SYM_EXPR_EQUAL, OO_SYM_EXPR_NOT_EQUAL},
        {OO_SYM_EXPR_GREATER_EQUAL, OO_SYM_EXPR_LESS_THAN},
        {OO_SYM_EXPR_GREATER_THAN, OO_SYM_EXPR_LESS_EQUAL},
    };
    const int symbol = GetSymbolId(condition);
    for (const auto& pair : kNegations)
    {
        // A pair works in both directions: "greater than" becomes "less or equal" and the other
        // way round. Only the symbol changes, so the operands keep their order.
        if (symbol == pair.a || symbol == pair.b)
        {
            SetObjectSymbolId(condition, symbol == pair.a ? pair.b : pair.a);
            return;
        }
    }
    // Negating a negation removes it and leaves its operand, so the id passed in no longer names
    // an object afterwards. Other conditions get a new parent instead and keep their own id below
    // it.
    if (symbol == OO_SYM_EXPR_NOT)
        DeleteObjectKeepChildren(condition);
    else
        InsertParent(condition, OO_SYM_EXPR_NOT);
}
