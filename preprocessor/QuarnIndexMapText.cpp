// CQuarnIndexMap: the resources (the source files and the texts inserted by
// the preprocessor) and the texts read through the map.

#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnIndexMapInternal.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <algorithm>

using namespace QuarnIndexMapInternal;

// ============================================================================
// Resources
// ============================================================================

int CQuarnIndexMap::AppendResource(int type, int lookup)
{
    // The resource array is the master; the two tables lead from a file slot or text index
    // straight to its resource and must be kept in step with it.
    const int index = m_aResources.Add(CQuarnResource{lookup, type});
    std::vector<int>* table = type == QUARN_RESOURCE_FILE   ? &m_aiFileResource
                              : type == QUARN_RESOURCE_TEXT ? &m_aiTextResource
                                                            : nullptr;
    // Slots skipped by the growth get -1, meaning no resource: lookup 4 in an empty table makes
    // five entries, of which 0 to 3 are -1.
    if (table != nullptr && lookup >= 0)
    {
        if (static_cast<std::size_t>(lookup) >= table->size())
            table->resize(static_cast<std::size_t>(lookup) + 1, -1);
        // The first resource of a slot stays the answer, just as a search from the front of the
        // array would find it.
        if ((*table)[static_cast<std::size_t>(lookup)] == -1)
            (*table)[static_cast<std::size_t>(lookup)] = index;
    }
    return index;
}

// Derives the tables and the text lookup anew from the arrays. Needed when the arrays were filled
// without AppendResource and AddIntroText; the rules must stay those of AppendResource, or
// FindResource would answer differently afterwards.
void CQuarnIndexMap::RebuildLookups()
{
    m_aiFileResource.clear();
    m_aiTextResource.clear();
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        const CQuarnResource& r = m_aResources[i];
        std::vector<int>* table = r.iType == QUARN_RESOURCE_FILE   ? &m_aiFileResource
                                  : r.iType == QUARN_RESOURCE_TEXT ? &m_aiTextResource
                                                                   : nullptr;
        if (table == nullptr || r.iLookup < 0)
            continue;
        if (static_cast<std::size_t>(r.iLookup) >= table->size())
            table->resize(static_cast<std::size_t>(r.iLookup) + 1, -1);
        if ((*table)[static_cast<std::size_t>(r.iLookup)] == -1)
            (*table)[static_cast<std::size_t>(r.iLookup)] = i;
    }
    m_introLookup.clear();
    m_introLookup.reserve(static_cast<std::size_t>(m_astrIntroTexts.GetSize()));
    // The index stored is the position in aElements, the same number a text resource keeps in
    // iLookup.
    for (int i = 0; i < m_astrIntroTexts.GetSize(); ++i)
        m_introLookup.emplace(m_astrIntroTexts.aElements[i].Str(), i);
}

// Does the sorting that AddIntroText put off, so that a long run of additions costs one sort. It
// has to run before anything relies on the sorted order.
void CQuarnIndexMap::EnsureIntroOrder() const
{
    if (!m_bIntroOrderStale)
        return;
    m_astrIntroTexts.Sort();
    m_bIntroOrderStale = false;
}

// Files and texts are answered from the tables in one step; other types are searched in the array.
// The result is -1 when nothing is registered.
int CQuarnIndexMap::FindResource(int type, int lookup) const
{
    const std::vector<int>* table = type == QUARN_RESOURCE_FILE   ? &m_aiFileResource
                                    : type == QUARN_RESOURCE_TEXT ? &m_aiTextResource
                                                                  : nullptr;
    if (table != nullptr)
    {
        if (lookup < 0 || static_cast<std::size_t>(lookup) >= table->size())
            return -1;
        return (*table)[static_cast<std::size_t>(lookup)];
    }
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        if (m_aResources[i].iType == type && m_aResources[i].iLookup == lookup)
            return i;
    }
    return -1;
}

