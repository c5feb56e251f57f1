// CCobolLinker.
#include "languages/cobol/CobolLinker.h"

#include "languages/cobol/CobolModel.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// Symbol ids of the COBOL vocabulary (fixed positions in every COBOL model).
constexpr int kVariable = CCobolModel::SYM_VARIABLE;
constexpr int kFile = CCobolModel::SYM_FILE;
constexpr int kSwitch = CCobolModel::SYM_SWITCH;
constexpr int kIdent = CCobolModel::SYM_IDENT;
constexpr int kSymbCond = CCobolModel::SYM_SYMB_COND;
constexpr int kSectionFile = CCobolModel::SYM_SECTION_FILE;
constexpr int kDepending = CCobolModel::SYM_DEPENDING;

} // namespace

CCobolLinker::~CCobolLinker() = default;

// The position of each text is its listed symbol number, so the order has to match the LISTED_
// constants: entry 0, paragraph 1, program 2, section 3.
void CCobolLinker::GetLinkSymbols(CStringArray& texts)
{
    for (const char* s : {"entry", "paragraph", "program", "section"})
        texts.Add(CStdString(s));
}

void CCobolLinker::DefineAliases()
{
    AddSymbolAlias(LISTED_PROGRAM, LISTED_ENTRY);
    AddSymbolAlias(LISTED_PARAGRAPH, LISTED_SECTION);
    AddSymbolAlias(LISTED_SECTION, LISTED_PARAGRAPH);
}

bool CCobolLinker::NodesMatch(int candidate, int node)
{
    const CTorvaLinkerView* pView = GetLinkerView();
    if (pView == nullptr)
        return false;
    // A program name may match a node of another language; for other names both nodes must have
    // the same language id. The base class still has the last word on the match.
    if (HasListedSymbol(node, LISTED_PROGRAM) ||
        pView->GetNodeConst(node).idLang == pView->GetNodeConst(candidate).idLang)
        return CTorvaLinker::NodesMatch(candidate, node);
    return false;
}

bool CCobolLinker::CanSearchInto(int node, int candidate)
{
    const CTorvaLinkerView* pView = GetLinkerView();
    if (pView == nullptr)
        return false;
    const CTorvaNode& a = pView->GetNodeConst(node);
    const CTorvaNode& b = pView->GetNodeConst(candidate);
    // Within one module a candidate that is no scope may be searched by any node. A scope is
    // entered when it is a section and the node names a section or paragraph. Across modules both
    // sides have to be programs.
    if (a.idMod == b.idMod)
        return ((HasListedSymbol(node, LISTED_SECTION) || HasListedSymbol(node, LISTED_PARAGRAPH)) &&
                HasListedSymbol(candidate, LISTED_SECTION)) ||
               !b.IsScope();
    return HasListedSymbol(node, LISTED_PROGRAM) && HasListedSymbol(candidate, LISTED_PROGRAM);
}

