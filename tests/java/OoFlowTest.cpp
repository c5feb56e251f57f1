// The statement analyses and rewrites of the target model: unreachable
// code, integer adjustment, assignment targets and unique names.
#include "JavaTestUtil.h"

using namespace javatest;

namespace {

// The builders return a Node, a callable that creates its tree under a given parent in a given
// model and returns the id of the top object. A case table can therefore hold statements before
// any model exists.
Node Block(std::vector<Node> statements)
{
    return Op(OO_SYM_CODE_BLOCK, statements);
}

Node Return()
{
    return Op(OO_SYM_STAT_RETURN, std::vector<Node>{});
}

Node Break()
{
    return Op(OO_SYM_STAT_BREAK, std::vector<Node>{});
}

// Builds "name = 1;", a statement that the flow passes through, so it never ends a block itself.
Node Assign(const char* name)
{
    return Statement(Op(OO_SYM_EXPR_ASSIGN, Ref(name), Int(1)));
}

// The wrapper tells a loop's test from its body: a for whose one child is a block has no condition
// and counts as endless.
Node Condition(Node test)
{
    return Op(OO_SYM_EXPR_CONDITION, std::vector<Node>{test});
}

Node True()
{
    return Lit(OO_SYM_LITERAL_BOOLEAN, "true");
}

// The test is the variable c, so neither way can be ruled out. A null else leaves the else part
// out, and the flow can then pass the if even when the then branch returns.
Node If(Node thenStatement, Node elseStatement)
{
    std::vector<Node> parts = {Condition(Ref("c")), Op(OO_SYM_THEN, thenStatement)};
    if (elseStatement)
        parts.push_back(Op(OO_SYM_ELSE, elseStatement));
    return Op(OO_SYM_STAT_IF, parts);
}

// A method body holding the statement followed by "x = 1;": how many
// statements are left after the removal of unreachable code.
int StatementsLeft(Node statement)
{
    CJavaModel m;
    m.Init("X.cbl");
    const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
    // The statement becomes child 0 and "x = 1;" child 1. A result of 2 means the flow may get
    // past the statement, 1 that it cannot. Removals inside the statement do not show, since only
    // direct children are counted.
    const int body = Block({statement, Assign("x")})(m, root);
    m.RemoveUnreachableCode();
    EXPECT_EQ(m.GetConsistencyReport(), "");
    return m.GetChildCount(body);
}

} // namespace

