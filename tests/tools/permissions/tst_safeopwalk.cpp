#include "kit/Shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The helper's recursive chmod and chown beside the system's own, on twin trees: however deep a tree is and however
// few descriptors the helper may hold, it reaches every entry the system tool reaches, and what it cannot reach it
// says in the tool's words, with the tool's exit status.
class TestSafeopWalk : public QObject
{
    Q_OBJECT

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // A chain of depth folders below top, a file at the bottom and one beside every tenth folder.
    static void makeDeepTree(const QString& top, int depth)
    {
        QVERIFY(QDir().mkpath(top));
        QVERIFY(QDir::setCurrent(top));
        for (int i = 0; i < depth; ++i) {
            QVERIFY(::mkdir("d", 0755) == 0);
            if (i % 10 == 0)
                QVERIFY(QFile(QStringLiteral("f")).open(QIODevice::WriteOnly));
            QVERIFY(::chdir("d") == 0);
        }
        QVERIFY(QFile(QStringLiteral("bottom")).open(QIODevice::WriteOnly));
        QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    }

    // Every entry below top with its owner and mode, its path from top.
    static QStringList snapshot(const QString& top)
    {
        QStringList found;
        QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st = {};
            ::lstat(QFile::encodeName(entry).constData(), &st);
            found.append(QStringLiteral("%1 %2:%3 %4")
                             .arg(entry.mid(top.size()))
                             .arg(st.st_uid)
                             .arg(st.st_gid)
                             .arg(st.st_mode & 07777, 0, 8));
        }
        found.sort();
        return found;
    }

    struct Side
    {
        QStringList lines; // what it said, line by line in sorted order, the side's folder named <top>
        int exitCode = -1;
    };

    // tool (chmod or chown with its words) on the folder copy below dir, by the system tool or by the helper, in a
    // shell that first runs setup (a lower descriptor limit, another user).
    static Side run(const QString& dir, const QString& copy, const QString& words, bool byHelper,
                    const QString& setup = QString())
    {
        const QString tool = words.section(QLatin1Char(' '), 0, 0);
        const QString rest = words.section(QLatin1Char(' '), 1);
        const QString fileAs = tool.endsWith(QLatin1String("chown")) ? QStringLiteral("name") : QStringLiteral("descriptor");
        const QString command = byHelper ? helper() + " step --root " + kit::shellQuote(dir + "/") + " --path " +
                                               kit::shellQuote(copy) + " --file-as " + fileAs + " -- " + words
                                         : words + " " + kit::shellQuote(dir + "/" + copy);
        const QString script = setup + (setup.isEmpty() ? "" : "; ") + "LC_ALL=C exec " + command + " 2>&1";
        const kit::ShellResult result = kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        Side side;
        side.exitCode = result.exitCode;
        side.lines = QString(result.output).replace(dir + "/" + copy, QStringLiteral("<top>"))
                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        side.lines.sort();
        return side;
    }

