// CCblOoCrParms and CCblOoCrDynAnnotations: the Param annotations of the
// USING items and the string arguments of the annotations that name fields.
#include "conversion/cobol/CblOoCrParms.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/java/OoModel.h"

#include <set>

namespace {

using M = CCobolModel;

// The sub-object of an annotation that holds its argument (0 is its type).
constexpr int kArgumentPosition = 1;

} // namespace

// ============================================================================
// CCblOoCrParms
// ============================================================================

bool CCblOoCrParms::Convert()
{
    // Each formal of the USING phrase is linked to the field it names; that field gets the
    // annotation, and then the formal goes.
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    const int formalSymbol = GetSymbolId(M::SYM_PARM_FORMAL);
    const CStdString param = Parm().GetInterfaceName("param", false);
    const CStdArray<int> divisions = pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_DIVISION_PROCEDURE));
    for (int division : divisions)
    {
        CStdArray<int> formals;
        pTarget->FindChildrenBySymbol(division, formalSymbol, formals, true);
        for (int j = 0; j < formals.GetSize(); ++j)
        {
            const int field = pTarget->GetLinkedObject(pTarget->GetFirstChild(formals[j]));
            // The number comes from the place in the phrase, not from a count of annotated fields:
            // if B's field was dropped from USING A B C, A still gets 1 and C gets 3.
            if (field >= 0 && pTarget->IsValidObjectId(field) && pTarget->GetObjectConst(field).IsUsed())
                pTarget->AddIntLiteral(pTarget->AddAnnotation(field, param, -1), j + 1, -1);
            pTarget->DeleteObject(formals[j]);
        }
    }
    return true;
}

// ============================================================================
// CCblOoCrDynAnnotations
// ============================================================================

bool CCblOoCrDynAnnotations::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    // All users are gathered before the first change, because the loop below deletes objects and
    // adds new ones.
    CStdArray<int> users;
    for (const char* key : {"redefine", "import", "file_status"})
        users.Append(pTarget->GetValueTable().GetUsersByText(Parm().GetInterfaceName(key, false)));
    // An annotation names itself once; the text may stand in it elsewhere too.
    std::set<int> done;
    for (int user : users)
    {
        // An earlier round may have deleted this user together with an argument.
        if (!pTarget->IsValidObjectId(user) || pTarget->GetObjectConst(user).IsUnused())
            continue;
        const int annotation = pTarget->FindAncestorBySymbol(user, OO_SYM_ANNOTATION);
        const int argument = pTarget->GetChild(annotation, kArgumentPosition);
        // The annotation is noted as done once it proves to have an argument. Without the set, a
        // second hit in it would convert the new literal again.
        if (annotation == -1 || argument == -1 || !done.insert(annotation).second)
            continue;
        // The name has to be read before the argument is deleted.
        const CStdString name = GetDottedName(argument);
        pTarget->DeleteObject(argument);
        pTarget->AddStringLiteral(annotation, name, -1);
    }
    return true;
}

CStdString CCblOoCrDynAnnotations::GetDottedName(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget->GetSymbolId(object) == OO_SYM_OP_ACCESS)
        return GetDottedName(pTarget->GetChild(object, 0)) + "." + GetDottedName(pTarget->GetChild(object, 1));
    const CStdString text = pTarget->GetValueText(object);
    return pTarget->GetValueId(object) < 0 ? CStdString("???") : text;
}
