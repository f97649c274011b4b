#include "kit/Shell.h"
#include "kit/Terminal.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/StepOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// The served helper in a terminal, as a run starts it: it says that it reads long lines, and then a line of steps far
// longer than the 4,095 characters a terminal gathers, continued from one line of the terminal to the next as the
// run breaks it, reaches it whole, each step answered and carried out; every character the terminal would act on
// (the interrupt, quit, suspend, stop and start characters among them), typed behind its literal-next character,
// reaches the step as it stands; and the terminal is set back as it was once the helper ends. A helper ended while a
// line is typed leaves none of that line to the shell that started it.
class TestSafeopServeTerminal : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }
    static constexpr const char* kToken = "0a1b";

    static int modeOf(const QString& path)
    {
        struct stat st = {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // What the terminal says up to the end that done recognises (at most half a minute, in case it never comes).
    static QString until(kit::Terminal& terminal, const std::function<bool(const QString&)>& done)
    {
        QString said;
        QElapsedTimer clock;
        clock.start();
        while (!done(said) && clock.elapsed() < 30000) {
            if (terminal.waitForData(100))
                said += terminal.readAll();
        }
        return said;
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the helper changes modes as root");
    }

    void aLongLineOfStepsIsServedWhole()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        // Folders of names long enough that the line holds well over 4,095 characters, and one for each character
        // the terminal acts on.
        QStringList names;
        for (int i = 0; i < 60; ++i)
            names.append(QStringLiteral("pupil-with-a-long-folder-name-%1").arg(i, 3, 10, QLatin1Char('0')));
        for (const char c : {'\x03', '\x1c', '\x1a', '\x13', '\x11', '\x04', '\x15', '\x7f', '\x17', '\x12', '\x16', '\x0f'})
            names.append(QStringLiteral("mark") + QLatin1Char(c) + QStringLiteral("ed"));
        // Broken as a run breaks it: between two steps, after the next one's token, each line under 4,000 characters.
        QString line;
        qsizetype onLine = 0;
        for (const QString& name : std::as_const(names)) {
            QVERIFY(QDir().mkpath(root + name));
            QCOMPARE(::chmod(QFile::encodeName(root + name).constData(), 0755), 0);
            const QString step = servedStepWords(kit::shellQuote(root), kit::shellQuote(name),
                                                 QStringLiteral("descriptor"), QStringLiteral("/bin/chmod 700"));
            if (!line.isEmpty())
                line += QStringLiteral(" ; --token ") + QLatin1String(kToken) + QLatin1Char(' ');
            if (onLine + step.size() > 3000) {
                line += QStringLiteral("\\\n");
                onLine = 0;
            }
            line += step;
            onLine += step.size() + 14;
        }
        QVERIFY(line.toUtf8().size() > 2 * 4096);
        QVERIFY(line.count(QLatin1Char('\n')) >= 2);

        kit::Terminal terminal;
        QVERIFY(terminal.start({helper(), QStringLiteral("serve"), QStringLiteral("--token"),
                                QString::fromLatin1(kToken)}));
        // The run reads every line end as a carriage return.
        const auto prompted = [&](const QString& said) {
            return atServePrompt(QString(said).replace(QLatin1Char('\n'), QLatin1Char('\r')),
                                 QString::fromLatin1(kToken));
        };
        const QString first = until(terminal, prompted);
        QVERIFY2(first.split(QLatin1Char('\n')).contains(longLinesWords(QString::fromLatin1(kToken))),
                 qPrintable(first));
        QVERIFY(prompted(first));
        QVERIFY(terminal.writeLine(line));
        const QString answered = until(terminal, prompted);
        QVERIFY2(prompted(answered), qPrintable(answered));
        QVERIFY(terminal.writeLine(QStringLiteral("exit")));
        until(terminal, [&](const QString&) { return !terminal.isRunning(); });
        terminal.close();

        // Each step but the last ended by its line, none of them failing, and every folder changed.
        QCOMPARE(answered.count(QStringLiteral("kav-safeop 0a1b end of step\n")), qsizetype(names.size() - 1));
        QVERIFY2(!answered.contains(QStringLiteral(" status ")) && !isFailure(answered), qPrintable(answered));
        for (const QString& name : std::as_const(names))
            QCOMPARE(modeOf(root + name), 0700);
    }
    void aHelperEndedInTheMiddleOfALineLeavesNoneOfItToTheShell()
    {
        QTemporaryDir dir;
        // A root whose name holds shell text, as a set's path may: read out of its quotes, a shell would run it.
        const QString ran = dir.path() + QStringLiteral("/ran");
        const QString root = dir.path() + QStringLiteral("/$(touch ") + ran + QStringLiteral(")/");
        QVERIFY(QDir().mkpath(root));
        const QString step = servedStepWords(kit::shellQuote(root),
                                             kit::shellQuote(QStringLiteral("pupil-") + QString(200, QLatin1Char('n'))),
                                             QStringLiteral("descriptor"), QStringLiteral("/bin/chmod 700"));

        kit::Terminal terminal;
        QVERIFY(terminal.start({QStringLiteral("/bin/bash"), QStringLiteral("--norc"), QStringLiteral("--noprofile"),
                                QStringLiteral("--noediting"), QStringLiteral("-i")}));
        const auto shellPrompt = [](const QString& said) { return said.endsWith(QStringLiteral("# ")); };
        until(terminal, shellPrompt);
        QVERIFY(terminal.writeLine(helper() + QStringLiteral(" serve --token ") + QLatin1String(kToken)));
        const QString first = until(terminal, [](const QString& said) {
            return said.endsWith(QStringLiteral("kav-safeop 0a1b# "));
        });
        QVERIFY2(first.endsWith(QStringLiteral("kav-safeop 0a1b# ")), qPrintable(first));
        const qint64 served = terminal.foregroundGroup();
        QVERIFY(served > 0);
        const auto readSoFar = [served] {
            QFile io(QStringLiteral("/proc/%1/io").arg(served));
            if (!io.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& entry : io.readAll().split('\n')) {
                if (entry.startsWith("rchar: "))
                    return entry.mid(7).toLongLong();
            }
            return qint64(-1);
        };
        // Half the line typed, into the name below the root; the helper ended while it waits for the rest.
        const qint64 before = readSoFar();
        const QString half = step.left(step.size() - 100);
        QVERIFY(terminal.write(half));
        QElapsedTimer clock;
        clock.start();
        while (readSoFar() < before + half.size() && clock.elapsed() < 3000)
            terminal.waitForData(50);
        QCOMPARE(::kill(pid_t(served), SIGKILL), 0);
        until(terminal, shellPrompt);
        QVERIFY(terminal.writeLine(step.mid(half.size()) + QStringLiteral(" ; --token ") + QLatin1String(kToken) +
                                   QLatin1Char(' ') + step));
        QVERIFY(terminal.writeLine(QStringLiteral("echo shell-$((20+22))")));
        const QString after = until(terminal, [](const QString& said) {
            return said.contains(QStringLiteral("shell-42")); // the line typed reads "shell-$((20+22))"
        });
        terminal.close();
        QVERIFY2(after.contains(QStringLiteral("shell-42")), qPrintable(after));
        QVERIFY2(!QFile::exists(ran), qPrintable(after));
    }
};

QTEST_GUILESS_MAIN(TestSafeopServeTerminal)
#include "tst_safeopserveterminal.moc"
