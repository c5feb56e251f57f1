/*
 * Checks how one flags word holds an element's kind, sub kind, marks and error bits, and how the
 * queries read it back. The setters are tested for the ranges they refuse, while the queries show
 * that a stored mark or sub kind only counts when the kind fits it. Names, notations and the flags
 * text are compared with fixed tables and with the entries of the definition files, and parsed
 * back where a parser exists. The last test goes through the object stream, where values the
 * setters refuse can still arrive.
 */
#include "model/kernel/TorvaElement.h"

#include "ModelTestUtil.h"
#include "tests/common/VocabularyTestUtil.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// A refused kind or sub kind is reported as a test failure, but the element is still returned.
CTorvaElement Make(int kind, int subKind)
{
    CTorvaElement e;
    EXPECT_TRUE(e.SetKind(kind));
    EXPECT_TRUE(e.SetSubKind(subKind));
    return e;
}

TEST(TorvaElement, FreshElementIsAPlainDefinition)
{
    const CTorvaElement e;
    EXPECT_EQ(e.GetFlags(), 0);
    EXPECT_EQ(e.GetKindName(), "definition");
    EXPECT_EQ(e.GetSubKindName(), "normal");
    EXPECT_EQ(e.GetNotation(), "");
    EXPECT_TRUE(e.HasNoError());
    EXPECT_FALSE(e.IsDeclaration() || e.IsDefault() || e.IsScope() || e.IsTypedef() || e.IsUnused());
    // Marks and errors that are not set leave an empty field between their commas, so each name
    // keeps its place in the text.
    EXPECT_EQ(e.GetFlagsText(), "definition(normal),,,,,,,,,,,,,,");
}

