// A small conversion for the engine tests: a source language and a target
// language whose models are plain language models, a workspace of small
// source models (a program name and the ids of the models it reads), a
// project with the conversion job's folders, and a converter whose rules
// are chosen from a few kinds (mark the target, read the neighbour models,
// fail, break the target, write output, lock the own models, cancel the run,
// refactor the source). Every rule run is logged, so a test sees which rule
// ran on which model.
#pragma once

#include "conversion/engine/JobConvert.h"
#include "conversion/engine/UvoConverter.h"
#include "conversion/engine/UvoConverterThread.h"
#include "conversion/engine/UvoModelAccess.h"
#include "conversion/engine/UvoPaths.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "model/lang/LangLanguage.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

// The source language is at index 0, the target language at index 1; a
// second source language, for a second convert job, at index 2.
inline CTorvaLanguageMgr Languages()
{
    CTorvaLanguageMgr mgr;
    mgr.Add(CLangLanguage(TORVA_LANGUAGE_COBOL, CStdString("Cobol"), -1));
    mgr.Add(CLangLanguage(TORVA_LANGUAGE_JAVA, CStdString("Java"), -1));
    mgr.Add(CLangLanguage(TORVA_LANGUAGE_JCL, CStdString("Jcl"), -1));
    return mgr;
}

// The project of the conversion job: a production environment on a
// temporary folder with the workspace folder "Dump", the conversion folder
// "Conversion" and "Logging", and the job's switch.
class CEngineProject : public CKivProject
{
public:
    static CKivOptionPath Prod() { return "\\Production Environment\\"; }
    static CKivOptionPath Dump() { return "\\Dump\\"; }
    static CKivOptionPath Conversion() { return "\\Conversion\\"; }
    static CKivOptionPath Logging() { return "\\Logging\\"; }
    static CKivOptionPath Switch() { return "\\Steps\\Convert\\"; }

    migrix_test::TempDir temp{"migrix-engine-"};

    CEngineProject()
    {
        Init(KIVPRJ_EXECPRO, "Engine Test", "Project of the engine tests", "1.0");
        BuildOptionTree();
        SetDefaults();
        SetPathOption(Prod(), Dir(""));
        SetGroupPath(Dump(), CStdString("Dump\\"));
        SetGroupPath(Conversion(), CStdString("Conversion\\"));
        SetGroupPath(Logging(), CStdString("Logging\\"));
        for (const CKivOptionPath& g : {Conversion(), Logging()})
        {
            SetCreatePath(g, true);
            SetCleanupPath(g, true);
        }
        fs::create_directories(temp / "Dump");
        fs::create_directories(temp / "Logging");
        CKivRunTimeInfo::GetShell().ResetShell();
        StartApplication(1);
    }
    ~CEngineProject() override { CKivRunTimeInfo::GetShell().ResetShell(); }

    void BuildOptionTree() override
    {
        CKivProject::BuildOptionTree();
        const CKivOptionPath root("\\");
        CKivOption option;
        option.SetDirectory("Production Environment", CKivOptionPath(), CStdString());
        AddOption(root, option, false);
        auto add = [&](const char* name, bool bOutput, int members) {
            CKivIoGroup group;
            if (bOutput)
                group.DefineOutputDirectory(name, members);
            else
                group.DefineIoDirectory(name, members);
            group.SetBasePath(Prod());
            AddIoGroup(root, group, false);
        };
        add("Dump", false, KIVIO_INCLUDE | KIVIO_EXCLUDE | KIVIO_CREATE_PATH);
        add("Conversion", false, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
        add("Logging", true, KIVIO_CREATE_PATH | KIVIO_CLEANUP_PATH);
        option.SetBoolean("Convert", true);
        AddOption(AddGroup(root, "Steps", false), option, false);
    }

    // A folder of the production environment in the program's form.
    CStdPath Dir(const std::string& relative) const
    {
        return CStdPath(CStdString((temp.Path() + "/" + relative + (relative.empty() ? "" : "/")).c_str()), true);
    }
    CStdPath File(const std::string& relative) const { return CStdPath(temp.File(relative)); }
    fs::path Host(const std::string& relative) const { return temp / relative; }
};

// A workspace of source models in the project's "Dump" folder.
class CEngineWorkspace
{
public:
    explicit CEngineWorkspace(CEngineProject& project) : m_project(project), languages(Languages())
    {
        hm.InitWorkspace(project.Dir("Dump"));
        hm.SetLanguageMgr(languages);
    }

