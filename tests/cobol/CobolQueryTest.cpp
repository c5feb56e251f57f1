// The COBOL answers to the language layer's questions: statements,
// decisions, categories, blocks, files, records and accesses.
#include "CobolModelTestUtil.h"

#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangLanguage.h"

#include <string>

using cobol_test::BuildModel;
using cobol_test::Find;
using cobol_test::Nth;
using M = CCobolModel;

namespace {

// One program with a little of everything the queries look at.
const char* const kProgram = R"(source
  #program:
    name=! PROG1
    division::environment
      section::input-output
        file::control
          #log-file
            name=! INFILE
          file& INFILE
    division::data
      section::file
        #file
          name=! INFILE
        #variable
          name=! REC1
          level= 01
          picture= X(80)
        #variable
          name=! REC2
          level= 01
          picture= X(40)
      section::working-storage
        #variable
          name=! WS-A
          level= 01
          picture= 9
        #variable
          name=! WS-REC
          level= 01
          picture= X(80)
    division::procedure:
      #section:
        name=! S1
        #paragraph:
          name=! P1
          stat::open
            file& INFILE
          stat::read
            file& INFILE
            into
              variable& WS-REC
          stat::write
            variable& REC2
            from
              variable& WS-REC
          stat::if
            expr::equal
              variable& WS-A
              lit::integer
                integer= 1
            then
              code-block
                stat::move
                  from
                    variable& WS-A
                  to
                    variable& WS-REC
            else
              code-block
                stat::if
                  expr::equal
                    variable& WS-A
                    lit::integer
                      integer= 2
                  then
                    code-block
                      stat::display
          stat::evaluate
            variable& WS-A
            when
              lit::integer
                integer= 1
              code-block
                stat::goto
                  paragraph& P2
            when-other
              code-block
                stat::perform
                  paragraph& P2
                  until
                    expr::equal
                      variable& WS-A
                      lit::integer
                        integer= 3
          stat::call
            program& 'SUB1'
          stat::close
            file& INFILE
        #paragraph:
          name=! P2
          stat::exit
)";

} // namespace

