// CobolShapeDump.
#include "languages/cobol/CobolModelDump.h"

#include "languages/cobol/CobolKeptCopy.h"
#include "languages/cobol/CobolModel.h"
#include "model/kernel/TorvaModel.h"

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

CStdString CobolShapeDump(const CTorvaModel& model, const std::set<int>& writtenInPlace)
{
    CTorvaModel::CIntArray order;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_PRE, order, true);
    std::unordered_map<int, int> position;
    position.reserve(static_cast<size_t>(order.GetSize()));
    for (int i = 0; i < order.GetSize(); ++i)
        position.emplace(order[i], i);
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
    const int root = tree.GetRoot();
    std::string out;
    std::vector<int> depthOf(static_cast<size_t>(order.GetSize()), 0);
    for (int i = 0; i < order.GetSize(); ++i)
    {
        const int id = order[i];
        const int parent = model.GetParent(id);
        const auto p = position.find(parent);
        const int depth = p == position.end() ? 0 : depthOf[static_cast<size_t>(p->second)] + 1;
        depthOf[static_cast<size_t>(i)] = depth;
        const CTorvaObject& o = model.GetObjectConst(id);
        out.append(static_cast<size_t>(depth), ' ');
        out += o.GetNotationText(model.GetSymbolText(id), CTorvaModel::EscapeText(model.GetValueText(id))).Str();
        int node = o.GetIncludeTreeNode();
        for (int steps = tree.GetSlotCount(); steps > 0 && writtenInPlace.count(node) != 0; --steps)
            node = tree.GetParent(node);
        if (node != root && tree.IsNode(node))
            out += " [" + tree.GetNodeFileName(node).Str() + "]";
        const CTorvaHyperLink& up = o.GetUplink();
        if (!up.IsEmpty())
        {
            const auto target = up.IsInModel(model.GetModelId()) ? position.find(up.GetObjectId()) : position.end();
            out += target == position.end() ? " -> ?" : " -> " + std::to_string(target->second);
        }
        out += '\n';
    }
    return CStdString(std::move(out));
}

namespace {

// The literal a token holds, its delimiters made double quotes (a prefix
// such as X stays); empty for any other token.
std::string LiteralOf(const std::string& token)
{
    const size_t open = token.size() >= 2 && std::isalpha(static_cast<unsigned char>(token[0])) ? 1 : 0;
    if (token.size() < open + 2 || (token[open] != '\'' && token[open] != '"') || token.back() != token[open])
        return std::string();
    std::string literal = token;
    literal[open] = literal.back() = '"';
    return literal;
}

// The words of the object's text, one blank between them, upper-cased.
std::string WordsOf(const CTorvaModel& model, int object)
{
    const CTorvaObject& o = model.GetObjectConst(object);
    const CRumaTokenStream& tokens = model.GetTokenStream();
    std::string words;
    bool bBlank = false;
    for (int token = o.GetTokenBegin(); token >= 0 && token <= o.GetTokenEnd() && token < tokens.GetCount(); ++token)
    {
        const CStdString text = tokens.GetTokenText(token);
        for (const char c : text.View())
        {
            if (std::isspace(static_cast<unsigned char>(c)) != 0)
                bBlank = !words.empty();
            else
            {
                if (bBlank)
                    words += ' ';
                bBlank = false;
                words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
    }
    return words;
}

} // namespace

CStdString CobolSourceFacts(const CTorvaModel& model)
{
    CTorvaModel::CIntArray order;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_PRE, order, true);
    const CRumaTokenStream& tokens = model.GetTokenStream();
    std::string out;
    for (const int id : order)
    {
        const CTorvaObject& o = model.GetObjectConst(id);
        if (o.GetSymbolId() == CCobolModel::SYM_ORGANIZATION)
        {
            out += "organization " + WordsOf(model, id) + "\n";
            continue;
        }
        const int token = o.GetTokenBegin();
        if (!o.IsValue() || token < 0 || token != o.GetTokenEnd() || token >= tokens.GetCount())
            continue;
        const std::string literal = LiteralOf(tokens.GetTokenText(token).Str());
        if (!literal.empty())
            out += "literal " + literal + "\n";
    }
    // The COPY statements kept in the text (the model has no object for
    // them), each as one line that reads the same however the statement's
    // lines are broken.
    for (const int token : FindKeptCopies(tokens))
    {
        SCobolKeptCopy copy;
        const CStdString written = tokens.GetTokenText(token);
        out += "kept " + (copy.Parse(written) ? copy.Canonical() : SCobolKeptCopy::JoinLines(written)).Str() + "\n";
    }
    return CStdString(std::move(out));
}
