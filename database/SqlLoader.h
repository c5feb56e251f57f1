// CSqlLoader: the SQL tables of the analysis database.
//
// The loader the database loader keeps for SQL. When the workspace holds
// an SQL model, the database loader hands it every model of the workspace
// (SQL, COBOL with embedded SQL, the rest) and it writes, model by model:
//  - Sql_Actions: every linked reference to a column, table or view inside
//    an SQL statement with what the statement does with the declaration
//    (1 insert, 2 delete, 4 select, 5 update: the CRUD codes of the
//    database), taken from the nearest enclosing object that says;
//  - Sql_ViewDependencies: for every view an SQL model declares, which
//    column each view column comes from (Type 0) and which tables the view
//    reads (Type 3).
// It keeps nothing between models but the workspace's node order.
//
// The SQL objects are found by their symbol names in each model's own
// table, so a COBOL model's embedded SQL is read with the COBOL model's
// numbers; a name a model does not know matches nothing.
#pragma once

#include "base/StdArray.h"
#include "model/hyper/TorvaLoader.h"

class CDbLoader;
class CTorvaModel;

class CSqlLoader : public CTorvaLoader
{
public:
    // CRUD codes of the database.
    enum : int
    {
        CRUD_WRITE = 1,
        CRUD_DELETE = 2,
        CRUD_READ = 4,
        CRUD_REWRITE = 5
    };
    // Types of Sql_ViewDependencies.
    enum : int
    {
        VIEW_COLUMN_SOURCE = 0,
        VIEW_TABLE_READ = 3
    };

    CSqlLoader() = default;
    CSqlLoader(const CSqlLoader&) = default;
    CSqlLoader& operator=(const CSqlLoader&) = default;
    ~CSqlLoader() override;

    // Keeps the database loader and appends the two tables.
    void Init(CTorvaHyperLoader* pHyperLoader) override;
    // The rows of one model; always true.
    bool LoadModel(CTorvaModel* pModel) override;
    bool Finish() override;

    int GetActionsTable() const noexcept { return m_iActions; }
    int GetViewsTable() const noexcept { return m_iViews; }

private:
    // The symbols a model's objects are classified by; -1 when the model
    // does not know the name.
    struct SSymbols
    {
        int attribute = -1, columns = -1, del = -1, field = -1, into = -1, select = -1, set = -1, table = -1,
            update = -1, view = -1, tableDef = -1;
    };
    // One ancestor symbol and the CRUD code it gives.
    struct SCrudTest
    {
        int idSymbol;
        int nCrud;
    };

    SSymbols FindSymbols(const CTorvaModel& model) const;
    void WriteActions(CTorvaModel& model, int idFirst, int idSecond, const SCrudTest* pTests, int nTests);
    void WriteViewDependencies(CTorvaModel& model, const SSymbols& symbols);

    CDbLoader* m_pLoader = nullptr;
    int m_iActions = -1;
    int m_iViews = -1;
    CStdArray<int> m_aiNodeOrder;
};
