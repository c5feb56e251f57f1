// CCblOoCrVarDecl: COBOL data items become runtime fields and record classes.
#include "conversion/cobol/CblOoCrVarDecl.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoCrLiterals.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/cobol/CobolMemoryHandler.h"
#include "languages/cobol/CobolPicture.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangDataView.h"

#include <cstdio>
#include <string>

namespace {

using M = CCobolModel;
using H = CCobolMemoryHandler;

// The PICTURE analysis of the conversion: the period is the decimal point,
// the currency sign '$'.
constexpr int kDecimalPointMode = 1;
// GetFieldClassName and AnnotateStorage pass this and the mode above to the same picture analysis,
// so the field class and the storage annotations of an item rest on one reading of its PICTURE.
constexpr char kCurrencySign = '$';
// The data view counts the length of an item in digit bits, 8 per position.
constexpr int kBitsPerDigit = 8;
// Digit bits up to which a field is an int or a long: 8 and 18 digits when
// signed or packed, 4 and 9 when unsigned binary.
constexpr int kSignedIntBits = 64;
constexpr int kSignedLongBits = 144;
// Unsigned binary items reach the wider types earlier. Five digits are 40 bits: above 32, so an
// unsigned binary item is a Long, but below 64, so a signed one is still an Int.
constexpr int kUnsignedIntBits = 32;
constexpr int kUnsignedLongBits = 72;

// The annotation name is appended as it stands to form the import, so the closing dot has to stay
// part of this text.
constexpr const char kFileAnnotations[] = "nl.hollowbrook.annotations.File.";

// An index counts as binary. GetFieldClassName and AnnotateStorage both ask here, so a usage added
// to this list changes the field class and the storage annotation together.
bool IsBinaryUsage(int usage)
{
    return usage == H::TYPE_BINARY || usage == H::TYPE_COMP || usage == H::TYPE_COMP4 || usage == H::TYPE_COMP5 ||
           usage == H::TYPE_INDEX;
}

// COMP-6 belongs here for the choice of the field class. AnnotateStorage does not use this test,
// because COMP-6 has a storage annotation of its own there.
bool IsPackedUsage(int usage)
{
    return usage == H::TYPE_COMP3 || usage == H::TYPE_COMP6 || usage == H::TYPE_PACKED;
}

// "Int", "Long" or "BigInteger" for the digit bits and limits.
const char* IntegerTypeName(int bits, int intBits, int longBits)
{
    // Both limits are inclusive. With the signed limits 8 digits (64 bits) give Int, 9 digits (72)
    // give Long, 18 digits (144) still give Long and 19 digits (152) give BigInteger.
    if (bits <= intBits)
        return "Int";
    return bits <= longBits ? "Long" : "BigInteger";
}

} // namespace

// ============================================================================
// Names
// ============================================================================

int CCblOoCrVarDecl::GetSourceChild(int object, int symbol) const
{
    // The object ids of the data view are used in both models, so an item's id can be looked up
    // here directly. Clauses are read from the source because the target loses them during the
    // conversion, as it does the USAGE clauses in PrepareDeclarations.
    return GetSourceModel()->FindChildBySymbol(object, symbol);
}

CStdString CCblOoCrVarDecl::GetLiteralText(int literal) const
{
    // ALL before a figurative constant changes nothing: the constant fills
    // the item either way.
    const COoModel* pTarget = GetTargetModel();
    // The text of a literal sits in a child object, not in the literal itself. The first child
    // that is not the word ALL gives it; a literal without such a child gives an empty text. Code
    // that deletes the children of a literal must therefore read the text first.
    for (int child : pTarget->GetObjectConst(literal).GetSubObjects())
    {
        if (!HasSourceSymbol(child, M::SYM_ALL))
            return pTarget->GetValueText(child);
    }
    return CStdString();
}

// Builds the runtime class name from a prefix and a type name: a binary item of unsigned PICTURE
// 9(4) that occurs ten times becomes FieldArrayInt. A group gets an empty name, since its class is
// a record class (see GetRecordClassName). A usage that no branch knows leaves the type name empty
// and gives the bare prefix.
CStdString CCblOoCrVarDecl::GetFieldClassName(int carrier)
{
    const CLangDataCarrier& c = Carrier(carrier);
    // A table of one occurrence is a plain field. AddJnaInitializer draws the line between record
    // and array at the same place, so the two tests have to stay alike.
    const bool bArray = c.nArraySize > 1;
    CStdString type;
    if (c.IsGroup())
        return CStdString();
    CCobolPicture picture;
    const int pictureObject = GetSourceChild(c.idObj, M::SYM_PICTURE);
    // An item without a PICTURE, such as a COMP-1 item or an index, keeps the analysis object as
    // constructed; the usage then decides the class.
    if (pictureObject != -1)
        picture.Analyse(GetSourceModel()->GetValueText(pictureObject), kDecimalPointMode, kCurrencySign);
    const int usage = c.iType;
    if (IsBinaryUsage(usage))
    {
        // Decimals are tested before the size, so an item with a scale is a Decimal however few
        // digits it has.
        if (c.nDecimals > 0)
            type = "Decimal";
        else if (picture.bSign)
            type = IntegerTypeName(H::GetDigitBits(c), kSignedIntBits, kSignedLongBits);
        else
            type = IntegerTypeName(H::GetDigitBits(c), kUnsignedIntBits, kUnsignedLongBits);
    }
    else if (IsPackedUsage(usage))
        type = c.nDecimals > 0 ? "Decimal" : IntegerTypeName(c.nLengthLog, kSignedIntBits, kSignedLongBits);
    else if (usage == H::TYPE_COMP1)
        type = "Float";
    else if (usage == H::TYPE_COMP2)
        type = "Double";
    else if (usage == H::TYPE_POINTER)
        type = "Address";
    else if (usage == H::TYPE_FILE)
        type = "File";
    else if (usage == H::TYPE_DISPLAY || usage == -1)
    {
        // Display items take the class from the picture category. What is neither text nor edited
        // is taken as a number: its length in positions times 8 is held against the signed limits,
        // whether it has a sign or not. Thus 9(9) gives 72 bits and a Long, where 9(8) gives an
        // Int.
        const int category = picture.iCategory;
        if (category == CCobolPicture::CATEGORY_ALPHABETIC || category == CCobolPicture::CATEGORY_ALPHANUMERIC ||
            category == CCobolPicture::CATEGORY_ALPHANUMERIC_EDITED)
            type = "String";
        else if (category == CCobolPicture::CATEGORY_NUMERIC_EDITED)
            type = "Picture";
        else if (picture.nDecimals > 0)
            type = "Decimal";
        else
            type = IntegerTypeName(kBitsPerDigit * picture.nLength, kSignedIntBits, kSignedLongBits);
    }
    return bArray ? "FieldArray" + type : "Field" + type;
}

