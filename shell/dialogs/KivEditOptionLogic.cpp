/*
 * Carries one option's value from the tree into plain members and back. Init picks the controls by
 * type and fills the members, Browse may replace the path text, and Apply builds a text and offers
 * it to the tree, which accepts or refuses it. SetOption must come before Init, and Init before
 * RunAtOnce, Browse or Apply, because they use the type, radio states and shown path it sets. Tree
 * and host are borrowed pointers, and both are tested for null before use.
 */
#include "shell/dialogs/KivEditOptionLogic.h"

#include "base/StdPath.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivOptionTree.h"
#include "shell/dialogs/KivPathText.h"

void CKivEditOptionLogic::SetOption(CKivOptionTree* pTree, int nNode, bool bBrowseAtOnce)
{
    m_pTree = pTree;
    m_nNode = nNode;
    m_bBrowseAtOnce = bBrowseAtOnce;
}

void CKivEditOptionLogic::Init()
{
    CKivOption option;
    if (m_pTree != nullptr)
        m_pTree->GetItem(m_nNode, option);
    m_nType = option.GetType();
    switch (m_nType)
    {
    case KIVOPT_BOOLEAN:
        m_nControls = KIVEDIT_SHOW_CHECK;
        break;
    case KIVOPT_INTEGER:
    case KIVOPT_FLOAT:
    case KIVOPT_STRING:
        m_nControls = KIVEDIT_SHOW_TEXT;
        break;
    case KIVOPT_PATH:
        m_nControls = KIVEDIT_SHOW_TEXT | KIVEDIT_SHOW_BROWSE;
        break;
    case KIVOPT_CHOICE:
        m_nControls = KIVEDIT_SHOW_COMBO;
        break;
    default:
        m_nControls = 0;
        break;
    }
    m_caption = CStdString::StdFormat("Edit %s Option", CKivOption::TypeText(m_nType).GetString());
    m_label = CStdString::StdFormat("%s:", m_pTree != nullptr ? m_pTree->GetNodeName(m_nNode).GetString() : "");
    m_value = m_pTree != nullptr ? m_pTree->GetValueText(m_nNode, KIVTEXT_ABSOLUTE) : CStdString();
    m_shownPath.Empty();
    if (option.IsPath())
    {
        // Keep the program's form before the next line turns the text into the host's form; Apply
        // later compares against it to see whether the path changed.
        m_shownPath = m_value;
        m_value = KivShowPath(m_value);
    }
    m_nCheck = option.IsBoolean() && option.GetValueBoolean() ? 1 : 0;

    m_bDirChecked = m_bFileChecked = m_bRadiosEnabled = false;
    if (option.IsFile())
        m_bFileChecked = true;
    else if (option.IsDir())
        m_bDirChecked = true;
    else if (option.IsPathAny())
    {
        // An option that takes either kind lets the user choose, and the current value presets the
        // radio: a file name selects File, a bare directory selects Directory. An empty path
        // selects neither, and Browse then does nothing until one is chosen.
        m_bRadiosEnabled = true;
        const CStdPath path(m_value);
        if (!path.IsFileNameEmpty())
            m_bFileChecked = true;
        else if (!path.IsDirectoryEmpty())
            m_bDirChecked = true;
    }

    // Emptied first so that a repeated Init leaves no choices or selection of an earlier option
    // behind.
    m_choices.RemoveAll();
    m_nChoice = -1;
    if (option.IsChoice())
    {
        option.GetChoices(m_choices);
        // The first entry that begins with the value, case ignored; an empty
        // value selects nothing.
        for (int i = 0; i < m_choices.GetSize() && !m_value.IsEmpty(); ++i)
            if (m_choices[i].GetLength() >= m_value.GetLength() &&
                m_choices[i].Left(m_value.GetLength()).CompareNoCase(m_value) == 0)
            {
                // For the value "b" and the choices Alpha, Beta, Bravo this gives 1, as the search
                // ends at the first match.
                m_nChoice = i;
                break;
            }
    }
}

