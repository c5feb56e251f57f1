// CTorvaModel: consistency checks, the consistency report, dumps and
// statistics.
#include "model/kernel/TorvaModel.h"

#include "base/StdRunTimeInfo.h"
#include "base/StdTextFile.h"

#include <algorithm>
#include <cstdarg>
#include <limits>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

// Appends one row to three parallel arrays: entry i of fatal, objects and messages together
// describe finding i. CheckConsistency reads them back with one shared index, so findings have to
// be added through here and not to a single array. An object of -1 is passed where no single
// object can be named, such as a model without root.
void AddFinding(CTorvaModel::CBoolArray& fatal, CTorvaModel::CIntArray& objects, CTorvaModel::CStringArray& messages,
                bool bFatal, int object, const CStdString& message)
{
    fatal.Add(bFatal);
    objects.Add(object);
    messages.Add(message);
}

} // namespace

// ---- checks ---------------------------------------------------------------------------------

bool CTorvaModel::IsConsistent(CBoolArray& fatal, CIntArray& objects, CStringArray& messages)
{
    // The arrays are emptied first, so whatever the caller had in them is lost. The return value
    // speaks of fatal findings alone: a model whose one fault is a wrong symbol user list returns
    // true with messages filled. A caller that cares about the lesser findings must look at the
    // arrays as well.
    fatal.RemoveAll();
    objects.RemoveAll();
    messages.RemoveAll();
    // The usual answer, found several times faster: a conversion checks
    // its model after every rule.
    if (IsPlainlyConsistent())
        return true;
    // The quick pass gives no reason when it says no, so the detailed checks start over. Each of
    // them appends its findings and goes on, which lets one run report the results of all four.
    CheckTree(fatal, objects, messages);
    CheckLinks(fatal, objects, messages);
    CheckSymbolUse(fatal, objects, messages);
    CheckScratchObject(fatal, objects, messages);
    for (bool b : fatal)
    {
        if (b)
            return false;
    }
    return true;
}

