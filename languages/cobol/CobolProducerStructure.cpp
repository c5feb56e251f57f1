// CCobolProducer: the program and its divisions, the environment division,
// and the sections, paragraphs and sentences of the procedure division.
//
// The model keeps no periods: a sentence ends where the source's token
// after a statement is a period (EndsSentence), and always at the end of a
// paragraph, so NEXT SENTENCE keeps its target.
#include "languages/cobol/CobolProducer.h"

#include "model/kernel/TorvaModel.h"
#include "model/lang/LangModel.h"

CStdString CCobolProducer::WriteProgram(int program)
{
    CStdString text = WriteProgramPrologue() + WriteLeadingComments(program, 0);
    const CStdString name = Value(program);
    text +=
        IndentStatement(CStdString::StdFormat(" IDENTIFICATION DIVISION.\n PROGRAM-ID. %s.\n", name.GetString()), 0);
    CStdArray<int> subs;
    Children(program, subs);
    bool nested = false;
    for (int sub : subs)
    {
        if (IsNameObject(sub) || Is(sub, m_sym.divisionIdentification))
            continue;
        if (WriteCopyOnce(sub, 0, text))
            continue;
        if (Is(sub, m_sym.divisionEnvironment))
            text += "\n" + WriteEnvironmentDivision(sub);
        else if (Is(sub, m_sym.divisionData))
            text += "\n" + WriteDataDivision(sub);
        else if (Is(sub, m_sym.divisionProcedure))
            text += "\n" + WriteProcedureDivision(sub);
        else if (Is(sub, m_sym.program))
        {
            nested = true;
            text += "\n" + WriteProgram(sub);
        }
        else if (Is(sub, m_sym.statVerbatim))
            text += WriteVerbatim(sub, 0);
    }
    // The kept COPY statements after the program's last object.
    text += WriteKeptCopiesAfter(program, 1);
    // Nested programs and programs side by side need their ends marked.
    const bool nestedHere = Is(Model().GetParent(program), m_sym.program);
    if (IsOptionOn(OPTION_END_PROGRAM) || nested || nestedHere || m_nPrograms > 1)
        text += IndentStatement(CStdString::StdFormat(" END PROGRAM %s.\n", name.GetString()), 0);
    return text + WriteTrailingText(program, 0);
}

CStdString CCobolProducer::WriteIdentificationDivision(int /*division*/, int program)
{
    return IndentStatement(
        CStdString::StdFormat(" IDENTIFICATION DIVISION.\n PROGRAM-ID. %s.\n", Value(program).GetString()), 0);
}

CStdString CCobolProducer::WriteEnvironmentDivision(int division)
{
    CStdString text = WriteLeadingComments(division, 0) + IndentStatement(CStdString(" ENVIRONMENT DIVISION.\n"), 0);
    CStdArray<int> subs;
    Children(division, subs);
    for (int sub : subs)
    {
        if (WriteCopyOnce(sub, 0, text))
            continue;
        if (Is(sub, m_sym.sectionConfiguration))
            text += WriteConfigurationSection(sub);
        else if (Is(sub, m_sym.sectionInputOutput))
            text += WriteInputOutputSection(sub);
    }
    return text;
}

CStdString CCobolProducer::WriteConfigurationSection(int section)
{
    CStdString text = WriteLeadingComments(section, 0) + " CONFIGURATION SECTION.\n";
    CStdArray<int> subs;
    Children(section, subs);
    for (int sub : subs)
    {
        // The kept COPY statements of the paragraph before.
        text += WriteKeptCopiesBefore(Model().GetObjectConst(sub).GetTokenBegin(), 1);
        if (WriteCopyOnce(sub, 0, text))
            continue;
        if (Is(sub, m_sym.sourceComputer) || Is(sub, m_sym.objectComputer))
        {
            if (IsOptionOn(OPTION_NO_COMPUTERS))
                continue;
            CStdString words;
            for (int i = 0; i < ChildCount(sub); ++i)
                words += " " + WriteExpression(ChildAt(sub, i));
            text += CStdString::StdFormat(
                " %s.%s.\n", Is(sub, m_sym.sourceComputer) ? "SOURCE-COMPUTER" : "OBJECT-COMPUTER", words.GetString());
        }
        else if (Is(sub, m_sym.specialNames))
            text += WriteSpecialNames(sub);
    }
    return text;
}

