#include "edition/PrjVelderMigrix.h"

#include "conversion/jcl/VelderJclJavaCrJob.h"
#include "edition/VelderCobolConverter.h"
#include "edition/VelderLanguages.h"
#include "database/JobDump.h"
#include "database/JobEnhance.h"
#include "database/JobUpload.h"
#include "edition/VelderModelJob.h"
#include "jobs/JobLink.h"
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "languages/bms/BmsLanguage.h"
#include "languages/jcl/JclLanguage.h"
#include "languages/sql/SqlLanguage.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaModel.h"
#include "platform/HostUnusableNames.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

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
    m_languageMgr.Add(CVelderJavaLanguage());
    m_languageMgr.Add(CSqlLanguage(TORVA_LANGUAGE_SQL, CStdString("Sql")));
    m_languageMgr.Add(CBmsLanguage(TORVA_LANGUAGE_BMS, CStdString("Bms")));
    SetContext(&m_databaseHyperModel, &m_database, &m_loader);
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

void CPrjVelderMigrix::CollectFixedOutputs(CKivFixedOutputArray& outputs) const
{
    CAppLoader::CollectFixedOutputs(outputs);
    // The JCL conversion writes its card files below the folder its models'
    // include trees are based on: the production environment.
    const CKivOptionPath& convertJcl = m_aPaths[PRJPATH_CONVERT_JCL];
    CStdPath folder = GetPathOption(m_productionOption);
    if (!GetBoolOption(convertJcl) || folder.IsEmpty())
        return;
    folder.AddDir(CVelderJclJavaCrJob::CARDS_FOLDER);
    SKivFixedOutput cards;
    cards.directory = folder;
    cards.name = CStdString("card files of ") + convertJcl.GetText();
    cards.jobSwitch = convertJcl;
    outputs.Add(cards);
}

bool CPrjVelderMigrix::GetJobBranch(int& iAfter, int& iFirst, int& iLast) const
{
    iAfter = iFirst = iLast = -1;
    for (int i = 0; i < m_jobs.GetSize(); ++i)
    {
        const CKivJob* pJob = m_jobs[i];
        if (dynamic_cast<const CJobLink*>(pJob) != nullptr)
            iAfter = i;
        else if (dynamic_cast<const CJobDump*>(pJob) != nullptr)
            iFirst = i;
        else if (dynamic_cast<const CJobEnhance*>(pJob) != nullptr)
            iLast = i;
    }
    // Dump, upload and enhance, one after the other, after the link.
    return iAfter >= 0 && iAfter < iFirst && iLast == iFirst + 2 &&
           dynamic_cast<const CJobUpload*>(m_jobs[iFirst + 1]) != nullptr;
}

