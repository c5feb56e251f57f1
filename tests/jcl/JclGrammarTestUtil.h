// Loads a grammar of the project's grammar folder once and dumps the parse
// tree of a text ("PARSE" when it does not parse).
#pragma once

#include "parser/RumaParseTree.h"
#include "parser/RumaParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace jcl_test {

inline CRumaParser& Grammar(const char* name)
{
    static std::unique_ptr<CRumaParser> parsers[4];
    static const char* names[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i)
    {
        if (names[i] != nullptr && std::string(names[i]) == name)
            return *parsers[i];
        if (names[i] == nullptr)
        {
            names[i] = name;
            parsers[i] = std::make_unique<CRumaParser>();
            const std::string path = std::string(MIGRIX_GRAMMAR_DIR) + "/" + name;
            EXPECT_TRUE(parsers[i]->Load(CStdString(path.c_str()), false)) << parsers[i]->GetMessage().Str();
            return *parsers[i];
        }
    }
    return *parsers[0];
}

inline std::string Tree(const char* grammar, const std::string& text)
{
    CRumaParser& parser = Grammar(grammar);
    if (!parser.Parse(CStdString(text.c_str())))
        return "PARSE";
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    return tree.Dump(-1, 0).Str();
}

// The dump with three blanks per level written as one dot.
inline std::string Compact(const std::string& tree)
{
    std::string out;
    size_t i = 0;
    while (i < tree.size())
    {
        if (tree.compare(i, 3, "   ") == 0)
        {
            out += '.';
            i += 3;
        }
        else
        {
            const size_t nl = tree.find('\n', i);
            out += tree.substr(i, nl - i) + (nl == std::string::npos ? "" : "|");
            i = nl == std::string::npos ? tree.size() : nl + 1;
        }
    }
    return out;
}

} // namespace jcl_test
