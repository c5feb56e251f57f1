// CKivDlgEditOption: the edit-option dialog ("Edit Option").
//
// Shows CKivEditOptionLogic: a label with the option's name, the value
// control of its type, for paths the "Browse:" row with "&Directory",
// "&File" and "&Browse...", and "&Cancel" and "&Apply" at the bottom. exec()
// returns Accepted when a value was accepted and written into the option
// tree; in browse-at-once mode a Path option is browsed and applied before
// the dialog shows, and the dialog only shows when the value is rejected.
// Message boxes and browsers go through the dialog host (a Qt host over
// this dialog unless SetHost gives another).
#pragma once

#include "shell/dialogs/KivEditOptionLogic.h"
#include "shell/dialogs/KivQtDialogHost.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CKivDlgEditOption : public QDialog
{
public:
    explicit CKivDlgEditOption(QWidget* pParent = nullptr);

    void SetOption(CKivOptionTree* pTree, int nNode, bool bBrowseAtOnce);
    void SetHost(IKivDialogHost* pHost) { m_logic.SetHost(pHost); }
    CKivEditOptionLogic& Logic() noexcept { return m_logic; }

    // Initialises the controls from the option (done by exec; tests that
    // look at the dialog without running it call it themselves).
    void Initialise();
    int exec() override;

    // The controls, by their ids (KIVEDIT_ID_*); null for an unknown id.
    QWidget* Control(int nId) const;

    // Answers of the buttons.
    void OnApply();
    void OnBrowse();

private:
    // Members into controls (false) or controls into members (true).
    void UpdateData(bool bSave);

    CKivEditOptionLogic m_logic;
    CKivQtDialogHost m_host;
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pText = nullptr;
    QCheckBox* m_pCheck = nullptr;
    QComboBox* m_pCombo = nullptr;
    QLabel* m_pBrowseLabel = nullptr;
    QGroupBox* m_pGroup = nullptr;
    QRadioButton* m_pDir = nullptr;
    QRadioButton* m_pFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pApply = nullptr;
    bool m_bInitialised = false;
};
