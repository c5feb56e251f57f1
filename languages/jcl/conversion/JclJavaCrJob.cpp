// CJclJavaCrJob: the class frame, the segments and the builder chains of the
// standard job writer.
#include "languages/jcl/conversion/JclJavaCrJob.h"

#include "languages/java/OoModel.h"
#include "languages/jcl/JclModel.h"
#include "languages/jcl/conversion/JclCondition.h"
#include "languages/jcl/conversion/JclJavaConversionParm.h"
#include "languages/jcl/conversion/JclJavaConverter.h"
#include "languages/jcl/conversion/JclStatementReader.h"
#include "model/lang/LangCommentView.h"

#include <cstdlib>

namespace {

// The names of the runtime the writer calls.
constexpr const char* kRecordFormat = "RecordFormat";
constexpr const char* kDisposition = "Disposition";
// DISP=(status,normal,abnormal): the calls of the three positions.
constexpr const char* kDispositionCalls[] = {"status", "normal", "abnormal"};
// The suffix of a step's return code in a condition, and the job's own.
constexpr const char* kReturnCodeSuffix = ".RC";
constexpr const char* kReturnCode = "RC";
// The longest number written as an int literal (more digits may not fit).
constexpr int kMaxIntDigits = 9;

} // namespace

CJclJavaCrJob::~CJclJavaCrJob() = default;

CUvoConversionRule* CJclJavaCrJob::Clone() const
{
    return new CJclJavaCrJob(*this);
}

CStdString CJclJavaCrJob::GetMemberClassName() const
{
    const CLangModel* pSource = GetSourceModel();
    const CJclJavaConversionParm* pParm = GetJavaParm();
    CStdString name;
    if (pSource != nullptr)
        name = pParm != nullptr ? pParm->GetClassName(pSource->GetSourceFileName())
                                : CJclJavaConversionParm().GetClassName(pSource->GetSourceFileName());
    return name.IsEmpty() ? CStdString(DEFAULT_CLASS_NAME) : name;
}

bool CJclJavaCrJob::Convert()
{
    CLangModel* pSource = GetSourceModel();
    if (pSource == nullptr || GetTargetModel() == nullptr)
    {
        LogError("The work item has no JCL source or no Java target model");
        return false;
    }
    CJclStatementReader reader(*pSource);
    m_pReader = &reader;
    MarkInStreamProcedures(m_abSkipped);
    CStdArray<SSegment> segments;
    SplitSegments(segments);
    const int block = AddClassFrame(GetMemberClassName());
    for (const SSegment& segment : segments)
        AddSegmentStatement(block, segment);
    m_pReader = nullptr;
    return true;
}

int CJclJavaCrJob::AddClassFrame(const CStdString& className)
{
    COoModel& target = *GetTargetModel();
    CTorvaIncludeTree& tree = target.GetIncludeTree();
    if (tree.GetFileCount() > 0)
    {
        CStdPath file = tree.GetFilePath(0, true);
        file.SetTitle(className);
        tree.SetFilePath(0, file, true);
    }
    const CJclJavaConversionParm* pParm = GetJavaParm();
    const CStdString package =
        pParm != nullptr ? pParm->GetJobPackage() : CStdString(CJclJavaConversionParm::JOB_PACKAGE_SEGMENT);
    const int pkg = target.AddPackageById(target.GetRoot(), target.ValueOf(package), 0);
    ImportTargetClass(RUNTIME_IMPORT);
    const int cls = target.FindOrAddClass(pkg, className, OO_VAL_PUBLIC, -1, -1);
    const int members = target.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    const int run = target.AddMethodById(members, CJclJavaConversionParm::RUN_METHOD, OO_VAL_VOID, OO_VAL_PUBLIC,
                                         OO_VAL_OVERRIDE, -1);
    const int body = target.CreateDefinition(run, OO_SYM_CODE_BLOCK);
    const int variable = target.AddVariable(body, BUILDER_VARIABLE, BUILDER_CLASS, "", -1);
    const int created = target.CreateDefinition(target.CreateDefinition(variable, OO_SYM_EXPR_INIT), OO_SYM_EXPR_NEW);
    target.CreateReference(created, BUILDER_CLASS, OO_SYM_CLASS);
    return body;
}

