// The model split rules: CLegacyOoModelSplitRule, CLegacyOoCrModelInterfaces,
// CLegacyOoCrPartialClass and CLegacyOoCrModelIncludes.
#include "conversion/legacy_oo/LegacyOoCrModelSplit.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "conversion/legacy_oo/LegacyOoLibrary.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/OoModel.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/lang/LangCommentView.h"
#include "model/lang/LangHyperModelHandler.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The import of the figurative constants a code copybook's statements use.
constexpr const char* kFigurativeImport = "static nl.hollowbrook.field.FigurativeConstants.*";

// The parameter through which a code copybook's methods reach the program.
constexpr const char* kProgramParameter = "prg";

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

// The class reference of a declaration's type; -1.
int GetTypeReference(const COoModel& model, int declaration)
{
    return model.GetFirstChild(model.FindChildBySymbol(declaration, OO_SYM_TYPE));
}

// The text is the type of a declaration of the model (not only the name of
// an annotation): a class reference below a "type" that is no annotation's.
bool IsTypeText(const COoModel& model, const CStdString& text)
{
    const int value = model.GetValueTable().FindValue(text);
    if (value == -1)
        return false;
    for (int user : model.GetValueTable().GetUsers(value))
    {
        const CTorvaObject& o = model.GetObjectConst(user);
        if (!o.IsUsed() || o.GetSymbolId() != OO_SYM_CLASS || model.IsDeclaration(user))
            continue;
        const int type = model.FindAncestorBySymbol(user, OO_SYM_TYPE);
        if (type != -1 && model.GetSymbolId(model.GetParent(type)) != OO_SYM_ANNOTATION)
            return true;
    }
    return false;
}

// The simple name a qualified name ends in.
CStdString SimpleName(const CStdString& qualifiedName)
{
    const int dot = qualifiedName.ReverseFind('.');
    return dot == -1 ? qualifiedName : qualifiedName.Mid(dot + 1);
}

// The annotation's number argument (its second sub-object); -1 without.
int GetAnnotationNumber(const COoModel& model, int annotation)
{
    const int argument = model.GetChild(annotation, 1);
    if (argument < 0)
        return -1;
    const CStdString text = model.GetValueText(argument);
    return text.IsEmpty() ? -1 : std::atoi(text.GetString());
}

// The names of the classes from the outermost one down to the class, with
// dots (the name of a nested class as code outside them writes it).
CStdString GetClassPath(const COoModel& model, int cls)
{
    CStdString path = model.GetValueText(cls);
    for (int outer = model.FindAncestorBySymbol(cls, OO_SYM_CLASS); outer != -1;
         outer = model.FindAncestorBySymbol(outer, OO_SYM_CLASS))
        path = model.GetValueText(outer) + "." + path;
    return path;
}

// The object is the declaration of a class in the model.
bool IsClassDeclaration(const COoModel& model, int object)
{
    return model.GetObjectConst(object).IsUsed() && model.GetSymbolId(object) == OO_SYM_CLASS &&
           model.IsDeclaration(object);
}

// A class of that name is declared in the model.
bool IsDeclaredClass(const COoModel& model, const CStdString& name)
{
    const CStdArray<int> users = model.GetValueTable().GetUsersByText(name);
    return std::any_of(users.begin(), users.end(), [&](int user) { return IsClassDeclaration(model, user); });
}

} // namespace

// ============================================================================
// CLegacyOoModelSplitRule
// ============================================================================

void CLegacyOoModelSplitRule::FinishModel(int idModel)
{
    CLangHyperModelHandler* pHandler = Parm().GetHandler();
    if (pHandler == nullptr)
        return;
    pHandler->SaveModel(idModel);
    pHandler->UnloadModel(idModel);
    pHandler->WriteUnlockModel(idModel);
}

