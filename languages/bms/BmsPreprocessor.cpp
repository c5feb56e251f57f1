#include "languages/bms/BmsPreprocessor.h"

#include "languages/jcl/JclPreprocessor.h"

#include <algorithm>
#include <cstring>

namespace {

// Columns of a macro statement (0-based, the card layout JCL shares): a
// statement stands in the first 72, the continuation mark in column 72, and a
// continued statement goes on in column 16.
constexpr size_t kStatementColumns = JCL_STATEMENT_COLUMNS;
constexpr size_t kMarkColumn = JCL_MARK_COLUMN;
constexpr size_t kContinueColumn = JCL_CONTINUE_COLUMN;
// The operand whose literal may go on over several lines.
constexpr const char* kInitial = "INITIAL='";

// The position of the apostrophe that closes a literal, searched from the
// position on: the first one that is not doubled (a doubled apostrophe is
// one apostrophe of the literal's text); npos when the literal stays open.
size_t FindClosingQuote(const std::string& s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
    {
        if (s[i] != '\'')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '\'')
        {
            ++i;
            continue;
        }
        return i;
    }
    return std::string::npos;
}

// Where the remarks of a line start. The operand field ends at the first
// blank outside an apostrophe literal; what follows up to the continuation
// column is a remark (`INITIAL='NAME '    '` holds the literal 'NAME ' and a
// remark). A statement line has its operands after the name and the
// operation; a continuation line from its first non-blank, or from column 16
// when it goes on inside a literal. Comment lines have no operands.
size_t RemarksStart(const std::string& line, bool bContinuation, bool bInLiteral)
{
    const size_t end = std::min(line.size(), kMarkColumn);
    if (!line.empty() && line[0] == '*')
        return end;
    size_t i = 0;
    auto skip = [&](bool blanks) {
        while (i < end && (line[i] == ' ') == blanks)
            ++i;
    };
    if (bInLiteral)
        i = std::min(end, kContinueColumn);
    else if (bContinuation)
        skip(true);
    else
    {
        skip(false); // name (none when the line starts with a blank)
        skip(true);
        skip(false); // operation
        skip(true);
    }
    bool bQuote = bInLiteral;
    for (; i < end; ++i)
    {
        if (line[i] == '\'')
            bQuote = !bQuote;
        else if (line[i] == ' ' && !bQuote)
            return i;
    }
    return end;
}

} // namespace

CBmsPreprocessor::~CBmsPreprocessor() = default;

CQuarnPreprocessor* CBmsPreprocessor::Clone() const
{
    return new CBmsPreprocessor(*this);
}

void CBmsPreprocessor::BeginSource(const CStdPath& sourcePath)
{
    (void)sourcePath;
    strMessage.Empty();
}

bool CBmsPreprocessor::Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath)
{
    BeginSource(sourcePath);
    const CStdString text = Normalize(sourcePath);
    const bool bWritten = WriteResult(outputPath, indexMapPath, text);
    return bWritten && strMessage.IsEmpty();
}

CStdString CBmsPreprocessor::Normalize(const CStdPath& sourcePath)
{
    std::string text;
    if (!CJclPreprocessor::ReadForNormalize(*this, sourcePath, text) || text.empty())
        return CStdString();
    JoinContinuedLiterals(text);
    return CStdString(text.c_str());
}

void CBmsPreprocessor::JoinContinuedLiterals(std::string& text)
{
    // Built front to back: every edit lies on the current line, at the
    // result's length plus its offset in the line.
    const std::string in(text);
    std::string out;
    out.reserve(in.size());
    bool bInLiteral = false;
    bool bContinuation = false;
    size_t pos = 0;
    while (pos < in.size())
    {
        size_t nl = in.find('\n', pos);
        const bool bHasBreak = nl != std::string::npos;
        if (!bHasBreak)
            nl = in.size();
        std::string line = in.substr(pos, nl - pos);
        pos = bHasBreak ? nl + 1 : nl;
        const int base = static_cast<int>(out.size());
        if (line.size() > kStatementColumns)
        {
            indexMap.DeleteExp(base + static_cast<int>(kStatementColumns),
                               static_cast<int>(line.size() - kStatementColumns));
            line.resize(kStatementColumns);
        }
        const bool bHasColumn72 = line.size() == kStatementColumns;
        // Remarks become blanks, so that every column keeps its place.
        const size_t remarks = RemarksStart(line, bContinuation, bInLiteral);
        const size_t remarksEnd = std::min(line.size(), kMarkColumn);
        if (line.find_first_not_of(' ', remarks) < remarksEnd)
        {
            const std::string blanks(remarksEnd - remarks, ' ');
            indexMap.ReplaceExp(base + static_cast<int>(remarks), static_cast<int>(blanks.size()),
                                CStdString(blanks.c_str()));
            line.replace(remarks, blanks.size(), blanks);
        }
        bContinuation = bHasColumn72 && line[kMarkColumn] != ' ';
        if (!bInLiteral)
        {
            // A continued literal starts on a line with a column 72 and
            // INITIAL=' after its start, whose literal is still open at the
            // line's end.
            const size_t initial = line.find(kInitial);
            if (bHasColumn72 && initial != std::string::npos && initial != 0 &&
                FindClosingQuote(line, initial + std::strlen(kInitial)) == std::string::npos)
            {
                indexMap.DeleteExp(base + static_cast<int>(kMarkColumn), 1);
                line.erase(kMarkColumn);
                bInLiteral = true;
            }
        }
        else
        {
            // The next 72 characters from the line's start, into the
            // following lines when it is shorter.
            std::string window = line;
            if (window.size() < kStatementColumns && bHasBreak)
                window += "\n" + in.substr(pos, kStatementColumns - window.size() - 1);
            const bool bLast = FindClosingQuote(window, 1) != std::string::npos;
            if (!bLast && bHasColumn72)
            {
                indexMap.DeleteExp(base + static_cast<int>(kMarkColumn), 1);
                line.erase(kMarkColumn);
            }
            // Only the blanks of this line go: the line break stays, and a
            // literal that goes on in an odd column keeps its first character.
            size_t blanks = 0;
            while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t'))
                ++blanks;
            if (blanks > 0)
            {
                indexMap.DeleteExp(base, static_cast<int>(blanks));
                line.erase(0, blanks);
            }
            bInLiteral = !bLast;
        }
        out += line;
        if (bHasBreak)
            out += '\n';
    }
    text = out;
}