// With slot >= 0 the file goes into that slot, replacing what it held; with a negative slot it is
// looked up by path and appended if new. Returns the resource, or -1 with the reason in
// m_strMessage.
int CQuarnIndexMap::AddFile(const CStdPath& path, const CStdString& text, int slot)
{
    m_strMessage.Empty();
    if (slot >= 0)
    {
        // The slot is filled before the path is checked, so it exists even if a later step fails.
        // The path as given is replaced below by its stored form.
        m_astrFilePaths.SetAt(slot, path.GetPath());
        if (m_astrFileTexts.GetSize() <= slot)
            m_astrFileTexts.SetSize(slot + 1);
        m_astrFileTexts[slot] = text;
        if (FindResource(QUARN_RESOURCE_FILE, slot) == -1)
            AppendResource(QUARN_RESOURCE_FILE, slot);
        // A slot without a path just carries its text, so neither a base path nor a file is
        // needed.
        if (path.IsEmpty())
            return FindResource(QUARN_RESOURCE_FILE, slot);
    }
    if (!m_pathBase.IsRooted() || !m_pathBase.IsDirPath())
    {
        m_strMessage.Format("Invalid base path!: '%s'", m_pathBase.GetHostText().GetString());
        return -1;
    }
    CStdPath absolute(path);
    if (!absolute.IsRooted() && !absolute.MakeAbsolute(m_pathBase))
    {
        m_strMessage.Format("Invalid relative path specified: '%s'!", path.GetHostText().GetString());
        return -1;
    }
    // Paths are stored relative to the base where that is possible and absolute otherwise, so that
    // one file given in both ways comes to the same key.
    CStdPath stored(absolute);
    if (!stored.MakeRelative(m_pathBase))
        stored = absolute;
    const CStdString storedText = stored.GetPath();
    int resource;
    if (slot < 0)
    {
        // A known file is returned as it is: the text passed in is ignored and nothing is read
        // again.
        const int known = m_astrFilePaths.Find(storedText);
        if (known >= 0)
            return FindResource(QUARN_RESOURCE_FILE, known);
        slot = m_astrFilePaths.FindOrAdd(storedText);
        if (slot < 0)
        {
            m_strMessage = "Could not allocate memory!";
            return -1;
        }
        // Paths and texts are parallel arrays with the slot as common index, so both must grow
        // together.
        m_astrFileTexts.SetSize(m_astrFilePaths.GetSize());
        resource = AppendResource(QUARN_RESOURCE_FILE, slot);
    }
    else
    {
        resource = FindResource(QUARN_RESOURCE_FILE, slot);
        m_astrFilePaths.SetAt(slot, storedText);
    }
    // An empty text means that the content is to be read from disk. Path and resource are already
    // registered by now and remain so if the reading fails.
    if (!text.IsEmpty())
    {
        m_astrFileTexts[slot] = text;
        return resource;
    }
    CStdTextFile file;
    if (!file.Read(absolute, false, true))
    {
        m_strMessage = file.GetError();
        return -1;
    }
    m_astrFileTexts[slot] = file.GetText();
    return resource;
}

// Equal texts share one resource, so inserting the same text many times adds a single entry.
int CQuarnIndexMap::AddIntroText(const CStdString& text)
{
    const auto it = m_introLookup.find(text.Str());
    if (it != m_introLookup.end())
        return FindResource(QUARN_RESOURCE_TEXT, it->second);
    // Appended without touching the order index: it is sorted once when it
    // is needed, which gives the same order as inserting each text.
    const int index = m_astrIntroTexts.aElements.Add(text);
    if (index < 0)
        return -1;
    m_introLookup.emplace(text.Str(), index);
    m_bIntroOrderStale = true;
    return AppendResource(QUARN_RESOURCE_TEXT, index);
}

