/*
 * Keeps one block of bytes with a cursor and packs values into it or unpacks them, in a fixed
 * binary layout without type tags, so reads have to follow the order of the writes. Block size is
 * set up front through Allocate, Resize, Grow or LoadFile; the SizeOf functions give the bytes a
 * value will take, and Write and Read then advance the same cursor. Variable-sized values carry a
 * 32-bit count or size in front, strings end in a zero byte. A blob either owns its block or is a
 * view into another blob's block, which is what reading a nested blob produces.
 */
#include "base/StdBlob.h"

#include "platform/HostFileSystem.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "blob values are stored in their little-endian in-memory form");
// The scalar overloads pass literal byte counts (2 for short, 8 for double), so these sizes are
// part of the stored layout.
static_assert(sizeof(short) == 2 && sizeof(double) == 8 && sizeof(bool) == 1);

namespace {

// Sizes are summed in 64 bits and cut to the int range here, so a sum of 3000000000 comes back as
// 2147483647 instead of wrapping to a negative number.
int ClampSize(int64_t n)
{
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

} // namespace

// ---------------------------------------------------------------------------
// construction
// ---------------------------------------------------------------------------

CStdBlob::CStdBlob(const CStdBlob& other)
{
    CopyFrom(other);
}

CStdBlob::CStdBlob(CStdBlob&& other) noexcept
    : m_bOwnsMemory(other.m_bOwnsMemory), m_nSize(other.m_nSize), m_pStart(other.m_pStart), m_pCursor(other.m_pCursor),
      m_pEnd(other.m_pEnd)
{
    // The block now belongs to this object. Without the reset both destructors would free it.
    other.Forget();
}

CStdBlob& CStdBlob::operator=(const CStdBlob& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CStdBlob& CStdBlob::operator=(CStdBlob&& other) noexcept
{
    if (this != &other)
    {
        // Releases this blob's own block first, as the assignments below overwrite the one pointer
        // to it.
        Clear(true);
        m_bOwnsMemory = other.m_bOwnsMemory;
        m_nSize = other.m_nSize;
        m_pStart = other.m_pStart;
        m_pCursor = other.m_pCursor;
        m_pEnd = other.m_pEnd;
        other.Forget();
    }
    return *this;
}

CStdBlob::~CStdBlob()
{
    Clear(true);
}

// Returns to the empty, owning state without freeing anything; whoever calls it has already freed
// the block or handed it on.
void CStdBlob::Forget()
{
    m_bOwnsMemory = true;
    m_nSize = 0;
    m_pStart = m_pCursor = m_pEnd = nullptr;
}

// ---------------------------------------------------------------------------
// buffer management
// ---------------------------------------------------------------------------

void CStdBlob::Clear(bool bFree)
{
    // A view leaves the memory to its owner. With bFree false the pointer is dropped even when
    // owned, so the block must have another holder by then.
    if (bFree && m_bOwnsMemory)
        std::free(m_pStart);
    Forget();
}

// The old content is gone even when this fails. Size 0 succeeds with null pointers and no block;
// otherwise the new bytes are uninitialised and the cursor stands at the start.
bool CStdBlob::Allocate(int nSize)
{
    Clear(true);
    if (nSize < 0)
        return false;
    if (nSize == 0)
        return true;
    auto* p = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(nSize)));
    if (p == nullptr)
        return false;
    m_nSize = nSize;
    m_pStart = m_pCursor = p;
    m_pEnd = p + nSize;
    return true;
}

bool CStdBlob::CopyFrom(const CStdBlob& other)
{
    if (this == &other)
        return true;
    // The copy gets a block of its own, also when the source is a view, and its cursor is put at
    // the same offset as the source's.
    const int nOffset = other.GetOffset();
    if (!Allocate(other.m_nSize))
        return false;
    if (m_nSize > 0)
    {
        std::memcpy(m_pStart, other.m_pStart, static_cast<size_t>(m_nSize));
        m_pCursor = m_pStart + nOffset;
    }
    return true;
}

