// XML document model: escaping, attributes, nodes, and the tree operations
// and writer of CStdXmlTree.
#include "base/StdXml.h"

#include "base/StdPath.h"
#include "base/StdTextFile.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// --- escaping ------------------------------------------------------------------------

void CStdXmlFormatter::Escape(CStdString& text)
{
    const std::string& in = text.Str();
    if (in.find_first_of("&<>'\"") == std::string::npos)
        return;
    std::string out;
    out.reserve(in.size() + in.size() / 4);
    // Each input character is looked at once, so the "&" of a reference just written is not
    // escaped again: "a<b" gives "a&lt;b".
    for (char c : in)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    text = CStdString(std::move(out));
}

bool CStdXmlFormatter::CodePointToByte(uint32_t codePoint, char& byte)
{
    // In these two ranges Windows-1252 and Unicode agree. 0x80 to 0x9F differ and are left to the
    // code page.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    {
        byte = static_cast<char>(codePoint);
        return true;
    }
    if (codePoint > 0xFFFF)
        return false;
    // The code page maps the rest; a character it cannot hold comes back
    // as a replacement, which the way back shows.
    const std::u16string wide(1, static_cast<char16_t>(codePoint));
    bool ok = false;
    const CStdString narrow = CStdString::FromWide(CStdString::CP_WINDOWS_1252, wide, &ok);
    if (!ok || narrow.GetLength() != 1)
        return false;
    if (CStdString::ToWide(CStdString::CP_WINDOWS_1252, narrow) != wide)
        return false;
    byte = narrow.Str()[0];
    return true;
}

// Each round copies the text before the next "&" and then handles that one place; i is the first
// input character not yet dealt with. It moves on in every round, past a whole reference or past a
// lone "&", so the loop ends and output is never scanned again: "&amp;lt;" gives "&lt;".
bool CStdXmlFormatter::Unescape(CStdString& text, int* pBadOffset)
{
    // Refers to the caller's text itself, which must therefore stay unchanged until the result is
    // assigned at the end.
    const std::string& in = text.Str();
    size_t amp = in.find('&');
    if (amp == std::string::npos)
        return true;

    struct Entity
    {
        std::string_view ref;
        char ch;
    };
    static constexpr Entity kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&amp;", '&'},
    };

    const std::string_view view(in);
    const size_t n = in.size();
    std::string out;
    out.reserve(n);
    bool ok = true;
    size_t i = 0;
    while (amp != std::string::npos)
    {
        out.append(in, i, amp - i);
        i = amp;
        bool done = false;
        for (const Entity& entity : kEntities)
        {
            if (view.substr(i).starts_with(entity.ref))
            {
                out += entity.ch;
                i += entity.ref.size();
                done = true;
                break;
            }
        }
        if (!done && view.substr(i).starts_with("&#"))
        {
            size_t j = i + 2;
            uint32_t value = 0;
            bool tooLarge = false;
            while (j < n && in[j] >= '0' && in[j] <= '9')
            {
                // The value stops growing once it is beyond the last Unicode code point, so a long
                // run of digits cannot wrap round to a valid one. The digits are still skipped to
                // reach the semicolon.
                if (!tooLarge)
                {
                    value = value * 10 + static_cast<uint32_t>(in[j] - '0');
                    tooLarge = value > 0x10FFFF;
                }
                ++j;
            }
            // Needs a digit and the semicolon. "&#;" and "&#x41;" fail here and stay in the text
            // as ordinary characters.
            if (j > i + 2 && j < n && in[j] == ';')
            {
                char byte = 0;
                if (!tooLarge && value != 0 && CodePointToByte(value, byte))
                {
                    out += byte;
                }
                else
                {
                    // ok is still true only at the first bad reference, so later ones do not
                    // replace the offset. Without a bad reference *pBadOffset is not written.
                    if (ok && pBadOffset != nullptr)
                        *pBadOffset = static_cast<int>(i);
                    ok = false;
                    out.append(in, i, j + 1 - i);
                }
                i = j + 1;
                done = true;
            }
        }
        if (!done)
        {
            // Consumes the "&" alone, because a reference may start right after it: "&&lt;" gives
            // "&<".
            out += '&';
            ++i;
        }
        amp = in.find('&', i);
    }
    out.append(in, i, std::string::npos);
    text = CStdString(std::move(out));
    return ok;
}

