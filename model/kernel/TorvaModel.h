// CTorvaModel: the model of one source.
//
// A tree of CTorvaObject records kept in one array and addressed by object
// id, with the symbol and value tables the objects point into, the include
// tree of the source, the model's meta info and the token stream of the
// parsed source, into which the objects' token ranges point. Every language
// model derives from it. Its read and create operations are the most-called code of the
// program, so every operation takes any integer as an object id and never
// fails on a bad one:
//
//  - GetObject (id) hands out the object; for an id outside the array it
//    hands out the model's scratch object, cleared and marked unused first.
//    A write through a bad id lands there and is lost at the next clearing;
//    the model remembers that it happened and its consistency check reports
//    it.
//  - GetObjectConst (id) hands out the scratch object as it is, GetElement
//    (id) cleared but not marked unused.
//
// Deleted objects keep their slot (marked unused) and their id goes to the
// free list; new objects take the oldest freed id first, so ids held by
// callers stay valid. The model has at most one root, the object created with
// parent -1.
//
// Walks over subtrees and up the parent chain are iterative and bounded by
// the number of slots, so a damaged model (a parent cycle, a sub-object
// listed twice) cannot make them run forever or overflow the stack.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaIncludeTree.h"
#include "model/kernel/TorvaMetaInfo.h"
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "model/kernel/TorvaValueTable.h"
#include "parser/RumaTokenStream.h"

#include <functional>
#include <utility>
#include <vector>

class CTorvaHyperModel;
class CTorvaLanguageMgr;
class CTorvaLinkerView;
class CRumaParseTree;

// Walk orders of GetSubtreeObjects and SearchObjects.
enum : int
{
    TORVA_ORDER_ID = 0,         // slot ids (SearchObjects only)
    TORVA_ORDER_PRE = 1,        // object, then each sub-object's subtree
    TORVA_ORDER_IN = 2,         // first sub-object's subtree, object, the others' subtrees
    TORVA_ORDER_POST = 3,       // every sub-object's subtree, then the object
    TORVA_ORDER_CHILDREN = 4    // direct sub-objects (SearchObjects only)
};

class CTorvaModel : public CStdSerializableObject
{
public:
    using CStringArray = CStdArray<CStdString>;
    using CIntArray = CStdArray<int>;
    using CBoolArray = CStdArray<bool>;
    using CLogSink = std::function<void(const CStdString&)>;

    static constexpr const char* IDENTITY_NAME = "TorvaModel";
    static constexpr int IDENTITY_VERSION = 20110117;

    CTorvaModel();
    CTorvaModel(const CTorvaModel& other);
    CTorvaModel& operator=(const CTorvaModel& other);

    // ---- virtual operations, in slot order ------------------------------------------
    ~CTorvaModel() override;
    // "TorvaModel", version 20110117.
    SStdObjectIdentity GetIdentity() const override;
    // The model file body (LoadBody, SaveBody).
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // A new empty model of the same class.
    virtual CTorvaModel* CreateModel() const;
    // A new model holding a copy; every model class overrides it.
    virtual CTorvaModel* Clone() const;
    // Deletes a model made by CreateModel or Clone; nothing for null.
    virtual void DeleteModel(CTorvaModel* pModel) const;
    // A new empty object of the model's object class; every slot is made here.
    virtual CTorvaObject* CreateObjectInstance() const;
    // Selected false; model id, root id and language index -1; texts and paths
    // emptied; include tree, meta info, both tables and free list emptied;
    // every object deleted. The case options and the log sink stay.
    virtual void Clear();
    // Clear, intern the vocabularies, store the source path text.
    virtual void Init(const CStdString& sourcePath);
    // The ordered symbol and value vocabularies of the model class; this
    // class has none and leaves the list as it is.
    virtual void GetSymbolNames(CStringArray& names) const;
    virtual void GetValueNames(CStringArray& names) const;
    // Init, then a copy of the other model's object with its subtree as root.
    virtual int InitFromObject(const CTorvaModel& other, int object, const CStdString& sourcePath);
    // Init, then a copy of the other model's objects (and tables).
    virtual void InitFromModel(const CTorvaModel& other, const CStdString& sourcePath, bool bCopyTables);
    // Called by the model job once the model is built; empty here.
    virtual void OnModelCreated(CTorvaLanguageMgr& languages);
    // Gives the model, every object and every link that carried the old
    // model id the new one. Returns the object count.
    virtual int SetModelId(int idModel);
    // Gives the model, its objects and their links the ids of the map for
    // every model id they hold (index: the old id; ids outside the map
    // stay): the workspace numbered its models anew.
    virtual void RenumberModelIds(const std::vector<int>& newIds);
    // The map's id for a model id, the id itself outside the map.
    static int RenumberedModelId(const std::vector<int>& newIds, int id) noexcept
    {
        return id >= 0 && static_cast<size_t>(id) < newIds.size() ? newIds[static_cast<size_t>(id)] : id;
    }
    virtual void SetSelected(bool bSelected) { m_bSelected = bSelected; }
    // The consistency report: findings, tree dump from the object (-1 the
    // root), disconnected trees, include tree and table dumps.
    virtual CStdString CheckConsistency(int object);
    // Deletes the object with its subtree, keeping the include tree's first
    // objects in step.
    virtual void DeleteObject(int object);
    // Deletes the object with its subtree.
    virtual void DeleteObjectRaw(int object);
    // DeleteObject on each object in turn, with the same result, but every
    // list the objects leave (a parent's sub-objects, a symbol's or value's
    // users, a link target's back-links) is filtered once: a rule that
    // deletes thousands of statements under one paragraph, each using one
    // item, stays linear in them.
    virtual void DeleteObjects(const CIntArray& objects);
    // In a model that is not case-sensitive, gives every declaration whose
    // value differs from its identifier's source text only in letter case the
    // text as written in the source (with its identifier and the objects of
    // this model linked to it).
    virtual void RestoreSourceCase();
    // Folds the text of a reference or identifier value in a model that is
    // not case-sensitive (lower or upper case by the lower-case option).
    virtual void NormalizeCase(int object, CStdString& text);
    // "line %d", "around line %d", "between line %d and %d" or "an unknown
    // line": where in the source the object stands (1-based lines).
    virtual CStdString GetLineDescription(int object) const;

