// CLegacyOoSqlConverter.
#include "conversion/legacy_oo/LegacyOoSqlConverter.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoConversionRule.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/OoModel.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The type codes the runtime binds and copies with a method of their own.
bool IsBoundByValue(int type)
{
    return type == 4 || type == 5 || type == 6 || type == 9 || type == 10 || type == 11;
}

// Adds an edit of the statement's text. One positioned before the text is
// no edit of it: it would take part in the overlap resolution as an edit
// of no place and could drop the others.
void AddEdit(CUvoRuleSet& edits, CUvoReplacement record)
{
    if (record.iSrc >= 0)
        edits.AddReplacement(record);
}

// Every descendant of the object in pre-order.
void CollectDescendants(const CTorvaModel& model, int object, std::vector<int>& out)
{
    const int count = model.GetChildCount(object);
    for (int i = 0; i < count; ++i)
    {
        const int child = model.GetChild(object, i);
        out.push_back(child);
        CollectDescendants(model, child, out);
    }
}

// The text with the program's comment lines inside the statement blanked
// (each character a blank, so that every position stays): a line after the
// first whose first character (the indicator column of a line of the
// expanded source) is neither blank nor a hyphen. They are comments of the
// host program, which the SQL text must not hold; a line left blank is
// dropped where the text becomes literals.
CStdString BlankHostCommentLines(const CStdString& text)
{
    std::string out = text.Str();
    for (size_t start = out.find('\n'); start != std::string::npos && start + 1 < out.size();
         start = out.find('\n', start + 1))
    {
        const char first = out[start + 1];
        if (first == ' ' || first == '\t' || first == '\r' || first == '\n' || first == '-')
            continue;
        for (size_t i = start + 1; i < out.size() && out[i] != '\n' && out[i] != '\r'; ++i)
            out[i] = ' ';
    }
    return CStdString(out);
}

// The text without its SQL line comments: each "--" outside a quoted string
// or name up to the end of its line. The runtime receives the lines joined
// into one, where such a comment would take in every line after it (and,
// with a WHERE clause, change which rows the statement touches).
CStdString RemoveSqlLineComments(const CStdString& text)
{
    std::string out;
    const std::string& in = text.Str();
    char quote = '\0';
    for (size_t i = 0; i < in.size(); ++i)
    {
        const char ch = in[i];
        if (quote != '\0')
            quote = ch == quote ? '\0' : quote; // a doubled quote closes and opens again
        else if (ch == '\'' || ch == '"')
            quote = ch;
        else if (ch == '-' && i + 1 < in.size() && in[i + 1] == '-')
        {
            while (i < in.size() && in[i] != '\n')
                ++i;
            if (i < in.size())
                out += '\n';
            continue;
        }
        out += ch;
    }
    return CStdString(out);
}

} // namespace

CLegacyOoSqlConverter::CLegacyOoSqlConverter(const CLegacyOoConversionRule& rule)
    : m_rule(rule), m_target(*rule.GetTargetModel()), m_source(*rule.GetSourceModel())
{
    m_symHost = rule.GetSymbolId(LEGACY_SYM_HOST);
    m_symVariable = rule.GetSymbolId(LEGACY_SYM_VARIABLE);
    m_symSelect = rule.GetSymbolId(LEGACY_SYM_SELECT);
    m_symInto = rule.GetSymbolId(LEGACY_SYM_INTO);
    m_symConcat = rule.GetSymbolId(LEGACY_SYM_SQL_EXPR_CONCAT);
    m_symSqlAccess = m_target.GetSymbolTable().FindSymbol("sql-op", "access");
}

bool CLegacyOoSqlConverter::IsHostVariable(int object) const
{
    const int symbol = m_target.GetSymbolId(object);
    const int parent = m_target.GetParent(object);
    if (symbol == m_symSqlAccess && symbol >= 0)
        return m_target.GetSymbolId(m_target.GetChild(object, 0)) == m_symVariable;
    return symbol == m_symVariable && symbol >= 0 && !(parent >= 0 && m_target.GetSymbolId(parent) == m_symSqlAccess);
}

