/*
 * Keeps a directory tree that is filled on demand, and the path chosen in it. Init inserts the
 * mapped drives and walks down the start path; expanding an item replaces its placeholder child
 * with the real subdirectories, and selecting one rewrites m_path and reports it. Full paths are
 * not stored but rebuilt from the chain of parents.
 */
#include "shell/dialogs/KivDirBrowserLogic.h"

#include "platform/HostFileSystem.h"
#include "shell/dialogs/KivPathText.h"

#include <string>

const int CKivDirBrowserLogic::DIR_ICON_IDS[IMAGE_COUNT] = {3016, 3020, 3018, 3019, 3017, 3021, 3023};

namespace {

bool EndsWithSeparator(const CStdString& text)
{
    return !text.IsEmpty() && (text[text.GetLength() - 1] == '\\' || text[text.GetLength() - 1] == '/');
}

} // namespace

CKivDirBrowserLogic::CKivDirBrowserLogic()
{
    // Both hooks hold this object's address, so it has to stay where it was constructed.
    m_items.SetExpandingHook([this](int nItem) { FillItem(nItem); });
    m_items.SetSelectionHook([this](int nItem) { OnSelected(nItem); });
}

std::vector<CStdString> CKivDirBrowserLogic::GetDriveRoots()
{
    std::vector<CStdString> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (!CHostFileSystem::GetDriveRoot(letter).empty())
            roots.push_back(CStdString::StdFormat("%c:\\", letter));
    return roots;
}

void CKivDirBrowserLogic::Init()
{
    m_items.BeginUpdate();
    m_items.DeleteAllItems();
    AddDrives();
    SelectPath();
    // Also a start path that was not found is shown as the user reads paths.
    m_path = KivShowPath(m_path);
    m_items.EndUpdate();
}

void CKivDirBrowserLogic::AddDrives()
{
    for (const CStdString& root : GetDriveRoots())
    {
        // A drive is shown as the host's folder it stands for ("/" for the
        // host's root); its item keeps the letter.
        const CStdString shown = KivShowPath(root);
        // A drive whose shown path equals its root "C:\" is labelled "C:".
        const CStdString text = shown != root ? shown : root.Left(2);
        // Every mapped drive is a fixed drive of the host.
        const int nItem = m_items.InsertItem(KIVITEM_ROOT, text, IMAGE_FIXED, IMAGE_FIXED, root[0], KIVITEM_SORT);
        // The child makes the drive expandable before its directory has been read; FillItem
        // recognises it by its text.
        m_items.InsertItem(nItem, PLACEHOLDER, 0, 0, 0);
    }
}

void CKivDirBrowserLogic::SelectPath()
{
    // A copy, because selecting items on the way down can rewrite m_path through OnSelected.
    CStdString text = m_path;
    text.Replace('/', '\\');
    // A rooted path without a drive names the host's own tree: it is found
    // below the drive that maps to the host's root.
    if (text.GetLength() > 0 && text[0] == '\\' && !(text.GetLength() > 1 && text[1] == '\\'))
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            if (CHostFileSystem::GetDriveRoot(letter) == "/")
            {
                // With Z mapped to the host's root, "\home\me" becomes "Z:\home\me". A path
                // starting with two backslashes does not get here.
                text = CStdString::StdFormat("%c:", letter) + text;
                break;
            }
    // nItem is the first item of the level being searched, nStart the start of the next part.
    // "C:\Data" gives "C:" with nStart 3, then "Data" with nStart 8, past the length of 7, which
    // ends the loop. A trailing backslash gives an empty part, which matches nothing and ends it
    // as well.
    int nItem = m_items.GetFirstChild(KIVITEM_ROOT);
    int nStart = 0;
    while (nItem != 0 && nStart <= text.GetLength())
    {
        int nEnd = text.Find('\\', nStart);
        if (nEnd < 0)
            nEnd = text.GetLength();
        const CStdString part = text.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        int nFound = 0;
        // Case is ignored, so of two host folders that differ only in case the first in the tree
        // is taken.
        for (int n = nItem; n != 0 && !part.IsEmpty(); n = m_items.GetNextSibling(n))
            if (ItemName(n).CompareNoCase(part) == 0)
            {
                nFound = n;
                break;
            }
        // The walk stops at the deepest folder found, which stays selected.
        if (nFound == 0)
            break;
        // Has to come before GetFirstChild below, which would otherwise return the placeholder as
        // the next level.
        FillItem(nFound);
        m_items.Expand(nFound, true);
        m_items.Select(nFound);
        m_items.EnsureVisible(nFound);
        nItem = m_items.GetFirstChild(nFound);
    }
}

// Collects the items from nItem upwards and joins them in reverse, with a separator after each
// part, as in "C:\Data\". An invalid item gives an empty path.
CStdString CKivDirBrowserLogic::GetItemPath(int nItem) const
{
    std::vector<int> chain;
    for (int n = nItem; m_items.IsItem(n); n = m_items.GetParent(n))
        chain.push_back(n);
    CStdString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        path += ItemName(*it);
        if (!EndsWithSeparator(path))
            path += '\\';
    }
    return path;
}

CStdString CKivDirBrowserLogic::ItemName(int nItem) const
{
    if (m_items.GetParent(nItem) == KIVITEM_ROOT)
        return CStdString::StdFormat("%c:", static_cast<char>(m_items.GetData(nItem)));
    return m_items.GetText(nItem);
}

void CKivDirBrowserLogic::FillItem(int nItem)
{
    const int nFirst = m_items.GetFirstChild(nItem);
    // Only an item whose first child is the placeholder is still unread, so repeated calls change
    // nothing.
    if (nFirst == 0 || m_items.GetText(nFirst) != PLACEHOLDER)
        return;
    m_items.BeginUpdate();
    m_items.DeleteItem(nFirst);
    AddSubDirectories(nItem, GetItemPath(nItem), 0);
    m_items.EndUpdate();
}

// Depth 0 inserts the subdirectories and calls itself at depth 1 for each of them. Depth 1 adds
// one placeholder at the first subdirectory it meets and stops, so an item can be expanded only if
// it has something to show, and one expansion reads two levels.
void CKivDirBrowserLogic::AddSubDirectories(int nParentItem, const CStdString& path, int nDepth)
{
    CStdString search = path;
    if (!EndsWithSeparator(search))
        search += '\\';
    std::vector<CHostDirEntry> entries;
    if (CHostFileSystem::FindEntries((search + "*.*").GetString(), entries) != 0)
        return; // a directory that cannot be read shows no children
    for (const CHostDirEntry& entry : entries)
    {
        if (!entry.isDirectory || entry.name == "." || entry.name == "..")
            continue;
        if (nDepth == 0)
        {
            const CStdString name(entry.name.c_str());
            const int nItem = m_items.InsertItem(nParentItem, name, IMAGE_DIRECTORY, IMAGE_SELECTED, 0, KIVITEM_SORT);
            AddSubDirectories(nItem, search + name, 1);
        }
        else
        {
            m_items.InsertItem(nParentItem, PLACEHOLDER, 0, 0, 0);
            return;
        }
    }
}

void CKivDirBrowserLogic::OnSelected(int nItem)
{
    // Item 0 means that nothing is selected; the last path is kept and not reported.
    if (nItem == 0)
        return;
    m_path = KivShowPath(GetItemPath(nItem));
    if (m_textChanged)
        m_textChanged();
}
