// CTorvaMdlCommand: one-rule MDL queries and pattern commands.
#include "model/hyper/TorvaMdlCommand.h"

#include "model/hyper/TorvaQuotedFormat.h"
#include "parser/RumaRegEx.h"

#include <cstdarg>

// Runs queries over a model, each written as the left side of a one-rule MDL definition. A command
// comes from a format or from a text with quoted specs, is parsed by SetCommandText, and is then
// read back from the interpreter's definition by the search and match calls. CreateParser has to
// come first, then a command, then SetModel, which refuses a model while no definition is held. In
// pattern mode FindAll reads the spec's sub-object list as a run of siblings instead of testing
// the spec itself. Failures leave their text in m_strMessage.
CTorvaMdlCommand::CTorvaMdlCommand()
{
    Reset();
}

CTorvaMdlCommand::CTorvaMdlCommand(const CTorvaMdlCommand& other)
    : m_bPattern(other.m_bPattern), m_strCommand(other.m_strCommand), m_strMessage(other.m_strMessage),
      m_interpreter(other.m_interpreter)
{
}

CTorvaMdlCommand& CTorvaMdlCommand::operator=(const CTorvaMdlCommand& other)
{
    if (this != &other)
    {
        m_bPattern = other.m_bPattern;
        m_interpreter = other.m_interpreter;
        m_strCommand = other.m_strCommand;
        m_strMessage = other.m_strMessage;
    }
    return *this;
}

CTorvaMdlCommand::~CTorvaMdlCommand() = default;

// The interpreter's parser and bound model go together with the definition, so a command is
// refused until CreateParser has run, and the model has to be set again.
void CTorvaMdlCommand::Reset()
{
    m_bPattern = false;
    m_interpreter.Reset();
    m_strCommand.Empty();
    m_strMessage.Empty();
}

bool CTorvaMdlCommand::CreateParser()
{
    Reset();
    if (!m_interpreter.CreateParser())
    {
        m_strMessage = m_interpreter.GetMessage();
        return false;
    }
    return true;
}

// Step 2 and 3 of setting a command: the one-rule text of a finished
// command text (never used as a format again).
bool CTorvaMdlCommand::SetCommandText(const CStdString& command)
{
    // Example: the command "ref&"[0] becomes "ref&"[0]: _; and its left side is the query. The
    // right side only completes the rule as the grammar requires; no search here looks at it.
    const CStdString text = command + ": _;";
    if (!m_interpreter.ParseMdl(text))
    {
        m_strMessage = m_interpreter.GetMessage();
        return false;
    }
    m_strCommand = command;
    return true;
}

// Takes an argument list that the caller starts and ends. The pattern flag falls at once, so a
// command refused here does not leave FindAll in pattern mode.
bool CTorvaMdlCommand::SetCommandV(const char* format, va_list args)
{
    m_strMessage.Empty();
    m_bPattern = false;
    CStdString command;
    CStdString error;
    if (!TorvaFormatQuoted(command, error, format, args))
    {
        // Refused like any other invalid command: no definition stays.
        m_interpreter.ParseMdl(CStdString());
        m_strMessage = "MDL: " + error;
        return false;
    }
    return SetCommandText(command);
}

bool CTorvaMdlCommand::SetCommand(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = SetCommandV(format, args);
    va_end(args);
    return ok;
}

// Example: a text with "a" and then "b" gives the command _("a", "b", _*). The closing _* takes up
// the siblings behind the run, since MatchSequence demands that the whole list is used.
bool CTorvaMdlCommand::SetPatternCommand(const CStdString& text)
{
    m_strMessage.Empty();
    static const CRumaRegEx pattern("\\\"&\\\"([(]&&[)])?");
    CStdString command("_(");
    int found = 0;
    int offset = 0;
    while (offset < text.GetLength())
    {
        int start = offset;
        int length = 0;
        if (!pattern.Find(text, start, length) || start < 0)
            break;
        command += text.Mid(start, length) + ", ";
        ++found;
        // An empty match moves on by one character; otherwise the search would find it again at
        // the same place and the loop would not end.
        offset = start + (length > 0 ? length : 1);
    }
    if (found == 0)
    {
        m_strMessage.Format("MDL Command '%s' is invalid!", text.GetString());
        return false;
    }
    command += "_*)";
    m_bPattern = false;
    if (!SetCommandText(command))
        return false;
    // Raised only after the parse, so a text that the parser refuses leaves the flag off.
    m_bPattern = true;
    return true;
}

// The interpreter keeps the pointer and resolves each later command against that model, so the
// model has to live until another one or null is set, or until Reset. Without a valid definition
// the call fails and the earlier binding stays.
bool CTorvaMdlCommand::SetModel(CTorvaModel* pModel)
{
    m_strMessage.Empty();
    if (!m_interpreter.SetModel(pModel))
    {
        m_strMessage = m_interpreter.GetMessage();
        return false;
    }
    return true;
}