// --- attribute -----------------------------------------------------------------------

void CStdXmlAttribute::Clear()
{
    nKind = -1;
    strName.Empty();
    strPrefix.Empty();
    strValue.Empty();
    nOffset = -1;
    nLength = -1;
}

void CStdXmlAttribute::Format(CStdString& out) const
{
    out += ' ';
    if (!strPrefix.IsEmpty())
    {
        out += strPrefix;
        out += ':';
    }
    out += strName;
    out += "=\"";
    // Works on a copy, since the stored value must stay unescaped; otherwise a second save would
    // escape it twice.
    CStdString value(strValue);
    CStdXmlFormatter::Escape(value);
    out += value;
    out += '"';
}

// --- node ----------------------------------------------------------------------------

void CStdXmlNode::Clear()
{
    *this = CStdXmlNode();
}

// The value is read as markup: to store the text "&lt;" a caller has to pass "&amp;lt;". A
// reference that cannot be resolved is kept as it is, and the caller is not told.
int CStdXmlNode::SetAttribute(const CStdString& name, const CStdString& value, const CStdString& prefix, int kind)
{
    CStdXmlAttribute attribute;
    attribute.nKind = kind;
    attribute.strName = name;
    attribute.strPrefix = prefix;
    attribute.strValue = value;
    CStdXmlFormatter::Unescape(attribute.strValue);
    return aAttributes.Add(attribute);
}

// Adding the same object twice unescapes it twice: "&amp;lt;" is stored first as "&lt;", then as
// "<".
int CStdXmlNode::AddAttribute(CStdXmlAttribute& attribute)
{
    CStdXmlFormatter::Unescape(attribute.strValue);
    return aAttributes.Add(attribute);
}

int CStdXmlNode::InsertAttribute(const CStdXmlAttribute& attribute, int position)
{
    const int count = aAttributes.GetSize();
    if (position < 0)
        position = 0;
    else if (position > count)
        position = count;
    aAttributes.InsertAt(position, attribute);
    return position;
}

// Names may occur more than once, as SetAttribute only appends; the later ones are hidden behind
// the first.
int CStdXmlNode::FindAttribute(const CStdString& name, const CStdString& prefix, bool ignorePrefix) const
{
    const int count = aAttributes.GetSize();
    for (int i = 0; i < count; ++i)
    {
        const CStdXmlAttribute& attribute = aAttributes[i];
        if (attribute.strName == name && (ignorePrefix || attribute.strPrefix == prefix))
            return i;
    }
    return -1;
}

// A missing attribute and an empty value both give an empty text; FindAttribute tells them apart.
CStdString CStdXmlNode::GetAttribute(const CStdString& name, const CStdString& prefix, bool ignorePrefix) const
{
    const int index = FindAttribute(name, prefix, ignorePrefix);
    return index < 0 ? CStdString() : aAttributes[index].strValue;
}

CStdString CStdXmlNode::GetAttribute(const CStdString& name, const CStdString& prefix, const char* defaultValue) const
{
    const int index = FindAttribute(name, prefix, false);
    return index < 0 ? CStdString(defaultValue) : aAttributes[index].strValue;
}

CStdString CStdXmlNode::GetAttribute(const CStdString& name, const CStdString& prefix,
                                     const CStdString& defaultValue) const
{
    const int index = FindAttribute(name, prefix, false);
    return index < 0 ? defaultValue : aAttributes[index].strValue;
}

bool CStdXmlNode::RemoveAttribute(const CStdString& name, const CStdString& prefix, bool ignorePrefix)
{
    // A failed search passes on -1, which RemoveAttributeAt turns into false.
    return RemoveAttributeAt(FindAttribute(name, prefix, ignorePrefix));
}

