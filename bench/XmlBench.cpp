// Reading and writing XML documents of growing size: both must stay linear
// in the number of nodes (the node array grows geometrically). The ranges
// run warm (one parser pass after pass); BM_XmlParseFirstUse reads with a
// fresh parser after the memory went back to the system, as a run reads a
// file it has not seen, at two sizes 16 times apart.
#include "base/StdXml.h"
#include "base/StdXmlParser.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

CStdString MakeDocument(int elements)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kiv type=\"exec\">\n";
    for (int i = 0; i < elements; ++i)
        text += "   <option name=\"Option &amp; " + std::to_string(i) + "\" type=\"string\" value=\"v\">t</option>\n";
    text += "</kiv>";
    return CStdString(std::move(text));
}

void BM_XmlParse(benchmark::State& state)
{
    const CStdString text = MakeDocument(static_cast<int>(state.range(0)));
    CStdXmlParser parser;
    for (auto _ : state)
    {
        const bool ok = parser.ParseText(text);
        benchmark::DoNotOptimize(ok);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_XmlParse)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);

void BM_XmlParseFirstUse(benchmark::State& state)
{
    const CStdString text = MakeDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        bench::ColdStart(state);
        CStdXmlParser parser;
        const bool ok = parser.ParseText(text);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
    bench::SetPerUnit(state, static_cast<double>(state.range(0)), "element");
}
BENCHMARK(BM_XmlParseFirstUse)->Arg(1 << 12)->Arg(1 << 16)->Unit(benchmark::kMillisecond);

void BM_XmlFormat(benchmark::State& state)
{
    CStdXmlParser parser;
    parser.ParseText(MakeDocument(static_cast<int>(state.range(0))));
    CStdXmlTree tree;
    parser.GetTree(tree);
    for (auto _ : state)
    {
        CStdString out;
        CStdString indentation;
        tree.Format(out, -1, indentation);
        benchmark::DoNotOptimize(out.GetLength());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XmlFormat)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
