// Binary object stream: CStdSerializableObject and CStdSerializer.
//
// Every object saved in binary form derives from CStdSerializableObject and
// writes its fields through one CStdSerializer, which owns one stdio file and
// one heap buffer of at most 10,000,000 bytes (a file larger than that gets a
// second one while it is open, so that one block moves on an I/O thread while
// the other is filled or taken apart). A file is an optional header
// (int32 name length, the name's bytes, int32 version) followed by the body
// of the root object: nothing but the primitive values its Save writes, in
// order. There are no tags and no framing, so Load must read exactly what
// Save wrote; the header version is the only guard against a changed layout.
//
// Encodings (little-endian, unaligned, no padding):
//   int32        4 bytes
//   bool         1 byte, 1 or 0; any non-zero byte reads as true
//   string       int32 length L, then L bytes without terminator
//   byte block   the bytes as given, no length
//   object       its body as its Save writes it, no header and no length
//   arrays       int32 count C, then C elements in their own encoding
//
// Every operation returns false at the first failure and leaves the reason in
// the error text (GetError). Counts and lengths read from a file are checked
// against what the file still holds before anything is allocated, so a cut
// or damaged file fails cleanly instead of asking for a huge block.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CStdSerializer;

template <class TYPE, class ARG_TYPE>
class CStdArrayEx;

// The name and version that the root object of a file carries in its header.
// The name is a text of the class that lives as long as the program (a
// literal); null or empty, or the version -1: no header.
struct SStdObjectIdentity
{
    const char* pszName = nullptr;
    int nVersion = -1; // date YYYYMMDD
};

class CStdSerializableObject
{
public:
    CStdSerializableObject() = default;
    CStdSerializableObject(const CStdSerializableObject&) = default;
    CStdSerializableObject& operator=(const CStdSerializableObject&) = default;
    CStdSerializableObject(CStdSerializableObject&&) noexcept = default;
    CStdSerializableObject& operator=(CStdSerializableObject&&) noexcept = default;
    virtual ~CStdSerializableObject();

    // The identity comes from the class, never from a file: an override
    // returns its constants, e.g. {"LangModel", 20101203}. The base gives none,
    // no header. Models hold their objects, links and elements by the hundred
    // thousand, each one of these, so an instance carries no identity of its
    // own.
    virtual SStdObjectIdentity GetIdentity() const;

    // Read and write the object's body; false at the first failed primitive,
    // the reason stays in the serializer's error text.
    virtual bool Load(CStdSerializer& serializer) = 0;
    virtual bool Save(CStdSerializer& serializer) const = 0;

    CStdString GetObjectName() const;
    int GetObjectVersion() const { return GetIdentity().nVersion; }
    // True when the identity asks for a header (non-empty name, version not -1).
    bool HasHeader() const;
};

class CStdSerializer
{
public:
    // Size of the one transfer buffer; a file read is given a buffer of its
    // own length when that is smaller.
    static constexpr int BUFFER_SIZE = 10000000;
    // A write starts with a buffer of this size, doubled as the data needs up
    // to BUFFER_SIZE: most files are far smaller, and a buffer of the full
    // size costs a fresh page (a huge one) for every file saved.
    static constexpr int FIRST_WRITE_SIZE = 1 << 16;

    CStdSerializer() = default;
    CStdSerializer(const CStdSerializer&) = delete;
    CStdSerializer& operator=(const CStdSerializer&) = delete;
    // Closes an open file (writing out a write buffer).
    virtual ~CStdSerializer();

    // --- whole objects --------------------------------------------------------
    // Writes header (when the identity has one) and body, replacing the file.
    // The data goes to a temporary file next to it that replaces the file only
    // once everything was written and closed, so a failed save leaves the old
    // file as it was.
    bool Save(CStdSerializableObject& object, const CStdString& path);
    bool Save(CStdSerializableObject& object, const char* path) { return Save(object, CStdString(path)); }
    // Checks the header against the object's identity and reads the body. A
    // load that fails on the header leaves the file open until the next
    // Open, Load, Save, Close, Reset or the destructor.
    bool Load(CStdSerializableObject& object, const CStdString& path);
    bool Load(CStdSerializableObject& object, const char* path) { return Load(object, CStdString(path)); }

