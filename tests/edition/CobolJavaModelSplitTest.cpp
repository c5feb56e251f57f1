// Programs converted to Java through the client program and split into the
// files of their own: the prototype interface of each program (its run
// method with the program's parameters, the record classes they name) and
// the data class with the program's record classes, and the imports and
// the annotation that tie them to the program class.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using cobol_java_test::ContainsLine;
using cobol_java_test::SProgram;
using cobol_java_test::TrimmedLines;

// The folder of the batch programs' classes in the converted copy.
fs::path BatchFolder(const migrix_test::TempDir& temp)
{
    return temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch";
}

// Every Java file below the folder, by its path relative to it
// ("interfaces/ICalled.java").
std::map<std::string, std::string> JavaFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() == ".java")
            files[fs::relative(entry.path(), folder).generic_string()] = migrix_test::ReadBytes(entry.path());
    }
    return files;
}

std::string Names(const std::map<std::string, std::string>& files)
{
    std::string names;
    for (const auto& [name, text] : files)
        names += name + "\n";
    return names;
}

// Every line is in the text (compared without indentation).
void ExpectLines(const std::string& text, const std::vector<std::string>& expected)
{
    const std::vector<std::string> lines = TrimmedLines(text);
    for (const std::string& line : expected)
        EXPECT_TRUE(ContainsLine(lines, line)) << line << "\n" << text;
}

void ExpectAllParse(const migrix_test::TempDir& temp)
{
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "samples" / "portfolio" / "4 - Java Sources"))
    {
        if (entry.path().extension() == ".java")
            paths.push_back(entry.path().string());
    }
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(paths, (temp / "javac").string()), "");
}

// CALLED declares LS-FIRST before the record LS-REC and names them the
// other way round in its USING phrase, with a copybook's record last; it
// has a record of its own in WORKING-STORAGE.
SProgram Called()
{
    return {"CALLED", "       IDENTIFICATION DIVISION.\n"
                      "       PROGRAM-ID. CALLED.\n"
                      "       DATA DIVISION.\n"
                      "       WORKING-STORAGE SECTION.\n"
                      "       01  WS-REC.\n"
                      "           05  WS-A                PIC X(4).\n"
                      "       01  WS-N                    PIC 9(4).\n"
                      "       LINKAGE SECTION.\n"
                      "       01  LS-FIRST                PIC X(6).\n"
                      "       01  LS-REC.\n"
                      "           05  LS-CODE             PIC X(2).\n"
                      "           05  LS-ENT OCCURS 3.\n"
                      "               10  LS-QTY          PIC 9(3).\n"
                      "           COPY LKREC.\n"
                      "       PROCEDURE DIVISION USING LS-REC LS-FIRST LK-REC.\n"
                      "       MAIN-PARA.\n"
                      "           MOVE LS-CODE TO WS-A\n"
                      "           MOVE WS-A TO LS-FIRST\n"
                      "           MOVE LK-QTY TO WS-N\n"
                      "           GOBACK.\n"};
}

// CPYPARM's parameters are items of a copybook with two level-01 items.
SProgram CopyParameters()
{
    return cobol_java_test::Program("CPYPARM", "01  WS-N PIC 9(4).\nLINKAGE SECTION.\n    COPY LKITEMS.\n",
                                    "MOVE LK-QTY TO WS-N\nGOBACK.\n");
}