// ============================================================================
// The run
// ============================================================================

bool CCblOoCrVarDecl::Convert()
{
    // These tables hold object ids and class names of one run. They are emptied before the base
    // conversion starts, since ids left from another model would mark the wrong items and old
    // class names would force needless numbers on new ones.
    m_classNames.clear();
    m_indexNames.clear();
    m_indexes.clear();
    m_relocatable.clear();
    return CLegacyOoCrVarDecls::Convert();
}

void CCblOoCrVarDecl::FinishDeclarations()
{
    // The base goes first, because DeclareIndexNames recognises an index that has been declared by
    // its type and leaves it alone. In the other order it would declare such an index itself.
    CLegacyOoCrVarDecls::FinishDeclarations();
    DeclareIndexNames();
}

void CCblOoCrVarDecl::PrepareDeclarations()
{
    // Reshapes the target before the items are declared: first the USAGE clauses go, then the
    // items leave their sections for the class body, and last the index names leave their tables.
    // The external id of a target object is the id of its source object; -1 marks an object the
    // conversion added.
    COoModel* pTarget = GetTargetModel();
    // The USAGE clauses: the field class says it now (and the clause has the
    // symbol a declaration's type has).
    CStdArray<int> usages = pTarget->GetSymbolTable().GetUsers(OO_SYM_TYPE);
    // The loop runs over a copy of the user list, as deleting a clause changes the list in the
    // symbol table.
    for (int usage : usages)
    {
        // The USAGE clause of an item or a file is meant here, not the types that earlier steps
        // gave to objects of their own; those have no external id and stay.
        const int parent = pTarget->GetParent(usage);
        if (pTarget->GetExternalId(usage) != -1 &&
            (HasSourceSymbol(parent, M::SYM_VARIABLE) || HasSourceSymbol(parent, M::SYM_FILE)))
            pTarget->DeleteObject(usage);
    }
    // The level-01/77 items of the program's own source and the fields
    // that hold the program's copybook instances become members of the
    // program class; the records of the COMMUNICATION SECTION (the
    // vocabulary has no position for it: its symbol is found by name) are
    // items as those of the other sections are.
    CLangDataView& view = GetSourceLangModel()->GetDataView();
    // A marker for the loop below, not a symbol: it stands in the list for the section whose
    // symbol has to be looked up.
    constexpr int kCommunication = -1;
    for (int position : {static_cast<int>(M::SYM_SECTION_WORKING_STORAGE), static_cast<int>(M::SYM_SECTION_LINKAGE),
                         static_cast<int>(M::SYM_SECTION_FILE), kCommunication})
    {
        const int symbol =
            position == kCommunication
                ? pTarget->GetSymbolTable().FindSymbol(CStdString("section"), CStdString("communication"))
                : GetSymbolId(position);
        const CStdArray<int> sections = pTarget->GetSymbolTable().GetUsers(symbol);
        if (symbol == -1 || sections.IsEmpty())
            continue;
        // A copy again, since each move takes an item out of the section while the loop is
        // running.
        const CStdArray<int> items = pTarget->GetObjectConst(sections[0]).GetSubObjects();
        for (int item : items)
        {
            // Such a field has no source object and so no carrier in the data view. Without this
            // exception the next test would leave it behind in its section.
            const bool bHolder = pTarget->GetExternalId(item) == -1 && pTarget->IsDeclaration(item) &&
                                 pTarget->GetSymbolId(item) == OO_SYM_VARIABLE;
            // What the data view does not know as an item stays where it is, and keeps its section
            // from being deleted below.
            if (!bHolder && (pTarget->GetExternalId(item) == -1 || view.FindCarrier(item, -1) == -1))
                continue;
            if (position == M::SYM_SECTION_LINKAGE)
                MarkRelocatable(item);
            // Items are appended, so the class members follow the order of the list above (working
            // storage, linkage, file, communication) and, within a section, the order of the
            // source.
            pTarget->MoveObject(item, m_mainBody, -1);
        }
        if (pTarget->GetObjectConst(sections[0]).GetSubObjectCount() == 0)
            pTarget->DeleteObject(sections[0]);
    }
    // This has to follow the moves. MoveIndexNames climbs from an index to the ancestor that
    // stands directly under the class body; while the tables are still in their sections it would
    // find none and skip the indexes.
    MoveIndexNames();
}

void CCblOoCrVarDecl::MarkRelocatable(int item)
{
    // A LINKAGE item the caller does not pass has no storage of its own:
    // the program points it at storage (SET ADDRESS OF) before it uses it.
    COoModel* pTarget = GetTargetModel();
    // A reference to the item below a formal parameter shows that the caller passes it. One such
    // reference is enough to leave the item unmarked.
    const int formal = GetSymbolId(M::SYM_PARM_FORMAL);
    CStdArray<int> users;
    pTarget->GetDownlinks(item, users, true);
    for (int user : users)
    {
        if (pTarget->GetSymbolId(pTarget->GetParent(user)) == formal)
            return;
    }
    // An item that redefines another shares the storage of that one, so it is not marked either.
    if (pTarget->FindChildBySymbol(item, GetSymbolId(M::SYM_REDEFINES)) == -1)
    {
        pTarget->AddAnnotation(item, "Relocatable", -1);
        // AddJnaInitializer reads this set later, when it asks whether the item gets native
        // memory.
        m_relocatable.insert(item);
    }
}

void CCblOoCrVarDecl::MoveIndexNames()
{
    // An INDEXED BY name is an entry inside its table's OCCURS clause: it
    // becomes a field of its own before the level-01 item of the table.
    COoModel* pTarget = GetTargetModel();
    // Without this value in the vocabulary no table can have an index name, and there is nothing
    // to move.
    const int indexed = GetValueId(M::VAL_INDEXED);
    if (indexed == -1)
        return;
    CStdArray<int> properties = pTarget->GetValueTable().GetUsers(indexed);
    for (int property : properties)
    {
        // The property stands under the index, the index under the OCCURS clause and the clause
        // under the table. The table is read before the move, because afterwards the parent of the
        // index is the class body.
        const int index = pTarget->GetParent(property);
        const int table = pTarget->GetParent(pTarget->GetParent(index));
        if (!HasSourceSymbol(index, M::SYM_VARIABLE) || !pTarget->IsDeclaration(index) ||
            !HasSourceSymbol(pTarget->GetParent(index), M::SYM_EXPR_OCCURS))
            continue;
        // Climbs to the member of the class body that contains the table, however deep the table
        // is nested in it. An index whose table is not under the class body ends at -1 and is left
        // in place.
        int top = index;
        while (top != -1 && pTarget->GetParent(top) != m_mainBody)
            top = pTarget->GetParent(top);
        if (top == -1)
            continue;
        // A table with several index names is annotated with the first one. The others become
        // fields too, but are not named in the annotation.
        if (m_indexNames.count(table) == 0)
            m_indexNames[table] = index;
        // Each index goes directly before the level-01 item, which keeps their order: for INDEXED
        // BY I J the body reads I, J, table.
        pTarget->MoveObjectBefore(index, top);
        m_indexes.push_back(index);
    }
}