// Registers the resources of other in this map and fills mapping, where entry i is the index here
// of resource i there, or -1 if it could not be taken over. RemapResources then applies it to the
// nodes.
void CQuarnIndexMap::ImportResources(const CQuarnIndexMap& other, CStdArray<int>& mapping)
{
    // Adding to this map changes the arrays the loop reads from, so a map importing from itself
    // works from a copy.
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        ImportResources(copy, mapping);
        return;
    }
    mapping.SetSize(other.m_aResources.GetSize());
    const bool bSameBase = m_pathBase.GetPath() == other.m_pathBase.GetPath() && !m_pathBase.IsEmpty();
    for (int i = 0; i < other.m_aResources.GetSize(); ++i)
    {
        const CQuarnResource& r = other.m_aResources[i];
        int mapped = -1;
        if (r.iType == QUARN_RESOURCE_FILE && r.iLookup >= 0 && r.iLookup < other.m_astrFilePaths.GetSize())
        {
            // Under the same base path a file's stored form is the same text
            // in both maps: a file registered here already needs no path
            // arithmetic (AddFile would find it the same way).
            const CStdString& stored = other.m_astrFilePaths[r.iLookup];
            const int known = bSameBase && !stored.IsEmpty() ? m_astrFilePaths.Find(stored) : -1;
            if (known >= 0)
            {
                m_strMessage.Empty();
                mapped = FindResource(QUARN_RESOURCE_FILE, known);
            }
            else
            {
                // If other holds no text for the file, the empty text makes AddFile read it from
                // disk.
                const CStdString text =
                    r.iLookup < other.m_astrFileTexts.GetSize() ? other.m_astrFileTexts[r.iLookup] : CStdString();
                mapped = AddFile(CStdPath(stored), text, -1);
            }
        }
        else if (r.iType == QUARN_RESOURCE_TEXT && r.iLookup >= 0 && r.iLookup < other.m_astrIntroTexts.GetSize())
        {
            mapped = AddIntroText(other.m_astrIntroTexts[r.iLookup]);
        }
        // A failed entry does not stop the import, so callers have to look for -1 in mapping.
        mapping[i] = mapped;
    }
}

// Must run once per imported subtree, as a second run would take the new indices for old ones.
// With mapping {4, -1, 2}, resource 0 becomes 4, while 1 and 7 become -1.
void CQuarnIndexMap::RemapResources(int node, const CStdArray<int>& mapping)
{
    if (!m_tree.IsNode(node))
        return;
    // node, its following siblings and all their descendants.
    const int parent = m_tree.GetParent(node);
    for (int n = node; n != -1;)
    {
        CQuarnIndexMapNode& item = m_tree.ItemAt(n);
        // A resource the mapping does not cover names nothing here.
        item.iResource = item.iResource >= 0 && item.iResource < mapping.GetSize() ? mapping[item.iResource] : -1;
        if (m_tree.FirstChild(n) != -1)
        {
            n = m_tree.FirstChild(n);
            continue;
        }
        // Climbs to the next node with a following sibling. Reaching the parent of the first node
        // ends the walk, so nothing above it is remapped.
        while (n != -1 && m_tree.NextSibling(n) == -1)
        {
            n = m_tree.GetParent(n);
            if (n == parent)
                n = -1;
        }
        if (n != -1)
            n = m_tree.NextSibling(n);
    }
}

// ============================================================================
// Texts
// ============================================================================

const CStdString* CQuarnIndexMap::ResourceString(int resource) const
{
    // Returns null when the index, the type or the lookup leads to no text. The pointer refers
    // into the arrays and must not be kept across an addition.
    if (resource < 0 || resource >= m_aResources.GetSize())
        return nullptr;
    const CQuarnResource& r = m_aResources[resource];
    if (r.iType == QUARN_RESOURCE_FILE)
        return r.iLookup >= 0 && r.iLookup < m_astrFileTexts.GetSize() ? &m_astrFileTexts[r.iLookup] : nullptr;
    if (r.iType == QUARN_RESOURCE_TEXT)
        return r.iLookup >= 0 && r.iLookup < m_astrIntroTexts.GetSize() ? &m_astrIntroTexts.aElements[r.iLookup]
                                                                        : nullptr;
    return nullptr;
}

