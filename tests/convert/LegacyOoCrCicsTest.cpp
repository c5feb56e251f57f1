// The CICS rule of the conversion framework on a program of our own,
// modelled as the model job does: the chains it makes of EXEC CICS
// statements and of the built-in references a legacy model keeps as
// "cics-builtin" objects, before the COBOL converter's own rule turns
// procedure labels into method references.
#include "conversion/cobol/CblJavaCrLiterals.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/legacy_oo/LegacyOoCrCics.h"
#include "conversion/legacy_oo/LegacyOoCrQualification.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolProducerTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cobol_produce_test::CRoundTrip;
using cobol_produce_test::Fixed;

class LegacyOoCrCicsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CRoundTrip::SetUpParserFile(); }
    static void TearDownTestSuite() { CRoundTrip::TearDownParserFile(); }
};

// The first object of the model with the symbol text, in id order; -1.
int FindBySymbol(const CTorvaModel& model, const char* symbol)
{
    for (int object = 1; object < model.GetObjectCount(); ++object)
    {
        if (model.GetObjectConst(object).IsUsed() && model.GetSymbolText(object) == symbol)
            return object;
    }
    return -1;
}

TEST_F(LegacyOoCrCicsTest, BuiltInOperandsAndOptionValuesAreArgumentsOfTheirOwnCalls)
{
    CCblOoCobolModel source;
    EXPECT_EQ(CRoundTrip::Model(Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n DATA DIVISION.\n"
                                      " WORKING-STORAGE SECTION.\n 01 WS-LEN PIC S9(4) COMP.\n 01 WS-STAT PIC 9.\n"
                                      " PROCEDURE DIVISION.\n MAIN-PARA.\n"
                                      "     EXEC CICS HANDLE CONDITION NOTFND(P2) END-EXEC\n"
                                      "     EXEC CICS WRITEQ TS QUEUE('Q') LENGTH(WS-LEN + 2)\n"
                                      "     END-EXEC\n"
                                      "     MOVE WS-LEN TO WS-STAT\n"
                                      "     STOP RUN.\n"
                                      " P2.\n"
                                      "     MOVE 0 TO WS-LEN.\n"),
                                source),
              "");
    source.CreateDataView();
    CJavaModel target;
    target.CopyFrom(source, CStdString(), true);
    CLangHyperModel workspace;
    CLangHyperModelHandler handler(&workspace);
    CCblJavaConversionParm parm;
    parm.SetHandler(&handler);
    parm.SetModels(0, &source, 1, &target);
    CCblOoCrSource programRule;
    CCblOoCrVarDecl declarations;
    for (CLegacyOoConversionRule* rule : std::initializer_list<CLegacyOoConversionRule*>{&programRule, &declarations})
        ASSERT_TRUE(rule->Execute(parm)) << rule->GetName().Str();

    // A built-in the way a legacy model may keep it: DFHVALUE(WS-LEN) as
    // the operand of the MOVE.
    const int from =
        target.FindChildBySymbol(FindBySymbol(target, "stat::move"), target.MapSymbolFromCopySource(LEGACY_SYM_FROM));
    const int operand = target.GetFirstChild(from);
    ASSERT_NE(operand, -1);
    const int builtin =
        target.CreateReference(from, "DFHVALUE", target.MapSymbolFromCopySource(LEGACY_SYM_CICS_BUILTIN), -1, 0);
    target.MoveObject(operand, builtin, -1);

    CLegacyOoCrCics cics;
    CCblJavaCrLiterals literals;
    CLegacyOoCrQualification qualification;
    for (CLegacyOoConversionRule* rule :
         std::initializer_list<CLegacyOoConversionRule*>{&cics, &literals, &qualification})
    {
        EXPECT_TRUE(rule->Execute(parm)) << rule->GetName().Str();
        EXPECT_EQ(target.GetConsistencyReport(), "") << rule->GetName().Str();
    }
    EXPECT_EQ(CJavaProducer::WriteObjectText(target, target.GetFirstChild(from)).Str(), "cicsBuiltin.dfhvalue(wsLen)");
    // The LENGTH value is the argument of length() (the expression rule,
    // not run here, makes the sum the runtime's); the framework's rule
    // leaves a label as the plain reference it is.
    const int handle = FindBySymbol(target, "stat::expr");
    ASSERT_NE(handle, -1);
    EXPECT_EQ(CJavaProducer::WriteObjectText(target, handle).Str(),
              "cics()\n   .handleCondition()\n   .notfnd(P2)\n   .exec();");
    const int queue = target.GetNextSibling(handle);
    EXPECT_EQ(CJavaProducer::WriteObjectText(target, queue).Str(),
              "cics()\n   .writeQueue()\n   .ts()\n   .queue(\"Q\")\n   .length(wsLen.get() + 2)\n   .exec();");
}

} // namespace