    // A source model at "<root>\<relative>" named program, reading the
    // models of the given ids; its model file lies below "COBOL\" in the
    // workspace (at registered, when given, else at relative), in the
    // language of the index. Returns its id.
    int Add(const std::string& relative, const std::string& program, const std::vector<int>& neighbours = {},
            const std::string& registered = "", int languageIndex = 0)
    {
        CLangModel model;
        model.Init(m_project.File(relative).GetPath());
        const int root = model.CreateDefinitionByName(-1, "program", "");
        model.CreateIdentifierByName(root, CStdString(program.c_str()), "name", "");
        for (int id : neighbours)
            model.CreateValueByName(root, CStdString(std::to_string(id).c_str()), "neighbour", "");
        model.SetLanguageIndex(languageIndex);
        return hm.AddModel(model, m_project.File("Dump/COBOL/" + (registered.empty() ? relative : registered)));
    }
    // Writes the models and the workspace file and unloads the models.
    void Save()
    {
        ASSERT_TRUE(hm.SaveLoadedModels()) << hm.GetLastError().GetString();
        ASSERT_TRUE(hm.SaveWorkspace(m_project.Dir("Dump"))) << hm.GetLastError().GetString();
        hm.UnloadAll();
    }
    // Back to the saved source workspace, so that a job converts it anew.
    void Reopen()
    {
        hm.Reset();
        ASSERT_TRUE(hm.OpenWorkspace(languages, m_project.Dir("Dump"))) << hm.GetLastError().GetString();
    }

    CEngineProject& m_project;
    CTorvaLanguageMgr languages;
    CLangHyperModel hm;
};

// ---- rules -----------------------------------------------------------------------------------

enum class ERule
{
    Mark,           // a "mark" object with the rule's name in the target
    ReadNeighbours, // a "seen" object per neighbour with its program name
    Fail,           // returns false
    Corrupt,        // an error bit on the target's root: a fatal finding
    Output,         // a line of output
    LockOwn,        // takes the locks of its own models, then marks
    Cancel,         // asks to cancel after the log's cancel count, then marks
    Refactor,       // a "refactored" object in the source
    CorruptSource,  // an error bit on the source's root of a "BAD" program
    Shuffle,        // waits 0-4 ms, by the log's seed and the model, then marks
    Split           // a model of its own beside the target, linked from it, and the shared one
};

struct SRuleDef
{
    std::string name;
    bool bParallel = true;
    ERule kind = ERule::Mark;
};

// What the rules did, shared by every clone of them.
struct SRuleLog
{
    std::mutex mutex;
    std::map<int, std::vector<std::string>> executed; // source model id -> rules, in order
    std::map<std::string, int> batchFinished;         // rule -> OnBatchFinished calls
    std::atomic<int> executions{0};
    int cancelAt = -1;
    // Shuffle's waits: another seed, another order of finishing.
    unsigned seed = 0;
    // The survey before the first batch: per source model id, the rule runs
    // before it was surveyed, one entry per visit; the survey's workers and
    // the thread count it was given.
    std::map<int, std::vector<int>> surveyed;
    std::set<int> surveyWorkers;
    int surveyThreads = 0;

    void Add(int idSource, const std::string& rule)
    {
        std::lock_guard<std::mutex> lock(mutex);
        executed[idSource].push_back(rule);
    }
};

inline int RootOf(const CTorvaModel& model)
{
    return model.GetRoot();
}

class CTestRule : public CUvoConversionRule
{
public:
    CTestRule(const SRuleDef& def, std::shared_ptr<SRuleLog> pLog)
        : CUvoConversionRule(CStdString(def.name.c_str()), def.bParallel), m_kind(def.kind), m_pLog(std::move(pLog))
    {
    }
    CUvoConversionRule* Clone() const override { return new CTestRule(*this); }

