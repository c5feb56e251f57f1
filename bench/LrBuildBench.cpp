// LALR(1) table construction for a generated grammar of about 1,500 rules,
// shaped like a large business language: a couple of hundred statements,
// each led by its own keyword with an operand list, optional clauses and an
// optional end keyword, over a shared expression grammar. Sizes: 13 and 208
// statements (16x apart); first use (second argument 1: memory given back to
// the system before the build) and warm (0).
// The LR(0) automaton of this grammar grows faster than its rules: every
// state where a statement may start (more of them as more statements nest a
// statement list) has a transition on every statement keyword and statement
// symbol, so 11x the rules give 64x the transitions. The construction's work
// follows the automaton: "time_per_transition" is the figure that must stay
// flat; "time_per_rule" shows the grammar's own growth on top. The baseline
// (BM_LalrBaselineTransitionMap) puts the same transitions into a hash map
// and reads them back, per transition, in the same run.

#include "parser/RumaParserTables.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

class CGrammarMaker
{
public:
    explicit CGrammarMaker(CRumaParserTables& tables) : m_tables(tables)
    {
        m_tables.ResetTables();
        Symbol("$");
        Symbol("error");
        Symbol("$undefined.");
    }

    int Symbol(const std::string& name)
    {
        const auto it = m_numbers.find(name);
        if (it != m_numbers.end())
            return it->second;
        const int n = m_tables.astrSymbols.GetSize();
        m_tables.astrSymbols.FindOrAdd(CStdString(name.c_str()));
        m_numbers[name] = n;
        return n;
    }

    void Rule(const std::string& lhs, const std::vector<std::string>& rhs) { m_rules.push_back({lhs, rhs}); }

    // Terminals are declared first; every left side becomes a nonterminal.
    void Finish()
    {
        m_tables.nTokens = m_tables.astrSymbols.GetSize();
        for (const auto& rule : m_rules)
            Symbol(rule.first);
        m_tables.nSymbols = m_tables.astrSymbols.GetSize();
        m_tables.nNonterminals = m_tables.nSymbols - m_tables.nTokens;
        for (const auto& rule : m_rules)
        {
            std::vector<int> rhs;
            for (const auto& name : rule.second)
                rhs.push_back(m_numbers.at(name));
            m_tables.AddRule(m_numbers.at(rule.first), rhs.data(), static_cast<int>(rhs.size()));
        }
        m_tables.EndRules();
    }

private:
    CRumaParserTables& m_tables;
    std::map<std::string, int> m_numbers;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_rules;
};

void MakeLargeGrammar(CRumaParserTables& tables, int nStatements)
{
    CGrammarMaker g(tables);
    for (const char* t :
         {".",        ",",       "(",         ")",  "=",  "+",    "-",  "*",      "/",   "ident", "number", "literal",
          "DIVISION", "SECTION", "PARAGRAPH", "OF", "TO", "FROM", "BY", "GIVING", "NOT", "AND",   "OR"})
        g.Symbol(t);
    for (int k = 0; k < nStatements; ++k)
    {
        g.Symbol("KW" + std::to_string(k));
        g.Symbol("END-KW" + std::to_string(k));
    }

    g.Rule("#", {"program"});
    g.Rule("program", {"division-list"});
    g.Rule("division-list", {"division-list", "division"});
    g.Rule("division-list", {"division"});
    g.Rule("division", {"ident", "DIVISION", ".", "section-list"});
    g.Rule("section-list", {"section-list", "section"});
    g.Rule("section-list", {});
    g.Rule("section", {"ident", "SECTION", ".", "paragraph-list"});
    g.Rule("paragraph-list", {"paragraph-list", "paragraph"});
    g.Rule("paragraph-list", {});
    g.Rule("paragraph", {"ident", ".", "sentence-list"});
    g.Rule("sentence-list", {"sentence-list", "sentence"});
    g.Rule("sentence-list", {});
    g.Rule("sentence", {"statement-list", "."});
    g.Rule("statement-list", {"statement-list", "statement"});
    g.Rule("statement-list", {"statement"});

    g.Rule("expr", {"expr", "+", "term"});
    g.Rule("expr", {"expr", "-", "term"});
    g.Rule("expr", {"term"});
    g.Rule("term", {"term", "*", "factor"});
    g.Rule("term", {"term", "/", "factor"});
    g.Rule("term", {"factor"});
    g.Rule("factor", {"-", "factor"});
    g.Rule("factor", {"(", "expr", ")"});
    g.Rule("factor", {"operand"});
    g.Rule("operand", {"qualified-name"});
    g.Rule("operand", {"number"});
    g.Rule("operand", {"literal"});
    g.Rule("qualified-name", {"ident"});
    g.Rule("qualified-name", {"ident", "OF", "qualified-name"});
    g.Rule("qualified-name", {"ident", "(", "subscripts", ")"});
    g.Rule("subscripts", {"subscripts", "expr"});
    g.Rule("subscripts", {"expr"});
    g.Rule("condition", {"condition", "OR", "and-condition"});
    g.Rule("condition", {"and-condition"});
    g.Rule("and-condition", {"and-condition", "AND", "simple-condition"});
    g.Rule("and-condition", {"simple-condition"});
    g.Rule("simple-condition", {"NOT", "simple-condition"});
    g.Rule("simple-condition", {"expr", "=", "expr"});
    g.Rule("simple-condition", {"expr"});
    g.Rule("opt-comma", {","});
    g.Rule("opt-comma", {});

    for (int k = 0; k < nStatements; ++k)
    {
        const std::string n = std::to_string(k);
        const std::string kw = "KW" + n;
        const std::string stmt = "stmt-" + n;
        const std::string operands = "operands-" + n;
        const std::string clause = "clause-" + n;
        g.Rule("statement", {stmt});
        g.Rule(stmt, {kw, operands, clause});
        g.Rule(stmt, {kw, operands, clause, "END-" + kw});
        g.Rule(operands, {operands, "opt-comma", "operand"});
        g.Rule(operands, {"operand"});
        // Clauses vary by statement so that the states differ widely.
        switch (k % 4)
        {
        case 0:
            g.Rule(clause, {"TO", operands});
            g.Rule(clause, {});
            break;
        case 1:
            g.Rule(clause, {"GIVING", "qualified-name"});
            g.Rule(clause, {"BY", "expr"});
            break;
        case 2:
            g.Rule(clause, {"FROM", "expr", "TO", "expr"});
            g.Rule(clause, {"statement-list"});
            break;
        default:
            g.Rule(clause, {"condition", "KW" + std::to_string((k + 1) % nStatements)});
            g.Rule(clause, {});
            break;
        }
    }
    g.Finish();
}

