// CBmsJavaCreate: the display-file class, its record classes and their
// annotated fields.
#include "conversion/bms/BmsJavaCreate.h"

#include "languages/bms/BmsModel.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"

#include <cstdlib>

namespace {

// The runtime's packages whose names a display-file class uses unqualified
// (imported whole), its types imported one by one, and the enums whose
// constants it names alone (imported static).
constexpr EJavaRt kImportedPackages[] = {JRT_PKG_ANNOTATIONS, JRT_PKG_DISPLAY_ANNOTATIONS};
constexpr EJavaRt kImportedTypes[] = {JRT_DISPLAY_TEXT, JRT_FIELD_STRING, JRT_FIELD_INT, JRT_DISPLAY_KEY};
constexpr EJavaRt kStaticImports[] = {JRT_DISPLAY_DIRECTIONS, JRT_DISPLAY_ATTRIBUTE};
constexpr const char* kStaticImport = "static ";

// Each row comes from one BMS_DISPLAY_ATTRIBUTE entry of the .def file: its effect is pasted onto
// ATTRIBUTE_ and its value onto JRT_, so an entry compiles only if both names exist. FindAttribute
// searches from the top, so the first of two rows with the same word wins.
const CBmsJavaCreate::SAttribute kAttributes[] = {
#define BMS_DISPLAY_ATTRIBUTE(word, effect, value) {word, CBmsJavaCreate::ATTRIBUTE_##effect, JRT_##value},
#include "conversion/bms/BmsDisplayAttributes.def"
#undef BMS_DISPLAY_ATTRIBUTE
};

constexpr const char* kLabelInfix = "_label_";
// The element of an annotation that holds its one value.
constexpr const char* kValueElement = "value";

} // namespace

CBmsJavaCreate::~CBmsJavaCreate() = default;

CUvoConversionRule* CBmsJavaCreate::Clone() const
{
    return new CBmsJavaCreate(*this);
}

void CBmsJavaCreate::GetImports(CStdArray<CStdString>& imports)
{
    // The caller's list is replaced, not extended. Packages come first, then single types, then
    // the static imports, which is the order ImportList receives them in.
    imports.RemoveAll();
    for (EJavaRt package : kImportedPackages)
        imports.Add(JavaRtQualifiedName(package) + ".*");
    for (EJavaRt type : kImportedTypes)
        imports.Add(JavaRtQualifiedName(type));
    for (EJavaRt type : kStaticImports)
        imports.Add(kStaticImport + JavaRtQualifiedName(type) + ".*");
}

// A linear search that ignores case, so "prot" and "PROT" find the same row. Null is a normal
// result for a word outside the table, and callers must test for it.
const CBmsJavaCreate::SAttribute* CBmsJavaCreate::FindAttribute(const CStdString& word)
{
    for (const SAttribute& attribute : kAttributes)
    {
        if (word.CompareNoCase(attribute.pszWord) == 0)
            return &attribute;
    }
    return nullptr;
}

CStdString CBmsJavaCreate::StripLeadingZeros(const CStdString& text)
{
    CStdString stripped = text;
    stripped.TrimLeft('0');
    // "007" gives "7" and "000" gives "0", because trimming would otherwise leave nothing. An
    // empty text stays empty, so a missing number is not turned into a zero.
    return stripped.IsEmpty() && !text.IsEmpty() ? CStdString("0") : stripped;
}

// The order of the steps matters. Line breaks go first, so that the delimiters are at the two
// ends; the delimiters go before doubled apostrophes are joined. The literal '''' becomes '' and
// then a single apostrophe, whereas joining first would leave only two delimiters and an empty
// text.
CStdString CBmsJavaCreate::InitialText(const CStdString& literal)
{
    CStdString text = literal;
    text.Remove('\n');
    text.Remove('\r');
    const int n = text.GetLength();
    // The length test keeps a lone apostrophe from counting as both opening and closing delimiter.
    // Text without delimiters at both ends is kept whole.
    if (n >= 2 && text[0] == '\'' && text[n - 1] == '\'')
        text = text.Mid(1, n - 2);
    text.Replace("''", "'");
    return text;
}

