// The preprocessor base over a small preprocessor grammar (data/prep.xml and
// data/prep.bnf): COPY with libraries and REPLACING, REPLACE, removed "x_"
// tokens, missing, refused and recursive includes, the files written beside
// the source, and the index map behind the expanded text.
#include "preprocessor/QuarnPreprocessor.h"

#include "QuarnTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>
#include <string>
#include <vector>

namespace {

using quarn_test::EveryPositionMapped;
using quarn_test::TempDir;

// A run directory: src/ holds the program and its results, inc1/ and inc2/
// are the include directories.
class PreprocessorRun
{
public:
    // Init runs here, but a constructor cannot carry a gtest assertion that stops the test, so the
    // result is kept in m_bInit. Tests assert IsReady() before they use pre. bWriteOnError goes to
    // Init as its last argument: with true, a faulty program can still leave its files behind;
    // with false it leaves none.
    explicit PreprocessorRun(bool bWriteOnError = true)
    {
        for (const char* dir : {"src", "inc1", "inc2"})
            std::filesystem::create_directories(m_dir.File(dir));
        CStdArray<CStdString> dirs;
        dirs.Add(CStdString(m_dir.File("inc1").c_str()));
        // inc1 is given without a trailing separator and inc2 with one, so both spellings of a
        // directory are exercised. Tests below rely on inc1 having received its separator, so keep
        // the two forms different.
        dirs.Add(CStdString((m_dir.File("inc2") + "/").c_str()));
        m_bInit = pre.Init(MIGRIX_TEST_DATA "/prep", dirs, CStdPropValueTable(), false, true, bWriteOnError);
    }

    bool IsReady() const { return m_bInit; }
    void Write(const std::string& name, const std::string& text) const { m_dir.Write(name, text); }
    std::string Read(const std::string& name) const { return m_dir.Read(name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir.File(name)); }
    const TempDir& Dir() const { return m_dir; }

    // Preprocesses src/prog.txt into src/prog.exp and src/prog.ixm.
    bool Run(const std::string& program)
    {
        // The source is rewritten for every run, and the messages are cleared first so that
        // Message() holds just what this run reported. Result files of an earlier run are not
        // removed here: a test that expects no file must make sure that none is left over.
        Write("src/prog.txt", program);
        pre.ClearMessages();
        CStdPath source(m_dir.File("src/prog.txt").c_str());
        const bool ok = pre.Preprocess(source, CStdPath(m_dir.File("src/prog.exp").c_str()),
                                       CStdPath(m_dir.File("src/prog.ixm").c_str()));
        // Preprocess changes the path object it is given. The absolute path goes in, and
        // afterwards source holds the path under which the map knows it, "prog.txt" for
        // src/prog.txt.
        registered = source.GetPath().Str();
        return ok;
    }

    // Reads the text from the index map in memory, not from src/prog.exp, so it can be compared
    // even when a run wrote no file.
    std::string Expanded() { return pre.indexMap.GetExpText().Str(); }
    std::string Message() const { return pre.strMessage.Str(); }

    CQuarnPreprocessor pre;
    std::string registered; // the source path as the map registered it

private:
    TempDir m_dir;
    bool m_bInit = false;
};

// Every expanded position maps to a source character, and the tree is sound.
::testing::AssertionResult MapIsSound(CQuarnIndexMap& map)
{
    // CheckConsistency returns an empty string for a sound tree and otherwise a description of the
    // fault, which becomes the failure text. The positions are checked after that, on a tree known
    // to be consistent.
    const CStdString fault = map.CheckConsistency();
    if (!fault.IsEmpty())
        return ::testing::AssertionFailure() << fault.Str();
    return EveryPositionMapped(map);
}

// The file path of the resource behind an expanded position.
std::string FileAt(CQuarnIndexMap& map, int position)
{
    CStdArray<int> chain;
    // The chain runs from the outer file to the inner one, so its last entry is the file that
    // holds the character itself. For text of INNER, copied by MEMB, that is INNER. A position
    // without a chain gives "?", which matches no expected path and fails the comparison instead
    // of indexing an empty array.
    if (!map.GetResourceChain(position, chain) || chain.IsEmpty())
        return "?";
    return map.GetResourcePath(chain[chain.GetSize() - 1]).GetPath().Str();
}

TEST(QuarnPreprocessor, PlainTextIsWrittenUnchangedBesideItsMap)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    // The word copy inside a string literal and a stray "by" must not be taken for the start of a
    // statement, so this program has nothing to expand.
    const std::string program = "MOVE a TO b.\nDISPLAY \"copy\" by.\n";
    ASSERT_TRUE(run.Run(program)) << run.Message();
    EXPECT_EQ(run.Message(), "");
    EXPECT_EQ(run.registered, "prog.txt");
    EXPECT_EQ(run.Read("src/prog.exp"), program);
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    // The first top node alone spans the whole program, which shows that text without statements
    // is not split into several nodes.
    EXPECT_EQ(run.pre.indexMap.GetNode(run.pre.indexMap.GetFirstTopNode()).iExpLength,
              static_cast<int>(program.size()));

