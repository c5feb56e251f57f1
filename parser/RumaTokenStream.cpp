#include "parser/RumaTokenStream.h"

#include "platform/PlatformErrors.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// CRumaTokElm
// ---------------------------------------------------------------------------

bool CRumaTokElm::Load(CStdSerializer& serializer)
{
    return serializer.ReadInt32(idToken) && serializer.ReadInt32(iOffset) && serializer.ReadInt32(nLength) &&
           serializer.ReadInt32(iEndLine) && serializer.ReadInt32(iLine) && serializer.ReadInt32(iColumn);
}

bool CRumaTokElm::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(idToken) && serializer.WriteInt32(iOffset) && serializer.WriteInt32(nLength) &&
           serializer.WriteInt32(iEndLine) && serializer.WriteInt32(iLine) && serializer.WriteInt32(iColumn);
}

// ---------------------------------------------------------------------------
// CRumaTokenDefsRef
// ---------------------------------------------------------------------------

namespace {

// Compiled definition trees by their stored form, most recently used last.
// A process meets one tree per language (two when a tree was saved after
// compiling, which may change a pattern's case flag); a few more entries
// serve programs that read the trees of several grammar versions. An entry
// keeps the stored bytes when the reader had them whole in its buffer: the
// next file that holds the same bytes is then matched by one comparison,
// without reading the tree at all.
class CCompiledDefinitions
{
public:
    static constexpr std::size_t MAX_ENTRIES = 16;

    // The compiled tree whose stored bytes come next in the reader's buffer,
    // stepped over; null (nothing read) when none does.
    std::shared_ptr<CRumaTokenDefTree> ShareNext(CStdSerializer& serializer)
    {
        const std::string_view next = serializer.PeekBuffered();
        const std::lock_guard<std::mutex> lock(m_lock);
        for (std::size_t i = m_entries.size(); i-- > 0;)
        {
            const std::string& bytes = m_entries[i].bytes;
            if (!bytes.empty() && next.size() >= bytes.size() && next.compare(0, bytes.size(), bytes) == 0)
            {
                serializer.SkipBuffered(bytes.size());
                return Use(i);
            }
        }
        return nullptr;
    }

    // The compiled tree of a stored form, made and kept when new; `bytes`
    // is its stored form as read, or empty when the reader did not have it
    // whole.
    std::shared_ptr<CRumaTokenDefTree> Share(const CRumaTokenDefTree& stored, std::string_view bytes)
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            for (std::size_t i = m_entries.size(); i-- > 0;)
            {
                if (m_entries[i].stored.HasSameStoredForm(stored))
                {
                    if (m_entries[i].bytes.empty())
                        m_entries[i].bytes = bytes;
                    return Use(i);
                }
            }
        }
        // Compiled outside the lock: other loads go on meanwhile (two threads
        // meeting a new form at once both compile it, and both keep it).
        auto compiled = std::make_shared<CRumaTokenDefTree>(stored);
        compiled->PrepareStored();
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_entries.size() == MAX_ENTRIES)
            m_entries.erase(m_entries.begin());
        m_entries.push_back(SEntry{stored, std::string(bytes), compiled});
        return compiled;
    }

private:
    struct SEntry
    {
        CRumaTokenDefTree stored;
        std::string bytes;
        std::shared_ptr<CRumaTokenDefTree> compiled;
    };

    // The entry's tree, the entry moved to the end (the lock held).
    std::shared_ptr<CRumaTokenDefTree> Use(std::size_t i)
    {
        std::rotate(m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                    m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_entries.end());
        return m_entries.back().compiled;
    }

    std::mutex m_lock;
    std::vector<SEntry> m_entries;
};

CCompiledDefinitions& CompiledDefinitions()
{
    static CCompiledDefinitions cache;
    return cache;
}

} // namespace

