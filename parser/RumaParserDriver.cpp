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
    return CStdRunTimeInfo::Current().IsCancelRequested();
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

    // A shift pushed the top state: a new run.
    void StartRun(const std::vector<int>& stack)
    {
        const int top = static_cast<int>(stack.size()) - 1;
        const int* pStack = stack.data();
        int* pCount = m_aCount.data();
        const int end = std::min(m_nCounted, top + 1);
        for (int p = std::max(m_iLow, 0); p < end; ++p)
            --pCount[pStack[p]];
        ++m_iRun;
        m_iLow = top;
        m_nCounted = top + 1;
        ++pCount[pStack[top]];
    }

    // A reduction is about to pop the positions from `height` up to the top.
    void Pop(const std::vector<int>& stack, int height)
    {
        const int top = static_cast<int>(stack.size()) - 1;
        const int* pStack = stack.data();
        int* pCount = m_aCount.data();
        const int end = std::min(m_nCounted - 1, top);
        for (int p = std::max(height, m_iLow); p <= end; ++p)
            --pCount[pStack[p]];
        // What was pushed above a popped position saw it below: that
        // history is void.
        const int last = std::min(top + 1, static_cast<int>(m_aPositions.size()) - 1);
        for (int q = height + 1; q <= last; ++q)
            m_aPositions[static_cast<std::size_t>(q)].iRun = -1;
        if (m_nCounted > height)
            m_nCounted = height;
        if (height < m_iLow)
            m_iLow = height;
    }

    // Pop of the top state and push of `state` in its place, for a
    // reduction by a rule of length 1 (Pop, then Push). False: a loop; the
    // top state is popped then, as by Pop alone.
    bool ReplaceTop(const std::vector<int>& stack, int state)
    {
        const int top = static_cast<int>(stack.size()) - 1;
        if (top >= m_iLow && top < m_nCounted)
            --m_aCount[static_cast<std::size_t>(stack[static_cast<std::size_t>(top)])];
        if (top + 1 < static_cast<int>(m_aPositions.size()))
            m_aPositions[static_cast<std::size_t>(top) + 1].iRun = -1;
        if (m_nCounted > top)
            m_nCounted = top;
        if (top < m_iLow)
            m_iLow = top;
        return Push(state, top);
    }

    // The goto state is about to be pushed at `position`. False: a loop.
    bool Push(int state, int position)
    {
        if (m_aCount[static_cast<std::size_t>(state)] > 0)
            return false;
        if (static_cast<int>(m_aPositions.size()) <= position)
            m_aPositions.resize(std::max(static_cast<std::size_t>(position) + 1, m_aPositions.size() * 2));
        SPosition& visited = m_aPositions[static_cast<std::size_t>(position)];
        if (visited.iRun != m_iRun)
        {
            visited.iRun = m_iRun;
            visited.nStates = 0;
            visited.aMore.clear();
        }
        const int nInline = std::min(visited.nStates, kInline);
        for (int i = 0; i < nInline; ++i)
            if (visited.aStates[i] == state)
                return false;
        if (visited.nStates >= kInline)
        {
            if (std::find(visited.aMore.begin(), visited.aMore.end(), state) != visited.aMore.end())
                return false;
            visited.aMore.push_back(state);
        }
        else
        {
            visited.aStates[visited.nStates] = state;
        }
        ++visited.nStates;
        ++m_aCount[static_cast<std::size_t>(state)];
        m_nCounted = position + 1;
        return true;
    }

private:
    // Runs of pass-on reductions push a dozen states at one position.
    static constexpr int kInline = 16;

    // The states pushed at one position in one run.
    struct SPosition
    {
        int iRun = -1; // the run the list belongs to; -1 none
        int nStates = 0;
        int aStates[kInline] = {}; // the first states
        std::vector<int> aMore;    // the others, rarely any
    };

    std::vector<int> m_aCount;           // by state: pushed in this run, still on the stack
    std::vector<SPosition> m_aPositions; // by position
    int m_iRun = 0;
    int m_iLow = 0;     // lowest position pushed (or the shifted one) in this run
    int m_nCounted = 0; // positions below this one are counted when >= m_iLow
};

