#include "shell/core/KivRecentProjects.h"

#include "base/StdTextFile.h"

#include <cstdlib>

CStdString CKivRecentProjects::GetDefaultMarker()
{
    return CStdString::StdFormat("[%s]", "Default");
}

CStdString CKivRecentProjects::GetConfigDirectory()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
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
            if (i == 0 && line == marker)
            {
                bDefaultsFirst = true;
                continue;
            }
            CStdString blank(line);
            blank.TrimChars(" \t\r\n");
            if (blank.IsEmpty())
                continue;
            CStdPath path;
            path.AssignText(line);
            m_list.Add(path);
        }
    }
    m_startProject = m_list.IsEmpty() ? CStdPath() : m_list[0];
}

bool CKivRecentProjects::Write(const CStdPath& currentProject) const
{
    CStdString text;
    if (currentProject.IsEmpty())
        text = GetDefaultMarker() + "\n";
    for (const CStdPath& path : m_list)
        text += path.GetPath() + "\n";
    CStdTextFile file;
    file.SetText(text);
    return !m_filePath.IsEmpty() && file.Write(m_filePath, false, true, false);
}

void CKivRecentProjects::Add(const CStdPath& path)
{
    if (path.IsEmpty())
        return;
    CStdPath absolute(path);
    if (!absolute.IsRooted() && !absolute.MakeAbsolute(CStdPath()))
        return;
    for (int i = 0; i < m_list.GetSize(); ++i)
    {
        if (m_list[i].IsEqual(absolute))
        {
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
    texts.RemoveAll();
    for (int i = 0; i < m_list.GetSize() && i < MENU_ENTRIES; ++i)
        texts.Add(CStdString::StdFormat("&%d %s", i, m_list[i].GetFileName().GetString()));
    return !texts.IsEmpty();
}
