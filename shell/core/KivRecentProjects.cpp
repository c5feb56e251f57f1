/*
 * Keeps a list of project paths, newest first, and carries it between runs in a small text file.
 * InitFilePath or SetFilePath has to come before Read and Write: with an empty file path Read
 * leaves an empty list and Write returns false. Read and Add change the list, while the menu
 * functions only look at it. GetMenuTexts and GetLabel share the MENU_ENTRIES limit, so that a
 * label is made unique among just the entries shown with it.
 */
#include "shell/core/KivRecentProjects.h"

#include "base/StdTextFile.h"

#include <cstdlib>
#include <vector>

namespace {

// The names of a host path: "/data/bank/a.xml" gives data, bank, a.xml.
CStdString::CStringArray Names(const CStdString& hostPath)
{
    // Empty parts, such as the one before the leading slash, are dropped because GetLabel counts
    // names from the end and a blank would shift that count.
    CStdString::CStringArray parts;
    CStdString::CStringArray names;
    hostPath.Split('/', parts);
    for (const CStdString& part : parts)
        if (!part.IsEmpty())
            names.Add(part);
    return names;
}

// The last n names joined with "/"; all of them as the whole path.
CStdString Tail(const CStdString& hostPath, const CStdString::CStringArray& names, int n)
{
    // With data, bank, a.xml and n = 2 the loop starts at index 1 and gives "bank/a.xml".
    if (n >= names.GetSize())
        return hostPath;
    CStdString tail;
    for (int i = names.GetSize() - n; i < names.GetSize(); ++i)
        tail += (tail.IsEmpty() ? "" : "/") + names[i];
    return tail;
}

// Either test is enough, so paths whose host texts differ only in case count as one file, both for
// Add and for GetLabel.
bool SameHostPath(const CStdPath& a, const CStdPath& b)
{
    return a.IsEqual(b) || a.GetHostText().CompareNoCase(b.GetHostText()) == 0;
}

} // namespace

CStdString CKivRecentProjects::GetDefaultMarker()
{
    return CStdString::StdFormat("[%s]", "Default");
}

CStdString CKivRecentProjects::GetConfigDirectory()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The test of the first character also passes over a variable that is set but empty.
    if (xdg != nullptr && xdg[0] == '/')
        return CStdString(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return CStdString(home) + "/.config";
    return CStdString();
}

bool CKivRecentProjects::InitFilePath(const CStdString& appName)
{
    const CStdString config = GetConfigDirectory();
    if (config.IsEmpty() || appName.IsEmpty())
    {
        // Drops the path of an earlier call, so that Read and Write do not go on with the wrong
        // file.
        m_filePath = CStdPath();
        return false;
    }
    m_filePath = CStdPath(config + "/" + appName + "/" + appName + ".cfg");
    return true;
}

void CKivRecentProjects::Read(bool& bDefaultsFirst)
{
    bDefaultsFirst = false;
    m_list.RemoveAll();
    CStdTextFile file;
    if (!m_filePath.IsEmpty() && file.Read(m_filePath, false, true))
    {
        CStdString::CStringArray lines;
        file.GetText().Split('\n', lines);
        const CStdString marker = GetDefaultMarker();
        for (int i = 0; i < lines.GetSize(); ++i)
        {
            const CStdString& line = lines[i];
            // The marker counts only as the exact first line; further down the same text would be
            // taken as a path.
            if (i == 0 && line == marker)
            {
                bDefaultsFirst = true;
                continue;
            }
            // Only the copy is trimmed. The path is made from the untouched line, so blanks that
            // belong to a file name survive.
            CStdString blank(line);
            blank.TrimChars(" \t\r\n");
            if (blank.IsEmpty())
                continue;
            CStdPath path;
            path.AssignText(line);
            m_list.Add(path);
        }
    }
    // Set here alone: a later Add changes entry 0 but not the start project.
    m_startProject = m_list.IsEmpty() ? CStdPath() : m_list[0];
}

bool CKivRecentProjects::Write(const CStdPath& currentProject) const
{
    CStdString text;
    if (currentProject.IsEmpty())
        text = GetDefaultMarker() + "\n";
    for (const CStdPath& path : m_list)
        text += path.GetHostText() + "\n";
    CStdTextFile file;
    file.SetText(text);
    return !m_filePath.IsEmpty() && file.Write(m_filePath, false, true, false);
}

void CKivRecentProjects::Add(const CStdPath& path)
{
    if (path.IsEmpty())
        return;
    CStdPath absolute(path);
    // A relative path that cannot be made absolute leaves the list as it was.
    if (!absolute.IsRooted() && !absolute.MakeAbsolute(CStdPath()))
        return;
    for (int i = 0; i < m_list.GetSize(); ++i)
    {
        // An entry read in the program's form names the same file.
        if (SameHostPath(m_list[i], absolute))
        {
            // For a, b, c, adding b gives b, a, c. The loop must end here because the removal
            // shifts the indexes.
            m_list.RemoveAt(i);
            break;
        }
    }
    m_list.InsertAt(0, absolute);
}

CStdPath CKivRecentProjects::GetEntry(int n) const
{
    return n >= 0 && n < m_list.GetSize() ? m_list[n] : CStdPath();
}

bool CKivRecentProjects::GetMenuTexts(CStdString::CStringArray& texts) const
{
    CStdString::CStringArray tips;
    return GetMenuTexts(texts, tips);
}

bool CKivRecentProjects::GetMenuTexts(CStdString::CStringArray& texts, CStdString::CStringArray& tips) const
{
    texts.RemoveAll();
    tips.RemoveAll();
    for (int i = 0; i < m_list.GetSize() && i < MENU_ENTRIES; ++i)
    {
        // Positions run from 0 to 9, so each entry has a single digit behind the "&".
        texts.Add(CStdString::StdFormat("&%d %s", i, GetLabel(m_list[i]).GetString()));
        tips.Add(m_list[i].GetHostText());
    }
    return !texts.IsEmpty();
}

CStdString CKivRecentProjects::GetLabel(const CStdPath& path) const
{
    const CStdString host = path.GetHostText();
    const CStdString::CStringArray names = Names(host);
    if (names.IsEmpty())
        return host;
    // The others: the menu's entries that are not this file.
    std::vector<CStdString::CStringArray> others;
    // The path itself is left out; compared with itself it would share every tail and always get
    // its full path as label.
    for (int i = 0; i < m_list.GetSize() && i < MENU_ENTRIES; ++i)
        if (!SameHostPath(m_list[i], path))
            others.push_back(Names(m_list[i].GetHostText()));
    for (int n = 1; n < names.GetSize(); ++n)
    {
        bool bShared = false;
        for (const CStdString::CStringArray& other : others)
        {
            // A path with fewer than n names cannot share a tail of n names, and the index below
            // would go negative.
            if (other.GetSize() < n)
                continue;
            bool bSame = true;
            for (int k = 1; k <= n && bSame; ++k)
                bSame = other[other.GetSize() - k].CompareNoCase(names[names.GetSize() - k]) == 0;
            bShared = bShared || bSame;
        }
        if (!bShared)
            return Tail(host, names, n);
    }
    return host;
}
