// Token definitions: CRumaTokenDef and CRumaTokenDefTree.
//
// A language's tokens are defined in an XML token definition file: a `tokens`
// element holding nested `token` elements, each with the `pattern` elements
// (pattern language of CRumaRegEx) that recognise it. The definitions are held
// as a tree under a root named "Configuration". The tree numbers the tokens
// (token ids, in the order the nodes were created), compiles every pattern
// and keeps, for every token set and every container pattern (a pattern with
// nested definitions), 256 candidate lists: list c holds, in tree order, the
// pattern nodes that can start with the character code c. The order inside a
// list is the tokenizer's tie-break order.
//
// A token named "#include <file>" is an include directive: reading a file
// copies the token set of the named file (looked for in the including file's
// folder) below the directive, where it takes part in the including set's
// candidate lists; its token ids follow those of the including file.
//
// Stream record (Save/Load): byte case flag, string language, then the node
// pool as CStdTree stores it, each definition as int32 kind, string text and
// a byte with the case flag of its pattern. Token ids, compiled patterns and
// candidate lists are rebuilt on loading, never stored. Load is ReadStored
// followed by PrepareStored; a caller that keeps compiled trees can read the
// stored form alone and compare it (HasSameStoredForm) before compiling.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "base/StdTree.h"
#include "parser/RumaRegEx.h"

class CStdPath;
class CStdXmlParser;
class CStdXmlTree;

// Definition kinds (CRumaTokenDef::iKind).
enum : int
{
    TD_NONE = -1,           // not given a kind
    TD_COMMENT = 0,         // token of type "comment"
    TD_GARBAGE = 1,         // the tokenizer's catch-all for unmatched characters
    TD_XML_COMMENT = 2,     // an XML comment, kept with its text
    TD_IDENTIFIER = 3,      // token of type "identifier"
    TD_KEYWORD = 4,         // token of type "keyword"
    TD_LITERAL = 5,         // token of type "literal"
    TD_PATTERN = 6,         // a pattern; its text is the pattern
    TD_CONFIGURATION = 7,   // the root, "Configuration"
    TD_TOKEN = 8,           // token without (known) type, include directive, included set
    TD_TOKENS = 9           // a token set
};

class CRumaTokenDef : public CStdSerializableObject
{
public:
    int iKind = TD_NONE;
    int idToken = -1;
    CStdString strText;                     // name, pattern text, comment text, "Configuration" or "garbage"
    CRumaRegEx rx;                          // compiled pattern; its case flag also serves include directives
    CStdArray<CStdArray<int>> aaCandidates; // empty, or 256 lists of node indexes

    CRumaTokenDef() = default;
    CRumaTokenDef(const CRumaTokenDef&) = default;
    CRumaTokenDef& operator=(const CRumaTokenDef&) = default;
    CRumaTokenDef(CRumaTokenDef&&) noexcept = default;
    CRumaTokenDef& operator=(CRumaTokenDef&&) noexcept = default;
    ~CRumaTokenDef() override;

    // Kind and id -1, empty text, empty (case-sensitive) pattern, no lists.
    void Reset();

    bool HasCandidateLists() const noexcept { return aaCandidates.GetSize() == 256; }
    // True when the pattern has been compiled (has a tree).
    bool IsCompiled() const noexcept { return rx.tree.GetRoot() >= 0; }

