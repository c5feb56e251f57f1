// rumagen: writes the parser file of a grammar.
//
//   rumagen <token definition file> <grammar file> <parser file>
//
// Reads the token definitions and the BNF grammar (with its include lines),
// builds the LALR(1) tables and writes them with the action trees as a
// parser file, which a project then loads instead of compiling the grammar.
// The file is read back once to make sure it loads.
#include "parser/RumaParser.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fputs("usage: rumagen <token definition file> <grammar file> <parser file>\n", stderr);
        return 2;
    }
    const CStdString definitions(argv[1]);
    const CStdString grammar(argv[2]);
    const CStdString output(argv[3]);

    CRumaParser parser;
    parser.SetPumpMessages(false);
    if (!parser.LoadFrom(grammar, definitions))
    {
        std::fprintf(stderr, "rumagen: %s\n", parser.GetMessage().GetString());
        return 1;
    }
    if (!parser.Export(output))
    {
        std::fprintf(stderr, "rumagen: %s\n", parser.GetMessage().GetString());
        return 1;
    }
    CRumaParser check;
    if (!check.Import(output))
    {
        std::fprintf(stderr, "rumagen: %s\n", check.GetMessage().GetString());
        return 1;
    }
    std::printf("%s: %d tokens, %d nonterminals, %d rules, %d states, table size %d\n", output.GetString(),
                parser.nTokens, parser.nNonterminals, parser.nRules, parser.nStates, parser.aTable.GetSize());
    return 0;
}
