// CSqlLoader: Sql_Actions and Sql_ViewDependencies.
#include "database/SqlLoader.h"

#include "database/DbLoader.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModel.h"

namespace {

// The column order has to match the order of the fields in the Row call of WriteActions:
// declaration, reference, code.
const SDbTableSpec s_actions = {0, "Sql_Actions", 1000000, "ObjIdDecl,ObjIdDt,CrudType", "", ""};
const SDbTableSpec s_viewDependencies = {0, "Sql_ViewDependencies", 1000000, "ObjIdDecl,ObjIdOrg,Type", "", ""};

} // namespace

CSqlLoader::~CSqlLoader() = default;

// Both table numbers go back to -1 first, so they stay invalid when the given loader is not a
// CDbLoader; LoadModel then writes nothing.
void CSqlLoader::Init(CTorvaHyperLoader* pHyperLoader)
{
    CTorvaLoader::Init(pHyperLoader);
    m_aiNodeOrder.RemoveAll();
    m_iActions = m_iViews = -1;
    m_pLoader = dynamic_cast<CDbLoader*>(pHyperLoader);
    if (m_pLoader == nullptr)
        return;
    m_iActions = m_pLoader->AppendTable(s_actions);
    m_iViews = m_pLoader->AppendTable(s_viewDependencies);
}

// Nothing is left to do, since LoadModel hands over its rows as it goes.
bool CSqlLoader::Finish()
{
    return true;
}

// Symbol numbers belong to one model, so the lookup is repeated for each model and the result must
// not be used with another.
CSqlLoader::SSymbols CSqlLoader::FindSymbols(const CTorvaModel& model) const
{
    const CTorvaSymbolTable& table = model.GetSymbolTable();
    auto find = [&table](const char* pszName, const char* pszSubname) {
        return table.FindSymbol(CStdString(pszName), CStdString(pszSubname));
    };
    SSymbols s;
    s.attribute = find("attribute", "");
    s.columns = find("columns", "");
    s.del = find("sql-stat", "delete");
    s.field = find("field", "");
    s.into = find("into", "");
    s.select = find("select", "");
    s.set = find("set", "");
    s.table = find("table", "");
    s.update = find("sql-stat", "update");
    s.view = find("view", "");
    s.tableDef = find("table-def", "");
    return s;
}

bool CSqlLoader::LoadModel(CTorvaModel* pModel)
{
    if (m_pLoader == nullptr || pModel == nullptr)
        return true;
    CTorvaHyperModel* pHyper = m_pLoader->GetHyperModel();
    // The node order is sorted once, for the first model that finds a linker view, and then reused
    // for the node searches of later models.
    if (m_aiNodeOrder.IsEmpty() && pHyper != nullptr && pHyper->GetLinkerView() != nullptr)
        pHyper->GetLinkerView()->SortNodeArray(m_aiNodeOrder);
    const SSymbols s = FindSymbols(*pModel);
    const SCrudTest columnTests[] = {{s.into, CRUD_WRITE}, {s.columns, CRUD_READ}, {s.set, CRUD_REWRITE}};
    const SCrudTest tableTests[] = {
        {s.del, CRUD_DELETE}, {s.into, CRUD_WRITE}, {s.select, CRUD_READ}, {s.update, CRUD_REWRITE}};
    // Columns and tables need different tests: a column is judged by the clause around it, a table
    // also by the kind of statement. The last argument has to equal the length of the test array.
    WriteActions(*pModel, s.attribute, s.field, columnTests, 3);
    WriteActions(*pModel, s.table, s.view, tableTests, 4);
    // The check of pHyper also protects WriteViewDependencies, which dereferences the hyper model
    // without a test.
    if (pHyper != nullptr && pHyper->GetModelLanguageId(pModel->GetModelId()) == TORVA_LANGUAGE_SQL)
        WriteViewDependencies(*pModel, s);
    return true;
}

