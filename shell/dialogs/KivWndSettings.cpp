#include "shell/dialogs/KivWndSettings.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivOptionListCtrl.h"
#include "shell/dialogs/KivOptionTreeCtrl.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QStatusBar>

#include <algorithm>

CKivWndSettings::CKivWndSettings(QWidget* pParent) : QMainWindow(pParent, Qt::Window), m_host(this)
{
    setWindowTitle(CKivSettingsLogic::CAPTION);
    setWindowIcon(KivIcon(CKivSettingsLogic::WINDOW_ICON));
    // Centred on the screen, and never larger than it.
    KivOpenOnScreen(*this, CKivSettingsLogic::WIDTH, CKivSettingsLogic::HEIGHT);

    m_pStatus = new QLabel(this);
    statusBar()->addWidget(m_pStatus, 1);

    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pTree = new CKivOptionTreeCtrl(m_pSplitter);
    m_pList = new CKivOptionListCtrl(m_pSplitter);
    m_pSplitter->addWidget(m_pTree);
    m_pSplitter->addWidget(m_pList);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setChildrenCollapsible(false);
    // In a window the screen made smaller the tree takes at most half.
    const int nTree = std::min(CKivSettingsLogic::TREE_WIDTH, width() / 2);
    m_pSplitter->setSizes({nTree, width() - nTree});
    setCentralWidget(m_pSplitter);

    // The controls show the window's logic: its tree and list logic take the
    // controls' places.
    m_pTree->AttachLogic(&m_logic.Tree());
    m_pList->AttachLogic(&m_logic.List());
    m_pList->OnResized = [this](int nWidth) { m_logic.OnResize(nWidth); };
    m_pTree->OnSynced = [this] {
        if (isVisible() && m_pTree->ContentWidth() != m_nTreeContent)
            FitTreeToItsItems();
    };
    m_logic.SetHost(&m_host);
    m_logic.SetChangeHook([this] { UpdateTitle(); });
}

CKivWndSettings::~CKivWndSettings()
{
    m_pTree->OnSynced = nullptr;
    m_pTree->AttachLogic(nullptr);
    m_pList->AttachLogic(nullptr);
    m_logic.SetChangeHook(nullptr);
}

void CKivWndSettings::SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner)
{
    m_logic.SetProject(pProject, pOwner);
}

void CKivWndSettings::InitImages()
{
    m_pTree->InitImages();
    m_pList->Sync(KIVLIST_ROWS | KIVLIST_SELECTION);
}

void CKivWndSettings::UpdateTitle()
{
    setWindowTitle(KivToQt(m_logic.GetTitle()));
    m_pStatus->setText(StatusText());
}

QString CKivWndSettings::StatusText() const
{
    return KivToQt(m_logic.GetStatusText());
}

void CKivWndSettings::closeEvent(QCloseEvent* pEvent)
{
    // The window is never destroyed by closing: it is hidden.
    pEvent->ignore();
    if (m_logic.OnClose())
        hide();
}

void CKivWndSettings::showEvent(QShowEvent* pEvent)
{
    QMainWindow::showEvent(pEvent);
    m_pStatus->setText(StatusText());
    FitTreeToItsItems();
}

void CKivWndSettings::FitTreeToItsItems()
{
    m_nTreeContent = m_pTree->ContentWidth();
    // The panes' widths as laid out now (before the first layout, the
    // window's width stands for both).
    if (QLayout* pLayout = layout())
        pLayout->activate();
    const QList<int> sizes = m_pSplitter->sizes();
    int nBoth = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (nBoth <= 0)
        nBoth = width();
    const int nTree = CKivSettingsLogic::FitTreePane(nBoth, m_nTreeContent, m_pList->ContentWidth());
    if (sizes.size() == 2 && nTree == sizes[0])
        return;
    m_pSplitter->setSizes({nTree, nBoth - nTree});
}
