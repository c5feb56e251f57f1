// CRumaTokenStream: a source text with its tokens and token definitions.
//
// The tokenizer fills it; the parser reads tokens from it; every parse tree
// and every model keeps a copy. Tokens do not store their text: it is cut
// from the stream's text on demand, so a stream costs its text plus six
// integers per token. The definitions are shared by the copies (a grammar's
// definitions are the same for every source it reads): a copy that changes
// them gets its own first. Token indexes are positions in the token array;
// -1 means no token.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "parser/RumaShared.h"
#include "parser/RumaTokenDefTree.h"

#include <memory>
#include <type_traits>
#include <utility>

// One token. Every field is -1 until set. A plain record of six ints (no
// serializable base, no virtual table): streams hold millions of them and
// move them by plain byte copies; Load and Save give its stored form.
class CRumaTokElm
{
public:
    int idToken = -1;   // id of the token definition that produced it
    int iOffset = -1;   // offset of its first character in the text
    int nLength = -1;   // number of characters
    int iLine = -1;     // 0-based line of its first character
    int iEndLine = -1;  // 0-based line of its last character
    int iColumn = -1;   // 0-based column of its first character

    // All six fields back to -1.
    void Clear() noexcept { idToken = iOffset = nLength = iLine = iEndLine = iColumn = -1; }
    // All six fields equal.
    bool operator==(const CRumaTokElm&) const noexcept = default;

    // Six int32: token id, offset, length, end line, line, column (the end
    // line is stored before the line).
    bool Load(CStdSerializer& serializer);
    bool Save(CStdSerializer& serializer) const;
};
static_assert(std::is_trivially_copyable_v<CRumaTokElm> && sizeof(CRumaTokElm) == 24);

// Token definitions shared between copies, copied on the first change
// (see CRumaShared).
class CRumaTokenDefsRef : public CRumaShared<CRumaTokenDefTree>
{
public:
    using CRumaShared<CRumaTokenDefTree>::operator=;

    // Reads a stored tree. Every model of a language stores the same
    // definitions, and compiling their patterns costs more than the rest of
    // a small model's load: the process keeps the trees it compiled last,
    // and a stored form it has seen is shared rather than compiled again.
    // On failure the handle holds no definitions.
    bool Load(CStdSerializer& serializer);
};

class CRumaTokenStream : public CStdSerializableObject
{
public:
    CStdString strName;                 // kept and saved, never set by the engine
    CStdString strText;                 // the whole source text
    CStdArray<CRumaTokElm> aTokens;     // ascending offsets, no overlaps
    CRumaTokenDefsRef tokenDefs;        // the definitions the token ids name (shared)

    CRumaTokenStream() = default;
    CRumaTokenStream(const CRumaTokenStream&) = default;
    CRumaTokenStream& operator=(const CRumaTokenStream&) = default;
    // Moving takes the text, the token array and the definitions.
    CRumaTokenStream(CRumaTokenStream&&) noexcept = default;
    CRumaTokenStream& operator=(CRumaTokenStream&&) noexcept = default;
    ~CRumaTokenStream() override;

    // Empties tokens, name, text and definitions.
    void Reset();
    // Empties tokens, name and text; the definitions stay.
    void Clear();

    // Appends a copy; returns its index.
    int Add(const CRumaTokElm& element);
    // Stores a copy at the index, growing the array (new elements all -1);
    // a negative index does nothing.
    void SetAt(int index, const CRumaTokElm& element);

    int GetCount() const noexcept { return aTokens.GetSize(); }
    // The element; an index outside the array raises CInvalidArgException.
    CRumaTokElm& GetAt(int index) { return aTokens[index]; }
    const CRumaTokElm& GetAt(int index) const { return aTokens[index]; }
    CRumaTokElm& ElementAt(int index) { return aTokens[index]; }
    const CRumaTokElm& ElementAt(int index) const { return aTokens[index]; }

    // -1 for token -1, else the token's id (other bad indexes raise).
    int GetTokenId(int index) const;
    // Empty for token -1, else the token's characters (other bad indexes raise).
    CStdString GetTokenText(int index) const;
    // Characters from the start of the first token to the end of the last;
    // both indexes must be tokens (else CInvalidArgException).
    int GetSpanLength(int first, int last) const;

    // The kind of the token's definition (TD_...); -1 for a bad index. A
    // token id without a definition raises CInvalidArgException.
    int GetTokenKind(int index) const;
    bool IsComment(int index) const { return GetTokenKind(index) == TD_COMMENT; }
    bool IsIdentifier(int index) const { return GetTokenKind(index) == TD_IDENTIFIER; }
    bool IsKeyword(int index) const { return GetTokenKind(index) == TD_KEYWORD; }
    bool IsLiteral(int index) const { return GetTokenKind(index) == TD_LITERAL; }

    // Definition queries by token id; an id without a definition raises.
    const CRumaTokenDef& GetDefinition(int idToken) const;
    CStdString GetTokenName(int idToken) const;
    // One name per token id, element i holding the name of id i.
    void GetTokenNames(CStdStringArrayEx& names) const;

    // name, text, int32 count, the tokens, then the definition tree.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};
