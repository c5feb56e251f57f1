// CDbLoader: writes the linked models of a workspace into the table files of
// the analysis database.
//
// The dump job hands the loader a workspace (SetHyperModel), its settings
// and then every model: PrepareModel on the job's producer thread checks a
// model and maps its tokens back to the original sources through its index
// map (SDbDumpItem); LoadModel on the consumer thread writes the model's rows
// (WriteModel, the row writers in DbLoader*.cpp) and hands the model to every
// per-language loader (the SQL, JCL and BMS tables). Finish, after the last
// model, writes what needs the whole portfolio (run units, the per-language
// joins, parameter transfers, symbols, values, comment strings, words) and
// the two scripts "create.sql" and "indices.sql".
//
// The loader owns the 44 tables of the core schema at their fixed indexes
// (DbSchema.def), then the tables the per-language loaders append
// (CreateTableAt) and the per-language object tables (GetLanguageTable).
// An index outside the table array reaches one extra table, so a writer
// never fails on a bad index; nothing of the extra table reaches a script.
//
// Ids in the rows: ObjId is the global object id (the model's offset in the
// workspace plus the object id), SymId and ValId the workspace's global
// symbol and value ids, SrcId the model id, LangId the position of the
// model's language in the workspace's language manager, OrgSrcId the
// position of an original source file in the loader's registry; -1 is
// "none" in every id column.
//
// Threads: the producer and the consumer reach the workspace through
// FetchModel and ReleaseModel, which take one lock, and a fetched model is
// never counted as changed, so the dump writes no model file. The consumer
// does not wait for that lock while the producer reads the next model: it
// hands a written model back (DeferRelease), and the producer unloads what
// was handed back before it fetches the next one, on the thread that read
// it; ReleaseDeferred unloads what is left at the end. Everything
// else of the loader (tables, registries, counters) belongs to the consumer
// thread while the models stream past, and to the job's thread before and
// after.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdTimeIt.h"
#include "database/DbEnhancedQueries.h"
#include "database/DbSchema.h"
#include "database/DbTable.h"
#include "model/hyper/TorvaHyperLoader.h"
#include "model/kernel/TorvaValueTable.h"
#include "model/lang/LangParms.h"
#include "preprocessor/QuarnIndexMap.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

class CDbMetricsEngine;
class CLangHyperModel;
class CLangModel;
class CRumaTokenStream;
class CTorvaLinkerView;

// A position in an original source: its OrgSrcId (in a dump item's token
// positions first the index map's resource index), the offset and the
// length there; -1 in all three for none.
struct CDbOrgSource
{
    int iSource = -1;
    int iIndex = -1;
    int nLength = -1;
};

// One model on its way from the producer to the consumer thread.
struct SDbDumpItem
{
    int idModel = -1;
    // The model as the producer fetched it (FetchModel); the consumer
    // writes it and releases it.
    CLangModel* pModel = nullptr;
    CQuarnIndexMap indexMap;
    // One entry per token of the model's token stream.
    CStdArray<CDbOrgSource> aTokenPositions;
};

// The kinds of original source in OrgSources.
enum : int
{
    DB_ORG_MAIN_SOURCE = 1,
    DB_ORG_INCLUDE = 2
};

// The timed phases of a dump (DbLoaderPhases.def), by timer.
enum DbLoaderPhase : int
{
#define DB_LOADER_PHASE(id, timer, text) DBPHASE_##id = timer,
#include "database/DbLoaderPhases.def"
#undef DB_LOADER_PHASE
    DBPHASE_TIMER_COUNT = 22
};

// What preparing or writing one model came to.
enum DbModelResult : int
{
    DBMODEL_DONE = 0,
    DBMODEL_REFUSED = 1, // the model check failed (logged); nothing written
    DBMODEL_FAILED = 2   // rows could not be written (GetLastError)
};

class CDbLoader : public CTorvaHyperLoader
{
public:
    // The word and the largest widths the schema keeps.
    static constexpr int WORD_WIDTH = 80;
    static constexpr int SYMBOL_NAME_WIDTH = 50;
    // The industries of the metrics, by index.
    static const char* GetIndustryName(int nIndex);

    CDbLoader();
    CDbLoader(const CDbLoader&) = delete;
    CDbLoader& operator=(const CDbLoader&) = delete;
    ~CDbLoader() override;

