// EXEC CICS statements converted to Java through the client program: each
// becomes one call chain on the runtime's CICS interface, with one call per
// option in source order and the option's value as that call's argument,
// and the chains compile against the stub of the runtime.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const char* const kData = "01  WS-RESP                 PIC S9(8) COMP.\n"
                          "01  WS-RESP2                PIC S9(8) COMP.\n"
                          "01  WS-PGM                  PIC X(8) VALUE 'PGMB'.\n"
                          "01  WS-AREA                 PIC X(100).\n"
                          "01  WS-KEY                  PIC X(10).\n"
                          "01  WS-LEN                  PIC S9(4) COMP.\n"
                          "01  WS-TIME                 PIC S9(15) COMP-3.\n";

// The conversion of one program of the test: its class text, after
// checking that the run ended well and that every produced file passes
// javac's parse stage.
std::string ConvertProgram(const std::string& procedure, std::string* pRunOutput = nullptr)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program("CICSPROG", kData, procedure);
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    if (pRunOutput != nullptr)
        *pRunOutput = conversion.run.out;
    EXPECT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
    return conversion.Class("CICSPROG");
}

void ExpectLines(const std::string& java, const std::vector<std::string>& expected)
{
    ASSERT_FALSE(java.empty());
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const std::string& line : expected)
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, line)) << line << "\n" << java;
}

// The commands the model names, the file and queue commands, the map
// commands and one it knows only by its word: the command's call, then the
// options as written (an option without value is a call without argument).
TEST(CobolJavaCics, EveryCommandBecomesOneChainWithItsOptionsInSourceOrder)
{
    const std::string java = ConvertProgram("EXEC CICS READ FILE('ACCT') INTO(WS-AREA)\n"
                                            "     RIDFLD(WS-KEY) UPDATE RESP(WS-RESP) END-EXEC\n"
                                            "EXEC CICS REWRITE FILE('ACCT') FROM(WS-AREA)\n"
                                            "     END-EXEC\n"
                                            "EXEC CICS WRITE FILE('ACCT') FROM(WS-AREA)\n"
                                            "     RIDFLD(WS-KEY) END-EXEC\n"
                                            "EXEC CICS DELETE FILE('ACCT') RIDFLD(WS-KEY) END-EXEC\n"
                                            "EXEC CICS STARTBR FILE('ACCT') RIDFLD(WS-KEY) GTEQ\n"
                                            "     END-EXEC\n"
                                            "EXEC CICS READNEXT FILE('ACCT') INTO(WS-AREA)\n"
                                            "     RIDFLD(WS-KEY) RESP(WS-RESP) RESP2(WS-RESP2)\n"
                                            "END-EXEC\n"
                                            "EXEC CICS SEND MAP('ACCTMAP') MAPSET('ACCTSET')\n"
                                            "     ERASE END-EXEC\n"
                                            "EXEC CICS RECEIVE MAP('ACCTMAP') MAPSET('ACCTSET')\n"
                                            "     INTO(WS-AREA) END-EXEC\n"
                                            "EXEC CICS WRITEQ TS QUEUE('Q1') FROM(WS-AREA(1:5))\n"
                                            "     NOHANDLE END-EXEC\n"
                                            "EXEC CICS ASKTIME ABSTIME(WS-TIME) END-EXEC\n"
                                            "EXEC CICS LINK PROGRAM(WS-PGM) COMMAREA(WS-AREA)\n"
                                            "END-EXEC\n"
                                            "EXEC CICS XCTL PROGRAM('PGMB') COMMAREA(WS-AREA)\n"
                                            "END-EXEC\n"
                                            "EXEC CICS RETURN END-EXEC.\n");
    ExpectLines(java, {
                          "cics().read().dataset(\"ACCT\").into(wsArea).ridfld(wsKey).update().resp(wsResp).exec();",
                          "cics().rewrite().dataset(\"ACCT\").from(wsArea).exec();",
                          "cics().write().dataset(\"ACCT\").from(wsArea).ridfld(wsKey).exec();",
                          "cics().delete().dataset(\"ACCT\").ridfld(wsKey).exec();",
                          "cics().startbr().dataset(\"ACCT\").ridfld(wsKey).gteq().exec();",
                          "cics().readNext().dataset(\"ACCT\").into(wsArea).ridfld(wsKey).resp(wsResp)"
                          ".resp2(wsResp2).exec();",
                          "cics().sendMap().map(\"ACCTMAP\").mapset(\"ACCTSET\").erase().exec();",
                          "cics().recieveMap().map(\"ACCTMAP\").mapset(\"ACCTSET\").into(wsArea).exec();",
                          "cics().writeQueue().ts().queue(\"Q1\").from(wsArea.substr(1, 5)).nohandle().exec();",
                          "cics().asktime().abstime(wsTime).exec();",
                          // A program named by a data item is its value; one
                          // named by a literal is the string of its name.
                          "cics().link().program(wsPgm).commarea(wsArea).exec();",
                          "cics().xctl().program(\"PGMB\").commarea(wsArea).exec();",
                          // RETURN is a reserved word of Java.
                          "cics().myReturn().exec();",
                      });
    EXPECT_EQ(java.find("Not converted"), std::string::npos) << java;
}

