/*
 * Loads a dump folder into a database in two stages. Check validates the settings, connects,
 * starts the rebuild and selects the database; Execute then runs the create script, loads the CSV
 * and table files, runs the index script and ends the rebuild. The settings have to be in place
 * before Check, and Execute relies on the connection and the open rebuild that Check leaves in
 * m_pDatabase. The create script also fills m_primaryKeys, from which the later table loads take
 * their sort column. Errors are reported where they occur, so callers only pass result codes
 * upward.
 */
#include "database/JobUpload.h"

#include "base/StdTextFile.h"
#include "database/DbDatabase.h"
#include "database/DbDialect.h"
#include "database/DbScript.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* CREATE_SCRIPT = "create.sql";
constexpr const char* INDEX_SCRIPT = "indices.sql";
// The private folder below the server path: mkdtemp's template.
constexpr const char* UPLOAD_FOLDER_TEMPLATE = "UploadTmp_XXXXXX";

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

} // namespace

CJobUpload::CJobUpload() = default;
CJobUpload::~CJobUpload() = default;

// Forgets the database pointer without closing the connection, since the job does not own it.
// Until a database is set again, Check ends with "No database!".
void CJobUpload::Reset()
{
    CKivJob::Reset();
    m_bOverwrite = false;
    m_bOnlyCsv = false;
    m_csvDirectory = CStdPath();
    m_serverPath = CStdPath();
    m_strDatabaseName.Empty();
    m_strDatabaseDirectory.Empty();
    m_strDataSource.Empty();
    m_primaryKeys.RemoveAll();
    m_pDatabase = nullptr;
}

// Only stores the values; nothing is validated or opened before Check.
void CJobUpload::Configure(CDbDatabase* pDatabase, const CStdString& databaseName, const CStdString& dataSource,
                           const CStdPath& serverPath, bool bOverwrite, bool bOnlyCsv, const CStdPath& csvDirectory,
                           const CStdString& databaseDirectory)
{
    m_pDatabase = pDatabase;
    m_strDatabaseName = databaseName;
    m_strDataSource = dataSource;
    m_serverPath = serverPath;
    m_bOverwrite = bOverwrite;
    m_bOnlyCsv = bOnlyCsv;
    m_csvDirectory = csvDirectory;
    m_strDatabaseDirectory = databaseDirectory;
}

bool CJobUpload::IsCancelled() const
{
    return Store().IsCancelRequested();
}

// Puts the given name in the folder of the first input, so both scripts are looked for beside the
// table files. It needs at least one input, which Check has made sure of.
CStdPath CJobUpload::InputFile(const char* pszName) const
{
    CStdPath path = GetGroupPath(GetInput(0));
    path.SetFileName(pszName);
    return path;
}

// An unset or missing folder gives an empty list and no error. That makes CSV files optional in a
// full upload, while in only-CSV mode the empty list lets Check stop the job.
void CJobUpload::CollectCsvFiles(CStdPathArray& files) const
{
    files.RemoveAll();
    CStdPath folder(m_csvDirectory);
    if (!folder.IsEmpty() && folder.Exists())
        folder.ScanDir(files, "*.csv", CStdPath::SCAN_FILES, false);
}

// ---- check ---------------------------------------------------------------------------------------

