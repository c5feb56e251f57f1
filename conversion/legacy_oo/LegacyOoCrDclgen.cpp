// CLegacyOoCrDclgen.
#include "conversion/legacy_oo/LegacyOoCrDclgen.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSqlConverter.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangModel.h"

namespace {

// The base classes of a record and of an entity of the runtime.
constexpr const char* kRecordBase = "Record";
constexpr const char* kEntityBase = "Entity";
// The runtime classes the generated methods take.
constexpr const char* kStatementBuilder = "SqlManipulatorBuilder";
constexpr const char* kFetchBuilder = "CursorFetchBuilder";
constexpr const char* kIndicatorArray = "nl.hollowbrook.field.FieldArrayInt";

// The class's base-class reference (the first object under its "extends");
// -1 without one.
int GetBaseClassReference(const COoModel& model, int cls)
{
    // A cls of -1 is accepted and gives -1, which GetEntityTable relies on when it passes the
    // enclosing class of a record that has none.
    for (int i = 0; cls >= 0 && i < model.GetChildCount(cls); ++i)
    {
        const int child = model.GetChild(cls, i);
        if (model.GetSymbolText(child) == "extends")
            return model.GetFirstChild(child);
    }
    return -1;
}

} // namespace

bool CLegacyOoCrDclgen::Convert()
{
    COoModel* pTarget = GetTargetModel();
    // No target model means there is nothing to convert, which counts as success and not as a
    // failure of the rule.
    if (pTarget == nullptr)
        return true;
    const CStdArray<int> classes = pTarget->GetSymbolTable().GetUsers(OO_SYM_CLASS);
    for (int cls : classes)
    {
        // The loop body adds and deletes objects while this list is walked, so an entry has to be
        // in use still. The class symbol also stands on mere references to a class, such as a
        // field's type, and those are no declarations.
        if (!pTarget->GetObjectConst(cls).IsUsed() || !pTarget->IsDeclaration(cls))
            continue;
        const CStdString table = GetEntityTable(cls);
        if (table.IsEmpty())
            continue;
        // The base reference exists here, because GetEntityTable gives a table only to a class
        // whose base reads "Record". Once it reads "Entity" the class no longer passes that test,
        // so a second run of the rule would not add the methods again.
        SetValue(GetBaseClassReference(*pTarget, cls), kEntityBase);
        pTarget->AddStringLiteral(pTarget->AddAnnotation(cls, "Table", -1), table, -1);
        AddInsertQueryMethod(cls, table);
        AddPrepareStatementMethod(cls, false);
        AddPrepareStatementMethod(cls, true);
        AddFillRecordMethod(cls, false);
        AddFillRecordMethod(cls, true);
        // The declaration sits beside the record, in the body of the class around it, so that
        // class is searched. With two entity records in one copybook the first call removes the
        // blocks and the second finds none.
        DeleteTableDeclarations(pTarget->FindAncestorBySymbol(cls, OO_SYM_CLASS));
    }
    return true;
}

// Takes -1 for a record without an enclosing class and then does nothing. The blocks are collected
// before the first one is deleted, so the search never runs over a changing body.
void CLegacyOoCrDclgen::DeleteTableDeclarations(int cls)
{
    // EXEC SQL DECLARE ... TABLE only tells the precompiler the table's
    // columns; the entity's annotation and methods now say it, and the
    // statement has no Java of its own.
    COoModel* pTarget = GetTargetModel();
    const int body = cls >= 0 ? pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK) : -1;
    if (body < 0)
        return;
    const int symTable = pTarget->GetSymbolTable().FindSymbol("table", "");
    CStdArray<int> blocks;
    pTarget->FindChildrenBySymbol(body, GetSymbolId(LEGACY_SYM_EXEC_SQL), blocks, true);
    for (int block : blocks)
    {
        const int statement = pTarget->GetFirstChild(block);
        // Only the first object of a block is looked at, and blocks holding another kind of SQL
        // statement stay.
        if (statement < 0 || pTarget->GetSymbolText(statement) != "plsql-stat::declare")
            continue;
        CStdArray<int> objects;
        pTarget->GetSubtreeObjects(statement, TORVA_ORDER_PRE, objects, true);
        for (int object : objects)
        {
            // A declare statement can declare something other than a table. The block goes only if
            // a table declaration is found somewhere below the statement; otherwise it stays in
            // the class.
            if (symTable >= 0 && pTarget->GetSymbolId(object) == symTable && pTarget->IsDeclaration(object))
            {
                pTarget->DeleteObject(block);
                // The remaining entries of objects lie inside the block just deleted, so the walk
                // must end here.
                break;
            }
        }
    }
}

