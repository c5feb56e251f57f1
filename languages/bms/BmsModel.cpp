#include "languages/bms/BmsModel.h"

#include "languages/jcl/JclModel.h"
#include "model/kernel/TorvaLinkerView.h"

const char* const CBmsModel::SYMBOL_NAMES[BMS_SYMBOL_COUNT] = {
    "map",             "source",          "name",            "end-map",        "content",
    "attrib::length",  "length",          "attrib::occurs",  "times",          "attrib::pos",
    "row",             "attrib::size",    "attrib::attrb",   "attrib::base",   "attrib::color",
    "attrib::column",  "attrib::ctrl",    "attrib::cursloc", "attrib::data",   "attrib::dsatts",
    "attrib::extatt",  "attrib::header",  "attrib::hilight", "attrib::initial", "attrib::justify",
    "attrib::lang",    "attrib::line",    "attrib::mapatts", "attrib::mode",   "attrib::obfmt",
    "attrib::picin",   "attrib::picout",  "attrib::storage", "attrib::suffix", "attrib::term",
    "attrib::tioapfx", "attrib::ttrb",    "attrib::type",    "attrib::ps",     "lit::word",
    "word",            "lit::integer",    "integer",         "lit::string",    "string",
    "screen",          "field",           "static",          "column"};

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
    return bFlag && IsValidObjectId(object) && GetSymbolId(object) == BMS_SYM_MAP ? 0 : -1;
}

void CBmsModel::GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners)
{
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
