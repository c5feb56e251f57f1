// CJavaOoToJavaConverter: turns the properties of a target model into Java
// fields with accessor methods.
//
// Java has no properties. Right before a model is written, every property
// declaration (symbol "property") becomes a field, private when it has an
// access value, followed by its getter "getName" and setter "setName"
// (the first letter of the name upper-cased), and every property reference
// becomes a call: of the setter where the property is assigned (compound
// assignments read it through the getter first: x.p -= 2 becomes
// x.setP(x.getP() - 2)), of the getter everywhere else. An indexed property
// (one with a "parameter" child) takes the index as the accessors' first
// parameter. A second run changes nothing: no property is left.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class COoModel;

class CJavaOoToJavaConverter
{
public:
    CJavaOoToJavaConverter() = default;
    virtual ~CJavaOoToJavaConverter();

    // AddAllAccessors, then ConvertPropertyReferences, on the model.
    void Run(COoModel& model);
    void AddAllAccessors();
    void AddAccessors(COoModel& model, int property);
    void ConvertPropertyReferences();
    // Converts one reference; returns the references it made that are
    // still to convert (the read of a compound assignment).
    CStdArray<int> ConvertPropertyReference(COoModel& model, int reference);

    // "get%s" / "set%s" with the character after the prefix upper-cased.
    static CStdString AccessorName(const char* prefix, const CStdString& name);

private:
    COoModel* m_pModel = nullptr;
};
