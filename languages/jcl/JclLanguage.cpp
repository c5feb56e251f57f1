/*
 * Sets up the JCL language object and hands out a new linker, model or preprocessor on request, or
 * null when memory for it cannot be had.
 */
#include "languages/jcl/JclLanguage.h"

#include "languages/jcl/JclLinker.h"
#include "languages/jcl/JclModel.h"
#include "languages/jcl/JclPreprocessor.h"

#include <new>

CJclLanguage::CJclLanguage(int idLanguage, const CStdString& name) : CLangLanguage(-1, CStdString(), -1)
{
    // The reset comes before Init, so that the id and name are set on a fresh state.
    CLangLanguage::Reset();
    Init(idLanguage, name, -1);
    SetMetricsOf(TORVA_LANGUAGE_JCL);
    SetDisplayName(DESCRIPTION);
}

CJclLanguage::CJclLanguage(const CJclLanguage& other) = default;
CJclLanguage& CJclLanguage::operator=(const CJclLanguage& other) = default;
CJclLanguage::~CJclLanguage() = default;

CTorvaLanguage* CJclLanguage::Clone() const
{
    // The copy is built as a complete object first, then takes over this object's state by
    // assignment.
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

CTorvaModel* CJclLanguage::CreateModel() const
{
    return new (std::nothrow) CJclModel();
}

CQuarnPreprocessor* CJclLanguage::CreatePreprocessor() const
{
    return new (std::nothrow) CJclPreprocessor();
}
