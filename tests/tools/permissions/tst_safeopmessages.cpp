#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// What the helper's chmod and chown say and do beside the system's own, on twin folders: names that no shell reads
// as they are (line feeds, tabs, quotes, backslashes, bytes that are no text, a colon, a leading "-") quoted as the
// tools quote them in the C locale and in a UTF-8 one; paths that are not there, or run through a file, with the
// tools' reasons; -f as quiet as the tools; and the entries the tools change without following anything (a FIFO, a
// link under chown -h) changed too.
class TestSafeopMessages : public QObject
{
    Q_OBJECT

    // The odd names, as bytes.
    static QList<QByteArray> names()
    {
        return {QByteArray("a\nb"),   QByteArray("a\n"),        QByteArray("\ta"),     QByteArray("it's"),
                QByteArray("it's\n"), QByteArray("a\n'b"),      QByteArray("back\\n"), QByteArray("sp ace"),
                QByteArray("caf\xc3\xa9"), QByteArray("bad\xff"), QByteArray("x\x01y"), QByteArray("q?"),
                QByteArray("a:b"),    QByteArray("#a"),         QByteArray("~a"),      QByteArray("{"),
                QByteArray("eq=1"),   QByteArray("at@x"),       QByteArray("it's $"),  QByteArray("'"),
                QByteArray("a\x7f"),  QByteArray("-dash"),      QByteArray("3\n4'"),   QByteArray("plain")};
    }

