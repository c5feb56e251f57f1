// CTorvaLinkGroups: link matrices from link-group files.
#include "model/hyper/TorvaLinkGroups.h"

#include "base/StdRecord.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/kernel/TorvaLinkMatrix.h"

#include <vector>

namespace {

// MakeLower changes the string in place, hence the copy. Both the index keys and the names from
// the file pass through here, which is what makes the comparison ignore case.
std::string Lower(const CStdString& text)
{
    CStdString copy = text;
    copy.MakeLower();
    return copy.Str();
}

} // namespace

void CTorvaLinkGroups::Init(CTorvaLinkMatrix& matrix, const CTorvaHyperModel& workspace)
{
    matrix.SetModelCount(workspace.GetModelCount());
}

void CTorvaLinkGroups::BuildTitleIndex(const CTorvaHyperModel& workspace, CTitleIndex& index)
{
    index.clear();
    for (int id = 0; id < workspace.GetModelCount(); ++id)
    {
        CStdPath path;
        // A model without a path is left out of the index, but id still counts on, so the stored
        // values remain model ids.
        if (!workspace.GetModelPath(id, path))
            continue;
        // PROG1.cbl.mod -> PROG1.cbl -> PROG1
        CStdPath title(path.GetTitle());
        // Assignment replaces an earlier entry: if models 3 and 7 both reduce to "prog1", the key
        // ends up at 7.
        index[Lower(title.GetTitle())] = id;
    }
}

CStdString CTorvaLinkGroups::LoadGroups(CTorvaLinkMatrix& matrix, const CTorvaHyperModel& workspace,
                                        const CStdPath& file)
{
    Init(matrix, workspace);
    CTitleIndex index;
    BuildTitleIndex(workspace, index);
    CStdRecordTable table;
    if (!table.LoadTextFile(file, ';', false))
        return table.GetError();
    std::unordered_map<std::string, std::vector<int>> groups;
    std::vector<std::string> order;
    for (int r = 0; r < table.GetRecordCount(); ++r)
    {
        const CStdRecordString* record = dynamic_cast<const CStdRecordString*>(&table.GetRecord(r));
        // Short lines are skipped without an error, as are lines naming an unknown model below.
        if (record == nullptr || record->GetFieldCount() < 2)
            continue;
        const auto it = index.find(Lower(record->FieldAt(1)));
        if (it == index.end())
            continue;
        // The group name is taken as written, so "A" and "a" are two groups.
        const std::string group = record->FieldAt(0).Str();
        auto [g, isNew] = groups.try_emplace(group);
        // The map has no dependable order; this list keeps the groups in the order they first
        // appear in the file.
        if (isNew)
            order.push_back(group);
        g->second.push_back(it->second);
    }
    for (const std::string& name : order)
    {
        CStdArray<int> ids;
        for (int id : groups[name])
            ids.Add(id);
        matrix.AddGroup(ids);
    }
    return CStdString();
}
