// SLangSyntaxError: a syntax error as the user reads it, for every language.
//
// The parser fails on a token of the text it was given: an expanded text
// (a COBOL program with its copybooks, a normalised JCL member) or the
// source itself (SQL DDL). LocateSyntaxError leads the failing token back
// through the preprocessor's index map to the file, line and column of the
// source that holds it, and names what could have stood there in the
// grammar's words and symbols. Format gives the one-line message
// "FILE:LINE:COLUMN: syntax error at 'TOKEN', expected ...", the file in the
// host's form.
#pragma once

#include "base/StdString.h"

#include <string>

class CQuarnIndexMap;
class CRumaParser;

// Where a syntax error lies in the sources, and what was read there.
struct SLangSyntaxError
{
    std::string strFile;     // the source holding the failing token (a copybook, a member), host form
    int iLine = 0;           // 1-based
    int iColumn = 0;         // 1-based, in the original line (sequence area included)
    std::string strToken;    // the failing token's text, empty at the end of the text
    std::string strExpected; // what could have stood there: "a name, a literal or '('"
    std::string strReason;   // the first line of the parser's message
    // What the parser read past right before the failing token that the
    // reader needs to know of (a COPY statement whose copybook was not
    // found, kept as a comment), told after the token; empty for nothing.
    std::string strBefore;

    // "FILE:LINE:COLUMN: syntax error at 'TOKEN', expected EXPECTED" (a long
    // list cut after its first names), with " after BEFORE" behind the token
    // when something stands before it; the parser's message instead of the
    // expectation when there is none.
    std::string Format() const;
};

// How a language names a terminal of its grammar where the token's own
// display text says too little ("an integer" rather than "a number"); an
// empty text keeps the display text.
using PFNLANGSHOWNSYMBOL = std::string (*)(const std::string& symbol);

// Fills error from the parser's last failed parse of text. With a map, the
// position is that of the source the failing character came from (the
// map's files are taken relative to its base directory); without one, or
// for text the preprocessor inserted, the position in text, the file named
// by name. The expected list names each terminal once, classes of tokens
// (a name, a string, '(') before single keywords.
void LocateSyntaxError(const CRumaParser& parser, const std::string& name, const CStdString& text,
                       const CQuarnIndexMap* pMap, SLangSyntaxError& error, PFNLANGSHOWNSYMBOL pfnShown = nullptr);
