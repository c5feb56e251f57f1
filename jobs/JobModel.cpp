/*
 * Builds models from source or XML files on a pool of workers and registers them in the workspace
 * of a hyper model. CJobModel::Execute fills a prototype worker and runs the queue; a worker takes
 * a path, parses it, checks the model and commits it under its turn number. Commits wait in a map
 * until their turn comes, so registration follows the turns whichever worker ends first. Model
 * files are mostly written outside the workspace lock. Afterwards symbols of XML models are linked
 * and the workspace is saved. m_lock guards the workspace, m_pendingLock the waiting commits and
 * queued writes.
 */
#include "jobs/JobModel.h"

#include "base/StdPathBelow.h"
#include "model/lang/LangLanguage.h"
#include "model/lang/LangSourceError.h"
#include "model/lang/LangSyntaxError.h"
#include "preprocessor/QuarnIndexMap.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"
#include "base/StdTelemetry.h"
#include "base/StdTextFile.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>

namespace {

constexpr int kLanguageReadsItself = 62; // a language whose model reads its file itself

void ReportUnreadable(CKivRunTimeInfo& store, const CStdPath& path)
{
    const CStdString host = path.GetHostText();
    store.Error("Could not parse '%s': %s\n", host.GetString(),
                CStdString::StdFormat("Could not read source file '%s'!", host.GetString()).GetString());
}

// The index map of a source at the relative path below the source folder:
// the same place below the index-map folder, with the extension "ixm".
CStdPath IndexMapPathOf(const CStdPath& indexMapDir, const CStdPath& relative)
{
    CStdPath path = indexMapDir + relative;
    // For a source at sub\a.cbl the result is sub\a.ixm below indexMapDir; whether that file
    // exists is left to the callers.
    path.SetExtension("ixm");
    return path;
}

} // namespace

// ============================================================================
// CJobModelThread
// ============================================================================

CJobModelThread::~CJobModelThread()
{
    // The wait has to be here: by the time the base class destructor runs, the parser, languages
    // and tables that Run works on are already destroyed.
    Wait();
}

void CJobModelThread::Reset()
{
    CStdThread::Reset();
    m_bVerbose = false;
    m_nParseFailures = 0;
    m_nPartialModels = 0;
    m_nTreated = 0;
    m_loggingDir.Clear();
}

CStdThread* CJobModelThread::Clone() const
{
    auto* pCopy = new CJobModelThread();
    pCopy->m_bXmlInput = m_bXmlInput;
    pCopy->m_bVerbose = m_bVerbose;
    pCopy->m_nLanguage = m_nLanguage;
    pCopy->m_baseDir = m_baseDir;
    pCopy->m_loggingDir = m_loggingDir;
    pCopy->m_sourceDir = m_sourceDir;
    pCopy->m_indexMapDir = m_indexMapDir;
    pCopy->m_indexMapBase = m_indexMapBase;
    pCopy->m_pJobParser = m_pJobParser;
    // The job's parser is shared by pointer, and each worker copies it in Run on its own thread;
    // only without one is the parser copied here. Counters, the current model and the symbol
    // records are not carried over. A new setting must be added to this list to reach the workers.
    if (!m_pJobParser)
        pCopy->m_parser = m_parser;
    pCopy->m_languages = m_languages;
    pCopy->m_mdlCommand = m_mdlCommand;
    pCopy->m_interpreter = m_interpreter;
    pCopy->m_pInfo = m_pInfo;
    pCopy->m_pJob = m_pJob;
    pCopy->m_pQueue = m_pQueue;
    return pCopy;
}

CKivRunTimeInfo& CJobModelThread::GetStore() const
{
    return m_pInfo != nullptr ? *m_pInfo : CKivRunTimeInfo::GetShell();
}

uint32_t CJobModelThread::Run()
{
    CKivRunTimeInfo& store = GetStore();
    // ParsePlain and ParseRecovering work on m_parser, so each worker fills it with a copy of its
    // own instead of parsing with the one the workers share.
    if (m_pJobParser)
        m_parser = *m_pJobParser;
    CTorvaLanguage* pLanguage = m_languages.GetLanguage(m_nLanguage);
    if (dynamic_cast<CLangLanguage*>(pLanguage) == nullptr)
    {
        store.Error("Language should be derived from CLangLanguage!");
        return 0;
    }
    CTorvaModel* pCreated = pLanguage->CreateModel();
    m_pModel = dynamic_cast<CLangModel*>(pCreated);
    if (m_pModel == nullptr)
    {
        store.Error("Model should be derived from CLangModel!");
        pLanguage->DeleteModel(pCreated);
        return 0;
    }
    if (m_baseDir.IsEmpty())
    {
        store.Error("Model job has no valid base path!");
        pLanguage->DeleteModel(m_pModel);
        m_pModel = nullptr;
        return 0;
    }
    // Without a logging directory there is no telemetry (it would land in
    // the current directory). Each model job of a run writes the table of
    // its language ("model-cobol-0.csv"), so the rows of one job survive the
    // next.
    std::optional<CStdTelemetry> telemetry;
    if (!m_loggingDir.IsEmpty())
        telemetry.emplace(GetThreadNr(), m_loggingDir,
                          CStdString(TELEMETRY_TABLE) + "-" +
                              m_languages.GetFileTag(m_languages.GetLanguageId(m_nLanguage)),
                          "ModelName");
    CStdPath path;
    for (;;)
    {
        // The wait for room comes before a turn is taken: a worker that waits here holds no turn,
        // so the model that is next in line cannot be stuck behind a waiting worker.
        if (m_pJob != nullptr)
            m_pJob->WaitForRoom(GetThreadNr());
        if (m_pQueue == nullptr || !m_pQueue->TakeNext(path, &m_nItem, &m_nTurn))
            break;
        // A turn taken but not committed leaves a gap that later turns wait behind. That is
        // accepted on a cancel, as Execute then drops what is pending.
        if (store.IsCancelRequested())
            break;
        if (telemetry)
            telemetry->m_timer.Restart();
        ProcessFile(path);
        if (telemetry)
        {
            telemetry->m_timer.Stop();
            // m_strStepName was set by Commit, which each path through ProcessFile reaches.
            telemetry->AddStep(m_strStepName);
        }
        ++m_nTreated;
    }
    // Must follow the last commit: from here on, files of this worker's models are written by
    // whoever registers them.
    if (m_pJob != nullptr)
        m_pJob->FinishWorker(GetThreadNr());
    pLanguage->DeleteModel(m_pModel);
    m_pModel = nullptr;
    return 1;
}