void CCblOoCrVarDecl::DeclareIndexNames()
{
    COoModel* pTarget = GetTargetModel();
    for (int index : m_indexes)
    {
        // One the data view holds as an item of its own is declared already.
        if (pTarget->FindChildBySymbol(index, OO_SYM_TYPE) != -1)
            continue;
        const CStdString name = Parm().GetVariableName(GetSourceName(index));
        // The name stands twice, as the value of the object and as the text of its name child, and
        // both have to change.
        SetValue(index, name);
        pTarget->SetValueText(pTarget->FindChildBySymbol(index, OO_SYM_NAME), name);
        pTarget->SetTypeByName(index, "FieldLong", -1, false);
        // The annotation counts digit positions while the constant is in digit bits, hence the
        // division.
        pTarget->AddIntLiteral(pTarget->AddAnnotation(index, Annotation("u_binary"), -1),
                               H::INDEX_DIGIT_BITS / kBitsPerDigit, -1);
        RemoveUnconvertedChildren(index);
    }
}

// Puts the changed names in m_names and leaves the source model as it is. A file CUST followed by
// a record Cust gives the record the name Cust1; a second record of the file is not looked at
// here.
void CCblOoCrVarDecl::RenameFileRecords()
{
    // A file's first record named like the file (case aside) gets a "1".
    const CTorvaModel* pSource = GetSourceModel();
    // The users of the symbol are references as well as declarations, and a file has its record as
    // next sibling just where it is declared. The test below sorts the references out.
    for (int fd : pSource->GetSymbolTable().GetUsers(M::SYM_FILE))
    {
        const int record = pSource->GetNextSibling(fd);
        if (!pSource->IsDeclaration(fd) || record == -1 || pSource->GetSymbolId(record) != M::SYM_VARIABLE)
            continue;
        if (GetSourceName(record).CompareNoCase(GetSourceName(fd)) == 0)
            m_names[record] = GetSourceName(record) + "1";
    }
}

// Finds names that would collide as Java members and numbers them. One table covers the level-01
// and level-77 items of the program; below each of them a table of its own is used, so equal names
// under two records do not meet.
void CCblOoCrVarDecl::ResolveNameClashes()
{
    // The file records come first, because this step sets m_names without looking at what is
    // there. Run later, it would overwrite a number given by RegisterName.
    RenameFileRecords();
    const CLangDataView& view = GetSourceLangModel()->GetDataView();
    const CTorvaModel* pSource = GetSourceModel();
    std::map<CStdString, int> program;
    // Carrier 0 is the root of the data view; its direct subitems are the top-level items.
    for (int top : view.GetCarrierConst(0).aidSubs)
    {
        const CLangDataCarrier& c = view.GetCarrierConst(top);
        RegisterName(program, c.idObj, 0);
        // DeclareItem puts the condition names directly after their item, so they become its
        // neighbours and compete for names in the same table and scope.
        if (!c.IsGroup())
            RegisterConditionNames(program, c.idObj, 0);
        std::map<CStdString, int> group;
        CStdArray<int> subtree;
        // The walk visits a group before its members and goes in source order, so of two equal
        // names the earlier one keeps its name. It includes the top item itself, which the loop
        // passes over because it is in the program table already.
        view.CollectCarriers(top, LANG_WALK_PRE, subtree, true);
        for (int carrier : subtree)
        {
            const CLangDataCarrier& sub = view.GetCarrierConst(carrier);
            if (carrier == top)
                continue;
            // The parent is part of the key, so names clash among the members of one group but not
            // across groups: X under B and X under C, both in record A, keep their names.
            const int scope = pSource->GetParent(sub.idObj);
            RegisterName(group, sub.idObj, scope);
            if (!sub.IsGroup())
                RegisterConditionNames(group, sub.idObj, scope);
        }
    }
}

void CCblOoCrVarDecl::RegisterConditionNames(std::map<CStdString, int>& table, int item, int scope)
{
    const CTorvaModel* pSource = GetSourceModel();
    // Condition names are taken from the source, where they are still children of their item.
    // References with the same symbol are left out.
    for (int child : pSource->GetObjectConst(item).GetSubObjects())
    {
        if (pSource->GetSymbolId(child) == M::SYM_SYMB_COND && pSource->IsDeclaration(child))
            RegisterName(table, child, scope);
    }
}

// The first object with a name keeps it. A later one gets the next free number, which goes into
// m_names; an object without a name takes no part.
void CCblOoCrVarDecl::RegisterName(std::map<CStdString, int>& table, int object, int scope)
{
    const CTorvaModel* pSource = GetSourceModel();
    if (!pSource->IsValidObjectId(object))
        return;
    const CStdString name = GetSourceName(object);
    if (name.IsEmpty())
        return;
    // The include node belongs to the key as well, so equal names that come from different
    // copybook inclusions are not held to clash.
    const int node = pSource->GetObjectConst(object).GetIncludeTreeNode();
    // Names are compared in the form they take in Java and without regard to case. Two COBOL names
    // that are spelled differently but give one Java name therefore count as equal.
    auto key = [&](const CStdString& text) {
        CStdString k = Parm().GetVariableName(text);
        k.MakeLower();
        return k + CStdString(("-" + std::to_string(node) + "-" + std::to_string(scope)).c_str());
    };
    const auto found = table.find(key(name));
    if (found == table.end())
    {
        table[key(name)] = 0;
        return;
    }
    CStdString taken;
    // The count is kept with the first name and goes on from there. A second AMT becomes AMT1 and
    // a third AMT2; if the program had declared an AMT1 before them, the second would become AMT2.
    do
        taken = name + CStdString(std::to_string(++found->second).c_str());
    while (table.count(key(taken)) != 0);
    // The new name is registered too. An item that really is called AMT1 and comes later then
    // meets it and becomes AMT11.
    table[key(taken)] = 0;
    m_names[object] = taken;
}

// ============================================================================
// Declarations
// ============================================================================

