/*
 * Presents the logic's switches as list rows with a state picture each and passes clicks back by
 * row number. Once the logic is filled, Init copies its texts into the controls, builds the rows,
 * lets Sync set the pictures and then sizes the window. After that each click changes the logic
 * first and Sync redraws from GetShown, so the widgets hold no state of their own. OK calls the
 * logic's Accept; Cancel just closes the dialog.
 */
#include "shell/dialogs/KivDlgSwitchList.h"

#include "shell/dialogs/KivDialogHost.h"
#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

CKivDlgSwitchList::CKivDlgSwitchList(QWidget* pParent) : QDialog(pParent)
{
    auto* pLayout = new QVBoxLayout(this);
    auto* pTitle = new QLabel(this);
    pTitle->setObjectName("title");
    pLayout->addWidget(pTitle);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(LIST_ID));
    pLayout->addWidget(m_pList);
    auto* pButtons = new QHBoxLayout;
    const std::pair<int, const char*> buttons[] = {{KIVID_CANCEL, "Cancel"},
                                                   {SELECT_ALL_ID, "&Select All"},
                                                   {CLEAR_ALL_ID, "&Clear All"},
                                                   {INVERT_ALL_ID, "&Invert All"},
                                                   {KIVID_OK, "OK"}};
    for (const auto& [nId, text] : buttons)
    {
        auto* pButton = new QPushButton(text, this);
        // The id as object name is what Button searches for, so the names must be set before the
        // connections below look the buttons up.
        pButton->setObjectName(QString::number(nId));
        pButtons->addWidget(pButton);
    }
    pLayout->addLayout(pButtons);
    Button(KIVID_OK)->setDefault(true);
    connect(Button(KIVID_CANCEL), &QPushButton::clicked, this, &QDialog::reject);
    connect(Button(KIVID_OK), &QPushButton::clicked, this, [this] { accept(); });
    connect(Button(SELECT_ALL_ID), &QPushButton::clicked, this, [this] {
        m_logic.SelectAll();
        Sync();
    });
    connect(Button(CLEAR_ALL_ID), &QPushButton::clicked, this, [this] {
        m_logic.ClearAll();
        Sync();
    });
    connect(Button(INVERT_ALL_ID), &QPushButton::clicked, this, [this] {
        m_logic.InvertAll();
        Sync();
    });
    connect(m_pList, &QListWidget::itemClicked, this, [this](QListWidgetItem* pItem) {
        // Rows are added in label order and not sorted here, so the row number serves as the
        // logic's switch index.
        m_logic.Click(m_pList->row(pItem));
        Sync();
    });
    KivOpenOnScreen(*this, WIDTH, HEIGHT);
}

// Finds the button by its id as text; an id that no button was given returns null, and the callers
// here use the result unchecked.
QPushButton* CKivDlgSwitchList::Button(int nId) const
{
    return findChild<QPushButton*>(QString::number(nId));
}

void CKivDlgSwitchList::Init()
{
    m_logic.Init();
    setWindowTitle(KivToQt(m_logic.m_caption));
    findChild<QLabel*>("title")->setText(KivToQt(m_logic.m_columnTitle));
    m_pList->setToolTip(KivToQt(m_logic.m_listTip));
    Button(SELECT_ALL_ID)->setToolTip(KivToQt(m_logic.m_selectAllTip));
    Button(CLEAR_ALL_ID)->setToolTip(KivToQt(m_logic.m_clearAllTip));
    Button(INVERT_ALL_ID)->setToolTip(KivToQt(m_logic.m_invertAllTip));
    Button(KIVID_CANCEL)->setToolTip("Done - keep old settings");
    Button(KIVID_OK)->setToolTip("Done - apply new settings");
    for (int nId : {SELECT_ALL_ID, CLEAR_ALL_ID, INVERT_ALL_ID})
        Button(nId)->setEnabled(m_logic.m_bSwitching);
    m_pList->clear();
    for (const CStdString& label : m_logic.m_labels)
        m_pList->addItem(KivToQt(label));
    // Sync must come before the sizing, since the pictures add to the row width that
    // OpenToShowTheLabels measures.
    Sync();
    OpenToShowTheLabels();
}

void CKivDlgSwitchList::OpenToShowTheLabels()
{
    // The widest row (picture and text), the list's frame and scroll bar,
    // and the dialog's margins.
    const QMargins margins = layout()->contentsMargins();
    const int nWidth = m_pList->sizeHintForColumn(0) + 2 * m_pList->frameWidth() +
                       m_pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pList) + margins.left() +
                       margins.right();
    const int nRowHeight = m_pList->count() > 0 ? m_pList->sizeHintForRow(0) : m_pList->fontMetrics().height() + 4;
    // The layout's height without the list's own hint is what title, buttons and margins take; the
    // rows are then added, at most MAX_ROWS of them. With rows 20 pixels high, 30 labels add 400
    // pixels and 3 labels add 60; HEIGHT still holds as the lower bound.
    const int nHeight = layout()->sizeHint().height() - m_pList->sizeHint().height() +
                        std::min(m_pList->count(), MAX_ROWS) * nRowHeight + 2 * m_pList->frameWidth();
    KivOpenOnScreen(*this, std::max(WIDTH, nWidth), std::max(HEIGHT, nHeight));
}

void CKivDlgSwitchList::Sync()
{
    const std::vector<int>& shown = m_logic.GetShown();
    // Stops at the shorter of the two lists, and a state outside 0 to 2 takes picture 0, so the
    // icon table is not read out of range.
    for (int i = 0; i < m_pList->count() && i < static_cast<int>(shown.size()); ++i)
        m_pList->item(i)->setIcon(
            KivIcon(CKivSwitchListLogic::STATE_ICONS[shown[i] >= 0 && shown[i] <= 2 ? shown[i] : 0]));
}

void CKivDlgSwitchList::accept()
{
    m_logic.Accept();
    QDialog::accept();
}
