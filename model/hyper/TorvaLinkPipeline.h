// CTorvaLinkPipeline: the file work of the workspace's linking pass on
// threads of its own.
//
// The pass links model after model on its own thread, and each model's step
// is mostly reading the model file and writing it again. Reader threads
// read the models the pass will take next (at most `depth` ahead of it, or
// two per reader when that is more) into models of their own, each reader
// its next model of the list, and writer threads write the files of models
// the pass has saved (at most `depth` waiting or being written; two files
// of the same model never at once) while the pass goes on with the next
// one; so the models in memory stay a few, whatever the workspace.
// The threads touch nothing of the workspace: the reader is given each
// model's language and file, the writer each model and its file, and a model
// whose file could not be written comes back to the pass (TakeFailures).
//
// A file that is being written is never read: the pass waits for its write
// (WaitWritten) before it reads a model file itself, and a model read ahead
// whose file was written meanwhile is not handed out.
//
// A model read ahead is freed by the reader that read it, once its file is
// written again or the pass lets it go unwritten (Free): the heap gives each thread blocks of its own, and a block
// freed by another thread waits for that thread's hold on its heap, which a
// reader reading the next model has for every object it makes.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class CTorvaLanguage;
class CTorvaLinkerView;
class CTorvaModel;

class CTorvaLinkPipeline
{
public:
    // A model to read: its id, the language that makes its model, its file.
    struct SReadItem
    {
        int id = -1;
        const CTorvaLanguage* pLanguage = nullptr;
        CStdPath path;
    };
    // A model whose file could not be written, handed back with the reason.
    struct SFailedWrite
    {
        int id = -1;
        CTorvaModel* pModel = nullptr;
        CStdString error;
    };

    // Writer threads by default: writing a file (encoding, the kernel's file
    // work) costs more than the pass's own step, so two share it.
    static constexpr int WRITERS = 2;

    // Readers: the threads that read ahead (at least one); writers: the
    // threads that write (at least one).
    explicit CTorvaLinkPipeline(int depth, int readers = 1, int writers = WRITERS);
    CTorvaLinkPipeline(const CTorvaLinkPipeline&) = delete;
    CTorvaLinkPipeline& operator=(const CTorvaLinkPipeline&) = delete;
    // Stops reading, writes every file still waiting, deletes the models read
    // and not taken; failed writes not taken are deleted too.
    ~CTorvaLinkPipeline();

    // What a reader does with a model it read, beside reading it: builds a
    // view of the model alone, handed out with it. It sees the model only.
    using FPrepare = std::function<std::unique_ptr<CTorvaLinkerView>(CTorvaModel& model)>;

    // Reads the models in the order given, after any earlier reading
    // stopped; prepare (may be empty) runs on each model read. Readers: the
    // threads that read them (0: as many as the pipeline was made with).
    void Read(std::vector<SReadItem> items, FPrepare prepare = nullptr, int readers = 0);
    // Stops reading; the models read and not taken are deleted.
    void StopReading();
    // The model of the id as read ahead (the caller owns it), waited for
    // while it is still to come; null when the id is not among those read,
    // its file could not be read, or it was written after the reading began.
    // pView, when given, receives the view prepare built for the model (null
    // when none was built).
    CTorvaModel* Take(int id, std::unique_ptr<CTorvaLinkerView>* pView = nullptr);

    // Frees a model the caller is done with: one read ahead by a reader
    // still reading goes back to that reader, any other is freed here.
    void Free(CTorvaModel* pModel);

    // Takes the model to write to its file (the pipeline owns it from here:
    // written and deleted, or handed back through TakeFailures); waits while
    // `depth` writes are waiting.
    void Write(int id, CTorvaModel* pModel, const CStdPath& path);
    // Waits until the file of the id is no longer waiting to be written.
    void WaitWritten(int id);
    // Waits until every file handed over is written.
    void FinishWrites();
    // The writes that failed so far; their models go back to the caller.
    std::vector<SFailedWrite> TakeFailures();

private:
    struct SWriteItem
    {
        int id = -1;
        CTorvaModel* pModel = nullptr;
        CStdPath path;
        bool bTaken = false;         // a writer writes it now
        unsigned long long nSeq = 0; // its place in the order given
    };

    void ReadLoop(size_t reader);
    void WriteLoop();
    void JoinReaders();

    const size_t m_nDepth;
    const size_t m_nMadeReaders;
    std::mutex m_lock;
    // The readers of the reading under way, and the models they read or
    // are reading that are not yet taken (at most `depth`, or two per
    // reader when that is more).
    size_t m_nReaders;
    size_t m_nReadDepth;
    // Each side waits on its own signal, so an event wakes only the threads
    // it may let go on (every reader waits for the same thing, the next
    // item, and so does every writer: one is woken per item):
    std::condition_variable m_changed;   // the pass: a model read, a file written
    std::condition_variable m_readRoom;  // the readers: room to read ahead, a file written, stop
    std::condition_variable m_writeWork; // the writers: a file to write, stop

    // Reading: the items, the next one a reader takes, the next one the pass
    // takes (or passes over), the results not yet taken by their place in
    // the list (a null model: could not be read).
    std::vector<std::thread> m_readers;
    std::vector<SReadItem> m_readItems;
    size_t m_nNextRead = 0;
    size_t m_nNextTake = 0;
    bool m_bStopReading = false;
    std::map<size_t, CTorvaModel*> m_read;
    FPrepare m_prepare;
    std::map<size_t, std::unique_ptr<CTorvaLinkerView>> m_readViews;
    // Per reader of this reading: still reading, and the models it read
    // whose files are written, waiting for it to free them; and which
    // reader read each model handed out.
    std::vector<bool> m_readerRunning;
    std::vector<std::vector<CTorvaModel*>> m_toFree;
    std::map<const CTorvaModel*, size_t> m_readBy;
    std::set<int> m_writtenWhileReading; // ids whose read copy is stale

    // Writing: the files waiting or being written, in the order given.
    std::vector<std::thread> m_writers;
    std::deque<SWriteItem> m_writes;
    unsigned long long m_nNextSeq = 0;
    bool m_bStopWriting = false;
    std::vector<SFailedWrite> m_failures;
};
