// CTorvaHyperModel: the linking pass of the workspace.
//
// The workspace view holds the merged (relevant) nodes of every model. The
// pass links that view once, then walks the models: each one is loaded, the
// nodes the merge left out are added for it, linked, their links written
// into the model, removed again, and the model is kept loaded for the
// second walk while the models kept stay within a budget of objects (else
// released unwritten). A second walk writes the downlinks collected for
// declarations of other models and the adopted values, and saves each model.
// A model released unwritten is read again from the file the model job
// wrote, and first takes again what its step of the link walk changed in it
// (SLinkStep: the references linked, the symbols adopted, the source case),
// so that each model file is written once by the pass and read at most
// twice. A model whose step changes more than that (OnModelLinked), or one
// under a model cache limit, is saved by the link walk instead and read
// back by the write walk.
// Besides the models kept, one model is in memory at a time (and the few the
// file threads read ahead or write), and every per-model step touches only
// the nodes of that model (found through the object-node map), so the pass
// grows with the number of references, not with models times nodes.
//
// Two parts of a model's steps read and change that model alone: building
// its own linker view (the link walk's larger part) and laying out its data
// and rebuilding its data transfers before its save (the write walk's). The
// pass runs them on threads ahead of its walks; everything that changes
// what models share (the workspace view, the symbol and value tables and
// maps, the object offsets) stays on the pass's thread, in model order, so
// the files are the same bytes as when every step runs on one thread:
// - a model's own view is built ahead only for a model handed over by the
//   model job, which no step of another model changes (each step changes
//   its own model only) and which stays loaded until its step takes the
//   view;
// - a model is laid out ahead once its own steps before the layout
//   (applying the view's links, adopting values) are done; the layout reads
//   nothing those steps of later models change, and the model's save (which
//   refreshes the shared maps) waits for it, in model order.
// Neither is done under a model cache limit: making room could then unload a
// model that a thread ahead works on.
#include "model/hyper/TorvaHyperModel.h"

#include "model/hyper/TorvaLinkPipeline.h"

#include "base/StdRunTimeInfo.h"
#include "base/StdThread.h"
#include "model/hyper/TorvaLinkerGlobal.h"
#include "model/kernel/TorvaLinkerView.h"
#include "platform/HostFileSystem.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

CStdRunTimeInfo* Store()
{
    return CStdRunTimeInfo::s_pCurrent;
}

bool CancelRequested()
{
    return Store() != nullptr && Store()->IsCancelRequested();
}

// The host's form of a model file's path, as the console shows paths.
CStdString HostText(const CStdPath& path)
{
    std::string host;
    if (!CHostFileSystem::ToHostPath(path.GetPath().GetString(), host, false))
        return path.GetPath();
    return CStdString(host.c_str());
}

} // namespace

CTorvaHyperModel::ELinkResult CTorvaHyperModel::LinkAll()
{
    CTorvaLinkerGlobal linker;
    linker.PrepareLanguages(mgrLanguage, tabSymbols);
    return LinkModels(linker, CStdPath(), false);
}

void CTorvaHyperModel::WriteLinkerView(const CStdPath& dumpDir, bool dump, const CStdString& stage)
{
    if (!dump || pLinkerView == nullptr)
        return;
    if (Store() != nullptr)
        Store()->Notify("Write linkerview %s...", stage.GetString());
    CStdPath dir = dumpDir;
    dir.AddDir("Linkerview");
    if (!dir.Exists())
        dir.CreateDir();
    const CStdPath file = dir + (stage + ".txt");
    pLinkerView->Dump(file.GetPath(), &tabSymbols, &tabValues);
}

void CTorvaHyperModel::ReportUnreadable(const CStdPath& path) const
{
    if (Store() == nullptr)
        return;
    CStdString reason = strError;
    reason.TrimRight();
    Store()->Error("Can't read model '%s', its links are lost: %s", HostText(path).GetString(), reason.GetString());
}

bool CTorvaHyperModel::AdoptsValues(int modelId) const
{
    const CTorvaLanguage* pLanguage = GetModelLanguage(modelId);
    return pLanguage != nullptr && !pLanguage->IsCaseSensitive() && pLanguage->IsValueFolding();
}

namespace {

// Writing a model file costs about twice the pass's own step for it once
// the threads ahead take the larger part of that step: the two writers that
// keep up with the pass on its own thread alone fall behind. Up to four
// writers on the processors the pass leaves free, never fewer than two.
int PipelineWriters(int aheadThreads)
{
    constexpr int kMaxWriters = 4;
    if (aheadThreads == 0)
        return CTorvaLinkPipeline::WRITERS;
    return std::clamp(CStdThread::GetProcessorCount() / 2, CTorvaLinkPipeline::WRITERS, kMaxWriters);
}

// Models read ahead, and files waiting or being written: a few models in
// memory besides the one the pass works on.
int PipelineDepth(int writers)
{
    return writers + 1;
}

// Reading a model costs several times the pass's own step for it: readers
// on the processors the pass leaves free (one on one core). The link walk's
// readers have them to themselves, up to seven (each holds up to two models
// read ahead); the write walk's share them with the writers and the threads
// ahead, up to four.
int PipelineReaders(bool bLinkWalk)
{
    const int most = bLinkWalk ? 7 : 4;
    return std::clamp(CStdThread::GetProcessorCount() - 1, 1, most);
}

// The threads ahead of the walks: as asked, else one fewer than the
// processors and at most three (the walk's own thread keeps up with about
// three: each model's step on it is about a third of the work moved ahead);
// none under a model cache limit.
int LinkAheadThreads(int asked, bool bCacheLimit)
{
    constexpr int kMaxAhead = 3;
    if (bCacheLimit)
        return 0;
    if (asked >= 0)
        return asked;
    return std::clamp(CStdThread::GetProcessorCount() - 1, 0, kMaxAhead);
}

} // namespace