TEST(CobolJavaModelSplit, TheInterfaceTakesTheParametersInTheirNumberedOrderWithTheRecordClassesTheyName)
{
    migrix_test::TempDir temp;
    SProgram copyParameters = CopyParameters();
    const std::string division = "       PROCEDURE DIVISION.\n";
    copyParameters.text.replace(copyParameters.text.find(division), division.size(),
                                "       PROCEDURE DIVISION USING LK-GRP LK-NUM.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {Called(), copyParameters},
                                      {{"LKREC.cpy", "       01  LK-REC.\n"
                                                     "           05  LK-QTY  PIC 9(4).\n"},
                                       {"LKITEMS.cpy", "       01  LK-GRP.\n"
                                                       "           05  LK-QTY  PIC 9(4).\n"
                                                       "       01  LK-NUM      PIC 9(4).\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::map<std::string, std::string> files = JavaFiles(BatchFolder(temp));
    const auto find = [&](const std::string& name) {
        const auto found = files.find(name);
        return found == files.end() ? std::string() : found->second;
    };
    const std::string prototype = find("interfaces/ICalled.java");
    ASSERT_FALSE(prototype.empty()) << Names(files) << conversion.run.out;
    // The interface: in the interfaces package, documented, the record
    // class a parameter is typed with moved in with its nested class and
    // its fields public (the program reaches them from its own package),
    // the parameters by their numbers, without @Param and with their
    // layout, the copybook's class imported.
    ExpectLines(prototype,
                {"package com.velder.sample.batch.interfaces;", "import com.velder.sample.batch.includes.Lkrec;",
                 "/** Prototype for {@link com.velder.sample.batch.Called} */",
                 "public interface ICalled extends PrototypeInterface {", "public static class LsRec extends Record {",
                 "@Length(2) public FieldString lsCode;", "public static class LsEnt extends Record {",
                 "@UZoned(3) public FieldInt lsQty;",
                 "@Count(3) public nl.hollowbrook.field.FieldArrayRecord<LsEnt> lsEnt;",
                 "void run(LsRec lsRec, @Length(6) FieldString lsFirst, Lkrec.LkRec lkRec);"});
    EXPECT_EQ(prototype.find("Param"), std::string::npos) << prototype;
    EXPECT_EQ(prototype.find("WsRec"), std::string::npos) << prototype;

    // The program: annotated with its interface, importing it and the class
    // that moved into it, and its data class's record; its fields stay.
    const std::string program = find("Called.java");
    ExpectLines(program, {"import com.velder.sample.batch.interfaces.ICalled.LsRec;",
                          "import com.velder.sample.batch.interfaces.ICalled;",
                          "import com.velder.sample.batch.CalledData.WsRec;", "@Prototype(ICalled.class)",
                          "public class Called extends Procedure {", "WsRec wsRec;", "@Param(1) LsRec lsRec;",
                          "@Length(6) @Param(2) FieldString lsFirst;", "@Param(3) Lkrec.LkRec lkRec;"});
    EXPECT_EQ(program.find("class LsRec"), std::string::npos) << program;
    EXPECT_EQ(program.find("class WsRec"), std::string::npos) << program;

    // The data class: in the program's package, with the record the
    // interface did not take.
    const std::string data = find("CalledData.java");
    ExpectLines(data, {"package com.velder.sample.batch;", "import com.velder.sample.batch.includes.*;",
                       "public class CalledData {", "public static class WsRec extends Record {",
                       "@Length(4) FieldString wsA;"});
    EXPECT_EQ(data.find("LsRec"), std::string::npos) << data;

    // Items of a copybook as parameters: a record class of the copybook's
    // class is imported through it.
    ExpectLines(find("interfaces/ICpyparm.java"), {"import com.velder.sample.batch.includes.Lkitems.LkGrp;",
                                                   "void run(LkGrp lkGrp, @UZoned(4) FieldInt lkNum);"});
    ExpectAllParse(temp);
}

// PLAIN has items but no record of its own and returns RETURN-VALUE; PGMX
// has a record named like its data class beside another one; PGMT is a
// test module.
TEST(CobolJavaModelSplit, OnlyRecordsOfTheProgramMakeADataClassAndATestModuleHasNoInterface)
{
    migrix_test::TempDir temp;
    const SProgram plain =
        cobol_java_test::Program("PLAIN", "01  WS-N PIC 9(4).\n01  RETURN-VALUE PIC S9(4) COMP.\n", "GOBACK.\n");
    const SProgram named = cobol_java_test::Program("PGMX",
                                                    "01  PGMX-DATA.\n    05  PX-A PIC X(2).\n"
                                                    "01  WS-OTHER.\n    05  WO-B PIC X(2).\n",
                                                    "MOVE PX-A TO WO-B\nGOBACK.\n");
    const SProgram test = cobol_java_test::Program("PGMT", "01  WS-T.\n    05  WT-A PIC X(2).\n",
                                                   "CALL 'Q7START'\nPERFORM T1\nCALL 'Q7EXIT'\nGOBACK.\n"
                                                   "PARA:T1.\nMOVE 'AB' TO WT-A.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {plain, named, test});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::map<std::string, std::string> files = JavaFiles(BatchFolder(temp));
    const std::string names = Names(files);

    // No data class without records: the program imports its interface,
    // whose run method returns what the program returns.
    EXPECT_EQ(files.count("PlainData.java"), 0u) << names;
    ASSERT_EQ(files.count("Plain.java"), 1u) << names << conversion.run.out;
    ExpectLines(files.at("Plain.java"),
                {"import com.velder.sample.batch.interfaces.IPlain;", "@Prototype(IPlain.class)"});
    ASSERT_EQ(files.count("interfaces/IPlain.java"), 1u) << names;
    ExpectLines(files.at("interfaces/IPlain.java"), {"FieldInt run();"});

    // The record named like the data class stays nested in the program
    // class, which it shadows; the other one moves.
    ASSERT_EQ(files.count("Pgmx.java"), 1u) << names;
    ASSERT_EQ(files.count("PgmxData.java"), 1u) << names;
    ExpectLines(files.at("Pgmx.java"),
                {"import com.velder.sample.batch.PgmxData.WsOther;", "public static class PgmxData extends Record {"});
    ExpectLines(files.at("PgmxData.java"), {"public class PgmxData {", "public static class WsOther extends Record {"});
    EXPECT_EQ(files.at("PgmxData.java").find("class PgmxData extends"), std::string::npos) << files.at("PgmxData.java");

    // The test module: no interface and no prototype annotation, its record
    // in its data class.
    std::string module;
    for (const auto& [name, text] : files)
    {
        if (name.find("Pgmt") != std::string::npos && name.find("Data") == std::string::npos)
            module = text;
    }
    ASSERT_FALSE(module.empty()) << names;
    EXPECT_EQ(module.find("Prototype"), std::string::npos) << module;
    EXPECT_EQ(names.find("interfaces/IPgmt"), std::string::npos) << names;
    EXPECT_EQ(names.find("interfaces/ITestPgmt"), std::string::npos) << names;
    EXPECT_NE(names.find("PgmtData.java"), std::string::npos) << names;
    ExpectAllParse(temp);
}

// A source with three programs, the last one nested and left as it is: its
// USING item, which has no type, is no parameter of the interface.
TEST(CobolJavaModelSplit, TheItemsOfANestedProgramAreNoParametersOfTheInterface)
{
    migrix_test::TempDir temp;
    const SProgram source = {"OUTER", "       IDENTIFICATION DIVISION.\n"
                                      "       PROGRAM-ID. OUTER.\n"
                                      "       PROCEDURE DIVISION.\n"
                                      "       P1.\n"
                                      "           GOBACK.\n"
                                      "       IDENTIFICATION DIVISION.\n"
                                      "       PROGRAM-ID. INNER1.\n"
                                      "       DATA DIVISION.\n"
                                      "       LINKAGE SECTION.\n"
                                      "       01  LS-A                    PIC X.\n"
                                      "       PROCEDURE DIVISION USING LS-A.\n"
                                      "       P2.\n"
                                      "           EXIT PROGRAM.\n"
                                      "       IDENTIFICATION DIVISION.\n"
                                      "       PROGRAM-ID. INNER2.\n"
                                      "       DATA DIVISION.\n"
                                      "       LINKAGE SECTION.\n"
                                      "       77  DN1                     PIC 999.\n"
                                      "       PROCEDURE DIVISION USING DN1.\n"
                                      "       P3.\n"
                                      "           EXIT PROGRAM.\n"};
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {source});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::map<std::string, std::string> files = JavaFiles(BatchFolder(temp));
    ASSERT_EQ(files.count("interfaces/IOuter.java"), 1u) << Names(files) << conversion.run.out;
    EXPECT_EQ(files.at("interfaces/IOuter.java").find("DN1"), std::string::npos) << files.at("interfaces/IOuter.java");
    ExpectAllParse(temp);
}

// A called program whose USING record lies in a copybook made of a nested
// COPY: the record's class is the inner copybook's, which the interface
// imports wherever it stands. Callers and callees in two folders compile
// together.
SProgram Callee(const std::string& name, const std::string& linkage, const std::string& usingItems,
                const std::string& folder = "batch")
{
    return {name,
            "       IDENTIFICATION DIVISION.\n"
            "       PROGRAM-ID. " +
                name +
                ".\n"
                "       DATA DIVISION.\n"
                "       LINKAGE SECTION.\n" +
                linkage + "       PROCEDURE DIVISION USING " + usingItems +
                ".\n"
                "       MAIN-PARA.\n"
                "           GOBACK.\n",
            folder};
}

TEST(CobolJavaModelSplit, ARecordTypedWithTheClassOfACopybookItsCopybookCopiesIsImportedByTheInterface)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const std::vector<std::pair<std::string, std::string>> copybooks = {
        {"CPYB.cpy", "           05  CB-A            PIC X(4).\n"
                     "           05  CB-N            PIC 9(4).\n"},
        {"CPYN3.cpy", "       01  CN-REC.\n"
                      "           COPY CPYB.\n"},
        {"CPYTOP.cpy", "       01  TOP-REC.\n"
                       "           COPY CPYMID.\n"},
        {"CPYMID.cpy", "           05  MID-GRP.\n"
                       "               COPY CPYLEAF.\n"},
        {"CPYLEAF.cpy", "               10  LEAF-A      PIC X(2).\n"
                        "               10  LEAF-N      PIC 9(2).\n"},
        {"COMMAREA.cpy", "       01  CA-REC.\n"
                         "           COPY CAFIELDS.\n"},
        {"CAFIELDS.cpy", "           05  CA-CODE         PIC X(4).\n"
                         "           05  CA-AMT          PIC 9(6).\n"}};
    const std::vector<SProgram> programs = {
        // The record alone.
        Callee("CALLN", "           COPY CPYN3.\n", "CN-REC"),
        // The record beside records of the program.
        Callee("CALLN2",
               "       01  LK-A                PIC X(4).\n"
               "           COPY CPYN3.\n"
               "       01  LK-B.\n"
               "           05  LK-B1           PIC X.\n",
               "LK-A CN-REC LK-B"),
        // Two levels of nesting.
        Callee("CALLT", "           COPY CPYTOP.\n", "TOP-REC"),
        // One communication area, callees in two folders.
        Callee("CAONE", "           COPY COMMAREA.\n", "CA-REC"),
        Callee("CATWO", "           COPY COMMAREA.\n", "CA-REC", "online"),
        Callee("CATHREE", "           COPY COMMAREA.\n       01  LK-X PIC X.\n", "LK-X CA-REC", "online"),
        cobol_java_test::Program("CALLER",
                                 "    COPY CPYN3.\n01  WS-A PIC X(4).\n01  WS-B.\n    05  WS-B1 PIC X.\n"
                                 "    COPY CPYTOP.\n    COPY COMMAREA.\n",
                                 "MOVE 'ABCD' TO CB-A\n"
                                 "CALL 'CALLN' USING CN-REC\n"
                                 "CALL 'CALLN2' USING WS-A CN-REC WS-B\n"
                                 "CALL 'CALLT' USING TOP-REC\n"
                                 "CALL 'CAONE' USING CA-REC\n"
                                 "CALL 'CATWO' USING CA-REC\n"
                                 "CALL 'CATHREE' USING WS-A CA-REC\n"
                                 "GOBACK.\n"),
        {"CALLERO",
         cobol_java_test::Program("CALLERO", "    COPY COMMAREA.\n",
                                  "CALL 'CAONE' USING CA-REC\n"
                                  "CALL 'CATWO' USING CA-REC\n"
                                  "GOBACK.\n")
             .text,
         "online"}};
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, programs, copybooks);
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("cannot import"), std::string::npos) << conversion.run.out;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::map<std::string, std::string> files = JavaFiles(sources / "com" / "velder" / "sample");
    const auto find = [&](const std::string& name) {
        const auto found = files.find(name);
        return found == files.end() ? std::string() : found->second;
    };
    const struct
    {
        const char* file;
        std::vector<std::string> lines;
    } interfaces[] = {
        {"batch/interfaces/ICalln.java", {"import com.velder.sample.batch.includes.Cpyb;", "void run(Cpyb cnRec);"}},
        {"batch/interfaces/ICalln2.java",
         {"import com.velder.sample.batch.includes.Cpyb;",
          "void run(@Length(4) FieldString lkA, Cpyb cnRec, LkB lkB);"}},
        {"batch/interfaces/ICallt.java",
         {"import com.velder.sample.batch.includes.Cpymid;", "void run(Cpymid topRec);"}},
        {"batch/interfaces/ICaone.java",
         {"import com.velder.sample.batch.includes.Cafields;", "void run(Cafields caRec);"}},
        {"online/interfaces/ICatwo.java",
         {"import com.velder.sample.online.includes.Cafields;", "void run(Cafields caRec);"}},
        {"online/interfaces/ICathree.java",
         {"import com.velder.sample.online.includes.Cafields;",
          "void run(@Length(1) FieldString lkX, Cafields caRec);"}},
    };
    for (const auto& expected : interfaces)
    {
        SCOPED_TRACE(expected.file);
        const std::string text = find(expected.file);
        ASSERT_FALSE(text.empty()) << Names(files) << conversion.run.out;
        ExpectLines(text, expected.lines);
    }
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

} // namespace
