// A folder held by its descriptor: files made whole before they take their name (without a name, and under a hidden
// one as on a file system that cannot make the first), never over an entry, with their codes; a file cut off by a
// full disk leaves nothing; inner folders entered without following a link; entries made in the folder held even
// after it was renamed and a link put in its place.
#include "kit/RunFolder.h"

#include "support/AsNobody.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kit::FolderItem;
using kit::RunFolder;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestRunFolder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        RunFolder::setAnonymousFiles(true);
        FolderItem::setFailureInjector({});
    }

    void createFileNeverReplacesAnEntry_data();
    void createFileNeverReplacesAnEntry();
    void fileCutOffLeavesNothing_data();
    void fileCutOffLeavesNothing();
    void refusedStepsLeaveNothing_data();
    void refusedStepsLeaveNothing();
    void innerFoldersAreEnteredWithoutFollowingLinks();
    void theFolderHeldIsTheOneWrittenIn();
    void aDropBoxIsWrittenIn_data();
    void aDropBoxIsWrittenIn();
    void aFileMadeOnAnotherThreadHasNoNameUntilNamed_data();
    void aFileMadeOnAnotherThreadHasNoNameUntilNamed();
};

void TestRunFolder::createFileNeverReplacesAnEntry_data()
{
    QTest::addColumn<QString>("existing"); // what stands at the name before the call
    QTest::addColumn<bool>("anonymous");   // made without a name, else under a hidden one
    for (const bool anonymous : {true, false}) {
        const char* how = anonymous ? "without a name" : "under a hidden name";
        QTest::addRow("nothing, %s", how) << "" << anonymous;
        QTest::addRow("a file, %s", how) << "file" << anonymous;
        QTest::addRow("a folder, %s", how) << "folder" << anonymous;
        QTest::addRow("a link to a file outside, %s", how) << "link" << anonymous;
        QTest::addRow("a dangling link, %s", how) << "dangling" << anonymous;
    }
}

void TestRunFolder::createFileNeverReplacesAnEntry()
{
    QFETCH(QString, existing);
    QFETCH(bool, anonymous);
    RunFolder::setAnonymousFiles(anonymous);
    QTemporaryDir dir;
    const QString root = dir.path() + "/folder";
    QVERIFY(QDir().mkpath(root));
    const QString path = root + "/pupil";
    const QString outside = dir.path() + "/outside";
    if (existing == "file")
        writeFile(path, "old");
    else if (existing == "folder")
        QVERIFY(QDir(root).mkdir("pupil"));
    else if (existing == "link") {
        writeFile(outside, "old");
        QVERIFY(QFile::link(outside, path));
    } else if (existing == "dangling")
        QVERIFY(QFile::link(outside, path));
    const QStringList before = entries(root);

    RunFolder folder = RunFolder::open(FolderItem(root));
    QVERIFY(folder.isOpen());
    const int error = folder.createFile("pupil", "new\rtext\n", "Ppil", "Tpwr");
    // Nothing is left under a hidden name.
    QCOMPARE(entries(root), existing.isEmpty() ? QStringList{"pupil"} : before);
    if (existing.isEmpty()) {
        QCOMPARE(error, 0);
        QCOMPARE(readFile(path), "new\rtext\n");
        FolderItem item(path);
        // Where the volume keeps such attributes.
        const bool attributes = item.macType() == "Ppil";
        QCOMPARE(item.macCreator(), attributes ? QString("Tpwr") : QString());
        return;
    }
    QCOMPARE(error, EEXIST);
    if (existing == "file")
        QCOMPARE(readFile(path), "old");
    if (existing == "link")
        QCOMPARE(readFile(outside), "old");
    QVERIFY(!QFileInfo::exists(outside) || existing == "link");
}

void TestRunFolder::fileCutOffLeavesNothing_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::newRow("without a name") << true;
    QTest::newRow("under a hidden name") << false;
}

