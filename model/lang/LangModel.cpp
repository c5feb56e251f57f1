// CLangModel: construction, copying, the model file, object deletion and the
// default hooks. View building is in LangModelViews.cpp, the data layout and
// the structure text in LangModelLayout.cpp.
#include "model/lang/LangModel.h"

#include "model/lang/LangNode.h"

#include <cstdarg>
#include <vector>

// Keeps a language model's object tree and its comment, code and data views in step while the
// model is copied, stored, renumbered or pruned. The kernel base class handles the tree, and the
// methods here add the matching work on the views before or after it. Deletion looks up carriers
// and subtrees first, because the tree can no longer be walked for them afterwards. New objects
// arrive as notation text through the spec member, with one message covering both formatting and
// insertion errors. The remaining methods are hook defaults, several resting on GetObjectCategory,
// so a language that replaces it changes their answers too.
CLangModel::CLangModel() = default;

CLangModel::CLangModel(const CLangModel& other) : CTorvaModel()
{
    *this = other;
}

// An existing target keeps its own old sequence list and insert error, since neither is assigned.
// CopyFrom repeats the same member list, so a member added here usually belongs there as well.
CLangModel& CLangModel::operator=(const CLangModel& other)
{
    if (this != &other)
    {
        CTorvaModel::operator=(other);
        m_mdlCommand = other.m_mdlCommand;
        m_commentView = other.m_commentView;
        m_codeView = other.m_codeView;
        m_dataView = other.m_dataView;
        m_aTransfers = other.m_aTransfers;
        m_spec = other.m_spec;
    }
    return *this;
}

CLangModel::~CLangModel() = default;

SStdObjectIdentity CLangModel::GetIdentity() const
{
    return {IDENTITY_NAME, IDENTITY_VERSION};
}

bool CLangModel::Load(CStdSerializer& serializer)
{
    Clear();
    // The parts must be read in the order Save writes them. The first one that fails stops the
    // chain, so nothing after it is read from a wrong position.
    if (LoadBody(serializer) && m_commentView.Load(serializer) && m_codeView.Load(serializer) &&
        m_dataView.Load(serializer) && m_seqList.Load(serializer))
        return true;
    // Nothing of a refused file stays behind, as with the kernel body.
    Clear();
    // Clear leaves the sequence list alone, so a refused file needs this separate step.
    m_seqList.Clear();
    return false;
}

bool CLangModel::Save(CStdSerializer& serializer) const
{
    return SaveBody(serializer) && m_commentView.Save(serializer) && m_codeView.Save(serializer) &&
           m_dataView.Save(serializer) && m_seqList.Save(serializer);
}

// Statements and carriers store a model id of their own, which the kernel renumbering does not
// reach. Both are mapped through the same table as the kernel's ids.
void CLangModel::RenumberModelIds(const std::vector<int>& newIds)
{
    CTorvaModel::RenumberModelIds(newIds);
    for (int id = 0; id < m_codeView.GetStatementCount(); ++id)
    {
        CLangCodeStatement& statement = m_codeView.GetStatement(id);
        statement.idModel = RenumberedModelId(newIds, statement.idModel);
    }
    for (int id = 0; id < m_dataView.GetCarrierCount(); ++id)
    {
        CLangDataCarrier& carrier = m_dataView.GetCarrier(id);
        carrier.idModel = RenumberedModelId(newIds, carrier.idModel);
    }
    // The lookups are keyed by model id too.
    m_dataView.ClearLookup();
}

CTorvaModel* CLangModel::CreateModel() const
{
    return new CLangModel();
}

// The caller owns the result. A derived language needs its own version of this and of CreateModel,
// otherwise it gets a plain CLangModel without its hooks. The copy goes through assignment, so its
// sequence list starts empty.
CTorvaModel* CLangModel::Clone() const
{
    CLangModel* p = new CLangModel();
    *p = *this;
    return p;
}

void CLangModel::Clear()
{
    CTorvaModel::Clear();
    m_commentView.Clear();
    m_codeView.Clear();
    m_dataView.Clear();
    m_aTransfers.RemoveAll();
}

CStdString CLangModel::CheckConsistency(int object)
{
    const CStdString report = CTorvaModel::CheckConsistency(object);
    CStdString text;
    text.Format("%s\nComment View:\n%s\nData View:\n%s", report.GetString(), m_commentView.Dump().GetString(),
                m_dataView.Dump(*this).GetString());
    return text;
}

