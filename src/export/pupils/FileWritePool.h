#pragma once

#include "kit/RunFolder.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The pupil files of a run are independent of each other: their bytes are written on a few threads of a small pool
// while the writer's cooperative thread goes on formulating the next rows. The pool makes each file whole without a
// name (kit::RunFolder::makeUnnamedFile), in any order on any of its threads; the writer takes them in the order it
// handed them over and names them itself, row by row, so that progress, Stop and every outcome are those of a run
// that made each file in turn, and a file that is never named (the run stopped or failed first) leaves nothing. A
// job reads only its own order, which the writer fixed before handing it over; it touches no global and never calls
// into the cooperative threads, which live on the main thread alone.
namespace exportpupils {

// One file to make, as the writer fixed it.
struct FileOrder
{
    std::shared_ptr<const kit::RunFolder> folder; // held open until the file is taken
    QByteArray data;
    QString type;
    QString creator;
    bool codes = false;         // the codes are set (the failure injector allowed it)
    bool createRefused = false; // the failure injector refused the file: EACCES, nothing made
};

class FileWritePool
{
public:
    // threads work; at most window files are handed over and not taken at any time, so that memory and descriptors
    // stay bounded.
    FileWritePool(int threads, int window);
    // Files made and not taken are closed, which leaves nothing; waits for the threads.
    ~FileWritePool();
    FileWritePool(const FileWritePool&) = delete;
    FileWritePool& operator=(const FileWritePool&) = delete;

    // As many files as the window holds are handed over and not taken.
    bool full() const;
    void add(FileOrder order);
    // The oldest file not taken, once made: its descriptor in *fd (the caller's to name and close) or -1, and 0, an
    // errno value or kit::RunFolder::kNoUnnamedFiles in *error. False while it is still being made.
    bool takeOldest(int* fd, int* error);
    // Waits until the oldest file not taken is made, at most milliseconds.
    void waitForNews(int milliseconds);

private:
    struct Job
    {
        FileOrder order;
        bool made = false;
        int fd = -1;
        int error = 0;
    };
    void work();

    const int m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;          // a file to make, or the pool ends
    std::condition_variable m_news;          // a file was made
    std::deque<std::unique_ptr<Job>> m_jobs; // handed over and not taken, oldest first
    std::size_t m_begun = 0;                 // of m_jobs, those a thread has taken up
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

// The threads the pupil files are written on: one per core the process may run on, at most 8; 1 or less means the
// writer makes every file itself. A test sets the count (0 goes back to the cores').
int fileThreads();
void setFileThreads(int threads);

} // namespace exportpupils
