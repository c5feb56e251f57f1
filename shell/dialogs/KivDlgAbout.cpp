/*
 * Builds the about box as a grid of labels and fills it from the about logic. The constructor
 * creates the labels empty and names them after their control ids; Init then runs the logic and
 * copies its lines, icon and link text into them. The object names tie the two steps together,
 * because most labels are kept in no member and are found again by id. The logic's inputs have to
 * be set before Init.
 */
#include "shell/dialogs/KivDlgAbout.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivStaticLink.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* pParent, int nId, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* pLabel = new QLabel(pParent);
    // The decimal id becomes the object name, for example "30036" for NAME_ID, and Line searches
    // for exactly that text.
    pLabel->setObjectName(QString::number(nId));
    pLabel->setAlignment(alignment | Qt::AlignVCenter);
    return pLabel;
}

} // namespace

CKivDlgAbout::CKivDlgAbout(QWidget* pParent) : QDialog(pParent)
{
    auto* pGrid = new QGridLayout(this);
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QString::number(ICON_ID));
    // Spans rows 0 and 1, beside the name and the version.
    pGrid->addWidget(m_pIcon, 0, 0, 2, 1, Qt::AlignTop);
    pGrid->addWidget(MakeLabel(this, NAME_ID), 0, 1);
    pGrid->addWidget(MakeLabel(this, PLATFORM_1_ID, Qt::AlignRight), 0, 2);
    pGrid->addWidget(MakeLabel(this, VERSION_ID), 1, 1);
    pGrid->addWidget(MakeLabel(this, PLATFORM_2_ID, Qt::AlignRight), 1, 2);
    pGrid->addWidget(MakeLabel(this, NOTICE_ID), 2, 0, 1, 2);
    pGrid->addWidget(MakeLabel(this, SHELL_ID, Qt::AlignRight), 2, 2);
    pGrid->addWidget(MakeLabel(this, SECOND_ID), 3, 0, 1, 2);
    m_pLink = new CKivStaticLink(this);
    m_pLink->setObjectName(QString::number(LINK_ID));
    m_pLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pGrid->addWidget(m_pLink, 4, 1);
    pGrid->addWidget(MakeLabel(this, BUILD_ID), 5, 0, 1, 2);
    auto* pOk = new QPushButton("OK", this);
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    pGrid->addWidget(pOk, 5, 2, Qt::AlignRight);
    pGrid->setColumnStretch(1, 1);
}

QLabel* CKivDlgAbout::Line(int nControlId) const
{
    // Null when no label carries the id. Init uses the result unchecked, so each id it fills needs
    // a label made in the constructor.
    return findChild<QLabel*>(QString::number(nControlId));
}

void CKivDlgAbout::Init()
{
    m_logic.Init();
    setWindowTitle(KivToQt(m_logic.m_caption));
    setWindowIcon(KivIcon(m_logic.m_nIcon));
    m_pIcon->setPixmap(KivIconPixmap(m_logic.m_nIcon, 32));
    Line(NAME_ID)->setText(KivToQt(m_logic.m_nameLine));
    Line(VERSION_ID)->setText(KivToQt(m_logic.m_versionLine));
    Line(BUILD_ID)->setText(KivToQt(m_logic.m_buildLine));
    Line(NOTICE_ID)->setText(KivToQt(m_logic.m_noticeLine));
    Line(SECOND_ID)->setText(KivToQt(m_logic.m_secondLine));
    Line(PLATFORM_1_ID)->setText(KivToQt(m_logic.m_platformLine1));
    Line(PLATFORM_2_ID)->setText(KivToQt(m_logic.m_platformLine2));
    Line(SHELL_ID)->setText(KivToQt(m_logic.m_shellLabel));
    m_pLink->setText(KivToQt(m_logic.m_linkText));
}
