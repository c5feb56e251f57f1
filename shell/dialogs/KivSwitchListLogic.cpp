/*
 * Edits a working copy of the switch states. Init fills the copy from m_states, the click and the
 * three bulk commands change the copy alone, and Accept writes it back. Init has to run first: an
 * Accept before it would replace m_states with an empty list.
 */
#include "shell/dialogs/KivSwitchListLogic.h"

namespace {

void Default(CStdString& text, const char* value)
{
    if (text.IsEmpty())
        text = value;
}

} // namespace

void CKivSwitchListLogic::Init()
{
    Default(m_listTip, "Set switches on/off by clicking on them");
    Default(m_selectAllTip, "Set all switches on");
    Default(m_clearAllTip, "Set all switches off");
    Default(m_invertAllTip, "Invert all switches on/off");
    Default(m_caption, "Switch List");
    Default(m_columnTitle, "Switches");
    m_shown = m_states;
    // Gives one state per label: missing states start at 0 and surplus ones are cut, so Accept may
    // change the length of m_states.
    m_shown.resize(m_labels.size(), 0);
}

void CKivSwitchListLogic::Click(int nRow)
{
    if (!m_bSwitching || nRow < 0 || nRow >= static_cast<int>(m_shown.size()))
        return;
    int& state = m_shown[nRow];
    if (state == 0 || state == 1)
        state = 1 - state;
}

template <class CHANGE>
void CKivSwitchListLogic::ChangeAll(CHANGE change)
{
    if (!m_bSwitching)
        return;
    for (int& state : m_shown)
        if (state != 2)
            state = change(state);
}

void CKivSwitchListLogic::SelectAll()
{
    ChangeAll([](int) { return 1; });
}

void CKivSwitchListLogic::ClearAll()
{
    ChangeAll([](int) { return 0; });
}

void CKivSwitchListLogic::InvertAll()
{
    ChangeAll([](int state) { return state == 0 ? 1 : 0; });
}

void CKivSwitchListLogic::Accept()
{
    m_states = m_shown;
}
