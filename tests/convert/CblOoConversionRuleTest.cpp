// The shared operations of the COBOL conversion rules on a small target
// model: a class whose methods call each other.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoConversionRule.h"
#include "languages/java/JavaModel.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A rule that runs the test's question when the engine executes it.
class CQuestionRule : public CCblOoConversionRule
{
public:
    explicit CQuestionRule(std::function<void(const CCblOoConversionRule&)> question)
        : CCblOoConversionRule("question"), m_question(std::move(question))
    {
    }
    CUvoConversionRule* Clone() const override { return new CQuestionRule(*this); }
    bool Convert() override
    {
        m_question(*this);
        return true;
    }

private:
    std::function<void(const CCblOoConversionRule&)> m_question;
};

// Class C with run() and the methods a, b, c.
struct SMethods
{
    CJavaModel m;
    int body = -1;
    int run = -1;

    SMethods()
    {
        m.Init("P.cbl");
        const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
        const int package = m.AddPackageById(root, m.ValueOf("p"), -1);
        const int cls = m.FindOrAddClass(package, "C", OO_VAL_PUBLIC, -1, -1);
        body = m.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
        run = Method("run");
    }
    int Method(const char* name)
    {
        const int method = m.AddMethod(body, name, "void", "public", "", -1);
        m.CreateDefinition(method, OO_SYM_CODE_BLOCK);
        return method;
    }
    // Appends "callee();" to the caller's body; the statement.
    int Call(int caller, int callee)
    {
        const int statement = m.CreateDefinition(m.FindChildBySymbol(caller, OO_SYM_CODE_BLOCK), OO_SYM_STAT_EXPR);
        const int call = m.AddCall(statement, m.GetValueText(callee), -1);
        m.LinkObject(call, callee);
        return statement;
    }
};

bool AskTail(SMethods& s, int statement)
{
    CLangHyperModel workspace;
    CLangHyperModelHandler handler(&workspace);
    CCblJavaConversionParm parm;
    parm.SetHandler(&handler);
    parm.SetModels(0, nullptr, 1, &s.m);
    bool bTail = false;
    CQuestionRule rule([&](const CCblOoConversionRule& r) { bTail = r.IsTailStatement(statement); });
    EXPECT_TRUE(rule.Execute(parm));
    return bTail;
}

TEST(CblOoConversionRule, TailStatementsFollowSingleCallersUpToTheRunMethod)
{
    SMethods s;
    const int a = s.Method("a");
    const int b = s.Method("b");
    s.Call(s.run, a);
    const int aToB = s.Call(a, b);
    const int inB = s.Call(b, s.Method("c"));
    EXPECT_TRUE(AskTail(s, inB));
    EXPECT_TRUE(AskTail(s, aToB));
    // A second caller of b: its end is no longer the end of a run.
    s.Call(s.run, b);
    EXPECT_FALSE(AskTail(s, inB));
}

TEST(CblOoConversionRule, MethodsThatCallEachOtherInACycleHaveNoTailStatement)
{
    SMethods s;
    const int a = s.Method("a");
    const int b = s.Method("b");
    const int aToB = s.Call(a, b);
    const int bToA = s.Call(b, a);
    EXPECT_FALSE(AskTail(s, aToB));
    EXPECT_FALSE(AskTail(s, bToA));
}

} // namespace
