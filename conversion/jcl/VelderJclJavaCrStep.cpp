// CVelderJclJavaCrJob: steps, data definitions, in-stream data and card
// files.
#include "conversion/jcl/VelderJclJavaCrJob.h"

#include "base/StdTextFile.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/JavaText.h"
#include "languages/java/OoModel.h"
#include "languages/jcl/JclModel.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclStatementReader.h"

#include <cstdlib>

namespace {

// Turns a job step and what belongs to it into one chain of builder calls. AddStep writes the step
// and its program or procedure, then AddStepStatements walks the objects after the EXEC in
// pre-order and hands the DD statements to AddDataDefinition, which ends with the cards. An int
// chain, the current end of the call chain, is passed down and returned, with -1 meaning that no
// statement is open. The parameter table carries the step's state between the methods:
// CurrentProgram, CurrentParm, CurrentStep, CurrentDDName and the kind ClassifyProgram derives, so
// these must be set before cards are written. Cards become arguments of the call, or a card file
// whose name is the argument.
constexpr const char* kAuxLine = "__*AUX*__";

// The statements that end the scans over a step. IF, ELSE, ENDIF and the include and exclude
// markers are left out on purpose: HasSysinDd and ClassifyProgram look past them, while
// AddStepStatements and CollectCardLines test for them separately.
bool IsStatementEnd(int symbol)
{
    return symbol == JCL_SYM_STAT_EXEC || symbol == JCL_SYM_STAT_PROC || symbol == JCL_SYM_STAT_PEND ||
           symbol == JCL_SYM_STAT_JOB;
}

// The keywords of a DD statement whose value is passed as written, and the
// call each gives; the PATH keywords lose their apostrophes.
struct SDdKeyword
{
    const char* keyword;
    EJavaRt call;
    bool bUnquote;
};
// The order of the entries is the order of the calls in the Java chain, whatever order the DD
// statement has: DSN comes before SYSOUT.
constexpr SDdKeyword kLeadingKeywords[] = {
    {"DSN", JRT_JCL_DSN, false},
    {"SYSOUT", JRT_JCL_SYSOUT, false},
};
constexpr SDdKeyword kPathKeywords[] = {
    {"PATH", JRT_JCL_PATH, true},          {"PATHDISP", JRT_JCL_PATH_DISP, true}, {"PATHMODE", JRT_JCL_PATH_MODE, true},
    {"PATHOPTS", JRT_JCL_PATH_OPTS, true}, {"FILEDATA", JRT_JCL_FILE_DATA, true},
};

} // namespace

// ============================================================================
// Steps
// ============================================================================

