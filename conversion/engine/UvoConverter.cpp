// CUvoConverter: the single-threaded converter.
#include "conversion/engine/UvoConverter.h"

#include "base/StdTextFile.h"
#include "conversion/engine/UvoDebug.h"
#include "conversion/engine/UvoPaths.h"
#include "model/hyper/TorvaHyperModel.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivRunTimeInfo.h"

#include <utility>

namespace {

// Converts language models one after another on the calling thread. ConvertModels walks the ids
// and hands each to ConvertModel, which builds the source's include tree, has a target made as a
// copy and registered, rebases its file paths, converts its comments, runs the rules and saves the
// result. The steps share m_idSource, m_idTarget and m_strError, so one object handles one model
// at a time. Initialize has to come first, then the dump options and path prefixes, because it
// resets both.
CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// The cache must hold the source and its target at the same time.
constexpr int kModelsPerConversion = 2;

} // namespace

CUvoConverter::CUvoConverter()
{
    CUvoConverter::Reset();
}

CUvoConverter::~CUvoConverter()
{
    delete m_pParm;
}

void CUvoConverter::Reset()
{
    delete m_pParm;
    m_pParm = nullptr;
    m_rules.DeleteRules();
    m_rules.ClearDependencies();
    m_idSource = -1;
    m_idTarget = -1;
    m_aSourcePrefixes.RemoveAll();
    m_aTargetPrefixes.RemoveAll();
    m_basePath.Clear();
    m_dumpPath.Clear();
    m_pHyperModel = nullptr;
    m_strError.Empty();
    m_bChanges = false;
    m_bDump = false;
}

// The order matters: Reset clears the workspace pointer, so it runs before the assignments, and
// CreateParm reads that pointer, so it runs after them. Rules are registered on an emptied list,
// which lets Initialize be called again.
void CUvoConverter::Initialize(CTorvaHyperModel* pHyperModel, const CStdPath& basePath)
{
    Reset();
    m_pHyperModel = pHyperModel;
    m_basePath = basePath;
    RegisterConversionRules();
    m_pParm = CreateParm();
}

// The base answer lies outside the range that ConvertModel accepts, so a converter without an
// override fails each model with "Incorrect target language id" before a target is made.
int CUvoConverter::GetTargetLanguage(int)
{
    return -1;
}

void CUvoConverter::RegisterConversionRules() {}

CUvoConversionParm* CUvoConverter::CreateParm()
{
    auto* pParm = new CUvoConversionParm();
    pParm->SetHyperModel(m_pHyperModel);
    return pParm;
}

// The dump switch is passed on to an existing parameter, since CreateParm does not take it over
// from m_bDump. Both switches need a dump path as well: without one, RunRules writes no step dumps
// and WriteChangeLine returns at once.
void CUvoConverter::SetDumpOptions(const CStdPath& dumpPath, bool bDump, bool bChanges)
{
    m_dumpPath = dumpPath;
    m_bDump = bDump;
    m_bChanges = bChanges;
    if (m_pParm != nullptr)
        m_pParm->SetDumpFlag(bDump);
}

// The two lists are paired by index: a file below source prefix j moves to target prefix j. A
// source prefix without a partner still satisfies the check in CreateTarget, but MapSourceFiles
// then leaves the path unchanged.
void CUvoConverter::SetPathPrefixes(const CStdArray<CStdPath>& sourcePrefixes,
                                    const CStdArray<CStdPath>& targetPrefixes)
{
    m_aSourcePrefixes = sourcePrefixes;
    m_aTargetPrefixes = targetPrefixes;
}

// ============================================================================
// Rules and their order
// ============================================================================

int CUvoConverter::AddConversionRule(CUvoConversionRule* pRule)
{
    return m_rules.Add(pRule);
}

int CUvoConverter::ReplaceConversionRule(CUvoConversionRule* pRule, const CStdString& name)
{
    return m_rules.Replace(pRule, name);
}

int CUvoConverter::FindConversionRule(const CStdString& name) const
{
    return m_rules.Find(name);
}

bool CUvoConverter::AddDependency(const CStdString& nameA, const CStdString& nameB)
{
    return m_rules.AddDependency(nameA, nameB);
}

