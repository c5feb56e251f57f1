// CJobProduce: writes source text for every model of the listed languages,
// one model at a time, in the order of the model paths.
//
// Input group 0 is the workspace folder; its "Include Filter" and "Exclude
// Filter" select models by file name. Output group 0 receives the files: it
// is the producer's output folder, outside which it writes nothing.
// Each language gets its producer from its language object (or the one set
// with SetUp); every model is announced to the shell, produced, timed in the
// "producer" telemetry file of the logging directory and unloaded without
// being written: the producer's own steps on a model (the accessors of its
// properties) are made in memory, so the workspace keeps the models as the
// conversion wrote them.
//
// The models are produced side by side when the language's producer can
// hold its files back: one thread per processor (the job's thread count
// when it names one), each with a producer of its own taking the next model
// of the list, while the files each model made are written, checked and
// counted in the models' order by the one producer of the job, so that the
// files, the counts and the run's report are those of one producer going
// through the list. Each thread times its models in its own telemetry file
// ("producer-<thread>.csv"). A producer given with SetUp produces the
// models one after the other.
//
// Each model's files written, how many of them came out empty (they declare
// nothing) and how many an earlier model of the run had written already are
// kept per model for the run's report; a file written over is a warning
// that names both models.
//
// A model whose files could not be written, or were written with
// constructs the producer reports as broken, makes the job fail (result 2)
// after every model was produced; a cancel request stops before the next
// model (result 3).
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "shell/core/KivJob.h"

#include <string>
#include <unordered_map>

class CTorvaHyperModel;
class CTorvaLanguage;
class CTorvaLanguageMgr;
class CTorvaProducer;

class CJobProduce : public CKivJob
{
public:
    // Group slots: input 0 the workspace folder, output 0 the producer's
    // output folder.
    static constexpr int INPUT_WORKSPACE = 0;
    static constexpr int OUTPUT_SOURCES = 0;

    CJobProduce();
    ~CJobProduce() override;
    CJobProduce(const CJobProduce&) = default;
    CJobProduce& operator=(const CJobProduce&) = default;

    void Reset() override;
    int Execute() override;

    void SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, int languageId);
    void SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CTorvaProducer* pProducer, int languageId);
    void AddLanguage(int languageId) { m_languages.Add(languageId); }

    CStdArray<int> CollectModelIds(int languageId);
    int ProduceAll();
    int ProduceLanguage(int languageId, const CStdArray<int>& ids);

    // What producing one model wrote.
    struct SProducedModel
    {
        CStdPath model;       // the model's file, relative to the workspace folder
        int nFiles = 0;       // files written
        int nEmpty = 0;       // of them, files that declare nothing
        int nWrittenOver = 0; // of them, files an earlier model of the run wrote
    };
    // The models produced since the job last started, in order.
    const CStdArray<SProducedModel>& GetProducedModels() const noexcept { return m_produced; }

private:
    // The producer threads for that many models: the job's thread count
    // when it names one, else one per processor; never more than models.
    int CountThreads(int nModels) const;
    // The models of the list side by side on that many threads, with
    // producers of the language, their files written by the writer; the
    // number of models that failed, -1 when cancelled.
    int ProduceSideBySide(const CTorvaLanguage& language, CTorvaProducer& writer, const CStdArray<int>& ids,
                          int nThreads);
    // Notes what the producer wrote for the model (its file relative to the
    // workspace folder); warns of each file an earlier model wrote.
    void NoteProduced(const CStdPath& modelPath, const CTorvaProducer& producer);

    CStdArray<SProducedModel> m_produced;
    // Every file written since the job started, with the model that wrote it.
    std::unordered_map<std::string, std::string> m_writers;
    CStdArray<int> m_languages;
    CTorvaLanguageMgr* m_pLanguages = nullptr;
    CTorvaProducer* m_pProducer = nullptr;
    CTorvaHyperModel* m_pHyperModel = nullptr;
};
