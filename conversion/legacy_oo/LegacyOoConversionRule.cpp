// CLegacyOoConversionRule: model access, positions, changes and imports.
// Further models and includes are in LegacyOoRuleIncludes.cpp.
#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The trailing blank belongs to the prefix: StartsWith then cannot take a package such as
// "statics.a" for a static import, and cutting the prefix leaves a name that starts directly with
// its package.
constexpr const char kStaticImport[] = "static ";
// Its length without the terminating zero.
constexpr int kStaticImportLength = static_cast<int>(sizeof(kStaticImport)) - 1;

// An import's name as the rules write it ("a.b.C", "a.b.*", either with
// "static " in front): the package before the last dot, the class (or "*")
// after it; true for a static import.
bool SplitImportName(const CStdString& qualifiedName, CStdString& package, CStdString& className)
{
    const bool bStatic = qualifiedName.StartsWith(kStaticImport);
    // The prefix goes before the dot is searched, so the package never contains it: "static
    // a.b.C.*" is cut to "a.b.C.*" and gives package "a.b.C", class "*" and the result true.
    const CStdString name = bStatic ? qualifiedName.Mid(kStaticImportLength) : qualifiedName;
    const int dot = name.ReverseFind('.');
    // A name without a dot is a class with an empty package. Otherwise the last dot divides: in
    // "a.b.C" it stands at index 3, so Mid(4) is "C" and Left(3) is "a.b".
    className = dot == -1 ? name : name.Mid(dot + 1);
    package = dot == -1 ? CStdString() : name.Left(dot);
    return bStatic;
}

} // namespace

CLegacyOoConversionRule::CLegacyOoConversionRule(const CStdString& name) : CUvoConversionRule(name, true) {}

CLegacyOoConversionRule::~CLegacyOoConversionRule() = default;

bool CLegacyOoConversionRule::Execute(CUvoConversionParm& parm)
{
    // The cast gives null for another kind of parameters, and Convert is then not started. The
    // other methods use m_pParm without testing it, so they may be called only once Execute has
    // stored it, which in practice means from Convert.
    m_pParm = dynamic_cast<CLegacyOoConversionParm*>(&parm);
    return m_pParm != nullptr && Convert();
}

// ============================================================================
// Models
// ============================================================================

CTorvaModel* CLegacyOoConversionRule::GetModel(int idModel) const
{
    return m_pParm->GetModel(idModel);
}

CTorvaModel* CLegacyOoConversionRule::GetSourceModel() const
{
    return m_pParm->GetSourceModel();
}

CLangModel* CLegacyOoConversionRule::GetSourceLangModel() const
{
    return m_pParm->GetSourceLangModel();
}

COoModel* CLegacyOoConversionRule::GetTargetModel() const
{
    // Null when the target is not an object-oriented model, which is why many of the methods below
    // test the pointer before they use it.
    return m_pParm->GetOoTarget();
}

CLangModel* CLegacyOoConversionRule::GetTargetLangModel() const
{
    return m_pParm->GetTargetLangModel();
}

int CLegacyOoConversionRule::GetRootClass() const
{
    const COoModel* pTarget = GetTargetModel();
    // Looks directly under the root, whereas GetMainClass goes through a package first; the two
    // find classes at different levels of the tree.
    return pTarget != nullptr ? pTarget->FindChildBySymbol(pTarget->GetRoot(), OO_SYM_CLASS) : -1;
}

int CLegacyOoConversionRule::GetRootClassBody() const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->FindChildBySymbol(GetRootClass(), OO_SYM_CODE_BLOCK) : -1;
}

int CLegacyOoConversionRule::GetPackageClass(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return -1;
    // Two steps down: the first package below the object, then the first class below that package.
    // The package symbol is asked of the model, while the class symbol is a fixed id.
    const int package = pTarget->FindChildBySymbol(object, pTarget->GetPackageSymbol());
    return pTarget->FindChildBySymbol(package, OO_SYM_CLASS);
}

int CLegacyOoConversionRule::GetMainClass() const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? GetPackageClass(pTarget->GetRoot()) : -1;
}

bool CLegacyOoConversionRule::IsNamedLikeMainClass(const CStdString& className) const
{
    // Dereferences the target without a test, so the caller must already know that there is an
    // object-oriented one.
    return GetTargetModel()->GetValueText(GetMainClass()).CompareNoCase(className) == 0;
}

int CLegacyOoConversionRule::GetMainClassBody() const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->FindChildBySymbol(GetMainClass(), OO_SYM_CODE_BLOCK) : -1;
}

