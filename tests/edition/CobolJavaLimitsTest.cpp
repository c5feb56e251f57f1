// Programs at the limits of what the conversion holds: nesting hundreds of
// levels deep.
#include "CobolJavaTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>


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