// The grammar of a size with its tables built once, outside any timing: the
// counts every pass of the same grammar reproduces, and its transitions as
// (state, symbol) -> state.
struct SBuiltGrammar
{
    CRumaParserTables grammar; // rules only
    CRumaParserTables tables;  // built
    std::vector<std::pair<unsigned long long, int>> transitions;
    CStdString error;

    explicit SBuiltGrammar(int nStatements)
    {
        MakeLargeGrammar(grammar, nStatements);
        tables = grammar;
        if (!tables.BuildTables(error))
            return;
        for (int s = 0; s < tables.nStates; ++s)
        {
            for (int target : tables.aStates[s].aTransitions)
            {
                const auto symbol = static_cast<unsigned>(tables.aStates[target].iAccessingSymbol);
                transitions.emplace_back((static_cast<unsigned long long>(s) << 32) | symbol, target);
            }
        }
    }
};

void BM_LalrBuildLargeGrammar(benchmark::State& state)
{
    const SBuiltGrammar built(static_cast<int>(state.range(0)));
    if (!built.error.IsEmpty())
    {
        state.SkipWithError(built.error.GetString());
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        CRumaParserTables tables(built.grammar);
        state.ResumeTiming();
        bench::MaybeColdStart(state);
        CStdString message;
        if (!tables.BuildTables(message))
            state.SkipWithError(message.GetString());
        benchmark::DoNotOptimize(tables.nTableSize);
    }
    state.counters["rules"] = built.tables.nRules;
    state.counters["states"] = built.tables.nStates;
    state.counters["table"] = built.tables.nTableSize;
    state.counters["transitions"] = static_cast<double>(built.transitions.size());
    state.counters["time_per_rule"] = benchmark::Counter(
        built.tables.nRules, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    bench::SetPerUnit(state, static_cast<double>(built.transitions.size()), "transition");
}
BENCHMARK(BM_LalrBuildLargeGrammar)
    ->ArgsProduct({{13, 208}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

// Baseline: the same automaton's transitions put into a std::unordered_map
// keyed by (state, symbol) and each read back, the least a construction that
// records its transitions does per transition.
void BM_LalrBaselineTransitionMap(benchmark::State& state)
{
    const SBuiltGrammar built(static_cast<int>(state.range(0)));
    if (!built.error.IsEmpty())
    {
        state.SkipWithError(built.error.GetString());
        return;
    }
    for (auto _ : state)
    {
        bench::MaybeColdStart(state);
        std::unordered_map<unsigned long long, int> map;
        for (const auto& [key, target] : built.transitions)
            map.emplace(key, target);
        long long sum = 0;
        for (const auto& transition : built.transitions)
            sum += map.find(transition.first)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["transitions"] = static_cast<double>(built.transitions.size());
    bench::SetPerUnit(state, static_cast<double>(built.transitions.size()), "transition");
}
BENCHMARK(BM_LalrBaselineTransitionMap)
    ->ArgsProduct({{13, 208}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
