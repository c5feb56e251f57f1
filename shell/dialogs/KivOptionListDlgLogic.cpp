/*
 * Prepares the option list dialogs: it picks the caption and icon, finds the groups that become
 * tabs and points the embedded list at the right options. SetProject and SetHost must come before
 * Init, which reads what they stored and reports through the host. In the tabbed form each tab
 * stands for one group node, and selecting it only changes the list's filter. Editing is left to
 * the list.
 */
#include "shell/dialogs/KivOptionListDlgLogic.h"

#include "shell/core/KivOption.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeReceiver.h"
#include "shell/dialogs/KivDialogHost.h"

void CKivOptionListDlgLogic::SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner, int nType, int nSubtype,
                                        bool bTabs)
{
    m_pProject = pProject;
    m_pOwner = pOwner;
    m_nType = nType;
    m_nSubtype = nSubtype;
    m_bTabs = bTabs;
    // The list is bound as standalone, so after an edit it refreshes its own rows instead of
    // waiting for the owner.
    m_list.SetProject(pProject, pOwner, true);
}

void CKivOptionListDlgLogic::SetHost(IKivDialogHost* pHost)
{
    m_pHost = pHost;
    m_list.SetHost(pHost);
}

bool CKivOptionListDlgLogic::Init()
{
    if (m_pProject == nullptr)
    {
        if (m_pHost != nullptr)
            m_pHost->ShowMessage("No project defined!", KIVTXT_NOTIFICATION, KIVMB_INFORMATION);
        return false;
    }
    if (!m_bTabs)
    {
        m_nIcon = 3025;
        m_caption = m_pProject->GetName() + " - Settings";
        m_list.SetFilter(m_nType, m_nSubtype, true);
        return true;
    }
    // A subtype outside the group range, such as the default -1, gets an empty name instead of
    // being looked up.
    const CStdString subtypeName = m_nSubtype >= 0 && m_nSubtype < KIVSUB_GROUP_COUNT
                                       ? CKivOption::SubtypeText(KIVOPT_GROUP, m_nSubtype)
                                       : CStdString();
    m_nIcon = m_nSubtype == KIVSUB_INPUT    ? 3032
              : m_nSubtype == KIVSUB_IO     ? 3041
              : m_nSubtype == KIVSUB_OUTPUT ? 3048
                                            : 3025;
    m_caption = m_pProject->GetName() + " - " + subtypeName + " Settings";
    const CKivOptionTree& tree = m_pProject->GetOptionTree();
    tree.FindOptions(m_groups, m_nType, m_nSubtype);
    if (m_groups.GetSize() == 0)
    {
        CStdString lower = subtypeName;
        lower.MakeLower();
        if (m_pHost != nullptr)
            m_pHost->ShowMessage("There are no " + lower + " settings!", KIVTXT_NOTIFICATION, KIVMB_WARNING);
        return false;
    }
    // Names and groups share their index: tab i shows the children of m_groups[i], so both must be
    // filled in the same order.
    m_tabNames.clear();
    for (int i = 0; i < m_groups.GetSize(); ++i)
        m_tabNames.push_back(tree.GetNodeName(m_groups[i]));
    SelectTab(0);
    return true;
}

void CKivOptionListDlgLogic::SelectTab(int nTab)
{
    if (!m_bTabs || nTab < 0 || nTab >= m_groups.GetSize())
        return;
    m_nTab = nTab;
    // The depth is reset because a user who had opened a nested group in the previous tab would
    // otherwise get an up row in this one.
    m_list.SetFilter(KIVOPT_CHILDREN_OF, m_groups[nTab], true);
}

void CKivOptionListDlgLogic::View() const
{
    KivSendToOwner(m_pOwner, KIVWM_SHOW_SETTINGS, 1);
}

// Leaves room for three buttons in either direction, with two gaps between them and a margin at
// both ends. Margin 10, gap 5 and buttons of 80 by 25 give 3 * 80 + 2 * 15 = 270 by 3 * 25 + 2 *
// 15 = 105.
void CKivOptionListDlgLogic::MinimumSize(int nMargin, int nGap, int nButtonWidth, int nButtonHeight, int& nWidth,
                                         int& nHeight)
{
    nWidth = 3 * nButtonWidth + 2 * (nMargin + nGap);
    nHeight = 3 * nButtonHeight + 2 * (nMargin + nGap);
}
