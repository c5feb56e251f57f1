// CRumaTokenizer: turns a source text into a token stream.
//
// At each position the patterns of the candidate list for the character
// there (CRumaTokenDefTree) are matched anchored at that position: the longest
// match wins, the earlier candidate of the list wins a tie. A pattern with
// nested definitions is a container: its matched text is tokenised again with
// its own lists and gives no token itself. Characters that no pattern matches
// are skipped, or gathered into garbage tokens when garbage collection is on.
// After the scan every token gets its line, end line and column (0-based,
// counted over line feeds).
//
// Speed: the candidate lists are turned into a scan plan when definitions are
// set. Patterns that are plain sequences of characters, strings, sets and
// repeated single-character items (keywords, identifiers, numbers, operators)
// are matched by the plan directly with 256-bit character classes; each also
// carries the set of characters that can follow its first one, so most
// candidates of a list are passed over after one table test. Every other
// pattern is matched by CRumaRegEx. Both give the same lengths, so the plan
// changes no result.
//
// Progress goes through an optional callback (codes below). With the pump
// flag on (the default) the scan also polls the run's cancel request
// (CStdRunTimeInfo::Current()) now and then; a cancelled scan ends like one
// that reached its maximum token count and Tokenize answers false.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "parser/RumaTokenDefTree.h"
#include "parser/RumaTokenStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Progress callback: (code, value). Codes: 0 before the scan, 1 when it
// begins, 2 with the percentage while it runs, 3 when the scan loop is done,
// 4 at the very end; the value is -1 except for code 2.
using PFNRUMAPROGRESS = void (*)(int code, int value);

class CRumaTokenizer
{
public:
    enum : int
    {
        PROGRESS_BEFORE = 0,
        PROGRESS_BEGIN = 1,
        PROGRESS_PERCENT = 2,
        PROGRESS_SCANNED = 3,
        PROGRESS_END = 4
    };

    static constexpr int MAX_TOKENS = 0x7fffffff;

    CRumaTokenizer();
    CRumaTokenizer(const CRumaTokenizer& other) = default;
    CRumaTokenizer& operator=(const CRumaTokenizer& other) = default;
    virtual ~CRumaTokenizer();

    // Empties the stream and its definitions, pump flag on, no message, no
    // callback.
    void Reset();

    // ---- definitions (each first discards stream and old definitions) ---------

    bool LoadDefinitions(const CStdPath& path, bool bGarbage);
    bool CreateDefinitions(const CStdString& xml, bool bGarbage);
    bool SetDefinitions(const CRumaTokenDefTree& definitions, bool bGarbage);
    // The same, taking the tree rather than a copy of it.
    bool SetDefinitions(CRumaTokenDefTree&& definitions, bool bGarbage);
    // Adds the garbage token when asked (false, "Garbage token id is -1",
    // without a token set), finds the token set to start from, empties the
    // stream and builds the scan plan.
    bool Prepare(bool bGarbage);

    // ---- tokenising --------------------------------------------------------------

    // Fills the stream from the text: the scan from the start offset (0 or
    // less: the whole text), then lines and columns. False when the scan was
    // cancelled or the definitions have no token set (message set); the
    // tokens found so far stay, with their lines and columns.
    bool Tokenize(const CStdString& text, int startOffset = 0, int maxTokens = MAX_TOKENS);
    // The scan of one fragment whose first character lies at fragmentOffset
    // of the whole text (total length totalLength), with the lists of
    // rootNode; its tokens follow those in the stream. Kept for the class's
    // interface; Tokenize and the containers scan without it.
    void TokenizeText(const CStdString& fragment, int fragmentOffset, int rootNode, bool bNested, int totalLength,
                      int maxTokens);
    // Gives the token at the index, and every later token with its token id
    // and its text, the id of the definition named `name` (the lowest such id;
    // names compared with case). Nothing happens for a bad index or name.
    void RetypeTokens(int tokenIndex, const CStdString& name);

    // ---- queries and settings ----------------------------------------------------

    CStdString GetMessage() const { return m_strMessage; }
    int GetTokenCount() const noexcept { return m_stream.GetCount(); }
    const CRumaTokElm& GetToken(int index) const { return m_stream.GetAt(index); }
    int GetTokenId(int index) const { return m_stream.GetTokenId(index); }
    CStdString GetTokenText(int index) const { return m_stream.GetTokenText(index); }
    int GetTokenIdCount() const noexcept { return m_stream.tokenDefs->GetTokenCount(); }
    int GetTokenIdKind(int idToken) const { return m_stream.tokenDefs->GetTokenKind(idToken); }
    bool IsCaseSensitive() const noexcept { return m_stream.tokenDefs->IsCaseSensitive(); }
    bool IsEmpty() const noexcept { return m_stream.tokenDefs->GetRoot() < 0; }
    bool HasGarbage() const noexcept { return m_idGarbage != -1; }
    int GetGarbageTokenId() const noexcept { return m_idGarbage; }
    int GetRootNode() const noexcept { return m_iRootNode; }
    bool WasCancelled() const noexcept { return m_bCancelled; }

