/*
 * Checks a token stream: a text, a name, a list of token records that point into the text by
 * offset and length, and shared token definitions that turn a token's id into a kind and a name.
 * Most tests start from one six-token stream whose definitions are filled first, since the kind
 * queries read through them. From there they follow the stream through index queries, growth,
 * clearing, copying with definitions shared until edited, and saving and loading through a
 * serializer, down to the byte layout of the stored tokens.
 */
#include "parser/RumaTokenStream.h"

#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include "tests/common/FileTestUtil.h"
#include "tests/parser/ParserTestUtil.h"

#include <cstring>
#include <string>

namespace {

using namespace ruma_test;
using migrix_test::TempDir;

// The arguments take line before end line, while the stored form has end line first, so a test on
// stored bytes must not assume this order.
CRumaTokElm Token(int id, int offset, int length, int line, int endLine, int column)
{
    CRumaTokElm t;
    t.idToken = id;
    t.iOffset = offset;
    t.nLength = length;
    t.iLine = line;
    t.iEndLine = endLine;
    t.iColumn = column;
    return t;
}

// "MOVE a  TO 12 *> x\ny": MOVE, a, TO (as keyword), 12, comment, y.
void MakeStream(CRumaTokenStream& s)
{
    MakeDefinitions(s.tokenDefs.Edit());
    // Offsets below count from 0 in this text: two blanks put TO at 8, the line feed is at 18 and
    // y at 19, which makes 20 characters. Changing the text means recounting the offsets here and
    // the spans, lines and sizes in the tests.
    s.strText = "MOVE a  TO 12 *> x\ny";
    s.Add(Token(ID_KEYWORD, 0, 4, 0, 0, 0));
    s.Add(Token(ID_IDENT, 5, 1, 0, 0, 5));
    s.Add(Token(ID_KEYWORD, 8, 2, 0, 0, 8));
    s.Add(Token(ID_LITERAL, 11, 2, 0, 0, 11));
    s.Add(Token(ID_COMMENT, 14, 4, 0, 0, 14));
    s.Add(Token(ID_IDENT, 19, 1, 1, 1, 0));
}

} // namespace

TEST(RumaTokenStream, QueriesAndTheNoTokenIndex)
{
    CRumaTokenStream s;
    MakeStream(s);
    ASSERT_EQ(s.GetCount(), 6);

    // Index -1 stands for "no token" and gets neutral answers: an empty text, id -1, kind -1. The
    // kind queries also accept 6, one past the end, which the text and element getters refuse
    // further down.
    EXPECT_EQ(s.GetTokenText(-1).Str(), "");
    EXPECT_EQ(s.GetTokenId(-1), -1);
    EXPECT_EQ(s.GetTokenKind(-1), -1);
    EXPECT_FALSE(s.IsComment(-1));
    EXPECT_EQ(s.GetTokenKind(6), -1);
    EXPECT_FALSE(s.IsKeyword(6));

    EXPECT_EQ(s.GetTokenText(2).Str(), "TO");
    EXPECT_EQ(s.GetTokenId(3), ID_LITERAL);
    EXPECT_TRUE(s.IsKeyword(0));
    EXPECT_TRUE(s.IsIdentifier(1));
    EXPECT_TRUE(s.IsLiteral(3));
    EXPECT_TRUE(s.IsComment(4));
    EXPECT_FALSE(s.IsComment(3));
    EXPECT_EQ(s.GetTokenName(ID_IDENT).Str(), "t_identifier");
    EXPECT_EQ(s.GetDefinition(ID_GARBAGE).iKind, TD_GARBAGE);
    // Ids run from 0 to 5 here, so 6 is the first without a definition.
    EXPECT_THROW(s.GetDefinition(6), CInvalidArgException);

    // Span of one token is its length; across tokens it includes the blanks.
    EXPECT_EQ(s.GetSpanLength(2, 2), 2);
    // The span runs from the first token's start to the last token's end: a starts at 5, TO ends
    // at 8 + 2 = 10, which gives 5, with the two blanks counted.
    EXPECT_EQ(s.GetSpanLength(1, 2), 5);
    EXPECT_EQ(s.GetSpanLength(0, 5), 20);

    CStdStringArrayEx names;
    s.GetTokenNames(names);
    ASSERT_EQ(names.GetSize(), 6);
    EXPECT_EQ(names[ID_LITERAL].Str(), "number");

    EXPECT_THROW(s.GetAt(6), CInvalidArgException);
    EXPECT_THROW(s.GetTokenId(-2), CInvalidArgException);
    EXPECT_THROW(s.GetTokenText(6), CInvalidArgException);
    EXPECT_THROW(s.GetSpanLength(-1, 2), CInvalidArgException);
}

