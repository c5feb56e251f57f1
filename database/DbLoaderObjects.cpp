// CDbLoader: the object rows of a model (Objects, HyperLinks, Declarations,
// Scopes, the per-language object tables) and the symbols and values of the
// portfolio (Symbols, Values, Identifiers).
#include "database/DbLoader.h"

#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <vector>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// Cuts a name to the width of its column and says so.
void CutToWidth(CStdString& name, int nWidth, const char* pszWhat)
{
    // A name of exactly nWidth characters passes untouched; one character more is cut and
    // reported.
    if (name.GetLength() <= nWidth)
        return;
    // The warning has to come before the cut, because it prints the full name beside the shortened
    // one.
    Store().Warning("%s '%s' is longer than %d characters: cut to '%s'.", pszWhat, name.GetString(), nWidth,
                    name.Left(nWidth).GetString());
    name = name.Left(nWidth);
}

// Changes the first character when it lies between 'a' and 'z', so "record" becomes "Record".
// Empty text and names that begin with a digit, a capital or another byte come back as they are.
CStdString Capitalised(const CStdString& text)
{
    CStdString result(text);
    if (!result.IsEmpty() && result[0] >= 'a' && result[0] <= 'z')
        result.SetAt(0, static_cast<char>(result[0] - 'a' + 'A'));
    return result;
}

// A link counts as direct when its element is not an inclusion, array or multiple reference.
// WriteLanguageObject uses this to choose the downlinks that get a row.
bool IsDirectLink(const CTorvaHyperLink& link)
{
    const CTorvaElement& e = link.GetElement();
    return !e.IsInclusionReference() && !e.IsArrayReference() && !e.IsMultipleReference();
}

} // namespace

// ---- objects -------------------------------------------------------------------------------------

