// CKivIoStructure: the I/O directories of a project.
//
// Lists the directories of every input, I/O and output group of the option
// tree (in that order), tells which exist, and creates missing ones. The
// main window shows the list for checking and creating; a command-line run
// only counts the missing directories and goes on.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivOptionPath.h"

class CKivProject;

// One directory of a group.
struct SKivIoEntry
{
    int nSubtype = -1;              // group subtype: 1 Input, 2 I/O, 3 Output
    CStdPath directory;             // the group's directory (absolute)
    CKivOptionPath optionPath;      // the group's option path
    bool bExists = false;           // the directory existed when the entry was made
};

using CKivIoEntryArray = CStdArray<SKivIoEntry>;

class CKivIoStructure
{
public:
    // Modes of the main window's check.
    enum : int
    {
        MODE_CHECK = 0,
        MODE_CREATE = 1,
        MODE_COUNT = 2
    };

    // Every group of subtype Input, then I/O, then Output, in tree order,
    // whose path names a directory; the array node of an array group is
    // left out (its elements are listed).
    static void Collect(const CKivProject& project, CKivIoEntryArray& entries);
    static int CountMissing(const CKivIoEntryArray& entries);
    static int CountExisting(const CKivIoEntryArray& entries);
    // Collects and counts the missing directories (mode 2 of the check).
    static int CountMissing(const CKivProject& project);

    // "Input", "I/O" or "Output"; empty for other subtypes.
    static CStdString GetSubtypeName(int nSubtype);
    // "%s: '%s' (%s)": subtype name, directory, option path.
    static CStdString FormatEntry(const SKivIoEntry& entry);
    // Creates the directory with every missing level; false with the
    // message "Could not create '%s'!" in error.
    static bool CreateDirectory(const SKivIoEntry& entry, CStdString& error);
};