// Runs of reductions by rules that pass their one value on (e11 : prim ;
// e10 : e11 ; ...) change nothing but the top state: from the state below,
// the top state and the lookahead, the states of the whole run follow. A
// small direct-mapped cache keeps these runs.
class CChainCache
{
public:
    static constexpr int kMaxSteps = 14;

    struct SEntry
    {
        int iBelow = -1;
        int iState = -1;
        int iLookahead = -2;
        int nSteps = -1;             // reductions in the run; -1 not known yet
        int aStates[kMaxSteps] = {}; // the state after each of them
    };

    CChainCache() : m_aEntries(kSize) {}

    // The entry of the run; nSteps -1 when the caller has to fill it in.
    SEntry& Find(int below, int state, int lookahead)
    {
        unsigned hash = (static_cast<unsigned>(below) * 2654435761u) ^ (static_cast<unsigned>(state) * 40503u) ^
                        static_cast<unsigned>(lookahead + 1);
        hash ^= hash >> 15;
        SEntry& entry = m_aEntries[hash & (kSize - 1)];
        if (entry.iBelow != below || entry.iState != state || entry.iLookahead != lookahead)
        {
            entry.iBelow = below;
            entry.iState = state;
            entry.iLookahead = lookahead;
            entry.nSteps = -1;
        }
        return entry;
    }

private:
    static constexpr std::size_t kSize = 2048;
    std::vector<SEntry> m_aEntries;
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
        strMessage.Format("Could not read source file '%s'!", CStdPath(path).GetHostText().GetString());
        return false;
    }
    return Parse(file.GetText());
}

bool CRumaParser::StartRun()
{
    strMessage.Empty();
    iErrorToken = -1;
    iErrorState = -1;
    if (IsEmpty())
    {
        strMessage = "The parser has no grammar!";
        return false;
    }
    return true;
}

bool CRumaParser::Parse(const CStdString& text)
{
    if (!StartRun())
        return false;
    if (!tokenizer.Tokenize(text, 0, CRumaTokenizer::MAX_TOKENS))
    {
        strMessage = tokenizer.GetMessage();
        return false;
    }
    m_aCheckpoints.clear();
    m_aCheckpointStack.clear();
    return RunParse(-1, true);
}

void CRumaParser::SetCheckpointTokens(std::vector<unsigned char> byTokenId)
{
    m_aCheckpointTokens = std::move(byTokenId);
    m_aCheckpoints.clear();
    m_aCheckpointStack.clear();
}

void CRumaParser::SetTokens(CStdString& text, CStdArray<CRumaTokElm>& tokens)
{
    tokenizer.PutTokens(text, tokens);
}

bool CRumaParser::CheckFrom(int iBeforeToken)
{
    if (!StartRun())
        return false;
    // The last kept state before the token; those after it belong to the
    // tokens that changed.
    int checkpoint = -1;
    for (int i = static_cast<int>(m_aCheckpoints.size()) - 1; i >= 0 && checkpoint == -1; --i)
        if (m_aCheckpoints[static_cast<std::size_t>(i)].iToken < iBeforeToken)
            checkpoint = i;
    m_aCheckpoints.resize(static_cast<std::size_t>(checkpoint + 1));
    m_aCheckpointStack.resize(
        checkpoint == -1 ? 0 : static_cast<std::size_t>(m_aCheckpoints.back().iStart + m_aCheckpoints.back().nStates));
    return RunParse(checkpoint, false);
}

// One run of the shift/reduce loop over the current token stream: the
// packed tables as plain pointers, the state stack and what the loop keeps
// beside it. Each step of the loop is a phase of its own; all of them are
// inlined into the loop, the parser's hot path, so that the split costs
// nothing.
class CRumaParser::CParseRun
{
public:
    enum class EEnd
    {
        Accepted,
        Refused, // a syntax error, inconsistent tables or reductions that would repeat for ever
        Cancelled
    };

    CParseRun(CRumaParser& parser, bool bTree);

