/*
 * Turns XML token definitions into a tree of sets, tokens and patterns, prepares that tree for
 * matching, and writes it back as XML or to an object stream. Loading runs in a fixed order: the
 * XML becomes nodes, the sets of included files are copied under their directive nodes, patterns
 * are compiled, then the candidate lists and token ids are derived from the finished tree. Lists
 * and ids refer to node indexes, so they belong to one tree and are rebuilt after nodes are copied
 * in. An included set keeps the case flag of its own file, which works because compiling skips
 * patterns that are already compiled. Saving as XML reverses the copying on a working copy,
 * writing included files before the file that names them.
 */
#include "parser/RumaTokenDefTree.h"

#include "base/StdPath.h"
#include "base/StdXml.h"
#include "base/StdXmlParser.h"
#include "platform/HostFileSystem.h"

#include <utility>
#include <vector>

namespace {

// A token whose name starts with this text stands for another definition file.
const char kInclude[] = "#include";
// Must stay equal to the number of characters in kInclude, since IncludeFileName cuts off this
// many.
constexpr int kIncludeLength = 8;

// The position of a node's first copy in CopySubtree's walk.
struct SCopyStep
{
    // Index in the tree being copied from, while copyParent is an index in the receiving tree; the
    // two must not be mixed.
    int source;
    int copyParent;
};

} // namespace

// ============================================================================
// CRumaTokenDef
// ============================================================================

CRumaTokenDef::~CRumaTokenDef() = default;

// Replacing rx by a fresh object drops the compiled tree and sets its case flag back to true.
void CRumaTokenDef::Reset()
{
    iKind = TD_NONE;
    idToken = -1;
    strText.Empty();
    rx = CRumaRegEx();
    aaCandidates.RemoveAll();
}

// Reads kind, text and case flag in the order Save writes them. The pattern itself is not compiled
// here, so a loaded definition has no candidates and no token id until the owning tree has been
// prepared.
bool CRumaTokenDef::Load(CStdSerializer& serializer)
{
    Reset();
    bool bCase = true;
    if (!serializer.ReadInt32(iKind) || !serializer.ReadString(strText) || !serializer.ReadChar(bCase))
        return false;
    rx.bCaseSensitive = bCase;
    return true;
}

// The compiled form, the candidate lists and the id are left out because they can be derived again
// from the text, the flag and the tree.
bool CRumaTokenDef::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(iKind) && serializer.WriteString(strText) && serializer.WriteChar(rx.bCaseSensitive);
}

// ============================================================================
// CRumaTokenDefTree: basics
// ============================================================================

CRumaTokenDefTree::~CRumaTokenDefTree() = default;

// Also clears the id table, the message and the language, so a load that stops early does not show
// values of the previous content.
void CRumaTokenDefTree::RemoveAll()
{
    CStdTree<CRumaTokenDef>::RemoveAll();
    aTokenNodes.RemoveAll();
    strMessage.Empty();
    strLanguage.Empty();
    bCaseSensitive = false;
}

void CRumaTokenDefTree::GetNodeLabel(int /*node*/, const CRumaTokenDef& item, CStdString& label) const
{
    label = item.strText;
}

bool CRumaTokenDefTree::LoadItem(CStdSerializer& serializer, CRumaTokenDef& item)
{
    return item.Load(serializer);
}

bool CRumaTokenDefTree::SaveItem(CStdSerializer& serializer, const CRumaTokenDef& item) const
{
    return item.Save(serializer);
}

// Lists a node and its descendants, parents before children and siblings in order; out stays empty
// when node is not in use. The result is a snapshot of indexes, which lets callers add nodes while
// they go through it.
void CRumaTokenDefTree::PreOrder(int node, CStdArray<int>& out) const
{
    out.RemoveAll();
    if (!IsNode(node))
        return;
    // Explicit stack: definition trees may nest as deep as the XML allows.
    std::vector<int> stack{node};
    while (!stack.empty())
    {
        const int n = stack.back();
        stack.pop_back();
        out.Add(n);
        // Children are pushed last to first so that the first is popped next: for a node with
        // children A and B, B is pushed, then A, and the output reads node, A, B.
        for (int c = LastChild(n); c >= 0; c = PreviousSibling(c))
            stack.push_back(c);
    }
}

