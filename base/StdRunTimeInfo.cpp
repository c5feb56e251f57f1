#include "base/StdRunTimeInfo.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

CStdRunTimeInfo* CStdRunTimeInfo::s_pCurrent = nullptr;

namespace {

thread_local int t_nLane = 0;

} // namespace

int CStdRunTimeInfo::GetThreadLane() noexcept
{
    return t_nLane;
}

void CStdRunTimeInfo::SetThreadLane(int nLane) noexcept
{
    t_nLane = nLane;
}

namespace {

// The store Current gives while none is published: messages and progress go
// nowhere.
class CDroppingRunTimeInfo final : public CStdRunTimeInfo
{
public:
    bool SetFileCount(int /*nCount*/) override { return false; }
    void AddFile(const CStdPath& /*path*/) override {}
    void SetInfoText(const CStdString& /*text*/) override {}
    void AddMessage(const CStdString& /*text*/, int /*nLevel*/) override {}
};

std::int64_t Now() noexcept
{
    return CStdRunTimeMessage::Now();
}

// Local time of t, either as the log-name stamp "%Y%m%d%H%M%S" or as the
// display form "%Y-%m-%d %H:%M:%S"; empty when t cannot be converted.
CStdString FormatLocalTime(std::int64_t t, bool bStamp)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tmLocal{};
    if (localtime_r(&tt, &tmLocal) == nullptr)
        return CStdString();
    char buffer[64];
    const size_t n = bStamp ? std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &tmLocal)
                            : std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tmLocal);
    return CStdString(buffer, static_cast<int>(n));
}

} // namespace

// ============================================================================
// CStdRunTimeMessage
// ============================================================================

void CStdRunTimeMessage::Set(int nLevel, const CStdString& text)
{
    m_nJob = -1;
    m_nLevel = nLevel;
    m_text = text;
    m_nTime = Now();
}

CStdString CStdRunTimeMessage::GetJobText() const
{
    return CStdString::StdFormat("%d", m_nJob);
}

CStdString CStdRunTimeMessage::MakeSentence(const CStdString& text)
{
    CStdString sentence(text);
    sentence.Trim();
    sentence.Remove('\n');
    if (!sentence.IsEmpty() && CStdString(".!?:;,").FindChar(sentence[sentence.GetLength() - 1]) < 0)
        sentence.AppendChar('.');
    return sentence;
}

CStdString CStdRunTimeMessage::GetSentence() const
{
    return MakeSentence(m_text);
}

CStdString CStdRunTimeMessage::FormatElapsed(std::int64_t d)
{
    // Division truncates toward zero; a negative difference shows zero hours
    // and minutes and its seconds as they come out.
    std::int64_t nHours = d / 3600;
    std::int64_t nMinutes = d / 60 - nHours * 60;
    const std::int64_t nSeconds = d - (d / 60) * 60;
    if (nHours < 0)
        nHours = 0;
    if (nMinutes < 0)
        nMinutes = 0;
    return CStdString::StdFormat("%02lld:%02lld:%02lld", static_cast<long long>(nHours),
                                 static_cast<long long>(nMinutes), static_cast<long long>(nSeconds));
}

CStdString CStdRunTimeMessage::GetElapsedText(std::int64_t nStartTime) const
{
    return FormatElapsed(m_nTime - nStartTime);
}

CStdString CStdRunTimeMessage::GetTimeText() const
{
    return FormatLocalTime(m_nTime, false);
}

CStdString CStdRunTimeMessage::FormatTimeText(std::int64_t nTime)
{
    return FormatLocalTime(nTime, false);
}

std::int64_t CStdRunTimeMessage::Now() noexcept
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// ============================================================================
// CStdRunTimeInfo
// ============================================================================

CStdRunTimeInfo& CStdRunTimeInfo::Current() noexcept
{
    CStdRunTimeInfo* pStore = s_pCurrent;
    if (pStore != nullptr)
        return *pStore;
    static CDroppingRunTimeInfo s_dropping;
    return s_dropping;
}

