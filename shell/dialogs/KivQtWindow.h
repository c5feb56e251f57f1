// Opening a Qt window inside the screen (KivWindowPlace.h), and running a
// dialog modal to one window beside another that stays usable.
#pragma once

#include <QPointer>

class QDialog;
class QWidget;

// Gives the window the wanted size of its contents, or less where the
// screen's available area is smaller. A window is also centred on the
// area, unless it is a dialog over a parent: that one is placed by the
// toolkit, which keeps a window that fits on the screen.
void KivOpenOnScreen(QWidget& window, int nWidth, int nHeight);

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
    QPointer<QWidget> m_pOwner;
    QPointer<QDialog> m_pDialog;
    QPointer<QWidget> m_pBeside;
};
