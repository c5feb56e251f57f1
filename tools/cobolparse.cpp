// cobolparse: preprocesses and parses COBOL programs with the "Cobol" grammar.
//
//   cobolparse [-g grammar-dir] [-p parser-file] [-I copybook-dir]... [-m] [--save dir] [--tree] program...
//
// With -p the "Cobol" grammar is imported from a parser file written by
// rumagen instead of being compiled from its token definitions and BNF.
// With -m a COBOL model is built (and linked) from every tree that parsed,
// as the model job does; with --save dir each model is also written as an
// object file "dir/<program file name>.model".
//
// Prints one line per program, fields separated by tabs: "OK", the program
// and its expanded lines, or "FAIL", the program and the syntax error with
// its source file, line and column; "NOTE", the program and a finding of the
// preprocessor (a copybook not found, ...); then "parsed N of M programs, L lines in S
// seconds, R lines/s". Exit code 1 when a program does not parse, 2 on bad
// usage or when the grammar cannot be loaded.
#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolParser.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::string grammarDir = "production/0.1 - Grammars";
    CStdArray<CStdString> includeDirs;
    std::vector<std::string> programs;
    std::string parserFile;
    std::string saveDir;
    bool bTree = false;
    bool bModel = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-g") == 0 && i + 1 < argc)
            grammarDir = argv[++i];
        else if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
            parserFile = argv[++i];
        else if (std::strcmp(argv[i], "-I") == 0 && i + 1 < argc)
            includeDirs.Add(CStdString(argv[++i]));
        else if (std::strcmp(argv[i], "-m") == 0)
            bModel = true;
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
        {
            saveDir = argv[++i];
            bModel = true;
        }
        else if (std::strcmp(argv[i], "--tree") == 0)
            bTree = true;
        else
            programs.emplace_back(argv[i]);
    }
    if (programs.empty())
    {
        std::fputs("usage: cobolparse [-g grammar-dir] [-p parser-file] [-I copybook-dir]... [-m] [--save dir] [--tree] program...\n", stderr);
        return 2;
    }
    CCobolParser parser;
    if (!parser.Init(CStdString(grammarDir.c_str()), includeDirs, CStdString(parserFile.c_str())))
    {
        std::fprintf(stderr, "cobolparse: %s\n", parser.GetMessage().c_str());
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("cobolparse-" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(work, ec);

    int parsed = 0;
    long lines = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& program : programs)
    {
        CRumaParseTree tree;
        SCobolSyntaxError error;
        const bool ok = parser.ParseProgram(CStdString(std::filesystem::absolute(program).string().c_str()),
                                            CStdString(work.string().c_str()), tree, error);
        lines += parser.GetExpandedLines();
        // The expanded text and its index map are read back from the
        // preprocessor, not from the work files: they go at once, so that
        // the work folder stays small.
        parser.RemoveWorkFiles();
        // The preprocessor's findings (a copybook not found, ...), one line each.
        const std::string notes = parser.GetPreprocessor().GetMessage().Str();
        for (size_t pos = 0; pos < notes.size();)
        {
            size_t end = notes.find('\n', pos);
            if (end == std::string::npos)
                end = notes.size();
            if (end > pos)
                std::printf("NOTE\t%s\t%s\n", program.c_str(), notes.substr(pos, end - pos).c_str());
            pos = end + 1;
        }
        if (ok)
        {
            ++parsed;
            std::printf("OK\t%s\t%d\n", program.c_str(), parser.GetExpandedLines());
            if (bModel)
            {
                CCobolModel model;
                model.CreateFromParser(tree, 0, CStdString(program.c_str()), true);
                if (!saveDir.empty())
                {
                    const std::string file =
                        (std::filesystem::path(saveDir) / std::filesystem::path(program).filename()).string() +
                        ".model";
                    CStdSerializer serializer;
                    if (!serializer.Save(model, CStdString(file.c_str())))
                        std::fprintf(stderr, "cobolparse: cannot write %s\n", file.c_str());
                }
            }
            if (bTree)
                std::fputs(tree.Dump(-1, 0).GetString(), stdout);
        }
        else
            std::printf("FAIL\t%s\t%s\n", program.c_str(), error.Format().c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(work, ec);
    std::printf("parsed %d of %zu programs, %ld lines in %.3f seconds, %.0f lines/s\n", parsed, programs.size(), lines,
                seconds, seconds > 0 ? static_cast<double>(lines) / seconds : 0.0);
    return parsed == static_cast<int>(programs.size()) ? 0 : 1;
}
