// The rules "arithmetic", "stat_compute", "stat_call" and "stat_cancel" on
// COBOL models of the shapes the grammar builds, run with the rules around
// them as the converter runs them: the Java of each statement.
#include "conversion/cobol/CblJavaCrLiterals.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrArithmetic.h"
#include "conversion/cobol/CblOoCrExpr.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrStatCall.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/legacy_oo/LegacyOoCrQualification.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// WORKING-STORAGE: 01 A, B, C, X, Y, R as 9(3).
std::string Storage()
{
    std::string text;
    for (const char* name : {"A", "B", "C", "X", "Y", "R"})
        text += std::string("        #variable\n          name=! ") + name +
                "\n          level= 01\n"
                "          picture= 9(3)\n";
    return text;
}

// The Java statements of the paragraph after the rules ran on it.
std::vector<std::string> Convert(const std::string& statements)
{
    std::unique_ptr<CCobolModel> source = cobol_test::BuildModel(
        "source\n  #program:\n    name=! PROG1\n    division::data\n      section::working-storage\n" + Storage() +
        "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" + statements);
    source->CreateDataView();
    CJavaModel target;
    target.CopyFrom(*source, CStdString(), true);
    CLangHyperModel workspace;
    CLangHyperModelHandler handler(&workspace);
    CCblJavaConversionParm parm;
    parm.SetHandler(&handler);
    parm.SetModels(0, source.get(), 1, &target);
    CCblOoCrSource program;
    CCblOoCrVarDecl declarations;
    CCblOoCrArithmetic arithmetic;
    CCblOoCrStatCall call;
    CCblOoCrStatCancel cancel;
    CCblOoCrStatCompute compute;
    CCblJavaCrLiterals literals;
    CCblOoCrExpr expr;
    CLegacyOoCrQualification qualification;
    for (CLegacyOoConversionRule* rule : std::initializer_list<CLegacyOoConversionRule*>{
             &program, &declarations, &arithmetic, &call, &cancel, &compute, &literals, &expr, &qualification})
        EXPECT_TRUE(rule->Execute(parm)) << rule->GetName();
    EXPECT_EQ(target.GetConsistencyReport(), "");
    std::vector<std::string> lines;
    // The paragraph holds its name, then its statements.
    const int block = cobol_test::Nth(*source, CCobolModel::SYM_PARAGRAPH);
    for (int statement : target.GetObjectConst(block).GetSubObjects())
    {
        if (!target.IsStatement(statement))
            continue;
        std::string text = CJavaProducer::WriteObjectText(target, statement).Str();
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        lines.push_back(text);
    }
    return lines;
}

// The indented shape of a clause holding one reference.
std::string Clause(const char* symbol, const char* name, bool bRounded = false)
{
    return std::string("          ") + symbol + "\n            variable& " + name + "\n" +
           (bRounded ? "            rounded\n" : "");
}

