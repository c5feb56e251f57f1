// CLangCodeStatement and CLangCodeView.
#include "model/lang/LangCodeView.h"

#include "model/kernel/TorvaArrays.h"
#include "model/lang/LangArrays.h"

// Keeps a tree of statements in one flat array, where the array position is the statement's id.
// AddStatement takes a position, resets it and has SetParent link it, which first detaches the
// statement from its former parent. Each link is held twice, as idParent in the child and as an
// entry in the parent's aidChildren, so both sides have to change together. Reset has to run
// before the first AddStatement: after Clear alone, the first statement added would take id 0, the
// root's place. Adding can move the array, so a reference from GetStatement holds only until the
// next AddStatement.
CLangCodeStatement::~CLangCodeStatement() = default;

void CLangCodeStatement::Clear()
{
    iType = idStat = idParent = idModel = idObj = -1;
    aidChildren.RemoveAll();
}

void CLangCodeStatement::Reset(int id)
{
    Clear();
    idStat = id;
}

bool CLangCodeStatement::Load(CStdSerializer& serializer)
{
    Clear();
    // The chain stops at the first failed read, so the fields after it keep the -1 from Clear.
    return serializer.ReadInt32(iType) && serializer.ReadInt32(idStat) && serializer.ReadInt32(idParent) &&
           serializer.ReadInt32(idModel) && serializer.ReadInt32(idObj);
}

// Same field order as Load. Five ints of four bytes make the 20 of STORED_BYTES, by which Load of
// the view refuses a count of 3 with fewer than 60 bytes left.
bool CLangCodeStatement::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(iType) && serializer.WriteInt32(idStat) && serializer.WriteInt32(idParent) &&
           serializer.WriteInt32(idModel) && serializer.WriteInt32(idObj);
}

CLangCodeView::CLangCodeView(const CLangCodeView& other)
    : CStdSerializableObject(), m_aStatements(other.m_aStatements), m_aidFree(other.m_aidFree)
{
}

CLangCodeView& CLangCodeView::operator=(const CLangCodeView& other)
{
    if (this != &other)
    {
        m_aidFree = other.m_aidFree;
        m_aStatements = other.m_aStatements;
    }
    return *this;
}

CLangCodeView::~CLangCodeView() = default;

void CLangCodeView::Reset()
{
    Clear();
    CLangCodeStatement root;
    root.Reset(0);
    m_aStatements.Add(root);
}

void CLangCodeView::Clear()
{
    m_aidFree.RemoveAll();
    m_aStatements.RemoveAll();
}

int CLangCodeView::AddStatement(int parent, int idModel, int idObj, int iType)
{
    int id;
    if (!m_aidFree.IsEmpty())
    {
        id = m_aidFree[m_aidFree.GetSize() - 1];
        m_aidFree.RemoveAt(m_aidFree.GetSize() - 1);
    }
    else
    {
        id = m_aStatements.GetSize();
        m_aStatements.Add(CLangCodeStatement());
    }
    // Fetched only after Add, which may have moved the array. Reset also drops children left in a
    // reused position.
    CLangCodeStatement& s = GetStatement(id);
    s.Reset(id);
    s.idModel = idModel;
    s.idObj = idObj;
    s.iType = iType;
    SetParent(id, parent);
    return id;
}

void CLangCodeView::DetachStatement(int id)
{
    if (id == 0)
        return;
    CLangCodeStatement& s = GetStatement(id);
    if (s.idParent != -1)
        LangRemoveFirst(GetStatement(s.idParent).aidChildren, id);
    GetStatement(id).idParent = -1;
}

void CLangCodeView::SetParent(int id, int parent)
{
    // Statement 0 never moves; an id outside the view is linked nowhere (it
    // would leave an id in a child list that names no statement).
    if (id == 0 || !IsValidStatement(id))
        return;
    DetachStatement(id);
    if (parent == -1 || !IsValidStatement(parent))
        return;
    GetStatement(id).idParent = parent;
    GetStatement(parent).aidChildren.Add(id);
}

// The scratch statement is reset whenever it is handed out, so a write
// through an invalid id never reaches a later reader.
CLangCodeStatement& CLangCodeView::GetStatement(int id)
{
    if (IsValidStatement(id))
        return m_aStatements.GetData()[id];
    m_scratch.Clear();
    return m_scratch;
}

const CLangCodeStatement& CLangCodeView::GetStatementConst(int id) const
{
    if (IsValidStatement(id))
        return m_aStatements.GetData()[id];
    m_scratch.Clear();
    return m_scratch;
}

// An idObj of -1 matches the first statement without an object, which after Reset is the root, so
// test for -1 before calling.
int CLangCodeView::FindStatement(int idObj) const
{
    for (int i = 0; i < m_aStatements.GetSize(); ++i)
        if (m_aStatements.GetData()[i].idObj == idObj)
            return i;
    return -1;
}

bool CLangCodeView::Load(CStdSerializer& serializer)
{
    Clear();
    return LangLoadList(serializer, m_aStatements, CLangCodeStatement::STORED_BYTES);
}

bool CLangCodeView::Save(CStdSerializer& serializer) const
{
    return TorvaSaveEntries(serializer, m_aStatements);
}
