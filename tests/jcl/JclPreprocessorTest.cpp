// The JCL preprocessor: statement normalisation with its index map, the data
// sets of DD statements, the prototype job and the include-label check.
#include "languages/jcl/JclLanguage.h"
#include "languages/jcl/JclPreprocessor.h"
#include "tests/common/VocabularyTestUtil.h"
#include "tests/jcl/JclTestUtil.h"

#include "base/StdRunTimeInfo.h"

#include <filesystem>
#include <memory>

namespace {

using jcl_test::SourceOf;
using JclRun = jcl_test::PreRun<CJclPreprocessor>;

std::string Pad(const std::string& text, size_t width)
{
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

class TestStore : public CStdRunTimeInfo
{
public:
    TestStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~TestStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}
    // The texts of the messages of a level, in order.
    std::vector<std::string> Texts(int level) const
    {
        CStdRunTimeMessageArray messages;
        GetMessages(0, messages, false);
        std::vector<std::string> out;
        for (int i = 0; i < messages.GetSize(); ++i)
            if (messages[i].GetLevel() == level)
                out.push_back(messages[i].GetText().Str());
        return out;
    }

private:
    CStdRunTimeInfo* m_pPrevious;
};

TEST(JclNormalize, StatementsBecomeOneLineEach)
{
    const std::string dataLine72 = std::string(72, 'A');
    const std::string stringLine = Pad("//S1 EXEC PGM=X,PARM='ONE TWO", 71);
    struct Case
    {
        std::string source;
        std::string normalised;
    } cases[] = {
        // Columns 73 and beyond of statements and comments go; a line of
        // exactly 72 stays.
        {Pad("//S1 EXEC PGM=IEFBR14", 72) + "SEQ00010\n", "//S1 EXEC PGM=IEFBR14\n"},
        {Pad("//* NOTE", 72) + "SEQ00020\n", Pad("//* NOTE", 72) + "\n"},
        // An in-stream data record stays whole: its columns beyond 72 and a
        // mark in its column 72 are data.
        {dataLine72 + "12345678\n" + dataLine72 + "\n", dataLine72 + "12345678\n" + dataLine72 + "\n"},
        {Pad("DATA ONE", 71) + "X00000010\nZTWO\n", Pad("DATA ONE", 71) + "X00000010\nZTWO\n"},
        // The comment field goes.
        {"//STEP1 EXEC PGM=IEFBR14 THIS IS A COMMENT\n", "//STEP1 EXEC PGM=IEFBR14\n"},
        // Comma continuation across a comment line.
        {"//IN   DD DSN=A.B.C,     FIRST\n//* NOTE\n//             DISP=SHR   SECOND\n",
         "//IN   DD DSN=A.B.C,DISP=SHR\n"},
        {"//IN DD DSN=A,\n//   UNIT=SYSDA,\n//   DISP=OLD\n", "//IN DD DSN=A,UNIT=SYSDA,DISP=OLD\n"},
        // An open string goes on with column 16.
        {stringLine + "\n//             THREE'\n", stringLine + "THREE'\n"},
        // IF conditions.
        {"// IF (RC = 0) THEN\n", "// IF (RC = 0) THEN\n"},
        {"// IF (RC = 0 |\n// RC = 4) THEN   COMMENT\n", "// IF (RC = 0 | RC = 4) THEN\n"},
        // Everything after ELSE, ENDIF, PEND, EEND goes.
        {"//  ENDIF   END OF TEST\n//  ELSE X\n//  PEND  Y\n", "//  ENDIF\n//  ELSE\n//  PEND\n"},
        // Comment, delimiter, data lines and unknown operations stay.
        {"//* A COMMENT  X\n/* END\n  DATA  LINE ,\n//S1 FOO BAR, BAZ\n//\n",
         "//* A COMMENT  X\n/* END\n  DATA  LINE ,\n//S1 FOO BAR, BAZ\n//\n"},
        // No operand.
        {"//IN DD\n", "//IN DD\n"},
        // An X in column 72 of a statement or comment joins the next line
        // without its first character.
        {Pad("//* NOTE ONE", 71) + "X\nZTWO\n", Pad("//* NOTE ONE", 71) + "XTWO\n"},
        // Lower-case keywords count.
        {"//s1 exec pgm=a   c\n", "//s1 exec pgm=a\n"},
        // A continued statement with no statement line after it keeps the
        // lines that follow it.
        {"//IN DD DSN=A,\n SOME DATA\n", "//IN DD DSN=A,\n SOME DATA\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        JclRun run;
        EXPECT_TRUE(run.Run(c.source)) << run.Message();
        EXPECT_EQ(run.Output(), c.normalised);
        EXPECT_EQ(run.Normalised(), c.normalised);
        EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap));
    }
}

