// CKivDlgAbout: the about box. Shows CKivAboutLogic's lines: the icon, name
// and version on the left, the platform text and the shell's label on the
// right, the notice and second lines, the link (a link control that opens
// it) and the build line.
#pragma once

#include "shell/dialogs/KivAboutLogic.h"

#include <QDialog>

class QLabel;
class CKivStaticLink;

class CKivDlgAbout : public QDialog
{
public:
    // Control ids (the object names of the icon and the lines).
    static constexpr int ICON_ID = 30035;
    static constexpr int NAME_ID = 30036;
    static constexpr int VERSION_ID = 30037;
    static constexpr int BUILD_ID = 30038;
    static constexpr int SECOND_ID = 30041;
    static constexpr int NOTICE_ID = 30042;
    static constexpr int PLATFORM_1_ID = 30052;
    static constexpr int PLATFORM_2_ID = 30053;
    static constexpr int SHELL_ID = 30064;
    static constexpr int LINK_ID = 30067;

    explicit CKivDlgAbout(QWidget* pParent = nullptr);

    CKivAboutLogic& Logic() noexcept { return m_logic; }
    // Fills the lines (call after setting the logic's inputs).
    void Init();
    // The label of a control id (NAME_ID ... LINK_ID).
    QLabel* Line(int nControlId) const;
    // The link line (LINK_ID): the link control.
    CKivStaticLink* Link() const noexcept { return m_pLink; }

private:
    CKivAboutLogic m_logic;
    QLabel* m_pIcon = nullptr;
    CKivStaticLink* m_pLink = nullptr;
};
