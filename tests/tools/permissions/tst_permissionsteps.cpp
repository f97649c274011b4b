#include "PermissionsTestSupport.h"

#include "FarRunSupport.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/StepOutput.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// The command phase of a run on a real pseudo-terminal, through the real helper: a step that lasts longer than the
// time-out runs to its end while the helper says it is working, a helper that says nothing is still ended, and what
// Details and the run's end say of a step that left entries as they were, in the administrator's words only.
class TestPermissionSteps : public QObject
{
    Q_OBJECT

    static constexpr uid_t Man = 54322;
    static constexpr uid_t Games = 54321;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    void put(const QString& file, uid_t owner, mode_t mode)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("text\n") == 5);
        f.close();
        QCOMPARE(::chown(bytes(file).constData(), owner, owner), 0);
        QCOMPARE(::chmod(bytes(file).constData(), mode), 0);
    }

    QString node(const QString& relative) const
    {
        struct stat st = {};
        ::lstat(bytes(path(relative)).constData(), &st);
        return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
    }

    // The run as the pane would have it on this computer: the login and the address are this computer's.
    static void makeLocal(permissionstest::FarRun& run)
    {
        run.run.link.user = [] { return QStringLiteral("admin"); };
        run.run.link.address = [] { return QStringLiteral("10.0.0.5"); };
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the steps change files of other accounts");
        m_dir = std::make_unique<QTemporaryDir>();
        QCOMPARE(::chmod(bytes(m_dir->path()).constData(), 0755), 0);
        kit::places::clearOverrides();
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), helper());
    }
    void cleanup()
    {
        kit::places::clearOverrides();
        qunsetenv("TMPDIR");
        qunsetenv("KAV_SAFEOP_GATE");
        qunsetenv("KAV_CHOWN_GATE");
        m_dir.reset();
    }

    // The far helper stops at a gate for as long as the test likes, where the test fires the run's time-out: after
    // each word that it is still working (one an entry here), or before the step's first entry, when it has said
    // nothing since the step was typed.
    void aStepThatLastsRunsToItsEnd_data()
    {
        QTest::addColumn<QString>("gate");
        QTest::addColumn<int>("fires"); // the time-outs fired at each stop
        QTest::addColumn<bool>("finishes");
        QTest::newRow("working, one time-out at each word") << "working" << 1 << true;
        QTest::newRow("silent for a second time-out after its word") << "working" << 2 << false;
        QTest::newRow("silent from the step's start") << "step" << 1 << false;
    }
    void aStepThatLastsRunsToItsEnd()
    {
        QFETCH(QString, gate);
        QFETCH(int, fires);
        QFETCH(bool, finishes);
        QVERIFY(QDir().mkpath(path(QStringLiteral("srv/tree/sub"))));
        for (const char* file : {"srv/tree/a", "srv/tree/b", "srv/tree/sub/c"})
            put(path(QString::fromLatin1(file)), 0, 0644);
        const QString fifo = path(QStringLiteral("gate"));
        QCOMPARE(::mkfifo(bytes(fifo).constData(), 0600), 0);
        QCOMPARE(::mkfifo(bytes(fifo + ".go").constData(), 0600), 0);
        // Held open for reading, so that the helper's arrival at the gate never waits; it then waits on ".go".
        const int arrivals = ::open(bytes(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(arrivals >= 0);
        qputenv("TMPDIR", bytes(m_dir->path()));
        qputenv("KAV_SAFEOP_GATE", bytes(gate + ":" + fifo));

        permissionstest::FarRun far;
        QStringList words; // the statuses that give a count of entries done
        far.run.link.setStatus = [&](const QString& text) {
            if (text.endsWith(QLatin1String(" entries done")))
                words.append(text);
        };
        far.set.bpLine = {permissionstest::line(path(QStringLiteral("srv/tree")) + "|54322||-R|-R 750")};
        far.start();
        int stops = 0;
        for (;;) {
            // At a stop: the helper waits at its gate. With words, the stop's own word has come first: a word is
            // said only once the helper has left the gate before, so that no stop is counted twice.
            int go = -1;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    if (!far.run.isRunning())
                        return true;
                    if (gate == QLatin1String("working") && words.size() <= stops)
                        return false;
                    go = ::open(bytes(fifo + ".go").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    return go >= 0;
                },
                120000));
            if (go < 0)
                break;
            ++stops;
            for (int i = 0; i < fires && far.run.isRunning(); ++i)
                far.run.loginTimedOut();
            // Closed, the gate lets the helper go on (its read ends); it cannot reach the next gate while this one is
            // still open for writing, which would let it through at once.
            ::close(go);
            if (!far.run.isRunning())
                break;
        }
        ::close(arrivals);
        if (finishes) {
            QVERIFY2(far.alerts.isEmpty(), qPrintable(far.alerts.join(QLatin1Char('\n'))));
            // The four entries below the folder in each of the two steps.
            QCOMPARE(words, (QStringList{"Step 1 of 2: 1 entries done", "Step 1 of 2: 2 entries done",
                                         "Step 1 of 2: 3 entries done", "Step 1 of 2: 4 entries done",
                                         "Step 2 of 2: 1 entries done", "Step 2 of 2: 2 entries done",
                                         "Step 2 of 2: 3 entries done", "Step 2 of 2: 4 entries done"}));
            QCOMPARE(stops, 8);
            for (const char* file : {"srv/tree", "srv/tree/a", "srv/tree/sub", "srv/tree/sub/c"})
                QCOMPARE(node(QString::fromLatin1(file)), QStringLiteral("54322:0 750"));
            QVERIFY2(!far.log.contains(QLatin1String(" working: ")), qPrintable(far.log));
        } else {
            QCOMPARE(stops, 1);
            QVERIFY(!far.run.isRunning());
            QCOMPARE(far.alerts, QStringList{"Nothing was heard from 10.9.9.9 for 10 seconds."});
        }
    }

    // On storage where one entry takes seconds, the helper still says after each of them that it is working, not only
    // after a count of entries that such a step reaches minutes after the time-out: each entry here waits at a gate
    // for over the two seconds between signs, and the run's time-out fires at the second entry of each step.
    void aStepOfSlowEntriesSaysItIsWorking()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("srv/tree"))));
        for (const char* file : {"srv/tree/a", "srv/tree/b"})
            put(path(QString::fromLatin1(file)), 0, 0644);
        const QString fifo = path(QStringLiteral("gate"));
        QCOMPARE(::mkfifo(bytes(fifo).constData(), 0600), 0);
        QCOMPARE(::mkfifo(bytes(fifo + ".go").constData(), 0600), 0);
        const int arrivals = ::open(bytes(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(arrivals >= 0);
        qputenv("TMPDIR", bytes(m_dir->path()));
        qputenv("KAV_SAFEOP_GATE", bytes("entry:" + fifo));

        permissionstest::FarRun far;
        QStringList words;
        far.run.link.setStatus = [&](const QString& text) {
            if (text.endsWith(QLatin1String(" entries done")))
                words.append(text);
        };
        far.set.bpLine = {permissionstest::line(path(QStringLiteral("srv/tree")) + "|54322||-R|-R 750")};
        far.start();
        for (int stop = 1; stop <= 4; ++stop) {
            // The entry before this stop took over two seconds: its sign has come. It is said once the helper has
            // left the gate before, so that the gate found open next is this stop's own.
            if (stop > 1)
                QVERIFY2(QTest::qWaitFor([&] { return words.size() == stop - 1; }, 20000),
                         qPrintable(words.join(',')));
            int go = -1;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    go = ::open(bytes(fifo + ".go").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    return go >= 0 || !far.run.isRunning();
                },
                120000));
            QVERIFY2(go >= 0, qPrintable(far.alerts.join(QLatin1Char('\n'))));
            // At a step's second entry the far side has spoken since the step was typed: the time-out is heard.
            if (stop % 2 == 0) {
                far.run.loginTimedOut();
                QVERIFY2(far.run.isRunning(), qPrintable(far.alerts.join(QLatin1Char('\n'))));
            }
            QTest::qWait(2100);
            ::close(go);
        }
        QVERIFY(QTest::qWaitFor([&] { return !far.run.isRunning(); }, 120000));
        ::close(arrivals);
        QVERIFY2(far.alerts.isEmpty(), qPrintable(far.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(words, (QStringList{"Step 1 of 2: 1 entries done", "Step 1 of 2: 2 entries done",
                                     "Step 2 of 2: 1 entries done", "Step 2 of 2: 2 entries done"}));
        for (const char* file : {"srv/tree", "srv/tree/a", "srv/tree/b"})
            QCOMPARE(node(QString::fromLatin1(file)), QStringLiteral("54322:0 750"));
    }

    // Over ssh where the helper could not be sent, a recursive step of the shell form says while it lasts that it
    // is working, as the helper does: here each chown of the step waits at a gate until the test has fired the run's
    // time-out after a sign that came while it waited. A far side that has said nothing since its last sign is still
    // ended, and the signs show nowhere in Details.
    void aShellFormStepThatLastsRunsToItsEnd_data()
    {
        QTest::addColumn<int>("fires"); // the time-outs fired at each stop, after a sign
        QTest::addColumn<bool>("finishes");
        QTest::newRow("working, one time-out after each sign") << 1 << true;
        QTest::newRow("silent for a second time-out after its sign") << 2 << false;
    }
    void aShellFormStepThatLastsRunsToItsEnd()
    {
        QFETCH(int, fires);
        QFETCH(bool, finishes);
        QVERIFY(QDir().mkpath(path(QStringLiteral("srv/tree/sub"))));
        for (const char* file : {"srv/tree/a", "srv/tree/sub/c"})
            put(path(QString::fromLatin1(file)), 0, 0644);
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), path(QStringLiteral("moved/kav-safeop")));
        kit::places::setToolOverride(QStringLiteral("chown"),
                                     QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/chown"));
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(::mkfifo(bytes(gate).constData(), 0600), 0);
        QCOMPARE(::mkfifo(bytes(gate + ".go").constData(), 0600), 0);
        // Each chown that comes to the gate writes a byte here; it then waits on ".go".
        const int arrivals = ::open(bytes(gate).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(arrivals >= 0);
        qputenv("KAV_CHOWN_GATE", bytes(gate));
        qputenv("TMPDIR", bytes(m_dir->path()));

        permissionstest::FarRun far;
        QStringList signs;
        far.run.link.setStatus = [&](const QString& text) {
            if (text.endsWith(QLatin1String(" is still working")))
                signs.append(text);
        };
        const QString tree = path(QStringLiteral("srv/tree"));
        far.set.bpLine = {permissionstest::line(tree + "|54322||-R|-R 750")};
        far.start();
        int stops = 0;
        for (;;) {
            // At a stop a chown of the step has come and waits at the gate, which opens for writing only then.
            int go = -1;
            char byte = 0;
            QVERIFY(QTest::qWaitFor([&] { return ::read(arrivals, &byte, 1) == 1 || !far.run.isRunning(); }, 120000));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    go = ::open(bytes(gate + ".go").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    return go >= 0 || !far.run.isRunning();
                },
                120000));
            if (go < 0)
                break;
            ++stops;
            const qsizetype heard = signs.size();
            const bool signed_ = QTest::qWaitFor([&] { return signs.size() > heard || !far.run.isRunning(); }, 20000);
            for (int i = 0; i < fires && far.run.isRunning(); ++i)
                far.run.loginTimedOut();
            ::close(go);
            QVERIFY2(signed_ && signs.size() > heard, qPrintable(far.alerts.join(QLatin1Char('\n'))));
            if (!far.run.isRunning())
                break;
        }
        ::close(arrivals);
        qunsetenv("KAV_CHOWN_GATE");
        if (finishes) {
            QVERIFY2(far.alerts.isEmpty(), qPrintable(far.alerts.join(QLatin1Char('\n'))));
            // The folder itself, then the entries below it from inside their folders.
            QVERIFY2(stops >= 2, qPrintable(QString::number(stops)));
            QCOMPARE(signs.first(), QStringLiteral("Step 1 of 2 is still working"));
            for (const char* file : {"srv/tree", "srv/tree/a", "srv/tree/sub", "srv/tree/sub/c"})
                QCOMPARE(node(QString::fromLatin1(file)), QStringLiteral("54322:0 750"));
            // Details: the line saying that no helper was sent, then each step as the system's tool would be typed.
            QStringList lines = far.log.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
            QVERIFY2(!lines.isEmpty() && lines.takeFirst().startsWith(QLatin1String("kav-safeop was not sent to 10.9.9.9")),
                     qPrintable(far.log));
            QCOMPARE(lines, (QStringList{"chown -R '54322' '" + tree + "'", "chmod -R 750 '" + tree + "'"}));
        } else {
            QCOMPARE(stops, 1);
            QVERIFY(!far.run.isRunning());
            QCOMPARE(far.alerts, QStringList{"Nothing was heard from 10.9.9.9 for 10 seconds."});
            QVERIFY2(far.log.contains(QLatin1String("Step 1 of 2 was cut off while it ran")), qPrintable(far.log));
            QVERIFY2(!far.log.contains(QLatin1String("working")), qPrintable(far.log));
        }
    }

    // A pupil hard-linked a teacher's file into his folder: the helper spares it in both steps. Details names it as
    // a failure under each step as the administrator would type it, with or without "Only Log Errors", and the run's
    // end says how many entries which steps left; the helper's wiring (its words, prompts, the listing's frame, the
    // shells' prompts, the login's commands) shows nowhere.
    void aSparedFileIsNamedUnderItsStep_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("onlyErrors");
        QTest::newRow("on this computer, only errors") << false << true;
        QTest::newRow("on this computer, everything") << false << false;
        QTest::newRow("over ssh, everything") << true << false;
    }
    void aSparedFileIsNamedUnderItsStep()
    {
        QFETCH(bool, remote);
        QFETCH(bool, onlyErrors);
        for (const char* folder : {"Users/man/Documents", "staff"})
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
        put(path(QStringLiteral("staff/notes.txt")), Games, 0666);
        put(path(QStringLiteral("Users/man/Documents/own.txt")), Man, 0644);
        QCOMPARE(::link(bytes(path(QStringLiteral("staff/notes.txt"))).constData(),
                        bytes(path(QStringLiteral("Users/man/Documents/teacher.txt"))).constData()),
                 0);
        qputenv("TMPDIR", bytes(m_dir->path()));

        permissionstest::FarRun far;
        if (!remote)
            makeLocal(far);
        far.run.link.onlyLogErrors = [=] { return onlyErrors; };
        QString failures;
        far.run.link.appendDetails = [&](const QString& text, bool failure) {
            far.log += text;
            if (failure)
                failures += text;
        };
        QStringList explanations;
        far.run.link.alert = [&](const QString& message, const QString& explanation, bool) {
            far.alerts.append(message);
            explanations.append(explanation);
        };
        const QString folder = path(QStringLiteral("Users/man"));
        // A line whose steps do all they are asked comes first: logged before the failures, or not at all.
        const QString staff = path(QStringLiteral("staff"));
        far.set.bpLine = {permissionstest::line(staff + "|54321||-R|755"),
                          permissionstest::line(folder + "|54322||-R|-R 700")};
        far.start();
        QVERIFY(QTest::qWaitFor([&] { return !far.run.isRunning(); }, 120000));

        QCOMPARE(node(QStringLiteral("staff/notes.txt")), QStringLiteral("54321:54321 666"));
        QCOMPARE(node(QStringLiteral("Users/man/Documents/own.txt")), QStringLiteral("54322:54322 700"));
        const QString chown = "chown -R '54322' '" + folder + "'";
        const QString chmod = "chmod -R 700 '" + folder + "'";
        const QString teacher = folder + "/Documents/teacher.txt";
        QCOMPARE(far.alerts, QStringList{"Not everything was changed."});
        QCOMPARE(explanations.value(0), "2 entries were left as they were: step 3 of 4 (" + chown +
                                            ") left 1; step 4 of 4 (" + chmod + ") left 1. See log details.");
        const qsizetype staffAt = far.log.indexOf("chown -R '54321' '" + staff + "'\rchmod 755 '" + staff + "'\r");
        QVERIFY2(onlyErrors ? staffAt < 0 : staffAt >= 0 && staffAt < far.log.indexOf(chown), qPrintable(far.log));
        QVERIFY2(failures.contains(teacher + ": not given to the user: "), qPrintable(far.log));
        QVERIFY2(failures.contains(teacher + ": mode not changed: "), qPrintable(far.log));
        // Each failure beneath its own step.
        const qsizetype ownerAt = far.log.indexOf(chown + "\r");
        const qsizetype modeAt = far.log.indexOf(chmod + "\r");
        QVERIFY2(ownerAt >= 0 && modeAt > ownerAt, qPrintable(far.log));
        QVERIFY(far.log.indexOf(teacher + ": not given") > ownerAt &&
                far.log.indexOf(teacher + ": not given") < modeAt);
        QVERIFY(far.log.indexOf(teacher + ": mode not changed") > modeAt);
        for (const char* wiring : {"--root", "--file-as", "serve --token", "printf '", "/bin/ls", "kavrelund-listing-",
                                   "ssh -e none", "LC_ALL=C bash", "bash-", "@remote:", " entries left as they were"}) {
            QVERIFY2(!far.log.contains(QLatin1String(wiring)), qPrintable(wiring + QStringLiteral(" in:\n") + far.log));
        }
        for (const QString& line : far.log.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            QVERIFY2(!line.endsWith(QLatin1String("# ")) && !line.endsWith(QLatin1String("$ ")), qPrintable(line));
        if (onlyErrors)
            QVERIFY2(!far.log.contains(QLatin1String("kav-safeop was sent")), qPrintable(far.log));
    }

    // A line of several steps, ";" between them, as a run types a batch: each carried out in turn whatever the one
    // before did, each but the last ended by the token's line, the last by the prompt; a ";" inside quotes is part of
    // a name; a step after ";" without the run's token (a ";" in a set's options) makes the whole line no step, so
    // that nothing of it is carried out.
    void aLineOfStepsIsAnsweredStepByStep()
    {
        for (const char* folder : {"srv/a", "srv/b;c"}) {
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
            QCOMPARE(::chmod(bytes(path(QString::fromLatin1(folder))).constData(), 0700), 0);
        }
        const QString step =
            "--root '" + path(QStringLiteral("srv")) + "/' --path '%1' --file-as descriptor -- /bin/chmod %2";
        const QString then = QStringLiteral(" ; --token 0a1b ");
        const QString input = step.arg("a", "750") + then + step.arg("missing", "750") + then + step.arg("b;c", "751") +
                              "\n" + step.arg("a", "755") + " ; " + step.arg("b;c", "755") + "\nexit\n";
        const kit::ShellResult served = kit::runProgram(
            helper(), {QStringLiteral("serve"), QStringLiteral("--token"), QStringLiteral("0a1b")}, input.toUtf8());
        QCOMPARE(node(QStringLiteral("srv/a")), QStringLiteral("0:0 750"));
        QCOMPARE(node(QStringLiteral("srv/b;c")), QStringLiteral("0:0 751"));
        // Before the first line, each line's answer, nothing after "exit".
        const QStringList answers = served.output.split(QStringLiteral("kav-safeop 0a1b# "));
        QCOMPARE(answers.size(), 4);
        const QStringList steps = answers.at(1).split(QStringLiteral("kav-safeop 0a1b end of step\n"));
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps.at(0), QString());
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^[^\\n]*/srv/missing[^\\n]*\nkav-safeop 0a1b status 1: [0-9]+ entries left "
                                    "as they were\n$"))
                     .match(steps.at(1))
                     .hasMatch(),
                 qPrintable(served.output));
        QCOMPARE(steps.at(2), QString());
        QVERIFY2(
            answers.at(2).startsWith(QLatin1String("kav-safeop: not a step, a step after ; without the run's token")) &&
                answers.at(2).endsWith(QLatin1String("kav-safeop 0a1b status 1: 0 entries left as they were\n")),
            qPrintable(answers.at(2)));
        QCOMPARE(answers.at(3), QString());
    }

    // The output of one step read as the administrator reads it, and what the helper's own lines told the run.
    void aStepsOutputIsReadWithoutTheWiring_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("left");
        const QString typed = QStringLiteral("--root '/Users/' --path 'jdoe' --file-as name -- /bin/chown -R 'jdoe'");
        QTest::newRow("a served step that did everything")
            << typed + "\r\rkav-safeop 0a1b working: 4096 entries\r\rkav-safeop 0a1b# " << typed << "" << 0 << -1;
        QTest::newRow("a served step that spared a file")
            << typed +
                   "\r\r/Users/jdoe/t: not given to the user: x\r\rkav-safeop 0a1b status 1: 1 entries left as they "
                   "were\r\rkav-safeop 0a1b# "
            << typed << "/Users/jdoe/t: not given to the user: x\r" << 1 << 1;
        QTest::newRow("another run's status and sign are output like any other")
            << typed + "\rkav-safeop 9999 status 1: 7 entries left as they were\rkav-safeop 9999 working: 3 entries\r"
                       "kav-safeop 0a1b# "
            << typed << "kav-safeop 9999 status 1: 7 entries left as they were\rkav-safeop 9999 working: 3 entries\r"
            << 0 << -1;
        QTest::newRow("a name that holds a sign is no sign")
            << typed + "\rchanged ownership of 'kav-safeop 0a1b working: 5 entries'\rkav-safeop 0a1b# " << typed
            << "changed ownership of 'kav-safeop 0a1b working: 5 entries'\r" << 0 << -1;
        QTest::newRow("a shell-form step") << "(r=/ b=; x)\rchown: invalid user: 'bob'\rbash-5.2# "
                                           << "(r=/ b=; x)"
                                           << "chown: invalid user: 'bob'\r" << 0 << -1;
    }
    void aStepsOutputIsReadWithoutTheWiring()
    {
        QFETCH(QString, output);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(int, status);
        QFETCH(int, left);
        const StepReport report = readStep(output, typed, QStringLiteral("0a1b"));
        QCOMPARE(report.said, said);
        QCOMPARE(report.status, status);
        QCOMPARE(report.left, long(left));
    }

    // A sign cut between two pieces is taken once it is whole, never half.
    void aSignCutBetweenPiecesIsTakenWhole()
    {
        QString output = QStringLiteral("echo\rkav-safeop 0a1b work");
        QCOMPARE(takeWorkingSigns(output, QStringLiteral("0a1b")), -1L);
        QCOMPARE(output, QStringLiteral("echo\rkav-safeop 0a1b work"));
        const qsizetype from = output.size();
        output += QStringLiteral("ing: 8192 entries\rkav-safeop 0a1b working: 12288 entries\rkav-");
        QCOMPARE(takeWorkingSigns(output, QStringLiteral("0a1b"), from - 100), 12288L);
        QCOMPARE(output, QStringLiteral("echo\rkav-"));
    }
};

QTEST_GUILESS_MAIN(TestPermissionSteps)
#include "tst_permissionsteps.moc"