bool CStdXmlNode::RemoveAttributeAt(int index)
{
    if (index < 0 || index >= aAttributes.GetSize())
        return false;
    // Later attributes move down by one, so indexes found earlier no longer fit them.
    aAttributes.RemoveAt(index);
    return true;
}

int CStdXmlNode::FindAttributeByPrefix(const CStdString& prefix) const
{
    const int count = aAttributes.GetSize();
    for (int i = 0; i < count; ++i)
        if (aAttributes[i].strPrefix == prefix)
            return i;
    return -1;
}

// The indexes come in ascending order; a caller that removes these attributes has to start with
// the last.
void CStdXmlNode::GetAttributesByPrefix(const CStdString& prefix, CIntArray& indexes) const
{
    indexes.RemoveAll();
    const int count = aAttributes.GetSize();
    for (int i = 0; i < count; ++i)
        if (aAttributes[i].strPrefix == prefix)
            indexes.Add(i);
}

// closing is emptied first so that a reused text cannot carry over an old end tag. Only an element
// with content fills it, and the tree writer puts it out after the children.
void CStdXmlNode::Format(CStdString& out, CStdString& closing)
{
    closing.Empty();
    switch (nKind)
    {
    case XMLNODE_NONE:
    case XMLNODE_DOCUMENT:
        return;
    case XMLNODE_TEXT:
    {
        CStdString text(strText);
        CStdXmlFormatter::Escape(text);
        out += text;
        return;
    }
    // "----" takes two rounds, to "--" and then to "-".
    case XMLNODE_COMMENT:
        // "--" may not occur inside a comment. One pass of the replacement
        // would leave "--" of a longer run of dashes, so repeat it.
        while (strText.Find("--") >= 0)
            strText.Replace("--", "-");
        out += "<!--";
        out += strText;
        out += "-->";
        return;
    case XMLNODE_PROCESSING:
        out += "<?";
        out += strName;
        for (const CStdXmlAttribute& attribute : aAttributes)
            attribute.Format(out);
        out += "?>";
        return;
    case XMLNODE_CDATA:
        out += "<![CDATA[";
        out += strText;
        out += "]]>";
        return;
    case XMLNODE_DECLARATION:
        out += "<!";
        out += strText;
        out += ">";
        return;
    default:
        break;
    }

    // Elements, and any kind without a form of its own.
    CStdString qualified;
    if (!strPrefix.IsEmpty())
    {
        qualified += strPrefix;
        qualified += ':';
    }
    qualified += strName;
    out += '<';
    out += qualified;
    for (const CStdXmlAttribute& attribute : aAttributes)
        attribute.Format(out);
    // The flag alone decides the form, because a node does not know its children. If it were unset
    // on a node with children, the writer would put out "<a/>" and the children after it.
    if (bHasContent)
    {
        out += '>';
        closing += "</";
        closing += qualified;
        closing += '>';
    }
    else
    {
        out += "/>";
    }
}

// --- tree -------------------------------------------------------------------------------

CStdXmlTree::~CStdXmlTree() = default;

// The pointer leads into the node array, which may move when nodes are added, so fetch it again
// after AddNode or AddSubtree.
CStdXmlNode* CStdXmlTree::GetXmlNode(int index) noexcept
{
    return IsNode(index) ? &aNodes.GetData()[index].item : nullptr;
}

const CStdXmlNode* CStdXmlTree::GetXmlNode(int index) const noexcept
{
    return IsNode(index) ? &aNodes.GetData()[index].item : nullptr;
}

void CStdXmlTree::GetNodeLabel(int /*node*/, const CStdXmlNode& item, CStdString& label) const
{
    label = item.strName;
}

