// What the toolkit-free window logic needs from the desktop around it.
//
// The logic classes of the settings window, its two controls and the option
// dialogs (Kiv*Logic) decide everything a window does, but they cannot show
// a message box, run a modal dialog or open a browser themselves. They ask
// an IKivDialogHost for that: the Qt windows give them CKivQtDialogHost,
// tests give them a recording host that answers as a user would.
//
// Requests to the owner (the main dialog) travel as the shell's window
// messages (KIVWM_*, KivRunTimeReceiver.h). The owner is a
// CKivRunTimeReceiver; KivSendToOwner queues the message and lets the owner
// handle it at once, on the calling (GUI) thread, so that a control sees the
// owner's changes when the call returns, as with a sent window message.
//
// Also here: the key codes, command ids and menu description that the
// controls' logic takes from and gives to their views.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <cstdint>
#include <vector>

class CKivOptionTree;
class CKivRunTimeReceiver;

// Icons of a message box.
enum KivMessageIcon : int
{
    KIVMB_INFORMATION = 0,
    KIVMB_WARNING = 1,
    KIVMB_QUESTION = 2
};

// Answers of a question (IKivDialogHost::Ask).
enum KivAnswer : int
{
    KIVANS_OK = 1,
    KIVANS_CANCEL = 2,
    KIVANS_YES = 6,
    KIVANS_NO = 7
};

// Keys the controls act on; every other key is KIVKEY_OTHER.
enum KivKey : int
{
    KIVKEY_OTHER = 0,
    KIVKEY_TAB,
    KIVKEY_LEFT,
    KIVKEY_RIGHT,
    KIVKEY_INSERT,
    KIVKEY_DELETE,
    KIVKEY_ENTER,
    KIVKEY_SPACE,
    KIVKEY_F2
};

// The ids of the buttons that end a dialog, the same in every dialog.
enum : int
{
    KIVID_OK = 1,
    KIVID_CANCEL = 2
};

// Commands of the controls' context menus (the tree's menu and the list's
// menu carry the same three).
enum : int
{
    KIVCMD_DELETE = 30518,
    KIVCMD_INSERT = 30519,
    KIVCMD_MODIFY = 30520
};

// Texts shared by the controls.
extern const char* const KIVTXT_NOTIFICATION;   // "Notification", caption of their message boxes
extern const char* const KIVTXT_TREE_READ_ONLY; // "Settings tree is read-only!"

// One entry of a context menu, in display order.
struct SKivMenuEntry
{
    int nCommand = 0;
    CStdString text;
    bool bEnabled = true;
};
using CKivMenu = std::vector<SKivMenuEntry>;

class IKivDialogHost
{
public:
    virtual ~IKivDialogHost();

    // A modal message box with an OK button.
    virtual void ShowMessage(const CStdString& text, const CStdString& caption, int nIcon) = 0;
    // A modal question with Yes and No (and Cancel when bCancel); returns
    // KIVANS_YES, KIVANS_NO or KIVANS_CANCEL. A host that cannot ask
    // answers Cancel, or No without a Cancel button.
    virtual int Ask(const CStdString& text, const CStdString& caption, int nIcon, bool bCancel);
    // Runs the edit-option dialog on the node of the tree; true when it
    // ended with OK (a value was accepted and written into the tree).
    virtual bool EditOption(CKivOptionTree& tree, int nNode, bool bBrowseAtOnce) = 0;
    // Runs the directory browser with path as start path and the caption;
    // true on OK, and then path holds the chosen path.
    virtual bool BrowseDirectory(CStdString& path, const CStdString& caption) = 0;
    // Runs the file browser (open or save) with the file kinds of
    // CKivFileBrowserLogic; true when confirmed, and then chosen holds the file.
    virtual bool BrowseFile(bool bOpen, const CStdString& title, const CStdPath& initial, CStdPath& chosen,
                            int nKinds) = 0;
};

// Queues the message for the owner and has the owner handle its queue at
// once. A null owner drops the message.
void KivSendToOwner(CKivRunTimeReceiver* pOwner, int nMessage, std::int64_t wParam);
