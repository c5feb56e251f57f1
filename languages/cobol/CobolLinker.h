// CCobolLinker: links the references of COBOL models.
//
// Data names, file names, switches and identifiers may be qualified (A OF B
// IN C): the linker resolves them itself on the model's objects, before the
// generic pass, by matching the qualifier chain of each reference against
// the items that enclose the declarations of that name; when several fit,
// the least deeply nested item below level 01 wins. Procedure and program
// names go through the generic pass, steered by the listed symbols
// ("entry", "paragraph", "program", "section"), the aliases program/entry,
// paragraph/section, section/paragraph, and the COBOL search rules: only
// program names link across languages and models, and a search enters
// sections only for paragraph and section names.
#pragma once

#include "base/StdArray.h"
#include "model/kernel/TorvaHyperPath.h"
#include "model/kernel/TorvaLinker.h"

#include <unordered_map>
#include <vector>

class CCobolLinker : public CTorvaLinker
{
public:
    enum : int
    {
        LISTED_ENTRY = 0,
        LISTED_PARAGRAPH = 1,
        LISTED_PROGRAM = 2,
        LISTED_SECTION = 3
    };

    CCobolLinker() = default;
    CCobolLinker(const CCobolLinker&) = default;
    CCobolLinker& operator=(const CCobolLinker&) = default;
    ~CCobolLinker() override;

    // Qualified data references first, then the generic pass.
    void LinkModel(CTorvaModel& model) override;
    void DefineAliases() override;
    void GetLinkSymbols(CStringArray& texts) override;
    bool CanSearchInto(int node, int candidate) override;
    bool NodesMatch(int candidate, int node) override;

    // The data references below the object, the object first.
    void CollectDataReferences(const CTorvaModel& model, int object, CIntArray& references) const;
    // The reference followed by its qualifiers, innermost first.
    void BuildQualifierPath(const CTorvaModel& model, int reference, CTorvaHyperPath& path) const;
    // Every declaration of the name whose enclosing items match the
    // qualifiers, each as a path parallel to the qualifier path.
    void FindDeclarationPaths(const CTorvaModel& model, const CTorvaHyperPath& path,
                              CStdArray<CTorvaHyperPath>& paths) const;
    // The one declaration path the reference stands for; false when none
    // or no unique one.
    bool ResolveQualifiedReference(const CTorvaModel& model, const CTorvaHyperPath& path,
                                   CTorvaHyperPath& result) const;

private:
    // Lists the declarations (data items, files, condition names) of every
    // name of the model, in the order of the name's users, for the
    // searches of LinkModel.
    void IndexDeclarations(const CTorvaModel& model);
    // FindAncestorBySymbol(object, variable) of the indexed model, each
    // answer kept for the objects its walk passed: the references of an
    // expression thousands of levels deep share one walk up. Forgotten when
    // the symbol of an object with sub-objects changes.
    int FindVariableAbove(const CTorvaModel& model, int object) const;
    std::unordered_map<int, std::vector<int>> m_declarations;
    const CTorvaModel* m_pIndexed = nullptr;
    mutable std::vector<int> m_variableAbove; // by object id; -2 not known
    mutable std::vector<int> m_walked;
};
