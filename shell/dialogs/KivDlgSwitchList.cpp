#include "shell/dialogs/KivDlgSwitchList.h"

#include "shell/dialogs/KivDialogHost.h"
#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
        m_logic.Click(m_pList->row(pItem));
        Sync();
    });
    KivOpenOnScreen(*this, 520, 260);
}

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
    Sync();
}

void CKivDlgSwitchList::Sync()
{
    const std::vector<int>& shown = m_logic.GetShown();
    for (int i = 0; i < m_pList->count() && i < static_cast<int>(shown.size()); ++i)
        m_pList->item(i)->setIcon(
            KivIcon(CKivSwitchListLogic::STATE_ICONS[shown[i] >= 0 && shown[i] <= 2 ? shown[i] : 0]));
}

void CKivDlgSwitchList::accept()
{
    m_logic.Accept();
    QDialog::accept();
}
