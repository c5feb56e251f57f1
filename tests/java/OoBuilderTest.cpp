// The builder operations of the target model: the shapes they create,
// imports, and the rewrites that put a new object in an object's place.
#include "JavaTestUtil.h"

using namespace javatest;

namespace {

// A model with a package "p", its class "C" and the class's code-block.
struct SClassModel
{
    CJavaModel m;
    int root = -1;
    int package = -1;
    int cls = -1;
    int block = -1;

    // The steps build from the outside in, because each call needs the id made by the one before:
    // source, package, class, code-block. Members are added to block, while constructors and
    // superclasses take cls.
    SClassModel()
    {
        m.Init("P.cbl");
        root = m.CreateDefinition(-1, OO_SYM_SOURCE);
        package = m.AddPackageById(root, m.ValueOf("p"), -1);
        cls = m.FindOrAddClass(package, "C", OO_VAL_PUBLIC, -1, -1);
        block = m.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    }
    // The member hides the free function of the same name, so the call has to name the namespace.
    std::string Shape(int object) const { return javatest::Shape(m, object); }
};

} // namespace

TEST(OoBuilders, DeclarationsHaveTheirShapes)
{
    const struct
    {
        const char* name;
        // Returns the object whose subtree is compared. That is not always the builder's own
        // result: AddExtends returns the reference inside the extends clause, so its case climbs
        // to the parent.
        std::function<int(SClassModel&)> build;
        // The expected text in the notation of javatest::Shape. For example "#class<D>(name=!<D>,
        // access=<private>)" is a declaration with value D and two children, an identifier and a
        // plain value. An argument of -1 for access or modifier leaves that child out.
        const char* shape;
    } cases[] = {
        {"package", [](SClassModel& s) { return s.package; },
         "#package<p>(name=!<p>, #class<C>(name=!<C>, "
         "access=<public>, code-block))"},
        {"class", [](SClassModel& s) { return s.m.FindOrAddClass(s.block, "D", OO_VAL_PRIVATE, OO_VAL_STATIC, -1); },
         "#class<D>(name=!<D>, access=<private>, modifier=<static>)"},
        {"interface", [](SClassModel& s) { return s.m.FindOrAddInterface(s.package, "I", -1, -1, -1); },
         "#interface<I>(name=!<I>)"},
        {"constructor", [](SClassModel& s) { return s.m.AddConstructor(s.cls, OO_VAL_PUBLIC); },
         "#constructor<C>(name=!<C>, access=<public>)"},
        {"extends", [](SClassModel& s) { return s.m.GetParent(s.m.AddExtends(s.cls, "Base")); },
         "extends(class&<Base>)"},
        {"implements", [](SClassModel& s) { return s.m.GetParent(s.m.AddImplements(s.cls, "Api")); },
         "implements(interface&<Api>)"},
        {"interface extends",
         [](SClassModel& s) {
             // On an interface the same builder makes an extends clause, since a Java interface
             // extends other interfaces and does not implement them.
             return s.m.GetParent(s.m.AddImplements(s.m.FindOrAddInterface(s.package, "I", -1, -1, -1), "J"));
         },
         "extends(interface&<J>)"},
        {"method", [](SClassModel& s) { return s.m.AddMethod(s.block, "m", "int", "public", "static", -1); },
         "#method<m>(name=!<m>, access=<public>, modifier=<static>, type(class&<int>))"},
        {"override",
         [](SClassModel& s) {
             // The override value is passed in the modifier's place but becomes an annotation,
             // which stands before the return type.
             return s.m.AddMethodById(s.block, "m", OO_VAL_VOID, OO_VAL_PUBLIC, OO_VAL_OVERRIDE, -1);
         },
         "#method<m>(name=!<m>, access=<public>, annotation(type(class&<Override>)), type(class&<void>))"},
        {"parameter", [](SClassModel& s) { return s.m.AddParameter(s.block, "x", "String", -1); },
         "#parameter<x>(name=!<x>, type(class&<String>))"},
        {"typed parameter", [](SClassModel& s) { return s.m.AddTypedParameter(s.block, "x", "String", -1); },
         "#parameter<x>(name=!<x>, type(class&<String>))"},
        {"type by id",
         [](SClassModel& s) {
             // An empty type text adds no type child, so the one added by id on the next line is
             // the variable's only type.
             const int field = s.m.AddVariable(s.block, "x", "", "", -1);
             s.m.AddTypeById(field, s.m.ValueOf("long"), -1);
             return field;
         },
         "#variable<x>(name=!<x>, type(class&<long>))"},
        {"field", [](SClassModel& s) { return s.m.AddVariable(s.block, "x", "long", "private", -1); },
         "#variable<x>(name=!<x>, access=<private>, type(class&<long>))"},
        {"class constant", [](SClassModel& s) { return s.m.AddConstant(s.block, "K", "int", "", -1); },
         "#variable<K>(name=!<K>, type(class&<int>), modifier=<static final>)"},
        {"local constant",
         [](SClassModel& s) {
             // The kind of place decides the modifier: in the code-block of a method a constant is
             // final, in that of a class it is static final, as the case above shows.
             const int body = s.m.CreateDefinition(s.m.AddMethod(s.block, "m", "", "", "", -1), OO_SYM_CODE_BLOCK);
             return s.m.AddConstant(body, "K", "int", "", -1);
         },
         "#variable<K>(name=!<K>, type(class&<int>), modifier=<final>)"},
        {"property variable", [](SClassModel& s) { return s.m.AddPropertyVariable(s.block, "p", "int", "", -1, -1); },
         "#property<p>(name=!<p>, type(class&<int>))"},
        {"property", [](SClassModel& s) { return s.m.AddProperty(s.block, "p", "Decimal", "public", "g", "v", -1); },
         "#property<p>(name=!<p>, access=<public>, datatype(type(class&^<Decimal>)), getter(code-block("
         "stat::return(variable&<g>))), setter(code-block(stat::expr(expr::assign&<(variable&<v>, "
         "literal::constant(constant=<value>))))))"},
        {"implemented property", [](SClassModel& s) { return s.m.AddImplementsProperty(s.block, "I", "p"); },
         "implements(op::access&<(interface&<I>, property&<p>))"},
        {"annotation", [](SClassModel& s) { return s.m.AddAnnotation(s.block, "Test", -1); },
         "annotation(type(class&<Test>))"},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh model, because several of them use the same names in the same
        // place. The method and override cases both add m to the block, and two cases make the
        // interface I.
        SClassModel s;
        EXPECT_EQ(s.Shape(c.build(s)), c.shape) << c.name;
        // The report is empty when the model finds nothing inconsistent, so a failure here prints
        // what is wrong.
        EXPECT_EQ(s.m.GetConsistencyReport(), "") << c.name;
    }
    // Looking a class up again finds it.
    SClassModel s;
    // The class is public and the lookup passes -1 for its access, yet the same id comes back: the
    // absent access does not keep the class from being found.
    EXPECT_EQ(s.m.FindOrAddClass(s.package, "C", -1, -1, -1), s.cls);
    // GetChild gives -1 where there is no such child, which shows that the lookup left the block
    // empty.
    EXPECT_EQ(s.m.GetChild(s.block, 0), -1);
    // The constructor is given the class, not the block, and has to land in the code-block the
    // class already has.
    const int constructor = s.m.AddConstructor(s.cls, -1);
    EXPECT_EQ(s.m.GetChild(s.block, 0), constructor);
}

