// The "Cobol" grammar: golden trees of the shapes the COBOL model is built
// from (production/0.1 - Grammars/Cobol-shapes.md), syntax errors with their
// source positions, and the sample portfolio's programs.
#include "languages/cobol/CobolKeptCopy.h"
#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolParser.h"
#include "model/hyper/TorvaMdlInterpreter.h"

#include "tests/preprocessor/QuarnTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A model of the parse tree, as the model job builds it; "" when it passes
// the consistency check and the MDL validation, else what failed.
std::string ModelFindings(const CRumaParseTree& tree, const std::string& path, CCobolModel& model)
{
    // The caller owns the model and gets it back filled even when there are findings, so a test
    // can check for "" first and then go on reading or changing the same model.
    model.CreateFromParser(tree, 0, CStdString(path.c_str()), true);
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray objects;
    CTorvaModel::CStringArray messages;
    std::string out;
    // The messages are read only when the check says no, one to a line. The fatal array is not
    // looked at, so a message makes the result non-empty whether its entry there is set or not.
    if (!model.IsConsistent(fatal, objects, messages))
        for (int i = 0; i < messages.GetSize(); ++i)
            out += messages[i].Str() + "\n";
    // The definition is loaded afresh on each call. When that fails, the reason is returned as a
    // finding behind the consistency messages gathered so far, so a missing or unreadable
    // Cobol.mdl makes the calling test fail instead of skipping the validation.
    CTorvaMdlInterpreter mdl;
    if (!mdl.Init() || !mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/Cobol.mdl")))
        return out + "MDL: " + mdl.GetMessage().Str();
    // The validation runs even when the consistency check has already left messages in out, so one
    // failing test can show both kinds of finding.
    if (!mdl.Validate(&model))
        out += "MDL validation: " + mdl.GetMessage().Str();
    return out;
}

// A dump (depth x 3 blanks, label) as one line: "label(child child)".
std::string Compact(const std::string& dump)
{
    // Each pair is the depth and label of one dump line. "a\n   b\n   c\n" becomes (0, a), (1, b),
    // (1, c) and comes out as "a(b c)". Splitting comes first because the second loop must look
    // one line ahead to know whether a label has children.
    std::vector<std::pair<int, std::string>> lines;
    size_t pos = 0;
    while (pos < dump.size())
    {
        // A last line without a line break ends at the end of the dump. pos then becomes size + 1,
        // which ends the loop.
        size_t end = dump.find('\n', pos);
        if (end == std::string::npos)
            end = dump.size();
        const std::string line = dump.substr(pos, end - pos);
        // The position of the first non-blank is also the number of leading blanks, so dividing by
        // 3 gives the depth: 6 blanks are depth 2. A line of blanks alone has no such position and
        // is dropped.
        const size_t text = line.find_first_not_of(' ');
        if (text != std::string::npos)
            lines.emplace_back(static_cast<int>(text / 3), line.substr(text));
        pos = end + 1;
    }
    std::string out;
    // The depths of the labels whose parenthesis is still open, innermost last. They grow strictly
    // from bottom to top, because a depth is pushed only after all entries at or above it are
    // popped.
    std::vector<int> open;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const int depth = lines[i].first;
        // A label closes every open one at its own depth or deeper. For a, b, c, d at depths 0, 1,
        // 2, 1 the stack is 0, 1 when d comes; the 1 is popped and the result is "a(b(c) d)".
        while (!open.empty() && open.back() >= depth)
        {
            out += ")";
            open.pop_back();
        }
        // A blank goes between siblings, but not before the first label and not right after an
        // opening parenthesis. The expected trees in the tests depend on exactly this spacing.
        if (!out.empty() && out.back() != '(')
            out += " ";
        out += lines[i].second;
        // Only a label followed by a deeper line opens a parenthesis, so a leaf such as stat::exit
        // stands without "()". A value is a child of its node in the dump, which is why a name
        // reads "name=!(PROG1)".
        if (i + 1 < lines.size() && lines[i + 1].first > depth)
        {
            out += "(";
            open.push_back(depth);
        }
    }
    // Closes what is still open after the last line, one parenthesis for each remaining depth.
    out.append(open.size(), ')');
    return out;
}

// Fixture whose tests share one parser, so the grammar is loaded once for the suite and not once
// for each test. The helpers are static and return text instead of asserting: a parse failure
// becomes a string beginning with "ERROR", which shows up in the failed comparison. Each helper
// parses into a tree of its own, so nothing but the parser outlives a call.
class CobolGrammar : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The list of copybook folders is empty because
    // the fixture's tests hand over text through ParseText that is already expanded. When Init
    // fails, the parser's own message is printed.
    static void SetUpTestSuite()
    {
        s_parser = new CCobolParser();
        ASSERT_TRUE(s_parser->Init(MIGRIX_GRAMMAR_DIR, CStdArray<CStdString>())) << s_parser->GetMessage();
    }
    // Clearing the pointer keeps a deleted parser from being reached through the static member
    // after the suite has ended.
    static void TearDownTestSuite()
    {
        delete s_parser;
        s_parser = nullptr;
    }

    // The whole tree of an expanded text, compact; "ERROR <message>" when it
    // does not parse.
    static std::string Tree(const std::string& text)
    {
        // The tree and the error live only for this call; what leaves it is the text. A test that
        // needs the tokens or a model of the same source has to parse it again itself.
        CRumaParseTree tree;
        SCobolSyntaxError error;
        if (!s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error))
            return "ERROR " + error.Format();
        // With -1 as the node the dump covers the tree from its root, so the result begins with
        // "source(". Below passes a node instead and gets that node with the siblings after it.
        return Compact(tree.Dump(-1, 0).Str());
    }
    // The nodes below the first node of that name (and their siblings).
    static std::string Below(const std::string& text, const std::string& name, bool bSkipName)
    {
        // Looks for the first node of the given name in source order, with an explicit stack in
        // place of recursion, and dumps its children. The name must match the node's full name, a
        // trailing colon included: "#paragraph:" finds a paragraph, "#paragraph" would not.
        CRumaParseTree tree;
        SCobolSyntaxError error;
        if (!s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error))
            return "ERROR " + error.Format();
        std::vector<int> stack{tree.GetRoot()};
        while (!stack.empty())
        {
            const int node = stack.back();
            stack.pop_back();
            // Child and sibling are pushed without a look at whether they exist; -1 stands for
            // none and is dropped here.
            if (node == -1)
                continue;
            if (tree.GetNodeName(node).Str() == name)
            {
                // With bSkipName the first child is stepped over, which for a paragraph is its
                // name. From "#paragraph:(name=!(P1) stat::exit)" the result is "stat::exit".
                // Without it the first child is kept, as a section::working-storage begins with an
                // entry at once.
                int first = tree.FirstChild(node);
                if (bSkipName && first != -1)
                    first = tree.NextSibling(first);
                // A node without children, or with nothing after its name, gives "". This differs
                // from the "NO ..." below, which says the node itself was not found.
                return first == -1 ? std::string() : Compact(tree.Dump(first, 0).Str());
            }
            // The sibling goes on the stack before the child, so the child is popped first. The
            // walk is therefore parent, children, next sibling, and the first hit is the first one
            // in the source.
            stack.push_back(tree.NextSibling(node));
            stack.push_back(tree.FirstChild(node));
        }
        // A missing node yields a text that equals no expected tree, so a typing error in the node
        // name fails the test and shows the name that was looked for.
        return "NO " + name;
    }
    // "" when a model of the text's tree passes the consistency check and the
    // MDL validation, else the findings.
    static std::string ModelOf(const std::string& text)
    {
        CRumaParseTree tree;
        SCobolSyntaxError error;
        if (!s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error))
            return "ERROR " + error.Format();
        // The model is built from a tree that was just parsed without error; a parse failure is
        // returned before this point and so never looks like a finding of the model.
        CCobolModel model;
        return ModelFindings(tree, "C:\\src\\TEST.cbl", model);
    }
    static std::string StatementProgram(const std::string& sentence)
    {
        return " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n PROCEDURE DIVISION.\n P1.\n" + sentence + "\n";
    }
    static std::string EntryProgram(const std::string& entries)
    {
        return " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n" + entries +
               "\n";
    }
    // The statements of one paragraph holding the sentence text.
    static std::string Statements(const std::string& sentence)
    {
        // The paragraph's name is skipped, so the expected texts begin with the first statement
        // and do not repeat "name=!(P1)".
        return Below(StatementProgram(sentence), "#paragraph:", true);
    }
    // The entries of a WORKING-STORAGE SECTION.
    static std::string Entries(const std::string& entries)
    {
        // The section has no name node in front of its entries, so nothing may be skipped here;
        // skipping would lose the first entry.
        return Below(EntryProgram(entries), "section::working-storage", false);
    }
    // Set by SetUpTestSuite and null before and after the suite. As all tests of the fixture use
    // the same object, errors left in it by one parse belong to the latest text only as long as no
    // other helper has been called.
    static CCobolParser* s_parser;
};

CCobolParser* CobolGrammar::s_parser = nullptr;

// One row of a table test. What the two texts hold depends on the test: entries, sentences or a
// single clause list on one side, and the matching part of the tree on the other. ConditionShapes
// expects just the condition of an IF, and the test of abbreviated conditions writes its result
// with commas, not in the form Compact gives.
struct Case
{
    const char* text;
    const char* tree;
};

// The frame around entries and statements. Divisions without content still leave a node, while the
// AUTHOR paragraph leaves none. Statements may stand directly below the division, below a section
// or below a paragraph, depending on which headers the text has.
TEST_F(CobolGrammar, ProgramFrameAndDivisions)
{
    // The periods matter here: A PERSON is comment text up to the next header. STOP RUN has no
    // paragraph before it, so its node is a direct child of division::procedure.
    EXPECT_EQ(Tree(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG1.\n AUTHOR. A PERSON.\n"
                   " ENVIRONMENT DIVISION.\n DATA DIVISION.\n PROCEDURE DIVISION.\n STOP RUN.\n"),
              "source(#program:(name=!(PROG1) division::identification division::environment division::data "
              "division::procedure:(stat::stop-run)))");
    // A PROGRAM-ID without its period; comment entries over several lines.
    EXPECT_EQ(Tree(" IDENTIFICATION DIVISION.\n PROGRAM-ID. P2\n AUTHOR. A (1) - B.\n   MORE TEXT.\n"
                   " PROCEDURE DIVISION.\n EXIT.\n"),
              "source(#program:(name=!(P2) division::identification division::procedure:(stat::exit)))");
    // A PROCESS card is no statement; DECLARATIVES hold their sections.
    EXPECT_EQ(Tree(" PROCESS APOST,NOSEQ\n ID DIVISION.\n PROGRAM-ID. D.\n PROCEDURE DIVISION.\n DECLARATIVES.\n"
                   " E1 SECTION.\n     USE AFTER STANDARD ERROR PROCEDURE ON F1.\n E1-P.\n     DISPLAY 'E'.\n"
                   " END DECLARATIVES.\n M SECTION.\n     EXIT.\n"),
              "source(#program:(name=!(D) division::identification division::procedure:(declaratives(#section:("
              "name=!(E1) stat::use(word=(AFTER) word=(STANDARD) word=(ERROR) word=(PROCEDURE) word=(ON) word=(F1)) "
              "#paragraph:(name=!(E1-P) stat::display(lit::string(string=('E')))))) "
              "#section:(name=!(M) stat::exit))))");
    // Nested programs stand inside their parent; the divisions are optional.
    EXPECT_EQ(Tree(" ID DIVISION.\n PROGRAM-ID. 'A'.\n PROCEDURE DIVISION.\n GOBACK.\n"
                   " IDENTIFICATION DIVISION.\n PROGRAM-ID. B IS COMMON.\n END PROGRAM B.\n END PROGRAM A.\n"),
              "source(#program:(name=!('A') division::identification division::procedure:(stat::go-back) "
              "#program:(name=!(B) division::identification)))");
}

// Covers the configuration and file-control parts in one program. The computer paragraphs keep
// what follows their name as plain words, whereas the SELECT clauses get nodes of their own.
TEST_F(CobolGrammar, EnvironmentDivision)
{
    // The four SELECTs differ in where ASSIGN stands and how the name is written: after the file
    // name for INFILE, after ORGANIZATION for F3, quoted for OUTFILE, without TO for F4. TO and
    // EXTERNAL leave no node, and a name with hyphens such as UT-S-F4DD stays whole.
    const std::string text =
        " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n ENVIRONMENT DIVISION.\n CONFIGURATION SECTION.\n"
        " SOURCE-COMPUTER. IBM-370 WITH DEBUGGING MODE.\n OBJECT-COMPUTER. X-1 MEMORY SIZE 8000 WORDS.\n"
        " SPECIAL-NAMES. C01 IS TOP-PAGE\n"
        "     DECIMAL-POINT IS COMMA.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n"
        "     SELECT INFILE ASSIGN TO INDD ORGANIZATION IS INDEXED\n       ACCESS MODE IS DYNAMIC\n"
        "       RECORD KEY IS IN-KEY FILE STATUS IS WS-FS.\n     SELECT OPTIONAL OUTFILE ASSIGN TO 'OUT'.\n"
        "     SELECT F3 ORGANIZATION IS LINE SEQUENTIAL ASSIGN TO EXTERNAL F3DD.\n     SELECT F4 ASSIGN UT-S-F4DD.\n";
    // The logical file of a SELECT is its ASSIGN name, wherever the clause
    // stands.
    EXPECT_EQ(Below(text, "division::environment", false),
              "section::configuration(source-computer(name=(IBM-370) word=(WITH) word=(DEBUGGING) word=(MODE)) "
              "object-computer(name=(X-1) word=(MEMORY) word=(SIZE) word=(8000) word=(WORDS)) "
              "special-names(word=(C01) word=(IS) word=(TOP-PAGE) decimal-point=(COMMA))) "
              "section::input-output(file::control(stat::select(file&(INFILE) #log-file(name=!(INDD)) "
              "organization=(indexed) access-mode=(dynamic) record-key(variable&(IN-KEY)) "
              "file-status(variable&(WS-FS))) stat::select(file&(OUTFILE) optional #log-file(name=!('OUT'))) "
              "stat::select(file&(F3) organization=(line-sequential) #log-file(name=!(F3DD))) "
              "stat::select(file&(F4) #log-file(name=!(UT-S-F4DD)))))");
    // The same text goes through the model as well, because a tree of the expected shape could
    // still break a rule of the model definition.
    EXPECT_EQ(ModelOf(text), "");
}