// A file that cannot be written whole (here the size limit of the process stops it after 4 bytes, as a full disk
// would) gives no file under its name and leaves nothing hidden.
void TestRunFolder::fileCutOffLeavesNothing()
{
    QFETCH(bool, anonymous);
    RunFolder::setAnonymousFiles(anonymous);
    QTemporaryDir dir;
    RunFolder folder = RunFolder::open(FolderItem(dir.path()));
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int error = folder.createFile("cut", "123456789", "Ppil", "Tpwr");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    QCOMPARE(error, EFBIG);
    QCOMPARE(entries(dir.path()), QStringList{});
}

void TestRunFolder::refusedStepsLeaveNothing_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<QString>("op");
    for (const bool anonymous : {true, false}) {
        const char* how = anonymous ? "without a name" : "under a hidden name";
        QTest::addRow("the file made, %s", how) << anonymous << "create";
        QTest::addRow("its name given, %s", how) << anonymous << "link";
    }
}

void TestRunFolder::refusedStepsLeaveNothing()
{
    QFETCH(bool, anonymous);
    QFETCH(QString, op);
    RunFolder::setAnonymousFiles(anonymous);
    QTemporaryDir dir;
    const QString path = dir.path() + "/refused";
    QStringList asked;
    FolderItem::setFailureInjector([&](const QString& o, const QString& p) {
        asked << o;
        return o == op && p == path;
    });
    RunFolder folder = RunFolder::open(FolderItem(dir.path()));
    QCOMPARE(folder.createFile("refused", "x", "Ppil", "Tpwr"), EACCES);
    QCOMPARE(entries(dir.path()), QStringList{});
    QCOMPARE(asked, op == "create" ? QStringList{"create"} : (QStringList{"create", "codes", "link"}));
    QCOMPARE(folder.makeFolder("also refused"), 0);
    FolderItem::setFailureInjector([&](const QString& o, const QString&) { return o == "create"; });
    QCOMPARE(folder.makeFolder("refused folder"), EACCES);
    QCOMPARE(entries(dir.path()), QStringList{"also refused"});
}

void TestRunFolder::innerFoldersAreEnteredWithoutFollowingLinks()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("outside"));
    QVERIFY(QDir(dir.path()).mkpath("root/inner"));
    QVERIFY(QFile::link(dir.path() + "/outside", dir.path() + "/root/link"));
    writeFile(dir.path() + "/root/file", "x");
    RunFolder root = RunFolder::open(FolderItem(dir.path() + "/root"));
    QVERIFY(root.isOpen());
    QCOMPARE(root.makeFolder("inner"), EEXIST);
    QCOMPARE(root.makeFolder("link"), EEXIST);

    const RunFolder inner = root.enter("inner");
    QVERIFY(inner.isOpen());
    QCOMPARE(inner.item().path(), dir.path() + "/root/inner");
    const RunFolder link = root.enter("link");
    QVERIFY(!link.isOpen());
    QVERIFY(link.error() == ELOOP || link.error() == ENOTDIR);
    const RunFolder file = root.enter("file");
    QVERIFY(!file.isOpen());
    QCOMPARE(file.error(), ENOTDIR);
    QCOMPARE(root.enter("missing").error(), ENOENT);

    struct stat st;
    QVERIFY(root.entry("link", &st));
    QVERIFY(S_ISLNK(st.st_mode));
    QVERIFY(root.entry("link", &st, RunFolder::FollowLink));
    QVERIFY(S_ISDIR(st.st_mode));
    QVERIFY(!root.entry("missing", &st));
    QCOMPARE(entries(dir.path() + "/outside"), QStringList{});
}

// Renamed and replaced by a link after it was opened, the folder held is still the one written in.
void TestRunFolder::theFolderHeldIsTheOneWrittenIn()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("outside"));
    QVERIFY(QDir(dir.path()).mkpath("chosen"));
    RunFolder chosen = RunFolder::open(FolderItem(dir.path() + "/chosen"));
    QVERIFY(QFile::rename(dir.path() + "/chosen", dir.path() + "/moved"));
    QVERIFY(QFile::link(dir.path() + "/outside", dir.path() + "/chosen"));
    QCOMPARE(chosen.createFile("file", "x", "", ""), 0);
    QCOMPARE(chosen.makeFolder("folder"), 0);
    QCOMPARE(entries(dir.path() + "/outside"), QStringList{});
    QCOMPARE(entries(dir.path() + "/moved"), (QStringList{"file", "folder"}));
}

