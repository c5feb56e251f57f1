// Intrinsic functions converted through the client program and compiled
// against the stub of the runtime: every function of the standard and of
// the IBM and GnuCOBOL compilers that a program can name becomes a call
// the runtime's list has, and a function the list lacks stays, named at its
// file and line and reported as not converted, so the class still compiles.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A function as the program names it (its arguments as written) and the
// Java call it becomes; a text function is moved into a text item, any
// other computed into a number.
struct SFunction
{
    bool bText;
    const char* name;
    const char* arguments;
    const char* java;
};

const SFunction kFunctions[] = {
    {false, "ABS", "(WS-N)", "abs(wsN)"},
    {false, "ACOS", "(WS-F)", "acos(wsF)"},
    {false, "ANNUITY", "(WS-F 12)", "annuity(wsF, 12)"},
    {false, "ASIN", "(WS-F)", "asin(wsF)"},
    {false, "ATAN", "(WS-F)", "atan(wsF)"},
    {false, "BYTE-LENGTH", "(WS-TEXT)", "byteLength(wsText)"},
    {true, "CHAR", "(65)", "myChar(65)"},
    {false, "COMBINED-DATETIME", "(WS-INT WS-N)", "combinedDatetime(wsInt, wsN)"},
    {true, "CONCATENATE", "(WS-TEXT WS-TEXT)", "concatenate(wsText, wsText)"},
    {false, "COS", "(WS-F)", "cos(wsF)"},
    {true, "CURRENT-DATE", "", "currentDate()"},
    {false, "DATE-OF-INTEGER", "(WS-INT)", "dateOfInteger(wsInt)"},
    {false, "DATE-TO-YYYYMMDD", "(WS-INT)", "dateToYyyymmdd(wsInt)"},
    {false, "DAY-OF-INTEGER", "(WS-INT)", "dayOfInteger(wsInt)"},
    {false, "DAY-TO-YYYYDDD", "(WS-INT)", "dayToYyyyddd(wsInt)"},
    {true, "DISPLAY-OF", "(WS-TEXT)", "displayOf(wsText)"},
    {false, "E", "", "e()"},
    {false, "EXP", "(WS-F)", "exp(wsF)"},
    {false, "EXP10", "(WS-F)", "exp10(wsF)"},
    {false, "FACTORIAL", "(5)", "factorial(5)"},
    {true, "FORMATTED-CURRENT-DATE", "('YYYYMMDD')", "formattedCurrentDate(\"YYYYMMDD\")"},
    {true, "FORMATTED-DATE", "('YYYYMMDD' WS-INT)", "formattedDate(\"YYYYMMDD\", wsInt)"},
    {true, "FORMATTED-DATETIME", "('YYYYMMDD' WS-INT 0)", "formattedDatetime(\"YYYYMMDD\", wsInt, 0)"},
    {true, "FORMATTED-TIME", "('hhmmss' WS-N)", "formattedTime(\"hhmmss\", wsN)"},
    {false, "FRACTION-PART", "(WS-F)", "fractionPart(wsF)"},
    {true, "HEX-OF", "(WS-TEXT)", "hexOf(wsText)"},
    {true, "HEX-TO-CHAR", "('41')", "hexToChar(\"41\")"},
    {false, "HIGHEST-ALGEBRAIC", "(WS-N)", "highestAlgebraic(wsN)"},
    {false, "INTEGER", "(WS-F)", "integer(wsF)"},
    {false, "INTEGER-OF-DATE", "(WS-INT)", "integerOfDate(wsInt)"},
    {false, "INTEGER-OF-DAY", "(WS-INT)", "integerOfDay(wsInt)"},
    {false, "INTEGER-OF-FORMATTED-DATE", "('YYYYMMDD' WS-TEXT)", "integerOfFormattedDate(\"YYYYMMDD\", wsText)"},
    {false, "INTEGER-PART", "(WS-F)", "integerPart(wsF)"},
    {false, "LENGTH", "(WS-TEXT)", "wsText.sizeOf()"},
    {false, "LENGTH-AN", "(WS-TEXT)", "lengthAn(wsText)"},
    {true, "LOCALE-DATE", "(WS-TEXT)", "localeDate(wsText)"},
    {true, "LOCALE-TIME", "(WS-TEXT)", "localeTime(wsText)"},
    {true, "LOCALE-TIME-FROM-SECONDS", "(WS-N)", "localeTimeFromSeconds(wsN)"},
    {false, "LOG", "(WS-F)", "log(wsF)"},
    {false, "LOG10", "(WS-F)", "log10(wsF)"},
    {true, "LOWER-CASE", "(WS-TEXT)", "lowerCase(wsText)"},
    {false, "LOWEST-ALGEBRAIC", "(WS-N)", "lowestAlgebraic(wsN)"},
    {false, "MAX", "(WS-N WS-F)", "max(wsN, wsF)"},
    {false, "MEAN", "(WS-N WS-F)", "mean(wsN, wsF)"},
    {false, "MEDIAN", "(WS-N WS-F)", "median(wsN, wsF)"},
    {false, "MIDRANGE", "(WS-N WS-F)", "midrange(wsN, wsF)"},
    {false, "MIN", "(WS-N WS-F)", "min(wsN, wsF)"},
    {false, "MOD", "(WS-INT 7)", "mod(wsInt, 7)"},
    {true, "NATIONAL-OF", "(WS-TEXT)", "nationalOf(wsText)"},
    {false, "NUMVAL", "(WS-TEXT)", "numval(wsText)"},
    {false, "NUMVAL-C", "(WS-TEXT)", "numvalC(wsText)"},
    {false, "NUMVAL-F", "(WS-TEXT)", "numvalF(wsText)"},
    {false, "ORD", "('A')", "ord(\"A\")"},
    {false, "ORD-MAX", "(WS-N WS-F)", "ordMax(wsN, wsF)"},
    {false, "ORD-MIN", "(WS-N WS-F)", "ordMin(wsN, wsF)"},
    {false, "PI", "", "pi()"},
    {false, "PRESENT-VALUE", "(WS-F WS-N)", "presentValue(wsF, wsN)"},
    {false, "RANDOM", "", "random()"},
    {false, "RANGE", "(WS-N WS-F)", "range(wsN, wsF)"},
    {false, "REM", "(WS-INT 7)", "rem(wsInt, 7)"},
    {true, "REVERSE", "(WS-TEXT)", "reverse(wsText)"},
    {false, "SECONDS-FROM-FORMATTED-TIME", "('hhmmss' WS-TEXT)", "secondsFromFormattedTime(\"hhmmss\", wsText)"},
    {false, "SECONDS-PAST-MIDNIGHT", "", "secondsPastMidnight()"},
    {false, "SIGN", "(WS-N)", "sign(wsN)"},
    {false, "SIN", "(WS-F)", "sin(wsF)"},
    {false, "SQRT", "(WS-F)", "sqrt(wsF)"},
    {false, "STANDARD-DEVIATION", "(WS-N WS-F)", "standardDeviation(wsN, wsF)"},
    {true, "SUBSTITUTE", "(WS-TEXT 'A' 'B')", "substitute(wsText, \"A\", \"B\")"},
    {true, "SUBSTITUTE-CASE", "(WS-TEXT 'A' 'B')", "substituteCase(wsText, \"A\", \"B\")"},
    {false, "SUM", "(WS-N WS-F)", "sum(wsN, wsF)"},
    {false, "TAN", "(WS-F)", "tan(wsF)"},
    {false, "TEST-DATE-YYYYMMDD", "(WS-INT)", "testDateYyyymmdd(wsInt)"},
    {false, "TEST-DAY-YYYYDDD", "(WS-INT)", "testDayYyyyddd(wsInt)"},
    {false, "TEST-FORMATTED-DATETIME", "('YYYYMMDD' WS-TEXT)", "testFormattedDatetime(\"YYYYMMDD\", wsText)"},
    {false, "TEST-NUMVAL", "(WS-TEXT)", "testNumval(wsText)"},
    {false, "TEST-NUMVAL-C", "(WS-TEXT)", "testNumvalC(wsText)"},
    {false, "TEST-NUMVAL-F", "(WS-TEXT)", "testNumvalF(wsText)"},
    {true, "TRIM", "(WS-TEXT)", "trim(wsText)"},
    {true, "TRIM", "(WS-TEXT LEADING)", "trimLeading(wsText)"},
    {true, "TRIM", "(WS-TEXT TRAILING)", "trimTrailing(wsText)"},
    {false, "ULENGTH", "(WS-TEXT)", "ulength(wsText)"},
    {false, "UPOS", "(WS-TEXT 2)", "upos(wsText, 2)"},
    {true, "UPPER-CASE", "(WS-TEXT)", "uppercase(wsText)"},
    {true, "USUBSTR", "(WS-TEXT 1 2)", "usubstr(wsText, 1, 2)"},
    {false, "USUPPLEMENTARY", "(WS-TEXT)", "usupplementary(wsText)"},
    {false, "UVALID", "(WS-TEXT)", "uvalid(wsText)"},
    {false, "UWIDTH", "(WS-TEXT 1)", "uwidth(wsText, 1)"},
    {false, "VARIANCE", "(WS-N WS-F)", "variance(wsN, wsF)"},
    {true, "WHEN-COMPILED", "", "whenCompiled()"},
    {false, "YEAR-TO-YYYY", "(WS-INT)", "yearToYyyy(wsInt)"},
    {false, "INTEGER-OF-BOOLEAN", "(WS-TEXT)", "integerOfBoolean(wsText)"},
    {true, "BOOLEAN-OF-INTEGER", "(WS-INT 8)", "booleanOfInteger(wsInt, 8)"},
    {true, "BIT-OF", "(WS-TEXT)", "bitOf(wsText)"},
    {true, "BIT-TO-CHAR", "('01000001')", "bitToChar(\"01000001\")"},
    {true, "CHAR-NATIONAL", "(65)", "charNational(65)"},
    {true, "EXCEPTION-FILE", "", "exceptionFile()"},
    {true, "EXCEPTION-LOCATION", "", "exceptionLocation()"},
    {true, "EXCEPTION-STATEMENT", "", "exceptionStatement()"},
    {true, "EXCEPTION-STATUS", "", "exceptionStatus()"},
    {true, "LOCALE-COMPARE", "('A' 'B')", "localeCompare(\"A\", \"B\")"},
    {true, "STANDARD-COMPARE", "('A' 'B')", "standardCompare(\"A\", \"B\")"},
};

