#include "shell/dialogs/KivDlgSwitchList.h"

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
    m_pList->setObjectName("30029");
    pLayout->addWidget(m_pList);
    auto* pButtons = new QHBoxLayout;
    const std::pair<int, const char*> buttons[] = {
        {2, "Cancel"}, {30009, "&Select All"}, {30002, "&Clear All"}, {30004, "&Invert All"}, {1, "OK"}};
    for (const auto& [nId, text] : buttons)
    {
        auto* pButton = new QPushButton(text, this);
        pButton->setObjectName(QString::number(nId));
        pButtons->addWidget(pButton);
    }
    pLayout->addLayout(pButtons);
    Button(1)->setDefault(true);
    connect(Button(2), &QPushButton::clicked, this, &QDialog::reject);
    connect(Button(1), &QPushButton::clicked, this, [this] { accept(); });
    connect(Button(30009), &QPushButton::clicked, this, [this] { m_logic.SelectAll(); Sync(); });
    connect(Button(30002), &QPushButton::clicked, this, [this] { m_logic.ClearAll(); Sync(); });
    connect(Button(30004), &QPushButton::clicked, this, [this] { m_logic.InvertAll(); Sync(); });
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
    Button(30009)->setToolTip(KivToQt(m_logic.m_selectAllTip));
    Button(30002)->setToolTip(KivToQt(m_logic.m_clearAllTip));
    Button(30004)->setToolTip(KivToQt(m_logic.m_invertAllTip));
    Button(2)->setToolTip("Done - keep old settings");
    Button(1)->setToolTip("Done - apply new settings");
    for (int nId : {30009, 30002, 30004})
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
        m_pList->item(i)->setIcon(KivIcon(CKivSwitchListLogic::STATE_ICONS[shown[i] >= 0 && shown[i] <= 2 ? shown[i] : 0]));
}

void CKivDlgSwitchList::accept()
{
    m_logic.Accept();
    QDialog::accept();
}