// The clauses of SELECT in their other forms; clauses the model does not
// keep are read and dropped.
TEST_F(CobolGrammar, SelectClauses)
{
    // Among what is read and dropped are the device word DISK after DD1, RESERVE 2 AREAS, PADDING
    // CHARACTER, RECORD DELIMITER and the second name after FILE STATUS: "FS1 FS2" leaves
    // file-status with FS1 alone. Clauses that are kept appear in source order, whether their
    // optional words are written or not. A qualified name, FS OF G, becomes op::access&> over both
    // names.
    const Case cases[] = {
        {"SELECT F1 ASSIGN TO DD1 DISK RESERVE 2 AREAS LINE SEQUENTIAL ACCESS SEQUENTIAL STATUS FS OF G.",
         "stat::select(file&(F1) #log-file(name=!(DD1)) organization=(line-sequential) access-mode=(sequential) "
         "file-status(op::access&>(variable&(FS) variable&(G))))"},
        {"SELECT F2 ASSIGN DD2 ORGANIZATION RELATIVE ACCESS RANDOM RELATIVE RK FILE STATUS IS FS1 FS2.",
         "stat::select(file&(F2) #log-file(name=!(DD2)) organization=(relative) access-mode=(random) "
         "relative-key(variable&(RK)) file-status(variable&(FS1)))"},
        {"SELECT F3 ASSIGN TO DD3 INDEXED RECORD K1 ALTERNATE RECORD KEY IS K2 WITH DUPLICATES\n"
         "     ALTERNATE RECORD K3 PADDING CHARACTER IS 'P' RECORD DELIMITER IS STANDARD-1 ACCESS MODE DYNAMIC.",
         "stat::select(file&(F3) #log-file(name=!(DD3)) organization=(indexed) record-key(variable&(K1)) "
         "alternate-record-key(variable&(K2) with-duplicates) alternate-record-key(variable&(K3)) access-mode=(dynamic))"},
        {"SELECT F4.", "stat::select(file&(F4))"},
        // A literal ASSIGN name as written; ORGANIZATION SEQUENTIAL is not
        // LINE SEQUENTIAL.
        {"SELECT F7 ASSIGN TO \"in.dat\" ORGANIZATION SEQUENTIAL.",
         "stat::select(file&(F7) #log-file(name=!(\"in.dat\")) organization=(sequential))"},
        // Two files on one device: two logical files of the same name.
        {"SELECT F5 ASSIGN TO PRINTER.\n SELECT F6 ASSIGN TO PRINTER.",
         "stat::select(file&(F5) #log-file(name=!(PRINTER))) stat::select(file&(F6) #log-file(name=!(PRINTER)))"},
    };
    for (const Case& c : cases)
    {
        // Prints the row's source text with any failure inside the loop. Without it a failed
        // comparison would show two trees but not which row they came from.
        SCOPED_TRACE(c.text);
        const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n ENVIRONMENT DIVISION.\n"
                                 " INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n " +
                                 std::string(c.text) + "\n";
        // Takes everything below file::control, so a row may hold more than one SELECT, as the one
        // with the two PRINTER files does.
        EXPECT_EQ(Below(text, "file::control", false), c.tree);
        EXPECT_EQ(ModelOf(text), "");
    }
}

// A COPY statement whose copybook the preprocessor did not find stays in
// the text as one comment token, c_kept_copy, from COPY to its period, so
// the parser reads past it wherever COBOL allows a COPY: the tree is the
// tree of the text without it, and the token holds the statement as
// written (OF or IN, REPLACING pairs of pseudo-text over two lines, of
// literals, words and integers, LEADING and TRAILING).
TEST_F(CobolGrammar, KeptCopyStatementsAreCommentTokensWhereverTheyStand)
{
    // One statement over four lines with a single period, its very last character. That matters
    // because the token ends at its period. The line breaks inside pseudo-text and between the
    // pairs check that the token is not cut at the end of a line.
    const std::string copy = "COPY C IN LIB REPLACING ==:P:== BY ==WS== 'X' BY \"Y\"\n     LEADING ==MOVE\n"
                             "  A== BY ====\n     TRAILING == -Z == BY Q 1 BY 2.";
    // The two constants are the shared beginnings of the programs below. Pieces are joined so that
    // the "@" marks fall behind headers, between clauses, between entries, inside an IF, and after
    // the last sentence.
    const char* const head = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n";
    const char* const env = " ENVIRONMENT DIVISION.\n CONFIGURATION SECTION.\n";
    // Each program with "@" where the COPY statement stands.
    const std::vector<std::string> programs = {
        std::string(head) + env + " SPECIAL-NAMES.\n     @\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n" +
            "     SELECT F ASSIGN TO 'F'.\n DATA DIVISION.\n",
        std::string(head) + env + " SPECIAL-NAMES.\n     @\n     DECIMAL-POINT IS COMMA.\n",
        std::string(head) + env + " SPECIAL-NAMES.\n     @\n DATA DIVISION.\n",
        std::string(head) + " ENVIRONMENT DIVISION.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n     @\n" +
            " DATA DIVISION.\n",
        std::string(head) + " ENVIRONMENT DIVISION.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n" +
            "     SELECT F ASSIGN TO 'F'.\n     @\n     SELECT G ASSIGN TO 'G'.\n I-O-CONTROL.\n     @\n" +
            " DATA DIVISION.\n",
        std::string(head) + " DATA DIVISION.\n WORKING-STORAGE SECTION.\n 01 A.\n     @\n   05 B PIC X.\n @\n",
        std::string(head) + " PROCEDURE DIVISION.\n P1.\n     IF A = 1\n       MOVE 1 TO A\n       @\n" +
            "       MOVE 2 TO B\n       @\n     END-IF\n     @\n     STOP RUN.\n     @\n P2. @\n",
    };
    // Each program is checked in three ways: its tree against the one of the text without the
    // marks, its model, and its tokens against the statement as written. The last program has five
    // marks, two of them inside an IF. There the token must swallow the period of the COPY, or
    // that period would end the IF before END-IF.
    for (const std::string& program : programs)
    {
        SCOPED_TRACE(program);
        std::string with = program;
        std::string without = program;
        int count = 0;
        // The search goes on behind the inserted statement, and count ends as the number of marks,
        // which is later compared with the number of tokens found.
        for (size_t at = with.find('@'); at != std::string::npos; at = with.find('@', at + copy.size()), ++count)
            with.replace(at, 1, copy);
        // The removed mark leaves no text behind, so the search goes on at the same position and
        // still sees a mark that directly follows.
        for (size_t at = without.find('@'); at != std::string::npos; at = without.find('@', at))
            without.replace(at, 1, "");
        const std::string tree = Tree(with);
        // Checked on its own, since Tree returns an error as text. If both texts failed in the
        // same way, the comparison after this would find two equal strings and pass.
        EXPECT_EQ(tree.rfind("ERROR", 0), std::string::npos) << tree;
        EXPECT_EQ(tree, Tree(without));
        EXPECT_EQ(ModelOf(with), "");
        // Tree has thrown its parse tree away, and with it the token list, so the text is parsed
        // once more to get at the tokens.
        CRumaParseTree parsed;
        SCobolSyntaxError error;
        ASSERT_TRUE(s_parser->ParseText(CStdString(with.c_str()), "TEST", parsed, error)) << error.Format();
        const std::vector<int> kept = FindKeptCopies(parsed.tokens);
        // An assertion and not an expectation, as the loop after it would check nothing if no
        // token had been found.
        ASSERT_EQ(static_cast<int>(kept.size()), count);
        for (const int token : kept)
            EXPECT_EQ(parsed.tokens.GetTokenText(token).Str(), copy);
    }
    // A COPY without its period is none: a syntax error on its line.
    EXPECT_EQ(Tree(EntryProgram(" COPY A\n 01 X PIC 9.\n")).rfind("ERROR TEST:5:", 0), 0U);
}

// The shapes of single data entries. They stay a flat list in source order whatever their levels
// say: 01 G and 05 H come out as siblings, and the nesting is left to the model.
TEST_F(CobolGrammar, DataDescriptionEntries)
{
    // Clauses keep the order in which they are written: "VALUE 1 PIC IS .99.." puts expr::init
    // before picture. In that picture only the last period is the separator, so ".99." remains. An
    // entry without a name is called FILLER, just as one that spells the word out. Short usage
    // names are written in full in the tree, COMP-3 as computational-3, and a usage without the
    // word USAGE, such as COMP-5, gives the same kind of node.
    const Case cases[] = {
        {" 01 WS-A PIC S9(4)V99 COMP-3 VALUE ZERO.",
         "#variable(name=!(WS-A) level=(01) picture=(S9(4)V99) type=(computational-3) expr::init(lit::constant(constant=(ZERO))))"},
        // Periods and commas inside a picture; the clause period stays outside.
        {" 05 A PICTURE IS ZZ,ZZ9.99-. 05 B PIC X.",
         "#variable(name=!(A) level=(05) picture=(ZZ,ZZ9.99-)) #variable(name=!(B) level=(05) picture=(X))"},
        // A picture ending in a period right before the separator period.
        {" 05 A PIC 9(3).. 05 B VALUE 1 PIC IS .99..",
         "#variable(name=!(A) level=(05) picture=(9(3).)) #variable(name=!(B) level=(05) "
         "expr::init(lit::integer(integer=(1))) picture=(.99.))"},
        {" 05 FILLER PIC X(3) VALUE 'ABC'. 05 PIC 9 USAGE IS BINARY.",
         "#variable(name=!(FILLER) level=(05) picture=(X(3)) expr::init(lit::string(string=('ABC')))) "
         "#variable(name=!(FILLER) level=(05) picture=(9) type=(binary))"},
        {" 88 OK VALUE '00' '02' THRU '04'.",
         "#variable(name=!(OK) level=(88) expr::init(lit::string(string=('00')) "
         "expr::interval(lit::string(string=('02')) lit::string(string=('04')))))"},
        // An INDEXED BY name is an entry of its own inside the table's OCCURS.
        {" 05 E OCCURS 5 TIMES INDEXED BY IX JX PIC X.",
         "#variable(name=!(E) level=(05) expr::occurs(lit::integer(integer=(5)) "
         "#variable(name=!(IX) property=(indexed)) #variable(name=!(JX) property=(indexed))) picture=(X))"},
        {" 05 E OCCURS 2 INDEXED IX.",
         "#variable(name=!(E) level=(05) expr::occurs(lit::integer(integer=(2)) #variable(name=!(IX) property=(indexed))))"},
        {" 05 E OCCURS 1 TO 20 DEPENDING ON N.",
         "#variable(name=!(E) level=(05) expr::occurs(expr::interval(lit::integer(integer=(1)) "
         "lit::integer(integer=(20))) depending(variable&(N))))"},
        {" 01 B REDEFINES A PIC X(2) COMP.",
         "#variable(name=!(B) level=(01) redefines(variable&(A)) picture=(X(2)) type=(computational))"},
        {" 77 C PIC 9 VALUE ALL '*' SIGN LEADING SEPARATE SYNC JUST RIGHT EXTERNAL GLOBAL.",
         "#variable(name=!(C) level=(77) picture=(9) expr::init(lit::constant(all lit::string(string=('*')))) "
         "sign(word=(LEADING) word=(SEPARATE)) synchronized justified external global)"},
        // The format words of ACCEPT FROM DATE and DAY are no reserved words.
        {" 01 YYYYMMDD PIC 9(8). 01 YYYYDDD PIC 9(7).",
         "#variable(name=!(YYYYMMDD) level=(01) picture=(9(8))) #variable(name=!(YYYYDDD) level=(01) picture=(9(7)))"},
        {" 01 P USAGE POINTER. 01 X COMP-5. 01 Y PACKED-DECIMAL. 01 Z INDEX.",
         "#variable(name=!(P) level=(01) type=(pointer)) #variable(name=!(X) level=(01) type=(computational-5)) "
         "#variable(name=!(Y) level=(01) type=(packed-decimal)) #variable(name=!(Z) level=(01) type=(index))"},
        {" 01 G.\n   05 H PIC X.", "#variable(name=!(G) level=(01)) #variable(name=!(H) level=(05) picture=(X))"},
        // A table's keys; a picture that ends in a comma before the period.
        {" 05 T OCCURS 9 ASCENDING KEY IS K1 K2 INDEXED BY IX. 05 E PIC 9,9,.",
         "#variable(name=!(T) level=(05) expr::occurs(lit::integer(integer=(9)) on-ascending-key(variable&(K1) "
         "variable&(K2)) #variable(name=!(IX) property=(indexed)))) #variable(name=!(E) level=(05) picture=(9,9,))"},
        {" 01 G.\n   05 H PIC X.\n   05 I PIC X.\n 66 R RENAMES H THRU I.",
         "#variable(name=!(G) level=(01)) #variable(name=!(H) level=(05) picture=(X)) "
         "#variable(name=!(I) level=(05) picture=(X)) #variable(name=!(R) level=(66) variable&(H) variable&(I))"},
    };
    for (const Case& c : cases)
    {
        // Names the failing entry text in the output, since many of the expected trees look alike.
        SCOPED_TRACE(c.text);
        // The tree is taken from the entries alone, while the model is built from the whole small
        // program around them; both use the same text from EntryProgram.
        EXPECT_EQ(Entries(c.text), c.tree);
        EXPECT_EQ(ModelOf(EntryProgram(c.text)), "");
    }
}

