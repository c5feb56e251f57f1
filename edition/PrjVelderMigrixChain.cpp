// CPrjVelderMigrix: the job chain of a run, one job per row of the chain
// table (edition/VelderJobChain.h), and the converter prototypes the
// convert jobs clone.
#include "edition/PrjVelderMigrix.h"

#include "edition/VelderJobChain.h"
#include "edition/VelderModelJob.h"
#include "jobs/JobLink.h"
#include "jobs/JobSpawn.h"
#include "model/hyper/TorvaLanguage.h"

#include <initializer_list>
#include <new>

void CPrjVelderMigrix::CreateJobs()
{
    LoadSettings();
    const SChainSettings settings = ReadChainSettings();
    ConfigureConverters();
    for (const SVelderChainStep& step : VelderJobChain())
        AddChainJob(step, settings);
}

CPrjVelderMigrix::SChainSettings CPrjVelderMigrix::ReadChainSettings() const
{
    const CKivOptionPath* p = m_aPaths;
    SChainSettings settings;
    settings.builtinDir = GetPathOption(p[PRJPATH_BUILTIN_DIRECTORY]);
    if (!settings.builtinDir.IsEmpty())
        settings.builtinDir.ScanDir(settings.builtinFiles, "*.cbl", CStdPath::SCAN_FILES, true);
    settings.bVerboseModelling = GetBoolOption(p[PRJPATH_VERBOSE_MODELLING]);
    settings.bVerboseLinking = GetBoolOption(p[PRJPATH_VERBOSE_LINKING]);
    settings.bVerboseConversion = GetBoolOption(p[PRJPATH_VERBOSE_CONVERSION]);
    settings.debugging = GetStringOption(p[PRJPATH_DEBUGGING_OPTIONS]);
    return settings;
}

void CPrjVelderMigrix::AddChainJob(const SVelderChainStep& step, const SChainSettings& settings)
{
    switch (step.kind)
    {
    case EVelderChainJob::Preprocess:
        AddPreprocessJob(step, settings);
        break;
    case EVelderChainJob::Model:
        AddModelJob(step, settings);
        break;
    case EVelderChainJob::Link:
        AddLinkJob(step, settings.bVerboseLinking);
        break;
    case EVelderChainJob::Convert:
        AddConvertJob(step, settings.debugging, settings.bVerboseConversion);
        break;
    case EVelderChainJob::Produce:
        AddProduceJob(step);
        break;
    case EVelderChainJob::Patch:
        AddPatchJob(step);
        break;
    case EVelderChainJob::Dump:
        AddDumpJob();
        break;
    case EVelderChainJob::Upload:
        AddUploadJob();
        break;
    case EVelderChainJob::Enhance:
        AddEnhanceJob();
        break;
    }
}

// The source group, its include groups in the row's order, and the
// expanded, index-map and logging outputs.
void CPrjVelderMigrix::AddPreprocessJob(const SVelderChainStep& step, const SChainSettings& settings)
{
    CJobPreprocess* pJob = new (std::nothrow) CVelderPreprocessJob(-1);
    if (pJob == nullptr)
        return;
    CStdArray<CKivOptionPath> includes;
    for (int iInclude : step.aiIncludes)
    {
        if (iInclude >= 0)
            includes.Add(m_aPaths[iInclude]);
    }
    pJob->Init(this, m_aPaths[step.iSwitch], -1);
    pJob->SetGroups(m_aPaths[step.iSource], includes, m_aPaths[step.iExpanded], m_aPaths[step.iIndexMaps],
                    m_loggingOption);
    pJob->SetUp(m_languageMgr, GetPathOption(m_productionOption), true);
    if ((step.nExtras & VELDER_CHAIN_BUILTIN_COPYBOOKS) != 0)
        pJob->AddIncludeFolder(settings.builtinDir);
    // The procedure library stays an include location of the jobs as well;
    // its members are written below a folder named like the library's.
    if ((step.nExtras & VELDER_CHAIN_PROCEDURES_AS_SOURCES) != 0)
        pJob->AddSourceGroup(m_aPaths[PRJPATH_JCL_PROCEDURES]);
    AddJob(pJob);
}

// The sources of the row (and their index maps) into the workspace.
void CPrjVelderMigrix::AddModelJob(const SVelderChainStep& step, const SChainSettings& settings)
{
    CJobModel* pJob = new (std::nothrow) CVelderModelJob(-1);
    if (pJob == nullptr)
        return;
    static const CStdArray<CStdPath> none;
    const bool bBuiltins = (step.nExtras & VELDER_CHAIN_BUILTIN_PROGRAMS) != 0;
    pJob->Init(this, m_aPaths[step.iSwitch], -1);
    pJob->SetIo(m_pathDump, m_aPaths[step.iSource],
                step.iIndexMaps >= 0 ? m_aPaths[step.iIndexMaps] : CKivOptionPath());
    pJob->SetUp(&m_languageMgr, &m_hyperModel, bBuiltins ? settings.builtinFiles : none, false);
    // The index maps name their files as the preprocess jobs wrote them.
    pJob->SetIndexMapBase(GetPathOption(m_productionOption));
    pJob->SetDump((step.nExtras & VELDER_CHAIN_VERBOSE_MODELLING) != 0 && settings.bVerboseModelling);
    AddJob(pJob);
}

