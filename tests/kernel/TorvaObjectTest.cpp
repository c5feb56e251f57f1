#include "model/kernel/TorvaHyperLink.h"
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaSymbol.h"
#include "model/kernel/TorvaUserList.h"
#include "model/kernel/TorvaValue.h"

#include "ModelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace modeltest;

namespace {

CTorvaObject Obj(int id, int kind = TORVA_KIND_DEFINITION, int sub = TORVA_SUB_DEFINITION, int model = -1)
{
    CTorvaObject o;
    o.SetObjectId(id);
    o.SetKind(kind);
    o.SetSubKind(sub);
    o.SetModelId(model);
    return o;
}

TEST(TorvaObject, NewObjectRecordLayout)
{
    const CTorvaObject o;
    EXPECT_FALSE(o.HasUplink());
    EXPECT_EQ(o.CountDirectReferences(), 0);
    std::string expected = Int32(0);
    for (int i = 0; i < 12; ++i)
        expected += Int32(-1);
    expected += Int32(0);                             // no sub-objects
    expected += Int32(0) + Int32(-1) + Int32(-1);     // empty uplink
    expected += Int32(0);                             // no downlinks
    EXPECT_EQ(SavedBytes(o), expected);
}

TEST(TorvaObject, RecordRoundTripKeepsEveryField)
{
    CTorvaObject a = Obj(4, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY, 9);
    a.SetParentId(1);
    a.SetExternalId(2);
    a.SetIdentifierId(3);
    a.SetLanguageId(12);
    a.SetSymbolId(5);
    a.SetValueId(6);
    a.SetUserId(7);
    a.SetTokenRange(8, 10);
    a.SetIncludeTreeNode(11);
    CTorvaObject child = Obj(20);
    a.AddSubObject(child, -1);
    CTorvaObject target = Obj(30, TORVA_KIND_DEFINITION, 0, 9);
    target.SetDeclaration(true);
    a.LinkTo(target);
    CTorvaObject other = Obj(31, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, 9);
    other.LinkTo(a);

    const std::string bytes = SavedBytes(a);
    // flags, twelve ids, one sub-object, uplink, one downlink
    std::string expected = Int32(a.GetFlags()) + Int32(4) + Int32(1) + Int32(2) + Int32(3) + Int32(12) + Int32(9) +
                           Int32(5) + Int32(6) + Int32(7) + Int32(8) + Int32(10) + Int32(11) + Int32(1) + Int32(20) +
                           Int32(target.GetFlags()) + Int32(9) + Int32(30) + Int32(1) + Int32(other.GetFlags()) +
                           Int32(9) + Int32(31);
    EXPECT_EQ(bytes, expected);

    CTorvaObject b = Obj(99);
    b.AddSubObject(child, -1);
    ASSERT_TRUE(RoundTrip(a, b));
    EXPECT_EQ(SavedBytes(b), bytes);

    // A cut record fails and keeps what was read.
    CTorvaObject c;
    EXPECT_FALSE(LoadBytes(bytes.substr(0, 4 * 4), c)); // flags and three ids
    EXPECT_EQ(c.GetObjectId(), 4);
    EXPECT_EQ(c.GetIdentifierId(), -1);
}

TEST(TorvaObject, SubObjectPositions)
{
    CTorvaObject p = Obj(0);
    CTorvaObject a = Obj(1), b = Obj(2), c = Obj(3), d = Obj(4), e = Obj(5);
    EXPECT_EQ(p.AddSubObject(a, -1), 0);
    p.AddSubObject(b, 1);   // position equal to the count appends
    p.AddSubObject(c, 17);  // beyond the count appends
    p.AddSubObject(d, 0);   // first
    p.AddSubObject(e, 2);
    EXPECT_EQ(Ids(p.GetSubObjects()), (std::vector<int>{4, 1, 5, 2, 3}));
    EXPECT_EQ(e.GetParentId(), 0);
    EXPECT_EQ(p.GetSubObject(-1), -1);
    EXPECT_EQ(p.GetSubObject(5), -1);
    EXPECT_EQ(p.FindSubObject(2), 3);
    EXPECT_EQ(p.FindSubObject(7), -1);

    p.RemoveSubObject(e);
    EXPECT_EQ(e.GetParentId(), -1);
    EXPECT_EQ(Ids(p.GetSubObjects()), (std::vector<int>{4, 1, 2, 3}));
    CTorvaObject stranger = Obj(8);
    stranger.SetParentId(0);
    p.RemoveSubObject(stranger); // not listed: only the parent id goes
    EXPECT_EQ(stranger.GetParentId(), -1);
    EXPECT_EQ(p.GetSubObjectCount(), 4);
}

// A list that names a child twice: the first entry is the one found and
// removed, wherever the last search ended (before, between or after the two
// entries), in a short list and in a long one, which counts its ids.
TEST(TorvaObject, TheFirstOfTwoEqualEntriesIsFoundAndRemoved)
{
    std::vector<CTorvaObject> objects;
    for (int id = 0; id < 200; ++id)
        objects.push_back(Obj(id));
    struct Case
    {
        const char* name;
        int searched; // the child searched first, where the next search starts; -1 none
    };
    // The later 3 is inserted last, so the search starts at it unless
    // another child is searched first.
    const Case cases[] = {
        {"start at the later 3", -1}, {"start between them", 4}, {"start before them", 1}, {"start behind them", 9}};
    for (const int filler : {0, 60})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (filler == 0 ? ", short list" : ", long list"));
            CTorvaObject p = Obj(199);
            // [1, 2, 3, 4, 3, 9] after and before as many other children.
            std::vector<int> plain;
            for (int i = 0; i < filler; ++i)
                plain.push_back(100 + i);
            for (int id : {1, 2, 3, 4, 9})
                plain.push_back(id);
            for (int i = 0; i < filler; ++i)
                plain.push_back(160 + i % 30);
            for (int id : plain)
                p.AddSubObject(objects[static_cast<size_t>(id)], -1);
            p.AddSubObject(objects[3], filler + 4);
            plain.insert(plain.begin() + filler + 4, 3);
            if (c.searched != -1)
            {
                const auto at = std::find(plain.begin(), plain.end(), c.searched);
                ASSERT_NE(at, plain.end());
                EXPECT_EQ(p.FindSubObject(c.searched), static_cast<int>(at - plain.begin()));
            }
            EXPECT_EQ(p.FindSubObject(3), filler + 2);
            EXPECT_EQ(p.FindSubObject(4), filler + 3);
            EXPECT_EQ(p.FindSubObject(3), filler + 2);
            EXPECT_EQ(p.FindSubObject(5), -1);

