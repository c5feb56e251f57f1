// CTorvaModel: building a model from the parse tree of its source.
//
// The grammar's actions label every parse-tree node with the model notation:
// a symbol text ("name" or "name::sub") with marks that say what object the
// node becomes. A label that contains "&" is a reference (so "x&=" is a
// value reference, not a value), else one with "=" a value, else one with
// "+" a connection, else a definition:
//
//   definition  [#]name[:][?]   # declaration, : scope, ? default
//   connection  name+
//   reference   name& name&^ name&< name&> name&[] name&... name&$ name&=
//   value       name= name=!    =! identifier
//
// Labels in angle brackets are option nodes of the grammar (case
// sensitivity, language, symbol pairs), not objects. Malformed labels never
// stop the build: they give objects with error bits that the consistency
// check reports.
#include "model/kernel/TorvaModel.h"

#include "model/kernel/TorvaLinker.h"
#include "parser/RumaParseTree.h"

#include <vector>

namespace {

// Characters that may not remain in a symbol text once its marks are gone.
const char* const MARK_CHARACTERS = "#?:$+&[]^<>.=!";

} // namespace

// ---- the build ------------------------------------------------------------------------------

void CTorvaModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                   bool bLink)
{
    // The path may be this model's own text, which Clear empties.
    const CStdString path(sourcePath);
    Clear();
    InternSymbolNames();
    InternValueNames();
    m_valueTable.Reserve(tree.GetCount() / 2);
    m_idLanguage = languageIndex;
    m_strSourcePath = path.IsEmpty() ? tree.tokens.strName : path;
    m_tokenStream = tree.tokens;
    m_apObjects.SetSize(0, tree.GetCount() > 0 ? tree.GetCount() : -1);
    BuildFromParseTree(tree, -1, -1);
    m_valueTable.FreeExtra();
    AssignIdentifiers();
    if (m_idRoot != -1 && bLink)
    {
        CTorvaLinker linker;
        linker.LinkModel(*this);
    }
}

void CTorvaModel::BuildFromParseTree(const CRumaParseTree& tree, int parent, int node)
{
    if (node == -1)
        node = tree.GetRoot();
    // Pre-order with an explicit stack: (parent object, node) pairs; a node's
    // next sibling waits below its subtree, so object ids follow the
    // document order of the nodes.
    std::vector<std::pair<int, int>> stack{{parent, node}};
    long long budget = 2LL * tree.GetSlotCount() + 2;
    while (!stack.empty() && --budget >= 0)
    {
        const auto [idParent, n] = stack.back();
        stack.pop_back();
        if (!tree.IsNode(n))
            continue;
        stack.emplace_back(idParent, tree.NextSibling(n));
        if (!HandleSpecNode(tree, n))
            continue;
        const int id = AllocateObject(idParent, -1);
        if (id == -1)
            continue;   // a second top-level node: the model has its root
        if (InitObjectFromNode(tree, id, n) && tree.FirstChild(n) != -1)
            stack.emplace_back(id, tree.FirstChild(n));
    }
}

bool CTorvaModel::InitObjectFromNode(const CRumaParseTree& tree, int object, int node)
{
    ApplyNodeNotation(tree, node, object);
    CTorvaObject& o = GetObject(object);
    // Values, normal and indirect references take their text from below, so
    // their range is that of the first sub-node when there is one.
    int first = -1;
    int last = -1;
    const int child = tree.FirstChild(node);
    if ((o.IsValue() || o.IsNormalReference() || o.IsIndirectReference()) && child != -1)
        tree.GetTokenRange(child, first, last);
    else
        tree.GetTokenRange(node, first, last);
    o.SetTokenRange(first, last);
    // The sub-nodes of an object that carries a value are its text.
    return !o.CanHaveValue() || o.IsDeclaration() || o.IsConnection();
}

void CTorvaModel::ApplyNodeNotation(const CRumaParseTree& tree, int node, int object)
{
    ApplyNotation(object, tree.GetNodeName(node), tree.GetLeafText(node), GetNodeContentType(tree, node));
    ApplyBuiltInValue(object);
}

int CTorvaModel::GetNodeContentType(const CRumaParseTree& tree, int node)
{
    const int child = tree.FirstChild(node);
    if (!tree.IsNode(node) || child == -1)
        return 0;
    if (tree.FirstChild(child) == -1 && tree.NextSibling(child) == -1)
        return 1;
    int current = node;
    for (int steps = tree.GetSlotCount(); steps > 0; --steps)
    {
        const int x = tree.FirstChild(current);
        if (x == -1)
            return 2;
        if (tree.NextSibling(x) != -1)
            return 3;
        current = x;
    }
    return 2;
}