bool CTorvaHyperModel::TakeReadAhead(int id, bool bReplace, std::unique_ptr<CTorvaLinkerView>* pOwnView)
{
    if (pOwnView != nullptr)
        pOwnView->reset();
    if (m_pLinkPipeline == nullptr || !IsValidModelId(id))
        return false;
    std::unique_ptr<CTorvaLinkerView> view;
    CTorvaModel* pModel = m_pLinkPipeline->Take(id, &view);
    if (pModel == nullptr)
        return false;
    // A model handed over is newer than any file of it.
    if (apModel[id] != nullptr && (!bReplace || IsHandedOver(id)))
    {
        pModel->DeleteModel(pModel);
        return false;
    }
    if (pOwnView != nullptr)
        *pOwnView = std::move(view);
    ReleaseModel(id);
    apModel[id] = pModel;
    abChanged[id] = false;
    OnModelLoaded(id);
    TouchModel(id);
    return true;
}

void CTorvaHyperModel::PrepareReadModel(CTorvaModel& /*model*/) const {}

void CTorvaHyperModel::ReadAheadModels(const CStdArray<bool>& skip, bool bAll, bool bOwnViews)
{
    if (m_pLinkPipeline == nullptr)
        return;
    std::vector<CTorvaLinkPipeline::SReadItem> items;
    for (int id = 0; id < GetModelCount(); ++id)
    {
        if ((id < skip.GetSize() && skip[id]) || ((!bAll || IsHandedOver(id)) && apModel[id] != nullptr))
            continue;
        CTorvaLinkPipeline::SReadItem item;
        item.id = id;
        item.pLanguage = mgrLanguage.GetLanguage(mgrLanguage.FindIndexById(GetModelLanguageId(id)));
        if (item.pLanguage != nullptr && GetModelPath(id, item.path))
            items.push_back(item);
    }
    CTorvaLinkPipeline::FPrepare prepare;
    if (bOwnViews)
    {
        prepare = [this](CTorvaModel& model) {
            PrepareReadModel(model);
            return std::unique_ptr<CTorvaLinkerView>(model.GetLinkerView(true, false));
        };
    }
    m_pLinkPipeline->Read(std::move(items), std::move(prepare), PipelineReaders(bAll));
}

void CTorvaHyperModel::TakeBackFailedWrites(bool& saveFailed)
{
    if (m_pLinkPipeline == nullptr)
        return;
    CStdRunTimeInfo* store = Store();
    for (CTorvaLinkPipeline::SFailedWrite& failed : m_pLinkPipeline->TakeFailures())
    {
        // As after a save that failed: the model stays loaded and changed.
        // In a run whose models are handed over it may have no file at all:
        // it is handed over again, so that whatever ends the run retries.
        ReturnModel(failed.id, failed.pModel);
        if (m_bHandOverToLink && IsModelLoaded(failed.id) && !IsHandedOver(failed.id))
        {
            m_mapHandedOver[failed.id] = apModel[failed.id]->GetObjectCount();
            m_nHandedOverObjects += m_mapHandedOver[failed.id];
        }
        strError = failed.error;
        saveFailed = true;
        if (store != nullptr)
            store->Error("Can't save linked model %d: %s", failed.id, strError.GetString());
    }
}

// Per-model work of the linking pass on threads ahead of its walk: at most
// `threads` tasks at once, each for one model; the walk takes each result
// (waiting for it) when it comes to that model. Whatever is not taken is
// waited for when the work ends, so no task outlives the walk that started
// it. The threads are started with the first task and kept until the end:
// a walk gives them thousands of tasks.
template <typename TResult>
class CTorvaLinkAhead
{
public:
    explicit CTorvaLinkAhead(int threads) : m_nThreads(static_cast<size_t>(std::max(threads, 0))) {}
    CTorvaLinkAhead(const CTorvaLinkAhead&) = delete;
    CTorvaLinkAhead& operator=(const CTorvaLinkAhead&) = delete;
    ~CTorvaLinkAhead()
    {
        WaitAll();
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_bStop = true;
        }
        m_work.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
    }

    bool IsOn() const noexcept { return m_nThreads > 0; }
    bool IsFull() const noexcept { return m_tasks.size() >= m_nThreads; }
    bool Has(int id) const { return m_tasks.count(id) != 0; }
    // False when no thread could be started: the caller does the work.
    bool Start(int id, std::function<TResult()> work)
    {
        while (m_workers.size() < m_nThreads && !m_bNoMoreThreads)
        {
            try
            {
                m_workers.emplace_back([this] { Run(); });
            }
            catch (const std::system_error&)
            {
                m_bNoMoreThreads = true;
            }
        }
        if (m_workers.empty())
            return false;
        auto task = std::make_shared<STask>();
        task->work = std::move(work);
        m_tasks.emplace(id, task->result.get_future());
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_queue.push_back(std::move(task));
        }
        m_work.notify_one();
        return true;
    }
    // The result of the id's task; a default result without one.
    TResult Take(int id)
    {
        const auto it = m_tasks.find(id);
        if (it == m_tasks.end())
            return TResult();
        std::future<TResult> task = std::move(it->second);
        m_tasks.erase(it);
        return task.get();
    }
    void WaitAll()
    {
        for (auto& task : m_tasks)
            task.second.wait();
        m_tasks.clear();
    }

