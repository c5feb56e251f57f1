#include "edition/VelderLanguages.h"

#include "model/hyper/TorvaLanguage.h"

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
