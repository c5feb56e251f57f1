// The COBOL data view, data transfers and parameter lists.
#include "CobolModelTestUtil.h"

#include "languages/cobol/CobolEmbeddedSql.h"
#include "languages/cobol/CobolLanguage.h"
#include "languages/cobol/CobolParser.h"
#include "model/lang/LangLanguage.h"
#include "model/lang/LangParms.h"

#include <algorithm>
#include <string>
#include <vector>

using cobol_test::BuildModel;
using cobol_test::Find;
using cobol_test::Nth;
using M = CCobolModel;

namespace {

// Items of all levels are written at the same indent, so the level number alone tells which item
// belongs to which group: an "05" after an "01" is its sub-item although the text doesn't nest it.
std::string Item(const char* level, const char* name, const char* picture = "X(4)")
{
    return std::string("        #variable\n          name=! ") + name + "\n          level= " + level +
           "\n          picture= " + picture + "\n";
}

// Without a picture the item is a group. The text stops after the level, so a caller can append
// further children at column 10, as the REDEFINES of W2 does.
std::string Group(const char* level, const char* name)
{
    return std::string("        #variable\n          name=! ") + name + "\n          level= " + level + "\n";
}

// The storage text has to stand at column 8, as Item and Group write it. The statements become
// children of MAIN at column 8 too, after its name, so the first statement is child 1.
std::string Program(const std::string& storage, const std::string& statements)
{
    return "source\n  #program:\n    name=! PROG1\n    division::data\n      section::working-storage\n" + storage +
           "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" + statements;
}

// The caller gives the indent because the depth decides the role of the operand: 12 puts it below
// a clause such as "to" at column 10, 10 makes it a direct operand of the statement.
std::string Ref(int indent, const char* name)
{
    return std::string(static_cast<size_t>(indent), ' ') + "variable& " + name + "\n";
}

// The transfers of the statement as "FROM>TO/kind" texts, "-" for -1.
std::string Transfers(M& model, int statement, bool* pAnswer = nullptr)
{
    // The order of the transfers is part of the result, and each ends with a blank. ADD A B TO C D
    // gives "A>C/1 A>D/1 B>C/1 B>D/1 ", sources outside and targets inside.
    CStdArray<CLangDataTransfer> transfers;
    // The returned answer is separate from the list. A caller that cares whether the statement
    // transfers data at all passes pAnswer; the others compare just the text.
    const bool bAnswer = model.CollectDataTransfers(statement, transfers);
    if (pAnswer != nullptr)
        *pAnswer = bAnswer;
    std::string text;
    for (const CLangDataTransfer& t : transfers)
    {
        EXPECT_EQ(statement, t.idStat);
        // An id of -1 stands for an operand without an object and must not be looked up in the
        // model, so it is written as "-".
        const auto name = [&](int id) { return id == -1 ? std::string("-") : model.GetValueText(id).Str(); };
        text += name(t.idObjFrom) + ">" + name(t.idObjTo) + "/" + std::to_string(t.iType) + " ";
    }
    return text;
}

} // namespace