// Looks at the direct children of the root and takes the first set, so sets lying deeper are not
// found. Gives -1 when there is none.
int CRumaTokenDefTree::FindTokensNode() const
{
    if (!IsNode(iRoot))
        return -1;
    for (int c = FirstChild(iRoot); c >= 0; c = NextSibling(c))
    {
        if (ItemAt(c).iKind == TD_TOKENS)
            return c;
    }
    return -1;
}

int CRumaTokenDefTree::GetParentTokenId(int id) const
{
    // Ids are positions in aTokenNodes, so a value outside that range has no node.
    if (id < 0 || id >= aTokenNodes.GetSize())
        return -1;
    // The parent may itself have no id: a set directly under the root gives -1 because
    // AssignTokenIds skips the root.
    const CRumaTokenDef* parent = Def(GetParent(aTokenNodes[id]));
    return parent != nullptr ? parent->idToken : -1;
}

void CRumaTokenDefTree::GetTokenNames(CStdStringArrayEx& names) const
{
    names.RemoveAll();
    // A name's position in the array is its token id.
    for (int id = 0; id < aTokenNodes.GetSize(); ++id)
        names.SetAt(id, GetTokenName(id));
}

// The kind must be TD_TOKEN, so a token given a type such as keyword is no directive even when its
// name begins with the include text.
bool CRumaTokenDefTree::IsIncludeDirective(int node) const
{
    const CRumaTokenDef* def = Def(node);
    return def != nullptr && def->iKind == TD_TOKEN && def->strText.StartsWith(kInclude, true);
}

// For the name #include "base.xml" the cut leaves the quoted part with a leading blank, trimming
// removes the blank and the two tests remove the quotes, giving base.xml. Each quote is tested
// separately, so a name without quotes works too.
CStdString CRumaTokenDefTree::IncludeFileName(const CStdString& text)
{
    CStdString name = text.MidToEnd(kIncludeLength);
    name.Trim();
    if (name.StartsWith("\""))
        name.DeleteLeft(1);
    if (name.EndsWith("\""))
        name.DeleteRight(1);
    return name;
}

// Adds a token for input that the definitions do not cover to the set under the root and returns
// its id, or -1 when there is no set or the node cannot be added.
int CRumaTokenDefTree::AddGarbageToken()
{
    const int set = FindTokensNode();
    if (set < 0)
        return -1;
    CRumaTokenDef def;
    def.iKind = TD_GARBAGE;
    def.strText = "garbage";
    const int node = AddNode(def, set, TREE_LAST_CHILD);
    if (node < 0)
        return -1;
    // The new id is the next free position in the table, so ids handed out earlier stay as they
    // are. A later AssignTokenIds would number this node by its slot instead.
    const int id = aTokenNodes.GetSize();
    aTokenNodes.Add(node);
    ItemAt(node).idToken = id;
    return id;
}

// ============================================================================
// Compiling, candidate lists and token ids
// ============================================================================

void CRumaTokenDefTree::CompileSubtree(bool bCase, int node)
{
    // -1 selects the root, which in turn means every top-level chain, not just the root's own
    // subtree.
    if (node == -1)
        node = iRoot;
    CStdArray<int> nodes;
    // The whole forest when started from the root: every top-level chain.
    if (node == iRoot)
    {
        for (int top = iRoot; top >= 0; top = NextSibling(top))
        {
            CStdArray<int> part;
            PreOrder(top, part);
            nodes.Append(part);
        }
    }
    else
    {
        PreOrder(node, nodes);
    }
    for (const int n : nodes)
    {
        CRumaTokenDef& def = ItemAt(n);
        // Patterns that are compiled already are left alone. This is what preserves an included
        // set's own case flag when the whole tree is compiled afterwards with the outer one.
        if (def.iKind == TD_PATTERN && !def.IsCompiled())
        {
            // Assigning the text decodes and compiles it, and also sets the case flag back to
            // true. The flag must therefore be set after this line, not before it.
            def.rx = def.strText;
            def.rx.bCaseSensitive = bCase;
        }
    }
}

