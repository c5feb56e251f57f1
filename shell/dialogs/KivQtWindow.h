// Opening a Qt window inside the screen (KivWindowPlace.h), running a
// dialog modal to one window beside another that stays usable, and giving
// the keyboard back to the window that opened a dialog.
#pragma once

#include <QPointer>

class QDialog;
class QWidget;

// Gives the window the wanted size of its contents, or less where the
// screen's available area is smaller. A window is also centred on the
// area, unless it is a dialog over a parent: that one is placed by the
// toolkit, which keeps a window that fits on the screen.
void KivOpenOnScreen(QWidget& window, int nWidth, int nHeight);

// Gives the keyboard back, when a dialog has closed, to the window that was
// active when it opened and to the control of that window that had the
// focus. The window system activates the dialog's parent, or nothing, when
// a dialog closes: a dialog opened by a control of another window than its
// parent (an edit dialog of the settings window's list, whose parent is the
// main dialog) would leave the keyboard with a window the user was not in,
// a disabled one while an option list dialog runs. Made before the dialog
// opens; gives the focus back when it is destroyed, after the dialog.
class KivFocusReturn
{
public:
    KivFocusReturn();
    ~KivFocusReturn();
    KivFocusReturn(const KivFocusReturn&) = delete;
    KivFocusReturn& operator=(const KivFocusReturn&) = delete;

    // The window that was active, or the fallback when no window of the
    // program was: the parent for the dialog.
    QWidget* Opener(QWidget* pFallback) const;

private:
    QPointer<QWidget> m_pWindow;
    QPointer<QWidget> m_pFocus;
};

// Runs a dialog modal to its owner window alone, in front of another
// window of the program that stays usable beside it (the settings window
// beside an option list dialog). A dialog the toolkit makes modal blocks
// every window above it, and the window beside it would have to be its
// transient to take input, which the window manager keeps in front of the
// dialog: a click on it would hide the dialog behind it. So the owner is
// disabled for the run instead (its other windows with it, the window
// beside excepted) and the dialog is a transient of the window beside,
// which keeps it in front of that window, or of the owner while the window
// beside is hidden.
class KivOwnedDialogRun
{
public:
    KivOwnedDialogRun(QWidget& owner, QDialog& dialog, QWidget& beside);
    ~KivOwnedDialogRun();
    KivOwnedDialogRun(const KivOwnedDialogRun&) = delete;
    KivOwnedDialogRun& operator=(const KivOwnedDialogRun&) = delete;

    // Shows the dialog and handles events until it ends; its result.
    int Exec();
    // Puts the dialog in front of the window beside when that is shown,
    // else in front of the owner: called when the window beside is shown
    // or hidden during the run.
    void Restack();

private:
    // Made first, so that the focus is taken before the owner is disabled,
    // and given back after the owner is enabled again.
    KivFocusReturn m_focus;
    QPointer<QWidget> m_pOwner;
    QPointer<QDialog> m_pDialog;
    QPointer<QWidget> m_pBeside;
};