    // ---- members ----------------------------------------------------------------------------
    bool IsSelected() const noexcept { return m_bSelected; }
    bool IsCaseSensitive() const noexcept { return m_bCaseSensitive; }
    void SetCaseSensitive(bool bCase) noexcept { m_bCaseSensitive = bCase; }
    bool IsLowerCase() const noexcept { return m_bLowerCase; }
    void SetLowerCase(bool bLower) noexcept { m_bLowerCase = bLower; }
    int GetModelId() const noexcept { return m_idModel; }
    int GetRoot() const noexcept { return m_idRoot; }
    // The position of the model's language in the language manager (not the
    // language id: the workspace answers that, GetModelLanguageId).
    int GetLanguageIndex() const noexcept { return m_idLanguage; }
    void SetLanguageIndex(int index) noexcept { m_idLanguage = index; }
    const CStdString& GetSourcePath() const noexcept { return m_strSourcePath; }
    void SetSourcePath(const CStdString& path) { m_strSourcePath = path; }
    const CStdString& GetModelText() const noexcept { return m_strModelText; }
    void SetModelText(const CStdString& text) { m_strModelText = text; }
    const CStdPath& GetIndexMapPath() const noexcept { return m_indexMapPath; }
    void SetIndexMapPath(const CStdPath& path) { m_indexMapPath = path; }
    CTorvaSymbolTable& GetSymbolTable() noexcept { return m_symbolTable; }
    const CTorvaSymbolTable& GetSymbolTable() const noexcept { return m_symbolTable; }
    CTorvaValueTable& GetValueTable() noexcept { return m_valueTable; }
    const CTorvaValueTable& GetValueTable() const noexcept { return m_valueTable; }
    CTorvaIncludeTree& GetIncludeTree() noexcept { return m_includeTree; }
    const CTorvaIncludeTree& GetIncludeTree() const noexcept { return m_includeTree; }
    CRumaTokenStream& GetTokenStream() noexcept { return m_tokenStream; }
    const CRumaTokenStream& GetTokenStream() const noexcept { return m_tokenStream; }
    CTorvaMetaInfo& GetMetaInfo() noexcept { return m_metaInfo; }
    const CTorvaMetaInfo& GetMetaInfo() const noexcept { return m_metaInfo; }
    void SetLogSink(CLogSink sink) { m_logSink = std::move(sink); }
    const CLogSink& GetLogSink() const noexcept { return m_logSink; }
    bool IsEmpty() const noexcept { return m_apObjects.IsEmpty(); }

    // ---- object store ---------------------------------------------------------------------------
    int GetObjectCount() const noexcept { return m_apObjects.GetSize(); }
    bool IsValidObjectId(int id) const noexcept { return id >= 0 && id < m_apObjects.GetSize(); }
    // The object; for an invalid id the scratch object, cleared and marked
    // unused.
    CTorvaObject& GetObject(int id);
    // The object; for an invalid id the scratch object as it is.
    const CTorvaObject& GetObjectConst(int id) const noexcept
    {
        return IsValidObjectId(id) ? *m_apObjects.GetData()[id] : *m_pScratch;
    }
    // The object; for an invalid id the scratch object, cleared (not marked
    // unused).
    CTorvaElement& GetElement(int id);
    // True once something was written through an invalid id (into the
    // scratch object) since the model was last cleared.
    bool WasScratchWritten() const noexcept;
    // Ids of deleted slots, oldest first.
    const CIntArray& GetFreeObjectIds() const;
    // The oldest freed id, taken off the list; -1 when the list is empty.
    int TakeFreeObjectId();
    // Appends the id to the free list unless it is -1.
    void AddFreeObjectId(int id);
    // Rebuild the tables from GetSymbolNames / GetValueNames.
    void InternSymbolNames();
    void InternValueNames();

