// CLegacyOoLibrary: the base answers of the runtime library descriptor.
#include "conversion/legacy_oo/LegacyOoLibrary.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"

// Gives the neutral answers a runtime library descriptor falls back on when a derived one
// overrides nothing: no comment text, no constant, no filler, no special value.
CLegacyOoLibrary::~CLegacyOoLibrary() = default;

void CLegacyOoLibrary::AddImplementationComment(int, const CStdString&) {}

CStdString CLegacyOoLibrary::GetInterfaceComment(const CStdString&)
{
    return CStdString();
}

bool CLegacyOoLibrary::IsConstant(int, bool)
{
    return false;
}

CStdString CLegacyOoLibrary::GetConstantComment()
{
    return "Constant is derived from context.";
}

bool CLegacyOoLibrary::IsFiller(int)
{
    return false;
}

int CLegacyOoLibrary::GetSpecialValue()
{
    return -1;
}

// Nothing is cached: this getter and the two below ask m_pParm on each call, so SetParm takes
// effect at once and a null m_pParm yields null.
CTorvaModel* CLegacyOoLibrary::GetSourceModel() const
{
    return m_pParm != nullptr ? m_pParm->GetSourceModel() : nullptr;
}

CLangModel* CLegacyOoLibrary::GetSourceLangModel() const
{
    return m_pParm != nullptr ? m_pParm->GetSourceLangModel() : nullptr;
}

CTorvaModel* CLegacyOoLibrary::GetTargetModel() const
{
    return m_pParm != nullptr ? m_pParm->GetTargetModel() : nullptr;
}
