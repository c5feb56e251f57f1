#include "languages/jcl/JclModel.h"

#include "model/kernel/TorvaLinkerView.h"
#include "parser/RumaParseTree.h"

const char* const CJclModel::SYMBOL_NAMES[JCL_SYMBOL_COUNT] = {
    "job",           "account",       "condition",         "data",           "dummy",
    "expr::and",     "expr::assign",  "expr::equal",       "expr::greater-equal",
    "expr::greater", "expr::less-equal", "expr::less",     "expr::not-equal", "expr::or",
    "label",         "log-file",      "name",              "operand",        "parm",
    "parms",         "phys-file",     "prep::endincl",     "prep::include-if", "prep::endexcl",
    "prep::exclude-if", "program",    "psb",               "stat::dd",       "stat::else",
    "stat::endif",   "stat::exec",    "stat::if",          "stat::job",      "stat::then",
    "step",          "system-utility", "here-document",    "text::comment",  "stat::proc",
    "stat::pend",    "text::data"};

CJclModel::CJclModel()
{
    SetCaseSensitive(false);
    SetLowerCase(false);
}

CJclModel::CJclModel(const CJclModel& other) : CLangModel(other) {}

CJclModel& CJclModel::operator=(const CJclModel& other)
{
    CLangModel::operator=(other);
    return *this;
}

CJclModel::~CJclModel() = default;

CTorvaModel* CJclModel::CreateModel() const
{
    return new CJclModel();
}

CTorvaModel* CJclModel::Clone() const
{
    CJclModel* p = new CJclModel();
    *p = *this;
    return p;
}

void CJclModel::Clear()
{
    CLangModel::Clear();
    SetCaseSensitive(false);
    SetLowerCase(false);
}

void CJclModel::GetSymbolNames(CStringArray& names) const
{
    for (const char* name : SYMBOL_NAMES)
    {
        bool bFound = false;
        for (int i = 0; i < names.GetSize() && !bFound; ++i)
            bFound = names[i] == name;
        if (!bFound)
            names.Add(CStdString(name));
    }
}

void CJclModel::GetValueNames(CStringArray& names) const
{
    names.Add(CStdString("DFSRRC00"));
}

void CJclModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                 bool bLink)
{
    (void)bLink;
    CLangModel::CreateFromParser(tree, languageIndex, sourcePath, false);
}

bool CJclModel::IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter)
{
    if (!view.IsValidNodeId(node))
        return false;
    const CTorvaNode& n = view.GetNodeConst(node);
    if (bFilter)
        return n.IsDeclaration() && (n.idSym == JCL_SYM_JOB || n.idSym == JCL_SYM_PHYS_FILE);
    return n.IsReference() && !n.HasDeclaration();
}

int CJclModel::GetUnitKind(int object, bool bFlag) const
{
    if (!IsValidObjectId(object))
        return -1;
    const int symbol = GetSymbolId(object);
    if (symbol == JCL_SYM_JOB)
        return 0;
    if (symbol == JCL_SYM_PROGRAM && !bFlag)
        return 0;
    return -1;
}

void CJclModel::GetUnitNodes(CTorvaLinkerView& view, int node, CStdArray<int>& out) const
{
    out.RemoveAll();
    if (view.IsValidNodeId(node) && view.GetNodeConst(node).idSym == JCL_SYM_JOB)
        out.Add(-1);
}

CStdArray<int> CJclModel::UsersOf(int symbol) const
{
    return GetSymbolTable().GetUsers(symbol);
}

void CJclModel::GetPhysFiles(CStdArray<int>& out) const
{
    out = UsersOf(JCL_SYM_PHYS_FILE);
}

void CJclModel::GetDataDefinitions(CStdArray<int>& dataSets, CStdArray<CTorvaHyperLink>& links,
                                   CStdArray<int>& dds) const
{
    dataSets.RemoveAll();
    links.RemoveAll();
    dds.RemoveAll();
    const CStdArray<int> users = UsersOf(JCL_SYM_STAT_DD);
    for (int dd : users)
    {
        const int first = GetFirstChild(dd);
        if (first == -1 || !GetObjectConst(first).HasUplink())
            continue;
        int dataSet = FindChildBySymbol(dd, JCL_SYM_PHYS_FILE);
        if (dataSet == -1)
        {
            CIntArray parms;
            FindChildrenBySymbol(dd, JCL_SYM_PARM, parms, true);
            for (int parm : parms)
            {
                const int name = FindChildBySymbol(parm, JCL_SYM_NAME);
                if (name == -1)
                    continue;
                CStdString keyword = GetValueText(name);
                keyword.MakeUpper();
                if (keyword == "SYSIN" || keyword == "SYSOUT")
                {
                    dataSet = name;
                    break;
                }
            }
        }
        dataSets.Add(dataSet);
        links.Add(GetObjectConst(first).GetUplink());
        dds.Add(dd);
    }
}

bool CJclModel::HasPhysFileDeclaration() const
{
    for (int id : UsersOf(JCL_SYM_PHYS_FILE))
        if (IsDeclaration(id))
            return true;
    return false;
}

void CJclModel::BuildPhysFileDataView(CLangDataView& view) const
{
    if (!HasPhysFileDeclaration())
        return;
    view.Reset();
    for (int id : UsersOf(JCL_SYM_PHYS_FILE))
        view.AddCarrier(GetObjectConst(id), 0, -1);
    for (int c = 1; c < view.GetCarrierCount(); ++c)
    {
        CLangDataCarrier& carrier = view.GetCarrier(c);
        carrier.nAlignment = 8;
        carrier.nArraySize = 1;
        carrier.iAddrAbs = 0;
        carrier.iAddrRel = 0;
        carrier.nLength = PHYS_FILE_LENGTH;
        carrier.nLengthLog = PHYS_FILE_LENGTH;
    }
}

void CJclModel::AssignCarrierOffsets(CLangDataView& view)
{
    int address = 0;
    for (int c = 1; c < view.GetCarrierCount(); ++c)
    {
        CLangDataCarrier& carrier = view.GetCarrier(c);
        carrier.iAddrAbs = address;
        address += carrier.nLength;
    }
}
