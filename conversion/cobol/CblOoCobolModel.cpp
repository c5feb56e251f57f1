// CCblOoCobolModel: vocabulary, build and the queries of the conversion.
#include "conversion/cobol/CblOoCobolModel.h"

#include "languages/cobol/CobolPicture.h"

namespace {

constexpr const char* kAppendedValues[] = {
#define CBL_OO_VALUE(id, text) text,
#include "conversion/cobol/CblOoCobolValues.def"
#undef CBL_OO_VALUE
};

// The currency sign the PICTURE analysis of the conversion assumes.
constexpr char kCurrencySign = '$';

} // namespace

CCblOoCobolModel::CCblOoCobolModel()
{
    CCblOoCobolModel::Clear();
}

CCblOoCobolModel::~CCblOoCobolModel() = default;

CTorvaModel* CCblOoCobolModel::CreateModel() const
{
    auto* pModel = new CCblOoCobolModel();
    pModel->SetLanguageValue(GetLanguageValue());
    pModel->SetCompSizeMode(GetCompSizeMode());
    return pModel;
}

CTorvaModel* CCblOoCobolModel::Clone() const
{
    return new CCblOoCobolModel(*this);
}

void CCblOoCobolModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                        bool bLink)
{
    CCobolModel::CreateFromParser(tree, languageIndex, sourcePath, bLink);
    ExpandAbbreviatedConditions();
}

void CCblOoCobolModel::GetSymbolNames(CStringArray& names) const
{
    CCobolModel::GetSymbolNames(names);
    names.Add("replace-all");
}

void CCblOoCobolModel::GetValueNames(CStringArray& names) const
{
    CCobolModel::GetValueNames(names);
    for (const char* text : kAppendedValues)
        names.Add(text);
}

// ============================================================================
// COMPUTE operands and carriers
// ============================================================================

int CCblOoCobolModel::GetComputeKind(int object) const
{
    switch (GetSymbolId(object))
    {
    case SYM_EXPR_ADD:
    case SYM_EXPR_MULTIPLY:
    case SYM_EXPR_SUBTRACT:
        return GetComputeKind(GetChild(object, 0));
    case SYM_EXPR_DIVIDE:
    case SYM_LIT_REAL:
        return COMPUTE_DECIMAL;
    case SYM_LIT_INTEGER:
        return COMPUTE_INT;
    case SYM_LIT_STRING:
    case SYM_OP_SUBSTRING:
        return COMPUTE_TEXT;
    case SYM_LIT_CONSTANT:
    {
        const CStdString value = GetValueText(GetChild(object, 0));
        if (value == "SPACE" || value == "SPACES")
            return COMPUTE_TEXT;
        if (value == "ZERO" || value == "ZEROES")
            return COMPUTE_INT;
        return COMPUTE_UNKNOWN;
    }
    default:
        return GetDataComputeKind(object);
    }
}

int CCblOoCobolModel::GetDataComputeKind(int object) const
{
    const int item = IsReference(object) ? GetLinkedObject(object) : -1;
    if (item == -1 || GetSymbolId(item) != SYM_VARIABLE)
        return COMPUTE_UNKNOWN;
    if (GetSymbolId(GetParent(item)) == SYM_EXPR_INDEXED)
        return COMPUTE_INT;
    const int picture = FindChildBySymbol(item, SYM_PICTURE);
    if (picture != -1)
    {
        CCobolPicture analysis;
        analysis.Analyse(GetValueText(picture), GetDecimalPointMode(), kCurrencySign);
        if (analysis.iCategory != CCobolPicture::CATEGORY_NUMERIC)
            return COMPUTE_TEXT;
        if (analysis.nDecimals > 0)
            return COMPUTE_DECIMAL;
        return analysis.nLength > MAX_INT_DIGITS ? COMPUTE_LONG : COMPUTE_INT;
    }
    const CStdString usage = GetChildValueText(item, SYM_TYPE);
    if (usage == "computational-1")
        return COMPUTE_FLOAT;
    if (usage == "computational-2")
        return COMPUTE_DOUBLE;
    if (usage == "native-2")
        return COMPUTE_INT;
    return COMPUTE_UNKNOWN;
}

int CCblOoCobolModel::FindCarrierOfObject(int object)
{
    const int item = IsReference(object) ? GetLinkedObject(object) : object;
    return item == -1 ? -1 : GetDataView().FindCarrier(item, GetModelId());
}

int CCblOoCobolModel::GetCarrierClass(int carrier) const
{
    return carrier >= 0 && carrier < m_aCarrierClasses.GetSize() ? m_aCarrierClasses[carrier] : -1;
}

bool CCblOoCobolModel::IsSignedItem(int carrier)
{
    const int item = GetDataView().GetCarrierConst(carrier).idObj;
    const CStdString picture = GetChildValueText(item, SYM_PICTURE);
    return picture.StartsWith("S") || picture.StartsWith("-");
}

// ============================================================================
// Control flow
// ============================================================================

bool CCblOoCobolModel::IsJumpStatement(int statement) const
{
    switch (GetSymbolId(statement))
    {
    case SYM_STAT_GOTO:
    case SYM_STAT_EXIT:
    case SYM_STAT_EXIT_PROGRAM:
    case SYM_STAT_GO_BACK:
    case SYM_STAT_STOP_RUN:
        return true;
    default:
        return false;
    }
}

