// CCblOoCrCopybooks: REPLACING suffixes, the REDEFINES guard and the code
// copybooks that stay in their program.
#include "conversion/cobol/CblOoCrCopybooks.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "languages/java/OoModel.h"

#include <cstdint>
#include <set>
#include <string>

namespace {

using M = CCobolModel;

// Removes the delimiter from both ends when the text has it at both.
void StripDelimiters(CStdString& text, const char* delimiter)
{
    const int length = static_cast<int>(CStdString(delimiter).GetLength());
    if (text.GetLength() >= 2 * length && text.StartsWith(delimiter) && text.EndsWith(delimiter))
        text = text.Mid(length, text.GetLength() - 2 * length);
}

// FNV-1a of the text: the same in every run.
std::uint32_t HashText(const CStdString& text)
{
    std::uint32_t hash = 2166136261u;
    for (char ch : text.Str())
    {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 16777619u;
    }
    return hash;
}

// The operands of a COPY statement in order: pseudo-text with its "=="
// delimiters, literals with their quotes, and words; blanks, commas and
// semicolons separate them.
void SplitOperands(const CStdString& text, CStdArray<CStdString>& operands)
{
    const int length = text.GetLength();
    int at = 0;
    while (at < length)
    {
        const char ch = text[at];
        if (ch == ' ' || ch == ',' || ch == ';' || ch == '\t' || ch == '\n' || ch == '\r')
        {
            ++at;
            continue;
        }
        int end = at + 1;
        if (text.Mid(at, 2) == "==")
        {
            const int close = text.FindString("==", at + 2);
            end = close == -1 ? length : close + 2;
        }
        else if (ch == '\'' || ch == '"')
        {
            const int close = text.Find(ch, at + 1);
            end = close == -1 ? length : close + 1;
        }
        else
        {
            while (end < length && text[end] != ' ' && text[end] != ',' && text[end] != ';' && text[end] != '\t' &&
                   text[end] != '\n' && text[end] != '\r')
                ++end;
        }
        operands.Add(text.Mid(at, end - at));
        at = end;
    }
}

// What of the program makes code of a copybook take part in its control
// flow beyond the code itself, read at its first use.
class CFlowFacts
{
public:
    explicit CFlowFacts(const CCblOoCobolModel& source) : m_source(source) {}

    // Some WHENEVER ... GO TO: an SQL statement may end in its jump.
    bool HasWheneverJump()
    {
        if (m_whenever == -1)
        {
            m_whenever = 0;
            for (int whenever : m_source.GetSymbolTable().GetUsers(M::SYM_PLSQL_STAT_WHENEVER))
                m_whenever = m_whenever || m_source.FindChildByName(whenever, "label", "") != -1;
        }
        return m_whenever == 1;
    }

    // A procedure of the program has the name (case ignored).
    bool IsProcedureName(const CStdString& name)
    {
        if (!m_bNamesRead)
        {
            m_bNamesRead = true;
            for (int position : {M::SYM_PARAGRAPH, M::SYM_SECTION})
            {
                for (int procedure : m_source.GetSymbolTable().GetUsers(position))
                {
                    CStdString text = m_source.GetValueText(m_source.FindChildBySymbol(procedure, M::SYM_NAME));
                    text.MakeUpper();
                    if (m_source.IsDeclaration(procedure) && !text.IsEmpty())
                        m_names.insert(text.Str());
                }
            }
        }
        CStdString upper(name);
        upper.MakeUpper();
        return m_names.count(upper.Str()) != 0;
    }

private:
    const CCblOoCobolModel& m_source;
    int m_whenever = -1;
    bool m_bNamesRead = false;
    std::set<std::string> m_names;
};

// The object (of the source) takes part in the control flow of the program
// around it: it is or names a procedure (a paragraph, a section, the target
// of a GO TO, a PERFORM or a SORT procedure, a CICS label), it jumps (GO
// TO, EXIT PARAGRAPH, EXIT SECTION, EXIT PERFORM, NEXT SENTENCE), or it is
// an SQL statement a WHENEVER ... GO TO may make jump. GOBACK, EXIT
// PROGRAM and STOP RUN end the run wherever they stand.
bool TakesPartInFlow(const CCblOoCobolModel& source, int object, CFlowFacts& facts)
{
    CStdArray<int> objects;
    source.GetSubtreeObjects(object, TORVA_ORDER_PRE, objects, true);
    for (int o : objects)
    {
        const int symbol = source.GetSymbolId(o);
        if (symbol == M::SYM_PARAGRAPH || symbol == M::SYM_SECTION || symbol == M::SYM_STAT_GOTO ||
            symbol == M::SYM_STAT_EXIT_SECTION || symbol == M::SYM_STAT_EXIT_PERFORM ||
            symbol == M::SYM_STAT_EXIT_PERFORM_CYCLE || symbol == M::SYM_STAT_NEXT_SENTENCE ||
            (symbol == M::SYM_STAT_EXIT && source.IsExitParagraphStatement(o)) ||
            (symbol == M::SYM_EXEC_SQL && facts.HasWheneverJump()))
            return true;
        // HANDLE AID PF3(P1): the label reads as a data name that names no item.
        if (symbol == M::SYM_VARIABLE && !source.GetObjectConst(o).HasUplink() &&
            source.FindAncestorBySymbol(o, M::SYM_EXEC_CICS) != -1 && facts.IsProcedureName(source.GetValueText(o)))
            return true;
    }
    return false;
}

} // namespace

