// The parse driver: tokenises a text and runs the LR shift/reduce loop over
// the packed tables, building the tree through the reductions.
#include "parser/RumaParser.h"

#include "base/StdRunTimeInfo.h"
#include "base/StdTextFile.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kPollInterval = 4096;

// True when the run this thread works for asked to stop.
bool CancelRequested()
{
    const CStdRunTimeInfo* store = CStdRunTimeInfo::s_pCurrent;
    return store != nullptr && store->IsCancelRequested();
}

// Loop guard. A run of reductions with the same lookahead is deterministic,
// so it loops for ever exactly when a configuration repeats (or repeats
// shifted upwards on a growing stack). Two cheap tests catch every such loop
// and nothing else:
//  - a state is pushed at a position where the same state was pushed before
//    during this run while nothing below that position changed: the whole
//    stack is the same again;
//  - a state is pushed that already stands, pushed during this run, at a
//    lower position that has not been popped since: everything from there
//    on repeats one level higher without end.
// A shift starts a new run.
class CLoopGuard
{
public:
    explicit CLoopGuard(int nStates) : m_aCount(static_cast<std::size_t>(nStates), 0) {}

    // A shift pushed `state` at `position`: a new run.
    void StartRun(const std::vector<int>& stack)
    {
        const int top = static_cast<int>(stack.size()) - 1;
        for (int p = std::max(m_iLow, 0); p < m_nCounted && p <= top; ++p)
            --m_aCount[static_cast<std::size_t>(stack[static_cast<std::size_t>(p)])];
        ++m_iRun;
        m_iLow = top;
        m_nCounted = top + 1;
        ++m_aCount[static_cast<std::size_t>(stack[static_cast<std::size_t>(top)])];
    }

    // A reduction is about to pop the positions from `height` up to the top.
    void Pop(const std::vector<int>& stack, int height)
    {
        const int top = static_cast<int>(stack.size()) - 1;
        for (int p = top; p >= height; --p)
        {
            if (p >= m_iLow && p < m_nCounted)
                --m_aCount[static_cast<std::size_t>(stack[static_cast<std::size_t>(p)])];
            // What was pushed above p saw p below it: that history is void.
            ForgetAbove(p);
        }
        if (m_nCounted > height)
            m_nCounted = height;
        if (height < m_iLow)
            m_iLow = height;
    }

    // The goto state is about to be pushed at `position`. False: a loop.
    bool Push(int state, int position)
    {
        if (m_aCount[static_cast<std::size_t>(state)] > 0)
            return false;
        if (static_cast<int>(m_aVisited.size()) <= position)
        {
            m_aVisited.resize(static_cast<std::size_t>(position) + 1);
            m_aVisitedRun.resize(static_cast<std::size_t>(position) + 1, -1);
        }
        auto& visited = m_aVisited[static_cast<std::size_t>(position)];
        int& run = m_aVisitedRun[static_cast<std::size_t>(position)];
        if (run != m_iRun)
        {
            visited.clear();
            run = m_iRun;
        }
        if (std::find(visited.begin(), visited.end(), state) != visited.end())
            return false;
        visited.push_back(state);
        ++m_aCount[static_cast<std::size_t>(state)];
        m_nCounted = position + 1;
        return true;
    }

private:
    void ForgetAbove(int p)
    {
        const auto q = static_cast<std::size_t>(p) + 1;
        if (q < m_aVisitedRun.size())
            m_aVisitedRun[q] = -1;
    }

    std::vector<int> m_aCount;              // by state: pushed in this run, still on the stack
    std::vector<std::vector<int>> m_aVisited; // by position: states pushed there in this run
    std::vector<int> m_aVisitedRun;         // by position: run the list belongs to
    int m_iRun = 0;
    int m_iLow = 0;      // lowest position pushed (or the shifted one) in this run
    int m_nCounted = 0;  // positions below this one are counted when >= m_iLow
};

// The text of a token as the failure text shows it.
CStdString ShownText(const CStdString& text)
{
    CStdString shown = text;
    if (shown.Find(' ') >= 0 || shown.IsEmpty() || shown.StartsWith("["))
    {
        shown.Replace("]", "\\]");
        shown = "[" + shown + "]";
    }
    if (shown.GetLength() > 50)
    {
        shown = shown.Left(25) + " [...] " + shown.Right(25);
    }
    return shown;
}

} // namespace

