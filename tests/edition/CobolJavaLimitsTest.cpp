// Programs at the limits of what the conversion holds: nesting hundreds of
// levels deep and up to the depth a model may take, and data items whose
// sizes do not fit the storage a data item may take.
#include "CobolJavaTestUtil.h"

#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The 1-based line of the first occurrence of text in source, and the
// length of that line.
std::pair<int, int> LineOf(const std::string& source, const std::string& text)
{
    const size_t at = source.find(text);
    if (at == std::string::npos)
        return {0, 0};
    const size_t start = source.rfind('\n', at) == std::string::npos ? 0 : source.rfind('\n', at) + 1;
    const size_t end = std::min(source.find('\n', at), source.size());
    return {static_cast<int>(std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1,
            static_cast<int>(end - start)};
}

// The console's error for the source file (its name, below the folder) at
// the line of text in source: at the column of text when bExactColumn,
// else a column on that line; and it says what is expected, letter case
// aside.
void ExpectErrorAt(const std::string& out, const std::string& folder, const std::string& file,
                   const std::string& source, const std::string& text, const std::string& expected, bool bExactColumn)
{
    const auto [line, length] = LineOf(source, text);
    std::string lower;
    for (char c : out)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string wanted;
    for (char c : expected)
        wanted += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string name;
    for (char c : file)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(": " + wanted);
    ASSERT_NE(at, std::string::npos) << expected << "\n" << out;
    const size_t nameAt = lower.rfind("/" + name + ":", at);
    const size_t lineStart = lower.rfind('\n', at) == std::string::npos ? 0 : lower.rfind('\n', at) + 1;
    ASSERT_TRUE(nameAt != std::string::npos && nameAt >= lineStart) << file << ": " << expected << "\n" << out;
    EXPECT_NE(out.substr(lineStart, nameAt + 1 - lineStart).find("/" + folder + "/"), std::string::npos)
        << folder << ": " << expected << "\n"
        << out;
    int foundLine = 0;
    int foundColumn = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + nameAt + name.size() + 2, "%d:%d", &foundLine, &foundColumn), 2) << out;
    EXPECT_EQ(foundLine, line) << expected << "\n" << out;
    if (bExactColumn)
    {
        const size_t textAt = source.find(text);
        const size_t lineAt = source.rfind('\n', textAt) == std::string::npos ? 0 : source.rfind('\n', textAt) + 1;
        EXPECT_EQ(foundColumn, static_cast<int>(textAt - lineAt) + 1) << expected << "\n" << out;
    }
    EXPECT_GE(foundColumn, 1) << expected;
    EXPECT_LE(foundColumn, length) << expected;
}

// The number of times text occurs in the other.
int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A procedure whose one statement nests parenthesised operations levels
// deep, one parenthesis a line: head, then levels lines "(", the innermost
// operand, then levels lines of the operation and ")", and tail.
std::string NestedStatement(const std::string& head, int levels, const std::string& innermost,
                            const std::string& operation, const std::string& tail)
{
    std::string text = head + "\n";
    for (int i = 0; i < levels; ++i)
        text += "(\n";
    text += innermost + "\n";
    for (int i = 0; i < levels; ++i)
        text += operation + ")\n";
    return text + tail;
}

} // namespace

