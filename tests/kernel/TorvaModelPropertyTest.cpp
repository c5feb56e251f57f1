// Random edit sequences keep the model consistent by its own check, and the
// symbol and value user lists exact.
#include "model/kernel/TorvaModel.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace modeltest;

namespace {

using VM = CVocabularyModel;

// Drives a model through long random series of edits. The test calls Step 600 times per seed and
// runs the model's own check after each step that leaves a root. Step first makes sure there is a
// root, then draws one of 18 operation numbers and takes its objects, positions and names from a
// single generator. The pickers look at the model as it stands at that moment and answer -1 when
// nothing fits; several operations hand that -1 straight to the model. The last operation number
// is kept so that a failed check can name it.
class CRandomEditor
{
public:
    explicit CRandomEditor(unsigned seed) : m_rng(seed) { m_model.Init("random.cbl"); }

    CTorvaModel& Model() { return m_model; }

    // n must be at least 1, because the distribution needs a lower bound not above n - 1; AnyUsed
    // and AnyOf therefore test for an empty list first.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // A random used object, -1 when there is none.
    int AnyUsed(bool bWithoutRoot = false)
    {
        std::vector<int> used;
        for (int id = 0; id < m_model.GetObjectCount(); ++id)
        {
            // Deleted objects keep their slot below GetObjectCount until the id is reused, so the
            // id range alone does not tell which objects exist.
            if (m_model.GetObjectConst(id).IsUsed() && !(bWithoutRoot && id == m_model.GetRoot()))
                used.push_back(id);
        }
        return used.empty() ? -1 : used[static_cast<size_t>(Pick(static_cast<int>(used.size())))];
    }

    // The test is a plain function pointer, so a lambda passed here must not capture anything.
    int AnyOf(bool (*test)(const CTorvaObject&))
    {
        std::vector<int> ids;
        for (int id = 0; id < m_model.GetObjectCount(); ++id)
        {
            const CTorvaObject& o = m_model.GetObjectConst(id);
            if (o.IsUsed() && test(o))
                ids.push_back(id);
        }
        return ids.empty() ? -1 : ids[static_cast<size_t>(Pick(static_cast<int>(ids.size())))];
    }

    void EnsureRoot()
    {
        if (m_model.GetRoot() == -1)
            m_model.CreateScope(-1, VM::SYM_PROGRAM);
    }

    // Gives -1 to count + 1: append, each existing place, the end, and one past it. With 2
    // children Pick(5) yields 0 to 4, so the position is -1 to 3.
    int RandomPosition(int parent) { return Pick(m_model.GetChildCount(parent) + 3) - 1; }

    const char* Name() { return kNames[Pick(4)]; }

    int LastOperation() const { return m_nLastOperation; }

