// CUvoFileCopy: copies a list of files on several threads at once.
#include "conversion/engine/UvoFileCopy.h"

#include "base/StdThread.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A helper thread of the copy: runs the copy's loop.
class CCopyThread : public CStdThread
{
public:
    explicit CCopyThread(CUvoFileCopy& copy) : m_copy(copy) {}
    ~CCopyThread() override { Wait(); }
    CStdThread* Clone() const override { return new CCopyThread(m_copy); }
    uint32_t Run() override
    {
        m_copy.Work();
        return 1;
    }

private:
    CUvoFileCopy& m_copy;
};

} // namespace

void CUvoFileCopy::Add(const CStdPath& from, const CStdPath& to, const CStdPath& announced)
{
    m_aFrom.Add(from);
    m_aTo.Add(to);
    m_aAnnounced.Add(announced);
}

CUvoFileCopy::EResult CUvoFileCopy::Run(int nThreads)
{
    m_nNext = 0;
    m_result = COPY_DONE;
    m_strError.Empty();
    // Each target folder once, before any file goes into it.
    std::set<std::string> folders;
    for (const CStdPath& to : m_aTo)
    {
        if (folders.insert(to.GetDirectory().Str()).second)
        {
            CStdPath dir(to.GetDirectory(), true);
            dir.CreateDir();
        }
    }
    std::vector<std::unique_ptr<CCopyThread>> helpers;
    for (int t = 1; t < nThreads && t < m_aFrom.GetSize(); ++t)
    {
        auto pHelper = std::make_unique<CCopyThread>(*this);
        pHelper->SetThreadNr(t);
        // A helper that does not start leaves its files to the others.
        if (pHelper->Start())
            helpers.push_back(std::move(pHelper));
    }
    Work();
    for (auto& pHelper : helpers)
        pHelper->Wait();
    return m_result;
}

int CUvoFileCopy::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_result != COPY_DONE || m_nNext >= m_aFrom.GetSize())
        return -1;
    return m_nNext++;
}

void CUvoFileCopy::Fail(EResult result, const CStdString& error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_result != COPY_DONE)
        return;
    m_result = result;
    m_strError = error;
}

void CUvoFileCopy::Work()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    for (int i = Take(); i != -1; i = Take())
    {
        if (store.IsCancelRequested())
        {
            Fail(COPY_CANCELLED, CStdString());
            return;
        }
        store.AddFile(m_aAnnounced[i]);
        CStdPath from(m_aFrom[i]);
        CStdPath to(m_aTo[i]);
        if (to.Exists())
            to.RemoveFile();
        // A read-only source is copied: the copy is writable, a link
        // would not be.
        const CStdString source = from.GetPath();
        if (m_bLinks && !CHostFileSystem::IsReadOnly(source) && CHostFileSystem::LinkFile(source, to.GetPath()))
            continue;
        if (!from.CopyTo(to, false))
            Fail(COPY_FAILED, from.GetError());
    }
}
