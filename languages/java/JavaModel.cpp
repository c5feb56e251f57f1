// CJavaModel: vocabulary, the Java builders, identifiers and the hooks of the
// language layer. The clean-up of parsed models and the data view are in
// JavaModelParse.cpp.
#include "languages/java/JavaModel.h"

#include "languages/java/JavaLinker.h"
#include "languages/java/JavaText.h"

#include <string>

namespace {

// Turns the language-neutral object-oriented model into a Java one. It appends the Java names to
// the inherited vocabulary, adds Java-shaped subtrees for supertypes, types, constants and
// imports, and classifies objects for comments and metrics. Most answers depend on an object's
// symbol together with whether it is a declaration, because references carry the same symbols. A
// parsed model is first cleaned up, then linked, and last given its comments.
const char* const kJavaSymbols[JAVA_SYMBOL_OWN_COUNT] = {
#define JAVA_SYMBOL(id, text) text,
#include "languages/java/JavaSymbols.def"
#undef JAVA_SYMBOL
};

// The position here plus OO_VALUE_COUNT is the JAVA_VAL_ id, so an entry's place in the .def file
// fixes its id.
const char* const kJavaValues[JAVA_VALUE_OWN_COUNT] = {
#define JAVA_VALUE(id, text) text,
#include "languages/java/JavaValues.def"
#undef JAVA_VALUE
};

// ASCII case changes: the C library's in the "C" locale.
char AsciiLower(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

char AsciiUpper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool IsAsciiDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// The characters a legacy name may hold that Java has no room for get a
// word ('@', '#', '$') or an underscore; the text is lower-cased.
std::string SpellOutLegacyCharacters(const std::string& text)
{
    std::string s;
    for (char ch : text)
    {
        // The words end in an underscore so that JoinWords capitalises what follows: "#TOT-AMT"
        // becomes "hash_tot_amt" here and "hashTotAmt" there.
        switch (ch)
        {
        case '@':
            s += "at_";
            break;
        case '#':
            s += "hash_";
            break;
        case '$':
            s += "dlr_";
            break;
        default:
            s += IsJavaIdentifierPart(ch) ? AsciiLower(ch) : '_';
            break;
        }
    }
    return s;
}

// Each '_' not before a digit is removed and the character that takes its
// place is upper-cased; a '_' at the end stays.
void JoinWords(std::string& s)
{
    // Example: "ws_total_1" loses its first underscore and becomes "wsTotal_1"; the second stands
    // before a digit and stays. The loop condition ensures that a character follows the
    // underscore, so s[i] still exists after the erase.
    size_t i = s.find('_');
    while (i != std::string::npos && i + 1 < s.size())
    {
        if (IsAsciiDigit(s[i + 1]))
        {
            i = s.find('_', i + 1);
            continue;
        }
        s.erase(i, 1);
        s[i] = AsciiUpper(s[i]);
        // The search resumes at i, not after it, because the character that moved up may be an
        // underscore too: "a__b" becomes "a_b" and then "aB".
        i = s.find('_', i);
    }
}

} // namespace

CJavaModel::CJavaModel()
{
    SetCaseOptions();
}

CJavaModel::CJavaModel(const CJavaModel& other) : COoModel(other) {}

CJavaModel& CJavaModel::operator=(const CJavaModel& other)
{
    COoModel::operator=(other);
    return *this;
}

CJavaModel& CJavaModel::operator=(const CTorvaModel& other)
{
    // Without this test, assigning a model to itself would clear the source before it is copied.
    if (this != &other)
    {
        Clear();
        CTorvaModel::operator=(other);
    }
    return *this;
}

CJavaModel::~CJavaModel() = default;

CTorvaModel* CJavaModel::CreateModel() const
{
    return new CJavaModel();
}

CTorvaModel* CJavaModel::Clone() const
{
    return new CJavaModel(*this);
}

void CJavaModel::Clear()
{
    COoModel::Clear();
    // Set again after the base has cleared, so that an emptied model has the same case rules as a
    // new one.
    SetCaseOptions();
}

void CJavaModel::SetCaseOptions()
{
    SetCaseSensitive(true);
    SetLowerCase(false);
}

void CJavaModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                  bool bLink)
{
    // Linking is turned off here whatever bLink says, because the clean-up below still changes the
    // objects that the linker matches.
    CLangModel::CreateFromParser(tree, languageIndex, sourcePath, false);
    NormalizeParsedModel();
    // A root of -1 means that the model is empty and there is nothing to link.
    if (bLink && GetRoot() != -1)
    {
        CJavaLinker linker;
        linker.LinkModel(*this);
    }
    // Comes last so that comments are attached to the cleaned-up objects.
    UpdateCommentView();
}

void CJavaModel::GetSymbolNames(CStringArray& names) const
{
    // The inherited names must come first: a JAVA_SYM_ id is OO_SYMBOL_COUNT plus the position in
    // the Java list, so another order would shift every Java id.
    COoModel::GetSymbolNames(names);
    for (const char* text : kJavaSymbols)
        names.Add(CStdString(text));
}

