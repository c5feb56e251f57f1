/*
 * Splits a source text into tokens by the patterns of a definition tree. Setting definitions
 * compiles them into a scan plan: flat character steps where a pattern is simple enough, literal
 * prefixes where it is not, and lists of candidate patterns by first and second character. A scan
 * walks the text, tries the candidates of the current character, keeps the longest match and
 * rescans the text of container patterns with their own lists. Tokens gather in a raw buffer and
 * move to the stream in one go, Tokenize adding their lines and columns. The plan belongs to the
 * definitions in the stream, so whatever replaces them must clear m_bPlanValid; the scans rebuild
 * the plan when that flag is off.
 */
#include "parser/RumaTokenizer.h"
#include "parser/RumaCharCase.h"

#include "base/StdRunTimeInfo.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Scan positions between two looks at the run's cancel request.
constexpr int kPollInterval = 8192;

// Candidate lists at least this long get sub-lists by second character.
constexpr int kSubListMin = 4;

// The character tests of the pattern matcher, as 256-bit classes: ASCII-only
// case folding; without case a set member matches in either letter case.
using RumaCharCase::FoldLower;
using RumaCharCase::FoldUpper;
using RumaCharCase::SameChar;

} // namespace

CRumaTokenizer::CRumaTokenizer() = default;

CRumaTokenizer::~CRumaTokenizer() = default;

// Drops the definitions along with the tokens. The plan object itself is left alone and only
// marked stale; the next scan builds a new one.
void CRumaTokenizer::Reset()
{
    m_stream.Reset();
    m_bPumpMessages = true;
    m_strMessage.Empty();
    m_pfnProgress = nullptr;
    m_iRootNode = -1;
    m_idGarbage = -1;
    m_bStop = m_bCancelled = false;
    m_bPlanValid = false;
}

// ============================================================================
// Definitions
// ============================================================================

bool CRumaTokenizer::LoadDefinitions(const CStdPath& path, bool bGarbage)
{
    // The stream is emptied before the file is read, so a failed load leaves neither the old
    // tokens nor the old definitions behind. The plan is marked stale first for the same reason:
    // it indexes nodes of the tree that is about to go.
    m_stream.Reset();
    m_bPlanValid = false;
    if (!m_stream.tokenDefs.Edit().LoadXml(path))
    {
        m_strMessage = m_stream.tokenDefs->GetMessage();
        return false;
    }
    return Prepare(bGarbage);
}

bool CRumaTokenizer::CreateDefinitions(const CStdString& xml, bool bGarbage)
{
    m_stream.Reset();
    m_bPlanValid = false;
    if (!m_stream.tokenDefs.Edit().ParseXml(xml))
    {
        m_strMessage = m_stream.tokenDefs->GetMessage();
        return false;
    }
    return Prepare(bGarbage);
}

bool CRumaTokenizer::SetDefinitions(const CRumaTokenDefTree& definitions, bool bGarbage)
{
    m_stream.Reset();
    m_bPlanValid = false;
    m_stream.tokenDefs = definitions;
    return Prepare(bGarbage);
}

bool CRumaTokenizer::SetDefinitions(CRumaTokenDefTree&& definitions, bool bGarbage)
{
    m_stream.Reset();
    m_bPlanValid = false;
    m_stream.tokenDefs = std::move(definitions);
    return Prepare(bGarbage);
}

// Common end of the four ways to set definitions. The order matters: the garbage token changes the
// tree, so it is added before the root node is looked up and before the plan records node numbers
// and token ids.
bool CRumaTokenizer::Prepare(bool bGarbage)
{
    m_idGarbage = -1;
    if (bGarbage)
    {
        // Edit gives this stream its own tree before the change, so other streams sharing the
        // definitions do not gain a garbage token.
        m_idGarbage = m_stream.tokenDefs.Edit().AddGarbageToken();
        if (m_idGarbage == -1)
        {
            m_strMessage = "Garbage token id is -1";
            m_iRootNode = m_stream.tokenDefs->FindTokensNode();
            m_bPlanValid = false;
            return false;
        }
    }
    m_iRootNode = m_stream.tokenDefs->FindTokensNode();
    // Clear, not Reset: the definitions that were just set must stay.
    m_stream.Clear();
    BuildPlan();
    return true;
}

// ============================================================================
// Scan plan
// ============================================================================

bool CRumaTokenizer::MakeSteps(const CRumaRegEx& rx, std::vector<SStep>& steps, std::vector<SStep>& sub) const
{
    // Translates a pattern into a flat list of steps, or returns false to leave it to the
    // pattern's own matcher. `steps` receives the steps run in order; `sub` receives the opener
    // and closer steps of areas, which an area step refers to by index. Those indexes count from
    // the start of `sub` until BuildPlan shifts them into the plan's common array.
    steps.clear();
    sub.clear();
    const CRumaRegExTree& tree = rx.tree;
    const CRumaRegExTreeNode* root = tree.Item(tree.GetRoot());
    // Only a pattern with one root expression is translated; the walk below covers the children of
    // that root and would miss a sibling.
    if (root == nullptr || root->iKind != RX_EXPRESSION || tree.NextSibling(tree.GetRoot()) >= 0)
        return false;
    const bool bCase = rx.bCaseSensitive;
    for (int node = tree.FirstChild(tree.GetRoot()); node >= 0; node = tree.NextSibling(node))
    {
        const CRumaRegExTreeNode* item = tree.Item(node);
        if (item == nullptr)
            return false;
        // Offset conditions take no characters; they only test the position, with -1 in either
        // bound standing for the end of the line or of the fragment.
        if (item->iKind == RX_TERM && (item->iTermKind == RXT_LINE_OFFSET || item->iTermKind == RXT_FILE_OFFSET))
        {
            if (tree.FirstChild(node) >= 0)
                return false;
            SStep step;
            step.iKind = item->iTermKind == RXT_LINE_OFFSET ? STEP_LINE : STEP_FILE;
            step.iFrom = item->iFrom;
            step.iTo = item->iTo;
            steps.push_back(step);
            continue;
        }
        if (item->iKind == RX_AREA || item->iKind == RX_AREA_BALANCED)
        {
            SStep step;
            if (!AreaStep(tree, node, bCase, step, sub))
                return false;
            steps.push_back(step);
            continue;
        }
        // Children change what an item matches, and ItemSteps reads them for a repeat only, so
        // another item with children ends the translation.
        if (tree.FirstChild(node) >= 0 && item->iKind != RX_REPEAT)
            return false;
        if (!ItemSteps(tree, node, bCase, steps))
            return false;
    }
    // An empty list would match zero characters everywhere, so a pattern without items counts as
    // not translated.
    return !steps.empty();
}

