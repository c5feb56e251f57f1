// CTorvaModel: construction, copying, the object store and object creation.
#include "model/kernel/TorvaModel.h"

#include "model/kernel/TorvaArrays.h"

#include <vector>

// The scratch object is made before the body runs, because the object accessors dereference it for
// an invalid id without a null test.
CTorvaModel::CTorvaModel() : m_pScratch(new CTorvaObject())
{
    // Clear is virtual, but inside the constructor this class's runs, which
    // is what a new model needs.
    CTorvaModel::Clear();
    // Clear does not touch these three, so the constructor gives them their starting values.
    m_bCaseSensitive = true;
    m_bLowerCase = true;
    m_logSink = nullptr;
}

// Delegating to the default constructor gives the copy its own scratch object and the empty slot
// array that CopyModelMembers needs. While this constructor runs, CreateObjectInstance resolves to
// this class's version, so the copied slots are plain CTorvaObject records.
CTorvaModel::CTorvaModel(const CTorvaModel& other) : CTorvaModel()
{
    CopyModelMembers(other);
}

CTorvaModel& CTorvaModel::operator=(const CTorvaModel& other)
{
    // On self-assignment Clear would empty the source before it is copied. For two different
    // models it frees the old objects, whose pointers CopyModelMembers would otherwise overwrite.
    if (this != &other)
    {
        Clear();
        CopyModelMembers(other);
    }
    return *this;
}

// Expects a cleared target. An object id is an index into the slot array, so objects are copied
// index for index, unused slots included; the root id, the free list and the sub-object lists then
// mean the same objects in the copy.
void CTorvaModel::CopyModelMembers(const CTorvaModel& other)
{
    m_bSelected = other.m_bSelected;
    m_bCaseSensitive = other.m_bCaseSensitive;
    m_bLowerCase = other.m_bLowerCase;
    m_idLanguage = other.m_idLanguage;
    m_idModel = other.m_idModel;
    m_idRoot = other.m_idRoot;
    m_idTooDeep = other.m_idTooDeep;
    m_strModelText = other.m_strModelText;
    m_strSourcePath = other.m_strSourcePath;
    m_indexMapPath = other.m_indexMapPath;
    m_tokenStream = other.m_tokenStream;
    // GetFreeObjectIds first drops the entries already taken, so the copied list starts at its
    // first entry and the head is 0.
    m_aiFreeIds = other.GetFreeObjectIds();
    m_nFreeHead = 0;
    m_includeTree = other.m_includeTree;
    m_metaInfo = other.m_metaInfo;
    m_symbolTable = other.m_symbolTable;
    m_valueTable = other.m_valueTable;
    m_logSink = other.m_logSink;
    const int n = other.GetObjectCount();
    m_apObjects.SetSize(n);
    for (int i = 0; i < n; ++i)
    {
        // Each model deletes the objects in its own array, so the copy needs records of its own;
        // sharing the pointers would delete them twice.
        CTorvaObject* p = CreateObjectInstance();
        *p = *other.m_apObjects[i];
        m_apObjects[i] = p;
    }
}

CTorvaModel::~CTorvaModel()
{
    delete m_pScratch;
    m_pScratch = nullptr;
    DeleteAllObjects();
    m_logSink = nullptr;
}

SStdObjectIdentity CTorvaModel::GetIdentity() const
{
    return {IDENTITY_NAME, IDENTITY_VERSION};
}

bool CTorvaModel::Load(CStdSerializer& serializer)
{
    return LoadBody(serializer);
}

bool CTorvaModel::Save(CStdSerializer& serializer) const
{
    return SaveBody(serializer);
}

// This version makes a plain CTorvaModel, so a derived class has to override it to hand out its
// own type.
CTorvaModel* CTorvaModel::CreateModel() const
{
    return new CTorvaModel();
}

CTorvaModel* CTorvaModel::Clone() const
{
    return new CTorvaModel(*this);
}

