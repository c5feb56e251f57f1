// CLegacyOoCrVarDecls: data items become fields and record classes.
#include "conversion/legacy_oo/LegacyOoCrVarDecls.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoLibrary.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangDataView.h"
#include "model/lang/LangModel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// ============================================================================
// Names
// ============================================================================

CStdString CLegacyOoCrVarDecls::Annotation(const char* key) const
{
    return Parm().GetInterfaceName(key, false);
}

CStdString CLegacyOoCrVarDecls::ValueAnnotation(const char* key) const
{
    return Annotation("val") + "." + Annotation(key);
}

const CLangDataCarrier& CLegacyOoCrVarDecls::Carrier(int carrier) const
{
    return GetSourceLangModel()->GetDataView().GetCarrierConst(carrier);
}

CStdString CLegacyOoCrVarDecls::GetSourceName(int object) const
{
    const auto found = m_names.find(object);
    return found != m_names.end() ? found->second : GetSourceModel()->GetValueText(object);
}

CStdString CLegacyOoCrVarDecls::GetLiteralText(int literal) const
{
    const COoModel* pTarget = GetTargetModel();
    const int child = pTarget->GetObjectConst(literal).GetSubObjectCount() > 0
                          ? pTarget->GetChild(literal, pTarget->GetChildCount(literal) - 1)
                          : -1;
    return pTarget->GetValueText(child == -1 ? literal : child);
}

void CLegacyOoCrVarDecls::DeleteChildren(int object)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> children = pTarget->GetObjectConst(object).GetSubObjects();
    for (int child : children)
        pTarget->DeleteObject(child);
}

CStdString CLegacyOoCrVarDecls::GetFieldClassName(int /*carrier*/)
{
    return "FieldString";
}

CStdString CLegacyOoCrVarDecls::GetRecordClassName(int object)
{
    return Parm().GetClassName(GetSourceName(object));
}

CStdString CLegacyOoCrVarDecls::GetFigurativeAnnotation(int /*value*/)
{
    return ValueAnnotation("str");
}

// ============================================================================
// The run
// ============================================================================

bool CLegacyOoCrVarDecls::Convert()
{
    m_recordClasses.clear();
    m_names.clear();
    m_initialised.clear();
    m_declared.clear();
    m_mainBody = GetMainClassBody();
    CLangModel* pSource = GetSourceLangModel();
    m_transparent = pSource == nullptr ? -1 : pSource->GetValueTable().FindValue("transparent");
    if (GetTargetModel() == nullptr || pSource == nullptr || m_mainBody == -1 || pSource->GetDataView().IsEmpty())
        return true;
    PrepareDeclarations();
    NumberFillers();
    ResolveNameClashes();
    DeclareTopLevelItems();
    FinishDeclarations();
    return true;
}

void CLegacyOoCrVarDecls::NumberFillers()
{
    const CLangDataView& view = GetSourceLangModel()->GetDataView();
    CLegacyOoLibrary& library = Parm().GetLibrary();
    int topFillers = 0;
    for (int top : view.GetCarrierConst(0).aidSubs)
    {
        CStdArray<int> subtree;
        view.CollectCarriers(top, LANG_WALK_PRE, subtree, true);
        int counter = 1;
        for (int carrier : subtree)
        {
            const int object = view.GetCarrierConst(carrier).idObj;
            if (!library.IsFiller(object))
                continue;
            char name[32];
            if (carrier == top)
                std::snprintf(name, sizeof(name), "TOP_FILLER%d", ++topFillers);
            else
                std::snprintf(name, sizeof(name), "FILLER%d", counter++);
            m_names[object] = name;
        }
    }
}