private:
    struct STask
    {
        std::function<TResult()> work;
        std::promise<TResult> result;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;)
        {
            m_work.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            const std::shared_ptr<STask> task = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            try
            {
                if constexpr (std::is_void_v<TResult>)
                {
                    task->work();
                    task->result.set_value();
                }
                else
                {
                    task->result.set_value(task->work());
                }
            }
            catch (...)
            {
                task->result.set_exception(std::current_exception());
            }
            lock.lock();
        }
    }

    const size_t m_nThreads;
    // The walk's thread's own: the tasks started and not taken.
    std::map<int, std::future<TResult>> m_tasks;
    std::vector<std::thread> m_workers;
    bool m_bNoMoreThreads = false;
    // Shared with the threads.
    std::mutex m_lock;
    std::condition_variable m_work;
    std::deque<std::shared_ptr<STask>> m_queue;
    bool m_bStop = false;
};

struct CTorvaHyperModel::SLinkStep
{
    // A reference of the model that the step linked, with its declaration
    // as the view gave it: the node is gone after the step.
    struct SRef
    {
        int idObj = -1;
        int idDeclModel = -1;
        int idDeclObj = -1;
        int idDeclNode = -1;
        int idDeclSym = -1;
        int nDeclFlags = 0;
    };
    std::vector<SRef> refs;
    // References that took a declaration from the merged view: the object
    // and the declaration's symbol.
    std::vector<std::pair<int, int>> adopted;
    // The model's symbol and value tables as the step found them, and the
    // workspace's maps of them: a model read again from its file starts
    // from these.
    int nSymbols = 0;
    int nValues = 0;
    CIntArray symbolMap;
    CIntArray valueMap;
};

struct CTorvaHyperModel::SLinkPass
{
    CStdPath dumpDir;
    bool dump = false;
    // Downlinks for declarations of other models, collected by the link walk
    // and written by the write walk.
    CDownlinkLists downlinks;
    CObjectNodeMap map;
    // Per view node: the value a declaration adopts (-1 for none).
    CIntArray values;
    // Per model: the references that took a declaration from the merged view.
    CStdArray<CIntArray> adoptingByModel;
    // Per model: its file could not be read; the write walk leaves it out.
    CStdArray<bool> unreadable;
    bool saveFailed = false;
    // Objects of the models the link walk left loaded for the write walk.
    long long nHeldObjects = 0;
    // The threads ahead of the walks (0: none).
    int nAheadThreads = 0;
    // The models the link walk released without writing them, with what
    // their step changed: the write walk reads each from the model job's
    // file and applies its step again before its own.
    std::map<int, SLinkStep> unwritten;
    // The link walk's own views built ahead, and the next model to look at
    // for one.
    CTorvaLinkAhead<std::unique_ptr<CTorvaLinkerView>>* pOwnViews = nullptr;
    int nextOwnView = 0;
    // The own view the reader built for the model the walk just took.
    std::unique_ptr<CTorvaLinkerView> readView;
    // The write walk's layouts ahead, and their models waiting for their
    // save in model order.
    CTorvaLinkAhead<void>* pLayouts = nullptr;
    std::deque<int> laidOut;
};

CTorvaHyperModel::ELinkResult CTorvaHyperModel::LinkModels(CTorvaLinkerGlobal& linker, const CStdPath& dumpDir,
                                                           bool dump)
{
    // However the pass ends, the models handed over to it that it did not
    // write are written now (the pass's file threads are done by then), so
    // that every model is in its file as if the model job had written it.
    struct SHandOverEnd
    {
        CTorvaHyperModel& hm;
        bool bWritten = false;
        ~SHandOverEnd()
        {
            if (!bWritten && !hm.WriteHandedOverModels() && Store() != nullptr)
                Store()->Error("%s", hm.strError.GetString());
        }
    } handOverEnd{*this};
    m_linkedWorkspaceFile = CStdPath();
    SLinkPass pass;
    // However the pass ends, a model released unwritten that the write walk
    // did not take keeps its file as the model job wrote it: the maps of its
    // tables go back to what that file holds.
    struct SUnwrittenEnd
    {
        CTorvaHyperModel& hm;
        SLinkPass& pass;
        ~SUnwrittenEnd()
        {
            for (const auto& [id, step] : pass.unwritten)
                hm.RestoreStepMaps(id, step);
        }
    } unwrittenEnd{*this, pass};
    pass.dumpDir = dumpDir;
    pass.dump = dump;
    pass.nAheadThreads = LinkAheadThreads(m_nLinkAheadThreads, bCacheLimit);
    const ELinkResult prepared = PrepareLink(linker, pass);
    if (prepared != ELinkResult::Done)
        return prepared;

    m_pNodeMap = &pass.map;
    // The file work on threads of its own, for both walks; however the pass
    // ends, every file handed to the writer is written (or its model comes
    // back) before it returns.
    const int writers = PipelineWriters(pass.nAheadThreads);
    CTorvaLinkPipeline pipeline(PipelineDepth(writers), PipelineReaders(false), writers);
    m_pLinkPipeline = &pipeline;
    struct SPipelineEnd
    {
        CTorvaHyperModel& hm;
        bool& saveFailed;
        ~SPipelineEnd()
        {
            hm.m_pLinkPipeline->StopReading();
            hm.m_pLinkPipeline->FinishWrites();
            hm.TakeBackFailedWrites(saveFailed);
            hm.m_pLinkPipeline = nullptr;
        }
    } pipelineEnd{*this, pass.saveFailed};

    ELinkResult walked = LinkWalk(linker, pass);
    if (walked == ELinkResult::Done)
        walked = WriteWalk(pass);
    m_pNodeMap = nullptr;
    if (walked != ELinkResult::Done)
        return walked;
    // The write walk wrote every model handed over, unless it could not
    // find a model's path.
    handOverEnd.bWritten = true;
    if (!WriteHandedOverModels())
    {
        pass.saveFailed = true;
        if (Store() != nullptr)
            Store()->Error("%s", strError.GetString());
    }
    pipeline.FinishWrites();
    TakeBackFailedWrites(pass.saveFailed);

    AdoptViewValues(pass.values);
    return SaveLinkedWorkspace(pass.saveFailed);
}

