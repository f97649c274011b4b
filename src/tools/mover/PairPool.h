#pragma once

#include "tools/mover/FileSystem.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The pairs of a run are independent of each other: the Mover copies several pairs at once, each on a thread of a
// small pool, while its worker (a cooperative thread of the main thread) goes on pairing the homes, polls Stop and
// takes the pairs' reports up in the pairs' order. A pair's job works through a file system of its thread's own
// (each folder it checks is its own), reads only what the worker fixed before the run began, writes only its own
// record, and never calls into the cooperative threads: yieldPoint() is none on the pool's threads.
namespace movertool {

// What a pair gives the run: its block of the report and its entries of the failure lists, taken up in order.
struct PairRecord
{
    bool begun = false; // false: Stop came before the pair began, and it did nothing
    QString report;
    QStringList writeable;      // destinations that were not writeable
    QStringList transfer;       // transfer failures
    QStringList verify;         // verification failures
    QStringList passed;         // pairs passed over, wholly or in part
    bool stopSeen = false;      // the transfer stopped part way on the stop request
    std::exception_ptr failure; // what ended the run at this pair (a root gone away)
    std::int64_t progress = 0;  // the progress value once the pair is taken up
};

class PairPool
{
public:
    // A pair's work: through fs, asking stop between entries, into record.
    using Work = std::function<void(FileSystem& fs, const std::function<bool()>& stop, PairRecord* record)>;

    // threads work; at most window pairs are handed over and not taken up at any time.
    PairPool(int threads, int window);
    // Stops every pair still working and waits for the threads.
    ~PairPool();
    PairPool(const PairPool&) = delete;
    PairPool& operator=(const PairPool&) = delete;

    bool full() const;
    bool empty() const;
    // Hands a pair over; it begins when a thread is free, in the order handed over, but never while a pair at work
    // shares one of its homes (two source homes that differ only in case may pair with the same destination home,
    // one source home with two): those are copied one after the other, as a run copying each pair in turn does.
    void add(Work work, std::int64_t progress, QList<Path> homes = {});
    // Whether the worker may do a pair of homes itself now: no pair handed over and not ended works, or will, in one
    // of them, and no pair has ended the run (a pair after that one never begins). Otherwise it is handed over.
    bool mayDoHere(const QList<Path>& homes) const;
    // Takes a pair the worker has done itself (one that had nothing to copy) as the next pair: its record is taken up
    // in its turn, with no thread woken. A failure in it ends the run there, as a pair's on a thread does.
    void addDone(PairRecord record, std::int64_t progress);
    // The record of the oldest pair not taken up, once it has ended; false while it works (or none is handed over).
    bool takeOldest(PairRecord* record);
    // Every pair stops at its next entry; pairs not begun end at once, having done nothing, but for one that a pair
    // after it has begun before (that one begins, and stops at its first entry). A pair whose work ends the run (its
    // record's failure) does the same to the pairs after it, at once.
    void stop();
    // Waits until a pair has ended, at most milliseconds.
    void waitForNews(int milliseconds);

private:
    struct Job
    {
        Work work;
        PairRecord record;
        QList<Path> homes;
        std::uint64_t serial = 0; // the pairs' count when it was handed over
        std::uint64_t after = 0;  // the serial of the pair it waits for (one sharing a home), or 0
        bool begun = false;
        bool done = false;
        std::atomic<bool> cut{false}; // a pair before it ended the run: it stops, or never begins
    };
    void run();
    // The oldest pair not begun that shares no home with a pair at work; none when there is no such pair.
    Job* nextJob() const;
    // Ends the run at job, whose work failed: the pairs after it stop at their next entry or never begin.
    void cutAfter(const Job* job);
    // Whether a pair handed over after job has begun its work (a pair the worker did itself counts).
    bool laterBegun(const Job* job) const;

    const int m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_news;
    std::deque<std::unique_ptr<Job>> m_jobs; // handed over and not taken up, oldest first
    std::atomic<bool> m_stopping{false};
    bool m_quit = false;
    bool m_failed = false; // a pair's work ended the run
    std::uint64_t m_serial = 0;
    std::vector<std::thread> m_threads;
};

// The threads a run copies on: one per core the process may run on, at most 8, and no more than the descriptors the
// process has free allow, kDescriptorsPerPair for each pair at work (a pair's two recursions hold the folders they
// are in, and give them back only to themselves); 1 or less means the worker copies every pair itself. A test sets
// the count (0 goes back to the cores'); the descriptors still bound it.
constexpr int kDescriptorsPerPair = 64;
int pairThreads();
void setPairThreads(int threads);

} // namespace movertool
