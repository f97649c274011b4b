#include "kit/CoopThread.h"

#include "kit/CoarseClock.h"
#include "kit/Exceptions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define KIT_HAVE_VALGRIND 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KIT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ASAN 1
#endif
#endif
#ifdef KIT_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#define KIT_SWAP_EH_STATE 1
#endif

namespace kit {

namespace {

// Thrown at a yield point of a worker that is being killed, caught at the bottom of its stack. Not derived from
// std::exception, so that handlers for ordinary errors let it pass.
struct ThreadUnwind
{
};

} // namespace

// The C++ runtime keeps the exceptions being handled, and the count of those in flight, per OS thread. Each
// worker has its own stack of catch blocks, so the two are saved and restored at every switch; otherwise a
// worker that yields inside a catch block would see another worker's exception in `throw;`. Outside the anonymous
// namespace: a worker's Fiber, a member of Thread, holds one.
struct EhState
{
    void* caughtExceptions = nullptr;
    unsigned int uncaughtExceptions = 0;
};

namespace {

EhState takeEhState(const EhState& next)
{
#ifdef KIT_SWAP_EH_STATE
    auto* globals = reinterpret_cast<EhState*>(abi::__cxa_get_globals());
    const EhState previous = *globals;
    *globals = next;
    return previous;
#else
    Q_UNUSED(next);
    return {};
#endif
}

std::int64_t preciseNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct Thread::Fiber
{
    ucontext_t context;
    ucontext_t* back = nullptr; // the context of whoever resumed the worker: where its yields go
    void* mapping = nullptr;
    std::size_t mappingSize = 0;
    void* stackBottom = nullptr;
    std::size_t stackSize = 0;
    EhState ehState;
    unsigned valgrindStackId = 0;
    bool valgrindRegistered = false;
#ifdef KIT_ASAN
    void* fakeStack = nullptr;
    const void* backBottom = nullptr;
    std::size_t backSize = 0;
#endif

    ~Fiber()
    {
#ifdef KIT_HAVE_VALGRIND
        if (valgrindRegistered)
            VALGRIND_STACK_DEREGISTER(valgrindStackId);
#endif
        if (mapping)
            munmap(mapping, mappingSize);
    }
};

// The scheduler's state and the switching itself. All of it lives on the GUI thread.
class ThreadScheduler
{
public:
    struct Ended
    {
        QPointer<Thread> thread;
        std::exception_ptr error;
    };

    static inline Thread* current = nullptr;
    static inline int chainLength = 0;          // workers on the call chain
    static inline std::vector<Thread*> threads; // scheduled workers, in the order they were started
    static inline std::vector<Ended> ended;     // ended workers whose end is not announced yet
    static inline QPointer<QTimer> timer;
    static inline std::int64_t sliceNs = 10'000'000;
    static inline std::int64_t lastPassNs = 0;
    static inline Thread* entering = nullptr; // the worker whose stack is about to be entered the first time

    static void schedule(Thread* t)
    {
        t->scheduled_ = true;
        threads.push_back(t);
    }

    static void unschedule(Thread* t)
    {
        if (!t->scheduled_)
            return;
        t->scheduled_ = false;
        threads.erase(std::remove(threads.begin(), threads.end(), t), threads.end());
    }

    static void throwIfKilled(Thread* t)
    {
        // While the stack unwinds (from the kill or another exception) a yield must not throw again.
        if (t->killRequested_ && std::uncaught_exceptions() == 0)
            throw ThreadUnwind{};
    }