CTorvaHyperModel::ELinkResult CTorvaHyperModel::PrepareLink(CTorvaLinkerGlobal& linker, SLinkPass& pass)
{
    CStdRunTimeInfo* store = Store();
    if (pLinkerView == nullptr)
    {
        if (store != nullptr)
            store->Error("No linkerview is set!");
        return ELinkResult::Error;
    }
    if (GetModelCount() == 0)
    {
        if (store != nullptr)
            store->Error("The hyper model contains no models!");
        return ELinkResult::Error;
    }
    CTorvaLinkerView& view = *pLinkerView;
    if (view.GetNodeCount() == 0)
        return ELinkResult::NothingToLink;

    linker.Init(this);
    if (store != nullptr)
        store->Notify("Initialize global linker...");
    const int nodeCount = view.GetNodeCount();
    pass.downlinks.SetSize(nodeCount);
    if (store != nullptr)
        store->Notify("GetObjectToNodeMapping...");
    BuildObjectNodeMap(view, pass.map);

    pass.values.SetSize(nodeCount);
    CIntArray open;
    for (int n = 0; n < nodeCount; ++n)
    {
        const CTorvaNode& node = view.GetNodeConst(n);
        pass.values[n] = -1;
        if (!node.IsUsed())
            continue;
        if (node.IsReference() && !node.HasDeclaration())
            open.Add(n);
        if (node.IsDeclaration())
            pass.values[n] = node.idVal;
    }
    WriteLinkerView(pass.dumpDir, pass.dump, "before");
    if (store != nullptr)
        store->Notify("Link connections...");
    linker.Link(&view);
    // The references the view linked, by model, so that a model's step does
    // not walk the nodes of every other model; each takes its declaration's
    // symbol.
    for (int n : open)
    {
        CTorvaNode& node = view.GetNode(n);
        if (!node.HasDeclaration())
            continue;
        node.idSym = view.GetNodeConst(node.idNodeDecl).idSym;
        const int m = node.idMod;
        if (!IsValidModelId(m))
            continue;
        if (pass.adoptingByModel.GetSize() <= m)
            pass.adoptingByModel.SetSize(m + 1);
        pass.adoptingByModel[m].Add(n);
    }
    WriteLinkerView(pass.dumpDir, pass.dump, "main");
    return ELinkResult::Done;
}

CTorvaHyperModel::ELinkResult CTorvaHyperModel::LinkWalk(CTorvaLinkerGlobal& linker, SLinkPass& pass)
{
    CStdRunTimeInfo* store = Store();
    if (store != nullptr)
    {
        store->SetFileCount(GetModelCount());
        store->Notify("Link models...");
    }
    int previousLanguage = -2;
    CIntArray newNodes;
    // The models handed over are held to the write walk: their part of the
    // budget is taken from the start.
    pass.nHeldObjects = m_nHandedOverObjects;
    pass.unreadable.SetSize(GetModelCount());
    // A model read ahead is changed by no other model's step either: its
    // reader builds its own view too, where threads ahead are in use.
    ReadAheadModels(pass.unreadable, true, pass.nAheadThreads > 0);
    // Waited for however the walk ends, before anything else may change the
    // models its threads read.
    CTorvaLinkAhead<std::unique_ptr<CTorvaLinkerView>> ownViews(pass.nAheadThreads);
    pass.pOwnViews = &ownViews;
    pass.nextOwnView = 0;
    struct SOwnViewsEnd
    {
        SLinkPass& pass;
        ~SOwnViewsEnd()
        {
            pass.pOwnViews->WaitAll();
            pass.pOwnViews = nullptr;
        }
    } ownViewsEnd{pass};
    for (int id = 0; id < GetModelCount(); ++id)
    {
        if (CancelRequested())
            return ELinkResult::Cancelled;
        newNodes.RemoveAll();
        CStdPath path;
        if (!GetModelPath(id, path))
        {
            ownViews.Take(id);
            if (store != nullptr)
                store->Warning("Can't get path for model (%d)", id);
            continue;
        }
        if (store != nullptr)
            store->AddFile(path);
        TakeBackFailedWrites(pass.saveFailed);
        // A model handed over by the model job is taken as it is.
        pass.readView.reset();
        if (!IsHandedOver(id) && !TakeReadAhead(id, true, &pass.readView) && !ReadModel(id, false))
        {
            // Its references stay unlinked and nothing links to its
            // declarations: an error of the run, said once for both walks.
            pass.unreadable[id] = true;
            ReportUnreadable(path);
            continue;
        }
        const int language = GetModelLanguageId(id);
        if (language != previousLanguage)
        {
            previousLanguage = language;
            const CTorvaLanguage* pLanguage = GetModelLanguage(id);
            if (store != nullptr && pLanguage != nullptr)
                store->Auto("Linking language %s", pLanguage->GetDisplayName().GetString());
        }
        LinkOneModel(linker, pass, id, newNodes);
    }
    return ELinkResult::Done;
}

