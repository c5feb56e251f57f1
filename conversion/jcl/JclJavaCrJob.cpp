// CJclJavaCrJob: the class frame, the segments and the builder chains of the
// standard job writer.
#include "conversion/jcl/JclJavaCrJob.h"

#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"
#include "languages/jcl/JclModel.h"
#include "conversion/jcl/JclCondition.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaConverter.h"
#include "conversion/jcl/JclStatementReader.h"
#include "model/lang/LangCommentView.h"

#include <cstdlib>

namespace {

// The suffix of a step's return code in a condition, and the job's own.
constexpr const char* kReturnCodeSuffix = ".RC";
constexpr const char* kReturnCode = "RC";
// The longest number written as an int literal (more digits may not fit).
constexpr int kMaxIntDigits = 9;
// The interface whose "run" the job class's is.
constexpr const char* kRunnable = "Runnable";

} // namespace

CJclJavaCrJob::~CJclJavaCrJob() = default;

CUvoConversionRule* CJclJavaCrJob::Clone() const
{
    return new CJclJavaCrJob(*this);
}

// Without a source model, or when the class-name rule yields nothing, the default name is used.
// Without a parameter, a default-constructed one supplies the rule. A name that was found also
// passes through BesideRuntimeTypes, the default does not.
CStdString CJclJavaCrJob::GetMemberClassName() const
{
    const CLangModel* pSource = GetSourceModel();
    const CJclJavaConversionParm* pParm = GetJclParm();
    CStdString name;
    if (pSource != nullptr)
        name = pParm != nullptr ? pParm->GetClassName(pSource->GetSourceFileName())
                                : CJclJavaConversionParm().GetClassName(pSource->GetSourceFileName());
    return name.IsEmpty() ? CStdString(DEFAULT_CLASS_NAME) : BesideRuntimeTypes(name);
}

// Fails, with an error in the log, before anything is written when one of the two models is
// absent. Otherwise it prepares the source side first, then writes the class frame and one
// statement per segment into the body of "run".
bool CJclJavaCrJob::Convert()
{
    CLangModel* pSource = GetSourceModel();
    if (pSource == nullptr || GetTargetModel() == nullptr)
    {
        LogError("The work item has no JCL source or no Java target model");
        return false;
    }
    CJclStatementReader reader(*pSource);
    // The helpers below reach the source through this pointer, so it is set before the first of
    // them runs. It points to a local object and is therefore cleared again before the method
    // returns.
    m_pReader = &reader;
    FindInStreamData();
    // Must run before SplitSegments and AddSegmentStatement, which both read m_abSkipped by the
    // index of the root's sub-object.
    MarkInStreamProcedures(m_abSkipped);
    ReportSetStatements();
    CStdArray<SSegment> segments;
    SplitSegments(segments);
    const int block = AddClassFrame(GetMemberClassName());
    for (const SSegment& segment : segments)
        AddSegmentStatement(block, segment);
    m_pReader = nullptr;
    return true;
}

// Writes everything around the builder statements and returns the code block of "run", to which
// Convert then appends one assignment per segment.
int CJclJavaCrJob::AddClassFrame(const CStdString& className)
{
    COoModel& target = *GetTargetModel();
    CTorvaIncludeTree& tree = target.GetIncludeTree();
    if (tree.GetFileCount() > 0)
    {
        // Java expects a public class in a file of the same name, so the title of the target's
        // first file becomes the class name.
        CStdPath file = tree.GetFilePath(0, true);
        file.SetTitle(className);
        tree.SetFilePath(0, file, true);
    }
    const CJclJavaConversionParm* pParm = GetJclParm();
    const CStdString package =
        pParm != nullptr ? pParm->GetJobPackage() : CStdString(CJclJavaConversionParm::JOB_PACKAGE_SEGMENT);
    const int pkg = target.AddPackageById(target.GetRoot(), target.ValueOf(package), 0);
    ImportTargetClass(JavaRtQualifiedName(JRT_PKG_JCL) + ".*");
    // The static import lets the generated chains call the static builder methods by their bare
    // names, as in exec() or dd().
    ImportTargetClass("static " + JavaRtQualifiedName(JRT_JCL_JOB_BUILDER) + ".*");
    const int cls = target.FindOrAddClass(pkg, className, OO_VAL_PUBLIC, -1, -1);
    // The annotated "run" overrides Runnable's.
    target.AddImplements(cls, kRunnable);
    const int members = target.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    const int run = target.AddMethodById(members, CJclJavaConversionParm::RUN_METHOD, OO_VAL_VOID, OO_VAL_PUBLIC,
                                         OO_VAL_OVERRIDE, -1);
    const int body = target.CreateDefinition(run, OO_SYM_CODE_BLOCK);
    // Gives "JclJobBuilder jobBuilder = new JclJobBuilder();". The variable has to stand first in
    // the body, since each segment's assignment both reads and sets it.
    const int variable = target.AddVariable(body, BUILDER_VARIABLE, JavaRt(JRT_JCL_JOB_BUILDER), "", -1);
    const int created = target.CreateDefinition(target.CreateDefinition(variable, OO_SYM_EXPR_INIT), OO_SYM_EXPR_NEW);
    target.CreateReference(created, JavaRt(JRT_JCL_JOB_BUILDER), OO_SYM_CLASS);
    return body;
}