// An invalid or already unused id is ignored, so a repeated deletion changes nothing. The carrier
// is found by object id and has to go while the object still exists.
void CLangModel::DeleteObject(int object)
{
    if (!IsValidObjectId(object) || GetObjectConst(object).IsUnused())
        return;
    const int carrier = m_dataView.FindCarrier(object, -1);
    if (carrier != -1)
        m_dataView.RemoveCarrier(carrier);
    // The comments of the subtree go with DeleteObjectRaw.
    CTorvaModel::DeleteObject(object);
}

void CLangModel::DeleteObjects(const CIntArray& objects)
{
    // Each object's carrier before, the comment rows of its own subtree
    // after, as DeleteObject one by one does.
    std::vector<char> seen(GetObjectCount(), 0);
    std::vector<CIntArray> subtrees;
    for (int object : objects)
    {
        // The marks stand in for the unused state that one-by-one deletion would have produced by
        // now. With 7 below 5 and the list 5, 7, handling 5 marks 7, which is then skipped.
        if (!IsValidObjectId(object) || GetObjectConst(object).IsUnused() || seen[object])
            continue;
        const int carrier = m_dataView.FindCarrier(object, -1);
        if (carrier != -1)
            m_dataView.RemoveCarrier(carrier);
        CIntArray subtree;
        GetSubtreeObjects(object, TORVA_ORDER_PRE, subtree, true);
        CIntArray own;
        for (int id : subtree)
        {
            // An id goes into one list only. With 9 below 7, 7 below 5 and the list 7, 5, object 9
            // is recorded for 7 and left out of the list for 5.
            if (IsValidObjectId(id) && !seen[id])
            {
                seen[id] = 1;
                own.Add(id);
            }
        }
        subtrees.push_back(own);
    }
    CTorvaModel::DeleteObjects(objects);
    for (const CIntArray& deleted : subtrees)
        m_commentView.RemoveCommentsOf(*this, deleted);
}

void CLangModel::DeleteObjectRaw(int object)
{
    if (!IsValidObjectId(object) || GetObjectConst(object).IsUnused())
        return;
    // Only the rows of the deleted objects are looked at: a walk over every
    // row on each deletion made a rule that deletes objects all over a
    // program quadratic in its size.
    CIntArray deleted;
    // Collected before the kernel call, which takes the subtree apart. Carriers are not touched
    // here; DeleteObject and DeleteObjects see to them.
    GetSubtreeObjects(object, TORVA_ORDER_PRE, deleted, true);
    CTorvaModel::DeleteObjectRaw(object);
    m_commentView.RemoveCommentsOf(*this, deleted);
}

CTorvaLinkerView* CLangModel::CreateLinkerViewInstance() const
{
    return new CLangLinkerView();
}

// ---- copies -------------------------------------------------------------------------------

int CLangModel::InitFromSubtree(const CTorvaModel& other, int object, const CStdString& sourcePath)
{
    return CTorvaModel::InitFromObject(other, object, sourcePath);
}

void CLangModel::CopyFrom(const CLangModel& other, const CStdString& sourcePath, bool bCopyTables)
{
    CTorvaModel::InitFromModel(other, sourcePath, bCopyTables);
    m_mdlCommand = other.m_mdlCommand;
    m_commentView = other.m_commentView;
    m_codeView = other.m_codeView;
    m_dataView = other.m_dataView;
    m_aTransfers = other.m_aTransfers;
    m_spec = other.m_spec;
}

int CLangModel::InsertObjects(int parent, const CStdString& text, int position)
{
    // Drops the error of an earlier refused format, which would otherwise hide the spec's message
    // in GetInsertMessage.
    m_strInsertError.Empty();
    return m_spec.InsertObjects(*this, text, parent, position);
}

int CLangModel::InsertObjectsF(int parent, int position, const char* format, ...)
{
    CStdString text;
    CStdString error;
    va_list args;
    va_start(args, format);
    const bool ok = TorvaFormatQuoted(text, error, format, args);
    va_end(args);
    // A refused format never reaches the spec, so no objects are inserted and the reason is kept
    // here.
    if (!ok)
    {
        m_strInsertError = error;
        return -1;
    }
    return InsertObjects(parent, text, position);
}

CStdString CLangModel::GetInsertMessage() const
{
    return m_strInsertError.IsEmpty() ? m_spec.GetMessage() : m_strInsertError;
}

// ---- default hooks ----------------------------------------------------------------------