void CLegacyOoModelSplitRule::PrepareToLeave(int object)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> marks = pTarget->GetValueTable().GetUsersByText(CLegacyOoCrCopybooks::DELETE_MARK);
    for (int mark : marks)
    {
        if (pTarget->GetObjectConst(mark).IsUsed() && pTarget->IsAncestor(object, mark))
            pTarget->DeleteObject(pTarget->GetParent(mark));
    }
    CLegacyOoUnconverted(Parm(), nullptr).RunOnSubtree(object);
}

int CLegacyOoModelSplitRule::GatherDataClasses()
{
    COoModel* pTarget = GetTargetModel();
    const int mainBody = GetMainClassBody();
    const int dataBody = GetRootClassBody();
    if (pTarget == nullptr || mainBody == -1 || dataBody == -1)
        return 0;
    // Names the program class resolves otherwise: a class of such a name
    // stays nested, where it shadows them as it did.
    std::set<std::string> taken;
    taken.insert(pTarget->GetValueText(GetRootClass()).Str());
    taken.insert(Parm().GetInterfaceName(pTarget->GetIncludeTree().GetFilePath(0, true).GetTitle(), true).Str());
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    pTarget->CollectImports(imports, names);
    GetIncludeImports(names);
    for (const CStdString& name : names)
        taken.insert(SimpleName(name).Str());
    int moved = 0;
    const CStdArray<int> members = pTarget->GetObjectConst(mainBody).GetSubObjects();
    for (int member : members)
    {
        if (pTarget->GetSymbolId(member) != OO_SYM_CLASS || !pTarget->IsDeclaration(member) ||
            taken.count(pTarget->GetValueText(member).Str()) != 0)
            continue;
        pTarget->MoveObject(member, dataBody, -1);
        ++moved;
    }
    if (moved > 0)
        PrepareToLeave(GetRootClass());
    return moved;
}

// ============================================================================
// CLegacyOoCrModelInterfaces
// ============================================================================

bool CLegacyOoCrModelInterfaces::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr || Parm().IsTestModule())
        return true;
    GatherDataClasses();
    CLegacyOoConversionParm& parm = Parm();
    // The main file has the class's name.
    const CStdString className = pTarget->GetIncludeTree().GetFilePath(0, true).GetTitle();
    const CStdString interfaceName = parm.GetInterfaceName(className, true);
    const int id = CreateSiblingModel(interfaceName);
    if (id == -1)
        return true;
    // A model of that name there already (the interface of a code copybook
    // or of another program of the name) stands for the interface.
    const int body = id >= 0 ? CreatePrototypeInterface(id, interfaceName, className) : -1;
    const int rootBody = GetRootClassBody();
    if (body != -1 && rootBody != -1 && pTarget->GetChildCount(rootBody) > 0)
        MoveParameterClasses(rootBody, id, body);
    else
        AddImport(parm.GetInterfacesPackage() + "." + interfaceName);
    if (body != -1)
        ImportNamedClasses(id, body);
    if (id >= 0)
        FinishModel(id);
    const int annotation = pTarget->AddAnnotation(GetMainClass(), parm.GetInterfaceName("prototype", false), -1);
    pTarget->AddAccess(annotation, interfaceName, "class", -1, OO_SYM_VARIABLE, OO_SYM_VARIABLE);
    return true;
}

int CLegacyOoCrModelInterfaces::CreatePrototypeInterface(int idModel, const CStdString& interfaceName,
                                                         const CStdString& className)
{
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    if (pModel == nullptr)
        return -1;
    CLegacyOoConversionParm& parm = Parm();
    const int root = pModel->CreateDefinition(-1, OO_SYM_SOURCE);
    const int package = pModel->AddPackageById(root, pModel->ValueOf(parm.GetInterfacesPackage()), -1);
    const int prototype = pModel->FindOrAddInterface(package, interfaceName, OO_VAL_PUBLIC, -1, -1);
    pModel->AddImplements(prototype, PROTOTYPE_INTERFACE);
    const CStdString comment = parm.GetLibrary().GetInterfaceComment(className);
    if (!comment.IsEmpty())
        pModel->AddComment(prototype, comment, LANG_COMMENT_BEFORE_SINGLE);
    const int body = pModel->CreateDefinition(prototype, OO_SYM_CODE_BLOCK);
    if (parm.IsStoredProcedure())
        pModel->AddAnnotation(prototype, parm.GetInterfaceName("web_service_invokable", false), -1);
    // The classes of the includes package that the parameters need are
    // imported one by one.
    CStdArray<CStdString> imports;
    GetInterfaceImportsWithoutIncludes(imports);
    AddImportsToModel(idModel, imports);
    FillPrototypeInterface(idModel, body);
    return body;
}

