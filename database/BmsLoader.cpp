// CBmsLoader: the BMS tables, built as the JCL loader's.
#include "database/BmsLoader.h"

#include "database/DbLoader.h"
#include "languages/bms/BmsModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"

CBmsLoader::CBmsLoader() : CJclLoader("Bms", TORVA_LANGUAGE_BMS) {}

CBmsLoader::~CBmsLoader() = default;

// Loads nothing itself: true when loader and model are present and the hyper model, which must not
// be null, knows a language for the model's id.
bool CBmsLoader::LoadModel(CTorvaModel* pModel)
{
    return m_pLoader != nullptr && pModel != nullptr &&
           m_pLoader->GetLangHyperModel()->GetModelLanguage(pModel->GetModelId()) != nullptr;
}

// Leaves the offsets to the BMS model's own static rule.
void CBmsLoader::AssignCarrierOffsets(CLangDataView& view) const
{
    CBmsModel::AssignCarrierOffsets(view);
}
