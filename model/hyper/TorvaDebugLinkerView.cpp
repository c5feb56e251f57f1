// Debug: dumps of linker views into the debugging log folder.
#include "model/hyper/TorvaDebug.h"

#include "model/hyper/TorvaHyperModel.h"
#include "model/kernel/TorvaLinkerView.h"

namespace Debug {

namespace {

// Writes a linker view into a numbered log file and returns its path, or a fixed word naming what
// is missing. The forms taking a view or a workspace number find the tables and end in
// DumpLinkerViewWith, which keeps the path in this static. The View forms pass that result through
// ViewResult.
CStdString& LastDump()
{
    static CStdString text;
    return text;
}

// The copy in keep outlives later dumps, which overwrite LastDump. Each caller has its own static,
// so its result lasts until that same function runs again.
const char* ViewResult(CStdString& keep, const char* result)
{
    keep = result;
    ViewPath(keep.GetString());
    return keep.GetString();
}

} // namespace

const char* DumpLinkerViewWith(const CTorvaLinkerView* pView, const CTorvaSymbolTable* pSymbols,
                               const CTorvaValueTable* pValues)
{
    if (pView == nullptr)
        return "no-linker-view";
    if (pSymbols == nullptr)
        return "no-symbol-table";
    if (pValues == nullptr)
        return "no-value-table";
    LastDump() = LogPath("LinkerView", false).GetPath();
    pView->Dump(LastDump(), pSymbols, pValues);
    return LastDump().GetString();
}

const char* DumpLinkerView(const CTorvaLinkerView* pView)
{
    if (pView == nullptr)
        return "no-linker-view";
    return DumpLinkerViewWith(pView, pView->GetSymbolTable(), pView->GetValueTable());
}

const char* DumpLinkerViewHm(int n)
{
    const CStdArray<CTorvaHyperModel*>& all = CTorvaHyperModel::s_aphm;
    // With two live workspaces -1 is ambiguous, stays negative and ends in the error word below.
    if (n == -1 && all.GetSize() == 1)
        n = 0;
    if (n < 0 || n >= all.GetSize() || all[n] == nullptr)
        return "no-such-hypermodel";
    const CTorvaHyperModel& hm = *all[n];
    return DumpLinkerViewWith(hm.GetLinkerView(), &hm.GetSymbolTable(), &hm.GetValueTable());
}

const char* ViewLinkerViewWith(const CTorvaLinkerView* pView, const CTorvaSymbolTable* pSymbols,
                               const CTorvaValueTable* pValues)
{
    static CStdString s_keep;
    return ViewResult(s_keep, DumpLinkerViewWith(pView, pSymbols, pValues));
}

const char* ViewLinkerView(const CTorvaLinkerView* pView)
{
    static CStdString s_keep;
    return ViewResult(s_keep, DumpLinkerView(pView));
}

const char* ViewLinkerViewHm(int n)
{
    static CStdString s_keep;
    return ViewResult(s_keep, DumpLinkerViewHm(n));
}

} // namespace Debug
