// The file-system operations of CStdPath: existence, directory creation and
// cleaning, deletion, copy, move, rename, file length, the program's own
// location, the working directory and the recursive directory scan.
//
// Every host call goes through CHostFileSystem, which turns the program's
// path texts into host paths. Failures leave their message in the error
// text; path texts always enter a message as an argument, never as part of
// the format.
#include "base/StdPath.h"

#include "platform/HostFileSystem.h"
#include "platform/HostTreeRemoval.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

CStdString SystemReason()
{
    return CStdString(CHostFileSystem::GetLastErrorText());
}

// A path text as a message shows it: in the host's form.
CStdString Shown(const CStdString& text)
{
    return CStdPath(text).GetHostText();
}

} // namespace

CStdString CStdPath::GetLastErrorText()
{
    return SystemReason();
}

bool CStdPath::Exists() const
{
    return CHostFileSystem::Exists(GetPath());
}

CStdString CStdPath::ResolvePlace() const
{
    std::string place;
    if (!CHostFileSystem::ResolvePlace(GetPath(), place))
        return CStdString();
    return CStdString(place);
}

bool CStdPath::CreateDir(bool failIfExists)
{
    CStdPath target(*this);
    target.m_strFileName.Empty();
    const CStdString directory = target.m_strDrive + target.m_strDir;
    const int levels = CountSeparators(target.m_strDir);

    // Count the missing trailing levels, from the whole directory outwards.
    int missing = 0;
    for (; missing < levels; ++missing)
    {
        CStdString dir = target.m_strDir;
        target.RemoveTrailingLevels(dir, missing);
        if (CHostFileSystem::Exists(target.m_strDrive + dir))
            break;
    }
    if (missing == 0)
        return !failIfExists;

    for (int removed = missing - 1; removed >= 0; --removed)
    {
        CStdString dir = target.m_strDir;
        target.RemoveTrailingLevels(dir, removed);
        bool exists = false;
        if (!CHostFileSystem::MakeDirectory(target.m_strDrive + dir, &exists) && !exists)
        {
            m_strError.Format("Unable to create directory '%s': %s", Shown(directory).GetString(),
                              SystemReason().GetString());
            return false;
        }
    }
    return true;
}

bool CStdPath::MakeWritable()
{
    const CStdString text = GetPath();
    // A status that cannot be read changes nothing.
    if (!CHostFileSystem::IsReadOnly(text))
        return true;
    if (!CHostFileSystem::SetReadOnly(text, false))
    {
        m_strError.Format("Unable to make path '%s' writable: %s", Shown(text).GetString(), SystemReason().GetString());
        return false;
    }
    return true;
}

bool CStdPath::RemoveFile()
{
    if (m_strFileName.IsEmpty())
    {
        m_strError = "Filename missing!";
        return false;
    }
    MakeWritable();
    const CStdString text = GetPath();
    if (!CHostFileSystem::RemoveFile(text))
    {
        m_strError.Format("Unable to remove file '%s': %s", Shown(text).GetString(), SystemReason().GetString());
        return false;
    }
    return true;
}

bool CStdPath::DeleteDirText(const CStdString& text, CStdString& error)
{
    error.Empty();
    if (text.IsEmpty())
    {
        error = "Invalid path!";
        return false;
    }
    if (!CHostFileSystem::RemoveDirectory(text))
    {
        error.Format("Unable to delete directory '%s': %s", Shown(text).GetString(), SystemReason().GetString());
        return false;
    }
    return true;
}

bool CStdPath::DeleteDir(bool clean)
{
    const CStdString text = GetPath();
    if (!Exists())
    {
        m_strError.Format("Directory '%s' does not exist!", Shown(text).GetString());
        return false;
    }
    CStdString reason;
    if (clean)
        CleanDirContents(reason, false);
    if (reason.IsEmpty() && DeleteDirText(GetDirectory(), reason))
        return true;
    m_strError.Format("Unable to delete directory '%s': %s", Shown(text).GetString(), reason.GetString());
    return false;
}

