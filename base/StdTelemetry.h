// CStdTelemetry: a per-thread timing log.
//
// One CSV file per worker thread and purpose ("<name>-<thread>.csv"), one
// line per step with the step's seconds, the running sum of its group and
// the running total. A group is a run of steps that belong together; the
// caller starts a new one by setting the step number back to 0.
//
// The caller times each step with the stop-watch member (Restart before the
// step, Stop after it) and then calls AddStep. Every step reaches the file
// at once (the log stays open for appending between steps and each line is
// flushed), so the log is complete up to the last finished step even when
// the run is cancelled.
//
// Each object belongs to one thread; threads write different files.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdTextFile.h"
#include "base/StdTimeIt.h"

class CStdTelemetry
{
public:
    // The header line's fixed columns; the caller's column names follow.
    static constexpr const char* HEADER = "ThreadId;GroupNr-StepNr;StepSec;GroupSec;TotalSec;";

    // Creates (or replaces) "<name>-<thread>.csv" in the folder and writes
    // the header: HEADER, the columns (';'-separated, no final ';'), "\n".
    // A folder without a directory part, or a header that cannot be
    // written, gives the warning "Cannot write telemetry for '%s-%d': %s"
    // in the run-time message store. A log whose header could not be written
    // tries again before each step, so that it starts with its header once
    // the folder can be written; a failure is reported once per log.
    CStdTelemetry(int nThreadNr, const CStdPath& folder, const CStdString& name, const CStdString& columns);
    ~CStdTelemetry();
    CStdTelemetry(const CStdTelemetry&) = delete;
    CStdTelemetry& operator=(const CStdTelemetry&) = delete;

    // Appends the line of the step just timed by the stop-watch:
    // "%d;%03d-%03d;%5.3lf;%5.3lf;%5.3lf;%s\n" with thread, group and step
    // number, step, group and total seconds, and the caller's columns. A step
    // number of 0 first opens a new group. False when the line could not be
    // written completely.
    bool AddStep(const CStdString& text);
    // The same with the step's seconds given by the caller.
    bool AddStepSeconds(double dStepSeconds, const CStdString& text);

    int GetThreadNr() const noexcept { return m_nThreadNr; }
    int GetGroupNr() const noexcept { return m_nGroupNr; }
    int GetStepNr() const noexcept { return m_nStepNr; }
    void SetStepNr(int nStepNr) noexcept { m_nStepNr = nStepNr; }
    double GetGroupSeconds() const noexcept { return m_dGroupSeconds; }
    double GetTotalSeconds() const noexcept { return m_dTotalSeconds; }
    const CStdPath& GetFilePath() const noexcept { return m_path; }
    // The message of the last failed write.
    CStdString GetError() const { return m_file.GetError(); }

    // The number of the last step within the current group; 0 makes the next
    // step open a new group.
    int m_nStepNr = 0;
    // Timed by the caller around each step.
    CStdTimeIt m_timer;

private:
    int m_nThreadNr = 0;
    int m_nGroupNr = 0;
    double m_dGroupSeconds = 0.0;
    double m_dTotalSeconds = 0.0;
    CStdPath m_path;
    CStdString m_strName;
    CStdString m_strHeader;
    CStdTextFile m_file;
    bool m_bHeaderWritten = false;
    bool m_bReported = false;

    // The warning above, at most once per log.
    void ReportOnce();
};
