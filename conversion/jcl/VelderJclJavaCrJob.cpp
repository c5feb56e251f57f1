// CVelderJclJavaCrJob: the job and procedure classes, their scopes,
// steps, data definitions, conditions, include regions and card files.
#include "conversion/jcl/VelderJclJavaCrJob.h"

#include "base/StdTextFile.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/JavaText.h"
#include "languages/java/OoModel.h"
#include "languages/jcl/JclModel.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaConverter.h"
#include "conversion/jcl/JclParms.h"
#include "conversion/jcl/JclStatementReader.h"
#include "model/lang/LangCommentView.h"

#include <algorithm>
#include <iterator>

namespace {

// Makes one Java class from one JCL member by walking its objects in source order and adding calls
// on builder variables. ReadParms comes first, because the later steps read the object list and
// the parameter table it fills; the class skeleton must exist before the walk writes into it. Two
// stacks that grow and shrink together, code blocks and builder names, say where the next
// statement goes: the job or procedure lies at the bottom, in-stream procedures and include
// regions above it. The unused flag of a source object marks it as converted, and the walk passes
// over it.
constexpr const char* kJobBuilder = "jobBuilder";
constexpr const char* kProcedureBuilder = "procedureDefinitionBuilder";
// The lambda parameter of an include region. While the region is open it stands on the builder
// stack, so the statements inside it are called on this name and not on the outer builder.
constexpr const char* kIncludeBuilder = "builderIf";
constexpr const char* kExecutor = "jclJobExecutor";
constexpr const char* kContext = "jclJobContext";
// What the symbols of statements and of preprocessor statements begin with.
constexpr const char* kStatementPrefix = "stat::";
constexpr const char* kPrepPrefix = "prep::";
// The statements a catalogued procedure may hold before its first step
// when it leaves its PROC statement out, by their symbols' texts (the JCL
// vocabulary does not list them: the model interns them as it meets them).
constexpr const char* kBeforeFirstStep[] = {"stat::set", "stat::include"};

// A keyword or positional parameter of a JOB or PROC statement.
bool IsStatementParameter(int symbol)
{
    // AddStatementParameters tests for JCL_SYM_PARM first, so the other three symbols are the
    // positional ones there.
    return symbol == JCL_SYM_PARM || symbol == JCL_SYM_OPERAND || symbol == JCL_SYM_PARMS || symbol == JCL_SYM_ACCOUNT;
}
// A dotted name of Java identifiers.
bool IsPackageName(const CStdString& name)
{
    CStdString::CStringArray segments;
    name.Split('.', segments);
    for (const CStdString& segment : segments)
    {
        if (!IsJavaIdentifier(segment))
            return false;
    }
    // A name that splits into no segment at all would pass the loop untested, so it is refused
    // here.
    return !segments.IsEmpty();
}

} // namespace

CVelderJclJavaCrJob::~CVelderJclJavaCrJob() = default;

CUvoConversionRule* CVelderJclJavaCrJob::Clone() const
{
    return new CVelderJclJavaCrJob(*this);
}

bool CVelderJclJavaCrJob::Convert()
{
    if (GetSourceModel() == nullptr || GetTargetModel() == nullptr)
    {
        LogError("The work item has no JCL source or no Java target model");
        return false;
    }
    // The reader lives on this stack frame. Symbol and the other methods that go through m_pReader
    // work only between this point and the reset at the end.
    const CJclStatementReader reader(*GetSourceModel());
    m_pReader = &reader;
    ReadParms();
    FindInStreamData();
    AddClassSkeleton();
    ReportSetStatements();
    ConvertStatements();
    m_pReader = nullptr;
    return true;
}

// ============================================================================
// The parameter table
// ============================================================================

void CVelderJclJavaCrJob::AddParm(const CStdString& key, const CStdString& value)
{
    CStdString k = key;
    CStdString v = value;
    k.Trim();
    v.Trim();
    // Values of one key are joined with ';', so adding A and then B gives "A;B", and adding a
    // again changes nothing. The comparison goes item by item: a value that is itself a list
    // equals no single item and is appended whole.
    if (HasParmValue(k, v))
        return;
    const CStdString text = GetParm(k);
    SetParm(k, text.IsEmpty() ? v : text + ";" + v);
}

CStdString CVelderJclJavaCrJob::GetParm(const CStdString& key) const
{
    CStdString k = key;
    k.Trim();
    CStdString value;
    // A key that is absent and a key with an empty value look the same to the caller.
    return m_parms.GetValue(k, value) ? value : CStdString();
}

