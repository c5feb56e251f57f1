// Names the COBOL-to-Java parameters make from COBOL names: every one is a
// valid Java identifier, reserved words are avoided, and distinct COBOL names
// stay distinct.
#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/java/JavaText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One COBOL name with its three Java forms. They are listed separately because prefixes and
// clashes depend on the kind of name.
struct SNameCase
{
    const char* cobol;
    const char* variable;
    const char* method;
    const char* className;
};

// A Java identifier that is no reserved word of the language.
bool IsUsableIdentifier(const CStdString& text)
{
    // Both tests are needed: a word such as "int" has the shape of an identifier but cannot be
    // used as one.
    return IsJavaIdentifier(text) && !IsJavaReservedWord(text);
}

TEST(CblJavaNaming, CobolNamesBecomeJavaIdentifiers)
{
    // A hyphen goes and the next letter is capitalised, but before a digit it becomes an
    // underscore, as in rate_2. A name that starts with a digit gets v, m or C by its kind. NEW
    // needs "my" as a variable or method, while the class name New differs from the keyword by its
    // capital.
    const SNameCase cases[] = {
        {"WS-TOTAL-AMOUNT", "wsTotalAmount", "wsTotalAmount", "WsTotalAmount"},
        {"ACCT#NO", "accthashNo", "accthashNo", "AccthashNo"},
        {"RATE-2", "rate_2", "rate_2", "Rate_2"},
        {"NEW", "myNew", "myNew", "New"},
        {"1000-INIT", "v1000Init", "m1000Init", "C1000Init"},
        {"01-REC", "v01Rec", "m01Rec", "C01Rec"},
        {"2ND-PASS", "v2ndPass", "m2ndPass", "C2ndPass"},
        {"CLOSE-FILES", "myCloseFiles", "myCloseFiles", "CloseFiles"},
        // A paragraph cannot be a method of Object's; a field may share
        // such a name.
        {"TO-STRING", "toString", "myToString", "ToString"},
        {"HASH-CODE", "hashCode", "myHashCode", "HashCode"},
        {"GET-CLASS", "getClass", "myGetClass", "GetClass"},
        {"WAIT", "wait", "myWait", "Wait"},
        {"EQUALS", "equals", "myEquals", "Equals"},
        {"NOTIFY-ALL", "notifyAll", "myNotifyAll", "NotifyAll"},
        // Nor the runtime's tests of WHENEVER's conditions, which the
        // produced code calls unqualified beside the paragraphs.
        {"SQL-ERROR", "sqlError", "mySqlError", "SqlError"},
        {"SQL-WARNING", "sqlWarning", "mySqlWarning", "SqlWarning"},
        {"SQL-NOT-FOUND", "sqlNotFound", "mySqlNotFound", "SqlNotFound"},
    };
    // One object answers for all cases. WS-TOTAL-AMOUNT gives wsTotalAmount both as variable and
    // as method, so asking for one does not reserve it for the other.
    CCblJavaConversionParm parm;
    for (const SNameCase& c : cases)
    {
        SCOPED_TRACE(c.cobol);
        EXPECT_EQ(parm.GetVariableName(c.cobol), c.variable);
        EXPECT_EQ(parm.GetMethodName(c.cobol), c.method);
        EXPECT_EQ(parm.GetClassName(c.cobol), c.className);
    }
}

TEST(CblJavaNaming, EveryJavaReservedWordIsAvoided)
{
    CCblJavaConversionParm parm;
    // Each word in lower case is a Java reserved word, including goto and const, which the
    // language reserves without using. The checks ask for a usable name and leave its spelling
    // open.
    for (const char* word : {"INT", "DOUBLE", "THIS", "TRY", "GOTO", "CONST", "VOID", "ENUM", "ASSERT", "LONG"})
    {
        SCOPED_TRACE(word);
        const CStdString name = parm.GetVariableName(word);
        EXPECT_TRUE(IsUsableIdentifier(name)) << name.Str();
        EXPECT_TRUE(IsUsableIdentifier(parm.GetMethodName(word)));
    }
}

TEST(CblJavaNaming, DistinctCobolNamesGiveDistinctIdentifiers)
{
    CCblJavaConversionParm parm;
    std::set<std::string> seen;
    // Merely dropping hyphens and capitalising would turn A-B, A--B, A-B- and A---B into the same
    // name. XHASHY spells out the "hash" that replaces # in names such as ACCT#NO.
    for (const char* name : {"A-B", "A--B", "AB", "A-B-", "A---B", "X#Y", "X@Y", "X$Y", "XHASHY"})
    {
        const CStdString variable = parm.GetVariableName(name);
        EXPECT_TRUE(IsUsableIdentifier(variable)) << name << " -> " << variable.Str();
        // The insertion reports false when an earlier name of the list already gave this
        // identifier.
        EXPECT_TRUE(seen.insert(variable.Str()).second) << name << " -> " << variable.Str() << " was given before";
    }
}

TEST(CblJavaNaming, RuntimeKeysBecomeCamelCaseMethods)
{
    CCblJavaConversionParm parm;
    // Runtime keys are lower case with underscores, which separate words here as hyphens do in
    // COBOL names.
    EXPECT_EQ(parm.GetMethodName("execute_query_update"), "executeQueryUpdate");
    EXPECT_EQ(parm.GetMethodName("register_sql_error"), "registerSqlError");
    EXPECT_EQ(parm.GetConstantName("MAX-ITEMS"), "MAX_ITEMS");
    // The part in braces is dropped together with its braces, leaving CUST-NAME.
    EXPECT_EQ(parm.GetVariableName("CUST{X}-NAME"), "custName");
}

// Take always hands out a name, numbering from _2 when the wanted one is gone. Add only reports
// whether the name was still free.
TEST(CblJavaNaming, NamesTakenTwiceInOneScopeAreNumbered)
{
    CLegacyOoNameScope scope;
    EXPECT_EQ(scope.Take("init"), "init");
    EXPECT_EQ(scope.Take("init"), "init_2");
    EXPECT_EQ(scope.Take("init"), "init_3");
    EXPECT_TRUE(scope.Add("other"));
    EXPECT_FALSE(scope.Add("other"));
    // The numbered name init_2 was itself given out above, so asking for it directly is a clash
    // too and adds a second suffix.
    EXPECT_EQ(scope.Take("init_2"), "init_2_2");
}

TEST(CblJavaNaming, DeclaredTableNamesLoseTheirSchema)
{
    CCblJavaConversionParm parm;
    EXPECT_EQ(parm.GetDeclaredTableName("EXEC SQL DECLARE SCHEMA.TAB TABLE"), "TAB");
    // Keywords match in either case, and just the first qualifier is removed, so A.B.C keeps B.C.
    EXPECT_EQ(parm.GetDeclaredTableName("exec sql declare A.B.C table"), "B.C");
    EXPECT_EQ(parm.GetDeclaredTableName("EXEC SQL DECLARE TAB TABLE"), "TAB");
    // Text that is no table declaration gives an empty name.
    EXPECT_EQ(parm.GetDeclaredTableName("EXEC SQL SELECT 1"), "");
}

} // namespace