bool CCblOoCobolModel::IsExitParagraph(int paragraph) const
{
    return GetSymbolId(paragraph) == SYM_PARAGRAPH && GetChildCount(paragraph) == 2 &&
           GetSymbolId(GetChild(paragraph, 0)) == SYM_NAME && GetSymbolId(GetChild(paragraph, 1)) == SYM_STAT_EXIT;
}

bool CCblOoCobolModel::IsExitParagraphStatement(int statement) const
{
    if (GetSymbolId(statement) != SYM_STAT_EXIT)
        return false;
    const CTorvaObject& object = GetObjectConst(statement);
    const CRumaTokElm* pLast = GetToken(object.GetTokenEnd());
    if (object.GetTokenEnd() <= object.GetTokenBegin() || pLast == nullptr || pLast->iOffset < 0)
        return false;
    return GetTokenStream().strText.Mid(pLast->iOffset, pLast->nLength).CompareNoCase("PARAGRAPH") == 0;
}

bool CCblOoCobolModel::EndsProgramWithoutJump(int procedure) const
{
    int last = -1;
    for (int child : GetObjectConst(procedure).GetSubObjects())
    {
        const int symbol = GetSymbolId(child);
        if (symbol == SYM_PARAGRAPH)
            break;
        CStdArray<int> jumps;
        for (int jump : {SYM_STAT_GOTO, SYM_STAT_EXIT_SECTION, SYM_STAT_EXIT})
        {
            if (symbol == jump || FindDescendantsBySymbol(child, jump, jumps, true) > 0)
                return false;
        }
        last = child;
    }
    // A PERFORM that ends the program might reach its end by a jump.
    return last != -1 && GetSymbolId(last) != SYM_STAT_PERFORM && IsTerminatingStatement(last);
}

bool CCblOoCobolModel::IsTerminatingStatement(int statement) const
{
    std::set<int> open;
    return IsTerminating(statement, open);
}

bool CCblOoCobolModel::EndsWithTerminatingStatement(int object) const
{
    std::set<int> open;
    return EndsWithTerminating(object, open);
}

bool CCblOoCobolModel::EndsProgram(int procedure) const
{
    std::set<int> open;
    return Ends(procedure, open);
}

bool CCblOoCobolModel::IsTerminating(int statement, std::set<int>& open) const
{
    switch (GetSymbolId(statement))
    {
    case SYM_EXEC_CICS:
    {
        const int command = GetSymbolId(GetFirstChild(statement));
        return command == SYM_CICS_STAT_RETURN || command == SYM_CICS_XCTL;
    }
    case SYM_STAT_EXIT_PROGRAM:
    case SYM_STAT_GO_BACK:
    case SYM_STAT_STOP_RUN:
        return true;
    case SYM_STAT_PERFORM:
    {
        const int through = FindChildBySymbol(statement, SYM_THROUGH);
        if (through == -1)
            return Ends(GetLinkedObject(GetFirstChild(statement)), open);
        const int last = GetLinkedObject(GetFirstChild(through));
        return Ends(IsExitParagraph(last) ? GetPreviousSibling(last) : last, open);
    }
    default:
        return false;
    }
}

bool CCblOoCobolModel::EndsWithTerminating(int object, std::set<int>& open) const
{
    const int n = GetChildCount(object);
    return n > 0 && IsTerminating(GetChild(object, n - 1), open);
}

bool CCblOoCobolModel::Ends(int procedure, std::set<int>& open) const
{
    if (procedure == -1 || GetChildCount(procedure) == 0 || !open.insert(procedure).second)
        return false;
    bool bEnds = false;
    if (GetSymbolId(procedure) == SYM_PARAGRAPH)
        bEnds = EndsWithTerminating(procedure, open);
    else if (GetSymbolId(procedure) == SYM_SECTION)
        bEnds = EndsSection(procedure, open);
    open.erase(procedure);
    return bEnds;
}

bool CCblOoCobolModel::EndsSection(int section, std::set<int>& open) const
{
    CStdArray<int> paragraphs;
    FindChildrenBySymbol(section, SYM_PARAGRAPH, paragraphs, true);
    if (paragraphs.IsEmpty())
        return EndsWithTerminating(section, open);
    const int first = paragraphs[0];
    if (IsTerminating(GetPreviousSibling(first), open) || EndsWithTerminating(first, open))
        return true;
    int last = paragraphs[paragraphs.GetSize() - 1];
    if (IsExitParagraph(last) && paragraphs.GetSize() > 1)
        last = GetPreviousSibling(last);
    return last != first && EndsWithTerminating(last, open);
}

bool CCblOoCobolModel::EndsWithGoTo(int statement) const
{
    const int symbol = GetSymbolId(statement);
    // GO TO ... DEPENDING ON falls through when its index is out of range.
    if (symbol == SYM_STAT_GOTO)
        return FindChildBySymbol(statement, SYM_DEPENDING) == -1;
    if (symbol != SYM_STAT_IF)
        return false;
    const int thenBlock = FindChildBySymbol(FindChildBySymbol(statement, SYM_THEN), SYM_CODE_BLOCK);
    const int elseBlock = FindChildBySymbol(FindChildBySymbol(statement, SYM_ELSE), SYM_CODE_BLOCK);
    const int thenCount = GetChildCount(thenBlock);
    const int elseCount = GetChildCount(elseBlock);
    return thenCount > 0 && elseCount > 0 && EndsWithGoTo(GetChild(thenBlock, thenCount - 1)) &&
           EndsWithGoTo(GetChild(elseBlock, elseCount - 1));
}