void CCblOoCrVarDecl::DeclareItem(int carrier, int body)
{
    COoModel* pTarget = GetTargetModel();
    const CLangDataCarrier& c = Carrier(carrier);
    const int item = c.idObj;
    const bool bFile = c.iType == H::TYPE_FILE;
    // The base class declares variables, so a file description is given that symbol before it is
    // handed on.
    if (bFile)
        SetSymbol(item, OO_SYM_VARIABLE);
    // A record the copybook rule renamed (one named like its copybook's
    // class) keeps that name, which the field holding it uses.
    if (m_names.count(item) == 0 && IsInsideInclude(item) && !pTarget->GetValueText(item).IsEmpty() &&
        pTarget->GetValueText(item) != GetSourceModel()->GetValueText(item))
        m_names[item] = pTarget->GetValueText(item);
    // "77 COPY X." with the item's name in the copybook: the copybook's
    // class took the name alone; it goes back to its item.
    const int identifier = pTarget->GetObjectConst(item).GetIdentifierId();
    if (pTarget->FindChildBySymbol(item, OO_SYM_NAME) == -1 && identifier > 0 && pTarget->IsValidObjectId(identifier) &&
        pTarget->GetObjectConst(identifier).IsUsed())
        pTarget->MoveObject(identifier, item, 0);
    // The name repairs above have to be done by now, since the declaration takes the name from
    // what they set.
    CLegacyOoCrVarDecls::DeclareItem(carrier, body);
    // The base may drop an item altogether. Nothing may be hung on it then.
    if (!pTarget->GetObjectConst(item).IsUsed())
        return;
    // The condition names stand after their item.
    CStdArray<int> conditions;
    pTarget->FindChildrenBySymbol(item, GetSymbolId(M::SYM_SYMB_COND), conditions, true);
    AddJnaInitializer(carrier);
    // Moves on with each condition. If every condition were put directly after the item, their
    // order would be reversed.
    int after = item;
    for (int condition : conditions)
    {
        pTarget->MoveObjectAfter(condition, after);
        ConvertConditionName(condition, item);
        after = condition;
    }
}

// Gives an item chosen by the conversion parameters an initialiser made of two chained calls: the
// first asks the JNA module for automatic native memory, the second creates the record or field in
// it from its class literal. Items that have no type or source object, or have an initialiser
// already, are left alone.
void CCblOoCrVarDecl::AddJnaInitializer(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const CLangDataCarrier& c = Carrier(carrier);
    const int item = c.idObj;
    const int source = pTarget->GetExternalId(item);
    const int type = pTarget->GetTypeObject(item);
    // An item a statement initialises gets the native memory there.
    if (source == -1 || !pSource->IsValidObjectId(source) || type == -1 ||
        pTarget->FindChildBySymbol(item, OO_SYM_EXPR_INIT) != -1 || m_initialised.count(item) != 0)
        return;
    // The scope of a program's item is the program that holds it (a nested
    // one for its own items); an item of a copybook is listed without one.
    const int program = pSource->FindAncestorBySymbol(source, M::SYM_PROGRAM);
    const CStdString scope = program == -1 ? CStdString() : pSource->GetValueText(program);
    // The parameters decide by include node, program, item name and whether the item is
    // relocatable. The names are those of the source, not the Java names.
    if (!Parm().IsJnaItem(pSource->GetIncludeTreeNode(source), scope, pSource->GetValueText(source),
                          m_relocatable.count(item) != 0))
        return;
    // The class literal names the raw class (FieldArrayRecord of
    // FieldArrayRecord<Rec>).
    CStdString typeName = pTarget->GetValueText(pTarget->GetFirstChild(type));
    const int generic = typeName.Find('<');
    if (generic >= 0)
        typeName = typeName.Left(generic);
    if (typeName.IsEmpty())
        return;
    // A group that occurs is held in an array class and not in its record class, so it takes the
    // field factory like an elementary item.
    const bool bRecord = c.IsGroup() && c.nArraySize <= 1;
    const int init = pTarget->CreateDefinition(item, OO_SYM_EXPR_INIT);
    const int jna = pTarget->AddCall(init, JavaRt(JRT_MODULE_JNA), -1);
    pTarget->CreateReference(pTarget->CreateDefinition(jna, pTarget->GetArgumentSymbol()), JavaRt(JRT_NATIVE_AUTOMATIC),
                             OO_SYM_VARIABLE);
    // Appended to the first call, so it is invoked on the result of that call and not on its own.
    const int factory =
        pTarget->AppendMethodCall(jna, JavaRt(bRecord ? JRT_NATIVE_MEMORY_NEW_RECORD : JRT_NATIVE_MEMORY_NEW_FIELD));
    pTarget->AddAccess(pTarget->CreateDefinition(factory, pTarget->GetArgumentSymbol()), typeName, "class", -1,
                       OO_SYM_CLASS, OO_SYM_CLASS);
}

CStdString CCblOoCrVarDecl::GetRecordClassName(int object)
{
    COoModel* pTarget = GetTargetModel();
    // Makes the class name of a group unique within its scope and remembers it, so the result
    // depends on the order of the calls and a second call for the same group gives another name.
    CStdString name = Parm().GetClassName(GetSourceName(object));
    // A nested class cannot be named like a class that encloses it, nor
    // like another one of the program.
    if (name.CompareNoCase(pTarget->GetValueText(GetMainClass())) == 0)
        name = "Sub_" + name;
    // Each copybook class is a scope of names of its own.
    const int include = GetSymbolId(LEGACY_SYM_INCLUDE);
    // Groups outside a copybook share the scope -1. Their keys look like "-1/rec", those inside a
    // copybook begin with the id of the include object.
    const CStdString scope(std::to_string(include == -1 ? -1 : pTarget->FindAncestorBySymbol(object, include)).c_str());
    CStdString unique = name;
    // Three groups named Rec in one scope become Rec, Rec1 and Rec2. The comparison is made on a
    // lower-case copy, so Rec and REC clash while the returned name keeps its own case.
    for (int n = 1; m_classNames.count(scope + "/" + CStdString(unique).MakeLower()) != 0; ++n)
        unique = name + CStdString(std::to_string(n).c_str());
    m_classNames.insert(scope + "/" + CStdString(unique).MakeLower());
    return unique;
}

// ============================================================================
// Annotations
// ============================================================================