    // ---- object creation -------------------------------------------------------------------------
    // A fresh object under the parent at the position (-1 or beyond the
    // count: appended), or the root for parent -1; -1 when parent -1 is asked
    // while there is a root.
    int AllocateObject(int parent, int position);
    int NewObjectSlot(int parent, int position) { return AllocateObject(parent, position); }
    // The general creation: kind, sub-kind, symbol, value, external id and
    // the include tree node of the parent (or of the preceding sibling).
    int CreateObject(int parent, int kind, int subKind, int symbol, int value, int external, int position);
    int CreateObjectByName(int parent, int kind, int subKind, const CStdString& name, const CStdString& subname,
                           const CStdString& valueText, int external, int position);
    int CreateObjectWithValueText(int parent, int kind, int subKind, int symbol, const CStdString& valueText,
                                  int external, int position);
    int CreateDefinition(int parent, int symbol, int external = -1, int position = -1);
    int CreateDefinitionByName(int parent, const CStdString& name, const CStdString& subname, int external = -1,
                               int position = -1);
    int CreateDeclaration(int parent, int symbol, int external = -1, int position = -1);
    int CreateDeclarationByName(int parent, const CStdString& name, const CStdString& subname, int external = -1,
                                int position = -1);
    int CreateScope(int parent, int symbol, int external = -1, int position = -1);
    int CreateScopeByName(int parent, const CStdString& name, const CStdString& subname, int external = -1,
                          int position = -1);
    int CreateScopeDeclaration(int parent, int symbol, int external = -1, int position = -1);
    int CreateScopeDeclarationByName(int parent, const CStdString& name, const CStdString& subname, int external = -1,
                                     int position = -1);
    int CreateReference(int parent, const CStdString& valueText, int symbol, int external = -1, int position = -1);
    int CreateReferenceById(int parent, int value, int symbol, int external = -1, int position = -1);
    int CreateReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                              const CStdString& subname, int external = -1, int position = -1);
    int CreateIndirectReference(int parent, const CStdString& valueText, int symbol, int external = -1,
                                int position = -1);
    int CreateIndirectReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                      const CStdString& subname, int external = -1, int position = -1);
    int CreateArrayReference(int parent, const CStdString& valueText, int symbol, int external = -1, int position = -1);
    int CreateRightInLeftReference(int parent, const CStdString& valueText, int symbol, int external = -1,
                                   int position = -1);
    int CreateRightInLeftReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                         const CStdString& subname, int external = -1, int position = -1);
    int CreateEmptyRightInLeftReference(int parent, int symbol, int external = -1, int position = -1);
    int CreateLeftInRightReference(int parent, const CStdString& valueText, int symbol, int external = -1,
                                   int position = -1);
    int CreateLeftInRightReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                         const CStdString& subname, int external = -1, int position = -1);
    int CreateEmptyLeftInRightReference(int parent, int symbol, int external = -1, int position = -1);
    int CreateValue(int parent, const CStdString& valueText, int symbol, int external = -1, int position = -1);
    int CreateValueById(int parent, int value, int symbol, int external = -1, int position = -1);
    int CreateValueByName(int parent, const CStdString& valueText, const CStdString& name, const CStdString& subname,
                          int external = -1, int position = -1);
    // An identifier value: the parent's identifier id becomes the new object
    // and the parent takes the same value.
    int CreateIdentifierById(int parent, int value, int symbol, int external = -1, int position = -1);
    int CreateIdentifier(int parent, const CStdString& valueText, int symbol, int external = -1, int position = -1);
    int CreateIdentifierByName(int parent, const CStdString& valueText, const CStdString& name,
                               const CStdString& subname, int external = -1, int position = -1);

    // ---- single objects ---------------------------------------------------------------------------
    int GetParent(int id) const noexcept;
    int GetSymbolId(int id) const noexcept { return GetObjectConst(id).GetSymbolId(); }
    CStdString GetSymbolText(int id) const { return m_symbolTable.GetSymbolText(GetSymbolId(id)); }
    int GetValueId(int id) const noexcept { return GetObjectConst(id).GetValueId(); }
    CStdString GetValueText(int id) const { return m_valueTable.GetValueText(GetValueId(id)); }
    int GetExternalId(int id) const noexcept { return GetObjectConst(id).GetExternalId(); }
    int GetIncludeTreeNode(int id) const noexcept { return GetObjectConst(id).GetIncludeTreeNode(); }
    int GetChildCount(int id) const noexcept { return GetObjectConst(id).GetSubObjectCount(); }
    // The uplink's object id when the link stays in this model, else -1.
    int GetLinkedObject(int id) const noexcept;
    // The uplink's object id; idModel gets its model id (-1 first).
    int GetUplink(int id, int& idModel) const noexcept;
    // Appends the ids of the downlinks of this model; returns how many.
    int GetDownlinks(int id, CIntArray& ids, bool bClear) const;
    int CountDirectReferences(int id) const noexcept { return GetObjectConst(id).CountDirectReferences(); }
    bool HasChildAt(int id, int position) const noexcept;
    // Both objects have a name (the identifier's value for a definition or
    // connection, the own value otherwise) and the names are the same value.
    bool HasSameValue(int a, int b) const noexcept;
    bool HaveEqualNames(int a, int b) const noexcept { return HasSameValue(a, b); }
    CStdString GetSourceFileName() const;
    CStdString GetSourceFilePath() const;
    // The element tests on the object (the scratch object as it is for an
    // invalid id).
    bool IsDeclaration(int id) const noexcept { return GetObjectConst(id).IsDeclaration(); }
    bool IsReference(int id) const noexcept { return GetObjectConst(id).IsReference(); }

    // ---- children and siblings -----------------------------------------------------------------------
    int GetChild(int id, int position, int symbol = -1) const noexcept;
    int GetFirstChild(int id) const noexcept;
    int GetChildAfter(int id, int position) const noexcept;
    int GetChildBefore(int id, int position) const noexcept;
    int GetChildIndex(int id) const noexcept;
    int FindChildPosition(int id, int child) const noexcept { return GetObjectConst(id).FindSubObject(child); }
    int GetParentAndIndex(int id, int& parent, int& position) const noexcept;
    int GetNextSibling(int id) const noexcept;
    int GetPreviousSibling(int id) const noexcept;
    // The first object after the object's subtree in pre-order.
    int GetFollowingObject(int id) const noexcept;
    // The previous sibling, else that of the nearest ancestor having one.
    int GetPrecedingObject(int id) const noexcept;
    int DescendOnlyChildren(int id, int levels) const noexcept;

    // ---- finding sub-objects ------------------------------------------------------------------------
    int FindChildBySymbol(int id, int symbol) const noexcept;
    int FindChildByName(int id, const CStdString& name, const CStdString& subname) const;
    int FindChildByValue(int id, int value, int symbol = -1) const noexcept;
    int FindChildrenBySymbol(int id, int symbol, CIntArray& ids, bool bClear) const;
    CStdString GetChildValueText(int id, int symbol) const;
    CStdString GetChildValueTextByName(int id, const CStdString& name, const CStdString& subname) const;
    int GetChildValueId(int id, int symbol) const noexcept;
    int FindAncestorBySymbol(int id, int symbol) const noexcept;

    // ---- walking subtrees ---------------------------------------------------------------------------
    void GetSubtreeObjects(int id, int order, CIntArray& ids, bool bClear) const;
    int GetDescendants(int id, CIntArray& ids, bool bClear) const;
    int FindDescendantsBySymbol(int id, int symbol, CIntArray& ids, bool bClear) const;
    // Positions from the root down to the object; empty for the root.
    void GetPositionPath(int id, CIntArray& path) const;
    // Longest downward path (0 for a leaf); -1 means the root.
    int GetHeight(int id) const;

    // ---- pattern search -------------------------------------------------------------------------------
    // order TORVA_ORDER_*; start -1 = the root; limit -1 = no limit.
    void SearchObjects(const CTorvaCompareSpec& pattern, CIntArray& ids, int order, int start, int limit,
                       bool bClear) const;
    void FindObjectsInIdOrder(const CTorvaCompareSpec& pattern, CIntArray& ids, bool bClear) const;
    void FindObjectsPreOrder(const CTorvaCompareSpec& pattern, CIntArray& ids, int start) const;
    void FindMatchingChildren(const CTorvaCompareSpec& pattern, CIntArray& ids, int id) const;
    int FindMatchingSlots(const CTorvaCompareSpec& pattern, CIntArray& ids, bool bClear) const;
    // First match below the start (pre-order, the start excluded).
    int FindObject(const CTorvaCompareSpec& pattern, int start) const;
    // The object and its subtree, pre-order.
    int FindObjects(const CTorvaCompareSpec& pattern, int id, CIntArray& ids, bool bClear) const;
    // The parent and the subtrees of the object's siblings.
    int FindMatchingRelatives(const CTorvaCompareSpec& pattern, int id, CIntArray& ids) const;

    // ---- comparisons --------------------------------------------------------------------------------
    // 0 different parents; 1 a before b, 2 same position, 3 a after b.
    int CompareSiblingOrder(int a, int b) const noexcept;
    // 0 a no sibling of b or c; 1 before b; 3 after c; else 2.
    int CompareSiblingRange(int a, int b, int c) const noexcept;
    static int CompareTreePaths(const CIntArray& a, const CIntArray& b) noexcept;

    // ---- tests on objects -----------------------------------------------------------------------------
    // The ancestor is reached walking up from the object (the object itself
    // does not count); false when either is unused or invalid.
    bool IsAncestor(int ancestor, int object) const noexcept;
    // True when the object is no ancestor of parent, as a few steps up from
    // the object show: parent is one of its nearest ancestors or hangs from
    // one (a sibling of the object, or a new object that takes the place of
    // one of them). False when those steps do not tell.
    bool IsNearAboveOrBeside(int parent, int object) const noexcept;
    bool IsBetweenSiblings(int object, int first, int last) const noexcept;
    bool IsSameIncludeNode(int a, int b) const noexcept;

    // ---- moving objects ---------------------------------------------------------------------------
    // Moves the object under the new parent at the position. Nothing for an
    // unused or invalid id, the same object, or a new parent inside the
    // object's subtree deeper than its direct sub-objects (a cycle). A direct
    // sub-object as new parent is first taken out of the object's list.
    void MoveObject(int object, int parent, int position);
    void MoveObjectBefore(int object, int sibling);
    void MoveObjectAfter(int object, int sibling);
    void MoveObjects(const CIntArray& objects, int parent, int position);
    // As MoveObject(object, parent, -1) for each object in order, each list
    // the objects leave edited once: moving the statements of a long list
    // one by one would shift it for each.
    void AppendObjects(const CIntArray& objects, int parent);
    // Puts the object in the place of its sibling and the sibling in the
    // object's; false (nothing) when the two are not sub-objects of one
    // parent. Making an object at the end and exchanging it with one it
    // replaces costs no shift of the list, which inserting it does. The
    // sibling's position, when the caller knows it, spares a search.
    bool ExchangeObjects(int object, int sibling, int siblingPosition = -1);
    void MoveObjectsBefore(const CIntArray& objects, int sibling);
    void MoveObjectsAfter(const CIntArray& objects, int sibling);
    // Sorts ids into pre-order of the tree.
    void SortByTreeOrder(CIntArray& ids) const;
    // Takes the object out of its parent's list (parent id -1).
    void DetachObject(int object);
    // Detaches the object and appends it to the new parent (-1: stays
    // detached); refused for a new parent inside the object's subtree.
    void ReattachObject(int object, int parent);

    // ---- links ---------------------------------------------------------------------------------------
    // Links the source to the target; an earlier target in this model loses
    // its back-link.
    void LinkObject(int source, int target);
    // Removes the object's uplink and every link of this model to it.
    void RemoveLinks(int object);
    // Unlinks every object of this model linked to the object (RemoveLinks
    // without the object's own uplink).
    void RemoveDownlinks(int object);

    // ---- kinds, symbols and values ---------------------------------------------------------------------
    void SetObjectKind(int object, int kind, int subKind);
    int SetSymbolByName(int object, const CStdString& name, const CStdString& subname);
    void SetSymbolAndLinked(int object, int symbol);
    // The symbol of the name interned, then SetSymbolAndLinked; the symbol id.
    // Kept for the class's interface; the program itself does not call it.
    int SetSymbolByNameAndLinked(int object, const CStdString& name, const CStdString& subname);
    // -1 and nothing changed when the object cannot have a value.
    int SetValueText(int object, const CStdString& text);
    int SetValueTextAndLinked(int object, const CStdString& text);
    void SetValueAndLinked(int object, int value);
    int ReplaceSymbol(int oldSymbol, int newSymbol);
    int ReplaceValueText(const CStdString& oldText, const CStdString& newText);
    // Starts with "<" and ends with ">".
    static bool IsBuiltInValueText(const CStdString& text);

    // ---- include tree nodes -----------------------------------------------------------------------------
    void SetIncludeTreeNode(int object, int node, bool bRecursive);
    void SetIncludeNodeProperty(int node, const CStdString& property, const CStdString& value);
    void RepairIncludeNodes();

    // ---- tree edits, copies, deletion -----------------------------------------------------------------
    // A new definition above the object (above the root: the new root).
    int InsertParentObject(int object, int symbol);
    // A copy of the source (and its subtree) under the new parent; -1 when an
    // id is invalid or the new parent lies in the source's subtree.
    int CopyObject(int parent, int source, int position, bool bRecursive, bool bKeepIncludeNode);
    int CopyObjectAfter(int source, int sibling, bool bRecursive, bool bKeepIncludeNode);
    int CopyObjectBefore(int source, int sibling, bool bRecursive, bool bKeepIncludeNode);
    void CopyObjectsAfter(const CIntArray& sources, int sibling, bool bRecursive, bool bKeepIncludeNode);
    void CopyObjectsBefore(const CIntArray& sources, int sibling, bool bRecursive, bool bKeepIncludeNode);
    void CopyTokenRange(int from, int to);
    // A copy of another model's object (and subtree) by symbol and value
    // texts; the copy's external id is the source's id.
    int CopyObjectFromModel(const CTorvaModel& source, int sourceObject, int parent, bool bRecursive,
                            bool bKeepIncludeNode);
    // Moves the sub-objects into the parent at the object's place, then
    // deletes the object. A root is replaced by its only sub-object; false
    // for a root with none or several and for an invalid or unused id.
    bool DeleteObjectKeepChildren(int object);
    // The same for the object's parent.
    bool DeleteParentKeepChildren(int object);
    // The same for the object's sub-object at the position.
    bool DeleteChildKeepChildren(int object, int position);
    // Deletes this one object: its sub-objects are cut off, it stays listed.
    void DeleteSingleObject(int object);
    void DeleteObjectsBySymbol(int symbol);

    // ---- checks -----------------------------------------------------------------------------------------
    // Every finding of the checks below, in their order; true when none is
    // fatal. A model the quick proof finds sound is not searched further.
    bool IsConsistent(CBoolArray& fatal, CIntArray& objects, CStringArray& messages);
    // True only when the checks below would find nothing, fatal or not:
    // one walk over the objects that keeps what the cross checks read
    // (used flag, parent, symbol, uplink) in compact arrays, a second one
    // that checks every object against them, and counts in place of the
    // searches. False says only that the full checks must look; they name
    // what they find.
    bool IsPlainlyConsistent() const;
    bool IsConsistentIds(CIntArray& objects);
    bool IsConsistent(CIntArray& objects) { return IsConsistentIds(objects); }
    bool HasNoFatalFinding();
    void CheckTree(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const;
    void CheckLinks(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const;
    void CheckSymbolUse(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const;
    // A finding (not fatal) when data was written through an invalid id.
    void CheckScratchObject(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const;
    // Writes the report of the whole model into a text file whose path is
    // formatted from the arguments.
    bool WriteReportFile(const char* pathFormat, ...) __attribute__((format(printf, 2, 3)));

    // ---- source text ------------------------------------------------------------------------------
    // The object's tokens in the token stream; a token index outside the
    // stream counts as none. The invalid id reads the scratch object as it is.
    int GetSourceOffset(int id) const;
    int GetSourceLength(int id) const;
    CStdString GetSourceText(int id) const;
    // 0-based line of the first token, end line of the last token; -1 none.
    int GetBeginLine(int id) const;
    int GetEndLine(int id) const;

    // ---- dumps and statistics -------------------------------------------------------------------------
    // One line per object of the subtree; indent -1 indents by depth.
    void DumpTree(CStdString& text, int id, int indent) const;
    void GetStatistics(CStringArray& labels, CStringArray& values) const;
    // C escapes of the model dump: \\, \0, \a..\r, and \x%X for other
    // characters that are not printable.
    static CStdString EscapeText(const CStdString& text);

    // ---- building from a parse tree (TorvaModelBuild.cpp) -------------------------------
    // The deepest level a build gives an object (the root is level 1): a
    // statement in another's body takes three levels, an operand of an
    // operator or a function one, so more than 1,600 nested IF statements
    // or nearly 5,000 nested operations fit. The later stages walk the
    // model (and the conversion's target, about twice as deep) recursively;
    // the deepest of them, the Java producer, takes about 1.2 KB of stack
    // for each level of a source's expression, which this bound keeps far
    // within a worker's stack (host_memory::SetUpThreadStacks).
    static constexpr int MAX_DEPTH = 5000;
    // Clear, the vocabularies, language index, source path (the token stream's
    // name when empty), a copy of the tree's token stream, the objects from
    // the labelled nodes, the identifier pass; with bLink a local linker
    // links the model on its own.
    virtual void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                  bool bLink);
    // Objects for the node (-1: the tree's root) and its following siblings
    // under the parent (-1: the root object); option nodes make none. A node
    // that would give an object below MAX_DEPTH makes none, nor its
    // subtree: the first object at MAX_DEPTH that lost sub-objects so is
    // the build's too-deep object.
    void BuildFromParseTree(const CRumaParseTree& tree, int parent, int node);
    // The object at MAX_DEPTH whose sub-objects the last build from a parse
    // tree left out, -1 when it left out none: the caller refuses the model.
    int GetTooDeepObject() const noexcept { return m_idTooDeep; }
    void CreateObjectsFromParseTree(const CRumaParseTree& tree, int parent, int node)
    {
        BuildFromParseTree(tree, parent, node);
    }
    // Fills a new object from its node; true when the node's sub-nodes
    // become sub-objects.
    bool InitObjectFromNode(const CRumaParseTree& tree, int object, int node);
    bool CreateObjectFromParseNode(const CRumaParseTree& tree, int object, int node)
    {
        return InitObjectFromNode(tree, object, node);
    }
    // Notation, then built-in value, of the node (no token range, no descent).
    // Kept for the class's interface; the build applies the notation itself.
    void ApplyNodeNotation(const CRumaParseTree& tree, int node, int object);
    // "&" reference, else "=" value, else "+" connection, else definition.
    void ApplyNotation(int object, const CStdString& label, const CStdString& leafText, int contentType);
    void ParseDefinitionNotation(int object, const CStdString& label);
    // Kept for the class's interface; the build reads "+" labels itself.
    void ParseConnectionNotation(int object, const CStdString& label);
    void ParseReferenceNotation(int object, const CStdString& label, const CStdString& leafText, int contentType);
    void ParseValueNotation(int object, const CStdString& label, const CStdString& leafText, int contentType);
    void ApplyDefinitionNotation(int object, const CStdString& label) { ParseDefinitionNotation(object, label); }
    void ApplyReferenceNotation(int object, const CStdString& label, const CStdString& leafText, int shape)
    {
        ParseReferenceNotation(object, label, leafText, shape);
    }
    void ApplyValueNotation(int object, const CStdString& label, const CStdString& leafText, int shape)
    {
        ParseValueNotation(object, label, leafText, shape);
    }
    // Splits at the first "::", interns and sets the symbol; error bits for
    // no symbol and for mark characters left in the text. Kept for the
    // class's interface; the program itself does not call it.
    void SetSymbolFromText(int object, const CStdString& text);
    // The token range of a new object from its node; true when the node's
    // sub-nodes become sub-objects.
    bool SetObjectTokenRange(const CRumaParseTree& tree, int object, int node);
    // The text of a reference or value from the content type of its node.
    void ApplyContent(int object, bool bReference, int contentType, const CStdString& leafText);
    // 0 no sub-node, 1 one leaf, 2 a single chain, 3 branching.
    static int GetNodeContentType(const CRumaParseTree& tree, int node);
    static int GetLeafShape(const CRumaParseTree& tree, int node) { return GetNodeContentType(tree, node); }
    // Option nodes: the node and (unless single) its following siblings.
    void ReadSpecOptions(const CRumaParseTree& tree, int node, bool bSingle);
    void ApplySpecialNode(const CRumaParseTree& tree, int node, bool bSingle) { ReadSpecOptions(tree, node, bSingle); }
    // The stripped labels of the node's first two sub-nodes.
    static bool ReadSpecPair(const CRumaParseTree& tree, int node, CStdString& name, CStdString& value);
    static CStdString StripAngleBrackets(const CStdString& text);
    // Reads an option node and answers false; true for an object node. Kept
    // for the class's interface; the build reads option nodes itself.
    bool HandleSpecNode(const CRumaParseTree& tree, int node);
    static bool IsBuiltInForm(const CStdString& text) { return IsBuiltInValueText(text); }
    // A value "<name>" gets its meaning for the model's source file.
    void ApplyBuiltInValue(int object);
    // Ties identifier values to their declarations; sets and clears the
    // identifier, empty-value and no-symbol error bits.
    void AssignIdentifiers();
    // Objects without tokens take the range of their sub-objects (-1: the
    // root); returns the object's sub-object count.
    int CompleteTokenRanges(int object);
    void SetSymbolVocabulary() { InternSymbolNames(); }
    void SetValueVocabulary() { InternValueNames(); }

    // ---- model file body (TorvaModelFile.cpp) ----------------------------------------------
    // Load and Save use these: the body in stream order. LoadBody leaves the
    // model cleared when the body is cut off or holds ids, links or tree
    // links that point outside the model.
    bool SaveBody(CStdSerializer& serializer) const;
    bool LoadBody(CStdSerializer& serializer);

    // ---- include tree binding (TorvaModelLink.cpp) -----------------------------------------
    // The include tree from the model's index map and the objects bound to
    // it; without index map one node for the source. An index map that
    // cannot be read gives that node too, and false with the reason.
    virtual bool BuildIncludeTree(const CStdPath& baseDir, CStdString& error);
    bool BuildIncludeTree(const CStdPath& baseDir);
    // Every object with tokens gets the deepest node that holds its text;
    // the nodes' first objects are found anew. Always true.
    virtual bool AssignIncludeNodes();
    // Deletes the node, its sub-nodes and every object that comes from
    // them; false (nothing changed) for an index that names no node.
    bool DeleteIncludeNode(int node);
    // Deletes every inclusion of the file (name with extension).
    void DeleteIncludedFile(const CStdString& fileName, bool bRepairFirst);
    // The first object gets the include-tree node of the second (-1 when the
    // second names no object). Kept for the class's interface; the program
    // itself does not call it.
    void CopyIncludeNode(int to, int from);

    // ---- linker views (TorvaModelLink.cpp) ----------------------------------------------------
    // Declarations, scopes, references and connections take part in linking.
    virtual bool IsLinkable(int object) const;
    // False for multiple, inclusion and array references.
    virtual bool IsDirect(int object) const;
    // Hook before the workspace saves a linked model; empty here.
    virtual void OnLinksApplied(CTorvaHyperModel* pHyperModel);
    // A new empty view of the model's view class; the caller owns it.
    virtual CTorvaLinkerView* CreateLinkerViewInstance() const;
    // One node per linkable object with a symbol, local links as
    // declarations, incomplete references removed.
    virtual CTorvaLinkerView* BuildLinkerView();
    virtual void AddObjectToLinkerView(CTorvaLinkerView& view, CIntArray& table, int parentNode, int object);
    // BuildLinkerView without the leaves IsNodeRelevant rejects, renumbered.
    virtual CTorvaLinkerView* CreateFilteredLinkerView(bool bFlag);
    // Either view, given the model's tables; the caller owns it.
    virtual CTorvaLinkerView* GetLinkerView(bool bFiltered, bool bFlag);
    // The filter of filtered views: nodes with an object; with bFilter
    // declarations, connections, scopes, indirect references, and references
    // in a reference tree that holds an indirect reference.
    virtual bool IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter);
    // Writes the declarations a local linking pass found into the objects
    // (uplinks, and the target's symbol for direct links).
    void LinkFromLinkerView(CTorvaLinkerView& view);
    // Writes the results of a workspace linking pass into the objects of
    // this model: uplinks of its resolved nodes that have none yet, and as
    // downlinks the links of extra (one list per node) and of every node
    // that refers to the node, merged into the object's downlinks without
    // repeats. Every node of the view is looked at.
    virtual void ApplyLinkerView(CTorvaLinkerView& view, const CStdArray<CStdArray<CTorvaHyperLink>>& extra);
    // The same for the listed nodes only (the workspace pass passes the
    // nodes of this model). A model class that changes the write-back
    // overrides this form; the other calls it.
    virtual void ApplyLinkerView(CTorvaLinkerView& view, const CStdArray<CStdArray<CTorvaHyperLink>>& extra,
                                 const CIntArray& nodes);

protected:
    // A label of the parse tree's name table as the build reads it once.
    struct SNodeLabel;
    // InitObjectFromNode with the node's label text and what is known of it
    // (its form and symbol are read into the label when not yet).
    bool InitObjectFromLabel(const CRumaParseTree& tree, int object, int node, const CStdString& name,
                             SNodeLabel& label);
    // Walks the subtree of id in the order (TORVA_ORDER_PRE/IN/POST); visit
    // (id, depth) returns false to stop. An invalid id is visited itself and
    // its sub-objects are those of the scratch object. At most one visit per
    // slot plus one: a damaged model cannot loop.
    template <class VISIT>
    void WalkSubtree(int id, int order, VISIT&& visit) const;
    // Marks the slot deleted: links, table users, parent and sub-objects
    // removed, unused, id on the free list. The root id is dropped with it.
    void FreeObjectSlot(int id);
    // Moves the sub-objects of the object into its parent at its place and
    // deletes it, with DeleteObject (bViaInclude) or DeleteObjectRaw.
    bool DeleteKeepingChildren(int object, bool bViaInclude);
    bool IsScratchDirty() const noexcept;
    // The token element, null for -1 and indexes outside the stream.
    const CRumaTokElm* GetToken(int token) const noexcept;
    // Every member and a copy of every object (the assignment's work). Named
    // apart from the language model's CopyFrom (other, path, flag), which
    // would otherwise hide it.
    void CopyModelMembers(const CTorvaModel& other);
    void DeleteAllObjects();

    // Helpers of LoadBody and BuildLinkerView.
    bool ReadBody(CStdSerializer& serializer);
    bool CheckLoadedBody(CStdSerializer& serializer) const;
    bool IsLoadedBodySound(CStdString& reason) const;
    bool IsProperTree() const;

    bool m_bSelected = false;
    bool m_bCaseSensitive = true;
    bool m_bLowerCase = true;
    int m_idModel = -1;
    int m_idRoot = -1;
    int m_idLanguage = -1;
    int m_idTooDeep = -1;
    CStdString m_strSourcePath;
    CStdString m_strModelText;
    CStdPath m_indexMapPath;
    CRumaTokenStream m_tokenStream;
    mutable CIntArray m_aiFreeIds; // deleted slots; entries before m_nFreeHead are taken
    mutable int m_nFreeHead = 0;
    CTorvaMetaInfo m_metaInfo;
    CTorvaSymbolTable m_symbolTable;
    CTorvaValueTable m_valueTable;
    CStdArray<CTorvaObject*> m_apObjects;
    CTorvaIncludeTree m_includeTree;
    CLogSink m_logSink;
    CTorvaObject* m_pScratch = nullptr;
    bool m_bScratchWritten = false;
};

template <class VISIT>
void CTorvaModel::WalkSubtree(int id, int order, VISIT&& visit) const
{
    long long budget = static_cast<long long>(GetObjectCount()) + 1;
    if (order == TORVA_ORDER_PRE)
    {
        // A stack of pending (object, depth) pairs, the sub-objects pushed in
        // reverse: the objects to visit next are known ahead, so their
        // records are fetched while the current one is handled.
        std::vector<std::pair<int, int>> pending(1, {id, 0});
        while (!pending.empty())
        {
            const auto [object, depth] = pending.back();
            pending.pop_back();
            if (--budget < 0 || !visit(object, depth))
                return;
            const CStdArray<int>& subs = GetObjectConst(object).GetSubObjects();
            for (int i = subs.GetSize() - 1; i >= 0; --i)
                pending.emplace_back(subs.GetData()[i], depth + 1);
        }
        return;
    }
    struct SFrame
    {
        int id;
        int next;     // position of the next sub-object to enter
        bool emitted; // in-order: the object itself was visited
    };
    std::vector<SFrame> stack;
    const auto enter = [&](int object) -> bool {
        if (--budget < 0)
            return false;
        stack.push_back(SFrame{object, 0, false});
        return true;
    };
    if (!enter(id))
        return;
    while (!stack.empty())
    {
        const int top = static_cast<int>(stack.size()) - 1;
        SFrame& f = stack.back();
        const CTorvaObject& o = GetObjectConst(f.id);
        const int n = o.GetSubObjectCount();
        if (order == TORVA_ORDER_IN && !f.emitted && f.next >= (n < 1 ? n : 1))
        {
            f.emitted = true;
            if (!visit(f.id, top))
                return;
        }
        if (f.next < n)
        {
            const int child = o.GetSubObject(f.next++);
            if (!enter(child))
                return;
            continue;
        }
        const int done = f.id;
        stack.pop_back();
        if (order == TORVA_ORDER_POST && !visit(done, top))
            return;
    }
}