CStdString CCobolProducer::WriteSpecialNames(int object)
{
    CStdString text(" SPECIAL-NAMES.\n");
    CStdString clauses;
    bool any = false; // a clause, not only kept COPY statements
    CStdArray<int> subs;
    Children(object, subs);
    for (int sub : subs)
    {
        // A kept COPY statement among the clauses stays in its place.
        const CStdString kept = WriteKeptCopiesBefore(Model().GetObjectConst(sub).GetTokenBegin(), 1);
        if (!kept.IsEmpty())
            clauses += (clauses.IsEmpty() || clauses.EndsWith("\n") ? "" : "\n") + kept;
        if (Is(sub, m_sym.decimalPoint))
            clauses += (clauses.IsEmpty() || clauses.EndsWith("\n") ? "" : "\n") + CStdString(" DECIMAL-POINT IS ") +
                       Upper(Value(sub)) + "\n";
        else if (Is(sub, m_sym.word))
            // The clauses the model keeps as their words, in the order
            // written, one line for a run of them.
            clauses += " " + Value(sub);
        any = any || Is(sub, m_sym.decimalPoint) || Is(sub, m_sym.word);
    }
    // Without a clause the paragraph stands alone: a kept COPY statement
    // after it may give its clauses.
    if (!any)
        return text + IndentStatement(clauses, 1);
    clauses.TrimRight("\n");
    clauses += ".\n";
    return text + IndentStatement(clauses, 1);
}

CStdString CCobolProducer::WriteInputOutputSection(int section)
{
    CStdString text = WriteLeadingComments(section, 0) + " INPUT-OUTPUT SECTION.\n";
    CStdArray<int> paragraphs;
    Children(section, paragraphs);
    for (int paragraph : paragraphs)
    {
        // The kept COPY statements of the paragraph before.
        text += WriteKeptCopiesBefore(Model().GetObjectConst(paragraph).GetTokenBegin(), 1);
        if (WriteCopyOnce(paragraph, 0, text))
            continue;
        if (Is(paragraph, m_sym.fileControl))
        {
            text += " FILE-CONTROL.\n";
            CStdArray<int> subs;
            Children(paragraph, subs);
            for (int sub : subs)
            {
                if (WriteCopyOnce(sub, 1, text))
                    continue;
                text += WriteLeadingComments(sub, 0);
                if (Is(sub, m_sym.statSelect))
                    text += WriteSelect(sub, 1);
            }
        }
        else if (Is(paragraph, m_sym.ioControl) && ChildCount(paragraph) == 0)
            text += " I-O-CONTROL.\n";
        else if (Is(paragraph, m_sym.ioControl))
            text += " I-O-CONTROL.\n" + IndentStatement(" " + JoinExpressions(paragraph) + ".\n", 1);
    }
    return text;
}

CStdString CCobolProducer::WriteDataDivision(int division)
{
    CStdString text = WriteLeadingComments(division, 0) + IndentStatement(CStdString(" DATA DIVISION.\n"), 0);
    CStdArray<int> subs;
    Children(division, subs);
    for (int i = 0; i < subs.GetSize(); ++i)
    {
        const int sub = subs[i];
        if (i > 0)
            text += "\n";
        if (WriteCopyOnce(sub, 0, text))
            continue;
        if (Is(sub, m_sym.sectionFile))
            text += WriteFileSection(sub);
        else if (Is(sub, m_sym.sectionLinkage))
            text += WriteLinkageSection(sub);
        else if (Is(sub, m_sym.sectionReport))
            text += WriteReportSection(sub);
        else if (Is(sub, m_sym.sectionWorkingStorage))
            text += WriteWorkingStorageSection(sub);
        else if (Is(sub, m_sym.sectionCommunication))
            text += WriteDataSection(CStdString("COMMUNICATION"), sub);
    }
    return text;
}