bool CPrjVelderMigrix::PrepareDumpDirectory()
{
    // The dump of this run opens the workspace it finds then.
    m_databaseHyperModel.Reset();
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
    // The dump's workspace is the linked one; without a dump the project's
    // (after a convert job, the conversion's copy), and when the dump has
    // released it, its file tells what the run built.
    CLangHyperModel& built = m_databaseHyperModel.GetModelCount() > 0 ? m_databaseHyperModel : m_hyperModel;
    if (built.GetModelCount() == 0)
        built.OpenWorkspace(m_languageMgr, GetGroupPath(m_pathDump));
    for (const SFoundKind& kind : s_foundKinds)
    {
        CStdPathArray files;
        std::vector<std::string> unusable;
        const CStdPath dir = GetGroupPath(m_aPaths[kind.iGroup]);
        if (!dir.IsEmpty() && dir.Exists())
        {
            CollectFiles(m_aPaths[kind.iGroup], files, true);
            if (dir.IsFileNameEmpty())
                CHostUnusableNames::Collect(dir.GetDirectory(), GetSubDirectories(m_aPaths[kind.iGroup]), unusable);
        }
        line.Format("    %s: %d", kind.pszName, files.GetSize());
        report += line;
        // Entries whose names hold a backslash, each named in a warning.
        if (!unusable.empty())
            report.AppendFormat(", %d skipped (a backslash in the name)", static_cast<int>(unusable.size()));
        report += "\n";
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
        for (int id = 0; id < built.GetModelCount(); ++id)
            nBuilt += built.GetModelLanguageId(id) == idLanguage ? 1 : 0;
        line.Format("    %s: %d built, %d failed\n", GetLanguageName(pModelJob->GetInput(0)).GetString(), nBuilt,
                    pModelJob->GetUnmodelledCount());
        report += line;
    }

    // The models of each language a converter ran for: converted, or
    // failed; and once the producer ran, the files their Java was written
    // to, how many of them came out empty (a class that declares nothing)
    // and how many wrote over a file of an earlier model.
    std::unordered_map<std::string, const CJobProduce::SProducedModel*> produced;
    bool bProduced = false;
    for (const CKivJob* pJob : m_jobs)
    {
        const auto* pProduceJob = dynamic_cast<const CVelderProduceJob*>(pJob);
        if (pProduceJob == nullptr || !pProduceJob->HasRun())
            continue;
        bProduced = true;
        for (const CJobProduce::SProducedModel& model : pProduceJob->GetProducedModels())
            produced[model.model.GetPath().Str()] = &model;
    }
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
        for (int id = 0; id < built.GetModelCount(); ++id)
            nModels += built.GetModelLanguageId(id) == idLanguage ? 1 : 0;
        report += bConverted ? "" : "  Converted:\n";
        bConverted = true;
        line.Format("    %s: %d converted, %d failed",
                    pLanguage != nullptr ? pLanguage->GetDisplayName().GetString() : "", nModels - nFailed, nFailed);
        report += line;
        if (bProduced)
        {
            int nFiles = 0, nEmpty = 0, nWrittenOver = 0;
            for (const CStdPath& target : pConvertJob->GetTargetModels())
            {
                const auto it = produced.find(target.GetPath().Str());
                if (it == produced.end())
                    continue;
                nFiles += it->second->nFiles;
                nEmpty += it->second->nEmpty;
                nWrittenOver += it->second->nWrittenOver;
            }
            report.AppendFormat(", %d files written, %d empty", nFiles, nEmpty);
            if (nWrittenOver > 0)
                report.AppendFormat(", %d written over", nWrittenOver);
        }
        report += "\n";
    }

    // Every reference of the linked workspace: linked (to a declaration of
    // its own or of another model) or not. A convert job has left the
    // project's hyper model on the conversion workspace (refactored copies
    // and their targets): the linked one is read from the dump folder. The
    // counts come from the workspace, which noted them when it wrote each
    // model: the report neither loads a model into it nor rewrites a file.
    CLangHyperModel linked;
    CLangHyperModel* pLinked = &built;
    if (bConverted && pLinked == &m_hyperModel)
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

    report += BuildMissingIncludesReport();
    report += BuildDatabaseReport();
    report += "  Results:\n";
    line.Format("    Workspace: %s\n", CKivConsole::PathText(GetGroupPath(m_pathDump)).GetString());
    report += line;
    line.Format("    Logging: %s\n", CKivConsole::PathText(GetGroupPath(m_loggingOption)).GetString());
    report += line;
    return report;
}

CStdString CPrjVelderMigrix::BuildMissingIncludesReport() const
{
    // A copybook missing from hundreds of programs names the first few.
    constexpr int kNamedSources = 10;
    CStdString report;
    for (const CKivJob* pJob : m_jobs)
    {
        const auto* pPreprocess = dynamic_cast<const CJobPreprocess*>(pJob);
        if (pPreprocess == nullptr || pPreprocess->GetMissingCount() == 0)
            continue;
        if (report.IsEmpty())
            report = "  Missing includes (add them to an include folder):\n";
        const CStdString language = GetLanguageName(pPreprocess->GetInput(0));
        const CJobPreprocess::CIncludeSet& missing = pPreprocess->GetMissing();
        for (int i = 0; i < missing.GetSize(); ++i)
        {
            const CStdString name = missing.GetSortedAt(i);
            const CStdString::CStringArray sources = pPreprocess->GetMissingSources(name);
            report.AppendFormat("    %s: %s (in ", language.GetString(), name.GetString());
            for (int s = 0; s < sources.GetSize() && s < kNamedSources; ++s)
                report.AppendFormat("%s%s", s == 0 ? "" : ", ", sources[s].GetString());
            if (sources.GetSize() > kNamedSources)
                report.AppendFormat(" and %d more", sources.GetSize() - kNamedSources);
            report += ")\n";
        }
    }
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
