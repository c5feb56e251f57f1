// CLegacyOoCrModelIncludes.
#include "conversion/legacy_oo/LegacyOoCrModelSplit.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangHyperModelHandler.h"

#include <algorithm>

namespace {

// The import of the figurative constants a code copybook's statements use.
constexpr const char* kFigurativeImport = "static nl.hollowbrook.field.FigurativeConstants.*";

// The name a wrapper holds (its "name" identifier).
CStdString GetWrapperName(const COoModel& model, int wrapper)
{
    const int name = model.FindChildBySymbol(wrapper, OO_SYM_NAME);
    return name >= 0 ? model.GetValueText(name) : model.GetValueText(wrapper);
}

// The class under the wrapper's package; -1.
int GetWrapperClass(const COoModel& model, int wrapper)
{
    const int package = model.FindChildBySymbol(wrapper, model.GetPackageSymbol());
    return package >= 0 ? model.FindChildBySymbol(package, OO_SYM_CLASS) : -1;
}

void MakePublic(COoModel& model, int declaration)
{
    const int access = model.FindChildBySymbol(declaration, OO_SYM_ACCESS);
    if (access >= 0)
        model.SetValueAndLinked(access, OO_VAL_PUBLIC);
    else
        model.CreateValueById(declaration, OO_VAL_PUBLIC, OO_SYM_ACCESS);
}

} // namespace

CStdString CLegacyOoCrModelIncludes::GetModelName(const CStdString& className)
{
    CStdString name = CStdString(MODEL_PREFIX) + className;
    name.MakeLower();
    return name;
}

bool CLegacyOoCrModelIncludes::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(LEGACY_SYM_INCLUDE);
    CLangHyperModelHandler* pHandler = Parm().GetHandler();
    if (pTarget == nullptr || symbol == -1 || pHandler == nullptr)
        return true;
    const CStdArray<int> wrappers = pTarget->GetSymbolTable().GetUsers(symbol);
    CStdArray<CStdString> names;
    for (int wrapper : wrappers)
    {
        if (!pTarget->GetObjectConst(wrapper).IsUsed())
            continue;
        const CStdString className = GetWrapperName(*pTarget, wrapper);
        if (className.IsEmpty())
            continue;
        const int id = CreateSiblingModel(GetModelName(className));
        // Without a model the class stays where it is.
        if (id == -1)
            continue;
        names.Add(className);
        if (id < 0)
        {
            // Another program made the shared class first.
            pTarget->DeleteObject(wrapper);
            continue;
        }
        CStdString interfaceName;
        const bool bCode = GetTypeCode(wrapper) == COPYBOOK_KIND_CODE;
        if (bCode)
        {
            PublishCalledMethods(wrapper);
            interfaceName = QualifyProgramCalls(wrapper);
        }
        // The class leaves the model that the last rule and the converter's
        // check work on: what a rule marked for deletion goes now, and what
        // the rules could not convert is reported and kept as comments.
        const CStdArray<int> marks = pTarget->GetValueTable().GetUsersByText(CLegacyOoCrCopybooks::DELETE_MARK);
        for (int mark : marks)
        {
            if (pTarget->GetObjectConst(mark).IsUsed() && pTarget->IsAncestor(wrapper, mark))
                pTarget->DeleteObject(pTarget->GetParent(mark));
        }
        CLegacyOoUnconverted(Parm(), nullptr).RunOnSubtree(wrapper);
        MoveWrapper(id, wrapper);
        CStdArray<CStdString> imports;
        if (bCode)
        {
            if (!interfaceName.IsEmpty())
                imports.Add(Parm().GetInterfacesPackage() + "." + interfaceName);
            imports.Add(kFigurativeImport);
        }
        Parm().GetCopybookImports(imports);
        AddImportsToModel(id, imports);
        pHandler->SaveModel(id);
        pHandler->UnloadModel(id);
        pHandler->WriteUnlockModel(id);
    }
    const CStdString own = Parm().GetClassName(pTarget->GetIncludeTree().GetFilePath(0, true).GetTitle());
    for (int i = 0; i < names.GetSize(); ++i)
    {
        if (names[i] == own)
        {
            names.RemoveAt(i);
            break;
        }
    }
    std::sort(names.begin(), names.end());
    const CStdString package = Parm().GetIncludesPackage();
    for (const CStdString& name : names)
        AddImport(package + "." + name);
    return true;
}

