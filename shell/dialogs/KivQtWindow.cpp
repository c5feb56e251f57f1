#include "shell/dialogs/KivQtWindow.h"

#include "shell/dialogs/KivWindowPlace.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The least border a window manager is assumed to draw around a window.
constexpr int MIN_BORDER = 4;

} // namespace

void KivOpenOnScreen(QWidget& window, int nWidth, int nHeight)
{
    const QScreen* pScreen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (pScreen == nullptr)
    {
        window.resize(nWidth, nHeight);
        return;
    }
    // The frame is known once the window manager has framed the window;
    // before that a title bar and a border of at least a few pixels stand
    // for it.
    QSize frame = window.frameGeometry().size() - window.geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
    {
        const int nBorder = std::max(MIN_BORDER, window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
        frame = QSize(2 * nBorder, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * nBorder);
    }
    const QRect area = pScreen->availableGeometry();
    const SKivRect place = KivPlaceOnScreen(nWidth, nHeight, {area.x(), area.y(), area.width(), area.height()},
                                            frame.width(), frame.height());
    window.resize(place.nWidth, place.nHeight);
    if (window.parentWidget() == nullptr || qobject_cast<QDialog*>(&window) == nullptr)
        window.move(place.nLeft, place.nTop);
}

KivFocusReturn::KivFocusReturn() : m_pWindow(QApplication::activeWindow()), m_pFocus(QApplication::focusWidget()) {}

KivFocusReturn::~KivFocusReturn()
{
    // No window of the program was active (or it is gone or hidden now):
    // the keyboard stays where the window system puts it.
    if (m_pWindow == nullptr || !m_pWindow->isVisible())
        return;
    m_pWindow->raise();
    m_pWindow->activateWindow();
    if (m_pFocus != nullptr && m_pFocus->window() == m_pWindow && m_pFocus->isVisible() && m_pFocus->isEnabled())
        m_pFocus->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* KivFocusReturn::Opener(QWidget* pFallback) const
{
    return m_pWindow != nullptr ? m_pWindow.data() : pFallback;
}

KivOwnedDialogRun::KivOwnedDialogRun(QWidget& owner, QDialog& dialog, QWidget& beside)
    : m_pOwner(&owner), m_pDialog(&dialog), m_pBeside(&beside)
{
    dialog.setWindowModality(Qt::NonModal);
    // Disabling the owner disables the windows it owns: the two that take
    // input during the run are enabled again.
    owner.setEnabled(false);
    beside.setEnabled(true);
    dialog.setEnabled(true);
}

KivOwnedDialogRun::~KivOwnedDialogRun()
{
    if (m_pOwner != nullptr)
        m_pOwner->setEnabled(true);
}

int KivOwnedDialogRun::Exec()
{
    if (m_pDialog == nullptr)
        return QDialog::Rejected;
    QEventLoop loop;
    bool bEnded = false;
    QObject::connect(m_pDialog, &QDialog::finished, &loop, [&loop, &bEnded] {
        bEnded = true;
        loop.quit();
    });
    Restack();
    m_pDialog->show();
    m_pDialog->raise();
    m_pDialog->activateWindow();
    if (!bEnded)
        loop.exec();
    return m_pDialog != nullptr ? m_pDialog->result() : QDialog::Rejected;
}

void KivOwnedDialogRun::Restack()
{
    if (m_pDialog == nullptr || m_pOwner == nullptr || m_pBeside == nullptr)
        return;
    QWidget& front = m_pBeside->isVisible() ? *m_pBeside : *m_pOwner;
    // Both need their native windows to be related.
    front.winId();
    m_pDialog->winId();
    QWindow* pFront = front.windowHandle();
    if (m_pDialog->windowHandle()->transientParent() == pFront)
        return;
    // The window manager reads a window's transient when the window is
    // mapped: a shown dialog is mapped again.
    const bool bShown = m_pDialog->isVisible();
    if (bShown)
        m_pDialog->hide();
    m_pDialog->windowHandle()->setTransientParent(pFront);
    if (bShown)
    {
        m_pDialog->show();
        m_pDialog->raise();
    }
}
