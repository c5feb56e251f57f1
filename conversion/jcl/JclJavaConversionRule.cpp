// CJclJavaConversionRule: what the two JCL job writers read and write alike.
#include "conversion/jcl/JclJavaConversionRule.h"

#include "languages/java/JavaRuntime.h"
#include "languages/jcl/JclInStreamData.h"
#include "languages/jcl/JclModel.h"
#include "conversion/jcl/JclStatementReader.h"
#include "preprocessor/QuarnIndexMap.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A record the runtime's card files leave out.
constexpr const char* kAuxRecord = "__*AUX*__";
// The resource of an index map that is the member itself.
constexpr int kMemberResource = 0;
// The longest number written as an int literal (more digits may not fit).
constexpr int kMaxIntDigits = 9;
// The statement no writer converts, by its symbol's text (the JCL
// vocabulary does not list it: the model interns it as it meets it).
constexpr const char* kSetSymbol = "stat::set";

// The start of the line after the one at the position (the text's end for
// the last line).
int NextLineStart(const CStdString& text, int at)
{
    const int nl = text.Find('\n', at);
    return nl < 0 ? text.GetLength() : nl + 1;
}

} // namespace

CJclJavaConversionRule::~CJclJavaConversionRule() = default;

CStdString CJclJavaConversionRule::WithoutApostrophes(const CStdString& text)
{
    const int n = text.GetLength();
    if (n >= 3 && text[0] == '\'' && text[n - 1] == '\'')
        return text.Mid(1, n - 2);
    return text;
}

CStdString CJclJavaConversionRule::BesideRuntimeTypes(const CStdString& className)
{
    return JavaRtNamesType(className) ? className + RUNTIME_NAME_SUFFIX : className;
}

// ============================================================================
// In-stream records
// ============================================================================

CJclJavaConversionRule::SInStreamData
CJclJavaConversionRule::CollectInStreamRecords(int dd, CStdArray<CStdString>* pRecords, bool bAuxiliary) const
{
    SInStreamData data;
    if (pRecords != nullptr)
        pRecords->RemoveAll();
    const CLangModel& source = *GetSourceModel();
    const CStdString& text = source.GetTokenStream().strText;
    const int ddOffset = source.GetSourceOffset(dd);
    if (ddOffset < 0)
        return data;
    const int ddLine = text.ReverseFindChar('\n', ddOffset) + 1;
    const int afterDd = NextLineStart(text, ddOffset);
    const CJclInStreamData announced = CJclInStreamData::FromStatement(text.Mid(ddLine, afterDd - ddLine).Str());
    // The records start on the line after the DD statement; data no DD
    // announces starts where the grammar found it, and ends as DD * does.
    int from = afterDd;
    const CJclInStreamData rule = announced.IsAnnounced() ? announced : CJclInStreamData();
    if (!announced.IsAnnounced())
    {
        CStdArray<int> lines;
        m_pReader->DataLinesOf(dd, lines);
        if (lines.IsEmpty())
            return data;
        from = text.ReverseFindChar('\n', source.GetSourceOffset(lines[0])) + 1;
    }
    CStdArray<CStdString> records;
    int at = from;
    for (; at < text.GetLength(); at = NextLineStart(text, at))
    {
        CStdString record = text.Mid(at, NextLineStart(text, at) - at);
        record.TrimRight("\r\n");
        if (rule.EndsAt(record.Str()))
        {
            // The delimiter is part of the data; a statement that ends DD *
            // is not.
            if (rule.IsDelimiter(record.Str()))
                at = NextLineStart(text, at);
            break;
        }
        records.Add(record);
    }
    data.from = from;
    data.end = std::min(at, text.GetLength());
    if (pRecords == nullptr)
        return data;
    // The member as written, where the records begin after the line end
    // that ends the line before them.
    const int lineEnd = from == 0 ? -1 : MemberOffset(from - 1);
    CStdArray<CStdString> written;
    if (from == 0 || lineEnd >= 0)
        ReadMemberRecords(lineEnd + 1, rule, written);
    // A member changed since it was normalised (its records do not match
    // the text's in number) is not read.
    const CStdArray<CStdString>& chosen = written.GetSize() == records.GetSize() ? written : records;
    for (const CStdString& record : chosen)
    {
        if (bAuxiliary || record.CompareNoCase(kAuxRecord) != 0)
            pRecords->Add(record);
    }
    return data;
}

int CJclJavaConversionRule::MemberOffset(int offset) const
{
    if (!m_pMemberMap)
        return -1;
    const int leaf = m_pMemberMap->FindLeafAtExp(offset, true);
    if (leaf == -1)
        return -1;
    const CQuarnIndexMapNode node = m_pMemberMap->GetNode(leaf);
    if (node.iType != QUARN_NODE_NORMAL || node.iResource != kMemberResource || offset < node.iExpStart)
        return -1;
    return node.iSrcStart + offset - node.iExpStart;
}

