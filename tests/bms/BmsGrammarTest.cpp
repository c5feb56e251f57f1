// The "Bms" grammar: golden trees of the objects the BMS model holds
// (production/0.1 - Grammars/Bms.md).
#include "tests/jcl/JclGrammarTestUtil.h"

namespace {

using jcl_test::Compact;

// Lays out a card image: text shorter than width is filled with blanks, and longer text would be
// cut, since resize works both ways. The 41 characters of the first SET1 statement gain 30 blanks
// at width 71, so the X appended next lands in column 72, the continuation column.
std::string Pad(const std::string& text, size_t width)
{
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

// In these trees a DFHMDF with a label becomes a field and one without becomes a static.
// POS=(6,14) yields row and column, whereas POS=12 yields a single integer. GRPNAME comes out as a
// plain attrib with name and word children.
TEST(BmsGrammar, MapSetShapes)
{
    struct Case
    {
        std::string text;
        // Expected tree on one line: the leading dots give the depth and | stands for a line
        // break, including one inside a literal, so 'A\nB' is written 'A|B'.
        const char* tree;
    } cases[] = {
        // Map set with continued operands, a screen, a static and a named
        // field, the final DFHMSD and END.
        {"* COMMENT\n" + Pad("SET1     DFHMSD TYPE=&SYSPARM,MODE=INOUT,", 71) + "X\n" +
             "               CTRL=(FREEKB,FRSET)\nMAP1     DFHMDI SIZE=(24,80),LINE=1,COLUMN=1\n"
             "         DFHMDF POS=(1,1),LENGTH=5,INITIAL='A\nB'\n"
             "AMT      DFHMDF POS=(6,14),LENGTH=15,PICOUT='-ZZ9.99',OCCURS=3,GRPNAME=GR\n"
             "         DFHMSD TYPE=FINAL\n         END\n",
         "map|.name=|..SET1|.attrib::type|..word=|...&SYSPARM|.attrib::mode|..word=|...INOUT|.attrib::ctrl|..word=|"
         "...FREEKB|..word=|...FRSET|.screen|..name=|...MAP1|..attrib::size|...row=|....24|...column=|....80|"
         "..attrib::line|...integer=|....1|..attrib::column|...integer=|....1|..static|...attrib::pos|....row=|.....1|"
         "....column=|.....1|...attrib::length|....length=|.....5|...attrib::initial|....string=|.....'A|B'|"
         "..field|...name=|....AMT|...attrib::pos|....row=|.....6|....column=|.....14|...attrib::length|....length=|"
         ".....15|...attrib::picout|....string=|.....'-ZZ9.99'|...attrib::occurs|....times=|.....3|...attrib|"
         "....name=|.....GRPNAME|....word=|.....GR|.end-map|"},
        // POS as an offset, PICIN, attribute keywords of the vocabulary.
        {"S DFHMSD STORAGE=AUTO,TIOAPFX=YES\nM DFHMDI SIZE=(2,10),DATA=FIELD\nF DFHMDF POS=12,PICIN='9(5)',COLOR=RED,"
         "HILIGHT=OFF,JUSTIFY=(LEFT,BLANK)\n",
         "map|.name=|..S|.attrib::storage|..word=|...AUTO|.attrib::tioapfx|..word=|...YES|.screen|..name=|...M|"
         "..attrib::size|...row=|....2|...column=|....10|..attrib::data|...word=|....FIELD|..field|...name=|....F|"
         "...attrib::pos|....integer=|.....12|...attrib::picin|....string=|.....'9(5)'|...attrib::color|....word=|"
         ".....RED|...attrib::hilight|....word=|.....OFF|...attrib::justify|....word=|.....LEFT|....word=|.....BLANK|"},
        {"S DFHMSD TYPE=MAP\n", "map|.name=|..S|.attrib::type|..word=|...MAP|"},
        // A doubled apostrophe is part of its literal.
        {"S DFHMSD TYPE=MAP\nM DFHMDI SIZE=(1,20)\n  DFHMDF POS=(1,1),INITIAL='IT''S',LENGTH=4\n",
         "map|.name=|..S|.attrib::type|..word=|...MAP|.screen|..name=|...M|..attrib::size|...row=|....1|"
         "...column=|....20|..static|...attrib::pos|....row=|.....1|....column=|.....1|...attrib::initial|"
         "....string=|.....'IT''S'|...attrib::length|....length=|.....4|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A mismatch is not fatal, so the remaining cases still run; the trace names the source
        // that failed.
        EXPECT_EQ(Compact(jcl_test::Tree("Bms", c.text)), c.tree);
    }
}

TEST(BmsGrammar, MalformedMapSetsDoNotParse)
{
    // The first text starts with a map that has no DFHMSD before it; the second never closes the
    // parenthesis of POS.
    for (const char* text : {"M DFHMDI SIZE=(24,80)\n", "S DFHMSD POS=(1\n"})
    {
        SCOPED_TRACE(text);
        // Tree reports a failed parse as the bare word PARSE, so no Compact is needed here.
        EXPECT_EQ(jcl_test::Tree("Bms", text), "PARSE");
    }
}

} // namespace