void CCobolLinker::LinkModel(CTorvaModel& model)
{
    // The references are gathered before anything is linked, because the loop below changes the
    // symbols that the collection tests.
    CIntArray references;
    CollectDataReferences(model, model.GetRoot(), references);
    // The declarations of every name, found once: a program that uses one
    // item a million times resolves each use among that item's
    // declarations, not among all its uses.
    IndexDeclarations(model);
    CTorvaHyperPath path;
    CTorvaHyperPath declarations;
    for (int reference : references)
    {
        BuildQualifierPath(model, reference, path);
        if (!ResolveQualifiedReference(model, path, declarations))
            continue;
        // The two paths run in parallel: for A OF B, element 0 pairs the use of A with its
        // declaration and element 1 does the same for B. One resolved reference therefore links
        // its qualifiers as well.
        for (int j = 0; j < path.GetCount(); ++j)
        {
            const int q = path.GetIds()[j];
            const int p = declarations.GetIds()[j];
            // The path can also hold a declaration that encloses the reference; that one is not a
            // reference and gets no link.
            if (model.IsReference(q))
                model.LinkObject(q, p);
            if (model.GetSymbolId(q) != model.GetSymbolId(p))
            {
                model.GetSymbolTable().SetObjectSymbol(model.GetObject(q), model.GetSymbolId(p));
                // An object with children may lie on the way up from others, so a new symbol can
                // change what FindVariableAbove has stored for them. A leaf is nobody's ancestor
                // and leaves the stored answers valid.
                if (model.GetChildCount(q) > 0)
                    m_variableAbove.assign(m_variableAbove.size(), -2);
            }
            // The qualification and subscript nodes around the name.
            int child = q;
            const bool bFirst = model.GetFirstChild(model.GetParent(q)) == q;
            // The climb is bounded by the object count, so a loop in the parent chain cannot hang
            // it.
            int steps = model.GetObjectCount() + 1;
            for (int parent = model.GetParent(child); parent != -1 && steps-- > 0; parent = model.GetParent(child))
            {
                const CTorvaObject& o = model.GetObjectConst(parent);
                const bool bLink =
                    bFirst ? (o.IsLeftInRightReference() || o.IsArrayReference()) : o.IsRightInLeftReference();
                if (!bLink)
                    break;
                model.LinkObject(parent, p);
                child = parent;
            }
        }
    }
    // The index describes the model as it is during this call. With m_pIndexed null, later direct
    // calls of the search methods go back to reading the model itself.
    m_declarations.clear();
    m_pIndexed = nullptr;
    m_variableAbove.clear();
    CTorvaLinker::LinkModel(model);
}

void CCobolLinker::IndexDeclarations(const CTorvaModel& model)
{
    m_declarations.clear();
    m_pIndexed = &model;
    m_variableAbove.assign(static_cast<size_t>(std::max(model.GetObjectCount(), 0)), -2);
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        if (!model.IsValidObjectId(id))
            continue;
        const CTorvaObject& o = model.GetObjectConst(id);
        const int s = o.GetSymbolId();
        const int value = model.GetValueId(id);
        // These three symbols have to stay the same as in the unindexed branch of
        // FindDeclarationPaths, or the two would find different declarations.
        if (value != -1 && o.IsDeclaration() && (s == kVariable || s == kFile || s == kSymbCond))
            m_declarations[value].push_back(id);
    }
    // In the order the value's users are listed.
    const CTorvaValueTable& values = model.GetValueTable();
    for (auto& [value, ids] : m_declarations)
    {
        if (ids.size() < 2)
            continue;
        // The order matters because ResolveQualifiedReference takes the first candidate when
        // several remain. Ids were collected in ascending order, so they are sorted back to the
        // order the unindexed search would see.
        std::unordered_map<int, size_t> rank;
        size_t n = 0;
        for (int user : values.GetUsers(value))
            rank.emplace(user, n++);
        std::stable_sort(ids.begin(), ids.end(), [&rank](int a, int b) { return rank[a] < rank[b]; });
    }
}

void CCobolLinker::CollectDataReferences(const CTorvaModel& model, int object, CIntArray& references) const
{
    // An explicit stack replaces recursion, so a very deep expression cannot exhaust the call
    // stack. The budget ends the walk after object count + 1 visits.
    std::vector<int> pending{object};
    long long budget = model.GetObjectCount() + 1LL;
    while (!pending.empty() && budget-- > 0)
    {
        const int id = pending.back();
        pending.pop_back();
        const CTorvaObject& o = model.GetObjectConst(id);
        const int s = o.GetSymbolId();
        // An object of another language is not collected itself, but its sub-objects are still
        // visited.
        if (o.IsReference() && o.GetLanguageId() == model.GetLanguageIndex() &&
            (s == kVariable || s == kFile || s == kSwitch || s == kIdent))
            references.Add(id);
        const int n = o.GetSubObjectCount();
        // Pushed in reverse so that they are visited in order; below a
        // right-in-left reference last to first.
        if (o.IsRightInLeftReference())
            for (int i = 0; i < n; ++i)
                pending.push_back(o.GetSubObject(i));
        else
            for (int i = n - 1; i >= 0; --i)
                pending.push_back(o.GetSubObject(i));
    }
}

