// CCobolParser: preprocessing and parsing of one COBOL program.
#include "languages/cobol/CobolParser.h"

#include "base/StdPath.h"

#include <algorithm>

std::string SCobolSyntaxError::Format() const
{
    std::string text = strFile + ":" + std::to_string(iLine) + ":" + std::to_string(iColumn) + ": syntax error";
    text += strToken.empty() ? std::string(" at the end of the text") : " at '" + strToken + "'";
    if (!strReason.empty())
        text += ": " + strReason;
    return text;
}

bool CCobolParser::Init(const CStdString& grammarDir, const CStdArray<CStdString>& includeDirs, bool bCompiled)
{
    m_parser.SetPumpMessages(false);
    CStdString dir = grammarDir;
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] != '/' && dir[dir.GetLength() - 1] != '\\')
        dir += "/";
    if (!m_parser.Load(dir + "Cobol", bCompiled))
    {
        m_strMessage = m_parser.GetMessage().Str();
        return false;
    }
    if (!m_pre.Init(dir + "CobolPre", includeDirs, CStdPropValueTable(), false, true, true))
    {
        m_strMessage = m_pre.GetMessage().Str();
        return false;
    }
    return true;
}

bool CCobolParser::ParseProgram(const CStdString& programPath, const CStdString& workDir, CRumaParseTree& tree,
                                SCobolSyntaxError& error)
{
    CStdPath source(programPath);
    const std::string name = source.GetFileName().Str();
    std::string base = workDir.Str();
    if (!base.empty() && base.back() != '/')
        base += '/';
    m_pre.ClearMessages();
    m_pre.Preprocess(source, CStdPath((base + name + ".exp").c_str()), CStdPath((base + name + ".ixm").c_str()));
    const CStdString text = m_pre.indexMap.GetExpText();
    m_nExpandedLines = static_cast<int>(std::count(text.GetString(), text.GetString() + text.GetLength(), '\n')) + 1;
    if (m_parser.Parse(text))
    {
        m_parser.TakeParseTree(tree);
        return true;
    }
    FillError(programPath.Str(), text, &m_pre.indexMap, error);
    m_parser.GetParseTree(tree);
    return false;
}

bool CCobolParser::ParseText(const CStdString& text, const std::string& name, CRumaParseTree& tree,
                             SCobolSyntaxError& error)
{
    m_nExpandedLines = static_cast<int>(std::count(text.GetString(), text.GetString() + text.GetLength(), '\n')) + 1;
    if (m_parser.Parse(text))
    {
        m_parser.TakeParseTree(tree);
        return true;
    }
    FillError(name, text, nullptr, error);
    m_parser.GetParseTree(tree);
    return false;
}

void CCobolParser::FillError(const std::string& name, const CStdString& text, CQuarnIndexMap* pMap,
                             SCobolSyntaxError& error)
{
    error = SCobolSyntaxError();
    error.strFile = name;
    const CStdString message = m_parser.GetMessage();
    std::string reason = message.Str();
    const size_t cut = reason.find('\n');
    error.strReason = cut == std::string::npos ? reason : reason.substr(0, cut);

    const int token = m_parser.GetErrorToken();
    const CRumaTokenStream& stream = m_parser.GetTokenizer().GetTokenStream();
    int offset = text.GetLength();
    if (token >= 0 && token < stream.GetCount())
    {
        const CRumaTokElm& elm = stream.GetAt(token);
        offset = elm.iOffset;
        error.strToken = stream.GetTokenText(token).Str();
    }
    // The position in the expanded text, then through the map to its file.
    const char* p = text.GetString();
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < offset && i < text.GetLength(); ++i)
        if (p[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    error.iLine = line;
    error.iColumn = offset - lineStart + 1;
    if (pMap == nullptr)
        return;
    const int leaf = pMap->FindLeafAtExp(std::min(offset, std::max(0, text.GetLength() - 1)), true);
    if (leaf == -1)
        return;
    const CQuarnIndexMapNode node = pMap->GetNode(leaf);
    if (pMap->IsTextResource(node.iResource))
        return;
    const int srcOffset = node.iSrcStart + std::max(0, offset - node.iExpStart);
    const CStdString source = pMap->GetResourceText(node.iResource, 0);
    const char* s = source.GetString();
    line = 1;
    lineStart = 0;
    for (int i = 0; i < srcOffset && i < source.GetLength(); ++i)
        if (s[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
        }
    error.strFile = pMap->GetResourcePath(node.iResource).GetPath().Str();
    error.iLine = line;
    error.iColumn = srcOffset - lineStart + 1;
}
