// CJclJavaConverter: the converter thread of JCL members into Java job
// classes.
//
// The convert job clones it per worker and hands each clone JCL models. On
// each model it runs three refactoring rules on the source (JclJavaRefactor.h:
// "refactor_card_data", "refactor_data_definitions", "refactor_hierarchy"),
// makes the Java target model as a copy of the refactored source, maps the
// target's files below the target prefix (the engine's mapping: every
// sub-folder below the source prefix is kept, so members of the same name in
// different folders keep different targets), cleans the comment texts and
// runs its one conversion rule, the standard job writer (CJclJavaCrJob). The
// client edition's converter replaces the parameter (its base package) and
// the job writer (its own, CVelderJclJavaCrJob).
//
// Comment clean-up (CleanCommentText), applied to every comment string of
// the target and to the comments the writer copies from the source: the
// comment marks go ("*", then "// " or "//"), blanks at both ends go, and a
// text longer than 65 characters keeps its last 65 when what is cut off is
// only blanks, '*' and '=' (the frame of a comment box), else its first 65
// (a box line whose cut ends in a blank keeps its closing '*'). A text that
// begins with CONTROL loses its sixth character and gets a blank in front,
// so "CONTROL CARD" becomes " CONTRL CARD" and keeps its length.
#pragma once

#include "conversion/java_target/JavaTargetConverter.h"

class CJclJavaConverter : public CJavaTargetConverter
{
public:
    // The width a cleaned comment keeps.
    static constexpr int COMMENT_WIDTH = 65;

    CJclJavaConverter() = default;
    CJclJavaConverter(const CJclJavaConverter& other) : CJavaTargetConverter(other) {}
    CJclJavaConverter& operator=(const CJclJavaConverter& other) = default;
    ~CJclJavaConverter() override;

    CStdThread* Clone() const override;
    const char* GetSourceLanguageName() const override { return "JCL"; }
    // A new CJclJavaConversionParm with the thread's handler.
    CUvoConversionParm* CreateParm() override;
    void RegisterRefactoringRules() override;
    // The job writer.
    void RegisterConversionRules() override;
    // Every comment string of the target through CleanCommentText.
    void ConvertCommentText(CStdString& text) override;

    static CStdString CleanCommentText(const CStdString& text);
    // A comment statement of the member ("//* text"): without its "//",
    // then cleaned, so that its own star goes as well.
    static CStdString CleanCommentLine(const CStdString& line);
};
