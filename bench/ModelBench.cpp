// Building a model of 1,000,000 objects and walking it, beside a plain
// std::vector of the same object records filled and walked by hand. The model
// pays for its bookkeeping (symbol user lists, the free list, one heap record
// per slot reached through a pointer); the goal is at most three times the
// time per object of the plain vector.
// Sizes: 62,063 and 1,000,000 objects (62 and 1,000 paragraphs). The builds
// run as first use (second argument 1: memory given back to the system
// before every pass) and warm (0); the walks read a model built before.
#include "model/kernel/TorvaModel.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kPerParagraph = 999; // with the root and 1,000 paragraphs: 1,000,000 objects

int Objects(int paragraphs)
{
    return 1 + paragraphs * (1 + kPerParagraph);
}

class CBenchModel : public CTorvaModel
{
public:
    void GetSymbolNames(CStringArray& names) const override
    {
        for (const char* s : {"program", "para", "stat::move", "ref"})
            names.Add(CStdString(s));
    }
};

// The shape every builder makes: a root, then each paragraph and its
// statements (alternately of two symbols), in that order. add(parent, symbol)
// makes one object (parent -1: the root) and returns its id.
template <typename Add>
void BuildShape(int paragraphs, Add add)
{
    const int root = add(-1, 0);
    for (int p = 0; p < paragraphs; ++p)
    {
        const int para = add(root, 1);
        for (int s = 0; s < kPerParagraph; ++s)
            add(para, 2 + (s & 1));
    }
}

void BuildModel(CTorvaModel& m, int paragraphs)
{
    m.Init("bench.cbl");
    BuildShape(paragraphs, [&m](int parent, int symbol) {
        return parent == -1 ? m.CreateScope(-1, symbol) : m.CreateDefinition(parent, symbol);
    });
}

// The same records in a vector: ids, kind and parent set by hand, each
// parent's sub-object list appended to.
void BuildVector(std::vector<CTorvaObject>& v, int paragraphs)
{
    v.clear();
    BuildShape(paragraphs, [&v](int parent, int symbol) {
        const int id = static_cast<int>(v.size());
        v.emplace_back();
        CTorvaObject& o = v.back();
        o.SetObjectId(id);
        o.SetSymbolId(symbol);
        if (parent != -1)
        {
            o.SetParentId(parent);
            v[static_cast<size_t>(parent)].InsertSubObjectId(-1, id);
        }
        else
            o.SetScope(true);
        return id;
    });
}

// The model's own layout by hand: every record on the heap behind a pointer,
// each parent's sub-object list and each symbol's user list appended to.
// What the model adds on top of this is its bookkeeping; what this grows by
// with the size is the memory's (1M records of this size leave the caches).
void BuildHeapRecords(std::vector<CTorvaObject*>& v, std::vector<int> (&users)[4], int paragraphs)
{
    BuildShape(paragraphs, [&v, &users](int parent, int symbol) {
        const int id = static_cast<int>(v.size());
        v.push_back(new CTorvaObject());
        CTorvaObject& o = *v.back();
        o.SetObjectId(id);
        o.SetSymbolId(symbol);
        users[symbol].push_back(id);
        if (parent != -1)
        {
            o.SetParentId(parent);
            v[static_cast<size_t>(parent)]->InsertSubObjectId(-1, id);
        }
        else
            o.SetScope(true);
        return id;
    });
}

void PerObject(benchmark::State& state)
{
    state.counters["per_object"] =
        benchmark::Counter(Objects(static_cast<int>(state.range(0))),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ModelBuild(benchmark::State& state)
{
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        CBenchModel m;
        BuildModel(m, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(m.GetObjectCount());
    }
    PerObject(state);
}
BENCHMARK(BM_ModelBuild)->ArgsProduct({{62, 1000}, {bench::FIRST_USE, bench::WARM}})->Unit(benchmark::kMillisecond);

void BM_VectorBuild(benchmark::State& state)
{
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        std::vector<CTorvaObject> v;
        BuildVector(v, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(v.size());
    }
    PerObject(state);
}
BENCHMARK(BM_VectorBuild)->ArgsProduct({{62, 1000}, {bench::FIRST_USE, bench::WARM}})->Unit(benchmark::kMillisecond);

void BM_HeapRecordsBuild(benchmark::State& state)
{
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        std::vector<CTorvaObject*> v;
        std::vector<int> users[4];
        BuildHeapRecords(v, users, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(v.size());
        for (CTorvaObject* p : v)
            delete p;
    }
    PerObject(state);
}
BENCHMARK(BM_HeapRecordsBuild)
    ->ArgsProduct({{62, 1000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

// The walk: pre-order from the root through the sub-object lists, reading
// every object's symbol.
void BM_ModelWalk(benchmark::State& state)
{
    CBenchModel m;
    BuildModel(m, static_cast<int>(state.range(0)));
    std::vector<int> stack;
    for (auto _ : state)
    {
        long long sum = 0;
        stack.assign(1, m.GetRoot());
        while (!stack.empty())
        {
            const int id = stack.back();
            stack.pop_back();
            sum += m.GetSymbolId(id);
            for (int i = m.GetChildCount(id) - 1; i >= 0; --i)
                stack.push_back(m.GetChild(id, i));
        }
        benchmark::DoNotOptimize(sum);
    }
    PerObject(state);
}
BENCHMARK(BM_ModelWalk)->Arg(62)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ModelSubtreeList(benchmark::State& state)
{
    CBenchModel m;
    BuildModel(m, static_cast<int>(state.range(0)));
    CStdArray<int> ids;
    for (auto _ : state)
    {
        m.GetSubtreeObjects(m.GetRoot(), TORVA_ORDER_PRE, ids, true);
        long long sum = 0;
        for (int id : ids)
            sum += m.GetSymbolId(id);
        benchmark::DoNotOptimize(sum);
    }
    PerObject(state);
}
BENCHMARK(BM_ModelSubtreeList)->Arg(62)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_VectorWalk(benchmark::State& state)
{
    std::vector<CTorvaObject> v;
    BuildVector(v, static_cast<int>(state.range(0)));
    std::vector<int> stack;
    for (auto _ : state)
    {
        long long sum = 0;
        stack.assign(1, 0);
        while (!stack.empty())
        {
            const int id = stack.back();
            stack.pop_back();
            const CTorvaObject& o = v[static_cast<size_t>(id)];
            sum += o.GetSymbolId();
            for (int i = o.GetSubObjectCount() - 1; i >= 0; --i)
                stack.push_back(o.GetSubObject(i));
        }
        benchmark::DoNotOptimize(sum);
    }
    PerObject(state);
}
BENCHMARK(BM_VectorWalk)->Arg(62)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
