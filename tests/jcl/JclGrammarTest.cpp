// The "IbmJcl" grammar: golden trees of the object shapes the JCL model and
// its linker read (production/0.1 - Grammars/IbmJcl.md).
#include "tests/jcl/JclGrammarTestUtil.h"

namespace {

using jcl_test::Compact;

TEST(JclGrammar, ObjectShapes)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        // An empty member gives no tree (and the model no root).
        {"", ""},
        // The job card names the job; operands become values and parms.
        {"//J JOB (A,1),'X',CLASS=A\n",
         "#job:|.name=!|..J|.stat::job|..label=|...J|..parms|...operand=|....A|...operand=|....1|..operand=|...'X'|"
         "..parm|...name=|....CLASS|...operand=|....A|"},
        // A step: its label, the EXEC statement with the program, its DD
        // statements with logical file, data set and parameters.
        {"//S1 EXEC PGM=P,REGION=0M\n//IN DD DSN=A.B(MEM),DISP=SHR\n// DD DSNAME=C.D(+1)\n",
         "#job:|.name=!|..<file-name>|.step:|..label=|...S1|..stat::exec|...program&|....P|...parm|....name=|.....REGION|"
         "....operand=|.....0M|..stat::dd|...log-file&|....IN|...parm|....name=|.....DSN|...phys-file&|....A.B|...label=|"
         "....MEM|...parm|....name=|.....DISP|....operand=|.....SHR|..stat::dd|...parm|....name=|.....DSNAME|"
         "...phys-file&|....C.D|...label=|....+1|"},
        // Procedure calls, with and without PROC=.
        {"//S1 EXEC PROC=X\n//S2 EXEC Y\n",
         "#job:|.name=!|..<file-name>|.step:|..label=|...S1|..stat::exec|...job&|....X|.step:|..label=|...S2|"
         "..stat::exec|...job&|....Y|"},
        // IF/THEN/ELSE/ENDIF end steps; the condition's terms are values.
        {"// IF (RC < 4) THEN\n// ELSE\n// ENDIF\n",
         "#job:|.name=!|..<file-name>|.stat::if|..condition|...operand=|....RC|...operand=|....<|...operand=|....4|"
         "..stat::then|.stat::else|.stat::endif|"},
        // In-stream data: one value per line, RUN PROGRAM(X) a program.
        {"//T DD *\n  DSN SYSTEM(D)\n  RUN PROGRAM(PAY) PLAN(Q)\n/*\n",
         "#job:|.name=!|..<file-name>|.stat::dd|..log-file&|...T|..operand=|...*|..here-document|...text::data=|"
         "....  DSN SYSTEM(D)|...program&|....PAY|"},
        // The prototype job's data sets are declarations.
        {"//JOBPROTO JOB(GENERATED)\n//* X\n// CREATE A.B\n",
         "#job:|.name=!|..JOBPROTO|.stat::job|..label=|...JOBPROTO|..parms|...operand=|....GENERATED|.#phys-file|..name=!|...A.B|"},
        // Omitted positional operands: a comma with nothing before it gives
        // no object.
        {"//J JOB ,,CLASS=A\n",
         "#job:|.name=!|..J|.stat::job|..label=|...J|..parm|...name=|....CLASS|...operand=|....A|"},
        {"//J JOB ,NOTIFY=U,MSGCLASS=H\n",
         "#job:|.name=!|..J|.stat::job|..label=|...J|..parm|...name=|....NOTIFY|...operand=|....U|..parm|...name=|"
         "....MSGCLASS|...operand=|....H|"},
        // A keyword value that is KEY=value: a parm inside the parm.
        {"//D DD DCB=BLKSIZE=1024,VOL=SER=PACK01\n",
         "#job:|.name=!|..<file-name>|.stat::dd|..log-file&|...D|..parm|...name=|....DCB|...parm|....name=|.....BLKSIZE|"
         "....operand=|.....1024|..parm|...name=|....VOL|...parm|....name=|.....SER|....operand=|.....PACK01|"},
        // A step named like a keyword of other statements.
        {"//CREATE EXEC PGM=P\n//SET EXEC PGM=Q\n",
         "#job:|.name=!|..<file-name>|.step:|..label=|...CREATE|..stat::exec|...program&|....P|.step:|..label=|...SET|"
         "..stat::exec|...program&|....Q|"},
        // PROC/PEND, SET, INCLUDE; other statements give nothing.
        {"//P PROC A=1\n//  SET B=2\n//  INCLUDE MEMBER=M\n//  JCLLIB ORDER=L\n//  PEND\n",
         "#job:|.name=!|..<file-name>|.stat::proc|..label=|...P|..parm|...name=|....A|...operand=|....1|.stat::set|..parm|"
         "...name=|....B|...operand=|....2|.stat::include|..parm|...name=|....MEMBER|...operand=|....M|.stat::pend|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compact(jcl_test::Tree("IbmJcl", c.text)), c.tree);
    }
}