void CTorvaHyperModel::LinkOneModel(CTorvaLinkerGlobal& linker, SLinkPass& pass, int id, CIntArray& newNodes)
{
    CTorvaLinkerView& view = *pLinkerView;
    const CStdString sourceName = CStdPath(apModel[id]->GetSourcePath()).GetFileName();
    SLinkStep step;
    step.nSymbols = apModel[id]->GetSymbolTable().GetCount();
    step.nValues = apModel[id]->GetValueTable().GetCount();
    if (id < aaidSymbol.GetSize())
        step.symbolMap = aaidSymbol[id];
    if (id < aaidValue.GetSize())
        step.valueMap = aaidValue[id];
    std::unique_ptr<CTorvaLinkerView> ownView = pass.pOwnViews->Take(id);
    if (!ownView)
        ownView = std::move(pass.readView);
    StartOwnViews(pass, id);
    AddModelNodes(id, pass.map, newNodes, ownView.get());
    WriteLinkerView(pass.dumpDir, pass.dump, sourceName + "_1");
    linker.LinkNodeList(&view, newNodes);
    WriteLinkerView(pass.dumpDir, pass.dump, sourceName + "_2");
    RecordNewNodeLinks(id, newNodes, step);
    if (id < pass.adoptingByModel.GetSize())
    {
        for (int n : pass.adoptingByModel[id])
        {
            const CTorvaNode& node = view.GetNodeConst(n);
            if (node.HasDeclaration() && node.idMod == id)
                step.adopted.emplace_back(node.idObj, view.GetNodeConst(node.idNodeDecl).idSym);
        }
    }
    ApplyLinkStep(id, step, &pass.downlinks);
    // The new nodes are removed again, deepest first, so that every removal
    // finds its node still in use.
    for (int i = newNodes.GetSize() - 1; i >= 0; --i)
    {
        const int c = newNodes[i];
        if (view.IsValidNodeId(c) && view.GetNodeConst(c).IsUsed())
            view.RemoveNode(c);
    }
    CollectDeclarationValues(id, pass.values);
    OnModelLinked(id);
    HoldOrSaveLinkedModel(pass, id, std::move(step));
}

void CTorvaHyperModel::StartOwnViews(SLinkPass& pass, int id)
{
    // A model handed over is in memory from the start and no other model's
    // step changes it: its view, built now, is the view its own step would
    // build. The walk's thread does not change it until it takes the view.
    CTorvaLinkAhead<std::unique_ptr<CTorvaLinkerView>>& views = *pass.pOwnViews;
    pass.nextOwnView = std::max(pass.nextOwnView, id + 1);
    while (views.IsOn() && !views.IsFull() && pass.nextOwnView < GetModelCount())
    {
        const int next = pass.nextOwnView++;
        CTorvaModel* pModel = apModel[next];
        if (pModel == nullptr || !IsHandedOver(next))
            continue;
        // Without a thread the model's own step builds its view.
        if (!views.Start(next,
                         [pModel] { return std::unique_ptr<CTorvaLinkerView>(pModel->GetLinkerView(true, false)); }))
            return;
    }
}

void CTorvaHyperModel::HoldOrSaveLinkedModel(SLinkPass& pass, int id, SLinkStep&& step)
{
    // The write walk changes and saves every model again: a model held
    // loaded until then is written once in the pass and read once, not
    // twice. The models held stay within a budget of objects, so the pass's
    // memory does not follow the workspace; the others are released and
    // read again by the write walk, which applies their step again, or,
    // where the step cannot be applied again, saved now.
    // A model handed over is held, its objects counted from the start.
    const long long objects = apModel[id] != nullptr ? apModel[id]->GetObjectCount() : 0;
    if (apModel[id] != nullptr && IsHandedOver(id))
        return;
    if (apModel[id] != nullptr && pass.nHeldObjects + objects <= m_nLinkHoldObjects)
    {
        pass.nHeldObjects += objects;
        abChanged[id] = true;
        return;
    }
    // Every model the walk did not take handed over came from its file,
    // which the model job wrote and nothing wrote since.
    if (apModel[id] != nullptr && !bCacheLimit && !IsKeptLoaded(id) && !ChangesModelWhenLinked(id))
    {
        pass.unwritten[id] = std::move(step);
        // Freed by the thread that read it, where a reader did.
        CTorvaModel* pModel = apModel[id];
        apModel[id] = nullptr;
        ReleaseModel(id);
        RemoveFromRecent(id);
        if (m_pLinkPipeline != nullptr)
            m_pLinkPipeline->Free(pModel);
        else
            pModel->DeleteModel(pModel);
        return;
    }
    SaveLinkedModel(pass, id);
}

