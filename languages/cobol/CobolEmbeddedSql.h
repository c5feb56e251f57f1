// CCobolEmbeddedSql: what the COBOL model asks of the embedded-SQL support.
//
// The SQL language models the EXEC SQL blocks of a COBOL program: it turns
// them into SQL objects of the COBOL model, tells statements of embedded SQL
// apart, reports their data transfers and links their names. The COBOL
// model reaches that support only through this interface, so it builds and
// runs without it: the base class is the "no embedded SQL" answer (nothing
// processed, no SQL statement, no transfer, nothing linked). The SQL
// language installs its helper with CCobolModel::SetEmbeddedSql.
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

    // The shared "no embedded SQL" instance.
    static const CCobolEmbeddedSql& None();
};