CStdString CLegacyOoSqlConverter::GetPreparedStatementName(int name) const
{
    // The source's spelling: a rule may have renamed the target's object.
    const int external = m_target.GetExternalId(name);
    const CStdString written = external >= 0 && m_source.IsValidObjectId(external) ? m_source.GetValueText(external)
                                                                                   : m_target.GetValueText(name);
    return m_rule.Parm().GetVariableName(written + "_prep");
}

void CLegacyOoSqlConverter::ReportTextFromData(int block, int operand, const char* statement) const
{
    const CStdString item = m_source.GetSourceText(m_target.GetExternalId(operand));
    CLegacyOoUnconverted where(m_rule.Parm(), nullptr);
    CStdRunTimeInfo::Current().Warning("%s: %s: the statement's text comes from data (%s) and runs as the program "
                                       "holds it; check where it is built.",
                                       where.Locate(block).GetString(), statement, item.GetString());
}

CStdString CLegacyOoSqlConverter::GetSqlText(int statement, CStdArray<int>& hosts, CStdArray<int>& intos) const
{
    hosts.RemoveAll();
    intos.RemoveAll();
    // The statement's text is the block's between EXEC SQL and END-EXEC
    // (the statement object's own token range may not cover all of it).
    // A cursor's declaration lies one level deeper, under DECLARE, and
    // the conversion may have moved it: the block is the source's.
    const int external = FindSourceBlock(statement);
    CStdString text = m_source.GetSourceText(external);
    int base = m_source.GetSourceOffset(external);
    if (text.StartsWith("EXEC SQL"))
    {
        text.Delete(0, 8);
        base += 8;
    }
    text = BlankHostCommentLines(text);
    if (text.EndsWith("END-EXEC"))
        text.Delete(text.GetLength() - 8, 8);
    while (!text.IsEmpty() && (text[0] == ' ' || text[0] == '\n' || text[0] == '\r'))
    {
        text.Delete(0, 1);
        ++base;
    }
    text.TrimRight(" ;\r\n");

    const int select = m_target.FindChildBySymbol(statement, m_symSelect);
    const int into = select >= 0 ? m_target.FindChildBySymbol(select, m_symInto) : -1;
    if (into >= 0)
    {
        for (int i = 0; i < m_target.GetChildCount(into); ++i)
            intos.Add(m_target.GetChild(into, i));
    }

    ReplaceDb2Concatenation(statement, base, text);

    CUvoRuleSet edits;
    CollectHostEdits(statement, into, base, text, hosts, edits);
    if (m_target.GetSymbolId(statement) == m_rule.GetSymbolId(LEGACY_SYM_CURSOR))
    {
        // DECLARE C CURSOR ... FOR: the runtime gets the query alone.
        const int query = FindCursorQuery(statement);
        if (query >= 0)
        {
            const int start = m_source.GetSourceOffset(m_target.GetExternalId(query)) - base;
            if (start > 0)
                AddEdit(edits, CUvoReplacement(0, start));
            int at = -1;
            const CStdString columns = AddForUpdateColumns(statement, query, base, at);
            if (!columns.IsEmpty())
                AddEdit(edits, CUvoReplacement(at, columns));
        }
    }
    if (into >= 0 && m_target.GetChildCount(into) > 0)
    {
        // The INTO clause: from its keyword before the first item to the end
        // of the last item (the clause object's own range starts with the
        // statement).
        const int firstExt = m_target.GetExternalId(m_target.GetChild(into, 0));
        const int lastExt = m_target.GetExternalId(m_target.GetChild(into, m_target.GetChildCount(into) - 1));
        const int first = m_source.GetSourceOffset(firstExt) - base;
        const int end = m_source.GetSourceOffset(lastExt) - base + m_source.GetSourceLength(lastExt);
        CStdString upper = text.Left(std::max(first, 0));
        upper.MakeUpper();
        const size_t found = std::string(upper.GetString()).rfind("INTO");
        const int keyword = found == std::string::npos ? -1 : static_cast<int>(found);
        if (keyword >= 0 && end > keyword)
            AddEdit(edits, CUvoReplacement(keyword, end - keyword));
    }

    ApplyEdits(text, edits);
    // The text is the content of string literals: the producer escapes
    // every backslash and quote of it once, where it writes the literal.
    return RemoveSqlLineComments(text);
}