// The model nests the flat entries by level; an index entry between a table
// and its items does not cut them off from the table.
TEST_F(CobolGrammar, ModelNestsItemsBelowTablesWithIndexes)
{
    // Level 10 items follow a level 05 table with an index. In the flat list IX stands inside the
    // OCCURS of E and has no level, so it must not be taken for the item that F and G belong to.
    const std::string text =
        EntryProgram(" 01 T.\n 05 E OCCURS 5 INDEXED BY IX.\n 10 F PIC X.\n 10 G PIC X.\n 01 H PIC X.");
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error)) << error.Format();
    CCobolModel model;
    // Asserted, because the parents read below mean little in a model that has findings. The model
    // stays filled for the lookups that follow.
    ASSERT_EQ(ModelFindings(tree, "C:\\src\\TEST.cbl", model), "");
    // The name of the declaration holding the named item, "" for none.
    auto parentName = [&](const char* name) {
        // Walks through all objects of the model and stops at the first declaration of that name.
        // References to an item have the same symbol, "variable", so they are sorted out with
        // IsDeclaration.
        for (int id = 0; id < model.GetObjectCount(); ++id)
        {
            if (model.GetSymbolText(id).Str() != "variable" || !model.IsDeclaration(id) ||
                model.GetValueText(id).Str() != name)
                continue;
            // A parent that is no data item, such as the section, counts as none and gives "".
            // This is what the top-level item H must yield.
            const int parent = model.GetParent(id);
            return parent == -1 || model.GetSymbolText(parent).Str() != "variable" ? std::string()
                                                                                   : model.GetValueText(parent).Str();
        }
        // Returned when the item is not in the model at all, so a lost item cannot pass for one
        // that has no parent.
        return std::string("?");
    };
    // F and G have level 10, above the 05 of E, and go below it. H has level 01 again, which
    // closes both E and T.
    EXPECT_EQ(parentName("E"), "T");
    EXPECT_EQ(parentName("F"), "E");
    EXPECT_EQ(parentName("G"), "E");
    EXPECT_EQ(parentName("H"), "");
}

// The records of a file are siblings after its #file node, not children. Which file a record
// belongs to follows from the order alone: IN-REC1 and IN-REC2 stand between INFILE and SORTF,
// S-REC after SORTF.
TEST_F(CobolGrammar, FileSectionKeepsRecordsBesideTheirFile)
{
    // One FD with two records and one SD. The SD gives the same kind of node as the FD and is told
    // apart by type=(sort-description).
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n FILE SECTION.\n"
                             " FD INFILE RECORDING MODE IS F\n     LABEL RECORDS ARE STANDARD.\n"
                             " 01 IN-REC1 PIC X(80).\n 01 IN-REC2 PIC X(80).\n SD SORTF.\n 01 S-REC PIC X.\n";
    EXPECT_EQ(Below(text, "section::file", false),
              "#file(name=!(INFILE) recording-mode=(F) label-record=(STANDARD)) "
              "#variable(name=!(IN-REC1) level=(01) picture=(X(80))) "
              "#variable(name=!(IN-REC2) level=(01) picture=(X(80))) #file(name=!(SORTF) type=(sort-description)) "
              "#variable(name=!(S-REC) level=(01) picture=(X))");
}

// The FD clauses in their other forms; BLOCK, VALUE OF, LINAGE, ... are kept
// as their words, DATA RECORDS is read and dropped.
TEST_F(CobolGrammar, FileDescriptionClauses)
{
    // RECORD has three outcomes: one number for a fixed length, expr::interval for "20 TO 80", and
    // varying for the VARYING form. Of that last form the DEPENDING ON item is kept, but not the
    // bounds 1 and 80. LABEL RECORD and RECORDING have nodes of their own even when their optional
    // words are missing, so they can stand between clauses that are kept as words.
    const Case cases[] = {
        {"FD F1 BLOCK CONTAINS 10 RECORDS RECORD CONTAINS 80 CHARACTERS LABEL RECORD STANDARD\n"
         "     VALUE OF FILE-ID IS 'X' DATA RECORD IS R1.",
         "#file(name=!(F1) word=(BLOCK) word=(CONTAINS) word=(10) word=(RECORDS) record(integer=(80)) "
         "label-record=(STANDARD) word=(VALUE) word=(OF) word=(FILE-ID) word=(IS) word=('X'))"},
        {"FD F2 RECORD 20 TO 80 DATA RECORDS ARE R1 R2 LABEL RECORDS OMITTED REPORTS ARE RP1 RP2.",
         "#file(name=!(F2) record(expr::interval(integer=(20) integer=(80))) label-record=(OMITTED) report=(RP1))"},
        {"FD F3 RECORD IS VARYING IN SIZE FROM 1 TO 80 CHARACTERS DEPENDING ON RL\n"
         "     LINAGE IS 60 LINES WITH FOOTING AT 55 LINES AT TOP 2 RECORDING V.",
         "#file(name=!(F3) record(varying variable&(RL)) word=(LINAGE) word=(IS) word=(60) word=(LINES) word=(WITH) "
         "word=(FOOTING) word=(AT) word=(55) word=(LINES) word=(AT) word=(TOP) word=(2) recording-mode=(V))"},
        {"FD F4 IS EXTERNAL RECORD VARYING.", "#file(name=!(F4) word=(IS) word=(EXTERNAL) record(varying))"},
        {"SD F5 RECORD CONTAINS 12 DATA RECORD S1.", "#file(name=!(F5) type=(sort-description) record(integer=(12)))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A record follows the FD or SD under test, so the description is read in its usual
        // surroundings and the model has a complete file.
        const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n FILE SECTION.\n " +
                                 std::string(c.text) + "\n 01 R1 PIC X(80).\n";
        const std::string tree = Below(text, "section::file", false);
        // Cuts the record off again: what stands before the first " #variable(" is the file node.
        // References inside the file node are written "variable&(" without the "#", so they do not
        // end the cut too early. Without a match the whole text is compared.
        EXPECT_EQ(tree.substr(0, tree.find(" #variable(")), c.tree);
        EXPECT_EQ(ModelOf(text), "");
    }
}

// REPORT and COMMUNICATION sections: a CD keeps its clauses as words.
TEST_F(CobolGrammar, ReportAndCommunicationSectionsAreRead)
{
    // Four kinds of data section in one program, with a report that is named in the FD, described
    // in the REPORT SECTION and used by three statements.
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n FILE SECTION.\n"
                             " FD F2 REPORT IS R1.\n WORKING-STORAGE SECTION.\n 01 K PIC 9.\n"
                             " COMMUNICATION SECTION.\n CD C1 FOR INITIAL INPUT.\n 01 CREC PIC X(8).\n"
                             " REPORT SECTION.\n RD R1.\n 01 D1 TYPE IS DETAIL.\n   02 PIC 9(8) SOURCE IS K\n"
                             "      COLUMN NUMBER IS 1 LINE NUMBER IS PLUS 1.\n"
                             " PROCEDURE DIVISION.\n INITIATE R1. GENERATE D1. TERMINATE R1.\n";
    // The report's groups are children of its #report node, unlike the records after an FD or a
    // CD, which are siblings. The group of level 02 has no name and is entered as FILLER.
    EXPECT_EQ(Below(text, "division::data", false),
              "section::file(#file(name=!(F2) report=(R1))) section::working-storage(#variable(name=!(K) level=(01) "
              "picture=(9))) section::communication(#cd(name=!(C1) word=(FOR) word=(INITIAL) word=(INPUT)) "
              "#variable(name=!(CREC) level=(01) picture=(X(8)))) "
              "section::report(#report(name=!(R1) #report-group-description-entry(name=!(D1) level=(01) "
              "type=(detail)) #report-group-description-entry(name=!(FILLER) level=(02) picture=(9(8)) "
              "source(variable&(K)) column=(1) line=(1))))");
    // All three statements give a report& operand, also GENERATE, whose operand D1 is a group and
    // not the report itself.
    EXPECT_EQ(Below(text, "division::procedure:", false),
              "stat::initiate(report&(R1)) stat::generate(report&(D1)) stat::terminate(report&(R1))");
    // Here the references from the statements and the FD meet the report description in one model,
    // which the tests of single shapes do not cover.
    EXPECT_EQ(ModelOf(text), "");
}

// The communication statements keep their words, so a conversion reports
// each one where it stands instead of losing it.
TEST_F(CobolGrammar, CommunicationStatementsKeepTheirWords)
{
    // Five statements with their options. Everything after the verb is kept word by word, so C1
    // and CREC are plain words here and not references to the CD or the record.
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n"
                             " COMMUNICATION SECTION.\n CD C1 FOR OUTPUT.\n 01 CREC PIC X(8).\n"
                             " PROCEDURE DIVISION.\n ENABLE OUTPUT C1 WITH KEY 'K'. SEND C1 FROM CREC WITH EMI.\n"
                             " PURGE C1. DISABLE OUTPUT C1 KEY 'K'. RECEIVE C1 MESSAGE.\n";
    EXPECT_EQ(Below(text, "division::procedure:", false),
              "stat::enable(word=(OUTPUT) word=(C1) word=(WITH) word=(KEY) word=('K')) "
              "stat::send(word=(C1) word=(FROM) word=(CREC) word=(WITH) word=(EMI)) stat::purge(word=(C1)) "
              "stat::disable(word=(OUTPUT) word=(C1) word=(KEY) word=('K')) stat::receive(word=(C1) word=(MESSAGE))");
    EXPECT_EQ(ModelOf(text), "");
}

// A report description keeps what the producer writes back: CONTROL, PAGE
// with its limits, and the groups with their lines, columns, types,
// pictures, sources, sums and values; in the model the groups nest by level.
TEST_F(CobolGrammar, ReportDescriptions)
{
    // Two reports with seven groups between them. Some clauses are read without leaving a node:
    // LAST DETAIL 50, NEXT GROUP NEXT PAGE, UPON D1 and RESET ON FINAL. A new clause added to the
    // text needs its node, or its absence, in the expected tree below.
    const std::string text =
        " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
        " 01 K PIC 9.\n 01 A PIC 9(4).\n REPORT SECTION.\n"
        " RD R1 CONTROLS ARE FINAL K PAGE LIMITS ARE 60 LINES HEADING 1\n"
        "    FIRST DETAIL 5 LAST DETAIL 50 FOOTING 55.\n"
        " 01 TYPE IS PAGE HEADING.\n   05 LINE 1 COLUMN 10 PIC X(5) VALUE 'TITLE'.\n"
        " 01 D1 TYPE DE LINE NUMBER IS PLUS 1.\n   05 COLUMN NUMBER IS 2 PIC 9(4) SOURCE IS A.\n"
        " 01 TYPE CONTROL FOOTING K NEXT GROUP NEXT PAGE.\n   05 COLUMN 2 PIC 9(6) SUM A UPON D1 RESET ON FINAL.\n"
        " RD R2.\n 01 D2 TYPE DETAIL LINE NEXT PAGE.\n"
        " PROCEDURE DIVISION.\n P1.\n INITIATE R1 R2.\n";
    // In the tree the groups of a report are one flat list in source order, level 05 beside level
    // 01. The type word is normalised when written in full, DETAIL to detail, while the short DE
    // stays as it is.
    EXPECT_EQ(Below(text, "section::report", false),
              "#report(name=!(R1) control(lit::constant(constant=(FINAL)) variable&(K)) page(lines=(60) heading=(1) "
              "first-detail=(5) footing=(55)) "
              "#report-group-description-entry(name=!(FILLER) level=(01) type=(page-heading)) "
              "#report-group-description-entry(name=!(FILLER) level=(05) line=(1) column=(10) picture=(X(5)) "
              "expr::init(lit::string(string=('TITLE')))) "
              "#report-group-description-entry(name=!(D1) level=(01) type=(DE) line=(1)) "
              "#report-group-description-entry(name=!(FILLER) level=(05) column=(2) picture=(9(4)) "
              "source(variable&(A))) "
              "#report-group-description-entry(name=!(FILLER) level=(01) type=(control-footing) control(variable&(K))) "
              "#report-group-description-entry(name=!(FILLER) level=(05) column=(2) picture=(9(6)) "
              "sum(variable&(A)))) "
              "#report(name=!(R2) #report-group-description-entry(name=!(D2) level=(01) type=(detail) next-page))");
    // The text is parsed again because the model has to stay available for the checks after this;
    // ModelOf would return the findings alone.
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error)) << error.Format();
    CCobolModel model;
    ASSERT_EQ(ModelFindings(tree, "C:\\src\\TEST.cbl", model), "");
    // Each level-05 group stands below the level-01 group before it.
    const auto& groups = model.GetSymbolTable().GetUsers(CCobolModel::SYM_REPORT_GROUP);
    // Seven groups: the page heading, D1 and the control footing with one level 05 item each make
    // six, and D2 in the second report is the seventh. The count guards the comparison below
    // against groups that went missing.
    ASSERT_EQ(groups.GetSize(), 7);
    // Collects the symbol of each group's parent, a blank after each. A level 01 group has a
    // report above it and a level 05 group another group, so the two alternate for R1, and the
    // last "report" is the parent of D2.
    std::string nesting;
    for (int group : groups)
        nesting += model.GetSymbolText(model.GetParent(group)).Str() + " ";
    EXPECT_EQ(nesting, "report report-group-description-entry report report-group-description-entry report "
                       "report-group-description-entry report ");
    // INITIATE names the reports, linked to their descriptions.
    const int initiate = model.GetSymbolTable().GetUsers(
        model.GetSymbolTable().FindSymbol(CStdString("stat"), CStdString("initiate")))[0];
    // Goes over the operands R1 and R2 and follows each link. An operand that was bound to
    // something else, or to nothing of that kind, would not lead to an object with the report
    // symbol.
    for (int ref : model.GetObjectConst(initiate).GetSubObjects())
        EXPECT_EQ(model.GetSymbolId(model.GetLinkedObject(ref)), CCobolModel::SYM_REPORT);
}

