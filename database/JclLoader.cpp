// CJclLoader: the JCL tables while the models stream past, and the joins
// of the finish.
#include "database/JclLoader.h"

#include "database/DbLoader.h"
#include "database/SortedMergeJoin.h"
#include "languages/jcl/JclModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <vector>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// The program languages (category 1) have the file declarations.
constexpr int CATEGORY_PROGRAM = 1;
// Reserved per program model: file statements and file declarations; the
// growth step of the physical-file set per JCL model.
constexpr int FILE_IO_PER_PROGRAM = 20;
constexpr int DECLARATIONS_PER_PROGRAM = 3;
constexpr int PHYS_FILES_PER_JOB_MODEL = 10;
// The prefix fills %s, so loaders with different prefixes can keep their temporary files in the
// same directory: "Jcl" gives Tbl_Jcl_LogicalFilesRefTmp.bin.
constexpr const char* TEMPORARY_FILE_FORMAT = "Tbl_%s_LogicalFilesRefTmp.bin";

// The tables of the loader (after the prefix and '_'): name, columns, key,
// indexes.
struct STableText
{
    const char* pszName;
    const char* pszColumns;
    const char* pszKey;
    const char* pszIndexes;
};

// Entry i describes the table whose number lands in m_aiTables[i], so the order has to follow the
// TABLE_ enumerators. The Row calls pass their fields in the order of pszColumns; a column added
// or moved here needs the same change in the matching Row call.
const STableText s_tables[CJclLoader::TABLE_COUNT] = {
    {"Jobs", "JobObjId,JobName:V50,SrcId,ExpIndex,ExpLen", "JobObjId", "JobObjId;SrcId"},
    {"Steps", "JobObjId,StepObjId,ProgObjId,ProgObjIdDecl,ProgName:V50", "StepObjId", "JobObjId"},
    {"DataSets", "DsObjId,JobObjId,StepObjId,LfObjId,LfName:V50,PfId,PfObjId", "DsObjId",
     "JobObjId;StepObjId;LfObjId;PfId"},
    {"FileRecords", "LfObjIdRef,RecObjId,DcId", "LfObjIdRef,RecObjId", "DcId"},
    {"LogicalFilesRef", "LfObjId,LfObjIdRef,ProgObjId,LfName:V50", "LfObjId,LfObjIdRef", ""},
    {"PhysicalFiles", "PfId,PfName:V200,Occurrences", "PfId", ""},
    {"PhysicalFilesRef", "PfId,PfObjId", "PfObjId", "PfId"},
    {"PhysicalFilesCrud", "PfId,StatObjId,CrudType", "PfId,StatObjId", ""},
};
constexpr int TABLE_BUFFER = 1000000;

// A null language and one that is not a CLangLanguage both give -1, because dynamic_cast returns
// null for either. Callers can therefore compare the category without a null check.
int CategoryOf(const CTorvaLanguage* pLanguage)
{
    const auto* p = dynamic_cast<const CLangLanguage*>(pLanguage);
    return p != nullptr ? p->GetCategory() : -1;
}

