// The language model base: its model file, copies, the views it builds,
// the data layout, nesting by level, the structure text and the hooks.
#include "LangTestUtil.h"

#include "model/lang/LangLanguage.h"
#include "model/lang/LangNode.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include <sys/resource.h>

using namespace langtest;
using M = CTestLangModel;

namespace {

// program (0, scope)
//   para (1)
//     move (2): ref A (3), ref B (4)
//   data A (5, declaration) with identifier (6)
//   data B (7, declaration) with identifier (8)
struct SMoveModel
{
    M model;
    int program, para, move, refA, refB, dataA, dataB;
    SMoveModel()
    {
        model.Init("C:\\src\\prog.cbl");
        program = model.CreateScope(-1, M::SYM_PROGRAM);
        para = model.CreateDefinition(program, M::SYM_PARA);
        move = model.CreateDefinition(para, M::SYM_MOVE);
        refA = model.CreateReference(move, "A", M::SYM_REF);
        refB = model.CreateReference(move, "B", M::SYM_REF);
        dataA = model.CreateDeclaration(program, M::SYM_DATA);
        model.CreateIdentifier(dataA, "A", M::SYM_NAME);
        dataB = model.CreateDeclaration(program, M::SYM_DATA);
        model.CreateIdentifier(dataB, "B", M::SYM_NAME);
        model.LinkObject(refA, dataA);
        model.LinkObject(refB, dataB);
    }
};

std::string FileBytes(CStdSerializableObject& object)
{
    TempDir dir;
    const CStdString path = dir.File("m.mod");
    CStdSerializer out;
    EXPECT_TRUE(out.Save(object, path)) << out.GetError().Str();
    return migrix_test::ReadBytes(path);
}

std::string KernelBody(const CTorvaModel& model)
{
    TempDir dir;
    const CStdString path = dir.File("body.bin");
    CStdSerializer out;
    EXPECT_TRUE(out.Open(path, true));
    EXPECT_TRUE(model.SaveBody(out));
    EXPECT_TRUE(out.Close());
    return migrix_test::ReadBytes(path);
}

} // namespace

TEST(LangModel, ModelFileIsTheHeaderThenFiveParts)
{
    SMoveModel s;
    s.model.UpdateViews();
    s.model.AddComment(s.dataA, "* the a field", LANG_COMMENT_BEFORE_SINGLE);
    ASSERT_FALSE(s.model.GetDataTransfers().IsEmpty());

    const std::string bytes = FileBytes(s.model);
    const std::string expected = Int32(9) + "LangModel" + Int32(20101203) + KernelBody(s.model) +
                                 SavedBytes(s.model.GetCommentView()) + SavedBytes(s.model.GetCodeView()) +
                                 SavedBytes(s.model.GetDataView()) + SavedBytes(s.model.GetSeqList());
    EXPECT_EQ(bytes, expected);

    TempDir dir;
    const CStdString path = dir.File("prog.mod");
    CStdSerializer out;
    ASSERT_TRUE(out.Save(s.model, path));
    M loaded;
    CStdSerializer in;
    ASSERT_TRUE(in.Load(loaded, path)) << in.GetError().Str();
    EXPECT_EQ(loaded.GetObjectCount(), s.model.GetObjectCount());
    EXPECT_EQ(loaded.GetCodeView().GetStatementCount(), s.model.GetCodeView().GetStatementCount());
    EXPECT_EQ(loaded.GetDataView().GetCarrierCount(), 3);
    EXPECT_EQ(loaded.GetSeqList().GetCount(), s.model.GetSeqList().GetCount());
    EXPECT_EQ(Strings(loaded.GetCommentView().FindComment(s.dataA)), (std::vector<std::string>{"0:* the a field"}));
    // The transfers are derived data and not stored.
    EXPECT_TRUE(loaded.GetDataTransfers().IsEmpty());

    // A file cut inside the sequence list fails to load and leaves nothing
    // of it behind.
    migrix_test::WriteBytes(path, bytes.substr(0, bytes.size() - 3));
    CStdSerializer cut;
    EXPECT_FALSE(cut.Load(loaded, path));
    EXPECT_EQ(loaded.GetObjectCount(), 0);
    EXPECT_EQ(loaded.GetCommentView().GetCommentCount(), 0);
    EXPECT_EQ(loaded.GetCodeView().GetStatementCount(), 0);
}

