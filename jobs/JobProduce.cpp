/*
 * Turns the models of a workspace into source files, language by language. Execute checks the
 * set-up, opens the workspace and hands over to ProduceAll, which saves pending model changes
 * before ProduceLanguage runs on the ids that CollectModelIds leaves after filtering.
 * ProduceLanguage either loops over the models itself or gives them to ProduceSideBySide, where
 * threads produce in any order but one writer stores the files in list order. Both ways end in
 * NoteProduced, which fills m_produced and m_writers. Execute empties these two once per run, so
 * they span all its languages.
 */
#include "jobs/JobProduce.h"

#include "base/StdTelemetry.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaProducer.h"
#include "shell/core/KivRunTimeInfo.h"

#include "base/StdThread.h"
#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

CJobProduce::CJobProduce()
{
    CJobProduce::Reset();
}

CJobProduce::~CJobProduce() = default;

void CJobProduce::Reset()
{
    CKivJob::Reset();
    m_languages.RemoveAll();
    // The pointers are dropped, not deleted: the job owns neither the languages, the hyper model
    // nor a producer given to it.
    m_pLanguages = nullptr;
    m_pProducer = nullptr;
    m_pHyperModel = nullptr;
    m_produced.RemoveAll();
    m_writers.clear();
}

void CJobProduce::SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, int languageId)
{
    // The id is added to the list, not put in place of it: a second call produces both languages,
    // and an id given twice is produced twice.
    m_languages.Add(languageId);
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
}

void CJobProduce::SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CTorvaProducer* pProducer,
                        int languageId)
{
    SetUp(pLanguages, pHyperModel, languageId);
    // The producer is kept for the job, not for this language: ProduceLanguage uses it for each
    // language in the list.
    m_pProducer = pProducer;
}

int CJobProduce::Execute()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    // The count is checked first because GetInput(INPUT_WORKSPACE) is read further down and in
    // CollectModelIds.
    if (GetInputCount() <= INPUT_WORKSPACE)
    {
        store.Error("No input is specified!");
        return KIVJOB_ERROR;
    }
    if (!CheckIo())
    {
        store.Error("I/O integrity error!");
        return KIVJOB_ERROR;
    }
    if (m_pHyperModel == nullptr || m_pLanguages == nullptr)
    {
        store.Error("Set hyper model pointer!");
        return KIVJOB_ERROR;
    }
    if (m_languages.IsEmpty())
    {
        store.Error("There're no languages to be produced!");
        return KIVJOB_ERROR;
    }
    m_produced.RemoveAll();
    m_writers.clear();
    const CStdPath dir = GetGroupPath(GetInput(INPUT_WORKSPACE));
    // Asked before the workspace is opened, so that a folder without one ends as "not run" with a
    // warning instead of as a failed import.
    if (m_pHyperModel->IsWithoutWorkspace(dir))
    {
        store.Warning("Nothing to do!");
        return KIVJOB_NOT_RUN;
    }
    if (!m_pHyperModel->OpenWorkspace(*m_pLanguages, dir))
    {
        store.Error("Could not import hyper model!");
        return KIVJOB_ERROR;
    }
    return ProduceAll();
}

int CJobProduce::ProduceAll()
{
    // The producer changes the model it produces from (its last steps
    // towards the language run on the model in memory), and those changes
    // stay the production's own: each model leaves without being written, so
    // the workspace keeps the models as the conversion wrote them. A model
    // changed in memory before this job reaches its file first.
    if (!m_pHyperModel->SaveChangedModels())
    {
        CKivRunTimeInfo::GetShell().Error("%s", m_pHyperModel->GetLastError().GetString());
        return KIVJOB_ERROR;
    }
    for (int languageId : m_languages)
    {
        // The first language that does not succeed ends the run with its result; the languages
        // after it in the list are not produced.
        const int nResult = ProduceLanguage(languageId, CollectModelIds(languageId));
        if (nResult != KIVJOB_SUCCESS)
            return nResult;
    }
    return KIVJOB_SUCCESS;
}

