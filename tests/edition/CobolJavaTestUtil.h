// COBOL programs of a test converted to Java by the client program as a user
// runs it (the sample's chain with only the test's programs and the COBOL
// conversion switched on), and the same programs compiled and run by
// GnuCOBOL when it is installed, so that a test sets the Java a program
// becomes beside what the program prints.
#pragma once

#include "languages/sql/SqlGrammar.h"
#include "tests/edition/EditionRunTestUtil.h"
#include "tests/java/JavaToolTestUtil.h"
#include "tools/JavaSqlTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cobol_java_test {

namespace fs = std::filesystem;

// A program of the test: its PROGRAM-ID and its whole fixed-format source,
// and the folder of the portfolio's programs it is written to.
struct SProgram
{
    std::string name;
    std::string text;
    std::string folder = "batch";
};

// A fixed-format program from its WORKING-STORAGE lines and the lines of
// its first paragraph, MAIN-PARA (each given without the columns before
// area A and area B; further paragraphs start with "PARA:" at area A).
inline SProgram Program(const std::string& name, const std::string& data, const std::string& procedure)
{
    auto lines = [](const std::string& text, const char* pad) {
        std::string out;
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            if (line.rfind("PARA:", 0) == 0)
                out += "       " + line.substr(5) + "\n";
            else
                out += pad + line + "\n";
            start = end + 1;
        }
        return out;
    };
    return {name, "       IDENTIFICATION DIVISION.\n"
                  "       PROGRAM-ID. " +
                      name +
                      ".\n"
                      "       DATA DIVISION.\n"
                      "       WORKING-STORAGE SECTION.\n" +
                      lines(data, "       ") +
                      "       PROCEDURE DIVISION.\n"
                      "       MAIN-PARA.\n" +
                      lines(procedure, "           ")};
}

// What the conversion gave: the run, and the text of every produced class
// of the batch package by its file name ("Prog1.java").
struct SConversion
{
    edition_test::SProgramRun run;
    std::map<std::string, std::string> java;
    std::vector<std::string> files;

    // The class of a program (its PROGRAM-ID, as Java names the class
    // file: the first letter upper case, the rest lower case, hyphens out).
    std::string Class(const std::string& program) const
    {
        std::string file;
        for (char c : program)
        {
            if (c != '-')
                file += static_cast<char>(file.empty() ? std::toupper(static_cast<unsigned char>(c))
                                                       : std::tolower(static_cast<unsigned char>(c)));
        }
        const auto found = java.find(file + ".java");
        return found == java.end() ? std::string() : found->second;
    }
};

// The SQL grammar of the grammar folder, loaded once.
CSqlGrammar& SqlGrammar();

// Every SQL text of the Java files below the folder that the SQL grammar
// does not read back, one "file:line: call: reason: text" a line; empty
// when each is read (or the folder has none).
inline std::string SqlTextErrors(const fs::path& folder)
{
    std::string errors;
    if (!fs::exists(folder))
        return errors;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() != ".java")
            continue;
        for (const SJavaSqlText& text : FindJavaSqlTexts(CStdString(migrix_test::ReadBytes(entry.path()))))
        {
            const CStdString reason = CheckJavaSqlText(SqlGrammar(), text);
            if (!reason.IsEmpty())
                errors += entry.path().filename().string() + ":" + std::to_string(text.nLine) + ": " +
                          text.strMethod.Str() + ": " + reason.Str() + ": " + text.strText.Str() + "\n";
        }
    }
    return errors;
}

// Converts the programs (and copybooks, by file name) in a copy of the
// sample portfolio below the temporary folder: only these programs are
// included, "Convert COBOL" is on and the JCL/BMS conversion jobs are off,
// and so are the database jobs unless bDatabase. Every SQL text of the
// produced Java must be read back by the SQL grammar as one statement (or,
// for a value, one expression). Tables replace configuration tables of the
// production folder by file name.
inline SConversion ConvertCobol(const migrix_test::TempDir& temp, const std::vector<SProgram>& programs,
                                const std::vector<std::pair<std::string, std::string>>& copybooks = {},
                                const std::vector<std::pair<std::string, std::string>>& tables = {},
                                bool bDatabase = false)
{
    SConversion result;
    result.run = edition_test::RunSample(temp, [&](const fs::path& portfolio) {
        std::string filter;
        for (const SProgram& program : programs)
        {
            ASSERT_TRUE(migrix_test::WriteBytes(
                portfolio / "1.1 - COBOL Programs" / program.folder / (program.name + ".cbl"), program.text));
            filter += (filter.empty() ? "" : ",") + program.name + ".*";
        }
        for (const auto& [file, text] : copybooks)
            ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1.1 - COBOL Copybooks" / file, text));
        for (const auto& [file, text] : tables)
            ASSERT_TRUE(migrix_test::WriteBytes(temp / "production" / "0.5 - Configuration Tables" / file, text));
        edition_test::SetProjectValue(portfolio, "Include Filter", filter);
        edition_test::SetProjectSwitch(portfolio, "Convert COBOL", true);
        for (const char* job : {"Convert JCL", "Convert BMS"})
            edition_test::SetProjectSwitch(portfolio, job, false);
        for (const char* job : {"Dump", "Upload", "Enhance"})
            edition_test::SetProjectSwitch(portfolio, job, bDatabase);
    });
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    EXPECT_EQ(SqlTextErrors(sources), "");
    const fs::path batch = sources / "com" / "velder" / "sample" / "batch";
    if (fs::exists(batch))
    {
        for (const auto& entry : fs::directory_iterator(batch))
        {
            if (entry.path().extension() != ".java")
                continue;
            result.java[entry.path().filename().string()] = migrix_test::ReadBytes(entry.path());
            result.files.push_back(entry.path().string());
        }
    }
    return result;
}

