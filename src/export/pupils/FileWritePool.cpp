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
}

bool FileWritePool::full() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return long(m_jobs.size()) >= m_window;
}

void FileWritePool::add(FileOrder order)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::make_unique<Job>());
        m_jobs.back()->order = std::move(order);
    }
    m_wake.notify_one();
}

bool FileWritePool::takeOldest(MadeFile* file)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_passed == 0)
        return false;
    *file = m_jobs.front()->file;
    m_jobs.pop_front();
    --m_begun;
    --m_passed;
    return true;
}

void FileWritePool::waitForNews(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_news.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_jobs.empty() || m_passed > 0; });
}

void FileWritePool::halt()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_halted = true;
    // The file being named now takes its name or not; after it, none does.
    m_news.wait(lock, [this] { return !m_naming; });
}

void FileWritePool::nameInTurn(std::unique_lock<std::mutex>& lock)
{
    if (m_naming)
        return;
    m_naming = true;
    while (m_passed < m_jobs.size() && m_jobs[m_passed]->made) {
        Job& job = *m_jobs[m_passed];
        MadeFile& file = job.file;
        if (!m_halted && file.fd >= 0 && !job.order.nameRefused) {
            lock.unlock();
            const int error = job.order.folder->nameUnnamedFile(file.fd, job.order.name);
            const bool named = error == 0 || error == EEXIST || error == ENAMETOOLONG;
            if (named)
                ::close(file.fd);
            lock.lock();
            if (named) {
                file.named = true;
                file.nameError = error;
                file.fd = -1;
            } else {
                // The writer names it again in its turn and meets the same, or makes it itself.
                m_halted = true;
            }
        } else {
            m_halted = true;
        }
        job.passed = true;
        ++m_passed;
        m_news.notify_all();
    }
    m_naming = false;
    m_news.notify_all();
}

void FileWritePool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_begun < m_jobs.size(); });
        if (m_quit)
            return;
        Job& job = *m_jobs[m_begun++];
        lock.unlock();
        int fd = -1;
        const FileOrder& order = job.order;
        const int error = order.createRefused
                              ? EACCES
                              : order.folder->makeUnnamedFile(order.data, order.type, order.creator, order.codes, &fd);
        lock.lock();
        job.file.fd = fd;
        job.file.error = error;
        job.made = true;
        nameInTurn(lock);
    }
}

} // namespace exportpupils
