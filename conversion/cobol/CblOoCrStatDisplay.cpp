// CCblOoCrStatDisplay and CCblOoCrStatAccept: DISPLAY and ACCEPT become
// calls of the runtime's console methods.
#include "conversion/cobol/CblOoCrStatDisplay.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

// The devices the runtime writes to and reads from. The standard output
// and input are the defaults, which the calls do not name.
constexpr const char* kOutputDevices[] = {"SYSOUT", "CONSOLE", "SYSERR"};
constexpr const char* kInputDevices[] = {"SYSIN", "CONSOLE"};
// Must also stand in kOutputDevices: a DISPLAY without UPON starts with this device and still has
// to pass the test against that list.
constexpr const char* kDefaultOutput = "SYSOUT";
// Listed among the input devices as well, so FROM SYSIN is accepted by name and then gives the
// same call as an ACCEPT without FROM.
constexpr const char* kDefaultInput = "SYSIN";

// The clock sources of ACCEPT FROM and the format word each may have.
struct SDateSource
{
    const char* name;
    // Null when the source takes no format word; any word written after it then refuses the
    // statement.
    const char* format;
};

constexpr SDateSource kDateSources[] = {
    {"DATE", "YYYYMMDD"},
    {"DAY", "YYYYDDD"},
    {"DAY-OF-WEEK", nullptr},
    {"TIME", nullptr},
};

template <size_t N>
bool IsOneOf(const CStdString& text, const char* const (&list)[N])
{
    for (const char* item : list)
    {
        if (text == item)
            return true;
    }
    return false;
}

} // namespace

namespace cbl_statements {

// Looks for the name with IS before it and returns the word before IS. With the words SYSERR IS
// ERR-OUT, the name err-out matches at index 2, index 1 is IS, and index 0 gives SYSERR. The first
// match wins. A device written directly, such as sysout, comes back as SYSOUT when no entry names
// it.
CStdString ResolveMnemonic(const CTorvaModel* pSource, const CStdString& name)
{
    CStdString upper = name;
    upper.MakeUpper();
    if (pSource == nullptr)
        return upper;
    // SPECIAL-NAMES is a list of words: implementor IS mnemonic.
    for (int entry : pSource->GetSymbolTable().GetUsers(M::SYM_SPECIAL_NAMES))
    {
        const CStdArray<int>& words = pSource->GetObjectConst(entry).GetSubObjects();
        // Starting at 2 keeps both words before the name inside the list; an entry of fewer than
        // three words is passed over.
        for (int i = 2; i < words.GetSize(); ++i)
        {
            if (pSource->GetValueText(words[i]).CompareNoCase(name.GetString()) == 0 &&
                pSource->GetValueText(words[i - 1]).CompareNoCase("IS") == 0)
            {
                CStdString text = pSource->GetValueText(words[i - 2]);
                text.MakeUpper();
                return text;
            }
        }
    }
    return upper;
}

// The reference to the constant is created first and then wrapped in an access to the class, which
// gives Device.SYSERR for SYSERR.
void AddDeviceArgument(COoModel* pTarget, int call, const CStdString& device)
{
    const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    const int constant = pTarget->CreateReference(argument, device, OO_SYM_VARIABLE);
    pTarget->WrapInAccess(constant, OO_SYM_CLASS, pTarget->ValueOf("Device"));
}

} // namespace cbl_statements

// ============================================================================
// CCblOoCrStatDisplay
// ============================================================================

bool CCblOoCrStatDisplay::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_STAT_DISPLAY);
    if (pTarget == nullptr || symbol == -1)
        return true;
    for (int statement : pTarget->GetSymbolTable().GetUsers(symbol))
        ConvertStatement(statement);
    return true;
}