CStdRunTimeInfo::CStdRunTimeInfo()
{
    ConnectHostNotes();
    Reset();
}

CStdRunTimeInfo::CStdRunTimeInfo(const CStdRunTimeInfo& src)
{
    std::lock_guard<std::recursive_mutex> lock(src.m_mutex);
    CopyFrom(src);
}

CStdRunTimeInfo& CStdRunTimeInfo::operator=(const CStdRunTimeInfo& src)
{
    if (this != &src)
    {
        std::scoped_lock lock(m_mutex, src.m_mutex);
        CopyFrom(src);
    }
    return *this;
}

CStdRunTimeInfo::~CStdRunTimeInfo() = default;

void CStdRunTimeInfo::CopyFrom(const CStdRunTimeInfo& src)
{
    m_bLogging = src.m_bLogging;
    m_cSeparator = src.m_cSeparator;
    m_nRunState.store(src.m_nRunState.load(std::memory_order_acquire), std::memory_order_release);
    m_logPath = src.m_logPath;
    m_messages = src.m_messages;
    m_nStartTime = src.m_nStartTime;
    m_pendingLog = src.m_pendingLog;
}

void CStdRunTimeInfo::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bLogging = false;
    m_cSeparator = ';';
    m_nRunState.store(Idle, std::memory_order_release);
    m_logPath = CStdPath();
    m_messages.RemoveAll();
    m_pendingLog.Empty();
    m_nStartTime = Now();
}

// ---- messages -----------------------------------------------------------------

void CStdRunTimeInfo::SplitLines(const CStdString& text, CStdString::CStringArray& lines)
{
    text.Split('\n', lines);
}

void CStdRunTimeInfo::BuildMessages(const CStdString& text, int nLevel, std::vector<CStdRunTimeMessage>& messages)
{
    // Most messages are one line: they need no split.
    if (text.FindChar('\n') < 0)
    {
        if (!text.IsEmpty())
            messages.emplace_back().Set(nLevel, text);
        return;
    }
    CStdString::CStringArray lines;
    SplitLines(text, lines);
    messages.reserve(messages.size() + static_cast<size_t>(lines.GetSize()));
    for (const CStdString& line : lines)
        messages.emplace_back().Set(nLevel, line);
}

void CStdRunTimeInfo::StoreMessage(CStdRunTimeMessage&& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_bLogging)
        WriteLogLine(message);
    // An empty message costs no allocation to add; the text then moves in.
    const int nIndex = m_messages.Add(CStdRunTimeMessage());
    if (nIndex >= 0)
        m_messages[nIndex] = std::move(message);
}

void CStdRunTimeInfo::AddMessage(const CStdString& text, int nLevel)
{
    std::vector<CStdRunTimeMessage> messages;
    BuildMessages(text, nLevel, messages);
    if (messages.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stamped under the lock, so that times never go backwards in the
    // stored order.
    const std::int64_t nTime = Now();
    for (CStdRunTimeMessage& message : messages)
    {
        message.SetTime(nTime);
        StoreMessage(std::move(message));
    }
}

void CStdRunTimeInfo::AddFormatV(int nLevel, const char* format, va_list args)
{
    // AddMessage takes the lock once it has built the messages.
    CStdString text;
    text.FormatV(format, args);
    AddMessage(text, nLevel);
}

void CStdRunTimeInfo::AddFormat(int nLevel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatV(nLevel, format, args);
    va_end(args);
}

void CStdRunTimeInfo::Auto(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatV(STDMSG_AUTO, format, args);
    va_end(args);
}

void CStdRunTimeInfo::Notify(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatV(STDMSG_NOTIFY, format, args);
    va_end(args);
}

void CStdRunTimeInfo::Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatV(STDMSG_WARNING, format, args);
    va_end(args);
}

void CStdRunTimeInfo::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatV(STDMSG_ERROR, format, args);
    va_end(args);
}