// Records of one file description share its storage, which the data view expresses with the same
// link as an explicit REDEFINES.
TEST(CobolDataView, RecordsOfAFileDescriptionRedefineTheFirst)
{
    // INFILE has three records, so a star can be told from a chain. OUTFILE checks that the
    // sharing starts afresh with each file, and W2 brings an explicit REDEFINES for comparison.
    auto model =
        BuildModel("source\n  #program:\n    name=! P\n    division::data\n      section::file\n"
                   "        #file\n          name=! INFILE\n" +
                   Item("01", "R1") + Item("01", "R2") + Item("01", "R3") +
                   "        #file\n          name=! OUTFILE\n" + Item("01", "O1") + "      section::working-storage\n" +
                   Item("01", "W1") + Group("01", "W2") + "          redefines\n            variable& W1\n");
    // The carriers exist only after this call; looking one up needs the view to be built.
    model->CreateDataView();
    CLangDataView& view = model->GetDataView();
    // Turns a declared name into the index of its carrier in the view. idRedef holds such an index
    // and not an object id, so both sides of the comparisons below go through this lookup.
    const auto carrier = [&](const char* name, int symbol = M::SYM_VARIABLE) {
        return view.FindCarrier(Find(*model, symbol, name), -1);
    };
    const int r1 = carrier("R1");
    // The index is used to read the view right below, so the test has to stop here if R1 has no
    // carrier.
    ASSERT_NE(-1, r1);
    EXPECT_EQ(-1, view.GetCarrierConst(r1).idRedef);
    EXPECT_EQ(r1, view.GetCarrierConst(carrier("R2")).idRedef);
    // R3 points straight at R1, not at R2 before it: later records all refer to the first one.
    EXPECT_EQ(r1, view.GetCarrierConst(carrier("R3")).idRedef);
    // The link is kept in both directions. R1 lists R2 and R3, and a change to one side has to
    // update the other.
    EXPECT_EQ(2, view.GetCarrierConst(r1).aidRedefs.GetSize());
    EXPECT_EQ(-1, view.GetCarrierConst(carrier("O1")).idRedef) << "the first record of the next file";
    EXPECT_EQ(carrier("W1"), view.GetCarrierConst(carrier("W2")).idRedef) << "REDEFINES";
    EXPECT_NE(-1, carrier("INFILE", M::SYM_FILE));
    ASSERT_NE(-1, carrier("OUTFILE", M::SYM_FILE));
    EXPECT_EQ(-1, view.GetCarrierConst(carrier("OUTFILE", M::SYM_FILE)).idRedef)
        << "a file entry redefines no record of the file before it";
}

// Each operand that is read is paired with each operand that is written, all with kind 1,
// whichever arithmetic statement it is.
TEST(CobolDataView, TransfersOfArithmeticStatements)
{
    const std::string storage = Item("01", "A", "99") + Item("01", "B", "99") + Item("01", "C", "99") +
                                Item("01", "D", "99") + Item("01", "E", "99");
    // The source form in "what" serves as the trace of a failing row; the model is built from
    // "statement", the same thing as tree text.
    struct SCase
    {
        const char* what;
        std::string statement;
        const char* expected;
    };
    // Without GIVING the operand after TO, FROM, INTO or BY is the target. With GIVING it becomes
    // a source and the GIVING operands are the targets, as is a REMAINDER: DIVIDE A INTO B GIVING
    // C REMAINDER D reads A and B and writes C and D. A target's own old value isn't listed, so
    // ADD A B TO C D has no C>C. An undeclared source keeps its transfer with "-" in its place,
    // since the target is still changed.
    const SCase cases[] = {
        {"ADD A B TO C D",
         "        stat::add\n          add\n" + Ref(12, "A") + Ref(12, "B") + "          to\n" + Ref(12, "C") +
             Ref(12, "D"),
         "A>C/1 A>D/1 B>C/1 B>D/1 "},
        {"ADD A TO B GIVING C D",
         "        stat::add\n          add\n" + Ref(12, "A") + "          to\n" + Ref(12, "B") + "          giving\n" +
             Ref(12, "C") + "          giving\n" + Ref(12, "D"),
         "A>C/1 A>D/1 B>C/1 B>D/1 "},
        {"SUBTRACT A FROM B",
         "        stat::subtract\n          subtract\n" + Ref(12, "A") + "          from\n" + Ref(12, "B"), "A>B/1 "},
        {"COMPUTE C = A + B",
         "        stat::compute\n          expr::lhs\n" + Ref(12, "C") +
             "          expr::rhs\n            expr::add\n" + Ref(14, "A") + Ref(14, "B"),
         "A>C/1 B>C/1 "},
        {"DIVIDE A INTO B",
         "        stat::divide\n          divide\n" + Ref(12, "A") + "          into\n" + Ref(12, "B"), "A>B/1 "},
        {"DIVIDE A INTO B GIVING C REMAINDER D",
         "        stat::divide\n          divide\n" + Ref(12, "A") + "          into\n" + Ref(12, "B") +
             "          giving\n" + Ref(12, "C") + "          remainder\n" + Ref(12, "D"),
         "A>C/1 A>D/1 B>C/1 B>D/1 "},
        {"MULTIPLY A BY B",
         "        stat::multiply\n          multiply\n" + Ref(12, "A") + "          by\n" + Ref(12, "B"), "A>B/1 "},
        {"MULTIPLY A BY B GIVING E",
         "        stat::multiply\n          multiply\n" + Ref(12, "A") + "          by\n" + Ref(12, "B") +
             "          giving\n" + Ref(12, "E"),
         "A>E/1 B>E/1 "},
        {"ADD X TO A (X undeclared)",
         "        stat::add\n          add\n" + Ref(12, "X") + "          to\n" + Ref(12, "A"), "->A/1 "},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh model, so object ids and links of one statement can't reach the
        // next.
        auto model = BuildModel(Program(storage, c.statement));
        // Child 0 of the paragraph is its name, so the statement under test is child 1.
        const int statement = model->GetChild(Find(*model, M::SYM_PARAGRAPH, "MAIN"), 1);
        bool bAnswer = false;
        EXPECT_EQ(c.expected, Transfers(*model, statement, &bAnswer));
        EXPECT_TRUE(bAnswer);
    }
}

