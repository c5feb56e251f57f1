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
// IsTerminatingStatement follow PERFORMs into the performed procedures: a
// procedure ends the program when a chain of PERFORMs of last statements
// leads from it to a STOP RUN, GOBACK, EXIT PROGRAM or an ending CICS
// command (a PERFORM cycle alone ends nothing). They walk the procedures
// with a stack of their own, not by recursion, so a chain of any length
// is followed, and remember each procedure's answer in a CEndsMemo: a
// caller that asks many questions of a model it does not edit meanwhile
// passes one memo to all of them, and each procedure is examined once.
// EndsWithGoTo is bounded by the depth of the nesting it walks.
#pragma once

#include "base/StdArray.h"
#include "languages/cobol/CobolModel.h"

#include <unordered_map>
#include <vector>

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
    // Whether each procedure examined ends the program; valid while the
    // model is not edited.
    class CEndsMemo
    {
    public:
        void Clear() { m_known.clear(); }

    private:
        friend class CCblOoCobolModel;
        std::unordered_map<int, bool> m_known;
    };

    bool IsTerminatingStatement(int statement) const;
    bool IsTerminatingStatement(int statement, CEndsMemo& memo) const;
    bool EndsWithTerminatingStatement(int object) const;
    bool EndsProgram(int procedure) const;
    bool EndsProgram(int procedure, CEndsMemo& memo) const;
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
    // A STOP RUN, GOBACK, EXIT PROGRAM, CICS RETURN or XCTL.
    bool IsEndingStatement(int statement) const;
    // The procedure whose end a PERFORM's end follows (its last, before an
    // EXIT paragraph that closes a THRU range); -1 for any other statement.
    int PerformedEnd(int statement) const;
    // The statements of which any one ending makes the procedure end; false
    // for what is not a paragraph or section with sub-objects.
    bool CollectEndingCandidates(int procedure, std::vector<int>& statements) const;
    bool Ends(int procedure, CEndsMemo& memo) const;
    int GetDataComputeKind(int object) const;

    CStdArray<int> m_aCarrierClasses;
};