void CStdRunTimeInfo::Fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatV(STDMSG_FATAL, format, args);
    va_end(args);
}

// ---- formats ---------------------------------------------------------------

CStdString CStdRunTimeInfo::FormatLogName(const CStdString& prefix)
{
    const CStdString stamp = FormatLocalTime(Now(), true);
    return CStdString::StdFormat("%sLog%s.csv", prefix.GetString(), stamp.GetString());
}

CStdString CStdRunTimeInfo::FormatHeader()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return CStdString::StdFormat("Level%cTime%cMessage\n", m_cSeparator, m_cSeparator);
}

CStdString CStdRunTimeInfo::FormatLine(const CStdRunTimeMessage& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const CStdString elapsed = "\"@ " + message.GetElapsedText(m_nStartTime) + "\"";
    CStdString sentence = message.GetSentence();
    sentence.Replace("\"", "\"\"");
    sentence = "\"" + sentence + "\"";
    return CStdString::StdFormat("%d%c%s%c%s\n", message.GetLevel(), m_cSeparator, elapsed.GetString(), m_cSeparator,
                                 sentence.GetString());
}

// ---- state -----------------------------------------------------------------

bool CStdRunTimeInfo::IsCancelRequested() const noexcept
{
    return m_nRunState.load(std::memory_order_acquire) == CancelRequested;
}

int CStdRunTimeInfo::GetRunState() const noexcept
{
    return m_nRunState.load(std::memory_order_acquire);
}

void CStdRunTimeInfo::RequestCancel()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nRunState.store(CancelRequested, std::memory_order_release);
}

void CStdRunTimeInfo::SetRunState(int nState)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nRunState.store(nState, std::memory_order_release);
}

int CStdRunTimeInfo::GetMaxLevel() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int nMax = -1;
    for (const CStdRunTimeMessage& message : m_messages)
        if (message.GetLevel() > nMax)
            nMax = message.GetLevel();
    return nMax;
}

int CStdRunTimeInfo::GetLevelCount(int nLevel) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int nCount = 0;
    for (const CStdRunTimeMessage& message : m_messages)
        if (message.GetLevel() == nLevel)
            ++nCount;
    return nCount;
}

int CStdRunTimeInfo::GetMessageCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_messages.GetSize();
}

void CStdRunTimeInfo::GetMessages(int nFrom, CStdRunTimeMessageArray& out, bool bClear) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (bClear)
        out.RemoveAll();
    if (nFrom < 0)
        nFrom = 0;
    for (int i = nFrom; i < m_messages.GetSize(); ++i)
        out.Add(m_messages[i]);
}

CStdPath CStdRunTimeInfo::GetLogPath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_logPath;
}

bool CStdRunTimeInfo::IsLogging() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_bLogging;
}

char CStdRunTimeInfo::GetSeparator() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cSeparator;
}

std::int64_t CStdRunTimeInfo::GetStartTime() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_nStartTime;
}

void CStdRunTimeInfo::SetStartTime()
{
    SetStartTime(Now());
}

void CStdRunTimeInfo::SetStartTime(std::int64_t nTime)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nStartTime = nTime;
}

