#include "languages/bms/BmsPreprocessor.h"

#include "languages/jcl/JclPreprocessor.h"

namespace {

int CountQuotes(const std::string& s)
{
    int n = 0;
    for (char c : s)
        n += c == '\'' ? 1 : 0;
    return n;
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
        if (line.size() > 72)
        {
            indexMap.DeleteExp(base + 72, static_cast<int>(line.size() - 72));
            line.resize(72);
        }
        const bool bHasColumn72 = line.size() == 72;
        if (!bInLiteral)
        {
            // A continued literal starts on a line with a column 72, INITIAL='
            // after its start and one apostrophe in all.
            const size_t initial = line.find("INITIAL='");
            if (bHasColumn72 && initial != std::string::npos && initial != 0 && CountQuotes(line) == 1)
            {
                indexMap.DeleteExp(base + 71, 1);
                line.erase(71);
                bInLiteral = true;
            }
        }
        else
        {
            // The next 72 characters from the line's start, into the
            // following lines when it is shorter.
            std::string window = line;
            if (window.size() < 72 && bHasBreak)
                window += "\n" + in.substr(pos, 72 - window.size() - 1);
            const bool bLast = window.find('\'', 1) != std::string::npos;
            if (!bLast && bHasColumn72)
            {
                indexMap.DeleteExp(base + 71, 1);
                line.erase(71);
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
