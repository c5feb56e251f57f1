// CDbLoader: the data side of a model (DataCarriers, DataTransfer) and the
// transfers between the arguments of calls and the parameters of the
// called programs (DataTransfer, at the finish).
#include "database/DbLoader.h"

#include "database/SortedMergeJoin.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"

#include <cstring>

namespace {

// The directions of a parameter.
enum : int
{
    // These values are compared with iKind of both parameter records in WriteParameterTransfers.
    PARM_TO_CALLEE = 0,
    PARM_FROM_CALLEE = 1,
    PARM_BOTH_WAYS = 2,
    // Set on an actual parameter that leaves the direction to the formal one.
    PARM_AS_FORMAL = -1
};

// Both parameter records start with the same key: the called program's
// model and object, and the position. The join reads it from either.
constexpr int PARM_KEY_INTS = 3;

// Orders by the three key integers in turn, so (2, 5, 0) comes before (2, 5, 1), and that before
// (3, 0, 0). The arguments point to pointers to records, hence the extra dereference. Because only
// the leading integers are read, the same function can compare an actual with a formal parameter.
int CompareParameterKeys(const void* a, const void* b)
{
    int left[PARM_KEY_INTS];
    int right[PARM_KEY_INTS];
    std::memcpy(left, *static_cast<const void* const*>(a), sizeof(left));
    std::memcpy(right, *static_cast<const void* const*>(b), sizeof(right));
    for (int i = 0; i < PARM_KEY_INTS; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

// Copying the key out with memcpy requires trivially copyable records. The assertion does not
// check that the key fields come first, so that layout has to be kept by hand.
static_assert(std::is_trivially_copyable_v<CLangParmActual> && std::is_trivially_copyable_v<CLangParmFormal>);

} // namespace

// ---- data carriers ------------------------------------------------------------------------------

void CDbLoader::WriteDataCarriers(CLangModel& model)
{
    const int idModel = model.GetModelId();
    const int iLanguage = model.GetLanguageIndex();
    const bool bAssembler = m_pHyper->GetModelLanguageId(idModel) == TORVA_LANGUAGE_MASM;
    // The global id of the model's object 0 serves as the base for carrier ids: with 5000 here,
    // carrier 3 is written as 5003. These ids number carriers, not objects. The carrier's object
    // has its own column.
    const int offset = GetGlobalObjectId(idModel, 0);
    const CLangDataView& view = model.GetDataView();
    const CStdString sourceName = model.GetSourceFileName();
    const CTorvaValueTable& values = m_pHyper->GetValueTable();
    const int nCarriers = view.GetCarrierCount();
    for (int c = 0; c < nCarriers; ++c)
    {
        const CLangDataCarrier& carrier = view.GetCarrierConst(c);
        const int o = carrier.idObj;
        // Carriers without an object get no row but keep their number, so the written ids may have
        // gaps and references between carriers still fit.
        if (o == -1)
            continue;
        // The object that names the carrier, and the one its positions come from.
        int named = -1, placed = o;
        // In assembler the first declaration below the object gives the name, while the position
        // stays that of the object itself.
        if (bAssembler)
        {
            CStdArray<int> below;
            model.GetDescendants(o, below, true);
            for (int d : below)
                if (model.GetObjectConst(d).IsDeclaration())
                {
                    named = d;
                    break;
                }
        }
        // For the other languages, or if no declaration was found, the identifier object supplies
        // both name and position. Without an identifier the name stays empty and the value id is
        // -1. The original source below is looked up by the carrier's object in either case.
        if (named == -1 && model.GetObjectConst(o).GetIdentifierId() != -1)
            named = placed = model.GetObjectConst(o).GetIdentifierId();
        const CStdString name = named == -1 ? CStdString() : model.GetValueText(named);
        const int idValue = named == -1 ? -1 : GetGlobalValueId(idModel, model.GetObjectConst(named).GetValueId());
        CStdString structName = name;
        // Builds the qualified name by climbing the enclosing carriers and putting each name in
        // front, so FIELD within GROUP within RECORD becomes RECORD.GROUP.FIELD. A base of 0 or -1
        // ends the climb and adds no name, and the step limit stops a circular chain.
        for (int base = carrier.idBase, steps = nCarriers; base > 0 && steps > 0; --steps)
        {
            const CLangDataCarrier& outer = view.GetCarrierConst(base);
            structName = model.GetValueText(outer.idObj) + "." + structName;
            base = outer.idBase;
        }
        // An unnamed carrier inside GROUP would otherwise be left as "GROUP." with a dangling dot.
        structName.TrimRight('.');
        // Base 0 and base -1 are written as they are, and only real outer carriers are shifted
        // into global numbering. A redefined carrier differs: there just -1 is kept and 0 is
        // shifted like the others.
        const int idBase = carrier.idBase == 0 ? 0 : carrier.idBase == -1 ? -1 : offset + carrier.idBase;
        const int idRedef = carrier.idRedef == -1 ? -1 : offset + carrier.idRedef;
        const CStdString& valueText = values.GetValueTextRef(idValue);
        const CDbOrgSource org = o < m_aObjectPositions.GetSize() ? m_aObjectPositions[o] : CDbOrgSource();
        const CStdString none;
        CountDataCarrier();
        Row(DBT_DATA_CARRIERS, CDbField(iLanguage), CDbField(idModel), CDbField(&sourceName), CDbField(&structName),
            CDbField(offset + c), CDbField(idBase), CDbField(idRedef),
            CDbField(GetGlobalSymbolId(idModel, model.GetObjectConst(o).GetSymbolId())), CDbField(idValue),
            CDbField(&valueText), CDbField(GetGlobalObjectId(idModel, o)), CDbField(model.GetSourceOffset(placed)),
            CDbField(model.GetSourceLength(placed)), CDbField(org.iSource), CDbField(org.iIndex), CDbField(org.nLength),
            CDbField(carrier.iAddrAbs), CDbField(carrier.iAddrRel), CDbField(carrier.iAddrAbs + carrier.nLength),
            CDbField(carrier.nLength), CDbField(carrier.nLengthLog), CDbField(carrier.nArraySize),
            CDbField(carrier.nAlignment), CDbField(carrier.iType), CDbField(&none), CDbField(&none), CDbField(&none));
    }
}

// ---- data transfers -----------------------------------------------------------------------------

void CDbLoader::WriteDataTransfers(CLangModel& model)
{
    const int idModel = model.GetModelId();
    const CStdArray<CLangDataTransfer>& transfers = model.GetDataTransfers();
    // The count becomes the next transfer id of this model, from which WriteParameterTransfers
    // continues. After 12 transfers, its first row for this caller gets 12 and the next 13.
    if (idModel >= 0 && idModel < m_anTransferIds.GetSize())
        m_anTransferIds[idModel] = transfers.GetSize();
    for (const CLangDataTransfer& t : transfers)
    {
        // An end without a model is written as -1, because GetGlobalObjectId tests only the object
        // id for -1.
        const int idFrom = t.idModelFrom == -1 ? -1 : GetGlobalObjectId(t.idModelFrom, t.idObjFrom);
        const int idTo = t.idModelTo == -1 ? -1 : GetGlobalObjectId(t.idModelTo, t.idObjTo);
        Row(DBT_DATA_TRANSFER, CDbField(idModel), CDbField(t.idTransfer),
            CDbField(GetGlobalObjectId(idModel, t.idStat)), CDbField(idFrom), CDbField(idTo), CDbField(t.idModelFrom),
            CDbField(t.idModelTo), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(-1), CDbField(t.iType));
    }
    // Argument and parameter of one call may lie in different models, so both kinds are collected
    // in the loader and joined only when all models have been through here.
    CStdArray<CLangParmActual> actuals;
    model.CollectActualParameters(actuals);
    for (const CLangParmActual& a : actuals)
        m_aActuals.Add(a);
    CStdArray<CLangParmFormal> formals;
    model.CollectFormalParameters(formals);
    for (const CLangParmFormal& f : formals)
        m_aFormals.Add(f);
}

// Pairs each argument with the parameter at the same position of the called program and writes the
// data flow between them. It needs the parameters and the transfer counts that WriteDataTransfers
// leaves for every model, so it must run after the last of them.
void CDbLoader::WriteParameterTransfers()
{
    CStdArray<int> formalIndexes, actualIndexes;
    SortedMergeJoin(m_aFormals, m_aActuals, formalIndexes, actualIndexes, CompareParameterKeys, SMJ_LOOKUP);
    auto global = [this](int idModel, int idObject) {
        return idModel == -1 ? -1 : GetGlobalObjectId(idModel, idObject);
    };
    for (int k = 0; k < formalIndexes.GetSize(); ++k)
    {
        // A negative index on either side marks an entry without a partner, for which there is no
        // transfer to write.
        if (formalIndexes[k] < 0 || actualIndexes[k] < 0)
            continue;
        const CLangParmFormal& f = m_aFormals[formalIndexes[k]];
        const CLangParmActual& a = m_aActuals[actualIndexes[k]];
        const int caller = a.idModelStat;
        // A caller the workspace does not number has no transfer ids.
        if (caller < 0 || caller >= m_anTransferIds.GetSize())
            continue;
        // The direction given at the call wins, and the formal parameter decides only if the call
        // leaves it open. If the formal one holds -1 as well, neither row below is written.
        const int direction = a.iKind == PARM_AS_FORMAL ? f.iKind : a.iKind;
        const int idStatement = global(caller, a.idObjStat);
        const int idArgument = global(a.idModelItem, a.idObjItem);
        const int idParameter = global(f.idModelItem, f.idObjItem);
        // A parameter passed both ways meets both conditions and gives two rows with consecutive
        // transfer ids, since the counter moves on with each row.
        if (direction == PARM_TO_CALLEE || direction == PARM_BOTH_WAYS)
            Row(DBT_DATA_TRANSFER, CDbField(caller), CDbField(m_anTransferIds[caller]++), CDbField(idStatement),
                CDbField(idArgument), CDbField(idParameter), CDbField(caller), CDbField(f.idModelProgram), CDbField(-1),
                CDbField(-1), CDbField(-1), CDbField(-1), CDbField(a.iReserved));
        // The way back swaps the two ends, and the two model columns along with them.
        if (direction == PARM_FROM_CALLEE || direction == PARM_BOTH_WAYS)
            Row(DBT_DATA_TRANSFER, CDbField(caller), CDbField(m_anTransferIds[caller]++), CDbField(idStatement),
                CDbField(idParameter), CDbField(idArgument), CDbField(f.idModelProgram), CDbField(caller), CDbField(-1),
                CDbField(-1), CDbField(-1), CDbField(-1), CDbField(a.iReserved));
    }
}
