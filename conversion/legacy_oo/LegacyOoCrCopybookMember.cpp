// CLegacyOoCrCopybooks: the member that stands for a copybook where it was
// copied in.
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/java/OoModel.h"
#include "model/kernel/TorvaCompareSpec.h"

namespace {

// The method of the runtime that makes a record of a class.
constexpr const char* kNewRecordKey = "new_record";
// The member of a Java class that names it.
constexpr const char* kClassMember = "class";

} // namespace

// Puts a variable where the copied text stood (parent and position) and returns its id. Name and
// type come from the copybook, or from its record when there is one. What follows depends on the
// place: in code the member gets an initialiser or a numbered field with a run call, among data an
// annotation or a regrouping of its carriers. The class must already hold the copybook's objects.
int CLegacyOoCrCopybooks::CreateCopybookMember(int node, int parent, int cls, int position, int record, int first,
                                               int kind)
{
    COoModel* pTarget = GetTargetModel();
    CLegacyOoConversionParm& parm = Parm();
    CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    const CStdString annotation = parm.GetInterfaceName("include", false);
    const CStdString className = pTarget->GetValueText(cls);
    CStdString memberName = parm.GetVariableName(tree.GetFilePath(tree.GetIncludeNode(node)->idFile, true).GetTitle());
    CStdString memberType = className;
    if (record != -1)
    {
        CStdString recordName = pTarget->GetValueText(record);
        // RenameGroupsNamedLikeClass has already renamed the groups that have items of their own.
        // This test also reaches a record without any, such as one whose items a nested copybook
        // holds: CUSTREC in class Custrec becomes CUSTREC_Record.
        if (recordName.CompareNoCase(className) == 0)
        {
            recordName += "_Record";
            SetValue(record, recordName);
        }
        memberName = parm.GetVariableName(recordName);
        memberType.Format("%s.%s", className.GetString(), parm.GetClassName(recordName).GetString());
        // A record whose items a nested COPY holds has that copybook's
        // class for its type, and so has the member.
        const int typed = GetTypedRecordClass(record);
        if (typed != -1)
        {
            // The class changes together with the type text, since the type reference is linked to
            // "cls" at the end.
            cls = typed;
            memberType = pTarget->GetValueText(cls);
        }
    }
    const int enclosing = pTarget->FindAncestorBySymbol(parent, OO_SYM_CLASS);
    const CStdString access = enclosing != GetMainClass() ? CStdString("public") : CStdString();
    const int member = pTarget->AddVariable(parent, memberName, memberType, access, position);
    // Whether the member lies in code can be asked only once it stands in the tree. Names in code
    // are left alone here; NumberCodeMember numbers those that call run.
    if (!parm.IsInCode(member))
    {
        const CStdString unique = UniqueDataMemberName(memberName);
        if (unique != memberName)
            SetValue(member, unique);
    }
    const int parentNode = tree.GetParent(node);
    // The member belongs to the file that contains the COPY, not to the copybook, so it is entered
    // under the parent node.
    pTarget->SetIncludeTreeNode(member, parentNode, true);
    if (CTorvaIncludeNode* pParentNode = tree.GetIncludeNode(parentNode))
    {
        // If the including file began with this copybook, its first object has just moved into the
        // class. The member takes over that role, so that the parent node, visited later, starts
        // at an object still in its place.
        if (pParentNode->idObj == first)
            pParentNode->idObj = member;
    }
    if (parm.IsInCode(member))
    {
        if (record != -1)
        {
            const int init = pTarget->CreateDefinition(member, OO_SYM_EXPR_INIT);
            const int call = pTarget->AddCall(init, parm.GetMethodName(kNewRecordKey), -1);
            const int argument = pTarget->CreateDefinition(call, OO_SYM_PARAMETER);
            // The argument of the call is the record's class: for the type A.B it reads A.B.class.
            pTarget->AddAccess(argument, memberType, kClassMember, -1, OO_SYM_CLASS, OO_SYM_VARIABLE);
        }
        else
            NumberCodeMember(member, parent, position);
    }
    else if (record == -1)
    {
        // A copybook that holds part of a group gets a carrier group of its own instead of the
        // include annotation.
        if (kind == COPYBOOK_KIND_PART)
            RegroupCarriers(first, member);
        else
            pTarget->AddAnnotation(member, annotation, -1);
    }
    // Runs before the type reference is linked and before the record's users are redirected, so an
    // override finds neither done yet.
    OnMemberCreated(member, node, record);
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_VALUE_ID, pTarget->GetValueTable().FindValue(memberType));
    // The type reference is found by its text, so this must use the same memberType that the
    // variable was created with.
    const int typeReference = pTarget->FindObject(pattern, member);
    if (typeReference != -1)
        pTarget->LinkObject(typeReference, cls);
    if (record != -1)
        RelinkRecordUsers(member, record);
    return member;
}

