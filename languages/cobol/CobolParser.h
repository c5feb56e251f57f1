// CCobolParser: preprocesses a COBOL program and parses its expanded text
// with the "Cobol" grammar into the parse tree the COBOL model is built from.
//
// A syntax error is reported at the source position of the failing token:
// the index map of the preprocessor leads it back through copybooks and
// replacements to its file, line and column. The parse stops at the first
// error; the result then holds what was parsed up to it.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "parser/RumaParseTree.h"
#include "parser/RumaParser.h"

#include <string>

// Where a syntax error lies in the sources, and what was read there.
struct SCobolSyntaxError
{
    std::string strFile;   // the file holding the failing token (a copybook, possibly)
    int iLine = 0;         // 1-based
    int iColumn = 0;       // 1-based, in the original line (sequence area included)
    std::string strToken;  // the failing token's text, empty at the end of the text
    std::string strReason; // the parser's message

    // "FILE:LINE:COLUMN: syntax error at 'TOKEN': REASON"
    std::string Format() const;
};

class CCobolParser
{
public:
    // Loads the grammar (path without extension; compiled: the ".par" file)
    // and the "CobolPre" grammar of the preprocessor from grammarDir.
    bool Init(const CStdString& grammarDir, const CStdArray<CStdString>& includeDirs, bool bCompiled = false);
    const std::string& GetMessage() const { return m_strMessage; }

    // Preprocesses the program into workDir (NAME.exp and NAME.ixm) and
    // parses the expanded text. False with the error filled when it does
    // not parse; the preprocessor's messages (missing copybooks) do not fail it.
    bool ParseProgram(const CStdString& programPath, const CStdString& workDir, CRumaParseTree& tree,
                      SCobolSyntaxError& error);
    // Parses an expanded text directly (no index map: positions are those of
    // the text, the file is given by name).
    bool ParseText(const CStdString& text, const std::string& name, CRumaParseTree& tree, SCobolSyntaxError& error);

    // Lines of the last program's expanded text.
    int GetExpandedLines() const { return m_nExpandedLines; }
    CCobolPreprocessor& GetPreprocessor() { return m_pre; }
    CRumaParser& GetParser() { return m_parser; }

private:
    void FillError(const std::string& name, const CStdString& text, CQuarnIndexMap* pMap, SCobolSyntaxError& error);

    CRumaParser m_parser;
    CCobolPreprocessor m_pre;
    std::string m_strMessage;
    int m_nExpandedLines = 0;
};
