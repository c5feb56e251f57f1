// The COBOL producer's round trip for the tests: a program (with copybooks)
// in a folder of its own is preprocessed, parsed and modelled as the model
// job does, written back by the producer into another folder, and the
// produced program is parsed and modelled again from there.
#pragma once

#include "base/StdRunTimeInfo.h"
#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolModelDump.h"
#include "languages/cobol/CobolParser.h"
#include "languages/cobol/CobolProducer.h"
#include "parser/RumaParser.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cobol_produce_test {

// The messages of one test (the producer reports what it cannot write).
class CMessages : public CStdRunTimeInfo
{
public:
    CMessages() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CMessages() override { s_pCurrent = m_pPrevious; }
    CMessages(const CMessages&) = delete;
    CMessages& operator=(const CMessages&) = delete;
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

    // Every message, one per line.
    std::string All() const
    {
        CStdRunTimeMessageArray messages;
        GetMessages(0, messages, true);
        std::string text;
        for (int i = 0; i < messages.GetSize(); ++i)
            text += messages[i].GetText().Str() + "\n";
        return text;
    }

private:
    CStdRunTimeInfo* m_pPrevious;
};

// Fixed format: six blanks in front of every line of code.
inline std::string Fixed(const std::string& lines)
{
    std::string text;
    size_t start = 0;
    while (start < lines.size())
    {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        text += "      " + lines.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return text;
}

// What a round trip gave.
struct SRoundTrip
{
    std::string strError;                       // a syntax error, of either parse
    std::map<std::string, std::string> files;   // every produced file by its name
    std::string strFirst;                       // the shape of the first model
    std::string strSecond;                      // the shape of the model of the produced text
    // The first model's shape with the copybooks the producer wrote in
    // place taken as their includer's, as the produced text holds them.
    std::string strFirstAsProduced;
    std::string strFirstFacts; // CobolSourceFacts of both models
    std::string strSecondFacts;

    const std::string& Program() const { return files.at("PROG.cbl"); }
};

class CRoundTrip
{
public:
    // The "Cobol" grammar compiled once into a parser file.
    static void SetUpParserFile()
    {
        s_pDir = new migrix_test::TempDir("cobolproduce-");
        CRumaParser parser;
        const CStdString dir(MIGRIX_GRAMMAR_DIR "/");
        ASSERT_TRUE(parser.LoadFrom(dir + "Cobol.bnf", dir + "Cobol.xml")) << parser.GetMessage().Str();
        ASSERT_TRUE(parser.Export(ParserFile()));
    }
    static void TearDownParserFile()
    {
        delete s_pDir;
        s_pDir = nullptr;
    }

    // The program and its copybooks (name, text) written, parsed, produced
    // and parsed again.
    static SRoundTrip Run(const std::string& program,
                          const std::vector<std::pair<std::string, std::string>>& copybooks = {})
    {
        SRoundTrip result;
        migrix_test::TempDir dir("cobolrt-");
        std::filesystem::create_directories(dir / "src");
        std::filesystem::create_directories(dir / "out");
        migrix_test::WriteBytes(dir / "src" / "PROG.cbl", program);
        for (const auto& [name, text] : copybooks)
            migrix_test::WriteBytes(dir / "src" / name, text);
        CCobolModel first;
        if (!Build((dir / "src").string(), first, result.strError))
            return result;
        Redirect(first, (dir / "out").string());
        CCobolProducer producer;
        EXPECT_TRUE(producer.ProduceAll(first));
        for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
            result.files[entry.path().filename().string()] = migrix_test::ReadBytes(entry.path());
        result.strFirst = CobolShapeDump(first).Str();
        result.strFirstAsProduced = CobolShapeDump(first, producer.GetNodesWrittenInPlace()).Str();
        result.strFirstFacts = CobolSourceFacts(first, producer.GetNodesWrittenInPlace()).Str();
        CCobolModel second;
        std::string error;
        if (!Build((dir / "out").string(), second, error))
        {
            result.strError = "produced: " + error;
            return result;
        }
        Redirect(second, (dir / "out").string());
        result.strSecond = CobolShapeDump(second).Str();
        result.strSecondFacts = CobolSourceFacts(second).Str();
        return result;
    }

    // The model of a program alone (no copybooks); the error when it does
    // not parse.
    static std::string Model(const std::string& program, CCobolModel& model)
    {
        migrix_test::TempDir dir("cobolm-");
        migrix_test::WriteBytes(dir / "PROG.cbl", program);
        std::string error;
        Build(dir.Path(), model, error);
        return error;
    }

    // The compiled grammar, for the tools run on the tests' programs.
    static CStdString ParserFile() { return s_pDir->File("Cobol.par"); }

private:
    static bool Build(const std::string& folder, CCobolModel& model, std::string& error)
    {
        CCobolParser parser;
        CStdArray<CStdString> dirs;
        dirs.Add(CStdString(folder.c_str()));
        if (!parser.Init(CStdString(MIGRIX_GRAMMAR_DIR), dirs, ParserFile()))
        {
            error = parser.GetMessage();
            return false;
        }
        CRumaParseTree tree;
        SCobolSyntaxError syntax;
        const std::string path = folder + "/PROG.cbl";
        const bool ok = parser.ParseProgram(CStdString(path.c_str()), CStdString(folder.c_str()), tree, syntax);
        parser.RemoveWorkFiles();
        if (!ok)
        {
            error = syntax.Format();
            return false;
        }
        model.CreateFromParser(tree, 0, CStdString(path.c_str()), true);
        model.GetIncludeTree().BuildFromIndexMap(parser.GetPreprocessor().indexMap);
        model.AssignIncludeNodes();
        return true;
    }

    // Every file of the include tree by its name alone, below the folder.
    static void Redirect(CCobolModel& model, const std::string& folder)
    {
        CTorvaIncludeTree& tree = model.GetIncludeTree();
        for (int i = 0; i < tree.GetFileCount(); ++i)
            tree.SetFilePath(i, CStdPath(tree.GetFilePath(i, false).GetFileName()), false);
        tree.SetBaseDir(CStdPath(CStdString((folder + "/").c_str()), true));
    }

    static inline migrix_test::TempDir* s_pDir = nullptr;
};

// The lines of a text that contain the piece.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& piece)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(piece) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace cobol_produce_test
