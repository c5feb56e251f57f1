/*
 * Turns an index map back into separate files, from the inside out. WalkLevel descends into the
 * children of a node before it uses the node itself, so that the include statement of an inner
 * file is final when the outer text is put together. A run of siblings shares one resource; when
 * that is a file, ImplodeResource gets a path and a statement from the map's naming operations and
 * writes the text. The records in m_aImploded carry these decisions from one inclusion to the
 * next, and m_strMessage holds the failure that ended the walk.
 */
#include "preprocessor/QuarnImplosion.h"

#include "base/StdTextFile.h"

CStdString CQuarnImplosion::Implode(const CStdPath& targetDirectory)
{
    m_strMessage.Empty();
    m_pathDirectory = targetDirectory;
    m_aImploded.RemoveAll();
    // The implosion reads the map only: the tree is taken once.
    m_pTree = &m_map.GetTree();
    const int root = m_pTree->GetRoot();
    CStdString statement;
    bool bFile = false;
    CStdString content;
    // A missing root and a root without children both arrive as -1, which WalkLevel takes as an
    // empty level: nothing is written and the message stays empty.
    WalkLevel(root == -1 ? -1 : m_pTree->FirstChild(root), statement, bFile, content);
    m_pTree = nullptr;
    m_pathDirectory.Clear();
    // The records stay until the next run: the map keeps a copy of them.
    return m_strMessage;
}

// Parent steps are dropped, not resolved: "\src\..\lib\a.cpy" splits into "", "src", "..", "lib"
// and "a.cpy" and becomes "src\lib\a.cpy" below the directory.
CStdPath CQuarnImplosion::GetContainedPath(const CStdPath& directory, const CStdPath& path)
{
    // Only the directory steps and the file name count; the drive, the root
    // and parent steps are left out.
    const CStdString text = path.GetDirPart() + path.GetFileName();
    CStdString contained;
    int start = 0;
    // The loop runs one past the last character, so that the end of the text closes the last step
    // as a separator would.
    for (int i = 0; i <= text.GetLength(); ++i)
    {
        if (i < text.GetLength() && text[i] != '\\' && text[i] != '/')
            continue;
        const CStdString step = text.Mid(start, i - start);
        start = i + 1;
        if (step.IsEmpty() || step == "." || step == ".." || step.FindChar(':', 0) >= 0)
            continue;
        if (!contained.IsEmpty())
            contained += "\\";
        contained += step;
    }
    CStdPath result(directory.GetPath(), true);
    result.AppendText(contained);
    return result;
}

// The caller passes its own source text as statement and gets it back rewritten when the level was
// a file written under another name. bFile tells it whether to use that statement.
bool CQuarnImplosion::WalkLevel(int first, CStdString& statement, bool& bFile, CStdString& content)
{
    content.Empty();
    bFile = false;
    if (first == -1)
        return true;
    const CQuarnIndexMapTree& tree = *m_pTree;
    const int last = tree.GetLastSibling(first);
    bool bConsistent = last != -1 && tree.IsNode(first);
    const int resource = bConsistent ? tree.ItemAt(first).iResource : -1;
    // A first pass checks the run before anything below it is written: the level becomes the text
    // of one resource, so a node of another resource would mix two files.
    for (int n = first; bConsistent; n = tree.NextSibling(n))
    {
        if (!tree.IsNode(n) || tree.ItemAt(n).iResource != resource)
            bConsistent = false;
        if (n == last || n == -1)
            break;
    }
    if (!bConsistent)
    {
        m_strMessage.Format("Internal error: index map tree is inconsistent between nodes %i and %i!", first, last);
        return false;
    }

    if (resource < 0 || resource >= m_map.GetResourceCount())
    {
        m_strMessage.Format("Internal error: resource %i is not a file!", resource);
        return false;
    }
    bFile = !m_map.IsTextResource(resource);
    for (int n = first; n != -1; n = tree.NextSibling(n))
    {
        const CQuarnIndexMapNode& item = tree.ItemAt(n);
        const CStdString own = m_map.GetResourceText(item.iResource, item.iSrcStart, item.iSrcLength);
        CStdString childStatement = own;
        bool bChildFile = false;
        if (tree.FirstChild(n) != -1)
        {
            // The nested text is not needed here: if the nested run is a file, the inner call has
            // already written it, and only its statement goes into this level.
            CStdString childContent;
            if (!WalkLevel(tree.FirstChild(n), childStatement, bChildFile, childContent))
                return false;
        }
        switch (item.iType)
        {
        // These types all give back their source text: a deleted node restores what the expansion
        // left out, and an inserted node has source length 0 and adds nothing.
        case QUARN_NODE_NORMAL:
        case QUARN_NODE_DELETED:
        case QUARN_NODE_INSERTED:
        case QUARN_NODE_REPLACED:
            content += bChildFile ? childStatement : own;
            break;
        case -1:
            m_strMessage = "Internal error!";
            return false;
        default:
            break;
        }
        if (n == last)
            break;
    }
    // The file is written only now, when the text of the whole run is known; ImplodeResource may
    // change statement for the caller.
    if (bFile)
        return ImplodeResource(resource, content, statement);
    return true;
}

