/*
 * Shows help markup as formatted read-only text and highlights search hits in it. SetHelp has the
 * logic render the markup into plain text plus format runs and inserts these one after another.
 * The Find shortcut asks for a text and marks the hits as extra selections, which are separate
 * from the cursor's own selection. That separation matters, because the dialog clears the cursor's
 * selection whenever one appears.
 */
#include "shell/dialogs/KivDlgHelp.h"

#include "shell/dialogs/KivHelpLogic.h"
#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Takes the colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the lowest
// 24 are ignored.
QColor Colour(unsigned rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

CKivDlgHelp::CKivDlgHelp(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle("Help");
    setWindowIcon(KivIcon(CKivHelpLogic::WINDOW_ICON));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    m_pText = new QTextEdit(this);
    m_pText->setObjectName(QString::number(TEXT_ID));
    m_pText->setReadOnly(true);
    QPalette palette = m_pText->palette();
    // Gives the page the background of a tooltip; Find uses the same colour for the text of its
    // hits.
    palette.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    m_pText->setPalette(palette);
    m_pText->setTabStopDistance(40);
    connect(m_pText, &QTextEdit::selectionChanged, this, [this] { HideSelection(); });
    // Lets eventFilter see the text field's focus changes.
    m_pText->installEventFilter(this);
    pLayout->addWidget(m_pText);
    auto* pFind = new QShortcut(QKeySequence::Find, this);
    connect(pFind, &QShortcut::activated, this, [this] { RunFind(); });
    KivOpenOnScreen(*this, 640, 480);
}

void CKivDlgHelp::SetHelp(const CStdString& title, const CStdString& markup)
{
    setWindowTitle(KivToQt(title));
    const SKivHelpDocument document = CKivHelpLogic::Render(markup);
    m_pText->clear();
    QTextCursor cursor(m_pText->document());
    // Each run cuts its piece out of the rendered text by start and length, so text covered by no
    // run would not appear.
    for (const SKivHelpRun& run : document.runs)
    {
        QTextCharFormat format;
        format.setFontFamilies({KivToQt(run.format.face)});
        // A twip is a twentieth of a point: 240 twips give a 12 point font.
        format.setFontPointSize(run.format.nTwips / 20.0);
        format.setFontWeight(run.format.bBold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.format.bItalic);
        format.setFontUnderline(run.format.bUnderline);
        format.setForeground(Colour(run.format.nColour));
        cursor.insertText(KivToQt(document.text.Mid(run.nStart, run.nLength)), format);
    }
    m_pText->moveCursor(QTextCursor::Start);
}

int CKivDlgHelp::Find(const CStdString& search)
{
    QList<QTextEdit::ExtraSelection> selections;
    const CStdString text = KivFromQt(m_pText->toPlainText());
    // The hits are offsets into the plain text and serve directly as cursor positions: a hit at 10
    // for a search text of length 4 marks positions 10 to 14.
    for (int nHit : CKivHelpLogic::FindAll(text, search))
    {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(m_pText->document());
        selection.cursor.setPosition(nHit);
        selection.cursor.setPosition(nHit + search.GetLength(), QTextCursor::KeepAnchor);
        selection.format.setBackground(Colour(CKivHelpLogic::HIGHLIGHT));
        selection.format.setForeground(QToolTip::palette().color(QPalette::ToolTipBase));
        selections.append(selection);
    }
    // Replaces the whole previous set, so a search without hits removes the old highlights and
    // returns 0.
    m_pText->setExtraSelections(selections);
    return static_cast<int>(selections.size());
}

int CKivDlgHelp::HighlightCount() const
{
    return static_cast<int>(m_pText->extraSelections().size());
}

void CKivDlgHelp::RunFind()
{
    QDialog dialog(this);
    dialog.setWindowTitle("Find");
    auto* pLayout = new QVBoxLayout(&dialog);
    auto* pEdit = new QLineEdit(&dialog);
    pEdit->setObjectName(QString::number(FIND_TEXT_ID));
    pLayout->addWidget(pEdit);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel leaves the highlights of the last search in place.
    if (dialog.exec() == QDialog::Accepted)
        Find(KivFromQt(pEdit->text()));
}

void CKivDlgHelp::showEvent(QShowEvent* pEvent)
{
    m_pText->moveCursor(QTextCursor::Start);
    QDialog::showEvent(pEvent);
}

bool CKivDlgHelp::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Clears a selection when the text field gains focus; the event still goes on to the base
    // class, so focus handling is unchanged.
    if (pWatched == m_pText && pEvent->type() == QEvent::FocusIn)
        HideSelection();
    return QDialog::eventFilter(pWatched, pEvent);
}

void CKivDlgHelp::HideSelection()
{
    QTextCursor cursor = m_pText->textCursor();
    // Also ends the recursion: setting the cleared cursor below can emit selectionChanged, which
    // calls this method again, now with nothing selected.
    if (!cursor.hasSelection())
        return;
    cursor.clearSelection();
    m_pText->setTextCursor(cursor);
}
