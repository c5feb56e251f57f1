/*
 * Builds the language model of a JCL member from its parse tree and answers later queries about
 * its data sets, DD statements and units. CreateFromParser lets the base class create the objects
 * and then adds the IMS programs and in-stream procedures, which are found among those objects.
 * The data set and DD lookups start from UsersOf, which lists the objects of one symbol, and go on
 * to their sub-objects. The node and unit methods sort objects by symbol id for linking, and the
 * data view methods lay the data sets out as carriers.
 */
#include "languages/jcl/JclModel.h"

#include "model/kernel/TorvaLinkerView.h"
#include "parser/RumaParseTree.h"

// Expanded from the same list as the JCL_SYM_ ids, so the text at index i names symbol id i; a new
// order in the list would change the meaning of ids in saved models.
const char* const CJclModel::SYMBOL_NAMES[JCL_SYMBOL_COUNT] = {
#define JCL_SYMBOL(id, text) text,
#include "languages/jcl/JclSymbols.def"
#undef JCL_SYMBOL
};

namespace {

const char* const VALUE_NAMES[JCL_VALUE_COUNT] = {
#define JCL_VALUE(id, text) text,
#include "languages/jcl/JclValues.def"
#undef JCL_VALUE
};

} // namespace

// Saved models hold ids into these lists: their lengths are fixed.
static_assert(JCL_SYMBOL_COUNT == 41 && JCL_VALUE_COUNT == 1, "the JCL vocabulary has 41 symbols and 1 value");

CJclModel::CJclModel()
{
    SetCaseOptionsOff(*this);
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
    // Comes after the base class has cleared, so that both options end up off whatever the base
    // leaves in them.
    SetCaseOptionsOff(*this);
}

void CJclModel::SetCaseOptionsOff(CLangModel& model)
{
    model.SetCaseSensitive(false);
    model.SetLowerCase(false);
}

// The size of names is read afresh for each symbol, so a text that occurs twice in symbols is
// added once. Names already present keep their place.
void CJclModel::AddMissingNames(const char* const* symbols, int count, CStringArray& names)
{
    for (int k = 0; k < count; ++k)
    {
        bool bFound = false;
        for (int i = 0; i < names.GetSize() && !bFound; ++i)
            bFound = names[i] == symbols[k];
        if (!bFound)
            names.Add(CStdString(symbols[k]));
    }
}

void CJclModel::GetSymbolNames(CStringArray& names) const
{
    AddMissingNames(SYMBOL_NAMES, JCL_SYMBOL_COUNT, names);
}

// Appends without looking for duplicates, unlike GetSymbolNames: a second call on the same array
// adds the names again.
void CJclModel::GetValueNames(CStringArray& names) const
{
    for (const char* text : VALUE_NAMES)
        names.Add(CStdString(text));
}

void CJclModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                 bool bLink)
{
    (void)bLink;
    CLangModel::CreateFromParser(tree, languageIndex, sourcePath, false);
    // Both steps find their statements through the symbol table, so they have to follow the base
    // class call that builds the objects.
    AddImsPrograms();
    AddInStreamProcedures();
}

void CJclModel::AddInStreamProcedures()
{
    if (UsersOf(JCL_SYM_STAT_JOB).IsEmpty())
        return;
    // The loop runs over a copy of the user list, so the objects created in its body do not
    // disturb it.
    for (int proc : UsersOf(JCL_SYM_STAT_PROC))
    {
        const int label = FindChildBySymbol(proc, JCL_SYM_LABEL);
        if (label == -1)
            continue;
        CStdString name = GetValueText(label);
        name.MakeUpper();
        if (name.IsEmpty())
            continue;
        // The token range is copied into plain integers before anything is created, so nothing
        // depends on this reference once the model has grown. The declaration and its identifier
        // both take the range of the label, which is where the name stands in the text.
        const CTorvaObject& from = GetObjectConst(label);
        const int first = from.GetTokenBegin();
        const int last = from.GetTokenEnd();
        const int declaration = CreateDeclaration(proc, JCL_SYM_JOB, -1, 0);
        if (declaration == -1)
            continue;
        GetObject(declaration).SetTokenRange(first, last);
        const int identifier = CreateIdentifier(declaration, name, JCL_SYM_NAME);
        if (identifier != -1)
            GetObject(identifier).SetTokenRange(first, last);
    }
}