CStdArray<int> CJobProduce::CollectModelIds(int languageId)
{
    CStdArray<int> ids;
    m_pHyperModel->GetModelIds(ids, languageId, true);
    // The filters are matched against bare file names, so the folder a model lies in plays no
    // part. Paths are added in the order of the ids, which lets flags[i] speak for ids[i].
    CStdPathArray paths;
    for (int id : ids)
    {
        CStdPath path;
        m_pHyperModel->GetModelPath(id, path);
        paths.Add(CStdPath(path.GetFileName()));
    }
    CStdArray<bool> flags;
    const CKivOptionPath input = GetInput(INPUT_WORKSPACE);
    MatchWildcards(paths, GetIncludeFilter(input), GetExcludeFilter(input), flags);
    // Runs backwards because RemoveAt shifts the entries behind i, which have been checked by
    // then; going forwards would skip the entry after each removal. An id that got no flag is
    // dropped like one that did not match.
    for (int i = ids.GetSize() - 1; i >= 0; --i)
    {
        if (i >= flags.GetSize() || !flags[i])
            ids.RemoveAt(i);
    }
    return ids;
}

int CJobProduce::ProduceLanguage(int languageId, const CStdArray<int>& ids)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.Notify("Produce %s...", m_pLanguages->GetName(languageId).GetString());
    SetFileCount(ids.GetSize());
    CTorvaLanguage* pLanguage = m_pLanguages->GetLanguage(m_pLanguages->FindIndexById(languageId));
    // A producer given with SetUp goes first; otherwise the language makes one, which this method
    // must give back to it at the end.
    CTorvaProducer* pProducer = m_pProducer;
    if (pProducer == nullptr && pLanguage != nullptr)
        pProducer = pLanguage->CreateProducer();
    if (pProducer == nullptr)
    {
        store.Error("No producer for language '%s'!", m_pLanguages->GetName(languageId).GetString());
        return KIVJOB_ERROR;
    }
    // The producer writes into the output folder only.
    if (GetOutputCount() > OUTPUT_SOURCES)
        pProducer->SetOutputDir(GetGroupPath(GetOutput(OUTPUT_SOURCES)));
    if (!GetDumpPath().IsEmpty())
        pProducer->InitProducedCopybooks(GetDumpPath());
    int nResult = KIVJOB_SUCCESS;
    int nFailed = 0;
    const int nThreads = CountThreads(ids.GetSize());
    // Threads need producers of their own, so this way is open only when the language made the
    // producer, there are at least two threads' worth of models, and the producer can hold its
    // files back. Here pProducer then serves as the writer.
    const bool bSideBySide =
        pProducer != m_pProducer && pLanguage != nullptr && nThreads > 1 && pProducer->CanHoldFiles();
    if (bSideBySide)
    {
        nFailed = ProduceSideBySide(*pLanguage, *pProducer, ids, nThreads);
        // A negative count stands for a cancelled run. It also stays clear of the nFailed > 0 test
        // below, so no failure message follows.
        if (nFailed < 0)
            nResult = KIVJOB_CANCELLED;
    }
    // Left empty when producing side by side: there thread 0 opens its own telemetry with this
    // same number and name.
    std::optional<CStdTelemetry> telemetry;
    if (!GetDumpPath().IsEmpty() && !bSideBySide)
        telemetry.emplace(0, GetDumpPath(), "producer", "FileName;ModelName");
    for (int k = 0; !bSideBySide && k < ids.GetSize(); ++k)
    {
        const int id = ids[k];
        // Models handled before the cancel keep their files and their entries in m_produced.
        if (store.IsCancelRequested())
        {
            nResult = KIVJOB_CANCELLED;
            break;
        }
        CStdPath path;
        m_pHyperModel->GetModelPath(id, path);
        AddFile(path);
        CTorvaModel& model = m_pHyperModel->GetModel(id, false);
        if (telemetry)
            telemetry->m_timer.Restart();
        // Emptied for each model because NoteProduced takes the producer's list as the files of
        // this model alone.
        pProducer->ClearWrittenFiles();
        if (!pProducer->ProduceAll(model))
            ++nFailed;
        if (telemetry)
            telemetry->m_timer.Stop();
        NoteProduced(m_pHyperModel->GetRelativeModelPath(id), *pProducer);
        CStdString first;
        const CTorvaIncludeTree& tree = model.GetIncludeTree();
        if (tree.GetFileCount() > 0)
            first = tree.GetFilePath(0, true).GetFileName();
        if (telemetry)
            telemetry->AddStep(first + ";" + model.GetSourceFileName());
        // The model reference was last used above, as the unload may end its life. The changed
        // flag has to be cleared before the unload, since this is how the producer's changes are
        // kept out of the model's file.
        m_pHyperModel->SetModelChanged(id, false);
        m_pHyperModel->UnloadModel(id);
    }
    // A producer given with SetUp stays with its owner. The language's own one is released only
    // here because the side-by-side run used it as its writer.
    if (pProducer != m_pProducer && pLanguage != nullptr)
        pLanguage->DeleteProducer(pProducer);
    // A cancelled run keeps its cancelled result even if some models failed before the cancel.
    if (nResult == KIVJOB_SUCCESS && nFailed > 0)
    {
        store.Error("%d of %d models could not be produced!", nFailed, ids.GetSize());
        nResult = KIVJOB_ERROR;
    }
    return nResult;
}