void CVelderJclJavaCrJob::AddStep(int iExec)
{
    // Calls are added in a fixed order: step, program or procedure, COND, PARM, the other
    // keywords, then the data definitions. The EXEC is marked first, so the walk does not meet it
    // again even when no scope is open and the method returns early.
    const CLangModel& source = *GetSourceModel();
    const int exec = m_aObjects[iExec];
    MarkConverted(exec);
    const int holder = source.GetParent(exec);
    // The EXEC may stand below a step object. That object is then the source of the new statement,
    // and its label serves when the EXEC has none.
    const bool bInStep = holder != -1 && Symbol(holder) == JCL_SYM_STEP;
    int chain = AddScopeStatement(bInStep ? holder : exec);
    if (chain == -1)
        return;
    CStdString label = m_pReader->LabelOf(exec);
    if (label.IsEmpty() && bInStep)
        label = m_pReader->LabelOf(holder);
    chain = ChainCall(chain, JavaRt(JRT_JCL_STEP));
    AddStringArgument(chain, label);

    CJclJavaConversionParm* pParm = GetJclParm();
    const int program = source.FindChildBySymbol(exec, JCL_SYM_PROGRAM);
    CStdString name;
    // Only a class the step names by its literal is imported; a procedure
    // is called by its name.
    bool bClass = true;
    if (program != -1)
    {
        // A program of the workspace has its class named, and placed, by
        // its own model.
        const CTorvaHyperLink& link = source.GetObjectConst(program).GetUplink();
        // The link's ids are read only when the program has a link; -1 for both asks for a class
        // by name alone.
        const bool bLinked = source.GetObjectConst(program).HasUplink();
        const CJclJavaConversionParm::SProgramClass cls = pParm->GetProgramClass(
            m_pReader->Value(program), bLinked ? link.GetModelId() : -1, bLinked ? link.GetObjectId() : -1);
        name = cls.name;
        // Stored before ProgramClassReference runs, because that method is given the class name
        // only and not the package.
        if (!cls.package.IsEmpty())
            m_programPackages.SetValue(name, cls.package);
        chain = ChainCall(chain, JavaRt(JRT_JCL_PROGRAM));
        if (IsProgramOutsideTheWorkspace(name, cls.package))
        {
            // No class of it exists: the step names the program as written.
            const CStdString written = m_pReader->Value(program);
            AddStringArgument(chain, written);
            LogWarning("The program '%s' of step '%s' at %s is neither in the portfolio nor one the runtime brings: "
                       "the step names it as written",
                       written.GetString(), label.GetString(), LineOf(exec).GetString());
            // Keeps the name out of "Programs" below, since there is no class to import.
            bClass = false;
        }
        else
            AddClassLiteralArgument(chain, ProgramClassReference(name));
    }
    else
    {
        const CStdString procedure = m_pReader->Value(source.FindChildBySymbol(exec, JCL_SYM_JOB));
        name = pParm->GetProgramClass(procedure, -1, -1).name;
        // DSNUPROC is called as a procedure in the JCL but written as a program with a class
        // literal. bClass stays true here, so its class goes into "Programs" like that of a PGM
        // step.
        if (procedure.CompareNoCase("DSNUPROC") == 0)
        {
            chain = ChainCall(chain, JavaRt(JRT_JCL_PROGRAM));
            AddClassLiteralArgument(chain, name);
        }
        else
        {
            chain = ChainCall(chain, JavaRt(JRT_JCL_CALL_PROCEDURE));
            AddStringArgument(chain, procedure);
            bClass = false;
        }
    }
    if (bClass && !name.IsEmpty())
        AddParm("Programs", name);
    // The class name, not the name as written, is what ClassifyProgram and the "mustHaveSysin"
    // test compare, and ClassifyProgram therefore ignores case.
    SetParm("CurrentProgram", name);
    SetParm("CurrentStep", label);
    // Cleared for every step: without this, a step that has no PARM would be classified by the
    // PARM of the step before it.
    SetParm("CurrentParm", "");

    if (m_pReader->FindKeyword(exec, "COND") != -1)
    {
        chain = ChainCall(chain, JavaRt(JRT_JCL_SKIP_CONDITION));
        AddStringArgument(chain, m_pReader->KeywordSource(exec, "COND"));
    }
    if (m_pReader->FindKeyword(exec, "PARM") != -1)
    {
        // The apostrophes go before the value is stored as well as written: PARM='SENDMAIL' gives
        // SENDMAIL, the form ClassifyProgram compares with.
        const CStdString parm = WithoutApostrophes(m_pReader->KeywordSource(exec, "PARM"));
        chain = ChainCall(chain, JavaRt(JRT_JCL_PARAMETER));
        AddStringArgument(chain, "PARM");
        AddStringArgument(chain, parm);
        SetParm("CurrentParm", parm);
    }
    // Must follow the setting of CurrentProgram and CurrentParm and precede AddStepStatements,
    // whose cards depend on the kind found here.
    ClassifyProgram(iExec);
    for (int child : source.GetObjectConst(exec).GetSubObjects())
    {
        if (Symbol(child) != JCL_SYM_PARM)
            continue;
        const CStdString keyword = m_pReader->KeywordOf(child);
        // These three already have their calls. Other keywords become a name and value pair:
        // REGION=4M gives the arguments "REGION" and "4M".
        if (keyword.CompareNoCase("COND") == 0 || keyword.CompareNoCase("PARM") == 0 ||
            keyword.CompareNoCase("PGM") == 0)
            continue;
        chain = ChainCall(chain, JavaRt(JRT_JCL_PARAMETER));
        AddStringArgument(chain, keyword);
        AddStringArgument(chain, m_pReader->ValueSource(child));
    }
    // The program gets a SYSIN definition without content when the step brings none. HasSysinDd
    // looks ahead in the source because the step's own data definitions are not written yet.
    if (HasParmValue("mustHaveSysin", name) && !HasSysinDd(iExec))
    {
        chain = ChainCall(chain, JavaRt(JRT_JCL_DATA_DEFINITION));
        AddStringArgument(chain, "SYSIN");
    }
    AddStepStatements(iExec, chain);
}

