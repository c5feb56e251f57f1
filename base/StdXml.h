// The program's XML document model and writer.
//
// A document is a CStdXmlTree: a CStdTree of CStdXmlNode records whose root is
// a document node. Node texts and attribute values are held unescaped; the
// writer escapes them on output (CStdXmlFormatter). The writer indents by
// three spaces per element level and ends lines with "\n" alone.
//
// Every walk over a tree (writing, searching, copying) runs with an explicit
// stack or along the sibling and parent links, never by recursion, so that a
// document of any depth can be handled without exhausting the call stack.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "base/StdTree.h"

class CStdPath;

// Node kinds.
enum : int
{
    XMLNODE_NONE = -1,
    XMLNODE_DOCUMENT = 0,
    XMLNODE_ELEMENT = 1,
    XMLNODE_ELEMENT_ATTRIBUTES = 2, // an element that holds attributes
    XMLNODE_TEXT = 3,
    XMLNODE_COMMENT = 4,
    XMLNODE_PROCESSING = 5, // processing instruction, the "xml" declaration among them
    XMLNODE_CDATA = 6,
    XMLNODE_DECLARATION = 7 // markup declaration such as DOCTYPE
};

// The escaping rules of the five predefined entities and of decimal
// character references.
class CStdXmlFormatter
{
public:
    // "&", "<", ">", "'" and '"' become their entity references.
    static void Escape(CStdString& text);

    // Resolves, in one pass from left to right, the five predefined entity
    // references and decimal character references "&#N;". What a reference
    // produces is never looked at again, so "&amp;#65;" gives "&#65;".
    // A character reference names a Unicode character; it becomes that
    // character's Windows-1252 byte (&#8364; gives 0x80). A reference to a
    // character that Windows-1252 cannot hold, or to U+0000, stays in the text
    // unchanged; the result is then false and *pBadOffset (when given) is the
    // position of the first such reference in the text as it was passed in.
    // Hexadecimal references and unknown entities stay as they are.
    static bool Unescape(CStdString& text, int* pBadOffset = nullptr);

    // The Windows-1252 byte of a Unicode code point; false when there is none.
    static bool CodePointToByte(uint32_t codePoint, char& byte);
};

class CStdXmlAttribute
{
public:
    CStdXmlAttribute() = default;
    CStdXmlAttribute(const CStdXmlAttribute&) = default;
    CStdXmlAttribute(CStdXmlAttribute&&) noexcept = default;
    CStdXmlAttribute& operator=(const CStdXmlAttribute&) = default;
    CStdXmlAttribute& operator=(CStdXmlAttribute&&) noexcept = default;
    virtual ~CStdXmlAttribute() = default;

    void Clear();
    void SetPosition(int offset, int length)
    {
        nOffset = offset;
        nLength = length;
    }

    // Appends ` prefix:name="escaped value"` (no prefix part without prefix).
    void Format(CStdString& out) const;

    int nKind = -1;            // given by the caller of SetAttribute; not interpreted
    CStdString strName;        // local name
    CStdString strPrefix;      // namespace prefix, empty for none
    CStdString strValue;       // unescaped
    int nOffset = -1;          // position of the name in the parsed text, -1 when not parsed
    int nLength = -1;          // name up to, not including, the closing quote
};

class CStdXmlNode
{
public:
    using CAttributeArray = NStdArrayArray::CStdArray<CStdXmlAttribute, const CStdXmlAttribute&>;
    using CIntArray = NStdArrayArray::CStdArray<int, const int&>;

    CStdXmlNode() = default;
    CStdXmlNode(const CStdXmlNode&) = default;
    CStdXmlNode(CStdXmlNode&&) noexcept = default;
    CStdXmlNode& operator=(const CStdXmlNode&) = default;
    CStdXmlNode& operator=(CStdXmlNode&&) noexcept = default;
    virtual ~CStdXmlNode() = default;

    // Back to the state of a new node.
    void Clear();
    void SetPosition(int offset, int length)
    {
        nOffset = offset;
        nLength = length;
    }

    bool IsElement() const noexcept { return nKind == XMLNODE_ELEMENT || nKind == XMLNODE_ELEMENT_ATTRIBUTES; }

    // Appends an attribute whose value is unescaped first; an attribute of the
    // same name is not replaced. Returns the new index.
    int SetAttribute(const CStdString& name, const CStdString& value, const CStdString& prefix = CStdString(),
                     int kind = 2);
    // Unescapes the attribute's value in place, then appends a copy.
    int AddAttribute(CStdXmlAttribute& attribute);
    // Inserts a copy at the position (clamped to 0 .. count); the value is
    // stored unchanged. Returns the position used.
    int InsertAttribute(const CStdXmlAttribute& attribute, int position);