bool CBmsJavaCreate::Convert()
{
    if (GetSourceModel() == nullptr || GetTargetModel() == nullptr)
    {
        LogError("The work item has no BMS source or no Java target model");
        return false;
    }
    // The inner call runs first and returns the code block of the display-file class, which is the
    // parent of the record classes. Neither step runs unless both models are there.
    AddRecordClasses(AddDisplayFileClass());
    return true;
}

int CBmsJavaCreate::AddDisplayFileClass()
{
    const CLangModel& source = *GetSourceModel();
    COoModel& target = *GetTargetModel();
    CStdString mapSet = source.GetChildValueText(source.GetRoot(), BMS_SYM_NAME);
    if (mapSet.IsEmpty())
        mapSet = source.GetSourceFileName();
    const CStdString className = Names().GetClassName(mapSet);
    CTorvaIncludeTree& tree = target.GetIncludeTree();
    // Java requires a public class to be in a file of the same name, so the first target file
    // takes the class name as its title. A target without files is left alone.
    if (tree.GetFileCount() > 0)
    {
        CStdPath file = tree.GetFilePath(0, true);
        file.SetTitle(className);
        tree.SetFilePath(0, file, true);
    }
    // The package is created before the class because its object is the parent that FindOrAddClass
    // needs.
    const int package = target.AddPackageById(target.GetRoot(), target.ValueOf(PACKAGE), 0);
    CStdArray<CStdString> imports;
    GetImports(imports);
    ImportList(imports);
    const int cls = target.FindOrAddClass(package, className, OO_VAL_PUBLIC, -1, -1);
    const int size = Annotate(cls, JRT_DISPLAY_SIZE);
    AddIntElement(size, JRT_DISPLAY_SIZE_ROWS, SCREEN_ROWS);
    AddIntElement(size, JRT_DISPLAY_SIZE_COLUMNS, SCREEN_COLUMNS);
    const auto key = [&](const CStdString& name) {
        target.AddAccess(Annotate(cls, JRT_CONTROL_KEY), JavaRt(JRT_DISPLAY_KEY), name, -1, OO_SYM_CLASS,
                         OO_SYM_VARIABLE);
    };
    key("ENTER");
    key("CLEAR");
    // Both loops start at 1 and pad to two digits, giving CF01 to CF24 and then CA01 to CA03.
    // These texts must match the constants of the runtime's key type, since they are written as
    // plain names.
    for (int i = 1; i <= FUNCTION_KEYS; ++i)
        key(CStdString::StdFormat("CF%02d", i));
    for (int i = 1; i <= ATTENTION_KEYS; ++i)
        key(CStdString::StdFormat("CA%02d", i));
    Annotate(cls, JRT_DISPLAY_FILE_DEFINITION);
    return target.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
}

void CBmsJavaCreate::AddRecordClasses(int displayBlock)
{
    const CLangModel& source = *GetSourceModel();
    COoModel& target = *GetTargetModel();
    // The counter is declared outside the loop over the maps and passed by reference, so numbering
    // runs on from map to map. If the first map uses 1 and 2, the first label of a second map M2
    // becomes M2_label_3.
    int labelCounter = 1;
    for (int screen : source.GetSymbolTable().GetUsers(BMS_SYM_SCREEN))
    {
        const CStdString screenName = Names().GetClassName(source.GetChildValueText(screen, BMS_SYM_NAME));
        // The test is on the converted name, since that is what the class would be called.
        // Skipping the map also skips its fields, and the remaining maps are still converted.
        if (screenName.IsEmpty())
        {
            LogWarning("The map at %s has no name: it gives no record class", LineOf(screen).GetString());
            continue;
        }
        const int record = target.FindOrAddClass(displayBlock, screenName, OO_VAL_PUBLIC, -1, -1);
        Annotate(record, JRT_RECORD_DEFINITION);
        const int block = target.CreateDefinition(record, OO_SYM_CODE_BLOCK);
        for (int field : source.GetObjectConst(screen).GetSubObjects())
        {
            // The children of a map also include nodes that are not fields, such as its name, so
            // only these two symbols lead to a declaration.
            const int symbol = source.GetSymbolId(field);
            if (symbol == BMS_SYM_FIELD || symbol == BMS_SYM_STATIC)
                AddField(block, field, screenName, labelCounter);
        }
    }
}

