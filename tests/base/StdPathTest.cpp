/*
 * Checks how CStdPath turns a text into drive, directory and file name, and how it puts them back
 * together after edits. Tables of input and expected output are run row by row, with the input
 * traced so that a failure names its row. A text that can't be split is kept whole with IsSplit()
 * false, and many checks follow that state through setters, joins, copies and streams. The later
 * tests cover whole-path work: relative and absolute forms, ordering, arrays, saving, and a fuzz
 * target run on fixed and random texts.
 */
#include "base/StdPath.h"

#include "fuzz/PathFuzzTarget.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unistd.h>

namespace {

// One parse row: the input text, whether it splits, the three parts, the rebuilt text and the
// kind. When split is false the parts must be empty, while full still holds the raw text.
struct ParseCase
{
    const char* text;
    bool split;
    const char* drive;
    const char* dir;
    const char* file;
    const char* full;
    // In this table the value is 2 for texts that start with two separators, in either style, and
    // 1 for the others, including the one that doesn't split.
    int kind;
};

TEST(StdPath, ParseSplitsIntoDriveDirectoryAndFileName)
{
    // Parsing rewrites slashes and drops "." segments but keeps ".." steps. "C:/a/./b/x.txt"
    // becomes "C:", "\a\b\" and "x.txt", whereas "a\..\b\" is left as it is. A server name alone
    // gains a root: "\\srv" gets the directory "\", so its full text is one character longer than
    // the input.
    const ParseCase cases[] = {
        {"", true, "", "", "", "", 1},
        {"C:/a/./b/x.txt", true, "C:", "\\a\\b\\", "x.txt", "C:\\a\\b\\x.txt", 1},
        {"a\\..\\b\\", true, "", "a\\..\\b\\", "", "a\\..\\b\\", 1},
        {"\\\\srv", true, "\\\\srv", "\\", "", "\\\\srv\\", 2},
        {"\\\\srv\\share\\x.txt", true, "\\\\srv", "\\share\\", "x.txt", "\\\\srv\\share\\x.txt", 2},
        {"//srv/share/", true, "\\\\srv", "\\share\\", "", "\\\\srv\\share\\", 2},
        {":x", false, "", "", "", ":x", 1},
        {"C:", true, "C:", "", "", "C:", 1},
        {"C:\\", true, "C:", "\\", "", "C:\\", 1},
        {"C:x.txt", true, "C:", "", "x.txt", "C:x.txt", 1},
        {"x/y\\z", true, "", "x\\y\\", "z", "x\\y\\z", 1},
        {".\\a\\.\\b\\", true, "", "a\\b\\", "", "a\\b\\", 1},
        {"a.\\b", true, "", "a", "b", "ab", 1},
        {"..\\..\\x.cbl", true, "", "..\\..\\", "x.cbl", "..\\..\\x.cbl", 1},
        {"/home/user/src/custrec.cpy", true, "", "\\home\\user\\src\\", "custrec.cpy", "\\home\\user\\src\\custrec.cpy",
         1},
        {"abc:\\x", true, "abc:", "\\", "x", "abc:\\x", 1},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        CStdPath path(c.text);
        EXPECT_EQ(c.split, path.IsSplit());
        EXPECT_STREQ(c.drive, path.GetDrive());
        EXPECT_STREQ(c.dir, path.GetDirPart());
        EXPECT_STREQ(c.file, path.GetFileName());
        EXPECT_STREQ(c.full, path.GetPath());
        EXPECT_EQ(c.kind, path.GetPathKind());
    }
}

TEST(StdPath, ParseResultAndTests)
{
    CStdPath path;
    // Parse returns the split state. After a failure the object still holds the text, so it isn't
    // empty, but it doesn't count as a file path either.
    EXPECT_FALSE(path.Parse(":x"));
    EXPECT_FALSE(path.IsEmpty());
    EXPECT_FALSE(path.IsFilePath());
    EXPECT_TRUE(path.Parse(""));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(path.IsDirectoryEmpty());

    CStdPath drive("C:");
    // A drive alone has no directory part, so it is neither rooted nor a directory path. The
    // separator in "C:\" is what makes the next case rooted.
    EXPECT_FALSE(drive.IsRooted());
    EXPECT_FALSE(drive.IsDirPath());
    EXPECT_TRUE(CStdPath("C:\\").IsRooted());
    EXPECT_TRUE(CStdPath("C:\\a\\").IsDirPath());
    EXPECT_TRUE(CStdPath("C:\\a\\f").IsFilePath());
    // Only the steps at the front count: "..\..\a\..\x" gives 2, because the third ".." comes
    // after a real name.
    EXPECT_EQ(2, CStdPath("..\\..\\a\\..\\x").CountParentSteps());
    // The depth equals the number of separators in the directory part: "\a\b\" has three, the
    // leading one included.
    EXPECT_EQ(3, CStdPath("C:\\a\\b\\x").GetDirDepth());
}

TEST(StdPath, DirectoryFlagTakesTheLastNameAsFolder)
{
    // Without the flag the last name would be the file name. With it a separator is added, but
    // only when missing, so "C:\out\" doesn't get a second one.
    EXPECT_STREQ("C:\\out\\", CStdPath("C:\\out", true).GetPath());
    EXPECT_STREQ("C:\\out\\", CStdPath("C:\\out\\", true).GetPath());
    EXPECT_STREQ("C:\\out.txt", CStdPath("C:\\out.txt", false).GetPath());
}

TEST(StdPath, TitleExtensionAndDirNames)
{
    // The last dot divides title and extension, so "a.b.c" gives "a.b" and "c". A leading dot
    // counts as well, which leaves ".profile" with an empty title.
    struct
    {
        const char* text;
        const char* title;
        const char* ext;
        const char* extDot;
    } cases[] = {
        {"C:\\d\\a.txt", "a", "txt", ".txt"},
        {"a.b.c", "a.b", "c", ".c"},
        {".profile", "", "profile", ".profile"},
        {"noext", "noext", "", ""},
        {"dot.", "dot", "", "."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CStdPath path(c.text);
        EXPECT_STREQ(c.title, path.GetTitle());
        EXPECT_STREQ(c.ext, path.GetExtension(false));
        EXPECT_STREQ(c.extDot, path.GetExtension(true));
        // The emptiness test here leaves the dot out, so "dot." counts as having no extension
        // although GetExtension(true) returns ".".
        EXPECT_EQ(*c.ext == '\0', path.IsExtensionEmpty(false));
    }

    CStdPath path("C:\\a\\b\\x.txt");
    // Names are counted from the innermost folder outwards: 0 is "b" and 1 is "a". An index past
    // the outermost folder gives an empty text, not an error.
    EXPECT_STREQ("b", path.GetDirName(0));
    EXPECT_STREQ("a", path.GetDirName(1));
    EXPECT_STREQ("", path.GetDirName(2));
    EXPECT_STREQ("", path.GetDirName(5));
    EXPECT_STREQ("C:\\a\\b\\", path.GetDirectory());
    CStdPath relative("a\\b\\");
    EXPECT_STREQ("a", relative.GetDirName(1));
    EXPECT_STREQ("", relative.GetDirName(2));
    // The percent sign is doubled so that the text prints unchanged when it is used inside a
    // printf-style format.
    EXPECT_STREQ("a%%b", CStdPath("a%b").GetPathForFormat());
}

TEST(StdPath, SettersRebuildAndParse)
{
    // One object goes through the whole chain below, so each step starts from the path the
    // previous one left and the order can't be changed freely.
    CStdPath path("C:\\d\\x.txt");
    // An empty directory on a path with a drive means the root. The result is "C:\x.txt", not the
    // drive-relative "C:x.txt".
    EXPECT_TRUE(path.SetDir(""));
    EXPECT_STREQ("C:\\x.txt", path.GetPath());
    EXPECT_TRUE(path.SetDir("\\e/f"));
    EXPECT_STREQ("C:\\e\\f\\x.txt", path.GetPath()) << "slashes are normalised and a separator added";
    EXPECT_TRUE(path.SetDir("g"));
    EXPECT_STREQ("C:g\\x.txt", path.GetPath()) << "a directory without leading separator is relative";
    // The previous step left a relative directory. This restores a rooted one, so that the drive
    // change is seen on a full path.
    EXPECT_TRUE(path.SetDir("\\e\\f\\"));
    EXPECT_TRUE(path.SetDrive("D:"));
    EXPECT_STREQ("D:\\e\\f\\x.txt", path.GetPath());
    EXPECT_TRUE(path.SetTitle("y"));
    EXPECT_STREQ("D:\\e\\f\\y.txt", path.GetPath());
    // SetTitle above kept ".txt", but SetFileName replaces title and extension together, so
    // "y.txt" becomes "z".
    EXPECT_TRUE(path.SetFileName("z"));
    EXPECT_STREQ("D:\\e\\f\\z", path.GetPath());

    // A leading "." or "*." in the new extension is dropped before use. An empty extension removes
    // the old one but leaves the dot, "a.txt" to "a.", and adds nothing to a name without a dot.
    // With onlyIfMissing an existing extension wins.
    struct
    {
        const char* text;
        const char* ext;
        bool onlyIfMissing;
        const char* result;
    } exts[] = {
        {"a.txt", "", false, "a."},
        {"a.txt", ".cpp", true, "a.txt"},
        {"a.txt", "*.cpp", false, "a.cpp"},
        {"a", "txt", true, "a.txt"},
        {"a", "", false, "a"},
        {"C:\\d\\", "ext", false, "C:\\d\\.ext"},
    };
    for (const auto& c : exts)
    {
        SCOPED_TRACE(std::string(c.text) + " + " + c.ext);
        CStdPath p(c.text);
        EXPECT_TRUE(p.SetExtension(c.ext, c.onlyIfMissing));
        EXPECT_STREQ(c.result, p.GetPath());
    }

    CStdPath dir("C:\\d\\a");
    EXPECT_TRUE(dir.MakeDirPath());
    EXPECT_STREQ("C:\\d\\a\\", dir.GetPath());
    CStdPath empty;
    // Even an empty path gets the separator, which turns it into the root "\".
    EXPECT_TRUE(empty.MakeDirPath());
    EXPECT_STREQ("\\", empty.GetPath());

    // A setter on an unsplit path parses the raw text again; the new part is lost.
    CStdPath raw(":x");
    // The failure comes from parsing ":x" again, so the return value is the only sign that "y" was
    // not taken.
    EXPECT_FALSE(raw.SetFileName("y"));
    EXPECT_STREQ(":x", raw.GetPath());
}

TEST(StdPath, LevelsGoUpAndDown)
{
    // The source for the copies below. Each case works on its own copy, so no case sees the levels
    // another one removed.
    CStdPath path("C:\\a\\b\\");
    CStdPath up(path);
    EXPECT_EQ(1, up.RemoveTrailingDirs(1));
    EXPECT_STREQ("C:\\a\\", up.GetPath());
    CStdPath top(path);
    // "\a\b\" has three separators, so three levels take away both names and the root, leaving
    // only the drive.
    top.RemoveTrailingDirs(3);
    EXPECT_STREQ("C:", top.GetPath());
    CStdPath lead(path);
    // The first level of a rooted directory is its leading separator alone. Removing it keeps both
    // names but makes the path relative.
    EXPECT_EQ(1, lead.RemoveLeadingDirs(1));
    EXPECT_STREQ("a\\b\\", lead.GetDirPart());
    EXPECT_FALSE(lead.IsRooted());
    CStdPath steps("C:\\a\\x.txt");
    steps.AddDir("sub");
    // Zero steps must change nothing, so the text checked next shows only the effect of AddDir.
    steps.PrependParentSteps(0);
    EXPECT_STREQ("C:\\a\\sub\\x.txt", steps.GetPath());
    CStdPath rel("a\\");
    rel.PrependParentSteps(2);
    EXPECT_STREQ("..\\..\\a\\", rel.GetPath());

    CStdString text("\\x");
    path.PrependParentStepsTo(text, 1);
    EXPECT_STREQ("..\\x", text) << "the last step's separator is left out before a separator";
}

// One join row. The flag ok is expected twice: as the return value of AppendPath and as the split
// state of the path afterwards.
struct JoinCase
{
    const char* left;
    const char* right;
    bool ok;
    const char* result;
};

TEST(StdPath, AppendPathJoinsRelativePaths)
{
    // Leading ".." steps on the right use up folders on the left: "C:\a\b\" + "..\x\y.txt" drops
    // "b" and gives "C:\a\x\y.txt". A relative left side may run out, so "a\" + "..\..\x\" keeps
    // one step as "..\x\", but climbing above a root fails. Steps after a name stay, as in
    // "..\x\..\y". A failed join leaves the two texts simply put together.
    const JoinCase cases[] = {
        {"C:\\a\\", "..\\..\\x", false, "C:\\a\\..\\..\\x"},
        {"C:\\a\\b\\", "..\\x\\y.txt", true, "C:\\a\\x\\y.txt"},
        {"C:\\a\\f.txt", "g.txt", false, "C:\\a\\f.txtg.txt"},
        {"a\\", "..\\..\\x\\", true, "..\\x\\"},
        {"C:\\a\\", "b\\c.txt", true, "C:\\a\\b\\c.txt"},
        {"C:\\a\\", "", true, "C:\\a\\"},
        {"C:\\a\\", "f.txt", true, "C:\\a\\f.txt"},
        {"", "C:\\x", true, "C:\\x"},
        {"C:\\a\\", "D:\\x", false, "C:\\a\\D:\\x"},
        {"C:\\a\\", "\\x\\", false, "C:\\a\\\\x\\"},
        {"C:\\a\\f.txt", "b\\", false, "C:\\a\\f.txtb\\"},
        {"C:\\a\\b\\", "..\\x\\..\\y", true, "C:\\a\\x\\..\\y"},
        {":x", "y", false, ":xy"},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.left) + " + " + c.right);
        CStdPath path(c.left);
        EXPECT_EQ(c.ok, path.AppendPath(CStdPath(c.right)));
        EXPECT_STREQ(c.result, path.GetPath());
        EXPECT_EQ(c.ok, path.IsSplit());

        // The operator has no return value for success, so its split state has to carry the result
        // that AppendPath returns.
        const CStdPath sum = CStdPath(c.left) + c.right;
        EXPECT_STREQ(c.result, sum.GetPath());
        EXPECT_EQ(c.ok, sum.IsSplit()) << "the sum keeps the failure state";
    }
}

