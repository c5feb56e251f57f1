// Properties become private fields with a getter and a setter, and their
// references calls of them.
#include "JavaTestUtil.h"

#include "languages/java/JavaAccessors.h"

using namespace javatest;

namespace {

// Each test and each table row makes its own instance, so positions start from an empty class. The
// property is added to block first and is child 0. The converter's getter and setter then stand at
// 1 and 2, and the tests fetch them by these positions.
struct SPropertyModel
{
    CJavaModel m;
    CJavaProducer producer;
    int block = -1;

    SPropertyModel()
    {
        m.Init("X.cbl");
        block = AddClass(m, "p", "Account");
    }
    // The text of an object after the accessors were made.
    std::string Text(int object) { return producer.ProduceObjectOf(m, object).Str(); }
    // A statement of a method body.
    int Body() { return m.CreateDefinition(m.AddMethod(block, "use", "", "", "", -1), OO_SYM_CODE_BLOCK); }
};

} // namespace

// The property object itself stays and turns into the field, so its id still works after the run.
// Its public access moves to the two accessors.
TEST(JavaAccessors, APropertyBecomesAPrivateFieldWithAGetterAndASetter)
{
    SPropertyModel s;
    const int property = s.m.AddPropertyVariable(s.block, "amount", "Decimal", "public", -1, -1);
    CJavaOoToJavaConverter converter;
    converter.Run(s.m);
    // One property plus a getter and a setter. It is an ASSERT because the lines below read
    // children 1 and 2.
    ASSERT_EQ(s.m.GetChildCount(s.block), 3);
    EXPECT_EQ(s.Text(property), "private Decimal amount;");
    EXPECT_EQ(s.Text(s.m.GetChild(s.block, 1)), "public Decimal getAmount() {\n   return this.amount;\n}\n");
    EXPECT_EQ(s.Text(s.m.GetChild(s.block, 2)),
              "public void setAmount(Decimal amount) {\n   this.amount = amount;\n}\n");
    EXPECT_EQ(s.m.GetConsistencyReport(), "");
    // A second run finds nothing left to do.
    converter.Run(s.m);
    // The field made by the first run must not be taken for a property again, or the count would
    // rise above 3.
    EXPECT_EQ(s.m.GetChildCount(s.block), 3);
}

TEST(JavaAccessors, AnIndexedPropertyTakesTheIndexFirst)
{
    SPropertyModel s;
    const int property = s.m.AddPropertyVariable(s.block, "amount", "Decimal[]", "public", -1, -1);
    // The parameter hangs on the property itself, which is what makes it indexed. The field keeps
    // Decimal[], while the accessors take the index and deal in the element type, so one pair of
    // brackets goes from Decimal[] to Decimal.
    s.m.AddParameter(property, "idx", "int", -1);
    CJavaOoToJavaConverter converter;
    converter.Run(s.m);
    EXPECT_EQ(s.Text(property), "private Decimal[] amount;");
    EXPECT_EQ(s.Text(s.m.GetChild(s.block, 1)),
              "public Decimal getAmount(int idx) {\n   return this.amount[idx];\n}\n");
    EXPECT_EQ(s.Text(s.m.GetChild(s.block, 2)),
              "public void setAmount(int idx, Decimal amount) {\n   this.amount[idx] = amount;\n}\n");
}

TEST(JavaAccessors, AccessorNamesAndPropertiesWithoutAccessOrType)
{
    // Only the first letter is raised and the rest is kept, so xY gives setXY. An empty name
    // leaves the bare prefix.
    EXPECT_EQ(CJavaOoToJavaConverter::AccessorName("get", "x"), "getX");
    EXPECT_EQ(CJavaOoToJavaConverter::AccessorName("set", "xY"), "setXY");
    EXPECT_EQ(CJavaOoToJavaConverter::AccessorName("get", ""), "get");
    SPropertyModel s;
    // Both type and access are empty here. Neither the field nor the getter gains an access child,
    // but the getter still has a type object, whose class reference shows no name.
    const int property = s.m.AddPropertyVariable(s.block, "x", "", "", -1, -1);
    CJavaOoToJavaConverter converter;
    converter.Run(s.m);
    EXPECT_EQ(s.m.Child(property, OO_SYM_ACCESS), -1);
    const int getter = s.m.GetChild(s.block, 1);
    EXPECT_EQ(s.m.Child(getter, OO_SYM_ACCESS), -1);
    EXPECT_EQ(Shape(s.m, s.m.GetTypeObject(getter)), "type(class&)");
}