void CJclModel::AddImsPrograms()
{
    // A copy is needed here: the loop creates further "program" references, which would otherwise
    // join the list being walked.
    const CStdArray<int> programs = UsersOf(JCL_SYM_PROGRAM);
    for (int program : programs)
    {
        if (GetValueId(program) != JCL_VAL_DFSRRC00 || !IsReference(program))
            continue;
        const int exec = GetParent(program);
        CIntArray parms;
        FindChildrenBySymbol(exec, JCL_SYM_PARM, parms, true);
        for (int parm : parms)
        {
            if (GetChildValueText(parm, JCL_SYM_NAME).CompareNoCase("PARM") != 0)
                continue;
            // The operands of PARM='DLI,PGM,PSB' or PARM=(DLI,PGM,PSB).
            CStdArray<CStdString> items;
            int source = FindChildBySymbol(parm, JCL_SYM_OPERAND);
            if (source != -1)
            {
                CStdString text = GetValueText(source);
                text.TrimChar('\'');
                int start = 0;
                // The end of the text counts as a comma, so the last item is added too.
                // 'DLI,PGM1,PSB1' gives three items, and 'DLI,,PSB1' gives an empty second one,
                // which keeps the PSB at index 2.
                for (int i = 0; i <= text.GetLength(); ++i)
                    if (i == text.GetLength() || text[i] == ',')
                    {
                        items.Add(text.Mid(start, i - start));
                        start = i + 1;
                    }
            }
            else if ((source = FindChildBySymbol(parm, JCL_SYM_PARMS)) != -1)
            {
                CIntArray operands;
                FindChildrenBySymbol(source, JCL_SYM_OPERAND, operands, true);
                for (int operand : operands)
                    items.Add(GetValueText(operand));
            }
            // A PARM with neither a single operand nor a list names nothing, and the step is left
            // as it is.
            if (source == -1)
                break;
            const CTorvaObject& from = GetObjectConst(source);
            const int first = from.GetTokenBegin();
            const int last = from.GetTokenEnd();
            // New objects go right behind the DFSRRC00 reference. If that is child 0, the program
            // becomes child 1 and the PSB child 2; without a program name the PSB takes position
            // 1.
            int position = GetChildIndex(program) + 1;
            if (items.GetSize() > 1 && !items[1].IsEmpty())
            {
                const int id = CreateReference(exec, items[1], JCL_SYM_PROGRAM, -1, position++);
                if (id != -1)
                    GetObject(id).SetTokenRange(first, last);
            }
            if (items.GetSize() > 2 && !items[2].IsEmpty())
            {
                const int id = CreateValue(exec, items[2], JCL_SYM_PSB, -1, position);
                if (id != -1)
                    GetObject(id).SetTokenRange(first, last);
            }
            // Only the first PARM keyword of the step is read.
            break;
        }
    }
}

// With the filter on, the job and data set declarations that others can link to are relevant; with
// it off, the references still waiting for a declaration.
bool CJclModel::IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter)
{
    if (!view.IsValidNodeId(node))
        return false;
    const CTorvaNode& n = view.GetNodeConst(node);
    if (bFilter)
        return n.IsDeclaration() && (n.idSym == JCL_SYM_JOB || n.idSym == JCL_SYM_PHYS_FILE);
    return n.IsReference() && !n.HasDeclaration();
}

int CJclModel::GetUnitKind(int object, bool bFlag)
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

void CJclModel::GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners)
{
    owners.RemoveAll();
    if (pLinkerView != nullptr)
        GetUnitNodes(*pLinkerView, node, owners);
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

// The three arrays run in parallel: entry i of each belongs to the same DD statement. A DD without
// a first sub-object or an uplink is left out of all three.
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
        // A data set object wins. Without one, the first SYSIN or SYSOUT keyword stands in for it
        // through its "name" object, and if there is none either, -1 is stored to keep the arrays
        // in step.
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
    // Without a declaration the view is left untouched, not even reset. With one, references get
    // carriers as well as declarations.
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

// Places the carriers from index 1 on end to end by their lengths: three of length 640 start at 0,
// 640 and 1280. The lengths must therefore be set first, as BuildPhysFileDataView does.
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
