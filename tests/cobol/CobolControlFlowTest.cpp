// Control flow over the sequence list and dead code.
#include "CobolModelTestUtil.h"

#include <string>

using cobol_test::BuildModel;
using cobol_test::Find;
using cobol_test::Nth;
using M = CCobolModel;

namespace {

// DISPLAY X as a statement that names itself: the label of its entry.
std::string Show(int indent, const char* label)
{
    // The operand sits two columns deeper than the statement, which makes it the first child that
    // Label and Shown read. The caller passes the indent of the enclosing block: 8 for a paragraph
    // below the division, 10 for a paragraph in a section, 14 for a branch of a statement at 8.
    const std::string pad(static_cast<size_t>(indent), ' ');
    return pad + "stat::display\n" + pad + "  variable& " + label + "\n";
}

// The paragraph stands at column 6, one level below the division that Procedure writes, so the
// body has to start at column 8 and end with a line end.
std::string Para(const char* name, const std::string& body)
{
    return std::string("      #paragraph:\n        name=! ") + name + "\n" + body;
}

// The text is appended directly under the procedure division, so it may hold sections and entries
// at column 6 as well as the results of Para.
std::string Procedure(const std::string& paragraphs)
{
    return "source\n  #program:\n    name=! PROG1\n    division::procedure:\n" + paragraphs;
}

// A statement's label: the name a DISPLAY shows, else the symbol and the
// first operand's name.
std::string Label(const M& model, int object)
{
    const int first = model.GetFirstChild(object);
    // A DISPLAY gives its bare label, "A1", while other statements carry their symbol, as in
    // "stat::goto P3". The two kinds therefore stay distinct in the joined text of Next.
    if (model.GetSymbolId(object) == M::SYM_STAT_DISPLAY)
        return model.GetValueText(first).Str();
    std::string text = model.GetSymbolText(object).Str();
    if (model.IsReference(first))
        text += " " + model.GetValueText(first).Str();
    return text;
}

// Translates an object id into its index in the sequence list by a linear search, -1 when the
// object has no entry. Next and Dead use the result as an index without a check, so they may be
// asked only about statements that are in the list.
int EntryOf(const M& model, int object)
{
    const CLangSeqList& seq = model.GetSeqList();
    for (int i = 0; i < seq.GetCount(); ++i)
        if (seq.GetStatementConst(i).idObj == object)
            return i;
    return -1;
}

// The display statement that shows the label.
int Shown(const M& model, const char* label)
{
    // The first match wins, so a label has to be unique within one test program. A label that no
    // DISPLAY shows gives -1, which has no entry in the sequence list.
    for (int id : model.GetSymbolTable().GetUsers(M::SYM_STAT_DISPLAY))
        if (model.GetValueText(model.GetFirstChild(id)) == label)
            return id;
    return -1;
}

// The successors of the statement as labels, in list order.
std::string Next(const M& model, int object)
{
    std::string text;
    const CLangSeqList& seq = model.GetSeqList();
    // The successors in aidNext are indexes into the sequence list, not object ids, and each goes
    // through its entry's idObj to become a label. A successor of -1 would print as "-", and a
    // statement without successors gives an empty text.
    for (int next : seq.GetStatementConst(EntryOf(model, object)).aidNext)
        text += (text.empty() ? "" : ",") + (next == -1 ? "-" : Label(model, seq.GetStatementConst(next).idObj));
    return text;
}

// Shorthand for DISPLAY statements; other statements have no label of their own and are passed by
// object id, found with Nth.
std::string Next(const M& model, const char* label)
{
    return Next(model, Shown(model, label));
}

// Reads the flag that BuildSequenceList left on the statement's own entry. It says nothing about
// the statements nested below, which have entries of their own.
bool Dead(const M& model, int object)
{
    return model.GetSeqList().GetStatementConst(EntryOf(model, object)).bDeadCode;
}

bool Dead(const M& model, const char* label)
{
    return Dead(model, Shown(model, label));
}

// Successors and dead-code flags exist only once the sequence list is built, so the tests that use
// Next or Dead get their model here. The caller owns the model, and object ids are valid for that
// model alone.
std::unique_ptr<M> Flow(const std::string& paragraphs)
{
    auto model = BuildModel(Procedure(paragraphs));
    model->BuildSequenceList();
    return model;
}

} // namespace

