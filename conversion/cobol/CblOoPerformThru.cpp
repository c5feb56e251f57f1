// CCblOoCrSource: the PERFORM ... THRU ranges.
//
// A PERFORM A THRU C runs A, B and C and returns after C. With every
// paragraph a method, the range runs when each of its procedures that falls
// through calls the next one (ChainThruRange), so calling A runs it. Where
// ranges overlap, or where a range is also entered by fall-through or by a
// GO TO from outside, one chain serves several ranges: the methods of the
// merged range get an int count "n", decrement it and call their successor
// only while it stays above 0. The PERFORM passes the number of procedures
// of its range, callers from outside pass UNLIMITED_COUNT, and a GO TO
// inside the range passes n shifted by the distance of its jump.
//
// Procedures are compared by id: ids grow in source order, and the class
// body holds the methods in that order.
#include "conversion/cobol/CblOoCrSource.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using M = CCobolModel;

bool Holds(const CCblOoCrSource::CRange& range, int procedure)
{
    return range.first <= procedure && procedure <= range.second;
}

} // namespace

void CCblOoCrSource::ConvertPerformThru(CIdSet& chain)
{
    const COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    CRangeSet ranges;
    for (int perform : pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_STAT_PERFORM)))
    {
        const int through = pTarget->FindChildBySymbol(perform, GetSymbolId(M::SYM_THROUGH));
        if (through == -1)
            continue;
        const int first = pSource->GetLinkedObject(pTarget->GetFirstChild(perform));
        const int last = pSource->GetLinkedObject(pTarget->GetFirstChild(through));
        // Only ranges of procedures that became methods chain: those of the
        // DECLARATIVES stay as they were.
        if (first != -1 && last != -1 && GetBody(first) != -1 && GetBody(last) != -1)
            ranges.insert(CRange(first, last));
    }
    if (ranges.empty())
        return;
    CIdSet rangeChain;
    SChainWalks walks;
    const int objects = pSource->GetObjectCount();
    walks.reachedFor.assign(static_cast<size_t>(std::max(objects, 0)), 0);
    walks.fallsFor.assign(static_cast<size_t>(std::max(objects, 0)), 0);
    for (int member : pTarget->GetObjectConst(GetMainClassBody()).GetSubObjects())
    {
        if (chain.count(member) == 0)
            walks.unchained.insert(member);
    }
    for (const CRange& range : ranges)
    {
        // A program of tens of thousands of ranges: a cancel ends the rule
        // here, the run drops the item.
        if (CStdRunTimeInfo::Current().IsCancelRequested())
            return;
        ChainThruRange(range.first, range.second, rangeChain, walks);
    }
    CRangeSet derived;
    DeriveCountedRanges(chain, ranges, derived);
    DropSharedEndRanges(derived);
    chain.insert(rangeChain.begin(), rangeChain.end());
    CRangeSet counted;
    MergeOverlappingRanges(derived, counted, chain);
    for (const CRange& range : counted)
    {
        ConvertCountedRange(range.first, range.second, chain);
        // The call that falls into the range from the method before it.
        const int before = pTarget->GetPreviousSibling(range.first);
        const int body = GetBody(before);
        const int n = pTarget->GetChildCount(body);
        const int call = n > 0 ? pTarget->GetFirstChild(pTarget->GetChild(body, n - 1)) : -1;
        if (pTarget->GetSymbolId(call) == OO_SYM_OP_CALL && pTarget->GetLinkedObject(call) == range.first)
            AddUnlimitedCount(call);
    }
}

