/*
 * Damages small models by hand and at random, then compares what the consistency checks report
 * with the findings that damage should give. The handmade cases start from a fresh SSampleModel,
 * change it mostly through setters that leave the other side of a relation as it was, and as a
 * rule compare whole lists of findings, so text and order both count. The random test holds the
 * quick proof against the full checks, called one by one. The last test fixes the layout of the
 * report and its copy on disk.
 */
#include "model/kernel/TorvaModel.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

#include <random>

using namespace modeltest;

namespace {

using VM = CVocabularyModel;
using Findings = std::vector<std::string>;

// As the tests below show, the sample's program holds p1 and p2, p1 lists s2, p2 lists s3, and r1
// is linked to data. AllFindings puts "F " before a fatal finding; id -1 stands where there is no
// object to name, as in a model without a root.
TEST(TorvaModelCheck, ACorrectModelHasNoFinding)
{
    SSampleModel s;
    EXPECT_TRUE(AllFindings(s.model).empty());
    EXPECT_TRUE(s.model.HasNoFatalFinding());
    CTorvaModel empty;
    EXPECT_EQ(AllFindings(empty), (Findings{"F -1: Model has no root."}));
}

// Symbol -1 breaks two rules at once, so the same id comes back twice, once per message. Neither
// finding is fatal, so both IsConsistentIds and IsConsistent still answer true although the list
// of ids is not empty.
TEST(TorvaModelCheck, ObjectWithoutSymbolIsNotFatal)
{
    SSampleModel s;
    const int blank = s.model.CreateDefinition(s.p1, -1);
    CStdArray<int> ids;
    EXPECT_TRUE(s.model.IsConsistentIds(ids));
    EXPECT_EQ(
        AllFindings(s.model),
        (Findings{
            CStdString::StdFormat("%d: Object %d has no symbol.", blank, blank).Str(),
            CStdString::StdFormat("%d: Symbol '' (-1) does not know it is used by object '%d'.", blank, blank).Str()}));
    EXPECT_EQ(Ids(ids), (std::vector<int>{blank, blank}));
    EXPECT_TRUE(s.model.IsConsistent(ids));
}

TEST(TorvaModelCheck, TreeFindings)
{
    {
        SSampleModel s;
        CTorvaModel& m = s.model;
        // Only the child's side changes. The break is reported once, at the parent that still
        // lists the child; s2 gets no "who disagrees" finding of its own, unlike s3 in the next
        // block, which no object lists.
        m.GetObject(s.s2).SetParentId(s.p2); // p1 still lists it, p2 does not
        EXPECT_EQ(FatalFindings(m),
                  (Findings{CStdString::StdFormat("%d: Asymmetrical parent-child relationship. Child %d has base %d.",
                                                  s.p1, s.s2, s.p2)
                                .Str()}));
        // Listed twice under its own parent: counted twice, no finding.
        m.GetObject(s.s2).SetParentId(s.p1);
        CStdArray<int> twice(m.GetObjectConst(s.p1).GetSubObjects());
        twice.Add(s.s2);
        m.GetObject(s.p1).SetSubObjects(twice);
        EXPECT_TRUE(FatalFindings(m).empty());
    }
    {
        SSampleModel s;
        CTorvaModel& m = s.model;
        m.GetObject(s.p2).RemoveSubObject(m.GetObject(s.s3));
        // Set after the removal, so that s3 claims p2 whatever the removal did to its parent id.
        m.GetObject(s.s3).SetParentId(s.p2);
        EXPECT_EQ(FatalFindings(m),
                  (Findings{CStdString::StdFormat("%d: Object claims parent %d, who disagrees.", s.s3, s.p2).Str()}));
    }
    {
        // Two objects that are each other's parent.
        SSampleModel s;
        CTorvaModel& m = s.model;
        // p2 leaves the program and goes below its own child s3. Parent ids and child lists agree
        // on both sides, so the ancestor findings, one for each object in the ring, are the only
        // two.
        m.GetObject(s.program).RemoveSubObject(m.GetObject(s.p2));
        m.GetObject(s.p2).SetParentId(s.s3);
        m.GetObject(s.s3).AddSubObject(m.GetObject(s.p2), -1);
        const Findings f = FatalFindings(m);
        EXPECT_NE(std::find(f.begin(), f.end(), CStdString::StdFormat("%d: Object is its own ancestor.", s.p2).Str()),
                  f.end());
        EXPECT_NE(std::find(f.begin(), f.end(), CStdString::StdFormat("%d: Object is its own ancestor.", s.s3).Str()),
                  f.end());
        EXPECT_EQ(f.size(), 2u);
        // The walks stay bounded.
        CStdString dump;
        // The store has to exist before the dump, which must end despite the ring and leave at
        // least one level 4 entry in it.
        CTestStore store;
        m.DumpTree(dump, s.p2, -1);
        EXPECT_GE(store.GetLevelCount(4), 1);
        EXPECT_LE(m.GetHeight(s.p2), m.GetObjectCount() + 1);
    }
    {
        SSampleModel s;
        CTorvaModel& m = s.model;
        m.GetObject(s.s1).SetErrorBit(TORVA_ERR_REF_EMPTY, true);
        // Created under p1 and then detached, this object has no parent but is not the model's
        // root. That alone gives two findings: it thinks it is root, and it claims parent -1.
        const int second = m.CreateDefinition(s.p1, VM::SYM_STAT);
        m.DetachObject(second);
        m.GetObject(s.s2).SetUnused(true); // a damaged slot still listed by p1
        EXPECT_EQ(FatalFindings(m),
                  (Findings{CStdString::StdFormat("%d: Object has unused child: %d", s.p1, s.s2).Str(),
                            CStdString::StdFormat("%d: Object has error-bit set.", s.s1).Str(),
                            CStdString::StdFormat("%d: Object incorrectly thinks it is root.", second).Str(),
                            CStdString::StdFormat("%d: Object claims parent -1, who disagrees.", second).Str()}));
    }
    {
        // A deleted root slot with no other parentless object.
        SSampleModel s;
        CTorvaModel& m = s.model;
        m.GetObject(s.program).SetUnused(true);
        Findings f = FatalFindings(m);
        // The lambda holds f by reference, so after f is assigned again below it searches the
        // second run's findings.
        const auto has = [&](const char* text) { return std::find(f.begin(), f.end(), text) != f.end(); };
        EXPECT_TRUE(has("0: Model root doesn't know it is root."));
        EXPECT_FALSE(has("0: Model root is unused."));
        EXPECT_TRUE(has("1: Object has unused parent: 0"));
        // With a parentless object the root is found unused instead.
        m.GetObject(s.p1).SetParentId(-1);
        m.GetObject(s.program).RemoveSubObject(m.GetObject(s.p1));
        f = FatalFindings(m);
        EXPECT_TRUE(has("0: Model root is unused."));
        EXPECT_FALSE(has("0: Model root doesn't know it is root."));
    }
}

TEST(TorvaModelCheck, LinkFindings)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // A connection may have both an uplink and downlinks.
    const int con = m.CreateObject(s.s2, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, VM::SYM_REF, -1, -1, -1);
    // The chain is user to con to data, which gives con one uplink and one downlink.
    const int user = m.CreateReference(s.s3, "X", VM::SYM_REF);
    m.LinkObject(con, s.data);
    m.LinkObject(user, con);
    EXPECT_TRUE(FatalFindings(m).empty());
    // A reference may not.
    m.LinkObject(user, s.r1);
    EXPECT_EQ(FatalFindings(m),
              (Findings{CStdString::StdFormat("%d: Object has both uplink and (1) downlinks.", s.r1).Str()}));
    m.LinkObject(user, s.data);

