// The names of a copybook's class and of the record classes inside it: a
// nested class may not have the name of a class around it, so a group item
// named like its copybook takes a name of its own.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

struct SNameCase
{
    const char* file;      // the copybook
    const char* text;      // its items
    const char* copy;      // how the program copies it in (working storage)
    const char* use;       // a statement of the program on one of its items
    const char* outer;     // the copybook's class
    const char* nested;    // the group's class
    const char* reference; // the program's reference to the item
};

const SNameCase kCases[] = {
    {"DCLITEM.cpy",
     "           EXEC SQL DECLARE SHOP.ITEM TABLE\n"
     "           ( ITEM_ID      CHAR(8) NOT NULL,\n"
     "             QTY          SMALLINT\n"
     "           ) END-EXEC.\n"
     "       01  DCLITEM.\n"
     "           10 ITEM-ID              PIC X(8).\n"
     "           10 QTY                  PIC S9(4) USAGE COMP.\n",
     "    EXEC SQL INCLUDE DCLITEM END-EXEC.\n", "MOVE 'A1' TO ITEM-ID", "Dclitem", "DclitemRecord",
     "dclitem.dclitemRecord.itemId.mset(\"A1\");"},
    {"ORDREC.cpy",
     "       01  ORDREC.\n"
     "           05 ORD-NO               PIC X(8).\n"
     "       01  ORD-TOTAL               PIC 9(5).\n",
     "COPY ORDREC.\n", "MOVE 'A1' TO ORD-NO", "Ordrec", "OrdrecRecord", "ordrec.ordrecRecord.ordNo.mset(\"A1\");"},
    {"ORDREC.cpy",
     "       01  ORD-REC.\n"
     "           05 ORD-NO               PIC X(8).\n"
     "       01  ORD-TOTAL               PIC 9(5).\n",
     "COPY ORDREC.\n", "MOVE 'A1' TO ORD-NO", "Ordrec", "OrdRec", "ordrec.ordRec.ordNo.mset(\"A1\");"},
    {"CUSTINFO.cpy",
     "       01  CUST.\n"
     "           05 CUSTINFO.\n"
     "              10 CUST-NAME         PIC X(8).\n",
     "COPY CUSTINFO.\n", "MOVE 'A1' TO CUST-NAME", "Custinfo", "CustinfoRecord",
     "cust.custinfoRecord.custName.mset(\"A1\");"},
};

// A group item named like its copybook's class (its name, case ignored, or
// its class name) gets "_Record" appended: its class is nested in the
// copybook's under a name of its own, at any depth, and the program's
// references follow it. A class name that differs in case only is a name
// of its own and stays.
TEST(CobolJavaDclgenName, AGroupNamedLikeItsCopybookGetsAClassNameOfItsOwn)
{
    for (const SNameCase& c : kCases)
    {
        SCOPED_TRACE(c.file);
        migrix_test::TempDir temp;
        const cobol_java_test::SProgram program =
            cobol_java_test::Program("NAMEPGM", c.copy, std::string(c.use) + "\nSTOP RUN.\n");
        const cobol_java_test::SConversion conversion =
            cobol_java_test::ConvertCobol(temp, {program}, {{c.file, c.text}});
        EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
        const fs::path includes = temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" /
                                  "batch" / "includes" / (std::string(c.outer) + ".java");
        const std::string java = migrix_test::ReadBytes(includes);
        ASSERT_FALSE(java.empty()) << conversion.run.out;
        const std::string outer = std::string("class ") + c.outer + " ";
        EXPECT_NE(java.find(outer), std::string::npos) << java;
        EXPECT_EQ(java.find(outer, java.find(outer) + 1), std::string::npos) << java;
        EXPECT_NE(java.find(std::string("class ") + c.nested + " extends"), std::string::npos) << java;
        EXPECT_NE(conversion.Class("NAMEPGM").find(c.reference), std::string::npos) << conversion.Class("NAMEPGM");
        ASSERT_TRUE(javatest::HaveJdk());
        fs::create_directories(temp / "javac");
        EXPECT_EQ(javatest::ParseErrors({includes.string(), conversion.files[0]}, (temp / "javac").string()), "");
    }
}

} // namespace