// In-stream data is copied as written up to the record that ends it: no
// statement rule, continuation, comment field or column rule touches a
// record, none is joined, split or dropped. A record that the grammar
// would read as a statement, comment or delimiter gets one blank before it
// (inserted text of the map); the statements around the data are
// normalised as ever.
TEST(JclNormalize, InStreamDataStaysAsWrittenUpToTheRecordThatEndsIt)
{
    const std::string record80 = Pad("  SORT FIELDS=(1,10,CH,A)", 71) + "X00000010";
    struct Case
    {
        const char* what;
        std::string source;
        std::string normalised;
    } cases[] = {
        {"a job handed to the internal reader",
         "//SUB EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=@@   THE JOB\n//INNER JOB (ACCT),'INNER',CLASS=A\n"
         "//STEP1 EXEC PGM=IEFBR14\n// OUTPUT RECORD \"Q\"\n//A DD DSN=X,\n//  DISP=SHR\n//DD1 DD DSN=A.B,\n@@\n"
         "//SYSUT2 DD SYSOUT=(*,INTRDR)   READER\n",
         "//SUB EXEC PGM=IEBGENER\n//SYSUT1 DD DATA,DLM=@@\n //INNER JOB (ACCT),'INNER',CLASS=A\n"
         " //STEP1 EXEC PGM=IEFBR14\n // OUTPUT RECORD \"Q\"\n //A DD DSN=X,\n //  DISP=SHR\n //DD1 DD DSN=A.B,\n@@\n"
         "//SYSUT2 DD SYSOUT=(*,INTRDR)\n"},
        {"DD DATA up to /*, its comments and long records data",
         "//IN dd data\n//* NOT A COMMENT\n" + Pad("//X DD DUMMY", 71) + "X00000010\nZREST\n/*\n//NEXT DD DUMMY  C\n",
         "//IN dd data\n //* NOT A COMMENT\n " + Pad("//X DD DUMMY", 71) + "X00000010\nZREST\n/*\n//NEXT DD DUMMY\n"},
        {"DD * with DLM= keeps /* records and ends at a statement",
         "//IN DD *,DLM=$$\n/* DATA\nA,\n//NEXT DD DSN=A,\n//   DISP=SHR\n",
         "//IN DD *,DLM=$$\n /* DATA\nA,\n//NEXT DD DSN=A,DISP=SHR\n"},
        {"DD * records whole, its end at /*",
         "//SYSIN DD *\n" + record80 + "\n  OPTION EQUALS   \n/*\n//S2 EXEC PGM=B  C\n",
         "//SYSIN DD *\n" + record80 + "\n  OPTION EQUALS   \n/*\n//S2 EXEC PGM=B\n"},
        {"the DD statement is complete before its data",
         "//IN DD DATA,\n//  DLM='@@'\n//REC ONE,\n@@\n//OUT DD DUMMY\n",
         "//IN DD DATA,DLM='@@'\n //REC ONE,\n@@\n//OUT DD DUMMY\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JclRun run;
        EXPECT_TRUE(run.Run(c.source)) << run.Message();
        EXPECT_EQ(run.Output(), c.normalised);
        EXPECT_EQ(run.Normalised(), c.normalised);
        EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap));
    }
    // A marked record maps back to its own line, the blank before it to
    // inserted text.
    JclRun run;
    ASSERT_TRUE(run.Run(cases[0].source));
    const std::string text = run.Normalised();
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("//INNER"))), "3:1");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("//INNER")) - 1), "inserted");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("//SYSUT2"))), "10:1");
}