// One program holds all the cases, so the order of its paragraphs matters: P2 is performed and
// falls through into P3, P3 is the target of the GO TO, and P4 is named nowhere.
TEST(CobolControlFlow, SuccessorsAndDeadCodeOfGoToPerformIfAndStopRun)
{
    // The THEN branch has a statement on either side of the GO TO: T1 leads into it and T2 can't
    // be reached past it. The ELSE branch has E1 alone, which shows that the jump leaves the other
    // branch untouched.
    const std::string ifStat = "        stat::if\n          expr::equal\n            variable& X\n"
                               "            variable& Y\n          then\n            code-block\n" +
                               Show(14, "T1") + "              stat::goto\n                paragraph& P3\n" +
                               Show(14, "T2") + "          else\n            code-block\n" + Show(14, "E1");
    // MAIN runs A1, PERFORM P2, the IF, A2 and STOP RUN, followed by dead statements. The program
    // has three IF statements, which Nth counts from 0 in source order: the live one, the one
    // after STOP RUN, and the one in P4.
    auto model =
        Flow(Para("MAIN", Show(8, "A1") + "        stat::perform\n          paragraph& P2\n" + ifStat + Show(8, "A2") +
                              "        stat::stop-run\n" + Show(8, "DEAD1") +
                              "        stat::if\n          variable& C\n          then\n"
                              "            code-block\n" +
                              Show(14, "DEAD3")) +
             Para("P2", Show(8, "B1")) + Para("P3", Show(8, "C1") + "        stat::go-back\n" + Show(8, "DEAD2")) +
             Para("P4", Show(8, "D1") +
                            "        stat::if\n          variable& C\n          then\n"
                            "            code-block\n" +
                            Show(14, "D2")));
    const M& m = *model;
    const int perform = Nth(m, M::SYM_STAT_PERFORM);
    const int goTo = Nth(m, M::SYM_STAT_GOTO);
    EXPECT_EQ("stat::perform P2", Next(m, "A1"));
    // The IF has an entry but is not named as a successor. Whatever leads to it gets the first
    // statement of each branch instead, here T1 and E1 after B1.
    EXPECT_EQ("B1,T1,E1", Next(m, perform)) << "the performed paragraph, then into both IF branches";
    EXPECT_EQ("stat::goto P3", Next(m, "T1"));
    EXPECT_EQ("C1", Next(m, goTo)) << "no fall-through after GO TO";
    EXPECT_EQ("A2", Next(m, "E1")) << "the end of a branch goes on after the IF";
    EXPECT_EQ("", Next(m, Nth(m, M::SYM_STAT_STOP_RUN)));
    EXPECT_EQ("", Next(m, Nth(m, M::SYM_STAT_GO_BACK)));
    // The last statement of a performed paragraph has two ways on, listed in this order: falling
    // through to C1 in the next paragraph, and returning to the PERFORM. The return leads to the
    // PERFORM's own entry, whose successors then hold T1 and E1.
    EXPECT_EQ("C1,stat::perform P2", Next(m, "B1")) << "the performed range returns to the PERFORM";
    EXPECT_EQ("C1", Next(m, goTo)) << "a GO TO to the next paragraph is no return of the range";
    EXPECT_EQ("", Next(m, Nth(m, M::SYM_STAT_IF))) << "an IF has no successors of its own";

    EXPECT_TRUE(Dead(m, "T2")) << "after GO TO in the same branch";
    EXPECT_FALSE(Dead(m, "A2")) << "the GO TO ends its branch only";
    EXPECT_TRUE(Dead(m, "DEAD1"));
    // The two dead IF statements are flagged in opposite ways. After STOP RUN the IF has the flag
    // and its leaf DEAD3 does not; in the dead paragraph P4 the leaf D2 has it and the IF does
    // not. Code that asks for dead statements has to look at both levels.
    EXPECT_TRUE(Dead(m, Nth(m, M::SYM_STAT_IF, 1))) << "after STOP RUN the compound statement itself";
    EXPECT_FALSE(Dead(m, "DEAD3")) << "but not its leaves";
    EXPECT_TRUE(Dead(m, "DEAD2")) << "after GOBACK";
    EXPECT_TRUE(Dead(m, "D1")) << "an unreferenced paragraph after STOP RUN";
    EXPECT_TRUE(Dead(m, "D2"));
    EXPECT_FALSE(Dead(m, Nth(m, M::SYM_STAT_IF, 2))) << "a dead paragraph flags the leaves of a compound statement";
    EXPECT_FALSE(Dead(m, "B1")) << "performed";
    EXPECT_FALSE(Dead(m, "C1")) << "reached by GO TO";
    EXPECT_FALSE(Dead(m, "A1"));
}

