/*
 * Pins down how the symbol and value tables hand out ids: a new text or pair gets the next index,
 * and a known one gives back the id it has. An object and its table entry refer to each other, so
 * a symbol or value is assigned through the table, which updates the object's id and the entry's
 * user list together. Bad ids and unknown texts give -1, an empty text or a scratch entry. The
 * larger tests run the same calls on two tables, plain and hashed or cut and short, and compare
 * ids, dumps and saved bytes, so that the way a text is looked up cannot change what is stored.
 */
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "model/kernel/TorvaValueTable.h"

#include "ModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace modeltest;

namespace {

CTorvaObject Obj(int id)
{
    CTorvaObject o;
    o.SetObjectId(id);
    return o;
}

CStdArray<CStdString> List(std::initializer_list<const char*> texts)
{
    CStdArray<CStdString> a;
    for (const char* t : texts)
        a.Add(CStdString(t));
    return a;
}

// A symbol is a pair of pool texts, so "stat" alone and "stat::move" are two symbols that share
// one text. The first two ids are sm = 0 and s = 1, and "a::b" becomes 2.
TEST(TorvaSymbolTable, InterningSharesTexts)
{
    CTorvaSymbolTable t;
    const int sm = t.FindOrAddSymbol("stat", "move");
    EXPECT_EQ(t.FindOrAddSymbol("stat", "move"), sm);
    const int s = t.FindOrAddSymbol("stat", "");
    EXPECT_NE(s, sm);
    EXPECT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetPool().GetSize(), 2); // "stat" and "move" once each
    EXPECT_EQ(t.GetSymbolText(sm), "stat::move");
    EXPECT_EQ(t.GetSymbolText(s), "stat");
    EXPECT_EQ(t.GetSymbolText(99), "");
    EXPECT_EQ(t.GetSubname(s), "");
    EXPECT_EQ(t.GetName(-1), "");

    // The whole text as name is the same symbol and is found under it.
    EXPECT_EQ(t.FindOrAddSymbol("stat::move", ""), sm);
    EXPECT_EQ(t.FindSymbol("stat::move", ""), sm);
    // A qualified text passed as the name is split at "::" before it is stored, which is why the
    // pair "a", "b" finds it too.
    const int qual = t.FindOrAddSymbol("a::b", "");
    EXPECT_EQ(t.FindSymbol("a::b", ""), qual);
    EXPECT_EQ(t.FindSymbol("a", "b"), qual);

    // A failed lookup must not add anything; the count of 3 below covers the three misses.
    EXPECT_EQ(t.FindSymbol("", "move"), -1);
    EXPECT_EQ(t.FindSymbol("stat", "copy"), -1);
    EXPECT_EQ(t.FindSymbol("nothing", ""), -1);
    EXPECT_EQ(t.GetCount(), 3);

    CStdArray<int> ids;
    ids.Add(77);
    // The result is the number of texts not found, here 1 for "x". Ids are appended with one entry
    // per text, -1 for a miss, so the 77 already in the array stays and positions still line up
    // with the input.
    EXPECT_EQ(t.FindSymbols(List({"stat::move", "x", "a::b"}), ids), 1);
    EXPECT_EQ(Ids(ids), (std::vector<int>{77, sm, -1, qual}));
    ids.RemoveAll();
    // The pair lookup takes names as they stand: "stat::move" with an empty sub-name is a miss
    // here, although FindSymbol splits it and finds sm.
    EXPECT_EQ(t.FindSymbolPairs(List({"stat", "stat::move"}), List({"move", ""}), ids), 1);
    EXPECT_EQ(Ids(ids), (std::vector<int>{sm, -1}));
    // Unlike the two calls above, this one replaces the contents of the array and returns the
    // number of hits. It compares names only, so "move", which occurs just as a sub-name, gives 0.
    EXPECT_EQ(t.FindSymbolsByName("stat", ids), 2);
    EXPECT_EQ(Ids(ids), (std::vector<int>{sm, s}));
    EXPECT_EQ(t.FindSymbolsByName("move", ids), 0);
    EXPECT_EQ(t.FindSymbolsByNameId(-1, ids), 0);
}

