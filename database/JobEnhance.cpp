#include "database/JobEnhance.h"

#include "database/DbDatabase.h"
#include "database/DbEnhancedQueries.h"
#include "database/DbScript.h"
#include "shell/core/KivRunTimeInfo.h"

#include <cctype>
#include <utility>

namespace {

// The columns of the job-step queries, in the order they are rewritten.
const char* const s_jobStepColumns[] = {"Fld_SourceQuery", "Fld_ControlQuery", "Fld_NavigationQuery"};
constexpr const char* JOB_STEPS_TABLE = "Tbl_JobSteps";
// Read as an integer and used in the WHERE clause of the update, so it decides which row gets the
// rewritten text.
constexpr const char* STEP_ID_COLUMN = "Fld_StepId";

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

bool IsCsvNameChar(char c)
{
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for characters beyond ASCII.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The next "--BEGIN_CSV:", one or more blanks and a name, from the position
// on: its start, the end of the name and the name; false when there is none.
bool FindCsvStart(const CStdString& text, int nFrom, int& nStart, int& nNameEnd, CStdString& name)
{
    // Measured as a string, since sizeof on the constant would give the size of a pointer. The
    // marker has 12 characters.
    const int nMarker = static_cast<int>(std::char_traits<char>::length(CJobEnhance::CSV_BEGIN));
    for (int i = text.Find(CJobEnhance::CSV_BEGIN, nFrom); i >= 0; i = text.Find(CJobEnhance::CSV_BEGIN, i + 1))
    {
        int j = i + nMarker;
        const int nBlanks = j;
        while (j < text.GetLength() && text[j] == ' ')
            ++j;
        const int nName = j;
        while (j < text.GetLength() && IsCsvNameChar(text[j]))
            ++j;
        // At least one blank and one name character are required. "--BEGIN_CSV: Jobs" gives
        // nBlanks 12, nName 13 and j 17, so the name is "Jobs". "--BEGIN_CSV:Jobs" has nName equal
        // to nBlanks and is no start; the search then goes on one character further.
        if (j > nBlanks && nName > nBlanks && j > nName)
        {
            nStart = i;
            nNameEnd = j;
            name = text.Mid(nName, j - nName);
            return true;
        }
    }
    return false;
}

} // namespace

CJobEnhance::CJobEnhance() = default;
CJobEnhance::~CJobEnhance() = default;

// The database is only forgotten, not closed, because the job doesn't own it.
void CJobEnhance::Reset()
{
    CKivJob::Reset();
    m_bObfuscation = false;
    m_queryPath = CStdPath();
    m_strDatabaseName.Empty();
    m_strTrendDatabase.Empty();
    m_strDataSource.Empty();
    m_pDatabase = nullptr;
}

// The path given here is that of the configured script. Check may replace it, so GetQueryPath can
// return a different path afterwards.
void CJobEnhance::Configure(CDbDatabase* pDatabase, const CStdString& databaseName, const CStdString& dataSource,
                            const CStdPath& queryPath, bool bObfuscation, const CStdString& trendDatabase)
{
    m_pDatabase = pDatabase;
    m_strDatabaseName = databaseName;
    m_strDataSource = dataSource;
    m_queryPath = queryPath;
    m_bObfuscation = bObfuscation;
    m_strTrendDatabase = trendDatabase;
}

void CJobEnhance::AddInputOutput(const CKivOptionPath& input, const CKivOptionPath& output)
{
    AddInput(input);
    AddOutput(output);
}

bool CJobEnhance::IsCancelled() const
{
    return Store().IsCancelRequested();
}

CStdPath CJobEnhance::SelectScript(const CStdPath& configured, int nDialect)
{
    const SDbDialectInfo* pInfo = DbFindDialect(nDialect);
    // An unknown dialect, a dialect without a folder or a path without a file name keeps the
    // configured script. The null test must stay first, as the next one reads through the pointer.
    if (pInfo == nullptr || pInfo->pszFolder[0] == '\0' || configured.IsFileNameEmpty())
        return configured;
    CStdPath own(configured);
    own.AddDir(pInfo->pszFolder);
    return own.Exists() ? own : configured;
}

// ---- check ---------------------------------------------------------------------------------------

int CJobEnhance::Check()
{
    // Any base result other than success is passed on unchanged, before a connection is made.
    const int nBase = CKivJob::Check();
    if (nBase != KIVJOB_SUCCESS)
        return nBase;
    // A missing database is not reported here but by Execute. A connection that is already open is
    // used as it is and keeps its query timeout.
    if (m_pDatabase != nullptr && !m_pDatabase->IsOpen())
    {
        Store().Notify("%s", "Connect to DBMS...");
        if (!m_pDatabase->Connect(m_strDataSource))
        {
            Store().Error("%s", m_pDatabase->GetError().GetString());
            return KIVJOB_ERROR;
        }
        m_pDatabase->SetQueryTimeout(0);
    }
    if (GetInputCount() < 1)
        return KIVJOB_SUCCESS;
    // Copied first, because m_queryPath is overwritten next while the title and SelectScript still
    // need the original.
    const CStdPath configured(m_queryPath);
    m_queryPath = GetGroupPath(GetInput(0));
    // A configured "Main.sql" gives "Main.enh" in the input folder.
    m_queryPath.SetFileName(configured.GetTitle() + ".enh");
    // With obfuscation the dump's file, made with the dump's name map, runs.
    if (m_bObfuscation || m_pDatabase == nullptr)
        return KIVJOB_SUCCESS;
    CStdPath script = SelectScript(configured, m_pDatabase->GetDialect());
    const CStdString extension = script.GetExtension();
    if (extension == "sql")
    {
        Store().Notify("Enhanced queries from '%s'...", script.GetHostText().GetString());
        CDbEnhancedQueries queries;
        // If ReadSql fails, SaveFile is not called, so the file already at the target isn't
        // replaced. Either failure is only a warning here; RunQueries ends with an error if it
        // then can't load the file.
        if (!queries.ReadSql(script) || !queries.SaveFile(m_queryPath))
            Store().Warning("%s", queries.GetError().GetString());
    }
    else if (extension == "enh" && !script.CopyTo(m_queryPath.GetPath(), false))
        Store().Warning("%s", script.GetError().GetString());
    return KIVJOB_SUCCESS;
}

// ---- execute -------------------------------------------------------------------------------------

int CJobEnhance::Execute()
{
    if (m_pDatabase == nullptr || !m_pDatabase->IsOpen())
    {
        Store().Error("%s", "No database connection!");
        return KIVJOB_ERROR;
    }
    // An error or a cancel returns here, so a snapshot is recorded only after a complete run.
    const int nResult = RunQueries();
    if (nResult != KIVJOB_SUCCESS)
        return nResult;
    if (m_strTrendDatabase.IsEmpty())
        return KIVJOB_SUCCESS;
    CStdString error;
    // Use switches the connection to the trend database, which is why this has to follow all work
    // on the analysis database. The name is checked and quoted because it becomes part of the
    // statement's text.
    if (!m_pDatabase->Use(m_strTrendDatabase) ||
        !NDbSql::CheckName(m_strDatabaseName, m_pDatabase->GetDialect(), error) ||
        !m_pDatabase->ExecuteSql(CStdString("EXECUTE AddSnapshot ") + NDbSql::QuoteText(m_strDatabaseName)))
    {
        // Only CheckName writes to the local error. If it is empty, Use or ExecuteSql failed and
        // the database holds the reason.
        Store().Error("%s", error.IsEmpty() ? m_pDatabase->GetError().GetString() : error.GetString());
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}

int CJobEnhance::RunQueries()
{
    if (!m_pDatabase->Use(m_strDatabaseName))
    {
        Store().Error("%s", m_pDatabase->GetError().GetString());
        return KIVJOB_ERROR;
    }
    CDbEnhancedQueries queries;
    if (!queries.LoadFile(m_queryPath))
    {
        Store().Error("%s", queries.GetError().GetString());
        return KIVJOB_ERROR;
    }
    // The progress counts batches, not files, so the loop below adds the same path once for each
    // batch.
    SetFileCount(queries.GetCount());
    Store().Notify("%s", "Execute enhanced queries...");
    // The table exists from here on while the batches run, until RewriteJobSteps drops it.
    if (queries.IsObfuscated() && !CreateMapTable(queries))
        return KIVJOB_ERROR;
    // Emptied so that a refusal from an earlier run can't stop this one after its first batch.
    m_strFileRefused.Empty();
    for (int i = 0; i < queries.GetCount(); ++i)
    {
        if (IsCancelled())
            return KIVJOB_CANCELLED;
        AddFile(m_queryPath);
        Store().Notify("Enhance: %s", queries.GetName(i).GetString());
        // The result is ignored on purpose of the flow: a failed batch has logged its own message,
        // and only a refusal, tested next, ends the loop.
        RunQuery(queries.GetText(i));
        // The batches after one the system refused would fail the same way.
        if (!m_strFileRefused.IsEmpty())
        {
            Store().Error("The query script stops at '%s': %s", queries.GetName(i).GetString(),
                          m_strFileRefused.GetString());
            return KIVJOB_ERROR;
        }
    }
    return queries.IsObfuscated() ? RewriteJobSteps(queries) : KIVJOB_SUCCESS;
}

bool CJobEnhance::RunStatements(const CStdString& text)
{
    // Blank text counts as success without reaching the database. RunQuery relies on this when a
    // batch has nothing before or after its export.
    if (NDbScript::IsBlank(text) || m_pDatabase->ExecuteSql(text))
        return true;
    // A statement the system refused (a full disk) is the job's error, not
    // a batch's warning.
    if (!m_pDatabase->IsFileRefused())
        Store().Warning("%s", m_pDatabase->GetError().GetString());
    else if (m_strFileRefused.IsEmpty())
        m_strFileRefused = m_pDatabase->GetError();
    return false;
}

// Finds all markers and checks them before it runs anything. For "A", "--BEGIN_CSV: Jobs", "B",
// "--END_CSV", "C" on five lines, it runs A, exports the rows of B to Jobs.csv and then runs C. A
// batch without a start marker goes to RunStatements whole.
bool CJobEnhance::RunQuery(const CStdString& text)
{
    int nStart = -1, nNameEnd = -1;
    CStdString csvName;
    if (!FindCsvStart(text, 0, nStart, nNameEnd, csvName))
        return RunStatements(text);
    // Searched from the start marker, so an end marker that stands before it doesn't count.
    const int nEnd = text.Find(CSV_END, nStart);
    if (nEnd < 0)
    {
        Store().Error("%s", "Found BEGIN_CSV without END_CSV!");
        return false;
    }
    int nSecond = -1, nSecondEnd = -1;
    CStdString secondName;
    // Begins after the first name, so the first marker isn't found again, and covers the text
    // behind the end marker too.
    if (FindCsvStart(text, nNameEnd, nSecond, nSecondEnd, secondName))
    {
        Store().Error("Multiple CSV blocks between two GOs are not allowed! (after '%s')", csvName.GetString());
        return false;
    }
    if (GetOutputCount() < 1)
    {
        Store().Error("No output folder for the CSV export '%s'", csvName.GetString());
        return false;
    }
    // The statements before the export, the export, the statements after
    // it: each once.
    const int nLineEnd = text.FindChar('\n', nEnd);
    // The rest of the end marker's line is dropped. If that line is the last and has no line
    // break, nothing follows the export.
    const CStdString after = nLineEnd < 0 ? CStdString() : text.Mid(nLineEnd + 1);
    CStdString query = text.Mid(nNameEnd, nEnd - nNameEnd);
    query.Trim();
    CStdPath file = GetGroupPath(GetOutput(0));
    file.SetFileName(csvName + ".csv");
    // The result is kept instead of returned, so the export and the later statements still run
    // after a failure here.
    bool bOk = RunStatements(text.Left(nStart));
    if (!m_pDatabase->ExportCsv(query, file))
    {
        // A list that is not written is lost work (ExportCsv says "Could not
        // write the CSV export"); a query that fails is reported as every
        // other statement is.
        const CStdString error = m_pDatabase->GetError();
        // The choice between error and warning hangs on the first words of the message, so this
        // text has to stay in step with ExportCsv.
        if (error.StartsWith("Could not write the CSV export "))
            Store().Error("%s", error.GetString());
        else
            Store().Warning("%s", error.GetString());
        bOk = false;
    }
    // The call stands on the left so that it is made even when bOk is already false; the other way
    // round, the && would skip the remaining statements.
    return RunStatements(after) && bOk;
}

// ---- name obfuscation ------------------------------------------------------------------------------------

bool CJobEnhance::CreateMapTable(const CDbEnhancedQueries& queries)
{
    // Fails if a table of this name is already there, which ends the job before its first batch.
    // Keys have room for 250 characters, values for 15.
    if (!m_pDatabase->ExecuteSql(CStdString::StdFormat("CREATE TABLE %s (%s VARCHAR(250) NOT NULL,%s VARCHAR(15) "
                                                       "NOT NULL)",
                                                       MAP_TABLE, "Fld_Key", "Fld_Value")))
    {
        Store().Error("Can't create name obfuscation table: %s", m_pDatabase->GetError().GetString());
        return false;
    }
    const CStdString insert = CStdString::StdFormat("INSERT INTO %s VALUES (?, ?)", MAP_TABLE);
    for (int i = 0; i < queries.GetMapCount(); ++i)
    {
        // A name mapped to itself would change nothing, so it gets no row.
        if (queries.GetMapKey(i) == queries.GetMapValue(i))
            continue;
        const CDbField key(&queries.GetMapKey(i)), value(&queries.GetMapValue(i));
        if (!m_pDatabase->ExecuteBound(insert, {&key, &value}))
        {
            Store().Error("Can't fill name obfuscation table: %s", m_pDatabase->GetError().GetString());
            return false;
        }
    }
    return true;
}

bool CJobEnhance::RewriteColumn(const CDbEnhancedQueries& queries, const char* pszColumn)
{
    CDbRecordSet* pRecords = m_pDatabase->NewRecordSet();
    if (!pRecords->Open(CStdString::StdFormat("SELECT %s, %s FROM %s", STEP_ID_COLUMN, pszColumn, JOB_STEPS_TABLE)))
    {
        Store().Error("Can't update enhanced queries: %s", pRecords->GetError().GetString());
        // Released only after the error text was read from it. Every way out of the method
        // releases the record set once.
        pRecords->Release();
        return false;
    }
    // Read whole before any row changes.
    CStdArray<std::pair<int, CStdString>> steps;
    for (; pRecords->HasRow(); pRecords->MoveNext())
    {
        int nStep = 0;
        CStdString text;
        // A row whose id or text can't be fetched is left out, and so is not updated either.
        if (pRecords->GetInt(0, nStep) && pRecords->GetString(1, text))
            steps.Add({nStep, text});
    }
    pRecords->Release();
    // The placeholders are filled in order: the text first, then the step id.
    const CStdString update =
        CStdString::StdFormat("UPDATE %s SET %s = ? WHERE %s = ?", JOB_STEPS_TABLE, pszColumn, STEP_ID_COLUMN);
    for (std::pair<int, CStdString>& step : steps)
    {
        // Changes the collected copy in place through the reference; the bound field below then
        // takes the address of that same string.
        queries.RewriteText(step.second);
        const CDbField text(&step.second), id(step.first);
        if (!m_pDatabase->ExecuteBound(update, {&text, &id}))
        {
            Store().Error("Can't store updated enhanced query: %s", m_pDatabase->GetError().GetString());
            return false;
        }
    }
    return true;
}

int CJobEnhance::RewriteJobSteps(const CDbEnhancedQueries& queries)
{
    // The first column that fails ends the job, so the table is dropped only after every column
    // has been rewritten.
    for (const char* pszColumn : s_jobStepColumns)
        if (!RewriteColumn(queries, pszColumn))
            return KIVJOB_ERROR;
    if (!m_pDatabase->ExecuteSql(CStdString::StdFormat("DROP TABLE %s", MAP_TABLE)))
    {
        Store().Error("Can't drop name obfuscation table: %s", m_pDatabase->GetError().GetString());
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}
