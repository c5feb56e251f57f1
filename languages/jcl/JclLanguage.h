// CJclLanguage: the language object of IBM JCL (id 33).
//
// Factory of the JCL preprocessor, model and linker; what it creates is
// released through the same object. Metric values are fixed: code
// architecture 7, category 2, data architecture 1, 221 lines of code and
// 26.7 hours per function point.
#pragma once

#include "model/lang/LangLanguage.h"

class CJclLanguage : public CLangLanguage
{
public:
    static constexpr const char* DESCRIPTION = "IBM JCL";

    CJclLanguage(int idLanguage, const CStdString& name);
    CJclLanguage(const CJclLanguage& other);
    CJclLanguage& operator=(const CJclLanguage& other);
    ~CJclLanguage() override;

    CTorvaLanguage* Clone() const override;
    void Reset() override;
    CTorvaLinker* CreateLinker() const override;
    // A new empty model; the language's case options are not passed on.
    CTorvaModel* CreateModel() const override;
    CQuarnPreprocessor* CreatePreprocessor() const override;
};
