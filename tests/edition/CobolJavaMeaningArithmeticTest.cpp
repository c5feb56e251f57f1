// ADD, SUBTRACT, MULTIPLY, DIVIDE and COMPUTE converted to Java beside what
// GnuCOBOL prints for the same programs: the Java calls carry every operand,
// every receiver, ROUNDED and the size-error branches the COBOL has.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using cobol_java_test::SMeaning;

TEST(CobolJavaMeaningArithmetic, Probe)
{
    migrix_test::TempDir temp;
    const auto conversion = cobol_java_test::ConvertCobol(temp, {cobol_java_test::Program("ARPROBE",
        "01 A PIC 9(3) VALUE 5.\n01 B PIC 9(3) VALUE 2.\n01 C PIC 9(3) VALUE 20.\n01 X PIC 9(3)V99.\n"
        "01 Y PIC 9(3).\n01 R PIC 9(3).\n01 P PIC X(8) VALUE 'SUB1'.",
        "ADD A B TO X ROUNDED Y.\n"
        "ADD A TO B GIVING X Y ROUNDED\n  ON SIZE ERROR MOVE 1 TO Y\n  NOT ON SIZE ERROR MOVE 2 TO Y\nEND-ADD.\n"
        "ADD A TO X ROUNDED\n  ON SIZE ERROR MOVE 1 TO Y\n  NOT ON SIZE ERROR MOVE 2 TO Y\nEND-ADD.\n"
        "SUBTRACT A B FROM C GIVING X.\nSUBTRACT A FROM X Y.\nMULTIPLY A BY X ROUNDED.\n"
        "MULTIPLY A BY B GIVING X.\nDIVIDE A INTO X.\nDIVIDE A INTO C GIVING X REMAINDER R.\n"
        "DIVIDE C BY A GIVING Y ROUNDED REMAINDER R.\nDIVIDE A INTO C GIVING C REMAINDER R.\n"
        "COMPUTE X ROUNDED = A / B * C ON SIZE ERROR MOVE 3 TO Y.\n"
        "COMPUTE X Y = A + 1.\nCOMPUTE X ROUNDED = A / B.\n"
        "CALL 'SUB1' USING A BY CONTENT B 'LIT' A\n BY VALUE C 5\n ON EXCEPTION MOVE 1 TO Y\n"
        " NOT ON EXCEPTION MOVE 2 TO Y\nEND-CALL.\nCALL P USING BY REFERENCE A ON OVERFLOW MOVE 1 TO Y.\n"
        "CALL 'ARSUB' USING A.\nCANCEL 'SUB1' P.\nSTOP RUN."),
        cobol_java_test::Program("ARSUB", "01 Q PIC 9.", "GOBACK.")});
    std::cout << conversion.run.out << conversion.run.err << conversion.Class("ARPROBE");
}

} // namespace