int CLegacyOoConversionRule::GetRunMethod() const
{
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return -1;
    // The name is looked up once in the value table, so the loop can compare ids instead of texts.
    // A name that is not in the table is carried by no object, and the search ends here.
    const int value = pTarget->GetValueTable().FindValue(m_pParm->GetRunMethodName());
    if (value == -1)
        return -1;
    const int body = GetMainClassBody();
    // Only direct sub-objects of the class body are visited, so a method of a nested class is not
    // found; of several matches the first one wins.
    for (int child : pTarget->GetObjectConst(body).GetSubObjects())
    {
        if (pTarget->GetSymbolId(child) == OO_SYM_METHOD && pTarget->GetValueId(child) == value)
            return child;
    }
    return -1;
}

// ============================================================================
// Positions
// ============================================================================

int CLegacyOoConversionRule::GetSymbolId(int position) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->MapSymbolFromCopySource(position) : -1;
}

int CLegacyOoConversionRule::GetSymbolNumber(int symbol) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->MapSymbolToCopySource(symbol) : -1;
}

int CLegacyOoConversionRule::GetValueId(int position) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->MapValueFromCopySource(position) : -1;
}

int CLegacyOoConversionRule::GetValueNumber(int value) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->MapValueToCopySource(value) : -1;
}

bool CLegacyOoConversionRule::HasSourceSymbol(int object, int position) const
{
    const COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(position);
    // Without the test for -1, a position that has no counterpart in the target would match an
    // object whose own symbol id is -1.
    return pTarget != nullptr && symbol != -1 && pTarget->GetSymbolId(object) == symbol;
}

// ============================================================================
// Changes of the target model
// ============================================================================

void CLegacyOoConversionRule::SetSymbol(int object, int symbol)
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget != nullptr && pTarget->IsValidObjectId(object))
        pTarget->SetObjectSymbolId(object, symbol);
}

void CLegacyOoConversionRule::SetValue(int object, const CStdString& text)
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr || !pTarget->IsValidObjectId(object))
        return;
    // Empty text becomes the id -1 and leaves the value table alone; other text is added to the
    // table if it is new. The linked form of the setter is used so that references keep the same
    // name as their declaration.
    pTarget->SetValueAndLinked(object, text.IsEmpty() ? -1 : pTarget->GetValueTable().FindOrAddValue(text));
}

void CLegacyOoConversionRule::SetValueId(int object, int value)
{
    COoModel* pTarget = GetTargetModel();
    if (pTarget != nullptr && pTarget->IsValidObjectId(object))
        pTarget->SetValueAndLinked(object, value);
}

void CLegacyOoConversionRule::DeleteChild(int object, int position)
{
    COoModel* pTarget = GetTargetModel();
    // GetSymbolId copes with a missing target by itself, so both conditions can be tested together
    // afterwards.
    const int symbol = GetSymbolId(position);
    if (pTarget == nullptr || symbol == -1)
        return;
    const int child = pTarget->FindChildBySymbol(object, symbol);
    if (child != -1)
        pTarget->DeleteObject(child);
}

int CLegacyOoConversionRule::InsertObjectsText(int parent, const CStdString& text, int position)
{
    COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->InsertObjects(parent, text, position) : -1;
}

// ============================================================================
// Imports
// ============================================================================

int CLegacyOoConversionRule::AddImport(const CStdString& qualifiedName)
{
    return AddImportToModel(m_pParm->GetTargetId(), qualifiedName);
}

int CLegacyOoConversionRule::AddImportToModel(int idModel, const CStdString& qualifiedName)
{
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    // Covers an id whose model is missing or is not object-oriented, as well as an empty name; the
    // model stays unchanged in these cases.
    if (pModel == nullptr || qualifiedName.IsEmpty())
        return -1;
    CStdString package;
    CStdString className;
    const bool bStatic = SplitImportName(qualifiedName, package, className);
    // "a.b.*" becomes AddImport("a.b"), and "a.b.C" becomes a class import of "C" from "a.b". The
    // package is passed as an argument to "%s" rather than as the format itself, so its characters
    // are not read as format directives.
    const int import =
        className == "*" ? pModel->AddImport(package) : pModel->AddClassImportF(className, "%s", package.GetString());
    // The modifier is created only where the import has none yet, so an import object that already
    // carries one does not get a second.
    if (bStatic && import != -1 && pModel->FindChildBySymbol(import, OO_SYM_MODIFIER) == -1)
        pModel->CreateValueById(import, pModel->GetValueTable().FindOrAddValue("static"), OO_SYM_MODIFIER, -1, 0);
    return import;
}

int CLegacyOoConversionRule::AddImports(const CStdArray<CStdString>& names)
{
    return AddImportsToModel(m_pParm->GetTargetId(), names);
}

