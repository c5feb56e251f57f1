/*
 * Turns a filtered selection of the project's option tree into list rows and carries out the
 * user's actions on them. SetFilter stores the filter and Refill rebuilds the rows, while
 * RefreshRows and FillRow renew existing ones. Keys and menu commands end in Activate, Insert or
 * Delete, which act on the selected row. Option values are edited in the tree directly, but
 * inserting and deleting array elements is requested from the owner. A standalone list then
 * updates itself; otherwise that is left to the owner. The change hook tells the control what to
 * redraw.
 */
#include "shell/dialogs/KivOptionListLogic.h"

#include "base/StdPath.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeReceiver.h"
#include "shell/dialogs/KivOptionTreeLogic.h"
#include "shell/dialogs/KivPathText.h"

#include <algorithm>

// The position in this table is the image number that TypeImage and ReadOnlyImage return, so
// entries cannot be reordered without changing both.
const int CKivOptionListLogic::LIST_ICON_IDS[IMAGE_COUNT] = {3021, 3022, 3026, 3027, 3028, 3029, 3035, 3036,
                                                             3037, 3038, 3044, 3045, 3060, 3055, 3058, 3057,
                                                             3059, 3056, 3054, 3053, 3062, 3061};

void CKivOptionListLogic::SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner, bool bStandalone)
{
    m_pProject = pProject;
    m_pOwner = pOwner;
    m_bStandalone = bStandalone;
}

void CKivOptionListLogic::Send(int nMessage, std::int64_t wParam) const
{
    // The owner handles the message before this returns and may refill the list meanwhile, so
    // callers save the row and node they still need.
    KivSendToOwner(m_pOwner, nMessage, wParam);
}

void CKivOptionListLogic::Message(const char* text, int nIcon) const
{
    if (m_pHost != nullptr)
        m_pHost->ShowMessage(text, KIVTXT_NOTIFICATION, nIcon);
}

void CKivOptionListLogic::Notify(int nWhat) const
{
    if (m_changed)
        m_changed(nWhat);
}

// ---- pictures ------------------------------------------------------------------------------

int CKivOptionListLogic::TypeImage(const CKivOptionTree& tree, int nNode, const CKivOption& option)
{
    // Group pictures come in pairs, plain and array. An input group with a parser that is an array
    // gives 4 + 1 = 5, which is icon 3029.
    const int nArray = option.IsArray() ? 1 : 0;
    switch (option.GetType())
    {
    case KIVOPT_GROUP:
    {
        const bool bParser = KivGroupHasParser(tree, nNode);
        switch (option.GetSubtype())
        {
        case KIVSUB_INPUT:
            return (bParser ? 4 : 2) + nArray;
        case KIVSUB_IO:
            return (bParser ? 8 : 6) + nArray;
        case KIVSUB_OUTPUT:
            return 10 + nArray;
        default:
            return nArray;
        }
    }
    case KIVOPT_BOOLEAN:
        return option.GetValueBoolean() ? 12 : 13;
    case KIVOPT_INTEGER:
        return 14;
    case KIVOPT_FLOAT:
        return 15;
    case KIVOPT_STRING:
        return 16;
    case KIVOPT_PATH:
        if (option.IsFile())
            return 17;
        if (option.IsDir())
            return 18;
        // A path marked neither as file nor as directory is judged by its current value: without a
        // file name it gets the directory picture.
        return CStdPath(option.GetValueText()).IsFileNameEmpty() ? 18 : 17;
    case KIVOPT_CHOICE:
        return 19;
    default:
        return -1;
    }
}

int CKivOptionListLogic::ReadOnlyImage(const CKivOption& option)
{
    return option.IsReadOnly() ? 21 : 20;
}

// ---- rows ----------------------------------------------------------------------------------

void CKivOptionListLogic::SetFilter(int nType, int nArgument, bool bResetDepth)
{
    m_nFilterType = nType;
    m_nFilterArgument = nArgument;
    Refill(bResetDepth);
}

void CKivOptionListLogic::ColumnWidths(int nClientWidth, int anWidths[4])
{
    // The four widths add up to the client width. For 300 they are 20, 20, 100 - 20 = 80 and 300 -
    // 100 - 20 = 180.
    anWidths[0] = 20;
    anWidths[1] = 20;
    anWidths[2] = nClientWidth / 3 - 20;
    anWidths[3] = nClientWidth - nClientWidth / 3 - 20;
}

