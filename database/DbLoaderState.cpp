// CDbLoader: the saved state of a dump, written and read in one order
// (the members' declaration order).
#include "database/DbLoader.h"

namespace {

// A sorted int set: its elements, then its order index.
bool SaveSet(CStdSerializer& out, const CStdArrayEx<int>& set)
{
    // The order index is stored beside the elements instead of being sorted anew on loading. The
    // elements go first because LoadSet reads them first.
    return out.WriteIntArray(set.aElements) && out.WriteIntArray(set.aiIndex);
}

// Leaves the set either complete or empty: an index that does not fit the elements would lead
// lookups astray, so both arrays are dropped and the load fails.
bool LoadSet(CStdSerializer& in, CStdArrayEx<int>& set)
{
    // The index check needs both arrays in place, so it comes last. A failed read skips it and
    // ends in the same branch as a bad index.
    if (in.ReadIntArray(set.aElements) && in.ReadIntArray(set.aiIndex) && set.HasValidIndex())
        return true;
    set.RemoveAll();
    return in.SetError("the order of a saved set names its elements wrongly");
}

// The parameter records field by field: 36 and 24 bytes a record.
bool SaveParameters(CStdSerializer& out, const CStdArray<CLangParmActual>& actuals,
                    const CStdArray<CLangParmFormal>& formals)
{
    // The count goes before the records because LoadParameters sizes its array from it. Two
    // actuals take 4 + 2 * 36 = 76 bytes. Once a write fails, bOk stays false and nothing more is
    // written.
    bool bOk = out.WriteInt32(actuals.GetSize());
    for (const CLangParmActual& a : actuals)
        for (int value : {a.idModelCalled, a.idObjCalled, a.iPosition, a.idModelItem, a.idObjItem, a.iKind, a.iReserved,
                          a.idModelStat, a.idObjStat})
            bOk = bOk && out.WriteInt32(value);
    bOk = bOk && out.WriteInt32(formals.GetSize());
    for (const CLangParmFormal& f : formals)
        for (int value : {f.idModelProgram, f.idObjProgram, f.iPosition, f.idModelItem, f.idObjItem, f.iKind})
            bOk = bOk && out.WriteInt32(value);
    return bOk;
}

// A count read back: not negative, and no more records than the stream
// still holds (a broken count must not size an array of billions).
bool ReadCount(CStdSerializer& in, int nRecordBytes, int& nCount)
{
    if (!in.ReadInt32(nCount))
        return false;
    // With a negative remainder the size test below is skipped, and only a negative count is
    // refused.
    const long long nRemaining = in.GetRemaining();
    // The product is formed in 64 bits: 100,000,000 records of 36 bytes make 3,600,000,000, more
    // than an int holds. With 100 bytes left, 2 such records pass (72) and 3 fail (108).
    if (nCount < 0 || (nRemaining >= 0 && static_cast<long long>(nCount) * nRecordBytes > nRemaining))
        return in.SetError("a saved count is larger than the file");
    return true;
}

// Fields are read in the order SaveParameters writes them. A new field must enter both lists at
// the same place, and the record size passed to ReadCount must grow by 4.
bool LoadParameters(CStdSerializer& in, CStdArray<CLangParmActual>& actuals, CStdArray<CLangParmFormal>& formals)
{
    int nCount = 0;
    if (!ReadCount(in, 36, nCount))
        return false;
    // The records are filled in place, so a read that fails midway leaves the array at its full
    // size with the rest unread.
    actuals.SetSize(nCount);
    for (CLangParmActual& a : actuals)
        for (int* p : {&a.idModelCalled, &a.idObjCalled, &a.iPosition, &a.idModelItem, &a.idObjItem, &a.iKind,
                       &a.iReserved, &a.idModelStat, &a.idObjStat})
            if (!in.ReadInt32(*p))
                return false;
    if (!ReadCount(in, 24, nCount))
        return false;
    formals.SetSize(nCount);
    for (CLangParmFormal& f : formals)
        for (int* p : {&f.idModelProgram, &f.idObjProgram, &f.iPosition, &f.idModelItem, &f.idObjItem, &f.iKind})
            if (!in.ReadInt32(*p))
                return false;
    return true;
}

} // namespace