// A model is at most CTorvaModel::MAX_DEPTH levels deep. A COMPUTE of
// parenthesised additions and an IF condition of parenthesised ORs nested
// up to that depth go through the whole chain (model, conversion, Java,
// database); twice as deep, each program is refused with an error at its
// file and at the line where its nesting passes the depth, it is not
// modelled, and the run goes on with the other programs (exit code 1).
TEST(CobolJavaLimits, ExpressionsNestedToTheModelDepthConvertAndDeeperOnesAreRefusedAtTheirLine)
{
    // Above the outermost operation: the source, the program, the procedure
    // division, the paragraph, the statement (and the COMPUTE's right
    // side); below the innermost one its operands' objects: eight levels.
    constexpr int kLevels = CTorvaModel::MAX_DEPTH - 8;
    const std::string data = "01 N PIC 9(8) VALUE 3.\n";
    const auto compute = [](int levels) {
        return NestedStatement("COMPUTE N =", levels, "1", "+ 1", "DISPLAY N\nSTOP RUN.\n");
    };
    const auto condition = [](int levels) {
        return NestedStatement("IF", levels, "N > 1", "OR N > 2", "DISPLAY N\nEND-IF\nSTOP RUN.\n");
    };
    const std::vector<cobol_java_test::SProgram> programs = {
        cobol_java_test::Program("DEEPC1", data, compute(kLevels)),
        cobol_java_test::Program("DEEPC2", data, compute(2 * kLevels)),
        cobol_java_test::Program("DEEPI1", data, condition(kLevels)),
        cobol_java_test::Program("DEEPI2", data, condition(2 * kLevels)),
        cobol_java_test::Program("PLAIN", data, "ADD 1 TO N\nDISPLAY N\nSTOP RUN.\n")};
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, programs, {}, {}, true);
    const std::string& out = conversion.run.out;
    EXPECT_EQ(conversion.run.exitCode, 1) << out;
    EXPECT_EQ(out.find("Fatal ["), std::string::npos) << out;
    EXPECT_NE(out.find("2 of 5 files could not be modelled!"), std::string::npos) << out;
    EXPECT_NE(out.find("COBOL: 3 built, 2 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("COBOL: 3 converted, 0 failed"), std::string::npos) << out;
    // The error names the file and the line where the nesting passes the
    // depth: the operation at the depth (in the parentheses as many levels
    // in as the depth less the levels above the outermost operation)
    // begins with the parenthesis of its first operand, on the line after
    // its own. The statement's head is the program's eighth line.
    const std::pair<const char*, int> refused[] = {{"DEEPC2.cbl", 6}, {"DEEPI2.cbl", 5}};
    for (const auto& [file, above] : refused)
    {
        const std::string error = std::string("/1.1 - COBOL Programs/batch/") + file + ":";
        const size_t at = out.find(error);
        ASSERT_NE(at, std::string::npos) << file << "\n" << out;
        int line = 0;
        int column = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + at + error.size(), "%d:%d", &line, &column), 2) << out;
        const std::string message = ": Statements and expressions nest more than " +
                                    std::to_string(CTorvaModel::MAX_DEPTH) +
                                    " levels deep here; the source is not modelled";
        EXPECT_EQ(out.compare(out.find(": ", at + error.size()), message.size(), message), 0) << out;
        EXPECT_EQ(line, 8 + (CTorvaModel::MAX_DEPTH - above) + 1) << file;
        EXPECT_EQ(column, 12) << file;
    }
    // Each addition a call of the runtime, each OR Java's.
    const std::string computed = conversion.Class("DEEPC1");
    EXPECT_EQ(Occurrences(computed, "plus("), kLevels);
    const std::string tested = conversion.Class("DEEPI1");
    EXPECT_EQ(Occurrences(tested, "||"), kLevels);
    EXPECT_FALSE(conversion.Class("PLAIN").empty()) << out;
    EXPECT_TRUE(conversion.Class("DEEPC2").empty());
    EXPECT_TRUE(conversion.Class("DEEPI2").empty());
    // The database holds the objects of both deep models (three and five
    // a level).
    const size_t objects = out.find("    Objects: ");
    ASSERT_NE(objects, std::string::npos) << out;
    EXPECT_GT(std::atoi(out.c_str() + objects + 13), 8 * kLevels) << out;
}

// Each IF of a program nested 300 deep becomes an if of Java indented one
// level further than the one around it.
TEST(CobolJavaLimits, HundredsOfNestedIfsAreIndentedLevelByLevel)
{
    constexpr int kDepth = 300;
    std::string procedure;
    for (int i = 0; i < kDepth; ++i)
        procedure += "IF N > " + std::to_string(i) + "\n";
    procedure += "ADD 1 TO N\n";
    for (int i = 0; i < kDepth; ++i)
        procedure += "END-IF\n";
    procedure += "DISPLAY N\nSTOP RUN.\n";
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("DEEPIF", "01 N PIC 9(4) VALUE 500.\n", procedure);
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out;
    const std::string java = conversion.Class("DEEPIF");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    // The ifs follow each other, each a level further in and testing its
    // own number, and the innermost statement one more level in.
    std::vector<std::string> lines;
    for (size_t start = 0; start < java.size();)
    {
        const size_t end = std::min(java.find('\n', start), java.size());
        lines.push_back(java.substr(start, end - start));
        start = end + 1;
    }
    const auto indentOf = [](const std::string& line) { return line.find_first_not_of(' '); };
    const auto isIf = [&](size_t k) {
        return k < lines.size() && indentOf(lines[k]) != std::string::npos &&
               lines[k].compare(indentOf(lines[k]), 4, "if (") == 0;
    };
    // The first of two ifs in a row.
    size_t first = 0;
    while (first < lines.size() && !(isIf(first) && isIf(first + 1)))
        ++first;
    ASSERT_LT(first + kDepth, lines.size()) << java;
    for (int i = 0; i < kDepth; ++i)
    {
        const std::string& line = lines[first + static_cast<size_t>(i)];
        ASSERT_TRUE(isIf(first + static_cast<size_t>(i))) << "level " << i << ": " << line;
        EXPECT_NE(line.find(" " + std::to_string(i) + ")"), std::string::npos) << line;
        ASSERT_EQ(indentOf(line), indentOf(lines[first]) + 3 * static_cast<size_t>(i)) << "level " << i;
    }
    const std::string& innermost = lines[first + kDepth];
    EXPECT_EQ(indentOf(innermost), indentOf(lines[first]) + 3 * kDepth) << innermost;
}

