// DDL of many tables parsed with the SQL grammar and modelled (the "Model
// SQL" job's work on a large catalogue), at 125 and 2,000 tables. Each table
// is two statements (CREATE TABLE with eight columns, a key and physical
// clauses, and its CREATE INDEX). Figures per run: statements per second.
//  - SqlTokenize: the grammar's tokenizer over the text, the baseline every
//    parse pays;
//  - SqlParse: tokenizer and LR parse with tree building;
//  - SqlParseAndModel: the parse, the model build with the helper's repair
//    and local linking (what the job does per source);
//  - SqlFirstUse: the same with the grammar loaded and compiled first, as a
//    fresh job meets it.
#include "languages/sql/SqlGrammar.h"
#include "languages/sql/SqlModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kStatementsPerTable = 2;

CStdString MakeDdl(int tables)
{
    std::string text = "CREATE DATABASE DB STOGROUP SG BUFFERPOOL BP1;\n";
    for (int t = 0; t < tables; ++t)
    {
        const std::string name = "T" + std::to_string(t);
        text += "CREATE TABLE APP." + name +
                "\n  (ID CHAR(10) NOT NULL, NAME VARCHAR(30) NOT NULL, AMOUNT DECIMAL(11, 2) NOT NULL WITH DEFAULT,"
                "\n   OPENED DATE, CHANGED TIMESTAMP NOT NULL, CODE SMALLINT, COUNTER INTEGER, NOTE CHAR(40),"
                "\n   PRIMARY KEY (ID))\n  IN DB.TS" +
                std::to_string(t % 16) + ";\n";
        text += "CREATE UNIQUE INDEX APP.X" + name + " ON APP." + name +
                " (ID ASC, CODE DESC)\n  USING STOGROUP SG PRIQTY 720 SECQTY 720 CLUSTER;\n";
    }
    return CStdString(text.c_str());
}

CSqlGrammar& LoadedGrammar()
{
    static CSqlGrammar grammar = [] {
        CSqlGrammar g;
        g.Load(MIGRIX_GRAMMAR_DIR);
        return g;
    }();
    return grammar;
}

void Report(benchmark::State& state, int tables)
{
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(tables) * kStatementsPerTable * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void SqlTokenize(benchmark::State& state)
{
    const int tables = static_cast<int>(state.range(0));
    const CStdString text = MakeDdl(tables);
    CRumaTokenizer& tokenizer = LoadedGrammar().GetParser().tokenizer;
    for (auto _ : state)
    {
        tokenizer.Tokenize(text, 0, CRumaTokenizer::MAX_TOKENS);
        benchmark::DoNotOptimize(tokenizer.GetTokenCount());
    }
    Report(state, tables);
}

void SqlParse(benchmark::State& state)
{
    const int tables = static_cast<int>(state.range(0));
    const CStdString text = MakeDdl(tables);
    for (auto _ : state)
    {
        CRumaParseTree tree;
        CStdArray<CSqlParseError> errors;
        if (!LoadedGrammar().Parse(text, "bench.sql", tree, errors))
            state.SkipWithError("the generated DDL does not parse");
        benchmark::DoNotOptimize(tree.GetCount());
    }
    Report(state, tables);
}

void ParseAndModel(CSqlGrammar& grammar, const CStdString& text, benchmark::State& state)
{
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    if (!grammar.Parse(text, "bench.sql", tree, errors))
        state.SkipWithError("the generated DDL does not parse");
    CSqlModel model;
    model.CreateFromParser(tree, 0, "bench.sql", true);
    benchmark::DoNotOptimize(model.GetObjectCount());
}

void SqlParseAndModel(benchmark::State& state)
{
    const int tables = static_cast<int>(state.range(0));
    const CStdString text = MakeDdl(tables);
    for (auto _ : state)
        ParseAndModel(LoadedGrammar(), text, state);
    Report(state, tables);
}

void SqlFirstUse(benchmark::State& state)
{
    const int tables = static_cast<int>(state.range(0));
    const CStdString text = MakeDdl(tables);
    for (auto _ : state)
    {
        CSqlGrammar grammar;
        if (!grammar.Load(MIGRIX_GRAMMAR_DIR))
            state.SkipWithError("the grammar does not load");
        ParseAndModel(grammar, text, state);
    }
    Report(state, tables);
}

} // namespace

BENCHMARK(SqlTokenize)->Arg(125)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlParse)->Arg(125)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlParseAndModel)->Arg(125)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(SqlFirstUse)->Arg(125)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