// A row for both conversions, to relative and to absolute: the path, the base directory, the
// expected success and the text left in the path.
struct RelativeCase
{
    const char* path;
    const char* base;
    bool ok;
    const char* result;
};

TEST(StdPath, MakeRelativeAgainstABaseDirectory)
{
    // The result has one ".." for each base folder beyond the common part. Against "C:\a\b\d\e\"
    // the common part ends at "b", so "d" and "e" give "..\..\c.txt". Folders match without regard
    // to case. A path that is already relative is kept, while another drive, a base with a file
    // name or a relative base fails and empties the path.
    const RelativeCase cases[] = {
        {"C:\\a\\b\\c.txt", "C:\\a\\x\\", true, "..\\b\\c.txt"},
        {"C:\\a\\b\\c.txt", "C:\\a\\", true, "b\\c.txt"},
        {"C:\\a\\b\\c.txt", "C:\\a\\b\\", true, "c.txt"},
        {"C:\\a\\b\\c.txt", "C:\\a\\b\\d\\e\\", true, "..\\..\\c.txt"},
        {"C:\\a\\b\\c.txt", "c:\\A\\", true, "b\\c.txt"},
        {"C:\\a\\b\\c.txt", "D:\\a\\", false, ""},
        {"C:\\a\\b\\c.txt", "C:\\a\\f.txt", false, ""},
        {"b\\c.txt", "C:\\a\\", true, "b\\c.txt"},
        {"C:\\a\\c.txt", "x\\", false, ""},
    };
    for (const RelativeCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " relative to " + c.base);
        CStdPath path(c.path);
        EXPECT_EQ(c.ok, path.MakeRelative(CStdPath(c.base)));
        EXPECT_STREQ(c.result, path.GetPath());
        // The error text stays empty in the failing rows too, so a caller has to look at the
        // return value.
        EXPECT_STREQ("", path.GetError());
    }
}