// Writes the data definitions and include regions that follow the EXEC. It stops at the next EXEC,
// PROC, PEND or JOB, at an IF, ELSE or ENDIF, or at an exclude marker, and leaves that object
// unmarked for the walk over the statements.
void CVelderJclJavaCrJob::AddStepStatements(int iExec, int chain)
{
    const int saved = chain;
    bool bRegion = false;
    for (int i = iExec + 1; i < m_aObjects.GetSize(); ++i)
    {
        const int object = m_aObjects[i];
        // Passes over what an inner call has used up, such as the markers CollectCardLines wrote
        // as cards.
        if (IsConverted(object))
            continue;
        const int symbol = Symbol(object);
        if (symbol == JCL_SYM_STAT_DD)
        {
            // The region's statement starts with its first data definition.
            chain = chain != -1 ? chain : AddScopeStatement(object);
            if (chain != -1)
                chain = AddDataDefinition(chain, i);
        }
        else if (symbol == JCL_SYM_TEXT_COMMENT)
            m_pendingComment = object;
        else if (symbol == JCL_SYM_PREP_INCLUDE_IF)
        {
            // Regions do not nest within a step: a new include marker first closes the region this
            // method opened before.
            if (bRegion)
                CloseScope();
            AddIncludeIf(object);
            // The next data definition has to start a statement of its own in the region's scope.
            // A region without data definitions therefore gets no statement here.
            chain = -1;
            bRegion = true;
        }
        else if (symbol == JCL_SYM_PREP_ENDINCL)
        {
            if (bRegion)
                CloseScope();
            MarkConverted(object);
            bRegion = false;
            chain = saved;
        }
        else if (IsStatementEnd(symbol) || symbol == JCL_SYM_STAT_IF || symbol == JCL_SYM_STAT_ELSE ||
                 symbol == JCL_SYM_STAT_ENDIF || symbol == JCL_SYM_PREP_EXCLUDE_IF || symbol == JCL_SYM_PREP_ENDEXCL)
            break;
    }
    // A region the step opened and the step did not end goes on after the
    // step: the walk over the statements closes it at its end.
    m_bRegion = m_bRegion || bRegion;
}

// Looks for a SYSIN DD up to the next EXEC, PROC, PEND or JOB. One inside an include region counts
// too, although its condition may switch it off.
bool CVelderJclJavaCrJob::HasSysinDd(int iExec) const
{
    for (int i = iExec + 1; i < m_aObjects.GetSize(); ++i)
    {
        // A record of in-stream data is no statement of the step.
        if (LiesInInStreamData(m_aObjects[i]))
            continue;
        const int symbol = Symbol(m_aObjects[i]);
        if (IsStatementEnd(symbol))
            return false;
        if (symbol == JCL_SYM_STAT_DD && m_pReader->DdNameOf(m_aObjects[i]).CompareNoCase("SYSIN") == 0)
            return true;
    }
    return false;
}