    // First attribute with the name and, unless ignorePrefix, the prefix
    // (exact comparisons); -1 when there is none.
    int FindAttribute(const CStdString& name, const CStdString& prefix = CStdString(), bool ignorePrefix = false) const;
    CStdString GetAttribute(const CStdString& name, const CStdString& prefix = CStdString(),
                            bool ignorePrefix = false) const;
    // The value, or the default when there is no such attribute (prefix
    // compared). The text overloads keep a literal default from turning
    // into the ignore-prefix flag.
    CStdString GetAttribute(const CStdString& name, const CStdString& prefix, const char* defaultValue) const;
    CStdString GetAttribute(const CStdString& name, const CStdString& prefix, const CStdString& defaultValue) const;
    bool RemoveAttribute(const CStdString& name, const CStdString& prefix = CStdString(), bool ignorePrefix = false);
    bool RemoveAttributeAt(int index);
    int FindAttributeByPrefix(const CStdString& prefix) const;
    void GetAttributesByPrefix(const CStdString& prefix, CIntArray& indexes) const;

    // Appends the node's own markup (for an element its start or empty-element
    // tag) and puts its end tag, or an empty text, into closing. A comment's
    // "--" runs are shortened in the node itself first.
    void Format(CStdString& out, CStdString& closing);

    bool bDeclareNamespaces = false; // adding the node to a tree gives it the xmlns:xsi and xmlns:xsd attributes
    bool bHasContent = false;        // an element is written with start and end tag, else as "<name/>"
    int nKind = XMLNODE_NONE;
    CStdString strName;               // element or processing-instruction name, without prefix
    CStdString strPrefix;             // namespace prefix, empty for none
    CStdString strText;               // text, comment, CDATA or declaration content, unescaped
    CAttributeArray aAttributes;      // in document order
    int nOffset = -1;                 // position in the parsed text, -1 when not parsed
    int nLength = -1;                 // extent in the parsed text, -1 when not parsed
};

class CStdXmlTree : public CStdTree<CStdXmlNode>
{
public:
    using CIntArray = NStdArrayArray::CStdArray<int, const int&>;

    // Namespace names given to a node with bDeclareNamespaces.
    static constexpr const char* XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";
    static constexpr const char* XSD_NAMESPACE = "http://www.w3.org/2001/XMLSchema";

    CStdXmlTree() = default;
    CStdXmlTree(const CStdXmlTree&) = default;
    CStdXmlTree& operator=(const CStdXmlTree&) = default;
    ~CStdXmlTree() override;

    // The label of a node is its name (FindNodes and FindNodesByLabel of the
    // template compare it).
    void GetNodeLabel(int node, const CStdXmlNode& item, CStdString& label) const override;

    // Empties the tree and starts a document; with the flag the root's first
    // child is the declaration <?xml version="..." encoding="..."?>.
    void Reset(bool withDeclaration, const CStdString& encoding, const CStdString& version);

    // Stores a copy of the node under the parent at the position code and
    // marks the parent as having content. A node with bDeclareNamespaces gets
    // the two schema namespace attributes first (the caller's object too).
    // Returns the new index, -1 when the node array cannot grow.
    int AddNode(CStdXmlNode& node, int parent, int position = TREE_LAST_CHILD);
    int AddRootElement(CStdXmlNode& node, int parent, int position = TREE_LAST_CHILD)
    {
        return AddNode(node, parent, position);
    }

    // Copies the source node (-1: the source's root), its following siblings
    // and all their descendants under the parent; the first copy goes to the
    // position, the others are appended. Returns the first copy, -1 when the
    // source has no such node or the node array is full.
    int AddSubtree(const CStdXmlTree& source, int sourceIndex, int parent, int position = TREE_LAST_CHILD);

    // Replaces index by its first child with exactly that name, or -1.
    void FindChild(const CStdString& name, int& index) const;
    // Replaces index by the first node named name in document order among the
    // node, its subtree and its following siblings' subtrees, or -1. An index
    // outside the node array raises CInvalidArgException; -1 gives -1.
    void FindNode(const CStdString& name, int& index) const;
    // The children of index (-1: the root) named name.
    void FindChildren(const CStdString& name, CIntArray& nodes, int index = -1) const;
    // Every node of start's subtree and its following siblings' subtrees (in
    // document order) holding an attribute with the name and prefix, with
    // that attribute's index in the parallel array.
    void FindNodesWithAttribute(CIntArray& nodes, CIntArray& attributes, const CStdString& name,
                                const CStdString& prefix, int start = -1) const;
    // Appends the indented markup of the node (-1: the root) and its subtree.
    // An index outside the node array raises CInvalidArgException.
    void Format(CStdString& out, int index, CStdString& indentation);
    // Formats the whole document and writes it as a text file (text mode,
    // replacing the file, folders not created).
    bool SaveFile(const CStdPath& path);

    // The XML node at an index; null for -1, an index outside the node
    // array or a free slot.
    CStdXmlNode* GetXmlNode(int index) noexcept;
    const CStdXmlNode* GetXmlNode(int index) const noexcept;

private:
    int NextInDocumentOrder(int node, int stopParent) const noexcept;
};
