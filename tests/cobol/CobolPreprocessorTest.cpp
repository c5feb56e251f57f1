// The COBOL preprocessor: columns and continuations, copybook lookup and
// frames, COPY with REPLACING, REPLACE, the CICS rule, EXEC SQL INCLUDE,
// failures that never stop a program, and the index map behind it all:
// every expanded character leads back to its file, line and column.
#include "CobolTestUtil.h"

#include "languages/cobol/CobolPreprocessor.h"
#include "languages/cobol/CobolText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cobol_test::CobolRun;
using cobol_test::Line;
using cobol_test::MapIsSound;
using cobol_test::Where;

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string Padded(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

TEST(CobolPreprocessor, ColumnsContinuationsAndTabs)
{
    const std::string pad66 = std::string(66, 'A');
    std::string code = " MOVE A TO B.";
    code.resize(66, ' ');
    code.back() = 'X';
    struct Case
    {
        const char* what;
        std::string program;
        std::string expanded;
    } cases[] = {
        {"sequence area and right margin", "000100" + code + "SEQ00100\n", code + "\n"},
        {"text after column 72", "000100 " + pad66 + "BEYOND\n", " " + pad66.substr(0, 65) + "\n"},
        {"short lines become empty", "12345\n123456\n\n000100 A.\n", "\n\n\n A.\n"},
        {"literal continuation keeps the blanks up to the margin",
         Line("    DISPLAY 'ABC" + std::string(50, ' ')) + Line("    'DEF'.", '-'),
         Padded("     DISPLAY 'ABC", 66) + "DEF'.\n"},
        {"a line that stops short inside a literal is filled with blanks to the margin",
         Line("    DISPLAY 'ABC   ") + Line("    'DEF'.", '-'), Padded("     DISPLAY 'ABC", 66) + "DEF'.\n"},
        {"a closed literal is not filled", Line("    DISPLAY 'A''B' X") + Line("    Y.", '-'),
         "     DISPLAY 'A''B' XY.\n"},
        {"word continuation drops the blanks", Line("    MOVE WS-LONG-NA   ") + Line("    ME TO X.", '-'),
         "     MOVE WS-LONG-NAME TO X.\n"},
        {"comment and empty lines between continued lines disappear",
         Line("    MOVE WS-A") + Line(" NOTE", '*') + "\n" + Line("    BC TO X.", '-'), "     MOVE WS-ABC TO X.\n"},
        {"continuation of a continuation", Line("    MOVE 'AB") + Line("    'CD", '-') + Line("    'EF' TO X.", '-'),
         Padded("     MOVE 'AB", 66) + "CD" + std::string(58, ' ') + "EF' TO X.\n"},
        {"CRLF lines", "000100 MOVE A.\r\n000200*NOTE\r\n", " MOVE A.\n*NOTE\n"},
        {"tab before the indicator", "000100\tMOVE A.\n\tB.\n", "  MOVE A.\n  B.\n"},
        {"tab in the text", "000100 MOVE\tA.\n", " MOVE     A.\n"},
        // Its blanks reach across the end of the sequence area: the cut
        // takes those before it, the indicator and the rest stay.
        {"tab across the sequence area", "   \tMOVE A.\n", "  MOVE A.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CobolRun run;
        EXPECT_TRUE(run.Run(c.program)) << run.Message();
        EXPECT_EQ(run.Expanded(), c.expanded);
        EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    }
    // A tab whose blanks reach across the right margin: cut at its column.
    CobolRun run;
    run.pre.SetTabWidth(5);
    EXPECT_TRUE(run.Run("000100 MOVE A" + std::string(57, ' ') + "\tX.\n")) << run.Message();
    EXPECT_EQ(run.Expanded(), " MOVE A" + std::string(59, ' ') + "\n");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    run.pre.SetTabWidth(CCobolPreprocessor::kDefaultTabWidth);
    // A tab that lands in the indicator area is noted, nothing fails.
    EXPECT_TRUE(run.Run("000100\tMOVE A.\n000200 MOVE\tB.\n\tC.\n"));
    ASSERT_EQ(run.pre.GetNotes().GetSize(), 2);
    EXPECT_NE(run.pre.GetNotes()[0].Find("line 1 of"), -1);
    EXPECT_NE(run.pre.GetNotes()[1].Find("line 3 of"), -1);
    // Free format: no column is cut, the first character is the indicator.
    run.pre.SetFixedFormat(false);
    EXPECT_TRUE(run.Run(" MOVE A\n-    B.\n"));
    EXPECT_EQ(run.Expanded(), " MOVE AB.\n");
}

// A copybook indented with tabs by an editor set to another width: at the
// width of 8 its text runs past column 72 and is cut. The file is warned of
// once per program, naming its first such line and the width; text past the
// margin without tabs, and tabs that keep the text inside it, say nothing.
TEST(CobolPreprocessor, TabsThatPushTextPastTheMarginAreWarnedOfOncePerFile)
{
    // 61 columns as written; the two tabs make 16 of 2, and PIC X(25). ends
    // in column 75.
    const std::string pushed = "\t\t     05  FIRST-NAME" + std::string(30, ' ') + "PIC X(25).\n";
    const std::string fits = "\t\t     05  LAST-NAME PIC X(25).\n";
    CobolRun run;
    run.Write("inc1/TABBED.cpy", fits + pushed + pushed);
    run.Write("inc1/FITS.cpy", fits);
    const std::string sequenced = Line("    MOVE A TO B." + std::string(49, ' ') + "SEQ00001");
    EXPECT_TRUE(run.Run(sequenced + Line("    COPY TABBED.") + Line("    COPY FITS.") + Line("    COPY TABBED.")))
        << run.Message();
    ASSERT_EQ(run.pre.GetWarnings().GetSize(), 1);
    const std::string warning = run.pre.GetWarnings()[0].Str();
    EXPECT_NE(warning.find("every 8 columns"), std::string::npos) << warning;
    EXPECT_NE(warning.find("past column 72 in line 2 of '"), std::string::npos) << warning;
    EXPECT_NE(warning.find("TABBED.cpy'"), std::string::npos) << warning;
    // The width stays what it is: the text is cut as before.
    EXPECT_NE(run.Expanded().find("PIC X(2\n"), std::string::npos) << run.Expanded();
    // The next program is warned again; at a width of 4 the text fits.
    EXPECT_TRUE(run.Run(Line("    COPY TABBED.")));
    EXPECT_EQ(run.pre.GetWarnings().GetSize(), 1);
    run.pre.SetTabWidth(4);
    EXPECT_TRUE(run.Run(Line("    COPY TABBED.")));
    EXPECT_EQ(run.pre.GetWarnings().GetSize(), 0);
}

// Tags in parentheses that stand inside words, as screen programs write
// them: at a word's start, in its middle with hyphens around, and with
// letters right after them; each is replaced where it stands, and the rest
// of the word still leads back to the copybook.
TEST(CobolPreprocessor, TagsInsideWordsAreReplacedInPlace)
{
    CobolRun run;
    run.Write("inc1/SETATTR.cpy", Line("    88 FLG-(FIELD)-NOT-OK VALUE 'N'.") +
                                      Line("    MOVE DFHRED TO (SCRN)C OF (MAP)O") +
                                      Line("    MOVE -1 TO (SCRN)L OF (MAP)I.") +
                                      Line("    IF FLG-(FIELD)-NOT-OK MOVE 'X' TO (SCRN)A OF (MAP)I."));
    ASSERT_TRUE(run.Run(Line("    COPY SETATTR REPLACING ==(FIELD)== BY ==ACCT-STATUS==") +
                        Line("                           ==(SCRN)== BY ==ACSTAT==") +
                        Line("                           ==(MAP)== BY ==CACTUPA==.")))
        << run.Message();
    const std::string text = run.Expanded();
    for (const char* replaced :
         {"88 FLG-ACCT-STATUS-NOT-OK VALUE 'N'.", "MOVE DFHRED TO ACSTATC OF CACTUPAO\n",
          "MOVE -1 TO ACSTATL OF CACTUPAI.", "IF FLG-ACCT-STATUS-NOT-OK MOVE 'X' TO ACSTATA OF CACTUPAI."})
        EXPECT_NE(text.find(replaced), std::string::npos) << replaced << "\n" << text;
    CQuarnIndexMap& map = run.pre.indexMap;
    ASSERT_TRUE(MapIsSound(map));
    EXPECT_EQ(Where(map, static_cast<int>(text.find("-NOT-OK VALUE"))), "SETATTR.cpy:1:26");
    EXPECT_EQ(Where(map, static_cast<int>(text.find("C OF CACTUPAO"))), "SETATTR.cpy:2:33");
    EXPECT_EQ(Where(map, static_cast<int>(text.find("ACSTATC"))), "text");
}

// The same copybook as an editor writes it, indented with tabs: a tab after
// blanks reaches across the end of the sequence area, whose cut used to be
// refused by the map ("Could not record a deletion") and lost the program. Expanded at
// stops of 8 as the compilers do, each tag is replaced inside its word and
// the rest of the word leads back to its column in the file.
TEST(CobolPreprocessor, TagsInsideWordsOfATabbedCopybookAreReplacedInPlace)
{
    CobolRun run;
    run.Write("inc1/SETATTR.cpy", "\t   05  FLG-(FIELD)-SW PIC X.\n"
                                  "\t       88  FLG-(FIELD)-NOT-OK VALUE 'N'.\n"
                                  "    \tIF FLG-(FIELD)-NOT-OK\n"
                                  "\t    MOVE DFHRED TO (SCRN)C OF (MAP)O\n"
                                  "\tEND-IF.\n");
    ASSERT_TRUE(run.Run(Line("    COPY SETATTR REPLACING ==(FIELD)== BY ==ACCT-STATUS==") +
                        Line("                           ==(SCRN)== BY ==ACSTAT==") +
                        Line("                           ==(MAP)== BY ==CACTUPA==.")))
        << run.Message();
    EXPECT_EQ(run.Message().find("Could not"), std::string::npos) << run.Message();
    const std::string text = run.Expanded();
    for (const char* replaced : {"   05  FLG-ACCT-STATUS-SW PIC X.\n", "       88  FLG-ACCT-STATUS-NOT-OK VALUE 'N'.\n",
                                 " IF FLG-ACCT-STATUS-NOT-OK\n", "     MOVE DFHRED TO ACSTATC OF CACTUPAO\n"})
        EXPECT_NE(text.find(replaced), std::string::npos) << replaced << "\n" << text;
    CQuarnIndexMap& map = run.pre.indexMap;
    ASSERT_TRUE(MapIsSound(map));
    EXPECT_EQ(Where(map, static_cast<int>(text.find("FLG-ACCT-STATUS-SW"))), "SETATTR.cpy:1:9");
    EXPECT_EQ(Where(map, static_cast<int>(text.find("-NOT-OK VALUE"))), "SETATTR.cpy:2:24");
    EXPECT_EQ(Where(map, static_cast<int>(text.find("FLG-ACCT-STATUS-NOT-OK\n"))), "SETATTR.cpy:3:9");
    EXPECT_EQ(Where(map, static_cast<int>(text.find("C OF CACTUPAO"))), "SETATTR.cpy:4:27");
}

TEST(CobolPreprocessor, PairedEditsChangeTheTextAsTheMap)
{
    quarn_test::TempDir dir;
    CQuarnIndexMap map;
    map.SetBasePath(dir.Base());
    ASSERT_EQ(map.Create(CStdPath(CStdString(dir.File("P.cbl"))), "ABCDEF"), "");
    CQuarnIndexMap member;
    member.SetBasePath(dir.Base());
    ASSERT_EQ(member.Create(CStdPath(CStdString(dir.File("M.cpy"))), "xy"), "");
    CCobolPreprocessor pre;
    CStdString text("ABCDEF");
    const struct
    {
        std::function<bool()> edit;
        const char* expected;
    } steps[] = {
        {[&] { return pre.InsertExpansion(map, text, 2, member); }, "ABxyCDEF"},
        {[&] { return pre.ReplaceByText(map, text, 0, 2, "Q"); }, "QxyCDEF"},
        {[&] { return pre.ReplaceByExpansion(map, text, 3, 2, member); }, "QxyxyEF"},
        {[&] { return pre.ReplaceByText(map, text, 5, 2, ""); }, "Qxyxy"},
    };
    for (const auto& step : steps)
    {
        ASSERT_TRUE(step.edit()) << step.expected;
        EXPECT_EQ(text.Str(), step.expected);
        EXPECT_EQ(map.GetExpText().Str(), step.expected);
    }
    // An edit the map refuses leaves the text as it was; an empty member
    // inserts nothing.
    EXPECT_FALSE(pre.ReplaceByText(map, text, 40, 1, "z"));
    CQuarnIndexMap empty;
    EXPECT_TRUE(pre.InsertExpansion(map, text, 1, empty));
    EXPECT_EQ(text.Str(), "Qxyxy");
    EXPECT_TRUE(MapIsSound(map));
}

TEST(CobolPreprocessor, CopybookLookupOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> files; // inc1/... and inc2/...
        const char* statement;
        const char* found; // path below the run directory, "" for none
    } cases[] = {
        {"name without extension wins", {"inc1/ABC", "inc1/ABC.cpy"}, "COPY abc.", "inc1/ABC"},
        {"earlier directory wins", {"inc1/ABC.cpy", "inc2/ABC"}, "COPY ABC.", "inc1/ABC.cpy"},
        {".cpy before .txt", {"inc1/ABC.txt", "inc1/ABC.cpy"}, "COPY ABC.", "inc1/ABC.cpy"},
        {".txt before .cbl", {"inc1/ABC.cbl", "inc1/ABC.txt"}, "COPY ABC.", "inc1/ABC.txt"},
        {".cbl before .cob", {"inc1/ABC.cob", "inc1/ABC.cbl"}, "COPY ABC.", "inc1/ABC.cbl"},
        {".cob before .dcl", {"inc1/ABC.dcl", "inc1/ABC.COB"}, "COPY ABC.", "inc1/ABC.COB"},
        {"a DCLGEN member with its own extension", {"inc1/DCLTYPE.dcl"}, "COPY DCLTYPE.", "inc1/DCLTYPE.dcl"},
        {"upper-case .DCL", {"inc2/DCLTYPE.DCL"}, "COPY DCLTYPE.", "inc2/DCLTYPE.DCL"},
        {"upper-case extension", {"inc1/ABC.CPY"}, "COPY ABC.", "inc1/ABC.CPY"},
        {"mixed case on disk", {"inc2/MyBook.Cpy"}, "COPY MYBOOK.", "inc2/MyBook.Cpy"},
        {"DD- is DDS-", {"inc1/DDS-CUST"}, "COPY DD-CUST.", "inc1/DDS-CUST"},
        {"DDR- is DDS-", {"inc1/DDS-CUST"}, "COPY DDR-CUST.", "inc1/DDS-CUST"},
        {"DDSR- is DDS-", {"inc1/DDS-CUST"}, "COPY DDSR-CUST.", "inc1/DDS-CUST"},
        {"-FORMAT gets an S", {"inc1/X-FORMATS.cpy"}, "COPY X-FORMAT.", "inc1/X-FORMATS.cpy"},
        {"own extension, without", {"inc1/X-FORMAT", "inc1/X-FORMAT.CPY"}, "COPY X-FORMAT.CPY.", "inc1/X-FORMAT"},
        {"own extension", {"inc1/X-FORMAT.CPY"}, "COPY X-FORMAT.CPY.", "inc1/X-FORMAT.CPY"},
        {"quoted name", {"inc1/ABC.cpy"}, "COPY 'abc'.", "inc1/ABC.cpy"},
        {"library", {"inc1/ABC.cpy", "inc2/LIB/ABC.cpy"}, "COPY ABC OF LIB.", "inc2/LIB/ABC.cpy"},
        {"library with IN", {"inc2/LIB/ABC.cpy"}, "COPY ABC IN LIB.", "inc2/LIB/ABC.cpy"},
        {"library that is no directory", {"inc2/ABC.cpy"}, "COPY ABC OF NOLIB.", "inc2/ABC.cpy"},
        {"library directory first", {"inc1/ABC.cpy", "inc2/LIB/ABC.cpy"}, "COPY ABC IN LIB.", "inc2/LIB/ABC.cpy"},
        {"names that leave the directories", {"src/ABC.cpy"}, "COPY '../src/ABC'.", ""},
        {"not there", {"inc1/ABD.cpy"}, "COPY ABC.", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CobolRun run;
        for (const std::string& file : c.files)
            run.Write(file, Line("    05 FROM-" + file.substr(0, 4) + " PIC X."));
        const bool ok = run.Run(Line(c.statement));
        if (*c.found == '\0')
        {
            EXPECT_FALSE(ok);
            EXPECT_NE(run.Message().find("Could not find '"), std::string::npos) << run.Message();
            EXPECT_NE(run.Expanded().find(c.statement), std::string::npos);
            continue;
        }
        EXPECT_TRUE(ok) << run.Message();
        CStdPath path;
        CStdString name;
        CStdString library;
        CCobolReplacementArray pairs;
        // The statement's names as the parse reads them, then the lookup.
        ASSERT_TRUE(run.pre.parser.Parse(CStdString((std::string(" ") + c.statement).c_str())));
        CRumaParseTree tree;
        run.pre.parser.GetParseTree(tree);
        run.pre.ParseCopyStatement(tree, tree.GetRoot(), name, library, pairs);
        ASSERT_TRUE(run.pre.FindCopybook(name, library, path));
        EXPECT_TRUE(path.IsEqual(CStdPath(run.File(c.found).c_str()))) << path.GetPath().Str();
        EXPECT_NE(run.Expanded().find("FROM-" + std::string(c.found).substr(0, 4)), std::string::npos);
    }
}

TEST(CobolPreprocessor, CopybooksAreFramedByCommentLines)
{
    CobolRun run;
    run.Write("inc2/LIB/A.cpy", Line("    05 A-FIELD PIC X."));
    run.Write("inc1/B.cpy", Line("    05 B-FIELD PIC X."));
    EXPECT_TRUE(run.Run(Line("    COPY A OF LIB.") + Line("    COPY B .") + Line("    COPY B  .  "))) << run.Message();
    EXPECT_EQ(run.Expanded(), "\n* COPYBOOK A.cpy OF LIB.\n     05 A-FIELD PIC X.\n\n* (COPYBOOK A.cpy OF LIB.)\n\n"
                              "\n* COPYBOOK B.cpy.\n     05 B-FIELD PIC X.\n\n* (COPYBOOK B.cpy.)\n\n"
                              "\n* COPYBOOK B.cpy.\n     05 B-FIELD PIC X.\n\n* (COPYBOOK B.cpy.)\n\n");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
}

TEST(CobolPreprocessor, CopyInCommentsAndLiteralsIsLeftAlone)
{
    CobolRun run;
    run.Write("inc1/A.cpy", Line("    05 A-FIELD PIC X."));
    const std::string program = Line("COPY A.", '*') + Line("    DISPLAY 'COPY A.'.") + Line("    COPY A.", 'D') +
                                Line("    MOVE COPY-A TO B.");
    EXPECT_TRUE(run.Run(program)) << run.Message();
    EXPECT_EQ(run.Expanded(), "*COPY A.\n     DISPLAY 'COPY A.'.\nD    COPY A.\n     MOVE COPY-A TO B.\n");
}

TEST(CobolPreprocessor, ReplacingPairsApplyToTheCopybookAndWhatItCopies)
{
    CobolRun run;
    run.Write("inc1/OUTER.cpy", Line("    05 (TAG)-KEY PIC X.") +
                                    Line("    COPY INNER REPLACING LEADING ==AM== BY ==OWN-==.") +
                                    Line("    05 XX-NAME PIC X."));
    run.Write("inc1/INNER.cpy", Line("    05 (TAG)-QTY PIC X. 05 AMT PIC 9."));
    EXPECT_TRUE(run.Run(Line("    COPY OUTER REPLACING ==(TAG)== BY ==WS-ACCT==,") +
                        Line("         LEADING ==XX-== BY ==YY-==") + Line("         ==AMT== BY ==INHERITED==.") +
                        Line("    05 XX-OWN PIC X. 05 AMT PIC 9.")))
        << run.Message();
    const std::string text = run.Expanded();
    // The tag is replaced inside the name, in the copybook and in the one it copies.
    EXPECT_NE(text.find("05 WS-ACCT-KEY PIC X."), std::string::npos) << text;
    EXPECT_NE(text.find("05 WS-ACCT-QTY PIC X."), std::string::npos) << text;
    EXPECT_NE(text.find("05 YY-NAME PIC X."), std::string::npos) << text;
    // Both the nested COPY's own pair and the inherited one match AMT at the
    // same place: the own pair comes first and wins.
    EXPECT_NE(text.find("05 OWN-T PIC 9."), std::string::npos) << text;
    EXPECT_EQ(text.find("INHERITED"), std::string::npos) << text;
    // The program's own text is not replaced.
    EXPECT_NE(text.find("05 XX-OWN PIC X. 05 AMT PIC 9."), std::string::npos) << text;
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
}

// Identifier operands of REPLACING may be qualified and subscripted, and
// numbers signed, on either side.
TEST(CobolPreprocessor, ReplacingOperandsOfSeveralWords)
{
    CobolRun run;
    run.Write("inc1/BOOK.cpy", Line("    MOVE A IN G (1) TO B. MOVE Z TO C OF D.") + Line("    MOVE +1 TO E."));
    EXPECT_TRUE(run.Run(Line("    COPY BOOK REPLACING A IN G (1) BY X OF Y (2)") + Line("         Z BY -000004.99") +
                        Line("         +1 BY F IN H.")))
        << run.Message();
    const std::string text = run.Expanded();
    EXPECT_NE(text.find("MOVE X OF Y (2) TO B."), std::string::npos) << text;
    EXPECT_NE(text.find("MOVE -000004.99 TO C OF D."), std::string::npos) << text;
    EXPECT_NE(text.find("MOVE F IN H TO E."), std::string::npos) << text;
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
}

TEST(CobolPreprocessor, ReplaceAppliesUpToTheNextReplace)
{
    CobolRun run;
    run.Write("inc1/A.cpy", Line("    MOVE OLD TO A."));
    const std::string program = Line("    MOVE OLD TO F0.") + Line("    REPLACE ==OLD== BY ==NEW==.") +
                                Line("    MOVE OLD TO F1.") + Line("    COPY A.") +
                                Line("    REPLACE ==OLD== BY ==MID== ==TO== BY ==INTO==.") +
                                Line("    MOVE OLD TO F2.") + Line("    REPLACE OFF.") + Line("    MOVE OLD TO F3.");
    EXPECT_TRUE(run.Run(program)) << run.Message();
    EXPECT_EQ(run.Expanded(), "     MOVE OLD TO F0.\n     \n     MOVE NEW TO F1.\n\n* COPYBOOK A.cpy.\n"
                              "     MOVE NEW TO A.\n\n* (COPYBOOK A.cpy.)\n\n     \n     MOVE MID INTO F2.\n"
                              "     \n     MOVE OLD TO F3.\n");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
}

TEST(CobolPreprocessor, CicsProgramsGetTheEibCopybook)
{
    const std::string head = Line("WORKING-STORAGE SECTION.") + Line("01 A PIC X.") + Line("PROCEDURE DIVISION.");
    const std::string cics = Line("    EXEC CICS RETURN END-EXEC.") + Line("    MOVE EIBCALEN TO A.");
    struct Case
    {
        const char* what;
        std::string program;
        bool inserted;
    } cases[] = {
        {"CICS and EIB", head + cics, true},
        {"lower case",
         Line("working-storage section.") + Line("    exec cics return end-exec.") + Line("    move eibcalen to a."),
         true},
        {"has the copybook", Line("WORKING-STORAGE SECTION.") + Line("    COPY    DFHEIBLC.") + cics, false},
        {"has the copybook in lower case", Line("WORKING-STORAGE SECTION.") + Line("    copy dfheiblc.") + cics, false},
        {"COPY without a blank before the name", head + Line("    DISPLAY 'COPYDFHEIBLC'.") + cics, true},
        {"no EIB", head + Line("    EXEC CICS RETURN END-EXEC."), false},
        {"no WORKING-STORAGE", Line("LINKAGE SECTION.") + cics, false},
        {"WORKING-STORAGE without SECTION.", Line("WORKING-STORAGE") + cics, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CobolRun run;
        run.Write("inc1/DFHEIBLC.cpy", Line("01 DFHEIBLK."));
        EXPECT_TRUE(run.Run(c.program)) << run.Message();
        const std::string text = run.Expanded();
        // The new line has a blank indicator, follows the line of SECTION.
        // and is expanded; a program that copies the block itself has it once.
        const std::string section = c.what[0] == 'l' ? "section." : "SECTION.";
        const bool bInserted =
            text.find(section + "\n\n\n* COPYBOOK DFHEIBLC.cpy.\n 01 DFHEIBLK.") != std::string::npos;
        EXPECT_EQ(bInserted, c.inserted) << text;
        const bool bOwnCopy = Count(c.program, "DFHEIBLC.") + Count(c.program, "dfheiblc.") > 0;
        EXPECT_EQ(Count(text, "* COPYBOOK DFHEIBLC.cpy."), c.inserted || bOwnCopy ? 1 : 0) << text;
        EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    }
}

TEST(CobolPreprocessor, SqlIncludeBringsInAMember)
{
    CobolRun run;
    run.Write("inc1/DCLCUST.cpy", Line("    EXEC SQL DECLARE CUST TABLE (ID INT) END-EXEC."));
    const std::string program = Line("    EXEC SQL INCLUDE SQLCA END-EXEC.") + Line("    EXEC SQL") +
                                Line("      INCLUDE DCLCUST") + Line("    END-EXEC.");
    EXPECT_TRUE(run.Run(program)) << run.Message();
    const std::string text = run.Expanded();
    // SQLCA is no member of the portfolio: the statement stays for the SQL grammar.
    EXPECT_EQ(text.find("     EXEC SQL INCLUDE SQLCA END-EXEC.\n"), 0u) << text;
    EXPECT_NE(text.find("* COPYBOOK DCLCUST.cpy.\n     EXEC SQL DECLARE CUST"), std::string::npos) << text;
    EXPECT_EQ(text.find("INCLUDE DCLCUST"), std::string::npos) << text;
    // A DCLGEN member kept with an extension of its own.
    run.Write("inc2/DCLTYPE.dcl", Line("    EXEC SQL DECLARE TYPE TABLE (ID INT) END-EXEC."));
    EXPECT_TRUE(run.Run(Line("    EXEC SQL INCLUDE DCLTYPE END-EXEC."))) << run.Message();
    EXPECT_NE(run.Expanded().find("* COPYBOOK DCLTYPE.dcl.\n     EXEC SQL DECLARE TYPE"), std::string::npos)
        << run.Expanded();
    // A member that is missing is reported like a copybook.
    EXPECT_FALSE(run.Run(Line("    EXEC SQL INCLUDE DCLNONE END-EXEC.")));
    EXPECT_NE(run.Message().find("Could not find 'DCLNONE'"), std::string::npos);
}

TEST(CobolPreprocessor, FailuresAreReportedAndTheProgramGoesOn)
{
    CobolRun run;
    run.Write("inc1/SELF.cpy", Line("    05 SELF-1 PIC X.") + Line("    COPY SELF.") + Line("    05 SELF-2 PIC X."));
    run.Write("inc1/PING.cpy", Line("    05 PING-1 PIC X.") + Line("    EXEC SQL INCLUDE PONG END-EXEC."));
    run.Write("inc1/PONG.cpy", Line("    COPY PING.") + Line("    05 PONG-1 PIC X."));
    run.Write("inc1/BAD.cpy", Line("    05 BAD-1 PIC X.") + Line("    COPY SELF"));
    run.Write("inc1/OK.cpy", Line("    05 OK-1 PIC X."));
    const std::string program = Line("    COPY SELF.") + Line("    COPY MISSING.") + Line("    COPY PING.") +
                                Line("    COPY BAD.") + Line("    COPY OK.") + Line("    COPY OK.") +
                                Line("    COPY BAD.");
    EXPECT_FALSE(run.Run(program));
    const std::string message = run.Message();
    const std::string text = run.Expanded();
    const std::string self = run.File("inc1/SELF.cpy");
    // A copybook that copies itself: reported once, the inner COPY becomes
    // nothing, the rest of the copybook is there.
    const std::string circular =
        "Possible circular inclusion of '" + CStdPath(self.c_str()).GetHostText().Str() + "' ('PROG.cbl')!\n";
    EXPECT_NE(message.find(circular), std::string::npos) << message;
    EXPECT_EQ(message.find(circular), message.rfind(circular));
    EXPECT_NE(text.find("SELF-1 PIC X.\n\n     05 SELF-2"), std::string::npos) << text;
    // A circle through EXEC SQL INCLUDE is reported too.
    EXPECT_NE(message.find("Possible circular inclusion of '" +
                           CStdPath(run.File("inc1/PING.cpy").c_str()).GetHostText().Str()),
              std::string::npos)
        << message;
    // A missing copybook stays a COPY statement and is listed once.
    EXPECT_NE(message.find("Could not find 'MISSING' (included from '"), std::string::npos);
    EXPECT_NE(text.find("     COPY MISSING.\n"), std::string::npos);
    EXPECT_EQ(run.pre.GetMissing().GetSize(), 1);
    // A copybook that does not parse is used with its COPY unexpanded.
    EXPECT_NE(message.find("Parsing failed on '" + CStdPath(run.File("inc1/BAD.cpy").c_str()).GetHostText().Str() +
                           "' ('PROG.cbl')!"),
              std::string::npos)
        << message;
    EXPECT_NE(text.find("BAD-1 PIC X.\n     COPY SELF\n"), std::string::npos) << text;
    // Copied twice in a row: expanded twice; a copybook whose expansion
    // failed is expanded again when it is copied again.
    EXPECT_EQ(Count(text, "OK-1 PIC X."), 2);
    EXPECT_EQ(Count(text, "BAD-1 PIC X."), 2);
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    // The result is written all the same (write-always is on).
    EXPECT_EQ(run.Read("src/PROG.exp"), text);
}

// A copybook that is not found is named with the file and the line of its
// COPY statement: in the program, over two lines, and in a copybook copied
// with a replacement that makes its text longer before the statement.
TEST(CobolPreprocessor, AMissingCopybookIsNamedWithItsFileAndLine)
{
    CobolRun run;
    run.Write("inc1/FOUND.cpy", Line("    05 F PIC X.") + Line("    COPY THREE."));
    const std::string program = Line("* one") + Line("    COPY ONE.") + Line("    01 A PIC X.") +
                                Line("    COPY TWO OF LIB") + Line("        REPLACING ==A== BY ==B==.") +
                                Line("    COPY FOUND REPLACING ==F== BY ==FFFFFFFFFFFF==.");
    EXPECT_FALSE(run.Run(program));
    const std::string source = CStdPath(run.File("src/PROG.cbl").c_str()).GetHostText().Str();
    const std::string found = CStdPath(run.File("inc1/FOUND.cpy").c_str()).GetHostText().Str();
    struct SCase
    {
        const char* name;
        const std::string& file;
        int line;
    };
    const SCase cases[] = {{"ONE", source, 2}, {"TWO", source, 4}, {"THREE", found, 2}};
    for (const SCase& c : cases)
    {
        const std::string warning = "Could not find '" + std::string(c.name) + "' (included from '" + c.file +
                                    "', line " + std::to_string(c.line) + ")\n";
        EXPECT_NE(run.Message().find(warning), std::string::npos) << warning << run.Message();
    }
    EXPECT_EQ(run.pre.GetMissing().GetSize(), 3);
    // Each statement stays in the text as written.
    EXPECT_NE(run.Expanded().find("COPY TWO OF LIB\n         REPLACING ==A== BY ==B==."), std::string::npos)
        << run.Expanded();
}

// An empty file has no text for an index map to stand on: an empty copybook
// expands to nothing, an empty program is not written, and both say so; the
// program's map stays sound.
TEST(CobolPreprocessor, EmptyFilesExpandToNothingAndSaySo)
{
    CobolRun run;
    run.Write("inc1/EMPTY.cpy", "");
    EXPECT_FALSE(run.Run(Line("    05 A PIC X.") + Line("    COPY EMPTY.") + Line("    05 B PIC X.")));
    const std::string empty = CStdPath(run.File("inc1/EMPTY.cpy").c_str()).GetPath().Str();
    EXPECT_EQ(run.Message(), "File '" + empty + "' is empty ('PROG.cbl')!\n");
    EXPECT_EQ(run.Expanded(), "     05 A PIC X.\n\n     05 B PIC X.\n");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    EXPECT_EQ(run.pre.GetErrorCount(), 0);

    std::filesystem::remove(run.File("src/PROG.exp"));
    EXPECT_FALSE(run.Run(""));
    EXPECT_NE(run.Message().find("PROG.cbl' is empty ('PROG.cbl')!"), std::string::npos) << run.Message();
    EXPECT_FALSE(std::filesystem::exists(run.File("src/PROG.exp")));
}

// A copybook copied again under the same pairs may take its earlier
// expansion, but what that expansion reported is reported for every copy.
TEST(CobolPreprocessor, ACopybookCopiedAgainReportsAgain)
{
    CobolRun run;
    run.Write("inc1/TAB.cpy", "\t05 TAB-1 PIC X.\n");
    run.Write("inc1/BAD.cpy", Line("    05 BAD-1 PIC X.") + Line("    COPY TAB"));
    EXPECT_FALSE(
        run.Run(Line("    COPY TAB.") + Line("    COPY BAD.") + Line("    COPY TAB.") + Line("    COPY BAD.")));
    EXPECT_EQ(run.pre.GetNotes().GetSize(), 2);
    EXPECT_EQ(Count(run.Message(), "Parsing failed on '"), 2) << run.Message();
    EXPECT_EQ(Count(run.Expanded(), "05 TAB-1 PIC X."), 2);
    EXPECT_EQ(Count(run.Expanded(), "05 BAD-1 PIC X."), 2);
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
}

TEST(CobolPreprocessor, AReplaceThatCannotBeParsedIsReported)
{
    CobolRun run;
    run.Write("inc1/A.cpy", Line("    REPLACE ==A== BY"));
    EXPECT_FALSE(run.Run(Line("    COPY A.") + Line("    MOVE A TO B.")));
    EXPECT_NE(run.Message().find("REPLACE statements are not applied!"), std::string::npos) << run.Message();
}

// A chain of copybooks thousands of levels deep (each copies the next) is
// given up at the nesting limit, before the recursion could exhaust the
// stack: one error names the program and the chain, nothing is written, and
// the next program is expanded as usual. A chain at the limit expands, and
// none of its levels is kept for reuse (each is copied once).
TEST(CobolPreprocessor, CopyChainsStopAtTheNestingLimit)
{
    const int limit = CQuarnPreprocessor::kMaxIncludeNesting;
    CobolRun run;
    const auto name = [](int level) {
        char text[16];
        std::snprintf(text, sizeof text, "C%04d", level % 10000);
        return std::string(text);
    };
    const int deep = 5000;
    for (int level = 1; level <= deep; ++level)
        run.Write("inc1/" + name(level) + ".cpy", Line("01 F" + name(level) + " PIC X.") +
                                                      (level < deep ? Line("    COPY " + name(level + 1) + ".") : ""));
    EXPECT_FALSE(run.Run(Line("    COPY C0001.")));
    std::string chain = "PROG.cbl";
    for (int level = 1; level <= limit + 1; ++level)
        chain += " > " + name(level) + ".cpy";
    EXPECT_EQ(run.Message(), "Error: The expansion of 'PROG.cbl' stops: members nested more than " +
                                 std::to_string(limit) + " levels deep: " + chain + "; nothing is written for it.\n");
    EXPECT_EQ(run.pre.GetErrorCount(), 1);
    EXPECT_TRUE(run.pre.IsStopped());
    EXPECT_EQ(run.Read("src/PROG.exp"), "");

    // The end of a chain exactly as deep as the limit: expanded, nothing kept.
    EXPECT_TRUE(run.Run(Line("    COPY " + name(deep - limit + 1) + "."))) << run.Message();
    EXPECT_EQ(Count(run.Expanded(), "* COPYBOOK C"), limit);
    EXPECT_EQ(run.pre.GetKeptExpansionLength(), 0u);
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
}

// Copybooks that each copy the next one twice double the text with every
// level: the expansion is given up where the whole of what is being built
// would pass a limit (here lowered, so the test stays small), with the
// program and the chain named. A REPLACE or REPLACING that grows the text
// is held to the same limits.
TEST(CobolPreprocessor, ExpansionsThatOutgrowTheLimitsStop)
{
    // A hundred lines of thirty words A.
    std::string wide;
    for (int line = 0; line < 100; ++line)
        wide += Line("    A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A.");
    const std::string longText = std::string(30, 'X');
    struct Case
    {
        const char* what;
        int nMaxLength;
        int nMaxNodes;
        std::string program;
        const char* chain;
    } cases[] = {
        {"COPY bomb, text", 20000, 0, Line("    COPY B01."), "PROG.cbl > B01.cpy > B02.cpy > "},
        {"COPY bomb, index map", 0, 2000, Line("    COPY B01."), "PROG.cbl > B01.cpy > B02.cpy > "},
        {"REPLACE", 20000, 0, Line("    REPLACE ==A== BY ==" + longText + "==.") + wide, "PROG.cbl; "},
        {"COPY REPLACING", 20000, 0, Line("    COPY WIDE REPLACING ==A== BY ==" + longText.substr(0, 20) + "==."),
         "PROG.cbl > WIDE.cpy; "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CobolRun run;
        for (int level = 1; level <= 20; ++level)
        {
            char file[32];
            std::snprintf(file, sizeof file, "inc1/B%02d.cpy", level);
            char next[16];
            std::snprintf(next, sizeof next, "B%02d", level + 1);
            run.Write(file, level < 20
                                ? Line(std::string("COPY ") + next + ".") + Line(std::string("COPY ") + next + ".")
                                : Line("01 X PIC X."));
        }
        run.Write("inc1/WIDE.cpy", wide);
        run.pre.SetExpansionLimits(0, c.nMaxLength, c.nMaxNodes);
        EXPECT_FALSE(run.Run(c.program));
        const std::string message = run.Message();
        EXPECT_EQ(message.rfind("Error: The expansion of 'PROG.cbl' stops: the expanded text would pass ", 0), 0u)
            << message;
        EXPECT_NE(message.find(std::string(": ") + c.chain), std::string::npos) << message;
        EXPECT_EQ(run.pre.GetErrorCount(), 1);
        EXPECT_EQ(run.Read("src/PROG.exp"), "");
        // At no moment did the expansion hold more than the limit, an
        // expansion being put in counted with its copy.
        if (c.program.find("COPY B01") != std::string::npos)
        {
            const std::int64_t nHeld = c.nMaxLength > 0 ? run.pre.GetPeakHeldLength() : run.pre.GetPeakHeldNodes();
            const int nLimit = c.nMaxLength > 0 ? c.nMaxLength : c.nMaxNodes;
            EXPECT_LE(nHeld, nLimit);
            EXPECT_GT(nHeld, nLimit / 4);
        }
        // The next program, within the limits, is expanded.
        EXPECT_TRUE(run.Run(Line("    COPY B19."))) << run.Message();
        EXPECT_EQ(Count(run.Expanded(), "01 X PIC X."), 2);
    }
}

// A file that holds bytes no text file holds (NUL, other control
// characters) is refused with an error naming it: a program is given up, the
// COPY of such a copybook is replaced by nothing. Tabs, form feeds, CRLF line
// ends and Windows-1252 letters are text.
TEST(CobolPreprocessor, FilesThatAreNoTextAreRefused)
{
    std::string random;
    unsigned int seed = 12345;
    for (int i = 0; i < 600; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        random += static_cast<char>((seed >> 16) & 0xFF);
    }
    struct Case
    {
        const char* what;
        std::string copybook;
        bool refused;
    } cases[] = {
        {"random bytes", random, true},
        {"a NUL", Line("    05 A PIC X.") + std::string(1, '\0') + "\n", true},
        {"an escape", Line("    05 A PIC X VALUE '\x1B'."), true},
        {"a DEL", Line("    05 A PIC X VALUE '\x7F'."), true},
        {"tab, form feed, CRLF and Windows-1252",
         "000100\t05 A PIC X.\r\n\f\r\n" + Line("    05 B PIC X VALUE '\xE9\x80'."), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CobolRun run;
        run.Write("inc1/BOOK.cpy", c.copybook);
        const bool ok = run.Run(Line("    05 BEFORE PIC X.") + Line("    COPY BOOK.") + Line("    05 AFTER PIC X."));
        const std::string message = run.Message();
        EXPECT_EQ(ok, !c.refused) << message;
        EXPECT_EQ(run.pre.GetErrorCount(), c.refused ? 1 : 0) << message;
        if (!c.refused)
            continue;
        const std::string path = CStdPath(run.File("inc1/BOOK.cpy").c_str()).GetHostText().Str();
        EXPECT_EQ(message.rfind("Error: '" + path + "' is no text file (byte 0x", 0), 0u) << message;
        EXPECT_EQ(run.Expanded(), "     05 BEFORE PIC X.\n\n     05 AFTER PIC X.\n");
        EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    }
    // A program that is no text: given up, nothing written.
    CobolRun run;
    EXPECT_FALSE(run.Run(Line("    MOVE A TO B.") + std::string(1, '\x01')));
    EXPECT_NE(run.Message().find("' is no text file (byte 0x01 at line 2, column 1)"), std::string::npos)
        << run.Message();
    EXPECT_NE(run.Message().find("The expansion of 'PROG.cbl' stops: its file is no text: PROG.cbl;"),
              std::string::npos)
        << run.Message();
    EXPECT_EQ(run.Read("src/PROG.exp"), "");
}

// Column 7 marks the kind of a line. A character that no COBOL dialect gives
// a meaning there is an error naming the file and line; the line is still
// read as a comment line. The letters of the NIST suite's raw form (A, B, C
// mark its optional lines) are kept as they are.
TEST(CobolPreprocessor, IndicatorsWithoutAMeaningAreErrorsAtTheirLine)
{
    for (const char indicator : std::string(" -*/Dd$\fABC"))
    {
        SCOPED_TRACE(static_cast<int>(indicator));
        CobolRun run;
        EXPECT_TRUE(run.Run(Line("    MOVE A TO B.") + Line("    MOVE C TO D.", indicator))) << run.Message();
    }
    for (const char indicator : std::string("X1#.'\xE9\x0B"))
    {
        SCOPED_TRACE(static_cast<int>(indicator));
        CobolRun run;
        const bool bText = indicator != '\x0B';
        EXPECT_FALSE(run.Run(Line("    MOVE A TO B.") + Line("    MOVE C TO D.", indicator)));
        if (!bText)
            continue; // a vertical tab is no text: the file is refused before
        // The file as the host writes it.
        const std::string path = run.File("src/PROG.cbl");
        EXPECT_EQ(run.Message().rfind("Error: Line 2 of '" + path + "': the indicator area (column 7) holds ", 0), 0u)
            << run.Message();
        EXPECT_EQ(run.pre.GetErrorCount(), 1);
        EXPECT_NE(run.Expanded().find("\n" + std::string(1, indicator) + "    MOVE C TO D.\n"), std::string::npos);
    }
    // Many such lines: the first ones named, the rest counted.
    CobolRun run;
    std::string program;
    for (int line = 0; line < 25; ++line)
        program += Line("    GARBAGE", '%');
    EXPECT_FALSE(run.Run(program));
    EXPECT_EQ(run.pre.GetErrorCount(), CCobolPreprocessor::kMaxIndicatorErrors + 1);
    EXPECT_NE(run.Message().find("Error: 15 more lines of '" + run.File("src/PROG.cbl") + "' with"), std::string::npos)
        << run.Message();
}

TEST(CobolPreprocessor, ExpandedPositionsLeadBackToFileLineAndColumn)
{
    CobolRun run;
    run.Write("inc1/CUST.cpy",
              Line("    05 CUST-ID PIC 9.") + Line("    COPY ADDR OF LIB REPLACING ==:P:== BY ==CUST==."));
    run.Write("inc2/LIB/ADDR.cpy", "000100\t05 :P:-STREET PIC X.\r\n000200 ignored-sequence\r\n");
    const std::string program = Line("IDENTIFICATION DIVISION.") + Line("    MOVE 'A LONG") +
                                Line("    'LITERAL' TO X.", '-') + Line("    COPY CUST.") +
                                Line("    REPLACE ==X== BY ==Y==.") + Line("    MOVE X TO Z.");
    ASSERT_TRUE(run.Run(program)) << run.Message();
    CQuarnIndexMap& map = run.pre.indexMap;
    ASSERT_TRUE(MapIsSound(map));
    const std::string text = run.Expanded();
    struct Case
    {
        const char* word;
        const char* where;
    } cases[] = {
        {"IDENTIFICATION", "PROG.cbl:1:8"},
        {"LITERAL'", "PROG.cbl:3:13"}, // the continued literal
        {"CUST-ID", "CUST.cpy:1:15"},
        {"-STREET", "ADDR.cpy:1:14"}, // after the replaced :P: and the expanded tab
        {"CUST-STREET", "text"},      // the replacement text
        {"COPYBOOK ADDR.cpy OF LIB.", "text"},
        {"TO Z", "PROG.cbl:6:19"},
        {"Y TO Z", "text"}, // the REPLACE region
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        const size_t at = text.find(c.word);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(Where(map, static_cast<int>(at)), c.where);
    }
    // Every expanded position of a file lies on that file's line and column
    // with the same character; the map survives its file.
    CQuarnIndexMap loaded;
    loaded.SetBasePath(run.pre.pathBase);
    ASSERT_TRUE(loaded.Import(CStdPath(run.File("src/PROG.ixm").c_str()))) << loaded.GetMessage().Str();
    EXPECT_EQ(loaded.GetExpText().Str(), text);
    for (int p = 0; p < static_cast<int>(text.size()); ++p)
        ASSERT_EQ(Where(loaded, p), Where(map, p)) << p;
}

TEST(CobolPreprocessor, ClonesCarryTheSettings)
{
    CobolRun run;
    run.pre.SetRightMargin(20);
    run.pre.SetTabWidth(4);
    std::unique_ptr<CQuarnPreprocessor> clone(run.pre.Clone());
    auto* cobol = dynamic_cast<CCobolPreprocessor*>(clone.get());
    ASSERT_NE(cobol, nullptr);
    EXPECT_EQ(cobol->GetRightMargin(), 20);
    EXPECT_EQ(cobol->GetTabWidth(), 4);
    EXPECT_EQ(cobol->astrIncludeDirs.GetSize(), 2);
    run.pre.Reset();
    EXPECT_EQ(run.pre.GetRightMargin(), CCobolPreprocessor::kDefaultRightMargin);
    EXPECT_EQ(run.pre.GetTabWidth(), CCobolPreprocessor::kDefaultTabWidth);
}

TEST(CobolPreprocessor, TextScanning)
{
    const CStdString text("==A B== 'it''s' WORD. x");
    EXPECT_EQ(CCobolPreprocessor::SkipPseudoText(text, 0), 7);
    EXPECT_EQ(CCobolPreprocessor::SkipPseudoText(text, 1), 1);
    EXPECT_EQ(CCobolPreprocessor::SkipPseudoText(CStdString("==open"), 0), 6);
    EXPECT_EQ(CCobolPreprocessor::SkipBlanks(text, 7), 8);
    EXPECT_EQ(CCobolPreprocessor::SkipLiteral(text, 8), 15);
    EXPECT_EQ(CCobolPreprocessor::SkipLiteral(CStdString("'open"), 0), 5);
    EXPECT_EQ(CCobolPreprocessor::SkipWord(text, 16), 20);
    EXPECT_EQ(CCobolPreprocessor::SkipWord(text, 22), 23);
    EXPECT_EQ(CCobolPreprocessor::SkipBlanks(text, 99), 99);
}

// The programs of an expanded text as the grammar reads them: each begins
// with its IDENTIFICATION (or ID) DIVISION, a program begun before the one
// open has ended is nested in it, END PROGRAM ends the innermost open
// program of its name (and those in it); comments and literals hold no
// program. The programs of the top level cover the whole text.
TEST(CobolPreprocessor, ProgramsOfATextAreFoundByTheirWords)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string programs; // "name@start-end^parent" per program
    } cases[] = {
        {"one program", "*HEAD\n IDENTIFICATION DIVISION.\n PROGRAM-ID. A.\n", "A@0-48^-1"},
        {"a sequence",
         " ID DIVISION.\n PROGRAM-ID. A.\n END PROGRAM A.\n*TAIL\n IDENTIFICATION DIVISION.\n"
         " PROGRAM-ID. 'b'.\n",
         "A@0-52^-1 B@52-96^-1"},
        {"nested, END PROGRAM of the outer closes both",
         " IDENTIFICATION DIVISION.\n PROGRAM-ID. A.\n IDENTIFICATION DIVISION.\n PROGRAM-ID.\n     B IS COMMON.\n"
         " END PROGRAM A.\n",
         "A@0-115^-1 B@42-115^0"},
        {"GLOBAL marks the programs open where it stands",
         " ID DIVISION.\n PROGRAM-ID. A.\n ID DIVISION.\n PROGRAM-ID. B.\n 01 X GLOBAL.\n END PROGRAM B.\n"
         " ID DIVISION.\n PROGRAM-ID. C.\n END PROGRAM C.\n",
         "A@0-136^-1G B@30-90^0G C@90-136^0"},
        {"comments, literals and inline comments hold no program",
         " IDENTIFICATION DIVISION. PROGRAM-ID. A.\n*IDENTIFICATION DIVISION.\n DISPLAY 'END PROGRAM A'.\n"
         " MOVE 1 TO X *> ID DIVISION\n",
         "A@0-121^-1"},
        {"no program", " MOVE A TO B.\n", ""},
        {"EXIT PROGRAM is no end of one", " ID DIVISION. PROGRAM-ID. A.\n EXIT PROGRAM.\n*THE-END PROGRAM\n",
         "A@0-61^-1"},
        {"a PROGRAM-ID without its division", "*IDENTIFICATION DIVISION.\n PROGRAM-ID. A.\n", ""},
        {"a comment entry holds no program up to a line with something in area A",
         " ID DIVISION.\n PROGRAM-ID. A.\n REMARKS. SEE\n        ID DIVISION. PROGRAM-ID. B.\n ENVIRONMENT DIVISION.\n"
         " END PROGRAM A.\n",
         "A@0-119^-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Several programs need several headers.
        if (Count(c.programs, "@") > 1)
        {
            EXPECT_TRUE(CCobolPreprocessor::HasSeveralProgramHeaders(CStdString(c.text)));
        }
        std::string found;
        for (const SCobolProgramSpan& program : CCobolPreprocessor::FindPrograms(CStdString(c.text), true))
            found += (found.empty() ? "" : " ") + program.strName + "@" + std::to_string(program.iStart) + "-" +
                     std::to_string(program.iEnd) + "^" + std::to_string(program.iParent) +
                     (program.bGlobal ? "G" : "");
        EXPECT_EQ(found, c.programs);
    }
    EXPECT_FALSE(CCobolPreprocessor::HasSeveralProgramHeaders(
        CStdString(" IDENTIFICATION DIVISION.\n DATA DIVISION.\n MOVE ID TO X-DIVISION.\n")));
    EXPECT_TRUE(CCobolPreprocessor::HasSeveralProgramHeaders(CStdString(" id division.\n ID\n   DIVISION.\n")));
}

// A source that holds programs one after the other gives each program a
// text and a map of its own (the first under the source's name, the next
// ones numbered beside it), every position leading to its own line of the
// source; so does a nested program, unless GLOBAL stands in its nest: then
// it stays in the text of the program it is in.
TEST(CobolPreprocessor, ASequenceOfProgramsIsWrittenProgramByProgram)
{
    CobolRun run;
    run.Write("inc1/SUBREC.cpy", Line("01 SUB-REC PIC X."));
    const std::string first = Line("IDENTIFICATION DIVISION.") + Line("PROGRAM-ID. FIRST.") +
                              Line("PROCEDURE DIVISION.") + Line("    CALL 'SECOND'.") + Line("END PROGRAM FIRST.");
    const std::string second =
        Line("IDENTIFICATION DIVISION.") + Line("PROGRAM-ID. SECOND.") + Line("DATA DIVISION.") +
        Line("WORKING-STORAGE SECTION.") + Line("    COPY SUBREC.") + Line("PROCEDURE DIVISION.") +
        Line("    CALL 'INNER'.") + Line("IDENTIFICATION DIVISION.") + Line("PROGRAM-ID. INNER.") +
        Line("PROCEDURE DIVISION.") + Line("    GOBACK.") + Line("END PROGRAM INNER.") + Line("END PROGRAM SECOND.");
    const std::string third = Line("IDENTIFICATION DIVISION.") + Line("PROGRAM-ID. THIRD.") + Line("DATA DIVISION.") +
                              Line("WORKING-STORAGE SECTION.") + Line("01 G PIC X GLOBAL.") +
                              Line("PROCEDURE DIVISION.") + Line("    GOBACK.") + Line("IDENTIFICATION DIVISION.") +
                              Line("PROGRAM-ID. KEPT.") + Line("PROCEDURE DIVISION.") + Line("    MOVE 'K' TO G.") +
                              Line("END PROGRAM KEPT.") + Line("END PROGRAM THIRD.");
    run.Write("src/PROG.cbl", first + second + third);
    CStdPath source(run.File("src/PROG.cbl").c_str());
    ASSERT_TRUE(run.pre.Preprocess(source, CStdPath(run.File("src/PROG.exp").c_str()),
                                   CStdPath(run.File("src/PROG.ixm").c_str())))
        << run.Message();
    // The preprocessor keeps the whole source's map (the include reports).
    const std::string whole = run.Expanded();
    EXPECT_NE(whole.find("PROGRAM-ID. THIRD."), std::string::npos);
    struct Case
    {
        const char* file;
        const char* begins;
        int line; // of its first line in the source
        std::vector<std::string> has, lacks;
    } cases[] = {
        {"PROG", " IDENTIFICATION DIVISION.\n PROGRAM-ID. FIRST.", 1, {"END PROGRAM FIRST."}, {"SECOND.", "THIRD"}},
        {"PROG~2",
         " IDENTIFICATION DIVISION.\n PROGRAM-ID. SECOND.",
         6,
         {"SUB-REC", "CALL 'INNER'.\n END PROGRAM SECOND.\n"},
         {"FIRST", "PROGRAM-ID. INNER.", "GOBACK", "THIRD"}},
        // A nested program without GLOBAL in its nest is a program of its own.
        {"PROG~3", " IDENTIFICATION DIVISION.\n PROGRAM-ID. INNER.", 13, {"END PROGRAM INNER."}, {"SECOND"}},
        // One with GLOBAL stays in the program it is in.
        {"PROG~4",
         " IDENTIFICATION DIVISION.\n PROGRAM-ID. THIRD.",
         19,
         {"GLOBAL", "PROGRAM-ID. KEPT.", "END PROGRAM THIRD."},
         {"FIRST", "SECOND", "INNER"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string text = run.Read(std::string("src/") + c.file + ".exp");
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
        for (const std::string& part : c.has)
            EXPECT_NE(text.find(part), std::string::npos) << part;
        for (const std::string& part : c.lacks)
            EXPECT_EQ(text.find(part), std::string::npos) << part;
        CQuarnIndexMap loaded;
        loaded.SetBasePath(run.pre.pathBase);
        ASSERT_TRUE(loaded.Import(CStdPath(run.File(std::string("src/") + c.file + ".ixm").c_str())))
            << loaded.GetMessage().Str();
        EXPECT_TRUE(MapIsSound(loaded));
        EXPECT_EQ(loaded.GetExpText().Str(), text);
        EXPECT_EQ(Where(loaded, 1), "PROG.cbl:" + std::to_string(c.line) + ":8");
    }
    EXPECT_EQ(Where(run.pre.indexMap, 1), "PROG.cbl:1:8");
    EXPECT_FALSE(std::filesystem::exists(run.File("src/PROG~5.exp")));
}

} // namespace

// The exact bytes of the expanded text and of the index map file for a
// program with nested COPY REPLACING (the same member copied under other
// pairs, a member copied twice, a copybook in a library folder) and REPLACE
// statements, kept in data/pinned/. They stay the same for a second program
// on the same preprocessor (what it keeps between files changes nothing) and
// for a clone (which shares the run's caches).
TEST(CobolPreprocessor, ExpandedTextAndMapBytesArePinned)
{
    CobolRun run;
    run.Write("inc1/OUTER.cpy", Line("    05 (TAG)-KEY PIC X.") +
                                    Line("    COPY INNER REPLACING LEADING ==AM== BY ==OWN-==.") +
                                    Line("    05 XX-NAME PIC X.") + Line("    COPY INNER."));
    run.Write("inc1/INNER.cpy", Line("    05 (TAG)-QTY PIC X. 05 AMT PIC 9.") + Line("    COPY ADDR OF LIB."));
    run.Write("inc2/LIB/ADDR.cpy", "000100\t05 XX-STREET PIC X.\r\n000200 05 OLD-CITY PIC X.      TRAILING\r\n");
    const std::string program =
        Line("IDENTIFICATION DIVISION.") + Line("DATA DIVISION.") + Line("    REPLACE ==OLD-CITY== BY ==TOWN==.") +
        Line("    COPY OUTER REPLACING ==(TAG)== BY ==WS-ACCT==,") + Line("         LEADING ==XX-== BY ==YY-==") +
        Line("         ==AMT== BY ==INHERITED==.") + Line("* A COMMENT NAMING COPY OUTER.", '*') +
        Line("    COPY INNER REPLACING TRAILING ==-QTY== BY ==-COUNT==.") +
        Line("    REPLACE ==PIC X== BY ==PIC Y== ==TOWN== BY ==VILLAGE==.") + Line("    COPY OUTER.") +
        Line("    MOVE 'A LONG") + Line("    'LITERAL' TO OLD-CITY.", '-') + Line("    REPLACE OFF.") +
        Line("    COPY INNER.");
    const std::string dir = MIGRIX_TEST_DATA "/pinned/";
    const std::string wantText = migrix_test::ReadBytes(dir + "PROG.exp");
    const std::string wantMap = migrix_test::ReadBytes(dir + "PROG.ixm");
    ASSERT_FALSE(wantText.empty());
    ASSERT_FALSE(wantMap.empty());

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(run.Run(program)) << run.Message();
        EXPECT_EQ(run.Read("src/PROG.exp"), wantText);
        EXPECT_TRUE(run.Read("src/PROG.ixm") == wantMap) << "index map bytes differ";
        EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    }
    std::unique_ptr<CQuarnPreprocessor> clone(run.pre.Clone());
    CStdPath source(run.File("src/PROG.cbl").c_str());
    ASSERT_TRUE(clone->Preprocess(source, CStdPath(run.File("src/CLONE.exp").c_str()),
                                  CStdPath(run.File("src/CLONE.ixm").c_str())))
        << clone->GetMessage().Str();
    EXPECT_EQ(run.Read("src/CLONE.exp"), wantText);
    EXPECT_TRUE(run.Read("src/CLONE.ixm") == wantMap) << "index map bytes differ";
}

// The case-blind search of the preprocessor's pre-scans, against a plain
// search over every start: words led by blanks, starts inside the text, ends.
TEST(CobolText, FindNoCaseFindsTheFirstOccurrence)
{
    const auto reference = [](const std::string& text, const std::string& word, size_t start) {
        for (size_t i = start; i + word.size() <= text.size(); ++i)
        {
            size_t k = 0;
            while (k < word.size() && cobol_text::Upper(text[i + k]) == word[k])
                ++k;
            if (k == word.size())
                return static_cast<int>(i);
        }
        return -1;
    };
    const char* texts[] = {" CICS", "cics EIB", "  x cIcS  eib.", "WORKING-STORAGE SECTION.", "ab", "", "C", " C"};
    const char* words[] = {" CICS", " EIB", "CICS", "SECTION.", "  C", " ", "B"};
    for (const char* text : texts)
    {
        for (const char* word : words)
        {
            for (size_t start = 0; start <= std::string(text).size(); ++start)
            {
                SCOPED_TRACE(std::string(text) + "|" + word + "|" + std::to_string(start));
                EXPECT_EQ(cobol_text::FindNoCase(text, word, start), reference(text, word, start));
            }
        }
    }
    EXPECT_EQ(cobol_text::FindNoCase("      CICS", " CICS"), 5);
    EXPECT_EQ(cobol_text::FindNoCase("CICS CICS", " CICS", 1), 4);
}
