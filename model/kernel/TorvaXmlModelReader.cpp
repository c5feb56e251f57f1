// CTorvaXmlModelReader: XML model files into models.
#include "model/kernel/TorvaXmlModelReader.h"

#include "base/StdPathBelow.h"
#include "base/StdTextFile.h"
#include "base/StdXmlParser.h"
#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A decimal attribute; false when absent or not a number.
bool ReadNumber(const CStdXmlNode& node, const char* name, int& value)
{
    // On false the caller's value is left untouched. Parsing stops at the first character that is
    // not a digit, so "12px" reads as 12.
    if (node.FindAttribute(name) < 0)
        return false;
    const CStdString text = node.GetAttribute(name);
    char* end = nullptr;
    const long v = std::strtol(text.GetString(), &end, 10);
    if (end == text.GetString())
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

CTorvaXmlModelReader::CTorvaXmlModelReader(const CRumaTokenDefTree& definitions, int languageIndex)
    : m_iLanguage(languageIndex)
{
    m_tokenizer.SetDefinitions(definitions, false);
}

CTorvaXmlModelReader::CTorvaXmlModelReader(const CTorvaXmlModelReader& other)
    : m_iLanguage(other.m_iLanguage), m_tokenizer(other.m_tokenizer)
{
    Assign(other);
}

CTorvaXmlModelReader::~CTorvaXmlModelReader() = default;

CTorvaXmlModelReader& CTorvaXmlModelReader::Assign(const CTorvaXmlModelReader& /*other*/)
{
    return *this;
}

bool CTorvaXmlModelReader::Read(const CStdPath& baseDirectory, const CStdPath& xmlFile, CTorvaModel& model)
{
    // State from an earlier file is dropped first, so one reader can serve several files in turn;
    // the language and the tokenizer's definitions stay.
    m_strError.Empty();
    m_baseDirectory = baseDirectory;
    m_aDeclarations.RemoveAll();
    m_aUnresolved.RemoveAll();
    const CStdString xmlPath = xmlFile.GetPath();

    CStdXmlParser parser;
    if (!parser.ParseFile(xmlFile))
    {
        m_strError.Format("Error in '%s': %s", xmlFile.GetHostText().GetString(), parser.GetError().GetString());
        return false;
    }
    CStdXmlTree tree;
    parser.GetTree(tree);
    int modelNode = tree.GetRoot();
    tree.FindChild("model", modelNode);
    const CStdXmlNode* pModel = tree.GetXmlNode(modelNode);
    if (pModel == nullptr)
    {
        m_strError.Format("Model '%s' has no 'model' node!", xmlPath.GetString());
        return false;
    }
    const CStdString source = pModel->GetAttribute("source");
    if (source.IsEmpty())
    {
        m_strError.Format("Model '%s' has no 'source' attribute!", xmlPath.GetString());
        return false;
    }
    // The source must lie below the base folder.
    const CStdPath relative(source);
    if (!CStdPathBelow::StaysInside(relative))
    {
        m_strError.Format("Model '%s' names a source outside its base folder: '%s'!", xmlPath.GetString(),
                          source.GetString());
        return false;
    }
    const CStdPath sourcePath = baseDirectory + relative;
    // The failures above leave the model untouched. From here on it is being filled, so a later
    // failure leaves it partly built.
    model.Init(sourcePath.GetPath());
    model.SetLanguageIndex(m_iLanguage);
    CStdString bodyError;
    if (!ReadBody(tree, modelNode, sourcePath, model))
    {
        // The old message is an argument of the Format that overwrites m_strError, so it is copied
        // out first.
        bodyError = m_strError;
        m_strError.Format("Error in '%s': %s", xmlPath.GetString(), bodyError.GetString());
        return false;
    }
    return true;
}

// The steps depend on each other: ReadObject looks positions up in the model's token stream, so
// the source is tokenised first, and linking needs every object in place, because a reference may
// come before its declaration in the XML.
bool CTorvaXmlModelReader::ReadBody(const CStdXmlTree& tree, int modelNode, const CStdPath& sourcePath,
                                    CTorvaModel& model)
{
    CStdTextFile file;
    if (!file.Read(sourcePath))
    {
        m_strError.Format("%s", file.GetError().GetString());
        return false;
    }
    const CStdString text = file.GetText();
    m_tokenizer.Tokenize(text);
    CRumaTokenStream& stream = model.GetTokenStream();
    stream = m_tokenizer.GetTokenStream();
    // Text and name are set after the stream is assigned, since the assignment would overwrite
    // them.
    stream.strText = text;
    stream.strName = sourcePath.GetPath();

    const int root = model.CreateDefinitionByName(-1, "source", "");
    model.GetObject(root).SetLanguageId(m_iLanguage);
    for (int child = tree.FirstChild(modelNode); child != -1; child = tree.NextSibling(child))
    {
        const CStdXmlNode* p = tree.GetXmlNode(child);
        if (p == nullptr || !p->IsElement())
            continue;
        if (!ReadObject(tree, child, root, model))
            return false;
    }
    LinkReferences(tree, model);
    CompleteTokenRanges(model, root);
    // During the build the user id holds the index of the object's XML element, which
    // LinkReferences needs to read the "symbol" attribute. It is reset once linking is done.
    for (int id = 0; id < model.GetObjectCount(); ++id)
        model.GetObject(id).SetUserId(-1);
    return true;
}

// Creates the object for one element and then, recursively, its children. The element must be an
// existing node, which both callers check. An element that is no object, has no name or cannot be
// created is skipped with everything below it and reading goes on, so GetError can hold a message
// even after Read has returned true.
bool CTorvaXmlModelReader::ReadObject(const CStdXmlTree& tree, int element, int parent, CTorvaModel& model)
{
    const CStdXmlNode& node = *tree.GetXmlNode(element);
    if (node.strName != "object")
    {
        m_strError.Format("Node '%s' is not an object!", node.strName.GetString());
        return true;
    }
    const CStdString name = node.GetAttribute("name");
    if (name.IsEmpty())
    {
        m_strError.Format("Node %d has no symbol name!", element);
        return true;
    }
    const CStdString subname = node.GetAttribute("subname");
    const CStdString value = node.GetAttribute("value");
    int kind = CTorvaElement::ParseKind(node.GetAttribute("type"));
    // An unknown or absent type falls back to kind 0, and the subtype is then parsed against that
    // kind, so this has to come first.
    if (kind == -1)
        kind = 0;
    int subKind = CTorvaElement::ParseSubKind(kind, node.GetAttribute("subtype"));
    if (subKind == -1)
        subKind = 0;
    const int id = model.CreateObjectByName(parent, kind, subKind, name, subname, value, -1, -1);
    if (id == -1)
        return true;
    CTorvaObject& object = model.GetObject(id);
    object.SetLanguageId(m_iLanguage);
    object.SetUserId(element);
    // An identifier object also names its parent: the parent records its id and takes over its
    // value. Going through the value table keeps the entry's user list in step with the parent's
    // value id.
    if (object.IsIdentifierValue() && model.IsValidObjectId(parent))
    {
        CTorvaObject& up = model.GetObject(parent);
        up.SetIdentifierId(id);
        model.GetValueTable().SetObjectValue(up, object.GetValueId());
    }
    if (node.GetAttribute("decl") == "true")
        object.SetDeclaration(true);
    if (node.GetAttribute("scope") == "true")
        object.SetScope(true);

    int position = 0;
    int length = 0;
    // Both attributes are needed. An object without them, or whose position is not the start of a
    // token, gets no range here and can still receive one from its sub-objects in
    // CompleteTokenRanges.
    if (ReadNumber(node, "position", position) && ReadNumber(node, "length", length))
    {
        const CRumaTokenStream& stream = model.GetTokenStream();
        const CRumaTokElm* tokens = stream.aTokens.GetData();
        const int count = stream.aTokens.GetSize();
        // The token that starts exactly at the position.
        const CRumaTokElm* at = std::lower_bound(tokens, tokens + count, position,
                                                 [](const CRumaTokElm& t, int p) { return t.iOffset < p; });
        if (at != tokens + count && at->iOffset == position)
        {
            const int first = static_cast<int>(at - tokens);
            int last = first;
            const int end = position + length;
            // Looks for the later token that contains the end position or stops exactly there.
            // With tokens at 0 (length 4), 5 (length 2) and 8 (length 3), position 0 and length 7
            // give end 7: the token at 5 reaches 7 and becomes the last, and the one at 8 ends the
            // loop. If no later token qualifies, the range stays at the first token alone.
            for (int k = first + 1; k < count && tokens[k].iOffset <= end; ++k)
            {
                if (tokens[k].iOffset < end && tokens[k].iOffset + tokens[k].nLength >= end)
                    last = k;
            }
            object.SetTokenRange(first, last);
        }
    }
    for (int child = tree.FirstChild(element); child != -1; child = tree.NextSibling(child))
    {
        const CStdXmlNode* p = tree.GetXmlNode(child);
        if (p == nullptr || !p->IsElement())
            continue;
        if (!ReadObject(tree, child, id, model))
            return false;
    }
    return true;
}

// Works in two passes over all objects: the first collects the declarations that have a "symbol"
// text and sorts them by it, the second looks each unlinked reference up among them by binary
// search. A reference without the attribute is passed over and does not count as unresolved.
void CTorvaXmlModelReader::LinkReferences(const CStdXmlTree& tree, CTorvaModel& model)
{
    const auto symbolOf = [&](int id) -> CStdString {
        const CStdXmlNode* p = tree.GetXmlNode(model.GetObjectConst(id).GetUserId());
        return p != nullptr ? p->GetAttribute("symbol") : CStdString();
    };
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        const CTorvaObject& o = model.GetObjectConst(id);
        if (o.IsUnused() || !o.IsDeclaration())
            continue;
        const CStdString symbol = symbolOf(id);
        if (symbol.IsEmpty())
            continue;
        CTorvaXmlId entry;
        entry.idModel = model.GetModelId();
        entry.idObject = id;
        entry.idSymbol = o.GetSymbolId();
        entry.strSymbol = symbol;
        m_aDeclarations.Add(entry);
    }
    // The stable sort keeps declarations of the same symbol in order of object id, and the search
    // below finds the first of them. If objects 3 and 7 both declare "X", references to "X" link
    // to 3.
    std::stable_sort(m_aDeclarations.begin(), m_aDeclarations.end(),
                     [](const CTorvaXmlId& a, const CTorvaXmlId& b) { return a.strSymbol.Compare(b.strSymbol) < 0; });
    int lastSymbol = -1;
    for (int id = 0; id < model.GetObjectCount(); ++id)
    {
        const CTorvaObject& o = model.GetObjectConst(id);
        if (o.IsUnused() || !o.IsReference() || o.HasUplink())
            continue;
        const CStdString symbol = symbolOf(id);
        if (symbol.IsEmpty())
            continue;
        const auto it =
            std::lower_bound(m_aDeclarations.begin(), m_aDeclarations.end(), symbol,
                             [](const CTorvaXmlId& d, const CStdString& s) { return d.strSymbol.Compare(s) < 0; });
        // The search returns the first symbol not less than the wanted one, which may be a
        // different text: looking for "B" among "A" and "C" lands on "C". Hence the test for
        // equality.
        if (it == m_aDeclarations.end() || it->strSymbol != symbol)
        {
            CTorvaXmlId entry;
            entry.idModel = model.GetModelId();
            entry.idObject = id;
            entry.idSymbol = lastSymbol;
            entry.strSymbol = symbol;
            m_aUnresolved.Add(entry);
            continue;
        }
        const int target = it->idObject;
        lastSymbol = it->idSymbol;
        model.LinkObject(id, target);
        // Up through right-in-left references whose second operand this is.
        int current = id;
        // Each step moves to the parent, and the climb ends at the first one that is not such a
        // reference or holds the current object in another place. A parent already linked keeps
        // its link, but the climb goes on past it. The object count bounds the steps, so the loop
        // ends even if the parent links form a ring.
        for (int steps = model.GetObjectCount(); steps > 0; --steps)
        {
            const int parent = model.GetParent(current);
            const CTorvaObject& p = model.GetObjectConst(parent);
            if (!model.IsValidObjectId(parent) || !p.IsRightInLeftReference() || p.GetSubObject(1) != current)
                break;
            if (!p.HasUplink())
                model.LinkObject(parent, target);
            current = parent;
        }
        // The reference takes the symbol of its declaration, set through the symbol table; the
        // parents linked during the climb are not given one by this call.
        model.GetSymbolTable().SetObjectSymbol(model.GetObject(id), model.GetSymbolId(target));
    }
}