void CStdXmlTree::Reset(bool withDeclaration, const CStdString& encoding, const CStdString& version)
{
    RemoveAll();
    CStdXmlNode document;
    document.nKind = XMLNODE_DOCUMENT;
    const int root = AddNode(document, -1, TREE_LAST_CHILD);
    if (withDeclaration)
    {
        CStdXmlNode declaration;
        declaration.nKind = XMLNODE_PROCESSING;
        declaration.strName = "xml";
        // Attributes are written in the order they are added, and an XML declaration requires the
        // version before the encoding.
        declaration.SetAttribute("version", version, CStdString(), 2);
        declaration.SetAttribute("encoding", encoding, CStdString(), 2);
        AddNode(declaration, root, TREE_FIRST_CHILD);
    }
}

int CStdXmlTree::AddNode(CStdXmlNode& node, int parent, int position)
{
    // Done before NewNode stores its copy, which would otherwise lack the two attributes.
    if (node.bDeclareNamespaces)
    {
        node.SetAttribute("xsi", XSI_NAMESPACE, "xmlns", 2);
        node.SetAttribute("xsd", XSD_NAMESPACE, "xmlns", 2);
    }
    const int index = NewNode(node, -1);
    if (index < 0)
        return -1;
    LinkNode(index, parent, position);
    // The node's actual parent gets the flag: with the sibling codes the
    // given index is a sibling, not the parent.
    if (CStdXmlNode* item = GetXmlNode(GetParent(index)))
        item->bHasContent = true;
    // If linking has put existing nodes below the new one, it needs the flag as well.
    if (FirstChild(index) >= 0)
        aNodes[index].item.bHasContent = true;
    return index;
}

// The node after `node` in document order within the subtrees of the
// children of stopParent (-1 for the top level): its first child, else the
// next sibling of it or of its nearest ancestor below stopParent.
int CStdXmlTree::NextInDocumentOrder(int node, int stopParent) const noexcept
{
    const int child = FirstChild(node);
    if (child >= 0)
        return child;
    // Without a child, climb until a node has a next sibling. If a holds only b and is followed by
    // c, the step from b finds no sibling, climbs to a and returns c.
    while (node >= 0)
    {
        const int next = NextSibling(node);
        if (next >= 0)
            return next;
        const int parent = GetParent(node);
        // Tested after the sibling step, so the following siblings of the start node are still
        // visited, while those of stopParent are not.
        if (parent == stopParent)
            return -1;
        node = parent;
    }
    return -1;
}

int CStdXmlTree::AddSubtree(const CStdXmlTree& source, int sourceIndex, int parent, int position)
{
    if (&source == this)
    {
        // Copying from a snapshot: the node array may move while it grows.
        const CStdXmlTree copy(source);
        // The copy is a different object, so this call takes the other path and the recursion goes
        // one level deep.
        return AddSubtree(copy, sourceIndex, parent, position);
    }
    const int first = CopyNodes(source, sourceIndex, parent, position);
    if (first < 0)
        return -1;
    if (CStdXmlNode* item = GetXmlNode(GetParent(first)))
        item->bHasContent = true;
    if (FirstChild(first) >= 0)
        aNodes[first].item.bHasContent = true;
    return first;
}

// index is both the parent to search and the result. A failed search overwrites it with -1, so a
// caller that still needs the parent must keep it.
void CStdXmlTree::FindChild(const CStdString& name, int& index) const
{
    int child = FirstChild(index);
    for (; child >= 0; child = NextSibling(child))
        if (aNodes.GetData()[child].item.strName == name)
            break;
    index = child;
}

void CStdXmlTree::FindNode(const CStdString& name, int& index) const
{
    // Lets a failed search be passed on: the -1 left by FindChild or FindNode stays -1 and raises
    // nothing.
    if (index == -1)
        return;
    if (index < 0 || index >= aNodes.GetSize())
        throw CInvalidArgException();
    const int stopParent = GetParent(index);
    // The start node is tested first, so repeating the call with a found index gives the same node
    // again. A free slot inside the array gives -1.
    for (int node = IsNode(index) ? index : -1; node >= 0; node = NextInDocumentOrder(node, stopParent))
    {
        if (aNodes.GetData()[node].item.strName == name)
        {
            index = node;
            return;
        }
    }
    index = -1;
}

