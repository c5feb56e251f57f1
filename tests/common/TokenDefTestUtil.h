// Token definition trees built by hand for the tests.
#pragma once

#include "parser/RumaTokenDefTree.h"

#include <initializer_list>

namespace migrix_test {

struct TokenDefEntry
{
    int iKind;
    const char* text;
};

// The "Configuration" root with one "tokens" set holding the entries in
// order; token ids assigned (the set takes id 0, the entries 1, 2, ...) and
// the garbage token added after them.
inline void MakeTokenDefinitions(CRumaTokenDefTree& defs, std::initializer_list<TokenDefEntry> entries)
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
    for (const TokenDefEntry& entry : entries)
        add(entry.iKind, entry.text, set);
    defs.AssignTokenIds();
    defs.AddGarbageToken();
}

} // namespace migrix_test
