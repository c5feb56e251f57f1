// CCobolLanguage.
#include "languages/cobol/CobolLanguage.h"

#include "languages/cobol/CobolLinker.h"
#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolParser.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "languages/cobol/CobolProducer.h"

namespace {

// Describes COBOL to the rest of the program and makes the objects that work on it. The
// constructor and Reset fill the name list from this table; the factory methods hand out new
// objects, of which the model receives the language value and COMP size mode. ParseRecovering
// passes the parse on to CCobolParser and turns its errors into text. The array size is fixed, so
// a name missing from the table would leave a null pointer at its end.
const char* const kStorageTypes[CCobolLanguage::STORAGE_TYPE_COUNT] = {
    "Binary", "Comp",   "Comp1",   "Comp2", "Comp3",  "Comp4",   "Comp5",   "Comp6",   "Comp7",
    "Comp11", "Comp12", "Display", "Index", "Packed", "Pointer", "Native2", "Native4", "Native8"};

} // namespace

CCobolLanguage::CCobolLanguage(int idLanguage, const CStdString& name, int value, int compSizeMode)
    : CLangLanguage(-1, CStdString(), -1)
{
    CCobolLanguage::Reset();
    CTorvaLanguage::Init(idLanguage, name, -1);
    SetDisplayName(CStdString("COBOL"));
    SetMetricsOf(TORVA_LANGUAGE_COBOL);
    SetValue(value);
    m_iCompSizeMode = compSizeMode;
}

CCobolLanguage::CCobolLanguage(const CCobolLanguage& other) = default;

CCobolLanguage& CCobolLanguage::operator=(const CCobolLanguage& other)
{
    if (this != &other)
    {
        // This operator is written by hand, so a field added to the class has to be copied here
        // too; Clone relies on it.
        CLangLanguage::operator=(other);
        m_iCompSizeMode = other.m_iCompSizeMode;
    }
    return *this;
}

CCobolLanguage::~CCobolLanguage() = default;

CTorvaLanguage* CCobolLanguage::Clone() const
{
    CCobolLanguage* pClone = new CCobolLanguage(12, CStdString("Cobol"), 1, 0);
    *pClone = *this;
    return pClone;
}

void CCobolLanguage::Reset()
{
    CLangLanguage::Reset();
    for (const char* name : kStorageTypes)
        GetNames().Add(CStdString(name));
}

CTorvaLinker* CCobolLanguage::CreateLinker() const
{
    return new CCobolLinker();
}

CTorvaModel* CCobolLanguage::CreateModel() const
{
    CCobolModel* pModel = new CCobolModel();
    pModel->SetLanguageValue(GetValue());
    pModel->SetCompSizeMode(m_iCompSizeMode);
    return pModel;
}

CQuarnPreprocessor* CCobolLanguage::CreatePreprocessor() const
{
    return new CCobolPreprocessor();
}

CTorvaProducer* CCobolLanguage::CreateProducer() const
{
    return new CCobolProducer();
}

bool CCobolLanguage::ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name,
                                     CQuarnIndexMap* pMap, CRumaParseTree& tree, CStdArray<CStdString>& errors) const
{
    errors.RemoveAll();
    std::vector<SCobolSyntaxError> found;
    // The result is the parser's own and is not derived from the number of errors, which are
    // formatted in the order found.
    const bool ok = CCobolParser::ParseWithRecovery(parser, text, name.Str(), pMap, tree, found);
    for (const SCobolSyntaxError& error : found)
        errors.Add(CStdString(error.Format().c_str()));
    return ok;
}
