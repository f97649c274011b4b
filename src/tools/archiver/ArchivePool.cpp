/*
 * Makes folder archives on worker threads while the main thread follows along. add() files a task
 * under a number, its index in m_jobs, and queues it; a thread in work() measures the folder, runs
 * makeArchive() and stores the result, which the main thread watches through seen() and collects
 * with take(). The job records and the queue are shared under m_mutex, which is released during
 * the long file work. Stopping is a flag that running jobs poll through their Contact.
 */
#include "tools/archiver/ArchivePool.h"

#include "kit/FileName.h"
#include "kit/UsableCores.h"
#include "tools/archiver/ZipCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace ZipModule {

// Writes, finishes and then tests the archive, in that order. The result starts as Failed, so an
// early return needs to set only the problem. The writer is handed over on the last line alone;
// every earlier return destroys it here.
void makeArchive(const FolderTask& task, JobContact& contact, FolderResult* result)
{
    if (!task.problem.isEmpty()) {
        result->problem = task.problem;
        return;
    }
    auto zip = std::make_unique<archivertool::ZipWriter>(task.level);
    if (!zip->create(task.destination->fd(), task.destination->path())) {
        result->problem = zip->errorString();
        return;
    }
    // Opened without O_NOFOLLOW: a task folder that is itself a link is followed, unlike the links
    // met inside it.
    const archivertool::Descriptor top(
        ::open(kit::encodeFileName(task.folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.isOpen()) {
        result->problem = QStringLiteral("could not open the folder %1 (%2)")
                              .arg(task.folderPath, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    FolderJob job(*zip, contact);
    job.ownFiles = task.ownFiles.get();
    result->outcome = ZipFolder(job, top.get(), task.folderName, QByteArray(), task.folderPath);
    result->leftOut = job.leftOut;
    if (result->outcome != Outcome::Done) {
        result->problem = job.error.isEmpty() ? zip->errorString() : job.error;
        return;
    }
    // The walk's Done is taken back until the test has passed, so that the returns below count as
    // failures.
    result->outcome = Outcome::Failed;
    if (!zip->finish()) {
        result->problem = zip->errorString();
        return;
    }
    QString flaw;
    switch (archivertool::testArchive(
        zip->archiveFd(), zip->entryCount(), zip->digest(), [&contact] { return contact.beforeChunk(); }, &flaw)) {
    case archivertool::CheckOutcome::Stopped:
        result->outcome = Outcome::Stopped;
        return;
    case archivertool::CheckOutcome::Failed:
        result->problem = QStringLiteral("the archive failed its test: %1").arg(flaw);
        return;
    case archivertool::CheckOutcome::Passed:
        break;
    }
    result->outcome = Outcome::Done;
    result->zip = std::move(zip);
}

int poolThreads()
{
    return kit::poolThreadsForCores();
}

namespace {

// One flag for all pools, atomic because setLockstep() writes it without holding a pool's lock.
std::atomic<bool> lockstep{false};

} // namespace

void FolderPool::setLockstep(bool on)
{
    lockstep = on;
}

// Held by pointer and kept until the pool ends, so that a thread's reference stays good while
// add() grows m_jobs.
struct FolderPool::Job
{
    int number = 0;
    FolderTask task;
    bool measured = false;
    bool finished = false;
    // Under the pool's lock, as the job shows them.
    quint64 done = 0;
    quint64 withChunk = 0;
    QString file;
    QString chunkFile;
    FolderResult result;
    // In lockstep: the chunks reported, and those the main thread has taken up.
    quint64 reported = 0;
    quint64 takenUp = 0;
};

// A pool job's contact: Stop is the pool's flag, and what the job shows goes into its record.
class FolderPool::Contact : public JobContact
{
public:
    Contact(FolderPool& pool, Job& job) : m_pool(pool), m_job(job) {}
    bool beforeChunk() override { return m_pool.m_stopping.load(); }
    void afterChunk() override {}
    bool afterItem() override { return m_pool.m_stopping.load(); }
    void fileShown(const QString& path) override
    {
        const std::lock_guard<std::mutex> lock(m_pool.m_mutex);
        m_job.file = path;
        m_current = path;
    }
    void progressed(quint64 doneFiles, quint64 withChunk) override
    {
        std::unique_lock<std::mutex> lock(m_pool.m_mutex);
        m_job.done = doneFiles;
        m_job.withChunk = withChunk;
        // Copied together with the counts, because file may already name the next file, whose
        // first chunk is not yet reported.
        m_job.chunkFile = m_current;
        if (!lockstep)
            return;
        ++m_job.reported;
        m_pool.m_news.notify_all();
        // Waiting releases the lock, which seen() needs. After the third chunk reported is 3, and
        // the job sleeps until seen() raises takenUp to 3, another job is followed or the pool
        // stops.
        m_pool.m_takenUp.wait(lock, [this] {
            return m_pool.m_stopping || m_pool.m_followed != m_job.number || m_job.takenUp >= m_job.reported;
        });
    }

private:
    QString m_current;
    FolderPool& m_pool;
    Job& m_job;
};

FolderPool::FolderPool(int threads)
{
    for (int k = 0; k < threads; ++k)
        m_threads.emplace_back([this] { work(); });
}

FolderPool::~FolderPool()
{
    // Running jobs must be told to stop before the joins, or these would wait for whole archives.
    stop();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int FolderPool::add(FolderTask task)
{
    int number;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        number = int(m_jobs.size());
        m_jobs.push_back(std::make_unique<Job>());
        m_jobs.back()->number = number;
        m_jobs.back()->task = std::move(task);
        m_queue.push_back(number);
    }
    m_wake.notify_one();
    return number;
}

FolderPool::Seen FolderPool::seen(int job)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    Job& j = *m_jobs[size_t(job)];
    if (lockstep) {
        m_followed = job;
        j.takenUp = j.reported;
        // Wakes all waiting jobs, since the one followed until now must also notice that it no
        // longer is.
        m_takenUp.notify_all();
    }
    Seen seen;
    seen.measured = j.measured;
    seen.size = j.result.size;
    seen.done = j.done;
    seen.withChunk = j.withChunk;
    seen.file = j.file;
    seen.chunkFile = j.chunkFile;
    seen.finished = j.finished;
    return seen;
}

// Call it once per job, and only after seen() showed it finished: the archive is moved out, and
// until then work() still replaces the result.
FolderResult FolderPool::take(int job)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_jobs[size_t(job)]->result);
}

// Final for this pool: the flag is never cleared, so jobs added later end as stopped. The lock
// keeps a job about to wait in progressed() from missing the wake-up.
void FolderPool::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_takenUp.notify_all();
}

