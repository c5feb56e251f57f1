// COoModel: the builders of declarations, imports, literals and arguments.
#include "languages/java/OoModel.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The name a class import is found by: the package's, then the class's.
CStdString ClassImportKey(const CStdString& package, const CStdString& className)
{
    // The dot is added only between two names: "a.b" and "C" give "a.b.C", while an empty package
    // gives plain "C". CollectImportNames joins the parts of an import in the same way, so a key
    // can be compared with its names directly.
    return package.IsEmpty() ? className : package + "." + className;
}

} // namespace

// ---- declarations --------------------------------------------------------------------------------

int COoModel::AddPackageById(int parent, int nameValue, int position)
{
    // The name is a value id, not a text, so the caller has interned it beforehand.
    const int package = CreateDeclaration(parent, GetPackageSymbol(), -1, position);
    AddIdentifier(package, nameValue);
    return package;
}

int COoModel::FindOrAddClass(int parent, const CStdString& name, int accessValue, int modifierValue, int position)
{
    // Looking up interns the name, so an empty name matches the first
    // class without a name.
    const int value = ValueOf(name);
    // A class of that name carries the name's value: it is found among the
    // value's users, which are few, not among the parent's members, which
    // grow with the program (a class per record). Where several classes of
    // the name share the parent, the first of the parent's members is the
    // one.
    const auto isClass = [&](int object) { return HasSymbol(object, OO_SYM_CLASS) && GetValueId(object) == value; };
    // -1 stands for no match so far. The first match is held back until the loop shows whether a
    // second one exists, since the users need not come in the order of the parent's members.
    int found = -1;
    for (int user : GetValueTable().GetValueConst(value).aiUsers)
    {
        if (GetObjectConst(user).GetParentId() != parent || !isClass(user))
            continue;
        // A second match makes the choice ambiguous, and only now is the longer walk over the
        // parent's members paid for. It settles which class stands first.
        if (found != -1)
        {
            const CStdArray<int>& members = GetObjectConst(parent).GetSubObjects();
            const auto first = std::find_if(members.begin(), members.end(), isClass);
            return first != members.end() ? *first : found;
        }
        found = user;
    }
    // An existing class is returned as it stands: access, modifier and position count only for a
    // class created below.
    if (found != -1)
        return found;
    const int cls = CreateDeclaration(parent, OO_SYM_CLASS, -1, position);
    AddIdentifier(cls, value);
    AddValueChild(cls, OO_SYM_ACCESS, accessValue);
    AddValueChild(cls, OO_SYM_MODIFIER, modifierValue);
    return cls;
}

int COoModel::FindOrAddInterface(int parent, const CStdString& name, int accessValue, int modifierValue, int position)
{
    // The object is found or built as a class and then given the interface symbol. A class of that
    // name already under the parent is therefore turned into the interface itself, keeping its id
    // and its children.
    const int object = FindOrAddClass(parent, name, accessValue, modifierValue, position);
    SetObjectSymbolId(object, OO_SYM_INTERFACE);
    return object;
}

int COoModel::AddConstructor(int cls, int accessValue)
{
    // The constructor goes into the code block of the class, not directly under the class. The
    // block is looked up and not created here, so it has to exist before this call.
    const int block = Child(cls, OO_SYM_CODE_BLOCK);
    // Position 0 puts the constructor ahead of what the block already holds. It takes its name
    // from the value id of the class, so the two names agree without a text lookup.
    const int constructor = CreateDeclaration(block, OO_SYM_CONSTRUCTOR, -1, 0);
    AddIdentifier(constructor, GetValueId(cls));
    AddValueChild(constructor, OO_SYM_ACCESS, accessValue);
    return constructor;
}

int COoModel::AddAnnotation(int parent, const CStdString& typeName, int position)
{
    const int annotation = CreateDefinition(parent, OO_SYM_ANNOTATION, -1, position);
    SetTypeByName(annotation, typeName, -1, false);
    return annotation;
}

void COoModel::SetOverride(int method)
{
    CreateValueById(method, OO_VAL_OVERRIDE, OO_SYM_MODIFIER);
}

