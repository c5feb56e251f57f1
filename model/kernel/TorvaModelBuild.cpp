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

#include <algorithm>
#include <vector>

namespace {

// Characters that may not remain in a symbol text once its marks are gone.
const char* const MARK_CHARACTERS = "#?:$+&[]^<>.=!";

// What a label says, marks taken off: the form of object (which is its
// kind), its sub-kind, the definition flags and the symbol text.
enum ELabelForm
{
    LABEL_DEFINITION = TORVA_KIND_DEFINITION,
    LABEL_CONNECTION = TORVA_KIND_CONNECTION,
    LABEL_REFERENCE = TORVA_KIND_REFERENCE,
    LABEL_VALUE = TORVA_KIND_VALUE
};

struct SLabelForm
{
    ELabelForm form = LABEL_DEFINITION;
    int subKind = TORVA_SUB_DEFINITION; // the form's own, or the one a reference or value mark sets
    bool bDeclaration = false;
    bool bDefault = false;
    bool bScope = false;
    CStdString text; // the symbol text
};

// "&" reference, else "=" value, else "+" connection, else definition.
ELabelForm ClassifyLabel(const CStdString& label)
{
    if (label.FindChar('&') != -1)
        return LABEL_REFERENCE;
    if (label.FindChar('=') != -1)
        return LABEL_VALUE;
    if (label.FindChar('+') != -1)
        return LABEL_CONNECTION;
    return LABEL_DEFINITION;
}

// The label read as the form: its marks taken off the text.
SLabelForm DescribeLabel(const CStdString& label, ELabelForm form)
{
    // The sub-kind of each form when no mark says otherwise, by kind.
    static const int formSubKinds[] = {TORVA_SUB_DEFINITION, TORVA_SUB_CONNECTION, TORVA_SUB_REFERENCE,
                                       TORVA_SUB_VALUE};
    SLabelForm f;
    f.form = form;
    f.subKind = formSubKinds[form];
    f.text = label;
    CStdString& text = f.text;
    if (form == LABEL_REFERENCE)
    {
        static const struct
        {
            const char* suffix;
            int subKind;
        } marks[] = {{"&", TORVA_SUB_REFERENCE},      {"&[]", TORVA_SUB_ARRAY},         {"&^", TORVA_SUB_INDIRECT},
                     {"&<", TORVA_SUB_RIGHT_IN_LEFT}, {"&>", TORVA_SUB_LEFT_IN_RIGHT},  {"&...", TORVA_SUB_MULTIPLE},
                     {"&$", TORVA_SUB_TYPE},          {"&=", TORVA_SUB_VALUE_REFERENCE}};
        for (const auto& m : marks)
        {
            if (text.EndsWith(m.suffix, true))
            {
                f.subKind = m.subKind;
                text.DeleteRight(static_cast<int>(std::char_traits<char>::length(m.suffix)));
                break;
            }
        }
    }
    else if (form == LABEL_VALUE)
    {
        if (text.EndsWith("=", true))
        {
            text.DeleteRight(1);
        }
        else if (text.EndsWith("=!", true))
        {
            text.DeleteRight(2);
            f.subKind = TORVA_SUB_IDENTIFIER;
        }
    }
    else if (form == LABEL_CONNECTION)
    {
        if (text.EndsWith("+", true))
            text.DeleteRight(1);
    }
    else
    {
        if (text.StartsWith("#", true))
        {
            f.bDeclaration = true;
            text.DeleteLeft(1);
        }
        if (text.EndsWith("?", true))
        {
            f.bDefault = true;
            text.DeleteRight(1);
        }
        if (text.EndsWith(":", true))
        {
            f.bScope = true;
            text.DeleteRight(1);
        }
    }
    return f;
}

// Kind, sub-kind and flags of the form on a new object (not its symbol).
void ApplyLabelForm(CTorvaObject& o, const SLabelForm& f)
{
    o.SetKind(f.form);
    o.SetSubKind(f.subKind);
    if (f.bDeclaration)
        o.SetDeclaration(true);
    if (f.bDefault)
        o.SetDefault(true);
    if (f.bScope)
        o.SetScope(true);
}

// Splits at the first "::" and interns; the outcome goes into the label.
struct SSymbolOutcome
{
    bool bNoSymbol = false;
    bool bInvalidSymbol = false;
    int symbol = -1;
};

void ResolveSymbolText(CTorvaSymbolTable& table, const CStdString& text, SSymbolOutcome& label)
{
    label.bNoSymbol = false;
    label.bInvalidSymbol = false;
    label.symbol = -1;
    if (text.IsEmpty())
    {
        label.bNoSymbol = true;
        return;
    }
    CStdString name;
    CStdString subname;
    CTorvaSymbolTable::SplitSymbolText(text, name, subname);
    if (name.IsEmpty() && subname.IsEmpty())
    {
        // "::" alone names nothing: no empty symbol goes into the table.
        label.bNoSymbol = true;
        return;
    }
    label.symbol = table.FindOrAddSymbol(name, subname);
    label.bInvalidSymbol = name.FindOneOf(MARK_CHARACTERS) != -1 || subname.FindOneOf(MARK_CHARACTERS) != -1;
}

void ApplySymbol(CTorvaSymbolTable& table, CTorvaObject& o, const SSymbolOutcome& label)
{
    if (label.bNoSymbol)
    {
        o.SetErrorBit(TORVA_ERR_NO_SYMBOL, true);
        return;
    }
    table.SetObjectSymbol(o, label.symbol);
    if (label.bInvalidSymbol)
        o.SetErrorBit(TORVA_ERR_INVALID_SYMBOL, true);
}

// A read label applied to a new object: kind, flags, symbol and, for
// references and values, the text of the content.
void ApplyLabelText(CTorvaModel& model, int object, const SLabelForm& form, const SSymbolOutcome& symbol,
                    const CStdString& leafText, int contentType)
{
    CTorvaObject& o = model.GetObject(object);
    ApplyLabelForm(o, form);
    ApplySymbol(model.GetSymbolTable(), o, symbol);
    if (form.form == LABEL_REFERENCE || form.form == LABEL_VALUE)
        model.ApplyContent(object, form.form == LABEL_REFERENCE, contentType, leafText);
}

// The label read as the form, its symbol text interned, and applied.
void ApplyLabelAs(CTorvaModel& model, int object, const CStdString& label, ELabelForm formOfLabel,
                  const CStdString& leafText, int contentType)
{
    const SLabelForm form = DescribeLabel(label, formOfLabel);
    SSymbolOutcome symbol;
    ResolveSymbolText(model.GetSymbolTable(), form.text, symbol);
    ApplyLabelText(model, object, form, symbol, leafText, contentType);
}

} // namespace

