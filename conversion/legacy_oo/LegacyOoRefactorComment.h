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
    void MoveStrings(CLegacyModel& model);
    // Whether the string at index i of the row stays in the row.
    bool KeepString(CLegacyModel& model, int row, int i, int firstObject);
    void MoveString(CLegacyModel& model, int row, int i, int node);
    void RemoveDuplicateRows(CLegacyModel& model);

    CStdArray<SRange> m_aRanges;                 // sorted by begin
    std::map<int, std::set<int>> m_knownOffsets; // include node -> text offsets
};