bool CTorvaHyperModel::ChangesModelWhenLinked(int /*modelId*/) const
{
    return false;
}

void CTorvaHyperModel::RestoreStepMaps(int id, const SLinkStep& step)
{
    if (aaidSymbol.GetSize() <= id)
        aaidSymbol.SetSize(id + 1);
    aaidSymbol[id] = step.symbolMap;
    if (aaidValue.GetSize() <= id)
        aaidValue.SetSize(id + 1);
    aaidValue[id] = step.valueMap;
}

bool CTorvaHyperModel::RelinkUnwrittenModel(SLinkPass& pass, int id)
{
    const auto found = pass.unwritten.find(id);
    if (found == pass.unwritten.end())
        return true;
    const SLinkStep step = std::move(found->second);
    pass.unwritten.erase(found);
    // The maps as the step found them, as the file has them: the step adds
    // to them again.
    RestoreStepMaps(id, step);
    if (!IsModelLoaded(id) && !ReadModel(id, false))
        return false;
    CTorvaModel& model = *apModel[id];
    if (model.GetSymbolTable().GetCount() != step.nSymbols || model.GetValueTable().GetCount() != step.nValues)
    {
        strError = "Its file changed while it was linked!";
        ReleaseModel(id);
        return false;
    }
    ApplyLinkStep(id, step, nullptr);
    RestoreLinkedValues(id);
    abChanged[id] = true;
    return true;
}

CTorvaHyperModel::ELinkResult CTorvaHyperModel::WriteWalk(SLinkPass& pass)
{
    // The write walk reads the files the link walk wrote: once they are all
    // written, and the models whose file could not be written are back.
    m_pLinkPipeline->FinishWrites();
    TakeBackFailedWrites(pass.saveFailed);
    ReadAheadModels(pass.unreadable, false);
    // The second walk over the same models is no new file list: the job's
    // files were announced and counted by the link walk.
    CStdRunTimeInfo* store = Store();
    // The models laid out ahead are saved, in order, however the walk ends.
    CTorvaLinkAhead<void> layouts(pass.nAheadThreads);
    pass.pLayouts = &layouts;
    struct SLayoutsEnd
    {
        CTorvaHyperModel& hm;
        SLinkPass& pass;
        ~SLayoutsEnd()
        {
            hm.SaveLaidOutModels(pass, 0);
            pass.pLayouts = nullptr;
        }
    } layoutsEnd{*this, pass};
    for (int id = 0; id < GetModelCount(); ++id)
    {
        if (CancelRequested())
            return ELinkResult::Cancelled;
        CStdPath path;
        if (!GetModelPath(id, path))
        {
            if (store != nullptr)
                store->Warning("Can't get path for model (%d)", id);
            continue;
        }
        if (pass.unreadable[id])
            continue;
        TakeBackFailedWrites(pass.saveFailed);
        TakeReadAhead(id, false);
        if (!RelinkUnwrittenModel(pass, id))
        {
            ReportUnreadable(path);
            continue;
        }
        WriteOneModel(pass, id, path);
    }
    return ELinkResult::Done;
}

void CTorvaHyperModel::WriteOneModel(SLinkPass& pass, int id, const CStdPath& path)
{
    CTorvaLinkerView& view = *pLinkerView;
    CTorvaModel& model = GetModel(id);
    if (model.GetModelId() == -1)
    {
        ReportUnreadable(path);
        return;
    }
    CIntArray nodes;
    if (id < pass.map.GetSize())
    {
        for (std::int64_t pair : pass.map[id])
        {
            const int n = static_cast<int>(static_cast<std::uint32_t>(pair & 0xFFFFFFFF));
            const int o = static_cast<int>(pair >> 32);
            const CTorvaNode& node = view.GetNodeConst(n);
            if (view.IsValidNodeId(n) && node.IsUsed() && node.idMod == id && node.idObj == o)
                nodes.Add(n);
        }
    }
    model.ApplyLinkerView(view, pass.downlinks, nodes);
    AdoptDeclarationValues(id, pass.values);
    if (pass.pLayouts != nullptr && pass.pLayouts->IsOn())
    {
        // The model's layout on a thread ahead; the walk's thread does not
        // touch the model again until its save takes the layout.
        // While every thread ahead is busy the oldest model's save comes
        // first.
        while (pass.pLayouts->IsFull())
            SaveLaidOutModels(pass, pass.laidOut.size() - 1);
        CTorvaModel* pModel = &model;
        if (pass.pLayouts->Start(id, [this, pModel] { LayOutLinkedModel(*pModel); }))
        {
            pass.laidOut.push_back(id);
            return;
        }
        // Without a thread the model is laid out here, after those before it.
        SaveLaidOutModels(pass, 0);
    }
    BeforeSaveLinkedModel(id);
    SaveLinkedModel(pass, id);
}