// A node label once read: its form and the outcome of its symbol text.
// Labels repeat through a tree, so the build reads each name of the tree's
// name table once; a node without one (a token's text) gets a fresh label.
struct CTorvaModel::SNodeLabel
{
    bool bRead = false;         // bOption known
    bool bOption = false;       // an option node: no object
    bool bDescribed = false;    // form and symbol known
    SLabelForm form;
    SSymbolOutcome symbol;
};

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
    // The labels of named nodes, read on first use. The name table is the
    // whole grammar's, of which one source uses a few: a slot per name
    // index, and a label only for the names that occur.
    const int nNames = tree.astrNodeNames->GetSize();
    std::vector<int> labelOfName(static_cast<size_t>(nNames), -1);
    std::vector<SNodeLabel> labels;
    labels.reserve(static_cast<size_t>(std::min(nNames, 256)));
    SNodeLabel unnamedLabel;
    CStdString unnamedText;
    // Pre-order with an explicit stack: (parent object, node, level of the
    // node's object) entries; a node's next sibling waits below its subtree,
    // so object ids follow the document order of the nodes.
    struct SPending
    {
        int idParent;
        int node;
        int level;
    };
    int parentLevel = 0;
    for (int p = parent; p != -1 && parentLevel <= MAX_DEPTH; p = GetParent(p))
        ++parentLevel;
    std::vector<SPending> stack{{parent, node, parentLevel + 1}};
    long long budget = 2LL * tree.GetSlotCount() + 2;
    while (!stack.empty() && --budget >= 0)
    {
        const auto [idParent, n, level] = stack.back();
        stack.pop_back();
        if (!tree.IsNode(n))
            continue;
        stack.push_back({idParent, tree.NextSibling(n), level});
        const int iName = tree.ItemAt(n).iName;
        const bool bNamed = iName >= 0 && iName < nNames;
        if (bNamed && labelOfName[static_cast<size_t>(iName)] == -1)
        {
            labelOfName[static_cast<size_t>(iName)] = static_cast<int>(labels.size());
            labels.emplace_back();
        }
        SNodeLabel& label = bNamed ? labels[static_cast<size_t>(labelOfName[static_cast<size_t>(iName)])]
                                   : (unnamedLabel = SNodeLabel());
        const CStdString& text = bNamed ? tree.astrNodeNames.Get()[iName] : (unnamedText = tree.GetNodeName(n));
        if (!label.bRead)
        {
            label.bRead = true;
            label.bOption = IsBuiltInValueText(text);
        }
        if (label.bOption)
        {
            ReadSpecOptions(tree, n, true);
            continue;
        }
        const int id = AllocateObject(idParent, -1);
        if (id == -1)
            continue; // a second top-level node: the model has its root
        if (!InitObjectFromLabel(tree, id, n, text, label) || tree.FirstChild(n) == -1)
            continue;
        if (level < MAX_DEPTH)
            stack.push_back({id, tree.FirstChild(n), level + 1});
        else if (m_idTooDeep == -1)
            m_idTooDeep = id;
    }
}

