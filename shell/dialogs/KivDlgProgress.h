// CKivDlgProgress: the progress dialog over CKivProgressLogic.
//
// The job row (name, counter, bar, total time), the file row (directory,
// name, size, counter, bar, job time), the five level pictures with their
// counts (a click hides or shows the level), the message list, and the
// Cancel, Scroll, Shutdown, Save and Done controls. A 90 ms timer drives
// the logic (queued run messages, then the store's poll). The dialog is
// created once, hidden, and shown for every run; Done hides it.
#pragma once

#include "shell/dialogs/KivProgressLogic.h"
#include "shell/dialogs/KivQtDialogHost.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;

class CKivDlgProgress : public QDialog
{
public:
    // Control id (the object name of the job progress bar).
    static constexpr int JOB_BAR_ID = 30032;

    explicit CKivDlgProgress(QWidget* pParent = nullptr);
    ~CKivDlgProgress() override;

    CKivProgressLogic& Logic() noexcept { return m_logic; }
    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner) { m_logic.SetProject(pProject, pOwner); }
    void SetHost(IKivDialogHost* pHost) { m_logic.SetHost(pHost); }
    // Starts a run and shows the dialog.
    bool Start();

    QLabel* Label(int nControlId) const;
    QPushButton* Button(int nControlId) const;
    QCheckBox* Check(int nControlId) const;
    QToolButton* LevelButton(int nLevel) const;
    QProgressBar* JobBar() const noexcept { return m_pJobBar; }
    QProgressBar* FileBar() const noexcept { return m_pFileBar; }
    QTreeWidget* Messages() const noexcept { return m_pList; }
    QTimer* Timer() const noexcept { return m_pTimer; }
    // The Save button's work with a chosen file.
    void SaveTo(const CStdPath& path)
    {
        m_logic.SaveLog(path);
        Sync(CKivProgressLogic::CHANGED_TEXTS);
    }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void Sync(int nWhat);
    void SyncRows(bool bScroll);
    void OnSave();
    // Level and job columns narrow, time an eighth, the message the rest;
    // once the user resized a column the widths are the user's.
    void SetColumnWidths();

    CKivProgressLogic m_logic;
    CKivQtDialogHost m_host;
    QProgressBar* m_pJobBar = nullptr;
    QProgressBar* m_pFileBar = nullptr;
    QTreeWidget* m_pList = nullptr;
    QTimer* m_pTimer = nullptr;
    bool m_bSyncing = false;
    bool m_bColumnsResized = false;
};
