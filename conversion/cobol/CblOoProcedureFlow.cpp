// CCblOoProcedureFlow: numbering of the procedures and the choice of the
// form (see the header).
#include "conversion/cobol/CblOoProcedureFlow.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

using M = CCobolModel;

// How the method form writes a jump.
enum EJumpKind : int
{
    JUMP_CALL,  // a call of the target and a return
    JUMP_LOOP,  // a GO TO the start of its own procedure: a loop
    JUMP_RETURN // a return: to the exit paragraph that closes the section, or EXIT SECTION
};

} // namespace

struct CCblOoProcedureFlow::SJump
{
    int target = -1; // the number jumped to
    int kind = JUMP_CALL;
};

// A range the procedures run in: the main line, or what a PERFORM (a SORT
// procedure) runs, from its entry up to the end of its exit.
struct CCblOoProcedureFlow::SRange
{
    int entry = -1;
    int exit = -1;
    bool bMain = false;
    int first = -1; // the procedures the statement names, source ids
    int last = -1;
};

// What the walks found: the units whose end returns from some range, and
// those whose method form falls into the next procedure by a call.
struct CCblOoProcedureFlow::SWalk
{
    std::vector<char> returns;
    std::vector<char> continues;
    std::set<int> wholeSections; // sections the method form runs from head to end
    // By number: the exit of the range whose walk reached the unit last (-1
    // for the main line, 0 for none). What a walk meets at a unit, and
    // where it goes on from there, depends on the unit and the range's exit
    // alone (see WalkRange): a range stops where a walk up to the same exit
    // has been, so many ranges up to one exit cost one walk.
    std::vector<int> walkedFor;
};

CCblOoProcedureFlow::CCblOoProcedureFlow(const CCblOoCobolModel& source) : m_source(source)
{
    NumberSections();
}

void CCblOoProcedureFlow::NumberSections()
{
    const CStdArray<int> divisions = m_source.GetSymbolTable().GetUsers(M::SYM_DIVISION_PROCEDURE);
    if (divisions.IsEmpty())
        return;
    for (int section : m_source.GetObjectConst(divisions[0]).GetSubObjects())
    {
        if (m_source.GetSymbolId(section) != M::SYM_SECTION)
            continue;
        m_units.push_back({section, section, false});
        m_entries[section] = GetCount();
        for (int paragraph : m_source.GetObjectConst(section).GetSubObjects())
        {
            if (m_source.GetSymbolId(paragraph) != M::SYM_PARAGRAPH)
                continue;
            m_units.push_back({paragraph, section, false});
            m_entries[paragraph] = GetCount();
        }
        m_units.push_back({section, section, true});
        m_ends[section] = GetCount();
    }
}

int CCblOoProcedureFlow::EntryOf(int procedure) const
{
    const auto found = m_entries.find(procedure);
    return found == m_entries.end() ? -1 : found->second;
}

int CCblOoProcedureFlow::ExitOf(int procedure) const
{
    const auto end = m_ends.find(procedure);
    return end != m_ends.end() ? end->second : EntryOf(procedure);
}

int CCblOoProcedureFlow::SectionEndOf(int object) const
{
    for (int up = object; up >= 0; up = m_source.GetParent(up))
    {
        const auto end = m_ends.find(up);
        if (end != m_ends.end())
            return end->second;
    }
    return -1;
}

CStdString CCblOoProcedureFlow::NameOf(int number) const
{
    const SUnit& unit = GetUnit(number);
    const CStdString name = m_source.GetValueText(unit.procedure);
    return unit.bEnd ? "the end of " + name : name;
}

// ============================================================================
// Facts of the units
// ============================================================================

bool CCblOoProcedureFlow::FallsThrough(int number) const
{
    const SUnit& unit = GetUnit(number);
    if (unit.bEnd)
        return true;
    // A head's last statement stands before the section's first paragraph.
    int last = -1;
    for (int child : m_source.GetObjectConst(unit.procedure).GetSubObjects())
    {
        if (m_source.GetSymbolId(child) == M::SYM_PARAGRAPH)
            break;
        last = child;
    }
    if (last == -1 || m_source.GetSymbolId(last) == M::SYM_NAME)
        return true;
    return !m_source.IsTerminatingStatement(last, m_endsProgram) && !m_source.EndsWithGoTo(last);
}