// A string left open at the end of a line goes on in the next statement
// line that is blank in columns 3 to 15, from its column 16 with the blanks
// there; the string holds the first line up to column 71, blanks that the
// line leaves out included, and column 72 is no part of it. A doubled
// apostrophe inside it is one character of the string.
TEST(JclNormalize, AStringLeftOpenGoesOnFromColumn16OfTheNextLine)
{
    const std::string lked = "//LKED EXEC PGM=HEWL,REGION=0M,PARM='LIST,XREF,LET,MAP,AMODE(31),";
    struct Case
    {
        const char* what;
        std::string source;
        std::string normalised;
    } cases[] = {
        {"text resuming in column 16", lked + "\n//             RMODE(ANY)'\n", Pad(lked, 71) + "RMODE(ANY)'\n"},
        {"text after blanks further right", lked + "\n//" + std::string(33, ' ') + "RMODE(ANY)'\n",
         Pad(lked, 71) + std::string(20, ' ') + "RMODE(ANY)'\n"},
        {"cards of 80 columns with sequence numbers",
         Pad(lked, 72) + "00000010\n" + Pad("//" + std::string(33, ' ') + "RMODE(ANY)'", 72) + "00000020\n",
         Pad(lked, 71) + std::string(20, ' ') + "RMODE(ANY)'\n"},
        {"a continuation mark in column 72",
         Pad("//S1 EXEC PGM=X,PARM='ONE", 71) + "*\n//             TWO'   COMMENT\n",
         Pad("//S1 EXEC PGM=X,PARM='ONE", 71) + "TWO'\n"},
        {"a doubled apostrophe on either side of the break", "//S1 EXEC PGM=X,PARM='O''\n//             BRIEN''S'\n",
         Pad("//S1 EXEC PGM=X,PARM='O''", 71) + "BRIEN''S'\n"},
        {"two continuations", "//S1 EXEC PGM=X,PARM='A\n//               B\n//             C',REGION=0M  C\n",
         Pad("//S1 EXEC PGM=X,PARM='A", 71) + Pad("  B", 56) + "C',REGION=0M\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JclRun run;
        EXPECT_TRUE(run.Run(c.source)) << run.Message();
        EXPECT_EQ(run.Output(), c.normalised);
        EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap));
    }
    // The resumed text maps back to its own line and column.
    JclRun run;
    ASSERT_TRUE(run.Run(cases[1].source));
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(run.Normalised().find("RMODE"))), "2:36");
}

