/*
 * Tests model objects, elements and nodes against a set of conditions, one operator and one
 * operand per attribute. SetCondition files the operator in m_aiOperators and the operand in a
 * template element, a template object or one of two count members; the Matches methods read the
 * same attribute from candidate and template and hand both to Compare. Conditions are joined by
 * "and", and the first that fails ends the test. After Reset the operators are TORVA_CMP_ANY, so a
 * spec without conditions matches everything. Matching changes nothing in the spec.
 */
#include "model/kernel/TorvaCompareSpec.h"

#include "model/kernel/TorvaLinkerView.h"

// Reset gives the operator array its size, which the matching loops rely on when they index it
// through a plain pointer.
CTorvaCompareSpec::CTorvaCompareSpec()
{
    Reset();
}

CTorvaCompareSpec::~CTorvaCompareSpec() = default;

void CTorvaCompareSpec::Reset()
{
    m_aiOperators.SetSize(TORVA_ATTR_COUNT);
    for (int& op : m_aiOperators)
        op = TORVA_CMP_ANY;
    m_templateElement.Clear();
    m_templateObject.Clear();
    m_nSubObjectCount = 0;
    m_nDownlinkCount = 0;
}

// An attribute holds one operator, so a second call for it replaces the first; a range such as
// "above 3 and below 9" needs two specs. Passing TORVA_CMP_ANY lifts a condition. The returned
// reference lets calls be chained, and an attribute outside the range is ignored without a sign to
// the caller.
CTorvaCompareSpec& CTorvaCompareSpec::SetCondition(int attribute, int op, int value)
{
    // Attributes 28 to 30 have no case below and would reach the default branch, where 28 - 7 + 11
    // gives bit 32, far from the error bits. Matches passes over the same three.
    if (attribute < 0 || attribute >= TORVA_ATTR_COUNT || (attribute >= 28 && attribute <= 30))
        return *this;
    m_aiOperators[attribute] = op;
    CTorvaElement& e = m_templateElement;
    CTorvaObject& o = m_templateObject;
    switch (attribute)
    {
    // Kind and sub-kind share one flags word with the other marks, so the old field is masked out
    // and the new value cut to its mask; otherwise the marks set by earlier conditions would be
    // damaged.
    case TORVA_ATTR_KIND:
        e.SetFlags((e.GetFlags() & ~CTorvaElement::KIND_MASK) | (value & CTorvaElement::KIND_MASK));
        break;
    case TORVA_ATTR_SUBKIND:
        e.SetFlags((e.GetFlags() & ~CTorvaElement::SUBKIND_MASK) |
                   ((value << CTorvaElement::SUBKIND_SHIFT) & CTorvaElement::SUBKIND_MASK));
        break;
    case TORVA_ATTR_DECLARATION:
        e.SetDeclaration(value != 0);
        break;
    case TORVA_ATTR_DEFAULT:
        e.SetDefault(value != 0);
        break;
    case TORVA_ATTR_SCOPE:
        e.SetScope(value != 0);
        break;
    case TORVA_ATTR_TYPEDEF:
        e.SetTypedef(value != 0);
        break;
    case TORVA_ATTR_UNUSED:
        e.SetUnused(value != 0);
        break;
    case TORVA_ATTR_OBJECT_ID:
        o.SetObjectId(value);
        break;
    case TORVA_ATTR_PARENT_ID:
        o.SetParentId(value);
        break;
    case TORVA_ATTR_EXTERNAL_ID:
        o.SetExternalId(value);
        break;
    case TORVA_ATTR_IDENTIFIER_ID:
        o.SetIdentifierId(value);
        break;
    case TORVA_ATTR_LANGUAGE_ID:
        o.SetLanguageId(value);
        break;
    case TORVA_ATTR_MODEL_ID:
        o.SetModelId(value);
        break;
    case TORVA_ATTR_SYMBOL_ID:
        o.SetSymbolId(value);
        break;
    case TORVA_ATTR_VALUE_ID:
        o.SetValueId(value);
        break;
    case TORVA_ATTR_USER_ID:
        o.SetUserId(value);
        break;
    case TORVA_ATTR_TOKEN_BEGIN:
        o.SetTokenBegin(value);
        break;
    case TORVA_ATTR_TOKEN_END:
        o.SetTokenEnd(value);
        break;
    case TORVA_ATTR_INCLUDE_NODE:
        o.SetIncludeTreeNode(value);
        break;
    case TORVA_ATTR_SUBOBJECT_COUNT:
        // Kept as a number rather than as a list of that size.
        m_nSubObjectCount = value < 0 ? 0 : value;
        break;
    // Model id and object id are two conditions on one link. Each case reads the other half back
    // from the template, so they can be set in either order.
    case TORVA_ATTR_UPLINK_MODEL_ID:
        o.SetUplink(CTorvaHyperLink(value, o.GetUplink().GetObjectId(), 0));
        break;
    case TORVA_ATTR_UPLINK_OBJECT_ID:
        o.SetUplink(CTorvaHyperLink(o.GetUplink().GetModelId(), value, 0));
        break;
    case TORVA_ATTR_DOWNLINK_COUNT:
        m_nDownlinkCount = value < 0 ? 0 : value;
        break;
    // Attribute 9, for instance, becomes bit 9 - 7 + 11 = 13. ElementAttribute uses the same sum
    // and must change together with this one.
    default:
        // Error bits 11..19 at attributes 7..15.
        e.SetErrorBit(attribute - TORVA_ATTR_FIRST_ERROR + TORVA_ERR_NO_SYMBOL, value != 0);
        break;
    }
    return *this;
}

