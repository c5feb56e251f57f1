// Programs converted by the client program on one processor, on two and on
// all of them: the conversion folder holds the same bytes, whatever order
// the converter threads finished the programs in, the classes of the
// copybooks the programs share are the same, and a program that calls one
// of another folder imports it from that folder's packages.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <set>

namespace {

namespace fs = std::filesystem;

constexpr int kPrograms = 8;

// The program's folder: the even ones in "batch", the odd ones in "online".
const char* FolderOf(int k)
{
    return k % 2 == 0 ? "batch" : "online";
}

// Programs of different lengths that copy a record copybook and a code
// copybook each and call the next program, which lies in the other folder:
// the threads finish them in no fixed order.
std::vector<cobol_java_test::SProgram> Programs()
{
    std::vector<cobol_java_test::SProgram> programs;
    for (int k = 0; k < kPrograms; ++k)
    {
        std::string procedure = "PERFORM SHOW-IT\nPERFORM WORK-" + std::to_string((k * 5) % 8) + "\nCALL 'SAME" +
                                std::to_string((k + 1) % kPrograms) + "'\nSTOP RUN.\n";
        for (int p = 0; p < 8; ++p)
        {
            procedure += "PARA:WORK-" + std::to_string(p) + ".\n";
            for (int line = 0; line < (k * 5 + p) % 8 + 1; ++line)
                procedure += "    ADD 1 TO SH-COUNT\n";
            procedure += "    DISPLAY SH-NAME.\n";
        }
        procedure += "PARA:SHOW-IT.\n    COPY SHCODE.\n";
        programs.push_back(cobol_java_test::Program("SAME" + std::to_string(k), "COPY SHREC.\n", procedure));
        programs.back().folder = FolderOf(k);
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
    // The programs of "batch" each call one of "online", whose interface
    // lies in that folder's package.
    EXPECT_EQ(conversion.java.size(), 4u) << conversion.run.out;
    for (int k = 0; k < kPrograms; k += 2)
    {
        const std::string java = conversion.Class("SAME" + std::to_string(k));
        const std::string callee = "Same" + std::to_string(k + 1);
        EXPECT_NE(java.find("import com.velder.sample.online.interfaces.I" + callee + ";\n"), std::string::npos)
            << java;
        EXPECT_EQ(java.find("import com.velder.sample.interfaces."), std::string::npos) << java;
    }
    return migrix_test::ReadFolder(temp / "samples" / "portfolio" / "3.1 - Dump Conversion");
}

// The set of the first n processors of the set given.
cpu_set_t FirstProcessors(const cpu_set_t& all, int n)
{
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
    {
        if (CPU_ISSET(cpu, &all))
        {
            CPU_SET(cpu, &some);
            ++taken;
        }
    }
    return some;
}

} // namespace

TEST(CobolJavaSameOutput, OneProcessorTwoAndAllOfThemLeaveTheSameConversionFolder)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor only: nothing to compare with";
    migrix_test::TempDir temp;
    // The program started inherits the test's processors and sizes its
    // converter pool by them: on one, a single thread in input order.
    std::map<std::string, std::string> single;
    for (int n : std::set<int>{1, 2, CPU_COUNT(&all)})
    {
        SCOPED_TRACE(n);
        const cpu_set_t some = FirstProcessors(all, n);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const std::map<std::string, std::string> folder = Convert(temp);
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        if (single.empty())
        {
            single = folder;
            ASSERT_FALSE(single.empty());
            continue;
        }
        ASSERT_EQ(folder.size(), single.size());
        for (const auto& [path, bytes] : folder)
        {
            const auto it = single.find(path);
            EXPECT_TRUE(it != single.end() && bytes == it->second) << path;
        }
    }
}
