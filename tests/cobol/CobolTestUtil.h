// A run directory for the COBOL preprocessor: the base path with src/ (the
// program and its results) and the include directories inc1/ and inc2/ one
// level below it, a preprocessor loaded with the "CobolPre" grammar, and a
// way to say where an expanded character came from.
#pragma once

#include "languages/cobol/CobolPreprocessor.h"

#include "tests/preprocessor/QuarnTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cobol_test {

class CobolRun
{
public:
    CobolRun()
    {
        for (const char* dir : {"src", "inc1", "inc2"})
            std::filesystem::create_directories(m_dir.File(dir));
        CStdArray<CStdString> dirs;
        dirs.Add(CStdString(m_dir.File("inc1").c_str()));
        dirs.Add(CStdString((m_dir.File("inc2") + "/").c_str()));
        m_bInit = pre.Init(MIGRIX_GRAMMAR_DIR "/CobolPre", dirs, CStdPropValueTable(), false, true, true);
        EXPECT_TRUE(m_bInit) << pre.GetMessage().Str();
        pre.SetBasePath(m_dir.Base());
    }

    void Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_dir.File(name)).parent_path());
        m_dir.Write(name, text);
    }
    std::string Read(const std::string& name) const { return m_dir.Read(name); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Preprocesses src/PROG.cbl into src/PROG.exp and src/PROG.ixm.
    bool Run(const std::string& program)
    {
        Write("src/PROG.cbl", program);
        pre.ClearMessages();
        CStdPath source(m_dir.File("src/PROG.cbl").c_str());
        const bool ok = pre.Preprocess(source, CStdPath(m_dir.File("src/PROG.exp").c_str()),
                                       CStdPath(m_dir.File("src/PROG.ixm").c_str()));
        EXPECT_EQ(Read("src/PROG.exp"), pre.indexMap.GetExpText().Str()) << "written text and map disagree";
        return ok;
    }

    std::string Expanded() { return pre.indexMap.GetExpText().Str(); }
    std::string Message() const { return pre.strMessage.Str(); }

    CCobolPreprocessor pre;

private:
    quarn_test::TempDir m_dir;
    bool m_bInit = false;
};

// "NAME:line:column" (both from 1) of the file character behind an expanded
// position, "text" for inserted text, "?" when no leaf holds it.
inline std::string Where(CQuarnIndexMap& map, int position)
{
    const int leaf = map.FindLeafAtExp(position, true);
    if (leaf == -1)
        return "?";
    const CQuarnIndexMapNode node = map.GetNode(leaf);
    if (map.IsTextResource(node.iResource))
        return "text";
    const int offset = node.iSrcStart + position - node.iExpStart;
    const std::string source = map.GetResourceText(node.iResource, 0).Str();
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < static_cast<int>(source.size()); ++i)
    {
        if (source[static_cast<size_t>(i)] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return map.GetResourcePath(node.iResource).GetFileName().Str() + ":" + std::to_string(line) + ":" +
           std::to_string(column);
}

// The tree is sound and every expanded position shows its source character.
inline ::testing::AssertionResult MapIsSound(CQuarnIndexMap& map)
{
    const CStdString fault = map.CheckConsistency();
    if (!fault.IsEmpty())
        return ::testing::AssertionFailure() << fault.Str();
    return quarn_test::EveryPositionMapped(map);
}

// A fixed-format line: sequence number, indicator, the text from column 8.
inline std::string Line(const std::string& text, char indicator = ' ')
{
    return "000100" + std::string(1, indicator) + text + "\n";
}

} // namespace cobol_test
