// CKivIoStructure: the I/O directories of a project.
//
// Lists the directories of every input, I/O and output group of the option
// tree (in that order), tells which exist, and creates missing ones. The
// main window shows the list for checking and creating; a command-line run
// counts and names the missing directories and goes on.
//
// Before a run writes anything, the output folders (of the I/O and output
// groups) are checked against each other, the input folders and the project
// file, with folders compared as the file system sees them: two spellings of
// one folder (case, "." and ".." steps, symbolic links) are the same folder.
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

// An output folder of a job that no group of the option tree names (its
// place is fixed below another folder): it is made, marked, emptied by its
// job and locked as an output group's folder with "Create Path" and
// "Cleanup Path" on, and checked against the input and output folders
// (CKivProject::CollectFixedOutputs).
struct SKivFixedOutput
{
    CStdPath directory;       // the folder (absolute)
    CStdString name;          // what messages call it, in place of an option
    CKivOptionPath jobSwitch; // the switch of the job that writes it
};

using CKivFixedOutputArray = CStdArray<SKivFixedOutput>;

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

    // How a folder lies to another (RelateFolders).
    enum : int
    {
        PLACE_APART = 0,
        PLACE_SAME = 1,
        PLACE_INSIDE = 2,  // the folder lies below the other
        PLACE_CONTAINS = 3 // the other lies below the folder
    };

    // Every group of subtype Input, then I/O, then Output, in tree order,
    // whose path names a directory; a group whose path value is empty and
    // the array node of an array group are left out (its elements are
    // listed).
    static void Collect(const CKivProject& project, CKivIoEntryArray& entries);
    static int CountMissing(const CKivIoEntryArray& entries);
    static int CountExisting(const CKivIoEntryArray& entries);
    // Collects and counts the missing directories (mode 2 of the check).
    static int CountMissing(const CKivProject& project);

    // "Input", "I/O" or "Output"; empty for other subtypes.
    static CStdString GetSubtypeName(int nSubtype);
    // "%s: '%s' (%s)": subtype name, directory, option path.
    static CStdString FormatEntry(const SKivIoEntry& entry);
    // The entry for the console: "%s: '%s' (%s)" with the path in the
    // host's form and the option path of the group's path option.
    static CStdString FormatConsoleEntry(const CKivProject& project, const SKivIoEntry& entry);
    // Creates the directory with every missing level; false with the
    // message "Could not create '%s'!" in error.
    static bool CreateDirectory(const SKivIoEntry& entry, CStdString& error);

    // How the folder lies to the other (PLACE_...); apart when either has no
    // place on the host.
    static int RelateFolders(const CStdPath& folder, const CStdPath& other);
    // RelateFolders in two steps, for a folder compared with many: the
    // place each folder resolves to (empty when it has none), and how two
    // such places lie to each other.
    static CStdString ResolveFolderPlace(const CStdPath& folder);
    // The place of a file's name: its folder as ResolveFolderPlace gives it
    // and the name itself, ASCII case folded (a link of that name is not
    // followed); empty when the folder has no place on the host.
    static CStdString ResolveNamePlace(const CStdPath& file);
    static int RelatePlaces(const CStdString& place, const CStdString& other);
    // The depth of the folder where its spelling leads, counted as
    // CStdPath::GetDirDepth counts ("/a/b/" is 3); INT_MAX when it has no
    // place on the host.
    static int FolderDepth(const CStdPath& folder);
    // Two output folders (I/O and output groups) that are one folder, or of
    // which one lies inside another that is emptied ("Cleanup Path"); every
    // output folder that is an input folder (input groups, and the folders
    // of the project's configuration options,
    // CKivProject::CollectConfigurationOptions), contains one or lies inside
    // one; every output folder that is emptied and holds the project
    // file; and every file the run writes outside its output folders
    // (CKivProject::CollectOutputFiles) that lies in an input folder or
    // below one: one message each, naming the folders and their options, into
    // problems. The fixed output folders of the project
    // (CKivProject::CollectFixedOutputs) count as output folders that are
    // emptied, named by their names. Folders are compared as the file system
    // sees them, by the folder each value names (the folder that would be
    // emptied). Returns the number of messages.
    static int CheckOutputFolders(const CKivProject& project, CStdString::CStringArray& problems);
};
