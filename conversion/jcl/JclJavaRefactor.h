// The refactoring rules of the JCL conversion: tiny rules that reshape the
// JCL source model before its Java target model is made from it. Each is
// registered wrapped in a CUvoTinyWrapperRule (parallel, on the source).
//
// "refactor_card_data": the delimiter line of in-stream data goes: a data
// line that reads "/*", and the first line of a DD's in-stream data that
// begins with the DD's own delimiter (DLM=@@). A holder left empty goes
// too.
//
// "refactor_data_definitions": the DD statements named COPYIB, STEPLIB and
// JOBLIB (the program libraries, which the Java runtime does not need) go,
// with the unnamed DD statements that follow them (their concatenated data
// sets); the next named DD statement ends the concatenation.
//
// "refactor_hierarchy": three passes.
//  1. IF blocks: the statements after an IF up to its ENDIF move into the
//     IF's "stat::then" (the grammar's empty THEN mark is reused), its ELSE
//     with the statements after it into the IF after the THEN; the ENDIF
//     goes. An IF whose block holds an ELSE, ENDIF, IF or step inside an
//     include region ("prep::include-if" ... "prep::endincl") stays flat and
//     loses its empty THEN mark, so that "flat" reads as "no stat::then". An
//     IF without ENDIF takes every following statement.
//  2. In-stream data: "text::data" lines right after a DD statement move
//     under it.
//  3. Steps: the DD statements (with comments and data between them) after
//     an EXEC statement move under it, up to the next EXEC; comments at the
//     end stay between the steps. A statement of another kind among them
//     leaves the EXEC as it is. In a member of the grammar's shape the DD
//     statements of a step follow its EXEC inside the step.
#pragma once

#include "conversion/engine/UvoConversionRule.h"
#include "languages/jcl/JclModel.h"

#include <unordered_set>

// Template tags of the wrapped tiny rules.
enum : int
{
    JCL_REFACTOR_CARD_DATA = 1,
    JCL_REFACTOR_DATA_DEFINITIONS = 2,
    JCL_REFACTOR_HIERARCHY = 3
};

class CJclJavaRefactorCardData : public CUvoTinyRule<CJclModel>
{
public:
    static constexpr const char* NAME = "refactor_card_data";
    // The text of a delimiter line.
    static constexpr const char* DELIMITER = "/*";

    CStdString GetName() const override { return NAME; }
    // Always true.
    bool Apply() override;
    void RemoveDelimiters(CJclModel& model);
};

class CJclJavaRefactorDataDefinitions : public CUvoTinyRule<CJclModel>
{
public:
    static constexpr const char* NAME = "refactor_data_definitions";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;
    // The library DD statements of that name go with their concatenations.
    void RemoveLibraryDd(CJclModel& model, const char* ddName);
    // The names, in the order they are removed.
    static const char* const* LibraryDdNames(int& count);
};

class CJclJavaRefactorHierarchy : public CUvoTinyRule<CJclModel>
{
public:
    static constexpr const char* NAME = "refactor_hierarchy";

    CStdString GetName() const override { return NAME; }
    bool Apply() override;
    void NestIfBlocks(CJclModel& model);
    void NestInstreamData(CJclModel& model);
    void NestStepStatements(CJclModel& model);

private:
    // One IF: false (nothing changed but the THEN mark) when its block holds
    // an include region with a statement that would break it up. The IFs
    // nested already (their ENDIF taken) count as one statement each.
    bool NestIfBlock(CJclModel& model, int statement, const std::unordered_set<int>& nested);
};
