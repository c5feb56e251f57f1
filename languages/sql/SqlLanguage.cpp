// CSqlLanguage: settings and factories.
#include "languages/sql/SqlLanguage.h"

#include "database/SqlLoader.h"
#include "languages/sql/SqlGrammar.h"
#include "languages/sql/SqlLinker.h"
#include "languages/sql/SqlModel.h"

namespace {

const char* const kDataTypes[SQL_TYPE_COUNT] = {
    "binary-integer", "boolean", "char",     "clob",     "date",    "decimal", "exeption", "integer",
    "long",           "long-raw", "number",  "raw",      "smallint", "varchar", "time",    "timestamp"};

// Settings of the analysis database's language table for SQL.
constexpr int kCodeArchitecture = 4;
constexpr int kCategory = 1;
constexpr int kDataArchitecture = 4;
constexpr int kLocPerFunctionPoint = 45;
constexpr double kHoursPerFunctionPoint = 5.0;

} // namespace

CSqlLanguage::CSqlLanguage(int idLanguage, const CStdString& name) : CLangLanguage(-1, CStdString(), -1)
{
    Reset();
    Init(idLanguage, name, -1);
    SetDisplayName("SQL");
    SetValueFolding(true);
    SetCodeArchitecture(kCodeArchitecture);
    SetCategory(kCategory);
    SetDataArchitecture(kDataArchitecture);
    SetLocPerFunctionPoint(kLocPerFunctionPoint);
    SetHoursPerFunctionPoint(kHoursPerFunctionPoint);
}

CSqlLanguage::~CSqlLanguage() = default;

CTorvaLanguage* CSqlLanguage::Clone() const
{
    CSqlLanguage* pCopy = new CSqlLanguage(TORVA_LANGUAGE_SQL, "Sql");
    *pCopy = *this;
    return pCopy;
}

void CSqlLanguage::Reset()
{
    CLangLanguage::Reset();
    GetNames().RemoveAll();
    for (const char* type : kDataTypes)
        GetNames().Add(CStdString(type));
}

CTorvaLinker* CSqlLanguage::CreateLinker() const
{
    return new CSqlLinker();
}

CTorvaLoader* CSqlLanguage::CreateLoader() const
{
    return new CSqlLoader();
}

CTorvaModel* CSqlLanguage::CreateModel() const
{
    return new CSqlModel();
}

bool CSqlLanguage::ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name,
                                   CQuarnIndexMap*, CRumaParseTree& tree, CStdArray<CStdString>& errors) const
{
    errors.RemoveAll();
    CStdArray<CSqlParseError> found;
    CStdString message;
    const bool ok = CSqlGrammar::ParseWithRecovery(parser, text, name, tree, found, message);
    for (const CSqlParseError& error : found)
        errors.Add(error.Format());
    return ok;
}

const char* const* CSqlLanguage::GetDataTypeNames()
{
    return kDataTypes;
}