void CLegacyOoCrVarDecls::DeclareTopLevelItems()
{
    COoModel* pTarget = GetTargetModel();
    const CLangDataView& view = GetSourceLangModel()->GetDataView();
    const int sql = GetSymbolId(LEGACY_SYM_EXEC_SQL);
    const CStdArray<int> tops = view.GetCarrierConst(0).aidSubs;
    for (int carrier : tops)
    {
        const int object = view.GetCarrierConst(carrier).idObj;
        if (!pTarget->IsValidObjectId(object) || !pTarget->GetObjectConst(object).IsUsed() ||
            pTarget->GetExternalId(object) == -1 || (sql != -1 && pTarget->FindAncestorBySymbol(object, sql) != -1))
            continue;
        if (pTarget->GetParent(object) == m_mainBody)
            DeclareItem(carrier, m_mainBody);
    }
    // The items a copybook brought in are fields of the copybook's class:
    // the top items of its body, wherever they stood in the program. A
    // group typed before (a nested COPY holds its items) is one of them.
    CStdArray<int> carriers;
    view.CollectCarriers(0, LANG_WALK_PRE, carriers, true);
    for (int carrier : carriers)
    {
        const int object = view.GetCarrierConst(carrier).idObj;
        if (carrier == 0 || !pTarget->IsValidObjectId(object) || !pTarget->GetObjectConst(object).IsUsed() ||
            pTarget->GetExternalId(object) == -1 || m_declared.count(object) != 0 ||
            (pTarget->FindChildBySymbol(object, OO_SYM_TYPE) != -1 && !view.GetCarrierConst(carrier).IsGroup()))
            continue;
        const int body = pTarget->GetParent(object);
        if (body != m_mainBody && pTarget->GetSymbolId(body) == OO_SYM_CODE_BLOCK && IsInsideInclude(body) &&
            pTarget->FindAncestorBySymbol(body, OO_SYM_METHOD) == -1)
            DeclareItem(carrier, body);
    }
}

int CLegacyOoCrVarDecls::FindMarker(int object, const char* marker) const
{
    const COoModel* pTarget = GetTargetModel();
    for (int child : pTarget->GetObjectConst(object).GetSubObjects())
    {
        if (pTarget->GetValueText(child) == marker)
            return child;
    }
    return -1;
}

void CLegacyOoCrVarDecls::FinishDeclarations()
{
    // What a rule marked for deletion is no declaration any more: the last
    // rule removes it.
    COoModel* pTarget = GetTargetModel();
    const int marker = pTarget->GetValueTable().FindValue(DELETE_VAR);
    if (marker == -1)
        return;
    const int dummy = pTarget->GetSymbolTable().FindOrAddSymbol(DUMMY, CStdString());
    const CStdArray<int> marks = pTarget->GetValueTable().GetUsers(marker);
    for (int mark : marks)
    {
        const int parent = pTarget->GetParent(mark);
        if (parent > 0 && pTarget->GetObjectConst(mark).IsUsed() && pTarget->IsDeclaration(parent) &&
            pTarget->FindAncestorBySymbol(parent, OO_SYM_METHOD) == -1)
            pTarget->SetObjectSymbolId(parent, dummy);
    }
}

// ============================================================================
// Declarations
// ============================================================================

bool CLegacyOoCrVarDecls::DeleteMarkedCarrier(int carrier)
{
    const int item = Carrier(carrier).idObj;
    const int source = GetTargetModel()->GetExternalId(item);
    if (source == -1 || !GetSourceModel()->IsValidObjectId(source))
        return true;
    for (int child : GetSourceModel()->GetObjectConst(source).GetSubObjects())
    {
        if (GetSourceModel()->GetValueText(child) == DELETE_VAR)
        {
            GetTargetModel()->DeleteObject(item);
            return false;
        }
    }
    return true;
}

