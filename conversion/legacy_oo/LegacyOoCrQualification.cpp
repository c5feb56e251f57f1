// CLegacyOoCrQualification: legacy references to data items become access
// paths through their groups and tables.
#include "conversion/legacy_oo/LegacyOoCrQualification.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/lang/LangDataView.h"
#include "model/lang/LangModel.h"

#include <algorithm>
#include <set>

namespace {

// The expressions whose field operands stand for their numbers or
// conditions.
bool IsValueExpression(int symbol)
{
    static const int kSymbols[] = {OO_SYM_EXPR_ADD,
                                   OO_SYM_EXPR_AND,
                                   OO_SYM_EXPR_BIT_AND,
                                   OO_SYM_EXPR_BIT_NOT,
                                   OO_SYM_EXPR_BIT_OR,
                                   OO_SYM_EXPR_BIT_SHIFT_LEFT,
                                   OO_SYM_EXPR_BIT_SHIFT_RIGHT,
                                   OO_SYM_EXPR_CONDITION,
                                   OO_SYM_EXPR_DIVIDE,
                                   OO_SYM_EXPR_EQUAL,
                                   OO_SYM_EXPR_GREATER_EQUAL,
                                   OO_SYM_EXPR_GREATER_THAN,
                                   OO_SYM_EXPR_DECREMENT,
                                   OO_SYM_EXPR_INCREMENT,
                                   OO_SYM_EXPR_LESS_EQUAL,
                                   OO_SYM_EXPR_LESS_THAN,
                                   OO_SYM_EXPR_MODULO,
                                   OO_SYM_EXPR_MULTIPLY,
                                   OO_SYM_EXPR_NOT_EQUAL,
                                   OO_SYM_EXPR_NEGATIVE,
                                   OO_SYM_EXPR_NOT,
                                   OO_SYM_EXPR_OR,
                                   OO_SYM_EXPR_POSITIVE,
                                   OO_SYM_EXPR_SUBTRACT};
    return std::find(std::begin(kSymbols), std::end(kSymbols), symbol) != std::end(kSymbols);
}

} // namespace

bool CLegacyOoCrQualification::Convert()
{
    m_localNames.clear();
    m_importedCopies.clear();
    TurnQualificationsAround();
    FindAncestry();
    std::vector<int> refs;
    std::vector<int> imported;
    CollectReferences(refs, imported);
    for (int ref : refs)
    {
        if (GetTargetModel()->GetObjectConst(ref).IsUsed())
            QualifyReference(ref);
    }
    // A copybook class's own copy of an outside item is a field of the
    // class: no path, but its number or condition inside an expression.
    for (int ref : imported)
    {
        if (GetTargetModel()->GetObjectConst(ref).IsUsed() && NeedsValueAccess(ref))
            Parm().MakeValueAccess(ref);
    }
    FinishQualification();
    m_ancestry = SAncestry();
    return true;
}

void CLegacyOoCrQualification::FindAncestry()
{
    const COoModel* pTarget = GetTargetModel();
    const int variable = GetSymbolId(LEGACY_SYM_VARIABLE);
    const int count = pTarget->GetObjectCount();
    SAncestry& a = m_ancestry;
    a.classes.assign(static_cast<size_t>(std::max(count, 0)), -1);
    a.methods.assign(a.classes.size(), -1);
    a.annotated.assign(a.classes.size(), 0);
    a.declared.assign(a.classes.size(), 0);
    // Pre-order from each tree's top: an object's parent is known before
    // the object.
    CStdArray<int> objects;
    for (int top = 0; top < count; ++top)
    {
        if (pTarget->GetObjectConst(top).IsUsed() && pTarget->GetParent(top) == -1)
            pTarget->GetSubtreeObjects(top, TORVA_ORDER_PRE, objects, false);
    }
    for (int object : objects)
    {
        const int parent = pTarget->GetParent(object);
        if (object < 0 || object >= count || parent < 0 || parent >= count)
            continue;
        const size_t o = static_cast<size_t>(object);
        const size_t p = static_cast<size_t>(parent);
        const int symbol = pTarget->GetSymbolId(parent);
        a.classes[o] = symbol == OO_SYM_CLASS ? parent : a.classes[p];
        a.methods[o] = symbol == OO_SYM_METHOD ? parent : a.methods[p];
        a.annotated[o] = symbol == OO_SYM_ANNOTATION || a.annotated[p] != 0;
        // A local variable of a method (the count of a loop) is a statement's.
        const bool bDeclaration = pTarget->IsDeclaration(parent) && (symbol == variable || symbol == OO_SYM_VARIABLE);
        a.declared[o] = a.methods[o] == -1 && (bDeclaration || a.declared[p] != 0);
    }
}

