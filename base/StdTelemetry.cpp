#include "base/StdTelemetry.h"

#include "base/StdRunTimeInfo.h"

CStdTelemetry::CStdTelemetry(int nThreadNr, const CStdPath& folder, const CStdString& name,
                             const CStdString& columns)
    : m_nThreadNr(nThreadNr), m_path(folder.GetPath(), true)
{
    const bool bHasDirectory = !m_path.IsDirectoryEmpty();
    m_path.SetFileName(CStdString::StdFormat("%s-%d", name.GetString(), nThreadNr));
    m_path.SetExtension("csv");

    m_file.SetText(CStdString(HEADER) + columns + "\n");
    m_bHeaderWritten = m_file.Write(m_path, false, false, false);

    // One warning at most, with the reason of a failed write when there is one.
    if ((!bHasDirectory || !m_bHeaderWritten) && CStdRunTimeInfo::s_pCurrent != nullptr)
    {
        CStdRunTimeInfo::s_pCurrent->Warning("Cannot not write telemetry for '%s-%d': %s", name.GetString(),
                                             nThreadNr, m_file.GetError().GetString());
    }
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

    // Without its header the file would be misread: keep counting, write
    // nothing.
    if (!m_bHeaderWritten)
        return false;
    m_file.SetText(CStdString::StdFormat("%d;%03d-%03d;%5.3lf;%5.3lf;%5.3lf;%s\n", m_nThreadNr, m_nGroupNr, m_nStepNr,
                                         dStepSeconds, m_dGroupSeconds, m_dTotalSeconds, text.GetString()));
    return m_file.Append(m_path, false, false);
}
