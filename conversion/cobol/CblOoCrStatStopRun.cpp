// CCblOoCrStatStopRun: STOP RUN becomes stop().
#include "conversion/cobol/CblOoCrStatStopRun.h"

#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

bool CCblOoCrStatStopRun::Convert()
{
    COoModel* pTarget = GetTargetModel();
    // The users are copied before the loop, since SetSymbol below changes the symbol by which
    // these statements were found.
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_STOP_RUN));
    for (int statement : statements)
    {
        // STOP 'TEXT' holds its literal.
        if (pTarget->GetChildCount(statement) > 0)
            continue;
        pTarget->AddCall(statement, "stop", -1);
        // The statement node stays in its place and now wraps the new call.
        SetSymbol(statement, OO_SYM_STAT_EXPR);
    }
    return true;
}
