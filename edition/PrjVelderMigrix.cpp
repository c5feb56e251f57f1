#include "edition/PrjVelderMigrix.h"

#include "edition/VelderCobolConverter.h"
#include "edition/VelderLanguages.h"
#include "edition/VelderModelJob.h"
#include "jobs/JobLink.h"
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "jobs/JobProduce.h"
#include "jobs/JobSpawn.h"
#include "languages/bms/BmsLanguage.h"
#include "languages/java/JavaLanguage.h"
#include "languages/jcl/JclLanguage.h"
#include "languages/sql/SqlLanguage.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaModel.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

#include <new>

CPrjVelderMigrix::CPrjVelderMigrix()
{
    RegisterLanguages();
}

CPrjVelderMigrix::~CPrjVelderMigrix()
{
    // The jobs point into the members: they go first.
    DeleteJobs();
}

void CPrjVelderMigrix::RegisterLanguages()
{
    m_languageMgr.RemoveAll();
    // The COBOL models are the conversion's, so the COBOL converter can read them.
    m_languageMgr.Add(CVelderCobolLanguage());
    m_languageMgr.Add(CJclLanguage(TORVA_LANGUAGE_JCL, CStdString("Jcl")));
    m_languageMgr.Add(CJavaLanguage(TORVA_LANGUAGE_JAVA, CStdString("Java")));
    m_languageMgr.Add(CSqlLanguage(TORVA_LANGUAGE_SQL, CStdString("Sql")));
    m_languageMgr.Add(CBmsLanguage(TORVA_LANGUAGE_BMS, CStdString("Bms")));
    SetContext(&m_hyperModel, &m_database, &m_loader);
}

bool CPrjVelderMigrix::IsModelJob(const CKivJob* pJob) const
{
    // A model job whose sources have no language models nothing.
    return dynamic_cast<const CJobModel*>(pJob) != nullptr && pJob->GetLanguageId(pJob->GetInput(0)) >= 0;
}

void CPrjVelderMigrix::CollectConfigurationOptions(CKivOptionPathArray& options) const
{
    CAppLoader::CollectConfigurationOptions(options);
    options.Add(GetGrammarsOption());
    options.Add(GetQueriesOption());
    options.Add(m_aPaths[PRJPATH_BUILTIN_DIRECTORY]);
    options.Add(m_aPaths[PRJPATH_CONFIGURATION_TABLES]);
}

bool CPrjVelderMigrix::PrepareDumpDirectory()
{
    if (!CAppLoader::PrepareDumpDirectory())
        return false;
    bool bModelJob = false;
    bool bLinkJob = false;
    for (const CKivJob* pJob : m_jobs)
    {
        bModelJob = bModelJob || (IsModelJob(pJob) && GetBoolOption(pJob->GetSwitch()));
        bLinkJob = bLinkJob || (dynamic_cast<const CJobLink*>(pJob) != nullptr && GetBoolOption(pJob->GetSwitch()));
    }
    if (bModelJob)
    {
        m_hyperModel.InitWorkspace(GetGroupPath(m_pathDump));
        m_hyperModel.SetLanguageMgr(m_languageMgr);
    }
    // The link job after the model jobs writes every model it links: the
    // model jobs hand their models over to it instead of writing them first.
    m_hyperModel.SetHandOverToLink(bModelJob && bLinkJob);
    return true;
}

CJobPreprocess* CPrjVelderMigrix::AddPreprocessJob(int iSwitch, int iSource, const CStdArray<CKivOptionPath>& includes,
                                                   int iExpanded, int iIndexMaps)
{
    CJobPreprocess* pJob = new (std::nothrow) CVelderPreprocessJob(-1);
    if (pJob == nullptr)
        return nullptr;
    pJob->Init(this, m_aPaths[iSwitch], -1);
    pJob->SetGroups(m_aPaths[iSource], includes, m_aPaths[iExpanded], m_aPaths[iIndexMaps], m_loggingOption);
    pJob->SetUp(m_languageMgr, GetPathOption(m_productionOption), true);
    AddJob(pJob);
    return pJob;
}

