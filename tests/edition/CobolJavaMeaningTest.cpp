// Small COBOL programs of our own converted to Java beside what GnuCOBOL
// prints when it compiles and runs them: one table shows that the converted
// program means what the COBOL program does.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

using cobol_java_test::SMeaning;

// The frame every converted program gets: its fields and the main line.
TEST(CobolJavaMeaning, AProgramBecomesAClassWithItsFieldsAndItsMainLine)
{
    cobol_java_test::ExpectMeaningKept({
        {"HELLO1",
         "01 WS-N PIC 9(3) VALUE 7.",
         "DISPLAY WS-N",
         "007\n",
         {"public class Hello1 extends Procedure {", "mainPara();"}},
    });
}

} // namespace