void CTorvaXmlModelReader::CompleteTokenRanges(CTorvaModel& model, int object)
{
    // Post-order over the subtree, iteratively: every object takes the union
    // of its own range and its sub-objects' ranges.
    std::vector<int> order;
    std::vector<int> stack{object};
    // Allows one step more than there are objects, so a ring among the sub-object links cannot
    // keep the walk going for ever.
    long long budget = static_cast<long long>(model.GetObjectCount()) + 1;
    while (!stack.empty() && --budget >= 0)
    {
        const int id = stack.back();
        stack.pop_back();
        // A parent is recorded before its sub-objects, so reading the list backwards meets
        // sub-objects first. For 0 with subs 1 and 2, and 1 with sub 3, the order is 0, 2, 1, 3
        // and the ranges are completed as 3, 1, 2, 0.
        order.push_back(id);
        for (int sub : model.GetObjectConst(id).GetSubObjects())
            stack.push_back(sub);
    }
    const int lastToken = model.GetTokenStream().aTokens.GetSize() - 1;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        CTorvaObject& o = model.GetObject(*it);
        if (o.GetSubObjectCount() == 0)
            continue;
        // A missing bound starts at the opposite extreme, so that any sub-object's bound replaces
        // it. With last token 20 and sub-objects at 4 to 6 and 9 to 9, an object without a range
        // starts from 20 and 0 and ends as 4 to 9.
        int first = o.GetTokenBegin() != -1 ? o.GetTokenBegin() : lastToken;
        int last = o.GetTokenEnd() != -1 ? o.GetTokenEnd() : 0;
        bool any = false;
        for (int sub : o.GetSubObjects())
        {
            const CTorvaObject& s = model.GetObjectConst(sub);
            if (s.GetTokenBegin() != -1)
            {
                first = std::min(first, s.GetTokenBegin());
                any = true;
            }
            if (s.GetTokenEnd() != -1)
            {
                last = std::max(last, s.GetTokenEnd());
                any = true;
            }
        }
        // When no sub-object has a range the object keeps what it had; otherwise one without a
        // range would be given the starting extremes.
        if (any)
            o.SetTokenRange(first, last);
    }
}
