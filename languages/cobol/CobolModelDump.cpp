// CobolShapeDump.
#include "languages/cobol/CobolModelDump.h"

#include "model/kernel/TorvaModel.h"

#include <string>
#include <unordered_map>
#include <vector>

CStdString CobolShapeDump(const CTorvaModel& model)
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
        const int node = o.GetIncludeTreeNode();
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