    bool Execute(CUvoConversionParm& parm) override
    {
        m_pLog->Add(parm.GetSourceId(), GetName().Str());
        CLangModel* pSource = parm.GetSourceLangModel();
        const bool bRefactoring = m_kind == ERule::Refactor || m_kind == ERule::CorruptSource;
        CLangModel* pTarget = bRefactoring ? nullptr : parm.GetTargetLangModel();
        if (pSource == nullptr || (!bRefactoring && pTarget == nullptr))
            return false;
        switch (m_kind)
        {
        case ERule::Refactor:
            pSource->CreateValueByName(RootOf(*pSource), GetName(), "refactored", "");
            return true;
        case ERule::CorruptSource:
            if (pSource->GetValueText(RootOf(*pSource)).StartsWith("BAD"))
                pSource->GetObject(RootOf(*pSource)).SetErrorBit(TORVA_ERR_NO_ID_VAL, true);
            return true;
        case ERule::ReadNeighbours:
            ReadNeighbours(parm, *pSource, *pTarget);
            return true;
        case ERule::Fail:
            return false;
        case ERule::Corrupt:
            // Only the programs whose names begin with "BAD".
            if (pSource->GetValueText(RootOf(*pSource)).StartsWith("BAD"))
                pTarget->GetObject(RootOf(*pTarget)).SetErrorBit(TORVA_ERR_NO_ID_VAL, true);
            Mark(*pTarget);
            return true;
        case ERule::Output:
            parm.AppendOutput("%s ran on %s\n", GetName().GetString(), CUvoPaths::SourceFileName(*pSource).GetString());
            return true;
        case ERule::LockOwn:
        {
            CLangModelLock source(*parm.GetHandler(), parm.GetSourceId(), false);
            CLangModelLock target(*parm.GetHandler(), parm.GetTargetId(), true);
            CLangModelLock again(*parm.GetHandler(), parm.GetTargetId(), false);
            Mark(*pTarget);
            return true;
        }
        case ERule::Cancel:
            if (++m_pLog->executions == m_pLog->cancelAt)
                CKivRunTimeInfo::GetShell().RequestCancel();
            Mark(*pTarget);
            return true;
        case ERule::Shuffle:
            std::this_thread::sleep_for(
                std::chrono::milliseconds((m_pLog->seed * 7u + static_cast<unsigned>(parm.GetSourceId()) * 13u) % 5u));
            Mark(*pTarget);
            return true;
        case ERule::Split:
            Split(parm, *pSource, *pTarget);
            return true;
        case ERule::Mark:
        default:
            Mark(*pTarget);
            return true;
        }
    }
    void OnBatchFinished(CUvoConversionParm&) override
    {
        std::lock_guard<std::mutex> lock(m_pLog->mutex);
        ++m_pLog->batchFinished[GetName().Str()];
    }

private:
    void Mark(CLangModel& target) { target.CreateValueByName(RootOf(target), GetName(), "mark", ""); }
    // "<program>_part" beside the target, whose root the target's "part"
    // object links to across the models; and "shared", which the first
    // program in the input makes, naming it.
    void Split(CUvoConversionParm& parm, const CLangModel& source, CLangModel& target)
    {
        CLangHyperModelHandler& handler = *parm.GetHandler();
        const CStdString program = source.GetValueText(source.GetChild(RootOf(source), 0));
        CStdPath path;
        handler.GetModelPath(parm.GetTargetId(), path);
        path.SetFileName(program + "_part");
        const int part = CUvoModelAccess::MakeModel(parm, path, false);
        if (part >= 0)
        {
            CTorvaModel& model = *handler.GetModel(part);
            const int root = model.CreateDefinitionByName(-1, "part", "");
            model.CreateIdentifierByName(root, program, "name", "");
            const int link = target.CreateValueByName(RootOf(target), program, "part", "");
            target.GetObject(link).SetUplink(CTorvaHyperLink(part, root, 0));
            CStdArray<CTorvaHyperLink> back;
            back.Add(CTorvaHyperLink(parm.GetTargetId(), link, 0));
            model.GetObject(root).SetDownlinks(back);
            FinishModel(handler, part);
        }
        path.SetFileName("shared");
        const int shared = CUvoModelAccess::MakeModel(parm, path, true);
        if (shared >= 0)
        {
            CTorvaModel& model = *handler.GetModel(shared);
            model.CreateIdentifierByName(model.CreateDefinitionByName(-1, "shared", ""), program, "maker", "");
            FinishModel(handler, shared);
        }
    }
    static void FinishModel(CLangHyperModelHandler& handler, int id)
    {
        handler.SaveModel(id);
        handler.UnloadModel(id);
        handler.WriteUnlockModel(id);
    }
    void ReadNeighbours(CUvoConversionParm& parm, const CLangModel& source, CLangModel& target)
    {
        const int symbol = source.GetSymbolTable().FindSymbol("neighbour", "");
        CStdArray<int> neighbours;
        source.FindChildrenBySymbol(RootOf(source), symbol, neighbours, true);
        for (int object : neighbours)
        {
            const int id = source.GetValueText(object).ToInt();
            CUvoModelReader reader(parm, id);
            const CLangModel* pNeighbour = reader.Get();
            const CStdString name = pNeighbour != nullptr ? pNeighbour->GetValueText(RootOf(*pNeighbour)) : "?";
            target.CreateValueByName(RootOf(target), name, "seen", "");
        }
    }

