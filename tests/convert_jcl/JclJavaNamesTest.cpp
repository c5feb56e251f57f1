// The naming rules of the JCL conversion parameter, the imports and symbol
// maps of the rule base, and the comment clean-up of the converter.
#include "JclConversionTestUtil.h"

#include "languages/java/JavaText.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaConversionRule.h"
#include "conversion/jcl/JclJavaConverter.h"

namespace {

using namespace jclconv;

// The table feeds raw JCL names through MakeIdentifier and compares the exact spelling. Most rows
// ask for a lower-case start; in the rest the flag asks for a capital.
TEST(JclJavaNames, NamesFollowTheIdentifierRules)
{
    const struct
    {
        const char* name;
        // Affects the first letter only: "PAY-ROLL" gives "PayRoll" or "payRoll", the hyphen being
        // dropped and the letter after it kept as a capital. In "1STEP" the added underscore comes
        // first, so the result is "_1step" although the flag is set.
        bool bCapitalise;
        const char* identifier;
    } cases[] = {
        {"PAY-ROLL", true, "PayRoll"},
        {"PAY-ROLL", false, "payRoll"},
        {"pay-roll_01", false, "payRoll_01"},
        {"A_1", false, "a_1"},
        {"X_", false, "x_"},
        {"@X", false, "atX"},
        {"#1", false, "hash_1"},
        {"A$B", false, "adlrB"},
        // Reserved words never become identifiers.
        {"FOR", false, "myFor"},
        {"NEW", false, "myNew"},
        {"CLOSEFILES", false, "closefiles"},
        // Characters Java has no use for, and leading digits.
        {"&PGM.X", true, "PgmX"},
        {"1STEP", true, "_1step"},
        {"-", false, "my_"},
        {"", true, ""},
    };
    CJclJavaConversionParm parm;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CStdString identifier = parm.MakeIdentifier(c.name, c.bCapitalise);
        EXPECT_EQ(identifier.Str(), c.identifier);
        // The empty name stays empty, and an empty text is no Java identifier, so that row is held
        // to the comparison alone.
        if (*c.name != '\0')
        {
            EXPECT_TRUE(IsJavaIdentifier(identifier));
        }
    }
    // A copy knows the reserved words as well.
    const CJclJavaConversionParm copy(parm);
    EXPECT_EQ(copy.GetVariableName("FOR").Str(), "myFor");
    // Java is case-sensitive, so the capital already keeps "Var" apart from "var" and no "my" is
    // put in front, unlike "FOR", whose lower-case form is the keyword "for".
    EXPECT_EQ(copy.GetClassName("VAR").Str(), "Var");
    EXPECT_EQ(copy.GetRunMethodName().Str(), "run");
}

TEST(JclJavaNames, EveryReservedWordIsAvoided)
{
    CJclJavaConversionParm parm;
    int count = 0;
    const char* const* words = JavaReservedWords(count);
    int runtimeCount = 0;
    const char* const* runtime = CJclJavaConversionParm::RuntimeReservedWords(runtimeCount);
    // Both word lists go into one vector, so the words of Java and those of the runtime must pass
    // the same three checks.
    std::vector<const char*> all(words, words + count);
    all.insert(all.end(), runtime, runtime + runtimeCount);
    for (const char* word : all)
    {
        SCOPED_TRACE(word);
        EXPECT_TRUE(parm.IsReservedWord(word));
        const CStdString identifier = CJclJavaConversionParm::MakeJavaIdentifier(word, false, false);
        EXPECT_TRUE(identifier.StartsWith("my")) << identifier.Str();
        EXPECT_TRUE(IsJavaIdentifier(identifier)) << identifier.Str();
    }
}

TEST(JclJavaNames, TheJobPackageIsAJavaPackageWithoutBasePackage)
{
    // The base parameter has no base package: its classes lie in "job", not
    // in ".job".
    EXPECT_EQ(CJclJavaConversionParm().GetJobPackage().Str(), "job");
    // A leading dot would leave an empty first part, which a Java package name cannot have.
    EXPECT_TRUE(IsJavaPackageName(CJclJavaConversionParm().GetJobPackage()));
}

// A rule that only offers the base's operations.
class CBareRule : public CJclJavaConversionRule
{
public:
    CBareRule() : CJclJavaConversionRule("bare") {}
    CUvoConversionRule* Clone() const override { return new CBareRule(*this); }
    // There is nothing to convert; returning true lets the test's assertion on RunRule pass.
    bool Convert() override { return true; }
};