TEST(TorvaSymbolTable, ObjectSymbolKeepsBothSides)
{
    CTorvaSymbolTable t;
    t.SetSymbolNames(List({"a", "b", "c", "d", "e", "f"}));
    CTorvaObject o = Obj(12);
    t.SetObjectSymbol(o, 3);
    // Setting the same symbol again must not enter object 12 a second time in the user list.
    t.SetObjectSymbol(o, 3);
    EXPECT_EQ(Ids(t.GetUsers(3)), (std::vector<int>{12}));
    // A change of symbol takes the object out of the old entry's users before it shows up in the
    // new one's; otherwise entry 3 would still name an object that has moved to 5.
    t.SetObjectSymbol(o, 5);
    EXPECT_TRUE(t.GetUsers(3).IsEmpty());
    EXPECT_EQ(Ids(t.GetUsers(5)), (std::vector<int>{12}));
    EXPECT_EQ(o.GetSymbolId(), 5);
    t.SetObjectSymbol(o, -1);
    EXPECT_EQ(o.GetSymbolId(), -1);
    EXPECT_TRUE(t.GetUsers(5).IsEmpty());
    t.SetObjectSymbol(o, 40); // invalid: stays without symbol
    EXPECT_EQ(o.GetSymbolId(), -1);

    // User lists hold object ids, so an object that was given no id cannot be entered. It gets no
    // symbol either, which keeps both sides equal.
    CTorvaObject anonymous;
    t.SetObjectSymbol(anonymous, 2);
    EXPECT_EQ(anonymous.GetSymbolId(), -1);
    EXPECT_TRUE(t.GetUsers(2).IsEmpty());

    t.SetObjectSymbol(o, 1);
    t.RemoveObjectSymbol(o);
    EXPECT_EQ(o.GetSymbolId(), -1);
    EXPECT_TRUE(t.GetUsers(1).IsEmpty());

    // The scratch entry for bad ids.
    EXPECT_EQ(t.GetSymbol(99).idSymbol, -1);
    EXPECT_TRUE(t.GetUsers(99).IsEmpty());
}

TEST(TorvaSymbolTable, VocabularyPositionsAreIds)
{
    CTorvaSymbolTable t;
    // The repeated "a" takes no id of its own, so "lit::string" gets 2 although it stands at
    // position 3. Positions equal ids only up to the first duplicate.
    t.SetSymbolNames(List({"a", "b::c", "a", "lit::string"}));
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.FindSymbol("a", ""), 0);
    EXPECT_EQ(t.FindSymbol("b", "c"), 1);
    EXPECT_EQ(t.FindSymbol("lit::string", ""), 2);
}

