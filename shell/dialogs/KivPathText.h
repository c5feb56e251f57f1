// Paths in the windows: how the user reads them and how what the user types
// or chooses comes back.
//
// The program keeps its paths in the Windows model: backslashes, and drive
// letters that stand for host folders (CHostFileSystem; C: is the host's
// root unless configured otherwise). A user at this desktop reads and types
// the host's paths ("/data/bank/"), as the run's messages show them. Every
// path a window shows goes through KivShowPath; a path the user typed or
// chose goes back through KivTakePath before the program keeps it.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

// The host's form of a path text ("/tmp/in/" for "\tmp\in\" or "C:\tmp\in\";
// "./" for ".\"); the text as it is when it has none (an unmapped drive, a
// network path). No name is looked up.
CStdString KivShowPath(const CStdString& path);
CStdString KivShowPath(const CStdPath& path);

// The program's form of a path the user gave in either form: separators
// become backslashes. like is the path the window showed in the program's
// form: when it starts with a drive letter and the new path is a host path
// inside that drive's host folder, the new path gets the drive back, so that
// it stays comparable with (and relative to) paths on that drive.
CStdString KivTakePath(const CStdString& text, const CStdString& like = CStdString());

// Whether the user's text names the path the window showed (shown in the
// program's form; compared as paths, so the case of names does not count).
bool KivSamePath(const CStdString& text, const CStdString& shown);
