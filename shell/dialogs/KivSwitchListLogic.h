// CKivSwitchListLogic: the switch list dialog without the toolkit.
//
// A one-column list of labelled switches: 0 off, 1 on, 2 fixed (shown,
// never changed). The opener fills the labels, states and texts; empty
// texts get their defaults at Init. A click flips the clicked switch, and
// Select All, Clear All and Invert All act on every switch that is not
// fixed, all only while switching is enabled. OK copies the shown switches
// into the states; Cancel leaves the states as the opener set them.
#pragma once

#include "base/StdString.h"

#include <vector>

class CKivSwitchListLogic
{
public:
    // Pictures of the states off, on, fixed.
    static constexpr int STATE_ICONS[3] = {3096, 3095, 3097};

    // Filled by the opener.
    std::vector<CStdString> m_labels;
    std::vector<int> m_states;
    CStdString m_caption;
    CStdString m_columnTitle;
    CStdString m_listTip;
    CStdString m_selectAllTip;
    CStdString m_clearAllTip;
    CStdString m_invertAllTip;
    bool m_bSwitching = true;

    // Defaults of the empty texts, then the shown switches from the states.
    void Init();
    const std::vector<int>& GetShown() const noexcept { return m_shown; }

    void Click(int nRow);
    void SelectAll();
    void ClearAll();
    void InvertAll();
    // OK: the shown switches become the states.
    void Accept();

private:
    template <class CHANGE>
    void ChangeAll(CHANGE change);

    std::vector<int> m_shown;
};