// A class is looked up by its name among the classes of its own parent:
// not a class of that name elsewhere, nor another member of that name; of
// two classes of one name under one parent, the first member.
TEST(OoBuilders, AClassIsFoundUnderItsOwnParent)
{
    SClassModel s;
    // The block lies inside a class C, but it has no C of its own yet. The search must not climb
    // to the enclosing class, so a new one is made.
    const int inner = s.m.FindOrAddClass(s.block, "C", -1, -1, -1);
    EXPECT_NE(inner, s.cls);
    EXPECT_EQ(s.m.GetObjectConst(inner).GetParentId(), s.block);
    EXPECT_EQ(s.m.FindOrAddClass(s.block, "C", -1, -1, -1), inner);
    EXPECT_EQ(s.m.FindOrAddClass(s.package, "C", -1, -1, -1), s.cls);

    // A method and a class may share a name in Java. The lookup therefore has to check the symbol
    // as well as the name, or it would return the method as a class.
    const int method = s.m.AddMethod(s.block, "E", "void", "public", "", -1);
    const int classE = s.m.FindOrAddClass(s.block, "E", -1, -1, -1);
    EXPECT_NE(classE, method);
    EXPECT_TRUE(s.m.HasSymbol(classE, OO_SYM_CLASS));

    const int later = s.m.FindOrAddClass(s.block, "F", -1, -1, -1);
    // Created after the other F but placed at position 0, so the order of creation and the order
    // of members disagree. An answer taken from the age of the objects would be later instead of
    // first.
    const int first = s.m.CreateDeclaration(s.block, OO_SYM_CLASS, -1, 0);
    // FindOrAddClass would return the F that exists, so the second one is declared by hand and
    // gets its name as a separate child.
    s.m.CreateIdentifierById(first, s.m.ValueOf("F"), OO_SYM_NAME);
    EXPECT_NE(first, later);
    EXPECT_EQ(s.m.FindOrAddClass(s.block, "F", -1, -1, -1), first);
    EXPECT_EQ(s.m.GetConsistencyReport(), "");
}

