// CJobProduce: writes source text for every model of the listed languages,
// one model at a time, in the order of the model paths.
//
// Input group 0 is the workspace folder; its "Include Filter" and "Exclude
// Filter" select models by file name. Output group 0 receives the files: it
// is the producer's output folder, outside which it writes nothing.
// Each language gets its producer from its language object (or the one set
// with SetUp); every model is announced to the shell, produced, timed in the
// "producer" telemetry file of the logging directory and unloaded.
//
// A model whose files could not be written, or were written with
// constructs the producer reports as broken, makes the job fail (result 2)
// after every model was produced; a cancel request stops before the next
// model (result 3).
#pragma once

#include "base/StdArray.h"
#include "shell/core/KivJob.h"

class CTorvaHyperModel;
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

private:
    CStdArray<int> m_languages;
    CTorvaLanguageMgr* m_pLanguages = nullptr;
    CTorvaProducer* m_pProducer = nullptr;
    CTorvaHyperModel* m_pHyperModel = nullptr;
};