bool CStdBlob::Reallocate(int64_t nNewSize)
{
    // A view cannot change memory that belongs to another blob.
    if (!m_bOwnsMemory || nNewSize < 0 || nNewSize > INT_MAX)
        return false;
    // Kept as an offset because the block moves. With size 10 and cursor 8, shrinking to 6 keeps 6
    // bytes and pulls the cursor back to 6; growing to 16 keeps all 10 bytes and the cursor at 8,
    // with bytes 10 to 15 uninitialised.
    int64_t nOffset = GetOffset();
    if (nNewSize == 0)
    {
        // Handled apart because malloc(0) may return null, which would look like a lack of memory.
        Clear(true);
        return true;
    }
    // A fresh block and a copy rather than realloc: on failure the blob must
    // stay exactly as it was, and the copy is one memcpy of what is kept.
    auto* p = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(nNewSize)));
    if (p == nullptr)
        return false;
    const int64_t nKeep = nNewSize < m_nSize ? nNewSize : m_nSize;
    if (nKeep > 0)
        std::memcpy(p, m_pStart, static_cast<size_t>(nKeep));
    if (nOffset > nNewSize)
        nOffset = nNewSize;
    unsigned char* pOld = m_pStart;
    m_nSize = static_cast<int>(nNewSize);
    m_pStart = p;
    m_pCursor = p + nOffset;
    m_pEnd = p + nNewSize;
    std::free(pOld);
    return true;
}

bool CStdBlob::Grow(int n)
{
    // Added in 64 bits so that a sum above INT_MAX reaches the range check in Reallocate instead
    // of overflowing.
    return Reallocate(static_cast<int64_t>(m_nSize) + n);
}

bool CStdBlob::Resize(int nSize)
{
    // -1 trims the block to what lies before the cursor: size 100 with the cursor at 40 becomes
    // size 40.
    if (nSize == -1)
        nSize = GetOffset();
    return Reallocate(nSize);
}

// ---------------------------------------------------------------------------
// files
// ---------------------------------------------------------------------------

bool CStdBlob::LoadFile(const char* pszPath)
{
    if (pszPath == nullptr || *pszPath == '\0')
        return false;
    FILE* pFile = CHostFileSystem::OpenFile(pszPath, "rb");
    if (pFile == nullptr)
        return false;

    bool bOk = false;
    // Stays -1 when seeking fails, and ftell reports its own failure as -1 too, so the one test
    // below covers both. A file of length 0 also counts as a failure.
    long nLength = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        nLength = std::ftell(pFile);
    if (nLength > 0 && nLength <= INT_MAX && std::fseek(pFile, 0, SEEK_SET) == 0 && Allocate(static_cast<int>(nLength)))
    {
        bOk = std::fread(m_pStart, 1, static_cast<size_t>(nLength), pFile) == static_cast<size_t>(nLength);
    }
    std::fclose(pFile);
    // Drops a partly filled block. Once the file has been opened, a failure leaves the blob empty;
    // if it could not be opened, the old content is still there.
    if (!bOk)
        Clear(true);
    return bOk;
}

bool CStdBlob::SaveFile(const char* pszPath) const
{
    if (pszPath == nullptr || *pszPath == '\0')
        return false;
    FILE* pFile = CHostFileSystem::OpenFile(pszPath, "wb");
    if (pFile == nullptr)
        return false;
    bool bOk = true;
    if (m_nSize > 0)
        bOk = CHostFileSystem::WriteFile(pFile, m_pStart, static_cast<size_t>(m_nSize)) == static_cast<size_t>(m_nSize);
    // Buffered bytes that cannot be flushed are lost bytes as well.
    if (std::fclose(pFile) != 0)
        bOk = false;
    return bOk;
}

// ---------------------------------------------------------------------------
// writing
// ---------------------------------------------------------------------------

bool CStdBlob::Write(const void* pData, int n)
{
    // Tested before anything is copied, so a refused write leaves block and cursor as they were.
    // Nothing here enlarges the block.
    if (!Fits(n))
        return false;
    if (n > 0)
    {
        // memmove, because the source may lie in this same block and overlap the target.
        std::memmove(m_pCursor, pData, static_cast<size_t>(n));
        m_pCursor += n;
    }
    return true;
}

bool CStdBlob::Write(char c)
{
    return Write(&c, 1);
}

bool CStdBlob::Write(bool b)
{
    const unsigned char n = b ? 1 : 0;
    return Write(&n, 1);
}

bool CStdBlob::Write(short n)
{
    return Write(&n, 2);
}

bool CStdBlob::Write(int32_t n)
{
    return Write(&n, 4);
}

bool CStdBlob::Write(double d)
{
    return Write(&d, 8);
}

bool CStdBlob::Write(const char* psz)
{
    // A null pointer is stored as an empty string, a single zero byte, matching what SizeOf counts
    // for it.
    if (psz == nullptr)
        psz = "";
    const size_t nLength = std::strlen(psz);
    // Tested on the 64-bit length, before the cast to int below could cut it.
    if (!Fits(static_cast<int64_t>(nLength) + 1))
        return false;
    // The zero byte is copied with the text.
    return Write(psz, static_cast<int>(nLength) + 1);
}

bool CStdBlob::Write(const CStdString& str)
{
    return Write(str.GetString());
}