// The order matters, since the lists are derived from the compiled patterns. Lists and ids are
// rebuilt for the entire tree even when node names a smaller part.
void CRumaTokenDefTree::CompilePatterns(bool bCase, int node)
{
    CompileSubtree(bCase, node);
    BuildCandidateLists();
    AssignTokenIds();
}

void CRumaTokenDefTree::BuildCandidateLists()
{
    // Gives each set, and each pattern with children, 256 lists: entry c holds the node indexes of
    // the patterns that can start with character code c. If pattern 5 can start with a and pattern
    // 7 with a or b, the list for a is 5, 7 and the list for b is 7.
    const int slots = aNodes.GetSize();
    // First characters of every pattern, found once.
    std::vector<CStdString> firstChars(static_cast<size_t>(slots));
    for (int n = 0; n < slots; ++n)
    {
        if (!IsNode(n))
            continue;
        CRumaTokenDef& def = ItemAt(n);
        // Done for every node in use, so one that no longer qualifies as an owner does not keep
        // old lists.
        def.aaCandidates.RemoveAll();
        if (def.iKind == TD_PATTERN)
            firstChars[static_cast<size_t>(n)] = def.rx.GetFirstChars();
    }
    std::vector<int> stack;
    for (int owner = 0; owner < slots; ++owner)
    {
        if (!IsNode(owner))
            continue;
        CRumaTokenDef& def = ItemAt(owner);
        const bool bSet = def.iKind == TD_TOKENS;
        // A pattern without children has nothing to choose from and gets no lists.
        const bool bContainer = def.iKind == TD_PATTERN && FirstChild(owner) >= 0;
        if (!bSet && !bContainer)
            continue;
        CStdArray<CStdArray<int>> lists;
        lists.SetSize(256);
        // Children in tree order; patterns are taken, anything else is
        // walked into. A pattern's own children belong to its own lists.
        stack.clear();
        // Reverse pushing again, so that the lists come out in tree order and an earlier
        // definition stands before a later one.
        for (int c = LastChild(owner); c >= 0; c = PreviousSibling(c))
            stack.push_back(c);
        while (!stack.empty())
        {
            const int n = stack.back();
            stack.pop_back();
            // Tokens lying between the owner and a pattern are passed through, so the patterns of
            // a set's tokens land directly in the set's lists.
            if (ItemAt(n).iKind == TD_PATTERN)
            {
                // GetFirstChars gives each character once, so a pattern appears at most once in a
                // list.
                const CStdString& codes = firstChars[static_cast<size_t>(n)];
                // Read as unsigned because the code is used as an index: byte 0xE9 must select
                // list 233, while a signed char would give -23.
                const unsigned char* p = reinterpret_cast<const unsigned char*>(codes.GetString());
                for (int i = 0; i < codes.GetLength(); ++i)
                    lists[p[i]].Add(n);
                continue;
            }
            for (int c = LastChild(n); c >= 0; c = PreviousSibling(c))
                stack.push_back(c);
        }
        // Taken over by the node only now: `def` may not be touched while
        // the lists are gathered (no node is added meanwhile, so it stays valid).
        def.aaCandidates = std::move(lists);
    }
}

// Numbers the definitions densely from 0 in slot order. With a configuration in slot 0, a set in
// 1, a token in 2, its pattern in 3 and a token in 4, the ids are 0 for the set, 1 and 2 for the
// tokens, and the pattern takes 1 from its parent.
void CRumaTokenDefTree::AssignTokenIds()
{
    aTokenNodes.RemoveAll();
    const int slots = aNodes.GetSize();
    for (int n = 0; n < slots; ++n)
    {
        if (!IsNode(n))
            continue;
        CRumaTokenDef& def = ItemAt(n);
        def.idToken = -1;
        // These nodes produce no token of their own. Patterns are skipped here and served by the
        // second pass.
        if (n == iRoot || def.iKind == TD_NONE || def.iKind == TD_XML_COMMENT || def.iKind == TD_PATTERN)
            continue;
        def.idToken = aTokenNodes.Add(n);
    }
    // A separate pass, because a parent token can lie in a higher slot than its pattern and must
    // have its id first. A pattern below another pattern inherits through it, provided that the
    // parent has the lower slot.
    for (int n = 0; n < slots; ++n)
    {
        if (IsNode(n) && ItemAt(n).iKind == TD_PATTERN)
        {
            const CRumaTokenDef* parent = Def(GetParent(n));
            ItemAt(n).idToken = parent != nullptr ? parent->idToken : -1;
        }
    }
}