bool CRumaParser::ParseFile(const CStdString& path)
{
    strMessage.Empty();
    CStdTextFile file;
    if (!file.ReadFile(path))
    {
        strMessage.Format("Could not read source file '%s'!", path.GetString());
        return false;
    }
    return Parse(file.GetText());
}

bool CRumaParser::Parse(const CStdString& text)
{
    strMessage.Empty();
    iErrorToken = -1;
    if (IsEmpty())
    {
        strMessage = "The parser has no grammar!";
        return false;
    }
    if (!tokenizer.Tokenize(text, 0, CRumaTokenizer::MAX_TOKENS))
    {
        strMessage = tokenizer.GetMessage();
        return false;
    }
    const int n = tokenizer.GetTokenCount();
    ReportProgress(0, -1, -1);

    // Working state.
    nodeTemplate = CRumaParseTreeNode();
    lstForest.RemoveAll();
    lstForest.aNodes.SetSize(0, 10000);
    aValues.SetSize(0, 10);
    aValueFirstToken.SetSize(0, 10);
    aValueLastToken.SetSize(0, 10);
    aTempValues.SetSize(0, 10);
    iErrorToken = -1;
    ReportProgress(1, -1, 0);

    const CRumaTokenStream& stream = tokenizer.GetTokenStream();
    const CRumaTokElm* pTokens = stream.aTokens.GetData();
    const int* pTranslate = aTranslate.GetData();
    const int nTranslate = aTranslate.GetSize();
    const int* pActionBase = aActionBase.GetData();
    const int* pDefaultReduction = aDefaultReduction.GetData();
    const int* pGotoBase = aGotoBase.GetData();
    const int* pDefaultGoto = aDefaultGoto.GetData();
    const int* pCheck = aCheck.GetData();
    const int* pTable = aTable.GetData();
    const int nTable = aTable.GetSize();
    const int* pRuleLength = aRuleLength.GetData();
    const int* pRuleLhs = aRuleLhs.GetData();
    const int iAccept = nStates - 1;

    std::vector<int> stack;
    stack.reserve(100);
    CLoopGuard guard(nStates);

    int state = 0;
    int lookahead = -1;       // symbol of the current token; -1: none read
    int lookaheadToken = -1;  // its index; -1 at the end of input
    int read = 0;             // next token to read
    int threshold = 0;
    int limit = 0;
    int pollCountdown = kPollInterval;
    bool bAccepted = false;
    bool bCancelled = false;

    stack.push_back(0);
    guard.StartRun(stack);
    for (;;)
    {
        if (bPumpMessages && --pollCountdown <= 0)
        {
            pollCountdown = kPollInterval;
            if (CancelRequested())
            {
                bCancelled = true;
                break;
            }
        }

        // Progress: about once per percent of the tokens, then while the
        // final reductions shrink the stack.
        if (pfnProgress != nullptr)
        {
            const int z = static_cast<int>(stack.size()) - 1;
            if (read < n)
            {
                if (read >= threshold && n > 1)
                {
                    const int p = std::clamp(static_cast<int>(static_cast<long long>(read) * 100 / n), 0, 100);
                    ReportProgress(2, p, z);
                    if (read < n - 1)
                    {
                        long long next = static_cast<long long>(p + 1) * (n - 1) / 100;
                        threshold = static_cast<int>(std::clamp<long long>(next, 0, n - 1));
                    }
                    else
                    {
                        limit = z / 10;
                    }
                }
            }
            else if (std::abs(z - threshold) > limit)
            {
                ReportProgress(2, 100, z);
                threshold = z;
            }
        }

        // Action of the current state.
        int action;
        const int base = pActionBase[state];
        if (base == INT_MIN)
        {
            action = -pDefaultReduction[state];
        }
        else
        {
            if (lookahead < 0)
            {
                lookahead = 0;
                lookaheadToken = -1;
                while (read < n)
                {
                    const int t = read++;
                    const int id = pTokens[t].idToken;
                    const int symbol = id >= 0 && id < nTranslate ? pTranslate[id] : -1;
                    if (symbol >= 0)
                    {
                        lookahead = symbol;
                        lookaheadToken = t;
                        break;
                    }
                }
            }
            const long long i = static_cast<long long>(base) + lookahead;
            if (i >= 0 && i < nTable && pCheck[i] == lookahead)
                action = pTable[i];
            else
                action = -pDefaultReduction[state];
            if (action == INT_MIN)
                action = 0;
        }

        if (action > 0)
        {
            // Shift.
            if (action == iAccept)
            {
                bAccepted = true;
                break;
            }
            if (lookaheadToken != -1)
                Shift(lookaheadToken);
            state = action;
            if (lookahead != 0)
                lookahead = -1;
            stack.push_back(state);
            guard.StartRun(stack);
            continue;
        }
        if (action == 0)
            break;

        // Reduce by rule r.
        const int r = -action;
        const int k = pRuleLength[r - 1];
        if (k >= static_cast<int>(stack.size()))
            break; // inconsistent tables: never pop the bottom state
        Reduce(r - 1, k);
        const int height = static_cast<int>(stack.size()) - k;
        guard.Pop(stack, height);
        stack.resize(static_cast<std::size_t>(height));
        const int below = stack.back();
        const int A = pRuleLhs[r - 1] - nTokens;
        const int gotoBase = pGotoBase[A];
        int next = pDefaultGoto[A];
        if (gotoBase != INT_MIN)
        {
            const long long i = static_cast<long long>(gotoBase) + below;
            if (i >= 0 && i < nTable && pCheck[i] == below)
                next = pTable[i];
        }
        if (next < 0 || next >= nStates)
            break; // inconsistent tables
        if (!guard.Push(next, height))
            break; // the reductions would repeat for ever
        state = next;
        stack.push_back(state);
    }

    const int z = static_cast<int>(stack.size());
    ReportProgress(3, -1, -1);
    if (bAccepted)
    {
        ReportProgress(4, -1, z);
        return true;
    }
    if (bCancelled)
    {
        strMessage = "Parsing was cancelled!";
        ReportProgress(5, -1, z);
        return false;
    }
    if (lookaheadToken != -1)
        Shift(lookaheadToken);
    iErrorToken = lookaheadToken;
    ReportProgress(5, -1, z);
    strMessage = FormatParseFailure();
    return false;
}