void CTorvaModel::DeleteModel(CTorvaModel* pModel) const
{
    delete pModel;
}

CTorvaObject* CTorvaModel::CreateObjectInstance() const
{
    return new CTorvaObject();
}

// The array owns its objects through raw pointers, so they are deleted before the entries go. The
// root id and the free list are not reset here; a caller that goes on using the model must do
// that, as Clear does.
void CTorvaModel::DeleteAllObjects()
{
    for (CTorvaObject* p : m_apObjects)
        delete p;
    m_apObjects.RemoveAll();
}

void CTorvaModel::Clear()
{
    m_bSelected = false;
    m_idModel = -1;
    m_idRoot = -1;
    m_idLanguage = -1;
    m_idTooDeep = -1;
    m_strModelText.Empty();
    m_strSourcePath.Empty();
    m_indexMapPath.Clear();
    m_aiFreeIds.RemoveAll();
    m_nFreeHead = 0;
    m_includeTree.Clear();
    m_tokenStream.Reset();
    m_metaInfo.Clear();
    m_symbolTable.RemoveAll();
    m_valueTable.RemoveAll();
    DeleteAllObjects();
    if (m_pScratch != nullptr)
        m_pScratch->Clear();
    // Reset together with the scratch object, since WasScratchWritten looks at both: either one
    // left behind would report a write from before the clearing.
    m_bScratchWritten = false;
}

void CTorvaModel::Init(const CStdString& sourcePath)
{
    // The text may be this model's own source path, which Clear empties.
    const CStdString path(sourcePath);
    Clear();
    // The vocabularies go in right after Clear, ahead of the names that object creation adds to
    // the tables later.
    InternSymbolNames();
    InternValueNames();
    m_strSourcePath = path;
}

void CTorvaModel::GetSymbolNames(CStringArray& names) const
{
    (void)names;
}

void CTorvaModel::GetValueNames(CStringArray& names) const
{
    (void)names;
}

// A cache hit replaces the whole symbol table, so names added since and what the table holds about
// its users would be lost. Init therefore calls this on a model just cleared, before there are
// objects.
void CTorvaModel::InternSymbolNames()
{
    CStringArray names;
    GetSymbolNames(names);
    // Every model of a language interns the same vocabulary: the table a
    // list gives is kept per thread and copied when the list comes again.
    struct SInterned
    {
        CStringArray names;
        CTorvaSymbolTable table;
    };
    static thread_local std::vector<SInterned> t_interned;
    // Lists match only with the same names in the same order, so a reordered vocabulary gets an
    // entry of its own.
    const auto same = [&names](const CStringArray& other) {
        if (other.GetSize() != names.GetSize())
            return false;
        for (int i = 0; i < names.GetSize(); ++i)
            if (!(other[i] == names[i]))
                return false;
        return true;
    };
    for (const SInterned& entry : t_interned)
    {
        if (same(entry.names))
        {
            // This is a copy: symbols the model adds later do not reach the cached table.
            m_symbolTable = entry.table;
            return;
        }
    }
    m_symbolTable.SetSymbolNames(names);
    // Holds at most eight vocabularies per thread: with eight present, the one stored first is
    // dropped before the ninth is added. A hit does not move an entry back in that order.
    if (t_interned.size() >= 8)
        t_interned.erase(t_interned.begin());
    t_interned.push_back(SInterned{names, m_symbolTable});
}

void CTorvaModel::InternValueNames()
{
    CStringArray names;
    GetValueNames(names);
    m_valueTable.SetValueNames(names);
}

void CTorvaModel::OnModelCreated(CTorvaLanguageMgr& languages)
{
    (void)languages;
}

int CTorvaModel::SetModelId(int idModel)
{
    // The old id is kept before it is overwritten, because the links are matched against it; links
    // that carry another model's id are not meant.
    const int idOld = m_idModel;
    m_idModel = idModel;
    for (CTorvaObject* p : m_apObjects)
    {
        p->SetModelId(idModel);
        p->ReplaceLinkModelId(idOld, idModel);
    }
    return GetObjectCount();
}

