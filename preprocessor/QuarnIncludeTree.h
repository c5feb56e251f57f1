// Views derived from an index map: the include tree and the transition array.
//
// The include tree shows which files were included where: the base source
// at the root, one node per included file, nested as the inclusions were.
// The transition array lists the points of the expanded text at which the
// origin of the text changes, sorted by expanded position, so that the
// resource and source position of any expanded position can be found.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdTree.h"

class CQuarnIndexMap;
class CQuarnIndexMapTree;

// Kinds of include nodes.
enum : int
{
    CD_INT_BASE = 0,        // the base source (the root)
    CD_INT_INCLUDE = 1,     // an included file
    CD_INT_INTRO_TEXT = 2   // a text inserted by an edit
};

class CQuarnIncludeNode
{
public:
    int iKind = -1;
    int iMapNode = -1; // the index-map node the include node stands for
    int iExpStart = -1;
    int iExpLength = -1;
    int iResource = -1;     // resource of the included text
    CStdPath path;          // its file path (empty for an intro text)
    CStdString strText;     // the source text the inclusion replaced (the statement)
};

class CQuarnIncludeTree : public CStdTree<CQuarnIncludeNode>
{
public:
    CQuarnIndexMap* pMap = nullptr; // the map built from; not owned

    CQuarnIncludeTree() = default;
    CQuarnIncludeTree(const CQuarnIncludeTree&) = default;
    CQuarnIncludeTree& operator=(const CQuarnIncludeTree&) = default;
    ~CQuarnIncludeTree() override = default;

    // No nodes, no map.
    void Clear();
    // Rebuilds the tree from a map (a null map leaves it empty). The map
    // must outlive the tree's use of it.
    void Build(CQuarnIndexMap* map, bool bWithIntroTexts);
    // The innermost include node whose range holds an expanded position,
    // the root when none does; -1 when the tree has no map.
    int FindNodeAtExp(int position) const;
    // "CD_INT_BASE", "CD_INT_INCLUDE", "CD_INT_INTRO_TEXT" or "<INVALID>".
    static const char* GetKindName(int kind) noexcept;
};

struct CQuarnTransition
{
    int iType = -1; // 1 Normal or 3 Inserted
    int iResource = -1;
    int iExpStart = -1;
    int iSrcStart = -1;
};

class CQuarnTransitionArray : public CStdArray<CQuarnTransition>
{
public:
    CQuarnTransitionArray() = default;
    CQuarnTransitionArray(const CQuarnTransitionArray&) = default;
    CQuarnTransitionArray& operator=(const CQuarnTransitionArray&) = default;
    ~CQuarnTransitionArray() override = default;

    // Refills the array from an index map's tree (CQuarnIndexMap::GetTree,
    // which carries the current expanded starts).
    void Build(const CQuarnIndexMapTree& tree);
    // Index of the entry in which an expanded position lies, searching
    // forward from entry `from` (-1: from the first); -1 when none.
    int FindByExpPos(int position, int from = -1) const;
};