TEST(TorvaSymbolTable, ALargeTableFindsEveryPairAsAScanWould)
{
    // Hundreds of symbols, as a language's vocabulary gives: added, found,
    // renamed, copied, and changed through an entry, each pair is found at
    // its first entry.
    CTorvaSymbolTable t;
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i)
    {
        // The first 37 symbols are the bare names n0 to n36. Later ones reuse those names with a
        // sub-name of their own: i = 41 gives 41 % 37 = 4, hence "n4::s41". Many entries therefore
        // share a name, and a lookup has to tell them apart by the sub-name.
        const CStdString name = CStdString::StdFormat("n%d", i % 37);
        const CStdString sub = i < 37 ? CStdString() : CStdString::StdFormat("s%d", i);
        ids.push_back(t.FindOrAddSymbol(name, sub));
        ASSERT_EQ(ids.back(), i);
    }
    // Rebuilds each pair by the same formula as the loop above; the two must be changed together.
    // The table is const, so a missing pair cannot be added by the check itself.
    const auto findsAll = [&ids](const CTorvaSymbolTable& table) {
        for (int i = 0; i < static_cast<int>(ids.size()); ++i)
        {
            const CStdString name = CStdString::StdFormat("n%d", i % 37);
            const CStdString sub = i < 37 ? CStdString() : CStdString::StdFormat("s%d", i);
            if (table.FindSymbol(name, sub) != ids[static_cast<size_t>(i)])
                return false;
        }
        return true;
    };
    EXPECT_TRUE(findsAll(t));
    EXPECT_EQ(t.FindOrAddSymbol("n3", ""), 3);
    EXPECT_EQ(t.FindOrAddSymbol("n4::s41", ""), 41);
    // Sub-names start at s37, so "s4" is a text that no symbol ever brought in.
    EXPECT_EQ(t.FindSymbol("n3", "s4"), -1);
    EXPECT_EQ(t.GetCount(), 300);

    // The copy must have a lookup of its own: "late" goes into t alone. It also keeps the old
    // names, which the steps below use to ask for pairs that t has since given up.
    const CTorvaSymbolTable copy(t);
    EXPECT_TRUE(findsAll(copy));
    EXPECT_EQ(t.FindOrAddSymbol("late", ""), 300);
    EXPECT_EQ(copy.FindSymbol("late", ""), -1);
    EXPECT_EQ(t.FindSymbol("late", ""), 300);

    EXPECT_TRUE(t.RenameSymbol(150, "renamed", "one"));
    EXPECT_EQ(t.FindSymbol("renamed", "one"), 150);
    EXPECT_EQ(t.FindSymbol(copy.GetName(150), copy.GetSubname(150)), -1);
    EXPECT_FALSE(t.RenameSymbol(151, "renamed", "one"));
    // After the rename the old pair of 150, "n2::s150", is free and counts as new. Ids 0 to 300
    // are taken, so it gets 301.
    EXPECT_EQ(t.FindOrAddSymbol(copy.GetName(150), copy.GetSubname(150)), 301);

    // An entry given another's pair: both hold it, the first is found.
    t.GetSymbol(200).idName = t.GetSymbolConst(10).idName;
    t.GetSymbol(200).idSubname = t.GetSymbolConst(10).idSubname;
    EXPECT_EQ(t.FindSymbol("n10", ""), 10);
    EXPECT_EQ(t.FindOrAddSymbol("n10", ""), 10);
    // Entry 200 was changed directly through GetSymbol, not by a rename, and its former pair
    // "n15::s200" must still be seen as gone. It is added again as 302; a stale lookup would
    // return 200.
    EXPECT_EQ(t.FindOrAddSymbol(copy.GetName(200), copy.GetSubname(200)), 302);

    // Clearing has to empty the lookup along with the entries, or "n3" would still lead to its old
    // id 3. Numbering starts again at 0.
    t.RemoveAll();
    EXPECT_EQ(t.FindSymbol("n3", ""), -1);
    EXPECT_EQ(t.FindOrAddSymbol("n3", ""), 0);
}

TEST(TorvaSymbolTable, RenameAffectsOneSymbol)
{
    CTorvaSymbolTable t;
    const int move = t.FindOrAddSymbol("stat", "move");
    const int copy = t.FindOrAddSymbol("stat", "copy");
    const int bare = t.FindOrAddSymbol("expr", "");
    EXPECT_TRUE(t.RenameSymbol(move, "verb", "transfer"));
    EXPECT_EQ(t.GetSymbolText(move), "verb::transfer");
    EXPECT_EQ(t.GetSymbolText(copy), "stat::copy"); // shares "stat", untouched
    EXPECT_EQ(t.FindSymbol("verb", "transfer"), move);
    EXPECT_EQ(t.FindSymbol("stat", "move"), -1);

    EXPECT_TRUE(t.RenameSymbol(copy, "stat", "")); // empty sub-name keeps the old one
    EXPECT_EQ(t.GetSymbolText(copy), "stat::copy");
    EXPECT_TRUE(t.RenameSymbol(bare, "oper", "plus")); // no sub-name before: none after
    EXPECT_EQ(t.GetSymbolText(bare), "oper");

    // Taking another symbol's pair would make two equal symbols.
    EXPECT_FALSE(t.RenameSymbol(copy, "verb", "transfer"));
    EXPECT_EQ(t.GetSymbolText(copy), "stat::copy");
    EXPECT_FALSE(t.RenameSymbol(9, "x", ""));
}