            p.RemoveSubObject(objects[3]);
            plain.erase(plain.begin() + filler + 2);
            EXPECT_EQ(Ids(p.GetSubObjects()), plain); // [1, 2, 4, 3, 9]
            EXPECT_EQ(p.FindSubObject(3), filler + 3);
            p.RemoveSubObject(objects[3]);
            plain.erase(plain.begin() + filler + 3);
            EXPECT_EQ(Ids(p.GetSubObjects()), plain);
            EXPECT_EQ(p.FindSubObject(3), -1);
        }
    }
}

// Lists of every length edited at random, many children listed more than
// once: every search finds the first entry, as in a plain copy of the list,
// through added, inserted, removed, exchanged and marked entries, a list set
// whole, a copy and a record loaded back.
TEST(TorvaObject, EverySearchFindsTheFirstEntryWhateverTheEdits)
{
    std::vector<CTorvaObject> objects;
    for (int id = 0; id < 120; ++id)
        objects.push_back(Obj(id));
    std::mt19937 random(75);
    CTorvaObject p = Obj(119);
    std::vector<int> plain;
    const auto expectSame = [&](const CTorvaObject& o, int step) {
        ASSERT_EQ(Ids(o.GetSubObjects()), plain) << "step " << step;
        for (int probe = 0; probe < 4; ++probe)
        {
            const int id = static_cast<int>(random() % 118);
            const auto at = std::find(plain.begin(), plain.end(), id);
            ASSERT_EQ(o.FindSubObject(id), at == plain.end() ? -1 : static_cast<int>(at - plain.begin()))
                << "step " << step << ", id " << id;
        }
    };
    for (int step = 0; step < 6000; ++step)
    {
        // Grow to about a hundred entries, then shrink to a few, again and
        // again, so the counts are made and dropped.
        const bool bGrowing = (step / 700) % 2 == 0;
        // Few ids while growing early, so that many are listed more than once.
        const int id = static_cast<int>(random() % (step % 3 == 0 ? 20 : 118));
        const auto n = plain.size();
        switch (random() % 8)
        {
        case 0:
        case 1:
        case 2:
            if (bGrowing)
            {
                const int at = static_cast<int>(random() % (n + 2)) - 1; // -1 appends
                p.AddSubObject(objects[static_cast<size_t>(id)], at);
                plain.insert(at < 0 ? plain.end() : plain.begin() + at, id);
                break;
            }
            [[fallthrough]];
        case 3:
        case 4:
        {
            const auto first = std::find(plain.begin(), plain.end(), id);
            p.RemoveSubObject(objects[static_cast<size_t>(id)]);
            if (first != plain.end())
                plain.erase(first);
            break;
        }
        case 5:
            if (n > 0)
            {
                const int at = static_cast<int>(random() % n);
                p.RemoveSubObjectAt(at);
                plain.erase(plain.begin() + at);
            }
            break;
        case 6:
            if (n > 1)
            {
                const int i = static_cast<int>(random() % n), j = static_cast<int>(random() % n);
                p.ExchangeSubObjectsAt(i, j);
                std::swap(plain[static_cast<size_t>(i)], plain[static_cast<size_t>(j)]);
            }
            break;
        default:
        {
            // Marked entries go, every one of them.
            std::vector<char> marked(120, 0);
            marked[static_cast<size_t>(id)] = 1;
            p.RemoveMarkedSubObjects(marked);
            plain.erase(std::remove(plain.begin(), plain.end(), id), plain.end());
            break;
        }
        }
        expectSame(p, step);
        if (step % 500 == 250)
        {
            const CTorvaObject copy(p);
            expectSame(copy, step);
            CTorvaObject loaded = Obj(0);
            ASSERT_TRUE(RoundTrip(p, loaded));
            expectSame(loaded, step);
            CTorvaObject set = Obj(1);
            set.SetSubObjects(p.GetSubObjects());
            expectSame(set, step);
        }
    }
}

