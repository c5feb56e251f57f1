// CLegacyOoCrCopybooks: the walk over the include nodes and the copybook
// classes. The members are in LegacyOoCrCopybookMember.cpp.
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/OoModel.h"
#include "preprocessor/QuarnIncludeTree.h"
#include "preprocessor/QuarnIndexMap.h"

#include <cstdint>

// Takes the include nodes one by one: classify the copied objects, refuse what cannot be a class,
// find the COPY statement, drop a repeated data copy, and build class and member. Returns false
// only for an index map that exists but cannot be read; a copybook that is refused does not fail
// the rule.
bool CLegacyOoCrCopybooks::Convert()
{
    // Numbers, copy keys and member names apply to one run; left over from an earlier one they
    // would number members wrongly and make first copies look repeated.
    m_memberNumbers.clear();
    m_copyKeys.clear();
    m_dataMemberNames.clear();
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    if (pTarget == nullptr || pSource == nullptr)
        return true;
    CQuarnIndexMap map;
    map.Reset();
    const CStdPath mapPath = pSource->GetIndexMapPath();
    if (!mapPath.IsEmpty() && mapPath.Exists())
    {
        map.SetBasePath(pSource->GetIncludeTree().GetBaseDir());
        if (!map.Import(mapPath))
        {
            CStdRunTimeInfo::Current().Error("Can't read indexmap '%s'", mapPath.GetHostText().GetString());
            return false;
        }
    }
    CQuarnIncludeTree includes;
    includes.Build(&map, false);
    CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    CStdArray<int> nodes;
    // Post-order converts a nested copybook before the one that copies it, so the outer class
    // receives the finished member in place of the inner items. The nodes are listed first because
    // the conversion changes the tree.
    tree.CollectNodes(nodes, TREE_POST_ORDER, tree.GetRoot());
    for (int node : nodes)
    {
        if (node == tree.GetRoot())
            continue;
        // Not constant: CreateCopybookClass takes the kind by reference and may turn plain items
        // into a record.
        int kind = ClassifyIncludeData(node);
        if (!IsConvertible(node, kind) || (kind == COPYBOOK_KIND_CODE && KeepsCodeInProgram(node)))
            continue;
        const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
        CStdString statement;
        for (int i = 0; i < includes.GetSlotCount(); ++i)
        {
            // The node and the statement are matched by the position where the expanded text
            // starts. Without a match the statement stays empty and GetReplacementText gets an
            // empty text.
            if (includes.IsNode(i) && includes.ItemAt(i).iExpStart == pNode->iStart)
            {
                statement = includes.ItemAt(i).strText;
                break;
            }
        }
        const CStdString replacement = GetReplacementText(statement);
        // Code is exempt from the check for repeats, since each copy of statements has to run at
        // its own place and gets a numbered member there.
        if (kind != COPYBOOK_KIND_CODE)
        {
            // The parent is looked up in the source model, which this rule leaves unchanged, while
            // the target's parents shift as objects move into classes.
            const CStdString key = MakeCopyKey(pNode->idFile, pSource->GetParent(pNode->idObj), replacement);
            if (!m_copyKeys.insert(key.Str()).second)
            {
                // A second copy at the same place.
                CStdArray<int> objects;
                CollectIncludeObjects(node, objects);
                for (int object : objects)
                    pTarget->DeleteObject(object);
                continue;
            }
        }
        OnCopybookConverted(CreateCopybookClass(node, kind, replacement), node);
    }
    return true;
}

CStdString CLegacyOoCrCopybooks::MakeCopyKey(int file, int parent, const CStdString& replacement)
{
    // The separators keep the numbers apart: file 1 under parent 23 gives 1/23/ and file 12 under
    // parent 3 gives 12/3/.
    return CStdString::StdFormat("%d/%d/%s", file, parent, replacement.GetString());
}