bool CTorvaCompareSpec::Compare(int actual, int op, int templateValue) noexcept
{
    switch (op)
    {
    case TORVA_CMP_ANY:
    case TORVA_CMP_IGNORE:
        return true;
    case TORVA_CMP_EQUAL:
        return actual == templateValue;
    case TORVA_CMP_NOT_EQUAL:
        return actual != templateValue;
    case TORVA_CMP_GREATER:
        return actual > templateValue;
    case TORVA_CMP_GREATER_EQUAL:
        return actual >= templateValue;
    case TORVA_CMP_LESS:
        return actual < templateValue;
    case TORVA_CMP_LESS_EQUAL:
        return actual <= templateValue;
    // The operand is a bit number, not a mask: 3 tests the bit worth 8, which is set in 12. The "&
    // 31" keeps the shift within the word, so 35 also tests bit 3, and the unsigned casts make a
    // negative value count as its bit pattern.
    case TORVA_CMP_BIT_SET:
        return ((static_cast<unsigned int>(actual) >> (static_cast<unsigned int>(templateValue) & 31u)) & 1u) != 0;
    case TORVA_CMP_BIT_CLEAR:
        return ((static_cast<unsigned int>(actual) >> (static_cast<unsigned int>(templateValue) & 31u)) & 1u) == 0;
    // These two compare with -1, the mark for "no id", and leave the template value out of
    // account.
    case TORVA_CMP_NOT_NONE:
        return actual != -1;
    case TORVA_CMP_NONE:
        return actual == -1;
    // An unknown operator fails, so a condition set with one keeps the spec from matching at all.
    default:
        return false;
    }
}

// Serves candidate and template alike, which brings both to the same form: a mark is 1 or 0 here,
// so a condition given the value 5 for a mark still equals a mark that is set.
int CTorvaCompareSpec::ElementAttribute(const CTorvaElement& element, int attribute) noexcept
{
    switch (attribute)
    {
    case TORVA_ATTR_KIND:
        return element.GetKind();
    case TORVA_ATTR_SUBKIND:
        return element.GetSubKind();
    case TORVA_ATTR_DECLARATION:
        return element.IsDeclaration() ? 1 : 0;
    case TORVA_ATTR_DEFAULT:
        return element.IsDefault() ? 1 : 0;
    case TORVA_ATTR_SCOPE:
        return element.IsScope() ? 1 : 0;
    case TORVA_ATTR_TYPEDEF:
        return element.IsTypedef() ? 1 : 0;
    case TORVA_ATTR_UNUSED:
        return element.IsUnused() ? 1 : 0;
    default:
        return element.TestBit(attribute - TORVA_ATTR_FIRST_ERROR + TORVA_ERR_NO_SYMBOL) ? 1 : 0;
    }
}

