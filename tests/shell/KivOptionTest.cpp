/*
 * Checks a single option outside a tree: its type, value, default, choices, base path and
 * definition. The setters define type and value together; the value is kept as text, and the typed
 * getters read that text anew. Validation and reading are separate steps with different rules, so
 * a valid text may still read as another number than expected. Calls that do not fit the type,
 * such as choices on a String, leave the option unchanged. Both vocabularies, types and subtypes,
 * are checked against their definition lists.
 */
#include "shell/core/KivOption.h"
#include "tests/common/VocabularyTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds the choice list from literals in the order given; that order matters, since choices are
// also addressed by position.
CKivStringArray Texts(std::initializer_list<const char*> texts)
{
    CKivStringArray array;
    for (const char* text : texts)
        array.Add(CStdString(text));
    return array;
}

} // namespace

TEST(KivOption, UndefinedOptionIsInvalid)
{
    CKivOption option;
    EXPECT_FALSE(option.IsValid());
    EXPECT_EQ(-1, option.GetType());
    EXPECT_TRUE(option.GetValueText().IsEmpty());
    EXPECT_EQ(CStdString("Unknown"), option.GetTypeText());

    // Name, value and read-only flag are all set first, so the comparison shows that Reset clears
    // each of them and not just the type.
    option.SetString("Name", "x");
    option.SetReadOnly(true);
    option.Reset();
    EXPECT_EQ(CKivOption(), option);
}

// Empty text is valid for numbers but not for a Boolean, which needs one of its two words in
// either case. Numbers may have blanks around them and integers may be hexadecimal, but nothing
// may follow the number. 4294967296 is 2 to the power of 32 and too large for a 32-bit integer;
// 1e999 exceeds a double. A group holds no value, so "x" makes it invalid.
TEST(KivOption, ValidationByType)
{
    struct Case
    {
        int type;
        const char* value;
        bool valid;
    } cases[] = {
        {KIVOPT_BOOLEAN, "TRUE", true},
        {KIVOPT_BOOLEAN, "false", true},
        {KIVOPT_BOOLEAN, "yes", false},
        {KIVOPT_BOOLEAN, "", false},
        {KIVOPT_INTEGER, " 42 ", true},
        {KIVOPT_INTEGER, "42x", false},
        {KIVOPT_INTEGER, "", true},
        {KIVOPT_INTEGER, "0x10", true},
        {KIVOPT_INTEGER, "-010", true},
        {KIVOPT_INTEGER, "-", false},
        {KIVOPT_INTEGER, "99999999999999999999", false},
        {KIVOPT_INTEGER, "4294967296", false},
        {KIVOPT_INTEGER, "1.5", false},
        {KIVOPT_FLOAT, " 1.5e3 ", true},
        {KIVOPT_FLOAT, "1.5.3", false},
        {KIVOPT_FLOAT, "1e999", false},
        {KIVOPT_FLOAT, "", true},
        {KIVOPT_STRING, "any \"text\"", true},
        {KIVOPT_PATH, "no:such\\path", true},
        {KIVOPT_GROUP, "", true},
        {KIVOPT_GROUP, "x", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStdString::StdFormat("type %d value '%s'", c.type, c.value));
        CKivOption option;
        switch (c.type)
        {
        case KIVOPT_BOOLEAN:
            option.SetBoolean("O", false);
            break;
        case KIVOPT_INTEGER:
            option.SetInteger("O", 0);
            break;
        case KIVOPT_FLOAT:
            option.SetFloatingPoint("O", 0);
            break;
        case KIVOPT_STRING:
            option.SetString("O", "");
            break;
        case KIVOPT_PATH:
            option.SetPath("O", CKivOptionPath(), "");
            break;
        default:
            option.SetGroup("O");
            break;
        }
        // Written past the setters on purpose: SetValueText ignores a text given to a group, so
        // the case with "x" could not be set up through it.
        option.m_strValue = c.value;
        EXPECT_EQ(c.valid, option.IsValid());
    }
}

TEST(KivOption, NumberReadingDiffersFromValidation)
{
    CKivOption option;
    option.SetInteger("Threads", 4);
    EXPECT_EQ(CStdString("4"), option.GetValueText());
    // Validation accepts hexadecimal, but reading is decimal and stops at the first character that
    // is no digit: "0x10" gives 0. For the same reason "010" is 10 and not the octal 8.
    option.SetValueText("0x10");
    EXPECT_EQ(0, option.GetValueInteger());
    option.SetValueText("010");
    EXPECT_EQ(10, option.GetValueInteger());
    option.SetValueInteger(-7);
    EXPECT_EQ(CStdString("-7"), option.GetValueText());

    option.SetFloatingPoint("Ratio", 1.5);
    // Numbers are written with six decimals, so 1.5 is stored as "1.500000".
    EXPECT_EQ(CStdString("1.500000"), option.GetDefaultValue());
    EXPECT_DOUBLE_EQ(1.5, option.GetValueFloatingPoint());

    option.SetBoolean("Flag", true);
    option.SetValueText("TRUE");
    EXPECT_TRUE(option.GetValueBoolean());
    // A text that is not valid for a Boolean reads as false, without an error.
    option.SetValueText("yes");
    EXPECT_FALSE(option.GetValueBoolean());
}