// Goes through the users of both symbols and climbs from each linked reference to the nearest
// ancestor that matches a test. A column whose closest match is "into" gets code 1, whatever
// encloses that clause.
void CSqlLoader::WriteActions(CTorvaModel& model, int idFirst, int idSecond, const SCrudTest* pTests, int nTests)
{
    const int idModel = model.GetModelId();
    const CTorvaSymbolTable& symbols = model.GetSymbolTable();
    for (int idSymbol : {idFirst, idSecond})
    {
        if (idSymbol == -1)
            continue;
        for (int candidate : symbols.GetUsers(idSymbol))
        {
            const CTorvaObject& o = model.GetObjectConst(candidate);
            // Without a link there is no declaration to name in the row.
            if (!o.IsLinkedReference())
                continue;
            int nCrud = -1;
            // The climb starts at the parent, so an object never classifies itself. The step
            // count, limited to the number of objects, ends the loop even if the parent chain were
            // circular.
            for (int a = o.GetParentId(), steps = model.GetObjectCount(); a > 0 && nCrud == -1 && steps > 0;
                 a = model.GetParent(a), --steps)
            {
                const int idAncestor = model.GetObjectConst(a).GetSymbolId();
                // A symbol the model does not know (-1) matches nothing, not
                // the objects without a symbol.
                for (int t = 0; t < nTests && nCrud == -1; ++t)
                    if (pTests[t].idSymbol != -1 && pTests[t].idSymbol == idAncestor)
                        nCrud = pTests[t].nCrud;
            }
            if (nCrud == -1)
                continue;
            // The declaration may lie in another model, so its global number is built from the
            // link's model, that of the reference from this one.
            const CTorvaHyperLink& up = o.GetUplink();
            m_pLoader->Row(m_iActions, CDbField(m_pLoader->GetGlobalObjectId(up.GetModelId(), up.GetObjectId())),
                           CDbField(m_pLoader->GetGlobalObjectId(idModel, candidate)), CDbField(nCrud));
        }
    }
}

// Pairs the items of a view's select list with the view's columns by position and writes a row for
// each linked field inside an item. For a view (A, B) that selects X and Y + Z, A gets one row for
// X and B gets two, for Y and Z.
void CSqlLoader::WriteViewDependencies(CTorvaModel& model, const SSymbols& s)
{
    if (s.view == -1 || s.attribute == -1)
        return;
    const int idModel = model.GetModelId();
    CTorvaHyperModel& hyper = *m_pLoader->GetHyperModel();
    const CTorvaLinkerView* pView = hyper.GetLinkerView();
    const int idTableGlobal = s.table == -1 ? -1 : hyper.GetGlobalSymbolId(idModel, s.table);
    for (int view : model.GetSymbolTable().GetUsers(s.view))
    {
        // The users of the symbol can include mere references to a view; only its declaration is
        // evaluated.
        if (!model.GetObjectConst(view).IsDeclaration())
            continue;
        CStdArray<int> declared, fields;
        model.FindChildrenBySymbol(view, s.attribute, declared, true);
        const int select = model.FindChildBySymbol(model.FindChildBySymbol(view, s.tableDef), s.select);
        const int items = model.FindChildBySymbol(select, s.columns);
        // A view without a column list under its select gives no rows at all, not even for the
        // tables it reads.
        if (items == -1)
            continue;
        CStdArray<int> tablesWritten;
        int k = 0;
        for (int item : model.GetObjectConst(items).GetSubObjects())
        {
            if (model.GetObjectConst(item).GetSymbolId() != s.attribute)
                continue;
            // When the view names fewer columns than it selects, or none, the select item itself
            // stands for the column.
            const int column = k < declared.GetSize() ? declared[k] : item;
            ++k;
            model.FindDescendantsBySymbol(item, s.field, fields, true);
            for (int field : fields)
            {
                const CTorvaObject& f = model.GetObjectConst(field);
                if (field == item || !f.IsLinkedReference())
                    continue;
                const CTorvaHyperLink& up = f.GetUplink();
                m_pLoader->Row(m_iViews, CDbField(m_pLoader->GetGlobalObjectId(idModel, column)),
                               CDbField(m_pLoader->GetGlobalObjectId(up.GetModelId(), up.GetObjectId())),
                               CDbField(static_cast<int>(VIEW_COLUMN_SOURCE)));
                // The column row is already written at this point; only the table row needs the
                // linker view and the table symbol.
                if (pView == nullptr || idTableGlobal == -1)
                    continue;
                const int node = pView->FindNode(m_aiNodeOrder, up.GetModelId(), up.GetObjectId());
                const int base = pView->GetNodeConst(node).idNodeBase;
                const CTorvaNode& table = pView->GetNodeConst(base);
                // The length is taken before FindOrAdd so that a known table can be told from a
                // new one. With one table in the list, finding it again gives 0, below 1, and the
                // row is skipped; a new table gives 1 and is written. FindOrAdd stands last in the
                // condition, so only nodes that passed the table test enter the list.
                const int nBefore = tablesWritten.GetSize();
                if (node == -1 || table.idSym != idTableGlobal || tablesWritten.FindOrAdd(base) < nBefore)
                    continue;
                m_pLoader->Row(m_iViews, CDbField(m_pLoader->GetGlobalObjectId(idModel, view)),
                               CDbField(m_pLoader->GetGlobalObjectId(table.idMod, table.idObj)),
                               CDbField(static_cast<int>(VIEW_TABLE_READ)));
            }
        }
    }
}