// The bytes that equal one character under the pattern's case rule: for 'a' the class holds 'a'
// alone with case, 'a' and 'A' without.
CRumaTokenizer::SClass CRumaTokenizer::ClassOfChar(unsigned char ch, bool bCase)
{
    SClass cls;
    for (int c = 0; c < 256; ++c)
        if (SameChar(static_cast<unsigned char>(c), ch, bCase))
            cls.Add(static_cast<unsigned char>(c));
    return cls;
}

// The bytes a set term accepts. Case folding comes before negation, so a negated set of 'a'
// without case shuts out both 'a' and 'A'.
CRumaTokenizer::SClass CRumaTokenizer::ClassOfSet(const CRumaRegExTreeNode& item, bool bCase)
{
    SClass cls;
    bool holds[256] = {};
    // Read as unsigned, since a byte of 128 or more would be a negative index where char is
    // signed.
    const unsigned char* m = reinterpret_cast<const unsigned char*>(item.strSet.GetString());
    for (int i = 0; i < item.strSet.GetLength(); ++i)
        holds[m[i]] = true;
    for (int c = 0; c < 256; ++c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        bool in = holds[u];
        if (!in && !bCase)
        {
            const unsigned char lo = FoldLower(u);
            const unsigned char up = FoldUpper(u);
            in = (lo != u && holds[lo]) || (up != u && holds[up]);
        }
        // True when a plain set holds the byte, or a negated set does not.
        if (in != (item.iTermKind == RXT_NEGATED_SET))
            cls.Add(u);
    }
    return cls;
}

// Gives the class of a term that matches exactly one character, false for other terms. `cls` has
// to come in empty, because the case for any character only adds to it.
bool CRumaTokenizer::ClassOfTerm(const CRumaRegExTreeNode& item, bool bCase, SClass& cls)
{
    if (item.iKind != RX_TERM)
        return false;
    switch (item.iTermKind)
    {
    case RXT_CHAR:
        cls = ClassOfChar(static_cast<unsigned char>(item.iChar), bCase);
        return true;
    case RXT_ANY:
        for (int c = 0; c < 256; ++c)
            if (c != '\n')
                cls.Add(static_cast<unsigned char>(c));
        return true;
    case RXT_STRING:
        // A longer string cannot be one class. ItemSteps splits it into several steps, but a
        // repeat of such a string is refused here, since a counted step repeats a single class
        // only.
        if (item.strText.GetLength() != 1)
            return false;
        cls = ClassOfChar(static_cast<unsigned char>(item.strText.GetAt(0)), bCase);
        return true;
    case RXT_SET:
    case RXT_NEGATED_SET:
        cls = ClassOfSet(item, bCase);
        return true;
    default:
        return false;
    }
}

// Notes the byte of a class with exactly one member, so that the search for an area's closer can
// jump with memchr. The loop stops at the second member, and an empty or larger class gets -1.
void CRumaTokenizer::FinishStep(SStep& step)
{
    int members = 0;
    for (int c = 0; c < 256 && members < 2; ++c)
    {
        if (step.cls.Has(static_cast<unsigned char>(c)))
        {
            ++members;
            step.iSingle = c;
        }
    }
    if (members != 1)
        step.iSingle = -1;
}

// Appends the steps of one term or repeat. An item that is refused adds nothing to `out`.
bool CRumaTokenizer::ItemSteps(const CRumaRegExTree& tree, int node, bool bCase, std::vector<SStep>& out)
{
    const CRumaRegExTreeNode* item = tree.Item(node);
    if (item == nullptr)
        return false;
    if (item->iKind == RX_TERM)
    {
        if (tree.FirstChild(node) >= 0)
            return false;
        if (item->iTermKind == RXT_STRING && item->strText.GetLength() > 1)
        {
            // A string is a run of single characters.
            const unsigned char* text = reinterpret_cast<const unsigned char*>(item->strText.GetString());
            for (int i = 0; i < item->strText.GetLength(); ++i)
            {
                SStep one;
                one.cls = ClassOfChar(text[i], bCase);
                FinishStep(one);
                out.push_back(one);
            }
            return true;
        }
        SStep step;
        if (!ClassOfTerm(*item, bCase, step.cls))
            return false;
        FinishStep(step);
        out.push_back(step);
        return true;
    }
    // A repeat becomes one counted step and needs an operand of one character. A repeat from 1 to
    // -1 gives iMin 1 and nMax 4294967295, more than any int length, so the limit is not reached.
    if (item->iKind == RX_REPEAT)
    {
        const int operandNode = tree.FirstChild(node);
        const CRumaRegExTreeNode* operand = tree.Item(operandNode);
        SStep step;
        if (operand == nullptr || tree.FirstChild(operandNode) >= 0 || !ClassOfTerm(*operand, bCase, step.cls))
            return false;
        step.iMin = item->iFrom;
        // The maximum counts as unsigned: -1 means no limit.
        step.nMax = static_cast<int64_t>(static_cast<uint32_t>(item->iTo));
        FinishStep(step);
        out.push_back(step);
        return true;
    }
    return false;
}

// Translates an area: its first child is the opener, the next sibling the closer. Both are stored
// as ranges of `sub`, and each must itself be a term or repeat that ItemSteps can handle.
bool CRumaTokenizer::AreaStep(const CRumaRegExTree& tree, int node, bool bCase, SStep& step, std::vector<SStep>& sub)
{
    const CRumaRegExTreeNode* item = tree.Item(node);
    const int opener = tree.FirstChild(node);
    const int closer = tree.NextSibling(opener);
    if (opener < 0 || closer < 0)
        return false;
    step.iKind = STEP_AREA;
    step.bBalanced = item->iKind == RX_AREA_BALANCED;
    // The size of `sub` before and after the call marks the range: with 3 steps present and an
    // opener of 2 characters, iOpen is 3, nOpen 2 and the closer starts at 5.
    step.iOpen = static_cast<int>(sub.size());
    if (!ItemSteps(tree, opener, bCase, sub))
        return false;
    step.nOpen = static_cast<int>(sub.size()) - step.iOpen;
    const CRumaRegExTreeNode* close = tree.Item(closer);
    if (close != nullptr && close->iKind == RX_TERM && close->iTermKind == RXT_LINE_OFFSET && close->iFrom == -1 &&
        close->iTo == -1 && tree.FirstChild(closer) < 0)
    {
        step.nClose = -1; // `$`: the next line feed or the end
    }
    else
    {
        step.iClose = static_cast<int>(sub.size());
        if (!ItemSteps(tree, closer, bCase, sub))
            return false;
        step.nClose = static_cast<int>(sub.size()) - step.iClose;
    }
    return true;
}