    // Target without back-link; back-link without uplink; duplicates.
    m.GetObject(s.data).SetDownlinks(CStdArray<CTorvaHyperLink>());
    // This list replaces the one that held con and user, whose uplinks to data remain. Expected
    // are therefore r1 as a duplicate, s1 as a downlink without an uplink, and con and user as
    // uplinks without a back-link. The second s1 is no duplicate, since it belongs to model 9.
    CStdArray<CTorvaHyperLink> links;
    links.Add(CTorvaHyperLink(-1, s.r1, 0));
    links.Add(CTorvaHyperLink(-1, s.s1, 0));
    links.Add(CTorvaHyperLink(-1, s.r1, 0));
    links.Add(CTorvaHyperLink(9, s.s1, 0)); // another model's: not looked at
    m.GetObject(s.data).SetDownlinks(links);
    EXPECT_EQ(FatalFindings(m),
              (Findings{CStdString::StdFormat("%d: Object has duplicate downlinks to object %d.", s.data, s.r1).Str(),
                        CStdString::StdFormat("%d: Object has asymmetric downlink to %d", s.data, s.s1).Str(),
                        CStdString::StdFormat("%d: Object has asymmetric uplink to %d", con, s.data).Str(),
                        CStdString::StdFormat("%d: Object has asymmetric uplink to %d", user, s.data).Str()}));

