// The Java text of declarations, statements, expressions and literals.
#include "JavaTestUtil.h"

using namespace javatest;

namespace {

// Builds a small model, class C in package p with a main method, and renders single objects of it
// as text. The cases of the tables each get a fresh instance, since what else stands in the same
// body can change the text: an if followed by another statement ends in an extra line end.
struct SText
{
    CJavaModel m;
    // Keeps the model it was last given: Text passes the model in, while WriteClass, WriteEnum,
    // WriteMethod and JoinChildValues take only an object id. So Text has to run before any of
    // them.
    CJavaProducer producer;
    int cls = -1;
    // The class's code block, which takes fields and methods; cls is the class object itself, and
    // body is where a test puts its statements.
    int block = -1;
    int body = -1;

    // The order matters: AddClass fills cls and returns the block that AddMain then needs. The
    // main method is thereby the block's first child, which the class listing test relies on when
    // it deletes it.
    SText()
    {
        m.Init("X.cbl");
        block = AddClass(m, "p", "C", &cls);
        body = AddMain(m, block);
    }
    std::string Text(int object) { return producer.ProduceObjectOf(m, object).Str(); }
    // The text of an expression inside another (no statement around it).
    std::string Expression(const Node& expression)
    {
        // Creates a braced expression under the body, builds the expression inside it and renders
        // only that inner object, so the outer braces are not part of the result.
        return Text(expression(m, m.CreateDefinition(body, OO_SYM_EXPR_BRACED)));
    }
};

Node Block(std::vector<Node> statements)
{
    return Op(OO_SYM_CODE_BLOCK, statements);
}

// Wraps a test as its statement expects it. The statement decides on the parentheses: an if writes
// (a), a case writes 1 without any.
Node Condition(Node test)
{
    return Op(OO_SYM_EXPR_CONDITION, std::vector<Node>{test});
}

// Assign("x", 1) is written as "x = 1;". The differing numbers in the tables show which branch a
// body ended up in.
Node Assign(const char* name, int value)
{
    return Statement(Op(OO_SYM_EXPR_ASSIGN, Ref(name), Int(value)));
}

} // namespace