void CLegacyOoCrQualification::TurnQualificationsAround()
{
    COoModel* pTarget = GetTargetModel();
    const int count = pTarget->GetObjectCount();
    for (int object = 1; object < count; ++object)
    {
        const CTorvaObject& o = pTarget->GetObjectConst(object);
        if (!o.IsUsed() || !o.IsLeftInRightReference() || o.GetSymbolId() != OO_SYM_OP_ACCESS)
            continue;
        // C OF B OF A: each part in turn goes to the front.
        const CStdArray<int> parts = o.GetSubObjects();
        for (int part : parts)
            pTarget->MoveObject(part, object, 0);
        pTarget->SetObjectKind(object, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT);
    }
}

bool CLegacyOoCrQualification::IsQualification(int access) const
{
    const COoModel* pTarget = GetTargetModel();
    if (access < 0 || !pTarget->GetObjectConst(access).IsRightInLeftReference() ||
        pTarget->GetSymbolId(access) != OO_SYM_OP_ACCESS || pTarget->GetChildCount(access) != 2)
        return false;
    const int item = pTarget->GetChild(access, 1);
    return !pTarget->HasSymbol(item, OO_SYM_METHOD) && !pTarget->HasSymbol(item, OO_SYM_OP_CALL) &&
           !pTarget->HasSymbol(item, OO_SYM_PROPERTY);
}

bool CLegacyOoCrQualification::IsUnqualifiedArgument(int ref) const
{
    const COoModel* pTarget = GetTargetModel();
    const int annotation = pTarget->GetParent(ref);
    if (!pTarget->HasSymbol(annotation, OO_SYM_ANNOTATION))
        return false;
    const CStdString name = GetAnnotationName(annotation);
    // Import names the program's item by its own name.
    if (name == Parm().GetInterfaceName("import", false))
        return true;
    if (name != Parm().GetInterfaceName("redefine", false))
        return false;
    const int redefined = pTarget->GetLinkedObject(ref);
    return redefined != -1 && pTarget->GetIncludeTreeNode(redefined) == pTarget->GetIncludeTreeNode(ref);
}

void CLegacyOoCrQualification::CollectReferences(std::vector<int>& refs, std::vector<int>& imported) const
{
    const COoModel* pTarget = GetTargetModel();
    const int variable = GetSymbolId(LEGACY_SYM_VARIABLE);
    const int count = pTarget->GetObjectCount();
    for (int object = 1; object < count; ++object)
    {
        const CTorvaObject& o = pTarget->GetObjectConst(object);
        bool bCondition = false;
        if (!o.IsUsed() || !o.IsNormalReference() || o.GetSymbolId() != variable)
            continue;
        const bool bImported = IsImportedCopy(pTarget->GetLinkedObject(object));
        if (!bImported && GetCarrier(pTarget->GetLinkedObject(object), bCondition) < 1)
            continue;
        // The statements' operands and the annotations' arguments; other
        // parts of a declaration are the clauses left over from the source.
        // The item a Redefine names beside it needs no path, nor the one an
        // Import names.
        const size_t at = static_cast<size_t>(object);
        const bool bAnnotated = at < m_ancestry.annotated.size() && m_ancestry.annotated[at] != 0;
        const bool bDeclared = at < m_ancestry.declared.size() && m_ancestry.declared[at] != 0;
        if ((bAnnotated && IsUnqualifiedArgument(object)) || (!bAnnotated && bDeclared))
            continue;
        // A qualifier: A in A.B.
        int parent = -1;
        int position = -1;
        pTarget->GetParentAndIndex(object, parent, position);
        if (position == 0 && IsQualification(parent))
            continue;
        (bImported ? imported : refs).push_back(object);
    }
}

bool CLegacyOoCrQualification::IsImportedCopy(int declaration) const
{
    const COoModel* pTarget = GetTargetModel();
    if (declaration < 0 || !pTarget->IsDeclaration(declaration))
        return false;
    return !GetImportAnnotations(declaration).IsEmpty();
}