// A string left open at the end of a statement that no line continues (a
// continuation line is blank in columns 3 to 15 and goes on from column 16)
// is an error at the apostrophe's line and column in the member; the member
// is not changed to close it: the next statement stays a statement.
TEST(JclNormalize, AStringLeftOpenIsAnErrorAtItsLineAndColumn)
{
    struct Case
    {
        const char* what;
        std::string source;
        std::string normalised;
        const char* place;
    } cases[] = {
        {"a step's PARM", "//S1 EXEC PGM=IEFBR14,PARM='ABC\n//S2 EXEC PGM=IEFBR14\n",
         "//S1 EXEC PGM=IEFBR14,PARM='ABC\n//S2 EXEC PGM=IEFBR14\n", ":1:28:"},
        {"a JOB card", "//J JOB (ACCT),'NAME\n//S1 EXEC PGM=A\n", "//J JOB (ACCT),'NAME\n//S1 EXEC PGM=A\n", ":1:16:"},
        {"a continuation before column 16", "//S1 EXEC PGM=A,PARM='ONE\n//   TWO'\n",
         "//S1 EXEC PGM=A,PARM='ONE\n//   TWO'\n", ":1:22:"},
        {"on a continuation line", "//S1 EXEC PGM=A,\n//   PARM='X Y\n//S2 EXEC PGM=B\n",
         "//S1 EXEC PGM=A,PARM='X Y\n//S2 EXEC PGM=B\n", ":2:11:"},
        {"the member's last statement", "//S1 EXEC PGM=A,PARM='X", "//S1 EXEC PGM=A,PARM='X\n", ":1:22:"},
        {"a null statement after it", "//S1 EXEC PGM=A,PARM='X\n//\n", "//S1 EXEC PGM=A,PARM='X\n//\n", ":1:22:"},
        {"a line of blanks after it", "//S1 EXEC PGM=A,PARM='X\n//" + std::string(40, ' ') + "\n",
         "//S1 EXEC PGM=A,PARM='X\n//" + std::string(40, ' ') + "\n", ":1:22:"},
        {"a statement named in column 3 after it", "//S1 EXEC PGM=A,PARM='X\n//S2           EXEC PGM=B\n",
         "//S1 EXEC PGM=A,PARM='X\n//S2           EXEC PGM=B\n", ":1:22:"},
        {"a doubled apostrophe closes nothing", "//S1 EXEC PGM=A,PARM='X''\n//S2 EXEC PGM=B\n",
         "//S1 EXEC PGM=A,PARM='X''\n//S2 EXEC PGM=B\n", ":1:22:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JclRun run;
        EXPECT_FALSE(run.Run(c.source));
        EXPECT_EQ(run.pre.GetErrorCount(), 1);
        const std::string place = CStdPath(run.File("src/MEMBER").c_str()).GetHostText().Str() + c.place;
        EXPECT_NE(run.Message().find(place + " the string that this apostrophe opens is still open"), std::string::npos)
            << run.Message();
        EXPECT_EQ(run.Output(), c.normalised);
        EXPECT_TRUE(quarn_test::EveryPositionMapped(run.pre.indexMap));
    }
}

TEST(JclNormalize, PositionsMapBackToFileLineAndColumn)
{
    JclRun run;
    ASSERT_TRUE(run.Run("//JOB1 JOB 1\n//IN   DD DSN=A.B.C,     C1\n//* NOTE\n//             DISP=SHR\n"));
    const std::string text = run.Normalised();
    ASSERT_EQ(text, "//JOB1 JOB 1\n//IN   DD DSN=A.B.C,DISP=SHR\n");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("DISP"))), "4:16");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.find("DSN"))), "2:11");
    EXPECT_EQ(SourceOf(run.pre.indexMap, static_cast<int>(text.size()) - 1), "4:24");
    EXPECT_EQ(run.pre.indexMap.GetSourcePath().GetPath().Str(), "src\\MEMBER");
    // The map written beside the output reads back to the same text.
    CQuarnIndexMap loaded;
    loaded.SetBasePath(run.Dir().Base());
    ASSERT_TRUE(loaded.Import(CStdPath(run.File("out/MEMBER.ixm").c_str()))) << loaded.GetMessage().Str();
    EXPECT_EQ(loaded.GetExpText().Str(), text);
}

TEST(JclNormalize, MissingFinalLineEndIsInsertedAndEmptyFileStaysEmpty)
{
    JclRun run;
    ASSERT_TRUE(run.Run("//S1 EXEC PGM=A  X"));
    EXPECT_EQ(run.Output(), "//S1 EXEC PGM=A\n");
    EXPECT_EQ(SourceOf(run.pre.indexMap, 15), "inserted");
    EXPECT_EQ(SourceOf(run.pre.indexMap, 14), "1:15");

    JclRun empty;
    EXPECT_TRUE(empty.Run(""));
    EXPECT_EQ(empty.Output(), "");
    EXPECT_EQ(empty.Message(), "");
    EXPECT_TRUE(empty.pre.indexMap.IsEmpty());
    EXPECT_EQ(empty.pre.GetDataSets().GetSize(), 0);
    // Its map file reads back (later stages read it to name positions),
    // also from a preprocessor that had a member before.
    ASSERT_TRUE(run.Run("", "EMPTY"));
    for (const JclRun* pRun : {&empty, &run})
    {
        CQuarnIndexMap written;
        written.SetBasePath(pRun->Dir().Base());
        const std::string name = pRun == &empty ? "out/MEMBER.ixm" : "out/EMPTY.ixm";
        EXPECT_TRUE(written.Import(CStdPath(pRun->File(name).c_str()))) << written.GetMessage().Str();
    }
}