// For patterns without steps: collects texts of which one must stand where a match starts. They
// are a filter only; the pattern's matcher still decides. For example, the characters i, n, t
// followed by a group give the single prefix "int". False means nothing is known about the start,
// and the pattern is then tried without a filter.
bool CRumaTokenizer::LiteralPrefixes(const CRumaRegEx& rx, std::vector<std::string>& prefixes)
{
    prefixes.clear();
    const CRumaRegExTree& tree = rx.tree;
    const int root = tree.GetRoot();
    const CRumaRegExTreeNode* rootItem = tree.Item(root);
    if (rootItem == nullptr || rootItem->iKind != RX_EXPRESSION || tree.NextSibling(root) >= 0)
        return false;
    const auto isChar = [&](int node) {
        const CRumaRegExTreeNode* item = tree.Item(node);
        return item != nullptr && item->iKind == RX_TERM && item->iTermKind == RXT_CHAR && tree.FirstChild(node) < 0;
    };
    // The characters of a group made of character terms only; false else.
    const auto groupText = [&](int node, std::string& text) {
        const CRumaRegExTreeNode* item = tree.Item(node);
        if (item == nullptr || item->iKind != RX_GROUP)
            return false;
        text.clear();
        for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
        {
            if (!isChar(c))
                return false;
            text += static_cast<char>(tree.Item(c)->iChar);
        }
        return !text.empty();
    };
    int node = tree.FirstChild(root);
    // Offsets take no characters: what follows them starts at the position.
    while (node >= 0)
    {
        const CRumaRegExTreeNode* item = tree.Item(node);
        if (item == nullptr || item->iKind != RX_TERM ||
            (item->iTermKind != RXT_LINE_OFFSET && item->iTermKind != RXT_FILE_OFFSET))
            break;
        node = tree.NextSibling(node);
    }
    if (node < 0)
        return false;
    std::string run;
    // A repeated character sits below a repeat node and ends the run, so an optional character
    // cannot become a required part of the prefix.
    for (int c = node; c >= 0 && isChar(c); c = tree.NextSibling(c))
        run += static_cast<char>(tree.Item(c)->iChar);
    if (!run.empty())
    {
        prefixes.push_back(run);
        return true;
    }
    // A group holding one OR whose operands are single characters or
    // groups of characters.
    const CRumaRegExTreeNode* group = tree.Item(node);
    if (group == nullptr || group->iKind != RX_GROUP)
        return false;
    const int op = tree.FirstChild(node);
    const CRumaRegExTreeNode* opItem = tree.Item(op);
    if (opItem == nullptr || (opItem->iKind != RX_OR && opItem->iKind != RX_OR_FAST) || tree.NextSibling(op) >= 0)
        return false;
    for (int alt = tree.FirstChild(op); alt >= 0; alt = tree.NextSibling(alt))
    {
        std::string text;
        if (isChar(alt))
            text = std::string(1, static_cast<char>(tree.Item(alt)->iChar));
        else if (!groupText(alt, text))
        {
            // One alternative that cannot be read as plain text spoils the filter: a match could
            // start with it, and the other prefixes would wrongly reject that position.
            prefixes.clear();
            return false;
        }
        prefixes.push_back(text);
    }
    return !prefixes.empty();
}

// A local static, so it is made once, at the first call, even when several threads call together.
// It is const and can therefore be shared freely.
const std::shared_ptr<const CRumaTokenizer::SPlan>& CRumaTokenizer::EmptyPlan()
{
    static const std::shared_ptr<const SPlan> empty = std::make_shared<const SPlan>();
    return empty;
}

