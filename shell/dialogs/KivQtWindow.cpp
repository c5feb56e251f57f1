#include "shell/dialogs/KivQtWindow.h"

#include "shell/dialogs/KivWindowPlace.h"

#include <QDialog>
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

KivUsableBesideModal::KivUsableBesideModal(QWidget& window, QWidget& modal) : m_pWindow(&window)
{
    // Both need their native windows to be related.
    window.winId();
    modal.winId();
    m_pPrevious = window.windowHandle()->transientParent();
    window.windowHandle()->setTransientParent(modal.windowHandle());
}

KivUsableBesideModal::~KivUsableBesideModal()
{
    if (m_pWindow != nullptr && m_pWindow->windowHandle() != nullptr)
        m_pWindow->windowHandle()->setTransientParent(m_pPrevious);
}