// An EVALUATE is treated like an IF: what leads to it goes on to the first statement of each
// branch, and the last statement of each branch goes on to what follows the whole statement.
TEST(CobolControlFlow, EvaluateBranchesEndAfterTheEvaluate)
{
    // The first WHEN holds two statements, so the step inside a branch, W1 to W2, can be told from
    // the step out of it, W2 to AFTER. With one statement per branch the two would be the same
    // entry.
    const std::string evaluate = "        stat::evaluate\n          variable& X\n          when\n"
                                 "            lit::integer\n              integer= 1\n            code-block\n" +
                                 Show(14, "W1") + Show(14, "W2") + "          when-other\n            code-block\n" +
                                 Show(14, "WO");
    auto model = Flow(Para("MAIN", Show(8, "BEFORE") + evaluate + Show(8, "AFTER")));
    const M& m = *model;
    // W2 is missing here because a branch is entered at its first statement.
    EXPECT_EQ("W1,WO", Next(m, "BEFORE"));
    EXPECT_EQ("W2", Next(m, "W1"));
    EXPECT_EQ("AFTER", Next(m, "W2")) << "the last statement of a WHEN does not run into the next branch";
    EXPECT_EQ("AFTER", Next(m, "WO"));

    // An EVALUATE that closes its paragraph: a one-statement branch goes on
    // with the next paragraph's first statement, as an IF's branch does.
    const std::string last = "        stat::evaluate\n          variable& X\n          when\n"
                             "            lit::integer\n              integer= 1\n            code-block\n" +
                             Show(14, "ONLY") + "          when-other\n            code-block\n" + Show(14, "OTHER");
    // This IF has no ELSE and closes its paragraph, the counterpart of the EVALUATE above.
    const std::string ifLast =
        "        stat::if\n          variable& C\n          then\n            code-block\n" + Show(14, "IFONLY");
    // NEXT holds two statements, so a successor taken one entry too far would show as N2 instead
    // of N1.
    auto closing = Flow(Para("MAIN", last) + Para("NEXT", Show(8, "N1") + Show(8, "N2")) + Para("THIRD", ifLast) +
                        Para("FOURTH", Show(8, "F1")));
    EXPECT_EQ("N1", Next(*closing, "ONLY"));
    EXPECT_EQ("N1", Next(*closing, "OTHER"));
    EXPECT_EQ("F1", Next(*closing, "IFONLY"));
}

// Compound statements open up at any of the nesting depths tried here: a successor that would be
// an IF or an inline PERFORM is replaced by the statements inside it.
TEST(CobolControlFlow, ElseIfAndInlinePerformOpenUp)
{
    // The inner IF is the only statement of the outer ELSE branch. Its own branches lie six
    // columns deeper, hence the 20 for T2 and E2.
    const std::string elseIf = "        stat::if\n          variable& C\n          then\n            code-block\n" +
                               Show(14, "T") +
                               "          else\n            code-block\n              stat::if\n"
                               "                variable& D\n                then\n"
                               "                  code-block\n" +
                               Show(20, "T2") + "                else\n                  code-block\n" + Show(20, "E2");
    const std::string loop =
        "        stat::perform\n          until\n            variable& C\n          code-block\n" + Show(12, "L1");
    auto model = Flow(Para("MAIN", Show(8, "S") + elseIf + Show(8, "U") + loop));
    // The outer THEN gives T. The outer ELSE starts with another IF, which is opened in turn and
    // gives T2 and E2, so one statement has three successors.
    EXPECT_EQ("T,T2,E2", Next(*model, "S")) << "into the branches of the ELSE IF";
    // An inline PERFORM is passed over in favour of its body, whereas a PERFORM of a paragraph is
    // itself the successor, as "stat::perform P2" is after A1 in the first test.
    EXPECT_EQ("L1", Next(*model, "U")) << "into the body of an inline PERFORM";
}