// ============================================================================
// Segments
// ============================================================================

void CJclJavaCrJob::MarkInStreamProcedures(CStdArray<bool>& skipped)
{
    const CTorvaModel& source = m_pReader->GetModel();
    const CTorvaObject& root = source.GetObjectConst(source.GetRoot());
    // Exactly one entry is added per sub-object of the root, in order, so an index into the root
    // is also an index into this array.
    skipped.RemoveAll();
    bool bJob = false;
    bool bInProcedure = false;
    for (int child : root.GetSubObjects())
    {
        const int symbol = source.GetSymbolId(child);
        // A PROC ahead of any JOB statement is not taken as in-stream, so a member that is itself
        // a procedure keeps its steps.
        bJob = bJob || symbol == JCL_SYM_STAT_JOB;
        if (symbol == JCL_SYM_STAT_PROC && bJob)
        {
            bInProcedure = true;
            LogWarning("The in-stream procedure '%s' at %s is not converted: this job writer defines no procedures, "
                       "so its steps are left out of the job",
                       m_pReader->LabelOf(child).GetString(), LineOf(child).GetString());
        }
        // The entry is added before PEND clears the flag, so PEND is skipped along with its
        // procedure. JOB, PROC, EXEC, PEND, EXEC gives false, true, true, true, false.
        skipped.Add(bInProcedure || LiesInInStreamData(child));
        if (symbol == JCL_SYM_STAT_PEND)
            bInProcedure = false;
    }
}

// Finds the start indexes in one walk over the root, then derives each length from the distance to
// the next start. Comment, JOB, comment, comment, EXEC, EXEC has starts 0, 2 and 5 and lengths 2,
// 3 and 1. Sub-objects before the first start belong to no segment and are not written.
void CJclJavaCrJob::SplitSegments(CStdArray<SSegment>& segments)
{
    segments.RemoveAll();
    const CTorvaModel& source = m_pReader->GetModel();
    const CTorvaObject& root = source.GetObjectConst(source.GetRoot());
    CStdArray<int> starts;
    bool bInclude = false;
    int depth = 0;
    // Index of the first comment in the run of comments just before the current statement, or -1.
    // A following start moves back to it; a statement such as a DD in between drops it.
    int pending = -1;
    for (int i = 0; i < root.GetSubObjectCount(); ++i)
    {
        const int child = root.GetSubObject(i);
        // A skipped sub-object gets -1 and falls to the default case, so it starts no segment. It
        // still counts in the length of the segment around it, and AddSegmentStatement passes over
        // it.
        const int symbol = m_abSkipped[i] ? -1 : source.GetSymbolId(child);
        // Inside an include region or a flat IF no new segment begins, because the opening and
        // closing calls must stay on the same chain.
        const bool bStart = !bInclude && depth < 1;
        switch (symbol)
        {
        case JCL_SYM_PREP_ENDINCL:
            bInclude = false;
            break;
        case JCL_SYM_PREP_INCLUDE_IF:
            if (bStart && depth == 0)
                starts.Add(pending != -1 ? pending : i);
            pending = -1;
            bInclude = true;
            break;
        case JCL_SYM_STAT_EXEC:
        case JCL_SYM_STEP:
        case JCL_SYM_STAT_JOB:
            if (bStart)
                starts.Add(pending != -1 ? pending : i);
            pending = -1;
            break;
        case JCL_SYM_STAT_IF:
            if (bStart)
                starts.Add(pending != -1 ? pending : i);
            pending = -1;
            // A flat IF keeps its statements up to its ENDIF.
            if (source.FindChildBySymbol(child, JCL_SYM_STAT_THEN) == -1)
                ++depth;
            break;
        case JCL_SYM_STAT_ENDIF:
            --depth;
            pending = -1;
            break;
        case JCL_SYM_TEXT_COMMENT:
            pending = pending != -1 ? pending : i;
            break;
        default:
            pending = -1;
            break;
        }
    }
    for (int i = 0; i < starts.GetSize(); ++i)
    {
        SSegment segment;
        segment.iStart = starts[i];
        // The last segment has no following start and runs to the end of the root.
        segment.nCount = (i + 1 < starts.GetSize() ? starts[i + 1] : root.GetSubObjectCount()) - starts[i];
        segments.Add(segment);
    }
}