    // Keeps the scheduler's timer in step: firing at once while a worker is ready or an end can be announced (no
    // worker on the call chain), at the earliest wake-up while workers only sleep, stopped otherwise. armOnly leaves a
    // running timer alone (used while a worker runs, so that a switch does not stop and restart the timer).
    static void reschedule(bool armOnly = false)
    {
        bool ready = chainLength == 0 && !ended.empty();
        std::int64_t wakeAt = 0;
        bool sleeping = false;
        for (Thread* t : threads) {
            if (t->active_)
                continue;
            if (t->state_ == Thread::Running) {
                ready = true;
                break;
            }
            if (t->state_ == Thread::Sleeping && (!sleeping || t->wakeAtNs_ < wakeAt)) {
                sleeping = true;
                wakeAt = t->wakeAtNs_;
            }
        }
        if (!ready && !sleeping) {
            if (timer && !armOnly)
                timer->stop();
            return;
        }
        if (!ensureTimer())
            return;
        if (ready) {
            if (!timer->isActive() || timer->remainingTime() > 0)
                timer->start(0);
            return;
        }
        const std::int64_t waitNs = wakeAt - preciseNowNs();
        const int ms = waitNs <= 0 ? 0 : int(std::min<std::int64_t>((waitNs + 999'999) / 1'000'000, 24 * 3600 * 1000));
        if (timer->isActive() && (armOnly || timer->remainingTime() <= ms))
            return;
        timer->start(ms);
    }

    static bool ensureTimer()
    {
        if (timer)
            return true;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            qWarning("kit::Thread: no application object, so no worker can be scheduled");
            return false;
        }
        // Single-shot, armed again as needed: a timer restarted inside its own timeout gets a new timer id, so it
        // can fire again in events that a worker processes (DoEvents) while the pass that resumed it still runs.
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.data(), &QTimer::timeout, app, [] { runPass(); });
        return true;
    }

    // One scheduling pass: each ready worker is resumed once, in the order they were started; a sleeper whose
    // time has come is ready. Workers on the call chain are skipped. Ends are announced only when no worker is
    // on the chain, so that finished() and the error report always run on the main stack.
    static void runPass()
    {
        std::vector<QPointer<Thread>> round(threads.begin(), threads.end());
        for (const QPointer<Thread>& entry : round) {
            Thread* t = entry.data();
            if (!t || !t->scheduled_ || t->active_)
                continue;
            if (t->state_ == Thread::Sleeping && t->wakeAtNs_ <= preciseNowNs())
                t->state_ = Thread::Running;
            if (t->state_ == Thread::Running)
                resume(t);
        }
        if (chainLength == 0)
            announceEnded();
        lastPassNs = coarseNowNs();
        reschedule();
    }

    static void announceEnded()
    {
        while (!ended.empty()) {
            Ended next = std::move(ended.front());
            ended.erase(ended.begin());
            if (next.error) {
                try {
                    reportUnhandledException(next.error, "thread");
                } catch (...) {
                }
            }
            if (Thread* t = next.thread.data())
                guarded("thread", [t] { emit t->finished(); });
        }
    }

    static bool createFiber(Thread* t)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t size = (std::max<std::size_t>(t->stackSize_, 64 * 1024) + page - 1) / page * page;
        void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED)
            return false;
        auto fiber = std::make_unique<Thread::Fiber>();
        fiber->mapping = mapping;
        fiber->mappingSize = size + page;
        // The lowest page stays inaccessible, so that an overflow faults instead of writing over other memory.
        if (mprotect(mapping, page, PROT_NONE) != 0)
            return false;
        fiber->stackBottom = static_cast<char*>(mapping) + page;
        fiber->stackSize = size;
#ifdef KIT_HAVE_VALGRIND
        fiber->valgrindStackId =
            VALGRIND_STACK_REGISTER(fiber->stackBottom, static_cast<char*>(fiber->stackBottom) + size);
        fiber->valgrindRegistered = true;
#endif
        if (getcontext(&fiber->context) != 0)
            return false;
        fiber->context.uc_stack.ss_sp = fiber->stackBottom;
        fiber->context.uc_stack.ss_size = size;
        fiber->context.uc_link = nullptr;
        makecontext(&fiber->context, &fiberEntry, 0);
        t->fiber_ = std::move(fiber);
        return true;
    }

    // Switches to t until it yields or ends; whoever calls this is where t's yields come back to.
    static void resume(Thread* t)
    {
        if (!t->fiber_) {
            if (!createFiber(t)) {
                unschedule(t);
                t->state_ = Thread::NotRunning;
                ended.push_back({t, std::make_exception_ptr(std::runtime_error("no memory for a thread stack"))});
                reschedule();
                return;
            }
            entering = t;
        }
        Thread::Fiber* fiber = t->fiber_.get();
        ucontext_t back;
        fiber->back = &back;
        t->active_ = true;
        ++chainLength;
        Thread* previous = current;
        current = t;
        ++t->resumeCount_;
        t->sliceStartNs_ = coarseNowNs();
        // Other workers may be resumed from inside t (DoEvents): keep the timer armed for them.
        reschedule(true);
        const EhState mine = takeEhState(fiber->ehState);
#ifdef KIT_ASAN
        void* fakeStack = nullptr;
        __sanitizer_start_switch_fiber(&fakeStack, fiber->stackBottom, fiber->stackSize);
#endif
        swapcontext(&back, &fiber->context);
#ifdef KIT_ASAN
        __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
        fiber->ehState = takeEhState(mine);
        current = previous;
        --chainLength;
        t->active_ = false;
        if (t->ended_) {
            // The stack is no longer in use: release it now.
            t->fiber_.reset();
            unschedule(t);
            ended.push_back({t, std::exchange(t->error_, nullptr)});
        }
        reschedule();
    }

