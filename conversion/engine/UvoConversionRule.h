// CUvoConversionRule and CUvoConversionParm: the rule and the parameter every
// conversion step of the system derives from.
//
// A rule is one named step of a conversion (lower-case snake case by
// convention: "stat_move", "var_decl"). It works on one pair of models, the
// source model and the target model, which the parameter names by their ids
// in the workspace. The converter that owns a rule runs it on model after
// model (Reset, then Execute) and calls OnBatchFinished once a batch of
// models is through. Rules whose parallel flag is set may run on many models
// at the same time; consecutive rules with equal flags form one batch. The
// skip flag is set by the debugging options of the conversion job: a skipped
// rule is announced but not executed. Exact look-ups compare names with case,
// skip patterns match them without.
//
// A parameter carries the ids of the current models, the workspace (or the
// handler that makes it safe for several threads), the dump settings and an
// output text in which a rule leaves what it wants logged for the model. Its
// model getters load a model on demand; the source and target models are
// cached between calls until SetModelIds names the next pair. A parameter
// and its rules belong to one thread: every pool thread has its own clones.
//
// Reading another model from a rule: hold the model's read lock while the
// model is used (CUvoModelReader does both) and fetch it again after the
// lock was released; the source and target of the own thread need no lock of
// the rule's (the converter holds them).
//
// CUvoTinyRule and CUvoTinyWrapperRule turn a small model-refactoring class
// into a rule: the tiny rule names itself and applies itself to the source
// or the target model, the wrapper owns it and forwards to it.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "model/lang/LangModel.h"

class CLangHyperModelHandler;
class CTorvaHyperModel;
class CTorvaModel;
class CUvoConversionParm;

class CUvoConversionRule
{
public:
    CUvoConversionRule() = default;
    CUvoConversionRule(const CStdString& name, bool bParallel) : m_bParallel(bParallel), m_strName(name) {}
    CUvoConversionRule(const CUvoConversionRule& other) = default;
    CUvoConversionRule& operator=(const CUvoConversionRule& other) = default;

    // ---- virtual operations, in slot order ------------------------------------------
    virtual ~CUvoConversionRule();
    // A new rule of the same class with this rule's flags and name; every rule
    // class supplies its own.
    virtual CUvoConversionRule* Clone() const;
    // Called before the rule runs on a model, also when it is skipped.
    virtual void Reset();
    // The rule's work on the parameter's models; false when it failed on this
    // model (the converter reports it and goes on with the next rule).
    virtual bool Execute(CUvoConversionParm& parm);
    // Called once per pool thread after a batch has run on all models, with
    // that thread's parameter.
    virtual void OnBatchFinished(CUvoConversionParm& parm);

    const CStdString& GetName() const noexcept { return m_strName; }
    bool IsParallel() const noexcept { return m_bParallel; }
    bool IsSkipped() const noexcept { return m_bSkip; }

    bool m_bSkip = false;
    bool m_bParallel = false;
    CStdString m_strName;
};

class CUvoConversionParm
{
public:
    CUvoConversionParm() = default;
    // The dump flag, both paths, the workspace and handler pointers and both
    // model ids; not the output text, the cached models or the thread number.
    CUvoConversionParm(const CUvoConversionParm& other);
    CUvoConversionParm& operator=(const CUvoConversionParm& other);

    // ---- virtual operations, in slot order ------------------------------------------
    // A thread whose debug context is this parameter forgets it.
    virtual ~CUvoConversionParm();
    virtual CUvoConversionParm* Clone() const;
    // The model's consistency check after a step: each finding is reported
    // ("%s: Model %s (%d): %d: %s", an error when it is fatal, else a
    // warning), then, when there was one, the count at level 0. False when a
    // finding is fatal.
    virtual bool CheckModel(const CStdString& step, CTorvaModel& model);

    // ---- workspace ------------------------------------------------------------------------
    void SetHyperModel(CTorvaHyperModel* pHyperModel) noexcept { m_pHyperModel = pHyperModel; }
    CTorvaHyperModel* GetHyperModel() const noexcept { return m_pHyperModel; }
    void SetHandler(CLangHyperModelHandler* pHandler) noexcept { m_pHandler = pHandler; }
    // Null when only a workspace is set.
    CLangHyperModelHandler* GetHandler() const noexcept { return m_pHandler; }

