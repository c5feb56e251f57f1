// CCblOoCrConstZero: ZERO compared with numbers becomes 0.
#include "conversion/cobol/CblOoCrConstZero.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

// Accepts the three COBOL spellings in any case. Other figurative constants, such as SPACES, fail
// here and are left untouched by ConvertZero.
bool IsZeroText(const CStdString& text)
{
    return text.CompareNoCase("ZERO") == 0 || text.CompareNoCase("ZEROS") == 0 || text.CompareNoCase("ZEROES") == 0;
}

} // namespace

// A missing target model or an unmapped symbol counts as nothing to do, not as a failure.
bool CCblOoCrConstZero::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_LIT_CONSTANT);
    if (pTarget == nullptr || symbol == -1)
        return true;
    for (int constant : pTarget->GetSymbolTable().GetUsers(symbol))
        ConvertZero(constant);
    return true;
}

// The target operand is followed back to its source object by external id, then to the item it
// links to, whose data carrier knows whether it is a group. An operand with no carrier counts as
// no group.
bool CCblOoCrConstZero::IsGroupOperand(int operand) const
{
    CLangModel* pSource = GetSourceLangModel();
    const COoModel* pTarget = GetTargetModel();
    if (pSource == nullptr || operand == -1)
        return false;
    const int external = pTarget->GetExternalId(operand);
    const int item = pSource->GetLinkedObject(external);
    const int carrier = pSource->GetDataView().FindCarrier(item, pSource->GetModelId());
    return carrier != -1 && pSource->GetDataView().GetCarrierConst(carrier).IsGroup();
}

// Each early return leaves the constant figurative; whatever passes all the tests becomes 0.
void CCblOoCrConstZero::ConvertZero(int constant)
{
    COoModel* pTarget = GetTargetModel();
    const int value = pTarget->GetFirstChild(constant);
    if (!IsZeroText(pTarget->GetValueText(value)))
        return;
    CLegacyOoTypeEvaluator& types = Parm().GetTypeEvaluator();
    const int parent = pTarget->GetParent(constant);
    // A class condition (X IS ZERO) is no comparison.
    if (HasSourceSymbol(parent, M::SYM_EXPR_IS) || HasSourceSymbol(parent, M::SYM_EXPR_IS_NOT))
        return;
    if (HasSourceSymbol(parent, M::SYM_EXPR_EQUAL) || HasSourceSymbol(parent, M::SYM_EXPR_NOT_EQUAL))
    {
        // Picks the other side of the comparison: in ZERO = WS-N the constant is child 0, so child
        // 1 is tested; in WS-N = ZERO it is child 0.
        const int other = pTarget->GetChild(parent, pTarget->GetChild(parent, 0) == constant ? 1 : 0);
        // Against character data COBOL compares ZERO as a run of "0" characters as long as the
        // operand, which the number 0 would not express.
        if (types.GetTargetType(other) == EXPR_TYPE_STRING || IsGroupOperand(other))
            return;
    }
    else if (HasSourceSymbol(parent, M::SYM_CONDITION))
    {
        const int grandparent = pTarget->GetParent(pTarget->GetParent(parent));
        const int operand = pTarget->GetFirstChild(pTarget->GetFirstChild(grandparent));
        if (types.GetTargetType(operand) == EXPR_TYPE_STRING)
            return;
    }
    if (HasSourceSymbol(pTarget->GetParent(parent), M::SYM_STAT_MOVE))
        return;
    // The literal and the value below it change together, so symbol and text agree. Target symbols
    // are mapped through GetSymbolId, while the source model takes the COBOL symbols directly.
    pTarget->SetSymbolAndLinked(constant, GetSymbolId(M::SYM_LIT_INTEGER));
    pTarget->SetSymbolAndLinked(value, GetSymbolId(M::SYM_INTEGER));
    pTarget->SetValueTextAndLinked(value, "0");
    // The source model follows, for the same ids.
    CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return;
    pSource->SetSymbolAndLinked(constant, M::SYM_LIT_INTEGER);
    pSource->SetSymbolAndLinked(value, M::SYM_INTEGER);
    pSource->SetValueTextAndLinked(value, "0");
}