// Writes "jobBuilder = jobBuilder" and hangs the segment's calls on the second reference. Each
// call takes the chain so far as its receiver and becomes the new chain, so the source order of
// the statements is the order of the calls.
void CJclJavaCrJob::AddSegmentStatement(int block, const SSegment& segment)
{
    COoModel& target = *GetTargetModel();
    const CTorvaModel& source = m_pReader->GetModel();
    const CTorvaObject& root = source.GetObjectConst(source.GetRoot());
    const int statement = target.CreateDefinition(block, OO_SYM_STAT_EXPR);
    const int assignment = target.CreateDefinition(statement, OO_SYM_EXPR_ASSIGN);
    AddVariableReference(assignment, BUILDER_VARIABLE);
    int chain = AddVariableReference(assignment, BUILDER_VARIABLE);
    int first = segment.iStart;
    CStdString comment;
    const int firstObject = root.GetSubObject(first);
    if (source.GetSymbolId(firstObject) == JCL_SYM_TEXT_COMMENT)
    {
        comment = source.GetSourceText(firstObject);
        ++first;
    }
    else
    {
        CStdArray<CStdString> lines;
        // When the segment does not begin at a comment of the root, the reader is asked for the
        // comments in front of its first statement. As with a comment run, the first line alone is
        // used.
        m_pReader->LeadingComments(firstObject, lines);
        comment = lines.IsEmpty() ? CStdString() : lines[0];
    }
    comment = CJclJavaConverter::CleanCommentLine(comment);
    target.GetCommentView().AddEmptyLine(target, statement);
    // Cleaning can leave nothing, for example from a line that holds just its marks, and then the
    // statement gets the empty line without a comment.
    if (!comment.IsEmpty())
        target.AddComment(statement, comment);
    for (int i = first; i < segment.iStart + segment.nCount; ++i)
    {
        if (!m_abSkipped[i])
            chain = AddStatementCall(chain, root.GetSubObject(i));
    }
}

// ============================================================================
// Statements
// ============================================================================