TEST(CobolControlFlow, PerformThruReturnsFromTheRangeEndAndKeepsItsParagraphsAlive)
{
    // P2 is named by no statement and lives only through its place between P1 and P3. P4 follows
    // the range and is named by nothing.
    auto model = Flow(Para("MAIN", "        stat::perform\n          paragraph& P1\n          through\n"
                                   "            paragraph& P3\n        stat::stop-run\n") +
                      Para("P1", Show(8, "X1")) + Para("P2", Show(8, "X2")) + Para("P3", Show(8, "X3")) +
                      Para("P4", Show(8, "X4")));
    const M& m = *model;
    EXPECT_EQ("X2", Next(m, "X1")) << "inside the range: no return yet";
    // X4 is listed here as the fall-through and is still dead below. The dead-code flag therefore
    // can't be derived by following the successor lists alone.
    EXPECT_EQ("X4,stat::perform P1", Next(m, "X3")) << "the range ends with P3";
    EXPECT_FALSE(Dead(m, "X2")) << "unreferenced but inside PERFORM ... THRU";
    EXPECT_FALSE(Dead(m, "X3"));
    EXPECT_TRUE(Dead(m, "X4"));
}

// The range starts at the second paragraph of S1 and ends at the first of S2. Comparing the two
// positions as if they counted within one parent would put the end before the start, so each has
// to be read against its own section.
TEST(CobolControlFlow, ThruRangesIntoAnotherSectionUseEachParentsOwnPositions)
{
    // S1: P1 P2 Q1   S2: R1 R2 R3 - PERFORM P2 THRU R1 covers Q1 and R1, not R2.
    const auto section = [](const char* name, const std::string& body) {
        // The section stands where a paragraph otherwise would, which moves its paragraphs to
        // column 8 and their statements to column 10. Para can't be used inside it, as it writes
        // at column 6.
        return std::string("      #section:\n        name=! ") + name + "\n" + body;
    };
    const auto para = [](const char* name, const char* shown) {
        return std::string("        #paragraph:\n          name=! ") + name + "\n" + Show(10, shown);
    };
    // MAIN ends with STOP RUN, so the paragraphs of S1 and S2 are alive only if the PERFORM's
    // range covers them.
    auto model = Flow(section("S0", "        #paragraph:\n          name=! MAIN\n"
                                    "          stat::perform\n            paragraph& P2\n            through\n"
                                    "              paragraph& R1\n          stat::stop-run\n") +
                      section("S1", para("P1", "X1") + para("P2", "X2") + para("Q1", "XQ")) +
                      section("S2", para("R1", "Y1") + para("R2", "Y2") + para("R3", "Y3")));
    const M& m = *model;
    EXPECT_FALSE(Dead(m, "XQ")) << "unreferenced, inside the range that runs on into S2";
    EXPECT_FALSE(Dead(m, "Y1"));
    // X1 is in the section where the range starts but ahead of P2, so being in a touched section
    // is not enough.
    EXPECT_TRUE(Dead(m, "X1")) << "before the range";
    EXPECT_TRUE(Dead(m, "Y2")) << "after the range";
    EXPECT_TRUE(Dead(m, "Y3"));
}

// A range from the first to the last paragraph of a section can be written as a PERFORM of that
// section; a shorter range has to keep its THROUGH.
TEST(CobolControlFlow, PerformThruAWholeSectionBecomesAPerformOfTheSection)
{
    const auto perform = [](const char* from, const char* to) {
        return std::string("          stat::perform\n            paragraph& ") + from +
               "\n            through\n              paragraph& " + to + "\n";
    };
    // S1 consists of P1 and P2. P1 THRU P2 therefore covers it whole, while P1 THRU P1 leaves P2
    // out.
    auto model = BuildModel(Procedure(
        "      #section:\n        name=! S0\n        #paragraph:\n          name=! MAIN\n" + perform("P1", "P2") +
        perform("P1", "P1") + "      #section:\n        name=! S1\n        #paragraph:\n          name=! P1\n" +
        Show(10, "X1") + "        #paragraph:\n          name=! P2\n" + Show(10, "X2")));
    // The statements are rewritten in the tree itself, so no sequence list is needed and the model
    // comes straight from BuildModel.
    model->ReplacePerformThruBySection();
    const M& m = *model;
    const int whole = Nth(m, M::SYM_STAT_PERFORM, 0);
    const int part = Nth(m, M::SYM_STAT_PERFORM, 1);
    const int s1 = Find(m, M::SYM_SECTION, "S1");
    EXPECT_EQ(-1, m.FindChildBySymbol(whole, M::SYM_THROUGH));
    // The first child has to change symbol, name and link together. With the link left on P1, the
    // statement would show S1 but lead to a paragraph.
    const int target = m.GetFirstChild(whole);
    EXPECT_EQ(M::SYM_SECTION, m.GetSymbolId(target));
    EXPECT_EQ("S1", m.GetValueText(target).Str());
    EXPECT_EQ(s1, m.GetLinkedObject(target));
    EXPECT_NE(-1, m.FindChildBySymbol(part, M::SYM_THROUGH)) << "a range that ends before the last paragraph";
    EXPECT_EQ(M::SYM_PARAGRAPH, m.GetSymbolId(m.GetFirstChild(part)));
}

