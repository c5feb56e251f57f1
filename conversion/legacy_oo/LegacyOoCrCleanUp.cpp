// The class clean-up rules.
#include "conversion/legacy_oo/LegacyOoCrCleanUp.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"
#include "model/kernel/TorvaCompareSpec.h"

bool CLegacyOoCrDeleteObsoleteClasses::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    // Held as a copy, because the deletions in the loop remove users of this very value.
    const CStdArray<int> marks = pTarget->GetValueTable().GetUsersByText(DELETE_MARK);
    for (int mark : marks)
    {
        // The mark is a child of the class, so its parent is what goes. Deleting one class can
        // take the marks of classes nested in it along, hence the check of each id.
        if (pTarget->IsValidObjectId(mark) && pTarget->GetObjectConst(mark).IsUsed())
            pTarget->DeleteObject(pTarget->GetParent(mark));
    }
    return true;
}

bool CLegacyOoCrRemoveEmptyIncludes::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(LEGACY_SYM_INCLUDE);
    if (pTarget == nullptr || symbol == -1)
        return true;
    for (int wrapper : pTarget->GetSymbolTable().GetUsers(symbol))
        RemoveIfEmpty(wrapper);
    return true;
}

bool CLegacyOoCrRemoveEmptyIncludes::StandsForInclude(int variable, const CStdString& annotation,
                                                      const CStdString& method) const
{
    const COoModel* pTarget = GetTargetModel();
    // One annotation is compared, with its name read two levels below it. If that is another
    // annotation, the initialiser still decides.
    const int first = pTarget->FindChildBySymbol(variable, OO_SYM_ANNOTATION);
    if (first != -1 && pTarget->GetValueText(pTarget->GetFirstChild(pTarget->GetFirstChild(first))) == annotation)
        return true;
    const int init = pTarget->FindChildBySymbol(variable, OO_SYM_EXPR_INIT);
    const int call = pTarget->FindChildBySymbol(init, OO_SYM_OP_CALL);
    return call != -1 && pTarget->GetValueText(pTarget->GetFirstChild(call)) == method;
}

bool CLegacyOoCrRemoveEmptyIncludes::RemoveIfEmpty(int wrapper)
{
    COoModel* pTarget = GetTargetModel();
    if (!pTarget->IsValidObjectId(wrapper) || !pTarget->GetObjectConst(wrapper).IsUsed())
        return false;
    // Must be the name CLegacyOoCrCopybooks gives the annotation when it creates the member, so
    // both rules ask the parameters for the same key.
    const CStdString annotation = Parm().GetInterfaceName("include", false);
    const CStdString method = Parm().GetMethodName("include");
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, OO_SYM_CLASS);
    const int cls = pTarget->FindObject(pattern, wrapper);
    // A wrapper without a class, or whose class still has something in its body, is kept.
    if (cls == -1 || pTarget->GetChildCount(pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK)) > 0)
        return false;
    CTorvaModel::CIntArray users;
    pTarget->GetDownlinks(cls, users, true);
    for (int user : users)
    {
        const int variable = pTarget->FindAncestorBySymbol(user, OO_SYM_VARIABLE);
        // Several references can lie in one variable, for instance in its type and its
        // initialiser; once the first has deleted the variable, the others must pass over it.
        if (variable != -1 && pTarget->GetObjectConst(variable).IsUsed() &&
            StandsForInclude(variable, annotation, method))
            pTarget->DeleteObject(variable);
    }
    pTarget->DeleteObject(wrapper);
    return true;
}
