// CCblOoConverter and CCblJavaConverter: the converter threads of COBOL
// programs; CCblOoCobolLanguage: the COBOL language of the conversion.
//
// CCblOoConverter is the legacy-to-OO converter (CLegacyOoConverter) with
// the COBOL way of cleaning comments (the first character of every comment
// line, the indicator, goes, the rest is trimmed, and "/*" loses its slash)
// and one COBOL step after the refactoring rules: a PERFORM of the first
// paragraph of a section THRU its last becomes a PERFORM of the section. A
// refactoring whose model check finds a fatal fault fails the work item.
// Before its threads start it surveys the programs of the run: each one's
// packages (of its folder), which a CALL of it from another program
// imports, are taken from its own model as its thread will find it after
// building its include tree, so that the import does not depend on whether
// the callee's thread has prepared it yet.
//
// CCblJavaConverter names the target (the Java language, id 32: a
// workspace without it is an error, no target is made), the parameters
// (CCblJavaConversionParm) and the rules: five refactoring rules, then the
// conversion rules of CblJavaRules.def in their order, all parallel, so
// they form one batch and each thread converts one program completely
// before it takes the next. An edition derives its own converter from it,
// keeps both rule lists and makes its own parameters.
//
// CCblOoCobolLanguage creates the COBOL models of the conversion as
// CCblOoCobolModel.
#pragma once

#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoConverter.h"
#include "languages/cobol/CobolLanguage.h"

// One place of the conversion rule list: its name and, for a rule of this
// build, the factory of a new instance (null for a place kept for later).
struct SCblJavaRuleEntry
{
    const char* pszName;
    CUvoConversionRule* (*pfnCreate)();
};

class CCblOoConverter : public CLegacyOoConverter
{
public:
    // The Java language's id.
    static constexpr int JAVA_LANGUAGE_ID = 32;
    // The step name of the model check after the PERFORM THRU step.
    static constexpr const char* STEP_PERFORM_THRU = "NormalizePerformThru";

    CCblOoConverter() = default;
    CCblOoConverter(const CCblOoConverter& other) = default;
    CCblOoConverter& operator=(const CCblOoConverter& other) = default;

    CStdThread* Clone() const override { return new CCblOoConverter(*this); }
    void RegisterConversionRules() override;
    bool RefactorSourceModel(int idSource) override;
    // The packages of every program of the run into the parameter.
    void SurveyWorkload(const CStdArray<CUvoWorkloadItem>& items, int nThreads) override;
    // Every comment line of the target through CleanCobolComment.
    void ConvertCommentText(CStdString& text) override;

    // The COBOL comment cleaning of one text.
    static void CleanCobolComment(CStdString& text);

private:
    // The packages of the program of the source model, with the parameter
    // given (empty when the model cannot be read).
    CCblOoConversionParm::SProgramPackages SurveyProgram(CCblOoConversionParm& parm, int idSource);
};

class CCblJavaConverter : public CCblOoConverter
{
public:
    CCblJavaConverter() = default;
    CCblJavaConverter(const CCblJavaConverter& other) = default;
    CCblJavaConverter& operator=(const CCblJavaConverter& other) = default;

    CStdThread* Clone() const override { return new CCblJavaConverter(*this); }
    // The index of the Java language; -1 (reported) when none is registered.
    int GetTargetLanguage(int idSource) override;
    CUvoConversionParm* CreateParm() override;
    void RegisterRefactoringRules() override;
    void RegisterConversionRules() override;

    // Every place of the conversion rule list, in order.
    static const SCblJavaRuleEntry* GetRuleTable(int& count);
};

class CCblOoCobolLanguage : public CCobolLanguage
{
public:
    using CCobolLanguage::CCobolLanguage;

    CTorvaLanguage* Clone() const override;
    // A CCblOoCobolModel with the language value and COMP size mode.
    CTorvaModel* CreateModel() const override;
};