// Climbs from the reference and adds the other operand of each qualification it passes, so A OF B
// gives the path A, B. A data item whose declaration encloses the reference counts as a qualifier
// too, and an object with the symbol kDepending ends the climb.
void CCobolLinker::BuildQualifierPath(const CTorvaModel& model, int reference, CTorvaHyperPath& path) const
{
    CIntArray ids;
    ids.Add(reference);
    int o = reference;
    int steps = model.GetObjectCount() + 1;
    while (o > 0 && steps-- > 0)
    {
        o = model.GetParent(o);
        if (o == -1)
            break;
        const CTorvaObject& obj = model.GetObjectConst(o);
        if (obj.IsLeftInRightReference())
            ids.Add(obj.GetSubObject(1));
        else if (obj.IsRightInLeftReference())
            ids.Add(obj.GetSubObject(0));
        else if (obj.IsDeclaration() && obj.GetSymbolId() == kVariable)
            ids.Add(o);
        else if (obj.GetSymbolId() == kDepending)
            break;
        else
            o = FindVariableAbove(model, o);
    }
    path.SetPath(ids);
}

int CCobolLinker::FindVariableAbove(const CTorvaModel& model, int object) const
{
    const int count = static_cast<int>(m_variableAbove.size());
    // The stored answers belong to the indexed model; for another model or an id beyond the table
    // the plain search is used.
    if (m_pIndexed != &model || object < 0 || object >= count)
        return model.FindAncestorBySymbol(object, kVariable);
    // Up from the object to a variable or to an object whose answer is
    // known; every object passed has the same answer.
    m_walked.clear();
    int found = -1;
    for (int x = object; static_cast<int>(m_walked.size()) <= count;)
    {
        m_walked.push_back(x);
        const int parent = model.GetParent(x);
        if (parent == x || parent < 0 || parent >= count)
            break;
        if (model.GetSymbolId(parent) == kVariable)
        {
            found = parent;
            break;
        }
        // A stored -1 is a known answer, namely that no variable lies above, and differs from -2,
        // not yet known.
        if (m_variableAbove[static_cast<size_t>(parent)] != -2)
        {
            found = m_variableAbove[static_cast<size_t>(parent)];
            break;
        }
        x = parent;
    }
    // If the walk goes from 9 to 7 and finds variable 4 above it, both 9 and 7 store 4. A later
    // walk from another child of 7 then stops after one step.
    for (int x : m_walked)
        m_variableAbove[static_cast<size_t>(x)] = found;
    return found;
}

