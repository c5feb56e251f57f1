// CTorvaCompareSpec: an object pattern.
//
// For each of 35 attributes of a model object (flags, ids, counts, links) the
// pattern holds a comparison operator and a template value; an object
// matches when every attribute compares true. A fresh pattern matches every
// object. Searches of the model, linkers and conversion rules build patterns
// such as "symbol equals 5 and kind is reference".
//
// The template values live in a template element (flag attributes 0..15) and
// a template object (ids, counts and links, 16..34), which also serves the
// node attributes; attributes 28..30 do not exist and are never compared.
#pragma once

#include "base/StdArray.h"
#include "model/kernel/TorvaElement.h"
#include "model/kernel/TorvaObject.h"

// Operator codes.
enum : int
{
    TORVA_CMP_ANY = 0,
    TORVA_CMP_EQUAL = 1,
    TORVA_CMP_NOT_EQUAL = 2,
    TORVA_CMP_GREATER = 3,
    TORVA_CMP_GREATER_EQUAL = 4,
    TORVA_CMP_LESS = 5,
    TORVA_CMP_LESS_EQUAL = 6,
    TORVA_CMP_BIT_SET = 7,
    TORVA_CMP_BIT_CLEAR = 8,
    TORVA_CMP_NOT_NONE = 9,
    TORVA_CMP_NONE = 10,
    TORVA_CMP_IGNORE = 11
};

// Attribute indexes.
enum : int
{
    TORVA_ATTR_KIND = 0,
    TORVA_ATTR_SUBKIND = 1,
    TORVA_ATTR_DECLARATION = 2,
    TORVA_ATTR_DEFAULT = 3,
    TORVA_ATTR_SCOPE = 4,
    TORVA_ATTR_TYPEDEF = 5,
    TORVA_ATTR_UNUSED = 6,
    TORVA_ATTR_FIRST_ERROR = 7, // 7..15: error bits 11..19
    TORVA_ATTR_OBJECT_ID = 16,
    TORVA_ATTR_PARENT_ID = 17,
    TORVA_ATTR_EXTERNAL_ID = 18,
    TORVA_ATTR_IDENTIFIER_ID = 19,
    TORVA_ATTR_LANGUAGE_ID = 20,
    TORVA_ATTR_MODEL_ID = 21,
    TORVA_ATTR_SYMBOL_ID = 22,
    TORVA_ATTR_VALUE_ID = 23,
    TORVA_ATTR_USER_ID = 24,
    TORVA_ATTR_TOKEN_BEGIN = 25,
    TORVA_ATTR_TOKEN_END = 26,
    TORVA_ATTR_INCLUDE_NODE = 27,
    TORVA_ATTR_SUBOBJECT_COUNT = 31,
    TORVA_ATTR_UPLINK_MODEL_ID = 32,
    TORVA_ATTR_UPLINK_OBJECT_ID = 33,
    TORVA_ATTR_DOWNLINK_COUNT = 34,
    TORVA_ATTR_COUNT = 35
};

class CTorvaNode;

class CTorvaCompareSpec
{
public:
    CTorvaCompareSpec();
    CTorvaCompareSpec(const CTorvaCompareSpec& other) = default;
    CTorvaCompareSpec& operator=(const CTorvaCompareSpec& other) = default;
    virtual ~CTorvaCompareSpec();

    // Every operator "any", templates cleared.
    void Reset();
    // Stores the operator and the template value of an attribute; nothing for
    // an attribute outside 0..34 or for 28..30. Flags take value != 0; the
    // two counts size the template lists.
    CTorvaCompareSpec& SetCondition(int attribute, int op, int value);
    CTorvaCompareSpec& SetAny(int attribute) { return SetCondition(attribute, TORVA_CMP_ANY, 0); }
    CTorvaCompareSpec& SetEqual(int attribute, int value) { return SetCondition(attribute, TORVA_CMP_EQUAL, value); }
    CTorvaCompareSpec& SetNotEqual(int attribute, int value)
    {
        return SetCondition(attribute, TORVA_CMP_NOT_EQUAL, value);
    }
    CTorvaCompareSpec& SetGreater(int attribute, int value)
    {
        return SetCondition(attribute, TORVA_CMP_GREATER, value);
    }
    CTorvaCompareSpec& SetGreaterEqual(int attribute, int value)
    {
        return SetCondition(attribute, TORVA_CMP_GREATER_EQUAL, value);
    }
    CTorvaCompareSpec& SetLess(int attribute, int value) { return SetCondition(attribute, TORVA_CMP_LESS, value); }
    CTorvaCompareSpec& SetLessEqual(int attribute, int value)
    {
        return SetCondition(attribute, TORVA_CMP_LESS_EQUAL, value);
    }
    CTorvaCompareSpec& SetBitSet(int attribute, int bit) { return SetCondition(attribute, TORVA_CMP_BIT_SET, bit); }
    CTorvaCompareSpec& SetBitClear(int attribute, int bit) { return SetCondition(attribute, TORVA_CMP_BIT_CLEAR, bit); }
    CTorvaCompareSpec& SetNotNone(int attribute) { return SetCondition(attribute, TORVA_CMP_NOT_NONE, 0); }
    CTorvaCompareSpec& SetNone(int attribute) { return SetCondition(attribute, TORVA_CMP_NONE, 0); }
    CTorvaCompareSpec& SetIgnore(int attribute) { return SetCondition(attribute, TORVA_CMP_IGNORE, 0); }

    // The operator table on signed values.
    static bool Compare(int actual, int op, int templateValue) noexcept;
    // Attributes 0..15, in index order.
    bool MatchesElement(const CTorvaElement& element) const;
    // MatchesElement, then attributes 16..27 and 31..34.
    bool Matches(const CTorvaObject& object) const;
    // A linker-view node: MatchesElement, then the object id (16) and the
    // language index, model id, symbol id and value id (20..23).
    bool MatchesNode(const CTorvaNode& node) const;

    int GetOperator(int attribute) const
    {
        return attribute >= 0 && attribute < m_aiOperators.GetSize() ? m_aiOperators[attribute] : TORVA_CMP_ANY;
    }

private:
    static int ElementAttribute(const CTorvaElement& element, int attribute) noexcept;
    static int ObjectAttribute(const CTorvaObject& object, int attribute) noexcept;

    CStdArray<int> m_aiOperators;
    CTorvaElement m_templateElement;
    CTorvaObject m_templateObject;
    int m_nSubObjectCount = 0; // template sub-object count
    int m_nDownlinkCount = 0;  // template downlink count
};
