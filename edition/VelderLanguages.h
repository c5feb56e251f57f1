// The five languages of the client edition.
//
// The project registers the language classes themselves (COBOL, JCL, Java,
// SQL and BMS, in this order); each class takes its metrics from the
// language layer's table (CLangLanguage::FindMetrics). The edition's tree
// also has groups and jobs for two languages it does not register.
#pragma once

#include "languages/java/JavaLanguage.h"

// Registration order: the position is the language's index.
enum : int
{
    VELDER_LANG_COBOL = 0,
    VELDER_LANG_JCL = 1,
    VELDER_LANG_JAVA = 2,
    VELDER_LANG_SQL = 3,
    VELDER_LANG_BMS = 4,
    VELDER_LANG_COUNT = 5
};

// The name of a language the edition's tree has groups and jobs for but
// does not register (Easytrieve 21, MASM 38); empty for any other id.
const char* VelderUnregisteredLanguageName(int idLanguage);

// CVelderJavaLanguage: the Java language of the edition (id 32, "Java").
// Every producer it creates writes with continuation indent 3, line width
// 80, string width 80 and the language's separator character after each
// annotation of a declaration (a blank unless constructed with another);
// with the blank these are the producer's own defaults.
class CVelderJavaLanguage : public CJavaLanguage
{
public:
    CVelderJavaLanguage() : CVelderJavaLanguage(' ') {}
    explicit CVelderJavaLanguage(char chSeparator);

    CTorvaLanguage* Clone() const override;
    CTorvaProducer* CreateProducer() const override;

    char GetSeparator() const noexcept { return m_chSeparator; }

private:
    char m_chSeparator = ' ';
};
