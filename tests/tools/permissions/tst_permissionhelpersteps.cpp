#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;
using permissionstest::modeOf;

// The helper's steps beside the system's chmod and chown: the modes and owners it takes, the options it refuses, and
// the served helper taking one step a line.
class TestPermissionHelperSteps : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::places::clearOverrides(); }

    // On this computer the helper changes modes itself, walking by descriptors (chmod -R would look each entry up
    // again by name): for every mode form, on files and folders with special bits, with and without -R over a
    // tree holding links, the result is the one chmod gives.
    void theHelpersModesAreChmods_data()
    {
        QTest::addColumn<QString>("args");
        for (const char* args : {"700", "0755", "00755", "2755", "1777", "u+x", "go-w", "a=r", "u=rwx,go=rx", "a+X",
                                 "o+t", "g+s", "u-s", "=r", "+w", "-x", "g=u", "o=g", "u+rw-x,g=o", "ug+rwX,o-rwx",
                                 "a=", "-R 700", "-R go-rwx", "-R u=rwX,go=rX", "-Rf 733", "-v 700", "-c 644",
                                 "-R -v go-w", "-Rc u=rwX,go=", "--verbose --recursive 2755", "-Rvf a+X",
                                 "--changes -- 711", "--reference=REF", "-R --reference=REF", "-Rv --reference REF",
                                 "-R --preserve-root 777", "--no-preserve-root -R 700", "--preserve-root -v 711"})
            QTest::newRow(args) << QString::fromLatin1(args);
    }
    void theHelpersModesAreChmods()
    {
        QFETCH(QString, args);
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference"));
        QFile(reference).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(reference).constData(), 02751);
        args.replace(QLatin1String("REF"), kit::shellQuote(reference));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QFile(outside).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(outside).constData(), 0644);
        // Two copies of each start: one for chmod, one for the helper.
        const auto make = [&](const QString& top, bool folder, int mode) {
            if (folder) {
                QDir().mkpath(top + "/x/y");
                QFile(top + "/f").open(QIODevice::WriteOnly);
                QFile(top + "/x/y/h").open(QIODevice::WriteOnly);
                QFile::link(outside, top + "/x/link");
            } else {
                QFile(top).open(QIODevice::WriteOnly);
            }
            ::chmod(QFile::encodeName(top).constData(), mode_t(mode));
        };
        const auto modes = [](const QString& top) {
            QStringList found{QString::number(modeOf(top), 8)};
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString entry = it.next();
                found.append(entry.mid(top.size()) + " " + QString::number(modeOf(entry), 8));
            }
            found.sort();
            return found;
        };
        QStringList theirs;
        QStringList ours;
        // What -v and -c print, line by line (a folder's entries come in no set order), with the paths of the two
        // copies made alike.
        const auto said = [&](const QString& output, const QString& copy) {
            QStringList lines = QString(output).replace(dir.filePath(copy), QStringLiteral("<top>"))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.sort();
            return lines;
        };
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("chmod"))) && QDir().mkpath(dir.filePath(QStringLiteral("helper"))));
        int n = 0;
        for (const int start : {0644, 0755, 02755, 06711, 01700, 0}) {
            for (const bool folder : {false, true}) {
                const QString name = QStringLiteral("e%1").arg(n++);
                make(dir.filePath("chmod/" + name), folder, start);
                make(dir.filePath("helper/" + name), folder, start);
                const kit::ShellResult chmod = kit::runProgram(
                    QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), "/bin/chmod " + args + " " + kit::shellQuote(dir.filePath("chmod/" + name))});
                const kit::ShellResult helper = kit::runProgram(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                           kit::shellQuote(dir.filePath(QStringLiteral("helper/"))) +
                                                           " --path " + name + " --file-as descriptor -- /bin/chmod " +
                                                           args});
                theirs += modes(dir.filePath("chmod/" + name)) + said(chmod.output, QStringLiteral("chmod"));
                ours += modes(dir.filePath("helper/" + name)) + said(helper.output, QStringLiteral("helper"));
                QCOMPARE(helper.exitCode, chmod.exitCode);
            }
        }
        QCOMPARE(ours, theirs);
        QCOMPARE(modeOf(outside), 0644);
    }

    // A chmod option the helper does not carry out itself is never handed to a chmod -R that looks entries up by
    // name, and words chmod would refuse get chmod's own refusal (with its line that points to --help): the step
    // changes nothing and its lines read as a failure.
    void theHelperRefusesOtherChmodOptions_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("lines");
        QTest::newRow("-Rx 777") << "-Rx 777" << 2;
        QTest::newRow("-R 777 extra") << "-R 777 extra" << 1;
        QTest::newRow("--reference=/no/such/file") << "--reference=/no/such/file" << 1;
        QTest::newRow("--reference=/etc/hostname 777") << "--reference=/etc/hostname 777" << 1;
        QTest::newRow("-R") << "-R" << 2;
        QTest::newRow("+a") << "+a \"x allow read\"" << 2;
        QTest::newRow("-R u+q") << "-R u+q" << 2;
        QTest::newRow("-q 700") << "-q 700" << 2;
        QTest::newRow("--frob 700") << "--frob 700" << 2;
        QTest::newRow("--help") << "--help" << 1;
    }
    void theHelperRefusesOtherChmodOptions()
    {
        QFETCH(QString, args);
        QFETCH(int, lines);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("u/x"))));
        ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("u"))).constData(), 0700);
        const kit::ShellResult step = kit::runProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                               kit::shellQuote(dir.path() + "/") +
                                                               " --path u --file-as descriptor -- /bin/chmod " + args});
        QCOMPARE(step.exitCode, 1);
        QVERIFY2(isFailure(step.output), qPrintable(step.output));
        QCOMPARE(step.output.count(QLatin1Char('\n')), lines);
        if (lines == 2)
            QVERIFY2(step.output.endsWith(QLatin1String("Try '/bin/chmod --help' for more information.\n")),
                     qPrintable(step.output));
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("u"))), 0700);
    }

    // On this computer the helper gives owners itself, walking by descriptors (chown -R would look each entry up
    // again by name): for every owner form and option it carries out, on a folder tree holding a link and on a
    // file, the owners, what -v and -c say, the refusals and the exit status are chown's own.
    void theHelpersOwnersAreChowns_data()
    {
        QTest::addColumn<QString>("args");
        for (const char* args :
             {"root", "root:root", ":staff", "root:", "nobody:", "1234", "1234:5678", ":5678", "+0", "0:50",
              "root:+50", "1234:staff", "root.staff", "root.+50", ":", "''", "nosuch", "root:nosuch", "1234:", "a.b",
              "4294967295", "-R root:staff", "-Rv root:staff", "-Rc :staff", "-Rcf 1234", "-v nobody:",
              "-c 1234:5678", "-hv root", "-R -h -v 0:0", "--verbose --recursive 0:50", "--changes -- root",
              "--no-dereference --silent -v root", "-Rv :", "-vR root:+50", "-R -v --reference=/etc/passwd",
              "-v --reference /etc/passwd", "--reference=/no/such/file", "-v", "-R -P root:staff",
              "-RPv 0:50", "--from=1234 -Rv 0", "--from=:5678 -R root", "--from=1234:5678 -Rc :50",
              "--from=0:0 -Rv 1234", "--from 4321 -v 0", "--from=nosuch 0", "--preserve-root -R 0",
              "--no-preserve-root -Rv root:staff"})
            QTest::newRow(args) << QString::fromLatin1(args);
    }
    void theHelpersOwnersAreChowns()
    {
        QFETCH(QString, args);
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QFile(outside).open(QIODevice::WriteOnly);
        QVERIFY(::chown(QFile::encodeName(outside).constData(), 4321, 4321) == 0);
        // Two copies of each start, owned by a numeric user and group, one entry by root: one for chown, one for
        // the helper.
        const auto make = [&](const QString& top) {
            QDir().mkpath(top + "/d/e");
            QFile(top + "/d/f").open(QIODevice::WriteOnly);
            QFile(top + "/d/e/g").open(QIODevice::WriteOnly);
            QFile::link(outside, top + "/d/l");
            ::chmod(QFile::encodeName(top + "/d/f").constData(), 06755);
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), 1234, 5678) == 0);
            QVERIFY(::lchown(QFile::encodeName(top + "/d/e/g").constData(), 0, 0) == 0);
        };
        const auto owners = [](const QString& top) {
            QStringList found;
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString entry = it.next();
                struct stat st = {};
                ::lstat(QFile::encodeName(entry).constData(), &st);
                found.append(QStringLiteral("%1 %2:%3 %4").arg(entry.mid(top.size())).arg(st.st_uid).arg(st.st_gid)
                                 .arg(st.st_mode & 07777, 0, 8));
            }
            found.sort();
            return found;
        };
        // What chown says, line by line (a folder's entries come in no set order), the two copies' paths made alike.
        const auto said = [&](const QString& output, const QString& copy) {
            QStringList lines = QString(output).replace(dir.filePath(copy) + "/", QString())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.sort();
            return lines;
        };
        for (const QString& operand : {QStringLiteral("d"), QStringLiteral("d/f")}) {
            const QString chownCopy = dir.filePath(QStringLiteral("chown"));
            const QString helperCopy = dir.filePath(QStringLiteral("helper"));
            QDir(chownCopy).removeRecursively();
            QDir(helperCopy).removeRecursively();
            make(chownCopy);
            make(helperCopy);
            const kit::ShellResult chown = kit::runProgram(
                QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "cd " + kit::shellQuote(chownCopy) +
                                                                      " && LC_ALL=C /usr/bin/chown " + args + " " +
                                                                      operand + " 2>&1"});
            const kit::ShellResult helper = kit::runProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("LC_ALL=C " KAV_BIN_DIR "/kav-safeop step --root ") +
                                           kit::shellQuote(helperCopy) + " --path " + operand +
                                           " --file-as name -- /usr/bin/chown " + args});
            QCOMPARE(said(helper.output, QStringLiteral("helper")), said(chown.output, QStringLiteral("chown")));
            QCOMPARE(owners(helperCopy), owners(chownCopy));
            QCOMPARE(helper.exitCode, chown.exitCode);
        }
        struct stat st = {};
        ::stat(QFile::encodeName(outside).constData(), &st);
        QCOMPARE(st.st_uid, 4321u);
    }

    // A chown option the helper does not carry out itself (one that follows links), a
    // further operand, or another tool than chown and chmod: the step changes nothing and its one line reads as a
    // failure.
    void theHelperRefusesOtherChownOptions_data()
    {
        QTest::addColumn<QString>("words");
        for (const char* words : {"/usr/bin/chown -L -R 0", "/usr/bin/chown -RH 0", "/usr/bin/chown --dereference 0",
                                  "/usr/bin/chown -1", "/usr/bin/chown 0 extra",
                                  "/usr/bin/chown --reference=/etc/passwd 0", "/bin/rm -rf", "/bin/chgrp 0"})
            QTest::newRow(words) << QString::fromLatin1(words);
    }
    void theHelperRefusesOtherChownOptions()
    {
        QFETCH(QString, words);
        if (::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("u/x"))));
        QVERIFY(::chown(QFile::encodeName(dir.filePath(QStringLiteral("u"))).constData(), 1234, 1234) == 0);
        const kit::ShellResult step = kit::runProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(KAV_BIN_DIR "/kav-safeop step --root ") +
                                                               kit::shellQuote(dir.path() + "/") +
                                                               " --path u --file-as name -- " + words});
        QCOMPARE(step.exitCode, 1);
        QVERIFY2(isFailure(step.output), qPrintable(step.output));
        QCOMPARE(step.output.count(QLatin1Char('\n')), 1);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("u/x"))));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("u"))).ownerId(), 1234u);
    }

    // One helper serves a whole run: each line it reads is a step's words, carried out and answered as the per-call
    // form answers it, then its prompt. A line that is no step (a quote left open, a shell expansion or a second
    // command, words that are no step) is one failed line and runs nothing; "exit" ends it, and what follows is not
    // read.
    void aServedHelperTakesOneStepALine()
    {
        if (::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        QVERIFY(QDir().mkpath(root + "jdoe/Public"));
        const QString marker = dir.filePath(QStringLiteral("ran"));
        const QString prompt = servePrompt(QStringLiteral("0a1b"));
        const QString rootWord = kit::shellQuote(root);
        // Each line, and whether it is a step.
        const QList<std::pair<QString, bool>> lines{
            {servedStepWords(rootWord, QStringLiteral("'jdoe'"), QStringLiteral("name"),
                             QStringLiteral("/usr/bin/chown -Rv '1234':'5678'")), true},
            {servedStepWords(rootWord, QStringLiteral("'jdoe/Public'"), QStringLiteral("descriptor"),
                             QStringLiteral("/bin/chmod -v 711")), true},
            {servedStepWords(rootWord, QStringLiteral("\"jdoe\""), QStringLiteral("descriptor"),
                             QStringLiteral("/bin/chmod \"g+w\"")), true},
            {servedStepWords(rootWord, QStringLiteral("'jdoe"), QStringLiteral("name"), QStringLiteral("/usr/bin/chown 0")), false},
            {servedStepWords(rootWord, QStringLiteral("jdoe"), QStringLiteral("name"),
                             "/usr/bin/chown 0; touch " + kit::shellQuote(marker)), false},
            {servedStepWords(rootWord, QStringLiteral("\"$HOME\""), QStringLiteral("name"), QStringLiteral("/usr/bin/chown 0")), false},
            {servedStepWords(rootWord, QStringLiteral("`touch ") + marker + "`", QStringLiteral("name"),
                             QStringLiteral("/usr/bin/chown 0")), false},
            {"/bin/touch " + kit::shellQuote(marker), false},
            {QStringLiteral("--root ") + rootWord + " --path jdoe -- chmod 700", false},
        };
        QString input;
        for (const auto& entry : lines)
            input += entry.first + "\n";
        input += QStringLiteral("exit\n") +
                 servedStepWords(rootWord, QStringLiteral("'jdoe'"), QStringLiteral("name"), QStringLiteral("/usr/bin/chown 0")) +
                 "\n";
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral(KAV_BIN_DIR "/kav-safeop"), {"serve", "--token", "0a1b"});
        QVERIFY(helper.waitForStarted());
        helper.write(input.toUtf8());
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(kTestWaitMs));
        QCOMPARE(helper.exitCode(), 0);
        const QString output = QString::fromUtf8(helper.readAll());
        // A prompt first, one after each line up to "exit".
        QVERIFY2(output.startsWith(prompt), qPrintable(output));
        QVERIFY2(output.endsWith(prompt), qPrintable(output));
        const QStringList answers = output.mid(prompt.size()).split(prompt);
        QCOMPARE(answers.size(), lines.size() + 1);
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(isFailure(answers.at(i)) != lines.at(i).second, qPrintable(lines.at(i).first + " -> " + answers.at(i)));
        QVERIFY2(answers.at(0).contains("changed ownership of '" + root + "jdoe/Public' from root:root to 1234:5678\n"),
                 qPrintable(answers.at(0)));
        QVERIFY2(answers.at(1).startsWith("mode of '" + root + "jdoe/Public' changed from 0755 (rwxr-xr-x) to 0711"),
                 qPrintable(answers.at(1)));
        // A line that is no step: its refusal, and the line that gives the run the step's status; a step that did all
        // it was asked gives none.
        for (qsizetype i = 0; i < 3; ++i)
            QVERIFY2(!answers.at(i).contains(QLatin1String("kav-safeop 0a1b status")), qPrintable(answers.at(i)));
        for (qsizetype i = 3; i < lines.size(); ++i) {
            QCOMPARE(answers.at(i).count(QLatin1Char('\n')), 2);
            QVERIFY2(answers.at(i).endsWith(QLatin1String("\nkav-safeop 0a1b status 1: 0 entries left as they were\n")),
                     qPrintable(answers.at(i)));
        }
        QVERIFY(!QFileInfo::exists(marker));
        // The line after "exit" was not carried out.
        QCOMPARE(QFileInfo(root + "jdoe").ownerId(), 1234u);
        QCOMPARE(modeOf(root + "jdoe") & 0070, 0070);
        QCOMPARE(modeOf(root + "jdoe/Public"), 0711);
    }
    // A run joins steps on one line only where the helper takes the line as steps: a step whose options hold shell
    // text (which the helper refuses a whole line for) goes alone, so that the good step beside it still runs and the
    // bad one is the one failure it is; plain steps, quoted names among them, share a line and are each answered.
    void aStepIsJoinedOnlyWhereTheHelperTakesTheLine_data()
    {
        QTest::addColumn<QString>("modeWords");
        QTest::newRow("plain") << "/bin/chmod 700";
        QTest::newRow("a quote in a name") << "/bin/chmod 700 'o'\\''brien'";
        QTest::newRow("an ampersand") << "/bin/chmod 700 &";
        QTest::newRow("a pipe") << "/bin/chmod 700 | cat";
        QTest::newRow("a glob") << "/bin/chmod -R 700 *";
        QTest::newRow("an expansion") << "/bin/chmod $MODE";
        QTest::newRow("a quote left open") << "/bin/chmod 'u+x";
        QTest::newRow("a comment") << "/bin/chmod 700 #x";
        QTest::newRow("a semicolon") << "/bin/chmod 700; true";
        QTest::newRow("a redirection") << "/bin/chmod 700 >/tmp/x";
    }
    void aStepIsJoinedOnlyWhereTheHelperTakesTheLine()
    {
        QFETCH(QString, modeWords);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        QVERIFY(QDir().mkpath(root + "a"));
        QVERIFY(QDir().mkpath(root + "b"));
        const QString rootWord = kit::shellQuote(root);
        const QString good = servedStepWords(rootWord, QStringLiteral("'a'"), QStringLiteral("name"),
                                             QStringLiteral("/bin/chmod 700"));
        const QString other = servedStepWords(rootWord, QStringLiteral("'b'"), QStringLiteral("name"), modeWords);
        QVERIFY(!typedAlone(good));
        if (typedAlone(other))
            return; // typed on a line of its own, as every step was typed before lines of steps
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral(KAV_BIN_DIR "/kav-safeop"), {"serve", "--token", "0a1b"});
        QVERIFY(helper.waitForStarted());
        helper.write((good + " ; --token 0a1b " + other + "\nexit\n").toUtf8());
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(helper.readAll());
        // Two steps answered, the first ended by the token's line, and the first carried out.
        QVERIFY2(output.contains(QLatin1String("\nkav-safeop 0a1b end of step\n")) ||
                     output.contains(QLatin1String("# kav-safeop 0a1b end of step\n")),
                 qPrintable(output));
        QCOMPARE(modeOf(root + "a") & 0777, 0700);
    }
};

QTEST_GUILESS_MAIN(TestPermissionHelperSteps)
#include "tst_permissionhelpersteps.moc"
