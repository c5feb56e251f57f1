/*
 * Shows the rows of a CKivOptionListDlgLogic in a list control, with or without a tab bar above
 * it. The logic holds the rows and the selected tab; after each change Sync copies rows and
 * selection to the control. The logic needs its project before Init, which fills the tabs and the
 * list, sizes the window to the longest texts and only then lets resizes refill the list. The
 * dialog's result tells the caller whether Apply was pressed.
 */
#include "shell/dialogs/KivDlgOptionList.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivOptionListCtrl.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

CKivDlgOptionList::CKivDlgOptionList(bool bTabs, QWidget* pParent) : QDialog(pParent), m_host(this)
{
    setWindowTitle(bTabs ? CKivOptionListDlgLogic::TABS_CAPTION : CKivOptionListDlgLogic::LIST_CAPTION);
    auto* pLayout = new QVBoxLayout(this);
    // m_pTabs stays null for the plain list, which is how the other methods tell the two forms
    // apart.
    if (bTabs)
    {
        m_pTabs = new QTabBar(this);
        m_pTabs->setObjectName(QString::number(TABS_ID));
        pLayout->addWidget(m_pTabs);
        // No spacing, so the list touches the tab bar; the buttons' own top margin of 6 keeps them
        // clear of the list.
        pLayout->setSpacing(0);
    }
    m_pList = new CKivOptionListCtrl(this);
    m_pList->AttachLogic(&m_logic.List());
    pLayout->addWidget(m_pList, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->setContentsMargins(0, 6, 0, 0);
    const std::tuple<int, const char*, const char*> buttons[] = {
        {KIVID_CANCEL, "&Cancel", CKivOptionListDlgLogic::CANCEL_TIP},
        {VIEW_ID, "&View...", CKivOptionListDlgLogic::VIEW_TIP},
        {KIVID_OK, "&Apply", CKivOptionListDlgLogic::APPLY_TIP}};
    for (const auto& [nId, text, tip] : buttons)
    {
        auto* pButton = new QPushButton(text, this);
        pButton->setObjectName(QString::number(nId));
        pButton->setToolTip(tip);
        // No button is a default either, so Enter in the list neither applies nor cancels.
        pButton->setAutoDefault(false);
        // The stretch leaves Cancel at the left and pushes View and Apply to the right.
        if (nId == VIEW_ID)
            pButtons->addStretch(1);
        pButtons->addWidget(pButton);
    }
    pLayout->addLayout(pButtons);
    connect(Button(KIVID_CANCEL), &QPushButton::clicked, this, &QDialog::reject);
    connect(Button(KIVID_OK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Button(VIEW_ID), &QPushButton::clicked, this, [this] { m_logic.View(); });
    m_logic.SetHost(&m_host);
    // Every resize fills the list again, so the columns share the new width.
    m_pList->OnResized = [this](int) {
        // Resizes before the end of Init, such as the one at the end of this constructor, are
        // passed over: the logic has no rows ready yet.
        if (!m_bReady)
            return;
        m_logic.List().Refill(false);
        m_pList->Sync(KIVLIST_ROWS | KIVLIST_SELECTION);
    };
    KivOpenOnScreen(*this, WIDTH, HEIGHT);
}

CKivDlgOptionList::~CKivDlgOptionList()
{
    // The list control is a child that Qt deletes after m_logic is gone, so it must let go of the
    // logic here.
    m_pList->AttachLogic(nullptr);
}

QPushButton* CKivDlgOptionList::Button(int nId) const
{
    return findChild<QPushButton*>(QString::number(nId));
}

void CKivDlgOptionList::SetHost(IKivDialogHost* pHost)
{
    m_logic.SetHost(pHost);
}

bool CKivDlgOptionList::Init()
{
    // The logic gets the list's width before its Init builds the rows.
    m_logic.List().SetClientWidth(m_pList->ClientWidth());
    if (!m_logic.Init())
        return false;
    setWindowTitle(KivToQt(m_logic.GetCaption()));
    setWindowIcon(KivIcon(m_logic.GetIcon()));
    if (m_pTabs != nullptr)
    {
        while (m_pTabs->count() > 0)
            m_pTabs->removeTab(0);
        for (const CStdString& name : m_logic.GetTabNames())
            m_pTabs->addTab(KivToQt(name));
        // Connected after the tabs are added: the first tab added to an empty bar becomes current
        // and would send the signal while the bar is still being filled.
        connect(m_pTabs, &QTabBar::currentChanged, this, [this](int nTab) {
            m_logic.SelectTab(nTab);
            m_pList->Sync(KIVLIST_ROWS | KIVLIST_SELECTION);
        });
    }
    m_pList->Sync(KIVLIST_ROWS | KIVLIST_SELECTION);
    OpenToShowTheValues();
    // Set after the window got its opening size, so that this resize does not refill the list.
    m_bReady = true;
    // The smallest size keeps the three buttons and the margins.
    const QPushButton* pApply = Button(KIVID_OK);
    const QMargins margins = layout()->contentsMargins();
    int nWidth = 0;
    int nHeight = 0;
    CKivOptionListDlgLogic::MinimumSize(margins.left(), layout()->spacing(), pApply->sizeHint().width(),
                                        pApply->sizeHint().height(), nWidth, nHeight);
    setMinimumSize(nWidth, nHeight);
    return true;
}

// Measures the texts, adds what surrounds the list and opens the window at that size, but no
// smaller than WIDTH by HEIGHT.
void CKivDlgOptionList::OpenToShowTheValues()
{
    // The widest name and value of the list, of every tab, with the
    // cells' margins.
    const QFontMetrics metrics = m_pList->fontMetrics();
    int nName = 0;
    int nValue = 0;
    size_t nRows = 0;
    // Keeps the maximum over all calls, so calling it once per tab gives the needs of the largest
    // tab.
    auto measure = [&] {
        for (const SKivListRow& row : m_logic.List().GetRows())
        {
            nName = std::max(nName, m_pList->CellWidth(row.name));
            nValue = std::max(nValue, m_pList->CellWidth(row.value));
        }
        nRows = std::max(nRows, m_logic.List().GetRows().size());
    };
    if (m_pTabs != nullptr && m_pTabs->count() > 1)
    {
        // Only the logic steps through the tabs; the tab bar does not move, so no signal is sent.
        for (int nTab = 0; nTab < m_pTabs->count(); ++nTab)
        {
            m_logic.SelectTab(nTab);
            measure();
        }
        // Back to the first tab, which is the current one in a freshly filled bar, and the control
        // is synced to it.
        m_logic.SelectTab(0);
        m_pList->Sync(KIVLIST_ROWS | KIVLIST_SELECTION);
    }
    else
        measure();
    const int nClient = CKivOptionListLogic::ClientWidthFor(nName, nValue);
    // Around the list: its frame, a scroll bar and the dialog's margins.
    const QMargins margins = layout()->contentsMargins();
    const int nScrollBar = m_pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pList);
    // Room for a scroll bar is included even if none shows, so that one appearing later does not
    // cut the values.
    const int nWidth = nClient + 2 * m_pList->frameWidth() + nScrollBar + margins.left() + margins.right();
    // Every row (up to a screenful), under the header, above the buttons.
    const int nRowHeight = m_pList->topLevelItemCount() > 0 ? m_pList->sizeHintForRow(0) : metrics.height() + 4;
    // With 35 rows of 20 pixels only MAX_ROWS = 20 count: 400 pixels plus header and frame; the
    // rest is scrolled to.
    const int nList = m_pList->header()->sizeHint().height() +
                      static_cast<int>(std::min<size_t>(nRows, MAX_ROWS)) * nRowHeight + 2 * m_pList->frameWidth();
    // Swaps the list's default height for the wanted one. With a layout hint of 300, a list hint
    // of 192 and nList 430 the height is 300 - 192 + 430 = 538.
    const int nHeight = layout()->sizeHint().height() - m_pList->sizeHint().height() + nList;
    KivOpenOnScreen(*this, std::max(WIDTH, nWidth), std::max(HEIGHT, nHeight));
}

int CKivDlgOptionList::exec()
{
    // The same answer as Apply, so a caller does not take an empty dialog for a cancel.
    if (!Init())
        return QDialog::Accepted;
    return QDialog::exec();
}
