// CHostFileSystem: the one place where the program's paths meet the host's.
//
// The program thinks in the paths of its portfolios: backslash separators,
// drive letters and names whose case does not matter. Every path of the
// program goes through this layer, which translates such a path text into
// the host's form just before the call:
//  - '\' and '/' are both separators;
//  - a drive letter maps to a configured host directory ("C:" is "/" unless
//    configured otherwise, other letters are unmapped until configured, by
//    SetDriveRoot or the environment variable MIGRIX_DRIVE_<letter>); an
//    unmapped drive or any other drive text is an error with a clear reason;
//  - a rooted path without drive ("\a\b", "/a/b") is a host path as it is,
//    a relative path is relative to the working directory;
//  - a name that does not exist with its exact case is looked up without
//    regard to ASCII case, component by component. An exact match always
//    wins; among several case variants the first in byte order is taken and
//    a note (level 1) says so.
//
// Failures set the calling thread's last error: an errno value whose text
// comes from strerror, or a text of this layer (for example an unmapped
// drive). GetLastErrorText gives the text for the last failure.
//
// Notes for the user (for example an ambiguous case lookup) go to a hook
// that the run-time message store connects; without a hook they are dropped.
//
// Most file-system calls are made here. These are made outside it, on a host
// path this layer gave (ToHostPath) or on one that is the host's already:
//  - base/StdStream.cpp: fdopen and close of the descriptor OpenForReading
//    gave, fstat of the open file, and an O_PATH open of the file a save
//    replaces, so that a large one is released on a thread of its own;
//  - base/StdTextFile.cpp: read and close of the descriptor OpenForReading
//    gave, and fstat of an open file (its size, unlinked or not);
//  - base/StdProcess.cpp: the processes (posix_spawn, waitpid, kill) and the
//    working directory (getcwd); no process call is made in this layer;
//  - jobs/JobSpawn.cpp: stat of a program named by a host path;
//  - languages/jcl/JclLoader.cpp: std::filesystem::file_size of a host path;
//  - shell/core/KivApplication.cpp: std::filesystem to make a host path
//    absolute;
//  - model/hyper/TorvaDebug.cpp: the debug helpers' access (a program on the
//    host's PATH), mkdir and lstat (a private folder of their own) and the
//    host's temporary directory;
//  - the command-line tools under tools/ work on host paths with
//    std::filesystem and std::ofstream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One entry of a directory listing.
struct CHostDirEntry
{
    std::string name;
    bool isDirectory = false; // the entry is a directory (a link to one counts)
    bool isLink = false;      // the entry itself is a symbolic link
};

// A file written beside its target and put in its place once it is
// complete, so that a failed write never leaves a half-written target.
// A target that exists is replaced through a temporary name and a rename,
// which replaces the name: a link there (symbolic, or one name of a file
// that has others) is replaced itself, and what it reached is unchanged. A
// new target is written as a file without a name (where the host allows)
// and linked under the target's name at the end: one change of the
// directory instead of two, which matters when many workers write into one
// folder, as every change of a directory waits for the one before.
struct CHostReplaceFile
{
    std::FILE* file = nullptr;
    std::string tempPath;   // host path of the temporary file; empty for a file without a name
    std::string targetPath; // host path that the file replaces
};

class CHostFileSystem
{
public:
    // Receives notes for the user; level as in the run-time message store
    // (0 automatic, 1 notification, 2 warning, 3 error, 4 fatal). The text is
    // a complete sentence and never a format.
    using NoteHook = void (*)(int level, const char* text);
    static void SetNoteHook(NoteHook hook) noexcept;
    static NoteHook GetNoteHook() noexcept;
    static void Note(int level, const char* text);

    // --- drive mapping ---------------------------------------------------------
    // Maps drive letter (either case) to a host directory; an empty or null
    // directory removes the mapping. False for a letter outside A..Z.
    static bool SetDriveRoot(char letter, const char* hostDirectory);
    // The mapped directory ("" when unmapped).
    static std::string GetDriveRoot(char letter);
    // Back to the default: only C: mapped, to "/".
    static void ResetDriveRoots();

    // --- translation -------------------------------------------------------------
    // Host form of a program path text; with resolveCase the names are looked
    // up without regard to case. False (last error set) for an unmapped
    // drive or a network path.
    static bool ToHostPath(const char* path, std::string& hostPath, bool resolveCase = true);
    // Case lookups keep each directory's listing until the directory changes
    // (its change or modification time moves); a new file this layer puts
    // in place (CommitReplace) is added to the listing instead. The listing
    // of a directory changed less than this many seconds before it was read,
    // or added to, is read again after this many seconds, as a coarse time
    // stamp could miss a change right after it; a negative value restores
    // the default (2).
    static void SetListingSettleSeconds(int seconds) noexcept;
    // How many directory listings the case lookups have read so far.
    static unsigned long GetListingReadCount() noexcept;

    // --- last error of the calling thread ------------------------------------------
    static int GetLastError() noexcept;          // errno value, 0 when none
    static void SetLastError(int code);          // errno value; clears a layer text
    static std::string GetLastErrorText();       // strerror or this layer's text
    static std::string ErrorText(int code);      // strerror of code

    // --- queries ------------------------------------------------------------------
    static bool Exists(const char* path);
    static bool IsDirectory(const char* path);
    // Size of a regular file; -1 when it is missing or no regular file.
    static int64_t GetFileSize(const char* path);
    // How many names (hard links) a file has; -1 when it is missing.
    static int GetLinkCount(const char* path);
    // The read-only attribute maps onto the owner's write permission.
    static bool IsReadOnly(const char* path);
    static bool SetReadOnly(const char* path, bool readOnly);

