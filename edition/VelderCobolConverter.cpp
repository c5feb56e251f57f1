// The client edition's COBOL converter, parameters, library and language.
#include "edition/VelderCobolConverter.h"

#include "conversion/jcl/JclParms.h"
#include "model/kernel/TorvaModel.h"
#include "model/lang/LangCommentView.h"

// ============================================================================
// CVelderCobolLibrary
// ============================================================================

void CVelderCobolLibrary::AddImplementationComment(int object, const CStdString& name)
{
    // Without a parameter object or a target model there is nothing to attach the comment to, so
    // the call does nothing.
    CLangModel* pTarget = GetParm() != nullptr ? GetParm()->GetTargetLangModel() : nullptr;
    if (pTarget == nullptr)
        return;
    // The link uses the full package of the converted source: package com.velder.x and name Foo
    // give {@link com.velder.x.Foo}. The name is inserted as passed.
    const CStdString package = CLegacyOoConversionParm::FolderToPackage(GetParm()->GetPackageFolder());
    pTarget->AddComment(
        object, CStdString::StdFormat("/** Implemented by {@link %s.%s}. */", package.GetString(), name.GetString()),
        LANG_COMMENT_BEFORE_SINGLE);
}

CStdString CVelderCobolLibrary::GetInterfaceComment(const CStdString& className)
{
    // Without a parameter object there is no package to link to, and the result is an empty
    // string.
    if (GetParm() == nullptr)
        return CStdString();
    const CStdString package = CLegacyOoConversionParm::FolderToPackage(GetParm()->GetPackageFolder());
    // Unlike AddImplementationComment, this maps the name through GetClassName first, so callers
    // pass the unmapped name.
    return CStdString::StdFormat("/** Prototype for {@link %s.%s} */", package.GetString(),
                                 GetParm()->GetClassName(className).GetString());
}

// ============================================================================
// CVelderCobolConversionParm
// ============================================================================

CVelderCobolConversionParm::CVelderCobolConversionParm() : m_velderLibrary(this) {}

// The library reaches its package and class names through the parameter object it was built with.
// It is therefore built anew on this object; a copied one would still refer to the other parameter
// object and could outlive it.
CVelderCobolConversionParm::CVelderCobolConversionParm(const CVelderCobolConversionParm& other)
    : CCblJavaConversionParm(other), m_velderLibrary(this)
{
}

CVelderCobolConversionParm& CVelderCobolConversionParm::operator=(const CVelderCobolConversionParm& other)
{
    // Only the base part is assigned. m_velderLibrary stays bound to this object, for the same
    // reason as in the copy constructor.
    if (this != &other)
        CCblJavaConversionParm::operator=(other);
    return *this;
}

CVelderCobolConversionParm::~CVelderCobolConversionParm() = default;

CUvoConversionParm* CVelderCobolConversionParm::Clone() const
{
    return new CVelderCobolConversionParm(*this);
}

CLegacyOoLibrary& CVelderCobolConversionParm::GetLibrary()
{
    return m_velderLibrary;
}

CStdString CVelderCobolConversionParm::GetIncludesPackage()
{
    // Works on a local copy, so the source's own package folder is not extended by the added
    // segment.
    CStdPath folder = GetPackageFolder();
    folder.AddDir(GetPackageSegment("includes"));
    return FolderToPackage(folder);
}

CStdString CVelderCobolConversionParm::GetInterfacesPackage()
{
    CStdPath folder = GetPackageFolder();
    folder.AddDir(GetPackageSegment("interfaces"));
    return FolderToPackage(folder);
}

CStdPath CVelderCobolConversionParm::PackageFolder(const CStdString& package)
{
    // Without this early return an empty package would become "\", which is not empty, and
    // GetBasePackageFolder would take it instead of its default.
    if (package.IsEmpty())
        return CStdPath();
    CStdString folder = package;
    folder.Replace('.', '\\');
    return CStdPath(folder + "\\", true);
}

CStdPath CVelderCobolConversionParm::GetBasePackageFolder()
{
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource != nullptr)
    {
        // The settings are loaded again on every call, and nothing is cached here. An empty
        // "package" value falls through to the default folder below, as does a missing source
        // model.
        CJclParms settings;
        settings.Load(pSource->GetIncludeTree().GetBaseDir(), GetConfigFolder());
        const CStdPath folder = PackageFolder(settings.Get(PACKAGE_KEY));
        if (!folder.IsEmpty())
            return folder;
    }
    return CStdPath(IsTestModule() || CallsAsmRuntime() ? "nl\\hollowbrook\\" : "com\\velder\\", true);
}

// ============================================================================
// CVelderCobolConverter
// ============================================================================

CUvoConversionParm* CVelderCobolConverter::CreateParm()
{
    auto* pParm = new CVelderCobolConversionParm();
    pParm->SetHandler(GetHandler());
    // GetBasePackageFolder reads the shipped settings from this folder, so it has to be set before
    // the package is asked for.
    pParm->SetConfigFolder(m_configTables);
    return pParm;
}

// ============================================================================
// CVelderCobolLanguage
// ============================================================================

CVelderCobolLanguage::CVelderCobolLanguage() : CCblOoCobolLanguage(12, CStdString("Cobol"), 1, 0)
{
    SetValueFolding(false);
}

CTorvaLanguage* CVelderCobolLanguage::Clone() const
{
    // The constructor runs first and the assignment then copies this object's state over it.
    // Whatever the assignment leaves out keeps its constructor value.
    auto* pClone = new CVelderCobolLanguage();
    *pClone = *this;
    return pClone;
}