// CheckSymbol returns an empty text for a valid symbol and otherwise the message for the first
// rule broken. Digits and hyphens are accepted inside a part; the cases reject a digit at the
// start of a part and a hyphen at either end. The length limit counts name and sub-name without
// the "::": 20 + 10 passes, 20 + 11 does not.
TEST(TorvaSymbolTable, CheckSymbolRules)
{
    struct SCase
    {
        const char* name;
        const char* sub;
        const char* message;
    };
    const SCase cases[] = {
        {"move", "", ""},
        {"a-b", "", ""},
        {"abcdefghijklmnopqrst", "abcdefghij", ""}, // 30 characters: valid
        {"", "", "Not a valid symbol: ''"},
        {"", "move", "Not a valid symbol: '::move'"},
        {"abcdefghijklmnopqrst", "abcdefghijk",
         "Symbol must be at most 30 characters, not 31: 'abcdefghijklmnopqrst::abcdefghijk' (excluding ::)"},
        {"9lives", "", "Symbol contains deprecated character '9' (0x39): '9lives'"},
        {"stat", "Move", "Symbol contains deprecated character 'M' (0x4D): 'stat::Move'"},
        {"end-", "", "Symbol contains deprecated character '-' (0x2D): 'end-'"},
        {"-x", "", "Symbol contains deprecated character '-' (0x2D): '-x'"},
        {"stat", "1st", "Symbol contains deprecated character '1' (0x31): 'stat::1st'"},
        {"a_b", "", "Symbol contains deprecated character '_' (0x5F): 'a_b'"},
        {"a\tb", "", "Symbol contains deprecated character ' ' (0x9): 'a\tb'"},
        {"caf\xe9", "", "Symbol contains deprecated character ' ' (0xFFFFFFE9): 'caf\xe9'"},
    };
    // In the last two cases the tab and the byte 0xE9 are shown as a blank, since only the hex
    // code identifies them. The code 0xFFFFFFE9 is that byte as a negative char widened to 32
    // bits, so this expectation relies on char being signed.
    for (const SCase& c : cases)
        EXPECT_EQ(CTorvaSymbolTable::CheckSymbol(c.name, c.sub), c.message) << c.name << "::" << c.sub;
    // Returns the index of the first character not allowed at any place, 2 for the colon, or -1.
    // It does not judge position or length: an empty text gives -1 here although CheckSymbol
    // rejects it.
    EXPECT_EQ(CTorvaSymbolTable::FindInvalidSymbolChar("ab9-c"), -1);
    EXPECT_EQ(CTorvaSymbolTable::FindInvalidSymbolChar("ab:c"), 2);
    EXPECT_EQ(CTorvaSymbolTable::FindInvalidSymbolChar(""), -1);
}

TEST(TorvaSymbolTable, DumpAndRecord)
{
    CTorvaSymbolTable t;
    EXPECT_EQ(t.Dump(), "Symbol table:\n");
    const int s = t.FindOrAddSymbol("stat", "move");
    t.FindOrAddSymbol("para", "");
    CTorvaObject a = Obj(4), b = Obj(9);
    t.SetObjectSymbol(a, s);
    t.SetObjectSymbol(b, s);
    // A line shows the id, the text, the pool ids of name and sub-name, and the users. "para" has
    // one pool id, 2, because "stat" and "move" took 0 and 1.
    EXPECT_EQ(t.Dump(), "Symbol table:\n00000 = stat::move (0::1) [4,9]\n00001 = para (2) []\n");

    CTorvaSymbolTable u;
    // The target is not empty on purpose: loading must replace "junk", not append to it. Equal
    // dumps show that the users came through the stream as well.
    u.FindOrAddSymbol("junk", "");
    ASSERT_TRUE(RoundTrip(t, u));
    EXPECT_EQ(u.Dump(), t.Dump());
    EXPECT_EQ(u.FindSymbol("stat", "move"), 0);
    EXPECT_EQ(SavedBytes(u), SavedBytes(t));
}