// The whole map is applied in one pass, so exchanged ids do not run into each other. With the map
// {2, 0}, id 0 becomes 2 and id 1 becomes 0, while -1 and 5 stay. Replacing one id after the other
// could change an id twice.
void CTorvaModel::RenumberModelIds(const std::vector<int>& newIds)
{
    m_idModel = RenumberedModelId(newIds, m_idModel);
    for (CTorvaObject* p : m_apObjects)
    {
        p->SetModelId(RenumberedModelId(newIds, p->GetModelId()));
        p->RenumberLinkModelIds(newIds);
    }
}

// ---- object store -------------------------------------------------------------------------

bool CTorvaModel::IsScratchDirty() const noexcept
{
    // Compares the scratch object with its cleared state. The unused bit alone still counts as
    // clean, because GetObject sets it after each clearing; a further flag, an id other than -1, a
    // sub-object or a link means that a caller wrote something.
    const CTorvaObject& s = *m_pScratch;
    const int flags = s.GetFlags();
    return (flags != 0 && flags != (1 << TORVA_BIT_UNUSED)) || s.GetObjectId() != -1 || s.GetParentId() != -1 ||
           s.GetExternalId() != -1 || s.GetIdentifierId() != -1 || s.GetLanguageId() != -1 || s.GetModelId() != -1 ||
           s.GetSymbolId() != -1 || s.GetValueId() != -1 || s.GetUserId() != -1 || s.GetTokenBegin() != -1 ||
           s.GetTokenEnd() != -1 || s.GetIncludeTreeNode() != -1 || s.GetSubObjectCount() != 0 || s.HasUplink() ||
           s.GetUplink().GetModelId() != -1 || s.GetDownlinkCount() != 0;
}

bool CTorvaModel::WasScratchWritten() const noexcept
{
    // The flag stands for writes already wiped by a later access, the comparison for one still
    // sitting in the scratch object.
    return m_bScratchWritten || IsScratchDirty();
}

CTorvaObject& CTorvaModel::GetObject(int id)
{
    if (IsValidObjectId(id))
        return *m_apObjects.GetData()[id];
    // The test has to come before the clearing, which wipes the evidence. After
    // GetObject(-1).SetParentId(5), the next access with an invalid id finds parent 5, sets the
    // flag and only then clears. References from two invalid ids are the same object, so the
    // second call also wipes what the first caller wrote.
    if (IsScratchDirty())
        m_bScratchWritten = true;
    m_pScratch->Clear();
    m_pScratch->SetUnused(true);
    return *m_pScratch;
}

CTorvaElement& CTorvaModel::GetElement(int id)
{
    if (IsValidObjectId(id))
        return *m_apObjects.GetData()[id];
    // The same order as in GetObject; as both share one scratch object, a stray write through
    // either is noticed by the next call of the other.
    if (IsScratchDirty())
        m_bScratchWritten = true;
    m_pScratch->Clear();
    return *m_pScratch;
}

// Although const, this shortens the stored list: with entries 4, 7, 9 and the head at 2, it leaves
// 9 and sets the head to 0. The reference is to the live list, which later takes and additions
// change.
const CTorvaModel::CIntArray& CTorvaModel::GetFreeObjectIds() const
{
    if (m_nFreeHead > 0)
    {
        m_aiFreeIds.RemoveAt(0, m_nFreeHead);
        m_nFreeHead = 0;
    }
    return m_aiFreeIds;
}

