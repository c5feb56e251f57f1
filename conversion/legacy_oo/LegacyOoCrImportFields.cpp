// CLegacyOoCrImportFields: outside declarations copied into copybook classes.
#include "conversion/legacy_oo/LegacyOoCrImportFields.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

namespace {

constexpr const char* kFieldArrayRecordKey = "field_array_record";

} // namespace

bool CLegacyOoCrImportFields::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int include = GetSymbolId(LEGACY_SYM_INCLUDE);
    if (pTarget == nullptr || include == -1)
        return true;
    const CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    // Slot 0 is passed over, and a slot may hold no node, hence the null test below.
    for (int node = 1; node < tree.GetSlotCount(); ++node)
    {
        const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
        // Only nodes whose object is an include wrapper have a package class to work on, so
        // "copybooks" must have run before this rule.
        if (pNode == nullptr || pTarget->GetSymbolId(pNode->idObj) != include)
            continue;
        const int kind = GetTypeCode(pNode->idObj);
        if (kind == COPYBOOK_KIND_SUB_ITEMS || kind == COPYBOOK_KIND_DEEP_ITEMS || kind == COPYBOOK_KIND_PART)
            continue;
        ImportFields(GetPackageClass(pNode->idObj));
    }
    return true;
}

// In "A.B" the qualifier is child 0 of the joining reference, in "B OF A" it is child 1. Such a
// part must not be imported for its own sake, since PointAtCopy removes it together with the
// joining reference.
bool CLegacyOoCrImportFields::IsQualifierPart(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    const int parent = pTarget->GetParent(object);
    const CTorvaObject& p = pTarget->GetObjectConst(parent);
    return (p.IsRightInLeftReference() && pTarget->GetChild(parent, 0) == object) ||
           (p.IsLeftInRightReference() && pTarget->GetChild(parent, 1) == object);
}

// An object without a link, or one whose declaration has no enclosing class, does not count as
// referring outside.
bool CLegacyOoCrImportFields::IsRefersOutside(int cls, int object) const
{
    const COoModel* pTarget = GetTargetModel();
    const int declaration = pTarget->GetLinkedObject(object);
    const int enclosing = pTarget->FindAncestorBySymbol(declaration, OO_SYM_CLASS);
    if (declaration == -1 || enclosing == -1 || enclosing == cls)
        return false;
    // A copybook nested in the class's own copybook is the class's too.
    const CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    // Climbs from the include node of the declaring class towards the root. If copybook A includes
    // B, an item of B is inside for A, because the climb from B meets A; an item of A is outside
    // for B, because the climb from A never meets B.
    for (int node = pTarget->GetIncludeTreeNode(enclosing); node > 0 && tree.IsNode(node); node = tree.GetParent(node))
    {
        if (GetPackageClass(tree.GetIncludeNode(node)->idObj) == cls)
            return false;
    }
    return true;
}

bool CLegacyOoCrImportFields::IsSkippedDeclaration(int declaration) const
{
    return GetTargetModel()->GetSymbolId(declaration) == OO_SYM_CLASS;
}

// A type that is still linked points at a class outside the copy's new home. The link is cut and
// the type becomes the general record class, or the record array class with the record class as
// its argument if the old text began with the array class's name. A type without an uplink keeps
// its text.
void CLegacyOoCrImportFields::FixType(int copy, bool bGroup)
{
    COoModel* pTarget = GetTargetModel();
    const CStdString record = Parm().GetClassName("record");
    const CStdString arrayClass = Parm().GetClassName(kFieldArrayRecordKey);
    const int type = pTarget->GetFirstChild(pTarget->FindChildBySymbol(copy, OO_SYM_TYPE));
    if (type == -1)
        return;
    if (bGroup)
        pTarget->SetObjectValueId(type, pTarget->ValueOf("Record"));
    if (pTarget->GetSymbolId(type) != OO_SYM_CLASS || !pTarget->GetObjectConst(type).HasUplink())
        return;
    pTarget->RemoveLinks(type);
    const CStdString text = pTarget->GetValueText(type);
    pTarget->SetObjectValueId(type,
                              pTarget->ValueOf(text.StartsWith(arrayClass) ? arrayClass + "<" + record + ">" : record));
}