int COoModel::AddMethod(int parent, const CStdString& name, const CStdString& returnType, const CStdString& access,
                        const CStdString& modifier, int position)
{
    // Name, access and modifier are interned from their texts here; AddMethodById takes the ids of
    // the last two instead. An empty return type leaves out the call that sets the type.
    const int method = CreateDeclaration(parent, OO_SYM_METHOD, -1, position);
    AddIdentifier(method, ValueOf(name));
    AddValueChild(method, OO_SYM_ACCESS, ValueOf(access));
    AddValueChild(method, OO_SYM_MODIFIER, ValueOf(modifier));
    if (!returnType.IsEmpty())
        SetTypeByName(method, returnType, -1, false);
    return method;
}

int COoModel::AddMethodById(int parent, const CStdString& name, int returnTypeValue, int accessValue, int modifierValue,
                            int position)
{
    const int method = CreateDeclaration(parent, OO_SYM_METHOD, -1, position);
    AddIdentifier(method, ValueOf(name));
    AddValueChild(method, OO_SYM_ACCESS, accessValue);
    // The override modifier goes through SetOverride, so that a method marked here and one marked
    // later get it in the same form. Other modifiers become a plain value child.
    if (modifierValue == OO_VAL_OVERRIDE)
        SetOverride(method);
    else
        AddValueChild(method, OO_SYM_MODIFIER, modifierValue);
    // -1 means that the method has no return type to set, as the empty text does in AddMethod.
    if (returnTypeValue != -1)
        SetType(method, returnTypeValue, -1, false);
    return method;
}

int COoModel::AddParameter(int parent, const CStdString& name, const CStdString& type, int position)
{
    const int parameter = CreateDeclaration(parent, OO_SYM_PARAMETER, -1, position);
    AddIdentifier(parameter, ValueOf(name));
    if (!type.IsEmpty())
        SetTypeByName(parameter, type, -1, false);
    return parameter;
}

int COoModel::AddVariable(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                          int position)
{
    const int variable = CreateDeclaration(parent, OO_SYM_VARIABLE, -1, position);
    AddIdentifier(variable, ValueOf(name));
    AddValueChild(variable, OO_SYM_ACCESS, ValueOf(access));
    if (!type.IsEmpty())
        SetTypeByName(variable, type, -1, false);
    return variable;
}

int COoModel::AddConstant(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                          int position)
{
    // A constant is a variable with one more child, the modifier. Its value comes from
    // GetConstantModifierValue, so the word is not fixed here.
    const int variable = AddVariable(parent, name, type, access, position);
    AddValueChild(variable, OO_SYM_MODIFIER, GetConstantModifierValue());
    return variable;
}

int COoModel::AddPropertyVariable(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                                  int position, int includeNode)
{
    // The object is built as a variable and relabelled afterwards, so name, access and type have
    // the same layout as those of a variable. Unlike AddProperty, this adds no getter or setter.
    const int property = AddVariable(parent, name, type, access, position);
    SetObjectSymbolId(property, OO_SYM_PROPERTY);
    SetIncludeTreeNode(property, includeNode, true);
    return property;
}

int COoModel::AddProperty(int parent, const CStdString& name, const CStdString& typeName, const CStdString& access,
                          const CStdString& getterVariable, const CStdString& setterVariable, int position)
{
    CTorvaSymbolTable& symbols = GetSymbolTable();
    const int property = CreateDeclaration(parent, OO_SYM_PROPERTY, -1, position);
    AddIdentifier(property, ValueOf(name));
    AddValueChild(property, OO_SYM_ACCESS, ValueOf(access));
    if (!typeName.IsEmpty())
    {
        // datatype(type(class&^<type>))
        const int type =
            CreateDefinition(CreateDefinition(property, symbols.FindOrAddSymbol("datatype", "")), OO_SYM_TYPE);
        CreateIndirectReference(type, typeName, OO_SYM_CLASS);
    }
    if (!getterVariable.IsEmpty())
    {
        // getter(code-block(stat::return(variable&<getter>)))
        const int getter = CreateDefinition(property, symbols.FindOrAddSymbol("getter", ""));
        const int ret = CreateDefinition(CreateDefinition(getter, OO_SYM_CODE_BLOCK), OO_SYM_STAT_RETURN);
        CreateReference(ret, getterVariable, OO_SYM_VARIABLE);
    }
    if (!setterVariable.IsEmpty())
    {
        // setter(code-block(stat::expr(expr::assign&<(variable&<setter>,
        // literal::constant(constant=<"value">)))))
        const int setter = CreateDefinition(property, symbols.FindOrAddSymbol("setter", ""));
        const int statement = CreateDefinition(CreateDefinition(setter, OO_SYM_CODE_BLOCK), OO_SYM_STAT_EXPR);
        // The assignment is created empty and then filled from left to right: the variable that is
        // written comes first, the constant it receives second. Swapping the next two steps would
        // swap the sides.
        const int assign =
            CreateObject(statement, TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT, OO_SYM_EXPR_ASSIGN, -1, -1, -1);
        CreateReference(assign, setterVariable, OO_SYM_VARIABLE);
        const int constant = CreateDefinition(assign, OO_SYM_LITERAL_CONSTANT);
        CreateValue(constant, "value", symbols.FindOrAddSymbol("constant", ""));
    }
    return property;
}

