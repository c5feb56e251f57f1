/*
 * Wraps four pipeline jobs so that a missing language, grammar, workspace or converter ends in a
 * message and a result chosen here. Each Execute tests its precondition first and enters the base
 * job only when it holds. The model, produce and convert jobs set m_bRan on every call, so HasRun
 * describes the latest one.
 */
#include "edition/VelderModelJob.h"

#include "edition/VelderLanguages.h"
#include "project/AppProject.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

// The preprocess and the model job read their sources from the same slot.
static_assert(CJobPreprocess::INPUT_SOURCES == CJobModel::INPUT_SOURCES, "one source slot");

bool NoLanguageWarned(const CKivJob& job)
{
    const CKivOptionPath source = job.GetInput(CJobModel::INPUT_SOURCES);
    // An empty source is not reported here; false lets the calling job carry on. Language id 0
    // already counts as a language.
    if (source.IsEmpty() || job.GetLanguageId(source) >= 0)
        return false;
    const auto* pProject = dynamic_cast<const CAppProject*>(job.GetProject());
    // The id picks the warning: 21 gives the one naming Easytrieve, an id without a name here,
    // such as 5, the one with the bare number, and -1 the one that names the source option.
    const int idLanguage = pProject != nullptr ? pProject->GetUnregisteredLanguageId(source) : -1;
    const CStdString name = job.GetName();
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const char* pszLanguage = VelderUnregisteredLanguageName(idLanguage);
    if (*pszLanguage != '\0')
        store.Warning("%s: no language %s (id %d) is registered; the job does nothing.", name.GetString(), pszLanguage,
                      idLanguage);
    else if (idLanguage >= 0)
        store.Warning("%s: no language with id %d is registered; the job does nothing.", name.GetString(), idLanguage);
    else
        store.Warning("%s: '%s' has no language; the job does nothing.", name.GetString(),
                      job.GetOptionName(source).GetString());
    return true;
}

int CVelderPreprocessJob::Execute()
{
    return NoLanguageWarned(*this) ? KIVJOB_NOT_RUN : CJobPreprocess::Execute();
}

// Empty also when there is no source input, so Execute then goes on to the base job. The token
// file is tested first; if both files are missing, only that one is named.
CStdPath CVelderModelJob::FindMissingGrammarFile() const
{
    if (GetInputCount() <= INPUT_SOURCES)
        return CStdPath();
    const CStdPath tokens = GetParserFile(GetInput(INPUT_SOURCES));
    if (tokens.IsEmpty())
        return CStdPath();
    if (!tokens.Exists())
        return tokens;
    // The BNF path is the token path with its extension swapped, X.xml to X.bnf, so both must
    // share a folder and title.
    CStdPath bnf(tokens);
    bnf.SetExtension("bnf");
    return bnf.Exists() ? CStdPath() : bnf;
}

int CVelderModelJob::Execute()
{
    // Reset before the early return, or a skipped job would still show the previous run's state.
    m_bRan = false;
    m_nNoGrammar = 0;
    if (NoLanguageWarned(*this))
        return KIVJOB_NOT_RUN;
    // Set before the grammar test: a job stopped by a missing grammar returns KIVJOB_NOT_RUN, yet
    // HasRun is true.
    m_bRan = true;
    const CStdPath missing = FindMissingGrammarFile();
    if (missing.IsEmpty())
    {
        // Sources that failed to parse are errors of the run (its exit code
        // says so) but do not stop the chain: the other languages are still
        // modelled and every model, a partial one too, is linked.
        const int nResult = CJobModel::Execute();
        return nResult == KIVJOB_ERROR && HasOnlyFileFailures() ? KIVJOB_SUCCESS : nResult;
    }
    CStdPathArray files;
    CollectInputFiles(GetInput(INPUT_SOURCES), files, true);
    // Feeds GetUnmodelledCount, which adds these files to the failed ones.
    m_nNoGrammar = files.GetSize();
    CKivRunTimeInfo::GetShell().Error("Grammar file '%s' does not exist: %d %s source(s) are not modelled!",
                                      CKivConsole::PathText(missing).GetString(), files.GetSize(),
                                      GetLanguageName(GetInput(INPUT_SOURCES)).GetString());
    return KIVJOB_NOT_RUN;
}

int CVelderProduceJob::Execute()
{
    m_bRan = false;
    if (GetInputCount() > INPUT_WORKSPACE && !GetGroupPath(GetInput(INPUT_WORKSPACE)).Exists())
    {
        CKivRunTimeInfo::GetShell().Warning("No converted models in '%s': nothing to produce!",
                                            CKivConsole::PathText(GetGroupPath(GetInput(INPUT_WORKSPACE))).GetString());
        // Success with m_bRan still false; HasRun tells this apart from a real production.
        return KIVJOB_SUCCESS;
    }
    m_bRan = true;
    return CJobProduce::Execute();
}

int CVelderConvertJob::Check()
{
    // Without a converter only the switch is looked at: the job's own
    // checks would stop the chain for a converter that is not there.
    return HasConverter() ? CJobConvert::Check() : CKivJob::Check();
}

int CVelderConvertJob::Execute()
{
    m_bRan = HasConverter();
    if (HasConverter())
        return CJobConvert::Execute();
    CStdString language;
    if (CTorvaLanguageMgr* pLanguages = GetLanguageMgr())
    {
        if (const CTorvaLanguage* pLanguage = pLanguages->GetLanguage(pLanguages->FindIndexById(GetLanguageId())))
            language = pLanguage->GetDisplayName();
    }
    // Still empty without a language manager or when the id finds no language; id 32 would then
    // read "language 32".
    if (language.IsEmpty())
        language.Format("language %d", GetLanguageId());
    CKivRunTimeInfo::GetShell().Warning("%s: this build has no converter for %s; the job does nothing.",
                                        GetName().GetString(), language.GetString());
    return KIVJOB_NOT_RUN;
}