    // The map file beside the expanded text reads back to the same text.
    ASSERT_TRUE(run.Exists("src/prog.ixm"));
    CQuarnIndexMap loaded;
    // The loaded map gets the same base path as the map that was written, because the source is
    // registered relative to it.
    loaded.SetBasePath(run.pre.pathBase);
    ASSERT_TRUE(loaded.Import(CStdPath(run.Dir().File("src/prog.ixm").c_str()))) << loaded.GetMessage().Str();
    EXPECT_EQ(loaded.GetExpText().Str(), program);
}

TEST(QuarnPreprocessor, GeneratedTokensAreRemovedButStayInTheMap)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    ASSERT_TRUE(run.Run("a *> note one\nb *> two\n")) << run.Message();
    // Just the note goes. The blank in front of it and the line break behind it stay, so "a *>
    // note one" becomes "a " and the line count is kept.
    EXPECT_EQ(run.Expanded(), "a \nb \n");
    CQuarnIndexMap& map = run.pre.indexMap;
    EXPECT_TRUE(MapIsSound(map));
    int deleted = 0;
    // Walks the top level from sibling to sibling until -1. A deleted node adds nothing to the
    // expanded text but still carries its resource and source range, and reading that range back
    // must give the note with its leading "*>".
    for (int n = map.GetFirstTopNode(); n != -1; n = map.GetTree().NextSibling(n))
    {
        const CQuarnIndexMapNode node = map.GetNode(n);
        if (node.iType == QUARN_NODE_DELETED)
        {
            ++deleted;
            EXPECT_EQ(map.GetResourceText(node.iResource, node.iSrcStart, node.iSrcLength).Left(2), "*>");
        }
    }
    // Without this count the test would pass even if the map held no deleted node at all, since
    // the check in the loop would not run.
    EXPECT_EQ(deleted, 2);
}

TEST(QuarnPreprocessor, CopyPutsTheExpandedMemberAfterALineBreak)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc1/MEMB", "m1 *> gone\nCOPY INNER.\nm2\n");
    run.Write("inc2/INNER", "i1\n");
    ASSERT_TRUE(run.Run("p1.\ncopy memb. p2.\n")) << run.Message();
    // A COPY statement, period included, gives way to a line break and the member's expanded text.
    // "p1.\n" is followed by that break, "m1 " without its note, the break of the inner COPY,
    // "i1\n", the rest of MEMB "\nm2\n", and then " p2.\n". The lower-case "memb" also shows that
    // the file MEMB is found without regard to letter case.
    EXPECT_EQ(run.Expanded(), "p1.\n\nm1 \n\ni1\n\nm2\n p2.\n");
    EXPECT_EQ(run.Read("src/prog.exp"), run.Expanded());
    CQuarnIndexMap& map = run.pre.indexMap;
    EXPECT_TRUE(MapIsSound(map));
    // Each expanded character names the file it came from.
    const std::string text = run.Expanded();
    EXPECT_EQ(FileAt(map, 0), "prog.txt");
    // Resource paths are relative to the directory of the source and use backslashes, whatever the
    // host's separator is. From src/ the member in inc1/ is therefore "..\inc1\MEMB".
    EXPECT_EQ(FileAt(map, static_cast<int>(text.find("m1"))), "..\\inc1\\MEMB");
    EXPECT_EQ(FileAt(map, static_cast<int>(text.find("i1"))), "..\\inc2\\INNER");
    EXPECT_EQ(FileAt(map, static_cast<int>(text.find("p2"))), "prog.txt");
}