void CLegacyOoCrModelInterfaces::FillPrototypeInterface(int idModel, int interfaceBody)
{
    COoModel* pTarget = GetTargetModel();
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    if (pTarget == nullptr || pModel == nullptr)
        return;
    CLegacyOoConversionParm& parm = Parm();
    const CStdString param = parm.GetInterfaceName("param", false);
    const int method = pModel->CreateDeclaration(interfaceBody, OO_SYM_METHOD);
    pModel->CreateIdentifier(method, parm.GetMethodName("run"), OO_SYM_NAME);
    // The method returns what the program returns: the type of the first
    // declaration of the return value.
    const int returnValue = pTarget->GetValueTable().FindValue(parm.GetVariableName("return_value"));
    if (returnValue != -1)
    {
        CTorvaCompareSpec pattern;
        pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, OO_SYM_VARIABLE);
        pattern.SetEqual(TORVA_ATTR_VALUE_ID, returnValue);
        CTorvaModel::CIntArray found;
        pTarget->SearchObjects(pattern, found, TORVA_ORDER_PRE, -1, -1, true);
        const auto declaration =
            std::find_if(found.begin(), found.end(), [&](int object) { return pTarget->IsDeclaration(object); });
        const int type = declaration != found.end() ? pTarget->FindChildBySymbol(*declaration, OO_SYM_TYPE) : -1;
        if (type != -1)
            CopyObjectToModel(idModel, type, method);
    }
    // The @Param members by their numbers; a later one replaces an earlier
    // one of the same number.
    std::map<int, int> members;
    const int program = GetSymbolId(LEGACY_SYM_PROGRAM);
    for (int user : pTarget->GetValueTable().GetUsersByText(param))
    {
        if (!pTarget->GetObjectConst(user).IsUsed())
            continue;
        const int annotation = pTarget->FindAncestorBySymbol(user, OO_SYM_ANNOTATION);
        const int member = pTarget->FindAncestorBySymbol(annotation, OO_SYM_VARIABLE);
        // An item of a program nested in the source, which no rule
        // converts, is none of this program's parameters and has no type
        // Java can state.
        if (annotation == -1 || member == -1 || GetTypeReference(*pTarget, member) == -1 ||
            (program != -1 && pTarget->FindAncestorBySymbol(member, program) != -1))
            continue;
        const CStdString import = GetParameterImport(member);
        if (!import.IsEmpty())
            AddImportToModel(idModel, import);
        members[GetAnnotationNumber(*pTarget, annotation)] = member;
    }
    for (const auto& [number, member] : members)
    {
        const int copy = CopyObjectToModel(idModel, member, method);
        if (copy == -1)
            continue;
        pModel->SetObjectSymbolId(copy, OO_SYM_PARAMETER);
        CStdArray<int> annotations;
        pModel->FindChildrenBySymbol(copy, OO_SYM_ANNOTATION, annotations, true);
        for (int annotation : annotations)
        {
            if (pModel->GetValueText(pModel->GetFirstChild(pModel->GetFirstChild(annotation))) == param)
                pModel->DeleteObject(annotation);
        }
        const int access = pModel->FindChildBySymbol(copy, OO_SYM_ACCESS);
        if (access != -1)
            pModel->DeleteObject(access);
    }
}