void CCblOoProcedureFlow::CollectJumps(std::vector<std::vector<SJump>>& jumps) const
{
    jumps.assign(m_units.size() + 1, std::vector<SJump>());
    for (int number = 1; number <= GetCount(); ++number)
    {
        const SUnit& unit = GetUnit(number);
        if (unit.bEnd)
            continue;
        for (int child : m_source.GetObjectConst(unit.procedure).GetSubObjects())
        {
            // A head holds the section's statements before its first paragraph.
            if (m_source.GetSymbolId(child) == M::SYM_PARAGRAPH)
                break;
            AddJumps(number, child, jumps[number]);
        }
    }
    AddWheneverJumps(jumps);
}

void CCblOoProcedureFlow::AddJumps(int number, int object, std::vector<SJump>& jumps) const
{
    const SUnit& unit = GetUnit(number);
    const bool bParagraph = unit.procedure != unit.section;
    CStdArray<int> statements;
    m_source.FindDescendantsBySymbol(object, M::SYM_STAT_GOTO, statements, true);
    if (m_source.GetSymbolId(object) == M::SYM_STAT_GOTO)
        statements.InsertAt(0, object);
    for (int statement : statements)
    {
        // GO TO ... DEPENDING ON names several targets.
        for (int reference : m_source.GetObjectConst(statement).GetSubObjects())
        {
            const int symbol = m_source.GetSymbolId(reference);
            const int procedure = m_source.GetLinkedObject(reference);
            const int target = EntryOf(procedure);
            if ((symbol != M::SYM_PARAGRAPH && symbol != M::SYM_SECTION) || target == -1)
                continue;
            SJump jump{target, JUMP_CALL};
            if (target == number)
            {
                // The method form makes a loop of its own procedure unless
                // the jump stands in a loop of its own.
                bool bInLoop = false;
                for (int up = m_source.GetParent(statement); up >= 0 && up != unit.procedure;
                     up = m_source.GetParent(up))
                {
                    const int above = m_source.GetSymbolId(up);
                    bInLoop = bInLoop || above == M::SYM_STAT_PERFORM || above == M::SYM_STAT_SEARCH;
                }
                jump.kind = bInLoop ? JUMP_CALL : JUMP_LOOP;
            }
            else if (bParagraph && m_source.IsExitParagraph(procedure))
            {
                const int section = m_source.GetParent(procedure);
                if (m_source.GetChild(section, m_source.GetChildCount(section) - 1) == procedure)
                    jump.kind = JUMP_RETURN;
            }
            jumps.push_back(jump);
        }
    }
    CStdArray<int> exits;
    m_source.FindDescendantsBySymbol(object, M::SYM_STAT_EXIT_SECTION, exits, true);
    if (m_source.GetSymbolId(object) == M::SYM_STAT_EXIT_SECTION)
        exits.Add(object);
    if (!exits.IsEmpty())
        jumps.push_back({m_ends.at(unit.section), JUMP_RETURN});
}

int CCblOoProcedureFlow::FindProcedureByName(const CStdString& name) const
{
    for (int number = 1; number <= GetCount(); ++number)
    {
        const SUnit& unit = GetUnit(number);
        if (!unit.bEnd && m_source.GetValueText(unit.procedure).CompareNoCase(name) == 0)
            return unit.procedure;
    }
    return -1;
}

void CCblOoProcedureFlow::AddWheneverJumps(std::vector<std::vector<SJump>>& jumps) const
{
    // Each SQL statement may end in a jump to any handler the program names:
    // which WHENEVER applies is a matter of source order, and every one
    // counts here.
    std::set<int> handlers;
    for (int whenever : m_source.GetSymbolTable().GetUsers(LEGACY_SYM_PLSQL_STAT_WHENEVER))
    {
        const int label = m_source.FindChildByName(whenever, "label", "");
        if (label == -1)
            continue;
        int procedure = m_source.GetLinkedObject(label);
        if (EntryOf(procedure) == -1)
            procedure = FindProcedureByName(m_source.GetValueText(label));
        if (EntryOf(procedure) != -1)
            handlers.insert(EntryOf(procedure));
    }
    if (handlers.empty())
        return;
    for (int block : m_source.GetSymbolTable().GetUsers(LEGACY_SYM_EXEC_SQL))
    {
        const int procedure = m_source.GetParent(block);
        int number = EntryOf(procedure);
        for (int up = procedure; number == -1 && up >= 0; up = m_source.GetParent(up))
            number = EntryOf(up);
        if (number == -1 || m_source.GetSymbolId(m_source.GetFirstChild(block)) == LEGACY_SYM_PLSQL_STAT_WHENEVER)
            continue;
        for (int handler : handlers)
            jumps[number].push_back({handler, JUMP_CALL});
    }
}