TEST(QuarnPreprocessor, MemberNamesAndLibrariesAreLookedUpInOrder)
{
    // One statement makes up a whole program, and expanded is the text of the member it must find.
    // The members differ in their text, so a wrong lookup shows up as the wrong word.
    struct Case
    {
        const char* statement;
        const char* expanded;
    };
    const Case cases[] = {
        {"COPY \"Quoted.cpy\".", "quoted"},
        {"COPY 'Quoted.cpy'.", "quoted"},
        {"COPY \"QUOTED.CPY\".", "quoted"},         // letter case does not matter
        {"COPY both.", "first"},                    // the first directory that holds it
        {"COPY shadow.", "file"},                   // a directory of that name is no member
        {"COPY m OF lib.", "in library"},           // library between directory and member
        {"COPY \"deep/m\" IN \"lib/sub\".", "nested"}, // slashes are separators
    };
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc2/quoted.cpy", "quoted");
    run.Write("inc1/both", "first");
    run.Write("inc2/both", "second");
    // The directory inc1/shadow comes earlier in the search order than the file inc2/shadow. A
    // lookup that merely asked whether the name exists would stop at the directory.
    std::filesystem::create_directories(run.Dir().File("inc1/shadow"));
    run.Write("inc2/shadow", "file");
    // The library is LIB on disk but lib in the statements, so the lookup has to ignore letter
    // case in directory names too, not just in the member name.
    std::filesystem::create_directories(run.Dir().File("inc2/LIB/sub/deep"));
    run.Write("inc2/LIB/M", "in library");
    run.Write("inc2/LIB/sub/deep/m", "nested");
    for (const Case& c : cases)
    {
        EXPECT_TRUE(run.Run(c.statement)) << c.statement << ": " << run.Message();
        // The leading line break stands where the statement was. These members end without a line
        // break of their own, so nothing follows their text.
        EXPECT_EQ(run.Expanded(), std::string("\n") + c.expanded) << c.statement;
        EXPECT_TRUE(MapIsSound(run.pre.indexMap)) << c.statement;
    }
}

TEST(QuarnPreprocessor, MissingMembersAreReportedOnceEach)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    EXPECT_FALSE(run.Run("a COPY nope. b COPY NOPE. c COPY other.\n"));
    // Every statement that fails gets its own message, in program order and with the name as the
    // program spells it. So nope and NOPE both appear here although they name the same member.
    EXPECT_EQ(run.Message(), "Could not find 'nope' (included from 'prog.txt')\n"
                             "Could not find 'NOPE' (included from 'prog.txt')\n"
                             "Could not find 'other' (included from 'prog.txt')\n");
    // The list of missing members compares without letter case and keeps the first spelling: three
    // failed statements leave two entries. GetSortedAt gives them in sorted order, independent of
    // the order in which they were met.
    ASSERT_EQ(run.pre.astrMissing.GetSize(), 2);
    EXPECT_EQ(run.pre.astrMissing.GetSortedAt(0), "nope");
    EXPECT_EQ(run.pre.astrMissing.GetSortedAt(1), "other");
    // The statements are gone; each left its line break. The files are
    // written all the same.
    EXPECT_EQ(run.Expanded(), "a \n b \n c \n\n");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));
    EXPECT_TRUE(run.Exists("src/prog.exp"));
}

TEST(QuarnPreprocessor, NamesThatLeaveTheIncludeDirectoriesAreRefused)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    // Targets that the names would reach if they were joined as they are.
    run.Write("secret", "SECRET");
    run.Write("src/secret", "SECRET");
    const std::string absolute = run.Dir().File("secret");
    // The forms are a parent step with either slash, a parent step hidden behind a subdirectory,
    // an absolute path, a drive letter, a parent step in the library name, and a wildcard.
    const std::vector<std::string> statements = {
        "COPY \"../secret\".",
        "COPY \"..\\secret\".",
        "COPY \"sub/../../secret\".",
        "COPY \"" + absolute + "\".",
        "COPY \"C:" + absolute + "\".",
        "COPY secret OF \"../src\".",
        "COPY \"sec*\".",
    };
    for (const std::string& statement : statements)
    {
        EXPECT_FALSE(run.Run(statement)) << statement;
        // A member that is merely not found makes Run fail as well. The wording is checked to
        // prove that the name was refused for its form and not just looked up in vain.
        EXPECT_NE(run.Message().find("could reach outside the include directories"), std::string::npos)
            << statement << ": " << run.Message();
        EXPECT_EQ(run.Expanded(), "\n") << statement;
        // A refused name is entered in the missing list like one that was not found. The size is 1
        // after every statement, so the list starts anew with each run instead of collecting
        // names.
        EXPECT_EQ(run.pre.astrMissing.GetSize(), 1) << statement;
    }
    // The same checks hold for a direct lookup.
    CStdString name("..\\secret");
    // The name is passed as a changeable string, and a failed lookup must hand it back as it was,
    // since callers may still want to report it.
    EXPECT_FALSE(run.pre.FindInIncludeDirs(name, CStdString()));
    EXPECT_EQ(name, "..\\secret");
}

