// Programs converted by the client program on one processor and on all of
// them: the conversion folder holds the same bytes, whatever order the
// converter threads finished the programs in, and the classes of the
// copybooks the programs share are the same.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

namespace fs = std::filesystem;

// Programs of different lengths that copy a record copybook and a code
// copybook each: the threads finish them in no fixed order.
std::vector<cobol_java_test::SProgram> Programs()
{
    std::vector<cobol_java_test::SProgram> programs;
    for (int k = 0; k < 8; ++k)
    {
        std::string procedure = "PERFORM SHOW-IT\nPERFORM WORK-" + std::to_string((k * 5) % 8) + "\nSTOP RUN.\n";
        for (int p = 0; p < 8; ++p)
        {
            procedure += "PARA:WORK-" + std::to_string(p) + ".\n";
            for (int line = 0; line < (k * 5 + p) % 8 + 1; ++line)
                procedure += "    ADD 1 TO SH-COUNT\n";
            procedure += "    DISPLAY SH-NAME.\n";
        }
        procedure += "PARA:SHOW-IT.\n    COPY SHCODE.\n";
        programs.push_back(cobol_java_test::Program("SAME" + std::to_string(k), "COPY SHREC.\n", procedure));
    }
    return programs;
}

// The conversion folder after a conversion of the programs in the folder,
// which is emptied first.
std::map<std::string, std::string> Convert(const migrix_test::TempDir& temp)
{
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        fs::remove_all(entry.path());
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, Programs(),
        {{"SHREC.cpy", "       01 SH-REC.\n           05 SH-NAME PIC X(8).\n           05 SH-COUNT PIC 9(4).\n"},
         {"SHCODE.cpy", "           DISPLAY 'SHOWN ' SH-NAME.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.java.size(), 8u) << conversion.run.out;
    return migrix_test::ReadFolder(temp / "samples" / "portfolio" / "3.1 - Dump Conversion");
}

} // namespace

TEST(CobolJavaSameOutput, OneProcessorAndAllOfThemLeaveTheSameConversionFolder)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor only: nothing to compare with";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &all))
        {
            CPU_SET(cpu, &one);
            break;
        }
    }
    migrix_test::TempDir temp;
    // The program started inherits the test's processors and sizes its
    // converter pool by them: one thread, in input order.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::map<std::string, std::string> single = Convert(temp);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    const std::map<std::string, std::string> parallel = Convert(temp);
    ASSERT_FALSE(single.empty());
    ASSERT_EQ(parallel.size(), single.size());
    for (const auto& [path, bytes] : parallel)
        EXPECT_TRUE(bytes == single.at(path)) << path;
}