CStdString CRumaParser::FormatParseFailure()
{
    // The partial result: all values joined in stack order.
    if (aValues.GetSize() != 1)
        Join(aValues.GetData(), aValues.GetSize());

    if (iErrorToken == -1)
        return "Unexpected end of file!";

    const CRumaTokenStream& stream = tokenizer.GetTokenStream();
    std::vector<int> collected; // backwards
    for (int t = iErrorToken; t >= 0 && collected.size() < 4; --t)
    {
        const int id = stream.GetTokenId(t);
        if (id >= 0 && id < tokenizer.GetTokenIdCount() && tokenizer.GetTokenIdKind(id) == TD_COMMENT)
            continue;
        collected.push_back(t);
    }
    const CRumaTokElm& failing = stream.GetAt(iErrorToken);
    int firstLine = failing.iLine;
    int lastLine = failing.iEndLine;
    CStdString texts;
    CStdString signatures;
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
    {
        const int t = *it;
        const CRumaTokElm& token = stream.GetAt(t);
        firstLine = std::min(firstLine, token.iLine);
        lastLine = std::max(lastLine, token.iEndLine);
        const CStdString text = stream.GetTokenText(t);
        CStdString signature;
        const int id = token.idToken;
        const int kind = id >= 0 && id < tokenizer.GetTokenIdCount() ? tokenizer.GetTokenIdKind(id) : -1;
        switch (kind)
        {
        case TD_IDENTIFIER:
            signature = "<id>";
            break;
        case TD_LITERAL:
            signature = "<lit>";
            break;
        case TD_KEYWORD:
        case TD_TOKEN:
            signature = text;
            break;
        default:
            signature.Format("<%d>", kind);
            break;
        }
        if (!texts.IsEmpty())
        {
            texts += " ";
            signatures += " ";
        }
        texts += ShownText(text);
        signatures += signature;
    }
    CStdString message;
    if (firstLine == lastLine)
        message.Format("Parse failure at line %i: tokens: %s\nParse error token signature: %s", firstLine + 1,
                       texts.GetString(), signatures.GetString());
    else
        message.Format("Parse failure between lines %i and %i: tokens: %s\nParse error token signature: %s",
                       firstLine + 1, lastLine + 1, texts.GetString(), signatures.GetString());
    return message;
}

int CRumaParser::NextToken(const CRumaTokenizer& tokens, CStdString& text, int& idToken, int& index)
{
    const int n = tokens.GetTokenCount();
    while (index < n)
    {
        const int t = index++;
        const int id = tokens.GetTokenId(t);
        if ((id >= 2 && id <= 7) || id == 9)
        {
            text = tokens.GetTokenText(t);
            idToken = id;
            return id - 2;
        }
    }
    idToken = 0;
    return -2;
}
