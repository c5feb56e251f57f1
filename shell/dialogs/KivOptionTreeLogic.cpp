/*
 * Keeps a tree of items in step with the group nodes of an option tree and turns keys and menu
 * commands into messages to the owner. Fill and InsertNodeItem create items and record them in
 * m_itemTable, which is indexed by node and holds 0 for a node without an item; the selection hook
 * searches that table to tell the owner which node was selected. Insert and Delete only send
 * requests; ArrayElementInserted and ArrayElementDeleted then bring the items in line with the
 * changed tree. BeginUpdate and EndUpdate calls nest through the recursive methods, so each must
 * stay paired.
 */
#include "shell/dialogs/KivOptionTreeLogic.h"

#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeReceiver.h"

// GroupImages computes indexes into this table, so the order is fixed: 0 is the root, 1 to 4
// groups of other subtypes, 5 to 12 KIVSUB_INPUT, 13 to 20 KIVSUB_IO and 21 to 24 KIVSUB_OUTPUT.
const int CKivOptionTreeLogic::TREE_ICON_IDS[IMAGE_COUNT] = {3093, 3021, 3022, 3023, 3024, 3026, 3027, 3028, 3029,
                                                             3030, 3031, 3033, 3034, 3035, 3036, 3037, 3038, 3039,
                                                             3040, 3042, 3043, 3044, 3045, 3046, 3047};

// Looks at the direct children only; a "Parser File" deeper down does not count.
bool KivGroupHasParser(const CKivOptionTree& tree, int nNode)
{
    for (int n = tree.FirstChild(nNode); n != -1; n = tree.NextSibling(n))
        if (tree.ItemAt(n).GetName() == "Parser File")
            return true;
    return false;
}

// Works by position: menu[1] must be the insert entry and menu[2] the delete entry, so the menu
// needs at least three entries in that order. On an array node insert keeps its state, and delete
// is enabled only when the node has a position of 0 or more.
void KivEnableArrayCommands(const CKivOptionTree& tree, int nNode, const CKivOption& option, CKivMenu& menu)
{
    if (option.IsArray())
    {
        int nPosition = -1;
        int nCount = 0;
        tree.GetArrayIndex(nNode, nPosition, nCount);
        menu[2].bEnabled = nPosition >= 0;
    }
    else
        menu[1].bEnabled = menu[2].bEnabled = false;
}

CKivOptionTreeLogic::CKivOptionTreeLogic()
{
    // Ignores the item passed in and looks the node up in m_itemTable, so a selection of an item
    // that is not in the table sends nothing.
    m_items.SetSelectionHook([this](int) {
        const int nNode = GetSelectedNode();
        if (nNode != -1)
            Send(KIVWM_SELECT_NODE, nNode);
    });
}

CKivOptionTreeLogic::~CKivOptionTreeLogic() = default;

void CKivOptionTreeLogic::SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner)
{
    m_pProject = pProject;
    m_pOwner = pOwner;
}

void CKivOptionTreeLogic::Send(int nMessage, std::int64_t wParam) const
{
    KivSendToOwner(m_pOwner, nMessage, wParam);
}

void CKivOptionTreeLogic::ShowReadOnly() const
{
    if (m_pHost != nullptr)
        m_pHost->ShowMessage(KIVTXT_TREE_READ_ONLY, KIVTXT_NOTIFICATION, KIVMB_INFORMATION);
}

// ---- items of nodes ------------------------------------------------------------------------

void CKivOptionTreeLogic::Fill(const CKivOptionTree& tree, int nStart, int nParentItem, bool bClear)
{
    m_items.BeginUpdate();
    if (bClear)
    {
        // The table is emptied before the items go, so a selection change raised during the
        // deletion finds no node and sends no outdated one to the owner.
        m_itemTable.clear();
        m_items.DeleteAllItems();
    }
    if (nStart == -1)
        nStart = tree.GetRoot();
    // Covers nStart and the siblings after it, not nStart alone. A node that gets no item has its
    // whole subtree left out.
    for (int n = nStart; n != -1; n = tree.NextSibling(n))
    {
        const int nItem = InsertNodeItem(tree, n, nParentItem);
        if (nItem != 0 && tree.FirstChild(n) != -1)
            Fill(tree, tree.FirstChild(n), nItem, false);
    }
    m_items.EndUpdate();
}

