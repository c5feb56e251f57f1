// CJclCondition: the condition of a JCL IF statement, read from its text.
//
// The grammar keeps a condition as a flat list of its terms (and splits
// "<=" into two), so the standard job writer reads the condition's source
// text itself: terms (step.RC, RC, numbers, step.ABEND, ...) compared with
// the relational operators of JclConditionOperators.def, joined with AND and
// OR from left to right (JCL gives them equal rank), grouped with
// parentheses. A condition that does not read so (an operator without its
// terms, an unclosed parenthesis, a NOT, for which the job builder has no
// call) is refused: Parse answers false and the writer reports it.
#pragma once

#include "base/StdString.h"
#include "languages/java/JavaRuntime.h"

#include <vector>

// The operators (JclConditionOperators.def).
enum EJclConditionOperator : int
{
#define JCL_CONDITION_OPERATOR(id, spelling, kind, method) JCL_COND_##id,
#include "conversion/jcl/JclConditionOperators.def"
#undef JCL_CONDITION_OPERATOR
    JCL_COND_COUNT
};

// What an operator does.
enum EJclConditionKind : int
{
    JCL_COND_KIND_LOGICAL,
    JCL_COND_KIND_RELATIONAL,
    JCL_COND_KIND_NOT
};

struct SJclConditionOperator
{
    const char* pszSpelling;
    EJclConditionKind kind;
    // The builder call; JRT_NONE for none.
    EJavaRt method;
};

class CJclCondition
{
public:
    // One node of the parsed condition: an operator with its two operands,
    // or a term (operator -1) with its text.
    struct SNode
    {
        int iOperator = -1;
        CStdString strText;
        int left = -1;
        int right = -1;
    };

    static const SJclConditionOperator& GetOperator(int op);
    // The operator spelled so (words without case); -1.
    static int FindOperator(const CStdString& spelling);

    // Reads the text (with or without the parentheses around it); false
    // when it is no condition the job builder can express.
    bool Parse(const CStdString& text);
    int GetRoot() const noexcept { return m_root; }
    const SNode& GetNode(int node) const { return m_nodes[static_cast<size_t>(node)]; }

private:
    void Tokenize(const CStdString& text);
    int ParseLogical();
    int ParsePrimary();
    int AddNode(int op, const CStdString& text, int left, int right);

    std::vector<CStdString> m_tokens;
    size_t m_next = 0;
    std::vector<SNode> m_nodes;
    int m_root = -1;
    bool m_bFailed = false;
};