// ============================================================================
// Reading XML
// ============================================================================

void CRumaTokenDefTree::ConvertXml(const CStdXmlTree& xml, int xmlNode, int defNode)
{
    // Depth first in document order: a node's subtree is converted before its
    // next sibling, so the nodes are created in document order and the token
    // ids (which follow the node array) do too. One frame per open XML
    // element: the next child to convert, the definition node it goes under
    // and the definition made last at this level.
    struct Frame
    {
        int xmlNext;
        int defParent;
        int lastMade;
    };
    // Starts with the children of xmlNode; xmlNode itself makes no definition, since the caller
    // has already made defNode for it.
    std::vector<Frame> stack{{xml.FirstChild(xmlNode), defNode, -1}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        const int x = frame.xmlNext;
        if (x < 0)
        {
            stack.pop_back();
            continue;
        }
        // Moved on before the node is handled, so the loop resumes with the next sibling once the
        // subtree pushed below has been finished.
        frame.xmlNext = xml.NextSibling(x);
        // Copied out of the frame because a push onto the stack can move the frames and leave the
        // reference invalid.
        const int defParent = frame.defParent;
        const CStdXmlNode* node = xml.GetXmlNode(x);
        if (node == nullptr)
            continue;
        CRumaTokenDef def;
        bool bMake = true;
        if (node->IsElement() && node->strName == "tokens")
        {
            def.iKind = TD_TOKENS;
            def.strText = node->GetAttribute("name");
            // Flag and language belong to the whole tree, so with several sets in one document the
            // last one read decides. Anything but the exact text true means not case-sensitive.
            bCaseSensitive = node->GetAttribute("casesensitivity") == "true";
            strLanguage = node->GetAttribute("language");
        }
        else if (node->IsElement() && node->strName == "token")
        {
            def.strText = node->GetAttribute("name");
            // An unknown type falls through to TD_TOKEN, which BuildXml writes without a type
            // attribute.
            const CStdString type = node->GetAttribute("type");
            if (type == "comment")
                def.iKind = TD_COMMENT;
            else if (type == "identifier")
                def.iKind = TD_IDENTIFIER;
            else if (type == "keyword")
                def.iKind = TD_KEYWORD;
            else if (type == "literal")
                def.iKind = TD_LITERAL;
            else
                def.iKind = TD_TOKEN;
        }
        else if (node->IsElement() && node->strName == "pattern")
        {
            def.iKind = TD_PATTERN;
            // Kept as text for now; CompileSubtree compiles it once the case flag to use is known.
            def.strText = node->GetAttribute("regex");
        }
        else if (node->nKind == XMLNODE_COMMENT)
        {
            def.iKind = TD_XML_COMMENT;
            def.strText = node->strText;
        }
        else
        {
            // Other elements and plain text make no definition, but their children are still
            // visited.
            bMake = false;
        }
        const int firstChild = xml.FirstChild(x);
        if (bMake)
        {
            const int made = AddNode(def, defParent, TREE_LAST_CHILD);
            if (made < 0)
                return;
            // Must be set before the push, which may invalidate frame.
            frame.lastMade = made;
            if (firstChild >= 0)
                stack.push_back({firstChild, made, -1});
        }
        else if (firstChild >= 0)
        {
            // Children of an element of no meaning here go under the
            // definition made for the nearest earlier sibling, else under
            // the definition of the enclosing element.
            const int target = frame.lastMade >= 0 ? frame.lastMade : defParent;
            // A pattern inside an unknown element that follows token A thus becomes a child of A;
            // if nothing was made before it at this level, it goes to the enclosing definition.
            stack.push_back({firstChild, target, -1});
        }
    }
}

