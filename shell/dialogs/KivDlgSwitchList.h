// CKivDlgSwitchList: the switch list dialog over CKivSwitchListLogic: one
// row per switch with its state picture, Select All, Clear All and Invert
// All (disabled when switching is), OK and Cancel.
#pragma once

#include "shell/dialogs/KivSwitchListLogic.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class CKivDlgSwitchList : public QDialog
{
public:
    // Control ids (the object names of the controls).
    static constexpr int LIST_ID = 30029;
    static constexpr int SELECT_ALL_ID = 30009;
    static constexpr int CLEAR_ALL_ID = 30002;
    static constexpr int INVERT_ALL_ID = 30004;
    // The least size it opens at; it opens larger where the rows need it,
    // as far as the screen allows.
    static constexpr int WIDTH = 520;
    static constexpr int HEIGHT = 260;
    static constexpr int MAX_ROWS = 20;

    explicit CKivDlgSwitchList(QWidget* pParent = nullptr);

    CKivSwitchListLogic& Logic() noexcept { return m_logic; }
    QListWidget* List() const noexcept { return m_pList; }
    QPushButton* Button(int nId) const;
    // Texts, buttons and rows from the logic (after the opener filled it).
    void Init();
    void accept() override;

private:
    void Sync();
    // Opens wide enough for the longest row and high enough for the rows.
    void OpenToShowTheLabels();

    CKivSwitchListLogic m_logic;
    QListWidget* m_pList = nullptr;
};