TEST(JclNormalize, UnreadableSourceIsAnError)
{
    JclRun run;
    CStdPath missing(run.File("src/NOPE").c_str());
    EXPECT_FALSE(run.pre.Preprocess(missing, CStdPath(run.File("out/NOPE.exp").c_str()), CStdPath()));
    EXPECT_EQ(run.Message().rfind("Error: ", 0), 0u) << run.Message();
}

TEST(JclNormalize, LineAndStatementKinds)
{
    EXPECT_EQ(CJclPreprocessor::GetLineKind("//* x\n", 0), JCL_LINE_COMMENT);
    EXPECT_EQ(CJclPreprocessor::GetLineKind("/* x\n", 0), JCL_LINE_DELIMITER);
    EXPECT_EQ(CJclPreprocessor::GetLineKind("//S EXEC\n", 0), JCL_LINE_STATEMENT);
    EXPECT_EQ(CJclPreprocessor::GetLineKind("\n", 0), JCL_LINE_DATA);
    EXPECT_EQ(CJclPreprocessor::GetLineKind("/", 0), JCL_LINE_DATA);
    EXPECT_EQ(CJclPreprocessor::GetLineKind("x\n", 2), JCL_LINE_EMPTY);
    EXPECT_EQ(CJclPreprocessor::GetStatementKind("dd"), JCL_STMT_DD);
    EXPECT_EQ(CJclPreprocessor::GetStatementKind("Then"), JCL_STMT_THEN);
    EXPECT_EQ(CJclPreprocessor::GetStatementKind("COMMAND"), JCL_STMT_COMMAND);
    const migrix_test::VocabularyEntry statements[] = {
#define JCL_STATEMENT(id, text) {JCL_STMT_##id, #id, text},
#include "languages/jcl/JclStatements.def"
#undef JCL_STATEMENT
    };
    for (const auto& statement : statements)
    {
        EXPECT_EQ(CJclPreprocessor::GetStatementKind(statement.text), statement.id) << statement.text;
        EXPECT_TRUE(migrix_test::VocabularyNameFitsText(statement.name, statement.text)) << statement.name;
    }
    EXPECT_EQ(CJclPreprocessor::GetStatementKind("DDX"), -1);
    EXPECT_EQ(CJclPreprocessor::GetStatementKind(""), -1);
    int cont = 0;
    const std::string text = "A='X Y',B C\nZ";
    EXPECT_EQ(CJclPreprocessor::ScanOperand(text, 0, JCL_STMT_DD, cont), 9);
    EXPECT_EQ(cont, JCL_CONT_NONE);
    EXPECT_EQ(CJclPreprocessor::ScanOperand("A='X Y\nZ", 0, JCL_STMT_DD, cont), 6);
    EXPECT_EQ(cont, JCL_CONT_STRING);
    EXPECT_EQ(CJclPreprocessor::ScanOperand("A,\nZ", 0, JCL_STMT_DD, cont), 2);
    EXPECT_EQ(cont, JCL_CONT_COMMA);
    EXPECT_EQ(CJclPreprocessor::ScanOperand("(A = 1) THEN X\nZ", 0, JCL_STMT_IF, cont), 12);
    EXPECT_EQ(cont, JCL_CONT_NONE);
    EXPECT_EQ(CJclPreprocessor::ScanOperand("(A = 1 &\nZ", 0, JCL_STMT_IF, cont), 8);
    EXPECT_EQ(cont, JCL_CONT_IF);
    // At the text's last character nothing continues.
    EXPECT_EQ(CJclPreprocessor::ScanOperand("A,\n", 0, JCL_STMT_DD, cont), 2);
    EXPECT_EQ(cont, JCL_CONT_NONE);
}

// ---- data sets and the prototype job -------------------------------------------------------