TEST(JclJavaRule, ImportsAreClassesPackagesOrRefused)
{
    TempDir dir;
    CTestStore store;
    auto source = BuildJcl("//S1 EXEC PGM=X\n", dir);
    auto target = MakeTarget(*source, dir);
    // A class in a package gives the imports a Java source to appear in when the target is
    // produced.
    const int package = target->AddPackageById(target->GetRoot(), target->ValueOf("job"), 0);
    target->FindOrAddClass(package, "Payjob", OO_VAL_PUBLIC, -1, -1);
    CJclJavaConversionParm parm;
    CBareRule rule;
    // The run comes before the imports: ImportTargetClass takes only a name, so the rule must
    // already know the target it works on.
    ASSERT_TRUE(RunRule(rule, parm, *source, *target));
    const struct
    {
        const char* name;
        EJavaImportResult result;
    } cases[] = {
        {"java.util.List", JAVA_IMPORT_ADDED},
        {"java.io.*", JAVA_IMPORT_ADDED},
        {"Single", JAVA_IMPORT_ADDED},
        {"", JAVA_IMPORT_EMPTY},
        {"com.example.contract.Key;", JAVA_IMPORT_ADDED},
        {"static com.example.Directions.*", JAVA_IMPORT_ADDED},
        {"com.example.bad name.X", JAVA_IMPORT_REFUSED},
        {"com.1x.Y", JAVA_IMPORT_REFUSED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rule.ImportTargetClass(c.name), c.result) << c.name;
    const std::string java = Produce(*target, dir);
    for (const char* line : {"import java.util.List;", "import java.io.*;", "import Single;",
                             "import com.example.contract.Key;\n", "import static com.example.Directions.*;"})
        EXPECT_NE(java.find(line), std::string::npos) << line << "\n" << java;
    // The name given with its own semicolon must not end up with two.
    EXPECT_EQ(java.find(";;"), std::string::npos) << java;
    EXPECT_EQ(java.find("bad"), std::string::npos) << java;
    const std::vector<std::string> messages = Messages(store);
    // One message for each refused name, in table order, so the first is about "bad name". The
    // empty name is reported by its result alone.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("'com.example.bad name.X' is no Java name"), std::string::npos) << messages[0];
    // The symbol maps of the copy, both ways; nothing beyond the list.
    const int dd = rule.GetTargetKindSymbol(JCL_SYM_STAT_DD);
    EXPECT_EQ(target->GetSymbolTable().GetSymbolText(dd).Str(), "stat::dd");
    EXPECT_EQ(rule.GetTargetSymbolKind(dd), JCL_SYM_STAT_DD);
    // An id past the end of the list yields -1 rather than some other symbol.
    EXPECT_EQ(rule.GetTargetKindSymbol(JCL_SYMBOL_COUNT + 5), -1);
}

TEST(JclJavaComments, CleaningKeepsSixtyFiveCharacters)
{
    // 74 characters long, so the cut at 65 falls inside "MASTER" and leaves "MA" at the end.
    const std::string words = "THE NIGHTLY RUN SORTS THE TRANSACTIONS AND APPLIES THEM TO THE MASTER FILE";
    // 2 + 61 + 6 + 1 = 70 characters. The 65th is a blank, so the expected text is the first 64
    // characters and the star, again 65 in all.
    const std::string box = "AB" + std::string(61, 'X') + "      *";
    const struct
    {
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"//* NIGHTLY RUN", "* NIGHTLY RUN"},
        {"*// A NOTE  ", "A NOTE"},
        {"  *//A NOTE", "A NOTE"},
        // The frame of a box is cut off in front.
        {"*****" + std::string(65, 'A'), std::string(65, 'A')},
        {"  ==" + std::string(65, 'B'), std::string(65, 'B')},
        // A text of words keeps its beginning.
        {words, words.substr(0, 65)},
        // A box line whose cut falls on a blank keeps its closing star.
        {box, box.substr(0, 64) + "*"},
        {"CONTROL CARD", " CONTRL CARD"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CStdString cleaned = CJclJavaConverter::CleanCommentText(CStdString(c.text.c_str()));
        EXPECT_EQ(cleaned.Str(), c.cleaned);
        // The width is a limit for each row, also where a character is put back after the cut.
        EXPECT_LE(cleaned.GetLength(), CJclJavaConverter::COMMENT_WIDTH);
    }
}

} // namespace