// The program declares an additional entry point ahead of MAIN and ends at the GO BACK in its
// first paragraph.
TEST(CobolControlFlow, ProgramsWithEntryPointsMarkWhatFollowsTheirEnd)
{
    // P3 is performed from P4 alone, and P4 itself is named by nothing and lies after the
    // program's end.
    auto model = Flow("      #entry\n        name=! 'E1'\n" +
                      Para("MAIN", Show(8, "M1") + "        stat::go-back\n" + Show(8, "M2")) +
                      Para("P2", Show(8, "X2")) + Para("P3", Show(8, "X3")) +
                      "      #paragraph:\n        name=! P4\n        stat::perform\n          paragraph& P3\n");
    const M& m = *model;
    EXPECT_TRUE(Dead(m, "X2")) << "unreferenced after the program's end";
    // Being named by a PERFORM keeps X3 alive even though that PERFORM stands in P4, which nothing
    // refers to. The flag asks whether a paragraph is referenced, not whether the reference can be
    // reached.
    EXPECT_FALSE(Dead(m, "X3")) << "performed";
    EXPECT_FALSE(Dead(m, "M1"));
}

// The target of a PERFORM may be a section, whose first statement lies one level deeper, inside
// its first paragraph.
TEST(CobolControlFlow, APerformOfASectionEntersItsFirstParagraph)
{
    auto model = Flow("      #section:\n        name=! S0\n        #paragraph:\n          name=! MAIN\n" +
                      Show(10, "A") + "          stat::perform\n            section& S1\n" + Show(10, "B") +
                      "          stat::stop-run\n      #section:\n        name=! S1\n"
                      "        #paragraph:\n          name=! P1\n" +
                      Show(10, "X1"));
    // X1 is the way into the section and B the way on after the return, the same order as for a
    // performed paragraph.
    EXPECT_EQ("X1,B", Next(*model, Nth(*model, M::SYM_STAT_PERFORM)));
    // S1 is the last section, so X1 has no fall-through and the return is its sole successor.
    EXPECT_EQ("stat::perform S1", Next(*model, "X1")) << "the section's end returns to the PERFORM";
}

// DFHRESP(NORMAL) in a condition is a CICS built-in below the IF, not a
// statement of the flow: the IF's branches and what follows keep their
// successors, and nothing after it turns dead.
TEST(CobolControlFlow, ACicsBuiltinInAConditionLeavesTheFlowAlone)
{
    // The call stands below expr::equal, among the operands of the condition, and not in a
    // code-block. Its symbol looks like a statement's, so its place in the tree has to decide that
    // it takes no part in the flow.
    const std::string ifStat = "        stat::if\n          expr::equal\n            variable& R\n"
                               "            cics-stat::call\n              name= DFHRESP\n"
                               "              lit::constant\n                constant= NORMAL\n"
                               "          then\n            code-block\n" +
                               Show(14, "T1") + "          else\n            code-block\n" + Show(14, "E1");
    auto model = Flow(Para("MAIN", Show(8, "A1") + ifStat + Show(8, "A2") + "        stat::go-back\n"));
    const M& m = *model;
    // If the call counted as a step of its own, it would show up here ahead of the branches.
    EXPECT_EQ("T1,E1", Next(m, "A1"));
    EXPECT_EQ("A2", Next(m, "T1"));
    EXPECT_EQ("A2", Next(m, "E1"));
    // A2 follows the IF, so it would be among the first to turn dead if the call were taken for an
    // end of the flow.
    for (const char* label : {"A1", "T1", "E1", "A2"})
        EXPECT_FALSE(Dead(m, label)) << label;
}