void CVelderJclJavaCrJob::GetParmList(const CStdString& key, CStdArray<CStdString>& items) const
{
    items.RemoveAll();
    CStdString::CStringArray parts;
    GetParm(key).Split(';', parts);
    for (CStdString part : parts)
    {
        part.Trim();
        if (!part.IsEmpty())
            items.Add(part);
    }
}

bool CVelderJclJavaCrJob::HasParmValue(const CStdString& key, const CStdString& value) const
{
    CStdArray<CStdString> items;
    GetParmList(key, items);
    for (const CStdString& item : items)
    {
        if (item.CompareNoCase(value) == 0)
            return true;
    }
    return false;
}

void CVelderJclJavaCrJob::SetParm(const CStdString& key, const CStdString& value)
{
    CStdString k = key;
    CStdString v = value;
    k.Trim();
    // Only the blanks at the end go, so a value set directly keeps its leading ones; AddParm has
    // trimmed both ends before it calls.
    v.TrimRight();
    // The case rule is set while the table is empty, before the first key goes in, so that
    // "Package" and "package" share one entry. ReadParms clears the table for each member, so this
    // happens again with the first key of the next one.
    if (m_parms.GetCount() == 0)
    {
        m_parms.Clear();
        m_parms.SetCaseSensitive(false);
    }
    m_parms.SetValue(k, v);
}

CStdString CVelderJclJavaCrJob::GetClassPackage() const
{
    const CStdString package = GetParm("package");
    // A valid "package" setting wins: "a.b" gives "a.b." and the job segment. Otherwise the
    // conversion parameter's job package is used, and without such a parameter the segment stands
    // alone.
    if (IsPackageName(package))
        return package + "." + CJclJavaConversionParm::JOB_PACKAGE_SEGMENT;
    const CJclJavaConversionParm* pParm = GetJclParm();
    return pParm != nullptr ? pParm->GetJobPackage() : CStdString(CJclJavaConversionParm::JOB_PACKAGE_SEGMENT);
}

// ============================================================================
// Settings and class
// ============================================================================

void CVelderJclJavaCrJob::ReadParms()
{
    const CLangModel& source = *GetSourceModel();
    CStdArray<int> objects;
    source.GetDescendants(source.GetRoot(), objects, true);
    // Kept in pre-order, each parent before its children. The walk, the ends worked out for nested
    // IFs and CountDescendants all depend on this order.
    m_aObjects = objects;
    // Every member starts from the settings alone.
    m_parms.Clear();
    m_programPackages.Clear();
    const CJclJavaConversionParm* pParm = GetJclParm();
    CJclParms settings;
    settings.Load(source.GetIncludeTree().GetBaseDir(), pParm != nullptr ? pParm->GetConfigFolder() : CStdPath());
    // Entries go in through AddParm, so several lines of one key become one ';' list and repeated
    // values fall away.
    for (const CJclParms::SEntry& entry : settings.GetEntries())
        AddParm(entry.key, entry.value);
    // Two different "package" lines are joined to a text like "a.b;c.d", which is no package name:
    // it leads to the warning and to the fallback of GetClassPackage.
    const CStdString package = GetParm("package");
    if (!package.IsEmpty() && !IsPackageName(package))
        LogWarning("The package '%s' of %s is no Java package name: the classes lie in %s", package.GetString(),
                   CJclParms::FILE_NAME, GetClassPackage().GetString());
}

void CVelderJclJavaCrJob::AddClassSkeleton()
{
    const CLangModel& source = *GetSourceModel();
    COoModel& target = *GetTargetModel();
    CStdString className =
        GetJavaParm() != nullptr ? GetJavaParm()->GetClassName(source.GetSourceFileName()) : CStdString();
    // Without a Java parameter, or when it makes no name of the file name, the class still needs
    // one.
    if (className.IsEmpty())
        className = "Job";
    // A job and a procedure of one member name (in the job and the
    // procedure libraries) get distinct classes: no class name the
    // identifier rules make holds '_' before a letter.
    if (IsProcedureMember())
        className += PROCEDURE_CLASS_SUFFIX;
    else
        className = BesideRuntimeTypes(className);
    // Has to be set before the walk: ProgramClassReference and AddProgramImports compare program
    // names with it, and it includes the procedure suffix where there is one.
    SetParm("ClassName", className);
    CTorvaIncludeTree& tree = target.GetIncludeTree();
    if (tree.GetFileCount() > 0)
    {
        CStdPath file = tree.GetFilePath(0, true);
        // A public Java class must lie in a file of its own name, so the title of the target's
        // first file follows the class name, suffix included.
        file.SetTitle(className);
        tree.SetFilePath(0, file, true);
    }
    const int package = target.AddPackageById(target.GetRoot(), target.ValueOf(GetClassPackage()), 0);
    // The runtime's names the class writes, then the settings' own.
    ImportTargetClass(JavaRtQualifiedName(JRT_PKG_JCL) + ".*");
    CStdArray<CStdString> imports;
    GetParmList("import", imports);
    for (const CStdString& name : imports)
        ImportTargetClass(name);
    m_class = target.FindOrAddClass(package, className, OO_VAL_PUBLIC, -1, -1);
}

