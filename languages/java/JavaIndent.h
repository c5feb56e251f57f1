// The indentation of the Java producer's text.
//
// The writers return texts that the writer around them indents one level
// further. Indenting with blanks at once costs, at every level, the whole
// text below it with all its blanks: nesting N levels deep costs N times
// the text. While a CJavaDeferredIndent lives on the thread (ProduceObject
// and WriteObjectText make one), a level is instead a mark at the start of
// each line that holds the line's depth, so going one level further in
// touches each line once, however deep it already lies; the marks become
// blanks (ExpandJavaIndentMarks) when the whole text is written, with the
// same result as blanks at once.
#pragma once

#include "base/StdString.h"

class CTorvaProducer;

// The text level levels further in: blank lines too, trailing blanks and
// line feeds dropped and one line feed kept (CTorvaProducer::IndentLines),
// as marks while a CJavaDeferredIndent lives on this thread.
CStdString JavaIndented(const CTorvaProducer& producer, const CStdString& text, int level);
// The text with every mark at the start of a line made width blanks per
// level.
CStdString ExpandJavaIndentMarks(const CStdString& text, int width);

// Defers the indentation of the writers on this thread while it lives.
class CJavaDeferredIndent
{
public:
    CJavaDeferredIndent();
    ~CJavaDeferredIndent();
    CJavaDeferredIndent(const CJavaDeferredIndent&) = delete;
    CJavaDeferredIndent& operator=(const CJavaDeferredIndent&) = delete;

    // No other was alive when this one was made: its writer expands.
    bool IsOutermost() const noexcept { return m_bOutermost; }

private:
    bool m_bOutermost;
};
