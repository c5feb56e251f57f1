/*
 * Sets up the language object for BMS and hands out the linker, model and preprocessor that belong
 * to it. The constructor resets the inherited state first and then sets the id, name, metrics and
 * display name, so the reset cannot undo them. Clone and the create methods return null when the
 * allocation fails.
 */
#include "languages/bms/BmsLanguage.h"

#include "languages/bms/BmsLinker.h"
#include "languages/bms/BmsModel.h"
#include "languages/bms/BmsPreprocessor.h"
#include "languages/jcl/JclLanguage.h"

#include <new>

CBmsLanguage::CBmsLanguage(int idLanguage, const CStdString& name) : CLangLanguage(-1, CStdString(), -1)
{
    CLangLanguage::Reset();
    Init(idLanguage, name, -1);
    SetMetricsOf(TORVA_LANGUAGE_BMS);
    SetDisplayName(DESCRIPTION);
}

CBmsLanguage::CBmsLanguage(const CBmsLanguage& other) = default;
CBmsLanguage& CBmsLanguage::operator=(const CBmsLanguage& other) = default;
CBmsLanguage::~CBmsLanguage() = default;

CTorvaLanguage* CBmsLanguage::Clone() const
{
    CBmsLanguage* p = new (std::nothrow) CBmsLanguage(TORVA_LANGUAGE_BMS, "Bms");
    if (p != nullptr)
        *p = *this;
    return p;
}

void CBmsLanguage::Reset()
{
    CLangLanguage::Reset();
}

CTorvaLinker* CBmsLanguage::CreateLinker() const
{
    return new (std::nothrow) CBmsLinker();
}

CTorvaModel* CBmsLanguage::CreateModel() const
{
    return new (std::nothrow) CBmsModel();
}

CQuarnPreprocessor* CBmsLanguage::CreatePreprocessor() const
{
    return new (std::nothrow) CBmsPreprocessor();
}