    ERule m_kind;
    std::shared_ptr<SRuleLog> m_pLog;
};

// A converter into the target language with the rules of its lists.
class CTestConverter : public CUvoConverterThread
{
public:
    std::vector<SRuleDef> refactoring;
    std::vector<SRuleDef> rules;
    std::vector<std::pair<std::string, std::string>> dependencies; // (A, B): B before A
    std::shared_ptr<SRuleLog> log = std::make_shared<SRuleLog>();
    // Pool threads whose operating-system thread is started by Clone (so
    // that the job cannot start them): the n-th clone of the clone source.
    std::shared_ptr<std::atomic<int>> clones = std::make_shared<std::atomic<int>>(0);
    int preStartClone = -1;

    CTestConverter() = default;
    CTestConverter(const CTestConverter&) = default;

    CStdThread* Clone() const override
    {
        auto* p = new CTestConverter(*this);
        p->m_nDepth = m_nDepth + 1;
        p->m_bIdle = false;
        // The pool's threads are the clones of the prototype's clone.
        if (p->m_nDepth == 2 && clones->fetch_add(1) == preStartClone)
        {
            p->m_bIdle = true;
            p->Start();
        }
        return p;
    }
    uint32_t Run() override { return m_bIdle ? 0 : CUvoConverterThread::Run(); }
    void SurveyWorkload(const CStdArray<CUvoWorkloadItem>& items, int nThreads) override
    {
        log->surveyThreads = nThreads;
        ForEachIndex(items.GetSize(), nThreads, [&](int worker, int index) {
            std::lock_guard<std::mutex> lock(log->mutex);
            int runs = 0;
            for (const auto& entry : log->executed)
                runs += static_cast<int>(entry.second.size());
            log->surveyed[items[index].idSource].push_back(runs);
            log->surveyWorkers.insert(worker);
        });
    }
    int GetTargetLanguage(int) override { return GetLanguages().FindIndexById(TORVA_LANGUAGE_JAVA); }
    void RegisterRefactoringRules() override
    {
        for (const SRuleDef& def : refactoring)
            AddRefactoringRule(new CTestRule(def, log));
    }
    void RegisterConversionRules() override
    {
        for (const SRuleDef& def : rules)
            AddConversionRule(new CTestRule(def, log));
        for (const auto& d : dependencies)
            AddDependency(CStdString(d.first.c_str()), CStdString(d.second.c_str()));
    }