// Shortens a class name that is too long without letting two names with the same beginning fall
// together. The result depends on the name alone, so the same copybook and replacement give the
// same class name every time.
CStdString CLegacyOoCrCopybooks::BoundClassName(const CStdString& name)
{
    if (name.GetLength() <= MAX_CLASS_NAME)
        return name;
    // FNV-1a over the whole name.
    std::uint32_t hash = 2166136261u;
    for (char ch : name.Str())
    {
        // The cast keeps the hash the same on platforms where char is signed and where it is not.
        hash ^= static_cast<unsigned char>(ch);
        hash *= 16777619u;
    }
    const CStdString suffix = CStdString::StdFormat("_%08x", static_cast<unsigned>(hash));
    // The suffix has 9 characters, an underscore and 8 hex digits, so the name is cut to
    // MAX_CLASS_NAME - 9 and the result is exactly MAX_CLASS_NAME long.
    return name.Left(MAX_CLASS_NAME - suffix.GetLength()) + suffix;
}

// Says whether the copied text can become a class. The first refusals give a warning if the
// copybook has objects; the later ones are silent and leave the text where it was copied.
bool CLegacyOoCrCopybooks::IsConvertible(int node, int kind)
{
    COoModel* pTarget = GetTargetModel();
    CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    const int first = tree.GetIncludeNode(node)->idObj;
    // A copybook whose text begins inside a data entry of the includer
    // (77 RCD-1 COPY X. with X holding RCD-1's clauses) cannot be a class:
    // no class holds a part of an entry, so its text stays where it was
    // copied.
    const int parent = first == -1 ? -1 : pTarget->GetParent(first);
    const bool bInsideEntry = parent != -1 && !pTarget->IsDeclaration(first) &&
                              pTarget->GetSymbolId(parent) == OO_SYM_VARIABLE &&
                              pTarget->GetIncludeTreeNode(parent) != node;
    if (kind == COPYBOOK_KIND_NONE || bInsideEntry)
    {
        // A copybook with nothing to convert (comment lines only, or no
        // lines) has nothing to lose: it makes no class, and no warning.
        CStdArray<int> objects;
        if (first == -1 || CollectIncludeObjects(node, objects) == 0)
            return false;
        const char* reason = bInsideEntry
                                 ? "its text begins inside a data entry of the source that copies it, so it stays there"
                                 : "its items stand at different levels, so they stay where they are copied";
        CStdRunTimeInfo::Current().Warning("Source '%s': cannot convert copybook '%s' into a class: %s.",
                                           pTarget->GetSourceFileName().GetString(),
                                           tree.GetNodeFileName(node).GetString(), reason);
        return false;
    }
    // Walks to the end of the unbroken run of siblings that belong to this include, so "last" is
    // the copybook's last object at its top level.
    int last = first;
    for (int next = pTarget->GetNextSibling(last); next != -1 && pTarget->GetIncludeTreeNode(next) == node;
         next = pTarget->GetNextSibling(last))
        last = next;
    // The deepest last item of the copybook lies in another include.
    if (pTarget->GetIncludeTreeNode(GetDeepestLastVariable(last)) != node)
        return false;
    // A single item without sub-items that is a formal parameter stays as it is; the parameters
    // know it by its source id, which is the external id here.
    if (pTarget->GetSymbolId(first) == OO_SYM_VARIABLE && pTarget->FindChildBySymbol(first, OO_SYM_VARIABLE) == -1 &&
        Parm().IsFormalParameter(pTarget->GetExternalId(first)))
        return false;
    return !IsRedefiningOutside(node);
}

// Goes down to the last variable again and again until there is none below. For A with B and C,
// where C holds D and E, the path is A, C, E. An object without variables is returned itself.
int CLegacyOoCrCopybooks::GetDeepestLastVariable(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    int current = object;
    for (;;)
    {
        CStdArray<int> variables;
        pTarget->FindDescendantsBySymbol(current, OO_SYM_VARIABLE, variables, true);
        if (variables.IsEmpty())
            return current;
        current = variables[variables.GetSize() - 1];
    }
}

void CLegacyOoCrCopybooks::RenameGroupsNamedLikeClass(int body, const CStdString& className)
{
    // Every group item of the copybook becomes a class nested in the
    // copybook's class, and a nested class may not have the name of a class
    // around it: a group named like the copybook's class (its name, case
    // ignored, or its class name) gets "_Record" appended, and its uses
    // follow. Class names that differ in case only are different names.
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> items;
    pTarget->FindDescendantsBySymbol(body, OO_SYM_VARIABLE, items, true);
    for (int item : items)
    {
        // Only a declared item with items below it becomes a nested class, so references and
        // elementary items may share the class's name.
        if (!pTarget->IsDeclaration(item) || pTarget->FindChildBySymbol(item, OO_SYM_VARIABLE) == -1)
            continue;
        const CStdString name = pTarget->GetValueText(item);
        if (name.CompareNoCase(className) == 0 || Parm().GetClassName(name) == className)
            SetValue(item, name + "_Record");
    }
}