void CCblOoProcedureFlow::CollectRanges(std::vector<SRange>& ranges) const
{
    std::set<std::pair<int, int>> seen;
    const auto add = [&](int first, int through) {
        const int from = m_source.GetLinkedObject(first);
        const int to = m_source.GetLinkedObject(through == -1 ? first : m_source.GetFirstChild(through));
        const int entry = EntryOf(from);
        const int exit = ExitOf(to);
        if (entry != -1 && exit != -1 && seen.insert(std::make_pair(entry, exit)).second)
            ranges.push_back({entry, exit, false, from, to});
    };
    for (int perform : m_source.GetSymbolTable().GetUsers(M::SYM_STAT_PERFORM))
    {
        const int first = m_source.GetFirstChild(perform);
        const int symbol = m_source.GetSymbolId(first);
        if (symbol == M::SYM_PARAGRAPH || symbol == M::SYM_SECTION)
            add(first, m_source.FindChildBySymbol(perform, M::SYM_THROUGH));
    }
    for (int sort : m_source.GetSymbolTable().GetUsers(M::SYM_STAT_SORT))
    {
        for (int position : {M::SYM_INPUT, M::SYM_OUTPUT})
        {
            CStdArray<int> phrases;
            m_source.FindDescendantsBySymbol(sort, position, phrases, true);
            for (int phrase : phrases)
                add(m_source.GetFirstChild(phrase), m_source.FindChildBySymbol(phrase, M::SYM_THROUGH));
        }
    }
}

void CCblOoProcedureFlow::CollectWholeSections(std::set<int>& sections) const
{
    // The main line calls the sections up to the first that ends the program.
    for (const SUnit& unit : m_units)
    {
        if (!unit.bEnd || !sections.insert(unit.section).second)
            continue;
        if (m_source.EndsProgram(unit.section, m_endsProgram))
            break;
    }
    CollectPerformedSections(m_source, sections);
}

void CCblOoProcedureFlow::CollectPerformedSections(const CCblOoCobolModel& source, std::set<int>& sections)
{
    const auto sectionOf = [&source](int reference) {
        return source.GetSymbolId(reference) == M::SYM_SECTION ? source.GetLinkedObject(reference) : -1;
    };
    for (int perform : source.GetSymbolTable().GetUsers(M::SYM_STAT_PERFORM))
    {
        const int first = source.GetFirstChild(perform);
        const int through = source.FindChildBySymbol(perform, M::SYM_THROUGH);
        const int last = source.GetFirstChild(through);
        if (through != -1 && sectionOf(first) != -1 && sectionOf(last) != -1)
        {
            sections.insert(sectionOf(first));
            sections.insert(sectionOf(last));
        }
        else if (through == -1 && sectionOf(first) != -1)
            sections.insert(sectionOf(first));
    }
    // SORT procedures stand below the statement's code-block.
    for (int sort : source.GetSymbolTable().GetUsers(M::SYM_STAT_SORT))
    {
        for (int symbol : {M::SYM_INPUT, M::SYM_OUTPUT})
        {
            CStdArray<int> procedures;
            source.FindDescendantsBySymbol(sort, symbol, procedures, true);
            for (int procedure : procedures)
            {
                if (sectionOf(source.GetFirstChild(procedure)) != -1)
                    sections.insert(sectionOf(source.GetFirstChild(procedure)));
            }
        }
    }
    for (int handler : source.GetSymbolTable().GetUsers(M::SYM_CICS_STAT_HANDLE_CONDITION))
    {
        const int reference = source.GetFirstChild(source.FindChildBySymbol(handler, M::SYM_MAPFAIL));
        if (sectionOf(reference) != -1)
            sections.insert(sectionOf(reference));
    }
}