// Runs through the conditions one by one, and the first that fails gives the empty string, which
// Convert takes as "leave this class alone". The table name itself comes from the conversion
// parameters, looked up by the include node of the class.
CStdString CLegacyOoCrDclgen::GetEntityTable(int cls)
{
    COoModel* pTarget = GetTargetModel();
    const int base = GetBaseClassReference(*pTarget, cls);
    if (base < 0 || !(pTarget->GetValueText(base) == kRecordBase))
        return CStdString();
    const int outer = pTarget->FindAncestorBySymbol(cls, OO_SYM_CLASS);
    const int outerBase = GetBaseClassReference(*pTarget, outer);
    // Both base names are tested because Convert may already have turned the outer class into an
    // entity. Testing for "Record" alone would make the result for a nested record depend on the
    // order in which the classes are visited.
    if (outerBase >= 0 &&
        (pTarget->GetValueText(outerBase) == kRecordBase || pTarget->GetValueText(outerBase) == kEntityBase))
        return CStdString();
    const int node = pTarget->GetIncludeTreeNode(cls);
    CStdString table;
    if (node <= 0 || !Parm().GetIncludeTableName(node, table))
        return CStdString();
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    const int first = body >= 0 ? pTarget->FindChildBySymbol(body, OO_SYM_VARIABLE) : -1;
    CLangModel* pSource = GetSourceLangModel();
    // The first field is traced back through its external id to its carrier in the source data
    // view, and an array there rules the class out. If there is no field, no source model or no
    // external id, this test is left out and the table stands.
    if (first >= 0 && pSource != nullptr && pTarget->GetExternalId(first) >= 0)
    {
        const int carrier = pSource->GetDataView().FindCarrier(pTarget->GetExternalId(first), pSource->GetModelId());
        if (carrier > 0 && Parm().GetTypeEvaluator().IsArrayCarrier(carrier))
            return CStdString();
    }
    return table;
}

// The insert markers, the bind calls, the into calls and the indicator numbers all follow the
// order of this list, so a change to what counts as a column changes all of them together. Only
// direct children of the class body are considered, so variables deeper in a nested class do not
// appear.
void CLegacyOoCrDclgen::GetColumnFields(int cls, CStdArray<int>& columns)
{
    columns.RemoveAll();
    COoModel* pTarget = GetTargetModel();
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    if (body < 0)
        return;
    const CStdString group = Parm().GetInterfaceName("group", false);
    for (int i = 0; i < pTarget->GetChildCount(body); ++i)
    {
        const int field = pTarget->GetChild(body, i);
        if (pTarget->GetSymbolId(field) != OO_SYM_VARIABLE)
            continue;
        CStdArray<int> references;
        // The group class may sit at any depth below the field, so all class references under it
        // are compared, and one match is enough to leave the field out.
        pTarget->FindDescendantsBySymbol(field, OO_SYM_CLASS, references, true);
        bool bGroup = false;
        for (int reference : references)
            bGroup = bGroup || pTarget->GetValueText(reference) == group;
        if (!bGroup)
            columns.Add(field);
    }
}

// Gives back two objects: the method, to which the caller adds parameters, and the code block,
// which takes the statements. The key is looked up in the parameters, so the generated name can
// differ from it.
int CLegacyOoCrDclgen::AddEntityMethod(int cls, const char* key, const CStdString& returnType, int& method)
{
    COoModel* pTarget = GetTargetModel();
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    method = pTarget->AddMethod(body, Parm().GetMethodName(key), returnType, "public", CStdString(), -1);
    pTarget->SetOverride(method);
    return pTarget->CreateDefinition(method, OO_SYM_CODE_BLOCK);
}

