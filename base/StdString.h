// CStdString: the text type of the whole program.
//
// A string is a sequence of bytes (Windows-1252 text by convention) with an
// int32 length. It converts implicitly to a NUL-terminated C text; every
// operation that takes a C text stops at its first NUL byte. Case folding,
// letter and white-space tests are ASCII-only: bytes 0x80..0xFF are never
// folded and are never letters or white space. Comparisons are byte-wise
// with the bytes taken as unsigned (memcmp order).
//
// Index errors of the basic accessors (GetAt, operator[], SetAt,
// GetBufferSetLength) raise CInvalidArgException; the helper operations never
// throw and report bad positions through -1, 0, false or an empty result.
#pragma once

#include <compare>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace NStdArrayArray {
template <class TYPE, class ARG_TYPE>
class CStdArray;
}

class CStdString
{
public:
    using CIntArray = NStdArrayArray::CStdArray<int, const int&>;
    using CStringArray = NStdArrayArray::CStdArray<CStdString, const CStdString&>;

    // Windows code page numbers understood by the code-page operations.
    static constexpr int CP_WINDOWS_1252 = 1252;
    static constexpr int CP_UTF8 = 65001;

    // --- construction -----------------------------------------------------
    CStdString() = default;
    CStdString(const char* text);                 // null gives an empty string
    CStdString(const char* text, int length);     // exactly length bytes (null or length <= 0: empty)
    explicit CStdString(char ch, int repeat = 1); // ch repeated (repeat <= 0: empty)
    explicit CStdString(const char16_t* wide);    // UTF-16, stored as Windows-1252
    explicit CStdString(const std::u16string& wide);
    explicit CStdString(std::string text) : m_text(std::move(text)) {}
    explicit CStdString(std::string_view text) : m_text(text) {}
    CStdString(const CStdString&) = default;
    CStdString(CStdString&&) noexcept = default;
    CStdString& operator=(const CStdString&) = default;
    CStdString& operator=(CStdString&&) noexcept = default;
    CStdString& operator=(const char* text);
    CStdString& operator=(char ch);
    // Exactly length bytes, zero bytes included (null or length <= 0: empty).
    // Reuses the string's block when it is large enough.
    void Assign(const char* text, int length)
    {
        if (text != nullptr && length > 0)
            m_text.assign(text, static_cast<size_t>(length));
        else
            m_text.clear();
    }

    // --- access -----------------------------------------------------------
    int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const noexcept { return m_text.empty(); }
    void Empty() noexcept { m_text.clear(); }

