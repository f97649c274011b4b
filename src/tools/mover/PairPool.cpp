#include "tools/mover/PairPool.h"

#include "kit/CoopThread.h"
#include "kit/FreeDescriptors.h"
#include "kit/UsableCores.h"

#include <algorithm>

namespace movertool {

namespace {

// The pool's threads never switch cooperative threads: those live on the main thread alone.
thread_local bool t_onPool = false;

std::atomic<int> g_threads{0};

} // namespace

void yieldPoint()
{
    if (!t_onPool)
        kit::YieldToNextThread();
}

int pairThreads()
{
    int threads = g_threads;
    if (threads <= 0)
        threads = kit::poolThreadsForCores();
    return int(std::clamp<long>(kit::freeDescriptors() / kDescriptorsPerPair, 1, threads));
}

void setPairThreads(int threads)
{
    g_threads = threads;
}

PairPool::PairPool(int threads, int window) : m_window(std::max(window, 1))
{
    for (int k = 0; k < std::max(threads, 1); ++k)
        m_threads.emplace_back([this] { run(); });
}

PairPool::~PairPool()
{
    stop();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool PairPool::full() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return long(m_jobs.size()) >= m_window;
}

bool PairPool::empty() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.empty();
}

void PairPool::add(Work work, std::int64_t progress, QList<Path> homes)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::make_unique<Job>());
        m_jobs.back()->work = std::move(work);
        m_jobs.back()->record.progress = progress;
        Job& job = *m_jobs.back();
        job.homes = std::move(homes);
        job.serial = ++m_serial;
        // The last pair not ended that shares a home with this one: this one waits for it. A pair held back so keeps
        // its homes from the pairs after it, and the pairs of one home keep their order.
        for (auto it = std::next(m_jobs.rbegin()); it != m_jobs.rend() && !job.after; ++it) {
            if (!(*it)->done && std::any_of(job.homes.cbegin(), job.homes.cend(),
                                            [&](const Path& home) { return (*it)->homes.contains(home); }))
                job.after = (*it)->serial;
        }
        // A pair handed over after one that ended the run never begins.
        job.cut = m_failed;
    }
    m_wake.notify_one();
}

bool PairPool::mayDoHere(const QList<Path>& homes) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failed || m_stopping)
        return false;
    return std::none_of(m_jobs.cbegin(), m_jobs.cend(), [&](const std::unique_ptr<Job>& job) {
        return !job->done && std::any_of(homes.cbegin(), homes.cend(),
                                         [&](const Path& home) { return job->homes.contains(home); });
    });
}

void PairPool::addDone(PairRecord record, std::int64_t progress)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::make_unique<Job>());
    Job& job = *m_jobs.back();
    job.record = std::move(record);
    job.record.progress = progress;
    job.record.begun = true;
    job.serial = ++m_serial;
    job.begun = true;
    job.done = true;
    if (job.record.failure)
        cutAfter(&job);
}

void PairPool::cutAfter(const Job* job)
{
    m_failed = true;
    // The run ends at this pair, as it would copying one pair after the other: no pair after it begins, and those at
    // work stop at their next entry. The pairs before it go on to their end.
    bool after = false;
    for (const std::unique_ptr<Job>& other : m_jobs) {
        if (after)
            other->cut = true;
        after = after || other.get() == job;
    }
}

bool PairPool::takeOldest(PairRecord* record)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_jobs.empty() || !m_jobs.front()->done)
        return false;
    *record = std::move(m_jobs.front()->record);
    m_jobs.pop_front();
    return true;
}

void PairPool::stop()
{
    m_stopping = true;
}

void PairPool::waitForNews(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_jobs.empty() && m_jobs.front()->done)
        return;
    m_news.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

PairPool::Job* PairPool::nextJob() const
{
    if (m_jobs.empty())
        return nullptr;
    const std::uint64_t first = m_jobs.front()->serial;
    for (const std::unique_ptr<Job>& job : m_jobs) {
        // A pair taken up has ended; the serials of those not taken up follow each other.
        if (!job->begun && (job->after < first || m_jobs[std::size_t(job->after - first)]->done))
            return job.get();
    }
    return nullptr;
}

bool PairPool::laterBegun(const Job* job) const
{
    bool after = false;
    for (const std::unique_ptr<Job>& other : m_jobs) {
        if (after && other->record.begun)
            return true;
        after = after || other.get() == job;
    }
    return false;
}

void PairPool::run()
{
    t_onPool = true;
    // A file system of this thread's own: the folders it opens and checks are this thread's.
    FileSystem fs;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        Job* next = nullptr;
        m_wake.wait(lock, [&] { return m_quit || (next = nextJob()) != nullptr; });
        if (m_quit)
            return;
        Job& job = *next;
        job.begun = true;
        // Whether the pair begins is settled here, in the pairs' order: after Stop one begins only where a pair after
        // it has begun already (it was held back for a home, or its thread was slower to start it), so that the pairs
        // that did anything are always the first ones, as in a run that copies each pair in turn.
        const bool begins = !job.cut && (!m_stopping || laterBegun(&job));
        if (begins)
            job.record.begun = true;
        // Another pair that may begin wakes another thread (one at a time: a run of many small pairs wakes no herd).
        if (nextJob())
            m_wake.notify_one();
        lock.unlock();
        const std::function<bool()> stopping = [this, &job] { return m_stopping.load() || job.cut.load(); };
        if (begins) {
            try {
                job.work(fs, stopping, &job.record);
            } catch (...) {
                job.record.failure = std::current_exception();
            }
        }
        lock.lock();
        if (job.record.failure)
            cutAfter(&job);
        job.done = true;
        m_news.notify_all();
        // A pair held back for a home this one worked in may begin now.
        if (nextJob())
            m_wake.notify_one();
    }
}

} // namespace movertool
