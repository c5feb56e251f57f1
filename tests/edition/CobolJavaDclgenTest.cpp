// Copybooks converted through the client program: every copybook class is
// written into a file of its own in the includes package, one class shared
// by the programs that copy it alike, and a DB2 DCLGEN record becomes an
// entity of its table.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every produced Java file below the output folder by its file name, and
// their paths.
std::map<std::string, std::string> ProducedFiles(const migrix_test::TempDir& temp, std::vector<std::string>& paths)
{
    std::map<std::string, std::string> files;
    const fs::path root = temp / "samples" / "portfolio" / "4 - Java Sources";
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (entry.path().extension() != ".java")
            continue;
        files[entry.path().filename().string()] = migrix_test::ReadBytes(entry.path());
        paths.push_back(entry.path().string());
    }
    return files;
}

// The text of the first file whose name begins with the prefix.
std::string FileStartingWith(const std::map<std::string, std::string>& files, const std::string& prefix)
{
    for (const auto& [name, text] : files)
    {
        if (name.rfind(prefix, 0) == 0)
            return text;
    }
    return std::string();
}

const char* const kDclgen = "      * DCLGEN TABLE(SHOP.ITEM)\n"
                            "           EXEC SQL DECLARE SHOP.ITEM TABLE\n"
                            "           ( ITEM_ID      CHAR(8) NOT NULL,\n"
                            "             ITEM_NAME    VARCHAR(20),\n"
                            "             QTY          SMALLINT\n"
                            "           ) END-EXEC.\n"
                            "       01  DCLITEM.\n"
                            "           10 ITEM-ID              PIC X(8).\n"
                            "           10 ITEM-NAME.\n"
                            "              49 ITEM-NAME-LEN     PIC S9(4) USAGE COMP.\n"
                            "              49 ITEM-NAME-TEXT    PIC X(20).\n"
                            "           10 QTY                  PIC S9(4) USAGE COMP.\n";

// The record of a DCLGEN copybook extends Entity, names its table and has
// the methods with which the runtime inserts it and fills it from a row: a
// marker per column, one bind and one into call per column in order, the
// indicator of the n-th column at(n).
TEST(CobolJavaDclgen, TheRecordOfADclgenCopybookBecomesAnEntityOfItsTable)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program(
        "ITEMPGM", "    EXEC SQL INCLUDE SQLCA END-EXEC.\n    EXEC SQL INCLUDE DCLITEMS END-EXEC.\n",
        "MOVE 'A1' TO ITEM-ID\nSTOP RUN.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program}, {{"DCLITEMS.cpy", kDclgen}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    std::vector<std::string> paths;
    const std::map<std::string, std::string> files = ProducedFiles(temp, paths);
    const std::string java = FileStartingWith(files, "Dclitems");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    EXPECT_NE(java.find("@Table(\"ITEM\")\n   public static class Dclitem extends Entity {"), std::string::npos)
        << java;
    EXPECT_NE(java.find("class ItemName extends Record"), std::string::npos) << java;
    EXPECT_NE(
        cobol_java_test::MethodBody(java, "formatInsertQuery").find("return \"INSERT INTO ITEM VALUES(?, ?, ?)\";"),
        std::string::npos)
        << java;
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const char* expected :
         {"public void prepareStatement(SqlManipulatorBuilder ps) {",
          "public void prepareStatement(SqlManipulatorBuilder ps, nl.hollowbrook.field.FieldArrayInt indicators) {",
          "public void fillRecord(CursorFetchBuilder rs) {",
          "public void fillRecord(CursorFetchBuilder rs, nl.hollowbrook.field.FieldArrayInt indicators) {",
          "ps.bind(itemId).bindAsBytes(itemName).bind(qty);",
          "ps.bind(itemId, indicators.at(1)).bindAsBytes(itemName, indicators.at(2)).bind(qty, indicators.at(3));",
          "rs.into(itemId).into(itemName).into(qty);",
          "rs.into(itemId, indicators.at(1)).into(itemName, indicators.at(2)).into(qty, indicators.at(3));"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(paths, (temp / "javac").string()), "");
}

} // namespace