// Fills the worker's model in one of four ways (XML reader, a language that reads its file itself,
// parser with recovery, plain parser), then checks and commits it. Each return is preceded by
// exactly one Commit, with false when there is no model, because RegisterReady goes by consecutive
// turns and would stop at one that does not arrive.
void CJobModelThread::ProcessFile(const CStdPath& path)
{
    CKivRunTimeInfo& store = GetStore();
    store.AddFile(path);
    CLangModel& model = *m_pModel;
    model.GetMdlCommand() = m_mdlCommand;
    if (m_bVerbose)
    {
        CStdPath dir(m_loggingDir);
        dir.AddDir("Modelling");
        dir.AddDir(path.GetFileName());
        dir.CreateDir();
        model.SetLogSink(CLogWriter(&model, dir));
    }
    else
    {
        model.SetLogSink(CTorvaModel::CLogSink());
    }
    const CStdString fullPath = path.GetPath();
    const CStdString hostPath = path.GetHostText();
    const int languageId = m_languages.GetLanguageId(m_nLanguage);
    // Compared again at the end, since a parse with recovery raises the count yet still delivers a
    // tree. If the count was 2 here and is 3 at the end, the committed model is counted as partial
    // as well as failed.
    const int nFailuresBefore = m_nParseFailures;
    if (m_bXmlInput)
    {
        CTorvaXmlModelReader reader(m_parser.GetTokenizer().GetDefinitions(), m_nLanguage);
        if (!reader.Read(m_baseDir, path, model))
        {
            store.Error("%s", reader.GetError().GetString());
            Commit(false);
            return;
        }
        // The records name the list item; the job maps it to the model id.
        for (CTorvaXmlId id : reader.GetDeclarations())
        {
            id.idModel = m_nItem;
            m_aDefinitions.Add(id);
        }
        for (CTorvaXmlId id : reader.GetUnresolvedReferences())
        {
            id.idModel = m_nItem;
            m_aUnresolved.Add(id);
        }
    }
    else if (languageId == kLanguageReadsItself)
    {
        model.CreateFromParser(CRumaParseTree(), m_nLanguage, fullPath, true);
        if (model.GetRoot() < 0)
        {
            Commit(false);
            return;
        }
    }
    else if (const auto* pLanguage = dynamic_cast<const CLangLanguage*>(m_languages.GetLanguage(m_nLanguage));
             pLanguage != nullptr && pLanguage->HasParseRecovery())
    {
        CRumaParseTree tree;
        // False means the file could not be read. Syntax errors give true and a tree of what
        // parsed, which may still lack a root and is tested next.
        if (!ParseRecovering(*pLanguage, path, tree))
        {
            Commit(false);
            return;
        }
        if (tree.GetRoot() < 0)
        {
            store.Warning("Parse tree is empty '%s'!\n", hostPath.GetString());
            Commit(false);
            return;
        }
        model.CreateFromParser(tree, m_nLanguage, fullPath, true);
    }
    else
    {
        CRumaParseTree tree;
        if (!ParsePlain(path, tree))
        {
            // ParsePlain leaves the count to its caller, whereas ParseRecovering raises it itself;
            // counting in both places would count the file twice.
            ++m_nParseFailures;
            Commit(false);
            return;
        }
        if (tree.GetRoot() < 0)
        {
            store.Warning("Parse tree is empty '%s'!\n", hostPath.GetString());
            Commit(false);
            return;
        }
        model.CreateFromParser(tree, m_nLanguage, fullPath, true);
    }
    // The model knows its index map from the start: an error its sizing
    // finds in a copybook is named at the copybook's own line.
    const CStdPath mapPath = m_bXmlInput ? CStdPath() : IndexMapPathFor(path);
    if (!mapPath.IsEmpty())
    {
        model.SetIndexMapPath(mapPath);
        model.GetIncludeTree().SetBaseDir(m_indexMapBase);
    }
    if (model.GetTooDeepObject() != -1)
    {
        // Every later stage walks the model's depth: a source nested past
        // the bound is given up whole, as a COPY nest past its own is.
        ReportSourceError(model, model.GetTooDeepObject(),
                          CStdString::StdFormat("Statements and expressions nest more than %d levels deep here; "
                                                "the source is not modelled",
                                                CTorvaModel::MAX_DEPTH));
        ++m_nParseFailures;
        Commit(false);
        return;
    }
    model.OnModelCreated(m_languages);
    CheckConsistency();
    // A model that fails validation is reported and still committed. So is one with consistency
    // errors, as the result of CheckConsistency is not used here.
    if (m_interpreter.IsReady() && !m_interpreter.Validate(&model))
    {
        store.Error("Model is not valid: '%s'!", hostPath.GetString());
        store.Notify("%s", m_interpreter.GetMessage().GetString());
    }
    if (m_nParseFailures > nFailuresBefore)
        ++m_nPartialModels;
    Commit(true);
}

