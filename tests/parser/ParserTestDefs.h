// A small token definition set shared by the parse tree and token stream
// tests.
#pragma once

#include "parser/RumaTokenDefTree.h"

namespace ruma_test {

// Token definitions: the token set takes id 0; then comment 1, keyword 2,
// identifier 3, literal 4 and the garbage token 5.
enum : int
{
    ID_COMMENT = 1,
    ID_KEYWORD = 2,
    ID_IDENT = 3,
    ID_LITERAL = 4,
    ID_GARBAGE = 5
};

inline void MakeDefinitions(CRumaTokenDefTree& defs)
{
    auto add = [&](int kind, const char* text, int parent) {
        CRumaTokenDef def;
        def.iKind = kind;
        def.strText = text;
        const int node = defs.NewNode(def);
        defs.LinkNode(node, parent, TREE_LAST_CHILD);
        return node;
    };
    const int root = add(TD_CONFIGURATION, "Configuration", -1);
    const int set = add(TD_TOKENS, "tokens", root);
    add(TD_COMMENT, "c_comment", set);
    add(TD_KEYWORD, "MOVE", set);
    add(TD_IDENTIFIER, "t_identifier", set);
    add(TD_LITERAL, "number", set);
    defs.AssignTokenIds();
    defs.AddGarbageToken();
}

} // namespace ruma_test