// Parentheses appear where leaving them out would change the meaning. With a=10, b=5, d=2, a - (b
// - d) is 7 but a - b - d is 3; in whole numbers 3 * (5 / 2) is 6 but 3 * 5 / 2 is 7. A
// right-nested && loses its grouping, because the result and the order of evaluation stay the
// same.
TEST(JavaProducerText, OperandsFollowJavasPrecedenceAndAssociativity)
{
    const auto a = Ref("a");
    const auto b = Ref("b");
    const auto d = Ref("d");
    // Some rows guard against tokens running together or binding wrongly: -(-a) without
    // parentheses would be the decrement --a, and a & b == d would compare b with d first. A
    // marker names the object's symbol and, in parentheses, the symbols of its children.
    const struct
    {
        // A Node is a function of model and parent that creates its objects only when called and
        // returns the new id. The table can therefore exist before any model does, and a, b and d
        // can be used in many rows.
        Node expression;
        const char* text;
    } cases[] = {
        {Op(OO_SYM_EXPR_SUBTRACT, a, Op(OO_SYM_EXPR_SUBTRACT, b, d)), "a - (b - d)"},
        {Op(OO_SYM_EXPR_DIVIDE, a, Op(OO_SYM_EXPR_DIVIDE, b, d)), "a / (b / d)"},
        {Op(OO_SYM_EXPR_SUBTRACT, Op(OO_SYM_EXPR_SUBTRACT, a, b), d), "a - b - d"},
        {Op(OO_SYM_EXPR_SUBTRACT, Op(OO_SYM_EXPR_ADD, a, b), d), "a + b - d"},
        {Op(OO_SYM_EXPR_SUBTRACT, a, Op(OO_SYM_EXPR_ADD, b, d)), "a - (b + d)"},
        {Op(OO_SYM_EXPR_MULTIPLY, a, Op(OO_SYM_EXPR_DIVIDE, b, d)), "a * (b / d)"},
        {Op(OO_SYM_EXPR_DIVIDE, Op(OO_SYM_EXPR_MULTIPLY, a, b), d), "a * b / d"},
        {Op(OO_SYM_EXPR_MULTIPLY, a, Op(OO_SYM_EXPR_ADD, b, d)), "a * (b + d)"},
        {Op(OO_SYM_EXPR_ADD, a, Op(OO_SYM_EXPR_MULTIPLY, b, d)), "a + b * d"},
        {Op(OO_SYM_EXPR_MODULO, Op(OO_SYM_EXPR_ADD, a, b), d), "(a + b) % d"},
        {Op(OO_SYM_EXPR_ADD, a, Op(OO_SYM_EXPR_MODULO, b, d)), "a + b % d"},
        {Op(OO_SYM_EXPR_EQUAL, Op(OO_SYM_EXPR_BIT_AND, a, b), d), "(a & b) == d"},
        {Op(OO_SYM_EXPR_BIT_AND, a, Op(OO_SYM_EXPR_BIT_OR, b, d)), "a & (b | d)"},
        {Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_BIT_SHIFT_LEFT, a, b), d), "(a << b) + d"},
        {Op(OO_SYM_EXPR_BIT_SHIFT_LEFT, a, Op(OO_SYM_EXPR_ADD, b, d)), "a << b + d"},
        {Op(OO_SYM_EXPR_AND, a, Op(OO_SYM_EXPR_AND, b, d)), "a && b && d"},
        {Op(OO_SYM_EXPR_AND, Op(OO_SYM_EXPR_OR, a, b), d), "(a || b) && d"},
        {Op(OO_SYM_EXPR_OR, a, Op(OO_SYM_EXPR_AND, b, d)), "a || b && d"},
        {Op(OO_SYM_EXPR_LESS_THAN, Op(OO_SYM_EXPR_ADD, a, b), d), "a + b < d"},
        {Op(OO_SYM_EXPR_ASSIGN_ADD, a, Op(OO_SYM_EXPR_ASSIGN, b, d)), "a += b = d"},
        {Op(OO_SYM_EXPR_ASSIGN, a, Op(OO_SYM_EXPR_EQUAL, b, d)), "a = (b == d)"},
        {Op(OO_SYM_EXPR_ASSIGN, a, Op(OO_SYM_EXPR_NOT_EQUAL, b, d)), "a = b != d"},
        {Op(OO_SYM_EXPR_INCREMENT, a), "a++"},
        {Op(OO_SYM_EXPR_NEGATIVE, Op(OO_SYM_EXPR_ADD, a, b)), "-(a + b)"},
        {Op(OO_SYM_EXPR_NEGATIVE, a), "-a"},
        {Op(OO_SYM_EXPR_NEGATIVE, Op(OO_SYM_EXPR_NEGATIVE, a)), "-(-a)"},
        {Op(OO_SYM_EXPR_NEGATIVE, Int(-1)), "-(-1)"},
        {Op(OO_SYM_EXPR_NOT, Op(OO_SYM_EXPR_EQUAL, a, b)), "!(a == b)"},
        {Op(OO_SYM_EXPR_EQUAL, Op(OO_SYM_EXPR_NOT, a), b), "!a == b"},
        {Op(OO_SYM_EXPR_MULTIPLY, Op(OO_SYM_EXPR_NEGATIVE, a), b), "-a * b"},
        {Op(OO_SYM_EXPR_SUBTRACT, a, Int(-1)), "a - -1"},
        {Op(OO_SYM_EXPR_SUBTRACT, a, Op(OO_SYM_EXPR_CONDITION, Op(OO_SYM_EXPR_SUBTRACT, b, d))), "a - (b - d)"},
        {Op(OO_SYM_OP_CAST, Ref("int", OO_SYM_CLASS), Op(OO_SYM_EXPR_ADD, a, b)), "(int) (a + b)"},
        {Op(OO_SYM_OP_ACCESS, Op(OO_SYM_OP_CAST, Ref("T", OO_SYM_CLASS), a), Ref("f")), "((T) a).f"},
        {Op(JAVA_SYM_EXPR_INSTANCEOF, a, Ref("T", OO_SYM_CLASS)), "a instanceof T"},
        {Op(OO_SYM_EXPR_LAMBDA, a, Op(OO_SYM_EXPR_ADD, a, b)), "a -> a + b"},
        // Operators without their operands are written as markers.
        {Op(OO_SYM_EXPR_SUBTRACT, a), "/* <<<'expr::subtract'('variable')>>> */"},
        {Op(OO_SYM_EXPR_NEGATIVE, std::vector<Node>{}), "/* <<<'expr::negative'>>> */"},
        {Op(OO_SYM_EXPR_BIT_NOT, a), "/* <<<'expr::bit-not'('variable')>>> */"},
    };
    for (const auto& c : cases)
    {
        SText s;
        EXPECT_EQ(s.Expression(c.expression), c.text);
    }
}