// -1, 0 or 1 over the first n ints of two records the join hands over.
template <int N>
int CompareInts(const void* a, const void* b)
{
    int left[N];
    int right[N];
    // The arguments are pointers to record pointers, hence the extra dereference. Copying the
    // leading ints lets one comparison serve different structs, provided the join key stands in
    // their first N fields. Reordering those fields silently changes the join.
    std::memcpy(left, *static_cast<const void* const*>(a), sizeof(left));
    std::memcpy(right, *static_cast<const void* const*>(b), sizeof(right));
    // The first differing int decides, so (5, 9) sorts before (6, 1). Comparing instead of
    // subtracting avoids overflow with large ids.
    for (int i = 0; i < N; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

// The records go to disk and come back as raw memory, seven ints of 4 bytes making 28. A new field
// must be matched in REF_RECORD_BYTES, or the build stops here.
static_assert(sizeof(CJclLoader::CJclLogicalFileRef) == CJclLoader::REF_RECORD_BYTES);

// A failed removal is reported, but ReadReferences ignores the result: a file left behind does not
// stop the finish.
bool RemoveTemporary(CStdPath& path)
{
    if (path.RemoveFile())
        return true;
    Store().Error("%s", "Can't delete temporary logical file references.");
    return false;
}

} // namespace

CJclLoader::CJclLoader() : CJclLoader("Jcl", TORVA_LANGUAGE_JCL) {}

// -1 marks a table that has not been appended yet; GetTable hands it on as it is.
CJclLoader::CJclLoader(const char* pszPrefix, int idLanguage) : m_strPrefix(pszPrefix), m_idLanguage(idLanguage)
{
    std::fill(std::begin(m_aiTables), std::end(m_aiTables), -1);
}

CJclLoader::CJclLoader(const CJclLoader& other) : CTorvaLoader(other)
{
    *this = other;
}

// The carrier sets, the temporary path and the open stream are not taken over, so two loaders do
// not write through one stream. The copy has no temporary file of its own until Init opens one.
CJclLoader& CJclLoader::operator=(const CJclLoader& other)
{
    if (this == &other)
        return *this;
    CTorvaLoader::operator=(other);
    m_pLoader = other.m_pLoader;
    m_strPrefix = other.m_strPrefix;
    m_idLanguage = other.m_idLanguage;
    std::copy(std::begin(other.m_aiTables), std::end(other.m_aiTables), std::begin(m_aiTables));
    m_physFiles = other.m_physFiles;
    m_aFileIo = other.m_aFileIo;
    m_aDeclarations = other.m_aDeclarations;
    return *this;
}

CJclLoader::~CJclLoader() = default;

// Closes the stream but does not delete the file, and leaves m_tempPath as it was. With m_pLoader
// null, LoadModel and Finish return false until the next Init.
void CJclLoader::Clear()
{
    CTorvaLoader::Clear();
    m_tempFile.Reset();
    m_physFiles.RemoveAll();
    m_aFileIo.RemoveAll();
    m_aDeclarations.RemoveAll();
    m_aCarrierSets.RemoveAll();
    std::fill(std::begin(m_aiTables), std::end(m_aiTables), -1);
    m_pLoader = nullptr;
}

CStdString CJclLoader::DdNameOf(const CStdString& assignment)
{
    // For "S-custin" the last dash is at 1, so Mid(2) gives "custin" and the result is CUSTIN.
    // Without a dash the whole text is the name; a trailing dash gives an empty one.
    const int dash = assignment.ReverseFindChar('-');
    CStdString name = dash < 0 ? assignment : assignment.Mid(dash + 1);
    name.MakeUpper();
    return name;
}

// Derived loaders can lay out carriers differently by overriding this. WriteCarrierSet calls it
// once the final lengths are in the view.
void CJclLoader::AssignCarrierOffsets(CLangDataView& view) const
{
    CJclModel::AssignCarrierOffsets(view);
}

// ---- set-up ---------------------------------------------------------------------------------------

void CJclLoader::Init(CTorvaHyperLoader* pHyperLoader)
{
    // Clearing first lets the same loader be initialised again without rows, file numbers or table
    // numbers from the previous run.
    Clear();
    CTorvaLoader::Init(pHyperLoader);
    // Any other kind of hyper loader leaves m_pLoader null, which makes the later LoadModel and
    // Finish calls return false.
    m_pLoader = dynamic_cast<CDbLoader*>(pHyperLoader);
    if (m_pLoader == nullptr || m_pLoader->GetLangHyperModel() == nullptr)
        return;
    const CLangHyperModel& hyper = *m_pLoader->GetLangHyperModel();
    int nPrograms = 0, nJobModels = 0;
    for (int id = 0; id < hyper.GetModelCount(); ++id)
    {
        const CTorvaLanguage* pLanguage = hyper.GetModelLanguage(id);
        if (CategoryOf(pLanguage) == CATEGORY_PROGRAM)
            ++nPrograms;
        else if (pLanguage != nullptr && pLanguage->GetLanguageId() == m_idLanguage)
            ++nJobModels;
    }
    if (nPrograms > 0)
    {
        // Only a reservation to save regrowth: 40 programs reserve 800 file statements and 120
        // declarations, and the lists may still grow beyond that.
        m_aFileIo.AddCapacity(FILE_IO_PER_PROGRAM * nPrograms);
        m_aDeclarations.AddCapacity(DECLARATIONS_PER_PROGRAM * nPrograms);
    }
    if (nJobModels > 0)
    {
        m_physFiles.aElements.SetSize(0, PHYS_FILES_PER_JOB_MODEL * nJobModels);
        m_physFiles.aiIndex.SetSize(0, PHYS_FILES_PER_JOB_MODEL * nJobModels);
    }
    DefineTables();
}

void CJclLoader::DefineTables()
{
    for (int i = 0; i < TABLE_COUNT; ++i)
    {
        // The spec holds just a pointer to this text, so the string has to stay alive until
        // AppendTable has returned.
        const CStdString name = m_strPrefix + "_" + s_tables[i].pszName;
        const SDbTableSpec spec = {
            0, name.GetString(), TABLE_BUFFER, s_tables[i].pszColumns, s_tables[i].pszKey, s_tables[i].pszIndexes};
        m_aiTables[i] = m_pLoader->AppendTable(spec);
    }
    // Any of the tables would do here: its path supplies the directory, and the file name is
    // replaced on the next line.
    m_tempPath = m_pLoader->GetTable(m_aiTables[TABLE_PHYSICAL_FILES_CRUD]).GetPath();
    m_tempPath.SetFileName(CStdString::StdFormat(TEMPORARY_FILE_FORMAT, m_strPrefix.GetString()));
    // A failure is reported without stopping the load; the tables can still be filled from the
    // models.
    if (!m_tempFile.Open(m_tempPath.GetPath(), true))
        Store().Error("%s", "Can't open temporary file to write logical file references!");
}

// ---- models --------------------------------------------------------------------------------------

bool CJclLoader::LoadModel(CTorvaModel* pModel)
{
    CLangModel* pLangModel = dynamic_cast<CLangModel*>(pModel);
    if (m_pLoader == nullptr || pLangModel == nullptr)
        return false;
    const CTorvaLanguage* pLanguage = m_pLoader->GetLangHyperModel()->GetModelLanguage(pModel->GetModelId());
    if (pLanguage == nullptr)
        return false;
    if (CategoryOf(pLanguage) == CATEGORY_PROGRAM)
        CollectProgramFiles(*pLangModel);
    if (pLanguage->GetLanguageId() != TORVA_LANGUAGE_JCL)
        return true;
    if (const auto* pJcl = dynamic_cast<const CJclModel*>(pModel); pJcl != nullptr && pJcl->HasPhysFileDeclaration())
    {
        // Every JCL model that declares data sets keeps its carriers.
        SCarrierSet& set = m_aCarrierSets.ElementAt(m_aCarrierSets.Add(SCarrierSet()));
        // The view is filled in place, inside the array element, and kept until the finish. By
        // then the lengths of the records used with each file are known, which they are not while
        // the models are still streaming past.
        set.idModel = pModel->GetModelId();
        pJcl->BuildPhysFileDataView(set.view);
    }
    // This has to run before WriteJobs: it gives each referenced physical file its number in
    // m_physFiles, and WriteDataSet merely looks that number up. In the other order the DD records
    // would carry -1 and their files would drop out of the usage join.
    WritePhysicalFiles(*pLangModel);
    WriteJobs(*pLangModel);
    return true;
}

void CJclLoader::CollectProgramFiles(CLangModel& model)
{
    const int idModel = model.GetModelId();
    const CTorvaValueTable& values = m_pLoader->GetLangHyperModel()->GetValueTable();
    CStdArray<int> units, files, records, statements, cruds;
    // The two lists run in parallel: units[i] is the program that declares files[i]. One model can
    // hold several program units, so the unit and not the model is the join key.
    model.CollectLogicalFiles(units, files);
    for (int i = 0; i < files.GetSize(); ++i)
    {
        const int file = files[i];
        const int idFile = m_pLoader->GetGlobalObjectId(idModel, file);
        // The JCL models put the DD names among the workspace's values.
        const int idName = values.FindValue(DdNameOf(model.GetValueText(file)));
        // A name missing from the workspace's values cannot equal any DD name, so no declaration
        // is kept for it. The file's records and statements are still collected below.
        if (idName != -1)
            m_aDeclarations.Add({m_pLoader->GetGlobalObjectId(idModel, units[i]), idName, idFile});
        model.CollectFileRecords(file, records);
        for (int record : records)
            m_pLoader->Row(m_aiTables[TABLE_FILE_RECORDS], CDbField(idFile),
                           CDbField(m_pLoader->GetGlobalObjectId(idModel, record)), CDbField(-1));
        // The records list is reused here with another meaning: from now on records[k] is the
        // record of statements[k], parallel to cruds[k], and no longer the list of the file's own
        // records.
        model.CollectFileAccesses(file, statements, cruds, records);
        for (int k = 0; k < statements.GetSize(); ++k)
        {
            // The length is taken while the program model is at hand, so the finish need not fetch
            // it again. A record without a carrier counts as 0 and cannot raise the maximum in
            // WriteFileUsage.
            const int carrier = model.GetDataView().FindCarrier(records[k], idModel);
            const int nLength = carrier == -1 ? 0 : model.GetDataView().GetCarrierConst(carrier).nLength;
            m_aFileIo.Add({idFile, idModel, m_pLoader->GetGlobalObjectId(idModel, records[k]),
                           m_pLoader->GetGlobalObjectId(idModel, statements[k]), cruds[k], nLength});
        }
    }
}

void CJclLoader::WritePhysicalFiles(CLangModel& model)
{
    const int idModel = model.GetModelId();
    // Declarations become PhysicalFiles rows under their own id. The other users are references
    // and are stored under the id of the declaration they link to; a reference without a link
    // leaves no row here.
    for (int id : model.GetSymbolTable().GetUsers(JCL_SYM_PHYS_FILE))
    {
        const CTorvaObject& o = model.GetObjectConst(id);
        if (o.IsDeclaration())
        {
            const int named = o.GetIdentifierId() != -1 ? o.GetIdentifierId() : id;
            const CStdString name = model.GetValueText(named);
            m_pLoader->Row(m_aiTables[TABLE_PHYSICAL_FILES], CDbField(m_pLoader->GetGlobalObjectId(idModel, id)),
                           CDbField(&name), CDbField(0));
        }
        else if (o.HasUplink())
        {
            const int idDecl = m_pLoader->GetGlobalObjectId(o.GetUplink().GetModelId(), o.GetUplink().GetObjectId());
            m_pLoader->Row(m_aiTables[TABLE_PHYSICAL_FILES_REF], CDbField(idDecl),
                           CDbField(m_pLoader->GetGlobalObjectId(idModel, id)));
            // Numbers follow the first reference, and a repeated one keeps its number: references
            // to 700, 900 and 700 give 0, 1 and 0. A declaration that nothing refers to gets no
            // number.
            m_physFiles.FindOrAdd(idDecl);
        }
    }
}

void CJclLoader::WriteJobs(CLangModel& model)
{
    const int idModel = model.GetModelId();
    CStdArray<int> steps;
    for (int job : model.GetSymbolTable().GetUsers(JCL_SYM_JOB))
    {
        if (!model.GetObjectConst(job).IsDeclaration())
            continue;
        const CStdString name = model.GetValueText(job);
        m_pLoader->Row(m_aiTables[TABLE_JOBS], CDbField(m_pLoader->GetGlobalObjectId(idModel, job)), CDbField(&name),
                       CDbField(idModel), CDbField(model.GetSourceOffset(job)), CDbField(model.GetSourceLength(job)));
        model.FindDescendantsBySymbol(job, JCL_SYM_STEP, steps, true);
        for (int step : steps)
            // A step of an in-stream procedure belongs to the procedure.
            if (model.FindAncestorBySymbol(step, JCL_SYM_JOB) == job)
                WriteStep(model, job, step);
    }
}

void CJclLoader::WriteStep(CLangModel& model, int job, int step)
{
    const int idModel = model.GetModelId();
    CStdArray<int> candidates;
    // The EXEC statement is searched first. If it names no program, the loop below takes the first
    // program reference found directly under one of the step's DD statements and stops there.
    model.FindDescendantsBySymbol(model.FindChildBySymbol(step, JCL_SYM_STAT_EXEC), JCL_SYM_PROGRAM, candidates, true);
    if (candidates.IsEmpty())
        for (int dd : model.GetObjectConst(step).GetSubObjects())
        {
            const int program =
                model.GetSymbolId(dd) == JCL_SYM_STAT_DD ? model.FindChildBySymbol(dd, JCL_SYM_PROGRAM) : -1;
            if (program != -1 && model.GetObjectConst(program).IsReference())
            {
                candidates.Add(program);
                break;
            }
        }
    // With two or more candidates the program is ambiguous, so the step row is still written but
    // with no program and an empty name.
    const bool bOne = candidates.GetSize() == 1;
    const int program = bOne ? candidates[0] : -1;
    const CTorvaHyperLink& up = model.GetObjectConst(program).GetUplink();
    // This id of the program's declaration also becomes idProgram in the DD records, where it is
    // half of the key that MatchFiles joins on. The reference's own id would never equal a
    // declaring unit.
    const int idProgramDecl =
        bOne && !up.IsEmpty() ? m_pLoader->GetGlobalObjectId(up.GetModelId(), up.GetObjectId()) : -1;
    const CStdString name = bOne ? model.GetValueText(program) : CStdString();
    m_pLoader->Row(m_aiTables[TABLE_STEPS], CDbField(m_pLoader->GetGlobalObjectId(idModel, job)),
                   CDbField(m_pLoader->GetGlobalObjectId(idModel, step)),
                   CDbField(m_pLoader->GetGlobalObjectId(idModel, program)), CDbField(idProgramDecl), CDbField(&name));
    CStdArray<int> dds;
    // The search reaches into nested steps too, so a DD is written only under its nearest
    // enclosing step. That keeps it from getting one row per level.
    model.FindDescendantsBySymbol(step, JCL_SYM_STAT_DD, dds, true);
    for (int dd : dds)
        if (model.FindAncestorBySymbol(dd, JCL_SYM_STEP) == step)
            WriteDataSet(model, job, step, dd, idProgramDecl);
}

void CJclLoader::WriteDataSet(CLangModel& model, int job, int step, int dd, int idProgram)
{
    const int idModel = model.GetModelId();
    const int first = model.GetFirstChild(dd);
    // The first sub-object counts as the DD name only if it has a value; a DD without a name keeps
    // -1 and an empty name.
    const int file = first != -1 && model.GetObjectConst(first).GetValueId() != -1 ? first : -1;
    const int phys = model.FindChildBySymbol(dd, JCL_SYM_PHYS_FILE);
    const CTorvaHyperLink& up = model.GetObjectConst(phys).GetUplink();
    const bool bLinked = phys != -1 && !up.IsEmpty();
    const int idPhys = bLinked ? m_pLoader->GetGlobalObjectId(up.GetModelId(), up.GetObjectId()) : -1;
    // The number assigned by WritePhysicalFiles earlier for this same model; it later indexes the
    // per-file arrays of WriteFileUsage.
    const int nPhys = bLinked ? m_physFiles.Find(idPhys) : -1;
    const CStdString name = file == -1 ? CStdString() : model.GetValueText(file);
    const int idJob = m_pLoader->GetGlobalObjectId(idModel, job);
    const int idFile = m_pLoader->GetGlobalObjectId(idModel, file);
    m_pLoader->Row(m_aiTables[TABLE_DATA_SETS], CDbField(m_pLoader->GetGlobalObjectId(idModel, dd)), CDbField(idJob),
                   CDbField(m_pLoader->GetGlobalObjectId(idModel, step)), CDbField(idFile), CDbField(&name),
                   CDbField(idPhys), CDbField(m_pLoader->GetGlobalObjectId(idModel, phys)));
    // An unnamed DD keeps its DataSets row, but without a name it has nothing to be matched on, so
    // it gets no record for the finish.
    if (file == -1)
        return;
    // The initialisers follow the field order of the struct. The program and the DD name come
    // first because the joins compare the leading ints.
    const CJclLogicalFileRef record = {idProgram, m_pLoader->GetGlobalValueId(idModel, model.GetValueId(file)),
                                       idFile,    idJob,
                                       nPhys,     bLinked ? up.GetModelId() : -1,
                                       idPhys};
    m_tempFile.WriteBytes(&record, REF_RECORD_BYTES);
}

// ---- the finish -----------------------------------------------------------------------------------

bool CJclLoader::ReadReferences(CStdArray<CJclLogicalFileRef>& references)
{
    // Closing comes before the size is asked for, so that buffered records are on disk and
    // counted.
    if (!m_tempFile.Close())
    {
        Store().Error("%s", "Can't close temporary logical file references.");
        RemoveTemporary(m_tempPath);
        return false;
    }
    std::string host;
    CHostFileSystem::ToHostPath(m_tempPath.GetPath().GetString(), host);
    std::error_code error;
    const auto nBytes = std::filesystem::file_size(host, error);
    if (error || !m_tempFile.Open(m_tempPath.GetPath(), false))
    {
        Store().Error("%s", "Can't open temporary logical file references.");
        RemoveTemporary(m_tempPath);
        return false;
    }
    // Whole records only: 84 bytes give 3, and a remainder shorter than 28 bytes would be ignored.
    const int nRecords = static_cast<int>(nBytes / REF_RECORD_BYTES);
    references.SetSize(nRecords);
    const bool bRead = nRecords == 0 || m_tempFile.ReadBytes(references.GetData(), nRecords * REF_RECORD_BYTES);
    // The stream is released before the removal, since Windows normally refuses to delete a file
    // that is still open.
    m_tempFile.Reset();
    if (nRecords > 0 && !bRead)
        Store().Error("%s", "Can't read temporary logical file references.");
    RemoveTemporary(m_tempPath);
    // An empty file gives false without an error message, and Finish then ends before any join.
    return nRecords > 0 && bRead;
}

// Lets a DD of a step reach files declared by programs that the step's program calls. If A starts
// a run of A, B and C, each DD record of A is copied for B and for C, with only idProgram changed;
// A itself is skipped because its record is already there.
void CJclLoader::AddRunUnitCopies(CStdArray<CJclLogicalFileRef>& references) const
{
    const CStdArray<int>& starts = m_pLoader->GetStartUnits().aElements;
    const CStdArray<int>& runOf = m_pLoader->GetStartUnitRuns();
    const CStdArray<CStdArray<int>>& runs = m_pLoader->GetRuns();
    CStdArray<int> left, right;
    // Both sides are compared on one int, the start unit against idProgram. left and right receive
    // positions, not ids: left[k] leads through runOf to a run number, and right[k] to the DD
    // record.
    SortedMergeJoin(starts, references, left, right, CompareInts<1>, SMJ_LOOKUP);
    // Copies are gathered apart so that references does not grow while its elements are being read
    // through the join positions.
    CStdArray<CJclLogicalFileRef> copies;
    for (int k = 0; k < left.GetSize(); ++k)
    {
        if (left[k] < 0 || right[k] < 0 || left[k] >= runOf.GetSize())
            continue;
        const int run = runOf[left[k]];
        if (run < 0 || run >= runs.GetSize())
            continue;
        for (int member : runs[run])
            if (member != references[right[k]].idProgram)
            {
                CJclLogicalFileRef copy = references[right[k]];
                copy.idProgram = member;
                copies.Add(copy);
            }
    }
    for (const CJclLogicalFileRef& copy : copies)
        references.Add(copy);
}

void CJclLoader::MatchFiles(const CStdArray<CJclLogicalFileRef>& references, CStdArray<CJclLogicalFileRel>& relations)
{
    const CTorvaValueTable& values = m_pLoader->GetLangHyperModel()->GetValueTable();
    CStdArray<int> left, right;
    // The key is (idUnit, idName) against (idProgram, idDdName), the first two fields of each
    // struct. All pairs are wanted, as several jobs can run the same program with the same DD
    // name, and each is a match of its own.
    SortedMergeJoin(m_aDeclarations, references, left, right, CompareInts<2>, SMJ_ALL_PAIRS);
    for (int k = 0; k < left.GetSize(); ++k)
    {
        if (left[k] < 0 || right[k] < 0)
            continue;
        const CJclLogicalFileDecl& d = m_aDeclarations[left[k]];
        const CJclLogicalFileRef& n = references[right[k]];
        relations.Add({d.idLogicalFile, n.idDdFile, n.idProgram, n.idDdName, n.nPhysFile, n.idPhysModel, n.idPhysFile});
        const CStdString& name = values.GetValueTextRef(n.idDdName);
        m_pLoader->Row(m_aiTables[TABLE_LOGICAL_FILES_REF], CDbField(n.idDdFile), CDbField(d.idLogicalFile),
                       CDbField(n.idProgram), CDbField(&name));
    }
}

void CJclLoader::WriteTransfer(const CJclLogicalFileRel& q, const CJclFileIo& io)
{
    const bool bToFile = io.nCrud == CRUD_WRITE || io.nCrud == CRUD_REWRITE;
    // Only reads, writes and rewrites move data, and both ends must be known; open, close and
    // delete leave no transfer.
    if ((!bToFile && io.nCrud != CRUD_READ) || io.idRecord == -1 || q.idPhysFile == -1)
        return;
    CStdArray<int>& counters = m_pLoader->GetTransferCounters();
    if (io.idSource < 0 || io.idSource >= counters.GetSize())
        return;
    // The direction follows the statement: a READ goes from the physical file to the record, a
    // WRITE or REWRITE from the record to the physical file. The source models are swapped in the
    // same way.
    const int idFrom = bToFile ? io.idRecord : q.idPhysFile;
    const int idTo = bToFile ? q.idPhysFile : io.idRecord;
    const int idSourceFrom = bToFile ? io.idSource : q.idPhysModel;
    const int idSourceTo = bToFile ? q.idPhysModel : io.idSource;
    // The counter of the program's model numbers its transfers. The increment happens with the
    // row, after all the early returns, so a skipped statement uses up no number.
    m_pLoader->Row(DBT_DATA_TRANSFER, CDbField(io.idSource), CDbField(counters[io.idSource]++),
                   CDbField(io.idStatement), CDbField(idFrom), CDbField(idTo), CDbField(idSourceFrom),
                   CDbField(idSourceTo), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(0));
}

void CJclLoader::WriteFileUsage(const CStdArray<CJclLogicalFileRel>& relations, CStdArray<int>& largest,
                                CStdArray<int>& declarations)
{
    const int nFiles = m_physFiles.GetSize();
    largest.SetSize(nFiles);
    declarations.SetSize(nFiles);
    for (int& d : declarations)
        d = -1;
    // One set of statement ids per physical file. Several jobs or run-unit copies can lead to the
    // same pair of file and statement, while the key of PhysicalFilesCrud is exactly that pair.
    std::vector<std::unordered_set<int>> seen(static_cast<size_t>(nFiles));
    CStdArray<int> left, right;
    SortedMergeJoin(relations, m_aFileIo, left, right, CompareInts<1>, SMJ_ALL_PAIRS);
    for (int k = 0; k < left.GetSize(); ++k)
    {
        if (left[k] < 0 || right[k] < 0)
            continue;
        const CJclLogicalFileRel& q = relations[left[k]];
        const CJclFileIo& io = m_aFileIo[right[k]];
        const int f = q.nPhysFile;
        if (f < 0 || f >= nFiles)
            continue;
        // Taken before the duplicate check, so every matched record counts, even under a statement
        // already written. Lengths 80, 133 and 80 leave 133.
        largest[f] = std::max(largest[f], io.nRecordLength);
        declarations[f] = q.idPhysFile;
        // A repeated pair stops here, which keeps both the CRUD row and the data transfer from
        // being written twice.
        if (!seen[static_cast<size_t>(f)].insert(io.idStatement).second)
            continue;
        m_pLoader->Row(m_aiTables[TABLE_PHYSICAL_FILES_CRUD], CDbField(q.idPhysFile), CDbField(io.idStatement),
                       CDbField(io.nCrud));
        WriteTransfer(q, io);
    }
}

void CJclLoader::SetCarrierLengths(const CStdArray<int>& largest, const CStdArray<int>& declarations)
{
    for (SCarrierSet& set : m_aCarrierSets)
    {
        // keys gets one entry per carrier, -1 for one without an object, so that a position in
        // keys is also the carrier's index in the view.
        CStdArray<int> keys, left, right;
        for (int c = 0; c < set.view.GetCarrierCount(); ++c)
        {
            const CLangDataCarrier& carrier = set.view.GetCarrierConst(c);
            keys.Add(carrier.idObj == -1 ? -1 : m_pLoader->GetGlobalObjectId(set.idModel, carrier.idObj));
        }
        // right[k] is a physical-file number, the common index of declarations and largest. The
        // conditions below drop unmatched entries, carrier 0 and files that no statement used,
        // whose -1 could otherwise pair with a carrier that has no object.
        SortedMergeJoin(keys, declarations, left, right, CompareInts<1>, SMJ_ONE_TO_ONE);
        for (int k = 0; k < left.GetSize(); ++k)
            if (left[k] > 0 && right[k] >= 0 && declarations[right[k]] != -1)
            {
                CLangDataCarrier& carrier = set.view.GetCarrier(left[k]);
                carrier.nLength = carrier.nLengthLog = largest[right[k]];
            }
    }
}

// Each step feeds the next. Run-unit copies must exist before the files are matched, and the
// lengths must be set before the carriers are written, because addresses and end positions are
// computed from them.
bool CJclLoader::Finish()
{
    if (m_pLoader == nullptr)
        return false;
    CStdArray<CJclLogicalFileRef> references;
    if (!ReadReferences(references))
        return false;
    AddRunUnitCopies(references);
    CStdArray<CJclLogicalFileRel> relations;
    MatchFiles(references, relations);
    CStdArray<int> largest, declarations;
    WriteFileUsage(relations, largest, declarations);
    SetCarrierLengths(largest, declarations);
    WritePhysicalFileCarriers();
    return true;
}

void CJclLoader::WritePhysicalFileCarriers()
{
    // Carrier 0 is never written, so a set holding nothing else is skipped without fetching its
    // model.
    for (SCarrierSet& set : m_aCarrierSets)
        if (set.view.GetCarrierCount() > 1)
            WriteCarrierSet(set);
}

void CJclLoader::WriteCarrierSet(SCarrierSet& set)
{
    CStdString error;
    // The models have streamed past by now, so this one is fetched again for its names and source
    // positions. A failure costs just this set's rows; a successful fetch is paired with
    // ReleaseModel at the end.
    CLangModel* pModel = m_pLoader->FetchModel(set.idModel, error);
    if (pModel == nullptr)
    {
        Store().Error("%s", error.GetString());
        return;
    }
    CLangModel& model = *pModel;
    AssignCarrierOffsets(set.view);
    const int idModel = set.idModel;
    // The global id of object 0 serves as the offset that turns numbers local to the model into
    // global ones.
    const int base = m_pLoader->GetGlobalObjectId(idModel, 0);
    const int idOrgSource = m_pLoader->GetModelOrgSource(idModel);
    const CStdString sourceName = model.GetSourceFileName();
    const CTorvaValueTable& values = m_pLoader->GetLangHyperModel()->GetValueTable();
    const CStdString none;
    for (int c = 1; c < set.view.GetCarrierCount(); ++c)
    {
        const CLangDataCarrier& carrier = set.view.GetCarrierConst(c);
        const int o = carrier.idObj;
        if (o == -1)
            continue;
        const int ident = model.GetObjectConst(o).GetIdentifierId();
        CStdString structName = ident == -1 ? CStdString() : model.GetValueText(ident);
        structName.TrimRight('.');
        const int idValue =
            ident == -1 ? -1 : m_pLoader->GetGlobalValueId(idModel, model.GetObjectConst(ident).GetValueId());
        // 0 and -1 are special values and stay as they are; other bases are shifted like the
        // carrier's own number. With base 5000, carrier 3 becomes 5003, and a carrier whose idBase
        // is 3 refers to 5003.
        const int idBase = carrier.idBase == 0 ? 0 : carrier.idBase == -1 ? -1 : base + carrier.idBase;
        const int idRedef = carrier.idRedef == -1 ? -1 : base + carrier.idRedef;
        m_pLoader->CountDataCarrier();
        // The end address is exclusive: a carrier at 100 with length 80 is written with 180.
        m_pLoader->Row(DBT_DATA_CARRIERS, CDbField(model.GetLanguageIndex()), CDbField(idModel), CDbField(&sourceName),
                       CDbField(&structName), CDbField(base + c), CDbField(idBase), CDbField(idRedef),
                       CDbField(m_pLoader->GetGlobalSymbolId(idModel, model.GetSymbolId(o))), CDbField(idValue),
                       CDbField(&values.GetValueTextRef(idValue)), CDbField(m_pLoader->GetGlobalObjectId(idModel, o)),
                       CDbField(model.GetSourceOffset(ident)), CDbField(model.GetSourceLength(ident)),
                       CDbField(idOrgSource), CDbField(model.GetSourceOffset(ident)),
                       CDbField(model.GetSourceLength(ident)), CDbField(carrier.iAddrAbs), CDbField(carrier.iAddrRel),
                       CDbField(carrier.iAddrAbs + carrier.nLength), CDbField(carrier.nLength),
                       CDbField(carrier.nLengthLog), CDbField(carrier.nArraySize), CDbField(carrier.nAlignment),
                       CDbField(carrier.iType), CDbField(&none), CDbField(&none), CDbField(&none));
    }
    m_pLoader->ReleaseModel(idModel);
}
