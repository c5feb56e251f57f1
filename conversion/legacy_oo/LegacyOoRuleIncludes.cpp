// CLegacyOoConversionRule: further models of the workspace and the objects
// an include (copybook) contributed.
#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include "conversion/engine/UvoModelAccess.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/JavaText.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangHyperModelHandler.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The extension of the source file a further model names.
constexpr const char* kSiblingExtension = "oo";

// The name as one plain file name: identifier characters only.
CStdString PlainFileName(const CStdString& name)
{
    // Each character that cannot stand in a Java identifier becomes an underscore, so a name such
    // as "A-B.C" gives "A_B_C" and can bring no path separator or extension of its own. Different
    // names can fall together: "A-B" and "A_B" both give "A_B".
    CStdString text;
    for (char ch : name.Str())
        text += IsJavaIdentifierPart(ch) ? ch : '_';
    return text.IsEmpty() ? CStdString("_") : text;
}

bool Contains(const CStdArray<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// ============================================================================
// Further models
// ============================================================================

int CLegacyOoConversionRule::CreateSiblingModel(const CStdString& name, bool bShared)
{
    COoModel* pTarget = GetTargetModel();
    CLangHyperModelHandler* pHandler = m_pParm->GetHandler();
    if (pTarget == nullptr || pHandler == nullptr)
        return -1;
    const CStdString fileName = PlainFileName(name);
    CStdPath path;
    // The target model's path supplies the directory; only the file name is exchanged, so the new
    // model lands beside it.
    if (!pHandler->GetModelPath(m_pParm->GetTargetId(), path))
        return -1;
    path.SetFileName(fileName);
    // A shared copybook's class is made by the program earliest in the
    // input, so that it does not depend on which thread got there first.
    const int id = CUvoModelAccess::MakeModel(*m_pParm, path, bShared);
    if (id < 0)
        return id;
    CTorvaModel* pModel = pHandler->GetModel(id);
    // The id is still good for the caller here; only the setup of the include tree is left out.
    if (pModel == nullptr)
        return id;
    // The new model gets an include tree of its own, rooted at a source path made from the
    // target's root file: same directory, the new name and the sibling extension. Its root node is
    // then tied to object 0.
    const CTorvaIncludeTree& from = pTarget->GetIncludeTree();
    CStdPath source(from.GetFilePath(0, true));
    source.SetFileName(fileName);
    source.SetExtension(kSiblingExtension);
    CTorvaIncludeTree& tree = pModel->GetIncludeTree();
    tree.InitRoot(from.GetBaseDir(), source);
    if (CTorvaIncludeNode* pRoot = tree.GetIncludeNode(tree.GetRoot()))
        pRoot->idObj = 0;
    return id;
}

// Copies the object with its subtree below the given parent of the other model and returns the
// copy's id, or -1 when a model is missing, is no language model, or the object is not valid. The
// comment rows are carried over separately, object by object, after the subtree is copied.
int CLegacyOoConversionRule::CopyObjectToModel(int idModel, int object, int parent)
{
    COoModel* pTarget = GetTargetModel();
    auto* pOther = dynamic_cast<CLangModel*>(GetModel(idModel));
    if (pTarget == nullptr || pOther == nullptr || !pTarget->IsValidObjectId(object))
        return -1;
    const int copy = pOther->CopyObjectFromModel(*pTarget, object, parent, true, false);
    CStdArray<int> copies;
    pOther->GetSubtreeObjects(copy, TORVA_ORDER_PRE, copies, true);
    CLangCommentView& comments = pOther->GetCommentView();
    // The rows of the originals are found through the view's index of rows
    // by object: a search of every row for each copied object would make
    // moving the records of a large program quadratic.
    CLangCommentView& from = pTarget->GetCommentView();
    for (int c : copies)
    {
        // The external id of a copy names the object it was copied from; that link is the key to
        // the original's comment row.
        CTorvaObject& o = pOther->GetObject(c);
        const int original = o.GetExternalId();
        if (original == -1)
            continue;
        o.SetModelId(pOther->GetModelId());
        o.SetLanguageId(pOther->GetLanguageIndex());
        // Include node numbers count within one model's tree, so the number taken over from the
        // target would name an unrelated node here. Every copy with an original goes to the root
        // node.
        o.SetIncludeTreeNode(0);
        const int fromRow = from.FindIndexedRow(original);
        if (fromRow == -1 || from.GetCommentConst(fromRow).aStrings.IsEmpty())
            continue;
        const int row = comments.NewComment(-1, c, -1);
        // Read after the row is made: both views may be the same.
        comments.GetComment(row).aStrings = from.GetCommentConst(fromRow).aStrings;
    }
    return copy;
}

// The original is deleted only once a copy exists, so a failed copy leaves the target model as it
// was.
void CLegacyOoConversionRule::MoveObjectToModel(int idModel, int object, int parent)
{
    COoModel* pTarget = GetTargetModel();
    if (CopyObjectToModel(idModel, object, parent) != -1)
        pTarget->DeleteObject(object);
}

// ============================================================================
// Includes
// ============================================================================

void CLegacyOoConversionRule::CollectIncludeNodes(int node, CStdArray<int>& nodes) const
{
    nodes.RemoveAll();
    const COoModel* pTarget = GetTargetModel();
    if (pTarget == nullptr)
        return;
    pTarget->GetIncludeTree().CollectNodes(nodes, TREE_PRE_ORDER, node);
}

int CLegacyOoConversionRule::CollectIncludeObjects(int node, CStdArray<int>& objects) const
{
    objects.RemoveAll();
    const COoModel* pTarget = GetTargetModel();
    const CTorvaIncludeNode* pNode = pTarget != nullptr ? pTarget->GetIncludeTree().GetIncludeNode(node) : nullptr;
    if (pNode == nullptr || !pTarget->IsValidObjectId(pNode->idObj))
        return 0;
    CStdArray<int> nodes;
    CollectIncludeNodes(node, nodes);
    // Takes the unbroken run of objects that starts at the include's own object; nested includes
    // count as part of it. With node 4 nested in node 3, objects from nodes 3, 4, 3, 0, 3 give the
    // first three: the object from node 0 ends the run.
    for (int o = pNode->idObj; o != -1 && Contains(nodes, pTarget->GetIncludeTreeNode(o));
         o = pTarget->GetFollowingObject(o))
        objects.Add(o);
    return objects.GetSize();
}

int CLegacyOoConversionRule::WrapIncludeObjects(int node, const CStdString& name)
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(LEGACY_SYM_INCLUDE);
    CTorvaIncludeNode* pNode = pTarget != nullptr ? pTarget->GetIncludeTree().GetIncludeNode(node) : nullptr;
    if (pNode == nullptr || symbol == -1)
        return -1;
    CStdArray<int> objects;
    // The objects must be gathered before the node is pointed at the wrapper, because the search
    // starts from the node's object. An include that contributed nothing still gets an empty
    // wrapper.
    CollectIncludeObjects(node, objects);
    const int wrapper = pTarget->CreateDeclaration(pTarget->GetRoot(), symbol);
    pTarget->CreateIdentifier(wrapper, name, OO_SYM_NAME);
    pTarget->SetIncludeTreeNode(wrapper, node, false);
    for (int o : objects)
        pTarget->MoveObject(o, wrapper, -1);
    // From here on the wrapper stands for the include, so a later collection for this node starts
    // with it.
    pNode->idObj = wrapper;
    return wrapper;
}

