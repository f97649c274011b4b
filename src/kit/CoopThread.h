#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace kit {

class ThreadScheduler;

// A cooperative worker thread. Every worker runs on the GUI thread, on a stack of its own, and gives up control
// only where it yields (YieldToNextThread, Sleep, Suspend). Between two yields nothing else runs, so workers and
// the interface share the user table, the settings and the progress fields without locks.
//
// Control flow: the scheduler (a timer of the event loop) resumes each ready worker once per pass; a yield goes
// back to whoever resumed the worker. That is usually the event loop, but it may be another worker that called
// DoEvents, or main-thread code that yielded; the chain of resumes always unwinds in order, and a worker on that
// chain is never resumed again until control has come back to it.
//
// All of it is for the GUI thread only: create, start and kill workers there. A worker processes events only
// through DoEvents (never QCoreApplication::processEvents or a nested event loop of its own), so that it never
// switches away in the middle of the event loop's dispatch. Yields in destructors or noexcept code of a worker
// that may be killed would throw there: keep yield points out of them.
class Thread : public QObject
{
    Q_OBJECT

public:
    // The values are the framework's: code that waits for a worker compares the state with NotRunning (4).
    // Waiting belongs to threads blocked on a lock; there are no locks here, so it is never reported.
    enum State { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };
    Q_ENUM(State)

    explicit Thread(QObject* parent = nullptr);
    explicit Thread(std::function<void()> body, QObject* parent = nullptr);
    // A worker that is still alive is killed and its stack unwound before the object goes. A subclass whose Run
    // uses its own members must call killAndWait() in its own destructor, while those members still exist.
    ~Thread() override;

    // Schedules the worker: Run begins on a later pass of the event loop, never inside Start. Starting a worker
    // that is alive does nothing; a worker that has ended may be started again.
    void Start();
    // Ends the worker: one that has not begun ends at once; one that has begun ends at its next yield, where its
    // stack is unwound (destructors run, the code after the yield does not). Called by the worker itself, the
    // unwinding starts at once. A sleeping or suspended worker is woken to unwind.
    void Kill();
    // Kill, and from outside the worker also run it until its stack has unwound. Returns whether the worker is
    // no longer alive (false only when it is on the call chain, waiting for code it resumed).
    bool killAndWait();
    // Only from inside the worker: gives up control until ms milliseconds have passed (at least one switch).
    void Sleep(int ms);
    // From inside the worker: gives up control until Resume. From outside: the worker is not resumed until
    // Resume (if it is on the call chain it carries on to its next yield and stops there).
    void Suspend();
    // Makes a suspended or sleeping worker ready again.
    void Resume();

    State state() const { return state_; }

    // How many times control has been switched to this worker since it was created.
    std::uint64_t resumeCount() const { return resumeCount_; }

    // The worker whose code runs now, nullptr on the main context (which includes the handlers of events that a
    // worker processes through DoEvents).
    static Thread* current();

signals:
    // Emitted on the main context once the worker has ended: Run returned, threw or was killed. Not emitted by
    // the destructor.
    void finished();

protected:
    // The worker's body; the default runs the function given to the constructor.
    virtual void Run();

private:
    friend class ThreadScheduler;
    struct Fiber;

    std::function<void()> body_;
    std::unique_ptr<Fiber> fiber_; // the stack and saved context; present from the first resume to the end
    // The worker's stack: 8 MiB of address space, whose pages are taken as they are used.
    std::size_t stackSize_ = std::size_t(8) << 20;
    std::uint64_t resumeCount_ = 0;
    std::int64_t sliceStartNs_ = 0;
    std::int64_t wakeAtNs_ = 0;
    State state_ = NotRunning;
    bool scheduled_ = false; // started and not yet ended
    bool active_ = false;    // on the call chain: running now, or waiting for code it resumed
    bool ended_ = false;     // the body has returned; the stack is about to be released
    bool killRequested_ = false;
    std::exception_ptr error_; // what escaped Run, reported on the main context
};

// Creates a worker of type T, keeps it in last (in place of the one started before) and starts it. A worker of an
// earlier start that is still alive keeps running and deletes itself once it has ended.
template <typename T> T* startKeptWorker(std::unique_ptr<T>& last)
{
    if (last && last->state() != Thread::NotRunning) {
        T* old = last.release();
        QObject::connect(old, &Thread::finished, old, &QObject::deleteLater);
    }
    last = std::make_unique<T>();
    last->Start();
    return last.get();
}

// A yield point. In a worker it returns at once until the worker's time slice (about 10 ms since it was resumed)
// is used up, or when a stop is due, and then switches back to whoever resumed the worker. On the main context it
// runs one scheduling pass (each ready worker resumed once), at most once per time slice, so main-thread loops
// that yield once per row stay fast and still keep the workers going.
void YieldToNextThread();

// Processes pending events. From a worker too: the handlers run as main-context code (Thread::current() is
// nullptr there) and may resume other workers; the calling worker is on the call chain meanwhile. In a worker it
// is also a point where a Kill takes effect.
void DoEvents();

bool inWorker();

// Throws ThreadAccessingUIException when called from a worker; windows call it when they are created.
void assertNotInWorker();

// The time slice of workers and of main-context yields; 0 switches at every yield.
void setTimeSliceMs(int ms);
int timeSliceMs();

} // namespace kit
