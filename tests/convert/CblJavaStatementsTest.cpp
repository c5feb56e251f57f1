// The statement rules for MOVE, PERFORM, GO TO, GOBACK and STOP RUN on
// programs of our own, parsed and modelled as the model job does and run
// through the rules before and after them (without "expr", so that the
// conditions read as this test wrote them): the Java of each method.
#include "conversion/cobol/CblJavaCrLiterals.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrStatGoto.h"
#include "conversion/cobol/CblOoCrStatMove.h"
#include "conversion/cobol/CblOoCrStatPerform.h"
#include "conversion/cobol/CblOoCrStatStopRun.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/legacy_oo/LegacyOoCrQualification.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolProducerTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using cobol_produce_test::CRoundTrip;
using cobol_produce_test::Fixed;

// A program of the test: its WORKING-STORAGE and PROCEDURE DIVISION lines
// (area A at the first column).
std::string Program(const std::string& data, const std::string& procedure)
{
    // The data fragment comes without a final line break, since the one before PROCEDURE DIVISION
    // is added here. The procedure text starts inside MAIN-SEC, so each paragraph a test writes
    // belongs to that one section unless it opens another.
    return Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n" + data +
                 "\n PROCEDURE DIVISION.\n MAIN-SEC SECTION.\n" + procedure);
}

// Convert builds its models, rules and handler afresh on each call, so one test's conversion
// leaves nothing behind for the next. Only the parser file is shared, set up once before the first
// test of the suite and torn down after the last.
class CblJavaStatements : public testing::Test
{
protected:
    static void SetUpTestSuite() { CRoundTrip::SetUpParserFile(); }
    static void TearDownTestSuite() { CRoundTrip::TearDownParserFile(); }

    // The Java of the statements of each method after the rules.
    std::map<std::string, std::string> Convert(const std::string& program)
    {
        CCblOoCobolModel source;
        const std::string error = CRoundTrip::Model(program, source);
        // A fatal ASSERT needs a function returning void, and this one returns the map. A program
        // that does not parse is therefore recorded as a failure with its message, and the
        // conversion below still runs.
        EXPECT_EQ(error, "");
        source.CreateDataView();
        CJavaModel target;
        // The Java model starts as a copy of the COBOL one, and the rules then rewrite that copy
        // in place. The source stays beside it as the model the parameters name first.
        target.CopyFrom(source, CStdString(), true);
        // The handler takes the workspace's address, and the parameters take those of the handler
        // and both models. Declared in this order, the objects pointed to are destroyed after
        // those that point to them.
        CLangHyperModel workspace;
        CLangHyperModelHandler handler(&workspace);
        CCblJavaConversionParm parm;
        parm.SetHandler(&handler);
        parm.SetModels(0, &source, 1, &target);
        CCblOoCrSource programRule;
        CCblOoCrVarDecl declarations;
        CCblOoCrStatGoback goback;
        CCblOoCrStatGoto jump;
        CCblOoCrStatMove move;
        CCblOoCrStatPerform perform;
        CCblOoCrStatStopRun stop;
        CCblJavaCrLiterals literals;
        CLegacyOoCrQualification qualification;
        // The rules run in the order of this list, not in the order of their declarations: the
        // program and its fields first, then the statements, then literals and qualification. The
        // list's type is spelled out because pointers to different rule classes have no common
        // type that a bare braced list could deduce.
        for (CLegacyOoConversionRule* rule : std::initializer_list<CLegacyOoConversionRule*>{
                 &programRule, &declarations, &goback, &jump, &move, &perform, &stop, &literals, &qualification})
        {
            EXPECT_TRUE(rule->Execute(parm)) << rule->GetName().Str();
            // The model is checked after each rule, not once at the end, so the first report names
            // the rule that left the model inconsistent.
            EXPECT_EQ(target.GetConsistencyReport(), "") << rule->GetName().Str();
        }
        // Every method's statements, by the method's name.
        std::map<std::string, std::string> methods;
        for (int object = 1; object < target.GetObjectCount(); ++object)
        {
            const int body = target.FindChildBySymbol(object, OO_SYM_CODE_BLOCK);
            // Objects no longer in use, and methods without a code block, get no entry in the map.
            // The check that p3 is gone rests on this.
            if (!target.GetObjectConst(object).IsUsed() || target.GetSymbolId(object) != OO_SYM_METHOD || body == -1)
                continue;
            const int name = target.FindChildBySymbol(object, OO_SYM_NAME);
            // The lookup creates the entry before any statement is written, so a method with an
            // empty body is present with an empty text, unlike one that was removed. Two methods
            // of the same name would have their texts joined.
            std::string& text = methods[target.GetValueText(name != -1 ? name : object).Str()];
            for (int statement : target.GetObjectConst(body).GetSubObjects())
                text += CJavaProducer::WriteObjectText(target, statement).Str() + "\n";
        }
        // The tests read this map with at(), so a method that was not produced throws and fails
        // its test instead of comparing as an empty text.
        return methods;
    }
};

