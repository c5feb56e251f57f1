// CStdPath: the file-system path of the whole program.
//
// A path is kept split into drive ("C:", or "\\server" for a network path),
// directory (every level followed by a separator; it starts with one when the
// path is rooted) and file name (extension included). Splitting turns every
// slash into a backslash and drops single-dot steps; parent steps ("..") are
// kept. A text that cannot be split (":x") is kept whole as an unsplit raw
// text. Paths compare as texts without regard to case.
//
// The file-system operations (existence, directory creation and cleaning,
// copy, move, rename, scans) work on the same object. They report failure by
// their result and leave the message in the error text (GetError). The
// host's form of a path is made in one place only, CHostFileSystem.
//
// Paths are saved on the object stream as their full text.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"

#include <initializer_list>

#include <cstdint>

class CStdPath;

// One entry of the sort array of SortPaths: a key and the index of a path.
struct CStdSortEntry
{
    int key = 0;
    int index = 0;
};

using CStdPathArray = CStdArray<CStdPath>;

class CStdPath : public CStdSerializableObject
{
public:
    // Kinds of path.
    enum : int
    {
        KIND_UNSPLITTABLE = 0,   // only while a text that cannot be split is parsed
        KIND_ORDINARY = 1,       // with or without drive, rooted or relative
        KIND_NETWORK = 2         // starts with two separators
    };

    // Scan flags and sort modes of ScanDir.
    enum : int
    {
        SCAN_FILES = 1,
        SCAN_DIRS = 2,
        SCAN_ALL = 3
    };
    enum : int
    {
        SORT_NONE = 0,
        SORT_DEEPEST_FIRST = 1
    };

    // --- construction -----------------------------------------------------------
    CStdPath();
    CStdPath(const char* text);
    CStdPath(const CStdString& text);
    // With isDirectory set a last name without trailing separator is taken
    // as a directory level ("C:\out" names the folder out).
    CStdPath(const char* text, bool isDirectory);
    CStdPath(const CStdString& text, bool isDirectory);
    CStdPath(const CStdPath& other);
    CStdPath(CStdPath&& other) noexcept;
    CStdPath& operator=(const CStdPath& other);
    CStdPath& operator=(CStdPath&& other) noexcept;
    ~CStdPath() override;

    bool AssignText(const CStdString& text);
    bool SetPath(const CStdString& text);
    void Init();
    void Clear();
    void SetRaw(const CStdString& text);
    bool Parse(const CStdString& text);
    bool Reparse();

    // --- object stream: the full text as one string ---------------------------------
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

    // --- texts and parts --------------------------------------------------------------
    CStdString GetPath() const;
    CStdString GetFullPath() const { return GetPath(); }
    CStdString AsString() const { return GetPath(); }
    CStdString GetPathForFormat() const;
    // The host's form of the path for a message a user reads
    // ("/tmp/x/a.cbl" for "\tmp\x\a.cbl"), without looking names up; the
    // program's form when the path has no host form (an unmapped drive).
    CStdString GetHostText() const;
    CStdString GetDrive() const { return m_strDrive; }
    CStdString GetDirPart() const { return m_strDir; }
    CStdString GetFileName() const { return m_strFileName; }
    CStdString GetError() const { return m_strError; }
    CStdString GetDirectory() const { return m_strDrive + m_strDir; }
    CStdString GetTitle() const;
    CStdString GetExtension(bool withDot = false) const;
    CStdString GetDirName(int level = 0) const;

    int GetDirDepth() const { return CountSeparators(m_strDir); }
    int GetPathKind() const noexcept { return m_nKind; }
    bool IsCaseSensitive() const noexcept { return m_bCaseSensitive; }
    bool IsSplit() const noexcept { return m_bSplit; }
    int CountParentSteps() const;

    // --- tests ------------------------------------------------------------------------
    bool IsEmpty() const noexcept;
    bool IsDirPath() const noexcept { return m_bSplit && m_strFileName.IsEmpty() && !m_strDir.IsEmpty(); }
    bool IsFilePath() const noexcept { return m_bSplit && !m_strFileName.IsEmpty(); }
    bool IsRooted() const;
    bool IsDriveEmpty() const noexcept { return m_strDrive.IsEmpty(); }
    bool IsDirPartEmpty() const noexcept { return m_strDir.IsEmpty(); }
    bool IsFileNameEmpty() const noexcept { return m_strFileName.IsEmpty(); }
    bool IsDirectoryEmpty() const noexcept { return m_strDrive.IsEmpty() && m_strDir.IsEmpty(); }
    bool IsExtensionEmpty(bool withDot = false) const { return GetExtension(withDot).IsEmpty(); }

    // --- setters (each parses the new full text and returns Parse's result) -------------
    bool SetDrive(const CStdString& text);
    bool SetDir(const CStdString& text);
    bool SetFileName(const CStdString& text);
    bool SetTitle(const CStdString& text);
    bool SetExtension(const CStdString& ext, bool onlyIfMissing = false);
    bool MakeDirPath();

    // --- changes without parsing ----------------------------------------------------------
    void AddDir(const CStdString& name);
    int RemoveLeadingDirs(int n);
    int RemoveTrailingDirs(int n);
    void PrependParentSteps(int n);
    void ClearError() { m_strError.Empty(); }

