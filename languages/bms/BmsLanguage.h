// CBmsLanguage: the language object of IBM BMS (id 6), the twin of
// CJclLanguage with its own description and the BMS classes.
#pragma once

#include "model/lang/LangLanguage.h"

class CBmsLanguage : public CLangLanguage
{
public:
    static constexpr const char* DESCRIPTION = "IBM BMS";

    CBmsLanguage(int idLanguage, const CStdString& name);
    CBmsLanguage(const CBmsLanguage& other);
    CBmsLanguage& operator=(const CBmsLanguage& other);
    ~CBmsLanguage() override;

    CTorvaLanguage* Clone() const override;
    void Reset() override;
    CTorvaLinker* CreateLinker() const override;
    CTorvaModel* CreateModel() const override;
    CQuarnPreprocessor* CreatePreprocessor() const override;
};