// The program: one statement a function, each on two lines so that the
// longest fits area B.
cobol_java_test::SProgram FunctionProgram()
{
    std::string procedure;
    for (const SFunction& f : kFunctions)
    {
        const std::string call = std::string("FUNCTION ") + f.name + f.arguments;
        procedure += f.bText ? "MOVE " + call + "\n    TO WS-O\n" : "COMPUTE WS-R =\n    " + call + "\n";
    }
    return cobol_java_test::Program("ALLFUNC",
                                    "01 WS-TEXT PIC X(20) VALUE '12.50'.\n"
                                    "01 WS-N    PIC S9(5)V99 VALUE 3.\n"
                                    "01 WS-F    PIC 9V99 VALUE 0.5.\n"
                                    "01 WS-INT  PIC 9(8) VALUE 20240101.\n"
                                    "01 WS-R    PIC S9(9)V9(4).\n"
                                    "01 WS-O    PIC X(40).\n",
                                    procedure + "STOP RUN.\n");
}

TEST(CobolJavaFunction, EveryIntrinsicFunctionIsACallTheRuntimeHas)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {FunctionProgram()});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("ALLFUNC");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const SFunction& f : kFunctions)
    {
        const std::string expected = std::string(f.bText ? "wsO.mset(" : "wsR.set(") + f.java + ");";
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << f.name << ": " << expected << "\n" << java;
    }
    EXPECT_EQ(java.find("Not converted"), std::string::npos) << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A function the runtime does not have: its statement stays as a comment,