int CLegacyOoCrQualification::FindImportedCopyOf(int cls, int declaration)
{
    // The copies of a class, by the item each copies (its Import names it
    // with a reference linked to it), gathered once per class.
    auto found = m_importedCopies.find(cls);
    if (found == m_importedCopies.end())
    {
        std::map<int, int>& copies = m_importedCopies[cls];
        const COoModel* pTarget = GetTargetModel();
        const int body = cls == -1 ? -1 : pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
        CStdArray<int> members;
        if (body != -1)
            members = pTarget->GetObjectConst(body).GetSubObjects();
        for (int member : members)
        {
            if (!IsImportedCopy(member))
                continue;
            for (int annotation : GetImportAnnotations(member))
            {
                CStdArray<int> arguments;
                pTarget->GetSubtreeObjects(annotation, TORVA_ORDER_PRE, arguments, true);
                for (int argument : arguments)
                {
                    const int item = argument == annotation ? -1 : pTarget->GetLinkedObject(argument);
                    if (item != -1)
                        copies.emplace(item, member);
                }
            }
        }
        found = m_importedCopies.find(cls);
    }
    const auto copy = found->second.find(declaration);
    return copy == found->second.end() ? -1 : copy->second;
}

int CLegacyOoCrQualification::GetCarrier(int declaration, bool& bCondition) const
{
    bCondition = false;
    if (declaration < 0)
        return -1;
    CLangDataView& view = GetSourceLangModel()->GetDataView();
    const int carrier = view.FindCarrier(declaration, -1);
    if (carrier >= 1)
        return carrier;
    // A condition name has no storage of its own: its item's carrier.
    const int item = GetSourceModel()->GetParent(declaration);
    const int itemCarrier = item < 0 ? -1 : view.FindCarrier(item, -1);
    bCondition = itemCarrier >= 1;
    return itemCarrier;
}

int CLegacyOoCrQualification::CollectQualification(int ref, std::vector<int>& subscripts) const
{
    const COoModel* pTarget = GetTargetModel();
    int top = ref;
    for (;;)
    {
        const int parent = pTarget->GetParent(top);
        if (parent < 0)
            break;
        const CTorvaObject& p = pTarget->GetObjectConst(parent);
        if (p.IsArrayReference() && p.GetSymbolId() == OO_SYM_OP_ARRAY && pTarget->GetFirstChild(parent) == top)
        {
            std::vector<int> written;
            for (int i = 1; i < pTarget->GetChildCount(parent); ++i)
                written.push_back(pTarget->GetChild(parent, i));
            subscripts.insert(subscripts.begin(), written.begin(), written.end());
        }
        else if (!IsQualification(parent) || pTarget->GetChild(parent, 1) != top)
            break;
        else if (const int qualifier = pTarget->GetFirstChild(parent); pTarget->HasSymbol(qualifier, OO_SYM_OP_ARRAY))
        {
            // A OF B (I): the subscripts written with the qualifier.
            std::vector<int> written;
            for (int i = 1; i < pTarget->GetChildCount(qualifier); ++i)
                written.push_back(pTarget->GetChild(qualifier, i));
            subscripts.insert(subscripts.begin(), written.begin(), written.end());
        }
        top = parent;
    }
    return top;
}

