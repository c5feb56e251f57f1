#include "base/StdTelemetry.h"

#include "base/StdRunTimeInfo.h"

CStdTelemetry::CStdTelemetry(int nThreadNr, const CStdPath& folder, const CStdString& name, const CStdString& columns)
    : m_nThreadNr(nThreadNr), m_path(folder.GetPath(), true), m_strName(name),
      m_strHeader(CStdString(HEADER) + columns + "\n")
{
    const bool bHasDirectory = !m_path.IsDirectoryEmpty();
    m_path.SetFileName(CStdString::StdFormat("%s-%d", name.GetString(), nThreadNr));
    m_path.SetExtension("csv");

    m_file.SetText(m_strHeader);
    m_bHeaderWritten = m_file.Write(m_path, false, false, false);
    if (!bHasDirectory || !m_bHeaderWritten)
        ReportOnce();
}

CStdTelemetry::~CStdTelemetry()
{
    if (m_file.IsOpen())
        m_file.Close();
}

void CStdTelemetry::ReportOnce()
{
    // One warning at most, with the reason of a failed write when there is one.
    if (m_bReported)
        return;
    m_bReported = true;
    CStdRunTimeInfo::Current().Warning("Cannot write telemetry for '%s-%d': %s", m_strName.GetString(), m_nThreadNr,
                                       m_file.GetError().GetString());
}

bool CStdTelemetry::AddStep(const CStdString& text)
{
    return AddStepSeconds(m_timer.Seconds(), text);
}

bool CStdTelemetry::AddStepSeconds(double dStepSeconds, const CStdString& text)
{
    if (m_nStepNr == 0)
    {
        ++m_nGroupNr;
        m_dGroupSeconds = 0.0;
    }
    ++m_nStepNr;
    m_dGroupSeconds += dStepSeconds;
    m_dTotalSeconds += dStepSeconds;

    // Without its header the file would be misread: write it first, for as
    // long as it has not been written (the folder may appear later).
    if (!m_bHeaderWritten)
    {
        m_file.SetText(m_strHeader);
        m_bHeaderWritten = m_file.Write(m_path, false, false, false);
        if (!m_bHeaderWritten)
        {
            ReportOnce();
            return false;
        }
    }
    const CStdString line =
        CStdString::StdFormat("%d;%03d-%03d;%5.3lf;%5.3lf;%5.3lf;%s\n", m_nThreadNr, m_nGroupNr, m_nStepNr,
                              dStepSeconds, m_dGroupSeconds, m_dTotalSeconds, text.GetString());
    // A failed write closes the log; the next step opens it again, as it
    // does when the log was removed meanwhile.
    if (m_file.IsOpenFileRemoved())
        m_file.Close();
    const bool bAppended = (m_file.IsOpen() || m_file.Open(m_path, CStdTextFile::MODE_APPEND, false, false)) &&
                           m_file.WriteString(line) && m_file.Flush();
    if (!bAppended)
        ReportOnce();
    return bAppended;
}