CStdString CLegacyOoCrModelInterfaces::GetParameterImport(int member)
{
    COoModel* pTarget = GetTargetModel();
    const CStdString package = Parm().GetIncludesPackage();
    const int reference = GetTypeReference(*pTarget, member);
    if (reference == -1)
        return CStdString();
    if (pTarget->GetIncludeTreeNode(member) < 1)
    {
        // A field of the program typed with a class of a copybook: the
        // copybook's class, through which the type names it.
        const int linked = pTarget->GetLinkedObject(reference);
        if (linked >= 0 && pTarget->GetIncludeTreeNode(linked) >= 1 && pTarget->GetSymbolId(linked) == OO_SYM_CLASS)
        {
            int outer = linked;
            for (int cls = linked; cls != -1; cls = pTarget->FindAncestorBySymbol(cls, OO_SYM_CLASS))
                outer = cls;
            return package + "." + pTarget->GetValueText(outer);
        }
    }
    else
    {
        // An item of a copybook typed with a record class of the copybook's
        // class (by its simple name, from where the item stands): that class.
        const CStdString type = pTarget->GetValueText(reference);
        for (int cls = pTarget->FindAncestorBySymbol(member, OO_SYM_CLASS); cls != -1;
             cls = pTarget->FindAncestorBySymbol(cls, OO_SYM_CLASS))
        {
            CStdArray<int> nested;
            pTarget->FindChildrenBySymbol(pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK), OO_SYM_CLASS, nested,
                                          true);
            for (int candidate : nested)
            {
                if (pTarget->GetValueText(candidate) == type)
                    return package + "." + GetClassPath(*pTarget, candidate);
            }
        }
    }
    // Any other class of a copybook the type names (the class of a copybook
    // that the item's copybook copies into the record, say).
    return GetCopybookClassImport(pTarget->GetValueText(reference));
}

CStdString CLegacyOoCrModelInterfaces::GetCopybookClassImport(const CStdString& typeText)
{
    const CStdString name = GetNamedClass(typeText);
    COoModel* pTarget = GetTargetModel();
    if (name.IsEmpty() || pTarget == nullptr)
        return CStdString();
    // A copybook's own class (the class of an include wrapper) before a
    // record class nested in one; the first in the model of each.
    const int wrapperSymbol = GetSymbolId(LEGACY_SYM_INCLUDE);
    if (wrapperSymbol == -1)
        return CStdString();
    int found = -1;
    for (int user : pTarget->GetValueTable().GetUsersByText(name))
    {
        if (!IsClassDeclaration(*pTarget, user) || pTarget->FindAncestorBySymbol(user, wrapperSymbol) == -1)
            continue;
        if (pTarget->FindAncestorBySymbol(user, OO_SYM_CLASS) == -1)
        {
            found = user;
            break;
        }
        if (found == -1)
            found = user;
    }
    return found == -1 ? CStdString() : Parm().GetIncludesPackage() + "." + GetClassPath(*pTarget, found);
}

CStdString CLegacyOoCrModelInterfaces::GetNamedClass(const CStdString& typeText)
{
    // The class a type names first: the innermost argument of a wrapper
    // ("FieldArrayRecord<Rec>", "Ctl<Rec>") and its first name ("Cpy.Rec"
    // names Cpy, the class an import makes known).
    CStdString text = typeText;
    const int open = text.ReverseFind('<');
    if (open != -1)
        text = text.Mid(open + 1);
    const int close = text.Find('>');
    if (close != -1)
        text = text.Left(close);
    const int dot = text.Find('.');
    return dot == -1 ? text : text.Left(dot);
}

