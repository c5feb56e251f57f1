// CLegacyOoTypeEvaluator: which Java runtime type an expression or a data
// item of a conversion has.
//
// The answer is a type code (ExprTypeCode, LegacyOoTypeCodes.def): 0
// unknown, 1 void, 3 boolean, 4 int, 5 long, 6 BigInteger, 7 float, 8
// double, 9 decimal, 10 String, 11 picture-edited text, 12 address; an item
// that occurs more than once has its element code plus 256. Rules use it to
// decide whether an operation stays a Java operator on primitives or becomes
// a runtime call, which literal form fits a field and which field class a
// declaration gets.
//
// The evaluator works on both models of the current work item through its
// owning parameters. A target object copied from the source model (it has
// an external id) is answered for its source object; objects the rules
// built are answered by their object-oriented symbols. This base class
// knows the legacy literals and operators; the COBOL evaluator
// (CCblOoTypeEvaluator) adds accessor calls, declared types and the COBOL
// data items through their data carriers. The evaluator never fails: what
// it cannot place is 0.
#pragma once

#include "base/StdString.h"

class CLangDataCarrier;
class CLegacyOoConversionParm;
class CTorvaModel;

enum ExprTypeCode : int
{
#define LEGACY_OO_TYPE(id, code, fieldClass, arrayClass) EXPR_TYPE_##id = code,
#include "conversion/legacy_oo/LegacyOoTypeCodes.def"
#undef LEGACY_OO_TYPE
    // The flag of an item that occurs more than once.
    EXPR_TYPE_ARRAY = 256
};

class CLegacyOoTypeEvaluator
{
public:
    explicit CLegacyOoTypeEvaluator(CLegacyOoConversionParm* pParm) : m_pParm(pParm) {}
    CLegacyOoTypeEvaluator(const CLegacyOoTypeEvaluator&) = delete;
    CLegacyOoTypeEvaluator& operator=(const CLegacyOoTypeEvaluator&) = delete;
    virtual ~CLegacyOoTypeEvaluator();

    // ---- virtual operations, in slot order ------------------------------------------------
    // A new evaluator of the same class owned by those parameters.
    virtual CLegacyOoTypeEvaluator* CloneFor(CLegacyOoConversionParm* pParm) const;
    virtual int GetTargetType(int object);
    virtual int GetSourceType(int object);
    // The type of a carrier of the source model's data view; 0 here.
    virtual int GetCarrierType(int carrier);
    virtual bool IsArrayCarrier(int carrier);
    virtual int IsArrayItem(int carrier);
    // The code of a field class name (exact comparison); "" and "void" 1,
    // any other name 0.
    virtual int GetTypeOfFieldClass(const CStdString& className) const;

    // The field class of a code (with the array flag: the array class);
    // empty for a code without one.
    static CStdString GetFieldClassName(int code);

protected:
    CLegacyOoConversionParm& Parm() const noexcept { return *m_pParm; }
    // The carrier of the source model's data view; a cleared carrier for -1.
    const CLangDataCarrier& GetSourceCarrier(int carrier) const;
    // The larger of the types of the object's first two sub-objects.
    int GetLargerSourceType(const CTorvaModel& source, int object);
    int GetLargerTargetType(const CTorvaModel& target, int object);
    // The type of an integer or real literal text.
    static int GetIntegerLiteralType(const CStdString& text);
    static int GetRealLiteralType(const CStdString& text);

private:
    CLegacyOoConversionParm* m_pParm; // not owned
};
