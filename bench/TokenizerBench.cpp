// Tokenizer throughput on a generated COBOL-like source of about 4 MB with a
// COBOL-sized token set (some 400 keywords, identifiers, numbers, literals,
// comments, operators), beside a plain scan of the same bytes in the same
// run. Bytes per second are reported by every benchmark; the goal for
// BM_Tokenize is at least 50 MB/s on one core.
//  - BM_PlainScan: one pass over the bytes through a 256-entry class table,
//    counting word starts: the floor any scanner pays.
//  - BM_Tokenize: the tokenizer as the parser uses it.
//  - BM_TokenizeMatcherOnly: every pattern through the pattern matcher (the
//    scan plan switched off), to show what the plan buys.
//  - BM_TokenizeOneLine: the statements as one line of 4 MB.
//  - BM_TokenizeScaling/N/F: N MB of text (1 and 16), as first use (F = 1:
//    a fresh copy of the tokenizer, memory given back to the system before
//    the pass: what a batch run meets with every file) and warm (F = 0: the
//    same tokenizer pass after pass); the time per byte must stay flat. The
//    goal for first use is at least 50 MB/s too.
#include "parser/RumaTokenizer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds a tokenizer and the text to feed it, then times passes over that text. Definitions writes
// the token set as XML from these keywords and a few patterns, Source generates the text, and
// SFixture joins the two for the benchmarks that share one instance through Fixture. That
// tokenizer is shared state: the plan switch set by one benchmark stays set for the next.
// BM_TokenizeScaling stands apart, with its own prototype and its own text sizes. Texts are
// generated before the timed loops, so their cost is not measured.
const char* const kKeywords[] = {
    "ACCEPT", "ACCESS", "ADD", "ADDRESS", "ADVANCING", "AFTER", "ALL", "ALPHABET", "ALPHABETIC",
    "ALPHABETIC-LOWER", "ALPHABETIC-UPPER", "ALPHANUMERIC", "ALPHANUMERIC-EDITED", "ALSO", "ALTER", "ALTERNATE",
    "AND", "ANY", "APPLY", "ARE", "AREA", "AREAS", "ASCENDING", "ASSIGN", "AT", "AUTHOR", "BEFORE", "BINARY",
    "BLANK", "BLOCK", "BOTTOM", "BY", "CALL", "CANCEL", "CD", "CF", "CH", "CHARACTER", "CHARACTERS", "CLASS",
    "CLOCK-UNITS", "CLOSE", "COBOL", "CODE", "CODE-SET", "COLLATING", "COLUMN", "COMMA", "COMMON",
    "COMMUNICATION", "COMP", "COMP-1", "COMP-2", "COMP-3", "COMP-4", "COMP-5", "COMPUTATIONAL",
    "COMPUTATIONAL-1", "COMPUTATIONAL-2", "COMPUTATIONAL-3", "COMPUTATIONAL-4", "COMPUTATIONAL-5", "COMPUTE",
    "CONFIGURATION", "CONTAINS", "CONTENT", "CONTINUE", "CONTROL", "CONTROLS", "CONVERTING", "COPY", "CORR",
    "CORRESPONDING", "COUNT", "CURRENCY", "DATA", "DATE", "DATE-COMPILED", "DATE-WRITTEN", "DAY", "DAY-OF-WEEK",
    "DBCS", "DE", "DEBUG-CONTENTS", "DEBUG-ITEM", "DEBUG-LINE", "DEBUG-NAME", "DEBUG-SUB-1", "DEBUG-SUB-2",
    "DEBUG-SUB-3", "DEBUGGING", "DECIMAL-POINT", "DECLARATIVES", "DELETE", "DELIMITED", "DELIMITER", "DEPENDING",
    "DESCENDING", "DESTINATION", "DETAIL", "DISABLE", "DISPLAY", "DISPLAY-1", "DIVIDE", "DIVISION", "DOWN",
    "DUPLICATES", "DYNAMIC", "EGI", "EJECT", "ELSE", "EMI", "ENABLE", "END", "END-ADD", "END-CALL", "END-COMPUTE",
    "END-DELETE", "END-DIVIDE", "END-EVALUATE", "END-IF", "END-INVOKE", "END-MULTIPLY", "END-OF-PAGE",
    "END-PERFORM", "END-READ", "END-RECEIVE", "END-RETURN", "END-REWRITE", "END-SEARCH", "END-START",
    "END-STRING", "END-SUBTRACT", "END-UNSTRING", "END-WRITE", "ENDING", "ENTER", "ENTRY", "ENVIRONMENT", "EOP",
    "EQUAL", "ERROR", "ESI", "EVALUATE", "EVERY", "EXCEPTION", "EXEC", "EXIT", "EXTEND", "EXTERNAL", "FALSE",
    "FD", "FILE", "FILE-CONTROL", "FILLER", "FINAL", "FIRST", "FOOTING", "FOR", "FROM", "FUNCTION", "GENERATE",
    "GIVING", "GLOBAL", "GO", "GOBACK", "GREATER", "GROUP", "HEADING", "HIGH-VALUE", "HIGH-VALUES", "I-O",
    "I-O-CONTROL", "ID", "IDENTIFICATION", "IF", "IN", "INDEX", "INDEXED", "INDICATE", "INITIAL", "INITIALIZE",
    "INITIATE", "INPUT", "INPUT-OUTPUT", "INSPECT", "INSTALLATION", "INTO", "INVALID", "INVOKE", "IS", "JUST",
    "JUSTIFIED", "KANJI", "KEY", "LABEL", "LAST", "LEADING", "LEFT", "LENGTH", "LESS", "LIMIT", "LIMITS",
    "LINAGE", "LINAGE-COUNTER", "LINE", "LINE-COUNTER", "LINES", "LINKAGE", "LOCAL-STORAGE", "LOCK", "LOW-VALUE",
    "LOW-VALUES", "MEMORY", "MERGE", "MESSAGE", "METHOD", "MODE", "MODULES", "MORE-LABELS", "MOVE", "MULTIPLE",
    "MULTIPLY", "NATIVE", "NEGATIVE", "NEXT", "NO", "NOT", "NULL", "NULLS", "NUMBER", "NUMERIC",
    "NUMERIC-EDITED", "OBJECT", "OBJECT-COMPUTER", "OCCURS", "OF", "OFF", "OMITTED", "ON", "OPEN", "OPTIONAL",
    "OR", "ORDER", "ORGANIZATION", "OTHER", "OUTPUT", "OVERFLOW", "PACKED-DECIMAL", "PADDING", "PAGE",
    "PAGE-COUNTER", "PASSWORD", "PERFORM", "PF", "PH", "PIC", "PICTURE", "PLUS", "POINTER", "POSITION",
    "POSITIVE", "PRINTING", "PROCEDURE", "PROCEDURE-POINTER", "PROCEDURES", "PROCEED", "PROCESSING", "PROGRAM",
    "PROGRAM-ID", "PURGE", "QUEUE", "QUOTE", "QUOTES", "RANDOM", "RD", "READ", "READY", "RECEIVE", "RECORD",
    "RECORDING", "RECORDS", "RECURSIVE", "REDEFINES", "REEL", "REFERENCE", "REFERENCES", "RELATIVE", "RELEASE",
    "RELOAD", "REMAINDER", "REMOVAL", "RENAMES", "REPLACE", "REPLACING", "REPORT", "REPORTING", "REPORTS",
    "REPOSITORY", "RERUN", "RESERVE", "RESET", "RETURN", "RETURN-CODE", "RETURNING", "REVERSED", "REWIND",
    "REWRITE", "RF", "RH", "RIGHT", "ROUNDED", "RUN", "SAME", "SD", "SEARCH", "SECTION", "SECURITY", "SEGMENT",
    "SEGMENT-LIMIT", "SELECT", "SELF", "SEND", "SENTENCE", "SEPARATE", "SEQUENCE", "SEQUENTIAL", "SET", "SHIFT-IN",
    "SHIFT-OUT", "SIGN", "SIZE", "SKIP1", "SKIP2", "SKIP3", "SORT", "SORT-CONTROL", "SORT-CORE-SIZE",
    "SORT-FILE-SIZE", "SORT-MERGE", "SORT-MESSAGE", "SORT-MODE-SIZE", "SORT-RETURN", "SOURCE", "SOURCE-COMPUTER",
    "SPACE", "SPACES", "SPECIAL-NAMES", "STANDARD", "STANDARD-1", "STANDARD-2", "START", "STATUS", "STOP",
    "STRING", "SUB-QUEUE-1", "SUB-QUEUE-2", "SUB-QUEUE-3", "SUBTRACT", "SUM", "SUPER", "SUPPRESS", "SYMBOLIC",
    "SYNC", "SYNCHRONIZED", "TABLE", "TALLY", "TALLYING", "TAPE", "TERMINAL", "TERMINATE", "TEST", "TEXT", "THAN",
    "THEN", "THROUGH", "THRU", "TIME", "TIMES", "TITLE", "TO", "TOP", "TRACE", "TRAILING", "TRUE", "TYPE", "UNIT",
    "UNSTRING", "UNTIL", "UP", "UPON", "USAGE", "USE", "USING", "VALUE", "VALUES", "VARYING", "WHEN",
    "WHEN-COMPILED", "WITH", "WORDS", "WORKING-STORAGE", "WRITE", "WRITE-ONLY", "ZERO", "ZEROES", "ZEROS"};

