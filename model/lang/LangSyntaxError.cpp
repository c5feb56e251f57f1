// SLangSyntaxError: locating and formatting a syntax error.
#include "model/lang/LangSyntaxError.h"

#include "model/lang/LangSourceError.h"

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "parser/RumaParser.h"
#include "preprocessor/QuarnIndexMap.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// A token as a message shows it: its first line, at most a few dozen
// characters (an unclosed literal can run over many lines).
std::string ShownToken(const std::string& token)
{
    constexpr size_t kShownLength = 40;
    const size_t end = std::min(token.find_first_of("\r\n"), kShownLength);
    return end >= token.size() ? token : token.substr(0, end) + "...";
}

} // namespace

std::string SLangSyntaxError::Format() const
{
    std::string text = strFile + ":" + std::to_string(iLine) + ":" + std::to_string(iColumn) + ": syntax error";
    text += strToken.empty() ? std::string(" at the end of the text") : " at '" + ShownToken(strToken) + "'";
    if (!strBefore.empty())
        text += " after " + strBefore;
    if (!strExpected.empty())
    {
        // A long list is cut after its first names.
        constexpr size_t kShownLength = 120;
        const size_t cut = strExpected.size() > kShownLength ? strExpected.find(", ", kShownLength) : std::string::npos;
        text += ", expected " + (cut == std::string::npos ? strExpected : strExpected.substr(0, cut) + ", ...");
    }
    else if (!strReason.empty())
        text += ": " + strReason;
    return text;
}

namespace {

// "A, B or C": each text once, classes of tokens (a name, a string, '(')
// before single keywords.
std::string ExpectedList(const CRumaParser& parser, PFNLANGSHOWNSYMBOL pfnShown)
{
    CStdArray<CStdString> names;
    CStdArray<CStdString> texts;
    parser.GetExpectedSymbols(names);
    parser.GetExpectedTexts(texts);
    std::vector<std::string> expected;
    for (int i = 0; i < texts.GetSize(); ++i)
    {
        std::string shown = pfnShown != nullptr && i < names.GetSize() ? pfnShown(names[i].Str()) : std::string();
        if (shown.empty())
            shown = texts[i].Str();
        if (std::find(expected.begin(), expected.end(), shown) == expected.end())
            expected.push_back(shown);
    }
    std::stable_partition(expected.begin(), expected.end(), [](const std::string& shown) {
        return !shown.empty() && !std::isupper(static_cast<unsigned char>(shown[0]));
    });
    std::string list;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (i > 0)
            list += i + 1 == expected.size() ? " or " : ", ";
        list += expected[i];
    }
    return list;
}

// 1-based line and column of an offset in a text.
void LineAndColumn(const CStdString& text, int offset, int& line, int& column)
{
    const char* p = text.GetString();
    line = 1;
    int lineStart = 0;
    for (int i = 0; i < offset && i < text.GetLength(); ++i)
        if (p[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    column = offset - lineStart + 1;
}

// The source file of a map resource: the map keeps its files relative to
// its base directory.
CStdPath ResourceFile(const CQuarnIndexMap& map, int resource)
{
    const CStdPath file = map.GetResourcePath(resource);
    const CStdPath base = map.GetBasePath();
    if (base.IsEmpty() || file.IsEmpty() || file.IsRooted() || !file.GetDrive().IsEmpty())
        return file;
    CStdPath full(base);
    full.AppendPath(file);
    return full;
}

} // namespace

void LocateSyntaxError(const CRumaParser& parser, const std::string& name, const CStdString& text,
                       const CQuarnIndexMap* pMap, SLangSyntaxError& error, PFNLANGSHOWNSYMBOL pfnShown)
{
    error = SLangSyntaxError();
    error.strFile = CStdPath(CStdString(name.c_str())).GetHostText().Str();
    const std::string reason = parser.GetMessage().Str();
    error.strReason = reason.substr(0, reason.find('\n'));
    error.strExpected = ExpectedList(parser, pfnShown);

    const int token = parser.GetErrorToken();
    const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
    int offset = text.GetLength();
    if (token >= 0 && token < stream.GetCount())
    {
        offset = stream.GetAt(token).iOffset;
        error.strToken = stream.GetTokenText(token).Str();
    }
    LocateTextOffset(error.strFile, text, offset, pMap, error.strFile, error.iLine, error.iColumn);
}

void LocateTextOffset(const std::string& name, const CStdString& text, int offset, const CQuarnIndexMap* pMap,
                      std::string& file, int& line, int& column)
{
    // The position in the text, then through the map to its file.
    file = name;
    LineAndColumn(text, offset, line, column);
    if (pMap == nullptr || text.IsEmpty())
        return;
    const int leaf = pMap->FindLeafAtExp(std::min(offset, text.GetLength() - 1), true);
    if (leaf == -1)
        return;
    const CQuarnIndexMapNode node = pMap->GetNode(leaf);
    if (pMap->IsTextResource(node.iResource))
        return;
    const int srcOffset = node.iSrcStart + std::max(0, offset - node.iExpStart);
    LineAndColumn(pMap->GetResourceText(node.iResource, 0), srcOffset, line, column);
    file = ResourceFile(*pMap, node.iResource).GetHostText().Str();
}
