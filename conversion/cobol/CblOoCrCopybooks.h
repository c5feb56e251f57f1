// CCblOoCrCopybooks and CCblOoCrImportFields: the COBOL forms of the rules
// "copybooks" and "import_fields".
//
// The copybook rule of COBOL adds to the legacy one:
//  - the REPLACING suffix of class names: the BY operands of every
//    REPLACING pair of the COPY statement (pseudo-text delimiters, a
//    trailing '-' and quotes dropped), joined by '-', and a hash of the
//    whole REPLACING phrase follow the copybook's title, so copies with
//    any different operand give different classes (and different shared
//    models);
//  - the REDEFINES guard: a copybook whose item redefines an item outside
//    it stays where it is;
//  - the code that follows a code copybook's statements (paragraphs the
//    copybook begins) moves into the class behind its run method;
//  - the program interface: when a code copybook's code (its statements or
//    the paragraphs it begins) performs or jumps to procedures of the
//    program, its run method takes the program ("prg", of the interface's
//    type), those procedures become public, every call of the member passes
//    "this", and an interface model declares them; the program implements
//    it (the paragraph methods that need the program take it when the
//    class leaves the program model, "model_includes").
//
// The imported-fields rule of COBOL imports the enclosing OCCURS group of an
// item of a table instead of the item, types copied groups as records, and
// names the imported item in its annotation.
#pragma once

#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "conversion/legacy_oo/LegacyOoCrImportFields.h"

#include <set>

class CCblOoCrCopybooks : public CLegacyOoCrCopybooks
{
public:
    CUvoConversionRule* Clone() const override { return new CCblOoCrCopybooks(*this); }

    void OnCodeCopybookMember(int node, int cls, int member) override;
    CStdString GetReplacementText(const CStdString& statement) override;
    bool IsRedefiningOutside(int node) override;
    void CreateRunMethod(int body) override;

    bool HasOutsideRedefines(int node);
    bool CreateProgramInterface(const CStdString& className, const CStdArray<int>& declarations);
};

class CCblOoCrImportFields : public CLegacyOoCrImportFields
{
public:
    // The package of the runtime's field classes.
    static constexpr const char* FIELD_PACKAGE = "nl.hollowbrook.field";

    CUvoConversionRule* Clone() const override { return new CCblOoCrImportFields(*this); }
    void ImportFields(int cls) override;

protected:
    bool IsSkippedDeclaration(int declaration) const override;

private:
    // The outermost OCCURS group around the declaration (source ids); -1.
    int FindOccursGroup(int declaration) const;
    int ImportGroup(int cls, int group, int referring);
    // A copy named like a field the class has already takes a number.
    void NameApart(int cls, int copy);
    // The copy's Import names its item by the path from its record.
    void NameImportByPath(int copy);
    // The fields of the group's record class (and of the classes in it)
    // become public.
    void PublishRecordFields(int group);
    // The record type text of the group, qualified by its enclosing classes.
    CStdString GetGroupRecordType(int group) const;
};