// Builds the definitions from a parser that has already run; bParsed is its result. On a parse
// error the message is taken over, no node is added and rootNode stays as it was.
bool CRumaTokenDefTree::ConvertDocument(CStdXmlParser& parser, bool bParsed, int& rootNode)
{
    if (!bParsed)
    {
        strMessage = parser.GetError();
        return false;
    }
    CStdXmlTree xml;
    parser.GetTree(xml);
    CRumaTokenDef root;
    // The configuration node stands for the document. It receives no token id and BuildXml writes
    // no element for it.
    root.iKind = TD_CONFIGURATION;
    root.strText = "Configuration";
    rootNode = AddNode(root, -1, TREE_LAST_CHILD);
    ConvertXml(xml, xml.GetRoot(), rootNode);
    return true;
}

// Does not empty the tree first and does not follow include directives: they stay tokens without
// an attached set.
bool CRumaTokenDefTree::ParseXml(const CStdString& text)
{
    CStdXmlParser parser;
    int rootNode = -1;
    if (!ConvertDocument(parser, parser.ParseText(text), rootNode))
        return false;
    CompilePatterns(bCaseSensitive, -1);
    return true;
}

bool CRumaTokenDefTree::LoadXml(const CStdPath& path)
{
    // Starts empty; it will hold the paths of the files being loaded at the moment, outermost
    // first.
    CStdArray<CStdString> chain;
    return LoadXmlNested(path, chain);
}

// Loads one file together with the files it includes. The chain holds just the files still open
// above this one, so a file may be included from two places, while a file that leads back to
// itself is refused.
bool CRumaTokenDefTree::LoadXmlNested(const CStdPath& path, CStdArray<CStdString>& chain)
{
    RemoveAll();
    const CStdString pathText = path.GetPath();
    // Compared without regard to case, so two spellings of one name count as the same file.
    for (const CStdString& open : chain)
    {
        if (open.CompareNoCase(pathText) == 0)
        {
            strMessage.Format("Token definition file '%s' includes itself!", path.GetHostText().GetString());
            return false;
        }
    }
    if (chain.GetSize() >= MAX_INCLUDE_DEPTH)
    {
        strMessage.Format("Includes of token definition file '%s' nest deeper than %d levels!",
                          path.GetHostText().GetString(), MAX_INCLUDE_DEPTH);
        return false;
    }

    CStdXmlParser parser;
    int rootNode = -1;
    if (!ConvertDocument(parser, parser.ParseFile(path), rootNode))
        return false;

    CStdArray<int> nodes;
    // Taken before any set is attached, so copied nodes are not visited: their own directives were
    // resolved when the included file was loaded.
    PreOrder(rootNode, nodes);
    // From here on each way out has to remove this entry again, otherwise a sibling include of the
    // same file would be reported as a cycle.
    chain.Add(pathText);
    for (const int directive : nodes)
    {
        if (!IsIncludeDirective(directive))
            continue;
        CStdPath includePath(path);
        // Included files are looked for in the folder of the file that names them, as only the
        // file name is exchanged.
        includePath.SetFileName(IncludeFileName(ItemAt(directive).strText));
        CRumaTokenDefTree included;
        if (!included.LoadXmlNested(includePath, chain))
        {
            // The message lives in the temporary tree and would be lost with it.
            strMessage = included.strMessage;
            chain.RemoveAt(chain.GetSize() - 1);
            return false;
        }
        const int set = included.FindTokensNode();
        if (set < 0)
        {
            strMessage.Format("Configuration '%s' has no 'tokens' node!", includePath.GetHostText().GetString());
            chain.RemoveAt(chain.GetSize() - 1);
            return false;
        }
        // Placed as the first child because SaveXmlNested takes the directive's first child to be
        // the attached set.
        const int copy = CopySubtree(included, set, directive, TREE_FIRST_CHILD);
        if (copy < 0)
            continue;
        // As an ordinary token the attached set gets no candidate lists of its own; its patterns
        // go into the lists of the enclosing set. SaveXmlNested turns it back into a set.
        ItemAt(copy).iKind = TD_TOKEN;
        // A directive has no pattern to match, so its rx serves as the place for the included
        // file's case flag. Save stores it with the node, and PrepareStored reads it from there.
        ItemAt(directive).rx.bCaseSensitive = included.bCaseSensitive;
        // Has to come before the final CompilePatterns, which would compile these patterns with
        // the outer file's flag.
        CompileSubtree(included.bCaseSensitive, copy);
    }
    chain.RemoveAt(chain.GetSize() - 1);
    // Run once after all includes, since lists and ids depend on the final set of nodes.
    CompilePatterns(bCaseSensitive, -1);
    return true;
}