int CKivOptionTreeLogic::InsertNodeItem(const CKivOptionTree& tree, int nNode, int nParentItem, int nAfterItem)
{
    if (nNode < 0)
        return 0;
    // Grows the table up to the node's index, with 0 for the gap: node 7 in a table of 5 entries
    // makes it 8 long, and nodes 5 and 6 have no item.
    if (static_cast<int>(m_itemTable.size()) <= nNode)
        m_itemTable.resize(nNode + 1, 0);
    int nItem = 0;
    if (IsNodeShown(tree, nNode))
    {
        CStdString text;
        int nImage = 0;
        int nSelected = 0;
        GetNodeDisplay(tree, nNode, text, nImage, nSelected);
        nItem = m_items.InsertItem(nParentItem, text, nImage, nSelected, nNode, nAfterItem);
    }
    // Written even when no item was made, so a node index that is used again does not keep the
    // item of its former node.
    m_itemTable[nNode] = nItem;
    return nItem;
}

// Deletes the item and, unless bSingle, the siblings after it. Children go first, one by one, so
// that the table entry of each node in the subtree is reset too. Only item data is used, never the
// option tree, so it also works once the nodes are gone.
void CKivOptionTreeLogic::DeleteItems(int nItem, bool bSingle)
{
    m_items.BeginUpdate();
    while (m_items.IsItem(nItem))
    {
        // Read before the deletion, as nItem is no longer an item afterwards.
        const int nNext = m_items.GetNextSibling(nItem);
        if (m_items.HasChildren(nItem))
            DeleteItems(m_items.GetFirstChild(nItem), false);
        const std::int64_t nNode = m_items.GetData(nItem);
        if (nNode >= 0 && nNode < static_cast<std::int64_t>(m_itemTable.size()))
            m_itemTable[nNode] = 0;
        m_items.DeleteItem(nItem);
        if (bSingle)
            break;
        nItem = nNext;
    }
    m_items.EndUpdate();
}

int CKivOptionTreeLogic::GetNodeItem(int nNode) const
{
    return (nNode >= 0 && nNode < static_cast<int>(m_itemTable.size())) ? m_itemTable[nNode] : 0;
}

// Searches the table from the front, so its cost grows with the highest node index; gives -1
// without a selection or for an item the table does not hold.
int CKivOptionTreeLogic::GetSelectedNode() const
{
    const int nItem = m_items.GetSelected();
    if (nItem == 0)
        return -1;
    for (int n = 0; n < static_cast<int>(m_itemTable.size()); ++n)
        if (m_itemTable[n] == nItem)
            return n;
    return -1;
}

void CKivOptionTreeLogic::SelectNodeItem(int nNode)
{
    const int nItem = GetNodeItem(nNode);
    if (nItem != 0)
        m_items.Select(nItem);
}

// Opens nDepth levels: with 2, the starting items and their children are expanded, and the
// recursion stops at depth 0. An nItem of 0 starts at the first top-level item. bSiblings matters
// for the starting level only; below it all siblings are opened.
void CKivOptionTreeLogic::ExpandLevels(int nItem, bool bSiblings, int nDepth)
{
    if (nDepth <= 0)
        return;
    m_items.BeginUpdate();
    if (nItem == 0)
        nItem = m_items.GetFirstChild(KIVITEM_ROOT);
    for (int n = nItem; n != 0; n = bSiblings ? m_items.GetNextSibling(n) : 0)
    {
        if (m_items.HasChildren(n))
        {
            m_items.Expand(n, true);
            ExpandLevels(m_items.GetFirstChild(n), true, nDepth - 1);
        }
    }
    m_items.EnsureVisible(m_items.GetFirstChild(KIVITEM_ROOT));
    m_items.EndUpdate();
}

bool CKivOptionTreeLogic::IsNodeShown(const CKivOptionTree& tree, int nNode) const
{
    return tree.IsNode(nNode) && tree.ItemAt(nNode).IsGroup();
}

