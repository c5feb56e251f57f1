// The settings of the JCL conversion, "JclParms.txt": one rule for lines
// and keys, the project's file over the shipped one.
#include "conversion/jcl/JclParms.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the values of a key into standard strings, so that one comparison checks the whole list,
// its order included.
std::vector<std::string> List(const CJclParms& parms, const char* key)
{
    CStdArray<CStdString> items;
    parms.GetList(key, items);
    std::vector<std::string> out;
    for (const CStdString& item : items)
        out.push_back(item.Str());
    return out;
}

TEST(JclParms, EveryLineFollowsOneRule)
{
    CJclParms parms;
    parms.AddText("# package = not.this\n"
                  "package=com.x\n"
                  "  Import =  a.b.*  ; c.D\r\n"
                  "import = e.F\n"
                  "no equals sign\n"
                  " = no key\n"
                  "\n"
                  "defaultImport = a=b\n"
                  "PACKAGE = second.one\n");
    // The first of the two package lines wins: "second.one" comes later, under a key that differs
    // only in case.
    EXPECT_EQ(parms.Get("package").Str(), "com.x");
    EXPECT_EQ(parms.Get("Package").Str(), "com.x");
    // Both import lines add to one list in file order, split at the semicolon, without the outer
    // blanks or the carriage return.
    EXPECT_EQ(List(parms, "import"), (std::vector<std::string>{"a.b.*", "c.D", "e.F"}));
    // Only the first equals sign parts key from value.
    EXPECT_EQ(parms.Get("defaultImport").Str(), "a=b");
    EXPECT_FALSE(parms.Has("no equals sign"));
    // Two package lines, two import lines and defaultImport make five; a repeated key keeps its
    // own entry.
    EXPECT_EQ(parms.GetEntries().GetSize(), 5);
}

TEST(JclParms, TheProjectsFileGivesItsKeysAndTheShippedOneTheOthers)
{
    migrix_test::TempDir dir;
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "project" / CJclParms::FILE_NAME, "package = com.p\nimport = p.*\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "shipped" / CJclParms::FILE_NAME,
                                        "package = com.s\nimport = s.*\nimport = t.*\nmustHaveSysin = Idcams\n"));
    const CStdPath project(CStdString((dir / "project").string().c_str()), true);
    const CStdPath shipped(CStdString((dir / "shipped").string().c_str()), true);
    CJclParms parms;
    parms.Load(project, shipped);
    EXPECT_EQ(parms.Get("package").Str(), "com.p");
    // The project's import replaces the shipped list whole: s.* and t.* are not appended.
    EXPECT_EQ(List(parms, "import"), (std::vector<std::string>{"p.*"}));
    EXPECT_EQ(List(parms, "mustHaveSysin"), (std::vector<std::string>{"Idcams"}));
    // Without the project's file the shipped one is all; without either,
    // nothing.
    parms.Load(CStdPath(CStdString((dir / "none").string().c_str()), true), shipped);
    // The same object is loaded again, so p.* from the first load must be gone.
    EXPECT_EQ(List(parms, "import"), (std::vector<std::string>{"s.*", "t.*"}));
    parms.Load(CStdPath(), CStdPath());
    EXPECT_TRUE(parms.GetEntries().IsEmpty());
}

} // namespace
