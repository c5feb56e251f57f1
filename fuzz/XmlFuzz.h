// Fuzz entry for the XML reader and writer, shared by the libFuzzer target
// (fuzz/XmlFuzz.cpp) and the bounded fuzz pass of the base tests.
//
// The input is the XML text itself. Each input goes through:
//  - the reader, whose tree must be sound whether the parse succeeds or not
//    (document root, links that agree, nesting within the limit), and whose
//    error text is set exactly when it fails;
//  - for a successful parse, writer -> reader -> writer, which must read
//    back and settle on one text (the reader trims texts once);
//  - the escaping rules: unescaping what Escape made gives the text back.
#pragma once

#include "base/StdXml.h"
#include "base/StdXmlParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace XmlFuzz {

// Inputs above this size are cut: the reader is linear, larger inputs only
// slow the search down.
constexpr size_t kMaxInputSize = 64 * 1024;

inline bool TreeIsSound(const CStdXmlTree& tree)
{
    const int root = tree.GetRoot();
    const CStdXmlNode* rootItem = tree.GetXmlNode(root);
    if (rootItem == nullptr || rootItem->nKind != XMLNODE_DOCUMENT || rootItem->strName != "root")
        return false;
    if (tree.GetParent(root) != -1 || tree.NextSibling(root) != -1)
        return false;
    // Walk the whole tree in document order without recursion, counting the
    // depth of elements.
    int depth = 0;
    int node = root;
    long visited = 0;
    while (node >= 0)
    {
        if (++visited > 10'000'000)
            return false; // a cycle
        for (int child = tree.FirstChild(node); child >= 0; child = tree.NextSibling(child))
            if (tree.GetParent(child) != node || tree.GetXmlNode(child) == nullptr)
                return false;
        const CStdXmlNode* item = tree.GetXmlNode(node);
        if (item->nKind < XMLNODE_DOCUMENT || item->nKind > XMLNODE_DECLARATION)
            return false;
        if (item->nKind != XMLNODE_DOCUMENT && item->nKind != XMLNODE_ELEMENT &&
            item->nKind != XMLNODE_ELEMENT_ATTRIBUTES && tree.FirstChild(node) >= 0)
            return false; // only elements and the document hold nodes
        if (item->nKind == XMLNODE_ELEMENT && !item->aAttributes.IsEmpty())
            return false;
        if (item->bHasContent != (tree.FirstChild(node) >= 0) && item->nKind != XMLNODE_DOCUMENT)
            return false;
        const int first = tree.FirstChild(node);
        if (first >= 0)
        {
            if (++depth > CStdXmlParser::MAX_DEPTH + 1)
                return false;
            node = first;
            continue;
        }
        while (node >= 0 && tree.NextSibling(node) < 0)
        {
            node = tree.GetParent(node);
            --depth;
        }
        if (node >= 0)
            node = tree.NextSibling(node);
    }
    return true;
}

inline bool RunOne(const uint8_t* data, size_t size)
{
    if (size > kMaxInputSize)
        size = kMaxInputSize;
    const CStdString text(std::string_view(reinterpret_cast<const char*>(data), size));

    CStdXmlParser parser;
    const bool ok = parser.ParseText(text);
    if (ok != parser.GetError().IsEmpty())
        return false;
    CStdXmlTree tree;
    parser.GetTree(tree);
    if (!TreeIsSound(tree))
        return false;

    if (ok)
    {
        // The reader trims texts, so blanks that a character reference made
        // (&#32;) are lost once; from the second writing on the text must
        // stay the same.
        CStdString first;
        CStdString indentation;
        tree.Format(first, -1, indentation);
        if (!indentation.IsEmpty())
            return false;
        CStdXmlParser again;
        if (!again.ParseText(first))
            return false;
        CStdXmlTree reread;
        again.GetTree(reread);
        CStdString second;
        reread.Format(second, -1, indentation);
        if (!again.ParseText(second))
            return false;
        CStdXmlTree third;
        again.GetTree(third);
        CStdString thirdText;
        third.Format(thirdText, -1, indentation);
        if (thirdText != second)
            return false;

        // A copy of the document below a fresh one writes the same nodes.
        CStdXmlTree copy;
        copy.Reset(false, CStdString(), CStdString());
        if (reread.FirstChild(reread.GetRoot()) >= 0)
        {
            copy.AddSubtree(reread, reread.FirstChild(reread.GetRoot()), copy.GetRoot(), TREE_LAST_CHILD);
            CStdString copied;
            copy.Format(copied, -1, indentation);
            if (copied != second)
                return false;
        }
    }

    // Unescaping what Escape made gives the text back, whatever it holds.
    CStdString escaped(text);
    CStdXmlFormatter::Escape(escaped);
    if (!CStdXmlFormatter::Unescape(escaped) || escaped != text)
        return false;
    CStdString unescaped(text);
    int bad = -1;
    if (!CStdXmlFormatter::Unescape(unescaped, &bad) && (bad < 0 || bad >= text.GetLength()))
        return false;
    return true;
}

} // namespace XmlFuzz