void CTorvaHyperModel::SaveLaidOutModels(SLinkPass& pass, size_t keep)
{
    while (pass.laidOut.size() > keep)
    {
        const int id = pass.laidOut.front();
        pass.laidOut.pop_front();
        pass.pLayouts->Take(id);
        // BeforeSaveLinkedModel's part after the layout.
        if (IsModelLoaded(id))
            apModel[id]->OnLinksApplied(this);
        SaveLinkedModel(pass, id);
    }
}

void CTorvaHyperModel::SaveLinkedModel(SLinkPass& pass, int id)
{
    if (SaveModel(id))
    {
        UnloadModel(id);
        return;
    }
    pass.saveFailed = true;
    if (Store() != nullptr)
        Store()->Error("Can't save linked model %d: %s", id, strError.GetString());
}

void CTorvaHyperModel::AdoptViewValues(const CIntArray& values)
{
    // References that carry their declaration's value take the
    // declaration's adopted value, and so does the declaration.
    CTorvaLinkerView& view = *pLinkerView;
    for (int d = 0; d < view.GetNodeCount() && d < values.GetSize(); ++d)
    {
        CTorvaNode& decl = view.GetNode(d);
        if (!decl.IsUsed() || !decl.IsDeclaration())
            continue;
        for (int r : decl.aidNodeRef)
        {
            if (!view.IsValidNodeId(r))
                continue;
            CTorvaNode& ref = view.GetNode(r);
            if (ref.IsUsed() && ref.idVal == decl.idVal)
                ref.idVal = values[d];
        }
        decl.idVal = values[d];
        if (decl.GetSubNodeCount() > 0)
        {
            const int first = decl.GetSubNode(0);
            if (view.IsValidNodeId(first) && view.GetNodeConst(first).IsIdentifierValue())
                view.GetNode(first).idVal = values[d];
        }
    }
}

CTorvaHyperModel::ELinkResult CTorvaHyperModel::SaveLinkedWorkspace(bool saveFailed)
{
    if (saveFailed)
        return ELinkResult::Error;
    CStdPath last;
    if (!GetModelPath(GetModelCount() - 1, last) || !last.Exists())
        return ELinkResult::Done;
    const CStdPath file = FindWorkspaceFile(CStdPath());
    CStdSerializer serializer;
    if (file.IsEmpty() || !serializer.Save(*this, file.GetPath()))
    {
        if (!file.IsEmpty())
            strError = serializer.GetError();
        if (Store() != nullptr)
            Store()->Error("Can't save the workspace: %s", strError.GetString());
        return ELinkResult::Error;
    }
    m_linkedWorkspaceFile = file;
    return ELinkResult::Done;
}

CStdPath CTorvaHyperModel::TakeLinkedWorkspaceFile()
{
    CStdPath file = m_linkedWorkspaceFile;
    m_linkedWorkspaceFile = CStdPath();
    return file;
}

void CTorvaHyperModel::RecordNewNodeLinks(int modelId, const CIntArray& newNodes, SLinkStep& step) const
{
    if (pLinkerView == nullptr)
        return;
    for (int p : newNodes)
    {
        const CTorvaNode& node = pLinkerView->GetNodeConst(p);
        if (node.idMod != modelId || !node.HasDeclaration())
            continue;
        const CTorvaNode& q = pLinkerView->GetNodeConst(node.idNodeDecl);
        SLinkStep::SRef ref;
        ref.idObj = node.idObj;
        ref.idDeclModel = q.idMod;
        ref.idDeclObj = q.idObj;
        ref.idDeclNode = q.idNode;
        ref.idDeclSym = q.idSym;
        ref.nDeclFlags = q.GetFlags();
        step.refs.push_back(ref);
    }
}

void CTorvaHyperModel::ApplyLinkStep(int modelId, const SLinkStep& step, CDownlinkLists* pDownlinks)
{
    if (pLinkerView == nullptr || !IsModelLoaded(modelId))
        return;
    CTorvaModel& model = *apModel[modelId];
    for (const SLinkStep::SRef& ref : step.refs)
    {
        if (!model.IsValidObjectId(ref.idObj))
            continue;
        CTorvaObject& r = model.GetObject(ref.idObj);
        if (r.HasUplink())
            continue;
        r.SetUplink(CTorvaHyperLink(ref.idDeclModel, ref.idDeclObj, ref.nDeclFlags));
        CTorvaHyperLink down;
        down.SetTarget(r);
        if (ref.idDeclModel == modelId && model.IsValidObjectId(ref.idDeclObj))
        {
            CTorvaObject& target = model.GetObject(ref.idDeclObj);
            bool present = false;
            for (const CTorvaHyperLink& link : target.GetDownlinks())
                present =
                    present || (link.GetModelId() == down.GetModelId() && link.GetObjectId() == down.GetObjectId());
            if (!present)
            {
                CStdArray<CTorvaHyperLink> links(target.GetDownlinks());
                links.Add(down);
                target.SetDownlinks(links);
            }
        }
        else if (ref.idDeclNode >= 0 && pDownlinks != nullptr)
        {
            if (pDownlinks->GetSize() <= ref.idDeclNode)
                pDownlinks->SetSize(ref.idDeclNode + 1);
            (*pDownlinks)[ref.idDeclNode].Add(down);
        }
        AdoptSymbol(modelId, ref.idObj, ref.idDeclSym);
    }
    for (const auto& [object, symbol] : step.adopted)
        AdoptSymbol(modelId, object, symbol);
}

