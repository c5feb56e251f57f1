// CJobConvert: the job that converts the models of one source language
// (COBOL, JCL or BMS) into target models.
//
// Groups: input 0 the folder of the workspace to convert (its "Include
// Filter" and "Exclude Filter" select the models by file name), output 0 the
// folder the workspace is copied into (the conversion folder). The job
// copies the workspace and its model files there, selects the models of its
// language that are not marked selected and pass the filters, and hands them
// either to a single-threaded converter (CUvoConverter) or to the
// multi-threaded engine: the prototype converter thread orders its rules
// into batches, and per batch a pool of clones of it takes the models from a
// shared work queue (as many threads as the job's thread count for a
// parallel batch, one for a sequential batch). At the end every loaded model
// and the workspace are saved, also after an error or a cancel request.
//
// The debugging option string is made of space-separated tokens:
// "dump-initial-linkerview" dumps the workspace's linker view before the
// first batch into "conversion-initial-linkerview.txt" in the work path, and
// "skip:<specs>" skips conversion rules, each spec (comma-separated) a
// wildcard pattern of rule names (case-insensitive) or a range A..B, >A..,
// ..<B (the ends each naming exactly one rule; > and < exclude that end). A
// token starting with "//" is ignored.
//
// Results: 0 success, 1 the job is switched off, 2 error, 3 cancelled. A
// model that fails (its preparation, its rules or its saving) is reported
// where it fails; the others are converted all the same, and at the end the
// job names the failed models and returns 2.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "conversion/engine/UvoConverterThread.h"
#include "model/hyper/TorvaHyperModel.h"
#include "shell/core/KivJob.h"

class CTorvaHyperModel;
class CTorvaLanguageMgr;
class CUvoConverter;

class CJobConvert : public CKivJob
{
public:
    // The token that asks for the initial linker-view dump, its file, and
    // the option that skips rules.
    static constexpr const char* OPTION_DUMP_LINKER_VIEW = "dump-initial-linkerview";
    static constexpr const char* LINKER_VIEW_FILE = "conversion-initial-linkerview.txt";
    static constexpr const char* OPTION_SKIP = "skip";

    CJobConvert();
    // The base part and every own member except the debugging string.
    CJobConvert(const CJobConvert& other);
    CJobConvert& operator=(const CJobConvert& other);
    ~CJobConvert() override;

    // ---- operations of CKivJob, then the job's own ------------------------------------
    // The base reset; copy and sort flags on, no languages, workspace or
    // converters, language id -1, thread count = processors. The debugging
    // string stays.
    void Reset() override;
    int Execute() override;
    int Check() override;
    // Selects the models and converts them; a job result.
    virtual int ConvertModels();

    // ---- hand-over from the project ---------------------------------------------------------
    void SetIo(const CKivOptionPath& input, const CKivOptionPath& output, const CKivOptionPath& pathOption);
    void SetGroups(const CKivOptionPath& input, const CKivOptionPath& output, const CKivOptionPath& pathOption)
    {
        SetIo(input, output, pathOption);
    }
    void SetConverterThread(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel,
                            CUvoConverterThread* pPrototype, int idLanguage, bool bSort);
    void SetConverter(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CUvoConverterThread* pPrototype,
                      int idLanguage, bool bSort)
    {
        SetConverterThread(pLanguages, pHyperModel, pPrototype, idLanguage, bSort);
    }
    void SetConverter(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CUvoConverter* pConverter,
                      int idLanguage, bool bSort);
    // n > 0, else the processor count.
    void SetThreadCount(int n);
    // Kept when empty or a prototype thread is set; otherwise a warning and
    // the old string stays.
    void SetDebugString(const CStdString& text);
    void SetVerbose(bool bVerbose) { SetDump(bVerbose); }

    // ---- state ------------------------------------------------------------------------------
    int GetConvertThreadCount() const noexcept { return m_nThreads; }
    int GetLanguageId() const noexcept { return m_idLanguage; }
    bool IsCopy() const noexcept { return m_bCopy; }
    bool IsInitialLinkerViewDump() const noexcept { return m_bInitialLinkerView; }
    const CStdString& GetDebugString() const noexcept { return m_strDebug; }
    CTorvaLanguageMgr* GetLanguageMgr() const noexcept { return m_pLanguages; }
    CTorvaHyperModel* GetHyperModel() const noexcept { return m_pHyperModel; }
    CUvoConverterThread* GetPrototype() const noexcept { return m_pPrototype; }
    CUvoConverter* GetSingleConverter() const noexcept { return m_pConverter; }
    // The source ids of the models that failed in the last run.
    const CStdArray<int>& GetFailedModels() const noexcept { return m_aidFailed; }
    // The files of the models the last run added to the workspace (the
    // target models and the models split off them), relative to the
    // workspace folder: the producer writes each one's Java.
    const CStdPathArray& GetTargetModels() const noexcept { return m_aTargets; }

    // ---- steps (JobConvert.cpp, JobConvertDebug.cpp) -----------------------------------
    int CopyHyperModel();
    int RunBatches(const CStdArray<int>& modelIds);
    // Parses the debugging string, then applies its skip rules to
    // the prototype's rules; false when anything failed (each reported).
    bool ParseDebugString();
    bool ApplySkipSpec(const CStdString& spec);
    bool ApplySkipRange(const CStdString& left, const CStdString& right);
    // The only conversion rule whose name matches the wildcard; -1 when none
    // or several do.
    int FindRuleByPattern(const CStdString& pattern) const;

private:
    // The model ids of the job's language that are to be converted.
    void SelectModels(CStdArray<int>& ids);
    // The rules telemetry table of this job, "rules-" and its language's
    // name in lower case ("rules-cobol"): each convert job of a run keeps
    // its own files.
    CStdString TelemetryTable();
    // One batch: the pool made, started, waited for, its results merged;
    // a job result.
    int RunBatch(SUvoWorkQueue& queue, const CUvoConversionBatch& batch, CStdArray<CUvoWorkloadItem>& workload);
    // Starts the pool's threads and waits for those that started; false
    // (reported) when none could be started.
    bool RunPool(SUvoWorkQueue& queue);
    void PrintStatistics(SUvoWorkQueue& queue, const CUvoConversionBatch& batch);
    void DumpInitialLinkerView();
    // The failed models named in one error, in the order of their ids; the
    // job fails (2) only when no model converted, else the chain goes on
    // with the others.
    int ReportFailures(int nModels);
    // The models the run added numbered in input order, whatever order the
    // threads registered them in: the target models in the order of their
    // sources in the workload, then the models the rules made, by path. So
    // two runs of the same input leave the same conversion folder. A job
    // result.
    int SettleNumbering(const CTorvaHyperModel::SRunStart& start, const CStdArray<CUvoWorkloadItem>& workload);
    int CopyModelFiles(const CStdPath& source, const CStdPath& target);

    bool m_bCopy = true;
    bool m_bSort = true;
    bool m_bInitialLinkerView = false;
    int m_idLanguage = -1;
    int m_nThreads = 1;
    CTorvaLanguageMgr* m_pLanguages = nullptr;        // not owned
    CTorvaHyperModel* m_pHyperModel = nullptr;        // not owned
    CUvoConverter* m_pConverter = nullptr;            // not owned
    CUvoConverterThread* m_pPrototype = nullptr;      // not owned
    CKivOptionPath m_pathOption;
    CStdString m_strDebug;
    CStdArray<int> m_aidFailed;
    CStdPathArray m_aTargets;
};
