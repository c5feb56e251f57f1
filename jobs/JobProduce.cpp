#include "jobs/JobProduce.h"

#include "base/StdTelemetry.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaProducer.h"
#include "shell/core/KivRunTimeInfo.h"

#include <optional>

CJobProduce::CJobProduce()
{
    CJobProduce::Reset();
}

CJobProduce::~CJobProduce() = default;

void CJobProduce::Reset()
{
    CKivJob::Reset();
    m_languages.RemoveAll();
    m_pLanguages = nullptr;
    m_pProducer = nullptr;
    m_pHyperModel = nullptr;
    m_produced.RemoveAll();
    m_writers.clear();
}

void CJobProduce::SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, int languageId)
{
    m_languages.Add(languageId);
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
}

void CJobProduce::SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CTorvaProducer* pProducer,
                        int languageId)
{
    SetUp(pLanguages, pHyperModel, languageId);
    m_pProducer = pProducer;
}

int CJobProduce::Execute()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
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
    if (!m_pHyperModel->OpenWorkspace(*m_pLanguages, GetGroupPath(GetInput(INPUT_WORKSPACE))))
    {
        store.Error("Could not import hyper model!");
        return KIVJOB_ERROR;
    }
    return ProduceAll();
}

int CJobProduce::ProduceAll()
{
    for (int languageId : m_languages)
    {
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
    std::optional<CStdTelemetry> telemetry;
    if (!GetDumpPath().IsEmpty())
        telemetry.emplace(0, GetDumpPath(), "producer", "FileName;ModelName");
    int nResult = KIVJOB_SUCCESS;
    int nFailed = 0;
    for (int id : ids)
    {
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
        m_pHyperModel->UnloadModel(id);
    }
    if (pProducer != m_pProducer && pLanguage != nullptr)
        pLanguage->DeleteProducer(pProducer);
    if (nResult == KIVJOB_SUCCESS && nFailed > 0)
    {
        store.Error("%d of %d models could not be produced!", nFailed, ids.GetSize());
        nResult = KIVJOB_ERROR;
    }
    return nResult;
}

void CJobProduce::NoteProduced(const CStdPath& modelPath, const CTorvaProducer& producer)
{
    const CStdString modelName = modelPath.GetPath();
    SProducedModel produced;
    produced.model = modelPath;
    produced.nFiles = producer.GetWrittenFiles().GetSize();
    produced.nEmpty = producer.GetEmptyFileCount();
    for (const CStdPath& file : producer.GetWrittenFiles())
    {
        const auto [it, bNew] = m_writers.emplace(file.GetPath().Str(), modelName.Str());
        if (bNew)
            continue;
        ++produced.nWrittenOver;
        CKivRunTimeInfo::GetShell().Warning("'%s' of %s writes over the file of the same name that %s wrote!",
                                            file.GetPath().GetString(), modelName.GetString(), it->second.c_str());
        it->second = modelName.Str();
    }
    m_produced.Add(produced);
}