TEST(RumaTokenStream, SetAtGrowsWithUnsetElements)
{
    CRumaTokenStream s;
    // A negative index is ignored without an exception, unlike in the getters.
    s.SetAt(-1, Token(1, 0, 1, 0, 0, 0));
    EXPECT_EQ(s.GetCount(), 0);
    // Setting index 2 in an empty stream makes three elements; 0 and 1 are fillers whose fields
    // read -1.
    s.SetAt(2, Token(7, 3, 1, 0, 0, 3));
    ASSERT_EQ(s.GetCount(), 3);
    EXPECT_EQ(s.GetAt(0).idToken, -1);
    EXPECT_EQ(s.GetAt(1).iColumn, -1);
    EXPECT_EQ(s.GetAt(2).idToken, 7);
    // Add returns the index of the new element, here the old count.
    EXPECT_EQ(s.Add(Token(8, 4, 1, 0, 0, 4)), 3);
}

TEST(RumaTokenStream, ClearKeepsDefinitionsResetDoesNot)
{
    CRumaTokenStream s;
    MakeStream(s);
    s.strName = "name";
    // Taken before the clearing, so that the end of the test can show that neither Clear nor Reset
    // reaches a copy.
    CRumaTokenStream copy(s);

    s.Clear();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_TRUE(s.strText.IsEmpty());
    EXPECT_TRUE(s.strName.IsEmpty());
    s.Add(Token(ID_COMMENT, 0, 1, 0, 0, 0));
    // The kind can be read only if the definitions outlived Clear, which emptied tokens, text and
    // name.
    EXPECT_TRUE(s.IsComment(0));

    s.Reset();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.tokenDefs->GetTokenCount(), 0);

    // The copy kept everything.
    EXPECT_EQ(copy.GetCount(), 6);
    EXPECT_EQ(copy.strName.Str(), "name");
    EXPECT_TRUE(copy.IsLiteral(3));
}

TEST(RumaTokenStream, CopiesShareDefinitionsUntilOneChangesThem)
{
    CRumaTokenStream s;
    MakeStream(s);
    const int count = s.tokenDefs->GetTokenCount();
    ASSERT_GT(count, 0);

    CRumaTokenStream copy(s);
    EXPECT_TRUE(copy.tokenDefs.IsSharedWith(s.tokenDefs));
    // Get on both sides yields the same object, so copying the stream did not duplicate the
    // definitions.
    EXPECT_EQ(&copy.tokenDefs.Get(), &s.tokenDefs.Get());

    // A change to the copy's definitions is its own: the source keeps its
    // definitions and its tokens still read their kinds.
    ASSERT_NE(copy.tokenDefs.Edit().AddGarbageToken(), -1);
    EXPECT_FALSE(copy.tokenDefs.IsSharedWith(s.tokenDefs));
    EXPECT_EQ(copy.tokenDefs->GetTokenCount(), count + 1);
    EXPECT_EQ(s.tokenDefs->GetTokenCount(), count);
    EXPECT_TRUE(s.IsLiteral(3));
    EXPECT_TRUE(copy.IsLiteral(3));

    // Reset of the source leaves the copy's (now separate) definitions, and
    // a reset copy of a shared stream leaves the source's.
    CRumaTokenStream second(s);
    // Reset must let go of the shared definitions, not empty them in place, or s would lose its
    // kinds too.
    second.Reset();
    EXPECT_EQ(second.tokenDefs->GetTokenCount(), 0);
    EXPECT_EQ(s.tokenDefs->GetTokenCount(), count);
    EXPECT_TRUE(s.IsComment(4));
}