    // --- file ---------------------------------------------------------------
    // Opens the file for writing ("wb", truncating it) or reading ("rb").
    bool Open(const CStdString& path, bool bWrite);
    bool Open(const char* path, bool bWrite) { return Open(CStdString(path), bWrite); }
    // Writes out a write buffer, flushes and closes the file. When the write
    // fails the file stays open with its buffer and the next Close retries.
    bool Close();
    // Closes any file ignoring errors, selects read mode, clears the error.
    void Reset();

    CStdString GetError() const { return m_strError; }
    // The system's reason for the last write or close that failed since the
    // file was opened ("No space left on device", "File too large"); empty
    // when none failed or the system gave none.
    CStdString GetSystemReason() const;
    // The error for a message that names the file: "'<shown>': <error>",
    // with the system's reason in parentheses where there is one.
    CStdString DescribeError(const CStdString& shown) const;
    // For Load operations that find read data unusable (an index that names
    // nothing): sets the error text and returns false. The text is used as
    // it is, never as a format.
    bool SetError(const char* text);
    bool IsOpen() const noexcept { return m_pFile != nullptr; }
    bool IsWriting() const noexcept { return m_bWrite; }

    // --- primitives -----------------------------------------------------------
    bool ReadInt32(int& value) { return ReadValue(value); }
    bool WriteInt32(int value) { return WriteValue(value); }
    // One byte; the program passes bool values through these.
    bool ReadChar(bool& value);
    bool WriteChar(bool value) { return WriteValue(static_cast<unsigned char>(value ? 1 : 0)); }
    bool ReadBool(bool& value) { return ReadChar(value); }
    bool WriteBool(bool value) { return WriteChar(value); }
    // Further little-endian forms that no saved format uses today.
    bool ReadInt8(char& value) { return ReadValue(value); }
    bool WriteInt8(char value) { return WriteValue(value); }
    bool ReadInt16(short& value) { return ReadValue(value); }
    bool WriteInt16(short value) { return WriteValue(value); }
    bool ReadInt64(long long& value) { return ReadValue(value); }
    bool WriteInt64(long long value) { return WriteValue(value); }
    bool ReadDouble(double& value) { return ReadValue(value); }
    bool WriteDouble(double value) { return WriteValue(value); }
    // Reads one byte into bit `bit` (0..31) of `word`: non-zero sets it, zero
    // clears it.
    bool ReadBit(unsigned int& word, int bit);

    // Any arithmetic type (not bool) in its little-endian bytes.
    template <class T>
    bool ReadValue(T& value);
    template <class T>
    bool WriteValue(T value);

    // int32 length, then the bytes. A stored length of 0 or less reads as
    // the empty string; a zero byte inside the data ends the text there.
    bool ReadString(CStdString& text);
    bool WriteString(const CStdString& text);

    // A raw block of `count` bytes (count must be positive).
    bool ReadBytes(void* data, int count) { return ReadRaw(data, count); }
    bool WriteBytes(const void* data, int count) { return WriteRaw(data, count); }

    // An embedded object: its body only.
    bool LoadObject(CStdSerializableObject& object) { return object.Load(*this); }
    bool SaveObject(const CStdSerializableObject& object) { return object.Save(*this); }

    // --- arrays ---------------------------------------------------------------
    bool ReadIntArray(CStdArray<int>& array) { return ReadArray(array); }
    bool WriteIntArray(const CStdArray<int>& array) { return WriteArray(array); }
    bool ReadBoolArray(CStdArray<bool>& array) { return ReadArray(array); }
    bool WriteBoolArray(const CStdArray<bool>& array) { return WriteArray(array); }
    bool ReadIntArrayArray(CStdArray<CStdArray<int>>& array) { return ReadArray(array); }
    bool WriteIntArrayArray(const CStdArray<CStdArray<int>>& array) { return WriteArray(array); }

    // Sorted int array: order index, then elements, each as an int array.
    // Defined with CStdArrayEx.
    bool ReadIntArrayEx(CStdArrayEx<int, int>& array);
    bool WriteIntArrayEx(const CStdArrayEx<int, int>& array);

    // Generic arrays: int32 count, then each element. The element type is an
    // arithmetic type (bool as one byte), CStdString, a class derived from
    // CStdSerializableObject (its body) or again a CStdArray of these.
    // A reader first empties the array; on a failed element the elements read
    // so far stay.
    template <class T, class A>
    bool ReadArray(CStdArray<T, A>& array);
    template <class T, class A>
    bool WriteArray(const CStdArray<T, A>& array);