void CLegacyOoCrVarDecls::DeclareItem(int carrier, int body)
{
    COoModel* pTarget = GetTargetModel();
    const CLangDataCarrier& c = Carrier(carrier);
    const int item = c.idObj;
    if (!DeleteMarkedCarrier(carrier))
        return;
    m_declared.insert(item);
    const CStdString name = Parm().GetVariableName(GetSourceName(item));
    SetValue(item, name);
    pTarget->SetValueText(pTarget->FindChildBySymbol(item, OO_SYM_NAME), name);
    CStdString type = GetFieldClassName(carrier);
    CStdString recordClass;
    // A group typed before (its items a copybook holds) keeps its class,
    // in a table when the group occurs.
    if (c.IsGroup() && pTarget->FindChildBySymbol(item, OO_SYM_TYPE) != -1)
    {
        type.Empty();
        const int cls = RetypeRecord(carrier);
        if (cls != -1)
            recordClass = pTarget->GetValueText(cls);
    }
    else if (c.IsGroup())
    {
        const int cls = CreateRecordClass(carrier, body);
        recordClass = pTarget->GetValueText(cls);
        type = GetRecordTypeName(carrier, cls);
    }
    if (!type.IsEmpty())
        pTarget->SetTypeByName(item, type, -1, false);
    MakePublicInInclude(item);
    // An item a statement initialises gets that statement's value through
    // the initialiser chain, no annotations.
    const int value = TakeInitialValue(item);
    if (!recordClass.IsEmpty() && (value != -1 || IsDeclaredWithInitializer(carrier)))
        AddRecordFactoryCall(carrier, recordClass, value);
    else if (value != -1)
        BuildInitializerChain(carrier, value);
    else
        AnnotateDeclaration(carrier);
    RemoveUnconvertedChildren(item);
}

void CLegacyOoCrVarDecls::MakePublicInInclude(int item)
{
    // A field of a copybook's class (an item, or the field holding the
    // instance of a copybook copied into it) is read from the programs
    // that copy it, in packages of their own.
    COoModel* pTarget = GetTargetModel();
    if (!IsInsideInclude(item) || pTarget->FindAncestorBySymbol(item, OO_SYM_METHOD) != -1)
        return;
    const int access = pTarget->FindChildBySymbol(item, OO_SYM_ACCESS);
    if (access == -1)
        pTarget->CreateValueById(item, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    else if (pTarget->GetValueId(access) != OO_VAL_PUBLIC)
        pTarget->SetValueAndLinked(access, OO_VAL_PUBLIC);
}

int CLegacyOoCrVarDecls::CreateRecordClass(int carrier, int body)
{
    COoModel* pTarget = GetTargetModel();
    const CLangDataCarrier& c = Carrier(carrier);
    CStdString name = GetRecordClassName(c.idObj);
    // The class comes before its field, unless it is nested too deep for
    // its class file (see HoistedClassHolder).
    int holderBody = body;
    int position = pTarget->GetObjectConst(body).FindSubObject(c.idObj);
    const int outermost = HoistedClassHolder(body, name);
    if (outermost != -1)
    {
        holderBody = pTarget->FindChildBySymbol(outermost, OO_SYM_CODE_BLOCK);
        name = UniqueClassName(outermost, name);
        position = -1;
    }
    int cls = pTarget->FindOrAddClass(holderBody, name, OO_VAL_PUBLIC, OO_VAL_STATIC, position);
    // A class of that name made before keeps its items: the new one stands
    // apart, under a definition that is no Java of its own.
    if (pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK) != -1)
    {
        const int dummy = pTarget->GetSymbolTable().FindOrAddSymbol(DUMMY, CStdString());
        const int holder = pTarget->CreateDefinition(holderBody, dummy, position);
        cls = pTarget->FindOrAddClass(holder, name, OO_VAL_PUBLIC, OO_VAL_STATIC, -1);
    }
    const int block = pTarget->CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    pTarget->AddExtends(cls, JavaRt(JRT_RECORD));
    m_recordClasses[carrier] = cls;
    OnRecordClassCreated(cls, carrier);
    // The items below the group, and the fields of copybook instances a
    // COPY left among them, in their order; items a copybook class took
    // are declared there.
    CLangDataView& view = GetSourceLangModel()->GetDataView();
    const int variable = GetSymbolId(LEGACY_SYM_VARIABLE);
    const CStdArray<int> children = pTarget->GetObjectConst(c.idObj).GetSubObjects();
    for (int child : children)
    {
        const int symbol = pTarget->GetSymbolId(child);
        if (!pTarget->IsDeclaration(child) || (symbol != OO_SYM_VARIABLE && symbol != variable))
            continue;
        pTarget->MoveObject(child, block, -1);
        const int sub = pTarget->GetExternalId(child) == -1 ? -1 : view.FindCarrier(child, -1);
        if (sub > 0)
            DeclareItem(sub, block);
        else
            MakePublicInInclude(child);
    }
    return cls;
}