void CLegacyOoCrModelInterfaces::ImportNamedClasses(int idModel, int interfaceBody)
{
    COoModel* pTarget = GetTargetModel();
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    if (pTarget == nullptr || pModel == nullptr)
        return;
    // Every class the interface's types name must be known there: declared
    // in it, imported, or a class of the runtime (no class of the program's
    // model). A class of a copybook is imported; for any other class of the
    // program the interface could not compile, which the log says.
    std::set<std::string> known;
    CStdArray<int> declared;
    pModel->FindDescendantsBySymbol(interfaceBody, OO_SYM_CLASS, declared, true);
    for (int cls : declared)
    {
        if (pModel->IsDeclaration(cls))
            known.insert(pModel->GetValueText(cls).Str());
    }
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    pModel->CollectImports(imports, names);
    for (const CStdString& name : names)
        known.insert(SimpleName(name).Str());
    CStdArray<int> types;
    pModel->FindDescendantsBySymbol(pModel->GetParent(interfaceBody), OO_SYM_TYPE, types, true);
    std::set<std::string> reported;
    for (int type : types)
    {
        const int reference = pModel->GetFirstChild(type);
        if (reference == -1 || pModel->GetSymbolId(pModel->GetParent(type)) == OO_SYM_ANNOTATION)
            continue;
        const CStdString name = GetNamedClass(pModel->GetValueText(reference));
        if (name.IsEmpty() || known.count(name.Str()) != 0)
            continue;
        const CStdString import = GetCopybookClassImport(name);
        if (!import.IsEmpty())
        {
            AddImportToModel(idModel, import);
            known.insert(name.Str());
            continue;
        }
        if (!IsDeclaredClass(*pTarget, name) || !reported.insert(name.Str()).second)
            continue;
        CStdRunTimeInfo::Current().Warning(
            "Source '%s': the interface '%s' names the class '%s', which it cannot import; it does not compile.",
            pTarget->GetSourceFileName().GetString(),
            pModel->GetValueText(pModel->GetParent(interfaceBody)).GetString(), name.GetString());
    }
}

void CLegacyOoCrModelInterfaces::MoveParameterClasses(int rootClassBody, int idModel, int interfaceBody)
{
    COoModel* pTarget = GetTargetModel();
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    if (pTarget == nullptr || pModel == nullptr)
        return;
    // The forms a type names a class in: the text before and after the name.
    static const std::pair<const char*, const char*> kForms[] = {{"", ""},
                                                                 {"FieldArrayRecord<", ">"},
                                                                 {"Ctl<", ">"},
                                                                 {"CtlArray<FieldArrayRecord<", ">>"},
                                                                 {"nl.hollowbrook.field.FieldArrayRecord<", ">"}};
    std::vector<int> classes;
    for (int child : pTarget->GetObjectConst(rootClassBody).GetSubObjects())
    {
        if (pTarget->GetSymbolId(child) == OO_SYM_CLASS)
            classes.push_back(child);
    }
    // A class that moved brings the types of its fields into the interface,
    // which may name further classes.
    for (bool bMoved = true; bMoved;)
    {
        bMoved = false;
        for (auto it = classes.begin(); it != classes.end();)
        {
            const CStdString name = pTarget->GetValueText(*it);
            const bool bNamed =
                pTarget->IsDeclaration(*it) && std::any_of(std::begin(kForms), std::end(kForms), [&](const auto& form) {
                    return IsTypeText(*pModel, CStdString(form.first) + name + form.second);
                });
            if (!bNamed)
            {
                ++it;
                continue;
            }
            MoveObjectToModel(idModel, *it, interfaceBody);
            it = classes.erase(it);
            bMoved = true;
        }
    }
    // The program reaches the fields of these classes from its own package.
    CStdArray<int> variables;
    pModel->FindDescendantsBySymbol(interfaceBody, OO_SYM_VARIABLE, variables, true);
    for (int variable : variables)
    {
        if (pModel->IsDeclaration(variable))
            MakePublic(*pModel, variable);
    }
    const CStdString qualifiedName =
        Parm().GetInterfacesPackage() + "." + pModel->GetValueText(pModel->GetParent(interfaceBody));
    for (int child : pModel->GetObjectConst(interfaceBody).GetSubObjects())
    {
        if (pModel->GetSymbolId(child) == OO_SYM_CLASS)
            AddImport(qualifiedName + "." + pModel->GetValueText(child));
    }
    AddImport(qualifiedName);
}

// ============================================================================
// CLegacyOoCrPartialClass
// ============================================================================

