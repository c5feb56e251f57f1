// CKivStaticLink: a line of text that behaves as a hyperlink.
//
// The text is underlined and drawn in the link colour (blue) until the link
// was opened once, then in the visited colour (purple). A click opens the
// target, or the text itself when no target is set; when the desktop cannot
// open it the control beeps and keeps its link colour. The about box shows
// its link with it.
#pragma once

#include "base/StdString.h"

#include <QLabel>

#include <functional>

// What the control does, without the toolkit.
class CKivStaticLinkLogic
{
public:
    static constexpr unsigned LINK_COLOUR = 0x0000FF;    // RGB 0, 0, 255
    static constexpr unsigned VISITED_COLOUR = 0x800080; // RGB 128, 0, 128

    void SetTarget(const CStdString& target) { m_target = target; }
    const CStdString& GetTarget() const noexcept { return m_target; }
    // What a click opens: the target, or the text when there is none.
    CStdString GetOpened(const CStdString& text) const { return m_target.IsEmpty() ? text : m_target; }
    bool IsVisited() const noexcept { return m_bVisited; }
    // 0xRRGGBB of the text.
    unsigned GetColour() const noexcept { return m_bVisited ? VISITED_COLOUR : LINK_COLOUR; }
    // A click: opens what the link names with open; true when it was
    // opened (the link is visited from then on), false when the control
    // must beep. Nothing to open is a failure too.
    bool Click(const CStdString& text, const std::function<bool(const CStdString&)>& open);

private:
    CStdString m_target;
    bool m_bVisited = false;
};

class CKivStaticLink : public QLabel
{
public:
    explicit CKivStaticLink(QWidget* pParent = nullptr);

    CKivStaticLinkLogic& Logic() noexcept { return m_logic; }
    // Opens a target (the desktop's handler of its address unless
    // replaced); false when it could not.
    std::function<bool(const QString&)> Open;
    // The beep of a failed open (the desktop's unless replaced).
    std::function<void()> Beep;

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    // Font and colour of the link's state.
    void UpdateLook();

    CKivStaticLinkLogic m_logic;
};