TEST(TorvaValueTable, InterningIsCaseSensitiveAndSkipsEmpty)
{
    CTorvaValueTable t;
    EXPECT_EQ(t.FindOrAddValue(""), -1);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.FindOrAddValue("A"), 0);
    EXPECT_EQ(t.FindOrAddValue("A"), 0);
    EXPECT_EQ(t.FindOrAddValue("B"), 1);
    EXPECT_EQ(t.FindOrAddValue("a"), 2);
    EXPECT_EQ(t.FindValue("never"), -1);
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.GetValueText(1), "B");
    EXPECT_EQ(t.GetValueText(3), "");
    CStdArray<int> ids;
    // Counts the misses, as FindSymbols does: the empty text and "Z" make 2.
    EXPECT_EQ(t.FindValues(List({"a", "", "Z"}), ids), 2);
    EXPECT_EQ(Ids(ids), (std::vector<int>{2, -1, -1}));

    // Replaces the old contents, so "X" starts at id 0. The empty text and the second "X" are
    // skipped.
    t.SetValueNames(List({"X", "", "X"}));
    EXPECT_EQ(t.GetCount(), 1);
    EXPECT_EQ(t.FindValue("X"), 0);
}

TEST(TorvaValueTable, ObjectValueKeepsBothSides)
{
    CTorvaValueTable t;
    t.SetValueNames(List({"zero", "one"}));
    CTorvaObject o = Obj(5);
    // Giving the object a value clears this error bit; taking the value away leaves it clear, so a
    // caller that wants the error has to set it.
    o.SetErrorBit(TORVA_ERR_VAL_EMPTY, true);
    t.SetObjectValue(o, 1);
    EXPECT_EQ(o.GetValueId(), 1);
    EXPECT_TRUE(o.HasNoError());
    EXPECT_TRUE(t.HasUsersByText("one"));
    t.SetObjectValue(o, -1);
    EXPECT_FALSE(o.TestBit(TORVA_ERR_VAL_EMPTY)); // not set again
    EXPECT_FALSE(t.HasUsers(1));

    t.SetObjectValueText(o, "two");
    EXPECT_EQ(o.GetValueId(), 2);
    EXPECT_EQ(Ids(t.GetUsersByText("two")), (std::vector<int>{5}));
    // An empty text means no value: the object leaves the users of "two", but the text keeps its
    // id 2, which is why "three" becomes 3 below.
    t.SetObjectValueText(o, "");
    EXPECT_EQ(o.GetValueId(), -1);
    EXPECT_TRUE(t.GetUsers(2).IsEmpty());

    CTorvaObject anonymous;
    t.SetObjectValueText(anonymous, "three"); // interned although nothing carries it
    EXPECT_EQ(t.FindValue("three"), 3);
    EXPECT_EQ(anonymous.GetValueId(), -1);

    EXPECT_EQ(t.GetValueByText("nope").idValue, -1);
    const CTorvaValueTable& constTable = t;
    EXPECT_EQ(constTable.GetValueByTextConst("three").idValue, 3);
    EXPECT_EQ(constTable.GetValueByTextConst("nope").idValue, -1);
    EXPECT_EQ(t.GetValue(1).idValue, 1);
    EXPECT_FALSE(t.HasUsersByText("nope"));
}