class JclDataSets : public ::testing::Test
{
protected:
    static void Init(CJclPreprocessor& pre, const std::vector<std::string>& labels)
    {
        CStdArray<CStdString> dirs;
        CStdArray<CStdArray<CStdString>> libraries;
        for (const std::string& label : labels)
        {
            dirs.Add(CStdString("inc"));
            CStdArray<CStdString> one;
            one.Add(CStdString(label.c_str()));
            libraries.Add(one);
        }
        ASSERT_TRUE(pre.Init(MIGRIX_GRAMMAR_DIR "/IbmJclPre", dirs, libraries, CStdPropValueTable(), false, true, true))
            << pre.GetMessage().Str();
    }
    static std::vector<std::string> Names(const CJclPreprocessor& pre)
    {
        std::vector<std::string> out;
        for (int i = 0; i < pre.GetDataSets().GetSize(); ++i)
            out.push_back(pre.GetDataSets().GetSortedAt(i).Str());
        return out;
    }
    TestStore store;
};

TEST_F(JclDataSets, MemberGenerationAndDsnameGiveTheDataSetName)
{
    JclRun run;
    Init(run.pre, {"procedures"});
    ASSERT_TRUE(run.Run("//J JOB 1\n//S1 EXEC PGM=P\n//A DD DSN=A.B.C(MEMBER),DISP=SHR\n"
                        "//B DD DSN=A.B.C(+1),\n//  DISP=(NEW,CATLG)\n//C DD DSNAME=A.B.C\n"
                        "//D DD DSN=&&TEMP\n//E DD DSN=*.STEP1.DD1\n//F DD SYSOUT=*\n//G DD *\n DSN=NOT.A.DD\n/*\n"
                        "//H DD DSN=,DISP=SHR\n//I DD DISP=SHR,DSN='Q.R'\n"))
        << run.Message();
    EXPECT_EQ(Names(run.pre), (std::vector<std::string>{"&&TEMP", "'Q.R'", "*.STEP1.DD1", "A.B.C"}));
    EXPECT_TRUE(store.Texts(STDMSG_WARNING).empty());
}

// A keyword value that is KEY=value does not hide the data sets of its
// statement or of those after it.
TEST_F(JclDataSets, KeywordValuesOfKeywordsKeepTheDataSets)
{
    JclRun run;
    Init(run.pre, {"procedures"});
    ASSERT_TRUE(run.Run("//A DD DSN=A.B,VOL=SER=PACK01,DCB=BLKSIZE=80\n//B DD VOL=SER=(P1,P2),DSN=C.D\n"))
        << run.Message();
    EXPECT_EQ(Names(run.pre), (std::vector<std::string>{"A.B", "C.D"}));
}

TEST_F(JclDataSets, PrototypeJobListsSortedUniqueNamesBesideTheTopFolder)
{
    JclRun run;
    Init(run.pre, {"members"});
    std::filesystem::create_directories(run.File("2.3 - JCL Expanded/SUB"));
    const auto runAt = [&run](const std::string& text, const std::string& name) {
        run.Dir().Write("src/" + name, text);
        run.pre.SetBasePath(run.Dir().Base());
        CStdPath source(run.File("src/" + name).c_str());
        return run.pre.Preprocess(source, CStdPath(run.File("2.3 - JCL Expanded/SUB/" + name).c_str()), CStdPath());
    };
    ASSERT_TRUE(runAt("//A DD DSN=Z.LAST\n//B DD DSN=M.MID\n", "JOB1")) << run.Message();
    ASSERT_TRUE(runAt("//A DD DSN=M.MID(0)\n//B DD DSN=A.FIRST\n", "JOB2")) << run.Message();
    run.pre.Finish();
    EXPECT_TRUE(run.pre.FinishSucceeded());
    const std::string proto = run.Dir().Read("2.3 - JCL Expanded/HOLLOWBROOK");
    const size_t card = proto.find("//JOBPROTO JOB(GENERATED)\n//* \n");
    ASSERT_NE(card, std::string::npos) << proto;
    EXPECT_EQ(proto.substr(card + 31), "// CREATE A.FIRST\n// CREATE M.MID\n// CREATE Z.LAST\n");
    EXPECT_EQ(proto.rfind("//* ", 0), 0u);
    EXPECT_NE(proto.find("//* Date      :\t"), std::string::npos) << proto;
    EXPECT_NE(proto.find("//* Time      :\t"), std::string::npos) << proto;
}

