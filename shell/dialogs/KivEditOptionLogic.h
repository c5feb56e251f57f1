// CKivEditOptionLogic: the edit-option dialog without the toolkit.
//
// The dialog edits the value of one option of the option tree with the one
// control that suits its type: a check box for a Boolean, a drop-down list
// for a Choice, a text field for numbers and texts, and a text field with
// "&Directory"/"&File" radio buttons and a "&Browse..." button for a Path.
// It writes the new value back through the tree (SetValueText, absolute
// form), which checks it against the type; a rejected value is explained by
// type in an "Option Validation Error" box and the dialog stays open.
// Nothing is written before Apply succeeds.
//
// A path is shown in the host's form (KivPathText.h), the browsers answer in
// it, and Apply takes it back into the program's form. A path that names
// the folder or file the dialog showed is not written at all, so the value
// stays as it was stored (relative to its base, or ".\").
//
// The members below are what the dialog's controls show (the view moves
// them into its controls after Init and Browse, and takes the controls'
// values into them before Apply and Browse).
//
// Use: SetOption, then Init; a view shows the dialog unless RunAtOnce (the
// browse-at-once start of a Path option) already ended it with OK. Apply
// and Browse answer the two buttons; Cancel touches nothing.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "shell/core/KivOption.h"
#include "shell/dialogs/KivDialogHost.h"

class CKivOptionTree;

// Control ids of the dialog.
enum : int
{
    KIVEDIT_ID_APPLY = 1,
    KIVEDIT_ID_CANCEL = 2,
    KIVEDIT_ID_BROWSE = 30000,
    KIVEDIT_ID_CHECK = 30014,
    KIVEDIT_ID_TEXT = 30025,
    KIVEDIT_ID_COMBO = 30030,
    KIVEDIT_ID_RADIO_DIR = 30033,
    KIVEDIT_ID_RADIO_FILE = 30034,
    KIVEDIT_ID_BROWSE_LABEL = 30038,
    KIVEDIT_ID_BROWSE_GROUP = 30039,
    KIVEDIT_ID_LABEL = 30051
};

// Which value controls Init shows (bits).
enum : int
{
    KIVEDIT_SHOW_TEXT = 1,     // the text field
    KIVEDIT_SHOW_CHECK = 2,    // the check box "True / False"
    KIVEDIT_SHOW_COMBO = 4,    // the drop-down list
    KIVEDIT_SHOW_BROWSE = 8    // "Browse:", its group box, the radio buttons and "&Browse..."
};

class CKivEditOptionLogic
{
public:
    static constexpr int DIALOG_ID = 3006;
    static constexpr const char* VALIDATION_CAPTION = "Option Validation Error";

    CKivEditOptionLogic() = default;

    // Stores the tree (not owned), the node and the browse-at-once flag.
    void SetOption(CKivOptionTree* pTree, int nNode, bool bBrowseAtOnce);
    void SetHost(IKivDialogHost* pHost) { m_pHost = pHost; }

    // Fills the members from the option (initialisation steps 2 to 7).
    void Init();
    // Browse-at-once for a Path option: Browse, then Apply. True when that
    // ended the dialog with OK; false when the dialog must be shown (not
    // browse-at-once, not a Path, or a rejected value).
    bool RunAtOnce();
    // True: the value was accepted and written (end with OK). False: the
    // validation box was shown and the dialog stays open.
    bool Apply();
    // Runs the file or directory browser as the radio buttons say and takes
    // a chosen path into the value text.
    void Browse();

    // The text of the validation box for an option type.
    static CStdString ValidationText(int nType);
    // Tooltip of a control ("" for none).
    CStdString GetTip(int nControlId) const;

    int GetType() const noexcept { return m_nType; }
    int GetControls() const noexcept { return m_nControls; }
    const CStdString& GetCaption() const noexcept { return m_caption; }
    const CKivStringArray& GetChoices() const noexcept { return m_choices; }
    bool IsBrowseAtOnce() const noexcept { return m_bBrowseAtOnce; }

    // ---- the members the controls show -------------------------------------------------------
    CStdString m_value;            // text field
    CStdString m_label;            // label: "<node name>:"
    int m_nCheck = 0;              // check box: 0 or 1
    int m_nChoice = -1;            // drop-down list: selected index, -1 none
    bool m_bDirChecked = false;    // "&Directory"
    bool m_bFileChecked = false;   // "&File"
    bool m_bRadiosEnabled = false; // both radio buttons

private:
    CKivOptionTree* m_pTree = nullptr;
    IKivDialogHost* m_pHost = nullptr;
    int m_nNode = -1;
    bool m_bBrowseAtOnce = false;
    int m_nType = -1;
    int m_nControls = 0;
    CStdString m_caption;
    CKivStringArray m_choices;
    CStdString m_shownPath; // a Path option's absolute form in the program's form, as Init showed it
};
