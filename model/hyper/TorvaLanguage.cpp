// CTorvaLanguage and CTorvaLanguageMgr.
#include "model/hyper/TorvaLanguage.h"

#include "preprocessor/QuarnPreprocessor.h"

#include "model/hyper/TorvaLoader.h"
#include "model/hyper/TorvaProducer.h"
#include "model/kernel/TorvaLinker.h"
#include "model/kernel/TorvaModel.h"

// ---- function points ---------------------------------------------------------------

double HoursPerFunctionPoint(unsigned int level)
{
    // Language level ranges and the function points per staff month at
    // their two ends.
    static const struct
    {
        // Neighbouring rows meet without a gap or an overlap, so a level from 1 to 80 matches
        // exactly one row. Keep that when changing a bound: a level left between two rows would
        // fall through to the value for levels above the table.
        unsigned int lo, hi;
        double a, b;
    } rows[] = {{1, 3, 5, 10}, {4, 8, 10, 20}, {9, 15, 16, 23}, {16, 23, 15, 30}, {24, 55, 30, 50}, {56, 80, 40, 100}};
    // No row starts below 1, so without this test level 0 would run through the loop and come out
    // as 1.6.
    if (level == 0)
        return 0.0;
    for (const auto& r : rows)
    {
        if (level >= r.lo && level <= r.hi)
        {
            // Level 6 lies in the row 4 to 8 with 10 to 20 points: 10 * 2 / 4 + 10 = 15 points,
            // which gives 160 / 15, about 10.67 hours. The casts keep the division from being cut
            // to whole numbers.
            const double points =
                (r.b - r.a) * static_cast<double>(level - r.lo) / static_cast<double>(r.hi - r.lo) + r.a;
            return 160.0 / points;
        }
    }
    // 100 points is the upper end of the last row, so the result stays level from 80 upwards.
    return 160.0 / 100.0;
}

// ---- CTorvaLanguage -------------------------------------------------------------------------

CTorvaLanguage::CTorvaLanguage()
{
    // A virtual call made during construction does not reach a derived override, so a derived
    // class with other defaults has to set them in its own constructor.
    CTorvaLanguage::Reset();
}

CTorvaLanguage::CTorvaLanguage(int idLanguage, const CStdString& name, int value)
{
    CTorvaLanguage::Init(idLanguage, name, value);
}

CTorvaLanguage::~CTorvaLanguage() = default;

bool CTorvaLanguage::Load(CStdSerializer& /*serializer*/)
{
    return true;
}

bool CTorvaLanguage::Save(CStdSerializer& /*serializer*/) const
{
    return true;
}

CTorvaLanguage* CTorvaLanguage::Clone() const
{
    // The copy takes the index and the case options along. A derived class has to override this,
    // or its clone is a plain CTorvaLanguage without the derived behaviour.
    return new CTorvaLanguage(*this);
}

void CTorvaLanguage::Reset()
{
    m_bCaseSensitive = false;
    m_bLowerCase = false;
    m_bValueFolding = true;
    m_iIndex = -1;
    m_iValue = -1;
    m_idLanguage = -1;
    m_strName.Empty();
    m_strDisplayName.Empty();
}

void CTorvaLanguage::Init(int idLanguage, const CStdString& name, int value)
{
    // The name may be this object's own, which Reset empties.
    const CStdString text(name);
    // Reset has to come before the assignments because it sets the same members back. It also puts
    // the index at -1, so calling Init on a language a manager holds loses its recorded position.
    Reset();
    m_iValue = value;
    m_idLanguage = idLanguage;
    m_strName = text;
    m_strDisplayName = text;
}

CTorvaLinker* CTorvaLanguage::CreateLinker() const
{
    return new CTorvaLinker();
}

void CTorvaLanguage::DeleteLinker(CTorvaLinker* pLinker) const
{
    // The header only declares the linker class; its include in this file makes the type complete,
    // which delete needs to run the destructor.
    delete pLinker;
}

CTorvaLoader* CTorvaLanguage::CreateLoader() const
{
    return new CTorvaLoader();
}

void CTorvaLanguage::DeleteLoader(CTorvaLoader* pLoader) const
{
    delete pLoader;
}

CTorvaProducer* CTorvaLanguage::CreateProducer() const
{
    return new CTorvaProducer();
}

void CTorvaLanguage::DeleteProducer(CTorvaProducer* pProducer) const
{
    delete pProducer;
}

CTorvaModel* CTorvaLanguage::CreateModel() const
{
    CTorvaModel* pModel = new CTorvaModel();
    // The options are copied once: changing them on the language later does not reach models
    // already made.
    pModel->SetCaseSensitive(m_bCaseSensitive);
    pModel->SetLowerCase(m_bLowerCase);
    return pModel;
}

