// CKivWndSettings: the settings window ("Project Settings").
//
// A top-level window with the option tree control on the left and the
// option list control on the right of a splitter, and a status bar with the
// option path of the selected group. The tree pane opens wide enough for
// the items it shows (up to half the window, or more where the list does
// not need the room), a cut item whole in its tip, the list's Name column
// for its names (CKivOptionListLogic::FitToContent). Its behaviour is
// CKivSettingsLogic's (see there for the owner's side); this class only
// shows it. Closing the window hides it (through the owner when there is
// one); it is destroyed with its owner.
#pragma once

#include "shell/dialogs/KivQtDialogHost.h"
#include "shell/dialogs/KivSettingsLogic.h"

#include <QMainWindow>

class QLabel;
class QSplitter;
class CKivOptionListCtrl;
class CKivOptionTreeCtrl;

class CKivWndSettings : public QMainWindow
{
public:
    // Created hidden, 800 x 400, centred on the screen; a window of its own
    // also when it has a parent (the main dialog, whose modality it then
    // shares).
    explicit CKivWndSettings(QWidget* pParent = nullptr);
    ~CKivWndSettings() override;

    CKivSettingsLogic& Logic() noexcept { return m_logic; }
    CKivOptionTreeCtrl* TreeCtrl() const noexcept { return m_pTree; }
    CKivOptionListCtrl* ListCtrl() const noexcept { return m_pList; }
    QSplitter* Splitter() const noexcept { return m_pSplitter; }

    // The owner's operations (CKivSettingsLogic).
    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner);
    void InitImages();
    void RefillTree() { m_logic.RefillTree(); }
    void SelectNode(int nNode) { m_logic.SelectNode(nNode); }
    void RefreshNode(int nNode) { m_logic.RefreshNode(nNode); }
    void SetReadOnly(bool bReadOnly) { m_logic.SetReadOnly(bReadOnly); }
    void UpdateTitle();
    // Message boxes and dialogs of both controls go through the host.
    void SetHost(IKivDialogHost* pHost) { m_logic.SetHost(pHost); }
    QString StatusText() const;
    // Fits the tree pane to its items (ContentWidth) and gives the list the
    // rest (CKivSettingsLogic::FitTreePane): when the window is shown and
    // when the width the tree's items need changes; a width the user gave
    // the pane stays until then.
    void FitTreeToItsItems();

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    CKivSettingsLogic m_logic;
    CKivQtDialogHost m_host;
    QSplitter* m_pSplitter = nullptr;
    CKivOptionTreeCtrl* m_pTree = nullptr;
    CKivOptionListCtrl* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
    int m_nTreeContent = 0; // the tree's content width the pane was last fitted to
};
