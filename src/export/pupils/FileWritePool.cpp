#include "export/pupils/FileWritePool.h"

#include "kit/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <unistd.h>

namespace exportpupils {

namespace {

std::atomic<int> g_threads{0};

} // namespace

int fileThreads()
{
    if (g_threads > 0)
        return g_threads;
    return kit::poolThreadsForCores();
}

void setFileThreads(int threads)
{
    g_threads = threads;
}

FileWritePool::FileWritePool(int threads, int window) : m_window(std::max(window, 1))
{
    for (int k = 0; k < std::max(threads, 1); ++k)
        m_threads.emplace_back([this] { work(); });
}

FileWritePool::~FileWritePool()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_halted = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    for (const std::unique_ptr<Job>& job : m_jobs) {
        if (job->file.fd >= 0)
            ::close(job->file.fd);
    }
    for (const MadeFile& file : m_ready) {
        if (file.fd >= 0)
            ::close(file.fd);
    }
}

void FileWritePool::add(FileOrder order)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::make_unique<Job>());
    m_jobs.back()->order = std::move(order);
    m_held.fetch_add(1, std::memory_order_relaxed);
    // A thread that is at work takes the next file up itself; one asleep is woken for a few files at once, or at
    // once when none is at work, so that the writer's files cost few wake-ups.
    const std::size_t waiting = m_jobs.size() - m_begun;
    if (m_idle > 0 && (m_idle == m_threads.size() || waiting >= kWakeForFiles))
        m_wake.notify_one();
}

void FileWritePool::closeAll(std::vector<int>* fds)
{
    for (const int fd : *fds)
        ::close(fd);
    fds->clear();
}

void FileWritePool::wakeForWaiting()
{
    if (m_idle > 0 && m_begun < m_jobs.size())
        m_wake.notify_all();
}

bool FileWritePool::takeOldest(MadeFile* file)
{
    if (m_ready.empty()) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (; m_passed > 0; --m_passed, --m_begun) {
            m_ready.push_back(m_jobs.front()->file);
            m_jobs.pop_front();
        }
    }
    if (m_ready.empty())
        return false;
    *file = m_ready.front();
    m_ready.pop_front();
    m_held.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void FileWritePool::waitForNews(int milliseconds, int files)
{
    if (!m_ready.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    wakeForWaiting();
    m_wanted = std::clamp<std::size_t>(std::size_t(files), 1, m_jobs.size() + 1);
    ++m_listening;
    m_news.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ready(); });
    --m_listening;
}

bool FileWritePool::ready() const
{
    return m_jobs.empty() || m_passed >= m_wanted || (m_passed > 0 && m_passed == m_jobs.size());
}

void FileWritePool::halt()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_halted = true;
    wakeForWaiting();
    // The file being named now takes its name or not; after it, none does.
    ++m_listening;
    m_news.wait(lock, [this] { return !m_naming; });
    --m_listening;
}

void FileWritePool::nameInTurn(std::unique_lock<std::mutex>& lock, std::vector<int>* named)
{
    if (m_naming)
        return;
    m_naming = true;
    std::vector<Job*> turn;
    while (m_passed < m_jobs.size() && m_jobs[m_passed]->made) {
        // The files made whose turn has come are named together, the lock left meanwhile: a Stop is seen before each.
        turn.clear();
        for (std::size_t k = m_passed; k < m_jobs.size() && m_jobs[k]->made; ++k)
            turn.push_back(m_jobs[k].get());
        lock.unlock();
        std::size_t through = 0; // the files of the turn that are past it
        bool halts = false;
        for (Job* job : turn) {
            MadeFile& file = job->file;
            if (m_halted || file.fd < 0 || job->order.nameRefused) {
                halts = true;
                ++through;
                break;
            }
            const int error = job->order.folder->nameUnnamedFile(file.fd, job->order.name);
            ++through;
            if (error != 0 && error != EEXIST && error != ENAMETOOLONG) {
                // The writer names it again in its turn and meets the same, or makes it itself.
                halts = true;
                break;
            }
            named->push_back(file.fd);
            file.named = true;
            file.nameError = error;
            file.fd = -1;
        }
        lock.lock();
        if (halts)
            m_halted = true;
        m_passed += through;
        // Once halted, every file made passes its turn without a name.
        while (m_halted && m_passed < m_jobs.size() && m_jobs[m_passed]->made)
            ++m_passed;
        if (m_listening > 0 && ready())
            m_news.notify_all();
    }
    m_naming = false;
    // A caller waits for files to take, or (halted) for the naming to end; woken for nothing else, since a wake-up
    // costs it a turn on a core the pool's threads need.
    if (m_listening > 0 && (m_halted || ready()))
        m_news.notify_all();
}

void FileWritePool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<int> named; // given their names, to be closed
    Job* job = nullptr;
    for (;;) {
        if (!job) {
            if (!named.empty()) {
                lock.unlock();
                closeAll(&named);
                lock.lock();
            }
            ++m_idle;
            m_wake.wait(lock, [this] { return m_quit || m_begun < m_jobs.size(); });
            --m_idle;
            if (m_quit)
                return;
            job = m_jobs[m_begun++].get();
        }
        lock.unlock();
        // Closed outside the turn, so that the next file takes its name meanwhile.
        closeAll(&named);
        int fd = -1;
        const FileOrder& order = job->order;
        const int error = order.createRefused
                              ? EACCES
                              : order.folder->makeUnnamedFile(order.data, order.type, order.creator, order.codes, &fd);
        lock.lock();
        job->file.fd = fd;
        job->file.error = error;
        job->made = true;
        nameInTurn(lock, &named);
        job = !m_quit && m_begun < m_jobs.size() ? m_jobs[m_begun++].get() : nullptr;
    }
}

} // namespace exportpupils
