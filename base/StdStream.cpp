#include "base/StdStream.h"

#include "base/StdPath.h"

#include "platform/HostFileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kNoFile = "File pointer not set!";
const char* const kNoData = "Data pointer not set!";
const char* const kBadSize = "Incorrect data size!";
const char* const kNoBuffer = "Buffer pointer not set!";
const char* const kNoMemory = "Could not allocate memory!";
const char* const kWriteFailed = "Could not write data!";
const char* const kCloseFailed = "Could not close file!";
const char* const kNoMoreData = "Could not read data!";
const char* const kShortElement = "Could not read element!";

// The one place where the stream meets the file system: program paths
// (drives, backslashes, names in any case) go through the host file layer.
// Reading takes regular files only: a pipe would wait for its writer (the
// open does not wait, O_NONBLOCK) and a device would never end. bNotRegular
// tells such a refusal from a failed open.
std::FILE* OpenStdioFile(const char* path, bool bWrite, bool& bNotRegular)
{
    bNotRegular = false;
    if (bWrite)
        return CHostFileSystem::OpenFile(path, "wb");
    int64_t size = -1;
    CHostFileSystem::ReadRefusal refusal = CHostFileSystem::ReadRefusal::None;
    const int fd = CHostFileSystem::OpenForReading(path, size, refusal);
    if (fd < 0)
    {
        bNotRegular = refusal != CHostFileSystem::ReadRefusal::None;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr)
        ::close(fd);
    return file;
}

// The serializer's own buffer is the only one: stdio passes whole blocks
// straight through, and a failed write shows at once rather than at a
// later flush that has already dropped the data.
void Unbuffer(std::FILE* file)
{
    std::setvbuf(file, nullptr, _IONBF, 0);
}

// Size of an open regular file, -1 for anything else.
long long RegularFileSize(std::FILE* file)
{
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

// Closes the descriptor of a file that a save replaced, the last reference
// to it: a large file on a detached thread, so that the kernel frees it
// while the program goes on.
void ReleaseReplacedFile(int fd)
{
    constexpr long long kLargeFile = 4LL << 20;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<long long>(st.st_size) >= kLargeFile)
    {
        try
        {
            std::thread([fd] { ::close(fd); }).detach();
            return;
        }
        catch (const std::system_error&)
        {
        }
    }
    ::close(fd);
}

} // namespace

// --- CStdSerializableObject ----------------------------------------------------

// Every element, link and object of a model is one of these: no more than
// its table of functions.
static_assert(sizeof(CStdSerializableObject) == sizeof(void*));

CStdSerializableObject::~CStdSerializableObject() = default;

SStdObjectIdentity CStdSerializableObject::GetIdentity() const
{
    return {};
}

CStdString CStdSerializableObject::GetObjectName() const
{
    const SStdObjectIdentity identity = GetIdentity();
    return CStdString(identity.pszName != nullptr ? identity.pszName : "");
}

bool CStdSerializableObject::HasHeader() const
{
    const SStdObjectIdentity identity = GetIdentity();
    return identity.pszName != nullptr && *identity.pszName != '\0' && identity.nVersion != -1;
}

// --- CStdSerializer: file ----------------------------------------------------------

struct CStdSerializer::SAsyncIo
{
    std::thread thread;           // the transfer under way, if joinable
    char* pOther = nullptr;       // the second buffer (BUFFER_SIZE): in transfer while the thread runs
    bool bWrite = false;          // what the thread does
    bool bReadAhead = false;      // a read ahead waits to be taken
    bool bSynchronous = false;    // writes stay on the caller's thread (not a regular file)
    std::size_t nRequested = 0;
    std::size_t nDone = 0; // bytes the thread moved
    int nError = 0;        // errno of a write that moved less
};