void CPrjVelderMigrix::AddModelJob(int iSwitch, int iSource, int iIndexMaps, const CStdArray<CStdPath>& builtins,
                                   bool bDump)
{
    CJobModel* pJob = new (std::nothrow) CVelderModelJob(-1);
    if (pJob == nullptr)
        return;
    pJob->Init(this, m_aPaths[iSwitch], -1);
    pJob->SetIo(m_pathDump, m_aPaths[iSource], iIndexMaps >= 0 ? m_aPaths[iIndexMaps] : CKivOptionPath());
    pJob->SetUp(&m_languageMgr, &m_hyperModel, builtins, false);
    // The index maps name their files as the preprocess jobs wrote them.
    pJob->SetIndexMapBase(GetPathOption(m_productionOption));
    pJob->SetDump(bDump);
    AddJob(pJob);
}

void CPrjVelderMigrix::AddConvertJob(int iSwitch, int idLanguage, CUvoConverterThread* pPrototype,
                                     const CStdString& debugging, bool bVerbose)
{
    CVelderConvertJob* pJob = new (std::nothrow) CVelderConvertJob();
    if (pJob == nullptr)
        return;
    pJob->Init(this, m_aPaths[iSwitch], -1);
    pJob->SetIo(m_pathDump, m_aPaths[PRJPATH_DUMP_CONVERSION], CKivOptionPath());
    pJob->SetConverterThread(&m_languageMgr, &m_hyperModel, pPrototype, idLanguage, true);
    // The debugging string acts on a converter's rules: without one it
    // would only be refused with a warning.
    if (pPrototype != nullptr)
        pJob->SetDebugString(debugging);
    pJob->SetVerbose(bVerbose);
    AddJob(pJob);
}

void CPrjVelderMigrix::ConfigureCobolConverter()
{
    const CKivOptionPath* p = m_aPaths;
    // Include trees are built relative to the production environment, and
    // every COBOL source folder maps onto the Java sources folder.
    m_cobolConverter.Init(GetPathOption(m_productionOption));
    CStdArray<CStdPath> sourcePrefixes;
    CStdArray<CStdPath> targetPrefixes;
    for (int i :
         {PRJPATH_COBOL_SOURCES, PRJPATH_COBOL_COPYBOOKS, PRJPATH_COBOL_DB2_COPYBOOKS, PRJPATH_COBOL_BMS_COPYBOOKS})
    {
        sourcePrefixes.Add(GetGroupPath(p[i]));
        targetPrefixes.Add(GetGroupPath(p[PRJPATH_JAVA_SOURCES]));
    }
    m_cobolConverter.SetPathPrefixes(sourcePrefixes, targetPrefixes);
    m_cobolConverter.SetConfigTablesPath(GetPathOption(p[PRJPATH_CONFIGURATION_TABLES]));
}

