// The "Bms" grammar: golden trees of the objects the BMS model holds
// (production/0.1 - Grammars/Bms.md).
#include "tests/jcl/JclGrammarSupport.h"

namespace {

TEST(BmsGrammar, Probe)
{
    printf("%s\n", jcl_test::Tree("Bms", "*---\nSET1     DFHMSD TYPE=&SYSPARM,MODE=INOUT,LANG=COBOL,                   X\n               CTRL=(FREEKB,FRSET)\nMAP1     DFHMDI SIZE=(24,80),LINE=1,COLUMN=1\n         DFHMDF POS=(1,1),LENGTH=30,ATTRB=(ASKIP,BRT),                 X\n               INITIAL='ACCOUNT INQUIRY'\nAMT      DFHMDF POS=(6,14),LENGTH=15,PICOUT='-ZZ9.99',OCCURS=3,GRPNAME=GR\n         DFHMSD TYPE=FINAL\n         END\n").c_str());
}

} // namespace