bool CJobModelThread::ParseRecovering(const CLangLanguage& language, const CStdPath& path, CRumaParseTree& tree)
{
    CKivRunTimeInfo& store = GetStore();
    const CStdString fullPath = path.GetPath();
    CStdTextFile file;
    if (!file.ReadFile(fullPath))
    {
        ReportUnreadable(store, path);
        ++m_nParseFailures;
        return false;
    }
    CStdArray<CStdString> errors;
    if (language.ParseRecovering(m_parser, file.GetText(), fullPath, nullptr, tree, errors))
        return true;
    // Errors are named through the program's index map; it is read only for
    // a file with errors, which is parsed again with it.
    CQuarnIndexMap map;
    if (LoadIndexMap(path, map))
        language.ParseRecovering(m_parser, file.GetText(), fullPath, &map, tree, errors);
    for (const CStdString& error : errors)
        store.Error("%s", error.GetString());
    if (tree.GetRoot() >= 0)
        store.Notify("'%s': %d syntax error(s); the model holds what parsed.", path.GetHostText().GetString(),
                     errors.GetSize());
    // Counts the file once however many errors it has, and returns true so that the caller can
    // still build a model from the tree.
    ++m_nParseFailures;
    return true;
}

bool CJobModelThread::ParsePlain(const CStdPath& path, CRumaParseTree& tree)
{
    CKivRunTimeInfo& store = GetStore();
    CStdTextFile file;
    if (!file.ReadFile(path.GetPath()))
    {
        ReportUnreadable(store, path);
        return false;
    }
    if (m_parser.Parse(file.GetText()))
    {
        m_parser.TakeParseTree(tree);
        return true;
    }
    CQuarnIndexMap map;
    // The map is imported only after a parse has failed, so a file without errors does not pay for
    // it. Without a map the error is located with a null pointer in its place.
    const bool bMap = LoadIndexMap(path, map);
    SLangSyntaxError error;
    LocateSyntaxError(m_parser, path.GetPath().Str(), file.GetText(), bMap ? &map : nullptr, error);
    store.Error("%s", error.Format().c_str());
    return false;
}

CStdPath CJobModelThread::IndexMapPathFor(const CStdPath& path) const
{
    if (m_indexMapDir.IsEmpty())
        return CStdPath();
    CStdPath relative(path);
    // A source outside the source folder has no counterpart below the index-map folder, so it gets
    // an empty path, which the callers take as no map.
    if (!relative.MakeRelative(m_sourceDir) || relative.GetPath().StartsWith(".."))
        return CStdPath();
    const CStdPath mapPath = IndexMapPathOf(m_indexMapDir, relative);
    return mapPath.Exists() ? mapPath : CStdPath();
}

bool CJobModelThread::LoadIndexMap(const CStdPath& path, CQuarnIndexMap& map)
{
    const CStdPath mapPath = IndexMapPathFor(path);
    if (mapPath.IsEmpty())
        return false;
    map.SetBasePath(m_indexMapBase);
    if (map.Import(mapPath))
        return true;
    CKivRunTimeInfo& store = GetStore();
    store.Warning("Could not read index map '%s': %s", mapPath.GetHostText().GetString(), map.GetMessage().GetString());
    return false;
}

void CJobModelThread::Commit(bool bModel)
{
    // Taken first, because after the hand-over m_pModel is a fresh model that knows nothing of
    // this file.
    m_strStepName = m_pModel->GetSourceFileName();
    // The step log writes for this worker only.
    m_pModel->SetLogSink(CTorvaModel::CLogSink());
    if (m_pJob == nullptr)
        return;
    CLangModel* pGiven = nullptr;
    if (bModel)
    {
        // The interpreter keeps no pointer to a model the job may free.
        m_interpreter.SetModel(nullptr);
        // Once committed, the model may be registered, written and deleted by another worker at
        // any moment. This worker therefore goes on with a newly created model and must not touch
        // the old pointer again. If no fresh model of the right type can be had, a clone is given
        // away and m_pModel stays.
        CTorvaModel* pCreated = m_languages.GetLanguage(m_nLanguage)->CreateModel();
        if (auto* pFresh = dynamic_cast<CLangModel*>(pCreated))
        {
            pGiven = m_pModel;
            m_pModel = pFresh;
        }
        else
        {
            delete pCreated;
            pGiven = static_cast<CLangModel*>(m_pModel->Clone());
        }
    }
    m_pJob->CommitModel(pGiven, m_nTurn, m_nItem, GetThreadNr());
}

bool CJobModelThread::CheckConsistency()
{
    CKivRunTimeInfo& store = GetStore();
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray objects;
    CTorvaModel::CStringArray messages;
    const bool bConsistent = m_pModel->IsConsistent(fatal, objects, messages);
    const CStdString name = m_pModel->GetSourceFileName();
    // The three arrays belong together by index, but messages sets the length. A message without
    // an object is shown with -1, and one without a fatal flag becomes a warning.
    for (int i = 0; i < messages.GetSize(); ++i)
    {
        const CStdString text = CStdString::StdFormat("JobModelThread: Model %s: %d: %s\n", name.GetString(),
                                                      i < objects.GetSize() ? objects[i] : -1, messages[i].GetString());
        if (i < fatal.GetSize() && fatal[i])
            store.Error("%s", text.GetString());
        else
            store.Warning("%s", text.GetString());
    }
    if (!messages.IsEmpty())
        store.Auto("JobModelThread: Model %s contained %d consistency errors.", name.GetString(), messages.GetSize());
    return bConsistent;
}

// ============================================================================
// CLogWriter
// ============================================================================

void CLogWriter::operator()(const CStdString& step)
{
    // The step name becomes part of a file name, so separators and colons are replaced: with the
    // counter at 7, the step "a/b:c" is written to "007 - a_b_c.txt".
    std::string name = step.Str();
    for (char& c : name)
    {
        if (c == '\\' || c == '/' || c == ':')
            c = '_';
    }
    CStdPath file(m_directory);
    file.SetFileName(CStdString::StdFormat("%03d - %s.txt", m_nCounter, name.c_str()));
    ++m_nCounter;
    if (m_pModel == nullptr)
        return;
    CStdTextFile text;
    text.SetText(m_pModel->CheckConsistency(-1));
    if (!text.Write(file))
        CKivRunTimeInfo::GetShell().Warning("Could not write '%s'!", file.GetHostText().GetString());
}

// ============================================================================
// CJobModel
// ============================================================================

