// CUvoFileCopy: copies a list of files on several threads at once.
//
// The conversion job copies the model files of a workspace into its
// conversion folder before it converts; a file copy waits mostly for the
// file system, so several run side by side. The target folders are made
// first (on the calling thread), then the files are taken in list order
// from a shared index by the calling thread and the helper threads. Each
// file is announced to the run-time info as it is taken; a file already at
// the target is replaced. The first failure or a cancel request stops the
// copy: files taken before it still finish. With links allowed, a file is
// given a second name (a hard link) where the file system lets it, and
// copied otherwise: for files that are only ever replaced whole, never
// written in place, so that the source keeps its bytes.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

#include <mutex>

class CUvoFileCopy
{
public:
    enum EResult : int
    {
        COPY_DONE = 0,
        COPY_FAILED = 1, // GetError names the file and the reason
        COPY_CANCELLED = 2
    };

    // A file to copy; announced is the path the progress shows.
    void Add(const CStdPath& from, const CStdPath& to, const CStdPath& announced);
    int GetCount() const noexcept { return m_aFrom.GetSize(); }
    void AllowLinks(bool bAllow) noexcept { m_bLinks = bAllow; }
    // Copies every file, on nThreads threads in all (the caller's one of
    // them).
    EResult Run(int nThreads);
    const CStdString& GetError() const noexcept { return m_strError; }

    // One copy worker's loop (the helper threads and the caller run it).
    void Work();

private:
    // The index of the next file, or -1 when the copy is over.
    int Take();
    void Fail(EResult result, const CStdString& error);

    CStdArray<CStdPath> m_aFrom;
    CStdArray<CStdPath> m_aTo;
    CStdArray<CStdPath> m_aAnnounced;
    bool m_bLinks = false;
    std::mutex m_mutex; // guards the fields below while the copy runs
    int m_nNext = 0;
    EResult m_result = COPY_DONE;
    CStdString m_strError;
};
