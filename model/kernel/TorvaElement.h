// CTorvaElement: the flags word shared by model objects and linker-view nodes.
//
// One signed 32-bit word says what an element is: its kind (definition,
// connection, reference, value), the variant of that kind (sub-kind), its
// marks (declaration, default, scope, typedef), whether its slot is deleted
// (unused) and which consistency errors were found on it. Every test is one
// mask and compare, because linkers and conversion rules ask them for every
// object they visit.
//
//   bits 0-1   kind                  bits 6-9   declaration, default, scope, typedef
//   bits 2-5   sub-kind 0..11        bit 10     unused (deleted slot)
//   bits 11-19 error bits (0xFF800)  bits 20-31 0
//
// A mark stored on a kind it does not belong to (a declaration bit on a
// reference) stays in the word but the mark tests and text forms ignore it.
#pragma once

#include "base/StdStream.h"
#include "base/StdString.h"

// Kinds (TorvaKinds.def).
enum : int
{
#define TORVA_KIND(id, name, mark) TORVA_KIND_##id,
#include "model/kernel/TorvaKinds.def"
#undef TORVA_KIND
    TORVA_KIND_COUNT
};

// Sub-kinds: one range over all kinds, each value belongs to one kind
// (TorvaSubKinds.def).
enum : int
{
#define TORVA_SUB_KIND(id, name, mark) TORVA_SUB_##id,
#include "model/kernel/TorvaSubKinds.def"
#undef TORVA_SUB_KIND
    TORVA_SUB_COUNT
};

// Bit numbers of the marks and errors (the errors from TorvaErrors.def).
enum : int
{
    TORVA_BIT_DECLARATION = 6,
    TORVA_BIT_DEFAULT = 7,
    TORVA_BIT_SCOPE = 8,
    TORVA_BIT_TYPEDEF = 9,
    TORVA_BIT_UNUSED = 10,
#define TORVA_ERROR(id, name, label) TORVA_ERR_##id,
#include "model/kernel/TorvaErrors.def"
#undef TORVA_ERROR
    TORVA_ERR_END
};

class CTorvaElement : public CStdSerializableObject
{
public:
    static constexpr int KIND_MASK = 0x3;
    static constexpr int SUBKIND_MASK = 0x3C;
    static constexpr int SUBKIND_SHIFT = 2;
    // The nine error bits 11..19.
    static constexpr int ERROR_MASK = 0xFF800;

    CTorvaElement() = default;
    CTorvaElement(const CTorvaElement& other) : CStdSerializableObject(), m_nFlags(other.m_nFlags) {}
    // Copies the flags word only.
    CTorvaElement& operator=(const CTorvaElement& other)
    {
        m_nFlags = other.m_nFlags;
        return *this;
    }
    ~CTorvaElement() override;

    // Object stream: the flags word as one int32. Load first clears the whole
    // (derived) object through the virtual Clear.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    virtual void Clear();
    // Derived classes override Clear, not Reset.
    virtual void Reset() { Clear(); }

    // ---- queries ----------------------------------------------------------
    int GetFlags() const noexcept { return m_nFlags; }
    int GetKind() const noexcept { return m_nFlags & KIND_MASK; }
    int GetSubKind() const noexcept { return (m_nFlags & SUBKIND_MASK) >> SUBKIND_SHIFT; }
    bool TestBit(int bit) const noexcept
    {
        return ((static_cast<unsigned int>(m_nFlags) >> (static_cast<unsigned int>(bit) & 31u)) & 1u) != 0;
    }
    bool HasNoError() const noexcept { return (m_nFlags & ERROR_MASK) == 0; }

    bool IsDefinition() const noexcept { return GetKind() == TORVA_KIND_DEFINITION; }
    bool IsConnection() const noexcept { return GetKind() == TORVA_KIND_CONNECTION; }
    bool IsReference() const noexcept { return GetKind() == TORVA_KIND_REFERENCE; }
    bool IsValue() const noexcept { return GetKind() == TORVA_KIND_VALUE; }

