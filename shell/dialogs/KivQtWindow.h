// Opening a Qt window inside the screen (KivWindowPlace.h).
#pragma once

#include <QPointer>

class QWidget;
class QWindow;

// Gives the window the wanted size of its contents, or less where the
// screen's available area is smaller. A window is also centred on the
// area, unless it is a dialog over a parent: that one is placed by the
// toolkit, which keeps a window that fits on the screen.
void KivOpenOnScreen(QWidget& window, int nWidth, int nHeight);

// Keeps a window of the program usable while a modal dialog runs: the
// toolkit blocks every window that is not the modal dialog's own, so for
// the dialog's lifetime the window is made a transient of the dialog (it
// stays in front of it and takes input), and afterwards a transient of its
// parent window again.
class KivUsableBesideModal
{
public:
    KivUsableBesideModal(QWidget& window, QWidget& modal);
    ~KivUsableBesideModal();
    KivUsableBesideModal(const KivUsableBesideModal&) = delete;
    KivUsableBesideModal& operator=(const KivUsableBesideModal&) = delete;

private:
    QPointer<QWidget> m_pWindow;
    QPointer<QWindow> m_pPrevious;
};