// Stops at the first mismatch and does not tell what it was. A true result makes IsConsistent skip
// the detailed checks, so a rule added to CheckTree, CheckLinks, CheckSymbolUse or
// CheckScratchObject needs its counterpart here, or its finding is passed over in a model that
// satisfies the rest. Returning false costs only time, because the detailed checks then decide.
bool CTorvaModel::IsPlainlyConsistent() const
{
    const int n = GetObjectCount();
    if (m_idRoot < 0 || m_idRoot >= n || WasScratchWritten())
        return false;
    const CTorvaObject* const* all = m_apObjects.GetData();
    // A bad uplink id, say -5, must stay distinct from having no uplink into this model: the first
    // has to fail isUsed in walk 2, the second is skipped. Hence a mark far away from the ids, and
    // not -1.
    constexpr int kNoUplink = std::numeric_limits<int>::min();
    const auto size = static_cast<size_t>(n);
    const auto valid = [n](int id) { return id >= 0 && id < n; };
    // Walk 1: what the cross checks read of each object. A symbol's users
    // need not be used objects, so every object's symbol is kept.
    std::vector<char> used(size);
    std::vector<int> parent(size, -1);
    std::vector<int> symbol(size);
    std::vector<int> uplink(size, kNoUplink);
    for (int id = 0; id < n; ++id)
    {
        const CTorvaObject& o = *all[id];
        symbol[static_cast<size_t>(id)] = o.GetSymbolId();
        if (o.IsUnused())
            continue;
        if (!o.HasNoError())
            return false;
        used[static_cast<size_t>(id)] = 1;
        parent[static_cast<size_t>(id)] = o.GetParentId();
        const CTorvaHyperLink& up = o.GetUplink();
        if (up.IsInModel(m_idModel) && !up.IsEmpty())
            uplink[static_cast<size_t>(id)] = up.GetObjectId();
    }
    // The range is tested before the index is used, so ids read from objects can be passed in
    // unchecked.
    const auto isUsed = [&](int id) { return valid(id) && used[static_cast<size_t>(id)] != 0; };
    // Walk 2: each used object against its parent, children and links. A
    // child listed twice by its parent is no finding. Each object has one
    // uplink, so a back-link is looked for only once: counting the
    // back-links found tells whether every uplink has one.
    std::vector<char> listed(size);
    std::vector<char> backed(size);
    int parentless = 0;
    int uplinks = 0;
    int backs = 0;
    for (int id = 0; id < n; ++id)
    {
        if (!used[static_cast<size_t>(id)])
            continue;
        const CTorvaObject& o = *all[id];
        const int p = parent[static_cast<size_t>(id)];
        if (p == -1)
            ++parentless;
        else if (!isUsed(p))
            return false;
        // This compares from parent to child. The opposite case, an object whose parent does not
        // list it, shows up later as a missing mark in listed.
        for (int child : o.GetSubObjects())
        {
            if (!isUsed(child) || parent[static_cast<size_t>(child)] != id)
                return false;
            listed[static_cast<size_t>(child)] = 1;
        }
        const CStdArray<CTorvaHyperLink>& downlinks = o.GetDownlinks();
        if (!downlinks.IsEmpty() && o.HasUplink() && !o.IsConnection())
            return false;
        for (const CTorvaHyperLink& link : downlinks)
        {
            if (!link.IsInModel(m_idModel))
                continue;
            const int x = link.GetObjectId();
            // The linked object must be in use, must point back here and must not have been met
            // before. If object 4 lists object 9 twice, the second entry finds backed[9] set and
            // fails, which matches the duplicate finding of CheckLinks.
            if (!isUsed(x) || uplink[static_cast<size_t>(x)] != id || backed[static_cast<size_t>(x)] != 0)
                return false;
            backed[static_cast<size_t>(x)] = 1;
            ++backs;
        }
        const int target = uplink[static_cast<size_t>(id)];
        if (target != kNoUplink)
        {
            if (!isUsed(target))
                return false;
            ++uplinks;
        }
    }
    // Each back-link counted belongs to a different object with an uplink, so equal totals mean
    // that no uplink lacks its back-link. If three objects link to object 5 and it lists two of
    // them, uplinks is 3 and backs is 2. The one parentless object must also be the root; its id
    // was range-checked at the start.
    if (uplinks != backs || parentless != 1 || !used[static_cast<size_t>(m_idRoot)] ||
        parent[static_cast<size_t>(m_idRoot)] != -1)
        return false;
    // Every used object but the root is listed by its parent and reaches the
    // root through its parents (no cycle): each chain walked once, on the
    // compact parents (0 not seen, 1 on the current chain, 2 reaches the
    // root).
    std::vector<char> state(size);
    std::vector<int> chain;
    for (int id = 0; id < n; ++id)
    {
        if (!used[static_cast<size_t>(id)])
            continue;
        if (id != m_idRoot && listed[static_cast<size_t>(id)] == 0)
            return false;
        if (state[static_cast<size_t>(id)] != 0)
            continue;
        chain.clear();
        int x = id;
        // Walk 2 has rejected parents that are neither -1 nor used objects, so x can serve as an
        // index here. The walk ends above the root, on a slot of its own chain (state 1, a cycle)
        // or on a slot finished earlier (state 2). With parents 3 to 2 to 0, starting at 2 stops
        // at the finished 0, and starting at 3 stops at 2.
        while (x != -1 && state[static_cast<size_t>(x)] == 0)
        {
            state[static_cast<size_t>(x)] = 1;
            chain.push_back(x);
            x = parent[static_cast<size_t>(x)];
        }
        if (x != -1 && state[static_cast<size_t>(x)] == 1)
            return false;
        for (int c : chain)
            state[static_cast<size_t>(c)] = 2;
    }
    // Every symbol's users use it, each listed once; every used object is
    // listed by its symbol.
    std::vector<char> confirmed(size);
    for (int s = 0; s < m_symbolTable.GetCount(); ++s)
    {
        const CTorvaSymbol& entry = m_symbolTable.GetSymbolConst(s);
        if (entry.aiUsers.IsEmpty())
            continue;
        if (!CTorvaSymbolTable::CheckSymbol(m_symbolTable.GetName(s), m_symbolTable.GetSubname(s)).IsEmpty())
            return false;
        for (int user : entry.aiUsers)
        {
            // An object holds one symbol id, so once the user is known to hold s, a confirmed mark
            // already set can only come from an earlier entry of this same list.
            if (!valid(user) || symbol[static_cast<size_t>(user)] != s || confirmed[static_cast<size_t>(user)] != 0)
                return false;
            confirmed[static_cast<size_t>(user)] = 1;
        }
    }
    for (int id = 0; id < n; ++id)
    {
        if (used[static_cast<size_t>(id)] && confirmed[static_cast<size_t>(id)] == 0)
            return false;
    }
    return true;
}