int CLegacyOoCrVarDecls::RetypeRecord(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const int item = Carrier(carrier).idObj;
    const int oldType = pTarget->FindChildBySymbol(item, OO_SYM_TYPE);
    const int oldReference = pTarget->IsReference(oldType) ? oldType : pTarget->GetFirstChild(oldType);
    const int cls = pTarget->GetLinkedObject(oldReference);
    // A type that names no class of the model is left as it stands.
    if (cls == -1 || !pTarget->HasSymbol(cls, OO_SYM_CLASS))
        return -1;
    m_recordClasses[carrier] = cls;
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(oldType, parent, position);
    pTarget->DeleteObject(oldType);
    const int type = pTarget->SetTypeByName(item, GetRecordTypeName(carrier, cls), position, false);
    pTarget->LinkObject(pTarget->IsReference(type) ? type : pTarget->GetFirstChild(type), cls);
    DeclareCopiedItems(carrier);
    return cls;
}

void CLegacyOoCrVarDecls::DeclareCopiedItems(int carrier)
{
    // The group's items stand in the body of the class that took them:
    // each is declared there, once.
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> subs = Carrier(carrier).aidSubs;
    for (int sub : subs)
    {
        const int object = Carrier(sub).idObj;
        if (!pTarget->IsValidObjectId(object) || !pTarget->GetObjectConst(object).IsUsed() ||
            pTarget->GetExternalId(object) == -1 || m_declared.count(object) != 0)
            continue;
        const int body = pTarget->GetParent(object);
        if (pTarget->GetSymbolId(body) == OO_SYM_CODE_BLOCK && pTarget->FindAncestorBySymbol(body, OO_SYM_METHOD) == -1)
            DeclareItem(sub, body);
    }
}

CStdString CLegacyOoCrVarDecls::GetRecordTypeName(int carrier, int cls)
{
    // A record class is declared where its field is (a copybook's class at
    // the top of its own package): its simple name reaches it. The runtime
    // has tables of records of one dimension, one per OCCURS. A copybook's
    // class named like the program's (a commarea copybook named after its
    // program) is named by its package: the simple name is the program.
    CStdString name = GetTargetModel()->GetValueText(cls);
    if (cls != GetMainClass() && IsNamedLikeMainClass(name))
        name = Parm().GetIncludesPackage() + "." + name;
    if (Parm().GetTypeEvaluator().IsArrayItem(carrier) == 1)
        return JavaRtQualifiedName(JRT_FIELD_ARRAY_RECORD) + "<" + name + ">";
    return name;
}

int CLegacyOoCrVarDecls::HoistedClassHolder(int body, const CStdString& name) const
{
    // javac writes a nested class to a file named after every class that
    // holds it (Outer$Group$Sub$Item.class), and a file system takes file
    // names of 255 bytes at most: a record nested deep (levels 01 to 49, or
    // a few long names) would leave a class javac cannot write.
    const COoModel* pTarget = GetTargetModel();
    const int holder = pTarget->FindAncestorBySymbol(body, OO_SYM_CLASS);
    int length = name.GetLength() + static_cast<int>(sizeof(".class")) - 1;
    int outermost = -1;
    for (int cls = holder; cls != -1; cls = pTarget->FindAncestorBySymbol(cls, OO_SYM_CLASS))
    {
        length += pTarget->GetValueText(cls).GetLength() + 1;
        outermost = cls;
    }
    return outermost != holder && length > MAX_CLASS_FILE_NAME ? outermost : -1;
}

