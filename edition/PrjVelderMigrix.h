// CPrjVelderMigrix: the project of the client edition.
//
// An application project with database settings (CAppLoader) that makes the
// edition concrete: the five registered languages (COBOL 12, JCL 33, Java
// 32, SQL 54, BMS 6, in that index order), the option tree of groups and
// options whose names are the keys of the project file (BuildOptionTree,
// PrjVelderMigrixTree.cpp), the default of every option with the numbered
// folder layout under one production environment (SetDefaults,
// PrjVelderMigrixDefaults.cpp) and the job chain (CreateJobs, one job per
// row of the chain table, PrjVelderMigrixChain.cpp).
//
// The tree's option paths are kept in one array indexed by the PRJPATH_*
// names below, in the order the project reads them. A "Production
// Environment" given relative in a project file is taken from the project
// file's folder, so a project can travel with its sources.
//
// The project owns the objects the jobs of a run share: the language
// manager (of CAppProject), the global linker, the hyper model (the
// workspace of every model of a run, reset in the dump folder at the start
// of a run that models), the database jobs' own hyper model (the dump reads
// the linked workspace through it while the conversion uses the other), the
// database loader and the connection to the
// analysis database, and the converter prototypes of the three convert
// jobs (COBOL, JCL and BMS), which CreateJobs configures for every run.
#pragma once

#include "database/AppLoader.h"
#include "database/DbLoader.h"
#include "edition/VelderCobolConverter.h"
#include "edition/VelderJclConverter.h"
#include "model/hyper/TorvaLinkerGlobal.h"
#include "model/lang/LangHyperModel.h"

class CUvoConverterThread;
struct SVelderChainStep;

// Option paths of the client tree, in declaration order.
enum : int
{
    PRJPATH_BUILTIN_DIRECTORY,
    PRJPATH_CONFIGURATION_TABLES,
    PRJPATH_JCL_JOBS,
    PRJPATH_JCL_PROCEDURES,
    PRJPATH_JCL_INCLUDES,
    PRJPATH_JCL_PARAMETERS,
    PRJPATH_MASM_SOURCES,
    PRJPATH_MASM_INCLUDES,
    PRJPATH_COBOL_COPYBOOKS,
    PRJPATH_COBOL_DB2_COPYBOOKS,
    PRJPATH_COBOL_BMS_COPYBOOKS,
    PRJPATH_COBOL_SOURCES,
    PRJPATH_EASYTRIEVE_SOURCES,
    PRJPATH_EASYTRIEVE_COPYBOOKS,
    PRJPATH_SQL,
    PRJPATH_BMS,
    PRJPATH_JCL_EXPANDED,
    PRJPATH_JCL_INDEX_MAPS,
    PRJPATH_MASM_EXPANDED,
    PRJPATH_MASM_INDEX_MAPS,
    PRJPATH_COBOL_EXPANDED,
    PRJPATH_COBOL_INDEX_MAPS,
    PRJPATH_EASYTRIEVE_EXPANDED,
    PRJPATH_EASYTRIEVE_INDEX_MAPS,
    PRJPATH_DUMP_CONVERSION,
    PRJPATH_JAVA_SOURCES,
    PRJPATH_BMS_EXPANDED,
    PRJPATH_BMS_INDEX_MAPS,
    PRJPATH_PREPROCESS_COBOL,
    PRJPATH_PREPROCESS_EASYTRIEVE,
    PRJPATH_PREPROCESS_JCL,
    PRJPATH_PREPROCESS_MASM,
    PRJPATH_MODEL_SQL,
    PRJPATH_MODEL_COBOL,
    PRJPATH_MODEL_EASYTRIEVE,
    PRJPATH_MODEL_JCL,
    PRJPATH_MODEL_MASM,
    PRJPATH_LINK_MODELS,
    PRJPATH_CONVERT_COBOL,
    PRJPATH_CONVERT_JCL,
    PRJPATH_PRODUCE_JAVA,
    PRJPATH_PATCH_JAVA,
    PRJPATH_PREPROCESS_BMS,
    PRJPATH_MODEL_BMS,
    PRJPATH_CONVERT_BMS,
    PRJPATH_VERBOSE_MODELLING,
    PRJPATH_VERBOSE_CONVERSION,
    PRJPATH_VERBOSE_LINKING,
    PRJPATH_DEBUGGING_OPTIONS,
    PRJPATH_PATCH_COMMAND,
    PRJPATH_COUNT
};

class CPrjVelderMigrix : public CAppLoader
{
public:
    // The default database: the embedded one, an SQLite file below the
    // production environment reached through the SQLite ODBC driver.
    static constexpr const char* DEFAULT_SERVER_NAME =
        "Driver=SQLite3;Database=$proddir/6 - Database/WRZ_20191017_MF.db";

