#include "DistWindowSupport.h"
#include "../../../kit/ui/FieldInput.h"

#include "tools/distributor/DistStore.h"
#include "TestData.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace disttest;

namespace {

bool alive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray stat = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// Runs step every 20 ms while the events it is given are handled (inside the runs' waits), until it says it is
// done.
class Repeat : public QObject
{
public:
    explicit Repeat(std::function<bool()> step) : m_step(std::move(step))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_busy)
                return;
            m_busy = true;
            if (m_step())
                m_timer.stop();
            m_busy = false;
        });
        m_timer.start(20);
    }

private:
    std::function<bool()> m_step;
    QTimer m_timer;
    bool m_busy = false;
};

} // namespace

// Distributions run from the real window: Start with the password typed into the sheet, the script through the
// stand-in sudo on a real terminal, progress and log in the pane, Cancel, several jobs at once; and the jobs
// saved when the window closes and read again at the next start.
class TestDistributorRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    void start()
    {
        resetApplication(*m_dir);
        app::initModuleState();
        app::startUp();
        w().PagePanel1()->setValue(1);
        Module1::alert = {};
    }

    // The selected job set up to copy with a copy that takes long, asking no password; the file where the copy
    // writes its process number.
    static QString slowCopyJob(const UsersTree& tree)
    {
        qputenv("KAV_SUDO_MODE", "none");
        const QString pidFile = tree.root + "/cp.pid";
        qputenv("KAV_CP_PID", pidFile.toLocal8Bit());
        kit::places::setToolOverride(QStringLiteral("cp"), installStandIn(tree.bin, QStringLiteral("cp-slow")));
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/Documents/"));
        return pidFile;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        start();
    }

    void cleanup()
    {
        resetApplication(*m_dir);
        m_dir.reset();
    }

    // The road: the job set up in the pane, Start, the password typed into the sheet; the item lands in every
    // visible user's folder, the pane follows the progress and the log, marks the row while it runs and is idle
    // again at the end, and the script file is gone.
    void jobRunFromTheWindow()
    {
        UsersTree tree(*m_dir);
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/Documents/"));
        QVERIFY(w().DistStartButton()->isEnabled());
        QSignalSpy progress(w().distProgressBar(), &QProgressBar::valueChanged);
        QString markerDuringPrompt;
        QString captionDuringPrompt;
        answerPasswordSheet(QStringLiteral("right one"), false, [&] {
            if (QTest::qWaitFor([] { return !cellText(0, 2).isEmpty(); }, kTestWaitMs))
                markerDuringPrompt = cellText(0, 2);
            captionDuringPrompt = w().DistStartButton()->text();
        });
        click(w().DistStartButton());

        const DistributionObj& j = job(0);
        QCOMPARE(tree.landed(), (QStringList{"Carol Smith", "alice", "bob"}));
        QCOMPARE(markerDuringPrompt, QString("\u2022"));
        QCOMPARE(captionDuringPrompt, QString("Cancel"));
        const QString header = "Copying " + tree.source + "\rto the following folders:\r\r";
        // The log starts with the job's own words: no echo of the line that started the script through sudo.
        QCOMPARE(j.Log, header + tree.home + "/Carol Smith/Documents/\n" + tree.home + "/alice/Documents/\n" +
                            tree.home + "/bob/Documents/\n\rComplete");
        QCOMPARE(logShown(), asShown(j.Log));
        QVERIFY(!j.Log.contains("right one"));
        QVERIFY(!logShown().contains("right one"));
        QVERIFY(progress.contains(QVariantList{3}));
        QCOMPARE(w().distProgressBar()->maximum(), 500);
        QCOMPARE(w().distProgressBar()->value(), 0);
        QCOMPARE(w().DistStartButton()->text(), QString("Start"));
        QCOMPARE(j.state, 4);
        QVERIFY(j.pw.isEmpty());
        QVERIFY(tree.scriptFolders().isEmpty());
        QCOMPARE(readText(tree.root + "/sudo.txt").section('\n', 0, 0), QString("answer [right one]"));
        QTRY_COMPARE(cellText(0, 2), QString());
    }

    void controlCharactersInThePassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        // %1: a file the line after the line end would write as root.
        QTest::newRow("pasted line feed") << "right one\nid -un > %1" << true;
        QTest::newRow("pasted, wrong first line") << "guess\nright one" << true;
        QTest::newRow("carriage return from an input method") << "right one\rid -un > %1" << false;
        QTest::newRow("line feed from an input method") << "right one\nid -un > %1" << false;
        QTest::newRow("NUL from an input method") << QString("right one") + QChar(0) + "id -un > %1" << false;
    }

    // A password holding a line end or a NUL is refused in the sheet, which says why, before anything is typed:
    // the sheet stays open with an empty field, sudo hears only the password typed next, and no line of the text
    // reaches the session.
    void controlCharactersInThePassword()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        UsersTree tree(*m_dir);
        const QString injected = tree.root + "/injected";
        typed = typed.contains("%1") ? typed.arg(injected) : typed;
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/Documents/"));
        bool stayedOpen = false;
        QString fieldAfter = QStringLiteral("<unread>");
        kit::dialogs::stageMessageButton(0);
        kit::dialogs::stageWindow(QStringLiteral("DistPWBox"), [&](kit::Window* window) {
            auto* box = qobject_cast<DistPWBox*>(window);
            QVERIFY(box);
            fieldinput::enter(box->EditField1(), typed, paste);
            QCOMPARE(box->EditField1()->text(), typed);
            click(box->PushButton1());
            stayedOpen = box->isVisible();
            fieldAfter = box->EditField1()->text();
            QTest::keyClicks(box->EditField1(), QStringLiteral("right one"));
            click(box->PushButton1());
        });
        kit::dialogs::clearRequests();
        click(w().DistStartButton());

        QVERIFY(stayedOpen);
        QCOMPARE(fieldAfter, QString());
        const QList<kit::dialogs::Request> asked = kit::dialogs::requests();
        QVERIFY(std::any_of(asked.begin(), asked.end(), [](const kit::dialogs::Request& r) {
            return r.kind == kit::dialogs::Kind::Message &&
                   r.prompt.startsWith(QLatin1String("The password cannot be typed: it holds a "));
        }));
        const QStringList record = readText(tree.root + "/sudo.txt").split('\n', Qt::SkipEmptyParts);
        QCOMPARE(record.filter(QRegularExpression("^answer ")), QStringList{"answer [right one]"});
        QVERIFY2(job(0).Log.endsWith("\rComplete"), qPrintable(job(0).Log));
        QCOMPARE(tree.landed(), (QStringList{"Carol Smith", "alice", "bob"}));
        QVERIFY(!QFile::exists(injected));
        QCOMPARE(kit::dialogs::stagedCount(), 0);
    }

    // From Start on, "-" is off on the running job's row and removes nothing; when the run has ended it is on again.
    void removeIsOffWhileTheJobRuns()
    {
        UsersTree tree(*m_dir);
        click(w().DistAddButton());
        w().DistListbox()->selectRow(0);
        const QString pidFile = slowCopyJob(tree);
        QVERIFY(w().DistRemoveButton()->isEnabled());
        bool enabledDuring = true;
        int rowsDuring = -1;
        Repeat cancel([&] {
            if (readText(pidFile).trimmed().isEmpty())
                return false;
            enabledDuring = w().DistRemoveButton()->isEnabled();
            click(w().DistRemoveButton());
            QTest::keyClick(w().DistListbox(), Qt::Key_Backspace);
            rowsDuring = w().DistListbox()->rowCount();
            click(w().DistStartButton());
            return true;
        });
        click(w().DistStartButton());
        QVERIFY(!enabledDuring);
        QCOMPARE(rowsDuring, 2);
        QVERIFY2(job(0).Log.endsWith("Canceled"), qPrintable(job(0).Log));
        QCOMPARE(w().DistStartButton()->text(), QString("Start"));
        QVERIFY(w().DistRemoveButton()->isEnabled());
    }

    // A wrong password ends the run with its message, the pane idle again.
    void refusedPasswordFromTheWindow()
    {
        UsersTree tree(*m_dir);
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/Documents/"));
        answerPasswordSheet(QStringLiteral("guess"));
        click(w().DistStartButton());
        QVERIFY(tree.landed().isEmpty());
        QVERIFY(job(0).Log.endsWith("\rPassword was not accepted."));
        QCOMPARE(logShown(), asShown(job(0).Log));
        QCOMPARE(w().DistStartButton()->text(), QString("Start"));
        QVERIFY(tree.scriptFolders().isEmpty());
    }

    // Cancel in the middle of a copy: the caption says Canceling at once, the script is interrupted and its copy
    // ends, the log says Canceled and the pane is idle.
    void stopFromTheWindow()
    {
        UsersTree tree(*m_dir);
        const QString pidFile = slowCopyJob(tree);
        qint64 copy = 0;
        QString captionAfterCancel;
        QString marker;
        Repeat cancel([&] {
            if (readText(pidFile).trimmed().isEmpty())
                return false;
            copy = readText(pidFile).trimmed().toLongLong();
            // The marker within a few ticks of the busy-row timer; Cancel in any case.
            static_cast<void>(QTest::qWaitFor([] { return !cellText(0, 2).isEmpty(); }, kTestWaitMs));
            marker = cellText(0, 2) + '|' + w().DistStartButton()->text();
            click(w().DistStartButton());
            captionAfterCancel = w().DistStartButton()->text();
            return true;
        });
        click(w().DistStartButton());

        QVERIFY(copy > 0);
        QCOMPARE(marker, QString("\u2022|Cancel"));
        QCOMPARE(captionAfterCancel, QString("Canceling"));
        QTRY_VERIFY(!alive(copy));
        QVERIFY2(job(0).Log.endsWith("Canceled"), qPrintable(job(0).Log));
        QCOMPARE(logShown(), asShown(job(0).Log));
        QCOMPARE(w().DistStartButton()->text(), QString("Start"));
        QCOMPARE(w().distProgressBar()->maximum(), 500);
        QCOMPARE(job(0).state, 4);
        QVERIFY(!job(0).canceling);
        QVERIFY(tree.scriptFolders().isEmpty());
        QTRY_COMPARE(cellText(0, 2), QString());
    }

    // A second job started while the first runs runs to its end inside the first one's wait, both rows marked
    // meanwhile; the first then completes too. Each job's log stays its own, and the pane shows the selected one.
    // Each job's copy waits at a gate of its own until the test has seen what it looks for (the gate's fifo has a
    // reader then), so that neither job can have ended by then, however fast the machine.
    void severalJobsAtOnce()
    {
        UsersTree tree(*m_dir);
        qputenv("KAV_SUDO_MODE", "none");
        const QString gate = tree.root + "/gate";
        const QString secondGate = tree.root + "/gate2";
        QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(secondGate).constData(), 0600), 0);
        qputenv("KAV_CP_GATE", gate.toLocal8Bit());
        kit::places::setToolOverride(QStringLiteral("cp"), installStandIn(tree.bin, QStringLiteral("cp-gated")));
        // Whether the copy waits at the gate: a writer can open its fifo at once. Held open, the copy keeps waiting.
        const auto waitingAt = [](const QString& fifo) {
            return ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        };
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/Documents/"));
        click(w().DistAddButton());
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/"));
        w().DistListbox()->selectRow(0);

        // What the pane showed when the second job was started, while it ran and when it had ended.
        QStringList atSecondStart;
        QStringList markersDuringSecond;
        QStringList afterSecond;
        QString firstLogBefore;
        Repeat second([&] {
            const int first = waitingAt(gate);
            if (first < 0)
                return false;
            // Closing the fifo lets the first copy past its gate; the second job's copy waits at a gate of its own.
            ::close(first);
            qputenv("KAV_CP_GATE", secondGate.toLocal8Bit());
            firstLogBefore = job(0).Log;
            w().DistListbox()->selectRow(1);
            atSecondStart = QStringList{w().DistStartButton()->text(),
                                        w().distSaveAsSSButton()->isEnabled() ? "save enabled" : "save disabled"};
            Repeat watch([&] {
                const int held = job(1).state == 0 ? waitingAt(secondGate) : -1;
                if (held < 0)
                    return false;
                if (QTest::qWaitFor([] { return !cellText(0, 2).isEmpty() && !cellText(1, 2).isEmpty(); }, kTestWaitMs))
                    markersDuringSecond = QStringList{cellText(0, 2), cellText(1, 2)};
                ::close(held);
                return true;
            });
            click(w().DistStartButton());
            afterSecond = QStringList{QString::number(job(1).state), QString::number(job(0).state),
                                      job(0).Log == firstLogBefore ? "first log unchanged" : job(0).Log,
                                      job(1).Log.endsWith("\rComplete") ? "second complete" : job(1).Log,
                                      logShown() == asShown(job(1).Log) ? "second shown" : "other shown"};
            return true;
        });
        click(w().DistStartButton());
        qunsetenv("KAV_CP_GATE");

        QCOMPARE(atSecondStart, (QStringList{"Start", "save enabled"}));
        QCOMPARE(afterSecond,
                 (QStringList{"4", "0", "first log unchanged", "second complete", "second shown"}));
        QCOMPARE(markersDuringSecond, (QStringList{"\u2022", "\u2022"}));
        QVERIFY2(job(0).Log.endsWith("\rComplete"), qPrintable(job(0).Log));
        QCOMPARE(tree.landed(), (QStringList{"Carol Smith", "alice", "bob"}));
        QVERIFY(QFile::exists(tree.home + "/alice/Welcome.txt"));
        // The first job ended while the second's row was selected: the pane still shows the second.
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(logShown(), asShown(job(1).Log));
        w().DistListbox()->selectRow(0);
        QCOMPARE(logShown(), asShown(job(0).Log));
        QVERIFY(tree.scriptFolders().isEmpty());
    }

    // Quitting does not wait for a run: closing the window cancels it, so that the script does not go on as root
    // with nobody reading it; the jobs are saved all the same.
    void closingTheWindowCancelsTheRuns()
    {
        UsersTree tree(*m_dir);
        const QString pidFile = slowCopyJob(tree);
        const std::shared_ptr<DistributionObj> running = pane().DistributionObject.first();
        qint64 copy = 0;
        bool closed = false;
        Repeat quit([&] {
            if (readText(pidFile).trimmed().isEmpty())
                return false;
            copy = readText(pidFile).trimmed().toLongLong();
            closed = w().close();
            return true;
        });
        click(w().DistStartButton());
        QVERIFY(closed);
        QVERIFY(copy > 0);
        QTRY_VERIFY(!alive(copy));
        QVERIFY2(running->Log.endsWith("Canceled"), qPrintable(running->Log));
        QCOMPARE(running->state, 4);
        QVERIFY(tree.scriptFolders().isEmpty());
        QCOMPARE(QDir(distributortool::distributionsFolder()).entryList(QDir::Files), QStringList{"000-Distribution 1"});
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // A job whose filter picks no folder ends at once with its message; none on a job without a destination.
    void noDestinationFolders()
    {
        UsersTree tree(*m_dir);
        const QString empty = tree.root + "/empty";
        QVERIFY(QDir().mkpath(empty));
        setUpSelectedJob(tree.source, empty, QStringLiteral("/"));
        click(w().DistStartButton());
        QCOMPARE(job(0).Log, "Copying " + tree.source + "\rto the following folders:\r\rNo destination folders found");
        QCOMPARE(logShown(), asShown(job(0).Log));
        QCOMPARE(w().DistStartButton()->text(), QString("Start"));
        QVERIFY(!QFile::exists(tree.root + "/sudo.txt"));

        click(w().DistAddButton());
        dropOn(w().SourceWell(), {tree.source});
        QVERIFY(!w().DistStartButton()->isEnabled());
        pane().DistStartButton_Action(w().DistStartButton());
        QVERIFY(job(1).Log.isEmpty());
        QCOMPARE(job(1).state, 4);
    }

    // A first start makes one job, named Distribution 1 and selected; a start with saved jobs makes none.
    void defaultJobAtFirstOpen()
    {
        QCOMPARE(rowNames(), QStringList{"Distribution 1"});
        QCOMPARE(jobNames(), QStringList{"Distribution 1"});
        QCOMPARE(selectedRow(), 0);
        QVERIFY(QDir(distributortool::distributionsFolder()).isEmpty());
        closeWindow();
        QCOMPARE(QDir(distributortool::distributionsFolder()).entryList(QDir::Files), QStringList{"000-Distribution 1"});
        start();
        QCOMPARE(rowNames(), QStringList{"Distribution 1"});
    }

    // The jobs as the pane left them survive the window's closing and the next start: names, order, options and
    // items, a deleted source included; the source's icon comes back, the run state does not.
    void restartRoundTrip()
    {
        UsersTree tree(*m_dir);
        setUpSelectedJob(tree.source, tree.home, QStringLiteral("/Library/Fonts/"));
        w().copydelete(1)->click();
        w().within(0)->click();
        click(w().DistSetOwnerCheckbox());
        w().cpArgsField()->setText(QStringLiteral("-a -v=x"));
        click(w().DistAddButton());
        const QString gone = tree.root + "/gone.txt";
        QVERIFY(writeFile(gone, "x\n"));
        dropOn(w().SourceWell(), {gone});
        QVERIFY(QFile::remove(gone));
        click(w().DistAddButton());
        typeName(2, QStringLiteral("Year 7/Fonts"));
        job(0).Log = QStringLiteral("a log that is not saved");
        const QStringList names = jobNames();
        QCOMPARE(names, (QStringList{"Distribution 1", "Distribution 2", "Year 7/Fonts"}));

        closeWindow();
        start();
        QCOMPARE(rowNames(), names);
        QCOMPARE(jobNames(), names);
        QCOMPARE(selectedRow(), 0);
        const DistributionObj& first = job(0);
        QCOMPARE(first.copydelete, 1);
        QCOMPARE(first.within, 0);
        QVERIFY(first.SetOwner);
        QCOMPARE(first.cpoptions, QString("-a -v=x"));
        QCOMPARE(first.subfolder, QString("/Library/Fonts/"));
        QCOMPARE(first.sourceFolder.path(), tree.source);
        QCOMPARE(first.destinationFolder.path(), tree.home);
        QVERIFY(first.Log.isEmpty());
        QCOMPARE(cellText(0, 0), QString(" "));
        QVERIFY(!w().DistListbox()->item(0, 0)->icon().isNull());
        QCOMPARE(job(1).sourceFolder.path(), gone);
        QVERIFY(!job(1).destinationFolder.isValid());
        // The pane shows the first job.
        QVERIFY(w().copydelete(1)->isChecked());
        QVERIFY(w().within(0)->isChecked());
        QCOMPARE(w().subfolderbox()->text(), QString("/Library/Fonts/"));
        QCOMPARE(w().SourcePathLabel()->text(), tree.source);
        QVERIFY(w().DistStartButton()->isEnabled());
    }
};

QTEST_MAIN(TestDistributorRun)
#include "tst_distributorrun.moc"