// A size beyond the storage a data item may take is an error at the file,
// line and column of its declaration in the sources (the program, or the
// copybook it came from, not the expanded text); no size, length or
// address is negative.
TEST(CobolJavaLimits, ASizeBeyondTheStorageIsAnErrorAtItsPlace)
{
    const cobol_java_test::SProgram program = cobol_java_test::Program("SIZES",
                                                                       "01 BIG1 PIC X(999999999).\n"
                                                                       "01 BIG2 PIC X(2147483648).\n"
                                                                       "01 TAB1.\n"
                                                                       "   05 ROW1 PIC X(99999999) OCCURS 99999999.\n"
                                                                       "01 TAB2.\n"
                                                                       "   05 ROW2 PIC X OCCURS 9999999999.\n"
                                                                       "COPY BIGREC.\n"
                                                                       "01 SMALL PIC X(10).\n",
                                                                       "MOVE SPACES TO SMALL\nSTOP RUN.\n");
    // A record whose last field is too large, in a copybook.
    const std::string copybook = "      * A record of the copybook.\n"
                                 "       01 REC.\n"
                                 "          05 F1 PIC X.\n"
                                 "          05 BIG3 PIC X(300000000).\n";
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program}, {{"BIGREC.cpy", copybook}});
    const std::string& out = conversion.run.out;
    EXPECT_EQ(conversion.run.exitCode, 1) << out;
    // Named at the program's own file, not its expansion.
    EXPECT_EQ(out.find("Expanded/SIZES.cbl:"), std::string::npos) << out;
    ExpectErrorAt(out, "1.1 - COBOL Programs", "SIZES.cbl", program.text, "X(999999999)",
                  "PICTURE 'X(999999999)' gives 999999999 character positions, more than the 268435455", true);
    ExpectErrorAt(out, "1.1 - COBOL Programs", "SIZES.cbl", program.text, "X(2147483648)",
                  "PICTURE 'X(2147483648)' gives 2147483648", true);
    ExpectErrorAt(out, "1.1 - COBOL Programs", "SIZES.cbl", program.text, "ROW1",
                  "The data item 'ROW1' takes 9999999800000001 bytes", false);
    ExpectErrorAt(out, "1.1 - COBOL Programs", "SIZES.cbl", program.text, "9999999999",
                  "OCCURS 9999999999 is more occurrences", false);
    ExpectErrorAt(out, "1.1.1 - COBOL Copybooks", "BIGREC.cpy", copybook, "X(300000000)",
                  "PICTURE 'X(300000000)' gives 300000000 character positions", true);
    const std::string java = conversion.Class("SIZES");
    ASSERT_FALSE(java.empty()) << out;
    EXPECT_EQ(java.find("Length(-"), std::string::npos) << java;
    EXPECT_NE(java.find("@Length(10)"), std::string::npos) << java;
}

// A PICTURE that cannot be analysed gives its item no size: it is an error
// at the file, line and column of the picture (a copybook's own when it
// stands in one), and the run fails; the items after it keep their sizes.
TEST(CobolJavaLimits, AnUnanalysablePictureIsAnErrorAtItsPlace)
{
    const std::string copybook = "       01  CB-REC.\n"
                                 "           05 CB-OK   PIC X(2).\n"
                                 "           05 CB-BAD  PIC 9(3 .\n";
    const cobol_java_test::SProgram program = cobol_java_test::Program(
        "SIZES", "01  WS-A   PIC X(5 .\n01  WS-B   PIC X(3).\n    COPY BADCB.\n", "DISPLAY WS-B\nSTOP RUN.\n");
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program}, {{"BADCB.cpy", copybook}});
    const std::string& out = conversion.run.out;
    EXPECT_EQ(conversion.run.exitCode, 1) << out;
    ExpectErrorAt(out, "1.1 - COBOL Programs", "SIZES.cbl", program.text, "X(5 .", "PICTURE 'X(5' cannot be analysed",
                  true);
    // The copybook's line: the third of its file.
    ExpectErrorAt(out, "1.1.1 - COBOL Copybooks", "BADCB.cpy", copybook, "9(3 .", "PICTURE '9(3' cannot be analysed",
                  true);
    const std::string java = conversion.Class("SIZES");
    ASSERT_FALSE(java.empty()) << out;
    EXPECT_NE(java.find("@Length(3)"), std::string::npos) << java;
}
