// CUvoConverter: the single-threaded converter.
//
// Converts models one after another on the calling thread: for each source
// model it creates the target model as a copy of the source in the target
// language, registers it in the workspace, runs every registered conversion
// rule on it in execution order and saves it. It shares the rule and
// parameter bases of the converter threads but has no batches, no pool and
// no handler: it works on the workspace directly. A derived converter
// supplies the target language and the rule registration.
//
// Its debugging aids: with the dump switch a full model dump before every
// rule and after the last ("%03d - %s.txt", "%03d - Final.txt") in the
// model's folder below the dump path (CUvoPaths); with the changes switch
// the list of the rules ("Rules.csv", written when model 0 is converted,
// "%d;%s" per rule: its position in the execution order and its name) and
// one line per converted model in "Changes.csv": the model's source file
// name and, per rule position, ";" followed by the position when that rule
// changed the model's compact listing (nothing otherwise).
//
// Target paths and the rebasing of the include files are those of the
// converter threads: a target keeps every sub-folder of its source, and a
// model whose own source file lies below none of the source prefixes is not
// converted (its target would be written into the input folder).
//
// Its rules are ordered as the converter threads order theirs (CUvoRuleList),
// and a cycle among their dependencies is reported as theirs is
// ("Deadlock: A -> B").
//
// Results: ConvertModels gives a job result (0, 2 for a model path that
// cannot be found or for models that failed, 3 when cancelled); a model
// that fails is logged as a warning with its error text and the next model
// follows, and the failed models are named once at the end.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "conversion/engine/UvoConversionRule.h"
#include "conversion/engine/UvoConverterThread.h"
#include "conversion/engine/UvoRuleList.h"

class CTorvaHyperModel;

class CUvoConverter
{
public:
    static constexpr const char* RULES_FILE = "Rules.csv";
    static constexpr const char* CHANGES_FILE = "Changes.csv";
    // The step name of the dump after the last rule.
    static constexpr const char* STEP_FINAL = "Final";
    // Characters reserved per object for the compact listing.
    static constexpr int LISTING_CHARS_PER_OBJECT = 120;

    // Empty members, then Reset.
    CUvoConverter();
    CUvoConverter(const CUvoConverter&) = delete;
    CUvoConverter& operator=(const CUvoConverter&) = delete;

    // ---- virtual operations, in slot order ------------------------------------------
    virtual ~CUvoConverter();
    // Rules, their dependencies and parameter deleted; ids -1; prefixes,
    // paths and the error text emptied; no workspace; both switches off.
    virtual void Reset();
    // Reset, the workspace and base path, RegisterConversionRules, then the
    // parameter (CreateParm).
    virtual void Initialize(CTorvaHyperModel* pHyperModel, const CStdPath& basePath);
    // Index of the target language in the workspace's manager; -1 here.
    virtual int GetTargetLanguage(int idSource);
    virtual void RegisterConversionRules();
    // The rules on the current pair of models.
    virtual EUvoItemResult RunRules();
    // One model; false with the error text set.
    virtual bool ConvertModel(int idSource);
    // Every model of the list; a job result.
    virtual int ConvertModels(const CStdArray<int>& modelIds);
    virtual void ConvertComments();
    virtual void ConvertCommentText(CStdString& text);
    virtual void RebasePath(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path,
                            CStdPath& out);
    virtual bool MapSourceFiles();
    // A new parameter with the converter's workspace.
    virtual CUvoConversionParm* CreateParm();
    // OnBatchFinished of every rule in execution order.
    virtual void FinishRules();

    // ---- settings ---------------------------------------------------------------------------
    void SetDumpOptions(const CStdPath& dumpPath, bool bDump, bool bChanges);
    void SetPathPrefixes(const CStdArray<CStdPath>& sourcePrefixes, const CStdArray<CStdPath>& targetPrefixes);

    // ---- rules --------------------------------------------------------------------------------
    int AddConversionRule(CUvoConversionRule* pRule);
    int ReplaceConversionRule(CUvoConversionRule* pRule, const CStdString& name);
    int FindConversionRule(const CStdString& name) const;
    bool AddDependency(const CStdString& nameA, const CStdString& nameB);
    // False at the first cycle (reported "Deadlock: A -> B", which is also
    // the error text).
    bool GetExecutionOrder(CStdArray<int>& order);
    int GetRuleCount() const noexcept { return m_rules.GetCount(); }

    // ---- texts ---------------------------------------------------------------------------------
    // Full: the model's consistency report and dump; else the compact
    // listing (one line per object in pre-order: three blanks per level,
    // notation, value text).
    CStdString PrintModel(int idModel, bool bFull);
    CStdString FormatRuleList(const CStdArray<int>& order) const;
    static CStdString FormatChangeLine(const CStdString& name, const CStdArray<bool>& changed);
    CStdString GetErrorText() const { return m_strError; }
    CStdString GetModelName(int idModel);
    int GetSourceId() const noexcept { return m_idSource; }
    int GetTargetId() const noexcept { return m_idTarget; }
    CUvoConversionParm* GetParm() const noexcept { return m_pParm; }

private:
    // The target model made, placed and registered; false with the error.
    bool CreateTarget(CLangModel& source, int languageIndex, CStdPath& out);
    void StartChanges(const CStdArray<int>& order, CStdArray<bool>& changed, CStdString& listing);
    void WriteStepDump(const CStdPath& dir, int position, const CStdString& step);
    void WriteChangeLine(const CStdArray<bool>& changed);
    // Every loaded model released without saving.
    void ReleaseLoadedModels();

    CStdPath m_basePath;
    CStdPath m_dumpPath;
    CStdArray<CStdPath> m_aSourcePrefixes;
    CStdArray<CStdPath> m_aTargetPrefixes;
    bool m_bChanges = false;
    bool m_bDump = false;
    int m_idSource = -1;
    int m_idTarget = -1;
    CStdString m_strError;
    CTorvaHyperModel* m_pHyperModel = nullptr;      // not owned
    CUvoConversionParm* m_pParm = nullptr;          // owned
    CUvoRuleList m_rules;
    CStdString m_strCollected;
};
