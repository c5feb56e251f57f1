/*
 * Shows the logic's property rows in a two-column list and hands the picked row back to it. The
 * logic holds titles, rows, sort state and widths; the view keeps no copy and rebuilds header and
 * rows through Refill on show, on resize and after a header click. OK and a double-click both end
 * in accept, while Cancel goes to reject and leaves the logic untouched.
 */
#include "shell/dialogs/KivDlgProperties.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CKivDlgProperties::CKivDlgProperties(QWidget* pParent) : QDialog(pParent)
{
    setWindowIcon(KivIcon(CKivPropertiesLogic::WINDOW_ICON));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(LIST_ID));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(2);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setSectionsClickable(true);
    m_pList->header()->setStretchLastSection(true);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QHBoxLayout;
    auto* pCancel = new QPushButton("Cancel", this);
    auto* pOk = new QPushButton("OK", this);
    pOk->setDefault(true);
    pButtons->addWidget(pCancel);
    pButtons->addStretch(1);
    pButtons->addWidget(pOk);
    pLayout->addLayout(pButtons);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, [this](int nColumn) { ClickColumn(nColumn); });
    KivOpenOnScreen(*this, 560, 260);
}

void CKivDlgProperties::ClickColumn(int nColumn)
{
    m_logic.ClickColumn(nColumn);
    Refill();
}

void CKivDlgProperties::Refill()
{
    setWindowTitle(KivToQt(m_logic.GetTitle()));
    m_pList->clear();
    QTreeWidgetItem* pHeader = m_pList->headerItem();
    for (int c = 0; c < 2; ++c)
    {
        pHeader->setText(c, KivToQt(m_logic.GetColumnName(c)));
        const int nBitmap = m_logic.HeaderBitmap(c);
        // Clearing the tree keeps its header item, so an empty icon must be set to remove the
        // picture of an earlier sort.
        pHeader->setIcon(c, nBitmap != 0 ? KivIcon(nBitmap) : QIcon());
    }
    for (int r = 0; r < m_logic.GetCount(); ++r)
        new QTreeWidgetItem(m_pList, {KivToQt(m_logic.RowProperty(r)), KivToQt(m_logic.RowValue(r))});
    int nWidth0 = 0;
    int nWidth1 = 0;
    m_logic.ColumnWidths(m_pList->viewport()->width(), nWidth0, nWidth1);
    // The second width is not applied because the last section stretches over whatever the first
    // column leaves.
    m_pList->setColumnWidth(0, nWidth0);
}

void CKivDlgProperties::accept()
{
    QTreeWidgetItem* pItem = m_pList->currentItem();
    // The list is flat and filled in the logic's order, so the top-level index is the logic's row
    // number. An item can be current without being selected; that case, like no item, passes -1.
    m_logic.Accept(pItem != nullptr && pItem->isSelected() ? m_pList->indexOfTopLevelItem(pItem) : -1);
    QDialog::accept();
}

void CKivDlgProperties::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    Refill();
}

void CKivDlgProperties::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    Refill();
}