// Moves the border between Name and Value without changing their sum. With 80 and 180 (room 260),
// needs of 120 and 100 give 120 and 140, and needs of 60 and 190 give 70 and 190. When both
// already fit, nothing moves.
void CKivOptionListLogic::FitToContent(int nNameWidth, int nValueWidth, int anWidths[4])
{
    const int nRoom = anWidths[2] + anWidths[3];
    // Needs of 200 and 150 exceed the room of 260: Name gets min(200, max(110, 260 - 86)) = 174
    // and Value keeps 86. If the value needed only 40 and the name 250, Name would get 220. A name
    // that already fits shrinks to its need, which leaves the rest to the value.
    if (nNameWidth + nValueWidth > nRoom)
    {
        // Not both whole: the names first (a value cut shows whole in its
        // tip, a name has none), as long as the values keep a third of the
        // room or what they need of it, whichever is less.
        if (nNameWidth > anWidths[2])
            anWidths[2] = std::min(nNameWidth, std::max(nRoom - nValueWidth, nRoom - nRoom / 3));
        else
            anWidths[2] = nNameWidth;
    }
    else if (nNameWidth > anWidths[2])
        anWidths[2] = nNameWidth;
    else if (nValueWidth > anWidths[3])
        anWidths[2] = nRoom - nValueWidth;
    anWidths[3] = nRoom - anWidths[2];
}

int CKivOptionListLogic::ClientWidthFor(int nNameWidth, int nValueWidth)
{
    // The Name column is a third of the width, the Value column the rest,
    // each less the picture beside it.
    int nWidth = std::max(3 * (nNameWidth + 20), (3 * (nValueWidth + 20) + 1) / 2);
    int anWidths[4];
    // ColumnWidths itself is the test, so the result stays right if its division changes. Needs of
    // 100 and 150 start at max(360, 255) = 360, which gives 100 and 220 and fits at once.
    for (ColumnWidths(nWidth, anWidths); anWidths[2] < nNameWidth || anWidths[3] < nValueWidth;
         ColumnWidths(nWidth, anWidths))
        ++nWidth;
    return nWidth;
}

void CKivOptionListLogic::Refill(bool bResetDepth)
{
    // Row numbers lose their meaning here, so the selection is dropped; a caller that wants to
    // keep it must select again afterwards.
    m_rows.clear();
    m_nSelected = -1;
    if (m_pProject != nullptr)
    {
        const CKivOptionTree& tree = m_pProject->GetOptionTree();
        CKivNodeArray nodes;
        tree.FindOptions(nodes, m_nFilterType, m_nFilterArgument, -1, true);
        // The depth counts how many groups the user has entered below the filter's starting point.
        // It decides whether an up row is shown.
        if (bResetDepth)
            m_nDepth = 0;
        for (int nNode : nodes)
        {
            m_rows.emplace_back();
            FillRow(static_cast<int>(m_rows.size()) - 1, nNode, false);
        }
        if (m_nDepth > 0)
        {
            // The up row leads to the parent of the group whose children are shown.
            m_rows.insert(m_rows.begin(), SKivListRow());
            FillRow(0, tree.GetParent(m_nFilterArgument), true);
        }
    }
    // The widths are computed even without a project, so the control gets valid columns for an
    // empty list.
    ColumnWidths(m_nClientWidth, m_anWidths);
    Notify(KIVLIST_ROWS | KIVLIST_SELECTION);
}

// The up row differs only in its name: its node, pictures and value are those of the parent, so
// activating it leads there. A node that cannot be read leaves the row as it was.
void CKivOptionListLogic::FillRow(int nRow, int nNode, bool bUp)
{
    if (m_pProject == nullptr || nRow < 0 || nRow >= static_cast<int>(m_rows.size()))
        return;
    const CKivOptionTree& tree = m_pProject->GetOptionTree();
    CKivOption option;
    if (!tree.GetItem(nNode, option))
        return;
    SKivListRow& row = m_rows[nRow];
    row.nNode = nNode;
    row.nTypeImage = TypeImage(tree, nNode, option);
    row.nReadOnlyImage = ReadOnlyImage(option);
    row.name = bUp ? CStdString(UP_ROW_TEXT) : tree.GetNodeName(nNode);
    row.value = DisplayValue(tree, nNode, option);
}