bool CLangModel::IsCommentable(int)
{
    return false;
}

void CLangModel::AddIgnoredCommentTokens() {}

void CLangModel::BuildControlFlow() {}

bool CLangModel::IsStatement(int object) const
{
    const CTorvaSymbolTable& table = GetSymbolTable();
    const int nameId = table.GetSymbolConst(GetSymbolId(object)).idName;
    return table.IsNameText(nameId, "stat");
}

void CLangModel::CreateDataView() {}

void CLangModel::OnLinked(CTorvaLinkerView*) {}

void CLangModel::InitDataCarrier(int) {}

int CLangModel::GetParameterCount(int)
{
    return 0;
}

// With the default category of -1 no object is a decision; a language gets decisions by replacing
// GetObjectCategory or this hook.
bool CLangModel::IsDecision(int object)
{
    const int c = GetObjectCategory(object);
    return c == LANG_CATEGORY_IF || c == LANG_CATEGORY_WHILE || c == LANG_CATEGORY_HANDLER;
}

bool CLangModel::IsIndentedUnder(int object, int enclosing)
{
    const int a = GetObjectConst(object).GetTokenBegin();
    const int b = GetObjectConst(enclosing).GetTokenBegin();
    const int count = GetTokenStream().GetCount();
    // An object without a token in the stream has no column to compare and counts as indented.
    if (a < 0 || b < 0 || a >= count || b >= count)
        return true;
    // The column must be strictly greater: under an enclosing object at column 8, column 12 is
    // indented and column 8 is not.
    return GetTokenStream().GetAt(b).iColumn < GetTokenStream().GetAt(a).iColumn;
}

bool CLangModel::IsProgramUnit(int)
{
    return false;
}

bool CLangModel::IsNonEmptyBlock(int object)
{
    return GetObjectCategory(object) == LANG_CATEGORY_BLOCK;
}

bool CLangModel::IsExpression(int object) const
{
    return GetSymbolTable().GetName(GetSymbolId(object)) == "expr";
}

// Accepts a literal or a reference that has an expression somewhere above it. A reference or
// literal directly below another reference is refused, so the parts of a compound reference do not
// count separately.
bool CLangModel::IsLiteralInExpression(int object) const
{
    if (!(GetSymbolTable().GetName(GetSymbolId(object)) == "lit") && !GetObjectConst(object).IsReference())
        return false;
    const int parent = GetParent(object);
    if (GetObjectConst(parent).IsReference())
        return false;
    // Bounds the climb by the object count, so a cyclic parent chain still ends with false.
    int steps = GetObjectCount() + 1;
    for (int cur = parent; cur > 0 && steps-- > 0; cur = GetParent(cur))
        if (IsExpression(cur))
            return true;
    return false;
}

void CLangModel::CollectActualParameters(CStdArray<CLangParmActual>&) {}

void CLangModel::CollectFormalParameters(CStdArray<CLangParmFormal>&) {}

int CLangModel::GetDeclarationLevel(int)
{
    return 1;
}

int CLangModel::GetCallNodeKind(int)
{
    return -1;
}

int CLangModel::GetUnitKind(int object, bool)
{
    return GetCallNodeKind(object);
}

// The array is left as it was, unlike in the file hooks below, which empty their outputs.
bool CLangModel::CollectDataTransfers(int, CStdArray<CLangDataTransfer>&)
{
    return false;
}

// At -1 DumpStructureAt writes no line for the object itself but still descends into its children.
int CLangModel::GetObjectCategory(int) const
{
    return -1;
}

// The result is one entry of -1, not an empty list, so a caller looping over the owners still runs
// once.
void CLangModel::GetOwnerNodes(CTorvaLinkerView*, int, CStdArray<int>& owners)
{
    owners.RemoveAll();
    owners.Add(-1);
}

void CLangModel::CollectLogicalFiles(CStdArray<int>& owners, CStdArray<int>& files)
{
    owners.RemoveAll();
    files.RemoveAll();
}

void CLangModel::CollectFileRecords(int, CStdArray<int>& records)
{
    records.RemoveAll();
}

void CLangModel::CollectFileAccesses(int, CStdArray<int>& statements, CStdArray<int>& kinds, CStdArray<int>& records)
{
    statements.RemoveAll();
    kinds.RemoveAll();
    records.RemoveAll();
}

int CLangModel::AddComment(int object, const CStdString& text, int kind)
{
    return m_commentView.AddComment(*this, object, text, -1, kind, -1, -1);
}