bool CUvoConverter::GetExecutionOrder(CStdArray<int>& order)
{
    CStdString cycle;
    if (m_rules.GetExecutionOrder(order, cycle))
        return true;
    m_strError = "Deadlock: " + cycle;
    Store().Error("%s", m_strError.GetString());
    return false;
}

// Asks m_rules directly and not through GetExecutionOrder above, so a cycle is not logged once
// more and m_strError stays as it was.
void CUvoConverter::FinishRules()
{
    // After a cycle the rules ordered before it.
    CStdArray<int> order;
    CStdString cycle;
    m_rules.GetExecutionOrder(order, cycle);
    if (m_pParm == nullptr)
        return;
    for (int index : order)
        m_rules.Get(index)->OnBatchFinished(*m_pParm);
}

// ============================================================================
// Converting
// ============================================================================

int CUvoConverter::ConvertModels(const CStdArray<int>& modelIds)
{
    CKivRunTimeInfo& store = Store();
    CStdString failed;
    int nFailed = 0;
    for (int id : modelIds)
    {
        // Looked at before each model, so no further model is begun after a cancel. This return
        // and the one for a missing model path skip FinishRules and the summary of failed models.
        if (store.IsCancelRequested())
            return KIVJOB_CANCELLED;
        CStdPath path;
        if (m_pHyperModel == nullptr || !m_pHyperModel->GetModelPath(id, path))
        {
            store.Error("Could not get model path (%d)", id);
            return KIVJOB_ERROR;
        }
        store.AddFile(path);
        if (ConvertModel(id))
            continue;
        if (!m_strError.IsEmpty())
            store.Warning("%s", m_strError.GetString());
        if (store.IsCancelRequested())
            continue;
        // The count before the increment decides on the separator: the first failure adds no
        // comma, the second does. Two failures among three models give "a, b" and "2 of 3".
        if (nFailed++ > 0)
            failed += ", ";
        failed += m_pHyperModel->GetRelativeModelPath(id).GetPath();
    }
    FinishRules();
    if (nFailed == 0)
        return KIVJOB_SUCCESS;
    store.Error("%d of %d models could not be converted: %s", nFailed, modelIds.GetSize(), failed.GetString());
    return KIVJOB_ERROR;
}

bool CUvoConverter::ConvertModel(int idSource)
{
    m_strError.Empty();
    if (m_pHyperModel == nullptr)
    {
        m_strError = "Hyper model is not set!";
        return false;
    }
    // Checked before any model is fetched, because the steps below need the source and the target
    // together. A limit of 1 is refused; a limit of 2, or none, passes.
    if (m_pHyperModel->IsCacheLimitOn() && m_pHyperModel->GetCacheMax() < kModelsPerConversion)
    {
        m_strError = "Hyper model caching error!";
        return false;
    }
    m_idSource = idSource;
    m_idTarget = -1;
    auto* pSource = dynamic_cast<CLangModel*>(&m_pHyperModel->GetModel(idSource, false));
    if (pSource == nullptr || pSource->GetModelId() == -1)
    {
        m_strError.Format("Model %d is no language model that can be read!", idSource);
        return false;
    }
    CTorvaLanguageMgr languages;
    m_pHyperModel->CopyLanguageMgr(languages);
    const int index = GetTargetLanguage(idSource);
    if (index < 0 || index >= languages.GetCount())
    {
        m_strError.Format("Incorrect target language id '%d'", index);
        return false;
    }
    // Both steps have to precede CreateTarget: it reads file 0 of the include tree for the prefix
    // check, and the target is copied from the source in this state.
    pSource->UpdateViews();
    pSource->BuildIncludeTree(m_basePath);
    CStdPath out;
    if (!CreateTarget(*pSource, index, out))
        return false;
    MapSourceFiles();
    ConvertComments();
    const EUvoItemResult result = RunRules();
    if (result == UVO_ITEM_FAILED && !Store().IsCancelRequested())
        m_strError.Format("Could not convert model '%s'", GetModelName(idSource).GetString());
    // The target is registered by now, so it is written even when the rules failed or were
    // cancelled. A failed write replaces the error text the rules left.
    bool ok = result == UVO_ITEM_CONVERTED;
    if (!m_pHyperModel->WriteModel(m_idTarget))
    {
        m_strError.Format("Could not export model to '%s'", CKivConsole::PathText(out).GetString());
        ok = false;
    }
    ReleaseLoadedModels();
    return ok;
}