    // --- buffered transfer under every read and write -------------------------
    bool ReadRaw(void* data, int count);
    bool WriteRaw(const void* data, int count);

    // Bytes the open read file still holds (buffered and not yet read), or -1
    // when the file's size is unknown or no file is open for reading.
    long long GetRemaining() const noexcept;

    // The bytes of a read file that the buffer holds from the read position
    // on (empty when writing or closed). They stay valid until the next read
    // takes more than they hold: a reader that knows what a record looks
    // like can compare it here and step over it (SkipBuffered), and one
    // that reads no more than they hold has read exactly these bytes.
    std::string_view PeekBuffered() const noexcept
    {
        if (m_pReadEnd <= m_pCursor)
            return std::string_view();
        return std::string_view(m_pCursor, static_cast<std::size_t>(m_pReadEnd - m_pCursor));
    }
    // Moves the read position `count` buffered bytes on; false (nothing
    // moved) when the buffer holds fewer.
    bool SkipBuffered(std::size_t count) noexcept
    {
        if (PeekBuffered().size() < count)
            return false;
        m_pCursor += count;
        return true;
    }

private:
    template <class T>
    static T SwapToLittle(T value) noexcept
    {
        if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1)
        {
            return value;
        }
        else
        {
            unsigned char bytes[sizeof(T)];
            std::memcpy(bytes, &value, sizeof(T));
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            {
                const unsigned char b = bytes[i];
                bytes[i] = bytes[sizeof(T) - 1 - i];
                bytes[sizeof(T) - 1 - i] = b;
            }
            std::memcpy(&value, bytes, sizeof(T));
            return value;
        }
    }

    // Copies n <= 64 bytes. Values of varying length cost more in
    // mispredicted branches than in bytes, so the usual lengths of 16 to 64
    // take one path of four overlapping 16-byte blocks.
    static void CopySmall(char* dst, const char* src, std::size_t n) noexcept
    {
        if (n >= 16)
        {
            const std::size_t last = n - 16;
            const std::size_t second = last < 16 ? last : 16;
            const std::size_t third = last > 16 ? last - 16 : 0;
            char a[16], b[16], c[16], d[16];
            std::memcpy(a, src, 16);
            std::memcpy(b, src + second, 16);
            std::memcpy(c, src + third, 16);
            std::memcpy(d, src + last, 16);
            std::memcpy(dst, a, 16);
            std::memcpy(dst + second, b, 16);
            std::memcpy(dst + third, c, 16);
            std::memcpy(dst + last, d, 16);
        }
        else if (n >= 8)
        {
            std::uint64_t head, tail;
            std::memcpy(&head, src, 8);
            std::memcpy(&tail, src + n - 8, 8);
            std::memcpy(dst, &head, 8);
            std::memcpy(dst + n - 8, &tail, 8);
        }
        else if (n >= 4)
        {
            std::uint32_t head, tail;
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + n - 4, 4);
            std::memcpy(dst, &head, 4);
            std::memcpy(dst + n - 4, &tail, 4);
        }
        else
        {
            for (std::size_t i = 0; i < n; ++i)
                dst[i] = src[i];
        }
    }

    // Copies n bytes, short blocks without a library call.
    static void CopyBytes(char* dst, const char* src, std::size_t n) noexcept
    {
        if (n <= 64)
            CopySmall(dst, src, n);
        else
            std::memcpy(dst, src, n);
    }

    // How many of the n > 0 bytes at p come before the first zero byte (n
    // when there is none); `limit` ends the memory that may be read. Short
    // texts, the common case, are scanned in 16-byte blocks without a loop.
    static int TextLength(const char* p, int n, const char* limit) noexcept
    {
#if defined(__SSE2__)
        if (n <= 64 && limit - p >= 64)
        {
            const __m128i zero = _mm_setzero_si128();
            auto zeros = [&](int at) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                return static_cast<std::uint64_t>(
                    static_cast<unsigned int>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero))));
            };
            std::uint64_t found = zeros(0) | zeros(16) << 16 | zeros(32) << 32 | zeros(48) << 48;
            found &= ~0ULL >> (64 - n);
            return found != 0 ? std::countr_zero(found) : n;
        }