void TestRunFolder::aDropBoxIsWrittenIn_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::newRow("without a name") << true;
    QTest::newRow("under a hidden name") << false;
}

// A folder its user may make entries in but not list (write and search, no read), as an ordinary user: files and
// folders are made in it all the same.
void TestRunFolder::aDropBoxIsWrittenIn()
{
    QFETCH(bool, anonymous);
    if (::geteuid() != 0)
        QSKIP("becoming another user takes root");
    QTemporaryDir dir;
    const QString box = dir.path() + "/box";
    QVERIFY(QDir().mkpath(box));
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(box).constData(), 0733) == 0);
    const QString result = asNobody([&] {
        RunFolder::setAnonymousFiles(anonymous);
        RunFolder folder = RunFolder::open(FolderItem(box));
        if (!folder.isOpen())
            return QStringLiteral("not open: %1").arg(folder.error());
        const int file = folder.createFile("handed in", "work", "Ppil", "Tpwr");
        const int made = folder.makeFolder("folder");
        return QStringLiteral("file %1, folder %2").arg(file).arg(made);
    });
    QCOMPARE(result, "file 0, folder 0");
    QCOMPARE(entries(box), (QStringList{"folder", "handed in"}));
    QCOMPARE(readFile(box + "/handed in"), "work");
    QCOMPARE(QFileInfo(box + "/handed in").ownerId(), NobodyUid);
}

void TestRunFolder::aFileMadeOnAnotherThreadHasNoNameUntilNamed_data()
{
    QTest::addColumn<QString>("existing"); // what stands at the name when the file is named
    QTest::addColumn<bool>("named");       // the file is named; else it is closed without a name
    QTest::newRow("nothing, named") << "" << true;
    QTest::newRow("nothing, dropped") << "" << false;
    QTest::newRow("a file made meanwhile") << "file" << true;
    QTest::newRow("a dangling link") << "dangling" << true;
}

// The halves of createFile() a pool's thread calls: the file is whole before it has a name, nothing shows while it
// has none, a dropped one leaves nothing, and naming it never replaces what took the name meanwhile.
void TestRunFolder::aFileMadeOnAnotherThreadHasNoNameUntilNamed()
{
    QFETCH(QString, existing);
    QFETCH(bool, named);
    QTemporaryDir dir;
    const QString root = dir.path() + "/folder";
    QVERIFY(QDir().mkpath(root));
    const QString path = root + "/pupil";
    const RunFolder folder = RunFolder::open(FolderItem(root));
    int fd = -1;
    int made = -1;
    std::thread other([&] { made = folder.makeUnnamedFile("new\rtext\n", "Ppil", "Tpwr", true, &fd); });
    other.join();
    if (made == RunFolder::kNoUnnamedFiles)
        QSKIP("this file system makes no files without a name");
    QCOMPARE(made, 0);
    QCOMPARE(entries(root), QStringList{});
    if (existing == "file")
        writeFile(path, "old");
    else if (existing == "dangling")
        QVERIFY(QFile::link(dir.path() + "/nowhere", path));
    const QStringList before = entries(root);
    const int error = named ? folder.nameUnnamedFile(fd, "pupil") : 0;
    ::close(fd);
    if (!named) {
        QCOMPARE(entries(root), QStringList{});
        return;
    }
    if (!existing.isEmpty()) {
        QCOMPARE(error, EEXIST);
        QCOMPARE(entries(root), before);
        QVERIFY(!QFileInfo::exists(dir.path() + "/nowhere"));
        if (existing == "file")
            QCOMPARE(readFile(path), "old");
        return;
    }
    QCOMPARE(error, 0);
    QCOMPARE(readFile(path), "new\rtext\n");
    FolderItem item(path);
    const bool attributes = item.macType() == "Ppil";
    QCOMPARE(item.macCreator(), attributes ? QString("Tpwr") : QString());
}

QTEST_GUILESS_MAIN(TestRunFolder)
#include "tst_runfolder.moc"
