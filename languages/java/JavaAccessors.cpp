// CJavaOoToJavaConverter: property declarations to fields with getters and
// setters, property references to accessor calls.
#include "languages/java/JavaAccessors.h"

#include "languages/java/OoModel.h"

namespace {

// The arithmetic of each compound assignment.
const struct
{
    // Looked up by the symbol of a written-to assignment. Plain OO_SYM_EXPR_ASSIGN has no row, so
    // x.p = y needs no read of the old value and yields a setter call alone.
    int assignment;
    int operation;
} kCompoundAssignments[] = {
    {OO_SYM_EXPR_ASSIGN_ADD, OO_SYM_EXPR_ADD},      {OO_SYM_EXPR_ASSIGN_DIV, OO_SYM_EXPR_DIVIDE},
    {OO_SYM_EXPR_ASSIGN_MOD, OO_SYM_EXPR_MODULO},   {OO_SYM_EXPR_ASSIGN_MUL, OO_SYM_EXPR_MULTIPLY},
    {OO_SYM_EXPR_ASSIGN_SUB, OO_SYM_EXPR_SUBTRACT},
};

// The length of the prefixes "get" and "set".
constexpr int kPrefixLength = 3;

} // namespace

CJavaOoToJavaConverter::~CJavaOoToJavaConverter() = default;

// Joins prefix and name and upper-cases the first letter after the prefix: "get" and "count" give
// "getCount". The prefix must be kPrefixLength characters long. An empty name leaves the bare
// prefix, and a name that does not begin with a to z, such as "_x", is kept as it is ("get_x").
CStdString CJavaOoToJavaConverter::AccessorName(const char* prefix, const CStdString& name)
{
    CStdString text = CStdString::StdFormat("%s%s", prefix, name.GetString());
    if (text.GetLength() > kPrefixLength)
    {
        const char ch = text[kPrefixLength];
        if (ch >= 'a' && ch <= 'z')
            text.SetAt(kPrefixLength, static_cast<char>(ch - 'a' + 'A'));
    }
    return text;
}

// Both passes work through m_pModel and do nothing while it is null, so it is set first. The
// pointer stays set after the run.
void CJavaOoToJavaConverter::Run(COoModel& model)
{
    m_pModel = &model;
    AddAllAccessors();
    ConvertPropertyReferences();
}

void CJavaOoToJavaConverter::AddAllAccessors()
{
    if (m_pModel == nullptr)
        return;
    for (int property : m_pModel->GetSymbolTable().GetUsers(OO_SYM_PROPERTY))
    {
        // The users of the symbol include references too; those are left to
        // ConvertPropertyReferences.
        if (m_pModel->IsDeclaration(property))
            AddAccessors(*m_pModel, property);
    }
}

// Turns the declaration itself into the field and puts the getter and setter right behind it in
// the same parent.
void CJavaOoToJavaConverter::AddAccessors(COoModel& model, int property)
{
    int parent = -1;
    int position = -1;
    model.GetParentAndIndex(property, parent, position);
    const int name = model.GetValueId(property);
    const CStdString text = model.GetValueText(property);
    model.SetObjectSymbolId(property, OO_SYM_VARIABLE);
    const int access = model.Child(property, OO_SYM_ACCESS);
    const int index = model.Child(property, OO_SYM_PARAMETER);
    CStdString type = model.GetValueText(model.GetFirstChild(model.GetTypeObject(property)));
    // An indexed getter returns one element.
    if (index != -1 && type.EndsWith("[]"))
        type.DeleteRight(2);
    // Shared by the getter's result and the setter's value parameter. With an index, "int[]" has
    // become "int" here.
    const int typeValue = model.ValueOf(type);

    // Getter: return this.name, or this.name[index].
    const int getter = model.AddMethod(parent, AccessorName("get", text), "", "", "", position + 1);
    if (access != -1)
        model.CopyObject(getter, access, -1, true, false);
    model.SetType(getter, typeValue, -1, false);
    // The index parameter leaves the field for the getter; the setter later gets a copy of it from
    // there.
    if (index != -1)
        model.MoveObject(index, getter, -1);
    const int result = model.CreateDefinition(model.CreateDefinition(getter, OO_SYM_CODE_BLOCK), OO_SYM_STAT_RETURN);
    int holder = result;
    if (index != -1)
    {
        holder = model.CreateObject(result, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, OO_SYM_OP_ARRAY, name, -1, -1);
        model.CreateReferenceById(holder, model.GetValueId(index), OO_SYM_PARAMETER);
    }
    const int field = model.CreateReferenceById(holder, name, OO_SYM_VARIABLE, -1, 0);
    const int thisAccess = model.WrapInAccess(field, OO_SYM_CLASS, OO_VAL_THIS);
    // The setter assigns to a copy of what the getter returns, so the indexed form must take the
    // whole array access and not just its this.name part.
    const int expression = index != -1 ? holder : thisAccess;

    // Setter: this.name = name (or this.name[index] = name).
    const int setter = model.AddMethod(parent, AccessorName("set", text), "", "", "", position + 2);
    if (access != -1)
        model.CopyObject(setter, access, -1, true, false);
    // The index goes in before the value parameter is created, which gives the order (index,
    // value) that converted calls pass.
    if (index != -1)
        model.CopyObject(setter, index, -1, true, false);
    const int statement = model.CreateDefinition(model.CreateDefinition(setter, OO_SYM_CODE_BLOCK), OO_SYM_STAT_EXPR);
    const int assign = model.CreateDefinition(statement, OO_SYM_EXPR_ASSIGN);
    model.CopyObject(assign, expression, -1, true, false);
    // The parameter has the same name as the field and hides it, which is why the left side needs
    // this.
    model.CreateReferenceById(assign, name, OO_SYM_PARAMETER);
    const int parameter = model.CreateDeclaration(setter, OO_SYM_PARAMETER);
    model.CreateIdentifierById(parameter, name, OO_SYM_NAME);
    model.SetType(parameter, typeValue, -1, false);

    // Comes last because both accessors copy the property's original access from this object.
    // Without an access child nothing is made private.
    if (access != -1)
        model.SetObjectValueId(access, OO_VAL_PRIVATE);
}