    // The stack at the start, or as right after the shift of a kept token.
    void Start(int iCheckpoint);
    // Steps until the input is accepted, refused or the run is cancelled.
    EEnd Loop();
    // The message, the progress report and the error position of the end;
    // true when the input was accepted.
    bool Finish(EEnd end);

private:
    struct SCursor;
    [[gnu::always_inline]] inline bool PollCancel(SCursor& c);
    [[gnu::always_inline]] inline void ProgressStep(SCursor& c);
    [[gnu::always_inline]] inline int ReadLookahead(SCursor& c);
    [[gnu::always_inline]] inline int NextAction(SCursor& c);
    [[gnu::always_inline]] inline void ShiftLookahead(SCursor& c, int action);
    [[gnu::always_inline]] inline void KeepCheckpoint(const SCursor& c);
    [[gnu::always_inline]] inline bool ReduceBy(SCursor& c, int action);
    [[gnu::always_inline]] inline void KeepPassThroughValue();
    [[gnu::always_inline]] inline CChainCache::SEntry& ChainOf(const SCursor& c, int below, int action);
    [[gnu::always_inline]] inline bool ReducePassThroughRun(SCursor& c, int action, bool& bLoop);
    [[gnu::always_inline]] inline bool PopAndGoto(SCursor& c, int r, int k);
    [[gnu::always_inline]] inline void KeepPopped(SCursor& c, int height);
    [[gnu::always_inline]] inline int ActionOf(int s, int symbol) const;
    [[gnu::always_inline]] inline int GotoOf(int below, int r) const;

    CRumaParser& m_parser;
    const bool m_bTree;
    const int nTokenCount; // tokens in the stream

    const CRumaTokElm* pTokens;
    const int* pTranslate;
    const int nTranslate;
    const int* pActionBase;
    const int* pDefaultReduction;
    const int* pGotoBase;
    const int* pDefaultGoto;
    const int* pCheck;
    const int* pTable;
    const int nTable;
    const int* pRuleLength;
    const int* pRuleLhs;
    const int iAccept;
    const int nStates;
    const int nTokens;
    // Rules that pass their one value on, handled here without a call.
    const unsigned char* pPassThrough;
    // States kept after the flagged tokens.
    const unsigned char* pCheckpointTokens;
    const int nCheckpointTokens;

    std::vector<int> stack;
    CLoopGuard guard;
    const bool bGuard;
    // Without the guard (no empty rules, no cycle of unit rules) a run of
    // reductions is bounded: each one either shrinks the stack or is a unit
    // reduction, and unit reductions at one height follow the acyclic unit
    // rules, so a run takes at most (stack size + 1) x (nonterminals + 1).
    // That holds for tables built from the grammar; tables read from a file
    // that break it would loop, and are stopped by this budget instead.
    const long long runFactor;
    CChainCache chains;

    // The positions the loop moves. The loop works on a copy of its own, so
    // that they stay in registers across the calls that build the tree.
    struct SCursor
    {
        int state = 0;
        int lookahead = -1;       // symbol of the current token; -1: none read
        int lookaheadToken = -1;  // its index; -1 at the end of input
        int read = 0;             // next token to read
        int threshold = 0;        // of the next progress report
        int limit = 0;
        int pollCountdown = kPollInterval;
        long long reductionBudget = 0;
        // The stack as the current lookahead found it, for the expected
        // symbols of an error: the states below lowWater stand as they did;
        // those the reductions since took away are kept in popped, top first.
        int lowWater = 0;
    };
    SCursor m_cursor;
    std::vector<int> popped;
};

bool CRumaParser::RunParse(int iCheckpoint, bool bTree)
{
    ReportProgress(0, -1, -1);
    ClearRunValues(bTree);
    ReportProgress(1, -1, 0);
    CParseRun run(*this, bTree);
    run.Start(iCheckpoint);
    m_aErrorStack.clear();
    return run.Finish(run.Loop());
}

void CRumaParser::ClearRunValues(bool bTree)
{
    nodeTemplate = CRumaParseTreeNode();
    // A check leaves the forest as it is (its size guides the next parse's
    // node pool); without values the tree is empty all the same.
    if (bTree)
        ResetForest(tokenizer.GetTokenCount());
    aValues.SetSize(0, 10);
    aValueFirstToken.SetSize(0, 10);
    aValueLastToken.SetSize(0, 10);
    aTempValues.SetSize(0, 10);
    iErrorToken = -1;
    iErrorState = -1;
}