TEST(KivOption, ChoiceValuesAndPositions)
{
    CKivOption option;
    // Position 5 does not exist in a list of two. Value and default become empty, and an empty
    // choice still counts as valid.
    option.SetChoice("Mode", Texts({"A", "B"}), 5);
    EXPECT_TRUE(option.GetValueText().IsEmpty());
    EXPECT_TRUE(option.GetDefaultValue().IsEmpty());
    EXPECT_TRUE(option.IsValid());

    option.SetChoice("Mode", Texts({"X", "Y"}), 0);
    // For a choice the number is a position in the list, not a value: 1 selects "Y", and 2 is past
    // the end and empties the value.
    option.SetValueInteger(1);
    EXPECT_EQ(CStdString("Y"), option.GetValueText());
    EXPECT_EQ(1, option.GetValueInteger());
    option.SetValueInteger(2);
    EXPECT_TRUE(option.GetValueText().IsEmpty());
    // The fraction is cut off, not rounded: 1.9 selects position 1, where rounding would give 2
    // and an empty value.
    option.SetValueFloatingPoint(1.9);
    EXPECT_EQ(CStdString("Y"), option.GetValueText());
    // Neither NaN nor 1e300 can be converted to an int with a defined result, so they have to be
    // caught before the conversion; both count as no position.
    option.SetValueFloatingPoint(std::nan(""));
    EXPECT_TRUE(option.GetValueText().IsEmpty());
    option.SetValueFloatingPoint(1e300);
    EXPECT_TRUE(option.GetValueText().IsEmpty());

    option.SetValueText("y"); // choices compare case-sensitively
    EXPECT_FALSE(option.IsValid());
    EXPECT_EQ(-1, option.GetValueInteger());

    option.SetValueText("X");
    option.SetChoices(CKivStringArray());
    EXPECT_EQ(CStdString("X"), option.GetValueText()); // an empty list keeps the value
    EXPECT_TRUE(option.IsValid());                     // no choices: any value

    // The empty entry in the middle is kept, but the last separator adds none, which makes three
    // choices. The value "X" is not among them, so the first choice replaces it; the default stays
    // "X" although it is no longer in the list.
    option.SetChoicesText("P,,Q,", ',');
    CKivStringArray choices;
    option.GetChoices(choices);
    ASSERT_EQ(3, choices.GetSize());
    EXPECT_TRUE(choices[1].IsEmpty());
    EXPECT_EQ(CStdString("P"), option.GetValueText());
    EXPECT_EQ(CStdString("P;;Q"), option.GetChoicesText(';'));
    EXPECT_EQ(CStdString("X"), option.GetDefaultValue());

    CKivOption text;
    text.SetString("S", "v");
    text.SetChoices(Texts({"A"}));
    // The array still holds three choices from above, so its being empty shows that GetChoices
    // clears it for an option that has none.
    text.GetChoices(choices);
    EXPECT_TRUE(choices.IsEmpty());
    EXPECT_EQ(CStdString("v"), text.GetValueText());
}

// What makes a path option relative is that it has a base path, not the look of its value: "work\"
// stops being relative once the base is removed.
TEST(KivOption, PathsAndBases)
{
    CKivOption option;
    option.SetPath("Out", CKivOptionPath(), "C:\\out\\");
    EXPECT_FALSE(option.IsRelative());
    EXPECT_TRUE(option.IsPathAny());
    option.SetDirectory("Work", CKivOptionPath("\\General\\Root\\"), "work\\");
    EXPECT_TRUE(option.IsRelative());
    EXPECT_TRUE(option.IsDir());
    option.SetBasePath(CKivOptionPath());
    EXPECT_FALSE(option.IsRelative());

    CStdPath path;
    // Gives the option's own value only. Putting the base in front needs the tree, where the base
    // option can be looked up.
    option.GetValuePath(path);
    EXPECT_EQ(CStdString("work\\"), path.GetFullPath());
    option.SetValuePath(CStdPath("C:/x/y.txt"));
    EXPECT_EQ(CStdString("C:\\x\\y.txt"), option.GetValueText());

    CKivOption text;
    text.SetString("S", "v");
    const CKivOption before(text);
    text.SetBasePath(CKivOptionPath("\\Base\\"));
    EXPECT_EQ(before, text);

    CKivOption group;
    group.SetGroup("G");
    group.SetValueText("x");
    EXPECT_TRUE(group.IsValid());
    EXPECT_EQ(0, group.GetValueInteger());
    // The path was filled by an earlier call, so this also shows that a group clears the caller's
    // object.
    group.GetValuePath(path);
    EXPECT_TRUE(path.IsEmpty());
}

