// The client edition's JCL and BMS converters and its JCL parameter.
#include "edition/VelderJclConverter.h"

#include "conversion/jcl/VelderJclJavaCrJob.h"
#include "edition/VelderCobolConverter.h"

CVelderJclConversionParm::~CVelderJclConversionParm() = default;

CUvoConversionParm* CVelderJclConversionParm::Clone() const
{
    return new CVelderJclConversionParm(*this);
}

CStdString CVelderJclConversionParm::GetBasePackage() const
{
    return BASE_PACKAGE;
}

CLegacyOoConversionParm* CVelderJclConversionParm::CreateProgramParm() const
{
    auto* pParm = new CVelderCobolConversionParm();
    // The program parameter looks up the "package" setting in this folder, so without it program
    // classes could be placed differently from those the COBOL conversion writes.
    pParm->SetConfigFolder(GetConfigFolder());
    return pParm;
}

CVelderJclConverter::~CVelderJclConverter() = default;

CStdThread* CVelderJclConverter::Clone() const
{
    return new CVelderJclConverter(*this);
}

CUvoConversionParm* CVelderJclConverter::CreateParm()
{
    // A fresh object is filled from the converter's current paths; setting a path later does not
    // reach parameters already created.
    auto* pParm = new CVelderJclConversionParm();
    pParm->SetHandler(GetHandler());
    pParm->SetConfigFolder(m_configTablesPath);
    pParm->SetProcedureLibrary(m_procedureLibrary);
    return pParm;
}

void CVelderJclConverter::RegisterConversionRules()
{
    // The base class version is not called, so this job writer is the only rule added here.
    AddConversionRule(new CVelderJclJavaCrJob());
}

CBmsConverter::~CBmsConverter() = default;

CStdThread* CBmsConverter::Clone() const
{
    return new CBmsConverter(*this);
}
