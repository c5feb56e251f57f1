// CDbLoader: one model from the producer to the consumer thread (check,
// index map, token positions, the writers in order), the original source of
// an index-map resource and the per-language object tables.
#include "database/DbLoader.h"
#include "database/DbMetricsEngine.h"

#include "model/hyper/TorvaLoader.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModel.h"
#include "preprocessor/QuarnIncludeTree.h"
#include "shell/core/KivRunTimeInfo.h"

#include <memory>

namespace {

// Shorthand for the shell's run-time information, through which the functions below report their
// errors.
CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// The buffer of a per-language object table and its reference table.
constexpr int LANGUAGE_TABLE_BUFFER = 1000000;

// The first character upper case.
CStdString Capitalised(const CStdString& text)
{
    CStdString result(text);
    if (!result.IsEmpty() && result[0] >= 'a' && result[0] <= 'z')
        result.SetAt(0, static_cast<char>(result[0] - 'a' + 'A'));
    return result;
}

// Replaces hyphens for use in table names only. The field names written to the table information
// keep their own spelling.
CStdString Underscored(const CStdString& text)
{
    CStdString result(text);
    result.Replace('-', '_');
    return result;
}

} // namespace

// ---- ids ---------------------------------------------------------------------------------------

int CDbLoader::GetGlobalObjectId(int idModel, int idObject) const
{
    // The object id -1 means "no object" and stays -1 instead of being turned into a global
    // number. The same result comes back if no hyper model is set.
    return idObject == -1 || m_pHyper == nullptr ? -1 : m_pHyper->GetGlobalObjectId(idModel, idObject);
}

// Unlike the object version, this passes a symbol id of -1 on to the hyper model and handles only
// a missing hyper model itself.
int CDbLoader::GetGlobalSymbolId(int idModel, int idSymbol) const
{
    return m_pHyper == nullptr ? -1 : m_pHyper->GetGlobalSymbolId(idModel, idSymbol);
}

int CDbLoader::GetGlobalValueId(int idModel, int idValue) const
{
    return m_pHyper == nullptr ? -1 : m_pHyper->GetGlobalValueId(idModel, idValue);
}

int CDbLoader::LanguageIndexOf(int idModel) const
{
    return m_pHyper == nullptr ? -1 : m_pHyper->GetModelLanguageIndex(idModel);
}

// ---- the producer side -----------------------------------------------------------------------

DbModelResult CDbLoader::PrepareModel(SDbDumpItem& item)
{
    // Checks that the model can be written and fills the item with what the consumer needs.
    // item.pModel is set only on success, as the last step, and LoadModel takes a null pointer as
    // "not prepared".
    CStdString error;
    CLangModel* pModel = FetchModel(item.idModel, error);
    const bool bLoaded = pModel != nullptr;
    // Two cases meet here: the model could not be fetched, or it carries a different id than
    // requested. The path is asked from the hyper model because there may be no model object to
    // ask.
    if (pModel == nullptr || pModel->GetModelId() != item.idModel)
    {
        CStdPath path;
        m_pHyper->GetModelPath(item.idModel, path);
        Store().Error("Model '%s' has no model id.", path.GetHostText().GetString());
        if (!error.IsEmpty())
            Store().Error("%s", error.GetString());
    }
    else if (m_pHyper->GetModelLanguageId(item.idModel) == -1)
        Store().Error("Model '%s' has no language id.", pModel->GetSourceFileName().GetString());
    else if (pModel->GetRoot() == -1)
        Store().Error("Model '%s' has no root object", pModel->GetSourceFileName().GetString());
    else
    {
        // The views are brought up to date here, before the model is handed over to the writers,
        // some of which read them, such as WriteDataCarriers with the data view.
        pModel->UpdateViews();
        if (ReadIndexMap(item, *pModel))
        {
            MapTokenPositions(pModel->GetTokenStream(), item.indexMap, item.aTokenPositions);
            item.pModel = pModel;
            return DBMODEL_DONE;
        }
    }
    // A refused model never reaches LoadModel, which releases the accepted ones, so it is released
    // here, provided it was loaded at all.
    if (bLoaded)
        ReleaseModel(item.idModel);
    return DBMODEL_REFUSED;
}