    // The CAppLoader part, the members, then RegisterLanguages.
    CPrjVelderMigrix();
    ~CPrjVelderMigrix() override;

    void BuildOptionTree() override;
    void SetDefaults() override;
    // The production environment of a new project: the folder
    // "VelderMigrix/Projects/" in the user's home folder ($HOME), as the
    // host writes it; "Projects\" (taken from the project file's folder, or
    // from the working directory before the project has a file) when no
    // home folder is known.
    static CStdString GetDefaultProductionEnvironment();
    CStdString GetDefaultServerName() const override { return CStdString(DEFAULT_SERVER_NAME); }
    void CreateJobs() override;

    // Empties the language manager and registers the five languages.
    void RegisterLanguages();

    const CKivOptionPath& GetPath(int index) const { return m_aPaths[index]; }
    CLangHyperModel& GetHyperModel() noexcept { return m_hyperModel; }
    CLangHyperModel& GetDatabaseHyperModel() noexcept { return m_databaseHyperModel; }
    CTorvaLinkerGlobal& GetGlobalLinker() noexcept { return m_globalLinker; }

    // The grammars, the query script, the built-ins and the configuration
    // tables: no output folder may hold them.
    void CollectConfigurationOptions(CKivOptionPathArray& options) const override;
    // "Convert JCL" writes the card files into the folder "4.1 - Cards" of
    // the production environment: an output folder of that job like the
    // groups' ones.
    void CollectFixedOutputs(CKivFixedOutputArray& outputs) const override;
    // A run that models starts from an empty workspace in the dump folder.
    bool PrepareDumpDirectory() override;
    // A run from the command line whose jobs started ends with the run
    // report, which the batch run prints after the run's last message.
    void StartApplication(int nJobCount) override;
    void StopApplication(bool bCompleted) override;
    // The database jobs (dump, upload, enhance) need the linked workspace,
    // not the conversion: they run beside the jobs after "Link Models".
    bool GetJobBranch(int& iAfter, int& iFirst, int& iLast) const override;

    // What the run found and did: the files of every source kind, the
    // models built and the sources failed per model job that ran (a source
    // modelled with syntax errors counts as failed, not as built), the
    // references of the workspace linked (and how many to another model) and
    // unresolved, the includes that were missing, and where the workspace
    // and the logs are.
    CStdString BuildRunReport();
    // Every include a preprocess job of the run could not find, with the
    // sources that name it; empty when none was missing.
    CStdString BuildMissingIncludesReport() const;
    // The rows of the main tables of the analysis database this run
    // uploaded; empty when the run made no connection.
    CStdString BuildDatabaseReport();

protected:
    bool IsModelJob(const CKivJob* pJob) const override;

private:
    // What the jobs of one run share beyond their rows, read once per run.
    struct SChainSettings
    {
        CStdPath builtinDir;
        // The built-in programs: "*.cbl" below the built-in folder.
        CStdPathArray builtinFiles;
        bool bVerboseModelling = false;
        bool bVerboseLinking = false;
        bool bVerboseConversion = false;
        CStdString debugging;
    };
    SChainSettings ReadChainSettings() const;
    // Appends the job of one row (each kind's own below).
    void AddChainJob(const SVelderChainStep& step, const SChainSettings& settings);
    void AddPreprocessJob(const SVelderChainStep& step, const SChainSettings& settings);
    void AddModelJob(const SVelderChainStep& step, const SChainSettings& settings);
    void AddLinkJob(const SVelderChainStep& step, bool bVerbose);
    void AddConvertJob(const SVelderChainStep& step, const CStdString& debugging, bool bVerbose);
    void AddProduceJob(const SVelderChainStep& step);
    void AddPatchJob(const SVelderChainStep& step);
    // The converter prototype of a language; null for one without.
    CUvoConverterThread* GetConverter(int idLanguage);
    // The prototypes for this run: the production environment, the source
    // folders mapped onto the Java sources, the configuration tables.
    void ConfigureConverters();

    CKivOptionPath m_aPaths[PRJPATH_COUNT];
    // The prototype of the "Convert COBOL" job's threads (the job does not own it).
    CVelderCobolConverter m_cobolConverter;
    CTorvaLinkerGlobal m_globalLinker;
    CLangHyperModel m_hyperModel;
    CLangHyperModel m_databaseHyperModel;
    CDbDatabase m_database;
    // Writes the workspace into the analysis database (the dump job).
    CDbLoader m_loader;
    // The prototypes of the JCL and BMS convert jobs.
    CVelderJclConverter m_jclConverter;
    CBmsConverter m_bmsConverter;
    bool m_bReport = false;
};