bool CStdBlob::Write(const CStdBlob& blob)
{
    // Room for size field and content is checked together, so that no size field is written
    // without its bytes: a blob of 10 bytes needs 14. The whole block is stored, wherever the
    // source's cursor stands.
    if (!Fits(static_cast<int64_t>(blob.m_nSize) + 4))
        return false;
    // (A blob never fits into itself: size + 4 exceeds what remains.)
    Write(blob.m_nSize);
    return Write(blob.m_pStart, blob.m_nSize);
}

bool CStdBlob::Write(const CIntArray& an)
{
    const int nCount = an.GetSize();
    if (!Fits(4 + 4 * static_cast<int64_t>(nCount)))
        return false;
    Write(nCount);
    return Write(an.GetData(), 4 * nCount);
}

bool CStdBlob::Write(const CBoolArray& ab)
{
    const int nCount = ab.GetSize();
    if (!Fits(4 + static_cast<int64_t>(nCount)))
        return false;
    Write(nCount);
    for (int i = 0; i < nCount; ++i)
        Write(ab[i]);
    return true;
}

bool CStdBlob::Write(const CStringArray& astr)
{
    // Uses the unclamped sum for the whole array, so a refusal comes before the first byte is
    // written and the results of the single writes below need no check.
    if (!Fits(SizeOf64(astr)))
        return false;
    Write(astr.GetSize());
    for (int i = 0; i < astr.GetSize(); ++i)
        Write(astr[i]);
    return true;
}

bool CStdBlob::Write(const CBlobArray& ablob)
{
    if (!Fits(SizeOf64(ablob)))
        return false;
    Write(ablob.GetSize());
    for (int i = 0; i < ablob.GetSize(); ++i)
        Write(ablob[i]);
    return true;
}

// ---------------------------------------------------------------------------
// reading
// ---------------------------------------------------------------------------

bool CStdBlob::Read(void* pData, int n)
{
    if (!Fits(n))
        return false;
    if (n > 0)
    {
        std::memcpy(pData, m_pCursor, static_cast<size_t>(n));
        m_pCursor += n;
    }
    return true;
}

bool CStdBlob::Read(char& c)
{
    return Read(&c, 1);
}

bool CStdBlob::Read(bool& b)
{
    // Read as a byte and then compared, since a stored value such as 2 must not be placed directly
    // into a bool.
    unsigned char n = 0;
    if (!Read(&n, 1))
        return false;
    b = n != 0;
    return true;
}

bool CStdBlob::Read(short& n)
{
    return Read(&n, 2);
}

bool CStdBlob::Read(int32_t& n)
{
    return Read(&n, 4);
}

bool CStdBlob::Read(double& d)
{
    return Read(&d, 8);
}

// Reads one byte as a flag and sets or clears the bits of nMask, leaving the others alone. With
// nElement 5 and mask 2, a non-zero byte gives 7; with mask 4, a zero byte gives 1.
bool CStdBlob::Read(uint32_t& nElement, uint32_t nMask)
{
    unsigned char n = 0;
    if (!Read(&n, 1))
        return false;
    if (n != 0)
        nElement |= nMask;
    else
        nElement &= ~nMask;
    return true;
}

bool CStdBlob::Read(CStdString& str)
{
    // Also catches the empty blob, whose pointers are null and must not go to memchr.
    if (m_pCursor == m_pEnd)
        return false;
    const auto* pZero =
        static_cast<const unsigned char*>(std::memchr(m_pCursor, 0, static_cast<size_t>(m_pEnd - m_pCursor)));
    // No zero byte before the end: the string is incomplete, and the cursor has not moved.
    if (pZero == nullptr)
        return false;
    const int nLength = static_cast<int>(pZero - m_pCursor);
    str = CStdString(reinterpret_cast<const char*>(m_pCursor), nLength);
    // Skips the zero byte as well: for "ab" the length is 2 and the cursor moves by 3.
    m_pCursor += nLength + 1;
    return true;
}

bool CStdBlob::Read(CStdBlob& blob)
{
    // Clearing the target below would free the very block being read.
    if (&blob == this)
        return false;
    unsigned char* pSaved = m_pCursor;
    int32_t nSize = 0;
    if (!Read(nSize) || !Fits(nSize))
    {
        // The size field may already have been consumed, so the cursor goes back in front of it.
        m_pCursor = pSaved;
        return false;
    }
    blob.Clear(true);
    // The target becomes a view of these bytes, without a copy. It must not be used after this
    // block is freed or replaced, for example by Reallocate; copying the view with CopyFrom gives
    // independent memory.
    blob.m_bOwnsMemory = false;
    blob.m_nSize = nSize;
    blob.m_pStart = blob.m_pCursor = m_pCursor;
    blob.m_pEnd = m_pCursor + nSize;
    m_pCursor += nSize;
    return true;
}