void CPrjVelderMigrix::CreateJobs()
{
    const CKivOptionPath* p = m_aPaths;
    LoadSettings();

    CStdArray<CKivOptionPath> cobolIncludes;
    for (int i : {PRJPATH_COBOL_COPYBOOKS, PRJPATH_COBOL_DB2_COPYBOOKS, PRJPATH_COBOL_BMS_COPYBOOKS})
        cobolIncludes.Add(p[i]);
    // Includes, Procedures, Parameters: the search order, not the tree's.
    CStdArray<CKivOptionPath> jclIncludes;
    for (int i : {PRJPATH_JCL_INCLUDES, PRJPATH_JCL_PROCEDURES, PRJPATH_JCL_PARAMETERS})
        jclIncludes.Add(p[i]);
    CStdArray<CKivOptionPath> easytrieveIncludes;
    easytrieveIncludes.Add(p[PRJPATH_EASYTRIEVE_COPYBOOKS]);
    CStdArray<CKivOptionPath> masmIncludes;
    masmIncludes.Add(p[PRJPATH_MASM_INCLUDES]);

    CStdPathArray builtinFiles;
    CStdPath builtinDir = GetPathOption(p[PRJPATH_BUILTIN_DIRECTORY]);
    if (!builtinDir.IsEmpty())
        builtinDir.ScanDir(builtinFiles, "*.cbl", CStdPath::SCAN_FILES, true);

    const bool bVerboseLinking = GetBoolOption(p[PRJPATH_VERBOSE_LINKING]);
    const bool bVerboseModelling = GetBoolOption(p[PRJPATH_VERBOSE_MODELLING]);
    const bool bVerboseConversion = GetBoolOption(p[PRJPATH_VERBOSE_CONVERSION]);
    const CStdString debugging = GetStringOption(p[PRJPATH_DEBUGGING_OPTIONS]);

    ConfigureCobolConverter();

    // The chain in its fixed order. The Easytrieve and MASM jobs have their
    // places, though no language of theirs is registered, and so have the
    // convert jobs, though no converter is part of this build: switched on,
    // each says so and does nothing. The database jobs (dump, upload,
    // enhance) come last (CreateDatabaseJobs).
    // The system copybooks of CICS (the EXEC interface block, the AID and
    // BMS constants) ship in the built-in folder: found after the project's
    // own copybook folders, so that a portfolio's own copy wins.
    if (CJobPreprocess* pCobol = AddPreprocessJob(PRJPATH_PREPROCESS_COBOL, PRJPATH_COBOL_SOURCES, cobolIncludes,
                                                  PRJPATH_COBOL_EXPANDED, PRJPATH_COBOL_INDEX_MAPS))
        pCobol->AddIncludeFolder(builtinDir);
    AddPreprocessJob(PRJPATH_PREPROCESS_EASYTRIEVE, PRJPATH_EASYTRIEVE_SOURCES, easytrieveIncludes,
                     PRJPATH_EASYTRIEVE_EXPANDED, PRJPATH_EASYTRIEVE_INDEX_MAPS);
    AddPreprocessJob(PRJPATH_PREPROCESS_MASM, PRJPATH_MASM_SOURCES, masmIncludes, PRJPATH_MASM_EXPANDED,
                     PRJPATH_MASM_INDEX_MAPS);
    // A cataloged procedure is a JCL member of its own: the members of the
    // procedure library are modelled beside the jobs (below a folder named
    // like the library's in the expanded and index-map folders), so that
    // `EXEC proc` links to the procedure and its steps to their programs.
    // The library stays an include location of the job as well.
    if (CJobPreprocess* pJcl = AddPreprocessJob(PRJPATH_PREPROCESS_JCL, PRJPATH_JCL_JOBS, jclIncludes,
                                                PRJPATH_JCL_EXPANDED, PRJPATH_JCL_INDEX_MAPS))
        pJcl->AddSourceGroup(p[PRJPATH_JCL_PROCEDURES]);
    AddPreprocessJob(PRJPATH_PREPROCESS_BMS, PRJPATH_BMS, jclIncludes, PRJPATH_BMS_EXPANDED, PRJPATH_BMS_INDEX_MAPS);

    const CStdArray<CStdPath> none;
    AddModelJob(PRJPATH_MODEL_SQL, PRJPATH_SQL, -1, none, false);
    AddModelJob(PRJPATH_MODEL_COBOL, PRJPATH_COBOL_EXPANDED, PRJPATH_COBOL_INDEX_MAPS, builtinFiles, bVerboseModelling);
    AddModelJob(PRJPATH_MODEL_EASYTRIEVE, PRJPATH_EASYTRIEVE_EXPANDED, PRJPATH_EASYTRIEVE_INDEX_MAPS, none,
                bVerboseModelling);
    AddModelJob(PRJPATH_MODEL_MASM, PRJPATH_MASM_EXPANDED, PRJPATH_MASM_INDEX_MAPS, none, false);
    AddModelJob(PRJPATH_MODEL_JCL, PRJPATH_JCL_EXPANDED, PRJPATH_JCL_INDEX_MAPS, none, false);
    AddModelJob(PRJPATH_MODEL_BMS, PRJPATH_BMS_EXPANDED, PRJPATH_BMS_INDEX_MAPS, none, false);

    if (CJobLink* pLink = new (std::nothrow) CJobLink())
    {
        pLink->Init(this, p[PRJPATH_LINK_MODELS], -1);
        pLink->SetOutput(m_pathDump);
        pLink->AddOutput(m_loggingOption);
        pLink->SetUp(&m_languageMgr, &m_hyperModel, &m_globalLinker);
        pLink->SetDump(bVerboseLinking);
        AddJob(pLink);
    }

    // The JCL and BMS converters map the files below their source folders
    // to the Java sources folder (the COBOL converter is configured with
    // the settings).
    const CStdPath productionDir = GetPathOption(m_productionOption);
    const CStdPath tablesDir = GetPathOption(p[PRJPATH_CONFIGURATION_TABLES]);
    // The JCL models are the jobs, the members of the procedure library
    // and the data-set prototype job, which the JCL preprocessor writes
    // into the expanded folder.
    CStdArray<CStdPath> javaDirs;
    CStdArray<CStdPath> jobDirs;
    for (int i : {PRJPATH_JCL_JOBS, PRJPATH_JCL_PROCEDURES, PRJPATH_JCL_EXPANDED})
    {
        jobDirs.Add(GetGroupPath(p[i]));
        javaDirs.Add(GetGroupPath(p[PRJPATH_JAVA_SOURCES]));
    }
    m_jclConverter.Init(productionDir);
    m_jclConverter.SetPathPrefixes(jobDirs, javaDirs);
    m_jclConverter.SetConfigTablesPath(tablesDir);
    CStdArray<CStdPath> bmsDirs;
    bmsDirs.Add(GetGroupPath(p[PRJPATH_BMS]));
    javaDirs.SetSize(1);
    m_bmsConverter.Init(productionDir);
    m_bmsConverter.SetPathPrefixes(bmsDirs, javaDirs);
    m_bmsConverter.SetConfigTablesPath(tablesDir);
    AddConvertJob(PRJPATH_CONVERT_COBOL, TORVA_LANGUAGE_COBOL, &m_cobolConverter, debugging, bVerboseConversion);
    AddConvertJob(PRJPATH_CONVERT_JCL, TORVA_LANGUAGE_JCL, &m_jclConverter, debugging, bVerboseConversion);
    AddConvertJob(PRJPATH_CONVERT_BMS, TORVA_LANGUAGE_BMS, &m_bmsConverter, debugging, bVerboseConversion);

    if (CJobProduce* pProduce = new (std::nothrow) CVelderProduceJob())
    {
        pProduce->Init(this, p[PRJPATH_PRODUCE_JAVA], -1);
        pProduce->AddInput(p[PRJPATH_DUMP_CONVERSION]);
        pProduce->AddOutput(p[PRJPATH_JAVA_SOURCES]);
        pProduce->SetUp(&m_languageMgr, &m_hyperModel, TORVA_LANGUAGE_JAVA);
        AddJob(pProduce);
    }

    if (CJobSpawn* pSpawn = new (std::nothrow) CJobSpawn())
    {
        pSpawn->Init(this, p[PRJPATH_PATCH_JAVA], -1);
        pSpawn->AddOutput(m_loggingOption);
        pSpawn->SetCommand(m_productionOption, GetStringOption(p[PRJPATH_PATCH_COMMAND]));
        AddJob(pSpawn);
    }

    CreateDatabaseJobs();
}