// The patterns sit in XML attributes, so their quotes, ampersands and angle brackets must be
// written as entities. A raw one would break the document before the tokenizer saw a pattern.
std::string Definitions()
{
    std::string xml = "<tokens name=\"cobol\" language=\"cobol\" casesensitivity=\"false\">\n";
    // The second pattern fits the comment lines of Source, which put the star at offset 6, right
    // behind the six sequence digits.
    xml += "<token name=\"Comment\" type=\"comment\">"
           "<pattern regex=\"&quot;*&gt;&quot;&amp;$\"/><pattern regex=\"&lt;6&gt;&quot;*&quot;&amp;$\"/></token>\n";
    xml += "<token name=\"String\" type=\"literal\">"
           "<pattern regex=\"&quot;'&quot;&amp;&quot;'&quot;\"/>"
           "<pattern regex=\"&quot;\\&quot;&quot;&amp;&quot;\\&quot;&quot;\"/></token>\n";
    // Keywords go in without escaping or quoting, which works because they hold just capital
    // letters, digits and hyphens. An entry with an ampersand, a quote or an angle bracket would
    // need an entity first.
    for (const char* keyword : kKeywords)
        xml += std::string("<token name=\"") + keyword + "\" type=\"keyword\"><pattern regex=\"" + keyword +
               "\"/></token>\n";
    xml += "<token name=\"Number\" type=\"literal\"><pattern regex=\"[0-9]+\"/>"
           "<pattern regex=\"[0-9]*&quot;.&quot;[0-9]+\"/></token>\n";
    // An identifier may start with a digit, so text such as 100 fits both this pattern and the one
    // for numbers.
    xml += "<token name=\"Identifier\" type=\"identifier\"><pattern regex=\"[A-Za-z0-9][A-Za-z0-9-]*\"/></token>\n";
    const char* const operators[] = {".",    ",", "(", ")", "=", "&gt;=", "&lt;=", "&gt;",
                                     "&lt;", "+", "-", "*", "/", "**",    ":"};
    // The operators are already escaped in the array and are wrapped in pattern quotes here. They
    // all share the token name Op.
    for (const char* op : operators)
        xml += std::string("<token name=\"Op\"><pattern regex=\"&quot;") + op + "&quot;\"/></token>\n";
    xml += "</tokens>\n";
    return xml;
}