// Moves the objects of one include into a new class of the includes package and leaves something
// in their place: either the class becomes the type of the parent group, or a member is created.
// Returns the class; "kind" may change to COPYBOOK_KIND_RECORD on the way.
int CLegacyOoCrCopybooks::CreateCopybookClass(int node, int& kind, const CStdString& replacement)
{
    COoModel* pTarget = GetTargetModel();
    CLegacyOoConversionParm& parm = Parm();
    const CStdString copybookBase = parm.GetClassName("copybook");
    const CStdString recordBase = parm.GetClassName("record");
    CStdArray<int> objects;
    CollectIncludeObjects(node, objects);
    const int first = objects.IsEmpty() ? -1 : objects[0];
    int parent = -1;
    int position = -1;
    // Read before the objects are wrapped and moved, because the member or the parent's type has
    // to go where they stood.
    pTarget->GetParentAndIndex(first, parent, position);
    const CTorvaIncludeTree& tree = pTarget->GetIncludeTree();
    const CStdString title = tree.GetFilePath(tree.GetIncludeNode(node)->idFile, true).GetTitle();
    // The replacement text is part of the name, so copies of one file with different replacements
    // become different classes.
    const CStdString className = BoundClassName(parm.GetClassName(title + replacement));
    const int wrapper = WrapIncludeObjects(node, className);

    const int mark = pTarget->GetValueTable().FindValue(DELETE_MARK);
    int marked = 0;
    // Counts the leading objects that carry the delete mark and stops before the last object. With
    // X, Y and Z, of which X and Y are marked, it ends at 2, equal to 3 - 1, so Z is taken as the
    // copybook's record. A single object is left as it is.
    while (mark != -1 && marked + 1 < objects.GetSize() && pTarget->FindChildByValue(objects[marked], mark) != -1)
        ++marked;
    if (kind == COPYBOOK_KIND_ITEMS && mark != -1 && objects.GetSize() > 1 && marked == objects.GetSize() - 1)
        kind = COPYBOOK_KIND_RECORD;
    // Written after the step above, so the wrapper carries the final kind.
    pTarget->CreateValue(wrapper, CStdString::StdFormat("%d", kind), OO_SYM_TYPE);
    const int package = pTarget->AddPackageById(wrapper, pTarget->ValueOf(parm.GetIncludesPackage()), -1);
    const int cls = pTarget->FindOrAddClass(package, className, OO_VAL_PUBLIC, -1, -1);
    // A record copybook and one with mixed parents match neither test and get no base class here.
    if (kind == COPYBOOK_KIND_CODE || kind == COPYBOOK_KIND_ITEMS)
        pTarget->AddExtends(cls, copybookBase);
    else if (kind == COPYBOOK_KIND_SUB_ITEMS || kind == COPYBOOK_KIND_DEEP_ITEMS || kind == COPYBOOK_KIND_PART)
        pTarget->AddExtends(cls, recordBase);
    const int body = pTarget->CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    for (int object : objects)
        pTarget->MoveObject(object, body, -1);
    // Has to come before the member is created, since that reads the record's name and builds the
    // member's type from it.
    RenameGroupsNamedLikeClass(body, className);
    if (kind == COPYBOOK_KIND_CODE)
        CreateRunMethod(body);
    // In these kinds the items belong to a group that is declared outside the copybook, so the
    // group takes the class as its type and no member is needed.
    if (kind == COPYBOOK_KIND_SUB_ITEMS || kind == COPYBOOK_KIND_DEEP_ITEMS || kind == COPYBOOK_KIND_MIXED_PARENTS)
    {
        GiveParentTheClassType(parent, position, cls, className);
        return cls;
    }
    // The record is the last object, the one left without a delete mark.
    const int record = kind == COPYBOOK_KIND_RECORD ? objects[objects.GetSize() - 1] : -1;
    const int member = CreateCopybookMember(node, parent, cls, position, record, first, kind);
    if (kind == COPYBOOK_KIND_CODE)
        OnCodeCopybookMember(node, cls, member);
    if (IsNamedLikeMainClass(className))
    {
        // Named like the program's class: the member's type is qualified.
        const int type = pTarget->GetFirstChild(pTarget->FindChildBySymbol(member, OO_SYM_TYPE));
        SetValue(type, parm.GetIncludesPackage() + "." + pTarget->GetValueText(type));
    }
    return cls;
}