CRumaParser::CParseRun::CParseRun(CRumaParser& parser, bool bTree)
    : m_parser(parser), m_bTree(bTree), nTokenCount(parser.tokenizer.GetTokenCount()),
      pTokens(parser.tokenizer.GetTokenStream().aTokens.GetData()), pTranslate(parser.aTranslate.GetData()),
      nTranslate(parser.aTranslate.GetSize()), pActionBase(parser.aActionBase.GetData()),
      pDefaultReduction(parser.aDefaultReduction.GetData()), pGotoBase(parser.aGotoBase.GetData()),
      pDefaultGoto(parser.aDefaultGoto.GetData()), pCheck(parser.aCheck.GetData()), pTable(parser.aTable.GetData()),
      nTable(parser.aTable.GetSize()), pRuleLength(parser.aRuleLength.GetData()), pRuleLhs(parser.aRuleLhs.GetData()),
      iAccept(parser.nStates - 1), nStates(parser.nStates), nTokens(parser.nTokens),
      pPassThrough(parser.iActionMode != ACTION_MODE_NONE &&
                           static_cast<int>(parser.m_aPassThrough.size()) == parser.aRuleLength.GetSize()
                       ? parser.m_aPassThrough.data()
                       : nullptr),
      pCheckpointTokens(parser.m_aCheckpointTokens.empty() ? nullptr : parser.m_aCheckpointTokens.data()),
      nCheckpointTokens(static_cast<int>(parser.m_aCheckpointTokens.size())), guard(parser.nStates),
      bGuard(!parser.m_bNoReductionLoops), runFactor(static_cast<long long>(parser.nSymbols - parser.nTokens) + 1)
{
    m_cursor.reductionBudget = runFactor;
    stack.reserve(100);
}

void CRumaParser::CParseRun::Start(int iCheckpoint)
{
    SCursor& c = m_cursor;
    if (iCheckpoint >= 0)
    {
        // As right after the shift of the kept token.
        const SCheckpoint& kept = m_parser.m_aCheckpoints[static_cast<std::size_t>(iCheckpoint)];
        stack.assign(m_parser.m_aCheckpointStack.begin() + kept.iStart,
                     m_parser.m_aCheckpointStack.begin() + kept.iStart + kept.nStates);
        c.state = stack.back();
        c.read = kept.iToken + 1;
        c.reductionBudget = (static_cast<long long>(stack.size()) + 1) * runFactor;
    }
    else
    {
        stack.push_back(0);
    }
    if (bGuard)
        guard.StartRun(stack);
    c.lowWater = static_cast<int>(stack.size());
}

CRumaParser::CParseRun::EEnd CRumaParser::CParseRun::Loop()
{
    SCursor c = m_cursor;
    EEnd end;
    for (;;)
    {
        if (PollCancel(c))
        {
            end = EEnd::Cancelled;
            break;
        }
        if (m_parser.pfnProgress != nullptr)
            ProgressStep(c);
        const int action = NextAction(c);
        if (action > 0)
        {
            if (action == iAccept)
            {
                end = EEnd::Accepted;
                break;
            }
            ShiftLookahead(c, action);
            continue;
        }
        if (action == 0 || !ReduceBy(c, action))
        {
            end = EEnd::Refused;
            break;
        }
    }
    m_cursor = c;
    return end;
}

bool CRumaParser::CParseRun::Finish(EEnd end)
{
    const SCursor& c = m_cursor;
    const int z = static_cast<int>(stack.size());
    m_parser.ReportProgress(3, -1, -1);
    if (end == EEnd::Accepted)
    {
        m_parser.ReportProgress(4, -1, z);
        return true;
    }
    if (end == EEnd::Cancelled)
    {
        m_parser.strMessage = "Parsing was cancelled!";
        m_parser.ReportProgress(5, -1, z);
        return false;
    }
    if (c.lookaheadToken != -1 && m_bTree)
        m_parser.Shift(c.lookaheadToken);
    m_parser.iErrorToken = c.lookaheadToken;
    m_parser.iErrorState = c.state;
    std::vector<int>& errorStack = m_parser.m_aErrorStack;
    errorStack.assign(stack.begin(), stack.begin() + std::min(c.lowWater, static_cast<int>(stack.size())));
    errorStack.insert(errorStack.end(), popped.rbegin(), popped.rend());
    m_parser.ReportProgress(5, -1, z);
    m_parser.strMessage = m_parser.FormatParseFailure(m_bTree);
    return false;
}