// A fixed-format source: sequence numbers, comment lines, statements with
// keywords, data names, numbers and literals.
std::string Source(std::size_t bytes, bool bOneLine = false)
{
    const char* const names[] = {
        "WS-COUNTER",      "WS-TOTAL-AMOUNT", "CUSTOMER-RECORD",     "IX",      "ACCOUNT-BALANCE-01", "TMP",
        "REPORT-LINE-OUT", "SQL-STATUS",      "DATE-FIELD-YYYYMMDD", "FLAG-EOF"};
    const char* const statements[] = {
        "MOVE %n TO %n.",
        "ADD 1 TO %n GIVING %n ROUNDED.",
        "IF %n >= 100 AND %n NOT = ZERO",
        "   PERFORM %n THRU %n-EXIT",
        "END-IF.",
        "COMPUTE %n = %n * 1.05 + (%n / 12).",
        "DISPLAY 'TOTAL IS ' %n UPON CONSOLE.",
        "05  %n PIC S9(9)V99 COMP-3 VALUE ZEROS.",
        "EVALUATE TRUE WHEN %n > 5 CONTINUE END-EVALUATE.",
        "READ CUSTOMER-FILE INTO %n AT END SET %n TO TRUE.",
    };
    std::string text;
    // The loop tests the size before each line, so the text ends with the first line that reaches
    // the wanted size and may run past it by part of a line.
    text.reserve(bytes + 100);
    uint32_t seed = 7;
    // A linear congruential generator with a fixed seed gives the same text in each run, so
    // timings stay comparable. The unsigned arithmetic wraps at 32 bits by design. The low 8 bits
    // are dropped because they repeat with short periods, which would show in the small remainders
    // taken below. The first draw is 1025555898 >> 8 = 4006077.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int line = 0;
    while (text.size() < bytes)
    {
        char sequence[8];
        std::snprintf(sequence, sizeof sequence, "%06d", (line++ * 100) % 1000000);
        text += sequence;
        // About one line in eight becomes a comment. One-line text must have none, since a comment
        // running to the end of the line would swallow all the statements after it. The short
        // circuit also skips the draw, so the two modes pick different sequences of statements and
        // names from the same seed.
        if (!bOneLine && next() % 8 == 0)
        {
            text += "* THIS PARAGRAPH UPDATES THE RUNNING TOTALS OF THE ACCOUNT\n";
            continue;
        }
        // Five blanks leave offset 6 empty, so the line is not taken for a comment line, and start
        // the statement at offset 11.
        text += "     ";
        const std::string statement = statements[next() % (sizeof statements / sizeof *statements)];
        for (std::size_t i = 0; i < statement.size(); ++i)
        {
            // Each %n draws its own name, so one statement can hold different names or the same
            // one twice. The extra increment steps over the n.
            if (statement[i] == '%' && i + 1 < statement.size() && statement[i + 1] == 'n')
            {
                text += names[next() % (sizeof names / sizeof *names)];
                ++i;
            }
            else
            {
                text += statement[i];
            }
        }
        if (!bOneLine && next() % 5 == 0)
            text += " *> note";
        text += bOneLine ? ' ' : '\n';
    }
    return text;
}

