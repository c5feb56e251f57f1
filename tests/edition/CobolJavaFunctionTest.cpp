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
// Java statement of its use: a text function is moved into the text item
// WS-O (wsO.mset), any other computed into the number WS-R (wsR.set).
struct SFunction
{
    // The COBOL name, also the label of a failed check. It need not be unique: TRIM has three
    // rows, which differ in their arguments and in the call expected.
    const char* name;
    // Appended to the name with nothing between, so the parentheses belong to this text. A
    // function used without arguments has an empty string here, never a null pointer, since the
    // field goes into a std::string concatenation.
    const char* arguments;
    // The complete Java line without its indentation, semicolon included. It has two uses: it is
    // the text looked for in the class, and its first characters decide which COBOL statement the
    // program gets.
    const char* java;
};

// Tells the two kinds of row apart by the receiver in the expected Java, so the table needs no
// separate flag. Searching backwards from position 0 can match at the very start only, which makes
// this a prefix test: "wsO.mset(myChar(65));" gives true, "wsR.set(abs(wsN));" gives false. A row
// with any other receiver counts as a number.
bool IsText(const SFunction& f)
{
    return std::string(f.java).rfind("wsO.", 0) == 0;
}

// Each row feeds both the COBOL program and the check of its Java, so a new function needs one new
// row and no other change. The Java name is mostly the COBOL name in camel case, ORD-MAX becoming
// ordMax, but not by a fixed rule: CHAR becomes myChar because char is a reserved word in Java,
// UPPER-CASE becomes uppercase, and LENGTH is a call on the item itself, wsText.sizeOf().
// Arguments parted by spaces in COBOL are parted by commas in Java, and literals change from
// single to double quotes.
const SFunction kFunctions[] = {
    {"ABS", "(WS-N)", "wsR.set(abs(wsN));"},
    {"ACOS", "(WS-F)", "wsR.set(acos(wsF));"},
    {"ANNUITY", "(WS-F 12)", "wsR.set(annuity(wsF, 12));"},
    {"ASIN", "(WS-F)", "wsR.set(asin(wsF));"},
    {"ATAN", "(WS-F)", "wsR.set(atan(wsF));"},
    {"BYTE-LENGTH", "(WS-TEXT)", "wsR.set(byteLength(wsText));"},
    {"CHAR", "(65)", "wsO.mset(myChar(65));"},
    {"COMBINED-DATETIME", "(WS-INT WS-N)", "wsR.set(combinedDatetime(wsInt, wsN));"},
    {"CONCATENATE", "(WS-TEXT WS-TEXT)", "wsO.mset(concatenate(wsText, wsText));"},
    {"COS", "(WS-F)", "wsR.set(cos(wsF));"},
    {"CURRENT-DATE", "", "wsO.mset(currentDate());"},
    {"DATE-OF-INTEGER", "(WS-INT)", "wsR.set(dateOfInteger(wsInt));"},
    {"DATE-TO-YYYYMMDD", "(WS-INT)", "wsR.set(dateToYyyymmdd(wsInt));"},
    {"DAY-OF-INTEGER", "(WS-INT)", "wsR.set(dayOfInteger(wsInt));"},
    {"DAY-TO-YYYYDDD", "(WS-INT)", "wsR.set(dayToYyyyddd(wsInt));"},
    {"DISPLAY-OF", "(WS-TEXT)", "wsO.mset(displayOf(wsText));"},
    {"E", "", "wsR.set(e());"},
    {"EXP", "(WS-F)", "wsR.set(exp(wsF));"},
    {"EXP10", "(WS-F)", "wsR.set(exp10(wsF));"},
    {"FACTORIAL", "(5)", "wsR.set(factorial(5));"},
    {"FORMATTED-CURRENT-DATE", "('YYYYMMDD')", "wsO.mset(formattedCurrentDate(\"YYYYMMDD\"));"},
    {"FORMATTED-DATE", "('YYYYMMDD' WS-INT)", "wsO.mset(formattedDate(\"YYYYMMDD\", wsInt));"},
    {"FORMATTED-DATETIME", "('YYYYMMDD' WS-INT 0)", "wsO.mset(formattedDatetime(\"YYYYMMDD\", wsInt, 0));"},
    {"FORMATTED-TIME", "('hhmmss' WS-N)", "wsO.mset(formattedTime(\"hhmmss\", wsN));"},
    {"FRACTION-PART", "(WS-F)", "wsR.set(fractionPart(wsF));"},
    {"HEX-OF", "(WS-TEXT)", "wsO.mset(hexOf(wsText));"},
    {"HEX-TO-CHAR", "('41')", "wsO.mset(hexToChar(\"41\"));"},
    {"HIGHEST-ALGEBRAIC", "(WS-N)", "wsR.set(highestAlgebraic(wsN));"},
    {"INTEGER", "(WS-F)", "wsR.set(integer(wsF));"},
    {"INTEGER-OF-DATE", "(WS-INT)", "wsR.set(integerOfDate(wsInt));"},
    {"INTEGER-OF-DAY", "(WS-INT)", "wsR.set(integerOfDay(wsInt));"},
    {"INTEGER-OF-FORMATTED-DATE", "('YYYYMMDD' WS-TEXT)", "wsR.set(integerOfFormattedDate(\"YYYYMMDD\", wsText));"},
    {"INTEGER-PART", "(WS-F)", "wsR.set(integerPart(wsF));"},
    {"LENGTH", "(WS-TEXT)", "wsR.set(wsText.sizeOf());"},
    {"LENGTH-AN", "(WS-TEXT)", "wsR.set(lengthAn(wsText));"},
    {"LOCALE-DATE", "(WS-TEXT)", "wsO.mset(localeDate(wsText));"},
    {"LOCALE-TIME", "(WS-TEXT)", "wsO.mset(localeTime(wsText));"},
    {"LOCALE-TIME-FROM-SECONDS", "(WS-N)", "wsO.mset(localeTimeFromSeconds(wsN));"},
    {"LOG", "(WS-F)", "wsR.set(log(wsF));"},
    {"LOG10", "(WS-F)", "wsR.set(log10(wsF));"},
    {"LOWER-CASE", "(WS-TEXT)", "wsO.mset(lowerCase(wsText));"},
    {"LOWEST-ALGEBRAIC", "(WS-N)", "wsR.set(lowestAlgebraic(wsN));"},
    {"MAX", "(WS-N WS-F)", "wsR.set(max(wsN, wsF));"},
    {"MEAN", "(WS-N WS-F)", "wsR.set(mean(wsN, wsF));"},
    {"MEDIAN", "(WS-N WS-F)", "wsR.set(median(wsN, wsF));"},
    {"MIDRANGE", "(WS-N WS-F)", "wsR.set(midrange(wsN, wsF));"},
    {"MIN", "(WS-N WS-F)", "wsR.set(min(wsN, wsF));"},
    {"MOD", "(WS-INT 7)", "wsR.set(mod(wsInt, 7));"},
    {"NATIONAL-OF", "(WS-TEXT)", "wsO.mset(nationalOf(wsText));"},
    {"NUMVAL", "(WS-TEXT)", "wsR.set(numval(wsText));"},
    {"NUMVAL-C", "(WS-TEXT)", "wsR.set(numvalC(wsText));"},
    {"NUMVAL-F", "(WS-TEXT)", "wsR.set(numvalF(wsText));"},
    {"ORD", "('A')", "wsR.set(ord(\"A\"));"},
    {"ORD-MAX", "(WS-N WS-F)", "wsR.set(ordMax(wsN, wsF));"},
    {"ORD-MIN", "(WS-N WS-F)", "wsR.set(ordMin(wsN, wsF));"},
    {"PI", "", "wsR.set(pi());"},
    {"PRESENT-VALUE", "(WS-F WS-N)", "wsR.set(presentValue(wsF, wsN));"},
    {"RANDOM", "", "wsR.set(random());"},
    {"RANGE", "(WS-N WS-F)", "wsR.set(range(wsN, wsF));"},
    {"REM", "(WS-INT 7)", "wsR.set(rem(wsInt, 7));"},
    {"REVERSE", "(WS-TEXT)", "wsO.mset(reverse(wsText));"},
    {"SECONDS-FROM-FORMATTED-TIME", "('hhmmss' WS-TEXT)", "wsR.set(secondsFromFormattedTime(\"hhmmss\", wsText));"},
    {"SECONDS-PAST-MIDNIGHT", "", "wsR.set(secondsPastMidnight());"},
    {"SIGN", "(WS-N)", "wsR.set(sign(wsN));"},
    {"SIN", "(WS-F)", "wsR.set(sin(wsF));"},
    {"SQRT", "(WS-F)", "wsR.set(sqrt(wsF));"},
    {"STANDARD-DEVIATION", "(WS-N WS-F)", "wsR.set(standardDeviation(wsN, wsF));"},
    {"SUBSTITUTE", "(WS-TEXT 'A' 'B')", "wsO.mset(substitute(wsText, \"A\", \"B\"));"},
    {"SUBSTITUTE-CASE", "(WS-TEXT 'A' 'B')", "wsO.mset(substituteCase(wsText, \"A\", \"B\"));"},
    {"SUM", "(WS-N WS-F)", "wsR.set(sum(wsN, wsF));"},
    {"TAN", "(WS-F)", "wsR.set(tan(wsF));"},
    {"TEST-DATE-YYYYMMDD", "(WS-INT)", "wsR.set(testDateYyyymmdd(wsInt));"},
    {"TEST-DAY-YYYYDDD", "(WS-INT)", "wsR.set(testDayYyyyddd(wsInt));"},
    {"TEST-FORMATTED-DATETIME", "('YYYYMMDD' WS-TEXT)", "wsR.set(testFormattedDatetime(\"YYYYMMDD\", wsText));"},
    {"TEST-NUMVAL", "(WS-TEXT)", "wsR.set(testNumval(wsText));"},
    {"TEST-NUMVAL-C", "(WS-TEXT)", "wsR.set(testNumvalC(wsText));"},
    {"TEST-NUMVAL-F", "(WS-TEXT)", "wsR.set(testNumvalF(wsText));"},
    {"TRIM", "(WS-TEXT)", "wsO.mset(trim(wsText));"},
    {"TRIM", "(WS-TEXT LEADING)", "wsO.mset(trimLeading(wsText));"},
    {"TRIM", "(WS-TEXT TRAILING)", "wsO.mset(trimTrailing(wsText));"},
    {"ULENGTH", "(WS-TEXT)", "wsR.set(ulength(wsText));"},
    {"UPOS", "(WS-TEXT 2)", "wsR.set(upos(wsText, 2));"},
    {"UPPER-CASE", "(WS-TEXT)", "wsO.mset(uppercase(wsText));"},
    {"USUBSTR", "(WS-TEXT 1 2)", "wsO.mset(usubstr(wsText, 1, 2));"},
    {"USUPPLEMENTARY", "(WS-TEXT)", "wsR.set(usupplementary(wsText));"},
    {"UVALID", "(WS-TEXT)", "wsR.set(uvalid(wsText));"},
    {"UWIDTH", "(WS-TEXT 1)", "wsR.set(uwidth(wsText, 1));"},
    {"VARIANCE", "(WS-N WS-F)", "wsR.set(variance(wsN, wsF));"},
    {"WHEN-COMPILED", "", "wsO.mset(whenCompiled());"},
    {"YEAR-TO-YYYY", "(WS-INT)", "wsR.set(yearToYyyy(wsInt));"},
    {"INTEGER-OF-BOOLEAN", "(WS-TEXT)", "wsR.set(integerOfBoolean(wsText));"},
    {"BOOLEAN-OF-INTEGER", "(WS-INT 8)", "wsO.mset(booleanOfInteger(wsInt, 8));"},
    {"BIT-OF", "(WS-TEXT)", "wsO.mset(bitOf(wsText));"},
    {"BIT-TO-CHAR", "('01000001')", "wsO.mset(bitToChar(\"01000001\"));"},
    {"CHAR-NATIONAL", "(65)", "wsO.mset(charNational(65));"},
    {"EXCEPTION-FILE", "", "wsO.mset(exceptionFile());"},
    {"EXCEPTION-LOCATION", "", "wsO.mset(exceptionLocation());"},
    {"EXCEPTION-STATEMENT", "", "wsO.mset(exceptionStatement());"},
    {"EXCEPTION-STATUS", "", "wsO.mset(exceptionStatus());"},
    {"LOCALE-COMPARE", "('A' 'B')", "wsO.mset(localeCompare(\"A\", \"B\"));"},
    {"STANDARD-COMPARE", "('A' 'B')", "wsO.mset(standardCompare(\"A\", \"B\"));"},
};