void CLegacyOoCrQualification::QualifyReference(int ref)
{
    COoModel* pTarget = GetTargetModel();
    CLegacyOoTypeEvaluator& evaluator = Parm().GetTypeEvaluator();
    const CLangDataView& view = GetSourceLangModel()->GetDataView();
    // A condition name is a field beside its item, in the item's record:
    // its path is that of the groups around the item.
    bool bCondition = false;
    const int carrier = GetCarrier(pTarget->GetLinkedObject(ref), bCondition);
    std::vector<int> subscripts;
    const int top = CollectQualification(ref, subscripts);

    // The table levels the item lies in; the subscripts left out stand for
    // the first occurrence, or for the whole table at the item's own level.
    const int first = bCondition ? view.GetCarrierConst(carrier).idBase : carrier;
    size_t levels = 0;
    for (int c = first; c > 0; c = view.GetCarrierConst(c).idBase)
        levels += evaluator.IsArrayCarrier(c) ? 1 : 0;
    if (subscripts.size() < levels)
    {
        while (subscripts.size() + 1 < levels)
            subscripts.push_back(UNWRITTEN);
        subscripts.push_back(first == carrier && evaluator.IsArrayCarrier(carrier) ? WHOLE_TABLE : UNWRITTEN);
    }

    // The reference takes the place of its qualification; the qualifiers go
    // with the wrappers once the subscripts have moved into the path.
    if (top != ref)
        pTarget->MoveObjectBefore(ref, top);
    int path = ref;
    if (!bCondition && evaluator.IsArrayItem(carrier) == 1 && !subscripts.empty())
        path = AddSubscripts(path, subscripts, 1);
    const size_t at = static_cast<size_t>(ref);
    const bool bKnown = at < m_ancestry.classes.size();
    const int cls = bKnown ? m_ancestry.classes[at] : pTarget->FindAncestorBySymbol(ref, OO_SYM_CLASS);
    const int method = bKnown ? m_ancestry.methods[at] : pTarget->FindAncestorBySymbol(ref, OO_SYM_METHOD);
    int current = pTarget->GetLinkedObject(ref);
    for (int level = view.GetCarrierConst(carrier).idBase; level > 0; level = view.GetCarrierConst(level).idBase)
    {
        const int group = view.GetCarrierConst(level).idObj;
        if (!IsGroupAlwaysQualified(group) && !evaluator.IsArrayCarrier(level) &&
            pTarget->FindAncestorBySymbol(current, OO_SYM_CODE_BLOCK) ==
                pTarget->FindAncestorBySymbol(group, OO_SYM_CODE_BLOCK))
            continue;
        // The group is the class that holds the reference.
        const int type = pTarget->FindChildBySymbol(group, OO_SYM_TYPE);
        if (cls != -1 && type != -1 &&
            pTarget->GetValueText(pTarget->GetFirstChild(type)) == pTarget->GetValueText(cls))
            break;
        // A COPY inside the group: through the field of its class first,
        // which is the group itself when the copybook holds all its items.
        path = QualifyInclude(path, ref, current, group);
        if (current != group)
            path = QualifyWithVariable(path, group);
        current = group;
        if (evaluator.IsArrayItem(level) == 1 && !subscripts.empty())
            AddSubscripts(pTarget->GetFirstChild(path), subscripts, 1);
        // A copybook class reaches a table of its program through its own
        // imported copy of it, from which the path goes on.
        if (const int copy = FindImportedCopyOf(cls, group); copy != -1)
        {
            int head = path;
            while (pTarget->HasSymbol(head, OO_SYM_OP_ACCESS) || pTarget->HasSymbol(head, OO_SYM_OP_CALL))
                head = pTarget->GetFirstChild(head);
            pTarget->SetObjectValueId(head, pTarget->GetValueId(copy));
            pTarget->LinkObject(head, copy);
            current = copy;
            break;
        }
    }
    path = QualifyInclude(path, ref, current, -1);
    path = AddSubscripts(path, subscripts, subscripts.size());
    if (top != ref)
        pTarget->DeleteObject(top);
    path = QualifyHiddenField(path, method);
    if (NeedsValueAccess(path))
        Parm().MakeValueAccess(path);
}

int CLegacyOoCrQualification::QualifyInclude(int path, int ref, int& declaration, int group)
{
    COoModel* pTarget = GetTargetModel();
    const int include = GetSymbolId(LEGACY_SYM_INCLUDE);
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, OO_SYM_CLASS);
    // Each copybook class on the way out is reached through the field that
    // holds its instance; a record copybook's field is its record itself.
    for (int budget = pTarget->GetObjectCount(); budget > 0; --budget)
    {
        const int wrapper = include == -1 ? -1 : pTarget->FindAncestorBySymbol(declaration, include);
        if (wrapper == -1 || GetTypeCode(wrapper) == COPYBOOK_KIND_RECORD || pTarget->IsAncestor(wrapper, group))
            break;
        const int cls = pTarget->FindObject(pattern, wrapper);
        if (cls == -1 || pTarget->IsAncestor(cls, ref))
            break;
        // The group itself when it is one of the class's fields (a record
        // copybook's member of the same type stands for it elsewhere).
        int holder = -1;
        CTorvaModel::CIntArray users;
        pTarget->GetDownlinks(cls, users, true);
        for (int user : users)
        {
            const int variable = pTarget->FindAncestorBySymbol(user, OO_SYM_VARIABLE);
            if ((holder == -1 || variable == group) && variable != -1 && pTarget->IsDeclaration(variable) &&
                !pTarget->IsAncestor(cls, variable))
                holder = variable;
        }
        if (holder == -1)
            break;
        path = QualifyWithVariable(path, holder);
        declaration = holder;
    }
    return path;
}