namespace {

// A buffer from the heap, with no advice of its own on its pages. Huge pages
// asked for on the buffer alone cost more than they saved: where the system
// has no free huge page at hand, the first touch of each waits for the
// kernel to make one (tens of milliseconds for a 4 MB workspace file, on the
// file's thread). The heap's own range may be backed by huge pages (see
// platform/HostMemory.h); there the buffer takes the pages the heap has.
char* AllocateBuffer(std::size_t size)
{
    return static_cast<char*>(std::malloc(size));
}

// One second buffer kept for the next large file of the process: taking a
// fresh one each time would have the allocator hand the pages back and the
// next file fault them in again, 2,442 pages a buffer.
std::mutex g_spareLock;
char* g_pSpare = nullptr;

char* TakeSpareBuffer()
{
    {
        const std::lock_guard<std::mutex> lock(g_spareLock);
        if (g_pSpare != nullptr)
        {
            char* const p = g_pSpare;
            g_pSpare = nullptr;
            return p;
        }
    }
    return AllocateBuffer(CStdSerializer::BUFFER_SIZE);
}

void GiveBackSpareBuffer(char* p)
{
    if (p == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock(g_spareLock);
        if (g_pSpare == nullptr)
        {
            g_pSpare = p;
            return;
        }
    }
    std::free(p);
}

// The write buffer of a thread's last save, kept for its next one: a
// program saves file after file, and a buffer taken afresh each time costs
// its pages again (faulted in and cleared by the kernel) and its growth
// from the first size. A thread keeps one buffer, the larger one, of at
// most BUFFER_SIZE bytes.
struct SKeptBuffer
{
    char* p = nullptr;
    std::size_t size = 0;
    SKeptBuffer() = default;
    SKeptBuffer(const SKeptBuffer&) = delete;
    SKeptBuffer& operator=(const SKeptBuffer&) = delete;
    ~SKeptBuffer() { std::free(p); }
};
thread_local SKeptBuffer t_kept;

// The kept buffer (its size in `size`), or null when the thread has none.
char* TakeKeptBuffer(std::size_t& size)
{
    char* const p = t_kept.p;
    size = t_kept.size;
    t_kept.p = nullptr;
    t_kept.size = 0;
    return p;
}

void KeepBuffer(char* p, std::size_t size)
{
    if (p == nullptr)
        return;
    if (size > static_cast<std::size_t>(CStdSerializer::BUFFER_SIZE) || (t_kept.p != nullptr && t_kept.size >= size))
    {
        std::free(p);
        return;
    }
    std::free(t_kept.p);
    t_kept.p = p;
    t_kept.size = size;
}

} // namespace

void CStdSerializer::FreeBuffer()
{
    if (m_bWrite)
        KeepBuffer(m_pBuffer, static_cast<std::size_t>(m_pBufferEnd - m_pBuffer));
    else
        std::free(m_pBuffer);
    m_pBuffer = m_pCursor = m_pBufferEnd = nullptr;
    SetLimits();
}

bool CStdSerializer::WaitAsync()
{
    if (m_pAsync == nullptr || !m_pAsync->thread.joinable())
        return true;
    m_pAsync->thread.join();
    if (m_pAsync->bWrite && m_pAsync->nDone != m_pAsync->nRequested)
    {
        m_bDataLost = true;
        m_nSystemError = m_pAsync->nError;
        return SetError(kWriteFailed);
    }
    return true;
}

CStdSerializer::SAsyncIo* CStdSerializer::AsyncIo()
{
    if (m_pAsync == nullptr)
    {
        m_pAsync = new (std::nothrow) SAsyncIo;
        if (m_pAsync == nullptr)
            return nullptr;
        // A device or pipe takes its blocks here, so that a refusal shows
        // at the write that met it.
        m_pAsync->bSynchronous = m_bWrite && RegularFileSize(m_pFile) < 0;
    }
    if (m_pAsync->bSynchronous)
        return nullptr;
    if (m_pAsync->pOther == nullptr)
        m_pAsync->pOther = TakeSpareBuffer();
    return m_pAsync->pOther != nullptr ? m_pAsync : nullptr;
}

