// The COBOL-to-Java converter's rule lists, its comment cleaning and the
// keys that tell copies of a copybook apart.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoConverter.h"
#include "conversion/cobol/CblOoCrCopybooks.h"
#include "languages/java/JavaText.h"
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "shell/core/KivRunTimeInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The names the converter's rule table must hold, in this order. The test below compares the two
// place by place and by size, so a rule added, removed or moved in the table needs the same change
// here.
const char* const kConversionRules[] = {
    "convert_literals", "unittest", "program", "copybooks", "var_decl", "dclgen", "parms", "import_fields",
    "sql_inline_stat_whenever", "arithmetic", "stat_accept", "stat_call", "stat_cancel", "stat_close",
    "stat_compute", "stat_continue", "stat_display", "stat_delete", "stat_evaluate", "stat_goback", "stat_goto",
    "stat_if", "stat_init", "stat_inspect", "stat_move", "stat_open", "stat_perform", "stat_read", "stat_release",
    "stat_return", "stat_rewrite", "stat_search", "stat_set", "stat_sort", "stat_start", "stat_stoprun",
    "stat_string", "stat_unstring", "stat_write", "cics", "sql_inline_cursor", "sql_inline_describe",
    "sql_inline_execute", "sql_inline_create", "sql_inline_update", "sql_inline_select_into", "sql_stat_set",
    "sql_inline_stat", "sql_inline_values_into", "literals", "expr", "qualification", "dyn_annotations",
    "delete_obsolete_classes", "remove_empty_includes", "sql_vars", "model_interfaces", "partial_class",
    "model_includes", "finalize"};

TEST(CblJavaConverter, RulesAreRegisteredInTheirFixedOrder)
{
    CCblJavaConverter converter;
    converter.RegisterRefactoringRules();
    converter.RegisterConversionRules();
    std::vector<std::string> refactoring;
    for (int i = 0; i < converter.GetRefactoringRuleCount(); ++i)
    {
        // The index is printed on failure because the name is compared only after the loop, in the
        // whole list.
        EXPECT_TRUE(converter.GetRefactoringRule(i)->IsParallel()) << i;
        refactoring.push_back(converter.GetRefactoringRule(i)->GetName().Str());
    }
    EXPECT_EQ(refactoring, (std::vector<std::string>{"refactor_comment", "refactor_literals", "refactor_sym_cond_rec",
                                                     "refactor_paragraphs", "refactor_as400_copybooks"}));

    // The table keeps every place; the rules of this build are registered
    // in the table's order, each under its place's name and parallel.
    int count = 0;
    // GetRuleTable returns the first entry and sets count through its argument. The size check is
    // an ASSERT because the next loop indexes kConversionRules with the table's count, and a
    // longer table would read past its end.
    const SCblJavaRuleEntry* table = CCblJavaConverter::GetRuleTable(count);
    ASSERT_EQ(count, static_cast<int>(std::size(kConversionRules)));
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_STREQ(table[i].pszName, kConversionRules[i]) << i;
        // A place may have a name and a null pfnCreate. It still counts for the order check above,
        // but no registered rule is expected for it.
        if (table[i].pfnCreate != nullptr)
            expected.push_back(table[i].pszName);
    }
    std::vector<std::string> registered;
    for (int i = 0; i < converter.GetConversionRuleCount(); ++i)
    {
        EXPECT_TRUE(converter.GetConversionRule(i)->IsParallel()) << i;
        registered.push_back(converter.GetRuleName(i).Str());
    }
    EXPECT_EQ(registered, expected);
    // Every place has its rule.
    std::vector<std::string> later;
    // Gathers the names of places without a creator and compares the list with an empty one, so a
    // failure prints which rules are absent and not just how many.
    for (int i = 0; i < count; ++i)
    {
        if (table[i].pfnCreate == nullptr)
            later.push_back(table[i].pszName);
    }
    EXPECT_EQ(later, std::vector<std::string>{});
}

