// A run directory for the JCL and BMS preprocessors: the base path with the
// member below "src", and a way to say where a normalised character came from.
#pragma once

#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnPreprocessor.h"
#include "tests/preprocessor/QuarnTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace jcl_test {

// "line:column" (both from 1) in the source of the character at an
// expanded position, "inserted" for text an edit put in, "?" when unmapped.
inline std::string SourceOf(CQuarnIndexMap& map, int position)
{
    const int leaf = map.FindLeafAtExp(position, true);
    if (leaf == -1)
        return "?";
    const CQuarnIndexMapNode node = map.GetNode(leaf);
    if (map.IsTextResource(node.iResource))
        return "inserted";
    if (node.iType != QUARN_NODE_NORMAL)
        return "?";
    const int src = node.iSrcStart + position - node.iExpStart;
    const CStdString text = map.GetResourceText(node.iResource, 0);
    int line = 1;
    int column = 1;
    for (int i = 0; i < src; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

template <class PRE>
class PreRun
{
public:
    PreRun() { std::filesystem::create_directories(m_dir.File("src")); }

    // Preprocesses the text as src/<name> into out/<name>.exp and .ixm.
    bool Run(const std::string& text, const std::string& name = "MEMBER")
    {
        m_dir.Write("src/" + name, text);
        std::filesystem::create_directories(m_dir.File("out"));
        pre.SetBasePath(m_dir.Base());
        CStdPath source(m_dir.File("src/" + name).c_str());
        return pre.Preprocess(source, CStdPath(m_dir.File("out/" + name + ".exp").c_str()),
                              CStdPath(m_dir.File("out/" + name + ".ixm").c_str()));
    }
    std::string Output(const std::string& name = "MEMBER") const { return m_dir.Read("out/" + name + ".exp"); }
    std::string Normalised() { return pre.indexMap.GetExpText().Str(); }
    std::string Message() const { return pre.strMessage.Str(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    const quarn_test::TempDir& Dir() const { return m_dir; }

    PRE pre;

private:
    quarn_test::TempDir m_dir;
};

} // namespace jcl_test