bool CLegacyOoCrPartialClass::Convert()
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return true;
    GatherDataClasses();
    const int cls = GetRootClass();
    if (cls == -1)
        return true;
    if (pTarget->GetChildCount(GetRootClassBody()) == 0)
    {
        pTarget->DeleteObject(cls);
        return true;
    }
    const CStdString modelName = pTarget->GetValueText(cls) + MODEL_SUFFIX;
    const int id = CreateSiblingModel(modelName);
    if (id == -1)
        return true;
    if (id < 0)
    {
        CStdRunTimeInfo::Current().Error("Model %s is not unique!", modelName.GetString());
        return false;
    }
    auto* pModel = dynamic_cast<COoModel*>(GetModel(id));
    if (pModel != nullptr)
    {
        AddDataMemberImports();
        const int root = pModel->CreateDefinition(-1, OO_SYM_SOURCE);
        const int programPackage = pTarget->FindChildBySymbol(pTarget->GetRoot(), pTarget->GetPackageSymbol());
        const int package = pModel->AddPackageById(root, pModel->ValueOf(pTarget->GetValueText(programPackage)), -1);
        // The copybooks' classes first, each by its name: a class of the
        // program's package (a program named like a copybook) would take
        // the place of a class the whole package import names. The
        // copybooks' package exists only when some program copies one: a
        // program of none does not import it.
        CStdArray<CStdString> imports;
        GetIncludeImports(imports);
        CStdArray<CStdString> interfaces;
        if (imports.GetSize() == 0)
            GetInterfaceImportsWithoutIncludes(interfaces);
        else
            Parm().GetInterfaceImports(interfaces);
        imports.Append(interfaces);
        imports.Add(Parm().GetDataClassImport());
        AddImportsToModel(id, imports);
        const int before = pModel->GetChildCount(package);
        MoveObjectToModel(id, cls, package);
        OnDataClassMoved(id, pModel->GetChild(package, before));
    }
    FinishModel(id);
    return true;
}

void CLegacyOoCrPartialClass::AddDataMemberImports()
{
    COoModel* pTarget = GetTargetModel();
    const CStdString prefix = Parm().GetPackageName() + "." + pTarget->GetValueText(GetRootClass()) + ".";
    CStdArray<CStdString> names;
    for (int member : pTarget->GetObjectConst(GetRootClassBody()).GetSubObjects())
        names.Add(prefix + pTarget->GetValueText(member));
    AddImports(names);
}

void CLegacyOoCrPartialClass::OnDataClassMoved(int, int) {}

// ============================================================================
// CLegacyOoCrModelIncludes
// ============================================================================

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
        const int id = CreateSiblingModel(GetModelName(className), true);
        // Without a model the class stays where it is.
        if (id == -1)
            continue;
        names.Add(className);
        // The program's calls into the class take their form before a
        // class another program made first replaces this copy.
        CStdString interfaceName;
        const bool bCode = GetTypeCode(wrapper) == COPYBOOK_KIND_CODE;
        if (bCode)
        {
            PublishCalledMethods(wrapper);
            interfaceName = QualifyProgramCalls(wrapper);
        }
        if (id < 0)
        {
            // Another program made the shared class first.
            pTarget->DeleteObject(wrapper);
            continue;
        }
        QualifyRecordTypes(wrapper);
        PrepareToLeave(wrapper);
        CStdArray<CStdString> imports;
        CollectUsedImports(wrapper, className, imports);
        MoveWrapper(id, wrapper);
        if (bCode)
        {
            if (!interfaceName.IsEmpty())
                imports.Add(Parm().GetInterfacesPackage() + "." + interfaceName);
            imports.Add(kFigurativeImport);
        }
        Parm().GetCopybookImports(imports);
        AddImportsToModel(id, imports);
        FinishModel(id);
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

