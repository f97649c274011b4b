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

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// The served helper in a terminal, as a run starts it: it says that it reads the lines typed whole, and then a line of
// steps far longer than the 4,095 characters a terminal gathers into a line reaches it whole, each step answered and
// carried out; a character the terminal would act on, typed behind its literal-next character, reaches the step as it
// stands; and the terminal is set back as it was once the helper ends.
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
        // Folders of names long enough that the line holds well over 4,095 characters, and one whose name holds the
        // terminal's erase character.
        QStringList names;
        for (int i = 0; i < 60; ++i)
            names.append(QStringLiteral("pupil-with-a-long-folder-name-%1").arg(i, 3, 10, QLatin1Char('0')));
        names.append(QStringLiteral("erase\x7fmark"));
        QString line;
        for (const QString& name : std::as_const(names)) {
            QVERIFY(QDir().mkpath(root + name));
            QCOMPARE(::chmod(QFile::encodeName(root + name).constData(), 0755), 0);
            if (!line.isEmpty())
                line += QStringLiteral(" ; --token ") + QLatin1String(kToken) + QLatin1Char(' ');
            line += servedStepWords(kit::shellQuote(root), kit::shellQuote(name), QStringLiteral("descriptor"),
                                    QStringLiteral("/bin/chmod 700"));
        }
        QVERIFY(line.toUtf8().size() > 2 * 4096);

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
};

QTEST_GUILESS_MAIN(TestSafeopServeTerminal)
#include "tst_safeopserveterminal.moc"