// ============================================================================
// Segments
// ============================================================================

void CJclJavaCrJob::MarkInStreamProcedures(CStdArray<bool>& skipped)
{
    const CTorvaModel& source = m_pReader->GetModel();
    const CTorvaObject& root = source.GetObjectConst(source.GetRoot());
    skipped.RemoveAll();
    bool bJob = false;
    bool bInProcedure = false;
    for (int child : root.GetSubObjects())
    {
        const int symbol = source.GetSymbolId(child);
        bJob = bJob || symbol == JCL_SYM_STAT_JOB;
        if (symbol == JCL_SYM_STAT_PROC && bJob)
        {
            bInProcedure = true;
            LogWarning("The in-stream procedure '%s' at %s is no part of the job class: its steps are left out",
                       m_pReader->LabelOf(child).GetString(), LineOf(child).GetString());
        }
        skipped.Add(bInProcedure);
        if (symbol == JCL_SYM_STAT_PEND)
            bInProcedure = false;
    }
}

void CJclJavaCrJob::SplitSegments(CStdArray<SSegment>& segments)
{
    segments.RemoveAll();
    const CTorvaModel& source = m_pReader->GetModel();
    const CTorvaObject& root = source.GetObjectConst(source.GetRoot());
    const CStdArray<bool>& skipped = m_abSkipped;
    CStdArray<int> starts;
    bool bInclude = false;
    int depth = 0;
    int pending = -1;
    for (int i = 0; i < root.GetSubObjectCount(); ++i)
    {
        const int child = root.GetSubObject(i);
        const int symbol = skipped[i] ? -1 : source.GetSymbolId(child);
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
        segment.nCount = (i + 1 < starts.GetSize() ? starts[i + 1] : root.GetSubObjectCount()) - starts[i];
        segments.Add(segment);
    }
}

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
        m_pReader->LeadingComments(firstObject, lines);
        comment = lines.IsEmpty() ? CStdString() : lines[0];
    }
    comment = CJclJavaConverter::CleanCommentLine(comment);
    target.GetCommentView().AddEmptyLine(target, statement);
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
    switch (m_pReader->Symbol(object))
    {
    case JCL_SYM_STAT_JOB:
    {
        const int call = ChainCall(chain, "job");
        AddStringArgument(call, m_pReader->LabelOf(object));
        return call;
    }
    case JCL_SYM_STEP:
    case JCL_SYM_STAT_EXEC:
        return AddExec(chain, object);
    case JCL_SYM_STAT_DD:
        return AddDataDefinition(chain, object);
    case JCL_SYM_STAT_IF:
        return AddIf(chain, object);
    case JCL_SYM_STAT_ENDIF:
        return ChainCall(chain, "endIf");
    case JCL_SYM_PREP_INCLUDE_IF:
    {
        CStdString condition = m_pReader->Value(m_pReader->GetModel().FindChildBySymbol(object, JCL_SYM_CONDITION));
        condition = condition.GetLength() >= 2 ? condition.Mid(1, condition.GetLength() - 2) : CStdString();
        condition.Trim();
        const int call = ChainCall(chain, "includeIf");
        AddStringArgument(call, condition);
        return call;
    }
    case JCL_SYM_PREP_ENDINCL:
        return ChainCall(chain, "endInclude");
    default:
        return chain;
    }
}

int CJclJavaCrJob::AddChildCalls(int chain, int object)
{
    for (int child : m_pReader->GetModel().GetObjectConst(object).GetSubObjects())
        chain = AddStatementCall(chain, child);
    return chain;
}

