// cobolproduce: parses COBOL programs, writes each model back as COBOL text
// with the COBOL producer, and checks the round trip.
//
//   cobolproduce [-g grammar-dir] [-p parser-file] [-I copybook-dir]... --out dir
//                [--dump] [--check] program...
//
// Every program is preprocessed, parsed and modelled as the model job does
// (linked, its include tree read from the preprocessor's index map). The
// producer then writes the program and each copybook it copies into the
// output folder, flat (a copybook under its own file name): the program
// keeps its COPY statements, and each copybook is written once. With --dump
// the shape of the model (CobolShapeDump: no object ids, positions or
// comments) goes to "dir/<program>.dump". With --check the produced program
// is parsed again from the output folder (its copybooks looked for there
// only) and the shapes of both models are compared, the objects of a
// copybook written out where it is copied taken as the includer's; so are
// the literals and the ORGANIZATION clauses of both texts as written, and
// the COPY statements of copybooks not found with where each stands among
// the objects around it (CobolSourceFacts), which show what both models may
// have changed alike.
//
// One line per program, fields separated by tabs: "PRODUCED" with the
// program and the number of files written; "SAME" or "DIFF" with the program
// and, for DIFF, the first line that differs in both dumps (or, with
// "source" in front, in both texts' literals, organizations and kept COPY
// statements); "FAIL" with the
// program and the syntax error (of the original, or of the produced text
// with "produced:" in front); "NOTE" with a finding of the producer or the
// preprocessor. The last line: "produced N of M programs, S seconds parsing
// and modelling, P seconds producing, same K of C". Exit code 1 when a
// program fails or differs, 2 on bad usage or when the grammar cannot be
// loaded.
#include "base/StdRunTimeInfo.h"
#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolModelDump.h"
#include "languages/cobol/CobolParser.h"
#include "languages/cobol/CobolProducer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct SOptions
{
    std::string strGrammarDir = "production/0.1 - Grammars";
    std::string strParserFile;
    std::string strOutDir;
    CStdArray<CStdString> includeDirs;
    std::vector<std::string> programs;
    bool bDump = false;
    bool bCheck = false;
};

bool ReadOptions(int argc, char** argv, SOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-g") == 0 && hasValue)
            options.strGrammarDir = argv[++i];
        else if (std::strcmp(argv[i], "-p") == 0 && hasValue)
            options.strParserFile = argv[++i];
        else if (std::strcmp(argv[i], "-I") == 0 && hasValue)
            options.includeDirs.Add(CStdString(argv[++i]));
        else if (std::strcmp(argv[i], "--out") == 0 && hasValue)
            options.strOutDir = argv[++i];
        else if (std::strcmp(argv[i], "--dump") == 0)
            options.bDump = true;
        else if (std::strcmp(argv[i], "--check") == 0)
            options.bCheck = true;
        else
            options.programs.emplace_back(argv[i]);
    }
    return !options.programs.empty() && !options.strOutDir.empty();
}