int CLegacyOoCrQualification::AddSubscripts(int path, std::vector<int>& subscripts, size_t count)
{
    COoModel* pTarget = GetTargetModel();
    if (count == 0 || count > subscripts.size())
        return path;
    const std::vector<int> last(subscripts.end() - static_cast<std::ptrdiff_t>(count), subscripts.end());
    subscripts.resize(subscripts.size() - count);
    const auto whole = [this](int s) { return s == WHOLE_TABLE || (s >= 0 && IsWholeTableSubscript(s)); };
    // A subscript left out of the path goes with its wrapper.
    if (std::all_of(last.begin(), last.end(), whole))
        return path;
    if (count == 1 && last[0] == UNWRITTEN)
        return pTarget->AppendMethodCall(path, JavaRt(JRT_FIELD_ARRAY_FIRST));
    const int call = pTarget->AppendMethodCall(path, JavaRt(JRT_FIELD_ARRAY_AT));
    for (int subscript : last)
    {
        if (whole(subscript))
            continue;
        // A level left out among written ones: its first occurrence.
        const int argument = subscript == UNWRITTEN ? pTarget->CreateValue(call, "1", OO_SYM_LITERAL_INT)
                                                    : (pTarget->MoveObject(subscript, call, -1), subscript);
        pTarget->InsertParent(argument, pTarget->GetArgumentSymbol());
    }
    return call;
}

int CLegacyOoCrQualification::QualifyWithVariable(int path, int group)
{
    COoModel* pTarget = GetTargetModel();
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(path, parent, position);
    const int access = pTarget->CreateAccess(parent, position, pTarget->GetValueId(path));
    const int holder = pTarget->CreateReferenceById(access, pTarget->GetValueId(group), OO_SYM_VARIABLE);
    pTarget->LinkObject(holder, group);
    pTarget->MoveObject(path, access, -1);
    return access;
}

bool CLegacyOoCrQualification::NeedsValueAccess(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    for (int x = object, parent = pTarget->GetParent(x); parent >= 0; x = parent, parent = pTarget->GetParent(x))
    {
        const int symbol = pTarget->GetSymbolId(parent);
        if (pTarget->GetFirstChild(parent) == x &&
            pTarget->GetSymbolTable().GetName(symbol) == CStdString("op::substring"))
            return false;
        if (IsValueExpression(symbol))
            return true;
        if ((symbol == OO_SYM_OP_ACCESS && pTarget->GetFirstChild(parent) == x) || symbol == OO_SYM_OP_CALL)
            return false;
    }
    return false;
}

int CLegacyOoCrQualification::QualifyHiddenField(int path, int method)
{
    COoModel* pTarget = GetTargetModel();
    // The name the path starts from: the innermost object of its accesses
    // and calls.
    int head = path;
    while (pTarget->HasSymbol(head, OO_SYM_OP_ACCESS) || pTarget->HasSymbol(head, OO_SYM_OP_CALL))
        head = pTarget->GetFirstChild(head);
    const int field = pTarget->GetLinkedObject(head);
    if (head == -1 || field == -1 || method == -1 || pTarget->GetParent(field) != GetMainClassBody())
        return path;
    auto found = m_localNames.find(method);
    if (found == m_localNames.end())
    {
        std::set<int>& names = m_localNames[method];
        CStdArray<int> inside;
        pTarget->GetSubtreeObjects(method, TORVA_ORDER_PRE, inside, true);
        for (int object : inside)
        {
            const int symbol = pTarget->GetSymbolId(object);
            if (object != method && pTarget->IsDeclaration(object) &&
                (symbol == OO_SYM_VARIABLE || symbol == OO_SYM_PARAMETER))
                names.insert(pTarget->GetValueId(object));
        }
        found = m_localNames.find(method);
    }
    if (found->second.count(pTarget->GetValueId(head)) > 0)
        return pTarget->WrapInAccess(path, OO_SYM_VARIABLE, pTarget->ValueOf("this"));
    return path;
}