// The order and nesting of what stands below the procedure division: its parameters, an ENTRY
// before the first section, then sections with or without paragraphs.
TEST_F(CobolGrammar, ProcedureDivisionFrame)
{
    // The second parameter is passed BY VALUE, yet both come out as the same parm-formal node. The
    // parameter of ENTRY has another shape, reference inside using.
    const std::string text =
        " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n PROCEDURE DIVISION USING LS-A BY VALUE LS-B.\n"
        " ENTRY 'E1' USING LS-A.\n S1 SECTION.\n P1.\n EXIT.\n P2.\n CONTINUE.\n"
        " S2 SECTION.\n MOVE 1 TO A.\n";
    // P1 and P2 belong to S1 because they follow its header. S2 has no paragraph, so its MOVE
    // stands directly below the section.
    EXPECT_EQ(Below(text, "division::procedure:", false),
              "parm-formal(variable&(LS-A)) parm-formal(variable&(LS-B)) "
              "#entry(name=!('E1') using(reference(variable&(LS-A)))) "
              "#section:(name=!(S1) #paragraph:(name=!(P1) stat::exit) #paragraph:(name=!(P2) stat::continue)) "
              "#section:(name=!(S2) stat::move(from(lit::integer(integer=(1))) to(variable&(A))))");
}