TEST(TorvaObject, LinkAndUnlinkBothDirections)
{
    CTorvaObject a = Obj(1, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, 3);
    CTorvaObject b = Obj(2, TORVA_KIND_DEFINITION, 0, 3);
    CTorvaObject c = Obj(5, TORVA_KIND_DEFINITION, 0, 3);
    b.SetDeclaration(true);

    a.LinkTo(b);
    a.LinkTo(b); // again: still one back-link
    EXPECT_TRUE(a.IsLinkedReference());
    EXPECT_EQ(a.GetUplinkObjectId(), 2);
    EXPECT_EQ(a.GetUplink().GetFlags(), b.GetFlags());
    ASSERT_EQ(b.GetDownlinkCount(), 1);
    EXPECT_EQ(b.GetDownlinks()[0].GetObjectId(), 1);
    EXPECT_EQ(b.GetDownlinks()[0].GetModelId(), 3);

    // The object alone cannot reach an earlier, different target: B keeps
    // its back-link (the model's LinkObject removes it).
    a.LinkTo(c);
    EXPECT_EQ(b.GetDownlinkCount(), 1);
    EXPECT_EQ(c.GetDownlinkCount(), 1);

    a.UnlinkFrom(c);
    EXPECT_FALSE(a.HasUplink());
    EXPECT_EQ(c.GetDownlinkCount(), 0);

    // Back-links with model id -1 and with the own model id both count; one
    // from another model with the same object id stays.
    CStdArray<CTorvaHyperLink> links;
    links.Add(CTorvaHyperLink(7, 1, 0));
    links.Add(CTorvaHyperLink(-1, 1, 0));
    links.Add(CTorvaHyperLink(3, 1, 0));
    b.SetDownlinks(links);
    a.UnlinkFrom(b);
    a.UnlinkFrom(b);
    a.UnlinkFrom(b); // nothing left to remove: no change
    ASSERT_EQ(b.GetDownlinkCount(), 1);
    EXPECT_EQ(b.GetDownlinks()[0].GetModelId(), 7);
}

