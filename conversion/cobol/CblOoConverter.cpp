// CCblOoConverter, CCblJavaConverter and CCblOoCobolLanguage.
#include "conversion/cobol/CblOoConverter.h"

#include "conversion/cobol/CblJavaCrLiterals.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrArithmetic.h"
#include "conversion/cobol/CblOoCrCics.h"
#include "conversion/cobol/CblOoCrConstZero.h"
#include "conversion/cobol/CblOoCrCopybooks.h"
#include "conversion/cobol/CblOoCrExpr.h"
#include "conversion/cobol/CblOoCrFinalize.h"
#include "conversion/cobol/CblOoCrParms.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrStatCall.h"
#include "conversion/cobol/CblOoCrStatContinue.h"
#include "conversion/cobol/CblOoCrStatDisplay.h"
#include "conversion/cobol/CblOoCrStatEvaluate.h"
#include "conversion/cobol/CblOoCrStatFile.h"
#include "conversion/cobol/CblOoCrStatGoto.h"
#include "conversion/cobol/CblOoCrStatIf.h"
#include "conversion/cobol/CblOoCrStatInit.h"
#include "conversion/cobol/CblOoCrStatInspect.h"
#include "conversion/cobol/CblOoCrStatMove.h"
#include "conversion/cobol/CblOoCrStatPerform.h"
#include "conversion/cobol/CblOoCrStatSet.h"
#include "conversion/cobol/CblOoCrStatSort.h"
#include "conversion/cobol/CblOoCrStatStopRun.h"
#include "conversion/cobol/CblOoCrStatString.h"
#include "conversion/cobol/CblOoCrUnitTest.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/cobol/CblOoRefactorRules.h"
#include "conversion/engine/UvoModelAccess.h"
#include "conversion/legacy_oo/LegacyOoCrCleanUp.h"
#include "conversion/legacy_oo/LegacyOoCrDclgen.h"
#include "conversion/legacy_oo/LegacyOoCrModelSplit.h"
#include "conversion/legacy_oo/LegacyOoCrQualification.h"
#include "conversion/legacy_oo/LegacyOoCrSqlCursor.h"
#include "conversion/legacy_oo/LegacyOoCrSqlInline.h"
#include "conversion/legacy_oo/LegacyOoCrSqlStat.h"
#include "conversion/legacy_oo/LegacyOoCrSqlWhenever.h"
#include "conversion/legacy_oo/LegacyOoRefactorComment.h"
#include "languages/cobol/CobolKeptCopy.h"
#include "model/lang/LangCommentView.h"
#include "model/lang/LangHyperModelHandler.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Gives the constructor of a rule the plain function pointer type that the pfnCreate field of the
// table holds. The instance is new on every call and goes to the caller.
template <class Rule>
CUvoConversionRule* CreateRule()
{
    return new Rule();
}

// The .def file is read with two macros, so its line order is the order of the entries and of the
// registration. A CBL_JAVA_RULE line needs a class whose header is included above; a
// CBL_JAVA_RULE_LATER line needs none and gets a null factory.
const SCblJavaRuleEntry kRuleTable[] = {
#define CBL_JAVA_RULE(name, Class) {name, &CreateRule<Class>},
#define CBL_JAVA_RULE_LATER(name) {name, nullptr},
#include "conversion/cobol/CblJavaRules.def"
#undef CBL_JAVA_RULE_LATER
#undef CBL_JAVA_RULE
};

// The kind argument of the tiny-rule wrapper the converters use.
constexpr int kTinyWrapperKind = 1;

// Makes a rule together with the wrapper that the base's rule list takes; the wrapper is given the
// raw pointer to the new rule.
template <class Rule>
CUvoConversionRule* Wrap()
{
    return new CUvoTinyWrapperRule<kTinyWrapperKind, Rule>(new Rule());
}

} // namespace

// ============================================================================
// CCblOoConverter
// ============================================================================

void CCblOoConverter::RegisterConversionRules() {}

