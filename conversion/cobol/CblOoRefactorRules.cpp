// The refactoring rules on the COBOL model.
#include "conversion/cobol/CblOoRefactorRules.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoConversionParm.h"

#include <algorithm>

namespace {

using M = CCobolModel;

// The comparison ignores case, so space and SPACE are the same figurative constant.
bool IsOneOfTexts(const CStdString& text, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
    {
        if (text.CompareNoCase(t) == 0)
            return true;
    }
    return false;
}

// The node and every node below it.
void AddSubtree(const CTorvaIncludeTree& tree, int node, std::set<int>& nodes)
{
    CStdArray<int> below;
    tree.CollectNodes(below, TREE_PRE_ORDER, node);
    nodes.insert(below.begin(), below.end());
}

} // namespace

// ============================================================================
// refactor_literals
// ============================================================================

bool CCblOoRefactorLiterals::Apply()
{
    // Constants and hexadecimal literals are handled in separate passes, each driven by the users
    // of its symbol. A constant that ConvertConstant does not recognise stays as it is.
    CCobolModel* pModel = GetModel();
    if (pModel == nullptr)
        return true;
    for (int constant : pModel->GetSymbolTable().GetUsers(M::SYM_LIT_CONSTANT))
        ConvertConstant(*pModel, constant);
    for (int hex : pModel->GetSymbolTable().GetUsers(M::SYM_LIT_HEX))
    {
        // The text sits in the literal's first child. X'C1F0' has seven characters, so Mid(2, 4)
        // keeps the four between the quotes. X'' has three and becomes empty; anything shorter
        // cannot have both delimiters and is left alone.
        const int text = pModel->GetFirstChild(hex);
        const CStdString value = pModel->GetValueText(text);
        // X'C1F0' becomes C1F0.
        if (value.GetLength() >= 3)
            pModel->SetValueTextAndLinked(text, value.Mid(2, value.GetLength() - 3));
    }
    return true;
}

// The constant and its text are two nodes, the literal and its first child. Their symbols have to
// change together, or the literal kind would not agree with the kind of value below it.
void CCblOoRefactorLiterals::ConvertConstant(CCobolModel& model, int constant)
{
    const int value = model.GetFirstChild(constant);
    const CStdString text = model.GetValueText(value);
    const int parent = model.GetParent(constant);
    const int parentSymbol = model.GetSymbolId(parent);
    if (IsOneOfTexts(text, {"SPACE", "SPACES"}))
    {
        // Only a VALUE clause: elsewhere the statement rules decide.
        if (model.FindAncestorBySymbol(constant, M::SYM_EXPR_INIT) == -1)
            return;
        // The space becomes an empty string literal, not a string of one blank.
        model.SetSymbolAndLinked(constant, M::SYM_LIT_STRING);
        model.SetSymbolAndLinked(value, M::SYM_STRING);
        model.SetValueTextAndLinked(value, "");
        return;
    }
    if (IsOneOfTexts(text, {"ZERO", "ZEROS", "ZEROES"}))
    {
        // Comparisons, conditions, class conditions and MOVEs keep it.
        if (parentSymbol == M::SYM_EXPR_EQUAL || parentSymbol == M::SYM_EXPR_NOT_EQUAL ||
            parentSymbol == M::SYM_CONDITION || parentSymbol == M::SYM_EXPR_IS || parentSymbol == M::SYM_EXPR_IS_NOT ||
            model.GetSymbolId(model.GetParent(parent)) == M::SYM_STAT_MOVE)
            return;
    }
    else if (text.CompareNoCase("NEGATIVE") == 0)
    {
        // X IS NEGATIVE is X < 0, X IS NOT NEGATIVE is X >= 0.
        if (parentSymbol == M::SYM_EXPR_IS || parentSymbol == M::SYM_EXPR_EQUAL)
            model.SetSymbolAndLinked(parent, M::SYM_EXPR_LESS_THAN);
        else if (parentSymbol == M::SYM_EXPR_IS_NOT)
            model.SetSymbolAndLinked(parent, M::SYM_EXPR_GREATER_EQUAL);
        else
            return;
    }
    else
    {
        // Other figurative constants, such as HIGH-VALUES or QUOTES, have no plain number to stand
        // for and stay.
        return;
    }
    // ZERO and NEGATIVE both end as the integer 0. For NEGATIVE the operator above has already
    // changed, so this 0 is the right-hand side of the new comparison.
    model.SetSymbolAndLinked(constant, M::SYM_LIT_INTEGER);
    model.SetSymbolAndLinked(value, M::SYM_INTEGER);
    model.SetValueTextAndLinked(value, "0");
}

// ============================================================================
// refactor_sym_cond_rec
// ============================================================================

