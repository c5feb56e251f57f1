#include "languages/bms/BmsPreprocessor.h"

#include "languages/jcl/JclPreprocessor.h"

namespace {

// The next 72 characters from p (fewer at the text's end).
std::string Window(const std::string& text, int p)
{
    return text.substr(static_cast<size_t>(p), 72);
}

int CountQuotes(const std::string& s)
{
    int n = 0;
    for (char c : s)
        n += c == '\'' ? 1 : 0;
    return n;
}

int NextLine(const std::string& text, int p)
{
    const size_t nl = text.find('\n', static_cast<size_t>(p));
    return nl == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(nl) + 1;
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

int CBmsPreprocessor::StripLeadingBlanks(std::string& text, int q)
{
    // Only blanks of this line: the line break stays, and a literal that
    // goes on in an odd column keeps its first character.
    int j = q;
    while (j < static_cast<int>(text.size()) && (text[static_cast<size_t>(j)] == ' ' || text[static_cast<size_t>(j)] == '\t'))
        ++j;
    CJclPreprocessor::DeleteRange(*this, text, q, j - q);
    return j - q;
}

void CBmsPreprocessor::JoinContinuedLiterals(std::string& text)
{
    int p = 0;
    while (p < static_cast<int>(text.size()))
    {
        const int end = CJclPreprocessor::CutLine(*this, text, p);
        const std::string window = Window(text, p);
        const size_t initial = window.find("INITIAL='");
        const bool bHasColumn72 = end - p >= 72;
        if (initial == std::string::npos || initial == 0 || !bHasColumn72 || CountQuotes(window) != 1)
        {
            p = NextLine(text, p);
            continue;
        }
        CJclPreprocessor::DeleteRange(*this, text, p + 71, 1);
        int q = NextLine(text, p);
        while (q < static_cast<int>(text.size()))
        {
            CJclPreprocessor::CutLine(*this, text, q);
            const std::string next = Window(text, q);
            const size_t quote = next.find('\'', 1);
            if (quote != std::string::npos)
            {
                StripLeadingBlanks(text, q);
                q = NextLine(text, q);
                break;
            }
            const int lineEnd = NextLine(text, q) - 1;
            if (lineEnd - q >= 72)
                CJclPreprocessor::DeleteRange(*this, text, q + 71, 1);
            StripLeadingBlanks(text, q);
            q = NextLine(text, q);
        }
        p = q;
    }
}