    bool IsDeclaration() const noexcept { return (m_nFlags & 0x40) != 0 && GetKind() <= TORVA_KIND_CONNECTION; }
    bool IsDefault() const noexcept
    {
        return (m_nFlags & 0x80) != 0 && (GetKind() == TORVA_KIND_DEFINITION || GetKind() == TORVA_KIND_VALUE);
    }
    bool IsScope() const noexcept { return (m_nFlags & 0x100) != 0 && GetKind() == TORVA_KIND_DEFINITION; }
    bool IsTypedef() const noexcept { return (m_nFlags & 0x200) != 0 && GetKind() == TORVA_KIND_VALUE; }
    bool IsUnused() const noexcept { return (m_nFlags & 0x400) != 0; }
    bool IsUsed() const noexcept { return (m_nFlags & 0x400) == 0; }

    bool IsNormalReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE); }
    bool IsIndirectReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT); }
    bool IsRightInLeftReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT); }
    bool IsLeftInRightReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_LEFT_IN_RIGHT); }
    bool IsInclusionReference() const noexcept { return IsRightInLeftReference() || IsLeftInRightReference(); }
    bool IsArrayReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY); }
    bool IsMultipleReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_MULTIPLE); }
    bool IsTypeReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_TYPE); }
    bool IsValueReference() const noexcept { return IsKindSub(TORVA_KIND_REFERENCE, TORVA_SUB_VALUE_REFERENCE); }
    bool IsNormalValue() const noexcept { return IsKindSub(TORVA_KIND_VALUE, TORVA_SUB_VALUE); }
    bool IsIdentifierValue() const noexcept { return IsKindSub(TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER); }
    // A right-in-left, left-in-right, array or multiple reference: one that
    // is made of parts and does not name its target directly.
    bool IsCompoundReference() const noexcept
    {
        const int sub = GetSubKind();
        return IsReference() && sub >= TORVA_SUB_RIGHT_IN_LEFT && sub <= TORVA_SUB_MULTIPLE;
    }
    // Whether the model may store a value text on the element.
    bool CanHaveValue() const noexcept
    {
        switch (GetKind())
        {
        case TORVA_KIND_VALUE:
            return true;
        case TORVA_KIND_REFERENCE:
            return !IsCompoundReference();
        default:
            return (m_nFlags & 0x40) != 0;
        }
    }

    // ---- setters ------------------------------------------------------------
    void SetFlags(int flags) noexcept { m_nFlags = flags; }
    // False and unchanged for a kind outside 0..3.
    bool SetKind(int kind) noexcept;
    // False and unchanged for a sub-kind outside 0..11; the kind is not checked.
    bool SetSubKind(int subKind) noexcept;
    void SetDeclaration(bool on) noexcept { SetBit(TORVA_BIT_DECLARATION, on); }
    void SetDefault(bool on) noexcept { SetBit(TORVA_BIT_DEFAULT, on); }
    void SetScope(bool on) noexcept { SetBit(TORVA_BIT_SCOPE, on); }
    void SetTypedef(bool on) noexcept { SetBit(TORVA_BIT_TYPEDEF, on); }
    void SetUnused(bool on) noexcept { SetBit(TORVA_BIT_UNUSED, on); }
    // Only bits 11..19; any other number gives false and changes nothing.
    bool SetErrorBit(int bit, bool on) noexcept;

    // ---- text forms -----------------------------------------------------------
    CStdString GetKindName() const;
    CStdString GetSubKindName() const;
    CStdString GetKindMark() const;
    CStdString GetSubKindMark() const;
    CStdString GetDeclarationMark() const;
    // Kind mark, sub-kind mark, ":" for a scope.
    CStdString GetNotation() const;
    // "kind(sub-kind)," then fourteen comma-separated fields: the mark and
    // unused names, then the nine error names, each empty when it does not hold.
    CStdString GetFlagsText() const;

    // 0..3 for an exact kind name, -1 otherwise.
    static int ParseKind(const CStdString& text);
    // Sub-kind of a sub-kind name; "normal" depends on the kind.
    static int ParseSubKind(int kind, const CStdString& text);
    // Label of an error bit (11..19) in the object property list.
    static const char* GetErrorLabel(int bit);

protected:
    bool IsKindSub(int kind, int subKind) const noexcept
    {
        return (m_nFlags & (KIND_MASK | SUBKIND_MASK)) == (kind | (subKind << SUBKIND_SHIFT));
    }
    void SetBit(int bit, bool on) noexcept
    {
        const unsigned int mask = 1u << bit;
        unsigned int w = static_cast<unsigned int>(m_nFlags);
        w = on ? (w | mask) : (w & ~mask);
        m_nFlags = static_cast<int>(w);
    }

    int m_nFlags = 0;
};