bool CVelderJclJavaCrJob::IsProcedureMember() const
{
    // As the walk decides: the first JOB or PROC statement of the member.
    const int first = FirstJobOrProc();
    // AddClassSkeleton asks this before the walk has begun, so the answer comes from the object
    // list and not from m_bJob, which the walk sets. Without a JOB or PROC statement the library
    // rule decides.
    return first != -1 ? Symbol(first) == JCL_SYM_STAT_PROC : IsProcedureWithoutProc();
}

int CVelderJclJavaCrJob::FirstJobOrProc() const
{
    for (int object : m_aObjects)
    {
        const int symbol = Symbol(object);
        if (symbol == JCL_SYM_STAT_JOB || symbol == JCL_SYM_STAT_PROC)
            return object;
    }
    return -1;
}

bool CVelderJclJavaCrJob::IsProcedureWithoutProc() const
{
    const CLangModel& source = *GetSourceModel();
    const CJclJavaConversionParm* pParm = GetJclParm();
    // A member with a JOB or PROC statement is settled by that statement. For the rest, only the
    // conversion parameter can tell whether the file lies in a procedure library; without it the
    // answer is false.
    if (FirstJobOrProc() != -1 || pParm == nullptr ||
        !pParm->LiesInProcedureLibrary(source.GetIncludeTree().GetFilePath(0, true)))
        return false;
    // The first statement (or preprocessor statement) of the member that
    // is neither SET nor INCLUDE.
    for (int object : m_aObjects)
    {
        const CStdString symbol = source.GetSymbolText(object);
        if (LiesInInStreamData(object) || !(symbol.StartsWith(kStatementPrefix) || symbol.StartsWith(kPrepPrefix)))
            continue;
        // The first statement that is neither SET nor INCLUDE decides: SET, INCLUDE, EXEC gives
        // true, SET followed by a DD gives false. A member made of SET and INCLUDE alone runs out
        // of the loop and is no procedure.
        if (std::none_of(std::begin(kBeforeFirstStep), std::end(kBeforeFirstStep),
                         [&](const char* before) { return symbol == before; }))
            return Symbol(object) == JCL_SYM_STAT_EXEC;
    }
    return false;
}

// ============================================================================
// The walk
// ============================================================================

int CVelderJclJavaCrJob::Symbol(int object) const
{
    return m_pReader->Symbol(object);
}

void CVelderJclJavaCrJob::MarkConverted(int object)
{
    GetSourceModel()->GetObject(object).SetUnused(true);
}

bool CVelderJclJavaCrJob::IsConverted(int object) const
{
    return GetSourceModel()->GetObjectConst(object).IsUnused();
}

// Starts a statement on the innermost builder, set off by an empty line and headed by at most one
// comment line. What comes back is the chain object, to which callers add calls with ChainCall.
// Outside a job or procedure it is -1, so a caller that cannot be sure of an open scope must test
// it before chaining.
int CVelderJclJavaCrJob::AddScopeStatement(int sourceObject)
{
    if (m_aScopeBlocks.IsEmpty())
    {
        LogWarning("The statement at %s stands outside a job or procedure: it is not converted",
                   LineOf(sourceObject).GetString());
        return -1;
    }
    COoModel& target = *GetTargetModel();
    const int chain = AddBuilderStatement(m_aScopeBlocks[m_aScopeBlocks.GetSize() - 1],
                                          m_aScopeBuilders[m_aScopeBuilders.GetSize() - 1]);
    // The empty line and the comment belong to the whole statement, which is the parent of the
    // chain object.
    const int statement = target.GetParent(chain);
    target.GetCommentView().AddEmptyLine(target, statement);
    CStdString comment;
    // A comment object the walk has met goes before the comment lines of the token stream. Of
    // those lines only the last, the one nearest to the statement, is taken.
    if (m_pendingComment != -1)
        comment = GetSourceModel()->GetSourceText(m_pendingComment);
    else
    {
        CStdArray<CStdString> lines;
        m_pReader->LeadingComments(sourceObject, lines);
        comment = lines.IsEmpty() ? CStdString() : lines[lines.GetSize() - 1];
    }
    // Used up here, so that the same comment does not head the next statement too.
    m_pendingComment = -1;
    comment = CJclJavaConverter::CleanCommentLine(comment);
    if (!comment.IsEmpty())
        target.AddComment(statement, comment);
    return chain;
}

