// CKivOptionListLogic: what the option list control shows and does, without
// the toolkit.
//
// The control shows a selection of the project's options as rows: a type
// picture, a read-only picture, the node name and the value in its display
// form (CKivOptionTree::GetValueText, KIVTEXT_DISPLAY; paths as the host
// writes them, KivPathText.h). It is where the user
// edits options: Space flips a Boolean in place, F2, Enter, a double-click
// and "&Modify..." open the edit-option dialog (through the host), Insert and
// Delete ask the owner for array elements.
//
// Two modes. In the settings window the rows are the children of the group
// selected in the tree; opening a group asks the owner to select it
// (KIVWM_SELECT_NODE), and the owner's changes come back through SetFilter
// and RefreshRows. Standalone (the option list dialogs) the control shows
// any filter of CKivOptionTree::FindOptions, walks into groups by itself with
// an up row "[..]" on top, and rewrites its own rows after a change. In both
// modes changes of the tree are requests to the owner (KIVWM_OPTION_CHANGED,
// KIVWM_INSERT_ELEMENT, KIVWM_DELETE_ELEMENT, KIVWM_FOCUS); only an edit of
// one value (in the dialog or by Space) writes into the tree, as the user's
// edit of that option.
//
// Pictures are indexes into the control's image list of 22 icons
// (LIST_ICON_IDS gives the icon resource of each index). Column widths
// follow the client width that the view reports (SetClientWidth).
//
// The view (CKivOptionListCtrl) mirrors GetRows and the selected row; the
// change hook tells it what to update (KIVLIST_* bits).
#pragma once

#include "shell/dialogs/KivDialogHost.h"

#include <functional>
#include <vector>

class CKivOption;
class CKivOptionTree;
class CKivProject;
class CKivRunTimeReceiver;

// What changed, for the change hook.
enum : int
{
    KIVLIST_ROWS = 1,        // the rows (and column widths) were rebuilt or rewritten
    KIVLIST_SELECTION = 2,   // another row is selected
    KIVLIST_FOCUS = 4        // the control should take the keyboard focus
};

struct SKivListRow
{
    int nNode = -1;          // the option's node (the row's item data)
    int nTypeImage = -1;     // column 0
    int nReadOnlyImage = -1; // column 1
    CStdString name;         // column 2: node name, or "[..]" for the up row
    CStdString value;        // column 3: display form of the value
};

class CKivOptionListLogic
{
public:
    static constexpr int IMAGE_COUNT = 22;
    static const int LIST_ICON_IDS[IMAGE_COUNT];
    static constexpr int MENU_ID = 3099; // "Project List Menu"
    static constexpr const char* UP_ROW_TEXT = "[..]";
    static constexpr const char* OPTION_READ_ONLY = "Option is read-only!";
    static constexpr const char* END_OF_ARRAY =
        "This option or one of its path component is an end-of-array element!\n\n"
        "Add or insert array elements first.";

    using ChangeHook = std::function<void(int nWhat)>;

    CKivOptionListLogic() = default;
    CKivOptionListLogic(const CKivOptionListLogic&) = delete;
    CKivOptionListLogic& operator=(const CKivOptionListLogic&) = delete;

    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner, bool bStandalone);
    CKivProject* GetProject() const noexcept { return m_pProject; }
    bool IsStandalone() const noexcept { return m_bStandalone; }
    void SetHost(IKivDialogHost* pHost) { m_pHost = pHost; }
    void SetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly; }
    bool IsReadOnly() const noexcept { return m_bReadOnly; }
    void SetChangeHook(ChangeHook hook) { m_changed = std::move(hook); }

    // ---- rows -----------------------------------------------------------------------------
    // Stores the filter (a FindOptions type code and its subtype-or-parent
    // argument), then Refill.
    void SetFilter(int nType, int nArgument, bool bResetDepth);
    int GetFilterType() const noexcept { return m_nFilterType; }
    int GetFilterArgument() const noexcept { return m_nFilterArgument; }
    // Rebuilds the rows: the filtered nodes in order, the up row on top when
    // the depth is above 0; then the column widths.
    void Refill(bool bResetDepth);
    // Writes one row; bUp makes it the up row of the node.
    void FillRow(int nRow, int nNode, bool bUp);
    // Rewrites the first row of the node (every row for -1).
    void RefreshRows(int nNode);
    const std::vector<SKivListRow>& GetRows() const noexcept { return m_rows; }
    int GetDepth() const noexcept { return m_nDepth; }

    // ---- selection ------------------------------------------------------------------------
    // Selects the row (-1: none) and asks for the focus.
    void SelectRow(int nRow);
    // The view reports the user's selection (no focus request).
    void SetSelectedRow(int nRow);
    int GetSelectedRow() const noexcept { return m_nSelected; }
    int GetSelectedNode() const;

    // ---- columns --------------------------------------------------------------------------
    void SetClientWidth(int nWidth) { m_nClientWidth = nWidth; }
    // Widths of the four columns as of the last refill.
    const int* GetColumnWidths() const noexcept { return m_anWidths; }
    static void ColumnWidths(int nClientWidth, int anWidths[4]);
    // Moves width between the Name and Value columns (anWidths[2] and [3])
    // where the texts of one need more than it has: where both fit in the
    // two, the one that cuts its texts takes what it needs of the other's
    // spare; where they do not, the names take what they need, up to what
    // leaves the values a third of the two or what the values need, if
    // that is less (the rest cuts). nNameWidth and nValueWidth: the widest
    // name and value with their cells' margins.
    static void FitToContent(int nNameWidth, int nValueWidth, int anWidths[4]);
    // The least client width whose Name and Value columns are at least
    // nNameWidth and nValueWidth wide.
    static int ClientWidthFor(int nNameWidth, int nValueWidth);

    // ---- editing --------------------------------------------------------------------------
    // Edits one option (a Boolean flips in place when bToggle); true when a
    // value was written. Refusals show their message through the host.
    bool EditOption(int nNode, bool bToggle);
    // Acts on the selected row: edits an option, opens a group.
    void Activate(bool bToggle);
    void Insert();
    void Delete();

    // ---- user input -----------------------------------------------------------------------
    void OnKey(int nKey);
    // The context menu of the selected row (empty without one).
    CKivMenu ContextMenu() const;
    void OnCommand(int nCommand);

    // Column 3: the display form of the value (CKivOptionTree::GetValueText,
    // KIVTEXT_DISPLAY), a path in the host's form.
    static CStdString DisplayValue(const CKivOptionTree& tree, int nNode, const CKivOption& option);
    // Picture indexes of an option's row.
    static int TypeImage(const CKivOptionTree& tree, int nNode, const CKivOption& option);
    static int ReadOnlyImage(const CKivOption& option);

private:
    void Send(int nMessage, std::int64_t wParam) const;
    void Message(const char* text, int nIcon) const;
    void Notify(int nWhat) const;
    void InsertOrDelete(bool bInsert);

    std::vector<SKivListRow> m_rows;
    CKivProject* m_pProject = nullptr;
    CKivRunTimeReceiver* m_pOwner = nullptr;
    IKivDialogHost* m_pHost = nullptr;
    ChangeHook m_changed;
    bool m_bReadOnly = false;
    bool m_bStandalone = false;
    int m_nFilterType = -1;
    int m_nFilterArgument = -1;
    int m_nDepth = -1;
    int m_nSelected = -1;
    int m_nClientWidth = 0;
    int m_anWidths[4] = {20, 20, 0, 0};
};
