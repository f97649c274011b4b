#pragma once

#include "tools/archiver/ArchiveDestination.h"
#include "tools/archiver/ArchiveFolder.h"
#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipWriter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Users' folders are independent of each other: the archiving run makes several folders' archives at once, each on
// a thread of a small pool, while the main thread keeps the log in the folders' order, polls Stop, puts the tested
// archives in place and sets the labels. A job on the pool is pure work on its own folder and its own archive: it
// reads its task, which the main thread fixed before the job started, and writes only its own record; it touches no
// global, no widget, and never calls into the cooperative threads, which live on the main thread alone.
namespace ZipModule {

// One folder's archive to make, as the main thread read it when the folder was handed over.
struct FolderTask
{
    QString folderPath;        // the user's folder
    QByteArray folderName;     // its own name: the first part of every entry's name
    // Where the temporary archive is made, tested and put in place: the folder the run opened, by its descriptor.
    std::shared_ptr<const archivertool::DestinationFolder> destination;
    QString problem;           // when set, the folder is not archived, for this reason
    int level = 9;
    std::shared_ptr<const RunsOwnFiles> ownFiles;
};

// What became of it.
struct FolderResult
{
    archivertool::FolderSize size;
    Outcome outcome = Outcome::Failed;
    QString problem;     // Failed: why
    QStringList leftOut; // entries that are neither files, folders nor links
    std::unique_ptr<archivertool::ZipWriter> zip; // Done: the archive, complete and tested, under its temporary name
};

// Zips the task's folder into a temporary archive and tests it, asking contact between chunks and items.
void makeArchive(const FolderTask& task, JobContact& contact, FolderResult* result);

// The threads a run uses on this machine: one per core it may run on, at most 8; 1 or less means the run works on
// the main thread alone.
int poolThreads();

class FolderPool
{
public:
    explicit FolderPool(int threads);
    // Stops every job still working and waits for the threads; archives not taken are removed.
    ~FolderPool();
    FolderPool(const FolderPool&) = delete;
    FolderPool& operator=(const FolderPool&) = delete;

    // Hands a folder over; it starts when a thread is free. Returns the job's number, 0 for the first.
    int add(FolderTask task);

    // What the main thread sees of a job while it works.
    struct Seen
    {
        bool measured = false; // size holds the folder's measure
        archivertool::FolderSize size;
        quint64 done = 0;      // bytes of whole files read
        quint64 withChunk = 0; // and of the chunk being read
        QString file;          // the file being read, or the last one
        QString chunkFile;     // the file whose chunk withChunk counts
        bool finished = false; // take() may be called
    };
    // In lockstep, the job is the one followed from now on, and what it shows is taken up.
    Seen seen(int job);
    // The result of a finished job.
    FolderResult take(int job);

    // Every job stops at its next chunk or item; jobs not begun end at once as stopped.
    void stop();
    // Waits until a job has news (measured, a chunk under way in lockstep, or finished), at most milliseconds.
    void waitForNews(int milliseconds);

    // A test seam: in lockstep the job the main thread follows (the one it last asked seen() of; the first job before
    // it asks) waits after each chunk's progress until the main thread has taken that progress up with seen(), so
    // that the window shows every chunk of it however the threads are scheduled. The other jobs never wait. Off (as
    // a run always has it), no job waits for the main thread.
    static void setLockstep(bool on);

private:
    struct Job;
    class Contact;

    void work();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // a task waits, or the pool ends
    std::condition_variable m_news; // a job was measured or finished
    std::condition_variable m_takenUp; // in lockstep: the main thread took a job's progress up, or the pool stops
    int m_followed = 0;                // in lockstep: the job the main thread follows
    std::deque<int> m_queue;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::atomic<bool> m_stopping{false};
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

} // namespace ZipModule
