// CVelderJclJavaCrJob: the client edition's job writer of the JCL
// conversion (rule "job"), which the client's JCL converter registers in
// place of the standard writer (JclJavaCrJob.h); written against the JCL
// runtime library.
//
// A job member becomes a class that implements Runnable: it is given a
// JclJobExecutor, builds the job in "run" through the JclJobBuilder the
// executor hands out, and gives the built job back to the executor. A
// catalogued procedure (a member whose first JOB or PROC statement is a
// PROC, or a member of the procedure library whose first statement other
// than SET and INCLUDE is a step, its optional PROC statement left out)
// becomes a
// ProcedureDefinitionFactory that fills a ProcedureDefinitionBuilder in
// its constructor; its class is named after
// the member with "_Proc" appended (REPORT gives Report_Proc), so that a job
// and a procedure of one member name never share a class. Every step, data
// definition, condition and include region becomes one statement of chained
// builder calls in the scope it stands in:
//
//   jobBuilder.step("S1").program(Iefbr14.class).parameter("PARM", "A,B")
//      .dataDefinition("IN").dsn("PAY.IN").status(Disposition.SHR);
//   jobBuilder.includeIf("&ENV = PROD", builderIf -> { builderIf... });
//
// A procedure registers under the name the jobs call it by: a catalogued
// one under its member's name (in capitals, as a step's EXEC writes it),
// an in-stream one under its PROC statement's name. An in-stream procedure
// (PROC ... PEND inside a job) is a class of its own nested in the job's
// (public static, named after the procedure with "_Proc" appended), built
// as a catalogued one is; the job defines it before its steps
// (jobBuilder.defineProcedure(Sorttxn_Proc.class)), so that its steps run
// only where a step of the job calls it.
//
// The writer walks every object of the refactored member in pre-order and
// keeps its own stack of scopes (job, procedure, include region); objects
// it has written are marked unused so that the walk passes them over. An IF
// that the refactoring nested (its ENDIF gone) has its condition switched
// off after its last statement, as a flat IF has at its ENDIF. A SET
// statement is not converted (a warning at its line).
//
// Settings come from "JclParms.txt" (JclParms.h: the project's file in the
// base folder of the member's include tree over the one shipped in the
// configuration tables folder): "package" (the classes lie in "<package>.job";
// without one, or with one that is no Java package name, in the
// parameter's job package), "import", "importProc", "cobolImport",
// "defaultImport", "ProgramWithDefaultImport" and "mustHaveSysin" (lists
// separated by ';'). The class of a program a step runs is named by the
// COBOL conversion's rule; a program of the workspace (the step's program
// is linked to its model) is imported from the package the COBOL
// conversion writes its class to, any other from "cobolImport", or from
// "defaultImport" and its lower-case name for the programs under
// "ProgramWithDefaultImport"; a procedure a step calls by its name is not
// imported. A program of the job class's own name is named by its
// qualified name, not imported. A program the workspace does not hold,
// the runtime does not bring and "cobolImport" does not place (an
// assembler, a system program) has no class: it is named as written,
// program("ASMA90"), with a warning at its step's line. A job whose class name is a type of the
// runtime gets "_Job" appended (INCLUDE gives Include_Job). The writer's table starts from that file alone for every
// member, so that what one class imports does not depend on the members
// converted before it.
//
// In-stream data becomes "card" arguments, record by record as written
// (CJclJavaConversionRule::CollectInStreamRecords: DD DATA keeps its "//"
// and "/*" records up to its delimiter; what the grammar made of such
// records is no statement of the job); the cards of FTP, e-mail and
// SCRMP001 steps are written to card files below "4.1 - Cards/cards/<class>"
// in that base folder, named from the step and DD name reduced to
// identifier characters (FTP__SEND_SYSIN, then FTP__SEND_SYSIN_1, ...). A
// card file that cannot be written is an error that names it.
#pragma once

#include "base/StdPropValueTable.h"
#include "conversion/jcl/JclJavaConversionRule.h"

#include <vector>

class CVelderJclJavaCrJob : public CJclJavaConversionRule
{
public:
    static constexpr const char* NAME = "job";
    static constexpr const char* CARDS_FOLDER = "4.1 - Cards";
    static constexpr const char* CARDS_SUBFOLDER = "cards";
    // What the class name of a procedure member ends with.
    static constexpr const char* PROCEDURE_CLASS_SUFFIX = "_Proc";

    CVelderJclJavaCrJob() : CJclJavaConversionRule(NAME) {}
    CVelderJclJavaCrJob(const CVelderJclJavaCrJob& other) = default;
    CVelderJclJavaCrJob& operator=(const CVelderJclJavaCrJob& other) = default;
    ~CVelderJclJavaCrJob() override;

