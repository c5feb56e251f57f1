#pragma once

// CStdBlob: a block of memory with a cursor. Values are written and read at
// the cursor in their in-memory form (little-endian, no alignment, no
// padding), each access checked against the end of the block. A failed read
// or write returns false and leaves the cursor and the memory as they were.
//
// Encoding beyond the plain values:
//   string        its bytes up to the first zero byte, then one zero byte
//   nested blob   int32 size S, then S bytes
//   arrays        int32 count C, then C elements in the encodings above
//
// A blob owns its block (allocated with malloc/realloc, freed with free) or
// is a view into the block of another blob (what reading a nested blob
// gives); a view is valid only as long as that other block.

#include <cstdint>

#include "base/StdArray.h"
#include "base/StdString.h"

class CStdBlob
{
public:
    using CIntArray = NStdArrayArray::CStdArray<int>;
    using CBoolArray = NStdArrayArray::CStdArray<bool>;
    using CStringArray = NStdArrayArray::CStdArray<CStdString>;
    using CBlobArray = NStdArrayArray::CStdArray<CStdBlob>;

    CStdBlob() = default;
    CStdBlob(const CStdBlob& other);
    CStdBlob(CStdBlob&& other) noexcept;
    CStdBlob& operator=(const CStdBlob& other);
    CStdBlob& operator=(CStdBlob&& other) noexcept;
    virtual ~CStdBlob();

    // --- buffer management --------------------------------------------------

    // Releases the old block (when owned) and allocates nSize bytes, cursor at
    // the start. Size 0 leaves an empty blob. False when memory runs out or
    // the size is negative; the blob is then empty.
    bool Allocate(int nSize);

    // Own copy of the other blob's bytes, cursor at the same offset. False
    // when memory runs out; the blob is then empty.
    bool CopyFrom(const CStdBlob& other);

    // Changes the size by n (may be negative), keeping the bytes up to the
    // new size and the cursor's offset (clamped to the new end). False, with
    // the blob unchanged, when memory runs out, the size would leave 0 ..
    // 2147483647, or the blob is a view.
    bool Grow(int n);

    // Sets the size (-1: the cursor's offset); otherwise as Grow.
    bool Resize(int nSize = -1);

    // Frees the block when bFree is set and the blob owns it (without the
    // flag the caller has taken the block over); then empty and owning.
    void Clear(bool bFree = true);

    void Rewind() { m_pCursor = m_pStart; }

    unsigned char* GetData() { return m_pStart; }
    const unsigned char* GetData() const { return m_pStart; }
    int GetSize() const { return m_nSize; }
    int GetOffset() const { return static_cast<int>(m_pCursor - m_pStart); }
    // Bytes between the cursor and the end.
    int GetRemaining() const { return static_cast<int>(m_pEnd - m_pCursor); }
    bool OwnsMemory() const { return m_bOwnsMemory; }

    // The whole content of the file, cursor at the start. False for an empty
    // path, a file that cannot be opened or read, and an empty file; the blob
    // is then empty (or unchanged when the file could not be opened).
    bool LoadFile(const char* pszPath);

    // Writes all size bytes, whatever the cursor, into the file (created or
    // cut to zero length). False when the file cannot be created or not every
    // byte reaches it.
    bool SaveFile(const char* pszPath) const;

    // --- values at the cursor -------------------------------------------------

    bool Write(char c);
    bool Write(bool b);
    bool Write(short n);
    bool Write(int32_t n);
    bool Write(double d);
    bool Write(const void* pData, int n);
    bool Write(const CStdString& str);
    bool Write(const char* psz); // as a string; keeps a literal from becoming a bool
    bool Write(const CStdBlob& blob);
    bool Write(const CIntArray& an);
    bool Write(const CBoolArray& ab);
    bool Write(const CStringArray& astr);
    bool Write(const CBlobArray& ablob);

    bool Read(char& c);
    bool Read(bool& b);
    bool Read(short& n);
    bool Read(int32_t& n);
    bool Read(double& d);
    bool Read(void* pData, int n);
    // One byte into one bit of a bit-vector element: non-zero sets the bits
    // of nMask in nElement, zero clears them.
    bool Read(uint32_t& nElement, uint32_t nMask);
    bool Read(CStdString& str);
    // Makes blob a view of the nested bytes (no copy, not owned).
    bool Read(CStdBlob& blob);
    bool Read(CIntArray& an);
    bool Read(CBoolArray& ab);
    bool Read(CStringArray& astr);
    bool Read(CBlobArray& ablob);

    // Bytes a value takes in the encoding.
    static int SizeOf(char) { return 1; }
    static int SizeOf(bool) { return 1; }
    static int SizeOf(short) { return 2; }
    static int SizeOf(int32_t) { return 4; }
    static int SizeOf(double) { return 8; }
    static int SizeOf(const CStdString& str);
    static int SizeOf(const char* psz);
    static int SizeOf(const CStdBlob& blob);
    static int SizeOf(const CIntArray& an);
    static int SizeOf(const CBoolArray& ab);
    static int SizeOf(const CStringArray& astr);
    static int SizeOf(const CBlobArray& ablob);

    // Named forms of the plain values, as the table files use them.
    bool PutByte(unsigned char n) { return Write(&n, 1); }
    bool PutShort(short n) { return Write(n); }
    bool PutInt(int32_t n) { return Write(n); }
    bool PutDouble(double d) { return Write(d); }
    bool PutBytes(const void* pData, int n) { return Write(pData, n); }
    bool GetByte(unsigned char& n) { return Read(&n, 1); }
    bool GetShort(short& n) { return Read(n); }
    bool GetInt(int32_t& n) { return Read(n); }
    bool GetDouble(double& d) { return Read(d); }
    bool GetBytes(void* pData, int n) { return Read(pData, n); }

protected:
    // A derived class may move the cursor and the end itself (a file buffer
    // marks the end of the bytes it has read); start <= cursor <= end.
    bool m_bOwnsMemory = true;
    int m_nSize = 0;
    unsigned char* m_pStart = nullptr;
    unsigned char* m_pCursor = nullptr;
    unsigned char* m_pEnd = nullptr;

private:
    void Forget();
    bool Fits(int64_t n) const { return n >= 0 && n <= m_pEnd - m_pCursor; }
    bool Reallocate(int64_t nNewSize);
    // Exact sizes; the public SizeOf forms clamp them to 2147483647.
    static int64_t SizeOf64(const CStringArray& astr);
    static int64_t SizeOf64(const CBlobArray& ablob);
};
