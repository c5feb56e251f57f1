/*
 * Builds small Java target models in memory and produces Java files from them, so that tests can
 * compare, parse or run the result. The helpers return Node builders, which create nothing until
 * they are called with a model and a parent id; nesting them describes a tree, and Add runs a list
 * of them in order under one parent. Each Build function fills a model this way and is entered by
 * name in kFixtures. ProduceFixture sets the source file, looks the name up through BuildFixture
 * and hands the model to the caller's producer. The text in SemanticsOutput follows the order of
 * the prints in BuildSemanticsMain, so the two have to change together.
 */
#include "JavaFixtureTestUtil.h"

#include "languages/java/JavaText.h"

#include <algorithm>
#include <filesystem>

namespace javatest {

namespace {

// The condition and the branches are captured by value, since the returned builder runs after this
// call has ended. It creates the condition holder itself, so callers pass the bare test, unlike
// the loops and the switch, which get theirs through Condition.
Node If(Node condition, Node thenStatement, Node elseStatement = nullptr)
{
    return [=](CJavaModel& m, int parent) {
        const int statement = m.CreateDefinition(parent, OO_SYM_STAT_IF);
        condition(m, m.CreateDefinition(statement, OO_SYM_EXPR_CONDITION));
        thenStatement(m, m.CreateDefinition(statement, OO_SYM_THEN));
        // A null elseStatement creates no else child. Passing another If here gives an else-if
        // chain, as in BuildStatements.
        if (elseStatement)
            elseStatement(m, m.CreateDefinition(statement, OO_SYM_ELSE));
        return statement;
    };
}

Node Block(std::vector<Node> statements)
{
    return Op(OO_SYM_CODE_BLOCK, statements);
}

Node Return(Node value)
{
    return Op(OO_SYM_STAT_RETURN, std::vector<Node>{value});
}

// Wraps a test in the holder that loops, switches and cases expect as a child. Do not use it for
// the test given to If, which would then hold two nested holders.
Node Condition(Node test)
{
    return Op(OO_SYM_EXPR_CONDITION, std::vector<Node>{test});
}

// The strings are captured as pointers, so they must outlive the builder; the callers pass
// literals. memberSymbol separates a property reference from a plain field: s.amount is built with
// OO_SYM_PROPERTY, this.count with OO_SYM_VARIABLE.
Node Access(const char* name, const char* member, int memberSymbol)
{
    return
        [=](CJavaModel& m, int parent) { return m.AddAccess(parent, name, member, -1, OO_SYM_VARIABLE, memberSymbol); };
}

// The class reference comes first, then one parameter holder for each argument. An empty list
// leaves the class reference alone, as in new StringBuilder().
Node New(const char* cls, std::vector<Node> arguments)
{
    return [=](CJavaModel& m, int parent) {
        const int created = m.CreateDefinition(parent, OO_SYM_EXPR_NEW);
        m.CreateReference(created, cls, OO_SYM_CLASS);
        for (const Node& argument : arguments)
            argument(m, m.CreateDefinition(created, OO_SYM_PARAMETER));
        return created;
    };
}

// A static method with int parameters; returns its code-block.
int StaticMethod(CJavaModel& m, int classBlock, const char* name, const char* type,
                 std::vector<std::pair<const char*, const char*>> parameters)
{
    // The modifier is static and the access is left empty, so main can call these methods without
    // an object.
    const int method = m.AddMethod(classBlock, name, type, "", "static", -1);
    for (const auto& [parameter, parameterType] : parameters)
        m.AddParameter(method, parameter, parameterType, -1);
    // The result is the code block and not the method, so that Add can put statements straight
    // into it.
    return m.CreateDefinition(method, OO_SYM_CODE_BLOCK);
}

// Children are created in list order. BuildStatements relies on this when it finds its if
// statement by position.
void Add(CJavaModel& m, int parent, std::vector<Node> statements)
{
    for (const Node& statement : statements)
        statement(m, parent);
}

// ---- Semantics: a runnable class whose output the test compares --------------------------------

void BuildSemanticsMethods(CJavaModel& m, int block)
{
    // for (...) { return i; } return -1; : the loop may not run at all.
    Add(m, StaticMethod(m, block, "first", "int", {{"n", "int"}}),
        {Op(OO_SYM_STAT_FOR,
            {Op(OO_SYM_EXPR_INIT, std::vector<Node>{Local("i", "int", Int(0))}),
             Condition(Op(OO_SYM_EXPR_LESS_THAN, Ref("i"), Ref("n"))),
             Op(OO_SYM_ITERATOR, std::vector<Node>{Op(OO_SYM_EXPR_INCREMENT, Ref("i"))}), Block({Return(Ref("i"))})}),
         Return(Int(-1))});
    // while (true) { return 1; } return 2; : the last return can never run.
    Add(m, StaticMethod(m, block, "g", "int", {}),
        {Op(OO_SYM_STAT_WHILE, Condition(Lit(OO_SYM_LITERAL_BOOLEAN, "true")), Block({Return(Int(1))})),
         Return(Int(2))});
    // do { return 3; } while (flag); return 4; : nor can this one.
    Add(m, StaticMethod(m, block, "h", "int", {{"flag", "boolean"}}),
        {Op(OO_SYM_STAT_DO_WHILE, Block({Return(Int(3))}), Condition(Ref("flag"))), Return(Int(4))});
    // A switch that a break inside an if can leave.
    Add(m, StaticMethod(m, block, "k", "int", {{"x", "int"}}),
        {Op(OO_SYM_STAT_SWITCH,
            {Condition(Ref("x")), Op(OO_SYM_CASE, Condition(Int(1)), Block({Return(Int(10))})),
             Op(OO_SYM_DEFAULT, std::vector<Node>{Block({If(Op(OO_SYM_EXPR_GREATER_THAN, Ref("x"), Int(5)),
                                                            Op(OO_SYM_STAT_BREAK, std::vector<Node>{})),
                                                         Return(Int(20))})})}),
         Return(Int(30))});
    // Two catches and a finally block.
    const auto caught = [](const char* type, const char* text) {
        // The handler gets its variable first and its block second. Block only returns a builder,
        // so the second pair of parentheses runs it at once on the handler.
        return [=](CJavaModel& mm, int parent) {
            const int handler = mm.CreateDefinition(parent, OO_SYM_CATCH);
            mm.AddVariable(handler, "e", type, "", -1);
            Block({Return(Str(text))})(mm, handler);
            return handler;
        };
    };
    // The try body throws IllegalArgumentException. That is a RuntimeException but no
    // IllegalStateException, so the first handler is passed over and the second returns "re". The
    // finally block prints "fin" before the caller can print the result, hence "fin" and then
    // "re". The first block child is the body and the block after the handlers is the finally
    // part.
    Add(m, StaticMethod(m, block, "t", "String", {}),
        {Op(OO_SYM_STAT_TRY,
            {Block({Op(OO_SYM_STAT_THROW, New("IllegalArgumentException", {Str("x")}))}),
             caught("IllegalStateException", "ise"), caught("RuntimeException", "re"), Block({Print(Str("fin"))})})});
}

void BuildSemanticsMain(CJavaModel& m, int main)
{
    // With a=7, b=5, c=4, d=2 a lost pair of parentheses mostly shows in the number: 7 * (5 / 2)
    // is 14 but 7 * 5 / 2 is 17, 7 - (5 - 2) is 4 but 7 - 5 - 2 is 0, and (7 << 2) + 1 is 29 but 7
    // << 2 + 1 is 56. The double negative must not be written as --a, which would print 6. Among
    // the calls, k(7) leaves the switch by its break and gives 30, k(1) gives 10 and k(3) gives
    // 20.
    Add(m, main,
        {Local("a", "int", Int(7)),
         Local("b", "int", Int(5)),
         Local("c", "int", Int(4)),
         Local("d", "int", Int(2)),
         Print(Op(OO_SYM_EXPR_MULTIPLY, Ref("a"), Op(OO_SYM_EXPR_DIVIDE, Ref("b"), Ref("d")))),
         Print(Op(OO_SYM_EXPR_MODULO, Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b")), Ref("c"))),
         Print(Op(OO_SYM_EXPR_SUBTRACT, Ref("a"), Op(OO_SYM_EXPR_SUBTRACT, Ref("b"), Ref("d")))),
         Print(Op(OO_SYM_EXPR_SUBTRACT, Op(OO_SYM_EXPR_SUBTRACT, Ref("a"), Ref("b")), Ref("d"))),
         Print(Op(OO_SYM_EXPR_DIVIDE, Ref("a"), Op(OO_SYM_EXPR_DIVIDE, Ref("b"), Ref("d")))),
         Print(Op(OO_SYM_EXPR_ADD, Str("s"), Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b")))),
         Print(Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b")), Str("s"))),
         Print(Op(OO_SYM_EXPR_NEGATIVE, Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b")))),
         Print(Op(OO_SYM_EXPR_NEGATIVE, Op(OO_SYM_EXPR_NEGATIVE, Ref("a")))),
         Print(Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_BIT_SHIFT_LEFT, Ref("a"), Int(2)), Int(1))),
         Print(Op(OO_SYM_EXPR_EQUAL, Op(OO_SYM_EXPR_BIT_AND, Ref("a"), Int(3)), Int(3))),
         Print(Op(OO_SYM_EXPR_NOT, Op(OO_SYM_EXPR_EQUAL, Ref("a"), Ref("b")))),
         Print(Op(OO_SYM_EXPR_DIVIDE, Ref("a"), Ref("d"))),
         Print(Op(OO_SYM_EXPR_SUBTRACT, Ref("a"), Op(OO_SYM_EXPR_ADD, Ref("b"), Ref("c")))),
         Print(Op(OO_SYM_EXPR_MULTIPLY, Ref("a"), Op(OO_SYM_EXPR_MODULO, Ref("b"), Ref("c")))),
         Print(Call("", "first", {Int(0)})),
         Print(Call("", "first", {Int(3)})),
         Print(Call("", "g", {})),
         Print(Call("", "h", {Lit(OO_SYM_LITERAL_BOOLEAN, "true")})),
         Print(Call("", "k", {Int(7)})),
         Print(Call("", "k", {Int(1)})),
         Print(Call("", "k", {Int(3)})),
         Print(Call("", "t", {})),
         Print(Str("say \"hi\" \\ */ \\u0041")),
         Print(Lit(OO_SYM_LITERAL_CHAR, "'")),
         Print(Lit(OO_SYM_LITERAL_CHAR, "\\")),
         Print(Lit(OO_SYM_LITERAL_OCTAL, "017")),
         Print(Lit(OO_SYM_LITERAL_HEXADECIMAL, "ff"))});
    // 1 - a with 1 taken off: -a, not a.
    const int print = Print(Op(OO_SYM_EXPR_SUBTRACT, Int(1), Ref("a")))(m, main);
    // The node to change is child 1 of the print's first child, which holds the difference. Adding
    // -1 to 1 - a has to cancel the leading 1 without losing the minus sign, so 1 - 7 - 1 prints
    // -7.
    m.AddToIntegerExpression(m.GetChild(m.GetFirstChild(print), 1), -1);
    // An unsigned argument above the largest int.
    const int unsignedPrint = Statement(Call("System.out", "println", {}))(m, main);
    // 4294967295 is 2^32 - 1, while a Java int ends at 2147483647. The number can therefore not be
    // written as a plain int literal, and the expected output shows it positive.
    m.AddUnsignedArgument(m.GetFirstChild(unsignedPrint), 4294967295u, -1);
    // A property, written and read through its accessors.
    Add(m, main,
        {Local("s", "Semantics", New("Semantics", {})),
         Statement(Op(OO_SYM_EXPR_ASSIGN, Access("s", "amount", OO_SYM_PROPERTY), Int(10))),
         Statement(Op(OO_SYM_EXPR_ASSIGN_SUB, Access("s", "amount", OO_SYM_PROPERTY), Int(2))),
         Print(Access("s", "amount", OO_SYM_PROPERTY))});
}

void BuildSemantics(CJavaModel& m)
{
    const int block = AddClass(m, "semantics", "Semantics");
    // The main method assigns 10 to this property and takes 2 off, so the last line printed is 8.
    m.AddPropertyVariable(block, "amount", "int", "public", -1, -1);
    BuildSemanticsMethods(m, block);
    BuildSemanticsMain(m, AddMain(m, block));
    // This has to follow the building of the methods. In g and h the closing return comes after a
    // loop that cannot complete normally, and Java rejects such a statement as an error, so the
    // class would not compile with them. The return after the loop in first must stay, because
    // first(0) never enters the loop and answers -1.
    m.RemoveUnreachableCode();
}

// ---- Layout: declarations of every kind ------------------------------------------------------------

void BuildLayout(CJavaModel& m)
{
    int cls = -1;
    // AddClass returns the code block for members and passes the class itself back through cls.
    // Superclass, interface and constructor are added to the class, fields and methods to the
    // block.
    const int block = AddClass(m, "shop.billing", "Billing", &cls);
    m.AddClassImportF("List", "java.util");
    m.AddImportF("java.io");
    m.AddExtends(cls, "Base");
    m.AddImplements(cls, "Runnable");
    const int count = m.AddVariable(block, "count", "int", "private", -1);
    // The static modifier is added as a separate child, after the variable was made with its
    // access only.
    m.CreateValueById(count, OO_VAL_STATIC, OO_SYM_MODIFIER);
    // Int(0) is a builder, run here directly on a new initializer holder. The constant below gets
    // its 10 in the same way.
    Int(0)(m, m.CreateDefinition(count, OO_SYM_EXPR_INIT));
    m.AddVariable(block, "name", "String", "public", -1);
    const int maximum = m.AddConstant(block, "MAX", "int", "public", -1);
    Int(10)(m, m.CreateDefinition(maximum, OO_SYM_EXPR_INIT));
    const int constructor = m.AddConstructor(cls, OO_VAL_PUBLIC);
    // The assignment goes through "this" with a plain variable symbol, so it is a field access and
    // not a property reference.
    Add(m, m.CreateDefinition(constructor, OO_SYM_CODE_BLOCK),
        {Statement(Op(OO_SYM_EXPR_ASSIGN, Access("this", "count", OO_SYM_VARIABLE), Int(1)))});
    // This variant takes ids of known values in place of strings, with -1 for no return type.
    const int run = m.AddMethodById(block, "run", -1, OO_VAL_PUBLIC, OO_VAL_OVERRIDE, -1);
    m.CreateDefinition(run, OO_SYM_CODE_BLOCK);
    // The body adds up a, b and c only; d and e appear just in the parameter list.
    const int total = m.AddMethod(block, "total", "int", "public", "", -1);
    for (const char* p : {"a", "b", "c", "d", "e"})
        m.AddParameter(total, p, "int", -1);
    Add(m, m.CreateDefinition(total, OO_SYM_CODE_BLOCK),
        {Return(Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_ADD, Ref("a"), Ref("b")), Ref("c")))});
    // The result is the class and not its block, so the block for its field has to be created
    // separately.
    const int lines = m.FindOrAddClass(block, "Line", OO_VAL_PRIVATE, OO_VAL_STATIC, -1);
    m.AddVariable(m.CreateDefinition(lines, OO_SYM_CODE_BLOCK), "amount", "long", "", -1);
    // A second package with an interface and an enum.
    const int pkg = m.AddPackageById(m.GetRoot(), m.ValueOf("shop.api"), -1);
    const int api = m.FindOrAddInterface(pkg, "Api", OO_VAL_PUBLIC, -1, -1);
    const int members = m.CreateDefinition(api, OO_SYM_CODE_BLOCK);
    m.AddMethod(members, "call", "int", "", "", -1);
    // The enum is put together by hand from a declaration, a name and an access value. Its
    // constants are variable declarations below it that have a name and no type.
    const int kind = m.CreateDeclaration(members, OO_SYM_ENUM);
    m.CreateIdentifier(kind, "Kind", OO_SYM_NAME);
    m.CreateValueById(kind, OO_VAL_PUBLIC, OO_SYM_ACCESS);
    for (const char* constant : {"A", "B"})
        m.CreateIdentifier(m.CreateDeclaration(kind, OO_SYM_VARIABLE), constant, OO_SYM_NAME);
}

// ---- Statements: every statement the producer writes ----------------------------------------------

Node Chain(Node receiver, std::vector<std::pair<const char*, Node>> calls)
{
    // receiver.m1(a1).m2(a2)...
    return [=](CJavaModel& m, int parent) {
        // The receiver is built first and each call is then wrapped around what exists, so the
        // tree grows outwards. For new StringBuilder() with append of "a", 1 and total, the last
        // append ends up outermost and the creation innermost.
        int current = receiver(m, parent);
        for (const auto& [method, argument] : calls)
        {
            const int access = m.AppendMemberByName(current, method, OO_SYM_METHOD);
            // The member access already stands in the tree, so the call is inserted above it and
            // takes its place under the parent.
            const int call = m.InsertParent(access, OO_SYM_OP_CALL);
            m.SetObjectKind(call, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
            argument(m, m.CreateDefinition(call, OO_SYM_PARAMETER));
            // The finished call is the receiver of the next one. Without this step the later
            // members would be appended to the original receiver.
            current = call;
        }
        // This is the outermost call, or the receiver itself when the list is empty.
        return current;
    };
}

Node ArrayType(const char* element, int size)
{
    // type(array(class element, holder(size)))
    return [=](CJavaModel& m, int parent) {
        const int type = m.CreateDefinition(parent, OO_SYM_TYPE);
        const int array = m.CreateDefinition(type, OO_SYM_ARRAY);
        m.CreateReference(array, element, OO_SYM_CLASS);
        // The size sits in an index holder after the element class, so size 10 with element int
        // describes int[10].
        Int(size)(m, m.CreateDefinition(array, OO_SYM_EXPR_INDEX));
        return type;
    };
}

// The statements are meant to be written and parsed, not to compute something useful. The case for
// 2 has no block of its own and so falls through to the default.
void BuildStatements(CJavaModel& m)
{
    const int block = AddClass(m, "flow", "Flow");
    const int body = StaticMethod(m, block, "run", "", {{"items", "java.util.List<String>"}, {"n", "int"}});
    // Returns a builder like the other helpers, so each use creates its own nodes.
    const auto assign = [](const char* name, Node value) {
        return Statement(Op(OO_SYM_EXPR_ASSIGN, Ref(name), value));
    };
    // The comment added at the end of this function goes to child 1 of the body, the if after the
    // declaration of total. A statement put in front of that if would shift the comment to a
    // different one.
    Add(m, body,
        {Local("total", "int", Int(0)),
         If(Op(OO_SYM_EXPR_EQUAL, Ref("n"), Int(0)), Block({assign("total", Int(1))}),
            If(Op(OO_SYM_EXPR_EQUAL, Ref("n"), Int(1)), Block({assign("total", Int(2))}),
               Block({assign("total", Int(3))}))),
         Op(OO_SYM_STAT_FOR, {Op(OO_SYM_EXPR_INIT, std::vector<Node>{Local("i", "int", Int(0))}),
                              Condition(Op(OO_SYM_EXPR_LESS_THAN, Ref("i"), Ref("n"))),
                              Op(OO_SYM_ITERATOR, std::vector<Node>{Op(OO_SYM_EXPR_INCREMENT, Ref("i"))}),
                              Block({Statement(Op(OO_SYM_EXPR_ASSIGN_ADD, Ref("total"), Ref("i")))})}),
         Op(OO_SYM_STAT_FOREACH,
            {[](CJavaModel& mm, int parent) { return mm.AddVariable(parent, "item", "String", "", -1); },
             Ref("items"),
             Block({Statement(Op(OO_SYM_EXPR_ASSIGN_ADD, Ref("total"), Call("item", "length", {})))})}),
         Op(OO_SYM_STAT_WHILE,
            Condition(Op(OO_SYM_EXPR_GREATER_THAN, Ref("total"), Int(100))),
            Block({Statement(Op(OO_SYM_EXPR_ASSIGN_SUB, Ref("total"), Int(10))),
                   If(Op(OO_SYM_EXPR_EQUAL, Ref("total"), Int(50)), Op(OO_SYM_STAT_BREAK, std::vector<Node>{}))})),
         Op(OO_SYM_STAT_DO_WHILE, Block({Statement(Op(OO_SYM_EXPR_INCREMENT, Ref("total")))}),
            Condition(Op(OO_SYM_EXPR_LESS_THAN, Ref("total"), Int(10)))),
         Op(OO_SYM_STAT_SWITCH,
            {Condition(Ref("n")),
             Op(OO_SYM_CASE, Condition(Int(1)),
                Block({assign("total", Int(5)), Op(OO_SYM_STAT_BREAK, std::vector<Node>{})})),
             Op(OO_SYM_CASE, std::vector<Node>{Condition(Int(2))}),
             Op(OO_SYM_DEFAULT, std::vector<Node>{Block({assign("total", Int(6))})})}),
         Op(OO_SYM_STAT_TRY,
            {Local("reader", "java.io.StringReader", New("java.io.StringReader", {Str("x")})),
             Block({assign("total", Call("reader", "read", {}))}),
             [](CJavaModel& mm, int parent) {
                 // The children of this try are a resource, the body, this handler and the finally
                 // block, in that order. The local variable standing before the body is what makes
                 // it a try with a resource.
                 const int handler = mm.CreateDefinition(parent, OO_SYM_CATCH);
                 mm.AddVariable(handler, "e", "java.io.IOException", "", -1);
                 Block({Statement(Op(OO_SYM_EXPR_ASSIGN, Ref("total"), Int(-1)))})(mm, handler);
                 return handler;
             },
             Block({assign("total", Int(0))})}),
         Local("f", "java.util.function.IntUnaryOperator",
               Op(OO_SYM_EXPR_LAMBDA, Ref("x"), Op(OO_SYM_EXPR_ADD, Ref("x"), Int(1)))),
         [](CJavaModel& mm, int parent) {
             const int values = mm.AddVariable(parent, "values", "int[]", "", -1);
             // Two holders are nested here: the initializer below the variable and the new
             // expression below the initializer. With the array type beneath, this describes new
             // int[10].
             const int created = mm.CreateDefinition(mm.CreateDefinition(values, OO_SYM_EXPR_INIT), OO_SYM_EXPR_NEW);
             ArrayType("int", 10)(mm, created);
             return values;
         },
         Statement(Op(OO_SYM_EXPR_ASSIGN,
                      [](CJavaModel& mm, int parent) {
                          // Creates the access to values without an index. The literal 0 added
                          // below it completes values[0] as the assignment's target.
                          const int element =
                              mm.AddArrayAccess(parent, "values", "", -1, OO_SYM_VARIABLE, OO_SYM_VARIABLE);
                          mm.AddIntLiteral(element, 0, -1);
                          return element;
                      },
                      Ref("total"))),
         Local("text", "String", Op(OO_SYM_EXPR_ADD, Op(OO_SYM_EXPR_ADD, Str("a"), Str("b")), Ref("total"))),
         Local("o", "Object", Op(OO_SYM_OP_CAST, Ref("Object", OO_SYM_CLASS), Ref("text"))),
         Local("isText", "boolean", Op(JAVA_SYM_EXPR_INSTANCEOF, Ref("o"), Ref("String", OO_SYM_CLASS))),
         Statement(Chain(New("StringBuilder", {}), {{"append", Str("a")}, {"append", Int(1)}, {"append", Ref("total")}})),
         [](CJavaModel& mm, int parent) {
             // The label keeps its name as its own value and has the loop as its child. The break
             // inside names the same text through a label reference, so both spellings of "outer"
             // must agree.
             const int label = mm.CreateDefinition(parent, JAVA_SYM_STAT_LABEL);
             mm.SetObjectValueId(label, mm.ValueOf("outer"));
             Op(OO_SYM_STAT_WHILE, Condition(Lit(OO_SYM_LITERAL_BOOLEAN, "true")),
                Block({Op(OO_SYM_STAT_BREAK, Ref("outer", OO_SYM_LABEL))}))(mm, label);
             return label;
         },
         [](CJavaModel& mm, int parent) {
             // Verbatim text carries its own line break and the three spaces that indent its
             // second line.
             return mm.CreateValue(parent, "System.gc();\n   System.runFinalization();", OO_SYM_STAT_VERBATIM);
         },
         Op(OO_SYM_STAT_RETURN, std::vector<Node>{})});
    // A comment on the if that tries to end itself and to start a line.
    m.AddComment(m.GetChild(body, 1), "check */ evil(); \\u000a more");
}

// ---- Keywords: a field named after every reserved word ---------------------------------------------

void BuildKeywords(CJavaModel& m)
{
    const int block = AddClass(m, "names", "Keywords");
    int count = 0;
    // The call fills in count, which bounds the loop below.
    const char* const* words = JavaReservedWords(count);
    for (int i = 0; i < count; ++i)
    {
        // The reserved words are turned into upper case like a legacy name, so that the conversion
        // meets them as it would in a COBOL source.
        CStdString legacy(words[i]);
        legacy.MakeUpper();
        // Here the conversion has to move away from the reserved word: NEW becomes new_ as a
        // variable. The method name gets a suffix and becomes a longer word, and the class name
        // New differs by its capital.
        m.AddVariable(block, m.ConvertIdentifier(legacy, OO_SYM_VARIABLE), "int", "public", -1);
        m.AddMethod(block, m.ConvertMethodName(legacy + "-RUN"), "", "", "", -1);
        m.FindOrAddClass(block, m.ConvertIdentifier(legacy, OO_SYM_CLASS), OO_VAL_PUBLIC, OO_VAL_STATIC, -1);
    }
}

// ---- Folders: where the files of packages go ----------------------------------------------------------

void BuildFolders(CJavaModel& m)
{
    AddClass(m, "a.b", "C");
    // Package and class share one name here, so the folder and the file stem are the same word.
    AddClass(m, "Same", "Same");
    const int root = m.GetRoot();
    // This package holds an interface and no class.
    m.FindOrAddInterface(m.AddPackageById(root, m.ValueOf("only"), -1), "I", OO_VAL_PUBLIC, -1, -1);
    const int both = m.AddPackageById(root, m.ValueOf("both"), -1);
    // X comes first but has no access, while Y is public. Java ties a public top-level type to a
    // file of the same name, so the order of the types cannot decide the file name here.
    m.FindOrAddInterface(both, "X", -1, -1, -1);
    m.FindOrAddClass(both, "Y", OO_VAL_PUBLIC, -1, -1);
}

// ---- FirstPackageFails: a package without class, then one that is written -------------------------

void BuildFirstPackageFails(CJavaModel& m)
{
    // The root has to be created by hand, because the first package is added before a class
    // exists. Parent -1 stands for no parent.
    const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
    m.AddPackageById(root, m.ValueOf("empty"), -1);
    AddClass(m, "second", "Second");
}

// The false in the last entry is the expected answer of ProduceAll; the other entries keep the
// default true. A new Build function takes part only once it is listed here.
const std::vector<SJavaFixture> kFixtures = {
    {"Semantics", BuildSemantics},
    {"Layout", BuildLayout},
    {"Statements", BuildStatements},
    {"Keywords", BuildKeywords},
    {"Folders", BuildFolders},
    {"FirstPackageFails", BuildFirstPackageFails, false},
};

} // namespace

const std::vector<SJavaFixture>& JavaFixtures()
{
    // The table lives as long as the program, so callers may keep the reference.
    return kFixtures;
}

void BuildFixture(CJavaModel& model, const char* name)
{
    for (const SJavaFixture& fixture : kFixtures)
    {
        // One side is made a std::string so that the characters are compared and not the two
        // pointers.
        if (std::string(fixture.pszName) == name)
        {
            fixture.pfnBuild(model);
            return;
        }
    }
    // This marks the running test as failed but does not stop it, so the caller carries on with a
    // model that was not filled.
    ADD_FAILURE() << "no fixture " << name;
}

bool ProduceFixture(const char* name, const TempDir& dir, CJavaProducer& producer)
{
    CJavaModel model;
    // The file name is the fixture's name with .cbl, for example Semantics.cbl, and it is set
    // before the model is built and produced. The model ends with this function; only the producer
    // and the files outlive it.
    SetSourceFile(model, dir, (std::string(name) + ".cbl").c_str());
    BuildFixture(model, name);
    return producer.ProduceAll(model);
}

std::vector<std::string> JavaFilesBelow(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    // The error code variants keep the iterator from throwing. A folder that does not exist gives
    // an empty list, and an error on the way ends the walk with the files found so far.
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->path().extension() == ".java")
            files.push_back(it->path().string());
    }
    // The order in which a directory is walked is unspecified, so sorting gives callers a stable
    // list.
    std::sort(files.begin(), files.end());
    return files;
}

const char* SemanticsOutput()
{
    // One line for each print, in the order of BuildSemanticsMain, except that the call of t
    // prints "fin" itself before its result "re". Literals appear by value: octal 017 as 15 and
    // hexadecimal ff as 255. The last three lines are the cancelled 1, the unsigned argument and
    // the property.
    return "14\n0\n4\n0\n3\ns12\n12s\n-12\n7\n29\ntrue\ntrue\n3\n-2\n7\n-1\n0\n1\n3\n30\n10\n20\nfin\nre\n"
           "say \"hi\" \\ */ \\u0041\n'\n\\\n15\n255\n-7\n4294967295\n8\n";
}

} // namespace javatest