    // Forgets the workspace, deletes the per-language loaders, closes and
    // forgets every table and empties every registry; the settings keep
    // their defaults.
    void Clear() override;
    // The state a dump builds up, as "HyperLoader" objects of the object
    // stream: settings, paths, counters, registries and working lists in
    // their declaration order (DbLoaderState.cpp). Not saved: the tables,
    // the per-object positions and identifier flags, the last error, the
    // metrics, the name map and the timers. False at the first stream
    // failure.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // The loaders of the SQL, JCL and BMS tables for those languages; the
    // language object's loader for any other.
    CTorvaLoader* CreateLanguageLoader(const CTorvaLanguage& language) const override;

    // Clear, then the workspace of the dump.
    void SetHyperModel(CLangHyperModel* pHyperModel);

    // ---- settings (after SetHyperModel, before Create) ---------------------------------
    void SetScriptsAppend(bool bOn) noexcept { m_bScriptsAppend = bOn; }
    void SetObfuscation(bool bOn) noexcept { m_bObfuscation = bOn; }
    void SetDuplication(bool bOn) noexcept { m_bDuplication = bOn; }
    void SetPropagation(bool bOn) noexcept { m_bPropagation = bOn; }
    void SetBaseDirectory(const CStdPath& path) { m_baseDir = path; }
    void SetOutputDirectory(const CStdPath& path) { m_outputDir = path; }
    void SetScriptPaths(const CStdPath& create, const CStdPath& indices);
    void SetProject(int nNumber, const CStdString& name, int nIndustry);
    bool IsDuplication() const noexcept { return m_bDuplication; }
    const CStdPath& GetBaseDirectory() const noexcept { return m_baseDir; }
    const CStdPath& GetOutputDirectory() const noexcept { return m_outputDir; }

    // ---- a dump ------------------------------------------------------------------------------
    // Defines the tables, reserves the working arrays from the model count
    // and creates the per-language loaders. False when no workspace is set.
    bool Create();
    // Producer side: fetches the model, checks it, updates its views, reads
    // its index map and maps its tokens. DBMODEL_REFUSED (logged, the model
    // released) when the model cannot be dumped.
    DbModelResult PrepareModel(SDbDumpItem& item);
    // Consumer side: the rows of the model, the per-language loaders, then
    // the model is released. DBMODEL_FAILED when rows could not be written.
    DbModelResult LoadModel(SDbDumpItem& item);
    // The rows of one model (the writers in order).
    DbModelResult WriteModel(SDbDumpItem& item);
    // Registers a copybook no model uses (OrgSources and its words).
    int RegisterUnusedCopybook(const CStdPath& path, int iLanguage);
    // The portfolio rows and the scripts; false when a table cannot be
    // reopened or a script written (GetLastError).
    bool Finish();
    // After a cancelled dump: closes every table and releases the working
    // state; no script is written.
    void Abandon();
    const CStdString& GetLastError() const noexcept { return m_strError; }
    // The time spent in each phase of the last dump (Create starts them
    // afresh); NaN for a phase that is not timed.
    double GetPhaseSeconds(int iPhase) const noexcept;
    // The phase's text in the run's log; null for a phase that is not timed.
    static const char* GetPhaseText(int iPhase) noexcept;
    // Rows written through Row and PutRow since the workspace was set.
    long long GetRowsWritten() const noexcept { return m_nRowsWritten; }

    // ---- workspace access shared by both threads -------------------------------------------
    // The model, loaded when needed, not counted as changed; null (the
    // reason in GetLastError) for an id the workspace cannot give.
    CLangModel* FetchModel(int idModel, CStdString& error);
    // Unloads the model (never saves it).
    void ReleaseModel(int idModel);
    // Hands the model back to be unloaded by the next FetchModel or by
    // ReleaseDeferred, without waiting for the workspace.
    void DeferRelease(int idModel);
    // Unloads every model handed back and not unloaded yet.
    void ReleaseDeferred();
    // The model's file in the workspace.
    bool GetModelPath(int idModel, CStdPath& path);
    // The names that obfuscation gave generated names.
    const CDbEnhancedQueries& GetNameMap() const noexcept { return m_nameMap; }

