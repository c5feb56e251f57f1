// CLegacyOoCrSqlInlineStatWhenever: WHENEVER ... GO TO becomes a test and a
// jump after each SQL statement it applies to.
#include "conversion/legacy_oo/LegacyOoCrSqlWhenever.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The kind is an index shared by kTests, the handlers array in Convert and the result of
// GetConditionKind: the order must stay the same in all three.
constexpr int kKinds = 3;
// The runtime's test of each condition kind, after the last statement.
constexpr std::array<EJavaRt, kKinds> kTests = {JRT_BUILTIN_SQL_ERROR, JRT_BUILTIN_SQL_WARNING,
                                                JRT_BUILTIN_SQL_NOT_FOUND};
// Both markers are negative because a handler is otherwise the object id of a label, so "handler
// >= 0" alone tells a GO TO from the rest.
constexpr int kContinue = -1;
constexpr int kUnknown = -2;

// A WHENEVER or an SQL statement at its place in the source.
struct SEvent
{
    // Where the EXEC SQL block starts in the source; a WHENEVER takes the offset of the block that
    // holds it.
    int offset;
    int order; // tree order, for objects at one offset
    int object;
    bool bWhenever;
};

} // namespace

// Collects directives and executable blocks into one list, puts it in source order, then walks it
// once with the current handler of each kind as its only state.
bool CLegacyOoCrSqlInlineStatWhenever::Convert()
{
    COoModel& target = *GetTargetModel();
    const CTorvaModel& source = *GetSourceModel();
    const int symWhenever = GetSymbolId(LEGACY_SYM_PLSQL_STAT_WHENEVER);
    const int symExecSql = GetSymbolId(LEGACY_SYM_EXEC_SQL);
    if (symWhenever < 0 || symExecSql < 0)
        return true;
    CStdArray<int> objects;
    for (int whenever : target.GetSymbolTable().GetUsers(symWhenever))
    {
        if (target.GetObjectConst(whenever).IsUsed() && target.GetSymbolId(target.GetParent(whenever)) == symExecSql)
            objects.Add(whenever);
    }
    if (objects.GetSize() == 0)
        return true;
    for (int block : target.GetSymbolTable().GetUsers(symExecSql))
    {
        // Only blocks inside a method get jumps, while a WHENEVER was collected above wherever it
        // stands, so one outside the methods still sets handlers.
        if (target.GetObjectConst(block).IsUsed() && target.FindAncestorBySymbol(block, OO_SYM_METHOD) >= 0 &&
            IsExecutable(block))
            objects.Add(block);
    }
    // The source decides which WHENEVER applies, not the order of the run.
    target.SortByTreeOrder(objects);
    std::vector<SEvent> events;
    for (int i = 0; i < objects.GetSize(); ++i)
    {
        const int object = objects[i];
        const bool bWhenever = target.GetSymbolId(object) == symWhenever;
        const int holder = bWhenever ? target.GetParent(object) : object;
        events.push_back({source.GetSourceOffset(target.GetExternalId(holder)), i, object, bWhenever});
    }
    // Blocks at one offset keep their tree order: offsets 40, 12, 40 with orders 0, 1, 2 are
    // walked as orders 1, 0, 2.
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });

    // No condition has an action until a WHENEVER names one, so statements before the first
    // directive get no test.
    std::array<int, kKinds> handlers = {kContinue, kContinue, kContinue};
    CStdArray<int> done;
    for (const SEvent& event : events)
    {
        if (!event.bWhenever)
        {
            // Each new test becomes the anchor of the next, which keeps the tests in kind order.
            // With handlers for kinds 0 and 2 the result is the block, the error test, then the
            // not-found test.
            int anchor = event.object;
            for (int kind = 0; kind < kKinds; ++kind)
            {
                if (handlers[kind] >= 0)
                    anchor = AddHandlerJump(event.object, anchor, kind, handlers[kind]);
            }
            continue;
        }
        const int kind = GetConditionKind(event.object);
        // An unknown condition changes no handler and is not added to done, so its block stays in
        // the model.
        if (kind < 0)
            continue;
        const int handler = GetHandler(event.object);
        // An action not understood ends the one before; the WHENEVER stays
        // and is reported.
        handlers[kind] = handler >= 0 ? handler : kContinue;
        // CONTINUE is done as well as GO TO. Deletion waits until the walk ends, because
        // AddHandlerJump still reads the label below the directive for every later statement.
        if (handler != kUnknown)
            done.Add(event.object);
    }
    // The directives leave no code (the jumps copied their handlers).
    for (int whenever : done)
        target.DeleteObject(target.GetParent(whenever));
    return true;
}

