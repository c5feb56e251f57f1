// CJclStatementReader: keywords, values and lists of JCL statements.
#include "conversion/jcl/JclStatementReader.h"

#include "languages/jcl/JclModel.h"
#include "parser/RumaTokenStream.h"

// Answers questions about the statements of a JCL model without changing it: the searches go over
// the children of an object, and what they find is read as a value or as source text. For a
// keyword's value FindKeyword finds the parameter, ValueSource cuts its text after the '=', and
// the static helpers take a list in that text apart. The object keeps only a reference to the
// model, which must outlive it.
int CJclStatementReader::Symbol(int object) const
{
    return m_model.GetSymbolId(object);
}

CStdString CJclStatementReader::Value(int object) const
{
    return m_model.GetValueText(object);
}

CStdString CJclStatementReader::Source(int object) const
{
    CStdString text = m_model.GetSourceText(object);
    text.Trim();
    return text;
}

int CJclStatementReader::FindKeyword(int statement, const char* keyword) const
{
    for (int child : m_model.GetObjectConst(statement).GetSubObjects())
    {
        if (Symbol(child) == JCL_SYM_PARM && KeywordOf(child).CompareNoCase(keyword) == 0)
            return child;
    }
    return -1;
}

CStdString CJclStatementReader::KeywordOf(int parm) const
{
    return Value(m_model.FindChildBySymbol(parm, JCL_SYM_NAME));
}

CStdString CJclStatementReader::ValueSource(int parm) const
{
    const CStdString text = Source(parm);
    const int equals = text.Find('=');
    if (equals < 0)
        return CStdString();
    CStdString value = text.Mid(equals + 1);
    value.Trim();
    return value;
}

CStdString CJclStatementReader::ValueText(int parm) const
{
    const CTorvaObject& o = m_model.GetObjectConst(parm);
    // The "name" and one "operand" must be the only two children: KEY=ABC passes, while a value
    // held as "parms" gives the empty text.
    if (o.GetSubObjectCount() != 2 || Symbol(o.GetSubObject(1)) != JCL_SYM_OPERAND)
        return CStdString();
    return Value(o.GetSubObject(1));
}

CStdString CJclStatementReader::KeywordSource(int statement, const char* keyword) const
{
    const int parm = FindKeyword(statement, keyword);
    // An empty result does not tell a missing keyword from one without a value; a caller that
    // needs the difference asks FindKeyword, as DdFormatOf does for its flags.
    return parm == -1 ? CStdString() : ValueSource(parm);
}

bool CJclStatementReader::HasOperand(int statement, const char* text) const
{
    for (int child : m_model.GetObjectConst(statement).GetSubObjects())
    {
        if (Symbol(child) == JCL_SYM_OPERAND && Value(child).CompareNoCase(text) == 0)
            return true;
    }
    return false;
}

CStdString CJclStatementReader::LabelOf(int statement) const
{
    return Value(m_model.FindChildBySymbol(statement, JCL_SYM_LABEL));
}

CStdString CJclStatementReader::DdNameOf(int dd) const
{
    return Value(m_model.FindChildBySymbol(dd, JCL_SYM_LOG_FILE));
}

int CJclStatementReader::ExecOf(int stepOrExec) const
{
    if (Symbol(stepOrExec) == JCL_SYM_STAT_EXEC)
        return stepOrExec;
    return Symbol(stepOrExec) == JCL_SYM_STEP ? m_model.FindChildBySymbol(stepOrExec, JCL_SYM_STAT_EXEC) : -1;
}

void CJclStatementReader::DataLinesOf(int dd, CStdArray<int>& lines) const
{
    lines.RemoveAll();
    for (int child : m_model.GetObjectConst(dd).GetSubObjects())
    {
        if (Symbol(child) == JCL_SYM_TEXT_DATA)
            lines.Add(child);
        else if (Symbol(child) == JCL_SYM_HERE_DOCUMENT)
            m_model.FindChildrenBySymbol(child, JCL_SYM_TEXT_DATA, lines, false);
    }
}

