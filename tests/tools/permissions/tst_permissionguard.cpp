#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;
using permissionstest::modeOf;

// The guard against links in the commands a permission set becomes, run in a real shell on a tree with planted
// links: root kept off a pupil's links, and a line that ends at a file, a link in its place or on the way.
class TestPermissionGuard : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::places::clearOverrides(); }

    void theGuardKeepsRootOffLinks_data()
    {
        QTest::addColumn<bool>("throughSudo");
        QTest::newRow("root's own shell") << false;
        QTest::newRow("through sudo") << true;
    }
    void theGuardKeepsRootOffLinks()
    {
        QFETCH(bool, throughSudo);
        QTemporaryDir dir;
        const QString users = dir.filePath(QStringLiteral("Users"));
        const QString victim = dir.filePath(QStringLiteral("victim"));
        QDir().mkpath(users + "/jdoe/Public");
        QDir().mkpath(users + "/bob");
        QDir().mkpath(victim + "/Drop Box");
        ::chmod(QFile::encodeName(victim).constData(), 0700);
        ::chmod(QFile::encodeName(victim + "/Drop Box").constData(), 0700);
        QVERIFY(QFile::link(victim, users + "/bob/Public"));
        QString prefix;
        if (throughSudo) {
            kit::places::setToolOverride(QStringLiteral("sudo"),
                                         QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/sudo"));
            const QString cache = dir.filePath(QStringLiteral("cache"));
            QFile(cache).open(QIODevice::WriteOnly);
            qputenv("KAV_SUDO_CACHE", cache.toUtf8());
            prefix = commandPrefix(QStringLiteral("admin"));
            QVERIFY(prefix.endsWith(QLatin1String("stand-ins/sudo ")));
        }
        const BPermissionLine line = permissionstest::line(users + "/<username>/Public/Drop Box|root|root||777");
        QStringList list;
        appendLineCommands(list, line, prefix, QStringLiteral("jdoe\rbob\r"));
        QDir().mkpath(users + "/jdoe/Public/Drop Box");
        QString output;
        for (const QString& command : list) {
            QVERIFY(!isFailure(command)); // the echo of a guarded command is no failure
            output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}).output;
        }
        qunsetenv("KAV_SUDO_CACHE");
        QCOMPARE(modeOf(users + "/jdoe/Public/Drop Box"), 0777);
        QCOMPARE(modeOf(victim + "/Drop Box"), 0700);
        QCOMPARE(modeOf(victim), 0700);
        QVERIFY(isFailure(output));
        QCOMPARE(output.count(QLatin1String("bob/Public/Drop Box: not changed, a symbolic link is on its way or it is no "
                                            "folder or file: Operation not permitted")),
                 2);
    }

    // A line whose path ends at a file: on this computer the helper changes the file through the descriptor it
    // opened, the owner step uses chown -h on the bare name; without the helper (another computer, a saved
    // script) only a chmod that can leave a link alone is used, an older one refuses. A link in the file's place
    // or on the way, and a missing path, are refused and read as failures, and what they lead to stays as it was.
    void aLineEndingAtAFile_data()
    {
        QTest::addColumn<QString>("kind");   // the file, a link to another file, a missing file, a linked folder
        QTest::addColumn<QString>("chmod");  // helper, newer (has --no-dereference), older
        QTest::addColumn<int>("mode");       // of the file afterwards, or of the file a link leads to
        QTest::addColumn<QString>("record"); // what the chmod stand-in was given
        QTest::addColumn<QString>("said");   // a line of the output
        QTest::newRow("the helper") << "file" << "helper" << 0604 << "" << "";
        QTest::newRow("a newer chmod") << "file" << "newer" << 0600 << "[--no-dereference][o+r][./notes.txt]\n"
                                       << "";
        QTest::newRow("an older chmod") << "file" << "older" << 0600 << ""
                                        << "notes.txt: not changed, the chmod here would follow a symbolic link put "
                                           "in its place: Operation not permitted";
        QTest::newRow("a link in the file's place, the helper")
            << "link" << "helper" << 0600 << ""
            << "notes.txt: not changed, a symbolic link is on its way or it is no folder or file: Operation not "
               "permitted";
        QTest::newRow("a link in the file's place, a newer chmod")
            << "link" << "newer" << 0600 << ""
            << "notes.txt: not changed, a symbolic link is on its way or it is no folder or file: Operation not "
               "permitted";
        QTest::newRow("a linked folder on the way")
            << "linked folder" << "helper" << 0600 << ""
            << "notes.txt: not changed, a symbolic link is on its way or it is no folder or file: Operation not "
               "permitted";
        QTest::newRow("no such file") << "missing" << "helper" << 0600 << ""
                                      << "notes.txt': No such file or directory";
    }
    void aLineEndingAtAFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chmod);
        QFETCH(int, mode);
        QFETCH(QString, record);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString users = dir.filePath(QStringLiteral("Users"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(users + "/jdoe/Documents"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString other = elsewhere + "/notes.txt";
        QFile(other).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(other).constData(), 0600);
        const QString file = users + "/jdoe/Documents/notes.txt";
        if (kind == QLatin1String("file")) {
            QFile(file).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(file).constData(), 0600);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(other, file));
        } else if (kind == QLatin1String("linked folder")) {
            QVERIFY(QDir(users + "/jdoe/Documents").removeRecursively());
            QVERIFY(QFile::link(elsewhere, users + "/jdoe/Documents"));
        }
        const QString recordFile = dir.filePath(QStringLiteral("chmod.txt"));
        qputenv("KAV_CHMOD_RECORD", recordFile.toLocal8Bit());
        if (chmod == QLatin1String("newer"))
            qputenv("KAV_CHMOD_NODEREF", "1");
        else
            qunsetenv("KAV_CHMOD_NODEREF");
        if (chmod != QLatin1String("helper"))
            kit::places::setToolOverride(QStringLiteral("chmod"),
                                         QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/chmod"));
        const QString helper = chmod == QLatin1String("helper") ? QStringLiteral(KAV_BIN_DIR "/kav-safeop") : QString();
        const uid_t owner = ::geteuid();
        const BPermissionLine line = permissionstest::line(users + "/<username>/Documents/notes.txt|" +
                                                           QString::number(owner) + "|||o+r");
        QStringList steps;
        appendLineCommands(steps, line, QString(), QStringLiteral("jdoe\r"), QString(), nullptr, helper);
        QCOMPARE(steps.size(), 2);
        QString output;
        for (const QString& step : steps)
            output += kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step}).output;
        qunsetenv("KAV_CHMOD_NODEREF");
        qunsetenv("KAV_CHMOD_RECORD");
        QFile recorded(recordFile);
        QCOMPARE(recorded.open(QIODevice::ReadOnly) ? QString::fromUtf8(recorded.readAll()) : QString(), record);
        QCOMPARE(modeOf(kind == QLatin1String("file") ? file : other), mode);
        if (kind == QLatin1String("missing"))
            QVERIFY(!QFile::exists(file));
        if (said.isEmpty()) {
            QVERIFY2(!isFailure(output), qPrintable(output));
        } else {
            QVERIFY2(isFailure(output), qPrintable(output));
            QVERIFY2(output.contains(users + "/jdoe/Documents/" + said), qPrintable(output));
        }
    }
};

QTEST_GUILESS_MAIN(TestPermissionGuard)
#include "tst_permissionguard.moc"
