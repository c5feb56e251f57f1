// CKivRecentProjects: the list of recently used project files and its file.
//
// The project files that were opened or saved, most recent first, without a
// limit; the menu offers the first ten. The list is kept between runs in the
// recent-projects file in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) in a folder named after the
// application, the file named after it too with the extension ".cfg": an
// optional first line "[Default]" (the last run ended with a project that
// had never been saved, so the next start uses the defaults), then one
// absolute project path a line, as the host writes it ("/data/bank/a.xml").
// A file of an earlier version with the program's form of the paths
// ("C:\data\bank\a.xml") is read all the same and written back in the
// host's form.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

class CKivRecentProjects
{
public:
    // How many entries the menu offers.
    static constexpr int MENU_ENTRIES = 10;

    // The default marker: "[%s]" filled with "Default".
    static CStdString GetDefaultMarker();

    // The file: "<configuration folder>/<appName>/<appName>.cfg". False (and
    // no file) when there is no configuration folder.
    bool InitFilePath(const CStdString& appName);
    // The user's configuration folder in the host's form: $XDG_CONFIG_HOME
    // when it is an absolute path, else $HOME/.config; empty when neither
    // is known.
    static CStdString GetConfigDirectory();
    void SetFilePath(const CStdPath& path) { m_filePath = path; }
    const CStdPath& GetFilePath() const noexcept { return m_filePath; }

    // Reads the file into the list (a missing or unreadable file is an
    // empty list); bDefaultsFirst tells whether its first line is the
    // default marker. The start project becomes entry 0.
    void Read(bool& bDefaultsFirst);
    // Writes the marker when the project in use has no file, then every
    // entry, creating the file's folder when needed. The result is for
    // callers that care; the main window ignores it.
    bool Write(const CStdPath& currentProject) const;
    // Moves (or puts) the path to the top: the first equal entry is removed,
    // the path inserted at 0. A relative path is made absolute against the
    // working directory first. An empty path changes nothing.
    void Add(const CStdPath& path);

    const CStdPathArray& GetList() const noexcept { return m_list; }
    int GetCount() const noexcept { return m_list.GetSize(); }
    // Entry n, or the empty path.
    CStdPath GetEntry(int n) const;
    // Entry 0 as it was read; empty when the list was empty.
    const CStdPath& GetStartProject() const noexcept { return m_startProject; }

    // The menu's item texts "&%d %s" (position, label) for the first ten
    // entries, and their tips (the whole path as the host writes it); false
    // and no texts when the list is empty (the menu then shows one grayed
    // "Empty").
    bool GetMenuTexts(CStdString::CStringArray& texts) const;
    bool GetMenuTexts(CStdString::CStringArray& texts, CStdString::CStringArray& tips) const;
    // The label of a path among the first ten entries: its file name, with
    // as many of its folders in front ("bank/project.xml") as tell it apart
    // from the other entries' paths.
    CStdString GetLabel(const CStdPath& path) const;

private:
    CStdPath m_filePath;
    CStdPath m_startProject;
    CStdPathArray m_list;
};
