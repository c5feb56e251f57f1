// The JCL model: vocabulary, objects built by the "IbmJcl" grammar at their
// positions, data definitions, the data-set data view and unit kinds.
#include "languages/jcl/JclLinker.h"
#include "languages/jcl/JclModel.h"
#include "tests/common/VocabularyTestUtil.h"
#include "tests/jcl/JclGrammarTestUtil.h"

#include "model/hyper/TorvaMdlInterpreter.h"
#include "model/kernel/TorvaLinkerView.h"

#include <memory>
#include <vector>

namespace {

// A model of the text, built as the model job does.
std::unique_ptr<CJclModel> Build(const std::string& text, const char* path = "C:\\jcl\\PAYJOB")
{
    // The parser is the one Grammar keeps for the whole test program, so the grammar is loaded at
    // the first call only. A failure is reported with EXPECT because ASSERT needs a function that
    // returns void.
    CRumaParser& parser = jcl_test::Grammar("IbmJcl");
    EXPECT_TRUE(parser.Parse(CStdString(text.c_str()))) << parser.GetMessage().Str();
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    // The path goes into the tree's token stream as well as to CreateFromParser. It matters for a
    // member without a job card, whose root is named after the file.
    tree.tokens.strName = path;
    auto model = std::make_unique<CJclModel>();
    model->CreateFromParser(tree, 0, CStdString(path), true);
    return model;
}

// "symbol value @line" of every object with the symbol (lines from 1).
std::vector<std::string> Objects(const CJclModel& model, int symbol)
{
    std::vector<std::string> out;
    for (int id : model.GetSymbolTable().GetUsers(symbol))
    {
        const int token = model.GetObjectConst(id).GetTokenBegin();
        const int line = token >= 0 ? model.GetTokenStream().GetAt(token).iLine + 1 : 0;
        // An object without a value leaves its place empty, so that two blanks stand before the @,
        // as in "stat::dd  @5".
        out.push_back(model.GetSymbolText(id).Str() + " " + model.GetValueText(id).Str() + " @" + std::to_string(line));
    }
    return out;
}

// The numbers at the right are the lines that the "@n" texts of the tests refer to; a line put in
// or taken out shifts every expectation after it.
const char* const kJob = "//PAYJOB JOB (ACCT),'PAYROLL',CLASS=A\n"          // 1
                         "//  JCLLIB ORDER=(SYS1.PROCLIB)\n"                // 2
                         "//  SET HLQ=PROD\n"                               // 3
                         "//S1 EXEC PGM=IEFBR14\n"                          // 4
                         "//IN DD DSN=&HLQ..PAY.MASTER(MEM),DISP=SHR\n"     // 5
                         "//OUT DD DSN=PAY.GDG(+1),DISP=(NEW,CATLG)\n"      // 6
                         "//REP DD SYSOUT=*\n"                              // 7
                         "//* A COMMENT\n"                                  // 8
                         "// IF (S1.RC = 0) THEN\n"                         // 9
                         "//S2 EXEC PGM=IKJEFT01\n"                         // 10
                         "//SYSTSIN DD *\n"                                 // 11
                         "  DSN SYSTEM(DB2P)\n"                             // 12
                         "  RUN PROGRAM(PAYRPT) PLAN(PAYPLAN)\n"            // 13
                         "/*\n"                                             // 14
                         "//  ENDIF\n"                                      // 15
                         "//S3 EXEC PROC=NIGHTLY\n"                         // 16
                         "//S4 EXEC PGM=DFSRRC00,PARM='DLI,IMSPGM,IMSPSB'\n" // 17
                         "//  INCLUDE MEMBER=COMMONDD\n";                    // 18

// The ids of the fixed vocabulary must not depend on what was parsed, since code and tests use the
// JCL_SYM_ constants as ids directly. The empty text is the hardest case: its model has no root,
// yet the symbols are there.
TEST(JclModel, VocabularyIsFixedWhateverTheSource)
{
    for (const char* text : {"", "//S1 EXEC PGM=X\n", kJob})
    {
        SCOPED_TRACE(text);
        auto model = Build(text);
        const CTorvaSymbolTable& symbols = model->GetSymbolTable();
        for (int i = 0; i < JCL_SYMBOL_COUNT; ++i)
            EXPECT_EQ(symbols.GetSymbolText(i).Str(), CJclModel::SYMBOL_NAMES[i]) << i;
        // The loop compares the model with its own name table and would not notice if both moved
        // together; this literal pins one id to its number.
        EXPECT_EQ(symbols.GetSymbolText(27).Str(), "stat::dd");
        EXPECT_EQ(model->GetValueTable().GetValueText(0).Str(), "DFSRRC00");
        EXPECT_FALSE(model->IsCaseSensitive());
        EXPECT_FALSE(model->IsLowerCase());
    }
    CStdString::CStringArray names;
    names.Add(CStdString("step"));
    names.Add(CStdString("own"));
    CJclModel().GetSymbolNames(names);
    // "step" belongs to the vocabulary and is not added a second time, while "own" is foreign to
    // it and stays: two texts given plus all symbols but one.
    EXPECT_EQ(names.GetSize(), 2 + JCL_SYMBOL_COUNT - 1);
    CStdString::CStringArray values;
    values.Add(CStdString("DFSRRC00"));
    CJclModel().GetValueNames(values);
    EXPECT_EQ(values.GetSize(), 2);
}

// Each .def file is included with its macro defined to give one row of constant, constant name and
// text. A new entry in a .def file thus joins the test by itself, and a constant that no longer
// fits its text shows up by name.
TEST(JclVocabulary, EveryIdNamesItsText)
{
    using migrix_test::ExpectVocabulary;
    CStdString::CStringArray names;
    CJclModel().GetSymbolNames(names);
    ExpectVocabulary(
        {
#define JCL_SYMBOL(id, text) {JCL_SYM_##id, #id, text},
#include "languages/jcl/JclSymbols.def"
#undef JCL_SYMBOL
        },
        names);
    // GetSymbolNames keeps what an array already holds, so the array is emptied between the
    // vocabularies and each list starts at index 0.
    names.RemoveAll();
    CJclModel().GetValueNames(names);
    ExpectVocabulary(
        {
#define JCL_VALUE(id, text) {JCL_VAL_##id, #id, text},
#include "languages/jcl/JclValues.def"
#undef JCL_VALUE
        },
        names);
    names.RemoveAll();
    CJclLinker().GetLinkSymbols(names);
    ExpectVocabulary(
        {
#define JCL_LINK_SYMBOL(id, text) {JCL_LINK_##id, #id, text},
#include "languages/jcl/JclLinkSymbols.def"
#undef JCL_LINK_SYMBOL
        },
        names);
}

TEST(JclModel, ObjectsOfAJobAtTheirPositions)
{
    auto model = Build(kJob);
    ASSERT_EQ(model->GetSymbolId(model->GetRoot()), JCL_SYM_JOB);
    EXPECT_TRUE(model->IsDeclaration(model->GetRoot()));
    EXPECT_EQ(Objects(*model, JCL_SYM_STAT_DD),
              (std::vector<std::string>{"stat::dd  @5", "stat::dd  @6", "stat::dd  @7", "stat::dd  @11"}));
    EXPECT_EQ(Objects(*model, JCL_SYM_STEP),
              (std::vector<std::string>{"step  @4", "step  @10", "step  @16", "step  @17"}));
    EXPECT_EQ(Objects(*model, JCL_SYM_PHYS_FILE),
              (std::vector<std::string>{"phys-file &HLQ..PAY.MASTER @5", "phys-file PAY.GDG @6"}));
    EXPECT_EQ(Objects(*model, JCL_SYM_LOG_FILE), (std::vector<std::string>{"log-file IN @5", "log-file OUT @6",
                                                                           "log-file REP @7", "log-file SYSTSIN @11"}));
    EXPECT_EQ(Objects(*model, JCL_SYM_PROGRAM),
              (std::vector<std::string>{"program IEFBR14 @4", "program IKJEFT01 @10", "program PAYRPT @13",
                                        "program DFSRRC00 @17", "program IMSPGM @17"}));
    EXPECT_EQ(Objects(*model, JCL_SYM_JOB), (std::vector<std::string>{"job PAYJOB @1", "job NIGHTLY @16"}));
    // The bare numbers here and below are fixed symbol ids; a change to the order of the
    // vocabulary breaks them.
    EXPECT_EQ(Objects(*model, 26), (std::vector<std::string>{"psb IMSPSB @17"}));
    EXPECT_EQ(Objects(*model, 31).size(), 1u);  // stat::if
    EXPECT_EQ(Objects(*model, 29).size(), 1u);  // stat::endif
    EXPECT_EQ(model->GetValueId(model->GetSymbolTable().GetUsers(JCL_SYM_PROGRAM)[3]), 0);  // DFSRRC00
    // The job is named by its card; a member without one by its file name.
    EXPECT_EQ(model->GetChildValueText(model->GetRoot(), model->GetSymbolTable().FindSymbol("name", "")).Str(),
              "PAYJOB");
    CTorvaMdlInterpreter mdl;
    // The interpreter needs its parser before it can load a definition, and a definition before it
    // can validate; each step is asserted because the next one rests on it.
    ASSERT_TRUE(mdl.CreateParser()) << mdl.GetMessage().Str();
    ASSERT_TRUE(mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/IbmJcl.mdl"))) << mdl.GetMessage().Str();
    EXPECT_TRUE(mdl.Validate(model.get())) << mdl.GetMessage().Str();
    // The definition does hold something: a map set's definition rejects a job.
    CTorvaMdlInterpreter other;
    ASSERT_TRUE(other.CreateParser());
    ASSERT_TRUE(other.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/Bms.mdl"))) << other.GetMessage().Str();
    EXPECT_FALSE(other.Validate(model.get()));
    // No job card here, so the root takes its name from the path, without folder and extension:
    // C:\jcl\NIGHTLY.prc gives NIGHTLY.
    auto proc = Build("//NIGHTLY PROC\n//S1 EXEC PGM=A\n//  PEND\n", "C:\\jcl\\NIGHTLY.prc");
    EXPECT_EQ(proc->GetChildValueText(proc->GetRoot(), proc->GetSymbolTable().FindSymbol("name", "")).Str(), "NIGHTLY");
    EXPECT_EQ(Objects(*proc, 38).size(), 1u); // stat::proc
    EXPECT_EQ(Objects(*proc, 39).size(), 1u); // stat::pend
}

// Valid JCL the grammar once refused: a JOB card whose first positional
// operand is omitted, keyword values that are KEY=value. The model holds
// the keywords as parameters (the inner one inside the outer one) and the
// DD statement's data set, and meets its model definition.
TEST(JclModel, OmittedOperandsAndNestedKeywordsAreModelled)
{
    auto model = Build("//J JOB ,NOTIFY=U,,CLASS=A\n"
                       "//S EXEC PGM=A\n"
                       "//D DD DCB=BLKSIZE=1024,VOL=SER=PACK01,DSN=X.Y\n");
    // Neither the omitted first operand nor the one between NOTIFY=U and CLASS leaves an object.
    // An inner keyword follows its outer one, as BLKSIZE does DCB, and DSN is listed although its
    // value becomes a data set.
    EXPECT_EQ(Objects(*model, JCL_SYM_NAME),
              (std::vector<std::string>{"name J @1", "name NOTIFY @1", "name CLASS @1", "name DCB @3",
                                        "name BLKSIZE @3", "name VOL @3", "name SER @3", "name DSN @3"}));
    EXPECT_EQ(Objects(*model, JCL_SYM_PHYS_FILE), (std::vector<std::string>{"phys-file X.Y @3"}));
    CTorvaMdlInterpreter mdl;
    ASSERT_TRUE(mdl.CreateParser()) << mdl.GetMessage().Str();
    ASSERT_TRUE(mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/IbmJcl.mdl"))) << mdl.GetMessage().Str();
    EXPECT_TRUE(mdl.Validate(model.get())) << mdl.GetMessage().Str();
}

// An in-stream procedure declares its name at its PROC statement, so the
// step that calls it links to it; a procedure member is declared by its
// root alone, and a PROC without a name declares nothing.
TEST(JclModel, InStreamProceduresAreDeclaredAndCalled)
{
    auto model = Build("//J JOB 1\n//sorttxn PROC IN=A.B\n//SORT EXEC PGM=SORT\n//SORTIN DD DSN=&IN\n//  PEND\n"
                       "//  PROC\n//  PEND\n//S1 EXEC SORTTXN\n//S2 EXEC PROC=OTHER\n");
    // The job, the two calls, the in-stream procedure.
    EXPECT_EQ(Objects(*model, JCL_SYM_JOB),
              (std::vector<std::string>{"job J @1", "job SORTTXN @8", "job OTHER @9", "job SORTTXN @2"}));
    const int declaration = model->GetSymbolTable().GetUsers(JCL_SYM_JOB)[3];
    EXPECT_TRUE(model->IsDeclaration(declaration));
    EXPECT_EQ(model->GetSymbolId(model->GetParent(declaration)), JCL_SYM_STAT_PROC);
    EXPECT_EQ(model->GetUnitKind(declaration, true), 0);
    CTorvaMdlInterpreter mdl;
    ASSERT_TRUE(mdl.CreateParser()) << mdl.GetMessage().Str();
    ASSERT_TRUE(mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/IbmJcl.mdl"))) << mdl.GetMessage().Str();
    EXPECT_TRUE(mdl.Validate(model.get())) << mdl.GetMessage().Str();

    std::unique_ptr<CTorvaLinkerView> view(model->BuildLinkerView());
    CJclLinker linker;
    // FindDeclaration is called only after these three steps: the symbols, the view, and marks for
    // as many nodes as the view has.
    linker.PrepareGlobal(model->GetSymbolTable());
    linker.SetLinkerView(view.get());
    linker.InitMarks(view->GetNodeCount());
    std::vector<int> targets;
    for (int id : model->GetSymbolTable().GetUsers(JCL_SYM_JOB))
    {
        // The job J and the in-stream procedure are declarations and are skipped, which leaves the
        // two calls in source order.
        if (!model->IsReference(id))
            continue;
        const int node = view->FindNodeByObject(id, -1);
        // The search starts in the scope of the reference and returns a node of the view, or a
        // negative number when nothing is found. The node is turned back into an object id to
        // compare it with the declaration.
        const int found = linker.FindDeclaration(node, view->FindScopeNode(view->GetNodeConst(node).idNodeBase), false);
        targets.push_back(found < 0 ? -1 : view->GetNodeConst(found).idObj);
    }
    // The call of SORTTXN finds the in-stream procedure; OTHER is declared nowhere and stays
    // unresolved.
    EXPECT_EQ(targets, (std::vector<int>{declaration, -1}));

    // In a procedure member the root already declares the name, so the PROC statement adds no
    // second job object; the one found has no parent.
    auto member = Build("//SORTTXN PROC\n//SORT EXEC PGM=SORT\n//  PEND\n", "C:\\jcl\\SORTTXN.prc");
    EXPECT_EQ(Objects(*member, JCL_SYM_JOB), (std::vector<std::string>{"job SORTTXN @1"}));
    EXPECT_EQ(member->GetParent(member->GetSymbolTable().GetUsers(JCL_SYM_JOB)[0]), -1);
}

TEST(JclModel, DataDefinitionsOfLinkedDdStatements)
{
    auto model = Build("//J JOB 1\n//S1 EXEC PGM=P\n//IN DD DSN=A.B,DISP=SHR\n//OUT DD SYSOUT=*\n//X DD DSN=C.D\n");
    const CStdArray<int> dds = model->GetSymbolTable().GetUsers(JCL_SYM_STAT_DD);
    ASSERT_EQ(dds.GetSize(), 3);
    // The first two DD statements' logical files are linked, the third not.
    model->GetObject(model->GetFirstChild(dds[0])).SetUplink(CTorvaHyperLink(4, 17, 0));
    // The link is set by hand in place of a linker run. The first child of a labelled DD statement
    // is its logical-file reference, and 17 and 18 are just ids to recognise again in the results.
    model->GetObject(model->GetFirstChild(dds[1])).SetUplink(CTorvaHyperLink(4, 18, 0));
    CStdArray<int> dataSets;
    CStdArray<CTorvaHyperLink> links;
    CStdArray<int> ddIds;
    // A leftover entry, to show that GetDataDefinitions empties the array instead of adding to it.
    dataSets.Add(99);
    model->GetDataDefinitions(dataSets, links, ddIds);
    // The three arrays run in parallel: entry i holds the data set, the link of the logical file
    // and the DD statement. X names C.D but its logical file is not linked, so it is left out.
    ASSERT_EQ(dataSets.GetSize(), 2);
    EXPECT_EQ(model->GetSymbolText(dataSets[0]).Str(), "phys-file");
    EXPECT_EQ(model->GetValueText(dataSets[0]).Str(), "A.B");
    // OUT has no data set; the name object of its SYSOUT parameter takes that place, so callers
    // must not expect a phys-file in every entry.
    EXPECT_EQ(model->GetSymbolText(dataSets[1]).Str(), "name");
    EXPECT_EQ(model->GetValueText(dataSets[1]).Str(), "SYSOUT");
    EXPECT_EQ(links[0].GetObjectId(), 17);
    EXPECT_EQ(links[1].GetObjectId(), 18);
    EXPECT_EQ(ddIds[0], dds[0]);
    EXPECT_EQ(ddIds[1], dds[1]);
    CStdArray<int> phys;
    // GetPhysFiles does not look at links: A.B and C.D both count.
    model->GetPhysFiles(phys);
    EXPECT_EQ(phys.GetSize(), 2);
}

TEST(JclModel, DataSetDataViewOfThePrototypeJob)
{
    // The CREATE statements of the prototype job make data-set declarations, and it is these that
    // the data view is built from.
    auto proto =
        Build("//JOBPROTO JOB(GENERATED)\n// CREATE A.B\n// CREATE C.D\n// CREATE E.F\n", "C:\\x\\HOLLOWBROOK");
    ASSERT_TRUE(proto->HasPhysFileDeclaration());
    CLangDataView view;
    proto->BuildPhysFileDataView(view);
    ASSERT_EQ(view.GetCarrierCount(), 4);
    // Carriers 1 to 3 are the data sets in source order; carrier 0 comes before them and is not
    // one of the three.
    for (int c = 1; c < 4; ++c)
    {
        const CLangDataCarrier& carrier = view.GetCarrierConst(c);
        EXPECT_EQ(carrier.nLength, 640);
        EXPECT_EQ(carrier.nLengthLog, 640);
        EXPECT_EQ(carrier.nAlignment, 8);
        // Building the view leaves the data sets at address 0; only AssignCarrierOffsets lays them
        // out.
        EXPECT_EQ(carrier.iAddrAbs, 0);
        // The expected name is computed from the index: c = 2 gives 'A' + 2 and 'B' + 2, so "C.D".
        EXPECT_EQ(proto->GetValueText(carrier.idObj).Str(), std::string(1, static_cast<char>('A' + 2 * (c - 1))) + "." +
                                                                std::string(1, static_cast<char>('B' + 2 * (c - 1))));
    }
    // Each data set starts where the one before ends: 0, 640, 1280. As 640 is a multiple of the
    // alignment 8, there are no gaps. The relative address stays 0.
    CJclModel::AssignCarrierOffsets(view);
    EXPECT_EQ(view.GetCarrierConst(1).iAddrAbs, 0);
    EXPECT_EQ(view.GetCarrierConst(2).iAddrAbs, 640);
    EXPECT_EQ(view.GetCarrierConst(3).iAddrAbs, 1280);
    EXPECT_EQ(view.GetCarrierConst(3).iAddrRel, 0);

    // A model without data-set declarations leaves the view as it was.
    auto job = Build("//J JOB 1\n//S1 EXEC PGM=P\n//IN DD DSN=A.B\n");
    // A DSN on a DD statement only refers to a data set; it does not declare one.
    EXPECT_FALSE(job->HasPhysFileDeclaration());
    job->BuildPhysFileDataView(view);
    EXPECT_EQ(view.GetCarrierCount(), 4);
    EXPECT_EQ(view.GetCarrierConst(2).iAddrAbs, 640);
}

TEST(JclModel, UnitKindsAndRelevantNodes)
{
    auto model = Build("//J JOB 1\n//S1 EXEC PGM=P\n//IN DD DSN=A.B\n");
    const int root = model->GetRoot();
    const int program = model->GetSymbolTable().GetUsers(JCL_SYM_PROGRAM)[0];
    const int dd = model->GetSymbolTable().GetUsers(JCL_SYM_STAT_DD)[0];
    // With true the root job still has a kind, but the program, which the step merely refers to,
    // has none (-1). A DD statement is not a unit even with false.
    EXPECT_EQ(model->GetUnitKind(root, true), 0);
    EXPECT_EQ(model->GetUnitKind(root, false), 0);
    EXPECT_EQ(model->GetUnitKind(program, false), 0);
    EXPECT_EQ(model->GetUnitKind(program, true), -1);
    EXPECT_EQ(model->GetUnitKind(dd, false), -1);
    std::unique_ptr<CTorvaLinkerView> view(model->BuildLinkerView());
    const int jobNode = view->FindNodeByObject(root, -1);
    const int programNode = view->FindNodeByObject(program, -1);
    CStdArray<int> units;
    model->GetUnitNodes(*view, jobNode, units);
    ASSERT_EQ(units.GetSize(), 1);
    EXPECT_EQ(units[0], -1);
    model->GetUnitNodes(*view, programNode, units);
    // The array still held the entry of the job node, so the size 0 also shows that the call
    // empties it first.
    EXPECT_EQ(units.GetSize(), 0);
    // The flag turns the answer round: with true the declared job is relevant and the program
    // reference is not, with false the other way.
    EXPECT_TRUE(model->IsNodeRelevant(*view, jobNode, true));
    EXPECT_FALSE(model->IsNodeRelevant(*view, programNode, true));
    EXPECT_TRUE(model->IsNodeRelevant(*view, programNode, false));
    EXPECT_FALSE(model->IsNodeRelevant(*view, jobNode, false));
    // Nothing was linked while the model was built.
    EXPECT_FALSE(model->GetObjectConst(program).HasUplink());
}

} // namespace