bool CCblOoProcedureFlow::HasExitParagraphInside(CStdString& reason) const
{
    // EXIT PARAGRAPH as the last statement of its paragraph does nothing;
    // anywhere else it is a jump to the paragraph's end, which the method
    // form would write as a return that skips the call of the next one.
    for (int statement : m_source.GetSymbolTable().GetUsers(M::SYM_STAT_EXIT))
    {
        if (!m_source.IsExitParagraphStatement(statement))
            continue;
        const int parent = m_source.GetParent(statement);
        if (m_source.GetSymbolId(parent) != M::SYM_PARAGRAPH || m_source.GetNextSibling(statement) != -1)
        {
            reason.Format(
                "EXIT PARAGRAPH stands before the end of %s",
                m_source.GetValueText(m_source.FindAncestorBySymbol(statement, M::SYM_PARAGRAPH)).GetString());
            return true;
        }
    }
    return false;
}

std::unordered_map<int, int> CCblOoProcedureFlow::FindNextPerformers(const CStdArray<int>& performs) const
{
    std::set<int> performers;
    for (int perform : performs)
    {
        for (int symbol : {M::SYM_PARAGRAPH, M::SYM_SECTION})
        {
            const int procedure = m_source.FindAncestorBySymbol(perform, symbol);
            if (procedure != -1)
                performers.insert(procedure);
        }
    }
    std::unordered_map<int, int> next;
    std::set<int> parents;
    for (int performer : performers)
    {
        const int parent = m_source.GetParent(performer);
        if (!parents.insert(parent).second)
            continue;
        // From the last sibling back: the nearest performer at or after each.
        const CStdArray<int>& siblings = m_source.GetObjectConst(parent).GetSubObjects();
        int nearest = -1;
        for (int i = siblings.GetSize() - 1; i >= 0; --i)
        {
            if (performers.count(siblings[i]) != 0)
                nearest = siblings[i];
            next[siblings[i]] = nearest;
        }
    }
    return next;
}

