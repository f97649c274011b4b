#pragma once

#include "kit/RunFolder.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The pupil files of a run are independent of each other: they are made on a few threads of a small pool while the
// writer's cooperative thread goes on formulating the next rows. The pool makes each file whole without a name
// (kit::RunFolder::makeUnnamedFile), in any order on any of its threads, and gives the files their names in the order
// they were handed over: a file takes its name only once every file before it has taken its own, or found its name
// taken (EEXIST) or too long for the file system, which the run goes on after. A file that meets anything else (it
// could not be made, or named) halts the naming: neither it nor any later file is named by the pool, and the writer,
// taking the files in their order, decides what becomes of them as a run that made each file in turn would (it
// stops there, or makes the file itself where the pool could not and names the later ones in their turn). The
// writer halts the naming too when it stops the run, so that no file is named after it has taken the last one. A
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
    QString name;               // the name it takes
    bool codes = false;         // the codes are set (the failure injector allowed it)
    bool createRefused = false; // the failure injector refused the file: EACCES, nothing made
    bool nameRefused = false;   // the failure injector refused the name: EACCES, the file is left without it
};

// What became of a file on the pool, once its turn to be named has passed.
struct MadeFile
{
    bool named = false; // the pool gave it its name (or found the name taken or too long: nameError)
    int nameError = 0;  // when named: 0, EEXIST or ENAMETOOLONG
    int fd = -1;        // when not named: the file made without a name (the caller's to name or close), or -1
    int error = 0;      // when not named: 0, or why it is not (an errno value or kit::RunFolder::kNoUnnamedFiles)
};

class FileWritePool
{
public:
    // threads work; at most window files are handed over and not taken at any time, so that memory and descriptors
    // stay bounded.
    FileWritePool(int threads, int window);
    // Files made and not named are closed, which leaves nothing; waits for the threads.
    ~FileWritePool();
    FileWritePool(const FileWritePool&) = delete;
    FileWritePool& operator=(const FileWritePool&) = delete;

    // As many files as the window holds are handed over and not taken.
    bool full() const { return m_held.load(std::memory_order_relaxed) >= std::size_t(m_window); }
    void add(FileOrder order);
    // The oldest file not taken, once its turn to be named has passed; false while it has not. It and waitForNews()
    // are called by the one thread that takes the files.
    bool takeOldest(MadeFile* file);
    // Waits until the oldest files not taken can be taken, files of them (or all there are), at most milliseconds.
    void waitForNews(int milliseconds, int files = 1);
    // No file is named from now on but the one being named now; takeOldest() gives the others without a name.
    void halt();

private:
    struct Job
    {
        FileOrder order;
        bool made = false;
        MadeFile file;
    };
    void work();
    // Names the made files whose turn it is, in order, one thread at a time, their descriptors left in *named for
    // the caller to close; called and returning with the lock held.
    void nameInTurn(std::unique_lock<std::mutex>& lock, std::vector<int>* named);
    // Wakes the threads asleep while files wait for them; with the lock held.
    void wakeForWaiting();
    // What waitForNews() waits for; with the lock held.
    bool ready() const;
    static void closeAll(std::vector<int>* fds);

    // A thread asleep is woken once this many files wait for it.
    static constexpr std::size_t kWakeForFiles = 8;

    const int m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;          // a file to make, or the pool ends
    std::condition_variable m_news;          // a file's turn passed
    std::deque<std::unique_ptr<Job>> m_jobs; // handed over and not taken, oldest first
    // Files whose turn has passed, moved out of m_jobs together under one lock and given by takeOldest() one by one,
    // so that the taking thread seldom contends for the lock with the threads at work; only it touches them.
    std::deque<MadeFile> m_ready;
    std::atomic<std::size_t> m_held{0}; // m_jobs and m_ready together, read by full() without the lock
    std::size_t m_begun = 0;                 // of m_jobs, those a thread has taken up
    std::size_t m_passed = 0;                // of m_jobs, those whose turn to be named is over
    std::size_t m_idle = 0;                  // threads asleep for want of files
    int m_listening = 0;                     // callers waiting for news
    std::size_t m_wanted = 1;                // the files they wait for
    bool m_naming = false;                   // a thread is naming files
    std::atomic<bool> m_halted{false}; // read by the thread naming files without the lock
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

// The threads the pupil files are written on: one per core the process may run on, at most 8; 1 or less means the
// writer makes every file itself. A test sets the count (0 goes back to the cores').
int fileThreads();
void setFileThreads(int threads);

} // namespace exportpupils