void CTorvaHyperModel::RestoreLinkedValues(int modelId)
{
    if (!AdoptsValues(modelId) || !IsModelLoaded(modelId))
        return;
    apModel[modelId]->RestoreSourceCase();
    UpdateValueMap(modelId);
}

void CTorvaHyperModel::CollectDeclarationValues(int modelId, CIntArray& values)
{
    if (pLinkerView == nullptr || !AdoptsValues(modelId) || !IsModelLoaded(modelId))
        return;
    CTorvaModel& model = *apModel[modelId];
    RestoreLinkedValues(modelId);
    const auto take = [&](int n) {
        if (n < 0 || n >= values.GetSize())
            return;
        const CTorvaNode& node = pLinkerView->GetNodeConst(n);
        if (!node.IsUsed() || !node.IsDeclaration() || node.idMod != modelId)
            return;
        values[n] = tabValues.FindOrAddValue(model.GetValueText(node.idObj));
    };
    if (m_pNodeMap != nullptr)
    {
        if (modelId < m_pNodeMap->GetSize())
        {
            for (std::int64_t pair : (*m_pNodeMap)[modelId])
            {
                const int n = static_cast<int>(static_cast<std::uint32_t>(pair & 0xFFFFFFFF));
                if (pLinkerView->GetNodeConst(n).idObj == static_cast<int>(pair >> 32))
                    take(n);
            }
        }
        return;
    }
    for (int n = 0; n < pLinkerView->GetNodeCount(); ++n)
        take(n);
}

void CTorvaHyperModel::AdoptDeclarationValues(int modelId, const CIntArray& values)
{
    if (pLinkerView == nullptr || !AdoptsValues(modelId) || !IsModelLoaded(modelId))
        return;
    CTorvaModel& model = *apModel[modelId];
    CIntArray sorted;
    if (m_pNodeMap == nullptr)
        pLinkerView->SortNodeArray(sorted);
    const auto findNode = [&](int m, int o) -> int {
        if (m_pNodeMap == nullptr)
            return pLinkerView->FindNode(sorted, m, o);
        const int n = FindObjectNode(*m_pNodeMap, m, o);
        const CTorvaNode& node = pLinkerView->GetNodeConst(n);
        return node.IsUsed() && node.idMod == m && node.idObj == o ? n : -1;
    };
    for (int q = 0; q < model.GetObjectCount(); ++q)
    {
        CTorvaObject& object = model.GetObject(q);
        if (object.IsUnused() || !object.HasUplink())
            continue;
        const int upModel = object.GetUplink().GetModelId();
        if (upModel == modelId || upModel == -1)
            continue;
        const int n = findNode(upModel, object.GetUplink().GetObjectId());
        if (n < 0 || n >= values.GetSize() || values[n] == -1)
            continue;
        if (values[n] == GetGlobalValueId(modelId, object.GetValueId()))
            continue;
        const int local = model.GetValueTable().FindOrAddValue(tabValues.GetValueText(values[n]));
        if (local < 0)
            continue;
        if (aaidValue.GetSize() <= modelId)
            aaidValue.SetSize(modelId + 1);
        CIntArray& map = aaidValue[modelId];
        if (map.GetSize() <= local)
        {
            const int old = map.GetSize();
            map.SetSize(local + 1);
            for (int k = old; k < local; ++k)
                map[k] = -1;
        }
        map[local] = values[n];
        model.GetValueTable().SetObjectValue(object, local);
    }
}

bool CTorvaHyperModel::ApplyLinkerViewToModels()
{
    if (pLinkerView == nullptr)
        return false;
    CTorvaLinkerView& view = *pLinkerView;
    int current = -1;
    for (int n = 0; n < view.GetNodeCount(); ++n)
    {
        const CTorvaNode& node = view.GetNodeConst(n);
        if (!node.IsUsed() || node.idMod < 0 || (!node.HasDeclaration() && node.aidNodeRef.IsEmpty()))
            continue;
        if (node.idMod != current)
        {
            if (current != -1 && !SaveModel(current))
                return false;
            if (!LoadModel(node.idMod, false))
                return false;
            current = node.idMod;
        }
        CTorvaModel& model = *apModel[current];
        if (!model.IsValidObjectId(node.idObj))
            continue;
        CTorvaObject& object = model.GetObject(node.idObj);
        if (node.HasDeclaration())
        {
            const CTorvaNode& decl = view.GetNodeConst(node.idNodeDecl);
            CTorvaHyperLink up;
            up.SetTarget(decl);
            object.SetUplink(up);
            if (!node.IsInclusionReference() && decl.idSym != node.idSym)
            {
                const int local = GetLocalSymbolId(current, decl.idSym);
                if (local != -1)
                    model.GetSymbolTable().SetObjectSymbol(object, local);
            }
        }
        CStdArray<CTorvaHyperLink> links(object.GetDownlinks());
        for (int r : node.aidNodeRef)
        {
            CTorvaHyperLink link;
            link.SetTarget(view.GetNodeConst(r));
            links.Add(link);
        }
        object.SetDownlinks(links);
        abChanged[current] = true;
    }
    return current == -1 || SaveModel(current);
}
