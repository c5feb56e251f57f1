/*
 * Makes a label clickable by pairing toolkit-free link state with a Qt widget. A mouse release
 * goes to the logic's Click, which picks the target and calls back into the Open hook; UpdateLook
 * then recolours the text from the visited flag.
 */
#include "shell/dialogs/KivStaticLink.h"

#include "shell/dialogs/KivQtText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

bool CKivStaticLinkLogic::Click(const CStdString& text, const std::function<bool(const CStdString&)>& open)
{
    const CStdString opened = GetOpened(text);
    // The hook is tested before the call because calling an empty std::function throws.
    if (opened.IsEmpty() || !open || !open(opened))
        return false;
    m_bVisited = true;
    return true;
}

CKivStaticLink::CKivStaticLink(QWidget* pParent) : QLabel(pParent)
{
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    Open = [](const QString& target) { return QDesktopServices::openUrl(QUrl::fromUserInput(target)); };
    Beep = [] { QApplication::beep(); };
    UpdateLook();
}

void CKivStaticLink::UpdateLook()
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(static_cast<QRgb>(m_logic.GetColour())));
    setPalette(palette);
}

void CKivStaticLink::mouseReleaseEvent(QMouseEvent* pEvent)
{
    QLabel::mouseReleaseEvent(pEvent);
    // Qt delivers the release to the widget that took the press, even outside it, so dragging off
    // the link before letting go cancels the click.
    if (pEvent->button() != Qt::LeftButton || !rect().contains(pEvent->position().toPoint()))
        return;
    const bool bOpened =
        m_logic.Click(KivFromQt(text()), [this](const CStdString& target) { return Open && Open(KivToQt(target)); });
    if (!bOpened && Beep)
        Beep();
    UpdateLook();
}