    SSampleModel t;
    t.model.GetObject(t.s3).SetUnused(true);
    // Taking the unused s3 off its parent's list keeps tree findings out, so that only link
    // findings remain.
    t.model.GetObject(t.p2).RemoveSubObject(t.model.GetObject(t.s3));
    t.model.GetObject(t.r1).SetUplink(CTorvaHyperLink(-1, t.s3, 0));
    CStdArray<CTorvaHyperLink> back;
    // r1 now points to s3, so data's downlink to it is asymmetric, while the one to s3 meets an
    // unused object.
    back.Add(CTorvaHyperLink(-1, t.r1, 0));
    back.Add(CTorvaHyperLink(-1, t.s3, 0));
    t.model.GetObject(t.data).SetDownlinks(back);
    EXPECT_EQ(FatalFindings(t.model),
              (Findings{CStdString::StdFormat("%d: Object has uplink to unused object %d", t.r1, t.s3).Str(),
                        CStdString::StdFormat("%d: Object has asymmetric downlink to %d", t.data, t.r1).Str(),
                        CStdString::StdFormat("%d: Object has downlink to unused object %d", t.data, t.s3).Str()}));
}

TEST(TorvaModelCheck, SymbolUseFindings)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    CTorvaSymbol& entry = m.GetSymbolTable().GetSymbol(VM::SYM_PARA);
    // p1 is in the use-list once already, so two more entries make the 3 of the message. s3 uses
    // symbol 2, so its entry here is a false one.
    entry.aiUsers.Add(s.p1);
    entry.aiUsers.Add(s.p1);
    entry.aiUsers.Add(s.s3);
    const int bad = m.GetSymbolTable().FindOrAddSymbol("Bad", "");
    // SetObjectSymbol keeps the use-lists in step: s2 gives no use finding, and only the capital B
    // in the new symbol's text is reported, with id -1 because it concerns no object.
    m.GetSymbolTable().SetObjectSymbol(m.GetObject(s.s2), bad);
    // The raw setter leaves both lists alone, so one change gives two findings: REF still names
    // r1, and LIT does not.
    m.GetObject(s.r1).SetSymbolId(VM::SYM_LIT); // not in LIT's list, still in REF's
    CStdArray<int> ids;
    EXPECT_TRUE(m.IsConsistentIds(ids)); // nothing fatal
    EXPECT_EQ(
        AllFindings(m),
        (Findings{
            CStdString::StdFormat("%d: Object %d occurs 3 times in use-list for symbol 'para' (1)", s.p1, s.p1).Str(),
            CStdString::StdFormat("%d: Symbol 'para' (1) thinks it is used by object '%d' which thinks it "
                                  "uses 'stat::move' (2).",
                                  s.s3, s.s3)
                .Str(),
            CStdString::StdFormat("%d: Symbol 'ref' (4) thinks it is used by object '%d' which thinks it uses "
                                  "'lit::string' (5).",
                                  s.r1, s.r1)
                .Str(),
            "-1: Symbol contains deprecated character 'B' (0x42): 'Bad'",
            CStdString::StdFormat("%d: Symbol 'lit::string' (5) does not know it is used by object '%d'.", s.r1, s.r1)
                .Str(),
        }));
}

// The full checks' findings, called one by one (IsConsistent would take
// the quick proof's word).
Findings FullFindings(CTorvaModel& m)
{
    // Each check adds to the same arrays, and ids[i] belongs to messages[i]. The fatal marks are
    // left out of the result, so an empty result means no finding of either sort.
    CTorvaModel::CBoolArray fatal;
    CTorvaModel::CIntArray ids;
    CTorvaModel::CStringArray messages;
    m.CheckTree(fatal, ids, messages);
    m.CheckLinks(fatal, ids, messages);
    m.CheckSymbolUse(fatal, ids, messages);
    m.CheckScratchObject(fatal, ids, messages);
    Findings out;
    for (int i = 0; i < messages.GetSize(); ++i)
        out.push_back(CStdString::StdFormat("%d: %s", ids[i], messages[i].GetString()).Str());
    return out;
}