// True when the run this thread works for asked to stop; asked once in
// kPollInterval steps.
bool CRumaParser::CParseRun::PollCancel(SCursor& c)
{
    if (m_parser.bPumpMessages && --c.pollCountdown <= 0)
    {
        c.pollCountdown = kPollInterval;
        return CancelRequested();
    }
    return false;
}

// Progress: about once per percent of the tokens, then while the final
// reductions shrink the stack.
void CRumaParser::CParseRun::ProgressStep(SCursor& c)
{
    const int z = static_cast<int>(stack.size()) - 1;
    if (c.read < nTokenCount)
    {
        if (c.read >= c.threshold && nTokenCount > 1)
        {
            const int p = std::clamp(static_cast<int>(static_cast<long long>(c.read) * 100 / nTokenCount), 0, 100);
            m_parser.ReportProgress(2, p, z);
            if (c.read < nTokenCount - 1)
            {
                long long next = static_cast<long long>(p + 1) * (nTokenCount - 1) / 100;
                c.threshold = static_cast<int>(std::clamp<long long>(next, 0, nTokenCount - 1));
            }
            else
            {
                c.limit = z / 10;
            }
        }
    }
    else if (std::abs(z - c.threshold) > c.limit)
    {
        m_parser.ReportProgress(2, 100, z);
        c.threshold = z;
    }
}

// The symbol of the next token the grammar knows (tokens without a symbol
// are passed over); 0 at the end of input.
int CRumaParser::CParseRun::ReadLookahead(SCursor& c)
{
    c.lookaheadToken = -1;
    while (c.read < nTokenCount)
    {
        const int t = c.read++;
        // The token array is read once, front to back, long after the
        // tokenizer wrote it.
        __builtin_prefetch(pTokens + t + 16);
        const int id = pTokens[t].idToken;
        const int symbol = id >= 0 && id < nTranslate ? pTranslate[id] : -1;
        if (symbol >= 0)
        {
            c.lookaheadToken = t;
            return symbol;
        }
    }
    return 0;
}

// The action of the current state: > 0 shift to that state, < 0 reduce by
// that rule, 0 an error. The lookahead is read only when the state needs it.
int CRumaParser::CParseRun::NextAction(SCursor& c)
{
    const int base = pActionBase[c.state];
    if (base == INT_MIN)
        return -pDefaultReduction[c.state];
    if (c.lookahead < 0)
        c.lookahead = ReadLookahead(c);
    int action;
    const long long i = static_cast<long long>(base) + c.lookahead;
    if (i >= 0 && i < nTable && pCheck[i] == c.lookahead)
        action = pTable[i];
    else
        action = -pDefaultReduction[c.state];
    return action == INT_MIN ? 0 : action;
}

// Shifts the lookahead (its leaf into the tree) and pushes the state: a new
// run of reductions starts.
void CRumaParser::CParseRun::ShiftLookahead(SCursor& c, int action)
{
    if (c.lookaheadToken != -1 && m_bTree)
        m_parser.Shift(c.lookaheadToken);
    c.state = action;
    if (c.lookahead != 0)
        c.lookahead = -1;
    stack.push_back(c.state);
    c.lowWater = static_cast<int>(stack.size());
    popped.clear();
    if (pCheckpointTokens != nullptr && c.lookaheadToken != -1)
        KeepCheckpoint(c);
    if (bGuard)
        guard.StartRun(stack);
    c.reductionBudget = (static_cast<long long>(stack.size()) + 1) * runFactor;
}

// Keeps the stack after a flagged token, for a later check from there.
void CRumaParser::CParseRun::KeepCheckpoint(const SCursor& c)
{
    const int id = pTokens[c.lookaheadToken].idToken;
    if (id >= 0 && id < nCheckpointTokens && pCheckpointTokens[id] != 0)
    {
        std::vector<int>& kept = m_parser.m_aCheckpointStack;
        m_parser.m_aCheckpoints.push_back(
            SCheckpoint{c.lookaheadToken, static_cast<int>(kept.size()), static_cast<int>(stack.size())});
        kept.insert(kept.end(), stack.begin(), stack.end());
    }
}