CStdString CLegacyOoCrCopybooks::UniqueDataMemberName(const CStdString& name)
{
    // One copybook copied under two REPLACING texts is two classes, whose
    // members would otherwise take the copybook's one name.
    CStdString unique = name;
    for (int number = 2;; ++number)
    {
        // Names are compared in lower case but returned as given. A second copyA becomes copyA_2
        // and a third copyA_3; copya would collide with copyA as well.
        CStdString key = unique;
        if (m_dataMemberNames.insert(key.MakeLower().Str()).second)
            return unique;
        unique = CStdString::StdFormat("%s_%d", name.GetString(), number);
    }
}

// Turns a member standing among statements into a field of the main class and leaves a call of its
// run method at the place of the copied text.
void CLegacyOoCrCopybooks::NumberCodeMember(int member, int parent, int position)
{
    COoModel* pTarget = GetTargetModel();
    const CStdString base = pTarget->GetValueText(member);
    // A name not met before enters the map with 0 and is raised to 1. The first copy of copyA is
    // then copyA_1 and the next copyA_2, so every copy in code has a field of its own.
    int& number = m_memberNumbers[base.Str()];
    if (number == 0)
        number = 1;
    const CStdString name = CStdString::StdFormat("%s_%d", base.GetString(), number++);
    SetValue(member, name);
    pTarget->MoveObject(member, GetMainClassBody(), -1);
    pTarget->AddAnnotation(member, Parm().GetInterfaceName("include", false), -1);
    const int call = pTarget->AddQualifiedCall(parent, name, Parm().GetMethodName("run"), position, OO_SYM_VARIABLE);
    pTarget->InsertParentObject(call, OO_SYM_STAT_EXPR);
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, OO_SYM_VARIABLE);
    // Ties the call to the field as an object, not just by its text.
    const int reference = pTarget->FindObject(pattern, call);
    if (reference != -1)
        pTarget->LinkObject(reference, member);
}

// Gathers the data carriers of the copybook's items under one new carrier that belongs to the
// member, so the data view has the same grouping as the classes.
void CLegacyOoCrCopybooks::RegroupCarriers(int first, int member)
{
    COoModel* pTarget = GetTargetModel();
    CLangDataView& view = pTarget->GetDataView();
    const int node = pTarget->GetIncludeTreeNode(first);
    CStdArray<int> carriers;
    // Takes the unbroken run of siblings from the same include; the first sibling of another
    // include ends it.
    for (int o = first; o != -1 && pTarget->GetIncludeTreeNode(o) == node; o = pTarget->GetNextSibling(o))
    {
        const int carrier = view.FindCarrier(o, pTarget->GetModelId());
        if (carrier != -1)
            carriers.Add(carrier);
    }
    if (carriers.IsEmpty())
        return;
    const int base = view.GetCarrierConst(carriers[0]).idBase;
    const CStdArray<int> siblings = view.GetCarrierConst(base).aidSubs;
    int place = 0;
    // Finds the index of the first carrier below its base. With A, B, C, D below the base and B, C
    // from the copybook, the group goes in at index 1, and appending B and C to it leaves A,
    // group, D.
    while (place < siblings.GetSize() && siblings[place] != carriers[0])
        ++place;
    const int group = view.AddCarrierById(pTarget->GetModelId(), member, base, place);
    for (int carrier : carriers)
        view.MoveCarrier(carrier, group, -1);
}

// Gives the class that GiveParentTheClassType linked to the record's type when a nested copybook
// was converted, or -1 when the type is absent or linked to something other than a class.
int CLegacyOoCrCopybooks::GetTypedRecordClass(int record) const
{
    const COoModel* pTarget = GetTargetModel();
    const int type = pTarget->FindChildBySymbol(record, OO_SYM_TYPE);
    if (type == -1)
        return -1;
    const int reference = pTarget->IsReference(type) ? type : pTarget->GetFirstChild(type);
    const int cls = pTarget->GetLinkedObject(reference);
    return cls != -1 && pTarget->HasSymbol(cls, OO_SYM_CLASS) ? cls : -1;
}

void CLegacyOoCrCopybooks::RelinkRecordUsers(int member, int record)
{
    COoModel* pTarget = GetTargetModel();
    const int name = pTarget->GetValueId(member);
    CTorvaModel::CIntArray users;
    // The users are collected before the member gets its own reference to the record below.
    // Collected later, that reference would be among them and would be linked back to the member
    // itself.
    pTarget->GetDownlinks(record, users, true);
    for (int user : users)
    {
        pTarget->LinkObject(user, member);
        // The users take the member's final name too, including a number that UniqueDataMemberName
        // may have added.
        pTarget->SetObjectValueId(user, name);
    }
    const int reference = pTarget->CreateReferenceById(member, pTarget->GetValueId(record), OO_SYM_VARIABLE);
    pTarget->LinkObject(reference, record);
}