int CJclJavaCrJob::AddStatementCall(int chain, int object)
{
    // What the grammar made of in-stream records is data of its DD.
    if (LiesInInStreamData(object))
        return chain;
    // A statement with no counterpart in the builder, such as a comment or a flat ELSE, returns
    // the chain as it came, so callers can pass in whatever they meet. The in-stream test above is
    // needed here too, because m_abSkipped covers the root's direct sub-objects and not those
    // inside an IF.
    switch (m_pReader->Symbol(object))
    {
    case JCL_SYM_STAT_JOB:
    {
        const int call = ChainCall(chain, JavaRt(JRT_JCL_JOB_JOB));
        AddStringArgument(call, m_pReader->LabelOf(object));
        return call;
    }
    case JCL_SYM_STEP:
    case JCL_SYM_STAT_EXEC:
        return AddExec(chain, object);
    case JCL_SYM_STAT_DD:
        return AddDataDefinition(chain, object, JRT_JCL_JOB_DATA_DEFINITION);
    case JCL_SYM_STAT_IF:
        return AddIf(chain, object);
    case JCL_SYM_STAT_ENDIF:
        return ChainCall(chain, JavaRt(JRT_JCL_JOB_END_IF));
    case JCL_SYM_PREP_INCLUDE_IF:
    {
        CStdString condition = m_pReader->Value(m_pReader->GetModel().FindChildBySymbol(object, JCL_SYM_CONDITION));
        // Drops the first and last characters without looking at them: "(A = B)" becomes "A = B".
        // A value shorter than two characters gives an empty argument.
        condition = condition.GetLength() >= 2 ? condition.Mid(1, condition.GetLength() - 2) : CStdString();
        condition.Trim();
        const int call = ChainCall(chain, JavaRt(JRT_JCL_JOB_INCLUDE_IF));
        AddStringArgument(call, condition);
        return call;
    }
    case JCL_SYM_PREP_ENDINCL:
        return ChainCall(chain, JavaRt(JRT_JCL_JOB_END_INCLUDE));
    default:
        return chain;
    }
}

// Threads the chain through the sub-objects in order. AddIf calls it for its THEN and ELSE parts,
// and an IF among them leads back to AddIf, so nesting may go to any depth.
int CJclJavaCrJob::AddChildCalls(int chain, int object)
{
    for (int child : m_pReader->GetModel().GetObjectConst(object).GetSubObjects())
        chain = AddStatementCall(chain, child);
    return chain;
}

// Builds two chains: "exec" on the job's chain, and inside its argument a chain that starts at
// "exec()" and grows by program, parameters and data definitions. Accepts either the step object
// or its EXEC.
int CJclJavaCrJob::AddExec(int chain, int stepOrExec)
{
    const CTorvaModel& source = m_pReader->GetModel();
    const int exec = m_pReader->ExecOf(stepOrExec);
    CStdString step = m_pReader->LabelOf(stepOrExec);
    // The label may sit on the step object around the EXEC rather than on the EXEC itself, so the
    // parent is asked when the first lookup gives nothing.
    if (step.IsEmpty() && source.GetSymbolId(source.GetParent(exec)) == JCL_SYM_STEP)
        step = m_pReader->LabelOf(source.GetParent(exec));
    const int call = ChainCall(chain, JavaRt(JRT_JCL_JOB_EXEC));
    AddStringArgument(call, step);
    int inner = AddCallArgument(call, JavaRt(JRT_JCL_NEW_EXEC));
    const int program = source.FindChildBySymbol(exec, JCL_SYM_PROGRAM);
    if (program != -1)
    {
        inner = ChainCall(inner, JavaRt(JRT_JCL_EXEC_PROGRAM));
        AddStringArgument(inner, m_pReader->Value(program));
    }
    else
    {
        inner = ChainCall(inner, JavaRt(JRT_JCL_EXEC_PROCEDURE));
        AddStringArgument(inner, m_pReader->Value(source.FindChildBySymbol(exec, JCL_SYM_JOB)));
    }
    if (m_pReader->FindKeyword(exec, "PARM") != -1)
    {
        inner = ChainCall(inner, JavaRt(JRT_JCL_EXEC_PARMS));
        AddStringArgument(inner, WithoutApostrophes(m_pReader->KeywordSource(exec, "PARM")));
    }
    // The step's DD statements: nested under the EXEC by the refactoring,
    // or after it in the step.
    const auto addDataDefinitions = [&](int holder) {
        // The lambda captures "inner" by reference, so each DD extends the chain the one before it
        // left, across both holders. Only direct sub-objects are taken.
        for (int child : source.GetObjectConst(holder).GetSubObjects())
        {
            if (m_pReader->Symbol(child) == JCL_SYM_STAT_DD && !LiesInInStreamData(child))
                inner = AddDataDefinition(inner, child, JRT_JCL_EXEC_DATA_DEFINITION);
        }
    };
    addDataDefinitions(exec);
    // When the caller passed the EXEC itself, both holders are the same object, and a second pass
    // would write each DD twice.
    if (exec != stepOrExec)
        addDataDefinitions(stepOrExec);
    // A "//" record of DD DATA read as a step of its own (data of this
    // step's DD) took the statements after it: its DD statements are this
    // step's.
    for (int next = source.GetNextSibling(stepOrExec);
         next != -1 && m_pReader->ExecOf(next) != -1 && LiesInInStreamData(m_pReader->ExecOf(next));
         next = source.GetNextSibling(next))
    {
        // Searches all levels, since the DDs may lie under the misread EXEC and not directly under
        // the sibling. The walk ends at the first sibling that is no step or whose EXEC is not
        // in-stream data.
        CStdArray<int> dds;
        source.FindDescendantsBySymbol(next, JCL_SYM_STAT_DD, dds, true);
        for (int dd : dds)
        {
            if (!LiesInInStreamData(dd))
                inner = AddDataDefinition(inner, dd, JRT_JCL_EXEC_DATA_DEFINITION);
        }
    }
    // The outer call is returned, not "inner": the next statement belongs to the job's builder and
    // not to this step's.
    return call;
}