// One row for each statement or form of it. Every row is checked twice, as a tree and as a model,
// so a changed node name has to fit the model definition as well as this table.
TEST_F(CobolGrammar, StatementShapes)
{
    // Some shapes recur. NOT ON SIZE ERROR is the same exception node with an else inside. A WHEN
    // without statements has no code-block: WHEN 1 shares the block of WHEN 2. MERGE is a
    // stat::sort that ends in merge. In "(A + B) * -C ** 2" the power binds before the sign and
    // the sign before the product, so it reads multiply(add(A, B), negative(power(C, 2))). "A OF B
    // IN C (I, J + 1)" nests the qualifiers from the left and puts the subscripts outside.
    const Case cases[] = {
        {" MOVE B TO A C(1:2).",
         "stat::move(from(variable&(B)) to(variable&(A)) to(op::substring(variable&(C) lit::integer(integer=(1)) "
         "lit::integer(integer=(2)))))"},
        {" MOVE CORR G1 TO G2.", "stat::move(corresponding from(variable&(G1)) to(variable&(G2)))"},
        {" ADD A 1 TO C D ROUNDED.",
         "stat::add(add(variable&(A) lit::integer(integer=(1))) to(variable&(C)) to(variable&(D) rounded))"},
        {" ADD A B GIVING E ON SIZE ERROR CONTINUE NOT ON SIZE ERROR EXIT END-ADD.",
         "stat::add(add(variable&(A) variable&(B)) giving(variable&(E)) exception::size-error(code-block(stat::continue)) "
         "exception::size-error(else(code-block(stat::exit))))"},
        {" SUBTRACT 1 FROM A GIVING B.",
         "stat::subtract(subtract(lit::integer(integer=(1))) from(variable&(A)) giving(variable&(B)))"},
        {" MULTIPLY A BY B.", "stat::multiply(multiply(variable&(A)) by(variable&(B)))"},
        {" DIVIDE A INTO B GIVING C REMAINDER R.",
         "stat::divide(divide(variable&(A)) into(variable&(B)) giving(variable&(C)) remainder(variable&(R)))"},
        {" COMPUTE X Y ROUNDED = (A + B) * -C ** 2.",
         "stat::compute(expr::lhs(variable&(X)) expr::lhs(variable&(Y) rounded) expr::rhs(expr::multiply(expr::add(variable&(A) "
         "variable&(B)) expr::negative(expr::power(variable&(C) lit::integer(integer=(2)))))))"},
        {" IF A = 1 THEN DISPLAY 'X' ELSE IF B NEXT SENTENCE END-IF.",
         "stat::if(expr::equal(variable&(A) lit::integer(integer=(1))) then(code-block(stat::display(lit::string(string=('X'))))) "
         "else(code-block(stat::if(variable&(B) then(code-block(stat::next-sentence))))))"},
        {" EVALUATE X ALSO TRUE WHEN 1 WHEN 2 THRU 4 ALSO ANY CONTINUE WHEN OTHER EXIT END-EVALUATE.",
         "stat::evaluate(variable&(X) lit::constant(constant=(TRUE)) when(lit::integer(integer=(1))) "
         "when(expr::interval(lit::integer(integer=(2)) lit::integer(integer=(4))) lit::constant(constant=(ANY)) "
         "code-block(stat::continue)) when-other(code-block(stat::exit)))"},
        {" PERFORM P1 THRU P3. PERFORM S1 3 TIMES. PERFORM P2 IN S2 UNTIL A > 1.",
         "stat::perform(paragraph&(P1) through(paragraph&(P3))) stat::perform(paragraph&(S1) "
         "times(lit::integer(integer=(3)))) stat::perform(op::access&>(paragraph&(P2) section&(S2)) "
         "until(expr::greater-than(variable&(A) lit::integer(integer=(1)))))"},
        {" PERFORM WITH TEST AFTER UNTIL A CONTINUE END-PERFORM.",
         "stat::perform(perform::test(test=(AFTER)) until(variable&(A)) code-block(stat::continue))"},
        {" PERFORM VARYING I FROM 1 BY 1 UNTIL I > N AFTER J FROM 1 BY 1 UNTIL J > 2 EXIT END-PERFORM.",
         "stat::perform(varying(variable&(I) from(lit::integer(integer=(1))) by(lit::integer(integer=(1))) "
         "until(expr::greater-than(variable&(I) variable&(N)))) varying(variable&(J) from(lit::integer(integer=(1))) "
         "by(lit::integer(integer=(1))) until(expr::greater-than(variable&(J) lit::integer(integer=(2))))) "
         "code-block(stat::exit))"},
        {" CALL 'PGMA' USING A BY CONTENT B. CALL WS-PGM.",
         "stat::call(program&('PGMA') using(reference(variable&(A)) content(variable&(B)))) stat::call(variable&(WS-PGM))"},
        {" GO TO P9. STOP RUN. GOBACK.", "stat::goto(paragraph&(P9)) stat::stop-run stat::go-back"},
        {" OPEN INPUT F1 OUTPUT F2. CLOSE F1 F2.",
         "stat::open(usage=(input) file&(F1) usage=(output) file&(F2)) stat::close(file&(F1) file&(F2))"},
        {" READ F1 INTO WS-REC AT END MOVE 1 TO E NOT AT END CONTINUE END-READ.",
         "stat::read(file&(F1) into(variable&(WS-REC)) exception::at-end(code-block(stat::move(from(lit::integer(integer=(1))) "
         "to(variable&(E))))) exception::at-end(else(code-block(stat::continue))))"},
        {" WRITE OUT-REC FROM WS-REC AFTER ADVANCING 2 LINES.",
         "stat::write(variable&(OUT-REC) from(variable&(WS-REC)) after-advancing(lit::integer(integer=(2))))"},
        {" REWRITE R INVALID KEY CONTINUE END-REWRITE. DELETE F1 RECORD. START F1 KEY >= K.",
         "stat::rewrite(variable&(R) exception::invalid(code-block(stat::continue))) stat::delete(file&(F1)) "
         "stat::start(file&(F1) key(variable&(K) type=(greater-equal)))"},
        {" SET IX UP BY 1. SET FLAG-ON TO TRUE. SET ADDRESS OF L TO P.",
         "stat::set(variable&(IX) expr::up-by(lit::integer(integer=(1)))) stat::set(variable&(FLAG-ON) "
         "to(lit::constant(constant=(TRUE)))) stat::set(expr::address(variable&(L)) to(variable&(P)))"},
        {" INITIALIZE A B REPLACING NUMERIC DATA BY 0.",
         "stat::initialize(variable&(A) variable&(B) replacing(item(lit::constant(constant=(NUMERIC)) "
         "lit::integer(integer=(0)))))"},
        {" STRING A DELIMITED BY SIZE ' ' DELIMITED BY SPACE INTO B WITH POINTER P ON OVERFLOW CONTINUE END-STRING.",
         "stat::string(variable&(A) delimited(size) lit::string(string=(' ')) delimited(lit::constant(constant=(SPACE))) "
         "into(variable&(B)) pointer(variable&(P)) exception::overflow(code-block(stat::continue)))"},
        {" UNSTRING A DELIMITED BY ',' OR ALL SPACE INTO B C COUNT IN N TALLYING IN T END-UNSTRING.",
         "stat::unstring(variable&(A) delimited(lit::string(string=(',')) lit::constant(all constant=(SPACE))) "
         "into(variable&(B)) into(variable&(C) count(variable&(N))) tallying(variable&(T)))"},
        {" INSPECT A TALLYING N FOR ALL 'X' REPLACING LEADING ZERO BY SPACE.",
         "stat::inspect(variable&(A) tallying variable&(N) for lit::constant(all lit::string(string=('X'))) replacing "
         "leading lit::constant(constant=(ZERO)) by lit::constant(constant=(SPACE)))"},
        {" SEARCH ALL T AT END CONTINUE WHEN K(IX) = 1 EXIT END-SEARCH.",
         "stat::search(all variable&(T) exception::at-end(code-block(stat::continue)) "
         "when(expr::equal(op::array&[](variable&(K) variable&(IX)) lit::integer(integer=(1))) code-block(stat::exit)))"},
        {" DISPLAY 'A' B UPON CONSOLE. ACCEPT D FROM DATE. ACCEPT E.",
         "stat::display(lit::string(string=('A')) variable&(B) upon(word=(CONSOLE))) "
         "stat::accept(variable&(D) from(lit::constant(constant=(DATE)))) "
         "stat::accept(variable&(E))"},
        {" ACCEPT D FROM DATE YYYYMMDD. ACCEPT E FROM DAY YYYYDDD. MOVE YYYYMMDD TO D.",
         "stat::accept(variable&(D) from(lit::constant(constant=(DATE)) word=(YYYYMMDD))) stat::accept(variable&(E) "
         "from(lit::constant(constant=(DAY)) word=(YYYYDDD))) stat::move(from(variable&(YYYYMMDD)) to(variable&(D)))"},
        // A function without arguments, reference-modified.
        {" MOVE FUNCTION CURRENT-DATE(1:8) TO D. MOVE FUNCTION CURRENT-DATE(9:) TO T.",
         "stat::move(from(op::substring(function(name=(CURRENT-DATE)) lit::integer(integer=(1)) "
         "lit::integer(integer=(8)))) to(variable&(D))) stat::move(from(op::substring(function(name=(CURRENT-DATE)) "
         "lit::integer(integer=(9)))) to(variable&(T)))"},
        // TRIM's LEADING or TRAILING, with or without a comma before it.
        {" DISPLAY FUNCTION TRIM(A, TRAILING) FUNCTION TRIM(B LEADING).",
         "stat::display(function(name=(TRIM) variable&(A) lit::constant(constant=(TRAILING))) "
         "function(name=(TRIM) variable&(B) lit::constant(constant=(LEADING))))"},
        {" RELEASE S-REC FROM W. RELEASE S-REC.",
         "stat::release(variable&(S-REC) from(variable&(W))) stat::release(variable&(S-REC))"},
        {" EXEC SQL SELECT A INTO :B FROM T END-EXEC. EXEC CICS RETURN END-EXEC.",
         "exec-sql(sql-stat::select(select:(columns(#attribute(name=! ident&(A))) into(variable&(B)) from(table-item(#alias(name=! table&(T))))))) exec-cics(cics-stat::return)"},
        // SORT and MERGE: keys, USING and GIVING, the procedures in one block.
        {" SORT SF ON ASCENDING KEY K1 K2 DESCENDING K3 WITH DUPLICATES USING F1 F2 GIVING F3.",
         "stat::sort(file&(SF) on-ascending-key(variable&(K1) variable&(K2)) on-descending-key(variable&(K3)) "
         "with-duplicates using(file&(F1) file&(F2)) giving(file&(F3)))"},
        {" SORT SF ASCENDING K1 INPUT PROCEDURE IS P1 THRU P2 OUTPUT PROCEDURE P3.\n"
         " MERGE MF ON ASCENDING KEY K1 USING F1 F2 OUTPUT PROCEDURE P4.",
         "stat::sort(file&(SF) on-ascending-key(variable&(K1)) code-block(input(paragraph&(P1) "
         "through(paragraph&(P2))) output(paragraph&(P3)))) stat::sort(file&(MF) on-ascending-key(variable&(K1)) "
         "using(file&(F1) file&(F2)) code-block(output(paragraph&(P4))) merge)"},
        {" ALTER P1 TO PROCEED TO P2 P3 TO P4. STOP 'WAIT'. READ F1 NEXT RECORD AT END CONTINUE.\n"
         " CLOSE F1 WITH LOCK F2. DISPLAY A WITH NO ADVANCING.",
         "stat::alter(paragraph&(P1) to(paragraph&(P2)) paragraph&(P3) to(paragraph&(P4))) "
         "stat::stop-run(lit::string(string=('WAIT'))) stat::read(file&(F1) next "
         "exception::at-end(code-block(stat::continue))) stat::close(file&(F1) word=(WITH) word=(LOCK) file&(F2)) "
         "stat::display(variable&(A) no-advancing)"},
        {" MOVE A OF B IN C (I, J + 1) TO FUNCTION UPPER-CASE(X) LENGTH OF Y.",
         "stat::move(from(op::array&[](op::access&>(op::access&>(variable&(A) variable&(B)) variable&(C)) variable&(I) "
         "expr::add(variable&(J) lit::integer(integer=(1))))) to(function(name=(UPPER-CASE) variable&(X))) "
         "to(expr::length(variable&(Y))))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Rows with several sentences give several statements side by side, since the periods
        // themselves leave no node in the tree.
        EXPECT_EQ(Statements(c.text), c.tree);
        // The names in the rows have no declarations, so this also checks that the model accepts
        // references which lead nowhere.
        EXPECT_EQ(ModelOf(StatementProgram(c.text)), "");
    }
}

// Scope: a conditional statement without terminator takes every statement up
// to the period; ELSE and END-x belong to the nearest open statement.
TEST_F(CobolGrammar, ScopeTerminatorsAndNesting)
{
    // In the first row ELSE goes to the inner IF and the period closes both, so GOBACK stands
    // outside. In the second row END-IF closes the inner IF first; the ELSE then belongs to the
    // outer one, and GOBACK follows its END-IF without any period between them.
    const Case cases[] = {
        {" IF A IF B EXIT ELSE CONTINUE. GOBACK.",
         "stat::if(variable&(A) then(code-block(stat::if(variable&(B) then(code-block(stat::exit)) "
         "else(code-block(stat::continue)))))) stat::go-back"},
        {" IF A IF B EXIT END-IF ELSE CONTINUE END-IF GOBACK.",
         "stat::if(variable&(A) then(code-block(stat::if(variable&(B) then(code-block(stat::exit))))) "
         "else(code-block(stat::continue))) stat::go-back"},
        // NOT AT END after an imperative statement in AT END closes that statement.
        {" READ F AT END ADD 1 TO N NOT AT END EXIT.",
         "stat::read(file&(F) exception::at-end(code-block(stat::add(add(lit::integer(integer=(1))) to(variable&(N))))) "
         "exception::at-end(else(code-block(stat::exit))))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The trees differ in their parentheses alone when a statement lands in the wrong scope,
        // so the comparison depends on Compact closing exactly the right depths.
        EXPECT_EQ(Statements(c.text), c.tree);
        EXPECT_EQ(ModelOf(StatementProgram(c.text)), "");
    }
}

// EXEC CICS: the command with its options in source order, each option over
// its argument; procedure names under HANDLE CONDITION, program names under
// PROGRAM, other arguments as data references or literals.
TEST_F(CobolGrammar, CicsCommandShapes)
{
    // Verbs and options are mapped to node names that need not be the source words: FILE becomes
    // dataset, WRITEQ TS becomes write-queue with ts, HANDLE CONDITION one single node. A literal
    // program name gives program& and a data item gives variable&. Where no node exists, name=
    // keeps the word: ASKTIME below cics-stat::command, XYZ below option. Comment lines and blank
    // lines inside a block must not change the tree, which the two WRITEQ rows with equal results
    // show.
    const Case cases[] = {
        {" EXEC CICS LINK PROGRAM('PGMB') COMMAREA(WS-A OF WS-G)\n LENGTH(LENGTH OF WS-A) NOHANDLE END-EXEC.",
         "exec-cics(cics-stat::link(program(program&('PGMB')) commarea(op::access&>(variable&(WS-A) variable&(WS-G))) "
         "cics::length(expr::length(variable&(WS-A))) nohandle))"},
        {" EXEC CICS XCTL PROGRAM(WS-PGM) END-EXEC.", "exec-cics(cics-stat::xctl(program(variable&(WS-PGM))))"},
        {" EXEC CICS HANDLE CONDITION NOTFND(P-NF) MAPFAIL(P-MF) ERROR END-EXEC.",
         "exec-cics(cics-stat::handle-condition(notfnd(paragraph&(P-NF)) mapfail(paragraph&(P-MF)) error))"},
        // An option the grammar has no node for keeps its name beside its argument.
        {" EXEC CICS READ FILE('F1') INTO(REC) RIDFLD(K)\n KEYLENGTH(8) XYZ(T(2)) END-EXEC.",
         "exec-cics(cics-stat::read(dataset(lit::string(string=('F1'))) into(variable&(REC)) ridfld(variable&(K)) "
         "keylength(lit::integer(integer=(8))) option(op::array&[](variable&(T) lit::integer(integer=(2))) name=(XYZ))))"},
        {" EXEC CICS SEND MAP('M1') MAPSET('S1') ERASE END-EXEC.",
         "exec-cics(cics-stat::send-map(map(lit::string(string=('M1'))) mapset(lit::string(string=('S1'))) erase))"},
        // A command the grammar has no node for keeps its name.
        {" EXEC CICS ASKTIME ABSTIME(WS-T) END-EXEC.",
         "exec-cics(cics-stat::command(name=(ASKTIME) abstime(variable&(WS-T))))"},
        {" EXEC CICS WRITEQ TS QUEUE(Q)\n*   A COMMENT LINE\n FROM(D) END-EXEC.",
         "exec-cics(cics-stat::write-queue(ts queue(variable&(Q)) from(variable&(D))))"},
        // After a line that ends in blanks, and before an empty line.
        {" EXEC CICS WRITEQ TS QUEUE(Q)   \n*   A COMMENT LINE\n\n FROM(D) END-EXEC.",
         "exec-cics(cics-stat::write-queue(ts queue(variable&(Q)) from(variable&(D))))"},
        {" EXEC CICS RETURN END-EXEC.", "exec-cics(cics-stat::return)"},
        // Commands whose verb is an option word of other commands.
        {" EXEC CICS SET FILE('F1') OPEN END-EXEC.",
         "exec-cics(cics-stat::command(name=(SET) dataset(lit::string(string=('F1'))) option(name=(OPEN))))"},
        {" EXEC CICS WAIT EVENT ECADDR(WS-ECB) END-EXEC.",
         "exec-cics(cics-stat::command(name=(WAIT) option(name=(EVENT)) option(variable&(WS-ECB) name=(ECADDR))))"},
        {" EXEC CICS UPDATE COUNTER('C1') VALUE(WS-V) END-EXEC.",
         "exec-cics(cics-stat::command(name=(UPDATE) option(lit::string(string=('C1')) name=(COUNTER)) "
         "option(variable&(WS-V) name=(VALUE))))"},
        // Arguments with arithmetic and reference modification, in the
        // shapes of the rest of the program.
        {" EXEC CICS WRITEQ TS QUEUE(Q) FROM(WS-A(1:5))\n LENGTH(LENGTH OF WS-A + 2) END-EXEC.",
         "exec-cics(cics-stat::write-queue(ts queue(variable&(Q)) from(op::substring(variable&(WS-A) "
         "lit::integer(integer=(1)) lit::integer(integer=(5)))) cics::length(expr::add(expr::length(variable&(WS-A)) "
         "lit::integer(integer=(2))))))"},
        {" EXEC CICS SEND TEXT FROM(T(I)(2:)) LENGTH((N - 1) * 2) END-EXEC.",
         "exec-cics(cics-stat::command(name=(SEND) text from(op::substring(op::array&[](variable&(T) variable&(I)) "
         "lit::integer(integer=(2)))) cics::length(expr::multiply(expr::subtract(variable&(N) "
         "lit::integer(integer=(1))) lit::integer(integer=(2))))))"},
        {" EXEC CICS WRITEQ TD QUEUE(Q) FROM(T(I + 1 J)) END-EXEC.",
         "exec-cics(cics-stat::write-queue(td queue(variable&(Q)) from(op::array&[](variable&(T) "
         "expr::add(variable&(I) lit::integer(integer=(1))) variable&(J)))))"},
        {" EXEC CICS READ FILE('F1') INTO(R OF G (3:L)) RIDFLD(K) KEYLENGTH(M / 2 - 1) END-EXEC.",
         "exec-cics(cics-stat::read(dataset(lit::string(string=('F1'))) into(op::substring(op::access&>(variable&(R) "
         "variable&(G)) lit::integer(integer=(3)) variable&(L))) ridfld(variable&(K)) "
         "keylength(expr::subtract(expr::divide(variable&(M) lit::integer(integer=(2))) lit::integer(integer=(1))))))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Statements(c.text), c.tree);
        // The commands run through the model with undeclared arguments; how a declared item after
        // PROGRAM is treated is tested separately below.
        EXPECT_EQ(ModelOf(StatementProgram(c.text)), "");
    }
}

// DFHRESP(x) and DFHVALUE(x) are CICS built-ins wherever an operand stands:
// cics-stat::call over the built-in's name and its argument as a constant,
// whatever the argument's word (ERROR and OPEN are COBOL words too).
TEST_F(CobolGrammar, CicsBuiltinShapes)
{
    // The name keeps the case of the source, dfhvalue included, and blanks around the parentheses
    // make no difference. In the second row the argument ERROR must not be read as the COBOL word,
    // and NOT = folds into expr::not-equal around the call. The last row has the form of a
    // subscripted item, because the hyphen makes DFHRESP-X a different word.
    const Case cases[] = {
        {" IF WS-RESP = DFHRESP(NORMAL) EXIT.",
         "stat::if(expr::equal(variable&(WS-RESP) cics-stat::call(name=(DFHRESP) lit::constant(constant=(NORMAL)))) "
         "then(code-block(stat::exit)))"},
        {" IF WS-RESP NOT = DFHRESP ( ERROR ) AND WS-RESP2 > 0 EXIT.",
         "stat::if(expr::and(expr::not-equal(variable&(WS-RESP) cics-stat::call(name=(DFHRESP) "
         "lit::constant(constant=(ERROR)))) expr::greater-than(variable&(WS-RESP2) lit::integer(integer=(0)))) "
         "then(code-block(stat::exit)))"},
        {" EVALUATE WS-RESP WHEN DFHRESP(NOTFND) EXIT WHEN OTHER CONTINUE END-EVALUATE.",
         "stat::evaluate(variable&(WS-RESP) when(cics-stat::call(name=(DFHRESP) lit::constant(constant=(NOTFND))) "
         "code-block(stat::exit)) when-other(code-block(stat::continue)))"},
        {" MOVE dfhvalue(OPEN) TO WS-STATE.",
         "stat::move(from(cics-stat::call(name=(dfhvalue) lit::constant(constant=(OPEN)))) to(variable&(WS-STATE)))"},
        // A name that only begins like a built-in stays a data reference.
        {" MOVE DFHRESP-X(1) TO A.",
         "stat::move(from(op::array&[](variable&(DFHRESP-X) lit::integer(integer=(1)))) to(variable&(A)))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The rows place the built-ins in a relation, in a WHEN and as the source of a MOVE, so
        // each of these operand positions is checked.
        EXPECT_EQ(Statements(c.text), c.tree);
        EXPECT_EQ(ModelOf(StatementProgram(c.text)), "");
    }
}

// PROGRAM(data-item) of LINK, XCTL and LOAD is a call of the programs the
// item may hold, as CALL of the item is: the names from its VALUE and the
// moves that count stand in the PROGRAM option after the item; an item that
// is not declared is the program name itself; a literal stays as it was.
TEST_F(CobolGrammar, CicsProgramOfADataItemIsACall)
{
    // WS-PGM can hold three names: PGMA from its VALUE, PGMB from P1 and pgmc from the middle of
    // P2. The commands are placed so that they see different moves, and the last three have an
    // undeclared item, a literal, and a command that does not call a program. The small letters of
    // 'pgmc' check that the name is entered as PGMC.
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                             " 01 WS-PGM PIC X(8) VALUE 'PGMA'.\n 01 WS-AREA PIC X(10).\n PROCEDURE DIVISION.\n P1.\n"
                             " MOVE 'PGMB' TO WS-PGM.\n P2.\n"
                             " EXEC CICS LINK PROGRAM(WS-PGM) COMMAREA(WS-AREA) END-EXEC.\n"
                             " MOVE 'pgmc' TO WS-PGM\n EXEC CICS XCTL PROGRAM(WS-PGM) END-EXEC.\n"
                             " EXEC CICS LOAD PROGRAM(WS-PGM) SET(WS-AREA) END-EXEC.\n"
                             " EXEC CICS XCTL PROGRAM(WS-NONE) END-EXEC.\n"
                             " EXEC CICS LINK PROGRAM('PGMD') END-EXEC.\n"
                             " EXEC CICS INQUIRE PROGRAM(WS-PGM) END-EXEC.\n";
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error)) << error.Format();
    CCobolModel model;
    // The names are already in the model at this point, so the option lists read below are what
    // CreateFromParser has left, with no further call in between.
    ASSERT_EQ(ModelFindings(tree, "C:\\src\\TEST.cbl", model), "");
    std::vector<std::string> options;
    // Turns each CICS block into one line of text: the command, then the symbol and value of
    // everything inside its PROGRAM option, with "&" after a reference. The lines can then be
    // compared as one list in source order.
    for (int block : model.GetSymbolTable().GetUsers(CCobolModel::SYM_EXEC_CICS))
    {
        // The command is the first child of its exec-cics block, and each command in the text has
        // a PROGRAM option. The assertion after the lookup stops the test before -1 would be used
        // as an object.
        const int command = model.GetFirstChild(block);
        const int option = model.FindChildBySymbol(command, CCobolModel::SYM_PROGRAM);
        ASSERT_NE(option, -1);
        std::string line = model.GetSymbolText(command).Str() + ":";
        for (int sub : model.GetObjectConst(option).GetSubObjects())
            line += " " + model.GetSymbolText(sub).Str() + (model.GetObjectConst(sub).IsReference() ? "&" : "") + " " +
                    model.GetValueText(sub).Str();
        options.push_back(line);
        // The option's first sub-object is still the argument the CICS
        // conversion hands on; nothing new stands beside the options.
        EXPECT_EQ(model.FindChildBySymbol(command, CCobolModel::SYM_VARIABLE), -1);
    }
    // LINK: no move just before it, so every move of the item counts; XCTL
    // and LOAD: only the move just before them (EXEC blocks between) counts.
    EXPECT_EQ(options, (std::vector<std::string>{
                           "cics-stat::link: variable& WS-PGM program& PGMA program& PGMB program& PGMC",
                           "cics-stat::xctl: variable& WS-PGM program& PGMA program& PGMC",
                           "cics-stat::command: variable& WS-PGM program& PGMA program& PGMC",
                           "cics-stat::xctl: program& WS-NONE",
                           "cics-stat::link: program& PGMD",
                           "cics-stat::command: variable& WS-PGM",
                       }));
}

// EXEC SQL: the statement in the SQL grammar's shapes below exec-sql, host
// variables as COBOL data references; in the data division as well.
TEST_F(CobolGrammar, EmbeddedSqlShapes)
{
    // Columns become ident& and host variables variable&, which is how ":WS-K" can be told from K
    // in the same condition. A column or table without a name of its own leaves an empty "name=!"
    // before the reference. Cursor statements come out as plsql-stat, the others as sql-stat.
    // FETCH FIRST ROW ONLY has no number in the source and gets 1 in the tree. Two blocks in one
    // sentence give two exec-sql nodes side by side.
    const Case cases[] = {
        {" EXEC SQL DELETE FROM T WHERE K = :WS-K END-EXEC.",
         "exec-sql(sql-stat::delete:(table-item(#alias(name=! table&(T))) where(sql-expr::equal(ident&(K) "
         "variable&(WS-K)))))"},
        // A comment line inside the block; DEFAULT among the values.
        {" EXEC SQL INSERT INTO T (A, B)\n* A COMMENT LINE\n VALUES (DEFAULT, :X) END-EXEC.",
         "exec-sql(sql-stat::insert(into&...(table&(T) ident&(A) ident&(B)) values(lit::constant(constant=(DEFAULT)) "
         "variable&(X))))"},
        // After a line that ends in blanks and an empty line.
        {" EXEC SQL INSERT INTO T (A, B)  \n\n* A COMMENT LINE\n VALUES (DEFAULT, :X) END-EXEC.",
         "exec-sql(sql-stat::insert(into&...(table&(T) ident&(A) ident&(B)) values(lit::constant(constant=(DEFAULT)) "
         "variable&(X))))"},
        // Cursor attributes before CURSOR are read and dropped.
        {" EXEC SQL DECLARE C1 INSENSITIVE SCROLL CURSOR FOR SELECT A FROM T END-EXEC.",
         "exec-sql(plsql-stat::declare(#cursor:(name=!(C1) select:(columns(#attribute(name=! ident&(A))) "
         "from(table-item(#alias(name=! table&(T))))))))"},
        {" EXEC SQL OPEN C1 END-EXEC EXEC SQL FETCH C1 INTO :A, :B END-EXEC.",
         "exec-sql(plsql-stat::open(cursor&(C1))) exec-sql(plsql-stat::fetch(from(cursor&(C1)) "
         "into(variable&(A) variable&(B))))"},
        // Cursor and statement names with hyphens, as COBOL names have them.
        {" EXEC SQL DECLARE CUST-CUR CURSOR FOR SELECT A FROM T\n FETCH FIRST 10 ROWS ONLY END-EXEC.",
         "exec-sql(plsql-stat::declare(#cursor:(name=!(CUST-CUR) select:(columns(#attribute(name=! ident&(A))) "
         "from(table-item(#alias(name=! table&(T))))) fetch-first(lit::integer(integer=(10))))))"},
        {" EXEC SQL OPEN CUST-CUR END-EXEC EXEC SQL PREPARE STMT-1 FROM :WS-TXT END-EXEC.",
         "exec-sql(plsql-stat::open(cursor&(CUST-CUR))) exec-sql(sql-stat::prepare(#sql-statement(name=!(STMT-1)) "
         "from(variable&(WS-TXT))))"},
        {" EXEC SQL SELECT A INTO :WS-A FROM T FETCH FIRST ROW ONLY END-EXEC.",
         "exec-sql(sql-stat::select(select:(columns(#attribute(name=! ident&(A))) into(variable&(WS-A)) "
         "from(table-item(#alias(name=! table&(T)))) fetch-first(lit::integer(integer=(1))))))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Statements(c.text), c.tree);
        EXPECT_EQ(ModelOf(StatementProgram(c.text)), "");
    }
    // The block stands where an entry stands and carries its own period. It becomes a sibling of
    // the entries, so the item A after it is not affected.
    EXPECT_EQ(Entries(" EXEC SQL INCLUDE SQLCA END-EXEC.\n 01 A PIC X."),
              "exec-sql(sql-stat::include(source=(SQLCA))) #variable(name=!(A) level=(01) picture=(X))");
    // The model has to accept exec-sql below a data section too, which the rows above, all from
    // the procedure division, do not show.
    EXPECT_EQ(ModelOf(EntryProgram(" EXEC SQL INCLUDE SQLCA END-EXEC.\n 01 A PIC X.")), "");
}

// Only the grammar's view of a condition is compared, with abbreviations still in their short
// form. What the model makes of them is the subject of the next test.
TEST_F(CobolGrammar, ConditionShapes)
{
    // An operator after OR or AND without a subject is merged into the node name: "A = 1 OR > 5"
    // is or-greater-than(A = 1, 5). NOT is merged into the relation where it can be, so "AND NOT <
    // C" is and-greater-equal. A NOT before a whole relation stays a node of its own. In "A = 1 OR
    // > 5 AND B = 2" the AND binds first, so the right operand is and(5, B = 2).
    const Case cases[] = {
        // A lone operand after OR or AND stays an operand of the combination:
        // the model expands it with the relation before it, unless it is a
        // condition name.
        {" IF A = 1 OR 2 EXIT.",
         "expr::or(expr::equal(variable&(A) lit::integer(integer=(1))) lit::integer(integer=(2)))"},
        {" IF A = 1 OR 2 OR 3 EXIT.",
         "expr::or(expr::or(expr::equal(variable&(A) lit::integer(integer=(1))) lit::integer(integer=(2))) "
         "lit::integer(integer=(3)))"},
        {" IF A = 1 OR > 5 EXIT.",
         "expr::or-greater-than(expr::equal(variable&(A) lit::integer(integer=(1))) lit::integer(integer=(5)))"},
        // NOT binds tighter than AND, AND tighter than OR.
        {" IF A = 1 AND B = 2 OR C = 3 EXIT.",
         "expr::or(expr::and(expr::equal(variable&(A) lit::integer(integer=(1))) expr::equal(variable&(B) "
         "lit::integer(integer=(2)))) expr::equal(variable&(C) lit::integer(integer=(3))))"},
        {" IF A = 1 OR B = 2 AND C = 3 EXIT.",
         "expr::or(expr::equal(variable&(A) lit::integer(integer=(1))) expr::and(expr::equal(variable&(B) "
         "lit::integer(integer=(2))) expr::equal(variable&(C) lit::integer(integer=(3)))))"},
        {" IF NOT A = 1 AND B OR C EXIT.",
         "expr::or(expr::and(expr::not(expr::equal(variable&(A) lit::integer(integer=(1)))) variable&(B)) variable&(C))"},
        {" IF A = 1 OR FLAG-X AND B > 2 EXIT.",
         "expr::or(expr::equal(variable&(A) lit::integer(integer=(1))) expr::and(variable&(FLAG-X) "
         "expr::greater-than(variable&(B) lit::integer(integer=(2)))))"},
        {" IF A = 1 OR > 5 AND B = 2 EXIT.",
         "expr::or-greater-than(expr::equal(variable&(A) lit::integer(integer=(1))) expr::and(lit::integer(integer=(5)) "
         "expr::equal(variable&(B) lit::integer(integer=(2)))))"},
        {" IF A > B AND NOT < C EXIT.",
         "expr::and-greater-equal(expr::greater-than(variable&(A) variable&(B)) variable&(C))"},
        {" IF A IS NOT GREATER THAN B OR C NOT EQUAL D EXIT.",
         "expr::or(expr::less-equal(variable&(A) variable&(B)) expr::not-equal(variable&(C) variable&(D)))"},
        {" IF NOT (A >= 1 AND B <= 2) EXIT.",
         "expr::not(expr::and(expr::greater-equal(variable&(A) lit::integer(integer=(1))) "
         "expr::less-equal(variable&(B) lit::integer(integer=(2)))))"},
        {" IF A IS NUMERIC AND B NOT POSITIVE EXIT.",
         "expr::and(expr::is(variable&(A) lit::constant(constant=(NUMERIC))) expr::is-not(variable&(B) lit::constant(constant=(POSITIVE))))"},
        // A chain of full relations after AND nests to the right.
        {" IF A NOT = 1 AND B NOT = 2 AND C NOT = 3 EXIT.",
         "expr::and(expr::not-equal(variable&(A) lit::integer(integer=(1))) expr::and(expr::not-equal(variable&(B) "
         "lit::integer(integer=(2))) expr::not-equal(variable&(C) lit::integer(integer=(3)))))"},
        {" IF (A + 1) * 2 < B EXIT.",
         "expr::less-than(expr::multiply(expr::add(variable&(A) lit::integer(integer=(1))) lit::integer(integer=(2))) "
         "variable&(B))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The tree reads "stat::if(condition then(code-block(...)))". The prefix of 9 characters
        // is asserted because the cut after it would otherwise start in the middle of some other
        // text, such as an error message.
        const std::string tree = Statements(c.text);
        const std::string head = "stat::if(";
        ASSERT_EQ(tree.rfind(head, 0), 0u) << tree;
        // What lies between the prefix and the first " then(" is the condition. EXIT in every row
        // makes sure that there is a then branch to cut at.
        EXPECT_EQ(tree.substr(head.size(), tree.find(" then(") - head.size()), c.tree);
    }
}

// The model's expansion of abbreviated conditions reads the grammar's trees:
// an operand standing alone becomes a relation with the subject and operator
// before it, a condition name stays a condition.
TEST_F(CobolGrammar, AbbreviatedConditionsExpandInTheModel)
{
    // The declarations decide the outcome: C is an ordinary item and FLAG-X a condition name of
    // level 88. So "A = 1 OR C" becomes A = 1 or A = C, while in "A = 1 OR FLAG-X" the name is
    // left alone. Without them the model could not tell the two apart.
    const std::string data = " DATA DIVISION.\n WORKING-STORAGE SECTION.\n 01 A PIC 9.\n 01 B PIC 9.\n"
                             " 01 C PIC 9.\n 01 F PIC X.\n 88 FLAG-X VALUE 'Y'.\n";
    // The results use the notation built by text_of below: arguments separated by commas and
    // references as their bare names. In "A = 1 AND B = 2 OR 3" the relation written last is B =
    // 2, so 3 becomes B = 3. In "A > 1 AND NOT 5 OR 3" the 5 gives not(A > 5), and the 3 gives A >
    // 3 without the NOT.
    const Case cases[] = {
        {"A = 1 OR 2 OR 3",
         "expr::or(expr::or(expr::equal(A,lit::integer(1)),expr::equal(A,lit::integer(2))),expr::equal(A,lit::integer(3)))"},
        {"A = 1 OR FLAG-X", "expr::or(expr::equal(A,lit::integer(1)),FLAG-X)"},
        // The subject and operator of the relation written last: B = 3.
        {"A = 1 OR B = 2 OR 3",
         "expr::or(expr::or(expr::equal(A,lit::integer(1)),expr::equal(B,lit::integer(2))),expr::equal(B,lit::integer(3)))"},
        // A class or sign condition is a condition, no abbreviated object.
        {"A = 1 OR F IS NOT NUMERIC",
         "expr::or(expr::equal(A,lit::integer(1)),expr::is-not(F,lit::constant(NUMERIC)))"},
        {"A > 1 AND B POSITIVE",
         "expr::and(expr::greater-than(A,lit::integer(1)),expr::is(B,lit::constant(POSITIVE)))"},
        {"A = 1 OR C", "expr::or(expr::equal(A,lit::integer(1)),expr::equal(A,C))"},
        {"A = 1 AND B = 2 OR 3",
         "expr::or(expr::and(expr::equal(A,lit::integer(1)),expr::equal(B,lit::integer(2))),expr::equal(B,lit::integer(3)))"},
        {"A = 1 OR > 5 AND < 8",
         "expr::or(expr::equal(A,lit::integer(1)),expr::and(expr::greater-than(A,lit::integer(5)),expr::less-than(A,lit::integer(8))))"},
        {"A NOT = 1 AND 2 AND FLAG-X",
         "expr::and(expr::not-equal(A,lit::integer(1)),expr::and(expr::not-equal(A,lit::integer(2)),FLAG-X))"},
        // NOT before an abbreviated object negates its relation; the subject
        // and operator go on to the next object without the NOT.
        {"A = 1 OR NOT 2", "expr::or(expr::equal(A,lit::integer(1)),expr::not(expr::equal(A,lit::integer(2))))"},
        {"A = 1 OR NOT C", "expr::or(expr::equal(A,lit::integer(1)),expr::not(expr::equal(A,C)))"},
        {"A > 1 AND NOT 5 OR 3",
         "expr::or(expr::and(expr::greater-than(A,lit::integer(1)),expr::not(expr::greater-than(A,lit::integer(5)))),"
         "expr::greater-than(A,lit::integer(3)))"},
        {"A = 1 OR NOT FLAG-X", "expr::or(expr::equal(A,lit::integer(1)),expr::not(FLAG-X))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n" + data +
                                 " PROCEDURE DIVISION.\n P1.\n IF " + c.text + " EXIT.\n";
        CRumaParseTree tree;
        SCobolSyntaxError error;
        ASSERT_TRUE(s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error)) << error.Format();
        CCobolModel model;
        // The model is checked while the conditions are still abbreviated; the expansion that
        // follows changes this same model in place.
        EXPECT_EQ(ModelFindings(tree, "C:\\src\\TEST.cbl", model), "");
        model.ExpandAbbreviatedConditions();
        // The text has a single IF. The count is asserted because its first entry is used below
        // without another look.
        const auto& ifs = model.GetSymbolTable().GetUsers(CCobolModel::SYM_STAT_IF);
        ASSERT_EQ(ifs.GetSize(), 1);
        // A std::function and not auto, since the lambda calls itself for the sub-objects. An
        // object without sub-objects yields its value, as A or FLAG-X do; any other yields its
        // symbol with the arguments in parentheses, so the literal 1 reads lit::integer(1).
        std::function<std::string(int)> text_of = [&](int object) {
            const CTorvaObject& o = model.GetObjectConst(object);
            if (o.GetSubObjectCount() == 0)
                return std::string(model.GetValueText(object).Str());
            std::string out = model.GetSymbolText(object).Str() + "(";
            for (int i = 0; i < o.GetSubObjectCount(); ++i)
                out += (i ? "," : "") + text_of(o.GetSubObject(i));
            return out + ")";
        };
        // The first child of the IF is its condition, so the then branch does not appear in the
        // result.
        EXPECT_EQ(text_of(model.GetFirstChild(ifs[0])), c.tree);
    }
}

// The model definition holds the frame the grammar builds: a statement
// where a statement stands, a level on every data item.
TEST_F(CobolGrammar, ModelDefinitionRejectsBrokenFrames)
{
    // A correct program with one data item and one EXIT, the two objects that the variants below
    // damage.
    const std::string text = EntryProgram(" 01 A PIC 9.") + " PROCEDURE DIVISION.\n P1.\n EXIT.\n";
    // Variant 0 changes nothing and must pass; it shows that a rejection in variants 1 and 2 comes
    // from the change. Tree and model are built anew each time, as a damaged model cannot be used
    // for the next variant.
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE(variant);
        CRumaParseTree tree;
        SCobolSyntaxError error;
        ASSERT_TRUE(s_parser->ParseText(CStdString(text.c_str()), "TEST", tree, error)) << error.Format();
        CCobolModel model;
        // Before the change the model has no findings. Together with the last check of the loop
        // this ties the failing validation to the one object that was altered.
        ASSERT_EQ(ModelFindings(tree, "C:\\src\\TEST.cbl", model), "");
        const auto& exits = model.GetSymbolTable().GetUsers(CCobolModel::SYM_STAT_EXIT);
        ASSERT_EQ(exits.GetSize(), 1);
        // The first object with the variable symbol is the declaration of A, as the program refers
        // to no other data item.
        const int item = model.GetSymbolTable().GetUsers(CCobolModel::SYM_VARIABLE)[0];
        if (variant == 1) // a data item where a statement stands
            model.GetSymbolTable().SetObjectSymbol(model.GetObject(exits[0]), CCobolModel::SYM_VARIABLE);
        else if (variant == 2) // an item without its level
            model.DeleteObject(model.FindChildBySymbol(item, CCobolModel::SYM_LEVEL));
        // ModelFindings keeps its interpreter to itself, so a second one is loaded here to
        // validate the altered model.
        CTorvaMdlInterpreter mdl;
        ASSERT_TRUE(mdl.Init() && mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/Cobol.mdl"))) << mdl.GetMessage().Str();
        // Expects true for variant 0 and false for both damaged models.
        EXPECT_EQ(mdl.Validate(&model), variant == 0);
    }
}

// A syntax error names the file and line where the failing token was
// written: the program, or the copybook it came from.
TEST(CobolGrammarErrors, ErrorsNameTheSourceFileLineAndColumn)
{
    // Sources, copybook folder and the files written by the parser share one temporary folder,
    // which serves as the work folder too.
    quarn_test::TempDir dir;
    std::filesystem::create_directories(dir.File("inc"));
    // The failing token is the second TO. Eleven blanks put MOVE at column 12, A at 17, the first
    // TO at 19 and the second at 22, on the second line of the copybook. Columns count from 1.
    dir.Write("inc/BADCPY.cpy", "      * A COPYBOOK\n           MOVE A TO TO B.\n");
    dir.Write("PROG.cbl", "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. PROG.\n000300 PROCEDURE DIVISION.\n"
                          "000400     COPY BADCPY.\n000500     MOVE A B.\n");
    dir.Write("PROG2.cbl", "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. PROG2.\n000300 PROCEDURE DIVISION.\n"
                           "000400     MOVE A TO B\n000500         C IF.\n");
    CStdArray<CStdString> includes;
    includes.Add(CStdString(dir.File("inc").c_str()));
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, includes)) << parser.GetMessage();
    CRumaParseTree tree;
    SCobolSyntaxError error;

    // The parser, the tree and the error are used for both programs, so the values checked after
    // the second call must have replaced those of the first.
    EXPECT_FALSE(
        parser.ParseProgram(CStdString(dir.File("PROG.cbl").c_str()), CStdString(dir.File("").c_str()), tree, error));
    // Only a part of the file name is looked for, since the path of the temporary folder is
    // different on each run.
    EXPECT_NE(error.strFile.find("BADCPY"), std::string::npos) << error.Format();
    EXPECT_EQ(error.iLine, 2);
    EXPECT_EQ(error.iColumn, 22);
    EXPECT_EQ(error.strToken, "TO");

    EXPECT_FALSE(
        parser.ParseProgram(CStdString(dir.File("PROG2.cbl").c_str()), CStdString(dir.File("").c_str()), tree, error));
    EXPECT_NE(error.strFile.find("PROG2.cbl"), std::string::npos) << error.Format();
    EXPECT_EQ(error.iLine, 5);
    EXPECT_EQ(error.iColumn, 20);
    EXPECT_EQ(error.strToken, ".");
    // Checks how Format puts the parts together: line, column, token, then what was expected. The
    // file name before them is left out of the search.
    EXPECT_NE(error.Format().find(":5:20: syntax error at '.', expected a literal, "), std::string::npos)
        << error.Format();
    // What was expected is what the grammar allows there: a condition after IF.
    for (const char* shown : {"a literal", "'('", "NOT", "FUNCTION"})
        EXPECT_NE(error.strExpected.find(shown), std::string::npos) << shown << " in " << error.strExpected;
    // A statement cannot begin before the condition is there, so a verb among the expected words
    // would mean that the list was taken from the wrong place in the grammar.
    EXPECT_EQ(error.strExpected.find("MOVE"), std::string::npos) << error.strExpected;
}

// The EXEC interface block that the preprocessor adds to a CICS program goes
// in through the index map as a line of its own after the line of
// WORKING-STORAGE SECTION.: an error later in the program, or on that line
// after its period, names its own line and column, and the sequence number
// and identification area of that line stay out of the program text.
TEST(CobolGrammarErrors, ErrorsInCicsProgramsNameTheirOwnLineAndColumn)
{
    // The programs need real files, because the added block, the index map and the fixed columns
    // come into play in ParseProgram and not when bare text is parsed.
    quarn_test::TempDir dir;
    std::filesystem::create_directories(dir.File("inc"));
    // A short copybook for the interface block, put into the include folder so that the test
    // decides what gets inserted and how many lines it has.
    dir.Write("inc/DFHEIBLC.cpy", "       01  DFHEIBLK.\n           05  EIBCALEN PIC S9(4) COMP.\n");
    const auto program = [](const std::string& section, const std::string& move) {
        return "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. CICSP.\n000300 DATA DIVISION.\n" + section +
               "000500 01  WS-A PIC X.\n000600 PROCEDURE DIVISION.\n000700     EXEC CICS RETURN END-EXEC.\n" + move;
    };
    // The text at the end of the line stands in the identification area, behind the program text.
    // The block goes in right after this line, so this is where such text could slip into the
    // program.
    const std::string section = "000400 WORKING-STORAGE SECTION.                                         CICSP004\n";
    dir.Write("GOOD.cbl", program(section, "000800     MOVE EIBCALEN TO WS-A.\n"));
    dir.Write("LATER.cbl", program(section, "000800     MOVE EIBCALEN TO TO WS-A.\n"));
    dir.Write("SAME.cbl",
              program("000400 WORKING-STORAGE SECTION. 01 WS-B PIC X VALUE.\n", "000800     MOVE EIBCALEN TO WS-A.\n"));
    CStdArray<CStdString> includes;
    includes.Add(CStdString(dir.File("inc").c_str()));
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, includes)) << parser.GetMessage();
    CRumaParseTree tree;
    SCobolSyntaxError error;
    // The program without an error goes first. If it failed, the positions found in the other two
    // would say nothing about the insertion.
    EXPECT_TRUE(
        parser.ParseProgram(CStdString(dir.File("GOOD.cbl").c_str()), CStdString(dir.File("").c_str()), tree, error))
        << error.Format();
    // Makes sure that the block really is in the expanded text; if nothing had been inserted, the
    // line numbers below would be right without any mapping. It has to stand before the loop,
    // which parses other programs with the same parser.
    EXPECT_NE(parser.GetPreprocessor().indexMap.GetExpText().Str().find("* COPYBOOK DFHEIBLC.cpy."), std::string::npos);
    // The two rows cover both sides of the insertion: LATER.cbl has its error after the added
    // lines, SAME.cbl on the very line they are attached to.
    struct CicsCase
    {
        const char* file;
        int line;
        int column;
        const char* token;
    } cases[] = {{"LATER.cbl", 8, 29, "TO"}, {"SAME.cbl", 4, 52, "."}};
    for (const CicsCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(
            parser.ParseProgram(CStdString(dir.File(c.file).c_str()), CStdString(dir.File("").c_str()), tree, error));
        // The error has to name the program and not the inserted copybook, even though that text
        // stands right beside it.
        EXPECT_NE(error.strFile.find(c.file), std::string::npos) << error.Format();
        EXPECT_EQ(error.iLine, c.line) << error.Format();
        EXPECT_EQ(error.iColumn, c.column) << error.Format();
        EXPECT_EQ(error.strToken, c.token) << error.Format();
    }
}

