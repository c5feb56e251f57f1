// CKivPropertiesLogic: the properties dialog without the toolkit.
//
// A two-column list of property names and values. A click on a column
// header cycles the sort: a column clicked for the first time becomes the
// sort column without sorting (state 0, the not-sorted picture); clicking
// it again sorts ascending (1), then descending (2), then back to the
// properties' own order (0). Each column keeps its own sorted order of the
// property numbers (names for column 0, values for column 1), so a row maps
// back to the property it shows. OK (or a double-click on a row) gives the
// number of the property in the selected row, -1 without a selection.
#pragma once

#include "base/StdString.h"

#include <vector>

class CKivPropertiesLogic
{
public:
    static constexpr int WINDOW_ICON = 3094;
    // Header pictures by sort state: not sorted, ascending, descending.
    static constexpr int SORT_BITMAPS[3] = {3003, 3001, 3002};

    void SetTitle(const CStdString& title) { m_title = title; }
    const CStdString& GetTitle() const noexcept { return m_title; }
    void SetColumnNames(const CStdString& name0, const CStdString& name1);
    const CStdString& GetColumnName(int nColumn) const { return m_columnNames[nColumn == 0 ? 0 : 1]; }
    void SetColumnWeights(int nWeight0, int nWeight1);
    void SetItems(const std::vector<CStdString>& properties, const std::vector<CStdString>& values);

    int GetCount() const noexcept { return static_cast<int>(m_properties.size()); }
    // The property shown in a row, as the sort column and state say.
    int PropertyOfRow(int nRow) const;
    // Name and value shown in a row.
    const CStdString& RowProperty(int nRow) const { return m_properties[PropertyOfRow(nRow)]; }
    const CStdString& RowValue(int nRow) const { return m_values[PropertyOfRow(nRow)]; }

    void ClickColumn(int nColumn);
    int GetSortColumn() const noexcept { return m_nSortColumn; }
    int GetSortState() const noexcept { return m_nSortState; }
    // The header picture of a column: the sort state's bitmap for the sort
    // column, 0 (none) for the other.
    int HeaderBitmap(int nColumn) const;

    // Widths of the two columns for a client width, by the weights.
    void ColumnWidths(int nClientWidth, int& nWidth0, int& nWidth1) const;

    // OK with the selected row (-1: none).
    void Accept(int nSelectedRow);
    int GetSelectedProperty() const noexcept { return m_nSelected; }

private:
    CStdString m_title;
    CStdString m_columnNames[2] = {CStdString("Property"), CStdString("Value")};
    int m_anWeights[2] = {1, 1};
    std::vector<CStdString> m_properties;
    std::vector<CStdString> m_values;
    std::vector<int> m_order[2]; // property numbers sorted by name, by value
    int m_nSortColumn = -1;
    int m_nSortState = 0;
    int m_nSelected = -1;
};
