// CKivAboutLogic: the lines of the about box, without the toolkit.
//
// The main dialog hands the box the project's name and version, its icon
// id and the project's four about texts (notice line, second line, link,
// and a two-line platform text). Init fills the lines the box shows, with
// defaults for the empty ones: "Application", "Version 1.0", the default
// notice, and "Built on:" over "Q7 Software Platform" on the right.
#pragma once

#include "base/StdString.h"

class CKivAboutLogic
{
public:
    static constexpr int DEFAULT_ICON = 3050;
    static constexpr const char* SHELL_LABEL = "[KIV 1.3]";
    static constexpr const char* DEFAULT_NOTICE = "All rights reserved. Use is subject to the licence terms.";

    // What the opener sets.
    int m_nIconId = -1;
    CStdString m_applicationName;
    CStdString m_version;
    CStdString m_aboutTexts[4]; // notice, second line, link, platform text

    // The lines, filled by Init.
    CStdString m_caption;
    int m_nIcon = DEFAULT_ICON;
    CStdString m_nameLine;
    CStdString m_versionLine;
    CStdString m_buildLine;
    CStdString m_noticeLine;
    CStdString m_secondLine;
    CStdString m_linkText;
    CStdString m_platformLine1;
    CStdString m_platformLine2;
    CStdString m_shellLabel;

    void Init();

    // "BuildNr: " with the commit the program is built from and the
    // commit's date; from a source that was no git checkout "BuildNr:
    // UNKNOWN " with the compiler's date (Mmm dd yyyy) and time (hh:mm:ss).
    static CStdString BuildLine();
    static CStdString BuildLine(const char* commit, const char* date);
};
