// CDbLoader: the procedural side of a model: its code statements
// (CodeStatements), its statement sequences with their hashes and flow
// (SequenceList, SequenceFlowList, SequenceListOrg, HashCodes) and its flow
// charts (FlowChart, FlowChartUnit).
#include "database/DbLoader.h"

#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"

#include <cstdint>
#include <set>
#include <tuple>

namespace {

// Sequence hashes are 32-bit sums and products that wrap.
std::uint32_t Wrap(int value)
{
    // The conversion is modulo 2 to the power of 32, so -1 becomes 4294967295. Unsigned arithmetic
    // wraps by definition, whereas overflow of a signed int would be undefined.
    return static_cast<std::uint32_t>(value);
}

} // namespace

void CDbLoader::WriteCodeStatements(CLangModel& model)
{
    const int idModel = model.GetModelId();
    // Statement ids are made global with the offset of the model's object 0, the same base that
    // WriteSequences adds to idStat. Both must keep using it, or sequences would no longer match
    // their statements.
    const int offset = GetGlobalObjectId(idModel, 0);
    const CLangCodeView& view = model.GetCodeView();
    const int n = view.GetStatementCount();
    // A statement's number among the sub-statements of its base, in
    // statement order (the view keeps no sub-statement lists in the model
    // file).
    CStdArray<int> nChildren, iSeqNr;
    nChildren.SetSize(n);
    iSeqNr.SetSize(n);
    for (int s = 0; s < n; ++s)
    {
        const int parent = view.GetStatementConst(s).idParent;
        // Each parent has a counter that hands out the next number. Parents -1, 0, 0, 1 give the
        // numbers -1, 0, 1, 0.
        iSeqNr[s] = parent >= 0 && parent < n ? nChildren[parent]++ : -1;
    }
    for (int s = 0; s < n; ++s)
    {
        const CLangCodeStatement& statement = view.GetStatementConst(s);
        const int g = statement.idObj;
        // A statement without an object gets no row but was counted above, so the numbers written
        // for a parent's sub-statements can have gaps.
        if (g == -1)
            continue;
        Row(DBT_CODE_STATEMENTS, CDbField(idModel), CDbField(offset + statement.idStat),
            CDbField(statement.idParent == -1 ? -1 : offset + statement.idParent), CDbField(iSeqNr[s]),
            CDbField(GetGlobalObjectId(idModel, g)),
            CDbField(GetGlobalSymbolId(idModel, model.GetObjectConst(g).GetSymbolId())),
            CDbField(model.GetSourceOffset(g)), CDbField(model.GetSourceLength(g)), CDbField(statement.iType));
    }
}

// Adds up the symbol and value ids of the subtree, each multiplied by a weight that depends on its
// place in pre-order. The ids are global, so equal subtrees in different models get equal hashes;
// source positions play no part.
int CDbLoader::HashSubtree(const CLangModel& model, int idObject) const
{
    const CStdArray<int>& primes = GetHashMultipliers();
    // The last multiplier is left out of the cycle, so the list needs at least two entries for the
    // remainder below to be defined.
    const int nWeights = primes.GetSize() - 1;
    const int idModel = model.GetModelId();
    CStdArray<int> ids;
    model.GetSubtreeObjects(idObject, TORVA_ORDER_PRE, ids, true);
    std::uint32_t sum = 0;
    for (int i = 0; i < ids.GetSize(); ++i)
    {
        const std::uint32_t weight = Wrap(primes[i % nWeights]);
        const CTorvaObject& o = model.GetObjectConst(ids[i]);
        sum += Wrap(GetGlobalSymbolId(idModel, o.GetSymbolId())) * weight;
        // A value counts with the same weight as the symbol of its object: symbol 5 and value 2 at
        // weight 3 add 15 and 6.
        if (o.GetValueId() != -1)
            sum += Wrap(GetGlobalValueId(idModel, o.GetValueId())) * weight;
    }
    return static_cast<int>(sum);
}

