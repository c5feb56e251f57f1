// The Java target model the Java producer benchmark writes: one package per
// class, each class with fields, a property, and methods whose statements
// mix declarations, arithmetic, comparisons, loops, calls and string
// concatenations, with comments, as converted programs have them. The Java tests produce
// the same models and run javac's parse stage over them.
#pragma once

#include "languages/java/JavaModel.h"

#include <string>

// The two sizes of the benchmark, 16 times apart (classes per model).
enum : int
{
    JAVA_BENCH_SMALL = 8,
    JAVA_BENCH_LARGE = 128
};

namespace javabench {

// Nodes are handled as integer ids. The model is handed just the name, so the variable has to be
// declared elsewhere: "total" and the parameters in AddMethods, "amount" in BuildJavaBenchModel.
inline int Ref(CJavaModel& m, int parent, const char* name)
{
    return m.CreateReference(parent, name, OO_SYM_VARIABLE);
}

// Creates the operator node without operands. The caller adds them afterwards, left one first,
// since the order of the children is the order of the operands. AddLoop also uses it for the
// increment, which gets a single operand.
inline int Binary(CJavaModel& m, int parent, int symbol)
{
    return m.CreateDefinition(parent, symbol);
}

// total = total * (count / 2) + amount - (limit - 3);
inline void AddArithmetic(CJavaModel& m, int block)
{
    const int assign = Binary(m, m.CreateDefinition(block, OO_SYM_STAT_EXPR), OO_SYM_EXPR_ASSIGN);
    Ref(m, assign, "total");
    // The tree grows from the outside in: the subtraction applied last is created first, and its
    // left operand is the sum, whose left operand is the product.
    const int minus = Binary(m, assign, OO_SYM_EXPR_SUBTRACT);
    const int plus = Binary(m, minus, OO_SYM_EXPR_ADD);
    const int times = Binary(m, plus, OO_SYM_EXPR_MULTIPLY);
    Ref(m, times, "total");
    // A division as right operand needs its parentheses in the Java text: with total 5 and count
    // 3, 5 * (3 / 2) is 5, but 5 * 3 / 2 is 7.
    const int divide = Binary(m, times, OO_SYM_EXPR_DIVIDE);
    Ref(m, divide, "count");
    m.AddIntLiteral(divide, 2, -1);
    // Added after the whole product, which makes it the right operand of the sum.
    Ref(m, plus, "amount");
    // Grouping matters here too: 10 - (5 - 3) is 8, while 10 - 5 - 3 is 2.
    const int inner = Binary(m, minus, OO_SYM_EXPR_SUBTRACT);
    Ref(m, inner, "limit");
    m.AddIntLiteral(inner, 3, -1);
}

// if (total > limit) { log("over: " + total); } else { total = total + 1; }
inline void AddDecision(CJavaModel& m, int block, int index)
{
    const int statement = m.CreateDefinition(block, OO_SYM_STAT_IF);
    const int greater = Binary(m, m.CreateDefinition(statement, OO_SYM_EXPR_CONDITION), OO_SYM_EXPR_GREATER_THAN);
    Ref(m, greater, "total");
    Ref(m, greater, "limit");
    const int thenBlock = m.CreateDefinition(m.CreateDefinition(statement, OO_SYM_THEN), OO_SYM_CODE_BLOCK);
    const int call = m.AddCall(m.CreateDefinition(thenBlock, OO_SYM_STAT_EXPR), "log", -1);
    const int concat = Binary(m, m.CreateDefinition(call, OO_SYM_PARAMETER), OO_SYM_EXPR_ADD);
    // The value itself contains double quotes, for index 3 around the 3, so they must be escaped
    // in a Java literal.
    m.AddStringLiteral(concat, CStdString(("over \"" + std::to_string(index) + "\": ").c_str()), -1);
    Ref(m, concat, "total");
    const int elseBlock = m.CreateDefinition(m.CreateDefinition(statement, OO_SYM_ELSE), OO_SYM_CODE_BLOCK);
    const int assign = Binary(m, m.CreateDefinition(elseBlock, OO_SYM_STAT_EXPR), OO_SYM_EXPR_ASSIGN);
    Ref(m, assign, "total");
    const int plus = Binary(m, assign, OO_SYM_EXPR_ADD);
    Ref(m, plus, "total");
    m.AddIntLiteral(plus, 1, -1);
}

// for (int i = 0; i < count; i++) { amount += i % 7; }
inline void AddLoop(CJavaModel& m, int block)
{
    const int loop = m.CreateDefinition(block, OO_SYM_STAT_FOR);
    // OO_SYM_EXPR_INIT serves at two levels: under the loop it holds the declaration, under the
    // variable its starting value.
    const int i = m.AddVariable(m.CreateDefinition(loop, OO_SYM_EXPR_INIT), "i", "int", "", -1);
    m.AddIntLiteral(m.CreateDefinition(i, OO_SYM_EXPR_INIT), 0, -1);
    const int less = Binary(m, m.CreateDefinition(loop, OO_SYM_EXPR_CONDITION), OO_SYM_EXPR_LESS_THAN);
    Ref(m, less, "i");
    Ref(m, less, "count");
    Ref(m, Binary(m, m.CreateDefinition(loop, OO_SYM_ITERATOR), OO_SYM_EXPR_INCREMENT), "i");
    const int body = m.CreateDefinition(loop, OO_SYM_CODE_BLOCK);
    const int add = Binary(m, m.CreateDefinition(body, OO_SYM_STAT_EXPR), OO_SYM_EXPR_ASSIGN_ADD);
    Ref(m, add, "amount");
    const int modulo = Binary(m, add, OO_SYM_EXPR_MODULO);
    Ref(m, modulo, "i");
    m.AddIntLiteral(modulo, 7, -1);
}

// Declares the names the statement helpers refer to: "count" and "limit" as parameters, "total" as
// a local, and the "log" method that AddDecision calls.
inline void AddMethods(CJavaModel& m, int block, int index)
{
    for (int k = 0; k < 3; ++k)
    {
        const std::string name = "step" + std::to_string(k);
        const int method = m.AddMethod(block, CStdString(name.c_str()), "int", "public", "", -1);
        m.AddComment(method, CStdString(("Step " + std::to_string(k) + " of the totals.").c_str()));
        m.AddParameter(method, "count", "int", -1);
        m.AddParameter(method, "limit", "int", -1);
        const int body = m.CreateDefinition(method, OO_SYM_CODE_BLOCK);
        const int total = m.AddVariable(body, "total", "int", "", -1);
        // Varies the starting value by class and method: class 5, step2 starts at 7.
        m.AddIntLiteral(m.CreateDefinition(total, OO_SYM_EXPR_INIT), index + k, -1);
        AddArithmetic(m, body);
        AddDecision(m, body, index);
        // The last child of the body is the if statement AddDecision has just added. This must
        // stay ahead of AddLoop, or the comment would land on the loop.
        m.AddComment(m.GetChild(body, m.GetChildCount(body) - 1), "Over the limit: say so.");
        AddLoop(m, body);
        AddArithmetic(m, body);
        Ref(m, m.CreateDefinition(body, OO_SYM_STAT_RETURN), "total");
    }
    const int log = m.AddMethod(block, "log", "", "private", "", -1);
    m.AddParameter(log, "text", "String", -1);
    const int call =
        m.AddQualifiedCall(m.CreateDefinition(m.CreateDefinition(log, OO_SYM_CODE_BLOCK), OO_SYM_STAT_EXPR),
                           "System.out", "println", -1, OO_SYM_VARIABLE);
    Ref(m, m.CreateDefinition(call, OO_SYM_PARAMETER), "text");
}

// A model of that many classes, one package each.
inline void BuildJavaBenchModel(CJavaModel& m, int classes)
{
    // The parent -1 marks a node without a parent, the root that the packages hang from.
    const int root = m.CreateDefinition(-1, OO_SYM_SOURCE);
    for (int c = 0; c < classes; ++c)
    {
        // The number keeps packages and classes distinct: c = 0 gives class C0 in bench.p0.
        const std::string package = "bench.p" + std::to_string(c);
        const std::string name = "C" + std::to_string(c);
        const int pkg = m.AddPackageById(root, m.ValueOf(CStdString(package.c_str())), -1);
        m.AddImportF("java.%s", "util");
        const int cls = m.FindOrAddClass(pkg, CStdString(name.c_str()), OO_VAL_PUBLIC, -1, -1);
        const int block = m.CreateDefinition(cls, OO_SYM_CODE_BLOCK);
        // AddArithmetic and AddLoop use this field by name, so renaming it means changing them as
        // well.
        m.AddVariable(block, "amount", "long", "private", -1);
        m.AddVariable(block, "label", "String", "private", -1);
        m.AddPropertyVariable(block, "balance", "int", "public", -1, -1);
        AddMethods(m, block, c);
    }
}

} // namespace javabench

using javabench::BuildJavaBenchModel;