TEST(TorvaObject, DirectReferencesAndDownlinkLists)
{
    CTorvaObject decl = Obj(0);
    decl.SetDeclaration(true);
    CTorvaObject r1 = Obj(1, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE);
    CTorvaObject r2 = Obj(2, TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT);
    CTorvaObject r3 = Obj(3, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
    r1.LinkTo(decl);
    r2.LinkTo(decl);
    r3.LinkTo(decl);
    EXPECT_EQ(decl.GetDownlinkCount(), 3);
    EXPECT_EQ(decl.CountDirectReferences(), 2);

    CStdArray<int> ids;
    ids.Add(42);
    decl.GetDownlinkObjectIds(ids);
    EXPECT_EQ(Ids(ids), (std::vector<int>{1, 2, 3}));
    decl.GetDeclarationDownlinkIds(ids);
    EXPECT_EQ(Ids(ids), (std::vector<int>{1, 2, 3}));
    decl.GetConnectionDownlinkIds(ids); // not a connection
    EXPECT_TRUE(ids.IsEmpty());
}

TEST(TorvaObject, MarkUnusedKeepsIdsAndLists)
{
    CTorvaObject o = Obj(4, TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER);
    o.SetParentId(1);
    o.SetExternalId(2);
    o.SetIdentifierId(3);
    o.SetSymbolId(5);
    o.SetValueId(6);
    o.SetUserId(7);
    o.SetTokenRange(8, 9);
    o.SetIncludeTreeNode(10);
    o.SetErrorBit(TORVA_ERR_NO_SYMBOL, true);
    o.MarkUnused();
    EXPECT_EQ(o.GetFlags(), 1 << TORVA_BIT_UNUSED);
    EXPECT_EQ(o.GetExternalId(), -1);
    EXPECT_EQ(o.GetIdentifierId(), -1);
    EXPECT_EQ(o.GetTokenBegin(), -1);
    EXPECT_EQ(o.GetTokenEnd(), -1);
    EXPECT_EQ(o.GetIncludeTreeNode(), -1);
    EXPECT_EQ(o.GetParentId(), 1);
    EXPECT_EQ(o.GetSymbolId(), 5);
    EXPECT_EQ(o.GetValueId(), 6);
    EXPECT_EQ(o.GetUserId(), 7);
}

TEST(TorvaObject, NotationText)
{
    CTorvaObject scope = Obj(0);
    scope.SetSymbolId(1);
    scope.SetDeclaration(true);
    scope.SetScope(true);
    EXPECT_EQ(scope.GetNotationText("para", "X"), "#para:");

    CTorvaObject ref = Obj(1, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE);
    ref.SetSymbolId(2);
    EXPECT_EQ(ref.GetNotationText("ref", "WS-A"), "ref& <WS-A>");
    CTorvaObject ind = Obj(1, TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT);
    EXPECT_EQ(ind.GetNotationText("x", "V"), "<empty>&^ <V>");
    CTorvaObject arr = Obj(1, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
    arr.SetSymbolId(0);
    EXPECT_EQ(arr.GetNotationText("a", "V"), "a&[]");
    CTorvaObject valref = Obj(1, TORVA_KIND_REFERENCE, TORVA_SUB_VALUE_REFERENCE);
    valref.SetSymbolId(0);
    EXPECT_EQ(valref.GetNotationText("a", "V"), "a");
    CTorvaObject val = Obj(1, TORVA_KIND_VALUE, TORVA_SUB_VALUE);
    val.SetSymbolId(0);
    EXPECT_EQ(val.GetNotationText("lit", "12"), "lit=<12>");
    CTorvaObject id = Obj(1, TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER);
    id.SetSymbolId(0);
    EXPECT_EQ(id.GetNotationText("name", "A"), "name=!<A>");
    CTorvaObject con = Obj(1, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION);
    con.SetSymbolId(0);
    EXPECT_EQ(con.GetNotationText("call", "A"), "call+");
}

TEST(TorvaObject, PropertiesOfAReference)
{
    CTorvaObject ref = Obj(3, TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, 1);
    CTorvaObject decl = Obj(8, TORVA_KIND_DEFINITION, 0, 1);
    ref.LinkTo(decl);
    ref.SetErrorBit(TORVA_ERR_REF_EMPTY, true);
    ref.SetErrorBit(TORVA_ERR_INVALID_ID_VAL, true);
    CStdArray<CStdString> labels, values;
    ref.GetProperties(labels, values, "move");
    ASSERT_EQ(labels.GetSize(), 24);
    ASSERT_EQ(values.GetSize(), 24);
    EXPECT_EQ(labels[0], "Object type");
    EXPECT_EQ(values[0], "reference");
    EXPECT_EQ(values[8], "\"???\""); // no symbol id
    EXPECT_EQ(labels[14], "Uplink to");
    EXPECT_EQ(values[14], "8");
    EXPECT_EQ(values[15], "n.a.");
    EXPECT_EQ(values[16], "n.a.");
    EXPECT_EQ(labels[21], "Include tree node");
    EXPECT_EQ(labels[22], "- Object reference is empty");
    EXPECT_EQ(labels[23], "- Object is invalid identifier");
    EXPECT_EQ(values[23], "true");

    decl.SetSymbolId(4);
    decl.GetProperties(labels, values, "stat::move");
    ASSERT_EQ(labels.GetSize(), 22);
    EXPECT_EQ(values[8], "\"stat::move\"");
    EXPECT_EQ(values[14], "n.a.");
    EXPECT_EQ(values[15], "1");
    EXPECT_EQ(values[16], "0");
}

TEST(TorvaHyperLink, OrderEqualityAndRecord)
{
    const CTorvaHyperLink a(3, 7, 0x42), b(3, 7, 0), c(3, 9, 0), d(2, 100, 0), e(-1, 500, 0);
    EXPECT_TRUE(a == b); // flags do not take part
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(a > d);
    EXPECT_TRUE(e < d);
    EXPECT_EQ(CompareHyperLinks(a, c), -1);
    EXPECT_EQ(CompareHyperLinks(a, b), 0);
    EXPECT_EQ(CompareHyperLinks(&c, &a), 1);
    EXPECT_TRUE(CTorvaHyperLink(5, -1, 0).IsEmpty());
    EXPECT_EQ(SavedBytes(a), Int32(0x42) + Int32(3) + Int32(7));

    CTorvaHyperLink cut(1, 1, 1);
    EXPECT_FALSE(LoadBytes(Int32(0x42) + Int32(6), cut));
    EXPECT_EQ(cut.GetModelId(), 6); // what was read stays
    EXPECT_EQ(cut.GetObjectId(), -1);
    EXPECT_EQ(cut.GetFlags(), 0);
}

TEST(TorvaEntries, SymbolAndValueUsers)
{
    CTorvaSymbol s;
    s.Init(4, -1);
    s.idSymbol = 2;
    CTorvaObject o = Obj(7);
    s.AddUser(o);
    s.AddUser(o);
    EXPECT_EQ(Ids(s.aiUsers.ToArray()), (std::vector<int>{7, 7}));
    EXPECT_EQ(o.GetSymbolId(), 2);
    s.RemoveUser(o);
    EXPECT_EQ(Ids(s.aiUsers.ToArray()), (std::vector<int>{7}));
    EXPECT_EQ(o.GetSymbolId(), -1);
    s.RemoveUser(o); // carries no symbol: nothing
    EXPECT_EQ(s.GetUserCount(), 1);
    CTorvaObject none;
    s.AddUser(none); // id -1: nothing
    EXPECT_EQ(s.GetUserCount(), 1);
    EXPECT_EQ(s.GetUser(3), -1);

    CTorvaSymbol loaded;
    ASSERT_TRUE(RoundTrip(s, loaded));
    EXPECT_EQ(loaded.idSpare, -1);
    EXPECT_EQ(loaded.idName, 4);
    EXPECT_EQ(loaded.idSubname, -1);
    EXPECT_EQ(Ids(loaded.aiUsers.ToArray()), (std::vector<int>{7}));

    CTorvaValue v;
    v.Init(3);
    CTorvaObject w = Obj(9, TORVA_KIND_VALUE, TORVA_SUB_VALUE);
    w.SetErrorBit(TORVA_ERR_VAL_EMPTY, true);
    v.AddUser(w);
    EXPECT_EQ(w.GetValueId(), 3);
    EXPECT_TRUE(w.HasNoError());
    EXPECT_EQ(SavedBytes(v), std::string(1, '\0') + Int32(3) + Int32(-1) + Int32(1) + Int32(9));
}

// Users taken out in any order leave the others in the order they came,
// whatever the list keeps free at its front, and the stored list holds the
// users only.
TEST(TorvaEntries, UsersTakenOutLeaveTheOthersInTheirOrder)
{
    const int n = 200;
    struct SCase
    {
        const char* what;
        std::vector<int> removed;
    };
    std::vector<int> frontToBack, backToFront, everyThird, firstHalf;
    for (int i = 0; i < n; ++i)
    {
        frontToBack.push_back(i);
        backToFront.push_back(n - 1 - i);
        if (i % 3 == 0)
            everyThird.push_back(i);
        if (i < n / 2 + 7)
            firstHalf.push_back(i);
    }
    const SCase cases[] = {
        {"front to back", frontToBack},
        {"back to front", backToFront},
        {"every third", everyThird},
        {"past the middle", firstHalf},
        {"not a user, then a middle one", {n + 5, n / 2}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTorvaSymbol s;
        s.Init(1, -1);
        s.idSymbol = 0;
        std::vector<CTorvaObject> objects;
        for (int i = 0; i < n; ++i)
            objects.push_back(Obj(i));
        for (CTorvaObject& o : objects)
            s.AddUser(o);
        std::vector<int> left;
        std::vector<bool> gone(n, false);
        for (int id : c.removed)
        {
            if (id < n)
            {
                s.RemoveUser(objects[static_cast<size_t>(id)]);
                gone[static_cast<size_t>(id)] = true;
            }
            else
            {
                s.aiUsers.RemoveFirst(id);
            }
        }
        for (int i = 0; i < n; ++i)
        {
            if (!gone[static_cast<size_t>(i)])
                left.push_back(i);
        }
        EXPECT_EQ(Ids(s.aiUsers.ToArray()), left);
        EXPECT_EQ(std::vector<int>(s.aiUsers.begin(), s.aiUsers.end()), left);
        ASSERT_EQ(s.GetUserCount(), static_cast<int>(left.size()));
        EXPECT_EQ(s.GetUser(0), left.empty() ? -1 : left.front());
        CTorvaSymbol loaded;
        ASSERT_TRUE(RoundTrip(s, loaded));
        EXPECT_EQ(Ids(loaded.aiUsers.ToArray()), left);
        // An edit in place sees the same users.
        EXPECT_EQ(Ids(s.aiUsers.Array()), left);
        s.AddUser(objects[0]);
        EXPECT_EQ(s.GetUser(s.GetUserCount() - 1), 0);
    }
}

// Taking out a user takes out its first occurrence, whether the ids came in
// ascending order (with repeats), in mixed order, or were edited in place;
// lists long enough for the search's blocks of sixteen, with the id at and
// around a block's edges.
TEST(TorvaEntries, TakingOutAUserTakesItsFirstOccurrence)
{
    std::vector<int> ascending, mixed, repeats;
    for (int i = 0; i < 70; ++i)
    {
        ascending.push_back(i * 2);
        mixed.push_back((i * 37) % 70);
        repeats.push_back(i / 3);
    }
    mixed.push_back(mixed[20]); // an id twice, the first within the second block
    struct SCase
    {
        const char* what;
        std::vector<int> users;
        std::vector<int> removed;
        bool bEditInPlace = false;
        int nAddedLast = -1; // an id added after the others, or -1
    };
    const SCase cases[] = {
        {"ascending", ascending, {0, 30, 32, 34, 138, 7, 64}},
        {"ascending with repeats", repeats, {5, 5, 0, 22, 23, 16, 99}},
        {"mixed", mixed, {mixed[20], mixed[15], mixed[16], mixed[17], mixed[69], 500, mixed[20]}},
        {"ascending, then one out of order", ascending, {2, 40, 40}, false, 40},
        {"edited in place into mixed order", ascending, {0, 2, 100, 64}, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTorvaUserList list;
        std::vector<int> expected = c.users;
        for (int id : c.users)
            list.Add(id);
        if (c.nAddedLast != -1)
        {
            list.Add(c.nAddedLast);
            expected.push_back(c.nAddedLast);
        }
        if (c.bEditInPlace)
        {
            // Reversed in place: the list must not take it for ascending.
            CStdArray<int>& array = list.Array();
            std::reverse(array.GetData(), array.GetData() + array.GetSize());
            std::reverse(expected.begin(), expected.end());
        }
        for (int id : c.removed)
        {
            list.RemoveFirst(id);
            const auto it = std::find(expected.begin(), expected.end(), id);
            if (it != expected.end())
                expected.erase(it);
            ASSERT_EQ(std::vector<int>(list.begin(), list.end()), expected) << "after taking out " << id;
        }
        // Added again after the removals, an id is found where it now stands.
        list.Add(c.users.front());
        expected.push_back(c.users.front());
        list.RemoveFirst(c.users.front());
        expected.erase(std::find(expected.begin(), expected.end(), c.users.front()));
        EXPECT_EQ(std::vector<int>(list.begin(), list.end()), expected);
    }
}

} // namespace
