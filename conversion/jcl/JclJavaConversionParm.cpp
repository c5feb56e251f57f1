// CJclJavaConversionParm: the JCL naming rule and the package of the job
// classes.
#include "conversion/jcl/JclJavaConversionParm.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/engine/UvoModelAccess.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModelHandler.h"

// Supplies the names the job writers need: identifiers, the job package, the procedure library
// test, and the class and package of a program that a step runs. Program names come from a second
// naming parameter, made on first use and pointed at a model only for the length of one
// GetProgramClass call. A copy starts without that helper, since two owners of one pointer would
// delete it twice.
CJclJavaConversionParm::CJclJavaConversionParm(const CJclJavaConversionParm& other)
    : CJavaTargetParm(other), m_configFolder(other.m_configFolder), m_procedureLibrary(other.m_procedureLibrary)
{
}

// The target keeps its own program parameter, if it has one, and takes over just the base part and
// the two folders.
CJclJavaConversionParm& CJclJavaConversionParm::operator=(const CJclJavaConversionParm& other)
{
    if (this != &other)
    {
        CJavaTargetParm::operator=(other);
        m_configFolder = other.m_configFolder;
        m_procedureLibrary = other.m_procedureLibrary;
    }
    return *this;
}

CJclJavaConversionParm::~CJclJavaConversionParm()
{
    delete m_pProgramParm;
}

CUvoConversionParm* CJclJavaConversionParm::Clone() const
{
    return new CJclJavaConversionParm(*this);
}

CStdString CJclJavaConversionParm::MakeIdentifier(const CStdString& name, bool bCapitalise) const
{
    return MakeJavaIdentifier(name, true, bCapitalise);
}

CStdString CJclJavaConversionParm::GetJobPackage() const
{
    const CStdString base = GetBasePackage();
    return base.IsEmpty() ? CStdString(JOB_PACKAGE_SEGMENT) : base + "." + JOB_PACKAGE_SEGMENT;
}

bool CJclJavaConversionParm::LiesInProcedureLibrary(const CStdPath& file) const
{
    if (m_procedureLibrary.IsEmpty() || file.IsEmpty())
        return false;
    CStdPath library(m_procedureLibrary);
    library.MakeDirPath();
    // MakeRelative changes the path it is called on, so it works on a copy.
    CStdPath relative(file);
    // An empty result is the library folder itself, and one such as "../other/X" leads out of it;
    // neither counts as lying inside.
    return relative.MakeRelative(library) && !relative.GetPath().IsEmpty() && !relative.GetPath().StartsWith("..");
}

// The caller owns the result. It is called on first use and not from a constructor, where a
// derived class's override would not be reached.
CLegacyOoConversionParm* CJclJavaConversionParm::CreateProgramParm() const
{
    return new CCblJavaConversionParm();
}

CJclJavaConversionParm::SProgramClass CJclJavaConversionParm::GetProgramClass(const CStdString& program, int idModel,
                                                                              int idDeclaration)
{
    if (m_pProgramParm == nullptr)
        m_pProgramParm = CreateProgramParm();
    CLegacyOoConversionParm& names = *m_pProgramParm;
    // The helper outlives the call, so it gets the current handler each time.
    names.SetHandler(GetHandler());
    SProgramClass cls;
    const bool bCobol =
        idModel >= 0 && GetHandler() != nullptr && GetHandler()->GetModelLanguageId(idModel) == TORVA_LANGUAGE_COBOL;
    // Without a COBOL model the name comes from the step's text alone, and the package stays
    // empty.
    if (!bCobol)
    {
        names.SetModels(-1, nullptr, -1, nullptr);
        cls.name = names.GetClassName(program);
        return cls;
    }
    // The linked program's own model names its class and package, read
    // under its lock.
    CUvoModelReader reader(*this, idModel);
    CTorvaModel* pModel = const_cast<CLangModel*>(reader.Get());
    names.SetModels(idModel, pModel, -1, nullptr);
    const bool bDeclared = pModel != nullptr && pModel->IsValidObjectId(idDeclaration);
    const CStdString id = bDeclared ? pModel->GetValueText(idDeclaration) : program;
    // An unlinked declaration or one with empty text falls back to the name in the step.
    cls.name = names.GetClassName(id.IsEmpty() ? program : id);
    if (pModel != nullptr)
        cls.package = names.GetPackageName();
    // The helper must let go of the model before the reader goes out of scope and its lock ends,
    // or it would keep a pointer to a model no longer locked.
    names.SetModels(-1, nullptr, -1, nullptr);
    return cls;
}