void CVelderJclJavaCrJob::CloseScope()
{
    // The outermost scope (the job's or procedure's) is never closed.
    if (m_aScopeBlocks.GetSize() > 1)
    {
        // Both stacks lose their top together; the block and the builder of a scope are found at
        // the same index.
        m_aScopeBlocks.RemoveAt(m_aScopeBlocks.GetSize() - 1);
        m_aScopeBuilders.RemoveAt(m_aScopeBuilders.GetSize() - 1);
    }
}

void CVelderJclJavaCrJob::ConvertStatements()
{
    const CLangModel& source = *GetSourceModel();
    // The state of the walk starts afresh, so that a second conversion cannot write into blocks
    // that belong to the first one's target.
    m_bJob = false;
    m_pendingComment = -1;
    m_aScopeBlocks.RemoveAll();
    m_aScopeBuilders.RemoveAll();
    m_aOpenIfEnds.RemoveAll();
    m_bRegion = false;
    m_nProcedureDepth = -1;
    // What the grammar made of in-stream records is data, read with the
    // DD that holds it.
    for (int object : m_aObjects)
    {
        if (LiesInInStreamData(object))
            MarkConverted(object);
    }
    // A catalogued procedure without its PROC statement is one from its
    // first statement on.
    if (IsProcedureWithoutProc())
        AddProcedureClass(-1);
    // Takes the position the walk has reached and writes the ending call of each nested IF that
    // lies wholly before it. Inner IFs are on top of the stack and close first; several that end
    // at the same object close one after the other.
    const auto closeNestedIfs = [&](int i) {
        // A nested IF has no ENDIF: its condition ends after its last object.
        while (!m_aOpenIfEnds.IsEmpty() && i > m_aOpenIfEnds[m_aOpenIfEnds.GetSize() - 1])
        {
            m_aOpenIfEnds.RemoveAt(m_aOpenIfEnds.GetSize() - 1);
            const int chain = m_aScopeBlocks.IsEmpty()
                                  ? -1
                                  : AddBuilderStatement(m_aScopeBlocks[m_aScopeBlocks.GetSize() - 1],
                                                        m_aScopeBuilders[m_aScopeBuilders.GetSize() - 1]);
            if (chain != -1)
                AddBoolArgument(ChainCall(chain, JavaRt(JRT_JCL_SET_STEP_CONDITION)), false);
        }
    };
    const std::vector<int> descendants = CountDescendants();
    for (int i = 0; i < m_aObjects.GetSize(); ++i)
    {
        closeNestedIfs(i);
        const int object = m_aObjects[i];
        if (IsConverted(object))
            continue;
        switch (Symbol(object))
        {
        case JCL_SYM_STAT_JOB:
            AddJobClass(object);
            m_bJob = true;
            break;
        case JCL_SYM_STAT_PROC:
            // Without a JOB, the first PROC opens the catalogued procedure; after a JOB, a PROC is
            // an in-stream procedure. A further PROC in a procedure member meets neither test and
            // adds nothing.
            if (!m_bJob && m_aScopeBlocks.IsEmpty())
                AddProcedureClass(object);
            else if (m_bJob)
                AddInStreamProcedure(object);
            break;
        case JCL_SYM_STAT_PEND:
            EndInStreamProcedure(object);
            break;
        case JCL_SYM_STAT_EXEC:
            AddStep(i);
            break;
        case JCL_SYM_STAT_IF:
        {
            MarkConverted(object);
            const int chain = AddScopeStatement(object);
            if (chain == -1)
                break;
            const int call = ChainCall(chain, JavaRt(JRT_JCL_SET_STEP_CONDITION));
            AddStringArgument(call, ConditionText(object));
            // Only an IF with a THEN below it has lost its ENDIF, so its end is computed: at
            // position 10 with 4 descendants it ends at 14 and is closed when the walk reaches 15.
            // A flat IF is not entered here, since its own ENDIF statement writes the same ending
            // call; entering it would end the condition twice.
            if (source.FindChildBySymbol(object, JCL_SYM_STAT_THEN) != -1)
                m_aOpenIfEnds.Add(i + descendants[static_cast<size_t>(object)]);
            break;
        }
        // Reached both ways: as a statement of its own after a flat IF, and below a nested IF,
        // where pre-order brings it after the statements of the THEN and before the computed end.
        case JCL_SYM_STAT_ELSE:
        {
            MarkConverted(object);
            const int chain = AddScopeStatement(object);
            if (chain != -1)
                ChainCall(chain, JavaRt(JRT_JCL_SET_STEP_ELSE_CONDITION));
            break;
        }
        case JCL_SYM_STAT_ENDIF:
        {
            MarkConverted(object);
            const int chain = AddScopeStatement(object);
            if (chain != -1)
                AddBoolArgument(ChainCall(chain, JavaRt(JRT_JCL_SET_STEP_CONDITION)), false);
            break;
        }
        case JCL_SYM_PREP_INCLUDE_IF:
            // Regions do not nest: a new marker first closes the region still open, so its block
            // lands beside the earlier one and not inside it.
            if (m_bRegion)
                CloseScope();
            AddIncludeIf(object);
            m_bRegion = true;
            break;
        case JCL_SYM_PREP_ENDINCL:
        case JCL_SYM_PREP_ENDEXCL:
            // An end mark closes a scope only when a region is open. Without this test, a lone end
            // mark inside an in-stream procedure would take the procedure's own scope off the
            // stack.
            if (m_bRegion)
                CloseScope();
            m_bRegion = false;
            break;
        case JCL_SYM_TEXT_COMMENT:
            // Held until the next scope statement takes it. A later comment replaces it, so of
            // several in a row the last one is used.
            m_pendingComment = object;
            break;
        default:
            break;
        }
    }
    // An IF that reaches to the last object has had no later position to close it, so the walk
    // ends with one past the list. This comes before the execute statement below, which must
    // follow the last call on the job builder.
    closeNestedIfs(m_aObjects.GetSize() + 1);
    if (m_bJob && !m_aScopeBlocks.IsEmpty())
    {
        COoModel& target = *GetTargetModel();
        // Goes into the bottom block, the body of the run method, whatever scope is still open. A
        // procedure gets no such statement: it hands out its builder through its getter.
        const int statement = target.CreateDefinition(m_aScopeBlocks[0], OO_SYM_STAT_EXPR);
        target.GetCommentView().AddEmptyLine(target, statement);
        const int execute = target.AddQualifiedCall(statement, kExecutor, JavaRt(JRT_JCL_EXECUTE), -1, OO_SYM_VARIABLE);
        target.AddQualifiedCall(AddArgumentNode(execute), kJobBuilder, JavaRt(JRT_JCL_BUILD), -1, OO_SYM_VARIABLE);
    }
    AddProgramImports();
}

