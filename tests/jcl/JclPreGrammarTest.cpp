// The "IbmJclPre" grammar: golden trees of the node shapes the JCL
// preprocessor reads (production/0.1 - Grammars/IbmJclPre.md).
#include "tests/jcl/JclGrammarTestUtil.h"

namespace {

// Parses small JCL fragments with the "IbmJclPre" grammar and compares the printed syntax tree, as
// one string, with the expected text. The first test fixes the nodes that DD statements give. The
// second fixes the opposite side: input without a DD statement must print nothing at all. The
// comparison is exact, so a renamed node, a changed order or a different indent of the printout
// fails these tests.
TEST(JclPreGrammar, DdStatementShapes)
{
    struct Case
    {
        const char* text;
        // Three blanks of indent per level. A member or generation in parentheses becomes a
        // version node beside the value: A.GDG(+1) gives A.GDG and +1. A parenthesised list is
        // kept as flat tokens, so SPACE=(CYL,(1,1)) gives nine lines at one indent, inner
        // parentheses included. An absent label or value prints as <empty>.
        const char* tree;
    } cases[] = {
        {"//IN DD DSN=A.B.C,DISP=SHR\n",
         "dd\n   label\n      IN\n   parm\n      name\n         DSN\n      value\n         A.B.C\n"
         "   parm\n      name\n         DISP\n      value\n         SHR\n"},
        {"//IN DD DSN=A.B(MEM)\n",
         "dd\n   label\n      IN\n   parm\n      name\n         DSN\n      value\n         A.B\n      version\n         MEM\n"},
        {"//OUT DD DSNAME=A.GDG(+1),DISP=(NEW,CATLG,DELETE)\n",
         "dd\n   label\n      OUT\n   parm\n      name\n         DSNAME\n      value\n         A.GDG\n      version\n         +1\n"
         "   parm\n      name\n         DISP\n      value-group\n         (\n         NEW\n         ,\n         CATLG\n         ,\n"
         "         DELETE\n         )\n"},
        {"// DD DSN=,SPACE=(CYL,(1,1))\n",
         "dd\n   label\n      <empty>\n   parm\n      name\n         DSN\n      value\n         <empty>\n"
         "   parm\n      name\n         SPACE\n      value-group\n         (\n         CYL\n         ,\n         (\n         1\n"
         "         ,\n         1\n         )\n         )\n"},
        {"//SYSIN DD *\n SORT FIELDS=COPY\n/*\n", "dd\n   label\n      SYSIN\n   positional\n      *\n"},
        {"//T DD DSN=&&TEMP,DLM='@@'\n",
         "dd\n   label\n      T\n   parm\n      name\n         DSN\n      value\n         &&TEMP\n"
         "   parm\n      name\n         DLM\n      value\n         '@@'\n"},
        {"//R DD DSN=*.STEP1.DD1\n",
         "dd\n   label\n      R\n   parm\n      name\n         DSN\n      value\n         *.STEP1.DD1\n"},
        {"//R DD DSN=&HLQ..DATA\n",
         "dd\n   label\n      R\n   parm\n      name\n         DSN\n      value\n         &HLQ..DATA\n"},
        // Two apostrophes inside a string stand for one: the string goes on
        // past them, as written.
        {"//T DD DSN='O''BRIEN.DATA',DLM=''''\n",
         "dd\n   label\n      T\n   parm\n      name\n         DSN\n      value\n         'O''BRIEN.DATA'\n"
         "   parm\n      name\n         DLM\n      value\n         ''''\n"},
        // A value that is KEY=value: its tokens, as for a list.
        {"//V DD VOL=SER=PACK01,DSN=A.B\n",
         "dd\n   label\n      V\n   parm\n      name\n         VOL\n      value-group\n         SER\n         =\n"
         "         PACK01\n   parm\n      name\n         DSN\n      value\n         A.B\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A mismatch does not end the loop, so one run reports every shape that differs.
        EXPECT_EQ(jcl_test::Tree("IbmJclPre", c.text), c.tree);
    }
}

TEST(JclPreGrammar, OtherStatementsCommentsAndDataGiveNoNode)
{
    // Two inputs hold DD text yet give no node: one is a comment, the other lacks the leading
    // slashes and counts as data.
    for (const char* text :
         {"", "//JOB1 JOB (ACCT),'X',CLASS=A\n//S1 EXEC PGM=IEFBR14\n", "//* DD DSN=A.B\n", "//\n", " DD DSN=X.Y\n",
          "// IF (RC = 0) THEN\n//  ENDIF\n", "//  SET HLQ='A.B'\n//  INCLUDE MEMBER=X\n"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(jcl_test::Tree("IbmJclPre", text), "");
    }
}

} // namespace