    // ---- models ---------------------------------------------------------------------------
    // The model, loaded when needed (through the handler when one is set,
    // else from the workspace); null when neither is set or the id names no
    // readable model. The model counts as changed (it is saved when it is
    // unloaded). The cached source or target model when the id is theirs.
    CTorvaModel* GetModel(int idModel);
    CLangModel* GetLangModel(int idModel);
    // The same for a model the caller only reads, under its read lock: it is
    // not marked changed. Needs a handler.
    const CLangModel* ReadModel(int idModel);
    int GetSourceId() const noexcept { return m_idSource; }
    int GetTargetId() const noexcept { return m_idTarget; }
    CTorvaModel* GetSourceModel();
    CLangModel* GetSourceLangModel();
    CTorvaModel* GetTargetModel();
    CLangModel* GetTargetLangModel();
    // Both ids; both cached models are dropped.
    void SetModelIds(int idSource, int idTarget);
    // Both ids with the models the caller holds (locked and loaded): the
    // getters hand them out without asking the workspace.
    void SetModels(int idSource, CTorvaModel* pSource, int idTarget, CTorvaModel* pTarget);
    // Back to the constructed state.
    void Clear();

    // ---- output of the rules -------------------------------------------------------------
    void AppendOutput(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const CStdString& GetOutput() const noexcept { return m_strOutput; }
    void ClearOutput() { m_strOutput.Empty(); }

    // ---- settings ---------------------------------------------------------------------------
    bool GetDumpFlag() const noexcept { return m_bDump; }
    void SetDumpFlag(bool bDump) noexcept { m_bDump = bDump; }
    const CStdPath& GetDumpDirectory() const noexcept { return m_dumpDir; }
    void SetDumpDirectory(const CStdPath& dir) { m_dumpDir = dir; }
    const CStdPath& GetJobPath() const noexcept { return m_jobPath; }
    void SetJobPath(const CStdPath& path) { m_jobPath = path; }
    int GetThreadNr() const noexcept { return m_nThreadNr; }
    void SetThreadNr(int nThreadNr) noexcept { m_nThreadNr = nThreadNr; }
    // The place of the current item in the job's input (-1: none). A model
    // that the rules of several items make is made by the earliest item, as
    // a run on one thread makes it, whatever thread gets there first.
    int GetItemRank() const noexcept { return m_nItemRank; }
    void SetItemRank(int nRank) noexcept { m_nItemRank = nRank; }

private:
    // The model of the id, cached in pCache while its id stays the same.
    CTorvaModel* GetCachedModel(int idModel, CTorvaModel*& pCache);

    bool m_bDump = false;
    int m_idSource = -1;
    int m_idTarget = -1;
    CStdPath m_dumpDir;
    CStdString m_strOutput;
    CTorvaHyperModel* m_pHyperModel = nullptr;    // not owned
    CLangHyperModelHandler* m_pHandler = nullptr; // not owned
    CStdPath m_jobPath;
    CTorvaModel* m_pSourceCache = nullptr; // not owned
    CTorvaModel* m_pTargetCache = nullptr; // not owned
    int m_nThreadNr = 0;
    int m_nItemRank = -1;
};

// A small refactoring step on one model: it names itself and applies itself
// to the parameter's source model (source flag set) or target model, seen as
// Model. Apply on a model of another class fails.
template <class Model>
class CUvoTinyRule
{
public:
    CUvoTinyRule() = default;
    CUvoTinyRule(const CUvoTinyRule&) = default;
    CUvoTinyRule& operator=(const CUvoTinyRule&) = default;
    virtual ~CUvoTinyRule() = default;

    virtual CStdString GetName() const = 0;
    virtual bool Apply() = 0;

    void SetParm(CUvoConversionParm* pParm, bool bSource) noexcept
    {
        m_pParm = pParm;
        m_bSource = bSource;
    }
    // The model the rule works on; null when there is none of class Model.
    Model* GetModel() const
    {
        if (m_pParm == nullptr)
            return nullptr;
        CLangModel* p = m_bSource ? m_pParm->GetSourceLangModel() : m_pParm->GetTargetLangModel();
        return dynamic_cast<Model*>(p);
    }

protected:
    CUvoConversionParm* m_pParm = nullptr; // not owned
    bool m_bSource = true;
};

// A rule that owns one tiny rule: named after it, parallel, and applied to
// the source model. The first template argument has no further meaning.
template <int Kind, class Rule>
class CUvoTinyWrapperRule : public CUvoConversionRule
{
public:
    // Takes ownership of the tiny rule.
    explicit CUvoTinyWrapperRule(Rule* pRule) : CUvoConversionRule(pRule->GetName(), true), m_pRule(pRule) {}
    CUvoTinyWrapperRule(const CUvoTinyWrapperRule& other) : CUvoConversionRule(other), m_pRule(new Rule(*other.m_pRule))
    {
    }
    CUvoTinyWrapperRule& operator=(const CUvoTinyWrapperRule&) = delete;
    ~CUvoTinyWrapperRule() override { delete m_pRule; }

    CUvoConversionRule* Clone() const override { return new CUvoTinyWrapperRule(*this); }
    bool Execute(CUvoConversionParm& parm) override
    {
        m_pRule->SetParm(&parm, true);
        return m_pRule->Apply();
    }
    Rule& GetRule() noexcept { return *m_pRule; }

private:
    Rule* m_pRule; // owned
};