TEST(CblJavaArithmetic, EveryReceiverGetsItsCallWithEveryOperand)
{
    const struct
    {
        std::string statement;
        std::vector<std::string> java;
    } cases[] = {
        // ADD A B TO X ROUNDED Y
        {"        stat::add\n          add\n            variable& A\n            variable& B\n" +
             Clause("to", "X", true) + Clause("to", "Y"),
         {"x.add(plus(a, b), true);", "y.add(plus(a, b));"}},
        // SUBTRACT A B FROM C GIVING X: both subtrahends.
        {"        stat::subtract\n          subtract\n            variable& A\n            variable& B\n" +
             Clause("from", "C") + Clause("giving", "X"),
         {"x.subtractGiving(c, plus(a, b));"}},
        // MULTIPLY A BY B GIVING X ROUNDED Y
        {"        stat::multiply\n" + Clause("multiply", "A") + Clause("by", "B") + Clause("giving", "X", true) +
             Clause("giving", "Y"),
         {"x.multiplyGiving(a, b, true);", "y.multiplyGiving(a, b);"}},
        // DIVIDE A INTO C GIVING X REMAINDER R: dividend first in both forms.
        {"        stat::divide\n" + Clause("divide", "A") + Clause("into", "C") + Clause("giving", "X") +
             Clause("remainder", "R"),
         {"x.divideGiving(c, a);", "r.divideRemainder(c, a, x);"}},
        // DIVIDE C BY A GIVING C REMAINDER R: the remainder before C changes.
        {"        stat::divide\n" + Clause("divide", "C") + Clause("by", "A") + Clause("giving", "C") +
             Clause("remainder", "R"),
         {"r.divideRemainder(c, a, c);", "c.divideGiving(c, a);"}},
        // ADD CORRESPONDING A TO B: the receiver is wrapped twice.
        {"        stat::add\n          corresponding\n" + Clause("add", "A") +
             "          to\n            to\n              variable& B\n",
         {"b.addCorresponding(a);"}},
        // COMPUTE SORT-RETURN = 16
        {"        stat::compute\n" + Clause("expr::lhs", "SORT-RETURN") +
             "          expr::rhs\n            lit::integer\n              integer= 16\n",
         {"setSortReturn(16);"}},
        // COMPUTE X ROUNDED Y = A / B
        {"        stat::compute\n" + Clause("expr::lhs", "X", true) + Clause("expr::lhs", "Y") +
             "          expr::rhs\n            expr::divide\n              variable& A\n              variable& B\n",
         {"x.rounded(divide(a, b));", "y.set(divide(a, b));"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Convert(c.statement), c.java);
    }
}

TEST(CblJavaArithmetic, SizeErrorBranchesTestEveryReceiver)
{
    // ADD A TO X ROUNDED Y ON SIZE ERROR ... NOT ON SIZE ERROR ...
    const std::string add = "        stat::add\n" + Clause("add", "A") + Clause("to", "X", true) + Clause("to", "Y") +
                            "          exception::size-error\n            code-block\n              stat::continue\n"
                            "          exception::size-error\n            else\n              code-block\n"
                            "                stat::continue\n";
    const std::vector<std::string> java = Convert(add);
    ASSERT_EQ(java.size(), 1u);
    EXPECT_EQ(java[0].substr(0, java[0].find('{') + 1),
              "if (!x.trySetValue(plus(x, a), true) | !y.trySetValue(plus(y, a))) {");
    EXPECT_NE(java[0].find("} else {"), std::string::npos) << java[0];
    // COMPUTE X ROUNDED = A ON SIZE ERROR ...: ROUNDED is kept.
    const std::vector<std::string> compute =
        Convert("        stat::compute\n" + Clause("expr::lhs", "X", true) + Clause("expr::rhs", "A") +
                "          exception::size-error\n            code-block\n              stat::continue\n");
    ASSERT_EQ(compute.size(), 1u);
    EXPECT_EQ(compute[0].substr(0, compute[0].find('{') + 1), "if (!x.trySetValue(a, true)) {");
}

TEST(CblJavaCall, ArgumentsAndProgramsKeepTheirCobolMeaning)
{
    // CALL X USING A BY CONTENT B ON EXCEPTION ... NOT ON EXCEPTION ...: a
    // data item names the program; BY CONTENT passes a copy.
    const std::vector<std::string> java =
        Convert("        stat::call\n          variable& X\n          using\n            reference\n"
                "              variable& A\n            content\n              variable& B\n"
                "          exception\n            code-block\n              stat::continue\n"
                "          exception\n            else\n              code-block\n                stat::continue\n"
                "        stat::cancel\n          variable& X\n          variable& Y\n");
    ASSERT_EQ(java.size(), 3u);
    // NOT ON EXCEPTION runs in the try after the call, ON EXCEPTION in the
    // catch.
    EXPECT_EQ(java[0], "try {    callByName(x, ProgramContext, a, Arguments.byContent(this, b));    continue; } "
                       "catch (MethodImportNotFoundError e) {    continue; }");
    EXPECT_EQ(java[1], "cancel(x);");
    EXPECT_EQ(java[2], "cancel(y);");
}

} // namespace