TEST(CblJavaConverter, AWorkspaceWithoutJavaIsReportedAndGivesNoTarget)
{
    // The shell is reached through a static call and outlives this test. It is reset first so that
    // the search below finds a message raised here, and reset again at the end so that this
    // message does not stay behind for later tests.
    CKivRunTimeInfo::GetShell().ResetShell();
    CCblJavaConverter converter;
    // -1 is the answer when there is no target language; the call must also leave the message that
    // is read back next.
    EXPECT_EQ(converter.GetTargetLanguage(0), -1);
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, true);
    std::string all;
    for (const CStdRunTimeMessage& m : messages)
        all += m.GetText().Str() + "\n";
    // The messages are joined and searched, so others may stand beside this one, but its wording
    // must match exactly, the id 32 included.
    EXPECT_NE(all.find("No Java language (id 32) is registered: COBOL is not converted!"), std::string::npos) << all;
    CKivRunTimeInfo::GetShell().ResetShell();
}

TEST(CblJavaConverter, CommentLinesLoseTheirIndicatorAndKeptCopyStatementsStayWhole)
{
    const struct
    {
        const char* text;
        const char* cleaned;
    } cases[] = {
        {"*  TOTALS OF THE RUN  ", "TOTALS OF THE RUN"},
        {"/NEW PAGE", "NEW PAGE"},
        {"*/* A BLOCK", "* A BLOCK"},
        {"*", ""},
        {"", ""},
        // A kept COPY statement keeps its words, on one line.
        {"COPY X OF L REPLACING ==MOVE\n     A== BY ==B==.", "COPY X OF L REPLACING ==MOVE A== BY ==B==."},
        {"*COPY X.", "COPY X."},
    };
    for (const auto& c : cases)
    {
        CStdString text(c.text);
        // Cleans the string in place, so each case works on its own copy of the text.
        CCblOoConverter::CleanCobolComment(text);
        EXPECT_EQ(text, c.cleaned) << c.text;
    }
}

TEST(CblJavaConverter, CopyKeysOfDifferentPlacesNeverCollide)
{
    std::set<std::string> keys;
    // The places are picked to clash if the parts were simply run together: the first three would
    // all read "123", and both {12, 3, "X"} and {1, 23, "X"} would read "123X". The last two put a
    // slash inside the replacement, so a slash between the parts is tested as well.
    const struct
    {
        int file;
        int parent;
        const char* replacement;
    } places[] = {{1, 23, ""}, {12, 3, ""}, {1, 2, "3"}, {12, 3, "X"}, {1, 23, "X"}, {1, 2, "3/X"}, {1, 2, "3/"}};
    for (const auto& p : places)
    {
        const CStdString key = CLegacyOoCrCopybooks::MakeCopyKey(p.file, p.parent, p.replacement);
        // insert reports false in second when the key is already there, so each key is checked
        // against all those before it.
        EXPECT_TRUE(keys.insert(key.Str()).second) << key.Str();
    }
    // Equal arguments must give equal keys; a key made unique by a counter would pass the loop but
    // fail here.
    EXPECT_EQ(CLegacyOoCrCopybooks::MakeCopyKey(4, 7, "WS-OTHER"), CLegacyOoCrCopybooks::MakeCopyKey(4, 7, "WS-OTHER"));
}