TEST(QuarnPreprocessor, RecursiveCopiesAreReportedAndEnd)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc1/SELF", "s COPY SELF.\n");
    run.Write("inc1/A", "a COPY B.\n");
    run.Write("inc1/B", "b COPY A.\n");
    run.Write("inc1/LEAF", "leaf");
    // The directory was given without separator: it got one. Messages show
    // the paths in the host's form.
    const std::string inc = run.Dir().File("inc1") + "/";

    EXPECT_FALSE(run.Run("COPY SELF."));
    EXPECT_EQ(run.Message(), "Endless recursion of '" + inc + "SELF' ('../inc1/SELF')\n");
    // SELF is expanded once. The parts are the break of the outer COPY, "s ", the break left by
    // the refused inner COPY, and the member's own line break.
    EXPECT_EQ(run.Expanded(), "\ns \n\n");

    EXPECT_FALSE(run.Run("COPY A."));
    // The message names the member that would recur, A, and then the file whose COPY asked for it,
    // B. The loop is noticed at the first repeated member, so both texts appear once before the
    // expansion ends.
    EXPECT_EQ(run.Message(), "Endless recursion of '" + inc + "A' ('../inc1/B')\n");
    EXPECT_EQ(run.Expanded(), "\na \nb \n\n\n");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));

    // The same member twice side by side, also one level down, is no recursion.
    run.Write("inc1/TWICE", "COPY LEAF. COPY LEAF.");
    EXPECT_TRUE(run.Run("COPY TWICE. COPY TWICE.")) << run.Message();
    // Recursion is judged by the members currently open, not by those seen before. TWICE gives
    // "\nleaf \nleaf", and the program puts a line break before each of its two copies and keeps
    // the blank between the statements.
    EXPECT_EQ(run.Expanded(), "\n\nleaf \nleaf \n\nleaf \nleaf");
}

// A chain of members thousands of levels deep stops at the nesting limit
// before the recursion could exhaust the stack, and members that each copy
// the next one twice stop at the size limits (lowered here): one error names
// the source and the chain, nothing is written, and the next source is
// expanded as usual. A member that is no text is refused like an unreadable
// one, a source that is no text is given up.
TEST(QuarnPreprocessor, DeepAndDoublingMembersAndNonTextStopWithAnError)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    const int deep = 3000;
    // Each member holds its own name and a COPY of the next one. The last, M3000, holds no COPY,
    // so the chain is finite and ends by itself if it is entered close enough to its end.
    for (int level = 1; level <= deep; ++level)
        run.Write("inc1/M" + std::to_string(level),
                  "m" + std::to_string(level) + (level < deep ? " COPY M" + std::to_string(level + 1) + "." : ""));
    EXPECT_FALSE(run.Run("COPY M1."));
    const int limit = CQuarnPreprocessor::kMaxIncludeNesting;
    std::string chain = "prog.txt";
    // The chain in the message includes the member that breaks the limit. It therefore runs to
    // M(limit + 1), one name more than the nesting allows.
    for (int level = 1; level <= limit + 1; ++level)
        chain += " > M" + std::to_string(level);
    EXPECT_EQ(run.Message(), "Error: The expansion of '" + run.registered + "' stops: members nested more than " +
                                 std::to_string(limit) + " levels deep: " + chain + "; nothing is written for it.\n");
    EXPECT_EQ(run.pre.GetErrorCount(), 1);
    EXPECT_FALSE(run.Exists("src/prog.exp"));
    // Starting at M(deep - limit + 1) leaves exactly limit members down to M3000. The deepest
    // permitted nesting must still succeed, and on the same object that has just given up a
    // source.
    EXPECT_TRUE(run.Run("COPY M" + std::to_string(deep - limit + 1) + ".")) << run.Message();

    // Two passes, each lowering a different size limit while the other arguments are 0. Both must
    // end with the same kind of error, so neither limit may depend on the other being lowered.
    for (const bool bNodes : {false, true})
    {
        SCOPED_TRACE(bNodes);
        PreprocessorRun bomb;
        // D1 to D19 each copy the next member twice, so a full expansion would hold 2 to the power
        // 19, or 524288, copies of "leaf" from twenty tiny files. The nesting is only 20 deep,
        // which is why a size limit has to stop it.
        for (int level = 1; level <= 20; ++level)
            bomb.Write("inc1/D" + std::to_string(level),
                       level < 20 ? "COPY D" + std::to_string(level + 1) + ". COPY D" + std::to_string(level + 1) + "."
                                  : "leaf");
        bomb.pre.SetExpansionLimits(0, bNodes ? 0 : 5000, bNodes ? 1000 : 0);
        EXPECT_FALSE(bomb.Run("COPY D1.")) << bomb.Message();
        // rfind with start position 0 can match at index 0 alone, so a result of 0 means that the
        // message begins with this text. The number that follows differs between the two passes
        // and is left open.
        EXPECT_EQ(bomb.Message().rfind(
                      "Error: The expansion of '" + bomb.registered + "' stops: the expanded text would pass ", 0),
                  0u)
            << bomb.Message();
        EXPECT_NE(bomb.Message().find(": prog.txt > D1 > D2 > "), std::string::npos) << bomb.Message();
        EXPECT_FALSE(bomb.Exists("src/prog.exp"));
        // D19 copies D20 twice and stays far below the lowered limits. Its success shows that the
        // counters of the abandoned run do not weigh on the next one.
        EXPECT_TRUE(bomb.Run("COPY D19.")) << bomb.Message();
        EXPECT_EQ(bomb.Expanded(), "\n\nleaf \nleaf");
    }

    // The length is given because the text has a zero byte in it: built from the bare literal, the
    // string would end after "a". The message must name the first offending byte, 0x00 in column
    // 2, and not the 0x01 further on.
    run.Write("inc1/BINARY", std::string("a\0b\x01", 4));
    EXPECT_FALSE(run.Run("a COPY BINARY. b"));
    EXPECT_EQ(run.Message(), "Error: '" +
                                 CStdPath(CStdString(run.Dir().File("inc1") + "\\BINARY")).GetHostText().Str() +
                                 "' is no text file (byte 0x00 at line 1, column 2): it is not read\n");
    EXPECT_EQ(run.Expanded(), "a \n b");
    // Earlier runs in this test wrote src/prog.exp. It is removed so that the last check can tell
    // whether this run wrote a file.
    std::filesystem::remove(run.Dir().File("src/prog.exp"));
    EXPECT_FALSE(run.Run("a\x02"));
    EXPECT_NE(run.Message().find("is no text file (byte 0x02 at line 1, column 2)"), std::string::npos)
        << run.Message();
    EXPECT_FALSE(run.Exists("src/prog.exp"));
}