private slots:
    // A tree hundreds of folders deep, walked while the helper may hold only a few dozen descriptors: every entry is
    // changed, as the system tool changes it, and the step succeeds.
    void aDeepTreeIsWalkedToTheBottom_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("chmod -R 700") << "/bin/chmod -R 700";
        QTest::newRow("chmod -Rc go-rx") << "/bin/chmod -Rc go-rx";
        QTest::newRow("chown -R") << "/usr/bin/chown -R 1234:5678";
        QTest::newRow("chown -Rv --from") << "/usr/bin/chown -Rv --from=0 4321";
    }
    void aDeepTreeIsWalkedToTheBottom()
    {
        QFETCH(QString, words);
        if (words.contains(QLatin1String("chown")) && ::geteuid() != 0)
            QSKIP("giving owners needs root");
        QTemporaryDir dir;
        makeDeepTree(dir.filePath(QStringLiteral("system")), 300);
        makeDeepTree(dir.filePath(QStringLiteral("helper")), 300);
        const Side theirs = run(dir.path(), QStringLiteral("system"), words, false);
        const Side ours = run(dir.path(), QStringLiteral("helper"), words, true, QStringLiteral("ulimit -n 40"));
        QCOMPARE(ours.exitCode, 0);
        QCOMPARE(ours.exitCode, theirs.exitCode);
        QCOMPARE(ours.lines, theirs.lines);
        const QStringList changed = snapshot(dir.filePath(QStringLiteral("helper")));
        QCOMPARE(changed.size(), 300 + 30 + 1);
        QCOMPARE(changed, snapshot(dir.filePath(QStringLiteral("system"))));
    }

    // Below a folder its own user cannot read, as that user: the helper says "cannot read directory" as the system
    // tool does, keeps on with the rest of the tree, and fails; -f keeps it quiet, and the step still fails.
    void aFolderThatCannotBeReadIsSaid_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("said");
        QTest::newRow("chmod -R") << "/bin/chmod -R go-w" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chmod -Rf") << "/bin/chmod -Rf go-w" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chmod -Rv") << "/bin/chmod -Rv go-w" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chmod -Rfv") << "/bin/chmod -Rfv go-w" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chown -R") << "/usr/bin/chown -R nobody" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chown -Rf") << "/usr/bin/chown -Rf nobody" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chown -Rv") << "/usr/bin/chown -Rv nobody:nogroup" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chown -Rc") << "/usr/bin/chown -Rc :nogroup" << "cannot read directory '<top>/a/locked'";
        QTest::newRow("chown -Rfv") << "/usr/bin/chown -Rfv :nogroup" << "cannot read directory '<top>/a/locked'";
        // chmod changes a folder before it reads it: a mode that opens the folder lets the walk go on inside it.
        QTest::newRow("chmod -R opens it") << "/bin/chmod -R 750" << "";
        QTest::newRow("chmod -Rv opens it") << "/bin/chmod -Rv 750" << "";
    }

    void aFolderThatCannotBeReadIsSaid()
    {
        QFETCH(QString, words);
        QFETCH(QString, said);
        if (::geteuid() != 0)
            QSKIP("the test takes another user's part");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString asNobody = QStringLiteral("exec setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c");
        for (const QString& copy : {QStringLiteral("system"), QStringLiteral("helper")}) {
            const QString top = dir.filePath(copy);
            for (const char* folder : {"/a/locked/inner", "/b"})
                QVERIFY(QDir().mkpath(top + QString::fromLatin1(folder)));
            QVERIFY(QFile(top + "/b/file").open(QIODevice::WriteOnly));
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList all{top};
            while (it.hasNext())
                all.append(it.next());
            for (const QString& entry : all) {
                QVERIFY(::chown(QFile::encodeName(entry).constData(), 65534, 65534) == 0);
                QVERIFY(::chmod(QFile::encodeName(entry).constData(), 0775) == 0);
            }
            QVERIFY(::chmod(QFile::encodeName(top + "/a/locked").constData(), 0311) == 0);
        }
        const auto asUser = [&](const QString& copy, bool byHelper) {
            const QString tool = words.section(QLatin1Char(' '), 0, 0);
            const QString fileAs = tool.endsWith(QLatin1String("chown")) ? "name" : "descriptor";
            const QString command = byHelper ? helper() + " step --root " + kit::shellQuote(dir.path() + "/") +
                                                   " --path " + copy + " --file-as " + fileAs + " -- " + words
                                             : words + " " + kit::shellQuote(dir.filePath(copy));
            const kit::ShellResult result = kit::runProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), asNobody + " " + kit::shellQuote("LC_ALL=C " + command + " 2>&1")});
            QStringList lines = QString(result.output).replace(dir.filePath(copy), QStringLiteral("<top>"))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.sort();
            return std::make_pair(result.exitCode, lines);
        };
        const auto theirs = asUser(QStringLiteral("system"), false);
        const auto ours = asUser(QStringLiteral("helper"), true);
        QCOMPARE(ours.first, said.isEmpty() ? 0 : 1);
        QCOMPARE(ours.second, theirs.second);
        QCOMPARE(ours.first, theirs.first);
        if (!said.isEmpty() && !words.section(QLatin1Char(' '), 1, 1).contains(QLatin1Char('f')))
            QVERIFY2(ours.second.join('\n').contains(said), qPrintable(ours.second.join('\n')));
        QCOMPARE(snapshot(dir.filePath(QStringLiteral("helper"))), snapshot(dir.filePath(QStringLiteral("system"))));
    }
};

QTEST_GUILESS_MAIN(TestSafeopWalk)
#include "tst_safeopwalk.moc"
