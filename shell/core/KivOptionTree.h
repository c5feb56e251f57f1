// CKivOptionTree: every setting of a project as a tree of options.
//
// One root group named "Options" (addressed by the option path "\") holds
// groups and options; the project builds the tree with CreateRoot and the
// Add operations, the settings window and the option dialogs read and change
// values through it, and a loaded project file is merged into a freshly
// built tree by option path (values only).
//
// Arrays: an option with the array flag stands as a run of consecutive
// siblings of the same name (case-sensitive), the elements first and one
// end-of-array node last. The end-of-array node holds the definition and the
// defaults; a new element is a copy of a node of the run. Node names carry
// " [n]" for element n and " []" for the end-of-array node. Lookups compare
// names without regard to case; a name without postfix finds the
// end-of-array node.
//
// The tree has no lock: it is built and changed on the GUI thread, and a run
// reads it through the project. It is never written to the object stream;
// projects are stored as XML (KivProjectFile.h).
#pragma once

#include "base/StdArray.h"
#include "base/StdTree.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivOptionPath.h"

class CKivIoGroup;

// Text forms of CKivOptionTree::GetValueText and SetValueText.
enum : int
{
    KIVTEXT_ABSOLUTE = 0,   // relative paths made absolute against their base
    KIVTEXT_DISPLAY = 1,    // choices in braces, texts and paths quoted, bases shown as <base>
    KIVTEXT_PLAIN = 2       // the stored value (any other mode too)
};

using CKivNodeArray = CStdArray<int>;

class CKivOptionTree : public CStdTree<CKivOption>
{
public:
    static constexpr const char* ROOT_NAME = "Options";

    CKivOptionTree() = default;
    CKivOptionTree(const CKivOptionTree& other) = default;
    CKivOptionTree& operator=(const CKivOptionTree& other) = default;
    ~CKivOptionTree() override;

    using CStdTree<CKivOption>::GetItem;

    // ---- building -----------------------------------------------------------
    // Empties the tree and adds the root group; returns the root.
    int CreateRoot();
    // Adds the root group without emptying: the root of an empty tree, else
    // a further top-level node.
    int AddRoot();
    // parent -1 means the root. -1 only when the tree has no root.
    int AddGroup(const CStdString& name, int subtype, bool array, int parent);
    int AddIoGroup(const CKivIoGroup& group, bool array, int parent);
    // Adds a node at the position (normally TREE_LAST_CHILD) and stores the
    // option; an invalid option leaves the node holding an undefined option.
    int AddChild(const CKivOption& option, int parent, int position = TREE_LAST_CHILD);

    // ---- reading and writing nodes ----------------------------------------------
    bool GetItem(int node, CKivOption& option) const { return CStdTree<CKivOption>::GetItem(option, node); }
    // Stores a copy when the node exists and the option is valid.
    bool SetItem(const CKivOption& option, int node);
    // Option name plus " [n]" or " []" for array nodes; empty for -1.
    CStdString GetNodeName(int node) const;
    // "\" plus the names below the root down to the node, each followed by
    // "\". -1 means the root; an empty tree gives the empty path.
    CKivOptionPath GetPath(int node) const;
    // The node the absolute path addresses (case-insensitive), or -1.
    int FindNode(const CKivOptionPath& path) const;
    // Collects nodes by type code (0..6, 7 any non-group, 8 children of the
    // node given as subtype) and subtype (-1 any) from start (-1: root) and its
    // following siblings, pre-order.
    void FindOptions(CKivNodeArray& nodes, int type, int subtype, int start = -1, bool clear = true) const;

    // ---- arrays ---------------------------------------------------------------------
    // position: the node's place in its run, -1 for the end-of-array node;
    // count: elements of the run. False (-1, 0) for a node that is no array node.
    bool GetArrayIndex(int node, int& position, int& count) const;
    void GetArrayNodes(CKivNodeArray& nodes, int node) const;
    bool IsArrayNode(int node) const;
    // Inserts a copy of the node with its subtree just before it; returns
    // the copy, -1 for a node that is no array node.
    int DuplicateArrayElement(int node);
    // Deletes an element with its subtree; returns the node that followed
    // it. -1 for the end-of-array node or a node that is no array node.
    int DeleteArrayElement(int node);
    // False when the node is an end-of-array node or lies inside one.
    bool IsOutsideArrayEnd(int node) const;

    // ---- values -----------------------------------------------------------------------
    // The folder that a relative value of a Path option without a base
    // stands below: the project file's folder, so that a project whose
    // folders are given as ".\" and below moves with its file. The stored
    // value stays relative; it is resolved when it is used (ResolveBase,
    // the absolute form). Empty: the working directory, as for any
    // relative path.
    void SetAnchor(const CStdString& directory) { m_anchor = directory; }
    const CStdString& GetAnchor() const noexcept { return m_anchor; }
    // Base directory of a relative Path option as text (empty when there is
    // none, when a base is not found or when the bases run in a circle).
    // Each base in the chain is taken in its absolute form: a base whose
    // value is absolute ("/x/y/", "D:\x\") stands as it is instead of
    // being joined onto its own base.
    CStdString ResolveBase(int node) const;
    CStdString GetValueText(int node, int mode) const;
    // Reverses GetValueText; stores only a valid result. In the absolute
    // form a Path option without a base whose value is relative keeps its
    // value relative to the anchor where the new path lies below it.
    bool SetValueText(int node, const CStdString& text, int mode);

    // ---- comparing and merging ---------------------------------------------------------
    // Takes over the other tree's values into this tree's structure. missing
    // receives the nodes of this tree the other does not have; pRefused,
    // when given, the nodes whose value from the other tree was refused as
    // invalid for this tree's definition (their value stays).
    void Merge(const CKivOptionTree& other, CKivNodeArray& missing, int start = -1, CKivNodeArray* pRefused = nullptr);
    // The nodes of the other tree (from start, -1: its root) whose paths this
    // tree does not have; undefined nodes of the other tree are no options
    // and are not listed.
    void CollectObsolete(const CKivOptionTree& other, CKivNodeArray& obsolete, int start = -1) const;

private:
    // A new node with an empty option linked at (target, position).
    int NewEmptyNode(int target, int position);
    // Copy of node with its subtree inserted just before node.
    int InsertCopyBefore(int node);
    // Steps to the child of parent whose node name matches name.
    int FindChild(int parent, const CStdString& name) const;
    // The node's value; for a Path option without a base a relative value
    // taken below the anchor.
    CStdString AnchoredValue(int node) const;

    CStdString m_anchor;
};
