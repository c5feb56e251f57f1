// Enhanced queries: the batches of a query script, the ".enh" file, and the
// name map of obfuscation.
#include "base/StdTextFile.h"
#include "database/DbEnhancedQueries.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>

namespace {

// Accepts 'i', four digits that are left open, and the position in the name map as five digits.
// Position 1 gives names such as "i" + "4711" + "00001".
bool IsGeneratedName(const CStdString& name, int nPosition)
{
    // The length is tested first, so the indexing below stays inside the name.
    if (name.GetLength() != 10 || name[0] != 'i')
        return false;
    for (int i = 1; i < 10; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return name.Right(5) == CStdString::StdFormat("%05d", nPosition);
}

TEST(DbEnhancedQueries, AScriptGivesItsNamedBatches)
{
    migrix_test::TempDir temp("migrix-enh-");
    // The second marker has two spaces after "Begin" and a single closing dash, and still has to
    // be recognised. Text before the first marker belongs to no batch.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "q.sql", std::string("\xEF\xBB\xBFheader text\n"
                                                                    "-- Begin Views --\nCREATE VIEW V AS SELECT 1\n"
                                                                    "-- End Views --\n"
                                                                    "-- Begin  Lists -\nSELECT 2\n-- End Lists -\n")));
    CDbEnhancedQueries queries;
    ASSERT_TRUE(queries.ReadSql(CStdPath(temp.File("q.sql"))));
    ASSERT_EQ(queries.GetCount(), 2);
    EXPECT_STREQ(queries.GetName(0).GetString(), "Views");
    // A batch starts with the line break after its Begin marker and includes its End marker except
    // for the last dash.
    EXPECT_STREQ(queries.GetText(0).GetString(), "\nCREATE VIEW V AS SELECT 1\n-- End Views -");
    EXPECT_STREQ(queries.GetName(1).GetString(), "Lists");
    // An index past the last batch gives an empty text.
    EXPECT_STREQ(queries.GetText(2).GetString(), "");

    ASSERT_TRUE(migrix_test::WriteBytes(temp / "none.sql", std::string("SELECT 1\n")));
    // A script without markers is no failure. It also replaces the batches of the script read
    // before, hence the count of 0.
    EXPECT_TRUE(queries.ReadSql(CStdPath(temp.File("none.sql"))));
    EXPECT_EQ(queries.GetCount(), 0);
    // A path in the program's form (backslashes), as the options give it.
    std::string missing = temp.File("missing.sql").Str();
    std::replace(missing.begin(), missing.end(), '/', '\\');
    EXPECT_FALSE(queries.ReadSql(CStdPath(missing.c_str())));
    // The file is named as the host writes it.
    EXPECT_EQ(queries.GetError().Str(), "Can't read '" + temp.File("missing.sql").Str() + "'");
}

TEST(DbEnhancedQueries, KeptNamesStayAndOthersGetRandomUniqueNames)
{
    int nKept = 0;
    const char* const* ppszKept = CDbEnhancedQueries::GetKeptNames(nKept);
    // Pins the length of the list, so adding or dropping a kept name has to be repeated here.
    ASSERT_EQ(nKept, 87);
    CDbEnhancedQueries queries;
    queries.SetObfuscation(true);
    for (int i = 0; i < nKept; ++i)
        EXPECT_STREQ(queries.MapName(ppszKept[i]).GetString(), ppszKept[i]);
    // Lookup ignores case and answers with the spelling of the list, not that of the caller.
    EXPECT_STREQ(queries.MapName("FLD_SYMID").GetString(), "Fld_SymId") << "the first spelling stays";

    // A new object, so that positions start at 0 again. Being on the kept list takes up no
    // position: the first new name gets 0, a repeat in other case gets the same name, and the next
    // new one gets 1.
    CDbEnhancedQueries fresh;
    fresh.SetObfuscation(true);
    const CStdString dummy = fresh.MapName("Fld_Dummy");
    EXPECT_TRUE(IsGeneratedName(dummy, 0)) << dummy.GetString();
    EXPECT_STREQ(fresh.MapName("FLD_DUMMY").GetString(), dummy.GetString());
    EXPECT_TRUE(IsGeneratedName(fresh.MapName("Tbl_Other"), 1));
    EXPECT_EQ(fresh.GetMapCount(), 2);

    // The digits come from the random source: twenty fresh maps do not all
    // draw the same four.
    std::set<std::string> drawn;
    // Fld_Dummy gets position 0 in each object, so the names can differ in the four drawn digits
    // alone. Twenty draws make agreement by chance negligible.
    for (int i = 0; i < 20; ++i)
    {
        CDbEnhancedQueries other;
        other.SetObfuscation(true);
        drawn.insert(other.MapName("Fld_Dummy").Str());
    }
    EXPECT_GT(drawn.size(), 1u);
}

TEST(DbEnhancedQueries, RewritingReplacesRegisteredNamesOnly)
{
    CDbEnhancedQueries queries;
    queries.SetObfuscation(true);
    // Registered before the rewrite, because RewriteText changes names already in the map and adds
    // none for the other words.
    const CStdString dummy = queries.MapName("Fld_Dummy");
    // Covers a longer word that merely starts with the name, a kept table name, another spelling
    // by case, and the name inside a string literal, which is replaced as well.
    CStdString text("SELECT Fld_Dummy, Fld_DummyX FROM Tbl_Words WHERE fld_dummy = 'Fld_Dummy'");
    queries.RewriteText(text);
    const std::string expected =
        "SELECT " + dummy.Str() + ", Fld_DummyX FROM Tbl_Words WHERE " + dummy.Str() + " = '" + dummy.Str() + "'";
    EXPECT_EQ(text.Str(), expected);
    EXPECT_STREQ(queries.MapName("Tbl_Words").GetString(), "Tbl_Words");
}