CStdString CCobolProducer::WriteProcedureDivision(int division)
{
    CStdString text = WriteLeadingComments(division, 0);
    CStdString head(" PROCEDURE DIVISION");
    CStdArray<int> subs;
    Children(division, subs);
    CStdArray<int> body;
    bool using_ = false;
    for (int sub : subs)
    {
        if (Is(sub, m_sym.parmFormal))
        {
            head += using_ ? " " : " USING ";
            head += WriteExpression(sub);
            using_ = true;
        }
        else
            body.Add(sub);
    }
    text += IndentStatement(head + ".\n", 0);
    text += WriteStatementList(body, 1);
    return text;
}

CStdString CCobolProducer::WriteStatementList(const CStdArray<int>& objects, int level)
{
    // Sentences, then paragraphs and sections, each after an empty line.
    CStdString text;
    const int last = FindLastStatement(objects);
    bool open = false; // a sentence is open
    for (int object : objects)
    {
        if (IsNameObject(object))
            continue;
        const bool header = Is(object, m_sym.paragraph) || Is(object, m_sym.section) || Is(object, m_sym.declaratives);
        if (header)
        {
            if (open)
                EndSentence(text, object);
            open = false;
            if (WriteCopyOnce(object, 0, text))
                continue;
            text += "\n";
            if (Is(object, m_sym.paragraph))
                text += WriteParagraph(object);
            else if (Is(object, m_sym.section))
                text += WriteSection(object);
            else
                text += WriteDeclaratives(object);
            continue;
        }
        const bool copied = WriteCopyOnce(object, level, text);
        if (!copied)
            text += Is(object, m_sym.variable) ? WriteDataEntry(object, -1) : WriteStatement(object, level);
        open = true;
        if (object == last || EndsSentence(object))
        {
            // A COPY statement ends with its own period; the sentence's
            // period follows on a line of its own unless the copybook has it.
            if (copied && !SentenceEndsInCopybook(object))
                text += IndentStatement(CStdString(" .\n"), level);
            else if (!copied)
                EndSentence(text, object);
            open = false;
        }
    }
    return text;
}

CStdString CCobolProducer::WriteDeclaratives(int object)
{
    CStdArray<int> subs;
    Children(object, subs);
    return IndentStatement(CStdString(" DECLARATIVES.\n"), 0) + WriteStatementList(subs, 1) +
           IndentStatement(CStdString(" END DECLARATIVES.\n"), 0);
}

CStdString CCobolProducer::WriteSection(int section)
{
    if (Value(section).IsEmpty())
        return CStdString("<Section has no identifying value>\n");
    CStdArray<int> subs;
    Children(section, subs);
    // In the order of the text: a kept COPY statement before the first
    // statement goes after the header, one after the last ends the section.
    CStdString text = WriteLeadingComments(section, 0);
    text += WriteProcedureHeader(section);
    text += WriteStatementList(subs, 1);
    return text + WriteKeptCopiesAfter(section, 1);
}

CStdString CCobolProducer::WriteParagraph(int paragraph)
{
    if (Value(paragraph).IsEmpty())
        return CStdString("<Paragraph has no identifying value>\n");
    CStdArray<int> subs;
    Children(paragraph, subs);
    CStdString text = WriteLeadingComments(paragraph, 0);
    text += WriteProcedureHeader(paragraph);
    text += WriteStatementList(subs, 1);
    return text + WriteKeptCopiesAfter(paragraph, 1);
}

CStdString CCobolProducer::WriteProcedureHeader(int declaration)
{
    // "name." or "name SECTION."; a header that came from a copybook (which
    // the statements after it in this text go on) is its COPY statement.
    CStdString text;
    const int name = ChildAt(declaration, 0);
    if (IsNameObject(name) && WriteCopyOnce(name, 1, text))
        return text;
    if (Is(declaration, m_sym.section))
        return IndentStatement(CStdString::StdFormat(" %s SECTION.\n", Value(declaration).GetString()), 0);
    return CStdString::StdFormat(" %s.\n", Value(declaration).GetString());
}

CStdString CCobolProducer::WriteEntry(int entry, int level)
{
    if (Value(entry).IsEmpty())
        return CStdString("<Entry has no identifying value>\n");
    CStdString text = " ENTRY " + QuoteName(Value(entry));
    const int using_ = Child(entry, m_sym.using_);
    if (using_ != -1)
        text += " USING " + WriteCallArguments(using_);
    return IndentStatement(text + "\n", level);
}
