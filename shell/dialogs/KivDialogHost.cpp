/*
 * Holds the shared texts, the default answer of a host that cannot ask, and the send that queues a
 * message for its owner and has it handled before returning.
 */
#include "shell/dialogs/KivDialogHost.h"

#include "shell/core/KivRunTimeReceiver.h"

const char* const KIVTXT_NOTIFICATION = "Notification";
const char* const KIVTXT_TREE_READ_ONLY = "Settings tree is read-only!";

IKivDialogHost::~IKivDialogHost() = default;

int IKivDialogHost::Ask(const CStdString&, const CStdString&, int, bool bCancel)
{
    return bCancel ? KIVANS_CANCEL : KIVANS_NO;
}

void KivSendToOwner(CKivRunTimeReceiver* pOwner, int nMessage, std::int64_t wParam)
{
    if (pOwner == nullptr)
        return;
    pOwner->Post(nMessage, wParam);
    // Messages already waiting in the owner's queue are handled first.
    pOwner->Dispatch();
}