// Moves, READ INTO and WRITE FROM copy a value as a whole, which shows as kind 0 instead of the 1
// of arithmetic. A move into a substring has kind 2.
TEST(CobolDataView, TransfersOfMovesReadsAndWrites)
{
    const std::string storage = Item("01", "A") + Item("01", "B") + Item("01", "C");
    // Unlike the arithmetic rows, some statements here transfer nothing between items, so each row
    // also states the answer it expects.
    struct SCase
    {
        const char* what;
        std::string statement;
        const char* expected;
        bool answer;
    };
    const std::string literal = "            lit::string\n              string= 'X'\n";
    // A literal is no data item, so MOVE 'X' TO A answers false instead of giving a transfer with
    // "-" as its source. For A(1:2) the target is the item A below the substring, not the
    // substring node.
    const SCase cases[] = {
        {"MOVE 'X' TO A", "        stat::move\n          from\n" + literal + "          to\n" + Ref(12, "A"), "",
         false},
        {"MOVE B TO A(1:2)",
         "        stat::move\n          from\n" + Ref(12, "B") + "          to\n            op::substring\n" +
             Ref(14, "A") + "              lit::integer\n                integer= 1\n",
         "B>A/2 ", true},
        {"MOVE B TO A C",
         "        stat::move\n          from\n" + Ref(12, "B") + "          to\n" + Ref(12, "A") + "          to\n" +
             Ref(12, "C"),
         "B>A/0 B>C/0 ", true},
        {"DISPLAY A", "        stat::display\n" + Ref(10, "A"), "", false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto model = BuildModel(Program(storage, c.statement));
        const int statement = model->GetChild(Find(*model, M::SYM_PARAGRAPH, "MAIN"), 1);
        // Starts as the opposite of the expected answer, so the check can't pass on the starting
        // value.
        bool bAnswer = !c.answer;
        const std::string found = Transfers(*model, statement, &bAnswer);
        EXPECT_EQ(c.answer, bAnswer);
        // The list is compared only for statements that answer true; for the others the answer
        // alone counts.
        if (bAnswer)
        {
            EXPECT_EQ(c.expected, found);
        }
    }

    // READ INTO takes the file's first record, WRITE FROM gives the record.
    auto model = BuildModel("source\n  #program:\n    name=! P\n    division::data\n      section::file\n"
                            "        #file\n          name=! INFILE\n" +
                            Item("01", "REC1") + Item("01", "REC2") + "      section::working-storage\n" +
                            Item("01", "WS") + "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" +
                            "        stat::read\n          file& INFILE\n          into\n" + Ref(12, "WS") +
                            "        stat::write\n" + Ref(10, "REC2") + "          from\n" + Ref(12, "WS") +
                            "        stat::read\n          file& INFILE\n" + "        stat::write\n" + Ref(10, "REC2"));
    // The four statements are children 1 to 4 in source order: READ INTO, WRITE FROM, and the same
    // two without their clause.
    const int main = Find(*model, M::SYM_PARAGRAPH, "MAIN");
    // The file has two records, but one transfer is given, from REC1. The READ names the file and
    // no record, so the source has to be found through the file's declaration.
    EXPECT_EQ("REC1>WS/0 ", Transfers(*model, model->GetChild(main, 1)));
    EXPECT_EQ("WS>REC2/0 ", Transfers(*model, model->GetChild(main, 2)));
    // Set to true beforehand so that the false below has to come from the call; the same is done
    // again for the WRITE.
    bool bAnswer = true;
    EXPECT_EQ("", Transfers(*model, model->GetChild(main, 3), &bAnswer));
    EXPECT_FALSE(bAnswer) << "READ without INTO";
    bAnswer = true;
    EXPECT_EQ("", Transfers(*model, model->GetChild(main, 4), &bAnswer));
    EXPECT_FALSE(bAnswer) << "WRITE without FROM";
}

// CORRESPONDING pairs items by name, and two items match only if the groups above them match as
// well, up to the two operands.
TEST(CobolDataView, CorrespondingPairsMatchAlongTheWholePath)
{
    // G1: A, S (X, Y), Z      G2: A, S (X, Q), W, Y
    const std::string storage = Group("01", "G1") + Item("05", "A") + Group("05", "S") + Item("10", "X") +
                                Item("10", "Y") + Item("05", "Z") + Group("01", "G2") + Item("05", "A") +
                                Group("05", "S") + Item("10", "X") + Item("10", "Q") + Item("05", "W") +
                                Item("05", "Y");
    // The symbol "corresponding" is a child of the statement next to "from" and "to". It turns a
    // single pair of operands into a set of pairs.
    const std::string move = "        stat::move\n          corresponding\n          from\n" + Ref(12, "G1") +
                             "          to\n" + Ref(12, "G2");
    // The same two groups with ADD, so the difference in the results comes from the statement and
    // not from the data.
    const std::string add = "        stat::add\n          corresponding\n          add\n" + Ref(12, "G1") +
                            "          to\n" + Ref(12, "G2");
    auto model = BuildModel(Program(storage, move + add));
    const int main = Find(*model, M::SYM_PARAGRAPH, "MAIN");
    // The groups' names are not unique below them: A and S appear twice.
    bool bAnswer = false;
    // A pairs directly and X pairs through S, which both groups have. Y exists on both sides but
    // as G1.S.Y and G2.Y, so its paths differ and it is left out. Z, Q and W have no partner. The
    // group S gives no pair of its own, as the move goes down to its items.
    EXPECT_EQ("A>A/0 X>X/0 ", Transfers(*model, model->GetChild(main, 1), &bAnswer));
    EXPECT_TRUE(bAnswer);
    // ADD stays on the first level below the operands: S is paired as a group with kind 1, and X
    // below it isn't looked at.
    EXPECT_EQ("A>A/1 S>S/1 ", Transfers(*model, model->GetChild(main, 2))) << "ADD pairs direct sub-items";
}

// Actual parameters are recorded against the object that the call is linked to, formal ones
// against the program that declares them. Both carry their position in the list, which lets the
// two sides be matched.
TEST(CobolDataView, ActualAndFormalParameters)
{
    const std::string storage = Item("01", "A") + Item("01", "B");
    // The literal stands between the two items on purpose: it gives no record but takes up
    // position 1.
    const std::string call = "        stat::call\n          program& 'SUB1'\n          using\n            reference\n" +
                             Ref(14, "A") +
                             "            content\n              lit::string\n"
                             "                string= 'L'\n            reference\n" +
                             Ref(14, "B");
    // The formal list is B, an undeclared name, A, in the opposite order to the call. That way a
    // record with the wrong position or the wrong item can't look right by chance.
    const std::string text = "source\n  #program:\n    name=! PROG1\n    division::data\n"
                             "      section::linkage\n" +
                             storage + "    division::procedure:\n      parm-formal\n" + Ref(8, "B") +
                             "      parm-formal\n        variable& NOPE\n      parm-formal\n" + Ref(8, "A") +
                             "      #entry\n        name=! 'OTHER'\n      #paragraph:\n        name=! MAIN\n" + call;
    auto model = BuildModel(text);
    // The id appears in the records next to each object id, because caller and called program may
    // be in different models. Here both are in this one, so 5 is expected in every place.
    model->SetModelId(5);
    CStdArray<CLangParmActual> actual;
    model->CollectActualParameters(actual);
    // A call whose program is not linked has no object to record the parameters against, so none
    // of them is collected.
    EXPECT_TRUE(actual.IsEmpty()) << "the called program is not linked";

    const int call_ = Nth(*model, M::SYM_STAT_CALL);
    const int entry = Nth(*model, M::SYM_ENTRY);
    // Links the call to the entry 'OTHER' of the same model. The parameters are then recorded
    // against the entry and not against PROG1.
    model->LinkObject(model->FindChildBySymbol(call_, M::SYM_PROGRAM), entry);
    model->CollectActualParameters(actual);
    // The records are read by index right below, so a wrong count has to end the test here.
    ASSERT_EQ(2, actual.GetSize()) << "no record for the literal";
    const int a = Find(*model, M::SYM_VARIABLE, "A");
    const int b = Find(*model, M::SYM_VARIABLE, "B");
    EXPECT_EQ((CLangParmActual{5, entry, 0, 5, a, 2, 0, 5, call_}), actual[0]);
    // B is the second record but has position 2, counted over the whole USING list with the
    // literal at 1.
    EXPECT_EQ((CLangParmActual{5, entry, 2, 5, b, 2, 0, 5, call_}), actual[1]);

    CStdArray<CLangParmFormal> formal;
    model->CollectFormalParameters(formal);
    const int program = Find(*model, M::SYM_PROGRAM, "PROG1");
    // NOPE is declared nowhere and gives no record, just as the literal did on the calling side.
    ASSERT_EQ(2, formal.GetSize());
    // The formal parameters belong to the program, even though an entry follows them in the text.
    EXPECT_EQ((CLangParmFormal{5, program, 0, 5, b, 2}), formal[0]);
    EXPECT_EQ((CLangParmFormal{5, program, 2, 5, a, 2}), formal[1]) << "positions stay those of the list";
    // The count covers the whole list, including the undeclared name, so it is 3 while two records
    // were collected. It can't be replaced by the size of the array.
    EXPECT_EQ(3, model->GetParameterCount(program));
}

namespace {

// Embedded-SQL support that answers every object with one transfer.
class CFakeSql : public CCobolEmbeddedSql
{
public:
    // Kind 7 occurs in no other expectation here, so a transfer that has it must come from this
    // class. Source and target are left as the transfer's constructor sets them.
    bool CollectDataTransfers(CLangModel&, int object, CStdArray<CLangDataTransfer>& transfers) const override
    {
        CLangDataTransfer t;
        t.idStat = object;
        t.iType = 7;
        transfers.Add(t);
        return true;
    }
    // Decides by the full symbol text, so the clauses below the select don't count as statements.
    bool IsSqlStatement(const CLangModel& model, int object) const override
    {
        return model.GetSymbolText(object) == "sql-stat::select";
    }
};

} // namespace

// Whether an SQL object is a statement can be answered at once, but its data transfers need the
// languages to be registered first. The steps below go through these states in order.
TEST(CobolDataView, EmbeddedSqlObjectsAreAnsweredByTheSqlSupport)
{
    // Declared before the model, so it is destroyed after it; the model is given its address and
    // calls it later.
    const CFakeSql sql;
    auto model = BuildModel(Program(Item("01", "HV"), "        exec-sql\n          sql-stat::select\n"
                                                      "            from\n" +
                                                          Ref(14, "HV") + "            into\n" + Ref(14, "HV")));
    const int select = Nth(*model, 114);
    // Asked before the fake support is set, so the answer doesn't depend on it.
    EXPECT_TRUE(model->IsStatement(select)) << "the SQL language's answer";
    model->SetEmbeddedSql(&sql);
    EXPECT_TRUE(model->IsStatement(select));
    // The fake would answer with a transfer if it were asked. The empty text shows that setting
    // the support is not enough as long as no SQL language has been announced.
    EXPECT_EQ("", Transfers(*model, select)) << "until the SQL language is known";
    CTorvaLanguageMgr languages;
    languages.Add(CCobolLanguage());
    languages.Add(CLangLanguage(54, CStdString("Sql"), 1));
    // Hands the registered languages to the model. From here on the SQL object is passed to the
    // support set above, so the languages have to be added before this call.
    model->OnModelCreated(languages);
    // Collected directly and not through Transfers, since the fake names no source or target and
    // the kind is all there is to check.
    CStdArray<CLangDataTransfer> transfers;
    EXPECT_TRUE(model->CollectDataTransfers(select, transfers));
    ASSERT_EQ(1, transfers.GetSize());
    EXPECT_EQ(7, transfers[0].iType);
}

// Runs the whole path from source text to stored transfers, with no embedded-SQL support set by
// the test itself.
TEST(CobolDataView, ASelectIntoOfEmbeddedSqlGivesEachTransferOnce)
{
    // The table is declared in the program, so the columns A and B are known objects and can be
    // the sources of transfers.
    const char* const text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. P.\n DATA DIVISION.\n"
                             " WORKING-STORAGE SECTION.\n"
                             " EXEC SQL DECLARE T TABLE (A CHAR(8), B CHAR(8)) END-EXEC.\n"
                             " 01 WS-A PIC X(8).\n 01 WS-B PIC X(8).\n PROCEDURE DIVISION.\n P1.\n"
                             " EXEC SQL SELECT A, B INTO :WS-A, :WS-B FROM T END-EXEC.\n";
    CCobolParser parser;
    // The parser needs its grammar before it can parse. Without it the steps below have no tree to
    // work on, so the test stops with the parser's own message.
    ASSERT_TRUE(parser.Init(CStdString(MIGRIX_GRAMMAR_DIR), CStdArray<CStdString>())) << parser.GetMessage();
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(parser.ParseText(CStdString(text), "P", tree, error)) << error.Format();
    M model;
    model.CreateFromParser(tree, 0, CStdString("C:\\src\\P.cbl"), true);
    CTorvaLanguageMgr languages;
    languages.Add(CCobolLanguage());
    languages.Add(CLangLanguage(54, CStdString("Sql"), 1));
    // The languages have to be known before the views are updated, as transfers of SQL objects are
    // not given without the SQL language.
    model.OnModelCreated(languages);
    model.UpdateViews();
    // The text holds every transfer of the model in order. Columns and host variables pair by
    // position, so there is no A>WS-B, and a transfer collected twice, for the statement and again
    // for a part of it, would make the text longer.
    std::string pairs;
    for (const CLangDataTransfer& t : model.GetDataTransfers())
        pairs += model.GetValueText(t.idObjFrom).Str() + ">" + model.GetValueText(t.idObjTo).Str() + " ";
    EXPECT_EQ("A>WS-A B>WS-B ", pairs);
}

// Deep nesting must survive the parser, the building of the model and the linking of names without
// a level being cut off.
TEST(CobolDataView, AnEmbeddedQueryNestedTwoHundredDeepIsModelledWhole)
{
    // Each subselect stands in the IN predicate of the one around it, from
    // a table declared nowhere.
    constexpr int kLevels = 200;
    // This is level 0, the one select with a host variable. Its IN is left open for the first
    // subselect.
    std::string text = " IDENTIFICATION DIVISION.\n PROGRAM-ID. P.\n DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                       " 01 N PIC 9(8).\n PROCEDURE DIVISION.\n P1.\n EXEC SQL SELECT C0 INTO :N FROM T0 WHERE C0 IN\n";
    // Adds levels 1 to 199. Each opens a parenthesis and ends with another IN, except the last,
    // which closes the chain with a plain comparison.
    for (int k = 1; k < kLevels; ++k)
        text += "  (SELECT C" + std::to_string(k) + " FROM T" + std::to_string(k) + " WHERE C" + std::to_string(k) +
                (k + 1 < kLevels ? " IN\n" : " > 0\n");
    // Writes the 199 closing parentheses at most 40 to a line: k takes the values 1, 41, 81, 121
    // and 161, which gives four lines of 40 and one of 39.
    for (int k = 1; k < kLevels; k += 40)
        text += "  " + std::string(static_cast<size_t>(std::min(40, kLevels - k)), ')') + "\n";
    text += " END-EXEC.\n";
    CCobolParser parser;
    ASSERT_TRUE(parser.Init(CStdString(MIGRIX_GRAMMAR_DIR), CStdArray<CStdString>())) << parser.GetMessage();
    CRumaParseTree tree;
    SCobolSyntaxError error;
    ASSERT_TRUE(parser.ParseText(CStdString(text.c_str()), "P", tree, error)) << error.Format();
    M model;
    model.CreateFromParser(tree, 0, CStdString("C:\\src\\P.cbl"), true);
    // -1 means that no object was found too deep. The counts below would otherwise be taken from a
    // model that is not whole.
    ASSERT_EQ(model.GetTooDeepObject(), -1);
    // The selects nest one in the other, the innermost under all the others.
    std::vector<int> selects;
    // Ids run up to the object count but need not all be in use, so each is checked before its
    // symbol is read.
    for (int id = 0; id < model.GetObjectCount(); ++id)
        if (model.IsValidObjectId(id) && model.GetSymbolText(id) == "select")
            selects.push_back(id);
    // One select for each level, the outermost included. The check also makes sure that selects[0]
    // exists when it is used below.
    ASSERT_EQ(selects.size(), static_cast<size_t>(kLevels));
    int alias = -1;
    // T199 is the table of the innermost subselect and its name is unique, which makes it a fixed
    // point from which to climb.
    for (int id = 0; id < model.GetObjectCount(); ++id)
        if (model.IsValidObjectId(id) && model.GetSymbolText(id) == "alias" && model.GetValueText(id) == "T199")
            alias = id;
    ASSERT_NE(alias, -1);
    // The nearest select above the alias is the innermost one. Its symbol id is taken from a
    // select already found, so no constant for it is needed.
    const int innermost = model.FindAncestorBySymbol(alias, model.GetSymbolId(selects[0]));
    ASSERT_NE(innermost, -1);
    int around = 0;
    // Climbs to the root and counts the selects on the way. A count of 199 proves that they lie
    // inside one another; 200 selects side by side would pass the count above but not this one.
    for (int p = model.GetParent(innermost); p != -1; p = model.GetParent(p))
        around += model.GetSymbolText(p) == "select" ? 1 : 0;
    EXPECT_EQ(around, kLevels - 1);
    // The host variable of the outermost is the program's item.
    const int item = Find(model, M::SYM_VARIABLE, "N");
    // Counts the references named N that are linked to the item itself. Exactly one is right: the
    // INTO of the outermost select, which must find a declaration outside the SQL text.
    int linked = 0;
    for (int id = 0; id < model.GetObjectCount(); ++id)
        if (model.IsValidObjectId(id) && model.IsReference(id) && model.GetValueText(id) == "N")
            linked += model.GetLinkedObject(id) == item ? 1 : 0;
    EXPECT_EQ(linked, 1);
}
