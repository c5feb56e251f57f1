// CLegacyOoLibrary: how the generated code of a legacy-to-OO conversion
// meets its target runtime library.
//
// The conversion parameters hand the descriptor to the rules
// (CLegacyOoConversionParm::GetLibrary): it builds the assignment of a value
// to a field, gives the comments of generated interfaces and implementing
// classes, and tells constants and fillers. The COBOL and Java descriptors
// (CCblOoLibrary, CCblJavaLibrary) and an edition's own derive from it. The
// descriptor holds the parameters it belongs to (not owned); a copy keeps
// the same pointer.
#pragma once

#include "base/StdString.h"

class CLangModel;
class CLegacyOoConversionParm;
class CTorvaModel;

class CLegacyOoLibrary
{
public:
    explicit CLegacyOoLibrary(CLegacyOoConversionParm* pParm) : m_pParm(pParm) {}
    CLegacyOoLibrary(const CLegacyOoLibrary&) = default;
    CLegacyOoLibrary& operator=(const CLegacyOoLibrary&) = default;

    // ---- virtual operations, in slot order ------------------------------------------------
    virtual ~CLegacyOoLibrary();
    // The assignment of the value object to the target object; the new
    // object in the target's place.
    virtual int MakeSetCall(int target, int value) = 0;
    // A comment naming the class that implements the object; nothing here.
    virtual void AddImplementationComment(int object, const CStdString& name);
    // The comment of a generated interface of the class; empty here.
    virtual CStdString GetInterfaceComment(const CStdString& className);
    virtual bool IsConstant(int object, bool bFlag);
    virtual CStdString GetConstantComment();
    virtual bool IsFiller(int object);
    virtual int GetSpecialValue();

    // ---- the models through the parameters ------------------------------------------------------
    CLegacyOoConversionParm* GetParm() const noexcept { return m_pParm; }
    CTorvaModel* GetSourceModel() const;
    CLangModel* GetSourceLangModel() const;
    CTorvaModel* GetTargetModel() const;

    // Rebinds the descriptor to the parameters that own it (after a copy).
    void SetParm(CLegacyOoConversionParm* pParm) noexcept { m_pParm = pParm; }

private:
    CLegacyOoConversionParm* m_pParm; // not owned
};
