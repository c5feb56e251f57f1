/*
 * Sorts a two-column list without moving its items. SetItems builds one index permutation per
 * column up front, ClickColumn only changes which permutation applies and in which direction, and
 * PropertyOfRow turns a row into an item index through it. Accept stores that item index rather
 * than the row, so sorting again does not change what is selected.
 */
#include "shell/dialogs/KivPropertiesLogic.h"

#include <algorithm>
#include <cstring>
#include <numeric>

void CKivPropertiesLogic::SetColumnNames(const CStdString& name0, const CStdString& name1)
{
    m_columnNames[0] = name0;
    m_columnNames[1] = name1;
}

void CKivPropertiesLogic::SetColumnWeights(int nWeight0, int nWeight1)
{
    m_anWeights[0] = nWeight0;
    m_anWeights[1] = nWeight1;
}

void CKivPropertiesLogic::SetItems(const std::vector<CStdString>& properties, const std::vector<CStdString>& values)
{
    m_properties = properties;
    m_values = values;
    // The lists are parallel; a missing value is empty.
    m_values.resize(m_properties.size());
    for (int nColumn = 0; nColumn < 2; ++nColumn)
    {
        const std::vector<CStdString>& texts = nColumn == 0 ? m_properties : m_values;
        std::vector<int>& order = m_order[nColumn];
        order.resize(texts.size());
        std::iota(order.begin(), order.end(), 0);
        // strcmp compares bytes, so "Z" sorts before "a". The stable sort leaves equal texts in
        // item order.
        std::stable_sort(order.begin(), order.end(), [&texts](int a, int b) {
            return std::strcmp(texts[a].GetString(), texts[b].GetString()) < 0;
        });
    }
}

int CKivPropertiesLogic::PropertyOfRow(int nRow) const
{
    const int n = GetCount();
    if (nRow < 0 || nRow >= n)
        return -1;
    if (m_nSortColumn < 0 || m_nSortState == 0)
        return nRow;
    const std::vector<int>& order = m_order[m_nSortColumn];
    // Descending reads the same permutation from its end: with order {2, 0, 1}, row 0 shows item
    // 1.
    return m_nSortState == 1 ? order[nRow] : order[n - 1 - nRow];
}

void CKivPropertiesLogic::ClickColumn(int nColumn)
{
    if (nColumn != 0 && nColumn != 1)
        return;
    if (nColumn == m_nSortColumn)
        m_nSortState = (m_nSortState + 1) % 3;
    else
    {
        m_nSortColumn = nColumn;
        m_nSortState = 0;
    }
}

int CKivPropertiesLogic::HeaderBitmap(int nColumn) const
{
    return nColumn == m_nSortColumn ? SORT_BITMAPS[m_nSortState] : 0;
}

void CKivPropertiesLogic::ColumnWidths(int nClientWidth, int& nWidth0, int& nWidth1) const
{
    const int nTotal = m_anWeights[0] + m_anWeights[1];
    // Multiplying before dividing keeps the fraction: weights 1 and 2 over 100 pixels give 33. The
    // second column takes the remaining 67, so no pixel is lost to rounding.
    nWidth0 = nTotal > 0 ? m_anWeights[0] * nClientWidth / nTotal : nClientWidth / 2;
    nWidth1 = nClientWidth - nWidth0;
}

void CKivPropertiesLogic::Accept(int nSelectedRow)
{
    const int nProperty = PropertyOfRow(nSelectedRow);
    if (nProperty >= 0)
        m_nSelected = nProperty;
}
