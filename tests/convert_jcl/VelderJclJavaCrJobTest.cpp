// The JCL job writer: job and procedure classes, steps, data
// definitions, conditions, include regions, settings from "JclParms.txt"
// and card files. The Java passes javac's parse stage.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/jcl/JclJavaConversionParm.h"
#include "conversion/jcl/VelderJclJavaCrJob.h"
#include "conversion/jcl/JclParms.h"
#include "languages/java/JavaText.h"
#include "languages/jcl/JclPreprocessor.h"
#include "tests/convert_jcl/JclConversionTestUtil.h"
#include "tests/java/JavaToolTestUtil.h"
#include "tests/jcl/JclTestUtil.h"

#include <filesystem>
#include <regex>
#include <set>

namespace {

using namespace jclconv;

// Refactors the member as the converter does and runs the writer on it,
// with the procedure library given.
std::string Convert(CJclModel& source, const TempDir& dir, CVelderJclJavaCrJob& writer,
                    std::vector<std::string>* pFiles = nullptr, const CStdPath& procedureLibrary = CStdPath())
{
    CJclJavaConversionParm parm;
    parm.SetProcedureLibrary(procedureLibrary);
    auto target = RefactorAndMakeTarget(source, dir, parm);
    EXPECT_TRUE(RunRule(writer, parm, source, *target));
    std::filesystem::remove_all(dir / "java");
    return Produce(*target, dir, pFiles);
}

std::string Convert(const std::string& text, const TempDir& dir, std::vector<std::string>* pFiles = nullptr,
                    const std::string& name = "PAY-ROLL.jcl")
{
    auto source = BuildJcl(text, dir, name);
    CVelderJclJavaCrJob writer;
    return Convert(*source, dir, writer, pFiles);
}

void WriteParms(const TempDir& dir, const std::string& text)
{
    std::ofstream(dir.File(CJclParms::FILE_NAME)) << text;
}

void ExpectParses(const std::vector<std::string>& files, const TempDir& dir)
{
    ASSERT_FALSE(files.empty());
    if (javatest::HaveJdk())
    {
        EXPECT_EQ(javatest::ParseErrors(files, dir.Path()), "");
    }
}

const char* const kParms = "package = com.example.pay\n"
                           "import=nl.hollowbrook.jcl.*\n"
                           "cobolImport = com.example.pay\n"
                           "mustHaveSysin = IKJEFT01;Sort\n"
                           "ProgramWithDefaultImport = Iefbr14\n"
                           "defaultImport = nl.hollowbrook.utility.\n"
                           "no equals sign here\n";

// The programs the steps run are the project's: "cobolImport" places
// their classes.
const char* const kProjectPrograms = "cobolImport = com.example.pay\n";

const char* const kJob = "//PAYROLL JOB (A),'X',CLASS=A,COND=(4,LT)\n"
                         "//* FIRST COMMENT LINE\n"
                         "//* LAST COMMENT LINE\n"
                         "//S1 EXEC PGM=IEFBR14,PARM='A,B',REGION=4M,COND=(0,NE)\n"
                         "//JOBLIB DD DSN=LOAD.LIB,DISP=SHR\n"
                         "//  DD DSN=LOAD.LIB2,DISP=SHR\n"
                         "//IN DD DSN=PAY.IN,DISP=SHR\n"
                         "//  DD DSN=PAY.IN2,DISP=SHR\n"
                         "//OUT DD DSN=PAY.OUT,DISP=(NEW,CATLG,DELETE),DCB=(RECFM=FB,LRECL=80)\n"
                         "//X DD DISP=(,KEEP),LRECL=&LR,OUTLIM=5000\n"
                         "//D DD DUMMY\n"
                         "//S2 EXEC PGM=IKJEFT01,PARM=''\n"
                         "//S3 EXEC NIGHTLY\n"
                         "//S4 EXEC DSNUPROC\n"
                         "//S5 EXEC PGM=SORT\n"
                         "//SYSIN DD *\n"
                         "LINE \"1\"\n"
                         "  RUN PROGRAM(ACCTRPT) PLAN(P) -\n"
                         "C:\\DIR\n"
                         "/*\n";

TEST(VelderJclJavaCrJob, AJobBecomesARunnableClassOfBuilderStatements)
{
    TempDir dir;
    WriteParms(dir, kParms);
    std::vector<std::string> files;
    const std::string java = Convert(kJob, dir, &files);
    const std::string joined = Joined(java);
    ASSERT_EQ(files.size(), 1u) << java;
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string(), "PayRoll.java");
    const std::vector<std::string> expected = {
        "package com.example.pay.job;",
        "import nl.hollowbrook.jcl.*;",
        "import nl.hollowbrook.utility.iefbr14.Iefbr14;",
        "import com.example.pay.Ikjeft01;",
        "import com.example.pay.Sort;",
        "public class PayRoll implements Runnable {",
        "public PayRoll(JclJobExecutor jclJobExecutor) {",
        "this.jclJobExecutor = jclJobExecutor;",
        "private JclJobExecutor jclJobExecutor;",
        "JclJobBuilder jobBuilder = jclJobExecutor.createJobBuilder();",
        "jobBuilder.name(\"PAYROLL\").attribute(\"CLASS\", \"A\").skipCondition(\"(4,LT)\")"
        ".parameters(\"(A),'X'\");",
        // The last of the comment lines before the step.
        "// LAST COMMENT LINE",
        "jobBuilder.step(\"S1\").program(Iefbr14.class).skipCondition(\"(0,NE)\").parameter(\"PARM\", \"A,B\")"
        ".parameter(\"REGION\", \"4M\").dataDefinition(\"IN\").dsn(\"PAY.IN\").status(Disposition.SHR)"
        ".dsn(\"PAY.IN2\").status(Disposition.SHR).dataDefinition(\"OUT\").dsn(\"PAY.OUT\").recordLength(80)"
        ".recordFormat(RecordFormat.FB).status(Disposition.NEW).normal(Disposition.CATLG)"
        ".abnormal(Disposition.DELETE).dataDefinition(\"X\").outlim(5000).recordLength(\"&LR\")"
        ".normal(Disposition.KEEP).dataDefinition(\"D\").dummy();",
        // Two apostrophes stay; a program under mustHaveSysin gets its SYSIN.
        "jobBuilder.step(\"S2\").program(Ikjeft01.class).parameter(\"PARM\", \"''\").dataDefinition(\"SYSIN\");",
        "jobBuilder.step(\"S3\").callProcedure(\"NIGHTLY\");",
        "jobBuilder.step(\"S4\").program(Dsnuproc.class);",
        "jobBuilder.step(\"S5\").program(Sort.class).dataDefinition(\"SYSIN\").card(\"LINE \\\"1\\\"\", "
        "\"  RUN PROGRAM(ACCTRPT) PLAN(P) -\", \"C:\\\\DIR\");",
        "jclJobExecutor.execute(jobBuilder.build());",
    };
    size_t at = 0;
    for (const std::string& piece : expected)
    {
        const size_t found = joined.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << "\n" << java;
        at = found == std::string::npos ? at : found;
    }
    // A procedure is called by its name: no class of it is imported.
    EXPECT_EQ(Count(joined, "Nightly"), 0) << java;
    EXPECT_EQ(Count(joined, "JOBLIB"), 0);
    EXPECT_EQ(Count(joined, "LOAD.LIB"), 0);
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, NestedIfsEndTheirConditionAfterTheirLastStep)
{
    TempDir dir;
    std::vector<std::string> files;
    const std::string joined =
        Joined(Convert("//J JOB 1\n// IF (S0.RC = 0) THEN\n//S1 EXEC PGM=A\n// IF (S1.RC = 0) THEN\n"
                       "//S2 EXEC PGM=B\n// ENDIF\n// ELSE\n//S3 EXEC PGM=C\n// ENDIF\n//S4 EXEC PGM=D\n",
                       dir, &files));
    const char* const order[] = {
        "jobBuilder.setStepCondition(\"(S0.RC = 0)\");",
        "jobBuilder.step(\"S1\")",
        "jobBuilder.setStepCondition(\"(S1.RC = 0)\");",
        "jobBuilder.step(\"S2\")",
        "jobBuilder.setStepCondition(false);",
        "jobBuilder.setStepElseCondition();",
        "jobBuilder.step(\"S3\")",
        "jobBuilder.setStepCondition(false);",
        "jobBuilder.step(\"S4\")",
    };
    size_t at = 0;
    for (const char* piece : order)
    {
        const size_t found = joined.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << joined;
        at = found + 1;
    }
    EXPECT_EQ(Count(joined, "setStepCondition(false)"), 2) << joined;
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, AProcedureBecomesAProcedureDefinitionFactory)
{
    TempDir dir;
    WriteParms(dir, kProjectPrograms);
    std::vector<std::string> files;
    const std::string joined =
        Joined(Convert("//ACCTPROC PROC HLQ=PROD\n//S1 EXEC PGM=ACCTUPDT\n//IN DD DSN=&HLQ..IN,DISP=SHR\n"
                       "// PEND\n",
                       dir, &files, "ACCTPROC.jcl"));
    for (const char* piece :
         {"public class Acctproc_Proc implements ProcedureDefinitionFactory {",
          "private ProcedureDefinitionBuilder procedureDefinitionBuilder;",
          "public Acctproc_Proc(JclJobContext jclJobContext) {",
          // Registered under the name the jobs call it by: its member's.
          "procedureDefinitionBuilder = new ProcedureDefinitionBuilder(jclJobContext, "
          "\"ACCTPROC\");",
          "procedureDefinitionBuilder.attribute(\"HLQ\", \"PROD\");",
          "procedureDefinitionBuilder.step(\"S1\").program(Acctupdt.class)"
          ".dataDefinition(\"IN\").dsn(\"&HLQ..IN\")",
          "public ProcedureDefinitionBuilder getProcedureDefinitionBuilder() {", "return procedureDefinitionBuilder;"})
        EXPECT_NE(joined.find(piece), std::string::npos) << piece << "\n" << joined;
    // No settings file: the parameter's package.
    EXPECT_NE(joined.find("package job;"), std::string::npos) << joined;
    EXPECT_EQ(Count(joined, "execute("), 0);
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, IncludeRegionsInAStepBecomeLambdas)
{
    TempDir dir;
    WriteParms(dir, kProjectPrograms);
    auto source = BuildJcl("//J JOB 1\n//S1 EXEC PGM=A\n//IN DD DSN=A.IN,DISP=SHR\n//OUT DD DSN=A.OUT\n"
                           "//S2 EXEC PGM=B\n",
                           dir);
    // The region holds the DD IN of step S1; OUT follows its end.
    const int exec = source->GetSymbolTable().GetUsers(JCL_SYM_STAT_EXEC)[0];
    const int holder = source->GetSymbolId(source->GetParent(exec)) == JCL_SYM_STEP ? source->GetParent(exec) : -1;
    const int parent = holder != -1 ? holder : source->GetRoot();
    const int dd = source->GetSymbolTable().GetUsers(JCL_SYM_STAT_DD)[0];
    const int include =
        source->CreateDefinition(parent, JCL_SYM_PREP_INCLUDE_IF, -1, source->GetObjectConst(parent).FindSubObject(dd));
    source->CreateValue(include, "( SYS = PROD )", JCL_SYM_CONDITION);
    source->CreateDefinition(parent, JCL_SYM_PREP_ENDINCL, -1, source->GetObjectConst(parent).FindSubObject(dd) + 1);
    CVelderJclJavaCrJob writer;
    std::vector<std::string> files;
    const std::string joined = Joined(Convert(*source, dir, writer, &files));
    // The DD after the region goes on with the step's chain.
    EXPECT_NE(joined.find("jobBuilder.step(\"S1\").program(A.class).dataDefinition(\"OUT\").dsn(\"A.OUT\");"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find("jobBuilder.includeIf(\"( SYS = PROD )\", builderIf -> { "
                          "builderIf.dataDefinition(\"IN\").dsn(\"A.IN\").status(Disposition.SHR); });"),
              std::string::npos)
        << joined;
    // The next step stands in the job's scope again.
    EXPECT_NE(joined.find("});jobBuilder.step(\"S2\")"), std::string::npos) << joined;
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, FtpAndMailCardsGoToCardFilesNamedFromTheStep)
{
    TempDir dir;
    WriteParms(dir, kParms);
    const std::string joined =
        Joined(Convert("//J JOB 1\n//SEND EXEC PGM=FTP\n//SYSIN DD *\nput \"a\" b\n/*\n//SYSIN DD *\nquit\n/*\n"
                       "//MAIL EXEC PGM=IEBGENER\n//SYSUT1 DD *\nTo: \"x\"\n/*\n//SYSUT2 DD SYSOUT=(A,SMTPD)\n"
                       "//SEND.X EXEC PGM=FTP\n//A.B DD *\nbye\n/*\n",
                       dir, nullptr, "FTPJOB.jcl"));
    EXPECT_NE(joined.find(".dataDefinition(\"SYSIN\").card(\"FTP__SEND_SYSIN\").dataDefinition(\"SYSIN\")"
                          ".card(\"FTP__SEND_SYSIN_1\");"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find(".dataDefinition(\"SYSUT1\").card(\"MAIL_SYSUT1\")"), std::string::npos) << joined;
    const std::filesystem::path cards = dir / "4.1 - Cards" / "cards" / "Ftpjob";
    EXPECT_EQ(ReadText((cards / "FTP__SEND_SYSIN").string()), "put \"a\" b");
    EXPECT_EQ(ReadText((cards / "FTP__SEND_SYSIN_1").string()), "quit");
    // Mail cards keep their string-literal form.
    EXPECT_EQ(ReadText((cards / "MAIL_SYSUT1").string()), "\"To: \\\"x\\\"\"");
    // Names are made of identifier characters only.
    for (const auto& entry : std::filesystem::directory_iterator(cards))
    {
        for (char ch : entry.path().filename().string())
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << entry.path();
    }
}

TEST(VelderJclJavaCrJob, ACardFileThatCannotBeWrittenIsAnErrorNamingIt)
{
    TempDir dir;
    WriteParms(dir, kProjectPrograms);
    // A file where the card folder should be.
    std::ofstream(dir.File("4.1 - Cards")) << "x";
    CTestStore store;
    const std::string joined =
        Joined(Convert("//J JOB 1\n//SEND EXEC PGM=FTP\n//SYSIN DD *\nput a\n/*\n", dir, nullptr, "FTPJOB.jcl"));
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 1u) << joined;
    EXPECT_NE(messages[0].find("FTP__SEND_SYSIN"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("cannot be written"), std::string::npos) << messages[0];
}

TEST(VelderJclJavaCrJob, EveryMemberStartsFromTheSettingsAlone)
{
    TempDir dir;
    WriteParms(dir, "package = com.example.pay\ncobolImport = com.example.pay\n");
    CVelderJclJavaCrJob writer;
    auto first = BuildJcl("//J1 JOB 1\n//SEND EXEC PGM=FTP\n//SYSIN DD *\nput a\n/*\n", dir, "ONE.jcl");
    Convert(*first, dir, writer);
    auto second =
        BuildJcl("//J2 JOB 1\n//SEND EXEC PGM=FTP\n//SYSIN DD *\nput a\n/*\n//S2 EXEC PGM=B\n", dir, "TWO.jcl");
    const std::string joined = Joined(Convert(*second, dir, writer));
    EXPECT_EQ(writer.GetParm("Programs").Str(), "Ftp;B");
    EXPECT_NE(joined.find(".card(\"FTP__SEND_SYSIN\")"), std::string::npos) << joined;
    EXPECT_EQ(Count(joined, "import com.example.pay."), 2) << joined;
}

TEST(VelderJclJavaCrJob, APackageThatIsNoJavaNameGivesTheParametersPackage)
{
    TempDir dir;
    WriteParms(dir, "package = com.example-1.pay\ncobolImport = com.example.pay\n");
    CTestStore store;
    std::vector<std::string> files;
    const std::string joined = Joined(Convert("//J JOB 1\n//S1 EXEC PGM=A\n", dir, &files));
    EXPECT_NE(joined.find("package job;"), std::string::npos) << joined;
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("com.example-1.pay"), std::string::npos) << messages[0];
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, ParameterListsHoldEachValueOnce)
{
    CVelderJclJavaCrJob writer;
    writer.AddParm(" Programs ", " A ");
    writer.AddParm("programs", "b");
    writer.AddParm("PROGRAMS", "a");
    EXPECT_EQ(writer.GetParm("Programs").Str(), "A;b");
    EXPECT_TRUE(writer.HasParmValue("programs", "B"));
    EXPECT_FALSE(writer.HasParmValue("programs", "C"));
    writer.SetParm("CurrentStep", "S1 ");
    EXPECT_EQ(writer.GetParm(" currentstep").Str(), "S1");
    EXPECT_EQ(writer.GetParm("absent").Str(), "");
}

TEST(VelderJclJavaCrJob, UnixFileKeywordsLoseTheirApostrophes)
{
    TempDir dir;
    std::vector<std::string> files;
    const std::string joined =
        Joined(Convert("//J JOB 1\n//S1 EXEC PGM=A\n//U DD PATH='/u/app/in.txt',PATHOPTS=(ORDONLY),"
                       "PATHDISP=(KEEP,DELETE),PATHMODE=SIRUSR,FILEDATA=TEXT,UNIT=SYSDA\n//P DD SYSOUT=A\n",
                       dir, &files));
    EXPECT_NE(joined.find(".dataDefinition(\"U\").unit(\"SYSDA\").path(\"/u/app/in.txt\")"
                          ".pathDisp(\"(KEEP,DELETE)\").pathMode(\"SIRUSR\").pathOpts(\"(ORDONLY)\")"
                          ".fileData(\"TEXT\").dataDefinition(\"P\").sysout(\"A\");"),
              std::string::npos)
        << joined;
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, AFlatIfSwitchesItsConditionOffAtItsEndif)
{
    TempDir dir;
    auto source = BuildJcl("//J JOB 1\n// IF (RC < 4) THEN\n//S1 EXEC PGM=A\n// ELSE\n//S2 EXEC PGM=B\n// ENDIF\n"
                           "//S3 EXEC PGM=C\n",
                           dir);
    // An include region that holds the ELSE keeps the IF flat.
    const int root = source->GetRoot();
    const int els = source->GetSymbolTable().GetUsers(JCL_SYM_STAT_ELSE)[0];
    const int at = source->GetObjectConst(root).FindSubObject(els);
    ASSERT_GE(at, 0);
    const int include = source->CreateDefinition(root, JCL_SYM_PREP_INCLUDE_IF, -1, at);
    source->CreateValue(include, "( SYS = PROD )", JCL_SYM_CONDITION);
    source->CreateDefinition(root, JCL_SYM_PREP_ENDINCL, -1, at + 2);
    CVelderJclJavaCrJob writer;
    std::vector<std::string> files;
    const std::string joined = Joined(Convert(*source, dir, writer, &files));
    const char* const order[] = {
        "jobBuilder.setStepCondition(\"(RC < 4)\");",
        "jobBuilder.step(\"S1\")",
        "jobBuilder.includeIf(\"( SYS = PROD )\", builderIf -> { builderIf.setStepElseCondition(); });",
        "jobBuilder.step(\"S2\")",
        "jobBuilder.setStepCondition(false);",
        "jobBuilder.step(\"S3\")",
    };
    size_t from = 0;
    for (const char* piece : order)
    {
        const size_t found = joined.find(piece, from);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << joined;
        from = found + 1;
    }
    EXPECT_EQ(Count(joined, "setStepCondition(false)"), 1) << joined;
    ExpectParses(files, dir);
}

TEST(VelderJclJavaCrJob, AMemberWithoutJobOrProcedureGivesAnEmptyClassAndAWarning)
{
    TempDir dir;
    CTestStore store;
    std::vector<std::string> files;
    const std::string joined =
        Joined(Convert("//S1 EXEC PGM=A\n//IN DD DSN=A.IN,DISP=SHR\n", dir, &files, "INCMEM.jcl"));
    EXPECT_NE(joined.find("public class Incmem {}"), std::string::npos) << joined;
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 1u) << joined;
    EXPECT_NE(messages[0].find("outside a job or procedure"), std::string::npos) << messages[0];
    ExpectParses(files, dir);
}