// Java evaluates + from left to right, so the grouping decides between adding and joining: with
// a=1 and b=2, "s" + (a + b) gives s3 but "s" + a + b gives s12. A difference behind a string
// needs its parentheses too, as a string has no minus.
TEST(JavaProducerText, ConcatenationsKeepTheGroupingOfTheirOperands)
{
    const struct
    {
        Node expression;
        // A std::string, because the row with 90 characters is put together at run time; a plain
        // pointer into that temporary would dangle.
        std::string text;
    } cases[] = {
        {Op(OO_SYM_EXPR_ADD, Str("s"), Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b"))), "\"s\" + (a + b)"},
        {Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b")), Ref("d")), "a + b + d"},
        {Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_ADD, Str("x"), Ref("a")), Str("y")), "\"x\" + a + \"y\""},
        {Op(OO_SYM_EXPR_ADD, Str("x"), Op(OO_SYM_EXPR_SUBTRACT, Ref("a"), Ref("b"))), "\"x\" + (a - b)"},
        {Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_SUBTRACT, Ref("a"), Ref("b")), Ref("d")), "a - b + d"},
        // Two string literals in a row: the second on a line of its own.
        {Op(OO_SYM_EXPR_ADD, Str("x"), Str("y")), "\"x\" +   \n   \"y\""},
        {Op(OO_SYM_EXPR_ADD, Str(std::string(90, 'x')), Ref("a")), "   \n   \"" + std::string(90, 'x') + "\" + a"},
    };
    for (const auto& c : cases)
    {
        SText s;
        EXPECT_EQ(s.Expression(c.expression), c.text);
    }
}

// The symbol decides how a value is checked and written. Leading zeros of a decimal int are
// dropped since Java reads 010 as octal, that is 8. A value that does not fit its kind becomes a
// marker instead of reaching the output as code.
TEST(JavaProducerText, LiteralsAreWrittenAsJavaLiterals)
{
    // Two runs of 40 letters, each closed by a line feed, give two pieces: the feed at the very
    // end starts no third one. The rows with 90 letters stay in one piece, as they have no feed or
    // only one at the end.
    const std::string longText = std::string(40, 'a') + "\n" + std::string(40, 'b') + "\n";
    const struct
    {
        int symbol;
        std::string value;
        std::string text;
    } cases[] = {
        {OO_SYM_LITERAL_INT, "007", "7"},
        {OO_SYM_LITERAL_INT, "000", "0"},
        {OO_SYM_LITERAL_INT, "-5", "-5"},
        {OO_SYM_LITERAL_OCTAL, "007", "07"},
        {OO_SYM_LITERAL_HEXADECIMAL, "ff", "0xff"},
        {OO_SYM_LITERAL_HEXADECIMAL, "0XFF", "0XFF"},
        {OO_SYM_LITERAL_BIT, "101", "0b101"},
        {OO_SYM_LITERAL_LONG, "12", "12L"},
        {OO_SYM_LITERAL_FLOAT, "1.5", "1.5f"},
        {OO_SYM_LITERAL_DOUBLE, "1.5e3", "1.5e3"},
        {OO_SYM_LITERAL_BOOLEAN, "true", "true"},
        {OO_SYM_LITERAL_CHAR, "a", "'a'"},
        {OO_SYM_LITERAL_CHAR, "'", "'\\''"},
        {OO_SYM_LITERAL_CHAR, "\\", "'\\\\'"},
        {OO_SYM_LITERAL_CHAR, "\n", "'\\n'"},
        {OO_SYM_LITERAL_STRING, "plain", "\"plain\""},
        // The text is the string's content: quotes, backslashes, line ends
        // and control characters are escaped, a \u stays text.
        {OO_SYM_LITERAL_STRING, "\"); evil(\"", "\"\\\"); evil(\\\"\""},
        {OO_SYM_LITERAL_STRING,
         "a\\b\tc\r\x01"
         "9",
         "\"a\\\\b\\tc\\r\\0019\""},
        {OO_SYM_LITERAL_STRING, "\\u0022", "\"\\\\u0022\""},
        {OO_SYM_LITERAL_STRING, "*/ //", "\"*/ //\""},
        // A long text with line feeds is cut after each of them.
        {OO_SYM_LITERAL_STRING, longText,
         "\n   \"" + std::string(40, 'a') + "\\n\" +\n   \"" + std::string(40, 'b') + "\\n\""},
        {OO_SYM_LITERAL_STRING, std::string(90, 'x'), "\"" + std::string(90, 'x') + "\""},
        {OO_SYM_LITERAL_STRING, std::string(90, 'x') + "\n", "\"" + std::string(90, 'x') + "\\n\""},
        // A number literal holds a number.
        {OO_SYM_LITERAL_INT, "1); evil(", "/* <<<'literal::int'>>> */"},
        {OO_SYM_LITERAL_DOUBLE, "1 /* x", "/* <<<'literal::double'>>> */"},
        {OO_SYM_LITERAL_CHAR, "ab", "/* <<<'literal::char'>>> */"},
        {OO_SYM_LITERAL_BOOLEAN, "yes", "/* <<<'literal::boolean'>>> */"},
    };
    for (const auto& c : cases)
    {
        SText s;
        EXPECT_EQ(s.Text(s.m.CreateValue(s.body, CStdString(c.value), c.symbol)), c.text) << c.value;
    }
}

