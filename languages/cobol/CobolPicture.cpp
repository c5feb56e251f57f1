// CCobolPicture.
#include "languages/cobol/CobolPicture.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// One bit per category, collected in a mask of the categories ruled out. The bit positions follow
// the CATEGORY_ numbers 0 to 4.
enum : unsigned
{
    A = 1u << 0,
    N = 1u << 1,
    NE = 1u << 2,
    AN = 1u << 3,
    ANE = 1u << 4
};

// Counts stop here: far above any storage, far below an overflow.
constexpr long long kCountCap = 1LL << 48;

// The decimal number at the position (leading digits only, 0 for none),
// held at kCountCap.
long long LeadingNumber(const CStdString& text, int position)
{
    long long n = 0;
    // Clamping after each digit keeps n * 10 far inside 64 bits, however many digits follow.
    for (int i = position; i < text.GetLength() && std::isdigit(static_cast<unsigned char>(text.GetAt(i))); ++i)
        n = std::min(kCountCap, n * 10 + (text.GetAt(i) - '0'));
    return n;
}

// The cast matters: toupper is undefined for a negative char.
char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

} // namespace

CCobolPicture::~CCobolPicture() = default;

void CCobolPicture::Clear()
{
    bSign = false;
    bTooLong = false;
    nFullLength = -1;
    iCategory = CATEGORY_NONE;
    nLength = -1;
    nDecimals = -1;
    strText.Empty();
}

// For "S9(5)V99" with mode 1, S sets the sign, 9(5) gives five positions, V takes none and starts
// the decimals, and 99 adds two: length 7, decimals 2. Together the symbols rule out all but N, so
// the category is 1.
bool CCobolPicture::Analyse(const CStdString& text, int decimalPointMode, char currency)
{
    // The text must not be this object's own strText, which is emptied here before it is read.
    Clear();
    if (text.IsEmpty())
        return false;
    long long length = 0;
    long long decimals = 0;
    strText = text;
    unsigned excluded = 0;
    bool bAfterPoint = false;
    const char cur = Upper(currency);
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
    {
        const char c = Upper(text.GetAt(i));
        const char next = i + 1 < n ? Upper(text.GetAt(i + 1)) : '\0';
        switch (c)
        {
        case 'A':
            excluded |= N | NE;
            ++length;
            break;
        case 'X':
            excluded |= A | N | NE;
            ++length;
            break;
        case '9':
            excluded |= A;
            ++length;
            if (bAfterPoint)
                ++decimals;
            break;
        case 'B':
            excluded |= N | AN;
            ++length;
            break;
        case '0':
        case '/':
            excluded |= A | N | AN;
            ++length;
            break;
        case 'Z':
        case '*':
        case '+':
        case '-':
            excluded |= A | N | AN | ANE;
            ++length;
            break;
        case '.':
        case ',':
            excluded |= A | N | AN | ANE;
            ++length;
            // Both marks take a position, but just the one the mode names starts the decimals: in
            // mode 2, "9.999,99" has length 8 and 2 decimals.
            if ((c == '.' && decimalPointMode == 1) || (c == ',' && decimalPointMode == 2))
                bAfterPoint = true;
            break;
        case 'C':
        case 'D':
            if ((c == 'C' && next == 'R') || (c == 'D' && next == 'B'))
            {
                excluded |= A | N | AN | ANE;
                length += 2;
                // Steps over the second letter, else the B of DB would be counted again as a
                // symbol of its own.
                ++i;
            }
            break;
        case 'P':
        case 'V':
            excluded |= A | AN | ANE;
            bAfterPoint = true;
            break;
        case 'S':
            excluded |= A | NE | AN | ANE;
            bSign = true;
            break;
        case '(':
        {
            const int close = text.Find(')', i + 1);
            if (close == -1)
            {
                // Drops the sign and text already stored, so that a failure leaves the default
                // state.
                Clear();
                return false;
            }
            const long long repeat = LeadingNumber(text, i + 1);
            // The symbol before the bracket was counted once already, so 9(5) adds 4.
            length = std::min(kCountCap, length + repeat - 1);
            if (bAfterPoint)
                decimals = std::min(kCountCap, decimals + repeat - 1);
            // The loop goes on after the ')', so digits of the factor are not taken for picture
            // symbols.
            i = close;
            break;
        }
        default:
            // The currency sign counts when no row of its own takes it.
            if (c == cur)
            {
                excluded |= A | N | AN | ANE;
                ++length;
            }
            break;
        }
    }
    nFullLength = length;
    bTooLong = length > MAX_LENGTH;
    nLength = static_cast<int>(std::min<long long>(length, MAX_LENGTH));
    nDecimals = static_cast<int>(std::min<long long>(decimals, MAX_LENGTH));
    // The index is stored as the category, so the order must match the CATEGORY_ constants. "X/X"
    // leaves ANE alone and gives 4; "X+" leaves none and stays at 5.
    static const unsigned kOrder[5] = {A, N, NE, AN, ANE};
    iCategory = CATEGORY_UNCLASSIFIED;
    for (int k = 0; k < 5; ++k)
        if ((excluded & kOrder[k]) == 0)
        {
            iCategory = k;
            break;
        }
    return true;
}

// First gives each character a repeat count, then merges equal neighbours into runs: "99(3)X"
// becomes "9(4)X", or "9999X" when expanded.
CStdString CCobolPicture::Normalize(bool bExpand)
{
    CStdString result;
    if (strText.IsEmpty())
        return result;
    // The quotes are removed from the member itself, so they stay gone after the call.
    if (strText.GetLength() >= 2 && strText.GetAt(0) == '\'' && strText.GetAt(strText.GetLength() - 1) == '\'')
        strText = strText.Mid(1, strText.GetLength() - 2);
    const int n = strText.GetLength();
    std::vector<int> count(static_cast<size_t>(n), 1);
    for (int i = 1; i < n; ++i)
    {
        if (strText.GetAt(i) != '(')
            continue;
        const int close = strText.Find(')', i + 1);
        // Without a ')' the rest is kept as plain characters, each counted once.
        if (close == -1)
            break;
        count[static_cast<size_t>(i - 1)] =
            static_cast<int>(std::min<long long>(LeadingNumber(strText, i + 1), MAX_LENGTH));
        // The factor's own characters count zero, so the second pass leaves them out.
        for (int k = i; k <= close; ++k)
            count[static_cast<size_t>(k)] = 0;
        i = close;
    }
    std::vector<std::pair<char, int>> runs;
    for (int i = 0; i < n; ++i)
    {
        // A symbol repeated zero times vanishes and its neighbours can join: "9X(0)9" folds to
        // "9(2)".
        if (count[static_cast<size_t>(i)] <= 0)
            continue;
        const char c = strText.GetAt(i);
        if (!runs.empty() && runs.back().first == c)
            runs.back().second += count[static_cast<size_t>(i)];
        else
            runs.emplace_back(c, count[static_cast<size_t>(i)]);
    }
    for (const auto& [c, k] : runs)
    {
        if (bExpand)
        {
            for (int j = 0; j < k; ++j)
                result += c;
        }
        else if (k == 1)
            result += c;
        else
            result.AppendFormat("%c(%d)", c, k);
    }
    return result;
}