CStdString CKivOptionListLogic::DisplayValue(const CKivOptionTree& tree, int nNode, const CKivOption& option)
{
    if (!option.IsPath())
        return tree.GetValueText(nNode, KIVTEXT_DISPLAY);
    // The tree's display form with the path in the host's form; the base is
    // an option path and keeps its backslashes.
    CStdString value = KivShowPath(option.GetValueText());
    // A relative path shows its base in angle brackets: base lib and path a.txt become
    // "<lib>a.txt", quotes included.
    if (option.IsRelative())
        value = "<" + option.GetBasePath().GetText() + ">" + value;
    // Quotes inside the value are escaped before the outer ones are added; the other order would
    // escape the outer ones too.
    value.Replace("\"", "\\\"");
    return "\"" + value + "\"";
}

// Renews the rows of one node, or of the whole list for -1. Rows are neither added nor removed and
// the selection stays, so a change in the tree's structure needs Refill instead.
void CKivOptionListLogic::RefreshRows(int nNode)
{
    if (m_pProject == nullptr || m_pProject->IsUndefined())
        return;
    for (int nRow = 0; nRow < static_cast<int>(m_rows.size()); ++nRow)
    {
        if (nNode != -1 && m_rows[nRow].nNode != nNode)
            continue;
        // The up row must be recognised again, or its text would be replaced by the parent's name.
        const bool bUp = m_nDepth > 0 && nRow == 0;
        FillRow(nRow, m_rows[nRow].nNode, bUp);
        if (nNode != -1)
            break;
    }
    Notify(KIVLIST_ROWS);
}

// ---- selection -----------------------------------------------------------------------------

void CKivOptionListLogic::SelectRow(int nRow)
{
    m_nSelected = (nRow >= 0 && nRow < static_cast<int>(m_rows.size())) ? nRow : -1;
    // Unlike SetSelectedRow, this notifies the control, which moves its current item and takes the
    // keyboard focus.
    Notify(KIVLIST_SELECTION | KIVLIST_FOCUS);
}

// Stores the row silently, for selections that began in the control and are already visible there.
void CKivOptionListLogic::SetSelectedRow(int nRow)
{
    m_nSelected = (nRow >= 0 && nRow < static_cast<int>(m_rows.size())) ? nRow : -1;
}

int CKivOptionListLogic::GetSelectedNode() const
{
    return m_nSelected < 0 ? -1 : m_rows[m_nSelected].nNode;
}

// ---- editing -------------------------------------------------------------------------------

bool CKivOptionListLogic::EditOption(int nNode, bool bToggle)
{
    if (m_pProject == nullptr)
        return false;
    CKivOptionTree& tree = m_pProject->GetOptionTree();
    CKivOption option;
    if (!tree.GetItem(nNode, option))
        return false;
    // A locked list is reported before the option's own read-only mark, so only one message
    // appears. The caller gets false and announces no change.
    if (m_bReadOnly)
    {
        Message(KIVTXT_TREE_READ_ONLY, KIVMB_INFORMATION);
        return false;
    }
    if (option.IsReadOnly())
    {
        Message(OPTION_READ_ONLY, KIVMB_WARNING);
        return false;
    }
    if (!tree.IsOutsideArrayEnd(nNode))
    {
        Message(END_OF_ARRAY, KIVMB_WARNING);
        return false;
    }
    // Only a boolean is flipped in place. Any other type goes to the host's editor even when a
    // toggle was asked for.
    if (bToggle && option.IsBoolean())
    {
        option.SetValueBoolean(!option.GetValueBoolean());
        return tree.SetItem(option, nNode);
    }
    return m_pHost != nullptr && m_pHost->EditOption(tree, nNode, bToggle);
}

