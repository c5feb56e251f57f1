// CKivOptionListDlgLogic: the option list dialogs without the toolkit.
//
// Two modal dialogs edit a selection of the project's options as a flat
// list (the option list control in standalone mode): "Option List" shows
// every option that is not a group (type 7, any subtype); the tabbed form
// ("Project Input Settings") shows one tab per I/O group of a subtype and
// lists the selected group's options (type 8, the group's node).
//
// The list control changes the tree in place; the opener (the main dialog)
// copies the tree before the dialog runs and puts the copy back unless the
// dialog ends with Apply. "&View..." asks the owner to show the settings
// window (KIVWM_SHOW_SETTINGS with 1); the dialog stays open.
#pragma once

#include "base/StdString.h"
#include "shell/core/KivOptionTree.h"
#include "shell/dialogs/KivOptionListLogic.h"

#include <vector>

class CKivProject;
class CKivRunTimeReceiver;
class IKivDialogHost;

class CKivOptionListDlgLogic
{
public:
    static constexpr const char* LIST_CAPTION = "Option List";
    static constexpr const char* TABS_CAPTION = "Project Input Settings";
    static constexpr const char* CANCEL_TIP = "Done - keep old settings";
    static constexpr const char* VIEW_TIP = "View settings in tree";
    static constexpr const char* APPLY_TIP = "Done - apply new settings";

    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner, int nType, int nSubtype, bool bTabs);
    void SetHost(IKivDialogHost* pHost);
    CKivOptionListLogic& List() noexcept { return m_list; }

    // Caption, icon, tabs and the first fill. False when the dialog must
    // end at once (no project, no group of the subtype); the reason was shown.
    bool Init();
    const CStdString& GetCaption() const noexcept { return m_caption; }
    int GetIcon() const noexcept { return m_nIcon; }
    bool HasTabs() const noexcept { return m_bTabs; }
    const std::vector<CStdString>& GetTabNames() const noexcept { return m_tabNames; }
    const CKivNodeArray& GetGroupNodes() const noexcept { return m_groups; }

    // Fills the list: the filter, or the options of the tab's group.
    void SelectTab(int nTab);
    int GetSelectedTab() const noexcept { return m_nTab; }
    // "&View...": the owner shows the settings window.
    void View() const;

    // Minimum client size for the buttons' measures.
    static void MinimumSize(int nMargin, int nGap, int nButtonWidth, int nButtonHeight, int& nWidth, int& nHeight);

private:
    CKivOptionListLogic m_list;
    CKivProject* m_pProject = nullptr;
    CKivRunTimeReceiver* m_pOwner = nullptr;
    IKivDialogHost* m_pHost = nullptr;
    int m_nType = KIVOPT_ANY_VALUE;
    int m_nSubtype = -1;
    bool m_bTabs = false;
    CStdString m_caption;
    int m_nIcon = 3025;
    std::vector<CStdString> m_tabNames;
    CKivNodeArray m_groups;
    int m_nTab = -1;
};
