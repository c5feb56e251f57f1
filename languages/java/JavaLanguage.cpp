// CJavaLanguage: settings and factories.
#include "languages/java/JavaLanguage.h"

#include "languages/java/JavaLinker.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"

// Sets up the Java language object and hands out its linker, model and producer, a new heap object
// on each call. The constructor gives the base placeholder values, resets, and only then lets Init
// store the id and name. Clone builds a default object first and then assigns this one over it.
CJavaLanguage::CJavaLanguage(int idLanguage, const CStdString& name) : CLangLanguage(-1, CStdString(), -1)
{
    Reset();
    CJavaLanguage::Init(idLanguage, name, -1);
}

CJavaLanguage::~CJavaLanguage() = default;

CTorvaLanguage* CJavaLanguage::Clone() const
{
    CJavaLanguage* pCopy = new CJavaLanguage(TORVA_LANGUAGE_JAVA, "Java");
    *pCopy = *this;
    return pCopy;
}

void CJavaLanguage::Init(int idLanguage, const CStdString& name, int /*value*/)
{
    CLangLanguage::Init(idLanguage, name, -1);
    SetDisplayName("Java");
    SetCaseSensitive(true);
    SetMetricsOf(TORVA_LANGUAGE_JAVA);
}

CTorvaLinker* CJavaLanguage::CreateLinker() const
{
    return new CJavaLinker();
}

CTorvaModel* CJavaLanguage::CreateModel() const
{
    return new CJavaModel();
}

CTorvaProducer* CJavaLanguage::CreateProducer() const
{
    return new CJavaProducer();
}