int CTorvaModel::TakeFreeObjectId()
{
    // Whether ids are left depends on the head, not on the size alone, since taken entries can
    // still be in the array.
    if (m_nFreeHead >= m_aiFreeIds.GetSize())
        return -1;
    const int id = m_aiFreeIds[m_nFreeHead++];
    // Taken entries are dropped in batches, so taking stays cheap.
    if (m_nFreeHead == m_aiFreeIds.GetSize())
    {
        m_aiFreeIds.RemoveAll();
        m_nFreeHead = 0;
    }
    else if (m_nFreeHead >= 1024 && m_nFreeHead * 2 >= m_aiFreeIds.GetSize())
    {
        // The size counts taken entries too. With 3000 entries nothing moves until 1500 are taken,
        // as 1499 * 2 is below 3000; then the first 1500 go at once. Below 1024 taken entries the
        // list is not shifted at all.
        m_aiFreeIds.RemoveAt(0, m_nFreeHead);
        m_nFreeHead = 0;
    }
    return id;
}

// There is no test for duplicates, so a slot must be added once per deletion; an id listed twice
// would be handed out twice.
void CTorvaModel::AddFreeObjectId(int id)
{
    if (id != -1)
        m_aiFreeIds.Add(id);
}

// ---- object creation ------------------------------------------------------------------------

int CTorvaModel::AllocateObject(int parent, int position)
{
    if (parent == -1 && m_idRoot != -1)
        return -1;
    int id = TakeFreeObjectId();
    // A listed id that no longer names a slot is dropped, and a new slot is appended instead.
    if (id < 0 || !IsValidObjectId(id))
    {
        // The size before the addition is the index of the new slot and so its id.
        id = m_apObjects.GetSize();
        m_apObjects.Add(CreateObjectInstance());
    }
    CTorvaObject& o = *m_apObjects[id];
    // A reused slot can still hold data of its deleted object, so Reset comes before the setters,
    // whose values it would otherwise wipe.
    o.Reset();
    o.SetObjectId(id);
    o.SetLanguageId(m_idLanguage);
    o.SetModelId(m_idModel);
    // A parent that is neither -1 nor a valid id makes GetObject return the scratch object: the
    // new object gets a slot and an id, but no place in the tree.
    if (parent == -1)
        m_idRoot = id;
    else
        GetObject(parent).AddSubObject(o, position);
    return id;
}

int CTorvaModel::CreateObject(int parent, int kind, int subKind, int symbol, int value, int external, int position)
{
    // Always appended first; the wanted position is applied below. When a second root is refused,
    // the id is -1, the settings below land in the scratch object and -1 is returned.
    const int id = AllocateObject(parent, -1);
    CTorvaObject& o = GetObject(id);
    o.SetKind(kind);
    o.SetSubKind(subKind);
    o.SetExternalId(external);
    m_symbolTable.SetObjectSymbol(o, symbol);
    // A value of -1 means none, and the value table is then left alone.
    if (value != -1)
        m_valueTable.SetObjectValue(o, value);
    if (parent != -1)
    {
        CTorvaObject& p = GetObject(parent);
        // The count already includes the new object, which is the last entry.
        const int n = p.GetSubObjectCount();
        if (position >= 0 && position < n)
        {
            // With three sub-objects a, b, c and position 1, n is 4: the new id is removed from
            // index 3 and inserted at 1, giving a, new, b, c. A position of -1 or from n upwards
            // leaves it at the end.
            p.RemoveSubObjectAt(n - 1);
            p.InsertSubObjectId(position, id);
        }
        // The parent's node holds for position 0 and for -1, so an object appended with -1 takes
        // the parent's node even when it has siblings. From position 1 on, the preceding sibling
        // decides.
        int node = p.GetIncludeTreeNode();
        if (position > 0)
        {
            // Past the end there is no sibling: the cleared scratch gives -1.
            const int sibling = p.GetSubObject(position - 1);
            node = IsValidObjectId(sibling) ? m_apObjects[sibling]->GetIncludeTreeNode() : -1;
        }
        o.SetIncludeTreeNode(node);
    }
    return id;
}

