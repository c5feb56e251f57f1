// CLangCodeStatement and CLangCodeView: the statements of a language model.
//
// The code view is a tree of statements over the model's object tree: one
// statement for every object that is a scope or a statement, linked to the
// statement of its nearest such ancestor, under a root statement 0. A
// statement's id is its position in the view; ids are never renumbered, and
// every id outside the view reads and writes one scratch statement, so a
// caller never fails on a bad id.
//
// Stored form (inside the model file, after the comment view): the count,
// then per statement its type code, id, parent, model id and object id. The
// child lists are derived data and are not stored: after Load they are
// empty until the view is built again.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"

class CLangCodeStatement : public CStdSerializableObject
{
public:
    int iType = -1;         // statement type for the analysis database
    int idStat = -1;        // own position in the view
    int idParent = -1;      // parent statement; -1 for the root and detached ones
    int idModel = -1;       // model id of the statement's object
    int idObj = -1;         // the object the statement stands for
    CStdArray<int> aidChildren;  // child statements, in the order they were linked

    // Bytes a statement takes in the model file: its five ints (the child
    // list is not stored).
    static constexpr long long STORED_BYTES = 20;

    CLangCodeStatement() = default;
    CLangCodeStatement(const CLangCodeStatement&) = default;
    CLangCodeStatement& operator=(const CLangCodeStatement&) = default;
    ~CLangCodeStatement() override;

    // The five ints -1, no children.
    void Clear();
    // Clear, then the statement id.
    void Reset(int id);
    int GetChildCount() const noexcept { return aidChildren.GetSize(); }

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CLangCodeView : public CStdSerializableObject
{
public:
    CLangCodeView() = default;
    // The statements and the free ids; the scratch statement is not copied.
    CLangCodeView(const CLangCodeView& other);
    CLangCodeView& operator=(const CLangCodeView& other);
    ~CLangCodeView() override;

    // Only the root statement 0 is left.
    void Reset();
    // No statement at all, no root.
    void Clear();
    // A new statement under the parent (the last free id, else appended).
    int AddStatement(int parent, int idModel, int idObj, int iType);
    // Moves the statement under the new parent (-1, or a parent outside the
    // view: detached). Statement 0 and ids outside the view never move.
    void SetParent(int id, int parent);
    // The first half of SetParent: unlinked, parent -1.
    void DetachStatement(int id);
    // The statement, or for an id outside the view the scratch statement,
    // reset first.
    CLangCodeStatement& GetStatement(int id);
    const CLangCodeStatement& GetStatementConst(int id) const;
    // The lowest statement id standing for the object; -1.
    int FindStatement(int idObj) const;
    bool IsValidStatement(int id) const noexcept { return id >= 0 && id < m_aStatements.GetSize(); }
    int GetStatementCount() const noexcept { return m_aStatements.GetSize(); }
    bool IsEmpty() const noexcept { return m_aStatements.IsEmpty(); }

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    CStdArray<CLangCodeStatement> m_aStatements;
    CStdArray<int> m_aidFree;
    mutable CLangCodeStatement m_scratch;
};
