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
