#include "shell/dialogs/KivDlgAbout.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* pParent, int nId, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QString::number(nId));
    pLabel->setAlignment(alignment | Qt::AlignVCenter);
    return pLabel;
}

} // namespace

CKivDlgAbout::CKivDlgAbout(QWidget* pParent) : QDialog(pParent)
{
    auto* pGrid = new QGridLayout(this);
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName("30035");
    pGrid->addWidget(m_pIcon, 0, 0, 2, 1, Qt::AlignTop);
    pGrid->addWidget(MakeLabel(this, 30036), 0, 1);
    pGrid->addWidget(MakeLabel(this, 30052, Qt::AlignRight), 0, 2);
    pGrid->addWidget(MakeLabel(this, 30037), 1, 1);
    pGrid->addWidget(MakeLabel(this, 30053, Qt::AlignRight), 1, 2);
    pGrid->addWidget(MakeLabel(this, 30042), 2, 0, 1, 2);
    pGrid->addWidget(MakeLabel(this, 30064, Qt::AlignRight), 2, 2);
    pGrid->addWidget(MakeLabel(this, 30041), 3, 0, 1, 2);
    QLabel* pLink = MakeLabel(this, 30067, Qt::AlignRight);
    pLink->setOpenExternalLinks(true);
    pGrid->addWidget(pLink, 4, 1);
    pGrid->addWidget(MakeLabel(this, 30038), 5, 0, 1, 2);
    auto* pOk = new QPushButton("OK", this);
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    pGrid->addWidget(pOk, 5, 2, Qt::AlignRight);
    pGrid->setColumnStretch(1, 1);
}

QLabel* CKivDlgAbout::Line(int nControlId) const
{
    return findChild<QLabel*>(QString::number(nControlId));
}

void CKivDlgAbout::Init()
{
    m_logic.Init();
    setWindowTitle(KivToQt(m_logic.m_caption));
    setWindowIcon(KivIcon(m_logic.m_nIcon));
    m_pIcon->setPixmap(KivIconPixmap(m_logic.m_nIcon, 32));
    Line(30036)->setText(KivToQt(m_logic.m_nameLine));
    Line(30037)->setText(KivToQt(m_logic.m_versionLine));
    Line(30038)->setText(KivToQt(m_logic.m_buildLine));
    Line(30042)->setText(KivToQt(m_logic.m_noticeLine));
    Line(30041)->setText(KivToQt(m_logic.m_secondLine));
    Line(30052)->setText(KivToQt(m_logic.m_platformLine1));
    Line(30053)->setText(KivToQt(m_logic.m_platformLine2));
    Line(30064)->setText(KivToQt(m_logic.m_shellLabel));
    const QString link = KivToQt(m_logic.m_linkText);
    Line(30067)->setText(link.isEmpty() ? QString()
                                        : QString("<a href=\"%1\">%1</a>").arg(link.toHtmlEscaped()));
}