    // ---- for the row writers and the per-language loaders ----------------------------------
    CLangHyperModel* GetLangHyperModel() const noexcept { return m_pHyper; }
    // -1 for object -1, else the workspace's global id.
    int GetGlobalObjectId(int idModel, int idObject) const;
    int GetGlobalSymbolId(int idModel, int idSymbol) const;
    int GetGlobalValueId(int idModel, int idValue) const;
    // The table at the index; the extra table for an index outside the array.
    CDbTable& GetTable(int index);
    int GetTableCount() const noexcept { return m_apTables.GetSize(); }
    // Appends an empty table and defines it from the description (named
    // "Tbl_" + name); its index.
    int AppendTable(const SDbTableSpec& spec);
    // Names the table (mapped with obfuscation), creates its file and its
    // buffer; a failure is an error naming the table.
    CDbTable& CreateTable(CDbTable& table, const CStdString& name, int nBuffer);
    // Writes one row; counts a failed one (see WriteModel).
    template <class... F>
    bool Row(int iTable, const F&... fields)
    {
        const CDbField* row[] = {&fields...};
        return PutRow(iTable, row, static_cast<int>(sizeof...(fields)));
    }
    bool PutRow(int iTable, const CDbField* const* row, int nCount);
    // The OrgSrcId of a resource of a model's index map (registered on first
    // use); resource 0 of a model without index map is its source file.
    int GetOrgSrcId(CLangModel& model, CQuarnIndexMap& map, int iResource);
    // The OrgSrcId of the model's own source as its rows carry it; -1 before
    // the model was written.
    int GetModelOrgSource(int idModel) const;
    // The original-source registry: the OrgSrcId of the path (relative to
    // the base directory), writing its OrgSources and word rows when it is
    // new; -1 when a new file cannot be read.
    int RegisterOrgSource(const CStdPath& path, int iLanguage, int idModel, int iType);
    // The per-model counters of data-transfer ids (one per model).
    CStdArray<int>& GetTransferCounters() noexcept { return m_anTransferIds; }
    void CountDataCarrier() noexcept { ++m_nDataCarriers; }
    int GetDataCarrierCount() const noexcept { return m_nDataCarriers; }
    // Start units, the run of each and the runs (built before the
    // per-language loaders finish).
    const CStdArrayEx<int>& GetStartUnits() const noexcept { return m_startUnits; }
    const CStdArray<int>& GetStartUnitRuns() const noexcept { return m_anRunOfStart; }
    const CStdArray<CStdArray<int>>& GetRuns() const noexcept { return m_aRuns; }
    // The references of a unit in pre-order, without entering declarations
    // of the same unit kind below the first object.
    void CollectUnitReferences(CLangModel& model, int idObject, bool bFirst, CStdArray<int>& out, int nUnitKind);
    // The index of the per-language object table named from the model's
    // language, the base field and the field (created on first use, with
    // its reference table at the next index); -1 without a language.
    int GetLanguageTable(int idModel, const CStdString& field, const CStdString& baseField);

    // ---- the row writers of one model (DbLoader*.cpp) --------------------------------------
    void WriteSource(CLangModel& model, CQuarnIndexMap& map);
    void WriteIncludes(CLangModel& model, CQuarnIndexMap& map);
    void WriteSymbolAliases(CLangModel& model);
    void WriteTokens(CLangModel& model, CQuarnIndexMap& map, CStdArray<CDbOrgSource>& positions);
    void WriteComments(CLangModel& model, const CStdArray<CDbOrgSource>& positions);
    void WriteObjects(CLangModel& model, const CStdArray<CDbOrgSource>& positions);
    void WriteDeclarations(CLangModel& model, CTorvaLinkerView& view);
    void WriteLanguageObject(CLangModel& model, CTorvaLinkerView& view, int nDecl, int nUnit);
    void WriteScopes(CLangModel& model, CTorvaLinkerView& view);
    void WriteCodeStatements(CLangModel& model);
    void WriteDataCarriers(CLangModel& model);
    void WriteSequences(CLangModel& model, CQuarnIndexMap& map);
    void WriteFlowCharts(CLangModel& model);
    void WriteCallTrees(CLangModel& model);
    void WriteUnitCalls(CLangModel& model, int nUnit, int nKind);
    void WriteDataTransfers(CLangModel& model);

    // ---- the portfolio writers of the finish -------------------------------------------------
    void BuildRunUnits();
    void WriteParameterTransfers();
    void WriteSymbols();
    void WriteValues();
    void WriteCommentStrings();
    void WriteWords();

