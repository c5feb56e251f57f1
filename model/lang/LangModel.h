// CLangModel: the model class of every source and target language.
//
// A CTorvaModel (the object tree with its symbol and value tables) that
// carries three views derived from the tree - comments (CLangCommentView),
// code statements (CLangCodeView) and data carriers (CLangDataView) - plus
// the data transfers its statements cause and the statement sequence, and a
// set of hooks through which each language answers questions about its own
// objects (is this a statement, a decision, a program unit; which data
// transfers does it cause; which category does it have). Every hook has a
// default here; a language replaces only what it needs.
//
// Model file: the stream header "LangModel", 20101203, then the kernel body,
// the comment view, the code view, the data view and the sequence list, each
// directly after the previous one. The data transfers are derived and are
// not stored; after Load the list is empty.
//
// The views are derived data. BuildSequenceList builds the code view and the
// data view only when they are empty and the sequence list every time;
// BuildDataTransfers rebuilds the transfer list from scratch, so calling
// UpdateViews again gives the same views and the same transfers.
//
// Language index and language id: the kernel model keeps the position of its
// language in the language manager (GetLanguageIndex); the language id (12
// for COBOL, ...) is the workspace's answer (GetModelLanguageId).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/kernel/TorvaModel.h"
#include "model/lang/LangCodeView.h"
#include "model/lang/LangCommentView.h"
#include "model/lang/LangDataView.h"
#include "model/lang/LangMdl.h"
#include "model/lang/LangSeqList.h"

class CLangParmActual;
class CLangParmFormal;
class CTorvaLinkerView;

// Object categories with a fixed meaning in the hooks and the structure text.
enum : int
{
    LANG_CATEGORY_STATEMENT = 0,    // S
    LANG_CATEGORY_IF = 1,           // I, a decision
    LANG_CATEGORY_ELSE = 2,         // closes the then-part of a category-1 object
    LANG_CATEGORY_WHILE = 3,        // W, a decision
    LANG_CATEGORY_VARIANT = 4,      // V
    LANG_CATEGORY_HANDLER = 5,      // H, a decision
    LANG_CATEGORY_LOOP = 6,         // L
    LANG_CATEGORY_JUMP = 7,         // J
    LANG_CATEGORY_CALL = 8,         // C
    LANG_CATEGORY_GOTO = 9,         // G
    LANG_CATEGORY_BLOCK = 10,       // B, a non-empty block
    LANG_CATEGORY_OTHER = 11,       // O
    LANG_CATEGORY_UNIT = 12         // U
};

class CLangModel : public CTorvaModel
{
public:
    static constexpr const char* IDENTITY_NAME = "LangModel";
    static constexpr int IDENTITY_VERSION = 20101203;

    CLangModel();
    // Constructs the members, then assignment.
    CLangModel(const CLangModel& other);
    // The kernel assignment, then the MDL command, comment, code and data
    // views, the transfers and the spec. The sequence list is not copied.
    CLangModel& operator=(const CLangModel& other);

    // ---- operations of CTorvaModel replaced here, in slot order ----------------------
    ~CLangModel() override;
    // "LangModel", 20101203.
    SStdObjectIdentity GetIdentity() const override;
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    // The kernel Clear, then the three views and the transfers are emptied;
    // the sequence list stays.
    void Clear() override;
    // The kernel report, then "%s\nComment View:\n%s\nData View:\n%s".
    CStdString CheckConsistency(int object) override;
    // Removes the object's carrier (with the carriers below it), deletes the
    // object with its subtree and the comments of unused objects.
    void DeleteObject(int object) override;
    void DeleteObjectRaw(int object) override;
    // DeleteObject on each object in turn, the kernel's lists filtered once.
    void DeleteObjects(const CIntArray& objects) override;
    // A new, empty CLangLinkerView.
    CTorvaLinkerView* CreateLinkerViewInstance() const override;
    // The kernel's, then the model ids of the code view's statements and the
    // data view's carriers.
    void RenumberModelIds(const std::vector<int>& newIds) override;

