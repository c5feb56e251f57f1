// CCblOoCrImportFields: imported fields of COBOL copybook classes, with the
// OCCURS groups of tables.
#include "conversion/cobol/CblOoCrCopybooks.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/java/OoModel.h"

#include <map>
#include <set>
#include <string>

namespace {

using M = CCobolModel;

// The key under which Parm() yields the class that ImportGroup writes around a table's record
// type, so that class name comes from the conversion parameters.
constexpr const char* kFieldArrayRecordKey = "field_array_record";

} // namespace

// A class or method outside the copybook's class is no data item, so ImportFields passes over a
// reference to one instead of copying it as a field.
bool CCblOoCrImportFields::IsSkippedDeclaration(int declaration) const
{
    const int symbol = GetTargetModel()->GetSymbolId(declaration);
    return symbol == OO_SYM_CLASS || symbol == OO_SYM_METHOD;
}

// Climbs the groups in the source model, beginning at the parent: an item that has OCCURS itself
// but lies in no other table gives -1 and is imported like a plain field. With ROW OCCURS 5
// holding CELL OCCURS 3 holding AMT, the walk for AMT meets CELL, then ROW, and returns ROW.
int CCblOoCrImportFields::FindOccursGroup(int declaration) const
{
    // The outermost table: a table inside a table is reached through the
    // outer one's subscript, which the imported field must still take.
    const CTorvaModel* pSource = GetSourceModel();
    int group = -1;
    for (int object = pSource->GetParent(GetTargetModel()->GetExternalId(declaration));
         pSource->GetSymbolId(object) == M::SYM_VARIABLE; object = pSource->GetParent(object))
    {
        // There is no break: a further hit lies farther out and replaces the one before.
        if (pSource->FindChildBySymbol(object, M::SYM_EXPR_OCCURS) != -1)
            group = object;
    }
    return group;
}

// The copy must already stand in the class body, whose declarations supply the names to avoid.
// With ROW taken the copy becomes ROW1, and a third table of that name ROW2.
void CCblOoCrImportFields::NameApart(int cls, int copy)
{
    // Two tables of one name in two groups: the later copy takes a number.
    COoModel* pTarget = GetTargetModel();
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    std::set<std::string> taken;
    for (int member : pTarget->GetObjectConst(body).GetSubObjects())
    {
        if (member != copy && pTarget->IsDeclaration(member))
            taken.insert(pTarget->GetValueText(member).Str());
    }
    const CStdString name = pTarget->GetValueText(copy);
    if (taken.count(name.Str()) == 0)
        return;
    // Each one's Import names its table by the path from its record, as
    // the name alone would name either.
    for (int member : pTarget->GetObjectConst(body).GetSubObjects())
    {
        // The match goes by the shared name, so this loop has to run before the copy is renamed;
        // afterwards it would miss the copy.
        if (pTarget->IsDeclaration(member) && pTarget->GetValueText(member) == name)
            NameImportByPath(member);
    }
    CStdString numbered;
    for (int number = 1; numbered.IsEmpty() || taken.count(numbered.Str()) != 0; ++number)
        numbered = CStdString::StdFormat("%s%d", name.GetString(), number);
    pTarget->SetObjectValueId(copy, pTarget->ValueOf(numbered));
    // The name is held by the declaration and by its name child as well, so both take the number.
    const int declared = pTarget->FindChildBySymbol(copy, OO_SYM_NAME);
    if (declared != -1)
        pTarget->SetObjectValueId(declared, pTarget->ValueOf(numbered));
}

// Builds the path from the linked item and its groups, not from the argument's present text, so a
// repeated call for the same member does not lengthen it.
void CCblOoCrImportFields::NameImportByPath(int copy)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    for (int annotation : GetImportAnnotations(copy))
    {
        const int type = pTarget->GetTypeObject(annotation);
        for (int argument : pTarget->GetObjectConst(annotation).GetSubObjects())
        {
            const int item = pTarget->GetLinkedObject(argument);
            // The annotation's type is no field name and keeps its text. The item's id is used in
            // both models: its text comes from the target, its parents from the source, hence the
            // validity test.
            if (argument == type || item == -1 || !pSource->IsValidObjectId(item))
                continue;
            CStdString path = pTarget->GetValueText(item);
            // Each group goes in front of what is there: COL, then ROW.COL, then REC.ROW.COL, up
            // to the first parent that is no variable.
            for (int group = pSource->GetParent(item); pSource->GetSymbolId(group) == M::SYM_VARIABLE;
                 group = pSource->GetParent(group))
                path = pTarget->GetValueText(group) + "." + path;
            pTarget->SetObjectValueId(argument, pTarget->ValueOf(path));
        }
    }
}

