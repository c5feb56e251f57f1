/*
 * Puts the directory browser's logic behind a tree view, a text field and two buttons. The first
 * show runs Initialise, which attaches the item tree, lets the logic fill it and shows the start
 * path; later selections reach the text field through the text hook. OK copies the field back into
 * the logic before the dialog closes.
 */
#include "shell/dialogs/KivDlgDirBrowser.h"

#include "shell/dialogs/KivItemTreeWidget.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

CKivDlgDirBrowser::CKivDlgDirBrowser(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(CKivDirBrowserLogic::CAPTION);
    m_pTree = new CKivItemTreeWidget(this);
    m_pText = new QLineEdit(this);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pOk->setDefault(true);

    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(m_pTree, 0, 0, 2, 1);
    pLayout->addWidget(pCancel, 1, 1, Qt::AlignBottom);
    pLayout->addWidget(m_pText, 2, 0);
    pLayout->addWidget(pOk, 2, 1);
    pLayout->setRowStretch(0, 1);
    pLayout->setColumnStretch(0, 1);
    KivOpenOnScreen(*this, 460, 300);

    connect(pOk, &QPushButton::clicked, this, &CKivDlgDirBrowser::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_logic.SetTextHook([this] { m_pText->setText(KivToQt(m_logic.m_path)); });
}

CKivDlgDirBrowser::~CKivDlgDirBrowser()
{
    // The tree view is a child widget, destroyed by the QWidget base only after m_logic is gone,
    // so it has to let go of the logic's items here.
    m_pTree->SetItemTree(nullptr, {});
    m_logic.SetTextHook(nullptr);
}

void CKivDlgDirBrowser::Initialise()
{
    if (!m_logic.m_caption.IsEmpty())
        setWindowTitle(KivToQt(m_logic.m_caption));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<int> images(CKivDirBrowserLogic::DIR_ICON_IDS,
                            CKivDirBrowserLogic::DIR_ICON_IDS + CKivDirBrowserLogic::IMAGE_COUNT);
    m_pTree->SetItemTree(&m_logic.Items(), images);
    m_logic.Init();
    // Set explicitly, since the hook reports only path changes made by a selection.
    m_pText->setText(KivToQt(m_logic.m_path));
    m_pTree->setFocus();
    QApplication::restoreOverrideCursor();
    m_bInitialised = true;
}

void CKivDlgDirBrowser::showEvent(QShowEvent* pEvent)
{
    // Showing the dialog again keeps the tree and the typed text.
    if (!m_bInitialised)
        Initialise();
    QDialog::showEvent(pEvent);
}

void CKivDlgDirBrowser::accept()
{
    m_logic.OnOk(KivFromQt(m_pText->text()));
    QDialog::accept();
}
