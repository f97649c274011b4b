// Cost of the cooperative threads' yield points: the fast path (no switch due), a worker's round trip through a
// main-context yield, and a round trip through the event loop's scheduler.

#include "kit/CoopThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

void line(const char* what, qint64 ns, qint64 count)
{
    std::printf("%-48s %10.1f ns  (%lld in %.1f ms)\n", what, double(ns) / double(count), static_cast<long long>(count),
                double(ns) / 1e6);
}

// A worker that yields in a tight loop with the default slice: almost every yield takes the fast path.
void fastPath(QCoreApplication& app)
{
    constexpr qint64 yields = 50'000'000;
    qint64 ns = 0;
    kit::Thread worker([&] {
        QElapsedTimer clock;
        clock.start();
        for (qint64 i = 0; i < yields; ++i)
            kit::YieldToNextThread();
        ns = clock.nsecsElapsed();
    });
    QObject::connect(&worker, &kit::Thread::finished, &app, &QCoreApplication::quit);
    worker.Start();
    app.exec();
    line("yield, fast path (worker, 10 ms slice)", ns, yields);
    std::printf("%-48s %10llu\n", "  switches during that loop", static_cast<unsigned long long>(worker.resumeCount()));
}

// Main context yields with a slice of 0: each runs one pass, which resumes the worker, which yields straight back.
void directSwitch()
{
    constexpr qint64 rounds = 500'000;
    kit::setTimeSliceMs(0);
    bool stop = false;
    kit::Thread worker([&] {
        while (!stop)
            kit::YieldToNextThread();
    });
    worker.Start();
    kit::YieldToNextThread(); // the first resume creates the stack
    QElapsedTimer clock;
    clock.start();
    for (qint64 i = 0; i < rounds; ++i)
        kit::YieldToNextThread();
    const qint64 ns = clock.nsecsElapsed();
    stop = true;
    kit::YieldToNextThread();
    kit::setTimeSliceMs(10);
    line("resume + yield back (main-context pass)", ns, rounds);
}

// A worker that switches at every yield, driven by the scheduler's timer through the event loop.
void eventLoopSwitch(QCoreApplication& app)
{
    constexpr qint64 rounds = 200'000;
    kit::setTimeSliceMs(0);
    qint64 ns = 0;
    kit::Thread worker([&] {
        QElapsedTimer clock;
        clock.start();
        for (qint64 i = 0; i < rounds; ++i)
            kit::YieldToNextThread();
        ns = clock.nsecsElapsed();
    });
    QObject::connect(&worker, &kit::Thread::finished, &app, &QCoreApplication::quit);
    worker.Start();
    app.exec();
    kit::setTimeSliceMs(10);
    line("switch through the event loop (scheduler timer)", ns, rounds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fastPath(app);
    directSwitch();
    eventLoopSwitch(app);
    return 0;
}