// Compiles the definitions into a fresh plan in three stages: candidates with their steps or
// prefixes, the lists by first character for each node that has lists, then sub-lists by second
// character for the long lists. The old plan is replaced only at the end, so other holders of its
// pointer keep a complete one.
void CRumaTokenizer::BuildPlan()
{
    const CRumaTokenDefTree& tree = m_stream.tokenDefs.Get();
    const int slots = tree.GetSlotCount();
    auto pPlan = std::make_shared<SPlan>();
    SPlan& plan = *pPlan;
    plan.aOwnerOf.assign(static_cast<size_t>(slots), -1);
    std::vector<int> entries;
    // Node to candidate index, -1 while not made. A pattern stands in the list of each character
    // it can start with, but is compiled once.
    std::vector<int> candidateOf(static_cast<size_t>(slots), -1);
    std::vector<SStep> steps;
    std::vector<SStep> sub;

    auto candidate = [&](int node) {
        if (candidateOf[static_cast<size_t>(node)] >= 0)
            return candidateOf[static_cast<size_t>(node)];
        const CRumaTokenDef* def = tree.Def(node);
        SCandidate cand;
        cand.node = node;
        cand.idToken = def != nullptr ? def->idToken : -1;
        cand.bContainer = tree.HasCandidateLists(node);
        if (def != nullptr && MakeSteps(def->rx, steps, sub))
        {
            // A candidate's steps are followed directly by its sub-steps. With 10 steps in the
            // plan and 3 new ones, base is 10 and subBase 13, so an area whose closer was at 2 in
            // `sub` finds it at 15.
            const int base = static_cast<int>(plan.aSteps.size());
            const int subBase = base + static_cast<int>(steps.size());
            cand.iFirstStep = base;
            cand.nSteps = static_cast<int>(steps.size());
            // Taken by value: only the copies in the plan get shifted indexes, while `steps` keeps
            // those relative to `sub`, which the length analysis below still uses.
            for (SStep st : steps)
            {
                if (st.iKind == STEP_AREA)
                {
                    st.iOpen += subBase;
                    st.iClose += subBase;
                }
                plan.aSteps.push_back(st);
            }
            plan.aSteps.insert(plan.aSteps.end(), sub.begin(), sub.end());
            // Which match lengths of 0, 1 or 2+ can be reached, and what the
            // second character of a 2+ match can be (all characters once
            // an area may cover it).
            bool reach[3] = {true, false, false};
            SClass second;
            for (const SStep& st : steps)
            {
                if (st.iKind == STEP_LINE || st.iKind == STEP_FILE)
                    continue;
                int64_t iMin = st.iMin;
                int64_t nMax = st.nMax;
                SClass cls = st.cls;
                if (st.iKind == STEP_AREA)
                {
                    // The opener's minimum is a sufficient lower bound for an area. The upper
                    // bound of 2^40 lies above any int length and so acts as no limit.
                    iMin = 0;
                    for (int i = 0; i < st.nOpen; ++i)
                        iMin += sub[static_cast<size_t>(st.iOpen + i)].iMin;
                    nMax = int64_t{1} << 40;
                    for (int i = 0; i < 4; ++i)
                        cls.bits[i] = ~uint64_t{0};
                }
                // Each step turns the lengths reachable before it into those after it. For the
                // keyword "if", reach goes from length 0 to length 1 to length 2+, and `second`
                // becomes the class of 'f'. For a letter followed by any number of letters, length
                // 1 stays reachable, so the second character decides nothing.
                bool next[3] = {false, false, false};
                for (int o = 0; o < 3; ++o)
                {
                    if (!reach[o])
                        continue;
                    // This step supplies the second character if one was taken before it, or if
                    // none was and it can take two itself.
                    if ((o == 1 && nMax >= 1) || (o == 0 && nMax >= 2))
                        second.Merge(cls);
                    for (int64_t k = iMin; k <= nMax && o + k <= 2; ++k)
                        next[o + k] = true;
                    // Covers counts the loop above stops short of: a minimum of 5 from length 0
                    // enters no round there, yet reaches 2+.
                    if (o + nMax >= 2 && iMin <= nMax)
                        next[2] = true;
                }
                std::memcpy(reach, next, sizeof reach);
            }
            // Only when neither 0 nor 1 is a possible length may a wrong second character rule the
            // candidate out.
            cand.bNeedSecond = !reach[0] && !reach[1];
            cand.bClassesOnly = true;
            for (const SStep& st : steps)
                cand.bClassesOnly = cand.bClassesOnly && st.iKind == STEP_CLASS;
            cand.second = second;
        }
        else if (def != nullptr)
        {
            // Without steps the pattern's own matcher does the work, and a literal prefix, where
            // there is one, spares most of the calls to it.
            std::vector<std::string> prefixes;
            if (LiteralPrefixes(def->rx, prefixes))
            {
                cand.iPrefixes = static_cast<int>(plan.aPrefixes.size());
                cand.bPrefixCase = def->rx.bCaseSensitive;
                plan.aPrefixes.push_back(std::move(prefixes));
            }
        }
        candidateOf[static_cast<size_t>(node)] = static_cast<int>(plan.aCandidates.size());
        plan.aCandidates.push_back(cand);
        return candidateOf[static_cast<size_t>(node)];
    };

    int owners = 0;
    for (int node = 0; node < slots; ++node)
    {
        if (!tree.HasCandidateLists(node))
            continue;
        // Owners are numbered without gaps, so the tables indexed by owner have no room for nodes
        // without lists.
        plan.aOwnerOf[static_cast<size_t>(node)] = owners++;
        const CRumaTokenDef& def = tree.ItemAt(node);
        for (int code = 0; code < 256; ++code)
        {
            // There are 257 starts per owner, the last closing the list of character 255. The list
            // of character 65 of owner 2 runs from aListStart[579] up to aListStart[580].
            plan.aListStart.push_back(static_cast<int>(entries.size()));
            for (const int pattern : def.aaCandidates[code])
                entries.push_back(tree.IsNode(pattern) ? candidate(pattern) : -1);
        }
        plan.aListStart.push_back(static_cast<int>(entries.size()));
    }
    // Long lists (letters of a keyword-rich language) are split further by
    // the character after the first: sub-list c2 keeps, in list order, the
    // candidates whose match can have c2 second or can be shorter than two
    // characters; sub-list 256 serves the last character of a fragment.
    // Most sub-lists of a list come out alike (every character no keyword
    // has second), and so do the tables of many first characters: each
    // sub-list and each table is kept once.
    plan.aSubIndex.assign(static_cast<size_t>(owners) * 256, -1);
    std::unordered_map<std::string, int> subListAt; // a sub-list's entries -> its start in aSubEntries
    std::unordered_map<std::string, int> tableAt;   // a table's ranges -> its start in aSubStart
    // The raw bytes of the ints serve as map key; two vectors give the same key exactly when they
    // hold the same numbers in the same order.
    auto bytesOf = [](const std::vector<int>& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(int));
    };
    std::vector<int> subList;
    std::vector<int> previous;
    std::vector<int> table(2 * 257);
    for (int o = 0; o < owners; ++o)
    {
        for (int code = 0; code < 256; ++code)
        {
            const int first = plan.aListStart[static_cast<size_t>(o) * 257 + static_cast<size_t>(code)];
            const int last = plan.aListStart[static_cast<size_t>(o) * 257 + static_cast<size_t>(code) + 1];
            // A short list keeps -1 in aSubIndex. The scan then walks it directly and tests the
            // second character candidate by candidate.
            if (last - first < kSubListMin)
                continue;
            for (int second = 0; second <= 256; ++second)
            {
                subList.clear();
                for (int e = first; e < last; ++e)
                {
                    const int ci = entries[static_cast<size_t>(e)];
                    if (ci < 0)
                        continue;
                    const SCandidate& cand = plan.aCandidates[static_cast<size_t>(ci)];
                    // Leaving a candidate out must not change the result, so only those that need
                    // a second character are dropped. The others stay in list order, which decides
                    // between matches of equal length.
                    if (cand.bNeedSecond && (second == 256 || !cand.second.Has(static_cast<unsigned char>(second))))
                        continue;
                    subList.push_back(ci);
                }
                int start = 0;
                // Equal to the sub-list just before: its start is copied from the table without
                // building a key. Character 0 has no predecessor in this table, where `previous`
                // still belongs to another list, hence the test for second > 0.
                if (second > 0 && subList == previous)
                {
                    start = table[2 * static_cast<size_t>(second) - 2];
                }
                else
                {
                    // The current size is where a new sub-list will begin. If the same entries are
                    // known already, try_emplace leaves the map alone and returns the earlier
                    // start.
                    const auto placed =
                        subListAt.try_emplace(bytesOf(subList), static_cast<int>(plan.aSubEntries.size()));
                    if (placed.second)
                        plan.aSubEntries.insert(plan.aSubEntries.end(), subList.begin(), subList.end());
                    start = placed.first->second;
                    previous = subList;
                }
                table[2 * static_cast<size_t>(second)] = start;
                table[2 * static_cast<size_t>(second) + 1] = start + static_cast<int>(subList.size());
            }
            // A table holds 257 pairs of start and end. Characters with the same table share one
            // copy through aSubIndex.
            const auto placed = tableAt.try_emplace(bytesOf(table), static_cast<int>(plan.aSubStart.size()));
            if (placed.second)
                plan.aSubStart.insert(plan.aSubStart.end(), table.begin(), table.end());
            plan.aSubIndex[static_cast<size_t>(o) * 256 + static_cast<size_t>(code)] = placed.first->second;
        }
    }
    // The lists name candidates directly from here on.
    plan.aListEntries = std::move(entries);
    m_pPlan = std::move(pPlan);
    m_bPlanValid = true;
}

