/*
 * Edits one option of an option tree through a dialog that holds the controls for all value types
 * and shows only those the option needs. SetOption names the option, exec initialises the controls
 * on demand, and the logic decides what is shown, accepted and written. Values travel between the
 * controls and the logic's members only through UpdateData, so each button handler first saves the
 * controls and then calls the logic. In browse-at-once mode exec may finish without showing the
 * dialog.
 */
#include "shell/dialogs/KivDlgEditOption.h"

#include "shell/dialogs/KivQtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Room for a path of usual length in the value field (pixels).
constexpr int MIN_WIDTH = 440;

} // namespace

CKivDlgEditOption::CKivDlgEditOption(QWidget* pParent) : QDialog(pParent), m_host(this)
{
    m_logic.SetHost(&m_host);
    setWindowTitle(QStringLiteral("Edit Option"));

    m_pLabel = new QLabel(QStringLiteral("Static"), this);
    m_pText = new QLineEdit(this);
    m_pCheck = new QCheckBox(QStringLiteral("True / False"), this);
    m_pCombo = new QComboBox(this);
    m_pCombo->setEditable(false);
    m_pCombo->setMaxVisibleItems(10);

    m_pBrowseLabel = new QLabel(QStringLiteral("Browse:"), this);
    m_pBrowseLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pGroup = new QGroupBox(this);
    m_pDir = new QRadioButton(QStringLiteral("&Directory"), m_pGroup);
    m_pFile = new QRadioButton(QStringLiteral("&File"), m_pGroup);
    auto* pRadios = new QHBoxLayout(m_pGroup);
    pRadios->setContentsMargins(6, 2, 6, 2);
    pRadios->addWidget(m_pDir);
    pRadios->addWidget(m_pFile);
    m_pBrowse = new QPushButton(QStringLiteral("&Browse..."), this);

    m_pCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_pApply = new QPushButton(QStringLiteral("&Apply"), this);
    m_pApply->setDefault(true);

    auto* pBrowseRow = new QHBoxLayout();
    pBrowseRow->addStretch(1);
    pBrowseRow->addWidget(m_pBrowseLabel);
    pBrowseRow->addWidget(m_pGroup);
    pBrowseRow->addWidget(m_pBrowse);

    auto* pButtons = new QHBoxLayout();
    pButtons->addWidget(m_pCancel);
    pButtons->addStretch(1);
    pButtons->addWidget(m_pApply);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pLabel);
    pLayout->addWidget(m_pText);
    pLayout->addWidget(m_pCheck);
    pLayout->addWidget(m_pCombo);
    pLayout->addLayout(pBrowseRow);
    pLayout->addLayout(pButtons);

    // Hidden until Initialise knows the option's type; the label, Cancel and Apply stay visible
    // for all types.
    for (QWidget* pWidget :
         {static_cast<QWidget*>(m_pText), static_cast<QWidget*>(m_pCheck), static_cast<QWidget*>(m_pCombo),
          static_cast<QWidget*>(m_pBrowseLabel), static_cast<QWidget*>(m_pGroup), static_cast<QWidget*>(m_pBrowse)})
        pWidget->hide();

    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pApply, &QPushButton::clicked, this, &CKivDlgEditOption::OnApply);
    connect(m_pBrowse, &QPushButton::clicked, this, &CKivDlgEditOption::OnBrowse);
}

void CKivDlgEditOption::SetOption(CKivOptionTree* pTree, int nNode, bool bBrowseAtOnce)
{
    m_logic.SetOption(pTree, nNode, bBrowseAtOnce);
    // Makes the next exec load the controls again. Without it a reused dialog would still show the
    // previous option.
    m_bInitialised = false;
}

QWidget* CKivDlgEditOption::Control(int nId) const
{
    switch (nId)
    {
    case KIVEDIT_ID_LABEL:
        return m_pLabel;
    case KIVEDIT_ID_TEXT:
        return m_pText;
    case KIVEDIT_ID_CHECK:
        return m_pCheck;
    case KIVEDIT_ID_COMBO:
        return m_pCombo;
    case KIVEDIT_ID_BROWSE_LABEL:
        return m_pBrowseLabel;
    case KIVEDIT_ID_BROWSE_GROUP:
        return m_pGroup;
    case KIVEDIT_ID_RADIO_DIR:
        return m_pDir;
    case KIVEDIT_ID_RADIO_FILE:
        return m_pFile;
    case KIVEDIT_ID_BROWSE:
        return m_pBrowse;
    case KIVEDIT_ID_CANCEL:
        return m_pCancel;
    case KIVEDIT_ID_APPLY:
        return m_pApply;
    default:
        return nullptr;
    }
}