bool CStdPath::Delete()
{
    if (!m_bSplit)
        return true;
    if (!m_strFileName.IsEmpty())
        return RemoveFile();
    if (!m_strDir.IsEmpty())
        return DeleteDir(true);
    return true;
}

bool CStdPath::CleanDirContents(CStdString& error, bool filesOnly, std::initializer_list<const char*> keepNames)
{
    error.Empty();
    const CStdString directory = GetDirectory();
    if (!m_bSplit || directory.IsEmpty() || !CHostFileSystem::Exists(directory))
    {
        error.Format("Directory '%s' does not exist!", Shown(directory).GetString());
        return false;
    }
    // A recursive clean never empties a tree that holds the system, the
    // user's files or the program's own working directory.
    switch (CHostFileSystem::CheckTreeRemoval(directory))
    {
    case CHostFileSystem::TREE_ROOT:
        error.Format("Directory '%s' is the root of a file system and is not cleaned!", Shown(directory).GetString());
        return false;
    case CHostFileSystem::TREE_HOME:
        error.Format("Directory '%s' is the home directory of the user and is not cleaned!",
                     Shown(directory).GetString());
        return false;
    case CHostFileSystem::TREE_WORKING_DIR:
        error.Format("Directory '%s' contains the current working directory and is not cleaned!",
                     Shown(directory).GetString());
        return false;
    case CHostFileSystem::TREE_OK:
        break;
    }

    // The folder is emptied by its entries as the host lists them, one
    // name each: a name read from the disk never becomes a path of its
    // own (a backslash in it would be a separator here), and no link below
    // the folder is followed.
    std::vector<std::string> keep;
    for (const char* name : keepNames)
        if (name != nullptr)
            keep.emplace_back(name);
    std::string reason;
    if (!CHostTreeRemoval::Empty(directory, filesOnly, keep, reason))
    {
        error = CStdString(std::move(reason));
        return false;
    }
    return true;
}

bool CStdPath::CleanDir(bool filesOnly, std::initializer_list<const char*> keepNames)
{
    CStdString reason;
    if (CleanDirContents(reason, filesOnly, keepNames))
        return true;
    m_strError.Format("Unable to clean directory '%s': %s", Shown(GetDirectory()).GetString(), reason.GetString());
    return false;
}

bool CStdPath::CopyTo(CStdPath& destination, bool failIfExists)
{
    if (!IsFilePath())
    {
        m_strError.Format("Source path '%s' is not a file!", GetHostText().GetString());
        return false;
    }
    const CStdString target = destination.GetPath();
    if (!CHostFileSystem::CopyFile(GetPath(), target, failIfExists))
    {
        m_strError.Format("Failed to copy file into '%s': %s", Shown(target).GetString(), SystemReason().GetString());
        return false;
    }
    // A copy never keeps the read-only attribute of its source.
    destination.MakeWritable();
    return true;
}

bool CStdPath::CopyTo(const CStdString& destination, bool failIfExists)
{
    CStdPath target(destination);
    return CopyTo(target, failIfExists);
}

bool CStdPath::MoveTo(const CStdPath& destination)
{
    if (!IsFilePath())
    {
        m_strError.Format("Source path '%s' is not a file!", GetHostText().GetString());
        return false;
    }
    const CStdString target = destination.GetPath();
    if (!CHostFileSystem::MoveFile(GetPath(), target))
    {
        m_strError.Format("Failed to move file '%s': %s", Shown(target).GetString(), SystemReason().GetString());
        return false;
    }
    return true;
}

