// The standard job writer: the class, its segments and the builder chains
// of steps, data definitions, IF blocks and include regions; the Java it
// gives passes javac's parse stage.
#include "JclConversionTestUtil.h"

#include "languages/jcl/conversion/JclJavaConversionParm.h"
#include "languages/jcl/conversion/JclJavaCrJob.h"
#include "languages/jcl/conversion/JclJavaRefactor.h"
#include "tests/java/JavaToolTestUtil.h"

namespace {

using namespace jclconv;

// Refactors the member, runs the writer and produces the Java.
std::string Convert(CJclModel& source, const TempDir& dir, std::vector<std::string>* pFiles = nullptr)
{
    // The refactoring rules need a target to run against, but this one is replaced before the
    // writer runs, so nothing a rule leaves in it can reach the produced Java. Their effect has to
    // come through the source model.
    auto target = MakeTarget(source, dir);
    CJclJavaConversionParm parm;
    CUvoTinyWrapperRule<JCL_REFACTOR_CARD_DATA, CJclJavaRefactorCardData> cards(new CJclJavaRefactorCardData());
    CUvoTinyWrapperRule<JCL_REFACTOR_DATA_DEFINITIONS, CJclJavaRefactorDataDefinitions> dds(
        new CJclJavaRefactorDataDefinitions());
    CUvoTinyWrapperRule<JCL_REFACTOR_HIERARCHY, CJclJavaRefactorHierarchy> hierarchy(new CJclJavaRefactorHierarchy());
    // The casts give the three wrapper types one common pointer type, without which the braced
    // list has no element type to deduce. The list order is the run order: card data, data
    // definitions, then hierarchy. A failed rule is recorded with EXPECT because ASSERT can't be
    // used in a function that returns a value.
    for (CUvoConversionRule* pRule : {static_cast<CUvoConversionRule*>(&cards), static_cast<CUvoConversionRule*>(&dds),
                                      static_cast<CUvoConversionRule*>(&hierarchy)})
        EXPECT_TRUE(RunRule(*pRule, parm, source, *target));
    // The copy is made from the refactored source.
    target = MakeTarget(source, dir);
    CJclJavaCrJob writer;
    EXPECT_TRUE(RunRule(writer, parm, source, *target));
    return Produce(*target, dir, pFiles);
}

std::string Convert(const std::string& text, const TempDir& dir, std::vector<std::string>* pFiles = nullptr)
{
    // The built model is owned here and stays alive through the whole conversion; the other
    // overload only borrows it, which lets a test edit a model before handing it over.
    auto source = BuildJcl(text, dir);
    return Convert(*source, dir, pFiles);
}

// One job packs many cases: two comment lines before S1, an EXEC without PGM= (S2), a quoted and
// an empty PARM, an IF with an ELSE, in-stream data ended by its own delimiter @@, and record
// attributes given inside DCB, beside it and without it.
const char* const kJob = "//PAYJOB JOB (A),'X',CLASS=A\n"
                         "//* FIRST COMMENT LINE\n"
                         "//* SECOND\n"
                         "//S1 EXEC PGM=IEFBR14,PARM='A,B'\n"
                         "//IN DD DSN=PAY.IN,DISP=SHR\n"
                         "//S2 EXEC NIGHTLY\n"
                         "// IF (S1.RC <= 4 AND S2.RC = 0) THEN\n"
                         "//S3 EXEC PGM=P3,PARM=''\n"
                         "//OUT DD DSN=PAY.OUT(+1),DISP=(NEW,CATLG,DELETE),DCB=(RECFM=FB,LRECL=80)\n"
                         "//SYSOUT DD SYSOUT=*\n"
                         "// ELSE\n"
                         "//S4 EXEC PGM=P4\n"
                         "//D DD DATA,DLM=@@\n"
                         "LINE 1\n"
                         "LINE \"2\"\n"
                         "@@\n"
                         "//X DD DISP=(,KEEP),RECFM=VB,DCB=BLKSIZE=0\n"
                         "//Y DD DUMMY,LRECL=133\n"
                         "// ENDIF\n";

TEST(JclJavaCrJob, AJobBecomesOneStatementPerSegment)
{
    TempDir dir;
    CTestStore store;
    std::vector<std::string> files;
    const std::string java = Convert(kJob, dir, &files);
    // This must stop the test on failure, since files[0] is read next.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("/java/job/Payjob.java"), std::string::npos) << files[0];
    EXPECT_NE(java.find("package job;"), std::string::npos) << java;
    EXPECT_NE(java.find("import nl.hollowbrook.env.jcl.*;"), std::string::npos);
    EXPECT_NE(java.find("public class Payjob"), std::string::npos);
    EXPECT_NE(java.find("@Override"), std::string::npos);
    EXPECT_NE(java.find("JclJobBuilder jobBuilder = new JclJobBuilder();"), std::string::npos);
    // JOB, two steps and the IF block: four statements, in order; the first
    // comment line before a step is the statement's comment.
    EXPECT_EQ(Count(java, "jobBuilder = jobBuilder"), 4) << java;
    // The writer breaks its chains over several lines. The joined text drops those breaks, so a
    // chain can be searched as one string; it is also why the comment text below runs straight
    // into "jobBuilder".
    const std::string joined = Joined(java);
    const size_t job = joined.find(".job(\"PAYJOB\")");
    const size_t s1 =
        joined.find("// FIRST COMMENT LINEjobBuilder = jobBuilder.exec(\"S1\", exec().program(\"IEFBR14\")"
                    ".parms(\"A,B\").dataDefinition(\"IN\", dd().dsn(\"PAY.IN\")"
                    ".status(Disposition.SHR)));");
    const size_t s2 = joined.find(".exec(\"S2\", exec().procedure(\"NIGHTLY\"))");
    // The IF has no name, hence the empty first argument. "S1.RC <= 4 AND S2.RC = 0" nests as
    // and(le(...), eq(...)). The empty PARM keeps its quotes as "''", while 'A,B' above loses
    // them. Record length comes before record format, although the card gives RECFM first.
    const size_t block = joined.find(".doIf(\"\", buildIf().condition(and(le(rc(\"S1\"), 4), eq(rc(\"S2\"), 0)))"
                                     ".thenDo(stats().exec(\"S3\", exec().program(\"P3\").parms(\"''\")"
                                     ".dataDefinition(\"OUT\", dd().dsn(\"PAY.OUT(+1)\")"
                                     ".recordLength(\"80\").recordFormat(RecordFormat.FB)"
                                     ".status(Disposition.NEW).normal(Disposition.CATLG)"
                                     ".abnormal(Disposition.DELETE))");
    // Each position needs its own check: npos is the largest size_t, so a missing IF block would
    // still satisfy "s2 < block" in the order test that follows.
    for (size_t at : {job, s1, s2, block})
        EXPECT_NE(at, std::string::npos) << joined;
    EXPECT_TRUE(job < s1 && s1 < s2 && s2 < block) << joined;
    EXPECT_EQ(java.find("SECOND"), std::string::npos);
    // The ELSE part; the delimiter line is no data; RECFM beside a DCB is not
    // read, an empty first DISP value gives no "status".
    EXPECT_NE(joined.find(".elseDo(stats().exec(\"S4\", exec().program(\"P4\")"
                          ".dataDefinition(\"D\", dd().data(\"LINE 1\\n\" +"),
              std::string::npos)
        << joined;
    // The search restarts after the plus sign of the Java string concatenation. X has
    // DCB=BLKSIZE=0, so its RECFM=VB leaves no call, whereas Y has no DCB and its LRECL=133
    // becomes the record length.
    EXPECT_NE(joined.find("\"LINE \\\"2\\\"\\n\")).dataDefinition(\"X\", dd().normal(Disposition.KEEP))"
                          ".dataDefinition(\"Y\", dd().dummy().recordLength(\"133\"))"),
              std::string::npos)
        << joined;
    // Only syntax is checked here, so the imported builder classes need not be available.
    EXPECT_EQ(javatest::ParseErrors(files, dir.Path()), "");
    EXPECT_TRUE(Messages(store).empty());
}

TEST(JclJavaCrJob, FlatIfAndIncludeRegionsKeepTheirStatementsInOneSegment)
{
    TempDir dir;
    auto source = BuildJcl("//J JOB 1\n// IF (RC < 4) THEN\n//S1 EXEC PGM=A\n// ENDIF\n//S2 EXEC PGM=B\n"
                           "//S3 EXEC PGM=C\n",
                           dir);
    const int root = source->GetRoot();
    // Root: name, JOB, IF, S1, ENDIF, S2, S3. An include region around S1
    // leaves the IF flat; a second region holds S3.
    const auto region = [&](int position) {
        const int include = source->CreateDefinition(root, JCL_SYM_PREP_INCLUDE_IF, -1, position);
        // The outer parentheses and the blanks inside them are not carried over: the Java expected
        // below has "SYS = PROD".
        source->CreateValue(include, "( SYS = PROD )", JCL_SYM_CONDITION);
        return include;
    };
    // Positions count from 0 and shift with each insertion. The region start goes in at 3, pushing
    // S1 to 4 and ENDIF to 5; the end goes in at 5, between those two. S3 has then moved from 6 to
    // 8, where the second region starts, and -1 appends its end after S3.
    region(3);
    source->CreateDefinition(root, JCL_SYM_PREP_ENDINCL, -1, 5);
    region(8);
    source->CreateDefinition(root, JCL_SYM_PREP_ENDINCL, -1, -1);
    std::vector<std::string> files;
    const std::string joined = Joined(Convert(*source, dir, &files));
    // The four are JOB, the whole IF with its include region, S2, and the region around S3.
    EXPECT_EQ(Count(joined, "jobBuilder = jobBuilder"), 4) << joined;
    // A flat IF is closed by endIf() in the same chain instead of nesting its steps in
    // buildIf().thenDo(...). An RC without a step name becomes rc() without an argument.
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.doIf(\"\", lt(rc(), 4)).includeIf(\"SYS = PROD\")"
                          ".exec(\"S1\", exec().program(\"A\")).endInclude().endIf();"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.exec(\"S2\", exec().program(\"B\"));"), std::string::npos);
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.includeIf(\"SYS = PROD\").exec(\"S3\", exec().program(\"C\"))"
                          ".endInclude();"),
              std::string::npos)
        << joined;
    EXPECT_EQ(javatest::ParseErrors(files, dir.Path()), "");
}