TEST_F(JclDataSets, OutputOutsideTheBaseDirectoryKeepsThePrototypeBesideIt)
{
    JclRun run;
    Init(run.pre, {"members"});
    quarn_test::TempDir elsewhere;
    run.Dir().Write("src/A", "//A DD DSN=X.Y\n");
    run.pre.SetBasePath(run.Dir().Base());
    CStdPath source(run.File("src/A").c_str());
    ASSERT_TRUE(run.pre.Preprocess(source, CStdPath(elsewhere.File("A").c_str()), CStdPath())) << run.Message();
    run.pre.Finish();
    EXPECT_TRUE(run.pre.FinishSucceeded());
    EXPECT_NE(elsewhere.Read("HOLLOWBROOK").find("// CREATE X.Y\n"), std::string::npos);
}

TEST_F(JclDataSets, ClonesMergeIntoTheJobsPreprocessor)
{
    CJclPreprocessor main;
    Init(main, {"copybooks", "MACROS"});
    JclRun a;
    JclRun b;
    a.pre = main;
    b.pre = main;
    std::unique_ptr<CQuarnPreprocessor> c(main.Clone());
    ASSERT_TRUE(a.Run("//X DD DSN=B.B\n//Y DD DSN=D.D\n"));
    ASSERT_TRUE(b.Run("//X DD DSN=A.A\n//Y DD DSN=B.B\n"));
    a.pre.MergeInto(main);
    b.pre.MergeInto(static_cast<CQuarnPreprocessor&>(main));
    c->MergeInto(main); // a clone that saw nothing changes nothing
    EXPECT_EQ(Names(main), (std::vector<std::string>{"A.A", "B.B", "D.D"}));
    EXPECT_EQ(main.GetPrototypePath().GetPath(), b.pre.GetPrototypePath().GetPath());
    // Each clone checks the labels once: MACROS is reported by each.
    EXPECT_EQ(store.Texts(STDMSG_WARNING), (std::vector<std::string>{"Include location with unknown label: 'MACROS'",
                                                                     "Include location with unknown label: 'MACROS'"}));
    EXPECT_TRUE(main.IsLabelCheckPending());
}

TEST_F(JclDataSets, LabelCheck)
{
    struct Case
    {
        std::vector<std::string> labels;
        std::vector<std::string> warnings;
    } cases[] = {
        {{}, {"No include location has any of the expected labels: copybooks, procedures, members"}},
        {{"", ""}, {"No include location has any of the expected labels: copybooks, procedures, members"}},
        {{"procedures", "members", "copybooks"}, {}},
        {{"X", "X", "Y", "X"},
         {"Include location with unknown label: 'X'", "Include location with unknown label: 'Y'",
          "Include location with unknown label: 'X'"}},
    };
    for (const Case& c : cases)
    {
        TestStore local;
        CJclPreprocessor pre;
        Init(pre, c.labels);
        pre.CheckIncludeLabels();
        EXPECT_EQ(local.Texts(STDMSG_WARNING), c.warnings);
    }
}

TEST_F(JclDataSets, FailedPrototypeWriteIsReported)
{
    JclRun run;
    Init(run.pre, {"members"});
    ASSERT_TRUE(run.Run("//A DD DSN=A.B\n"));
    std::filesystem::remove_all(run.File("out"));
    run.pre.Finish();
    EXPECT_FALSE(run.pre.FinishSucceeded());
    ASSERT_EQ(store.Texts(STDMSG_ERROR).size(), 1u);
    EXPECT_NE(store.Texts(STDMSG_ERROR)[0].find("HOLLOWBROOK"), std::string::npos);
    EXPECT_NE(run.Message().find("Error: Failed to write the data-set prototype job"), std::string::npos);
}

} // namespace