bool CCblOoRefactorSymCondRec::Apply()
{
    CCobolModel* pModel = GetModel();
    if (pModel == nullptr)
        return true;
    const CTorvaIncludeTree& tree = pModel->GetIncludeTree();
    CStdArray<int> nodes;
    // Post-order puts nested copybooks before the ones that include them, so an inner item has its
    // record by the time the outer copybook is examined.
    tree.CollectNodes(nodes, TREE_POST_ORDER, tree.GetRoot());
    std::set<int> visited;
    bool bChanged = false;
    for (int node : nodes)
    {
        // The root is the source itself and not a copybook. The call stands before the ||, because
        // the other way round a first change would stop the remaining nodes from being looked at.
        if (node != tree.GetRoot())
            bChanged = WrapLoneItem(*pModel, node, visited) || bChanged;
    }
    // New records and changed levels alter the data layout, so the view is built again, once for
    // all changes together.
    if (bChanged)
    {
        pModel->CreateDataView();
        pModel->LayoutDataView();
    }
    return true;
}

// Turns a copybook with 01 FLAG PIC X and its level-88 names into a level-01 record that contains
// 03 FLAG with the same conditions. The checks come first, so a copybook that does not fit is left
// unchanged.
bool CCblOoRefactorSymCondRec::WrapLoneItem(CCobolModel& model, int node, std::set<int>& visited)
{
    CTorvaIncludeTree& tree = model.GetIncludeTree();
    // The node is marked even when it is rejected below, because later calls test against the
    // nodes walked so far.
    AddSubtree(tree, node, visited);
    const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
    if (pNode == nullptr || !model.IsValidObjectId(pNode->idObj))
        return false;
    const int item = pNode->idObj;
    // If the object after the item lies in this copybook, in one nested in it or in one walked
    // before, the item does not stand alone. No following object at all is fine.
    const int next = model.GetFollowingObject(item);
    if (next != -1 && visited.count(model.GetIncludeTreeNode(next)) != 0)
        return false;
    // The level is compared as a number, so 1 and 01 both qualify. A group item has no PICTURE and
    // drops out here.
    if (model.GetSymbolId(item) != M::SYM_VARIABLE || model.FindChildBySymbol(item, M::SYM_PICTURE) == -1 ||
        model.GetChildValueText(item, M::SYM_LEVEL).ToInt() != 1)
        return false;
    int conditions = 0;
    for (int sub : model.GetObjectConst(item).GetSubObjects())
    {
        // Sub-objects that declare nothing, such as the PICTURE, do not matter. A declaration
        // other than a condition name rules the item out, and so does having no condition at all.
        if (!model.IsDeclaration(sub))
            continue;
        if (model.GetSymbolId(sub) != M::SYM_SYMB_COND)
            return false;
        ++conditions;
    }
    if (conditions == 0)
        return false;
    // The item needs a level below the record's 01 before it can be a part of it.
    model.SetValueText(model.FindChildBySymbol(item, M::SYM_LEVEL), "03");
    int parent = -1;
    int position = -1;
    // The place is taken before the record exists. The record is then created at that index, and
    // the item moves in behind the record's name and level.
    model.GetParentAndIndex(item, parent, position);
    const int record = model.CreateDeclaration(parent, M::SYM_VARIABLE, -1, position);
    model.SetIncludeTreeNode(record, node, false);
    model.CreateIdentifier(record, tree.GetFilePath(pNode->idFile, true).GetTitle(), M::SYM_NAME);
    model.CreateValue(record, "01", M::SYM_LEVEL);
    model.SetIncludeTreeNode(record, node, true);
    model.MoveObject(item, record, -1);
    // The copybook's outermost object is now the record, so the include node must point to it
    // instead of the item.
    if (CTorvaIncludeNode* p = tree.GetIncludeNode(node))
        p->idObj = record;
    return true;
}

// ============================================================================
// refactor_as400_copybooks
// ============================================================================

bool CCblOoRefactorAs400Copybooks::Apply()
{
    // The rule works for the AS400 language value only. Parameters of another class fail the cast
    // and leave the tree alone.
    CCobolModel* pModel = GetModel();
    auto* pParm = dynamic_cast<CCblOoConversionParm*>(m_pParm);
    if (pModel == nullptr || pParm == nullptr ||
        pParm->GetLanguageValue() != CCblOoConversionParm::LANGUAGE_VALUE_AS400)
        return true;
    CTorvaIncludeTree& tree = pModel->GetIncludeTree();
    // Several include nodes can refer to one file. The set makes sure that each file is renamed
    // once.
    std::set<int> files;
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        const CTorvaIncludeNode* p = tree.GetIncludeNode(node);
        // Slots may be empty, and a negative file id means that the node has no file to rename.
        if (p != nullptr && p->idFile >= 0)
            files.insert(p->idFile);
    }
    for (int file : files)
    {
        CStdPath path = tree.GetFilePath(file, false);
        if (!(path.GetTitle() == ALL_FORMATS_TITLE))
            continue;
        // The directory that gives the title is then dropped from the path:
        // LIB/CUSTOMER/DDS-ALL-FORMATS becomes LIB/CUSTOMER. Without a directory name there is
        // nothing to name the copybook after.
        const CStdString title = path.GetDirName(0);
        if (title.IsEmpty())
            continue;
        path.RemoveTrailingDirs(1);
        path.SetTitle(title);
        tree.SetFilePath(file, path, false);
    }
    return true;
}