void CJavaModel::GetValueNames(CStringArray& names) const
{
    // The same order rule as for the symbols holds here, with OO_VALUE_COUNT as the offset.
    COoModel::GetValueNames(names);
    for (const char* text : kJavaValues)
        names.Add(CStdString(text));
}

// ---- hooks of the language layer ----------------------------------------------------------------

bool CJavaModel::IsNodeRelevant(CTorvaLinkerView& /*view*/, int /*node*/, bool /*bFilter*/)
{
    return false;
}

bool CJavaModel::IsCommentable(int object)
{
    if (HasSymbol(object, OO_SYM_CLASS))
        return IsDeclaration(object);
    // A member qualifies by its symbol alone, without having to be a declaration.
    return HasSymbol(object, JAVA_SYM_MEMBER) || IsDeclaration(object) || IsStatement(object);
}

void CJavaModel::AddIgnoredCommentTokens()
{
    for (const char* token : {"T_COMMA", "T_SEMI_COLON", "T_PACKAGE"})
        GetCommentView().AddIgnoredToken(*this, token);
}

CStdString CJavaModel::GetSymbolNamePart(int object) const
{
    return GetSymbolTable().GetName(GetSymbolId(object));
}

bool CJavaModel::IsStatement(int object) const
{
    // This also takes in "stat::import", so imports count as statements.
    return GetSymbolNamePart(object) == "stat";
}

int CJavaModel::GetParameterCount(int object)
{
    const auto countParameters = [this](int routine) {
        CIntArray parameters;
        FindDescendantsBySymbol(routine, OO_SYM_PARAMETER, parameters, true);
        int n = 0;
        // Call arguments are "parameter" objects too, but definitions, so only declarations are
        // counted.
        for (int parameter : parameters)
            n += IsDeclaration(parameter) ? 1 : 0;
        return n;
    };
    const int symbol = GetSymbolId(object);
    if (symbol == OO_SYM_METHOD || symbol == OO_SYM_CONSTRUCTOR)
        return countParameters(object);
    if (symbol != OO_SYM_CLASS)
        return 0;
    // A class answers with its longest constructor parameter list: constructors with one and three
    // parameters give 3, and a class without constructors gives 0.
    CIntArray constructors;
    FindDescendantsBySymbol(object, OO_SYM_CONSTRUCTOR, constructors, true);
    int most = 0;
    for (int constructor : constructors)
    {
        const int n = countParameters(constructor);
        most = n > most ? n : most;
    }
    return most;
}

bool CJavaModel::IsDecision(int object)
{
    const int symbol = GetSymbolId(object);
    // A switch counts as one decision; its cases are not listed here, although GetObjectCategory
    // has a category for them.
    return symbol == OO_SYM_STAT_DO_WHILE || symbol == OO_SYM_STAT_FOR || symbol == OO_SYM_STAT_IF ||
           symbol == OO_SYM_STAT_SWITCH || symbol == OO_SYM_STAT_WHILE;
}

bool CJavaModel::IsTypeDeclaration(int object) const
{
    const int symbol = GetSymbolId(object);
    return IsDeclaration(object) && (symbol == OO_SYM_CLASS || symbol == OO_SYM_ENUM || symbol == OO_SYM_INTERFACE);
}

bool CJavaModel::IsRoutineDeclaration(int object) const
{
    const int symbol = GetSymbolId(object);
    return IsDeclaration(object) && (symbol == OO_SYM_METHOD || symbol == OO_SYM_CONSTRUCTOR);
}

int CJavaModel::GetCallNodeKind(int object)
{
    // Only the symbol is looked at, so a reference to a method gets the same kind as its
    // declaration.
    const int symbol = GetSymbolId(object);
    if (symbol == OO_SYM_CLASS)
        return 0;
    return symbol == OO_SYM_CONSTRUCTOR || symbol == OO_SYM_METHOD ? 1 : -1;
}

int CJavaModel::GetObjectCategory(int object) const
{
    const int symbol = GetSymbolId(object);
    const CTorvaObject& o = GetObjectConst(object);
    switch (symbol)
    {
    case OO_SYM_CASE:
        return JAVA_CATEGORY_CASE;
    case OO_SYM_ELSE:
        return JAVA_CATEGORY_ELSE;
    case OO_SYM_STAT_DO_WHILE:
    case OO_SYM_STAT_FOR:
    case OO_SYM_STAT_WHILE:
        return JAVA_CATEGORY_LOOP;
    case OO_SYM_STAT_IF:
        return JAVA_CATEGORY_IF;
    case OO_SYM_STAT_SWITCH:
        return JAVA_CATEGORY_SWITCH;
    case OO_SYM_CLASS:
    case OO_SYM_ENUM:
    case OO_SYM_INTERFACE:
    case OO_SYM_CONSTRUCTOR:
    case OO_SYM_METHOD:
        if (o.IsDeclaration())
            return JAVA_CATEGORY_DECLARATION;
        // A linked call is local when its target lies in this same model and remote otherwise.
        // Unlinked calls, and references to types, drop to the statement test at the end.
        if ((symbol == OO_SYM_CONSTRUCTOR || symbol == OO_SYM_METHOD) && o.IsLinkedReference())
            return o.GetUplink().GetModelId() == GetModelId() ? JAVA_CATEGORY_LOCAL_CALL : JAVA_CATEGORY_REMOTE_CALL;
        break;
    default:
        break;
    }
    return IsStatement(object) ? JAVA_CATEGORY_STATEMENT : JAVA_CATEGORY_NONE;
}

