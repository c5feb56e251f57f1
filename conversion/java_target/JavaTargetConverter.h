// CJavaTargetConverter: the base of the converter threads whose target
// models are Java models (the JCL and BMS converters).
//
// Its target language is Java (id 32) of the workspace's languages; a
// workspace without one is reported, naming the source language whose
// models cannot be converted, and the engine refuses the models.
#pragma once

#include "conversion/engine/UvoConverterThread.h"

class CJavaTargetConverter : public CUvoConverterThread
{
public:
    CJavaTargetConverter() = default;
    CJavaTargetConverter(const CJavaTargetConverter& other) : CUvoConverterThread(other) {}
    CJavaTargetConverter& operator=(const CJavaTargetConverter& other) = default;
    ~CJavaTargetConverter() override;

    // The index of Java; -1, reported, without one.
    int GetTargetLanguage(int idSource) override;
    // The name of the source language in that report ("JCL", "BMS").
    virtual const char* GetSourceLanguageName() const = 0;

    // The index of Java in the languages, or -1 after an error naming the
    // source language.
    static int FindJavaLanguage(CTorvaLanguageMgr& languages, const char* sourceLanguage);
};
