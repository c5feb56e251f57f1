// DISPLAY and ACCEPT converted to Java beside what GnuCOBOL prints for the
// same programs: the chain of display calls writes the operands in their
// order and form, on the device the statement names.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <iterator>
#include <regex>

namespace {

TEST(CobolJavaMeaningDisplay, EachOperandIsWrittenInItsOrderAndItsEditedForm)
{
    cobol_java_test::ExpectMeaningKept({
        // A signed item shows its sign, a packed one its sign and point, an
        // edited one its editing: the runtime writes each field's own text.
        {"DISP1",
         "01 WS-S PIC S9(3) VALUE -12.\n"
         "01 WS-P PIC S9(5)V99 COMP-3 VALUE 123.45.\n"
         "01 WS-E PIC ZZ,ZZ9.99- VALUE -1234.5.",
         "DISPLAY WS-S\nDISPLAY WS-P\nDISPLAY WS-E",
         "-012\n+00123.45\n 1,234.50-\n",
         {"display().add(wsS).exec();", "display().add(wsP).exec();", "display().add(wsE).exec();"}},
        // Several operands make one line.
        {"DISP2",
         "01 WS-N PIC 9(3) VALUE 7.\n01 WS-X PIC X(5) VALUE 'AB'.",
         "DISPLAY 'N=' WS-N ' X=' WS-X '|'",
         "N=007 X=AB   |\n",
         {"display().add(\"N=\").add(wsN).add(\" X=\").add(wsX).add(\"|\").exec();"}},
        // WITH NO ADVANCING leaves the line open for the next DISPLAY.
        {"DISP3",
         "01 WS-N PIC 9(2) VALUE 5.",
         "DISPLAY 'A' WITH NO ADVANCING\nDISPLAY WS-N WITH NO ADVANCING\nDISPLAY 'B'",
         "A05B\n",
         {"display().add(\"A\").noAdvancing().exec();", "display().add(wsN).noAdvancing().exec();",
          "display().add(\"B\").exec();"}},
    });
}

// The SIGN clause places the sign: its annotation says where, and a
// position other than LEADING is told once for each such item ("pos = "
// with the position's value id).
TEST(CobolJavaMeaningDisplay, TheSignClausePlacesTheSignAndATrailingPositionIsTold)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program(
        "SIGNPOS",
        "01 WS-L PIC S9(3) SIGN LEADING SEPARATE VALUE -12.\n01 WS-T PIC S9(3) SIGN TRAILING SEPARATE VALUE -12.\n"
        "01 WS-U PIC S9(3) SIGN IS TRAILING VALUE 12.",
        "DISPLAY WS-L ' ' WS-T\nSTOP RUN.");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    if (cobol_java_test::HaveCobc())
    {
        EXPECT_EQ(cobol_java_test::CobcOutput(temp, program), "-012 012-\n");
    }
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(conversion.Class("SIGNPOS"));
    for (const char* field : {"@Zoned(3) @SignLeadingSeparate @Val.Int(-12) FieldInt wsL;",
                              "@Zoned(3) @SignTrailingSeparate @Val.Int(-12) FieldInt wsT;",
                              "@Zoned(3) @SignTrailing @Val.Int(12) FieldInt wsU;"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, field)) << field << "\n" << conversion.Class("SIGNPOS");
    const std::regex told(R"(Notify \[\d+\] pos = \d+\.?\n)");
    const auto count = std::distance(std::sregex_iterator(conversion.run.out.begin(), conversion.run.out.end(), told),
                                     std::sregex_iterator());
    EXPECT_EQ(count, 2) << conversion.run.out;
}