void CDbLoader::WriteObjects(CLangModel& model, const CStdArray<CDbOrgSource>& positions)
{
    const int idModel = model.GetModelId();
    const CRumaTokenStream& tokens = model.GetTokenStream();
    const int nObjects = model.GetObjectCount();
    // The same index is used for a token and for its original position, so the shorter of the two
    // lists sets the limit for both.
    const int nPositions = std::min(positions.GetSize(), tokens.GetCount());
    // Each object's place among its parent's sub-objects and its scope (the
    // nearest scope object at or above it), for all objects at once: a
    // search of the parent's list and a walk up from every object would
    // grow with the square of a long list of paragraphs or of a deep nest.
    std::vector<int> childIndexes(static_cast<size_t>(std::max(nObjects, 0)), -1);
    for (int k = 0; k < nObjects; ++k)
    {
        const CTorvaObject& o = model.GetObjectConst(k);
        if (o.IsUnused())
            continue;
        const CStdArray<int>& subs = o.GetSubObjects();
        // Running backwards lets an earlier place overwrite a later one: if object 7 stands at
        // places 0 and 2 of the list, 2 is stored first and 0 replaces it.
        for (int i = subs.GetSize() - 1; i >= 0; --i)
        {
            // The first place counts, as a search of the list would find.
            const int sub = subs[i];
            // A list may name an object whose own parent id points elsewhere. Such an entry is
            // passed over, so the index refers to the parent written in the same row.
            if (sub >= 0 && sub < nObjects && model.GetObjectConst(sub).GetParentId() == k)
                childIndexes[static_cast<size_t>(sub)] = i;
        }
    }
    // Three kinds of value live here: -2 for not looked up, -1 for looked up with no scope above,
    // and an object index for a scope that was found.
    std::vector<int> scopes(childIndexes.size(), -2); // -2: not known yet
    std::vector<int> path;
    // Finds the scope of object k by climbing its parents and remembers the answer for the objects
    // passed on the way. If 5 lies in 3 and 3 lies in scope 1, asking for 5 also settles 3, and a
    // later child of 3 stops after one step.
    const auto scopeOf = [&](int k) {
        path.clear();
        int scope = -1;
        // The climb ends at a parent id outside the model, such as the -1 above the root. The
        // limit on the path length ends it as well if parent ids form a ring.
        for (int x = k; x >= 0 && x < nObjects && static_cast<int>(path.size()) <= nObjects;
             x = model.GetObjectConst(x).GetParentId())
        {
            // A remembered -1 is an answer too and ends the climb; only -2 lets it go on.
            if (scopes[static_cast<size_t>(x)] != -2)
            {
                scope = scopes[static_cast<size_t>(x)];
                break;
            }
            if (model.GetObjectConst(x).IsScope())
            {
                scope = x;
                break;
            }
            path.push_back(x);
        }
        for (int x : path)
            scopes[static_cast<size_t>(x)] = scope;
        // A scope object is its own scope, so a later question for it is answered from the table.
        if (scope >= 0)
            scopes[static_cast<size_t>(scope)] = scope;
        return scope;
    };
    for (int k = 0; k < nObjects; ++k)
    {
        const CTorvaObject& o = model.GetObjectConst(k);
        if (o.IsUnused())
            continue;
        const int parent = o.GetParentId();
        // The root has no place among siblings and gets -1. The same value stays for an object
        // that its parent does not list.
        const int iChild = parent == -1 ? -1 : childIndexes[static_cast<size_t>(k)];
        const int idIdentifier = o.GetIdentifierId();
        // An object with an identifier object takes its value from there, otherwise it uses its
        // own. The result is a portfolio value id, which is what m_abIdentifier is indexed by.
        const int idValue = GetGlobalValueId(
            idModel, idIdentifier != -1 ? model.GetObjectConst(idIdentifier).GetValueId() : o.GetValueId());
        // Marks the value as the name of a declaration or reference. WriteValues turns these marks
        // into Identifiers rows, so the objects of the models have to be written before it runs.
        if (idValue >= 0 && idValue < m_abIdentifier.GetSize() && (o.IsDeclaration() || o.IsReference()))
            m_abIdentifier[idValue] = true;
        const int scope = scopeOf(k);
        // The scope is an index inside this model until here; the row needs the id that holds
        // across models.
        const int idScope = scope >= 0 ? GetGlobalObjectId(idModel, scope) : -1;

        const int b = o.GetTokenBegin();
        // An object without a usable begin token still gets its row, with -1 for its offset,
        // length and line.
        const bool bBegin = b >= 0 && b < nPositions;
        const int iExpIndex = bBegin ? tokens.GetAt(b).iOffset : -1;
        const int nExpLength = bBegin ? model.GetSourceLength(k) : -1;
        const CDbOrgSource begin = bBegin ? positions[b] : CDbOrgSource();
        int nOrgLength = -1;
        if (const int e = o.GetTokenEnd(); e >= 0 && e < nPositions)
        {
            int j = e;
            // The end token can come from a different original source than the begin token, and
            // offsets of two sources cannot be subtracted. The search steps back to the last token
            // of the begin's source: for sources 0, 0, 3, 3 and an end at 3 it stops at 1. It goes
            // no lower than token 0.
            while (j > 0 && positions[j].iSource != begin.iSource)
                --j;
            // The length runs to the end of that token: a begin at 100 and a last token at 140
            // with length 5 give 45.
            nOrgLength = positions[j].iIndex + positions[j].nLength - begin.iIndex;
        }
        // WriteLanguageObject and WriteSequences read these positions by object index, so this
        // method has to run before them for the same model. The array is not sized here and must
        // already hold nObjects entries.
        m_aObjectPositions[k] = {begin.iSource, begin.iIndex, nOrgLength};

        const CTorvaHyperLink& up = o.GetUplink();
        // The declaration may belong to another model, so its global id is built from the model id
        // of the link and not from idModel.
        const int idDecl = up.GetModelId() == -1 ? -1 : GetGlobalObjectId(up.GetModelId(), up.GetObjectId());
        const int idObject = GetGlobalObjectId(idModel, k);
        // The fields are told apart by position alone, so their order has to stay in step with the
        // columns of the table.
        Row(DBT_OBJECTS, CDbField(idObject), CDbField(GetGlobalSymbolId(idModel, o.GetSymbolId())), CDbField(idValue),
            CDbField(idScope), CDbField(begin.iSource), CDbField(begin.iIndex), CDbField(nOrgLength), CDbField(idModel),
            CDbField(iExpIndex), CDbField(iExpIndex + nExpLength), CDbField(nExpLength),
            CDbField(bBegin ? tokens.GetAt(b).iLine : -1), CDbField(GetGlobalObjectId(idModel, parent)),
            CDbField(iChild), CDbField(o.GetExternalId()), CDbField(idDecl), CDbField(o.GetUserId()),
            CDbField(o.GetKind()), CDbField(o.GetSubKind()), CDbField(0), CDbField(o.IsDeclaration()),
            CDbField(o.IsDefault()), CDbField(o.IsScope()));
        if (o.HasUplink())
            Row(DBT_HYPER_LINKS, CDbField(idDecl), CDbField(idObject), CDbField(o.GetKind()));
    }
}