std::vector<int> CVelderJclJavaCrJob::CountDescendants() const
{
    // Each object's count goes to its parent's before the parent's turn:
    // pre-order read backwards.
    const CLangModel& source = *GetSourceModel();
    // Indexed by object id, not by position in the list. The walk therefore adds the count of the
    // object to the position i.
    std::vector<int> counts(static_cast<size_t>(source.GetObjectCount()), 0);
    // For A with children B and C, and D below C, the list is A, B, C, D. Backwards, D adds 1 to
    // C, C adds 2 to A and B adds 1 to A, so A has 3.
    for (int i = m_aObjects.GetSize() - 1; i >= 0; --i)
    {
        const int object = m_aObjects[i];
        const int parent = source.GetParent(object);
        // The root has no parent to pass its count on to.
        if (parent >= 0 && parent < source.GetObjectCount())
            counts[static_cast<size_t>(parent)] += 1 + counts[static_cast<size_t>(object)];
    }
    return counts;
}

// Makes the class a Runnable with the executor as a private field, set by the constructor, and a
// run method that begins by creating the job builder. The body of run becomes the bottom scope,
// into which the walk writes the statements that follow.
void CVelderJclJavaCrJob::AddJobClass(int job)
{
    COoModel& target = *GetTargetModel();
    if (!m_aScopeBlocks.IsEmpty())
    {
        LogWarning("The second JOB statement at %s is not converted", LineOf(job).GetString());
        return;
    }
    target.AddImplements(m_class, "Runnable");
    const int members = target.CreateDefinition(m_class, OO_SYM_CODE_BLOCK);
    target.AddVariable(members, kExecutor, JavaRt(JRT_JCL_JOB_EXECUTOR), "private", -1);
    const int constructor = target.AddConstructor(m_class, OO_VAL_PUBLIC);
    target.AddParameter(constructor, kExecutor, JavaRt(JRT_JCL_JOB_EXECUTOR), -1);
    const int init = target.CreateDefinition(constructor, OO_SYM_CODE_BLOCK);
    const int assign = target.CreateDefinition(target.CreateDefinition(init, OO_SYM_STAT_EXPR), OO_SYM_EXPR_ASSIGN);
    // The constructor parameter has the same name as the field, so the field needs "this"; without
    // it the parameter would be assigned to itself.
    target.AddAccess(assign, "this", kExecutor, -1, OO_SYM_VARIABLE, OO_SYM_VARIABLE);
    AddVariableReference(assign, kExecutor);
    const int run = target.AddMethodById(members, CJclJavaConversionParm::RUN_METHOD, OO_VAL_VOID, OO_VAL_PUBLIC,
                                         OO_VAL_OVERRIDE, -1);
    const int body = target.CreateDefinition(run, OO_SYM_CODE_BLOCK);
    const int variable = target.AddVariable(body, kJobBuilder, JavaRt(JRT_JCL_JOB_BUILDER), "", -1);
    target.AddQualifiedCall(target.CreateDefinition(variable, OO_SYM_EXPR_INIT), kExecutor,
                            JavaRt(JRT_JCL_CREATE_JOB_BUILDER), -1, OO_SYM_VARIABLE);
    m_aScopeBlocks.Add(body);
    m_aScopeBuilders.Add(kJobBuilder);
    MarkConverted(job);
    // The scope was pushed just above, so the chain cannot be -1 and is used without a test.
    const int chain = AddScopeStatement(job);
    const int name = ChainCall(chain, JavaRt(JRT_JCL_NAME));
    AddStringArgument(name, m_pReader->LabelOf(job));
    AddStatementParameters(name, job);
}