// Sorts the children into operands and phrases without changing anything, so an unknown device can
// still leave the statement whole. The call chain is built only after that test.
void CCblOoCrStatDisplay::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    CCblOoConversionParm& parm = GetParm();
    CStdArray<int> operands;
    CStdArray<int> phrases;
    CStdString device = kDefaultOutput;
    bool bNoAdvancing = false;
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        if (HasSourceSymbol(child, M::SYM_UPON))
        {
            // The mnemonic is looked up in the source model, where the SPECIAL-NAMES entries are
            // read; the name itself comes from the first child of the UPON phrase.
            device =
                cbl_statements::ResolveMnemonic(GetSourceModel(), pTarget->GetValueText(pTarget->GetFirstChild(child)));
            phrases.Add(child);
        }
        else if (pTarget->GetSymbolText(child) == "no-advancing")
        {
            bNoAdvancing = true;
            phrases.Add(child);
        }
        else
            operands.Add(child);
    }
    // Left in its COBOL form, the statement is reported as not converted.
    if (!IsOneOf(device, kOutputDevices))
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    int call = pTarget->AddCall(statement, parm.GetMethodName("display"), -1);
    if (device != kDefaultOutput)
        cbl_statements::AddDeviceArgument(pTarget, call, device);
    // Each round makes the chain so far the object of a new call, so call is the outermost one and
    // the operands keep their written order. The operand is moved under the call first and gets
    // its argument node there.
    for (int operand : operands)
    {
        call = pTarget->AppendMethodCall(call, parm.GetMethodName("add"));
        pTarget->MoveObject(operand, call, -1);
        pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    }
    if (bNoAdvancing)
        call = pTarget->AppendMethodCall(call, parm.GetMethodName("no_advancing"));
    pTarget->AppendMethodCall(call, parm.GetMethodName("exec"));
    // The phrases have no place in the expression statement, which is left with the finished
    // chain.
    for (int phrase : phrases)
        pTarget->DeleteObject(phrase);
}

// ============================================================================
// CCblOoCrStatAccept
// ============================================================================

bool CCblOoCrStatAccept::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_STAT_ACCEPT);
    if (pTarget == nullptr || symbol == -1)
        return true;
    for (int statement : pTarget->GetSymbolTable().GetUsers(symbol))
        ConvertStatement(statement);
    return true;
}

// Nothing is changed until BuildSource has returned a value: its -1 results come before it adds a
// call, so a refused statement keeps its COBOL form.
void CCblOoCrStatAccept::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int receiver = pTarget->GetFirstChild(statement);
    const int from = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FROM));
    // A FROM phrase as first child means there is no receiving item to assign to.
    if (receiver == -1 || receiver == from)
        return;
    const int value = BuildSource(statement, pTarget->GetFirstChild(from));
    if (value == -1)
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    // The phrase can go only now, because BuildSource reads the source and its format word from
    // it.
    pTarget->DeleteObject(from);
    GetParm().MakeAssignment(receiver, value);
}

// The clock sources are tried before the devices, and a missing source means the default input.
int CCblOoCrStatAccept::BuildSource(int statement, int source)
{
    COoModel* pTarget = GetTargetModel();
    CCblOoConversionParm& parm = GetParm();
    if (source == -1)
        return pTarget->AddCall(statement, parm.GetMethodName("accept"), -1);
    if (!HasSourceSymbol(source, M::SYM_LIT_CONSTANT))
        return -1;
    const CStdString name = pTarget->GetValueText(pTarget->GetFirstChild(source));
    // A format word follows the clock source under the FROM phrase.
    const int word = pTarget->GetChild(pTarget->GetParent(source), 1);
    const CStdString format = word == -1 ? CStdString() : pTarget->GetValueText(word).MakeUpper();
    for (const SDateSource& date : kDateSources)
    {
        if (name.CompareNoCase(date.name) != 0)
            continue;
        // The format word is appended to the constant's name, so DATE YYYYMMDD adds _YYYYMMDD to
        // the name for DATE. A word that is not the one listed is refused: DAY YYYYMMDD and TIME
        // YYYYMMDD both give -1, while DATE alone keeps the plain name.
        CStdString constant = parm.GetConstantName(CStdString(date.name));
        if (!format.IsEmpty())
        {
            if (date.format == nullptr || format != date.format)
                return -1;
            constant += "_" + format;
        }
        const int call = pTarget->AddCall(statement, parm.GetMethodName("accept_date"), -1);
        const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
        const int member = pTarget->CreateReference(argument, constant, OO_SYM_VARIABLE);
        pTarget->WrapInAccess(member, OO_SYM_CLASS, pTarget->ValueOf("DateFormat"));
        return call;
    }
    const CStdString device = cbl_statements::ResolveMnemonic(GetSourceModel(), name);
    // A format word belongs to a clock source only, so one after a device refuses the statement,
    // as does a device that is not read from, such as SYSERR.
    if (word != -1 || !IsOneOf(device, kInputDevices))
        return -1;
    const int call = pTarget->AddCall(statement, parm.GetMethodName("accept"), -1);
    if (device != kDefaultInput)
        cbl_statements::AddDeviceArgument(pTarget, call, device);
    return call;
}