void CLegacyOoCrModelIncludes::QualifyRecordTypes(int wrapper)
{
    // A type named by the record classes of the program class ("Prog.Rec.Sub",
    // the table an imported field holds) names them where they went: the
    // data class or the interface, which the program imports, or else the
    // program class itself, each by its full name in the copybook's package.
    COoModel* pTarget = GetTargetModel();
    const int main = GetMainClass();
    if (main == -1)
        return;
    const CStdString prefix = pTarget->GetValueText(main) + ".";
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    pTarget->CollectImports(imports, names);
    CStdArray<int> objects;
    pTarget->GetSubtreeObjects(wrapper, TORVA_ORDER_PRE, objects, true);
    for (int object : objects)
    {
        if (!pTarget->HasSymbol(pTarget->GetParent(object), OO_SYM_TYPE))
            continue;
        CStdString text = pTarget->GetValueText(object);
        int at = text.Find(prefix);
        if (at == -1 || (at > 0 && text[at - 1] != '<'))
            continue;
        const int from = at + prefix.GetLength();
        int to = from;
        while (to < text.GetLength() && text[to] != '.' && text[to] != '>')
            ++to;
        const CStdString record = text.Mid(from, to - from);
        CStdString full = Parm().GetPackageName() + "." + prefix + record;
        for (const CStdString& name : names)
        {
            if (SimpleName(name) == record && name.Find('*') == -1 && !name.StartsWith("static "))
                full = name;
        }
        text = text.Left(at) + full + text.Mid(to);
        pTarget->SetObjectValueId(object, pTarget->ValueOf(text));
    }
}

void CLegacyOoCrModelIncludes::CollectUsedImports(int wrapper, const CStdString& className,
                                                  CStdArray<CStdString>& imports)
{
    // A class the rules imported into the program for a statement that the
    // copybook holds (the interface a CALL names) goes with the copybook.
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> objects;
    pTarget->GetSubtreeObjects(wrapper, TORVA_ORDER_PRE, objects, true);
    std::set<std::string> used;
    for (int object : objects)
    {
        if (pTarget->IsReference(object))
            used.insert(pTarget->GetValueText(object).Str());
    }
    CStdArray<int> ids;
    CStdArray<CStdString> names;
    pTarget->CollectImports(ids, names);
    for (const CStdString& name : names)
    {
        const CStdString simple = SimpleName(name);
        if (name.Find('*') == -1 && !name.StartsWith("static ") && simple != className && used.count(simple.Str()) != 0)
            imports.Add(name);
    }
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
    CStdArray<int> methods;
    if (body >= 0)
        pTarget->FindChildrenBySymbol(body, OO_SYM_METHOD, methods, true);
    if (methods.IsEmpty())
        return CStdString();
    MakePublic(*pTarget, methods[0]);
    const int mainClass = GetMainClass();
    // The calls in each method: of the program's procedures (through the
    // program parameter) and of the class's own methods.
    std::map<int, std::vector<int>> outside;
    std::map<int, std::vector<int>> inside;
    std::set<int> needs;
    for (int method : methods)
    {
        const int code = pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
        CStdArray<int> references;
        if (code >= 0)
            pTarget->FindDescendantsBySymbol(code, OO_SYM_METHOD, references, true);
        for (int reference : references)
        {
            const int linked = pTarget->GetLinkedObject(reference);
            if (pTarget->IsDeclaration(reference) || linked < 0)
                continue;
            const int owner = pTarget->FindAncestorBySymbol(linked, OO_SYM_CLASS);
            if (owner == cls)
                inside[method].push_back(reference);
            else if (owner == mainClass && mainClass >= 0)
            {
                outside[method].push_back(reference);
                needs.insert(method);
            }
        }
    }
    // A method that calls one that needs the program needs it too.
    for (bool bGrown = !needs.empty(); bGrown;)
    {
        bGrown = false;
        for (const auto& [method, references] : inside)
        {
            if (needs.count(method) != 0)
                continue;
            for (int reference : references)
            {
                if (needs.count(pTarget->GetLinkedObject(reference)) != 0)
                {
                    needs.insert(method);
                    bGrown = true;
                    break;
                }
            }
        }
    }
    if (needs.empty())
    {
        QualifyCopybookCalls(cls, needs);
        return CStdString();
    }
    const CStdString interfaceName = Parm().GetInterfaceName(pTarget->GetValueText(cls), true);
    std::map<int, int> parameters;
    for (int method : methods)
    {
        if (needs.count(method) == 0)
            continue;
        int parameter = pTarget->FindChildBySymbol(method, OO_SYM_PARAMETER);
        if (parameter < 0)
        {
            int parent = -1;
            int position = -1;
            pTarget->GetParentAndIndex(pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK), parent, position);
            parameter = pTarget->AddParameter(method, kProgramParameter, interfaceName, position);
        }
        parameters[method] = parameter;
    }
    for (const auto& [method, references] : outside)
    {
        const int parameter = parameters[method];
        for (int reference : references)
        {
            const int access = pTarget->WrapInAccess(reference, OO_SYM_VARIABLE, pTarget->GetValueId(parameter));
            const int qualifier = pTarget->GetChild(access, 0);
            if (qualifier >= 0)
                pTarget->LinkObject(qualifier, parameter);
        }
    }
    for (const auto& [method, references] : inside)
    {
        for (int reference : references)
        {
            if (needs.count(pTarget->GetLinkedObject(reference)) == 0 || needs.count(method) == 0)
                continue;
            const int call = pTarget->GetParent(reference);
            if (!pTarget->HasSymbol(call, OO_SYM_OP_CALL) || pTarget->GetFirstChild(call) != reference)
                continue;
            const int argument = pTarget->CreateReferenceById(pTarget->CreateDefinition(call, OO_SYM_PARAMETER),
                                                              pTarget->GetValueId(parameters[method]), OO_SYM_VARIABLE);
            pTarget->LinkObject(argument, parameters[method]);
        }
    }
    QualifyCopybookCalls(cls, needs);
    return interfaceName;
}

