// CLangLanguage.
#include "model/lang/LangLanguage.h"
#include "model/lang/LangSyntaxError.h"

#include "model/lang/LangModel.h"
#include "parser/RumaParser.h"

namespace {

// The metrics of the languages of the system, as the analysis database's
// language table reports them. COBOL and Java take their hours per function
// point from their language level; SQL, JCL and BMS have fixed ones.
const SLangMetrics kLanguageMetrics[] = {
    // language             code  category  data  LOC/FP  hours/FP  level
    {TORVA_LANGUAGE_COBOL, 2, 1, 0, 107, -1.0, 3}, {TORVA_LANGUAGE_JAVA, 3, 1, 0, 53, -1.0, 6},
    {TORVA_LANGUAGE_SQL, 4, 1, 4, 45, 5.0, 0},     {TORVA_LANGUAGE_JCL, 7, 2, 1, 221, 26.7, 0},
    {TORVA_LANGUAGE_BMS, 7, 2, 1, 221, 26.7, 0},
};

} // namespace

const SLangMetrics* CLangLanguage::FindMetrics(int idLanguage) noexcept
{
    for (const SLangMetrics& metrics : kLanguageMetrics)
        if (metrics.idLanguage == idLanguage)
            return &metrics;
    return nullptr;
}

void CLangLanguage::SetMetricsOf(int idLanguage)
{
    const SLangMetrics* pMetrics = FindMetrics(idLanguage);
    if (pMetrics == nullptr)
        return;
    SetCodeArchitecture(pMetrics->nCodeArchitecture);
    SetCategory(pMetrics->nCategory);
    SetDataArchitecture(pMetrics->nDataArchitecture);
    SetLocPerFunctionPoint(pMetrics->nLocPerFp);
    SetHoursPerFunctionPoint(pMetrics->dHoursPerFp < 0.0 ? HoursPerFunctionPoint(pMetrics->nLevel)
                                                         : pMetrics->dHoursPerFp);
}

CLangLanguage::CLangLanguage(int idLanguage, const CStdString& name, int value) : CTorvaLanguage()
{
    // Virtual calls from the constructor reach this class's Reset, which is
    // what a language object under construction needs.
    CLangLanguage::Reset();
    CTorvaLanguage::Init(idLanguage, name, value);
}

CLangLanguage::CLangLanguage(const CLangLanguage& other) = default;

CLangLanguage& CLangLanguage::operator=(const CLangLanguage& other)
{
    if (this != &other)
    {
        CTorvaLanguage::operator=(other);
        m_aNames = other.m_aNames;
        m_iCodeArchitecture = other.m_iCodeArchitecture;
        m_iCategory = other.m_iCategory;
        m_iDataArchitecture = other.m_iDataArchitecture;
        m_nLocPerFp = other.m_nLocPerFp;
        m_dHoursPerFp = other.m_dHoursPerFp;
    }
    return *this;
}

CLangLanguage::~CLangLanguage() = default;

CTorvaLanguage* CLangLanguage::Clone() const
{
    return new CLangLanguage(*this);
}

void CLangLanguage::Reset()
{
    CTorvaLanguage::Reset();
    m_aNames.RemoveAll();
    m_iCodeArchitecture = 0;
    m_iCategory = 1;
    m_iDataArchitecture = 0;
    m_nLocPerFp = 0;
    m_dHoursPerFp = 0.0;
}

CTorvaModel* CLangLanguage::CreateModel() const
{
    CLangModel* pModel = new CLangModel();
    pModel->SetCaseSensitive(IsCaseSensitive());
    pModel->SetLowerCase(IsLowerCase());
    return pModel;
}

void CLangLanguage::DeleteModel(CTorvaModel* pModel) const
{
    delete pModel;
}

bool CLangLanguage::ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name,
                                    CQuarnIndexMap* pMap, CRumaParseTree& tree, CStdArray<CStdString>& errors) const
{
    errors.RemoveAll();
    const bool ok = parser.Parse(text);
    parser.GetParseTree(tree);
    if (!ok)
    {
        SLangSyntaxError error;
        LocateSyntaxError(parser, name.Str(), text, pMap, error);
        errors.Add(CStdString(error.Format().c_str()));
    }
    return ok;
}
