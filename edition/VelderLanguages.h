// The five languages of the client edition, as language descriptors.
//
// Each entry carries what the project, its option tree and the analysis
// database need of a language: id, registration name, display name and the
// metrics (code architecture, category, data architecture, lines of code
// and hours per function point). The project registers the language
// classes themselves (COBOL, JCL, Java, SQL and BMS); the table keeps every
// language's values, so the classes can be checked against it.
#pragma once

#include "model/lang/LangLanguage.h"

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

// The language at the registration index (0..4), with its values set.
CLangLanguage MakeVelderLanguage(int index);

// The name of a language the edition's tree has groups and jobs for but
// does not register (Easytrieve 21, MASM 38); empty for any other id.
const char* VelderUnregisteredLanguageName(int idLanguage);