void CCblOoCrVarDecl::AnnotateStorage(int carrier)
{
    // Turns the picture, usage and sign of an item into annotations and ends with its VALUE
    // clause. A file description has no storage of this kind and goes to AnnotateFile instead.
    COoModel* pTarget = GetTargetModel();
    const CLangDataCarrier& c = Carrier(carrier);
    const int item = c.idObj;
    if (c.iType == H::TYPE_FILE)
    {
        AnnotateFile(carrier);
        return;
    }
    CCobolPicture picture;
    const int pictureObject = GetSourceChild(item, M::SYM_PICTURE);
    if (pictureObject != -1)
        picture.Analyse(GetSourceModel()->GetValueText(pictureObject), kDecimalPointMode, kCurrencySign);
    // Stays null where no length is to be written, as for COMP-1, COMP-2, pointers and edited
    // items, whose picture text is written instead.
    const char* storage = nullptr;
    if (IsBinaryUsage(c.iType))
        storage = picture.bSign ? "binary" : "u_binary";
    else if (c.iType == H::TYPE_COMP3 || c.iType == H::TYPE_PACKED)
        storage = picture.bSign ? "packed" : "u_packed";
    else if (c.iType == H::TYPE_COMP6)
        storage = "comp6";
    else if (c.iType == H::TYPE_DISPLAY || c.iType == -1)
    {
        const int category = picture.iCategory;
        if (category == CCobolPicture::CATEGORY_ALPHABETIC || category == CCobolPicture::CATEGORY_NUMERIC_EDITED ||
            category == CCobolPicture::CATEGORY_ALPHANUMERIC_EDITED)
        {
            // The picture text itself is kept for alphabetic and edited items. An alphabetic item
            // gets its length in addition.
            const int annotation = pTarget->AddAnnotation(item, Annotation("picture"), -1);
            pTarget->AddStringLiteral(annotation, picture.strText, -1);
            storage = category == CCobolPicture::CATEGORY_ALPHABETIC ? "length" : nullptr;
        }
        else if (category == CCobolPicture::CATEGORY_NUMERIC)
            storage = picture.bSign ? "zoned" : "u_zoned";
        else
            storage = "length";
    }
    // Converts digit bits back to positions: S9(5)V99 in COMP-3 has 7 digits, 56 bits, and gets a
    // packed annotation of 7, followed by a scale of 2 from the next step.
    if (storage != nullptr)
        pTarget->AddIntLiteral(pTarget->AddAnnotation(item, Annotation(storage), -1),
                               H::GetDigitBits(c) / kBitsPerDigit, -1);
    if (c.nDecimals > 0)
        pTarget->AddIntLiteral(pTarget->AddAnnotation(item, Annotation("scale"), -1), c.nDecimals, -1);
    const int sign = GetSourceChild(item, M::SYM_SIGN);
    if (sign != -1)
    {
        const CTorvaModel* pSource = GetSourceModel();
        bool bLeading = false;
        bool bSeparate = false;
        int position = -1; // the value id of LEADING or TRAILING
        // The words of the clause are collected as flags, so their order and filler words do not
        // matter. LEADING SEPARATE gives sign_leading_separate; TRAILING alone gives
        // sign_trailing.
        for (int word : pSource->GetObjectConst(sign).GetSubObjects())
        {
            const CStdString text = pSource->GetValueText(word);
            if (text.CompareNoCase("LEADING") == 0 || text.CompareNoCase("TRAILING") == 0)
                position = pSource->GetValueId(word);
            bLeading = bLeading || text.CompareNoCase("LEADING") == 0;
            bSeparate = bSeparate || text.CompareNoCase("SEPARATE") == 0;
        }
        // Any position but LEADING is taken as TRAILING, and told.
        if (!bLeading)
            CStdRunTimeInfo::Current().Notify("pos = %d", position);
        const char* key = bLeading ? (bSeparate ? "sign_leading_separate" : "sign_leading")
                                   : (bSeparate ? "sign_trailing_separate" : "sign_trailing");
        pTarget->AddAnnotation(item, Annotation(key), -1);
    }
    AnnotateValue(carrier);
}

void CCblOoCrVarDecl::AnnotateValue(int carrier)
{
    // Moves the VALUE clause into an annotation whose name depends on the kind of literal and, for
    // numbers with decimals, on the type of the field. The initialiser is deleted at the end, so
    // what the annotation needs must have left it by then.
    COoModel* pTarget = GetTargetModel();
    const int item = Carrier(carrier).idObj;
    const int init = pTarget->FindChildBySymbol(item, OO_SYM_EXPR_INIT);
    int value = pTarget->GetFirstChild(init);
    if (value == -1)
        return;
    // ALL 'x': the literal repeated.
    bool bAll = false;
    if (HasSourceSymbol(value, M::SYM_LIT_CONSTANT) && pTarget->FindChildBySymbol(value, GetSymbolId(M::SYM_ALL)) != -1)
    {
        // ALL before a figurative constant has no string child, so it goes on unchanged to the
        // branch for constants below.
        const int literal = pTarget->FindChildBySymbol(value, GetSymbolId(M::SYM_LIT_STRING));
        if (literal != -1)
        {
            // The literal is a child of the object deleted next and would go with it if it were
            // not moved out first.
            pTarget->MoveObjectBefore(literal, value);
            pTarget->DeleteObject(value);
            value = literal;
            bAll = true;
        }
    }
    // For a table the type of one element counts, so the array flag is masked out before the
    // comparisons below.
    const int itemType = Parm().GetTypeEvaluator().GetCarrierType(carrier) & ~EXPR_TYPE_ARRAY;
    // A minus sign is an object of its own around the literal. The literal inside is examined, but
    // the whole value is moved, so that the sign gets into the annotation.
    const bool bNegative = pTarget->GetSymbolId(value) == OO_SYM_EXPR_NEGATIVE;
    const int literal = bNegative ? pTarget->GetFirstChild(value) : value;
    const CStdString text = GetLiteralText(literal);
    CStdString name = ValueAnnotation("str");
    bool bArgument = true;
    if (HasSourceSymbol(literal, M::SYM_LIT_CONSTANT))
    {
        // HIGH-VALUE, LOW-VALUE, NULL and QUOTE have annotations that say everything and take no
        // argument. Others, such as SPACES and ZEROS, come back as "str" and are passed on by
        // name.
        name = GetFigurativeAnnotation(literal);
        bArgument = name == ValueAnnotation("str");
        if (bArgument)
        {
            // The runtime's constant of the same name.
            SetSymbol(literal, OO_SYM_LITERAL_CONSTANT);
            pTarget->SetObjectKind(literal, TORVA_KIND_VALUE, TORVA_SUB_VALUE);
            pTarget->SetValueText(literal, CStdString(text).MakeUpper());
            DeleteChildren(literal);
        }
    }
    else if (HasSourceSymbol(literal, M::SYM_LIT_INTEGER))
    {
        CStdString digits = text;
        // Only significant digits count for the size: 0000000012 is trimmed to 12 and stays an
        // int, and zero is trimmed to an empty text, also an int. Nine digits fit an int whatever
        // they are; from ten on the long annotation is used.
        digits.TrimLeft("+-0");
        name = ValueAnnotation(digits.GetLength() < 10 ? "int" : "long");
    }
    else if (HasSourceSymbol(literal, M::SYM_LIT_REAL))
    {
        // The number written as the field takes it: exact for a decimal
        // field, its whole part for an integer one.
        if (itemType == EXPR_TYPE_DECIMAL)
        {
            // The rewrite gives back a new object, which has to replace the old id because it is
            // the one moved into the annotation below.
            value = RewriteAsStringLiteral(value);
            name = ValueAnnotation("str");
        }
        else if (itemType == EXPR_TYPE_INT || itemType == EXPR_TYPE_LONG)
        {
            value = RewriteAsIntLiteral(value);
            name = ValueAnnotation(itemType == EXPR_TYPE_LONG ? "long" : "int");
        }
        else
            name = ValueAnnotation("double");
    }
    else if (HasSourceSymbol(literal, M::SYM_LIT_STRING))
        name = ValueAnnotation(IsHexLiteral(literal) ? "hex" : bAll ? "repeat" : "str");
    else if (pTarget->GetSymbolId(literal) == OO_SYM_VARIABLE || pTarget->GetSymbolId(literal) == OO_SYM_OP_ACCESS)
        name = ValueAnnotation("get");
    const int annotation = pTarget->AddAnnotation(item, name, -1);
    // Has to come before the initialiser is deleted, since the value is still a child of it. For
    // an annotation without argument the literal is deleted along with the initialiser.
    if (bArgument)
        pTarget->MoveObject(value, annotation, -1);
    pTarget->DeleteObject(init);
}