void CLegacyOoCrModelIncludes::MoveWrapper(int idModel, int wrapper)
{
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    if (pModel == nullptr)
        return;
    const int root = pModel->CreateDefinition(-1, OO_SYM_SOURCE);
    const int before = pModel->GetChildCount(root);
    MoveObjectToModel(idModel, wrapper, root);
    if (pModel->GetChildCount(root) <= before)
        return;
    const int copy = pModel->GetChild(root, before);
    const int name = pModel->FindChildBySymbol(copy, OO_SYM_NAME);
    if (name >= 0)
        pModel->DeleteObject(name);
    while (pModel->GetChildCount(copy) > 0)
        pModel->MoveObject(pModel->GetChild(copy, 0), root, -1);
    pModel->DeleteObject(copy);
}

void CLegacyOoCrModelIncludes::PublishCalledMethods(int wrapper)
{
    COoModel* pTarget = GetTargetModel();
    const int cls = GetWrapperClass(*pTarget, wrapper);
    const int body = cls >= 0 ? pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK) : -1;
    if (body < 0)
        return;
    const int node = pTarget->GetIncludeTreeNode(wrapper);
    CStdArray<int> methods;
    pTarget->FindChildrenBySymbol(body, OO_SYM_METHOD, methods, true);
    for (int method : methods)
    {
        CTorvaModel::CIntArray users;
        pTarget->GetDownlinks(method, users, true);
        const bool bOutside = std::any_of(users.begin(), users.end(),
                                          [&](int user) { return pTarget->GetIncludeTreeNode(user) != node; });
        if (bOutside)
            MakePublic(*pTarget, method);
    }
}

CStdString CLegacyOoCrModelIncludes::QualifyProgramCalls(int wrapper)
{
    COoModel* pTarget = GetTargetModel();
    const int cls = GetWrapperClass(*pTarget, wrapper);
    const int body = cls >= 0 ? pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK) : -1;
    const int method = body >= 0 ? pTarget->FindChildBySymbol(body, OO_SYM_METHOD) : -1;
    if (method < 0)
        return CStdString();
    MakePublic(*pTarget, method);
    const int parameter = pTarget->FindChildBySymbol(method, OO_SYM_PARAMETER);
    if (pTarget->GetValueText(method).CompareNoCase(Parm().GetMethodName("run").GetString()) != 0 || parameter < 0)
        return CStdString();
    const int type = pTarget->FindChildBySymbol(parameter, OO_SYM_TYPE);
    CStdString interfaceName = type >= 0 ? pTarget->GetValueText(type) : CStdString();
    if (type >= 0 && pTarget->GetChildCount(type) > 0 && interfaceName.IsEmpty())
        interfaceName = pTarget->GetValueText(pTarget->GetChild(type, 0));
    const int code = pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
    CStdArray<int> references;
    if (code >= 0)
        pTarget->FindDescendantsBySymbol(code, OO_SYM_METHOD, references, true);
    for (int reference : references)
    {
        const int linked = pTarget->GetLinkedObject(reference);
        if (pTarget->IsDeclaration(reference) || linked < 0 ||
            pTarget->FindAncestorBySymbol(linked, OO_SYM_CLASS) == cls)
            continue;
        const int access = pTarget->WrapInAccess(reference, OO_SYM_VARIABLE, pTarget->GetValueId(parameter));
        const int qualifier = pTarget->GetChild(access, 0);
        if (qualifier >= 0)
            pTarget->LinkObject(qualifier, parameter);
    }
    return interfaceName;
}
