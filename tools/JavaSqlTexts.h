// The SQL texts a converted COBOL program hands to the SQL runtime, found in
// its produced Java, and whether the SQL grammar reads each one back.
//
// The converter writes a statement's text as the string argument of a
// runtime call: sql(..), sqlInto(..), setSql(..) on a cursor,
// executeQueryUpdate(..), execSetQuery(..), executeDropVariable(..),
// dbSelect(..), prepareStatement(..) and prepareStatementWithHold(..). The
// text of a value that SET :hv = e or VALUES e INTO :hv computes is the
// second argument of evalQueryColumnExpression(Type.class, text, hosts..)
// (and of its "Fmt" form); a DCLGEN entity returns its insert statement
// from formatInsertQuery(). The text stands as string literals joined by
// "+", one literal per source line, in parentheses the producer adds.
//
// A text is checked as the runtime receives it: the literals joined and
// their Java escapes resolved. Each "?" parameter marker outside quotes
// becomes a host variable (":P1", ":P2" ...), the form the grammar reads;
// an expression is read as the value of "VALUES <text> INTO :R". The text
// must be exactly one statement, every marker must be read (none may lie
// inside a comment), and no "--" comment may run on to the text's end: the
// literals are joined without line ends, so such a comment would take in
// every later line.
//
// Argument values that are not string constants (a data item holding the
// text of EXECUTE IMMEDIATE, say) are listed but not checked: what they
// hold is known only when the program runs.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CSqlGrammar;

// What a text is to the runtime.
enum class ESqlTextKind
{
    Statement,   // a statement it runs
    CursorQuery, // the query of a cursor
    Expression,  // the expression of a value it computes
};

// One SQL text of a Java source.
struct SJavaSqlText
{
    CStdString strMethod; // the call, or method, that takes the text
    int nLine = 0;        // 1-based line of the call in the Java text
    CStdString strText;   // the text the runtime receives
    ESqlTextKind eKind = ESqlTextKind::Statement;
    bool bConstant = true; // false: the argument is not a string constant
};

// Every SQL text of the Java source, in the order of the text. Comments and
// literals of the Java source are not searched for calls.
CStdArray<SJavaSqlText> FindJavaSqlTexts(const CStdString& java);

// The text as the grammar is given it: markers as host variables ":P<n>"
// (their count in markers), a cursor's query after "DECLARE C CURSOR FOR",
// an expression inside "VALUES .. INTO :R".
CStdString MakeParsableSql(const SJavaSqlText& text, int& markers);

// Empty when the grammar reads the text as one statement with every marker;
// else the reason it does not.
CStdString CheckJavaSqlText(CSqlGrammar& grammar, const SJavaSqlText& text);