    // --- changes ------------------------------------------------------------------
    // Creates one directory. alreadyExists (optional) tells that the only
    // failure was an existing entry of that name.
    static bool MakeDirectory(const char* path, bool* alreadyExists = nullptr);
    // Removes an empty directory; a symbolic link to a directory is removed
    // as a link, never followed.
    static bool RemoveDirectory(const char* path);
    // Removes a file (never a directory).
    static bool RemoveFile(const char* path);
    // Renames a file or directory; fails when the new name exists already
    // (a change of case only is a rename of the same entry). With
    // bExactNames both names are taken as the host spells them, neither
    // looked up in another case: for names just listed from their folder.
    static bool Rename(const char* from, const char* to, bool bExactNames = false);
    // Copies a file with its permissions through a temporary file next to
    // the target, which replaces the target's name (a link there is replaced,
    // not written through); with failIfExists an existing target is an
    // error.
    static bool CopyFile(const char* from, const char* to, bool failIfExists);
    // Gives a file a second name (a hard link) in place of a copy; fails
    // when the target exists or the host cannot (another file system, no
    // links there): the caller then copies.
    static bool LinkFile(const char* from, const char* to);
    // Moves a file; fails when the target exists. Crosses file systems by
    // copying and removing.
    static bool MoveFile(const char* from, const char* to);

    // --- files --------------------------------------------------------------------
    // fopen with a stdio mode; a "t" in the mode is dropped (the host has no
    // text mode; the callers convert line ends themselves). Nothing is
    // written through a link at the name: "w" replaces the name (a symbolic
    // link, or a name of a file that has others, is removed and a new file
    // made), "a" and "r+" refuse a link (ELOOP for a symbolic link, EMLINK
    // for a file with other names, with a text that says so).
    static std::FILE* OpenFile(const char* path, const char* mode);
    // fwrite of a block, in pieces of at most WRITE_PIECE bytes: the bytes
    // written (fewer than size after a failure). A single write of several
    // megabytes has the kernel take pages for its file a huge page at a time,
    // which waits for memory to be compacted or made present where none is
    // at hand (tens of milliseconds for 4 MB, against one for 1 MB pieces).
    static constexpr std::size_t WRITE_PIECE = 1u << 20;
    static std::size_t WriteFile(std::FILE* file, const void* data, std::size_t size);
    // What OpenForReading found where it opened no regular file.
    enum class ReadRefusal
    {
        None,        // a file opened, or a path not translated or opened
        NotExamined, // the open file could not be examined
        Directory,
        Pipe,
        Device,
        Socket,
        OtherKind // no regular file, of a kind not named here
    };
    // Opens a regular file for reading: its descriptor (reads from it block)
    // and its size. The open itself does not wait, so that a pipe without a
    // writer or a device is refused instead of waited on. -1 when the path
    // cannot be translated or opened or the file not examined (the last
    // error says why), or when it is no regular file (refusal says of which
    // kind; the last error stays as it was).
    static int OpenForReading(const char* path, int64_t& size, ReadRefusal& refusal);
    // Opens a temporary file next to path for a whole-file replacement.
    static bool BeginReplace(const char* path, CHostReplaceFile& replace);
    // Closes the temporary file and renames it over the target. On failure
    // the temporary file is removed and the target is unchanged.
    static bool CommitReplace(CHostReplaceFile& replace);
    // Closes and removes the temporary file.
    static void AbortReplace(CHostReplaceFile& replace) noexcept;

    // --- directories ------------------------------------------------------------------
    // Lists the entries of the directory named by searchText up to its last
    // separator that match the wildcard pattern after it ('*', '?', ASCII case
    // ignored; "*.*" and "*" take every name). "." and ".." are never listed.
    // Entries come sorted by name, ASCII case ignored (ties in byte order).
    // Result: 0 listed (possibly nothing), 1 the directory does not exist,
    // -1 it could not be read (last error set). A name that holds a
    // backslash cannot be one name of the program's paths, where it is a
    // separator: it is never listed (CHostUnusableNames lists such names).
    static int FindEntries(const char* searchText, std::vector<CHostDirEntry>& entries);
    static bool MatchFinderPattern(const char* pattern, const char* name);

    // Why a directory tree must not be emptied or removed recursively.
    enum TreeRefusal
    {
        TREE_OK = 0,
        TREE_ROOT = 1,          // the root of the file system or of a mapped drive
        TREE_HOME = 2,          // the user's home directory
        TREE_WORKING_DIR = 3    // the working directory or one of its parents
    };
    static TreeRefusal CheckTreeRemoval(const char* path);
    // The place a path names as the file system sees it, so that two
    // spellings of one folder give one text: the host path made absolute
    // against the working directory, names looked up without regard to case,
    // "." and ".." steps and symbolic links resolved. The part that does not
    // exist yet is taken as written (its "." and ".." steps still resolved).
    // No trailing separator except for "/". False (last error set) when the
    // path has no host form.
    static bool ResolvePlace(const char* path, std::string& place);

    // --- process ------------------------------------------------------------------
    static bool GetCurrentDir(std::string& hostPath);
    static bool ChangeDir(const char* path);
    static bool GetModulePath(std::string& hostPath);

    // Text for a debugger; written to standard error.
    static void DebugOutput(const char* text);

private:
    static void SetLayerError(int code, const std::string& text);
    // ToHostPath; with pNew (and resolveCase), *pNew is true when a kept
    // listing of the path's directory shows that no such name exists.
    static bool ToHostPathOf(const char* path, std::string& hostPath, bool resolveCase, bool* pNew);
};