// A random sound model: paragraphs of statements under a program,
// declarations, references linked to them and connections between.
void BuildRandomModel(CVocabularyModel& m, std::mt19937& random)
{
    m.Init("C:\\src\\random.cbl");
    const int program = m.CreateScope(-1, VM::SYM_PROGRAM);
    // Only the program, paragraphs and statements become parents; declarations go straight under
    // the program.
    std::vector<int> parents{program};
    std::vector<int> declarations;
    // References may link to declarations or connections, but connections link to declarations
    // only. A chain is thus at most reference, connection, declaration, and no ring of links can
    // arise.
    std::vector<int> linkables;
    const int count = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i)
    {
        const int parent = parents[random() % parents.size()];
        switch (random() % 5)
        {
        case 0:
            parents.push_back(m.CreateDefinition(parent, VM::SYM_PARA));
            break;
        case 1:
            declarations.push_back(m.CreateDeclaration(program, VM::SYM_DATA));
            linkables.push_back(declarations.back());
            break;
        case 2:
        {
            const int ref = m.CreateReference(parent, "X", VM::SYM_REF);
            if (!linkables.empty())
                m.LinkObject(ref, linkables[random() % linkables.size()]);
            break;
        }
        case 3:
            // Without a declaration there is nothing to link to, and this step adds no object. A
            // model may therefore hold fewer objects than steps, down to the program alone.
            if (!declarations.empty())
            {
                const int con =
                    m.CreateObject(parent, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, VM::SYM_REF, -1, -1, -1);
                m.LinkObject(con, declarations[random() % declarations.size()]);
                linkables.push_back(con);
            }
            break;
        default:
            parents.push_back(m.CreateDefinition(parent, VM::SYM_STAT));
            break;
        }
    }
}

// One damage of the kind a faulty rule could do, through the raw setters
// that keep nothing in step.
void DamageRandomly(CVocabularyModel& m, std::mt19937& random)
{
    // At least 1, since the program exists; the remainders below depend on that.
    const int n = m.GetObjectCount();
    // With n = 10 the remainder runs from 0 to 11 and the result from -1 to 10: no object, each
    // valid id, and one id past the end.
    const auto any = [&] { return static_cast<int>(random() % (n + 2)) - 1; }; // -1 .. n
    CTorvaObject& o = m.GetObject(static_cast<int>(random() % n));
    switch (random() % 12)
    {
    case 0:
        o.SetParentId(any());
        break;
    case 1:
    {
        // The list is changed as a copy and set back; the child's parent id is not touched.
        CStdArray<int> children(o.GetSubObjects());
        children.Add(any());
        o.SetSubObjects(children);
        break;
    }
    case 2:
    {
        CStdArray<int> children(o.GetSubObjects());
        // An empty list must be skipped, as a remainder by size 0 is undefined.
        if (!children.IsEmpty())
            children.RemoveAt(static_cast<int>(random() % children.GetSize()));
        o.SetSubObjects(children);
        break;
    }
    case 3:
        o.SetUnused(true);
        break;
    case 4:
        o.SetErrorBit(TORVA_ERR_REF_EMPTY, true);
        break;
    case 5:
        // One time in four the uplink is cleared. Otherwise one in three links goes to model 9 and
        // the rest to this model, -1, and the target's downlinks stay as they were.
        o.SetUplink(random() % 4 == 0 ? CTorvaHyperLink() : CTorvaHyperLink(random() % 3 == 0 ? 9 : -1, any(), 0));
        break;
    case 6:
    {
        CStdArray<CTorvaHyperLink> links(o.GetDownlinks());
        // About half the time an existing link is doubled, to give the duplicate finding; an empty
        // list always gets a new link instead.
        if (!links.IsEmpty() && random() % 2 == 0)
            links.Add(links[static_cast<int>(random() % links.GetSize())]);
        else
            links.Add(CTorvaHyperLink(random() % 3 == 0 ? 9 : -1, any(), 0));
        o.SetDownlinks(links);
        break;
    }
    case 7:
    {
        CStdArray<CTorvaHyperLink> links(o.GetDownlinks());
        if (!links.IsEmpty())
            links.RemoveAt(static_cast<int>(random() % links.GetSize()));
        o.SetDownlinks(links);
        break;
    }
    case 8:
        // Gives an id from -1 to 7 without moving the object between use-lists.
        o.SetSymbolId(static_cast<int>(random() % 9) - 1);
        break;
    case 9:
        m.GetSymbolTable().GetSymbol(static_cast<int>(random() % 7)).aiUsers.Add(any());
        break;
    case 10:
        m.DetachObject(static_cast<int>(random() % n));
        break;
    default:
        // Flips one of the bits 0 to 10, so a flag that was set is cleared and one that was clear
        // is set.
        o.SetFlags(o.GetFlags() ^ (1 << (random() % 11)));
        break;
    }
}