void CBmsJavaCreate::GetAttributeWords(int field, CStdArray<CStdString>& words) const
{
    const CLangModel& source = *GetSourceModel();
    words.RemoveAll();
    const int attrb = source.FindChildBySymbol(field, BMS_SYM_ATTRIB_ATTRB);
    for (int value : source.GetObjectConst(attrb).GetSubObjects())
        words.Add(source.GetValueText(value));
}

// Declares one variable in the record's block and then annotates it. The ATTRB words are read once
// at the start, because they decide the variable's type here and the display annotations in
// AddDisplayItem.
void CBmsJavaCreate::AddField(int block, int field, const CStdString& screenName, int& labelCounter)
{
    const CLangModel& source = *GetSourceModel();
    COoModel& target = *GetTargetModel();
    CStdArray<CStdString> words;
    GetAttributeWords(field, words);
    const CStdString name = source.GetChildValueText(field, BMS_SYM_NAME);
    int declaration = -1;
    // A field counts as screen text either by its symbol or by the literal name "STATIC". It takes
    // a generated name, uses up one number of the counter and gets no length annotation.
    if (source.GetSymbolId(field) == BMS_SYM_STATIC || name == CStdString("STATIC"))
    {
        declaration = target.AddVariable(
            block, CStdString::StdFormat("%s%s%d", screenName.GetString(), kLabelInfix, labelCounter++),
            JavaRt(JRT_DISPLAY_TEXT), "", -1);
    }
    else
    {
        // One numeric word anywhere in ATTRB= is enough, whatever its position. It changes both
        // the variable's type and the annotation that carries the length, so the two choices below
        // must stay in step.
        bool bNumeric = false;
        for (const CStdString& word : words)
        {
            const SAttribute* pAttribute = FindAttribute(word);
            bNumeric = bNumeric || (pAttribute != nullptr && pAttribute->effect == ATTRIBUTE_NUMERIC);
        }
        declaration = target.AddVariable(block, Names().GetVariableName(name),
                                         JavaRt(bNumeric ? JRT_FIELD_INT : JRT_FIELD_STRING), "", -1);
        const int size = Annotate(declaration, bNumeric ? JRT_ANNOTATION_BINARY : JRT_ANNOTATION_LENGTH);
        const int length = source.FindChildBySymbol(field, BMS_SYM_ATTRIB_LENGTH);
        // The number is the annotation's direct, unnamed argument: a length of 10 gives
        // @Length(10). Without a length the annotation stays, but has no argument.
        if (length != -1)
            target.AddIntLiteral(size, std::atoi(source.GetChildValueText(length, BMS_SYM_LENGTH).GetString()), -1);
    }
    AddDisplayItem(declaration, field, words);
}