// The programs of the sample portfolio, expanded with their copybook folders.
TEST(CobolGrammarSamples, SamplePortfolioProgramsParse)
{
    // The folders are given by macros set for the build, so the test works on the sample files
    // where they lie and writes nothing there.
    const std::filesystem::path portfolio = MIGRIX_SAMPLES_DIR "/portfolio";
    CStdArray<CStdString> includes;
    for (const char* folder : {"1.1.1 - COBOL Copybooks", "1.1.2 - COBOL DB2 Copybooks", "1.1.3 - COBOL BMS Copybooks"})
        includes.Add(CStdString((portfolio / folder).string().c_str()));
    // Added to the sample's own copybook folders for copybooks that belong to CICS and not to the
    // portfolio.
    includes.Add(CStdString(MIGRIX_BUILTINS_DIR "/CICS"));
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, includes)) << parser.GetMessage();
    // A folder apart from the samples, as ParseProgram leaves files in the work folder it is
    // given.
    quarn_test::TempDir work;
    int programs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(portfolio / "1.1 - COBOL Programs"))
    {
        // Folders and files with another ending are passed over. The comparison is exact, so
        // ".CBL" in capitals would not count.
        if (!entry.is_regular_file() || entry.path().extension() != ".cbl")
            continue;
        ++programs;
        CRumaParseTree tree;
        SCobolSyntaxError error;
        // An expectation and not an assertion: one program that does not parse is reported with
        // its position, and the rest are still tried.
        EXPECT_TRUE(parser.ParseProgram(CStdString(entry.path().string().c_str()), CStdString(work.File("").c_str()),
                                        tree, error))
            << error.Format();
        EXPECT_EQ(tree.GetNodeName(tree.GetRoot()).Str(), "source");
    }
    // Without a lower bound the test would also pass if the folder held no programs at all.
    EXPECT_GE(programs, 4);
}

} // namespace