void CLegacyOoCrCopybooks::GiveParentTheClassType(int parent, int position, int cls, const CStdString& className)
{
    COoModel* pTarget = GetTargetModel();
    // A class named like the program's (a commarea copybook named after its
    // program) is named by its package, as the program's own name would
    // otherwise stand for the program.
    CStdString typeText = IsNamedLikeMainClass(className) ? Parm().GetIncludesPackage() + "." + className : className;
    const int array = pTarget->FindChildBySymbol(parent, OO_SYM_ARRAY);
    if (array != -1)
    {
        // One dimension gives FieldArrayRecord<X>, two give FieldArray2Record<X>: the number is
        // written from two on.
        const int dimensions = pTarget->GetChildCount(array);
        const CStdString count = dimensions == 1 ? CStdString() : CStdString::StdFormat("%d", dimensions);
        typeText = CStdString::StdFormat("FieldArray%sRecord<%s>", count.GetString(), typeText.GetString());
    }
    const int type = pTarget->SetTypeByName(parent, typeText, position, false);
    const int reference = pTarget->IsReference(type) ? type : pTarget->GetFirstChild(type);
    // GetTypedRecordClass follows this link when an outer copybook with this group as its record
    // is converted later.
    pTarget->LinkObject(reference, cls);
}

// Moves the statements of the body, in their order, into a new public run method. Anything that is
// not a statement stays in the class. Without statements no method is made and the result is -1.
int CLegacyOoCrCopybooks::MoveStatementsToRun(int body, int& lastStatement)
{
    COoModel* pTarget = GetTargetModel();
    lastStatement = -1;
    CStdArray<int> statements;
    // Listed first, because moving a statement changes the body's list of sub-objects.
    for (int object : pTarget->GetObjectConst(body).GetSubObjects())
    {
        if (pTarget->IsStatement(object))
            statements.Add(object);
    }
    if (statements.IsEmpty())
        return -1;
    const int run = pTarget->AddMethodById(body, Parm().GetMethodName("run"), OO_VAL_VOID, OO_VAL_PUBLIC, -1, -1);
    const int block = pTarget->CreateDefinition(run, OO_SYM_CODE_BLOCK);
    for (int statement : statements)
    {
        pTarget->MoveObject(statement, block, -1);
        // Objects made during the conversion have no source object and thus no external id, so
        // lastStatement is the last statement that comes from the source, or -1.
        if (pTarget->GetExternalId(statement) != -1)
            lastStatement = statement;
    }
    return run;
}

void CLegacyOoCrCopybooks::CreateRunMethod(int body)
{
    int last = -1;
    MoveStatementsToRun(body, last);
}

// Called with the member, its include node and the record, which is -1 for a copybook without one.
void CLegacyOoCrCopybooks::OnMemberCreated(int, int, int) {}

// Called with the class and the node once the class and its member or parent type are complete;
// refused and repeated copybooks do not get here.
void CLegacyOoCrCopybooks::OnCopybookConverted(int, int) {}

// Called for code only, after the run method was made and the member numbered.
void CLegacyOoCrCopybooks::OnCodeCopybookMember(int, int, int) {}

// With an empty text, class name and copy key depend on the file and its place alone, so two data
// copies of one file under one parent count as the same copy.
CStdString CLegacyOoCrCopybooks::GetReplacementText(const CStdString&)
{
    return CStdString();
}

// Holds no copybook back; returning true makes IsConvertible leave the text in place without a
// warning.
bool CLegacyOoCrCopybooks::IsRedefiningOutside(int)
{
    return false;
}

// Every convertible code copybook becomes a class; returning true would skip the node before
// anything is changed.
bool CLegacyOoCrCopybooks::KeepsCodeInProgram(int)
{
    return false;
}