// Counts the candidates that run on steps; the rest go through the pattern's own matcher. Builds
// the plan first if it is stale.
void CRumaTokenizer::GetPlanCoverage(int& planned, int& total)
{
    if (!m_bPlanValid)
        BuildPlan();
    planned = 0;
    total = static_cast<int>(m_pPlan->aCandidates.size());
    for (const SCandidate& cand : m_pPlan->aCandidates)
        planned += cand.nSteps >= 0 ? 1 : 0;
}

// Position of the first character of the line holding `pos`. In "ab\ncd" position 4 gives 3. A
// line feed at `pos` itself is not looked at, since it still belongs to the line it ends.
int CRumaTokenizer::LineStartOf(const unsigned char* s, int pos, SLineCache& lines)
{
    // The scan moves forward: only the stretch since the last question is
    // looked at, so a line of any length costs one pass.
    if (pos >= lines.iKnown)
    {
        if (pos > lines.iKnown)
        {
            const void* lf = memrchr(s + lines.iKnown, '\n', static_cast<size_t>(pos - lines.iKnown));
            if (lf != nullptr)
                lines.iLineStart = static_cast<int>(static_cast<const unsigned char*>(lf) - s) + 1;
            lines.iKnown = pos;
        }
        return lines.iLineStart;
    }
    // A position behind the known one, as when a candidate looked far ahead and the next one
    // starts again at the scan position. It is answered by a search back, and the cache stays as
    // it is.
    const void* lf = memrchr(s, '\n', static_cast<size_t>(pos));
    return lf != nullptr ? static_cast<int>(static_cast<const unsigned char*>(lf) - s) + 1 : 0;
}

// Runs the steps from `pos` and returns the number of characters taken, -1 for no match; 0 is a
// match of no length. `s` and `n` describe the fragment, so line and file offsets inside a
// container count from the container's start.
int CRumaTokenizer::MatchSteps(const SStep* st, int count, const unsigned char* s, int n, int pos,
                               SLineCache& lines) const
{
    const int start = pos;
    for (const SStep* end = st + count; st != end; ++st)
    {
        switch (st->iKind)
        {
        case STEP_CLASS:
        {
            // Takes as many characters as it can and gives none back to later steps: a repeat of
            // 'a' followed by one more 'a' does not match "aaa".
            int64_t taken = 0;
            while (taken < st->nMax && pos < n && st->cls.Has(s[pos]))
            {
                ++pos;
                ++taken;
            }
            if (taken < st->iMin)
                return -1;
            break;
        }
        case STEP_LINE:
        {
            // As the matcher: a position on a line feed counts as before the
            // start of the next line (column -1, which only the end accepts).
            const int lineStart = pos < n && s[pos] == '\n' ? pos + 1 : LineStartOf(s, pos, lines);
            int lineEnd = n;
            if ((st->iFrom == -1 || st->iTo == -1) && pos < n)
            {
                // Between iEndFrom and iEnd there is no line feed, so a position in that range has
                // the same line end and needs no new search.
                if (!(lines.iEndFrom >= 0 && lines.iEndFrom <= pos && pos <= lines.iEnd))
                {
                    const void* lf = std::memchr(s + pos, '\n', static_cast<size_t>(n - pos));
                    lines.iEndFrom = pos;
                    lines.iEnd = lf != nullptr ? static_cast<int>(static_cast<const unsigned char*>(lf) - s) : n;
                }
                lineEnd = lines.iEnd;
            }
            // At the end of "ab\ncd" the line starts at 3, so column and endColumn are both 2 and
            // a range from -1 to -1 holds. On the line feed at 2 both are -1, and it holds there
            // too.
            const int column = pos - lineStart;
            const int endColumn = lineEnd - lineStart;
            const int from = st->iFrom == -1 ? endColumn : st->iFrom;
            const int to = st->iTo == -1 ? endColumn : st->iTo;
            if (column < from || column > to)
                return -1;
            break;
        }
        case STEP_FILE:
        {
            const int from = st->iFrom == -1 ? n : st->iFrom;
            const int to = st->iTo == -1 ? n : st->iTo;
            if (pos < from || pos > to)
                return -1;
            break;
        }
        default: // STEP_AREA
        {
            const SStep* opener = m_pPlan->aSteps.data() + st->iOpen;
            const SStep* closer = m_pPlan->aSteps.data() + st->iClose;
            // Opener and closer are step ranges of the same plan, run by this method itself. They
            // consist of class steps, so the recursion goes one level deep.
            const int k = MatchSteps(opener, st->nOpen, s, n, pos, lines);
            if (k < 0)
                return -1;
            int at = pos + k;
            // Counts the closers still owed. With balanced parentheses and "(a(b)c)", the closer
            // at 4 brings depth to 0, the opener at 2 puts it back to 1, and the closer at 6 ends
            // the area at length 7. Unbalanced, the first closer ends it at length 5.
            int64_t depth = 1;
            while (depth >= 1)
            {
                int q = -1;
                int kc = 0;
                if (st->nClose < 0)
                {
                    // A closer at the line end is found in any case, and kc stays 0, so the line
                    // feed is left outside the match.
                    const void* lf = std::memchr(s + at, '\n', static_cast<size_t>(n - at));
                    q = lf != nullptr ? static_cast<int>(static_cast<const unsigned char*>(lf) - s) : n;
                }
                else
                {
                    // Skipping ahead is right only if the closer must begin with a character of
                    // its first step. A closer that can start with nothing has to be tried at each
                    // position, the end included.
                    const bool bSkip = closer->iKind == STEP_CLASS && closer->iMin >= 1;
                    for (int t = at; t <= n; ++t)
                    {
                        if (bSkip)
                        {
                            // Positions where the closer cannot start are passed over.
                            if (closer->iSingle >= 0)
                            {
                                const void* c =
                                    t < n ? std::memchr(s + t, closer->iSingle, static_cast<size_t>(n - t)) : nullptr;
                                if (c == nullptr)
                                    break;
                                t = static_cast<int>(static_cast<const unsigned char*>(c) - s);
                            }
                            else if (t == n || !closer->cls.Has(s[t]))
                            {
                                continue;
                            }
                        }
                        const int kk = MatchSteps(closer, st->nClose, s, n, t, lines);
                        if (kk >= 0)
                        {
                            q = t;
                            kc = kk;
                            break;
                        }
                    }
                }
                // Without a closer the area does not match at all, rather than reaching to the end
                // of the text.
                if (q < 0)
                    return -1;
                --depth;
                if (st->bBalanced)
                {
                    // Openers between here and the closer each ask for one
                    // more closer.
                    int r = at;
                    for (;;)
                    {
                        int found = -1;
                        int j = 0;
                        for (int t = r; t < q; ++t)
                        {
                            const int kk = MatchSteps(opener, st->nOpen, s, n, t, lines);
                            if (kk >= 0)
                            {
                                found = t;
                                j = kk;
                                break;
                            }
                        }
                        if (found < 0)
                            break;
                        ++depth;
                        // An opener that took no characters would be found at the same place
                        // again, so the search moves on by at least one.
                        r = found + (j > 0 ? j : 1);
                    }
                }
                at = q + kc;
            }
            pos = at;
            break;
        }
        }
    }
    return pos - start;
}

