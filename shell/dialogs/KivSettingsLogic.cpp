/*
 * Keeps a tree control and a list control on the same project, owner, host and read-only state by
 * passing each setting to both. Calls that can affect the title or status text end in UpdateTitle,
 * which carries no text itself and only runs the hook. GetTitle and GetStatusText build their
 * strings afresh from the project and the tree's selection on each call.
 */
#include "shell/dialogs/KivSettingsLogic.h"

#include "shell/core/KivOption.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeReceiver.h"

#include <algorithm>

void CKivSettingsLogic::SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner)
{
    m_pProject = pProject;
    m_pOwner = pOwner;
    m_tree.SetProject(pProject, pOwner);
    m_list.SetProject(pProject, pOwner, false);
    UpdateTitle();
}

void CKivSettingsLogic::SetHost(IKivDialogHost* pHost)
{
    m_tree.SetHost(pHost);
    m_list.SetHost(pHost);
}

void CKivSettingsLogic::RefillTree()
{
    m_tree.RefillTree();
    UpdateTitle();
}

void CKivSettingsLogic::SelectNode(int nNode)
{
    // With -1 the tree's selection is read, not changed. The result can still be -1 when nothing
    // is selected, and the list filter then gets that value.
    if (nNode == -1)
        nNode = m_tree.GetSelectedNode();
    else
        m_tree.SelectNodeItem(nNode);
    m_list.SetFilter(KIVOPT_CHILDREN_OF, nNode, true);
    UpdateTitle();
}

void CKivSettingsLogic::RefreshNode(int nNode)
{
    m_list.RefreshRows(nNode);
    UpdateTitle();
}

void CKivSettingsLogic::SetReadOnly(bool bReadOnly)
{
    m_bReadOnly = bReadOnly;
    m_tree.SetReadOnly(bReadOnly);
    m_list.SetReadOnly(bReadOnly);
    UpdateTitle();
}

int CKivSettingsLogic::FitTreePane(int nBoth, int nTreeNeed, int nListNeed)
{
    // With 800 pixels for both, a tree needing 500 and a list needing 250, the limit is max(400,
    // 550), so the tree gets its 500. If the list needs 600, the limit drops to 400. The outer max
    // turns a negative result into 0.
    return std::max(0, std::min(nTreeNeed, std::max(nBoth / 2, nBoth - nListNeed)));
}

CStdString CKivSettingsLogic::GetTitle() const
{
    if (m_pProject == nullptr)
        return CAPTION;
    CStdString title = m_pProject->GetName() + " - ";
    title += m_pProject->GetFile().IsEmpty() ? CStdString("Default") : m_pProject->GetFile().GetFileName();
    // A modified project named Demo without a file, in read-only mode, reads "Demo - Default *
    // (Read-Only)".
    if (m_pProject->IsModified())
        title += " *";
    if (m_bReadOnly)
        title += " (Read-Only)";
    return title;
}

CStdString CKivSettingsLogic::GetStatusText() const
{
    const int nNode = m_tree.GetSelectedNode();
    if (nNode == -1 || m_pProject == nullptr)
        return CStdString();
    return m_pProject->GetOptionTree().GetPath(nNode).GetText();
}

void CKivSettingsLogic::OnResize(int nListClientWidth)
{
    // The width is set first because the refill works out the columns from it.
    m_list.SetClientWidth(nListClientWidth);
    if (m_pProject != nullptr)
        m_list.Refill(true);
}

bool CKivSettingsLogic::OnClose()
{
    if (m_pOwner == nullptr)
        return true;
    KivSendToOwner(m_pOwner, KIVWM_SHOW_SETTINGS, 0);
    return false;
}

void CKivSettingsLogic::UpdateTitle() const
{
    if (m_changed)
        m_changed();
}