int CTorvaModel::CreateObjectByName(int parent, int kind, int subKind, const CStdString& name,
                                    const CStdString& subname, const CStdString& valueText, int external, int position)
{
    // Both texts are looked up or added before CreateObject can refuse the object, so a refused
    // call may still have extended the tables.
    const int symbol = m_symbolTable.FindOrAddSymbol(name, subname);
    const int value = m_valueTable.FindOrAddValue(valueText);
    return CreateObject(parent, kind, subKind, symbol, value, external, position);
}

int CTorvaModel::CreateObjectWithValueText(int parent, int kind, int subKind, int symbol, const CStdString& valueText,
                                           int external, int position)
{
    return CreateObject(parent, kind, subKind, symbol, m_valueTable.FindOrAddValue(valueText), external, position);
}

// A definition is created without a value; CreateIdentifierById gives it one later, together with
// its identifier.
int CTorvaModel::CreateDefinition(int parent, int symbol, int external, int position)
{
    return CreateObject(parent, TORVA_KIND_DEFINITION, TORVA_SUB_DEFINITION, symbol, -1, external, position);
}

int CTorvaModel::CreateDefinitionByName(int parent, const CStdString& name, const CStdString& subname, int external,
                                        int position)
{
    return CreateDefinition(parent, m_symbolTable.FindOrAddSymbol(name, subname), external, position);
}

int CTorvaModel::CreateDeclaration(int parent, int symbol, int external, int position)
{
    const int id = CreateDefinition(parent, symbol, external, position);
    // For a refused creation the id is -1 and the flag goes to the scratch object, so callers need
    // to test only the returned id. The scope variants work the same way.
    GetObject(id).SetDeclaration(true);
    return id;
}

int CTorvaModel::CreateDeclarationByName(int parent, const CStdString& name, const CStdString& subname, int external,
                                         int position)
{
    return CreateDeclaration(parent, m_symbolTable.FindOrAddSymbol(name, subname), external, position);
}

int CTorvaModel::CreateScope(int parent, int symbol, int external, int position)
{
    const int id = CreateDefinition(parent, symbol, external, position);
    GetObject(id).SetScope(true);
    return id;
}

int CTorvaModel::CreateScopeByName(int parent, const CStdString& name, const CStdString& subname, int external,
                                   int position)
{
    return CreateScope(parent, m_symbolTable.FindOrAddSymbol(name, subname), external, position);
}

int CTorvaModel::CreateScopeDeclaration(int parent, int symbol, int external, int position)
{
    const int id = CreateDefinition(parent, symbol, external, position);
    CTorvaObject& o = GetObject(id);
    o.SetDeclaration(true);
    o.SetScope(true);
    return id;
}

int CTorvaModel::CreateScopeDeclarationByName(int parent, const CStdString& name, const CStdString& subname,
                                              int external, int position)
{
    return CreateScopeDeclaration(parent, m_symbolTable.FindOrAddSymbol(name, subname), external, position);
}

// The reference variants differ only in the sub-kind they pass and in whether symbol and value
// come as ids or as text.
int CTorvaModel::CreateReference(int parent, const CStdString& valueText, int symbol, int external, int position)
{
    return CreateObjectWithValueText(parent, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, symbol, valueText, external,
                                     position);
}

// Here the value stands before the symbol, while CreateObject takes the symbol first. Both are
// int, so the compiler does not notice an exchange.
int CTorvaModel::CreateReferenceById(int parent, int value, int symbol, int external, int position)
{
    return CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, symbol, value, external, position);
}

int CTorvaModel::CreateReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                       const CStdString& subname, int external, int position)
{
    return CreateObjectByName(parent, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, name, subname, valueText, external,
                              position);
}

int CTorvaModel::CreateIndirectReference(int parent, const CStdString& valueText, int symbol, int external,
                                         int position)
{
    return CreateObjectWithValueText(parent, TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT, symbol, valueText, external,
                                     position);
}

int CTorvaModel::CreateIndirectReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                               const CStdString& subname, int external, int position)
{
    return CreateObjectByName(parent, TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT, name, subname, valueText, external,
                              position);
}