// Length of the candidate's match at `p`, or -1. Takes the cheapest way the plan offers: a loop
// over classes, the general steps, or the pattern's matcher behind a prefix test. With m_bUsePlan
// off, each candidate goes straight to the matcher.
inline int CRumaTokenizer::MatchCandidate(const SCandidate& cand, const CStdString& fragment, int p,
                                          SLineCache& lines) const
{
    if (cand.bClassesOnly && m_bUsePlan)
    {
        // Keywords, names, numbers, operators: character classes only.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(fragment.GetString());
        const int n = fragment.GetLength();
        int pos = p;
        for (const SStep *st = m_pPlan->aSteps.data() + cand.iFirstStep, *end = st + cand.nSteps; st != end; ++st)
        {
            // Steps for exactly one character, such as the letters of a keyword, skip the counting
            // loop.
            if (st->iMin == 1 && st->nMax == 1)
            {
                if (pos >= n || !st->cls.Has(s[pos]))
                    return -1;
                ++pos;
                continue;
            }
            int64_t taken = 0;
            while (taken < st->nMax && pos < n && st->cls.Has(s[pos]))
            {
                ++pos;
                ++taken;
            }
            if (taken < st->iMin)
                return -1;
        }
        return pos - p;
    }
    if (cand.nSteps >= 0 && m_bUsePlan)
    {
        return MatchSteps(m_pPlan->aSteps.data() + cand.iFirstStep, cand.nSteps,
                          reinterpret_cast<const unsigned char*>(fragment.GetString()), fragment.GetLength(), p, lines);
    }
    if (cand.iPrefixes >= 0 && m_bUsePlan)
    {
        // No match can start here unless one of the literal texts does.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(fragment.GetString());
        const int n = fragment.GetLength();
        bool bAny = false;
        for (const std::string& prefix : m_pPlan->aPrefixes[static_cast<size_t>(cand.iPrefixes)])
        {
            const int k = static_cast<int>(prefix.size());
            if (k > n - p)
                continue;
            int i = 0;
            while (i < k &&
                   SameChar(s[p + i], static_cast<unsigned char>(prefix[static_cast<size_t>(i)]), cand.bPrefixCase))
                ++i;
            if (i == k)
            {
                bAny = true;
                break;
            }
        }
        if (!bAny)
            return -1;
    }
    const CRumaTokenDef* def = m_stream.tokenDefs->Def(cand.node);
    int length = 0;
    if (def == nullptr || !def->rx.MatchAt(fragment, p, length))
        return -1;
    return length;
}

// ============================================================================
// Scanning
// ============================================================================

void CRumaTokenizer::ReportProgress(int a, int n, int& threshold) const
{
    // Guards the division below.
    if (n < 1)
        return;
    // Computed in 64 bits: in an int, a * 100 would overflow beyond about 21 million characters.
    int64_t percent = static_cast<int64_t>(a) * 100 / n;
    if (percent > 100)
        percent = 100;
    CallProgress(PROGRESS_PERCENT, static_cast<int>(percent));
    // The position from which to report again. With n = 1000, position 10 is 1 percent and the
    // next threshold is 999 * 2 / 100 = 19. The cap below keeps it within the text.
    int64_t next = static_cast<int64_t>(n - 1) * (percent + 1) / 100;
    if (next > n - 1)
        next = n - 1;
    threshold = static_cast<int>(next);
}

// True when the run is to be cancelled. The request is looked at only when the countdown runs out,
// as asking at each position would slow the scan; with m_bPumpMessages off it is not looked at.
bool CRumaTokenizer::PollCancel()
{
    if (!m_bPumpMessages || --m_nPollCountdown > 0)
        return false;
    m_nPollCountdown = kPollInterval;
    if (!CStdRunTimeInfo::Current().IsCancelRequested())
        return false;
    // Two flags, since m_bStop alone also means that the token limit was reached: m_bStop unwinds
    // nested fragments, m_bCancelled makes Tokenize return false.
    m_bCancelled = true;
    m_bStop = true;
    return true;
}

