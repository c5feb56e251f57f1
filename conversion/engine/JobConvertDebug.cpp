// CJobConvert: the debugging option string and its skip rules.
#include "conversion/engine/JobConvert.h"

#include "base/StdWildCard.h"
#include "shell/core/KivRunTimeInfo.h"

namespace {

// A token the parser passes over whole.
constexpr const char* kCommentStart = "//";
// Separates the two ends of a skip rule's range.
constexpr const char* kRangeSeparator = "..";

// The text without its first character when that is the given mark.
bool TakeMark(CStdString& text, char mark)
{
    // An empty text has no first character to read, so that test comes first. Without the mark the
    // text stays as it was.
    if (text.IsEmpty() || text[0] != mark)
        return false;
    text.Delete(0);
    return true;
}

} // namespace

// Works in two passes: the tokens are read first and their skip specs gathered, then the specs are
// applied in order. A bad token or spec is reported and makes the result false, but the rest still
// takes effect: "foo skip:stat_move" reports foo and still skips stat_move.
bool CJobConvert::ParseDebugString()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    bool ok = true;
    CStdArray<CStdString> tokens;
    m_strDebug.Split(' ', tokens);
    CStdArray<CStdString> specs;
    for (const CStdString& token : tokens)
    {
        if (token.IsBlank() || token.StartsWith(kCommentStart))
            continue;
        if (token == OPTION_DUMP_LINKER_VIEW)
        {
            m_bInitialLinkerView = true;
            continue;
        }
        const int colon = token.Find(':');
        if (colon < 0)
        {
            store.Error("Invalid debug string: No ':' found: '%s'", token.GetString());
            ok = false;
            continue;
        }
        const CStdString option = token.Left(colon);
        if (option.Compare(OPTION_SKIP) != 0)
        {
            store.Error("Invalid debug string: No such option: '%s'", option.GetString());
            ok = false;
            continue;
        }
        CStdArray<CStdString> parts;
        token.Mid(colon + 1).Split(',', parts);
        for (const CStdString& part : parts)
        {
            // An empty part, as in "skip:a,,b", asks for nothing and is no error.
            if (!part.IsEmpty())
                specs.Add(part);
        }
    }
    for (const CStdString& spec : specs)
    {
        if (!ApplySkipSpec(spec))
        {
            store.Error("Invalid debugging options: incorrect skip rule '%s'.", spec.GetString());
            ok = false;
        }
    }
    return ok;
}

bool CJobConvert::ApplySkipSpec(const CStdString& spec)
{
    if (m_pPrototype == nullptr)
        return false;
    // Tested before the wildcard, so a spec holding ".." is never matched as a pattern. For "A..B"
    // the position is 1, and the + 2 steps over both dots to "B".
    const int range = spec.Find(kRangeSeparator);
    if (range >= 0)
        return ApplySkipRange(spec.Left(range), spec.Mid(range + 2));
    const CStdWildCardEx pattern(spec);
    for (int i = 0; i < m_pPrototype->GetConversionRuleCount(); ++i)
    {
        if (pattern.Match(m_pPrototype->GetRuleName(i)))
            m_pPrototype->SkipRule(i);
    }
    // A pattern that matches no rule still succeeds, unlike a range end, which must name one.
    return true;
}

// Start and end begin at the full span, so an empty side stays open and ".." alone covers every
// rule. With rules r0 to r4, ">r1..<r4" gives start 2 and end 3 and skips r2 and r3.
bool CJobConvert::ApplySkipRange(const CStdString& left, const CStdString& right)
{
    if (m_pPrototype == nullptr)
        return false;
    const int n = m_pPrototype->GetConversionRuleCount();
    int start = 0;
    int end = n - 1;
    if (!left.IsEmpty())
    {
        CStdString pattern(left);
        // '>' starts after the named rule; a '<' here changes nothing.
        const bool bAfter = TakeMark(pattern, '>');
        if (!bAfter)
            TakeMark(pattern, '<');
        const int index = FindRuleByPattern(pattern);
        if (index < 0)
            return false;
        start = bAfter ? index + 1 : index;
    }
    if (!right.IsEmpty())
    {
        CStdString pattern(right);
        // '<' ends before the named rule; a '>' here changes nothing.
        const bool bBefore = TakeMark(pattern, '<');
        if (!bBefore)
            TakeMark(pattern, '>');
        const int index = FindRuleByPattern(pattern);
        if (index < 0)
            return false;
        end = bBefore ? index - 1 : index;
    }
    // Checked before the first flag is set, so a refused range skips nothing. Refused are reversed
    // ends, an empty span such as ">r1..<r2" (start 2, end 1) and a prototype without rules (end
    // -1).
    if (start < 0 || end < start || end >= n)
        return false;
    for (int i = start; i <= end; ++i)
        m_pPrototype->SkipRule(i);
    return true;
}

int CJobConvert::FindRuleByPattern(const CStdString& pattern) const
{
    if (m_pPrototype == nullptr)
        return -1;
    const CStdWildCardEx wildcard(pattern);
    int found = -1;
    for (int i = 0; i < m_pPrototype->GetConversionRuleCount(); ++i)
    {
        if (!wildcard.Match(m_pPrototype->GetRuleName(i)))
            continue;
        // A second match makes the name ambiguous, so the search ends here without an answer.
        if (found != -1)
            return -1;
        found = i;
    }
    return found;
}