namespace {

// After an error the parse goes on at the next sentence: every bad sentence
// is reported, and the statements around them stay in the tree.
TEST(CobolGrammarErrors, RecoveryAtTheNextSentence)
{
    // These tests do not use the fixture, so each sets up its own parser and can read the error
    // list without another test in between.
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, CStdArray<CStdString>())) << parser.GetMessage();
    CRumaParseTree tree;
    SCobolSyntaxError error;
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                             " 01 A PIC X VALUE.\n 01 B PIC X.\n PROCEDURE DIVISION.\n P1.\n MOVE A TO B.\n"
                             " MOVE A B\n   TO C.\n P2.\n IF THEN EXIT.\n GOBACK.\n";
    EXPECT_FALSE(parser.ParseText(CStdString(text.c_str()), "T.cbl", tree, error));
    // A reference into the parser, good here because nothing else is parsed before the last check.
    // A test that parses again has to take a copy.
    const std::vector<SCobolSyntaxError>& errors = parser.GetErrors();
    ASSERT_EQ(errors.size(), 3u);
    // The first 29 characters reach up to the quote before the token. Column 18 is the period
    // after VALUE, which starts at column 13.
    EXPECT_EQ(errors[0].Format().substr(0, 29), "T.cbl:5:18: syntax error at '");
    // After MOVE A the grammar needs TO, so B is the token that fails.
    EXPECT_EQ(errors[1].iLine, 10);
    EXPECT_EQ(errors[1].strToken, "B");
    EXPECT_EQ(errors[2].iLine, 13);
    // Item A, the second MOVE and the IF are gone as a whole, with no partial nodes left behind.
    // The paragraph P2 stays, since its header is a sentence of its own before the bad one.
    EXPECT_EQ(Compact(tree.Dump(-1, 0).Str()),
              "source(#program:(name=!(T) division::identification division::data(section::working-storage("
              "#variable(name=!(B) level=(01) picture=(X)))) division::procedure:(#paragraph:(name=!(P1) "
              "stat::move(from(variable&(A)) to(variable&(B)))) #paragraph:(name=!(P2) stat::go-back))))");
}

} // namespace