void CJavaOoToJavaConverter::ConvertPropertyReferences()
{
    if (m_pModel == nullptr)
        return;
    CStdArray<int> work = m_pModel->GetSymbolTable().GetUsers(OO_SYM_PROPERTY);
    // The size is read anew on each pass, since converting a compound assignment appends the read
    // it created.
    for (int k = 0; k < work.GetSize(); ++k)
    {
        const int reference = work[k];
        // Earlier conversions delete and rewrite objects, so an id collected at the start may no
        // longer be a live property reference.
        if (!m_pModel->IsValidObjectId(reference) || m_pModel->GetObjectConst(reference).IsUnused() ||
            !m_pModel->IsReference(reference) || !m_pModel->HasSymbol(reference, OO_SYM_PROPERTY))
            continue;
        work.Append(ConvertPropertyReference(*m_pModel, reference));
    }
}

// Rewrites one reference as a call and returns the references still to be converted. For x.p += y
// the tree goes through x.p = x.p + y to x.setP(x.p + y); the inner x.p is returned and becomes
// x.getP() on a later pass.
CStdArray<int> CJavaOoToJavaConverter::ConvertPropertyReference(COoModel& model, int reference)
{
    CStdArray<int> later;
    // The enclosing expression whose leftmost part the reference is.
    int current = reference;
    int parent = model.GetParent(current);
    // The climb goes on only from the right side of a qualified access or from the array of an
    // indexed one. In a[p] = y, p is the index, so the climb stops at once and p is read, not
    // written. The budget ends the loop even if the parent links ran in a circle.
    for (int budget = model.GetObjectCount() + 1; parent != -1 && budget > 0; --budget)
    {
        const CTorvaObject& p = model.GetObjectConst(parent);
        const int at = p.FindSubObject(current);
        if (!((p.IsRightInLeftReference() && at == 1) || (p.IsArrayReference() && at == 0)))
            break;
        current = parent;
        parent = model.GetParent(current);
    }
    const int symbol = model.GetSymbolId(parent);
    // The range test relies on the assignment symbols lying together, from OO_SYM_EXPR_ASSIGN_ADD
    // up to OO_SYM_EXPR_ASSIGN. Only child 0, the target, counts as written; a property on the
    // right side gets a getter.
    const bool bWritten = parent != -1 && model.GetChildIndex(current) == 0 && symbol >= OO_SYM_EXPR_ASSIGN_ADD &&
                          symbol <= OO_SYM_EXPR_ASSIGN;
    const int assignment = bWritten ? parent : -1;
    for (const auto& compound : kCompoundAssignments)
    {
        if (bWritten && symbol == compound.assignment)
        {
            // x.p op= y reads x.p first: x.p = x.p op y.
            const int operation = model.InsertParent(model.GetChild(assignment, 1), compound.operation);
            // Inserted as child 0, so the old value is the left operand, which matters for
            // subtraction, division and modulo. The copy must be made before MakeCall, while it is
            // still a property reference.
            const int copy = model.CopyObject(operation, current, 0, true, false);
            later.Add(model.GetFirstReferencedObject(copy));
        }
    }
    if (model.GetObjectConst(reference).IsArrayReference())
        model.DeleteObject(model.GetFirstChild(reference));
    const CStdString name = model.GetValueText(reference);
    model.MakeCall(reference, model.ValueOf(AccessorName(bWritten ? "set" : "get", name)));
    const int array = model.GetParent(reference);
    if (model.HasSymbol(array, OO_SYM_OP_ARRAY) && model.GetChildIndex(reference) == 0)
    {
        // x.p[i] reads or writes element i: the index is the first argument.
        const int argument = model.CreateDefinition(reference, model.GetArgumentSymbol());
        model.MoveObject(model.GetChild(array, 1), argument, -1);
        // Taking the array node out leaves the call in its place: p[i] is now getP(i), or setP(i)
        // still waiting for its value.
        model.DeleteObjectKeepChildren(array);
    }
    if (bWritten)
    {
        // Added after the index argument, so p[i] = y becomes setP(i, y). Once the right side has
        // moved into the call, the assignment node is dropped and the call stands alone.
        const int argument = model.CreateDefinition(reference, model.GetArgumentSymbol());
        model.MoveObject(model.GetChild(assignment, 1), argument, -1);
        model.DeleteObjectKeepChildren(assignment);
    }
    return later;
}
