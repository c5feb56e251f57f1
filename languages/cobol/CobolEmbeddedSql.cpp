// CCobolEmbeddedSql: the SQL language's add-in and linker for the
// embedded SQL of a COBOL model.
#include "languages/cobol/CobolEmbeddedSql.h"

#include "languages/sql/SqlAddIn.h"
#include "languages/sql/SqlLinker.h"
#include "model/lang/LangModel.h"

void CCobolEmbeddedSql::ProcessModel(CLangModel& model, int languageIndex, bool bDeclareDatabases) const
{
    CSqlAddIn addIn;
    addIn.ProcessModel(model, languageIndex, bDeclareDatabases);
}

bool CCobolEmbeddedSql::IsSqlStatement(const CLangModel& model, int object) const
{
    return CSqlAddIn::IsSqlStatement(model, object);
}

bool CCobolEmbeddedSql::CollectDataTransfers(CLangModel& model, int object,
                                             CStdArray<CLangDataTransfer>& transfers) const
{
    CSqlAddIn addIn;
    return addIn.CollectDataTransfers(model, object, transfers);
}

void CCobolEmbeddedSql::LinkModel(CLangModel& model) const
{
    // The generic pass with the SQL linker's search rules.
    CSqlLinker linker;
    linker.CTorvaLinker::LinkModel(model);
}

const CCobolEmbeddedSql& CCobolEmbeddedSql::Standard()
{
    static const CCobolEmbeddedSql standard;
    return standard;
}
