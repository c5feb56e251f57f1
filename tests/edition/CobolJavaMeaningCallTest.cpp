// CALL and CANCEL converted to Java: the called program is the converted
// class of a program the portfolio has, or a name the runtime looks up among
// the converted programs; every argument is passed as COBOL passes it.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cobol_java_test::Program;
using cobol_java_test::SMeaning;

// The text with every run of blanks and line breaks made one blank, so a
// call the producer wraps still reads as one line.
std::string OneLine(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        const bool bBlank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!bBlank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

const char* const kCallerData = "01 A PIC 9(3) VALUE 1.\n01 B PIC X(4) VALUE 'BBBB'.\n01 C PIC 9(3) VALUE 3.\n"
                                "01 D PIC 9(4) COMP VALUE 4.\n01 R PIC 9(4).\n01 WS-PGM PIC X(8) VALUE 'CLSUB'.";

class CobolJavaMeaningCall : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pTemp = new migrix_test::TempDir();
        s_conversion = new cobol_java_test::SConversion(
            cobol_java_test::ConvertCobol(*s_pTemp, {Program("CLCALLER", kCallerData,
                                                             "CALL 'CLSUB' USING A BY CONTENT B 'LIT' C\n"
                                                             "  BY VALUE D 5 BY REFERENCE R\n"
                                                             "END-CALL\n"
                                                             "CALL WS-PGM USING A\n"
                                                             "  ON EXCEPTION MOVE 1 TO A\n"
                                                             "  NOT ON EXCEPTION MOVE 2 TO A\n"
                                                             "END-CALL\n"
                                                             "CALL 'CLNONE' USING BY CONTENT A\n"
                                                             "  ON OVERFLOW MOVE 3 TO A\n"
                                                             "END-CALL\n"
                                                             "CALL 'CLSUB' USING A RETURNING R\n"
                                                             "CALL 'CLSUB' USING A OMITTED C\n"
                                                             "CANCEL 'CLSUB' WS-PGM\n"
                                                             "STOP RUN."),
                                                     Program("CLSUB", "01 Q PIC 9.", "GOBACK.")}));
    }
    static void TearDownTestSuite()
    {
        delete s_conversion;
        delete s_pTemp;
    }

    static std::string Body()
    {
        return OneLine(cobol_java_test::MethodBody(s_conversion->Class("CLCALLER"), "mainPara"));
    }

    static migrix_test::TempDir* s_pTemp;
    static cobol_java_test::SConversion* s_conversion;
};

migrix_test::TempDir* CobolJavaMeaningCall::s_pTemp = nullptr;
cobol_java_test::SConversion* CobolJavaMeaningCall::s_conversion = nullptr;

// BY CONTENT gives the called program a copy, BY VALUE the value; a phrase
// holds for the operands after it until the next one.
TEST_F(CobolJavaMeaningCall, ArgumentsArePassedAsTheirPhraseSays)
{
    EXPECT_NE(Body().find("call(IClsub.class, ProgramContext, a, Arguments.byContent(this, b), "
                          "Arguments.toString(this, \"LIT\"), Arguments.byContent(this, c), "
                          "Arguments.byValue(this, d), Arguments.toInt(this, 5), r);"),
              std::string::npos)
        << Body();
    EXPECT_NE(s_conversion->Class("CLCALLER").find("import com.velder.sample.batch.interfaces.IClsub;"),
              std::string::npos);
}

// The name a data item holds, and a literal no program of the portfolio has,
// are looked up among the converted programs when the call runs; the
// unknown literal is reported with its file and line. ON EXCEPTION and ON
// OVERFLOW catch the error of a name that is not found.
TEST_F(CobolJavaMeaningCall, NamesThatAreNotKnownProgramsGoThroughTheRegistry)
{
    const std::string body = Body();
    // The NOT ON EXCEPTION statement in the try after the call, the ON
    // EXCEPTION statement in the catch.
    const size_t call = body.find("try { callByName(wsPgm, ProgramContext, a); ");
    const size_t handler = body.find("} catch (MethodImportNotFoundError e) {", call);
    ASSERT_NE(handler, std::string::npos) << body;
    EXPECT_LT(body.find("2", call), handler) << body;
    EXPECT_NE(body.find("try { callByName(\"CLNONE\", ProgramContext, Arguments.byContent(this, a)); ", handler),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find("call(IClsub.class, ProgramContext, wsPgm"), std::string::npos) << body;
    EXPECT_NE(s_conversion->run.out.find("CLCALLER.cbl:20: CALL 'CLNONE': no program of the portfolio has this name"),
              std::string::npos)
        << s_conversion->run.out;
}

// RETURNING has no argument form in the runtime's call, and OMITTED leaves
// no trace in the model (the arguments after it would move forward): such a
// CALL stays a counted comment. CANCEL of two programs cancels both.
TEST_F(CobolJavaMeaningCall, ReturningIsLeftCountedAndCancelCancelsEveryProgram)
{
    const std::string body = Body();
    EXPECT_NE(body.find("// Not converted (stat::call): CALL 'CLSUB' USING A RETURNING R"), std::string::npos) << body;
    EXPECT_NE(body.find("// Not converted (stat::call): CALL 'CLSUB' USING A OMITTED C"), std::string::npos) << body;
    EXPECT_NE(body.find("cancel(\"CLSUB\"); cancel(wsPgm);"), std::string::npos) << body;
    const size_t counts = s_conversion->run.out.find("] 'CLCALLER': ");
    ASSERT_NE(counts, std::string::npos) << s_conversion->run.out;
    const std::string line = s_conversion->run.out.substr(counts, s_conversion->run.out.find('\n', counts) - counts);
    EXPECT_NE(line.find("stat::call 2"), std::string::npos) << line;
    ASSERT_TRUE(javatest::HaveJdk());
    std::filesystem::create_directories(*s_pTemp / "javac");
    EXPECT_EQ(javatest::ParseErrors(s_conversion->files, (*s_pTemp / "javac").string()), "");
}

// A program GnuCOBOL cannot find takes the ON EXCEPTION branch; the Java
// catches the registry's error there.
TEST(CobolJavaMeaningCallRun, AnUnknownProgramTakesTheExceptionBranch)
{
    cobol_java_test::ExpectMeaningKept({
        {"CLMISS",
         "01 A PIC 9 VALUE 1.",
         "CALL 'CLABSENT' USING A\n  ON EXCEPTION DISPLAY 'NO PROGRAM'\nEND-CALL\nDISPLAY A",
         "NO PROGRAM\n1\n",
         {"callByName(\"CLABSENT\", ProgramContext, a);", "} catch (MethodImportNotFoundError e) {"}},
    });
}

} // namespace
