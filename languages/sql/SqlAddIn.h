// CSqlAddIn: the SQL knowledge shared by the SQL model and the COBOL model.
//
// After a parse it repairs what the grammar leaves open (alias values,
// select column names, associations, loop variable sources, databases that
// are used but never declared); it tells whether an object is an SQL
// statement, builds the data carriers of SQL tables, views and cursors, and
// collects the data transfers of SELECT INTO, UPDATE SET, INSERT VALUES and
// FETCH INTO. Symbols are always looked up by text, so the same code serves
// the SQL vocabulary and the COBOL vocabulary where the SQL names stand at
// other positions; a missing symbol makes the operation that needs it do
// nothing.
//
// A host variable with an indicator is the definition host(variable&,
// variable&); wherever a host variable receives or gives a value, the
// variable (its first sub-object) stands for it.
#pragma once

#include "base/StdArray.h"
#include "model/lang/LangSeqList.h"

class CLangModel;
class CTorvaModel;

class CSqlAddIn
{
public:
    CSqlAddIn() = default;
    CSqlAddIn(const CSqlAddIn& other) = default;
    CSqlAddIn& operator=(const CSqlAddIn& other) = default;
    virtual ~CSqlAddIn();

    // The post-parse repair, in this order: alias values, attribute names,
    // associations, loop variable sources, and with bDeclareDatabases the
    // missing database declarations.
    void ProcessModel(CTorvaModel& model, int languageIndex, bool bDeclareDatabases);
    static bool IsSqlStatement(const CTorvaModel& model, int object);
    // Appends the transfers of the object; true when out is not empty.
    bool CollectDataTransfers(CTorvaModel& model, int object, CStdArray<CLangDataTransfer>& out);
    void BuildSqlDataView(CLangModel& model);
    void SetCarrierType(CLangModel& model, int carrier);

    // The steps of ProcessModel.
    void ResolveAliasValues(CTorvaModel& model);
    void ResolveAttributeNames(CTorvaModel& model);
    void NormalizeAssociations(CTorvaModel& model);
    void MarkLoopVariableSources(CTorvaModel& model);
    void DeclareMissingDatabases(CTorvaModel& model);

    // The data type code of a type text: its position in the SQL data type
    // list, compared without case; -1 when it is not there.
    static int FindDataType(const CStdString& text);

private:
    void CollectSelectTransfers(CTorvaModel& model, int select, CStdArray<CLangDataTransfer>& out);
    void CollectUpdateTransfers(CTorvaModel& model, int stat, CStdArray<CLangDataTransfer>& out);
    void CollectInsertTransfers(CTorvaModel& model, int stat, CStdArray<CLangDataTransfer>& out);
    void CollectFetchTransfers(CTorvaModel& model, int stat, CStdArray<CLangDataTransfer>& out);

    int m_iLangIndex = -1;
};