    // int32 kind, string text, byte case flag of the pattern. Load leaves the
    // pattern uncompiled with that case flag.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CRumaTokenDefTree : public CStdTree<CRumaTokenDef>
{
public:
    // Include directives nest at most this deep (a file including itself by
    // another spelling of its path would otherwise be read without end).
    static constexpr int MAX_INCLUDE_DEPTH = 64;

    bool bCaseSensitive = false;
    CStdString strMessage;
    CStdString strLanguage;
    CStdArray<int> aTokenNodes; // node index of every token id

    CRumaTokenDefTree() = default;
    CRumaTokenDefTree(const CRumaTokenDefTree&) = default;
    CRumaTokenDefTree& operator=(const CRumaTokenDefTree&) = default;
    CRumaTokenDefTree(CRumaTokenDefTree&&) noexcept = default;
    CRumaTokenDefTree& operator=(CRumaTokenDefTree&&) noexcept = default;
    ~CRumaTokenDefTree() override;

    // ---- reading and writing XML ----------------------------------------------

    // Clears the tree and reads a token definition file with its includes.
    // False with strMessage set on failure (the nodes read so far stay).
    bool LoadXml(const CStdPath& path);
    // Reads definitions from a text into an empty tree; include directives
    // stay ordinary tokens. False with the XML reader's message on failure.
    bool ParseXml(const CStdString& text);
    // Writes the tree as a token definition file; every include directive's
    // set is written back to the file it came from. The tree itself is not
    // changed. The garbage token has no XML form and is left out.
    bool SaveXml(const CStdPath& path);
    // The document of the tree as a text (no files written).
    void FormatXml(CStdString& out) const;

    // Converts the children of an XML node under a definition node.
    void ConvertXml(const CStdXmlTree& xml, int xmlNode, int defNode);

    // ---- object stream ------------------------------------------------------

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // The stored form only: nodes, texts and case flags, nothing compiled.
    bool ReadStored(CStdSerializer& serializer);
    // Compiles a tree that ReadStored gave: the patterns, with the case flag
    // of the tree or of the include directive above them, lists and ids.
    void PrepareStored();
    // True when both trees hold the same stored form (slots, links, kinds,
    // texts, case flags, language): compiling them gives the same tree.
    bool HasSameStoredForm(const CRumaTokenDefTree& other) const;
    // The stream record alone in a file of its own (no header).
    bool LoadFromFile(const CStdPath& path);
    bool SaveToFile(const CStdPath& path);

    // ---- building -------------------------------------------------------------

    // Empties nodes, ids, message and language; case-insensitive.
    void RemoveAll() override;
    // Compiles every uncompiled pattern of the node's subtree (-1: the whole
    // tree) with the case flag, then rebuilds candidate lists and token ids.
    void CompilePatterns(bool bCase, int node = -1);
    void BuildCandidateLists();
    void AssignTokenIds();
    // Appends the garbage definition to the first token set and returns its
    // token id; -1 when there is no token set.
    int AddGarbageToken();

    // ---- queries --------------------------------------------------------------

    // The first child of the root that is a token set; -1 when none.
    int FindTokensNode() const;
    int GetTokenCount() const noexcept { return aTokenNodes.GetSize(); }
    // An id outside 0..count-1 raises CInvalidArgException.
    const CRumaTokenDef& GetTokenDef(int id) const { return ItemAt(aTokenNodes[id]); }
    CRumaTokenDef& GetTokenDef(int id) { return ItemAt(aTokenNodes[id]); }
    CStdString GetTokenName(int id) const { return GetTokenDef(id).strText; }
    int GetTokenKind(int id) const { return GetTokenDef(id).iKind; }
    // The id of the definition's parent; -1 out of range or without parent.
    int GetParentTokenId(int id) const;
    // One name per token id, in id order.
    void GetTokenNames(CStdStringArrayEx& names) const;
    // How a message to the user names the token of the id: the word or
    // symbol its first pattern spells ("CURSOR", "NOT AT END", "'('",
    // "'//'"; words in upper case where the set ignores case), else a word
    // for its class ("a name", "a string", "a number", "a literal", "a
    // keyword", "a symbol", "a comment"). Never the definition's name, which
    // is the grammar's internal id. An id out of range raises.
    CStdString GetTokenDisplayText(int id) const;
    bool IsCaseSensitive() const noexcept { return bCaseSensitive; }
    void SetCaseSensitive(bool bCase) noexcept { bCaseSensitive = bCase; }
    CStdString GetMessage() const { return strMessage; }
    // True when the node has its 256 candidate lists.
    bool HasCandidateLists(int node) const { return IsNode(node) && ItemAt(node).HasCandidateLists(); }
    // The definition of a node in use, else null.
    const CRumaTokenDef* Def(int node) const noexcept { return IsNode(node) ? &aNodes.GetData()[node].item : nullptr; }
    CRumaTokenDef* Def(int node) noexcept { return IsNode(node) ? &aNodes.GetData()[node].item : nullptr; }
    // True for a TD_TOKEN node whose text starts with "#include".
    bool IsIncludeDirective(int node) const;
    // The file name of an include directive's text.
    static CStdString IncludeFileName(const CStdString& text);

    // ---- virtual operations of the node pool ----------------------------------

    void GetNodeLabel(int node, const CRumaTokenDef& item, CStdString& label) const override;
    bool LoadItem(CStdSerializer& serializer, CRumaTokenDef& item) override;
    bool SaveItem(CStdSerializer& serializer, const CRumaTokenDef& item) const override;

private:
    bool LoadXmlNested(const CStdPath& path, CStdArray<CStdString>& chain);
    // Converts what the parser read under a new configuration root; false
    // with the parser's message when the document did not parse.
    bool ConvertDocument(CStdXmlParser& parser, bool bParsed, int& rootNode);
    bool SaveXmlNested(const CStdPath& path, int depth);
    void BuildXml(CStdXmlTree& xml) const;
    // Compiles without rebuilding lists and ids.
    void CompileSubtree(bool bCase, int node);
    // Copies one node with its subtree (not its following siblings) from
    // another tree to a position; returns the copy.
    int CopySubtree(const CRumaTokenDefTree& other, int node, int target, int position);
    void PreOrder(int node, CStdArray<int>& out) const;
};