namespace {

struct SFoundKind
{
    int iGroup;
    const char* pszName;
};

const SFoundKind s_foundKinds[] = {
    {PRJPATH_COBOL_SOURCES, "COBOL programs"},
    {PRJPATH_COBOL_COPYBOOKS, "COBOL copybooks"},
    {PRJPATH_COBOL_DB2_COPYBOOKS, "COBOL DB2 copybooks"},
    {PRJPATH_COBOL_BMS_COPYBOOKS, "COBOL BMS copybooks"},
    {PRJPATH_JCL_JOBS, "JCL jobs"},
    {PRJPATH_JCL_PROCEDURES, "JCL procedures"},
    {PRJPATH_JCL_INCLUDES, "JCL includes"},
    {PRJPATH_JCL_PARAMETERS, "JCL members"},
    {PRJPATH_BMS, "BMS maps"},
    {PRJPATH_SQL, "DDL"},
};

// The tables of the analysis database whose rows the report counts. (Not
// Words: the data-set job that the JCL preprocessor writes carries the
// time of the run, so the portfolio's distinct words change from run to
// run.)
const char* const s_reportTables[] = {
    "Tbl_Sources",      "Tbl_OrgSources",   "Tbl_Objects",     "Tbl_Symbols",      "Tbl_Values",
    "Tbl_WordLocation", "Tbl_Tokens",       "Tbl_Comment",     "Tbl_DataCarriers", "Tbl_DataTransfer",
    "Tbl_SequenceList", "Tbl_CallTreeExt",  "Tbl_CallTreeInt", "Tbl_RunUnits",     "Tbl_Sql_Actions",
    "Tbl_Jcl_Jobs",     "Tbl_Jcl_Steps",    "Tbl_Jcl_DataSets", "Tbl_Jcl_PhysicalFilesCrud",
};

} // namespace

