// The BMS preprocessor: 72 columns, continued INITIAL literals joined, every
// position mapped back to the source.
#include "languages/bms/BmsPreprocessor.h"
#include "tests/jcl/JclTestUtil.h"

#include <memory>

namespace {

using BmsRun = jcl_test::PreRun<CBmsPreprocessor>;
using jcl_test::SourceOf;

std::string Pad(const std::string& text, size_t width)
{
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

const std::string kHead = Pad("         DFHMDF POS=(1,1),LENGTH=60,INITIAL='FIRST PART OF", 71);

TEST(BmsPreprocess, ContinuedLiteralsAreJoined)
{
    const std::string blanks15(15, ' ');
    const std::string twoQuotes =
        Pad("         DFHMDF INITIAL='ABC',LENGTH=3,", 71) + "X\n" + blanks15 + "ATTRB=ASKIP\n";
    const std::string plainCont = Pad("M1       DFHMDI SIZE=(24,80),", 71) + "X\n" + blanks15 + "LINE=1\n";
    struct Case
    {
        std::string source;
        std::string normalised;
    } cases[] = {
        // Mark in column 72 goes, the rest starts the next line.
        {kHead + "X\n" + blanks15 + "REST'\n", kHead + "\nREST'\n"},
        // A literal over three lines: the middle line loses its blanks and
        // its column 72.
        {kHead + "X\n" + Pad(blanks15 + "MIDDLE", 71) + "X\n" + blanks15 + "END'\n",
         kHead + "\n" + Pad("MIDDLE", 56) + "\nEND'\n"},
        // A continuation in column 17 keeps its first character.
        {kHead + "X\n" + std::string(16, ' ') + "REST'\n", kHead + "\nREST'\n"},
        // Sequence numbers go, also on continuation lines.
        {kHead + "X00000100\n" + Pad(blanks15 + "REST'", 72) + "00000200\n", kHead + "\n" + Pad("REST'", 57) + "\n"},
        // Two apostrophes, or a continuation of other operands: unchanged.
        {twoQuotes, twoQuotes},
        {plainCont, plainCont},
        // A short line whose next 72 characters reach into a literal that
        // starts on the next line starts nothing: the literal's own line does,
        // and no character of it is lost.
        {"         DFHMDF POS=(1,1),\n" + Pad(blanks15 + "INITIAL='ABC DEF", 71) + "X\n" + blanks15 + "GHI'\n",
         "         DFHMDF POS=(1,1),\n" + Pad(blanks15 + "INITIAL='ABC DEF", 71) + "\nGHI'\n"},
        // A doubled apostrophe neither opens nor closes a literal.
        {Pad("         DFHMDF POS=(1,1),LENGTH=60,INITIAL='IT''S THE FIRST", 71) + "X\n" +
             Pad(blanks15 + "DON''T", 71) + "X\n" + blanks15 + "END'\n",
         Pad("         DFHMDF POS=(1,1),LENGTH=60,INITIAL='IT''S THE FIRST", 71) + "\n" + Pad("DON''T", 56) +
             "\nEND'\n"},
        // A literal still open at the end of the text.
        {kHead + "X\n" + Pad(blanks15 + "MORE", 71) + "X\n", kHead + "\n" + Pad("MORE", 56) + "\n"},
        // Remarks after the operands become blanks; a literal's own blanks
        // and the continuation mark stay.
        {Pad("         DFHMDF POS=(8,30),LENGTH=16,", 71) + "X\n" + blanks15 + "INITIAL='NAME '    '\n",
         Pad("         DFHMDF POS=(8,30),LENGTH=16,", 71) + "X\n" + blanks15 + "INITIAL='NAME '     \n"},
        {"MSG      DFHMDF POS=(23,1),LENGTH=79 LINE OF MESSAGES\n",
         "MSG      DFHMDF POS=(23,1),LENGTH=79                 \n"},
        {Pad("         DFHMDF POS=(1,1),LENGTH=1,   CONTINUED", 71) + "X\n" + blanks15 + "ATTRB=ASKIP  'NOTE\n",
         Pad("         DFHMDF POS=(1,1),LENGTH=1,", 71) + "X\n" + blanks15 + "ATTRB=ASKIP       \n"},
        // Without a final line end one is added.
        {"* COMMENT", "* COMMENT\n"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        BmsRun run;
        EXPECT_TRUE(run.Run(c.source)) << run.Message();
        EXPECT_EQ(run.Output(), c.normalised);
        if (!c.normalised.empty())
        {
            EXPECT_EQ(run.Normalised(), c.normalised);
            EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap) || c.normalised == "* COMMENT\n");
        }
    }
}

TEST(BmsPreprocess, JoinedPositionsMapBackToTheirLines)
{
    BmsRun run;
    ASSERT_TRUE(run.Run("* MAP\n" + kHead + "X\n" + std::string(15, ' ') + "REST'\n"));
    const std::string text = run.Normalised();
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("REST"))), "3:16");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("FIRST"))), "2:46");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("\nREST"))), "2:73");
    EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap));
}

TEST(BmsPreprocess, CloneAndFailures)
{
    CBmsPreprocessor pre;
    pre.strMessage = "old";
    std::unique_ptr<CQuarnPreprocessor> clone(pre.Clone());
    ASSERT_NE(dynamic_cast<CBmsPreprocessor*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetMessage().Str(), "old");
    BmsRun run;
    CStdPath missing(run.File("src/NOPE").c_str());
    EXPECT_FALSE(run.pre.Preprocess(missing, CStdPath(run.File("out/NOPE").c_str()), CStdPath()));
    EXPECT_EQ(run.Message().rfind("Error: ", 0), 0u) << run.Message();
    // The next source starts with an empty message.
    EXPECT_TRUE(run.Run("* OK\n"));
    EXPECT_EQ(run.Message(), "");
}

} // namespace