// Reduces by rule -action: a run of pass-on reductions at once where the
// rule passes its value on, else one reduction. False ends the run: the
// tables are inconsistent or the reductions would repeat for ever.
bool CRumaParser::CParseRun::ReduceBy(SCursor& c, int action)
{
    const int r = -action;
    const int k = pRuleLength[r - 1];
    if (k >= static_cast<int>(stack.size()))
        return false; // inconsistent tables: never pop the bottom state
    if (k == 1 && pPassThrough != nullptr && pPassThrough[r - 1] != 0)
    {
        KeepPassThroughValue();
        bool bLoop = false;
        if (ReducePassThroughRun(c, action, bLoop))
            return !bLoop;
    }
    else if (m_bTree)
    {
        m_parser.Reduce(r - 1, k);
    }
    return PopAndGoto(c, r, k);
}

// The value and the token range of a pass-on reduction stay in their slot;
// a value no longer in use reads as empty, as the join would see it.
void CRumaParser::CParseRun::KeepPassThroughValue()
{
    if (!m_bTree)
        return;
    const int slot = m_parser.aValues.GetSize() - 1;
    int* pSlot = m_parser.aValues.GetData() + slot;
    if (*pSlot != -1 && !m_parser.lstForest.IsTree(*pSlot))
        *pSlot = -1;
    if (m_parser.aValueFirstToken.GetData()[slot] == -1)
        m_parser.aValueLastToken.GetData()[slot] = -1;
}

// The states of the run of pass-on reductions that starts with rule -action
// over the state below, from the cache or worked out now.
CChainCache::SEntry& CRumaParser::CParseRun::ChainOf(const SCursor& c, int below, int action)
{
    CChainCache::SEntry& chain = chains.Find(below, c.state, c.lookahead);
    if (chain.nSteps < 0)
    {
        int steps = 0;
        int a = action;
        while (steps < CChainCache::kMaxSteps && a < 0 && pRuleLength[-a - 1] == 1 && pPassThrough[-a - 1] != 0)
        {
            const int next = GotoOf(below, -a);
            if (next < 0)
                break; // inconsistent tables: the single step fails
            chain.aStates[steps++] = next;
            a = ActionOf(next, c.lookahead);
        }
        chain.nSteps = steps;
    }
    return chain;
}

// The whole run of pass-on reductions at once: the state below stays, only
// the top state changes. False when the run has no step (the one reduction
// is left to PopAndGoto); bLoop when the reductions would repeat for ever.
bool CRumaParser::CParseRun::ReducePassThroughRun(SCursor& c, int action, bool& bLoop)
{
    const int top = static_cast<int>(stack.size()) - 1;
    const int below = stack[static_cast<std::size_t>(top) - 1];
    const CChainCache::SEntry& chain = ChainOf(c, below, action);
    if (chain.nSteps <= 0)
        return false;
    if (top < c.lowWater)
        KeepPopped(c, top);
    // Each step as the loop would take it: its polling count, its progress
    // step, its loop guard.
    for (int j = 0; j < chain.nSteps; ++j)
    {
        if (j > 0)
        {
            if (m_parser.bPumpMessages)
                --c.pollCountdown;
            if (m_parser.pfnProgress != nullptr)
                ProgressStep(c);
        }
        if (bGuard ? !guard.ReplaceTop(stack, chain.aStates[j]) : --c.reductionBudget < 0)
        {
            stack.pop_back();
            bLoop = true;
            return true;
        }
        c.state = chain.aStates[j];
        stack[static_cast<std::size_t>(top)] = c.state;
    }
    return true;
}

// Pops the k states of rule r and pushes the goto state over the state
// below. False: inconsistent tables, or reductions that would repeat.
bool CRumaParser::CParseRun::PopAndGoto(SCursor& c, int r, int k)
{
    const int height = static_cast<int>(stack.size()) - k;
    if (height < c.lowWater)
        KeepPopped(c, height);
    if (bGuard)
        guard.Pop(stack, height);
    stack.resize(static_cast<std::size_t>(height));
    const int next = GotoOf(stack.back(), r);
    if (next < 0)
        return false; // inconsistent tables
    if (bGuard ? !guard.Push(next, height) : --c.reductionBudget < 0)
        return false; // the reductions would repeat for ever
    c.state = next;
    stack.push_back(c.state);
    return true;
}