bool CStdSerializer::LaunchIo(bool bWrite, char* p, std::size_t n)
{
    SAsyncIo* const io = m_pAsync;
    std::FILE* const file = m_pFile;
    io->bWrite = bWrite;
    io->nRequested = n;
    io->nDone = 0;
    io->nError = 0;
    try
    {
        io->thread = std::thread([io, file, bWrite, p, n] {
            io->nDone = bWrite ? CHostFileSystem::WriteFile(file, p, n) : std::fread(p, 1, n, file);
            if (bWrite && io->nDone != n)
                io->nError = errno;
        });
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

bool CStdSerializer::StartAsyncWrite()
{
    // Both buffers have the full size (SetUpBuffer, TakeSpareBuffer): they
    // trade places.
    const std::size_t capacity = static_cast<std::size_t>(m_pBufferEnd - m_pBuffer);
    char* const full = m_pBuffer;
    if (AsyncIo() == nullptr || !LaunchIo(true, full, static_cast<std::size_t>(m_pCursor - m_pBuffer)))
        return false;
    m_pBuffer = m_pAsync->pOther;
    m_pAsync->pOther = full;
    m_pBufferEnd = m_pBuffer + capacity;
    m_pCursor = m_pBuffer;
    SetLimits();
    return true;
}

void CStdSerializer::StartReadAhead(std::size_t count)
{
    // The two buffers trade places, so both have the full size: the first
    // has it for a file larger than that, and no fill is larger.
    if (m_nFileSize <= BUFFER_SIZE || AsyncIo() == nullptr)
        return;
    if (LaunchIo(false, m_pAsync->pOther, count))
        m_pAsync->bReadAhead = true;
}

std::size_t CStdSerializer::ReadAheadBytes()
{
    if (m_pAsync == nullptr || !m_pAsync->bReadAhead)
        return 0;
    WaitAsync();
    m_pAsync->bReadAhead = false;
    return m_pAsync->nDone;
}

void CStdSerializer::TakeReadAhead()
{
    char* const spent = m_pBuffer;
    m_pBuffer = m_pAsync->pOther;
    m_pAsync->pOther = spent;
}

void CStdSerializer::ReleaseAsync()
{
    if (m_pAsync == nullptr)
        return;
    if (m_pAsync->thread.joinable())
        m_pAsync->thread.join();
    GiveBackSpareBuffer(m_pAsync->pOther);
    delete m_pAsync;
    m_pAsync = nullptr;
}

CStdSerializer::~CStdSerializer()
{
    CloseQuietly();
    m_bWrite = false;
    m_strError.Empty();
}

bool CStdSerializer::SetError(const char* text)
{
    m_strError = text;
    return false;
}

// Closes whatever is open; the error text stays as it was.
void CStdSerializer::CloseQuietly()
{
    if (m_pFile != nullptr)
    {
        const CStdString error = m_strError;
        Close();
        m_strError = error;
    }
    // A write buffer that could not be written out is given up here.
    ReleaseAsync();
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    FreeBuffer();
    m_nFileSize = -1;
    m_nFileRead = 0;
    m_bDataLost = false;
}

CStdString CStdSerializer::GetSystemReason() const
{
    return m_nSystemError != 0 ? CStdString(std::strerror(m_nSystemError)) : CStdString();
}

CStdString CStdSerializer::DescribeError(const CStdString& shown) const
{
    CStdString text = CStdString::StdFormat("'%s': %s", shown.GetString(), m_strError.GetString());
    const CStdString reason = GetSystemReason();
    if (!reason.IsEmpty())
        text.AppendFormat(" (%s)", reason.GetString());
    return text;
}

void CStdSerializer::Reset()
{
    CloseQuietly();
    m_bWrite = false;
    m_strError.Empty();
}

bool CStdSerializer::Open(const CStdString& path, bool bWrite)
{
    CloseQuietly();
    m_strError.Empty();
    m_nSystemError = 0;
    m_bWrite = bWrite;

    bool bNotRegular = false;
    const CStdString shown = CStdPath(path).GetHostText();
    m_pFile = OpenStdioFile(path, bWrite, bNotRegular);
    if (m_pFile == nullptr)
    {
        m_strError.Format(bNotRegular ? "Could not open file '%s'! It is not a regular file."
                                      : "Could not open file '%s'!",
                          shown.GetString());
        return false;
    }
    Unbuffer(m_pFile);
    return SetUpBuffer();
}

// Writing: the thread's kept buffer, else one of FIRST_WRITE_SIZE, cursor
// at its start. Reading: a
// buffer of the file's length (at most BUFFER_SIZE), cursor at its end so
// that the first read refills.
bool CStdSerializer::SetUpBuffer()
{
    long long size = m_bWrite ? FIRST_WRITE_SIZE : BUFFER_SIZE;
    m_nFileRead = 0;
    m_nFileSize = -1;
    m_pBuffer = nullptr;
    if (m_bWrite)
    {
        std::size_t kept = 0;
        m_pBuffer = TakeKeptBuffer(kept);
        if (m_pBuffer != nullptr)
            size = static_cast<long long>(kept);
    }
    else
    {
        m_nFileSize = RegularFileSize(m_pFile);
        if (m_nFileSize >= 0 && m_nFileSize < size)
            size = m_nFileSize;
    }
    // An empty file still gets a buffer, of capacity 0.
    if (m_pBuffer == nullptr)
        m_pBuffer = AllocateBuffer(size > 0 ? static_cast<std::size_t>(size) : 1u);
    if (m_pBuffer == nullptr)
        return SetError(kNoMemory);
    m_pBufferEnd = m_pBuffer + size;
    m_pCursor = m_bWrite ? m_pBuffer : m_pBufferEnd;
    SetLimits();
    return true;
}

bool CStdSerializer::GrowWriteBuffer(std::size_t more)
{
    const std::size_t capacity = static_cast<std::size_t>(m_pBufferEnd - m_pBuffer);
    const std::size_t pending = static_cast<std::size_t>(m_pCursor - m_pBuffer);
    constexpr std::size_t kFull = BUFFER_SIZE;
    if (capacity >= kFull)
        return false;
    std::size_t grown = capacity > 0 ? capacity : FIRST_WRITE_SIZE;
    while (grown < pending + more && grown < kFull)
        grown *= 2;
    if (grown > kFull)
        grown = kFull;
    char* const p = AllocateBuffer(grown);
    if (p == nullptr)
        return false;
    std::memcpy(p, m_pBuffer, pending);
    std::free(m_pBuffer);
    m_pBuffer = p;
    m_pCursor = p + pending;
    m_pBufferEnd = p + grown;
    SetLimits();
    return pending + more <= grown;
}

// Writes out the pending bytes. What a failed write did get out is dropped
// from the buffer, so that a retry continues where it stopped.
bool CStdSerializer::FlushBuffer()
{
    const std::size_t pending = static_cast<std::size_t>(m_pCursor - m_pBuffer);
    if (pending > 0)
    {
        const std::size_t written = CHostFileSystem::WriteFile(m_pFile, m_pBuffer, pending);
        if (written != pending)
        {
            m_nSystemError = errno;
            std::memmove(m_pBuffer, m_pBuffer + written, pending - written);
            m_pCursor -= written;
            return SetError(kWriteFailed);
        }
        m_pCursor = m_pBuffer;
    }
    return true;
}

// A block under way first; a failed one only marks the data lost, which
// the caller reports.
bool CStdSerializer::WriteOut()
{
    WaitAsync();
    if (m_bWrite && m_pBuffer != nullptr)
    {
        if (!FlushBuffer())
            return false;
        if (std::fflush(m_pFile) != 0)
        {
            m_nSystemError = errno;
            return SetError(kWriteFailed);
        }
    }
    return true;
}

bool CStdSerializer::Close()
{
    if (m_pFile == nullptr)
        return SetError(kNoFile);
    // Data lost is reported once the file is closed.
    if (!WriteOut())
        return false;
    const bool lost = m_bDataLost;
    m_bDataLost = false;
    ReleaseAsync();
    const int closed = std::fclose(m_pFile);
    m_pFile = nullptr;
    FreeBuffer();
    m_nFileSize = -1;
    m_nFileRead = 0;
    if (closed != 0)
    {
        m_nSystemError = errno;
        return SetError(kCloseFailed);
    }
    // A value that an earlier write failed to deliver is missing from the
    // file, whatever the caller did after that failure.
    if (lost)
        return SetError(kWriteFailed);
    return true;
}

long long CStdSerializer::GetRemaining() const noexcept
{
    if (m_pFile == nullptr || m_bWrite || m_nFileSize < 0)
        return -1;
    const long long rest = m_nFileSize - m_nFileRead;
    return (m_pBufferEnd - m_pCursor) + (rest > 0 ? rest : 0);
}

// --- buffered transfer ---------------------------------------------------------------

bool CStdSerializer::ReadRaw(void* data, int count)
{
    if (m_pFile == nullptr)
        return SetError(kNoFile);
    if (data == nullptr)
        return SetError(kNoData);
    if (count <= 0)
        return SetError(kBadSize);
    if (m_pBuffer == nullptr)
        return SetError(kNoBuffer);
    // A file opened for writing holds nothing to read: the free part of its
    // buffer is no data.
    if (m_bWrite)
        return SetError(kNoMoreData);

    char* dest = static_cast<char*>(data);
    std::size_t rest = static_cast<std::size_t>(count);
    const std::size_t held = static_cast<std::size_t>(m_pBufferEnd - m_pCursor);
    if (held >= rest)
    {
        std::memcpy(dest, m_pCursor, rest);
        m_pCursor += rest;
        return true;
    }
    if (held > 0)
    {
        std::memcpy(dest, m_pCursor, held);
        m_pCursor += held;
        dest += held;
        rest -= held;
    }

    // Refills take the extent of the last fill (the whole buffer at first).
    const std::size_t capacity = static_cast<std::size_t>(m_pBufferEnd - m_pBuffer);
    if (rest > capacity)
    {
        // The bytes read ahead come first, then the rest straight from the
        // file; the buffer stays empty.
        const std::size_t ahead = ReadAheadBytes();
        if (ahead > 0)
        {
            std::memcpy(dest, m_pAsync->pOther, ahead);
            m_nFileRead += static_cast<long long>(ahead);
            dest += ahead;
            rest -= ahead;
        }
        const std::size_t got = std::fread(dest, 1, rest, m_pFile);
        m_nFileRead += static_cast<long long>(got);
        if (got != rest)
            return SetError(kShortElement);
        return true;
    }

    const bool bAhead = m_pAsync != nullptr && m_pAsync->bReadAhead;
    const std::size_t got = bAhead ? ReadAheadBytes() : capacity > 0 ? std::fread(m_pBuffer, 1, capacity, m_pFile) : 0;
    m_nFileRead += static_cast<long long>(got);
    if (got == 0)
        return SetError(kNoMoreData);
    if (bAhead)
        TakeReadAhead();
    m_pCursor = m_pBuffer;
    m_pBufferEnd = m_pBuffer + got;
    SetLimits();
    // A file larger than the buffer: the next block is read while this one
    // is worked on.
    if (got == capacity && m_nFileSize > static_cast<long long>(capacity) && m_nFileRead < m_nFileSize)
        StartReadAhead(got);
    if (got < rest)
        return SetError(kShortElement);
    std::memcpy(dest, m_pCursor, rest);
    m_pCursor += rest;
    return true;
}

bool CStdSerializer::WriteRaw(const void* data, int count)
{
    if (m_pFile == nullptr)
        return SetError(kNoFile);
    if (data == nullptr)
        return SetError(kNoData);
    if (count <= 0)
        return SetError(kBadSize);
    if (m_pBuffer == nullptr)
        return SetError(kNoBuffer);
    if (!m_bWrite)
        return SetError(kWriteFailed);

    const char* src = static_cast<const char*>(data);
    std::size_t rest = static_cast<std::size_t>(count);
    std::size_t room = static_cast<std::size_t>(m_pBufferEnd - m_pCursor);
    if (rest > room)
    {
        GrowWriteBuffer(rest);
        room = static_cast<std::size_t>(m_pBufferEnd - m_pCursor);
    }
    if (rest <= room)
    {
        std::memcpy(m_pCursor, src, rest);
        m_pCursor += rest;
        return true;
    }
    // Fill the buffer to its end and write it as one block, on the I/O
    // thread while the next buffer fills (after the block before it is
    // out), or here when no thread can be had.
    std::memcpy(m_pCursor, src, room);
    m_pCursor += room;
    src += room;
    rest -= room;
    if (!WaitAsync() || (!StartAsyncWrite() && !FlushBuffer()))
    {
        // The rest of this value cannot follow what is still buffered.
        m_bDataLost = true;
        return false;
    }

    const std::size_t capacity = static_cast<std::size_t>(m_pBufferEnd - m_pBuffer);
    if (rest > capacity)
    {
        if (!WaitAsync())
            return false;
        if (CHostFileSystem::WriteFile(m_pFile, src, rest) != rest)
        {
            m_nSystemError = errno;
            m_bDataLost = true;
            return SetError(kWriteFailed);
        }
        return true;
    }
    std::memcpy(m_pCursor, src, rest);
    m_pCursor += rest;
    return true;
}

bool CStdSerializer::CheckAvailable(long long count)
{
    const long long remaining = GetRemaining();
    if (remaining < 0 || count <= remaining)
        return true;
    // The text the transfer itself would give for this read.
    const long long held = m_pBufferEnd - m_pCursor;
    const long long capacity = m_pBufferEnd - m_pBuffer;
    if (count - held <= capacity && m_nFileRead >= m_nFileSize)
        return SetError(kNoMoreData);
    return SetError(kShortElement);
}

bool CStdSerializer::SizeArray(int& size, int count, long long minBytes, int (*setSize)(void*, int), void* array)
{
    // Arrays whose elements have an unknown encoded size, or files of unknown
    // size, are sized in steps, so that the memory taken follows the data
    // that really arrives rather than a stored count.
    constexpr int kFirstStep = 4096;
    int wanted;
    if (minBytes >= 0)
    {
        if (minBytes > 0 && !CheckAvailable(static_cast<long long>(count) * minBytes))
            return false;
        const bool known = minBytes > 0 && GetRemaining() >= 0;
        wanted = known || count <= kFirstStep ? count : kFirstStep;
    }
    else
    {
        wanted = size > count / 2 ? count : size * 2;
    }
    int result;
    try
    {
        result = setSize(array, wanted);
    }
    catch (const std::bad_alloc&)
    {
        result = NStdArrayArray::STDARRAY_NO_MEMORY;
    }
    if (result != NStdArrayArray::STDARRAY_OK)
        return SetError(kNoMemory);
    size = wanted;
    return true;
}

// --- primitives --------------------------------------------------------------------

bool CStdSerializer::ReadBit(unsigned int& word, int bit)
{
    if (bit < 0 || bit > 31)
        return SetError(kBadSize);
    bool set = false;
    if (!ReadChar(set))
        return false;
    if (set)
        word |= 1u << bit;
    else
        word &= ~(1u << bit);
    return true;
}

bool CStdSerializer::ReadStringSlow(CStdString& text)
{
    text.Empty();
    int length = 0;
    if (!ReadInt32(length))
        return false;
    if (length <= 0)
        return true;

    if (!CheckAvailable(length))
        return false;
    try
    {
        if (GetRemaining() >= 0)
        {
            if (!ReadRaw(text.GetBufferSetLength(length), length))
            {
                text.Empty();
                return false;
            }
        }
        else
        {
            // Size unknown (not a regular file): grow with the data.
            constexpr int kPiece = 1 << 24;
            for (int done = 0; done < length;)
            {
                const int piece = length - done < kPiece ? length - done : kPiece;
                char* p = text.GetBufferSetLength(done + piece);
                if (!ReadRaw(p + done, piece))
                {
                    text.Empty();
                    return false;
                }
                done += piece;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory for the text: no message of its own.
        text.Empty();
        return false;
    }
    text.ReleaseBuffer(-1);
    return true;
}

bool CStdSerializer::WriteStringSlow(const CStdString& text)
{
    const int length = text.GetLength();
    if (!WriteInt32(length))
        return false;
    if (length == 0)
        return true;
    return WriteRaw(text.GetString(), length);
}

// --- whole objects ---------------------------------------------------------------------

bool CStdSerializer::Save(CStdSerializableObject& object, const CStdString& path)
{
    CloseQuietly();
    m_bWrite = false;
    m_strError.Empty();
    m_nSystemError = 0;

    // Write beside the file and put it in place at the end, so that a
    // failure leaves the old file as it was. A link at the name is replaced
    // itself, never written through.
    CHostReplaceFile replace;
    if (CHostFileSystem::BeginReplace(path, replace))
    {
        Unbuffer(replace.file);
        m_pFile = replace.file;
        m_bWrite = true;
        if (!SetUpBuffer())
        {
            m_pFile = nullptr;
            CHostFileSystem::AbortReplace(replace);
            CloseQuietly();
            return false;
        }
    }
    else
    {
        // A directory that takes no new file: write the file in place,
        // unless the file has other names (a copy made as a link), which
        // would all change with it.
        replace = CHostReplaceFile();
        if (CHostFileSystem::GetLinkCount(path.GetString()) > 1)
        {
            m_strError.Format("Can't write '%s' in place: the file has other names", path.GetString());
            return false;
        }
        if (!Open(path, true))
            return false;
    }

    bool ok = true;
    if (object.HasHeader())
        ok = WriteString(object.GetObjectName()) && WriteInt32(object.GetObjectVersion());
    if (ok)
        ok = object.Save(*this);
    if (replace.file == nullptr)
    {
        if (!ok || !Close())
        {
            CloseQuietly();
            return false;
        }
        return true;
    }
    // Everything written out, the file handed back to the replacement,
    // which closes it and puts it in place. A failed save only waits for
    // the block under way.
    if (ok)
        ok = WriteOut() && (!m_bDataLost || SetError(kWriteFailed));
    else
        WaitAsync();
    m_pFile = nullptr;
    CloseQuietly();
    if (!ok)
    {
        CHostFileSystem::AbortReplace(replace);
        return false;
    }
    // The file replaced is released after the rename, and a large one on a
    // thread of its own: freeing its cached pages and disk blocks takes as
    // long as writing a good part of it again, and the save is complete
    // without waiting for that.
    const int replaced =
        replace.tempPath.empty() ? -1 : ::open(replace.targetPath.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (!CHostFileSystem::CommitReplace(replace))
    {
        if (replaced >= 0)
            ::close(replaced);
        m_strError.Format("Could not replace file '%s': %s!", path.GetString(),
                          CHostFileSystem::GetLastErrorText().c_str());
        return false;
    }
    if (replaced >= 0)
        ReleaseReplacedFile(replaced);
    return true;
}

namespace {

bool IsPlainName(const CStdString& name)
{
    for (const char ch : name.View())
    {
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        const bool digit = ch >= '0' && ch <= '9';
        if (!letter && !digit)
            return false;
    }
    return true;
}

} // namespace

bool CStdSerializer::Load(CStdSerializableObject& object, const CStdString& path)
{
    CloseQuietly();
    m_bWrite = false;
    m_strError.Empty();

    if (!Open(path, false))
        return false;

    if (object.HasHeader())
    {
        CStdString name;
        if (!ReadString(name))
            name.Empty();
        int version = 0;
        const bool versionRead = ReadInt32(version);
        if (!IsPlainName(name))
            name.Empty();
        if (name != object.GetObjectName())
        {
            m_strError.Format("Wrong object '%s' (expected '%s')!", name.IsEmpty() ? "<empty>" : name.GetString(),
                              object.GetObjectName().GetString());
            return false;
        }
        if (!versionRead)
            return false;
        if (version != object.GetObjectVersion())
        {
            m_strError.Format("Wrong version %d (expected %d)!", version, object.GetObjectVersion());
            return false;
        }
    }

    const bool loaded = object.Load(*this);
    const CStdString error = m_strError;
    if (!Close())
    {
        CloseQuietly();
        return SetError(kCloseFailed);
    }
    m_strError = error;
    return loaded;
}