    // --- joining and relating ------------------------------------------------------------
    bool AppendPath(const CStdPath& other);
    bool Append(const CStdPath& other) { return AppendPath(other); }
    bool AppendText(const CStdString& text);
    bool AppendText(const char* text);
    bool MakeAbsolute(const CStdPath& base);
    bool MakeRelative(const CStdPath& base);
    bool SetToCurrentDir();

    // --- comparison (Compare or CompareNoCase of the full texts by the case flag) ----------
    bool IsEqual(const CStdPath& other) const { return Compare(other) == 0; }
    int Compare(const CStdPath& other) const;
    bool operator<(const CStdPath& other) const { return Compare(other) < 0; }
    bool operator<=(const CStdPath& other) const { return Compare(other) <= 0; }
    bool operator>(const CStdPath& other) const { return Compare(other) > 0; }
    bool operator>=(const CStdPath& other) const { return Compare(other) >= 0; }

    // --- separator-aware text helpers ---------------------------------------------------------
    void NormalizeSeparators(CStdString& text) const;
    int FindSeparator(const CStdString& text, int start) const;
    int FindLastSeparator(const CStdString& text, int start) const;
    int ReverseFindSeparator(const CStdString& text, int n) const;
    int CountSeparators(const CStdString& text) const;
    CStdString GetFirstSegment(const CStdString& text) const;
    int FindLastDot(const CStdString& text) const;
    CStdString WithTrailingSeparator(const CStdString& text) const;
    void RemoveDotSteps(CStdString& text) const;
    int RemoveLeadingLevels(CStdString& text, int n) const;
    int RemoveTrailingLevels(CStdString& text, int n) const;
    void PrependParentStepsTo(CStdString& text, int n) const;
    int CountCommonLevels(const CStdString& a, const CStdString& b, int max) const;
    static void ReplaceRange(CStdString& text, int pos, int count, const CStdString& newText);

    // --- file-system operations ------------------------------------------------------------------
    bool Exists() const;
    // The place the path names as the file system sees it (host form, case,
    // "." and ".." steps and symbolic links resolved), so that two spellings
    // of one folder give one text; empty when the path has no host form.
    CStdString ResolvePlace() const;
    bool CreateDir(bool failIfExists = false);
    bool RemoveFile();
    bool DeleteDir(bool clean);
    static bool DeleteDirText(const CStdString& text, CStdString& error);
    bool Delete();
    // Empties the directory (files only, or everything). A file directly in
    // the directory whose name is one of keepNames stays (names compared
    // without regard to case).
    bool CleanDir(bool filesOnly, std::initializer_list<const char*> keepNames);
    bool CleanDir(bool filesOnly, const char* keepName = nullptr) { return CleanDir(filesOnly, {keepName}); }
    bool CleanDirContents(CStdString& error, bool filesOnly, std::initializer_list<const char*> keepNames = {});
    bool CopyTo(CStdPath& destination, bool failIfExists = false);
    bool CopyTo(const CStdString& destination, bool failIfExists = false);
    bool CopyTo(const char* destination, bool failIfExists = false)
    {
        return CopyTo(CStdString(destination), failIfExists);
    }
    bool MoveTo(const CStdPath& destination);
    bool MoveTo(const CStdString& destination) { return MoveTo(CStdPath(destination)); }
    bool MoveTo(const char* destination) { return MoveTo(CStdPath(destination)); }
    bool RenameFile(const CStdString& newName);
    bool RenameDir(const CStdString& newName);
    bool MakeWritable();
    int64_t GetFileLength();
    bool SetModulePath();
    bool ChangeCurrentDir();
    bool ScanDir(CStdPathArray& items, const CStdString& pattern, int flags = SCAN_FILES, bool recursive = false,
                 int sortMode = SORT_NONE);
    static void SortPaths(CStdPathArray& items, int mode);
    static CStdString GetLastErrorText();
    // "Paths amount: %i" and one "[%i] = '%s'" line per path, for a
    // debugger (standard error). Kept for the class's interface; the program
    // itself does not call it.
    static void DebugPrintPaths(const CStdPathArray& items);

private:
    bool IsSeparator(char ch) const noexcept;
    // Reads the path again from the given parts; an unsplit path is read
    // again from its raw text instead, as the setters cannot split it.
    bool ParseParts(const CStdString& drive, const CStdString& dir, const CStdString& fileName);
    bool ScanOne(const CStdPath& dir, CStdPathArray& items, const CStdPath& pattern, int flags, bool recursive);
    // The base directory of MakeAbsolute and MakeRelative; false when refused.
    static bool GetBaseDir(const CStdPath& base, CStdPath& dir);

    bool m_bCaseSensitive = false; // no operation of the program sets it
    bool m_bSplit = true;          // false: the path is the raw text
    CStdString m_strDrive;
    CStdString m_strDir;
    CStdString m_strSeparator; // the main separator, "\"
    CStdString m_strFileName;
    CStdString m_strRaw;            // text of an unsplit path
    CStdString m_strError;          // message of the last failed file-system operation
    CStdString m_strSeparators;     // bytes that count as separators: "\/"
    int m_nKind = KIND_ORDINARY;
};

// A copy of the left path with the right side joined (AppendPath).
CStdPath operator+(const CStdPath& left, const CStdPath& right);
CStdPath operator+(const CStdPath& left, const CStdString& right);
CStdPath operator+(const CStdPath& left, const char* right);
