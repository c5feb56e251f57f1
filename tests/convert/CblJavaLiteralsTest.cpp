// The rule "literals" of the COBOL-to-Java converter: COBOL literals become
// Java literals, or the runtime calls and exact numbers that keep their
// meaning.
#include "conversion/cobol/CblJavaCrLiterals.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using M = CCobolModel;

// One literal of the program after the rule ran, with the statement it
// stands in.
struct SLiteralRun
{
    std::unique_ptr<CCobolModel> source;
    CJavaModel target;
    // Looked up in source but used to index target, so it relies on the copy keeping object
    // numbers and on the rule leaving the holder itself in place. It stays -1 until a holder is
    // found.
    int holder = -1; // the object whose first sub-object the literal was

    // The program with X PIC X(3), N PIC 9(3), E PIC ZZ9 and the statement.
    explicit SLiteralRun(const std::string& statement)
    {
        const std::string storage = "        #variable\n          name=! X\n          level= 01\n"
                                    "          picture= X(3)\n"
                                    "        #variable\n          name=! N\n          level= 01\n"
                                    "          picture= 9(3)\n";
        // The statement is appended last, so it must already carry the indent of an entry of the
        // paragraph MAIN, as Move and Compare write it.
        source = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n    division::data\n"
                                        "      section::working-storage\n" +
                                        storage + "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" +
                                        statement);
        source->CreateDataView();
        target.CopyFrom(*source, CStdString(), true);
        // Workspace, handler and parameters live only as long as the constructor. Text() reads
        // nothing but target afterwards.
        CLangHyperModel workspace;
        CLangHyperModelHandler handler(&workspace);
        CCblJavaConversionParm parm;
        parm.SetHandler(&handler);
        parm.SetModels(0, source.get(), 1, &target);
        // The literal's holder: the first "from" or comparison of the program.
        for (int symbol : {static_cast<int>(M::SYM_FROM), static_cast<int>(M::SYM_EXPR_EQUAL)})
        {
            // A "from" has precedence. Programs made by Compare have none, so the second pass
            // looks for the equality instead.
            if (holder == -1)
                holder = cobol_test::Nth(*source, symbol);
        }
        CCblJavaCrLiterals rule;
        // A failure is recorded without ending the run, so the test still reports what stands in
        // the literal's place.
        EXPECT_TRUE(rule.Execute(parm));
    }
    // The Java text of what stands in the literal's place.
    std::string Text()
    {
        // A comparison keeps the data item as child 0 and the literal as child 1, while a "from"
        // has the literal as its first child. The symbol is tested in its Java form because target
        // is a Java model.
        const int object =
            target.GetSymbolId(holder) == OO_SYM_EXPR_EQUAL ? target.GetChild(holder, 1) : target.GetFirstChild(holder);
        // Calls and operators are checked as written Java, such as new BigDecimal("12.75"). A
        // plain literal is given as symbol and stored value, such as "literal::long 2147483648",
        // which shows the chosen type and the value before any escaping.
        const std::string kind = target.GetSymbolTable().GetName(target.GetSymbolId(object)).Str();
        if (kind == "op" || kind == "expr")
            return CJavaProducer::WriteObjectText(target, object).Str();
        return target.GetSymbolText(object).Str() + " " + target.GetValueText(object).Str();
    }
};

// The text goes in unchanged, so quotes, prefixes, signs and leading zeros reach the rule. The
// receiver matters too: 007 moved to N stays a number, moved to X it becomes a string.
std::string Move(const char* literal, const char* text, const char* receiver)
{
    return std::string("        stat::move\n          from\n            ") + literal + "\n              " +
           (std::string(literal) == "lit::string" ? "string= "
            : std::string(literal) == "lit::real" ? "real= "
                                                  : "integer= ") +
           text + "\n          to\n            variable& " + receiver + "\n";
}

// The literal has to be the second operand, since Text() reads child 1 of an equality.
std::string Compare(const char* receiver, const char* literal)
{
    return std::string("        stat::if\n          expr::equal\n            variable& ") + receiver +
           "\n            lit::integer\n              integer= " + literal +
           "\n          then\n"
           "            code-block\n              stat::continue\n";
}

