// CTorvaNode and CTorvaLinkerView: the flat node table that linking works on.
//
// A node stands for one linkable object of a model (declarations, scopes,
// connections, references): it copies the object's element flags and ids,
// and the tree of nodes mirrors the tree of linkable objects. A model builds
// a view of its own objects for local linking; the workspace keeps one view
// with the nodes of all its models. Linkers resolve every reference node to
// a declaration node and record it in the node (idNodeDecl, and the
// declaration lists the reference in aidNodeRef).
//
// A node id is the index of its entry, so every step to a parent, sub-node or
// declaration is a direct table access. Removed nodes stay as unused entries
// (idNode -1) and their ids are reused, last removed first. Node 0 is the
// root. Ids outside the table never fail in the queries: they read a
// scratch node that behaves as a cleared, unused leaf.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "model/kernel/TorvaElement.h"

#include <utility>
#include <vector>

class CTorvaCompareSpec;
class CTorvaHyperPath;
class CTorvaObject;
class CTorvaSymbolTable;
class CTorvaValueTable;

class CTorvaNode : public CTorvaElement
{
public:
    int idLang = -1;        // language index of the object's model (position in the language manager)
    int idNode = -1;        // own id (index in the view); -1 marks an unused entry
    int idNodeBase = -1;    // parent node; -1 for the root, detached nodes and unused entries
    int idNodeDecl = -1;    // declaration node that linking found; -1 while unresolved
    int idMod = -1;         // model id of the object
    int idObj = -1;         // object id within that model
    int idSym = -1;         // symbol id in the view's symbol table
    int idVal = -1;         // value id, -1 for none
    CStdArray<int> aidNodeRef;  // nodes given this node as declaration, in link order
    CStdArray<int> aidNodSub;   // sub-nodes, in order

    CTorvaNode() = default;
    CTorvaNode(const CTorvaNode& other);
    CTorvaNode& operator=(const CTorvaNode& other);
    ~CTorvaNode() override;

    // Node record: flags, the eight ids, references, sub-nodes. Load clears
    // first.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // The eight ids -1, both lists empty; the flags word stays.
    void Clear() override;
    using CTorvaElement::Reset;
    // Clear, then the id.
    void Reset(int id)
    {
        Clear();
        idNode = id;
    }
    // A new node of the same class with the same content; the caller owns it.
    virtual CTorvaNode* Clone() const;
    // Copies the other node into this one. operator= copies the fields of
    // this class only; a derived node overrides this to copy its own fields
    // too (when the other node is of its class), so that views copy whole.
    virtual void CopyNode(const CTorvaNode& other);

    // Clear, then flags, language, model, object, symbol and value of the
    // object, with the id and the parent id.
    void Init(int id, int parentId, const CTorvaObject& object);

    bool IsUsed() const noexcept { return idNode != -1; }
    bool HasDeclaration() const noexcept { return idNodeDecl != -1; }
    bool IsResolvedConnection() const noexcept { return IsConnection() && HasDeclaration(); }
    bool IsResolvedReference() const noexcept { return IsReference() && HasDeclaration(); }
    int GetSubNodeCount() const noexcept { return aidNodSub.GetSize(); }
    // -1 for a position outside the list.
    int GetSubNode(int position) const noexcept
    {
        return position >= 0 && position < aidNodSub.GetSize() ? aidNodSub.GetData()[position] : -1;
    }
    // Records the declaration and appends this node to its references (no
    // duplicate check, no removal from an earlier declaration).
    void SetDeclaration(CTorvaNode& declaration);
    // Forgets the declaration and removes the first occurrence of this node
    // from its references.
    void ClearDeclaration(CTorvaNode& declaration);
    // The object pattern applied to the node (flags, object, language,
    // model, symbol and value).
    bool Matches(const CTorvaCompareSpec& pattern) const;
};

// Walk orders of CollectNodes.
enum : int
{
    TORVA_NODES_PRE = 0,    // node, then its sub-nodes
    TORVA_NODES_IN = 1,     // first sub-node, node, the other sub-nodes
    TORVA_NODES_POST = 2    // sub-nodes, then the node
};

// Flags of FindEnclosing.
enum : int
{
    TORVA_ENCLOSING_DECLARATION = 1,
    TORVA_ENCLOSING_SCOPE = 2
};

class CTorvaLinkerView : public CStdSerializableObject
{
public:
    using CIntArray = CStdArray<int>;

    CTorvaLinkerView();
    CTorvaLinkerView(const CTorvaLinkerView& other);
    CTorvaLinkerView& operator=(const CTorvaLinkerView& other);
    ~CTorvaLinkerView() override;

