// CJclStatementReader: how the JCL writers read the statements of a JCL
// model.
//
// The shapes are those of the "IbmJcl" grammar (IbmJcl.md): a keyword
// parameter KEY=value is a "parm" object whose "name" child holds the
// keyword; its value follows as "operand", "parms" or a nested "parm"
// (DSN's data set is the "phys-file" beside it). A positional parameter is
// an "operand" or a "parms" object of the statement. The keywords of a list
// (DCB=(RECFM=FB,LRECL=80)) lose their '=' in the tree, and an omitted
// positional value (DISP=(,CATLG)) leaves no object, so values are read
// from the source text of the parameter: the text after the first '=' of
// the "parm" object, split into the items of its list where the writers
// need them. Keywords compare without case.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CTorvaModel;

class CJclStatementReader
{
public:
    explicit CJclStatementReader(const CTorvaModel& model) : m_model(model) {}

    const CTorvaModel& GetModel() const noexcept { return m_model; }
    int Symbol(int object) const;
    CStdString Value(int object) const;
    // The source text the object covers, trimmed.
    CStdString Source(int object) const;

    // The statement's "parm" child whose keyword is the one given; -1.
    int FindKeyword(int statement, const char* keyword) const;
    // The keyword of a "parm" object.
    CStdString KeywordOf(int parm) const;
    // The value as written: the parameter's source text after its first
    // '=' (empty without one).
    CStdString ValueSource(int parm) const;
    // The value's text when it is one word or string; empty for a list.
    CStdString ValueText(int parm) const;
    // The keyword's value as written; empty when the statement has none.
    CStdString KeywordSource(int statement, const char* keyword) const;
    // The record length and format of a DD statement: LRECL and RECFM
    // inside its DCB= when it has one, else on the DD itself. Each flag says
    // whether the keyword is there, each text is its value as written.
    struct SDdFormat
    {
        CStdString lrecl;
        CStdString recfm;
        bool bLrecl = false;
        bool bRecfm = false;
    };
    SDdFormat DdFormatOf(int dd) const;
    // An "operand" child of the statement reads the text.
    bool HasOperand(int statement, const char* text) const;
    // The value of the statement's "label" child (a step's or statement's
    // name); empty without one.
    CStdString LabelOf(int statement) const;
    // The DD name of a DD statement: its "log-file" child; empty for a
    // concatenated data set.
    CStdString DdNameOf(int dd) const;
    // The step's EXEC statement (the object itself when it is one); -1.
    int ExecOf(int stepOrExec) const;
    // The in-stream data lines of a DD statement: its "text::data" objects,
    // directly below it or in its "here-document", in order.
    void DataLinesOf(int dd, CStdArray<int>& lines) const;
    // The comment lines ("//*" lines of the token stream) that stand
    // directly before the object, in source order; blanks, line ends and a
    // delimiter ("/*") between them and the object are passed over.
    void LeadingComments(int object, CStdArray<CStdString>& lines) const;

    // ---- texts of values ---------------------------------------------------------------------
    // "(A,B,(C,D))" gives A, B and (C,D); a text without parentheses around
    // it is its one item; commas inside apostrophes or inner parentheses do
    // not split; an omitted item is an empty one.
    static void SplitList(const CStdString& text, CStdArray<CStdString>& items);
    // The value of KEY=value in a list or single item (the key without
    // case); false when the key is not there.
    static bool FindListKeyword(const CStdString& text, const char* key, CStdString& value);
    // 'text' without its enclosing apostrophes, inner doubled apostrophes
    // made single; a text shorter than three characters stays as it is.
    static CStdString StripApostrophes(const CStdString& text);
    // The text of a comment line begins with it.
    static constexpr const char* COMMENT_MARK = "//*";
    // Made of the digits 0 to 9 only (and not empty).
    static bool IsDigits(const CStdString& text);

private:
    const CTorvaModel& m_model;
};
