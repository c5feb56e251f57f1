// CCblOoCobolModel: the COBOL model of the COBOL-to-OO conversion.
//
// The model class of every COBOL source of an edition that converts: the
// conversion's COBOL language (CCblOoCobolLanguage) creates its models with
// it, so the model job builds them and the converter threads refactor and
// read them. It adds to the COBOL vocabulary the symbol "replace-all" and
// the values of the runtime's assembler and test modules
// (CblOoCobolVocabulary.def), runs the expansion of abbreviated conditions
// after the COBOL build, keeps a per-carrier class table (empty: nothing of
// the conversion fills it) and answers the control-flow questions of the
// program-structure and statement rules: how a COMPUTE operand is typed,
// whether a statement, paragraph or section ends the program, whether a
// statement ends in a GO TO, whether a paragraph is an EXIT paragraph.
//
// The queries only read the model and never fail: an invalid id reads as
// the empty scratch object and answers -1 or false. EndsProgram and
// IsTerminatingStatement follow PERFORMs into the performed procedures; a
// procedure that is reached again while it is being examined (a PERFORM
// cycle) answers false, so no source makes them recurse without end, and
// EndsWithGoTo is bounded by the depth of the nesting it walks.
#pragma once

#include "base/StdArray.h"
#include "languages/cobol/CobolModel.h"

#include <set>

class CCblOoCobolModel : public CCobolModel
{
public:
    // The symbol and the values appended to the COBOL lists.
    enum : int
    {
        SYM_REPLACE_ALL = COBOL_SYMBOL_COUNT,
        CBL_OO_SYMBOL_COUNT
    };
    enum : int
    {
#define CBL_OO_VALUE(id, text) VAL_##id,
        VAL_CBL_OO_FIRST = COBOL_VALUE_COUNT - 1,
#include "conversion/cobol/CblOoCobolValues.def"
#undef CBL_OO_VALUE
        CBL_OO_VALUE_COUNT
    };

    // Kind codes of COMPUTE operands (GetComputeKind).
    enum EComputeKind : int
    {
        COMPUTE_UNKNOWN = -1,
        COMPUTE_DECIMAL = 3,       // a number with decimals
        COMPUTE_INT = 4,           // an integer of up to 9 digits
        COMPUTE_LONG = 6,          // an integer of more than 9 digits
        COMPUTE_TEXT = 8,          // alphanumeric
        COMPUTE_FLOAT = 9,         // a COMP-1 item
        COMPUTE_DOUBLE = 10        // a COMP-2 item
    };
    // The largest number of digits of COMPUTE_INT.
    static constexpr int MAX_INT_DIGITS = 9;

    CCblOoCobolModel();
    CCblOoCobolModel(const CCblOoCobolModel& other) = default;
    CCblOoCobolModel& operator=(const CCblOoCobolModel& other) = default;
    ~CCblOoCobolModel() override;

    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    // The COBOL build, then the expansion of abbreviated conditions.
    void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                          bool bLink) override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;

    // ---- queries of the conversion ---------------------------------------------------------
    int GetComputeKind(int object) const;
    // A reference stands for the object it is linked to.
    int FindCarrierOfObject(int object);
    // -1 for every carrier: no step fills the table.
    int GetCarrierClass(int carrier) const;
    bool IsTerminatingStatement(int statement) const;
    bool EndsWithTerminatingStatement(int object) const;
    bool EndsProgram(int procedure) const;
    bool IsExitParagraph(int paragraph) const;
    // EXIT PARAGRAPH, which the grammar reads as EXIT with a second word.
    bool IsExitParagraphStatement(int statement) const;
    // The procedure's own statements (a section's: those before its first
    // paragraph) end the program and none of them jumps elsewhere (GO TO,
    // EXIT SECTION, EXIT PARAGRAPH): once entered it never goes on.
    bool EndsProgramWithoutJump(int procedure) const;
    bool EndsWithGoTo(int statement) const;
    bool IsJumpStatement(int statement) const;
    bool IsSignedItem(int carrier);

private:
    // The queries with the set of procedures being examined.
    bool IsTerminating(int statement, std::set<int>& open) const;
    bool EndsWithTerminating(int object, std::set<int>& open) const;
    bool Ends(int procedure, std::set<int>& open) const;
    bool EndsSection(int section, std::set<int>& open) const;
    int GetDataComputeKind(int object) const;

    CStdArray<int> m_aCarrierClasses;
};
