/*
 * Runs real programs through `runProgram` and compares what comes back: whether the program
 * started, whether it timed out, its exit code and its output. The quoting tests check
 * `shellQuote` first against fixed strings and then by passing the quoted text through a real
 * shell. Qt Test calls a slot ending in `_data` first and then runs the slot of the same name once
 * per row, with `QFETCH` picking up the columns by name. The programs are named by absolute path,
 * so those files must exist on the machine.
 */
#include "kit/Shell.h"

#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace kit;

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void exitStatus_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("success") << "echo done" << 0 << "done\n";
        QTest::newRow("failure") << "echo no; exit 3" << 3 << "no\n";
        QTest::newRow("high status") << "exit 200" << 200 << "";
        // `$$` is the shell's own process id, so sh kills itself and leaves no exit status to
        // report; the result is then -1.
        QTest::newRow("killed by a signal") << "kill -9 $$" << -1 << "";
        QTest::newRow("stderr merged in order") << "echo one; echo two >&2; echo three" << 0 << "one\ntwo\nthree\n";
    }

    void exitStatus()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const ShellResult result = runProgram("/bin/sh", {"-c", script});
        // A failed start and a timeout also give -1, so only these two flags tell them apart from
        // death by signal.
        QVERIFY(result.started);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.output, output);
    }

    void argumentsReachTheProgramUnread()
    {
        const QStringList args = {"$HOME", "a b", "*", "'", "", "line\nbreak"};
        // printf repeats its format for each argument left over, so every argument gets its own
        // brackets and the empty one still shows as `[]`.
        const ShellResult result = runProgram("/usr/bin/printf", QStringList{"[%s]"} + args);
        QCOMPARE(result.output, QStringLiteral("[$HOME][a b][*]['][][line\nbreak]"));
    }

    void standardInput()
    {
        const QByteArray input = QByteArray("first line\nsecond \xc3\xa4 line\nno newline at end");
        const ShellResult result = runProgram("/bin/cat", {}, input);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, QString::fromUtf8(input));

        // Without input the program sees end of file at once instead of waiting.
        QCOMPARE(runProgram("/bin/cat", {}).output, QString());

        // More than a pipe holds, in and out at the same time.
        const QByteArray big(1 << 20, 'k');
        // cat stops reading once its output pipe is full, so writing all 1,048,576 bytes before
        // reading any would leave both sides waiting.
        QCOMPARE(runProgram("/bin/cat", {}, big).output.size(), big.size());
    }

    void programThatCannotStart()
    {
        const ShellResult result = runProgram("/nonexistent/tool", {"x"});
        QVERIFY(!result.started);
        QCOMPARE(result.exitCode, -1);
        QVERIFY(!result.output.isEmpty());
    }

    void timeoutKills()
    {
        // `exec` puts sleep in the shell's own process; as a child it could outlive a killed shell
        // and keep the output open.
        const ShellResult result = runProgram("/bin/sh", {"-c", "echo before; exec sleep 30"}, {}, 2000);
        QVERIFY(result.started);
        QVERIFY(result.timedOut);
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.output, QStringLiteral("before\n"));
    }

    void quoteForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("plain") << "abc"
                               << "'abc'";
        // No escape works inside single quotes, so the quoting closes, adds `\'` and reopens:
        // `'it'`, `\'`, `'s'`.
        QTest::newRow("one quote") << "it's"
                                   << "'it'\\''s'";
        QTest::newRow("only quotes") << "''"
                                     << "''\\'''\\'''";
    }

    void quoteForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(shellQuote(text), quoted);
    }

    void quotedTextSurvivesTheShell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("quote") << "'";
        QTest::newRow("quotes around") << "'quoted'";
        QTest::newRow("double quote") << "say \"hi\"";
        QTest::newRow("command substitution") << "$(rm -rf x)";
        QTest::newRow("backquotes") << "`id`";
        QTest::newRow("variable") << "$HOME ${PATH}";
        QTest::newRow("newline") << "two\nlines";
        QTest::newRow("trailing newline") << "end\n";
        QTest::newRow("backslashes") << "a\\b\\\\c\\";
        QTest::newRow("separators") << "a; b && c | d > e";
        QTest::newRow("glob and tilde") << "~/* ?";
        QTest::newRow("leading dash") << "-n";
        QTest::newRow("percent") << "100%s";
        QTest::newRow("tab and blanks") << " \t lead and trail \t ";
        QTest::newRow("non-Latin") << QString::fromUtf8("Ærø Grüße €");
    }

    void quotedTextSurvivesTheShell()
    {
        QFETCH(QString, text);
        // The text is an operand after the `%s` format, so `100%s` and `-n` are printed as they
        // stand.
        const ShellResult result = runProgram("/bin/sh", {"-c", "printf %s " + shellQuote(text)});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, text);
    }

    void loginName()
    {
        // whoami reports the effective user as well, so the lookup has to use `geteuid` for the
        // two checks to agree.
        const passwd* entry = ::getpwuid(::geteuid());
        QVERIFY(entry);
        QCOMPARE(currentLoginName(), QString::fromLocal8Bit(entry->pw_name));
        QCOMPARE(currentLoginName(), runProgram("/usr/bin/whoami", {}).output.trimmed());
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
