#include "edition/VelderLanguages.h"

#include "model/hyper/TorvaLanguage.h"

namespace {

struct SVelderLanguage
{
    int idLanguage;
    const char* pszName;
    const char* pszDisplayName;
    int nCodeArchitecture;
    int nCategory;
    int nDataArchitecture;
    int nLocPerFp;
    double dHoursPerFp;  // < 0: from the language level below
    unsigned int nLevel;
};

// JCL and BMS have fixed hours per function point; COBOL and Java take
// theirs from their language level.
const SVelderLanguage s_languages[VELDER_LANG_COUNT] = {
    {TORVA_LANGUAGE_COBOL, "Cobol", "COBOL", 2, 1, 0, 107, -1.0, 3},
    {TORVA_LANGUAGE_JCL, "Jcl", "IBM JCL", 7, 2, 1, 221, 26.7, 0},
    {TORVA_LANGUAGE_JAVA, "Java", "Java", 3, 1, 0, 53, -1.0, 6},
    {TORVA_LANGUAGE_SQL, "Sql", "SQL", 4, 1, 4, 45, 5.0, 0},
    {TORVA_LANGUAGE_BMS, "Bms", "IBM BMS", 7, 2, 1, 221, 26.7, 0},
};

} // namespace

CLangLanguage MakeVelderLanguage(int index)
{
    const SVelderLanguage& d = s_languages[index >= 0 && index < VELDER_LANG_COUNT ? index : 0];
    CLangLanguage language(d.idLanguage, d.pszName, -1);
    language.SetDisplayName(d.pszDisplayName);
    language.SetCodeArchitecture(d.nCodeArchitecture);
    language.SetCategory(d.nCategory);
    language.SetDataArchitecture(d.nDataArchitecture);
    language.SetLocPerFunctionPoint(d.nLocPerFp);
    language.SetHoursPerFunctionPoint(d.dHoursPerFp < 0.0 ? HoursPerFunctionPoint(d.nLevel) : d.dHoursPerFp);
    return language;
}

const char* VelderUnregisteredLanguageName(int idLanguage)
{
    switch (idLanguage)
    {
    case TORVA_LANGUAGE_EASYTRIEVE:
        return "Easytrieve";
    case TORVA_LANGUAGE_MASM:
        return "MASM";
    default:
        return "";
    }
}