// Refusals that need no new model come first: prefix, output path, folder, and a target path
// registered already. Those returns therefore have nothing to delete. The caller must have checked
// the range of languageIndex, as pLanguage is used without a test.
bool CUvoConverter::CreateTarget(CLangModel& source, int languageIndex, CStdPath& out)
{
    CTorvaLanguageMgr languages;
    m_pHyperModel->CopyLanguageMgr(languages);
    const CTorvaLanguage* pLanguage = languages.GetLanguage(languageIndex);
    const CTorvaIncludeTree& tree = source.GetIncludeTree();
    if (tree.GetFileCount() > 0 && CUvoPaths::FindPrefix(m_aSourcePrefixes, tree.GetFilePath(0, true).GetPath()) < 0)
    {
        m_strError.Format("No source prefix holds '%s': its target would be written into the input folder!",
                          CKivConsole::PathText(tree.GetFilePath(0, true)).GetString());
        return false;
    }
    if (!CUvoPaths::MakeOutputPath(m_basePath, source.GetSourcePath(), m_pHyperModel->GetWorkspaceDir(),
                                   pLanguage->GetName(), out, m_strError))
        return false;
    CStdPath dir(out.GetDirectory(), true);
    if (!dir.CreateDir() && !dir.Exists())
    {
        m_strError.Format("Can not create output directory '%s'", CKivConsole::PathText(dir).GetString());
        return false;
    }
    CStdPath modelPath;
    if (!m_pHyperModel->GetModelPathFor(out, modelPath, m_strError))
        return false;
    if (m_pHyperModel->FindModel(modelPath, false) != -1)
    {
        m_strError.Format("The target model '%s' is registered already!", modelPath.GetHostText().GetString());
        return false;
    }
    CTorvaModel* pModel = pLanguage->CreateModel();
    auto* pTarget = dynamic_cast<CLangModel*>(pModel);
    if (pTarget == nullptr)
    {
        m_strError.Format("Target language '%s' makes no language models!", pLanguage->GetName().GetString());
        pLanguage->DeleteModel(pModel);
        return false;
    }
    pTarget->CopyFrom(source, CStdString(), true);
    pTarget->SetLanguageIndex(languageIndex);
    // Converting leaves the workspace's linker view as it is.
    const bool bMerge = m_pHyperModel->IsMergeOnRegister();
    // The old setting is put back right after AddModel and before its result is looked at, so it
    // returns on failure as well.
    m_pHyperModel->SetMergeOnRegister(false);
    m_idTarget = m_pHyperModel->AddModel(*pTarget, out);
    m_pHyperModel->SetMergeOnRegister(bMerge);
    pLanguage->DeleteModel(pTarget);
    if (m_idTarget == -1)
    {
        m_strError = m_pHyperModel->GetLastError();
        return false;
    }
    return true;
}

// Goes through all ids and not just the current pair, which also covers models loaded along the
// way. It has to follow WriteModel, since nothing is saved here.
void CUvoConverter::ReleaseLoadedModels()
{
    for (int id = 0; id < m_pHyperModel->GetModelCount(); ++id)
    {
        if (m_pHyperModel->IsModelLoaded(id))
        {
            m_pHyperModel->ReleaseModel(id);
            m_pHyperModel->RemoveFromRecent(id);
        }
    }
}

// ============================================================================
// The rules on one model
// ============================================================================