TEST(DbEnhancedQueries, ObfuscationRenamesAndMarksRoutinesBeforeRewritingEveryBatch)
{
    migrix_test::TempDir temp("migrix-enh-");
    // The batch that calls the routine stands before the one that creates it. Its name must
    // therefore be gathered from all batches before the first one is rewritten.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "q.sql", std::string("-- Begin Use --\nEXEC Fix\n-- End Use --\n"
                                                                    "-- Begin Make --\nCREATE PROCEDURE Fix\nAS\n"
                                                                    "BEGIN SELECT 1 END\n-- End Make --\n")));
    CDbEnhancedQueries queries;
    ASSERT_TRUE(queries.ReadSql(CStdPath(temp.File("q.sql"))));
    // Copied before the flag is set, so this object has the same batches but leaves them as they
    // are.
    CDbEnhancedQueries plain(queries);
    plain.ObfuscateQueries();
    EXPECT_STREQ(plain.GetText(1).GetString(), queries.GetText(1).GetString()) << "nothing without obfuscation";
    queries.SetFlag(true);
    queries.ObfuscateQueries();
    ASSERT_EQ(queries.GetMapCount(), 1);
    const CStdString fix = queries.GetMapValue(0);
    EXPECT_TRUE(IsGeneratedName(fix, 0));
    // The clause goes between the routine's name and AS, where T-SQL expects it, and takes over
    // the line break that stood there.
    EXPECT_EQ(queries.GetText(1).Str(), "\nCREATE PROCEDURE " + fix.Str() +
                                            "\nWITH ENCRYPTION AS\nBEGIN SELECT 1 END\n"
                                            "-- End Make -");
    EXPECT_EQ(queries.GetText(0).Str(), "\nEXEC " + fix.Str() + "\n-- End Use -") << "a batch before the routine";
}

TEST(DbEnhancedQueries, TheEnhFileGivesBackEverythingAndRefusesOtherFiles)
{
    migrix_test::TempDir temp("migrix-enh-");
    // Bytes that the scrambling turns into 0 and back.
    const std::string text = "\nSELECT '\xF9\xFD\xF5\xE9' -- caf\xE9\n-- End Q -";
    // The file has one dash more than the expected text, the dash that ReadSql leaves off.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "q.sql", "-- Begin Q --" + text + "-\n"));
    CDbEnhancedQueries queries;
    ASSERT_TRUE(queries.ReadSql(CStdPath(temp.File("q.sql"))));
    queries.SetFlag(true);
    queries.MapName("Fld_Dummy");
    queries.MapName("Fld_SymId");
    // The extension given is replaced: q.sql is saved as q.enh, and loading q.anything below opens
    // that same q.enh.
    ASSERT_TRUE(queries.SaveFile(CStdPath(temp.File("q.sql")))) << queries.GetError().GetString();
    EXPECT_TRUE(std::filesystem::exists(temp / "q.enh"));
    EXPECT_EQ(migrix_test::ReadBytes(temp / "q.enh").find("SELECT"), std::string::npos) << "scrambled";

    CDbEnhancedQueries loaded;
    ASSERT_TRUE(loaded.LoadFile(CStdPath(temp.File("q.anything")))) << loaded.GetError().GetString();
    EXPECT_TRUE(loaded.IsObfuscated());
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_STREQ(loaded.GetName(0).GetString(), "Q");
    EXPECT_EQ(loaded.GetText(0).Str(), text);
    // Both names asked for take a place in the map, although the dump below has an INSERT for the
    // first one alone.
    ASSERT_EQ(loaded.GetMapCount(), 2);
    EXPECT_STREQ(loaded.GetMapValue(0).GetString(), queries.GetMapValue(0).GetString());
    // The saved name has to come back, in any case of the letters. A newly drawn one would no
    // longer match the batches that were rewritten with it.
    EXPECT_STREQ(loaded.MapName("fld_dummy").GetString(), queries.GetMapValue(0).GetString());
    EXPECT_STREQ(loaded.MapName("Tbl_Words").GetString(), "Tbl_Words") << "the kept names came back";

    ASSERT_TRUE(loaded.WriteText(CStdPath(temp.File("dump.sql"))));
    CStdTextFile dump;
    ASSERT_TRUE(dump.Read(CStdPath(temp.File("dump.sql"))));
    // Map entries come before the batches. The dash cut off on reading is put back, so the marker
    // is whole again.
    EXPECT_EQ(dump.GetText().Str(), "-- INSERT i125347869 VALUES('Fld_Dummy', '" + queries.GetMapValue(0).Str() +
                                        "')\n-- Begin Q --" + text + "-\n\n");

    // The length 4 + 5 + 4 = 13 has to be given, because the literal contains zero bytes and the
    // string would otherwise end after its first byte.
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "other.enh", std::string("\x05\0\0\0Other\x01\0\0\0", 13)));
    EXPECT_FALSE(loaded.LoadFile(CStdPath(temp.File("other.enh"))));
    EXPECT_FALSE(loaded.GetError().IsEmpty());
}

} // namespace