TEST(QuarnPreprocessor, UnreadableAndEmptyMembersAreReported)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc1/EMPTY", "");
    // An empty member counts as a failure, whereas a member that becomes empty by removing its
    // note does not. The expanded text is the same in both cases: the line break of the statement
    // and nothing more.
    EXPECT_FALSE(run.Run("a COPY EMPTY. b"));
    EXPECT_NE(run.Message().find("Included file '" + run.Dir().File("inc1") + "/EMPTY' is empty"), std::string::npos)
        << run.Message();
    EXPECT_EQ(run.Expanded(), "a \n b");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));

    // A member whose whole text is removed expands to nothing.
    run.Write("inc1/NOTES", "*> only a note");
    EXPECT_TRUE(run.Run("a COPY NOTES. b")) << run.Message();
    EXPECT_EQ(run.Expanded(), "a \n b");
    EXPECT_TRUE(MapIsSound(run.pre.indexMap));

    // The superuser can read a file whatever its permission bits say, so this part would not fail
    // as expected when the tests run as root.
    if (::geteuid() != 0)
    {
        run.Write("inc1/LOCKED", "x");
        std::filesystem::permissions(run.Dir().File("inc1/LOCKED"), std::filesystem::perms::none);
        EXPECT_FALSE(run.Run("a COPY LOCKED. b"));
        EXPECT_NE(run.Message().find("Could not read '" + run.Dir().File("inc1") + "\\LOCKED'"), std::string::npos)
            << run.Message();
        EXPECT_EQ(run.Expanded(), "a \n b");
    }
}

// A row of the table below. The name serves just to label failures; expanded is compared character
// by character, including the blanks around removed statements.
struct ReplaceCase
{
    const char* name;
    const char* program;
    const char* expanded;
};