// ---- declarations and scopes ------------------------------------------------------------------

void CDbLoader::WriteDeclarations(CLangModel& model, CTorvaLinkerView& view)
{
    const int idModel = model.GetModelId();
    // Model 0 also brings a row whose ids are -1, the value that the rows below use for a
    // declaration without an enclosing one.
    if (idModel == 0)
        Row(DBT_DECLARATIONS, CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1),
            CDbField(-1), CDbField(0));
    CStdArray<int> nodes;
    view.CollectNodes(0, TORVA_NODES_PRE, nodes, true);
    // Rows go out by object id. The sort is stable, so several nodes of one object keep their
    // pre-order among themselves.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&view](int a, int b) { return view.GetNodeConst(a).idObj < view.GetNodeConst(b).idObj; });
    CStdArray<int> units;
    for (int n : nodes)
    {
        const CTorvaNode& node = view.GetNodeConst(n);
        if (node.idNodeBase == -1 || !(node.IsDeclaration() || node.IsConnection()))
            continue;
        // The search starts at the base node, so a declaration is not found as its own enclosing
        // one. A result of 0 or less counts as none and is written as -1.
        const int d = view.FindEnclosingDeclaration(node.idNodeBase);
        const int idDecl = GetGlobalObjectId(idModel, node.idObj);
        const int idDeclBase = d <= 0 ? -1 : GetGlobalObjectId(idModel, view.GetNodeConst(d).idObj);
        Row(DBT_DECLARATIONS, CDbField(idDecl), CDbField(idDeclBase), CDbField(idDecl), CDbField(idDeclBase),
            CDbField(GetGlobalSymbolId(idModel, node.idSym)), CDbField(GetGlobalValueId(idModel, node.idVal)),
            CDbField(idModel), CDbField(model.CountDirectReferences(node.idObj)));
        // One declaration can have several owner nodes; it then gets a language row for each of
        // them.
        model.GetOwnerNodes(&view, n, units);
        for (int u : units)
            WriteLanguageObject(model, view, n, u);
    }
}

// Writes one declaration to the table that belongs to its language, its symbol name and the symbol
// name of its owner, then its direct references to the table after it. Nothing is written when the
// declaration has no symbol or GetLanguageTable answers -1.
void CDbLoader::WriteLanguageObject(CLangModel& model, CTorvaLinkerView& view, int nDecl, int nUnit)
{
    const int idModel = model.GetModelId();
    const CTorvaNode& decl = view.GetNodeConst(nDecl);
    if (decl.idSym == -1)
        return;
    const CTorvaSymbolTable& symbols = m_pHyper->GetSymbolTable();
    // Symbol ids in the view are local to the model, while the names are kept in the portfolio's
    // table, so the id is converted before the lookup.
    const CStdString field = Capitalised(symbols.GetName(GetGlobalSymbolId(idModel, decl.idSym)));
    const CTorvaNode& unit = view.GetNodeConst(nUnit);
    const CStdString baseField =
        unit.idSym == -1 ? CStdString() : Capitalised(symbols.GetName(GetGlobalSymbolId(idModel, unit.idSym)));
    const int w = GetLanguageTable(idModel, field, baseField);
    if (w == -1)
        return;
    const int object = decl.idObj;
    const int idObject = GetGlobalObjectId(idModel, object);
    const int idValue = GetGlobalValueId(idModel, decl.idVal);
    // The position was stored by WriteObjects; an object index outside that array falls back to a
    // default position.
    const CDbOrgSource org =
        object >= 0 && object < m_aObjectPositions.GetSize() ? m_aObjectPositions[object] : CDbOrgSource();
    // The table has the base column exactly when it is named after a base.
    const bool bBase = !baseField.IsEmpty();
    const CDbField fields[] = {CDbField(idObject),
                               CDbField(GetGlobalObjectId(idModel, unit.idObj)),
                               CDbField(idValue),
                               CDbField(org.iSource),
                               CDbField(org.iIndex),
                               CDbField(org.nLength),
                               CDbField(idModel),
                               CDbField(model.GetSourceOffset(object)),
                               CDbField(model.GetSourceLength(object)),
                               CDbField(model.CountDirectReferences(object))};
    // The row holds pointers into fields, which therefore has to stay alive until PutRow returns.
    // With a base all ten fields go in; without one, field 1 is left out and nine remain.
    CStdArray<const CDbField*> row;
    for (int i = 0; i < static_cast<int>(sizeof(fields) / sizeof(fields[0])); ++i)
        if (i != 1 || bBase)
            row.Add(&fields[i]);
    PutRow(w, row.GetData(), row.GetSize());
    for (const CTorvaHyperLink& link : model.GetObjectConst(object).GetDownlinks())
    {
        if (!IsDirectLink(link))
            continue;
        const int idRef = link.GetModelId() == -1 ? -1 : GetGlobalObjectId(link.GetModelId(), link.GetObjectId());
        // The reference table is addressed as w + 1, so the two tables of a pair must stay next to
        // each other. The referring object may lie in another model; the row carries the link's
        // model id and repeats the value of the declaration.
        Row(w + 1, CDbField(idRef), CDbField(idObject), CDbField(idValue), CDbField(-1), CDbField(-1), CDbField(-1),
            CDbField(link.GetModelId()), CDbField(-1), CDbField(-1));
    }
}