void CVelderJclJavaCrJob::AddProcedureClass(int proc)
{
    // A catalogued procedure is called by its member's name.
    CStdString name = GetSourceModel()->GetSourceFileName();
    // Gives the same upper-case form that an in-stream procedure takes from its label, whatever
    // the case of the file name.
    name.MakeUpper();
    AddProcedureDefinition(m_class, name, proc);
}

// Serves both kinds of procedure: cls is the member's own class for a catalogued one and a nested
// class for an in-stream one. The builder is a field created in the constructor, and the
// constructor's body becomes the new scope, so creating the object is what defines the steps. proc
// is -1 when the member has no PROC statement.
void CVelderJclJavaCrJob::AddProcedureDefinition(int cls, const CStdString& name, int proc)
{
    COoModel& target = *GetTargetModel();
    ImportTargetClass(JavaRtQualifiedName(JRT_PKG_JCL_PROCEDURE) + ".*");
    CStdArray<CStdString> imports;
    GetParmList("importProc", imports);
    for (const CStdString& import : imports)
        ImportTargetClass(import);
    target.AddImplements(cls, JavaRt(JRT_JCL_PROCEDURE_FACTORY));
    const int members = target.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    target.AddVariable(members, kProcedureBuilder, JavaRt(JRT_JCL_PROCEDURE_BUILDER), "private", -1);
    const int constructor = target.AddConstructor(cls, OO_VAL_PUBLIC);
    target.AddParameter(constructor, kContext, JavaRt(JRT_JCL_JOB_CONTEXT), -1);
    const int body = target.CreateDefinition(constructor, OO_SYM_CODE_BLOCK);
    const int assign = target.CreateDefinition(target.CreateDefinition(body, OO_SYM_STAT_EXPR), OO_SYM_EXPR_ASSIGN);
    // No "this" is needed here, because the constructor's parameter is the context and does not
    // hide the field.
    AddVariableReference(assign, kProcedureBuilder);
    const int created = target.CreateDefinition(assign, OO_SYM_EXPR_NEW);
    target.CreateReference(created, JavaRt(JRT_JCL_PROCEDURE_BUILDER), OO_SYM_CLASS);
    // The order of these two calls is the order of the constructor's arguments: the context, then
    // the procedure's name.
    AddVariableReference(AddArgumentNode(created), kContext);
    AddStringArgument(created, name);
    const int getter =
        target.AddMethod(members, "getProcedureDefinitionBuilder", JavaRt(JRT_JCL_PROCEDURE_BUILDER), "public", "", -1);
    const int getterBody = target.CreateDefinition(getter, OO_SYM_CODE_BLOCK);
    AddVariableReference(target.CreateDefinition(getterBody, OO_SYM_STAT_RETURN), kProcedureBuilder);
    m_aScopeBlocks.Add(body);
    m_aScopeBuilders.Add(kProcedureBuilder);
    // There is no statement to mark or to read parameters from; the scope is already open for the
    // steps.
    if (proc == -1)
        return;
    MarkConverted(proc);
    // A PROC statement without parameters calls nothing: a statement of the
    // builder alone would be no Java statement.
    if (HasStatementParameters(proc))
        AddStatementParameters(AddScopeStatement(proc), proc);
}