struct SFixture
{
    std::string text;
    CRumaTokenizer tokenizer;

    explicit SFixture(std::size_t bytes) : text(Source(bytes))
    {
        // Without definitions the timings would mean nothing, so a failure ends the program.
        if (!tokenizer.CreateDefinitions(CStdString(Definitions()), false))
            std::abort();
        tokenizer.SetPumpMessages(false);
    }
};

// The fixture is built on the first call and then kept. Benchmarks call this before their loops,
// so the building is not timed.
SFixture& Fixture()
{
    static SFixture fixture(4u * 1000 * 1000);
    return fixture;
}

void BM_PlainScan(benchmark::State& state)
{
    const std::string& text = Fixture().text;
    unsigned char cls[256] = {};
    // In ASCII a lower-case letter lies 32 above its capital, so one loop marks both cases.
    for (int c = 'A'; c <= 'Z'; ++c)
        cls[c] = cls[c + 32] = 1;
    for (int c = '0'; c <= '9'; ++c)
        cls[c] = 1;
    cls[static_cast<unsigned char>('-')] = 1;
    for (auto _ : state)
    {
        int words = 0;
        unsigned char previous = 0;
        for (const char ch : text)
        {
            // The cast matters where char is signed: a byte above 127 would otherwise give a
            // negative index.
            const unsigned char c = cls[static_cast<unsigned char>(ch)];
            // Adds 1 just where a word byte follows a non-word byte, without a branch. For "AB 1"
            // the classes are 1, 1, 0, 1, so the sum grows by 1, 0, 0, 1 and two words are
            // counted.
            words += c & ~previous;
            previous = c;
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Tokenize(benchmark::State& state)
{
    SFixture& f = Fixture();
    // The conversion to the tokenizer's string type happens once, outside the timed loop.
    const CStdString text(f.text);
    f.tokenizer.SetUsePlan(true);
    for (auto _ : state)
    {
        f.tokenizer.Tokenize(text);
        benchmark::DoNotOptimize(f.tokenizer.GetTokenCount());
    }
    // This is the count after the last pass, not a sum over the passes.
    state.counters["tokens"] = f.tokenizer.GetTokenCount();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}

void BM_TokenizeMatcherOnly(benchmark::State& state)
{
    SFixture& f = Fixture();
    const CStdString text(f.text);
    f.tokenizer.SetUsePlan(false);
    for (auto _ : state)
    {
        f.tokenizer.Tokenize(text);
        benchmark::DoNotOptimize(f.tokenizer.GetTokenCount());
    }
    // The fixture outlives this benchmark, so the plan must be switched on again.
    // BM_TokenizeOneLine does not set it and would otherwise measure the matcher.
    f.tokenizer.SetUsePlan(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}

void BM_TokenizeScaling(benchmark::State& state)
{
    // One prototype serves all argument pairs, and the check for emptiness keeps the definitions
    // from being created again. It never tokenizes itself, so a copy of it carries nothing over
    // from an earlier pass.
    static CRumaTokenizer prototype;
    if (prototype.IsEmpty() && !prototype.CreateDefinitions(CStdString(Definitions()), false))
        std::abort();
    prototype.SetPumpMessages(false);
    CRumaTokenizer tokenizer = prototype;
    const CStdString text(Source(static_cast<std::size_t>(state.range(0)) * 1000 * 1000));
    for (auto _ : state)
    {
        if (state.range(1) == bench::FIRST_USE)
        {
            state.PauseTiming();
            // Assigning an empty tokenizer first drops the state of the last pass before the new
            // copy is made. Both steps must come before ColdStart, and the timer is stopped so
            // that copying does not count as tokenizing.
            tokenizer = CRumaTokenizer();
            tokenizer = prototype;
            state.ResumeTiming();
            bench::ColdStart(state);
        }
        tokenizer.Tokenize(text);
        benchmark::DoNotOptimize(tokenizer.GetTokenCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
    // The two flags together give elapsed time divided by bytes times passes. With 1,000,000 bytes
    // and 10 passes in 0.2 seconds, the result is 0.2 / 10,000,000, or 20 ns per byte, which
    // equals 50 MB/s.
    state.counters["time_per_byte"] =
        benchmark::Counter(static_cast<double>(text.GetLength()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same statements as one line of 4 MB: column patterns and the line
// pass must not cost more per byte on a long line.
void BM_TokenizeOneLine(benchmark::State& state)
{
    SFixture& f = Fixture();
    // Just the tokenizer comes from the fixture; the text is generated here in one-line mode.
    const CStdString text(Source(4u * 1000 * 1000, true));
    for (auto _ : state)
    {
        f.tokenizer.Tokenize(text);
        benchmark::DoNotOptimize(f.tokenizer.GetTokenCount());
    }
    state.counters["tokens"] = f.tokenizer.GetTokenCount();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}

} // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeMatcherOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeOneLine)->Unit(benchmark::kMillisecond);
// The first argument is the text size in millions of bytes, the second the mode that the loop
// compares with FIRST_USE.
BENCHMARK(BM_TokenizeScaling)
    ->Args({1, bench::FIRST_USE})
    ->Args({16, bench::FIRST_USE})
    ->Args({1, bench::WARM})
    ->Args({16, bench::WARM})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