// Each picture is a base index for subtype and parser, plus 1 for an array. A KIVSUB_INPUT array
// with a parser gets 7 + 1 = 8, and 11 + 1 = 12 when selected. KIVSUB_OUTPUT and the default case
// have no parser pictures. Nodes that are not groups get -1 for both.
void CKivOptionTreeLogic::GroupImages(const CKivOptionTree& tree, int nNode, int& nImage, int& nSelectedImage)
{
    nImage = nSelectedImage = -1;
    if (!tree.IsNode(nNode) || !tree.ItemAt(nNode).IsGroup())
        return;
    if (nNode == tree.GetRoot())
    {
        nImage = nSelectedImage = 0;
        return;
    }
    const CKivOption& option = tree.ItemAt(nNode);
    const int nArray = option.IsArray() ? 1 : 0;
    const bool bParser = KivGroupHasParser(tree, nNode);
    switch (option.GetSubtype())
    {
    case KIVSUB_INPUT:
        nImage = (bParser ? 7 : 5) + nArray;
        nSelectedImage = (bParser ? 11 : 9) + nArray;
        break;
    case KIVSUB_IO:
        nImage = (bParser ? 15 : 13) + nArray;
        nSelectedImage = (bParser ? 19 : 17) + nArray;
        break;
    case KIVSUB_OUTPUT:
        nImage = 21 + nArray;
        nSelectedImage = 23 + nArray;
        break;
    default:
        nImage = 1 + nArray;
        nSelectedImage = 3 + nArray;
        break;
    }
}

void CKivOptionTreeLogic::GetNodeDisplay(const CKivOptionTree& tree, int nNode, CStdString& text, int& nImage,
                                         int& nSelectedImage) const
{
    text = tree.GetNodeName(nNode);
    GroupImages(tree, nNode, nImage, nSelectedImage);
}

void CKivOptionTreeLogic::RefillTree()
{
    if (m_pProject == nullptr)
        return;
    m_items.BeginUpdate();
    Fill(m_pProject->GetOptionTree(), -1, KIVITEM_ROOT, true);
    ExpandLevels(0, true, 2);
    const int nFirst = m_items.GetFirstChild(KIVITEM_ROOT);
    m_items.EnsureVisible(nFirst);
    m_items.EndUpdate();
    // Selected last, when table and items are complete, so that the hook can find the node and
    // report it to the owner.
    m_items.Select(nFirst);
}

// Reads text and pictures of every element in nNode's array again, since a change to one element
// can affect the others; elements without an item are skipped.
void CKivOptionTreeLogic::RenameArrayElements(const CKivOptionTree& tree, int nNode)
{
    CKivNodeArray nodes;
    tree.GetArrayNodes(nodes, nNode);
    for (int n : nodes)
    {
        const int nItem = GetNodeItem(n);
        if (nItem == 0)
            continue;
        CStdString text;
        int nImage = 0;
        int nSelected = 0;
        GetNodeDisplay(tree, n, text, nImage, nSelected);
        m_items.SetItem(nItem, text, nImage, nSelected);
    }
}

void CKivOptionTreeLogic::ArrayElementInserted(const CKivOptionTree& tree, int nOld, int nNew)
{
    m_items.BeginUpdate();
    const int nOldItem = GetNodeItem(nOld);
    if (nOldItem != 0 && tree.IsNode(nNew))
    {
        const int nParentItem = m_items.GetParent(nOldItem);
        // Finds the item just before the old one, so that the new item lands directly above it.
        // With children A, B, C and C as the old item, nAfter ends as B; if A is the old item, it
        // stays KIVITEM_FIRST.
        int nAfter = KIVITEM_FIRST;
        for (int nChild : m_items.GetChildren(nParentItem))
        {
            if (nChild == nOldItem)
                break;
            nAfter = nChild;
        }
        const int nNewItem = InsertNodeItem(tree, nNew, nParentItem, nAfter);
        // Starts at the first child, because Fill on nNew itself would go on to its siblings and
        // insert them a second time.
        if (nNewItem != 0 && tree.FirstChild(nNew) != -1)
            Fill(tree, tree.FirstChild(nNew), nNewItem, false);
    }
    RenameArrayElements(tree, nOld);
    m_items.EndUpdate();
}

