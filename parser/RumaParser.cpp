#include "parser/RumaParser.h"

#include <utility>

namespace {

// Copies the forest node `first`, its following siblings and all their
// subtrees into the tree: each top-level copy follows lastTop (the first
// becomes the root of an empty tree), children keep their order. Links are
// made next to known nodes only, so a long top-level list copies in linear
// time.
void CopyChain(const CRumaParseTreeList& forest, int first, CRumaParseTree& tree, int& lastTop)
{
    std::vector<std::pair<int, int>> pending; // forest node, parent copy
    for (int top = first; forest.IsNode(top); top = forest.NextSibling(top))
    {
        const int copy = tree.NewNode(forest.ItemAt(top), forest.GetUser(top));
        if (lastTop == -1)
            tree.LinkNode(copy, -1, TREE_LAST_CHILD);
        else
            tree.LinkNode(copy, lastTop, TREE_AFTER);
        lastTop = copy;
        pending.clear();
        for (int c = forest.LastChild(top); c != -1; c = forest.PreviousSibling(c))
            pending.emplace_back(c, copy);
        while (!pending.empty())
        {
            const auto [node, parent] = pending.back();
            pending.pop_back();
            const int child = tree.NewNode(forest.ItemAt(node), forest.GetUser(node));
            tree.LinkNode(child, parent, TREE_LAST_CHILD);
            for (int c = forest.LastChild(node); c != -1; c = forest.PreviousSibling(c))
                pending.emplace_back(c, child);
        }
    }
}

} // namespace

CRumaParser::CRumaParser()
{
    Reset();
}

CRumaParser::CRumaParser(const CRumaParser& other) = default;
CRumaParser& CRumaParser::operator=(const CRumaParser& other) = default;
CRumaParser::~CRumaParser() = default;

SStdObjectIdentity CRumaParser::GetIdentity() const
{
    return {kObjectName, kObjectVersion};
}

void CRumaParser::Reset()
{
    strMessage.Empty();
    tokenizer.Reset();
    bNoStartRule = false;
    bCaseSensitive = false;
    bPumpMessages = true;
    iActionMode = ACTION_MODE_NONE_INSTALLED;
    iErrorToken = -1;
    aaSymbolUses.RemoveAll();
    aSymbolUses.RemoveAll();
    aValueFirstToken.RemoveAll();
    aValueLastToken.RemoveAll();
    aRuleActionIndex.RemoveAll();
    aTempValues.RemoveAll();
    aValues.RemoveAll();
    astrNodeNames.Clear();
    lstParseActions.Clear();
    lstForest.RemoveAll();
    m_aFlat.clear();
    m_aFlatPositions.clear();
    m_aPassThrough.clear();
    m_bNoReductionLoops = false;
    m_aCheckpointTokens.clear();
    m_aCheckpoints.clear();
    m_aCheckpointStack.clear();
    m_aErrorStack.clear();
    nodeTemplate = CRumaParseTreeNode();
    pfnProgress = nullptr;
    aRuleAction.RemoveAll();
    aRuleDefaultAction.RemoveAll();
    lstActions.Clear();
    lstDefaultActions.Clear();
    ResetTables();
    // Large sources make large forests: grow the node pool in big steps.
    lstForest.aNodes.SetSize(0, 10000);
    tokenizer.SetPumpMessages(bPumpMessages);
}

void CRumaParser::SetPumpMessages(bool bPump)
{
    bPumpMessages = bPump;
    tokenizer.SetPumpMessages(bPump);
}

bool CRumaParser::Load(const CStdString& path, bool bCompiled)
{
    Reset();
    if (bCompiled)
    {
        CStdPath parserPath(path);
        parserPath.SetExtension("par");
        return Import(parserPath.GetPath());
    }
    CStdPath grammarPath(path);
    grammarPath.SetExtension("bnf");
    CStdPath definitionPath(path);
    definitionPath.SetExtension("xml");
    return LoadFrom(grammarPath.GetPath(), definitionPath.GetPath());
}

bool CRumaParser::LoadFrom(const CStdString& grammarPath, const CStdString& tokenDefinitionPath)
{
    Reset();
    if (!tokenizer.LoadDefinitions(CStdPath(tokenDefinitionPath), false))
    {
        strMessage = tokenizer.GetMessage();
        return false;
    }
    CStdString text;
    if (!ReadBnfFile(grammarPath, text))
        return false;
    return Compile(text, ACTION_MODE_EXPLICIT, false);
}

bool CRumaParser::Create(const CStdString& tokenDefinitionText, const CStdString& grammarText, int actionMode,
                         bool bNoStart)
{
    Reset();
    if (!tokenizer.CreateDefinitions(tokenDefinitionText, false))
    {
        strMessage = "Could not create tokenizer!";
        return false;
    }
    return Compile(grammarText, actionMode, bNoStart);
}

// The nodes and node names of the tree of the last parse (the tokens are
// left to the caller).
void CRumaParser::BuildParseTree(CRumaParseTree& tree) const
{
    tree.RemoveAll();

    // The values on the stack in stack order, as the join of them would
    // chain their nodes; the forest itself is left as it is, so that the
    // tree can be taken any number of times (also from a copy).
    std::vector<int> firsts;
    for (int i = 0; i < aValues.GetSize(); ++i)
    {
        const int first = FirstNode(aValues[i]);
        if (lstForest.IsNode(first))
            firsts.push_back(first);
    }
    if (!firsts.empty())
    {
        int start = firsts[0];
        bool bChildren = false;
        if (iActionMode == ACTION_MODE_DEFAULT && firsts.size() == 1 && lstForest.NextSibling(start) == -1)
        {
            start = lstForest.FirstChild(start);
            bChildren = true;
        }
        // The copy holds at most the forest's nodes: room for them at once.
        tree.aNodes.AddCapacity(lstForest.GetCount());
        int lastTop = -1;
        if (bChildren)
        {
            CopyChain(lstForest, start, tree, lastTop);
        }
        else
        {
            for (const int first : firsts)
                CopyChain(lstForest, first, tree, lastTop);
        }
    }

    // The tree shares the parser's names: they change only when other
    // actions are installed, and then the parser takes a table of its own.
    tree.astrNodeNames = astrNodeNames;
}

void CRumaParser::GetParseTree(CRumaParseTree& tree) const
{
    BuildParseTree(tree);
    tree.SetTokenStream(tokenizer.GetTokenStream());
}

void CRumaParser::TakeParseTree(CRumaParseTree& tree)
{
    BuildParseTree(tree);
    const CRumaTokenStream& stream = tokenizer.GetTokenStream();
    tree.tokens.strName = stream.strName;
    tree.tokens.tokenDefs = stream.tokenDefs;
    tokenizer.TakeTokens(tree.tokens.strText, tree.tokens.aTokens);
    if (lstForest.aNodes.GetCapacity() > KEPT_FOREST_SLOTS)
    {
        lstForest.RemoveAll();
        m_nForestTokens = 0;
    }
}