TEST(StdPath, MakeAbsoluteAgainstABaseDirectory)
{
    // A rooted path is kept even without a drive, as "\x\" shows. "C:x" has a drive but no root,
    // so it goes through the join, fails there and leaves the joined text. A base with a file name
    // fails with an empty path instead.
    const RelativeCase cases[] = {
        {"b\\c.txt", "C:\\a\\", true, "C:\\a\\b\\c.txt"},
        {"..\\c.txt", "C:\\a\\b\\", true, "C:\\a\\c.txt"},
        {"C:\\x\\y.txt", "D:\\a\\", true, "C:\\x\\y.txt"},
        {"\\x\\", "C:\\a\\", true, "\\x\\"},
        {"C:x", "C:\\a\\", false, "C:\\a\\C:x"},
        {"b.txt", "C:\\a\\f.txt", false, ""},
        {"..\\..\\c.txt", "C:\\a\\", false, "C:\\a\\..\\..\\c.txt"},
    };
    for (const RelativeCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " onto " + c.base);
        CStdPath path(c.path);
        EXPECT_EQ(c.ok, path.MakeAbsolute(CStdPath(c.base)));
        EXPECT_STREQ(c.result, path.GetPath());
    }

    // An empty base stands for the working directory.
    char buffer[4096];
    ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
    CStdPath cwd;
    ASSERT_TRUE(cwd.SetToCurrentDir());
    // The trailing separator matters below, where "sub\f.txt" is put directly behind this text to
    // build the expected path.
    EXPECT_TRUE(cwd.IsDirPath());
    CStdPath path("sub\\f.txt");
    EXPECT_TRUE(path.MakeAbsolute(CStdPath()));
    EXPECT_STREQ((cwd.GetPath() + "sub\\f.txt").GetString(), path.GetPath());
    // Converting back against the same empty base must return the starting text, which ties both
    // directions to one working directory.
    CStdPath back(path);
    EXPECT_TRUE(back.MakeRelative(CStdPath()));
    EXPECT_STREQ("sub\\f.txt", back.GetPath());
}