void CCobolLinker::FindDeclarationPaths(const CTorvaModel& model, const CTorvaHyperPath& path,
                                        CStdArray<CTorvaHyperPath>& paths) const
{
    paths.RemoveAll();
    if (path.IsEmpty())
        return;
    const CIntArray& qualifiers = path.GetIds();
    const int value = model.GetValueId(qualifiers[0]);
    // A name without a value id cannot be looked up, and the result stays empty.
    if (value == -1)
        return;
    std::vector<int> listed;
    const std::vector<int>* pCandidates = nullptr;
    if (m_pIndexed == &model)
    {
        const auto it = m_declarations.find(value);
        if (it == m_declarations.end())
            return;
        pCandidates = &it->second;
    }
    else
    {
        for (int user : model.GetValueTable().GetUsers(value))
        {
            const CTorvaObject& c = model.GetObjectConst(user);
            const int s = c.GetSymbolId();
            if (c.IsDeclaration() && (s == kVariable || s == kFile || s == kSymbCond))
                listed.push_back(user);
        }
        pCandidates = &listed;
    }
    for (int candidate : *pCandidates)
    {
        CIntArray found;
        found.Add(candidate);
        int next = 1;
        int left = candidate;
        int steps = model.GetObjectCount() + 1;
        // Qualifiers may skip levels. Take A OF C with A declared in B and B in C: B does not
        // match and is passed over, then C matches, and the path found is A, C.
        while (next < qualifiers.GetSize() && steps-- > 0)
        {
            int ancestor = model.GetParent(left);
            if (ancestor == -1)
                break;
            if (model.GetSymbolId(ancestor) == kSectionFile)
            {
                // A record of the FILE SECTION: its FD or SD entry is the
                // nearest file entry before it. A file entry left behind
                // ends the walk (no earlier FD encloses it).
                if (model.GetSymbolId(left) == kFile)
                    break;
                ancestor = -1;
                for (int sibling = model.GetPreviousSibling(left); sibling != -1;
                     sibling = model.GetPreviousSibling(sibling))
                    if (model.GetSymbolId(sibling) == kFile)
                    {
                        ancestor = sibling;
                        break;
                    }
                if (ancestor == -1)
                    break;
            }
            const int as = model.GetSymbolId(ancestor);
            // Above data items and files there is nothing that could qualify a name.
            if (as != kVariable && as != kFile)
                break;
            if (model.GetValueId(ancestor) == model.GetValueId(qualifiers[next]))
            {
                found.Add(ancestor);
                ++next;
            }
            left = ancestor;
        }
        // A declaration counts when the whole chain was matched; an unqualified name has a chain
        // of one, so each of its declarations passes.
        if (next == qualifiers.GetSize())
        {
            CTorvaHyperPath result;
            result.SetPath(found);
            paths.Add(result);
        }
    }
}

bool CCobolLinker::ResolveQualifiedReference(const CTorvaModel& model, const CTorvaHyperPath& path,
                                             CTorvaHyperPath& result) const
{
    CStdArray<CTorvaHyperPath> candidates;
    FindDeclarationPaths(model, path, candidates);
    if (candidates.IsEmpty())
        return false;
    // A single candidate is taken whatever its depth; the depth rule below serves to choose among
    // several.
    if (candidates.GetSize() == 1)
    {
        result = candidates[0];
        return true;
    }
    // The number of declarations directly above an element: 0 for a
    // level-01 item, -1 for an element that is no declaration.
    const auto depth = [&](int element) {
        if (!model.IsDeclaration(element))
            return -1;
        int d = 0;
        int steps = model.GetObjectCount() + 1;
        for (int p = model.GetParent(element);
             p != -1 && model.IsDeclaration(p) && model.GetSymbolId(p) == kVariable && steps-- > 0;
             p = model.GetParent(p))
            ++d;
        return d;
    };
    std::vector<int> remaining;
    for (int i = 0; i < candidates.GetSize(); ++i)
        remaining.push_back(i);
    // Narrows the candidates from the outermost qualifier inwards to the name itself, keeping at
    // each position those with the smallest depth above 0. For an unqualified A declared at depths
    // 1 and 2, the one at depth 1 stays.
    for (int position = path.GetCount() - 1; position >= 0 && !remaining.empty(); --position)
    {
        int smallest = -1;
        for (int i : remaining)
        {
            const int d = depth(candidates[i].GetIds()[position]);
            // Depth 0 and -1 never set the minimum. If no candidate lies deeper than that at this
            // position, none is kept and the reference stays unresolved, as with two level-01
            // items of the same name.
            if (d > 0 && (smallest == -1 || d < smallest))
                smallest = d;
        }
        std::vector<int> kept;
        for (int i : remaining)
            if (smallest != -1 && depth(candidates[i].GetIds()[position]) == smallest)
                kept.push_back(i);
        remaining.swap(kept);
    }
    if (remaining.empty())
        return false;
    // Candidates of equal depth at each position all get this far, and the first in the order of
    // the name's users is taken.
    result = candidates[remaining.front()];
    return true;
}