bool CCblOoProcedureFlow::HasJumpFromNestedPerform(CStdString& reason) const
{
    // The procedures a PERFORM names, from its first up to its last.
    const auto span = [this](int first, int last, std::set<int>& procedures) {
        for (int p = first; p != -1 && p <= last; p = m_source.GetNextSibling(p))
            procedures.insert(p);
    };
    // The procedure whose method holds the object.
    const auto holder = [this](int object) {
        const int paragraph = m_source.FindAncestorBySymbol(object, M::SYM_PARAGRAPH);
        return paragraph != -1 ? paragraph : m_source.FindAncestorBySymbol(object, M::SYM_SECTION);
    };
    const CStdArray<int> gotos = m_source.GetSymbolTable().GetUsers(M::SYM_STAT_GOTO);
    const CStdArray<int> performs = m_source.GetSymbolTable().GetUsers(M::SYM_STAT_PERFORM);
    const std::unordered_map<int, int> nextPerformer = FindNextPerformers(performs);
    for (int perform : performs)
    {
        const int through = m_source.FindChildBySymbol(perform, M::SYM_THROUGH);
        if (through == -1)
            continue;
        const int first = m_source.GetLinkedObject(m_source.GetFirstChild(perform));
        const int last = m_source.GetLinkedObject(m_source.GetFirstChild(through));
        if (EntryOf(first) == -1 || EntryOf(last) == -1 || m_source.GetNextSibling(last) == -1)
            continue;
        // No procedure of the range holds a PERFORM: one look-up, not a walk
        // over the range.
        const auto performer = nextPerformer.find(first);
        if (performer == nextPerformer.end() || performer->second == -1 || performer->second > last)
            continue;
        std::set<int> members;
        span(first, last, members);
        // What the PERFORMs inside the range run.
        std::set<int> performed;
        for (int member : members)
        {
            CStdArray<int> inner;
            m_source.FindDescendantsBySymbol(member, M::SYM_STAT_PERFORM, inner, true);
            for (int nested : inner)
            {
                const int from = m_source.GetLinkedObject(m_source.GetFirstChild(nested));
                const int upTo = m_source.FindChildBySymbol(nested, M::SYM_THROUGH);
                span(from, upTo != -1 ? m_source.GetLinkedObject(m_source.GetFirstChild(upTo)) : from, performed);
            }
        }
        if (performed.empty())
            continue;
        // The range's procedures and those their jumps reach.
        std::set<int> reach;
        std::vector<int> work(members.begin(), members.end());
        while (!work.empty())
        {
            const int procedure = work.back();
            work.pop_back();
            if (procedure == -1 || !reach.insert(procedure).second)
                continue;
            CStdArray<int> jumps;
            m_source.FindDescendantsBySymbol(procedure, M::SYM_STAT_GOTO, jumps, true);
            for (int jump : jumps)
            {
                for (int reference : m_source.GetObjectConst(jump).GetSubObjects())
                {
                    const int symbol = m_source.GetSymbolId(reference);
                    if (symbol == M::SYM_PARAGRAPH || symbol == M::SYM_SECTION)
                        work.push_back(m_source.GetLinkedObject(reference));
                }
            }
        }
        for (int jump : gotos)
        {
            const int from = holder(jump);
            const int reference = m_source.GetFirstChild(jump);
            const int symbol = reference != -1 ? m_source.GetSymbolId(reference) : -1;
            if (symbol != M::SYM_PARAGRAPH && symbol != M::SYM_SECTION)
                continue;
            const int target = m_source.GetLinkedObject(reference);
            if (from == -1 || from == target || performed.count(from) == 0 || reach.count(target) == 0 ||
                m_source.EndsProgramWithoutJump(target))
                continue;
            // A GO TO the exit paragraph that closes its section is a return.
            const int section = m_source.GetParent(target);
            if (m_source.GetSymbolId(section) == M::SYM_SECTION &&
                m_source.GetChild(section, m_source.GetChildCount(section) - 1) == target &&
                m_source.IsExitParagraph(target) && m_source.GetSymbolId(from) == M::SYM_PARAGRAPH)
                continue;
            reason.Format("%s goes to %s from a PERFORM inside the range of PERFORM %s THRU %s",
                          m_source.GetValueText(from).GetString(), m_source.GetValueText(target).GetString(),
                          m_source.GetValueText(first).GetString(), m_source.GetValueText(last).GetString());
            return true;
        }
    }
    return false;
}

// ============================================================================
// The choice
// ============================================================================

CCblOoProcedureFlow::EForm CCblOoProcedureFlow::Choose(CStdString& reason) const
{
    reason.Empty();
    if (m_units.empty())
        return FORM_METHODS;
    if (HasExitParagraphInside(reason) || HasJumpFromNestedPerform(reason))
        return FORM_DISPATCH;
    std::vector<std::vector<SJump>> jumps;
    CollectJumps(jumps);
    std::vector<SRange> ranges;
    ranges.push_back({1, GetCount(), true, -1, -1});
    CollectRanges(ranges);
    SWalk walk;
    walk.returns.assign(m_units.size() + 1, 0);
    walk.continues.assign(m_units.size() + 1, 0);
    CollectWholeSections(walk.wholeSections);
    for (const SRange& range : ranges)
    {
        // A cancel ends the choice: the run drops the item.
        if (CStdRunTimeInfo::Current().IsCancelRequested())
            return FORM_METHODS;
        if (!WalkRange(range, jumps, walk, reason))
            return FORM_DISPATCH;
    }
    for (int number = 1; number <= GetCount(); ++number)
    {
        if (walk.returns[number] && walk.continues[number])
        {
            reason.Format("%s ends a PERFORM range and falls into the next procedure elsewhere",
                          NameOf(number).GetString());
            return FORM_DISPATCH;
        }
    }
    return FORM_METHODS;
}