TEST(StdPath, ComparesAsTextsWithoutCase)
{
    EXPECT_TRUE(CStdPath("C:\\A\\x").IsEqual(CStdPath("c:\\a\\X")));
    EXPECT_TRUE(CStdPath("C:/a/").IsEqual(CStdPath("C:\\a\\")));
    // Comparison doesn't resolve ".." steps, so two texts that lead to the same place can still be
    // unequal.
    EXPECT_FALSE(CStdPath("a\\..\\b").IsEqual(CStdPath("b")));
    EXPECT_LT(CStdPath("C:\\a").Compare(CStdPath("C:\\B")), 0);
    EXPECT_TRUE(CStdPath("C:\\a") < CStdPath("C:\\B"));
    EXPECT_TRUE(CStdPath("C:\\b") >= CStdPath("C:\\B"));
    EXPECT_TRUE(CStdPath(":x").IsEqual(CStdPath(":X")));

    // The order is that of the whole texts, wherever drive, folder and name
    // meet; letters fold to lower case, so '_' sorts before them.
    const char* const paths[] = {"C:\\a",    "C:\\a\\b", "C:\\a.b",  "c:\\A\\",   "C:\\a_", "C:\\aB",
                                 "a\\b",     "a.b",      "ab",       "D:x",       ":x",     "",
                                 "C:\\A\\B", "C:ab",     "C:\\ab\\", "C:\\a\\b.c"};
    // The two comparisons have to agree on direction only, so their results are reduced to -1, 0
    // or 1 before they are matched.
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const char* a : paths)
    {
        for (const char* b : paths)
        {
            // Both loops run over the same list, giving 16 x 16 = 256 ordered pairs. That covers
            // each path against itself and each pair in both directions.
            const CStdPath pa(a), pb(b);
            EXPECT_EQ(sign(pa.GetPath().CompareNoCase(pb.GetPath())), sign(pa.Compare(pb))) << a << " / " << b;
        }
    }
    // This pair tells the folding direction apart: '_' is 95, 'b' is 98 and 'B' is 66, so folding
    // to upper case would reverse the result.
    EXPECT_LT(CStdPath("C:\\a_").Compare(CStdPath("C:\\aB")), 0);
    EXPECT_LT(CStdPath("C:\\a").Compare(CStdPath("C:\\a\\b")), 0);
}