// Copies a node with its descendants and returns the index of the copied top node, or -1 when the
// source is not in use or the first node cannot be added. Lists and ids count the nodes of the
// tree they were built for, so CompilePatterns must run here before the copy is used for matching.
int CRumaTokenDefTree::CopySubtree(const CRumaTokenDefTree& other, int node, int target, int position)
{
    if (!other.IsNode(node))
        return -1;
    const int first = AddNode(other.ItemAt(node), target, position);
    if (first < 0)
        return -1;
    std::vector<SCopyStep> stack;
    for (int c = other.LastChild(node); c >= 0; c = other.PreviousSibling(c))
        stack.push_back({c, first});
    while (!stack.empty())
    {
        const SCopyStep step = stack.back();
        stack.pop_back();
        const int copy = AddNode(other.ItemAt(step.source), step.copyParent, TREE_LAST_CHILD);
        // The top node exists by now, so its index is returned even though the copy ends early.
        if (copy < 0)
            return first;
        for (int c = other.LastChild(step.source); c >= 0; c = other.PreviousSibling(c))
            stack.push_back({c, copy});
    }
    return first;
}

// ============================================================================
// Writing XML
// ============================================================================

void CRumaTokenDefTree::BuildXml(CStdXmlTree& xml) const
{
    xml.Reset(true, "utf-8", "1.0");
    const int document = xml.GetRoot();
    auto attribute = [](CStdXmlNode& element, const char* name, const CStdString& value) {
        // Values are held unescaped; the writer escapes them.
        CStdXmlAttribute a;
        a.strName = name;
        a.strValue = value;
        // Inserted at the end, which keeps the attributes in the order of the calls below.
        element.InsertAttribute(a, element.aAttributes.GetSize());
    };
    // (definition node, XML parent) pairs in document order.
    std::vector<std::pair<int, int>> stack;
    {
        std::vector<int> tops;
        for (int top = iRoot; top >= 0; top = NextSibling(top))
            tops.push_back(top);
        // Pushed in reverse so that the first top-level node is written first.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it)
            stack.emplace_back(*it, document);
    }
    while (!stack.empty())
    {
        const auto [n, xmlParent] = stack.back();
        stack.pop_back();
        const CRumaTokenDef& def = ItemAt(n);
        CStdXmlNode element;
        element.nKind = XMLNODE_ELEMENT;
        // Remains the parent's element for a configuration node, so its children are written
        // directly into the document.
        int childParent = xmlParent;
        bool bAdd = true;
        switch (def.iKind)
        {
        case TD_CONFIGURATION:
            bAdd = false;
            break;
        case TD_TOKENS:
            element.strName = "tokens";
            attribute(element, "name", def.strText);
            attribute(element, "language", strLanguage);
            attribute(element, "casesensitivity", CStdString(bCaseSensitive ? "true" : "false"));
            break;
        case TD_TOKEN:
            // Without a type attribute ConvertXml reads this back as TD_TOKEN.
            element.strName = "token";
            attribute(element, "name", def.strText);
            break;
        case TD_COMMENT:
        case TD_IDENTIFIER:
        case TD_KEYWORD:
        case TD_LITERAL:
        {
            // Indexed by the kind's numeric value, so the table has to follow the order of the TD_
            // constants. The empty entries belong to values that do not reach this case.
            static const char* const types[] = {"comment", "", "", "identifier", "keyword", "literal"};
            element.strName = "token";
            attribute(element, "name", def.strText);
            attribute(element, "type", CStdString(types[def.iKind]));
            break;
        }
        case TD_PATTERN:
            element.strName = "pattern";
            attribute(element, "regex", def.strText);
            break;
        case TD_XML_COMMENT:
            element.nKind = XMLNODE_COMMENT;
            element.strText = def.strText;
            break;
        // Leaving with continue skips the node's children as well.
        default:
            // The garbage token (and any node without a kind) has no XML
            // form; it is made again by the tokenizer that needs it.
            continue;
        }
        if (bAdd)
        {
            // An element with attributes has a node kind of its own; a comment has none and keeps
            // its kind.
            if (!element.aAttributes.IsEmpty())
                element.nKind = element.nKind == XMLNODE_ELEMENT ? XMLNODE_ELEMENT_ATTRIBUTES : element.nKind;
            childParent = xml.AddNode(element, xmlParent, TREE_LAST_CHILD);
            if (childParent < 0)
                return;
        }
        for (int c = LastChild(n); c >= 0; c = PreviousSibling(c))
            stack.emplace_back(c, childParent);
    }
}

