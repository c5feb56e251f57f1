// Whether a procedure ends the program, following the PERFORMs of last
// statements, on programs of our own: asked one at a time and asked all
// through one memo, in either order, the answers are the same.
#include "conversion/cobol/CblOoCobolModel.h"
#include "tests/cobol/CobolProducerTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using cobol_produce_test::CRoundTrip;
using cobol_produce_test::Fixed;
using M = CCobolModel;

std::string Program(const std::string& procedure)
{
    return Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                 " 01 N PIC 9(4).\n PROCEDURE DIVISION.\n" +
                 procedure);
}

class CblOoProcedureEnds : public testing::Test
{
protected:
    static void SetUpTestSuite() { CRoundTrip::SetUpParserFile(); }
    static void TearDownTestSuite() { CRoundTrip::TearDownParserFile(); }

    // The declared paragraphs and sections by name.
    static std::map<std::string, int> Procedures(const CCblOoCobolModel& source)
    {
        std::map<std::string, int> procedures;
        for (int symbol : {M::SYM_PARAGRAPH, M::SYM_SECTION})
        {
            for (int object : source.GetSymbolTable().GetUsers(symbol))
            {
                if (source.IsDeclaration(object))
                    procedures[source.GetValueText(object).Str()] = object;
            }
        }
        return procedures;
    }
};

struct SCase
{
    const char* what;
    const char* procedure;
    // Each procedure named, whether it ends the program.
    std::vector<std::pair<std::string, bool>> ends;
};

TEST_F(CblOoProcedureEnds, AProcedureEndsWhenItsPerformChainReachesAnEnd)
{
    const SCase cases[] = {
        {"a chain to a STOP RUN",
         " MAIN-SEC SECTION.\n P1.\n     PERFORM P2.\n P2.\n     PERFORM P3.\n P3.\n     STOP RUN.\n",
         {{"P1", true}, {"P2", true}, {"P3", true}, {"MAIN-SEC", true}}},
        {"a chain to an ADD",
         " MAIN-SEC SECTION.\n P1.\n     PERFORM P2.\n P2.\n     PERFORM P3.\n P3.\n     ADD 1 TO N.\n",
         {{"P1", false}, {"P2", false}, {"P3", false}, {"MAIN-SEC", false}}},
        {"a cycle alone",
         " MAIN-SEC SECTION.\n P1.\n     PERFORM P2.\n P2.\n     PERFORM P1.\n",
         {{"P1", false}, {"P2", false}, {"MAIN-SEC", false}}},
        // T's paragraph performs S, which it is performed from; S's last
        // paragraph stops: every procedure of the cycle ends.
        {"a cycle that leaves by a section's last paragraph",
         " S SECTION.\n F.\n     PERFORM Q.\n L.\n     STOP RUN.\n T SECTION.\n Q.\n     PERFORM S.\n",
         {{"S", true}, {"F", true}, {"L", true}, {"T", true}, {"Q", true}}},
        {"a cycle through sections without an end",
         " S SECTION.\n F.\n     PERFORM Q.\n L.\n     DISPLAY 'A'.\n T SECTION.\n Q.\n     PERFORM S.\n",
         {{"S", false}, {"F", false}, {"L", false}, {"T", false}, {"Q", false}}},
        // A THRU range ends with the paragraph before its EXIT paragraph.
        {"a PERFORM THRU an EXIT paragraph",
         " MAIN-SEC SECTION.\n P1.\n     PERFORM P2 THRU P3-EXIT.\n P2.\n     DISPLAY 'A'.\n P3.\n     GOBACK.\n"
         " P3-EXIT.\n     EXIT.\n",
         {{"P1", true}, {"P2", false}, {"P3", true}, {"P3-EXIT", false}, {"MAIN-SEC", true}}},
        // Only the last statement counts; a section's own statements do.
        {"an end before the last statement, and a section's head",
         " A-SEC SECTION.\n     EXIT PROGRAM.\n A1.\n     DISPLAY 'A'.\n B-SEC SECTION.\n B1.\n     STOP RUN\n"
         "     DISPLAY 'B'.\n",
         {{"A-SEC", true}, {"A1", false}, {"B-SEC", false}, {"B1", false}}},
    };
    for (const SCase& c : cases)
    {
        CCblOoCobolModel source;
        ASSERT_EQ(CRoundTrip::Model(Program(c.procedure), source), "") << c.what;
        const std::map<std::string, int> procedures = Procedures(source);
        CCblOoCobolModel::CEndsMemo forward;
        for (const auto& [name, bEnds] : c.ends)
        {
            ASSERT_EQ(procedures.count(name), 1u) << c.what << ": " << name;
            const int procedure = procedures.at(name);
            EXPECT_EQ(source.EndsProgram(procedure), bEnds) << c.what << ": " << name << " alone";
            EXPECT_EQ(source.EndsProgram(procedure, forward), bEnds) << c.what << ": " << name << " in order";
        }
        CCblOoCobolModel::CEndsMemo backward;
        for (auto it = c.ends.rbegin(); it != c.ends.rend(); ++it)
            EXPECT_EQ(source.EndsProgram(procedures.at(it->first), backward), it->second)
                << c.what << ": " << it->first << " in reverse order";
        // A PERFORM's end is its procedure's.
        for (int perform : source.GetSymbolTable().GetUsers(M::SYM_STAT_PERFORM))
        {
            const int paragraph = source.GetParent(perform);
            const std::string name = source.GetValueText(paragraph).Str();
            for (const auto& [named, bEnds] : c.ends)
            {
                if (named == name)
                {
                    EXPECT_EQ(source.IsTerminatingStatement(perform), bEnds) << c.what << ": " << name;
                    EXPECT_EQ(source.IsTerminatingStatement(perform, forward), bEnds) << c.what << ": " << name;
                }
            }
        }
    }
}

TEST_F(CblOoProcedureEnds, AChainOfThirtyThousandParagraphsIsFollowedToItsEnd)
{
    // The length is what the release build proves: a walk that recursed
    // once a paragraph would overflow the stack, and one that walked the
    // chain again from every paragraph would take minutes. The sanitizer
    // builds check the same walk and memo on a tenth of it.
#ifdef MIGRIX_SANITIZED
    constexpr int kParagraphs = 3000;
#else
    constexpr int kParagraphs = 30000;
#endif
    for (const char* last : {"STOP RUN", "ADD 1 TO N"})
    {
        std::string procedure = " MAIN-SEC SECTION.\n";
        for (int i = 1; i < kParagraphs; ++i)
            procedure += " P" + std::to_string(i) + ".\n     PERFORM P" + std::to_string(i + 1) + ".\n";
        procedure += " P" + std::to_string(kParagraphs) + ".\n     " + last + ".\n";
        CCblOoCobolModel source;
        ASSERT_EQ(CRoundTrip::Model(Program(procedure), source), "");
        const std::map<std::string, int> procedures = Procedures(source);
        ASSERT_EQ(procedures.size(), static_cast<size_t>(kParagraphs) + 1);
        const bool bStops = std::string(last) == "STOP RUN";
        // The first alone walks the whole chain; then every paragraph from
        // the last to the first through one memo.
        EXPECT_EQ(source.EndsProgram(procedures.at("P1")), bStops) << last;
        CCblOoCobolModel::CEndsMemo memo;
        int wrong = 0;
        for (int i = kParagraphs; i >= 1; --i)
            wrong += source.EndsProgram(procedures.at("P" + std::to_string(i)), memo) != bStops ? 1 : 0;
        EXPECT_EQ(wrong, 0) << last;
    }
}

} // namespace