// `offset` counts from the start of the whole text, not of the fragment being scanned.
void CRumaTokenizer::AddToken(int idToken, int offset, int length)
{
    m_aRaw.push_back(SRawToken{idToken, offset, length});
}

// Moves the raw tokens behind those already in the stream. Lines are set on the way if the stream
// was empty; that relies on m_lines being fresh, as Tokenize leaves it.
void CRumaTokenizer::FlushTokens(bool bLines)
{
    CStdArray<CRumaTokElm>& tokens = m_stream.aTokens;
    const int base = tokens.GetSize();
    const int count = static_cast<int>(m_aRaw.size());
    if (count > 0)
    {
        // One resize for the whole scan instead of one per token.
        if (tokens.SetSize(base + count) != NStdArrayArray::STDARRAY_OK || tokens.GetSize() != base + count)
            throw std::bad_alloc();
        // Fetched after the resize, which may have moved the elements.
        CRumaTokElm* out = tokens.GetData() + base;
        const SRawToken* raw = m_aRaw.data();
        for (int i = 0; i < count; ++i)
        {
            out[i].idToken = raw[i].idToken;
            out[i].iOffset = raw[i].iOffset;
            out[i].nLength = raw[i].nLength;
            if (bLines && base == 0)
                m_lines.Place(out[i], m_stream.strText);
        }
        m_aRaw.clear();
    }
    // With earlier tokens present, the line pass has to begin again at the first one, since it
    // only moves forward.
    if (bLines && base != 0)
        SetLinesAndColumns();
}

// Replaces the stream's text and tokens with those of `text`, scanned from startOffset. Returns
// false without a usable root node or after a cancel. Empty text succeeds even without
// definitions, and a start at or beyond the end gives no tokens and still succeeds.
bool CRumaTokenizer::Tokenize(const CStdString& text, int startOffset, int maxTokens)
{
    // The stream's Clear, but the token block is kept for the next scan.
    m_stream.aTokens.RemoveAt(0, m_stream.aTokens.GetSize());
    m_stream.strName.Empty();
    m_stream.strText = text;
    m_aRaw.clear();
    m_nRawBase = 0;
    m_lines = SLinePass();
    m_bStop = false;
    m_bCancelled = false;
    // The first position already looks at the cancel request, so a run cancelled beforehand stops
    // at once.
    m_nPollCountdown = 1;
    m_strMessage.Empty();
    if (!m_bPlanValid)
        BuildPlan();

    const int length = m_stream.strText.GetLength();
    bool bOk = true;
    if (length > 0 && (m_iRootNode < 0 || !m_stream.tokenDefs->HasCandidateLists(m_iRootNode)))
    {
        m_strMessage = "The token definitions have no 'tokens' node!";
        return false;
    }
    // A scan from the middle gets the tail as a fragment of its own: offsets in patterns count
    // from the cut, while token offsets have startOffset added and so fit the whole text.
    if (startOffset <= 0)
        ScanFragment(m_stream.strText, 0, m_iRootNode, false, length, maxTokens);
    else if (startOffset < length)
        ScanFragment(m_stream.strText.MidToEnd(startOffset), startOffset, m_iRootNode, false, length, maxTokens);
    // The tokens found before the cancel are still flushed below, with their lines and columns.
    if (m_bCancelled)
    {
        m_strMessage = "Tokenizing was cancelled!";
        bOk = false;
    }
    FlushTokens(true);
    return bOk;
}

// Appends the tokens of a fragment to the stream. Text, name and earlier tokens stay, and lines
// and columns are not computed; SetLinesAndColumns does that once the stream's text fits the
// offsets.
void CRumaTokenizer::TokenizeText(const CStdString& fragment, int fragmentOffset, int rootNode, bool bNested,
                                  int totalLength, int maxTokens)
{
    if (!m_bPlanValid)
        BuildPlan();
    m_aRaw.clear();
    m_nRawBase = m_stream.GetCount();
    m_bStop = false;
    ScanFragment(fragment, fragmentOffset, rootNode, bNested, totalLength, maxTokens);
    FlushTokens(false);
}