void CRumaTokenDefTree::FormatXml(CStdString& out) const
{
    CStdXmlTree xml;
    BuildXml(xml);
    out.Empty();
    CStdString indentation;
    xml.Format(out, -1, indentation);
}

bool CRumaTokenDefTree::SaveXml(const CStdPath& path)
{
    // The work is done on a copy: writing the included sets back detaches
    // them, which must not change the definitions in use.
    CRumaTokenDefTree work(*this);
    if (!work.SaveXmlNested(path, 0))
    {
        // The copy is discarded, so its message is carried over to this object.
        strMessage = work.strMessage;
        return false;
    }
    return true;
}

// Writes the attached sets back to their own files, detaches them, then writes this tree to path.
// It changes the tree it runs on, which is why SaveXml calls it on a copy.
bool CRumaTokenDefTree::SaveXmlNested(const CStdPath& path, int depth)
{
    if (depth >= MAX_INCLUDE_DEPTH)
    {
        strMessage.Format("Includes of token definition file '%s' nest deeper than %d levels!",
                          path.GetHostText().GetString(), MAX_INCLUDE_DEPTH);
        return false;
    }
    CStdArray<int> nodes;
    // Directives inside an attached set are dealt with by the recursive call, which works on that
    // set's own file.
    PreOrder(iRoot, nodes);
    for (const int directive : nodes)
    {
        // A directive with nothing attached, as ParseXml leaves it, is simply written as a token
        // and its file is not touched.
        if (!IsIncludeDirective(directive) || FirstChild(directive) < 0)
            continue;
        CStdPath includePath(path);
        includePath.SetFileName(IncludeFileName(ItemAt(directive).strText));
        CRumaTokenDefTree separate;
        // The existing file is loaded first so that its other content, its language and its case
        // flag are kept; just the set is exchanged. Saving therefore needs the included file to be
        // present and readable.
        if (!separate.LoadXml(includePath))
        {
            strMessage = separate.strMessage;
            return false;
        }
        const int set = separate.FindTokensNode();
        if (set < 0)
        {
            strMessage.Format("Configuration '%s' has no 'tokens' nodes!", includePath.GetHostText().GetString());
            return false;
        }
        separate.DeleteNode(set);
        const int copy = separate.CopySubtree(*this, FirstChild(directive), separate.GetRoot(), TREE_LAST_CHILD);
        // Undoes the change of kind made on loading; otherwise the set would be written as a token
        // element.
        if (copy >= 0)
            separate.ItemAt(copy).iKind = TD_TOKENS;
        // Handles includes nested in that file and counts the level against MAX_INCLUDE_DEPTH.
        if (!separate.SaveXmlNested(includePath, depth + 1))
        {
            strMessage = separate.strMessage;
            return false;
        }
        // Without this BuildXml would write the included set into this file too, below the
        // directive.
        DeleteNode(FirstChild(directive));
    }
    CStdXmlTree xml;
    BuildXml(xml);
    if (!xml.SaveFile(path))
    {
        strMessage.Format("Could not write '%s'!", path.GetHostText().GetString());
        return false;
    }
    return true;
}

// ============================================================================
// Object stream
// ============================================================================

bool CRumaTokenDefTree::Save(CStdSerializer& serializer) const
{
    // ReadStored reads in this same order: flag, language, then the nodes.
    return serializer.WriteChar(bCaseSensitive) && serializer.WriteString(strLanguage) &&
           CStdTree<CRumaTokenDef>::Save(serializer);
}

bool CRumaTokenDefTree::Load(CStdSerializer& serializer)
{
    // Reading and preparing are separate steps: after ReadStored the tree holds its stored data,
    // but no compiled patterns, lists or ids.
    if (!ReadStored(serializer))
        return false;
    PrepareStored();
    return true;
}

