// CLegacyOoCrQualification: the conversion rule "qualification".
//
// A reference to a data item still names it the legacy way after the
// declaration rules ran: by its bare name, qualified with OF or IN, with its
// subscripts in parentheses after the last qualifier. The rule rewrites each
// such reference into the access path of the object-oriented model: one
// access per enclosing group (the record classes hold their items), a call
// of "at" with the subscript of every table level (of "first" for a table
// level whose subscript was not written), the field that holds the instance
// of a copybook class for an item a COPY brought in, and, where the field stands for
// its number or condition inside an expression, the runtime's value access.
// The qualifiers themselves are dropped: the declaration the reference is
// linked to already says which item it is. A field of the program class
// whose name a local variable or parameter of the method also carries is
// reached through "this.".
//
// First the legacy order of a qualification (B OF A: the item, then its
// group) is turned around into that of the target (A, then B), so every
// later step and rule reads one form. A reference inside an annotation is
// qualified as well (a FILE STATUS item inside a group is named by its
// path), except the argument of Redefine when the redefined item lies in
// the same copybook or program source as the annotation (the runtime finds
// it beside the field) and that of Import (the program's item by its name).
//
// Three hooks let a language's rule change the path: IsGroupAlwaysQualified
// names a group even where it lies in the same class body as the item,
// IsWholeTableSubscript says a subscript stands for the whole table (no
// call of "at"), FinishQualification runs last.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <map>
#include <set>
#include <vector>

class CLegacyOoCrQualification : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "qualification";

    CLegacyOoCrQualification() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrQualification(*this); }
    bool Convert() override;

protected:
    // Called last by Convert; nothing.
    virtual void FinishQualification() {}
    // The group is named in a path even where it lies in the same class
    // body as the item; false.
    virtual bool IsGroupAlwaysQualified(int /*group*/) const { return false; }
    // The subscript stands for the whole table: no call of "at" for its
    // level; false.
    virtual bool IsWholeTableSubscript(int /*subscript*/) const { return false; }

public:
    // Subscript markers: the whole table (no subscript), and a table level
    // whose subscript the reference left out (its first occurrence).
    static constexpr int WHOLE_TABLE = -1;
    static constexpr int UNWRITTEN = -2;

private:
    // B OF A (left in right) becomes A.B (right in left), for every access.
    void TurnQualificationsAround();
    // A right-in-left access whose second part is the qualified item (not a
    // method or call on the first, nor a property).
    bool IsQualification(int access) const;
    // The argument of an annotation that names its item without a path:
    // Redefine of an item in the same source (program or copybook) as the
    // annotation, and Import.
    bool IsUnqualifiedArgument(int ref) const;
    // Field references of the procedure code, each once: references linked
    // to a data item that are not themselves a qualifier; apart, those
    // linked to a copybook class's imported copy of an outside item.
    void CollectReferences(std::vector<int>& refs, std::vector<int>& imported) const;
    // The declaration is a copy the imported-fields rule made (it carries
    // the "import" annotation).
    bool IsImportedCopy(int declaration) const;
    // The imported copy of the declaration in the class's body; -1.
    int FindImportedCopyOf(int cls, int declaration);
    void QualifyReference(int ref);
    // The subscripts written after the reference's qualifiers, outermost
    // first; the outermost legacy wrapper (the reference itself without).
    int CollectQualification(int ref, std::vector<int>& subscripts) const;
    // Path with the last count subscripts; the list loses them.
    int AddSubscripts(int path, std::vector<int>& subscripts, size_t count);
    // group.path in place of path.
    int QualifyWithVariable(int path, int group);
    // holder.path for every copybook class the declaration lies in, from
    // the inside out, up to the class that holds the reference or the one
    // that holds the group (-1: none); the declaration becomes the last
    // holder.
    int QualifyInclude(int path, int ref, int& declaration, int group);
    bool NeedsValueAccess(int object) const;
    // this.path when the field the path starts from is one of the main
    // class and a declaration inside the method (-1: none) hides its name.
    int QualifyHiddenField(int path, int method);

    // What a walk up from each object of the target model finds, for every
    // object at once: one pass down the tree, where a walk up from each
    // reference to the root would take, in an expression thousands of
    // levels deep, thousands of steps for each of its operands. Taken when
    // the references are collected; the classes and methods around a
    // reference stay while the paths are built.
    struct SAncestry
    {
        std::vector<int> classes;    // the nearest class above the object; -1
        std::vector<int> methods;    // the nearest method above; -1
        std::vector<char> annotated; // an annotation above
        std::vector<char> declared;  // the declaration of a data item above, and no method
    };
    void FindAncestry();
    SAncestry m_ancestry;

    // The names declared inside each method (its locals and parameters),
    // gathered once per conversion.
    std::map<int, std::set<int>> m_localNames;
    // The imported copies of each class asked about, by the item each
    // copies, gathered once per conversion.
    std::map<int, std::map<int, int>> m_importedCopies;
    // The data carrier of the declaration, of its item for a condition name
    // (bCondition); -1.
    int GetCarrier(int declaration, bool& bCondition) const;
};