CStdString CQuarnIndexMap::GetResourceText(int resource, int start, int length) const
{
    // Expects a valid resource index with a valid lookup; unlike ResourceString it tests neither.
    // A length of -1 means up to the end of the text.
    const CQuarnResource& r = m_aResources[resource];
    const CStdString* text = nullptr;
    if (r.iType == QUARN_RESOURCE_FILE)
        text = &m_astrFileTexts[r.iLookup];
    else if (r.iType == QUARN_RESOURCE_TEXT)
        text = &m_astrIntroTexts.aElements[r.iLookup];
    else
        return CStdString();
    if (length == -1)
        return text->Mid(start);
    return text->Mid(start, length);
}

int CQuarnIndexMap::GetResourceLength(int resource)
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return -1;
    const CQuarnResource& r = m_aResources[resource];
    // A type other than file or text breaks an invariant and leaves a message, whereas an index
    // out of range gives -1 silently.
    if (r.iType != QUARN_RESOURCE_FILE && r.iType != QUARN_RESOURCE_TEXT)
    {
        m_strMessage = kInternalError;
        return -1;
    }
    const CStdString* text = ResourceString(resource);
    return text == nullptr ? -1 : text->GetLength();
}

// Joins the texts of the normal nodes in tree order. Reserving m_iLastExpPos + 1 characters, 100
// for a last position of 99, spares growing the string along the way.
void CQuarnIndexMap::BuildExpTextInto(CStdString& out) const
{
    out.Empty();
    const int root = m_tree.GetRoot();
    if (root == -1 || m_tree.FirstChild(root) == -1)
        return;
    out.Preallocate(m_iLastExpPos + 1);
    int n = m_tree.FirstChild(root);
    while (n != -1)
    {
        const CQuarnIndexMapNode& item = Item(n);
        // An inserted or replaced node is represented by its children. Without children it adds
        // nothing, since text is taken from normal nodes alone.
        const bool bDescend =
            (item.iType == QUARN_NODE_INSERTED || item.iType == QUARN_NODE_REPLACED) && m_tree.FirstChild(n) != -1;
        if (bDescend)
        {
            n = m_tree.FirstChild(n);
            continue;
        }
        if (item.iType == QUARN_NODE_NORMAL)
        {
            const int before = out.GetLength();
            const CStdString* text = ResourceString(item.iResource);
            if (text != nullptr && item.iSrcStart >= 0 && item.iSrcLength > 0 && item.iSrcStart < text->GetLength())
                out.Append(text->GetString() + item.iSrcStart,
                           std::min(item.iSrcLength, text->GetLength() - item.iSrcStart));
            // A resource text shorter than the node (a file changed since)
            // is padded, so that positions keep matching the tree.
            const int missing = item.iExpLength - (out.GetLength() - before);
            // A node of length 10 whose resource yields 7 characters gets 3 blanks. Without them,
            // everything behind it would sit 3 positions too early.
            if (missing > 0)
                out.Append(CStdString(' ', missing));
        }
        // Moves on to the next node in tree order, climbing out of finished branches; arriving at
        // the root means the text is complete.
        while (n != -1 && m_tree.NextSibling(n) == -1)
        {
            n = m_tree.GetParent(n);
            if (n == root)
                n = -1;
        }
        if (n != -1)
            n = m_tree.NextSibling(n);
    }
}

// An empty string stands for "not built", so a change to the tree must empty it or the old text
// would be served on.
void CQuarnIndexMap::RefreshExpText()
{
    if (m_strExpText.IsEmpty())
        BuildExpTextInto(m_strExpText);
}

CStdString CQuarnIndexMap::GetExpText()
{
    RefreshExpText();
    return m_strExpText;
}

// Reads from the built text if there is one and otherwise finds the character through its leaf,
// without building anything. Where the leaf leads to no character the answer is a blank, which
// agrees with the padding in BuildExpTextInto.
char CQuarnIndexMap::ExpCharAt(int position) const
{
    if (!m_strExpText.IsEmpty())
        return m_strExpText.SafeGetAt(position);
    const int leaf = FindLeafAtExp(position, true);
    if (leaf == -1)
        return ' ';
    const CQuarnIndexMapNode node = GetNode(leaf);
    const CStdString* text = ResourceString(node.iResource);
    if (text == nullptr || position < node.iExpStart || position > node.GetExpEnd())
        return ' ';
    // The distance from the start of the leaf is the same in both texts: position 103 in a leaf
    // with iExpStart 100 and iSrcStart 40 reads character 43.
    const int at = node.iSrcStart + position - node.iExpStart;
    return text->IsValidIndex(at) ? text->GetString()[at] : ' ';
}