// The program: one statement a function, each on two lines so that the
// longest fits area B.
cobol_java_test::SProgram FunctionProgram()
{
    std::string procedure;
    for (const SFunction& f : kFunctions)
    {
        // For MOD this gives "FUNCTION MOD(WS-INT 7)", for PI, whose arguments are empty, just
        // "FUNCTION PI".
        const std::string call = std::string("FUNCTION ") + f.name + f.arguments;
        // The longest calls, such as SECONDS-FROM-FORMATTED-TIME with its arguments, take 54
        // characters. With the indent of four that is 58, within the 61 columns of area B (12 to
        // 72); behind "COMPUTE WS-R = " on the same line it would be 69. No statement ends in a
        // period here: the one after STOP RUN closes the whole sentence.
        procedure += IsText(f) ? "MOVE " + call + "\n    TO WS-O\n" : "COMPUTE WS-R =\n    " + call + "\n";
    }
    // The rows refer to these items by their Java names, WS-TEXT as wsText and so on, so renaming
    // an item means changing the table too. WS-R and WS-O are the two receivers, and IsText
    // depends on the name of WS-O.
    return cobol_java_test::Program("ALLFUNC",
                                    "01 WS-TEXT PIC X(20) VALUE '12.50'.\n"
                                    "01 WS-N    PIC S9(5)V99 VALUE 3.\n"
                                    "01 WS-F    PIC 9V99 VALUE 0.5.\n"
                                    "01 WS-INT  PIC 9(8) VALUE 20240101.\n"
                                    "01 WS-R    PIC S9(9)V9(4).\n"
                                    "01 WS-O    PIC X(40).\n",
                                    procedure + "STOP RUN.\n");
}