EUvoItemResult CUvoConverter::RunRules()
{
    const CStdString name = GetModelName(m_idSource);
    Store().Notify("Convert %s...", name.GetString());
    CStdArray<int> order;
    if (!GetExecutionOrder(order))
    {
        m_strError = "Could not determine execution order!";
        return UVO_ITEM_FAILED;
    }
    if (m_pParm == nullptr)
    {
        m_strError = "No conversion rule parameter is set!";
        return UVO_ITEM_FAILED;
    }
    m_pParm->SetModelIds(m_idSource, m_idTarget);
    Debug::SetDebugContext(m_pParm);
    CStdPath dumpDir;
    if (m_bDump && !m_dumpPath.IsEmpty())
    {
        // dumpDir doubles as the switch for the step dumps below: it stays empty when dumping is
        // off or no path is set. A folder that cannot be prepared costs a warning, and the dumps
        // are tried all the same.
        dumpDir = CUvoPaths::ModelDumpDir(m_dumpPath, m_idSource, name);
        CStdString error;
        if (!CUvoPaths::PrepareModelDumpDir(dumpDir, error))
            Store().Warning("Cannot prepare the step dumps in '%s': %s", CKivConsole::PathText(dumpDir).GetString(),
                            error.GetString());
    }
    CStdArray<bool> changed;
    CStdString previous;
    if (m_bChanges)
        StartChanges(order, changed, previous);
    m_strCollected.Empty();
    for (int p = 0; p < order.GetSize(); ++p)
    {
        CUvoConversionRule& rule = *m_rules.Get(order[p]);
        // Dump p shows the model as rule p finds it, thus with the work of rule p - 1 done. With
        // three rules the numbers run from 0 to 2, and the Final dump takes 3.
        if (!dumpDir.IsEmpty())
            WriteStepDump(dumpDir, p, rule.GetName());
        if (Store().IsCancelRequested())
            return UVO_ITEM_CANCELLED;
        // Emptied for each rule, because GetOutput is added to m_strCollected after every one;
        // otherwise earlier texts would be collected again. The rule itself is reset since the
        // same rule objects serve one model after another.
        m_pParm->ClearOutput();
        Store().SetInfoText(rule.GetName());
        rule.Reset();
        rule.Execute(*m_pParm);
        if (m_bChanges)
        {
            CStdString listing = PrintModel(m_idTarget, false);
            // Compared with the listing after the preceding rule and not with the first one, so a
            // rule that undoes an earlier change counts as changing the model too.
            changed[p] = !(listing == previous);
            previous = std::move(listing);
        }
        m_strCollected += m_pParm->GetOutput();
    }
    m_pHyperModel->GetModel(m_idTarget, false).RepairIncludeNodes();
    if (!dumpDir.IsEmpty())
        WriteStepDump(dumpDir, order.GetSize(), STEP_FINAL);
    if (m_bChanges)
        WriteChangeLine(changed);
    if (!m_strCollected.IsEmpty() && !m_dumpPath.IsEmpty() && m_dumpPath.Exists())
    {
        CStdTextFile text;
        text.SetText(m_strCollected);
        text.Write(CUvoPaths::ModelOutputFile(m_dumpPath, m_idSource, name), false, true);
    }
    return UVO_ITEM_CONVERTED;
}

void CUvoConverter::StartChanges(const CStdArray<int>& order, CStdArray<bool>& changed, CStdString& listing)
{
    changed.SetSize(order.GetSize());
    for (bool& b : changed)
        b = false;
    // Change lines are appended, so the file of an earlier run goes when model 0 begins a new one,
    // and later models must not remove it. A run without model 0 adds its lines to the file that
    // is there.
    if (m_idSource == 0 && !m_dumpPath.IsEmpty())
    {
        CStdPath changes(m_dumpPath);
        changes.SetFileName(CHANGES_FILE);
        if (changes.Exists())
            changes.RemoveFile();
        CStdPath rules(m_dumpPath);
        rules.SetFileName(RULES_FILE);
        CStdTextFile text;
        text.SetText(FormatRuleList(order));
        text.Write(rules, false, true);
    }
    listing = PrintModel(m_idTarget, false);
}

void CUvoConverter::WriteStepDump(const CStdPath& dir, int position, const CStdString& step)
{
    CStdPath file(dir);
    file.SetFileName(CUvoPaths::StepFileName(position, step));
    CStdTextFile text;
    text.SetText(PrintModel(m_idTarget, true));
    text.Write(file);
}

