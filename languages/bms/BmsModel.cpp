/*
 * Builds, copies and clears models of BMS map sets on top of the general language model, with
 * linking switched off during the build. Case options, name merging and carrier offsets are
 * handled by static helpers of CJclModel. Construction and Clear both end by switching the case
 * options off, so a cleared model starts like a new one.
 */
#include "languages/bms/BmsModel.h"

#include "languages/jcl/JclModel.h"
#include "model/kernel/TorvaLinkerView.h"

// The enum in the header expands the same BmsSymbols.def, so a symbol id is the index of its name
// here.
const char* const CBmsModel::SYMBOL_NAMES[BMS_SYMBOL_COUNT] = {
#define BMS_SYMBOL(id, text) text,
#include "languages/bms/BmsSymbols.def"
#undef BMS_SYMBOL
};

// Saved models hold ids into this list: its length is fixed.
static_assert(BMS_SYMBOL_COUNT == 49, "the BMS vocabulary has 49 symbols");

CBmsModel::CBmsModel()
{
    CJclModel::SetCaseOptionsOff(*this);
}

CBmsModel::CBmsModel(const CBmsModel& other) : CLangModel(other) {}

CBmsModel& CBmsModel::operator=(const CBmsModel& other)
{
    CLangModel::operator=(other);
    return *this;
}

CBmsModel::~CBmsModel() = default;

CTorvaModel* CBmsModel::CreateModel() const
{
    return new CBmsModel();
}

CTorvaModel* CBmsModel::Clone() const
{
    CBmsModel* p = new CBmsModel();
    *p = *this;
    return p;
}

void CBmsModel::Clear()
{
    CLangModel::Clear();
    CJclModel::SetCaseOptionsOff(*this);
}

void CBmsModel::GetSymbolNames(CStringArray& names) const
{
    CJclModel::AddMissingNames(SYMBOL_NAMES, BMS_SYMBOL_COUNT, names);
}

void CBmsModel::GetValueNames(CStringArray& names) const
{
    (void)names;
}

void CBmsModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                 bool bLink)
{
    (void)bLink;
    CLangModel::CreateFromParser(tree, languageIndex, sourcePath, false);
}

bool CBmsModel::IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter)
{
    (void)view;
    (void)node;
    (void)bFilter;
    return false;
}

int CBmsModel::GetUnitKind(int object, bool bFlag)
{
    // The id is checked before the symbol is read, so an invalid object gives -1 like one that is
    // no map.
    return bFlag && IsValidObjectId(object) && GetSymbolId(object) == BMS_SYM_MAP ? 0 : -1;
}

void CBmsModel::GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners)
{
    // Emptied before the view is tested, so a null view leaves no owners from an earlier call.
    owners.RemoveAll();
    if (pLinkerView != nullptr)
        GetUnitNodes(*pLinkerView, node, owners);
}

void CBmsModel::GetUnitNodes(CTorvaLinkerView& view, int node, CStdArray<int>& out) const
{
    out.RemoveAll();
    if (view.IsValidNodeId(node) && view.GetNodeConst(node).idSym == BMS_SYM_MAP)
        out.Add(-1);
}

void CBmsModel::AssignCarrierOffsets(CLangDataView& view)
{
    CJclModel::AssignCarrierOffsets(view);
}