    // i from 0 to the length inclusive (the length yields the NUL terminator).
    char GetAt(int i) const;
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char ch); // i from 0 to length - 1

    operator const char*() const noexcept { return m_text.c_str(); }
    const char* GetString() const noexcept { return m_text.c_str(); }
    const std::string& Str() const noexcept { return m_text; }
    std::string_view View() const noexcept { return m_text; }

    // --- comparison ---------------------------------------------------------
    int Compare(const char* text) const noexcept;       // -1, 0 or 1
    int CompareNoCase(const char* text) const noexcept; // ASCII letters folded to lower case

    friend bool operator==(const CStdString& a, const CStdString& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator==(const CStdString& a, const char* b) noexcept { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CStdString& a, const CStdString& b) noexcept
    {
        return a.m_text.compare(b.m_text) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CStdString& a, const char* b) noexcept { return a.Compare(b) <=> 0; }

    // --- searching and editing (platform-string forms) --------------------
    int Find(const char* text, int start = 0) const noexcept;
    int Find(char ch, int start = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    int Replace(const char* oldText, const char* newText);
    int Replace(char oldCh, char newCh) noexcept;
    int Remove(char ch);
    int Delete(int index, int count = 1);
    int Insert(int index, const char* text);
    int Insert(int index, char ch);

    CStdString& TrimLeft();
    CStdString& TrimLeft(char ch);
    CStdString& TrimLeft(const char* set);
    CStdString& TrimRight();
    CStdString& TrimRight(char ch);
    CStdString& TrimRight(const char* set);
    CStdString& MakeUpper() noexcept;
    CStdString& MakeLower() noexcept;

    CStdString Mid(int first, int count) const;
    CStdString Mid(int first) const;
    CStdString Left(int count) const;
    CStdString Right(int count) const;

    // printf conventions of the C library; "%I64d", "%I64u", "%I64x" ... are
    // accepted as the 64-bit size prefix. No length limit.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    void Append(const CStdString& text) { m_text += text.m_text; }
    void Append(const char* text);
    void Append(const char* text, int length);
    void AppendChar(char ch) { m_text += ch; }
    CStdString& operator+=(const CStdString& text)
    {
        m_text += text.m_text;
        return *this;
    }
    CStdString& operator+=(const char* text)
    {
        Append(text);
        return *this;
    }
    CStdString& operator+=(char ch)
    {
        m_text += ch;
        return *this;
    }

    // Direct buffer access. GetBuffer(n) makes room for n bytes; the length is
    // settled by ReleaseBuffer (-1: up to the first NUL byte).
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length);
    void FreeExtra();

    // The program has no string resources on this platform.
    bool LoadString(unsigned int id);

    // --- extraction and length helpers --------------------------------------
    CStdString MidToEnd(int pos) const;
    int DeleteLeft(int count);
    int DeleteRight(int count);
    void Truncate(int length);
    bool HasLength(int length) const noexcept { return GetLength() == length; }
    bool IsValidIndex(int i) const noexcept { return i >= 0 && i < GetLength(); }
    char SafeGetAt(int i) const noexcept { return IsValidIndex(i) ? m_text[static_cast<size_t>(i)] : '\0'; }
    bool SafeSetAt(int i, char ch) noexcept;

    // --- search helpers (byte index or -1) ----------------------------------
    int FindChar(char ch, int start = 0) const noexcept;
    int FindOneOf(const char* set, int start = 0) const noexcept;
    int FindString(const char* text, int start = 0, bool caseSensitive = true) const noexcept;
    int ReverseFindChar(char ch, int before = -1) const noexcept;
    int ReverseFindString(const char* text, int before = -1, bool caseSensitive = true) const noexcept;
    int CountOf(const char* text, int start = 0) const noexcept;
    bool FindAll(const char* text, int start, CIntArray& positions) const;
    bool ContainsAllOf(const char* set) const noexcept;

    // --- tests --------------------------------------------------------------
    bool StartsWith(const char* text, bool caseSensitive = true) const noexcept;
    bool EndsWith(const char* text, bool caseSensitive = true) const noexcept;
    bool IsFollowedBy(int pos, const char* text, bool caseSensitive = true) const noexcept;
    bool IsPrecededBy(int pos, const char* text, bool caseSensitive = true) const noexcept;
    bool IsNextChar(int pos, char ch, bool caseSensitive = true) const noexcept;
    bool IsPrevChar(int pos, char ch, bool caseSensitive = true) const noexcept;
    bool IsBlank() const noexcept;
    bool IsLowerCase() const noexcept;
    bool IsUpperCase() const noexcept;

    // --- trimming (in place) ------------------------------------------------
    void Trim()
    {
        TrimRight();
        TrimLeft();
    }
    void TrimChar(char ch)
    {
        TrimRight(ch);
        TrimLeft(ch);
    }
    void TrimChars(const char* set)
    {
        TrimRight(set);
        TrimLeft(set);
    }

    // --- numbers (C library rules, never an error) ---------------------------
    // Unsigned results are 32-bit: values beyond 0xFFFFFFFF give 0xFFFFFFFF.
    int ToInt() const noexcept;
    uint32_t ToUnsigned() const noexcept;
    double ToDouble() const noexcept;
    uint32_t HexToUnsigned() const noexcept;
    uint32_t BinaryToUnsigned() const noexcept;
    uint32_t ParseUnsigned(int pos, int& used, int base = 10) const noexcept;
    double ParseDouble(int pos, int& used) const noexcept;

    // --- building -----------------------------------------------------------
    static CStdString StdFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CStdString Repeat(char ch, int count);
    CStdString Reversed() const;
    static CStdString LoadResourceString(unsigned int id);
    void Split(char separator, CStringArray& items) const;

    // --- escaping -----------------------------------------------------------
    void Escape();
    void Unescape();
    CStdString GetPrintable() const;

    // --- code pages (1252 and 65001; others fail) ---------------------------
    static std::u16string ToWide(int codePage, const CStdString& text, bool* ok = nullptr);
    static CStdString FromWide(int codePage, const std::u16string& wide, bool* ok = nullptr);
    bool ToCodeUnits(int codePage, CIntArray& units) const;
    CStdString ConvertCodePage(int fromCodePage, int toCodePage, bool* ok = nullptr) const;
    bool ChangeCodePage(int fromCodePage, int toCodePage);

private:
    std::string m_text;
};

// Concatenation: each form returns a new string.
CStdString operator+(const CStdString& a, const CStdString& b);
CStdString operator+(const CStdString& a, const char* b);
CStdString operator+(const char* a, const CStdString& b);
CStdString operator+(const CStdString& a, char b);
CStdString operator+(char a, const CStdString& b);