#else
        (void)limit;
#endif
        const void* zero = std::memchr(p, 0, static_cast<std::size_t>(n));
        return zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - p) : n;
    }

    template <class T>
    struct IsStdArray : std::false_type
    {
    };
    template <class T, class A>
    struct IsStdArray<CStdArray<T, A>> : std::true_type
    {
    };

    // Encoded size of an element that is known before reading it (0: varies).
    template <class T>
    static constexpr long long MinElementBytes() noexcept
    {
        if constexpr (std::is_arithmetic_v<T>)
            return static_cast<long long>(sizeof(T));
        else if constexpr (std::is_same_v<T, CStdString> || IsStdArray<T>::value)
            return 4;
        else
            return 0;
    }

    template <class T>
    bool ReadElement(T& element);
    template <class T>
    bool WriteElement(const T& element);

    // Fails (with the text a read of `count` bytes would give) when the file
    // cannot hold `count` more bytes; true when the size is unknown.
    bool CheckAvailable(long long count);
    // Sizes `array` for a stored count; 0 when the reader should fail.
    template <class T, class A>
    bool ReadArrayItems(CStdArray<T, A>& array, int count);
    template <class T, class A>
    bool WriteArrayItems(const CStdArray<T, A>& array);
    bool ReadStringSlow(CStdString& text);
    bool WriteStringSlow(const CStdString& text);
    bool SizeArray(int& size, int count, long long minBytes, int (*setSize)(void*, int), void* array);

    bool SetUpBuffer();
    // Lets go of the buffer: a write buffer is kept for the thread's next
    // write, a read buffer freed.
    void FreeBuffer();
    // Grows a write buffer below BUFFER_SIZE so that `more` bytes fit after
    // the pending ones, keeping them; false when it is at its full size
    // already or cannot grow that far (nothing changed then).
    bool GrowWriteBuffer(std::size_t more);
    void CloseQuietly();
    bool FlushBuffer();
    // Writes out what a write file still holds and flushes it; false with
    // the error set when that fails.
    bool WriteOut();

    // Files larger than the buffer overlap the transfer with the work on
    // the values: a full write buffer goes to the file on a thread of its
    // own while the next one fills, and a reader has the block after the
    // current one read ahead, each in a second buffer of the same size.
    struct SAsyncIo;
    // The transfer state, its second buffer taken; null when none can be
    // had or writes stay on the caller's thread.
    SAsyncIo* AsyncIo();
    // Starts the thread moving n bytes between p and the file.
    bool LaunchIo(bool bWrite, char* p, std::size_t n);
    // Hands the full buffer to the thread and continues in the other one;
    // false (nothing started) when no thread or buffer can be had.
    bool StartAsyncWrite();
    // Starts reading the next `count` bytes into the other buffer.
    void StartReadAhead(std::size_t count);
    // Waits for the thread's transfer. A failed write sets the error, marks
    // the data lost and gives false; a read's bytes stay in the other
    // buffer (TakeReadAhead).
    bool WaitAsync();
    // The read-ahead bytes (0 when none), after waiting for them; they are
    // then no longer pending.
    std::size_t ReadAheadBytes();
    // Makes the read-ahead buffer the current one (the caller sets the
    // cursor and end).
    void TakeReadAhead();
    void ReleaseAsync();
    // Sets m_pReadEnd and m_pWriteEnd after the buffer or its end changed.
    void SetLimits() noexcept
    {
        m_pReadEnd = m_bWrite ? m_pBuffer : m_pBufferEnd;
        m_pWriteEnd = m_bWrite ? m_pBufferEnd : m_pBuffer;
    }

    bool m_bWrite = false;              // true while a file is open for writing
    char* m_pBuffer = nullptr;          // start of the heap buffer
    char* m_pCursor = nullptr;          // writing: end of pending data; reading: next byte
    char* m_pBufferEnd = nullptr;       // writing: start + capacity; reading: end of last fill
    std::FILE* m_pFile = nullptr;
    CStdString m_strError;

    long long m_nFileSize = -1;         // size of a read file; -1 unknown
    long long m_nFileRead = 0;          // bytes taken from a read file so far
    bool m_bDataLost = false;           // a write lost data: Close must fail
    int m_nSystemError = 0;             // errno of the last write or close that failed
    SAsyncIo* m_pAsync = nullptr;       // thread and second buffer, for large files only

    // Ends of what the inline paths may read and write: the buffer end in the
    // matching mode, the buffer start otherwise (no room), null when closed.
    // One comparison then decides whether a value takes the fast path.
    char* m_pReadEnd = nullptr;
    char* m_pWriteEnd = nullptr;
};

