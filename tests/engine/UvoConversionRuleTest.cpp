// The rule and parameter bases: copies, the consistency check after a step
// and the tiny-rule wrapper.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// Adds an object with the text under the root of the model it is given.
class CTinyMark : public CUvoTinyRule<CLangModel>
{
public:
    CStdString GetName() const override { return "tiny_mark"; }
    bool Apply() override
    {
        CLangModel* pModel = GetModel();
        if (pModel == nullptr)
            return false;
        pModel->CreateValueByName(pModel->GetRoot(), "tiny", "mark", "");
        return true;
    }
};

} // namespace

TEST(UvoConversionRuleTest, ADefaultRuleRunsAndAWrappedTinyRuleIsParallelAndWorksOnTheSource)
{
    const CUvoConversionRule plain;
    EXPECT_FALSE(plain.IsSkipped());
    EXPECT_FALSE(plain.IsParallel());
    EXPECT_TRUE(plain.GetName().IsEmpty());

    CEngineProject project;
    CEngineWorkspace ws(project);
    const int source = ws.Add("Expanded/S.cbl", "S");
    const int target = ws.Add("Expanded/T.cbl", "T");
    CUvoConversionParm parm;
    parm.SetHyperModel(&ws.hm);
    parm.SetModelIds(source, target);
    CUvoTinyWrapperRule<1, CTinyMark> wrapper(new CTinyMark());
    EXPECT_EQ(wrapper.GetName(), "tiny_mark");
    EXPECT_TRUE(wrapper.IsParallel());
    std::unique_ptr<CUvoConversionRule> copy(wrapper.Clone());
    EXPECT_TRUE(copy->Execute(parm));
    EXPECT_EQ(Values(ws.hm.GetModel(source), "mark"), std::vector<std::string>{"tiny"});
    EXPECT_TRUE(Values(ws.hm.GetModel(target), "mark").empty());
}

TEST(UvoConversionRuleTest, AClonedParameterKeepsItsSettingsButNotTheOutputOrTheThread)
{
    CEngineProject project;
    CEngineWorkspace ws(project);
    CUvoConversionParm parm;
    parm.SetHyperModel(&ws.hm);
    parm.SetModelIds(3, 4);
    parm.SetDumpFlag(true);
    parm.SetDumpDirectory(project.Dir("Logging"));
    parm.SetJobPath(project.Dir("Job"));
    parm.SetThreadNr(5);
    parm.AppendOutput("%s=%d\n", "x", 1);
    EXPECT_EQ(parm.GetOutput(), "x=1\n");
    std::unique_ptr<CUvoConversionParm> clone(parm.Clone());
    EXPECT_TRUE(clone->GetDumpFlag());
    EXPECT_EQ(clone->GetSourceId(), 3);
    EXPECT_EQ(clone->GetTargetId(), 4);
    EXPECT_EQ(clone->GetHyperModel(), &ws.hm);
    EXPECT_EQ(clone->GetDumpDirectory().GetPath(), project.Dir("Logging").GetPath());
    EXPECT_EQ(clone->GetJobPath().GetPath(), project.Dir("Job").GetPath());
    EXPECT_TRUE(clone->GetOutput().IsEmpty());
    EXPECT_EQ(clone->GetThreadNr(), 0);
    clone->Clear();
    EXPECT_EQ(clone->GetHyperModel(), nullptr);
    EXPECT_EQ(clone->GetSourceId(), -1);
    EXPECT_EQ(clone->GetModel(0), nullptr);
}

TEST(UvoConversionRuleTest, TheCheckAfterAStepReportsEachFindingAtItsLevel)
{
    struct SCase
    {
        const char* name;
        int breakage; // 0 none, 1 a write through a bad id, 2 an error bit
        bool ok;
        const char* message;
    };
    const SCase cases[] = {
        {"consistent", 0, true, ""},
        {"warning", 1, true, "contained 1 consistency errors."},
        {"fatal", 2, false, "Object has error-bit set."},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEngineProject project;
        CEngineWorkspace ws(project);
        const int id = ws.Add("Expanded/M.cbl", "M");
        CTorvaModel& model = ws.hm.GetModel(id);
        if (c.breakage == 1)
            model.GetObject(99).SetExternalId(1);
        else if (c.breakage == 2)
            model.GetObject(model.GetRoot()).SetErrorBit(TORVA_ERR_NO_ID_VAL, true);
        CKivRunTimeInfo::GetShell().ResetForRun();
        CUvoConversionParm parm;
        EXPECT_EQ(parm.CheckModel("step_x", model), c.ok);
        const int warnings = CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_WARNING);
        const int errors = CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR);
        EXPECT_EQ(warnings, c.breakage == 1 ? 1 : 0);
        EXPECT_EQ(errors, c.breakage == 2 ? 1 : 0);
        if (c.breakage == 0)
        {
            EXPECT_EQ(CKivRunTimeInfo::GetShell().GetMessageCount(), 0);
        }
        else
        {
            EXPECT_TRUE(Has(Messages(), "step_x: Model M.cbl (" + std::to_string(id) + "): ")) << Messages();
            EXPECT_TRUE(Has(Messages(), c.message)) << Messages();
        }
    }
}