int COoModel::AddImplementsProperty(int parent, const CStdString& interfaceName, const CStdString& propertyName)
{
    // implements(op::access&<(interface&<i>, property&<p>))
    const int implements = CreateDefinitionByName(parent, "implements", "");
    const int access = CreateAccess(implements, -1, -1);
    CreateReference(access, interfaceName, OO_SYM_INTERFACE);
    CreateReference(access, propertyName, OO_SYM_PROPERTY);
    return implements;
}

int COoModel::SetTypeByName(int object, const CStdString& typeName, int position, bool bFlag)
{
    // The name is interned even where SetType makes no use of it.
    return SetType(object, ValueOf(typeName), position, bFlag);
}

int COoModel::SetType(int /*object*/, int /*typeValue*/, int /*position*/, bool /*bFlag*/)
{
    // This implementation adds no type to the object, and -1 tells the caller that no object was
    // created.
    return -1;
}

// ---- imports ------------------------------------------------------------------------------------

int COoModel::AddImportF(const char* format, ...)
{
    // The arguments are formatted into a local string first, and AddImport receives the finished
    // name. A percent sign that came in through an argument is thus not read as a format again.
    CStdString name;
    va_list args;
    va_start(args, format);
    name.FormatV(format, args);
    va_end(args);
    return AddImport(name);
}

int COoModel::AddImport(const CStdString& qualifiedName)
{
    return FindOrAddImport(GetRoot(), qualifiedName);
}

int COoModel::AddClassImportF(const CStdString& className, const char* packageFormat, ...)
{
    CStdString package;
    va_list args;
    va_start(args, packageFormat);
    package.FormatV(packageFormat, args);
    va_end(args);
    // Both the key and the package are compared with the imports that exist. For package "a.b" and
    // class "C", an import named "a.b.C" or one named "a.b" is returned and nothing is added.
    const CStdString key = ClassImportKey(package, className);
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    CollectImports(imports, names);
    for (int i = 0; i < names.GetSize(); ++i)
    {
        // The class itself, or its whole package.
        if (names[i] == key || (!package.IsEmpty() && names[i] == package))
            return imports[i];
    }
    // An empty package needs a branch of its own, as there is no package import to hang the class
    // on.
    if (package.IsEmpty())
    {
        // A class of the default package: the import names the class alone.
        CStdArray<int> found;
        // AddImport builds the name from package references. They are relabelled as classes below,
        // and CollectImportNames still finds them because it gathers both symbols.
        const int import = AddImport(className);
        FindDescendantsBySymbol(import, GetPackageSymbol(), found, true);
        for (int part : found)
            SetObjectSymbolId(part, OO_SYM_CLASS);
        return import;
    }
    // The loop above has returned if the package itself was imported. FindOrAddImport would hand
    // back such an import, and qualifying it would narrow a package import to a single class.
    const int import = AddImport(package);
    QualifyWithClass(import, className);
    return import;
}

void COoModel::QualifyWithClass(int import, const CStdString& className)
{
    const int last = GetFirstReferencedObject(import);
    // The new access takes the place of the referenced object, whose parent and index are read
    // before the move. The object then goes below the access and the class follows it, which keeps
    // the package in front of the class.
    const int access = CreateAccess(GetParent(last), GetChildIndex(last), -1);
    MoveObject(last, access, -1);
    CreateReference(access, className, OO_SYM_CLASS);
}

