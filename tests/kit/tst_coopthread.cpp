/*
 * Exercises cooperative workers that take turns with the Qt event loop: control changes hands at
 * yields, sleeps, suspends, DoEvents and kills, so the tests share plain locals between worker
 * bodies, timer handlers and the test function without locks. A typical test wraps a lambda in a
 * Thread, starts it and spins the event loop with the QTRY macros, because a started worker gets
 * its first turn on a later pass. Results come back through captured locals, state(),
 * resumeCount() and the finished signal. The captured locals have to outlive the worker, so a test
 * waits for the end of its workers or destroys them before it returns. Small scope guards put back
 * the process-wide time slice and exception handler even when a check leaves the test early.
 */
#include "kit/CoopThread.h"

#include "kit/Exceptions.h"
#include "TestData.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

using kit::Thread;

namespace {

// Sets a flag when it leaves scope: proves that a killed worker's stack was unwound.
struct ScopeFlag
{
    // Points to a local of the test declared ahead of the Thread, so it is still valid if the
    // Thread's destructor is what unwinds the lambda holding this guard.
    bool* flag;
    ~ScopeFlag() { *flag = true; }
};

// Sets the time slice for one test and puts the default back.
struct SliceScope
{
    // The member initializer runs before the constructor body, so this holds the slice from before
    // setTimeSliceMs(ms). Read any later, it would hold the test's own value and the destructor
    // would restore nothing.
    int saved = kit::timeSliceMs();
    explicit SliceScope(int ms) { kit::setTimeSliceMs(ms); }
    ~SliceScope() { kit::setTimeSliceMs(saved); }
};

// Collects what reaches the unhandled-exception route during one test.
struct ReportScope
{
    // Descriptions in order of arrival. A list still empty after a kill shows that the unwinding
    // of a kill is not reported as an error.
    QStringList reports;
    // Stays true once one report has arrived inside a worker; later reports from the main context
    // do not clear it.
    bool reportedInWorker = false;
    ReportScope()
    {
        // The handler captures this, so the object has to outlive the workers that may report to
        // it. The tests declare it before their Threads, which are therefore destroyed first.
        kit::setUnhandledExceptionHandler([this](std::exception_ptr error) {
            reports << kit::describeException(error);
            reportedInWorker = reportedInWorker || kit::inWorker();
            return true;
        });
    }
    // The empty function takes the lambda, and the pointer to this object inside it, out of the
    // route before the object is gone.
    ~ReportScope() { kit::setUnhandledExceptionHandler({}); }
};

// Recursion with a large frame per level, to use a few MiB of a worker's stack.
int deepRecursion(int depth)
{
    // Volatile forces the writes to happen, so the array really takes its 32 KiB at each level. A
    // call with depth 120 makes 121 frames, about 3.8 MiB in total.
    volatile char frame[32 * 1024];
    frame[0] = char(depth);
    frame[sizeof(frame) - 1] = char(depth);
    // The addition after the recursive call needs this level's frame to be still alive, so the
    // recursion cannot be turned into a loop that reuses one frame. For depth 120 the sum is 0 + 1
    // + ... + 120 = 7260; depths above 127 would no longer fit a signed char.
    return depth == 0 ? frame[0] : deepRecursion(depth - 1) + frame[sizeof(frame) - 1];
}

// The place at which the kill reaches the worker. Both the worker body and the test switch on it:
// the body goes to that place, and the test does the killing except for Itself and InDoEvents,
// where the worker arranges it.
enum class KillPoint { BeforeStart, Sleeping, Yielding, Suspended, Itself, InDoEvents, SwallowedOnce };

} // namespace

// Lets a QVariant hold the enum, as the data table and QFETCH need. The macro specializes a Qt
// template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(KillPoint)

class TestCoopThread : public QObject
{
    Q_OBJECT

private slots:
    // Start() marks the worker as Running but leaves the body for a later pass, so runs is still 0
    // right after it. The second Start() from outside and the one from within the body find the
    // worker alive, so three calls give one run and one finished signal.
    void startBeginsOnALaterPass()
    {
        int runs = 0;
        Thread t([&] {
            ++runs;
            Thread::current()->Start(); // alive: does nothing
        });
        // Connected before the first Start(), so that no signal is missed; the same spy then
        // counts on to 2 for the second run.
        QSignalSpy finished(&t, &Thread::finished);
        QCOMPARE(t.state(), Thread::NotRunning);
        t.Start();
        QCOMPARE(t.state(), Thread::Running);
        QCOMPARE(runs, 0);
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kTestWaitMs);
        QCOMPARE(runs, 1);
        QCOMPARE(t.state(), Thread::NotRunning);