// Two apostrophes inside a string stand for one: the string is one operand
// as written, in every statement that takes one, and an empty string is
// two apostrophes.
TEST(JclGrammar, DoubledApostrophesStayInsideTheirString)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"//BADQ6 JOB (ACCT),'O''BRIEN',CLASS=A\n",
         "#job:|.name=!|..BADQ6|.stat::job|..label=|...BADQ6|..parms|...operand=|....ACCT|..operand=|...'O''BRIEN'|"
         "..parm|...name=|....CLASS|...operand=|....A|"},
        {"//S1 EXEC PGM=IEFBR14,PARM='A''B'\n",
         "#job:|.name=!|..<file-name>|.step:|..label=|...S1|..stat::exec|...program&|....IEFBR14|...parm|....name=|"
         ".....PARM|....operand=|.....'A''B'|"},
        {"//S1 EXEC PGM=IEFBR14,PARM='''',REGION=0M\n",
         "#job:|.name=!|..<file-name>|.step:|..label=|...S1|..stat::exec|...program&|....IEFBR14|...parm|....name=|"
         ".....PARM|....operand=|.....''''|...parm|....name=|.....REGION|....operand=|.....0M|"},
        {"//S1 EXEC PGM=IEFBR14,PARM=''\n",
         "#job:|.name=!|..<file-name>|.step:|..label=|...S1|..stat::exec|...program&|....IEFBR14|...parm|....name=|"
         ".....PARM|....operand=|.....''|"},
        {"//IN DD DSN='O''BRIEN.DATA',DISP=SHR\n",
         "#job:|.name=!|..<file-name>|.stat::dd|..log-file&|...IN|..parm|...name=|....DSN|..phys-file&|"
         "...'O''BRIEN.DATA'|..parm|...name=|....DISP|...operand=|....SHR|"},
        {"//P PROC NAME='IT''S'\n//  SET Q='A''B',R=''''''\n",
         "#job:|.name=!|..<file-name>|.stat::proc|..label=|...P|..parm|...name=|....NAME|...operand=|....'IT''S'|"
         ".stat::set|..parm|...name=|....Q|...operand=|....'A''B'|..parm|...name=|....R|...operand=|....''''''|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compact(jcl_test::Tree("IbmJcl", c.text)), c.tree);
    }
}

TEST(JclGrammar, CommentsAreCommentTokens)
{
    EXPECT_EQ(Compact(jcl_test::Tree("IbmJcl", "//* X\n/* Y\n//S EXEC PGM=A\n")),
              "#job:|.name=!|..<file-name>|.step:|..label=|...S|..stat::exec|...program&|....A|");
    EXPECT_EQ(jcl_test::Tree("IbmJcl", "//J JOB 1\n//J2 JOB 2\n"), "PARSE");
}

} // namespace
