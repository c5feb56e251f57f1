#include "model/kernel/TorvaElement.h"

namespace {

const char* const s_kindNames[4] = {"definition", "connection", "reference", "value"};
const char* const s_kindMarks[4] = {"", "+", "&", "="};

const char* const s_subKindNames[12] = {"normal", "normal", "normal", "indirect", "right-in-left", "left-in-right",
                                        "array", "multiple", "type", "value", "normal", "identifier"};
const char* const s_subKindMarks[12] = {"", "", "", "^", "<", ">", "[]", "...", "$", "=", "", "!"};

const char* const s_errorNames[9] = {"no_symbol",    "invalid_symbol", "ref_empty",       "val_empty",     "ref_compound",
                                     "val_compound", "no_id_val",      "multiple_id_val", "invalid_id_val"};

const char* const s_errorLabels[9] = {"- Object has no symbol",
                                      "- Object has invalid symbol",
                                      "- Object reference is empty",
                                      "- Object value is empty",
                                      "- Object has compound reference",
                                      "- Object has compound value",
                                      "- Object has no identifier",
                                      "- Object has multiple identifiers",
                                      "- Object is invalid identifier"};

} // namespace

CTorvaElement::~CTorvaElement() = default;

bool CTorvaElement::Load(CStdSerializer& serializer)
{
    Clear();
    int flags = 0;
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
    if (static_cast<unsigned int>(kind) > 3u)
        return false;
    m_nFlags = (m_nFlags & ~KIND_MASK) | kind;
    return true;
}

bool CTorvaElement::SetSubKind(int subKind) noexcept
{
    if (static_cast<unsigned int>(subKind) > 11u)
        return false;
    m_nFlags = (m_nFlags & ~SUBKIND_MASK) | (subKind << SUBKIND_SHIFT);
    return true;
}

bool CTorvaElement::SetErrorBit(int bit, bool on) noexcept
{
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
    const int sub = GetSubKind();
    return sub < 12 ? s_subKindNames[sub] : "unknown";
}

CStdString CTorvaElement::GetKindMark() const
{
    return s_kindMarks[GetKind()];
}

CStdString CTorvaElement::GetSubKindMark() const
{
    const int sub = GetSubKind();
    return sub < 12 ? s_subKindMarks[sub] : "unknown";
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
    text.Format("%s(%s),%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s", GetKindName().GetString(),
                GetSubKindName().GetString(), IsDeclaration() ? "decl" : "", IsDefault() ? "default" : "",
                IsScope() ? "scope" : "", IsTypedef() ? "typedef" : "", IsUnused() ? "unused" : "", e[0], e[1],
                e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
    return text;
}

int CTorvaElement::ParseKind(const CStdString& text)
{
    for (int k = 0; k < 4; ++k)
    {
        if (text == s_kindNames[k])
            return k;
    }
    return -1;
}

int CTorvaElement::ParseSubKind(int kind, const CStdString& text)
{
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
    for (int sub = TORVA_SUB_INDIRECT; sub < 12; ++sub)
    {
        if (sub != TORVA_SUB_VALUE && text == s_subKindNames[sub])
            return sub;
    }
    return -1;
}

const char* CTorvaElement::GetErrorName(int bit)
{
    return bit >= TORVA_ERR_NO_SYMBOL && bit <= TORVA_ERR_INVALID_ID_VAL ? s_errorNames[bit - TORVA_ERR_NO_SYMBOL]
                                                                          : "";
}

const char* CTorvaElement::GetErrorLabel(int bit)
{
    return bit >= TORVA_ERR_NO_SYMBOL && bit <= TORVA_ERR_INVALID_ID_VAL ? s_errorLabels[bit - TORVA_ERR_NO_SYMBOL]
                                                                          : "";
}