// A model without an index map, or whose map file does not exist, is accepted with an empty map.
// Only a file that exists but cannot be imported makes the result false, and PrepareModel then
// refuses the model.
bool CDbLoader::ReadIndexMap(SDbDumpItem& item, const CLangModel& model)
{
    item.indexMap.Reset();
    const CStdPath& path = model.GetIndexMapPath();
    if (path.IsEmpty() || !path.Exists())
        return true;
    // The base path is set after the reset and before the import. GetOrgSrcId later puts it in
    // front of the resource paths.
    item.indexMap.SetBasePath(m_baseDir);
    if (item.indexMap.Import(path))
        return true;
    Store().Error("Can't read indexmap '%s'", path.GetHostText().GetString());
    return false;
}

// Translates each token's place in the expanded text into a resource, a start and a length in the
// original source. The result runs parallel to the token stream, and tokens without an original
// place keep the default entry.
void CDbLoader::MapTokenPositions(const CRumaTokenStream& tokens, CQuarnIndexMap& map,
                                  CStdArray<CDbOrgSource>& positions)
{
    const int nTokens = tokens.GetCount();
    positions.SetSize(nTokens);
    // Without a map the text is its own original, so offsets and lengths are taken over with
    // resource 0. GetOrgSrcId resolves that pair of empty map and resource 0 to the model's source
    // file.
    if (map.IsEmpty())
    {
        for (int i = 0; i < nTokens; ++i)
            positions[i] = {0, tokens.GetAt(i).iOffset, tokens.GetAt(i).nLength};
        return;
    }
    CQuarnTransitionArray steps;
    steps.Build(map.GetTree());
    const int nSteps = steps.GetSize();
    int cursor = 0;
    for (int i = 0; i < nTokens; ++i)
    {
        const int start = tokens.GetAt(i).iOffset;
        const int length = tokens.GetAt(i).nLength;
        // Set first, so that the early exits below leave a defined entry.
        positions[i] = CDbOrgSource();
        const int a = cursor < nSteps ? steps.FindByExpPos(start, cursor) : -1;
        if (a == -1)
            continue;
        // The entry of the token's last character (not of the position
        // after it, which may open a later piece of the same file).
        int b = steps.FindByExpPos(start + (length > 0 ? length : 1) - 1, a);
        // If the end is not found, the last entry stands in for it, and the loop below then moves
        // it back to the resource the token starts in.
        if (b == -1)
            b = nSteps - 1;
        // A token may run across several files, but a position names just one. The end therefore
        // moves back until it lies in the same resource as the start, at the latest at the start
        // entry itself.
        while (b > a && steps[b].iResource != steps[a].iResource)
            --b;
        // Inserted text has no original, so leading inserted entries are passed over and their
        // widths added up, each width being the distance to the next entry's start.
        int skip = 0;
        int m = a;
        for (; m <= b && steps[m].iType == QUARN_NODE_INSERTED; ++m)
            if (m + 1 < nSteps)
                skip += steps[m + 1].iExpStart - steps[m].iExpStart;
        cursor = m;
        // Inserted entries at the end are dropped likewise, so that both ends rest on entries with
        // an original place.
        while (b >= m && steps[b].iType == QUARN_NODE_INSERTED)
            --b;
        // The token consists of inserted text alone and keeps the default position.
        if (m > b)
            continue;
        // For an entry with source start 100 and expanded start 40, a token at 45 maps to 105. If
        // five inserted characters at 45 come first and the next entry has expanded start 50 and
        // source start 200, the result is 200 - 50 + 45 + 5 = 200.
        const int index = steps[m].iSrcStart - steps[m].iExpStart + start + skip;
        // The length is the mapped end minus the mapped start, so it can differ from the token's
        // own. With start 45, length 6, index 105 and an end entry at source 120, expanded 48, the
        // end is 123 and the length 18.
        positions[i] = {steps[m].iResource, index, steps[b].iSrcStart - steps[b].iExpStart + start + length - index};
    }
}