void CVelderJclJavaCrJob::AddInStreamProcedure(int proc)
{
    COoModel& target = *GetTargetModel();
    CStdString name = m_pReader->LabelOf(proc);
    name.MakeUpper();
    const CJclJavaConversionParm* pParm = GetJclParm();
    const CStdString className = (pParm != nullptr ? pParm->GetClassName(name) : CStdString()) + PROCEDURE_CLASS_SUFFIX;
    if (name.IsEmpty() || m_nProcedureDepth != -1 || m_aScopeBlocks.IsEmpty())
    {
        LogWarning("The PROC statement at %s is not converted: %s", LineOf(proc).GetString(),
                   name.IsEmpty() ? "an in-stream procedure needs a name" : "it stands inside another procedure");
        MarkConverted(proc);
        return;
    }
    // Include regions end with the job's scope: the definition stands in it.
    while (m_aScopeBlocks.GetSize() > 1)
        CloseScope();
    // The loop above has closed the region. Were the flag left set, the region's end mark or the
    // next include marker would close the procedure's scope in its place.
    m_bRegion = false;
    // The defining call has to be written while the job's scope is still on top.
    // AddProcedureDefinition below pushes the procedure's scope, and from then on statements go
    // into the nested class.
    const int chain = AddScopeStatement(proc);
    AddClassLiteralArgument(ChainCall(chain, JavaRt(JRT_JCL_DEFINE_PROCEDURE)), className);
    const int jobMembers = target.FindChildBySymbol(m_class, OO_SYM_CODE_BLOCK);
    // Nested in the job's class and static, so that an instance can be created without one of the
    // job.
    const int cls = target.FindOrAddClass(jobMembers, className, OO_VAL_PUBLIC, OO_VAL_STATIC, -1);
    AddProcedureDefinition(cls, name, proc);
    // The number of scopes below the procedure's own. With the job's scope and the new one on the
    // stack the size is 2 and the depth 1, and EndInStreamProcedure cuts the stack back to that
    // one. Any value but -1 also says that a procedure is open.
    m_nProcedureDepth = m_aScopeBlocks.GetSize() - 1;
}

void CVelderJclJavaCrJob::EndInStreamProcedure(int pend)
{
    MarkConverted(pend);
    // A PEND with no procedure open is marked as converted and changes nothing else.
    if (m_nProcedureDepth == -1)
        return;
    // Takes off include regions left open inside the procedure together with its own scope: three
    // scopes at depth 1 go down to the job's alone. The flag is cleared below for the same reason.
    while (m_aScopeBlocks.GetSize() > m_nProcedureDepth)
    {
        m_aScopeBlocks.RemoveAt(m_aScopeBlocks.GetSize() - 1);
        m_aScopeBuilders.RemoveAt(m_aScopeBuilders.GetSize() - 1);
    }
    m_nProcedureDepth = -1;
    m_bRegion = false;
}

bool CVelderJclJavaCrJob::HasStatementParameters(int statement) const
{
    for (int child : GetSourceModel()->GetObjectConst(statement).GetSubObjects())
    {
        if (IsStatementParameter(Symbol(child)))
            return true;
    }
    return false;
}