CStdString CCblOoCrVarDecl::GetFigurativeAnnotation(int value)
{
    // Tests for the beginning of the word, so singular and plural forms are both met: HIGH-VALUE
    // and HIGH-VALUES give "high". The result "str" tells the callers that the constant itself
    // must be given as argument.
    const CStdString upper = GetLiteralText(value).MakeUpper();
    const char* key = upper.StartsWith("HIGH-VALUE")  ? "high"
                      : upper.StartsWith("LOW-VALUE") ? "low"
                      : upper.StartsWith("NULL")      ? "null"
                      : upper.StartsWith("QUOTE")     ? "quote"
                                                      : "str";
    return ValueAnnotation(key);
}

void CCblOoCrVarDecl::AnnotateCount(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const CLangDataCarrier& c = Carrier(carrier);
    pTarget->AddIntLiteral(pTarget->AddAnnotation(c.idObj, "Count", -1), c.nArraySize, -1);
}

void CCblOoCrVarDecl::AnnotateRedefines(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const int item = Carrier(carrier).idObj;
    const int redefines = pTarget->FindChildBySymbol(item, GetSymbolId(M::SYM_REDEFINES));
    const int redefined = pTarget->GetFirstChild(redefines);
    // Both the name in the clause and the redefined item in the data view are required; if either
    // is missing, no annotation is made.
    if (redefined == -1 || Carrier(carrier).idRedef == -1)
        return;
    const int annotation = pTarget->AddAnnotation(item, Annotation("redefine"), -1);
    // The reference is moved and not written anew, so the annotation holds the object that stood
    // in the clause.
    pTarget->MoveObject(redefined, annotation, -1);
}

void CCblOoCrVarDecl::AnnotateAttributes(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const int item = Carrier(carrier).idObj;
    if (GetSourceChild(item, M::SYM_EXTERNAL) != -1)
        pTarget->AddAnnotation(item, "External", -1);
    if (GetSourceChild(item, M::SYM_GLOBAL) != -1)
        pTarget->AddAnnotation(item, "Global", -1);
    // The table was filled by MoveIndexNames, so that has to run first. The name is formed as in
    // DeclareIndexNames, which makes the string equal to the name of the index field.
    const auto index = m_indexNames.find(item);
    if (index != m_indexNames.end())
        pTarget->AddStringLiteral(pTarget->AddAnnotation(item, "Indexed", -1),
                                  Parm().GetVariableName(GetSourceName(index->second)), -1);
    const int buffer = CommunicationBuffer(item);
    if (buffer != -1)
    {
        const int annotation = pTarget->AddAnnotation(item, Annotation("redefine"), -1);
        // The link ties the new reference to the buffer item, so the two are connected by more
        // than the same text.
        pTarget->LinkObject(
            pTarget->CreateReference(annotation, Parm().GetVariableName(GetSourceName(buffer)), OO_SYM_VARIABLE),
            buffer);
    }
}

// Gives the record that a communication item shares its storage with, or -1 if it has none. Both
// symbols are looked up by name; without them, or for an item that is not directly in that
// section, the answer is -1.
int CCblOoCrVarDecl::CommunicationBuffer(int item) const
{
    const CTorvaModel* pSource = GetSourceModel();
    const int source = GetTargetModel()->GetExternalId(item);
    const CTorvaSymbolTable& table = pSource->GetSymbolTable();
    const int section = table.FindSymbol(CStdString("section"), CStdString("communication"));
    const int cd = table.FindSymbol(CStdString("cd"), CStdString());
    if (source == -1 || section == -1 || cd == -1 || pSource->GetSymbolId(pSource->GetParent(source)) != section)
        return -1;
    int entry = -1;
    // Goes back to the nearest description entry. For the entry followed by R1, R2 and R3, the
    // search from R3 passes R2 and R1 and stops at the entry.
    for (int s = pSource->GetPreviousSibling(source); s != -1 && entry == -1; s = pSource->GetPreviousSibling(s))
    {
        if (pSource->GetSymbolId(s) == cd)
            entry = s;
    }
    // The first record after the entry is the buffer. For R2 and R3 that is R1; R1 finds itself,
    // and the next line turns this into -1 so that it does not redefine itself.
    const int buffer = entry == -1 ? -1 : pSource->GetNextSibling(entry);
    return buffer == source || buffer == -1 || pSource->GetSymbolId(buffer) != M::SYM_VARIABLE ? -1 : buffer;
}

// ============================================================================
// File descriptions
// ============================================================================