// Only the name without its prefix is compared, so children "a" and "x:a" are both found under
// "a".
void CStdXmlTree::FindChildren(const CStdString& name, CIntArray& nodes, int index) const
{
    nodes.SetSize(0, 10);
    if (index == -1)
        index = GetRoot();
    for (int child = FirstChild(index); child >= 0; child = NextSibling(child))
        if (aNodes.GetData()[child].item.strName == name)
            nodes.Add(child);
}

void CStdXmlTree::FindNodesWithAttribute(CIntArray& nodes, CIntArray& attributes, const CStdString& name,
                                         const CStdString& prefix, int start) const
{
    nodes.SetSize(0, 10);
    attributes.SetSize(0, 10);
    if (start == -1)
        start = GetRoot();
    if (!IsNode(start))
        return;
    const int stopParent = GetParent(start);
    for (int node = start; node >= 0; node = NextInDocumentOrder(node, stopParent))
    {
        // Takes at most one attribute per node, its first match, so nodes[k] and attributes[k]
        // belong together. An empty prefix finds only attributes without one.
        const int attribute = aNodes.GetData()[node].item.FindAttribute(name, prefix, false);
        if (attribute >= 0)
        {
            nodes.Add(node);
            attributes.Add(attribute);
        }
    }
}

// Writes start tags on the way down and end tags on the way back. An element a holding b with the
// text x gives "<a>", then three blanks and "<b>x</b>" on the next line, then "</a>" on a line of
// its own.
void CStdXmlTree::Format(CStdString& out, int index, CStdString& indentation)
{
    // An empty tree returns before the index is checked, so it raises nothing whatever the index.
    if (GetRoot() < 0)
        return;
    if (index == -1)
        index = GetRoot();
    if (index < 0 || index >= aNodes.GetSize())
        throw CInvalidArgException();
    if (!IsNode(index))
        return;

    // One frame per node whose subtree is being written, from the given node
    // down to the current one.
    struct Frame
    {
        int child;            // next child to write, -1 when all are written
        bool bInline;         // children written on the node's own line
        bool bElement;        // the node indents its children
        CStdString closing;   // end tag written after the children
    };
    std::vector<Frame> stack;
    auto enter = [&](int node) {
        Frame frame;
        CStdXmlNode& item = aNodes[node].item;
        item.Format(out, frame.closing);
        const int first = FirstChild(node);
        frame.child = first;
        // A text that is the only child stays on the line of its tags, so no line break or blanks
        // get into it. With a further sibling each child starts a new line.
        frame.bInline = first >= 0 && aNodes[first].item.nKind == XMLNODE_TEXT && NextSibling(first) < 0;
        frame.bElement = item.IsElement();
        // Added after the node's own tag is written and removed before its end tag, so it applies
        // to the children alone. Both steps are three blanks, which gives the caller's indentation
        // back unchanged.
        if (frame.bElement)
            indentation += "   ";
        stack.push_back(std::move(frame));
    };

    enter(index);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.child >= 0)
        {
            const int child = frame.child;
            // The next child has to be noted before the descent, as the frame cannot be used after
            // it.
            frame.child = NextSibling(child);
            // The document node writes nothing itself, so out is still empty at its first child
            // and the text does not begin with a blank line.
            if (!frame.bInline && !out.IsEmpty())
            {
                out += '\n';
                out += indentation;
            }
            enter(child); // may move the frames: frame is not used again
            continue;
        }
        if (frame.bElement)
            indentation.DeleteRight(3);
        if (!frame.closing.IsEmpty())
        {
            if (!frame.bInline)
            {
                out += '\n';
                out += indentation;
            }
            out += frame.closing;
        }
        stack.pop_back();
    }
}

bool CStdXmlTree::SaveFile(const CStdPath& path)
{
    CStdString text;
    CStdString indentation;
    // The whole text is built in memory before the file is touched. An empty tree gives an empty
    // text, which is still written.
    Format(text, -1, indentation);
    CStdTextFile file;
    file.SetText(text);
    return file.Write(path, false, false, false);
}