bool CCblOoProcedureFlow::WalkRange(const SRange& range, const std::vector<std::vector<SJump>>& jumps, SWalk& walk,
                                    CStdString& reason) const
{
    // A range whose last procedure stands before its first one runs to the
    // end of the program; the method form reports that it cannot chain it.
    if (range.entry > range.exit)
        return true;
    // Besides its exit, a walk reads its entry only in the reasons: every
    // unit it reaches lies after the entry (a jump back ends the walk), and
    // ids grow in source order, so IsChained's test of the range's first
    // procedure holds for each alike.
    const int key = range.bMain ? -1 : range.exit;
    walk.walkedFor.resize(m_units.size() + 1, 0);
    // A work list, not recursion: a range may hold every procedure.
    std::vector<int> work(1, range.entry);
    while (!work.empty())
    {
        const int number = work.back();
        work.pop_back();
        if (walk.walkedFor[number] == key)
            continue;
        walk.walkedFor[number] = key;
        for (const SJump& jump : jumps[number])
        {
            if (!CheckJump(range, number, jump, reason))
                return false;
            const SUnit& target = GetUnit(jump.target);
            // A loop stays in its procedure; a procedure that ends the
            // program never comes back.
            const bool bEnds = !target.bEnd && m_source.EndsProgramWithoutJump(target.procedure);
            if (jump.kind != JUMP_LOOP && !bEnds)
                work.push_back(jump.target);
        }
        if (!FallsThrough(number))
            continue;
        const SUnit& unit = GetUnit(number);
        if (!range.bMain && number == range.exit)
        {
            // The end of a section returns where the method of its last
            // procedure returns.
            walk.returns[unit.bEnd ? number - 1 : number] = 1;
            continue;
        }
        if (number == GetCount())
        {
            if (range.bMain)
                continue;
            reason.Format("a PERFORM of %s runs past the end of the program", NameOf(range.entry).GetString());
            return false;
        }
        if (unit.bEnd && range.bMain && m_source.EndsProgram(unit.section, m_endsProgram))
        {
            reason.Format("the main line runs past %s", NameOf(number).GetString());
            return false;
        }
        // Within a section the method form calls the next paragraph; past
        // the end of a section the main line calls the next one, a PERFORM
        // range the method of its last procedure does.
        if (!GetUnit(number + 1).bEnd && !(unit.bEnd && range.bMain))
        {
            const int caller = unit.bEnd ? number - 1 : number;
            walk.continues[caller] = 1;
            if (!IsChained(range, walk, caller))
            {
                reason.Format("a PERFORM from %s runs on from %s, which the method form would not chain",
                              NameOf(range.entry).GetString(), NameOf(caller).GetString());
                return false;
            }
        }
        if (IsSkippedByMethods(range, number + 1))
        {
            reason.Format("%s falls into %s, which the method form would not call", NameOf(number).GetString(),
                          NameOf(number + 1).GetString());
            return false;
        }
        work.push_back(number + 1);
    }
    return true;
}

bool CCblOoProcedureFlow::IsChained(const SRange& range, const SWalk& walk, int number) const
{
    // The method form calls the next procedure from the sections it runs
    // whole (those of the main line and those performed as sections), and
    // along a THRU range's procedures up to, not into, its last one.
    const SUnit& unit = GetUnit(number);
    if (walk.wholeSections.count(unit.section) != 0 && !GetUnit(number + 1).bEnd)
        return true;
    return !range.bMain && range.first <= unit.procedure && unit.procedure < range.last;
}

bool CCblOoProcedureFlow::IsSkippedByMethods(const SRange& range, int number) const
{
    // The method form calls no paragraph that closes its section (or the
    // range) and begins with a jump or an end: right for an EXIT
    // paragraph, which runs nothing, and on the main line for one that
    // ends the program (the run ends all the same).
    const SUnit& unit = GetUnit(number);
    if (unit.bEnd || unit.procedure == unit.section)
        return false;
    const bool bLast = GetUnit(number + 1).bEnd || (!range.bMain && number == range.exit);
    int first = m_source.GetChild(unit.procedure, 1);
    if (!bLast || first == -1)
        return false;
    bool bNothing = true;
    for (int statement = first; statement != -1 && bNothing; statement = m_source.GetNextSibling(statement))
        bNothing = m_source.GetSymbolId(statement) == M::SYM_STAT_EXIT;
    if (bNothing || !m_source.IsJumpStatement(first) || m_source.FindChildBySymbol(first, M::SYM_DEPENDING) != -1)
        return false;
    return !(range.bMain && m_source.IsTerminatingStatement(first, m_endsProgram));
}