void CKivDlgEditOption::Initialise()
{
    m_logic.Init();
    const int nShow = m_logic.GetControls();
    // GetControls gives a bit set, so a text field and the browse row can be shown together.
    m_pText->setVisible((nShow & KIVEDIT_SHOW_TEXT) != 0);
    m_pCheck->setVisible((nShow & KIVEDIT_SHOW_CHECK) != 0);
    m_pCombo->setVisible((nShow & KIVEDIT_SHOW_COMBO) != 0);
    for (QWidget* pWidget :
         {static_cast<QWidget*>(m_pBrowseLabel), static_cast<QWidget*>(m_pGroup), static_cast<QWidget*>(m_pBrowse)})
        pWidget->setVisible((nShow & KIVEDIT_SHOW_BROWSE) != 0);
    for (int nId :
         {KIVEDIT_ID_LABEL, KIVEDIT_ID_TEXT, KIVEDIT_ID_CHECK, KIVEDIT_ID_BROWSE, KIVEDIT_ID_CANCEL, KIVEDIT_ID_APPLY})
        Control(nId)->setToolTip(KivToQt(m_logic.GetTip(nId)));
    setWindowTitle(KivToQt(m_logic.GetCaption()));
    m_pLabel->setText(KivToQt(m_logic.m_label));
    // Initialise can run once per option, so the choices of the previous one are removed first.
    m_pCombo->clear();
    for (const CStdString& choice : m_logic.GetChoices())
        m_pCombo->addItem(KivToQt(choice));
    m_pDir->setEnabled(m_logic.m_bRadiosEnabled);
    m_pFile->setEnabled(m_logic.m_bRadiosEnabled);
    // Has to follow the filling of the combo box, because an index can only be selected once its
    // item exists.
    UpdateData(false);
    // Only the width may change: the value field grows with the dialog.
    const QSize hint = sizeHint();
    // Measured after the visibility is set, as hidden controls take no room in the layout. A hint
    // 300 wide gives a minimum width of 440, one 500 wide stays at 500; equal minimum and maximum
    // heights fix the height.
    setMinimumSize(std::max(hint.width(), MIN_WIDTH), hint.height());
    setMaximumHeight(hint.height());
    resize(minimumSize());
    m_bInitialised = true;
}

void CKivDlgEditOption::UpdateData(bool bSave)
{
    if (bSave)
    {
        m_logic.m_value = KivFromQt(m_pText->text());
        m_logic.m_nCheck = m_pCheck->isChecked() ? 1 : 0;
        // -1 when no choice is selected, as with an empty list.
        m_logic.m_nChoice = m_pCombo->currentIndex();
        m_logic.m_bDirChecked = m_pDir->isChecked();
        m_logic.m_bFileChecked = m_pFile->isChecked();
        return;
    }
    m_pText->setText(KivToQt(m_logic.m_value));
    m_pCheck->setChecked(m_logic.m_nCheck != 0);
    m_pCombo->setCurrentIndex(m_logic.m_nChoice);
    // Radio buttons in one box are exclusive; neither may be checked.
    m_pDir->setAutoExclusive(false);
    m_pFile->setAutoExclusive(false);
    // While the buttons are exclusive Qt keeps the checked one checked, so clearing both works
    // only with exclusivity off.
    m_pDir->setChecked(m_logic.m_bDirChecked);
    m_pFile->setChecked(m_logic.m_bFileChecked);
    // Switched back on so that the user's click on one button clears the other.
    m_pDir->setAutoExclusive(true);
    m_pFile->setAutoExclusive(true);
}

int CKivDlgEditOption::exec()
{
    // A second exec without a new SetOption keeps the controls as they were left.
    if (!m_bInitialised)
        Initialise();
    if (m_logic.IsBrowseAtOnce())
    {
        // RunAtOnce works on the logic's members, so these are brought in line with the controls
        // first, as for a button click.
        UpdateData(true);
        if (m_logic.RunAtOnce())
        {
            // QDialog::exec is not reached on this path, so the result is stored by hand to make
            // result() agree with the returned code.
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        // The value was not accepted: the controls take over what the attempt left in the logic,
        // and the dialog opens with it.
        UpdateData(false);
    }
    return QDialog::exec();
}

void CKivDlgEditOption::OnApply()
{
    UpdateData(true);
    // When the logic refuses the value the dialog stays open with the user's input untouched.
    if (m_logic.Apply())
        accept();
}

void CKivDlgEditOption::OnBrowse()
{
    // Saving first keeps what the user typed; otherwise the refresh after browsing would overwrite
    // it with the older members.
    UpdateData(true);
    m_logic.Browse();
    UpdateData(false);
}