// the warning names the file, the line and the function, and the rest of
// the program converts; the reference modification of CURRENT-DATE is
// Java's substring of it, with a data item as its start too.
TEST(CobolJavaFunction, AFunctionTheRuntimeLacksIsReportedAndTheClassCompiles)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {cobol_java_test::Program("NOFUNC",
                                                                      "01 WS-I   PIC 9(2) VALUE 3.\n"
                                                                      "01 WS-OUT PIC X(30).\n",
                                                                      "MOVE FUNCTION NOSUCH-FUNC(WS-I) TO WS-OUT\n"
                                                                      "MOVE FUNCTION CURRENT-DATE(WS-I:2) TO WS-OUT\n"
                                                                      "MOVE FUNCTION CURRENT-DATE(9:) TO WS-OUT\n"
                                                                      "STOP RUN.\n")});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_NE(conversion.run.out.find(
                  "NOFUNC.cbl:9: FUNCTION NOSUCH-FUNC: the runtime has no such function (nosuchFunc); not converted."),
              std::string::npos)
        << conversion.run.out;
    EXPECT_NE(conversion.run.out.find("'NOFUNC': 1 construct(s) are not converted (stat::move 1)."), std::string::npos)
        << conversion.run.out;
    const std::string java = conversion.Class("NOFUNC");
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const char* expected : {"// Not converted (stat::move): MOVE FUNCTION NOSUCH-FUNC(WS-I) TO WS-OUT",
                                 "wsOut.mset(currentDate().substring(wsI.get() - 1, 2 + (wsI.get() - 1)));",
                                 "wsOut.mset(currentDate().substring(9 - 1));"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