TEST(StdPath, SeparatorHelpers)
{
    const CStdPath p;
    const CStdString text("a\\b/c");
    // Both kinds of separator count: in "a\b/c" they are at 1 and 3. A negative start finds
    // nothing instead of being taken as 0.
    EXPECT_EQ(1, p.FindSeparator(text, 0));
    EXPECT_EQ(3, p.FindSeparator(text, 2));
    EXPECT_EQ(-1, p.FindSeparator(text, -1));
    // The second argument is the lowest index to accept, not where a backward search starts. From
    // 4 on only "c" is left, so the result is -1.
    EXPECT_EQ(3, p.FindLastSeparator(text, 0));
    EXPECT_EQ(-1, p.FindLastSeparator(text, 4));
    // Here the search does run backwards from the given index. Index 5 equals the length of the
    // text and gives -1 instead of being moved to the last character.
    EXPECT_EQ(1, p.ReverseFindSeparator(text, 2));
    EXPECT_EQ(-1, p.ReverseFindSeparator(text, 5));
    EXPECT_EQ(2, p.CountSeparators(text));
    EXPECT_STREQ("a\\", p.GetFirstSegment(text));
    EXPECT_STREQ("abc", p.GetFirstSegment("abc"));
    EXPECT_STREQ("a\\", p.WithTrailingSeparator("a"));
    EXPECT_STREQ("a/", p.WithTrailingSeparator("a/"));
    CStdString normal = text;
    p.NormalizeSeparators(normal);
    EXPECT_STREQ("a\\b\\c", normal);
    // Levels are compared without case and up to the limit in the third argument. "\" and "a\"
    // match and "b\" against "c\" doesn't, which gives 2; the next call stops at its limit of 1.
    EXPECT_EQ(2, p.CountCommonLevels("\\a\\b\\", "\\A\\c\\", 5));
    EXPECT_EQ(1, p.CountCommonLevels("\\a\\b\\", "\\a\\b\\", 1));

    CStdString levels("\\a\\b\\");
    EXPECT_EQ(0, p.RemoveLeadingLevels(levels, 0));
    EXPECT_EQ(2, p.RemoveLeadingLevels(levels, 2));
    EXPECT_STREQ("b\\", levels);
    CStdString noSep("abc");
    // Without a separator no level is counted, yet the text is emptied. The return value alone
    // doesn't tell whether the text changed.
    EXPECT_EQ(0, p.RemoveLeadingLevels(noSep, 1));
    EXPECT_STREQ("", noSep);

    CStdString replace("abcdef");
    CStdPath::ReplaceRange(replace, 1, 2, "XYZ");
    EXPECT_STREQ("aXYZdef", replace);
    // Start 9 lies behind the 7 characters of "aXYZdef", and the next call has a length of 0. Both
    // leave the text alone, so a zero length doesn't insert.
    CStdPath::ReplaceRange(replace, 9, 2, "Q");
    CStdPath::ReplaceRange(replace, 0, 0, "Q");
    EXPECT_STREQ("aXYZdef", replace);
}