// An unnamed DD continues the concatenation of the DD before it, so its call is written without a
// name argument. The "dd()" chain is the last argument, and the outer call is returned so that
// further DDs can follow it.
int CJclJavaCrJob::AddDataDefinition(int chain, int dd, EJavaRt call)
{
    const int definition = ChainCall(chain, JavaRt(call));
    const CStdString name = m_pReader->DdNameOf(dd);
    if (!name.IsEmpty())
        AddStringArgument(definition, name);
    int inner = AddCallArgument(definition, JavaRt(JRT_JCL_NEW_DD));
    // DSN wins over its long form DSNAME when both are present; the result is -1 when the DD has
    // neither.
    const int dsn = m_pReader->FindKeyword(dd, "DSN") != -1 ? m_pReader->FindKeyword(dd, "DSN")
                                                            : m_pReader->FindKeyword(dd, "DSNAME");
    if (dsn != -1)
    {
        inner = ChainCall(inner, JavaRt(JRT_JCL_DD_DSN));
        AddStringArgument(inner, m_pReader->ValueSource(dsn));
    }
    if (m_pReader->FindKeyword(dd, "SYSOUT") != -1)
    {
        inner = ChainCall(inner, JavaRt(JRT_JCL_DD_SYSOUT));
        AddStringArgument(inner, m_pReader->KeywordSource(dd, "SYSOUT"));
    }
    if (m_pReader->HasOperand(dd, "DUMMY"))
        inner = ChainCall(inner, JavaRt(JRT_JCL_DD_DUMMY));
    inner = AddDisposition(AddRecordFormat(inner, dd, false), dd);
    CStdArray<CStdString> records;
    CollectInStreamRecords(dd, &records);
    if (!records.IsEmpty())
        AddData(ChainCall(inner, JavaRt(JRT_JCL_DD_DATA)), records);
    return definition;
}

// Expects at least one record, which AddDataDefinition checks before the call; with none the
// argument would stay without an expression.
void CJclJavaCrJob::AddData(int dataCall, const CStdArray<CStdString>& records)
{
    COoModel& target = *GetTargetModel();
    const int holder = AddArgumentNode(dataCall);
    int expression = -1;
    for (const CStdString& record : records)
    {
        if (expression == -1)
        {
            expression = target.AddStringLiteral(holder, record + "\n", -1);
            continue;
        }
        // The addition is put above what has been built so far and the new literal becomes its
        // right operand. Records A, B and C give ("A\n" + "B\n") + "C\n", while a single record
        // stays a plain literal.
        expression = target.InsertParent(expression, OO_SYM_EXPR_ADD);
        target.AddStringLiteral(expression, record + "\n", -1);
    }
}

