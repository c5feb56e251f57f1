// CSqlLanguage: settings and factories.
#include "languages/sql/SqlLanguage.h"

#include "languages/sql/SqlGrammar.h"
#include "languages/sql/SqlLinker.h"
#include "languages/sql/SqlModel.h"

namespace {

// The table and the SQL_TYPE_ codes expand the same list file, so index n holds the text of code
// n. Reordering that list renumbers the codes.
const char* const kDataTypes[SQL_TYPE_COUNT] = {
#define SQL_DATA_TYPE(id, text) text,
#include "languages/sql/SqlDataTypes.def"
#undef SQL_DATA_TYPE
};

// Data carriers hold the codes: the list's length is fixed.
static_assert(SQL_TYPE_COUNT == 16, "SQL has 16 data types");

} // namespace

CSqlLanguage::CSqlLanguage(int idLanguage, const CStdString& name) : CLangLanguage(-1, CStdString(), -1)
{
    // During construction this call reaches the Reset of this class, so the type names are in the
    // list before Init runs.
    Reset();
    Init(idLanguage, name, -1);
    SetDisplayName("SQL");
    SetValueFolding(true);
    SetMetricsOf(TORVA_LANGUAGE_SQL);
}

CSqlLanguage::~CSqlLanguage() = default;

CTorvaLanguage* CSqlLanguage::Clone() const
{
    // The constructor arguments are placeholders: the assignment below overwrites them with the
    // state of this object.
    CSqlLanguage* pCopy = new CSqlLanguage(TORVA_LANGUAGE_SQL, "Sql");
    *pCopy = *this;
    return pCopy;
}

void CSqlLanguage::Reset()
{
    CLangLanguage::Reset();
    // The list is emptied first, since a second Reset would otherwise append the names again,
    // behind the positions that serve as codes.
    GetNames().RemoveAll();
    for (const char* type : kDataTypes)
        GetNames().Add(CStdString(type));
}

CTorvaLinker* CSqlLanguage::CreateLinker() const
{
    return new CSqlLinker();
}

CTorvaModel* CSqlLanguage::CreateModel() const
{
    return new CSqlModel();
}

bool CSqlLanguage::ParseRecovering(CRumaParser& parser, const CStdString& text, const CStdString& name, CQuarnIndexMap*,
                                   CRumaParseTree& tree, CStdArray<CStdString>& errors) const
{
    errors.RemoveAll();
    CStdArray<CSqlParseError> found;
    CStdString message;
    const bool ok = CSqlGrammar::ParseWithRecovery(parser, text, name, tree, found, message);
    // Messages keep the order in which the recovery met the statements.
    for (const CSqlParseError& error : found)
        errors.Add(error.Format());
    return ok;
}

const char* const* CSqlLanguage::GetDataTypeNames()
{
    return kDataTypes;
}