int CJclJavaCrJob::AddExec(int chain, int stepOrExec)
{
    const CTorvaModel& source = m_pReader->GetModel();
    const int exec = m_pReader->ExecOf(stepOrExec);
    CStdString step = m_pReader->LabelOf(stepOrExec);
    if (step.IsEmpty() && source.GetSymbolId(source.GetParent(exec)) == JCL_SYM_STEP)
        step = m_pReader->LabelOf(source.GetParent(exec));
    const int call = ChainCall(chain, "exec");
    AddStringArgument(call, step);
    int inner = AddCallArgument(call, "exec");
    const int program = source.FindChildBySymbol(exec, JCL_SYM_PROGRAM);
    if (program != -1)
    {
        inner = ChainCall(inner, "program");
        AddStringArgument(inner, m_pReader->Value(program));
    }
    else
    {
        inner = ChainCall(inner, "procedure");
        AddStringArgument(inner, m_pReader->Value(source.FindChildBySymbol(exec, JCL_SYM_JOB)));
    }
    if (m_pReader->FindKeyword(exec, "PARM") != -1)
    {
        inner = ChainCall(inner, "parms");
        AddStringArgument(inner, CJclStatementReader::StripApostrophes(m_pReader->KeywordSource(exec, "PARM")));
    }
    // The step's DD statements: nested under the EXEC by the refactoring,
    // or after it in the step.
    for (int child : source.GetObjectConst(exec).GetSubObjects())
    {
        if (m_pReader->Symbol(child) == JCL_SYM_STAT_DD)
            inner = AddStatementCall(inner, child);
    }
    if (exec != stepOrExec)
    {
        for (int child : source.GetObjectConst(stepOrExec).GetSubObjects())
        {
            if (m_pReader->Symbol(child) == JCL_SYM_STAT_DD)
                inner = AddStatementCall(inner, child);
        }
    }
    return call;
}

int CJclJavaCrJob::AddDataDefinition(int chain, int dd)
{
    const int call = ChainCall(chain, "dataDefinition");
    const CStdString name = m_pReader->DdNameOf(dd);
    if (!name.IsEmpty())
        AddStringArgument(call, name);
    int inner = AddCallArgument(call, "dd");
    const int dsn = m_pReader->FindKeyword(dd, "DSN") != -1 ? m_pReader->FindKeyword(dd, "DSN")
                                                            : m_pReader->FindKeyword(dd, "DSNAME");
    if (dsn != -1)
    {
        inner = ChainCall(inner, "dsn");
        AddStringArgument(inner, m_pReader->ValueSource(dsn));
    }
    if (m_pReader->FindKeyword(dd, "SYSOUT") != -1)
    {
        inner = ChainCall(inner, "sysout");
        AddStringArgument(inner, m_pReader->KeywordSource(dd, "SYSOUT"));
    }
    if (m_pReader->HasOperand(dd, "DUMMY"))
        inner = ChainCall(inner, "dummy");
    inner = AddDisposition(dd, AddDdFormat(dd, inner));
    CStdArray<int> lines;
    m_pReader->DataLinesOf(dd, lines);
    if (!lines.IsEmpty())
        AddData(dd, ChainCall(inner, "data"));
    return call;
}

int CJclJavaCrJob::AddDdFormat(int dd, int ddCall)
{
    // LRECL and RECFM inside DCB when the DD has one, else on the DD.
    const CJclStatementReader::SDdFormat format = m_pReader->DdFormatOf(dd);
    int inner = ddCall;
    if (format.bLrecl)
    {
        inner = ChainCall(inner, "recordLength");
        AddStringArgument(inner, format.lrecl);
    }
    if (format.bRecfm)
    {
        inner = ChainCall(inner, "recordFormat");
        AddMemberArgument(inner, kRecordFormat, format.recfm);
    }
    return inner;
}