CJobModel::CJobModel(int nThreadCount) : m_nWorkers(nThreadCount)
{
    CJobModel::Reset();
}

CJobModel::~CJobModel()
{
    // Frees models that were committed but not registered, which nothing else owns.
    DropPending();
}

void CJobModel::Reset()
{
    CKivJob::Reset();
    m_bXmlInput = false;
    m_nFailed = 0;
    m_nPartial = 0;
    m_nTreated = 0;
    m_explicitFiles.RemoveAll();
    m_requiredFiles.RemoveAll();
    m_indexMapBase.Clear();
    m_pLanguages = nullptr;
    m_pHyperModel = nullptr;
}

void CJobModel::SetIo(const CKivOptionPath& output, const CKivOptionPath& input, const CKivOptionPath& indexMaps)
{
    // The slots follow from the order of these calls: sources first, index maps second. Without
    // index maps the second slot stays absent, which TakeGroupPaths reads from the input count.
    AddInput(input);
    if (!indexMaps.IsEmpty())
        AddInput(indexMaps);
    AddOutput(output);
}

void CJobModel::SetUp(CTorvaLanguageMgr* pLanguages, CLangHyperModel* pHyperModel,
                      const CStdArray<CStdPath>& explicitFiles, bool bXmlInput)
{
    m_bXmlInput = bXmlInput;
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
    // Appended, not replaced: files from earlier calls stay until Reset empties the list.
    m_explicitFiles.Append(explicitFiles);
}

void CJobModel::SetUp(CTorvaLanguageMgr* pLanguages, CLangHyperModel* pHyperModel, const CStdPath& path)
{
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
    if (path.IsEmpty())
        return;
    CStdPath dir(path);
    dir.MakeDirPath();
    if (dir.Exists() && path.IsDirPath())
        AddInputPath(path);
    else if (path.Exists())
        m_explicitFiles.Add(path);
}

void CJobModel::AddInputPath(const CStdPath& path)
{
    if (path.IsDirPath())
    {
        CStdPath dir(path);
        CStdPathArray files;
        dir.ScanDir(files, "*.*", CStdPath::SCAN_FILES, true);
        m_explicitFiles.Append(files);
        return;
    }
    m_explicitFiles.Add(path);
}

bool CJobModel::CheckSetup()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    if (GetInputCount() <= INPUT_SOURCES)
    {
        store.Error("No input is specified!");
        return false;
    }
    if (GetOutputCount() <= OUTPUT_WORKSPACE)
    {
        store.Error("No output is specified!");
        return false;
    }
    // A missing input folder is a warning; the job models what there is.
    CheckInputs();
    const CStdPath dump = GetGroupPath(GetOutput(OUTPUT_WORKSPACE));
    if (!dump.Exists())
    {
        store.Error("Dump directory '%s' does not exist!\n", dump.GetHostText().GetString());
        return false;
    }
    // Execute and its helpers use both pointers without testing them again, so this check has to
    // come before them.
    if (m_pHyperModel == nullptr || m_pHyperModel->IsWorkspaceDirEmpty() || m_pLanguages == nullptr)
    {
        store.Error("Internal: hyper model was not created!\n");
        return false;
    }
    return true;
}

// Loads the parser named by the source group and the model definition beside it, which has the
// same name with the extension "mdl". True does not mean that both are loaded: a language that
// reads its files itself needs neither, and without a definition file the interpreter is not
// initialised, so ProcessFile asks IsReady before it validates.
bool CJobModel::CreateParser(CRumaParser& parser, CTorvaMdlInterpreter& interpreter)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const CKivOptionPath source = GetInput(INPUT_SOURCES);
    store.Notify("Creating parser (language: '%s')...", GetLanguageName(source).GetString());
    const CStdPath parserFile = GetParserFile(source);
    const bool bQuick = GetQuickLoad(source);
    CStdPath mdlFile(parserFile);
    mdlFile.SetExtension("mdl");
    const int index = GetLanguageId(source);
    if (m_pLanguages->GetLanguageId(index) == kLanguageReadsItself)
        return true;
    // Reading the parser and the model definition stops at a cancel
    // request: the job ends as cancelled, which is no error of the files.
    if (!parser.Load(parserFile.GetPath(), bQuick))
    {
        if (!store.IsCancelRequested())
            store.Error("%s", parser.GetMessage().GetString());
        return false;
    }
    store.Notify("Parser created (language: '%s').", GetLanguageName(source).GetString());
    if (!mdlFile.Exists())
    {
        // The models are still built, but nothing checks them against their
        // definition: the user must know.
        store.Warning("Model definition file '%s' does not exist: the %s models are not validated!",
                      CKivConsole::PathText(mdlFile).GetString(), GetLanguageName(source).GetString());
        return true;
    }
    if (!interpreter.Init())
    {
        if (!store.IsCancelRequested())
            store.Error("Can't creat MDL interpreter: %s", interpreter.GetMessage().GetString());
        return false;
    }
    if (!interpreter.LoadFile(mdlFile))
    {
        if (!store.IsCancelRequested())
            store.Error("%s", interpreter.GetMessage().GetString());
        return false;
    }
    return true;
}

