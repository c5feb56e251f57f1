// CLegacyOoRefactorComment: the refactoring rule "refactor_comment".
//
// The first refactoring rule of every COBOL conversion. It runs on the
// source model before the target model is copied from it and puts the
// comment lines that stand in the text of an included file (a copybook)
// with the object that stands for that include, so that they travel with
// the class later generated for the copybook. A comment line of the main
// source attached to an object that came from a copybook is dropped, the
// same copybook line attached twice ends up once, the compound-end lines of
// the first program object are dropped, and neighbouring rows with the same
// lines are merged. With nested includes a comment belongs to the innermost
// include whose text holds it.
#pragma once

#include "base/StdArray.h"
#include "conversion/engine/UvoConversionRule.h"
#include "model/lang/LegacyModel.h"

#include <map>
#include <set>

class CLegacyOoRefactorComment : public CUvoTinyRule<CLegacyModel>
{
public:
    static constexpr const char* NAME = "refactor_comment";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;

    // The innermost recorded include holding the text offset; -1 when none.
    int FindInnermostInclude(int offset) const;

private:
    struct SRange
    {
        int node;
        int begin;
        int length;
    };

    void CollectRanges(const CLegacyModel& model);
    void CollectKnownOffsets(CLegacyModel& model);
    // What becomes of a string of a row.
    enum class EFate
    {
        Keep, // it stays in its row
        Drop, // it goes
        Move  // it goes to the row of the include's object
    };

    void MoveStrings(CLegacyModel& model);
    // The fate of the string s of the row; for a move, the include node
    // whose object takes it.
    EFate GetFate(CLegacyModel& model, int row, const CLangCommentString& s, int firstObject, int& node);
    // The row of the include node's object, made when it has none; -1 when
    // the include has no object (its strings go).
    int FindTargetRow(CLegacyModel& model, int node);
    void RemoveDuplicateRows(CLegacyModel& model);

    CStdArray<SRange> m_aRanges;                 // sorted by begin
    std::map<int, std::set<int>> m_knownOffsets; // include node -> text offsets
};