bool CStdPath::RenameFile(const CStdString& newName)
{
    const CStdString oldText = GetPath();
    if (!IsFilePath())
    {
        m_strError.Format("'%s' is not a file!", Shown(oldText).GetString());
        return false;
    }
    if (newName.IsEmpty())
    {
        m_strError = "Invalid rename name!";
        return false;
    }
    CStdPath renamed(*this);
    if (newName.StartsWith("*."))
    {
        // "*.bak": a new extension for the same title.
        const CStdString ext = newName.MidToEnd(FindLastDot(newName) + 1);
        CStdString name = m_strFileName;
        const int dot = FindLastDot(name);
        if (dot >= 0)
            name = name.Left(dot + 1) + ext;
        else if (!ext.IsEmpty())
            name += "." + ext;
        if (!renamed.Parse(m_strDrive + m_strDir + name))
        {
            m_strError.Format("Renamed into invalid path: '%s'!", Shown(oldText).GetString());
            return false;
        }
    }
    else if (newName.EndsWith(".*"))
    {
        // "new.*": a new title with the same extension.
        const CStdString name = newName.Left(newName.GetLength() - 2) + GetExtension(true);
        if (!renamed.Parse(m_strDrive + m_strDir + name))
        {
            m_strError.Format("Renamed into invalid path: '%s'!", Shown(oldText).GetString());
            return false;
        }
    }
    else if (newName.FindOneOf("\\/") < 0)
    {
        renamed.Parse(m_strDrive + m_strDir + newName);
    }
    else
    {
        renamed.Parse(newName);
    }
    const CStdString newText = renamed.GetPath();
    if (!CHostFileSystem::Rename(oldText, newText))
    {
        m_strError.Format("Failed to rename '%s' into '%s': %s", Shown(oldText).GetString(), Shown(newText).GetString(),
                          SystemReason().GetString());
        return false;
    }
    return true;
}

bool CStdPath::RenameDir(const CStdString& newName)
{
    const CStdString oldText = GetPath();
    if (!IsDirPath())
    {
        m_strError.Format("Cannot rename directory '%s'!", Shown(oldText).GetString());
        return false;
    }
    CStdPath renamed(*this);
    renamed.RemoveTrailingDirs(1);
    if (!newName.IsEmpty())
    {
        renamed.m_strDir += newName;
        if (!IsSeparator(newName.Str().back()))
            renamed.m_strDir += m_strSeparator;
        // Slashes in the new name become separators like everywhere else.
        renamed.Reparse();
        renamed.m_strError = m_strError;
    }
    const CStdString newText = renamed.GetPath();
    if (!CHostFileSystem::Rename(oldText, newText))
    {
        m_strError.Format("Cannot rename directory '%s' into '%s': %s", Shown(oldText).GetString(),
                          Shown(newText).GetString(), SystemReason().GetString());
        return false;
    }
    *this = std::move(renamed);
    return true;
}

int64_t CStdPath::GetFileLength()
{
    const CStdString text = GetPath();
    if (!m_bSplit || m_strFileName.IsEmpty())
    {
        m_strError.Format("Cannot determine length, path '%s' is not a file!", Shown(text).GetString());
        return -1;
    }
    const int64_t length = CHostFileSystem::GetFileSize(text);
    if (length < 0)
    {
        m_strError.Format("File '%s' does not exist!", Shown(text).GetString());
        return -1;
    }
    return length;
}

bool CStdPath::SetModulePath()
{
    std::string host;
    if (!CHostFileSystem::GetModulePath(host))
        return false;
    return Parse(CStdString(std::move(host)));
}

bool CStdPath::ChangeCurrentDir()
{
    // The drive stays part of the text: it maps to a host directory.
    const CStdString directory = GetDirectory();
    if (!CHostFileSystem::ChangeDir(directory))
    {
        m_strError.Format("Could not change current working directory to '%s': %s", Shown(directory).GetString(),
                          SystemReason().GetString());
        return false;
    }
    return true;
}

