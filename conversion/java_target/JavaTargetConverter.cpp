// CJavaTargetConverter: the Java target language.
#include "conversion/java_target/JavaTargetConverter.h"

#include "base/StdRunTimeInfo.h"

CJavaTargetConverter::~CJavaTargetConverter() = default;

int CJavaTargetConverter::GetTargetLanguage(int)
{
    // The source language id plays no part, since the target is Java for every source.
    return FindJavaLanguage(GetLanguages(), GetSourceLanguageName());
}

int CJavaTargetConverter::FindJavaLanguage(CTorvaLanguageMgr& languages, const char* sourceLanguage)
{
    const int index = languages.FindIndexById(TORVA_LANGUAGE_JAVA);
    // The error only reports; the negative index is still returned, so a caller has to test it
    // before using it.
    if (index < 0)
        CStdRunTimeInfo::Current().Error("No Java language is registered: the %s models cannot be converted!",
                                         sourceLanguage);
    return index;
}
