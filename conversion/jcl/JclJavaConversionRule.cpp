// CJclJavaConversionRule: what the two JCL job writers read and write alike.
#include "conversion/jcl/JclJavaConversionRule.h"

#include "languages/java/JavaRuntime.h"
#include "languages/jcl/JclModel.h"
#include "conversion/jcl/JclStatementReader.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A record the runtime's card files leave out.
constexpr const char* kAuxRecord = "__*AUX*__";
// What ends in-stream data: the delimiter record and a statement.
constexpr const char* kDelimiter = "/*";
constexpr const char* kStatement = "//";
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
    const CStdString delimiter = CJclStatementReader::StripApostrophes(m_pReader->KeywordSource(dd, "DLM"));
    // DD DATA holds statements as data up to its delimiter; DD * ends at a
    // statement too.
    const bool bData = m_pReader->HasOperand(dd, "DATA");
    const bool bAnnounced = bData || m_pReader->HasOperand(dd, "*");
    // The records start on the line after the DD statement; data no DD
    // announces starts where the grammar found it.
    int from = -1;
    if (bAnnounced)
        from = NextLineStart(text, source.GetSourceOffset(dd));
    else
    {
        CStdArray<int> lines;
        m_pReader->DataLinesOf(dd, lines);
        if (lines.IsEmpty())
            return data;
        from = text.ReverseFindChar('\n', source.GetSourceOffset(lines[0])) + 1;
    }
    if (source.GetSourceOffset(dd) < 0 || from < 0)
        return data;
    const CStdString end = delimiter.IsEmpty() ? CStdString(kDelimiter) : delimiter;
    int at = from;
    for (; at < text.GetLength(); at = NextLineStart(text, at))
    {
        CStdString record = text.Mid(at, NextLineStart(text, at) - at);
        record.TrimRight("\r\n");
        if (record.StartsWith(end.GetString()))
        {
            at = NextLineStart(text, at);
            break;
        }
        // A statement ends DD *: it is no record, nor part of the data.
        if (!bData && record.StartsWith(kStatement))
            break;
        if (pRecords != nullptr && (bAuxiliary || record.CompareNoCase(kAuxRecord) != 0))
            pRecords->Add(record);
    }
    data.from = from;
    data.end = std::min(at, text.GetLength());
    return data;
}

void CJclJavaConversionRule::FindInStreamData()
{
    m_aInStreamData.RemoveAll();
    const CLangModel& source = *GetSourceModel();
    for (int dd : source.GetSymbolTable().GetUsers(JCL_SYM_STAT_DD))
    {
        if (!source.IsValidObjectId(dd) || source.GetObjectConst(dd).IsUnused())
            continue;
        const SInStreamData data = CollectInStreamRecords(dd, nullptr);
        if (data.from >= 0 && data.end > data.from)
            m_aInStreamData.Add(data);
    }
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
