// TorvaFormatQuoted: see TorvaQuotedFormat.h.
#include "model/hyper/TorvaQuotedFormat.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// Where in the format the filler stands.
enum class EQuote
{
    None,
    Double,
    Single
};

// Accepts letters, digits, "_", "-", "$" and colons in pairs: "a::b" passes, "a:b" and ":::" do
// not. Bytes outside ASCII are refused, and an empty text passes.
bool IsSymbolText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '$')
            continue;
        if (c == ':' && i + 1 < text.size() && text[i + 1] == ':')
        {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// The spec is one conversion this file assembled itself from a checked
// flag, width, precision and length set and the letter that matches T.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
std::string FormatOne(const std::string& spec, T value)
{
    // The first call measures, the second writes. A result of 0 or less covers both empty output
    // and a failed conversion, and gives an empty string. The type T must match the letter in the
    // spec, since snprintf cannot check it.
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0)
        return std::string();
    // One byte more for the terminating zero that snprintf writes; the resize below takes it off
    // again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.resize(static_cast<size_t>(n));
    return text;
}
#pragma GCC diagnostic pop

} // namespace

CStdString TorvaQuoteString(const CStdString& text)
{
    CStdString quoted(text);
    quoted.Escape();
    return quoted;
}

// Copies the format while tracking whether it is inside a string, and fits text arguments to that
// place. The result is assigned at the very end, so out stays empty on failure and error says why.
// The arguments are consumed, so the caller must not read on from the same va_list.
bool TorvaFormatQuoted(CStdString& out, CStdString& error, const char* format, va_list args)
{
    out.Empty();
    error.Empty();
    if (format == nullptr)
        return true;
    std::string result;
    EQuote quote = EQuote::None;
    const std::string f(format);
    size_t i = 0;
    while (i < f.size())
    {
        const char c = f[i];
        if (c != '%')
        {
            result += c;
            // Inside double quotes a backslash takes the next character with it, so an escaped
            // quote does not end the string. Elsewhere a backslash is an ordinary character.
            if (quote == EQuote::Double && c == '\\' && i + 1 < f.size())
                result += f[++i];
            else if (c == '"' && quote != EQuote::Single)
                quote = quote == EQuote::Double ? EQuote::None : EQuote::Double;
            else if (c == '\'' && quote != EQuote::Double)
                quote = quote == EQuote::Single ? EQuote::None : EQuote::Single;
            ++i;
            continue;
        }
        // A conversion: flags, width, precision, length, conversion letter.
        const size_t start = i++;
        std::string spec("%");
        while (i < f.size() && std::string("-+ #0").find(f[i]) != std::string::npos)
            spec += f[i++];
        // The first pass reads the width, the second the precision, which needs a leading dot. A
        // star takes its int from the arguments before the value itself, as printf does: "%*d"
        // with 5 and 42 builds the spec "%5" and gives 42 after three blanks.
        for (int part = 0; part < 2; ++part)
        {
            if (part == 1)
            {
                if (i >= f.size() || f[i] != '.')
                    break;
                spec += f[i++];
            }
            if (i < f.size() && f[i] == '*')
            {
                spec += std::to_string(va_arg(args, int));
                ++i;
            }
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                spec += f[i++];
        }
        std::string length;
        while (i < f.size() && std::string("hlzjtL").find(f[i]) != std::string::npos)
            length += f[i++];
        if (i >= f.size())
        {
            error.Format("Incomplete conversion at offset %d of the format!", static_cast<int>(start));
            return false;
        }
        const char conv = f[i++];
        std::string piece;
        switch (conv)
        {
        case '%':
            piece = "%";
            break;
        case 'd':
        case 'i':
            // The type read by va_arg must be the one the caller passed, or the arguments after it
            // are read wrongly. Types narrower than int arrive promoted, so "h" and "hh" fall to
            // the int branch.
            if (length == "l")
                piece = FormatOne(spec + "l" + conv, va_arg(args, long));
            else if (length == "ll" || length == "j")
                piece = FormatOne(spec + "ll" + conv, va_arg(args, long long));
            else if (length == "z" || length == "t")
                piece = FormatOne(spec + "ll" + conv, static_cast<long long>(va_arg(args, std::ptrdiff_t)));
            else
                piece = FormatOne(spec + conv, va_arg(args, int));
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (length == "l")
                piece = FormatOne(spec + "l" + conv, va_arg(args, unsigned long));
            else if (length == "ll" || length == "j")
                piece = FormatOne(spec + "ll" + conv, va_arg(args, unsigned long long));
            else if (length == "z" || length == "t")
                piece = FormatOne(spec + "ll" + conv, static_cast<unsigned long long>(va_arg(args, size_t)));
            else
                piece = FormatOne(spec + conv, va_arg(args, unsigned int));
            break;
        case 'c':
            piece = std::string(1, static_cast<char>(va_arg(args, int)));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L")
                piece = FormatOne(spec + "L" + conv, va_arg(args, long double));
            else
                piece = FormatOne(spec + conv, va_arg(args, double));
            break;
        case 'p':
            piece = FormatOne(spec + conv, va_arg(args, void*));
            break;
        case 's':
        {
            const char* text = va_arg(args, const char*);
            // A null pointer counts as an empty text, as passing it on to "%s" would be undefined.
            piece = FormatOne(spec + conv, text != nullptr ? text : "");
            break;
        }
        // The type of the argument is unknown here, so the rest of the list could not be read
        // either. "%n", which writes through its argument, ends here too.
        default:
            error.Format("Conversion '%%%c' is not allowed in a model text!", conv);
            return false;
        }
        // Character arguments are data as much as strings are.
        if (conv == 's' || conv == 'c')
        {
            if (quote == EQuote::Double)
            {
                const CStdString escaped = TorvaQuoteString(CStdString(piece));
                // TorvaQuoteString returns the text with its outer quotes, but the format already
                // has them, so the first and last characters are cut off.
                piece = escaped.Str().substr(1, escaped.Str().size() - 2);
            }
            else if (quote == EQuote::Single)
            {
                // Single-quoted strings have no escapes in this scan, so an apostrophe in the
                // argument would end the string early.
                if (piece.find('\'') != std::string::npos)
                {
                    error.Format("Argument '%s' cannot stand in a single-quoted string!", piece.c_str());
                    return false;
                }
            }
            else if (!IsSymbolText(piece))
            {
                error.Format("Argument '%s' is no symbol and stands outside a string!", piece.c_str());
                return false;
            }
        }
        // The piece is not scanned again: a percent sign in an argument starts no conversion, and
        // a quote in it does not change the state.
        result += piece;
    }
    out = CStdString(result);
    return true;
}