CStdString CLegacyOoSqlConverter::GetExpressionText(int expression, CStdArray<int>& hosts) const
{
    hosts.RemoveAll();
    const int external = m_target.GetExternalId(expression);
    CStdString text = BlankHostCommentLines(m_source.GetSourceText(external));
    const int base = m_source.GetSourceOffset(external);
    CUvoRuleSet edits;
    // The expression may itself be a host variable: then it is one marker.
    if (m_target.GetSymbolId(expression) == m_symHost || IsHostVariable(expression))
    {
        hosts.Add(expression);
        return "?";
    }
    ReplaceDb2Concatenation(expression, base, text);
    CollectHostEdits(expression, -1, base, text, hosts, edits);
    ApplyEdits(text, edits);
    return RemoveSqlLineComments(text);
}

void CLegacyOoSqlConverter::ReplaceDb2Concatenation(int root, int base, CStdString& text) const
{
    // DB2's "!!" concatenation is the standard "||"; the length stays, so
    // the positions of the other edits do too.
    std::vector<int> objects{root};
    CollectDescendants(m_target, root, objects);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    {
        if (m_target.GetSymbolId(*it) != m_symConcat || m_symConcat < 0)
            continue;
        const int from = m_source.GetSourceOffset(m_target.GetExternalId(*it)) - base;
        const int at = text.Find("!!", std::max(from, 0));
        if (at >= 0)
        {
            text.SetAt(at, '|');
            text.SetAt(at + 1, '|');
        }
    }
}

void CLegacyOoSqlConverter::CollectHostEdits(int root, int into, int base, const CStdString& text,
                                             CStdArray<int>& hosts, CUvoRuleSet& edits) const
{
    std::vector<int> descendants;
    CollectDescendants(m_target, root, descendants);
    auto edit = [&](int object, const CStdString& replacement) {
        const int ext = m_target.GetExternalId(object);
        int position = m_source.GetSourceOffset(ext) - base;
        int length = m_source.GetSourceLength(ext);
        // A host variable's marker ':' is a token before its name.
        if (!replacement.IsEmpty() && position > 0 && position <= text.GetLength() && text[position - 1] == ':')
        {
            --position;
            ++length;
        }
        AddEdit(edits, CUvoReplacement(position, length, replacement));
    };
    for (int object : descendants)
    {
        if (into >= 0 && (object == into || m_target.IsAncestor(into, object)))
            continue;
        const int up = m_target.GetParent(object);
        const bool bInPair = up >= 0 && m_target.GetSymbolId(up) == m_symHost && m_symHost >= 0;
        if (m_target.GetSymbolId(object) == m_symHost && m_symHost >= 0)
        {
            hosts.Add(object);
            edit(object, "?");
        }
        else if (!bInPair && IsHostVariable(object))
        {
            hosts.Add(object);
            edit(object, "?");
        }
    }
}

void CLegacyOoSqlConverter::ApplyEdits(CStdString& text, CUvoRuleSet& edits)
{
    // The records come from the end of the text towards its start (of two
    // at one position, the later first), so that the positions of the
    // records not yet applied stay valid.
    edits.Resolve();
    for (int i = 0; i < edits.GetReplacementCount(); ++i)
    {
        const CUvoReplacement& record = edits.GetSortedReplacement(i);
        if (record.bDropped || record.iSrc < 0 || record.iSrc > text.GetLength())
            continue;
        if (record.bReplaces && record.nLen > 0)
            text.Delete(record.iSrc, std::min(record.nLen, text.GetLength() - record.iSrc));
        if (!record.strReplace.IsEmpty())
            text.Insert(record.iSrc, record.strReplace);
    }
}

int CLegacyOoSqlConverter::FindSourceBlock(int statement) const
{
    const int external = m_target.GetExternalId(statement);
    if (external < 0 || !m_source.IsValidObjectId(external))
        return external;
    int up = m_source.GetParent(external);
    for (int level = 0; up >= 0 && level < 2; ++level, up = m_source.GetParent(up))
    {
        if (m_source.GetSymbolId(up) == LEGACY_SYM_EXEC_SQL)
            return up;
    }
    return external;
}

