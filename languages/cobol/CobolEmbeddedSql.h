// CCobolEmbeddedSql: what the COBOL model asks of the embedded-SQL support.
//
// The SQL language models the EXEC SQL blocks of a COBOL program: it turns
// them into SQL objects of the COBOL model, tells statements of embedded SQL
// apart, reports their data transfers and links their names. The COBOL
// model reaches that support through this interface; the base class answers
// with the SQL language's add-in (CSqlAddIn) and linker (CSqlLinker), each
// made for the one call. A model can be given another support
// (CCobolModel::SetEmbeddedSql), which tests use to see what the model
// asks.
#pragma once

#include "base/StdArray.h"

class CLangDataTransfer;
class CLangModel;

class CCobolEmbeddedSql
{
public:
    virtual ~CCobolEmbeddedSql() = default;

    // Rewrites the embedded SQL of the model into SQL objects carrying the
    // language index.
    virtual void ProcessModel(CLangModel& model, int languageIndex, bool bDeclareDatabases) const;
    // The object is a statement of embedded SQL.
    virtual bool IsSqlStatement(const CLangModel& model, int object) const;
    // The transfers of an object of embedded SQL; false when it has none.
    virtual bool CollectDataTransfers(CLangModel& model, int object, CStdArray<CLangDataTransfer>& transfers) const;
    // Links the SQL names of the model by the SQL linker's rules.
    virtual void LinkModel(CLangModel& model) const;

    // The shared instance of the SQL language's support.
    static const CCobolEmbeddedSql& Standard();
};