int CJobModel::Execute()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    m_nTreated = 0;
    m_nPartial = 0;
    m_bOnlyFilesFailed = false;
    if (!CheckSetup())
        return KIVJOB_ERROR;
    const CKivOptionPath source = GetInput(INPUT_SOURCES);
    CStdPathArray files;
    CollectInputFiles(source, files, true);
    // The position in this list is the item number the workers hand back, so the list must not
    // change once m_itemModelIds is sized from it.
    files.Append(m_explicitFiles);
    if (files.IsEmpty())
    {
        store.Warning("Nothing to do!");
        return KIVJOB_SUCCESS;
    }
    for (const CStdString& name : m_requiredFiles)
    {
        CStdPath required = GetGroupPath(source);
        required.SetFileName(name);
        if (!required.Exists())
        {
            store.Error("Could not find required '%s'!", required.GetHostText().GetString());
            return KIVJOB_ERROR;
        }
    }
    CJobModelThread prototype;
    auto pParser = std::make_shared<CRumaParser>();
    if (!CreateParser(*pParser, prototype.m_interpreter))
        return store.IsCancelRequested() ? KIVJOB_CANCELLED : KIVJOB_ERROR;
    prototype.m_pJobParser = std::move(pParser);
    const int language = GetLanguageId(source);
    if (language < 0 || m_pLanguages->GetLanguage(language) == nullptr)
    {
        store.Error("Unknown language id (language: '%s')!", GetLanguageName(source).GetString());
        return KIVJOB_ERROR;
    }

    // The base directory: the dump folder's full text without the option's
    // own (relative) text.
    const CKivOptionPath workspace = GetOutput(OUTPUT_WORKSPACE);
    const CStdString full = GetGroupPath(workspace).GetPath();
    const CStdString raw =
        GetProject() != nullptr ? GetProject()->GetGroupPathValue(workspace).GetPath() : CStdString();
    m_baseDir.Clear();
    if (raw.GetLength() < full.GetLength() && !CStdPath(raw).IsRooted())
        m_baseDir = CStdPath(full.Left(full.GetLength() - raw.GetLength()), true);

    // Also sets m_nNextExport back to 0, so that registration starts with the first turn of this
    // run and not where an earlier run ended.
    DropPending();
    TakeGroupPaths();
    m_itemModelIds.RemoveAll();
    m_itemModelIds.SetSize(files.GetSize());
    // -1 marks an item without a registered model; LinkImportedModels drops the records of such
    // items.
    for (int i = 0; i < files.GetSize(); ++i)
        m_itemModelIds[i] = -1;
    SJobWorkQueue queue;
    // Folder by folder in turn: the workers put their model files into
    // different folders at a time.
    queue.bSpreadFolders = true;
    // Bounds how many finished models wait in memory for their turn. With 4 resolved threads it is
    // 4 times PENDING_PER_WORKER. The lower bound of 1 keeps the thread count from making the
    // product 0, which WaitForRoom would read as no limit.
    m_nPendingLimit = PENDING_PER_WORKER * std::max(SJobWorkQueue::ResolveThreadCount(m_nWorkers), 1);
    // The settings have to be on the prototype before the run, and Clone has to copy them: a field
    // set here but missing there does not reach a worker's copy.
    prototype.m_bXmlInput = m_bXmlInput;
    prototype.m_bVerbose = GetDump();
    prototype.m_loggingDir = GetDumpPath();
    prototype.m_nLanguage = language;
    prototype.m_baseDir = m_baseDir;
    prototype.m_sourceDir = m_sourceDir;
    prototype.m_indexMapDir = m_indexMapDir;
    prototype.m_indexMapBase = m_indexMapBase.IsEmpty() ? m_baseDir : m_indexMapBase;
    m_pHyperModel->GetMdlCommand(prototype.m_mdlCommand);
    prototype.m_languages = *m_pLanguages;
    prototype.m_pInfo = &store;
    prototype.m_pJob = this;
    prototype.m_pQueue = &queue;
    CStdString error;
    const int nRan = queue.Run(*this, prototype, m_nWorkers, files, error);
    // What the workers left: models whose turn came after the last commit
    // found the workspace free, and files not yet written.
    if (!store.IsCancelRequested())
        RegisterReady(true, kEveryWorker);
    WriteQueued(kEveryWorker);
    if (!error.IsEmpty())
        store.Error("%s", error.GetString());
    for (int i = 0; i < queue.GetWorkerCount(); ++i)
    {
        auto* pWorker = static_cast<CJobModelThread*>(queue.GetThread(i));
        m_nFailed += pWorker->m_nParseFailures;
        m_nPartial += pWorker->m_nPartialModels;
        m_nTreated += pWorker->m_nTreated;
    }
    DropPending(); // left only by a cancelled run
    if (nRan == 0)
        return KIVJOB_ERROR;
    // A cancelled run neither links nor saves the workspace. The linking that follows reads the
    // symbol records out of the workers, so the queue must still exist.
    if (store.IsCancelRequested())
        return KIVJOB_CANCELLED;
    LinkImportedModels(queue);
    if (!m_pHyperModel->SaveWorkspace(GetGroupPath(GetOutput(OUTPUT_WORKSPACE))))
    {
        store.Error("%s", m_pHyperModel->GetLastError().GetString());
        return KIVJOB_ERROR;
    }
    // The workspace is saved by now, so the models that did work out are kept. Files parsed with
    // errors count here even if they gave a partial model. m_bOnlyFilesFailed tells this ending
    // from the other error returns, which leave it false.
    if (m_nFailed > 0)
    {
        store.Error("%d of %d files could not be modelled!", m_nFailed, files.GetSize());
        m_bOnlyFilesFailed = true;
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}

void CJobModel::CommitModel(CLangModel* pModel, int nTurn, int nItem, int nWorker)
{
    // Everything that depends only on the model (its name, its index map,
    // its file's folder) is done by the calling worker; only the
    // registration needs the workspace.
    SPendingModel pending;
    pending.nWorker = nWorker;
    pending.nItem = nItem;
    if (pModel != nullptr)
    {
        pending.pModel = pModel;
        pending.pModel->SetLogSink(CTorvaModel::CLogSink());
        PrepareExport(*pending.pModel, pending.target);
        CStdString error; // given again when the model is registered
        if (!m_pHyperModel->GetModelPathFor(pending.target, pending.modelPath, error))
            pending.modelPath = CStdPath();
        m_pHyperModel->GiveMdl(*pending.pModel);
        // The model's nodes of the workspace view are built here, beside the
        // other workers, not by the registration under the workspace lock.
        if (m_pHyperModel->IsMergeOnRegister() && m_pHyperModel->GetLinkerView() != nullptr)
            pending.nodes = m_pHyperModel->PrepareModelNodes(*pending.pModel);
    }
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        // Empty commits are left out both here and where RegisterReady lowers the count, so the
        // two stay in balance.
        if (pending.pModel != nullptr)
            ++m_nPendingModels;
        m_pending[nTurn] = std::move(pending);
    }
    RegisterReady(false, nWorker);
    WriteQueued(nWorker);
}