void CPrjVelderMigrix::AddLinkJob(const SVelderChainStep& step, bool bVerbose)
{
    CJobLink* pJob = new (std::nothrow) CJobLink();
    if (pJob == nullptr)
        return;
    pJob->Init(this, m_aPaths[step.iSwitch], -1);
    pJob->SetOutput(m_pathDump);
    pJob->AddOutput(m_loggingOption);
    pJob->SetUp(&m_languageMgr, &m_hyperModel, &m_globalLinker);
    pJob->SetDump(bVerbose);
    AddJob(pJob);
}

// From the dump folder into the conversion folder with the converter
// prototype of the row's language, models in path order.
void CPrjVelderMigrix::AddConvertJob(const SVelderChainStep& step, const CStdString& debugging, bool bVerbose)
{
    CVelderConvertJob* pJob = new (std::nothrow) CVelderConvertJob();
    if (pJob == nullptr)
        return;
    CUvoConverterThread* pPrototype = GetConverter(step.idLanguage);
    pJob->Init(this, m_aPaths[step.iSwitch], -1);
    pJob->SetIo(m_pathDump, m_aPaths[PRJPATH_DUMP_CONVERSION], CKivOptionPath());
    pJob->SetConverterThread(&m_languageMgr, &m_hyperModel, pPrototype, step.idLanguage, true);
    // The debugging string acts on a converter's rules: without one it
    // would only be refused with a warning.
    if (pPrototype != nullptr)
        pJob->SetDebugString(debugging);
    pJob->SetVerbose(bVerbose);
    AddJob(pJob);
}

void CPrjVelderMigrix::AddProduceJob(const SVelderChainStep& step)
{
    CJobProduce* pJob = new (std::nothrow) CVelderProduceJob();
    if (pJob == nullptr)
        return;
    pJob->Init(this, m_aPaths[step.iSwitch], -1);
    pJob->AddInput(m_aPaths[PRJPATH_DUMP_CONVERSION]);
    pJob->AddOutput(m_aPaths[PRJPATH_JAVA_SOURCES]);
    pJob->SetUp(&m_languageMgr, &m_hyperModel, TORVA_LANGUAGE_JAVA);
    AddJob(pJob);
}

void CPrjVelderMigrix::AddPatchJob(const SVelderChainStep& step)
{
    CJobSpawn* pJob = new (std::nothrow) CJobSpawn();
    if (pJob == nullptr)
        return;
    pJob->Init(this, m_aPaths[step.iSwitch], -1);
    pJob->AddOutput(m_loggingOption);
    pJob->SetCommand(m_productionOption, GetStringOption(m_aPaths[PRJPATH_PATCH_COMMAND]));
    AddJob(pJob);
}

CUvoConverterThread* CPrjVelderMigrix::GetConverter(int idLanguage)
{
    switch (idLanguage)
    {
    case TORVA_LANGUAGE_COBOL:
        return &m_cobolConverter;
    case TORVA_LANGUAGE_JCL:
        return &m_jclConverter;
    case TORVA_LANGUAGE_BMS:
        return &m_bmsConverter;
    default:
        return nullptr;
    }
}

// Each converter maps the files below its source folders onto the Java
// sources folder and reads the configuration tables; include trees are
// built relative to the production environment.
void CPrjVelderMigrix::ConfigureConverters()
{
    const CKivOptionPath* p = m_aPaths;
    const CStdPath productionDir = GetPathOption(m_productionOption);
    const CStdPath tablesDir = GetPathOption(p[PRJPATH_CONFIGURATION_TABLES]);
    const CStdPath javaDir = GetGroupPath(p[PRJPATH_JAVA_SOURCES]);
    auto configure = [&](auto& converter, std::initializer_list<int> sourceGroups) {
        CStdArray<CStdPath> sourcePrefixes;
        CStdArray<CStdPath> targetPrefixes;
        for (int i : sourceGroups)
        {
            sourcePrefixes.Add(GetGroupPath(p[i]));
            targetPrefixes.Add(javaDir);
        }
        converter.Init(productionDir);
        converter.SetPathPrefixes(sourcePrefixes, targetPrefixes);
        converter.SetConfigTablesPath(tablesDir);
    };
    configure(m_cobolConverter, {PRJPATH_COBOL_SOURCES, PRJPATH_COBOL_COPYBOOKS, PRJPATH_COBOL_DB2_COPYBOOKS,
                                 PRJPATH_COBOL_BMS_COPYBOOKS});
    // The JCL models are the jobs, the members of the procedure library and
    // the data-set prototype job, which the JCL preprocessor writes into
    // the expanded folder.
    configure(m_jclConverter, {PRJPATH_JCL_JOBS, PRJPATH_JCL_PROCEDURES, PRJPATH_JCL_EXPANDED});
    m_jclConverter.SetProcedureLibrary(GetGroupPath(p[PRJPATH_JCL_PROCEDURES]));
    configure(m_bmsConverter, {PRJPATH_BMS});
}