void CCblOoCrVarDecl::AnnotateFile(int carrier)
{
    // Gathers what COBOL spreads over the SELECT statement, the FD and the records after it into
    // annotations on the file field. The sibling order is read from the source, where the items
    // have not been moved.
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const int fd = Carrier(carrier).idObj;
    int select = -1;
    CStdArray<int> downlinks;
    pSource->GetDownlinks(fd, downlinks, true);
    for (int link : downlinks)
    {
        // The file name in the SELECT statement is a reference to the FD, so the statement is
        // found from the references. The first one counts.
        if (select == -1 && pSource->GetSymbolId(pSource->GetParent(link)) == M::SYM_STAT_SELECT)
            select = pSource->GetParent(link);
    }
    // The records follow the FD as its siblings; the first is the buffer.
    const int buffer = pSource->GetNextSibling(fd);
    CStdString assign = pSource->GetValueText(pSource->FindChildBySymbol(select, M::SYM_LOG_FILE));
    bool bEntrySequenced = false;
    if (assign.StartsWith("'") || assign.StartsWith("\""))
    {
        // A literal names the file itself, as written: its characters, no
        // prefix taken off.
        assign = CLegacyOoCrLiterals::DecodeString(assign);
    }
    else
    {
        // The device prefix is taken off before the AS- test, so both can apply: DISK-AS-CUST
        // becomes AS-CUST and then CUST, with the entry-sequenced mark set. The numbers in Mid are
        // the lengths of the prefixes.
        if (assign.StartsWith("DATABASE-"))
            assign = assign.Mid(9);
        else if (assign.StartsWith("DISK-"))
            assign = assign.Mid(5);
        if (assign.StartsWith("AS-"))
        {
            assign = assign.Mid(3);
            bEntrySequenced = true;
        }
    }
    pTarget->AddStringLiteral(pTarget->AddAnnotation(fd, Annotation("file"), -1), assign, -1);
    const CStdString organization = pSource->GetValueText(pSource->FindChildBySymbol(select, M::SYM_ORGANIZATION));
    const CStdString access = pSource->GetValueText(pSource->FindChildBySymbol(select, M::SYM_ACCESS_MODE));
    CStdArray<CStdString> added;
    // The access mode is looked at for indexed files alone. The entry-sequenced mark of the
    // assignment name comes last and has an effect only if the organization is neither indexed nor
    // line sequential.
    if (organization.CompareNoCase("indexed") == 0)
    {
        added.Add(Annotation("org_indexed"));
        if (access.CompareNoCase("dynamic") == 0)
            added.Add(Annotation("access_dynamic"));
        else if (access.CompareNoCase("random") == 0)
            added.Add(Annotation("access_indexed"));
        else if (access.CompareNoCase("sequential") == 0)
            added.Add(Annotation("access_sequential"));
    }
    else if (organization == "line-sequential")
        added.Add(Annotation("org_line_sequential"));
    else if (bEntrySequenced)
        added.Add(Annotation("org_entry_sequenced"));
    // These annotations are nested in the File annotation and need an import each; the list lets
    // both be done in one place.
    for (const CStdString& annotation : added)
    {
        pTarget->AddAnnotation(fd, annotation, -1);
        AddImport(kFileAnnotations + annotation);
    }
    const int status = pSource->GetFirstChild(pSource->FindChildBySymbol(select, M::SYM_FILE_STATUS));
    if (status != -1)
    {
        const int annotation = pTarget->AddAnnotation(fd, Annotation("file_status"), -1);
        const int reference = pTarget->CreateReference(
            annotation, Parm().GetVariableName(pSource->GetValueText(status)), OO_SYM_VARIABLE);
        // The reference is created in the target but its link is read from the source, which works
        // because both models use the same ids.
        pTarget->LinkObject(reference, pSource->GetLinkedObject(status));
    }
    if (buffer == -1 || pSource->GetSymbolId(buffer) != M::SYM_VARIABLE)
        return;
    const CStdString bufferName = Parm().GetVariableName(GetSourceName(buffer));
    pTarget->AddStringLiteral(pTarget->AddAnnotation(fd, "Buffer", -1), bufferName, -1);
    // The records of a file share one buffer. For an FD followed by records A, B and C, A is named
    // as the buffer, and B and C redefine it. The walk ends at the first sibling that is not an
    // item, such as the next FD.
    for (int record = pSource->GetNextSibling(buffer); record != -1 && pSource->GetSymbolId(record) == M::SYM_VARIABLE;
         record = pSource->GetNextSibling(record))
    {
        const int annotation = pTarget->AddAnnotation(record, Annotation("redefine"), -1);
        pTarget->LinkObject(pTarget->CreateReference(annotation, bufferName, OO_SYM_VARIABLE), buffer);
    }
}

// ============================================================================
// Level-88 condition names
// ============================================================================

