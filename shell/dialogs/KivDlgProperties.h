// CKivDlgProperties: the properties dialog, a resizable two-column list of
// names and values over CKivPropertiesLogic. A header click cycles the
// column's sort (the header shows the sort picture); OK or a double-click
// on a row gives the row's property.
#pragma once

#include "shell/dialogs/KivPropertiesLogic.h"

#include <QDialog>

class QTreeWidget;

class CKivDlgProperties : public QDialog
{
public:
    // Control id (the object name of the property list).
    static constexpr int LIST_ID = 30027;

    explicit CKivDlgProperties(QWidget* pParent = nullptr);

    CKivPropertiesLogic& Logic() noexcept { return m_logic; }
    QTreeWidget* List() const noexcept { return m_pList; }
    // Caption, header and rows from the logic.
    void Refill();
    void ClickColumn(int nColumn);
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    CKivPropertiesLogic m_logic;
    QTreeWidget* m_pList = nullptr;
};