// ---- notation ---------------------------------------------------------------------------------

void CTorvaModel::ApplyNotation(int object, const CStdString& label, const CStdString& leafText, int contentType)
{
    if (label.FindChar('&') != -1)
        ParseReferenceNotation(object, label, leafText, contentType);
    else if (label.FindChar('=') != -1)
        ParseValueNotation(object, label, leafText, contentType);
    else if (label.FindChar('+') != -1)
        ParseConnectionNotation(object, label);
    else
        ParseDefinitionNotation(object, label);
}

void CTorvaModel::ParseDefinitionNotation(int object, const CStdString& label)
{
    CTorvaObject& o = GetObject(object);
    o.SetKind(TORVA_KIND_DEFINITION);
    o.SetSubKind(TORVA_SUB_DEFINITION);
    CStdString text(label);
    if (text.StartsWith("#", true))
    {
        o.SetDeclaration(true);
        text.DeleteLeft(1);
    }
    if (text.EndsWith("?", true))
    {
        o.SetDefault(true);
        text.DeleteRight(1);
    }
    if (text.EndsWith(":", true))
    {
        o.SetScope(true);
        text.DeleteRight(1);
    }
    SetSymbolFromText(object, text);
}

void CTorvaModel::ParseConnectionNotation(int object, const CStdString& label)
{
    CTorvaObject& o = GetObject(object);
    o.SetKind(TORVA_KIND_CONNECTION);
    o.SetSubKind(TORVA_SUB_CONNECTION);
    CStdString text(label);
    if (text.EndsWith("+", true))
        text.DeleteRight(1);
    SetSymbolFromText(object, text);
}

void CTorvaModel::ParseReferenceNotation(int object, const CStdString& label, const CStdString& leafText,
                                         int contentType)
{
    static const struct
    {
        const char* suffix;
        int subKind;
    } marks[] = {{"&", TORVA_SUB_REFERENCE},       {"&[]", TORVA_SUB_ARRAY},    {"&^", TORVA_SUB_INDIRECT},
                 {"&<", TORVA_SUB_RIGHT_IN_LEFT},  {"&>", TORVA_SUB_LEFT_IN_RIGHT}, {"&...", TORVA_SUB_MULTIPLE},
                 {"&$", TORVA_SUB_TYPE},           {"&=", TORVA_SUB_VALUE_REFERENCE}};
    CTorvaObject& o = GetObject(object);
    o.SetKind(TORVA_KIND_REFERENCE);
    o.SetSubKind(TORVA_SUB_REFERENCE);
    CStdString text(label);
    for (const auto& m : marks)
    {
        if (text.EndsWith(m.suffix, true))
        {
            o.SetSubKind(m.subKind);
            text.DeleteRight(static_cast<int>(std::char_traits<char>::length(m.suffix)));
            break;
        }
    }
    SetSymbolFromText(object, text);
    switch (contentType)
    {
    case 0:
        SetValueText(object, "<empty>");
        GetObject(object).SetErrorBit(TORVA_ERR_REF_EMPTY, true);
        break;
    case 1:
    case 2:
        SetValueText(object, leafText);
        break;
    default:
        if (GetObject(object).GetSubKind() == TORVA_SUB_REFERENCE)
        {
            SetValueText(object, "<compound>");
            GetObject(object).SetErrorBit(TORVA_ERR_REF_COMPOUND, true);
        }
        break;
    }
}

void CTorvaModel::ParseValueNotation(int object, const CStdString& label, const CStdString& leafText,
                                     int contentType)
{
    CTorvaObject& o = GetObject(object);
    o.SetKind(TORVA_KIND_VALUE);
    o.SetSubKind(TORVA_SUB_VALUE);
    CStdString text(label);
    if (text.EndsWith("=", true))
    {
        text.DeleteRight(1);
    }
    else if (text.EndsWith("=!", true))
    {
        text.DeleteRight(2);
        o.SetSubKind(TORVA_SUB_IDENTIFIER);
    }
    SetSymbolFromText(object, text);
    switch (contentType)
    {
    case 0:
        SetValueText(object, "<empty>");
        GetObject(object).SetErrorBit(TORVA_ERR_VAL_EMPTY, true);
        break;
    case 1:
    case 2:
        SetValueText(object, leafText);
        break;
    default:
        SetValueText(object, "<compound>");
        GetObject(object).SetErrorBit(TORVA_ERR_VAL_EMPTY, true);
        GetObject(object).SetErrorBit(TORVA_ERR_VAL_COMPOUND, true);
        break;
    }
}