int CLegacyOoCrSqlInlineStatWhenever::GetConditionKind(int whenever) const
{
    const COoModel& target = *GetTargetModel();
    CStdString condition = target.GetChildValueTextByName(whenever, "condition", "");
    condition.MakeUpper();
    if (condition == "SQLERROR")
        return 0;
    if (condition == "SQLWARNING")
        return 1;
    // Only the start of the text is compared, so the spacing inside NOT FOUND does not matter.
    if (condition.StartsWith("NOT"))
        return 2;
    return -1;
}

int CLegacyOoCrSqlInlineStatWhenever::GetHandler(int whenever) const
{
    const COoModel& target = *GetTargetModel();
    const int label = target.FindChildByName(whenever, "label", "");
    // A label decides the result before the property is looked at. It is returned only when it
    // resolves to a method, which AddHandlerJump relies on.
    if (label >= 0)
        return FindHandlerMethod(label) >= 0 ? label : kUnknown;
    return target.GetChildValueTextByName(whenever, "property", "").CompareNoCase("CONTINUE") == 0 ? kContinue
                                                                                                   : kUnknown;
}

int CLegacyOoCrSqlInlineStatWhenever::FindHandlerMethod(int label) const
{
    const COoModel& target = *GetTargetModel();
    const CTorvaModel& source = *GetSourceModel();
    // A link to a method wins over the search by name below.
    const int linked = target.GetLinkedObject(label);
    if (linked >= 0 && target.GetSymbolId(linked) == OO_SYM_METHOD)
        return linked;
    // The label names a paragraph or section by its COBOL name, which its
    // method has in the source.
    const CStdString name = target.GetValueText(label);
    for (int method : target.GetSymbolTable().GetUsers(OO_SYM_METHOD))
    {
        // The name is compared in the source model because the method's target name may differ. A
        // method with no source object cannot match, and the first match is taken.
        const int external = target.GetExternalId(method);
        if (target.GetObjectConst(method).IsUsed() && external >= 0 && source.IsValidObjectId(external) &&
            source.GetValueText(external).CompareNoCase(name) == 0)
            return method;
    }
    return -1;
}

bool CLegacyOoCrSqlInlineStatWhenever::IsExecutable(int block) const
{
    const COoModel& target = *GetTargetModel();
    const int statement = target.GetChild(block, 0);
    // An empty block has no statement to test after.
    if (statement < 0)
        return false;
    const CStdString symbol = target.GetSymbolTable().GetSymbolText(target.GetSymbolId(statement));
    return symbol != "plsql-stat::whenever" && symbol != "sql-stat::include" && symbol != "plsql-stat::declare";
}

int CLegacyOoCrSqlInlineStatWhenever::AddHandlerJump(int block, int anchor, int kind, int handler)
{
    COoModel& target = *GetTargetModel();
    int parent = -1;
    int position = -1;
    target.GetParentAndIndex(anchor, parent, position);
    // The test goes in right behind the anchor, under the same parent: an anchor at index 4 puts
    // it at index 5.
    const int test = target.CreateDefinition(parent, OO_SYM_STAT_IF, -1, position + 1);
    target.CopyTokenRange(block, test);
    target.AddCall(target.CreateDefinition(test, OO_SYM_EXPR_CONDITION), JavaRt(kTests[kind]), -1);
    const int then = target.CreateDefinition(target.CreateDefinition(test, OO_SYM_THEN), OO_SYM_CODE_BLOCK);
    const int jump = target.CreateDefinition(then, GetSymbolId(LEGACY_SYM_STAT_GOTO));
    target.CopyTokenRange(block, jump);
    const int method = FindHandlerMethod(handler);
    // The reference carries the method's target name but keeps the label's own symbol, and the
    // link ties it to the method itself.
    const int reference = target.CreateReference(jump, target.GetValueText(method), target.GetSymbolId(handler));
    target.LinkObject(reference, method);
    return test;
}