// In-stream data reaches the cards record by record as written: columns
// beyond 72 and a mark in column 72 are data, blanks at a record's end stay,
// and DD DATA ends at its own delimiter, before which "/*" is data.
TEST(VelderJclJavaCrJob, InStreamRecordsReachTheCardsAsWritten)
{
    TempDir dir;
    const std::string sortRecord = std::string(" SORT FIELDS=(1,10,CH,A)").append(47, ' ') + "X00000010";
    const std::vector<std::string> sysin = {sortRecord, "  OPTION EQUALS   "};
    const std::vector<std::string> sysut1 = {"/* NOT THE END", "LINE \"2\" // OUT"};
    std::string member = "//J JOB 1\n//S1 EXEC PGM=SORT\n//SYSIN DD *\n";
    for (const std::string& record : sysin)
        member += record + "\n";
    member += "/*\n//S2 EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=@@\n";
    for (const std::string& record : sysut1)
        member += record + "\n";
    member += "@@ END OF DATA\n//SYSUT2 DD SYSOUT=*\n";
    std::string message;
    std::vector<std::string> files;
    auto source = BuildNormalisedJcl(member, dir, "PAYJOB.jcl", &message);
    ASSERT_EQ(message, "");
    CVelderJclJavaCrJob writer;
    const std::string joined = Joined(Convert(*source, dir, writer, &files));
    const auto cards = [](const std::vector<std::string>& records) {
        std::string text = ".card(";
        for (size_t i = 0; i < records.size(); ++i)
            text += (i > 0 ? ", " : "") + JavaStringLiteral(CStdString(records[i].c_str())).Str();
        return text + ")";
    };
    EXPECT_NE(joined.find(".dataDefinition(\"SYSIN\")" + cards(sysin) + ";"), std::string::npos) << joined;
    EXPECT_NE(joined.find(".dataDefinition(\"SYSUT1\")" + cards(sysut1) + ".dataDefinition(\"SYSUT2\")"),
              std::string::npos)
        << joined;
    EXPECT_EQ(joined.find("@@"), std::string::npos) << joined;
    ExpectParses(files, dir);
}