void CKivOptionListLogic::Activate(bool bToggle)
{
    // Saved now because the owner's answer to a message, or a refill, can reset the selection
    // before the row is selected again.
    const int nRow = m_nSelected;
    const int nNode = GetSelectedNode();
    if (nRow < 0 || nNode == -1 || m_pProject == nullptr)
        return;
    CKivOption before;
    if (!m_pProject->GetOptionTree().GetItem(nNode, before))
        return;
    if (!before.IsGroup())
    {
        // The option is read again and compared, so an edit confirmed without a change sends no
        // message.
        CKivOption after;
        if (EditOption(nNode, bToggle) && m_pProject->GetOptionTree().GetItem(nNode, after) && after != before)
        {
            Send(KIVWM_OPTION_CHANGED, nNode);
            if (m_bStandalone)
            {
                for (int n = 0; n < static_cast<int>(m_rows.size()); ++n)
                    if (m_rows[n].nNode == nNode)
                    {
                        FillRow(n, nNode, m_nDepth > 0 && n == 0);
                        Notify(KIVLIST_ROWS);
                        break;
                    }
            }
        }
        // Runs after a refused or cancelled edit as well, which gives the list the focus back once
        // a dialog has closed.
        SelectRow(nRow);
        return;
    }
    // The depth changes before the message is sent, so a refill by the owner that keeps the depth
    // already sees the new level.
    if (m_nDepth > 0 && nRow == 0)
        --m_nDepth;
    else
        ++m_nDepth;
    Send(KIVWM_SELECT_NODE, nNode);
    if (m_bStandalone)
    {
        // In a list showing the children of node 7, opening its group 12 makes the depth 1 and the
        // filter argument 12, with an up row for node 7. Activating that row returns to depth 0
        // and argument 7.
        m_nFilterArgument = nNode;
        Refill(false);
    }
}

void CKivOptionListLogic::InsertOrDelete(bool bInsert)
{
    if (m_bReadOnly)
    {
        Message(KIVTXT_TREE_READ_ONLY, KIVMB_INFORMATION);
        return;
    }
    const int nRow = m_nSelected;
    const int nNode = GetSelectedNode();
    CKivOption option;
    // Only array options are accepted; for others the key does nothing and shows no message.
    if (nNode == -1 || m_pProject == nullptr || !m_pProject->GetOptionTree().GetItem(nNode, option) ||
        !option.IsArray())
        return;
    Send(bInsert ? KIVWM_INSERT_ELEMENT : KIVWM_DELETE_ELEMENT, nNode);
    if (m_bStandalone)
        Refill(true);
    // SelectRow checks the row against the current list. Deleting row 4, the last of five, leaves
    // rows 0 to 3, so nothing is selected afterwards.
    SelectRow(bInsert ? nRow + 1 : nRow);
}

void CKivOptionListLogic::Insert()
{
    InsertOrDelete(true);
}

void CKivOptionListLogic::Delete()
{
    InsertOrDelete(false);
}

// ---- user input ----------------------------------------------------------------------------

void CKivOptionListLogic::OnKey(int nKey)
{
    switch (nKey)
    {
    // Tab and Left ask the owner to focus pane 0, the option tree of the settings window.
    case KIVKEY_TAB:
    case KIVKEY_LEFT:
        Send(KIVWM_FOCUS, 0);
        break;
    // Space flips a boolean at once, while Enter and F2 open the editor for it; on a group all
    // three enter it.
    case KIVKEY_SPACE:
        Activate(true);
        break;
    case KIVKEY_F2:
    case KIVKEY_ENTER:
        Activate(false);
        break;
    case KIVKEY_INSERT:
        Insert();
        break;
    case KIVKEY_DELETE:
        Delete();
        break;
    default:
        break;
    }
}

CKivMenu CKivOptionListLogic::ContextMenu() const
{
    const int nNode = GetSelectedNode();
    CKivOption option;
    if (nNode == -1 || m_pProject == nullptr || !m_pProject->GetOptionTree().GetItem(nNode, option))
        return {};
    // The first entry reads Open for a group because Activate enters a group instead of editing
    // it.
    CKivMenu menu = {{KIVCMD_MODIFY, option.IsGroup() ? "&Open" : "&Modify...", true},
                     {KIVCMD_INSERT, "&Insert", true},
                     {KIVCMD_DELETE, "&Delete", true}};
    KivEnableArrayCommands(m_pProject->GetOptionTree(), nNode, option, menu);
    return menu;
}

void CKivOptionListLogic::OnCommand(int nCommand)
{
    switch (nCommand)
    {
    // Menu commands take the same paths as the keys, so the read-only and array checks apply here
    // too.
    case KIVCMD_MODIFY:
        Activate(false);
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