// A reference counts as written only when the property is the target of the assignment itself. In
// a[x.p] = 1 the property merely supplies the index, so it is read with getP although it stands on
// the left. A compound assignment needs both accessors: x.p -= 2 reads with getP, subtracts 2 and
// hands the result to setP. An index becomes the first argument of either call.
TEST(JavaAccessors, WrittenReferencesCallTheSetterAndReadOnesTheGetter)
{
    const struct
    {
        const char* name;
        Node statement;
        const char* text;
    } cases[] = {
        {"x.p = y",
         Statement(Op(OO_SYM_EXPR_ASSIGN, Op(OO_SYM_OP_ACCESS, Ref("x"), Ref("p", OO_SYM_PROPERTY)), Ref("y"))),
         "x.setP(y);"},
        {"x.p -= 2",
         Statement(Op(OO_SYM_EXPR_ASSIGN_SUB, Op(OO_SYM_OP_ACCESS, Ref("x"), Ref("p", OO_SYM_PROPERTY)), Int(2))),
         "x.setP(x.getP() - 2);"},
        {"x.p *= 3",
         Statement(Op(OO_SYM_EXPR_ASSIGN_MUL, Op(OO_SYM_OP_ACCESS, Ref("x"), Ref("p", OO_SYM_PROPERTY)), Int(3))),
         "x.setP(x.getP() * 3);"},
        {"y = x.p",
         Statement(Op(OO_SYM_EXPR_ASSIGN, Ref("y"), Op(OO_SYM_OP_ACCESS, Ref("x"), Ref("p", OO_SYM_PROPERTY)))),
         "y = x.getP();"},
        {"a[x.p] = 1",
         Statement(Op(OO_SYM_EXPR_ASSIGN,
                      Op(OO_SYM_OP_ARRAY, Ref("a"), Op(OO_SYM_OP_ACCESS, Ref("x"), Ref("p", OO_SYM_PROPERTY))),
                      Int(1))),
         "a[x.getP()] = 1;"},
        {"x.p[i] = y",
         Statement(Op(OO_SYM_EXPR_ASSIGN,
                      Op(OO_SYM_OP_ACCESS, Ref("x"), Op(OO_SYM_OP_ARRAY, Ref("p", OO_SYM_PROPERTY), Ref("i"))),
                      Ref("y"))),
         "x.setP(i, y);"},
        {"read x.p[i]",
         Statement(Op(OO_SYM_EXPR_ASSIGN, Ref("y"),
                      Op(OO_SYM_OP_ACCESS, Ref("x"), Op(OO_SYM_OP_ARRAY, Ref("p", OO_SYM_PROPERTY), Ref("i"))))),
         "y = x.getP(i);"},
    };
    for (const auto& c : cases)
    {
        SPropertyModel s;
        // Running the stored builder creates the statement below a new method body. The id stays
        // valid over the conversion, which rewrites what lies beneath the statement, so the text
        // can be taken from it afterwards.
        const int statement = c.statement(s.m, s.Body());
        // The accesses are right-in-left references, the arrays array ones.
        CStdArray<int> compound;
        // The builders create plain operator nodes, so the reference kinds have to be set before
        // the converter runs.
        s.m.FindDescendantsBySymbol(statement, OO_SYM_OP_ACCESS, compound, true);
        for (int access : compound)
            s.m.MakeAccess(access);
        s.m.FindDescendantsBySymbol(statement, OO_SYM_OP_ARRAY, compound, true);
        for (int array : compound)
            s.m.SetObjectKind(array, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
        CJavaOoToJavaConverter converter;
        converter.Run(s.m);
        EXPECT_EQ(s.Text(statement), c.text) << c.name;
        EXPECT_EQ(s.m.GetConsistencyReport(), "") << c.name;
    }
}