// The count is read in the loop's initialiser. With N at 3 the outer loop makes three rounds,
// although its body sets N to 1 in the first.
TEST_F(CblJavaStatements, TimesReadsItsCountOnceAndNestedLoopsDeclareNamesOfTheirOwn)
{
    // A field called TIMES2 is declared on purpose, to occupy the name a nested counter might
    // take. P2 stands after STOP RUN, so mainPara reaches it only through the PERFORM.
    const auto java = Convert(Program(" 01 N PIC 9 VALUE 3.\n 01 TIMES2 PIC 9.", " MAIN-PARA.\n"
                                                                                 "     PERFORM N TIMES\n"
                                                                                 "         PERFORM 2 TIMES\n"
                                                                                 "             MOVE N TO TIMES2\n"
                                                                                 "         END-PERFORM\n"
                                                                                 "         MOVE 1 TO N\n"
                                                                                 "     END-PERFORM\n"
                                                                                 "     PERFORM P2 3 TIMES\n"
                                                                                 "     STOP RUN.\n"
                                                                                 " P2.\n"
                                                                                 "     MOVE 0 TO N."));
    // The inner counter is times3: times belongs to the enclosing loop, which Java does not let a
    // nested local redeclare, and a local times2 would hide the field that the body moves to. The
    // second loop can use times again because the first one's scope has ended.
    EXPECT_EQ(java.at("mainPara"), "for (int times = n.get(); times > 0; times--) {\n"
                                   "   for (int times3 = 2; times3 > 0; times3--) {\n"
                                   "      times2.mset(n);\n"
                                   "   }\n"
                                   "   \n"
                                   "   n.mset(1);\n"
                                   "}\n"
                                   "\n"
                                   "for (int times = 3; times > 0; times--) {\n"
                                   "   p2();\n"
                                   "}\n"
                                   "\n"
                                   "stop();\n");
}

TEST_F(CblJavaStatements, VaryingSetsAndStepsItsFieldsThroughTheirOwnCalls)
{
    const auto java =
        Convert(Program(" 01 I PIC S9.\n 01 J PIC 9.", " MAIN-PARA.\n"
                                                       "     PERFORM P2 VARYING I FROM 1 BY 1 UNTIL I > 2\n"
                                                       "         AFTER J FROM I BY 1 UNTIL J > 3\n"
                                                       "     PERFORM VARYING I FROM 3 BY -1 UNTIL I < 1\n"
                                                       "         MOVE I TO J\n"
                                                       "     END-PERFORM\n"
                                                       "     PERFORM P2 WITH TEST AFTER\n"
                                                       "         VARYING I FROM 1 BY 2 UNTIL I > 5\n"
                                                       "         AFTER J FROM 1 BY 1 UNTIL J > 2\n"
                                                       "     STOP RUN.\n"
                                                       " P2.\n"
                                                       "     MOVE 0 TO J."));
    EXPECT_EQ(java.at("mainPara"), "for (i.set(1); i.get() <= 2; i.add(1)) {\n"
                                   "   for (j.set(i); j.get() <= 3; j.add(1)) {\n"
                                   "      p2();\n"
                                   "   }\n"
                                   "   \n"
                                   "   j.set(i);\n"
                                   "}\n"
                                   "\n"
                                   "for (i.set(3); i.get() >= 1; i.subtract(1)) {\n"
                                   "   j.mset(i);\n"
                                   "}\n"
                                   "\n"
                                   "i.set(1);\n"
                                   "do {\n"
                                   "   j.set(1);\n"
                                   "   do {\n"
                                   "      p2();\n"
                                   "      if (j.get() <= 2) {\n"
                                   "         j.add(1);\n"
                                   "      } else {\n"
                                   "         break;\n"
                                   "      }\n"
                                   "   } while (true);\n"
                                   "   if (i.get() <= 5) {\n"
                                   "      i.add(2);\n"
                                   "   } else {\n"
                                   "      break;\n"
                                   "   }\n"
                                   "} while (true);\n"
                                   "stop();\n");
}

