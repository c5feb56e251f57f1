// TorvaFormatQuoted: fills a format whose result is a text of the object
// notation language or of the model definition language.
//
// Such texts are often made from names read from a source (a paragraph, a
// data item, a table). A name is data: it must never change the tree an
// object notation describes or the query a model definition states. So
// a "%s" argument that stands inside a double-quoted string of the format is
// escaped as the strings of both languages read it (backslash before a
// double quote or backslash, C escapes for control characters), and one that
// stands outside any string must be a plain symbol text: letters, digits,
// "_", "-", "$" and "::". A "%s" inside a single-quoted string (which has no
// escapes) must not hold a single quote. Anything else refuses the whole
// text. Other conversions (numbers, characters) are filled as printf does;
// "%n" is refused.
#pragma once

#include "base/StdString.h"

#include <cstdarg>

// True with the filled text; false with the reason in error.
bool TorvaFormatQuoted(CStdString& out, CStdString& error, const char* format, va_list args);

// The text between double quotes with backslash, double quote and control
// characters escaped (CStdString::Escape): a string token of both languages
// that reads back as the text.
CStdString TorvaQuoteString(const CStdString& text);
