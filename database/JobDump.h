// CJobDump: the job that writes the workspace into the analysis database's
// table files.
//
// It opens the workspace of the project's models (the input group "Dump"),
// gives it to the database loader with the run's settings, and passes every
// model through a producer/consumer pipe: the producer thread fetches model
// i + 1, checks it and maps its tokens to the original sources while the
// consumer thread writes the rows of model i. At most two prepared models
// wait in the pipe, so besides the one being written at most three models
// are in memory, whatever the size of the portfolio; the consumer releases
// each model as soon as its rows are written. Then the copybooks no
// program uses are registered from the include-usage reports (the output
// group "Logging"), the loader finishes (portfolio rows, "create.sql",
// "indices.sql") and the project's query script is compiled into the query
// file ("enh") beside the table files (the output group "Upload"), where the
// upload and enhance jobs read them.
//
// Results: 0 done, 1 switched off, 2 error, 3 cancelled. A model that
// cannot be checked or written is an error and the dump goes on with the
// next one. A cancel request stops the producer; the models already queued
// are written, then the table files are closed and the job ends with 3.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivJob.h"

class CDbLoader;
class CLangHyperModel;
class CStdPipe;
class CTorvaLanguageMgr;

class CJobDump : public CKivJob
{
public:
    static constexpr const char* CREATE_SCRIPT = "create.sql";
    static constexpr const char* INDEX_SCRIPT = "indices.sql";
    // Prepared models that may wait for the consumer.
    static constexpr int PIPE_CAPACITY = 2;

    CJobDump();
    CJobDump(const CJobDump&) = default;
    CJobDump& operator=(const CJobDump&) = default;
    ~CJobDump() override;

    void Reset() override;
    int Execute() override;

    // Input "Dump", outputs "Upload" and "Logging".
    void SetGroups(const CKivOptionPath& input, const CKivOptionPath& output, const CKivOptionPath& logging);
    void SetLinks(CTorvaLanguageMgr* pLanguages, CLangHyperModel* pHyperModel, CDbLoader* pLoader,
                  const CStdPath& baseDirectory, const CStdPath& queries);
    void SetSwitches(bool bObfuscation, bool bDuplication, bool bPropagation, bool bUnusedCopybooks);
    void SetProject(int nNumber, const CStdString& name, int nIndustry);

    // What the producer and the consumer did in the last run.
    int GetModelsWritten() const noexcept { return m_nWritten; }
    int GetModelsFailed() const noexcept { return m_nFailed; }

private:
    int Dump();
    bool ConfigureLoader(const CStdPath& outputDirectory);
    static void ProduceItems(CStdPipe* pPipe, void* pContext);
    static void ConsumeItem(void* pItem, void* pContext);
    void DumpUnusedCopybooks();
    int RegisterUnusedCopybooks(const CStdPath& report, int iLanguage);
    int CompileQueries(const CStdPath& outputDirectory);
    // The time of each phase of the loader, one notification each.
    void LogPhases() const;

    bool m_bDuplication = true;
    bool m_bObfuscation = false;
    bool m_bPropagation = false;
    bool m_bUnusedCopybooks = true;
    int m_nIndustry = 3;
    int m_nProjectNumber = 0;
    CStdPath m_baseDirectory;
    CStdPath m_queries;
    CStdString m_strProjectName;
    CTorvaLanguageMgr* m_pLanguages = nullptr;   // not owned
    CLangHyperModel* m_pHyperModel = nullptr;    // not owned
    CDbLoader* m_pLoader = nullptr;              // not owned
    // Written by the consumer thread, read after the pipe has ended.
    int m_nWritten = 0;
    int m_nFailed = 0;
};
