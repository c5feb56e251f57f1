// CTorvaHyperModel: settling a run's numbering.
//
// The threads of a run register their new models, and write models whose
// maps add global symbols and values, in the order they happen to finish:
// the ids and the global tables depend on it, and so do the bytes of every
// model file that names a model of the run. SettleRun gives them an order
// of the run's choosing afterwards. Model files hold model ids in their
// objects, their links and their views; a file that names a moved id is
// read, renumbered and written again. The global entries the run added are
// cut off and added again model by model in id order.
#include "model/hyper/TorvaHyperModel.h"

#include "base/StdThread.h"
#include "model/kernel/TorvaLinkerView.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace {

// The entry of id i moves to newIds[i]; entries past the map stay. A list
// shorter than the map grows to its length.
template <class T>
void Permute(CStdArray<T>& list, const std::vector<int>& newIds)
{
    const int n = static_cast<int>(newIds.size());
    if (list.GetSize() < n)
        list.SetSize(n);
    CStdArray<T> moved;
    moved.SetSize(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
        moved[i < n ? newIds[static_cast<size_t>(i)] : i] = list[i];
    list = std::move(moved);
}

// Runs the step for 0 .. count - 1 on up to one thread per processor.
template <class Step>
void RunSideBySide(size_t count, const Step& step)
{
    const size_t nThreads = std::min(count, static_cast<size_t>(std::max(1, CStdThread::GetProcessorCount())));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++)
            step(i);
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < nThreads; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

CTorvaHyperModel::SRunStart CTorvaHyperModel::GetRunStart() const
{
    SRunStart start;
    start.nModels = GetModelCount();
    start.nSymbols = tabSymbols.GetCount();
    start.nSymbolTexts = tabSymbols.GetPool().GetSize();
    start.nValues = tabValues.GetCount();
    return start;
}

bool CTorvaHyperModel::SettleRun(const SRunStart& start, const CIntArray& order)
{
    strError.Empty();
    const int n = GetModelCount();
    const int first = start.nModels;
    if (first < 0 || first > n || order.GetSize() != n - first)
    {
        strError.Format("The order names %d models; the run registered %d!", order.GetSize(), n - first);
        return false;
    }
    std::vector<int> newIds(static_cast<size_t>(n), -1);
    for (int id = 0; id < first; ++id)
        newIds[static_cast<size_t>(id)] = id;
    bool bMoved = false;
    for (int k = 0; k < order.GetSize(); ++k)
    {
        const int old = order[k];
        if (old < first || old >= n || newIds[static_cast<size_t>(old)] != -1)
        {
            strError.Format("Model %d is not a model of the run or is named twice!", old);
            return false;
        }
        newIds[static_cast<size_t>(old)] = first + k;
        bMoved = bMoved || old != first + k;
    }
    if (bMoved)
    {
        if (ViewsHoldModelsFrom(first) || GetHandedOverCount() > 0)
        {
            strError = "The models of the run are in the workspace's views; they keep their numbers!";
            return false;
        }
        if (!UnloadAll())
            return false;
        PermuteModelLists(newIds);
    }
    RenumberRunEntries(start);
    return !bMoved || RewriteRenumberedModels(newIds, first);
}

bool CTorvaHyperModel::ViewsHoldModelsFrom(int idFirst) const
{
    if (pLinkerView == nullptr)
        return false;
    for (int id = 0; id < pLinkerView->GetNodeCount(); ++id)
    {
        const CTorvaNode& node = pLinkerView->GetNodeConst(id);
        if (node.IsUsed() && node.idMod >= idFirst)
            return true;
    }
    return false;
}

void CTorvaHyperModel::PermuteModelLists(const std::vector<int>& newIds)
{
    Permute(aidModelLanguage, newIds);
    Permute(anObjects, newIds);
    Permute(aaidSymbol, newIds);
    Permute(aaidValue, newIds);
    Permute(apathModel, newIds);
    Permute(abSelected, newIds);
    Permute(abKeepLoaded, newIds);
    Permute(abChanged, newIds);
    Permute(apModel, newIds);
    RecomputeOffsets(0);
    // The paths moved with their models: the order by path stays.
    for (int& id : aiPathIndex)
        id = CTorvaModel::RenumberedModelId(newIds, id);
    for (int& id : aidRecent)
        id = CTorvaModel::RenumberedModelId(newIds, id);
    std::unordered_map<int, SReferenceCounts> written;
    for (const auto& [id, counts] : m_mapWrittenCounts)
        written[CTorvaModel::RenumberedModelId(newIds, id)] = counts;
    m_mapWrittenCounts = std::move(written);
}

bool CTorvaHyperModel::RewriteRenumberedModels(const std::vector<int>& newIds, int idFirst)
{
    // The file of a model of the run that moved holds its old id; any file
    // holds the old ids of the models of the run its links name, which the
    // note of its last write tells (a model of the run without one is read
    // anyway). The models before the run's that this workspace did not
    // write name none.
    std::vector<int> oldIds(newIds.size());
    for (size_t old = 0; old < newIds.size(); ++old)
        oldIds[static_cast<size_t>(newIds[old])] = static_cast<int>(old);
    std::vector<SRewrite> rewrites;
    for (int id = 0; id < GetModelCount(); ++id)
    {
        const auto written = m_mapWrittenCounts.find(id);
        const bool bMoved = oldIds[static_cast<size_t>(id)] != id;
        const bool bNamesRun =
            written == m_mapWrittenCounts.end() ? id >= idFirst : written->second.idHighestLinked >= idFirst;
        if (!bMoved && !bNamesRun)
            continue;
        SRewrite rewrite;
        rewrite.id = id;
        GetModelPath(id, rewrite.path);
        rewrite.pLanguage = mgrLanguage.GetLanguage(mgrLanguage.FindIndexById(GetModelLanguageId(id)));
        rewrites.push_back(rewrite);
    }
    // Each file is read, renumbered and written on its own, side by side:
    // the workspace itself is not touched until all are done.
    RunSideBySide(rewrites.size(), [&](size_t i) { RewriteRenumbered(rewrites[i], newIds); });
    bool ok = true;
    for (const SRewrite& rewrite : rewrites)
    {
        if (rewrite.bWritten)
            m_mapWrittenCounts[rewrite.id] = rewrite.counts;
        else if (ok)
        {
            strError = rewrite.error;
            ok = false;
        }
    }
    return ok;
}

void CTorvaHyperModel::RewriteRenumbered(SRewrite& rewrite, const std::vector<int>& newIds)
{
    if (rewrite.pLanguage == nullptr)
    {
        rewrite.error.Format("Model %d has no language the workspace knows!", rewrite.id);
        return;
    }
    CTorvaModel* pModel = rewrite.pLanguage->CreateModel();
    CStdSerializer serializer;
    if (!serializer.Load(*pModel, rewrite.path.GetPath()))
        rewrite.error = serializer.GetError();
    else
    {
        pModel->RenumberModelIds(newIds);
        rewrite.bWritten = WriteTakenModel(*pModel, rewrite.path, rewrite.error);
        rewrite.counts = CountReferences(*pModel, rewrite.id);
    }
    pModel->DeleteModel(pModel);
}

void CTorvaHyperModel::RenumberRunEntries(const SRunStart& start)
{
    // The texts of the entries the run added, then the tables as they were
    // before it, then the entries again in the order of the models' maps.
    std::vector<std::pair<CStdString, CStdString>> symbols;
    for (int id = start.nSymbols; id < tabSymbols.GetCount(); ++id)
        symbols.emplace_back(tabSymbols.GetName(id), tabSymbols.GetSubname(id));
    std::vector<CStdString> values;
    for (int id = start.nValues; id < tabValues.GetCount(); ++id)
        values.push_back(tabValues.GetValueText(id));
    if (symbols.empty() && values.empty())
        return;
    tabSymbols.Truncate(start.nSymbols, start.nSymbolTexts);
    tabValues.Truncate(start.nValues);
    for (CIntArray& map : aaidSymbol)
    {
        for (int& global : map)
        {
            if (global >= start.nSymbols)
            {
                const auto& [name, subname] = symbols[static_cast<size_t>(global - start.nSymbols)];
                global = tabSymbols.FindOrAddSymbol(name, subname);
            }
        }
    }
    for (CIntArray& map : aaidValue)
    {
        for (int& global : map)
        {
            if (global >= start.nValues)
                global = tabValues.FindOrAddValue(values[static_cast<size_t>(global - start.nValues)]);
        }
    }
}
