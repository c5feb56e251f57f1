// Debugging commands of the conversion: entry points for a developer who has
// stopped a conversion in a debugger.
//
// Each thread that converts remembers its current conversion parameter as
// its debug context (Debug::pcp). Debug::Cmd dumps or shows the context's
// source or target model, or the linker view, in the log folder of the
// model kernel's debugging helpers, opens them in the editor and compares
// them with the diff tool; the Debug::ViewMod overloads show any model of
// any workspace. A developer may also store a command code in
// Debug::nPendingCommand and call Debug::DebugHook, which runs it.
//
// A context never outlives its parameter: deleting a parameter makes every
// thread that has it as its context forget it, so a later command in that
// thread reports "Debug::pcp == NULL" instead of using a deleted object. The
// hook is fixed when the program is loaded; no thread writes it.
//
// Boxes the commands would show go to standard error (the debugger's
// console), with their caption in front. The remembered texts (the last
// dumps, the workspace listing) are shared by all threads, under one lock;
// a returned text stays valid until the next command.
#pragma once

#include "base/StdString.h"
#include "model/hyper/TorvaDebug.h"

class CTorvaModel;
class CUvoConversionParm;

// The command codes (UvoDebugCommands.def).
constexpr int UvoDebugCode(const char* text)
{
    return text[0] == '\0' ? 0 : text[1] == '\0' ? text[0] : (text[0] << 8) | text[1];
}

enum EUvoDebugCommand : int
{
#define UVO_DEBUG_COMMAND(name, text, what) UVO_DEBUG_##name = UvoDebugCode(text),
#include "conversion/engine/UvoDebugCommands.def"
#undef UVO_DEBUG_COMMAND
};

namespace Debug {

// The calling thread's debug context; null until the thread sets one.
extern thread_local CUvoConversionParm* pcp;
// A command code stored from the debugger for RunPendingDebugCommand; 0 for
// none.
extern int nPendingCommand;
// The function a debugger calls: RunPendingDebugCommand.
extern void (*DebugHook)();

// The calling thread's context (see above).
void SetDebugContext(CUvoConversionParm* pParm);
CUvoConversionParm* GetDebugContext();
// Every thread whose context is the parameter forgets it.
void ForgetDebugContext(const CUvoConversionParm* pParm);

// Runs the pending command (and clears it) when there is one.
TORVA_DEBUG_EXPORT void RunPendingDebugCommand();
// The command of the code on the calling thread's context; the file path
// it wrote, what it returned, or the reason it did nothing.
TORVA_DEBUG_EXPORT const char* Cmd(int code);
// The subtree of the object (-1: the root) shown in the editor; its dump
// path, or "no-such-object".
TORVA_DEBUG_EXPORT const char* ViewMod(CTorvaModel* pModel, int idObj);
// Object idObj (-1: the root) of model idMod of workspace idHm (-1: the
// only workspace); a listing of the workspaces when there is none such.
TORVA_DEBUG_EXPORT const char* ViewMod(int idMod);
TORVA_DEBUG_EXPORT const char* ViewMod(int idHm, int idMod);
TORVA_DEBUG_EXPORT const char* ViewMod(int idHm, int idMod, int idObj);
// The model of the context (loaded when needed) dumped under its dump name;
// the file path.
TORVA_DEBUG_EXPORT const char* DumpContextModel(int idModel);

// "<tag>-mod-<id>-<file name>" ("mod-<id>-<file name>" without a tag).
CStdString GetDebugDumpName(const CTorvaModel& model, const char* tag);
// Model idMod of workspace idHm (-1: the only one); null when out of range.
CTorvaModel* GetDebugModel(int idHm, int idMod);
// The name of a command code ("ds"); empty for an unknown code.
CStdString GetDebugCommandText(int code);

// The texts Cmd returns for its two refusals.
constexpr const char* NO_CONTEXT_TEXT = "Debug::pcp == NULL";
constexpr const char* USAGE_TEXT =
    "Usage: Debug::Cmd('vs' | 'vt' | 'vb' | 'ds' | 'dt' | 'dh' | 'lh' | 'b' | 'c' | 'lv')";
constexpr const char* NO_OBJECT_TEXT = "no-such-object";

} // namespace Debug