TEST(OoBuilders, LiteralsArgumentsAndExpressionsHaveTheirShapes)
{
    const struct
    {
        const char* name;
        std::function<int(SClassModel&)> build;
        // Accesses made by different builders carry different values: AddAccess on a and b stores
        // the member b, while the access inside a qualified call stores the receiver, out. The
        // init call stores none. The expected texts keep these differences.
        const char* shape;
    } cases[] = {
        {"string", [](SClassModel& s) { return s.m.AddStringLiteral(s.block, "a \"b\"", -1); },
         "literal::string=<a \"b\">"},
        {"int", [](SClassModel& s) { return s.m.AddIntLiteral(s.block, -5, -1); }, "literal::int=<-5>"},
        {"string argument", [](SClassModel& s) { return s.m.AddStringArgument(s.block, "x", -1); },
         "parameter(literal::string=<x>)"},
        {"string argument at", [](SClassModel& s) { return s.m.AddStringArgumentAt(s.block, "x", -1); },
         "parameter(literal::string=<x>)"},
        {"int argument", [](SClassModel& s) { return s.m.AddIntArgument(s.block, -1, -1); },
         "parameter(literal::int=<-1>)"},
        {"small unsigned argument", [](SClassModel& s) { return s.m.AddUnsignedArgument(s.block, 7u, -1); },
         "parameter(literal::int=<7>)"},
        // The value is unsigned: above the largest int it needs a long.
        {"unsigned argument", [](SClassModel& s) { return s.m.AddUnsignedArgument(s.block, 4294967295u, -1); },
         "parameter(literal::long=<4294967295>)"},
        {"bool argument", [](SClassModel& s) { return s.m.AddBoolArgumentAt(s.block, true, -1); },
         "parameter(literal::boolean=<true>)"},
        {"access",
         [](SClassModel& s) { return s.m.AddAccess(s.block, "a", "b", -1, OO_SYM_VARIABLE, OO_SYM_PROPERTY); },
         "op::access&<<b>(variable&<a>, property&<b>)"},
        {"array",
         [](SClassModel& s) { return s.m.AddArrayAccess(s.block, "t", "i", -1, OO_SYM_VARIABLE, OO_SYM_PARAMETER); },
         "op::array&[]<t>(variable&<t>, parameter&<i>)"},
        {"call", [](SClassModel& s) { return s.m.AddCall(s.block, "run", -1); }, "op::call&[]<run>(method&<run>)"},
        {"qualified call",
         [](SClassModel& s) { return s.m.AddQualifiedCall(s.block, "out", "print", -1, OO_SYM_VARIABLE); },
         "op::call&[]<print>(op::access&<<out>(variable&<out>, method&<print>))"},
        {"new assignment", [](SClassModel& s) { return s.m.AddNewAssignment(s.block, "x", "X", -1); },
         "stat::expr(expr::assign(variable&<x>, expr::new(class&<X>)))"},
        {"init call", [](SClassModel& s) { return s.m.AddInitCall("p", s.block, -1); },
         "stat::expr(op::call(op::access&<(property&<p>, method&<Init>)))"},
    };
    for (const auto& c : cases)
    {
        // The expression goes straight under the class's code-block. Its parent does not appear in
        // the shape, which starts at the object returned.
        SClassModel s;
        EXPECT_EQ(s.Shape(c.build(s)), c.shape) << c.name;
    }
}