// Gives one entry per finding, not per object: an object with two findings appears twice, and -1
// can occur among the ids.
bool CTorvaModel::IsConsistentIds(CIntArray& objects)
{
    CBoolArray fatal;
    CStringArray messages;
    return IsConsistent(fatal, objects, messages);
}

bool CTorvaModel::HasNoFatalFinding()
{
    CIntArray objects;
    return IsConsistentIds(objects);
}

// The first pass reports what each object shows by itself and fills listed and parentless. The
// cycle search follows, and the root and unlisted findings come last because they need the first
// pass to be finished. Findings made here are fatal.
void CTorvaModel::CheckTree(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const
{
    const int n = GetObjectCount();
    std::vector<int> listed(static_cast<size_t>(n), 0);
    std::vector<int> parentless;
    const auto used = [&](int id) { return IsValidObjectId(id) && m_apObjects.GetData()[id]->IsUsed(); };

    for (int id = 0; id < n; ++id)
    {
        const CTorvaObject& o = *m_apObjects.GetData()[id];
        if (o.IsUnused())
            continue;
        if (!o.HasNoError())
            AddFinding(fatal, objects, messages, true, id, "Object has error-bit set.");
        const int parent = o.GetParentId();
        if (parent == -1)
            parentless.push_back(id);
        else if (!used(parent))
            AddFinding(fatal, objects, messages, true, id,
                       CStdString::StdFormat("Object has unused parent: %d", parent));
        for (int child : o.GetSubObjects())
        {
            // Counted by id even when the child names another parent. An object listed by the
            // wrong parent is thus reported once as asymmetrical and not again as unlisted at the
            // end.
            if (IsValidObjectId(child))
                ++listed[static_cast<size_t>(child)];
            if (!used(child))
                AddFinding(fatal, objects, messages, true, id,
                           CStdString::StdFormat("Object has unused child: %d", child));
            // An invalid child id counts as having parent -1, which differs from any id, so such
            // an entry yields two findings: unused child and asymmetrical relationship.
            const int childParent = IsValidObjectId(child) ? m_apObjects.GetData()[child]->GetParentId() : -1;
            if (childParent != id)
                AddFinding(fatal, objects, messages, true, id,
                           CStdString::StdFormat("Asymmetrical parent-child relationship. Child %d has base %d.", child,
                                                 childParent));
        }
    }

    // Objects on a parent cycle: follow the parent chains of the used
    // objects, each slot once (0 not seen, 1 on the current chain, 2 done).
    std::set<int> cycle;
    std::vector<char> state(static_cast<size_t>(n), 0);
    std::vector<int> chain;
    for (int id = 0; id < n; ++id)
    {
        if (!used(id) || state[static_cast<size_t>(id)] != 0)
            continue;
        chain.clear();
        int x = id;
        // Parent ids can be anything at this point, so the range is tested at each step, before
        // the state is read.
        while (IsValidObjectId(x) && state[static_cast<size_t>(x)] == 0)
        {
            state[static_cast<size_t>(x)] = 1;
            chain.push_back(x);
            x = m_apObjects.GetData()[x]->GetParentId();
        }
        if (IsValidObjectId(x) && state[static_cast<size_t>(x)] == 1)
        {
            // x closes a cycle: it and the chain after it are on it.
            const auto at = std::find(chain.begin(), chain.end(), x);
            // The part of the chain before x only leads into the cycle. With parents 7 to 4, 4 to
            // 5, 5 to 6 and 6 to 4, the chain from 7 is 7, 4, 5, 6 and x is 4, so 4, 5 and 6 are
            // entered and 7 is not.
            cycle.insert(at, chain.end());
        }
        for (int c : chain)
            state[static_cast<size_t>(c)] = 2;
    }

    bool bRootUnaware = false;
    if (m_idRoot == -1)
    {
        AddFinding(fatal, objects, messages, true, -1, "Model has no root.");
    }
    else if (parentless.empty())
    {
        AddFinding(fatal, objects, messages, true, m_idRoot, "Model root doesn't know it is root.");
        bRootUnaware = true;
    }
    else if (!used(m_idRoot))
    {
        AddFinding(fatal, objects, messages, true, m_idRoot, "Model root is unused.");
    }
    // A single parentless object is the normal state. With two or more, those other than m_idRoot
    // are reported, and if the model has no root that means each of them.
    if (!bRootUnaware && parentless.size() >= 2)
    {
        for (int id : parentless)
        {
            if (id != m_idRoot)
                AddFinding(fatal, objects, messages, true, id, "Object incorrectly thinks it is root.");
        }
    }
    for (int id : cycle)
        AddFinding(fatal, objects, messages, true, id, "Object is its own ancestor.");
    // The root is skipped since no parent should list it. A stray parentless object that nobody
    // lists is reported here too, as claiming parent -1, in addition to the finding above.
    for (int id = 0; id < n; ++id)
    {
        if (id == m_idRoot || !used(id) || listed[static_cast<size_t>(id)] != 0)
            continue;
        AddFinding(
            fatal, objects, messages, true, id,
            CStdString::StdFormat("Object claims parent %d, who disagrees.", m_apObjects.GetData()[id]->GetParentId()));
    }
}

// Link symmetry is tested from both ends: an uplink without back-link through the backed marks, a
// downlink without uplink by asking the linked object. Links into another model are left out,
// because their ids mean nothing in this object array.
void CTorvaModel::CheckLinks(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const
{
    const int n = GetObjectCount();
    const auto used = [&](int id) { return IsValidObjectId(id) && m_apObjects.GetData()[id]->IsUsed(); };
    // Objects whose uplink object lists them among its downlinks, found in
    // one walk over the downlinks: looking each uplink up in its target's
    // list made a declaration with k references cost k * k.
    std::vector<char> backed(static_cast<size_t>(n), 0);
    for (int id = 0; id < n; ++id)
    {
        const CTorvaObject& o = *m_apObjects.GetData()[id];
        if (o.IsUnused())
            continue;
        for (const CTorvaHyperLink& link : o.GetDownlinks())
        {
            const int linked = link.GetObjectId();
            if (!link.IsInModel(m_idModel) || !IsValidObjectId(linked))
                continue;
            // The mark is set only if the linked object points back to this very object. If object
            // 8 links up to 3 but is listed by 5, backed[8] stays 0: object 8 gets an asymmetric
            // uplink finding and object 5 an asymmetric downlink finding.
            const CTorvaHyperLink& back = m_apObjects.GetData()[linked]->GetUplink();
            if (back.IsInModel(m_idModel) && !back.IsEmpty() && back.GetObjectId() == id)
                backed[static_cast<size_t>(linked)] = 1;
        }
    }
    std::unordered_set<int> seen;
    for (int id = 0; id < n; ++id)
    {
        const CTorvaObject& o = *m_apObjects.GetData()[id];
        if (o.IsUnused())
            continue;
        const CStdArray<CTorvaHyperLink>& downlinks = o.GetDownlinks();
        if (downlinks.GetSize() > 1)
        {
            seen.clear();
            for (const CTorvaHyperLink& link : downlinks)
            {
                // An insert that fails means the id was met before in this list, so an object
                // listed three times gives two findings.
                if (link.IsInModel(m_idModel) && !seen.insert(link.GetObjectId()).second)
                    AddFinding(
                        fatal, objects, messages, true, id,
                        CStdString::StdFormat("Object has duplicate downlinks to object %d.", link.GetObjectId()));
            }
        }
        // Connections are the one kind that may have an uplink and downlinks at the same time.
        if (!downlinks.IsEmpty() && o.HasUplink() && !o.IsConnection())
            AddFinding(fatal, objects, messages, true, id,
                       CStdString::StdFormat("Object has both uplink and (%d) downlinks.", downlinks.GetSize()));
        const CTorvaHyperLink& up = o.GetUplink();
        if (up.IsInModel(m_idModel) && !up.IsEmpty())
        {
            const int target = up.GetObjectId();
            if (!used(target))
            {
                AddFinding(fatal, objects, messages, true, id,
                           CStdString::StdFormat("Object has uplink to unused object %d", target));
            }
            else if (!backed[static_cast<size_t>(id)])
            {
                AddFinding(fatal, objects, messages, true, id,
                           CStdString::StdFormat("Object has asymmetric uplink to %d", target));
            }
        }
        for (const CTorvaHyperLink& link : downlinks)
        {
            if (!link.IsInModel(m_idModel))
                continue;
            const int linked = link.GetObjectId();
            if (!used(linked))
                AddFinding(fatal, objects, messages, true, id,
                           CStdString::StdFormat("Object has downlink to unused object %d", linked));
            else if (m_apObjects.GetData()[linked]->GetUplinkObjectId() != id)
                AddFinding(fatal, objects, messages, true, id,
                           CStdString::StdFormat("Object has asymmetric downlink to %d", linked));
        }
    }
}

// Goes from the symbols to their users first and from the objects to their symbols second, with
// confirmed carrying the result across. The findings are not fatal, so IsConsistent can return
// true in spite of them.
void CTorvaModel::CheckSymbolUse(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const
{
    const int n = GetObjectCount();
    std::vector<char> confirmed(static_cast<size_t>(n), 0);
    // The symbol whose user list last listed each object: a list in which
    // every user is a valid object using the symbol, listed once, is the
    // usual case and needs neither a sorted copy nor the symbol's text.
    std::vector<int> listedBy(static_cast<size_t>(n), -1);
    const auto confirmAll = [&](int symbol, const CTorvaUserList& users) {
        for (int user : users)
        {
            // listedBy holds the symbol id instead of a flag, so it needs no clearing between
            // symbols. When a bad entry ends the loop early, the marks made so far stay correct:
            // those users do hold the symbol, and the slow path below confirms them again.
            if (!IsValidObjectId(user) || m_apObjects.GetData()[user]->GetSymbolId() != symbol ||
                listedBy[static_cast<size_t>(user)] == symbol)
                return false;
            listedBy[static_cast<size_t>(user)] = symbol;
            confirmed[static_cast<size_t>(user)] = 1;
        }
        return true;
    };
    for (int symbol = 0; symbol < m_symbolTable.GetCount(); ++symbol)
    {
        const CTorvaSymbol& entry = m_symbolTable.GetSymbolConst(symbol);
        if (entry.aiUsers.IsEmpty())
            continue;
        const CStdString check =
            CTorvaSymbolTable::CheckSymbol(m_symbolTable.GetName(symbol), m_symbolTable.GetSubname(symbol));
        if (!check.IsEmpty())
            AddFinding(fatal, objects, messages, false, -1, check);
        if (confirmAll(symbol, entry.aiUsers))
            continue;
        const CStdString text = m_symbolTable.GetSymbolText(symbol);
        std::vector<int> users(entry.aiUsers.begin(), entry.aiUsers.end());
        // Sorting puts equal ids side by side, so each run is handled once with its length k. The
        // list 7, 3, 7 becomes 3, 7, 7, and object 7 is reported once as occurring 2 times.
        std::sort(users.begin(), users.end());
        for (size_t i = 0; i < users.size();)
        {
            const int user = users[i];
            size_t j = i;
            while (j < users.size() && users[j] == user)
                ++j;
            const int k = static_cast<int>(j - i);
            i = j;
            const int userSymbol = GetObjectConst(user).GetSymbolId();
            if (IsValidObjectId(user) && userSymbol == symbol)
                confirmed[static_cast<size_t>(user)] = 1;
            else
                AddFinding(fatal, objects, messages, false, user,
                           CStdString::StdFormat(
                               "Symbol '%s' (%d) thinks it is used by object '%d' which thinks it uses '%s' (%d).",
                               text.GetString(), symbol, user, m_symbolTable.GetSymbolText(userSymbol).GetString(),
                               userSymbol));
            if (k > 1)
                AddFinding(fatal, objects, messages, false, user,
                           CStdString::StdFormat("Object %d occurs %d times in use-list for symbol '%s' (%d)", user, k,
                                                 text.GetString(), symbol));
        }
    }
    for (int id = 0; id < n; ++id)
    {
        const CTorvaObject& o = *m_apObjects.GetData()[id];
        if (o.IsUnused())
            continue;
        const int symbol = o.GetSymbolId();
        const bool bKnown = m_symbolTable.IsValidId(symbol);
        if (!bKnown)
            AddFinding(fatal, objects, messages, false, id, CStdString::StdFormat("Object %d has no symbol.", id));
        if (!confirmed[static_cast<size_t>(id)])
            AddFinding(fatal, objects, messages, false, id,
                       CStdString::StdFormat("Symbol '%s' (%d) does not know it is used by object '%d'.",
                                             m_symbolTable.GetSymbolText(symbol).GetString(), bKnown ? symbol : -1,
                                             id));
    }
}

// The finding names no object, since the id written through was not valid. IsPlainlyConsistent
// returns false after such a write, which is what lets this check be reached.
void CTorvaModel::CheckScratchObject(CBoolArray& fatal, CIntArray& objects, CStringArray& messages) const
{
    if (WasScratchWritten())
        AddFinding(fatal, objects, messages, false, -1, "Data written through an invalid object id was lost.");
}

// Puts the findings first, then the object tree, the include tree and both tables. An object of -1
// dumps from the root. The heading depends on there being messages and not on the result of
// IsConsistent, so findings that are not fatal also make the report say the model is inconsistent.
CStdString CTorvaModel::CheckConsistency(int object)
{
    CBoolArray fatal;
    CIntArray objects;
    CStringArray messages;
    IsConsistent(fatal, objects, messages);
    const bool bFindings = !messages.IsEmpty();
    CStdString text;
    if (bFindings)
    {
        text = "Model is inconsistent:\n";
        for (int i = 0; i < messages.GetSize(); ++i)
            text.AppendFormat("%d: %s%s\n", objects[i], fatal[i] ? "FATAL: " : "", messages[i].GetString());
        text += "\n";
    }
    DumpTree(text, object == -1 ? m_idRoot : object, -1);
    if (bFindings)
    {
        // The dump from the root cannot show objects it does not reach, so their subtrees are
        // added here. The fixed indent of 3 keeps DumpTree from measuring depth along parent ids
        // that may be wrong.
        for (int id = 0; id < GetObjectCount(); ++id)
        {
            const CTorvaObject& o = *m_apObjects[id];
            if (id == m_idRoot || o.IsUnused())
                continue;
            if (o.GetParentId() == -1)
            {
                text += "\nDisconnected tree: has no base object:\n";
                DumpTree(text, id, 3);
            }
            if (GetObjectConst(o.GetParentId()).FindSubObject(id) < 0)
            {
                text += "\nDisconnected tree: base object denies being parent:\n";
                DumpTree(text, id, 3);
            }
        }
    }
    text += "\n";
    text += "Include tree:\n";
    text += m_includeTree.Dump(-1, 0);
    text += "\n";
    text += m_symbolTable.Dump();
    text += "\n";
    text += m_valueTable.Dump();
    text.FreeExtra();
    return text;
}

// The path is built printf-style from the arguments. The result tells whether the file was
// written, not whether the model is consistent.
bool CTorvaModel::WriteReportFile(const char* pathFormat, ...)
{
    CStdString path;
    va_list args;
    va_start(args, pathFormat);
    path.FormatV(pathFormat, args);
    va_end(args);
    CStdTextFile file;
    file.SetText(CheckConsistency(-1));
    return file.WriteFile(path);
}

// ---- dumps and statistics ----------------------------------------------------------------------

CStdString CTorvaModel::EscapeText(const CStdString& text)
{
    // Indexed by code minus 7: a tab, code 9, takes index 2 and is written as \t.
    static const char s_named[] = "abtnvfr"; // codes 7 to 13
    CStdString out;
    out.Preallocate(text.GetLength() + 8);
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // Taken as unsigned so that a byte such as 0xE4 compares as 228 and comes out as \xE4 also
        // where char is signed. The hex form has no leading zero: code 1 becomes \x1.
        const unsigned char c = static_cast<unsigned char>(text.GetString()[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c == 0)
            out += "\\0";
        else if (c >= 7 && c <= 13)
        {
            out += '\\';
            out += s_named[c - 7];
        }
        else if (c < 0x20 || c >= 0x7F)
            out.AppendFormat("\\x%X", static_cast<unsigned int>(c));
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Writes one line per object of the subtree, parents before their children. With indent -1 each
// line is indented 3 blanks per level below the topmost ancestor, so depth 2 gives 6 blanks; with
// another indent the lines all start at that column.
void CTorvaModel::DumpTree(CStdString& text, int id, int indent) const
{
    CIntArray ids;
    GetSubtreeObjects(id, TORVA_ORDER_PRE, ids, true);
    const int height = GetHeight(m_idRoot);
    // An estimate that avoids repeated growing, not a limit. A height of 5 and 200 objects reserve
    // 115 * 200 = 23000 characters beyond the present length.
    text.Preallocate(text.GetLength() + (3 * height + 100) * ids.GetSize());
    for (int x : ids)
    {
        const CTorvaObject& o = GetObjectConst(x);
        int blanks = indent;
        if (indent == -1)
        {
            int depth = 0;
            for (int p = GetParent(x); p != -1; p = GetParent(p))
            {
                // In a sound tree no object lies deeper than the height of the root's tree. The
                // bound ends the walk when parent ids form a cycle, and if the error call returns,
                // the line is still written with the capped depth.
                if (++depth > height + 1)
                {
                    CStdRunTimeInfo::Current().Fatal("Object %d in %s is deeper than maximum depth (%d)", x,
                                                     GetSourceFileName().GetString(), height);
                    depth = height + 2;
                    break;
                }
            }
            blanks = 3 * depth;
        }
        if (blanks > 0)
            text += CStdString(' ', blanks);
        text += o.GetNotationText(m_symbolTable.GetSymbolText(o.GetSymbolId()),
                                  EscapeText(m_valueTable.GetValueTextRef(o.GetValueId())));
        text.AppendFormat(" (obj = %d, base = %d", o.GetObjectId(), o.GetParentId());
        if (o.GetDownlinkCount() > 0)
            text.AppendFormat(", ahl = %d", o.GetDownlinkCount());
        const CTorvaHyperLink& up = o.GetUplink();
        if (!up.IsEmpty())
        {
            if (up.IsInModel(m_idModel))
                text.AppendFormat(", hl = %d", up.GetObjectId());
            else
                text.AppendFormat(", hl = %d:%d", up.GetModelId(), up.GetObjectId());
        }
        text.AppendFormat(", ext = %d, sym = %d", o.GetExternalId(), o.GetSymbolId());
        if (o.GetValueId() != -1)
            text.AppendFormat(", val = %d", o.GetValueId());
        if (o.GetIncludeTreeNode() != -1)
            text.AppendFormat(", itn = %d", o.GetIncludeTreeNode());
        const CRumaTokElm* token = GetToken(o.GetTokenBegin());
        if (token != nullptr && token->iLine != -1)
            text.AppendFormat(", line = %d", token->iLine + 1);
        text += ")\n";
    }
}

// Fills two parallel arrays, label i belonging to value i. The first row counts slots, so deleted
// objects whose slots are free are part of it.
void CTorvaModel::GetStatistics(CStringArray& labels, CStringArray& values) const
{
    labels.RemoveAll();
    values.RemoveAll();
    CIntArray ids;
    // The matches go into the shared ids array and just their number is used. Unlinked means that
    // the uplink object id is -1.
    const auto countKind = [&](int kind, bool bUnlinked) {
        CTorvaCompareSpec pattern;
        pattern.SetEqual(TORVA_ATTR_KIND, kind);
        if (bUnlinked)
            pattern.SetEqual(TORVA_ATTR_UPLINK_OBJECT_ID, -1);
        return FindMatchingSlots(pattern, ids, true);
    };
    const auto row = [&](const char* label, const CStdString& value) {
        labels.Add(CStdString(label));
        values.Add(value);
    };
    row("Number of objects", CStdString::StdFormat("%d", GetObjectCount()));
    row("- Definition objects", CStdString::StdFormat("%d", countKind(TORVA_KIND_DEFINITION, false)));
    row("- Connection objects (unlinked)", CStdString::StdFormat("%d (%d)", countKind(TORVA_KIND_CONNECTION, false),
                                                                 countKind(TORVA_KIND_CONNECTION, true)));
    row("- Reference objects (unlinked)", CStdString::StdFormat("%d (%d)", countKind(TORVA_KIND_REFERENCE, false),
                                                                countKind(TORVA_KIND_REFERENCE, true)));
    row("- Value objects", CStdString::StdFormat("%d", countKind(TORVA_KIND_VALUE, false)));
    row("Number of symbols", CStdString::StdFormat("%d", m_symbolTable.GetCount()));
    row("Number of values", CStdString::StdFormat("%d", m_valueTable.GetCount()));
}