int CQuarnImplosion::FindRecord(int resource) const
{
    for (int i = 0; i < m_aImploded.GetSize(); ++i)
    {
        if (m_aImploded[i].iResource == resource)
            return i;
    }
    return -1;
}

// The path is contained only at this point, so the records and statements keep the path that the
// naming operation chose. The step name serves the message alone.
bool CQuarnImplosion::WriteContent(const CStdPath& path, const CStdString& content, const char* step)
{
    CStdTextFile file;
    file.SetText(content);
    if (file.Write(GetContainedPath(m_pathDirectory, path), false, true))
        return true;
    m_strMessage.Format("Error in CQuarnIndexMap::%s(): %s", step, file.GetError().GetString());
    return false;
}

// Three cases: if a file expands to T1, T1 and T2, the first is written, the second reuses that
// file, and the third is written as a variation with earlier = 1.
bool CQuarnImplosion::ImplodeResource(int resource, const CStdString& content, CStdString& statement)
{
    if (resource < 0 || resource >= m_map.GetResourceCount() ||
        m_map.GetResourceType(resource) != QUARN_RESOURCE_FILE || m_map.GetResourceFileIndex(resource) < 0 ||
        m_map.GetResourceFileIndex(resource) >= m_map.GetFileCount())
    {
        m_strMessage.Format("Internal error: resource %i is not a file!", resource);
        return false;
    }
    const int record = FindRecord(resource);
    CStdPath generated;
    // The naming operations take statement by reference as input, so their result needs a string
    // of its own.
    CStdString newStatement;
    if (record == -1)
    {
        const CStdPath path = m_map.GetResourcePath(resource);
        const CStdString result =
            m_map.ImplodeFirstFile(resource, m_pathDirectory, path, statement, generated, newStatement);
        statement = newStatement;
        if (!result.IsEmpty())
        {
            m_strMessage.Format("Error in CQuarnIndexMap::ImplodeFirstFile(): %s", result.GetString());
            return false;
        }
        if (!WriteContent(generated, content, "ImplodeGenFile"))
            return false;
        // The record is made only after the write succeeded, so a failed file is never offered for
        // reuse.
        CQuarnImplodedResource imploded;
        imploded.iResource = resource;
        CQuarnImplosionInstance instance;
        instance.path = generated;
        instance.strWritten = statement;
        instance.strExpanded = content;
        imploded.AddInstance(instance);
        m_aImploded.Add(imploded);
        return true;
    }

    // The reference stays valid because nothing is added to m_aImploded in the rest of the method.
    CQuarnImplodedResource& imploded = m_aImploded[record];
    const int same = imploded.FindInstance(content);
    if (same != -1)
    {
        const CStdPath path = imploded.aInstances[same].path;
        const CStdString result =
            m_map.ImplodeIdenticalFile(resource, m_pathDirectory, path, statement, generated, newStatement);
        statement = newStatement;
        if (!result.IsEmpty())
        {
            m_strMessage.Format("Error in CQuarnIndexMap::ImplodeIdenticalFile(): %s", result.GetString());
            return false;
        }
        ++imploded.aInstances[same].nUseCount;
        // The text is on disk already under the recorded path; only a naming operation that picks
        // another path makes a second copy necessary.
        if (generated.Compare(path) != 0 && !WriteContent(generated, content, "ImplodeWriteFile"))
            return false;
        return true;
    }

    const CStdPath path = m_map.GetResourcePath(resource);
    const CStdString result = m_map.ImplodeVariationFile(resource, m_pathDirectory, imploded.aInstances.GetSize(), path,
                                                         statement, generated, newStatement);
    statement = newStatement;
    if (!result.IsEmpty())
    {
        m_strMessage.Format("Error in CQuarnIndexMap::ImplodeVariationFile(): %s", result.GetString());
        return false;
    }
    if (!WriteContent(generated, content, "ImplodeGenFile"))
        return false;
    CQuarnImplosionInstance instance;
    instance.path = generated;
    instance.strWritten = statement;
    instance.strExpanded = content;
    imploded.AddInstance(instance);
    return true;
}

// Message and records are taken over after a failure too; the records then tell which files were
// written before it.
CStdString CQuarnIndexMap::Implode(const CStdPath& directory)
{
    CQuarnImplosion implosion(*this);
    m_strMessage = implosion.Implode(directory);
    m_pathImplosionDir = directory;
    m_aImplodedResources = implosion.GetImploded();
    return m_strMessage;
}