    void Step()
    {
        // An earlier step may have deleted the whole tree. With a root in place, AnyUsed() without
        // its flag finds at least that one object.
        EnsureRoot();
        CTorvaModel& m = m_model;
        m_nLastOperation = Pick(18);
        switch (m_nLastOperation)
        {
        // Five of the 18 numbers create objects, against one for each other operation, so the tree
        // can grow in spite of the deletions.
        case 0:
        case 1:
        case 15:
        case 16:
        case 17:
        {
            const int parent = AnyUsed();
            switch (Pick(5))
            {
            case 0:
                m.CreateDefinition(parent, VM::SYM_STAT, -1, RandomPosition(parent));
                break;
            case 1:
            {
                const int decl = m.CreateDeclaration(parent, VM::SYM_DATA, -1, RandomPosition(parent));
                m.CreateIdentifier(decl, Name(), VM::SYM_NAME);
                break;
            }
            case 2:
                m.CreateReference(parent, Name(), VM::SYM_REF, -1, RandomPosition(parent));
                break;
            case 3:
                m.CreateArrayReference(parent, Name(), VM::SYM_REF, -1, RandomPosition(parent));
                break;
            default:
                m.CreateValue(parent, Name(), VM::SYM_LIT, -1, RandomPosition(parent));
                break;
            }
            break;
        }
        case 2:
        {
            // A move; under a direct sub-object the caller puts the sub-object
            // back in the object's old place.
            const int object = AnyUsed(true);
            const int parent = AnyUsed();
            if (object == -1 || parent == -1)
                break;
            // The old place and the child relation are read before the move, which changes both.
            // If P is a child of A and A moves under P, P must afterwards go to where A was, or
            // the two would hang only on each other.
            int oldParent, oldPosition;
            m.GetParentAndIndex(object, oldParent, oldPosition);
            const bool bChild = m.GetParent(parent) == object;
            m.MoveObject(object, parent, RandomPosition(parent));
            if (bChild)
                m.MoveObject(parent, oldParent, oldPosition);
            break;
        }
        case 3:
        {
            // With only the root left, both ids are -1 and go into the calls below unguarded; the
            // scratch check at the end of the test covers that nothing is written through them.
            const int object = AnyUsed(true);
            const int sibling = AnyUsed(true);
            int oldParent, oldPosition;
            m.GetParentAndIndex(object, oldParent, oldPosition);
            const int parent = m.GetParent(sibling);
            const bool bChild = parent != -1 && m.GetParent(parent) == object;
            if (Pick(2) == 0)
                m.MoveObjectBefore(object, sibling);
            else
                m.MoveObjectAfter(object, sibling);
            if (bChild)
                m.MoveObject(parent, oldParent, oldPosition);
            break;
        }
        case 4:
        {
            // Either pick is -1 while the model has no such object, and LinkObject has to cope
            // with that.
            const int source = AnyOf([](const CTorvaObject& o) { return o.IsReference(); });
            const int target = AnyOf([](const CTorvaObject& o) { return o.IsDefinition(); });
            m.LinkObject(source, target);
            break;
        }
        case 5:
            m.CopyObject(AnyUsed(), AnyUsed(true), Pick(4) - 1, Pick(2) == 0, Pick(2) == 0);
            break;
        case 6:
        {
            // From another model: a snapshot of this one.
            const CTorvaModel snapshot(m);
            // A copy keeps the object ids, so an id picked in m names the same object in the
            // snapshot.
            const int source = AnyUsed(true);
            if (source != -1)
                m.CopyObjectFromModel(snapshot, source, AnyUsed(), Pick(2) == 0, false);
            break;
        }
        case 7:
            // The root is left out 19 times in 20; otherwise it is one candidate among all used
            // objects.
            m.DeleteObject(AnyUsed(Pick(20) != 0));
            break;
        case 8:
            m.DeleteObjectRaw(AnyUsed(true));
            break;
        case 9:
            m.DeleteObjectKeepChildren(AnyUsed());
            break;
        case 10:
            m.DeleteParentKeepChildren(AnyUsed());
            break;
        case 11:
            m.InsertParentObject(AnyUsed(), VM::SYM_PARA);
            break;
        case 12:
        {
            const int object = AnyUsed(true);
            const int parent = AnyUsed();
            m.DetachObject(object);
            m.ReattachObject(object, parent);
            if (m.GetParent(object) == -1 && object != -1)
                m.ReattachObject(object, m.GetRoot()); // refused under its own subtree: back into the tree
            break;
        }
        case 13:
            m.SetSymbolAndLinked(AnyUsed(), Pick(7));
            break;
        default: // 14
            m.SetValueText(AnyUsed(), Name());
            break;
        }
    }

private:
    static constexpr const char* kNames[4] = {"WS-A", "WS-B", "TOTAL", "X"};
    VM m_model;
    std::mt19937 m_rng;
    int m_nLastOperation = -1;
};

TEST(TorvaModelProperty, RandomEditsKeepTheModelConsistent)
{
    for (unsigned seed : {1u, 7u, 42u, 1234u})
    {
        CRandomEditor editor(seed);
        int maxUsed = 0;
        for (int step = 0; step < 600; ++step)
        {
            editor.Step();
            CTorvaModel& m = editor.Model();
            CStdArray<int> ids;
            maxUsed = std::max(maxUsed, m.GetDescendants(-1, ids, true));
            if (m.GetRoot() == -1)
                continue; // the whole tree was deleted: a root comes next step
            const std::vector<std::string> findings = AllFindings(m);
            // The message is built only on failure, so front() is not reached with an empty list.
            // A failure ends the whole test, later seeds included.
            ASSERT_TRUE(findings.empty()) << "seed " << seed << " step " << step << " operation "
                                          << editor.LastOperation() << ": " << findings.front();
            // True for steps 0, 25, up to 575: at most 24 list comparisons per seed, plus the one
            // after the loop.
            if (step % 25 == 0)
            {
                SCOPED_TRACE(CStdString::StdFormat("seed %u step %d", seed, step).Str());
                ExpectExactUserLists(m);
            }
        }
        ExpectExactUserLists(editor.Model());
        // Holds although some operations were given -1 for an object: none of them may have
        // written through it.
        EXPECT_FALSE(editor.Model().WasScratchWritten()) << seed;
        // The sequences build trees of some size, not just a few objects.
        EXPECT_GE(maxUsed, 40) << seed;
    }
}

} // namespace
