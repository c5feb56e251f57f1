// COBOL models for the tests, built from parse trees of the shapes the
// grammar hands over ("production/0.1 - Grammars/Cobol-shapes.md"), written
// as indented text: one node per line, two blanks per level, the label
// first and the node's single token leaf (if any) after one blank.
#pragma once

#include "languages/cobol/CobolModel.h"

#include "parser/RumaTokenDefTree.h"
#include "tests/kernel/ParseTreeTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cobol_test {

inline CRumaParseTree ParseShape(const std::string& text)
{
    buildtest::CTreeBuilder builder;
    std::vector<std::pair<int, int>> open; // (indent, node)
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        const int indent = static_cast<int>(first);
        const size_t blank = line.find(' ', first);
        const std::string label = line.substr(first, blank == std::string::npos ? std::string::npos : blank - first);
        while (!open.empty() && open.back().first >= indent)
            open.pop_back();
        const int parent = open.empty() ? -1 : open.back().second;
        const int node = builder.Node(label.c_str(), parent);
        if (blank != std::string::npos)
            builder.Leaf(line.substr(blank + 1).c_str(), node);
        open.emplace_back(indent, node);
    }
    builder.Finish();
    // Token definitions as a grammar has them: every leaf is an identifier.
    CRumaTokenDefTree& defs = builder.tree.tokens.tokenDefs.Edit();
    const auto add = [&](int kind, const char* name, int parent) {
        CRumaTokenDef def;
        def.iKind = kind;
        def.strText = name;
        const int node = defs.NewNode(def);
        defs.LinkNode(node, parent, TREE_LAST_CHILD);
        return node;
    };
    const int root = add(TD_CONFIGURATION, "Configuration", -1);
    const int set = add(TD_TOKENS, "tokens", root);
    add(TD_COMMENT, "t_comment", set);
    add(TD_IDENTIFIER, "t_identifier", set);
    defs.AssignTokenIds();
    defs.AddGarbageToken();
    for (int i = 0; i < builder.tree.tokens.GetCount(); ++i)
        builder.tree.tokens.aTokens[i].idToken = 2;
    return builder.tree;
}

// A COBOL model of the text, built as the model job builds it.
inline std::unique_ptr<CCobolModel> BuildModel(const std::string& text, bool bLink = true)
{
    auto model = std::make_unique<CCobolModel>();
    model->CreateFromParser(ParseShape(text), 0, CStdString("C:\\src\\PROG.cbl"), bLink);
    return model;
}

// The n-th declaration with the symbol whose name is the text; -1.
inline int Find(const CCobolModel& model, int symbol, const char* value, int nth = 0)
{
    for (int id : model.GetSymbolTable().GetUsers(symbol))
        if (model.IsDeclaration(id) && model.GetValueText(id) == value && nth-- == 0)
            return id;
    return -1;
}

// The n-th object carrying the symbol (user order); -1.
inline int Nth(const CCobolModel& model, int symbol, int n = 0)
{
    const CStdArray<int> users = model.GetSymbolTable().GetUsers(symbol);
    return n < users.GetSize() ? users[n] : -1;
}

} // namespace cobol_test
