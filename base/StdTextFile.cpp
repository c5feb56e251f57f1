#include "base/StdTextFile.h"

#include "platform/HostFileSystem.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's text for an errno value; it also becomes the last error of
// the thread, so that GetLastErrorText tells the same.
CStdString Reason(int code)
{
    CHostFileSystem::SetLastError(code);
    return CStdString(CHostFileSystem::ErrorText(code));
}

CStdString LastReason()
{
    return CStdString(CHostFileSystem::GetLastErrorText());
}

// Length of an open file, -1 when it has none (a pipe, for example).
long long FileLength(std::FILE* file)
{
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

// Reads up to length + 1 bytes (a file without a length: everything, up to
// CStdTextFile::MAX_READ_SIZE) into data. False when the stream did not reach
// its end; code then holds the reason (0: the file grew while it was read).
bool ReadAll(std::FILE* file, long long length, std::string& data, int& code)
{
    code = 0;
    if (length >= 0)
    {
        data.resize(static_cast<size_t>(length) + 1);
        const size_t got = std::fread(data.data(), 1, data.size(), file);
        data.resize(got);
    }
    else
    {
        char buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        {
            data.append(buffer, got);
            if (static_cast<long long>(data.size()) > CStdTextFile::MAX_READ_SIZE)
            {
                code = EFBIG;
                return false;
            }
        }
    }
    if (std::feof(file))
        return true;
    code = std::ferror(file) ? errno : 0;
    return false;
}

// Reads an open regular file of the given length into data: up to length + 1
// bytes, the one more telling whether the file grew. False when the file did
// not end there; code then holds the reason (0: it grew while it was read).
bool ReadWholeFile(int fd, long long length, std::string& data, int& code)
{
    code = 0;
    data.resize(static_cast<size_t>(length) + 1);
    size_t got = 0;
    while (got < data.size())
    {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            code = errno;
            data.resize(got);
            return false;
        }
        if (n == 0)
        {
            data.resize(got);
            return true;
        }
        got += static_cast<size_t>(n);
    }
    return false;
}

// Why a file is not read as a text: the last error, or the kind of a file
// that is no regular file. Devices and pipes never end (/dev/zero) or wait
// for a writer (a FIFO).
CStdString RefusalReason(CHostFileSystem::ReadRefusal refusal)
{
    using Refusal = CHostFileSystem::ReadRefusal;
    switch (refusal)
    {
    case Refusal::Directory:
        return Reason(EISDIR);
    case Refusal::Pipe:
        return CStdString("it is a pipe (FIFO), not a regular file");
    case Refusal::Device:
        return CStdString("it is a device, not a regular file");
    case Refusal::Socket:
        return CStdString("it is a socket, not a regular file");
    case Refusal::OtherKind:
        return CStdString("it is not a regular file");
    case Refusal::None:
    case Refusal::NotExamined:
        break;
    }
    return LastReason();
}

// Opens a regular file for reading and gives its descriptor and length (-1
// on failure). Anything else is refused before a byte is read: the open does
// not wait (O_NONBLOCK) for the writer of a FIFO, and the kind is taken from
// the open descriptor, so the file cannot be swapped between the test and
// the read. The file is read through the descriptor, not a stdio stream:
// opening and closing a stream takes the process-wide lock of the stream
// list, which the workers reading files side by side would contend for.
int OpenRegularFile(const CStdString& name, long long& length, CStdString& reason)
{
    length = -1;
    int64_t size = -1;
    CHostFileSystem::ReadRefusal refusal = CHostFileSystem::ReadRefusal::None;
    const int fd = CHostFileSystem::OpenForReading(name, size, refusal);
    if (fd < 0)
    {
        reason = RefusalReason(refusal);
        return -1;
    }
    reason.Empty();
    length = static_cast<long long>(size);
    return fd;
}

CStdString ReadFailureReason(int code)
{
    if (code != 0)
        return Reason(code);
    return CStdString("the file changed while it was read");
}

} // namespace

CStdTextFile::CStdTextFile() = default;

CStdTextFile::~CStdTextFile() = default;

void CStdTextFile::Reset()
{
    m_bIndexStale = true;
    m_strText.Empty();
    m_strError.Empty();
    m_lineStarts.RemoveAll();
    m_lineLengths.RemoveAll();
    m_pStream = nullptr;
    m_bStreamBinary = false;
    m_iFirstNul = -1;
}

void CStdTextFile::SetText(const CStdString& text)
{
    m_strText = text;
    m_bIndexStale = true;
}

void CStdTextFile::SetText(CStdString&& text)
{
    m_strText = std::move(text);
    m_bIndexStale = true;
}