bool CTorvaModel::InitObjectFromLabel(const CRumaParseTree& tree, int object, int node, const CStdString& name,
                                      SNodeLabel& label)
{
    if (!label.bDescribed)
    {
        label.bDescribed = true;
        label.form = DescribeLabel(name, ClassifyLabel(name));
        ResolveSymbolText(m_symbolTable, label.form.text, label.symbol);
    }
    // Only references and values read their content; the leaf text only
    // when the content is one.
    int contentType = -1;
    CStdString leafText;
    if (label.form.form == LABEL_REFERENCE || label.form.form == LABEL_VALUE)
    {
        contentType = GetNodeContentType(tree, node);
        if (contentType == 1 || contentType == 2)
            leafText = tree.GetLeafText(node);
    }
    ApplyLabelText(*this, object, label.form, label.symbol, leafText, contentType);
    ApplyBuiltInValue(object);
    return SetObjectTokenRange(tree, object, node);
}

bool CTorvaModel::InitObjectFromNode(const CRumaParseTree& tree, int object, int node)
{
    SNodeLabel label;
    return InitObjectFromLabel(tree, object, node, tree.GetNodeName(node), label);
}

bool CTorvaModel::SetObjectTokenRange(const CRumaParseTree& tree, int object, int node)
{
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

void CTorvaModel::ApplyNotation(int object, const CStdString& label, const CStdString& leafText, int contentType)
{
    ApplyLabelAs(*this, object, label, ClassifyLabel(label), leafText, contentType);
}

// ---- notation ---------------------------------------------------------------------------------

void CTorvaModel::ParseDefinitionNotation(int object, const CStdString& label)
{
    ApplyLabelAs(*this, object, label, LABEL_DEFINITION, CStdString(), -1);
}

void CTorvaModel::ParseConnectionNotation(int object, const CStdString& label)
{
    ApplyLabelAs(*this, object, label, LABEL_CONNECTION, CStdString(), -1);
}

void CTorvaModel::ParseReferenceNotation(int object, const CStdString& label, const CStdString& leafText,
                                         int contentType)
{
    ApplyLabelAs(*this, object, label, LABEL_REFERENCE, leafText, contentType);
}

void CTorvaModel::ParseValueNotation(int object, const CStdString& label, const CStdString& leafText, int contentType)
{
    ApplyLabelAs(*this, object, label, LABEL_VALUE, leafText, contentType);
}

void CTorvaModel::ApplyContent(int object, bool bReference, int contentType, const CStdString& leafText)
{
    switch (contentType)
    {
    case 0:
        SetValueText(object, "<empty>");
        GetObject(object).SetErrorBit(bReference ? TORVA_ERR_REF_EMPTY : TORVA_ERR_VAL_EMPTY, true);
        break;
    case 1:
    case 2:
        SetValueText(object, leafText);
        break;
    default:
        if (!bReference)
        {
            SetValueText(object, "<compound>");
            GetObject(object).SetErrorBit(TORVA_ERR_VAL_EMPTY, true);
            GetObject(object).SetErrorBit(TORVA_ERR_VAL_COMPOUND, true);
        }
        else if (GetObject(object).GetSubKind() == TORVA_SUB_REFERENCE)
        {
            SetValueText(object, "<compound>");
            GetObject(object).SetErrorBit(TORVA_ERR_REF_COMPOUND, true);
        }
        break;
    }
}

void CTorvaModel::SetSymbolFromText(int object, const CStdString& text)
{
    SSymbolOutcome label;
    ResolveSymbolText(m_symbolTable, text, label);
    ApplySymbol(m_symbolTable, GetObject(object), label);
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
        return; // not a built-in name: the text stays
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
    // The identifier values, every slot in id order.
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        CTorvaObject& value = *m_apObjects.GetData()[id];
        if (value.GetKind() != TORVA_KIND_VALUE || value.GetSubKind() != TORVA_SUB_IDENTIFIER)
            continue;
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