TEST(OoBuilders, RewritesPutTheNewObjectInTheObjectsPlace)
{
    const struct
    {
        const char* name;
        // Takes the id of the variable x and returns the object that should now stand where x
        // stood. For m(x) that is the call, with x moved into a parameter below it.
        std::function<int(SClassModel&, int)> rewrite;
        const char* shape;
    } cases[] = {
        {"m(x)", [](SClassModel& s, int x) { return s.m.WrapInCall(x, "m"); },
         "op::call&[]<m>(method&<m>, parameter(variable&<x>))"},
        {"x.m()", [](SClassModel& s, int x) { return s.m.AppendMethodCall(x, "m"); },
         "op::call&[]<m>(op::access&<<m>(variable&<x>, method&<m>))"},
        {"q.m(x)", [](SClassModel& s, int x) { return s.m.WrapInQualifiedCall(x, "q", "m", OO_SYM_CLASS); },
         "op::call&[]<m>(op::access&<<q>(class&<q>, method&<m>), parameter(variable&<x>))"},
        {"this.x", [](SClassModel& s, int x) { return s.m.WrapInAccess(x, OO_SYM_CLASS, OO_VAL_THIS); },
         "op::access&<<x>(class&<this>, variable&<x>)"},
        {"x.n", [](SClassModel& s, int x) { return s.m.AppendMemberByName(x, "n", OO_SYM_PROPERTY); },
         "op::access&<<n>(variable&<x>, property&<n>)"},
        {"(T) x", [](SClassModel& s, int x) { return s.m.WrapInCast(x, "T"); },
         "op::cast(type(class&<T>), variable&<x>)"},
        // No target language names the types by their codes: three question marks.
        {"cast by code", [](SClassModel& s, int x) { return s.m.WrapInCastByTypeCode(x, OO_TYPE_CODE_INT, false); },
         "op::cast(type(class&<?\?\?>), variable&<x>)"},
        {"array cast by code",
         [](SClassModel& s, int x) { return s.m.WrapInCastByTypeCode(x, OO_TYPE_CODE_INT, true); },
         "op::cast(type(class&<?\?\?>), variable&<x>)"},
        {"element cast", [](SClassModel& s, int x) { return s.m.WrapInElementCast(x, 0, OO_TYPE_CODE_INT); },
         "op::cast(class&<VariableElemArrayInt>, variable&<x>)"},
        {"make call", [](SClassModel& s, int x) { return s.m.GetParent(s.m.MakeCall(x, s.m.ValueOf("get"))); },
         "op::call&[]<get>(method&<get>)"},
    };
    for (const auto& c : cases)
    {
        SClassModel s;
        // x is the only child of its own statement, so the statement's first child after the
        // rewrite tells what took its place.
        const int statement = s.m.CreateDefinition(s.block, OO_SYM_STAT_EXPR);
        const int x = s.m.CreateReference(statement, "x", OO_SYM_VARIABLE);
        const int result = c.rewrite(s, x);
        EXPECT_EQ(s.Shape(result), c.shape) << c.name;
        // The new object stands where x stood; x keeps its id.
        EXPECT_EQ(s.m.GetFirstChild(statement), result) << c.name;
        // MakeCall turns x itself into the call, so the same id now has the call's symbol. The
        // other rewrites create a new object and keep x as a variable below it.
        EXPECT_EQ(s.m.GetSymbolId(x), c.name == std::string("make call") ? OO_SYM_OP_CALL : OO_SYM_VARIABLE);
        EXPECT_EQ(s.m.GetConsistencyReport(), "") << c.name;
    }
}

