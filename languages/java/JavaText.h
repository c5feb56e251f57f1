// The text rules of Java that the Java model and producer share: reserved
// words, identifiers and package names, and the one place where text from a
// model becomes Java literal or comment text.
//
// Model texts are Windows-1252 bytes (the producer converts whole files to
// UTF-8 afterwards), so the character classes here are those of the
// Windows-1252 characters: ASCII letters, digits, '_', '$', the currency
// signs and the Latin letters above 0x80 are identifier characters, as the
// Java compiler sees them once the file is converted.
//
// Literal and comment text is escaped so that nothing in it can end the
// literal or comment early: the compiler reads \uXXXX escapes before it
// reads anything else, even in comments, and a line ends at a carriage
// return as at a line feed.
#pragma once

#include "base/StdString.h"

// Java's reserved words in one list: the keywords, the literals true, false
// and null, and "_". (The contextual words var, yield, record, sealed and
// permits are identifiers, but not names of types.)
const char* const* JavaReservedWords(int& count);
bool IsJavaReservedWord(const CStdString& text);

// A character that may start, or continue, a Java identifier.
bool IsJavaIdentifierStart(char ch);
bool IsJavaIdentifierPart(char ch);

// A Java identifier that is not a reserved word.
bool IsJavaIdentifier(const CStdString& text);
// An identifier that may also name a type (not var, yield, record, sealed
// or permits).
bool IsJavaTypeName(const CStdString& text);
// Identifiers joined by single dots ("com.shop.billing").
bool IsJavaPackageName(const CStdString& text);

// The text as a Java string literal: double quotes around it; backslash,
// double quote, the control characters and the bytes that Windows-1252
// leaves undefined escaped (octal escapes, never \u).
CStdString JavaStringLiteral(const CStdString& text);
// The character as a Java char literal in single quotes, escaped as in a
// string literal; the empty text when the text is not one character.
CStdString JavaCharLiteral(const CStdString& text);

// Comment text that cannot end its comment: "*/" becomes "* /", a carriage
// return a line feed, and a backslash run that would start a \u escape gets
// one more backslash. Applying it twice changes nothing more.
CStdString JavaCommentText(const CStdString& text);
