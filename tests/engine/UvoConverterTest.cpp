// The single-threaded converter: its rule list, change records, step dumps
// and failures.
#include "EngineTestSupport.h"

#include "conversion/engine/UvoDebug.h"

using namespace enginetest;

namespace {

// The target language's index in the test languages.
constexpr int kJavaIndex = 1;

class CTestSingleConverter : public CUvoConverter
{
public:
    std::vector<SRuleDef> rules;
    std::vector<std::pair<std::string, std::string>> dependencies;
    std::shared_ptr<SRuleLog> log = std::make_shared<SRuleLog>();

    int GetTargetLanguage(int) override { return kJavaIndex; }
    void RegisterConversionRules() override
    {
        for (const SRuleDef& def : rules)
            AddConversionRule(new CTestRule(def, log));
        for (const auto& d : dependencies)
            AddDependency(CStdString(d.first.c_str()), CStdString(d.second.c_str()));
    }
};

// Two models P0 and P1 and a converter with the rules a (marks), b (only
// output) and c (marks), dumps and change records on.
struct SSingle
{
    CEngineProject project;
    CEngineWorkspace ws{project};
    CTestSingleConverter converter;

    explicit SSingle(std::vector<std::pair<std::string, std::string>> dependencies = {})
    {
        ws.Add("Expanded/P0.cbl", "P0");
        ws.Add("Expanded/P1.cbl", "P1");
        ws.Save();
        converter.rules = {{"a"}, {"b", true, ERule::Output}, {"c"}};
        converter.dependencies = std::move(dependencies);
        converter.Initialize(&ws.hm, project.Dir(""));
        CStdArray<CStdPath> sources;
        CStdArray<CStdPath> targets;
        sources.Add(project.Dir("Expanded"));
        targets.Add(project.Dir("Java"));
        converter.SetPathPrefixes(sources, targets);
        converter.SetDumpOptions(project.Dir("Logging"), true, true);
    }
    int Convert(std::initializer_list<int> ids)
    {
        CStdArray<int> list;
        for (int id : ids)
            list.Add(id);
        return converter.ConvertModels(list);
    }
    std::string Read(const std::string& relative) const { return migrix_test::ReadBytes(project.Host(relative)); }
};

} // namespace

TEST(UvoConverterTest, TheRuleListAndTheChangesOfEveryModelAreRecorded)
{
    SSingle s;
    ASSERT_EQ(s.Convert({0, 1}), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(s.Read("Logging/Rules.csv"), "0;a\n1;b\n2;c\n");
    // b changed nothing.
    EXPECT_EQ(s.Read("Logging/Changes.csv"), "P0.cbl;0;;2\nP1.cbl;0;;2\n");
    EXPECT_EQ(FileNames(s.project.Host("Logging/Conversion/P0.cbl (0)")),
              (std::vector<std::string>{"000 - a.txt", "001 - b.txt", "002 - c.txt", "003 - Final.txt"}));
    EXPECT_EQ(s.Read("Logging/Conversion/P1.cbl (1).txt"), "b ran on P1.cbl\n");
    const CTorvaModel* pTarget = FindTarget(s.ws.hm, s.project.File("Expanded/P1.cbl").GetPath().Str());
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(Values(*pTarget, "mark"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(pTarget->GetIncludeTree().GetFilePath(0, true).GetPath(), s.project.File("Java/P1.cbl").GetPath());
    EXPECT_EQ(s.converter.log->batchFinished, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

TEST(UvoConverterTest, WithoutTheFirstModelTheChangesAreAppendedToTheRecordThere)
{
    SSingle s;
    ASSERT_TRUE(migrix_test::WriteBytes(s.project.Host("Logging/Changes.csv"), "P0.cbl;0;;2\n"));
    ASSERT_EQ(s.Convert({1}), KIVJOB_SUCCESS) << Messages();
    EXPECT_EQ(s.Read("Logging/Changes.csv"), "P0.cbl;0;;2\nP1.cbl;0;;2\n");
    EXPECT_FALSE(fs::exists(s.project.Host("Logging/Rules.csv")));
}

TEST(UvoConverterTest, RulesThatDependOnEachOtherFailEveryModelWhoseTargetIsStillSaved)
{
    SSingle s({{"a", "c"}, {"c", "a"}});
    EXPECT_EQ(s.Convert({0, 1}), KIVJOB_ERROR);
    const std::string messages = Messages();
    // The cycle is named as the converter threads name it.
    EXPECT_TRUE(Has(messages, "Deadlock: a -> c\n")) << messages;
    EXPECT_TRUE(Has(messages, "Could not convert model 'P0.cbl'\n")) << messages;
    EXPECT_TRUE(Has(messages, "Could not convert model 'P1.cbl'\n")) << messages;
    EXPECT_TRUE(Has(messages, "2 of 2 models could not be converted: COBOL\\Expanded\\P0.cbl.mod, "
                              "COBOL\\Expanded\\P1.cbl.mod"))
        << messages;
    EXPECT_TRUE(s.converter.log->executed.empty());
    const CTorvaModel* pTarget = FindTarget(s.ws.hm, s.project.File("Expanded/P0.cbl").GetPath().Str());
    ASSERT_NE(pTarget, nullptr);
    EXPECT_EQ(pTarget->GetValueText(pTarget->GetRoot()), "P0");
}

TEST(UvoConverterTest, ACacheOfOneModelRefusesEveryConversion)
{
    SSingle s;
    s.ws.hm.SetCacheLimit(true);
    s.ws.hm.SetCacheMax(1);
    EXPECT_EQ(s.Convert({0}), KIVJOB_ERROR);
    EXPECT_TRUE(Has(Messages(), "Hyper model caching error!")) << Messages();
}

TEST(UvoConverterTest, AThreadForgetsItsDebugContextWhenTheConverterGoes)
{
    {
        SSingle s;
        ASSERT_EQ(s.Convert({0}), KIVJOB_SUCCESS);
        EXPECT_EQ(Debug::GetDebugContext(), s.converter.GetParm());
    }
    EXPECT_EQ(Debug::GetDebugContext(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(Debug::Cmd(UVO_DEBUG_DUMP_SOURCE), Debug::NO_CONTEXT_TEXT);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Debugging error: Debug::pcp == NULL\n");
}