#ifndef MIGRIX_SANITIZED
// Every list count of the language part that is larger than the bytes left
// in the file is refused before anything is sized by it: a count of fifty
// million records (some gigabytes) in a file of a few hundred bytes loads
// within a memory limit of 512 MB and says why it was refused. (Sanitizers
// reserve more address space than the limit allows, so they skip this test.)
TEST(LangModel, AListCountBeyondTheFileIsRefusedBeforeAnythingIsSized)
{
    SMoveModel s;
    const std::string head = Int32(9) + "LangModel" + Int32(20101203) + KernelBody(s.model);
    constexpr int kHuge = 50000000;
    const std::string none = Int32(0);
    const std::string row = Int32(0) + Int32(-1) + Int32(s.dataA) + none; // a comment row up to its strings
    const std::string comments = none + none;                             // no rows, no free rows
    const struct
    {
        const char* list;
        std::string part;
    } cases[] = {
        {"comment rows", Int32(kHuge)},
        {"strings of a comment row", Int32(1) + row + Int32(kHuge)},
        {"code statements", comments + Int32(kHuge)},
        {"data carriers", comments + none + Int32(kHuge)},
        {"sequence entries", comments + none + none + Int32(kHuge)},
    };
    TempDir dir;
    for (size_t i = 0; i < std::size(cases); ++i)
        migrix_test::WriteBytes(dir.File(std::to_string(i) + ".mod"), head + cases[i].part + std::string(64, '\0'));
    const auto loadWithinLimit = [&] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 512L << 20;
        setrlimit(RLIMIT_AS, &limit);
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            M loaded;
            CStdSerializer in;
            if (in.Load(loaded, dir.File(std::to_string(i) + ".mod")) || in.GetError() != "Could not read data!")
            {
                std::fprintf(stderr, "%s: %s\n", cases[i].list, in.GetError().GetString());
                std::_Exit(1);
            }
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(loadWithinLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(LangModel, UpdatingTheViewsTwiceGivesTheSameViewsAndTransfers)
{
    SMoveModel s;
    s.model.UpdateViews();
    const std::vector<int> transfers{s.model.GetDataTransfers().GetSize()};
    ASSERT_EQ(s.model.GetDataTransfers().GetSize(), 1);
    const CLangDataTransfer& t = s.model.GetDataTransfers()[0];
    EXPECT_EQ(t.idTransfer, 0);
    EXPECT_EQ(t.idStat, s.move);
    EXPECT_EQ(t.idObjFrom, s.dataA);
    EXPECT_EQ(t.idObjTo, s.dataB);
    const std::string code = SavedBytes(s.model.GetCodeView());
    const std::string data = SavedBytes(s.model.GetDataView());
    const std::string seq = SavedBytes(s.model.GetSeqList());

    s.model.UpdateViews();
    EXPECT_EQ(s.model.GetDataTransfers().GetSize(), 1);
    EXPECT_EQ(SavedBytes(s.model.GetCodeView()), code);
    EXPECT_EQ(SavedBytes(s.model.GetDataView()), data);
    EXPECT_EQ(SavedBytes(s.model.GetSeqList()), seq);
    // The data view was built once and reused.
    EXPECT_EQ(s.model.createDataViewCalls, 1);
}

TEST(LangModel, CodeViewAndSequenceFollowTheObjectTree)
{
    SMoveModel s;
    s.model.BuildSequenceList();
    const CLangCodeView& code = s.model.GetCodeView();
    // The program (a scope) and the move (a statement).
    ASSERT_EQ(code.GetStatementCount(), 3);
    EXPECT_EQ(code.GetStatementConst(1).idObj, s.program);
    EXPECT_EQ(code.GetStatementConst(2).idObj, s.move);
    EXPECT_EQ(code.GetStatementConst(2).idParent, 1);
    EXPECT_EQ(code.GetStatementConst(2).iType, -1);

    const CLangSeqList& seq = s.model.GetSeqList();
    ASSERT_EQ(seq.GetCount(), 5);
    const struct
    {
        int entry, object, type, number, base;
    } cases[] = {{1, s.program, 0, 1, 0}, {2, s.move, 0, 2, 1}, {3, s.dataA, 1, 1, 1}, {4, s.dataB, 1, 2, 1}};
    for (const auto& c : cases)
    {
        const CLangSeqStatement& e = seq.GetStatementConst(c.entry);
        EXPECT_EQ(e.idObj, c.object) << c.entry;
        EXPECT_EQ(e.iType, c.type) << c.entry;
        EXPECT_EQ(e.idStat, c.number) << c.entry;
        EXPECT_EQ(e.idSeqBase, c.base) << c.entry;
    }
    // The program is a scope but no declaration: no statement entry stops.
    EXPECT_EQ(s.model.GetSeqList().FindScopeEntry(2, s.model), -1);
    EXPECT_EQ(s.model.GetSeqList().FindScopeEntry(4, s.model), 4);
}

// The workspace numbered its models anew: the model, its objects, their
// links and the statements and carriers of its views take the new ids;
// ids outside the map stay.
TEST(LangModel, RenumberingGivesTheViewsTheNewModelIdsToo)
{
    SMoveModel s;
    s.model.SetModelId(2);
    s.model.BuildSequenceList();
    s.model.CreateDataView();
    s.model.GetObject(s.refA).SetUplink(CTorvaHyperLink(0, 7, 0));
    CStdArray<CTorvaHyperLink> back(s.model.GetObjectConst(s.dataB).GetDownlinks());
    back.Add(CTorvaHyperLink(9, 1, 0));
    s.model.GetObject(s.dataB).SetDownlinks(back);
    ASSERT_GT(s.model.GetDataView().GetCarrierCount(), 1);
    const int carrier = s.model.GetDataView().FindCarrier(s.dataA, 2);
    ASSERT_NE(carrier, -1);
    s.model.RenumberModelIds({1, 0, 3, 2});
    EXPECT_EQ(s.model.GetModelId(), 3);
    for (int o = 0; o < s.model.GetObjectCount(); ++o)
        EXPECT_EQ(s.model.GetObjectConst(o).GetModelId(), 3) << o;
    EXPECT_EQ(s.model.GetObjectConst(s.refA).GetUplink().GetModelId(), 1);
    const CStdArray<CTorvaHyperLink>& links = s.model.GetObjectConst(s.dataB).GetDownlinks();
    EXPECT_EQ(links[0].GetModelId(), 3);
    EXPECT_EQ(links[links.GetSize() - 1].GetModelId(), 9);
    EXPECT_EQ(s.model.GetCodeView().GetStatementConst(2).idModel, 3);
    EXPECT_EQ(s.model.GetDataView().GetCarrierConst(carrier).idModel, 3);
    // The data view's lookups follow.
    EXPECT_EQ(s.model.GetDataView().FindCarrier(s.dataA, 3), carrier);
}

TEST(LangModel, CopiesKeepTheirOwnSequenceList)
{
    SMoveModel s;
    s.model.UpdateViews();
    std::unique_ptr<CTorvaModel> clone(s.model.Clone());
    M& c = dynamic_cast<M&>(*clone);
    EXPECT_EQ(c.GetSeqList().GetCount(), 0);
    EXPECT_EQ(c.GetDataView().GetCarrierCount(), 3);
    EXPECT_EQ(c.GetDataTransfers().GetSize(), 1);
    c.UpdateViews();
    EXPECT_EQ(c.GetSeqList().GetCount(), s.model.GetSeqList().GetCount());

    M target;
    target.GetSeqList().Reset();
    target.GetSeqList().AddEntry(0, 1, 0, 1);
    target = s.model;
    EXPECT_EQ(target.GetSeqList().GetCount(), 2);
    EXPECT_EQ(target.GetObjectCount(), s.model.GetObjectCount());

    // The language model's CopyFrom and the kernel copy both reach the
    // views; the kernel part comes from InitFromModel.
    M copy;
    copy.GetSeqList().Reset();
    copy.CopyFrom(s.model, "C:\\out\\copy.cbl", true);
    EXPECT_EQ(copy.GetSeqList().GetCount(), 1);
    EXPECT_EQ(copy.GetDataView().GetCarrierCount(), 3);
    EXPECT_EQ(copy.GetCodeView().GetStatementCount(), 3);
    EXPECT_EQ(copy.GetSourcePath().Str(), "C:\\out\\copy.cbl");
    EXPECT_EQ(copy.GetObjectCount(), s.model.GetObjectCount());

    // A subtree alone: the kernel part of the object and its descendants;
    // the views stay as they were.
    M part;
    part.GetSeqList().Reset();
    part.GetSeqList().AddEntry(0, 1, 0, 1);
    const int entries = part.GetSeqList().GetCount();
    const int first = s.model.GetFirstChild(s.model.GetRoot());
    CStdArray<int> below;
    const int count = s.model.GetDescendants(first, below, true) + 1;
    EXPECT_EQ(part.InitFromSubtree(s.model, first, "C:\\out\\part.cbl"), 0);
    EXPECT_EQ(part.GetObjectCount(), count);
    EXPECT_EQ(part.GetSymbolText(0), s.model.GetSymbolText(first));
    EXPECT_EQ(part.GetSeqList().GetCount(), entries);
    EXPECT_EQ(part.GetSourcePath().Str(), "C:\\out\\part.cbl");

    // Clear empties the views and transfers but not the sequence list.
    s.model.Clear();
    EXPECT_TRUE(s.model.GetDataView().IsEmpty());
    EXPECT_TRUE(s.model.GetCodeView().IsEmpty());
    EXPECT_TRUE(s.model.GetDataTransfers().IsEmpty());
    EXPECT_EQ(s.model.GetSeqList().GetCount(), 5);
}

TEST(LangModel, DeletingAnObjectRemovesItsCarrierAndTheCommentsOfItsSubtree)
{
    SMoveModel s;
    s.model.UpdateViews();
    s.model.AddComment(s.dataA, "* a", LANG_COMMENT_BEFORE_SINGLE);
    s.model.AddComment(s.refA, "* ref", LANG_COMMENT_BEFORE_SINGLE);
    s.model.DeleteObject(s.para);
    EXPECT_EQ(s.model.GetCommentView().FindCommentRow(s.refA), -1);
    EXPECT_NE(s.model.GetCommentView().FindCommentRow(s.dataA), -1);
    s.model.DeleteObject(s.dataA);
    EXPECT_EQ(s.model.GetDataView().FindCarrier(s.dataA, -1), -1);
    EXPECT_EQ(s.model.GetCommentView().FindCommentRow(s.dataA), -1);
    EXPECT_NE(s.model.GetDataView().FindCarrier(s.dataB, -1), -1);
    // Nothing for an unused or invalid id.
    const int count = s.model.GetObjectCount();
    s.model.DeleteObject(s.dataA);
    s.model.DeleteObject(-1);
    s.model.DeleteObjectRaw(99);
    EXPECT_EQ(s.model.GetObjectCount(), count);
}

namespace {

// Frees comment rows as the view did before it could find an object's rows:
// a walk over every row after each deletion. The reference for the model
// that looks only at the rows of the objects it deletes.
class CSweepingModel : public CTestLangModel
{
public:
    void DeleteObjectRaw(int object) override
    {
        if (!IsValidObjectId(object) || GetObjectConst(object).IsUnused())
            return;
        CTorvaModel::DeleteObjectRaw(object);
        GetCommentView().RemoveUnusedComments(*this);
    }
};

// A program of paragraphs of statements with a comment on every object,
// the statements' rows under their paragraph's; then deletions of
// paragraphs and statements all over it, mixed with new statements (on
// freed ids) and their comments (on freed rows). Returns the comment view's
// dump and free rows after every hundredth step and at the end.
std::string DeleteAllOver(CTestLangModel& model, int paragraphs, int statements, int steps)
{
    model.Init("C:\\src\\big.cbl");
    const int program = model.CreateScope(-1, M::SYM_PROGRAM);
    std::vector<int> objects;
    for (int p = 0; p < paragraphs; ++p)
    {
        const int para = model.CreateDefinition(program, M::SYM_PARA);
        model.AddComment(para, CStdString::StdFormat("* para %d", p), LANG_COMMENT_BEFORE_SINGLE);
        objects.push_back(para);
        for (int i = 0; i < statements; ++i)
        {
            const int move = model.CreateDefinition(para, M::SYM_MOVE);
            model.AddComment(move, CStdString::StdFormat("* move %d.%d", p, i), LANG_COMMENT_BEFORE_SINGLE);
            objects.push_back(move);
        }
    }
    std::string trace;
    unsigned seed = 12345;
    const auto next = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 8) % n);
    };
    for (int step = 0; step < steps; ++step)
    {
        const int object = objects[next(objects.size())];
        if (model.GetObjectConst(object).IsUnused())
            continue;
        if (step % 3 == 2 && model.GetSymbolId(object) == M::SYM_PARA)
        {
            const int move = model.CreateDefinition(object, M::SYM_MOVE);
            model.AddComment(move, CStdString::StdFormat("* new %d", step), LANG_COMMENT_AFTER_SINGLE);
            objects.push_back(move);
        }
        else
        {
            model.DeleteObject(object);
        }
        if (step % 100 == 99 || step + 1 == steps)
        {
            trace += model.GetCommentView().Dump().Str();
            for (int row : model.GetCommentView().GetFreeRows())
                trace += std::to_string(row) + ",";
            trace += "\n";
        }
    }
    return trace;
}

} // namespace