// The base's refactoring must succeed first, as the PERFORM THRU step works on the model it
// leaves. False from any stage, the closing model check included, fails the item.
bool CCblOoConverter::RefactorSourceModel(int idSource)
{
    CUvoConversionParm* pParm = GetParm();
    if (!CLegacyOoConverter::RefactorSourceModel(idSource) || pParm == nullptr)
        return false;
    // The cast gives null both for an absent model and for one of another language, so the one
    // message covers both.
    auto* pModel = dynamic_cast<CCobolModel*>(pParm->GetModel(idSource));
    if (pModel == nullptr)
    {
        CKivRunTimeInfo::GetShell().Error("Model %d is no COBOL model: it is not converted!", idSource);
        return false;
    }
    pModel->ReplacePerformThruBySection();
    return pParm->CheckModel(STEP_PERFORM_THRU, *pModel);
}

// Runs in three steps: a parameter clone for each worker, the survey into numbered slots, then one
// map handed to the shared parameter. With no suitable parameter, no handler or no items it
// returns and leaves the parameter as it was.
void CCblOoConverter::SurveyWorkload(const CStdArray<CUvoWorkloadItem>& items, int nThreads)
{
    auto* pParm = dynamic_cast<CCblOoConversionParm*>(GetParm());
    if (pParm == nullptr || GetHandler() == nullptr || items.IsEmpty())
        return;
    // Each entry follows from its own model alone, so the threads may take
    // them in any order; each thread names through a parameter of its own.
    const int nWorkers = std::clamp(nThreads, 1, items.GetSize());
    // The worker count lies between 1 and the number of items: 8 threads for 3 items give 3
    // clones, 0 threads give 1. A clone is needed because SurveyProgram sets models in the
    // parameter it is given.
    std::vector<std::unique_ptr<CUvoConversionParm>> parms;
    for (int w = 0; w < nWorkers; ++w)
        parms.emplace_back(pParm->Clone());
    // Sized before the threads start, so that each index writes its own element and the vector
    // never grows under them; no lock is needed for it.
    std::vector<CCblOoConversionParm::SProgramPackages> found(static_cast<size_t>(items.GetSize()));
    ForEachIndex(items.GetSize(), nWorkers, [&](int worker, int index) {
        auto& parm = static_cast<CCblOoConversionParm&>(*parms[static_cast<size_t>(worker)]);
        found[static_cast<size_t>(index)] = SurveyProgram(parm, items[index].idSource);
    });
    // Filled after the loop by one thread, keyed by source model id. Should an id occur twice in
    // the items, the later entry replaces the earlier.
    auto pPackages = std::make_shared<CCblOoConversionParm::CProgramPackages>();
    for (int i = 0; i < items.GetSize(); ++i)
        (*pPackages)[items[i].idSource] = found[static_cast<size_t>(i)];
    pParm->SetProgramPackages(std::move(pPackages));
}

// Reads one program under its model lock and leaves the handler as it found it. The result stays
// default-made when the model cannot be fetched or is no language model.
CCblOoConversionParm::SProgramPackages CCblOoConverter::SurveyProgram(CCblOoConversionParm& parm, int idSource)
{
    CLangHyperModelHandler& handler = *GetHandler();
    CLangModelLock lock(handler, idSource, true);
    // Asked before the fetch, which would make the answer true in any case; it decides below
    // whether the model is discarded.
    const bool bWasLoaded = CUvoModelAccess::IsLoaded(handler, idSource);
    CStdString error;
    auto* pModel = dynamic_cast<CLangModel*>(CUvoModelAccess::Fetch(handler, idSource, false, error));
    CCblOoConversionParm::SProgramPackages packages;
    if (pModel != nullptr)
    {
        // The include tree as the item's own thread builds it first: the
        // path of the program's source gives its folder. (A tree that
        // cannot be built is reported by that thread.)
        pModel->BuildIncludeTree(GetBaseDirectory(), error);
        // GetOwnPackages works from the models set in the parameter, so the source model goes in
        // first, with -1 and null for the target.
        parm.SetModels(idSource, pModel, -1, nullptr);
        packages = parm.GetOwnPackages();
        // The worker's parameter serves further programs and must not keep a pointer to a model
        // that may be discarded a few lines below.
        parm.SetModels(-1, nullptr, -1, nullptr);
    }
    // A model loaded here goes again unsaved: the survey changes nothing.
    if (!bWasLoaded)
        CUvoModelAccess::Discard(handler, idSource);
    return packages;
}