// Works in two passes over the post-order: the first computes hashes and registers original
// sequences, the second writes the rows. The second needs the results of the first, and both read
// the object positions that WriteObjects left for this model.
void CDbLoader::WriteSequences(CLangModel& model, CQuarnIndexMap& map)
{
    const int idModel = model.GetModelId();
    const auto* pLanguage = dynamic_cast<const CLangLanguage*>(m_pHyper->GetModelLanguage(idModel));
    // Hashes are computed only with duplication switched on and a language of category 1.
    // Otherwise the rows carry whatever nHashCode the entries already hold.
    const bool bHashing = m_bDuplication && pLanguage != nullptr && pLanguage->GetCategory() == 1;
    const int idMain = GetOrgSrcId(model, map, 0);
    const int offset = GetGlobalObjectId(idModel, 0);
    CLangSeqList& list = model.GetSeqList();
    CStdArray<int> order;
    // Post-order puts sub-entries before their base, so their hashes are ready when the base adds
    // them up. The position in this order also becomes the sequence id.
    list.CollectEntries(0, TORVA_ORDER_POST, order, true);
    const int n = order.GetSize();
    const int firstSeqId = m_nSequenceOffset;
    // Position in the post-order of every entry (-1: not reached from the root).
    CStdArray<int> place, orgIds;
    place.SetSize(list.GetCount());
    for (int& p : place)
        p = -1;
    // The reverse of order: if order[4] is 9, place[9] is 4. Base and flow links use it to turn
    // entry indexes into sequence ids.
    for (int j = 0; j < n; ++j)
        place[order[j]] = j;
    orgIds.SetSize(n);
    for (int& id : orgIds)
        id = -1;
    auto positionOf = [this](int o) {
        return o >= 0 && o < m_aObjectPositions.GetSize() ? m_aObjectPositions[o] : CDbOrgSource();
    };

    if (bHashing)
    {
        const CStdArray<int>& primes = GetHashMultipliers();
        std::set<std::tuple<int, int, int>> hashedIncludes;
        CStdArrayEx<int> touched;
        for (int j = 0; j < n; ++j)
        {
            CLangSeqStatement& e = list.GetStatement(order[j]);
            const int o = e.idObj;
            const CDbOrgSource org = positionOf(o);
            const int d = org.iSource;
            // An original source is registered by the first model that reaches it. Within that
            // model every entry of the main source counts, while for other sources the set admits
            // a position and length once, so text included twice is not counted twice.
            const bool bRegistered = d != -1 && m_processedSources.Find(d) < 0 &&
                                     (d == idMain || hashedIncludes.emplace(d, org.iIndex, org.nLength).second);
            if (bRegistered)
            {
                if (d >= m_anSequencesPerSource.GetSize())
                    m_anSequencesPerSource.SetSize(d + 1);
                ++m_anSequencesPerSource[d];
                // The source is only noted here. Adding it to m_processedSources at once would
                // shut out its remaining entries in this same loop.
                touched.FindOrAdd(d);
                orgIds[j] = m_nOrgSequences++;
            }
            if (model.IsValidObjectId(o))
            {
                if (e.GetSubCount() > 0 && model.GetObjectConst(o).IsDeclaration())
                {
                    // A declaration with sub-entries is hashed from its value and their hashes:
                    // value 10, hashes 4 and 6 and multipliers 3 and 5 give 10 + 12 + 30 = 52.
                    // Unlike HashSubtree, this cycles through the whole list of multipliers.
                    std::uint32_t h = Wrap(GetGlobalValueId(idModel, model.GetObjectConst(o).GetValueId()));
                    for (int k = 0; k < e.GetSubCount(); ++k)
                        h += Wrap(primes[k % primes.GetSize()]) * Wrap(list.GetStatementConst(e.aidSubs[k]).nHashCode);
                    e.nHashCode = static_cast<int>(h);
                }
                else
                    e.nHashCode = HashSubtree(model, o);
            }
            if (bRegistered)
            {
                // The hash is recorded after it has been set above, and only for registered
                // entries.
                const CDbField hash(e.nHashCode), source(d);
                m_hashCodes.SetValues(2, &hash, &source);
            }
        }
        for (int d : touched.aElements)
            m_processedSources.FindOrAdd(d);
    }
    // Reserves n ids for this model. The rows below count from firstSeqId, the value before this
    // step.
    m_nSequenceOffset += n;

    for (int j = 0; j < n; ++j)
    {
        const CLangSeqStatement& e = list.GetStatementConst(order[j]);
        const int o = e.idObj;
        const CDbOrgSource org = positionOf(o);
        if (orgIds[j] != -1)
            Row(DBT_SEQUENCE_LIST_ORG, CDbField(orgIds[j]), CDbField(org.iSource), CDbField(org.iIndex),
                CDbField(org.nLength), CDbField(e.iType));
        const int idSeq = firstSeqId + j;
        const int idStat = offset + e.idStat;
        // Without an object or a begin token there is no source place to report. The entry still
        // uses its id and gets a row, but no base and no flow rows.
        if (o == -1 || model.GetObjectConst(o).GetTokenBegin() == -1)
        {
            Row(DBT_SEQUENCE_LIST, CDbField(idModel), CDbField(idSeq), CDbField(-1), CDbField(e.iType),
                CDbField(idStat), CDbField(-1), CDbField(0), CDbField(0), CDbField(-1), CDbField(0), CDbField(0),
                CDbField(e.nHashCode), CDbField(0), CDbField(false));
            continue;
        }
        const int base = e.idSeqBase;
        // A base of 0, one out of range or one not reached from the root is written as -1. With
        // firstSeqId 100 and place 4 the base id is 104.
        const int idBase = base > 0 && base < place.GetSize() && place[base] != -1 ? firstSeqId + place[base] : -1;
        Row(DBT_SEQUENCE_LIST, CDbField(idModel), CDbField(idSeq), CDbField(idBase), CDbField(e.iType),
            CDbField(idStat), CDbField(GetGlobalObjectId(idModel, o)), CDbField(model.GetSourceOffset(o)),
            CDbField(model.GetSourceLength(o)), CDbField(org.iSource), CDbField(org.iIndex), CDbField(org.nLength),
            CDbField(e.nHashCode), CDbField(list.CountSubEntries(order[j])), CDbField(e.bDeadCode));
        // Successors that were not reached have no sequence row, so a flow row to them would point
        // at nothing.
        for (int x : e.aidNext)
            if (x >= 0 && x < place.GetSize() && place[x] != -1)
                Row(DBT_SEQUENCE_FLOW_LIST, CDbField(idSeq), CDbField(firstSeqId + place[x]));
    }
}

void CDbLoader::WriteFlowCharts(CLangModel& model)
{
    const int idModel = model.GetModelId();
    const CStdString chart = model.GetModelStructureText();
    Row(DBT_FLOW_CHART, CDbField(idModel), CDbField(&chart));
    CStdArray<int> objects;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_PRE, objects, true);
    // The chart of the whole model is one row; each block found below the root adds a row with a
    // chart of its own.
    for (int o : objects)
        if (model.GetObjectCategory(o) == LANG_CATEGORY_BLOCK)
        {
            const CStdString unit = model.GetStructureText(o);
            Row(DBT_FLOW_CHART_UNIT, CDbField(idModel), CDbField(GetGlobalObjectId(idModel, o)), CDbField(&unit));
        }
}