void CJclStatementReader::LeadingComments(int object, CStdArray<CStdString>& lines) const
{
    lines.RemoveAll();
    const CRumaTokenStream& tokens = m_model.GetTokenStream();
    const int begin = m_model.GetObjectConst(object).GetTokenBegin();
    // Nothing stands before token 0, and a begin past the end of the stream gives no place to walk
    // back from.
    if (begin <= 0 || begin > tokens.GetCount())
        return;
    // Walks back from the object, so each comment goes in at the front: B is met before A, and the
    // result is still A, B. The first token of another kind ends the block.
    for (int token = begin - 1; token >= 0; --token)
    {
        const CStdString text = tokens.GetTokenText(token);
        CStdString trimmed = text;
        trimmed.Trim();
        if (text.StartsWith(COMMENT_MARK))
            lines.InsertAt(0, text);
        else if (!trimmed.IsEmpty() && !text.StartsWith("/*"))
            break;
    }
}

// ---- texts of values -------------------------------------------------------------------------------

void CJclStatementReader::SplitList(const CStdString& text, CStdArray<CStdString>& items)
{
    items.RemoveAll();
    CStdString list = text;
    list.Trim();
    // "()" leaves an empty list text, which still gives one empty item, so the result always holds
    // at least one.
    if (list.GetLength() >= 2 && list[0] == '(' && list[list.GetLength() - 1] == ')')
        list = list.Mid(1, list.GetLength() - 2);
    else
    {
        items.Add(list);
        return;
    }
    int depth = 0;
    bool bQuoted = false;
    CStdString item;
    for (char ch : list.Str())
    {
        // A doubled apostrophe flips the flag twice and leaves it as it was, so 'IT''S,OK' stays
        // one item. Parentheses inside apostrophes do not change the depth.
        if (ch == '\'')
            bQuoted = !bQuoted;
        else if (!bQuoted && ch == '(')
            ++depth;
        else if (!bQuoted && ch == ')')
            --depth;
        if (ch == ',' && !bQuoted && depth == 0)
        {
            item.Trim();
            items.Add(item);
            item.Empty();
            continue;
        }
        item += ch;
    }
    // The last item has no comma after it and is added here.
    item.Trim();
    items.Add(item);
}

CJclStatementReader::SDdFormat CJclStatementReader::DdFormatOf(int dd) const
{
    SDdFormat format;
    // A DCB decides alone: with DCB=(RECFM=FB) and LRECL=80 beside it, bLrecl stays false.
    if (FindKeyword(dd, "DCB") != -1)
    {
        const CStdString dcb = KeywordSource(dd, "DCB");
        format.bLrecl = FindListKeyword(dcb, "LRECL", format.lrecl);
        format.bRecfm = FindListKeyword(dcb, "RECFM", format.recfm);
        return format;
    }
    format.bLrecl = FindKeyword(dd, "LRECL") != -1;
    format.bRecfm = FindKeyword(dd, "RECFM") != -1;
    format.lrecl = KeywordSource(dd, "LRECL");
    format.recfm = KeywordSource(dd, "RECFM");
    return format;
}

bool CJclStatementReader::FindListKeyword(const CStdString& text, const char* key, CStdString& value)
{
    CStdArray<CStdString> items;
    SplitList(text, items);
    for (const CStdString& item : items)
    {
        const int equals = item.Find('=');
        // Passes over positional items, which have no '=', and items with nothing before it.
        if (equals <= 0)
            continue;
        CStdString name = item.Left(equals);
        name.Trim();
        if (name.CompareNoCase(key) == 0)
        {
            value = item.Mid(equals + 1);
            value.Trim();
            return true;
        }
    }
    return false;
}

CStdString CJclStatementReader::StripApostrophes(const CStdString& text)
{
    const int n = text.GetLength();
    // The empty string '' has length 2 and comes back as written, while 'IT''S' becomes IT'S.
    if (n < 3 || text[0] != '\'' || text[n - 1] != '\'')
        return text;
    CStdString inner = text.Mid(1, n - 2);
    inner.Replace("''", "'");
    return inner;
}

bool CJclStatementReader::IsDigits(const CStdString& text)
{
    if (text.IsEmpty())
        return false;
    for (char ch : text.Str())
    {
        if (ch < '0' || ch > '9')
            return false;
    }
    return true;
}
