// The standard job writer: the class, its segments and the builder chains
// of steps, data definitions, IF blocks, conditions and include regions;
// the Java it gives compiles against the stub of the runtime.
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/JclJavaConverter.h"
#include "conversion/jcl/JclJavaCrJob.h"
#include "languages/jcl/JclPreprocessor.h"
#include "tests/convert_jcl/JclConversionTestUtil.h"
#include "tests/jcl/JclTestUtil.h"

#include <filesystem>
#include <memory>
#include <regex>

namespace {

using namespace jclconv;

// Refactors the member as the converter does, runs the rule the standard
// converter registers and produces the Java below <dir>/java.
std::string Convert(CJclModel& source, const TempDir& dir, std::vector<std::string>* pFiles = nullptr)
{
    CJclJavaConversionParm parm;
    auto target = RefactorAndMakeTarget(source, dir, parm);
    CJclJavaConverter converter;
    converter.RegisterConversionRules();
    EXPECT_EQ(converter.GetConversionRuleCount(), 1);
    std::unique_ptr<CUvoConversionRule> writer(converter.GetConversionRule(0)->Clone());
    EXPECT_NE(dynamic_cast<CJclJavaCrJob*>(writer.get()), nullptr);
    EXPECT_TRUE(RunRule(*writer, parm, source, *target));
    return Produce(*target, dir, pFiles);
}

std::string Convert(const std::string& text, const TempDir& dir, std::vector<std::string>* pFiles = nullptr,
                    const std::string& name = "PAYJOB.jcl")
{
    auto source = BuildJcl(text, dir, name);
    return Convert(*source, dir, pFiles);
}

// The Java joined (Joined), a '+' of a concatenation followed by one blank
// however the producer wrapped its operands.
std::string Tight(const std::string& java)
{
    return std::regex_replace(Joined(java), std::regex("\\+ +"), "+ ");
}

// The pieces stand in the text in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (const std::string& piece : pieces)
    {
        const size_t found = text.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << "\n" << text;
        at = found == std::string::npos ? at : found + 1;
    }
}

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
                         "// ENDIF\n"
                         "//S5 EXEC PGM=P5\n"
                         "//SYSIN DD *\n"
                         "CARD 1\n"
                         "CARD 2\n"
                         "/*\n";

TEST(JclJavaCrJob, AJobBecomesOneStatementPerSegment)
{
    TempDir dir;
    CTestStore store;
    std::vector<std::string> files;
    const std::string java = Convert(kJob, dir, &files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string(), "Payjob.java");
    ExpectInOrder(java,
                  {"package job;", "import nl.hollowbrook.env.jcl.*;",
                   "import static nl.hollowbrook.env.jcl.JclJobBuilder.*;", "public class Payjob implements Runnable {",
                   "@Override", "public void run() {", "JclJobBuilder jobBuilder = new JclJobBuilder();"});
    // JOB, three steps and the IF block: five statements, in order; the
    // first of the comment lines before a step is the statement's comment.
    EXPECT_EQ(Count(java, "jobBuilder = jobBuilder"), 5) << java;
    EXPECT_EQ(java.find("SECOND"), std::string::npos) << java;
    ExpectInOrder(Tight(java),
                  {"jobBuilder = jobBuilder.job(\"PAYJOB\");",
                   // A PARM between apostrophes loses them.
                   "// FIRST COMMENT LINEjobBuilder = jobBuilder.exec(\"S1\", exec().program(\"IEFBR14\")"
                   ".parms(\"A,B\").dataDefinition(\"IN\", dd().dsn(\"PAY.IN\").status(Disposition.SHR)));",
                   // Without PGM= the step runs its first positional parameter.
                   "jobBuilder = jobBuilder.exec(\"S2\", exec().procedure(\"NIGHTLY\"));",
                   // A nested IF: its THEN and ELSE parts as statements of
                   // their own; two apostrophes stay; RECFM and LRECL inside
                   // DCB=; DISP with three values.
                   "jobBuilder = jobBuilder.doIf(\"\", buildIf().condition(and(le(rc(\"S1\"), 4), eq(rc(\"S2\"), 0)))"
                   ".thenDo(stats().exec(\"S3\", exec().program(\"P3\").parms(\"''\")"
                   ".dataDefinition(\"OUT\", dd().dsn(\"PAY.OUT(+1)\").recordLength(\"80\")"
                   ".recordFormat(RecordFormat.FB).status(Disposition.NEW).normal(Disposition.CATLG)"
                   ".abnormal(Disposition.DELETE)).dataDefinition(\"SYSOUT\", dd().sysout(\"*\"))))",
                   // DD DATA up to its own delimiter, which is no record.
                   ".elseDo(stats().exec(\"S4\", exec().program(\"P4\").dataDefinition(\"D\", "
                   "dd().data(\"LINE 1\\n\" + \"LINE \\\"2\\\"\\n\"))",
                   // RECFM beside DCB= is not read; an empty first DISP
                   // value gives no "status".
                   ".dataDefinition(\"X\", dd().normal(Disposition.KEEP))"
                   ".dataDefinition(\"Y\", dd().dummy().recordLength(\"133\")))));",
                   // Three records ending with "/*": two literals.
                   "jobBuilder = jobBuilder.exec(\"S5\", exec().program(\"P5\").dataDefinition(\"SYSIN\", "
                   "dd().data(\"CARD 1\\n\" + \"CARD 2\\n\")));"});
    EXPECT_EQ(java.find("@@"), std::string::npos) << java;
    EXPECT_EQ(StubCompileErrors(dir), "");
    EXPECT_TRUE(Messages(store).empty());
}