TEST(TorvaValueTable, MergeAndDump)
{
    CTorvaValueTable empty, other;
    other.SetValueNames(List({"A", "C"}));
    CTorvaObject o = Obj(4);
    other.SetObjectValue(o, 1);
    CStdArray<int> map;
    // The map gives, for each id of the other table, the id in this one. Merging into an empty
    // table copies it whole, so the ids stay 0 and 1.
    empty.Merge(other, map);
    EXPECT_EQ(Ids(map), (std::vector<int>{0, 1}));
    EXPECT_EQ(empty.Dump(), other.Dump()); // copied with users

    CTorvaValueTable mine;
    mine.SetValueNames(List({"A", "B"}));
    mine.Merge(other, map);
    // "A" is already here as 0, while "C" is appended behind "B" as 2. Ids stored against the
    // other table have to be passed through this map.
    EXPECT_EQ(Ids(map), (std::vector<int>{0, 2}));
    EXPECT_EQ(mine.GetValueText(2), "C");
    EXPECT_TRUE(mine.GetUsers(2).IsEmpty()); // users are not merged
    EXPECT_EQ(mine.FindValue("C"), 2);

    CTorvaValueTable d;
    d.FindOrAddValue("X");
    CTorvaObject a = Obj(4), b = Obj(9);
    d.SetObjectValue(a, 0);
    d.SetObjectValue(b, 0);
    EXPECT_EQ(d.Dump(), "Value table:\n00000 = X [4,9]\n");

    d.Reserve(100);
    d.FreeExtra();
    EXPECT_EQ(d.FindValue("X"), 0);
    CTorvaValueTable loaded;
    ASSERT_TRUE(RoundTrip(d, loaded));
    EXPECT_EQ(loaded.Dump(), d.Dump());
}

// A hashed table gives the same ids, maps and texts as a plain one through
// merges, additions, copies and a stream round trip.
TEST(TorvaValueTable, HashedLookupsGiveThePlainTablesIds)
{
    CTorvaValueTable plain, hashed;
    hashed.SetHashed(true);
    // The fixed seed and the wrapping unsigned arithmetic give the same texts on every run, so a
    // failing round can be repeated.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 5000;
    };
    auto text = [](unsigned n) {
        // Case variants and a text with a zero byte are different values.
        CStdString t = CStdString::StdFormat(n % 7 == 0 ? "NAME%u" : "name%u", n / 2);
        if (n % 11 == 0)
            t = CStdString(std::string("nul\0", 4) + std::to_string(n / 2));
        return t;
    };
    for (int round = 0; round < 40; ++round)
    {
        CTorvaValueTable other;
        for (int k = 0; k < 150; ++k)
            other.FindOrAddValue(text(next()));
        CStdArray<int> plainMap, hashedMap;
        plain.Merge(other, plainMap);
        hashed.Merge(other, hashedMap);
        ASSERT_EQ(Ids(plainMap), Ids(hashedMap)) << "round " << round;
        for (int k = 0; k < 20; ++k)
        {
            const CStdString t = text(next());
            // The lookup comes before the addition so that misses are compared too; afterwards
            // both tables would hold the text.
            ASSERT_EQ(plain.FindValue(t), hashed.FindValue(t)) << t.GetString();
            ASSERT_EQ(plain.FindOrAddValue(t), hashed.FindOrAddValue(t)) << t.GetString();
        }
    }
    EXPECT_GT(hashed.GetCount(), 2000);
    EXPECT_EQ(plain.Dump(), hashed.Dump());
    EXPECT_EQ(-1, hashed.FindValue(CStdString("no such value")));

    // Stored alike: the order index of the hashed table is brought up to date.
    CTorvaValueTable fromHashed, fromPlain;
    ASSERT_TRUE(RoundTrip(hashed, fromHashed));
    ASSERT_TRUE(RoundTrip(plain, fromPlain));
    EXPECT_EQ(fromPlain.Dump(), fromHashed.Dump());
    for (unsigned n = 1; n < 5000; n += 7)
    {
        // Multiples of 11 cannot be told apart after loading: the texts for 11 and 22 both come
        // back as "nul".
        if (n % 11 != 0)
        {
            ASSERT_EQ(plain.FindValue(text(n)), fromHashed.FindValue(text(n))) << n;
        }
    }
    // A plain table merging the hashed one reads its order.
    CTorvaValueTable into;
    // One entry keeps the table from being empty, so the merge has to map texts one by one instead
    // of copying the other table whole.
    into.FindOrAddValue(CStdString("name1"));
    CStdArray<int> intoMap, intoPlainMap;
    CTorvaValueTable intoPlain(into);
    // This text is newer than the order written by the round trip above, so the merge must not
    // rely on that earlier order.
    hashed.FindOrAddValue(CStdString("added after the merges"));
    plain.FindOrAddValue(CStdString("added after the merges"));
    into.Merge(hashed, intoMap);
    intoPlain.Merge(plain, intoPlainMap);
    EXPECT_EQ(Ids(intoPlainMap), Ids(intoMap));

    CTorvaValueTable copied;
    copied.SetHashed(true);
    copied = plain;
    CTorvaValueTable loaded;
    loaded.SetHashed(true);
    ASSERT_TRUE(RoundTrip(plain, loaded));
    for (unsigned n = 0; n < 5000; n += 3)
    {
        const int id = plain.FindValue(text(n));
        ASSERT_EQ(id, copied.FindValue(text(n))) << n;
        if (n % 11 != 0) // the stream keeps a text up to its first zero byte
        {
            ASSERT_EQ(id, loaded.FindValue(text(n))) << n;
        }
    }
    loaded.RemoveAll();
    EXPECT_EQ(-1, loaded.FindValue(text(0)));
    EXPECT_EQ(0, loaded.FindOrAddValue(text(1)));
    EXPECT_EQ(0, loaded.FindValue(text(1)));
}

