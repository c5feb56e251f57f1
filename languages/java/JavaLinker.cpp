// CJavaLinker: Java name resolution rules.
#include "languages/java/JavaLinker.h"

#include "model/kernel/TorvaLinkerView.h"

namespace {

const char* const kLinkSymbols[JAVA_LINK_SYMBOL_COUNT] = {
#define JAVA_LINK_SYMBOL(id, text) text,
#include "languages/java/JavaLinkSymbols.def"
#undef JAVA_LINK_SYMBOL
};

// Reference symbol, then the declaration symbol it may also name.
const struct
{
    // Both fields are positions in the list above, not symbol ids of a model.
    int reference;
    int declaration;
} kAliasPairs[] = {
    {JAVA_LINK_VARIABLE, JAVA_LINK_PARAMETER}, {JAVA_LINK_CLASS, JAVA_LINK_INTERFACE},
    {JAVA_LINK_CLASS, JAVA_LINK_ENUM},         {JAVA_LINK_CLASS, JAVA_LINK_CLASS_PARAMETER},
    {JAVA_LINK_IDENT, JAVA_LINK_VARIABLE},     {JAVA_LINK_IDENT, JAVA_LINK_CLASS},
    {JAVA_LINK_IDENT, JAVA_LINK_ENUM},         {JAVA_LINK_IDENT, JAVA_LINK_INTERFACE},
    {JAVA_LINK_IDENT, JAVA_LINK_METHOD},       {JAVA_LINK_IDENT, JAVA_LINK_PARAMETER},
    {JAVA_LINK_IDENT, JAVA_LINK_PACKAGE},
};

} // namespace

CJavaLinker::~CJavaLinker() = default;

void CJavaLinker::DefineAliases()
{
    for (const auto& pair : kAliasPairs)
        AddSymbolAlias(pair.reference, pair.declaration);
}

void CJavaLinker::GetLinkSymbols(CStringArray& texts)
{
    for (const char* text : kLinkSymbols)
        texts.Add(CStdString(text));
}

bool CJavaLinker::CanSearchInto(int /*node*/, int candidate)
{
    // Tested first, so a member is entered even if it is a scope.
    if (HasListedSymbol(candidate, JAVA_LINK_MEMBER))
        return true;
    return !GetLinkerView()->GetNodeConst(candidate).IsScope();
}
