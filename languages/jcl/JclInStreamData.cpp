// CJclInStreamData: the rule that ends a DD statement's in-stream data.
#include "languages/jcl/JclInStreamData.h"

#include "languages/jcl/JclPreprocessor.h"

#include <cctype>
#include <vector>

namespace {

// What begins a statement, a comment and a delimiter record.
constexpr const char* kStatementMark = "//";
constexpr const char* kKeywordDlm = "DLM=";

bool BeginsWith(const char* text, size_t length, const std::string& prefix)
{
    // The length is compared first, since the record need not end in a null character; an empty
    // prefix matches nothing instead of everything.
    return !prefix.empty() && length >= prefix.size() && std::string(text, prefix.size()) == prefix;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const std::string other(b);
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // toupper is undefined for negative values, which a plain char may hold, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(other[i])))
            return false;
    }
    return true;
}

// The items of an operand field: split at the commas outside apostrophes
// and parentheses.
std::vector<std::string> SplitOperands(const std::string& operands)
{
    std::vector<std::string> items(1);
    bool bQuoted = false;
    int depth = 0;
    for (char ch : operands)
    {
        // A doubled apostrophe switches quoting off and on again, so the text stays quoted.
        // DSN=A(1,2),DLM='X,' gives two items, with their apostrophes and parentheses kept.
        if (ch == '\'')
            bQuoted = !bQuoted;
        else if (!bQuoted && ch == '(')
            ++depth;
        else if (!bQuoted && ch == ')')
            --depth;
        else if (!bQuoted && depth == 0 && ch == ',')
        {
            items.emplace_back();
            continue;
        }
        items.back() += ch;
    }
    return items;
}

// 'xx' without its apostrophes, a doubled apostrophe inside made single.
std::string Unquoted(const std::string& value)
{
    // Values shorter than three characters come back unchanged, so '' stays as written. 'A''B'
    // gives A'B.
    if (value.size() < 3 || value.front() != '\'' || value.back() != '\'')
        return value;
    std::string inner;
    for (size_t i = 1; i + 1 < value.size(); ++i)
    {
        inner += value[i];
        if (value[i] == '\'' && value[i + 1] == '\'')
            ++i;
    }
    return inner;
}

} // namespace

CJclInStreamData CJclInStreamData::FromStatement(const std::string& line)
{
    CJclInStreamData data;
    if (CJclPreprocessor::GetLineKind(line, 0) != JCL_LINE_STATEMENT)
        return data;
    const auto isEnd = [&line](size_t i) { return i >= line.size() || line[i] == ' ' || line[i] == '\n'; };
    // The name field starts right after the two slashes and may be empty: in "//  DD *" the first
    // loop stops at once.
    size_t i = 2;
    while (!isEnd(i))
        ++i; // name field
    while (i < line.size() && line[i] == ' ')
        ++i;
    const size_t operation = i;
    while (!isEnd(i))
        ++i;
    if (CJclPreprocessor::GetStatementKind(line.substr(operation, i - operation)) != JCL_STMT_DD)
        return data;
    while (i < line.size() && line[i] == ' ')
        ++i;
    int continuation = JCL_CONT_NONE;
    // The scan tells where the operand field ends, so a comment behind it is not read as operands.
    // The continuation it reports is not used, because the line holds one whole statement.
    const int end = CJclPreprocessor::ScanOperand(line, static_cast<int>(i), JCL_STMT_DD, continuation);
    if (end > static_cast<int>(i))
        data.ReadOperands(line.substr(i, static_cast<size_t>(end) - i));
    return data;
}

void CJclInStreamData::ReadOperands(const std::string& operands)
{
    // The operands may come in any order, and the last DLM= wins; a bare DLM= is passed over and
    // leaves the delimiter as it was.
    for (const std::string& item : SplitOperands(operands))
    {
        if (item == "*" || EqualsNoCase(item, "DATA"))
        {
            m_bAnnounced = true;
            // Only DATA sets this, and a later "*" does not clear it.
            m_bKeepsStatements = m_bKeepsStatements || item != "*";
        }
        else if (item.size() > 4 && EqualsNoCase(item.substr(0, 4), kKeywordDlm))
            m_delimiter = Unquoted(item.substr(4));
    }
    if (m_delimiter.empty())
        m_delimiter = DEFAULT_DELIMITER;
}

bool CJclInStreamData::EndsAt(const char* record, size_t length) const
{
    // The delimiter ends both kinds of data, so it is tested apart from the "//" rule, which DATA
    // switches off.
    if (BeginsWith(record, length, m_delimiter))
        return true;
    return !m_bKeepsStatements && BeginsWith(record, length, kStatementMark);
}

bool CJclInStreamData::IsDelimiter(const std::string& record) const
{
    return BeginsWith(record.data(), record.size(), m_delimiter);
}

bool CJclInStreamData::LooksLikeStatement(const char* record, size_t length)
{
    return length >= 2 && record[0] == '/' && (record[1] == '/' || record[1] == '*');
}
