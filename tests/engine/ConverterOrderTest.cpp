// The converter thread's rule registry, execution order and batches.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// A converter with the rules (parallel flags as given) registered.
std::unique_ptr<CTestConverter> WithRules(const std::vector<SRuleDef>& rules,
                                          const std::vector<std::pair<std::string, std::string>>& dependencies = {})
{
    auto p = std::make_unique<CTestConverter>();
    // Rules and dependencies must be in place before Initialize, because that call registers them
    // with the converter.
    p->rules = rules;
    p->dependencies = dependencies;
    p->Initialize(nullptr);
    return p;
}

// Writes each batch as kind, rule indices, number/count and rules before it: "S[2]1/3+2 " is a
// sequential batch holding rule 2, number 1 (from zero) of 3, with two rules ahead of it. The
// indices have no separator, so the text is only unambiguous below ten rules.
std::string Describe(const CStdArray<CUvoConversionBatch>& batches)
{
    std::string text;
    for (const CUvoConversionBatch& b : batches)
    {
        text += b.bParallel ? "P[" : "S[";
        for (int r : b.aiRules)
            text += std::to_string(r);
        text += "]" + std::to_string(b.nBatchNr) + "/" + std::to_string(b.nBatchCount) + "+" +
                std::to_string(b.nRulesBefore) + " ";
    }
    return text;
}

} // namespace

TEST(ConverterOrderTest, BatchesAreRunsOfRulesWithEqualParallelFlags)
{
    struct SCase
    {
        std::vector<bool> flags;
        const char* batches; // kind, rules, number / count, rules before
    };
    // A change of flag opens a new batch. For true, true, false, true the runs are rules 0 and 1,
    // rule 2 and rule 3, so the rules before them count 0, 2 and 3. Sequential neighbours share a
    // batch just as parallel ones do, and no rules give no batch.
    const SCase cases[] = {
        {{true, true, false, true}, "P[01]0/3+0 S[2]1/3+2 P[3]2/3+3 "},
        {{true, false, true}, "P[0]0/3+0 S[1]1/3+1 P[2]2/3+2 "},
        {{true, true, true}, "P[012]0/1+0 "},
        {{false, false}, "S[01]0/1+0 "},
        {{}, ""},
    };
    for (const SCase& c : cases)
    {
        std::vector<SRuleDef> rules;
        for (size_t i = 0; i < c.flags.size(); ++i)
            rules.push_back({"r" + std::to_string(i), c.flags[i], ERule::Mark});
        auto converter = WithRules(rules);
        CStdArray<CUvoConversionBatch> batches;
        converter->BuildBatches(batches);
        EXPECT_EQ(Describe(batches), c.batches) << c.flags.size() << " rules";
    }
}

TEST(ConverterOrderTest, DependenciesOrderARuleAfterTheRulesItNeeds)
{
    // c needs a, a needs d: d, then a, then b and c in their order.
    auto converter = WithRules({{"a"}, {"b"}, {"c"}, {"d"}}, {{"c", "a"}, {"a", "d"}});
    CStdArray<int> order;
    ASSERT_TRUE(converter->GetExecutionOrder(order));
    std::string names;
    for (int i : order)
        names += converter->GetRuleName(i).Str();
    EXPECT_EQ(names, "dabc");
    // A dependency on a name that no rule carries is refused through the return value.
    EXPECT_FALSE(converter->AddDependency("a", "nosuch"));
}

TEST(ConverterOrderTest, ACycleIsADeadlockNamedAlongItsPathAndTheRulesBeforeItStillRun)
{
    CEngineProject project;
    auto converter = WithRules({{"first", false}, {"A"}, {"B"}, {"after"}}, {{"A", "B"}, {"B", "A"}});
    CStdArray<CUvoConversionBatch> batches;
    converter->BuildBatches(batches);
    EXPECT_TRUE(Has(Messages(), "Deadlock: A -> B\n")) << Messages();
    // Only rule 0 is ordered before the cycle is met. "after" depends on nothing, yet it is left
    // out too, because the order ends at the deadlock.
    EXPECT_EQ(Describe(batches), "S[0]0/1+0 ");
    CStdArray<int> order;
    EXPECT_FALSE(converter->GetExecutionOrder(order));
}

TEST(ConverterOrderTest, RulesAreReplacedInTheirPlaceAndFoundByTheirExactName)
{
    auto converter = WithRules({{"alpha"}, {"beta"}});
    auto log = converter->log;
    EXPECT_EQ(converter->FindConversionRule("beta"), 1);
    EXPECT_EQ(converter->FindConversionRule("BETA"), -1);
    // Without a name to replace, the new rule takes the slot of the rule that shares its own name,
    // so index 1 stays and only the parallel flag changes.
    EXPECT_EQ(converter->ReplaceConversionRule(new CTestRule({"beta", false}, log), CStdString()), 1);
    EXPECT_FALSE(converter->GetConversionRule(1)->IsParallel());
    // No rule matches the given name, so the new one is appended at index 2.
    EXPECT_EQ(converter->ReplaceConversionRule(new CTestRule({"gamma"}, log), "nosuch"), 2);
    EXPECT_EQ(converter->AddConversionRule(nullptr), -1);
    // Refused: the rule stays the caller's.
    CTestRule outside({"x"}, log);
    // Three rules fill slots 0 to 2, so index 3 is out of range.
    EXPECT_FALSE(converter->SetConversionRule(3, &outside));
    auto* pDelta = new CTestRule({"delta"}, log);
    EXPECT_TRUE(converter->SetConversionRule(0, pDelta));
    EXPECT_EQ(converter->GetRuleName(0), "delta");
    // Two rules at the start plus the appended gamma make three; the replacements of beta and
    // alpha add no slot.
    EXPECT_EQ(converter->GetConversionRuleCount(), 3);
}

TEST(ConverterOrderTest, InitializingAgainRegistersTheRulesOnceMore)
{
    // No rule slot of the first registration stays behind.
    auto converter = WithRules({{"a"}, {"b"}});
    converter->Initialize(nullptr);
    EXPECT_EQ(converter->GetConversionRuleCount(), 2);
    EXPECT_EQ(converter->GetRuleName(0), "a");
}

TEST(ConverterOrderTest, ACloneCopiesRulesAndSettingsButNotTheThreadNumber)
{
    CEngineProject project;
    auto converter = WithRules({{"a", false}, {"b"}});
    converter->Configure(project);
    converter->Initialize(nullptr);
    // The skip and the thread number are set after registration, so the clone can only know of
    // them if Clone carries them over. The skip must arrive; the number must fall back from 7 to
    // 0.
    converter->SkipRule(1);
    converter->SetThreadNr(7);
    std::unique_ptr<CStdThread> clone(converter->Clone());
    auto& copy = dynamic_cast<CTestConverter&>(*clone);
    EXPECT_EQ(copy.GetThreadNr(), 0);
    ASSERT_EQ(copy.GetConversionRuleCount(), 2);
    // The copy holds its own rule objects, equal in settings but at other addresses, and the same
    // goes for its parameter object below.
    EXPECT_NE(copy.GetConversionRule(0), converter->GetConversionRule(0));
    EXPECT_FALSE(copy.GetConversionRule(0)->IsParallel());
    EXPECT_TRUE(copy.IsRuleSkipped(1));
    EXPECT_EQ(copy.GetBaseDirectory().GetPath(), converter->GetBaseDirectory().GetPath());
    EXPECT_EQ(copy.GetSourcePrefixes().GetSize(), 1);
    ASSERT_NE(copy.GetParm(), nullptr);
    EXPECT_NE(copy.GetParm(), converter->GetParm());
}
