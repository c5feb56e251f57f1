// javasqlcheck: reads back, with the "Db2Plsql" grammar, the SQL texts that
// converted programs hand to the SQL runtime in their produced Java.
//
//   javasqlcheck [-g grammar-dir] [-v] java-file-or-folder...
//
// Folders are searched for ".java" files below them. Prints one line per
// text the grammar does not read, fields separated by tabs: "FAIL", the file
// and line, the call, the reason and the text; with -v also "OK" lines and
// "DATA" lines for texts that are not string constants (they are read from
// data when the program runs). Ends with "SQL texts: N, read: R, not read: F,
// not constant: D". Exit code 1 when a text is not read, 2 on bad usage or
// when the grammar cannot be loaded.
#include "languages/sql/SqlGrammar.h"
#include "tools/JavaSqlTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The ".java" files of the arguments, folders searched below them, in name
// order so that two runs print alike.
std::vector<std::string> JavaFiles(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments)
    {
        std::error_code ec;
        if (!fs::is_directory(argument, ec))
        {
            files.push_back(argument);
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(argument, ec))
        {
            if (entry.is_regular_file() && entry.path().extension() == ".java")
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The text on one line: its line ends as blanks.
std::string OneLine(const CStdString& text)
{
    std::string line = text.Str();
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    std::string grammarDir = "production/0.1 - Grammars";
    bool bVerbose = false;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-g") == 0 && i + 1 < argc)
            grammarDir = argv[++i];
        else if (std::strcmp(argv[i], "-v") == 0)
            bVerbose = true;
        else
            arguments.emplace_back(argv[i]);
    }
    if (arguments.empty())
    {
        std::fputs("usage: javasqlcheck [-g grammar-dir] [-v] java-file-or-folder...\n", stderr);
        return 2;
    }
    CSqlGrammar grammar;
    if (!grammar.Load(CStdString(grammarDir.c_str())))
    {
        std::fprintf(stderr, "javasqlcheck: %s\n", grammar.GetMessage().GetString());
        return 2;
    }
    int total = 0;
    int failed = 0;
    int fromData = 0;
    for (const std::string& file : JavaFiles(arguments))
    {
        std::string java;
        if (!ReadFile(file, java))
        {
            std::fprintf(stderr, "javasqlcheck: cannot read %s\n", file.c_str());
            return 2;
        }
        for (const SJavaSqlText& text : FindJavaSqlTexts(CStdString(java)))
        {
            ++total;
            const std::string where = file + ":" + std::to_string(text.nLine);
            if (!text.bConstant)
            {
                ++fromData;
                if (bVerbose)
                    std::printf("DATA\t%s\t%s\n", where.c_str(), text.strMethod.GetString());
                continue;
            }
            const CStdString reason = CheckJavaSqlText(grammar, text);
            if (!reason.IsEmpty())
                ++failed;
            if (!reason.IsEmpty() || bVerbose)
                std::printf("%s\t%s\t%s\t%s\t%s\n", reason.IsEmpty() ? "OK" : "FAIL", where.c_str(),
                            text.strMethod.GetString(), OneLine(reason).c_str(), OneLine(text.strText).c_str());
        }
    }
    std::printf("SQL texts: %d, read: %d, not read: %d, not constant: %d\n", total, total - failed - fromData, failed,
                fromData);
    return failed == 0 ? 0 : 1;
}