// Prints the lines of a text, each after the tag and the program.
void PrintLines(const char* tag, const std::string& program, const std::string& text)
{
    for (size_t pos = 0; pos < text.size();)
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        if (end > pos)
            std::printf("%s\t%s\t%s\n", tag, program.c_str(), text.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
}

// The model of one program as the model job builds it, with its include
// tree; false with the error when the program does not parse.
bool BuildModel(CCobolParser& parser, const std::string& program, const std::string& work, CCobolModel& model,
                std::string& error)
{
    CRumaParseTree tree;
    SCobolSyntaxError syntax;
    const std::string path = std::filesystem::absolute(program).string();
    const bool ok = parser.ParseProgram(CStdString(path.c_str()), CStdString(work.c_str()), tree, syntax);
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

// Every file of the include tree named by its file name alone, below the
// output folder: the producer writes the program and its copybooks there.
void RedirectFiles(CCobolModel& model, const std::string& outDir)
{
    CTorvaIncludeTree& tree = model.GetIncludeTree();
    for (int i = 0; i < tree.GetFileCount(); ++i)
        tree.SetFilePath(i, CStdPath(tree.GetFilePath(i, false).GetFileName()), false);
    std::string dir = std::filesystem::absolute(outDir).string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    tree.SetBaseDir(CStdPath(CStdString(dir.c_str()), true));
}

// The first line in which two dumps differ, both versions.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t pa = 0, pb = 0;
    for (int line = 1;; ++line)
    {
        const size_t ea = a.find('\n', pa), eb = b.find('\n', pb);
        const std::string la = pa < a.size() ? a.substr(pa, ea - pa) : "<end>";
        const std::string lb = pb < b.size() ? b.substr(pb, eb - pb) : "<end>";
        if (la != lb)
            return "line " + std::to_string(line) + ": " + la + " | " + lb;
        if (ea == std::string::npos || eb == std::string::npos)
            return std::string();
        pa = ea + 1;
        pb = eb + 1;
    }
}

// The messages of the producer and the preprocessor, printed as NOTE lines
// of the program at hand.
class CToolStore : public CStdRunTimeInfo
{
public:
    std::string strProgram;

    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}
    void AddMessage(const CStdString& text, int) override { PrintLines("NOTE", strProgram, text.Str()); }
};

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ReadOptions(argc, argv, options))
    {
        std::fputs("usage: cobolproduce [-g grammar-dir] [-p parser-file] [-I copybook-dir]... --out dir "
                   "[--dump] [--check] program...\n",
                   stderr);
        return 2;
    }
    CCobolParser parser;
    if (!parser.Init(CStdString(options.strGrammarDir.c_str()), options.includeDirs,
                     CStdString(options.strParserFile.c_str())))
    {
        std::fprintf(stderr, "cobolproduce: %s\n", parser.GetMessage().c_str());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.strOutDir, ec);
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("cobolproduce-" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(work, ec);

    CToolStore messages;
    CStdRunTimeInfo* const pPrevious = CStdRunTimeInfo::s_pCurrent;
    CStdRunTimeInfo::s_pCurrent = &messages;
    int produced = 0, checked = 0, same = 0, failed = 0;
    double modelSeconds = 0.0, produceSeconds = 0.0;
    for (const std::string& program : options.programs)
    {
        messages.strProgram = program;
        CCobolModel model;
        std::string error;
        Clock::time_point start = Clock::now();
        const bool ok = BuildModel(parser, program, work.string(), model, error);
        modelSeconds += Seconds(start);
        if (!ok)
        {
            std::printf("FAIL\t%s\t%s\n", program.c_str(), error.c_str());
            ++failed;
            continue;
        }
        const std::string name = std::filesystem::path(program).filename().string();
        const std::string outDir = (std::filesystem::path(options.strOutDir) / name).string();
        std::filesystem::create_directories(outDir, ec);
        RedirectFiles(model, outDir);
        CCobolProducer producer;
        start = Clock::now();
        const bool written = producer.ProduceAll(model);
        produceSeconds += Seconds(start);
        if (!written)
        {
            std::printf("FAIL\t%s\tnot every file could be written\n", program.c_str());
            ++failed;
            continue;
        }
        ++produced;
        std::printf("PRODUCED\t%s\t%d\n", program.c_str(), model.GetIncludeTree().GetFileCount());
        const std::string dump = CobolShapeDump(model).Str();
        // The produced text holds the copybooks written in place as the
        // includer's text.
        const std::string expected = CobolShapeDump(model, producer.GetNodesWrittenInPlace()).Str();
        if (options.bDump)
            WriteText((std::filesystem::path(outDir) / (name + ".dump")).string(), dump);
        if (!options.bCheck)
            continue;
        ++checked;
        // The produced program finds its copybooks in its own folder only.
        CCobolParser again;
        CStdArray<CStdString> outDirs;
        outDirs.Add(CStdString(outDir.c_str()));
        if (!again.Init(CStdString(options.strGrammarDir.c_str()), outDirs, CStdString(options.strParserFile.c_str())))
        {
            std::fprintf(stderr, "cobolproduce: %s\n", again.GetMessage().c_str());
            return 2;
        }
        CCobolModel second;
        const std::string producedPath = (std::filesystem::path(outDir) / name).string();
        if (!BuildModel(again, producedPath, work.string(), second, error))
        {
            std::printf("FAIL\t%s\tproduced: %s\n", program.c_str(), error.c_str());
            ++failed;
            continue;
        }
        RedirectFiles(second, outDir);
        const std::string secondDump = CobolShapeDump(second).Str();
        if (options.bDump)
            WriteText((std::filesystem::path(outDir) / (name + ".dump2")).string(), secondDump);
        const std::string facts = CobolSourceFacts(model, producer.GetNodesWrittenInPlace()).Str();
        const std::string secondFacts = CobolSourceFacts(second).Str();
        if (secondDump == expected && secondFacts == facts)
        {
            ++same;
            std::printf("SAME\t%s\n", program.c_str());
        }
        else
        {
            ++failed;
            const std::string difference = secondDump != expected ? FirstDifference(expected, secondDump)
                                                                  : "source " + FirstDifference(facts, secondFacts);
            std::printf("DIFF\t%s\t%s\n", program.c_str(), difference.c_str());
        }
    }
    CStdRunTimeInfo::s_pCurrent = pPrevious;
    std::filesystem::remove_all(work, ec);
    std::printf("produced %d of %zu programs, %.3f seconds parsing and modelling, %.3f seconds producing, "
                "same %d of %d\n",
                produced, options.programs.size(), modelSeconds, produceSeconds, same, checked);
    return failed == 0 ? 0 : 1;
}