    // On the worker's own stack: back to whoever resumed it, until it is resumed again.
    static void switchOut(Thread* t)
    {
        Thread::Fiber* fiber = t->fiber_.get();
#ifdef KIT_ASAN
        __sanitizer_start_switch_fiber(&fiber->fakeStack, fiber->backBottom, fiber->backSize);
#endif
        swapcontext(&fiber->context, fiber->back);
#ifdef KIT_ASAN
        __sanitizer_finish_switch_fiber(fiber->fakeStack, &fiber->backBottom, &fiber->backSize);
#endif
        throwIfKilled(t);
    }

    static void yieldInWorker(Thread* t)
    {
        if (t->killRequested_) {
            throwIfKilled(t);
            return;
        }
        if (t->state_ == Thread::Running && coarseNowNs() - t->sliceStartNs_ < sliceNs)
            return;
        switchOut(t);
    }

    static void fiberEntry()
    {
        Thread* t = entering;
        entering = nullptr;
        Thread::Fiber* fiber = t->fiber_.get();
#ifdef KIT_ASAN
        __sanitizer_finish_switch_fiber(nullptr, &fiber->backBottom, &fiber->backSize);
#endif
        try {
            throwIfKilled(t);
            t->Run();
        } catch (const ThreadUnwind&) {
        } catch (...) {
            t->error_ = std::current_exception();
        }
        t->ended_ = true;
        t->state_ = Thread::NotRunning;
#ifdef KIT_ASAN
        __sanitizer_start_switch_fiber(nullptr, fiber->backBottom, fiber->backSize);
#endif
        setcontext(fiber->back);
        std::abort();
    }
};

using S = ThreadScheduler;

Thread::Thread(QObject* parent) : QObject(parent) {}

Thread::Thread(std::function<void()> body, QObject* parent) : QObject(parent), body_(std::move(body)) {}

Thread::~Thread()
{
    if (active_)
        qFatal("kit::Thread destroyed while its worker is on the call chain");
    killAndWait();
    S::unschedule(this);
}

void Thread::Run()
{
    if (body_)
        body_();
}

void Thread::Start()
{
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "kit::Thread::Start", "workers belong to the GUI thread");
    if (scheduled_ || active_)
        return;
    killRequested_ = false;
    ended_ = false;
    error_ = nullptr;
    state_ = Running;
    S::schedule(this);
    S::reschedule();
}

void Thread::Kill()
{
    if (!scheduled_)
        return;
    if (!fiber_) {
        S::unschedule(this);
        state_ = NotRunning;
        S::ended.push_back({this, nullptr});
        S::reschedule();
        return;
    }
    killRequested_ = true;
    if (S::current == this) {
        S::throwIfKilled(this);
        return;
    }
    if (state_ == Sleeping || state_ == Suspended)
        state_ = Running;
    S::reschedule();
}

bool Thread::killAndWait()
{
    Kill();
    if (active_)
        return !scheduled_;
    while (fiber_)
        S::resume(this);
    return true;
}

void Thread::Sleep(int ms)
{
    if (S::current != this) {
        qWarning("kit::Thread::Sleep is for the thread itself; ignored");
        return;
    }
    if (killRequested_) {
        S::throwIfKilled(this);
        return;
    }
    if (ms > 0) {
        wakeAtNs_ = preciseNowNs() + std::int64_t(ms) * 1'000'000;
        state_ = Sleeping;
    }
    S::switchOut(this);
}

void Thread::Suspend()
{
    if (!scheduled_ || killRequested_) {
        if (S::current == this)
            S::throwIfKilled(this);
        return;
    }
    state_ = Suspended;
    if (S::current == this)
        S::switchOut(this);
    else
        S::reschedule();
}

void Thread::Resume()
{
    if (scheduled_ && (state_ == Suspended || state_ == Sleeping)) {
        state_ = Running;
        S::reschedule();
    }
}

Thread* Thread::current()
{
    return S::current;
}

void YieldToNextThread()
{
    if (Thread* t = S::current) {
        S::yieldInWorker(t);
        return;
    }
    if (coarseNowNs() - S::lastPassNs < S::sliceNs)
        return;
    S::runPass();
}

void DoEvents()
{
    Thread* t = S::current;
    if (t)
        S::throwIfKilled(t);
    {
        // The handlers are main-context code; the worker stays on the call chain, so it is not resumed again.
        struct RestoreCurrent
        {
            Thread* t;
            ~RestoreCurrent() { S::current = t; }
        } restore{t};
        S::current = nullptr;
        QCoreApplication::processEvents();
    }
    if (t)
        S::throwIfKilled(t);
}

bool inWorker()
{
    return S::current != nullptr;
}

void assertNotInWorker()
{
    if (S::current)
        throw ThreadAccessingUIException();
}

void setTimeSliceMs(int ms)
{
    S::sliceNs = std::int64_t(std::max(ms, 0)) * 1'000'000;
}

int timeSliceMs()
{
    return int(S::sliceNs / 1'000'000);
}

} // namespace kit
