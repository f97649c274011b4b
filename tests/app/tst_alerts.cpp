/*
 * Queues alerts through Module1::Alert, plays the timer by calling ATimer_Action by hand, and
 * reads the result from the kit's list of dialog requests and from Module1::alert. That slot, the
 * request list and the main window are shared by the tests, so the first two are emptied before
 * each one. One test turns unattended mode off to get a real message box and has to turn it on
 * again; the last leaves the tick to the running timer.
 */
#include "AppTestSupport.h"
#include "app/services/AlertModule.h"
#include "TestData.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <thread>

// The one-slot alert queue and the interface timer that shows it.
class TestAlerts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }
    void cleanupTestCase() { resetApplication(m_dir); }
    void init()
    {
        Module1::alert = Module1::AlertSlot();
        kit::dialogs::clearRequests();
    }

    // Calls queued before one tick, and what that tick shows.
    void sequencesBeforeATick_data()
    {
        // messages and icons run in parallel, one entry per queued alert. shown and icon are
        // compared only when dialogs is not 0, so the first row's values for them are fillers.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<int>>("icons");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("icon");
        QTest::newRow("none") << QStringList{} << QList<int>{} << 0 << QString() << 0;
        QTest::newRow("one") << QStringList{"a"} << QList<int>{0} << 1 << "a" << 0;
        QTest::newRow("two: the second wins") << QStringList{"a", "b"} << QList<int>{0, 1} << 1 << "b" << 1;
        QTest::newRow("three") << QStringList{"a", "b", "c"} << QList<int>{1, 0, 2} << 1 << "c" << 2;
        QTest::newRow("unexpected icon -1 is a note") << QStringList{"x"} << QList<int>{-1} << 1 << "x" << 2;
        QTest::newRow("unexpected icon 7 is a note") << QStringList{"x"} << QList<int>{7} << 1 << "x" << 2;
    }
    void sequencesBeforeATick()
    {
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, icons);
        QFETCH(int, dialogs);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        // The detail is built from the message, so a dialog that mixed one alert's message with
        // another's detail would fail the comparison below.
        for (int i = 0; i < messages.size(); ++i)
            Module1::Alert(messages[i], "why " + messages[i], icons[i], false);
        Window1& w = Window1::instance();
        w.ATimer_Action(w.ATimer());
        const auto requests = kit::dialogs::requests();
        QCOMPARE(requests.size(), dialogs);
        QVERIFY(!Module1::alert.pending);
        if (dialogs) {
            QCOMPARE(requests[0].kind, kit::dialogs::Kind::Message);
            QCOMPARE(requests[0].prompt, shown);
            QCOMPARE(requests[0].detail, "why " + shown);
            QCOMPARE(int(requests[0].icon), icon);
            QCOMPARE(requests[0].buttons, QStringList{"OK"});
        }
        // A second tick has nothing to show; the texts stay in the slot.
        w.ATimer_Action(w.ATimer());
        // The request list is not emptied between the ticks, so an unchanged count means the
        // second tick opened nothing.
        QCOMPARE(kit::dialogs::requests().size(), dialogs);
        if (dialogs)
            QCOMPARE(Module1::alert.message, shown);
    }

    void beepsWhenShownNotWhenQueued()
    {
        // The count is not reset between tests, so only its growth from here is compared.
        const int before = AlertModule::beepCount();
        Module1::Alert("loud", QString(), 0, true);
        QCOMPARE(AlertModule::beepCount(), before);
        Window1::instance().ATimer_Action(nullptr);
        QCOMPARE(AlertModule::beepCount(), before + 1);
        Module1::Alert("quiet", QString(), 0, false);
        Window1::instance().ATimer_Action(nullptr);
        QCOMPARE(AlertModule::beepCount(), before + 1);
        QCOMPARE(kit::dialogs::requests().last().detail, QString());
    }

    void alertQueuedWhileADialogIsOpenWaitsForIt()
    {
        Window1& w = Window1::instance();
        // Stays -1 if the callback below never runs, which the comparison with 1 then reports.
        qsizetype shownDuringDialog = -1;
        // A real dialog opens; while it is open a newer alert is queued and
        // the timer ticks, as it would while a person reads the first.
        kit::dialogs::setUnattended(false);
        Module1::Alert("first", QString(), 2, false);
        // This has to be set up before the tick, because ATimer_Action does not return while the
        // box is open; the callback runs from the box's own event loop.
        QTimer::singleShot(50, [&] {
            Module1::Alert("second", QString(), 2, false);
            w.ATimer_Action(nullptr);
            shownDuringDialog = kit::dialogs::requests().size();
            // Closing the box lets the outer ATimer_Action return; without this the test would
            // wait for a person.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                    box->done(0);
            }
        });
        w.ATimer_Action(nullptr);
        // Needed before the next tick, which would otherwise open a real box with nothing left to
        // close it.
        kit::dialogs::setUnattended(true);
        QCOMPARE(shownDuringDialog, qsizetype(1));
        QVERIFY(Module1::alert.pending);
        w.ATimer_Action(nullptr);
        QCOMPARE(kit::dialogs::requests().size(), qsizetype(2));
        QCOMPARE(kit::dialogs::requests().last().prompt, QString("second"));
    }

    void queuedFromAnotherThreadIsShownAtTheNextTick()
    {
        std::thread worker([] { Module1::Alert("from a thread", "detail", 1, false); });
        // Once joined, the worker's call to Alert has returned, so the slot is read with no other
        // thread running it.
        worker.join();
        // The store is handed to the main thread; the slot is untouched until then. The hand-over is delivered
        // alone, without a turn of the event loop, so that the interface timer cannot show it first.
        QVERIFY(!Module1::alert.pending);
        QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
        QVERIFY(Module1::alert.pending);
        Window1::instance().ATimer_Action(nullptr);
        QCOMPARE(kit::dialogs::requests().last().prompt, QString("from a thread"));
        QCOMPARE(int(kit::dialogs::requests().last().icon), 1);
    }

    void theInterfaceTimerTicksFourTimesASecond()
    {
        Window1& w = Window1::instance();
        QCOMPARE(w.ATimer()->period(), 250);
        QCOMPARE(w.ATimer()->mode(), 2);
        Module1::Alert("by the timer", QString(), 2, false);
        // The wait runs the event loop, so here the timer itself has to fire and empty the slot.
        QTRY_VERIFY_WITH_TIMEOUT(!Module1::alert.pending, kTestWaitMs);
        QCOMPARE(kit::dialogs::requests().last().prompt, QString("by the timer"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
