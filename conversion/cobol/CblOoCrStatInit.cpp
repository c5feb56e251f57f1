// CCblOoCrStatInit: INITIALIZE becomes one setToDefault call per field.
#include "conversion/cobol/CblOoCrStatInit.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

// Every INITIALIZE whose children are references is rewritten in place: the first field keeps the
// statement, and each further field moves into a new expression statement behind it.
bool CCblOoCrStatInit::Convert()
{
    const CStdArray<int> statements =
        GetTargetModel()->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_INITIALIZE));
    for (int statement : statements)
        ConvertStatement(statement);
    return true;
}

void CCblOoCrStatInit::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> fields = pTarget->GetObjectConst(statement).GetSubObjects();
    // The check covers all children before anything is changed, so a statement with a child that
    // is no reference stays whole.
    for (int field : fields)
    {
        if (!pTarget->GetObjectConst(field).IsReference())
            return;
    }
    if (fields.GetSize() == 0)
        return;
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    const CStdString method = Parm().GetMethodName("set_to_default");
    // With the statement at position 4, fields[1] goes to 5 and fields[2] to 6, which keeps the
    // source order.
    for (int i = 1; i < fields.GetSize(); ++i)
    {
        const int next = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position + i);
        pTarget->MoveObject(fields[i], next, -1);
        pTarget->AppendMethodCall(fields[i], method);
    }
    pTarget->AppendMethodCall(fields[0], method);
    MakeExpressionStatement(statement);
}
