// CKivSettingsLogic: the settings window without the toolkit.
//
// The settings window shows the project's option tree as an explorer: the
// groups in the option tree control on the left, the children of the
// selected group in the option list control on the right, and the option
// path of the selected group in the status bar. The main dialog (its owner)
// creates it once, hands it the project, shows and hides it, and carries out
// every request of the two controls; the window never changes the tree.
//
// The owner's side, in the order it normally calls it:
//   SetProject(project, owner)   both controls get the project and the owner
//   RefillTree()                 after building, loading or resetting the tree
//   SelectNode(node)             answer to KIVWM_SELECT_NODE (-1: the selected item)
//   RefreshNode(node)            answer to KIVWM_OPTION_CHANGED (-1: every row)
//   SetReadOnly(bool)            while a modal option dialog edits the same tree
//   GetTitle()                   after the project's name, file or modified flag changed
// Closing the window sends KIVWM_SHOW_SETTINGS with 0 to the owner, which
// hides it; without an owner the window hides itself (OnClose says which).
//
// The change hook tells the view that the title or the status text changed.
#pragma once

#include "shell/dialogs/KivOptionListLogic.h"
#include "shell/dialogs/KivOptionTreeLogic.h"

#include <functional>

class CKivProject;
class CKivRunTimeReceiver;

class CKivSettingsLogic
{
public:
    static constexpr const char* CAPTION = "Project Settings";
    static constexpr int WIDTH = 800; // initial size of the window in pixels
    static constexpr int HEIGHT = 400;
    static constexpr int TREE_WIDTH = 250; // initial width of the tree pane
    static constexpr int WINDOW_ICON = 3094;

    // The tree pane's width when the window fits its panes (nBoth: the width
    // of the two): what the tree's items need (nTreeNeed), up to half of the
    // two, and beyond half up to what the list does not need (nListNeed: its
    // names and values whole). A tree narrower than its pane leaves the rest
    // to the list; a tree item cut shows whole in its tip.
    static int FitTreePane(int nBoth, int nTreeNeed, int nListNeed);

    using ChangeHook = std::function<void()>;

    CKivSettingsLogic() = default;
    CKivSettingsLogic(const CKivSettingsLogic&) = delete;
    CKivSettingsLogic& operator=(const CKivSettingsLogic&) = delete;

    // Both controls get the project and the owner (the list in settings-window
    // mode, not standalone).
    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner);
    CKivProject* GetProject() const noexcept { return m_pProject; }
    CKivRunTimeReceiver* GetOwner() const noexcept { return m_pOwner; }
    void SetHost(IKivDialogHost* pHost);

    CKivOptionTreeLogic& Tree() noexcept { return m_tree; }
    CKivOptionListLogic& List() noexcept { return m_list; }

    void RefillTree();
    // -1: the node of the selected tree item. Selects the node's tree item
    // when it has one, shows the node's children in the list and updates the
    // status text.
    void SelectNode(int nNode);
    void RefreshNode(int nNode);
    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const noexcept { return m_bReadOnly; }

    // Name, " - ", "Default" or the project file's name, " *" when modified,
    // " (Read-Only)" in read-only mode.
    CStdString GetTitle() const;
    // Option path of the selected tree item's node; empty without one.
    CStdString GetStatusText() const;
    // The list's client width changed: with a project the list is refilled
    // with a depth reset, which recomputes the column widths.
    void OnResize(int nListClientWidth);
    // The user closes the window: true when the window must hide itself
    // (there is no owner); otherwise the owner was asked to hide it.
    bool OnClose();

    void SetChangeHook(ChangeHook hook) { m_changed = std::move(hook); }
    // Tells the view to update the title and status text (the owner calls it
    // after marking the project modified or saving it).
    void UpdateTitle() const;

private:
    CKivOptionTreeLogic m_tree;
    CKivOptionListLogic m_list;
    CKivProject* m_pProject = nullptr;
    CKivRunTimeReceiver* m_pOwner = nullptr;
    bool m_bReadOnly = false;
    ChangeHook m_changed;
};