void CLegacyOoCrModelIncludes::QualifyCopybookCalls(int cls, const std::set<int>& needs)
{
    COoModel* pTarget = GetTargetModel();
    const int mainClass = GetMainClass();
    // The program's field that holds the class's instance.
    int holder = -1;
    CTorvaModel::CIntArray users;
    pTarget->GetDownlinks(cls, users, true);
    for (int user : users)
    {
        const int variable = pTarget->FindAncestorBySymbol(user, OO_SYM_VARIABLE);
        if (variable != -1 && pTarget->IsDeclaration(variable) &&
            pTarget->FindAncestorBySymbol(variable, OO_SYM_CLASS) == mainClass)
        {
            holder = variable;
            break;
        }
    }
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    CStdArray<int> methods;
    pTarget->FindChildrenBySymbol(body, OO_SYM_METHOD, methods, true);
    if (holder == -1 || mainClass == -1)
        return;
    const bool bRunFirst =
        !methods.IsEmpty() &&
        pTarget->GetValueText(methods[0]).CompareNoCase(Parm().GetMethodName("run").GetString()) == 0;
    // The program's calls of the paragraphs the copybook begins go through
    // that field, and pass the program to those that need it.
    for (int method : methods)
    {
        if (bRunFirst && method == methods[0])
            continue;
        CTorvaModel::CIntArray calls;
        pTarget->GetDownlinks(method, calls, true);
        for (int reference : calls)
        {
            const int call = pTarget->GetParent(reference);
            if (pTarget->IsDeclaration(reference) || !pTarget->HasSymbol(call, OO_SYM_OP_CALL) ||
                pTarget->GetFirstChild(call) != reference ||
                pTarget->FindAncestorBySymbol(reference, OO_SYM_CLASS) != mainClass)
                continue;
            const int access = pTarget->WrapInAccess(reference, OO_SYM_VARIABLE, pTarget->GetValueId(holder));
            const int qualifier = pTarget->GetChild(access, 0);
            if (qualifier >= 0)
                pTarget->LinkObject(qualifier, holder);
            if (needs.count(method) != 0)
                pTarget->CreateReferenceById(pTarget->CreateDefinition(call, OO_SYM_PARAMETER), OO_VAL_THIS,
                                             OO_SYM_VARIABLE);
        }
    }
}