int CJclJavaCrJob::AddDisposition(int dd, int ddCall)
{
    int inner = ddCall;
    if (m_pReader->FindKeyword(dd, "DISP") != -1)
    {
        const CStdString disp = m_pReader->KeywordSource(dd, "DISP");
        CStdArray<CStdString> items;
        CJclStatementReader::SplitList(disp, items);
        const int n = static_cast<int>(sizeof(kDispositionCalls) / sizeof(kDispositionCalls[0]));
        for (int i = 0; i < items.GetSize() && i < n; ++i)
        {
            if (items[i].IsEmpty())
                continue;
            inner = ChainCall(inner, kDispositionCalls[i]);
            AddMemberArgument(inner, kDisposition, items[i]);
        }
    }
    return inner;
}

void CJclJavaCrJob::AddData(int dd, int dataCall)
{
    COoModel& target = *GetTargetModel();
    CStdArray<int> lines;
    m_pReader->DataLinesOf(dd, lines);
    const int holder = AddArgumentNode(dataCall);
    int expression = -1;
    for (int i = 0; i < lines.GetSize(); ++i)
    {
        CStdString text = m_pReader->Value(lines[i]);
        CStdString trimmed = text;
        trimmed.Trim();
        if (i + 1 == lines.GetSize() && trimmed == CStdString("/*"))
            break;
        if (expression == -1)
        {
            expression = target.AddStringLiteral(holder, text + "\n", -1);
            continue;
        }
        expression = target.InsertParent(expression, OO_SYM_EXPR_ADD);
        target.AddStringLiteral(expression, text + "\n", -1);
    }
    if (expression == -1)
        target.AddStringLiteral(holder, CStdString(), -1);
}

int CJclJavaCrJob::AddIf(int chain, int statement)
{
    const CTorvaModel& source = m_pReader->GetModel();
    const int call = ChainCall(chain, "doIf");
    AddStringArgument(call, m_pReader->LabelOf(statement));
    const int then = source.FindChildBySymbol(statement, JCL_SYM_STAT_THEN);
    if (then == -1)
    {
        AddConditionArgument(call, statement);
        return call;
    }
    int inner = AddCallArgument(call, "buildIf");
    inner = ChainCall(inner, "condition");
    AddConditionArgument(inner, statement);
    inner = ChainCall(inner, "thenDo");
    AddChildCalls(AddCallArgument(inner, "stats"), then);
    const int elseStatement = source.FindChildBySymbol(statement, JCL_SYM_STAT_ELSE);
    if (elseStatement != -1)
    {
        inner = ChainCall(inner, "elseDo");
        AddChildCalls(AddCallArgument(inner, "stats"), elseStatement);
    }
    return call;
}

// ============================================================================
// Conditions
// ============================================================================

void CJclJavaCrJob::AddConditionArgument(int call, int statement)
{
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

void CJclJavaCrJob::AddCondition(int argument, const CJclCondition& condition, int node)
{
    const CJclCondition::SNode& n = condition.GetNode(node);
    if (n.iOperator == -1)
    {
        AddTerm(argument, n.strText);
        return;
    }
    const int call = GetTargetModel()->AddCall(argument, CJclCondition::GetOperator(n.iOperator).pszMethod, -1);
    AddCondition(AddArgumentNode(call), condition, n.left);
    AddCondition(AddArgumentNode(call), condition, n.right);
}

void CJclJavaCrJob::AddTerm(int argument, const CStdString& term)
{
    COoModel& target = *GetTargetModel();
    if (term.CompareNoCase(kReturnCode) == 0)
    {
        target.AddCall(argument, "rc", -1);
        return;
    }
    if (term.EndsWith(kReturnCodeSuffix, false))
    {
        const int call = target.AddCall(argument, "rc", -1);
        AddStringArgument(call, term.Left(term.GetLength() - CStdString(kReturnCodeSuffix).GetLength()));
        return;
    }
    if (CJclStatementReader::IsDigits(term) && term.GetLength() <= kMaxIntDigits)
        target.AddIntLiteral(argument, std::atoi(term.GetString()), -1);
    else
        target.AddStringLiteral(argument, term, -1);
}
