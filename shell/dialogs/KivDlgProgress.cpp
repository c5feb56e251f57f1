/*
 * Shows the state of a CKivProgressLogic: job and file progress, message counts per level and the
 * message list. A timer calls the logic's Tick, and the logic reports changes through a hook that
 * runs Sync with bits for what to refresh. In the other direction, clicks and the selected row go
 * to the logic, which decides what is enabled and when the window hides. m_bSyncing is set while
 * the code itself changes the list, so that the list's signals are not taken for the user's
 * actions. Cancel, Escape and the close box all end in OnCancel instead of closing the window
 * directly.
 */
#include "shell/dialogs/KivDlgProgress.h"

#include "platform/HostFileSystem.h"
#include "shell/dialogs/KivDlgFileBrowser.h"
#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Control ids of the labels, as the logic's members.
enum : int
{
    ID_DIRECTORY = 30044,
    ID_FILE_NAME = 30045,
    ID_SIZE = 30046,
    ID_FILE_COUNTER = 30047,
    ID_JOB_NAME = 30049,
    ID_JOB_COUNTER = 30050,
    ID_JOB_TIME = 30065,
    ID_TOTAL_TIME = 30066
};
// Counter labels and pictures of the levels 0..4.
const int LEVEL_COUNT_IDS[5] = {30059, 30061, 30063, 30055, 30057};
// Indexed by level like the two tables around it; the five entries have to cover
// CKivProgressLogic::LEVELS, as the loops run to that count.
const int LEVEL_ICON_IDS[5] = {30058, 30060, 30062, 30054, 30056};
const char* const LEVEL_TIPS[5] = {
    "Click to toggle showing of internal messages", "Click to toggle showing of normal messages",
    "Click to toggle showing of warning messages", "Click to toggle showing of error messages",
    "Click to toggle showing of fatal messages"};

// A line of text that does not widen its window: a text longer than the
// line has is shown with its middle left out.
class CElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Shortens the text only while painting, to the width the label has at that moment. text()
    // keeps the full string, so a wider window shows more of it without a new setText.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()), foregroundRole());
    }
};

// Fits a 64-bit count into the int a progress bar takes: 3000000000 becomes 2147483647 and -5
// becomes 0.
int Clamp(std::int64_t n)
{
    return n > INT_MAX ? INT_MAX : n < 0 ? 0 : static_cast<int>(n);
}

} // namespace

