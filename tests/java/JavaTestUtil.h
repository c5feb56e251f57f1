// Helpers of the Java tests: models with a source file to produce from,
// expression trees written as nested calls, the shape of a subtree as text
// and the messages of a run.
#pragma once

#include "base/StdPath.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "tests/common/FileTestUtil.h"
#include "tests/kernel/ModelTestUtil.h"

#include <functional>
#include <string>
#include <vector>

namespace javatest {

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using modeltest::CTestStore;

// An expression or statement made under a parent; returns its id.
using Node = std::function<int(CJavaModel&, int)>;

inline Node Ref(const char* name, int symbol = OO_SYM_VARIABLE)
{
    return [=](CJavaModel& m, int parent) { return m.CreateReference(parent, name, symbol); };
}

inline Node Int(int number)
{
    return [=](CJavaModel& m, int parent) { return m.AddIntLiteral(parent, number, -1); };
}

inline Node Lit(int symbol, const std::string& text)
{
    return [=](CJavaModel& m, int parent) { return m.CreateValue(parent, CStdString(text), symbol); };
}

inline Node Str(const std::string& text)
{
    return Lit(OO_SYM_LITERAL_STRING, text);
}

// A definition with the symbol over the operands, in order.
inline Node Op(int symbol, std::vector<Node> operands)
{
    return [=](CJavaModel& m, int parent) {
        const int id = m.CreateDefinition(parent, symbol);
        for (const Node& operand : operands)
            operand(m, id);
        return id;
    };
}

inline Node Op(int symbol, Node left, Node right)
{
    return Op(symbol, std::vector<Node>{left, right});
}

inline Node Op(int symbol, Node operand)
{
    return Op(symbol, std::vector<Node>{operand});
}

// receiver.method(arguments...): the call with its access and arguments.
inline Node Call(const char* receiver, const char* method, std::vector<Node> arguments)
{
    return [=](CJavaModel& m, int parent) {
        const int call = m.AddQualifiedCall(parent, receiver, method, -1, OO_SYM_VARIABLE);
        for (const Node& argument : arguments)
            argument(m, m.CreateDefinition(call, OO_SYM_PARAMETER));
        return call;
    };
}

// A statement holding one expression.
inline Node Statement(Node expression)
{
    return Op(OO_SYM_STAT_EXPR, std::vector<Node>{expression});
}

inline Node Print(Node value)
{
    return Statement(Call("System.out", "println", {value}));
}

// A local variable with a type and an initial value.
inline Node Local(const char* name, const char* type, Node initial)
{
    return [=](CJavaModel& m, int parent) {
        const int variable = m.AddVariable(parent, name, type, "", -1);
        initial(m, m.CreateDefinition(variable, OO_SYM_EXPR_INIT));
        return variable;
    };
}

// Symbol, kind marks and value of every object of the subtree, as
// "#symbol<marks><value>(children)": "#" a declaration, "&" a reference
// ("&<" right-in-left, "&[]" array, "&^" indirect), "=" a value ("=!" an
// identifier).
inline std::string Shape(const CTorvaModel& model, int object)
{
    const CTorvaObject& o = model.GetObjectConst(object);
    std::string text = o.GetDeclarationMark().Str() + model.GetSymbolText(object).Str() + o.GetNotation().Str();
    if (o.GetValueId() != -1)
        text += "<" + model.GetValueText(object).Str() + ">";
    if (o.GetSubObjectCount() > 0)
    {
        text += "(";
        for (int i = 0; i < o.GetSubObjectCount(); ++i)
            text += (i > 0 ? ", " : "") + Shape(model, o.GetSubObject(i));
        text += ")";
    }
    return text;
}

// The model's source file is dir/name: packages are written beside it.
inline void SetSourceFile(CJavaModel& model, const TempDir& dir, const char* name)
{
    const CStdPath path(dir.File(name));
    model.Init(path.GetPath());
    model.GetIncludeTree().InitRoot(CStdPath(CStdString(dir.Path()), true), path);
}

// A root "source" with a package and its public class; returns the class's
// code-block.
inline int AddClass(CJavaModel& model, const char* package, const char* cls, int* pClass = nullptr)
{
    int root = model.GetRoot();
    if (root == -1)
        root = model.CreateDefinition(-1, OO_SYM_SOURCE);
    const int pkg = model.AddPackageById(root, model.ValueOf(package), -1);
    const int c = model.FindOrAddClass(pkg, cls, OO_VAL_PUBLIC, -1, -1);
    if (pClass != nullptr)
        *pClass = c;
    return model.CreateDefinition(c, OO_SYM_CODE_BLOCK);
}

// public static void main(String[] args): returns its code-block.
inline int AddMain(CJavaModel& model, int classBlock)
{
    const int method = model.AddMethod(classBlock, "main", "", "public", "static", -1);
    model.AddParameter(method, "args", "String[]", -1);
    return model.CreateDefinition(method, OO_SYM_CODE_BLOCK);
}

// The texts of the messages of the store.
inline std::vector<std::string> Messages(const CTestStore& store)
{
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, false);
    std::vector<std::string> texts;
    for (const auto& message : messages)
        texts.push_back(message.GetText().Str());
    return texts;
}

} // namespace javatest
