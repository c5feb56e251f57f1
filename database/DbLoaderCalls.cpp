// CDbLoader: the call trees of a model (CallTreeExt, CallTreeInt) and the
// run units of the portfolio (RunUnits, StartUnits).
#include "database/DbLoader.h"

#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Unit kinds of the language model's hook, and the categories of languages.
enum : int
{
    // Objects of this kind are passed over by WriteCallTrees: they get no rows and cannot start a
    // run.
    UNIT_NONE = -1,
    UNIT_MAIN = 0, // a program, a job
    UNIT_INNER = 1 // a paragraph, a section
};

// A language belongs to one of these categories: programs supply the candidates for run units,
// while the links of jobs decide which units begin a run.
enum : int
{
    CATEGORY_PROGRAM = 1, // COBOL, SQL, Java
    CATEGORY_JOB = 2      // JCL, BMS
};

// FromType and ToType: the language's position in the call-tree language
// list plus this offset per unit kind.
constexpr int MAIN_UNIT_TYPE = 100;
// With the offsets 100 and 200 a main unit of the language at position 1 gets type 101 and an
// inner unit 201. The two ranges stay apart only while positions are below 100, since a main unit
// at position 100 would share 200 with an inner unit at position 0.
constexpr int INNER_UNIT_TYPE = 200;

// A null language, or one that is no CLangLanguage, yields -1. That matches neither category, so
// such a model adds no start units and its calls are not treated as job steps.
int CategoryOf(const CTorvaLanguage* pLanguage)
{
    const auto* p = dynamic_cast<const CLangLanguage*>(pLanguage);
    return p != nullptr ? p->GetCategory() : -1;
}

} // namespace

// Positions are handed out in order of first use and an entry keeps its position afterwards, so
// type numbers already written stay valid. An unknown language is appended and its new index
// returned.
int CDbLoader::CallTreeLanguagePosition(int iLanguage)
{
    for (int i = 0; i < m_aiCallTreeLanguages.GetSize(); ++i)
        if (m_aiCallTreeLanguages[i] == iLanguage)
            return i;
    return m_aiCallTreeLanguages.Add(iLanguage);
}

// Gathers the references that belong to one unit, leaving out nested units of the same kind. With
// bFirst set, the output is emptied and the start object is entered even if it declares such a
// unit itself. With bFirst false, results are appended, which lets WriteUnitCalls gather from
// several subobjects into one array.
void CDbLoader::CollectUnitReferences(CLangModel& model, int idObject, bool bFirst, CStdArray<int>& out, int nUnitKind)
{
    if (bFirst)
        out.RemoveAll();
    // Pre-order with an explicit stack; (object, first) pairs.
    CStdArray<std::pair<int, bool>> stack;
    stack.Add({idObject, bFirst});
    // The step limit is the object count plus one, enough to visit each object of a tree once, and
    // it ends the walk even if the links form a circle.
    for (int steps = model.GetObjectCount() + 1; !stack.IsEmpty() && steps > 0; --steps)
    {
        const auto [id, bTop] = stack[stack.GetSize() - 1];
        stack.SetSize(stack.GetSize() - 1);
        const CTorvaObject& o = model.GetObjectConst(id);
        if (!model.IsValidObjectId(id))
            continue;
        // A nested unit of the same kind keeps its references to itself, so its whole subtree is
        // cut off here. Units of another kind are walked through: a program's walk enters its
        // paragraphs.
        if (!bTop && o.IsDeclaration() && model.GetUnitKind(id, true) == nUnitKind)
            continue;
        if (o.IsReference())
            out.Add(id);
        // Pushed last to first, so that the first subobject is popped first and references come
        // out in document order.
        for (int i = o.GetSubObjectCount() - 1; i >= 0; --i)
            stack.Add({o.GetSubObject(i), false});
    }
}

void CDbLoader::WriteCallTrees(CLangModel& model)
{
    const int idModel = model.GetModelId();
    const bool bProgram = CategoryOf(m_pHyper->GetModelLanguage(idModel)) == CATEGORY_PROGRAM;
    CStdArray<int> objects;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_POST, objects, true);
    for (int u : objects)
    {
        if (!model.GetObjectConst(u).IsDeclaration())
            continue;
        const int nKind = model.GetUnitKind(u, true);
        if (nKind == UNIT_NONE)
            continue;
        // Only main units of program models are candidates for a run. FindOrAdd keeps each global
        // id once, and BuildRunUnits later uses the position in this list as its index.
        if (bProgram && nKind == UNIT_MAIN)
            m_startUnits.FindOrAdd(GetGlobalObjectId(idModel, u));
        WriteUnitCalls(model, u, nKind);
    }
}