TEST(JavaProducerText, AClassListsItsMembersWithBlankLinesBetweenKinds)
{
    SText s;
    // Removes the main method the fixture added, so that only the members created below are
    // listed.
    s.m.DeleteObject(s.m.GetFirstChild(s.block));
    s.m.AddVariable(s.block, "a", "int", "private", -1);
    s.m.AddVariable(s.block, "b", "String", "", -1);
    // An empty access and an empty return type are both allowed: the first writes nothing, the
    // second writes void. The empty code block still makes a body, where a method without one ends
    // in a semicolon.
    s.m.CreateDefinition(s.m.AddMethod(s.block, "m", "", "public", "", -1), OO_SYM_CODE_BLOCK);
    const int n = s.m.AddMethod(s.block, "n", "int", "", "static", -1);
    Op(OO_SYM_STAT_RETURN, Int(1))(s.m, s.m.CreateDefinition(n, OO_SYM_CODE_BLOCK));
    // The text is not used; the call gives the producer its model for WriteClass.
    s.Text(s.cls);
    EXPECT_EQ(s.producer.WriteClass(s.cls).Str(),
              "public class C {\n"
              "   private int a;\n"
              "   String b;\n"
              "\n"
              "   public void m() {\n"
              "   \n"
              "   }\n"
              "\n"
              "   static int n() {\n"
              "      return 1;\n"
              "   }\n"
              "}");
}