// Scans one fragment with the lists of `rootNode`. At each position the longest candidate wins;
// unmatched characters collect into one garbage token if there is a garbage id and are passed over
// otherwise. Container matches call this method again with bNested set, which keeps the before,
// begin, scanned and end reports to the outermost call.
void CRumaTokenizer::ScanFragment(const CStdString& fragment, int fragmentOffset, int rootNode, bool bNested,
                                  int totalLength, int maxTokens)
{
    const int n = fragment.GetLength();
    if (n == 0)
        return;
    if (!bNested)
    {
        CallProgress(PROGRESS_BEFORE, -1);
        CallProgress(PROGRESS_BEGIN, -1);
    }
    const int owner = rootNode >= 0 && rootNode < static_cast<int>(m_pPlan->aOwnerOf.size())
                          ? m_pPlan->aOwnerOf[static_cast<size_t>(rootNode)]
                          : -1;
    // Without lists nothing matches: every character is unmatched.
    static const int kNoList[257] = {};
    const int* listStart = owner >= 0 ? m_pPlan->aListStart.data() + static_cast<size_t>(owner) * 257 : kNoList;
    const int* entries = m_pPlan->aListEntries.data();
    const int* subIndex =
        owner >= 0 && m_bUsePlan ? m_pPlan->aSubIndex.data() + static_cast<size_t>(owner) * 256 : nullptr;
    const SCandidate* cands = m_pPlan->aCandidates.data();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(fragment.GetString());

    int threshold = 0;
    int garbageStart = -1;
    int p = 0;
    // Made anew for each fragment, because its positions are relative to the fragment.
    SLineCache lines;
    while (p < n)
    {
        // A cancel leaves at once: a pending garbage run is not added and the end is not reported.
        if (PollCancel())
            return;
        const int a = fragmentOffset + p;
        if (a >= threshold && totalLength >= 1)
            ReportProgress(a, totalLength, threshold);

        const unsigned char b = s[p];
        int first = listStart[b];
        int last = listStart[b + 1];
        if (first == last)
        {
            // A run of characters that no pattern can start with (blanks,
            // mostly) is passed in one go; the progress step still sees
            // every position it would have reported at.
            int q = p + 1;
            while (q < n && listStart[s[q]] == listStart[s[q] + 1])
                ++q;
            if (garbageStart < 0 && m_idGarbage != -1)
                garbageStart = p;
            if (totalLength >= 1)
            {
                // Jumps from threshold to threshold instead of visiting each position of the run.
                for (int at = a + 1; at < fragmentOffset + q; ++at)
                {
                    if (at < threshold)
                        at = threshold;
                    if (at >= fragmentOffset + q)
                        break;
                    ReportProgress(at, totalLength, threshold);
                }
            }
            // PollCancel has counted the first position of the run; this counts the rest. The
            // countdown may fall below zero, which the next call treats as run out.
            m_nPollCountdown -= q - p - 1;
            p = q;
            continue;
        }
        const int* list = entries;
        const int rest = n - p;
        // 0 stands for both a missing character and a real zero byte; `rest` tells them apart,
        // here and in the test of cand.second.
        const unsigned char next = p + 1 < n ? s[p + 1] : 0;
        if (subIndex != nullptr && subIndex[b] >= 0)
        {
            const int* sub = m_pPlan->aSubStart.data() + subIndex[b];
            const int k = rest >= 2 ? next : 256;
            first = sub[2 * k];
            last = sub[2 * k + 1];
            list = m_pPlan->aSubEntries.data();
        }
        int best = -1;
        int bestCand = -1;
        for (int e = first; e < last; ++e)
        {
            const int ci = list[e];
            // An entry whose pattern is not a node of the tree.
            if (ci < 0)
                continue;
            const SCandidate& cand = cands[ci];
            // Needed for short lists, which have no sub-lists; in a sub-list these candidates are
            // already gone.
            if (cand.bNeedSecond && m_bUsePlan && (rest < 2 || !cand.second.Has(next)))
                continue;
            const int length = MatchCandidate(cand, fragment, p, lines);
            // Strictly longer, so on equal length the earlier entry wins: if a keyword stands
            // before the name pattern, "int" becomes the keyword, while "integer" becomes a name
            // because that match is longer.
            if (length > best)
            {
                best = length;
                bestCand = ci;
                // Nothing later in the list can be strictly longer.
                if (best >= rest)
                    break;
            }
        }

        // A match of no length counts as none, since the scan would not move on from it.
        if (best < 1)
        {
            if (garbageStart < 0 && m_idGarbage != -1)
                garbageStart = p;
            ++p;
            continue;
        }
        // Garbage goes in before the match that ended it, keeping offsets ascending. If that fills
        // the limit, the match itself is not added.
        if (garbageStart >= 0)
        {
            AddToken(m_idGarbage, fragmentOffset + garbageStart, p - garbageStart);
            if (TokenCount() >= maxTokens)
            {
                m_bStop = true;
                return;
            }
        }
        const SCandidate& cand = cands[bestCand];
        // A container adds no token of its own; its text is cut out and scanned with its own
        // lists. A stop inside, by limit or cancel, must end this level too.
        if (cand.bContainer)
        {
            ScanFragment(fragment.Mid(p, best), fragmentOffset + p, cand.node, true, totalLength, maxTokens);
            if (m_bStop)
                return;
        }
        else
        {
            AddToken(cand.idToken, fragmentOffset + p, best);
        }
        if (TokenCount() >= maxTokens)
        {
            m_bStop = true;
            return;
        }
        garbageStart = -1;
        p += best;
    }
    // Reported before the garbage run at the end is added; the end report follows after it.
    if (!bNested)
        CallProgress(PROGRESS_SCANNED, -1);
    if (garbageStart >= 0)
        AddToken(m_idGarbage, fragmentOffset + garbageStart, n - garbageStart);
    if (!bNested)
        CallProgress(PROGRESS_END, -1);
}

void CRumaTokenizer::SLinePass::Place(CRumaTokElm& token, const CStdString& text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.GetString());
    const int length = text.GetLength();
    // Every line feed moves the line start, also one inside a token, so that
    // a token after a multi-line token on its last line gets its true column.
    // Tokens are short and close together: a plain byte loop beats a search.
    auto advanceTo = [&](int to) {
        if (to > length)
            to = length;
        for (; i < to; ++i)
        {
            if (s[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        }
    };
    advanceTo(token.iOffset);
    token.iLine = line;
    token.iColumn = token.iOffset - lineStart;
    // Only up to the last character, not past it: a token that ends with a line feed has its end
    // line on the line that feed closes.
    advanceTo(token.iOffset + token.nLength - 1);
    token.iEndLine = line;
}

// Places all tokens again from the start of the text; their offsets must refer to the stream's
// current text and ascend.
void CRumaTokenizer::SetLinesAndColumns()
{
    m_lines = SLinePass();
    for (CRumaTokElm& token : m_stream.aTokens)
        m_lines.Place(token, m_stream.strText);
}

// Gives the token, and later ones with the same id and the same text, the id of the first
// definition whose text is `name`. Earlier tokens keep theirs. An index outside the array or an
// unknown name changes nothing.
void CRumaTokenizer::RetypeTokens(int tokenIndex, const CStdString& name)
{
    const int count = m_stream.GetCount();
    if (tokenIndex < 0 || tokenIndex >= count)
        return;
    const CRumaTokenDefTree& defs = m_stream.tokenDefs.Get();
    int newId = -1;
    for (int id = 0; id < defs.GetTokenCount(); ++id)
    {
        if (defs.GetTokenDef(id).strText == name)
        {
            newId = id;
            break;
        }
    }
    if (newId < 0)
        return;
    const bool bCase = defs.IsCaseSensitive();
    const char* s = m_stream.strText.GetString();
    // A copy, not a reference: the first round changes the id of this very token, and later tokens
    // must still be compared with the old one.
    const CRumaTokElm model = m_stream.aTokens[tokenIndex];
    const unsigned char* m = reinterpret_cast<const unsigned char*>(s + model.iOffset);
    for (int i = tokenIndex; i < count; ++i)
    {
        CRumaTokElm& token = m_stream.aTokens[i];
        // Equal lengths are also what lets the loop below read model.nLength characters of this
        // token without leaving it.
        if (token.idToken != model.idToken || token.nLength != model.nLength)
            continue;
        const unsigned char* t = reinterpret_cast<const unsigned char*>(s + token.iOffset);
        bool bSame = true;
        for (int k = 0; k < model.nLength && bSame; ++k)
            bSame = bCase ? t[k] == m[k] : FoldLower(t[k]) == FoldLower(m[k]);
        if (bSame)
            token.idToken = newId;
    }
}
