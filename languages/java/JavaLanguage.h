// CJavaLanguage: the language object of Java (language id 32).
//
// The factory of the Java model (CJavaModel), linker (CJavaLinker) and
// producer (CJavaProducer) that the project's language manager holds. Its
// display name is "Java" and its descriptor value -1 whatever the caller
// passes; the language-layer metrics are code architecture 3, 53 lines of
// code per function point and the hours of language level 6. Java names are
// case-sensitive: the workspace does not fold the values of Java models.
#pragma once

#include "model/lang/LangLanguage.h"

class CJavaLanguage : public CLangLanguage
{
public:
    CJavaLanguage(int idLanguage = TORVA_LANGUAGE_JAVA, const CStdString& name = "Java");
    CJavaLanguage(const CJavaLanguage& other) = default;
    CJavaLanguage& operator=(const CJavaLanguage& other) = default;
    ~CJavaLanguage() override;

    CTorvaLanguage* Clone() const override;
    // The language layer's Init with value -1, then the Java settings.
    void Init(int idLanguage, const CStdString& name, int value) override;
    CTorvaLinker* CreateLinker() const override;
    CTorvaModel* CreateModel() const override;
    // A Java producer with the default settings.
    CTorvaProducer* CreateProducer() const override;
};
