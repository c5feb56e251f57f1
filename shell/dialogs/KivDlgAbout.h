// CKivDlgAbout: the about box. Shows CKivAboutLogic's lines: the icon, name
// and version on the left, the platform text and the shell's label on the
// right, the notice and second lines, the link and the build line.
#pragma once

#include "shell/dialogs/KivAboutLogic.h"

#include <QDialog>

class QLabel;

class CKivDlgAbout : public QDialog
{
public:
    explicit CKivDlgAbout(QWidget* pParent = nullptr);

    CKivAboutLogic& Logic() noexcept { return m_logic; }
    // Fills the lines (call after setting the logic's inputs).
    void Init();
    // The label of a control id (30036 name ... 30067 link).
    QLabel* Line(int nControlId) const;

private:
    CKivAboutLogic m_logic;
    QLabel* m_pIcon = nullptr;
};