// The layout of a header depends on its parameters: up to four stay on one line here, five go one
// to a line, and a single one with a comment also gets its own line. None of the methods rendered
// through Text has a code block, so their headers end in a semicolon.
TEST(JavaProducerText, MethodHeadersParametersAndVariables)
{
    SText s;
    const int five = s.m.AddMethod(s.block, "five", "", "", "", -1);
    for (const char* p : {"a", "b", "c", "d", "e"})
        s.m.AddParameter(five, p, "int", -1);
    EXPECT_EQ(s.Text(five), "void five(\n      int a, \n      int b, \n      int c, \n      int d, \n      int e);\n");
    const int four = s.m.AddMethod(s.block, "four", "", "", "", -1);
    for (const char* p : {"a", "b", "c", "d"})
        s.m.AddParameter(four, p, "int", -1);
    EXPECT_EQ(s.Text(four), "void four(int a, int b, int c, int d);\n");
    // A parameter's trailing comment becomes a block comment.
    const int commented = s.m.AddMethod(s.block, "commented", "", "", "", -1);
    // Kept as a line comment, it would swallow the closing parenthesis and the semicolon.
    s.m.AddComment(s.m.AddParameter(commented, "x", "int", -1), "the x", LANG_COMMENT_AFTER_SINGLE);
    EXPECT_EQ(s.Text(commented), "void commented(\n      int x /* the x */);\n");
    // Takes the class itself, where AddMethod takes the class's code block. The name in the text,
    // C, comes from the class.
    const int constructor = s.m.AddConstructor(s.cls, OO_VAL_PUBLIC);
    s.m.CreateDefinition(constructor, OO_SYM_CODE_BLOCK);
    EXPECT_EQ(s.producer.WriteMethod(constructor), "public C() {\n\n}\n");
    // Bare names without type; a value's comment goes behind the semicolon.
    EXPECT_EQ(s.producer.WriteParameter(s.m.AddParameter(s.body, "bare", "", -1)), "bare");
    EXPECT_EQ(s.Text(s.m.AddVariable(s.body, "bare", "", "", -1)), "bare");
    const int field = s.m.AddVariable(s.block, "f", "int", "", -1);
    const int init = s.m.CreateDefinition(field, OO_SYM_EXPR_INIT);
    // Verbatim text may carry a line comment of its own. It is turned into a block comment in
    // place, since the closing brace and the semicolon follow on the same line.
    s.m.CreateValue(init, "1 // one", OO_SYM_STAT_VERBATIM);
    EXPECT_EQ(s.Text(field), "int f = { 1 /* one*/ };");
    const int text = s.m.AddVariable(s.block, "t", "String", "", -1);
    // The counterpart to the verbatim value: slashes inside a string literal are content and must
    // not be taken for a comment.
    Str("a // b")(s.m, s.m.CreateDefinition(text, OO_SYM_EXPR_INIT));
    EXPECT_EQ(s.Text(text), "String t = \"a // b\";");
    // The variant that takes ids: -1 as the return type gives void, and the override value becomes
    // an annotation on a line before the header instead of a modifier in it.
    const int annotated = s.m.AddMethodById(s.block, "run", -1, OO_VAL_PUBLIC, OO_VAL_OVERRIDE, -1);
    EXPECT_EQ(s.Text(annotated), "@Override\npublic void run();\n");
}

// The role of a child follows from its kind and place: in a try, the block before the catches is
// the guarded one and the block after them is the finally. A catch with only a type gets the
// variable e. An if alone in an else joins it as else if, and a case without a block falls through
// to the next.
TEST(JavaProducerText, ControlStatements)
{
    const struct
    {
        const char* name;
        Node statement;
        const char* text;
    } cases[] = {
        {"else if",
         Op(OO_SYM_STAT_IF,
            {Condition(Ref("a")), Op(OO_SYM_THEN, Block({Assign("x", 1)})),
             Op(OO_SYM_ELSE,
                std::vector<Node>{Op(OO_SYM_STAT_IF, {Condition(Ref("b")), Op(OO_SYM_THEN, Block({Assign("x", 2)})),
                                                      Op(OO_SYM_ELSE, Block({Assign("x", 3)}))})})}),
         "if (a) {\n   x = 1;\n} else if (b) {\n   x = 2;\n} else {\n   x = 3;\n}"},
        {"while", Op(OO_SYM_STAT_WHILE, Condition(Ref("a")), Block({Assign("x", 1)})), "while (a) {\n   x = 1;\n}"},
        {"do", Op(OO_SYM_STAT_DO_WHILE, Block({Assign("x", 1)}), Condition(Ref("a"))), "do {\n   x = 1;\n} while (a);"},
        {"switch",
         Op(OO_SYM_STAT_SWITCH, {Condition(Ref("a")), Op(OO_SYM_CASE, std::vector<Node>{Condition(Int(1))}),
                                 Op(OO_SYM_CASE, Condition(Int(2)), Block({Assign("x", 2)})),
                                 Op(OO_SYM_DEFAULT, std::vector<Node>{Block({Assign("x", 3)})})}),
         "switch (a) {\n   case 1:\n   case 2:\n      x = 2;\n   \n   default:\n      x = 3;\n}"},
        {"try with two catches and finally",
         Op(OO_SYM_STAT_TRY, {Block({Assign("x", 1)}),
                              Op(OO_SYM_CATCH, Op(OO_SYM_TYPE, Ref("A", OO_SYM_CLASS)), Block({Assign("x", 2)})),
                              Op(OO_SYM_CATCH, Op(OO_SYM_TYPE, Ref("B", OO_SYM_CLASS)), Block({Assign("x", 3)})),
                              Block({Assign("x", 4)})}),
         "try {\n   x = 1;\n} catch (A e) {\n   x = 2;\n} catch (B e) {\n   x = 3;\n} finally {\n   x = 4;\n}"},
        {"goto", Op(OO_SYM_STAT_GOTO, Ref("L", OO_SYM_LABEL)), "/* <<<'stat::goto'('label')>>> */"},
        {"return", Op(OO_SYM_STAT_RETURN, Int(1)), "return 1;"},
        {"break to a label", Op(OO_SYM_STAT_BREAK, Ref("L", OO_SYM_LABEL)), "break L;"},
        {"throw", Op(OO_SYM_STAT_THROW, Ref("e")), "throw e;"},
        {"empty", Op(OO_SYM_STAT_EMPTY, std::vector<Node>{}), ";"},
    };
    for (const auto& c : cases)
    {
        SText s;
        EXPECT_EQ(s.Text(c.statement(s.m, s.body)), c.text) << c.name;
    }
    // An if followed by another statement gets a blank line after it.
    SText s;
    // Calling the node at once returns the id of the if, which is rendered only after its follower
    // exists in the same body.
    const int first = Op(OO_SYM_STAT_IF, Condition(Ref("a")), Op(OO_SYM_THEN, Block({Assign("x", 1)})))(s.m, s.body);
    Assign("y", 2)(s.m, s.body);
    EXPECT_EQ(s.Text(first), "if (a) {\n   x = 1;\n}\n");
}