    // ---- virtual operations, in slot order -------------------------------------------
    // Stored form: node count, each node record, the free list. Load clears
    // first, makes every node with NewNode and refuses a table whose links
    // do not form a sound tree (ids outside the table, a sub-node whose
    // parent disagrees, cycles, a free list naming used entries).
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // Deletes every node; no tables.
    virtual void Clear();
    // Clear, then the root: entry 0, a plain definition node with id 0.
    virtual void Init();
    // A new default node of the view's node class.
    virtual CTorvaNode* NewNode() const;
    // A new view of the same class holding a copy of this one; the caller
    // owns it. Every view class overrides it.
    virtual CTorvaLinkerView* Clone() const;
    // Makes this view a copy of the other: nodes of this view's node class
    // filled by CopyNode, free list and tables. A derived view overrides it
    // to copy its own fields too and calls this first; copying through a
    // base pointer (the workspace does) then copies whole.
    virtual void Assign(const CTorvaLinkerView& other);

    // ---- table ---------------------------------------------------------------------------
    int GetNodeCount() const noexcept { return m_apNode.GetSize(); }
    bool IsValidNodeId(int id) const noexcept { return id >= 0 && id < m_apNode.GetSize(); }
    // The entry; for an id outside the table the scratch node, cleared.
    CTorvaNode& GetNode(int id);
    // The entry; for an id outside the table the scratch node as it is.
    const CTorvaNode& GetNodeConst(int id) const noexcept
    {
        const CTorvaNode* p = IsValidNodeId(id) ? m_apNode.GetData()[id] : nullptr;
        return p != nullptr ? *p : *m_pNodeScratch;
    }
    const CIntArray& GetFreeNodeIds() const noexcept { return m_aidNodeFree; }
    void SetTables(const CTorvaSymbolTable* pSymTab, const CTorvaValueTable* pValTab)
    {
        m_pSymTab = pSymTab;
        m_pValTab = pValTab;
    }
    const CTorvaSymbolTable* GetSymbolTable() const noexcept { return m_pSymTab; }
    const CTorvaValueTable* GetValueTable() const noexcept { return m_pValTab; }

    // ---- building ------------------------------------------------------------------------
    // A node for the object under the parent; reuses the id removed last.
    int AddNode(int parentId, const CTorvaObject& object);
    // A node copying flags, language, model, object, symbol and value of
    // another node, under the parent.
    int AddNodeCopy(int parentId, const CTorvaNode& node);
    // Appends a copy of the whole node (ids and lists as they are) as a new
    // entry of this view's node class; returns its index. For builders that
    // renumber the copies themselves.
    int AppendNodeCopy(const CTorvaNode& node);
    // Detaches the node and appends it to the parent's sub-nodes (-1: stays
    // detached). Nothing for the root; a parent that is not a used node, or
    // the node itself, leaves it detached.
    void SetParent(int id, int parentId);
    // Takes the node out of its parent's sub-nodes; nothing for the root.
    void DetachNode(int id);
    // Removes the node with its subtree; their ids go to the free list. An
    // id outside the table raises CInvalidArgException.
    void RemoveNode(int id);
    // Appends the sub-nodes of the first node to those of the second.
    void MoveSubNodes(int fromId, int toId);
    // A resolved connection hands its sub-nodes to its declaration and is
    // detached; other nodes are left alone.
    void MergeConnection(int id);
    // Appends copies of another view's nodes (as nodes of this view's class),
    // renumbered; the other view's top-level nodes become sub-nodes of this
    // view's root.
    void AppendView(const CTorvaLinkerView& other);
    // Removes array and multiple references without sub-nodes and inclusion
    // references without exactly two; returns how many were removed.
    int RemoveIncompleteReferences();
    int PruneIncompleteNodes() { return RemoveIncompleteReferences(); }

