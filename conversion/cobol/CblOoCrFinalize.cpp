// CCblOoCrFinalize: deletion marks and unreachable statements.
#include "conversion/cobol/CblOoCrFinalize.h"

#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "languages/java/OoModel.h"

bool CCblOoCrFinalize::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    // A snapshot: two marks under one object delete it once.
    const CStdArray<int> marks = pTarget->GetValueTable().GetUsersByText(CLegacyOoCrCopybooks::DELETE_MARK);
    for (int mark : marks)
    {
        if (pTarget->IsValidObjectId(mark) && pTarget->GetObjectConst(mark).IsUsed())
            pTarget->DeleteObject(pTarget->GetParent(mark));
    }
    pTarget->RemoveUnreachableCode();
    pTarget->RepairIncludeNodes();
    pTarget->RemoveUnreachableCode();
    return true;
}