CStdString CLegacyOoCrVarDecls::UniqueClassName(int outermost, const CStdString& name) const
{
    // The hoisted class is named by its simple name from inside classes
    // that may declare their own class of that name: a name no class of
    // the outermost class's tree has cannot be shadowed.
    const COoModel* pTarget = GetTargetModel();
    CLegacyOoNameScope taken;
    CStdArray<int> objects;
    pTarget->GetSubtreeObjects(outermost, TORVA_ORDER_PRE, objects, true);
    for (int object : objects)
    {
        if (pTarget->HasSymbol(object, OO_SYM_CLASS))
            taken.Add(pTarget->GetValueText(object));
    }
    return taken.Take(name);
}

void CLegacyOoCrVarDecls::RemoveUnconvertedChildren(int item)
{
    COoModel* pTarget = GetTargetModel();
    const CStdArray<int> children = pTarget->GetObjectConst(item).GetSubObjects();
    for (int child : children)
    {
        if (pTarget->GetExternalId(child) == -1 || pTarget->IsDeclaration(child) ||
            pTarget->GetSymbolId(child) == OO_SYM_NAME)
            continue;
        pTarget->DeleteObject(child);
    }
}

// ============================================================================
// Initialisation
// ============================================================================

int CLegacyOoCrVarDecls::TakeInitialValue(int item)
{
    COoModel* pTarget = GetTargetModel();
    const int marker = FindMarker(item, NO_INIT);
    if (marker == -1)
        return -1;
    pTarget->DeleteObject(marker);
    CStdArray<int> users;
    pTarget->GetDownlinks(item, users, true);
    for (int user : users)
    {
        // The statement: a property "init" beside the sides of the
        // assignment.
        const int lhs = pTarget->GetParent(user);
        const int statement = pTarget->GetParent(lhs);
        const int property = statement < 0 ? -1 : pTarget->FindChildBySymbol(statement, OO_SYM_PROPERTY);
        if (property == -1 || pTarget->GetValueText(property) != INIT)
            continue;
        pTarget->DeleteObject(property);
        SetSymbol(statement, OO_SYM_STAT_EXPR);
        SetSymbol(lhs, OO_SYM_EXPR_ASSIGN);
        const int rhs = pTarget->GetNextSibling(lhs);
        const CStdArray<int> values = rhs == -1 ? CStdArray<int>() : pTarget->GetObjectConst(rhs).GetSubObjects();
        pTarget->MoveObjects(values, lhs, -1);
        if (rhs != -1)
            pTarget->DeleteObject(rhs);
        pTarget->AddAnnotation(item, JavaRt(JRT_ANNOTATION_NO_INIT), -1);
        m_initialised.insert(item);
        return values.IsEmpty() ? -1 : values[0];
    }
    return -1;
}

int CLegacyOoCrVarDecls::BuildInitializerChain(int carrier, int value)
{
    value = InitializerHookF(carrier, value);
    value = AddJnaCall(carrier, value);
    value = InitializerHookB(carrier, value);
    value = InitializerHookC(carrier, value);
    value = InitializerHookA(carrier, value);
    value = InitializerHookD(carrier, value);
    value = InitializerHookE(carrier, value);
    return AddFactoryCall(carrier, value);
}

int CLegacyOoCrVarDecls::AddJnaCall(int carrier, int object)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const int item = Carrier(carrier).idObj;
    const int source = pTarget->GetExternalId(item);
    if (object == -1 || source == -1 || !pSource->IsValidObjectId(source))
        return object;
    // The scope of a program's item is the program, paragraph or section
    // that holds it; an item of a copybook is listed without one.
    CLangDataView& view = GetSourceLangModel()->GetDataView();
    int scope = pSource->GetParent(source);
    while (scope > 0 && (!pSource->IsDeclaration(scope) || view.FindCarrier(scope, -1) != -1))
        scope = pSource->GetParent(scope);
    const CStdString scopeName = scope > 0 ? pSource->GetValueText(scope) : CStdString();
    if (!Parm().IsJnaItem(pSource->GetIncludeTreeNode(source), scopeName, pSource->GetValueText(source), false))
        return object;
    // jna(AUTOMATIC) in front of the object: a call made where the object
    // stood, the object the member called on it.
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(object, parent, position);
    const int access = pTarget->CreateAccess(parent, position, pTarget->GetValueId(object));
    const int jna = pTarget->AddCall(access, JavaRt(JRT_MODULE_JNA), -1);
    pTarget->CreateReference(pTarget->CreateDefinition(jna, pTarget->GetArgumentSymbol()), JavaRt(JRT_NATIVE_AUTOMATIC),
                             OO_SYM_VARIABLE);
    pTarget->MoveObject(object, access, -1);
    return access;
}