TEST(OoFlow, OnlyStatementsThatCanNeverRunAreRemoved)
{
    // A loop that is always true is left only by a break of its own; one inside a nested for or
    // for-each ends just that inner loop. A do body runs at least once, so a return in it ends the
    // flow unless a continue can reach the condition first. A switch needs a default to cover
    // every value, and a try needs its block and catch both to return, or its finally to do so.
    const struct
    {
        const char* name;
        Node statement;
        int left;
    } cases[] = {
        {"return", Return(), 1},
        {"assignment", Assign("y"), 2},
        {"if whose branches both return", If(Return(), Return()), 1},
        {"if without else", If(Return(), nullptr), 2},
        {"while (true) without break", Op(OO_SYM_STAT_WHILE, Condition(True()), Block({Assign("y")})), 1},
        {"while (true) with a break in an if", Op(OO_SYM_STAT_WHILE, Condition(True()), Block({If(Break(), nullptr)})),
         2},
        {"while (true) with a break only in a nested loop",
         Op(OO_SYM_STAT_WHILE, Condition(True()),
            Block({Op(OO_SYM_STAT_FOR, std::vector<Node>{Block({Break()})}), Return()})),
         1},
        {"while (true) with a break in a nested for-each",
         Op(OO_SYM_STAT_WHILE, Condition(True()),
            Block({Op(OO_SYM_STAT_FOREACH, std::vector<Node>{Block({Break()})}), Return()})),
         1},
        // A for loop with a condition may not run its body at all.
        {"for whose body returns",
         Op(OO_SYM_STAT_FOR,
            std::vector<Node>{Condition(Op(OO_SYM_EXPR_LESS_THAN, Ref("i"), Int(3))), Block({Return()})}),
         2},
        {"for without condition", Op(OO_SYM_STAT_FOR, std::vector<Node>{Block({Assign("y")})}), 1},
        {"do whose body returns", Op(OO_SYM_STAT_DO_WHILE, Block({Return()}), Condition(Ref("c"))), 1},
        {"do whose body continues",
         Op(OO_SYM_STAT_DO_WHILE, Block({If(Op(OO_SYM_STAT_CONTINUE, std::vector<Node>{}), nullptr), Return()}),
            Condition(Ref("c"))),
         2},
        {"switch whose cases return, no default",
         Op(OO_SYM_STAT_SWITCH, Op(OO_SYM_CASE, std::vector<Node>{Block({Return()})}),
            Op(OO_SYM_CASE, std::vector<Node>{Block({Return()})})),
         2},
        {"switch whose cases and default return",
         Op(OO_SYM_STAT_SWITCH, Op(OO_SYM_CASE, std::vector<Node>{Block({Return()})}),
            Op(OO_SYM_DEFAULT, std::vector<Node>{Block({Return()})})),
         1},
        {"switch left by a break in an if",
         Op(OO_SYM_STAT_SWITCH, Op(OO_SYM_CASE, std::vector<Node>{Block({Return()})}),
            Op(OO_SYM_DEFAULT, std::vector<Node>{Block({If(Break(), nullptr), Return()})})),
         2},
        {"try whose block and catch return",
         Op(OO_SYM_STAT_TRY, Block({Return()}), Op(OO_SYM_CATCH, std::vector<Node>{Block({Return()})})), 1},
        {"try whose catch goes on",
         Op(OO_SYM_STAT_TRY, Block({Return()}), Op(OO_SYM_CATCH, std::vector<Node>{Block({Assign("y")})})), 2},
        {"try whose finally returns",
         Op(OO_SYM_STAT_TRY,
            {Block({Assign("y")}), Op(OO_SYM_CATCH, std::vector<Node>{Block({Assign("y")})}), Block({Return()})}),
         1},
    };
    // The case name is printed on failure, as the count alone would not tell which statement went
    // wrong.
    for (const auto& c : cases)
        EXPECT_EQ(StatementsLeft(c.statement), c.left) << c.name;

    // Everything after a return goes, and an if that returns on both ways
    // ends the block it stands in.
    CJavaModel m;
    m.Init("X.cbl");
    const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
    // The tree is a = 1; if (c) { return; } else { b = 1; return; c = 1; } d = 1; e = 1; so there
    // is dead code at two depths.
    const int body = Block({Assign("a"), If(Block({Return()}), Block({Assign("b"), Return(), Assign("c")})),
                            Assign("d"), Assign("e")})(m, root);
    m.RemoveUnreachableCode();
    // "a = 1;" and the if stay; d and e go because both branches return.
    EXPECT_EQ(m.GetChildCount(body), 2);
    // Child 1 of the body is the if, and the first child of its else part is the inner block,
    // where only "c = 1;" after the return is gone.
    EXPECT_EQ(Shape(m, m.GetFirstChild(m.Child(m.GetChild(body, 1), OO_SYM_ELSE))),
              "code-block(stat::expr(expr::assign(variable&<b>, literal::int=<1>)), stat::return)");
}

TEST(OoFlow, AnIntegerExpressionTakesADelta)
{
    // A literal operand takes up the delta, on either side, and an operand that becomes 0
    // disappears with its operator: 2 + x with -2 leaves x. Under a negation the sign turns, so
    // -(x) plus 1 is -(x - 1). With no literal to change, a sum passes the delta to its right
    // operand. The text 0x10 is not folded but gets an addition around it.
    const struct
    {
        const char* name;
        Node expression;
        int delta;
        const char* shape;
    } cases[] = {
        {"x - 1 + 1", Op(OO_SYM_EXPR_SUBTRACT, Ref("x"), Int(1)), 1, "variable&<x>"},
        {"5 - 1", Int(5), -1, "literal::int=<4>"},
        {"x - 2", Ref("x"), -2, "expr::subtract(variable&<x>, literal::int=<2>)"},
        {"x + 3", Ref("x"), 3, "expr::add(variable&<x>, literal::int=<3>)"},
        {"x + 2 - 2", Op(OO_SYM_EXPR_ADD, Ref("x"), Int(2)), -2, "variable&<x>"},
        {"2 + x - 2", Op(OO_SYM_EXPR_ADD, Int(2), Ref("x")), -2, "variable&<x>"},
        // 1 - x less 1 is -x.
        {"1 - x - 1", Op(OO_SYM_EXPR_SUBTRACT, Int(1), Ref("x")), -1, "expr::negative(variable&<x>)"},
        {"-(x) + 1", Op(OO_SYM_EXPR_NEGATIVE, Ref("x")), 1,
         "expr::negative(expr::subtract(variable&<x>, "
         "literal::int=<1>))"},
        {"x + 0", Ref("x"), 0, "variable&<x>"},
        {"(x + y) + 1", Op(OO_SYM_EXPR_ADD, Ref("x"), Ref("y")), 1,
         "expr::add(variable&<x>, expr::add(variable&<y>, literal::int=<1>))"},
        {"hexadecimal", Lit(OO_SYM_LITERAL_INT, "0x10"), 1, "expr::add(literal::int=<0x10>, literal::int=<1>)"},
    };
    for (const auto& c : cases)
    {
        // A fresh model for each case keeps the consistency report free of objects from earlier
        // cases.
        CJavaModel m;
        m.Init("X.cbl");
        const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
        const int statement = m.CreateDefinition(root, OO_SYM_STAT_EXPR);
        m.AddToIntegerExpression(c.expression(m, statement), c.delta);
        // The result is read through the statement, not through the id of the original expression,
        // because the top object can change: x - 1 plus 1 leaves the variable in place of the
        // subtraction.
        EXPECT_EQ(Shape(m, m.GetFirstChild(statement)), c.shape) << c.name;
        EXPECT_EQ(m.GetConsistencyReport(), "") << c.name;
    }
}

