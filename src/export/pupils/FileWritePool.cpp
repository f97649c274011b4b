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
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    for (const std::unique_ptr<Job>& job : m_jobs) {
        if (job->fd >= 0)
            ::close(job->fd);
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

bool FileWritePool::takeOldest(int* fd, int* error)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_jobs.empty() || !m_jobs.front()->made)
        return false;
    *fd = m_jobs.front()->fd;
    *error = m_jobs.front()->error;
    m_jobs.pop_front();
    --m_begun;
    return true;
}

void FileWritePool::waitForNews(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_news.wait_for(lock, std::chrono::milliseconds(milliseconds),
                    [this] { return m_jobs.empty() || m_jobs.front()->made; });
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
        job.fd = fd;
        job.error = error;
        job.made = true;
        m_news.notify_all();
    }
}

} // namespace exportpupils