TEST(TorvaElement, CheckedSettersRefuseOutOfRange)
{
    // Starts from a word that is not zero, so that a refused setter which cleared or masked bits
    // would be noticed.
    CTorvaElement e = Make(TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
    const int before = e.GetFlags();
    // The kind takes the two lowest bits, so 4 would spill into the sub kind.
    EXPECT_FALSE(e.SetKind(4));
    EXPECT_FALSE(e.SetKind(-1));
    EXPECT_FALSE(e.SetSubKind(12));
    EXPECT_FALSE(e.SetSubKind(-3));
    // The unused mark is a bit of the same word but not an error bit, so this setter must not
    // reach it. Bit 20 is refused too, while 19 is accepted below.
    EXPECT_FALSE(e.SetErrorBit(TORVA_BIT_UNUSED, true));
    EXPECT_FALSE(e.SetErrorBit(20, true));
    EXPECT_EQ(e.GetFlags(), before);
    EXPECT_FALSE(e.IsUnused());

    EXPECT_TRUE(e.SetErrorBit(19, true));
    EXPECT_FALSE(e.HasNoError());
    EXPECT_TRUE(e.TestBit(19));
    EXPECT_TRUE(e.TestBit(19 + 32)); // bit numbers are taken modulo 32
    EXPECT_TRUE(e.SetErrorBit(19, false));
    EXPECT_TRUE(e.HasNoError());
}

TEST(TorvaElement, SubKindIsNotCheckedAgainstKind)
{
    CTorvaElement e;
    // The element is still a definition here and stores the sub kind without complaint. It only
    // answers as an array reference once the kind is set too, so the two setters can be called in
    // either order.
    EXPECT_TRUE(e.SetSubKind(TORVA_SUB_ARRAY));
    EXPECT_EQ(e.GetSubKind(), TORVA_SUB_ARRAY);
    EXPECT_FALSE(e.IsArrayReference());
    EXPECT_TRUE(e.SetKind(TORVA_KIND_REFERENCE));
    EXPECT_TRUE(e.IsArrayReference());
}

TEST(TorvaElement, MarksCountOnlyOnTheirKinds)
{
    struct SCase
    {
        int kind;
        bool decl, def, scope, typedef_;
    };
    // Every mark bit set; which test answers true depends on the kind.
    const SCase cases[] = {
        {TORVA_KIND_DEFINITION, true, true, true, false},
        {TORVA_KIND_CONNECTION, true, false, false, false},
        {TORVA_KIND_REFERENCE, false, false, false, false},
        {TORVA_KIND_VALUE, false, true, false, true},
    };
    for (const SCase& c : cases)
    {
        CTorvaElement e;
        e.SetKind(c.kind);
        e.SetDeclaration(true);
        e.SetDefault(true);
        e.SetScope(true);
        e.SetTypedef(true);
        SCOPED_TRACE(c.kind);
        // 0x3C0 covers bits 6 to 9, the four marks. All are stored whatever the kind, so the
        // different answers below come from the queries and not from the setters.
        EXPECT_EQ(e.GetFlags() & 0x3C0, 0x3C0);
        EXPECT_EQ(e.IsDeclaration(), c.decl);
        EXPECT_EQ(e.IsDefault(), c.def);
        EXPECT_EQ(e.IsScope(), c.scope);
        EXPECT_EQ(e.IsTypedef(), c.typedef_);
        EXPECT_EQ(e.GetDeclarationMark(), c.decl ? "#" : "");
    }
    // A declaration bit on a reference shows in the word only.
    CTorvaElement r = Make(TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT);
    // The setter accepts the bit on any kind; the flags text, like IsDeclaration, leaves it out
    // for a reference.
    r.SetDeclaration(true);
    EXPECT_TRUE(r.TestBit(TORVA_BIT_DECLARATION));
    EXPECT_FALSE(r.CanHaveValue());
    EXPECT_EQ(r.GetFlagsText(), "reference(right-in-left),,,,,,,,,,,,,,");
}

TEST(TorvaElement, CanHaveValueByKindAndSubKind)
{
    EXPECT_TRUE(Make(TORVA_KIND_VALUE, TORVA_SUB_VALUE).CanHaveValue());
    EXPECT_TRUE(Make(TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER).CanHaveValue());
    for (int sub = TORVA_SUB_REFERENCE; sub <= TORVA_SUB_VALUE_REFERENCE; ++sub)
    {
        // Both bounds belong to the compound range. The loop and this test rely on the numeric
        // order of the constants, so reordering them changes what is expected here.
        const bool compound = sub >= TORVA_SUB_RIGHT_IN_LEFT && sub <= TORVA_SUB_MULTIPLE;
        EXPECT_EQ(Make(TORVA_KIND_REFERENCE, sub).CanHaveValue(), !compound) << sub;
    }
    CTorvaElement d;
    EXPECT_FALSE(d.CanHaveValue());
    // A definition can have a value only as a declaration, so the same element changes its answer
    // with this one mark.
    d.SetDeclaration(true);
    EXPECT_TRUE(d.CanHaveValue());
    CTorvaElement c = Make(TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION);
    EXPECT_FALSE(c.CanHaveValue());
}

TEST(TorvaElement, NotationAndNames)
{
    struct SCase
    {
        // The kind is part of each row because "normal" names a sub kind of references, values and
        // connections alike; parsing it back needs the kind to choose.
        int kind, sub;
        const char* notation;
        const char* subName;
    };
    const SCase cases[] = {
        {TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, "&", "normal"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT, "&^", "indirect"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT, "&<", "right-in-left"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_LEFT_IN_RIGHT, "&>", "left-in-right"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, "&[]", "array"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_MULTIPLE, "&...", "multiple"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_TYPE, "&$", "type"},
        {TORVA_KIND_REFERENCE, TORVA_SUB_VALUE_REFERENCE, "&=", "value"},
        {TORVA_KIND_VALUE, TORVA_SUB_VALUE, "=", "normal"},
        {TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER, "=!", "identifier"},
        {TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, "+", "normal"},
    };
    for (const SCase& c : cases)
    {
        const CTorvaElement e = Make(c.kind, c.sub);
        EXPECT_EQ(e.GetNotation(), c.notation);
        EXPECT_EQ(e.GetSubKindName(), c.subName);
        EXPECT_EQ(CTorvaElement::ParseSubKind(c.kind, c.subName), c.sub);
        EXPECT_EQ(CTorvaElement::ParseKind(e.GetKindName()), c.kind);
    }
    CTorvaElement scope;
    // A scope has no kind of its own: it is a definition with a mark, and the mark alone turns the
    // empty notation into ":". The declaration mark is reported separately and leaves the notation
    // as it is.
    scope.SetScope(true);
    scope.SetDeclaration(true);
    EXPECT_EQ(scope.GetNotation(), ":");
    EXPECT_EQ(scope.GetDeclarationMark(), "#");

    // Kind 0 is a definition, yet the name of a value's sub kind is still found. An unknown kind
    // or a different case gives -1.
    EXPECT_EQ(CTorvaElement::ParseSubKind(0, "identifier"), 11);
    EXPECT_EQ(CTorvaElement::ParseSubKind(5, "normal"), -1);
    EXPECT_EQ(CTorvaElement::ParseSubKind(0, "Normal"), -1);
    EXPECT_EQ(CTorvaElement::ParseKind("Value"), -1);
}

TEST(TorvaElement, FlagsTextListsMarksAndErrors)
{
    CTorvaElement e = Make(TORVA_KIND_VALUE, TORVA_SUB_VALUE);
    e.SetDefault(true);
    e.SetTypedef(true);
    e.SetUnused(true);
    e.SetErrorBit(TORVA_ERR_NO_SYMBOL, true);
    e.SetErrorBit(TORVA_ERR_VAL_COMPOUND, true);
    e.SetErrorBit(TORVA_ERR_INVALID_ID_VAL, true);
    // Default follows one empty field and typedef another, for the marks not set. The order of the
    // names is fixed by the text, not by the order of the setter calls.
    EXPECT_EQ(e.GetFlagsText(), "value(normal),,default,,typedef,unused,no_symbol,,,,,val_compound,,,invalid_id_val");
}

TEST(TorvaElement, EveryKindAndErrorBitHasItsName)
{
    using migrix_test::VocabularyEntry;
    using migrix_test::VocabularyNameFitsText;
    // The table is generated from the definition file, so a kind added there is tested without a
    // change here. #id supplies the constant's name as text.
    const VocabularyEntry kinds[] = {
#define TORVA_KIND(id, name, mark) {TORVA_KIND_##id, #id, name},
#include "model/kernel/TorvaKinds.def"
#undef TORVA_KIND
    };
    for (const VocabularyEntry& kind : kinds)
    {
        EXPECT_TRUE(VocabularyNameFitsText(kind.name, kind.text)) << kind.name;
        // The definition sub kind is used for every kind, which works because sub kinds are not
        // checked against kinds.
        EXPECT_EQ(Make(kind.id, TORVA_SUB_DEFINITION).GetKindName(), kind.text);
        EXPECT_EQ(CTorvaElement::ParseKind(kind.text), kind.id);
    }
    const struct
    {
        VocabularyEntry entry;
        const char* label;
    } errors[] = {
#define TORVA_ERROR(id, name, label) {{TORVA_ERR_##id, #id, name}, label},
#include "model/kernel/TorvaErrors.def"
#undef TORVA_ERROR
    };
    for (const auto& error : errors)
    {
        EXPECT_TRUE(VocabularyNameFitsText(error.entry.name, error.entry.text)) << error.entry.name;
        // A fresh element for each error, so that a name found in the text can only come from the
        // bit just set.
        CTorvaElement e;
        ASSERT_TRUE(e.SetErrorBit(error.entry.id, true)) << error.entry.name;
        EXPECT_NE(e.GetFlagsText().Str().find(error.entry.text), std::string::npos) << error.entry.name;
        EXPECT_STREQ(CTorvaElement::GetErrorLabel(error.entry.id), error.label);
    }
}

TEST(TorvaElement, UnknownSubKindSurvivesLoad)
{
    CTorvaElement e;
    // 13 << 2 | 2 is 54: kind 2 in the two lowest bits and sub kind 13 above them. SetSubKind
    // refuses even 12, but loading keeps the number.
    ASSERT_TRUE(LoadBytes(Int32(13 << 2 | 2), e));
    EXPECT_EQ(e.GetSubKind(), 13);
    EXPECT_EQ(e.GetSubKindName(), "unknown");
    EXPECT_EQ(e.GetSubKindMark(), "unknown");
    // Saving writes the unknown sub kind back unchanged, so a load and save loses nothing.
    EXPECT_EQ(SavedBytes(e), Int32(13 << 2 | 2));

    CTorvaElement cut;
    // A word other than zero makes the clearing visible. The record needs four bytes and gets only
    // two.
    cut.SetFlags(7);
    EXPECT_FALSE(LoadBytes("\1\2", cut));
    EXPECT_EQ(cut.GetFlags(), 0); // cleared by the failed load
}

} // namespace