bool CStdPath::ScanOne(const CStdPath& dir, CStdPathArray& items, const CStdPath& pattern, int flags, bool recursive)
{
    const auto inDir = [&dir](const CStdPath& name) {
        CStdPath path(dir);
        path.AppendPath(name);
        return path.GetPath();
    };
    // A recursive scan for a plain name pattern lists each directory once:
    // the one listing gives the matching items and the directories to
    // descend into. Every entry is listed for a recursive scan only.
    const bool bOneListing = recursive && pattern.GetDirectory().IsEmpty();
    const CStdString searchText = bOneListing ? CStdString() : inDir(pattern);
    const CStdString allText = recursive ? inDir(CStdPath("*.*")) : CStdString();
    const std::string namePattern = bOneListing ? pattern.GetFileName().Str() : std::string();
    std::vector<CHostDirEntry> entries;
    if (bOneListing ? CHostFileSystem::FindEntries(allText, entries) != 0
                    : CHostFileSystem::FindEntries(searchText, entries) < 0)
    {
        m_strError.Format("Failed to scan directory '%s': %s", Shown(bOneListing ? allText : searchText).GetString(),
                          SystemReason().GetString());
        return false;
    }
    // The folder in the form a parse gives: a file item is then that folder
    // with the name put in, the same as parsing the whole text again, as
    // long as the name holds no separator and no drive colon.
    CStdPath parsed(dir);
    parsed.Reparse();
    for (const CHostDirEntry& entry : entries)
    {
        if (bOneListing &&
            (namePattern.empty() || !CHostFileSystem::MatchFinderPattern(namePattern.c_str(), entry.name.c_str())))
            continue;
        if (entry.isDirectory)
        {
            if ((flags & SCAN_DIRS) != 0)
            {
                CStdPath item(dir);
                item.AddDir(CStdString(entry.name));
                items.Add(item);
            }
        }
        else if ((flags & SCAN_FILES) != 0)
        {
            CStdPath item(parsed);
            item.m_strFileName = CStdString(entry.name);
            if (!parsed.m_bSplit || entry.name.find(':') != std::string::npos ||
                entry.name.find_first_of(parsed.m_strSeparators.Str()) != std::string::npos)
                item.Reparse();
            items.Add(item);
        }
    }
    if (!recursive)
        return true;

    if (!bOneListing && CHostFileSystem::FindEntries(allText, entries) != 0)
    {
        m_strError.Format("Failed to scan directory '%s': %s", Shown(allText).GetString(), SystemReason().GetString());
        return false;
    }
    for (const CHostDirEntry& entry : entries)
    {
        // A link to a directory is listed but never descended: it may lead
        // out of the tree or back into it.
        if (!entry.isDirectory || entry.isLink)
            continue;
        CStdPath sub(dir);
        sub.AddDir(CStdString(entry.name));
        if (!ScanOne(sub, items, pattern, flags, recursive))
            return false;
    }
    return true;
}

bool CStdPath::ScanDir(CStdPathArray& items, const CStdString& pattern, int flags, bool recursive, int sortMode)
{
    items.RemoveAll();
    CHostFileSystem::SetLastError(0);
    if (!ScanOne(*this, items, CStdPath(pattern), flags, recursive))
        return false;
    SortPaths(items, sortMode);
    return true;
}

void CStdPath::SortPaths(CStdPathArray& items, int mode)
{
    const int count = items.GetSize();
    if (mode != SORT_DEEPEST_FIRST || count <= 1)
        return;
    CStdArray<CStdSortEntry> entries;
    entries.SetSize(count);
    for (int i = 0; i < count; ++i)
    {
        entries[i].key = items[i].GetDirDepth();
        entries[i].index = i;
    }
    // Ascending by depth, equal depths in their old order; the list is then
    // rebuilt from the last entry to the first: deepest first, equal depths
    // reversed.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CStdSortEntry& a, const CStdSortEntry& b) { return a.key < b.key; });
    std::vector<CStdPath> sorted;
    sorted.reserve(static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i)
        sorted.push_back(std::move(items[entries[i].index]));
    for (int i = 0; i < count; ++i)
        items[i] = std::move(sorted[static_cast<size_t>(i)]);
}

void CStdPath::DebugPrintPaths(const CStdPathArray& items)
{
    CStdString line;
    line.Format("Paths amount: %i\n", items.GetSize());
    CHostFileSystem::DebugOutput(line);
    for (int i = 0; i < items.GetSize(); ++i)
    {
        line.Format("[%i] = '%s'\n", i, items[i].GetPath().GetString());
        CHostFileSystem::DebugOutput(line);
    }
}