// The array reads check the stored count against the bytes that remain
// before they size the target, so a damaged count cannot ask for memory the
// block could not possibly describe. The cursor stays where it was when any
// part fails.

namespace {

// Sizes the target from scratch: a first allocation reports a lack of memory
// by its result instead of throwing.
template <class ARRAY>
bool SizeArray(ARRAY& a, int nCount)
{
    a.SetSize(0);
    return a.SetSize(nCount) == NStdArrayArray::STDARRAY_OK;
}

} // namespace

bool CStdBlob::Read(CIntArray& an)
{
    unsigned char* pSaved = m_pCursor;
    int32_t nCount = 0;
    // The product is formed in 64 bits: a damaged count of 1073741824 would wrap to 0 in 32 bits
    // and pass the check.
    if (!Read(nCount) || !Fits(4 * static_cast<int64_t>(nCount)) || !SizeArray(an, nCount))
    {
        m_pCursor = pSaved;
        return false;
    }
    return Read(an.GetData(), 4 * nCount);
}

bool CStdBlob::Read(CBoolArray& ab)
{
    unsigned char* pSaved = m_pCursor;
    int32_t nCount = 0;
    if (!Read(nCount) || !Fits(nCount) || !SizeArray(ab, nCount))
    {
        m_pCursor = pSaved;
        return false;
    }
    // The single reads need no check, as one byte per element has already been found to remain.
    for (int i = 0; i < nCount; ++i)
        Read(ab[i]);
    return true;
}

bool CStdBlob::Read(CStringArray& astr)
{
    unsigned char* pSaved = m_pCursor;
    int32_t nCount = 0;
    // Every string takes at least its zero byte.
    if (!Read(nCount) || !Fits(nCount) || !SizeArray(astr, nCount))
    {
        m_pCursor = pSaved;
        return false;
    }
    for (int i = 0; i < nCount; ++i)
    {
        if (!Read(astr[i]))
        {
            // The cursor returns to before the count, but the target keeps its new size and the
            // strings read so far.
            m_pCursor = pSaved;
            return false;
        }
    }
    return true;
}

bool CStdBlob::Read(CBlobArray& ablob)
{
    unsigned char* pSaved = m_pCursor;
    int32_t nCount = 0;
    // Every nested blob takes at least its size field.
    if (!Read(nCount) || !Fits(4 * static_cast<int64_t>(nCount)) || !SizeArray(ablob, nCount))
    {
        m_pCursor = pSaved;
        return false;
    }
    for (int i = 0; i < nCount; ++i)
    {
        // Each element becomes a view into this block, so the array depends on the block staying
        // in place.
        if (!Read(ablob[i]))
        {
            m_pCursor = pSaved;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// sizes
// ---------------------------------------------------------------------------

int CStdBlob::SizeOf(const char* psz)
{
    return ClampSize(static_cast<int64_t>(psz == nullptr ? 0 : std::strlen(psz)) + 1);
}

int CStdBlob::SizeOf(const CStdString& str)
{
    return SizeOf(str.GetString());
}

int CStdBlob::SizeOf(const CStdBlob& blob)
{
    return ClampSize(static_cast<int64_t>(blob.m_nSize) + 4);
}

int CStdBlob::SizeOf(const CIntArray& an)
{
    return ClampSize(4 + 4 * static_cast<int64_t>(an.GetSize()));
}

int CStdBlob::SizeOf(const CBoolArray& ab)
{
    return ClampSize(4 + static_cast<int64_t>(ab.GetSize()));
}

// Count field plus each string with its zero byte: "ab" and an empty string take 4 + 3 + 1 = 8
// bytes.
int64_t CStdBlob::SizeOf64(const CStringArray& astr)
{
    int64_t n = 4;
    for (int i = 0; i < astr.GetSize(); ++i)
        n += SizeOf(astr[i]);
    return n;
}

int64_t CStdBlob::SizeOf64(const CBlobArray& ablob)
{
    int64_t n = 4;
    // Each nested blob adds its own size field: blobs of 5 and 0 bytes give 4 + 9 + 4 = 17.
    for (int i = 0; i < ablob.GetSize(); ++i)
        n += static_cast<int64_t>(ablob[i].m_nSize) + 4;
    return n;
}

int CStdBlob::SizeOf(const CStringArray& astr)
{
    return ClampSize(SizeOf64(astr));
}

int CStdBlob::SizeOf(const CBlobArray& ablob)
{
    return ClampSize(SizeOf64(ablob));
}
