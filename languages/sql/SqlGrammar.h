// CSqlGrammar: the SQL grammar "Db2Plsql" and a parse that recovers at the
// next statement end.
//
// The grammar is project data: the token definitions "Db2Plsql.xml" and the
// BNF "Db2Plsql.bnf" in the grammar folder. Their actions label the parse
// tree with the SQL model's vocabulary, so CTorvaModel::CreateFromParser
// builds an SQL model straight from the tree.
//
// Recovery: when a statement does not parse, its position (file, line and
// column, 1-based), the text found and the terminals the grammar expected
// there are recorded; the statement's characters, from the end of the
// previous statement to its own ";", are blanked (line breaks kept, so every
// later position stays where it was) and the text is parsed again. The rest
// of the file is therefore still modelled. Each round removes at least one
// statement, so the loop ends after at most one round per statement.
//
// A grammar object parses one text at a time (it holds the parser's working
// state); every thread uses a copy of its own.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "parser/RumaParser.h"
#include "parser/RumaParseTree.h"

// One statement the grammar did not know.
struct CSqlParseError
{
    CStdString strFile;
    int nLine = 0;          // 1-based
    int nColumn = 0;        // 1-based
    CStdString strFound;    // the token text, or "end of file"
    bool bAtEnd = false;    // the text ended where a statement went on
    CStdString strExpected; // the expected terminals, comma-separated
    // "<file>:<line>:<column>: syntax error at '<found>', expected <list>"
    // ("at the end of the text" when it ended), the file in the host's
    // form: the form of every language's syntax errors.
    CStdString Format() const;
};

class CSqlGrammar
{
public:
    static constexpr const char* GRAMMAR_NAME = "Db2Plsql";

    CSqlGrammar() = default;

    // Reads "<folder>/Db2Plsql.xml" and "<folder>/Db2Plsql.bnf"; false with
    // GetMessage naming the file and reason.
    bool Load(const CStdString& folder);
    bool LoadFiles(const CStdString& tokenPath, const CStdString& bnfPath);
    bool IsLoaded() const noexcept { return !m_parser.IsEmpty(); }

    // Parses the text; the tree holds every statement that parsed. Errors
    // get the file name given. True when nothing had to be skipped.
    bool Parse(const CStdString& text, const CStdString& fileName, CRumaParseTree& tree,
               CStdArray<CSqlParseError>& errors);
    bool ParseFile(const CStdString& path, CRumaParseTree& tree, CStdArray<CSqlParseError>& errors);
    // The same recovering parse with a parser that has this grammar loaded
    // (the model job's, say); message receives the parser's message when
    // a statement cannot be skipped.
    static bool ParseWithRecovery(CRumaParser& parser, const CStdString& text, const CStdString& fileName,
                                  CRumaParseTree& tree, CStdArray<CSqlParseError>& errors, CStdString& message);

    // The parse tree as nested text, "name(child, child)", leaves as their
    // token text: the form of the golden-tree tests.
    static CStdString FormatTree(const CRumaParseTree& tree, int node = -1);

    const CStdString& GetMessage() const noexcept { return m_strMessage; }
    CRumaParser& GetParser() noexcept { return m_parser; }

private:
    // The terminals the parser can shift after the tokens before errorToken.
    static CStdString FindExpected(const CRumaParser& parser, int errorToken);
    static CStdString ShowTerminal(const CRumaParser& parser, int symbol);
    static int FindTokenId(const CRumaParser& parser, const char* name);

    CRumaParser m_parser;
    CStdString m_strMessage;
};