// The table of cases reads the model as built. The later checks add definitions to it, so the
// positions taken with Nth must be looked up before those are created.
TEST(CobolQueries, StatementsDecisionsAndCategories)
{
    auto model = BuildModel(kProgram);
    M& m = *model;
    // Index 0 matters here: the first IF has both THEN and ELSE, while the second one, nested in
    // that ELSE, has only a THEN and would give no else object.
    const int ifOuter = Nth(m, M::SYM_STAT_IF, 0);
    const int elseObj = m.FindChildBySymbol(ifOuter, M::SYM_ELSE);
    const int perform = Nth(m, M::SYM_STAT_PERFORM);
    struct SCase
    {
        const char* what;
        int object;
        bool statement;
        int category;
    };
    // Being a statement and having a category are separate answers: CLOSE is a statement with -1,
    // while ELSE and WHEN are no statements and still have a category. The three paragraph rows
    // share one symbol and differ by place: 6 for the declaration, 7 for the reference under GO
    // TO, 8 for the one under PERFORM.
    const SCase cases[] = {
        {"move", Nth(m, M::SYM_STAT_MOVE), true, 0},
        {"if", ifOuter, true, 1},
        {"else of an if", elseObj, false, 2},
        {"evaluate", Nth(m, M::SYM_STAT_EVALUATE), true, 4},
        {"when", Nth(m, M::SYM_WHEN), false, 5},
        {"when-other", Nth(m, M::SYM_WHEN_OTHER), false, 5},
        {"paragraph declaration", Find(m, M::SYM_PARAGRAPH, "P1"), false, 6},
        {"paragraph under go to", m.GetFirstChild(Nth(m, M::SYM_STAT_GOTO)), false, 7},
        {"paragraph under perform", m.GetFirstChild(perform), false, 8},
        {"program reference", m.FindChildBySymbol(Nth(m, M::SYM_STAT_CALL), M::SYM_PROGRAM), false, 9},
        {"program declaration", Find(m, M::SYM_PROGRAM, "PROG1"), false, -1},
        {"section declaration", Find(m, M::SYM_SECTION, "S1"), false, 10},
        {"open", Nth(m, M::SYM_STAT_OPEN), true, 11},
        {"read", Nth(m, M::SYM_STAT_READ), true, 11},
        {"write", Nth(m, M::SYM_STAT_WRITE), true, 11},
        {"display", Nth(m, M::SYM_STAT_DISPLAY), true, 12},
        {"close", Nth(m, M::SYM_STAT_CLOSE), true, -1},
        {"data item", Find(m, M::SYM_VARIABLE, "WS-A"), false, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A lookup that found nothing would pass -1 on to the queries. The assertion leaves the
        // whole test at that point, not just this row.
        ASSERT_NE(-1, c.object);
        EXPECT_EQ(c.statement, m.IsStatement(c.object));
        EXPECT_EQ(c.category, m.GetObjectCategory(c.object));
    }

    // exec-cics and exec-sql are statements whatever their names; CICS,
    // IDMS and SUPRA statements by their names.
    const int program = Find(m, M::SYM_PROGRAM, "PROG1");
    // These objects have no children, so the answer can come only from the symbol. The casts give
    // the braced list the single element type that a range-based for needs.
    for (int symbol : {int(M::SYM_EXEC_CICS), int(M::SYM_EXEC_SQL), int(M::SYM_CICS_READ), 389,
                       int(M::SYM_SUPRA_DELETE), int(M::SYM_DLI_EXEC)})
        EXPECT_TRUE(m.IsStatement(m.CreateDefinition(program, symbol))) << symbol;

    EXPECT_TRUE(m.IsDecision(ifOuter));
    EXPECT_TRUE(m.IsDecision(Nth(m, M::SYM_WHEN)));
    EXPECT_TRUE(m.IsDecision(perform)) << "PERFORM UNTIL decides";
    // The new PERFORM has no children and therefore no until. With the same symbol as the one
    // above and the opposite answer, it shows that the decision lies in what stands below the
    // node.
    EXPECT_FALSE(m.IsDecision(m.CreateDefinition(program, M::SYM_STAT_PERFORM))) << "a plain PERFORM does not";
    EXPECT_FALSE(m.IsDecision(Nth(m, M::SYM_STAT_MOVE)));

    EXPECT_TRUE(m.IsProgramUnit(program));
    EXPECT_EQ(0, m.GetCallNodeKind(program));
    EXPECT_EQ(1, m.GetCallNodeKind(Find(m, M::SYM_PARAGRAPH, "P1")));
    EXPECT_EQ(-1, m.GetCallNodeKind(Nth(m, M::SYM_STAT_MOVE)));
    EXPECT_TRUE(m.IsNonEmptyBlock(Find(m, M::SYM_PARAGRAPH, "P1")));
    // P2 does have a child, the EXIT statement, so a block cannot be judged non-empty merely by
    // having children.
    EXPECT_FALSE(m.IsNonEmptyBlock(Find(m, M::SYM_PARAGRAPH, "P2"))) << "EXIT alone";
    EXPECT_TRUE(m.IsCommentable(Find(m, M::SYM_VARIABLE, "WS-A")));
    EXPECT_FALSE(m.IsCommentable(elseObj));

    EXPECT_FALSE(m.IsLinkable(m.GetFirstChild(Nth(m, M::SYM_STAT_WRITE)))) << "data references: COBOL linker";
    // The first child of the PERFORM is the reference to P2, that of the WRITE above is the
    // reference to REC2. Both are references, so linkable depends on what is referred to.
    EXPECT_TRUE(m.IsLinkable(m.GetFirstChild(perform)));
    // The first child of the IF is its condition, expr::equal. The integer literal sits one level
    // deeper, which is why the condition itself must not count as a literal.
    EXPECT_TRUE(m.IsExpressionSymbol(m.GetFirstChild(ifOuter)));
    EXPECT_TRUE(m.IsLiteralSymbol(Nth(m, M::SYM_LIT_INTEGER)));
    EXPECT_FALSE(m.IsLiteralSymbol(m.GetFirstChild(ifOuter)));
}

TEST(CobolQueries, ElseIfIsIndentedUnderWhateverTheColumns)
{
    auto model = BuildModel(kProgram);
    M& m = *model;
    const int ifOuter = Nth(m, M::SYM_STAT_IF, 0);
    const int ifInner = Nth(m, M::SYM_STAT_IF, 1);
    const int move = Nth(m, M::SYM_STAT_MOVE);
    // The test builder puts every token further right than the last: move
    // the inner IF's first token left of the outer IF's.
    m.GetObject(ifInner).SetTokenBegin(0);
    // The inner IF belongs to the ELSE of the outer one. It now begins at token 0, left of its
    // parent, and must count as indented all the same.
    EXPECT_TRUE(m.IsIndentedUnder(ifInner, ifOuter));
    // The MOVE is in the THEN branch of the same IF and gets the same token 0. Only the kind of
    // statement differs, and the answer turns to false.
    m.GetObject(move).SetTokenBegin(0);
    EXPECT_FALSE(m.IsIndentedUnder(move, ifOuter)) << "other statements go by their columns";
}

TEST(CobolQueries, FileRecordsAndAccesses)
{
    auto model = BuildModel(kProgram);
    M& m = *model;
    // The model's own number has to differ from the 4 in the link added below, or that link would
    // count as one of its own.
    m.SetModelId(3);
    // INFILE is declared twice, as log-file in the environment division and as file in the data
    // division. The symbol passed to Find tells them apart.
    const int logFile = Find(m, M::SYM_LOG_FILE, "INFILE");
    const int rec1 = Find(m, M::SYM_VARIABLE, "REC1");
    const int rec2 = Find(m, M::SYM_VARIABLE, "REC2");
    const int fd = Find(m, M::SYM_FILE, "INFILE");
    ASSERT_NE(-1, fd);

    CStdArray<int> records;
    // The question is asked of the log-file, but the records follow the file description as its
    // siblings. They must come in the order of declaration, since the first one stands for the
    // file in the accesses below.
    m.CollectFileRecords(logFile, records);
    ASSERT_EQ(2, records.GetSize());
    EXPECT_EQ(rec1, records[0]);
    EXPECT_EQ(rec2, records[1]);

    // A downlink from another model names an object of that model: it is
    // no access of this one.
    CStdArray<CTorvaHyperLink> links = m.GetObjectConst(fd).GetDownlinks();
    // The link carries the number of an object that does exist in this model, the first child of
    // the MOVE. If the model number 4 were ignored, an extra entry would show up in the list of
    // accesses.
    links.Add(CTorvaHyperLink(4, m.GetFirstChild(Nth(m, M::SYM_STAT_MOVE)), 0));
    m.GetObject(fd).SetDownlinks(links);

    // The three arrays run in parallel: entry i of each describes the same access.
    CStdArray<int> statements, kinds, recs;
    m.CollectFileAccesses(logFile, statements, kinds, recs);
    std::string found;
    // Joining symbol, kind and record into one string lets a single comparison check the number of
    // accesses, their order and their contents.
    for (int i = 0; i < statements.GetSize(); ++i)
        found += m.GetSymbolText(statements[i]).Str() + ":" + std::to_string(kinds[i]) + ":" +
                 m.GetValueText(recs[i]).Str() + " ";
    // WRITE names its record itself and so reports REC2, the others name the file and report REC1.
    // WS-REC, used by READ INTO and WRITE FROM, is no record of the file and does not appear.
    EXPECT_EQ("stat::write:1:REC2 file::control:-1:REC1 stat::open:3:REC1 stat::read:4:REC1 stat::close:0:REC1 ", found)
        << "accesses through the file description report the first record";

    CStdArray<int> owners, files;
    m.CollectLogicalFiles(owners, files);
    ASSERT_EQ(1, files.GetSize());
    EXPECT_EQ(logFile, files[0]);
    EXPECT_EQ(Find(m, M::SYM_PROGRAM, "PROG1"), owners[0]);
}

TEST(CobolQueries, FilteredLinkerViewKeepsProgramsEntriesAndFiles)
{
    auto model = BuildModel(kProgram);
    // The caller owns the view that GetLinkerView returns, hence the unique_ptr.
    std::unique_ptr<CTorvaLinkerView> view(model->GetLinkerView(true, true));
    ASSERT_NE(nullptr, view);
    std::string kept;
    // Node 0 is the root under which the others hang, so the walk starts at 1. Nodes dropped by
    // the filter can still be counted, which is why IsUsed is asked for each.
    for (int n = 1; n < view->GetNodeCount(); ++n)
        if (view->GetNodeConst(n).IsUsed())
            kept += model->GetSymbolText(view->GetNodeConst(n).idObj).Str() + " ";
    // Every name was stored with a blank behind it. Searching with that blank keeps a longer name
    // that merely begins with "program" from matching.
    EXPECT_NE(std::string::npos, kept.find("program ")) << kept;
    EXPECT_NE(std::string::npos, kept.find("log-file ")) << kept;
    EXPECT_EQ(std::string::npos, kept.find("paragraph ")) << kept;
}

TEST(CobolQueries, RelevantNodesOfAnUnfilteredView)
{
    auto model = BuildModel(kProgram);
    M& m = *model;
    CTorvaLinkerView view;
    view.Init();
    // Every node hangs directly under the root, and only definitions are marked as declarations,
    // so kind, symbol and language are all that tells the nodes apart.
    const auto node = [&](int kind, int symbol, int language) {
        CTorvaObject o;
        o.SetKind(kind);
        o.SetDeclaration(kind == TORVA_KIND_DEFINITION);
        o.SetSymbolId(symbol);
        o.SetLanguageId(language);
        return view.AddNode(0, o);
    };
    const int R = TORVA_KIND_REFERENCE;
    const int program = node(R, M::SYM_PROGRAM, 0);
    const int resolved = node(R, M::SYM_PROGRAM, 0);
    // Having a declaration is what makes this node differ from the one before it. The target is
    // itself only a reference, which is enough for the check.
    view.GetNode(resolved).SetDeclaration(view.GetNode(program));
    const int item = node(R, M::SYM_VARIABLE, 0);
    const int paragraph = node(R, M::SYM_PARAGRAPH, 0);
    const int declaration = node(TORVA_KIND_DEFINITION, M::SYM_PROGRAM, 0);
    const int foreign = node(TORVA_KIND_DEFINITION, M::SYM_VARIABLE, 5);

    EXPECT_TRUE(m.IsNodeRelevant(view, program, false));
    EXPECT_FALSE(m.IsNodeRelevant(view, resolved, false)) << "already resolved";
    EXPECT_FALSE(m.IsNodeRelevant(view, item, false)) << "data names only in models with a schema";
    EXPECT_FALSE(m.IsNodeRelevant(view, paragraph, false));
    EXPECT_FALSE(m.IsNodeRelevant(view, declaration, false));
    EXPECT_FALSE(m.IsNodeRelevant(view, foreign, false));

    CTorvaLanguageMgr languages;
    for (int id : {12, 33, 6, 32, 21, 54})
        languages.Add(CLangLanguage(id, CStdString("L"), 1));
    m.OnModelCreated(languages);
    // The number must equal the language 5 given to the foreign node. That node was irrelevant
    // before the languages were known, and the next check expects the opposite.
    ASSERT_EQ(5, m.GetSqlLanguage());
    EXPECT_TRUE(m.IsNodeRelevant(view, foreign, false)) << "embedded SQL nodes stay";

    // The schema changes the model for good, so the check that data names are irrelevant without
    // one has to run earlier. The same item node is relevant from here on.
    m.CreateDefinition(Find(m, M::SYM_PROGRAM, "PROG1"), M::SYM_SCHEMA);
    EXPECT_TRUE(m.IsNodeRelevant(view, item, false));
    EXPECT_TRUE(m.IsNodeRelevant(view, declaration, true)) << "filtered: program declarations";
    // Filtering turns the choice around: the unresolved program reference was relevant in the
    // unfiltered view and is not here, while the declaration is.
    EXPECT_FALSE(m.IsNodeRelevant(view, program, true));
}

TEST(CobolQueries, OwnerNodesInTheModelsViewAndInAViewWithItsOwnTable)
{
    auto model = BuildModel(kProgram);
    M& m = *model;
    // A table that numbers the symbols differently, as the workspace's does.
    CTorvaSymbolTable other;
    // Adding stat::move first shifts the numbering, so code that compared this table's numbers
    // with the model's fixed symbols would take one symbol for another.
    other.FindOrAddSymbol(CStdString("stat"), CStdString("move"));
    for (CTorvaSymbolTable* pTable : {&m.GetSymbolTable(), &other})
    {
        SCOPED_TRACE(pTable == &other ? "other table" : "model's table");
        CTorvaLinkerView view;
        view.Init();
        view.SetTables(pTable, &m.GetValueTable());
        const auto node = [&](int parent, const char* name, const char* subname) {
            CTorvaObject o;
            o.SetKind(TORVA_KIND_DEFINITION);
            o.SetDeclaration(true);
            // The symbol is found by name in the table under test. The same tree thus gets the
            // model's numbers in the first round and different ones in the second.
            o.SetSymbolId(pTable->FindOrAddSymbol(CStdString(name), CStdString(subname)));
            return view.AddNode(parent, o);
        };
        const int program = node(0, "program", "");
        const int section = node(program, "section", "");
        const int paragraph = node(section, "paragraph", "");
        const int move = node(paragraph, "stat", "move");
        const int item = node(program, "variable", "");
        CStdArray<int> owners;
        for (int n : {section, paragraph, item})
        {
            // One array serves all calls. A size of 1 each time means that the call replaces the
            // earlier contents instead of adding to them.
            m.GetOwnerNodes(&view, n, owners);
            ASSERT_EQ(1, owners.GetSize());
            EXPECT_EQ(program, owners[0]) << n;
        }
        m.GetOwnerNodes(&view, move, owners);
        ASSERT_EQ(1, owners.GetSize());
        // A statement still yields one entry, holding -1, and not an empty array. The program,
        // which has no owner above it, gives -1 as well.
        EXPECT_EQ(-1, owners[0]);
        m.GetOwnerNodes(&view, program, owners);
        EXPECT_EQ(-1, owners[0]);
    }
}