// nNext is a remaining element through which the rest of the array is found and relabelled; nItem
// may be 0 when the deleted node had no item.
void CKivOptionTreeLogic::ArrayElementDeleted(const CKivOptionTree& tree, int nItem, int nNext)
{
    m_items.BeginUpdate();
    if (nItem != 0)
        DeleteItems(nItem, true);
    RenameArrayElements(tree, nNext);
    m_items.EndUpdate();
}

// ---- user input ----------------------------------------------------------------------------

void CKivOptionTreeLogic::OnKey(int nKey)
{
    switch (nKey)
    {
    case KIVKEY_RIGHT:
        // A group with child items is left to the view's own handling of the key.
        if (m_items.GetSelected() != 0 && !m_items.HasChildren(m_items.GetSelected()))
            Send(KIVWM_FOCUS, 1);
        break;
    case KIVKEY_TAB:
        Send(KIVWM_FOCUS, 1);
        break;
    case KIVKEY_INSERT:
        Insert();
        break;
    case KIVKEY_DELETE:
        Delete();
        break;
    case KIVKEY_ENTER:
        Open();
        break;
    default:
        break;
    }
}

CKivMenu CKivOptionTreeLogic::ContextMenu(int nHitItem)
{
    if (m_bReadOnly)
    {
        ShowReadOnly();
        return {};
    }
    // Selecting the hit item also reports its node to the owner through the hook. With 0 or an
    // unknown item the current selection stays and gets the menu.
    if (m_items.IsItem(nHitItem))
        m_items.Select(nHitItem);
    const int nItem = m_items.GetSelected();
    if (nItem == 0 || m_pProject == nullptr)
        return {};
    m_nContextNode = static_cast<int>(m_items.GetData(nItem));
    const CKivOptionTree& tree = m_pProject->GetOptionTree();
    CKivMenu menu = {
        {KIVCMD_MODIFY, "&Open", true}, {KIVCMD_INSERT, "&Insert", true}, {KIVCMD_DELETE, "&Delete", true}};
    CKivOption option;
    tree.GetItem(m_nContextNode, option);
    KivEnableArrayCommands(tree, m_nContextNode, option, menu);
    return menu;
}

void CKivOptionTreeLogic::OnCommand(int nCommand)
{
    switch (nCommand)
    {
    case KIVCMD_MODIFY:
        Open();
        break;
    case KIVCMD_INSERT:
        Insert();
        break;
    case KIVCMD_DELETE:
        Delete();
        break;
    default:
        break;
    }
}

void CKivOptionTreeLogic::Open()
{
    const int nItem = m_items.GetSelected();
    if (nItem == 0)
        return;
    ExpandLevels(nItem, true, 1);
    Send(KIVWM_FOCUS, 1);
}

// nNode is set even when the result is false, so callers must test the result before using it.
bool CKivOptionTreeLogic::SelectedArrayNode(int& nNode) const
{
    nNode = GetSelectedNode();
    CKivOption option;
    return nNode != -1 && m_pProject != nullptr && m_pProject->GetOptionTree().GetItem(nNode, option) &&
           option.IsArray();
}

void CKivOptionTreeLogic::Insert()
{
    // Checked here as well as in ContextMenu, because the Insert key arrives without a menu.
    if (m_bReadOnly)
    {
        ShowReadOnly();
        return;
    }
    int nNode = -1;
    if (!SelectedArrayNode(nNode))
        return;
    m_items.EnsureVisible(GetNodeItem(nNode));
    Send(KIVWM_INSERT_ELEMENT, nNode);
}

void CKivOptionTreeLogic::Delete()
{
    if (m_bReadOnly)
    {
        ShowReadOnly();
        return;
    }
    int nNode = -1;
    if (!SelectedArrayNode(nNode))
        return;
    // The next sibling is taken before the owner deletes the node (and may
    // hand its index out again).
    const int nNext = m_pProject->GetOptionTree().NextSibling(nNode);
    Send(KIVWM_DELETE_ELEMENT, nNode);
    // Sent after the delete request, so that the owner ends on the node that followed the deleted
    // one.
    Send(KIVWM_SELECT_NODE, nNext);
}