    // ---- queries -------------------------------------------------------------------------
    // The first sub-node (symbol -1) or the first with the symbol; -1.
    int FindSubNode(int id, int symbol) const;
    // Empties the list, then the sub-nodes with the symbol (all for -1); the
    // count. Kept for the class's interface; the program itself does not
    // call it.
    int CollectSubNodes(int id, CIntArray& ids, int symbol) const;
    int FindMatchingSubNode(int id, const CTorvaCompareSpec& pattern) const;
    // The matching nodes of the subtree (the node included), pre-order.
    int CollectMatching(const CTorvaCompareSpec& pattern, int id, CIntArray& ids, bool bClear) const;
    // The parent when it matches, then the matches in the parent's other
    // sub-trees; the list is emptied first.
    int CollectMatchingRelatives(const CTorvaCompareSpec& pattern, int id, CIntArray& ids) const;
    // The nearest proper ancestor with the symbol, never the root; -1.
    int FindAncestorWithSymbol(int id, int symbol) const;
    // The node or its nearest ancestor that is a scope; 0 when none is.
    int FindScopeNode(int id) const { return FindEnclosing(id, TORVA_ENCLOSING_SCOPE); }
    int FindEnclosingDeclaration(int id) const { return FindEnclosing(id, TORVA_ENCLOSING_DECLARATION); }
    int FindEnclosingDeclarationOrScope(int id) const
    {
        return FindEnclosing(id, TORVA_ENCLOSING_DECLARATION | TORVA_ENCLOSING_SCOPE);
    }
    int FindEnclosing(int id, int flags) const;
    // The nodes a walk read the sub-node lists of, the start node first,
    // each with its change stamp (GetSubStamp) then: what the walk gave
    // holds while none of these stamps has changed.
    using CWalkedNodes = std::vector<std::pair<int, unsigned long long>>;
    // Appends used sub-nodes that are declarations, looking through plain
    // definitions (neither declarations nor scopes); with pWalked the nodes
    // read are appended there.
    void CollectDeclarations(int id, CIntArray& ids, CWalkedNodes* pWalked = nullptr) const;
    void CollectDeclarationsAndScopes(int id, CIntArray& ids, CWalkedNodes* pWalked = nullptr) const;
    // Appends the node when it is an indirect reference, then looks into
    // sub-nodes that are neither declarations nor scopes.
    void CollectIndirectReferences(int id, CIntArray& ids, CWalkedNodes* pWalked = nullptr) const;
    // The used nodes of the subtree in the order (TORVA_NODES_*); other
    // orders walk without appending.
    void CollectNodes(int id, int order, CIntArray& ids, bool bClear) const;
    bool HasUnresolvedReference(int id) const;
    bool HasIndirectReference(int id) const;
    // The ids from the root down to the node.
    void GetPath(int id, CTorvaHyperPath& path) const;

    // ---- change stamps ---------------------------------------------------------------
    // A number that changes whenever the node's sub-node list changes (and
    // for every node when the whole table is replaced); stamps are unique
    // across views and never repeat, so a cache that noted a stamp sees any
    // later change. The view's own operations keep them; code that edits a
    // node's aidNodSub directly calls TouchSubNodes afterwards.
    unsigned long long GetSubStamp(int id) const noexcept
    {
        const unsigned long long own =
            id >= 0 && static_cast<size_t>(id) < m_anSubStamp.size() ? m_anSubStamp[static_cast<size_t>(id)] : 0;
        return own > m_nEpoch ? own : m_nEpoch;
    }
    void TouchSubNodes(int id);
    // Every node id given to a new node (a node made, copied in, loaded or
    // taken again after a removal), in order, since the epoch began (a
    // whole-table change, or the list grown long): a cache of the whole view
    // takes in the ids born after the ones it has seen, and reads the whole
    // table again on a new epoch.
    const std::vector<int>& GetBornIds() const noexcept { return m_aidBorn; }
    unsigned long long GetEpoch() const noexcept { return m_nEpoch; }
    // Linear search by model id (-1: any model) and object id.
    int FindNodeByObject(int objectId, int modelId) const;
    // Every entry's id, ordered by model id, then object id.
    void SortNodeArray(CIntArray& ids) const;
    // Binary search of a list made by SortNodeArray.
    int FindNode(const CIntArray& sortedIds, int modelId, int objectId) const;

    // ---- dump ----------------------------------------------------------------------------
    // One line per node reached from the root, after two header lines. Tables
    // null: the view's own. Nothing is written when the file cannot be opened.
    bool Dump(const CStdString& path, const CTorvaSymbolTable* pSymTab, const CTorvaValueTable* pValTab) const;
    // The same text, for callers that show it themselves.
    CStdString DumpText(const CTorvaSymbolTable* pSymTab, const CTorvaValueTable* pValTab) const;

protected:
    // The entry, null for an id outside the table or an empty entry.
    CTorvaNode* Entry(int id) const noexcept { return IsValidNodeId(id) ? m_apNode.GetData()[id] : nullptr; }
    // The next id for a new node: the last freed one, else a new entry.
    int TakeNodeId();
    void DeleteNodes();
    // The other's nodes copied into new nodes made by maker.NewNode. The
    // copy constructor passes the other view as maker: while the base part
    // is built, this view's own NewNode is not yet the derived one.
    void CopyFrom(const CTorvaLinkerView& other, const CTorvaLinkerView& maker);
    // The structural checks of Load.
    bool IsSound() const;
    // Appends the id to the born list (GetBornIds).
    void NoteBorn(int id);

    CStdArray<CTorvaNode*> m_apNode;
    const CTorvaSymbolTable* m_pSymTab = nullptr;
    const CTorvaValueTable* m_pValTab = nullptr;
    CIntArray m_aidNodeFree;
    CTorvaNode* m_pNodeScratch = nullptr;
    std::vector<unsigned long long> m_anSubStamp;    // per node id, see GetSubStamp
    unsigned long long m_nEpoch = 0;                 // stamp of the last whole-table change
    std::vector<int> m_aidBorn;                      // see GetBornIds
};