int CTorvaModel::CreateArrayReference(int parent, const CStdString& valueText, int symbol, int external, int position)
{
    return CreateObjectWithValueText(parent, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, symbol, valueText, external,
                                     position);
}

int CTorvaModel::CreateRightInLeftReference(int parent, const CStdString& valueText, int symbol, int external,
                                            int position)
{
    return CreateObjectWithValueText(parent, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT, symbol, valueText, external,
                                     position);
}

int CTorvaModel::CreateRightInLeftReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                                  const CStdString& subname, int external, int position)
{
    return CreateObjectByName(parent, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT, name, subname, valueText, external,
                              position);
}

// Passes -1 as value, so no text is interned, not even an empty one.
int CTorvaModel::CreateEmptyRightInLeftReference(int parent, int symbol, int external, int position)
{
    return CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT, symbol, -1, external, position);
}

int CTorvaModel::CreateLeftInRightReference(int parent, const CStdString& valueText, int symbol, int external,
                                            int position)
{
    return CreateObjectWithValueText(parent, TORVA_KIND_REFERENCE, TORVA_SUB_LEFT_IN_RIGHT, symbol, valueText, external,
                                     position);
}

int CTorvaModel::CreateLeftInRightReferenceByName(int parent, const CStdString& valueText, const CStdString& name,
                                                  const CStdString& subname, int external, int position)
{
    return CreateObjectByName(parent, TORVA_KIND_REFERENCE, TORVA_SUB_LEFT_IN_RIGHT, name, subname, valueText, external,
                              position);
}

int CTorvaModel::CreateEmptyLeftInRightReference(int parent, int symbol, int external, int position)
{
    return CreateObject(parent, TORVA_KIND_REFERENCE, TORVA_SUB_LEFT_IN_RIGHT, symbol, -1, external, position);
}

int CTorvaModel::CreateValue(int parent, const CStdString& valueText, int symbol, int external, int position)
{
    return CreateObjectWithValueText(parent, TORVA_KIND_VALUE, TORVA_SUB_VALUE, symbol, valueText, external, position);
}

// As in CreateReferenceById, value and symbol change places on the way to CreateObject.
int CTorvaModel::CreateValueById(int parent, int value, int symbol, int external, int position)
{
    return CreateObject(parent, TORVA_KIND_VALUE, TORVA_SUB_VALUE, symbol, value, external, position);
}

int CTorvaModel::CreateValueByName(int parent, const CStdString& valueText, const CStdString& name,
                                   const CStdString& subname, int external, int position)
{
    return CreateObjectByName(parent, TORVA_KIND_VALUE, TORVA_SUB_VALUE, name, subname, valueText, external, position);
}

// Creates the identifier as a sub-object and then changes the parent as well. A second call for
// the same parent moves its identifier id to the newer object, while the earlier one stays in the
// sub-object list.
int CTorvaModel::CreateIdentifierById(int parent, int value, int symbol, int external, int position)
{
    const int id = CreateObject(parent, TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER, symbol, value, external, position);
    CTorvaObject& p = GetObject(parent);
    p.SetIdentifierId(id);
    // Parent and identifier must carry the same value. Unlike CreateObject, this passes a value of
    // -1 on to the table for the parent too.
    m_valueTable.SetObjectValue(p, value);
    return id;
}

int CTorvaModel::CreateIdentifier(int parent, const CStdString& valueText, int symbol, int external, int position)
{
    return CreateIdentifierById(parent, m_valueTable.FindOrAddValue(valueText), symbol, external, position);
}

int CTorvaModel::CreateIdentifierByName(int parent, const CStdString& valueText, const CStdString& name,
                                        const CStdString& subname, int external, int position)
{
    const int symbol = m_symbolTable.FindOrAddSymbol(name, subname);
    return CreateIdentifierById(parent, m_valueTable.FindOrAddValue(valueText), symbol, external, position);
}