int CLegacyOoCrImportFields::CopyDeclaration(int cls, int declaration, int referring, bool bNameArgument)
{
    COoModel* pTarget = GetTargetModel();
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    // The copy brings along the modifiers and annotations of the original. They are removed next,
    // so that "public" and the import annotation do not stand beside older ones.
    const int copy = pTarget->CopyObject(body, declaration, -1, true, false);
    CStdArray<int> parts;
    pTarget->FindChildrenBySymbol(copy, OO_SYM_ACCESS, parts, true);
    pTarget->FindChildrenBySymbol(copy, OO_SYM_ANNOTATION, parts, false);
    for (int part : parts)
        pTarget->DeleteObject(part);
    pTarget->CreateValueById(copy, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    const int annotation = pTarget->AddAnnotation(copy, Parm().GetInterfaceName("import", false), -1);
    const CTorvaModel* pSource = GetSourceModel();
    // Whether the declaration is a sub-item is read from the source model, where its parent is
    // then a variable. Only such a copy gets an argument in its annotation.
    const int sourceParent = pSource->GetParent(pTarget->GetExternalId(declaration));
    if (pSource->GetSymbolId(sourceParent) == LEGACY_SYM_VARIABLE)
    {
        if (bNameArgument)
            pTarget->LinkObject(
                pTarget->CreateReferenceById(annotation, pTarget->GetValueId(declaration), OO_SYM_VARIABLE),
                declaration);
        else
            pTarget->CopyObject(annotation, referring, -1, true, false);
    }
    return copy;
}

void CLegacyOoCrImportFields::PointAtCopy(int referring, int copy)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->LinkObject(referring, copy);
    const int parent = pTarget->GetParent(referring);
    const CTorvaObject& p = pTarget->GetObjectConst(parent);
    if (p.IsRightInLeftReference())
    {
        // The qualifier goes first, because removing the joining reference keeps its children. In
        // the other order the qualifier would be left behind: "A.B" has to end as "B".
        pTarget->DeleteObject(pTarget->GetChild(parent, 0));
        pTarget->DeleteObjectKeepChildren(parent);
    }
    else if (p.IsLeftInRightReference())
    {
        pTarget->DeleteObject(pTarget->GetChild(parent, 1));
        pTarget->DeleteObjectKeepChildren(parent);
    }
}

void CLegacyOoCrImportFields::ImportFields(int cls)
{
    COoModel* pTarget = GetTargetModel();
    if (cls == -1)
        return;
    // Maps each outside declaration to its copy, so ten references to one item share a single
    // member of the class.
    std::map<int, int> copies;
    // Objects the rule makes may take the slots of those it deletes: only
    // the objects there were at the start are looked at.
    std::set<int> created;
    CStdArray<int> objects;
    pTarget->GetSubtreeObjects(cls, TORVA_ORDER_PRE, objects, true);
    const int mark = pTarget->GetValueTable().FindValue(CLegacyOoCrCopybooks::DELETE_MARK);
    for (int object : objects)
    {
        // The list was taken before any change, so it can name objects that PointAtCopy has since
        // deleted. If slot 40 held a deleted qualifier and a new copy took that slot, created
        // holds 40 and the entry is skipped.
        if (created.count(object) != 0 || !pTarget->GetObjectConst(object).IsUsed() || IsQualifierPart(object) ||
            !IsRefersOutside(cls, object) || pTarget->GetObjectConst(object).IsArrayReference())
            continue;
        const int declaration = pTarget->GetLinkedObject(object);
        if (IsSkippedDeclaration(declaration))
            continue;
        auto it = copies.find(declaration);
        if (it == copies.end())
        {
            const int copy = CopyDeclaration(cls, declaration, object, false);
            FixType(copy, false);
            // A declaration of another symbol becomes a plain variable in the class. A delete mark
            // copied from the original is taken off first, so that the copy does not count as a
            // dropped item.
            if (pTarget->GetSymbolId(copy) != OO_SYM_VARIABLE)
            {
                const int marked = mark != -1 ? pTarget->FindChildByValue(copy, mark, OO_SYM_PROPERTY) : -1;
                if (marked != -1)
                    pTarget->DeleteObject(marked);
                SetSymbol(copy, OO_SYM_VARIABLE);
            }
            CStdArray<int> made;
            pTarget->GetSubtreeObjects(copy, TORVA_ORDER_PRE, made, true);
            created.insert(made.begin(), made.end());
            it = copies.emplace(declaration, copy).first;
        }
        // Runs for every reference, not just the one that caused the copy.
        PointAtCopy(object, it->second);
    }
}
