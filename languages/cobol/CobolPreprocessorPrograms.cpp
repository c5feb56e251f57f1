// CCobolPreprocessor: the programs of a source that holds several, each
// written as an expanded source of its own.
//
// A source may hold a sequence of programs, each but the last closed by its
// END PROGRAM (a batch compile of several programs), and a program may hold
// nested programs before its own END PROGRAM. Every later stage treats an
// expanded source as one program: one model, one class. So the
// preprocessor writes each separate program as an expanded source and
// index map of its own: the first under the source's own name, the k-th
// (k from 2) under "<title>~<k><extension>" beside it. Each one's text is
// the expanded text without the other programs, cut out through a copy of
// the map, so every position of it still leads to its file, line and
// column. Every program of the top level is separate, and so is a nested
// program, unless the word GLOBAL stands anywhere in its nest: then the
// nested programs stay in the text of the program they are in, whose
// GLOBAL items, files and declaratives they reach, and the conversion says
// that they are not converted.
//
// The programs are found by their words, as the grammar reads them: a
// program begins with IDENTIFICATION DIVISION (or ID DIVISION), and one
// that begins before the program open at that point has ended is nested in
// it; END PROGRAM ends the innermost open program of that name. Comment
// lines, inline comments ("*>"), literals and the comment entries of the
// IDENTIFICATION DIVISION (AUTHOR. ... up to a line with something in area
// A) hold no words.
#include "languages/cobol/CobolPreprocessor.h"

#include "languages/cobol/CobolText.h"

#include <algorithm>
#include <utility>

namespace {

using cobol_text::IsWhite;
using cobol_text::Upper;

// One word of the text and the line it stands on.
struct SWord
{
    std::string text; // upper case, without a closing period
    int iLineStart = 0;
    int iLineEnd = 0; // after its line break (or the text's end)
};

bool IsSeparator(char c) noexcept
{
    return IsWhite(c) || c == ',' || c == ';' || c == '.';
}

// Calls visit(word) for every word of one line [begin, end) (end at its
// line break or the text's end); a literal is one word, quotes included.
template <typename Visit>
void VisitLineWords(const std::string& text, int begin, int end, int lineEnd, Visit&& visit)
{
    int p = begin;
    while (p < end)
    {
        const char c = text[static_cast<size_t>(p)];
        if (IsSeparator(c))
        {
            ++p;
            continue;
        }
        if (c == '*' && p + 1 < end && text[static_cast<size_t>(p) + 1] == '>')
            return; // an inline comment ends the line's words
        SWord word;
        word.iLineStart = begin;
        word.iLineEnd = lineEnd;
        if (c == '\'' || c == '"')
        {
            int q = p + 1;
            while (q < end && text[static_cast<size_t>(q)] != c)
                ++q;
            q = std::min(q + 1, end);
            word.text = text.substr(static_cast<size_t>(p), static_cast<size_t>(q - p));
            p = q;
        }
        else
        {
            while (p < end && !IsSeparator(text[static_cast<size_t>(p)]))
                word.text += Upper(text[static_cast<size_t>(p++)]);
        }
        visit(std::move(word));
    }
}

// In the fixed format, the columns of area A after the indicator of an
// expanded line (columns 8-11 of the source line).
constexpr int kAreaAFirst = 1;
constexpr int kAreaALast = 4;

// The paragraphs of the IDENTIFICATION DIVISION whose text is a comment
// entry: free text up to the next line with something in area A.
bool BeginsCommentEntry(const std::string& text, int begin, int end)
{
    static const char* const kParagraphs[] = {"AUTHOR",        "INSTALLATION", "DATE-WRITTEN",
                                              "DATE-COMPILED", "SECURITY",     "REMARKS"};
    int p = begin + 1;
    while (p < end && IsWhite(text[static_cast<size_t>(p)]))
        ++p;
    int q = p;
    std::string word;
    while (q < end && !IsSeparator(text[static_cast<size_t>(q)]))
        word += Upper(text[static_cast<size_t>(q++)]);
    while (q < end && cobol_text::IsBlankOrTab(text[static_cast<size_t>(q)]))
        ++q;
    if (q >= end || text[static_cast<size_t>(q)] != '.')
        return false;
    for (const char* paragraph : kParagraphs)
    {
        if (word == paragraph)
            return true;
    }
    return false;
}

bool IsAreaABlank(const std::string& text, int begin, int end)
{
    for (int p = begin + kAreaAFirst; p < end && p <= begin + kAreaALast; ++p)
    {
        if (!IsWhite(text[static_cast<size_t>(p)]))
            return false;
    }
    return true;
}

// Calls visit(word) for every word of the text outside comment lines and
// comment entries (which the fixed format ends at a line with something in
// area A, the free format at the line's end).
template <typename Visit>
void VisitWords(const std::string& text, bool bFixedFormat, Visit&& visit)
{
    const int length = static_cast<int>(text.size());
    bool bCommentEntry = false;
    for (int begin = 0; begin < length;)
    {
        int end = static_cast<int>(text.find('\n', static_cast<size_t>(begin)));
        if (end < 0)
            end = length;
        const int lineEnd = end < length ? end + 1 : end;
        // In the fixed format every line starts with its indicator: one
        // neither blank nor '-' makes the line a comment (or a debugging
        // line, which the grammar reads as one too).
        const char indicator = begin < end ? text[static_cast<size_t>(begin)] : ' ';
        const bool bComment =
            bFixedFormat && indicator != ' ' && indicator != '-' && indicator != '\t' && indicator != '\r';
        if (!bComment)
        {
            if (bCommentEntry && (!bFixedFormat || !IsAreaABlank(text, begin, end)))
                bCommentEntry = false;
            if (!bCommentEntry && BeginsCommentEntry(text, begin, end))
                bCommentEntry = true;
            if (!bCommentEntry)
                VisitLineWords(text, begin, end, lineEnd, visit);
        }
        begin = lineEnd;
    }
}

// A program name as END PROGRAM and PROGRAM-ID give it: a literal's quotes
// go.
std::string ProgramName(const std::string& word)
{
    if (word.size() >= 2 && (word.front() == '\'' || word.front() == '"'))
    {
        std::string name = word.substr(1, word.size() - 2);
        for (char& c : name)
            c = Upper(c);
        return name;
    }
    return word;
}

// The programs of a text as its words come: the last few words are enough
// to see where a program begins, what it is named and where it ends.
class CProgramFinder
{
public:
    void Add(SWord word)
    {
        m_window[m_nWords++ % kWindow] = std::move(word);
        if (m_nWords >= 2 && Back(0).text == "DIVISION" && (Back(1).text == "IDENTIFICATION" || Back(1).text == "ID"))
        {
            Open(Back(1).iLineStart);
            return;
        }
        // PROGRAM-ID. name: the name follows its paragraph's word, right
        // after the division's header.
        if (!m_open.empty() && m_nWords == m_nOpenedAt + 2 && Back(1).text == "PROGRAM-ID")
            m_programs[m_open.back()].strName = ProgramName(Back(0).text);
        if (Back(0).text == "GLOBAL")
        {
            for (size_t open : m_open)
                m_programs[open].bGlobal = true;
        }
        if (m_nWords >= 3 && Back(2).text == "END" && Back(1).text == "PROGRAM")
            Close(ProgramName(Back(0).text), Back(0).iLineEnd);
    }