int CLegacyOoConversionRule::AddImportsToModel(int idModel, const CStdArray<CStdString>& names)
{
    auto* pModel = dynamic_cast<COoModel*>(GetModel(idModel));
    if (pModel == nullptr || names.IsEmpty())
        return -1;
    // The classes of packages go in together (the model lists its imports
    // once for them); a static import or a whole package in turn, as
    // AddImportToModel adds it.
    CStdArray<CStdString> packages;
    // Runs parallel to packages: entry i of both arrays describes one import, so they must be
    // filled and emptied together.
    CStdArray<CStdString> classes;
    int last = -1;
    // Hands over the pending batch and empties it. With nothing pending it leaves last as it was,
    // so the result of a preceding single import survives the final flush.
    const auto flush = [&] {
        if (!classes.IsEmpty())
            last = pModel->AddClassImports(packages, classes);
        packages.RemoveAll();
        classes.RemoveAll();
    };
    for (const CStdString& name : names)
    {
        CStdString package;
        CStdString className;
        // The order of the conditions matters: SplitImportName also fills package and className,
        // which the test for "*" and the two Add calls below rely on. An empty name takes this
        // branch too; it ends the batch and adds nothing.
        if (name.IsEmpty() || SplitImportName(name, package, className) || className == "*")
        {
            // Pending classes go in before the single import, which keeps the order of the list.
            // For "a.b.C", "a.b.D", "x.*", "a.b.E" the model gets C and D together, then the
            // package x, then E from the flush after the loop.
            flush();
            last = AddImportToModel(idModel, name);
            continue;
        }
        packages.Add(package);
        classes.Add(className);
    }
    // Adds the classes collected since the last static or whole-package import; without it the
    // tail of the list would be lost.
    flush();
    return last;
}

void CLegacyOoConversionRule::GetInterfaceImportsWithoutIncludes(CStdArray<CStdString>& imports) const
{
    m_pParm->GetInterfaceImports(imports);
    const CStdString own = m_pParm->GetIncludesPackage() + ".*";
    // Runs backwards because RemoveAt moves the later entries down: going forwards, the entry
    // after a removed one would be skipped.
    for (int i = imports.GetSize() - 1; i >= 0; --i)
    {
        // Only the whole-package form is removed; an import of a single class from the same
        // package differs in its text and stays.
        if (imports[i] == own)
            imports.RemoveAt(i);
    }
}

CStdString CLegacyOoConversionRule::GetAnnotationName(int annotation) const
{
    const COoModel* pTarget = GetTargetModel();
    const int type = pTarget->FindChildBySymbol(annotation, OO_SYM_TYPE);
    // The name is read from the first child of the type object, not from the type object itself.
    return type == -1 ? CStdString() : pTarget->GetValueText(pTarget->GetFirstChild(type));
}

CStdArray<int> CLegacyOoConversionRule::GetImportAnnotations(int object) const
{
    // The name to compare with comes from the parameters' naming method rather than from a
    // literal, so an override of that method is respected here as well.
    const CStdString import = Parm().GetInterfaceName("import", false);
    CStdArray<int> annotations;
    GetTargetModel()->FindChildrenBySymbol(object, OO_SYM_ANNOTATION, annotations, false);
    CStdArray<int> imports;
    for (int annotation : annotations)
    {
        if (GetAnnotationName(annotation) == import)
            imports.Add(annotation);
    }
    return imports;
}

void CLegacyOoConversionRule::GetIncludeImports(CStdArray<CStdString>& names) const
{
    const COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(LEGACY_SYM_INCLUDE);
    if (pTarget == nullptr || symbol == -1)
        return;
    CStdArray<CStdString> wrapped;
    for (int wrapper : pTarget->GetSymbolTable().GetUsers(symbol))
        wrapped.Add(pTarget->GetValueText(wrapper));
    // Sorting makes the order of the imports depend on the names alone and not on the order in
    // which the symbol table lists its users. Entries the caller already had in names keep their
    // place, as the sorted ones are added behind them.
    std::sort(wrapped.begin(), wrapped.end());
    const CStdString package = m_pParm->GetIncludesPackage();
    for (const CStdString& name : wrapped)
        names.Add(package + "." + name);
}

std::vector<int> LiveUsersOf(const CTorvaModel& model, int symbol)
{
    std::vector<int> users;
    // A negative id gives an empty list, so the -1 of a failed GetSymbolId can be passed in
    // without a test by the caller.
    if (symbol < 0)
        return users;
    for (int object : model.GetSymbolTable().GetUsers(symbol))
    {
        // The symbol table's list is not taken as proof that an object is still in use, so each
        // one is asked. The ids are copied into a vector of their own, which later symbol changes
        // in the model do not alter.
        if (model.GetObjectConst(object).IsUsed())
            users.push_back(object);
    }
    return users;
}