bool CCblOoProcedureFlow::CheckJump(const SRange& range, int number, const SJump& jump, CStdString& reason) const
{
    const SUnit& from = GetUnit(number);
    const SUnit& to = GetUnit(jump.target);
    if (jump.kind == JUMP_LOOP)
        return true;
    const CStdString source = NameOf(number);
    const CStdString target = NameOf(jump.target);
    // A jump to a procedure that ends the program never comes back: its
    // call is as good as a transfer.
    if (!to.bEnd && m_source.EndsProgramWithoutJump(to.procedure))
        return true;
    if (to.section != from.section)
    {
        reason.Format("%s goes to %s in another section", source.GetString(), target.GetString());
        return false;
    }
    if (jump.kind == JUMP_RETURN)
    {
        // The return ends the section: right for the main line and for a
        // range that ends there.
        if (range.bMain || range.exit == jump.target || range.exit == m_ends.at(to.section))
            return true;
        reason.Format("%s leaves its section where a PERFORM up to %s goes on", source.GetString(),
                      NameOf(range.exit).GetString());
        return false;
    }
    if (jump.target <= number)
    {
        reason.Format("%s goes back to %s", source.GetString(), target.GetString());
        return false;
    }
    if (!range.bMain && jump.target > range.exit)
    {
        reason.Format("%s goes to %s, out of the range a PERFORM of %s runs", source.GetString(), target.GetString(),
                      NameOf(range.entry).GetString());
        return false;
    }
    return true;
}

// ============================================================================
// The dispatch form in the target model
// ============================================================================

int CCblOoProcedureFlow::FindDispatchMethod(const COoModel& target, int classBody)
{
    if (classBody == -1)
        return -1;
    // The program rule made it (no source object) and keeps its name for it.
    for (int member : target.GetObjectConst(classBody).GetSubObjects())
    {
        if (target.GetSymbolId(member) == OO_SYM_METHOD && target.GetExternalId(member) == -1 &&
            target.GetValueText(member) == DISPATCH_METHOD)
            return member;
    }
    return -1;
}

bool CCblOoProcedureFlow::IsBesideDispatch(const COoModel& target, int object, int dispatch)
{
    const int method = target.FindAncestorBySymbol(object, OO_SYM_METHOD);
    return dispatch != -1 && method != -1 && target.GetParent(method) == target.GetParent(dispatch);
}

int CCblOoProcedureFlow::FindJumpField(const COoModel& target, int dispatch)
{
    CStdArray<int> references;
    target.FindDescendantsBySymbol(dispatch, OO_SYM_VARIABLE, references, true);
    const int classBody = target.GetParent(dispatch);
    for (int reference : references)
    {
        const int declaration = target.GetLinkedObject(reference);
        if (declaration != -1 && target.GetParent(declaration) == classBody)
            return declaration;
    }
    return -1;
}

void CCblOoProcedureFlow::MakeTransfer(COoModel& target, int statement, int field, int number,
                                       const CStdString& comment)
{
    int parent = -1;
    int position = -1;
    target.GetParentAndIndex(statement, parent, position);
    const int assignment = target.CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
    target.CopyTokenRange(statement, assignment);
    const int assign = target.CreateDefinition(assignment, OO_SYM_EXPR_ASSIGN);
    target.LinkObject(target.CreateReference(assign, target.GetValueText(field), OO_SYM_VARIABLE), field);
    target.AddIntLiteral(assign, number, -1);
    if (!comment.IsEmpty())
        target.AddComment(assignment, comment);
    // At the end of a method the method's end is the return.
    if (target.GetNextSibling(statement) == -1 && target.GetSymbolId(target.GetParent(parent)) == OO_SYM_METHOD)
    {
        target.DeleteObject(statement);
        return;
    }
    while (target.GetFirstChild(statement) != -1)
        target.DeleteObject(target.GetFirstChild(statement));
    target.SetObjectSymbolId(statement, OO_SYM_STAT_RETURN);
}

int CCblOoProcedureFlow::AddPerformCall(COoModel& target, int parent, int dispatch, int first, int last)
{
    const int call = target.AddCall(parent, target.GetValueText(dispatch), -1);
    target.LinkObject(call, dispatch);
    target.LinkObject(target.GetFirstChild(call), dispatch);
    target.AddIntArgument(call, first, -1);
    target.AddIntArgument(call, last, -1);
    return call;
}