CStdString CStdTextFile::TakeText()
{
    CStdString text = std::move(m_strText);
    m_strText.Empty();
    m_bIndexStale = true;
    return text;
}

void CStdTextFile::ClearText()
{
    m_strText.Empty();
    m_bIndexStale = true;
}

CStdString CStdTextFile::GetLastErrorText()
{
    return LastReason();
}

// --- lines ---------------------------------------------------------------------------

void CStdTextFile::IndexLines()
{
    m_lineStarts.RemoveAll();
    m_lineLengths.RemoveAll();
    const std::string& text = m_strText.Str();
    const int length = static_cast<int>(text.size());
    if (length == 0)
        return;
    const int feeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const int lines = text.back() == '\n' ? feeds : feeds + 1;
    m_lineStarts.SetSize(lines);
    m_lineLengths.SetSize(lines);
    int line = 0;
    int start = 0;
    for (int i = 0; i < length - 1; ++i)
    {
        if (text[static_cast<size_t>(i)] == '\n')
        {
            m_lineStarts[line] = start;
            m_lineLengths[line] = i - start;
            ++line;
            start = i + 1;
        }
    }
    m_lineStarts[line] = start;
    m_lineLengths[line] = (text.back() == '\n' ? length - 1 : length) - start;
    m_bIndexStale = false;
}

int CStdTextFile::GetLineCount()
{
    if (m_bIndexStale)
        IndexLines();
    return m_lineStarts.GetSize();
}

CStdString CStdTextFile::GetLine(int n)
{
    if (m_bIndexStale)
        IndexLines();
    if (n < 0 || n >= m_lineStarts.GetSize())
        throw CInvalidArgException();
    return m_strText.Mid(m_lineStarts[n], m_lineLengths[n]);
}

int CStdTextFile::LineOfPosition(int pos)
{
    if (m_bIndexStale)
        IndexLines();
    const int count = m_lineStarts.GetSize();
    if (pos < 0 || pos >= m_strText.GetLength() || count == 0)
        return -1;
    // The last line that starts at or before pos.
    const int* begin = m_lineStarts.GetData();
    const int* found = std::upper_bound(begin, begin + count, pos);
    return static_cast<int>(found - begin) - 1;
}

bool CStdTextFile::HasBom(const char* text)
{
    if (text == nullptr)
        return false;
    size_t length = 0;
    while (length < 3 && text[length] != '\0')
        ++length;
    return HasBom(text, static_cast<int>(length));
}

bool CStdTextFile::HasBom(const char* data, int length)
{
    if (data == nullptr)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return true;
    return length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

// --- conversion of what was read -------------------------------------------------------

int CStdTextFile::ConvertRead(std::string& data, bool binary, const CStdString& path)
{
    // Both passes jump from one byte of interest to the next (most texts
    // have no NUL, and LF texts no CR).
    int nulCount = 0;
    char* const p = data.data();
    const size_t n = data.size();
    const char* const firstNul = static_cast<const char*>(std::memchr(p, '\0', n));
    int firstNulPosition = -1;
    if (firstNul != nullptr)
    {
        // Its place in the text: every CR LF pair before it loses its CR.
        size_t position = static_cast<size_t>(firstNul - p);
        for (const char* r = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(firstNul - p)));
             r != nullptr;
             r = static_cast<const char*>(std::memchr(r + 1, '\r', static_cast<size_t>(firstNul - (r + 1)))))
            position -= r + 1 < p + n && r[1] == '\n' ? 1 : 0;
        firstNulPosition = static_cast<int>(position);
    }
    for (char* z = static_cast<char*>(std::memchr(p, '\0', n)); z != nullptr;
         z = static_cast<char*>(std::memchr(z + 1, '\0', static_cast<size_t>(p + n - (z + 1)))))
    {
        *z = ' ';
        ++nulCount;
    }
    // CR LF pairs become LF; a CR on its own stays.
    const char* firstCr = static_cast<const char*>(std::memchr(p, '\r', n));
    size_t out = firstCr == nullptr ? n : static_cast<size_t>(firstCr - p);
    for (size_t i = out; i < n;)
    {
        // data[i] is a CR: dropped before a LF, else kept.
        if (i + 1 >= n || p[i + 1] != '\n')
            p[out++] = '\r';
        ++i;
        const char* next = static_cast<const char*>(std::memchr(p + i, '\r', n - i));
        const size_t stop = next == nullptr ? n : static_cast<size_t>(next - p);
        std::memmove(p + out, p + i, stop - i);
        out += stop - i;
        i = stop;
    }
    data.resize(out);
    if (binary)
        return firstNulPosition;

    // Text mode: an end-of-file mark at the very end is dropped; one inside
    // the text is kept, together with everything after it.
    while (!data.empty() && data.back() == '\x1A')
        data.pop_back();
    const bool innerEof = data.find('\x1A') != std::string::npos;
    const char* name = path.IsEmpty() ? "(stream)" : path.GetString();
    if (nulCount > 0)
    {
        CStdString note;
        note.Format("File '%s' contains %d NUL byte(s); they were read as blanks.", name, nulCount);
        CHostFileSystem::Note(2, note);
    }
    if (innerEof)
    {
        CStdString note;
        note.Format("File '%s' contains an end-of-file mark (0x1A) before its end; the text after it was kept.", name);
        CHostFileSystem::Note(2, note);
    }
    return firstNulPosition;
}