int CTorvaCompareSpec::ObjectAttribute(const CTorvaObject& object, int attribute) noexcept
{
    switch (attribute)
    {
    case TORVA_ATTR_OBJECT_ID:
        return object.GetObjectId();
    case TORVA_ATTR_PARENT_ID:
        return object.GetParentId();
    case TORVA_ATTR_EXTERNAL_ID:
        return object.GetExternalId();
    case TORVA_ATTR_IDENTIFIER_ID:
        return object.GetIdentifierId();
    case TORVA_ATTR_LANGUAGE_ID:
        return object.GetLanguageId();
    case TORVA_ATTR_MODEL_ID:
        return object.GetModelId();
    case TORVA_ATTR_SYMBOL_ID:
        return object.GetSymbolId();
    case TORVA_ATTR_VALUE_ID:
        return object.GetValueId();
    case TORVA_ATTR_USER_ID:
        return object.GetUserId();
    case TORVA_ATTR_TOKEN_BEGIN:
        return object.GetTokenBegin();
    case TORVA_ATTR_TOKEN_END:
        return object.GetTokenEnd();
    case TORVA_ATTR_INCLUDE_NODE:
        return object.GetIncludeTreeNode();
    case TORVA_ATTR_SUBOBJECT_COUNT:
        return object.GetSubObjectCount();
    case TORVA_ATTR_UPLINK_MODEL_ID:
        return object.GetUplink().GetModelId();
    case TORVA_ATTR_UPLINK_OBJECT_ID:
        return object.GetUplink().GetObjectId();
    case TORVA_ATTR_DOWNLINK_COUNT:
        return object.GetDownlinkCount();
    default:
        return 0;
    }
}

// Covers the attributes numbered below TORVA_ATTR_OBJECT_ID, which objects and nodes have in
// common; Matches and MatchesNode both begin with it.
bool CTorvaCompareSpec::MatchesElement(const CTorvaElement& element) const
{
    const int* ops = m_aiOperators.GetData();
    for (int a = 0; a < TORVA_ATTR_OBJECT_ID; ++a)
    {
        if (ops[a] == TORVA_CMP_ANY)
            continue;
        if (!Compare(ElementAttribute(element, a), ops[a], ElementAttribute(m_templateElement, a)))
            return false;
    }
    return true;
}

bool CTorvaCompareSpec::Matches(const CTorvaObject& object) const
{
    if (!MatchesElement(object))
        return false;
    const int* ops = m_aiOperators.GetData();
    for (int a = TORVA_ATTR_OBJECT_ID; a < TORVA_ATTR_COUNT; ++a)
    {
        if (ops[a] == TORVA_CMP_ANY || (a >= 28 && a <= 30))
            continue;
        // The two counts come from their own members because the template object's lists stay
        // empty and would report 0 whatever SetCondition was given.
        int templateValue;
        if (a == TORVA_ATTR_SUBOBJECT_COUNT)
            templateValue = m_nSubObjectCount;
        else if (a == TORVA_ATTR_DOWNLINK_COUNT)
            templateValue = m_nDownlinkCount;
        else
            templateValue = ObjectAttribute(m_templateObject, a);
        if (!Compare(ObjectAttribute(object, a), ops[a], templateValue))
            return false;
    }
    return true;
}

// A node carries five of the object attributes, and just these are tested. Conditions on others,
// such as the parent id or the sub-object count, have no effect here, so a node can match where
// Matches would refuse its object.
bool CTorvaCompareSpec::MatchesNode(const CTorvaNode& node) const
{
    if (!MatchesElement(node))
        return false;
    const int* ops = m_aiOperators.GetData();
    const struct
    {
        int attribute;
        int actual;
    } fields[] = {{TORVA_ATTR_OBJECT_ID, node.idObj},
                  {TORVA_ATTR_LANGUAGE_ID, node.idLang},
                  {TORVA_ATTR_MODEL_ID, node.idMod},
                  {TORVA_ATTR_SYMBOL_ID, node.idSym},
                  {TORVA_ATTR_VALUE_ID, node.idVal}};
    for (const auto& f : fields)
    {
        if (ops[f.attribute] != TORVA_CMP_ANY &&
            !Compare(f.actual, ops[f.attribute], ObjectAttribute(m_templateObject, f.attribute)))
            return false;
    }
    return true;
}