TEST(JclJavaCrJob, FlatIfAndIncludeRegionsKeepTheirStatementsInOneSegment)
{
    TempDir dir;
    auto source = BuildJcl("//J JOB 1\n// IF (RC < 4) THEN\n//S1 EXEC PGM=A\n// ELSE\n//S2 EXEC PGM=B\n// ENDIF\n"
                           "//S3 EXEC PGM=C\n//S4 EXEC PGM=D\n",
                           dir);
    const int root = source->GetRoot();
    // Root: name, JOB, IF, S1, ELSE, S2, ENDIF, S3, S4. An include region
    // around S1 leaves the IF flat; a second region holds S4.
    const auto region = [&](int position) {
        const int include = source->CreateDefinition(root, JCL_SYM_PREP_INCLUDE_IF, -1, position);
        source->CreateValue(include, "( SYS = PROD )", JCL_SYM_CONDITION);
        return include;
    };
    region(3);
    source->CreateDefinition(root, JCL_SYM_PREP_ENDINCL, -1, 5);
    region(10);
    source->CreateDefinition(root, JCL_SYM_PREP_ENDINCL, -1, -1);
    std::vector<std::string> files;
    const std::string joined = Joined(Convert(*source, dir, &files));
    EXPECT_EQ(Count(joined, "jobBuilder = jobBuilder"), 4) << joined;
    // The flat IF's statements up to its "endIf"; its ELSE adds nothing.
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.doIf(\"\", lt(rc(), 4)).includeIf(\"SYS = PROD\")"
                          ".exec(\"S1\", exec().program(\"A\")).endInclude().exec(\"S2\", exec().program(\"B\"))"
                          ".endIf();"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.exec(\"S3\", exec().program(\"C\"));"), std::string::npos);
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.includeIf(\"SYS = PROD\").exec(\"S4\", exec().program(\"D\"))"
                          ".endInclude();"),
              std::string::npos)
        << joined;
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// Conditions the builder expresses become its calls; one it cannot (NOT)
// is passed as its text, with a warning. The steps of an in-stream
// procedure are no steps of the job, and a SET statement is not converted:
// each a warning at its line.
TEST(JclJavaCrJob, ConditionsInStreamProceduresAndSetStatements)
{
    TempDir dir;
    CTestStore store;
    std::vector<std::string> files;
    const std::string joined = Joined(
        Convert("//J JOB 1\n// SET HLQ=PROD\n// IF (S1.RC GT 8 | S2.ABEND = TRUE) THEN\n//S3 EXEC PGM=A\n"
                "// ENDIF\n// IF (\xAC(S1.RC = 0)) THEN\n//S4 EXEC PGM=B\n// ENDIF\n"
                "//P PROC\n//S5 EXEC PGM=C\n// PEND\n//S6 EXEC P\n// IF (ABEND OR RC > 4) THEN\n//S7 EXEC PGM=D\n"
                "// ENDIF\n",
                dir, &files));
    EXPECT_NE(joined.find("condition(or(gt(rc(\"S1\"), 8), eq(\"S2.ABEND\", \"TRUE\")))"), std::string::npos) << joined;
    // A term joined alone is its text.
    EXPECT_NE(joined.find("condition(or(\"ABEND\", gt(rc(), 4)))"), std::string::npos) << joined;
    EXPECT_NE(joined.find("condition(\"(\xC2\xAC(S1.RC = 0))\")"), std::string::npos) << joined;
    EXPECT_EQ(joined.find("S5"), std::string::npos) << joined;
    EXPECT_NE(joined.find("jobBuilder = jobBuilder.exec(\"S6\", exec().procedure(\"P\"));"), std::string::npos)
        << joined;
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("job: The in-stream procedure 'P' at line 9 is not converted"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("job: The SET statement at line 2 (HLQ=PROD) is not converted"), std::string::npos)
        << messages[1];
    EXPECT_NE(messages[2].find("job: The condition '(\xAC(S1.RC = 0))' at line 6 is no condition of the job builder"),
              std::string::npos)
        << messages[2];
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// DD DATA keeps every record up to its delimiter, "//" and "/*" records
// included; what the grammar made of a "//" record is no statement of the
// job. DD * ends at a statement.
TEST(JclJavaCrJob, DdDataKeepsItsStatementRecordsAsData)
{
    TempDir dir;
    const std::string member =
        "//J JOB 1\n//S1 EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=$$\n//X DD DUMMY\n"
        "/* NOT THE END\n//S9 EXEC PGM=NOTASTEP\n$$\n//SYSUT2 DD *,DLM=@@\nA\n//SYSUT3 DD DUMMY\n";
    std::string message;
    auto source = BuildNormalisedJcl(member, dir, "PAYJOB.jcl", &message);
    ASSERT_EQ(message, "");
    std::vector<std::string> files;
    const std::string joined = Tight(Convert(*source, dir, &files));
    EXPECT_NE(
        joined.find("jobBuilder = jobBuilder.exec(\"S1\", exec().program(\"IEBGENER\").dataDefinition(\"SYSUT1\", "
                    "dd().data(\"//X DD DUMMY\\n\" + \"/* NOT THE END\\n\" + \"//S9 EXEC PGM=NOTASTEP\\n\"))"
                    ".dataDefinition(\"SYSUT2\", dd().data(\"A\\n\")).dataDefinition(\"SYSUT3\", dd().dummy()));"),
        std::string::npos)
        << joined;
    EXPECT_EQ(Count(joined, "jobBuilder = jobBuilder"), 2) << joined;
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// A job handed to the internal reader through DD DATA keeps every record
// of its data as written: its JOB and EXEC records, a record whose
// operands read like a comment field, records that look continued and a
// last one that ends in a comma; the delimiter and the statement after it
// stay where they are.
TEST(JclJavaCrJob, AJobForTheInternalReaderKeepsItsRecordsAsWritten)
{
    TempDir dir;
    const std::string member = "//SUBMIT JOB 1\n//SUB EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=@@\n"
                               "//INNER JOB (ACCT),'INNER',CLASS=A\n//STEP1 EXEC PGM=IEFBR14\n// OUTPUT RECORD \"Q\"\n"
                               "//A DD DSN=X,\n//  DISP=SHR\n//DD1 DD DSN=A.B,\n@@\n//SYSUT2 DD SYSOUT=(*,INTRDR)\n";
    std::string message;
    auto source = BuildNormalisedJcl(member, dir, "SUBMIT.jcl", &message);
    ASSERT_EQ(message, "");
    std::vector<std::string> files;
    const std::string joined = Tight(Convert(*source, dir, &files));
    EXPECT_NE(joined.find("exec().program(\"IEBGENER\").dataDefinition(\"SYSUT1\", dd().data("
                          "\"//INNER JOB (ACCT),'INNER',CLASS=A\\n\" + \"//STEP1 EXEC PGM=IEFBR14\\n\" + "
                          "\"// OUTPUT RECORD \\\"Q\\\"\\n\" + \"//A DD DSN=X,\\n\" + \"//  DISP=SHR\\n\" + "
                          "\"//DD1 DD DSN=A.B,\\n\")).dataDefinition(\"SYSUT2\", dd().sysout(\"(*,INTRDR)\")));"),
              std::string::npos)
        << joined;
    EXPECT_EQ(Count(joined, "jobBuilder = jobBuilder"), 2) << joined;
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// A job as written: two apostrophes inside a string stand for one and stay
// as written in the JOB card, a PARM, a DSN and a SET value, and a PARM
// continued from column 16 of the next line (after blanks, as a procedure
// library writes it) holds the blanks up to column 71 and from column 16.
TEST(JclJavaCrJob, DoubledApostrophesAndContinuedStringsStayAsWritten)
{
    TempDir dir;
    std::string message;
    auto source = BuildNormalisedJcl(kQuotedJob, dir, "BADQ6.jcl", &message);
    ASSERT_EQ(message, "");
    CTestStore store;
    std::vector<std::string> files;
    const std::string joined = Tight(Convert(*source, dir, &files));
    ASSERT_EQ(files.size(), 1u) << joined;
    ExpectInOrder(joined, {"jobBuilder = jobBuilder.job(\"BADQ6\");",
                           "jobBuilder = jobBuilder.exec(\"S1\", exec().program(\"IEFBR14\").parms(\"A''B\")"
                           ".dataDefinition(\"IN\", dd().dsn(\"'O''BRIEN.DATA'\").status(Disposition.SHR)));",
                           "jobBuilder = jobBuilder.exec(\"LKED\", exec().program(\"HEWL\").parms(\"" +
                               QuotedJobLkedParm() + "\"));"});
    // The SET statement is named as written.
    EXPECT_EQ(Messages(store), std::vector<std::string>{"job: The SET statement at line 2 (NAME='IT''S') is not "
                                                        "converted: its symbols stay in the names that use them "
                                                        "(BADQ6)"});
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// The sample's JCL members (its jobs, its cataloged procedure and its
// include), each normalised by the JCL preprocessor and modelled as the
// model job models it, become classes of the standard writer that compile.
TEST(JclJavaCrJob, TheSamplesMembersCompile)
{
    TempDir dir;
    const std::filesystem::path portfolio = std::filesystem::path(MIGRIX_SAMPLES_DIR) / "portfolio";
    int members = 0;
    for (const char* folder : {"1.3 - JCL Jobs", "1.3.1 - JCL Procedures", "1.3.2 - JCL Includes"})
    {
        for (const auto& entry : std::filesystem::directory_iterator(portfolio / folder))
        {
            SCOPED_TRACE(entry.path().string());
            const std::string name = entry.path().filename().string();
            jcl_test::PreRun<CJclPreprocessor> pre;
            ASSERT_TRUE(pre.Run(ReadText(entry.path().string()), name)) << pre.Message();
            auto source = BuildJcl(pre.Normalised(), dir, name);
            Convert(*source, dir);
            ++members;
        }
    }
    int classes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "java"))
        classes += entry.path().extension() == ".java" ? 1 : 0;
    EXPECT_EQ(members, 5);
    EXPECT_EQ(classes, 5);
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// A job whose class name is a type of the runtime (a job INCLUDE, the
// runtime's annotation Include) gets "_Job" appended, and compiles.
TEST(JclJavaCrJob, AJobClassTakesNoNameOfARuntimeType)
{
    TempDir dir;
    std::vector<std::string> files;
    const std::string java = Convert("//INCL JOB 1\n//S1 EXEC PGM=A\n", dir, &files, "INCLUDE.jcl");
    ASSERT_EQ(files.size(), 1u) << java;
    EXPECT_EQ(std::filesystem::path(files[0]).stem().string(), "Include_Job");
    EXPECT_NE(java.find("public class Include_Job "), std::string::npos) << java;
    EXPECT_EQ(StubCompileErrors(dir), "");
}

} // namespace