void CCblOoCrSource::ChainThruRange(int first, int last, CIdSet& rangeChain, SChainWalks& walks)
{
    COoModel* pTarget = GetTargetModel();
    // The methods of the range that no call chains yet (a call in the
    // chain set or one of a range before): where there is none, the range
    // runs already.
    std::vector<int> open;
    for (auto it = walks.unchained.lower_bound(first); it != walks.unchained.end() && *it < last; ++it)
        open.push_back(*it);
    if (open.empty())
        return;
    // Which procedures the flow from the first one falls through, up to the
    // last. The ranges come ordered by their first procedure, so a range up
    // to the same last one that came before began no later: what its walk
    // reached, and all the walk went on to from there, it has chained as
    // far as this range would. This walk stops where that one went.
    const int key = last + 1; // 0 marks no range
    const auto has = [key](const std::vector<int>& marks, int object) {
        return object >= 0 && object < static_cast<int>(marks.size()) && marks[static_cast<size_t>(object)] == key;
    };
    const auto mark = [key](std::vector<int>& marks, int object) {
        if (object < 0 || object >= static_cast<int>(marks.size()) || marks[static_cast<size_t>(object)] == key)
            return false;
        marks[static_cast<size_t>(object)] = key;
        return true;
    };
    FollowFallThrough(
        first, last, true, [&](int object) { return mark(walks.reachedFor, object); },
        [&](int object) { mark(walks.fallsFor, object); });
    for (int a : open)
    {
        const int next = pTarget->GetNextSibling(a);
        if (next == -1)
            break;
        if (next == last && IsExitProcedure(last))
            break;
        if (has(walks.fallsFor, a))
        {
            const int statement = AppendCall(a, next);
            const int before = statement != -1 ? pTarget->GetPreviousSibling(statement) : -1;
            const int node = pTarget->GetIncludeTreeNode(before);
            if (before != -1 && node != 0 && node == pTarget->GetIncludeTreeNode(next))
                pTarget->SetIncludeTreeNode(statement, node, true);
            rangeChain.insert(a);
            walks.unchained.erase(a);
        }
    }
}

void CCblOoCrSource::DeriveCountedRanges(const CIdSet& chain, const CRangeSet& ranges, CRangeSet& derived)
{
    const COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    std::set<std::pair<int, int>> positions; // (procedure, position)
    // Facts kept from range to range, so that many ranges up to one last
    // procedure cost about one walk of their procedures:
    // - by last procedure, the procedures a walk from a first one up to it
    //   met, in order (a range whose first one is among them has the rest
    //   as its members), with the count of those a GO TO leaves or enters
    //   before each (a range holding none has no GO TO entry to check);
    // - by last procedure and shift of the positions (a range's position
    //   of the procedure at index k of that walk is its shift plus k), the
    //   lowest index whose positions are in: a range from further on
    //   adds no position that is not in yet. A range numbers its members
    //   in the order of their ids: where a walk met them in another order
    //   (a procedure the refactoring made), each range numbers its own.
    struct SWalkTo
    {
        std::vector<int> members;
        bool bAscending = true;
        std::vector<int> jumpsBefore; // one longer than members
        std::map<int, int> index;
        std::map<int, size_t> lowestByShift;
    };
    std::map<int, SWalkTo> walks;
    std::vector<signed char> jumps(static_cast<size_t>(std::max(pSource->GetObjectCount(), 0)), -1);
    for (const CRange& range : ranges)
    {
        const int first = range.first;
        const int last = range.second;
        derived.insert(CRange(first, IsExitProcedure(last) ? pTarget->GetPreviousSibling(last) : last));
        const int after = pSource->GetNextSibling(last);
        if (after == -1)
            continue;
        const bool bEntered = chain.count(pTarget->GetPreviousSibling(first)) != 0;
        SWalkTo& walk = walks[last];
        auto found = walk.index.find(first);
        if (found == walk.index.end())
        {
            walk = SWalkTo();
            walk.jumpsBefore.push_back(0);
            for (int p = first; p != -1 && p <= last; p = pSource->GetNextSibling(p))
            {
                walk.index.emplace(p, static_cast<int>(walk.members.size()));
                walk.bAscending = walk.bAscending && (walk.members.empty() || walk.members.back() < p);
                walk.members.push_back(p);
                walk.jumpsBefore.push_back(walk.jumpsBefore.back() + (HasGotoLeavingOrEntering(p, jumps) ? 1 : 0));
            }
            found = walk.index.find(first);
        }
        const size_t from = found != walk.index.end() ? static_cast<size_t>(found->second) : walk.members.size();
        if (walk.jumpsBefore.back() != walk.jumpsBefore[from])
        {
            const CIdSet members(walk.members.begin() + static_cast<std::ptrdiff_t>(from), walk.members.end());
            if (!CheckGotoEntries(members, ranges) && !bEntered)
                continue;
        }
        else if (!bEntered)
            continue;
        if (!walk.bAscending)
        {
            int position = pTarget->GetChildIndex(first);
            for (int p : CIdSet(walk.members.begin() + static_cast<std::ptrdiff_t>(from), walk.members.end()))
                positions.insert(std::make_pair(p, position++));
            positions.insert(std::make_pair(after, position));
            continue;
        }
        const int shift = pTarget->GetChildIndex(first) - static_cast<int>(from);
        const auto lowest = walk.lowestByShift.find(shift);
        const size_t to = lowest != walk.lowestByShift.end() ? lowest->second : walk.members.size();
        if (lowest != walk.lowestByShift.end() && lowest->second <= from)
            continue;
        for (size_t k = from; k < to; ++k)
            positions.insert(std::make_pair(walk.members[k], shift + static_cast<int>(k)));
        positions.insert(std::make_pair(after, shift + static_cast<int>(walk.members.size())));
        walk.lowestByShift[shift] = from;
    }
    // Runs of consecutive positions become ranges.
    int runFirst = -1;
    int runLast = -1;
    int runPosition = -1;
    for (const auto& [procedure, position] : positions)
    {
        if (runFirst != -1 && position == runPosition + 1)
        {
            runLast = procedure;
            runPosition = position;
            continue;
        }
        if (runFirst != -1)
            derived.insert(CRange(runFirst, runLast));
        runFirst = runLast = procedure;
        runPosition = position;
    }
    if (runFirst != -1)
        derived.insert(CRange(runFirst, runLast));
}

