// Folders served side by side, their output in the folders' order (see FolderThreads.h).
#include "FolderThreads.h"

#include "Output.h"
#include "Program.h"
#include "Staging.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace safeop {

namespace {

// A folder's state as the threads see it.
enum State : unsigned char {
    Pending,  // not served yet, or under way
    Whole,    // served, every step succeeded
    Failed,   // served, a step failed
    Later,    // to be served by the calling thread
    Cut,      // under way when the run was stopped: it may not be whole
};

struct Slot
{
    std::string said;
    std::atomic<unsigned char> state = Pending;
};

// The run's threads, held where a helper that can no longer write finds them: they end before it does.
struct Threads
{
    std::vector<std::thread> running;
    std::atomic<bool> leave = false;

    void join()
    {
        leave = true;
        for (std::thread& thread : running)
            if (thread.joinable())
                thread.join();
        running.clear();
    }
};
Threads threadsOfRun;

void endThreadsBeforeLeaving()
{
    threadsOfRun.join();
}

} // namespace

int servingThreads()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    return std::clamp(count, 1, 8);
}

std::size_t serveSideBySide(std::size_t count, int threads, const FolderServing& serving)
{
    const std::unique_ptr<Slot[]> slots(new Slot[count]);
    for (std::size_t i = 0; i < count; ++i) {
        if (serving.hereOnly(i))
            slots[i].state = Later;
    }
    std::atomic<std::size_t> next = 0;
    std::mutex waiting;
    std::condition_variable served;
    std::atomic<bool> printerWaits = false;
    const auto work = [&] {
        stageNothingOnThisThread();
        for (;;) {
            if (stopping() || threadsOfRun.leave)
                return;
            const std::size_t i = next++;
            if (i >= count)
                return;
            Slot& slot = slots[i];
            if (slot.state == Pending) {
                keepSaidIn(&slot.said);
                const Served how = serving.beside(i);
                keepSaidIn(nullptr);
                slot.state = how == Served::Later ? Later : stopping() ? Cut : how == Served::Whole ? Whole : Failed;
            }
            if (printerWaits) {
                const std::lock_guard<std::mutex> hold(waiting);
                served.notify_one();
            }
        }
    };
    threadsOfRun.leave = false;
    whenLeaving(endThreadsBeforeLeaving);
    for (int t = 0; t < threads; ++t)
        threadsOfRun.running.emplace_back(work);

    std::size_t failed = 0;
    std::size_t printed = 0;
    bool cut = false; // a folder was cut short by the stop: no progress line after it
    // In order: each folder once a thread has served it, or, left to this one, served here in its turn.
    for (; printed < count && !stopping(); ++printed) {
        Slot& slot = slots[printed];
        unsigned char state = slot.state;
        while (state == Pending && !stopping()) {
            std::unique_lock<std::mutex> hold(waiting);
            printerWaits = true;
            served.wait_for(hold, std::chrono::milliseconds(20),
                            [&] { return slot.state != Pending || stopping(); });
            printerWaits = false;
            state = slot.state;
        }
        if (state == Pending || (state == Later && stopping()))
            break;
        if (state == Later) {
            failed += serving.here(printed) ? 0 : 1;
            cut = stopping();
        } else {
            printKept(slot.said);
            std::string().swap(slot.said);
            failed += state == Whole ? 0 : 1;
            cut = state == Cut;
        }
        if (cut) {
            ++printed;
            break;
        }
        serving.after(printed);
    }
    threadsOfRun.join();
    whenLeaving(nullptr);
    // Stopped: what the folders under way said, in order, each served whole before the stop with its progress line
    // as long as no folder before it was cut short.
    for (; printed < count; ++printed) {
        Slot& slot = slots[printed];
        const unsigned char state = slot.state;
        if (state == Pending)
            break;
        if (state == Later && slot.said.empty()) {
            // Left to this thread, and not served.
            cut = true;
            continue;
        }
        printKept(slot.said);
        if (state == Whole || state == Failed) {
            failed += state == Whole ? 0 : 1;
            if (!cut)
                serving.after(printed);
        } else {
            cut = true;
        }
    }
    return failed;
}

} // namespace safeop
