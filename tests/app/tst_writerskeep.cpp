// Every writer of the program over an old file it replaces: root's save leaves the file its owner's, with its
// group and mode; a user's save replaces no file the user may not write and says why; a link the user made is
// written through and stays.
#include "support/AsNobody.h"
#include "support/EveryWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestWritersKeep : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("giving files to the user nobody needs root");
    }
    void keepsOwnerGroupAndMode_data() { everyWriter(); }
    void keepsOwnerGroupAndMode();
    void replacesNoFileTheUserMayNotWrite_data() { everyWriter(); }
    void replacesNoFileTheUserMayNotWrite();
    void writesThroughTheUsersOwnLink_data() { everyWriter(); }
    void writesThroughTheUsersOwnLink();

private:
    static void everyWriter()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QByteArray>("old");
        for (const everywriter::Writer& writer : everywriter::writers())
            QTest::newRow(writer.name) << QString::fromLatin1(writer.name) << writer.old;
    }
};

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool place(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && (file.close(), true) &&
           ::chown(encoded(path).constData(), owner, owner == 0 ? 0 : NobodyGid) == 0 &&
           ::chmod(encoded(path).constData(), mode) == 0;
}

struct stat statOf(const QString& path)
{
    struct stat st = {};
    ::lstat(encoded(path).constData(), &st);
    return st;
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder of nobody's that nobody can reach.
QString nobodysFolder(const QTemporaryDir& dir, const QString& name)
{
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    ::chmod(encoded(dir.path()).constData(), 0755);
    ::chown(encoded(folder).constData(), NobodyUid, NobodyGid);
    return folder;
}

} // namespace

void TestWritersKeep::keepsOwnerGroupAndMode()
{
    QFETCH(QString, writer);
    QFETCH(QByteArray, old);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QVERIFY(place(path, old, NobodyUid, 0640));
    QString error;
    QVERIFY2(everywriter::write(writer, path, &error), qPrintable(error));
    QVERIFY(bytesOf(path) != old);
    const struct stat st = statOf(path);
    QCOMPARE(st.st_uid, NobodyUid);
    QCOMPARE(st.st_gid, NobodyGid);
    // The directory import file is its owner's alone whatever it was: it holds passwords.
    QCOMPARE(int(st.st_mode & 07777), writer == QLatin1String("record file") ? 0600 : 0640);
    QCOMPARE(namesIn(dir.path()), QStringList{"list.txt"});
}

void TestWritersKeep::replacesNoFileTheUserMayNotWrite()
{
    QFETCH(QString, writer);
    QFETCH(QByteArray, old);
    // nobody's own read-only file, in nobody's folder: nobody could replace it, but may not write it.
    QTemporaryDir dir;
    const QString folder = nobodysFolder(dir, QStringLiteral("Preferences"));
    const QString path = folder + QStringLiteral("/Kavrelund Preferences.plist");
    QVERIFY(place(path, old, NobodyUid, 0444));
    const QString outcome = asNobody([&] {
        QString error;
        return everywriter::write(writer, path, &error) ? QStringLiteral("saved") : error;
    });
    QVERIFY2(outcome.contains(QStringLiteral("Permission denied")), qPrintable(outcome));
    QCOMPARE(bytesOf(path), old);
    QCOMPARE(int(statOf(path).st_mode & 07777), 0444);
    QCOMPARE(namesIn(folder), QStringList{"Kavrelund Preferences.plist"});
}

void TestWritersKeep::writesThroughTheUsersOwnLink()
{
    QFETCH(QString, writer);
    QFETCH(QByteArray, old);
    // nobody's link in nobody's folder names the shared file in another folder of nobody's.
    QTemporaryDir dir;
    const QString home = nobodysFolder(dir, QStringLiteral("home"));
    const QString shared = nobodysFolder(dir, QStringLiteral("shared"));
    const QString target = shared + QStringLiteral("/export.txt");
    QVERIFY(place(target, old, NobodyUid, 0664));
    const QString link = home + QStringLiteral("/export.txt");
    QCOMPARE(::symlink("../shared/export.txt", encoded(link).constData()), 0);
    QCOMPARE(::lchown(encoded(link).constData(), NobodyUid, NobodyGid), 0);
    const QString outcome = asNobody([&] {
        QString error;
        return everywriter::write(writer, link, &error) ? QStringLiteral("saved") : error;
    });
    QCOMPARE(outcome, QStringLiteral("saved"));
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QVERIFY(bytesOf(target) != old);
    QCOMPARE(namesIn(home), QStringList{"export.txt"});
    QCOMPARE(namesIn(shared), QStringList{"export.txt"});
}

QTEST_GUILESS_MAIN(TestWritersKeep)
#include "tst_writerskeep.moc"