void CJobModel::FinishWorker(int nWorker)
{
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        // Entered before the registration below: files of models registered later then go to
        // whoever registers them, as this worker will not come back to write them. Files queued
        // for it before this point are written by the last call.
        m_finishedWorkers.insert(nWorker);
    }
    if (!CKivRunTimeInfo::GetShell().IsCancelRequested())
        RegisterReady(true, nWorker);
    WriteQueued(nWorker);
}

void CJobModel::WaitForRoom(int nWorker)
{
    constexpr auto kLookAgain = std::chrono::milliseconds(20);
    for (;;)
    {
        WriteQueued(nWorker);
        {
            std::unique_lock<std::mutex> lock(m_pendingLock);
            const auto roomy = [this] { return m_nPendingLimit <= 0 || m_nPendingModels < m_nPendingLimit; };
            if (roomy() || CStdRunTimeInfo::Current().IsCancelRequested())
                return;
            // Woken when a model is registered (its file, when it is this
            // worker's, is then written first); the timeout lets it see a
            // cancel, and a model whose worker found the workspace taken.
            m_roomFreed.wait_for(lock, kLookAgain, roomy);
        }
        RegisterReady(false, nWorker);
    }
}

void CJobModel::RegisterReady(bool bWait, int nWorker)
{
    // A worker that finds the workspace taken leaves its model waiting and
    // goes on with its next file: the worker that holds the workspace
    // registers every model whose turn has come. Having let go, it looks
    // once more, as a model left while it held the workspace would otherwise
    // wait for the next commit.
    for (;;)
    {
        // m_lock is taken first and m_pendingLock inside it. No method here asks for m_lock while
        // it holds m_pendingLock, and keeping it so is what prevents a deadlock between workers.
        std::unique_lock<std::mutex> workspace(m_lock, std::defer_lock);
        if (bWait)
            workspace.lock();
        else if (!workspace.try_lock())
            return;
        for (;;)
        {
            SPendingModel next;
            int item;
            {
                std::lock_guard<std::mutex> lock(m_pendingLock);
                // Turns are registered strictly one after another. If turn 1 is committed before
                // turn 0, the search for 0 fails and 1 stays in the map; when 0 arrives, this loop
                // registers both in one go.
                auto it = m_pending.find(m_nNextExport);
                if (it == m_pending.end())
                    break;
                next = std::move(it->second);
                item = next.nItem;
                m_pending.erase(it);
                ++m_nNextExport;
                if (next.pModel != nullptr)
                {
                    --m_nPendingModels;
                    m_roomFreed.notify_all();
                }
            }
            // An empty commit only moves the counter on; its item keeps the model id -1.
            if (next.pModel == nullptr)
                continue;
            std::vector<SModelWrite> writes;
            const int id = RegisterLocked(*next.pModel, true, next.target, &writes,
                                          next.modelPath.IsEmpty() ? nullptr : &next.modelPath, std::move(next.nodes));
            if (item >= 0 && item < m_itemModelIds.GetSize())
                m_itemModelIds[item] = id;
            if (!writes.empty())
            {
                std::lock_guard<std::mutex> lock(m_pendingLock);
                // Files go back to the worker that built the model, which spreads the writing over
                // the workers. For a finished worker the caller takes them over; that may be
                // kEveryWorker, whose queue Execute empties at the end.
                const int owner = m_finishedWorkers.count(next.nWorker) != 0 ? nWorker : next.nWorker;
                std::vector<SModelWrite>& queued = m_writes[owner];
                for (SModelWrite& write : writes)
                    queued.push_back(std::move(write));
            }
        }
        workspace.unlock();
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (m_pending.find(m_nNextExport) == m_pending.end())
            return;
    }
}

void CJobModel::WriteQueued(int nWorker)
{
    // The list is taken out under the lock and written after it, so that slow file output does not
    // hold up commits. A worker takes its own queue only, while kEveryWorker empties the whole
    // map.
    std::vector<SModelWrite> writes;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        if (nWorker == kEveryWorker)
        {
            for (auto& queued : m_writes)
            {
                writes.insert(writes.end(), std::make_move_iterator(queued.second.begin()),
                              std::make_move_iterator(queued.second.end()));
            }
            m_writes.clear();
        }
        else
        {
            auto it = m_writes.find(nWorker);
            if (it != m_writes.end())
                writes.swap(it->second);
        }
    }
    WriteModels(writes);
}

void CJobModel::WriteModels(std::vector<SModelWrite>& writes)
{
    // To be called without m_lock: a failed write takes it to return the model to the workspace,
    // and a std::mutex must not be locked twice by one thread. A model that was written is deleted
    // here, as TakeModel had given it out.
    for (SModelWrite& write : writes)
    {
        CStdString error;
        if (CTorvaHyperModel::WriteTakenModel(*write.pModel, write.path, error))
        {
            write.pModel->DeleteModel(write.pModel);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_pHyperModel->ReturnModel(write.id, write.pModel);
        CKivRunTimeInfo::GetShell().Warning("Could not export model to '%s'!", write.target.GetHostText().GetString());
    }
    writes.clear();
}

void CJobModel::DropPending()
{
    // Takes no lock, so it belongs to times when no worker runs: before the queue starts, after it
    // has ended and in the destructor. Deleting a null pointer does nothing, so empty commits need
    // no test.
    for (auto& entry : m_pending)
        delete entry.second.pModel;
    m_pending.clear();
    m_nPendingModels = 0;
    m_nNextExport = 0;
    m_finishedWorkers.clear();
}

void CJobModel::TakeGroupPaths()
{
    // Resolved before the workers start, because PrepareExport runs on several of them at a time
    // and only reads these members.
    m_sourceDir = GetGroupPath(GetInput(INPUT_SOURCES));
    m_indexMapDir = GetInputCount() > INPUT_INDEX_MAPS ? GetGroupPath(GetInput(INPUT_INDEX_MAPS)) : CStdPath();
    m_dumpDir = GetGroupPath(GetOutput(OUTPUT_WORKSPACE));
}

// Serves a single model outside the queue: it is prepared as in a commit but registered at once,
// without waiting for a turn. The inner braces end the lock before WriteModels, which may take it
// again.
int CJobModel::ExportModel(CLangModel& model)
{
    TakeGroupPaths();
    CStdPath target;
    PrepareExport(model, target);
    std::vector<SModelWrite> writes;
    int id;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        id = RegisterLocked(model, false, target, &writes);
    }
    WriteModels(writes);
    return id;
}