CStdString CPrjVelderMigrix::BuildRunReport()
{
    CStdString report("Run report:\n  Found:\n");
    CStdString line;
    // The dump releases the workspace when it is done; its file tells what
    // the run built.
    if (m_hyperModel.GetModelCount() == 0)
        m_hyperModel.OpenWorkspace(m_languageMgr, GetGroupPath(m_pathDump));
    for (const SFoundKind& kind : s_foundKinds)
    {
        CStdPathArray files;
        const CStdPath dir = GetGroupPath(m_aPaths[kind.iGroup]);
        if (!dir.IsEmpty() && dir.Exists())
            CollectFiles(m_aPaths[kind.iGroup], files, true);
        line.Format("    %s: %d\n", kind.pszName, files.GetSize());
        report += line;
    }

    report += "  Models:\n";
    for (const CKivJob* pJob : m_jobs)
    {
        const auto* pModelJob = dynamic_cast<const CVelderModelJob*>(pJob);
        if (pModelJob == nullptr || !pModelJob->HasRun() || pModelJob->GetInputCount() < 1)
            continue;
        const int idLanguage = m_languageMgr.GetLanguageId(GetLanguage(pModelJob->GetInput(0)));
        // A source with syntax errors keeps the model of what parsed; it is
        // counted once, as failed.
        int nBuilt = -pModelJob->GetPartialModelCount();
        for (int id = 0; id < m_hyperModel.GetModelCount(); ++id)
            nBuilt += m_hyperModel.GetModelLanguageId(id) == idLanguage ? 1 : 0;
        line.Format("    %s: %d built, %d failed\n", GetLanguageName(pModelJob->GetInput(0)).GetString(), nBuilt,
                    pModelJob->GetUnmodelledCount());
        report += line;
    }

    // The models of each language a converter ran for: converted, or failed.
    bool bConverted = false;
    for (const CKivJob* pJob : m_jobs)
    {
        const auto* pConvertJob = dynamic_cast<const CVelderConvertJob*>(pJob);
        if (pConvertJob == nullptr || !pConvertJob->HasRun())
            continue;
        const int idLanguage = pConvertJob->GetLanguageId();
        const CTorvaLanguage* pLanguage = m_languageMgr.GetLanguage(m_languageMgr.FindIndexById(idLanguage));
        const int nFailed = pConvertJob->GetFailedModels().GetSize();
        int nModels = 0;
        for (int id = 0; id < m_hyperModel.GetModelCount(); ++id)
            nModels += m_hyperModel.GetModelLanguageId(id) == idLanguage ? 1 : 0;
        report += bConverted ? "" : "  Converted:\n";
        bConverted = true;
        line.Format("    %s: %d converted, %d failed\n",
                    pLanguage != nullptr ? pLanguage->GetDisplayName().GetString() : "", nModels - nFailed, nFailed);
        report += line;
    }

    // Every reference of the linked workspace: linked (to a declaration of
    // its own or of another model) or not. A convert job has left the
    // project's hyper model on the conversion workspace (refactored copies
    // and their targets): the linked one is read from the dump folder. The
    // counts come from the workspace, which noted them when it wrote each
    // model: the report neither loads a model into it nor rewrites a file.
    CLangHyperModel linked;
    CLangHyperModel* pLinked = &m_hyperModel;
    if (bConverted)
    {
        CTorvaLanguageMgr languages;
        languages = m_languageMgr;
        if (linked.OpenWorkspace(languages, GetGroupPath(m_pathDump)))
            pLinked = &linked;
    }
    int nLinked = 0, nAcross = 0, nUnresolved = 0;
    for (int id = 0; id < pLinked->GetModelCount(); ++id)
    {
        const CTorvaHyperModel::SReferenceCounts counts = pLinked->CountModelReferences(id);
        nLinked += counts.nLinked;
        nAcross += counts.nAcross;
        nUnresolved += counts.nUnresolved;
    }
    line.Format("  Links: %d made (%d to other models), %d unresolved\n", nLinked, nAcross, nUnresolved);
    report += line;

    report += BuildDatabaseReport();
    report += "  Results:\n";
    line.Format("    Workspace: %s\n", CKivConsole::PathText(GetGroupPath(m_pathDump)).GetString());
    report += line;
    line.Format("    Logging: %s\n", CKivConsole::PathText(GetGroupPath(m_loggingOption)).GetString());
    report += line;
    return report;
}