    // ---- helpers the tests reach ---------------------------------------------------------------
    // Lines of a text: 1 plus the line feeds, without those that end it.
    static int CountLines(const CStdString& text);
    // The words of a text with their offsets, as the word index cuts them.
    static void SplitWords(const CStdString& text, CStdArray<CStdString>& words, CStdArray<int>& offsets);
    // The per-object positions of the model being written.
    const CStdArray<CDbOrgSource>& GetObjectPositions() const noexcept { return m_aObjectPositions; }
    // Token positions of a token stream through an index map (see
    // PrepareModel).
    static void MapTokenPositions(const CRumaTokenStream& tokens, CQuarnIndexMap& map,
                                  CStdArray<CDbOrgSource>& positions);
    // The 50 multipliers of the sequence hashes.
    static const CStdArray<int>& GetHashMultipliers();
    // The duplication search's input: the hash of every registered sequence
    // with its OrgSrcId, and the sequences hashed per OrgSrcId.
    CDbTable& GetHashCodesTable() noexcept { return m_hashCodes; }
    CStdArray<int>& GetSequencesPerSource() noexcept { return m_anSequencesPerSource; }
    // The registered path of an OrgSrcId (relative to the base directory);
    // empty for an id not registered.
    CStdString GetOrgSourcePath(int idOrgSource) const;

private:
    // Runs one step of a phase under the phase's timer.
    template <class STEP>
    void Timed(DbLoaderPhase phase, STEP&& step)
    {
        m_aTimers[phase].Start();
        step();
        m_aTimers[phase].Stop();
    }

    // The table array holds pointers: a table keeps its file open and must
    // not move when the array grows.
    using CTablePtrArray = CStdArray<CDbTable*>;

    void DefineTables();
    void DeleteTables();
    void ReserveCapacities();
    bool ReopenTables();
    void CloseTables();
    bool WriteScripts();
    void ReleaseWorkingState();
    // Unloads the models handed back; the workspace lock is held.
    void UnloadDeferred();
    void RemoveHashCodes();
    int NewTable();
    void RegisterTableNames(int index);
    bool ReadIndexMap(SDbDumpItem& item, const CLangModel& model);
    void WriteWordLocations(const CStdString& text, int idOrgSource);
    int LanguageIndexOf(int idModel) const;
    int CallTreeLanguagePosition(int iLanguage);
    int HashSubtree(const CLangModel& model, int idObject) const;

    // settings
    bool m_bScriptsAppend = false;
    bool m_bObfuscation = false;
    bool m_bDuplication = true;
    bool m_bPropagation = true;
    int m_nIndustry = 3;
    int m_nProjectNumber = 0;
    // Kept with the saved state for the schema's owner; no step reads it.
    CStdString m_strOwner;
    CStdString m_strProjectName;
    CStdPath m_baseDir;
    CStdPath m_createScript;
    CStdPath m_indexScript;
    CStdPath m_outputDir;
    CStdString m_strError;

    // workspace and threads
    CLangHyperModel* m_pHyper = nullptr;
    std::mutex m_workspaceLock;
    // The models handed back (DeferRelease), under their own lock.
    std::mutex m_deferredLock;
    std::vector<int> m_aidDeferred;

    // tables
    CTablePtrArray m_apTables;
    CDbTable m_extraTable;
    CDbTable m_hashCodes;
    CStdStringArrayEx m_languageTableNames;
    CStdArray<int> m_aiLanguageTables;
    CDbEnhancedQueries m_nameMap;
    int m_nFailedRows = 0;
    long long m_nRowsWritten = 0;

    // per model
    CStdArray<CDbOrgSource> m_aObjectPositions;
    // Measures every model after its rows (created by Create).
    std::unique_ptr<CDbMetricsEngine> m_pMetrics;

    // registries that grow over the dump
    CStdStringArrayEx m_orgSourcePaths;
    CStdStringArrayEx m_words;
    int m_nNextLocation = 0;
    CStdArray<bool> m_abDataTypesWritten;
    CStdArray<bool> m_abIdentifier;
    CStdArray<CStdStringArrayEx> m_aAliasNames;
    int m_nDataCarriers = 0;
    CStdArray<int> m_anTransferIds;
    CStdArray<int> m_anModelOrgSource;
    CStdArray<CLangParmActual> m_aActuals;
    CStdArray<CLangParmFormal> m_aFormals;
    CTorvaValueTable m_commentTexts;
    CStdArray<int> m_anCommentCounts;
    CStdArray<int> m_anCommentSources;
    // sequences and their hashes
    int m_nSequenceOffset = 0;
    int m_nOrgSequences = 0;
    CStdArray<int> m_anSequencesPerSource;
    CStdArrayEx<int> m_processedSources;
    // call trees and run units
    CStdArray<int> m_aiCallTreeLanguages;
    CStdArrayEx<int> m_startUnits;
    CStdArrayEx<int> m_rootStartUnits;
    CStdArray<int> m_anEdgeCallers;
    CStdArray<int> m_anEdgeCallees;
    CStdArray<int> m_anRunOfStart;
    CStdArray<CStdArray<int>> m_aRuns;
    // The phase timers (DbLoaderPhases.def), by timer.
    std::array<CStdTimeIt, DBPHASE_TIMER_COUNT> m_aTimers;
};
