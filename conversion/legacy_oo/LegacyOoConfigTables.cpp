// CLegacyOoConversionParm: the configuration tables of the conversion.
//
// Two semicolon-separated tables in the configuration folder steer the
// conversion of particular programs and data items: "StoredProcedures.csv"
// lists the programs that are stored procedures (first column: the program
// name, compared with the program's file title in upper case), "JNA.csv" the
// data items that native code uses (program or copybook, scope, item and an
// optional allocation mark). The first line of each is a header; there is no
// quoting. Each parameter object reads them itself on first use; a missing
// file is an error of the run-time message store and the question answers
// false, and since nothing is remembered about the failure the next question
// reads (and reports) again.
#include "conversion/legacy_oo/LegacyOoConversionParm.h"

#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaModel.h"

namespace {

// The columns of "JNA.csv".
enum : int
{
    JNA_FIELD_SOURCE = 0,
    JNA_FIELD_SCOPE = 1,
    JNA_FIELD_ITEM = 2,
    JNA_FIELD_ALLOCATED = 3,
    JNA_PLAIN_WIDTH = 3,
    JNA_ALLOCATED_WIDTH = 4
};

constexpr const char* kAllocatedSuffix = ".ALLOC";

CStdString Upper(const CStdString& text)
{
    CStdString upper(text);
    return upper.MakeUpper();
}

CStdString FieldOf(const CStdString::CStringArray& fields, int n)
{
    return n < fields.GetSize() ? fields[n] : CStdString();
}

} // namespace

bool CLegacyOoConversionParm::LoadStoredProcedures()
{
    if (m_storedProcedures.GetRecordCount() > 0)
        return true;
    CStdPath path(m_configFolder);
    path.SetFileName(STORED_PROCEDURES_FILE);
    if (!m_storedProcedures.LoadTextFile(path, CONFIG_SEPARATOR, true))
    {
        CStdRunTimeInfo::Current().Error("Can't find %s!", STORED_PROCEDURES_FILE);
        return false;
    }
    for (int i = 0; i < m_storedProcedures.GetRecordCount(); ++i)
    {
        CStdString::CStringArray fields;
        m_storedProcedures.GetRecord(i).GetFields(fields);
        m_storedProcedureNames.insert(Upper(FieldOf(fields, 0)).Str());
    }
    return true;
}

bool CLegacyOoConversionParm::IsStoredProcedure()
{
    if (!LoadStoredProcedures())
        return false;
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    const CStdPath file(pSource->GetSourcePath());
    return m_storedProcedureNames.count(Upper(file.GetTitle()).Str()) != 0;
}

bool CLegacyOoConversionParm::LoadJnaKeys()
{
    CStdPath path(m_configFolder);
    path.SetFileName(JNA_FILE);
    CStdRecordTable table;
    if (!table.LoadTextFile(path, CONFIG_SEPARATOR, true))
    {
        CStdRunTimeInfo::Current().Error("Can't find %s!", JNA_FILE);
        return false;
    }
    for (int i = 0; i < table.GetRecordCount(); ++i)
    {
        CStdString::CStringArray fields;
        table.GetRecord(i).GetFields(fields);
        const int width = fields.GetSize();
        if (width != JNA_PLAIN_WIDTH && width != JNA_ALLOCATED_WIDTH)
            continue;
        CStdString key = CStdString::StdFormat("%s.%s.%s", fields[JNA_FIELD_SOURCE].GetString(),
                                               fields[JNA_FIELD_SCOPE].GetString(), fields[JNA_FIELD_ITEM].GetString());
        if (width == JNA_ALLOCATED_WIDTH && !fields[JNA_FIELD_ALLOCATED].IsEmpty())
            key += kAllocatedSuffix;
        m_jnaKeys.insert(Upper(key).Str());
    }
    return true;
}

bool CLegacyOoConversionParm::IsJnaItem(int includeNode, const CStdString& scopeName, const CStdString& itemName,
                                        bool bAllocated)
{
    if (m_jnaKeys.empty() && !LoadJnaKeys())
        return false;
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    const CTorvaIncludeTree& tree = pSource->GetIncludeTree();
    const int root = tree.GetRoot();
    const int node = tree.IsNode(includeNode) ? includeNode : root;
    const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
    const CStdString title = pNode != nullptr ? tree.GetFilePath(pNode->idFile, true).GetTitle() : CStdString();
    // An item of a copybook is listed without a scope.
    const CStdString scope = node == root ? scopeName : CStdString();
    const CStdString key = CStdString::StdFormat("%s.%s.%s%s", title.GetString(), scope.GetString(),
                                                 itemName.GetString(), bAllocated ? kAllocatedSuffix : "");
    return m_jnaKeys.count(Upper(key).Str()) != 0;
}
