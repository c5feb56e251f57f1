// CLegacyOoCrCics: EXEC CICS statements become call chains on the runtime's
// CICS interface.
#include "conversion/legacy_oo/LegacyOoCrCics.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoSymbols.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"

#include <vector>

namespace {

// The symbol text of a command that the model names only by the word
// written ("cics-stat::command"), and of such an option.
constexpr const char* kWrittenCommand = "cics-stat::command";
constexpr const char* kWrittenOption = "option";

} // namespace

// Works in two passes. The second list is taken after the statements are converted, so a built-in
// inside an option's value has by then moved into the chain and is replaced there.
bool CLegacyOoCrCics::Convert()
{
    const COoModel& target = *GetTargetModel();
    for (int statement : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_EXEC_CICS)))
    {
        // Conversions delete objects while the loop runs, so an id from the list is checked again
        // before its turn.
        if (target.GetObjectConst(statement).IsUsed())
            ConvertCommand(statement);
    }
    for (int builtin : LiveUsersOf(target, GetSymbolId(LEGACY_SYM_CICS_BUILTIN)))
    {
        if (target.GetObjectConst(builtin).IsUsed())
            ConvertBuiltin(builtin);
    }
    return true;
}

// Everything that can refuse the statement (no command name, an unnamed option, a call the runtime
// lacks) is tested before the first change, so a refused statement stays exactly as it was. After
// that the chain is built from the left: "call" holds the newest call, and the next one is
// appended to it.
void CLegacyOoCrCics::ConvertCommand(int statement)
{
    COoModel& target = *GetTargetModel();
    const int command = target.GetFirstChild(statement);
    const CStdString method = GetCommandMethodName(command);
    if (method.IsEmpty())
        return;
    // The options in source order; the command's written name is no option.
    // An option without a name would lose its value: the statement stays.
    std::vector<int> options;
    const int symName = GetSymbolId(LEGACY_SYM_NAME);
    for (int i = 0; i < target.GetChildCount(command); ++i)
    {
        const int option = target.GetChild(command, i);
        // The test needs both the "name" symbol and a value. A value under another symbol is not
        // skipped here; it gets an empty method name below and so keeps the whole statement from
        // being converted.
        if (target.GetSymbolId(option) == symName && target.GetObjectConst(option).IsValue())
            continue;
        if (GetOptionMethodName(option).IsEmpty())
            return;
        options.push_back(option);
    }
    if (!IsRuntimeChain(statement, method, options))
        return;
    // The statement object itself changes its symbol, so whatever refers to it keeps its id. The
    // chain goes in at position 0, ahead of the command, which remains a child until its options
    // have been read.
    target.SetSymbolAndLinked(statement, OO_SYM_STAT_EXPR);
    int call = target.AddCall(statement, Parm().GetMethodName("cics"), 0);
    call = target.AppendMethodCall(call, method);
    for (int option : options)
    {
        call = target.AppendMethodCall(call, GetOptionMethodName(option));
        // The value is the argument of its option's own call.
        const int value = GetOptionValue(option);
        // An option without a value, such as NOHANDLE, gives -1 and stays a call without
        // arguments.
        if (value >= 0)
            target.MoveObject(value, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    }
    target.AppendMethodCall(call, Parm().GetMethodName("exec"));
    // Comes last because the loop reads names and values from below the command. The values moved
    // into the chain are no longer part of it and survive the deletion.
    target.DeleteObject(command);
}

bool CLegacyOoCrCics::IsRuntimeChain(int statement, const CStdString& method, const std::vector<int>& options)
{
    // A call the runtime's CICS interface lacks would not compile: the
    // statement stays, named here and reported as not converted.
    CStdString missing;
    if (!JavaRtHasMember(JRT_CICS_BUILDER, method))
        missing = "command " + method;
    // The loop ends at the first thing the runtime lacks, so the warning names one item even when
    // several are missing.
    for (size_t i = 0; i < options.size() && missing.IsEmpty(); ++i)
    {
        // The value handed to IsProcedureValue below is -1 for an option without one, so an
        // override has to accept -1.
        const CStdString option = GetOptionMethodName(options[i]);
        if (!JavaRtHasMember(JRT_CICS_BUILDER, option))
            missing = "option " + option;
        else if (IsProcedureValue(GetOptionValue(options[i])) &&
                 !JavaRtHasMember(JRT_CICS_BUILDER, option, HANDLER_SIGNATURE))
            missing = "option " + option + " that runs a procedure";
    }
    if (missing.IsEmpty())
        return true;
    // Built without a tally and not run: only its Locate is needed, to tell where the statement
    // stands.
    CLegacyOoUnconverted where(Parm(), nullptr);
    CStdRunTimeInfo::Current().Warning("%s: EXEC CICS: the runtime's CICS interface has no %s; not converted.",
                                       where.Locate(statement).GetString(), missing.GetString());
    return false;
}

CStdString CLegacyOoCrCics::GetCommandMethodName(int command) const
{
    const COoModel& target = *GetTargetModel();
    // EXEC CICS END-EXEC has no first child, so its command id is negative; the empty name makes
    // ConvertCommand leave the statement alone.
    if (command < 0)
        return CStdString();
    // Has to come before the test of the symbol's name: this text also begins with "cics-stat" and
    // would otherwise give a method named after "command" instead of the word written.
    if (target.GetSymbolText(command) == kWrittenCommand)
        return Parm().GetMethodName(GetWrittenName(command));
    const int symbol = target.GetSymbolId(command);
    if (target.GetSymbolTable().GetName(symbol) != "cics-stat")
        return CStdString();
    // "cics-stat::read-next": readNext.
    return Parm().GetMethodName(target.GetSymbolTable().GetSubname(symbol));
}

CStdString CLegacyOoCrCics::GetOptionMethodName(int option) const
{
    const COoModel& target = *GetTargetModel();
    if (option < 0 || target.GetObjectConst(option).IsValue())
        return CStdString();
    if (target.GetSymbolText(option) == kWrittenOption)
        return Parm().GetMethodName(GetWrittenName(option));
    // "cics::length" and "cics::abcode" are named by their sub-name, so
    // LENGTH(n) is length(n); any other option by its whole name.
    const int symbol = target.GetSymbolId(option);
    const CStdString subname = target.GetSymbolTable().GetSubname(symbol);
    return Parm().GetMethodName(subname.IsEmpty() ? target.GetSymbolTable().GetName(symbol) : subname);
}

int CLegacyOoCrCics::GetOptionValue(int option) const
{
    const COoModel& target = *GetTargetModel();
    const int symName = GetSymbolId(LEGACY_SYM_NAME);
    for (int i = 0; i < target.GetChildCount(option); ++i)
    {
        const int child = target.GetChild(option, i);
        // A "name" object that is not a value does not count as the option's written name, so it
        // is returned as the option's value.
        if (!(target.GetSymbolId(child) == symName && target.GetObjectConst(child).IsValue()))
            return child;
    }
    return -1;
}

CStdString CLegacyOoCrCics::GetWrittenName(int object) const
{
    const COoModel& target = *GetTargetModel();
    const int symName = GetSymbolId(LEGACY_SYM_NAME);
    for (int i = 0; i < target.GetChildCount(object); ++i)
    {
        const int child = target.GetChild(object, i);
        if (target.GetSymbolId(child) == symName && target.GetObjectConst(child).IsValue())
            return target.GetValueText(child);
    }
    return CStdString();
}

// Replaces the reference by a call at the same place among its siblings. Parent and index are read
// first, since the call is inserted while the old object still stands there.
void CLegacyOoCrCics::ConvertBuiltin(int builtin)
{
    COoModel& target = *GetTargetModel();
    int parent = -1;
    int position = -1;
    target.GetParentAndIndex(builtin, parent, position);
    if (parent < 0)
        return;
    CStdString name = target.GetValueText(builtin);
    name.MakeLower();
    // GetMethodName gets its keys in lower case with underscores here, like "cics_builtin" below:
    // a written A-B is looked up as a_b.
    name.Replace("-", "_");
    // Unlike a missing command or option, a built-in that the runtime lacks is left in place
    // without a warning from this rule.
    if (!JavaRtHasMember(JRT_CICS_BUILTINS, Parm().GetMethodName(name)))
        return;
    const int call = target.AddQualifiedCall(parent, Parm().GetMethodName("cics_builtin"), Parm().GetMethodName(name),
                                             position, OO_SYM_VARIABLE);
    // The built-in's operands are the arguments of its call.
    std::vector<int> operands;
    // The operands are listed before one is moved, because a move shortens the child list. With
    // operands A and B, moving A at index 0 puts B at index 0, and a loop going on with index 1
    // would miss it.
    for (int i = 0; i < target.GetChildCount(builtin); ++i)
        operands.push_back(target.GetChild(builtin, i));
    for (int operand : operands)
        target.MoveObject(operand, target.CreateDefinition(call, target.GetArgumentSymbol()), -1);
    // Only now that the operands hang below the call can the old object go without taking them
    // along.
    target.DeleteObject(builtin);
}
