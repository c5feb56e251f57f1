// CobolShapeDump.
#include "languages/cobol/CobolModelDump.h"

#include "languages/cobol/CobolKeptCopy.h"
#include "languages/cobol/CobolModel.h"
#include "model/kernel/TorvaModel.h"

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// " [file]" for the file of the include node when that is not the source,
// the nodes written in place taken as their includer's; empty otherwise.
std::string FileMark(const CTorvaIncludeTree& tree, int node, const std::set<int>& writtenInPlace)
{
    for (int steps = tree.GetSlotCount(); steps > 0 && writtenInPlace.count(node) != 0; --steps)
        node = tree.GetParent(node);
    if (node == tree.GetRoot() || !tree.IsNode(node))
        return std::string();
    return " [" + tree.GetNodeFileName(node).Str() + "]";
}

} // namespace

CStdString CobolShapeDump(const CTorvaModel& model, const std::set<int>& writtenInPlace)
{
    CTorvaModel::CIntArray order;
    model.GetSubtreeObjects(model.GetRoot(), TORVA_ORDER_PRE, order, true);
    std::unordered_map<int, int> position;
    position.reserve(static_cast<size_t>(order.GetSize()));
    for (int i = 0; i < order.GetSize(); ++i)
        position.emplace(order[i], i);
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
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
        out += FileMark(tree, o.GetIncludeTreeNode(), writtenInPlace);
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

// A word that opens or closes a block of statements, upper-cased; "-" for
// any other token (a period, an operand, a verb).
std::string BoundaryWord(const CRumaTokenStream& tokens, int token)
{
    if (token < 0 || token >= tokens.GetCount())
        return "-";
    std::string word = tokens.GetTokenText(token).Str();
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kWords[] = {"ELSE", "THEN", "WHEN", "OTHER", "END", "DECLARATIVES"};
    for (const char* known : kWords)
        if (word == known)
            return word;
    return word.rfind("END-", 0) == 0 ? word : "-";
}

// Where a kept COPY statement stands, as two models of the same program
// place it alike: the file that holds it, the innermost object whose text
// holds it (by its place in pre-order and its symbol), how many of that
// object's parts stand before it and the last of them, and the words
// around it that open or close a block (the first tokens before and after
// it that are no comments).
std::string KeptCopyPlace(const CTorvaModel& model, const std::unordered_map<int, int>& position, int token,
                          const std::set<int>& writtenInPlace)
{
    const CRumaTokenStream& tokens = model.GetTokenStream();
    const auto holds = [&](int object) {
        const CTorvaObject& o = model.GetObjectConst(object);
        return o.GetTokenBegin() >= 0 && o.GetTokenBegin() < token && token < o.GetTokenEnd();
    };
    int inside = model.GetRoot();
    for (bool deeper = true; deeper;)
    {
        deeper = false;
        for (const int sub : model.GetObjectConst(inside).GetSubObjects())
            if (holds(sub))
            {
                inside = sub;
                deeper = true;
                break;
            }
    }
    int before = 0;
    int last = -1;
    for (const int sub : model.GetObjectConst(inside).GetSubObjects())
    {
        const CTorvaObject& o = model.GetObjectConst(sub);
        if (o.GetTokenEnd() >= 0 && o.GetTokenEnd() < token)
        {
            ++before;
            last = sub;
        }
    }
    int previous = token - 1;
    while (previous >= 0 && tokens.IsComment(previous))
        --previous;
    int next = token + 1;
    while (next < tokens.GetCount() && tokens.IsComment(next))
        ++next;
    // The include node whose text holds the statement, the innermost.
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
    const int offset = tokens.GetAt(token).iOffset;
    const int innermost = tree.FindInnermostNodeAt(offset);
    const auto at = position.find(inside);
    std::string place = "in " + (at == position.end() ? std::string("?") : std::to_string(at->second)) + " " +
                        model.GetSymbolText(inside).Str() + " after " + std::to_string(before) + " " +
                        (last == -1 ? std::string("-") : model.GetSymbolText(last).Str()) + " between " +
                        BoundaryWord(tokens, previous) + " " + BoundaryWord(tokens, next);
    return place + FileMark(tree, innermost == -1 ? tree.GetRoot() : innermost, writtenInPlace);
}

} // namespace

CStdString CobolSourceFacts(const CTorvaModel& model, const std::set<int>& writtenInPlace)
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
    // lines are broken, and where it stands.
    const std::vector<int> kept = FindKeptCopies(tokens);
    std::unordered_map<int, int> position;
    if (!kept.empty())
        for (int i = 0; i < order.GetSize(); ++i)
            position.emplace(order[i], i);
    for (const int token : kept)
    {
        SCobolKeptCopy copy;
        const CStdString written = tokens.GetTokenText(token);
        out += "kept " + (copy.Parse(written) ? copy.Canonical() : SCobolKeptCopy::JoinLines(written)).Str() + "\n";
        out += "  " + KeptCopyPlace(model, position, token, writtenInPlace) + "\n";
    }
    return CStdString(std::move(out));
}
