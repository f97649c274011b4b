#include "ConversationProbe.h"

#include "kit/Places.h"
#include "tools/permissions/FarHelper.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionRun.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace permissionstool;
using namespace conversationtest;

// The helper sent to a far computer in the run's conversation, against a probe in place of the pane and the
// terminal: when it goes, how it is sent and checked there, and when it is not sent.
class TestPermissionFarHelper : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::places::clearOverrides(); }

    // The phase between the far shell's first prompt and the first step, against a far side that answers as a
    // computer like this one does, except for what a row changes: the commands typed, the helper's lines decoded
    // back to the program, and where the run goes on with the helper, with the shell form, or ends with an alert.
    void theHelperGoesToAFarComputer_data()
    {
        QTest::addColumn<QString>("system");    // the far side's uname -sm; "=" this computer's
        QTest::addColumn<QString>("missing");   // a tool the far side lacks
        QTest::addColumn<QString>("folder");    // what mktemp -d gave
        QTest::addColumn<QString>("complaint"); // what the second batch said; "<jammed>": it was not typed whole
        QTest::addColumn<bool>("damaged");      // the copy's checksum differs
        QTest::addColumn<QString>("status");    // the copy's exit status when it ran
        QTest::addColumn<bool>("readable");     // this computer's copy can be read
        QTest::addColumn<QString>("ending");    // helper, shell or alert
        QTest::addColumn<QString>("said");      // in the log line, or the alert's explanation

        const QString folder = QStringLiteral("/tmp/kavrelund-helper.Ab3dE6gH9j");
        QTest::newRow("like this one") << "=" << "" << folder << "" << false << "2" << true << "helper"
                                       << "kav-safeop was sent to 10.9.9.9: its steps walk";
        QTest::newRow("another system") << "Linux aarch64" << "" << folder << "" << false << "2" << true << "shell"
                                        << "(its system is \"Linux aarch64\", this computer's \"" + localSystem();
        QTest::newRow("no sha256sum there") << "=" << "sha256sum" << folder << "" << false << "2" << true << "shell"
                                            << "(it has no sha256sum)";
        QTest::newRow("no private folder") << "=" << "" << "" << "" << false << "2" << true << "shell"
                                           << "(no private folder could be made there)";
        QTest::newRow("a batch that cannot be written")
            << "=" << "" << folder << "bash: " + folder + "/helper.b64: No space left on device" << false << "2" << true
            << "alert" << "Writing it there failed: bash: " + folder + "/helper.b64: No space left on device";
        QTest::newRow("a batch the terminal does not take whole")
            << "=" << "" << folder << "<jammed>" << false << "2" << true << "alert" << "";
        QTest::newRow("checksum mismatch") << "=" << "" << folder << "" << true << "2" << true << "alert"
                                           << "The copy that arrived differs from this computer's (SHA-256 ";
        QTest::newRow("it cannot run there") << "=" << "" << folder << "" << false << "126" << true << "shell"
                                             << "(it cannot run there)";
        QTest::newRow("this computer's copy unreadable") << "=" << "" << folder << "" << false << "2" << false
                                                         << "shell" << "(this computer's copy cannot be read";
    }
    void theHelperGoesToAFarComputer()
    {
        QFETCH(QString, system);
        QFETCH(QString, missing);
        QFETCH(QString, folder);
        QFETCH(QString, complaint);
        QFETCH(bool, damaged);
        QFETCH(QString, status);
        QFETCH(bool, readable);
        QFETCH(QString, ending);
        QFETCH(QString, said);

        // A program of 100,000 bytes that compress poorly: several batches.
        QTemporaryDir dir;
        QByteArray program(100000, 0);
        QRandomGenerator random(35);
        for (char& byte : program)
            byte = char(random.bounded(256));
        const QString helper = dir.filePath(QStringLiteral("kav-safeop"));
        {
            QFile file(helper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(program);
        }
        kit::places::setToolOverride(QStringLiteral("kav-safeop"),
                                     readable ? helper : dir.filePath(QStringLiteral("missing")));

        Conversation run;
        Probe probe;
        probe.onlyErrors = false;
        probe.set = permissionstest::set("Remote", {"/srv/x|root|wheel||700"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        for (const char* step : {"S|bash-5.2$ ", "R|admin@far:~$ ", "R|bash-5.2$ "})
            feed(run, probe, QString::fromLatin1(step));
        const QString frame = frameOf(probe.writes.last());
        QVERIFY(!frame.isEmpty());
        QVERIFY(probe.writes.last().contains(QLatin1String("; uname -sm; ")));
        QString answer = frame + "\r" + (system == QLatin1String("=") ? localSystem() : system) + "\r";
        if (!missing.isEmpty())
            answer += "missing " + missing + "\r";
        feed(run, probe, "R|" + probe.writes.last() + "\r" + answer + frame + "\rbash-5.2$ ");

        qsizetype sent = probe.writes.size();
        if (system == QLatin1String("=") && missing.isEmpty() && readable) {
            // A private folder, a leftover of a killed run of this user's removed first, echo off for the transfer.
            const QString folderCommand = probe.writes.last();
            QVERIFY(folderCommand.contains(QLatin1String("mktemp -d \"${TMPDIR:-/tmp}/kavrelund-helper.XXXXXXXXXX\"")));
            QVERIFY(folderCommand.contains(QLatin1String("! kill -0 \"$(cat \"$o/shell\")\"")));
            QVERIFY(folderCommand.contains(QLatin1String("trap 'rm -rf -- \"$kavh\"' EXIT && trap exit HUP TERM")));
            QVERIFY(folderCommand.contains(QLatin1String("&& stty -echo && ")));
            feed(run, probe, "R|" + folderCommand + "\r" + frame + "\r" + folder + "\r" + frame + "\rbash-5.2$ ");
        }
        QStringList lines;
        int batches = 0;
        while (probe.writes.size() > sent && probe.writes.last().startsWith(QLatin1String("head -n "))) {
            sent = probe.writes.size();
            ++batches;
            QStringList batch = probe.writes.last().split(QLatin1Char('\n'));
            // Lines of base64 only (no ssh escape, no control key), far under the terminal's line limit.
            QCOMPARE(batch.first(), QStringLiteral("head -n %1 >> '%2/helper.b64'").arg(batch.size() - 1).arg(folder));
            batch.removeFirst();
            for (const QString& line : std::as_const(batch))
                QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/=]{1,76}$")).match(line).hasMatch());
            lines += batch;
            QVERIFY(probe.statuses.last().startsWith(QLatin1String("Sending kav-safeop to 10.9.9.9: ")));
            if (batches == 1 && complaint == QLatin1String("<jammed>"))
                probe.jammedWrite = int(probe.writes.size());
            if (!run.isRunning())
                break;
            feed(run, probe, QStringLiteral("R|") + (batches == 2 && !complaint.isEmpty() ? complaint + "\r" : QString()) +
                                 QStringLiteral("bash-5.2$ "));
        }
        if (batches > 0 && complaint.isEmpty()) {
            QVERIFY(batches >= 3);
            QCOMPARE(probe.maximum, batches);
            // The lines are the program, gzip'ed.
            QProcess gunzip;
            gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
            gunzip.write(QByteArray::fromBase64(lines.join(QString()).toLatin1()));
            gunzip.closeWriteChannel();
            QVERIFY(gunzip.waitForFinished());
            QVERIFY(gunzip.readAllStandardOutput() == program);
            QCOMPARE(probe.writes.last(), "stty echo; base64 -d < '" + folder + "/helper.b64' | gzip -dc > '" + folder +
                                              "/kav-safeop'; printf '%s\\n' '" + frame + "'; sha256sum < '" + folder +
                                              "/kav-safeop'; printf '%s\\n' '" + frame + "'");
            QByteArray sum = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
            if (damaged)
                sum[0] = sum[0] == '0' ? '1' : '0';
            feed(run, probe, "R|" + frame + "\r" + QString::fromLatin1(sum) + "  -\r" + frame + "\rbash-5.2$ ");
            if (!damaged) {
                QCOMPARE(probe.writes.last(), "rm -f -- '" + folder + "/helper.b64' && chmod 700 -- '" + folder +
                                                  "/kav-safeop' && { '" + folder + "/kav-safeop' >/dev/null 2>&1; "
                                                  "printf '%s\\n' '" + frame + "' \"$?\" '" + frame + "'; }");
                feed(run, probe, "R|" + frame + "\r" + status + "\r" + frame + "\rbash-5.2$ ");
            }
        }

        for (const QString& typed : std::as_const(probe.writes)) {
            for (const QString& line : typed.split(QLatin1Char('\n')))
                QVERIFY(line.toUtf8().size() < 1024);
        }
        if (ending == QLatin1String("alert")) {
            QVERIFY(!run.isRunning());
            QCOMPARE(probe.alerts, QStringList{"kav-safeop could not be sent to 10.9.9.9."});
            QVERIFY(!probe.writes.last().contains(QLatin1String(" step ")));
            QVERIFY(!probe.writes.last().contains(QLatin1String("chmod 700 -- ")));
            return;
        }
        QVERIFY2(probe.details.contains(said), qPrintable(probe.details));
        QVERIFY(probe.alerts.isEmpty());
        QVERIFY(run.isRunning());
        QCOMPARE(probe.writes.last(), run.bpsharray.at(1));
        if (ending == QLatin1String("helper")) {
            // The far copy, named by its absolute path as a run on this computer names its own, serves every step;
            // its "exit" comes before the far shell's and this shell's.
            const QString sudo = commandPrefix(QStringLiteral("admin"));
            QCOMPARE(run.bpsharray.size(), 7);
            QVERIFY2(run.bpsharray.at(1).startsWith(sudo + "-p '[sudo] password for this run ("), qPrintable(run.bpsharray.at(1)));
            QVERIFY2(run.bpsharray.at(1).contains("): ' '" + folder + "/kav-safeop' serve --token "),
                     qPrintable(run.bpsharray.at(1)));
            QCOMPARE(run.bpsharray.at(2), "--root '/srv/' --path 'x' --file-as name -- " +
                                              toolWord(QStringLiteral("/usr/sbin/chown")) + "  'root':'wheel'");
            QVERIFY(run.bpsharray.at(3).startsWith(QLatin1String("--root '/srv/' --path 'x' ")));
            QCOMPARE(run.bpsharray.mid(4), (QStringList{"exit", "exit", "exit"}));
        } else {
            QCOMPARE(run.bpsharray.size(), 5);
            QVERIFY(run.bpsharray.at(1).contains(QLatin1String(" -c '(r=/ b=; for c in '\\''srv'\\''; do ")));
            QVERIFY(!run.bpsharray.join(QString()).contains(QLatin1String("kav-safeop")));
            QCOMPARE(run.bpsharray.mid(3), (QStringList{"exit", "exit"}));
        }
    }
};

QTEST_GUILESS_MAIN(TestPermissionFarHelper)
#include "tst_permissionfarhelper.moc"