// The quick proof never vouches for a model the full checks find anything
// in, and vouches for every sound model.
TEST(TorvaModelCheck, TheQuickProofAgreesWithTheFullChecks)
{
    // The fixed seed makes the generator give the same numbers on each run, and SCOPED_TRACE names
    // the round that failed.
    std::mt19937 random(20261217);
    int vouched = 0;
    int refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        SCOPED_TRACE(round);
        CVocabularyModel m;
        BuildRandomModel(m, random);
        // The starting model must pass both ways; otherwise a later finding could not be put down
        // to the damage.
        ASSERT_TRUE(FullFindings(m).empty());
        ASSERT_TRUE(m.IsPlainlyConsistent());
        const int damages = 1 + static_cast<int>(random() % 3);
        for (int d = 0; d < damages; ++d)
            DamageRandomly(m, random);
        const Findings full = FullFindings(m);
        // Only a vouching is held against the findings, because it must never hide one. A refusal
        // is just counted, as IsConsistent then still has the full checks to go by.
        if (m.IsPlainlyConsistent())
        {
            ++vouched;
            ASSERT_TRUE(full.empty()) << full.front();
        }
        else
        {
            ++refused;
        }
        // Whatever the proof says, IsConsistent gives the full checks' word.
        EXPECT_EQ(AllFindings(m).size(), full.size());
    }
    // Both answers occur: damage that changes nothing the checks see (a
    // flag bit, another model's link) and damage they find.
    EXPECT_GT(vouched, 100);
    // The two counts add up to 4000. Without these bounds, a proof that refused each damaged model
    // would pass the loop.
    EXPECT_GT(refused, 1000);
}

TEST(TorvaModelCheck, ReportLayout)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    // A sound model's report has no heading for findings and opens with the tree itself.
    const CStdString clean = m.CheckConsistency(-1);
    EXPECT_TRUE(clean.StartsWith("program:")); // the tree dump first
    EXPECT_NE(clean.FindString("\nInclude tree:\n\nSymbol table:\n00000 = program"), -1);
    EXPECT_NE(clean.FindString("\nValue table:\n00000 = <empty> []\n00001 = WS-A ["), -1);

    // Detaching p2 keeps s3 below it, so the report prints both as a separate tree. p2 appears
    // under two headings, as an object without a base and as one whose base denies it.
    m.DetachObject(s.p2);
    const CStdString report = m.CheckConsistency(-1);
    EXPECT_TRUE(report.StartsWith(
        CStdString::StdFormat("Model is inconsistent:\n%d: FATAL: Object incorrectly thinks it is root.\n", s.p2)));
    EXPECT_NE(report.FindString(CStdString::StdFormat(
                  "\nDisconnected tree: has no base object:\n   para (obj = %d, base = -1, ext = -1, sym = 1)\n"
                  "   stat::move (obj = %d, base = %d, ext = -1, sym = 2)\n"
                  "\nDisconnected tree: base object denies being parent:\n   para (obj = %d",
                  s.p2, s.s3, s.p2, s.p2)),
              -1);

    TempDir dir;
    const CStdString path = dir.File("report.txt");
    // The path is passed as a format and its arguments. The file must match the returned report
    // byte for byte.
    ASSERT_TRUE(m.WriteReportFile("%s", path.GetString()));
    EXPECT_EQ(ReadBytes(path), report.Str());
    // Missing directories are not created; the call returns false.
    EXPECT_FALSE(m.WriteReportFile("%s/missing/dir/report.txt", dir.File("none").GetString()));
}

} // namespace