    // The stream of the last scan with its definitions.
    const CRumaTokenStream& GetTokenStream() const noexcept { return m_stream; }
    // The stream for changes; the next scan builds its plan again, in case
    // the definitions were changed.
    CRumaTokenStream& EditTokenStream() noexcept
    {
        m_bPlanValid = false;
        return m_stream;
    }
    const CRumaTokenDefTree& GetDefinitions() const noexcept { return m_stream.tokenDefs.Get(); }
    // Hands the text and tokens of the last scan over to the caller without
    // copying them; the tokenizer keeps its definitions and plan and holds
    // no tokens until the next scan.
    void TakeTokens(CStdString& text, CStdArray<CRumaTokElm>& tokens) noexcept
    {
        text = std::move(m_stream.strText);
        m_stream.strText.Empty();
        tokens = std::move(m_stream.aTokens);
    }

    // Takes a text and its tokens in place of those of the last scan (the
    // caller's are swapped out).
    void PutTokens(CStdString& text, CStdArray<CRumaTokElm>& tokens) noexcept
    {
        std::swap(m_stream.strText, text);
        std::swap(m_stream.aTokens, tokens);
    }

    void SetPumpMessages(bool bPump) noexcept { m_bPumpMessages = bPump; }
    bool GetPumpMessages() const noexcept { return m_bPumpMessages; }
    void SetProgressCallback(PFNRUMAPROGRESS pfn) noexcept { m_pfnProgress = pfn; }
    void CallProgress(int code, int value) const
    {
        if (m_pfnProgress != nullptr)
            m_pfnProgress(code, value);
    }
    // The progress step at whole-text position a of n: reports the
    // percentage and moves the threshold to the next percent.
    void ReportProgress(int a, int n, int& threshold) const;

    // Matching by the scan plan can be switched off (every pattern then goes
    // through CRumaRegEx); for comparisons.
    void SetUsePlan(bool bUse) noexcept { m_bUsePlan = bUse; }
    // How many of the candidate patterns the plan matches itself, of all.
    void GetPlanCoverage(int& planned, int& total);

private:
    // A character class as 256 bits.
    struct SClass
    {
        uint64_t bits[4] = {0, 0, 0, 0};
        bool Has(unsigned char c) const noexcept { return (bits[c >> 6] >> (c & 63)) & 1u; }
        void Add(unsigned char c) noexcept { bits[c >> 6] |= uint64_t{1} << (c & 63); }
        void Merge(const SClass& o) noexcept
        {
            for (int i = 0; i < 4; ++i)
                bits[i] |= o.bits[i];
        }
    };
    // One item of a plain pattern.
    enum : int
    {
        STEP_CLASS = 0,     // between iMin and nMax characters of the class, taken greedily
        STEP_AREA = 1,      // opener, then the search for the closer (AREA, optionally balanced)
        STEP_LINE = 2,      // zero width: the column lies in iFrom..iTo (-1: the line's end)
        STEP_FILE = 3       // zero width: the position lies in iFrom..iTo (-1: the end)
    };
    struct SStep
    {
        int iKind = STEP_CLASS;
        SClass cls;
        int64_t iMin = 1;
        int64_t nMax = 1;
        int iSingle = -1; // the one character of the class, -1 when it has more
        int iOpen = 0;    // AREA: opener steps (class steps) in aSteps
        int nOpen = 0;
        int iClose = 0; // AREA: closer steps; nClose -1: the end of the line
        int nClose = -1;
        bool bBalanced = false;
        int iFrom = 0; // LINE, FILE
        int iTo = 0;
    };
    // What the running scan knows of the fragment's lines: the start of the
    // line that holds position iKnown, and the end of the line that holds
    // iEndFrom (the first line feed from there on, or the fragment's end).
    struct SLineCache
    {
        int iKnown = 0;
        int iLineStart = 0;
        int iEndFrom = -1;
        int iEnd = -1;
    };
    struct SCandidate
    {
        int node = -1; // pattern node
        int idToken = -1;
        int iFirstStep = 0; // into aSteps
        int nSteps = -1;    // -1: matched by CRumaRegEx
        bool bContainer = false;
        bool bClassesOnly = false; // every step is a character class
        bool bNeedSecond = false;  // every match is 2+ long and its 2nd character is in `second`
        SClass second;
        // A pattern matched by CRumaRegEx whose every match starts with one
        // of the literal texts aPrefixes[iPrefixes] (compared as the
        // pattern compares); -1 when that cannot be told.
        int iPrefixes = -1;
        bool bPrefixCase = true;
    };