// A stored pool keeps its case flag: a table read from a stream whose pool
// ignores case finds, adds, merges and stores alike whether it is hashed or
// not.
TEST(TorvaValueTable, HashedTableFollowsAStoredCaseInsensitivePool)
{
    CTorvaValueTable source;
    source.SetValueNames(List({"beta", "alpha", "gamma"}));
    std::string bytes = SavedBytes(source);
    ASSERT_EQ(bytes[0], '\1') << "the pool's case flag opens the body";
    // Clearing the flag makes the loaded pool ignore case. The three texts are all lower case and
    // sort alike either way, so the order stored with them still fits.
    bytes[0] = '\0';
    CTorvaValueTable plain, hashed;
    hashed.SetHashed(true);
    ASSERT_TRUE(LoadBytes(bytes, plain));
    ASSERT_TRUE(LoadBytes(bytes, hashed));

    struct Step
    {
        const char* text;
        bool add;
        int id;
    };
    // The steps build on each other and must stay in this order: "delta" is a miss until "Delta"
    // is added as 3, and then "DELTA" finds that entry instead of adding one.
    const Step steps[] = {
        {"ALPHA", false, 1}, {"Beta", false, 0}, {"delta", false, -1}, {"Delta", true, 3},
        {"DELTA", true, 3},  {"Zeta", true, 4},  {"zETA", false, 4},   {"Aardvark", true, 5},
    };
    for (const Step& step : steps)
    {
        const CStdString text(step.text);
        EXPECT_EQ(step.add ? plain.FindOrAddValue(text) : plain.FindValue(text), step.id) << step.text;
        EXPECT_EQ(step.add ? hashed.FindOrAddValue(text) : hashed.FindValue(text), step.id) << step.text;
    }

    CTorvaValueTable other;
    other.SetValueNames(List({"GAMMA", "omega", "ZETA"}));
    CStdArray<int> plainMap, hashedMap;
    plain.Merge(other, plainMap);
    hashed.Merge(other, hashedMap);
    // The target's case rule decides, not that of the merged table: "GAMMA" maps to 2 and "ZETA"
    // to 4, and only "omega" is new, with id 6.
    EXPECT_EQ(Ids(plainMap), (std::vector<int>{2, 6, 4}));
    EXPECT_EQ(Ids(hashedMap), Ids(plainMap));

    // "Zeta" sorts after "omega" when case is ignored, before "alpha" when
    // it is not: the stored order index is the pool's own.
    EXPECT_EQ(SavedBytes(hashed), SavedBytes(plain));
    CTorvaValueTable copied;
    copied.SetHashed(true);
    // The case rule has to travel with the copied pool, or "OMEGA" would be a miss and "Omega"
    // would get a new id.
    copied = hashed;
    EXPECT_EQ(copied.FindValue(CStdString("OMEGA")), 6);
    EXPECT_EQ(copied.FindOrAddValue(CStdString("Omega")), 6);
}

} // namespace