TEST(OoBuilders, LookupsByNameTheSuperclassTypeNamesAndComments)
{
    SClassModel s;
    const int method = s.m.AddMethod(s.block, "run", "", "public", "", -1);
    const int property = s.m.AddPropertyVariable(s.block, "total", "int", "", -1, -1);
    EXPECT_EQ(s.m.FindMethodByName("run"), method);
    EXPECT_EQ(s.m.FindMethodByName("total"), -1) << "a property is no method";
    EXPECT_EQ(s.m.FindMethodByName("absent"), -1);
    // The search goes down from the scope: the property is not a direct child of the class but
    // lies in its code-block.
    EXPECT_EQ(s.m.FindPropertyByName(s.cls, "total"), property);
    EXPECT_EQ(s.m.FindPropertyByName(method, "total"), -1) << "outside the scope";

    EXPECT_EQ(s.m.GetSuperclassReference(s.cls), -1);
    // AddExtends returns the reference to Base, not the clause around it, and the superclass
    // lookup has to return that same object.
    const int base = s.m.AddExtends(s.cls, "Base");
    EXPECT_EQ(s.m.GetSuperclassReference(s.cls), base);
    // The name comes back as it went in, with its hyphen and capitals.
    EXPECT_EQ(s.m.ConvertTypeName("CUSTOMER-REC"), "CUSTOMER-REC");

    CStdArray<CStdString> lines;
    lines.Add("first");
    lines.Add("second");
    s.m.AddComments(method, lines);
    CStdArray<CStdString> texts;
    for (const CLangCommentString& text : s.m.GetCommentView().FindComment(method).aStrings)
        texts.Add(text.strText);
    // An assertion, not an expectation, since the two lines below index the array and must not run
    // on a shorter one.
    ASSERT_EQ(texts.GetSize(), 2);
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[1], "second");
}

TEST(OoBuilders, NegatingAConditionTwiceGivesItBack)
{
    SClassModel s;
    // A comparison has an opposite, so it is negated by changing its symbol in place. No object is
    // added, and the id stays valid.
    const int equal = s.m.CreateDefinition(s.block, OO_SYM_EXPR_EQUAL);
    s.m.NegateCondition(equal);
    EXPECT_EQ(s.m.GetSymbolId(equal), OO_SYM_EXPR_NOT_EQUAL);
    s.m.NegateCondition(equal);
    EXPECT_EQ(s.m.GetSymbolId(equal), OO_SYM_EXPR_EQUAL);
    // A strict comparison pairs with one that includes equality. For 5 and 5, >= holds and < does
    // not; pairing >= with <= would leave both true.
    for (const auto& [a, b] : {std::pair<int, int>{OO_SYM_EXPR_GREATER_EQUAL, OO_SYM_EXPR_LESS_THAN},
                               {OO_SYM_EXPR_GREATER_THAN, OO_SYM_EXPR_LESS_EQUAL}})
    {
        const int test = s.m.CreateDefinition(s.block, a);
        s.m.NegateCondition(test);
        EXPECT_EQ(s.m.GetSymbolId(test), b);
        s.m.NegateCondition(test);
        EXPECT_EQ(s.m.GetSymbolId(test), a);
    }
    // A conjunction is not swapped for another symbol: it is wrapped in a NOT, which becomes its
    // new parent.
    const int both = s.m.CreateDefinition(s.block, OO_SYM_EXPR_AND);
    s.m.NegateCondition(both);
    const int negation = s.m.GetParent(both);
    EXPECT_EQ(s.m.GetSymbolId(negation), OO_SYM_EXPR_NOT);
    // The second negation is applied to the NOT, which now stands for the condition. It is taken
    // away and the conjunction returns to its former parent.
    s.m.NegateCondition(negation);
    EXPECT_EQ(s.m.GetParent(both), s.block);
    // The removed object can still be reached by its id, but is marked unused.
    EXPECT_TRUE(s.m.GetObjectConst(negation).IsUnused());
}

