// JCL members of about 6k and 100k lines (16x apart), generated: steps with
// continued DD statements, comment lines, sequence numbers and in-stream
// data. One run normalises the member with its index map (the JCL
// preprocessor, written to disk with its data sets gathered), parses it with
// the "IbmJcl" grammar and builds the model. "cold" loads both grammars in
// the run (first use), "warm" reuses loaded ones. The baseline of the same
// run reads the member and counts its lines: what any pass over the text
// costs. Counter "lines_per_second" for every figure.
#include "base/StdTextFile.h"
#include "languages/jcl/JclModel.h"
#include "languages/jcl/JclPreprocessor.h"
#include "parser/RumaParser.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#ifndef MIGRIX_GRAMMAR_DIR
#define MIGRIX_GRAMMAR_DIR "production/0.1 - Grammars"
#endif

namespace {

std::string Pad(const std::string& text, size_t width)
{
    std::string s(text);
    s.resize(width, ' ');
    return s;
}

// About `lines` lines of JCL; 18 lines per step.
std::string MakeJob(int lines)
{
    std::string out = "//BENCHJOB JOB (ACCT,1),'BENCHMARK',CLASS=A,MSGCLASS=X,\n//             NOTIFY=&SYSUID\n";
    int n = 2;
    for (int step = 0; n < lines; ++step)
    {
        const std::string s = std::to_string(step);
        out +=
            Pad("//S" + s + " EXEC PGM=PROG" + std::to_string(step % 50) + ",PARM='RUN " + s + "'", 72) + "00000100\n";
        out += "//* STEP " + s + " READS THE MASTER AND WRITES A GENERATION\n";
        out += "//STEPLIB  DD DSN=PROD.LOADLIB,DISP=SHR\n";
        out += "//IN" + s + " DD DSN=PROD.MASTER.F" + std::to_string(step % 200) + "(MEM" + s + "),\n";
        out += "//* CONTINUED BELOW\n";
        out += "//             DISP=SHR          COMMENT\n";
        out += "//OUT      DD DSN=PROD.GDG.F" + std::to_string(step % 300) + "(+1),DISP=(NEW,CATLG,DELETE),\n";
        out += "//            SPACE=(CYL,(5,5),RLSE),\n";
        out += "//            DCB=(RECFM=FB,LRECL=80,BLKSIZE=0)\n";
        out += "//TEMP     DD DSN=&&TEMP" + s + ",DISP=(NEW,PASS)\n";
        out += "//REPORT   DD SYSOUT=*\n";
        out += "//SYSIN    DD *\n";
        out += "  SORT FIELDS=(1,10,CH,A)\n";
        out += "  INCLUDE COND=(11,2,CH,EQ,C'AB')\n";
        out += "/*\n";
        out += "// IF (S" + s + ".RC <= 4) THEN\n";
        out += "//OK" + s + " EXEC PGM=IEFBR14\n";
        out += "// ENDIF\n";
        n += 18;
    }
    return out;
}

class JclFixture
{
public:
    explicit JclFixture(int lines)
        : m_dir(std::filesystem::temp_directory_path() / ("jclbench-" + std::to_string(lines)))
    {
        std::filesystem::create_directories(m_dir / "src");
        std::filesystem::create_directories(m_dir / "out" / "jcl");
        std::ofstream(m_dir / "src" / "JOB") << MakeJob(lines);
        m_lines = lines;
    }
    ~JclFixture() { std::filesystem::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    std::string Base() const { return m_dir.string() + "/"; }
    int Lines() const { return m_lines; }

private:
    std::filesystem::path m_dir;
    int m_lines = 0;
};

struct Loaded
{
    CJclPreprocessor pre;
    CRumaParser parser;
    bool Load()
    {
        return pre.Init(MIGRIX_GRAMMAR_DIR "/IbmJclPre", CStdArray<CStdString>(), CStdPropValueTable(), false, true,
                        true) &&
               parser.Load(CStdString(MIGRIX_GRAMMAR_DIR "/IbmJcl"), false);
    }
};

// Normalise, write, gather; parse; model. Returns the object count.
int RunOnce(Loaded& loaded, const JclFixture& fx, benchmark::State& state)
{
    loaded.pre.SetBasePath(CStdPath(fx.Base().c_str()));
    CStdPath source(fx.Path("src/JOB").c_str());
    if (!loaded.pre.Preprocess(source, CStdPath(fx.Path("out/jcl/JOB").c_str()),
                               CStdPath(fx.Path("out/jcl/JOB.ixm").c_str())))
    {
        state.SkipWithError(loaded.pre.GetMessage().GetString());
        return 0;
    }
    if (!loaded.parser.Parse(loaded.pre.indexMap.GetExpText()))
    {
        state.SkipWithError(loaded.parser.GetMessage().GetString());
        return 0;
    }
    CRumaParseTree tree;
    loaded.parser.GetParseTree(tree);
    CJclModel model;
    model.CreateFromParser(tree, 0, CStdString("JOB"), false);
    return model.GetObjectCount();
}

void Report(benchmark::State& state, int lines)
{
    state.counters["lines"] = lines;
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_JclWarm(benchmark::State& state)
{
    JclFixture fx(static_cast<int>(state.range(0)));
    Loaded loaded;
    if (!loaded.Load())
    {
        state.SkipWithError("grammar not loaded");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RunOnce(loaded, fx, state));
    Report(state, fx.Lines());
}

void BM_JclCold(benchmark::State& state)
{
    JclFixture fx(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        Loaded loaded;
        if (!loaded.Load())
        {
            state.SkipWithError("grammar not loaded");
            break;
        }
        benchmark::DoNotOptimize(RunOnce(loaded, fx, state));
    }
    Report(state, fx.Lines());
}

// The three stages apart, warm, to see which one sets the pace.
void BM_JclStage(benchmark::State& state)
{
    JclFixture fx(static_cast<int>(state.range(0)));
    Loaded loaded;
    if (!loaded.Load())
    {
        state.SkipWithError("grammar not loaded");
        return;
    }
    loaded.pre.SetBasePath(CStdPath(fx.Base().c_str()));
    CStdPath source(fx.Path("src/JOB").c_str());
    const CStdString text = loaded.pre.Normalize(source);
    CRumaParseTree tree;
    if (state.range(1) == 2)
    {
        loaded.parser.Parse(text);
        loaded.parser.GetParseTree(tree);
    }
    for (auto _ : state)
    {
        if (state.range(1) == 0)
            benchmark::DoNotOptimize(loaded.pre.Normalize(source).GetLength());
        else if (state.range(1) == 1)
            benchmark::DoNotOptimize(loaded.parser.Parse(text));
        else
        {
            CJclModel model;
            model.CreateFromParser(tree, 0, CStdString("JOB"), false);
            benchmark::DoNotOptimize(model.GetObjectCount());
        }
    }
    Report(state, fx.Lines());
}

// Baseline: read the member and count its lines.
void BM_JclReadBaseline(benchmark::State& state)
{
    JclFixture fx(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        CStdTextFile file;
        file.Read(CStdPath(fx.Path("src/JOB").c_str()));
        const std::string& text = file.GetText().Str();
        int lines = 0;
        for (char c : text)
            lines += c == '\n' ? 1 : 0;
        benchmark::DoNotOptimize(lines);
    }
    Report(state, fx.Lines());
}

BENCHMARK(BM_JclReadBaseline)->Arg(6250)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JclCold)->Arg(6250)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JclWarm)->Arg(6250)->Arg(100000)->Unit(benchmark::kMillisecond);
// Second argument: 0 normalise, 1 parse, 2 build the model.
BENCHMARK(BM_JclStage)->ArgsProduct({{6250, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
