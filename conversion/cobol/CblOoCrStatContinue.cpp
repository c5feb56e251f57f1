// CCblOoCrStatContinue: CONTINUE statements are deleted, except in the
// branches of an EVALUATE.
#include "conversion/cobol/CblOoCrStatContinue.h"

#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

// Deletes the CONTINUE statements still in use, except those in a code block directly under a
// WHEN. WHEN OTHER has a symbol of its own, so a CONTINUE there is deleted too.
bool CCblOoCrStatContinue::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(CCobolModel::SYM_STAT_CONTINUE);
    if (pTarget == nullptr || symbol == -1)
        return true;
    const int when = GetSymbolId(CCobolModel::SYM_WHEN);
    // The users are copied first, so the loop does not depend on a list that the deletions may
    // change.
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(symbol);
    for (int statement : statements)
    {
        if (!pTarget->GetObjectConst(statement).IsUsed())
            continue;
        const int block = pTarget->GetParent(statement);
        if (pTarget->GetSymbolId(block) == OO_SYM_CODE_BLOCK && pTarget->GetSymbolId(pTarget->GetParent(block)) == when)
            continue;
        pTarget->DeleteObject(statement);
    }
    return true;
}
