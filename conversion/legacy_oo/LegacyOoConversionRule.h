// CLegacyOoConversionRule: the base of every rule that turns a legacy source
// model into an object-oriented target model.
//
// A rule of the conversion engine (CUvoConversionRule) with the link to the
// legacy-to-OO parameters, stored by Execute at each run, and the operations
// all rules share: the source and target models and the main class, the
// translation of legacy symbol and value positions into target ids, changes
// of an object's symbol or value, imports, further object-oriented models
// of the workspace and the objects an include (copybook) contributed.
//
// Positions: a rule names a symbol or value of the source language by its
// position in that language's ordered name list (LEGACY_SYM_*, and the
// COBOL model's SYM_*/VAL_*), and GetSymbolId/GetValueId give its id in the
// target model, whose tables the copy of the source filled. Symbols of the
// object-oriented vocabulary are used by their own ids (OO_SYM_*).
//
// Every operation answers -1 for "none" and does nothing when given -1, so
// a construct that lacks an expected part is converted as far as its parts
// exist. Every rule sets the parallel flag: the engine may run it on many
// models at the same time, each thread with its own rule instances.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "conversion/engine/UvoConversionRule.h"

#include <vector>

class CLangModel;
class CLegacyOoConversionParm;
class COoModel;
class CTorvaModel;

// The kinds of data an include contributes (ClassifyIncludeData); the
// copybook rule gives them their meaning.
enum ELegacyOoCopybookKind : int
{
    COPYBOOK_KIND_CODE = 0,           // something that is not a data item
    COPYBOOK_KIND_RECORD = 1,         // one top-level group that is not an array
    COPYBOOK_KIND_ITEMS = 2,          // other top-level items
    COPYBOOK_KIND_SUB_ITEMS = 3,      // all sub-items of a record, one level below it
    COPYBOOK_KIND_DEEP_ITEMS = 4,     // all sub-items of a deeper parent
    COPYBOOK_KIND_PART = 5,           // only part of their parent's sub-items
    COPYBOOK_KIND_MIXED_PARENTS = 6,  // items whose parents differ
    COPYBOOK_KIND_NONE = 7            // items at different depths, or nothing
};

// The objects of the model that carry the symbol and are in use, listed
// before a rule changes anything (objects that get the symbol during the
// pass are not in the list).
std::vector<int> LiveUsersOf(const CTorvaModel& model, int symbol);

class CLegacyOoConversionRule : public CUvoConversionRule
{
public:
    // The parallel flag on; the concrete rule names itself.
    explicit CLegacyOoConversionRule(const CStdString& name);
    CLegacyOoConversionRule(const CLegacyOoConversionRule& other) = default;
    CLegacyOoConversionRule& operator=(const CLegacyOoConversionRule& other) = default;
    ~CLegacyOoConversionRule() override;

    // Stores the parameters, then Convert; false for parameters of another
    // kind (no legacy-to-OO conversion).
    bool Execute(CUvoConversionParm& parm) override;
    // The rule's body.
    virtual bool Convert() = 0;

    // ---- models ------------------------------------------------------------------------------
    CLegacyOoConversionParm& Parm() const noexcept { return *m_pParm; }
    CTorvaModel* GetModel(int idModel) const;
    CTorvaModel* GetSourceModel() const;
    CLangModel* GetSourceLangModel() const;
    COoModel* GetTargetModel() const;
    CLangModel* GetTargetLangModel() const;
    // The first "class" under the target's root; its "code-block".
    int GetRootClass() const;
    int GetRootClassBody() const;
    // The first class of the root's first package; its "code-block".
    int GetMainClass() const;
    int GetMainClassBody() const;
    // The name is the main class's (case ignored): a copybook's class of
    // that name is referred to by its package.
    bool IsNamedLikeMainClass(const CStdString& className) const;
    // The first class of the object's first package sub-object.
    int GetPackageClass(int object) const;
    // The method of the main class body named as the run method; -1.
    int GetRunMethod() const;

    // ---- positions ------------------------------------------------------------------------------
    int GetSymbolId(int position) const;
    int GetSymbolNumber(int symbol) const;
    int GetValueId(int position) const;
    int GetValueNumber(int value) const;
    // The object carries the source symbol or value of the position.
    bool HasSourceSymbol(int object, int position) const;

    // ---- changes of the target ------------------------------------------------------------------
    void SetSymbol(int object, int symbol);
    // The value of the text (none for ""); a declaration's identifier and its
    // references in the model follow.
    void SetValue(int object, const CStdString& text);
    void SetValueId(int object, int value);
    // Deletes the object's first sub-object with the source symbol.
    void DeleteChild(int object, int position);
    int InsertObjectsText(int parent, const CStdString& text, int position);

    // ---- annotations ------------------------------------------------------------------------------
    // The name of the annotation's type; empty without one.
    CStdString GetAnnotationName(int annotation) const;
    // The annotations of the object whose type is the Import interface.
    CStdArray<int> GetImportAnnotations(int object) const;

    // ---- imports --------------------------------------------------------------------------------
    int AddImport(const CStdString& qualifiedName);
    // "a.b.C", "a.b.*" and either with "static " in front; -1 for "".
    int AddImportToModel(int idModel, const CStdString& qualifiedName);
    int AddImports(const CStdArray<CStdString>& names);
    int AddImportsToModel(int idModel, const CStdArray<CStdString>& names);
    // The includes package's name of every include wrapper, sorted.
    void GetIncludeImports(CStdArray<CStdString>& names) const;
    // The imports of an interface or data class, without the includes
    // package as a whole (a class imports the copybook classes it needs one
    // by one).
    void GetInterfaceImportsWithoutIncludes(CStdArray<CStdString>& imports) const;

    // ---- further models --------------------------------------------------------------------
    // A new object-oriented model beside the target, write-locked for the
    // caller (id), or the complement of the id of the model already there.
    // The name becomes a file name: characters that cannot stand in an
    // identifier become '_', so the file stays in the target's folder. A
    // shared model (one several programs make, as a copybook's class) is
    // made by the program earliest in the run's input: a caller before the
    // one that made it gets it emptied, as new.
    int CreateSiblingModel(const CStdString& name, bool bShared = false);
    // Copies the object with its subtree under the parent of the other
    // model, with its comments; the copy, -1 when nothing was copied.
    int CopyObjectToModel(int idModel, int object, int parent);
    // CopyObjectToModel, then deletes the object from the target.
    void MoveObjectToModel(int idModel, int object, int parent);

    // ---- includes -----------------------------------------------------------------------------
    int CollectIncludeObjects(int node, CStdArray<int>& objects) const;
    int WrapIncludeObjects(int node, const CStdString& name);
    int ClassifyIncludeData(int node);
    // The value of the object's "type" sub-object as a number; 7 without one.
    int GetTypeCode(int object) const;
    bool IsInsideInclude(int object) const;

protected:
    CLegacyOoConversionParm* m_pParm = nullptr; // not owned

private:
    // The include-tree nodes of the node's subtree.
    void CollectIncludeNodes(int node, CStdArray<int>& nodes) const;
};