TEST(StdPath, CopiesAndAssignmentsKeepEverything)
{
    // The parts of an unsplit path are empty, so a copy has to carry the raw text and the split
    // state to pass.
    CStdPath raw(":x");
    CStdPath copy(raw);
    EXPECT_FALSE(copy.IsSplit());
    EXPECT_STREQ(":x", copy.GetPath());
    CStdPath moved(std::move(copy));
    EXPECT_STREQ(":x", moved.GetPath());
    CStdPath assigned;
    assigned = moved;
    EXPECT_STREQ(":x", assigned.GetPath());
    EXPECT_TRUE(assigned.AssignText("C:\\y"));
    EXPECT_STREQ("C:\\y", assigned.GetPath());
    // SetRaw stores the text without splitting it. Reparse then splits that same text, and "r"
    // becomes a file name.
    assigned.SetRaw("r");
    EXPECT_FALSE(assigned.IsSplit());
    EXPECT_TRUE(assigned.Reparse());
    EXPECT_TRUE(assigned.IsFilePath());

    // Arrays of paths move their elements safely when they grow.
    CStdPathArray items;
    for (int i = 0; i < 200; ++i)
        items.Add(CStdPath(CStdString::StdFormat("C:\\dir%d\\file%d.txt", i, i)));
    EXPECT_STREQ("C:\\dir0\\file0.txt", items[0].GetPath());
    EXPECT_STREQ("C:\\dir199\\file199.txt", items[199].GetPath());
}

