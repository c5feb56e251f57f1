// Object patterns against objects and linker-view nodes.
#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaObject.h"

#include <gtest/gtest.h>

namespace {

// The sub-kind is derived from the kind, so the two agree: a reference kind gives the reference
// sub-kind, anything else the definition one. Model id 2 is fixed because the byObject pattern
// asks for it.
CTorvaObject Object(int id, int kind, int symbol)
{
    CTorvaObject o;
    o.SetObjectId(id);
    o.SetKind(kind);
    o.SetSubKind(kind == TORVA_KIND_REFERENCE ? TORVA_SUB_REFERENCE : TORVA_SUB_DEFINITION);
    o.SetSymbolId(symbol);
    o.SetModelId(2);
    return o;
}

} // namespace

TEST(ObjectPattern, MatchesObjectsAndNodesOnTheSameAttributes)
{
    CTorvaLinkerView view;
    view.Init();
    const CTorvaObject ref5 = Object(6, TORVA_KIND_REFERENCE, 5);
    const CTorvaObject ref4 = Object(7, TORVA_KIND_REFERENCE, 4);
    const CTorvaObject def5 = Object(4, TORVA_KIND_DEFINITION, 5);
    const int nRef5 = view.AddNode(0, ref5);
    const int nRef4 = view.AddNode(0, ref4);
    const int nDef5 = view.AddNode(0, def5);

    // A pattern without conditions accepts everything, including node 0, under which the three
    // objects were added.
    CTorvaCompareSpec any;
    for (const CTorvaObject* o : {&ref5, &ref4, &def5})
        EXPECT_TRUE(any.Matches(*o));
    for (int n : {0, nRef5, nRef4, nDef5})
        EXPECT_TRUE(view.GetNodeConst(n).Matches(any));

    CTorvaCompareSpec refs;
    // Both conditions must hold: ref4 fails on the symbol alone and def5 on the kind alone.
    refs.SetEqual(TORVA_ATTR_SYMBOL_ID, 5).SetEqual(TORVA_ATTR_KIND, TORVA_KIND_REFERENCE);
    EXPECT_TRUE(refs.Matches(ref5));
    EXPECT_FALSE(refs.Matches(ref4));
    EXPECT_FALSE(refs.Matches(def5));
    EXPECT_TRUE(view.GetNodeConst(nRef5).Matches(refs));
    EXPECT_FALSE(view.GetNodeConst(nRef4).Matches(refs));
    EXPECT_FALSE(view.GetNodeConst(nDef5).Matches(refs));

    // Node attributes: object id, language, model, symbol and value.
    CTorvaCompareSpec byObject;
    // The mask 2 is 10b, so 6 and 7 pass, while 8 = 1000b lacks that bit although its model fits.
    byObject.SetBitSet(TORVA_ATTR_OBJECT_ID, 2).SetEqual(TORVA_ATTR_MODEL_ID, 2);
    EXPECT_TRUE(byObject.Matches(ref5)); // 6 = 110b
    EXPECT_FALSE(byObject.Matches(Object(8, TORVA_KIND_REFERENCE, 5)));
    EXPECT_TRUE(view.GetNodeConst(nRef4).Matches(byObject)); // 7 = 111b
    EXPECT_FALSE(view.GetNode(0).Matches(byObject));

    // Attributes 28 to 30 do not exist; the parent is no node attribute.
    CTorvaCompareSpec ignored;
    // The condition on 29 is dropped when set, which leaves only the parent condition. A node
    // skips it and matches; an object does compare its parent, which is not 99, and fails.
    ignored.SetCondition(29, TORVA_CMP_EQUAL, 12345).SetEqual(TORVA_ATTR_PARENT_ID, 99);
    EXPECT_EQ(ignored.GetOperator(29), TORVA_CMP_ANY);
    EXPECT_TRUE(view.GetNodeConst(nRef5).Matches(ignored));
    EXPECT_FALSE(ignored.Matches(ref5));

    CTorvaCompareSpec noUplink;
    noUplink.SetNone(TORVA_ATTR_UPLINK_MODEL_ID);
    EXPECT_TRUE(noUplink.Matches(ref5));
    CTorvaObject linked = ref5;
    linked.SetUplink(CTorvaHyperLink(3, 1, 0));
    EXPECT_FALSE(noUplink.Matches(linked));
}