CStdString CPrjVelderMigrix::BuildDatabaseReport()
{
    // Only what this run's upload put into the database, over its connection.
    if (!m_database.IsOpen())
        return CStdString();
    CStdString report;
    report.Format("  Database: %s (%s), rows:\n", m_strDatabaseName.GetString(),
                  m_database.GetDialectName().GetString());
    for (const char* pszTable : s_reportTables)
    {
        int nRows = 0;
        if (m_database.CountRows(pszTable, nRows))
            report.AppendFormat("    %s: %d\n", pszTable + 4, nRows);
    }
    return report;
}

void CPrjVelderMigrix::StartApplication(int nJobCount)
{
    m_bReport = false;
    CAppLoader::StartApplication(nJobCount);
    const int nState = CKivRunTimeInfo::GetShell().GetRunState();
    m_bReport = nState == CStdRunTimeInfo::Running || nState == CStdRunTimeInfo::CancelRequested;
}

void CPrjVelderMigrix::StopApplication(bool bCompleted)
{
    // Models handed over to a link job that did not write them (the run
    // failed or was cancelled before or in it) go to their files now.
    if (!m_hyperModel.WriteHandedOverModels())
        CKivRunTimeInfo::GetShell().Error("%s", m_hyperModel.GetLastError().GetString());
    m_hyperModel.SetHandOverToLink(false);
    const bool bReport = m_bReport;
    m_bReport = false;
    // Built here, where the workspace is at hand; printed by the thread that
    // waits for the run, after the run's last message.
    if (bReport && IsFromCommandLine() && !m_jobs.IsEmpty())
        SetRunReport(BuildRunReport());
    CAppLoader::StopApplication(bCompleted);
}