int CLegacyOoSqlConverter::FindCursorQuery(int cursor) const
{
    // The query follows the cursor's name and attributes: a SELECT, or a
    // set operation of SELECTs.
    for (int i = 0; i < m_target.GetChildCount(cursor); ++i)
    {
        const int child = m_target.GetChild(cursor, i);
        const int symbol = m_target.GetSymbolId(child);
        if (symbol == m_symSelect && symbol >= 0)
            return child;
        if (symbol >= 0 && m_target.GetSymbolTable().GetName(symbol) == "sql-expr")
            return child;
    }
    return -1;
}

CStdString CLegacyOoSqlConverter::AddForUpdateColumns(int cursor, int query, int base, int& position) const
{
    position = -1;
    const int forUpdate = m_target.FindChildByName(cursor, "for", "");
    const int columns = m_target.FindChildByName(query, "columns", "");
    if (forUpdate < 0 || columns < 0 || m_target.GetChildCount(columns) == 0)
        return CStdString();
    auto textOf = [&](int object) {
        CStdString text = m_source.GetSourceText(m_target.GetExternalId(object));
        text.Trim();
        return text;
    };
    std::vector<CStdString> selected;
    for (int i = 0; i < m_target.GetChildCount(columns); ++i)
    {
        const CStdString item = textOf(m_target.GetChild(columns, i));
        // Every column selected already: nothing is missing.
        if (item == "*" || item.EndsWith(".*"))
            return CStdString();
        selected.push_back(item);
    }
    // A column to be updated must be read: the ones the select list lacks
    // are added to it, each on a line of its own.
    CStdString added;
    std::vector<CStdString> missing;
    for (int i = 0; i < m_target.GetChildCount(forUpdate); ++i)
    {
        const int column = m_target.GetChild(forUpdate, i);
        if (!m_target.IsReference(column))
            continue;
        const CStdString name = textOf(column);
        if (name.IsEmpty() || std::find(selected.begin(), selected.end(), name) != selected.end() ||
            std::find(missing.begin(), missing.end(), name) != missing.end())
            continue;
        missing.push_back(name);
        added += "\n, " + name;
    }
    if (added.IsEmpty())
        return added;
    const int lastExt = m_target.GetExternalId(m_target.GetChild(columns, m_target.GetChildCount(columns) - 1));
    position = m_source.GetSourceOffset(lastExt) + m_source.GetSourceLength(lastExt) - base;
    return added;
}

void CLegacyOoSqlConverter::AddSqlTextArgument(int parent, const CStdString& text) const
{
    // One literal per source line, without the line's indentation; a line
    // left empty (where a clause was taken out) is dropped.
    std::vector<CStdString> lines;
    int start = 0;
    while (start < text.GetLength())
    {
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        CStdString line = text.Mid(start, end - start);
        line.Trim();
        if (!line.IsEmpty())
            lines.push_back(line);
        start = end + 1;
    }
    int current = parent;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        CStdString line = lines[i];
        if (i + 1 < lines.size())
        {
            current = m_target.CreateDefinition(current, OO_SYM_EXPR_ADD);
            const CStdString& next = lines[i + 1].IsEmpty() && i + 2 < lines.size() ? lines[i + 2] : lines[i + 1];
            if (!line.IsEmpty() && line[line.GetLength() - 1] != ' ' && !next.IsEmpty() && next[0] != ' ')
                line += " ";
        }
        m_target.AddStringLiteral(current, line, -1);
    }
}

void CLegacyOoSqlConverter::SplitHost(int entry, int& variable, int& indicator) const
{
    variable = entry;
    indicator = -1;
    if (m_target.GetSymbolId(entry) == m_symHost && m_symHost >= 0)
    {
        variable = m_target.GetChild(entry, 0);
        indicator = m_target.GetChild(entry, 1);
    }
}

int CLegacyOoSqlConverter::AddParameter(int call, int object) const
{
    const int parameter = m_target.CreateDefinition(call, m_target.GetArgumentSymbol());
    m_target.MoveObject(object, parameter, -1);
    return parameter;
}