    std::vector<SCobolProgramSpan> Take() { return std::move(m_programs); }

private:
    static constexpr size_t kWindow = 4;

    const SWord& Back(size_t n) const { return m_window[(m_nWords - 1 - n) % kWindow]; }

    void Open(int lineStart)
    {
        SCobolProgramSpan program;
        program.iStart = lineStart;
        program.iParent = m_open.empty() ? -1 : static_cast<int>(m_open.back());
        m_open.push_back(m_programs.size());
        m_programs.push_back(program);
        m_nOpenedAt = m_nWords;
    }

    // END PROGRAM name ends the innermost open program of that name and
    // those nested in it; a name no open program has ends the innermost.
    void Close(const std::string& name, int lineEnd)
    {
        if (m_open.empty())
            return;
        size_t depth = m_open.size() - 1;
        for (size_t d = m_open.size(); d-- > 0;)
        {
            if (m_programs[m_open[d]].strName == name)
            {
                depth = d;
                break;
            }
        }
        while (m_open.size() > depth)
        {
            m_programs[m_open.back()].iEnd = lineEnd;
            m_open.pop_back();
        }
    }

    SWord m_window[kWindow];
    size_t m_nWords = 0;
    size_t m_nOpenedAt = 0;
    std::vector<size_t> m_open; // the programs not yet ended, outermost first
    std::vector<SCobolProgramSpan> m_programs;
};

} // namespace

bool CCobolPreprocessor::HasSeveralProgramHeaders(const CStdString& text)
{
    const std::string& data = text.Str();
    static constexpr char kDivision[] = "DIVISION";
    constexpr size_t kLength = sizeof(kDivision) - 1;
    int headers = 0;
    cobol_text::ForEachNoCase(data, kDivision, 0, [&](size_t at) {
        if (!cobol_text::IsWholeWordAt(data, at, kLength))
            return true;
        // The word before it: IDENTIFICATION or ID.
        size_t end = at;
        while (end > 0 && IsWhite(data[end - 1]))
            --end;
        size_t begin = end;
        while (begin > 0 && cobol_text::IsWordChar(data[begin - 1]))
            --begin;
        std::string word = data.substr(begin, end - begin);
        for (char& c : word)
            c = Upper(c);
        if (word == "IDENTIFICATION" || word == "ID")
            ++headers;
        return headers < 2;
    });
    return headers >= 2;
}

