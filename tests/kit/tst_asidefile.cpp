#include "kit/AsideFile.h"
#include "kit/FileName.h"
#include "kit/FolderItem.h"
#include "kit/TextStream.h"

#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kit;

// Writing aside over an old file: a full disk fails the save with the system's reason and leaves the old file byte
// for byte; another user's link or a folder at the name is never written through; the old file's permissions stay.
class TestAsideFile : public QObject
{
    Q_OBJECT

private slots:
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void textStreamOnFullDisk();
    void linkAtNameIsReplaced();
    void aFolderNamedByBytesThatAreNoText();
    void folderAtNameRefused();
    void modeKeptOrGiven();
    void longNameReachesTheFileSystem();
};

static QByteArray bytesOf(const QString& path)
{
    return FullDisk::bytesOf(path);
}

static QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void TestAsideFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("oneBlock");
    // A small text is only written at commit (it stays in the buffer), a large one on the way.
    QTest::newRow("small, written whole") << 10 << true;
    QTest::newRow("small, in pieces") << 10 << false;
    QTest::newRow("larger than the buffer") << 300 * 1024 << true;
    QTest::newRow("larger, in pieces") << 300 * 1024 << false;
}

void TestAsideFile::fullDiskKeepsOldFile()
{
    QFETCH(int, size);
    QFETCH(bool, oneBlock);
    FullDisk disk;
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    const QByteArray old = "old settings\nkept\n";
    QVERIFY(disk.place(QStringLiteral("prefs.txt"), old));
    disk.fill();
    const QString path = disk.filePath(QStringLiteral("prefs.txt"));
    const QByteArray text(size, 'n');
    QString error;
    if (oneBlock) {
        QVERIFY(!writeFileAside(path, text, &error));
    } else {
        AsideFile file(path);
        bool ok = file.open();
        for (int at = 0; ok && at < size; at += 7)
            ok = file.write(text.mid(at, 7));
        QVERIFY(!(ok && file.commit()));
        error = file.errorString();
    }
    QCOMPARE(error, QStringLiteral("No space left on device"));
    QCOMPARE(bytesOf(path), old);
    QCOMPARE(namesIn(disk.path()), (QStringList{".filler", "prefs.txt"})); // nothing left aside
}

void TestAsideFile::textStreamOnFullDisk()
{
    FullDisk disk;
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    const QByteArray old = "Name\tPassword\nann\tsecret\n";
    QVERIFY(disk.place(QStringLiteral("users.txt"), old));
    disk.fill();
    const QString path = disk.filePath(QStringLiteral("users.txt"));
    TextOutputStream out;
    QVERIFY(out.open(path, Encoding::UTF8));
    out.writeLine(QStringLiteral("Name\tPassword"));
    out.writeLine(QStringLiteral("bob\tother"));
    QString error;
    QVERIFY(!out.commit(&error));
    QVERIFY2(error.contains(QStringLiteral("No space left on device")) && error.contains(path), qPrintable(error));
    QCOMPARE(bytesOf(path), old);
}

void TestAsideFile::linkAtNameIsReplaced()
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    {
        QFile seed(elsewhere);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write("not yours\n");
    }
    const QString path = dir.filePath(QStringLiteral("preset"));
    QVERIFY(QFile::link(elsewhere, path));
    // The link is another user's (one the saving user or root made is followed: tst_asidekeeps).
    if (::geteuid() != 0)
        QSKIP("giving a link to another user needs root");
    QCOMPARE(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QVERIFY(writeFileAside(path, "new\n"));
    QCOMPARE(bytesOf(elsewhere), QByteArray("not yours\n"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(bytesOf(path), QByteArray("new\n"));
}

// A folder item names a folder whose name is no text by the bytes it decodes to: the file is written there, not
// beside a folder of a similar name.
void TestAsideFile::aFolderNamedByBytesThatAreNoText()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QString path = dir.path() + QLatin1Char('/') + decodeFileName("caf\xe9") + QStringLiteral("/preset");
    QVERIFY(writeFileAside(path, "new\n"));
    const int fd = ::open((folder + "/preset").constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    char buffer[16] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QCOMPARE(QByteArray(buffer, int(n)), QByteArray("new\n"));
    // Nothing was written beside it, and nothing is left aside (QDir would not list a name that is no text).
    QCOMPARE(FolderItem(dir.path()).count(), 1);
    QCOMPARE(FolderItem(dir.path()).item(1).count(), 1);
    QVERIFY(FolderItem(dir.path()).item(1).removeTree());
}

void TestAsideFile::folderAtNameRefused()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QString error;
    QVERIFY(!writeFileAside(dir.filePath(QStringLiteral("sub")), "x", &error));
    QCOMPARE(error, QStringLiteral("Is a directory"));
    QVERIFY(!writeFileAside(dir.filePath(QStringLiteral("missing/file")), "x", &error));
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    QCOMPARE(namesIn(dir.path()), QStringList());
}

void TestAsideFile::modeKeptOrGiven()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script"));
    QVERIFY(writeFileAside(path, "one"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(writeFileAside(path, "two"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QVERIFY(writeFileAside(path, "three", nullptr, 0600));
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(bytesOf(path), QByteArray("three"));
}

void TestAsideFile::longNameReachesTheFileSystem()
{
    // A name at the file system's limit still gets its file aside; a name beyond it fails with the reason.
    QTemporaryDir dir;
    const QString longest(255, u'a');
    QVERIFY(writeFileAside(dir.filePath(longest), "x"));
    QString error;
    QVERIFY(!writeFileAside(dir.filePath(QString(256, u'b')), "x", &error));
    QCOMPARE(error, QStringLiteral("File name too long"));
    QCOMPARE(namesIn(dir.path()), QStringList{longest});
}

QTEST_GUILESS_MAIN(TestAsideFile)
#include "tst_asidefile.moc"
