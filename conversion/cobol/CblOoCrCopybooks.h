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
//  - code that takes part in the program's control flow stays in the
//    program: a copybook that holds paragraphs or sections, or whose code
//    jumps (GO TO, EXIT PARAGRAPH, EXIT SECTION, EXIT PERFORM, NEXT
//    SENTENCE), names a procedure (PERFORM, SORT procedures, CICS labels)
//    or holds SQL that a WHENEVER ... GO TO makes jump, becomes no class:
//    its code is the program's own, where every jump and PERFORM keeps its
//    meaning in the form the program gets. A class is shared by every
//    program that copies the copybook, and such code means something else
//    in each: which procedure comes next, whether a GO TO is a call or a
//    transfer of the program's dispatch loop, how far a PERFORM runs. The
//    log says which copybooks stay.
//
// The imported-fields rule of COBOL imports the enclosing OCCURS group of an
// item of a table instead of the item, types copied groups as records, and
// names the imported item in its annotation.
#pragma once

#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "conversion/legacy_oo/LegacyOoCrImportFields.h"

#include <set>
#include <string>

class CCblOoCrCopybooks : public CLegacyOoCrCopybooks
{
public:
    CUvoConversionRule* Clone() const override { return new CCblOoCrCopybooks(*this); }

    CStdString GetReplacementText(const CStdString& statement) override;
    bool IsRedefiningOutside(int node) override;
    bool KeepsCodeInProgram(int node) override;

    bool HasOutsideRedefines(int node);

private:
    // The programs and copybooks whose code stayed in the program: the log
    // names each pair once.
    std::set<std::string> m_keptCopybooks;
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
