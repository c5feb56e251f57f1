// CStdString: byte strings with ASCII-only case rules, printf-style
// building, C-style escaping and Windows-1252 / UTF-8 conversion.
#include "base/StdString.h"

#include "base/StdArray.h"
#include "platform/PlatformErrors.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Plain range tests, so the result does not depend on the C locale and a byte of 0x80 or above is
// never taken for a letter. The case helpers below build on this, which is why accented
// Windows-1252 letters keep their case throughout the class.
constexpr bool IsUpperAscii(unsigned char c) noexcept
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsLowerAscii(unsigned char c) noexcept
{
    return c >= 'a' && c <= 'z';
}
// The cast to unsigned char affects just the range test; a byte that is not a lower-case ASCII
// letter is returned exactly as it came in.
constexpr char ToUpperAscii(char c) noexcept
{
    return IsLowerAscii(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ToLowerAscii(char c) noexcept
{
    return IsUpperAscii(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'A' + 'a') : c;
}

// White space of the argument-less trims: space, \t, \n, \v, \f, \r.
constexpr bool IsTrimSpace(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Turns a null pointer into an empty view, because building a string_view from null is undefined.
// The methods that take C strings rely on this to treat null like "". The view ends at the first
// NUL and borrows the caller's memory.
std::string_view ViewOf(const char* text) noexcept
{
    return text ? std::string_view(text) : std::string_view();
}

// string_view::compare promises just the sign of its result, so the value is folded to -1, 0 or 1
// here.
int Sign(int v) noexcept
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int CompareBytes(std::string_view a, std::string_view b) noexcept
{
    return Sign(a.compare(b)); // char_traits<char> compares as unsigned char
}

// Orders by the lower-cased bytes; when one text is a prefix of the other, the shorter one comes
// first. Folding to lower rather than upper case matters for the characters between 'Z' and 'a':
// '_' (0x5F) sorts before 'A', which is compared as 'a' (0x61).
int CompareBytesNoCase(std::string_view a, std::string_view b) noexcept
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Compared as unsigned so that bytes from 0x80 up sort after ASCII, the same order
        // CompareBytes gives; a plain char may be signed and would put them first.
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Tests exactly n bytes and does no bounds checking of its own, so the caller must have made sure
// that both ranges hold n bytes. NUL bytes are compared like others and do not end the test.
bool EqualBytes(const char* a, const char* b, size_t n, bool caseSensitive) noexcept
{
    if (caseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i]))
            return false;
    return true;
}

// strtoul with the result held to 32 bits the way a 32-bit unsigned long
// behaves: a magnitude above 0xFFFFFFFF gives 0xFFFFFFFF, a negative number
// is negated modulo 2^32.
uint32_t StrToU32(const char* text, char** end, int base) noexcept
{
    // strtoul's result for a base outside 0 and 2..36 is not something to rely on. Setting end to
    // the start makes ParseUnsigned report that no characters were used.
    if (base != 0 && (base < 2 || base > 36))
    {
        if (end)
            *end = const_cast<char*>(text);
        return 0;
    }
    // ERANGE is the one sign that tells a saturated result from a genuine maximum, so errno is
    // cleared first. The caller's value is put back afterwards, which keeps the conversion free of
    // visible side effects.
    const int savedErrno = errno;
    errno = 0;
    const unsigned long value = std::strtoul(text, end, base);
    const bool overflow = errno == ERANGE;
    errno = savedErrno;
    if (overflow)
        return UINT32_MAX;
    // strtoul does not report the sign, so the same leading white space is skipped again to look
    // for a '-'.
    const char* p = text;
    while (IsTrimSpace(*p))
        ++p;
    const bool negative = *p == '-';
    // strtoul negates in the width of unsigned long, so the negation is undone to get the size of
    // the number as written. For "-1" value is ULONG_MAX and magnitude is 1, which passes the
    // range test, and the cast below gives 0xFFFFFFFF. For "-4294967296" the magnitude is 2^32 and
    // the result is held to UINT32_MAX.
    const unsigned long magnitude = negative ? 0UL - value : value;
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// Translates the 64-bit size prefix "I64" (and "I32", and the pointer-size
// "I") of the format texts used throughout the program into the C library's
// own prefixes. Only called when the format contains an 'I'.
std::string TranslateFormat(const char* format)
{
    // Copies the text and rewrites the size prefix inside each conversion. For example "%-5I64d"
    // becomes "%-5lld", "%I32u" becomes "%u" and "%Ix" becomes "%zx". An 'I' in ordinary text, as
    // in "Items: %d", is not behind a '%' and stays.
    std::string out;
    out.reserve(std::strlen(format) + 8);
    const char* p = format;
    while (*p)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        out += *p++;
        // "%%" has to be consumed as a pair. If its second '%' were taken as the start of a
        // conversion, the literal text "%%I64d" would turn into "%%lld".
        if (*p == '%')
        {
            out += *p++;
            continue;
        }
        // Flags, width and precision are copied through so that p stands on the size prefix, if
        // there is one. The *p test comes first because strchr also finds the terminating NUL and
        // the loop would run past the end.
        while (*p && std::strchr("-+ #0'", *p))
            out += *p++;
        while (*p == '*' || (*p >= '0' && *p <= '9'))
            out += *p++;
        if (*p == '.')
        {
            out += *p++;
            while (*p == '*' || (*p >= '0' && *p <= '9'))
                out += *p++;
        }
        // The longer prefixes are tested before the bare 'I'. The conversion letter itself is not
        // copied here; the next turn of the outer loop takes it as ordinary text.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        {
            out += "ll";
            p += 3;
        }
        else if (p[0] == 'I' && p[1] == '3' && p[2] == '2')
        {
            // The prefix is dropped without a substitute, since a plain int conversion already
            // covers 32 bits.
            p += 3;
        }
        else if (p[0] == 'I' && p[1] && std::strchr("diouxX", p[1]))
        {
            out += 'z';
            p += 1;
        }
    }
    return out;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Appends the formatted text to out. The format has been checked at the
// caller by the printf attribute; a translated copy keeps its conversions.
void AppendFormatted(std::string& out, const char* format, va_list args)
{
    // With a null format nothing is appended, so FormatV ends up with an empty string and
    // AppendFormatV leaves the text as it was.
    if (!format)
        return;
    // Declared outside the if block because format may point into it until the last vsnprintf.
    std::string translated;
    if (std::strchr(format, 'I'))
    {
        translated = TranslateFormat(format);
        format = translated.c_str();
    }
    va_list copy;
    // The first vsnprintf uses up the argument list it is given. It gets a copy so that args is
    // still unread if a second pass is needed.
    va_copy(copy, args);
    char small[256];
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // Negative means a formatting error, zero means empty output; in both cases out is left alone.
    if (needed <= 0)
        return;
    // needed does not count the terminator, so 255 characters still fit the stack buffer and 256
    // take the second pass.
    if (static_cast<size_t>(needed) < sizeof small)
    {
        out.append(small, static_cast<size_t>(needed));
        return;
    }
    const size_t oldSize = out.size();
    out.resize(oldSize + static_cast<size_t>(needed));
    // The size passed includes the terminator, which lands on the string's own closing NUL; out
    // therefore ends up exactly needed bytes longer.
    std::vsnprintf(out.data() + oldSize, static_cast<size_t>(needed) + 1, format, args);
}
#pragma GCC diagnostic pop

// --- code pages --------------------------------------------------------------

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Written by EncodeCp1252 for characters the code page lacks.
constexpr char kReplacement = '?';

bool IsHighSurrogate(char32_t u) noexcept
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char32_t u) noexcept
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Appends one unit for code points below 0x10000 and a surrogate pair for the rest. U+1F600 minus
// 0x10000 is 0xF600; its upper bits give 0xD800 + 0x3D = 0xD83D and its low ten bits give 0xDC00 +
// 0x200 = 0xDE00. The code point must not exceed U+10FFFF, which DecodeUtf8 checks before calling.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000)
    {
        out += static_cast<char16_t>(cp);
    }
    else
    {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Cannot fail, because each of the 256 byte values has a mapping; the bool result just matches
// DecodeUtf8. Outside 0x80..0x9F a byte equals its code point, so 0xE4 becomes U+00E4, while 0x80
// goes through the table and becomes U+20AC.
bool DecodeCp1252(std::string_view in, std::u16string& out)
{
    out.reserve(in.size());
    for (char c : in)
    {
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return true;
}

// Strict UTF-8: overlong forms, surrogates, values above U+10FFFF and cut
// sequences make the whole conversion fail.
bool DecodeUtf8(std::string_view in, std::u16string& out)
{
    // Enough room for any valid input: sequences of one to three bytes give one unit, and four
    // bytes give two. On failure out may already hold the characters read so far, so the caller
    // has to discard it, as ToWide does.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size())
    {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80)
        {
            out += static_cast<char16_t>(b0);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        // The lead byte gives the number of continuation bytes, the first payload bits and the
        // smallest code point that needs this length. 0xC0 and 0xC1 are left out since they could
        // start nothing but overlong forms; continuation bytes and values above 0xF4 cannot lead a
        // sequence and reach the final else.
        if (b0 >= 0xC2 && b0 <= 0xDF)
        {
            extra = 1;
            cp = b0 & 0x1F;
            minimum = 0x80;
        }
        else if (b0 >= 0xE0 && b0 <= 0xEF)
        {
            extra = 2;
            cp = b0 & 0x0F;
            minimum = 0x800;
        }
        else if (b0 >= 0xF0 && b0 <= 0xF4)
        {
            extra = 3;
            cp = b0 & 0x07;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }
        // The lead byte and its extra bytes must all lie inside the input; this is what makes the
        // indexing in the loop below valid. With two bytes left and extra = 2 the sequence is cut
        // and the conversion fails.
        if (in.size() - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const auto b = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x02 to 0x82 to
            // 0x20AC, the euro sign.
            cp = (cp << 6) | (b & 0x3F);
        }
        // These cases pass the lead-byte test and show up just in the finished value: E0 80 80
        // gives 0, below its minimum of 0x800, F4 90 80 80 gives 0x110000, and ED A0 80 gives the
        // surrogate 0xD800.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        AppendUtf16(out, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Reads one code point; a lone surrogate comes back as itself.
char32_t NextCodePoint(const std::u16string& in, size_t& i) noexcept
{
    const char32_t u = in[i++];
    // Two units are joined just when a high surrogate is directly followed by a low one. The
    // bounds test has to come before in[i] is read, as i already points past the first unit. The
    // index moves by one or two, so the callers' loops always advance.
    if (IsHighSurrogate(u) && i < in.size() && IsLowSurrogate(in[i]))
    {
        const char32_t low = in[i++];
        return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    return u;
}

// Succeeds for any input, but may lose information: a character without a place in the code page
// becomes a single '?', also when it took two UTF-16 units. The true result therefore does not
// mean that the text can be converted back.
bool EncodeCp1252(const std::u16string& in, std::string& out)
{
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size())
    {
        const char32_t cp = NextCodePoint(in, i);
        // In these ranges the byte equals the code point. U+0080 to U+009F are left to the table
        // search, because there just the five undefined positions map to themselves: U+0081 gives
        // 0x81, whereas U+0080 is not in the table and gives '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = kReplacement;
        for (int k = 0; k < 32; ++k)
        {
            if (kCp1252High[k] == cp)
            {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return true;
}

// Lone surrogates are written as U+FFFD.
bool EncodeUtf8(const std::u16string& in, std::string& out)
{
    // This is a starting size, not a limit, since one UTF-16 unit can need up to three bytes; the
    // string grows as required.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size())
    {
        char32_t cp = NextCodePoint(in, i);
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        // The shortest form that holds the code point is used, which is what DecodeUtf8 demands on
        // the way back. U+00E9 takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives
        // A9.
        if (cp < 0x80)
        {
            out += static_cast<char>(cp);
        }
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return true;
}

// False means either an unsupported code page or malformed input; the caller cannot tell the two
// apart. A new code page needs a case both here and in Encode.
bool Decode(int codePage, std::string_view in, std::u16string& out)
{
    switch (codePage)
    {
    case CStdString::CP_WINDOWS_1252:
        return DecodeCp1252(in, out);
    case CStdString::CP_UTF8:
        return DecodeUtf8(in, out);
    default:
        return false;
    }
}

// Returns false just for an unsupported code page, because both encoders substitute what they
// cannot represent.
bool Encode(int codePage, const std::u16string& in, std::string& out)
{
    switch (codePage)
    {
    case CStdString::CP_WINDOWS_1252:
        return EncodeCp1252(in, out);
    case CStdString::CP_UTF8:
        return EncodeUtf8(in, out);
    default:
        return false;
    }
}

// Lets callers of the conversion methods pass null when they do not want the result flag.
void SetFlag(bool* flag, bool value) noexcept
{
    if (flag)
        *flag = value;
}

} // namespace

// --- construction ----------------------------------------------------------------

CStdString::CStdString(const char* text) : m_text(ViewOf(text)) {}

// Copies exactly length bytes, embedded NULs included, so text must have that many readable bytes.
// A null text or a length of zero or less gives an empty string.
CStdString::CStdString(const char* text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

// A repeat of zero or less gives an empty string.
CStdString::CStdString(char ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), ch);
}

// Reads up to the first zero unit and stores the text as Windows-1252, so characters outside that
// code page become '?'. Null gives an empty string.
CStdString::CStdString(const char16_t* wide)
{
    if (wide)
        *this = FromWide(CP_WINDOWS_1252, std::u16string(wide));
}

// Uses the length of wide, so zero units inside it are kept as NUL bytes, unlike in the
// constructor that takes a pointer.
CStdString::CStdString(const std::u16string& wide) : CStdString(FromWide(CP_WINDOWS_1252, wide)) {}

CStdString& CStdString::operator=(const char* text)
{
    m_text.assign(ViewOf(text));
    return *this;
}

CStdString& CStdString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

// --- access ------------------------------------------------------------------------

char CStdString::GetAt(int i) const
{
    // An index equal to the length is accepted and reads the terminating NUL, as with a C string.
    // Writing there is refused by SetAt, whose test is stricter.
    if (i < 0 || i > GetLength())
        throw CInvalidArgException();
    return m_text.c_str()[i];
}

void CStdString::SetAt(int i, char ch)
{
    if (!IsValidIndex(i))
        throw CInvalidArgException();
    m_text[static_cast<size_t>(i)] = ch;
}

// Does the same as SetAt but reports a bad index through the result instead of throwing.
bool CStdString::SafeSetAt(int i, char ch) noexcept
{
    if (!IsValidIndex(i))
        return false;
    m_text[static_cast<size_t>(i)] = ch;
    return true;
}

// --- comparison --------------------------------------------------------------------

int CStdString::Compare(const char* text) const noexcept
{
    return CompareBytes(m_text, ViewOf(text));
}

int CStdString::CompareNoCase(const char* text) const noexcept
{
    return CompareBytesNoCase(m_text, ViewOf(text));
}

// --- searching and editing -----------------------------------------------------------

int CStdString::Find(const char* text, int start) const noexcept
{
    // Starting exactly at the end is allowed. An empty or null text is found at start itself, so
    // Find("", 3) on a three-byte string returns 3; FindString returns -1 for an empty text
    // instead.
    if (start < 0 || start > GetLength())
        return -1;
    const size_t pos = m_text.find(ViewOf(text), static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CStdString::Find(char ch, int start) const noexcept
{
    if (start < 0 || start > GetLength())
        return -1;
    const size_t pos = m_text.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CStdString::ReverseFind(char ch) const noexcept
{
    const size_t pos = m_text.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Returns the number of replacements. The result is collected in a second string and matches are
// searched in the old one, so inserted text is never searched again: replacing "a" by "aa" in
// "aba" gives "aabaa" and 2. A null or empty newText deletes the matches.
int CStdString::Replace(const char* oldText, const char* newText)
{
    const std::string_view from = ViewOf(oldText);
    // An empty search text would match at each position without moving forward, and the loop below
    // would not end.
    if (from.empty())
        return 0;
    const std::string_view to = ViewOf(newText);
    size_t pos = m_text.find(from);
    if (pos == std::string::npos)
        return 0;
    std::string out;
    out.reserve(m_text.size());
    size_t last = 0;
    int count = 0;
    while (pos != std::string::npos)
    {
        out.append(m_text, last, pos - last);
        out.append(to);
        // Matches do not overlap, since the search goes on behind the whole match: replacing "aa"
        // by "b" in "aaa" gives "ba" and a count of 1.
        last = pos + from.size();
        ++count;
        pos = m_text.find(from, last);
    }
    out.append(m_text, last, std::string::npos);
    m_text.swap(out);
    return count;
}

int CStdString::Replace(char oldCh, char newCh) noexcept
{
    int count = 0;
    for (char& c : m_text)
    {
        if (c == oldCh)
        {
            c = newCh;
            ++count;
        }
    }
    return count;
}

// Returns how many bytes were removed, not the new length that Delete and Insert return.
int CStdString::Remove(char ch)
{
    const size_t before = m_text.size();
    std::erase(m_text, ch);
    return static_cast<int>(before - m_text.size());
}

int CStdString::Delete(int index, int count)
{
    // A negative index becomes 0 while count stays as it is: Delete(-2, 3) on "abcdef" removes
    // "abc".
    if (index < 0)
        index = 0;
    if (count > 0 && index < GetLength())
    {
        // Comparing count with the bytes left avoids adding index and count, which could overflow
        // int when a caller passes a huge count to mean "to the end".
        const int available = GetLength() - index;
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count < available ? count : available));
    }
    return GetLength();
}

// An index outside the text is moved to the nearer end, so the call prepends or appends instead of
// failing. Returns the new length.
int CStdString::Insert(int index, const char* text)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    m_text.insert(static_cast<size_t>(index), ViewOf(text));
    return GetLength();
}

int CStdString::Insert(int index, char ch)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    m_text.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

CStdString& CStdString::TrimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && IsTrimSpace(m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CStdString& CStdString::TrimLeft(char ch)
{
    size_t i = 0;
    while (i < m_text.size() && m_text[i] == ch)
        ++i;
    m_text.erase(0, i);
    return *this;
}

// Here set is a collection of single characters, not a prefix: the set "ab" turns "abbac" into
// "c". With a null or empty set nothing is found and nothing is trimmed.
CStdString& CStdString::TrimLeft(const char* set)
{
    const std::string_view chars = ViewOf(set);
    size_t i = 0;
    while (i < m_text.size() && chars.find(m_text[i]) != std::string_view::npos)
        ++i;
    m_text.erase(0, i);
    return *this;
}

// Counts down from the end and cuts once. n is unsigned, so the test n > 0 must come before n - 1
// is used as an index.
CStdString& CStdString::TrimRight()
{
    size_t n = m_text.size();
    while (n > 0 && IsTrimSpace(m_text[n - 1]))
        --n;
    m_text.resize(n);
    return *this;
}

CStdString& CStdString::TrimRight(char ch)
{
    size_t n = m_text.size();
    while (n > 0 && m_text[n - 1] == ch)
        --n;
    m_text.resize(n);
    return *this;
}

CStdString& CStdString::TrimRight(const char* set)
{
    const std::string_view chars = ViewOf(set);
    size_t n = m_text.size();
    while (n > 0 && chars.find(m_text[n - 1]) != std::string_view::npos)
        --n;
    m_text.resize(n);
    return *this;
}

CStdString& CStdString::MakeUpper() noexcept
{
    for (char& c : m_text)
        c = ToUpperAscii(c);
    return *this;
}

CStdString& CStdString::MakeLower() noexcept
{
    for (char& c : m_text)
        c = ToLowerAscii(c);
    return *this;
}

CStdString CStdString::Mid(int first, int count) const
{
    // A negative start counts as 0 without shortening the count.
    if (first < 0)
        first = 0;
    // Has to precede substr, which throws when the start lies beyond the end. A count that reaches
    // past the end needs no check because substr shortens it.
    if (count <= 0 || first >= GetLength())
        return CStdString();
    return CStdString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CStdString CStdString::Mid(int first) const
{
    return MidToEnd(first);
}

CStdString CStdString::Left(int count) const
{
    if (count <= 0)
        return CStdString();
    return CStdString(m_text.substr(0, static_cast<size_t>(count)));
}

CStdString CStdString::Right(int count) const
{
    if (count <= 0)
        return CStdString();
    // Without this test the subtraction below would wrap around for a count larger than the text.
    if (count >= GetLength())
        return *this;
    return CStdString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

void CStdString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// The new text is built apart and swapped in at the end, so arguments may point at this string's
// own current text, as in s.Format("%s!", s) with a C-string argument.
void CStdString::FormatV(const char* format, va_list args)
{
    // Starts empty, so the old contents are also dropped when formatting yields nothing.
    std::string out;
    AppendFormatted(out, format, args);
    m_text.swap(out);
}

void CStdString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CStdString::AppendFormatV(const char* format, va_list args)
{
    AppendFormatted(m_text, format, args);
}

void CStdString::Append(const char* text)
{
    m_text.append(ViewOf(text));
}

void CStdString::Append(const char* text, int length)
{
    if (text && length > 0)
        m_text.append(text, static_cast<size_t>(length));
}

// Gives direct access to the bytes. If the string is shorter than minLength it is really
// lengthened with NUL bytes, not just given capacity, so its length is wrong for the text until
// ReleaseBuffer is called. It never shortens the string. The pointer stays valid until an
// operation reallocates the text.
char* CStdString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

// Sets the length exactly, cutting a longer text or filling up with NUL bytes, so no ReleaseBuffer
// is needed if the caller fills the whole length.
char* CStdString::GetBufferSetLength(int length)
{
    if (length < 0)
        throw CInvalidArgException();
    m_text.resize(static_cast<size_t>(length));
    return m_text.data();
}

// Ends the direct access begun by GetBuffer. A negative newLength takes the text up to the first
// NUL: after GetBuffer(100) and a write of "abc" plus terminator the length returns from 100 to 3.
// A newLength at or above the current length changes nothing.
void CStdString::ReleaseBuffer(int newLength)
{
    // strnlen is bounded by the current size, so a buffer that was filled completely keeps its
    // full length.
    if (newLength < 0)
        m_text.resize(::strnlen(m_text.data(), m_text.size()));
    else if (static_cast<size_t>(newLength) < m_text.size())
        m_text.resize(static_cast<size_t>(newLength));
}

// Changes the capacity and not the length, unlike GetBuffer.
void CStdString::Preallocate(int length)
{
    if (length > 0)
        m_text.reserve(static_cast<size_t>(length));
}

void CStdString::FreeExtra()
{
    m_text.shrink_to_fit();
}

bool CStdString::LoadString(unsigned int /*id*/)
{
    return false;
}

// --- extraction and length helpers ----------------------------------------------------

CStdString CStdString::MidToEnd(int pos) const
{
    if (pos <= 0)
        return *this;
    if (pos >= GetLength())
        return CStdString();
    return CStdString(m_text.substr(static_cast<size_t>(pos)));
}

// Returns the remaining length. A count of zero or less removes nothing, and one at or above the
// length empties the string.
int CStdString::DeleteLeft(int count)
{
    if (count >= GetLength())
        m_text.clear();
    else if (count > 0)
        m_text.erase(0, static_cast<size_t>(count));
    return GetLength();
}

int CStdString::DeleteRight(int count)
{
    if (count >= GetLength())
        m_text.clear();
    else if (count > 0)
        m_text.resize(m_text.size() - static_cast<size_t>(count));
    return GetLength();
}

void CStdString::Truncate(int length)
{
    // A negative length is a caller's slip; it is read as 0.
    if (length < 0)
        length = 0;
    // Can shorten but not lengthen the text.
    if (static_cast<size_t>(length) < m_text.size())
        m_text.resize(static_cast<size_t>(length));
    // The text is also cut at its first NUL, even when length is large enough to keep everything,
    // so afterwards no NUL byte is left inside it.
    const size_t nul = m_text.find('\0');
    if (nul != std::string::npos)
        m_text.resize(nul);
}

// --- search helpers -----------------------------------------------------------------------

int CStdString::FindChar(char ch, int start) const noexcept
{
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t pos = m_text.find(ch, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Returns the position in this text, not the index of the character within set. A start beyond the
// end needs no check of its own, as the loop then does not run.
int CStdString::FindOneOf(const char* set, int start) const noexcept
{
    const std::string_view chars = ViewOf(set);
    if (chars.empty() || start < 0)
        return -1;
    for (size_t i = static_cast<size_t>(start); i < m_text.size(); ++i)
        if (chars.find(m_text[i]) != std::string_view::npos)
            return static_cast<int>(i);
    return -1;
}

int CStdString::FindString(const char* text, int start, bool caseSensitive) const noexcept
{
    const std::string_view needle = ViewOf(text);
    if (needle.empty() || start < 0 || start >= GetLength())
        return -1;
    if (caseSensitive)
    {
        const size_t pos = m_text.find(needle, static_cast<size_t>(start));
        return pos == std::string::npos ? -1 : static_cast<int>(pos);
    }
    // Keeps the unsigned subtraction below from wrapping around.
    if (needle.size() > m_text.size())
        return -1;
    // Highest position where the needle still fits, so EqualBytes stays within the text. When
    // start lies beyond it, the loop does not run and -1 is returned.
    const size_t last = m_text.size() - needle.size();
    for (size_t i = static_cast<size_t>(start); i <= last; ++i)
        if (EqualBytes(m_text.data() + i, needle.data(), needle.size(), false))
            return static_cast<int>(i);
    return -1;
}

// The position before is exclusive: the search begins at before - 1. On "abca", searching 'a'
// gives 3 with before = -1, which stands for the whole text, and 0 with before = 3. Zero and other
// negative values find nothing.
int CStdString::ReverseFindChar(char ch, int before) const noexcept
{
    if (before == -1 || before > GetLength())
        before = GetLength();
    if (before <= 0)
        return -1;
    for (int i = before - 1; i >= 0; --i)
        if (m_text[static_cast<size_t>(i)] == ch)
            return i;
    return -1;
}

// The whole match has to lie in front of before, not just its start. In "abcabc" the text "abc" is
// found at 3 with before = 6, but at 0 with before = 5, since the later match would end at 6.
int CStdString::ReverseFindString(const char* text, int before, bool caseSensitive) const noexcept
{
    const std::string_view needle = ViewOf(text);
    if (needle.empty())
        return -1;
    if (before == -1 || before > GetLength())
        before = GetLength();
    if (before < 0)
        return -1;
    const int n = static_cast<int>(needle.size());
    // Candidate starts whose match ends at or before 'before', highest first.
    for (int s = before - n; s >= 0; --s)
        if (EqualBytes(m_text.data() + s, needle.data(), needle.size(), caseSensitive))
            return s;
    return -1;
}

// Counts matches that do not overlap, because each search resumes behind the previous match: "aa"
// occurs twice in "aaaa". The comparison is case-sensitive.
int CStdString::CountOf(const char* text, int start) const noexcept
{
    const std::string_view needle = ViewOf(text);
    if (needle.empty() || start < 0 || start >= GetLength())
        return 0;
    int count = 0;
    for (size_t pos = m_text.find(needle, static_cast<size_t>(start)); pos != std::string::npos;
         pos = m_text.find(needle, pos + needle.size()))
        ++count;
    return count;
}

bool CStdString::FindAll(const char* text, int start, CIntArray& positions) const
{
    // Cleared before the arguments are checked, so the array holds no old positions when the
    // result is false.
    positions.RemoveAll();
    const std::string_view needle = ViewOf(text);
    if (needle.empty() || start < 0 || start >= GetLength())
        return false;
    for (size_t pos = m_text.find(needle, static_cast<size_t>(start)); pos != std::string::npos;
         pos = m_text.find(needle, pos + needle.size()))
        positions.Add(static_cast<int>(pos));
    return positions.GetSize() > 0;
}

// The order and number of the characters in set do not matter: "aab" asks for one 'a' and one 'b'.
// An empty or null set gives true.
bool CStdString::ContainsAllOf(const char* set) const noexcept
{
    for (char c : ViewOf(set))
        if (m_text.find(c) == std::string::npos)
            return false;
    return true;
}

// --- tests -------------------------------------------------------------------------------------

bool CStdString::StartsWith(const char* text, bool caseSensitive) const noexcept
{
    const std::string_view prefix = ViewOf(text);
    if (prefix.size() > m_text.size())
        return false;
    return EqualBytes(m_text.data(), prefix.data(), prefix.size(), caseSensitive);
}

bool CStdString::EndsWith(const char* text, bool caseSensitive) const noexcept
{
    const std::string_view suffix = ViewOf(text);
    if (suffix.size() > m_text.size())
        return false;
    return EqualBytes(m_text.data() + (m_text.size() - suffix.size()), suffix.data(), suffix.size(), caseSensitive);
}

// Tests whether text stands directly behind position pos, that is from pos + 1 on. A pos of -1 is
// allowed and tests the beginning of the string.
bool CStdString::IsFollowedBy(int pos, const char* text, bool caseSensitive) const noexcept
{
    const std::string_view t = ViewOf(text);
    // Calculated in 64 bits so that pos near the limits of int cannot overflow.
    const long long n = static_cast<long long>(t.size());
    // The last byte compared is at pos + n. For "abcd", pos = 1 and "cd" that is 3, which is below
    // the length of 4, so the match is tried; with pos = 2 it would be 4 and is refused.
    if (static_cast<long long>(pos) + 1 < 0 || static_cast<long long>(pos) + n >= GetLength())
        return false;
    return EqualBytes(m_text.data() + pos + 1, t.data(), t.size(), caseSensitive);
}

// Mirror image of IsFollowedBy: the text has to end at pos - 1. For "abcd" and "cd" a pos of 4,
// one past the last byte, compares from 4 - 2 = 2 and matches.
bool CStdString::IsPrecededBy(int pos, const char* text, bool caseSensitive) const noexcept
{
    const std::string_view t = ViewOf(text);
    const long long n = static_cast<long long>(t.size());
    if (static_cast<long long>(pos) - n < 0 || static_cast<long long>(pos) - 1 >= GetLength())
        return false;
    return EqualBytes(m_text.data() + (pos - n), t.data(), t.size(), caseSensitive);
}

bool CStdString::IsNextChar(int pos, char ch, bool caseSensitive) const noexcept
{
    // INT_MAX is excluded first because pos + 1 would overflow. A pos of -1 is valid and looks at
    // the first character; the unsigned addition below then wraps to 0.
    if (pos == INT_MAX || !IsValidIndex(pos + 1))
        return false;
    const char c = m_text[static_cast<size_t>(pos) + 1];
    return caseSensitive ? c == ch : ToLowerAscii(c) == ToLowerAscii(ch);
}

bool CStdString::IsPrevChar(int pos, char ch, bool caseSensitive) const noexcept
{
    // INT_MIN is excluded because pos - 1 would overflow. A pos equal to the length looks at the
    // last character.
    if (pos == INT_MIN || !IsValidIndex(pos - 1))
        return false;
    const char c = m_text[static_cast<size_t>(pos) - 1];
    return caseSensitive ? c == ch : ToLowerAscii(c) == ToLowerAscii(ch);
}

// True for an empty string. \v and \f do not count as blank here, although the trims without
// argument remove them.
bool CStdString::IsBlank() const noexcept
{
    for (char c : m_text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

// Asks whether there is no upper-case ASCII letter, so digits, punctuation, bytes from 0x80 up and
// the empty string pass. A text without letters is therefore both lower and upper case.
bool CStdString::IsLowerCase() const noexcept
{
    for (char c : m_text)
        if (IsUpperAscii(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool CStdString::IsUpperCase() const noexcept
{
    for (char c : m_text)
        if (IsLowerAscii(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// --- numbers --------------------------------------------------------------------------------------

int CStdString::ToInt() const noexcept
{
    // atoi with the value held to the int range (strtol saturates).
    const int savedErrno = errno;
    const long value = std::strtol(m_text.c_str(), nullptr, 10);
    errno = savedErrno;
    // These tests matter where long is wider than int; without them the cast would keep the low
    // bits of a larger number. "3000000000" gives INT_MAX. Text that does not start with a number
    // gives 0.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

uint32_t CStdString::ToUnsigned() const noexcept
{
    return StrToU32(m_text.c_str(), nullptr, 10);
}

// Converts as much of the beginning as forms a number and gives 0 if nothing does. strtod expects
// the decimal point of the current C locale.
double CStdString::ToDouble() const noexcept
{
    const int savedErrno = errno;
    const double value = std::strtod(m_text.c_str(), nullptr);
    errno = savedErrno;
    return value;
}

// Base 16 accepts an optional "0x" in front, so "ff" and "0xff" both give 255.
uint32_t CStdString::HexToUnsigned() const noexcept
{
    return m_text.empty() ? 0 : StrToU32(m_text.c_str(), nullptr, 16);
}

uint32_t CStdString::BinaryToUnsigned() const noexcept
{
    return m_text.empty() ? 0 : StrToU32(m_text.c_str(), nullptr, 2);
}

// Reads a number at pos and reports in used how far it reached, so a caller can go on at pos +
// used. The count includes leading white space and sign: for " 12ab" at 0 in base 10 it is 3. A
// used of 0 means that no number was there, which tells this case from a number of value 0.
uint32_t CStdString::ParseUnsigned(int pos, int& used, int base) const noexcept
{
    used = 0;
    if (!IsValidIndex(pos))
        return 0;
    const char* begin = m_text.c_str() + pos;
    char* end = nullptr;
    const uint32_t value = StrToU32(begin, &end, base);
    used = static_cast<int>(end - begin);
    return used > 0 ? value : 0;
}

double CStdString::ParseDouble(int pos, int& used) const noexcept
{
    used = 0;
    if (!IsValidIndex(pos))
        return 0.0;
    const char* begin = m_text.c_str() + pos;
    char* end = nullptr;
    const int savedErrno = errno;
    const double value = std::strtod(begin, &end);
    errno = savedErrno;
    used = static_cast<int>(end - begin);
    return used > 0 ? value : 0.0;
}

// --- building -----------------------------------------------------------------------------------------

CStdString CStdString::StdFormat(const char* format, ...)
{
    CStdString result;
    va_list args;
    va_start(args, format);
    AppendFormatted(result.m_text, format, args);
    va_end(args);
    return result;
}

CStdString CStdString::Repeat(char ch, int count)
{
    CStdString result;
    if (count > 0)
    {
        result.m_text.reserve(static_cast<size_t>(count));
        result.m_text.append(static_cast<size_t>(count), ch);
    }
    return result;
}

CStdString CStdString::Reversed() const
{
    return CStdString(std::string(m_text.rbegin(), m_text.rend()));
}

CStdString CStdString::LoadResourceString(unsigned int /*id*/)
{
    return CStdString();
}

// Empty fields between separators are kept, but an empty rest behind the last separator is not
// added: "a,,b," gives "a", "" and "b". An empty string gives no items, and "," gives one empty
// item.
void CStdString::Split(char separator, CStringArray& items) const
{
    items.RemoveAll();
    size_t begin = 0;
    for (size_t pos = m_text.find(separator); pos != std::string::npos; pos = m_text.find(separator, begin))
    {
        items.Add(CStdString(m_text.substr(begin, pos - begin)));
        begin = pos + 1;
    }
    if (begin < m_text.size())
        items.Add(CStdString(m_text.substr(begin)));
}

// --- escaping --------------------------------------------------------------------------------------------

void CStdString::Escape()
{
    if (!m_text.empty())
    {
        // The backslash must come first. Done later, it would double the backslashes added by the
        // other replacements, and a newline would end up as \\n instead of \n.
        Replace("\\", "\\\\");
        Replace("\"", "\\\"");
        Replace("\a", "\\a");
        Replace("\b", "\\b");
        Replace("\f", "\\f");
        Replace("\n", "\\n");
        Replace("\r", "\\r");
        Replace("\t", "\\t");
        Replace("\v", "\\v");
        std::string out;
        out.reserve(m_text.size());
        for (char c : m_text)
        {
            const auto b = static_cast<unsigned char>(c);
            // Catches the control bytes without a letter form. NUL is among them, as Replace takes
            // C strings and cannot search for it. Byte 0x01 becomes the six characters \0x01, and
            // the fixed two digits are what ReadEscapeNumber relies on. Bytes from 0x7F up are
            // kept as they are.
            if (b < 0x20)
            {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\0x%02x", b);
                out += hex;
            }
            else
            {
                out += c;
            }
        }
        m_text.swap(out);
    }
    // The quotes are added last, since otherwise they would be escaped too. An empty string
    // becomes a pair of quotes.
    m_text.insert(m_text.begin(), '"');
    m_text += '"';
}

namespace {

int HexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the number of an escape that starts with a decimal digit at text[i]
// and returns its value; i is moved past the digits read. "0x" is followed by
// at most two hexadecimal digits (the form Escape writes), so that a control
// byte followed by a letter a..f or a digit comes back unchanged; octal and
// decimal numbers run as far as their digits go, as strtoul reads them.
uint32_t ReadEscapeNumber(const std::string& text, size_t& i) noexcept
{
    const size_t n = text.size();
    // At least one hexadecimal digit must follow the x. Otherwise the '0' is read as an octal
    // number of value 0 and the x remains as ordinary text.
    if (text[i] == '0' && i + 2 < n && (text[i + 1] == 'x' || text[i + 1] == 'X') && HexDigitValue(text[i + 2]) >= 0)
    {
        i += 2;
        uint32_t value = 0;
        // Stopping after two digits makes \0x01f the byte 0x01 followed by the letter f.
        for (int k = 0; k < 2 && i < n && HexDigitValue(text[i]) >= 0; ++k, ++i)
            value = value * 16 + static_cast<uint32_t>(HexDigitValue(text[i]));
        return value;
    }
    // A leading 0 selects octal: \012 gives 10 and \12 gives 12. In \08 the number ends after the
    // 0, because 8 is not an octal digit, and the 8 stays as text.
    const uint32_t base = text[i] == '0' ? 8 : 10;
    uint64_t value = 0;
    while (i < n && text[i] >= '0' && text[i] < static_cast<char>('0' + base))
    {
        // Once the value has passed 32 bits it is no longer multiplied, so a long run of digits
        // cannot wrap the 64-bit variable; the digits are still skipped.
        if (value <= UINT32_MAX)
            value = value * base + static_cast<uint64_t>(text[i] - '0');
        ++i;
    }
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

} // namespace

// Reverses Escape: first the outer quotes are taken off, then the escapes are resolved from left
// to right in one pass. The quotes are optional and each is handled on its own, so unquoted text
// is accepted too. A text of at most one character is left unchanged, even a lone quote.
void CStdString::Unescape()
{
    if (m_text.size() <= 1)
        return;
    if (m_text.front() == '"')
        m_text.erase(0, 1);
    if (!m_text.empty() && m_text.back() == '"')
        m_text.pop_back();

    std::string out;
    out.reserve(m_text.size());
    const size_t n = m_text.size();
    size_t i = 0;
    while (i < n)
    {
        const char c = m_text[i];
        // A backslash as the very last character has nothing to escape and is kept as itself; this
        // also guards the read of m_text[i + 1].
        if (c != '\\' || i + 1 == n)
        {
            out += c;
            ++i;
            continue;
        }
        const char e = m_text[i + 1];
        switch (e)
        {
        case 'a':
            out += '\a';
            i += 2;
            break;
        case 'b':
            out += '\b';
            i += 2;
            break;
        case 'f':
            out += '\f';
            i += 2;
            break;
        case 'n':
            out += '\n';
            i += 2;
            break;
        case 'r':
            out += '\r';
            i += 2;
            break;
        case 't':
            out += '\t';
            i += 2;
            break;
        case 'v':
            out += '\v';
            i += 2;
            break;
        default:
            if (e >= '0' && e <= '9')
            {
                // Moves to the first digit, as ReadEscapeNumber expects; it then advances i past
                // the digits itself. Just the low byte is kept, so \300 gives 300 - 256 = 44.
                ++i;
                out += static_cast<char>(ReadEscapeNumber(m_text, i) & 0xFF);
            }
            else
            {
                // For other characters the backslash is dropped and the character kept. This is
                // how an escaped backslash and an escaped quote are resolved.
                out += e;
                i += 2;
            }
            break;
        }
    }
    m_text.swap(out);
}

// Produces text for display and not for reading back: quotes are not escaped, and Unescape has no
// \x form, so it would turn \xFFFFFFE4 into plain text starting with x.
CStdString CStdString::GetPrintable() const
{
    std::string out;
    out.reserve(m_text.size());
    for (char c : m_text)
    {
        switch (c)
        {
        case '\0':
            out += "\\0";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\v':
            out += "\\v";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
            // where it is unsigned they fail the second. Both lead to the hexadecimal form.
            if (c >= 0x20 && c <= 0x7E)
            {
                out += c;
            }
            else
            {
                // The byte is widened as a signed 8-bit value: 0xE4 shows as \xFFFFFFE4.
                char hex[16];
                const int widened = static_cast<signed char>(c);
                std::snprintf(hex, sizeof hex, "\\x%X", static_cast<unsigned int>(widened));
                out += hex;
            }
            break;
        }
    }
    return CStdString(std::move(out));
}

// --- code pages ----------------------------------------------------------------------------------------------

std::u16string CStdString::ToWide(int codePage, const CStdString& text, bool* ok)
{
    std::u16string wide;
    // Empty text succeeds before the code page is looked at, so an unsupported code page goes
    // unnoticed here.
    if (text.IsEmpty())
    {
        SetFlag(ok, true);
        return wide;
    }
    if (!Decode(codePage, text.m_text, wide))
    {
        SetFlag(ok, false);
        // A fresh string is returned because wide may hold the part decoded before the error.
        return std::u16string();
    }
    SetFlag(ok, true);
    return wide;
}

// ok becomes false just for non-empty text with an unsupported code page. Characters replaced
// during encoding still count as success, so the flag does not show whether anything was lost.
CStdString CStdString::FromWide(int codePage, const std::u16string& wide, bool* ok)
{
    CStdString result;
    if (wide.empty())
    {
        SetFlag(ok, true);
        return result;
    }
    if (!Encode(codePage, wide, result.m_text))
    {
        SetFlag(ok, false);
        return CStdString();
    }
    SetFlag(ok, true);
    return result;
}

// Gives UTF-16 code units, not characters: one above U+FFFF fills two entries. If decoding fails,
// the array is left empty.
bool CStdString::ToCodeUnits(int codePage, CIntArray& units) const
{
    units.RemoveAll();
    bool ok = false;
    const std::u16string wide = ToWide(codePage, *this, &ok);
    if (!ok)
        return false;
    for (char16_t u : wide)
        units.Add(static_cast<int>(u));
    return true;
}

// Converts by way of UTF-16. The first step fails on malformed UTF-8 input, while the second may
// replace characters without reporting it, for example when going from UTF-8 to Windows-1252.
CStdString CStdString::ConvertCodePage(int fromCodePage, int toCodePage, bool* ok) const
{
    if (IsEmpty())
    {
        SetFlag(ok, true);
        return CStdString();
    }
    bool stepOk = false;
    const std::u16string wide = ToWide(fromCodePage, *this, &stepOk);
    if (!stepOk)
    {
        SetFlag(ok, false);
        return CStdString();
    }
    return FromWide(toCodePage, wide, ok);
}

// The text is exchanged just after a complete conversion, so on failure the string keeps its old
// bytes.
bool CStdString::ChangeCodePage(int fromCodePage, int toCodePage)
{
    bool ok = false;
    CStdString converted = ConvertCodePage(fromCodePage, toCodePage, &ok);
    if (ok)
        m_text.swap(converted.m_text);
    return ok;
}

// --- concatenation -------------------------------------------------------------------------------------------

CStdString operator+(const CStdString& a, const CStdString& b)
{
    // Reserving the full size first avoids a second allocation. Working on the stored strings
    // rather than C strings keeps embedded NUL bytes from both sides.
    std::string out;
    out.reserve(a.Str().size() + b.Str().size());
    out += a.Str();
    out += b.Str();
    return CStdString(std::move(out));
}

// A null b adds nothing, because Append reads it through ViewOf.
CStdString operator+(const CStdString& a, const char* b)
{
    CStdString out(a);
    out.Append(b);
    return out;
}

CStdString operator+(const char* a, const CStdString& b)
{
    CStdString out(a);
    out.Append(b);
    return out;
}

CStdString operator+(const CStdString& a, char b)
{
    CStdString out(a);
    out.AppendChar(b);
    return out;
}

CStdString operator+(char a, const CStdString& b)
{
    CStdString out(a);
    out.Append(b);
    return out;
}
