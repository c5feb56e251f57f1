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