bool CCblOoCrSource::HasGotoLeavingOrEntering(int procedure, std::vector<signed char>& memo) const
{
    const COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const bool bMemo = procedure >= 0 && procedure < static_cast<int>(memo.size());
    if (bMemo && memo[static_cast<size_t>(procedure)] != -1)
        return memo[static_cast<size_t>(procedure)] != 0;
    // What CheckGotoEntries looks at of a procedure: the GO TO statements
    // in it, and the GO TO statements of the target naming it.
    CStdArray<int> found;
    bool bResult = pSource->GetSymbolId(procedure) == M::SYM_STAT_GOTO ||
                   pSource->FindDescendantsBySymbol(procedure, M::SYM_STAT_GOTO, found, true) > 0;
    if (!bResult)
    {
        const int gotoSymbol = GetSymbolId(M::SYM_STAT_GOTO);
        CTorvaModel::CIntArray users;
        pTarget->GetDownlinks(procedure, users, true);
        bResult = std::any_of(users.begin(), users.end(),
                              [&](int user) { return pTarget->GetSymbolId(pTarget->GetParent(user)) == gotoSymbol; });
    }
    if (bMemo)
        memo[static_cast<size_t>(procedure)] = bResult ? 1 : 0;
    return bResult;
}

bool CCblOoCrSource::CheckGotoEntries(const CIdSet& procedures, const CRangeSet& ranges)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    CIdSet performed;
    for (int procedure : procedures)
    {
        CStdArray<int> performs;
        pSource->FindDescendantsBySymbol(procedure, M::SYM_STAT_PERFORM, performs, true);
        for (int perform : performs)
        {
            const int first = pSource->GetLinkedObject(pSource->GetFirstChild(perform));
            const int through = pSource->FindChildBySymbol(perform, M::SYM_THROUGH);
            const int last = through != -1 ? pSource->GetLinkedObject(pSource->GetFirstChild(through)) : first;
            for (int p = first; p != -1 && p <= last; p = pSource->GetNextSibling(p))
                performed.insert(p);
        }
    }
    CIdSet reach;
    std::vector<int> work(procedures.begin(), procedures.end());
    while (!work.empty())
    {
        const int procedure = work.back();
        work.pop_back();
        if (procedure == -1 || !reach.insert(procedure).second)
            continue;
        CStdArray<int> targets;
        CollectGotoTargets(procedure, targets);
        work.insert(work.end(), targets.begin(), targets.end());
    }
    bool bResult = false;
    const int gotoSymbol = GetSymbolId(M::SYM_STAT_GOTO);
    for (int h : reach)
    {
        CTorvaModel::CIntArray users;
        pTarget->GetDownlinks(h, users, true);
        for (int user : users)
        {
            const int jump = pTarget->GetParent(user);
            if (pTarget->GetSymbolId(jump) != gotoSymbol)
                continue;
            const int method = pTarget->FindAncestorBySymbol(user, OO_SYM_METHOD);
            // A GO TO the start of its own procedure is the procedure's loop,
            // and one to a procedure that ends the program never comes back.
            const CCblOoCobolModel* pCobol = dynamic_cast<const CCblOoCobolModel*>(pSource);
            if (method == h || (pCobol != nullptr && pCobol->EndsProgramWithoutJump(h)))
                continue;
            if (performed.count(method) != 0)
            {
                CLegacyOoUnconverted where(Parm(), nullptr);
                CStdRunTimeInfo::Current().Error("%s: GO TO %s: GOTO statement called from nested perform.",
                                                 where.Locate(jump).GetString(),
                                                 GetSourceModel()->GetValueText(h).GetString());
                continue;
            }
            const bool bInside = procedures.count(method) != 0 || reach.count(method) != 0;
            const bool bSameRange = std::any_of(
                ranges.begin(), ranges.end(), [h, method](const CRange& r) { return Holds(r, h) && Holds(r, method); });
            if (!bInside && !bSameRange)
            {
                AddUnlimitedCount(jump);
                bResult = true;
            }
        }
    }
    return bResult;
}

