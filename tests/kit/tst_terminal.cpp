#include "kit/Places.h"
#include "kit/Terminal.h"

#include "TestData.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <unistd.h>

using namespace kit;

namespace {

QString standIn(const char* name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/kit/terminal/") + QLatin1String(name);
}

QString bash()
{
    return places::systemTool(QStringLiteral("bash"));
}

// A process that still runs: it exists and is not a zombie waiting for a parent that is gone.
bool alive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

} // namespace

class TestTerminal : public QObject
{
    Q_OBJECT

private:
    // Reads into text until done(text) holds or the terminal ends (or a minute has passed: a busy machine may be slow
    // to start a shell, but one that never answers must not hold the test up for ever).
    static bool readUntil(Terminal& terminal, QString& text, const std::function<bool(const QString&)>& done)
    {
        const QDeadlineTimer deadline(kTestWaitMs);
        while (!done(text) && !deadline.hasExpired()) {
            terminal.waitForData(20);
            text += terminal.readAll();
            if (terminal.atEnd() && !done(text))
                break;
        }
        return done(text);
    }

    static bool readUntilContains(Terminal& terminal, QString& text, const QString& part)
    {
        return readUntil(terminal, text, [&](const QString& t) { return t.contains(part); });
    }

    static bool readUntilPrompt(Terminal& terminal, QString& text)
    {
        return readUntil(terminal, text, [](const QString& t) { return Terminal::endsWithPrompt(t); });
    }

    // Starts the controlled bash the way the program does: sh first, then "bash" typed into it.
    static bool startBash(Terminal& terminal, QString* prompt = nullptr)
    {
        QString text;
        if (!terminal.execute(QStringLiteral("sh")) || !readUntilPrompt(terminal, text))
            return false;
        text.clear();
        if (!terminal.writeLine(Terminal::bashCommand()) || !readUntilPrompt(terminal, text))
            return false;
        if (prompt)
            *prompt = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
        return true;
    }

    // Reads until a line "label N" has come and returns N; -1 when none comes.
    static qint64 readNumber(Terminal& terminal, QString& text, const QString& label)
    {
        const QRegularExpression line(QStringLiteral("^%1 (\\d+)$").arg(label),
                                      QRegularExpression::MultilineOption);
        if (!readUntil(terminal, text, [&](const QString& t) { return line.match(t).hasMatch(); }))
            return -1;
        return line.match(text).captured(1).toLongLong();
    }

private slots:
    void cleanup()
    {
        places::clearOverrides();
    }

