// Shared helpers of the SQL tests: one loaded grammar per test binary.
#pragma once

#include "languages/sql/SqlGrammar.h"

#include <gtest/gtest.h>
#include <string>

namespace sql_test {

inline std::string Text(const CStdString& s)
{
    return std::string(s.GetString());
}

// The grammar of the grammar folder, loaded once.
inline CSqlGrammar& Grammar()
{
    static CSqlGrammar grammar = [] {
        CSqlGrammar g;
        if (!g.Load(MIGRIX_GRAMMAR_DIR))
            ADD_FAILURE() << Text(g.GetMessage());
        return g;
    }();
    return grammar;
}

// The tree text of a text that must parse without errors.
inline std::string Tree(const char* text)
{
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    const bool ok = Grammar().Parse(text, "test.sql", tree, errors);
    std::string result = Text(CSqlGrammar::FormatTree(tree));
    if (!ok)
    {
        for (const CSqlParseError& e : errors)
            result += " !! " + Text(e.Format());
    }
    return result;
}

} // namespace sql_test

#include "languages/sql/SqlModel.h"

namespace sql_test {

// A linked SQL model of a text that must parse.
inline void Build(CSqlModel& model, const char* text, bool bLink = true)
{
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    const bool ok = Grammar().Parse(text, "test.sql", tree, errors);
    EXPECT_TRUE(ok) << (errors.IsEmpty() ? std::string() : Text(errors[0].Format()));
    model.CreateFromParser(tree, 0, "test.sql", bLink);
}

inline std::string Dump(const CSqlModel& model)
{
    CStdString text;
    model.DumpTree(text, model.GetRoot(), -1);
    return Text(text);
}

} // namespace sql_test

#include "languages/sql/SqlProducer.h"

namespace sql_test {

// The model as structure only: per object its kind, sub-kind, declaration
// and scope marks, symbol and value, indented by depth (no token ranges,
// links or ids), so two builds of equal sources compare equal.
inline void Shape(const CTorvaModel& model, int object, int depth, std::string& out)
{
    const CTorvaObject& o = model.GetObjectConst(object);
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += std::to_string(o.GetKind()) + "/" + std::to_string(o.GetSubKind()) + (o.IsDeclaration() ? "#" : "") +
           (o.IsScope() ? ":" : "") + " " + Text(model.GetSymbolText(object));
    if (model.GetValueId(object) != -1)
        out += " <" + Text(model.GetValueText(object)) + ">";
    out += "\n";
    for (int i = 0; i < model.GetChildCount(object); ++i)
        Shape(model, model.GetChild(object, i), depth + 1, out);
}

inline std::string Shape(const CTorvaModel& model)
{
    std::string out;
    if (model.GetRoot() != -1)
        Shape(model, model.GetRoot(), 0, out);
    return out;
}

inline std::string Produce(CTorvaModel& model)
{
    CSqlProducer producer;
    return Text(producer.ProduceModelText(model));
}

} // namespace sql_test