namespace {

// Texts in an order that is not the sorted one, so that the order index
// is not the insertion order.
const char* const kTexts[] = {"M", "b", "Z", "a", "q", "C", "x", "B"};

} // namespace

// A table cut to its first entries is the table that held only those: the
// same bytes, and the next text added gets the next id.
TEST(TorvaValueTable, ATruncatedTableIsTheTableThatHeldThatMany)
{
    for (bool bHashed : {false, true})
    {
        SCOPED_TRACE(bHashed);
        CTorvaValueTable whole;
        CTorvaValueTable part;
        whole.SetHashed(bHashed);
        part.SetHashed(bHashed);
        for (int i = 0; i < 8; ++i)
        {
            whole.FindOrAddValue(kTexts[i]);
            if (i < 3)
                part.FindOrAddValue(kTexts[i]);
        }
        whole.Truncate(3);
        // Equal bytes cover more than the entries: the order index must have lost the five removed
        // texts too, as a leftover reference would point past the end.
        EXPECT_EQ(SavedBytes(whole), SavedBytes(part));
        EXPECT_EQ(whole.FindValue("a"), -1);
        // With three entries left, "a" has to be added anew as 3. A hash that still knew the
        // removed entry would have reported it as found one step earlier.
        EXPECT_EQ(whole.FindOrAddValue("a"), 3);
        EXPECT_EQ(whole.FindValue("Z"), 2);
        whole.Truncate(9); // beyond the end: nothing
        EXPECT_EQ(whole.GetCount(), 4);
    }
}

TEST(TorvaSymbolTable, ATruncatedTableIsTheTableThatHeldThatMany)
{
    CTorvaSymbolTable whole;
    CTorvaSymbolTable part;
    int texts = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Pairs whose sub-names are texts of their own.
        const CStdString sub = CStdString(kTexts[(i + 3) % 8]).MakeLower();
        whole.FindOrAddSymbol(CStdString(kTexts[i]).MakeLower(), sub);
        if (i < 3)
        {
            part.FindOrAddSymbol(CStdString(kTexts[i]).MakeLower(), sub);
            // The pool size is taken after each of the first three pairs, so the value that
            // remains belongs to the third. The pairs m::a, b::q and z::c bring in six texts.
            texts = whole.GetPool().GetSize();
        }
    }
    // Entries and pool texts are cut separately, because their counts differ: 3 symbols, 6 texts.
    // The only text beyond those is "x", which the fourth pair a::x added.
    whole.Truncate(3, texts);
    EXPECT_EQ(SavedBytes(whole), SavedBytes(part));
    // An entry cut off is gone, and so are the texts only it named.
    EXPECT_EQ(whole.FindSymbol("c", "m"), -1);
    EXPECT_EQ(whole.FindNameId("x"), -1);
    // Both "c" and "m" are still in the pool through other symbols, yet the pair itself is gone
    // and gets the next id, 3.
    EXPECT_EQ(whole.FindOrAddSymbol("c", "m"), 3);
    EXPECT_EQ(whole.FindSymbol("z", "c"), 2);
}
