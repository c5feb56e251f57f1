// CKivOptionTreeLogic: what the option tree control of the settings window
// shows and does, without the toolkit.
//
// The control shows the groups of the project's option tree as items of a
// tree view (CKivItemTree; each item's data is its node index) and turns
// keys, context-menu commands and selections into requests to its owner, the
// main dialog (messages KIVWM_SELECT_NODE, KIVWM_INSERT_ELEMENT,
// KIVWM_DELETE_ELEMENT and KIVWM_FOCUS, see KivDialogHost.h). It never
// changes the option tree: the owner changes it and then updates the items
// with the item operations below (Fill, InsertNodeItem, DeleteItems,
// SelectNodeItem) or RefillTree.
//
// The item table maps node indexes to item ids (0: the node has no item).
// Node indexes are reused by the tree after a deletion, so the owner refills
// or updates the items after every insertion and deletion.
//
// Pictures are indexes into the control's image list of 25 icons
// (TREE_ICON_IDS gives the icon resource of each index).
//
// The view (CKivOptionTreeCtrl) forwards key presses to OnKey before its
// own key handling, asks ContextMenu what to show, and sends the chosen
// command to OnCommand; Enter is OnKey(KIVKEY_ENTER).
#pragma once

#include "shell/dialogs/KivDialogHost.h"
#include "shell/dialogs/KivItemTree.h"

#include <vector>

class CKivOption;
class CKivOptionTree;
class CKivProject;
class CKivRunTimeReceiver;

class CKivOptionTreeLogic
{
public:
    static constexpr int IMAGE_COUNT = 25;
    // Icon resource of each image index.
    static const int TREE_ICON_IDS[IMAGE_COUNT];
    static constexpr int MENU_ID = 3101; // "Project Tree Menu"

    CKivOptionTreeLogic();
    virtual ~CKivOptionTreeLogic();
    CKivOptionTreeLogic(const CKivOptionTreeLogic&) = delete;
    CKivOptionTreeLogic& operator=(const CKivOptionTreeLogic&) = delete;

    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner);
    CKivProject* GetProject() const noexcept { return m_pProject; }
    void SetHost(IKivDialogHost* pHost) { m_pHost = pHost; }
    void SetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly; }
    bool IsReadOnly() const noexcept { return m_bReadOnly; }

    CKivItemTree& Items() noexcept { return m_items; }
    const CKivItemTree& Items() const noexcept { return m_items; }

    // ---- items of nodes ---------------------------------------------------------------
    // Builds items for start (-1: the root) and its following siblings under
    // parentItem; a shown node's children are filled below its item, a
    // hidden node is skipped with its subtree. bClear empties everything first.
    void Fill(const CKivOptionTree& tree, int nStart, int nParentItem, bool bClear);
    // One item for the node after nAfterItem (or a KIVITEM_* place) when
    // IsNodeShown; records it in the item table and returns it (0 otherwise).
    int InsertNodeItem(const CKivOptionTree& tree, int nNode, int nParentItem, int nAfterItem = KIVITEM_LAST);
    // Deletes the item and, unless bSingle, its following siblings; their
    // table entries are cleared.
    void DeleteItems(int nItem, bool bSingle);
    // The item of a node, 0 when it has none.
    int GetNodeItem(int nNode) const;
    // The node of the selected item, -1 when none.
    int GetSelectedNode() const;
    void SelectNodeItem(int nNode);
    // From nItem (0: the first top-level item), expands items that have
    // children, down to depth levels, with the following siblings when
    // bSiblings; then the first top-level item is scrolled into view.
    void ExpandLevels(int nItem, bool bSiblings, int nDepth);

    // Yes exactly for groups.
    virtual bool IsNodeShown(const CKivOptionTree& tree, int nNode) const;
    // Text = node name with its array postfix; pictures of the group.
    virtual void GetNodeDisplay(const CKivOptionTree& tree, int nNode, CStdString& text, int& nImage,
                                int& nSelectedImage) const;
    // Picture pair of a group node (-1, -1 for any other option).
    static void GroupImages(const CKivOptionTree& tree, int nNode, int& nImage, int& nSelectedImage);

    // Fills the items from the project's tree, opens two levels, selects and
    // shows the first top-level item.
    void RefillTree();
    // After the owner inserted nNew (a copy of the array element nOld) in
    // front of nOld, or deleted the element whose item was nItem: the items
    // change in place (the new element's items before the old one's, the
    // deleted element's items gone) and every element of the array is named
    // by its new position. Other items keep their open state, the view its
    // scroll position.
    void ArrayElementInserted(const CKivOptionTree& tree, int nOld, int nNew);
    void ArrayElementDeleted(const CKivOptionTree& tree, int nItem, int nNext);

    // ---- user input -------------------------------------------------------------------------
    // Acts on a key before the view's own handling (which runs afterwards).
    void OnKey(int nKey);
    // The context menu for a click on nHitItem (0: the menu key or a click
    // beside the items; the selected item is used). A read-only control
    // shows the read-only message and gives an empty menu; so does a
    // control without a selected item.
    CKivMenu ContextMenu(int nHitItem);
    int GetContextNode() const noexcept { return m_nContextNode; }
    void OnCommand(int nCommand);

    // Commands, also reachable by OnCommand.
    void Open();
    void Insert();
    void Delete();

private:
    void Send(int nMessage, std::int64_t wParam) const;
    void ShowReadOnly() const;
    bool SelectedArrayNode(int& nNode) const;
    void RenameArrayElements(const CKivOptionTree& tree, int nNode);

    CKivItemTree m_items;
    std::vector<int> m_itemTable; // node index -> item id
    CKivProject* m_pProject = nullptr;
    CKivRunTimeReceiver* m_pOwner = nullptr;
    IKivDialogHost* m_pHost = nullptr;
    bool m_bReadOnly = false;
    int m_nContextNode = -1;
};

// True when one of the node's direct children is named "Parser File"
// (case-sensitive), which gives a group the parser pictures.
bool KivGroupHasParser(const CKivOptionTree& tree, int nNode);

// Enables the Insert (entry 1) and Delete (entry 2) commands of an option's
// context menu: Insert for an array option, Delete for an array option that
// has a position in its array; both off otherwise.
void KivEnableArrayCommands(const CKivOptionTree& tree, int nNode, const CKivOption& option, CKivMenu& menu);