void CCblOoCrSource::DropSharedEndRanges(CRangeSet& ranges) const
{
    std::map<int, std::vector<CRange>> byLast;
    for (const CRange& range : ranges)
        byLast[range.second].push_back(range);
    for (const auto& [last, group] : byLast)
    {
        if (group.size() < 2)
            continue;
        int lowest = last;
        for (const CRange& range : group)
            lowest = std::min(lowest, range.first);
        const bool bCrossed = std::any_of(ranges.begin(), ranges.end(), [&](const CRange& other) {
            return other.second != last && other.first <= last && lowest <= other.second;
        });
        if (bCrossed)
            continue;
        for (const CRange& range : group)
            ranges.erase(range);
    }
}

bool CCblOoCrSource::RangesOverlap(const CRange& a, const CRange& b, const CIdSet& chain) const
{
    const COoModel* pTarget = GetTargetModel();
    const auto single = [&](const CRange& r) {
        return r.first != r.second || chain.count(r.first) != 0 ||
               chain.count(pTarget->GetPreviousSibling(r.first)) != 0;
    };
    if (Holds(a, b.first))
        return single(b);
    if (Holds(b, a.first))
        return single(a);
    return false;
}

void CCblOoCrSource::MergeOverlappingRanges(const CRangeSet& derived, CRangeSet& counted, const CIdSet& chain) const
{
    counted.clear();
    if (derived.size() < 2)
        return;
    CRangeSet work = derived;
    CRangeSet merged;
    while (work.size() >= 2)
    {
        const CRange g = *work.begin();
        CRangeSet rest;
        bool bOverlapped = false;
        for (auto it = std::next(work.begin()); it != work.end(); ++it)
        {
            if (RangesOverlap(g, *it, chain))
            {
                const CRange joined(std::min(g.first, it->first), std::max(g.second, it->second));
                merged.insert(joined);
                rest.insert(joined);
                bOverlapped = true;
            }
            else
                rest.insert(*it);
        }
        if (!bOverlapped && merged.count(g) != 0)
            counted.insert(g);
        work = rest;
    }
    if (work.size() == 1 && merged.count(*work.begin()) != 0)
        counted.insert(*work.begin());
}