void CJobProduce::NoteProduced(const CStdPath& modelPath, const CTorvaProducer& producer)
{
    // Touches m_produced and m_writers without a lock of its own: the side-by-side run calls it
    // only with the writing lock held.
    const CStdString modelName = modelPath.GetPath();
    SProducedModel produced;
    produced.model = modelPath;
    produced.nFiles = producer.GetWrittenFiles().GetSize();
    produced.nEmpty = producer.GetEmptyFileCount();
    for (const CStdPath& file : producer.GetWrittenFiles())
    {
        // emplace leaves an existing entry alone, so it->second still names the earlier writer
        // when the warning is made.
        const auto [it, bNew] = m_writers.emplace(file.GetPath().Str(), modelName.Str());
        if (bNew)
            continue;
        ++produced.nWrittenOver;
        CKivRunTimeInfo::GetShell().Warning("'%s' of %s writes over the file of the same name that %s wrote!",
                                            file.GetHostText().GetString(), modelName.GetString(), it->second.c_str());
        // The entry passes to the latest writer. If A, B and C write the same file in turn, B's
        // warning names A and C's names B.
        it->second = modelName.Str();
    }
    m_produced.Add(produced);
}

int CJobProduce::CountThreads(int nModels) const
{
    const int nCount = GetThreadCount() > 0 ? GetThreadCount() : CStdThread::GetProcessorCount();
    // With 8 processors and 3 models this gives 3 threads. An empty list gives 1, which keeps
    // ProduceLanguage on its plain loop.
    return std::max(1, std::min(nCount, nModels));
}