    CUvoConversionRule* Clone() const override;
    // Reads the settings, adds the class and converts the statements; true.
    bool Convert() override;

    // ---- the parameter table (keys without case; lists separated by ';') ----
    void AddParm(const CStdString& key, const CStdString& value);
    CStdString GetParm(const CStdString& key) const;
    void GetParmList(const CStdString& key, CStdArray<CStdString>& items) const;
    bool HasParmValue(const CStdString& key, const CStdString& value) const;
    void SetParm(const CStdString& key, const CStdString& value);

    // The package of the classes: "<package>.job" when "package" is a Java
    // package name, else the parameter's job package.
    CStdString GetClassPackage() const;
    // The name of a card file: prefix, step, '_' and DD name with every
    // character that cannot stand in an identifier made '_'; from the
    // second file of a stem on, '_' and a counter follow.
    CStdString NextCardFileName(const CStdString& prefix);
    // The card folder of the class.
    CStdPath GetCardFolder() const;

private:
    void ReadParms();
    void AddClassSkeleton();
    // The member is a catalogued procedure: a PROC statement comes before
    // any JOB statement, or IsProcedureWithoutProc.
    bool IsProcedureMember() const;
    // The member's first JOB or PROC statement; -1 when it has neither.
    int FirstJobOrProc() const;
    // A member of the procedure library without JOB and PROC statements
    // whose first statement other than SET and INCLUDE is a step: a
    // catalogued procedure that leaves its (optional) PROC statement out.
    bool IsProcedureWithoutProc() const;
    void ConvertStatements();
    void AddJobClass(int job);
    // The class of a catalogued procedure; proc: its PROC statement, -1
    // for none.
    void AddProcedureClass(int proc);
    // The members of a procedure class registered under the name; the
    // procedure scope is opened on its constructor's body.
    void AddProcedureDefinition(int cls, const CStdString& name, int proc);
    // An in-stream procedure: its class nested in the job's, defined by the
    // job; its statements go to that class up to its PEND.
    void AddInStreamProcedure(int proc);
    void EndInStreamProcedure(int pend);
    int AddStatementParameters(int chain, int statement);
    bool HasStatementParameters(int statement) const;
    void AddIncludeIf(int marker);
    CStdString ConditionText(int statement) const;
    void AddProgramImports();
    // The program class's name with its package (ProgramWithDefaultImport,
    // the workspace's, "cobolImport"); empty when none is known.
    CStdString ProgramQualifiedName(const CStdString& program) const;
    // A step's program the workspace does not hold (no package of its
    // class), the runtime does not bring and "cobolImport" does not place:
    // no class of it exists.
    bool IsProgramOutsideTheWorkspace(const CStdString& program, const CStdString& package) const;
    // How a step writes its program's class: by its simple name, which the
    // class imports, or qualified when it is the job class's own name.
    CStdString ProgramClassReference(const CStdString& program) const;
    // A new statement of the innermost scope; its chain start. -1, with a
    // warning naming the statement, when no scope is open.
    int AddScopeStatement(int sourceObject);
    void CloseScope();
    void MarkConverted(int object);
    bool IsConverted(int object) const;
    // Steps (iExec, iDd: positions in the object list).
    void AddStep(int iExec);
    void AddStepStatements(int iExec, int chain);
    bool HasSysinDd(int iExec) const;
    void ClassifyProgram(int iExec);
    // Each returns the new end of the chain.
    int AddDataDefinition(int chain, int iDd);
    int AddCards(int chain, int iDd, const CStdArray<CStdString>& lines);
    // The DD's cards: its in-stream records, the data and the include
    // markers after them; false when it has none.
    bool CollectCardLines(int iDd, CStdArray<CStdString>& lines);
    bool HasDataAhead(int i) const;
    CStdString WriteCardFile(const CStdString& content, const char* prefix);
    int Symbol(int object) const;
    // The number of objects below each object of m_aObjects, by id.
    std::vector<int> CountDescendants() const;

    CStdArray<int> m_aObjects;              // the objects below the root, pre-order
    CStdArray<int> m_aScopeBlocks;          // code block of each open scope, innermost last
    CStdArray<CStdString> m_aScopeBuilders; // builder name of each open scope
    // Nested IF blocks still open: the IF and the position of its last object.
    CStdArray<int> m_aOpenIfEnds;
    // An include region is open in the walk over the statements.
    bool m_bRegion = false;
    // The scopes open below an in-stream procedure's (-1: none is open).
    int m_nProcedureDepth = -1;
    int m_pendingComment = -1;
    int m_class = -1;
    bool m_bJob = false;
    CStdPropValueTable m_parms;
    // The package of each program class the steps run that is a program of
    // the workspace, by class name.
    CStdPropValueTable m_programPackages;
};