void CTorvaLanguage::DeleteModel(CTorvaModel* pModel) const
{
    delete pModel;
}

CQuarnPreprocessor* CTorvaLanguage::CreatePreprocessor() const
{
    return new CQuarnPreprocessor();
}

void CTorvaLanguage::DeletePreprocessor(CQuarnPreprocessor* pPreprocessor) const
{
    delete pPreprocessor;
}

// ---- CTorvaLanguageMgr ------------------------------------------------------------------------

CTorvaLanguageMgr::CTorvaLanguageMgr(const CTorvaLanguageMgr& other) : CStdSerializableObject()
{
    *this = other;
}

CTorvaLanguageMgr& CTorvaLanguageMgr::operator=(const CTorvaLanguageMgr& other)
{
    // Assigning a manager to itself would otherwise delete the very languages that are about to be
    // cloned.
    if (this != &other)
    {
        // Language pointers obtained from this manager earlier are invalid from here on.
        RemoveAll();
        for (const CTorvaLanguage* p : other.m_apLanguages)
            m_apLanguages.Add(p->Clone()); // the clone keeps its index
        m_strError = other.m_strError;
    }
    return *this;
}

CTorvaLanguageMgr::~CTorvaLanguageMgr()
{
    RemoveAll();
}

bool CTorvaLanguageMgr::Load(CStdSerializer& /*serializer*/)
{
    return true;
}

bool CTorvaLanguageMgr::Save(CStdSerializer& /*serializer*/) const
{
    return true;
}

int CTorvaLanguageMgr::Add(const CTorvaLanguage& language)
{
    // Clone is virtual, so a derived language keeps its class in the list. Ids and names are not
    // checked for duplicates; the searches stop at the first match, so the earlier registration
    // wins.
    CTorvaLanguage* p = language.Clone();
    const int index = m_apLanguages.Add(p);
    p->SetIndex(index);
    return index;
}

CTorvaLanguage* CTorvaLanguageMgr::GetLanguage(int index) const noexcept
{
    // The object stays the manager's: the pointer holds until RemoveAll, an assignment to the
    // manager or its destruction.
    return index >= 0 && index < m_apLanguages.GetSize() ? m_apLanguages.GetData()[index] : nullptr;
}

int CTorvaLanguageMgr::GetLanguageId(int index) const noexcept
{
    const CTorvaLanguage* p = GetLanguage(index);
    return p != nullptr ? p->GetLanguageId() : -1;
}

int CTorvaLanguageMgr::FindIndexById(int idLanguage)
{
    for (int i = 0; i < m_apLanguages.GetSize(); ++i)
    {
        if (m_apLanguages[i]->GetLanguageId() == idLanguage)
            return i;
    }
    // A later successful lookup does not clear this text, so callers have to test the returned
    // index and not the text.
    m_strError.Format("Unknown language id %d!", idLanguage);
    return -1;
}

int CTorvaLanguageMgr::FindIdByName(const CStdString& name) const
{
    for (const CTorvaLanguage* p : m_apLanguages)
    {
        if (p->GetName() == name)
            return p->GetLanguageId();
    }
    // Unlike FindIndexByName, this const lookup leaves the error text as it was.
    return -1;
}

int CTorvaLanguageMgr::FindIndexByName(const CStdString& name)
{
    for (int i = 0; i < m_apLanguages.GetSize(); ++i)
    {
        if (m_apLanguages[i]->GetName() == name)
            return i;
    }
    m_strError.Format("Unknown language '%s'!", name.GetString());
    return -1;
}

CStdString CTorvaLanguageMgr::GetName(int idLanguage)
{
    const int index = FindIndexById(idLanguage);
    return index >= 0 ? m_apLanguages[index]->GetName() : CStdString();
}

CStdString CTorvaLanguageMgr::GetFileTag(int idLanguage) const
{
    CStdString tag;
    for (const CTorvaLanguage* p : m_apLanguages)
    {
        if (p->GetLanguageId() == idLanguage)
        {
            tag = p->GetName();
            break;
        }
    }
    // This also catches a registered language whose name is empty, so the tag always has text: id
    // 99 without a language gives "99".
    if (tag.IsEmpty())
        tag.Format("%d", idLanguage);
    return tag.MakeLower();
}

void CTorvaLanguageMgr::GetNames(CStdArray<CStdString>& names) const
{
    for (const CTorvaLanguage* p : m_apLanguages)
        names.Add(p->GetName());
}

void CTorvaLanguageMgr::RemoveAll()
{
    for (CTorvaLanguage* p : m_apLanguages)
        delete p;
    m_apLanguages.RemoveAll();
}