void CTorvaModel::SetSymbolFromText(int object, const CStdString& text)
{
    CTorvaObject& o = GetObject(object);
    if (text.IsEmpty())
    {
        o.SetErrorBit(TORVA_ERR_NO_SYMBOL, true);
        return;
    }
    CStdString name;
    CStdString subname;
    CTorvaSymbolTable::SplitSymbolText(text, name, subname);
    if (name.IsEmpty() && subname.IsEmpty())
    {
        // "::" alone names nothing: no empty symbol goes into the table.
        o.SetErrorBit(TORVA_ERR_NO_SYMBOL, true);
        return;
    }
    m_symbolTable.SetObjectSymbol(o, m_symbolTable.FindOrAddSymbol(name, subname));
    if (name.FindOneOf(MARK_CHARACTERS) != -1 || subname.FindOneOf(MARK_CHARACTERS) != -1)
        o.SetErrorBit(TORVA_ERR_INVALID_SYMBOL, true);
}

// ---- option nodes -------------------------------------------------------------------------------

CStdString CTorvaModel::StripAngleBrackets(const CStdString& text)
{
    CStdString result(text);
    if (result.StartsWith("<", true))
        result.DeleteLeft(1);
    if (result.EndsWith(">", true))
        result.DeleteRight(1);
    return result;
}

bool CTorvaModel::ReadSpecPair(const CRumaParseTree& tree, int node, CStdString& name, CStdString& value)
{
    name.Empty();
    value.Empty();
    if (!tree.IsNode(node))
        return false;
    const int first = tree.FirstChild(node);
    if (first == -1)
        return false;
    name = StripAngleBrackets(tree.GetNodeName(first));
    const int second = tree.NextSibling(first);
    if (second == -1)
        return false;
    value = StripAngleBrackets(tree.GetNodeName(second));
    return true;
}

void CTorvaModel::ReadSpecOptions(const CRumaParseTree& tree, int node, bool bSingle)
{
    // A group's options are read before the group's following siblings;
    // iterative so that deeply nested groups cannot exhaust the stack.
    std::vector<std::pair<int, bool>> stack{{node, bSingle}};
    long long budget = 2LL * tree.GetSlotCount() + 2;
    while (!stack.empty() && --budget >= 0)
    {
        const auto [n, single] = stack.back();
        stack.pop_back();
        if (!tree.IsNode(n))
            continue;
        if (!single)
            stack.emplace_back(tree.NextSibling(n), false);
        const CStdString name = StripAngleBrackets(tree.GetNodeName(n));
        if (name == "case-sensitive")
        {
            const CStdString flag = StripAngleBrackets(tree.GetLeafText(n));
            if (flag == "false")
                m_metaInfo.bCaseSensitive = false;
            else if (flag == "true")
                m_metaInfo.bCaseSensitive = true;
        }
        else if (name == "language")
        {
            m_metaInfo.strLanguage = StripAngleBrackets(tree.GetLeafText(n));
        }
        else if (name == "def-ref" || name == "sym-alias")
        {
            CStdString key;
            CStdString value;
            if (ReadSpecPair(tree, n, key, value))
            {
                CStdPropValueTable& table = name == "def-ref" ? m_metaInfo.defRefPairs : m_metaInfo.otherPairs;
                table.SetValue(key, value);
            }
        }
        else
        {
            // Any other name is a group of options.
            stack.emplace_back(tree.FirstChild(n), false);
        }
    }
}

bool CTorvaModel::HandleSpecNode(const CRumaParseTree& tree, int node)
{
    if (!IsBuiltInValueText(tree.GetNodeName(node)))
        return true;
    ReadSpecOptions(tree, node, true);
    return false;
}

// ---- built-in values ------------------------------------------------------------------------------