int CJobUpload::Check()
{
    const int nBase = CKivJob::Check();
    if (nBase != KIVJOB_SUCCESS)
        return nBase;
    // Has to come before the first GetInput(0) further down.
    if (GetInputCount() < 1)
    {
        Store().Error("%s", "No input is specified!");
        return KIVJOB_ERROR;
    }
    if (!CheckIo())
    {
        Store().Error("%s", "I/O integrity error!");
        return KIVJOB_ERROR;
    }
    // Only-CSV mode has something to do with a CSV file and no table file.
    CStdPathArray files;
    // A full upload counts table files alone here: a dump folder without any ends in "Nothing to
    // do!" even when the CSV folder has files.
    if (m_bOnlyCsv)
        CollectCsvFiles(files);
    else
        CollectInputFiles(GetInput(0), files, true);
    if (files.IsEmpty())
    {
        Store().Error("%s", "Nothing to do!");
        return KIVJOB_ERROR;
    }
    // Falling back to the dump folder also makes the path comparison in UploadFiles come out
    // equal, so no file is copied.
    if (m_serverPath.IsEmpty())
        m_serverPath = GetGroupPath(GetInput(0));
    if (m_pDatabase == nullptr)
    {
        Store().Error("%s", "No database!");
        return KIVJOB_ERROR;
    }
    // A connection that is already open is used as it stands: neither its mode nor its query
    // timeout is changed here.
    if (!m_pDatabase->IsOpen())
    {
        // The database built anew replaces the last good one, which is only
        // read until then; CSV files are loaded into the database itself.
        Store().Notify("%s", "Connect to DBMS...");
        if (!m_pDatabase->Connect(m_strDataSource,
                                  m_bOnlyCsv ? CDbDatabase::CONNECT_READ_WRITE : CDbDatabase::CONNECT_TO_REBUILD))
        {
            Store().Error("%s", m_pDatabase->GetError().GetString());
            return KIVJOB_ERROR;
        }
        m_pDatabase->SetQueryTimeout(0);
    }
    // The database has to be created before Use below can select it.
    if (!m_bOnlyCsv && !CreateDatabase())
        return KIVJOB_ERROR;
    if (!m_pDatabase->Use(m_strDatabaseName))
    {
        // The error text is fetched before FinishRebuild, which can fail with an error of its own.
        // Execute will not follow a failed check, so the rebuild begun by CreateDatabase has to be
        // dropped here.
        Store().Error("%s", m_pDatabase->GetError().GetString());
        m_pDatabase->FinishRebuild(CDbDatabase::REBUILD_DROP);
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}

// On success the rebuild is left open, and Execute ends it. On failure it is dropped here, so the
// caller only has to return the error.
bool CJobUpload::CreateDatabase()
{
    CStdString message = CStdString::StdFormat("Create database %s", m_strDatabaseName.GetString());
    if (!m_strDatabaseDirectory.IsEmpty())
        message.AppendFormat(" (in %s)", m_strDatabaseDirectory.GetString());
    Store().Notify("%s (%s)...", message.GetString(), m_pDatabase->GetDialectName().GetString());
    // The embedded database is made anew in a file of its own, which takes
    // the place of the database once the job has filled it: the database
    // is only checked here, not cleaned.
    if (m_pDatabase->BeginRebuild() &&
        m_pDatabase->CreateDatabase(m_strDatabaseName, m_bOverwrite, m_strDatabaseDirectory))
        return true;
    Store().Error("%s", m_pDatabase->GetError().GetString());
    m_pDatabase->FinishRebuild(CDbDatabase::REBUILD_DROP);
    return false;
}

// ---- execute -------------------------------------------------------------------------------------

int CJobUpload::Execute()
{
    // Keys of an earlier run must not decide the load order of this one; RunCreateScript only adds
    // to the list.
    m_primaryKeys.RemoveAll();
    const int nResult = ExecuteScripts();
    // Only a build that went through whole takes the database's place: one
    // that was cancelled goes quietly, one that failed in any way goes with
    // an error that the database stays as the job found it.
    const CDbDatabase::RebuildEnd end = nResult == KIVJOB_SUCCESS     ? CDbDatabase::REBUILD_KEEP
                                        : nResult == KIVJOB_CANCELLED ? CDbDatabase::REBUILD_DROP
                                                                      : CDbDatabase::REBUILD_FAILED;
    // Called for every result, in only-CSV mode too, where this job has begun no rebuild.
    if (!m_pDatabase->FinishRebuild(end))
    {
        Store().Error("%s", m_pDatabase->GetError().GetString());
        // A cancelled job stays cancelled even if the cleanup fails, but a successful one turns
        // into an error, because its new database did not take the old one's place.
        return nResult == KIVJOB_CANCELLED ? nResult : KIVJOB_ERROR;
    }
    return nResult;
}

// The order matters: the create script makes the tables and collects the keys that the loads use,
// and the index script works on tables that are already filled.
int CJobUpload::ExecuteScripts()
{
    const int nCreate = RunCreateScript();
    if (nCreate != KIVJOB_SUCCESS)
        return nCreate;
    // The tables that were loaded get their keys and indexes also when a
    // file failed (the job's result then says the error), but for a database
    // built anew, which a failed load keeps from taking the database's place.
    const int nFiles = UploadFiles();
    if (nFiles == KIVJOB_CANCELLED || (nFiles != KIVJOB_SUCCESS && m_pDatabase->IsRebuilding()))
        return nFiles;
    const int nIndex = RunIndexScript();
    // An index result other than success wins over the file result. With files at 2 and indexes at
    // 0 the job returns 2; with files at 2 and a cancel during the indexes it returns 3.
    return nIndex != KIVJOB_SUCCESS ? nIndex : nFiles;
}

// Finds the key words first, then looks back from them for the nearest column name and from the
// start for the table name. "CREATE TABLE Tbl_A (Fld_X INTEGER PRIMARY KEY)" gives "Tbl_A.Fld_X".
// If one of the parts is missing, the result is empty and the table is loaded without a sort
// column.
CStdString CJobUpload::FindPrimaryKey(const CStdString& statement)
{
    const int nKey = statement.Find("PRIMARY KEY");
    if (nKey < 0)
        return CStdString();
    const int nColumn = statement.ReverseFindString("Fld_", nKey);
    const int nTable = statement.Find("Tbl_");
    if (nColumn < 0 || nTable < 0)
        return CStdString();
    const int nColumnEnd = statement.FindChar(' ', nColumn);
    // The table name may be followed by a space or directly by the bracket, so "Tbl_A (" and
    // "Tbl_A(" both give "Tbl_A".
    const int nTableEnd = statement.FindOneOf(" (", nTable);
    if (nColumnEnd < 0 || nTableEnd < 0)
        return CStdString();
    return statement.Mid(nTable, nTableEnd - nTable) + "." + statement.Mid(nColumn, nColumnEnd - nColumn);
}

// Stops at the first batch that fails, unlike the index script, because the loads that follow need
// the tables.
int CJobUpload::RunCreateScript()
{
    if (m_bOnlyCsv)
        return KIVJOB_SUCCESS;
    Store().Notify("%s", "Execute create script...");
    const CStdPath path = InputFile(CREATE_SCRIPT);
    CStdTextFile script;
    if (!script.Read(path, false, true))
    {
        Store().Error("%s", "Cannot read 'create.sql'");
        return KIVJOB_ERROR;
    }
    AddFile(path);
    CStdString::CStringArray batches;
    NDbScript::SplitBatches(script.GetText(), batches);
    for (const CStdString& batch : batches)
    {
        if (IsCancelled())
            return KIVJOB_CANCELLED;
        if (NDbScript::IsBlank(batch))
            continue;
        if (!m_pDatabase->CreateScriptTable(batch))
        {
            Store().Error("%s", m_pDatabase->GetError().GetString());
            return KIVJOB_ERROR;
        }
        // Recorded only once the table exists; LoadTableFile looks the key up by table name.
        const CStdString key = FindPrimaryKey(batch);
        if (!key.IsEmpty())
            m_primaryKeys.Add(key);
    }
    return KIVJOB_SUCCESS;
}

// Tries every file even after a failure, so that one run reports all the files that cannot be
// loaded. Only a cancel or a broken rebuild ends the loop early.
int CJobUpload::UploadFiles()
{
    // A SQL Server reads the files itself, from a folder of its reach.
    const bool bCopy =
        m_pDatabase->GetDialect() == DBDIALECT_SQLSERVER && m_serverPath.Compare(GetGroupPath(GetInput(0))) != 0;
    CStdPath folder;
    if (bCopy)
    {
        std::string hostTemplate;
        CStdPath server(m_serverPath);
        server.SetFileName(UPLOAD_FOLDER_TEMPLATE);
        // mkdtemp replaces the X characters in the buffer itself, so hostTemplate holds the real
        // folder name afterwards and is used for the path below.
        if (!CHostFileSystem::ToHostPath(server.GetPath().GetString(), hostTemplate, true) ||
            mkdtemp(hostTemplate.data()) == nullptr)
        {
            Store().Error("Can't create directory on server: %s", CHostFileSystem::GetLastErrorText().c_str());
            return KIVJOB_ERROR;
        }
        folder = CStdPath(CStdString(hostTemplate.c_str()), true);
    }
    CStdPathArray files, tableFiles;
    // CSV files come first in the list, table files after them.
    CollectCsvFiles(files);
    if (!m_bOnlyCsv)
    {
        CollectInputFiles(GetInput(0), tableFiles, true);
        files.Append(tableFiles);
    }
    SetFileCount(files.GetSize());
    Store().Notify("%s", "Upload files...");
    int nResult = KIVJOB_SUCCESS;
    for (const CStdPath& file : files)
    {
        const FileResult result = UploadFile(folder, file, bCopy);
        if (result == FILE_CANCELLED)
        {
            nResult = KIVJOB_CANCELLED;
            break;
        }
        // The error sticks: a later file that loads does not set the result back to success. Only
        // a cancel replaces it.
        if (result == FILE_FAILED)
            nResult = KIVJOB_ERROR;
        // A database whose file the system refused takes no more rows.
        if (m_pDatabase->IsRebuildBroken())
            break;
    }
    // The loop is left with break rather than return so that the private folder is also removed
    // after a cancel or a broken rebuild. A folder that stays behind is a warning and does not
    // change the result.
    if (bCopy && !folder.DeleteDir(true))
        Store().Warning("Can't remove directory: %s", folder.GetHostText().GetString());
    return nResult;
}

// Loads one file by its extension, from the copy if one is made. A failure is reported here, and
// the caller only notes it.
CJobUpload::FileResult CJobUpload::UploadFile(const CStdPath& folder, const CStdPath& file, bool bCopy)
{
    if (IsCancelled())
        return FILE_CANCELLED;
    AddFile(file);
    CStdPath target(file);
    if (bCopy)
    {
        target = folder;
        // The copy keeps its file name because the table name and the file type are taken from the
        // target path.
        target.SetFileName(file.GetFileName());
        CStdPath source(file);
        if (!source.CopyTo(target, false))
        {
            Store().Error("Can't copy file to server: %s", source.GetError().GetString());
            return FILE_FAILED;
        }
    }
    FileResult result = FILE_LOADED;
    const CStdString extension = target.GetExtension();
    if (extension == "bin")
        result = LoadTableFile(target) ? FILE_LOADED : FILE_FAILED;
    else if (extension == "csv")
    {
        Store().Notify("Load %s...", target.GetTitle().GetString());
        if (!m_pDatabase->LoadCsv(target))
        {
            Store().Error("%s", m_pDatabase->GetError().GetString());
            result = FILE_FAILED;
        }
    }
    else
    {
        Store().Error("Can't upload file '%s'", target.GetHostText().GetString());
        result = FILE_FAILED;
    }
    // Each copy is removed right after its load, whether that worked or not, so the copies do not
    // pile up on the server.
    if (bCopy && !target.RemoveFile())
        Store().Warning("Can't remove file '%s' from server", target.GetHostText().GetString());
    return result;
}

// The file title is the table name: "Tbl_A.bin" loads into Tbl_A. With the key "Tbl_A.Fld_X"
// recorded, the order becomes "Fld_X", the text after the six characters of "Tbl_A.".
bool CJobUpload::LoadTableFile(const CStdPath& target)
{
    const CStdString table = target.GetTitle();
    CStdString order;
    // The dot in the prefix keeps Tbl_A from taking the key of Tbl_AB. The first matching key is
    // used, and without one the order stays empty.
    for (const CStdString& key : m_primaryKeys)
        if (key.StartsWith(table + ".") && order.IsEmpty())
            order = key.Mid(table.GetLength() + 1);
    Store().Notify("Load %s...", table.GetString());
    if (m_pDatabase->BulkInsertNative(target, table, order))
        return true;
    Store().Error("Can't load file ('%s') to server: %s", target.GetFileName().GetString(),
                  m_pDatabase->GetError().GetString());
    return false;
}

// Works in two passes: the first runs each block that no other index serves, the second returns to
// served blocks whose serving index failed.
int CJobUpload::RunIndexScript()
{
    if (m_bOnlyCsv)
        return KIVJOB_SUCCESS;
    Store().Notify("%s", "Execute indices script...");
    const CStdPath path = InputFile(INDEX_SCRIPT);
    CStdTextFile script;
    if (!script.Read(path, false, true))
    {
        Store().Error("Can't open %s", path.GetHostText().GetString());
        return KIVJOB_ERROR;
    }
    CStdArray<SDbScriptBlock> blocks;
    NDbScript::SplitBlocks(script.GetText(), blocks);
    // An index that another serves in this system is not built (one the
    // script cannot describe is built, and fails, as it stands).
    CStdArray<SDbIndexStatement> indexes;
    // The arrays indexes, covers and failed all run parallel to blocks, so one position means the
    // same block in each of them.
    indexes.SetSize(blocks.GetSize());
    for (int i = 0; i < blocks.GetSize(); ++i)
    {
        CStdString ignored;
        NDbScript::ParseIndexStatement(blocks[i].strText, indexes[i], ignored);
    }
    CStdArray<int> covers;
    NDbSql::CoveringIndexes(indexes, m_pDatabase->GetDialect(), covers);
    CStdArray<bool> failed;
    failed.SetSize(blocks.GetSize());
    SetFileCount(blocks.GetSize());
    for (int i = 0; i < blocks.GetSize(); ++i)
    {
        if (IsCancelled())
            return KIVJOB_CANCELLED;
        CStdPath progress(path);
        progress.SetFileName(blocks[i].strName);
        AddFile(progress);
        // covers[i] is -1 for a block to be built, otherwise the position of the index that serves
        // it.
        if (covers[i] != -1)
            Store().Notify("%s (served by %s)", blocks[i].strName.GetString(),
                           indexes[covers[i]].index.strName.GetString());
        else
            failed[i] = !RunIndexBlock(blocks[i]);
        if (m_pDatabase->IsRebuildBroken())
            return KIVJOB_ERROR;
    }
    // An index whose serving index failed is built after all.
    for (int i = 0; i < blocks.GetSize(); ++i)
    {
        if (IsCancelled())
            return KIVJOB_CANCELLED;
        if (covers[i] != -1 && failed[covers[i]])
            RunIndexBlock(blocks[i]);
    }
    return KIVJOB_SUCCESS;
}

bool CJobUpload::RunIndexBlock(const SDbScriptBlock& block)
{
    Store().Notify("%s", block.strName.GetString());
    // A missing key or index leaves the rows whole: a warning, and the next
    // block runs.
    if (m_pDatabase->ExecuteIndexBlock(block.strText))
        return true;
    Store().Warning("%s: %s", block.strName.GetString(), m_pDatabase->GetError().GetString());
    return false;
}