void CCblOoConverter::CleanCobolComment(CStdString& text)
{
    if (text.IsEmpty())
        return;
    // A COPY statement kept in the text (its copybook was not found) has no
    // indicator: it is said on one line.
    SCobolKeptCopy copy;
    // Tested before anything is cut: deleting the first character would turn COPY into OPY.
    if (copy.Parse(text))
    {
        text = copy.Canonical();
        return;
    }
    // The indicator goes before the trim, since it has to be the first character when it is
    // deleted. The test for the comment opener comes after the trim, so blanks between the two do
    // not hide it.
    text.Delete(0, 1);
    text.Trim();
    if (text.StartsWith("/*"))
        text.Delete(0, 1);
}

void CCblOoConverter::ConvertCommentText(CStdString& text)
{
    CleanCobolComment(text);
}

// ============================================================================
// CCblJavaConverter
// ============================================================================

const SCblJavaRuleEntry* CCblJavaConverter::GetRuleTable(int& count)
{
    // The count includes the places without a factory, so a caller must test pfnCreate before
    // calling it.
    count = static_cast<int>(sizeof(kRuleTable) / sizeof(kRuleTable[0]));
    return kRuleTable;
}

// The result is an index in the language manager, not the language id. The id of the language
// found there is compared again, so an index leading to another language counts as not found.
int CCblJavaConverter::GetTargetLanguage(int)
{
    CTorvaLanguageMgr& languages = GetLanguages();
    const int index = languages.FindIndexById(JAVA_LANGUAGE_ID);
    const CTorvaLanguage* pLanguage = languages.GetLanguage(index);
    if (pLanguage == nullptr || pLanguage->GetLanguageId() != JAVA_LANGUAGE_ID)
    {
        CKivRunTimeInfo::GetShell().Error("No Java language (id %d) is registered: COBOL is not converted!",
                                          JAVA_LANGUAGE_ID);
        return -1;
    }
    return index;
}

// The handler is set before the parameter is handed out, so no caller sees one without it. The new
// object goes to the caller.
CUvoConversionParm* CCblJavaConverter::CreateParm()
{
    auto* pParm = new CCblJavaConversionParm();
    pParm->SetHandler(GetHandler());
    return pParm;
}

// The order of the calls is the order of the list.
void CCblJavaConverter::RegisterRefactoringRules()
{
    AddRefactoringRule(Wrap<CLegacyOoRefactorComment>());
    AddRefactoringRule(Wrap<CCblOoRefactorLiterals>());
    AddRefactoringRule(Wrap<CCblOoRefactorSymCondRec>());
    AddRefactoringRule(Wrap<CCblOoRefactorParagraphs>());
    AddRefactoringRule(Wrap<CCblOoRefactorAs400Copybooks>());
}

void CCblJavaConverter::RegisterConversionRules()
{
    // Places kept for later are passed over here but still appear in GetRuleTable, so the list run
    // can be shorter than the table.
    for (const SCblJavaRuleEntry& entry : kRuleTable)
    {
        if (entry.pfnCreate != nullptr)
            AddConversionRule(entry.pfnCreate());
    }
}

// ============================================================================
// CCblOoCobolLanguage
// ============================================================================

CTorvaLanguage* CCblOoCobolLanguage::Clone() const
{
    // The clone must be of this class: a plain CCobolLanguage would no longer create
    // CCblOoCobolModel objects. The assignment then copies the settings.
    auto* pClone = new CCblOoCobolLanguage();
    *pClone = *this;
    return pClone;
}

CTorvaModel* CCblOoCobolLanguage::CreateModel() const
{
    // The model does not know the language object, so the two settings are copied into it before
    // it is returned.
    auto* pModel = new CCblOoCobolModel();
    pModel->SetLanguageValue(GetValue());
    pModel->SetCompSizeMode(GetCompSizeMode());
    return pModel;
}
