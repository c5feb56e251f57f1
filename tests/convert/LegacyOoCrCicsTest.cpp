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
#include "languages/java/JavaRuntime.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolProducerTestUtil.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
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

// The text of a rule of the grammar, from "name :" to its closing " ;".
std::string GrammarRule(const std::string& grammar, const std::string& name)
{
    const size_t start = grammar.find("\n" + name + " :");
    if (start == std::string::npos)
        return std::string();
    const size_t end = grammar.find(" ;\n", start);
    return grammar.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The symbols the actions of a grammar text create ("cics-stat::link",
// "program", "cics::length"); a name followed by "=" is a value's, and one
// followed by "&" a reference's, neither a command nor an option.
std::set<std::string> ActionSymbols(const std::string& text)
{
    std::set<std::string> symbols;
    const std::regex action("\\{([^}]*)\\}");
    const std::regex symbol("([a-z][a-z0-9-]*(::[a-z0-9-]+)?)(?=[(,]|$)");
    for (auto a = std::sregex_iterator(text.begin(), text.end(), action); a != std::sregex_iterator(); ++a)
    {
        const std::string body = (*a)[1];
        for (auto m = std::sregex_iterator(body.begin(), body.end(), symbol); m != std::sregex_iterator(); ++m)
            symbols.insert((*m)[1]);
    }
    return symbols;
}

// Every command and option that the grammar names by a symbol of its own is
// a call of the runtime's CICS interface, named as the rule names it (the
// part after "::", else the whole symbol), and every condition to which
// HANDLE CONDITION gives a procedure takes one: no statement the model
// names so is left unconverted for want of a runtime name. (A command or
// option the model keeps by its written word is converted when the runtime
// has that word; the edition tests compile those.)
TEST(LegacyOoCrCicsNames, EveryCommandAndOptionTheGrammarNamesIsACallOfTheRuntime)
{
    const std::string grammar = migrix_test::ReadBytes(std::string(MIGRIX_GRAMMAR_DIR) + "/Cobol.bnf");
    const std::string commands = GrammarRule(grammar, "cics-command");
    const std::string labels = GrammarRule(grammar, "cics-label");
    const std::string options = GrammarRule(grammar, "cics-opt");
    ASSERT_FALSE(commands.empty() || labels.empty() || options.empty()) << "no EXEC CICS rules in Cobol.bnf";
    // The symbols that stand for a word the program wrote, and the label's
    // own reference.
    const std::set<std::string> written = {"cics-stat::command", "option", "paragraph"};
    CCblJavaConversionParm parm;
    std::set<std::string> checked;
    for (const std::string& symbol : ActionSymbols(commands + options + labels))
    {
        if (written.count(symbol) != 0)
            continue;
        const size_t colons = symbol.find("::");
        const CStdString method =
            parm.GetMethodName(CStdString(colons == std::string::npos ? symbol : symbol.substr(colons + 2)));
        EXPECT_TRUE(JavaRtHasMember(JRT_CICS_BUILDER, method)) << symbol << ": " << method.Str();
        checked.insert(method.Str());
    }
    // The runtime names of the statements the model names (LINK, READNEXT,
    // SEND MAP, RETURN) and of options (LENGTH, FILE) are among them.
    for (const char* method : {"link", "readNext", "sendMap", "recieveMap", "myReturn", "length", "dataset", "label"})
        EXPECT_EQ(checked.count(method), 1u) << method;
    // HANDLE CONDITION MAPFAIL(P1) ...: the conditions given a procedure.
    size_t handlers = 0;
    const std::regex handler("\\| x_[a-z0-9]+ cics-proc \\{([a-z0-9]+)\\(1\\)\\}");
    for (auto m = std::sregex_iterator(labels.begin(), labels.end(), handler); m != std::sregex_iterator(); ++m)
    {
        const CStdString method = parm.GetMethodName(CStdString(std::string((*m)[1])));
        EXPECT_TRUE(JavaRtHasMember(JRT_CICS_BUILDER, method, CLegacyOoCrCics::HANDLER_SIGNATURE)) << method.Str();
        ++handlers;
    }
    EXPECT_GE(handlers, 13u);
    // HANDLE ABEND LABEL(P1) and HANDLE AID PF3(P1) are written words and
    // options the model names, given a procedure too.
    for (const char* method : {"label", "pf3", "anykey", "pgmiderr", "notauth"})
        EXPECT_TRUE(JavaRtHasMember(JRT_CICS_BUILDER, method, CLegacyOoCrCics::HANDLER_SIGNATURE)) << method;
    EXPECT_FALSE(JavaRtHasMember(JRT_CICS_BUILDER, "from", CLegacyOoCrCics::HANDLER_SIGNATURE));
}

} // namespace