// Decides how AddCards treats the step's cards. The kind is "FTP", "EMAIL", "SCRMP001" (settled
// per DD name in AddCards) or "false" for cards written as plain arguments.
void CVelderJclJavaCrJob::ClassifyProgram(int iExec)
{
    SetParm("CurrentFtpEmailProgram", "false");
    const CStdString program = GetParm("CurrentProgram");
    const CStdString parm = GetParm("CurrentParm");
    CStdString kind = "false";
    if (program.CompareNoCase("SCRMP001") == 0)
        kind = "SCRMP001";
    else if (program.CompareNoCase("FTP") == 0)
        kind = "FTP";
    else if ((program.CompareNoCase("IKJEFT01") == 0 || program.CompareNoCase("IKJETF01") == 0) &&
             parm.CompareNoCase("SENDMAIL") == 0)
        kind = "EMAIL";
    else if (program.CompareNoCase("IEBGENER") == 0 || program.CompareNoCase("ICEGENER") == 0)
    {
        // The whole step is searched before its data definitions are written, because the cards
        // may come first: with SYSUT1 DD * ahead of SYSUT2 DD SYSOUT=(A,SMTPD), the cards of
        // SYSUT1 must already count as e-mail.
        for (int i = iExec + 1; i < m_aObjects.GetSize(); ++i)
        {
            const int object = m_aObjects[i];
            if (LiesInInStreamData(object))
                continue;
            if (IsStatementEnd(Symbol(object)))
                break;
            if (Symbol(object) == JCL_SYM_STAT_DD &&
                GetSourceModel()->GetSourceText(object).Find("SYSOUT=(A,SMTPD)") >= 0)
                kind = "EMAIL";
        }
    }
    SetParm("CurrentFtpEmailProgram", kind);
}

// ============================================================================
// Data definitions
// ============================================================================

int CVelderJclJavaCrJob::AddDataDefinition(int chain, int iDd)
{
    // Adds the calls of one DD in a fixed order, cards last, and returns the new end of the chain.
    // Keywords the DD lacks add no call from the tables here.
    const CLangModel& source = *GetSourceModel();
    const int dd = m_aObjects[iDd];
    MarkConverted(dd);
    if (source.FindChildBySymbol(dd, JCL_SYM_LOG_FILE) != -1)
    {
        const CStdString name = m_pReader->DdNameOf(dd);
        chain = ChainCall(chain, JavaRt(JRT_JCL_DATA_DEFINITION));
        // A DD without a name gives the call no argument and leaves CurrentDDName as it was, so
        // its card file is named after the last named DD.
        if (!name.IsEmpty())
        {
            AddStringArgument(chain, name);
            SetParm("CurrentDDName", name);
        }
    }
    m_pendingComment = -1;
    for (const SDdKeyword& k : kLeadingKeywords)
    {
        if (m_pReader->FindKeyword(dd, k.keyword) != -1)
        {
            chain = ChainCall(chain, JavaRt(k.call));
            AddStringArgument(chain, m_pReader->KeywordSource(dd, k.keyword));
        }
    }
    if (m_pReader->FindKeyword(dd, "OUTLIM") != -1)
        chain = AddNumberCall(chain, JavaRt(JRT_JCL_OUTLIM), m_pReader->KeywordSource(dd, "OUTLIM"));
    if (m_pReader->FindKeyword(dd, "UNIT") != -1)
    {
        chain = ChainCall(chain, JavaRt(JRT_JCL_UNIT));
        AddStringArgument(chain, m_pReader->KeywordSource(dd, "UNIT"));
    }
    // DUMMY can show up as an operand or as an object of its own below the DD; either one gives
    // the call, and both together still give just one.
    if (m_pReader->HasOperand(dd, "DUMMY") || source.FindChildBySymbol(dd, JCL_SYM_DUMMY) != -1)
        chain = ChainCall(chain, JavaRt(JRT_JCL_DUMMY));
    chain = AddRecordFormat(chain, dd, true);
    chain = AddDisposition(chain, dd);
    for (const SDdKeyword& k : kPathKeywords)
    {
        if (m_pReader->FindKeyword(dd, k.keyword) != -1)
        {
            chain = ChainCall(chain, JavaRt(k.call));
            AddStringArgument(chain, WithoutApostrophes(m_pReader->KeywordSource(dd, k.keyword)));
        }
    }
    CStdArray<CStdString> lines;
    // Besides filling the lines, this marks the include and exclude markers it takes as cards,
    // which AddStepStatements then skips.
    if (CollectCardLines(iDd, lines))
        chain = AddCards(chain, iDd, lines);
    return chain;
}