// ---- CSV log -----------------------------------------------------------------
namespace {

// Set while this thread writes the log: a note of the file layer about the
// log file itself would otherwise add a message, whose line would be written
// to the log, which would raise the same note again.
thread_local bool t_bWritingLog = false;

// Notes of the host file layer (for example a name found only without regard
// to case) become messages of the current store.
void ForwardHostNote(int nLevel, const char* text)
{
    static thread_local bool t_bInNote = false;
    if (text == nullptr || t_bWritingLog || t_bInNote)
        return;
    // The note arrives in the middle of a file operation: leave its error
    // state as it was.
    const int nErrno = errno;
    const int nHostError = CHostFileSystem::GetLastError();
    t_bInNote = true;
    CStdRunTimeInfo::Current().AddMessage(CStdString(text), nLevel);
    t_bInNote = false;
    if (CHostFileSystem::GetLastError() != nHostError)
        CHostFileSystem::SetLastError(nHostError);
    errno = nErrno;
}

// Writes text to the file, appending or replacing; false when it could not
// be written. Directories are not created.
bool WriteLogText(const CStdPath& path, const CStdString& text, bool bAppend, CStdString* pError = nullptr)
{
    CStdTextFile file;
    file.SetText(text);
    if (file.Write(path, false, false, bAppend))
        return true;
    if (pError != nullptr)
        *pError = file.GetError();
    return false;
}

// Says on the error stream that the log could not be written (a full disk,
// a folder gone), once for each time it stops being written: its lines wait
// and are written when it can be written again, but its loss is never
// silent.
void ReportLogFailure(const CStdPath& path, const CStdString& reason)
{
    std::fprintf(stderr, "Could not write the log '%s'%s%s: its lines wait until it can be written again.\n",
                 path.GetHostText().GetString(), reason.IsEmpty() ? "" : ": ", reason.GetString());
    std::fflush(stderr);
}

// True when the path has a file name that names an existing directory.
bool NamesExistingDirectory(const CStdPath& path)
{
    std::string hostPath;
    return path.IsFilePath() && CHostFileSystem::ToHostPath(path.GetPath(), hostPath) &&
           CHostFileSystem::IsDirectory(hostPath.c_str());
}

} // namespace

void CStdRunTimeInfo::ConnectHostNotes()
{
    CHostFileSystem::SetNoteHook(&ForwardHostNote);
}

void CStdRunTimeInfo::AppendToLog(const CStdString& text)
{
    // Lines that an earlier write could not place go first, so that the file
    // keeps the order of the message array and loses nothing.
    const bool bWasWritten = m_pendingLog.IsEmpty();
    m_pendingLog += text;
    if (m_pendingLog.IsEmpty())
        return;
    t_bWritingLog = true;
    CStdString error;
    const bool bWritten = WriteLogText(m_logPath, m_pendingLog, true, &error);
    t_bWritingLog = false;
    if (bWritten)
        m_pendingLog.Empty();
    else if (bWasWritten)
        ReportLogFailure(m_logPath, error);
}

void CStdRunTimeInfo::WriteLogLine(const CStdRunTimeMessage& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_bLogging)
        AppendToLog(FormatLine(message));
}

bool CStdRunTimeInfo::StartLog(const CStdPath& path, bool bStamp, char cSeparator)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pendingLog.Empty();
    if (path.IsEmpty())
    {
        m_bLogging = false;
        m_logPath = CStdPath();
        return false;
    }
    m_cSeparator = cSeparator;
    m_logPath = path;
    if (bStamp)
    {
        // An existing folder named without a trailing separator is a folder
        // too: the log goes inside it.
        if (NamesExistingDirectory(m_logPath))
            m_logPath.MakeDirPath();
        const CStdString prefix = m_logPath.GetFileName();
        m_logPath.SetFileName(FormatLogName(prefix));
    }
    if (!m_logPath.CreateDir(false))
    {
        m_bLogging = false;
        m_logPath = CStdPath();
        return false;
    }
    m_bLogging = true;

    // The header, then every message stored before the log started.
    CStdString text = FormatHeader();
    for (const CStdRunTimeMessage& message : m_messages)
        text += FormatLine(message);
    t_bWritingLog = true;
    CStdString error;
    const bool bWritten = WriteLogText(m_logPath, text, bStamp, &error);
    t_bWritingLog = false;
    if (!bWritten)
    {
        m_pendingLog = text;
        ReportLogFailure(m_logPath, error);
    }
    return true;
}

bool CStdRunTimeInfo::SaveLog(const CStdPath& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CStdString text = FormatHeader();
    for (const CStdRunTimeMessage& message : m_messages)
        text += FormatLine(message);
    return WriteLogText(path, text, false);
}