// --- whole files ------------------------------------------------------------------------

bool CStdTextFile::Read(const CStdPath& path, bool binary, bool allowBom)
{
    m_iFirstNul = -1;
    const CStdString name = path.GetPath();
    // Messages show the path as the user's shell writes it.
    const CStdString shown = path.GetHostText();
    if (!path.Exists())
    {
        m_strError.Format("Cannot read file '%s' because it does not exist!", shown.GetString());
        return false;
    }
    long long length = -1;
    CStdString reason;
    const int fd = OpenRegularFile(name, length, reason);
    if (fd < 0)
    {
        ClearText();
        m_strError.Format("Unable to open file '%s' for reading: %s", shown.GetString(), reason.GetString());
        return false;
    }
    if (length > MAX_READ_SIZE)
    {
        ::close(fd);
        ClearText();
        m_strError.Format("Unable to read file '%s': it holds %lld bytes, more than the %lld a text file may have",
                          shown.GetString(), length, MAX_READ_SIZE);
        return false;
    }
    std::string data;
    int code = 0;
    bool complete = false;
    try
    {
        complete = ReadWholeFile(fd, length, data, code);
    }
    catch (const std::bad_alloc&)
    {
        ::close(fd);
        ClearText();
        m_strError = "Could not allocate memory!";
        return false;
    }
    if (!complete)
    {
        m_strError.Format("Failed to read from file '%s': %s", shown.GetString(), ReadFailureReason(code).GetString());
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0)
    {
        m_strError.Format("Failed to close file '%s': %s", shown.GetString(), Reason(errno).GetString());
        return false;
    }
    if (!allowBom && HasBom(data.data(), static_cast<int>(std::min<size_t>(data.size(), 3))))
    {
        m_strError.Format("File starts with BOM '%s'", shown.GetString());
        return false;
    }
    m_iFirstNul = ConvertRead(data, binary, shown);
    m_strText = CStdString(std::move(data));
    m_bIndexStale = true;
    return true;
}

bool CStdTextFile::ReadFile(const CStdString& path, bool binary, bool allowBom)
{
    return Read(CStdPath(path), binary, allowBom);
}

bool CStdTextFile::Write(const CStdPath& path, bool binary, bool createDir, bool append)
{
    (void)binary; // the host writes line feeds as they are in both modes
    const CStdString name = path.GetPath();
    const CStdString shown = path.GetHostText();
    if (createDir)
    {
        CStdPath target(path);
        if (!target.CreateDir(false))
        {
            m_strError = target.GetError();
            return false;
        }
    }
    const char* action = append ? "appending" : "writing";
    const char* verb = append ? "append" : "write";
    const std::string& text = m_strText.Str();

    if (append)
    {
        std::FILE* file = CHostFileSystem::OpenFile(name, binary ? "ab" : "at");
        if (file == nullptr)
        {
            m_strError.Format("Failed to open file '%s' for %s: %s", shown.GetString(), action,
                              LastReason().GetString());
            return false;
        }
        if (!text.empty() && CHostFileSystem::WriteFile(file, text.data(), text.size()) != text.size())
        {
            m_strError.Format("Failed to %s into file '%s': %s", verb, shown.GetString(), Reason(errno).GetString());
            std::fclose(file);
            return false;
        }
        if (std::fclose(file) != 0)
        {
            m_strError.Format("Failed to close file '%s': %s", shown.GetString(), Reason(errno).GetString());
            return false;
        }
        return true;
    }

    // A replaced file is written under a temporary name first, so that a
    // failure leaves the old content in place.
    CHostReplaceFile replace;
    if (name.IsEmpty() || !CHostFileSystem::BeginReplace(name, replace))
    {
        if (name.IsEmpty())
            CHostFileSystem::SetLastError(ENOENT);
        m_strError.Format("Failed to open file '%s' for %s: %s", shown.GetString(), action, LastReason().GetString());
        return false;
    }
    if (!text.empty() && CHostFileSystem::WriteFile(replace.file, text.data(), text.size()) != text.size())
    {
        m_strError.Format("Failed to %s into file '%s': %s", verb, shown.GetString(), Reason(errno).GetString());
        CHostFileSystem::AbortReplace(replace);
        return false;
    }
    if (!CHostFileSystem::CommitReplace(replace))
    {
        m_strError.Format("Failed to close file '%s': %s", shown.GetString(), LastReason().GetString());
        return false;
    }
    return true;
}