// Works out the selected flag, the model text, the index map and the target path from the source
// path, and creates the target's folder on the way. It runs on the workers without m_lock, so it
// may only read the job's members.
void CJobModel::PrepareExport(CLangModel& model, CStdPath& target) const
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    CStdString language = m_pLanguages->GetLanguage(model.GetLanguageIndex()) != nullptr
                              ? m_pLanguages->GetLanguage(model.GetLanguageIndex())->GetName()
                              : CStdString();
    language.MakeUpper();
    const CStdPath sourcePath(model.GetSourcePath());
    const CStdString source = sourcePath.GetPath();
    bool bExplicit = false;
    for (const CStdPath& file : m_explicitFiles)
    {
        if (file.GetPath().StartsWith(source.GetString()))
        {
            bExplicit = true;
            break;
        }
    }
    model.SetSelected(bExplicit);
    CStdPath relative;
    if (bExplicit)
    {
        // Explicit files are gathered under Builtins. With the base C:\proj\, the source
        // C:\proj\lib\x\a.cbl becomes lib\x\a.cbl, loses its first folder and ends as
        // Builtins\x\a.cbl. A source outside the base keeps just one folder name and its file
        // name.
        if (source.StartsWith(m_baseDir.GetPath().GetString()) && !m_baseDir.IsEmpty())
        {
            relative = MakeRelativePath(m_baseDir, sourcePath);
            relative.RemoveLeadingDirs(1);
        }
        else
        {
            relative = CStdPath(sourcePath.GetDirName(0) + "\\" + sourcePath.GetFileName());
        }
        relative = CStdPath("Builtins\\") + relative;
    }
    else if (m_bXmlInput)
    {
        // A model read from XML names its source below the base folder.
        relative = MakeRelativePath(m_baseDir, sourcePath);
        relative.RemoveLeadingDirs(1);
    }
    else
    {
        relative = MakeRelativePath(m_sourceDir, sourcePath);
    }
    model.SetModelText(language + ":" + relative.GetPath());
    if (!m_indexMapDir.IsEmpty())
    {
        // Looked up with the relative path just chosen, so an explicit file's map is sought below
        // Builtins. The outcome replaces what ProcessFile set, and is empty when no such file
        // exists.
        const CStdPath indexMap = IndexMapPathOf(m_indexMapDir, relative);
        model.SetIndexMapPath(indexMap.Exists() ? indexMap : CStdPath());
    }
    CStdPath languageDir = m_dumpDir;
    languageDir.AddDir(language);
    // The model's place lies in its language's folder, whatever the
    // source's path held: one that would leave it is written at the top.
    CStdString refusal;
    if (relative.GetDirectory().IsEmpty())
        target = languageDir;
    else if (!CStdPathBelow::Join(languageDir, CStdPath(relative.GetDirectory(), true), target, refusal))
    {
        store.Error("%s: the model of '%s' is written to its top", refusal.GetString(),
                    sourcePath.GetHostText().GetString());
        target = languageDir;
    }
    // A failure is reported and the target is completed all the same, as the caller gets no result
    // to test.
    if (!target.Exists() && !target.CreateDir())
        store.Error("Could not create directory '%s'!", target.GetHostText().GetString());
    target.SetFileName(sourcePath.GetFileName());
}

// The caller holds m_lock. With bTake the model itself is handed to the workspace, otherwise it
// goes through AddModel. Its file is then written in one of three ways: by a linking pass the
// model is handed over to, by the caller through pWrites once the lock is released, or at once
// under the lock.
int CJobModel::RegisterLocked(CLangModel& model, bool bTake, const CStdPath& target, std::vector<SModelWrite>* pWrites,
                              const CStdPath* pModelPath, std::unique_ptr<CTorvaLinkerView> nodes)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    // A model handed over got the workspace's MDL (and its nodes of the
    // workspace view) from its worker.
    const int id = bTake ? m_pHyperModel->AddTakenModel(&model, target, pModelPath, std::move(nodes))
                         : m_pHyperModel->AddModel(model, target);
    if (id < 0)
    {
        store.Warning("Could not export model to '%s'!", target.GetHostText().GetString());
        return id;
    }
    // A linking pass of the same run writes the model handed over to it.
    if (pWrites != nullptr && m_pHyperModel->HandOverModel(id))
        return id;
    if (pWrites != nullptr)
    {
        SModelWrite write;
        // TakeModel gives the model out and fills in the path, so WriteModels can write it without
        // holding up the workspace. If it returns null, the model is written below, under the
        // lock.
        write.pModel = m_pHyperModel->TakeModel(id, write.path);
        if (write.pModel != nullptr)
        {
            write.id = id;
            write.target = target;
            pWrites->push_back(std::move(write));
            return id;
        }
    }
    if (!m_pHyperModel->WriteModel(id))
        store.Warning("Could not export model to '%s'!", target.GetHostText().GetString());
    else if (!m_pHyperModel->IsKeptLoaded(id))
        m_pHyperModel->UnloadModel(id);
    return id;
}

// ---- linking of imported (XML) models ----------------------------------------------------------