void CCblOoCrSource::ConvertCountedRange(int first, int end, const CIdSet& chain)
{
    COoModel* pTarget = GetTargetModel();
    std::vector<int> members;
    for (int p = first; p != -1 && p < end; p = pTarget->GetNextSibling(p))
        members.push_back(p);
    std::map<int, int> positions;
    for (size_t i = 0; i < members.size(); ++i)
        positions[members[i]] = static_cast<int>(i);
    CIdSet entered;
    std::map<int, int> parameters;
    for (size_t i = 0; i < members.size(); ++i)
    {
        const int p = members[i];
        if (chain.count(p) != 0 || entered.count(p) != 0)
            parameters[p] = pTarget->AddParameter(p, COUNT_PARAMETER, "int", -1);
        const int body = GetBody(p);
        if (chain.count(p) != 0)
        {
            entered.insert(pTarget->GetNextSibling(p));
            const int tail = pTarget->GetChild(body, pTarget->GetChildCount(body) - 1);
            const int decrement =
                pTarget->CreateDefinition(pTarget->CreateDefinition(body, OO_SYM_STAT_EXPR), OO_SYM_EXPR_DECREMENT);
            pTarget->LinkObject(pTarget->CreateReference(decrement, COUNT_PARAMETER, OO_SYM_VARIABLE), parameters[p]);
            const int test = pTarget->CreateDefinition(body, OO_SYM_STAT_IF);
            const int greater = pTarget->CreateDefinition(pTarget->CreateDefinition(test, OO_SYM_EXPR_CONDITION),
                                                          OO_SYM_EXPR_GREATER_THAN);
            pTarget->LinkObject(pTarget->CreateReference(greater, COUNT_PARAMETER, OO_SYM_VARIABLE), parameters[p]);
            pTarget->AddIntLiteral(greater, 0, -1);
            const int thenBlock =
                pTarget->CreateDefinition(pTarget->CreateDefinition(test, OO_SYM_THEN), OO_SYM_CODE_BLOCK);
            pTarget->MoveObject(tail, thenBlock, -1);
            const int call = pTarget->GetFirstChild(tail);
            if (i + 1 < members.size() && pTarget->GetSymbolId(call) == OO_SYM_OP_CALL)
            {
                const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
                pTarget->LinkObject(pTarget->CreateReference(argument, COUNT_PARAMETER, OO_SYM_VARIABLE),
                                    parameters[p]);
            }
        }
        CStdArray<int> jumps;
        pTarget->FindDescendantsBySymbol(body, GetSymbolId(M::SYM_STAT_GOTO), jumps, true);
        for (int jump : jumps)
        {
            const int target = GetSourceModel()->GetLinkedObject(pTarget->GetFirstChild(jump));
            if (positions.count(target) == 0)
                continue;
            const int diff = positions[p] - positions[target];
            const int argument = pTarget->CreateDefinition(jump, pTarget->GetArgumentSymbol());
            const int shift = pTarget->CreateDefinition(argument, diff > 0 ? OO_SYM_EXPR_ADD : OO_SYM_EXPR_SUBTRACT);
            const int count = pTarget->CreateReference(shift, COUNT_PARAMETER, OO_SYM_VARIABLE);
            if (parameters.count(p) != 0)
                pTarget->LinkObject(count, parameters[p]);
            pTarget->AddIntLiteral(shift, diff > 0 ? diff : -diff, -1);
            entered.insert(target);
        }
    }
}

void CCblOoCrSource::AddUnlimitedCount(COoModel& target, int object)
{
    if (target.FindChildBySymbol(object, OO_SYM_PARAMETER) != -1)
        return;
    const int argument = target.CreateDefinition(object, OO_SYM_PARAMETER);
    target.AddIntLiteral(argument, UNLIMITED_COUNT, -1);
}
