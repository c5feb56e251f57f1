// The refactoring rules on the COBOL model, which run on the source model
// before the target model is copied from it (after "refactor_comment"), so
// that the copy already has the shape the conversion rules expect:
//  - "refactor_literals": figurative constants that plainly stand for a
//    number or an empty string become literals (SPACE in a VALUE clause, ZERO
//    outside comparisons, conditions and MOVEs, X IS NEGATIVE becomes
//    X < 0), and hexadecimal literal texts lose their delimiters;
//  - "refactor_sym_cond_rec": a copybook whose only top-level content is one
//    elementary level-01 item with condition names gets a record named
//    after the copybook around it;
//  - "refactor_paragraphs": paragraph and section names that begin with
//    digits get them at the end (100-INIT becomes INIT100), the procedure
//    code before the first section goes into a section, statements after
//    EXIT PROGRAM, STOP RUN and GOBACK in the same paragraph are dropped,
//    empty unreferenced paragraphs go, and sections entered by a GO TO from
//    another section become paragraphs of the section before them;
//  - "refactor_as400_copybooks": in the COBOL/400 dialect the copybook of
//    all record formats of a DDS file is named after the file.
// Each is a tiny rule over the COBOL model that the converter wraps
// (CUvoTinyWrapperRule); each answers true.
#pragma once

#include "base/StdArray.h"
#include "conversion/engine/UvoConversionRule.h"
#include "languages/cobol/CobolModel.h"
#include "parser/RumaRegEx.h"

#include <set>

class CCblOoRefactorLiterals : public CUvoTinyRule<CCobolModel>
{
public:
    static constexpr const char* NAME = "refactor_literals";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;
    void ConvertConstant(CCobolModel& model, int constant);
};

class CCblOoRefactorSymCondRec : public CUvoTinyRule<CCobolModel>
{
public:
    static constexpr const char* NAME = "refactor_sym_cond_rec";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;

private:
    // Gives the copybook's lone item a record; false when it does not fit.
    bool WrapLoneItem(CCobolModel& model, int node, std::set<int>& visited);
};

class CCblOoRefactorParagraphs : public CUvoTinyRule<CCobolModel>
{
public:
    static constexpr const char* NAME = "refactor_paragraphs";
    // The name of the section that takes the leading code.
    static constexpr const char* LEADING_SECTION = "MAIN-SEC";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;

    void RenameNumberedProcedures(CCobolModel& model);
    void WrapLeadingCode(CCobolModel& model);
    void RemoveCodeAfter(CCobolModel& model, int symbol);
    void RemoveEmptyParagraphs(CCobolModel& model);
    void MergeGotoTargetSections(CCobolModel& model);
    void AddThruToPerforms(CCobolModel& model, int section);

private:
    // A new section before the object, named LEADING_SECTION (numbered
    // when that name is taken).
    int CreateLeadingSection(CCobolModel& model, int division, int position);
    bool IsLeadingCode(const CCobolModel& model, int object) const;

    CRumaRegEx m_digits;
};

class CCblOoRefactorAs400Copybooks : public CUvoTinyRule<CCobolModel>
{
public:
    static constexpr const char* NAME = "refactor_as400_copybooks";
    // The copybook title of all record formats of a DDS file.
    static constexpr const char* ALL_FORMATS_TITLE = "DDS-ALL-FORMATS";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;
};