// A procedure statement without parameters writes no statement of its own.
TEST(VelderJclJavaCrJob, AProcedureWithoutParametersWritesNoEmptyStatement)
{
    for (const char* text : {"//P1 PROC\n//S1 EXEC PGM=A\n// PEND\n", "//P1 PROC\n"})
    {
        SCOPED_TRACE(text);
        TempDir dir;
        std::vector<std::string> files;
        const std::string java = Convert(text, dir, &files, "P1.jcl");
        EXPECT_FALSE(std::regex_search(java, std::regex("\\n *procedureDefinitionBuilder;"))) << java;
        EXPECT_NE(java.find("implements ProcedureDefinitionFactory"), std::string::npos) << java;
        ExpectParses(files, dir);
    }
}

// A job and a procedure of one member name, each in its library, become
// two classes of distinct names.
TEST(VelderJclJavaCrJob, AJobAndAProcedureOfOneNameGetDistinctClasses)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "jobs");
    std::filesystem::create_directories(dir / "procs");
    std::set<std::string> names;
    for (const auto& [text, file] : {std::pair{"//REPORT JOB 1\n//S1 EXEC REPORT\n", "jobs/REPORT.jcl"},
                                     {"//REPORT PROC\n//S1 EXEC PGM=RPT\n// PEND\n", "procs/REPORT.prc"}})
    {
        auto source = BuildJcl(text, dir, file);
        CVelderJclJavaCrJob writer;
        std::vector<std::string> files;
        Convert(*source, dir, writer, &files);
        ASSERT_EQ(files.size(), 1u);
        names.insert(std::filesystem::path(files[0]).filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Report.java", "Report_Proc.java"}));
}

// A DISP or RECFM value the runtime has a constant for is that constant;
// any other (a symbolic parameter, an unknown word) is passed as text.
TEST(VelderJclJavaCrJob, DispositionsAndRecordFormatsOutsideTheRuntimesConstantsAreText)
{
    TempDir dir;
    std::vector<std::string> files;
    const std::string joined =
        Joined(Convert("//J JOB 1\n//S1 EXEC PGM=A\n//D DD DSN=A.B,DISP=(SHR,&DS,XKEEP),RECFM=FBX\n"
                       "//E DD DSN=A.C,DISP=OLD,RECFM=VB\n",
                       dir, &files));
    EXPECT_NE(joined.find(".dataDefinition(\"D\").dsn(\"A.B\").recordFormat(\"FBX\").status(Disposition.SHR)"
                          ".normal(\"&DS\").abnormal(\"XKEEP\").dataDefinition(\"E\").dsn(\"A.C\")"
                          ".recordFormat(RecordFormat.VB).status(Disposition.OLD);"),
              std::string::npos)
        << joined;
    ExpectParses(files, dir);
}

// A step's program class is named by the COBOL conversion's rule, so the
// job refers to the class the program becomes: a name that begins with a
// digit gets "c" in front.
TEST(VelderJclJavaCrJob, AStepsProgramClassIsNamedAsTheCobolConversionNamesIt)
{
    CCblJavaConversionParm cobol;
    for (const char* program : {"1PGM", "ACCT#1", "PAY$2", "FOR"})
    {
        SCOPED_TRACE(program);
        TempDir dir;
        WriteParms(dir, kProjectPrograms);
        std::vector<std::string> files;
        const std::string joined =
            Joined(Convert(std::string("//J JOB 1\n//S1 EXEC PGM=") + program + "\n", dir, &files));
        EXPECT_NE(joined.find(".program(" + cobol.GetClassName(program).Str() + ".class)"), std::string::npos)
            << joined;
        ExpectParses(files, dir);
    }
    EXPECT_EQ(cobol.GetClassName("1PGM").Str(), "C1pgm");
}

} // namespace