TEST(LangModel, DeletionsAllOverALargeProgramFreeTheRowsAWalkOverEveryRowWould)
{
    // Large enough that a walk over every row on each deletion would be the
    // bulk of the work; the rows freed, their order on the free list (which
    // decides the rows new comments take) and the view must not change.
    CTestLangModel model;
    CSweepingModel reference;
    const std::string trace = DeleteAllOver(model, 300, 6, 1500);
    EXPECT_EQ(trace, DeleteAllOver(reference, 300, 6, 1500));
    // The run did delete and reuse rows.
    EXPECT_FALSE(model.GetCommentView().GetFreeRows().IsEmpty());
    EXPECT_NE(trace.find("* new "), std::string::npos);
    EXPECT_EQ(model.GetCommentView().FindCommentRow(model.GetObjectCount() + 5), -1);
}

TEST(LangModel, ConsistencyReportEndsWithTheCommentAndDataViewDumps)
{
    SMoveModel s;
    s.model.UpdateViews();
    const std::string report = s.model.CheckConsistency(-1).Str();
    const size_t comments = report.find("\nComment View:\n");
    const size_t data = report.find("\nData View:\n");
    ASSERT_NE(comments, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    EXPECT_LT(comments, data);
    EXPECT_NE(report.find(" [] (-1, 0, -1, -1), (-1, 1, 0, 0, 1, -1, -1) [1, 2]\n"), std::string::npos);
    EXPECT_NE(report.find("   data [A] (5, 1, 0, -1), (-1, 1, 0, 0, 1, -1, -1) []\n"), std::string::npos);
}

TEST(LangModel, LayoutPlacesRedefinitionsAndArraysAsTheExamplesShow)
{
    // A (4 bytes), B redefines A, C (2 bytes): B takes no room, C follows A.
    M m;
    m.Init("C:\\src\\lay.cbl");
    const int program = m.CreateScope(-1, M::SYM_PROGRAM);
    const int a = m.CreateDeclaration(program, M::SYM_DATA);
    m.CreateIdentifier(a, "A", M::SYM_NAME);
    const int b = m.CreateDeclaration(program, M::SYM_DATA);
    const int redefines = m.CreateDefinition(b, M::SYM_REDEFINES);
    const int ref = m.CreateReference(redefines, "A", M::SYM_REF);
    m.LinkObject(ref, a);
    const int c = m.CreateDeclaration(program, M::SYM_DATA);
    m.sizes[a] = {4, 1, 1};
    m.sizes[b] = {3, 1, 1};
    m.sizes[c] = {2, 1, 1};
    m.CreateDataView();
    CLangDataView& v = m.GetDataView();
    const int ca = v.FindCarrier(a, -1);
    const int cb = v.FindCarrier(b, -1);
    const int cc = v.FindCarrier(c, -1);
    EXPECT_EQ(v.GetCarrier(cb).idRedef, ca);
    EXPECT_EQ(Ids(v.GetCarrier(ca).aidRedefs), (std::vector<int>{cb}));
    EXPECT_EQ(m.LayoutDataView(), 4);
    EXPECT_EQ(v.GetCarrier(ca).iAddrAbs, 0);
    EXPECT_EQ(v.GetCarrier(cb).iAddrAbs, 0);
    EXPECT_EQ(v.GetCarrier(cc).iAddrAbs, 4);
    EXPECT_EQ(v.GetCarrier(cc).iAddrRel, 0);

    // An elementary array (3 x 2 bytes, alignment 4) at 0 takes 12 bytes;
    // a group array G (2 x {X: 3 bytes, Y: 2 bytes aligned to 2}) after it.
    CLangDataView& w = m.GetDataView();
    w.Reset();
    const int arr = w.AddCarrierById(0, 1, 0, -1);
    const int g = w.AddCarrierById(0, 2, 0, -1);
    const int x = w.AddCarrierById(0, 3, g, -1);
    const int y = w.AddCarrierById(0, 4, g, -1);
    const int z = w.AddCarrierById(0, 5, 0, -1);
    auto set = [&](int id, int length, int alignment, int count) {
        CLangDataCarrier& k = w.GetCarrier(id);
        k.nLength = k.nLengthLog = length;
        k.nAlignment = alignment;
        k.nArraySize = count;
    };
    set(arr, 2, 4, 3);
    set(g, 0, 1, 2);
    set(x, 3, 1, 1);
    set(y, 2, 2, 1);
    set(z, 1, 1, 1);
    m.LayoutDataView();
    const struct
    {
        int id, abs, rel, length, logical;
    } cases[] = {{arr, 0, 0, 12, 2}, {g, 12, 0, 12, 10}, {x, 12, 0, 3, 3}, {y, 16, 4, 2, 2}, {z, 24, 0, 1, 1}};
    for (const auto& k : cases)
    {
        EXPECT_EQ(w.GetCarrier(k.id).iAddrAbs, k.abs) << k.id;
        EXPECT_EQ(w.GetCarrier(k.id).iAddrRel, k.rel) << k.id;
        EXPECT_EQ(w.GetCarrier(k.id).nLength, k.length) << k.id;
        EXPECT_EQ(w.GetCarrier(k.id).nLengthLog, k.logical) << k.id;
    }
    // The end of the data: the laid-out lengths count every occurrence.
    EXPECT_EQ(w.GetDataEnd(), 25);
    // Laying out again changes nothing: array lengths do not grow.
    m.LayoutDataView();
    for (const auto& k : cases)
    {
        EXPECT_EQ(w.GetCarrier(k.id).iAddrAbs, k.abs) << k.id;
        EXPECT_EQ(w.GetCarrier(k.id).nLength, k.length) << k.id;
    }

    // Padding to the alignment; an alignment below 1 gives none.
    w.GetCarrier(x).nAlignment = 4;
    EXPECT_EQ(m.GetAlignmentPadding(x, 0), 0);
    EXPECT_EQ(m.GetAlignmentPadding(x, 5), 3);
    EXPECT_EQ(m.GetAlignmentPadding(x, -1), 0);
    w.GetCarrier(x).nAlignment = 0;
    EXPECT_EQ(m.GetAlignmentPadding(x, 5), 0);

    // Redefinitions in a cycle stay unplaced; nothing loops.
    w.GetCarrier(x).idRedef = y;
    w.GetCarrier(y).idRedef = x;
    m.LayoutDataView();
    EXPECT_EQ(w.GetCarrier(x).iAddrAbs, -1);
    EXPECT_EQ(w.GetCarrier(y).iAddrAbs, -1);
    // Both redefine, so the group's fields take no room and z moves up.
    EXPECT_EQ(w.GetCarrier(g).nLength, 0);
    EXPECT_EQ(w.GetCarrier(z).iAddrAbs, 12);
}

TEST(LangModel, DeclarationsNestByTheirLevelNumbers)
{
    M m;
    m.Init("C:\\src\\lvl.cbl");
    const int program = m.CreateScope(-1, M::SYM_PROGRAM);
    std::vector<int> items;
    for (const char* level : {"01", "05", "10", "05", "77"})
    {
        const int d = m.CreateDeclaration(program, M::SYM_DATA);
        m.CreateValue(d, level, M::SYM_LEVEL);
        items.push_back(d);
    }
    EXPECT_TRUE(m.NestDeclarationsByLevel(M::SYM_DATA, M::SYM_LEVEL, 1));
    EXPECT_EQ(m.GetParent(items[0]), program);
    EXPECT_EQ(m.GetParent(items[1]), items[0]);
    EXPECT_EQ(m.GetParent(items[2]), items[1]);
    EXPECT_EQ(m.GetParent(items[3]), items[0]);
    EXPECT_EQ(m.GetParent(items[4]), program);
    EXPECT_EQ(m.FindLevelParent(M::SYM_DATA, M::SYM_LEVEL, items[4], 3), items[0]);

    // Without a level symbol every declaration has level 1: nothing moves.
    M flat;
    flat.Init("C:\\src\\flat.cbl");
    const int root = flat.CreateScope(-1, M::SYM_PROGRAM);
    const int d1 = flat.CreateDeclaration(root, M::SYM_DATA);
    const int d2 = flat.CreateDeclaration(root, M::SYM_DATA);
    flat.NestDeclarationsByLevel(M::SYM_DATA, -1, 0);
    EXPECT_EQ(flat.GetParent(d1), root);
    EXPECT_EQ(flat.GetParent(d2), root);
}

TEST(LangModel, StructureTextMarksCategoriesAndClosesBlocks)
{
    M m;
    m.Init("C:\\src\\prog.cbl");
    const int program = m.CreateScope(-1, M::SYM_PROGRAM);
    EXPECT_EQ(m.GetModelStructureText().Str(), "M prog\nF");

    const int if1 = m.CreateDefinition(program, M::SYM_BLOCK);
    const int s1 = m.CreateDefinition(if1, M::SYM_MOVE);
    const int else1 = m.CreateDefinition(if1, M::SYM_BLOCK);
    const int s2 = m.CreateDefinition(else1, M::SYM_MOVE);
    const int if2 = m.CreateDefinition(program, M::SYM_BLOCK);
    const int s3 = m.CreateDefinition(if2, M::SYM_MOVE);
    const int block = m.CreateDefinition(program, M::SYM_BLOCK);
    const int call = m.CreateReference(program, "X", M::SYM_REF);
    m.LinkObject(call, s1);
    m.categories = {{if1, 1}, {s1, 0}, {else1, 2}, {s2, 0}, {if2, 1}, {s3, 0}, {block, 10}, {call, 8}};
    const std::string expected = "M prog\n"
                                 "-1 0 I [1] \n-1 0 S [2] \nE \n-1 0 S [4] \nE \n"
                                 "-1 0 I [5] \n-1 0 S [6] \nE \nE \n"
                                 "-1 0 B [7] \nE \n D \n"
                                 "-1 0 C X[2] \n"
                                 "F";
    EXPECT_EQ(m.GetModelStructureText().Str(), expected);
    EXPECT_EQ(m.GetStructureText(if2).Str(), "M prog\n-1 0 I [5] \n-1 0 S [6] \nE \nE \nF");
    EXPECT_EQ(m.GetStructureText(-1).Str(), "M prog\nF");

    const struct
    {
        int category;
        const char* text;
    } closings[] = {{3, "-1 0 W [7] \nE \n"}, {4, "-1 0 V [7] \nE \n"}, {5, "-1 0 H [7] \nE \n D \n"},
                    {6, "-1 0 L [7] \n"},     {7, "-1 0 J [7] \n"},     {9, "-1 0 G [7] \n"},
                    {11, "-1 0 O [7] \n"},    {12, "-1 0 U [7] \n"},    {13, ""}};
    for (const auto& c : closings)
    {
        m.categories = {{block, c.category}};
        CStdString text;
        m.DumpStructure(block, text);
        EXPECT_EQ(text.Str(), c.text) << c.category;
    }
    EXPECT_TRUE(m.IsDecision(block) == false);
    m.categories = {{block, 5}};
    EXPECT_TRUE(m.IsDecision(block));
    m.categories = {{block, 10}};
    EXPECT_TRUE(m.IsNonEmptyBlock(block));
}

TEST(LangModel, StatementExpressionAndLiteralTestsReadTheSymbolName)
{
    M m;
    m.Init("C:\\src\\e.cbl");
    const int program = m.CreateScope(-1, M::SYM_PROGRAM);
    const int move = m.CreateDefinition(program, M::SYM_MOVE);
    const int expr = m.CreateDefinition(move, M::SYM_EXPR);
    const int lit = m.CreateValue(expr, "1", M::SYM_LIT);
    const int ref = m.CreateReference(expr, "X", M::SYM_REF);
    const int inner = m.CreateReference(ref, "Y", M::SYM_REF);
    const int bare = m.CreateValue(program, "2", M::SYM_LIT);
    EXPECT_TRUE(m.IsStatement(move));
    EXPECT_FALSE(m.IsStatement(expr));
    EXPECT_FALSE(m.IsStatement(-1));
    EXPECT_TRUE(m.IsExpression(expr));
    EXPECT_FALSE(m.IsExpression(move));
    EXPECT_TRUE(m.IsLiteralInExpression(lit));
    EXPECT_TRUE(m.IsLiteralInExpression(ref));
    EXPECT_FALSE(m.IsLiteralInExpression(inner));   // parent is a reference
    EXPECT_FALSE(m.IsLiteralInExpression(move));    // neither literal nor reference
    EXPECT_FALSE(m.IsLiteralInExpression(bare));    // no expression above

    // An expression at object 0 does not count.
    M top;
    top.Init("C:\\src\\t.cbl");
    const int root = top.CreateDefinition(-1, M::SYM_EXPR);
    const int l = top.CreateValue(root, "3", M::SYM_LIT);
    EXPECT_EQ(root, 0);
    EXPECT_FALSE(top.IsLiteralInExpression(l));

    // The other defaults.
    EXPECT_EQ(m.GetDeclarationLevel(move), 1);
    EXPECT_EQ(m.GetCallNodeKind(move), -1);
    EXPECT_EQ(m.GetParameterCount(move), 0);
    CStdArray<int> owners;
    m.GetOwnerNodes(nullptr, 0, owners);
    EXPECT_EQ(Ids(owners), (std::vector<int>{-1}));
    std::unique_ptr<CTorvaLinkerView> view(m.CreateLinkerViewInstance());
    EXPECT_NE(dynamic_cast<CLangLinkerView*>(view.get()), nullptr);
}

TEST(LangModel, IndentationComparesTheColumnsOfTheFirstTokens)
{
    M m;
    m.Init("C:\\src\\i.cbl");
    Tokenize(m.GetTokenStream(), "IF x\n    MOVE a\nEND");
    const int program = m.CreateScope(-1, M::SYM_PROGRAM);
    const int ifs = m.CreateDefinition(program, M::SYM_BLOCK);
    const int move = m.CreateDefinition(ifs, M::SYM_MOVE);
    const int end = m.CreateDefinition(ifs, M::SYM_MOVE);
    m.GetObject(ifs).SetTokenRange(0, 5);
    m.GetObject(move).SetTokenRange(2, 3);
    m.GetObject(end).SetTokenRange(4, 4);
    EXPECT_TRUE(m.IsIndentedUnder(move, ifs));
    EXPECT_FALSE(m.IsIndentedUnder(end, ifs));
    EXPECT_TRUE(m.IsIndentedUnder(program, ifs)); // no begin token
}

TEST(LangLanguage, MetricsComeFromTheRowOfTheLanguage)
{
    CLangLanguage language(TORVA_LANGUAGE_JCL, "Jcl", -1);
    // A language without a row keeps what it has.
    language.SetMetricsOf(TORVA_LANGUAGE_EASYTRIEVE);
    EXPECT_EQ(CLangLanguage::FindMetrics(TORVA_LANGUAGE_EASYTRIEVE), nullptr);
    EXPECT_EQ(language.GetCodeArchitecture(), 0);
    EXPECT_EQ(language.GetLocPerFunctionPoint(), 0);
    // A fixed number of hours, and hours from the language level (3: 16.0).
    const struct
    {
        int idLanguage;
        int code, category, data, loc;
        double hours;
    } cases[] = {{TORVA_LANGUAGE_JCL, 7, 2, 1, 221, 26.7}, {TORVA_LANGUAGE_COBOL, 2, 1, 0, 107, 16.0}};
    for (const auto& c : cases)
    {
        language.SetMetricsOf(c.idLanguage);
        EXPECT_EQ(language.GetCodeArchitecture(), c.code) << c.idLanguage;
        EXPECT_EQ(language.GetCategory(), c.category) << c.idLanguage;
        EXPECT_EQ(language.GetDataArchitecture(), c.data) << c.idLanguage;
        EXPECT_EQ(language.GetLocPerFunctionPoint(), c.loc) << c.idLanguage;
        EXPECT_DOUBLE_EQ(language.GetHoursPerFunctionPoint(), c.hours) << c.idLanguage;
    }
}

TEST(LangLanguage, ResetDefaultsAndTheModelItMakes)
{
    CLangLanguage sql(TORVA_LANGUAGE_SQL, "Sql", -1);
    EXPECT_EQ(sql.GetLanguageId(), TORVA_LANGUAGE_SQL);
    EXPECT_EQ(sql.GetDisplayName().Str(), "Sql");
    EXPECT_EQ(sql.GetCodeArchitecture(), 0);
    EXPECT_EQ(sql.GetCategory(), 1);
    EXPECT_EQ(sql.GetDataArchitecture(), 0);
    EXPECT_EQ(sql.GetLocPerFunctionPoint(), 0);
    EXPECT_EQ(sql.GetHoursPerFunctionPoint(), 0.0);
    EXPECT_TRUE(sql.GetNames().IsEmpty());

    sql.SetCaseSensitive(true);
    sql.SetLowerCase(false);
    sql.SetCategory(2);
    sql.SetHoursPerFunctionPoint(HoursPerFunctionPoint(3));
    sql.GetNames().Add("CHAR");
    CTorvaLanguageMgr mgr;
    mgr.Add(sql);
    const CLangLanguage* copy = dynamic_cast<const CLangLanguage*>(mgr.GetLanguage(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCategory(), 2);
    EXPECT_EQ(copy->GetHoursPerFunctionPoint(), 16.0);
    EXPECT_EQ(modeltest::Texts(copy->GetNames()), (std::vector<std::string>{"CHAR"}));

    CTorvaModel* model = copy->CreateModel();
    ASSERT_NE(dynamic_cast<CLangModel*>(model), nullptr);
    EXPECT_TRUE(model->IsCaseSensitive());
    EXPECT_FALSE(model->IsLowerCase());
    copy->DeleteModel(model);
    copy->DeleteModel(nullptr);

    CLangLanguage other(TORVA_LANGUAGE_JCL, "Jcl", -1);
    other = sql;
    EXPECT_EQ(other.GetLanguageId(), TORVA_LANGUAGE_SQL);
    EXPECT_EQ(other.GetNames().GetSize(), 1);
    other.Reset();
    EXPECT_EQ(other.GetCategory(), 1);
    EXPECT_TRUE(other.GetNames().IsEmpty());
    EXPECT_EQ(other.GetLanguageId(), -1);
}

namespace {

// A paragraph of MOVEs, each with two uses linked to the two declarations,
// every third with a comment and every tenth with a MOVE nested in it.
std::vector<int> BuildMoves(CTestLangModel& model, int count)
{
    model.Init("C:\\src\\prog.cbl");
    const int program = model.CreateScope(-1, M::SYM_PROGRAM);
    const int para = model.CreateDefinition(program, M::SYM_PARA);
    const int dataA = model.CreateDeclaration(program, M::SYM_DATA);
    model.CreateIdentifier(dataA, "A", M::SYM_NAME);
    const int dataB = model.CreateDeclaration(program, M::SYM_DATA);
    model.CreateIdentifier(dataB, "B", M::SYM_NAME);
    std::vector<int> moves;
    for (int i = 0; i < count; ++i)
    {
        const int move = model.CreateDefinition(para, M::SYM_MOVE);
        model.LinkObject(model.CreateReference(move, "A", M::SYM_REF), dataA);
        model.LinkObject(model.CreateReference(move, "B", M::SYM_REF), dataB);
        if (i % 3 == 0)
            model.AddComment(move, CStdString::StdFormat("* move %d", i), LANG_COMMENT_AFTER_SINGLE);
        moves.push_back(move);
        if (i % 10 == 0)
        {
            const int inner = model.CreateDefinition(move, M::SYM_MOVE);
            model.LinkObject(model.CreateReference(inner, "A", M::SYM_REF), dataA);
            moves.push_back(inner);
        }
    }
    return moves;
}

} // namespace

TEST(LangModel, DeletingManyObjectsAtOnceLeavesTheModelDeletingThemOneByOneLeaves)
{
    // Thousands of statements using two items: the batch filters the users,
    // back-links and sub-objects once; its model file (tree, symbols and
    // values with their users, links, free ids, comment rows) must be the
    // one deleting in the same order one by one gives.
    CTestLangModel batch;
    CTestLangModel single;
    const std::vector<int> moves = BuildMoves(batch, 3000);
    ASSERT_EQ(BuildMoves(single, 3000), moves);
    // Two thirds of them in a shuffled order, a nested MOVE before and after
    // the MOVE holding it, one twice, and ids that name nothing.
    std::vector<int> order;
    unsigned seed = 7;
    for (int move : moves)
    {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 8) % 3 != 0)
            order.push_back(move);
    }
    for (size_t i = order.size() - 1; i > 0; --i)
    {
        seed = seed * 1103515245u + 12345u;
        std::swap(order[i], order[(seed >> 8) % (i + 1)]);
    }
    order.push_back(moves[1]); // nested in moves[0]
    order.push_back(moves[0]);
    order.push_back(moves[12]); // nested in moves[11]
    order.insert(order.begin(), moves[11]);
    order.push_back(order[5]);
    order.push_back(-1);
    order.push_back(batch.GetObjectCount() + 3);
    CStdArray<int> ids;
    for (int id : order)
        ids.Add(id);
    batch.DeleteObjects(ids);
    for (int id : order)
        single.DeleteObject(id);
    const std::string bytes = FileBytes(batch);
    EXPECT_EQ(bytes, FileBytes(single));
    EXPECT_EQ(batch.CheckConsistency(-1), single.CheckConsistency(-1));
    EXPECT_TRUE(batch.GetObjectConst(moves[0]).IsUnused());
    EXPECT_TRUE(batch.GetObjectConst(moves[11]).IsUnused());
    // New objects take the freed ids in the same order.
    for (CTestLangModel* model : {&batch, &single})
        for (int i = 0; i < 5; ++i)
            model->CreateDefinition(model->GetRoot(), M::SYM_MOVE);
    EXPECT_NE(FileBytes(batch), bytes);
    EXPECT_EQ(FileBytes(batch), FileBytes(single));
}