// One conversion covers the whole table. The rows are then checked one by one against the same
// class, and the compiler has the last word on whether the calls fit the methods of the stub.
TEST(CobolJavaFunction, EveryIntrinsicFunctionIsACallTheRuntimeHas)
{
    // Checked first and fatally: without a JDK the test ends here, before the conversion, and
    // counts as failed, not as skipped.
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {FunctionProgram()});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("ALLFUNC");
    // Fatal, unlike the check of the exit code: with no class text, every row below would fail and
    // bury the real cause, which the output of the run shows.
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    // Trimming removes the indentation, so the rows hold for any nesting depth of the statements.
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const SFunction& f : kFunctions)
    {
        // Not fatal, so one run names every function whose line is absent.
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, f.java)) << f.name << ": " << f.java << "\n" << java;
    }
    // This is the text that opens the comment left in place of an unconverted statement, as the
    // next test expects it. Its absence shows that nothing else in the program was left behind
    // either.
    EXPECT_EQ(java.find("Not converted"), std::string::npos) << java;
    // Matching lines alone would not show that a method exists or takes these arguments; an empty
    // list of compile errors does.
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
    // The unknown function comes first and two convertible statements follow it, so the test also
    // shows that the conversion carries on after the failure.
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {cobol_java_test::Program("NOFUNC",
                                                                      "01 WS-I   PIC 9(2) VALUE 3.\n"
                                                                      "01 WS-OUT PIC X(30).\n",
                                                                      "MOVE FUNCTION NOSUCH-FUNC(WS-I) TO WS-OUT\n"
                                                                      "MOVE FUNCTION CURRENT-DATE(WS-I:2) TO WS-OUT\n"
                                                                      "MOVE FUNCTION CURRENT-DATE(9:) TO WS-OUT\n"
                                                                      "STOP RUN.\n")});
    // An unknown function is a warning: the client program still ends with 0.
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_NE(conversion.run.out.find(
                  "NOFUNC.cbl:9: FUNCTION NOSUCH-FUNC: the runtime has no such function (nosuchFunc); not converted."),
              std::string::npos)
        << conversion.run.out;
    // The summary counts one MOVE out of three, so the two with reference modification must have
    // been converted.
    EXPECT_NE(conversion.run.out.find("'NOFUNC': 1 construct(s) are not converted (stat::move 1)."), std::string::npos)
        << conversion.run.out;
    const std::string java = conversion.Class("NOFUNC");
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    // COBOL gives a start counted from 1 and a length, Java's substring a start counted from 0 and
    // an end that is not included. For (WS-I:2) with WS-I at 3, the start is 3 - 1 = 2 and the end
    // 2 + 2 = 4, which takes the third and fourth characters. For (9:) there is no length, so
    // substring(8) runs to the end: the date's eight digits are skipped and the time follows.
    for (const char* expected : {"// Not converted (stat::move): MOVE FUNCTION NOSUCH-FUNC(WS-I) TO WS-OUT",
                                 "wsOut.mset(currentDate().substring(wsI.get() - 1, 2 + (wsI.get() - 1)));",
                                 "wsOut.mset(currentDate().substring(9 - 1));"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    // The statement left as a comment must not break the class around it.
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