bool CRumaTokenDefTree::ReadStored(CStdSerializer& serializer)
{
    // Must come before reading, because it also resets the flag and the language.
    RemoveAll();
    bool bCase = false;
    if (!serializer.ReadChar(bCase) || !serializer.ReadString(strLanguage))
        return false;
    bCaseSensitive = bCase;
    return CStdTree<CRumaTokenDef>::Load(serializer);
}

void CRumaTokenDefTree::PrepareStored()
{
    // Included sets keep the case flag of their own file, held by their
    // directive.
    CStdArray<int> nodes;
    for (int top = iRoot; top >= 0; top = NextSibling(top))
    {
        CStdArray<int> part;
        PreOrder(top, part);
        nodes.Append(part);
    }
    for (const int n : nodes)
    {
        const CRumaTokenDef& def = ItemAt(n);
        if (def.strText.StartsWith(kInclude, true))
            CompileSubtree(def.rx.bCaseSensitive, n);
    }
    // Patterns below a directive are compiled by now and are skipped, so the tree's own flag
    // applies to the rest. This call also builds the lists and ids.
    CompilePatterns(bCaseSensitive, -1);
}

bool CRumaTokenDefTree::HasSameStoredForm(const CRumaTokenDefTree& other) const
{
    // Compares what the stream holds, slot by slot, including links, unused slots and the order of
    // the free list. Two trees with the same definitions in different slots therefore count as
    // different, while compiled patterns, lists, ids and messages have no influence.
    if (bCaseSensitive != other.bCaseSensitive || strLanguage != other.strLanguage || iRoot != other.iRoot ||
        nCount != other.nCount || aNodes.GetSize() != other.aNodes.GetSize() ||
        aiFree.GetSize() != other.aiFree.GetSize())
        return false;
    for (int i = 0; i < aiFree.GetSize(); ++i)
        if (aiFree[i] != other.aiFree[i])
            return false;
    // The array sizes were found equal above, so one index serves both.
    const TreeNode* a = aNodes.GetData();
    const TreeNode* b = other.aNodes.GetData();
    for (int i = 0; i < aNodes.GetSize(); ++i)
    {
        if (a[i].bUsed != b[i].bUsed || a[i].iNext != b[i].iNext || a[i].iPrevious != b[i].iPrevious ||
            a[i].iFirstChild != b[i].iFirstChild || a[i].iLastChild != b[i].iLastChild ||
            a[i].iParent != b[i].iParent || a[i].iUser != b[i].iUser)
            return false;
        const CRumaTokenDef& x = a[i].item;
        const CRumaTokenDef& y = b[i].item;
        if (x.iKind != y.iKind || x.rx.bCaseSensitive != y.rx.bCaseSensitive || x.strText != y.strText)
            return false;
    }
    return true;
}

namespace {

// The host form of a path for the object stream, which opens files as given.
bool HostPathOf(const CStdPath& path, CStdString& host, CStdString& message)
{
    // On failure host is left unchanged and message receives the reason.
    std::string text;
    if (!CHostFileSystem::ToHostPath(path.GetPath().GetString(), text))
    {
        message.Format("Invalid path '%s': %s", path.GetPath().GetString(),
                       CHostFileSystem::GetLastErrorText().c_str());
        return false;
    }
    host = CStdString(text);
    return true;
}

} // namespace

bool CRumaTokenDefTree::LoadFromFile(const CStdPath& path)
{
    // Attached sets are part of the stream, so the included files are not needed here, unlike with
    // LoadXml.
    CStdString host;
    if (!HostPathOf(path, host, strMessage))
        return false;
    CStdSerializer serializer;
    if (!serializer.Load(*this, host))
    {
        strMessage = serializer.GetError();
        return false;
    }
    return true;
}

bool CRumaTokenDefTree::SaveToFile(const CStdPath& path)
{
    CStdString host;
    if (!HostPathOf(path, host, strMessage))
        return false;
    CStdSerializer serializer;
    // Works on this tree directly, without the copy SaveXml makes, as nothing is detached for the
    // stream.
    if (!serializer.Save(*this, host))
    {
        strMessage = serializer.GetError();
        return false;
    }
    return true;
}