// The tables are filled from the definition lists themselves, so an entry added there is tested
// without a change here. Each text must lead back to the id it came from.
TEST(KivOption, EveryTypeAndSubtypeNamesItsText)
{
    using migrix_test::VocabularyEntry;
    const VocabularyEntry types[] = {
#define KIV_OPTION_TYPE(id, text) {KIVOPT_##id, #id, text},
#include "shell/core/KivOptionTypes.def"
#undef KIV_OPTION_TYPE
    };
    for (const VocabularyEntry& type : types)
    {
        EXPECT_EQ(CKivOption::TypeText(type.id).Str(), type.text);
        EXPECT_EQ(CKivOption::ParseType(CStdString(type.text)), type.id);
    }
    // The type is stored beside each subtype because group and path subtypes share numbers: 2 is
    // "I/O" for a group and "Dir" for a path. SubtypeText therefore needs the type as well.
    const struct
    {
        int type;
        VocabularyEntry entry;
    } subtypes[] = {
#define KIV_GROUP_SUBTYPE(id, text) {KIVOPT_GROUP, {KIVSUB_##id, #id, text}},
#include "shell/core/KivGroupSubtypes.def"
#undef KIV_GROUP_SUBTYPE
#define KIV_PATH_SUBTYPE(id, text) {KIVOPT_PATH, {KIVSUB_##id, #id, text}},
#include "shell/core/KivPathSubtypes.def"
#undef KIV_PATH_SUBTYPE
    };
    for (const auto& subtype : subtypes)
    {
        EXPECT_EQ(CKivOption::SubtypeText(subtype.type, subtype.entry.id).Str(), subtype.entry.text);
        EXPECT_EQ(CKivOption::ParseSubtype(CStdString(subtype.entry.text)), subtype.entry.id);
    }
    // The names, but FLOAT ("Floating-point") and IO ("I/O"), are the texts.
    for (const VocabularyEntry& entry : types)
        EXPECT_TRUE(entry.id == KIVOPT_FLOAT || migrix_test::VocabularyNameFitsText(entry.name, entry.text));
    // The exception is tied to the group type, since a path subtype with the same number must
    // still match its name.
    for (const auto& subtype : subtypes)
        EXPECT_TRUE((subtype.entry.id == KIVSUB_IO && subtype.type == KIVOPT_GROUP) ||
                    migrix_test::VocabularyNameFitsText(subtype.entry.name, subtype.entry.text));
}

TEST(KivOption, TypeTextsAndComparison)
{
    // A Boolean has no subtype and so shows "Unknown". Passing true gives the text in lower case.
    CKivOption option;
    option.SetBoolean("B", true);
    EXPECT_EQ(CStdString("Unknown"), option.GetSubtypeText());
    option.SetFloatingPoint("F", 0);
    EXPECT_EQ(CStdString("floating-point"), option.GetTypeText(true));
    option.SetIoGroup("G");
    EXPECT_EQ(CStdString("i/o"), option.GetSubtypeText(true));
    EXPECT_EQ(CStdString("I/O"), option.GetSubtypeText());
    option.SetInputGroup("In");
    EXPECT_EQ(option.GetType(), KIVOPT_GROUP);
    EXPECT_EQ(CStdString("Input"), option.GetSubtypeText());

    // Parsing ignores case and gives -1 for an unknown word. "I/O" and "dir" both give 2, so the
    // number has a meaning only together with the type.
    EXPECT_EQ(6, CKivOption::ParseType("choice"));
    EXPECT_EQ(3, CKivOption::ParseType("FLOATING-POINT"));
    EXPECT_EQ(-1, CKivOption::ParseType("word"));
    EXPECT_EQ(2, CKivOption::ParseSubtype("I/O"));
    EXPECT_EQ(2, CKivOption::ParseSubtype("dir"));
    EXPECT_EQ(0, CKivOption::ParseSubtype("Any"));
    EXPECT_EQ(-1, CKivOption::ParseSubtype("other"));

    // IsSameDefinition leaves the value out but includes the read-only flag. Full equality
    // includes the value too, and the name with its case.
    CKivOption a;
    a.SetString("S", "one");
    CKivOption b(a);
    b.SetValueText("two");
    EXPECT_TRUE(a.IsSameDefinition(b));
    EXPECT_NE(a, b);
    b = a;
    b.SetReadOnly(true);
    EXPECT_FALSE(a.IsSameDefinition(b));
    b = a;
    b.SetName("s");
    EXPECT_NE(a, b);
}