void CDbLoader::WriteUnitCalls(CLangModel& model, int nUnit, int nKind)
{
    const int idModel = model.GetModelId();
    const bool bJob = CategoryOf(m_pHyper->GetModelLanguage(idModel)) == CATEGORY_JOB;
    const CTorvaObject& unit = model.GetObjectConst(nUnit);
    CStdArray<int> references;
    // The walk below starts at the subobjects, so a unit that is itself a reference has to be
    // added here.
    if (unit.IsReference())
        references.Add(nUnit);
    for (int sub : unit.GetSubObjects())
        CollectUnitReferences(model, sub, false, references, nKind);
    const int nTypeOffset = nKind == UNIT_MAIN ? MAIN_UNIT_TYPE : INNER_UNIT_TYPE;
    const int iFromType = CallTreeLanguagePosition(model.GetLanguageIndex()) + nTypeOffset;
    const int idFrom = GetGlobalObjectId(idModel, nUnit);
    const CStdString fromName = model.GetValueText(nUnit);
    const int iTable = nKind == UNIT_MAIN ? DBT_CALL_TREE_EXT : DBT_CALL_TREE_INT;
    for (int r : references)
    {
        // The walk gathers references of whatever kind, so those of another kind are dropped here:
        // a program's external call tree does not list the paragraph calls inside it.
        if (model.GetUnitKind(r, false) != nKind)
            continue;
        const CTorvaHyperLink& up = model.GetObjectConst(r).GetUplink();
        const int idUpModel = up.GetModelId();
        // Only a link into another model needs that model's language. An unlinked reference, or
        // one within the same model, takes the type of the caller, and an unlinked one is still
        // written, with -1 as its target id.
        const int iToType = idUpModel != -1 && idUpModel != idModel
                                ? CallTreeLanguagePosition(LanguageIndexOf(idUpModel)) + nTypeOffset
                                : iFromType;
        const int idTo = idUpModel == -1 ? -1 : GetGlobalObjectId(idUpModel, up.GetObjectId());
        const CStdString toName = model.GetValueText(r);
        const CDbOrgSource org = r < m_aObjectPositions.GetSize() ? m_aObjectPositions[r] : CDbOrgSource();
        Row(iTable, CDbField(idFrom), CDbField(&fromName), CDbField(idTo), CDbField(&toName), CDbField(idModel),
            CDbField(model.GetSourceOffset(r)), CDbField(model.GetSourceLength(r)), CDbField(org.iSource),
            CDbField(org.iIndex), CDbField(org.nLength), CDbField(iFromType), CDbField(iToType), CDbField(0));
        // A linked target of a job becomes a root directly and leaves no edge. Links between main
        // units of other models become edges, while inner calls count for neither.
        const bool bLinked = model.GetObjectConst(r).HasUplink();
        if (bJob && bLinked)
            m_rootStartUnits.FindOrAdd(idTo);
        else if (!bJob && nKind == UNIT_MAIN && bLinked)
        {
            // The two arrays are parallel, with one edge at the same index in both, so they must
            // grow together.
            m_anEdgeCallers.Add(idFrom);
            m_anEdgeCallees.Add(idTo);
        }
    }
}

// ---- run units -----------------------------------------------------------------------------------

void CDbLoader::BuildRunUnits()
{
    // Works on start units and edges gathered across models, so WriteCallTrees must have run for
    // all of them first. m_anRunOfStart runs parallel to the start units and holds the run number,
    // or -1 for a unit that begins no run.
    const CStdArray<int>& starts = m_startUnits.aElements;
    const int nStarts = starts.GetSize();
    m_anRunOfStart.SetSize(nStarts);
    m_aRuns.RemoveAll();
    if (nStarts == 0)
        return;
    const int nEdges = m_anEdgeCallers.GetSize();
    // Without edges no run can have a second member, so each start unit becomes a run of its own,
    // numbered by its position.
    if (nEdges == 0)
    {
        for (int i = 0; i < nStarts; ++i)
        {
            m_anRunOfStart[i] = i;
            CStdArray<int> run;
            run.Add(starts[i]);
            m_aRuns.Add(run);
            Row(DBT_RUN_UNITS, CDbField(i), CDbField(starts[i]));
        }
        return;
    }
    // The edges in caller order, through an index.
    CStdArray<int> byCaller;
    byCaller.SetSize(nEdges);
    for (int e = 0; e < nEdges; ++e)
        byCaller[e] = e;
    // Sorting indexes leaves the parallel edge arrays untouched and puts the edges of one caller
    // side by side, which the binary search below relies on.
    std::sort(byCaller.begin(), byCaller.end(),
              [this](int a, int b) { return m_anEdgeCallers[a] < m_anEdgeCallers[b]; });
    const std::unordered_set<int> callees(m_anEdgeCallees.begin(), m_anEdgeCallees.end());
    // A start unit that no edge calls is a root, in addition to the job targets already entered.
    // If A and B only call each other, both are callees and neither becomes a root here.
    for (int s : starts)
        if (callees.count(s) == 0)
            m_rootStartUnits.FindOrAdd(s);
    for (int i = 0; i < nStarts; ++i)
    {
        m_anRunOfStart[i] = -1;
        // Root entries that are not among the start units get no run, because the loop goes over
        // the start units alone.
        if (m_rootStartUnits.Find(starts[i]) < 0)
            continue;
        m_anRunOfStart[i] = m_aRuns.GetSize();
        Row(DBT_START_UNITS, CDbField(starts[i]), CDbField(m_anRunOfStart[i]));
        CStdArray<int> run;
        run.Add(starts[i]);
        m_aRuns.Add(run);
    }
    for (int r = 0; r < m_aRuns.GetSize(); ++r)
    {
        CStdArray<int>& run = m_aRuns[r];
        // The visited set begins with the root, so recursive calls end. With edges 10 to 20, 10 to
        // 30 and 20 to 30, the run of 10 is 10, 20, 30. The set is fresh for each run, so a unit
        // may be a member of several.
        std::unordered_set<int> visited{run[0]};
        // The run grows while it is walked: breadth first, each unit once.
        for (int m = 0; m < run.GetSize(); ++m)
        {
            // The caller is copied and the run walked by index, because adding members may move
            // the array's storage.
            const int caller = run[m];
            auto first = std::lower_bound(byCaller.begin(), byCaller.end(), caller,
                                          [this](int e, int value) { return m_anEdgeCallers[e] < value; });
            for (auto it = first; it != byCaller.end() && m_anEdgeCallers[*it] == caller; ++it)
                if (visited.insert(m_anEdgeCallees[*it]).second)
                    run.Add(m_anEdgeCallees[*it]);
        }
        for (int member : run)
            Row(DBT_RUN_UNITS, CDbField(r), CDbField(member));
    }
}