// UPON names the device: the console and the error output are kept apart
// from the standard output (GnuCOBOL writes the console to the standard
// output; the test sees both streams in one text).
TEST(CobolJavaMeaningDisplay, UponKeepsTheDeviceTheStatementNames)
{
    cobol_java_test::ExpectMeaningKept({
        {"UPON1",
         "01 WS-N PIC 9 VALUE 3.",
         "DISPLAY 'OUT' UPON SYSOUT\nDISPLAY 'CON' WS-N UPON CONSOLE\nDISPLAY 'ERR' UPON SYSERR",
         "OUT\nCON3\nERR\n",
         {"display().add(\"OUT\").exec();", "display(Device.CONSOLE).add(\"CON\").add(wsN).exec();",
          "display(Device.SYSERR).add(\"ERR\").exec();"}},
    });
}

// A program with SPECIAL-NAMES: the mnemonic names stand for their devices.
cobol_java_test::SProgram DeviceProgram()
{
    return {"DEVICES", "       IDENTIFICATION DIVISION.\n"
                       "       PROGRAM-ID. DEVICES.\n"
                       "       ENVIRONMENT DIVISION.\n"
                       "       CONFIGURATION SECTION.\n"
                       "       SPECIAL-NAMES.\n"
                       "           SYSERR IS ERR-OUT\n"
                       "           SYSIN IS CARDS\n"
                       "           CONSOLE IS OPERATOR\n"
                       "           SYSPUNCH IS PUNCH.\n"
                       "       DATA DIVISION.\n"
                       "       WORKING-STORAGE SECTION.\n"
                       "       01 WS-A PIC X(10).\n"
                       "       01 WS-D PIC 9(8).\n"
                       "       PROCEDURE DIVISION.\n"
                       "       MAIN-PARA.\n"
                       "           DISPLAY 'E' UPON ERR-OUT\n"
                       "           DISPLAY 'P' UPON PUNCH\n"
                       "           ACCEPT WS-A\n"
                       "           ACCEPT WS-A FROM SYSIN\n"
                       "           ACCEPT WS-A FROM CARDS\n"
                       "           ACCEPT WS-A FROM CONSOLE\n"
                       "           ACCEPT WS-A FROM OPERATOR\n"
                       "           ACCEPT WS-D FROM DATE\n"
                       "           ACCEPT WS-D FROM DATE YYYYMMDD\n"
                       "           ACCEPT WS-D FROM DAY YYYYDDD\n"
                       "           ACCEPT WS-D FROM DAY-OF-WEEK\n"
                       "           ACCEPT WS-D FROM TIME\n"
                       "           ACCEPT WS-A FROM PUNCH\n"
                       "           STOP RUN.\n"};
}

// ACCEPT from a device reads a line of input; only the clock sources are
// dates. A device the runtime has no stream for (a card punch) is left as a
// comment and counted as not converted, as a DISPLAY upon it is.
TEST(CobolJavaMeaningDisplay, AcceptFromADeviceReadsItAndOnlyTheClockGivesADate)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {DeviceProgram()});
    const std::string java = conversion.Class("DEVICES");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const char* expected : {
             "display(Device.SYSERR).add(\"E\").exec();",
             "// Not converted (stat::display): DISPLAY 'P' UPON PUNCH",
             "wsA.set(accept());",
             "wsA.set(accept(Device.CONSOLE));",
             "wsD.set(acceptDate(DateFormat.DATE));",
             "wsD.set(acceptDate(DateFormat.DATE_YYYYMMDD));",
             "wsD.set(acceptDate(DateFormat.DAY_YYYYDDD));",
             "wsD.set(acceptDate(DateFormat.DAY_OF_WEEK));",
             "wsD.set(acceptDate(DateFormat.TIME));",
             "// Not converted (stat::accept): ACCEPT WS-A FROM PUNCH",
         })
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    // ACCEPT WS-A, FROM SYSIN and FROM CARDS all read the standard input.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "wsA.set(accept());"), 3) << java;
    EXPECT_EQ(java.find("DateFormat.SYSIN"), std::string::npos) << java;
    EXPECT_EQ(java.find("DateFormat.CONSOLE"), std::string::npos) << java;
    EXPECT_NE(conversion.run.out.find("'DEVICES': 2 construct(s) are not converted (stat::accept 1, stat::display 1)."),
              std::string::npos)
        << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    std::filesystem::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