        t.Start(); // an ended worker runs again
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kTestWaitMs);
        QCOMPARE(runs, 2);
    }

    // Two workers and the event loop share a counter without locks. Every read is followed by its write with no
    // yield between, so no update may be lost however often control changes hands.
    void sharedCounterNeedsNoLock()
    {
        // A slice of 0 makes a yield hand over at once. With a longer one many yields would return
        // straight away, and the alternation and resume counts below would not be reached.
        SliceScope slice(0);
        constexpr int iterations = 3000;
        int counter = 0;
        quint64 epoch = 0; // bumped by everyone who gets control
        int interrupted = 0;
        int alternations = 0;
        // Matches neither id 1 nor id 2, so the very first turn counts as an alternation.
        int lastId = -1;
        int mainTicks = 0;

        QTimer mainSide;
        connect(&mainSide, &QTimer::timeout, this, [&] {
            ++epoch;
            ++mainTicks;
        });
        // A timer with interval 0 fires whenever the event loop has no other events left, which
        // makes the main context a third party that bumps epoch between the workers.
        mainSide.start(0);

        auto body = [&](int id) {
            for (int i = 0; i < iterations; ++i) {
                // Taking control and remembering the new epoch are one step; if nobody else runs
                // until the check below, epoch still has this value.
                const quint64 seen = ++epoch;
                if (lastId != id)
                    ++alternations;
                lastId = id;
                // Read and write are kept apart on purpose. If another worker ran between them,
                // its increment would be overwritten and the final total would fall short of 6000.
                const int read = counter;
                (void)kit::inWorker(); // framework calls that are no yield points
                (void)Thread::current()->state();
                counter = read + 1;
                // Whoever takes control raises epoch, so a difference here means that control
                // changed hands somewhere other than at the yield.
                if (epoch != seen)
                    ++interrupted;
                kit::YieldToNextThread();
            }
        };
        Thread a([&] { body(1); });
        Thread b([&] { body(2); });
        a.Start();
        b.Start();
        // Both bodies refer to locals of this function, so the checks wait until both workers have
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == Thread::NotRunning && b.state() == Thread::NotRunning, kTestWaitMs);

        QCOMPARE(counter, 2 * iterations);
        QCOMPARE(interrupted, 0);
        // Strict turn taking gives close to 6000 alternations, while two workers run one after the
        // other would give 2. The bound of 3000 leaves room for some uneven passes.
        QVERIFY2(alternations > iterations, qPrintable(QString::number(alternations)));
        QVERIFY(a.resumeCount() >= quint64(iterations));
        QVERIFY(b.resumeCount() >= quint64(iterations));
        QVERIFY(mainTicks > 0);
    }

    void yieldLetsTheEventLoopRun()
    {
        bool fired = false;
        // The timer needs the event loop. If a yield kept control in the worker, fired would stay
        // false and the loop below would not end.
        QTimer::singleShot(30, this, [&] { fired = true; });
        quint64 yields = 0;
        Thread t([&] {
            while (!fired) {
                kit::YieldToNextThread();
                // Counted after the yield has returned, so a value above 0 shows that control also
                // came back to the worker.
                ++yields;
            }
        });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::NotRunning, kTestWaitMs);
        QVERIFY(fired);
        QVERIFY(yields > 0);
    }

    // A yield on the main context runs one pass: each ready worker is resumed once, in turn.
    void mainContextYieldRunsOnePass()
    {
        // The exact counts below need a switch at each yield, hence a slice of 0.
        SliceScope slice(0);
        bool stop = false;
        auto loop = [&] {
            while (!stop)
                kit::YieldToNextThread();
        };
        Thread a(loop);
        Thread b(loop);
        a.Start();
        b.Start();
        // The test function is the main context, so each call runs one pass and resumes both
        // workers once: 100 calls, 100 resumes apiece. No wait on the event loop may come between
        // Start() and the two comparisons, as further passes would raise the counts.
        for (int i = 0; i < 100; ++i)
            kit::YieldToNextThread();
        QCOMPARE(a.resumeCount(), quint64(100));
        QCOMPARE(b.resumeCount(), quint64(100));
        // Set once the counts have been read; the wait below then gives both loops the turns they
        // need to see it and end.
        stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == Thread::NotRunning && b.state() == Thread::NotRunning, kTestWaitMs);
    }

    // Workers nested through DoEvents: A processes events, which resume B; B processes events, which resume C.
    // Each yield of C comes back to B's DoEvents; neither A nor B is resumed again while it is on the chain, and
    // the ends are announced on the main context once the chain is empty.
    void doEventsNestsWorkers()
    {
        SliceScope slice(0);
        QStringList log;
        bool bDone = false;
        bool cDone = false;
        int cSteps = 0;
        // Workers count what they find wrong instead of checking it in place: a failed QTest macro
        // returns from the enclosing function, which here would be just the lambda.
        int wrongCurrent = 0;
        // Declared before the bodies are built, because the body of C reads b and the body of B
        // uses c.
        std::unique_ptr<Thread> b;
        std::unique_ptr<Thread> c;

        c = std::make_unique<Thread>([&] {
            for (int i = 0; i < 50; ++i) {
                // C runs on top of B's DoEvents, so the current worker has to be C while B,
                // waiting beneath it, still counts as Running.
                if (Thread::current() != c.get() || b->state() != Thread::Running)
                    ++wrongCurrent;
                ++cSteps;
                kit::YieldToNextThread();
            }
            cDone = true;
            log << QStringLiteral("C done");
        });
        b = std::make_unique<Thread>([&] {
            c->Start();
            // The guard bounds the wait, so that a broken DoEvents shows up as a failed comparison
            // rather than a hang.
            for (int guard = 0; !cDone && guard < 10'000'000; ++guard)
                kit::DoEvents();
            // After the nested turns of C, the current worker has to be B again.
            if (Thread::current() != b.get())
                ++wrongCurrent;
            log << QStringLiteral("B back");
            bDone = true;
        });
        Thread a([&] {
            b->Start();
            for (int guard = 0; !bDone && guard < 10'000'000; ++guard)
                kit::DoEvents();
            log << QStringLiteral("A back");
        });
        for (Thread* t : {&a, b.get(), c.get()}) {
            // The pointer t is captured by value, because the loop variable is gone by the time
            // the signal arrives; the other captures are locals of the test.
            connect(t, &Thread::finished, this, [&log, &wrongCurrent, t, &a, &b] {
                if (kit::inWorker())
                    ++wrongCurrent;
                log << QStringLiteral("finished %1").arg(t == &a ? 'A' : t == b.get() ? 'B' : 'C');
            });
        }
        a.Start();
        // Six entries: the closing line of each body and the finished signal of each worker.
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 6, kTestWaitMs);

        // The chain ends from the inside out: C sets cDone, which ends B's loop, which sets bDone
        // and ends A's. The signals keep that order, but come after "A back" because they wait
        // until no worker is left on the chain.
        QCOMPARE(log, QStringList({"C done", "B back", "A back", "finished C", "finished B", "finished A"}));
        QCOMPARE(wrongCurrent, 0);
        QCOMPARE(cSteps, 50);
        // A and B wait in place inside DoEvents and do not yield, so the first resume of each
        // covers its whole run.
        QCOMPARE(a.resumeCount(), quint64(1));
        QCOMPARE(b->resumeCount(), quint64(1));
        QVERIFY(c->resumeCount() >= 50);
    }

    // B is ready before A is resumed; A then waits in DoEvents alone, without yielding: B must run from there.
    void doEventsResumesAReadyWorker()
    {
        SliceScope slice(0);
        int bSteps = 0;
        bool aSawB = false;
        // A does not yield, so the 20 steps of B have to happen inside A's DoEvents; the single
        // resume of A checked at the end confirms it.
        Thread a([&] {
            for (int guard = 0; bSteps < 20 && guard < 2'000'000; ++guard)
                kit::DoEvents();
            aSawB = bSteps == 20;
        });
        Thread b([&] {
            for (int i = 0; i < 20; ++i) {
                ++bSteps;
                kit::YieldToNextThread();
            }
        });
        // A is started first so that it gets its turn first and finds B ready but not yet run.
        a.Start();
        b.Start();
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == Thread::NotRunning && b.state() == Thread::NotRunning, kTestWaitMs);
        QVERIFY(aSawB);
        QCOMPARE(a.resumeCount(), quint64(1));
    }

    void killEndsCleanly_data()
    {
        QTest::addColumn<KillPoint>("point");
        QTest::newRow("before start") << KillPoint::BeforeStart;
        QTest::newRow("while sleeping") << KillPoint::Sleeping;
        QTest::newRow("while yielding") << KillPoint::Yielding;
        QTest::newRow("while suspended") << KillPoint::Suspended;
        QTest::newRow("by itself") << KillPoint::Itself;
        QTest::newRow("from an event handled in its DoEvents") << KillPoint::InDoEvents;
        QTest::newRow("first unwind swallowed") << KillPoint::SwallowedOnce;
    }

    // Whatever the row, a killed worker has to end the same way: one finished signal, state
    // NotRunning, its stack unwound if it had begun, no code run beyond the kill point and nothing
    // reported as an unhandled exception.
    void killEndsCleanly()
    {
        QFETCH(KillPoint, point);
        ReportScope reports;
        bool begun = false;
        bool unwound = false;
        bool pastKill = false;
        bool swallowed = false;
        Thread worker([&] {
            // Built before begun is set, so unwinding from any point below runs its destructor. A
            // worker killed before its first turn does not get here, which is why unwound is later
            // compared with begun.
            ScopeFlag flag{&unwound};
            Thread* self = Thread::current();
            begun = true;
            switch (point) {
            case KillPoint::BeforeStart:
                break;
            case KillPoint::Sleeping:
                // In milliseconds this is more than 16 minutes, so in practice the kill is what
                // ends the sleep.
                self->Sleep(1'000'000);
                break;
            case KillPoint::Yielding:
                for (;;)
                    kit::YieldToNextThread();
            case KillPoint::Suspended:
                self->Suspend();
                break;
            case KillPoint::Itself:
                self->Kill();
                break;
            case KillPoint::InDoEvents:
                // The handler runs from the worker's own DoEvents as main-context code, so the
                // kill arrives while the worker is waiting beneath it. The endless loop that
                // follows can be left by unwinding alone.
                QTimer::singleShot(10, self, [self] { self->Kill(); });
                for (;;)
                    kit::DoEvents();
            case KillPoint::SwallowedOnce:
                try {
                    self->Sleep(1'000'000);
                } catch (...) {
                    // A kill unwinds as an exception, and this handler swallows it. The kill has
                    // to stay pending and strike again at the yield below, otherwise pastKill
                    // would become true.
                    swallowed = true;
                }
                kit::YieldToNextThread();
                break;
            }
            pastKill = true;
        });
        QSignalSpy finished(&worker, &Thread::finished);
        worker.Start();
        switch (point) {
        case KillPoint::BeforeStart:
            // Killed between Start() and the first pass: the worker is NotRunning at once and its
            // body does not run, yet the finished signal is still expected.
            worker.Kill();
            QCOMPARE(worker.state(), Thread::NotRunning);
            break;
        case KillPoint::Sleeping:
        case KillPoint::SwallowedOnce:
            // Waits until the worker has reached its sleep; a kill sent too early would repeat the
            // "before start" case.
            QTRY_COMPARE_WITH_TIMEOUT(worker.state(), Thread::Sleeping, kTestWaitMs);
            worker.Kill();
            break;
        case KillPoint::Yielding:
            // More than two resumes show that the worker is already going round its yield loop.
            QTRY_VERIFY_WITH_TIMEOUT(worker.resumeCount() > 2, kTestWaitMs);
            worker.Kill();
            break;
        case KillPoint::Suspended:
            QTRY_COMPARE_WITH_TIMEOUT(worker.state(), Thread::Suspended, kTestWaitMs);
            worker.Kill();
            break;
        case KillPoint::Itself:
        case KillPoint::InDoEvents:
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kTestWaitMs);
        QCOMPARE(worker.state(), Thread::NotRunning);
        QCOMPARE(begun, point != KillPoint::BeforeStart);
        QCOMPARE(unwound, begun);
        QVERIFY(!pastKill);
        QCOMPARE(swallowed, point == KillPoint::SwallowedOnce);
        QCOMPARE(reports.reports, QStringList());
        // Gives the event loop time to deliver a second finished signal, should a kill cause one.
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
    }

    void destructorUnwindsALiveWorker_data()
    {
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("deleted on the main context") << false;
        QTest::newRow("deleted by another worker") << true;
    }

    // Destroying a sleeping worker has to run the destructors on its stack before the Thread's own
    // destructor returns, whether the deletion happens on the main context or inside another
    // worker.
    void destructorUnwindsALiveWorker()
    {
        QFETCH(bool, fromWorker);
        bool unwound = false;
        bool pastSleep = false;
        auto victim = std::make_unique<Thread>([&] {
            ScopeFlag flag{&unwound};
            Thread::current()->Sleep(1'000'000);
            pastSleep = true;
        });
        victim->Start();
        QTRY_COMPARE_WITH_TIMEOUT(victim->state(), Thread::Sleeping, kTestWaitMs);
        if (!fromWorker) {
            // The flag is checked with no turn of the event loop in between, so the destructor
            // itself has to complete the unwinding.
            victim.reset();
            QVERIFY(unwound);
        } else {
            // Taken inside the killer right after reset(). A look at unwound once the killer has
            // ended would also pass if the unwinding came late.
            bool unwoundBeforeResetReturned = false;
            Thread killer([&] {
                victim.reset();
                unwoundBeforeResetReturned = unwound;
            });
            killer.Start();
            QTRY_COMPARE_WITH_TIMEOUT(killer.state(), Thread::NotRunning, kTestWaitMs);
            QVERIFY(unwoundBeforeResetReturned);
        }
        QVERIFY(!pastSleep);
        QTest::qWait(10); // the scheduler copes with the vanished worker
    }

    void deleteLaterFromFinished()
    {
        auto* t = new Thread([] { kit::YieldToNextThread(); });
        // The deletion is deferred to the event loop, so the sender is not destroyed while it is
        // still emitting. The QPointer turns null once the object is really gone.
        connect(t, &Thread::finished, t, &QObject::deleteLater);
        QPointer<Thread> watch(t);
        t->Start();
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), kTestWaitMs);
    }

    void exceptionEndsOnlyThatWorker()
    {
        SliceScope slice(0);
        ReportScope reports;
        int goodSteps = 0;
        // The value -1 means "not seen yet", so that just the first sighting of the ended worker
        // is recorded.
        int goodStepsWhenBadEnded = -1;
        Thread bad([&] {
            // The two yields let the other worker get going before the exception leaves this body.
            kit::YieldToNextThread();
            kit::YieldToNextThread();
            throw std::runtime_error("boom in the worker");
        });
        Thread good([&] {
            for (int i = 0; i < 200; ++i) {
                // If the two take strict turns, bad ends on its third turn and good notices at the
                // start of its own third turn, with 2 steps done.
                if (goodStepsWhenBadEnded < 0 && bad.state() == Thread::NotRunning)
                    goodStepsWhenBadEnded = goodSteps;
                ++goodSteps;
                kit::YieldToNextThread();
            }
        });
        QSignalSpy badFinished(&bad, &Thread::finished);
        QSignalSpy goodFinished(&good, &Thread::finished);
        bad.Start();
        good.Start();
        QTRY_VERIFY_WITH_TIMEOUT(badFinished.count() == 1 && goodFinished.count() == 1, kTestWaitMs);
        QCOMPARE(goodSteps, 200);
        // A value strictly between 0 and 200 shows that bad ended in the middle of good's run and
        // that good went on afterwards.
        QVERIFY(goodStepsWhenBadEnded > 0 && goodStepsWhenBadEnded < 200);
        QCOMPARE(reports.reports.size(), 1);
        QVERIFY2(reports.reports.first().contains("boom in the worker"), qPrintable(reports.reports.first()));
        QVERIFY(!reports.reportedInWorker);
    }

    // Each worker has its own exceptions in flight: a `throw;` after a yield inside a catch block rethrows the
    // worker's own exception, not the one another worker caught meanwhile.
    void exceptionStateIsPerWorker()
    {
        SliceScope slice(0);
        QString aSaw, bSaw;
        // Starts at -1 so that a worker B that did not reach the reading cannot pass the
        // comparison with 0.
        int bUncaughtWhileAUnwinds = -1;
        auto body = [](const char* mine, QString* saw) {
            try {
                throw std::runtime_error(mine);
            } catch (...) {
                // Two yields inside the handler give the other worker time to throw and catch its
                // own exception before the rethrow below looks up the current one.
                kit::YieldToNextThread();
                kit::YieldToNextThread();
                try {
                    throw;
                } catch (const std::runtime_error& e) {
                    *saw = QString::fromLatin1(e.what());
                }
            }
        };
        // A destructor that yields while an exception propagates: the other worker must not see it in flight.
        struct YieldingDestructor
        {
            // Runs while the logic_error unwinds A's stack, so control is handed over with
            // std::uncaught_exceptions() at 1 in A.
            ~YieldingDestructor() { kit::YieldToNextThread(); }
        };
        Thread a([&] {
            body("from A", &aSaw);
            try {
                YieldingDestructor yielding;
                throw std::logic_error("in flight");
            } catch (const std::logic_error&) {
            }
        });
        Thread b([&] {
            body("from B", &bSaw);
            // With strict turns B gets here while A sits in the yield of its destructor. B has
            // nothing in flight, so it has to read 0 and not A's 1.
            bUncaughtWhileAUnwinds = std::uncaught_exceptions();
            kit::YieldToNextThread();
        });
        a.Start();
        b.Start();
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == Thread::NotRunning && b.state() == Thread::NotRunning, kTestWaitMs);
        QCOMPARE(aSaw, QStringLiteral("from A"));
        QCOMPARE(bSaw, QStringLiteral("from B"));
        QCOMPARE(bUncaughtWhileAUnwinds, 0);
    }

    void sleepGivesUpControl()
    {
        QElapsedTimer clock;
        qint64 slept = -1;
        int mainTicks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++mainTicks; });
        ticker.start(5);
        Thread t([&] {
            // Started inside the worker, so the time between Start() and the first turn is not
            // counted as sleep.
            clock.start();
            Thread::current()->Sleep(60);
            slept = clock.elapsed();
        });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::Sleeping, kTestWaitMs);
        // Read while the worker is asleep, so later ticks show the event loop running during the
        // sleep; at 5 ms a tick, about 12 fit into 60 ms.
        const int ticksAtSleep = mainTicks;
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::NotRunning, kTestWaitMs);
        QVERIFY2(slept >= 60, qPrintable(QString::number(slept)));
        QVERIFY(mainTicks > ticksAtSleep);
    }

    void resumeWakesASleeper()
    {
        bool woke = false;
        Thread t([&] {
            // Far longer than the test runs, so it takes Resume() to wake the worker; woke then
            // shows that Sleep returned normally instead of unwinding.
            Thread::current()->Sleep(1'000'000);
            woke = true;
        });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::Sleeping, kTestWaitMs);
        t.Resume();
        QTRY_VERIFY_WITH_TIMEOUT(woke, kTestWaitMs);
    }

    void sleepFromOutsideIsIgnored()
    {
        Thread t([] {});
        // The expected warning is kept out of the log, and the test fails if it does not appear.
        QTest::ignoreMessage(QtWarningMsg, "kit::Thread::Sleep is for the thread itself; ignored");
        t.Sleep(1'000'000);
        QCOMPARE(t.state(), Thread::NotRunning);
    }

    void suspendAndResume()
    {
        SliceScope slice(0);
        int steps = 0;
        bool stop = false;
        Thread t([&] {
            while (!stop) {
                // The count stands at 10 when the worker suspends itself and can pass 10 only
                // after a Resume(), which the 30 ms wait below confirms.
                if (++steps == 10)
                    Thread::current()->Suspend();
                kit::YieldToNextThread();
            }
        });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::Suspended, kTestWaitMs);
        QCOMPARE(steps, 10);
        QTest::qWait(30);
        QCOMPARE(steps, 10);

        t.Resume();
        QTRY_VERIFY_WITH_TIMEOUT(steps > 20, kTestWaitMs);

        t.Suspend(); // from outside
        QCOMPARE(t.state(), Thread::Suspended);
        // Read on the main context after Suspend(), when the worker gets no more turns, so the
        // value cannot move between reading and comparing.
        const int frozen = steps;
        QTest::qWait(30);
        QCOMPARE(steps, frozen);

        t.Resume();
        QTRY_VERIFY_WITH_TIMEOUT(steps > frozen + 10, kTestWaitMs);
        stop = true;
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::NotRunning, kTestWaitMs);
    }

    void currentInsideAndOutside()
    {
        QCOMPARE(Thread::current(), nullptr);
        QVERIFY(!kit::inWorker());
        // Throws ThreadAccessingUIException inside a worker; on the main context it has to return
        // normally.
        kit::assertNotInWorker();

        Thread* inside = nullptr;
        bool inWorkerInside = false;
        bool uiRefused = false;
        bool handlerRan = false;
        bool handlerOnMainContext = false;
        bool handlerMayCreateWindows = false;
        Thread* afterDoEvents = nullptr;
        Thread t([&] {
            inside = Thread::current();
            inWorkerInside = kit::inWorker();
            try {
                kit::assertNotInWorker();
            } catch (const kit::ThreadAccessingUIException&) {
                uiRefused = true;
            }
            // Events handled from a worker's DoEvents are main-context code.
            QTimer::singleShot(0, Thread::current(), [&] {
                handlerOnMainContext = Thread::current() == nullptr && !kit::inWorker();
                kit::assertNotInWorker();
                handlerMayCreateWindows = true;
                handlerRan = true;
            });
            for (int guard = 0; !handlerRan && guard < 10'000'000; ++guard)
                kit::DoEvents();
            // The handler ran with no current worker, so this checks that the identity is put back
            // when DoEvents returns.
            afterDoEvents = Thread::current();
        });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::NotRunning, kTestWaitMs);
        QCOMPARE(inside, &t);
        QVERIFY(inWorkerInside);
        QVERIFY(uiRefused);
        QVERIFY(handlerRan);
        QVERIFY(handlerOnMainContext);
        QVERIFY(handlerMayCreateWindows);
        QCOMPARE(afterDoEvents, &t);
        QCOMPARE(Thread::current(), nullptr);
    }

    // With the default slice, a tight loop of yields switches only every few milliseconds. No timing is
    // asserted: a million yields switching each time would give a million resumes.
    void timeSliceKeepsTightLoopsFast()
    {
        SliceScope slice(10);
        Thread t([] {
            for (int i = 0; i < 1'000'000; ++i)
                kit::YieldToNextThread();
        });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::NotRunning, kTestWaitMs);
        // With a 10 ms slice a yield returns straight away until the slice is used up, so the
        // number of resumes follows the running time and not the number of yields.
        QVERIFY2(t.resumeCount() < 10'000, qPrintable(QString::number(t.resumeCount())));
        QVERIFY(t.resumeCount() >= 1);

        bool stop = false;
        // The second half puts the tight loop on the main context: a million yields there must not
        // run a pass each, which the worker's resume count would show.
        Thread spinning([&] {
            while (!stop)
                kit::YieldToNextThread();
        });
        spinning.Start();
        QTRY_VERIFY_WITH_TIMEOUT(spinning.resumeCount() > 0, kTestWaitMs);
        const quint64 before = spinning.resumeCount();
        for (int i = 0; i < 1'000'000; ++i)
            kit::YieldToNextThread();
        QVERIFY2(spinning.resumeCount() - before < 10'000, qPrintable(QString::number(spinning.resumeCount())));
        stop = true;
        QTRY_COMPARE_WITH_TIMEOUT(spinning.state(), Thread::NotRunning, kTestWaitMs);
    }

    // Event handling and painting can run on a worker's stack: a few MiB must fit.
    void workerStackIsLarge()
    {
        int result = -1;
        // Depth 120 takes about 3.8 MiB of the worker's stack; the starting value of -1 shows if
        // the body did not run to its end.
        Thread t([&] { result = deepRecursion(120); });
        t.Start();
        QTRY_COMPARE_WITH_TIMEOUT(t.state(), Thread::NotRunning, kTestWaitMs);
        QVERIFY(result >= 0);
    }
};

// Creates a QCoreApplication, so the tests have an event loop but need no display. The moc output
// is included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCoopThread)
#include "tst_coopthread.moc"