// Keywords are chained at once, each as its own call, while positional parameters are collected
// and written as one call at the end, wherever they stood. Operands A and B around CLASS=C give
// the attribute call with CLASS and C, then the parameters call with "A,B". Returns the last call,
// or the chain as given when there is nothing to add.
int CVelderJclJavaCrJob::AddStatementParameters(int chain, int statement)
{
    const CLangModel& source = *GetSourceModel();
    CStdString positional;
    for (int child : source.GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = Symbol(child);
        if (symbol == JCL_SYM_PARM)
        {
            const CStdString keyword = m_pReader->KeywordOf(child);
            // COND gets a call of its own that takes the value alone; for other keywords the name
            // goes in as the first argument.
            const bool bCond = keyword.CompareNoCase("COND") == 0;
            chain = ChainCall(chain, JavaRt(bCond ? JRT_JCL_SKIP_CONDITION : JRT_JCL_ATTRIBUTE));
            if (!bCond)
                AddStringArgument(chain, keyword);
            AddStringArgument(chain, m_pReader->ValueSource(child));
        }
        else if (IsStatementParameter(symbol))
            positional += (positional.IsEmpty() ? "" : ",") + m_pReader->Source(child);
    }
    if (!positional.IsEmpty())
    {
        chain = ChainCall(chain, JavaRt(JRT_JCL_PARAMETERS));
        AddStringArgument(chain, positional);
    }
    return chain;
}

void CVelderJclJavaCrJob::AddIncludeIf(int marker)
{
    COoModel& target = *GetTargetModel();
    MarkConverted(marker);
    const int chain = AddScopeStatement(marker);
    // No block is pushed outside a scope, so the statements of the region are reported as standing
    // outside too.
    if (chain == -1)
        return;
    const int call = ChainCall(chain, JavaRt(JRT_JCL_INCLUDE_IF));
    AddStringArgument(call, ConditionText(marker));
    const int lambda = target.CreateDefinition(AddArgumentNode(call), OO_SYM_EXPR_LAMBDA);
    // One fixed name is enough: Java does not let a lambda parameter repeat the name of an
    // enclosing one, and regions never stand inside one another here.
    AddVariableReference(lambda, kIncludeBuilder);
    const int block = target.CreateDefinition(lambda, OO_SYM_CODE_BLOCK);
    // Left open on purpose: the statements that follow go into the lambda's block until the walk
    // meets the end mark, another marker or the end of the procedure.
    m_aScopeBlocks.Add(block);
    m_aScopeBuilders.Add(kIncludeBuilder);
}

CStdString CVelderJclJavaCrJob::ConditionText(int statement) const
{
    // As written; a condition made without tokens by its value.
    const int condition = GetSourceModel()->FindChildBySymbol(statement, JCL_SYM_CONDITION);
    const CStdString text = m_pReader->Source(condition);
    return text.IsEmpty() ? m_pReader->Value(condition) : text;
}

// Three sources are tried in order: the package recorded for the program, the default import for
// programs listed under "ProgramWithDefaultImport", and "cobolImport" for the rest. An empty
// result means that no package is known, and callers then write the plain name or leave the import
// out.
CStdString CVelderJclJavaCrJob::ProgramQualifiedName(const CStdString& program) const
{
    CStdString package;
    if (m_programPackages.GetValue(program, package))
        return package + "." + program;
    if (HasParmValue("ProgramWithDefaultImport", program))
    {
        CStdString lower = program;
        lower.MakeLower();
        // No dot is put after the setting, so it has to bring its own: "a.b." and PROG give
        // a.b.prog.PROG. For "cobolImport" below the dot is added.
        return GetParm("defaultImport") + lower + "." + program;
    }
    const CStdString cobolImport = GetParm("cobolImport");
    return cobolImport.IsEmpty() ? CStdString() : cobolImport + "." + program;
}

bool CVelderJclJavaCrJob::IsProgramOutsideTheWorkspace(const CStdString& program, const CStdString& package) const
{
    // "cobolImport" names the package of the programs the workspace does
    // not hold; without it no class of such a program exists.
    return package.IsEmpty() && GetParm("cobolImport").IsEmpty() && !HasParmValue("ProgramWithDefaultImport", program);
}

CStdString CVelderJclJavaCrJob::ProgramClassReference(const CStdString& program) const
{
    // A program of the job's own name (a job ACCTCALC running ACCTCALC):
    // its import would clash with the class's declaration.
    if (program != GetParm("ClassName"))
        return program;
    const CStdString qualified = ProgramQualifiedName(program);
    return qualified.IsEmpty() ? program : qualified;
}

void CVelderJclJavaCrJob::AddProgramImports()
{
    CStdArray<CStdString> programs;
    GetParmList("Programs", programs);
    const CStdString className = GetParm("ClassName");
    for (const CStdString& program : programs)
    {
        const CStdString qualified = ProgramQualifiedName(program);
        // A program with the name of the class gets no import, since ProgramClassReference writes
        // its qualified name in place. One without a known package has nothing to import.
        if (!qualified.IsEmpty() && program != className)
            ImportTargetClass(qualified);
    }
}
