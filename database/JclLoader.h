// CJclLoader: the JCL tables of the analysis database.
//
// The loader the database loader keeps for JCL (CDbLoader::
// CreateLanguageLoader). While the models of a workspace stream past it
// writes the jobs, steps, data sets (DD statements) and physical files
// (data sets of the workspace's data-set job) of every JCL model, and
// collects from every program model its file declarations
// (which program declares which logical file under which DD name) and its
// file statements (OPEN, READ, WRITE, REWRITE, DELETE, CLOSE with the
// record they concern). One record per DD statement goes to a temporary
// file beside the table files ("Tbl_Jcl_LogicalFilesRefTmp.bin", 28 bytes
// a record), so that only the program side stays in memory.
//
// The finish joins the two sides (SortedMergeJoin): a DD statement of a step
// is matched with the file a program declares under its name, where the
// program is the step's program or any program of the run unit that one
// starts. From each match it writes which program file a DD feeds
// (LogicalFilesRef), which statements use each physical file and how
// (PhysicalFilesCrud: 0 close, 1 write, 2 delete, 3 open, 4 read, 5
// rewrite, -1 other), a data transfer between the record and the physical
// file for every write, rewrite and read (the loader's DataTransfer), and
// one data carrier per physical-file object of every JCL model that
// declares data sets (the loader's DataCarriers), a declaration's carrier
// as long as the largest record used with it.
//
// A program file is matched by its DD name: an assignment name is
// "[label-][org-]name" (UT-S-INFILE reads the DD INFILE), and the name is
// looked up among the workspace's values, where the JCL models put the DD
// names. The BMS loader (CBmsLoader) is built on this class.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "model/hyper/TorvaLoader.h"
#include "model/lang/LangDataView.h"

class CDbLoader;
class CLangModel;
class CTorvaModel;

class CJclLoader : public CTorvaLoader
{
public:
    // One file statement of a program.
    struct CJclFileIo
    {
        int idLogicalFile = -1;   // global id of the program's logical file
        int idSource = -1;        // model id of the program
        int idRecord = -1;        // global id of the record
        int idStatement = -1;     // global id of the statement
        int nCrud = -1;
        int nRecordLength = 0; // length of the record's carrier; 0 without one
    };
    // One logical file a program declares; the key is (unit, name).
    struct CJclLogicalFileDecl
    {
        int idUnit = -1; // global id of the declaring program
        int idName = -1; // global value id of the DD name it is assigned to
        int idLogicalFile = -1;
    };
    // One DD statement: the record of the temporary file, seven int32.
    struct CJclLogicalFileRef
    {
        int idProgram = -1;       // global id of the declaration the step's program links to
        int idDdName = -1;        // global value id of the DD name
        int idDdFile = -1;        // global id of the DD's first sub-object
        int idJob = -1;
        int nPhysFile = -1;       // physical-file number
        int idPhysModel = -1;     // model of the physical file's declaration
        int idPhysFile = -1;      // global id of that declaration
    };
    // A DD statement matched with a program's logical file.
    struct CJclLogicalFileRel
    {
        int idLogicalFile = -1;
        int idDdFile = -1;
        int idProgram = -1;
        int idDdName = -1;
        int nPhysFile = -1;
        int idPhysModel = -1;
        int idPhysFile = -1;
    };
    static constexpr int REF_RECORD_BYTES = 28;

    // CRUD codes of the file statements.
    enum : int
    {
        CRUD_CLOSE = 0,
        CRUD_WRITE = 1,
        CRUD_DELETE = 2,
        CRUD_OPEN = 3,
        CRUD_READ = 4,
        CRUD_REWRITE = 5
    };
    // The tables, in the order of their creation.
    enum : int
    {
        TABLE_JOBS,
        TABLE_STEPS,
        TABLE_DATA_SETS,
        TABLE_FILE_RECORDS,
        TABLE_LOGICAL_FILES_REF,
        TABLE_PHYSICAL_FILES,
        TABLE_PHYSICAL_FILES_REF,
        TABLE_PHYSICAL_FILES_CRUD,
        TABLE_COUNT
    };

    CJclLoader();
    CJclLoader(const CJclLoader& other);
    CJclLoader& operator=(const CJclLoader& other);
    ~CJclLoader() override;

    // Keeps the database loader, appends the tables and opens the temporary
    // file; reserves the lists from the model counts.
    void Init(CTorvaHyperLoader* pHyperLoader) override;
    // The program side of a program model, the jobs of a JCL model; false
    // for a model whose language the workspace does not know.
    bool LoadModel(CTorvaModel* pModel) override;
    // The joins and their rows; false when there is nothing to join.
    bool Finish() override;
    // Inactive, the lists emptied, the temporary file closed.
    void Clear();

    int GetTable(int which) const { return which >= 0 && which < TABLE_COUNT ? m_aiTables[which] : -1; }
    // "Tbl_<prefix>_LogicalFilesRefTmp.bin" beside the table files.
    const CStdPath& GetTemporaryPath() const noexcept { return m_tempPath; }
    // The DD name of an assignment name (the text after its last '-').
    static CStdString DdNameOf(const CStdString& assignment);

protected:
    // The BMS loader's differences.
    CJclLoader(const char* pszPrefix, int idLanguage);
    // The addresses of a model's physical-file carriers.
    virtual void AssignCarrierOffsets(CLangDataView& view) const;

    CDbLoader* m_pLoader = nullptr;

private:
    // The physical-file carriers of one JCL model.
    struct SCarrierSet
    {
        int idModel = -1;
        CLangDataView view;
    };

    void DefineTables();
    void CollectProgramFiles(CLangModel& model);
    void WritePhysicalFiles(CLangModel& model);
    void WriteJobs(CLangModel& model);
    void WriteStep(CLangModel& model, int job, int step);
    void WriteDataSet(CLangModel& model, int job, int step, int dd, int idProgram);
    bool ReadReferences(CStdArray<CJclLogicalFileRef>& references);
    void AddRunUnitCopies(CStdArray<CJclLogicalFileRef>& references) const;
    void MatchFiles(const CStdArray<CJclLogicalFileRef>& references, CStdArray<CJclLogicalFileRel>& relations);
    void WriteFileUsage(const CStdArray<CJclLogicalFileRel>& relations, CStdArray<int>& largest,
                        CStdArray<int>& declarations);
    void WriteTransfer(const CJclLogicalFileRel& relation, const CJclFileIo& io);
    void SetCarrierLengths(const CStdArray<int>& largest, const CStdArray<int>& declarations);
    void WritePhysicalFileCarriers();
    void WriteCarrierSet(SCarrierSet& set);

    CStdString m_strPrefix; // "Jcl" or "Bms"
    int m_idLanguage = -1;  // the language whose models have jobs
    int m_aiTables[TABLE_COUNT];
    CStdArrayEx<int> m_physFiles; // insertion position = physical-file number
    CStdArray<CJclFileIo> m_aFileIo;
    CStdArray<CJclLogicalFileDecl> m_aDeclarations;
    CStdArray<SCarrierSet> m_aCarrierSets;
    CStdPath m_tempPath;
    CStdSerializer m_tempFile;
};