void CDbLoader::WriteScopes(CLangModel& model, CTorvaLinkerView& view)
{
    const int idModel = model.GetModelId();
    // As with the declarations, model 0 adds the row for id -1, which stands for a missing base
    // scope below.
    if (idModel == 0)
        Row(DBT_SCOPES, CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1));
    // Node 0 gets no row, which is why a base search that ends at 0 is written as -1 further down.
    for (int i = 1; i < view.GetNodeCount(); ++i)
    {
        const CTorvaNode& node = view.GetNodeConst(i);
        if (!node.IsUsed() || !node.IsScope())
            continue;
        // Starting at the base node keeps a scope from being reported as its own base.
        const int s = view.FindScopeNode(node.idNodeBase);
        const int idScope = GetGlobalObjectId(idModel, node.idObj);
        const int idBase = s <= 0 ? -1 : GetGlobalObjectId(idModel, view.GetNodeConst(s).idObj);
        Row(DBT_SCOPES, CDbField(idScope), CDbField(idBase), CDbField(idScope),
            CDbField(GetGlobalSymbolId(idModel, node.idSym)), CDbField(GetGlobalValueId(idModel, node.idVal)),
            CDbField(idModel));
    }
}

// ---- symbols and values of the portfolio ---------------------------------------------------------

void CDbLoader::WriteSymbols()
{
    const CTorvaSymbolTable& symbols = m_pHyper->GetSymbolTable();
    for (int i = 0; i < symbols.GetCount(); ++i)
    {
        // Both names are copies, so cutting them to the column width leaves the symbol table as it
        // was.
        CStdString name = symbols.GetName(i);
        CStdString subname = symbols.GetSubname(i);
        CutToWidth(name, SYMBOL_NAME_WIDTH, "Symbol name");
        CutToWidth(subname, SYMBOL_NAME_WIDTH, "Symbol subname");
        Row(DBT_SYMBOLS, CDbField(i), CDbField(&name), CDbField(&subname), CDbField(0), CDbField(0));
    }
    GetTable(DBT_SYMBOLS).Flush();
}

void CDbLoader::WriteValues()
{
    const CTorvaValueTable& values = m_pHyper->GetValueTable();
    for (int v = 0; v < values.GetCount(); ++v)
    {
        const CStdString& text = values.GetValueTextRef(v);
        Row(DBT_VALUES, CDbField(v), CDbField(&text), CDbField(0), CDbField(0));
        // A value gets an Identifiers row when WriteObjects has marked it. Values past the end of
        // the mark array could not be marked and are included too: with 10 marks, value 12 is
        // written.
        if (v >= m_abIdentifier.GetSize() || m_abIdentifier[v])
            Row(DBT_IDENTIFIERS, CDbField(v), CDbField(&text));
    }
    GetTable(DBT_VALUES).Flush();
}