// ============================================================================
// In-stream data and card files
// ============================================================================

bool CVelderJclJavaCrJob::HasDataAhead(int i) const
{
    // Tells whether data follows position i before the next DD, EXEC, PROC, PEND or JOB. Other
    // objects, markers among them, are passed over, and the end of the list counts as no data.
    for (int k = i + 1; k < m_aObjects.GetSize(); ++k)
    {
        const int symbol = Symbol(m_aObjects[k]);
        if (symbol == JCL_SYM_TEXT_DATA || symbol == JCL_SYM_DATA)
            return true;
        if (symbol == JCL_SYM_STAT_DD || IsStatementEnd(symbol))
            return false;
    }
    return false;
}

bool CVelderJclJavaCrJob::CollectCardLines(int iDd, CStdArray<CStdString>& lines)
{
    // The records as written, from the text: a TSO command line is no data
    // object of its own, a "/*" record is a comment to the grammar and a
    // "//" record of DD DATA a statement.
    CollectInStreamRecords(m_aObjects[iDd], &lines, false);
    int includes = 0;
    int excludes = 0;
    for (int k = iDd + 1; k < m_aObjects.GetSize(); ++k)
    {
        const int object = m_aObjects[k];
        const int symbol = Symbol(object);
        // The text of these objects is already in the lines from CollectInStreamRecords; taking
        // them again would double the cards.
        if (LiesInInStreamData(object) || symbol == JCL_SYM_HERE_DOCUMENT)
            continue;
        // Data past the records' end (after a "/*" the grammar passed over).
        if (symbol == JCL_SYM_TEXT_DATA)
        {
            const CStdString text = m_pReader->Value(object);
            // A record equal to kAuxLine is a placeholder and never becomes a card.
            if (text.CompareNoCase(kAuxLine) != 0)
                lines.Add(text);
            continue;
        }
        // Stays null for an object that is no marker, which then goes on to the tests for the end
        // of the data.
        int* pCount = nullptr;
        bool bOpen = false;
        if (symbol == JCL_SYM_PREP_INCLUDE_IF || symbol == JCL_SYM_PREP_ENDINCL)
            pCount = &includes;
        else if (symbol == JCL_SYM_PREP_EXCLUDE_IF || symbol == JCL_SYM_PREP_ENDEXCL)
            pCount = &excludes;
        bOpen = symbol == JCL_SYM_PREP_INCLUDE_IF || symbol == JCL_SYM_PREP_EXCLUDE_IF;
        // For example, an include marker followed by a data line becomes a card itself and raises
        // the count to 1, so that its end marker is accepted as a card as well. An include marker
        // followed directly by a DD breaks the loop unmarked, and AddStepStatements opens a region
        // for it.
        if (pCount != nullptr)
        {
            // A marker inside the data travels with the cards; one that
            // no data follows (or no region it ends) ends them.
            if (bOpen ? !HasDataAhead(k) : *pCount < 1)
                break;
            // Without the mark, AddStepStatements would open or close a region for a marker that
            // is already written as a card.
            MarkConverted(object);
            lines.Add(m_pReader->Source(object));
            *pCount += bOpen ? 1 : 0;
            continue;
        }
        if (symbol == JCL_SYM_STAT_DD || IsStatementEnd(symbol) || symbol == JCL_SYM_STAT_IF ||
            symbol == JCL_SYM_STAT_ELSE || symbol == JCL_SYM_STAT_ENDIF)
            break;
    }
    // False for an ordinary DD and for a DD * without records, so that neither gets a card call.
    return !lines.IsEmpty();
}