int COoModel::AddClassImports(const CStdArray<CStdString>& packages, const CStdArray<CStdString>& classNames)
{
    // As AddClassImportF one after the other, with the imports listed once:
    // a class of many members would otherwise list them all for each one.
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    std::unordered_map<std::string, int> byName;
    int last = -1;
    // Reads the imports afresh into three things that must agree: the name list, the map from name
    // to id, and the import standing last. It clears the map and resets last, so it can run again
    // after the tree has changed.
    const auto list = [&] {
        CollectImports(imports, names);
        byName.clear();
        last = -1;
        for (int i = 0; i < names.GetSize(); ++i)
        {
            // The first of equal names, as the sorted search finds it.
            byName.emplace(names[i].Str(), imports[i]);
            if (last == -1 || GetChildIndex(imports[i]) > GetChildIndex(last))
                last = imports[i];
        }
    };
    list();
    int result = -1;
    // The two arrays are read in pairs, and surplus entries of the longer one are ignored.
    for (int i = 0; i < classNames.GetSize() && i < packages.GetSize(); ++i)
    {
        const CStdString& package = packages[i];
        const CStdString& className = classNames[i];
        const CStdString key = ClassImportKey(package, className);
        // The class may be imported already, either before this call or by an earlier pair; the
        // pair then just sets the result.
        if (const auto found = byName.find(key.Str()); found != byName.end())
        {
            result = found->second;
            continue;
        }
        // An import of the whole package covers the class too. The test for an empty package keeps
        // an import without a name from matching.
        if (const auto found = byName.find(package.Str()); !package.IsEmpty() && found != byName.end())
        {
            result = found->second;
            continue;
        }
        // The package is handed over as an argument of "%s", since AddClassImportF expects a
        // format and a percent sign in the name would otherwise be interpreted.
        if (package.IsEmpty() || last == -1)
        {
            // The language places the first import; a class of the default
            // package is named alone.
            result = AddClassImportF(className, "%s", package.GetString());
            // The import may have been placed anywhere, so names, map and last are read again
            // before the next pair relies on them.
            list();
            continue;
        }
        // The new import goes directly behind the last one, so the indexes of the earlier imports
        // do not shift and no new listing is needed.
        const int import = CreateImport(GetParent(last), GetChildIndex(last) + 1, package);
        QualifyWithClass(import, className);
        // The map is kept in step by hand. If the pair "a.b" and "C" comes twice, the second finds
        // this entry and adds no duplicate. The package alone is not entered, so "a.b" with "D"
        // still gets its own import.
        byName.emplace(key.Str(), import);
        last = result = import;
    }
    // This is the import that serves the last pair, whether found or created, or -1 if there were
    // no pairs.
    return result;
}

int COoModel::FindOrAddImport(int parent, const CStdString& qualifiedName)
{
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    CollectImports(imports, names);
    int last = -1;
    for (int i = 0; i < names.GetSize(); ++i)
    {
        // An import of exactly this name is reused. A package import does not count for a class
        // here, unlike in AddClassImportF.
        if (names[i] == qualifiedName)
            return imports[i];
        // The import that stands last among its siblings.
        if (last == -1 || GetChildIndex(imports[i]) > GetChildIndex(last))
            last = imports[i];
    }
    // A new import joins the container of the existing ones, which need not be the given parent.
    // With the last import at index 2 it goes to index 3; with no imports it becomes the first
    // child of the parent.
    const int container = last == -1 ? parent : GetParent(last);
    const int position = last == -1 ? 0 : GetChildIndex(last) + 1;
    return CreateImport(container, position, qualifiedName);
}

int COoModel::CreateImport(int container, int position, const CStdString& qualifiedName)
{
    const int import = CreateDefinition(container, GetImportSymbol(), -1, position);
    CStdArray<CStdString> parts;
    qualifiedName.Split('.', parts);
    // Current is the object that takes the next part, and it moves one level down with each
    // access. "a.b.c" becomes import(access(a, access(b, c))), and a name without a dot becomes
    // import(a).
    int current = import;
    for (int i = 0; i < parts.GetSize(); ++i)
    {
        if (i + 1 < parts.GetSize())
        {
            const int access = CreateAccess(current, -1, -1);
            CreateReference(access, parts[i], GetPackageSymbol());
            current = access;
        }
        else
        {
            CreateReference(current, parts[i], GetPackageSymbol());
        }
    }
    return import;
}

