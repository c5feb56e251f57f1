// CJavaLinker: the linker of Java models.
//
// A CTorvaLinker that changes three things: the symbols it links (the
// JAVA_LINK_* positions), the pairs of symbols that may match (a "variable"
// reference may name a "parameter", a "class" an interface or enum, an
// "ident" any named declaration), and the scopes a search may enter: a
// "member" always (it holds the members of a type), no other scope, and the
// per-model pair flags are not consulted. It serves the local linking of a
// parsed Java model and the Java part of the workspace linker.
#pragma once

#include "model/kernel/TorvaLinker.h"

// Positions of the listed symbols (GetLinkSymbols).
enum : int
{
#define JAVA_LINK_SYMBOL(id, text) JAVA_LINK_##id,
#include "languages/java/JavaLinkSymbols.def"
#undef JAVA_LINK_SYMBOL
    JAVA_LINK_SYMBOL_COUNT
};

class CJavaLinker : public CTorvaLinker
{
public:
    CJavaLinker() = default;
    CJavaLinker(const CJavaLinker& other) = default;
    CJavaLinker& operator=(const CJavaLinker& other) = default;
    ~CJavaLinker() override;

    // The eleven alias pairs, by listed position.
    void DefineAliases() override;
    // The twelve symbol texts, in list order.
    void GetLinkSymbols(CStringArray& texts) override;
    // True into a "member"; otherwise into anything but a scope.
    bool CanSearchInto(int node, int candidate) override;
};