namespace {

// The one order for both the sorting and the binary searches; the searches give right results only
// on tables sorted by this same comparison.
bool ByName(const CTorvaXmlId& a, const CTorvaXmlId& b)
{
    return a.strSymbol.Compare(b.strSymbol.GetString()) < 0;
}

} // namespace

// Joins references and definitions of the same symbol across the workers' tables, once the run is
// over and the model ids are known. Workers fill these tables for XML input only, so for other
// input the method returns early and no model is written again.
void CJobModel::LinkImportedModels(SJobWorkQueue& queue)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    bool bAnyDefinition = false;
    for (int w = 0; w < queue.GetWorkerCount(); ++w)
    {
        auto* pWorker = static_cast<CJobModelThread*>(queue.GetThread(w));
        for (CStdArray<CTorvaXmlId>* pTable : {&pWorker->m_aDefinitions, &pWorker->m_aUnresolved})
        {
            CStdArray<CTorvaXmlId> kept;
            for (CTorvaXmlId id : *pTable)
            {
                // Swaps the item number for the model id: a record of item 5 gets
                // m_itemModelIds[5]. Records whose item has no registered model come out as -1 and
                // are dropped.
                id.idModel = id.idModel >= 0 && id.idModel < m_itemModelIds.GetSize() ? m_itemModelIds[id.idModel] : -1;
                // Cleared because LinkDefinition uses it to mark a reference as already linked.
                id.reserved = 0;
                if (id.idModel >= 0)
                    kept.Add(id);
            }
            // Stable, so records with the same symbol keep their order within the worker's table,
            // and a search finds the earliest of them.
            std::stable_sort(kept.begin(), kept.end(), ByName);
            *pTable = kept;
        }
        bAnyDefinition = bAnyDefinition || !pWorker->m_aDefinitions.IsEmpty();
    }
    if (!bAnyDefinition)
        return;
    store.Notify("Link imported models...");
    // The models were counted as the job's files by the parse pool already.
    for (int k = 0; k < m_pHyperModel->GetModelCount(); ++k)
    {
        CStdPath path;
        m_pHyperModel->GetModelPath(k, path);
        for (int w = 0; w < queue.GetWorkerCount(); ++w)
        {
            auto* pWorker = static_cast<CJobModelThread*>(queue.GetThread(w));
            // Both directions of model k are linked before it is written, so one write per model
            // is enough and it can be unloaded before the next.
            for (const CTorvaXmlId& reference : pWorker->m_aUnresolved)
                if (reference.idModel == k)
                    LinkReference(queue, reference);
            for (const CTorvaXmlId& definition : pWorker->m_aDefinitions)
                if (definition.idModel == k)
                    LinkDefinition(queue, definition);
        }
        if (!m_pHyperModel->WriteModel(k))
            store.Warning("Could not export model to '%s': %s!", path.GetHostText().GetString(),
                          m_pHyperModel->GetLastError().GetString());
        else if (!m_pHyperModel->IsKeptLoaded(k))
            m_pHyperModel->UnloadModel(k);
    }
}

void CJobModel::LinkReference(SJobWorkQueue& queue, const CTorvaXmlId& reference)
{
    for (int w = 0; w < queue.GetWorkerCount(); ++w)
    {
        auto* pWorker = static_cast<CJobModelThread*>(queue.GetThread(w));
        const CStdArray<CTorvaXmlId>& definitions = pWorker->m_aDefinitions;
        // lower_bound gives the first entry not less than the symbol, which may be a different
        // one, hence the test for equality. Workers are searched in order and the first match ends
        // the search: with two definitions of one symbol, the one of the lower worker number
        // counts.
        auto it = std::lower_bound(definitions.begin(), definitions.end(), reference, ByName);
        if (it == definitions.end() || it->strSymbol != reference.strSymbol)
            continue;
        CTorvaModel& model = m_pHyperModel->GetModel(reference.idModel);
        CTorvaObject& object = model.GetObject(reference.idObject);
        object.SetUplink(CTorvaHyperLink(it->idModel, it->idObject, 0));
        const int global = m_pHyperModel->GetGlobalSymbolId(it->idModel, it->idSymbol);
        if (global < 0)
            return;
        // The reference's model may not know the symbol yet. It is then added to that model's own
        // table under the global name and subname, since the object is given a local symbol id and
        // not the global one.
        int local = m_pHyperModel->GetLocalSymbolId(reference.idModel, global);
        if (local < 0)
        {
            const CTorvaSymbolTable& symbols = m_pHyperModel->GetSymbolTable();
            local = model.GetSymbolTable().FindOrAddSymbol(symbols.GetName(global), symbols.GetSubname(global));
        }
        model.GetSymbolTable().SetObjectSymbol(object, local);
        return;
    }
}

void CJobModel::LinkDefinition(SJobWorkQueue& queue, const CTorvaXmlId& definition)
{
    CTorvaModel& model = m_pHyperModel->GetModel(definition.idModel);
    CTorvaObject& object = model.GetObject(definition.idObject);
    // A copy of the existing links, to which new ones are appended; the object is set again only
    // if the size has changed.
    CStdArray<CTorvaHyperLink> downlinks = object.GetDownlinks();
    const int before = downlinks.GetSize();
    for (int w = 0; w < queue.GetWorkerCount(); ++w)
    {
        auto* pWorker = static_cast<CJobModelThread*>(queue.GetThread(w));
        CStdArray<CTorvaXmlId>& references = pWorker->m_aUnresolved;
        for (auto it = std::lower_bound(references.begin(), references.end(), definition, ByName);
             it != references.end() && it->strSymbol == definition.strSymbol; ++it)
        {
            // A reference goes to one definition only: with two definitions of a symbol, the one
            // processed first takes all its references, and the second finds them marked.
            if (it->reserved != 0)
                continue;
            downlinks.Add(CTorvaHyperLink(it->idModel, it->idObject, 0));
            it->reserved = 1;
        }
    }
    if (downlinks.GetSize() != before)
        object.SetDownlinks(downlinks);
}