int CLegacyOoCrVarDecls::AddRecordFactoryCall(int carrier, const CStdString& className, int value)
{
    COoModel* pTarget = GetTargetModel();
    // The value (or a placeholder in a new initialiser) is what the chain
    // calls on; it goes once the call stands.
    int placeholder = value;
    if (placeholder == -1)
        placeholder = pTarget->CreateReference(pTarget->CreateDefinition(Carrier(carrier).idObj, OO_SYM_EXPR_INIT), "",
                                               OO_SYM_VARIABLE);
    int object = AddJnaCall(carrier, placeholder);
    object = InitializerHookF(carrier, object);
    object = InitializerHookB(carrier, object);
    object = InitializerHookC(carrier, object);
    object = InitializerHookA(carrier, object);
    const int call = pTarget->AppendMethodCall(object, JavaRt(JRT_RECORD_NEW_RECORD));
    pTarget->AddAccess(pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()), className, "class", -1,
                       OO_SYM_CLASS, OO_SYM_CLASS);
    OnRecordInitializer(call, carrier);
    // newRecord(Name.class), or jna(AUTOMATIC).newRecord(Name.class).
    pTarget->DeleteObjectKeepChildren(pTarget->GetParent(placeholder));
    pTarget->DeleteObject(placeholder);
    return call;
}

// ============================================================================
// Annotations
// ============================================================================

void CLegacyOoCrVarDecls::AnnotateDeclaration(int carrier)
{
    CLegacyOoTypeEvaluator& evaluator = Parm().GetTypeEvaluator();
    const CLangDataCarrier& c = Carrier(carrier);
    if (c.IsElementary())
        AnnotateStorage(carrier);
    if (evaluator.IsArrayCarrier(carrier))
        AnnotateCount(carrier);
    if (c.idRedef != -1)
        AnnotateRedefines(carrier);
    AnnotateExtra(carrier);
    if (c.IsElementary())
        AnnotateElementary(carrier);
    AnnotateAttributes(carrier);
}

void CLegacyOoCrVarDecls::AnnotateAttributes(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const int item = Carrier(carrier).idObj;
    if (Parm().GetLibrary().IsFiller(item))
        return;
    if (m_names.count(item) != 0)
        pTarget->AddStringLiteral(pTarget->AddAnnotation(item, Annotation("name"), -1),
                                  Parm().GetVariableName(GetSourceModel()->GetValueText(item)), -1);
    const int source = pTarget->GetExternalId(item);
    if (m_transparent != -1 && source != -1)
    {
        for (int child : GetSourceModel()->GetObjectConst(source).GetSubObjects())
        {
            if (GetSourceModel()->GetValueId(child) == m_transparent)
            {
                pTarget->AddAnnotation(item, Annotation("transparent"), -1);
                break;
            }
        }
    }
}

void CLegacyOoCrVarDecls::AnnotateRedefines(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    const CLangDataCarrier& c = Carrier(carrier);
    const int redefined = Carrier(c.idRedef).idObj;
    const int annotation = pTarget->AddAnnotation(c.idObj, Annotation("redefine"), -1);
    const int reference =
        pTarget->CreateReference(annotation, Parm().GetVariableName(GetSourceName(redefined)), OO_SYM_VARIABLE);
    pTarget->LinkObject(reference, redefined);
}