int CLegacyOoConversionRule::ClassifyIncludeData(int node)
{
    const COoModel* pTarget = GetTargetModel();
    CLangModel* pSource = GetSourceLangModel();
    CStdArray<int> objects;
    if (pTarget == nullptr || pSource == nullptr || CollectIncludeObjects(node, objects) == 0)
        return COPYBOOK_KIND_NONE;
    CLangDataView& view = pSource->GetDataView();
    // -2 marks that no item has been seen yet, so the first one is not compared with a parent.
    int base = -2;
    int level = -1;
    bool bSameLevel = true;
    bool bGroup = false;
    bool bLastArray = false;
    for (int o : objects)
    {
        // A single object that is no variable makes the whole copybook code, unless differing
        // parents were met before it.
        if (pTarget->GetSymbolId(o) != OO_SYM_VARIABLE)
            return COPYBOOK_KIND_CODE;
        const int carrier = view.FindCarrier(pTarget->GetExternalId(o), pSource->GetModelId());
        const CLangDataCarrier& c = view.GetCarrierConst(carrier);
        if (base != -2 && c.idBase != base)
            return COPYBOOK_KIND_MIXED_PARENTS;
        base = c.idBase;
        int depth = 0;
        // Climbs the parent groups until an id of 0 or less. An item without a group has depth 0
        // and level 1, a member of a top group level 3, a member one group deeper level 5.
        for (int a = c.idBase; a > 0; a = view.GetCarrierConst(a).idBase)
            ++depth;
        const int itemLevel = 1 + 2 * depth;
        bSameLevel = bSameLevel && (level == -1 || level == itemLevel);
        level = itemLevel;
        bGroup = bGroup || c.IsGroup();
        bLastArray = m_pParm->GetTypeEvaluator().IsArrayCarrier(carrier);
    }
    if (!bSameLevel)
        return COPYBOOK_KIND_NONE;
    // The items share one parent group here. If that group has five members and the copybook
    // brought three, it holds only a part of the group.
    if (base > 0 && objects.GetSize() != view.GetCarrierConst(base).aidSubs.GetSize())
        return COPYBOOK_KIND_PART;
    // The array flag is that of the last item, which is enough because it counts only when there
    // is exactly one. A lone group that is no array is a record; several items, a lone elementary
    // item or an array are plain items.
    if (level == 1)
        return objects.GetSize() == 1 && bGroup && !bLastArray ? COPYBOOK_KIND_RECORD : COPYBOOK_KIND_ITEMS;
    return level == 3 ? COPYBOOK_KIND_SUB_ITEMS : COPYBOOK_KIND_DEEP_ITEMS;
}

int CLegacyOoConversionRule::GetTypeCode(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    const int type = pTarget != nullptr ? pTarget->FindChildBySymbol(object, OO_SYM_TYPE) : -1;
    if (type == -1)
        return COPYBOOK_KIND_NONE;
    // The type child holds its code as decimal text; text that does not start with a number reads
    // as 0.
    return std::atoi(pTarget->GetValueText(type).GetString());
}

bool CLegacyOoConversionRule::IsInsideInclude(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(LEGACY_SYM_INCLUDE);
    // Looks for the wrapper made by WrapIncludeObjects, so a copybook's objects count as inside
    // only after they have been wrapped.
    return pTarget != nullptr && symbol != -1 && pTarget->FindAncestorBySymbol(object, symbol) != -1;
}