TEST(JavaProducerText, CallsArgumentListsAndChains)
{
    SText s;
    EXPECT_EQ(s.Text(Statement(Call("o", "f", {Int(1), Int(2), Int(3), Int(4), Int(5)}))(s.m, s.body)),
              "o.f(1, 2, 3, 4, 5);");
    // With its quotes each string takes 42 characters, so the line stands at 4 + 42 + 2 + 42 = 90
    // after the second one and is past the limit, while after the first it is only at 46.
    const std::string long40(40, 'x');
    // A list whose line has reached 80 characters goes on on the next line
    // (a short last argument stays).
    EXPECT_EQ(s.Text(Statement(Call("o", "f", {Str(long40), Str(long40), Int(3), Int(4)}))(s.m, s.body)),
              "o.f(\"" + long40 + "\", \"" + long40 + "\", \n   3, 4);");
    // Only one short argument is left here, so the line is not broken although it is just as long
    // as in the call before.
    EXPECT_EQ(s.Text(Statement(Call("o", "f", {Str(long40), Str(long40), Int(3)}))(s.m, s.body)),
              "o.f(\"" + long40 + "\", \"" + long40 + "\", 3);");
    // a.b().e().f(): one call per line.
    const int chain = Statement(Call("a", "b", {}))(s.m, s.body);
    for (const char* method : {"e", "f"})
    {
        // Read again on each round, so that the next call is appended to what the statement holds
        // by then.
        const int inner = s.m.GetFirstChild(chain);
        s.m.AppendMethodCall(inner, method);
    }
    EXPECT_EQ(s.Text(chain), "a.b()\n   .e()\n   .f();");
    // Two calls in a chain stay on one line; it took the third one above to split it.
    const int two = Statement(Call("a", "b", {}))(s.m, s.body);
    s.m.AppendMethodCall(s.m.GetFirstChild(two), "e");
    EXPECT_EQ(s.Text(two), "a.b().e();");
    // An argument with a comment takes its comma before the comment.
    const int commented = Statement(Call("o", "g", {Ref("x"), Ref("y")}))(s.m, s.body);
    // Goes down from the statement to the access, from there to its second child, the called
    // method, and to that one's first argument, x.
    const int x = s.m.GetFirstChild(s.m.GetChild(s.m.GetFirstChild(commented), 1));
    s.m.AddComment(x, "first", LANG_COMMENT_AFTER_SINGLE);
    EXPECT_EQ(s.Text(commented), "o.g(x, /* first */\n   y);");
}

