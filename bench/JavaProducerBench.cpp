// The Java producer against plain fwrite, per model of 8 and 128 classes
// (one package and file each), warm and first use (BenchSupport.h):
//  - JavaProduceText: the Java text of every package of the model (the
//    writers and the UTF-8 conversion), no files;
//  - JavaProduceFiles: what the produce job does per model (accessors,
//    texts, paths, directories, one file per package);
//  - FwriteSameBytes: the same bytes written to the same files with fopen,
//    fwrite and fclose, the floor any producer has to stand on.
// Figures: bytes per second and the time per class.
#include "BenchSupport.h"
#include "JavaBenchModel.h"

#include "languages/java/JavaAccessors.h"
#include "languages/java/JavaProducer.h"
#include "platform/HostFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A model with its source file in a folder of its own below the
// temporary directory, the Java text of each package and the files the
// producer writes them to.
struct SBenchModel
{
    std::string dir;
    CJavaModel model;
    std::vector<int> packages;
    std::vector<std::string> texts;
    std::vector<std::string> files;
    size_t bytes = 0;

    explicit SBenchModel(int classes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "migrix-javabench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        const CStdPath source(CStdString((dir + "/Bench.cbl").c_str()));
        model.Init(source.GetPath());
        model.GetIncludeTree().InitRoot(CStdPath(CStdString(dir.c_str()), true), source);
        BuildJavaBenchModel(model, classes);
        CJavaOoToJavaConverter().Run(model);
        CStdArray<int> found;
        model.FindChildrenBySymbol(model.GetRoot(), JAVA_SYM_PACKAGE, found, true);
        CJavaProducer producer;
        for (int package : found)
        {
            packages.push_back(package);
            texts.push_back(producer.ProduceObjectOf(model, package).Str());
            bytes += texts.back().size();
            CStdString reason;
            std::string host;
            CHostFileSystem::ToHostPath(producer.GetPackagePath(package, reason).GetPath(), host, false);
            files.push_back(host);
        }
    }
    ~SBenchModel()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    SBenchModel(const SBenchModel&) = delete;
    SBenchModel& operator=(const SBenchModel&) = delete;
};

void Report(benchmark::State& state, const SBenchModel& m, int classes)
{
    state.SetBytesProcessed(static_cast<int64_t>(m.bytes) * static_cast<int64_t>(state.iterations()));
    bench::SetPerUnit(state, classes, "class");
}

void JavaProduceText(benchmark::State& state)
{
    const int classes = static_cast<int>(state.range(0));
    SBenchModel m(classes);
    CJavaProducer producer;
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        size_t bytes = 0;
        for (int package : m.packages)
            bytes += static_cast<size_t>(producer.ProduceObjectOf(m.model, package).GetLength());
        if (bytes != m.bytes)
            state.SkipWithError("the text differs between runs");
        benchmark::DoNotOptimize(bytes);
    }
    Report(state, m, classes);
}

void JavaProduceFiles(benchmark::State& state)
{
    const int classes = static_cast<int>(state.range(0));
    SBenchModel m(classes);
    CJavaProducer producer;
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        if (!producer.ProduceAll(m.model))
            state.SkipWithError("the model was not produced");
    }
    Report(state, m, classes);
}

void FwriteSameBytes(benchmark::State& state)
{
    const int classes = static_cast<int>(state.range(0));
    SBenchModel m(classes);
    for (const std::string& file : m.files)
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        for (size_t i = 0; i < m.files.size(); ++i)
        {
            std::FILE* out = std::fopen(m.files[i].c_str(), "w");
            if (out == nullptr || std::fwrite(m.texts[i].data(), 1, m.texts[i].size(), out) != m.texts[i].size())
                state.SkipWithError("the file cannot be written");
            if (out != nullptr)
                std::fclose(out);
        }
    }
    Report(state, m, classes);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int classes : {JAVA_BENCH_SMALL, JAVA_BENCH_LARGE})
        for (int mode : {bench::WARM, bench::FIRST_USE})
            b->Args({classes, mode});
    b->ArgNames({"classes", "first_use"})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(JavaProduceText)->Apply(Sizes);
BENCHMARK(JavaProduceFiles)->Apply(Sizes);
BENCHMARK(FwriteSameBytes)->Apply(Sizes);

BENCHMARK_MAIN();