// ---- the consumer side -----------------------------------------------------------------------

DbModelResult CDbLoader::LoadModel(SDbDumpItem& item)
{
    // Only an item that PrepareModel completed carries a model. There is nothing to release on
    // this path.
    if (item.pModel == nullptr)
    {
        m_strError.Format("Model %d was not prepared!", item.idModel);
        return DBMODEL_FAILED;
    }
    const DbModelResult result = WriteModel(item);
    // The additional loaders see a model only if all its rows were written, and they run before
    // the release is deferred.
    if (result == DBMODEL_DONE)
        for (int i = 0; i < GetLoaderCount(); ++i)
            if (CTorvaLoader* pLoader = GetLoader(i); pLoader != nullptr && pLoader->IsActive())
                pLoader->LoadModel(item.pModel);
    DeferRelease(item.idModel);
    // The item gives up its pointer, so loading the same item again ends in the "not prepared"
    // failure.
    item.pModel = nullptr;
    return result;
}

DbModelResult CDbLoader::WriteModel(SDbDumpItem& item)
{
    CLangModel& model = *item.pModel;
    // The failure counter runs on across models, so the result is judged by its growth during this
    // one. A failed row does not stop the remaining phases.
    const int nFailedBefore = m_nFailedRows;
    // These arrays are members shared by the writers. The identifier flags are sized by the value
    // table of the whole hyper model, the positions by the objects of this model. Positions are
    // reset because the array still holds those of the previous model.
    m_abIdentifier.SetSize(m_pHyper->GetValueTable().GetCount());
    m_aObjectPositions.SetSize(model.GetObjectCount());
    for (CDbOrgSource& position : m_aObjectPositions)
        position = CDbOrgSource();

    Timed(DBPHASE_SOURCE, [&] { WriteSource(model, item.indexMap); });
    Timed(DBPHASE_TOKENS, [&] { WriteTokens(model, item.indexMap, item.aTokenPositions); });
    Timed(DBPHASE_COMMENTS, [&] { WriteComments(model, item.aTokenPositions); });
    Timed(DBPHASE_OBJECTS, [&] { WriteObjects(model, item.aTokenPositions); });

    // The view is owned here and freed at the end of the function. If the model supplies none,
    // declarations and scopes are left out and the other phases still run.
    std::unique_ptr<CTorvaLinkerView> pView(model.GetLinkerView(false, false));
    if (pView != nullptr)
    {
        Timed(DBPHASE_DECLARATIONS, [&] { WriteDeclarations(model, *pView); });
        Timed(DBPHASE_SCOPES, [&] { WriteScopes(model, *pView); });
    }
    Timed(DBPHASE_CODE_STATEMENTS, [&] { WriteCodeStatements(model); });
    Timed(DBPHASE_DATA_CARRIERS, [&] { WriteDataCarriers(model); });
    Timed(DBPHASE_SEQUENCES, [&] { WriteSequences(model, item.indexMap); });
    Timed(DBPHASE_FLOW_CHARTS, [&] { WriteFlowCharts(model); });
    Timed(DBPHASE_CALL_TREES, [&] { WriteCallTrees(model); });
    Timed(DBPHASE_DATA_TRANSFERS, [&] { WriteDataTransfers(model); });
    if (m_pMetrics != nullptr)
        Timed(DBPHASE_METRICS, [&] { m_pMetrics->ProcessModel(model, item.indexMap, item.aTokenPositions); });
    // Assigning an empty array drops the positions once the metrics, their last reader here, are
    // done.
    item.aTokenPositions = CStdArray<CDbOrgSource>();
    return m_nFailedRows > nFailedBefore ? DBMODEL_FAILED : DBMODEL_DONE;
}

// ---- original sources -------------------------------------------------------------------------

