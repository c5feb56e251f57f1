// Debugging commands of the conversion: debug contexts, Debug::Cmd and
// Debug::ViewMod.
#include "conversion/engine/UvoDebug.h"
#include "conversion/engine/UvoPaths.h"

#include "conversion/engine/UvoConversionRule.h"
#include "model/hyper/TorvaHyperModel.h"

#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>

namespace Debug {

// Every command works from this per-thread slot: SetDebugContext fills it, Cmd and
// DumpContextModel read it, and ForgetDebugContext clears it from whichever thread deletes the
// parameter. That last step reaches into other threads' slots, so the functions here touch a slot
// only under DebugLock.
thread_local CUvoConversionParm* pcp = nullptr;
int nPendingCommand = 0;
void (*DebugHook)() = &RunPendingDebugCommand;

namespace {

// Guards the contexts of all threads, the pending command and the
// remembered texts.
std::recursive_mutex& DebugLock()
{
    // Recursive because locked functions call each other on one thread: RunPendingDebugCommand
    // calls Cmd, and the ViewMod overload with three ids calls the one that takes a model. A plain
    // mutex would deadlock there.
    static std::recursive_mutex lock;
    return lock;
}

// The context slots of the threads that set one, so that a parameter being
// deleted can be taken out of every slot.
std::set<CUvoConversionParm**>& Slots()
{
    static std::set<CUvoConversionParm**> slots;
    return slots;
}

// Lists the calling thread's slot from its first context until it ends.
class CSlotRegistration
{
public:
    CSlotRegistration()
    {
        std::lock_guard<std::recursive_mutex> guard(DebugLock());
        Slots().insert(&pcp);
    }
    // Runs at thread exit. The address has to leave the set before the thread's storage is gone,
    // or ForgetDebugContext would write through a dangling pointer.
    ~CSlotRegistration()
    {
        std::lock_guard<std::recursive_mutex> guard(DebugLock());
        Slots().erase(&pcp);
    }
    CSlotRegistration(const CSlotRegistration&) = delete;
    CSlotRegistration& operator=(const CSlotRegistration&) = delete;
    void Touch() noexcept {}
};

// A thread_local with a constructor may be built only when the thread first uses it, so a thread
// that never sets a context need not be listed.
thread_local CSlotRegistration t_registration;

// What the commands remember between calls.
struct SRemembered
{
    // Kept apart from result so that commands such as DumpContextModel, which write only result,
    // do not change the path a later 'rs' or 'rt' writes to.
    CStdString lastSourceDump;
    CStdString lastTargetDump;
    CStdString result;
    CStdString listing;
};

SRemembered& Remembered()
{
    static SRemembered remembered;
    return remembered;
}

// A box of the commands: on standard error, caption first.
void ShowBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

constexpr const char* kErrorCaption = "Debugging error";
constexpr const char* kListingCaption = "ViewMod(idHm, idMod)";

CStdString ModelText(CTorvaModel& model, int idObj)
{
    return model.CheckConsistency(idObj);
}

// The text kept in the slot (it may be the slot's own text).
const char* Keep(CStdString& slot, const char* text)
{
    // The copy comes first because text may point into the slot's own buffer, as when DumpTo hands
    // back the path it was given; assigning directly could read a buffer that is being replaced.
    // Null is kept as an empty text.
    const CStdString copy(text != nullptr ? text : "");
    slot = copy;
    return slot.GetString();
}

// 'ds', 'vs', 'rs' and their target twins on one model.
const char* DumpOrView(CTorvaModel* pModel, const char* tag, bool bView, bool bRedump, CStdString& last)
{
    if (pModel == nullptr)
        return Keep(Remembered().result, NO_OBJECT_TEXT);
    const CStdString text = ModelText(*pModel, -1);
    // A redump writes over the file of the previous dump. With no path remembered yet it falls
    // through and acts as a first view under a fresh name.
    if (bRedump && !last.IsEmpty())
        return Keep(last, DumpTo(text, last.GetString()));
    const CStdString name = GetDebugDumpName(*pModel, tag);
    return Keep(last, bView ? View(text, name.GetString()) : Dump(text, name.GetString()));
}

const char* ViewBoth(CUvoConversionParm& parm)
{
    CTorvaModel* pSource = parm.GetSourceModel();
    CTorvaModel* pTarget = parm.GetTargetModel();
    if (pSource == nullptr || pTarget == nullptr)
        return Keep(Remembered().result, NO_OBJECT_TEXT);
    const CStdString sourceName = GetDebugDumpName(*pSource, "src");
    const CStdString targetName = GetDebugDumpName(*pTarget, "trg");
    return Keep(Remembered().lastSourceDump, View2(ModelText(*pSource, -1), sourceName.GetString(),
                                                   ModelText(*pTarget, -1), targetName.GetString()));
}

// The caller holds DebugLock. Codes are the command's letters packed by UvoDebugCode: "ds" is 100
// * 256 + 115 = 25715. A command added to the .def file also needs a case here, otherwise it ends
// in the usage text.
const char* RunCommand(CUvoConversionParm& parm, int code)
{
    SRemembered& r = Remembered();
    switch (code)
    {
    case UVO_DEBUG_BREAK:
        // The lock stays held while the debugger has the thread stopped; commands called on this
        // same thread still get in because the lock is recursive.
        std::raise(SIGTRAP);
        return Keep(r.result, "break");
    case UVO_DEBUG_DIFF:
        Diff();
        return Keep(r.result, "diff");
    case UVO_DEBUG_DUMP_SOURCE:
        return DumpOrView(parm.GetSourceModel(), "src", false, false, r.lastSourceDump);
    case UVO_DEBUG_DUMP_TARGET:
        return DumpOrView(parm.GetTargetModel(), "trg", false, false, r.lastTargetDump);
    case UVO_DEBUG_VIEW_SOURCE:
        return DumpOrView(parm.GetSourceModel(), "src", true, false, r.lastSourceDump);
    case UVO_DEBUG_VIEW_TARGET:
        return DumpOrView(parm.GetTargetModel(), "trg", true, false, r.lastTargetDump);
    case UVO_DEBUG_REDUMP_SOURCE:
        return DumpOrView(parm.GetSourceModel(), "src", true, true, r.lastSourceDump);
    case UVO_DEBUG_REDUMP_TARGET:
        return DumpOrView(parm.GetTargetModel(), "trg", true, true, r.lastTargetDump);
    case UVO_DEBUG_VIEW_BOTH:
        return ViewBoth(parm);
    case UVO_DEBUG_LINKER_VIEW:
        return Keep(r.result, ViewLinkerViewHm(-1));
    default:
        ShowBox(kErrorCaption, USAGE_TEXT);
        return Keep(r.result, USAGE_TEXT);
    }
}

// The workspace of the index (-1: the only one); null when there is none
// such.
CTorvaHyperModel* FindHyperModel(int idHm)
{
    const CStdArray<CTorvaHyperModel*>& all = CTorvaHyperModel::s_aphm;
    // With two workspaces -1 is ambiguous and gives null, while 0 and 1 select one and 2 is out of
    // range.
    if (idHm == -1)
        return all.GetSize() == 1 ? all[0] : nullptr;
    return idHm >= 0 && idHm < all.GetSize() ? all[idHm] : nullptr;
}

const char* ShowListing()
{
    CStdString& listing = Remembered().listing;
    const CStdArray<CTorvaHyperModel*>& all = CTorvaHyperModel::s_aphm;
    for (int d = 0; d < all.GetSize(); ++d)
        listing.AppendFormat("%d (0..%d) = %s\n", d, all[d]->GetModelCount() - 1,
                             all[d]->GetWorkspaceDir().GetPath().GetString());
    ShowBox(kListingCaption, listing.GetString());
    return listing.GetString();
}

} // namespace

void SetDebugContext(CUvoConversionParm* pParm)
{
    // The call does nothing itself, but using the object forces its constructor to run, which
    // lists the slot. It comes before the store so that ForgetDebugContext can find the new
    // context.
    t_registration.Touch();
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    pcp = pParm;
}

CUvoConversionParm* GetDebugContext()
{
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    return pcp;
}

void ForgetDebugContext(const CUvoConversionParm* pParm)
{
    // Slots without a context hold null already, so there is nothing to forget.
    if (pParm == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    for (CUvoConversionParm** pSlot : Slots())
    {
        if (*pSlot == pParm)
            *pSlot = nullptr;
    }
}

void RunPendingDebugCommand()
{
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    const int code = nPendingCommand;
    if (code == 0)
        return;
    // Cleared before the command runs, so the code is run once, and a new code stored while the
    // command is stopped at a break stays pending for the next call.
    nPendingCommand = 0;
    Cmd(code);
}

const char* Cmd(int code)
{
    // Held for the whole command: another thread deleting this parameter waits in
    // ForgetDebugContext until the command has finished with it.
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    if (pcp == nullptr)
    {
        ShowBox(kErrorCaption, NO_CONTEXT_TEXT);
        return Keep(Remembered().result, NO_CONTEXT_TEXT);
    }
    return RunCommand(*pcp, code);
}

CStdString GetDebugDumpName(const CTorvaModel& model, const char* tag)
{
    CStdString name;
    if (tag != nullptr && *tag != '\0')
        name.Format("%s-", tag);
    // Appends to the tag if there is one: tag "src" and model 3 give "src-mod-3-" plus the source
    // file name, an empty tag gives "mod-3-" plus that name.
    name.AppendFormat("mod-%d-%s", model.GetModelId(), CUvoPaths::SourceFileName(model).GetString());
    return name;
}

const char* DumpContextModel(int idModel)
{
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    if (pcp == nullptr)
    {
        ShowBox(kErrorCaption, NO_CONTEXT_TEXT);
        return Keep(Remembered().result, NO_CONTEXT_TEXT);
    }
    CTorvaModel* pModel = pcp->GetModel(idModel);
    if (pModel == nullptr)
        return Keep(Remembered().result, NO_OBJECT_TEXT);
    const CStdString name = GetDebugDumpName(*pModel, "");
    return Keep(Remembered().result, Dump(ModelText(*pModel, -1), name.GetString()));
}

const char* ViewMod(CTorvaModel* pModel, int idObj)
{
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    if (pModel == nullptr)
        return NO_OBJECT_TEXT;
    const int id = idObj == -1 ? pModel->GetRoot() : idObj;
    // The range check must come first, since the object is fetched only for a valid id. Refusals
    // return the constant text and leave the remembered result as it was.
    if (!pModel->IsValidObjectId(id) || pModel->GetObjectConst(id).IsUnused())
        return NO_OBJECT_TEXT;
    const CStdString name = GetDebugDumpName(*pModel, "");
    return Keep(Remembered().result, View(ModelText(*pModel, id), name.GetString()));
}

const char* ViewMod(int idMod)
{
    return ViewMod(-1, idMod, -1);
}

const char* ViewMod(int idHm, int idMod)
{
    return ViewMod(idHm, idMod, -1);
}

const char* ViewMod(int idHm, int idMod, int idObj)
{
    std::lock_guard<std::recursive_mutex> guard(DebugLock());
    CTorvaModel* pModel = GetDebugModel(idHm, idMod);
    // An unknown workspace, model or object all end in the listing, which shows the valid model
    // range of each workspace.
    if (pModel != nullptr)
    {
        const int id = idObj == -1 ? pModel->GetRoot() : idObj;
        if (pModel->IsValidObjectId(id) && !pModel->GetObjectConst(id).IsUnused())
            return ViewMod(pModel, id);
    }
    return ShowListing();
}

CTorvaModel* GetDebugModel(int idHm, int idMod)
{
    CTorvaHyperModel* pHm = FindHyperModel(idHm);
    if (pHm == nullptr || !pHm->IsValidModelId(idMod))
        return nullptr;
    CTorvaModel& model = pHm->GetModel(idMod, false);
    // An id within range can still stand for no model; such an entry reports model id -1 and is
    // treated as not found.
    return model.GetModelId() == -1 ? nullptr : &model;
}

CStdString GetDebugCommandText(int code)
{
    switch (code)
    {
// The .def file expands to one case per command, so two commands with the same code would fail to
// compile as duplicate cases.
#define UVO_DEBUG_COMMAND(name, text, what)                                                                            \
    case UVO_DEBUG_##name:                                                                                             \
        return CStdString(text);
#include "conversion/engine/UvoDebugCommands.def"
#undef UVO_DEBUG_COMMAND
    default:
        return CStdString();
    }
}

} // namespace Debug