void FolderPool::waitForNews(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // May return without news, and news given before the wait is not remembered, so callers look
    // at seen() again after each return.
    m_news.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

void FolderPool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        // Checked before the queue, so that jobs still queued when the pool ends are not begun.
        if (m_quit)
            return;
        Job& job = *m_jobs[size_t(m_queue.front())];
        m_queue.pop_front();
        lock.unlock();
        // The measure comes first: the main thread logs the folder with it once the folders before it are done.
        const archivertool::FolderSize size = archivertool::measureFolder(job.task.folderPath);
        lock.lock();
        job.result.size = size;
        job.measured = true;
        m_news.notify_all();
        lock.unlock();
        // Filled without the lock and moved into the record in one step, so that seen() never
        // meets a half-written result.
        FolderResult result;
        result.size = size;
        if (m_stopping) {
            result.outcome = Outcome::Stopped;
        } else {
            Contact contact(*this, job);
            try {
                makeArchive(job.task, contact, &result);
            } catch (...) {
                // Whatever went wrong (memory ran out), the folder fails alone and the thread goes on.
                result = FolderResult();
                // The fresh result has lost the measure, which seen() reads from the result.
                result.size = size;
                result.problem = QStringLiteral("an unexpected error broke off its archive");
            }
        }
        lock.lock();
        job.result = std::move(result);
        job.finished = true;
        m_news.notify_all();
    }
}

} // namespace ZipModule
