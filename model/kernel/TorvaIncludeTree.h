// CTorvaIncludeTree: which files the expanded text of a model came from.
//
// The root is the source file; each child node is a file included at that
// place, in inclusion order. A node names its file by index into the tree's
// list of registered files, which are kept relative to the base directory
// where they can be made relative (same drive) and absolute otherwise. Every
// model object points to the node its text comes from.
//
// Stored form: the base directory, int32 file count and each file, then the
// tree body (root, nodes in use, free list, slots with their node data).
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdTree.h"
#include "model/kernel/TorvaIncludeNode.h"

class CQuarnIndexMap;
class CQuarnIncludeNode;

class CTorvaIncludeTree : public CStdTree<CTorvaIncludeNode>
{
public:
    using CTree = CStdTree<CTorvaIncludeNode>;

    // The node property that holds the statement that included the node's
    // file, as written from the start of its first line (sequence area and
    // all), so that a producer can write it back (a COPY with its REPLACING).
    static constexpr const char* STATEMENT_PROPERTY = "statement";

    CTorvaIncludeTree() = default;
    CTorvaIncludeTree(const CTorvaIncludeTree& other) = default;
    CTorvaIncludeTree& operator=(const CTorvaIncludeTree& other) = default;
    ~CTorvaIncludeTree() override;

    // No nodes, empty base directory, no files (Clear calls it).
    void RemoveAll() override;
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // The file name (with extension, without directory) of the node's file.
    void GetNodeLabel(int node, const CTorvaIncludeNode& item, CStdString& label) const override;
    bool LoadItem(CStdSerializer& serializer, CTorvaIncludeNode& item) override;
    bool SaveItem(CStdSerializer& serializer, const CTorvaIncludeNode& item) const override;

    // ---- building -----------------------------------------------------------------
    // Clears nodes and files, keeps the base directory, registers the source
    // as file 0 and makes the root node for it.
    void InitRoot(const CStdPath& baseDir, const CStdPath& sourcePath);
    // Rebuilds the tree from the index map's include hierarchy: the map's base
    // directory, its files from position 1 on (file i here is file i + 1
    // there), its include nodes copied depth first in the map's order with
    // their expanded ranges and their statements (STATEMENT_PROPERTY); a
    // resource that is not a file gives file -1.
    void BuildFromIndexMap(CQuarnIndexMap& map);
    // Appends the path (made relative to the base directory when asked and
    // possible); no duplicate test. Returns the file index.
    int AddFile(const CStdPath& path, bool bRelative);
    // Replaces a registered path; false for an index outside the list.
    bool SetFilePath(int fileIndex, const CStdPath& path, bool bRelative);
    // Gives the node's file another file name: as a new file for this node
    // alone (bNewFile), or by renaming the file for every node that shares it.
    void SetNodeFileName(int node, const CStdString& fileName, bool bNewFile);
    // Adds a node for a file under the parent (last child; -1 and an empty
    // tree: the root). Returns the node index.
    int AddIncludeNode(int parent, int fileIndex, int start, int length);

    // ---- queries --------------------------------------------------------------------
    const CStdPath& GetBaseDir() const noexcept { return m_baseDir; }
    void SetBaseDir(const CStdPath& dir) { m_baseDir = dir; }
    int GetFileCount() const noexcept { return m_aFiles.GetSize(); }
    // The registered path; with bAbsolute joined onto the base directory. An
    // empty path for an index outside the list.
    CStdPath GetFilePath(int fileIndex, bool bAbsolute) const;
    // The node data; null for a node that is not in use.
    const CTorvaIncludeNode* GetIncludeNode(int node) const noexcept
    {
        return IsNode(node) ? &aNodes.GetData()[node].item : nullptr;
    }
    CTorvaIncludeNode* GetIncludeNode(int node) noexcept
    {
        return IsNode(node) ? &aNodes.GetData()[node].item : nullptr;
    }
    // File name of the node's file; empty for a free or unknown node or file.
    CStdString GetNodeFileName(int node) const;
    // First node in pre-order whose file name equals the name ignoring case.
    int FindNodeByFileName(const CStdString& name) const;
    void FindNodesByFileName(const CStdString& name, CStdArray<int>& nodes) const;
    // First node whose whole file name matches the pattern (the program's
    // pattern language, without regard to case).
    int FindNodeByPattern(const CStdString& pattern) const;
    void FindNodesByPattern(const CStdString& pattern, CStdArray<int>& nodes) const;
    // The innermost node whose expanded text holds the offset (the shortest
    // such text; of equal ones the last slot); -1 when none does.
    int FindInnermostNodeAt(int offset) const;
    // One line per node from the node (-1: the root) and its following
    // siblings down: "%s%s (itn = %d, idFile = %d, idObj = %d)\n".
    CStdString Dump(int node, int depth) const;

private:
    CStdPath MakeStored(const CStdPath& path, bool bRelative) const;
    static CStdString StatementLine(const CQuarnIndexMap& map, const CQuarnIncludeNode& item);
    void DumpChain(CStdString& text, int node, int depth) const;

    CStdPath m_baseDir;
    CStdArray<CStdPath> m_aFiles;
};