int CTorvaMdlCommand::GetMainObjectSpec()
{
    const CTorvaMdlModel& mdl = m_interpreter.GetMdlModel();
    if (mdl.GetRootRules().IsEmpty())
    {
        m_strMessage = "MDL model has no valid root object!";
        return -1;
    }
    // A rule holds its left side as sub-object 0 and its right side as sub-object 1.
    const int left = mdl.GetObjectConst(mdl.GetRootRules()[0]).GetSubObject(0);
    if (mdl.GetSymbolId(left) != CTorvaMdlModel::SYM_OBJECT)
    {
        m_strMessage = "MDL model has no main object spec!";
        return -1;
    }
    return left;
}

int CTorvaMdlCommand::FindAll(CTorvaMdlMatchArray& matches, int scope, bool bRecursive)
{
    matches.RemoveAll();
    m_strMessage.Empty();
    const int spec = GetMainObjectSpec();
    if (spec == -1)
        return -1;
    if (!m_bPattern)
        return m_interpreter.FindMatches(spec, scope, bRecursive, matches);
    // Pattern mode: the spec is only a container for the run. Objects that match the first element
    // are candidates, and each stays if the siblings after it match the rest, so the result names
    // the first object of each run.
    const CTorvaMdlModel& mdl = m_interpreter.GetMdlModel();
    const int list = mdl.FindChildBySymbol(spec, CTorvaMdlModel::SYM_SUB_OBJECTS);
    const int first = mdl.GetObjectConst(list).GetSubObject(0);
    CTorvaMdlMatchArray candidates;
    if (first == -1 || m_interpreter.FindMatches(first, scope, bRecursive, candidates) <= 0)
        return 0;
    const int next = mdl.GetNextSibling(first);
    if (next == -1)
    {
        matches = candidates;
        return matches.GetSize();
    }
    const CTorvaModel* target = m_interpreter.GetModel();
    CTorvaMdlMatch work;
    for (const CTorvaMdlMatch& candidate : candidates)
    {
        int parent = -1;
        int position = -1;
        target->GetParentAndIndex(candidate.idObject, parent, position);
        if (parent == -1)
            continue; // the root has no siblings to follow it
        work.Clear();
        // Example: for a candidate at index 2 of its parent, the rest of the run is matched from
        // index 3.
        if (m_interpreter.MatchSequence(next, parent, position + 1, work))
            matches.Add(candidate);
    }
    return matches.GetSize();
}

int CTorvaMdlCommand::FindAllIn(CTorvaMdlMatchArray& matches, CTorvaModel* pModel, int scope, bool bRecursive)
{
    if (!SetModel(pModel))
    {
        matches.RemoveAll();
        return -1;
    }
    return FindAll(matches, scope, bRecursive);
}

// The command is set before the model because SetModel needs a definition. Finding nothing still
// counts as success.
bool CTorvaMdlCommand::FindAllF(CTorvaMdlMatchArray& matches, CTorvaModel* pModel, const char* format, ...)
{
    matches.RemoveAll();
    va_list args;
    va_start(args, format);
    const bool ok = SetCommandV(format, args);
    va_end(args);
    if (!ok || !SetModel(pModel))
        return false;
    return FindAll(matches, -1, true) >= 0;
}

// First means first in the order of the candidates, which in a search of the whole model can be
// the order of a symbol's user list.
int CTorvaMdlCommand::FindFirst(int scope, bool bRecursive)
{
    m_strMessage.Empty();
    CTorvaMdlMatchArray matches;
    if (FindAll(matches, scope, bRecursive) <= 0)
        return -1;
    return matches[0].idObject;
}

int CTorvaMdlCommand::FindFirstIn(CTorvaModel* pModel, int scope, bool bRecursive)
{
    if (!SetModel(pModel))
        return -1;
    return FindFirst(scope, bRecursive);
}

// Tests the whole spec against one object, with the trace on so that a failure can be explained.
// For a pattern command this asks whether the object's own sub-objects begin with the run, unlike
// FindAll, which returns the run's first object.
CTorvaMdlMatch CTorvaMdlCommand::Match(int object)
{
    m_strMessage.Empty();
    CTorvaMdlMatch match;
    const int spec = GetMainObjectSpec();
    if (spec == -1)
        return match;
    match.trace.bEnabled = true;
    if (!m_interpreter.MatchObject(spec, object, match))
    {
        m_interpreter.DescribeTrace(match.trace);
        m_strMessage = match.trace.Format(1);
    }
    return match;
}

CTorvaMdlMatch CTorvaMdlCommand::MatchIn(CTorvaModel* pModel, int object)
{
    if (!SetModel(pModel))
        return CTorvaMdlMatch();
    return Match(object);
}

CTorvaMdlMatch CTorvaMdlCommand::MatchF(CTorvaModel* pModel, int object, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = SetCommandV(format, args);
    va_end(args);
    if (!ok || !SetModel(pModel))
        return CTorvaMdlMatch();
    return Match(object);
}
