// The list of runtime names and the stub written from it: every ID finds its
// own line, a type's full name follows its package and enclosing types, and
// the stub writes every listed type once, with runtime types named in full
// and no field that is not static.
#include "languages/java/JavaRuntime.h"
#include "languages/java/JavaRuntimeStub.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <set>

TEST(JavaRuntime, EveryIdFindsItsOwnLine)
{
    int count = 0;
    const SJavaRtEntry* entries = JavaRtEntries(count);
    int ids = 0;
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].id == JRT_NONE)
            continue;
        ++ids;
        EXPECT_EQ(&JavaRtEntry(entries[i].id), &entries[i]) << entries[i].pszName;
    }
    EXPECT_EQ(ids, JRT_COUNT);
    EXPECT_EQ(JavaRtQualifiedName(JRT_RECORD), CStdString("nl.hollowbrook.programstructure.Record"));
    EXPECT_EQ(JavaRtQualifiedName(JRT_VAL_STR), CStdString("nl.hollowbrook.annotations.Val.Str"));
    EXPECT_EQ(JavaRtPackage(JRT_VAL_STR), JRT_PKG_ANNOTATIONS);
    EXPECT_STREQ(JavaRt(JRT_FIELD_ARRAY_FIRST), "first");
}

TEST(JavaRuntimeStub, WritesEveryTypeOnceWithRuntimeNamesInFullAndOnlyStaticFields)
{
    std::vector<SJavaStubFile> files;
    std::string error;
    ASSERT_TRUE(MakeJavaRuntimeStub(files, error)) << error;
    int count = 0;
    const SJavaRtEntry* entries = JavaRtEntries(count);
    std::set<std::string> expected;
    for (int i = 0; i < count; ++i)
    {
        if (IsJavaRtType(entries[i].kind) && JavaRtEntry(entries[i].owner).kind == EJavaRtKind::PACKAGE)
        {
            std::string path = JavaRtQualifiedName(entries[i].id).Str();
            for (char& ch : path)
                ch = ch == '.' ? '/' : ch;
            expected.insert(path + ".java");
        }
    }
    std::set<std::string> written;
    const std::regex field(R"(^\s*public (?!static )[^(]*;\s*$)");
    for (const SJavaStubFile& file : files)
    {
        EXPECT_TRUE(written.insert(file.path).second) << file.path;
        std::istringstream lines(file.text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(std::regex_search(line, field)) << file.path << ": " << line;
        // The runtime's Record, never java.lang's.
        if (file.path == "nl/hollowbrook/sql/cobol/Entity.java")
        {
            EXPECT_NE(file.text.find("abstract class Entity extends nl.hollowbrook.programstructure.Record {"),
                      std::string::npos);
        }
        if (file.path == "nl/hollowbrook/field/FieldArray.java")
        {
            EXPECT_NE(file.text.find("public E first() {"), std::string::npos) << file.text;
        }
    }
    EXPECT_EQ(written, expected);
}
