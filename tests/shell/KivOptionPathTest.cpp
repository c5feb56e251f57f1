/*
 * Checks the text rules of option paths: joining, the array postfix, splitting into names, the
 * parent and comparison. A path is absolute when it begins with a backslash, and a closing
 * backslash is part of its text, so most expectations compare that text exactly. The postfix is a
 * blank and a bracket after the last name; "[3]" names an element and "[]" the end of the array.
 * No option tree is involved: the paths here need not name an existing option.
 */
#include "shell/core/KivOptionPath.h"

#include <gtest/gtest.h>

namespace {

// Compares through the plain text, so a check covers case and closing separator without leaning on
// the path's own comparison, which has a test of its own.
CStdString Text(const CKivOptionPath& path)
{
    return path.GetText();
}

} // namespace

TEST(KivOptionPath, JoinsRelativePathsAndRefusesAbsoluteOnes)
{
    struct Case
    {
        const char* left;
        const char* right;
        const char* joined;
    } cases[] = {
        {"", "B", "\\B"},
        {"\\A", "B", "\\A\\B"},
        {"\\A\\", "B", "\\A\\B"},
        {"\\A\\", "B\\C\\", "\\A\\B\\C\\"},
        {"\\A", "\\B", ""},   // an absolute right side gives the empty path
    };
    for (const Case& c : cases)
    {
        // The CStdString in the middle is needed: two plain character pointers cannot be added.
        SCOPED_TRACE(c.left + CStdString(" + ") + c.right);
        EXPECT_EQ(CStdString(c.joined), Text(CKivOptionPath(c.left) + CKivOptionPath(c.right)));
    }

    CKivOptionPath path("\\A");
    // The two operators refuse an absolute right side differently: + gives an empty path, +=
    // leaves the left side as it was.
    path += CKivOptionPath("\\B");
    EXPECT_EQ(CStdString("\\A"), Text(path)); // refused: unchanged
    path += "C";
    EXPECT_EQ(CStdString("\\A\\C"), Text(path));
    // Mid(1) drops the leading separator, so the text joined is the relative "A\C".
    path += path.GetText().Mid(1); // joined with a text of itself
    EXPECT_EQ(CStdString("\\A\\C\\A\\C"), Text(path));
}

// An index of -1 has two meanings: the empty bracket "[]" and no postfix at all. HasArrayPostfix
// tells them apart.
TEST(KivOptionPath, PostfixOfTheLastName)
{
    struct Case
    {
        const char* text;
        bool has;
        int index;
        const char* removed;
    } cases[] = {
        {"\\A\\B []\\", true, -1, "\\A\\B\\"},
        {"\\A\\B [12]", true, 12, "\\A\\B"},
        {"\\A\\B [3]\\", true, 3, "\\A\\B\\"},
        {"\\A\\B", false, -1, "\\A\\B"},
        {"\\A\\B[2]", false, -1, "\\A\\B[2]"},   // no blank before the bracket
        {"[1]", false, -1, "[1]"},               // the bracket stands at position 0
        {"\\A [1]\\B", false, -1, "\\A [1]\\B"}, // only the last name counts
        {"\\A [x]", true, 0, "\\A"},             // no leading digits read as 0
        {"", false, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CKivOptionPath path(c.text);
        EXPECT_EQ(c.has, path.HasArrayPostfix());
        EXPECT_EQ(c.index, path.GetPostfixIndex());
        CKivOptionPath removed(path);
        removed.RemoveArrayPostfix();
        EXPECT_EQ(CStdString(c.removed), Text(removed));
    }

    int start = 0;
    int end = 0;
    // In "\A\B [12]\" the blank stands at 4 and the closing bracket at 8, so both ends are
    // inclusive and the last separator lies outside. Without a postfix the end is that of the last
    // name, 3 for "\A\B".
    EXPECT_TRUE(CKivOptionPath("\\A\\B [12]\\").FindArrayPostfix(start, end));
    EXPECT_EQ(4, start);
    EXPECT_EQ(8, end);
    EXPECT_FALSE(CKivOptionPath("\\A\\B").FindArrayPostfix(start, end));
    EXPECT_EQ(3, end);
}

// A negative index writes the empty bracket. A postfix is added where there was none, the closing
// separator stays as it was, and an empty path stays empty because it has no name to number.
TEST(KivOptionPath, WithArrayIndexReplacesThePostfix)
{
    EXPECT_EQ(CStdString("\\A\\B [3]\\"), Text(CKivOptionPath("\\A\\B [1]\\").WithArrayIndex(3)));
    EXPECT_EQ(CStdString("\\A\\B []"), Text(CKivOptionPath("\\A\\B").WithArrayIndex(-1)));
    EXPECT_EQ(CStdString("\\A\\B [0]\\"), Text(CKivOptionPath("\\A\\B []\\").WithArrayIndex(0)));
    EXPECT_TRUE(CKivOptionPath().WithArrayIndex(2).IsEmpty());
}

TEST(KivOptionPath, SplitJoinAndParent)
{
    CKivOptionPathArray names;
    // Each piece keeps its separator, the root being a piece by itself, so Join can restore the
    // exact text by putting the pieces together. What the target held before is dropped.
    CKivOptionPath("\\A\\B [1]\\C").SplitNames(names);
    ASSERT_EQ(4, names.GetSize());
    EXPECT_EQ(CStdString("\\"), Text(names[0]));
    EXPECT_EQ(CStdString("A\\"), Text(names[1]));
    EXPECT_EQ(CStdString("B [1]\\"), Text(names[2]));
    EXPECT_EQ(CStdString("C"), Text(names[3]));

    CKivOptionPath joined("junk");
    joined.Join(names);
    EXPECT_EQ(CStdString("\\A\\B [1]\\C"), Text(joined));

    // A closing separator does not count as a level. The root is its own parent, and a relative
    // path is treated as one below the root: "A\B" gives "\A\" here.
    struct Case
    {
        const char* text;
        const char* parent;
    } cases[] = {
        {"\\A\\B\\C", "\\A\\B\\"}, {"\\A\\B\\C\\", "\\A\\B\\"}, {"\\A", "\\"},
        {"\\", "\\"},              {"", "\\"},                  {"A\\B", "\\A\\"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CStdString(c.parent), Text(CKivOptionPath(c.text).GetParent()));
    }
}

TEST(KivOptionPath, FormAndComparison)
{
    CKivOptionPath path;
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(path.IsRelative());
    path.SetRoot();
    EXPECT_TRUE(path.IsAbsolute());
    EXPECT_TRUE(path.EndsWithSeparator());
    path = "\\General";
    // The second call must change nothing, or the path would end in an empty name.
    path.AppendSeparator();
    path.AppendSeparator();
    EXPECT_EQ(CStdString("\\General\\"), Text(path));

    // Equality is case-sensitive although the tree finds both.
    EXPECT_NE(CKivOptionPath("\\General\\"), CKivOptionPath("\\general\\"));
    EXPECT_EQ(CKivOptionPath("\\General\\"), CKivOptionPath(CStdString("\\General\\")));
    path.Clear();
    EXPECT_TRUE(path.IsEmpty());
}
