/*
 * Names two language ids and provides a Java language whose separator travels from the
 * constructor, through any clone, into the settings of each producer it creates.
 */
#include "edition/VelderLanguages.h"

#include "languages/java/JavaProducer.h"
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
        // Empty rather than null, so a caller can test the first character without a null check.
        return "";
    }
}

CVelderJavaLanguage::CVelderJavaLanguage(char chSeparator)
    : CJavaLanguage(TORVA_LANGUAGE_JAVA, CStdString("Java")), m_chSeparator(chSeparator)
{
}

CTorvaLanguage* CVelderJavaLanguage::Clone() const
{
    return new CVelderJavaLanguage(*this);
}

CTorvaProducer* CVelderJavaLanguage::CreateProducer() const
{
    auto* pProducer = new CJavaProducer();
    SJavaProducerSettings settings;
    settings.nContinuationIndent = 3;
    settings.nLineWidth = 80;
    settings.nStringWidth = 80;
    settings.chAnnotationSeparator = m_chSeparator;
    pProducer->ApplySettings(settings);
    // Newly allocated on each call; the language keeps no pointer to it.
    return pProducer;
}
