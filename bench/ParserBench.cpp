// The parser from grammar text to tree, on a generated expression and
// statement language: a few hundred rules with action blocks (statements
// led by their own keywords, twelve levels of binary operators, calls and
// blocks) and a generated source of about 10 MB.
//
//  - BM_BuildParser:  reading the grammar with its action blocks, LALR(1)
//                     construction, packing and action installation;
//  - BM_Tokenize:     the tokenizer alone on the source (tokens/s);
//  - BM_Parse:        tokenizing, the shift/reduce loop and tree building
//                     on the same source (tokens/s);
//  - BM_ParseDefault: the same with one named node per reduction.
// Tokenizing and parsing run on sources of about 0.6 and 10 MB, each as
// first use (a fresh copy of the tokenizer or parser, memory given back to
// the system before the pass) and warm (the same object pass after pass);
// "time_per_token" must stay flat with the size.

#include "parser/RumaParser.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>

#include <random>
#include <string>

namespace {

// Shared by the token list, the grammar and the source generator, so the three change together.
// The grammar text gets 180 statement alternatives, 12 levels of 4 alternatives each (48) and 12
// more for program, stmts, args, block and prim: 240 in all.
constexpr int kStatements = 180;
constexpr int kLevels = 12;
constexpr int kOperatorsPerLevel = 3;
// As a constant expression it may stand in the braces of Args below, where a size_t turns into a
// signed 64-bit value. One sixteenth of it is 655,360 bytes.
constexpr std::size_t kSourceSize = 10 * 1024 * 1024;

// A prefix with a number (spelt out step by step: g++ 12 warns wrongly
// about "text" + std::string temporaries).
std::string Cat(const char* prefix, int n)
{
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

// Keywords start with k and operators with o, while the generator writes names starting with v or
// f, so no generated identifier spells a keyword.
std::string Keyword(int k)
{
    return Cat("k", k);
}

// Level 11, operator 2 gives "o11c". The letter closes the number, so o1a and o11a stay distinct;
// letters last for up to 26 operators per level.
std::string Operator(int level, int j)
{
    std::string text = Cat("o", level);
    text += static_cast<char>('a' + j);
    return text;
}

// Builds the token definitions as XML, which is why the ampersands in the comment pattern are
// escaped. MakeGrammar refers to these tokens by name, so "KW" + k and "O" + Operator must be put
// together alike in both: the spelling k7 has the name KW7, and o11c has Oo11c.
std::string MakeTokens()
{
    std::string xml = "<tokens name=\"bench\" language=\"bench\" casesensitivity=\"true\">\n"
                      "<token name=\"c_comment\" type=\"comment\"><pattern regex='\"/*\"&amp;&amp;\"*/\"'/>"
                      "<pattern regex='[ \\t\\n]+'/></token>\n";
    for (int k = 0; k < kStatements; ++k)
        xml += "<token name=\"" + Cat("KW", k) + "\" type=\"keyword\"><pattern regex='" + Keyword(k) + "'/></token>\n";
    for (int l = 0; l < kLevels; ++l)
        for (int j = 0; j < kOperatorsPerLevel; ++j)
            xml += "<token name=\"O" + Operator(l, j) + "\" type=\"keyword\"><pattern regex='" + Operator(l, j) +
                   "'/></token>\n";
    xml += "<token name=\"t_num\" type=\"literal\"><pattern regex='[0-9]+'/></token>\n"
           "<token name=\"t_id\" type=\"identifier\"><pattern regex='[a-z][a-z0-9_]*'/></token>\n"
           "<token name=\"semi\"><pattern regex=';'/></token>\n"
           "<token name=\"comma\"><pattern regex='\\,'/></token>\n"
           "<token name=\"eq\"><pattern regex='\\='/></token>\n"
           "<token name=\"lp\"><pattern regex='\\('/></token>\n"
           "<token name=\"rp\"><pattern regex='\\)'/></token>\n"
           "<token name=\"lb\"><pattern regex='\\{'/></token>\n"
           "<token name=\"rb\"><pattern regex='\\}'/></token>\n"
           "</tokens>\n";
    return xml;
}

std::string MakeGrammar()
{
    // The lists recurse on the left, so each finished element is reduced at once and the parse
    // stack does not grow with the length of the list. Numbers in the actions count the right-hand
    // symbols from 0: block(1) takes stmts from "lb stmts rb".
    std::string g = "program : stmts ;\n"
                    "stmts : stmts stmt {0, 1} | stmt ;\n"
                    "args : args comma e0 {0, 2} | e0 ;\n"
                    "block : lb stmts rb {block(1)} | lb rb {block} ;\n";
    g += "stmt : ";
    for (int k = 0; k < kStatements; ++k)
    {
        const std::string kw = Cat("KW", k);
        const std::string name = Cat("s", k);
        if (k > 0)
            g += "\n     | ";
        // The remainder k % 3 fixes the shape of a statement, and CSourceMaker::Statement must use
        // the same split or its text will not parse. For k = 4 the rule is "KW4 t_id eq e0 semi",
        // where target(1) is the t_id and value(3) the e0.
        switch (k % 3)
        {
        case 0:
            g += kw + " args semi {" + name + "(1)}";
            break;
        case 1:
            g += kw + " t_id eq e0 semi {" + name + "(target(1), value(3))}";
            break;
        default:
            g += kw + " lp args rp block {" + name + "(cond(2), 4)}";
            break;
        }
    }
    g += " ;\n";
    // Level 0 binds loosest and refers to level 1; level 11 refers to prim. Left recursion groups
    // operators of one level from the left. A lone number climbs through twelve single-symbol
    // reductions, prim to e11 and on up to e0.
    for (int l = 0; l < kLevels; ++l)
    {
        const std::string self = Cat("e", l);
        const std::string next = l + 1 < kLevels ? Cat("e", l + 1) : std::string("prim");
        g += self + " : ";
        for (int j = 0; j < kOperatorsPerLevel; ++j)
        {
            const std::string op = "O" + Operator(l, j);
            g += self + " " + op + " " + next + " {" + Operator(l, j) + "(0, 2)} | ";
        }
        g += next + " ;\n";
    }
    // After a t_id, one token of lookahead decides: lp starts a call, and anything else ends the
    // prim, since no rule lets lp follow an expression.
    g += "prim : t_num | t_id | lp e0 rp {1} | t_id lp args rp {call(0, 2)} | t_id lp rp {call(0)} ;\n";
    return g;
}

class CSourceMaker
{
public:
    // Appends whole top-level statements until the size is reached, so the text ends on a complete
    // statement and may run past the size. The extra 4096 bytes reserved leave room for that last
    // one.
    std::string Make(std::size_t size)
    {
        std::string text;
        text.reserve(size + 4096);
        while (text.size() < size)
            Statement(text, 0);
        return text;
    }

private:
    // Yields 0 to n - 1; n must be positive, as it is the divisor.
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    void Expression(std::string& text, int depth)
    {
        // Below depth 4 six of ten choices give a binary operator. From depth 4 on only numbers
        // and names remain, which ends the recursion with at most 16 leaves per expression.
        const int choice = depth > 3 ? Pick(2) : Pick(10);
        if (choice == 0)
        {
            text += std::to_string(Pick(100000));
        }
        else if (choice == 1)
        {
            text += Cat("v", Pick(5000));
        }
        else if (choice == 2)
        {
            text += Cat("f", Pick(100));
            text += "(";
            Expression(text, depth + 1);
            text += ", ";
            Expression(text, depth + 1);
            text += ")";
        }
        else if (choice == 3)
        {
            text += "(";
            Expression(text, depth + 1);
            text += ")";
        }
        else
        {
            // Operands of a level-l operator come from the levels above.
            Expression(text, depth + 1);
            // The parentheses make the right operand a prim, which fits every level. The left one
            // is written bare, so the grammar regroups it: in "v1 o2a (v2) o5b (v3)" the level 5
            // operator joins (v2) and (v3) first.
            const int level = Pick(kLevels);
            text += " " + Operator(level, Pick(kOperatorsPerLevel)) + " ";
            text += "(";
            Expression(text, depth + 1);
            text += ")";
        }
    }

    void Statement(std::string& text, int depth)
    {
        const int k = Pick(kStatements);
        text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + Keyword(k) + " ";
        switch (k % 3)
        {
        case 0:
            Expression(text, 0);
            text += ", ";
            Expression(text, 0);
            text += ";\n";
            break;
        case 1:
            text += Cat("v", Pick(5000));
            text += " = ";
            Expression(text, 0);
            text += "; /* set */\n";
            break;
        default:
            text += "(";
            Expression(text, 0);
            text += ") {\n";
            // Blocks nest until depth 3, where the body stays empty and matches the "lb rb"
            // alternative.
            if (depth < 3)
            {
                const int n = 1 + Pick(3);
                for (int i = 0; i < n; ++i)
                    Statement(text, depth + 1);
            }
            text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "}\n";
            break;
        }
    }

    // The fixed seed starts each new maker on the same sequence, so runs are comparable and the
    // smaller source is a prefix of the larger.
    std::mt19937 m_random{20101027};
};

const std::string& Tokens()
{
    static const std::string text = MakeTokens();
    return text;
}

const std::string& Grammar()
{
    static const std::string text = MakeGrammar();
    return text;
}

// Each size is generated once, on the first request, which callers make before their timed loop.
// Map nodes do not move on insertion, so references handed out earlier stay valid.
const CStdString& Source(std::size_t bytes)
{
    static std::map<std::size_t, CStdString> texts;
    auto it = texts.find(bytes);
    if (it == texts.end())
        it = texts.emplace(bytes, CStdString(CSourceMaker().Make(bytes))).first;
    return it->second;
}

void BM_BuildParser(benchmark::State& state)
{
    CRumaParser parser;
    for (auto _ : state)
    {
        if (!parser.Create(Tokens().c_str(), Grammar().c_str(), ACTION_MODE_EXPLICIT, false))
        {
            state.SkipWithError(parser.GetMessage().GetString());
            // SkipWithError does not leave the loop by itself, so the return is needed.
            return;
        }
        benchmark::DoNotOptimize(parser.nStates);
    }
    state.counters["rules"] = parser.nRules;
    state.counters["states"] = parser.nStates;
    state.counters["table"] = parser.aTable.GetSize();
}
BENCHMARK(BM_BuildParser)->Unit(benchmark::kMillisecond);

void BM_Tokenize(benchmark::State& state)
{
    CRumaParser parser;
    if (!parser.Create(Tokens().c_str(), Grammar().c_str(), ACTION_MODE_EXPLICIT, false))
    {
        state.SkipWithError(parser.GetMessage().GetString());
        return;
    }
    // The parser is built once, outside the timing, and its tokenizer serves as the untouched
    // original for the copies.
    const CRumaTokenizer prototype = parser.GetTokenizer();
    CRumaTokenizer tokenizer = prototype;
    const CStdString& source = Source(static_cast<std::size_t>(state.range(0)));
    int tokens = 0;
    for (auto _ : state)
    {
        if (state.range(1) == bench::FIRST_USE)
        {
            // Replacing the used object and copying the prototype happen with the clock stopped,
            // so the copy is not charged to the tokenizer.
            state.PauseTiming();
            tokenizer = CRumaTokenizer();
            tokenizer = prototype;
            state.ResumeTiming();
            bench::ColdStart(state);
        }
        tokenizer.Tokenize(source);
        tokens = tokenizer.GetTokenCount();
    }
    bench::SetPerUnit(state, tokens, "token");
    // The count of bytes covers all passes, unlike tokens, which holds the count of one pass. The
    // cast comes first so that the product is formed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.GetLength());
}
BENCHMARK(BM_Tokenize)
    ->Args({kSourceSize / 16, bench::FIRST_USE})
    ->Args({kSourceSize, bench::FIRST_USE})
    ->Args({kSourceSize / 16, bench::WARM})
    ->Args({kSourceSize, bench::WARM})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Both parse benchmarks run through here and differ only in the action mode given to Create; they
// share the cached source, so their times compare directly.
void ParseWith(benchmark::State& state, int mode)
{
    CRumaParser parser;
    if (!parser.Create(Tokens().c_str(), Grammar().c_str(), mode, false))
    {
        state.SkipWithError(parser.GetMessage().GetString());
        return;
    }
    const CRumaParser prototype = parser;
    const CStdString& source = Source(static_cast<std::size_t>(state.range(0)));
    int tokens = 0;
    for (auto _ : state)
    {
        if (state.range(1) == bench::FIRST_USE)
        {
            state.PauseTiming();
            parser = CRumaParser();
            parser = prototype;
            state.ResumeTiming();
            bench::ColdStart(state);
        }
        if (!parser.Parse(source))
        {
            state.SkipWithError(parser.GetMessage().GetString());
            return;
        }
        tokens = parser.GetTokenizer().GetTokenCount();
    }
    bench::SetPerUnit(state, tokens, "token");
    // The parser lives outside the loop, so the forest of the last pass can still be counted here.
    state.counters["nodes"] = parser.lstForest.GetCount();
}

void BM_Parse(benchmark::State& state)
{
    ParseWith(state, ACTION_MODE_EXPLICIT);
}
BENCHMARK(BM_Parse)
    ->Args({kSourceSize / 16, bench::FIRST_USE})
    ->Args({kSourceSize, bench::FIRST_USE})
    ->Args({kSourceSize / 16, bench::WARM})
    ->Args({kSourceSize, bench::WARM})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ParseDefault(benchmark::State& state)
{
    ParseWith(state, ACTION_MODE_DEFAULT);
}
BENCHMARK(BM_ParseDefault)
    ->Args({kSourceSize / 16, bench::FIRST_USE})
    ->Args({kSourceSize, bench::FIRST_USE})
    ->Args({kSourceSize / 16, bench::WARM})
    ->Args({kSourceSize, bench::WARM})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