    // ---- operations added here, in slot order ------------------------------------------
    // BuildSequenceList, BuildDataTransfers, UpdateCommentView.
    virtual void UpdateViews();
    // The kernel InitFromObject; the views stay as they are. Kept for the
    // class's interface; the program itself does not call it.
    virtual int InitFromSubtree(const CTorvaModel& other, int object, const CStdString& sourcePath);
    // The kernel InitFromModel, then the other model's MDL command, comment,
    // code and data views, transfers and spec. The sequence list is not
    // copied.
    virtual void CopyFrom(const CLangModel& other, const CStdString& sourcePath, bool bCopyTables);
    // The comment pass.
    virtual void UpdateCommentView();
    virtual bool IsCommentable(int object);
    // Registers the tokens the comment pass passes over; nothing here.
    virtual void AddIgnoredCommentTokens();
    virtual void BuildControlFlow();
    virtual void BuildCodeView();
    // The name of the object's symbol is "stat".
    virtual bool IsStatement(int object) const;
    virtual void CreateDataView();
    virtual void OnLinked(CTorvaLinkerView* pLinkerView);
    // Whether OnLinked changes the model; false here.
    virtual bool ChangesWhenLinked() const { return false; }
    // Addresses of every carrier; returns the carrier count.
    virtual int LayoutDataView();
    virtual int LayoutCarrier(int carrier, int offset, bool bRedefining);
    virtual void InitDataCarrier(int carrier);
    virtual int AlignCarrier(int carrier, int offset, bool bFlag);
    virtual int GetAlignmentPadding(int carrier, int offset);
    virtual int GetParameterCount(int object);
    virtual bool IsDecision(int object);
    virtual bool IsIndentedUnder(int object, int enclosing);
    virtual bool IsProgramUnit(int object);
    virtual bool IsNonEmptyBlock(int object);
    virtual bool IsExpression(int object) const;
    virtual bool IsLiteralInExpression(int object) const;
    virtual void CollectActualParameters(CStdArray<CLangParmActual>& parms);
    virtual void CollectFormalParameters(CStdArray<CLangParmFormal>& parms);
    virtual int GetDeclarationLevel(int object);
    // 0 entry point of a call tree, 1 callable block in a unit, -1 none.
    virtual int GetCallNodeKind(int object);
    // The kind of unit the object declares (bDeclaring) or calls: 0 a main
    // unit (a program, a job), 1 a unit inside one (a paragraph), -1 none.
    // Here the call-node kind, whichever the side.
    virtual int GetUnitKind(int object, bool bDeclaring);
    virtual bool CollectDataTransfers(int object, CStdArray<CLangDataTransfer>& transfers);
    virtual int GetObjectCategory(int object) const;
    virtual void GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners);
    virtual void CollectLogicalFiles(CStdArray<int>& owners, CStdArray<int>& files);
    virtual void CollectFileRecords(int file, CStdArray<int>& records);
    virtual void CollectFileAccesses(int file, CStdArray<int>& statements, CStdArray<int>& kinds,
                                     CStdArray<int>& records);

    // ---- views and lists ---------------------------------------------------------------
    CLangCommentView& GetCommentView() noexcept { return m_commentView; }
    const CLangCommentView& GetCommentView() const noexcept { return m_commentView; }
    CLangCodeView& GetCodeView() noexcept { return m_codeView; }
    const CLangCodeView& GetCodeView() const noexcept { return m_codeView; }
    CLangDataView& GetDataView() noexcept { return m_dataView; }
    const CLangDataView& GetDataView() const noexcept { return m_dataView; }
    CStdArray<CLangDataTransfer>& GetDataTransfers() noexcept { return m_aTransfers; }
    const CStdArray<CLangDataTransfer>& GetDataTransfers() const noexcept { return m_aTransfers; }
    CLangSeqList& GetSeqList() noexcept { return m_seqList; }
    const CLangSeqList& GetSeqList() const noexcept { return m_seqList; }

    // ---- model definition command and object notations ----------------------------
    // Copies of the hyper model's (it copies them in whenever it adds or
    // loads the model); not stored, not emptied by Clear.
    CTorvaMdlCommand& GetMdlCommand() noexcept { return m_mdlCommand; }
    CTorvaSpec& GetSpec() noexcept { return m_spec; }
    // The objects of the object-notation text under the parent at the
    // position; the id of the first new object, -1 with the reason in
    // GetInsertMessage.
    int InsertObjects(int parent, const CStdString& text, int position);
    // The same with the text made from the format: a "%s" inside a quoted
    // string is escaped, one outside must be a plain symbol.
    int InsertObjectsF(int parent, int position, const char* format, ...) __attribute__((format(printf, 4, 5)));
    CStdString GetInsertMessage() const;

    // ---- building the views ---------------------------------------------------------------
    // A comment string appended to the object's row (created when missing).
    int AddComment(int object, const CStdString& text, int kind);
    void BuildSequenceList();
    // One carrier per declaration whose symbol is in the list; with a link
    // symbol, redefinitions are linked through it.
    void BuildDataView(const CStdArray<int>& symbols, int linkSymbol);
    // The transfer list from CollectDataTransfers, rebuilt from scratch.
    void BuildDataTransfers();
    bool RebuildDataTransfers(CTorvaLinkerView* pLinkerView);
    // Nests flat declarations by their level numbers (77 stays put).
    bool NestDeclarationsByLevel(int symbol, int levelSymbol, int lowestLevel);
    int FindLevelParent(int symbol, int levelSymbol, int object, int level);
    // The objects a reference expression designates.
    void CollectReferencedObjects(int object, CStdArray<int>& objects) const;
    int GetFirstReferencedObject(int object) const;

    // ---- structure text ------------------------------------------------------------------
    CStdString GetStructureText(int object) const;
    CStdString GetModelStructureText() const;
    void DumpStructure(int object, CStdString& text) const;

private:
    int GetLevelOf(int object, int levelSymbol);
    void DumpStructureAt(int object, CStdString& text, int depth) const;

    CTorvaMdlCommand m_mdlCommand;
    CTorvaSpec m_spec;
    CStdString m_strInsertError; // a format InsertObjectsF refused
    CLangCommentView m_commentView;
    CLangCodeView m_codeView;
    CLangDataView m_dataView;
    CStdArray<CLangDataTransfer> m_aTransfers;
    CLangSeqList m_seqList;
    int m_nLayoutDepth = 0;
};