// Members: M = "A B A-1 Q\n", N = "A COPY M.\n", W = "A AB BA A-1 (A)\n".
TEST(QuarnPreprocessor, ReplaceAndReplacingKeepTheirScope)
{
    // A REPLACE statement leaves nothing behind, so the blanks on both sides of it meet: "a
    // REPLACE ... . a A" gives "a  z z" with two blanks, and the "a" before the statement is
    // untouched. A hyphen or parenthesis ends a word, which is why A-1 becomes X-1 and (A) becomes
    // (X) while AB and BA stay. When both forms apply, REPLACING turns B into C first and REPLACE
    // then finds no B to change.
    const ReplaceCase cases[] = {
        {"pseudo-text, letter case ignored", "a REPLACE ==a== BY ==z==. a A", "a  z z"},
        {"several words match across blanks and lines", "REPLACE ==x y== BY ==w==. x \t\n  y x y", " w w"},
        {"replacement keeps its inner blanks", "REPLACE ==x== BY ==u  v==. x", " u  v"},
        {"a later REPLACE ends the earlier one", "REPLACE ==a== BY ==z==. a REPLACE ==b== BY ==y==. a b", " z  a y"},
        {"REPLACE OFF", "REPLACE ==a== BY ==z==. a REPLACE OFF. a", " z  a"},
        {"removed text is not matched", "REPLACE ==note== BY ==x==. note *> note", " x "},
        {"members copied after the REPLACE", "REPLACE ==A== BY ==Z==. COPY M.", " \nZ B Z-1 Q\n"},
        {"members copied before it keep their text", "COPY M. REPLACE ==A== BY ==Z==. A", "\nA B A-1 Q\n  Z"},
        {"a member inherits the REPLACE through its own COPY", "REPLACE ==Q== BY ==R==. COPY N.",
         " \nA \nA B A-1 R\n\n"},
        {"REPLACING words match whole words", "COPY W REPLACING A BY X.", "\nX AB BA X-1 (X)\n"},
        {"REPLACING reaches nested members", "COPY N REPLACING ==B== BY ==C==.", "\nA \nA C A-1 Q\n\n"},
        {"REPLACING stays with its own COPY", "COPY M REPLACING ==Q== BY ==R==. COPY M.",
         "\nA B A-1 R\n \nA B A-1 Q\n"},
        {"REPLACING comes before REPLACE", "REPLACE ==B== BY ==R==. COPY M REPLACING ==B== BY ==C==.",
         " \nA C A-1 Q\n"},
        {"LEADING and TRAILING", "COPY M REPLACING LEADING ==A== BY ==L== TRAILING ==1== BY ==9==.", "\nL B L-9 Q\n"},
    };
    // All rows share one preprocessor, so a REPLACE that stayed active beyond its own program
    // would spoil the rows after it.
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc1/M", "A B A-1 Q\n");
    run.Write("inc1/N", "A COPY M.\n");
    run.Write("inc1/W", "A AB BA A-1 (A)\n");
    for (const ReplaceCase& c : cases)
    {
        EXPECT_TRUE(run.Run(c.program)) << c.name << ": " << run.Message();
        EXPECT_EQ(run.Expanded(), c.expanded) << c.name;
        EXPECT_TRUE(MapIsSound(run.pre.indexMap)) << c.name;
    }
}

TEST(QuarnPreprocessor, RefusedReplacementIsAFailureAndKeepsTheText)
{
    CQuarnIndexMap map;
    TempDir dir;
    map.SetBasePath(dir.Base());
    ASSERT_EQ(map.Create(CStdPath("p.txt"), CStdString("abcdefgh")), "");
    // Replaces the source characters 2 to 4, "cde", which makes them one node with the text "XYZ".
    ASSERT_TRUE(map.ReplaceSrc(2, 3, "XYZ"));
    ASSERT_EQ(map.GetExpText(), "abXYZfgh");
    // Overlaps the replaced range: the map cannot split it.
    CQuarnReplacement pair;
    // The pair wants the source characters 4 and 5. The "e" lies inside the replaced range and the
    // "f" outside it, so the edit would have to cut the node in two. The answer is -1 and the text
    // stays as it was.
    pair.SetSourceAt(4, "ef");
    pair.astrTo.Add("Q");
    EXPECT_EQ(CQuarnPreprocessor::ApplySourcePair(map, pair, "p.txt"), -1);
    EXPECT_EQ(map.GetExpText(), "abXYZfgh");
    EXPECT_TRUE(MapIsSound(map));

    // Through the preprocessor: the failure is reported with the pair.
    CQuarnPreprocessor pre;
    CQuarnReplacementArray pairs;
    pairs.Add(pair);
    // The report only formats the pair and the file name into strMessage, so it can be tried on a
    // preprocessor without Init.
    pre.ReportReplacingError(pairs, "p.txt");
    EXPECT_EQ(pre.strMessage, "Error in replacing:\n- ef -> Q\nIn p.txt\n");

    // In the merging edit modes too: a source edit over text that a
    // deletion took already is refused, not counted and lost.
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        CQuarnIndexMap merging;
        merging.SetBasePath(dir.Base());
        ASSERT_EQ(merging.Create(CStdPath("p.txt"), CStdString("abcdef")), "");
        merging.SetEditMode(mode);
        // Deletes the source characters "cd". The pair below asks for "de", of which the "d" is
        // gone from the expanded text and the "e" still stands.
        ASSERT_TRUE(merging.DeleteSrc(2, 2));
        CQuarnReplacement lost;
        lost.SetSourceAt(3, "de");
        lost.astrTo.Add("Q");
        CQuarnReplacementArray list;
        list.Add(lost);
        EXPECT_EQ(CQuarnPreprocessor::ApplySourcePairs(merging, list, "p.txt"), -1);
        EXPECT_EQ(merging.GetExpText(), "abef");
        EXPECT_TRUE(MapIsSound(merging));
    }
}

