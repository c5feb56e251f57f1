// CLegacyOoCrSource: the class frame, the data class and the imports.
#include "conversion/legacy_oo/LegacyOoCrSource.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

// Builds the class frame of a converted program in the target model. SetUpMainClass turns the
// program object into a public class inside its package, the subclass fills in the program
// structure, and the data class and the imports follow. The steps share no fields and pass their
// results on through the target model. SetUpMainClass has to come first, because CreateDataClass
// derives its name from the class name stored there.
bool CLegacyOoCrSource::Convert()
{
    SetUpMainClass();
    ConvertProgramStructure();
    CreateDataClass();
    AddClassImports();
    return true;
}

// Looks in the source model, so the answer stays the same however much of the target's SQL has
// been rewritten; without a source model it is false.
bool CLegacyOoCrSource::HasEmbeddedSql() const
{
    const CTorvaModel* pSource = GetSourceModel();
    return pSource != nullptr && !pSource->GetSymbolTable().GetUsers(LEGACY_SYM_EXEC_SQL).IsEmpty();
}

void CLegacyOoCrSource::SetUpMainClass()
{
    COoModel* pTarget = GetTargetModel();
    const int program =
        pTarget != nullptr ? pTarget->FindChildBySymbol(pTarget->GetRoot(), GetSymbolId(LEGACY_SYM_PROGRAM)) : -1;
    if (program == -1)
        return;
    CLegacyOoConversionParm& parm = Parm();
    // Read before SetValue below overwrites the program name with the class name; the interface
    // name is derived from it too.
    const CStdString name = pTarget->GetValueText(program);
    const CStdString className = parm.GetClassName(name);
    const CStdString interfaceName = parm.GetInterfaceName(name, true);

    // The model's main file is named after the class.
    CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    CStdPath main = tree.GetFilePath(0, true);
    main.SetTitle(className);
    tree.SetFilePath(0, main, true);

    SetValue(program, className);
    SetSymbol(program, OO_SYM_CLASS);
    pTarget->CreateValueById(program, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    pTarget->AddExtends(program, parm.GetModuleBaseClass());
    const bool bTest = parm.IsTestModule();
    if (!bTest && parm.HasModuleInterface(parm.GetSourceId()))
        pTarget->AddImplements(program, interfaceName);
    const bool bSql = HasEmbeddedSql();
    if (!bSql)
        pTarget->AddAnnotation(program, parm.GetInterfaceName("no_sqlca", false), -1);
    if (parm.IsStoredProcedure())
        pTarget->AddAnnotation(program, parm.GetInterfaceName("web_service_invokable", false), -1);
    if (bTest)
    {
        if (bSql)
            pTarget->AddAnnotation(program, parm.GetInterfaceName("with_hsqldb", false), -1);
        const CStdString runner = parm.GetTestClassAnnotation();
        if (!runner.IsEmpty())
            pTarget->AddAnnotation(program, runner, -1);
    }
    int root = -1;
    int position = -1;
    // The package takes the program's old place under its parent, so the position is read before
    // the program moves into it.
    pTarget->GetParentAndIndex(program, root, position);
    const int package = pTarget->AddPackageById(root, pTarget->ValueOf(parm.GetPackageName()), position);
    pTarget->MoveObject(program, package, -1);
    pTarget->CreateDefinition(program, OO_SYM_CODE_BLOCK);
}

void CLegacyOoCrSource::CreateDataClass()
{
    COoModel* pTarget = GetTargetModel();
    const int main = GetMainClass();
    if (pTarget == nullptr || main == -1)
        return;
    const CStdString name = Parm().GetDataClassName(pTarget->GetValueText(main));
    const int data = pTarget->FindOrAddClass(pTarget->GetRoot(), name, OO_VAL_PUBLIC, -1, -1);
    // The class may have existed before; a body is created just where it has none.
    if (pTarget->FindChildBySymbol(data, OO_SYM_CODE_BLOCK) == -1)
        pTarget->CreateDefinition(data, OO_SYM_CODE_BLOCK);
}

void CLegacyOoCrSource::AddClassImports()
{
    CStdArray<CStdString> imports;
    Parm().GetImports(imports);
    AddImports(imports);
    // Same condition as the with_hsqldb annotation in SetUpMainClass, so change the two together.
    if (Parm().IsTestModule() && HasEmbeddedSql())
        AddImport(HSQLDB_IMPORT);
}
