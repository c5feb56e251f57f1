// CJclCondition: tokens and a small recursive-descent reader of JCL IF
// conditions.
#include "conversion/jcl/JclCondition.h"

namespace {

// Splits the condition into tokens, then reads them by recursive descent into a flat array of
// nodes that point at each other by index. Parse clears the nodes, the read position and the
// failure flag, has Tokenize fill the token list, and calls ParseLogical, which calls ParsePrimary
// for each comparison and is called back by it for a group in parentheses. This table follows the
// order of the operator enumeration, so an operator's number is also its index here.
const SJclConditionOperator kOperators[JCL_COND_COUNT] = {
#define JCL_CONDITION_OPERATOR(id, spelling, kind, method) {spelling, JCL_COND_KIND_##kind, method},
#include "conversion/jcl/JclConditionOperators.def"
#undef JCL_CONDITION_OPERATOR
};

// Characters that end a term: blanks, parentheses and operator signs.
constexpr const char* kDelimiters = " \t()=<>&|\xAC";
// Two-character operator signs are read before one-character ones.
constexpr int kLongestSign = 2;

bool IsDelimiter(char ch)
{
    return CStdString(kDelimiters).Find(ch) >= 0;
}

} // namespace

const SJclConditionOperator& CJclCondition::GetOperator(int op)
{
    // A number outside the table gives entry 0. A term's -1 therefore also yields the first
    // operator, and a caller has to test iOperator before asking.
    return kOperators[op >= 0 && op < JCL_COND_COUNT ? op : 0];
}

int CJclCondition::FindOperator(const CStdString& spelling)
{
    for (int op = 0; op < JCL_COND_COUNT; ++op)
    {
        if (spelling.CompareNoCase(kOperators[op].pszSpelling) == 0)
            return op;
    }
    return -1;
}

void CJclCondition::Tokenize(const CStdString& text)
{
    m_tokens.clear();
    const std::string& s = text.Str();
    size_t i = 0;
    while (i < s.size())
    {
        const char ch = s[i];
        if (ch == ' ' || ch == '\t')
        {
            ++i;
            continue;
        }
        if (ch == '(' || ch == ')')
        {
            m_tokens.emplace_back(CStdString(ch));
            ++i;
            continue;
        }
        if (IsDelimiter(ch))
        {
            // A sign: the longest one that is an operator.
            size_t length = 1;
            // Two characters are tried first, or a sign such as "<=" would be cut into two
            // operators. If the pair is no operator, one character is taken.
            if (i + kLongestSign <= s.size() && FindOperator(CStdString(s.substr(i, kLongestSign))) != -1)
                length = kLongestSign;
            m_tokens.emplace_back(CStdString(s.substr(i, length)));
            i += length;
            continue;
        }
        size_t end = i;
        while (end < s.size() && !IsDelimiter(s[end]))
            ++end;
        m_tokens.emplace_back(CStdString(s.substr(i, end - i)));
        i = end;
    }
}

bool CJclCondition::Parse(const CStdString& text)
{
    m_nodes.clear();
    m_next = 0;
    m_bFailed = false;
    Tokenize(text);
    m_root = ParseLogical();
    // Tokens left over mean the text goes on after a complete condition, as in "RC = 4 )", and it
    // is refused as a whole.
    if (m_next != m_tokens.size())
        m_bFailed = true;
    if (m_bFailed)
        m_root = -1;
    return m_root != -1;
}

// Operands are added before their operator, so left and right hold indexes lower than the node's
// own. Indexes stay valid when the vector grows, where pointers would not.
int CJclCondition::AddNode(int op, const CStdString& text, int left, int right)
{
    SNode node;
    node.iOperator = op;
    node.strText = text;
    node.left = left;
    node.right = right;
    m_nodes.push_back(node);
    return static_cast<int>(m_nodes.size()) - 1;
}

// condition := comparison { (AND | OR) comparison }, from left to right.
int CJclCondition::ParseLogical()
{
    int left = ParsePrimary();
    // Each result becomes the left operand of the next operator. "A OR B AND C" stores A as 0, B
    // as 1, OR as 2 over 0 and 1, C as 3, and AND as 4 over 2 and 3, which is the root.
    while (!m_bFailed && m_next < m_tokens.size())
    {
        const int op = FindOperator(m_tokens[m_next]);
        if (op == -1 || kOperators[op].kind != JCL_COND_KIND_LOGICAL)
            break;
        ++m_next;
        const int right = ParsePrimary();
        left = AddNode(op, m_tokens[m_next - 1], left, right);
    }
    return m_bFailed ? -1 : left;
}

// comparison := "(" condition ")" | term [relational term].
int CJclCondition::ParsePrimary()
{
    if (m_next >= m_tokens.size())
    {
        m_bFailed = true;
        return -1;
    }
    if (m_tokens[m_next] == "(")
    {
        ++m_next;
        const int inner = ParseLogical();
        if (m_next >= m_tokens.size() || m_tokens[m_next] != ")")
            m_bFailed = true;
        // This also steps on when the parenthesis is missing, so m_next can pass the end of the
        // tokens; the bounds tests use >= for that reason, and the failure flag is already set.
        ++m_next;
        return inner;
    }
    const CStdString term = m_tokens[m_next];
    if (term == ")" || FindOperator(term) != -1)
    {
        // An operator where a term belongs, NOT included.
        m_bFailed = true;
        return -1;
    }
    ++m_next;
    const int left = AddNode(-1, term, -1, -1);
    if (m_next >= m_tokens.size())
        return left;
    const int op = FindOperator(m_tokens[m_next]);
    // A term alone is a whole comparison. A logical operator or a closing parenthesis is not
    // consumed here but left for the caller.
    if (op == -1 || kOperators[op].kind != JCL_COND_KIND_RELATIONAL)
        return left;
    ++m_next;
    if (m_next >= m_tokens.size() || FindOperator(m_tokens[m_next]) != -1 || m_tokens[m_next] == "(" ||
        m_tokens[m_next] == ")")
    {
        m_bFailed = true;
        return -1;
    }
    const int right = AddNode(-1, m_tokens[m_next], -1, -1);
    ++m_next;
    return AddNode(op, CStdString(kOperators[op].pszSpelling), left, right);
}