namespace {

// Each error is the first one of the text without the failing sentences
// before it, and the tree is that of the text without all of them: bad
// sentences side by side, one before a comment line, one in the data
// division, the last one at the end of the text.
TEST(CobolGrammarErrors, RecoveryGivesWhatTheTextWithoutTheBadSentencesGives)
{
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, CStdArray<CStdString>())) << parser.GetMessage();
    // The sentence "MOVE A TO\n   B C D." looks like the bad ones but is right, as MOVE takes
    // several receiving items. The last sentence ends with the text itself, without a line break
    // after its period.
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                             " 01 A PIC X VALUE.\n 01 B PIC X.\n 01 C PIC 9 USAGE.\n PROCEDURE DIVISION.\n P1.\n"
                             " MOVE A TO B.\n MOVE A B TO C. ADD TO C. MOVE B TO A.\n IF A = B MOVE.\n*A COMMENT\n"
                             " P2. DISPLAY A.\n MOVE A TO\n   B C D.\n DISPLAY B. COMPUTE C = .";
    // The failing sentences in source order, each spelled exactly as in the text, because the loop
    // finds them by searching. None holds a line break, so blanking them leaves the line numbers
    // as they are.
    const std::vector<std::string> bad = {"01 A PIC X VALUE.", "01 C PIC 9 USAGE.", "MOVE A B TO C.",
                                          "ADD TO C.",         "IF A = B MOVE.",    "COMPUTE C = ."};
    CRumaParseTree tree;
    SCobolSyntaxError error;
    EXPECT_FALSE(parser.ParseText(CStdString(text.c_str()), "T.cbl", tree, error));
    // A copy, unlike in the test before: the parser is used again in the loop, and the errors of
    // this first run must outlast that.
    const std::vector<SCobolSyntaxError> errors = parser.GetErrors();
    const std::string recovered = tree.Dump(-1, 0).Str();
    ASSERT_EQ(errors.size(), bad.size());
    std::string blanked = text;
    // Round i parses the text with the first i bad sentences blanked. For six sentences that makes
    // seven parses: rounds 0 to 5 must fail with error i of the recovery run, and round 6 must
    // parse and give the recovered tree.
    for (size_t i = 0; i <= bad.size(); ++i)
    {
        CRumaParseTree plain;
        const bool bOk = parser.ParseText(CStdString(blanked.c_str()), "T.cbl", plain, error);
        if (i == bad.size())
        {
            EXPECT_TRUE(bOk) << error.Format();
            // Compares the full dumps and not the compact form, so the depth of each node has to
            // agree as well.
            EXPECT_EQ(plain.Dump(-1, 0).Str(), recovered);
            break;
        }
        SCOPED_TRACE(bad[i]);
        // A round that parses too early means the list and the text do not match, and then the
        // error compared next would be left over or empty.
        ASSERT_FALSE(bOk);
        EXPECT_EQ(errors[i].Format(), error.Format());
        EXPECT_EQ(errors[i].strReason, error.strReason);
        const size_t at = blanked.find(bad[i]);
        ASSERT_NE(at, std::string::npos);
        // Overwritten with as many blanks instead of removed, so every later token keeps its line
        // and column and the formatted errors can be compared as text.
        blanked.replace(at, bad[i].size(), std::string(bad[i].size(), ' '));
    }
}

} // namespace

namespace {

// Models built from the grammar's trees of the sample programs pass the
// consistency check and the MDL validation, and hold their declarations.
TEST(CobolGrammarSamples, SampleProgramsBuildConsistentModels)
{
    // The same folders as in the parse test above. This one goes a step further and turns each
    // tree into a model.
    const std::filesystem::path portfolio = MIGRIX_SAMPLES_DIR "/portfolio";
    CStdArray<CStdString> includes;
    for (const char* folder : {"1.1.1 - COBOL Copybooks", "1.1.2 - COBOL DB2 Copybooks", "1.1.3 - COBOL BMS Copybooks"})
        includes.Add(CStdString((portfolio / folder).string().c_str()));
    includes.Add(CStdString(MIGRIX_BUILTINS_DIR "/CICS"));
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, includes)) << parser.GetMessage();
    quarn_test::TempDir work;
    // One program is looked at in detail first; the loop at the end then covers the whole folder,
    // this program included.
    const std::filesystem::path program = portfolio / "1.1 - COBOL Programs" / "batch" / "ACCTUPDT.cbl";
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(
        parser.ParseProgram(CStdString(program.string().c_str()), CStdString(work.File("").c_str()), tree, error))
        << error.Format();
    CCobolModel model;
    EXPECT_EQ(ModelFindings(tree, program.string(), model), "");
    // Rough counts that show the model has content. An almost empty model could pass both checks
    // of ModelFindings.
    int programs = 0;
    int sections = 0;
    int moves = 0;
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        const std::string symbol = model.GetSymbolText(id).Str();
        // References carry the same symbol as what they refer to, for example the program named in
        // a CALL, so only declarations are counted.
        programs += symbol == "program" && model.IsDeclaration(id) ? 1 : 0;
        sections += symbol == "section" && model.IsDeclaration(id) ? 1 : 0;
        moves += symbol == "stat::move" ? 1 : 0;
    }
    // The number of programs is exact, while the other two are lower bounds, which leaves room for
    // the sample to grow.
    EXPECT_EQ(programs, 1);
    EXPECT_GE(sections, 6);
    EXPECT_GT(moves, 0);

    for (const auto& entry : std::filesystem::recursive_directory_iterator(portfolio / "1.1 - COBOL Programs"))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".cbl")
            continue;
        SCOPED_TRACE(entry.path().string());
        CRumaParseTree other;
        // Unlike the parse test, this one stops at the first program that does not parse, because
        // there is no tree from which a model could be built.
        ASSERT_TRUE(parser.ParseProgram(CStdString(entry.path().string().c_str()), CStdString(work.File("").c_str()),
                                        other, error))
            << error.Format();
        // A new model for each program, so that no objects of the program before it are left in
        // the checks.
        CCobolModel otherModel;
        EXPECT_EQ(ModelFindings(other, entry.path().string(), otherModel), "");
    }
}

} // namespace

namespace {

// An EXEC SQL statement the SQL grammar does not read is an error of that
// statement, at its file and line (a copybook's too): the block stays an
// empty exec-sql in its place, and the statements around it in the same
// sentence are read.
TEST(CobolGrammarErrors, AnUnreadableSqlStatementIsAnErrorOfThatStatement)
{
    quarn_test::TempDir dir;
    dir.Write("SQLCPY.cpy", "      * A COPYBOOK\n           EXEC SQL DECLARE C1 CURSOR FOR SELEKT A FROM T\n"
                            "           END-EXEC.\n");
    dir.Write("BADSQL.cbl", "000100 IDENTIFICATION DIVISION.\n000200 PROGRAM-ID. BADSQL.\n000300 DATA DIVISION.\n"
                            "000400 WORKING-STORAGE SECTION.\n000500 01 WS-A PIC X(10).\n000600     COPY SQLCPY.\n"
                            "000700 01 WS-B PIC X(10).\n000800 PROCEDURE DIVISION.\n000900 P1.\n"
                            "001000     MOVE WS-A TO WS-B\n001100     EXEC SQL\n"
                            "001200        SELECT A INTO :WS-A FROM T WHERE B = = 1\n001300     END-EXEC\n"
                            "001400     MOVE WS-B TO WS-A.\n001500 P2.\n001600     GOBACK.\n");
    CStdArray<CStdString> includes;
    // The copybook lies beside the program, so that folder itself is the include folder.
    includes.Add(CStdString(dir.File("").c_str()));
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, includes)) << parser.GetMessage();
    quarn_test::TempDir work;
    CRumaParseTree tree;
    SCobolSyntaxError error;
    // The result is false although the tree can be used: it tells of the errors, not of whether a
    // tree is there.
    EXPECT_FALSE(parser.ParseProgram(CStdString(dir.File("BADSQL.cbl").c_str()), CStdString(work.File("").c_str()),
                                     tree, error));
    const std::vector<SCobolSyntaxError>& errors = parser.GetErrors();
    // Two errors and no more. The copybook's error comes first because it is expanded into the
    // data division, ahead of the procedure division.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].strFile.find("SQLCPY"), std::string::npos) << errors[0].Format();
    EXPECT_EQ(errors[0].iLine, 2);
    EXPECT_NE(errors[1].strFile.find("BADSQL.cbl"), std::string::npos) << errors[1].Format();
    EXPECT_EQ(errors[1].iLine, 12);
    EXPECT_EQ(errors[1].iColumn, 52);
    EXPECT_EQ(errors[1].strToken, "=");
    // Each unreadable block is an exec-sql without children at its old place. Both MOVEs around
    // the second one are there, while an error in the COBOL part would have cost the whole
    // sentence.
    EXPECT_EQ(Compact(tree.Dump(-1, 0).Str()),
              "source(#program:(name=!(BADSQL) division::identification division::data(section::working-storage("
              "#variable(name=!(WS-A) level=(01) picture=(X(10))) exec-sql #variable(name=!(WS-B) level=(01) "
              "picture=(X(10))))) division::procedure:(#paragraph:(name=!(P1) stat::move(from(variable&(WS-A)) "
              "to(variable&(WS-B))) exec-sql stat::move(from(variable&(WS-B)) to(variable&(WS-A)))) "
              "#paragraph:(name=!(P2) stat::go-back))))");
    CCobolModel model;
    // The model definition has to allow an exec-sql without a statement, both among data items and
    // among statements.
    EXPECT_EQ(ModelFindings(tree, dir.File("BADSQL.cbl"), model), "");
}

} // namespace

namespace {

// A grammar whose blank token has another name gets no blank tokens made in
// place of a bad sentence: its recovery parses each blanked text in full,
// and must give the errors and the tree the shipped grammar gives (bad
// sentences in both divisions, a bad SQL statement in a sentence).
TEST(CobolGrammarErrors, RecoveryWithoutABlankTokenGivesWhatTheBlankTokenGives)
{
    // The test puts together a second grammar folder: three files are copied unchanged, and
    // Cobol.xml is written with one token renamed.
    const std::filesystem::path grammars = MIGRIX_GRAMMAR_DIR;
    quarn_test::TempDir dir;
    for (const char* file : {"Cobol.bnf", "Db2Plsql.xml", "Db2Plsql.bnf"})
        dir.Write(file, migrix_test::ReadBytes((grammars / file).string()));
    std::string tokens = migrix_test::ReadBytes((grammars / "Cobol.xml").string());
    // The quotes belong to the search, so only the complete name matches and not a longer one that
    // contains it. Nine characters are replaced by nine, quotes included, and just at the first
    // place found.
    const size_t at = tokens.find("\"c_blank\"");
    // If the token were called something else in the shipped grammar, both runs would use the same
    // grammar and the comparison would prove nothing.
    ASSERT_NE(at, std::string::npos);
    tokens.replace(at, 9, "\"c_space\"");
    dir.Write("Cobol.xml", tokens);

    // Five errors: the entry of A, two bad sentences side by side on one line, the WHERE without a
    // left side, and the IF without a condition. The SQL error lies between two good MOVEs and
    // must not take them along.
    const std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. T.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                             " 01 A PIC X VALUE.\n 01 B PIC X.\n PROCEDURE DIVISION.\n P1.\n MOVE A TO B.\n"
                             " MOVE A B TO C. ADD TO C.\n MOVE A TO B\n EXEC SQL SELECT A INTO :B FROM T WHERE = 1\n"
                             " END-EXEC\n MOVE B TO A.\n P2.\n IF THEN EXIT.\n GOBACK.\n";
    // What one run yields, reduced to plain values so that two runs can be compared after their
    // parsers are gone.
    struct SResult
    {
        bool bOk = true;
        std::vector<std::string> errors;
        std::string tree;
    };
    // Loads the grammar by its path without an ending and calls the recovery directly.
    // CCobolParser::Init is not used here, as the test hands over a parser of its own to the
    // static ParseWithRecovery.
    auto recover = [&](const std::string& grammar) {
        CRumaParser parser;
        parser.SetPumpMessages(false);
        SResult result;
        if (!parser.Load(CStdString(grammar.c_str()), false))
        {
            // The lambda returns a value, and the ASSERT macros can only be used in functions
            // returning void. So the failure is recorded and an empty result handed back.
            ADD_FAILURE() << grammar << ": " << parser.GetMessage().Str();
            return result;
        }
        CRumaParseTree tree;
        std::vector<SCobolSyntaxError> errors;
        result.bOk = CCobolParser::ParseWithRecovery(parser, CStdString(text.c_str()), "T.cbl", nullptr, tree, errors);
        // The reason is joined to the formatted error, so two runs that agree on the position but
        // differ in the reason are still told apart.
        for (const SCobolSyntaxError& error : errors)
            result.errors.push_back(error.Format() + " / " + error.strReason);
        result.tree = tree.Dump(-1, 0).Str();
        return result;
    };
    const SResult shipped = recover((grammars / "Cobol").string());
    const SResult renamed = recover(dir.File("Cobol"));
    EXPECT_FALSE(shipped.bOk);
    // The shipped grammar's result is checked by itself first. Otherwise two runs that both found
    // nothing would count as equal.
    ASSERT_EQ(shipped.errors.size(), 5u);
    // The bad SQL block has to remain in the tree as a node, while the bad COBOL sentences vanish.
    EXPECT_NE(shipped.tree.find("exec-sql"), std::string::npos);
    EXPECT_EQ(renamed.bOk, shipped.bOk);
    // Compares the lists in order, so the same errors in another sequence would fail as well.
    EXPECT_EQ(renamed.errors, shipped.errors);
    EXPECT_EQ(renamed.tree, shipped.tree);
}

} // namespace

namespace {

// ParseProgram leaves the expanded text and the index map in the work folder
// (NAME.exp, NAME.ixm); RemoveWorkFiles takes them away again, and a second
// call finds nothing to do.
TEST(CobolGrammarSamples, RemoveWorkFilesTakesAwayWhatParseProgramWrote)
{
    quarn_test::TempDir dir;
    // A fixed-format source without any COPY or EXEC, small enough that nothing but the two
    // expected files should appear.
    dir.Write("SMALL.cbl", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. SMALL.\n"
                           "       PROCEDURE DIVISION.\n           GOBACK.\n");
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(MIGRIX_GRAMMAR_DIR, CStdArray<CStdString>())) << parser.GetMessage();
    // Kept apart from the folder of the source, so that a listing shows just what ParseProgram has
    // written.
    quarn_test::TempDir work;
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(
        parser.ParseProgram(CStdString(dir.File("SMALL.cbl").c_str()), CStdString(work.File("").c_str()), tree, error))
        << error.Format();
    // Reads the folder anew on each call. The names are sorted because a directory iterator
    // promises no order.
    auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The endings are added to the full file name, so SMALL.cbl gives SMALL.cbl.exp and not
    // SMALL.exp. Programs that differ only in their ending therefore do not overwrite each other's
    // files.
    EXPECT_EQ(listed(), (std::vector<std::string>{"SMALL.cbl.exp", "SMALL.cbl.ixm"}));
    // Called without arguments: the parser itself knows which files its last ParseProgram has
    // left.
    parser.RemoveWorkFiles();
    EXPECT_TRUE(listed().empty());
    parser.RemoveWorkFiles();
    EXPECT_TRUE(listed().empty());
    // The tree is still complete after the files are gone, so a caller may clean up before it has
    // finished with the tree. The first 30 characters reach just past the program's name.
    EXPECT_EQ(Compact(tree.Dump(-1, 0).Str()).substr(0, 30), "source(#program:(name=!(SMALL)");
}

} // namespace