void CCblOoCrVarDecl::ConvertConditionName(int condition, int item)
{
    COoModel* pTarget = GetTargetModel();
    // A level-88 name becomes a public field of the condition class that knows its item by name.
    // It is called after the item was declared, because the name of the item is read from the
    // target.
    SetSymbol(condition, OO_SYM_VARIABLE);
    CStdArray<int> downlinks;
    pTarget->GetDownlinks(condition, downlinks, true);
    for (int link : downlinks)
    {
        // The uses of the condition have to get the symbol of a variable too, or they would no
        // longer match their declaration.
        if (pTarget->GetObjectConst(link).IsNormalReference())
            SetSymbol(link, OO_SYM_VARIABLE);
    }
    const CStdString name = Parm().GetVariableName(GetSourceName(condition));
    SetValue(condition, name);
    pTarget->SetValueText(pTarget->FindChildBySymbol(condition, OO_SYM_NAME), name);
    pTarget->SetTypeByName(condition, Parm().GetClassName("field_condition"), -1, false);
    pTarget->CreateValueById(condition, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    const int group = pTarget->AddAnnotation(condition, Annotation("group"), -1);
    pTarget->AddStringLiteral(group, pTarget->GetValueText(item), -1);
    // Has to come before the clean-up below, as it takes the values out of the initialiser and
    // into annotations.
    AnnotateConditionValues(condition, item);
    RemoveUnconvertedChildren(condition);
}

bool CCblOoCrVarDecl::IsRange(int value) const
{
    return HasSourceSymbol(value, M::SYM_EXPR_INTERVAL) || HasSourceSymbol(value, M::SYM_THROUGH);
}

bool CCblOoCrVarDecl::IsHexLiteral(int literal) const
{
    if (!HasSourceSymbol(literal, M::SYM_LIT_STRING))
        return false;
    const CStdString text = GetLiteralText(literal);
    // The shortest form is X'', three characters with nothing between the quotes; the length test
    // also guards the two index accesses.
    return text.GetLength() >= 3 && (text[0] == 'X' || text[0] == 'x') && (text[1] == '\'' || text[1] == '"');
}

void CCblOoCrVarDecl::AnnotateConditionValues(int condition, int item)
{
    // First tries to put values of one kind together in an array annotation, then gives each value
    // that is left an annotation of its own. The initialiser goes at the end, when the values have
    // been moved or replaced.
    COoModel* pTarget = GetTargetModel();
    const int init = pTarget->FindChildBySymbol(condition, OO_SYM_EXPR_INIT);
    if (init == -1)
        return;
    // Several strings, else several hexadecimal strings, else several
    // integers go into one array annotation.
    CStdArray<int> texts;
    CStdArray<int> strings;
    CStdArray<int> hexes;
    CStdArray<int> integers;
    pTarget->FindChildrenBySymbol(init, GetSymbolId(M::SYM_LIT_STRING), texts, true);
    pTarget->FindChildrenBySymbol(init, GetSymbolId(M::SYM_LIT_INTEGER), integers, true);
    // A hexadecimal literal has the same symbol as a string, so the two are told apart by their
    // text.
    for (int text : texts)
        (IsHexLiteral(text) ? hexes : strings).Add(text);
    // The order is the priority, and the loop ends at the first list with two or more values. For
    // 'A' 'B' X'00' the strings go into one array with a count of 2, and the hexadecimal value is
    // left for the second loop.
    const struct
    {
        const CStdArray<int>& values;
        const char* key;
        bool bText;
    } lists[] = {{strings, "strs", true}, {hexes, "hexs", true}, {integers, "ints", false}};
    for (const auto& list : lists)
    {
        if (list.values.GetSize() < 2)
            continue;
        // Texts of one length: the item's.
        for (int annotation : pTarget->GetObjectConst(item).GetSubObjects())
        {
            // The name of an annotation lies two levels below it. The copy goes to the condition,
            // so the list of the item that the loop runs over does not change.
            if (list.bText && pTarget->GetSymbolId(annotation) == OO_SYM_ANNOTATION &&
                pTarget->GetValueText(pTarget->GetFirstChild(pTarget->GetFirstChild(annotation))) == "Length")
                pTarget->CopyObject(condition, annotation, -1, true, false);
        }
        pTarget->AddIntLiteral(pTarget->AddAnnotation(condition, "Count", -1), list.values.GetSize(), -1);
        const int annotation = pTarget->AddAnnotation(condition, ValueAnnotation(list.key), -1);
        for (int value : list.values)
            pTarget->MoveObject(value, annotation, -1);
        break;
    }
    // Read after the array was filled, so values moved there do not turn up a second time. It is a
    // copy because the loop moves and deletes these children.
    const CStdArray<int> rest = pTarget->GetObjectConst(init).GetSubObjects();
    for (int value : rest)
    {
        // The order of the tests that follow matters. A negative number with decimals must be
        // recognised before the integer test, which accepts whatever has a minus sign.
        CStdString name = ValueAnnotation("str");
        // ALL 'AB': the literal repeated over the item.
        const int repeated = HasSourceSymbol(value, M::SYM_LIT_CONSTANT) &&
                                     pTarget->FindChildBySymbol(value, GetSymbolId(M::SYM_ALL)) != -1
                                 ? pTarget->FindChildBySymbol(value, GetSymbolId(M::SYM_LIT_STRING))
                                 : -1;
        if (repeated != -1)
        {
            pTarget->MoveObjectBefore(repeated, value);
            pTarget->DeleteObject(value);
            value = repeated;
            name = ValueAnnotation("repeat");
        }
        else if (const bool bNegative = pTarget->GetSymbolId(value) == OO_SYM_EXPR_NEGATIVE;
                 HasSourceSymbol(bNegative ? pTarget->GetFirstChild(value) : value, M::SYM_LIT_REAL))
        {
            // A number with decimals: its text, which the runtime reads as
            // the item's value.
            CStdString number = GetLiteralText(bNegative ? pTarget->GetFirstChild(value) : value);
            // Brings the number into the form with a period and no plus sign: +12,5 becomes 12.5.
            // A minus sign is not part of this text and is put in front when the new literal is
            // made.
            number.Replace(',', '.');
            number.TrimLeft('+');
            const int rewritten = pTarget->CreateValue(init, (bNegative ? CStdString("-") : CStdString()) + number,
                                                       OO_SYM_LITERAL_STRING);
            pTarget->MoveObjectBefore(rewritten, value);
            pTarget->DeleteObject(value);
            value = rewritten;
        }
        else if (HasSourceSymbol(value, M::SYM_LIT_INTEGER) || pTarget->GetSymbolId(value) == OO_SYM_EXPR_NEGATIVE)
            name = ValueAnnotation("int");
        else if (IsHexLiteral(value))
            name = ValueAnnotation("hex");
        else if (IsRange(value))
        {
            // The lower bound decides for both: 'A' THRU 'F' gives the string form, 1 THRU 9 the
            // integer form.
            const bool bString = HasSourceSymbol(pTarget->GetFirstChild(value), M::SYM_LIT_STRING);
            name = Annotation("through") + "." + Annotation(bString ? "str" : "int");
        }
        else if (HasSourceSymbol(value, M::SYM_LIT_CONSTANT))
        {
            // The text has to be taken before the children are deleted further down, since it is
            // read from one of them.
            const CStdString upper = GetLiteralText(value).MakeUpper();
            name = GetFigurativeAnnotation(value);
            if (name != ValueAnnotation("str"))
            {
                // The annotation says it all, so there is no argument to move; the loop goes on
                // before the common step below would add a second annotation.
                pTarget->AddAnnotation(condition, name, -1);
                pTarget->DeleteObject(value);
                continue;
            }
            SetSymbol(value, OO_SYM_LITERAL_CONSTANT);
            pTarget->SetObjectKind(value, TORVA_KIND_VALUE, TORVA_SUB_VALUE);
            pTarget->SetValueText(value, upper);
            DeleteChildren(value);
        }
        const int annotation = pTarget->AddAnnotation(condition, name, -1);
        pTarget->MoveObject(value, annotation, -1);
        if (!IsRange(value))
            continue;
        // Through.Int(from = 1, to = 9)
        const CStdArray<int> bounds = pTarget->GetObjectConst(value).GetSubObjects();
        // The bounds were listed before the range object is dissolved. They then stand directly
        // under the annotation, where each is wrapped in an assignment with its parameter name in
        // front.
        pTarget->DeleteObjectKeepChildren(value);
        for (int i = 0; i < bounds.GetSize(); ++i)
        {
            const int assign = pTarget->InsertParent(bounds[i], OO_SYM_EXPR_ASSIGN);
            pTarget->CreateReference(assign, i == 0 ? "from" : i == 1 ? "to" : "", OO_SYM_VARIABLE, -1, 0);
        }
    }
    // Last, because until here the initialiser still holds values that have not been moved.
    pTarget->DeleteObject(init);
}
