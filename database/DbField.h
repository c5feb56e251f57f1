// CDbField: the value of one field of one row of the analysis database.
//
// A field holds nothing (kind DBFIELD_NONE), a boolean, a 32-bit integer, a
// double, or a text. A text is either owned (a copy the field allocates and
// frees) or borrowed (a pointer into a string the caller keeps alive while
// the field is used, in practice across one CDbTable::SetValues call), so
// that row writers can pass their strings without copying them. The null
// flag marks SQL NULL, whatever the kind.
//
// Fields are not copied; MoveFrom hands a value over (the row matrix of a
// table read back moves its fields when it grows). The getters read the
// payload as the kind they name without checking the kind.
#pragma once

#include "base/StdString.h"

#include <cstdint>

// Kinds of a field value; the codes are those of the stored format.
enum DbFieldType : unsigned char
{
    DBFIELD_BOOL = 0,
    DBFIELD_INT = 1,
    DBFIELD_DOUBLE = 2,
    DBFIELD_TEXT = 3,     // owned copy
    DBFIELD_TEXT_REF = 4, // borrowed
    DBFIELD_NONE = 255
};

class CDbField
{
public:
    CDbField() = default;
    explicit CDbField(bool bValue, bool bNull = false) { SetBool(bValue, bNull); }
    explicit CDbField(int nValue, bool bNull = false) { SetInt(nValue, bNull); }
    explicit CDbField(double dValue, bool bNull = false) { SetDouble(dValue, bNull); }
    explicit CDbField(const char* pszText, bool bNull = false) { SetString(pszText, bNull); }
    explicit CDbField(const CStdString& text, bool bNull = false) { SetString(text.GetString(), bNull); }
    explicit CDbField(const CStdString* pText, bool bNull = false) { SetStringRef(pText, bNull); }
    CDbField(const CDbField&) = delete;
    CDbField& operator=(const CDbField&) = delete;
    ~CDbField() { Clear(); }

    void SetBool(bool bValue, bool bNull = false)
    {
        Clear();
        m_type = DBFIELD_BOOL;
        m_value.b = bValue;
        m_bNull = bNull;
    }
    void SetInt(int nValue, bool bNull = false)
    {
        Clear();
        m_type = DBFIELD_INT;
        m_value.n = nValue;
        m_bNull = bNull;
    }
    void SetDouble(double dValue, bool bNull = false)
    {
        Clear();
        m_type = DBFIELD_DOUBLE;
        m_value.d = dValue;
        m_bNull = bNull;
    }
    // An owned copy of the text (null gives the empty text).
    void SetString(const char* pszText, bool bNull = false);
    // An owned copy of length bytes (the text may hold no terminator).
    void SetString(const char* pText, int nLength, bool bNull);
    // Borrows the string's text; the string must outlive the field's use.
    void SetStringRef(const CStdString* pText, bool bNull = false);
    // No value, with the given null flag.
    void SetNull(bool bNull = true);
    // Frees an owned text; no value, null flag clear.
    void Clear() noexcept
    {
        if (m_type == DBFIELD_TEXT)
            FreeText();
        m_value.d = 0;
        m_nLength = 0;
        m_type = DBFIELD_NONE;
        m_bNull = false;
    }
    // Takes the other's value (an owned text moves without a copy); the other
    // is left cleared.
    void MoveFrom(CDbField& other) noexcept;

    bool GetBool() const noexcept { return m_value.b; }
    int GetInt() const noexcept { return m_value.n; }
    double GetDouble() const noexcept { return m_value.d; }
    // The text of a text field; "" for a text field without a text.
    const char* GetString() const noexcept { return m_value.psz != nullptr ? m_value.psz : ""; }
    // Bytes of the text of a text field.
    int GetStringLength() const noexcept { return m_nLength; }
    DbFieldType GetType() const noexcept { return m_type; }
    bool IsText() const noexcept { return m_type == DBFIELD_TEXT || m_type == DBFIELD_TEXT_REF; }
    bool IsNull() const noexcept { return m_bNull; }

private:
    // Frees an owned text (Clear's out-of-line part).
    void FreeText() noexcept;

    bool m_bNull = false;
    DbFieldType m_type = DBFIELD_NONE;
    int m_nLength = 0; // text length
    union
    {
        bool b;
        int32_t n;
        double d;
        const char* psz;
    } m_value{};
};