void CCblOoCrImportFields::PublishRecordFields(int group)
{
    // The copybook's class lies in another package: the items it reaches
    // through the table (the group's items at any depth, fields of its
    // record class and of the classes in it) are public.
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    CStdArray<int> items;
    pSource->GetSubtreeObjects(group, TORVA_ORDER_PRE, items, true);
    for (int item : items)
    {
        // The ids come from the source model and are looked up in the target. An external id equal
        // to the id itself shows that the target object still stands for this item; dropped items
        // and mere references are passed over.
        if (item == group || pSource->GetSymbolId(item) != M::SYM_VARIABLE || !pSource->IsDeclaration(item) ||
            !pTarget->IsValidObjectId(item) || !pTarget->GetObjectConst(item).IsUsed() ||
            pTarget->GetExternalId(item) != item || !pTarget->IsDeclaration(item))
            continue;
        const int access = pTarget->FindChildBySymbol(item, OO_SYM_ACCESS);
        // An access that exists is changed in place, so the field does not end up with two.
        if (access != -1)
            pTarget->SetValueAndLinked(access, OO_VAL_PUBLIC);
        else
            pTarget->CreateValueById(item, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    }
}

// Takes the record class out of the table's generic type and qualifies it with the classes around
// it. From "X<Row>" open is 1 and close 5, so Mid(2, 3) gives "Row"; inside Inner inside Outer
// that grows to "Inner.Row", then "Outer.Inner.Row".
CStdString CCblOoCrImportFields::GetGroupRecordType(int group) const
{
    const COoModel* pTarget = GetTargetModel();
    CStdString text = pTarget->GetValueText(pTarget->GetFirstChild(pTarget->FindChildBySymbol(group, OO_SYM_TYPE)));
    const int open = text.Find('<');
    if (open != -1)
    {
        const int close = text.Find('>', open);
        text = text.Mid(open + 1, (close == -1 ? text.GetLength() : close) - open - 1);
    }
    for (int cls = pTarget->FindAncestorBySymbol(group, OO_SYM_CLASS); cls != -1;
         cls = pTarget->FindAncestorBySymbol(cls, OO_SYM_CLASS))
        text = pTarget->GetValueText(cls) + "." + text;
    return text;
}

int CCblOoCrImportFields::ImportGroup(int cls, int group, int referring)
{
    COoModel* pTarget = GetTargetModel();
    const int copy = CopyDeclaration(cls, group, referring, true);
    const int type = pTarget->GetFirstChild(pTarget->FindChildBySymbol(copy, OO_SYM_TYPE));
    // The copied type argument is replaced by the qualified one, since the short record name is
    // not in scope in the copybook's class.
    if (type != -1)
        pTarget->SetObjectValueId(
            type, pTarget->ValueOf(CStdString::StdFormat("%s.%s<%s>", FIELD_PACKAGE,
                                                         Parm().GetClassName(kFieldArrayRecordKey).GetString(),
                                                         GetGroupRecordType(group).GetString())));
    FixType(copy, false);
    return copy;
}

void CCblOoCrImportFields::ImportFields(int cls)
{
    COoModel* pTarget = GetTargetModel();
    CLangModel* pSource = GetSourceLangModel();
    if (cls == -1 || pSource == nullptr)
        return;
    // State of one pass: copies maps an imported declaration to its one copy, marked holds the
    // table items already placed under a copy, and created holds the ids this pass adds, so that
    // none is taken for a reference to import.
    std::map<int, int> copies;
    std::set<int> marked;
    std::set<int> created;
    CStdArray<int> objects;
    pTarget->GetSubtreeObjects(cls, TORVA_ORDER_PRE, objects, true);
    for (int object : objects)
    {
        if (created.count(object) != 0 || !pTarget->GetObjectConst(object).IsUsed() || IsQualifierPart(object) ||
            !IsRefersOutside(cls, object) || pTarget->GetObjectConst(object).IsArrayReference())
            continue;
        const int declaration = pTarget->GetLinkedObject(object);
        if (IsSkippedDeclaration(declaration))
            continue;
        const int group = FindOccursGroup(declaration);
        const int imported = group != -1 ? group : declaration;
        auto it = copies.find(imported);
        if (it == copies.end())
        {
            int copy = -1;
            if (group != -1)
            {
                copy = ImportGroup(cls, group, object);
                NameApart(cls, copy);
                PublishRecordFields(group);
            }
            else
            {
                copy = CopyDeclaration(cls, declaration, object, true);
                // An item without a carrier counts as no group.
                const int carrier =
                    pSource->GetDataView().FindCarrier(pTarget->GetExternalId(declaration), pSource->GetModelId());
                FixType(copy, carrier != -1 && pSource->GetDataView().GetCarrierConst(carrier).IsGroup());
            }
            CStdArray<int> made;
            pTarget->GetSubtreeObjects(copy, TORVA_ORDER_PRE, made, true);
            created.insert(made.begin(), made.end());
            it = copies.emplace(imported, copy).first;
        }
        if (group != -1)
        {
            if (marked.insert(declaration).second)
            {
                // The item of the table the class uses, under the group's copy.
                const int placed = pTarget->CopyObject(it->second, object, -1, true, false);
                // The mark hangs under the placed item, and CCblOoCrFinalize deletes the mark's
                // parent: the helper item goes in the end and the table's copy stays.
                pTarget->CreateValue(placed, CLegacyOoCrCopybooks::DELETE_MARK, OO_SYM_PROPERTY);
                CStdArray<int> made;
                pTarget->GetSubtreeObjects(placed, TORVA_ORDER_PRE, made, true);
                created.insert(made.begin(), made.end());
            }
            // The reference keeps its item: the qualification reaches it
            // through the table's copy with the subscripts written.
            continue;
        }
        PointAtCopy(object, it->second);
    }
}