    // The password goes only to a prompt that reads without echo, and it never comes back in the output.
    void passwordPrompt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("right password") << "s3cret word" << "accepted" << 0;
        QTest::newRow("wrong password") << "guess" << "Sorry, try again." << 1;
        QTest::newRow("empty answer") << "" << "Sorry, try again." << 1;
    }

    void passwordPrompt()
    {
        QFETCH(QString, answer);
        QFETCH(QString, reply);
        QFETCH(int, exitCode);
        Terminal terminal;
        QVERIFY2(terminal.start({bash(), standIn("ask-password.sh")}), qPrintable(terminal.errorString()));
        QString text;
        QVERIFY(readUntil(terminal, text, [](const QString& t) { return t.endsWith(QLatin1String("Password: ")); }));
        QVERIFY(terminal.readsWithoutEcho());
        QVERIFY(terminal.writeLine(answer));
        QVERIFY(readUntil(terminal, text, [&](const QString&) { return terminal.atEnd(); }));
        QCOMPARE(text, QStringLiteral("Password: \n") + reply + QLatin1Char('\n'));
        QTRY_VERIFY_WITH_TIMEOUT(!terminal.isRunning(), kTestWaitMs);
        QCOMPARE(terminal.exitCode(), exitCode);
    }

    // Every character a password may hold reaches a program that reads the line on the terminal, as sudo and ssh
    // read it (canonical, without echo), as it is: a tab, and the characters the terminal acts on (interrupt,
    // erase, kill, end of file, literal next and their kin), typed behind the literal-next character.
    void everyCharacterOfALineIsTypedAsItIs_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("a tab") << QStringLiteral("s3cret\tword");
        QTest::newRow("interrupt, quit, suspend") << QStringLiteral("a\x03b\x1c" "c\x1a" "d");
        QTest::newRow("erase, word erase, kill") << QStringLiteral("pass\x7fword\x17x\x15y");
        QTest::newRow("end of file, first and last") << QStringLiteral("\x04middle\x04");
        QTest::newRow("literal next, reprint, discard") << QStringLiteral("\x16v\x12r\x0fo");
        QTest::newRow("stop and start") << QStringLiteral("s\x13t\x11q");
        QTest::newRow("letters beyond ASCII and a blank") << QStringLiteral("caf\u00e9 \u00fc\u00df");
    }
    void everyCharacterOfALineIsTypedAsItIs()
    {
        QFETCH(QString, line);
        Terminal terminal;
        const QString reader = QStringLiteral(
            "IFS= read -r -s -p 'Password: ' a; echo; printf '%s' \"$a\" | od -An -tx1 | tr -d ' \\n'; echo; echo done");
        QVERIFY2(terminal.start({bash(), QStringLiteral("-c"), reader}), qPrintable(terminal.errorString()));
        QString text;
        QVERIFY(readUntil(terminal, text, [](const QString& t) { return t.endsWith(QLatin1String("Password: ")); }));
        QTRY_VERIFY_WITH_TIMEOUT(terminal.readsWithoutEcho(), kTestWaitMs);
        QVERIFY(terminal.writeLine(line));
        QVERIFY(readUntilContains(terminal, text, QStringLiteral("done")));
        QCOMPARE(text.section(QLatin1Char('\n'), 1, 1), QString::fromLatin1(line.toUtf8().toHex()));
    }

    // What cannot be one line of an answer, and why; everything else can.
    void oneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("a tab") << QStringLiteral("a\tb") << QString();
        QTest::newRow("Control-C") << QStringLiteral("a\x03") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a line feed") << QStringLiteral("a\nb") << QStringLiteral("it holds a line break");
        QTest::newRow("a carriage return") << QStringLiteral("a\rb") << QStringLiteral("it holds a line break");
        QTest::newRow("a NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                               << QStringLiteral("it holds a NUL character");
    }
    void oneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QCOMPARE(Terminal::whyNotOneLine(text), why);
        QCOMPARE(Terminal::isOneLine(text), why.isEmpty());
    }

    // A shell at its prompt echoes what is typed, so it is no place for a password.
    void shellPromptEchoes()
    {
        Terminal terminal;
        QString prompt;
        QVERIFY(startBash(terminal, &prompt));
        QVERIFY2(prompt.startsWith(QLatin1String("bash")), qPrintable(prompt));
        QVERIFY(!terminal.readsWithoutEcho());
        QString text;
        QVERIFY(terminal.writeLine(QStringLiteral("echo $((6*7))")));
        QVERIFY(readUntilPrompt(terminal, text));
        QCOMPARE(text, QStringLiteral("echo $((6*7))\n42\n") + prompt);
    }

    // A path that holds a byte that is no text (read back from a listing as a lone surrogate) reaches the command as
    // that very byte, so that the step acts on the file that was listed and on no other.
    void bytesOfANameThatIsNoTextAreTypedAsTheyAre()
    {
        Terminal terminal;
        QVERIFY(startBash(terminal));
        QString text;
        const QString command = QStringLiteral("printf '%s' 'caf%1' | od -An -tx1");
        QVERIFY(terminal.writeLine(command.arg(QChar(0xDCE9))));
        QVERIFY(readUntilPrompt(terminal, text));
        QVERIFY2(text.contains(QLatin1String(" 63 61 66 e9\n")), qPrintable(text));
        text.clear();
        QVERIFY(terminal.writeLine(command.arg(QChar(0xE9))));
        QVERIFY(readUntilPrompt(terminal, text));
        QVERIFY2(text.contains(QLatin1String(" 63 61 66 c3 a9\n")), qPrintable(text));
    }

    void programsThatEndWithoutAsking_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("never prompts") << "no-prompt.sh"
                                       << "PID * executing as user *\ndone\n" << 0;
        QTest::newRow("refuses") << "refuse.sh"
                                 << "alice is not in the sudoers file.  This incident will be reported.\n" << 1;
    }

    // Everything a program wrote is read, also what it wrote right before it ended.
    void programsThatEndWithoutAsking()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(int, exitCode);
        Terminal terminal;
        QVERIFY(terminal.start({bash(), standIn(qPrintable(script))}));
        QString got;
        QVERIFY(readUntil(terminal, got, [&](const QString&) { return terminal.atEnd(); }));
        QTRY_VERIFY_WITH_TIMEOUT(!terminal.isRunning(), kTestWaitMs);
        QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                        text, QRegularExpression::UnanchoredWildcardConversion))
                     .match(got)
                     .hasMatch(),
                 qPrintable(got));
        QCOMPARE(terminal.exitCode(), exitCode);
        QVERIFY(!terminal.writeLine(QStringLiteral("too late")));
    }

    // A line, the end marker and a character that come in two writes each arrive in several reads, through the
    // notifier, and join up to exactly what was written, the terminal's CR LF made LF once.
    void outputSplitAcrossReads()
    {
        Terminal terminal;
        QSignalSpy announced(&terminal, &Terminal::dataAvailable);
        QVERIFY(terminal.start({bash(), standIn("split-output.sh")}));
        // Read only when the notifier announces data, as a caller does: a read of its own between two turns of
        // the event loop would take the data before the notifier sees it. The stand-in writes its next part only
        // once a piece has been taken (a line typed into the terminal lets it go on), so every part is a read.
        QStringList pieces;
        connect(&terminal, &Terminal::dataAvailable, this, [&] {
            if (const QString piece = terminal.readAll(); !piece.isEmpty()) {
                pieces.append(piece);
                terminal.writeLine(QString());
            }
        });
        QVERIFY(QTest::qWaitFor([&] { return terminal.atEnd(); }, kTestWaitMs));
        if (const QString rest = terminal.readAll(); !rest.isEmpty())
            pieces.append(rest);
        QCOMPARE(pieces.join(QString()), QString::fromUtf8("first half, second half\n---Finished---\nGrüße\n"));
        QVERIFY2(pieces.size() == 7, qPrintable(pieces.join(QLatin1Char('|'))));
        QVERIFY(!announced.isEmpty());
    }

    void escapeSequencesStripped()
    {
        Terminal terminal;
        QVERIFY(terminal.start({bash(), standIn("escapes.sh")}));
        QString text;
        QVERIFY(readUntil(terminal, text, [&](const QString&) { return terminal.atEnd(); }));
        QCOMPARE(text, QStringLiteral("user@host:~$ \n"));
    }

    // The session's environment is ours with the settings that make its text predictable.
    void controlledEnvironment()
    {
        qputenv("PS1", "fancy> ");
        qputenv("PROMPT_COMMAND", "echo hook");
        qputenv("LC_ALL", "de_DE.UTF-8");
        qputenv("KAV_TERMINAL_PROBE", "kept");
        Terminal terminal;
        const bool started = terminal.start(
            {bash(), QStringLiteral("-c"),
             QStringLiteral("echo \"$LC_ALL|$TERM|$HISTFILE|$INPUTRC|${PS1-no PS1}|${PROMPT_COMMAND-none}|"
                            "$KAV_TERMINAL_PROBE\"; tty -s && echo has-tty")});
        qunsetenv("PS1");
        qunsetenv("PROMPT_COMMAND");
        qputenv("LC_ALL", "C.UTF-8");
        qunsetenv("KAV_TERMINAL_PROBE");
        QVERIFY(started);
        QString text;
        QVERIFY(readUntil(terminal, text, [&](const QString&) { return terminal.atEnd(); }));
        QCOMPARE(text, QStringLiteral("C|dumb|/dev/null|/dev/null|no PS1|none|kept\nhas-tty\n"));
    }

    // The user's rc files do not run in the bash the program starts, and it keeps no history.
    void bashWithoutRcFiles()
    {
        QTemporaryDir home;
        for (const char* name : {"/.bashrc", "/.bash_profile", "/.profile"}) {
            QFile rc(home.path() + QLatin1String(name));
            QVERIFY(rc.open(QIODevice::WriteOnly));
            rc.write("echo RC READ; PS1='custom> '\n");
        }
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        Terminal terminal;
        QString prompt;
        const bool started = startBash(terminal, &prompt);
        qputenv("HOME", oldHome);
        QVERIFY(started);
        QVERIFY2(prompt.startsWith(QLatin1String("bash")), qPrintable(prompt));
        QString text;
        QVERIFY(terminal.writeLine(QStringLiteral("echo \"[$HISTFILE]\"")));
        QVERIFY(readUntilPrompt(terminal, text));
        QVERIFY2(text.contains(QLatin1String("\n[/dev/null]\n")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("RC READ")));
    }

    // "sh" comes from the tool-path table, so a test (or another system) can point it elsewhere.
    void executeUsesTheToolTable()
    {
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("sh"));
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/bash\necho \"stand-in sh $#\"\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        places::setToolOverride(QStringLiteral("sh"), fake);
        Terminal terminal;
        QVERIFY(terminal.execute(QStringLiteral("sh")));
        QString text;
        QVERIFY(readUntil(terminal, text, [&](const QString&) { return terminal.atEnd(); }));
        QCOMPARE(text, QStringLiteral("stand-in sh 0\n"));

        // Any other command line runs through that sh with -c.
        Terminal other;
        QVERIFY(other.execute(QStringLiteral("echo hi")));
        text.clear();
        QVERIFY(readUntil(other, text, [&](const QString&) { return other.atEnd(); }));
        QCOMPARE(text, QStringLiteral("stand-in sh 2\n"));
    }

    // Control-C reaches the job in the terminal's foreground and the shell prompts again.
    void interruptStopsTheForegroundJob()
    {
        Terminal terminal;
        QString prompt;
        QVERIFY(startBash(terminal, &prompt));
        const qint64 shellGroup = terminal.foregroundGroup();
        QVERIFY(shellGroup > 0);
        QString text;
        QVERIFY(terminal.writeLine(QStringLiteral("sh -c 'echo job $$; exec sleep 300'")));
        const qint64 job = readNumber(terminal, text, QStringLiteral("job"));
        QTRY_VERIFY_WITH_TIMEOUT(terminal.foregroundGroup() != shellGroup, kTestWaitMs);
        QVERIFY(alive(job));
        text.clear();
        QVERIFY(terminal.interrupt());
        QVERIFY(readUntilPrompt(terminal, text));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(job), kTestWaitMs);
        QCOMPARE(terminal.foregroundGroup(), shellGroup);
        QVERIFY(terminal.isRunning());
    }

    // Close hangs the session up: the shell, its foreground job and its background job all end, and the program is
    // reaped.
    void closeEndsTheWholeSession()
    {
        Terminal terminal;
        QVERIFY(startBash(terminal));
        QString text;
        QVERIFY(terminal.writeLine(QStringLiteral("sleep 300 & echo background $!")));
        const qint64 background = readNumber(terminal, text, QStringLiteral("background"));
        QVERIFY(readUntilPrompt(terminal, text));
        QVERIFY(terminal.writeLine(QStringLiteral("sh -c 'echo foreground $$; exec sleep 300'")));
        const qint64 foreground = readNumber(terminal, text, QStringLiteral("foreground"));
        QVERIFY(alive(background));
        QVERIFY(alive(foreground));

        terminal.close();
        QVERIFY(!terminal.isRunning());
        QVERIFY(terminal.atEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!alive(foreground), kTestWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!alive(background), kTestWaitMs);
        QVERIFY(!terminal.writeLine(QStringLiteral("echo gone")));
    }

    // A program that ignores the hang-up is killed once the grace time is over.
    void closeKillsAProgramThatIgnoresTheHangUp()
    {
        Terminal terminal;
        QVERIFY(terminal.start({bash(), QStringLiteral("-c"), QStringLiteral("trap '' HUP; echo ready; sleep 300")}));
        QString text;
        QVERIFY(readUntilContains(terminal, text, QStringLiteral("ready")));
        // The program would run for five minutes: ended by a signal (no exit status) it was killed, not waited for.
        terminal.close(300);
        QVERIFY(!terminal.isRunning());
        QCOMPARE(terminal.exitCode(), -1);
    }

    void startFailures()
    {
        Terminal terminal;
        QVERIFY(!terminal.start({QStringLiteral("/nonexistent/program")}));
        QVERIFY2(terminal.errorString().contains(QLatin1String("/nonexistent/program")),
                 qPrintable(terminal.errorString()));
        QVERIFY(!terminal.isRunning());
        QVERIFY(!terminal.start({QStringLiteral("relative/path")}));
        QVERIFY(!terminal.start({}));

        QVERIFY(terminal.start({bash(), QStringLiteral("-c"), QStringLiteral("sleep 300")}));
        QVERIFY(!terminal.start({bash()}));
        terminal.close();
        QVERIFY(terminal.start({bash(), QStringLiteral("-c"), QStringLiteral("echo again")}));
        QString text;
        QVERIFY(readUntilContains(terminal, text, QStringLiteral("again")));
    }

    void promptRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("sh") << "$ " << true;
        QTest::newRow("bash") << "output\nbash-5.2$ " << true;
        QTest::newRow("root") << "bash-5.2# " << true;
        QTest::newRow("zsh") << "host% " << true;
        QTest::newRow("no blank") << "$" << false;
        QTest::newRow("text after") << "$ x" << false;
        QTest::newRow("line ended") << "$ \n" << false;
        QTest::newRow("empty") << "" << false;
    }

    void promptRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, prompt);
        QCOMPARE(Terminal::endsWithPrompt(text), prompt);
    }
};

QTEST_GUILESS_MAIN(TestTerminal)
#include "tst_terminal.moc"