TEST(CblJavaConverter, ReplacingOperandsNameTheCopybookClassWithIdentifierCharactersOnly)
{
    // The BY operands begin the suffix; a hash of the whole phrase ends it.
    const struct
    {
        const char* statement;
        // Only the beginning of the replacement text: the BY operands joined by "-", then "_". In
        // the last row the BY inside the quoted 'X BY Y' does not split the operand, and LEADING
        // is not taken as part of one.
        const char* replacement;
        // The expected beginning of the class name, or null where it is only checked to be a valid
        // Java identifier.
        const char* className;
    } cases[] = {
        {"COPY FLAGS88 REPLACING ==WS-FLAG== BY ==WS-OTHER==.", "WS-OTHER_", "Flags88wsOther"},
        {"COPY CUSTREC REPLACING ==:P:== BY ==CUST-==.", "CUST_", "Custreccust"},
        {"copy custrec replacing 'A' by 'B'", "B_", "Custrecb"},
        {"COPY CUSTREC REPLACING ==A== BY ==../../X Y==.", "../../X Y_", nullptr},
        {"COPY K2PR REPLACING ==A== BY ==TRUE-04== ==B== BY ==TRUE-03==.", "TRUE-04-TRUE-03_", "K2prtrue_04True_03"},
        {"COPY K2PR REPLACING ==A== BY ==TRUE-04==, 'B' BY 'X BY Y' LEADING ==C== BY D.", "TRUE-04-X BY Y-D_", nullptr},
    };
    CCblOoCrCopybooks rule;
    CCblJavaConversionParm parm;
    // Without a REPLACING phrase the text is empty, with no hash either.
    EXPECT_EQ(rule.GetReplacementText("COPY CUSTREC."), "");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.statement);
        const CStdString replacement = rule.GetReplacementText(c.statement);
        EXPECT_TRUE(replacement.StartsWith(c.replacement)) << replacement.Str();
        // The hash adds exactly 8 characters: "CUST_" has 5, so the whole text must have 13. The
        // hash value itself is not compared.
        EXPECT_EQ(replacement.GetLength(), CStdString(c.replacement).GetLength() + 8) << replacement.Str();
        // Drops the five characters of "COPY " in either case, then cuts at the first space or
        // period: "copy custrec replacing ..." leaves "custrec".
        std::string title = std::string(c.statement).substr(5);
        title = title.substr(0, title.find_first_of(" ."));
        const CStdString className = parm.GetClassName(CStdString(title.c_str()) + replacement);
        EXPECT_TRUE(IsJavaIdentifier(className)) << className.Str();
        if (c.className != nullptr)
        {
            EXPECT_TRUE(className.StartsWith(c.className)) << className.Str();
        }
    }
}

// Copies that differ in any REPLACING operand, in a later pair or on the
// replaced side, are different classes (and so different shared models);
// the same phrase always gives the same text.
TEST(CblJavaConverter, EveryReplacingPairTellsCopiesApart)
{
    CCblOoCrCopybooks rule;
    const CStdString first = rule.GetReplacementText("COPY K2PR REPLACING ==A== BY ==X== ==B== BY ==Y==.");
    const CStdString second = rule.GetReplacementText("COPY K2PR REPLACING ==A== BY ==X== ==B== BY ==Z==.");
    const CStdString third = rule.GetReplacementText("COPY K2PR REPLACING ==A== BY ==X==.");
    // Has the same BY operand as the third and differs only in the replaced text, so the readable
    // beginning is the same and the hash has to tell them apart.
    const CStdString fourth = rule.GetReplacementText("COPY K2PR REPLACING ==B== BY ==X==.");
    const CStdString fifth = rule.GetReplacementText("COPY K2PR REPLACING ==A== BY ==X== ==B== BY ==Y==.");
    EXPECT_NE(first, second);
    EXPECT_NE(first, third);
    EXPECT_NE(second, third);
    EXPECT_NE(third, fourth);
    EXPECT_EQ(first, fifth);
}

// A class name too long for a file name is cut and given a hash of the whole
// name: bounded, stable, and different for names that differ only at the end.
TEST(CblJavaConverter, LongCopybookClassNamesAreBoundedAndStayApart)
{
    const CStdString shortName("Custrecrep");
    // A name within the limit comes back unchanged, with no hash added.
    EXPECT_EQ(CLegacyOoCrCopybooks::BoundClassName(shortName), shortName);
    CStdString base("K2pratrueq04oftrueq03");
    // Starts at 21 characters and grows by 15 a round, ending at 306 after 19 rounds.
    while (base.GetLength() < 300)
        base += "Sm2024x050200Yz";
    // The two names differ only in their 307th character, which the cut removes, so the difference
    // can survive only through the hash of the whole name.
    const CStdString a = CLegacyOoCrCopybooks::BoundClassName(base + "A");
    const CStdString b = CLegacyOoCrCopybooks::BoundClassName(base + "B");
    EXPECT_LE(a.GetLength(), CLegacyOoCrCopybooks::MAX_CLASS_NAME);
    EXPECT_LE(b.GetLength(), CLegacyOoCrCopybooks::MAX_CLASS_NAME);
    EXPECT_NE(a, b);
    // The cut keeps the beginning of the name, so the copybook can still be recognised from its
    // class.
    EXPECT_TRUE(a.StartsWith("K2pratrueq04oftrueq03"));
    EXPECT_TRUE(IsJavaIdentifier(a)) << a.Str();
    EXPECT_EQ(CLegacyOoCrCopybooks::BoundClassName(base + "A"), a);
}

} // namespace