int CJobProduce::ProduceSideBySide(const CTorvaLanguage& language, CTorvaProducer& writer, const CStdArray<int>& ids,
                                   int nThreads)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    // One producer per thread, released by the language that made them.
    struct SProducers
    {
        const CTorvaLanguage& maker;
        std::vector<CTorvaProducer*> list;
        // As a destructor this covers the early return below as well as the normal end, where the
        // threads have been joined before it runs.
        ~SProducers()
        {
            for (CTorvaProducer* p : list)
                maker.DeleteProducer(p);
        }
    } producers{language, {}};
    for (int t = 0; t < nThreads; ++t)
    {
        CTorvaProducer* pProducer = language.CreateProducer();
        if (pProducer == nullptr || !pProducer->CanHoldFiles())
        {
            // This one is not in the list yet, so the destructor above would miss it.
            if (pProducer != nullptr)
                language.DeleteProducer(pProducer);
            store.Error("No producer for language '%s'!", language.GetName().GetString());
            // Counts all models as failed, which ProduceLanguage reports as an error. No thread
            // has started and the cache limit is still untouched.
            return ids.GetSize();
        }
        producers.list.push_back(pProducer);
        pProducer->SetOutputDir(writer.GetOutputDir());
        pProducer->HoldFiles(true);
    }
    // A model produced, waiting for the models before it to be written.
    struct SProduced
    {
        bool bDone = false;
        bool ok = false;
        CStdPath path;
        CStdPath relative;
        CTorvaHeldFiles files;
    };
    // Sized once before the threads start and never resized, so references to its elements stay
    // valid. A thread fills the slot of the model it took without a lock; bDone, set under the
    // writing lock, hands the slot over.
    std::vector<SProduced> produced(static_cast<size_t>(ids.GetSize()));
    // The workspace hands a model out and takes it back under its lock;
    // while the threads run no model is evicted to make room for another.
    std::mutex workspace;
    const bool bCacheLimit = m_pHyperModel->IsCacheLimitOn();
    m_pHyperModel->SetCacheLimit(false);
    // The models' files are written in the list's order under this lock by
    // whichever thread finds the next model to write done; a thread takes
    // no model too far ahead of the last one written, so that the held
    // files stay few.
    std::mutex writing;
    std::condition_variable written;
    // With 4 threads this is 16: models 0 to 15 may be taken at once, but model 16 waits until
    // model 0 is written.
    const int nAhead = 4 * nThreads;
    int nNext = 0;
    int nWritten = 0;
    int nFailed = 0;
    bool bCancelled = false;
    // The caller must hold the writing lock. If model 2 is done before model 1, the loop stops at
    // 1; when 1 is done, that call writes both.
    const auto writeDone = [&]() {
        while (nWritten < ids.GetSize() && produced[static_cast<size_t>(nWritten)].bDone)
        {
            SProduced& done = produced[static_cast<size_t>(nWritten)];
            AddFile(done.path);
            writer.ClearWrittenFiles();
            // The write stands first in the condition so that the files of a model that failed are
            // still written; the other way round, && would skip them.
            const bool ok = writer.WriteHeldFiles(done.files) && done.ok;
            if (!ok)
                ++nFailed;
            NoteProduced(done.relative, writer);
            // Frees the held text now, as the slots themselves live until the whole list is done.
            done.files.clear();
            ++nWritten;
        }
        written.notify_all();
    };
    const auto produce = [&](int t) {
        CTorvaProducer& producer = *producers.list[static_cast<size_t>(t)];
        std::optional<CStdTelemetry> telemetry;
        if (!GetDumpPath().IsEmpty())
            telemetry.emplace(t, GetDumpPath(), "producer", "FileName;ModelName");
        for (;;)
        {
            int i = 0;
            {
                std::unique_lock<std::mutex> lock(writing);
                // A cancel must wake the waiting threads too, or they could sleep on and the join
                // below would never return.
                written.wait(lock, [&] { return bCancelled || nNext < nWritten + nAhead; });
                if (bCancelled || nNext >= ids.GetSize())
                    return;
                if (store.IsCancelRequested())
                {
                    bCancelled = true;
                    written.notify_all();
                    return;
                }
                // Taken under the lock, so no two threads get the same model. A model once taken
                // is finished and written even after a cancel, which leaves no gap in the files
                // written.
                i = nNext++;
            }
            SProduced& model = produced[static_cast<size_t>(i)];
            const int id = ids[i];
            CTorvaModel* pModel = nullptr;
            {
                // Held only while the model is fetched; producing runs outside it, or the threads
                // would work one at a time.
                const std::lock_guard<std::mutex> lock(workspace);
                m_pHyperModel->GetModelPath(id, model.path);
                model.relative = m_pHyperModel->GetRelativeModelPath(id);
                pModel = &m_pHyperModel->GetModel(id, false);
            }
            // A model that cannot be read is the workspace's one scratch
            // model, which no thread may touch: it fails, as its empty
            // include tree makes it fail when produced alone.
            if (pModel->GetModelId() != -1)
            {
                if (telemetry)
                    telemetry->m_timer.Restart();
                // A fault in one model ends neither the thread nor the
                // program.
                try
                {
                    model.ok = producer.ProduceAll(*pModel);
                }
                catch (const std::exception& e)
                {
                    store.Error("Producing '%s' failed: %s", pModel->GetSourceFileName().GetString(), e.what());
                    model.ok = false;
                }
                // Taken after an exception as well, so that files held for this model do not end
                // up with the producer's next one.
                model.files = producer.TakeHeldFiles();
                if (telemetry)
                {
                    telemetry->m_timer.Stop();
                    const CTorvaIncludeTree& tree = pModel->GetIncludeTree();
                    CStdString first;
                    if (tree.GetFileCount() > 0)
                        first = tree.GetFilePath(0, true).GetFileName();
                    telemetry->AddStep(first + ";" + pModel->GetSourceFileName());
                }
                // Released without the producer's changes, as one thread
                // releases it.
                const std::lock_guard<std::mutex> lock(workspace);
                m_pHyperModel->SetModelChanged(id, false);
                m_pHyperModel->UnloadModel(id);
            }
            // Reached for an unreadable model too, with ok still false: without bDone, writeDone
            // would stop at its slot for good and the others would wait forever. The workspace
            // lock is already released, so the two locks are never held together and cannot
            // deadlock.
            const std::lock_guard<std::mutex> lock(writing);
            model.bDone = true;
            writeDone();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < nThreads; ++t)
        threads.emplace_back(produce, t);
    // The calling thread works as number 0, so 4 threads mean 3 started ones. They must be joined
    // before returning because they use this function's locals by reference.
    produce(0);
    for (std::thread& thread : threads)
        thread.join();
    m_pHyperModel->SetCacheLimit(bCacheLimit);
    return bCancelled ? -1 : nFailed;
}