void CUvoConverter::WriteChangeLine(const CStdArray<bool>& changed)
{
    if (m_dumpPath.IsEmpty())
        return;
    CStdPath file(m_dumpPath);
    file.SetFileName(CHANGES_FILE);
    CStdTextFile text;
    text.SetText(FormatChangeLine(GetModelName(m_idSource), changed));
    text.Append(file, false, true);
}

// ============================================================================
// Files of the target model
// ============================================================================

void CUvoConverter::ConvertComments()
{
    auto* pTarget = dynamic_cast<CLangModel*>(&m_pHyperModel->GetModel(m_idTarget, false));
    if (pTarget == nullptr)
        return;
    CLangCommentView& view = pTarget->GetCommentView();
    for (int row = 0; row < view.GetCommentCount(); ++row)
    {
        for (CLangCommentString& line : view.GetComment(row).aStrings)
            ConvertCommentText(line.strText);
    }
}

void CUvoConverter::ConvertCommentText(CStdString&) {}

void CUvoConverter::RebasePath(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path,
                               CStdPath& out)
{
    out = CUvoPaths::Rebase(sourcePrefix, targetPrefix, path);
}

bool CUvoConverter::MapSourceFiles()
{
    const CTorvaIncludeTree from = m_pHyperModel->GetModel(m_idSource, false).GetIncludeTree();
    CTorvaIncludeTree& to = m_pHyperModel->GetModel(m_idTarget, false).GetIncludeTree();
    if (from.GetFileCount() != to.GetFileCount())
        return false;
    for (int i = 0; i < from.GetFileCount(); ++i)
    {
        const CStdPath file = from.GetFilePath(i, true);
        const int j = CUvoPaths::FindPrefix(m_aSourcePrefixes, file.GetPath());
        // With two source prefixes and one target prefix, a file below the second gives j = 1,
        // which has no partner, and keeps its path. So does a file that no prefix holds.
        if (j == -1 || j >= m_aTargetPrefixes.GetSize())
            continue;
        CStdPath rebased;
        RebasePath(m_aSourcePrefixes[j], m_aTargetPrefixes[j], file, rebased);
        to.SetFilePath(i, rebased, true);
    }
    return true;
}

// ============================================================================
// Texts
// ============================================================================

CStdString CUvoConverter::PrintModel(int idModel, bool bFull)
{
    CTorvaModel& model = m_pHyperModel->GetModel(idModel, false);
    if (bFull)
        return model.CheckConsistency(-1);
    CStdArray<int> ids;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_PRE, ids, true);
    CStdString text;
    text.Preallocate(ids.GetSize() * LISTING_CHARS_PER_OBJECT);
    for (int id : ids)
    {
        // Bounded by the object count: a damaged parent chain ends too.
        int steps = 0;
        // Finds the depth by climbing until the id is 0 or less, which adds no indent itself. For
        // the chain 5, 2, 0 the loop runs for 5 and 2 and gives six blanks.
        for (int up = id; up > 0 && steps < model.GetObjectCount(); up = model.GetParent(up), ++steps)
            text += "   ";
        const CStdString value = model.GetValueText(id);
        text += model.GetObjectConst(id).GetNotationText(model.GetSymbolText(id), value);
        text += value;
        text += "\n";
    }
    return text;
}

CStdString CUvoConverter::FormatRuleList(const CStdArray<int>& order) const
{
    CStdString text;
    for (int p = 0; p < order.GetSize(); ++p)
        text.AppendFormat("%d;%s\n", p, m_rules.GetName(order[p]).GetString());
    return text;
}

// The separator is written for unchanged positions too, so each rule keeps its column. For "a.c"
// and changes at positions 0 and 2 of three rules the line is "a.c;0;;2".
CStdString CUvoConverter::FormatChangeLine(const CStdString& name, const CStdArray<bool>& changed)
{
    CStdString line(name);
    for (int p = 0; p < changed.GetSize(); ++p)
    {
        line += ";";
        if (changed[p])
            line.AppendFormat("%d", p);
    }
    line += "\n";
    return line;
}

CStdString CUvoConverter::GetModelName(int idModel)
{
    return m_pHyperModel != nullptr ? CUvoPaths::SourceFileName(m_pHyperModel->GetModel(idModel, false)) : CStdString();
}