// In a lambda the last child is the body and those before it are the parameters: none gives (), a
// bare name stands alone, typed ones are put in parentheses. A new expression needs no parentheses
// before a dot, unlike a cast.
TEST(JavaProducerText, ExpressionsOfTheirOwnForm)
{
    const struct
    {
        const char* name;
        Node expression;
        const char* text;
    } cases[] = {
        {"array element", Op(OO_SYM_OP_ARRAY, Ref("t"), Int(0)), "t[0]"},
        {"array initializer", Op(OO_SYM_ARRAY_INITIALIZER, Int(1), Int(2)), "{ 1, 2}"},
        {"new", Op(OO_SYM_EXPR_NEW, Ref("T", OO_SYM_CLASS), Op(OO_SYM_PARAMETER, Int(1))), "new T(1)"},
        {"method reference", Op(OO_SYM_EXPR_METHOD_REFERENCE, Ref("T", OO_SYM_CLASS), Ref("m", OO_SYM_METHOD)), "T::m"},
        {"type of", Op(OO_SYM_EXPR_TYPE_OF, Ref("T", OO_SYM_CLASS)), "T.class"},
        {"lambda without parameter", Op(OO_SYM_EXPR_LAMBDA, Ref("x")), "() -> x"},
        {"lambda with parameters",
         Op(OO_SYM_EXPR_LAMBDA,
            {[](CJavaModel& m, int parent) { return m.AddParameter(parent, "a", "int", -1); },
             [](CJavaModel& m, int parent) { return m.AddParameter(parent, "b", "int", -1); }, Ref("a")}),
         "(int a, int b) -> a"},
        {"access of a new object", Op(OO_SYM_OP_ACCESS, Op(OO_SYM_EXPR_NEW, Ref("T", OO_SYM_CLASS)), Ref("f")),
         "new T().f"},
        {"unknown", Op(OO_SYM_LITERAL_DECIMAL, std::vector<Node>{}), "/* <<<'literal::decimal'>>> */"},
    };
    for (const auto& c : cases)
    {
        SText s;
        EXPECT_EQ(s.Expression(c.expression), c.text) << c.name;
    }
    SText s;
    // The static form needs no producer of the caller's own. It renders a statement, but answers a
    // class with a placeholder.
    EXPECT_EQ(CJavaProducer::WriteObjectText(s.m, Statement(Ref("x"))(s.m, s.body)).Str(), "x;");
    EXPECT_EQ(CJavaProducer::WriteObjectText(s.m, s.cls), "???");
}

TEST(JavaProducerText, AnEnumListsItsConstants)
{
    SText s;
    const int kind = s.m.CreateDeclaration(s.block, OO_SYM_ENUM);
    s.m.CreateIdentifier(kind, "Kind", OO_SYM_NAME);
    s.m.CreateValueById(kind, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    // A constant is a variable with nothing but a name, placed directly under the enum and not in
    // a code block.
    for (const char* constant : {"A", "B"})
        s.m.CreateIdentifier(s.m.CreateDeclaration(kind, OO_SYM_VARIABLE), constant, OO_SYM_NAME);
    // Called for its effect on the producer, which needs the model before WriteEnum.
    s.Text(kind);
    EXPECT_EQ(s.producer.WriteEnum(kind).Str(), "public enum Kind {\n   A,\n   B\n}");
    // A child that is no constant shows up as a marker behind the last constant, without a comma,
    // so it is not lost silently.
    s.m.CreateDefinition(kind, OO_SYM_STAT_EMPTY);
    EXPECT_EQ(s.producer.WriteEnum(kind).Str(), "public enum Kind {\n   A,\n   B/* <<<'stat::empty'>>> */\n}");
}

TEST(JavaProducerText, HelpersIndentTextAndJoinValues)
{
    SText s;
    // Gives the producer its model, which JoinChildValues below reads from.
    s.Text(s.cls);
    CStdString text = "a\nb";
    s.producer.IndentText(text);
    EXPECT_EQ(text, "   a\n   b");
    // An empty first line stays empty; the three spaces go only before the text that follows it.
    text = "\nc";
    s.producer.IndentText(text);
    EXPECT_EQ(text, "\n   c");
    // The class has no modifiers so far, so the joined values are exactly these two, in the order
    // they were added. Its public is stored as access and does not appear.
    s.m.CreateValueById(s.cls, OO_VAL_STATIC, OO_SYM_MODIFIER);
    s.m.CreateValueById(s.cls, JAVA_VAL_FINAL, OO_SYM_MODIFIER);
    EXPECT_EQ(s.producer.JoinChildValues(s.cls, OO_SYM_MODIFIER, " ", false), "static final");
    // With true the separator also follows the last value, so that more text can be put directly
    // behind the result.
    EXPECT_EQ(s.producer.JoinChildValues(s.cls, OO_SYM_MODIFIER, ", ", true), "static, final, ");
}