// javac's errors over the produced Java below the folder, compiled against
// the stub javastub writes (the compile gate's tools); empty when every
// file compiles.
std::string CompileErrors(const migrix_test::TempDir& temp, const fs::path& sources);

// Every Java file below the folder whose path is not the folder of the
// package it declares, as "path: package name" a line; empty when every
// file lies where its package puts it (as build tools that map packages to
// folders want it).
inline std::string MisplacedFiles(const fs::path& sources)
{
    std::string misplaced;
    if (!fs::exists(sources))
        return misplaced;
    for (const auto& entry : fs::recursive_directory_iterator(sources))
    {
        if (entry.path().extension() != ".java")
            continue;
        const std::string text = migrix_test::ReadBytes(entry.path());
        std::string package;
        const size_t at = text.find("package ");
        if (at != std::string::npos && (at == 0 || text[at - 1] == '\n'))
            package = text.substr(at + 8, text.find(';', at) - at - 8);
        std::string folder = fs::relative(entry.path().parent_path(), sources).generic_string();
        if (folder == ".")
            folder.clear();
        std::replace(folder.begin(), folder.end(), '/', '.');
        if (folder != package)
            misplaced += fs::relative(entry.path(), sources).generic_string() + ": " + package + "\n";
    }
    return misplaced;
}

// The body of a method of a class text (between its braces), or the empty
// text when the class has no such method.
inline std::string MethodBody(const std::string& java, const std::string& method)
{
    const size_t at = java.find(" " + method + "(");
    if (at == std::string::npos)
        return std::string();
    const size_t open = java.find('{', at);
    if (open == std::string::npos)
        return std::string();
    int depth = 0;
    for (size_t i = open; i < java.size(); ++i)
    {
        if (java[i] == '{')
            ++depth;
        else if (java[i] == '}' && --depth == 0)
            return java.substr(open + 1, i - open - 1);
    }
    return std::string();
}

// GnuCOBOL's compiler is on the path.
inline bool HaveCobc()
{
    return javatest::HaveCobc();
}

// What the program prints when GnuCOBOL compiles and runs it; a text that
// begins with "cobc:" when it does not compile or does not run. It runs in
// the scratch folder, so the files it assigns to relative names are made
// there; the copybooks (by file name) are written there, where cobc looks
// for what the program copies.
inline std::string CobcOutput(const migrix_test::TempDir& temp, const SProgram& program,
                              const std::vector<std::pair<std::string, std::string>>& copybooks = {})
{
    const fs::path dir = temp / "cobc";
    fs::create_directories(dir);
    const std::string source = (dir / (program.name + ".cbl")).string();
    if (!migrix_test::WriteBytes(source, program.text))
        return "cobc: cannot write " + source;
    for (const auto& [file, text] : copybooks)
    {
        if (!migrix_test::WriteBytes(dir / file, text))
            return "cobc: cannot write " + (dir / file).string();
    }
    return javatest::CobcCompileAndRun(source, dir.string(), {"-I", dir.string()});
}

// One row of a table of programs whose meaning the conversion must keep:
// the program, what GnuCOBOL prints when it runs it, and lines the
// converted class must contain (compared without their indentation).
struct SMeaning
{
    std::string name;
    std::string data;
    std::string procedure;
    std::string printed;
    std::vector<std::string> java;
};

// The lines of a text without their leading blanks.
inline std::vector<std::string> TrimmedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t first = text.find_first_not_of(' ', start);
        lines.push_back(first < end ? text.substr(first, end - first) : std::string());
        start = end + 1;
    }
    return lines;
}

// The lines hold the expected text as one line, or as a run of lines that
// make it when joined: the producer writes a chain of calls one call a line
// (display().add(a).exec(); stands on three lines).
inline bool ContainsLine(const std::vector<std::string>& lines, const std::string& expected)
{
    for (size_t first = 0; first < lines.size(); ++first)
    {
        std::string joined;
        for (size_t last = first; last < lines.size() && expected.compare(0, joined.size(), joined) == 0; ++last)
        {
            joined += lines[last];
            if (joined == expected)
                return true;
            if (joined.size() >= expected.size())
                break;
        }
    }
    return false;
}

// Converts every row's program in one run and checks each: GnuCOBOL prints
// what the row says (when cobc is installed), the class holds the row's Java
// lines, and every produced file passes javac's parse stage.
inline void ExpectMeaningKept(const std::vector<SMeaning>& rows)
{
    migrix_test::TempDir temp;
    std::vector<SProgram> programs;
    for (const SMeaning& row : rows)
        programs.push_back(Program(row.name, row.data, row.procedure + "\nSTOP RUN."));
    const SConversion conversion = ConvertCobol(temp, programs);
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const SMeaning& row = rows[i];
        SCOPED_TRACE(row.name);
        if (HaveCobc())
        {
            EXPECT_EQ(CobcOutput(temp, programs[i]), row.printed) << programs[i].text;
        }
        const std::string java = conversion.Class(row.name);
        ASSERT_FALSE(java.empty()) << conversion.run.out;
        const std::vector<std::string> lines = TrimmedLines(java);
        for (const std::string& expected : row.java)
            EXPECT_TRUE(ContainsLine(lines, expected)) << expected << "\n" << java;
    }
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace cobol_java_test
