// Java's reserved words, identifier characters and the escaping of literal
// and comment text.
#include "languages/java/JavaText.h"

#include "base/StdArray.h"

#include <array>
#include <cstring>

namespace {

constexpr const char* kReservedWords[] = {
    "abstract",  "assert",   "boolean",  "break",    "byte",    "case",         "catch",     "char",       "class",
    "const",     "continue", "default",  "do",       "double",  "else",         "enum",      "extends",    "final",
    "finally",   "float",    "for",      "goto",     "if",      "implements",   "import",    "instanceof", "int",
    "interface", "long",     "native",   "new",      "package", "private",      "protected", "public",     "return",
    "short",     "static",   "strictfp", "super",    "switch",  "synchronized", "this",      "throw",      "throws",
    "transient", "try",      "void",     "volatile", "while",   "true",         "false",     "null",       "_"};

// Identifiers that cannot name a type.
constexpr const char* kNoTypeNames[] = {"var", "yield", "record", "sealed", "permits"};

enum : unsigned char
{
    CHAR_OTHER = 0,
    CHAR_START = 1, // starts and continues an identifier
    CHAR_PART = 2   // only continues one (digits)
};

// The identifier class of every Windows-1252 byte.
constexpr std::array<unsigned char, 256> MakeCharClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c)
        classes[static_cast<size_t>(c)] = CHAR_START;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[static_cast<size_t>(c)] = CHAR_START;
    for (int c = '0'; c <= '9'; ++c)
        classes[static_cast<size_t>(c)] = CHAR_PART;
    // '_', '$'; the euro, f with hook, S/OE/Z with caron, their small forms
    // and Y with diaeresis; cent to yen; feminine ordinal, micro, masculine
    // ordinal; the Latin-1 letters without the multiplication and division
    // signs.
    for (int c :
         {0x5F, 0x24, 0x80, 0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xA2, 0xA3, 0xA4, 0xA5, 0xAA, 0xB5, 0xBA})
        classes[static_cast<size_t>(c)] = CHAR_START;
    for (int c = 0xC0; c <= 0xFF; ++c)
        classes[static_cast<size_t>(c)] = (c == 0xD7 || c == 0xF7) ? CHAR_OTHER : CHAR_START;
    return classes;
}

constexpr std::array<unsigned char, 256> kCharClasses = MakeCharClasses();

unsigned char ClassOf(char ch)
{
    return kCharClasses[static_cast<unsigned char>(ch)];
}

// Bytes that Windows-1252 leaves undefined.
bool IsUndefined1252(unsigned char c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// One character of a string or char literal, escaped.
void AppendEscaped(CStdString& out, char ch, char quote)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch)
    {
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    default:
        break;
    }
    if (ch == quote)
    {
        out += '\\';
        out += ch;
    }
    else if (c < 0x20 || c == 0x7F || IsUndefined1252(c))
    {
        // Three octal digits, so that a following digit is not taken in.
        out.AppendFormat("\\%03o", c);
    }
    else
    {
        out += ch;
    }
}

} // namespace

const char* const* JavaReservedWords(int& count)
{
    count = static_cast<int>(std::size(kReservedWords));
    return kReservedWords;
}

bool IsJavaReservedWord(const CStdString& text)
{
    for (const char* word : kReservedWords)
    {
        if (text == word)
            return true;
    }
    return false;
}

bool IsJavaIdentifierStart(char ch)
{
    return ClassOf(ch) == CHAR_START;
}

bool IsJavaIdentifierPart(char ch)
{
    return ClassOf(ch) != CHAR_OTHER;
}

bool IsJavaIdentifier(const CStdString& text)
{
    if (text.IsEmpty() || !IsJavaIdentifierStart(text[0]))
        return false;
    for (char ch : text.Str())
    {
        if (!IsJavaIdentifierPart(ch))
            return false;
    }
    return !IsJavaReservedWord(text);
}

bool IsJavaTypeName(const CStdString& text)
{
    for (const char* word : kNoTypeNames)
    {
        if (text == word)
            return false;
    }
    return IsJavaIdentifier(text);
}

bool IsJavaPackageName(const CStdString& text)
{
    if (text.IsEmpty() || text.EndsWith("."))
        return false;
    CStdString::CStringArray parts;
    text.Split('.', parts);
    for (const CStdString& part : parts)
    {
        if (!IsJavaIdentifier(part))
            return false;
    }
    return true;
}

CStdString JavaStringLiteral(const CStdString& text)
{
    CStdString out("\"");
    for (char ch : text.Str())
        AppendEscaped(out, ch, '"');
    out += '"';
    return out;
}

CStdString JavaCharLiteral(const CStdString& text)
{
    if (text.GetLength() != 1)
        return CStdString();
    CStdString out("'");
    AppendEscaped(out, text[0], '\'');
    out += '\'';
    return out;
}

CStdString JavaCommentText(const CStdString& text)
{
    const std::string& s = text.Str();
    CStdString out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char ch = s[i];
        if (ch == '\r')
        {
            // "\r\n" is one line break.
            if (i + 1 >= s.size() || s[i + 1] != '\n')
                out += '\n';
            continue;
        }
        if (ch == '*' && i + 1 < s.size() && s[i + 1] == '/')
        {
            out += "* ";
            continue;
        }
        if (ch != '\\')
        {
            out += ch;
            continue;
        }
        // A run of backslashes: one of odd length before 'u' would start a
        // \u escape.
        size_t end = i;
        while (end < s.size() && s[end] == '\\')
            ++end;
        const size_t run = end - i;
        out += CStdString('\\', static_cast<int>(run));
        if (run % 2 == 1 && end < s.size() && s[end] == 'u')
            out += '\\';
        i = end - 1;
    }
    return out;
}