// The presence of a THEN child tells the two forms apart, the same test SplitSegments uses for its
// depth.
int CJclJavaCrJob::AddIf(int chain, int statement)
{
    const CTorvaModel& source = m_pReader->GetModel();
    const int call = ChainCall(chain, JavaRt(JRT_JCL_JOB_DO_IF));
    AddStringArgument(call, m_pReader->LabelOf(statement));
    const int then = source.FindChildBySymbol(statement, JCL_SYM_STAT_THEN);
    if (then == -1)
    {
        // A flat IF takes its condition directly in "doIf". Its statements follow on the same
        // chain until the ENDIF adds "endIf", while a nested IF carries them as arguments and
        // needs no closing call.
        AddConditionArgument(call, statement);
        return call;
    }
    int inner = AddCallArgument(call, JavaRt(JRT_JCL_NEW_IF));
    inner = ChainCall(inner, JavaRt(JRT_JCL_IF_CONDITION));
    AddConditionArgument(inner, statement);
    inner = ChainCall(inner, JavaRt(JRT_JCL_IF_THEN_DO));
    // The result of AddChildCalls is not needed, because the calls are already placed in the
    // argument. An empty THEN part leaves a bare "stats()".
    AddChildCalls(AddCallArgument(inner, JavaRt(JRT_JCL_NEW_STATEMENTS)), then);
    const int elseStatement = source.FindChildBySymbol(statement, JCL_SYM_STAT_ELSE);
    if (elseStatement != -1)
    {
        inner = ChainCall(inner, JavaRt(JRT_JCL_IF_ELSE_DO));
        AddChildCalls(AddCallArgument(inner, JavaRt(JRT_JCL_NEW_STATEMENTS)), elseStatement);
    }
    return call;
}

// ============================================================================
// Conditions
// ============================================================================

void CJclJavaCrJob::AddConditionArgument(int call, int statement)
{
    // Text that does not parse still reaches the generated code as a string argument, so the call
    // keeps its number of arguments and the conversion goes on.
    const int condition = m_pReader->GetModel().FindChildBySymbol(statement, JCL_SYM_CONDITION);
    const CStdString text = m_pReader->Source(condition);
    CJclCondition parsed;
    if (!parsed.Parse(text))
    {
        LogWarning("The condition '%s' at %s is no condition of the job builder: it is passed as its text",
                   text.GetString(), LineOf(statement).GetString());
        AddStringArgument(call, text);
        return;
    }
    AddCondition(AddArgumentNode(call), parsed, parsed.GetRoot());
}

// Walks the parsed tree from the given node. A leaf, marked by operator -1, becomes a term; any
// other node becomes a call of its operator's method with the left side as first argument and the
// right side as second. For a comparison of S1.RC with 0 these are rc("S1") and 0.
void CJclJavaCrJob::AddCondition(int argument, const CJclCondition& condition, int node)
{
    const CJclCondition::SNode& n = condition.GetNode(node);
    if (n.iOperator == -1)
    {
        AddTerm(argument, n.strText);
        return;
    }
    const int call = GetTargetModel()->AddCall(argument, JavaRt(CJclCondition::GetOperator(n.iOperator).method), -1);
    AddCondition(AddArgumentNode(call), condition, n.left);
    AddCondition(AddArgumentNode(call), condition, n.right);
}

void CJclJavaCrJob::AddTerm(int argument, const CStdString& term)
{
    COoModel& target = *GetTargetModel();
    // RC alone gives rc() without an argument, the return code of the job.
    if (term.CompareNoCase(kReturnCode) == 0)
    {
        target.AddCall(argument, JavaRt(JRT_JCL_COND_RC), -1);
        return;
    }
    if (term.EndsWith(kReturnCodeSuffix, false))
    {
        const int call = target.AddCall(argument, JavaRt(JRT_JCL_COND_RC), -1);
        // Cuts the suffix by its length and keeps whatever stands before it, so "S1.RC" gives
        // rc("S1") and "S1.P1.RC" gives rc("S1.P1").
        AddStringArgument(call, term.Left(term.GetLength() - CStdString(kReturnCodeSuffix).GetLength()));
        return;
    }
    // Nine digits reach at most 999999999, which fits an int, while ten could exceed 2147483647
    // and stay a string. Reading the number as decimal also drops leading zeros: "0008" becomes 8,
    // where Java would take a leading zero as octal.
    if (CJclStatementReader::IsDigits(term) && term.GetLength() <= kMaxIntDigits)
        target.AddIntLiteral(argument, std::atoi(term.GetString()), -1);
    else
        target.AddStringLiteral(argument, term, -1);
}