TEST(OoBuilders, ImportsAreFoundAgainAndStayFirstInTheirPackage)
{
    SClassModel s;
    // The format is filled in first, giving x.y.Z, and then split at the dots. The nesting runs to
    // the right: x with the access of y and Z.
    const int z = s.m.AddImportF("x.y.%s", "Z");
    // The class C was in the package before the import, so the import has to be put in front of
    // it, as Java requires.
    EXPECT_EQ(s.m.GetChild(s.package, 0), z);
    EXPECT_EQ(s.Shape(z), "stat::import(op::access&<(package&<x>, op::access&<(package&<y>, package&<Z>)))");
    EXPECT_EQ(s.m.AddImportF("x.y.Z"), z);
    // A new import goes behind those already there and still before the class: Z keeps position 0
    // and W takes 1.
    const int w = s.m.AddImportF("x.y.W");
    EXPECT_EQ(s.m.GetChild(s.package, 1), w);
    // A class import names its class; an import of it is found again.
    const int cls = s.m.AddClassImportF("List", "java.%s", "util");
    EXPECT_EQ(s.m.GetChild(s.package, 2), cls);
    EXPECT_EQ(s.Shape(cls), "stat::import(op::access&<(package&<java>, op::access&<(package&<util>, class&<List>)))");
    // The package is given whole here and was formatted from two parts before; the comparison
    // works on the finished name.
    EXPECT_EQ(s.m.AddClassImportF("List", "java.util"), cls);
    CStdArray<int> imports;
    CStdArray<CStdString> names;
    // The imports stand in the package as Z, W, List but are listed as List, W, Z, so the arrays
    // do not give the order of the code.
    EXPECT_EQ(s.m.CollectImports(imports, names), 3);
    EXPECT_EQ(modeltest::Texts(names), (std::vector<std::string>{"java.util.List", "x.y.W", "x.y.Z"}));
    // The import of a whole package serves its classes.
    const int io = s.m.AddImportF("java.io");
    EXPECT_EQ(s.m.AddClassImportF("File", "java.io"), io);
    // Three imports plus java.io make four; the request for File added nothing.
    EXPECT_EQ(s.m.CollectImports(imports, names), 4);
    EXPECT_EQ(s.m.GetConsistencyReport(), "");
}

TEST(OoBuilders, ClassImportsAddedTogetherAreThoseAddedOneAtATime)
{
    // Package and class of each import in turn: the first into a model
    // without imports, a class found again, a class of a package imported
    // whole, a class of the default package, a name twice, equal classes of
    // other packages.
    const std::vector<std::pair<const char*, const char*>> wanted = {{"java.math", "BigDecimal"},
                                                                     {"q.r", "Rec1"},
                                                                     {"q.r", "Rec2"},
                                                                     {"java.math", "BigDecimal"},
                                                                     {"java.io", "File"},
                                                                     {"", "Plain"},
                                                                     {"q.r", "Rec3"},
                                                                     {"q.r", "Rec1"},
                                                                     {"z", "Rec1"},
                                                                     {"a.b", "Rec1"},
                                                                     {"java.util", "List"}};
    // In the first round File gets an import of its own; in the second the import of java.io
    // serves it.
    for (const bool bPackageImport : {false, true})
    {
        SClassModel one;
        SClassModel all;
        if (bPackageImport)
        {
            // Both models must get this import at the same point, or the comparison of their bytes
            // below would differ from the start.
            one.m.AddImportF("java.io");
            all.m.AddImportF("java.io");
        }
        CStdArray<CStdString> packages;
        CStdArray<CStdString> classes;
        int last = -1;
        for (const auto& [package, name] : wanted)
        {
            // The package is passed as an argument to "%s" and not as the format itself, which
            // also lets the empty package through. After the loop, last holds the import of
            // java.util.List.
            last = one.m.AddClassImportF(name, "%s", package);
            // The two arrays run in parallel: the same index in both makes up one import, and
            // repeated pairs are kept in.
            packages.Add(package);
            classes.Add(name);
        }
        // Returns the import that serves the last pair. The ids can be equal because both models
        // were built by the same steps.
        EXPECT_EQ(all.m.AddClassImports(packages, classes), last);
        // Comparing the whole saved form is stricter than comparing names: any difference in what
        // is saved fails the test.
        EXPECT_EQ(modeltest::SavedBytes(all.m), modeltest::SavedBytes(one.m))
            << "with java.io imported whole: " << bPackageImport;
        CStdArray<int> imports;
        CStdArray<CStdString> names;
        all.m.CollectImports(imports, names);
        // Eleven pairs are wanted and two of them are repeats, BigDecimal and q.r.Rec1, which
        // leaves nine. The three classes named Rec1 count separately, as their packages differ.
        EXPECT_EQ(modeltest::Texts(names).size(), 9U) << "each name once; java.io.File or java.io";
        EXPECT_EQ(all.m.GetConsistencyReport(), "");
    }
}