// The faulty run comes first, while src/ holds no results, so the absence of both files proves
// that nothing was written. The second run shows that the setting does not hold back a program
// without errors.
TEST(QuarnPreprocessor, WithoutWriteOnErrorAFaultyFileWritesNothing)
{
    PreprocessorRun run(false);
    ASSERT_TRUE(run.IsReady()) << run.Message();
    EXPECT_FALSE(run.Run("COPY NOPE."));
    EXPECT_FALSE(run.Exists("src/prog.exp"));
    EXPECT_FALSE(run.Exists("src/prog.ixm"));
    EXPECT_TRUE(run.Run("fine."));
    EXPECT_TRUE(run.Exists("src/prog.exp"));
}

TEST(QuarnPreprocessor, FailuresOfReadingParsingAndWriting)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    CStdPath missing(run.Dir().File("src/none.txt").c_str());
    // The empty third path means that no map file is asked for. Only the beginning of the message
    // is compared, as the rest depends on the reason for the failure.
    EXPECT_FALSE(run.pre.Preprocess(missing, CStdPath(run.Dir().File("src/none.exp").c_str()), CStdPath()));
    EXPECT_EQ(run.Message().rfind("Error: ", 0), 0u) << run.Message();

    // "==" alone does not parse: the text stays as it is.
    EXPECT_FALSE(run.Run("COPY == x."));
    EXPECT_EQ(run.Message().rfind("Failed to parse 'prog.txt': ", 0), 0u) << run.Message();
    EXPECT_EQ(run.Expanded(), "COPY == x.");

    // Run always writes to src/prog.exp, so this case calls Preprocess itself with a target in a
    // directory that does not exist. The directory is not created on the way; the write fails and
    // is reported.
    run.Write("src/prog.txt", "x");
    CStdPath source(run.Dir().File("src/prog.txt").c_str());
    EXPECT_FALSE(run.pre.Preprocess(source, CStdPath(run.Dir().File("src/no/such/dir/prog.exp").c_str()), CStdPath()));
    EXPECT_EQ(run.Message().rfind("Error: Failed to write pre-processed source as '", 0), 0u) << run.Message();

    CQuarnPreprocessor broken;
    EXPECT_FALSE(broken.Init(run.Dir().File("no-grammar").c_str(), CStdArray<CStdString>(), CStdPropValueTable(), false,
                             true, true));
    EXPECT_FALSE(broken.strMessage.IsEmpty());
}

TEST(QuarnPreprocessor, ClonesCarryTheSetupButNotTheRecursionList)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    // These values are set before Clone() so that the checks can tell copied state from defaults.
    // The key in astrIncludeChain is the one that must not be carried over: it stands for a member
    // being expanded by the original, and the clone starts with none open.
    run.pre.iEditMode = 2;
    run.pre.tblSettings.SetValue("dialect", "x");
    run.pre.astrIncludeChain.FindOrAdd("key");
    std::unique_ptr<CQuarnPreprocessor> clone(run.pre.Clone());
    EXPECT_EQ(clone->iEditMode, 2);
    EXPECT_EQ(clone->astrIncludeDirs.GetSize(), 2);
    EXPECT_EQ(clone->aastrLibraries.GetSize(), 2);
    EXPECT_TRUE(clone->astrIncludeDirs[0].EndsWith("\\"));
    EXPECT_TRUE(clone->astrIncludeChain.IsEmpty());
    EXPECT_FALSE(clone->astrMissing.IsCaseSensitive());
    run.Write("inc1/M", "m");
    run.Write("src/prog.txt", "COPY m.");
    CStdPath source(run.Dir().File("src/prog.txt").c_str());
    // The clone runs without an Init of its own, so the grammar and the include directories must
    // have come with it. Afterwards its map has the edit mode that was set on the original.
    EXPECT_TRUE(clone->Preprocess(source, CStdPath(run.Dir().File("src/prog.exp").c_str()), CStdPath()))
        << clone->strMessage.Str();
    EXPECT_EQ(clone->indexMap.GetExpText(), "\nm");
    EXPECT_EQ(clone->indexMap.GetEditMode(), 2);
}