// Keeps the states above height that the current lookahead found, before
// a reduction takes them away.
void CRumaParser::CParseRun::KeepPopped(SCursor& c, int height)
{
    for (int p = c.lowWater - 1; p >= height; --p)
        popped.push_back(stack[static_cast<std::size_t>(p)]);
    c.lowWater = height;
}

// The action of a state for a lookahead symbol (-1: not read); 0 for an
// error, and for a lookahead that is needed but not read.
int CRumaParser::CParseRun::ActionOf(int s, int symbol) const
{
    const int base = pActionBase[s];
    if (base == INT_MIN)
        return -pDefaultReduction[s];
    if (symbol < 0)
        return 0;
    const long long i = static_cast<long long>(base) + symbol;
    int a = i >= 0 && i < nTable && pCheck[i] == symbol ? pTable[i] : -pDefaultReduction[s];
    return a == INT_MIN ? 0 : a;
}

// The state after a reduction to the left side of rule r over the state
// below; -1 for inconsistent tables.
int CRumaParser::CParseRun::GotoOf(int below, int r) const
{
    const int A = pRuleLhs[r - 1] - nTokens;
    const int gotoBase = pGotoBase[A];
    int next = pDefaultGoto[A];
    if (gotoBase != INT_MIN)
    {
        const long long i = static_cast<long long>(gotoBase) + below;
        if (i >= 0 && i < nTable && pCheck[i] == below)
            next = pTable[i];
    }
    return next < 0 || next >= nStates ? -1 : next;
}

bool CRumaParser::CanShift(const std::vector<int>& start, int symbol) const
{
    // Reductions by the symbol's lookahead until it is shifted or refused.
    // Tables built from the grammar reach one or the other; the step limit
    // stops tables that would reduce for ever.
    std::vector<int> stack(start);
    const long long limit = (static_cast<long long>(stack.size()) + 1) * (nSymbols - nTokens + 1) + 1;
    for (long long step = 0; step < limit && !stack.empty(); ++step)
    {
        const int state = stack.back();
        if (state < 0 || state >= nStates)
            return false;
        const int action = GetAction(state, symbol);
        if (action == INT_MIN || action == 0)
            return false;
        if (action > 0)
            return true;
        const int r = -action;
        if (r > aRuleLength.GetSize())
            return false;
        const int k = aRuleLength[r - 1];
        if (k >= static_cast<int>(stack.size()))
            return false;
        stack.resize(stack.size() - static_cast<std::size_t>(k));
        const int next = GetGoto(stack.back(), aRuleLhs[r - 1] - nTokens);
        if (next < 0 || next >= nStates)
            return false;
        stack.push_back(next);
    }
    return false;
}

void CRumaParser::GetExpectedSymbols(CStdArray<CStdString>& names) const
{
    names.RemoveAll();
    if (iErrorState < 0 || iErrorState >= nStates || m_aErrorStack.empty())
        return;
    for (int t = 1; t < nTokens && t < astrSymbols.GetSize(); ++t)
        if (CanShift(m_aErrorStack, t))
            names.Add(astrSymbols[t]);
}

void CRumaParser::GetExpectedTexts(CStdArray<CStdString>& texts) const
{
    texts.RemoveAll();
    if (iErrorState < 0 || iErrorState >= nStates || m_aErrorStack.empty())
        return;
    for (int t = 1; t < nTokens && t < astrSymbols.GetSize(); ++t)
        if (CanShift(m_aErrorStack, t))
            texts.Add(GetSymbolDisplayText(t));
}

CStdString CRumaParser::GetSymbolDisplayText(int symbol) const
{
    const CRumaTokenDefTree& definitions = tokenizer.GetDefinitions();
    const int idCount = std::min(aTranslate.GetSize(), definitions.GetTokenCount());
    for (int id = 0; id < idCount; ++id)
        if (aTranslate[id] == symbol)
            return definitions.GetTokenDisplayText(id);
    return symbol >= 0 && symbol < astrSymbols.GetSize() ? astrSymbols[symbol] : CStdString();
}

CStdString CRumaParser::FormatParseFailure(bool bTree)
{
    // The partial result: all values joined in stack order.
    if (bTree && aValues.GetSize() != 1)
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
