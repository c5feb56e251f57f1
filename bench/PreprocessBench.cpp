// The preprocessor base on generated programs of 10k, 100k and 1M lines:
// parse with a small preprocessor grammar, remove marked tokens, apply a
// REPLACE, expand a COPY statement every 40 lines (copybooks that copy one
// another, some with REPLACING) and write the expanded text and its index
// map. The counter "time_per_line" must stay flat across the sizes (within
// 1.5x): nothing may cost time in proportion to the size of the program.
// Second argument: 1 first use (a fresh copy of the prototype with an empty
// member cache, memory given back to the system before the pass: the first
// file of a run), 0 warm (one preprocessor expanding file after file, as a
// worker does). Goal: 500,000 lines per second of CPU time.
// BM_ReadWriteOnly reads the program and writes it out unchanged, in the
// same run: the floor that any preprocessor pays for its input and output.
#include "base/StdTextFile.h"
#include "preprocessor/QuarnPreprocessor.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="prep" language="prep" casesensitivity="false">
   <token name="x_note" type="comment"><pattern regex='"*>"[!\n]*'/></token>
   <token name="c_blank" type="comment"><pattern regex='[ \t\r\n]+'/></token>
   <token name="COPY" type="keyword"><pattern regex='copy'/></token>
   <token name="REPLACING" type="keyword"><pattern regex='replacing'/></token>
   <token name="REPLACE" type="keyword"><pattern regex='replace'/></token>
   <token name="BY" type="keyword"><pattern regex='by'/></token>
   <token name="OF" type="keyword"><pattern regex='of'/></token>
   <token name="OFF" type="keyword"><pattern regex='off'/></token>
   <token name="t_pseudo"><pattern regex='\=\='/></token>
   <token name="t_quoted" type="literal"><pattern regex='\"[!\"\n]*\"'/></token>
   <token name="t_apos" type="literal"><pattern regex="'[!'\n]*'"/></token>
   <token name="t_word" type="identifier"><pattern regex='[A-Za-z0-9_][A-Za-z0-9_\-]*'/></token>
   <token name="t_dot"><pattern regex='\.'/></token>
   <token name="t_other"><pattern regex='[!A-Za-z0-9_ \t\r\n\.\"]'/></token>
</tokens>
)";

const char* const kGrammar = R"(
source : items {source(0)} ;
items : | items item ;
item : copy-stmt | replace-stmt | word | t_dot | t_pseudo ;
word : t_word | t_quoted | t_apos | t_other | BY | OF | OFF | REPLACING ;
copy-stmt : COPY member t_dot {copy(0, 1, 2)}
          | COPY member OF library t_dot {copy(0, 1, 2, 3, 4)}
          | COPY member REPLACING pairs t_dot {copy(0, 1, 2, 3, 4)} ;
member : name {file(0)} ;
library : name {library(0)} ;
name : t_word | t_quoted | t_apos ;
replace-stmt : REPLACE pairs t_dot {replace(0, 1, 2)} | REPLACE OFF t_dot {replace(0, 1, 2)} ;
pairs : pair | pairs pair ;
pair : operand BY operand {replacing(0, 2)} ;
operand : t_pseudo pseudo-words t_pseudo {literal-text(0, 1, 2)}
        | t_word {delimited-text(0)} ;
pseudo-words : pseudo-word | pseudo-words pseudo-word ;
pseudo-word : word | t_dot ;
)";

constexpr int kCopyEvery = 40;
constexpr int kCopybooks = 8;

// A scratch directory with the copybooks, removed at the end of the run.
class BenchDir
{
public:
    BenchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "prepbench-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr)
            m_path = buffer.data();
        std::filesystem::create_directories(m_path + "/src");
        std::filesystem::create_directories(m_path + "/copy");
        for (int i = 0; i < kCopybooks; ++i)
        {
            std::string text;
            for (int k = 0; k < 12; ++k)
                text += "       05 FIELD-" + std::to_string(k) + " PIC X(10).   *> field\n";
            // Every other copybook copies the next one.
            if (i % 2 == 0)
                text += "       COPY CPY" + std::to_string(i + 1) + ".\n";
            Write("copy/CPY" + std::to_string(i), text);
        }
    }
    ~BenchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;

    const std::string& Path() const { return m_path; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(m_path + "/" + name, std::ios::binary);
        out << text;
    }

private:
    std::string m_path;
};

std::string MakeProgram(int lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 40);
    text += "       REPLACE ==OLD-NAME== BY ==NEW-NAME==.\n";
    for (int i = 1; i < lines; ++i)
    {
        if (i % kCopyEvery == 0)
        {
            const int book = (i / kCopyEvery) % kCopybooks;
            if (book % 4 == 1)
                text += "       COPY CPY" + std::to_string(book) + " REPLACING FIELD-1 BY ITEM-1.\n";
            else
                text += "       COPY CPY" + std::to_string(book) + ".\n";
        }
        else if (i % 7 == 0)
        {
            text += "       MOVE OLD-NAME TO TOTAL.   *> note\n";
        }
        else
        {
            text += "       DISPLAY 'HELLO WORLD' X.\n";
        }
    }
    return text;
}

void BM_Preprocess(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    BenchDir dir;
    dir.Write("src/prog.cbl", MakeProgram(lines));
    CStdArray<CStdString> includeDirs;
    includeDirs.Add(CStdString((dir.Path() + "/copy/").c_str()));
    CQuarnPreprocessor prototype;
    if (!prototype.InitFromText(kTokens, kGrammar, includeDirs, CStdPropValueTable(), true, true))
    {
        state.SkipWithError(prototype.strMessage.GetString());
        return;
    }
    const CStdPath output((dir.Path() + "/src/prog.exp").c_str());
    const CStdPath indexMap((dir.Path() + "/src/prog.ixm").c_str());
    CQuarnPreprocessor pre(prototype);
    for (auto _ : state)
    {
        if (state.range(1) == bench::FIRST_USE)
        {
            state.PauseTiming();
            pre = CQuarnPreprocessor();
            pre = prototype;
            // New include directories: a new run with nothing cached.
            pre.SetIncludeDirs(includeDirs, CStdArray<CStdArray<CStdString>>());
            state.ResumeTiming();
            bench::ColdStart(state);
        }
        CStdPath source((dir.Path() + "/src/prog.cbl").c_str());
        if (!pre.Preprocess(source, output, indexMap))
        {
            state.SkipWithError(pre.strMessage.GetString());
            return;
        }
        benchmark::DoNotOptimize(pre.indexMap.GetExpLength());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadWriteOnly(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    BenchDir dir;
    dir.Write("src/prog.cbl", MakeProgram(lines));
    const CStdPath source((dir.Path() + "/src/prog.cbl").c_str());
    const CStdPath output((dir.Path() + "/src/prog.exp").c_str());
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        CStdTextFile in;
        if (!in.Read(source, false, true))
        {
            state.SkipWithError(in.GetError().GetString());
            return;
        }
        CStdTextFile out;
        out.SetText(in.GetText());
        if (!out.Write(output, false, false))
        {
            state.SkipWithError(out.GetError().GetString());
            return;
        }
    }
    bench::SetPerUnit(state, lines, "line");
}

BENCHMARK(BM_ReadWriteOnly)
    ->ArgsProduct({{10000, 160000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preprocess)
    ->ArgsProduct({{10000, 160000}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preprocess)->Args({1000000, bench::WARM})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
