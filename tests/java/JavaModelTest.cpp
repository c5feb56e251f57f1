// The Java model, language and linker: identifiers from legacy names, case
// sensitivity, the language layer's answers, the data view, the clean-up
// of parsed shapes and the linker's rules.
#include "JavaTestUtil.h"

#include "languages/java/JavaLanguage.h"
#include "languages/java/JavaLinker.h"
#include "languages/java/JavaText.h"
#include "model/kernel/TorvaLinkerView.h"

#include <memory>

using namespace javatest;

TEST(JavaModel, LegacyNamesBecomeJavaIdentifiers)
{
    CJavaModel model;
    // A hyphen is dropped and the next letter raised, but before a digit it becomes an underscore,
    // so AMOUNT-2 gives Amount_2. The signs #, $ and @ become the syllables hash, dlr and at. The
    // symbol decides the first letter: CUSTOMER-NAME is customerName as a variable and
    // CustomerName as a class. It also decides whether a reserved word is hit, since NEW needs the
    // underscore only as a variable.
    const struct
    {
        const char* legacy;
        int symbol;
        const char* java;
    } cases[] = {
        {"CUSTOMER-NAME", OO_SYM_VARIABLE, "customerName"},
        {"CUSTOMER-NAME", OO_SYM_CLASS, "CustomerName"},
        {"WS-AMOUNT-2", OO_SYM_VARIABLE, "wsAmount_2"},
        {"A#B", OO_SYM_VARIABLE, "ahashB"},
        {"WS-A--B", OO_SYM_VARIABLE, "wsAB"},
        {"$AMT", OO_SYM_VARIABLE, "dlrAmt"},
        {"X@Y", OO_SYM_VARIABLE, "xatY"},
        {"X_1", OO_SYM_VARIABLE, "x_1"},
        {"DATA-NAME", OO_SYM_CLASS, "DataName"},
        {"TOTAL-", OO_SYM_VARIABLE, "total_"},
        {"-A", OO_SYM_VARIABLE, "A"},
        {"", OO_SYM_VARIABLE, ""},
        {"PROCESS-PARA", OO_SYM_METHOD, "processPara"},
        // A legacy name may start with a digit or hold a character Java
        // has no place for.
        {"1ST-TOTAL", OO_SYM_VARIABLE, "_1stTotal"},
        {"A.B", OO_SYM_VARIABLE, "aB"},
        {"NEW", OO_SYM_VARIABLE, "new_"},
        {"NEW", OO_SYM_CLASS, "New"},
        {"-", OO_SYM_VARIABLE, "__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.ConvertIdentifier(c.legacy, c.symbol), c.java) << c.legacy;
    EXPECT_EQ(model.ConvertMethodName("RUN-IT"), "runIt");
    // Every reserved word, as a legacy name, gives an identifier.
    int count = 0;
    const char* const* words = JavaReservedWords(count);
    // Guards against a short or empty list, with which the loop below would pass without testing
    // anything.
    ASSERT_GT(count, 50);
    for (int i = 0; i < count; ++i)
    {
        CStdString legacy(words[i]);
        legacy.MakeUpper();
        for (int symbol : {OO_SYM_VARIABLE, OO_SYM_METHOD, OO_SYM_CLASS})
        {
            const CStdString name = model.ConvertIdentifier(legacy, symbol);
            EXPECT_TRUE(IsJavaIdentifier(name)) << words[i] << " -> " << name.Str();
            // The first half lets variables and methods through, so the stricter check for a type
            // name applies to class names alone.
            EXPECT_TRUE(symbol != OO_SYM_CLASS || IsJavaTypeName(name)) << words[i];
        }
    }
}

TEST(JavaModel, NamesStayCaseSensitiveAfterAReset)
{
    CJavaModel model;
    // Clear has to undo this setting. If it survived, Name and name could end up as one value,
    // although Java keeps them apart.
    model.SetCaseSensitive(false);
    model.Clear();
    EXPECT_TRUE(model.IsCaseSensitive());
    EXPECT_FALSE(model.IsLowerCase());
    model.Init("X.cbl");
    EXPECT_NE(model.ValueOf("Name"), model.ValueOf("name"));
}

TEST(JavaModel, TheLanguageLayerGetsJavasAnswers)
{
    CJavaModel model;
    model.Init("X.cbl");
    const int root = model.CreateDefinition(-1, OO_SYM_SOURCE);
    const int cls = model.FindOrAddClass(root, "C", -1, -1, -1);
    const int block = model.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    // The largest count stands in the middle on purpose of the check: the class must answer 2,
    // which is neither the first, the last nor the sum of 3.
    const int parameterCounts[] = {0, 2, 1};
    for (int n : parameterCounts)
    {
        const int constructor = model.CreateDeclaration(block, OO_SYM_CONSTRUCTOR);
        for (int p = 0; p < n; ++p)
            model.AddParameter(constructor, "p" + CStdString::StdFormat("%d", p), "int", -1);
    }
    EXPECT_EQ(model.GetParameterCount(cls), 2);
    // Child 1 of the block is the second constructor, and a constructor answers with its own
    // count.
    EXPECT_EQ(model.GetParameterCount(model.GetChild(block, 1)), 2);
    const int method = model.AddMethod(block, "m", "", "", "", -1);
    EXPECT_EQ(model.GetParameterCount(method), 0);
    EXPECT_EQ(model.GetCallNodeKind(cls), 0);
    EXPECT_EQ(model.GetCallNodeKind(method), 1);
    EXPECT_EQ(model.GetObjectCategory(method), JAVA_CATEGORY_DECLARATION);
    EXPECT_TRUE(model.IsRoutineDeclaration(method));
    EXPECT_TRUE(model.IsTypeDeclaration(cls));
    // Method references: linked into this model, another, or not at all.
    const int body = model.CreateDefinition(method, OO_SYM_CODE_BLOCK);
    const int call = model.CreateReference(model.CreateDefinition(body, OO_SYM_STAT_EXPR), "m", OO_SYM_METHOD);
    EXPECT_EQ(model.GetObjectCategory(call), JAVA_CATEGORY_NONE);
    // The category of a call follows from the model id in its link. The reference has none at
    // first, then the id of its own model, which makes the call local.
    model.GetObject(call).SetUplink(CTorvaHyperLink(model.GetModelId(), method, 0));
    EXPECT_EQ(model.GetObjectCategory(call), JAVA_CATEGORY_LOCAL_CALL);
    // Adding 7 gives an id that differs from this model's. No such model is created, so the answer
    // rests on comparing ids and not on reaching the target.
    model.GetObject(call).SetUplink(CTorvaHyperLink(model.GetModelId() + 7, method, 0));
    EXPECT_EQ(model.GetObjectCategory(call), JAVA_CATEGORY_REMOTE_CALL);
    EXPECT_EQ(model.GetObjectCategory(model.GetParent(call)), JAVA_CATEGORY_STATEMENT);
    EXPECT_TRUE(model.IsStatement(model.GetParent(call)));
    EXPECT_TRUE(model.IsCommentable(cls));
    EXPECT_FALSE(model.IsCommentable(call));
}

TEST(JavaModel, TheDataViewLaysOutAClassWithItsFields)
{
    CJavaModel model;
    model.Init("X.cbl");
    const int root = model.CreateDefinition(-1, OO_SYM_SOURCE);
    const int cls = model.FindOrAddClass(root, "C", -1, -1, -1);
    const int block = model.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
    int fields[3];
    for (int i = 0; i < 3; ++i)
        fields[i] = model.AddVariable(block, "f" + CStdString::StdFormat("%d", i), "int", "", -1);
    // The carriers exist only after this call, so the class and its fields have to be complete
    // before it.
    model.CreateDataView();
    CLangDataView& view = model.GetDataView();
    const int classCarrier = view.FindCarrier(cls, -1);
    ASSERT_NE(classCarrier, -1);
    // Each of the three int fields takes 8, so the class has 3 * 8 = 24. The fields lie at 0, 8
    // and 16, counted from the class as their base.
    EXPECT_EQ(view.GetCarrier(classCarrier).nLength, 24);
    for (int i = 0; i < 3; ++i)
    {
        const CLangDataCarrier& field = view.GetCarrier(view.FindCarrier(fields[i], -1));
        EXPECT_EQ(field.nLength, 8);
        EXPECT_EQ(field.idBase, classCarrier);
        EXPECT_EQ(field.iAddrRel, 8 * i);
    }
    // A second call leaves a built view alone.
    view.GetCarrier(classCarrier).nLength = 99;
    model.CreateDataView();
    EXPECT_EQ(view.GetCarrier(classCarrier).nLength, 99);
}

// Four unrelated shapes are built under one class and cleaned up by a single call. The object ids
// taken beforehand are used again afterwards to see what became of each node.
TEST(JavaModel, ParsedShapesAreCleanedUp)
{
    CJavaModel model;
    model.Init("X.java");
    const int root = model.CreateDefinition(-1, OO_SYM_SOURCE);
    const int cls = model.FindOrAddClass(root, "Shop", -1, -1, -1);
    // "this" names the class it stands in.
    const int self = model.CreateReferenceById(cls, OO_VAL_THIS, OO_SYM_CLASS);
    // A less-or-generic takes over its second operand.
    const int generic = model.CreateDefinition(cls, JAVA_SYM_EXPR_LESS_OR_GENERIC);
    model.CreateReference(generic, "List", OO_SYM_CLASS);
    const int type = model.CreateDefinition(generic, JAVA_SYM_GENERIC_TYPE);
    model.CreateReference(type, "String", OO_SYM_CLASS);
    // Methods move to the end of their member.
    const int member = model.CreateDefinition(cls, JAVA_SYM_MEMBER);
    const int inner = model.CreateDefinition(member, OO_SYM_CODE_BLOCK);
    const int method = model.CreateDeclaration(inner, OO_SYM_METHOD);
    model.CreateDefinition(member, OO_SYM_TYPE);
    // An indirect class names the first value down its first operands.
    const int indirect = model.CreateDefinition(cls, JAVA_SYM_RESOLVE_CLASS_INDIRECT);
    const int operand = model.CreateReference(indirect, "Line", OO_SYM_CLASS);
    model.CreateReference(operand, "Inner", OO_SYM_VARIABLE);
    model.NormalizeParsedModel();
    EXPECT_EQ(Shape(model, indirect), "class&^<Line>(variable&<Inner>)");
    EXPECT_TRUE(model.GetObjectConst(operand).IsUnused());
    EXPECT_EQ(model.GetValueText(self), "Shop");
    EXPECT_EQ(Shape(model, generic), "generic-type(class&<List>, class&<String>)");
    EXPECT_EQ(model.GetParent(method), member);
    EXPECT_EQ(model.GetChild(member, 2), method);
    // The moves and removals must leave the links between parents and children intact; an empty
    // report means that nothing was found.
    EXPECT_EQ(model.GetConsistencyReport(), "");
}

TEST(JavaModel, TheLanguageMakesJavaModelsLinkersAndProducers)
{
    CJavaLanguage language;
    language.Init(TORVA_LANGUAGE_JAVA, "Java", 5);
    EXPECT_EQ(language.GetLanguageId(), 32);
    EXPECT_EQ(language.GetName(), "Java");
    EXPECT_EQ(language.GetDisplayName(), "Java");
    EXPECT_EQ(language.GetValue(), -1);
    EXPECT_EQ(language.GetCodeArchitecture(), 3);
    EXPECT_EQ(language.GetLocPerFunctionPoint(), 53);
    EXPECT_DOUBLE_EQ(language.GetHoursPerFunctionPoint(), HoursPerFunctionPoint(6));
    EXPECT_TRUE(language.IsCaseSensitive());
    // Clone hands over a new object that the caller owns. The cast checks that the copy is still a
    // Java language, so the objects it makes below are the Java ones.
    const std::unique_ptr<CTorvaLanguage> copy(language.Clone());
    EXPECT_NE(dynamic_cast<CJavaLanguage*>(copy.get()), nullptr);
    CTorvaModel* pModel = copy->CreateModel();
    EXPECT_NE(dynamic_cast<CJavaModel*>(pModel), nullptr);
    // What a language creates goes back to the same language for deletion, here and for the linker
    // and the producer.
    copy->DeleteModel(pModel);
    CTorvaLinker* pLinker = copy->CreateLinker();
    EXPECT_NE(dynamic_cast<CJavaLinker*>(pLinker), nullptr);
    copy->DeleteLinker(pLinker);
    CTorvaProducer* pProducer = copy->CreateProducer();
    // An ASSERT, because the static_cast in the next check relies on the type.
    ASSERT_NE(dynamic_cast<CJavaProducer*>(pProducer), nullptr);
    EXPECT_EQ(static_cast<CJavaProducer*>(pProducer)->GetSettings().nLineWidth, 80);
    copy->DeleteProducer(pProducer);
}

TEST(JavaLinker, ReferencesLinkThroughTheJavaAliasPairs)
{
    CJavaModel model;
    model.Init("X.java");
    const int root = model.CreateScope(-1, OO_SYM_SOURCE);
    const int cls = model.FindOrAddClass(root, "C", -1, -1, -1);
    // The class was not made with CreateScope, so it is marked as a scope here, before its members
    // are added and the linker runs.
    model.GetObject(cls).SetScope(true);
    const int field = model.AddVariable(cls, "x", "int", "", -1);
    const int kind = model.CreateDeclaration(cls, OO_SYM_ENUM);
    model.CreateIdentifier(kind, "E", OO_SYM_NAME);
    const int constructor = model.CreateDeclaration(cls, OO_SYM_CONSTRUCTOR);
    model.CreateIdentifier(constructor, "K", OO_SYM_NAME);
    // This symbol is looked up by its text or added to the table. A reference carrying it does not
    // say what kind of thing it names.
    const int ident = model.GetSymbolTable().FindOrAddSymbol("ident", "");
    const int toField = model.CreateReference(cls, "x", ident);
    const int toEnum = model.CreateReference(cls, "E", OO_SYM_CLASS);
    const int toConstructor = model.CreateReference(cls, "K", ident);
    CJavaLinker linker;
    // The three references differ in the pair of symbols they need. An ident may link to a
    // variable and a class reference to an enum, but an ident does not link to a constructor even
    // though the name K matches, so that one stays at -1.
    linker.LinkModel(model);
    EXPECT_EQ(model.GetLinkedObject(toField), field);
    EXPECT_EQ(model.GetLinkedObject(toEnum), kind);
    EXPECT_EQ(model.GetLinkedObject(toConstructor), -1);
}

// Member and block are both scopes below the root, so their symbols alone make the difference. The
// field is no scope and does not stop the search.
TEST(JavaLinker, TheSearchEntersMembersButNoOtherScope)
{
    CJavaModel model;
    model.Init("X.java");
    const int root = model.CreateScope(-1, OO_SYM_SOURCE);
    const int member = model.CreateScope(root, JAVA_SYM_MEMBER);
    const int block = model.CreateScope(root, OO_SYM_CODE_BLOCK);
    const int field = model.AddVariable(root, "x", "int", "", -1);
    CTorvaLinkerView* pView = model.GetLinkerView(false, false);
    ASSERT_NE(pView, nullptr);
    // The view numbers its nodes apart from the object ids, so an object has to be looked up
    // before the linker can be asked about it. The answer is -1 when the view has no node for it.
    const auto nodeOf = [pView](int object) {
        for (int n = 0; n < pView->GetNodeCount(); ++n)
        {
            if (pView->GetNodeConst(n).idObj == object)
                return n;
        }
        return -1;
    };
    CJavaLinker linker;
    // The linker is set up by hand here in place of LinkModel: it needs the symbol table and the
    // view before CanSearchInto can be asked.
    linker.SetListedSymbols(model.GetSymbolTable());
    linker.SetLinkerView(pView);
    EXPECT_TRUE(linker.CanSearchInto(0, nodeOf(member)));
    EXPECT_FALSE(linker.CanSearchInto(0, nodeOf(block)));
    EXPECT_TRUE(linker.CanSearchInto(0, nodeOf(field)));
    // The view belongs to the test, which deletes it. The linker lets go of it first, so that it
    // is not left with a pointer to a deleted view.
    linker.SetLinkerView(nullptr);
    delete pView;
}
