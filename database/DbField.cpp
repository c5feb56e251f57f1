/*
 * Fills fields with owned or borrowed text and hands values from one field to another; each setter
 * clears the field first, so an earlier owned text is freed before the new kind and payload go in.
 */
#include "database/DbField.h"

#include <cstdlib>
#include <cstring>
#include <new>

void CDbField::FreeText() noexcept
{
    std::free(const_cast<char*>(m_value.psz));
}

void CDbField::SetString(const char* pszText, bool bNull)
{
    const char* pText = pszText != nullptr ? pszText : "";
    SetString(pText, static_cast<int>(std::strlen(pText)), bNull);
}

void CDbField::SetString(const char* pText, int nLength, bool bNull)
{
    Clear();
    const int n = nLength > 0 && pText != nullptr ? nLength : 0;
    char* pCopy = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (pCopy == nullptr)
        throw std::bad_alloc();
    if (n > 0)
        std::memcpy(pCopy, pText, static_cast<size_t>(n));
    pCopy[n] = '\0';
    // The kind is set only once the copy exists: if malloc fails, the field stays cleared and a
    // later Clear has nothing to free.
    m_type = DBFIELD_TEXT;
    m_value.psz = pCopy;
    m_nLength = n;
    m_bNull = bNull;
}

void CDbField::SetStringRef(const CStdString* pText, bool bNull)
{
    Clear();
    m_type = DBFIELD_TEXT_REF;
    m_value.psz = pText != nullptr ? pText->GetString() : "";
    m_nLength = pText != nullptr ? pText->GetLength() : 0;
    m_bNull = bNull;
}

void CDbField::SetNull(bool bNull)
{
    Clear();
    m_bNull = bNull;
}

void CDbField::MoveFrom(CDbField& other) noexcept
{
    if (&other == this)
        return;
    Clear();
    m_bNull = other.m_bNull;
    m_type = other.m_type;
    m_nLength = other.m_nLength;
    m_value = other.m_value;
    // Both fields now hold the same pointer; dropping the kind first keeps other.Clear() from
    // freeing the text that moved.
    other.m_type = DBFIELD_NONE;
    other.Clear();
}