TEST(RumaTokenStream, SaveAndLoadRoundTrip)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = (dir / "stream.bin").string();
    CRumaTokenStream s;
    MakeStream(s);
    s.strName = "src";
    {
        CStdSerializer out;
        ASSERT_TRUE(out.Save(s, path.c_str())) << out.GetError().Str();
    }

    // Stored form: name, text, count, then per token id, offset, length,
    // end line, line, column.
    const std::string bytes = migrix_test::ReadBytes(path);
    // Builds the number from its lowest byte up, whatever the host's byte order. The casts to
    // unsigned char keep bytes from 0x80 up from being sign-extended into the higher ones.
    auto int32At = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    // Each string is stored as a four-byte length and its characters: 4 + 3 for "src", 4 + 20 for
    // the text, then 4 for the count, so the tokens start at byte 35.
    const size_t tokensAt = 4 + 3 + 4 + s.strText.GetLength() + 4;
    // Six tokens of six four-byte fields take 144 bytes; the file must be longer still, as the
    // definitions are stored too.
    ASSERT_GT(bytes.size(), tokensAt + 6 * 24);
    EXPECT_EQ(int32At(tokensAt - 4), 6);
    const size_t last = tokensAt + 5 * 24; // token 5: line 1, end line 1, column 0
    EXPECT_EQ(int32At(last), ID_IDENT);
    EXPECT_EQ(int32At(last + 4), 19);
    EXPECT_EQ(int32At(last + 20), 0);

    CRumaTokenStream loaded;
    // Loading has to replace what the stream held, not add to it.
    loaded.strText = "junk";
    {
        CStdSerializer reader;
        ASSERT_TRUE(reader.Load(loaded, path.c_str())) << reader.GetError().Str();
    }
    EXPECT_EQ(loaded.strName.Str(), "src");
    EXPECT_EQ(loaded.strText, s.strText);
    ASSERT_EQ(loaded.GetCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const CRumaTokElm& a = s.GetAt(i);
        const CRumaTokElm& b = loaded.GetAt(i);
        EXPECT_EQ(a.idToken, b.idToken);
        EXPECT_EQ(a.iOffset, b.iOffset);
        EXPECT_EQ(a.nLength, b.nLength);
        EXPECT_EQ(a.iLine, b.iLine);
        EXPECT_EQ(a.iEndLine, b.iEndLine);
        EXPECT_EQ(a.iColumn, b.iColumn);
    }
    // The loaded stream was given no definitions of its own, so this name came from the file.
    EXPECT_EQ(loaded.GetTokenName(ID_LITERAL).Str(), "number");
    EXPECT_TRUE(loaded.IsLiteral(3));
}

TEST(RumaTokenStream, ElementStoresEndLineBeforeLine)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = (dir / "elm.bin").string();
    // Six different values, so that a swapped pair of fields shows up in the bytes.
    CRumaTokElm element = Token(1, 2, 3, 4, 5, 6);
    {
        // A token is a plain record: its stored form is written field by
        // field into an open stream.
        CStdSerializer out;
        ASSERT_TRUE(out.Open(path.c_str(), true));
        ASSERT_TRUE(element.Save(out));
        ASSERT_TRUE(out.Close());
    }
    const std::string bytes = migrix_test::ReadBytes(path);
    int values[6] = {};
    ASSERT_GE(bytes.size(), sizeof values);
    // Copies the bytes in the host's own order, so the values compared below rely on a
    // little-endian host.
    std::memcpy(values, bytes.data(), sizeof values);
    EXPECT_EQ(values[3], 5);
    EXPECT_EQ(values[4], 4);

    CRumaTokElm unset;
    {
        // A token is a plain record: its stored form is written field by
        // field into an open stream.
        CStdSerializer out;
        ASSERT_TRUE(out.Open(path.c_str(), true));
        ASSERT_TRUE(unset.Save(out));
        ASSERT_TRUE(out.Close());
    }
    // Filled with nines so that a field Load fails to set cannot pass for an unset -1.
    CRumaTokElm loaded = Token(9, 9, 9, 9, 9, 9);
    CStdSerializer reader;
    ASSERT_TRUE(reader.Open(path.c_str(), false));
    ASSERT_TRUE(loaded.Load(reader));
    EXPECT_EQ(loaded.idToken, -1);
    EXPECT_EQ(loaded.iOffset, -1);
    EXPECT_EQ(loaded.nLength, -1);
    EXPECT_EQ(loaded.iLine, -1);
    EXPECT_EQ(loaded.iEndLine, -1);
    EXPECT_EQ(loaded.iColumn, -1);
}