CStdString CLegacyOoSqlConverter::GetBindMethodName(int expression) const
{
    const int type = m_rule.Parm().GetTypeEvaluator().GetTargetType(expression);
    const char* key = IsBoundByValue(type)                                 ? "bind"
                      : type == 14                                         ? "bind_as_blob"
                      : m_target.GetSymbolId(expression) == OO_SYM_OP_CALL ? "bind_as_string"
                                                                           : "bind_as_bytes";
    return m_rule.Parm().GetMethodName(key);
}

int CLegacyOoSqlConverter::AddDbSelectVariable(int parent, const CStdString& name, const CStdString& text) const
{
    const int variable = m_target.AddVariable(parent, name, "DbSelect", CStdString(), -1);
    const int factory = m_target.AddCall(m_target.CreateDefinition(variable, OO_SYM_EXPR_INIT),
                                         m_rule.Parm().GetMethodName("db_select"), -1);
    AddSqlTextArgument(m_target.CreateDefinition(factory, m_target.GetArgumentSymbol()), text);
    return variable;
}

CStdString CLegacyOoSqlConverter::GetSetFieldMethodName(int expression) const
{
    switch (m_rule.Parm().GetTypeEvaluator().GetTargetType(expression))
    {
    case 4:
        return m_rule.Parm().GetMethodName("set_int_field");
    case 5:
        return m_rule.Parm().GetMethodName("set_long_field");
    case 6:
        return m_rule.Parm().GetMethodName("set_big_integer_field");
    case 9:
        return m_rule.Parm().GetMethodName("set_decimal_field");
    case 10:
        return m_rule.Parm().GetMethodName("set_string_field");
    case 11:
        return m_rule.Parm().GetMethodName("set_picture_field");
    case 14:
        return m_rule.Parm().GetMethodName("set_blob_field");
    case 15:
        return m_rule.Parm().GetMethodName("set_clob_field");
    default:
        return m_rule.Parm().GetMethodName("set_record");
    }
}

void CLegacyOoSqlConverter::AddBindCalls(int& call, const CStdArray<int>& hosts, bool bCopy) const
{
    for (int entry : hosts)
    {
        int variable = -1;
        int indicator = -1;
        SplitHost(entry, variable, indicator);
        call = m_target.AppendMethodCall(call, GetBindMethodName(variable));
        if (bCopy)
        {
            // The host variables stay where they are (a cursor's declaration
            // serves every OPEN of it).
            m_target.CopyObject(m_target.CreateDefinition(call, m_target.GetArgumentSymbol()), variable, -1, true,
                                true);
            if (indicator >= 0)
                m_target.CopyObject(m_target.CreateDefinition(call, m_target.GetArgumentSymbol()), indicator, -1, true,
                                    true);
            continue;
        }
        AddParameter(call, variable);
        if (indicator >= 0)
            AddParameter(call, indicator);
        if (entry != variable)
            m_target.DeleteObject(entry);
    }
}

void CLegacyOoSqlConverter::ConvertToCallChain(int statement, const CStdString& method) const
{
    CStdArray<int> hosts;
    CStdArray<int> intos;
    const CStdString text = GetSqlText(statement, hosts, intos);
    const int block = m_target.GetParent(statement);
    m_target.SetSymbolAndLinked(block, OO_SYM_STAT_EXPR);
    int call = m_target.AddCall(block, method, -1);
    AddSqlTextArgument(m_target.CreateDefinition(call, m_target.GetArgumentSymbol()), text);
    AddBindCalls(call, hosts);
    AddIntoCalls(call, intos);
    m_target.AppendMethodCall(call, m_rule.Parm().GetMethodName("execute"));
    m_target.DeleteObject(statement);
}

void CLegacyOoSqlConverter::AddIntoCalls(int& call, const CStdArray<int>& intos) const
{
    for (int item : intos)
    {
        int variable = -1;
        int indicator = -1;
        SplitHost(item, variable, indicator);
        const int type = m_rule.Parm().GetTypeEvaluator().GetTargetType(variable);
        const char* key = type == 14 ? "into_as_blob" : type == 15 ? "into_as_clob" : "into";
        call = m_target.AppendMethodCall(call, m_rule.Parm().GetMethodName(key));
        AddParameter(call, variable);
        if (indicator >= 0)
            AddParameter(call, indicator);
        if (item != variable)
            m_target.DeleteObject(item);
    }
}