bool CRumaTokenDefsRef::Load(CStdSerializer& serializer)
{
    m_p = CompiledDefinitions().ShareNext(serializer);
    if (m_p)
        return true;
    // What the buffer holds now is what the tree is read from, as long as
    // the reading takes no more than that.
    const std::string_view before = serializer.PeekBuffered();
    const long long remaining = serializer.GetRemaining();
    CRumaTokenDefTree stored;
    if (!stored.ReadStored(serializer))
        return false;
    std::string_view bytes;
    const long long taken = remaining - serializer.GetRemaining();
    if (remaining >= 0 && taken > 0 && static_cast<unsigned long long>(taken) <= before.size())
        bytes = before.substr(0, static_cast<std::size_t>(taken));
    m_p = CompiledDefinitions().Share(stored, bytes);
    return true;
}

// ---------------------------------------------------------------------------
// CRumaTokenStream
// ---------------------------------------------------------------------------

CRumaTokenStream::~CRumaTokenStream() = default;

void CRumaTokenStream::Reset()
{
    Clear();
    tokenDefs.Clear();
}

void CRumaTokenStream::Clear()
{
    aTokens.RemoveAll();
    strName.Empty();
    strText.Empty();
}

int CRumaTokenStream::Add(const CRumaTokElm& element)
{
    const int index = aTokens.GetSize();
    aTokens.SetAtGrow(index, element);
    return index;
}

void CRumaTokenStream::SetAt(int index, const CRumaTokElm& element)
{
    if (index < 0)
        return;
    aTokens.SetAtGrow(index, element);
}

int CRumaTokenStream::GetTokenId(int index) const
{
    if (index == -1)
        return -1;
    return aTokens[index].idToken;
}

CStdString CRumaTokenStream::GetTokenText(int index) const
{
    if (index == -1)
        return CStdString();
    const CRumaTokElm& token = aTokens[index];
    return strText.Mid(token.iOffset, token.nLength);
}

int CRumaTokenStream::GetSpanLength(int first, int last) const
{
    const CRumaTokElm& a = aTokens[first];
    const CRumaTokElm& b = aTokens[last];
    return b.iOffset + b.nLength - a.iOffset;
}

int CRumaTokenStream::GetTokenKind(int index) const
{
    if (index < 0 || index >= aTokens.GetSize())
        return -1;
    return GetDefinition(aTokens[index].idToken).iKind;
}

const CRumaTokenDef& CRumaTokenStream::GetDefinition(int idToken) const
{
    return tokenDefs->GetTokenDef(idToken);
}

CStdString CRumaTokenStream::GetTokenName(int idToken) const
{
    return tokenDefs->GetTokenName(idToken);
}

void CRumaTokenStream::GetTokenNames(CStdStringArrayEx& names) const
{
    tokenDefs->GetTokenNames(names);
}

bool CRumaTokenStream::Save(CStdSerializer& serializer) const
{
    if (!serializer.WriteString(strName) || !serializer.WriteString(strText) ||
        !serializer.WriteInt32(aTokens.GetSize()))
        return false;
    for (const CRumaTokElm& token : aTokens)
        if (!token.Save(serializer))
            return false;
    return serializer.SaveObject(tokenDefs.Get());
}

bool CRumaTokenStream::Load(CStdSerializer& serializer)
{
    Reset();
    int count = 0;
    if (!serializer.ReadString(strName) || !serializer.ReadString(strText) || !serializer.ReadInt32(count))
        return false;
    if (count < 0)
        return serializer.SetError("Invalid token count!");
    // Six int32 per token: refuse a count the file cannot hold before the
    // array is sized.
    const long long remaining = serializer.GetRemaining();
    if (remaining >= 0 && static_cast<long long>(count) * 24 > remaining)
        return serializer.SetError("Could not read element!");
    if (aTokens.SetSize(count) != NStdArrayArray::STDARRAY_OK)
        return serializer.SetError("Could not allocate memory!");
    for (int i = 0; i < count; ++i)
        if (!aTokens[i].Load(serializer))
            return false;
    return tokenDefs.Load(serializer);
}