TEST(RumaTokenStream, LoadRefusesCountBeyondTheFile)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = (dir / "cut.bin").string();
    {
        // An empty name, a text of length 1 and a huge token count. The text's one character
        // belongs between the second and third number, so the header is written in two pieces, 13
        // bytes in all.
        const int header[] = {0, 1, 0x7FFFFFF0};
        std::string bytes(reinterpret_cast<const char*>(header), 8);
        bytes += 'x';
        bytes.append(reinterpret_cast<const char*>(&header[2]), 4);
        ASSERT_TRUE(migrix_test::WriteBytes(path, bytes));
    }
    CRumaTokenStream s;
    CStdSerializer reader;
    EXPECT_FALSE(reader.Load(s, path.c_str()));
    // The count is refused before any token is added, but the text read ahead of it stays: a
    // failed load does not restore the stream.
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.strText.Str(), "x");
}

TEST(RumaTokenStream, LoadsOfTheSameDefinitionsShareOneCompiledTree)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string same = (dir / "same.bin").string();
    const std::string other = (dir / "other.bin").string();
    CRumaTokenStream s;
    MakeStream(s);
    const int count = s.tokenDefs->GetTokenCount();
    CRumaTokenStream changed(s);
    // One more definition makes the second file differ from the first in its definitions while the
    // tokens stay the same.
    ASSERT_NE(changed.tokenDefs.Edit().AddGarbageToken(), -1);
    {
        CStdSerializer out;
        ASSERT_TRUE(out.Save(s, same.c_str())) << out.GetError().Str();
        ASSERT_TRUE(out.Save(changed, other.c_str())) << out.GetError().Str();
    }
    // An ASSERT that fails in here leaves just the lambda; the test itself goes on with the stream
    // as it is.
    auto load = [](const std::string& path, CRumaTokenStream& stream) {
        CStdSerializer reader;
        ASSERT_TRUE(reader.Load(stream, path.c_str())) << reader.GetError().Str();
    };
    CRumaTokenStream a, b, c;
    load(same, a);
    load(same, b);
    load(other, c);
    // Two separate readers loaded these streams, so the sharing comes from equal stored
    // definitions, not from copying a stream.
    EXPECT_TRUE(a.tokenDefs.IsSharedWith(b.tokenDefs));
    EXPECT_FALSE(c.tokenDefs.IsSharedWith(a.tokenDefs));
    EXPECT_EQ(c.tokenDefs->GetTokenCount(), count + 1);
    EXPECT_TRUE(b.IsLiteral(3));

    // A change to one loaded stream's definitions is its own: the other
    // stream and the next load keep the stored definitions.
    ASSERT_NE(a.tokenDefs.Edit().AddGarbageToken(), -1);
    EXPECT_EQ(a.tokenDefs->GetTokenCount(), count + 1);
    EXPECT_EQ(b.tokenDefs->GetTokenCount(), count);
    CRumaTokenStream d;
    load(same, d);
    // Loaded after a was edited, d still joins b, so the edit gave a its own tree and left the one
    // handed out to loads untouched.
    EXPECT_TRUE(d.tokenDefs.IsSharedWith(b.tokenDefs));
    EXPECT_EQ(d.tokenDefs->GetTokenCount(), count);
}
