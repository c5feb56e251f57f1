// CCblOoCrStatIf: the conversion rule "stat_if".
//
// A COBOL IF already has the parts of the Java if (then, else, code
// blocks); its condition stands first, bare, and is put into the
// condition part here. The comparisons inside it are converted later by
// the rule "expr".
//
// NEXT SENTENCE goes on after the period that ends the sentence the IF
// stands in, which may be several statements further on. It becomes a
// break out of a labelled block that holds the statements of that sentence
// from the one that holds the NEXT SENTENCE to the sentence's end:
//     sentence1: { if (c) { break sentence1; } else { ... } more(); }
// Where nothing of the sentence is left to skip (the NEXT SENTENCE is the
// last thing its branch does and the IF ends the sentence), the NEXT
// SENTENCE does nothing and is deleted. Where the sentence cannot be told
// (a statement that no paragraph holds), the NEXT SENTENCE is left as it is
// and reported with the statements no rule converts.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrStatIf : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_if";

    CCblOoCrStatIf() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatIf(*this); }
    bool Convert() override;

private:
    void ConvertNextSentence(int statement, int& labels);
    // The statement of the paragraph (or section) that holds the object; -1.
    int FindSentenceStatement(int object) const;
    // The statement ends its sentence: a period follows it, or it is the
    // last one of its paragraph.
    bool EndsSentence(int statement) const;
    // Nothing runs after the object inside the statement that holds it.
    bool IsLastAction(int object, int statement) const;
};