    struct SRawToken
    {
        int idToken;
        int iOffset;
        int nLength;
    };

    void ScanFragment(const CStdString& fragment, int fragmentOffset, int rootNode, bool bNested, int totalLength,
                      int maxTokens);
    // Tokens of the running scan, in the stream and gathered.
    int TokenCount() const noexcept { return m_nRawBase + static_cast<int>(m_aRaw.size()); }
    // Moves the gathered tokens into the stream (with lines and columns).
    void FlushTokens(bool bLines);
    void BuildPlan();
    // The steps of a plain pattern (a sequence of characters, strings, sets,
    // repetitions of one-character items, offsets and areas); the openers'
    // and closers' steps of its areas go to sub. False for any other pattern.
    bool MakeSteps(const CRumaRegEx& rx, std::vector<SStep>& steps, std::vector<SStep>& sub) const;
    static SClass ClassOfChar(unsigned char ch, bool bCase);
    static SClass ClassOfSet(const CRumaRegExTreeNode& item, bool bCase);
    // The class of a term that takes exactly one character; false for any
    // other item.
    static bool ClassOfTerm(const CRumaRegExTreeNode& item, bool bCase, SClass& cls);
    // Sets iSingle: the class's one character, -1 when it has more or none.
    static void FinishStep(SStep& step);
    // The class steps of one item: a character, a string, a set, or a
    // repetition of a one-character item. False for anything else.
    static bool ItemSteps(const CRumaRegExTree& tree, int node, bool bCase, std::vector<SStep>& out);
    // The step of an area, its opener's and closer's steps added to sub.
    static bool AreaStep(const CRumaRegExTree& tree, int node, bool bCase, SStep& step, std::vector<SStep>& sub);
    // The literal texts one of which starts every match of the pattern: a
    // leading run of characters, or a leading group of alternatives each
    // made of characters only (zero-width offsets before them skipped).
    // False when the pattern does not start so.
    static bool LiteralPrefixes(const CRumaRegEx& rx, std::vector<std::string>& prefixes);
    int MatchCandidate(const SCandidate& cand, const CStdString& fragment, int p, SLineCache& lines) const;
    int MatchSteps(const SStep* st, int count, const unsigned char* s, int n, int pos, SLineCache& lines) const;
    static int LineStartOf(const unsigned char* s, int pos, SLineCache& lines);
    void AddToken(int idToken, int offset, int length);
    void SetLinesAndColumns();
    bool PollCancel();

    CStdString m_strMessage;
    CRumaTokenStream m_stream;
    bool m_bPumpMessages = true;
    int m_iRootNode = -1;
    int m_idGarbage = -1;
    PFNRUMAPROGRESS m_pfnProgress = nullptr;

    // Scan state and plan.
    bool m_bStop = false;
    bool m_bCancelled = false;
    int m_nPollCountdown = 0;
    bool m_bUsePlan = true;
    bool m_bPlanValid = false;
    // The plan is made from the definitions and never changed afterwards:
    // copies of a tokenizer share it, and a changed definition makes a new
    // one.
    struct SPlan
    {
        std::vector<int> aOwnerOf;     // node -> list owner number, -1
        std::vector<int> aListStart;   // owner * 257 + code -> first entry of the list
        std::vector<int> aListEntries; // candidate number per list entry (-1: none)
        std::vector<int> aSubIndex;    // owner * 256 + code -> sub-list table in aSubStart, -1
        std::vector<int> aSubStart;    // per table: 257 sub-lists as (start, end) in aSubEntries
        std::vector<int> aSubEntries;  // candidate numbers of the sub-lists (each kept once)
        std::vector<SCandidate> aCandidates;
        std::vector<std::vector<std::string>> aPrefixes; // see SCandidate::iPrefixes
        std::vector<SStep> aSteps;
    };
    static const std::shared_ptr<const SPlan>& EmptyPlan();
    std::shared_ptr<const SPlan> m_pPlan = EmptyPlan();
    // The line and column pass: where it stands in the text.
    struct SLinePass
    {
        int i = 0;
        int line = 0;
        int lineStart = 0;
        void Place(CRumaTokElm& token, const CStdString& text);
    };
    SLinePass m_lines;
    std::vector<SRawToken> m_aRaw; // tokens of the running scan
    int m_nRawBase = 0;            // tokens in the stream before it
};