std::vector<SCobolProgramSpan> CCobolPreprocessor::FindPrograms(const CStdString& text, bool bFixedFormat)
{
    CProgramFinder finder;
    VisitWords(text.Str(), bFixedFormat, [&finder](SWord word) { finder.Add(std::move(word)); });
    std::vector<SCobolProgramSpan> programs = finder.Take();
    const int length = text.GetLength();
    for (SCobolProgramSpan& program : programs)
    {
        if (program.iEnd < 0)
            program.iEnd = length;
    }
    // The programs of the top level share the whole text: the first from its
    // start, each up to the next one's start (the comments after an END
    // PROGRAM stay with its program), the last up to the end.
    int previous = -1;
    for (size_t k = 0; k < programs.size(); ++k)
    {
        if (programs[k].iParent != -1)
            continue;
        if (previous == -1)
            programs[k].iStart = 0;
        else
            programs[static_cast<size_t>(previous)].iEnd = programs[k].iStart;
        previous = static_cast<int>(k);
    }
    if (previous != -1)
        programs[static_cast<size_t>(previous)].iEnd = length;
    return programs;
}

CStdPath CCobolPreprocessor::ProgramPath(const CStdPath& path, int number)
{
    if (number <= 1 || path.IsEmpty())
        return path;
    CStdPath numbered(path);
    numbered.SetTitle(CStdString::StdFormat("%s~%d", path.GetTitle().GetString(), number));
    return numbered;
}

std::vector<int> CCobolPreprocessor::SeparatePrograms(const std::vector<SCobolProgramSpan>& programs)
{
    std::vector<int> separate;
    int top = -1;
    for (size_t k = 0; k < programs.size(); ++k)
    {
        if (programs[k].iParent == -1)
            top = static_cast<int>(k);
        // A nest that declares or uses GLOBAL stays one text: its nested
        // programs reach the items (and files and declaratives) of the
        // programs they are in.
        if (programs[k].iParent == -1 || (top != -1 && !programs[static_cast<size_t>(top)].bGlobal))
            separate.push_back(static_cast<int>(k));
    }
    return separate;
}

bool CCobolPreprocessor::WritePrograms(const CStdPath& outputPath, const CStdPath& indexMapPath, const CStdString& text,
                                       const std::vector<SCobolProgramSpan>& programs, const std::vector<int>& separate)
{
    // The whole map stays the preprocessor's: the include reports describe
    // the source with every copybook its programs copy.
    const CQuarnIndexMap whole(indexMap);
    const int length = text.GetLength();
    bool bAll = true;
    // The first program last: the map exported last is the source's own.
    for (int k = static_cast<int>(separate.size()); k-- > 0;)
    {
        const int own = separate[static_cast<size_t>(k)];
        const SCobolProgramSpan& program = programs[static_cast<size_t>(own)];
        // The program's range without the programs nested in it that are
        // written on their own (their own nested ones lie inside them).
        std::vector<std::pair<int, int>> pieces;
        int from = program.iStart;
        for (int inner : separate)
        {
            const SCobolProgramSpan& nested = programs[static_cast<size_t>(inner)];
            if (nested.iParent != own)
                continue;
            if (nested.iStart > from)
                pieces.emplace_back(from, nested.iStart);
            from = std::max(from, nested.iEnd);
        }
        if (program.iEnd > from)
            pieces.emplace_back(from, program.iEnd);
        std::vector<std::pair<int, int>> cut;
        CStdString part;
        int at = 0;
        for (const auto& [start, end] : pieces)
        {
            if (start > at)
                cut.emplace_back(at, start);
            part += text.Mid(start, end - start);
            at = end;
        }
        if (at < length)
            cut.emplace_back(at, length);
        indexMap = whole;
        std::vector<char> accepted;
        const bool bCut = cut.empty() || indexMap.DeleteExpRanges(cut, accepted);
        if (!bCut || std::count(accepted.begin(), accepted.end(), 0) > 0)
        {
            AddError(CStdString::StdFormat("Could not separate program '%s' of '%s'", program.strName.c_str(),
                                           strSourceName.GetString()));
            bAll = false;
            continue;
        }
        bAll = WriteResult(ProgramPath(outputPath, k + 1), ProgramPath(indexMapPath, k + 1), part) && bAll;
    }
    indexMap = whole;
    return bAll;
}
