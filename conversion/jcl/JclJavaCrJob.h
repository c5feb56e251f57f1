// CJclJavaCrJob: the job writer of the standard JCL-to-Java converter (rule
// "job"); the client edition registers its own instead
// (VelderJclJavaCrJob.h).
//
// It runs after the refactoring (IF blocks nested, DD statements under
// their EXEC) and writes one class per JCL member into the target model,
// reading the refactored source model: a public class named after the
// member's file in the parameter's job package ("job" without a base
// package), which imports the runtime package "nl.hollowbrook.env.jcl.*"
// and, static, the builder calls of JclJobBuilder, and whose method "run"
// rebuilds the job through the runtime's fluent builder. The class
// implements Runnable, whose "run" it is:
//
//   JclJobBuilder jobBuilder = new JclJobBuilder();
//   jobBuilder = jobBuilder
//      .job("PAYJOB");
//   jobBuilder = jobBuilder
//      .exec("S1", exec().program("IEFBR14").parms("A,B")
//         .dataDefinition("IN", dd().dsn("A.B").status(Disposition.SHR)));
//
// The member's statements are cut into segments, one assignment each: a
// segment starts at a JOB statement, a step, an IF and an include region
// (at the comment before it, of which the first line becomes the
// statement's comment) and runs up to the next start. Statements of a flat
// IF (one the refactoring left as it was) stay in its segment up to its
// "endIf"; its ELSE adds nothing. A step gives "exec" with the step name and
// an inner chain of "exec()" with "program" (PGM=) or "procedure" (its first
// positional parameter), "parms" (PARM=, without the apostrophes around a
// value of three characters or more) and its data definitions; a DD gives
// "dataDefinition" with "dsn", "sysout", "dummy", "recordLength" (as text),
// "recordFormat" (LRECL and RECFM inside DCB= when the DD has one),
// "status"/"normal"/"abnormal" (DISP=) and "data" (its in-stream records,
// each with a line end, joined by '+'); a nested IF gives "doIf" with
// "buildIf().condition(...).thenDo(stats()...).elseDo(stats()...)".
//
// Conditions are read from their text (CJclCondition): "rc" of a step (or
// of the job, RC alone), an integer for a number, a string for any other
// term, joined by the calls of JclConditionOperators.def. A condition the
// builder cannot express (NOT, a term without its operator) is passed as
// its text and reported as a warning.
//
// Not converted, each a warning at its line: the steps of an in-stream
// procedure (PROC ... PEND inside a job: this writer defines no
// procedures, so they are left out rather than run as the job's own), and
// SET statements.
#pragma once

#include "conversion/jcl/JclJavaConversionRule.h"

class CJclCondition;

class CJclJavaCrJob : public CJclJavaConversionRule
{
public:
    static constexpr const char* NAME = "job";
    // The variable of the run method that holds the builder.
    static constexpr const char* BUILDER_VARIABLE = "jobBuilder";
    // The class name of a member whose file name gives none.
    static constexpr const char* DEFAULT_CLASS_NAME = "Job";

    // One statement of the run method: a start among the root's
    // sub-objects and how many of them it covers.
    struct SSegment
    {
        int iStart = -1;
        int nCount = 0;
    };

    CJclJavaCrJob() : CJclJavaConversionRule(NAME) {}
    CJclJavaCrJob(const CJclJavaCrJob& other) = default;
    CJclJavaCrJob& operator=(const CJclJavaCrJob& other) = default;
    ~CJclJavaCrJob() override;

    CUvoConversionRule* Clone() const override;
    // Builds the class; true.
    bool Convert() override;

    // The segments of the root's sub-objects (see above); during Convert.
    void SplitSegments(CStdArray<SSegment>& segments);

    // The class name of the member: the file name through the class-name
    // rule of the parameter.
    CStdString GetMemberClassName() const;

private:
    // The package, the imports, the class and its run method; the run
    // method's code block.
    int AddClassFrame(const CStdString& className);
    void AddSegmentStatement(int block, const SSegment& segment);
    int AddStatementCall(int chain, int object);
    int AddChildCalls(int chain, int object);
    int AddExec(int chain, int stepOrExec);
    // The call of a DD statement on the chain, named by the chain's
    // builder: the job's or a step's.
    int AddDataDefinition(int chain, int dd, EJavaRt call);
    // The records, each with its line end, as one string: literals joined
    // by '+'.
    void AddData(int dataCall, const CStdArray<CStdString>& records);
    int AddIf(int chain, int statement);
    // The IF's condition as an argument of the call.
    void AddConditionArgument(int call, int statement);
    void AddCondition(int argument, const CJclCondition& condition, int node);
    void AddTerm(int argument, const CStdString& term);
    // The statements of the root that lie inside an in-stream procedure.
    void MarkInStreamProcedures(CStdArray<bool>& skipped);

    // Per sub-object of the root: it lies in an in-stream procedure.
    CStdArray<bool> m_abSkipped;
};