TEST(OoFlow, AssignmentTargetsAreTheLeftmostPartOfTheLeftSide)
{
    CJavaModel m;
    m.Init("X.cbl");
    const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
    // a = b
    const int plain = Op(OO_SYM_EXPR_ASSIGN, Ref("a"), Ref("b"))(m, root);
    EXPECT_TRUE(m.IsAssignmentTarget(m.GetChild(plain, 0)));
    EXPECT_FALSE(m.IsAssignmentTarget(m.GetChild(plain, 1)));
    // a.b = c
    const int member = m.CreateDefinition(root, OO_SYM_EXPR_ASSIGN);
    // Child 0 of the access is a and child 1 is b. The assignment writes the member b and merely
    // reads a, so b is the target.
    const int access = m.AddAccess(member, "a", "b", -1, OO_SYM_VARIABLE, OO_SYM_VARIABLE);
    // The right side has to be created after the access, since the order of the children decides
    // which side is which.
    Ref("c")(m, member);
    EXPECT_TRUE(m.IsAssignmentTarget(m.GetChild(access, 1)));
    EXPECT_FALSE(m.IsAssignmentTarget(m.GetChild(access, 0)));
    int assignment = -1;
    // The search climbs from b past the access and hands back the id of the assignment in its
    // second argument.
    EXPECT_TRUE(m.FindAssignmentOfTarget(m.GetChild(access, 1), assignment));
    EXPECT_EQ(assignment, member);
    // a[i] += 1
    const int compound = m.CreateDefinition(root, OO_SYM_EXPR_ASSIGN_ADD);
    const int element = m.AddArrayAccess(compound, "a", "i", -1, OO_SYM_VARIABLE, OO_SYM_VARIABLE);
    Int(1)(m, compound);
    // For an element it is the array, child 0, that counts as the target; the index i is only
    // read. Compound assignments follow the same rule as plain ones.
    EXPECT_TRUE(m.IsAssignmentTarget(m.GetChild(element, 0)));
    EXPECT_FALSE(m.IsAssignmentTarget(m.GetChild(element, 1)));
}

TEST(OoFlow, AUniqueNameAvoidsTheDeclarationsItCouldSee)
{
    CJavaModel m;
    m.Init("X.cbl");
    const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
    const int block = m.CreateDefinition(m.FindOrAddClass(root, "C", -1, -1, -1), OO_SYM_CODE_BLOCK);
    m.AddVariable(block, "counter", "int", "", -1);
    m.AddVariable(block, "counter1", "int", "", -1);
    const int other = m.AddMethod(block, "other", "", "", "", -1);
    // This declaration stands in the body of another method, beside the path from the statement up
    // to the class.
    m.AddVariable(m.CreateDefinition(other, OO_SYM_CODE_BLOCK), "local", "int", "", -1);
    const int body = m.CreateDefinition(m.AddMethod(block, "m", "", "", "", -1), OO_SYM_CODE_BLOCK);
    const int statement = m.CreateDefinition(body, OO_SYM_STAT_EXPR);
    CStdString name = "counter";
    // The name is changed in place. Both counter and counter1 are declared in the enclosing class
    // block, so the first free number is 2.
    m.MakeUniqueName(statement, name);
    EXPECT_EQ(name, "counter2");
    name = "local";
    // A declaration in a sibling method's body cannot clash here, so the name stays as it is.
    m.MakeUniqueName(statement, name);
    EXPECT_EQ(name, "local");
    name = "fresh";
    m.MakeUniqueName(statement, name);
    EXPECT_EQ(name, "fresh");
}
