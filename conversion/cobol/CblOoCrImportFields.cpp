// CCblOoCrImportFields: imported fields of COBOL copybook classes, with the
// OCCURS groups of tables.
#include "conversion/cobol/CblOoCrCopybooks.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/java/OoModel.h"

#include <map>

namespace {

using M = CCobolModel;

constexpr const char* kFieldArrayRecordKey = "field_array_record";

} // namespace

bool CCblOoCrImportFields::IsSkippedDeclaration(int declaration) const
{
    const int symbol = GetTargetModel()->GetSymbolId(declaration);
    return symbol == OO_SYM_CLASS || symbol == OO_SYM_METHOD;
}

int CCblOoCrImportFields::FindOccursGroup(int declaration) const
{
    const CTorvaModel* pSource = GetSourceModel();
    int object = pSource->GetParent(GetTargetModel()->GetExternalId(declaration));
    while (pSource->GetSymbolId(object) == M::SYM_VARIABLE &&
           pSource->FindChildBySymbol(object, M::SYM_EXPR_OCCURS) == -1)
        object = pSource->GetParent(object);
    return pSource->GetSymbolId(object) == M::SYM_VARIABLE ? object : -1;
}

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
                copy = ImportGroup(cls, group, object);
            else
            {
                copy = CopyDeclaration(cls, declaration, object, true);
                const int carrier =
                    pSource->GetDataView().FindCarrier(pTarget->GetExternalId(declaration), pSource->GetModelId());
                FixType(copy, carrier != -1 && pSource->GetDataView().GetCarrierConst(carrier).IsGroup());
            }
            CStdArray<int> made;
            pTarget->GetSubtreeObjects(copy, TORVA_ORDER_PRE, made, true);
            created.insert(made.begin(), made.end());
            it = copies.emplace(imported, copy).first;
        }
        if (group != -1 && marked.insert(declaration).second)
        {
            // The item of the table the class uses, under the group's copy.
            const int placed = pTarget->CopyObject(it->second, object, -1, true, false);
            pTarget->CreateValue(placed, CLegacyOoCrCopybooks::DELETE_MARK, OO_SYM_PROPERTY);
            CStdArray<int> made;
            pTarget->GetSubtreeObjects(placed, TORVA_ORDER_PRE, made, true);
            created.insert(made.begin(), made.end());
        }
        PointAtCopy(object, it->second);
    }
}