    // Base directory the production environment, one prefix pair: the
    // folder "Expanded" onto "Java".
    void Configure(const CEngineProject& project)
    {
        SetBaseDirectory(project.Dir(""));
        CStdArray<CStdPath> sources;
        CStdArray<CStdPath> targets;
        sources.Add(project.Dir("Expanded"));
        targets.Add(project.Dir("Java"));
        SetPathPrefixes(sources, targets);
    }

private:
    int m_nDepth = 0;
    bool m_bIdle = false;
};

// Runs a conversion job of the source language over the workspace; the
// job's result.
inline int RunJob(CEngineWorkspace& ws, CUvoConverterThread& prototype, int threads, bool bVerbose,
                  const std::string& debug = "", CStdArray<int>* pFailed = nullptr,
                  int idLanguage = TORVA_LANGUAGE_COBOL)
{
    CEngineProject& project = ws.m_project;
    CJobConvert job;
    if (!job.Init(&project, CEngineProject::Switch(), -1))
        return -1;
    job.SetIo(CEngineProject::Dump(), CEngineProject::Conversion(), CKivOptionPath());
    job.SetDumpPath(project.Dir("Logging"));
    job.SetConverterThread(&ws.languages, &ws.hm, &prototype, idLanguage, true);
    job.SetThreadCount(threads);
    job.SetVerbose(bVerbose);
    job.SetDebugString(CStdString(debug.c_str()));
    const int result = job.Run();
    if (pFailed != nullptr)
        *pFailed = job.GetFailedModels();
    return result;
}

// Every message text of the shell's store, one per line, without time stamps.
inline std::string Messages()
{
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, true);
    std::string all;
    for (const CStdRunTimeMessage& m : messages)
    {
        std::string text = m.GetText().Str();
        const size_t close = text.find("] ");
        if (!text.empty() && text[0] == '[' && close != std::string::npos)
            text = text.substr(close + 2);
        all += text + "\n";
    }
    return all;
}

inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The objects of the model in pre-order: indent per level, symbol, value.
inline std::string Tree(const CTorvaModel& model)
{
    CStdArray<int> ids;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_PRE, ids, true);
    std::string text;
    for (int id : ids)
    {
        int depth = 0;
        for (int up = model.GetParent(id); up != -1 && depth < ids.GetSize(); up = model.GetParent(up))
            ++depth;
        text += std::string(static_cast<size_t>(depth) * 2, ' ') + model.GetSymbolText(id).Str() + "=" +
                model.GetValueText(id).Str() + "\n";
    }
    return text;
}

// The values of the root's sub-objects with the symbol, in order.
inline std::vector<std::string> Values(const CTorvaModel& model, const char* symbol)
{
    std::vector<std::string> values;
    const int id = model.GetSymbolTable().FindSymbol(symbol, "");
    CStdArray<int> objects;
    model.FindChildrenBySymbol(model.GetRoot(), id, objects, true);
    for (int object : objects)
        values.push_back(model.GetValueText(object).Str());
    return values;
}

// The target models of the conversion workspace by their source path
// (relative to the root given): the tree text of each, read from its file.
inline std::map<std::string, std::string> TargetTrees(CLangHyperModel& hm, const CStdPath& root)
{
    const std::string prefix = root.GetPath().Str();
    std::map<std::string, std::string> trees;
    CStdArray<int> ids;
    hm.GetModelIds(ids, TORVA_LANGUAGE_JAVA, true);
    for (int id : ids)
    {
        const CTorvaModel& model = hm.GetModel(id);
        std::string path = model.GetSourcePath().Str();
        if (path.rfind(prefix, 0) == 0)
            path.erase(0, prefix.size());
        trees[path] = Tree(model);
        hm.ReleaseModel(id);
    }
    return trees;
}

// The target model of a source path, loaded; null when there is none.
inline const CTorvaModel* FindTarget(CLangHyperModel& hm, const std::string& sourcePath)
{
    CStdArray<int> ids;
    hm.GetModelIds(ids, TORVA_LANGUAGE_JAVA, true);
    for (int id : ids)
    {
        const CTorvaModel& model = hm.GetModel(id);
        if (model.GetSourcePath().Str() == sourcePath)
            return &model;
    }
    return nullptr;
}

// The file names in the folder, sorted.
inline std::vector<std::string> FileNames(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace enginetest