// Each position in the list gets its own test, so P2, listed first and third, is tested for 1 and
// for 3. A jump becomes a call followed by return; without the return, X = 1 would go on to the
// MOVE and run p2 a second time.
TEST_F(CblJavaStatements, GoToDependingChoosesEveryTargetAndFallsThroughOutOfRange)
{
    // P2 sets X to 2 just before a jump that needs X = 1, so its loop body would run once and
    // break. The test is about the shape of the loop, which is written all the same.
    const auto java = Convert(Program(" 01 X PIC 9.", " MAIN-PARA.\n"
                                                      "     GO TO P2 P3 P2 DEPENDING ON X\n"
                                                      "     MOVE 9 TO X.\n"
                                                      " P2.\n"
                                                      "     MOVE 2 TO X\n"
                                                      "     GO TO P2 DEPENDING ON X\n"
                                                      "     GOBACK.\n"
                                                      " P3.\n"
                                                      "     GO TO P4.\n"
                                                      " P4.\n"
                                                      "     EXIT."));
    // Out of range, MAIN-PARA goes on and falls into P2.
    // Out of range, MAIN-PARA goes on and falls into P2. P3 only goes to
    // the EXIT paragraph that ends the section: going there returns.
    EXPECT_EQ(java.at("mainPara"), "if (x.get() == 1) {\n"
                                   "   p2();\n"
                                   "   return;\n"
                                   "}\n"
                                   "\n"
                                   "if (x.get() == 2) {\n"
                                   "   return;\n"
                                   "}\n"
                                   "\n"
                                   "if (x.get() == 3) {\n"
                                   "   p2();\n"
                                   "   return;\n"
                                   "}\n"
                                   "\n"
                                   "x.mset(9);\n"
                                   "p2();\n");
    // The case for X = 2 returns directly instead of calling p3, so nothing calls that method and
    // it is dropped.
    EXPECT_EQ(java.count("p3"), 0u);
    // A jump to its own start is the paragraph's loop; the GOBACK after it
    // ends the run: every way into P2 returns after it.
    EXPECT_EQ(java.at("p2"), "do {\n"
                             "   x.mset(2);\n"
                             "   if (x.get() == 1) {\n"
                             "      continue;\n"
                             "   }\n"
                             "   \n"
                             "   break;\n"
                             "} while (true);\n"
                             "return;\n");
}

// A GOBACK that does not end the run (its paragraph is performed from two
// places) is the runtime's goBack().
TEST_F(CblJavaStatements, AGobackInsideTheRunCallsGoBack)
{
    // After the first p2() the caller still has a second p2() and stop() to run. A plain return in
    // p2 would only lead back there, whereas GOBACK has to leave the program.
    const auto java = Convert(Program(" 01 X PIC 9.", " MAIN-PARA.\n"
                                                      "     PERFORM P2\n"
                                                      "     PERFORM P2\n"
                                                      "     STOP RUN.\n"
                                                      " P2.\n"
                                                      "     MOVE 1 TO X\n"
                                                      "     GOBACK."));
    // P2 follows MAIN-PARA in the source, yet no falling-through call is added after stop(),
    // because STOP RUN never reaches the next paragraph.
    EXPECT_EQ(java.at("mainPara"), "p2();\np2();\nstop();\n");
    // The comment line is part of the text written for the GOBACK, so it is compared along with
    // the call.
    EXPECT_EQ(java.at("p2"), "x.mset(1);\n//GO BACK\ngoBack();\n");
}

} // namespace