    // A name as the shell script makes it: printf's octal escapes, and an X taken off again, so that a line feed at
    // the end stays.
    static QByteArray nameWord(const QByteArray& name)
    {
        QByteArray octal;
        for (const char c : name)
            octal += "\\" + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        return "\"$(printf '" + octal + "X')\"";
    }

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // Removes a folder by its bytes when the test ends, however it ends: names that are no text are beyond QDir.
    struct RemovedByBytes
    {
        QString path;
        ~RemovedByBytes() { QProcess::execute(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--"), path}); }
    };

    // Runs script in sh and gives what it printed, the two sides' folders both named <top>.
    static QByteArray run(const QByteArray& script, const QString& top)
    {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), QStringList());
        shell.write(script);
        shell.closeWriteChannel();
        shell.waitForFinished(-1);
        QByteArray out = shell.readAllStandardOutput();
        out.replace(QFile::encodeName(top + "/system"), "<top>");
        out.replace(QFile::encodeName(top + "/helper"), "<top>");
        return out;
    }

private slots:
    // Every odd name under each tool's words: a folder of that name, a missing path below it, and a tree holding
    // every name walked with -R. The system tool and the helper say the same bytes and end with the same status.
    void oddNamesAreQuotedAsTheToolsQuoteThem_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QByteArray>("below"); // appended to each name's path
        for (const char* locale : {"C", "C.UTF-8"}) {
            const auto row = [&](const char* words, const char* below) {
                QTest::addRow("%s, %s%s", locale, words, below) << QByteArray(locale) << QByteArray(words)
                                                                << QByteArray(below);
            };
            row("/bin/chmod -v 755", "");
            row("/bin/chmod -w", "");
            row("/bin/chmod -v 755", "/nosuch");
            row("/bin/chmod -fv 755", "/nosuch");
            row("/bin/chmod -f 755", "/nosuch");
            row("/bin/chmod -Rv 700", "/..tree");
            if (::geteuid() == 0) {
                row("/usr/bin/chown -v 0:0", "");
                row("/usr/bin/chown -c :0", "/nosuch");
                row("/usr/bin/chown -Rv 0", "/..tree");
            }
        }
    }
    void oddNamesAreQuotedAsTheToolsQuoteThem()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, words);
        QFETCH(QByteArray, below);
        QTemporaryDir dir;
        const RemovedByBytes removed{dir.path()};
        const QByteArray top = QFile::encodeName(dir.path());
        const bool tree = below == "/..tree";
        QByteArray script = "umask 022\n";
        for (const char* side : {"system", "helper"}) {
            const QByteArray base = top + "/" + side;
            QVERIFY(::mkdir(base.constData(), 0755) == 0);
            if (tree)
                QVERIFY(::mkdir((base + "/tree").constData(), 0755) == 0);
            for (const QByteArray& name : names()) {
                const QByteArray path = base + (tree ? "/tree/" : "/") + name;
                QVERIFY(::mkdir(path.constData(), 0777) == 0);
                QVERIFY(::chmod(path.constData(), 0777) == 0);
            }
        }
        const QString fileAs = words.contains("chown") ? "name" : "descriptor";
        const QList<QByteArray> targets = tree ? QList<QByteArray>{QByteArray("tree")} : names();
        QByteArray theirs;
        QByteArray ours;
        for (const QByteArray& name : targets) {
            const QByteArray word = tree ? QByteArray("tree") : nameWord(name);
            const QByteArray rest = tree ? QByteArray() : below;
            theirs += "n=" + word + "; n=${n%X}; LC_ALL=" + locale + " " + words + " \"" + top + "/system/$n" + rest +
                      "\" 2>&1; echo \"rc $?\"\n";
            ours += "n=" + word + "; n=${n%X}; LC_ALL=" + locale + " " + QFile::encodeName(helper()) +
                    " step --root " + top + "/helper --path \"$n" + rest + "\" --file-as " + fileAs.toLatin1() +
                    " -- " + words + " 2>&1; echo \"rc $?\"\n";
        }
        QByteArray expected = run(script + theirs, dir.path());
        QByteArray actual = run(script + ours, dir.path());
        QCOMPARE(int(expected.count("rc ")), int(targets.size()));
        if (qEnvironmentVariableIsSet("KAV_SHOW_TOOL_LINES"))
            qInfo().noquote() << expected;
        if (tree) {
            // A folder's entries come in no set order.
            QList<QByteArray> a = expected.split('\n');
            QList<QByteArray> b = actual.split('\n');
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            expected = a.join('\n');
            actual = b.join('\n');
        }
        QCOMPARE(actual, expected);
    }

    // The words the tools refuse before they look at any file, an owner that names nobody and a mode that is none,
    // each an odd name: they come quoted as the tools quote a word (the locale's quotation marks, backslash escapes),
    // not as they quote a file name, the same bytes in the C locale and in a UTF-8 one.
    void refusedWordsAreQuotedAsTheToolsQuoteThem_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("tool");
        for (const char* locale : {"C", "C.UTF-8"}) {
            for (const char* tool : {"/usr/bin/chown", "/bin/chmod"})
                QTest::addRow("%s, %s", locale, tool) << QByteArray(locale) << QByteArray(tool);
        }
        QTest::newRow("C.UTF-8, chown, its closing quotation mark") << QByteArray("C.UTF-8") << QByteArray("curly");
    }
    void refusedWordsAreQuotedAsTheToolsQuoteThem()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, tool);
        QTemporaryDir dir;
        const QByteArray top = QFile::encodeName(dir.path());
        QVERIFY(QFile(dir.filePath(QStringLiteral("f"))).open(QIODevice::WriteOnly));
        QList<QByteArray> words = names();
        if (tool == "curly") {
            // The closing mark inside, a whole quotation, and half a mark at the end.
            words = {QByteArray("it\xe2\x80\x99s"), QByteArray("\xe2\x80\x98"
                                                              "a\xe2\x80\x99"),
                     QByteArray("a\xe2\x80")};
            tool = "/usr/bin/chown";
        }
        QByteArray theirs;
        QByteArray ours;
        for (const QByteArray& word : words) {
            const QByteArray set = "w=" + nameWord(word) + "; w=${w%X}; LC_ALL=" + locale + " ";
            theirs += set + tool + " -- \"$w\" " + top + "/f 2>&1; echo \"rc $?\"\n";
            ours += set + QFile::encodeName(helper()) + " step --root " + top + " --path f --file-as name -- " + tool +
                    " -- \"$w\" 2>&1; echo \"rc $?\"\n";
        }
        const QByteArray expected = run(theirs, dir.path());
        QCOMPARE(int(expected.count("rc 1")), int(words.size()));
        QCOMPARE(run(ours, dir.path()), expected);
    }

    // A FIFO under chmod and chown, and a link under chown -h, are changed as the system tools change them, never
    // what a link leads to; without -h, chown (-R too) and chmod on a link are refused, as the helper follows no
    // user's link.
    void whatTheToolsChangeWithoutFollowingIsChanged_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("sameAsTheTool");
        QTest::newRow("chmod on a FIFO") << "fifo" << "/bin/chmod -v 600" << true;
        QTest::newRow("chmod -R on a FIFO") << "fifo" << "/bin/chmod -Rc 640" << true;
        QTest::newRow("chown on a FIFO") << "fifo" << "/usr/bin/chown -v 1234:5678" << true;
        QTest::newRow("chown -h on a link") << "link" << "/usr/bin/chown -hv 1234:5678" << true;
        QTest::newRow("chown -R on a link") << "link" << "/usr/bin/chown -R 1234" << false;
        QTest::newRow("chown on a link") << "link" << "/usr/bin/chown 1234" << false;
        QTest::newRow("chmod on a link") << "link" << "/bin/chmod 600" << false;
    }
    void whatTheToolsChangeWithoutFollowingIsChanged()
    {
        QFETCH(QString, entry);
        QFETCH(QString, words);
        QFETCH(bool, sameAsTheTool);
        if (::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        const QByteArray top = QFile::encodeName(dir.path());
        const QByteArray target = top + "/target";
        QVERIFY(QFile(dir.filePath(QStringLiteral("target"))).open(QIODevice::WriteOnly));
        QVERIFY(::chmod(target.constData(), 0644) == 0);
        struct stat before = {};
        QVERIFY(::stat(target.constData(), &before) == 0);
        const auto make = [&](const QByteArray& at) {
            QVERIFY(::mkdir(at.constData(), 0755) == 0);
            if (entry == QLatin1String("fifo"))
                QVERIFY(::mkfifo((at + "/e").constData(), 0644) == 0);
            else
                QVERIFY(::symlink(target.constData(), (at + "/e").constData()) == 0);
        };
        make(top + "/system");
        make(top + "/helper");
        const auto stateOf = [](const QByteArray& path) {
            struct stat st = {};
            ::lstat(path.constData(), &st);
            return QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
        };
        const QString fileAs = words.contains(QLatin1String("chown")) ? "name" : "descriptor";
        const QByteArray helperSays =
            run("LC_ALL=C " + QFile::encodeName(helper()) + " step --root " + top + "/helper --path e --file-as " +
                    fileAs.toLatin1() + " -- " + words.toLatin1() + " 2>&1; echo \"rc $?\"\n",
                dir.path());
        struct stat after = {};
        QVERIFY(::stat(target.constData(), &after) == 0);
        if (sameAsTheTool) {
            const QByteArray toolSays =
                run("LC_ALL=C " + words.toLatin1() + " " + top + "/system/e 2>&1; echo \"rc $?\"\n", dir.path());
            QCOMPARE(helperSays, toolSays);
            QCOMPARE(stateOf(top + "/helper/e"), stateOf(top + "/system/e"));
            QVERIFY(helperSays.endsWith("rc 0\n"));
        } else {
            QVERIFY2(helperSays.contains("Operation not permitted") && helperSays.endsWith("rc 1\n"),
                     helperSays.constData());
            QCOMPARE(stateOf(top + "/helper/e"), stateOf(top + "/system/e"));
        }
        // Whatever the tool did to it, the helper never reached the file the link leads to.
        if (entry == QLatin1String("fifo") || sameAsTheTool) {
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_uid, before.st_uid);
        }
    }
};

QTEST_GUILESS_MAIN(TestSafeopMessages)
#include "tst_safeopmessages.moc"
