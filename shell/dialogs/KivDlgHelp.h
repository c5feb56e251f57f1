// CKivDlgHelp: the help viewer. A read-only text on the tooltip background
// that shows the help markup (CKivHelpLogic::Render). Ctrl+F opens the find
// dialog, which highlights every occurrence of its text; closing the
// viewer hides it. The text shows no selection: one made with the mouse or
// the keys is taken away when it is made and when the text gets the focus,
// so only the find's highlights stand out.
#pragma once

#include "base/StdString.h"

#include <QDialog>

class QTextEdit;

class CKivDlgHelp : public QDialog
{
public:
    // Control ids (the object names of the text and the find box's field).
    static constexpr int TEXT_ID = 30016;
    static constexpr int FIND_TEXT_ID = 30011;

    explicit CKivDlgHelp(QWidget* pParent = nullptr);

    // Title and markup; the text is rendered at once.
    void SetHelp(const CStdString& title, const CStdString& markup);
    QTextEdit* Text() const noexcept { return m_pText; }
    // Highlights every occurrence (after removing the old highlights);
    // returns how many were found.
    int Find(const CStdString& search);
    // The find dialog; runs Find on OK.
    void RunFind();
    int HighlightCount() const;

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // Drops the text's selection; the cursor stays where it ends.
    void HideSelection();

    QTextEdit* m_pText = nullptr;
};
