// CCobolEmbeddedSql: the answers without embedded-SQL support.
#include "languages/cobol/CobolEmbeddedSql.h"

#include "model/lang/LangSeqList.h"

void CCobolEmbeddedSql::ProcessModel(CLangModel&, int, bool) const
{
}

bool CCobolEmbeddedSql::IsSqlStatement(const CLangModel&, int) const
{
    return false;
}

bool CCobolEmbeddedSql::CollectDataTransfers(CLangModel&, int, CStdArray<CLangDataTransfer>&) const
{
    return false;
}

void CCobolEmbeddedSql::LinkModel(CLangModel&) const
{
}

const CCobolEmbeddedSql& CCobolEmbeddedSql::None()
{
    static const CCobolEmbeddedSql none;
    return none;
}
