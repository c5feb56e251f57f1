// A COPY statement kept in the expanded text: its copybook was not found, so
// the preprocessor left the statement as written (and warned). The "Cobol"
// grammar reads the whole statement, up to its period, as one comment token
// named kKeptCopyToken, so it may stand wherever COBOL allows a COPY (among
// SELECT entries, in SPECIAL-NAMES, between the statements of an IF, among
// data entries, as a sentence) without the parser seeing it. The token
// stream is the record: the producer writes each one back where it stood,
// and the round-trip check compares them.
//
// The token's text is expanded text: every line starts with its indicator
// column, so a pseudo-text that spans lines holds a line end and the next
// line's indicator.
#pragma once

#include "base/StdString.h"

#include <vector>

class CRumaTokenStream;

// The name of the token definition of a kept COPY statement (Cobol.xml).
inline constexpr const char* kKeptCopyToken = "c_kept_copy";

// One REPLACING pair: LEADING or TRAILING (empty for neither) and its two
// operands as written.
struct SCobolKeptPair
{
    CStdString strMode;
    CStdString strFrom;
    CStdString strTo;
};

// The parts of a kept COPY statement.
struct SCobolKeptCopy
{
    CStdString strName;
    CStdString strLibrary; // empty without OF or IN
    std::vector<SCobolKeptPair> aPairs;

    // Reads the statement's text (from COPY to its period); false when it is
    // no COPY statement.
    bool Parse(const CStdString& text);
    // The statement in one line, each run of blanks and line ends (with the
    // indicator column after a line end) one blank, the keywords upper-case:
    // "COPY name OF lib REPLACING LEADING ==a b== BY ==c==." Two statements
    // that mean the same give the same line.
    CStdString Canonical() const;
    // An operand with each line end and the indicator column after it made
    // one blank (the blanks on either side stay, as pseudo-text keeps them).
    static CStdString JoinLines(const CStdString& operand);
};

// The indices of the kept COPY statements of a token stream, in order
// (none when its definitions have no such token).
std::vector<int> FindKeptCopies(const CRumaTokenStream& stream);
