// CTorvaMdlModel and CTorvaMdlObjectSpec: the model definition language
// (MDL) as a model.
//
// An MDL text states which shapes of object trees a language model may
// have. It is a list of rules "left : right ;". A left side is a rule name
// (or "[root]", the model's root object) or an object spec; a right side is
// a comma-separated sequence of elements: object specs, rule names, and the
// operators "|" (either), "?" (optional), "+" (one or more) and "*" (any
// number), with parentheses for grouping. An object spec is
//
//   "spec string" or _   [ "<" values ">" ]   [ "[" n "]" ]   [ "(" [elements] ")" ]
//
// where the spec string gives the symbol and notation marks of an object
// ("#" declaration, then "name", "name::sub", "_" any symbol, "_::sub" or
// "name::_" wildcards, and a kind suffix such as ":", "+", "&", "&[]", "=",
// "=!"), values are strings joined by "|" and "!", n is a capture index and
// the parenthesised list is what the object's sub-objects must match.
//
// The parse tree of a text (built by the interpreter's parser from the
// texts of CTorvaMdlInterpreter) becomes this model:
//
//   rules
//     rule                      one per rule, in text order
//       #rule (name=! "x")      named left side: a declaration, or ...
//       object                  ... an object spec
//         symbol= "spec"        the spec string as written, quotes included
//         values (expr)         value = "text" | op::not | op::or
//         id= n                 capture index
//         sub-objects (elements)
//       pattern (elements)      op::or, op::optional, op::plus, op::star,
//                               object, rule& (a reference to a rule name)
//
// Build checks everything that makes a text valid; Bind resolves the
// specs and values against the model to be validated, so that matching
// compares ids only. A "symbol" object keeps the index of its parsed spec,
// a "value" object the index of its bound value id, in its user id.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/kernel/TorvaElement.h"
#include "model/kernel/TorvaModel.h"

class CRumaParseTree;

class CTorvaMdlObjectSpec : public CTorvaElement
{
public:
    CTorvaMdlObjectSpec() = default;
    CTorvaMdlObjectSpec(const CTorvaMdlObjectSpec& other) = default;
    CTorvaMdlObjectSpec& operator=(const CTorvaMdlObjectSpec& other) = default;
    ~CTorvaMdlObjectSpec() override;

    void Clear() override;
    // Reads a spec string as written (quotes included, or "*" for "_").
    bool Parse(int object, const CStdString& text);
    // The three ids against the symbol table of the model to validate.
    void Resolve(const CTorvaModel& model);
    CStdString GetMessage() const { return m_strMessage; }

    int GetObjectId() const noexcept { return m_idObject; }
    const CStdString& GetName() const noexcept { return m_strName; }
    const CStdString& GetSubname() const noexcept { return m_strSubname; }
    bool IsAnyObject() const noexcept { return m_bAnyObject; }
    bool IsAnySymbol() const noexcept { return m_bAnySymbol; }
    int GetNameId() const noexcept { return m_idName; }
    int GetSubnameId() const noexcept { return m_idSubname; }
    int GetSymbolId() const noexcept { return m_idSymbol; }

private:
    CStdString m_strMessage;
    int m_idObject = -1;
    CStdString m_strName;
    CStdString m_strSubname;
    bool m_bAnyObject = false;
    bool m_bAnySymbol = false;
    int m_idName = -1;
    int m_idSubname = -1;
    int m_idSymbol = -1;
};

class CTorvaMdlModel : public CTorvaModel
{
public:
    // Symbol ids (positions in GetSymbolNames, TorvaMdlSymbols.def).
    enum : int
    {
#define TORVA_MDL_SYMBOL(id, text) SYM_##id,
#include "model/hyper/TorvaMdlSymbols.def"
#undef TORVA_MDL_SYMBOL
        SYMBOL_COUNT
    };
    // Value id of "[root]".
    static constexpr int VALUE_ROOT = 0;

    CTorvaMdlModel();
    CTorvaMdlModel(const CTorvaMdlModel& other);
    CTorvaMdlModel& operator=(const CTorvaMdlModel& other);
    ~CTorvaMdlModel() override;

    void Clear() override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    CTorvaModel* CreateModel() const override
    {
        return new CTorvaMdlModel();
    }
    CTorvaModel* Clone() const override
    {
        return new CTorvaMdlModel(*this);
    }

    // Builds the model from the parse tree of an MDL text and runs every
    // check; false with GetMessage and GetErrorObject at the first failure.
    bool Build(const CRumaParseTree& tree);
    // Resolves specs and values against the model to validate.
    void Bind(const CTorvaModel& model);

    // The spec of a "symbol" object (its user id is the spec's index); the
    // cleared spare spec for any other object. The writable form is kept for
    // the class's interface; the program itself does not call it.
    CTorvaMdlObjectSpec& GetObjectSpec(int symbolObject);
    const CTorvaMdlObjectSpec& GetObjectSpecConst(int symbolObject) const;
    int GetValueId(int valueObject) const noexcept;
    int GetIdCount() const noexcept
    {
        return m_nIds;
    }
    CStdString GetMessage() const
    {
        return m_strMessage;
    }
    int GetErrorObject() const noexcept
    {
        return m_idError;
    }
    const CIntArray& GetRootRules() const noexcept
    {
        return m_aRootRules;
    }
    void ReportError(int object, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The single checks of Build.
    bool ParseObjectSpecs();
    bool CheckValues();
    bool CheckArrayIndexes();
    bool CollectRootRules();
    // True when a rule reference names no rule (the error is reported).
    bool CheckRuleReferences();

    // The objects that carry the symbol, in creation order.
    CIntArray GetUsersOf(int symbol) const
    {
        return m_symbolTable.GetUsers(symbol);
    }

private:
    bool IsInside(int object, int ancestorSymbol) const;
    bool SeparatedByOr(int earlier, int current) const;

    CIntArray m_aRootRules;
    int m_nIds = 0;
    int m_idError = -1;
    CStdString m_strMessage;
    CIntArray m_aValueIds;
    CTorvaMdlObjectSpec m_spare;
    CStdArray<CTorvaMdlObjectSpec> m_aSpecs;
};
