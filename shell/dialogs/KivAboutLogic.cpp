/*
 * Derives the about box's display lines in one pass from the fields its opener has set. Those
 * fields must be filled before Init, and a later change shows only after Init runs again.
 */
#include "shell/dialogs/KivAboutLogic.h"

#include "shell/dialogs/KivBuildInfo.h"

void CKivAboutLogic::Init()
{
    // The caption takes the name as it is, so the "Application" default reaches only the name
    // line.
    m_caption = "About " + m_applicationName;
    m_nIcon = m_nIconId == -1 ? DEFAULT_ICON : m_nIconId;
    m_nameLine = m_applicationName.IsEmpty() ? CStdString("Application") : m_applicationName;
    m_versionLine = "Version " + (m_version.IsEmpty() ? CStdString("1.0") : m_version);
    m_buildLine = BuildLine();
    m_noticeLine = m_aboutTexts[0].IsEmpty() ? CStdString(DEFAULT_NOTICE) : m_aboutTexts[0];
    m_secondLine = m_aboutTexts[1];
    m_linkText = m_aboutTexts[2];
    const CStdString& platform = m_aboutTexts[3];
    if (platform.IsEmpty())
    {
        m_platformLine1 = "Built on:";
        m_platformLine2 = "Q7 Software Platform";
    }
    else
    {
        const int nBreak = platform.Find('\n');
        // Only the first line break splits: "A\nB\nC" gives "A" and "B\nC".
        m_platformLine1 = nBreak < 0 ? platform : platform.Left(nBreak);
        m_platformLine2 = nBreak < 0 ? CStdString() : platform.Mid(nBreak + 1);
    }
    m_shellLabel = SHELL_LABEL;
}

CStdString CKivAboutLogic::BuildLine()
{
    return BuildLine(KivBuildCommit(), KivBuildDate());
}

CStdString CKivAboutLogic::BuildLine(const char* commit, const char* date)
{
    // Without a commit the date argument is ignored, and the time shown is when this source file
    // was compiled.
    if (commit == nullptr || *commit == '\0')
        return CStdString("BuildNr: UNKNOWN ") + __DATE__ + " " + __TIME__;
    return CStdString("BuildNr: ") + commit + " " + (date == nullptr ? "" : date);
}