void CLegacyOoCrDclgen::AddInsertQueryMethod(int cls, const CStdString& table)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> columns;
    GetColumnFields(cls, columns);
    CStdString markers;
    // Three columns give "?, ?, ?".
    for (int i = 0; i < columns.GetSize(); ++i)
        markers += i == 0 ? "?" : ", ?";
    int method = -1;
    const int block = AddEntityMethod(cls, "format_insert_query", "String", method);
    const int statement = pTarget->CreateDefinition(block, OO_SYM_STAT_RETURN);
    // The statement names no columns, so SQL assigns the values by position. The fields must
    // therefore stand in the order of the table's columns, and prepareStatement has to bind them
    // in the same order.
    pTarget->AddStringLiteral(statement, "INSERT INTO " + table + " VALUES(" + markers + ")", -1);
}

void CLegacyOoCrDclgen::MakeColumnEntries(int parent, const CStdArray<int>& columns, bool bIndicators,
                                          CStdArray<int>& entries)
{
    COoModel* pTarget = GetTargetModel();
    const int pair = GetSymbolId(LEGACY_SYM_HOST);
    const CStdString indicators = Parm().GetVariableName("indicators");
    const CStdString at = Parm().GetMethodName("at");
    entries.RemoveAll();
    for (int i = 0; i < columns.GetSize(); ++i)
    {
        // With indicators each column gets a pair object that holds the field reference first and
        // the indicator call second. If the pair symbol is not known, the plain reference is used
        // even though indicators were asked for.
        const int holder = bIndicators && pair >= 0 ? pTarget->CreateDefinition(parent, pair) : parent;
        const int reference = pTarget->CreateReference(holder, pTarget->GetValueText(columns[i]), OO_SYM_VARIABLE);
        pTarget->LinkObject(reference, columns[i]);
        if (holder == parent)
        {
            entries.Add(reference);
            continue;
        }
        const int call = pTarget->AddQualifiedCall(holder, indicators, at, -1, OO_SYM_VARIABLE);
        // Indicators count from 1 while i counts from 0: the first column gets at(1), the third
        // at(3). Group fields are already gone from the list and use up no number.
        pTarget->AddIntArgument(call, i + 1, -1);
        entries.Add(holder);
    }
}

// Both overloads are built here and differ in the second parameter and the form of the entries.
// The entries are created under the statement first and then handed, with the reference to the
// builder, to the SQL converter, which makes the chain of calls.
void CLegacyOoCrDclgen::AddPrepareStatementMethod(int cls, bool bIndicators)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> columns;
    GetColumnFields(cls, columns);
    int method = -1;
    const int block = AddEntityMethod(cls, "prepare_statement", "void", method);
    const CStdString ps = Parm().GetVariableName("ps");
    pTarget->AddParameter(method, ps, kStatementBuilder, -1);
    if (bIndicators)
        pTarget->AddParameter(method, Parm().GetVariableName("indicators"), kIndicatorArray, -1);
    const int statement = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR);
    int call = pTarget->CreateReference(statement, ps, OO_SYM_VARIABLE);
    CStdArray<int> entries;
    MakeColumnEntries(statement, columns, bIndicators, entries);
    CLegacyOoSqlConverter(*this).AddBindCalls(call, entries);
}

// The counterpart of AddPrepareStatementMethod for reading: the same columns in the same order,
// but chained as into calls on the fetch builder.
void CLegacyOoCrDclgen::AddFillRecordMethod(int cls, bool bIndicators)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> columns;
    GetColumnFields(cls, columns);
    int method = -1;
    const int block = AddEntityMethod(cls, "fill_record", "void", method);
    const CStdString rs = Parm().GetVariableName("rs");
    pTarget->AddParameter(method, rs, kFetchBuilder, -1);
    if (bIndicators)
        pTarget->AddParameter(method, Parm().GetVariableName("indicators"), kIndicatorArray, -1);
    const int statement = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR);
    int call = pTarget->CreateReference(statement, rs, OO_SYM_VARIABLE);
    CStdArray<int> entries;
    MakeColumnEntries(statement, columns, bIndicators, entries);
    CLegacyOoSqlConverter(*this).AddIntoCalls(call, entries);
}