bool CDbLoader::Save(CStdSerializer& out) const
{
    bool bOk = out.WriteBool(m_bScriptsAppend) && out.WriteBool(m_bObfuscation) && out.WriteInt32(m_nIndustry) &&
               out.WriteInt32(m_nDataCarriers) && out.WriteInt32(m_nProjectNumber) && out.WriteString(m_strOwner) &&
               out.WriteString(m_strProjectName);
    for (const CStdPath* pPath : {&m_baseDir, &m_createScript, &m_indexScript, &m_outputDir})
        bOk = bOk && out.SaveObject(*pPath);
    // The number of alias name sets ends this chain, directly before the sets themselves, because
    // Load must size the array before it can read them.
    bOk = bOk && out.WriteInt32(m_nSequenceOffset) && out.WriteInt32(m_nOrgSequences) &&
          out.WriteIntArray(m_anSequencesPerSource) && SaveSet(out, m_processedSources) &&
          out.WriteInt32(m_nNextLocation) && out.WriteBoolArray(m_abDataTypesWritten) &&
          out.WriteIntArray(m_anCommentSources) && out.WriteIntArray(m_anCommentCounts) &&
          out.WriteIntArray(m_aiCallTreeLanguages) && out.SaveObject(m_orgSourcePaths) &&
          out.WriteInt32(m_aAliasNames.GetSize());
    for (const CStdStringArrayEx& names : m_aAliasNames)
        bOk = bOk && out.SaveObject(names);
    bOk = bOk && out.WriteIntArray(m_aiLanguageTables) && out.SaveObject(m_languageTableNames) &&
          out.WriteBool(m_bDuplication) && out.WriteBool(m_bPropagation) && out.WriteIntArray(m_anTransferIds) &&
          out.WriteIntArray(m_anEdgeCallers) && out.WriteIntArray(m_anEdgeCallees) &&
          out.WriteIntArray(m_anRunOfStart) && SaveSet(out, m_startUnits) && SaveSet(out, m_rootStartUnits) &&
          out.WriteIntArrayArray(m_aRuns) && SaveParameters(out, m_aActuals, m_aFormals) &&
          out.SaveObject(m_commentTexts) && out.SaveObject(m_words);
    return bOk;
}

bool CDbLoader::Load(CStdSerializer& in)
{
    // The && chain stops at the first failed read, so no later member is filled from a stream out
    // of step. Members read before that keep their new values: after false the loader is partly
    // changed.
    bool bOk = in.ReadBool(m_bScriptsAppend) && in.ReadBool(m_bObfuscation) && in.ReadInt32(m_nIndustry) &&
               in.ReadInt32(m_nDataCarriers) && in.ReadInt32(m_nProjectNumber) && in.ReadString(m_strOwner) &&
               in.ReadString(m_strProjectName);
    for (CStdPath* pPath : {&m_baseDir, &m_createScript, &m_indexScript, &m_outputDir})
        bOk = bOk && in.LoadObject(*pPath);
    int nAliasSets = 0;
    // A set of names has no fixed record size, so the count is tested with 4 bytes for each set.
    bOk = bOk && in.ReadInt32(m_nSequenceOffset) && in.ReadInt32(m_nOrgSequences) &&
          in.ReadIntArray(m_anSequencesPerSource) && LoadSet(in, m_processedSources) && in.ReadInt32(m_nNextLocation) &&
          in.ReadBoolArray(m_abDataTypesWritten) && in.ReadIntArray(m_anCommentSources) &&
          in.ReadIntArray(m_anCommentCounts) && in.ReadIntArray(m_aiCallTreeLanguages) &&
          in.LoadObject(m_orgSourcePaths) && ReadCount(in, 4, nAliasSets);
    // Emptied even after a failure, so the loop below then has no sets to visit and no old names
    // remain.
    m_aAliasNames.RemoveAll();
    if (bOk)
        m_aAliasNames.SetSize(nAliasSets);
    for (CStdStringArrayEx& names : m_aAliasNames)
        bOk = bOk && in.LoadObject(names);
    bOk = bOk && in.ReadIntArray(m_aiLanguageTables) && in.LoadObject(m_languageTableNames) &&
          in.ReadBool(m_bDuplication) && in.ReadBool(m_bPropagation) && in.ReadIntArray(m_anTransferIds) &&
          in.ReadIntArray(m_anEdgeCallers) && in.ReadIntArray(m_anEdgeCallees) && in.ReadIntArray(m_anRunOfStart) &&
          LoadSet(in, m_startUnits) && LoadSet(in, m_rootStartUnits) && in.ReadIntArrayArray(m_aRuns) &&
          LoadParameters(in, m_aActuals, m_aFormals) && in.LoadObject(m_commentTexts);
    // The words are found without regard to case, as their stored order is.
    m_words.SetCaseSensitive(false);
    return bOk && in.LoadObject(m_words);
}