TEST(QuarnPreprocessor, MembersAreLookedUpReadAndParsedOncePerRun)
{
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc1/M", "A B\n");
    ASSERT_TRUE(run.Run("COPY M. COPY M REPLACING A BY Z.")) << run.Message();
    // The first copy keeps "A B" and the second reads "Z B": REPLACING works on the result of its
    // own statement and leaves the shared member as it was read.
    EXPECT_EQ(run.Expanded(), "\nA B\n \nZ B\n");

    // The copies of a preprocessor share what the run learnt: the member is
    // neither looked up nor read again, so its removal goes unseen.
    std::filesystem::remove(run.Dir().File("inc1/M"));
    std::unique_ptr<CQuarnPreprocessor> clone(run.pre.Clone());
    // The statements now come in the other order and with another replacement, so the right text
    // cannot come from repeating an earlier result; it has to be made from the member kept in
    // memory.
    run.Write("src/prog.txt", "COPY M REPLACING B BY Y. COPY M.");
    CStdPath source(run.Dir().File("src/prog.txt").c_str());
    EXPECT_TRUE(clone->Preprocess(source, CStdPath(run.Dir().File("src/prog.exp").c_str()), CStdPath()))
        << clone->strMessage.Str();
    EXPECT_EQ(clone->indexMap.GetExpText().Str(), "\nA Y\n \nA B\n");
    EXPECT_TRUE(MapIsSound(clone->indexMap));

    // New include directories start a new run: the member is looked up again.
    run.pre.SetIncludeDirs(CStdArray<CStdString>(run.pre.astrIncludeDirs), CStdArray<CStdArray<CStdString>>());
    // The directories passed in are a copy of the current ones, so it is the call itself, not a
    // different list, that makes the preprocessor forget what it learnt.
    EXPECT_FALSE(run.Run("COPY M."));
    EXPECT_NE(run.Message().find("Could not find 'M'"), std::string::npos) << run.Message();
    // And a member written since is read with its new text.
    run.Write("inc2/M", "NEW\n");
    run.pre.SetIncludeDirs(CStdArray<CStdString>(run.pre.astrIncludeDirs), CStdArray<CStdArray<CStdString>>());
    EXPECT_TRUE(run.Run("COPY M.")) << run.Message();
    EXPECT_EQ(run.Expanded(), "\nNEW\n");
}

// The base preprocessor with every member expanded afresh.
class CNoReusePreprocessor : public CQuarnPreprocessor
{
public:
    // Switches the reuse off and changes nothing else, which makes this class the reference for
    // the comparison below.
    bool ReusesExpansions() const override { return false; }
};

TEST(QuarnPreprocessor, ReusedExpansionsGiveTheTextMapAndMessagesOfFreshOnes)
{
    struct Case
    {
        const char* name;
        const char* program;
    };
    // The recursive row is the delicate one. Inside R1, the member R2 ends at its refused COPY R1,
    // but copied directly by the program it must still expand R1 once. An expansion kept from the
    // first place would be wrong in the second.
    const Case cases[] = {
        {"repeated members", "a COPY M. b COPY M. c COPY N. COPY N. COPY M.\n"},
        {"under a REPLACE and REPLACING", "REPLACE ==A== BY ==Z==. COPY M. COPY N. COPY M REPLACING B BY Y. COPY M.\n"},
        {"REPLACE switched off between", "REPLACE ==Q== BY ==R==. COPY N. REPLACE OFF. COPY N. COPY N.\n"},
        {"recursion met through a kept expansion", "COPY R1. COPY R2. COPY R1.\n"},
        {"missing members inside", "COPY X. COPY X. COPY M.\n"},
    };
    PreprocessorRun run;
    ASSERT_TRUE(run.IsReady()) << run.Message();
    run.Write("inc1/M", "A B A-1 Q *> note\n");
    run.Write("inc1/N", "A COPY M. COPY M.\n");
    run.Write("inc1/R1", "r1 COPY R2.\n");
    run.Write("inc1/R2", "r2 COPY R1.\n");
    run.Write("inc1/X", "x COPY NOPE.\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The result is not checked, because the rows with recursion and missing members are meant
        // to fail. What counts is that both ways give the same text, messages and map.
        run.Run(c.program);
        const std::string reused = run.Expanded();
        const std::string reusedMessage = run.Message();
        // The map file is read now because the fresh run below writes to the same path.
        const std::string reusedMap = run.Read("src/prog.ixm");
        EXPECT_TRUE(MapIsSound(run.pre.indexMap));

        CNoReusePreprocessor fresh;
        // The cast selects the assignment of the base class, which copies the state of run.pre.
        // The object remains a CNoReusePreprocessor, so its override still applies.
        static_cast<CQuarnPreprocessor&>(fresh) = run.pre;
        CStdPath source(run.Dir().File("src/prog.txt").c_str());
        fresh.Preprocess(source, CStdPath(run.Dir().File("src/prog.exp").c_str()),
                         CStdPath(run.Dir().File("src/prog.ixm").c_str()));
        EXPECT_EQ(reused, fresh.indexMap.GetExpText().Str());
        EXPECT_EQ(reusedMessage, fresh.strMessage.Str());
        EXPECT_EQ(reusedMap, run.Read("src/prog.ixm"));
    }
}

} // namespace