TEST(StdPath, SortPathsPutsTheDeepestFirst)
{
    CStdPathArray items;
    items.Add(CStdPath("\\a"));           // depth 1
    items.Add(CStdPath("\\a\\b\\c1"));    // depth 3, earlier
    items.Add(CStdPath("\\a\\b"));        // depth 2
    items.Add(CStdPath("\\a\\b\\c2"));    // depth 3, later
    CStdPath::SortPaths(items, CStdPath::SORT_DEEPEST_FIRST);
    // The checks below index up to 3, so a wrong size has to end the test here.
    ASSERT_EQ(4, items.GetSize());
    EXPECT_STREQ("\\a\\b\\c2", items[0].GetPath());
    EXPECT_STREQ("\\a\\b\\c1", items[1].GetPath());
    EXPECT_STREQ("\\a\\b", items[2].GetPath());
    EXPECT_STREQ("\\a", items[3].GetPath());

    CStdPathArray unsorted(items);
    CStdPath::SortPaths(unsorted, 2);
    EXPECT_STREQ("\\a\\b\\c2", unsorted[0].GetPath());

    // The list for a debugger: the count, then one line per path.
    CStdPathArray two;
    two.Add(CStdPath("\\a"));
    two.Add(CStdPath("\\a\\b"));
    // Capturing has to start before the call that prints. GetCapturedStderr ends it and returns
    // what was written.
    testing::internal::CaptureStderr();
    CStdPath::DebugPrintPaths(two);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Paths amount: 2\n[0] = '\\a'\n[1] = '\\a\\b'\n");
}

TEST(StdPath, SavesItsFullTextOnTheObjectStream)
{
    migrix_test::TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const CStdString name = dir.File("path.bin");
    for (const char* text : {"C:\\a\\b.txt", ":raw", ""})
    {
        SCOPED_TRACE(text);
        CStdPath saved(text);
        CStdSerializer writer;
        ASSERT_TRUE(writer.Save(saved, name)) << writer.GetError().GetString();
        // The target starts with another path, so a load that left old parts behind would show in
        // the comparison.
        CStdPath loaded("D:\\other\\");
        CStdSerializer reader;
        ASSERT_TRUE(reader.Load(loaded, name)) << reader.GetError().GetString();
        EXPECT_STREQ(text, loaded.GetPath());
        EXPECT_EQ(saved.IsSplit(), loaded.IsSplit());
    }
    // A cut file fails the load.
    ASSERT_TRUE(migrix_test::WriteBytes(name, "\x09"));
    CStdPath loaded;
    CStdSerializer reader;
    EXPECT_FALSE(reader.Load(loaded, name));
}

TEST(StdPath, FuzzPropertiesHoldForSeededInputs)
{
    const char* seeds[] = {
        "",         ":x",      "C:",    "\\\\",       "\\\\srv",     "a.\\b", ".\\.\\", "..\\..", "C:\\a\\..\\b\\x.y",
        "//a//b//", "x:\\y:z", ".\\:y", "C:\\a%s\\b", "..\\.\\..\\x"};
    for (const char* seed : seeds)
    {
        // The fuzz target returns null when its checks hold and otherwise a text naming the fault.
        // The length is passed separately because the data is given as bytes.
        const char* fault =
            MigrixPathFuzzOne(reinterpret_cast<const uint8_t*>(seed), std::char_traits<char>::length(seed));
        EXPECT_EQ(nullptr, fault) << "input '" << seed << "': " << (fault ? fault : "");
    }
    // Random texts over the bytes that matter to splitting.
    const char alphabet[] = "\\/.:aBC %*\x80\xff";
    // A fixed seed repeats the same sequence on each run with the same library, so a failing input
    // can be met again.
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> length(0, 24);
    // The size of the array includes the terminating null, so the last usable index is the size
    // minus 2: 12 characters give a size of 13 and picks from 0 to 11.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
    for (int run = 0; run < 4000; ++run)
    {
        std::string input(static_cast<size_t>(length(random)), ' ');
        for (char& ch : input)
            ch = alphabet[pick(random)];
        const char* fault = MigrixPathFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        // The assertion stops at the first failing input, where the seed loop above goes on to
        // report the others.
        ASSERT_EQ(nullptr, fault) << "input '" << input << "': " << (fault ? fault : "");
    }
}

} // namespace