int CDbLoader::GetOrgSrcId(CLangModel& model, CQuarnIndexMap& map, int iResource)
{
    const int iLanguage = model.GetLanguageIndex();
    if (map.IsEmpty() && iResource == 0)
        return RegisterOrgSource(CStdPath(model.GetSourceFilePath()), iLanguage, model.GetModelId(),
                                 DB_ORG_MAIN_SOURCE);
    // Only file resources have an original source to register; for others the caller gets -1.
    if (map.GetResourceType(iResource) != QUARN_RESOURCE_FILE)
        return -1;
    CStdPath path = map.GetBasePath();
    path.Append(map.GetResourcePath(iResource));
    // The file with index 1 counts as the main source, and each other file as an include.
    const int iType = map.GetResourceFileIndex(iResource) == 1 ? DB_ORG_MAIN_SOURCE : DB_ORG_INCLUDE;
    return RegisterOrgSource(path, iLanguage, model.GetModelId(), iType);
}

int CDbLoader::GetModelOrgSource(int idModel) const
{
    return idModel >= 0 && idModel < m_anModelOrgSource.GetSize() ? m_anModelOrgSource[idModel] : -1;
}

// ---- per-language object tables --------------------------------------------------------------

int CDbLoader::GetLanguageTable(int idModel, const CStdString& field, const CStdString& baseField)
{
    // Finds or creates the pair of tables for a language and field, and returns the index of the
    // object table. The reference table is appended directly after it. A model without a language
    // gives -1 and creates nothing.
    const CTorvaLanguage* pLanguage = m_pHyper == nullptr ? nullptr : m_pHyper->GetModelLanguage(idModel);
    if (pLanguage == nullptr)
        return -1;
    const CStdString language = Capitalised(pLanguage->GetName());
    // For language cobol, base data-item and field my-field the name is Cobol_data_item_my_field;
    // without a base it is Cobol_my_field.
    const CStdString name =
        baseField.IsEmpty() ? CStdString::StdFormat("%s_%s", language.GetString(), Underscored(field).GetString())
                            : CStdString::StdFormat("%s_%s_%s", language.GetString(),
                                                    Underscored(baseField).GetString(), Underscored(field).GetString());
    const int found = m_languageTableNames.FindSorted(name);
    // FindSorted gives a place in the sorted order, which shifts as names are added. aiIndex turns
    // it into the fixed element number under which the table index was stored.
    if (found >= 0)
        return m_aiLanguageTables[m_languageTableNames.aiIndex[found]];

    const bool bBase = !baseField.IsEmpty();
    const CStdString reference = name + "_Ref";
    const SDbTableSpec objects = {0,
                                  name.GetString(),
                                  LANGUAGE_TABLE_BUFFER,
                                  bBase ? "ObjId,ObjIdBase,ValId,OrgSrcId,OrgIndex,OrgLen,SrcId,ExpIndex,ExpLen,NrOfRef"
                                        : "ObjId,ValId,OrgSrcId,OrgIndex,OrgLen,SrcId,ExpIndex,ExpLen,NrOfRef",
                                  "ObjId!",
                                  bBase ? "ObjIdBase;ValId;SrcId;OrgSrcId" : "ValId;SrcId;OrgSrcId"};
    const SDbTableSpec references = {0,
                                     reference.GetString(),
                                     LANGUAGE_TABLE_BUFFER,
                                     "ObjId,ObjIdDecl,ValId,OrgSrcId,OrgIndex,OrgLen,SrcId,ExpIndex,ExpLen",
                                     "ObjId",
                                     "ObjIdDecl;ValId;SrcId"};
    const int index = AppendTable(objects);
    AppendTable(references);
    const int element = m_languageTableNames.AddSorted(name);
    m_aiLanguageTables.SetAtGrow(element, index);

    const int idLanguage = pLanguage->GetLanguageId();
    // The first pass describes the object table and the second its reference table, told apart by
    // the flag k == 1. As a known name returns earlier, each pair is described once.
    for (int k = 0; k < 2; ++k)
    {
        CStdString table = CStdString("Tbl_") + (k == 0 ? name : reference);
        if (m_bObfuscation)
            table = m_nameMap.MapName(table);
        Row(DBT_TABLE_INFORMATION, CDbField(idLanguage), CDbField(&table), CDbField(k == 1), CDbField(&field),
            CDbField(&baseField));
    }
    return index;
}