void CTorvaModel::ApplyBuiltInValue(int object)
{
    if (!IsValidObjectId(object))
        return;
    CTorvaObject& o = *m_apObjects[object];
    if (!o.IsValue())
        return;
    const CStdString text = GetValueText(object);
    if (!IsBuiltInValueText(text))
        return;
    const CStdString name = text.Mid(1, text.GetLength() - 2);
    if (name == "empty")
    {
        o.SetErrorBit(TORVA_ERR_VAL_EMPTY, true);
        m_valueTable.RemoveObjectValue(o);
        return;
    }
    // The token stream's name when it has one; the parser leaves it empty,
    // so a model built from a parsed file takes its own source path.
    CStdPath path(m_tokenStream.strName.IsEmpty() ? m_strSourcePath : m_tokenStream.strName);
    CStdString value;
    if (name == "file-dir")
        value = path.GetDirPart();
    else if (name == "file-drive")
        value = path.GetDrive();
    else if (name == "file-ext")
        value = path.GetExtension(false);
    else if (name == "file-name")
        value = path.GetTitle();
    else if (name == "file-name-ext")
        value = path.GetFileName();
    else if (name == "file-path")
        value = path.GetPath();
    else if (name == "file-size")
        value.Format("%d", static_cast<int>(path.GetFileLength()));
    else
        return;     // not a built-in name: the text stays
    if (value.IsEmpty())
        return;
    if (!m_bCaseSensitive)
    {
        if (m_bLowerCase)
            value.MakeLower();
        else
            value.MakeUpper();
    }
    const int id = m_valueTable.FindOrAddValue(value);
    m_valueTable.SetObjectValue(o, id);
    if (o.IsIdentifierValue() && IsValidObjectId(o.GetParentId()))
    {
        CTorvaObject& parent = *m_apObjects[o.GetParentId()];
        if (parent.IsDeclaration() || parent.IsConnection())
            m_valueTable.SetObjectValue(parent, id);
    }
}

// ---- identifiers and token ranges -------------------------------------------------------------------

void CTorvaModel::AssignIdentifiers()
{
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_KIND, TORVA_KIND_VALUE).SetEqual(TORVA_ATTR_SUBKIND, TORVA_SUB_IDENTIFIER);
    CIntArray identifiers;
    FindMatchingSlots(pattern, identifiers, true);
    for (int id : identifiers)
    {
        CTorvaObject& value = *m_apObjects[id];
        const int idParent = value.GetParentId();
        if (!IsValidObjectId(idParent))
        {
            value.SetErrorBit(TORVA_ERR_INVALID_ID_VAL, true);
            continue;
        }
        CTorvaObject& parent = *m_apObjects[idParent];
        if (parent.IsDeclaration() || parent.IsConnection())
        {
            if (parent.GetIdentifierId() == -1)
                parent.SetIdentifierId(id);
            else if (parent.GetIdentifierId() != id)
                parent.SetErrorBit(TORVA_ERR_MULTIPLE_ID_VAL, true);
        }
        else
        {
            value.SetErrorBit(TORVA_ERR_INVALID_ID_VAL, true);
        }
    }
    for (CTorvaObject* p : m_apObjects)
    {
        if (p == nullptr || !p->IsUsed())
            continue;
        if (p->IsDeclaration() || p->IsConnection())
            p->SetErrorBit(TORVA_ERR_NO_ID_VAL, p->GetIdentifierId() == -1);
        if (p->IsNormalReference() || p->IsIndirectReference() || p->IsValue())
            p->SetErrorBit(TORVA_ERR_VAL_EMPTY, p->GetValueId() == -1);
        p->SetErrorBit(TORVA_ERR_NO_SYMBOL, p->GetSymbolId() == -1);
    }
}

int CTorvaModel::CompleteTokenRanges(int object)
{
    const int start = object == -1 ? m_idRoot : object;
    if (!IsValidObjectId(start))
        return 0;
    WalkSubtree(start, TORVA_ORDER_POST, [this](int id, int) {
        if (!IsValidObjectId(id))
            return true;
        CTorvaObject& o = *m_apObjects[id];
        if (o.GetSubObjectCount() == 0)
            return true;
        // The smallest first and the largest last token of the object and
        // its sub-objects; -1 counts as no token.
        int begin = o.GetTokenBegin();
        int end = o.GetTokenEnd();
        for (int sub : o.GetSubObjects())
        {
            const CTorvaObject& s = GetObjectConst(sub);
            if (s.GetTokenBegin() != -1 && (begin == -1 || s.GetTokenBegin() < begin))
                begin = s.GetTokenBegin();
            if (s.GetTokenEnd() != -1 && (end == -1 || s.GetTokenEnd() > end))
                end = s.GetTokenEnd();
        }
        if (o.GetTokenBegin() != -1 && o.GetTokenEnd() != -1)
            return true;
        if (begin == -1 || end == -1 || end < begin)
            o.SetTokenRange(-1, -1);
        else
            o.SetTokenRange(begin, end);
        return true;
    });
    return GetObjectConst(start).GetSubObjectCount();
}