CStdString CCblOoCrCopybooks::GetReplacementText(const CStdString& statement)
{
    CStdString text(statement);
    text.Trim();
    if (text.EndsWith("."))
        text.DeleteRight(1);
    CStdArray<CStdString> operands;
    SplitOperands(text, operands);
    int first = 0;
    while (first < operands.GetSize() && operands[first].CompareNoCase("REPLACING") != 0)
        ++first;
    CStdString phrase;
    CStdString replacement;
    for (int i = first + 1; i < operands.GetSize(); ++i)
    {
        phrase += (phrase.IsEmpty() ? "" : " ") + operands[i];
        if (operands[i].CompareNoCase("BY") != 0 || i + 1 >= operands.GetSize())
            continue;
        CStdString operand = operands[i + 1];
        StripDelimiters(operand, "==");
        operand.Trim();
        if (operand.EndsWith("-"))
            operand.DeleteRight(1);
        StripDelimiters(operand, "\"");
        StripDelimiters(operand, "'");
        if (!replacement.IsEmpty() && !operand.IsEmpty())
            replacement += "-";
        replacement += operand;
    }
    if (phrase.IsEmpty())
        return CStdString();
    // The BY operands alone would give copies that replace different texts
    // by the same one the same class (and the same shared model): the hash
    // of the whole phrase tells them apart.
    return replacement + CStdString::StdFormat("_%08x", static_cast<unsigned>(HashText(phrase)));
}

bool CCblOoCrCopybooks::IsRedefiningOutside(int node)
{
    return HasOutsideRedefines(node);
}

bool CCblOoCrCopybooks::HasOutsideRedefines(int node)
{
    const COoModel* pTarget = GetTargetModel();
    const int redefines = GetSymbolId(M::SYM_REDEFINES);
    const int mark = pTarget->GetValueTable().FindValue(DELETE_MARK);
    CStdArray<int> objects;
    CollectIncludeObjects(node, objects);
    for (int object : objects)
    {
        CStdArray<int> found;
        pTarget->FindDescendantsBySymbol(object, redefines, found, true);
        for (int r : found)
        {
            const int item = pTarget->FindAncestorBySymbol(r, OO_SYM_VARIABLE);
            const bool bDropped = mark != -1 && pTarget->FindChildByValue(item, mark, OO_SYM_PROPERTY) != -1;
            const int previous = pTarget->GetPreviousSibling(item);
            if (item != -1 && !bDropped && previous != -1 &&
                pTarget->GetIncludeTreeNode(previous) != pTarget->GetIncludeTreeNode(item))
                return true;
        }
    }
    return false;
}

bool CCblOoCrCopybooks::KeepsCodeInProgram(int node)
{
    const auto* pSource = dynamic_cast<const CCblOoCobolModel*>(GetSourceModel());
    const COoModel* pTarget = GetTargetModel();
    if (pSource == nullptr)
        return false;
    CStdArray<int> objects;
    CollectIncludeObjects(node, objects);
    CFlowFacts facts(*pSource);
    for (int object : objects)
    {
        const int external = pTarget->GetExternalId(object);
        if (external < 0 || !pSource->IsValidObjectId(external) || !TakesPartInFlow(*pSource, external, facts))
            continue;
        // Said once per program and copybook, however often it is copied.
        const CStdString program = pTarget->GetSourceFileName();
        const CStdString copybook = pTarget->GetIncludeTree().GetNodeFileName(node);
        if (m_keptCopybooks.insert((program + "\n" + copybook).Str()).second)
            CStdRunTimeInfo::Current().Notify("Source '%s': the code of copybook '%s' takes part in the program's "
                                              "control flow: it is converted as the program's own code.",
                                              program.GetString(), copybook.GetString());
        return true;
    }
    return false;
}
