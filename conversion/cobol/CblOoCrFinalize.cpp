// CCblOoCrFinalize: deletion marks and unreachable statements.
#include "conversion/cobol/CblOoCrFinalize.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "languages/java/OoModel.h"

#include <utility>
#include <vector>

namespace {

using M = CCobolModel;

} // namespace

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
    // COBOL's CONTINUE and RETURN (of a sort file) share the symbols of
    // Java's jumps, but neither leaves its paragraph: while the unreachable
    // statements go, the ones no rule converted stand as empty statements.
    std::vector<std::pair<int, int>> cobolStatements;
    for (int symbol : {static_cast<int>(OO_SYM_STAT_CONTINUE), static_cast<int>(OO_SYM_STAT_RETURN)})
    {
        for (int statement : pTarget->GetSymbolTable().GetUsers(symbol))
        {
            const int source = pTarget->GetExternalId(statement);
            const int sourceSymbol = source < 0 ? -1 : GetSourceModel()->GetSymbolId(source);
            if (sourceSymbol == M::SYM_STAT_CONTINUE || sourceSymbol == M::SYM_STAT_RETURN)
                cobolStatements.emplace_back(statement, symbol);
        }
    }
    for (const auto& [statement, symbol] : cobolStatements)
        SetSymbol(statement, OO_SYM_STAT_EMPTY);
    pTarget->RemoveUnreachableCode();
    pTarget->RepairIncludeNodes();
    pTarget->RemoveUnreachableCode();
    for (const auto& [statement, symbol] : cobolStatements)
    {
        if (pTarget->IsValidObjectId(statement) && pTarget->GetObjectConst(statement).IsUsed())
            SetSymbol(statement, symbol);
    }
    return true;
}
