// CCobolParser: preprocesses a COBOL program and parses its expanded text
// with the "Cobol" grammar into the parse tree the COBOL model is built from.
//
// A syntax error is reported at the source position of the failing token:
// the index map of the preprocessor leads it back through copybooks and
// replacements to its file, line and column. After an error the parse goes
// on at the next sentence: the sentence holding the failing token (from the
// period before it to the period after it) is blanked out, line breaks kept,
// and the text parsed again, so one bad sentence does not hide the rest of
// the program. An error inside an EXEC SQL block blanks only the statement
// in the block: the block stays in its sentence as an empty exec-sql. At
// most kMaxErrors errors are collected.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "model/lang/LangSyntaxError.h"
#include "parser/RumaParseTree.h"
#include "parser/RumaParser.h"

#include <string>
#include <vector>

// Where a syntax error lies in the sources, and what was read there.
using SCobolSyntaxError = SLangSyntaxError;

class CCobolParser
{
public:
    // Loads the "Cobol" grammar and the preprocessor's "CobolPre" grammar from
    // grammarDir (token definitions and BNF); with a parser file given, the
    // "Cobol" grammar is imported from it instead (quick load).
    bool Init(const CStdString& grammarDir, const CStdArray<CStdString>& includeDirs,
              const CStdString& parserFile = CStdString());
    const std::string& GetMessage() const { return m_strMessage; }

    static constexpr int kMaxErrors = 100;

    // Preprocesses the program into workDir (NAME.exp and NAME.ixm) and
    // parses the expanded text. False with the first error filled when it
    // does not parse (GetErrors has all of them); the tree then holds the
    // parse of the text without the failing sentences when that parse
    // succeeded, else the partial result. The preprocessor's messages
    // (missing copybooks) do not fail it.
    bool ParseProgram(const CStdString& programPath, const CStdString& workDir, CRumaParseTree& tree,
                      SCobolSyntaxError& error);
    // Removes the work files of the last ParseProgram (NAME.exp and
    // NAME.ixm), for a caller that reads the expanded text and the index
    // map from the preprocessor alone.
    void RemoveWorkFiles();
    // Parses an expanded text directly (no index map: positions are those of
    // the text, the file is given by name).
    bool ParseText(const CStdString& text, const std::string& name, CRumaParseTree& tree, SCobolSyntaxError& error);

    // Parses an expanded text with a parser that has the "Cobol" grammar
    // loaded, going on after each syntax error as described above; the
    // errors are named through the map (null: positions of the text, the
    // file named by name). False when there was any error; the tree then
    // holds the parse without the failing sentences.
    static bool ParseWithRecovery(CRumaParser& parser, CStdString text, const std::string& name, CQuarnIndexMap* pMap,
                                  CRumaParseTree& tree, std::vector<SCobolSyntaxError>& errors);

    // The syntax errors of the last parse, in the order found.
    const std::vector<SCobolSyntaxError>& GetErrors() const { return m_aErrors; }
    // Lines of the last program's expanded text.
    int GetExpandedLines() const { return m_nExpandedLines; }
    CCobolPreprocessor& GetPreprocessor() { return m_pre; }
    CRumaParser& GetParser() { return m_parser; }

private:
    // Adds the parser's last error to the list; the failing token, or -1
    // when recovery must stop there (no token, or enough errors).
    static int RecordError(const CRumaParser& parser, const std::string& name, const CStdString& text,
                           CQuarnIndexMap* pMap, std::vector<SCobolSyntaxError>& errors);
    static void FillError(const CRumaParser& parser, const std::string& name, const CStdString& text,
                          CQuarnIndexMap* pMap, SCobolSyntaxError& error);
    // Blanks the characters from start to end (line breaks kept).
    static void Blank(CStdString& text, int start, int end);
    // The tokens of the SQL statement in the EXEC SQL block that holds the
    // token (after EXEC SQL, before END-EXEC); false when the token stands
    // in no such block or the block holds nothing else.
    static bool FindSqlStatement(const CRumaTokenStream& stream, int idSql, int idEnd, int token, int& first,
                                 int& last);
    // The tokens of the sentence around the token: after the period before
    // it up to and including the period after it.
    static void FindSentence(const CRumaParser& parser, int token, int& first, int& last);
    // The recovery with one full parse after each error (idSql and idSqlEnd:
    // the ids of the EXEC SQL block's tokens, -1 where missing). With
    // bFailed the parser holds the failed parse of the text already.
    static bool RecoverFromStart(CRumaParser& parser, int idSql, int idSqlEnd, CStdString text, const std::string& name,
                                 CQuarnIndexMap* pMap, CRumaParseTree& tree, std::vector<SCobolSyntaxError>& errors,
                                 bool bFailed = false);

    CRumaParser m_parser;
    CCobolPreprocessor m_pre;
    std::string m_strMessage;
    int m_nExpandedLines = 0;
    // The work files of the last ParseProgram.
    CStdPath m_pathExpanded;
    CStdPath m_pathIndexMap;
    std::vector<SCobolSyntaxError> m_aErrors;
};