TEST(CblJavaLiterals, EachCobolLiteralBecomesTheJavaLiteralOfTheSameValue)
{
    // Java reads a leading zero as octal: 0012 would mean 10 and -010 would mean -8, so their
    // zeros must go. 007 may keep them because octal 7 is also 7. The type changes just past each
    // limit: 2147483647 is an int and 2147483648 a long, and one more than the largest long needs
    // BigInteger. The decimal comma of 1,5 becomes a point, the form BigDecimal's constructor
    // parses.
    const struct
    {
        std::string statement;
        const char* java;
    } cases[] = {
        {Move("lit::integer", "0012", "N"), "literal::int 12"},
        {Move("lit::integer", "+0012", "N"), "literal::int +12"},
        {Move("lit::integer", "-010", "N"), "literal::int -10"},
        {Move("lit::integer", "7", "N"), "literal::int 7"},
        {Move("lit::integer", "007", "N"), "literal::int 007"},
        {Move("lit::integer", "2147483647", "N"), "literal::int 2147483647"},
        {Move("lit::integer", "2147483648", "N"), "literal::long 2147483648"},
        {Move("lit::integer", "9223372036854775807", "N"), "literal::long 9223372036854775807"},
        // Beyond the long range: no Java integer literal holds it.
        {Move("lit::integer", "9223372036854775808", "N"), "new BigInteger(\"9223372036854775808\")"},
        {Move("lit::integer", "-000123456789012345678901234567", "N"),
         "new BigInteger(\"-123456789012345678901234567\")"},
        // Decimals stay exact.
        {Move("lit::real", "12.75", "N"), "new BigDecimal(\"12.75\")"},
        {Move("lit::real", "1,5", "N"), "new BigDecimal(\"1.5\")"},
        {Move("lit::real", "-.5", "N"), "new BigDecimal(\"-.5\")"},
        {Move("lit::string", "'IT''S'", "X"), "literal::string IT'S"},
        {Move("lit::string", "\"SAY \"\"HI\"\"\"", "X"), "literal::string SAY \"HI\""},
        {Move("lit::string", "'A\\B'", "X"), "literal::string A\\B"},
        {Move("lit::string", "X'c1f0'", "X"), "hex(\"C1F0\")"},
        {Move("lit::string", "Z'abc'", "X"), "convertModifierZ(\"abc\")"},
        {Move("lit::string", "N'AB'", "X"), "literal::string AB"},
        // An integer with leading zeros MOVEd to an alphanumeric item is its text.
        {Move("lit::integer", "007", "X"), "literal::string 007"},
        {Move("lit::integer", "0", "X"), "literal::int 0"},
        {Compare("X", "42"), "literal::string 42"},
        {Compare("N", "0042"), "literal::int 42"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.statement);
        // A new pair of models for each case, because the rule changes target in place.
        SLiteralRun run(c.statement);
        EXPECT_EQ(run.Text(), c.java);
        // The rule replaces objects in the tree, so the model's links are checked as well as the
        // text. An empty report means no findings.
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

// Java accepts the digits 2147483648 as an int only directly after a unary minus. Without it the
// same literal becomes a long, as in the table of the test before.
TEST(CblJavaLiterals, TheSmallestIntIsAnIntOnlyAsTheOperandOfANegation)
{
    // The second operand is the negation and not the literal, so Text() has the producer write the
    // whole expression.
    SLiteralRun negated("        stat::if\n          expr::equal\n            variable& N\n"
                        "            expr::negative\n              lit::integer\n                integer= 2147483648\n"
                        "          then\n            code-block\n              stat::continue\n");
    EXPECT_EQ(negated.Text(), "-2147483648");
}

// The other tests look at the value stored in the model. This one checks the escaping, which is
// added when the literal is written.
TEST(CblJavaLiterals, ACobolStringWritesAsAJavaStringThatMeansTheSameCharacters)
{
    SLiteralRun run(Move("lit::string", "'A\\B\"C''D'", "X"));
    const int literal = run.target.GetFirstChild(run.holder);
    // The unary plus gives the producer an expression to write around the literal, hence the +
    // that starts the expected text.
    run.target.InsertParent(literal, OO_SYM_EXPR_POSITIVE);
    // The first child is fetched again because the plus now stands where the literal was. The
    // characters A\B"C'D come out with the backslash and the double quote escaped, while the
    // apostrophe, doubled in COBOL, is single and needs no escape.
    EXPECT_EQ(CJavaProducer::WriteObjectText(run.target, run.target.GetFirstChild(run.holder)), "+\"A\\\\B\\\"C'D\"");
}

} // namespace