void CJclJavaConversionRule::ReadMemberRecords(int memberFrom, const CJclInStreamData& rule,
                                               CStdArray<CStdString>& records) const
{
    records.RemoveAll();
    if (!m_pMemberMap || memberFrom < 0)
        return;
    const CStdString member = m_pMemberMap->GetResourceText(kMemberResource, 0);
    // The records follow a line end of the member.
    if (memberFrom > member.GetLength() || (memberFrom > 0 && member[memberFrom - 1] != '\n'))
        return;
    for (int at = memberFrom; at < member.GetLength(); at = NextLineStart(member, at))
    {
        CStdString record = member.Mid(at, NextLineStart(member, at) - at);
        record.TrimRight("\r\n");
        if (rule.EndsAt(record.Str()))
            break;
        records.Add(record);
    }
}

void CJclJavaConversionRule::FindInStreamData()
{
    m_aInStreamData.RemoveAll();
    m_pMemberMap.reset();
    const CLangModel& source = *GetSourceModel();
    for (int dd : source.GetSymbolTable().GetUsers(JCL_SYM_STAT_DD))
    {
        if (!source.IsValidObjectId(dd) || source.GetObjectConst(dd).IsUnused())
            continue;
        const SInStreamData data = CollectInStreamRecords(dd, nullptr);
        if (data.from >= 0 && data.end > data.from)
            m_aInStreamData.Add(data);
    }
    // The member is read only when it has records to give.
    const CStdPath& mapPath = source.GetIndexMapPath();
    if (m_aInStreamData.IsEmpty() || mapPath.IsEmpty() || !mapPath.Exists())
        return;
    auto pMap = std::make_shared<CQuarnIndexMap>();
    pMap->SetBasePath(source.GetIncludeTree().GetBaseDir());
    if (pMap->Import(mapPath) && pMap->GetExpLength() == source.GetTokenStream().strText.GetLength())
        m_pMemberMap = pMap;
}

bool CJclJavaConversionRule::LiesInInStreamData(int object) const
{
    const int offset = GetSourceModel()->GetSourceOffset(object);
    if (offset < 0)
        return false;
    for (const SInStreamData& data : m_aInStreamData)
    {
        if (offset >= data.from && offset < data.end)
            return true;
    }
    return false;
}

// ============================================================================
// Data-definition calls
// ============================================================================

int CJclJavaConversionRule::AddNumberCall(int chain, const char* call, const CStdString& value)
{
    chain = ChainCall(chain, call);
    if (CJclStatementReader::IsDigits(value) && value.GetLength() <= kMaxIntDigits)
        AddIntArgument(chain, std::atoi(value.GetString()));
    else
        AddStringArgument(chain, value);
    return chain;
}

int CJclJavaConversionRule::AddRecordFormat(int chain, int dd, bool bNumber)
{
    const CJclStatementReader::SDdFormat format = m_pReader->DdFormatOf(dd);
    if (format.bLrecl)
    {
        if (bNumber)
            chain = AddNumberCall(chain, JavaRt(JRT_JCL_RECORD_LENGTH), format.lrecl);
        else
        {
            chain = ChainCall(chain, JavaRt(JRT_JCL_RECORD_LENGTH));
            AddStringArgument(chain, format.lrecl);
        }
    }
    if (format.bRecfm)
    {
        chain = ChainCall(chain, JavaRt(JRT_JCL_RECORD_FORMAT));
        AddMemberArgument(chain, JRT_JCL_RECORD_FORMAT_VALUES, format.recfm);
    }
    return chain;
}

int CJclJavaConversionRule::AddDisposition(int chain, int dd)
{
    if (m_pReader->FindKeyword(dd, "DISP") == -1)
        return chain;
    const CStdString disp = m_pReader->KeywordSource(dd, "DISP");
    CStdArray<CStdString> items;
    CJclStatementReader::SplitList(disp, items);
    const EJavaRt calls[] = {JRT_JCL_STATUS, JRT_JCL_NORMAL, JRT_JCL_ABNORMAL};
    const bool bList = disp.GetLength() > 0 && disp[0] == '(';
    for (int i = 0; i < items.GetSize() && i < (bList ? 3 : 1); ++i)
    {
        if (items[i].IsEmpty())
            continue;
        chain = ChainCall(chain, JavaRt(calls[i]));
        AddMemberArgument(chain, JRT_JCL_DISPOSITION, items[i]);
    }
    return chain;
}

// ============================================================================
// Statements no writer converts
// ============================================================================

void CJclJavaConversionRule::ReportSetStatements()
{
    const CLangModel& source = *GetSourceModel();
    const int symbol = source.GetSymbolTable().FindSymbol(kSetSymbol, CStdString());
    if (symbol < 0)
        return;
    for (int statement : source.GetSymbolTable().GetUsers(symbol))
    {
        if (!source.IsValidObjectId(statement) || LiesInInStreamData(statement))
            continue;
        // Its assignments as written.
        CStdString assignments;
        for (int child : source.GetObjectConst(statement).GetSubObjects())
        {
            if (m_pReader->Symbol(child) == JCL_SYM_PARM || m_pReader->Symbol(child) == JCL_SYM_OPERAND)
                assignments += (assignments.IsEmpty() ? "" : ",") + m_pReader->Source(child);
        }
        LogWarning("The SET statement at %s (%s) is not converted: its symbols stay in the names that use them",
                   LineOf(statement).GetString(), assignments.GetString());
    }
}
