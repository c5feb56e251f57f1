// Debug: helpers a developer calls from a debugger while the program is
// stopped.
//
// They write a text (a model dump, a linker-view dump, any string) into a
// numbered file of a per-run log folder, open it in a text editor, compare
// the two most recent dumps with a diff tool and move text to and from a
// clipboard. Normal runs never call them; they are the only code that reads
// the environment: "Q7DEBUGPATH" (log folder), "EDITOR" and "DIFF".
//
// - The log folder is $Q7DEBUGPATH, else a folder of the user's own below
//   the temporary directory, made with mode 0700 (an existing one that is
//   no directory, belongs to another user or is open to others is not
//   used; a fresh private one is made instead). Each process adds a
//   time-stamped sub-folder "%Y%m%d-%H%M%S" once.
// - The editor is $EDITOR, else xdg-open where it is installed, else vi;
//   the diff tool is $DIFF, else "diff -u". Programs are started from an
//   argument vector (the variable's words, then the paths), never through a
//   shell, and not waited for.
// - The clipboard is a buffer of the process; on a Wayland desktop the text
//   is also handed to wl-copy where it is installed.
//
// Every helper is kept in the program with a visible symbol and is never
// inlined away, so a debugger can call it.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

class CTorvaLinkerView;
class CTorvaSymbolTable;
class CTorvaValueTable;

#define TORVA_DEBUG_EXPORT __attribute__((used, noinline, visibility("default")))

namespace Debug {

// Longest path kept in prev, without the terminator.
constexpr int PREV_PATH_MAX = 260;

// [0]: the path of the latest dump written by DumpTo, [1]: the one before.
extern char prev[2][PREV_PATH_MAX + 1];

// The environment variable's value; "" when it is not set.
TORVA_DEBUG_EXPORT CStdString GetEnv(const CStdString& name);
// A new numbered item of the log folder: "%06d" and "-name" (when name is
// given), as a file with ".txt" or as a folder (not created).
TORVA_DEBUG_EXPORT CStdPath LogPath(const char* name, bool asDirectory);
// The text into a new log file; returns its path.
TORVA_DEBUG_EXPORT const char* Dump(const CStdString& text, const char* name);
// The text into the file at path (which becomes prev[0]); the path goes to
// the clipboard and is returned. Write failures are not reported.
TORVA_DEBUG_EXPORT const char* DumpTo(const CStdString& text, const char* path);
// Dump, then the editor on the file; returns the dump path.
TORVA_DEBUG_EXPORT const char* View(const CStdString& text, const char* name);
// Both texts dumped, the editor started on both files; the first path.
TORVA_DEBUG_EXPORT const char* View2(const CStdString& text1, const char* name1, const CStdString& text2,
                                     const char* name2);
// The editor on the file.
TORVA_DEBUG_EXPORT void ViewPath(const char* path);
// The diff tool on prev[1] (older) and prev[0] (newer); always 0.
TORVA_DEBUG_EXPORT int Diff();
TORVA_DEBUG_EXPORT void CopyToClipboard(const char* text);
TORVA_DEBUG_EXPORT CStdString CopyFromClipboard();

// ---- linker views -------------------------------------------------------------------
// The dump of a view with the given tables into a new log file "LinkerView";
// its path, or "no-linker-view", "no-symbol-table" or "no-value-table" for
// the first missing argument. The text stays valid until the next dump.
TORVA_DEBUG_EXPORT const char* DumpLinkerViewWith(const CTorvaLinkerView* pView, const CTorvaSymbolTable* pSymbols,
                                                  const CTorvaValueTable* pValues);
// With the view's own tables.
TORVA_DEBUG_EXPORT const char* DumpLinkerView(const CTorvaLinkerView* pView);
// The view of workspace n of CTorvaHyperModel::s_aphm (-1: the only one)
// with its global tables; "no-such-hypermodel" when there is none such.
TORVA_DEBUG_EXPORT const char* DumpLinkerViewHm(int n);
// The same, then the result opened in the editor (an error word too).
TORVA_DEBUG_EXPORT const char* ViewLinkerViewWith(const CTorvaLinkerView* pView, const CTorvaSymbolTable* pSymbols,
                                                  const CTorvaValueTable* pValues);
TORVA_DEBUG_EXPORT const char* ViewLinkerView(const CTorvaLinkerView* pView);
TORVA_DEBUG_EXPORT const char* ViewLinkerViewHm(int n);

// Starts the program of the command line (cut into arguments, no shell)
// without waiting; "" when it started, else the reason.
CStdString RunCommand(const CStdString& commandLine);
// The same with the argument vector itself.
CStdString RunArguments(const CStdString::CStringArray& arguments);
// The diff command with that tool; true when it started.
bool TryDiffTool(const char* tool);
// The argument vectors the helpers start (for tests and for the record):
// the editor's words followed by the paths, the diff tool's words followed
// by the older and the newer dump.
CStdString::CStringArray EditorArguments(const CStdString::CStringArray& paths);
CStdString::CStringArray DiffArguments(const CStdString& tool);

} // namespace Debug
