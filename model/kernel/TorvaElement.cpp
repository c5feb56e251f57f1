/*
 * Keeps an element's kind, sub-kind, marks and error bits in one flags word, streams that word,
 * and turns it into names and marks and back. The name and mark tables are expanded from the same
 * .def lists as the header's enums, so an enum value serves directly as its table index. The
 * setters check their range before touching the word. The text forms read it through the header's
 * mark tests, so a mark on a kind it does not belong to prints as empty.
 */
#include "model/kernel/TorvaElement.h"

namespace {

const char* const s_kindNames[] = {
#define TORVA_KIND(id, name, mark) name,
#include "model/kernel/TorvaKinds.def"
#undef TORVA_KIND
};
const char* const s_kindMarks[] = {
#define TORVA_KIND(id, name, mark) mark,
#include "model/kernel/TorvaKinds.def"
#undef TORVA_KIND
};

const char* const s_subKindNames[] = {
#define TORVA_SUB_KIND(id, name, mark) name,
#include "model/kernel/TorvaSubKinds.def"
#undef TORVA_SUB_KIND
};
const char* const s_subKindMarks[] = {
#define TORVA_SUB_KIND(id, name, mark) mark,
#include "model/kernel/TorvaSubKinds.def"
#undef TORVA_SUB_KIND
};

const char* const s_errorNames[] = {
#define TORVA_ERROR(id, name, label) name,
#include "model/kernel/TorvaErrors.def"
#undef TORVA_ERROR
};
const char* const s_errorLabels[] = {
#define TORVA_ERROR(id, name, label) label,
#include "model/kernel/TorvaErrors.def"
#undef TORVA_ERROR
};

// Saved models hold these numbers in the flags word (kind bits 0-1, sub-kind
// bits 2-5, error bits 11-19).
static_assert(TORVA_KIND_COUNT == 4 && TORVA_SUB_COUNT == 12 && TORVA_ERR_END == 20,
              "four kinds, twelve sub-kinds and the error bits 11 to 19");

} // namespace

CTorvaElement::~CTorvaElement() = default;

bool CTorvaElement::Load(CStdSerializer& serializer)
{
    Clear();
    int flags = 0;
    // The word is stored only after a successful read, so a failed one leaves the element cleared.
    if (!serializer.ReadInt32(flags))
        return false;
    m_nFlags = flags;
    return true;
}

bool CTorvaElement::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(m_nFlags);
}

void CTorvaElement::Clear()
{
    m_nFlags = 0;
}

bool CTorvaElement::SetKind(int kind) noexcept
{
    // The cast turns a negative kind into a huge unsigned number, so one compare rejects both ends
    // of the range.
    if (static_cast<unsigned int>(kind) > 3u)
        return false;
    m_nFlags = (m_nFlags & ~KIND_MASK) | kind;
    return true;
}

bool CTorvaElement::SetSubKind(int subKind) noexcept
{
    if (static_cast<unsigned int>(subKind) > 11u)
        return false;
    // The old field is masked out before the new one goes in: sub-kind 5 on flags 0x42 adds 5 << 2
    // = 0x14 and gives 0x56.
    m_nFlags = (m_nFlags & ~SUBKIND_MASK) | (subKind << SUBKIND_SHIFT);
    return true;
}

bool CTorvaElement::SetErrorBit(int bit, bool on) noexcept
{
    // Without this check a bit such as 6 would change a mark instead of an error.
    if (bit < TORVA_ERR_NO_SYMBOL || bit > TORVA_ERR_INVALID_ID_VAL)
        return false;
    SetBit(bit, on);
    return true;
}

CStdString CTorvaElement::GetKindName() const
{
    return s_kindNames[GetKind()];
}

CStdString CTorvaElement::GetSubKindName() const
{
    // The field is four bits wide and SetFlags or Load may store 12..15, which lie past the end of
    // the table.
    const int sub = GetSubKind();
    return sub < TORVA_SUB_COUNT ? s_subKindNames[sub] : "unknown";
}

CStdString CTorvaElement::GetKindMark() const
{
    return s_kindMarks[GetKind()];
}

CStdString CTorvaElement::GetSubKindMark() const
{
    const int sub = GetSubKind();
    return sub < TORVA_SUB_COUNT ? s_subKindMarks[sub] : "unknown";
}

CStdString CTorvaElement::GetDeclarationMark() const
{
    return IsDeclaration() ? "#" : "";
}

CStdString CTorvaElement::GetNotation() const
{
    CStdString text = GetKindMark();
    text += GetSubKindMark();
    if (IsScope())
        text += ":";
    return text;
}

CStdString CTorvaElement::GetFlagsText() const
{
    const char* e[9];
    for (int i = 0; i < 9; ++i)
        e[i] = TestBit(TORVA_ERR_NO_SYMBOL + i) ? s_errorNames[i] : "";
    CStdString text;
    // A field that does not hold still prints its comma, so positions stay fixed. The temporary
    // strings live until Format returns, which keeps their GetString pointers valid.
    text.Format("%s(%s),%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s", GetKindName().GetString(),
                GetSubKindName().GetString(), IsDeclaration() ? "decl" : "", IsDefault() ? "default" : "",
                IsScope() ? "scope" : "", IsTypedef() ? "typedef" : "", IsUnused() ? "unused" : "", e[0], e[1], e[2],
                e[3], e[4], e[5], e[6], e[7], e[8]);
    return text;
}

int CTorvaElement::ParseKind(const CStdString& text)
{
    for (int k = 0; k < TORVA_KIND_COUNT; ++k)
    {
        if (text == s_kindNames[k])
            return k;
    }
    return -1;
}

int CTorvaElement::ParseSubKind(int kind, const CStdString& text)
{
    // Four sub-kinds answer to this one name, so the kind picks among them; a kind outside the
    // four gives -1.
    if (text == "normal")
    {
        switch (kind)
        {
        case TORVA_KIND_DEFINITION:
            return TORVA_SUB_DEFINITION;
        case TORVA_KIND_CONNECTION:
            return TORVA_SUB_CONNECTION;
        case TORVA_KIND_REFERENCE:
            return TORVA_SUB_REFERENCE;
        case TORVA_KIND_VALUE:
            return TORVA_SUB_VALUE;
        default:
            return -1;
        }
    }
    // The other names are unique and do not depend on the kind.
    for (int sub = TORVA_SUB_INDIRECT; sub < TORVA_SUB_COUNT; ++sub)
    {
        // The plain value sub-kind is reached only through "normal" above, so the loop passes over
        // it.
        if (sub != TORVA_SUB_VALUE && text == s_subKindNames[sub])
            return sub;
    }
    return -1;
}

const char* CTorvaElement::GetErrorLabel(int bit)
{
    // The table starts at 0 while the bits start at 11, so bit 19 reads entry 8.
    return bit >= TORVA_ERR_NO_SYMBOL && bit <= TORVA_ERR_INVALID_ID_VAL ? s_errorLabels[bit - TORVA_ERR_NO_SYMBOL]
                                                                         : "";
}
