// Helpers of the model-building, model-file and linking tests: a parse tree
// built by hand (labelled nodes over token leaves) and a model class with a
// fixed vocabulary.
#pragma once

#include "base/StdString.h"
#include "base/StdTree.h"
#include "model/kernel/TorvaModel.h"
#include "parser/RumaParseTree.h"

#include <gtest/gtest.h>

#include <string>

namespace buildtest {

// Builds a parse tree: named nodes carry grammar labels, leaves are tokens
// of a text that grows as leaves are added (one blank between tokens).
class CTreeBuilder
{
public:
    CRumaParseTree tree;

    explicit CTreeBuilder(const char* streamName = "C:\\src\\prog.cbl") { tree.tokens.strName = streamName; }

    // A labelled node, the last child of the parent (-1: a top-level node).
    int Node(const char* label, int parent = -1)
    {
        return tree.AddNamedNode(CStdString(label), parent, TREE_LAST_CHILD);
    }
    // A token leaf with the text, the last child of the parent.
    int Leaf(const char* text, int parent)
    {
        if (!tree.tokens.strText.IsEmpty())
            tree.tokens.strText += " ";
        CRumaTokElm token;
        token.idToken = 1;
        token.iOffset = tree.tokens.strText.GetLength();
        token.nLength = static_cast<int>(std::char_traits<char>::length(text));
        token.iLine = token.iEndLine = 0;
        token.iColumn = token.iOffset;
        tree.tokens.strText += text;
        const int index = tree.tokens.Add(token);
        const int node = tree.NewNode(CRumaParseTreeNode(-1, index, index));
        tree.LinkNode(node, parent, TREE_LAST_CHILD);
        return node;
    }
    // Gives every named node the token range of its leaves.
    void Finish()
    {
        for (int node = tree.GetSlotCount() - 1; node >= 0; --node)
            Span(node);
    }

private:
    void Span(int node)
    {
        if (!tree.IsNode(node) || tree.FirstChild(node) == -1)
            return;
        int first = -1;
        int last = -1;
        for (int c = tree.FirstChild(node); c != -1; c = tree.NextSibling(c))
        {
            Span(c);
            const CRumaParseTreeNode& item = tree.ItemAt(c);
            if (item.iFirstToken != -1 && (first == -1 || item.iFirstToken < first))
                first = item.iFirstToken;
            if (item.iLastToken > last)
                last = item.iLastToken;
        }
        tree.ItemAt(node).iFirstToken = first;
        tree.ItemAt(node).iLastToken = last;
    }
};

// A model with fixed symbol and value vocabularies, so that symbol and value
// ids agree between models of the tests.
class CFixedModel : public CTorvaModel
{
public:
    enum : int
    {
        SYM_PROGRAM = 0,
        SYM_VAR = 1,
        SYM_NAME = 2,
        SYM_REF = 3,
        SYM_STAT = 4,
        SYM_FIELD = 5
    };
    void GetSymbolNames(CStringArray& names) const override
    {
        for (const char* s : {"program", "var", "name", "ref", "stat", "field"})
            names.Add(CStdString(s));
    }
    void GetValueNames(CStringArray& names) const override
    {
        for (const char* s : {"PROGA", "WS-A", "WS-B"})
            names.Add(CStdString(s));
    }
    CTorvaModel* CreateModel() const override { return new CFixedModel(); }
    CTorvaModel* Clone() const override { return new CFixedModel(*this); }
};

} // namespace buildtest