// Creates the controls with placeholder texts and names each by its id, by which Label, Button,
// Check and LevelButton find them again. The logic is connected last, because Sync uses nearly all
// of these controls.
CKivDlgProgress::CKivDlgProgress(QWidget* pParent) : QDialog(pParent), m_host(this)
{
    setWindowTitle(CKivProgressLogic::CAPTION);
    auto* pLayout = new QVBoxLayout(this);
    auto label = [this](int nId, const char* text) {
        auto* pLabel = new QLabel(text, this);
        pLabel->setObjectName(QString::number(nId));
        return pLabel;
    };
    // The job, the folder and the file may be longer than any screen.
    auto line = [this](int nId, const char* text) {
        auto* pLabel = new CElidedLabel(text, this);
        pLabel->setObjectName(QString::number(nId));
        // With the Ignored policy the layout disregards the width of the text, so a long path
        // cannot widen the dialog.
        pLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return pLabel;
    };

    auto* pRows = new QGridLayout;
    pRows->addWidget(line(ID_JOB_NAME, "<Job Name>"), 0, 0, 1, 3);
    m_pJobBar = new QProgressBar(this);
    m_pJobBar->setObjectName(QString::number(JOB_BAR_ID));
    m_pJobBar->setToolTip("Progress of executing jobs");
    m_pJobBar->setTextVisible(false);
    pRows->addWidget(m_pJobBar, 1, 0);
    pRows->addWidget(label(ID_JOB_COUNTER, "-/-"), 1, 1);
    pRows->addWidget(label(ID_TOTAL_TIME, "HH:MM:SS"), 1, 2);
    pRows->addWidget(line(ID_DIRECTORY, "<Directory>"), 2, 0, 1, 3);
    auto* pFileLine = new QHBoxLayout;
    pFileLine->addWidget(line(ID_FILE_NAME, "<File Name>"), 1);
    pFileLine->addWidget(label(ID_SIZE, "<Size>"));
    pRows->addLayout(pFileLine, 3, 0, 1, 3);
    m_pFileBar = new QProgressBar(this);
    m_pFileBar->setObjectName("30031");
    m_pFileBar->setToolTip("Progress of file handling in a job");
    m_pFileBar->setTextVisible(false);
    pRows->addWidget(m_pFileBar, 4, 0);
    pRows->addWidget(label(ID_FILE_COUNTER, "-/-"), 4, 1);
    pRows->addWidget(label(ID_JOB_TIME, "HH:MM:SS"), 4, 2);
    // Only the bars' column grows; counters and times keep the width of their text.
    pRows->setColumnStretch(0, 1);
    pLayout->addLayout(pRows);

    auto* pLevels = new QHBoxLayout;
    for (int nLevel = 0; nLevel < CKivProgressLogic::LEVELS; ++nLevel)
    {
        auto* pButton = new QToolButton(this);
        pButton->setObjectName(QString::number(LEVEL_ICON_IDS[nLevel]));
        pButton->setAutoRaise(true);
        pButton->setToolTip(LEVEL_TIPS[nLevel]);
        // nLevel is captured by value, so each button keeps its own level after the loop has
        // ended.
        connect(pButton, &QToolButton::clicked, this, [this, nLevel] { m_logic.ToggleLevel(nLevel); });
        pLevels->addWidget(pButton);
        pLevels->addWidget(label(LEVEL_COUNT_IDS[nLevel], "0"));
        pLevels->addSpacing(8);
    }
    pLevels->addStretch(1);
    pLayout->addLayout(pLevels);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName("30028");
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(4);
    m_pList->setHeaderLabels({"", "Time", "", "Message"});
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setUniformRowHeights(true);
    m_pList->setToolTip("Run-time messages:\n- Internal [WHITE]\n- Normal [GREEN]\n- Warning [YELLOW]\n"
                        "- Error [RED]\n- Fatal [BLACK]\n");
    // SetColumnWidths sets the last column as well; a stretching last section would override that
    // width.
    m_pList->header()->setStretchLastSection(false);
    pLayout->addWidget(m_pList, 1);
    // A divider dragged or double-clicked by the user (the header also
    // resizes sections itself, without a mouse button down).
    connect(m_pList->header(), &QHeaderView::sectionResized, this, [this] {
        // Once this is set, SetColumnWidths leaves the columns as the user arranged them.
        if (!m_bSyncing && QApplication::mouseButtons() != Qt::NoButton)
            m_bColumnsResized = true;
    });
    connect(m_pList->header(), &QHeaderView::sectionHandleDoubleClicked, this, [this] { m_bColumnsResized = true; });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selection changes made by Sync and SyncRows stop here, so the logic keeps the row the
        // user chose.
        if (m_bSyncing)
            return;
        const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
        // -1 tells the logic that no row is selected.
        m_logic.SetSelectedRow(selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.first()));
    });

    auto* pButtons = new QHBoxLayout;
    auto button = [this, pButtons](int nId, const char* text, const char* tip) {
        auto* pButton = new QPushButton(text, this);
        pButton->setObjectName(QString::number(nId));
        pButton->setToolTip(tip);
        pButton->setAutoDefault(false);
        pButtons->addWidget(pButton);
        return pButton;
    };
    auto check = [this, pButtons](int nId, const char* text, const char* tip) {
        auto* pCheck = new QCheckBox(text, this);
        pCheck->setObjectName(QString::number(nId));
        pCheck->setToolTip(tip);
        pButtons->addWidget(pCheck);
        return pCheck;
    };
    QPushButton* pCancel = button(2, "&Cancel", "If running:\n- Request to stop\nOtherwise:\n- Quit");
    QCheckBox* pScroll = check(30012, "&Scroll", "Toggle scrolling of messages on/off");
    QCheckBox* pShutdown = check(30013, "Shutdown", "Shut down the system after completion - must be confirmed");
    pButtons->addStretch(1);
    QPushButton* pSave = button(30008, "Sa&ve...", "Save messages to a CSV file");
    QPushButton* pDone = button(1, "&Done", "Quit");
    pLayout->addLayout(pButtons);
    // Goes through the override of reject, so the button takes the same path as Escape.
    connect(pCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(pDone, &QPushButton::clicked, this, [this] { m_logic.OnDone(); });
    connect(pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    // The new state is worked out from the logic's flag and not from the box. Sync later sets the
    // box from the logic; that cannot loop, because setChecked does not emit clicked.
    connect(pScroll, &QCheckBox::clicked, this, [this] { m_logic.SetScroll(!m_logic.m_bScroll); });
    connect(pShutdown, &QCheckBox::clicked, this, [this] { m_logic.OnShutdownClicked(); });

    m_logic.SetHost(&m_host);
    // The hook captures this dialog, so the destructor has to remove it.
    m_logic.SetChangeHook([this](int nWhat) { Sync(nWhat); });
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(CKivProgressLogic::TIMER_PERIOD_MS);
    connect(m_pTimer, &QTimer::timeout, this, [this] { m_logic.Tick(); });
    // Runs from construction to destruction, whether or not the dialog is visible.
    m_pTimer->start();
    m_logic.Attach();
    KivOpenOnScreen(*this, 640, 420);
    // Replaces the placeholders with the logic's real texts before the dialog is first shown.
    Sync(CKivProgressLogic::CHANGED_TEXTS | CKivProgressLogic::CHANGED_ROWS);
}

CKivDlgProgress::~CKivDlgProgress()
{
    // No more ticks and no more hook calls from here on: the child widgets that Sync writes to are
    // about to go.
    m_pTimer->stop();
    m_logic.SetChangeHook(nullptr);
}

QLabel* CKivDlgProgress::Label(int nControlId) const
{
    return findChild<QLabel*>(QString::number(nControlId));
}

QPushButton* CKivDlgProgress::Button(int nControlId) const
{
    return findChild<QPushButton*>(QString::number(nControlId));
}

QCheckBox* CKivDlgProgress::Check(int nControlId) const
{
    return findChild<QCheckBox*>(QString::number(nControlId));
}

QToolButton* CKivDlgProgress::LevelButton(int nLevel) const
{
    // nLevel indexes the table unchecked and has to be 0 to 4.
    return findChild<QToolButton*>(QString::number(LEVEL_ICON_IDS[nLevel]));
}

// Shows the window before the run starts, so that the first messages have a place to appear. The
// column widths follow show(), when the list has been laid out and its viewport has its real
// width. Returns what the logic's Start returns.
bool CKivDlgProgress::Start()
{
    show();
    SetColumnWidths();
    raise();
    return m_logic.Start();
}

// Brings the controls in line with the logic for the bits in nWhat. CHANGED_VISIBLE comes first
// and excludes the rest: the window is hidden and the other bits of that call are dropped. Rows
// are handled before scrolling, so that the list scrolls to a row that has just been added.
void CKivDlgProgress::Sync(int nWhat)
{
    if (nWhat & CKivProgressLogic::CHANGED_VISIBLE)
    {
        hide();
        return;
    }
    if (nWhat & CKivProgressLogic::CHANGED_TEXTS)
    {
        // All texts and states are written on every such change, so the logic need not say which
        // one differs.
        const CKivProgressLogic& l = m_logic;
        setWindowTitle(KivToQt(l.m_caption));
        setWindowIcon(KivIcon(l.m_nIcon));
        Label(ID_JOB_NAME)->setText(KivToQt(l.m_jobName));
        Label(ID_JOB_COUNTER)->setText(KivToQt(l.m_jobCounter));
        Label(ID_TOTAL_TIME)->setText(KivToQt(l.m_totalTime));
        Label(ID_DIRECTORY)->setText(KivToQt(l.m_directory));
        Label(ID_FILE_NAME)->setText(KivToQt(l.m_fileName));
        Label(ID_SIZE)->setText(KivToQt(l.m_size));
        Label(ID_FILE_COUNTER)->setText(KivToQt(l.m_fileCounter));
        Label(ID_JOB_TIME)->setText(KivToQt(l.m_jobTime));
        for (int nLevel = 0; nLevel < CKivProgressLogic::LEVELS; ++nLevel)
        {
            Label(LEVEL_COUNT_IDS[nLevel])->setText(KivToQt(l.m_countTexts[nLevel]));
            LevelButton(nLevel)->setIcon(KivIcon(l.GetLevelIcon(nLevel)));
        }
        // A bar without a range would run as a busy indicator: 0..0 shows empty.
        m_pJobBar->setRange(0, std::max(1, Clamp(l.m_jobBar.nRange)));
        // The range is set before the value, because QProgressBar ignores a value outside its
        // current range. An empty job has range 0, which becomes 0..1 with position 0.
        m_pJobBar->setValue(Clamp(l.m_jobBar.nPosition));
        m_pFileBar->setRange(0, std::max(1, Clamp(l.m_fileBar.nRange)));
        m_pFileBar->setValue(Clamp(l.m_fileBar.nPosition));
        Check(30012)->setChecked(l.m_bScroll);
        Check(30012)->setEnabled(l.m_bScrollEnabled);
        // Shows the logic's answer: if the shutdown was not confirmed there, the box loses the
        // tick that the click gave it.
        Check(30013)->setChecked(l.m_bShutdown);
        Check(30013)->setEnabled(l.m_bShutdownEnabled);
        Button(30008)->setEnabled(l.m_bSaveEnabled);
        Button(1)->setEnabled(l.m_bDoneEnabled);
        Button(2)->setEnabled(l.m_bCancelEnabled);
    }
    if (nWhat & CKivProgressLogic::CHANGED_ROWS)
        SyncRows(false);
    if ((nWhat & CKivProgressLogic::CHANGED_SCROLL) && m_pList->topLevelItemCount() > 0)
    {
        // Clearing the selection is part of scrolling and not the user's choice, so the logic is
        // not told.
        m_bSyncing = true;
        m_pList->clearSelection();
        m_bSyncing = false;
        m_pList->scrollToItem(m_pList->topLevelItem(m_pList->topLevelItemCount() - 1));
    }
}

void CKivDlgProgress::SyncRows(bool)
{
    // Rows are only appended while a run goes on; a level shown or hidden
    // rebuilds the list.
    const std::vector<SKivProgressRow>& rows = m_logic.GetRows();
    // Each item carries its message number, so the shown items can be compared with the rows.
    // Shown 0,2,3 against rows 0,2,3,4 matches, and only 4 is added. Against rows 0,1,2,3 the
    // second item differs (2 and 1), and shown 0,1,2,3 against rows 0,2,3 has too many items: both
    // rebuild the list.
    const int nShown = m_pList->topLevelItemCount();
    bool bRebuild = nShown > static_cast<int>(rows.size());
    for (int i = 0; i < nShown && !bRebuild; ++i)
        bRebuild = m_pList->topLevelItem(i)->data(0, Qt::UserRole).toInt() != rows[i].nMessage;
    // clear() also drops the selection, which would otherwise reach the logic as row -1.
    m_bSyncing = true;
    if (bRebuild)
        m_pList->clear();
    // Starts at 0 after a rebuild, else behind the last shown row, so a long log is not built
    // again for each new message.
    for (size_t i = m_pList->topLevelItemCount(); i < rows.size(); ++i)
    {
        const SKivProgressRow& row = rows[i];
        auto* pItem = new QTreeWidgetItem(m_pList, {QString(), KivToQt(row.time), KivToQt(row.job), KivToQt(row.text)});
        pItem->setIcon(0, KivIcon(CKivProgressLogic::LEVEL_ICONS[row.nLevel]));
        // The number that the comparison above reads on the next call.
        pItem->setData(0, Qt::UserRole, row.nMessage);
        pItem->setTextAlignment(2, Qt::AlignCenter);
        // The column cuts a long message: the whole of it on the row's tip.
        for (int nColumn = 1; nColumn <= 3; ++nColumn)
            pItem->setToolTip(nColumn, pItem->text(3));
    }
    m_bSyncing = false;
}

// Asks for a file name and passes it to SaveTo. Cancel, or a dialog that returns no file, saves
// nothing.
void CKivDlgProgress::OnSave()
{
    QFileDialog dialog(this, CKivProgressLogic::LOG_TITLE);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without an extension: "log" becomes "log.csv".
    dialog.setDefaultSuffix("csv");
    // The dialog itself does not ask when the chosen file exists; the name goes on to SaveTo as it
    // is.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({"All Files (*)", "Comma Separated Values Files (*.csv)"});
    std::string folder;
    // If the save folder has no host path, the dialog opens in Qt's own choice of folder.
    if (CHostFileSystem::ToHostPath(m_logic.GetSaveFolder().GetFullPath().GetString(), folder))
        dialog.setDirectory(QString::fromStdString(folder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The dialog returns a path of the host, which is turned back into the program's form first.
    SaveTo(CKivDlgFileBrowser::FromHostPath(KivFromQt(dialog.selectedFiles().first())));
}

// Shares the list's width among the columns until the user has moved a divider.
void CKivDlgProgress::SetColumnWidths()
{
    if (m_bColumnsResized)
        return;
    const int w = m_pList->viewport()->width();
    m_bSyncing = true;
    m_pList->setColumnWidth(0, 25);
    m_pList->setColumnWidth(1, w / 8);
    m_pList->setColumnWidth(2, 25);
    // Takes what the others leave: at w = 800 the columns are 25, 100, 25 and 650, together 800.
    // In a narrow list it keeps 50: w = 80 would leave only 80 - 10 - 50 = 20.
    m_pList->setColumnWidth(3, std::max(50, w - w / 8 - 50));
    m_bSyncing = false;
}

void CKivDlgProgress::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    // After the base class has handled the event; the widths are worked out again on every resize.
    SetColumnWidths();
}

void CKivDlgProgress::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    // Minimising the progress dialog minimises the main window with it; the
    // main window shows it again when it is restored during a run.
    if (pEvent->type() == QEvent::WindowStateChange && isMinimized() && parentWidget() != nullptr)
    {
        // The main dialog's changeEvent is the other half: it calls show() when the main window is
        // no longer minimised and the logic is still running.
        hide();
        parentWidget()->showMinimized();
    }
}

// QDialog::reject is not called, so Escape does not close the window by itself. The logic may
// first ask a run to stop, and it hides the dialog through CHANGED_VISIBLE.
void CKivDlgProgress::reject()
{
    m_logic.OnCancel();
}

void CKivDlgProgress::closeEvent(QCloseEvent* pEvent)
{
    // Ignored so that Qt does not close the window; as with reject, the logic decides when it
    // goes.
    pEvent->ignore();
    m_logic.OnCancel();
}