// Cuts the node's range out of the complete text, so it serves inner nodes too, not just leaves.
// For node -1 text is left untouched.
bool CQuarnIndexMap::GetNodeExpText(int node, CStdString& text)
{
    if (node == -1)
        return false;
    RefreshExpText();
    const CQuarnIndexMapNode item = GetNode(node);
    text = m_strExpText.Mid(item.iExpStart, item.iExpLength);
    return true;
}

bool CQuarnIndexMap::GetNodeSrcText(int node, CStdString& text) const
{
    if (node == -1)
        return false;
    // Source position and length are stored in the record, so no expanded start has to be
    // computed. A resource without text gives an empty string and still counts as success.
    const CQuarnIndexMapNode& item = m_tree.GetNode(node).item;
    const CStdString* source = ResourceString(item.iResource);
    text = source == nullptr ? CStdString() : source->Mid(item.iSrcStart, item.iSrcLength);
    return true;
}

CStdString CQuarnIndexMap::GetIntroText(int resource) const
{
    if (GetResourceType(resource) != QUARN_RESOURCE_TEXT)
        return CStdString();
    const CStdString* text = ResourceString(resource);
    return text == nullptr ? CStdString() : *text;
}

// Gives the position in the list of inserted texts, not the resource index; -1 for anything that
// is not such a text.
int CQuarnIndexMap::GetIntroTextIndex(int resource) const
{
    return GetResourceType(resource) == QUARN_RESOURCE_TEXT ? m_aResources[resource].iLookup : -1;
}

int CQuarnIndexMap::GetResourceType(int resource) const
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return -1;
    return m_aResources[resource].iType;
}

// Has three kinds of answer: the slot for a file, 0 for a known resource that is no file, and -1
// for an unknown one. ExpToFileRange relies on this when it compares with slots from 1 up.
int CQuarnIndexMap::GetResourceFileIndex(int resource) const
{
    if (resource < 0 || resource >= m_aResources.GetSize())
        return -1;
    const CQuarnResource& r = m_aResources[resource];
    return r.iType == QUARN_RESOURCE_FILE ? r.iLookup : 0;
}

CStdPath CQuarnIndexMap::GetResourcePath(int resource) const
{
    // An unknown resource gives slot -1, which names no path.
    return GetFilePath(GetResourceFileIndex(resource));
}

CStdPath CQuarnIndexMap::GetSourcePath() const
{
    // The first registered resource counts as the source; a map without resources gives an empty
    // path.
    return m_aResources.IsEmpty() ? CStdPath() : GetResourcePath(0);
}

CStdPath CQuarnIndexMap::GetFilePath(int slot) const
{
    if (slot < 0 || slot >= m_astrFilePaths.GetSize())
        return CStdPath();
    return CStdPath(m_astrFilePaths[slot]);
}

void CQuarnIndexMap::GetFilePaths(CStdArray<CStdString>& paths) const
{
    // Passes on the elements in slot order, so an index into paths is a slot that GetFilePath
    // accepts.
    paths = m_astrFilePaths.aElements;
}

// The text is looked up as given, so it must already have the stored form that AddFile produces.
int CQuarnIndexMap::FindFileResource(const CStdString& pathText) const
{
    const int slot = m_astrFilePaths.Find(pathText);
    return slot < 0 ? -1 : FindResource(QUARN_RESOURCE_FILE, slot);
}

// Looks the text up without registering it, unlike AddIntroText; an unknown text gives -1.
int CQuarnIndexMap::FindTextResource(const CStdString& text)
{
    const auto it = m_introLookup.find(text.Str());
    return it == m_introLookup.end() ? -1 : FindResource(QUARN_RESOURCE_TEXT, it->second);
}