// Fills the position, text and usage of one display item, then adds the display attributes as
// separate annotations on the same declaration. It serves labels and named fields alike.
void CBmsJavaCreate::AddDisplayItem(int declaration, int field, const CStdArray<CStdString>& words)
{
    const CLangModel& source = *GetSourceModel();
    const int item = Annotate(declaration, JRT_DISPLAY_ITEM);
    const int pos = source.FindChildBySymbol(field, BMS_SYM_ATTRIB_POS);
    const int row = source.FindChildBySymbol(pos, BMS_SYM_ROW);
    const int column = source.FindChildBySymbol(pos, BMS_SYM_COLUMN);
    // Row and column are tested separately, so a position that holds only one of them still yields
    // that element.
    if (row != -1)
        AddIntElement(item, JRT_DISPLAY_ITEM_ROW, std::atoi(StripLeadingZeros(source.GetValueText(row)).GetString()));
    if (column != -1)
        AddIntElement(item, JRT_DISPLAY_ITEM_COLUMN,
                      std::atoi(StripLeadingZeros(source.GetValueText(column)).GetString()));
    const int initial = source.FindChildBySymbol(field, BMS_SYM_ATTRIB_INITIAL);
    if (initial != -1)
        AddStringElement(item, JRT_DISPLAY_ITEM_TEXT, InitialText(source.GetChildValueText(initial, BMS_SYM_STRING)));
    // Dark and protected are only noted during the loop, because their result depends on the
    // combination and the two words may come in either order.
    bool bProtected = false;
    bool bDark = false;
    bool bUsage = false;
    CStdArray<EJavaRt> attributes;
    for (const CStdString& word : words)
    {
        const SAttribute* pAttribute = FindAttribute(word);
        if (pAttribute == nullptr)
            continue;
        if (pAttribute->effect == ATTRIBUTE_ATTR)
            attributes.Add(pAttribute->value);
        else if ((pAttribute->effect == ATTRIBUTE_USAGE || pAttribute->effect == ATTRIBUTE_PROTECTED) && !bUsage)
        {
            // An element is given once: the first word that sets it.
            AddNameElement(item, JavaRt(JRT_DISPLAY_ITEM_USAGE), pAttribute->value);
            bUsage = true;
        }
        // This stands outside the usage branch on purpose: a protected word that comes after
        // another usage word no longer sets the usage, but still makes the field protected.
        bProtected = bProtected || pAttribute->effect == ATTRIBUTE_PROTECTED;
        bDark = bDark || pAttribute->effect == ATTRIBUTE_DARK;
    }
    // The plain attributes are written in the order of their words and before those derived from
    // dark and protected.
    for (EJavaRt value : attributes)
        AddDisplayAttr(declaration, value);
    if (bDark && bProtected)
    {
        AddDisplayAttr(declaration, JRT_DSP_ATR_HIDDEN);
        AddDisplayAttr(declaration, JRT_DSP_ATR_PROTECT);
    }
    else if (bDark)
        AddDisplayAttr(declaration, JRT_DSP_ATR_NONDISPLAY);
    else if (bProtected)
        AddDisplayAttr(declaration, JRT_DSP_ATR_PROTECT);
}

const CJavaTargetParm& CBmsJavaCreate::Names() const
{
    // The fallback is built on first use and shared by all instances. Being static, it can be
    // returned by reference without the caller owning anything.
    static const CBmsJavaConversionParm s_names;
    const CJavaTargetParm* pParm = GetJavaParm();
    return pParm != nullptr ? *pParm : s_names;
}

// ---- annotations ------------------------------------------------------------------------------------

int CBmsJavaCreate::Annotate(int object, EJavaRt type)
{
    return GetTargetModel()->AddAnnotation(object, JavaRt(type), -1);
}

// An element is an assignment node whose first child is the name and whose second is the value.
// The reference must therefore be created before the literal, as in the two methods that follow.
void CBmsJavaCreate::AddIntElement(int annotation, EJavaRt name, int value)
{
    COoModel& target = *GetTargetModel();
    const int element = target.CreateDefinition(annotation, OO_SYM_EXPR_ASSIGN);
    target.CreateReference(element, JavaRt(name), OO_SYM_VARIABLE);
    target.AddIntLiteral(element, value, -1);
}

void CBmsJavaCreate::AddStringElement(int annotation, EJavaRt name, const CStdString& value)
{
    COoModel& target = *GetTargetModel();
    const int element = target.CreateDefinition(annotation, OO_SYM_EXPR_ASSIGN);
    target.CreateReference(element, JavaRt(name), OO_SYM_VARIABLE);
    target.AddStringLiteral(element, value, -1);
}

// The element name is passed as text, not as a runtime id, so that AddDisplayAttr can pass its own
// constant. The value is a reference, which comes out as a bare constant name without quotes.
void CBmsJavaCreate::AddNameElement(int annotation, const char* name, EJavaRt value)
{
    COoModel& target = *GetTargetModel();
    const int element = target.CreateDefinition(annotation, OO_SYM_EXPR_ASSIGN);
    target.CreateReference(element, name, OO_SYM_VARIABLE);
    target.CreateReference(element, JavaRt(value), OO_SYM_VARIABLE);
}

// Every call creates a new annotation, so a hidden and protected field carries two of them instead
// of one with two values.
void CBmsJavaCreate::AddDisplayAttr(int declaration, EJavaRt value)
{
    AddNameElement(Annotate(declaration, JRT_DISPLAY_ATTR), kValueElement, value);
}