void CLegacyOoCrVarDecls::AnnotateValue(int carrier)
{
    COoModel* pTarget = GetTargetModel();
    CLegacyOoTypeEvaluator& evaluator = Parm().GetTypeEvaluator();
    const int item = Carrier(carrier).idObj;
    const int init = pTarget->FindChildBySymbol(item, OO_SYM_EXPR_INIT);
    int value = pTarget->GetFirstChild(init);
    if (value == -1)
        return;
    const bool bAll = StripAll(value);
    const int itemType = evaluator.GetCarrierType(carrier) & ~EXPR_TYPE_ARRAY;
    const int valueType = evaluator.GetTargetType(value) & ~EXPR_TYPE_ARRAY;
    const int symbol = pTarget->GetSymbolId(value);
    CStdString name;
    if (symbol == OO_SYM_VARIABLE || symbol == OO_SYM_OP_ACCESS)
        name = ValueAnnotation("get");
    else if (symbol == OO_SYM_LITERAL_CONSTANT)
        name = GetFigurativeAnnotation(value);
    else if (valueType == EXPR_TYPE_INT)
        name = ValueAnnotation("int");
    else if (valueType == EXPR_TYPE_LONG)
        name = ValueAnnotation("long");
    else if (valueType == EXPR_TYPE_DOUBLE || valueType == EXPR_TYPE_FLOAT)
    {
        if (itemType == EXPR_TYPE_DECIMAL)
        {
            value = RewriteAsStringLiteral(value);
            name = ValueAnnotation("str");
        }
        else if (itemType == EXPR_TYPE_INT || itemType == EXPR_TYPE_LONG)
        {
            value = RewriteAsIntLiteral(value);
            name = ValueAnnotation(itemType == EXPR_TYPE_INT ? "int" : "long");
        }
        else
            name = ValueAnnotation(valueType == EXPR_TYPE_DOUBLE ? "double" : "float");
    }
    else
        name = ValueAnnotation(bAll ? "repeat" : "str");
    const int annotation = pTarget->AddAnnotation(item, name, -1);
    if (symbol != OO_SYM_LITERAL_CONSTANT || name == ValueAnnotation("str"))
        pTarget->MoveObject(value, annotation, -1);
    pTarget->DeleteObject(init);
}

int CLegacyOoCrVarDecls::RewriteAsIntLiteral(int value)
{
    COoModel* pTarget = GetTargetModel();
    const bool bNegative = pTarget->GetSymbolId(value) == OO_SYM_EXPR_NEGATIVE;
    const int number = bNegative ? pTarget->GetFirstChild(value) : value;
    CStdString text = GetLiteralText(number);
    text.Replace(',', '.');
    const int point = text.Find('.');
    // The whole part as a number: no leading zero (which Java would read as
    // octal), no '+'.
    const long long whole = std::strtoll((point < 0 ? text : text.Left(point)).Str().c_str(), nullptr, 10);
    const std::string digits = std::to_string(bNegative ? -whole : whole);
    const int rewritten = pTarget->CreateValue(pTarget->GetParent(value), digits.c_str(), OO_SYM_LITERAL_INT);
    pTarget->MoveObjectBefore(rewritten, value);
    pTarget->DeleteObject(value);
    return rewritten;
}

int CLegacyOoCrVarDecls::RewriteAsStringLiteral(int value)
{
    COoModel* pTarget = GetTargetModel();
    const bool bNegative = pTarget->GetSymbolId(value) == OO_SYM_EXPR_NEGATIVE;
    CStdString text = GetLiteralText(bNegative ? pTarget->GetFirstChild(value) : value);
    text.Replace(',', '.');
    text.TrimLeft('+');
    const int rewritten = pTarget->CreateValue(
        pTarget->GetParent(value), (bNegative ? CStdString("-") : CStdString()) + text, OO_SYM_LITERAL_STRING);
    pTarget->MoveObjectBefore(rewritten, value);
    pTarget->DeleteObject(value);
    return rewritten;
}