// --- inline and template members ---------------------------------------------

template <class T>
inline bool CStdSerializer::ReadValue(T& value)
{
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "arithmetic type expected");
    if (m_pReadEnd - m_pCursor >= static_cast<std::ptrdiff_t>(sizeof(T)))
    {
        std::memcpy(&value, m_pCursor, sizeof(T));
        m_pCursor += sizeof(T);
        value = SwapToLittle(value);
        return true;
    }
    T read;
    if (!ReadRaw(&read, static_cast<int>(sizeof(T))))
        return false;
    value = SwapToLittle(read);
    return true;
}

template <class T>
inline bool CStdSerializer::WriteValue(T value)
{
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "arithmetic type expected");
    value = SwapToLittle(value);
    if (m_pWriteEnd - m_pCursor >= static_cast<std::ptrdiff_t>(sizeof(T)))
    {
        std::memcpy(m_pCursor, &value, sizeof(T));
        m_pCursor += sizeof(T);
        return true;
    }
    return WriteRaw(&value, static_cast<int>(sizeof(T)));
}

inline bool CStdSerializer::ReadChar(bool& value)
{
    unsigned char byte = 0;
    if (!ReadValue(byte))
        return false;
    value = byte != 0;
    return true;
}

template <class T>
inline bool CStdSerializer::ReadElement(T& element)
{
    if constexpr (std::is_same_v<T, bool>)
        return ReadChar(element);
    else if constexpr (std::is_arithmetic_v<T>)
        return ReadValue(element);
    else if constexpr (std::is_same_v<T, CStdString>)
        return ReadString(element);
    else if constexpr (IsStdArray<T>::value)
        return ReadArray(element);
    else
    {
        static_assert(std::is_base_of_v<CStdSerializableObject, T>, "element type has no stream encoding");
        return LoadObject(element);
    }
}

template <class T>
inline bool CStdSerializer::WriteElement(const T& element)
{
    if constexpr (std::is_same_v<T, bool>)
        return WriteChar(element);
    else if constexpr (std::is_arithmetic_v<T>)
        return WriteValue(element);
    else if constexpr (std::is_same_v<T, CStdString>)
        return WriteString(element);
    else if constexpr (IsStdArray<T>::value)
        return WriteArray(element);
    else
    {
        static_assert(std::is_base_of_v<CStdSerializableObject, T>, "element type has no stream encoding");
        return SaveObject(element);
    }
}

template <class T, class A>
inline bool CStdSerializer::ReadArray(CStdArray<T, A>& array)
{
    if constexpr (std::is_arithmetic_v<T>)
    {
        // Numbers held whole by the buffer are copied in one go. The array's
        // block is kept when it is large enough: a reader that loads many
        // small arrays into one variable then allocates nothing.
        char* const cursor = m_pCursor;
        if (m_pReadEnd - cursor >= 4)
        {
            int count;
            std::memcpy(&count, cursor, 4);
            count = SwapToLittle(count);
            if (count <= 0)
            {
                array.RemoveAt(0, array.GetSize());
                m_pCursor = cursor + 4;
                return true;
            }
            const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
            if (count <= array.GetCapacity() && static_cast<std::size_t>(m_pReadEnd - cursor - 4) >= bytes)
            {
                if (array.GetSize() != count)
                    array.SetSize(count); // within the block: cannot fail
                T* data = array.GetData();
                const char* from = cursor + 4;
                if constexpr (std::is_same_v<T, bool>)
                {
                    for (int i = 0; i < count; ++i)
                        data[i] = from[i] != 0;
                }
                else
                {
                    CopyBytes(reinterpret_cast<char*>(data), from, bytes);
                    if constexpr (std::endian::native != std::endian::little && sizeof(T) > 1)
                    {
                        for (int i = 0; i < count; ++i)
                            data[i] = SwapToLittle(data[i]);
                    }
                }
                m_pCursor = cursor + 4 + bytes;
                return true;
            }
        }
    }
    int count = 0;
    if (!ReadInt32(count))
    {
        array.RemoveAll();
        return false;
    }
    if constexpr (std::is_arithmetic_v<T>)
    {
        if (count <= 0)
        {
            // Number arrays keep their block for the next read into them.
            array.RemoveAt(0, array.GetSize());
            return true;
        }
    }
    return ReadArrayItems(array, count);
}