int COoModel::CollectImports(CStdArray<int>& imports, CStdArray<CStdString>& names)
{
    // Both lists are emptied first, so a return of 0 leaves the caller with no stale entries.
    imports.RemoveAll();
    names.RemoveAll();
    // The imports may stand directly under the root or one level lower, under its first child. The
    // root is tried first.
    int first = Child(GetRoot(), GetImportSymbol());
    if (first == -1)
        first = Child(GetFirstChild(GetRoot()), GetImportSymbol());
    if (first == -1)
        return 0;
    // Imports are the first sub-objects of their container.
    std::vector<int> found;
    std::vector<CStdString> foundNames;
    for (int child : GetObjectConst(GetParent(first)).GetSubObjects())
    {
        // The run of imports ends at the first other object, so an import further back is not
        // listed.
        if (!HasSymbol(child, GetImportSymbol()))
            break;
        CStdString name;
        CollectImportNames(child, name);
        found.push_back(child);
        foundNames.push_back(std::move(name));
    }
    // Sorted by name, the ids in the same order; of equal names the later
    // import comes first.
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Equal names are told apart by index, the higher one first: the same name at places 0 and
        // 3 comes out as 3, then 0. A search from the front thus meets the later import.
        const int c = foundNames[a].Compare(foundNames[b]);
        return c != 0 ? c < 0 : a > b;
    });
    names.SetSize(static_cast<int>(order.size()));
    imports.SetSize(static_cast<int>(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
    {
        names[static_cast<int>(i)] = foundNames[order[i]];
        imports[static_cast<int>(i)] = found[order[i]];
    }
    return imports.GetSize();
}

void COoModel::CollectImportNames(int import, CStdString& name) const
{
    CIntArray parts;
    // Package parts are gathered before class parts, so the class ends the name wherever it sits
    // in the tree: packages "a" and "b" with class "C" give "a.b.C".
    FindDescendantsBySymbol(import, GetPackageSymbol(), parts, true);
    FindDescendantsBySymbol(import, OO_SYM_CLASS, parts, false);
    for (int part : parts)
    {
        // The parts are appended to what the caller passes, so the name must come in empty;
        // otherwise the old text would become a prefix.
        if (!name.IsEmpty())
            name += ".";
        name += GetValueText(part);
    }
}

// ---- literals and arguments ----------------------------------------------------------------------

int COoModel::AddStringLiteral(int parent, const CStdString& text, int position)
{
    // The literal is put directly under the parent, without the argument object that AddArgument
    // wraps around one.
    return CreateValue(parent, text, OO_SYM_LITERAL_STRING, -1, position);
}

int COoModel::AddIntLiteral(int parent, int number, int position)
{
    return CreateValue(parent, CStdString::StdFormat("%d", number), OO_SYM_LITERAL_INT, -1, position);
}

int COoModel::AddArgument(int parent, int literalSymbol, const CStdString& text, int position)
{
    // The position applies to the argument among its siblings; the literal is its child. The
    // argument is returned, not the literal.
    const int argument = CreateDefinition(parent, GetArgumentSymbol(), -1, position);
    CreateValue(argument, text, literalSymbol);
    return argument;
}

int COoModel::AddStringArgument(int parent, const CStdString& text, int position)
{
    return AddArgument(parent, OO_SYM_LITERAL_STRING, text, position);
}

int COoModel::AddStringArgumentAt(int parent, const CStdString& text, int position)
{
    return AddStringArgument(parent, text, position);
}

int COoModel::AddIntArgument(int parent, int number, int position)
{
    return AddArgument(parent, OO_SYM_LITERAL_INT, CStdString::StdFormat("%d", number), position);
}

int COoModel::AddUnsignedArgument(int parent, unsigned int number, int position)
{
    // A Java int literal reaches 2147483647. That number is still written as an int, while
    // 2147483648 becomes a long literal; "%u" keeps it from being printed as negative.
    if (number <= static_cast<unsigned int>(INT_MAX))
        return AddArgument(parent, OO_SYM_LITERAL_INT, CStdString::StdFormat("%u", number), position);
    return AddArgument(parent, OO_SYM_LITERAL_LONG, CStdString::StdFormat("%u", number), position);
}

int COoModel::AddBoolArgument(int parent, bool bValue, int position)
{
    return AddArgument(parent, OO_SYM_LITERAL_BOOLEAN, bValue ? "true" : "false", position);
}

int COoModel::AddBoolArgumentAt(int parent, bool bValue, int position)
{
    return AddBoolArgument(parent, bValue, position);
}