namespace {

// The names the job's steps call and the names its procedures register
// under, in the produced Java.
std::set<std::string> Matches(const std::string& java, const char* pattern)
{
    std::set<std::string> names;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(java.begin(), java.end(), re); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}
std::set<std::string> CalledProcedures(const std::string& java)
{
    return Matches(java, "callProcedure\\(\"([^\"]*)\"\\)");
}
std::set<std::string> RegisteredProcedures(const std::string& java)
{
    return Matches(java, "new ProcedureDefinitionBuilder\\(jclJobContext, \"([^\"]*)\"\\)");
}

// An in-stream procedure is a class of its own, nested in the job's, which
// the job defines before its steps: its steps are no steps of the job, and
// the job's call of it names the procedure it registers.
TEST(VelderJclJavaCrJob, AnInStreamProcedureIsAProcedureTheJobDefines)
{
    TempDir dir;
    WriteParms(dir, "package = com.example.pay\nProgramWithDefaultImport = Sort;Iefbr14\n"
                    "defaultImport = nl.hollowbrook.utility.\n");
    std::vector<std::string> files;
    const std::string java = Convert("//NIGHT JOB 1\n"
                                     "//* SORT THE DAY'S TRANSACTIONS\n"
                                     "//SORTTXN PROC SORTIN=DAILY\n"
                                     "//SORT EXEC PGM=SORT\n"
                                     "//SORTIN DD DSN=&SORTIN,DISP=SHR\n"
                                     "//SYSIN DD *\n"
                                     " SORT FIELDS=(1,10,CH,A)\n"
                                     "/*\n"
                                     "// PEND\n"
                                     "//STEP010 EXEC SORTTXN\n"
                                     "//STEP020 EXEC PGM=IEFBR14\n",
                                     dir, &files, "NIGHT.jcl");
    const std::string joined = Joined(java);
    ASSERT_EQ(files.size(), 1u) << java;
    // The body of "run", up to its last statement.
    const size_t runAt = joined.find("public void run() {");
    ASSERT_NE(runAt, std::string::npos) << java;
    const std::string run = joined.substr(runAt, joined.find("jclJobExecutor.execute(", runAt) - runAt);
    // The job defines its procedure, then runs its own steps only.
    EXPECT_NE(run.find("// SORT THE DAY'S TRANSACTIONSjobBuilder.defineProcedure(Sorttxn_Proc.class);"
                       "jobBuilder.step(\"STEP010\").callProcedure(\"SORTTXN\");jobBuilder.step(\"STEP020\")"),
              std::string::npos)
        << java;
    EXPECT_EQ(run.find("SORT\""), std::string::npos) << run;
    EXPECT_EQ(run.find("SORTIN"), std::string::npos) << run;
    // The procedure's class, registered under its PROC name.
    for (const char* piece :
         {"public static class Sorttxn_Proc implements ProcedureDefinitionFactory {",
          "public Sorttxn_Proc(JclJobContext jclJobContext) {",
          "procedureDefinitionBuilder = new ProcedureDefinitionBuilder(jclJobContext, \"SORTTXN\");",
          "procedureDefinitionBuilder.attribute(\"SORTIN\", \"DAILY\");",
          "procedureDefinitionBuilder.step(\"SORT\").program(Sort.class).dataDefinition(\"SORTIN\")"
          ".dsn(\"&SORTIN\").status(Disposition.SHR).dataDefinition(\"SYSIN\")"
          ".card(\" SORT FIELDS=(1,10,CH,A)\");",
          "public ProcedureDefinitionBuilder getProcedureDefinitionBuilder() {"})
        EXPECT_NE(joined.find(piece), std::string::npos) << piece << "\n" << java;
    EXPECT_EQ(CalledProcedures(java), RegisteredProcedures(java));
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// A procedure registers under the name the jobs call it by: a catalogued
// one under its member's name (whatever its PROC statement says, and in
// capitals however its file is named), an in-stream one under its PROC
// name.
TEST(VelderJclJavaCrJob, AJobsCallAndItsProceduresRegistrationAgree)
{
    TempDir dir;
    std::string java;
    for (const auto& [text, file] :
         {std::pair{"//PAYJOB JOB 1\n//LOCAL PROC\n//S1 EXEC PGM=IEFBR14\n// PEND\n//S1 EXEC ACCTPROC\n"
                    "//S2 EXEC PROC=NIGHTLY\n//S3 EXEC LOCAL\n",
                    "PAYJOB.jcl"},
          {"//SOMENAME PROC HLQ=PROD\n//S1 EXEC PGM=IEFBR14\n// PEND\n", "acctproc.prc"},
          {"//NIGHTLY PROC\n//S1 EXEC PGM=IEFBR14\n// PEND\n", "NIGHTLY.prc"}})
    {
        auto source = BuildJcl(text, dir, file);
        CVelderJclJavaCrJob writer;
        java += Convert(*source, dir, writer);
    }
    EXPECT_EQ(CalledProcedures(java), (std::set<std::string>{"ACCTPROC", "LOCAL", "NIGHTLY"})) << java;
    EXPECT_EQ(RegisteredProcedures(java), CalledProcedures(java)) << java;
}

// A member of the procedure library whose first statement is a step is a
// catalogued procedure that leaves its (optional) PROC statement out: a
// procedure class registered under the member's name, which a job's call
// names, with its steps. The same member outside the library stays a
// member without job or procedure.
TEST(VelderJclJavaCrJob, AProcedureMemberWithoutAProcStatementIsAProcedure)
{
    TempDir dir;
    WriteParms(dir, "ProgramWithDefaultImport = Iefbr14\ndefaultImport = nl.hollowbrook.utility.\n");
    std::filesystem::create_directories(dir / "procs");
    std::filesystem::create_directories(dir / "jobs");
    const CStdPath library(dir.File("procs"), true);
    const std::string member = "//* CLEAN UP\n//CLEAN EXEC PGM=IEFBR14\n//OLD DD DSN=A.OLD,DISP=(MOD,DELETE)\n";
    CTestStore store;
    std::vector<std::string> files;
    auto procedure = BuildJcl(member, dir, "procs/NOPROC.prc");
    CVelderJclJavaCrJob writer;
    const std::string java = Convert(*procedure, dir, writer, &files, library);
    const std::string joined = Joined(java);
    for (const char* piece : {"public class Noproc_Proc implements ProcedureDefinitionFactory {",
                              "new ProcedureDefinitionBuilder(jclJobContext, \"NOPROC\");", "// CLEAN UP",
                              "procedureDefinitionBuilder.step(\"CLEAN\").program(Iefbr14.class)"
                              ".dataDefinition(\"OLD\").dsn(\"A.OLD\")"})
        EXPECT_NE(joined.find(piece), std::string::npos) << piece << "\n" << java;
    EXPECT_EQ(Messages(store), std::vector<std::string>());
    EXPECT_EQ(StubCompileErrors(dir), "");
    auto job = BuildJcl("//CALLER JOB 1\n//S1 EXEC NOPROC\n", dir, "jobs/CALLER.jcl");
    CVelderJclJavaCrJob jobWriter;
    EXPECT_EQ(CalledProcedures(Convert(*job, dir, jobWriter, nullptr, library)), RegisteredProcedures(java));

    auto outside = BuildJcl(member, dir, "jobs/NOPROC.jcl");
    CVelderJclJavaCrJob outsideWriter;
    const std::string outsideJava = Convert(*outside, dir, outsideWriter, nullptr, library);
    EXPECT_NE(Joined(outsideJava).find("public class Noproc {}"), std::string::npos) << outsideJava;
    ASSERT_EQ(Messages(store).size(), 1u);
    EXPECT_NE(Messages(store)[0].find("outside a job or procedure"), std::string::npos);
}

// So is one whose statements before its first step are SET and INCLUDE
// statements and comments; one whose first other statement is no step
// stays a member without job or procedure.
TEST(VelderJclJavaCrJob, AProcedureMemberMaySetAndIncludeBeforeItsFirstStep)
{
    struct SCase
    {
        const char* what;
        const char* member;
        bool bProcedure;
    } cases[] = {
        {"a SET statement", "//* CLEAN UP\n//  SET HLQ=PROD\n//CLEAN EXEC PGM=IEFBR14\n//OLD DD DSN=&HLQ..OLD\n", true},
        {"an INCLUDE statement", "//  INCLUDE MEMBER=LIBS\n//CLEAN EXEC PGM=IEFBR14\n//OLD DD DSN=&HLQ..OLD\n", true},
        {"both and comments between",
         "//* ONE\n//  SET HLQ=PROD\n//* TWO\n//  INCLUDE MEMBER=LIBS\n"
         "//CLEAN EXEC PGM=IEFBR14\n//OLD DD DSN=&HLQ..OLD\n",
         true},
        {"a DD statement before the step", "//  SET HLQ=PROD\n//OLD DD DSN=&HLQ..OLD\n//CLEAN EXEC PGM=IEFBR14\n",
         false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteParms(dir, "ProgramWithDefaultImport = Iefbr14\ndefaultImport = nl.hollowbrook.utility.\n");
        std::filesystem::create_directories(dir / "procs");
        const CStdPath library(dir.File("procs"), true);
        CTestStore store;
        auto procedure = BuildJcl(c.member, dir, "procs/NOPROC.prc");
        CVelderJclJavaCrJob writer;
        const std::string joined = Joined(Convert(*procedure, dir, writer, nullptr, library));
        if (!c.bProcedure)
        {
            EXPECT_NE(joined.find("public class Noproc {}"), std::string::npos) << joined;
            continue;
        }
        for (const char* piece : {"public class Noproc_Proc implements ProcedureDefinitionFactory {",
                                  "new ProcedureDefinitionBuilder(jclJobContext, \"NOPROC\");",
                                  "procedureDefinitionBuilder.step(\"CLEAN\").program(Iefbr14.class)"
                                  ".dataDefinition(\"OLD\").dsn(\"&HLQ..OLD\")"})
            EXPECT_NE(joined.find(piece), std::string::npos) << piece << "\n" << joined;
        for (const std::string& message : Messages(store))
            EXPECT_EQ(message.find("outside a job or procedure"), std::string::npos) << message;
        EXPECT_EQ(StubCompileErrors(dir), "");
    }
}

// DD DATA keeps every record up to its delimiter, "//" and "/*" records
// included, and the delimiter is no record; what the grammar made of a "//"
// record is no statement of the job. DD * ends at a statement.
TEST(VelderJclJavaCrJob, DdDataKeepsEveryRecordUpToItsDelimiter)
{
    TempDir dir;
    WriteParms(dir, "ProgramWithDefaultImport = Iebgener\ndefaultImport = nl.hollowbrook.utility.\n");
    for (const char* delimiter : {"@@", "$$"})
    {
        SCOPED_TRACE(delimiter);
        const std::string dlm = delimiter;
        const std::string member = "//J JOB 1\n//S1 EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=" + dlm +
                                   "\nFIRST\n// OUTPUT RECORD\n/* NOT THE END\n//X DD DUMMY\n//S9 EXEC PGM=NOTASTEP\n" +
                                   dlm + "\n//SYSUT2 DD *,DLM=" + dlm +
                                   "\n/* DATA TOO\n//SYSUT3 DD DUMMY\n//S2 EXEC PGM=B\n";
        std::string message;
        auto source = BuildNormalisedJcl(member, dir, "PAYJOB.jcl", &message);
        ASSERT_EQ(message, "");
        CVelderJclJavaCrJob writer;
        std::vector<std::string> files;
        const std::string joined = Joined(Convert(*source, dir, writer, &files));
        EXPECT_NE(joined.find("jobBuilder.step(\"S1\").program(Iebgener.class).dataDefinition(\"SYSUT1\")"
                              ".card(\"FIRST\", \"// OUTPUT RECORD\", \"/* NOT THE END\", \"//X DD DUMMY\", "
                              "\"//S9 EXEC PGM=NOTASTEP\").dataDefinition(\"SYSUT2\").card(\"/* DATA TOO\")"
                              ".dataDefinition(\"SYSUT3\").dummy();jobBuilder.step(\"S2\")"),
                  std::string::npos)
            << joined;
        EXPECT_EQ(joined.find("S9\")"), std::string::npos) << joined;
        EXPECT_EQ(joined.find(dlm + "\""), std::string::npos) << joined;
        WriteJavaClass(dir, "job", "B");
        EXPECT_EQ(StubCompileErrors(dir), "");
    }
}

// A job handed to the internal reader through DD DATA: the member models,
// and every record of its data reaches the cards as written (JOB and EXEC
// records, operands that read like a comment field, records that look
// continued, a last one that ends in a comma); the delimiter and the
// statement after it stay where they are.
TEST(VelderJclJavaCrJob, AJobForTheInternalReaderKeepsItsRecordsAsWritten)
{
    TempDir dir;
    WriteParms(dir, "ProgramWithDefaultImport = Iebgener\ndefaultImport = nl.hollowbrook.utility.\n");
    const std::vector<std::string> records = {"//INNER JOB (ACCT),'INNER',CLASS=A",
                                              "//STEP1 EXEC PGM=IEFBR14",
                                              "// OUTPUT RECORD \"Q\"",
                                              "//A DD DSN=X,",
                                              "//  DISP=SHR",
                                              "//DD1 DD DSN=A.B,"};
    std::string member = "//SUBMIT JOB (ACCT),'SUBMIT',CLASS=A\n//SUB EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=@@\n";
    for (const std::string& record : records)
        member += record + "\n";
    member += "@@\n//SYSUT2 DD SYSOUT=(*,INTRDR)\n//SYSIN DD DUMMY\n";
    std::string message;
    auto source = BuildNormalisedJcl(member, dir, "SUBMIT.jcl", &message);
    ASSERT_EQ(message, "");
    CTestStore store;
    CVelderJclJavaCrJob writer;
    std::vector<std::string> files;
    const std::string joined = Joined(Convert(*source, dir, writer, &files));
    std::string cards = ".card(";
    for (size_t i = 0; i < records.size(); ++i)
        cards += (i > 0 ? ", " : "") + JavaStringLiteral(CStdString(records[i].c_str())).Str();
    EXPECT_NE(joined.find("jobBuilder.step(\"SUB\").program(Iebgener.class).dataDefinition(\"SYSUT1\")" + cards +
                          ").dataDefinition(\"SYSUT2\").sysout(\"(*,INTRDR)\").dataDefinition(\"SYSIN\").dummy();"
                          "jclJobExecutor.execute("),
              std::string::npos)
        << joined;
    EXPECT_EQ(Messages(store), std::vector<std::string>());
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// The step searches pass over the records of in-stream data, whether the
// grammar read them as data (the member normalised) or as statements (the
// member modelled as written): an IEBGENER step to SYSOUT=(A,SMTPD) whose
// data holds an EXEC record is a mail step, its cards in a card file, and
// an IDCAMS step whose data holds "//SYSIN DD DUMMY" still gets its SYSIN.
TEST(VelderJclJavaCrJob, StepSearchesPassOverInStreamRecords)
{
    const std::string member = "//MAILJOB JOB 1\n//MAIL EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=$$\nHELO THERE\n"
                               "//S9 EXEC PGM=NOTASTEP\n$$\n//SYSUT2 DD SYSOUT=(A,SMTPD)\n"
                               "//DEFINE EXEC PGM=IDCAMS\n//CARDS DD DATA\n//SYSIN DD DUMMY\n/*\n";
    for (const bool bNormalised : {true, false})
    {
        SCOPED_TRACE(bNormalised ? "normalised" : "as written");
        TempDir dir;
        WriteParms(dir, "mustHaveSysin = Idcams\nProgramWithDefaultImport = Iebgener;Idcams\n"
                        "defaultImport = nl.hollowbrook.utility.\n");
        auto source =
            bNormalised ? BuildNormalisedJcl(member, dir, "MAILJOB.jcl") : BuildJcl(member, dir, "MAILJOB.jcl");
        CVelderJclJavaCrJob writer;
        std::vector<std::string> files;
        const std::string joined = Joined(Convert(*source, dir, writer, &files));
        EXPECT_NE(joined.find("jobBuilder.step(\"MAIL\").program(Iebgener.class).dataDefinition(\"SYSUT1\")"
                              ".card(\"MAIL_SYSUT1\").dataDefinition(\"SYSUT2\").sysout(\"(A,SMTPD)\");"),
                  std::string::npos)
            << joined;
        EXPECT_EQ(ReadText((dir / "4.1 - Cards" / "cards" / "Mailjob" / "MAIL_SYSUT1").string()),
                  "\"HELO THERE\"\n\"//S9 EXEC PGM=NOTASTEP\"");
        EXPECT_NE(joined.find("jobBuilder.step(\"DEFINE\").program(Idcams.class).dataDefinition(\"SYSIN\")"
                              ".dataDefinition(\"CARDS\").card(\"//SYSIN DD DUMMY\");"),
                  std::string::npos)
            << joined;
        EXPECT_EQ(joined.find("NOTASTEP\")"), std::string::npos) << joined;
        ExpectParses(files, dir);
    }
}

// Two apostrophes inside a string stand for one and stay as written in the
// JOB card, a PARM, a DSN and a SET value; a PARM continued from column 16
// of the next line, after blanks there, holds the blanks up to column 71
// and from column 16.
TEST(VelderJclJavaCrJob, DoubledApostrophesAndContinuedStringsStayAsWritten)
{
    TempDir dir;
    WriteParms(dir, "ProgramWithDefaultImport = Iefbr14\ndefaultImport = nl.hollowbrook.utility.\n");
    std::string message;
    auto source = BuildNormalisedJcl(kQuotedJob, dir, "BADQ6.jcl", &message);
    ASSERT_EQ(message, "");
    CTestStore store;
    CVelderJclJavaCrJob writer;
    std::vector<std::string> files;
    const std::string joined = Joined(Convert(*source, dir, writer, &files));
    for (const std::string& piece :
         {std::string("jobBuilder.name(\"BADQ6\").attribute(\"CLASS\", \"A\").parameters(\"(ACCT),'O''BRIEN'\");"),
          std::string("jobBuilder.step(\"S1\").program(Iefbr14.class).parameter(\"PARM\", \"A''B\")"
                      ".dataDefinition(\"IN\").dsn(\"'O''BRIEN.DATA'\").status(Disposition.SHR);"),
          "jobBuilder.step(\"LKED\").program(\"HEWL\").parameter(\"PARM\", \"" + QuotedJobLkedParm() +
              "\").parameter(\"REGION\", \"0M\");"})
        EXPECT_NE(joined.find(piece), std::string::npos) << piece << "\n" << joined;
    // The SET statement is named as written, the step of the continued
    // PARM at its first line.
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("The SET statement at line 2 (NAME='IT''S') is not converted"), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("The program 'HEWL' of step 'LKED' at line 5 "), std::string::npos) << messages[1];
    EXPECT_EQ(StubCompileErrors(dir), "");
}

// A SET statement is not converted: a warning names it at its line of the
// member as written (the JOB statement's continuation joined in the
// normalised text does not count), through the member's index map.
TEST(VelderJclJavaCrJob, ASetStatementIsReportedAtItsMembersLine)
{
    TempDir dir;
    jcl_test::PreRun<CJclPreprocessor> pre;
    ASSERT_TRUE(pre.Run("//J JOB 1,\n//  CLASS=A\n//* SETTINGS\n// SET HLQ=PROD,ENV=TEST\n//S1 EXEC NIGHTLY\n"
                        "//IN DD DSN=&HLQ..IN\n"))
        << pre.Message();
    auto source = BuildJcl(pre.Normalised(), dir);
    source->SetIndexMapPath(CStdPath(CStdString(pre.File("out/MEMBER.ixm").c_str())));
    source->GetIncludeTree().SetBaseDir(pre.Dir().Base());
    CTestStore store;
    CVelderJclJavaCrJob writer;
    const std::string joined = Joined(Convert(*source, dir, writer));
    EXPECT_NE(joined.find(".dsn(\"&HLQ..IN\")"), std::string::npos) << joined;
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("job: The SET statement at line 4 (HLQ=PROD,ENV=TEST) is not converted"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find("(PAYJOB)"), std::string::npos) << messages[0];
}

} // namespace

namespace {

// A job whose class name is a type of the runtime gets "_Job" appended, so
// that it neither hides the type where it uses it (a job SORT running the
// runtime's Sort) nor is declared by the stub; a job of the name of a
// program it runs names that program by its qualified name, as the import
// would clash with the class's declaration. Both compile.
TEST(VelderJclJavaCrJob, AJobClassHidesNeitherARuntimeTypeNorItsProgram)
{
    struct SCase
    {
        const char* file;
        const char* member;
        const char* className;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<SCase> cases = {
        {"INCLUDE.jcl", "//INCL JOB 1\n//S1 EXEC PGM=IEFBR14\n", "Include_Job", {"public class Include_Job "}, {}},
        {"SORT.jcl",
         "//SORT JOB 1\n//S1 EXEC PGM=SORT\n",
         "Sort_Job",
         {"import nl.hollowbrook.utility.sort.Sort;", "public class Sort_Job ", ".program(Sort.class)"},
         {}},
        {"ACCTCALC.jcl",
         "//ACCTCALC JOB 1\n//S1 EXEC PGM=ACCTCALC\n//S2 EXEC PGM=IEFBR14\n",
         "Acctcalc",
         {"public class Acctcalc ", "jobBuilder.step(\"S1\").program(com.example.pay.Acctcalc.class);",
          "import nl.hollowbrook.utility.iefbr14.Iefbr14;"},
         {"import com.example.pay.Acctcalc;"}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.file);
        TempDir dir;
        WriteParms(dir, "cobolImport = com.example.pay\nProgramWithDefaultImport = Iefbr14;Sort\n"
                        "defaultImport = nl.hollowbrook.utility.\n");
        std::vector<std::string> files;
        const std::string java = Convert(test.member, dir, &files, test.file);
        ASSERT_EQ(files.size(), 1u) << java;
        EXPECT_EQ(std::filesystem::path(files[0]).stem().string(), test.className);
        const std::string joined = Joined(java);
        for (const std::string& piece : test.present)
            EXPECT_NE(joined.find(piece), std::string::npos) << piece << "\n" << java;
        for (const std::string& piece : test.absent)
            EXPECT_EQ(joined.find(piece), std::string::npos) << piece << "\n" << java;
        WriteJavaClass(dir, "com.example.pay", "Acctcalc");
        EXPECT_EQ(StubCompileErrors(dir), "");
    }
}

// A program that is neither the workspace's nor brought by the runtime,
// with no "cobolImport" to place it (an assembler, a system program), has
// no class: the step names it as written, with a warning at its line, and
// the job compiles. A utility the runtime brings keeps its class.
TEST(VelderJclJavaCrJob, AProgramWithoutAClassIsNamedAsWritten)
{
    TempDir dir;
    WriteParms(dir, "ProgramWithDefaultImport = Iefbr14\ndefaultImport = nl.hollowbrook.utility.\n");
    CTestStore store;
    std::vector<std::string> files;
    const std::string joined = Joined(Convert("//J JOB 1\n//ASM EXEC PGM=ASMA90,PARM='OBJECT'\n//S2 EXEC PGM=IEFBR14\n"
                                              "//CSD EXEC PGM=DFHCSDUP\n",
                                              dir, &files));
    EXPECT_NE(joined.find("jobBuilder.step(\"ASM\").program(\"ASMA90\").parameter(\"PARM\", \"OBJECT\");"
                          "jobBuilder.step(\"S2\").program(Iefbr14.class);"
                          "jobBuilder.step(\"CSD\").program(\"DFHCSDUP\");"),
              std::string::npos)
        << joined;
    EXPECT_EQ(joined.find("Asma90"), std::string::npos) << joined;
    const std::vector<std::string> messages = Messages(store);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("job: The program 'ASMA90' of step 'ASM' at line 2 is neither in the portfolio nor "
                               "one the runtime brings: the step names it as written"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("'DFHCSDUP' of step 'CSD' at line 4"), std::string::npos) << messages[1];
    EXPECT_EQ(StubCompileErrors(dir), "");
}

} // namespace
