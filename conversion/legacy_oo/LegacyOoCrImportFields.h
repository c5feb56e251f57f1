// CLegacyOoCrImportFields: the conversion rule "import_fields".
//
// A copybook class (the rule "copybooks") often refers to data items the
// copybook does not declare: items of the including program or of other
// copybooks. Once the class has a model of its own those declarations are
// out of its reach, so this rule gives every such class its own copy of
// each outside declaration it uses (public, with the "import" annotation),
// points the references at the copy and shortens a qualified reference to
// the item's own name. Classes of items that sit inside a record of the
// program (kinds 3 to 5) are left alone. The COBOL rule
// (CCblOoCrImportFields) imports the enclosing OCCURS group of an item
// instead of the item and types copied groups as records.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <map>
#include <set>

class CLegacyOoCrImportFields : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "import_fields";

    CLegacyOoCrImportFields() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrImportFields(*this); }
    bool Convert() override;
    virtual void ImportFields(int cls);

    bool IsRefersOutside(int cls, int object) const;
    bool IsQualifierPart(int object) const;

protected:
    // The declaration copied into the class body, its type fixed, public
    // and annotated "import"; the referring object's copy or its name as the
    // annotation's argument when the declaration is a sub-item.
    int CopyDeclaration(int cls, int declaration, int referring, bool bNameArgument);
    // Links the referring object to the copy and removes its qualifier.
    void PointAtCopy(int referring, int copy);
    // A declaration of the class's kind that is not copied.
    virtual bool IsSkippedDeclaration(int declaration) const;
    // The type fix of a copy: record types lose their link.
    void FixType(int copy, bool bGroup);
};