int CVelderJclJavaCrJob::AddCards(int chain, int iDd, const CStdArray<CStdString>& lines)
{
    const int dd = m_aObjects[iDd];
    // Data after a DD that does not announce it (DD * or DD DATA) is SYSIN.
    if (!m_pReader->HasOperand(dd, "*") && !m_pReader->HasOperand(dd, "DATA"))
    {
        chain = ChainCall(chain, JavaRt(JRT_JCL_DATA_DEFINITION));
        AddStringArgument(chain, "SYSIN");
    }
    // One call takes the whole data: two records A and B become two arguments of the same call, or
    // a single file name when they go to a card file.
    const int call = ChainCall(chain, JavaRt(JRT_JCL_CARD));
    const CStdString kind = GetParm("CurrentFtpEmailProgram");
    const CStdString ddName = GetParm("CurrentDDName");
    bool bEmail = kind.CompareNoCase("EMAIL") == 0;
    bool bFtp = kind.CompareNoCase("FTP") == 0;
    // This program's kind depends on the DD, so the same step can have e-mail cards, FTP cards and
    // plain ones. The names are compared whole, with the part before the dot.
    if (kind.CompareNoCase("SCRMP001") == 0)
    {
        for (const char* name : {"SEND0308.ATTACH", "SEND0308.SYSING", "SEND0408.ATTACH", "SEND0408.SYSIN"})
            bEmail = bEmail || ddName.CompareNoCase(name) == 0;
        bFtp = ddName.CompareNoCase("FTP00608.SYSIN") == 0;
    }
    if (bEmail || bFtp)
    {
        CStdString content;
        for (int i = 0; i < lines.GetSize(); ++i)
        {
            CStdString line = lines[i];
            if (bEmail)
            {
                // E-mail cards keep the form of Java string literals.
                line.Escape();
            }
            // The line break goes between records only: A and B give "A\nB" with nothing after the
            // last one.
            content += (i > 0 ? "\n" : "") + line;
        }
        // The call receives the bare file name, without its folder; FTP cards keep their text as
        // written.
        AddStringArgument(call, WriteCardFile(content, bFtp ? "FTP__" : ""));
        return call;
    }
    for (const CStdString& line : lines)
        AddStringArgument(call, line);
    return call;
}

// Uses up a name with each call, so it must be called once per file. Step S1 with DD
// SEND0308.ATTACH gives S1_SEND0308_ATTACH, since the dot cannot stand in an identifier.
CStdString CVelderJclJavaCrJob::NextCardFileName(const CStdString& prefix)
{
    CStdString stem = GetParm("CurrentStep") + "_" + GetParm("CurrentDDName");
    std::string s = stem.Str();
    for (char& ch : s)
    {
        if (!IsJavaIdentifierPart(ch))
            ch = '_';
    }
    stem = prefix + CStdString(s);
    // The blank in the key keeps the counters apart from the settings and the Current... entries
    // in the same table.
    const CStdString key = "card " + stem;
    const CStdString last = GetParm(key);
    if (last.IsEmpty())
    {
        // "0" marks the stem as used while the first file goes without a number. The second call
        // reads 0 and returns the stem with _1, the third reads 1 and returns _2.
        SetParm(key, "0");
        return stem;
    }
    const CStdString counter = CStdString::StdFormat("%d", std::atoi(last.GetString()) + 1);
    SetParm(key, counter);
    return stem + "_" + counter;
}

CStdPath CVelderJclJavaCrJob::GetCardFolder() const
{
    // The last folder is the table's "ClassName", which must be set before the first card file is
    // written; it keeps equal stems of different classes apart.
    CStdPath folder = GetSourceModel()->GetIncludeTree().GetBaseDir();
    folder.AddDir(CARDS_FOLDER);
    folder.AddDir(CARDS_SUBFOLDER);
    folder.AddDir(GetParm("ClassName"));
    return folder;
}

CStdString CVelderJclJavaCrJob::WriteCardFile(const CStdString& content, const char* prefix)
{
    const CStdString name = NextCardFileName(prefix);
    CStdPath path = GetCardFolder();
    path.SetFileName(name);
    CStdTextFile file;
    file.SetText(content);
    // A failed write is logged but does not stop the conversion: the name is returned all the same
    // and the class still refers to the file.
    if (!file.Write(path, false, true))
        LogError("The card file %s cannot be written: %s", path.GetHostText().GetString(), file.GetError().GetString());
    return name;
}