// LENGTH is an option like any other: its value, however it is computed,
// is the argument of its own call, as ABCODE's is; a built-in compared
// with a RESP value is a call on the built-ins with its argument inside.
TEST(CobolJavaCics, LengthOptionsAndBuiltInsKeepTheirArgumentsInsideTheirCall)
{
    const std::string java = ConvertProgram("EXEC CICS LINK PROGRAM('PGMB') COMMAREA(WS-AREA)\n"
                                            "     LENGTH(LENGTH OF WS-AREA + 2) RESP(WS-RESP)\n"
                                            "END-EXEC\n"
                                            "IF WS-RESP NOT = DFHRESP(NORMAL)\n"
                                            "    EXEC CICS ABEND ABCODE('XX01') END-EXEC\n"
                                            "END-IF\n"
                                            "EXEC CICS RETURN TRANSID('AINQ') COMMAREA(WS-AREA)\n"
                                            "     LENGTH(WS-LEN) END-EXEC.\n");
    ExpectLines(java, {
                          "cics().link().program(\"PGMB\").commarea(wsArea).length(plus(wsArea.sizeOf(), 2))"
                          ".resp(wsResp).exec();",
                          "if (!equalsTo(wsResp, cicsBuiltin.dfhresp(NORMAL))) {",
                          "cics().abend().abcode(\"XX01\").exec();",
                          "cics().myReturn().transid(\"AINQ\").commarea(wsArea).length(wsLen).exec();",
                      });
}

// The labels of HANDLE CONDITION and of HANDLE AID are references to the
// methods of their paragraphs or sections.
TEST(CobolJavaCics, HandlerLabelsAreReferencesToTheProcedureMethods)
{
    const std::string java = ConvertProgram("EXEC CICS HANDLE CONDITION NOTFND(NOT-FOUND)\n"
                                            "     ERROR(ERR-SEC) END-EXEC\n"
                                            "EXEC CICS HANDLE AID PF3(NOT-FOUND) END-EXEC\n"
                                            "EXEC CICS RETURN END-EXEC.\n"
                                            "PARA:NOT-FOUND.\n"
                                            "    MOVE 1 TO WS-RESP.\n"
                                            "PARA:ERR-SEC SECTION.\n"
                                            "    MOVE 2 TO WS-RESP.\n");
    ExpectLines(java, {
                          "cics().handleCondition().notfnd(this::notFound).error(this::errSec).exec();",
                          "cics().handle().aid().pf3(this::notFound).exec();",
                      });
    EXPECT_EQ(java.find("Not converted"), std::string::npos) << java;
}