// ---- the Java builders --------------------------------------------------------------------------

int CJavaModel::AddExtends(int cls, const CStdString& supertype)
{
    // One "extends" child holds all supertypes, so a later call adds its reference to the holder
    // that is already there.
    int holder = Child(cls, JAVA_SYM_EXTENDS);
    if (holder == -1)
        holder = CreateDefinition(cls, JAVA_SYM_EXTENDS);
    return CreateReference(holder, supertype, OO_SYM_CLASS);
}

int CJavaModel::AddImplements(int cls, const CStdString& interfaceName)
{
    // An interface extends the interfaces it builds on.
    const int symbol = HasSymbol(cls, OO_SYM_INTERFACE) ? JAVA_SYM_EXTENDS : JAVA_SYM_IMPLEMENTS;
    int holder = Child(cls, symbol);
    if (holder == -1)
        holder = CreateDefinition(cls, symbol);
    // A class names each interface once, however often it is added.
    const int value = GetValueTable().FindValue(interfaceName);
    // A name that is not in the value table cannot be the value of a child, so the search is
    // skipped and a new reference is made.
    const int named = value == -1 ? -1 : FindChildByValue(holder, value, OO_SYM_INTERFACE);
    if (named != -1)
        return named;
    return CreateReference(holder, interfaceName, OO_SYM_INTERFACE);
}

int CJavaModel::SetType(int object, int typeValue, int position, bool /*bFlag*/)
{
    // Returns the "type" definition, not the class reference inside it. The position places the
    // type among the object's children.
    const int type = CreateDefinition(object, OO_SYM_TYPE, -1, position);
    CreateReferenceById(type, typeValue, OO_SYM_CLASS);
    return type;
}

int CJavaModel::AddTypeById(int object, int typeValue, int position)
{
    return SetType(object, typeValue, position, false);
}

int CJavaModel::AddTypedParameter(int parent, const CStdString& name, const CStdString& type, int position)
{
    const int parameter = CreateDeclaration(parent, OO_SYM_PARAMETER, -1, position);
    AddIdentifier(parameter, ValueOf(name));
    // An empty type leaves the parameter without a "type" child.
    if (!type.IsEmpty())
        SetType(parameter, ValueOf(type), -1, false);
    return parameter;
}

int CJavaModel::AddConstant(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                            int position)
{
    const int variable = AddVariable(parent, name, type, access, position);
    // The parent may be the method itself or a block deeper inside it. Java allows no static local
    // variables, so a constant there may only be final.
    const bool bLocal = HasSymbol(parent, OO_SYM_METHOD) || FindAncestorBySymbol(parent, OO_SYM_METHOD) != -1;
    AddValueChild(variable, OO_SYM_MODIFIER, bLocal ? JAVA_VAL_FINAL : JAVA_VAL_STATIC_FINAL);
    return variable;
}

void CJavaModel::SetOverride(int method)
{
    AddAnnotation(method, "Override", -1);
}

int CJavaModel::AddImport(const CStdString& qualifiedName)
{
    // Without a package the imports hang directly under the root.
    const int package = Child(GetRoot(), JAVA_SYM_PACKAGE);
    return FindOrAddImport(package != -1 ? package : GetRoot(), qualifiedName);
}

int CJavaModel::GetSuperclassReference(int cls)
{
    // Gives the first entry of the "extends" holder. For an interface that can be a reference
    // added by AddImplements, which uses the same holder.
    return GetFirstChild(Child(cls, JAVA_SYM_EXTENDS));
}

// ---- identifiers ------------------------------------------------------------------------------------

CStdString CJavaModel::ConvertIdentifier(const CStdString& text, int symbol) const
{
    if (text.IsEmpty())
        return text;
    // Must run before JoinWords, since it makes the underscores that are joined there: "CUST-ID"
    // becomes "cust_id", then "custId", and "CustId" for a class. Different legacy names can meet
    // in one result: "A-B" and "A_B" both give "aB".
    std::string s = SpellOutLegacyCharacters(text.Str());
    JoinWords(s);
    if (symbol == OO_SYM_CLASS && !s.empty())
        s[0] = AsciiUpper(s[0]);
    // A legacy name may begin with a digit; Java's may not.
    if (s.empty() || IsAsciiDigit(s[0]))
        s.insert(s.begin(), '_');
    CStdString name(s);
    // Checked on the finished spelling, because lower-casing can produce a reserved word: a
    // variable "CLASS" becomes "class" and is returned as "class_".
    if (IsJavaReservedWord(name))
        name += "_";
    return name;
}