template <class T, class A>
bool CStdSerializer::ReadArrayItems(CStdArray<T, A>& array, int count)
{
    if (count <= 0)
    {
        array.RemoveAll();
        return true;
    }
    array.RemoveAll();
    // SizeArray checks the count against the file and chooses a first size;
    // elements whose encoded size is not known in advance are sized in steps
    // so that memory follows what the file really delivers.
    int size = 0;
    auto setSize = [](void* p, int n) { return static_cast<CStdArray<T, A>*>(p)->SetSize(n); };
    if (!SizeArray(size, count, MinElementBytes<T>(), setSize, &array))
        return false;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    {
        if (size == count)
        {
            if (!ReadRaw(array.GetData(), static_cast<int>(static_cast<long long>(count) * sizeof(T))))
                return false;
            if constexpr (std::endian::native != std::endian::little && sizeof(T) > 1)
            {
                for (T& element : array)
                    element = SwapToLittle(element);
            }
            return true;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        if (i == size && !SizeArray(size, count, -1, setSize, &array))
            return false;
        if (!ReadElement(array.GetData()[i]))
            return false;
    }
    return true;
}

template <class T, class A>
inline bool CStdSerializer::WriteArray(const CStdArray<T, A>& array)
{
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                  (std::endian::native == std::endian::little || sizeof(T) == 1))
    {
        const int count = array.GetSize();
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
        char* const cursor = m_pCursor;
        if (m_pWriteEnd - cursor >= 4 && static_cast<std::size_t>(m_pWriteEnd - cursor - 4) >= bytes)
        {
            const int stored = SwapToLittle(count);
            std::memcpy(cursor, &stored, 4);
            CopyBytes(cursor + 4, reinterpret_cast<const char*>(array.GetData()), bytes);
            m_pCursor = cursor + 4 + bytes;
            return true;
        }
    }
    return WriteArrayItems(array);
}

template <class T, class A>
bool CStdSerializer::WriteArrayItems(const CStdArray<T, A>& array)
{
    const int count = array.GetSize();
    if (!WriteInt32(count))
        return false;
    if (count == 0)
        return true;
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                  (std::endian::native == std::endian::little || sizeof(T) == 1))
    {
        return WriteRaw(array.GetData(), static_cast<int>(static_cast<long long>(count) * sizeof(T)));
    }
    else
    {
        for (const T& element : array)
        {
            if (!WriteElement(element))
                return false;
        }
        return true;
    }
}

inline bool CStdSerializer::ReadString(CStdString& text)
{
    // The usual case: length and bytes both in the buffer.
    char* const cursor = m_pCursor;
    if (m_pReadEnd - cursor >= 4)
    {
        int length;
        std::memcpy(&length, cursor, 4);
        length = SwapToLittle(length);
        if (length <= 0)
        {
            text.Empty();
            m_pCursor = cursor + 4;
            return true;
        }
        if (m_pReadEnd - cursor - 4 >= length)
        {
            const char* data = cursor + 4;
            // A zero byte inside the data ends the text; all bytes are consumed.
            try
            {
                text.Assign(data, TextLength(data, length, m_pReadEnd));
            }
            catch (const std::bad_alloc&)
            {
                text.Empty();
                return false;
            }
            m_pCursor = cursor + 4 + length;
            return true;
        }
    }
    return ReadStringSlow(text);
}

inline bool CStdSerializer::WriteString(const CStdString& text)
{
    const int length = text.GetLength();
    char* const cursor = m_pCursor;
    if (m_pWriteEnd - cursor >= 4 + static_cast<std::ptrdiff_t>(length))
    {
        const int stored = SwapToLittle(length);
        std::memcpy(cursor, &stored, 4);
        CopyBytes(cursor + 4, text.GetString(), static_cast<std::size_t>(length));
        m_pCursor = cursor + 4 + length;
        return true;
    }
    return WriteStringSlow(text);
}