// Browse does not report a cancel. The text then stays as Init showed it, Apply sees the same path
// and returns true, so a cancelled browser also ends the dialog with OK and writes nothing.
bool CKivEditOptionLogic::RunAtOnce()
{
    if (!m_bBrowseAtOnce || m_nType != KIVOPT_PATH)
        return false;
    Browse();
    return Apply();
}

CStdString CKivEditOptionLogic::ValidationText(int nType)
{
    switch (nType)
    {
    case KIVOPT_INTEGER:
    case KIVOPT_FLOAT:
        return "Possible cause:\n- Type conflict (not a number).\n- Underflow or overflow.\n- Format error.\n";
    case KIVOPT_PATH:
        return "Possible cause:\n- Path does not exist.\n- Base path and relative path on different drives.\n";
    case KIVOPT_CHOICE:
        return "Possible cause:\n- No choice made.\n";
    case KIVOPT_BOOLEAN:
    case KIVOPT_STRING:
        return "Unknown error!\n";
    default:
        return "Unknown option type!\n";
    }
}

// Without a tree this returns false and shows no box. The type is read afresh from the tree, not
// taken from Init.
bool CKivEditOptionLogic::Apply()
{
    if (m_pTree == nullptr)
        return false;
    CKivOption option;
    m_pTree->GetItem(m_nNode, option);
    CStdString text;
    switch (option.GetType())
    {
    case KIVOPT_BOOLEAN:
        text = m_nCheck != 0 ? "true" : "false";
        break;
    case KIVOPT_CHOICE:
    {
        CKivStringArray choices;
        option.GetChoices(choices);
        // Works on the local copy of the option, just to turn the index into the value's text; the
        // tree changes only through SetValueText below.
        option.SetChoice(option.GetName(), choices, m_nChoice);
        text = option.GetValueText();
        break;
    }
    case KIVOPT_PATH:
        // The path that was shown: the stored value stays as it is.
        if (KivSamePath(m_value, m_shownPath))
            return true;
        text = KivTakePath(m_value, m_shownPath);
        break;
    default:
        text = m_value;
        break;
    }
    if (m_pTree->SetValueText(m_nNode, text, KIVTEXT_ABSOLUTE))
        return true;
    // Without a host the refusal is still reported by the return value, but no box appears.
    if (m_pHost != nullptr)
        m_pHost->ShowMessage(ValidationText(option.GetType()), VALIDATION_CAPTION, KIVMB_WARNING);
    return false;
}

// The file browser gets its start converted to the program's form, while the directory browser
// takes and returns its path in one string. The value changes only when the browser reports a
// choice.
void CKivEditOptionLogic::Browse()
{
    const CStdString start = m_value;
    const CStdString title = CStdString::StdFormat("Select: %s", m_label.GetString());
    if (m_pHost == nullptr)
        return;
    if (m_bFileChecked)
    {
        CStdPath chosen;
        if (m_pHost->BrowseFile(true, title, CStdPath(KivTakePath(start, m_shownPath)), chosen, 0))
            m_value = KivShowPath(chosen);
    }
    else if (m_bDirChecked)
    {
        CStdString path = start;
        if (m_pHost->BrowseDirectory(path, title))
            m_value = KivShowPath(path);
    }
}

// The check box and the text field have a tip only for the types that use them; ids not listed,
// such as the drop-down list and the radio buttons, give an empty text.
CStdString CKivEditOptionLogic::GetTip(int nControlId) const
{
    switch (nControlId)
    {
    case KIVEDIT_ID_LABEL:
        return "Option name";
    case KIVEDIT_ID_CHECK:
        return m_nType == KIVOPT_BOOLEAN ? "Set boolean option" : "";
    case KIVEDIT_ID_TEXT:
        return m_nType == KIVOPT_BOOLEAN ? "" : "Edit option value";
    case KIVEDIT_ID_BROWSE:
        return "Browse path";
    case KIVEDIT_ID_CANCEL:
        return "Done - keep old settings";
    case KIVEDIT_ID_APPLY:
        return "Done - apply new settings";
    default:
        return CStdString();
    }
}
