// CCobolReplacement: one pair "operand BY operand" of a COPY statement's
// REPLACING phrase or of a REPLACE statement.
//
// Matching works on tokens, not characters: words, literals and operator
// characters must be equal token by token after upper-casing, and any run of
// separators (white space, line breaks and whole comment lines) matches any
// other run. The from-operand is kept cut into those tokens; the text it is
// matched against is column-normalised COBOL (each line starts with its
// indicator column), so a line whose first character is not white space is a
// comment or indicator line and counts as separator.
//
// Token kinds, read from a position to the token's end:
//  - separator: white space, or a character that begins a line; it runs over
//    white space and over every line whose first character is not white
//    space; stored as that many blanks;
//  - operator: one of + - * / = $ . ( ) < > : ;
//  - literal: from a quotation mark or apostrophe to the next same character
//    (no doubling rule), or to the end of the text;
//  - word: a letter or digit, then letters, digits and '-';
//  - other: any other single character.
// Literals and words are compared upper-cased.
//
// A pair written with LEADING or TRAILING (partial-word replacement) and a
// from-operand without white space (such as XX- or -IN) matches the start or
// the end of a word token instead of whole tokens; the replacement takes the
// place of that part only.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

// Token kinds of CCobolReplacement::NextToken.
enum ECobolTokenKind : int
{
    COBOL_TOKEN_NONE = 0,
    COBOL_TOKEN_SEPARATOR = 1,
    COBOL_TOKEN_OPERATOR = 2,
    COBOL_TOKEN_LITERAL = 3,
    COBOL_TOKEN_WORD = 4,
    COBOL_TOKEN_OTHER = 5
};

// How a pair matches (CCobolReplacement::SetMode).
enum ECobolMatchMode : int
{
    COBOL_MATCH_TOKENS = 0,     // whole tokens (the normal case)
    COBOL_MATCH_LEADING = 1,    // the start of a word
    COBOL_MATCH_TRAILING = 2    // the end of a word
};

class CCobolReplacement
{
public:
    CStdString strFrom;                   // the from-operand as written
    CStdString strTo;                     // what replaces a match
    CStdArray<CStdString> astrFromTokens; // the from-operand's tokens, separators included

    CCobolReplacement() = default;
    CCobolReplacement(const CCobolReplacement&) = default;
    CCobolReplacement& operator=(const CCobolReplacement&) = default;
    virtual ~CCobolReplacement() = default;

    // Both texts and the token list empty, whole-token matching.
    void Reset();
    // The from-operand and the to-operand as written, pseudo-text delimiters
    // "==" included.
    void Set(const CStdString& from, const CStdString& to);
    // LEADING or TRAILING; takes effect only for a from-operand without white space.
    void SetMode(int mode) noexcept { m_iMode = mode; }
    int GetMode() const noexcept { return m_iMode; }

    // The token at the position (upper-cased; a separator as blanks); false
    // at or past the end of the text.
    static bool NextToken(const CStdString& text, int position, CStdString& token);
    // True when the character there is white space, or follows a line break.
    static bool IsSeparatorStart(const CStdString& text, int position);

    // The first match from start on, to the end of the text.
    bool Find(const CStdString& text, int start, int& matchPosition, int& matchLength) const;
    // The same on a range of characters; before is the character that stands
    // in front of data[start] (it decides whether data[start] begins a line).
    bool Find(const char* data, int length, int start, char before, int& matchPosition, int& matchLength) const;

    // Kind and length of the token at position i of data[0, length); before
    // as above. 0 kind at or past the end.
    static int ScanToken(const char* data, int length, int i, char before, int& tokenLength);

private:
    // Whether the token data[i, i + n) of the kind equals from-token k.
    bool TokenEquals(const char* data, int i, int n, int kind, int k) const;
    bool FindPartial(const char* data, int length, int start, char before, int& matchPosition, int& matchLength) const;

    int m_iMode = COBOL_MATCH_TOKENS;
    CStdString m_strPartial;      // the from-operand upper-cased when it has no white space
    CStdArray<int> m_aiFromKinds; // kind of each from-token
};

using CCobolReplacementArray = CStdArray<CCobolReplacement>;
