// A bounded fuzz pass over the pattern compiler and matcher: seed inputs and
// mutations of them from a fixed seed, each run through the same entry as the
// libFuzzer target. Under the sanitizer build this checks memory safety too.
#include "fuzz/RegExFuzz.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Byte 0 carries the case flag, then come the pattern, a zero byte and the text, so Input(true,
// "a", "b") gives the bytes 01 61 00 62. The patterns passed here hold no zero byte, so the first
// one after the flag is the separator.
std::string Input(bool bCaseInsensitive, const std::string& pattern, const std::string& text)
{
    std::string s(1, bCaseInsensitive ? '\x01' : '\x00');
    s += pattern;
    s += '\0';
    s += text;
    return s;
}

const char* const kPatterns[] = {
    "^GO&$",
    "\\$[a-z]+",
    "SCROLL[ \\t\\r\\n]+CURSOR[ \\t\\r\\n]+",
    "[xX]'[0-9a-fA-F]+'",
    "\"--BEGIN_CSV:\"[ ]+[A-Za-z0-9_]+",
    "(^\"-- Begin\"&$)&(^\"-- End\"&$)",
    "\"/*\"&&\"*/\"",
    "\"/*\"!\"*/\"\"*/\"",
    "(EXEC[  \\t]+SQL[  \\t]+DECLARE[  \\t]+):([A-Za-z0-9@#$._]+)/([ \\t]+TABLE)",
    "^#(end)?region&$",
    "\\\"([!\"]|\"\\\\\\\"\"|\"\\\\\\\\\")*\\\"",
    "a|b||c{2,}<3,>x?",
    "<<0,10>>!x y@z",
    "(a(b|c)*)+:d/e",
    "[!a-]{,4}$$^^.",
};

const char* const kTexts[] = {
    "GO TO X\r\nNEXT",
    "/* a /* b */ c */ d",
    "  EXEC SQL DECLARE MY_TAB TABLE (",
    "x'0aF' $abc\n-- Begin\nb\n-- End\n",
    "\"a\\\"b\" x",
    "",
    "abcabcdde\n\n",
};

} // namespace

TEST(RumaRegExFuzz, SeedsAndMutationsKeepTheContracts)
{
    std::vector<std::string> corpus;
    for (const char* pattern : kPatterns)
        for (const char* text : kTexts)
            corpus.push_back(Input(false, pattern, text));

    // Plain modulo on mt19937, whose sequence the C++ standard fixes, gives the same inputs on
    // each run, so a failing one can be reproduced.
    std::mt19937 rng(20101027u);
    const std::string alphabet = "!\"$&()*+./:<?@[^{|}]>,-\\0123456789aAbxyz \t\n\r";
    // Yields 0 to n - 1; an n of 0 is treated as 1 to keep the modulo defined.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n == 0 ? 1 : n)); };

    int runs = 0;
    for (const std::string& seed : corpus)
    {
        ASSERT_TRUE(RegExFuzz::RunOne(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
        ++runs;
    }

    for (int round = 0; round < 4000; ++round)
    {
        std::string s = corpus[pick(corpus.size())];
        const int edits = 1 + static_cast<int>(pick(6));
        for (int e = 0; e < edits; ++e)
        {
            // Starts at 1, so edits leave the flag byte alone. The value can equal the size, which
            // appends on insert but is skipped by erase and overwrite.
            const size_t at = 1 + pick(s.size());
            switch (pick(5))
            {
            case 0: // insert an operator-rich character
                s.insert(std::min(at, s.size()), 1, alphabet[pick(alphabet.size())]);
                break;
            case 1: // insert any byte
                // May be a zero byte, which moves the border between pattern and text.
                s.insert(std::min(at, s.size()), 1, static_cast<char>(pick(256)));
                break;
            case 2:
                if (at < s.size())
                    s.erase(at, 1 + pick(3));
                break;
            case 3:
                if (at < s.size())
                    s[at] = alphabet[pick(alphabet.size())];
                break;
            default: // splice a piece of another input
            {
                // The reference stays valid because the corpus grows only after the edits of a
                // round are done.
                const std::string& other = corpus[pick(corpus.size())];
                const size_t from = pick(other.size());
                s.insert(std::min(at, s.size()), other.substr(from, pick(12)));
                break;
            }
            }
        }
        // All seeds are case-sensitive, so the flag is drawn afresh to reach both modes.
        s[0] = static_cast<char>(pick(2));
        ASSERT_TRUE(RegExFuzz::RunOne(reinterpret_cast<const uint8_t*>(s.data()), s.size())) << "input: " << s;
        ++runs;
        // Feeding results back lets edits pile up over rounds. The size limit stops growth: six
        // splices of at most 11 bytes add 66 at the most.
        if (round % 4 == 0 && s.size() < 200)
            corpus.push_back(s);
    }

    // Random operator soup.
    for (int round = 0; round < 2000; ++round)
    {
        std::string pattern;
        const size_t n = pick(40);
        for (size_t i = 0; i < n; ++i)
            pattern += alphabet[pick(alphabet.size())];
        std::string text;
        const size_t m = pick(30);
        // The literal has nine characters, so indices 0 to 8 leave out its terminating zero.
        for (size_t i = 0; i < m; ++i)
            text += "ab \n*/{}x"[pick(9)];
        const std::string s = Input(pick(2) != 0, pattern, text);
        ASSERT_TRUE(RegExFuzz::RunOne(reinterpret_cast<const uint8_t*>(s.data()), s.size()))
            << "pattern: " << pattern << " text: " << text;
        ++runs;
    }
    // 15 patterns times 7 texts make 105 seeds, and with 4000 and 2000 rounds that is 6105; the
    // two loops alone would reach only 6000 and fail.
    EXPECT_GT(runs, 6000);
}