// EXEC CICS without a command calls nothing: it stays, reported as not
// converted, and the rest of the program converts.
TEST(CobolJavaCics, ABlockWithoutCommandIsReportedNotConverted)
{
    std::string out;
    const std::string java = ConvertProgram("EXEC CICS END-EXEC\n"
                                            "EXEC CICS RETURN END-EXEC.\n",
                                            &out);
    ExpectLines(java, {"// Not converted (exec-cics): EXEC CICS END-EXEC", "cics().myReturn().exec();"});
    EXPECT_NE(out.find("'CICSPROG': 1 construct(s) are not converted (exec-cics 1)."), std::string::npos) << out;
}

// The handlers and the commands of a real CICS portfolio compile against
// the runtime's stub: HANDLE ABEND's LABEL and the conditions of HANDLE
// CONDITION take the procedure (a method reference; a lambda where the
// procedure is entered through the dispatch loop or takes the count of its
// PERFORM THRU ranges), and INQUIRE, SEND CONTROL, SYNCONRETURN, IMMEDIATE,
// TERMINAL, FORMATTIME's date forms and MILLISECONDS and the other
// conditions DFHRESP names are calls the runtime has.
TEST(CobolJavaCics, HandlersAndTheCommandsOfAPortfolioCompileAgainstTheRuntime)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram handlers = cobol_java_test::Program(
        "CICSHNDL", std::string(kData) + "01  WS-STAT PIC S9(8) COMP.\n01  WS-TERM PIC X(4).\n",
        "EXEC CICS HANDLE ABEND LABEL(ABEND-ROUTINE) END-EXEC\n"
        "EXEC CICS HANDLE CONDITION PGMIDERR(PGM-MISSING)\n"
        "     NOTAUTH(ABEND-ROUTINE) END-EXEC\n"
        "EXEC CICS INQUIRE PROGRAM(WS-PGM) STATUS(WS-STAT)\n"
        "     END-EXEC\n"
        "EXEC CICS LINK PROGRAM(WS-PGM) COMMAREA(WS-AREA)\n"
        "     SYNCONRETURN END-EXEC\n"
        "EXEC CICS SEND CONTROL ERASE FREEKB END-EXEC\n"
        "EXEC CICS INQUIRE TERMINAL(WS-TERM) RESP(WS-RESP)\n"
        "     END-EXEC\n"
        "EXEC CICS FORMATTIME ABSTIME(WS-TIME) YYMMDD(WS-KEY)\n"
        "     MILLISECONDS(WS-STAT) END-EXEC\n"
        "IF WS-RESP = DFHRESP(NOTAUTH)\n"
        "    EXEC CICS RETURN TRANSID('AINQ') IMMEDIATE END-EXEC\n"
        "END-IF\n"
        "EXEC CICS RETURN END-EXEC.\n"
        "PARA:PGM-MISSING.\n"
        "    MOVE 1 TO WS-STAT.\n"
        "PARA:ABEND-ROUTINE.\n"
        "    MOVE 2 TO WS-STAT\n"
        "    EXEC CICS RETURN END-EXEC.\n");
    // A label entered through the dispatch loop (two PERFORM THRU ranges
    // that end P-B differently), and one whose method takes the count of
    // the ranges it chains (ranges that run backwards and forwards).
    const cobol_java_test::SProgram dispatch = cobol_java_test::Program("CICSDISP", "01  WS-STAT PIC S9(8) COMP.\n",
                                                                        "EXEC CICS HANDLE CONDITION NOTFND(P-B)\n"
                                                                        "     END-EXEC\n"
                                                                        "PERFORM P-A THRU P-B\n"
                                                                        "PERFORM P-B THRU P-C\n"
                                                                        "EXEC CICS RETURN END-EXEC.\n"
                                                                        "PARA:P-A.\n"
                                                                        "    MOVE 1 TO WS-STAT.\n"
                                                                        "PARA:P-B.\n"
                                                                        "    MOVE 2 TO WS-STAT.\n"
                                                                        "PARA:P-C.\n"
                                                                        "    MOVE 3 TO WS-STAT.\n");
    const cobol_java_test::SProgram counted = cobol_java_test::Program("CICSCYCL", "01  WS-STAT PIC S9(8) COMP.\n",
                                                                       "EXEC CICS HANDLE ABEND LABEL(R-ONE) END-EXEC\n"
                                                                       "PERFORM R-ONE THRU R-TWO\n"
                                                                       "EXEC CICS RETURN END-EXEC.\n"
                                                                       "PARA:R-ONE.\n"
                                                                       "    ADD 1 TO WS-STAT\n"
                                                                       "    PERFORM R-TWO THRU R-ONE.\n"
                                                                       "PARA:R-TWO.\n"
                                                                       "    ADD 2 TO WS-STAT\n"
                                                                       "    PERFORM R-ONE THRU R-TWO.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {handlers, dispatch, counted});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    ExpectLines(conversion.Class("CICSHNDL"),
                {
                    "cics().handle().abend().label(this::abendRoutine).exec();",
                    "cics().handleCondition().pgmiderr(this::pgmMissing).notauth(this::abendRoutine).exec();",
                    "cics().inquire().program(wsPgm).status(wsStat).exec();",
                    "cics().link().program(wsPgm).commarea(wsArea).synconreturn().exec();",
                    "cics().send().control().erase().freekb().exec();",
                    "cics().inquire().terminal(wsTerm).resp(wsResp).exec();",
                    "cics().formattime().abstime(wsTime).yymmdd(wsKey).milliseconds(wsStat).exec();",
                    "if (equalsTo(wsResp, cicsBuiltin.dfhresp(NOTAUTH))) {",
                    "cics().myReturn().transid(\"AINQ\").immediate().exec();",
                });
    ExpectLines(conversion.Class("CICSDISP"), {"cics().handleCondition().notfnd(() -> perform(3, 5)).exec();"});
    ExpectLines(conversion.Class("CICSCYCL"), {"cics().handle().abend().label(() -> rOne(1000000000)).exec();"});
    for (const char* program : {"CICSHNDL", "CICSDISP", "CICSCYCL"})
        EXPECT_EQ(conversion.Class(program).find("Not converted"), std::string::npos) << conversion.Class(program);
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A command or option the runtime's CICS interface lacks, a procedure given
// to an option that takes none and a DFHRESP condition it does not know
// leave their statements as they are: each is named at its file and line
// and reported as not converted, and the class compiles.
TEST(CobolJavaCics, WhatTheRuntimeLacksIsReportedNotConvertedAndTheClassCompiles)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {cobol_java_test::Program("CICSMISS", kData,
                                                                      "EXEC CICS FROBNICATE WIDGET(WS-KEY) END-EXEC\n"
                                                                      "EXEC CICS SEND TEXT FROM(P-TEXT) END-EXEC\n"
                                                                      "IF WS-RESP = DFHRESP(BOGUS)\n"
                                                                      "    MOVE 4 TO WS-LEN\n"
                                                                      "END-IF\n"
                                                                      "EXEC CICS RETURN END-EXEC.\n"
                                                                      "PARA:P-TEXT.\n"
                                                                      "    MOVE 1 TO WS-LEN.\n")});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    for (const char* message :
         {"CICSMISS.cbl:14: EXEC CICS: the runtime's CICS interface has no command frobnicate; not converted.",
          "CICSMISS.cbl:15: EXEC CICS: the runtime's CICS interface has no option from that runs a procedure; not "
          "converted.",
          "CICSMISS.cbl:16: DFHRESP(BOGUS): the runtime has no such CICS built-in value; not converted.",
          "'CICSMISS': 3 construct(s) are not converted (exec-cics 2, stat::if 1)."})
        EXPECT_NE(conversion.run.out.find(message), std::string::npos) << message << "\n" << conversion.run.out;
    ExpectLines(conversion.Class("CICSMISS"),
                {"// Not converted (exec-cics): EXEC CICS FROBNICATE WIDGET(WS-KEY) END-EXEC",
                 "// Not converted (exec-cics): EXEC CICS SEND TEXT FROM(P-TEXT) END-EXEC",
                 "cics().myReturn().exec();"});
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