bool CStdTextFile::WriteFile(const CStdString& path, bool binary, bool createDir, bool append)
{
    return Write(CStdPath(path), binary, createDir, append);
}

bool CStdTextFile::Append(const CStdPath& path, bool binary, bool createDir)
{
    return Write(path, binary, createDir, true);
}

bool CStdTextFile::AppendFile(const CStdString& path, bool binary, bool createDir)
{
    return Write(CStdPath(path), binary, createDir, true);
}

// --- open stream -----------------------------------------------------------------------------

bool CStdTextFile::Open(const CStdPath& path, int mode, bool binary, bool createDir)
{
    CStdPath target(path);
    m_bStreamBinary = binary;
    m_pStream = nullptr;
    CStdString modeText;
    switch (mode)
    {
    case MODE_APPEND:
        modeText = "a";
        break;
    case MODE_APPEND_READ:
        modeText = "a+";
        break;
    case MODE_READ:
        modeText = "r";
        break;
    case MODE_READ_WRITE:
        modeText = "r+";
        break;
    case MODE_WRITE:
        modeText = "w";
        break;
    default:
        modeText = "w+";
        break;
    }
    modeText += binary ? "b" : "t";
    if (createDir && !target.CreateDir(false))
    {
        m_strError = target.GetError();
        return false;
    }
    const CStdString name = target.GetPath();
    const CStdString shown = target.GetHostText();
    m_pStream = CHostFileSystem::OpenFile(name, modeText);
    if (m_pStream == nullptr)
    {
        m_strError.Format("Failed to open file '%s' with mode %s: %s", shown.GetString(), modeText.GetString(),
                          LastReason().GetString());
        return false;
    }
    return true;
}

bool CStdTextFile::IsOpenFileRemoved() const
{
    struct stat st;
    return m_pStream != nullptr && ::fstat(::fileno(m_pStream), &st) == 0 && st.st_nlink == 0;
}

bool CStdTextFile::WriteString(const CStdString& text)
{
    if (m_pStream == nullptr)
    {
        m_strError = "No file is opened";
        return false;
    }
    if (text.IsEmpty())
        return false;
    const size_t length = static_cast<size_t>(text.GetLength());
    if (CHostFileSystem::WriteFile(m_pStream, text.GetString(), length) == length)
        return true;
    m_strError.Format("Failed to write into file: %s", Reason(errno).GetString());
    // fclose releases the stream even when it fails, so the handle is gone
    // either way.
    const int closed = std::fclose(m_pStream);
    m_pStream = nullptr;
    if (closed != 0)
        m_strError.Format("Failed to close file: %s", Reason(errno).GetString());
    return false;
}

bool CStdTextFile::ReadStream(CStdString& text)
{
    if (m_pStream == nullptr)
    {
        m_strError = "No file is opened!";
        return false;
    }
    std::string data;
    int code = 0;
    bool complete = false;
    try
    {
        complete = ReadAll(m_pStream, FileLength(m_pStream), data, code);
    }
    catch (const std::bad_alloc&)
    {
        m_strError = "Could not allocate memory!";
        return false;
    }
    if (!complete)
    {
        m_strError.Format("Failed to read from file: %s", ReadFailureReason(code).GetString());
        return false;
    }
    ConvertRead(data, m_bStreamBinary, CStdString());
    text = CStdString(std::move(data));
    return true;
}

bool CStdTextFile::Flush()
{
    if (m_pStream == nullptr)
        return false;
    if (std::fflush(m_pStream) != 0)
    {
        m_strError.Format("Failed to flush file: %s", Reason(errno).GetString());
        return false;
    }
    return true;
}

bool CStdTextFile::Close()
{
    if (m_pStream == nullptr)
        return true;
    const int closed = std::fclose(m_pStream);
    // The stream is released even when fclose reports an error.
    m_pStream = nullptr;
    if (closed != 0)
    {
        m_strError.Format("Failed to close file: %s", Reason(errno).GetString());
        return false;
    }
    return true;
}
