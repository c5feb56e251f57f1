#include "languages/jcl/JclLanguage.h"

#include "languages/jcl/JclLinker.h"
#include "languages/jcl/JclLoader.h"
#include "languages/jcl/JclModel.h"
#include "languages/jcl/JclPreprocessor.h"
#include "model/hyper/TorvaLoader.h"

#include <new>

CJclLanguage::CJclLanguage(int idLanguage, const CStdString& name) : CLangLanguage(-1, CStdString(), -1)
{
    CLangLanguage::Reset();
    Init(idLanguage, name, -1);
    SetFixedMetrics(*this);
    SetDisplayName(DESCRIPTION);
}

CJclLanguage::CJclLanguage(const CJclLanguage& other) = default;
CJclLanguage& CJclLanguage::operator=(const CJclLanguage& other) = default;
CJclLanguage::~CJclLanguage() = default;

void CJclLanguage::SetFixedMetrics(CLangLanguage& language)
{
    language.SetCodeArchitecture(7);
    language.SetCategory(2);
    language.SetDataArchitecture(1);
    language.SetLocPerFunctionPoint(221);
    language.SetHoursPerFunctionPoint(26.7);
}

CTorvaLanguage* CJclLanguage::Clone() const
{
    CJclLanguage* p = new (std::nothrow) CJclLanguage(TORVA_LANGUAGE_JCL, "Jcl");
    if (p != nullptr)
        *p = *this;
    return p;
}

void CJclLanguage::Reset()
{
    CLangLanguage::Reset();
}

CTorvaLinker* CJclLanguage::CreateLinker() const
{
    return new (std::nothrow) CJclLinker();
}

CTorvaLoader* CJclLanguage::CreateLoader() const
{
    return new (std::nothrow) CJclLoader();
}

CTorvaModel* CJclLanguage::CreateModel() const
{
    return new (std::nothrow) CJclModel();
}

CQuarnPreprocessor* CJclLanguage::CreatePreprocessor() const
{
    return new (std::nothrow) CJclPreprocessor();
}
