// CStdTextFile: whole-file text reading and writing.
//
// A file is read with one call into one string and written with one call
// from one string, replacing it or appending to it; a stream kept open by
// Open serves writers that produce a file piece by piece. The text is never
// converted between code pages, and a byte-order mark at the start of a
// file is refused unless the caller allows it.
//
// Line ends: text mode reads LF and CRLF files alike and gives the text with
// LF line ends; a 0x1A at the very end of a file (an old end-of-file mark) is
// dropped. A NUL byte becomes a blank as in binary mode and a 0x1A inside
// the file is kept; both are reported as a warning, so that nothing after
// them is lost silently. Writing writes the text as it is (LF line ends in
// either mode). A whole-file write replaces its target only once the new
// content is complete.
//
// Lines end at a line feed, which belongs to no line; a final line feed
// starts no further line, and an empty text has no lines.
//
// Whole-file reads take regular files only, of at most MAX_READ_SIZE bytes: a
// directory, a device (/dev/zero) or a pipe is refused with a message naming
// the file, before anything is read.
//
// Failures are reported by the result; the message stays in the error text.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

#include <cstdio>

class CStdTextFile
{
public:
    // Mode codes of Open.
    enum : int
    {
        MODE_APPEND = 0,            // "a"
        MODE_APPEND_READ = 1,       // "a+"
        MODE_READ = 2,              // "r"
        MODE_READ_WRITE = 3,        // "r+"
        MODE_WRITE = 6,             // "w"
        MODE_WRITE_READ = 4         // "w+" (any other value too)
    };

    // The most bytes a whole-file read takes. Text positions are int, and the
    // largest sources and listings the system reads are some tens of MB; a
    // larger file is refused before it is read rather than allowed to take
    // memory without bound.
    static constexpr long long MAX_READ_SIZE = 512LL << 20;

    CStdTextFile();
    CStdTextFile(const CStdTextFile&) = default;
    CStdTextFile& operator=(const CStdTextFile&) = default;
    // Does not close an open stream: closing is the caller's task.
    virtual ~CStdTextFile();

    // Back to a new object; an open stream is forgotten, not closed.
    void Reset();

    const CStdString& GetText() const noexcept { return m_strText; }
    void SetText(const CStdString& text);
    // Takes the text without copying it.
    void SetText(CStdString&& text);
    // Hands the text over without copying it; the file's text is empty after.
    CStdString TakeText();
    void ClearText();
    CStdString GetError() const { return m_strError; }
    // Where the first NUL byte of the file the last Read took stands in its
    // text (read as a blank), -1 when it had none: a reader that takes only
    // text files refuses such a file.
    int GetFirstNulPosition() const noexcept { return m_iFirstNul; }
    void ClearError() { m_strError.Empty(); }
    static CStdString GetLastErrorText();

    int GetLineCount();
    // Line n without its line feed; n outside the lines raises
    // CInvalidArgException.
    CStdString GetLine(int n);
    // The line whose bytes hold position pos (a line feed counts to the line
    // it ends); -1 outside the text or without lines.
    int LineOfPosition(int pos);
    void IndexLines();

    static bool HasBom(const char* text);
    static bool HasBom(const char* data, int length);

    // --- whole files ----------------------------------------------------------
    bool Read(const CStdPath& path, bool binary = false, bool allowBom = true);
    bool ReadFile(const CStdString& path, bool binary = false, bool allowBom = true);
    bool Write(const CStdPath& path, bool binary = false, bool createDir = false, bool append = false);
    bool WriteFile(const CStdString& path, bool binary = false, bool createDir = false, bool append = false);
    bool Append(const CStdPath& path, bool binary = false, bool createDir = false);
    bool AppendFile(const CStdString& path, bool binary = false, bool createDir = false);

    // --- open stream ----------------------------------------------------------
    bool Open(const CStdPath& path, int mode, bool binary = false, bool createDir = false);
    bool WriteString(const CStdString& text);
    bool ReadStream(CStdString& text);
    bool Flush();
    bool Close();
    bool IsOpen() const noexcept { return m_pStream != nullptr; }
    // True when the open file no longer has a name (it was removed, or its
    // folder was, since it was opened): what is written to it is lost.
    bool IsOpenFileRemoved() const;

private:
    // Turns the bytes read into the program's text (see the class comment);
    // path names the file in warnings. Returns where the first NUL byte
    // stands in the text, -1 when there is none.
    static int ConvertRead(std::string& data, bool binary, const CStdString& path);

    bool m_bIndexStale = true;
    CStdString m_strText;
    CStdString m_strError;
    CStdArray<int> m_lineStarts;
    CStdArray<int> m_lineLengths;
    std::FILE* m_pStream = nullptr;
    bool m_bStreamBinary = false;
    int m_iFirstNul = -1;
};