TEST(JclJavaCrJob, ConditionsBecomeBuilderCallsOrTheirTextWithAWarning)
{
    TempDir dir;
    CTestStore store;
    std::vector<std::string> files;
    const std::string joined =
        Joined(Convert("//J JOB 1\n// IF (S1.RC GT 8 | S2.ABEND = TRUE) THEN\n//S3 EXEC PGM=A\n// ENDIF\n"
                       "// IF (\xAC(S1.RC = 0)) THEN\n//S4 EXEC PGM=B\n// ENDIF\n"
                       "//P PROC\n//S5 EXEC PGM=C\n// PEND\n",
                       dir, &files));
    // Only the RC operand becomes an rc() call with a number; S2.ABEND and TRUE are passed as
    // strings.
    EXPECT_NE(joined.find("condition(or(gt(rc(\"S1\"), 8), eq(\"S2.ABEND\", \"TRUE\")))"), std::string::npos) << joined;
    // The not sign goes in as the single byte AC and comes out in the Java as its two-byte UTF-8
    // form C2 AC. The message checked below still holds the single byte.
    EXPECT_NE(joined.find("condition(\"(\xC2\xAC(S1.RC = 0))\")"), std::string::npos) << joined;
    // The in-stream procedure's step is no step of the job.
    EXPECT_EQ(joined.find("S5"), std::string::npos) << joined;
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("job: The in-stream procedure 'P' at line 8"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("job: The condition '(\xAC(S1.RC = 0))' at line 5 is no condition of the job builder"),
              std::string::npos)
        << messages[1];
    EXPECT_EQ(javatest::ParseErrors(files, dir.Path()), "");
}

} // namespace
