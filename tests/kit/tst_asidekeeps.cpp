#include "kit/AsideFile.h"
#include "kit/TextStream.h"

#include "support/AsAccount.h"
#include "support/AsNobody.h"
#include "support/ForkedChild.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kit;

// What a save keeps of what it replaces: the old file's owner, group and mode; a link the saving user (or root)
// made, which it writes through, and no other; a file the user could not write, which it leaves alone. And what a
// killed save leaves: a file aside that readers can tell and the next save removes.
class TestAsideKeeps : public QObject
{
    Q_OBJECT

private slots:
    void rootKeepsOwnerGroupAndMode_data();
    void rootKeepsOwnerGroupAndMode();
    void ownerThatCannotBeGivenFailsTheSave();
    void colleaguesShareAFileThroughItsGroup();
    void aSharedFileOnAFullDiskStaysWhole();
    void onlyAWritableFileIsReplaced_data();
    void onlyAWritableFileIsReplaced();
    void linkFollowedByItsMaker_data();
    void linkFollowedByItsMaker();
    void usersOwnLinkIsFollowed();
    void killedSaveIsToldApartAndRemoved();
    void asideNames_data();
    void asideNames();
};

namespace {

constexpr uid_t Nobody = NobodyUid;
constexpr gid_t NoGroup = NobodyGid;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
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

// A save's outcome as text: "saved", or the reason it failed.
QString save(const QString& path, const QByteArray& bytes)
{
    QString error;
    return writeFileAside(path, bytes, &error) ? QStringLiteral("saved") : error;
}

} // namespace

void TestAsideKeeps::rootKeepsOwnerGroupAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("a pupil's list, 640") << 0640;
    // A change of owner clears the set-ID bits: they come back with the mode.
    QTest::newRow("set-ID bits, 6750") << 06750;
}

void TestAsideKeeps::rootKeepsOwnerGroupAndMode()
{
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    writeFile(path, "old\n");
    QCOMPARE(::chown(encoded(path).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chmod(encoded(path).constData(), mode_t(mode)), 0);
    QCOMPARE(save(path, "new\n"), QStringLiteral("saved"));
    const struct stat st = statOf(path);
    QCOMPARE(st.st_uid, Nobody);
    QCOMPARE(st.st_gid, NoGroup);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(bytesOf(path), QByteArray("new\n"));
    // A file the save makes anew is the saving user's.
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    QCOMPARE(save(fresh, "x"), QStringLiteral("saved"));
    QCOMPARE(statOf(fresh).st_uid, ::geteuid());
}

void TestAsideKeeps::ownerThatCannotBeGivenFailsTheSave()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run as nobody");
    // root's file that anyone may write, in a folder anyone may write: nobody may neither make a file root's nor
    // give it root's group, so the file cannot stay what it was and the save fails.
    QTemporaryDir dir;
    QCOMPARE(::chmod(encoded(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("shared.txt"));
    writeFile(path, "old\n");
    QCOMPARE(::chmod(encoded(path).constData(), 0666), 0);
    QCOMPARE(asNobody([&] { return save(path, "new\n"); }), QStringLiteral("Operation not permitted"));
    QCOMPARE(bytesOf(path), QByteArray("old\n"));
    QCOMPARE(statOf(path).st_uid, uid_t(0));
    QCOMPARE(namesIn(dir.path()), QStringList{"shared.txt"});
}

namespace {

// Two administrators of one group, as a school shares the program folder between them.
constexpr gid_t Staff = 64000;
constexpr uid_t Anna = 64001;
constexpr uid_t Ben = 64002;

QString saveAs(uid_t user, const QString& path, const QByteArray& bytes)
{
    return asAccount(user, user, {Staff}, [&] { return save(path, bytes); });
}

// A folder the group may write, and in it a file of Anna's that the group may write (0664).
QString sharedFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("shared.plist"));
    writeFile(path, "Anna's\n");
    if (::chown(encoded(folder).constData(), 0, Staff) != 0 || ::chmod(encoded(folder).constData(), 0775) != 0 ||
        ::chown(encoded(path).constData(), Anna, Staff) != 0 || ::chmod(encoded(path).constData(), 0664) != 0)
        return QString();
    return path;
}

} // namespace

// A colleague's file that the group may write cannot be given its owner back by anyone but root: the save keeps
// its group and mode and makes it the saving user's, so that both go on saving it, each in turn.
void TestAsideKeeps::colleaguesShareAFileThroughItsGroup()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as two accounts");
    QTemporaryDir dir;
    QCOMPARE(::chmod(encoded(dir.path()).constData(), 0755), 0);
    const QString path = sharedFile(dir.path());
    QVERIFY(!path.isEmpty());
    const struct
    {
        uid_t user;
        QByteArray text;
    } saves[] = {{Ben, "Ben's\n"}, {Anna, "Anna's again\n"}, {Ben, "Ben's again\n"}};
    for (const auto& step : saves) {
        QCOMPARE(saveAs(step.user, path, step.text), QStringLiteral("saved"));
        const struct stat st = statOf(path);
        QCOMPARE(bytesOf(path), step.text);
        QCOMPARE(st.st_gid, Staff);
        QCOMPARE(int(st.st_mode & 07777), 0664);
        QCOMPARE(st.st_uid, step.user);
    }
    QCOMPARE(namesIn(dir.path()), QStringList{"shared.plist"});
}

// The same shared file on a full disk: the save fails with the system's reason and the old file stays whole,
// still Anna's.
void TestAsideKeeps::aSharedFileOnAFullDiskStaysWhole()
{
    FullDisk disk;
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    QCOMPARE(::chmod(encoded(disk.path()).constData(), 0755), 0);
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("Preferences"))));
    const QString path = sharedFile(disk.filePath(QStringLiteral("Preferences")));
    QVERIFY(!path.isEmpty());
    disk.fill();
    QCOMPARE(saveAs(Ben, path, QByteArray(64 * 1024, 'b')), QStringLiteral("No space left on device"));
    QCOMPARE(bytesOf(path), QByteArray("Anna's\n"));
    QCOMPARE(statOf(path).st_uid, Anna);
    QCOMPARE(namesIn(disk.filePath(QStringLiteral("Preferences"))), QStringList{"shared.plist"});
}

void TestAsideKeeps::onlyAWritableFileIsReplaced_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("outcome");
    // The folder is root's; the file nobody's.
    QTest::newRow("read-only file, writable folder") << 0777 << 0444 << true << "Permission denied";
    QTest::newRow("writable file, read-only folder") << 0755 << 0644 << true << "Permission denied";
    QTest::newRow("writable file, writable folder") << 0777 << 0644 << true << "saved";
    QTest::newRow("root may write a read-only file") << 0755 << 0444 << false << "saved";
}

void TestAsideKeeps::onlyAWritableFileIsReplaced()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, asNobody);
    QFETCH(QString, outcome);
    if (::geteuid() != 0)
        QSKIP("needs root to run as nobody");
    QTemporaryDir dir;
    QCOMPARE(::chmod(encoded(dir.path()).constData(), mode_t(folderMode)), 0);
    const QString path = dir.filePath(QStringLiteral("Kavrelund Preferences"));
    writeFile(path, "old\n");
    QCOMPARE(::chown(encoded(path).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chmod(encoded(path).constData(), mode_t(fileMode)), 0);
    const auto work = [&] { return save(path, "new\n"); };
    QCOMPARE(asNobody ? ::asNobody(work) : work(), outcome);
    QCOMPARE(bytesOf(path), QByteArray(outcome == "saved" ? "new\n" : "old\n"));
    QCOMPARE(namesIn(dir.path()), QStringList{"Kavrelund Preferences"});
    // The text stream names the same reason, with the file.
    if (outcome != "saved") {
        const QString streamed = ::asNobody([&] {
            TextOutputStream out;
            QString error;
            out.open(path, Encoding::UTF8, QStringLiteral("\n"), &error);
            return error;
        });
        QVERIFY2(streamed.contains(outcome) && streamed.contains(path), qPrintable(streamed));
    }
}

void TestAsideKeeps::linkFollowedByItsMaker_data()
{
    QTest::addColumn<bool>("othersLink");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("chain");
    QTest::newRow("own link") << false << false << false;
    QTest::newRow("own relative link") << false << true << false;
    QTest::newRow("own link to own link") << false << false << true;
    QTest::newRow("another user's link") << true << false << false;
    QTest::newRow("own link to another user's link") << true << false << true;
}

void TestAsideKeeps::linkFollowedByItsMaker()
{
    QFETCH(bool, othersLink);
    QFETCH(bool, relative);
    QFETCH(bool, chain);
    if (othersLink && ::geteuid() != 0)
        QSKIP("giving a link to another user needs root");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QString shared = dir.filePath(QStringLiteral("shared/export.txt"));
    writeFile(shared, "old\n");
    QCOMPARE(::chmod(encoded(shared).constData(), 0604), 0);
    const QString middle = dir.filePath(QStringLiteral("middle"));
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    const QByteArray first = relative ? QByteArray("shared/export.txt") : encoded(shared);
    if (chain) {
        QCOMPARE(::symlink(first.constData(), encoded(middle).constData()), 0);
        QCOMPARE(::symlink(encoded(middle).constData(), encoded(path).constData()), 0);
    } else {
        QCOMPARE(::symlink(first.constData(), encoded(path).constData()), 0);
    }
    // The link of another user: the last of the chain.
    if (othersLink)
        QCOMPARE(::lchown(encoded(chain ? middle : path).constData(), Nobody, NoGroup), 0);
    QCOMPARE(save(path, "new\n"), QStringLiteral("saved"));
    if (othersLink) {
        // Not followed: the entry reached is replaced by a file of its own, the shared file untouched.
        const QString replaced = chain ? middle : path;
        QVERIFY(!S_ISLNK(statOf(replaced).st_mode));
        QCOMPARE(bytesOf(replaced), QByteArray("new\n"));
        QCOMPARE(bytesOf(shared), QByteArray("old\n"));
    } else {
        QVERIFY(S_ISLNK(statOf(path).st_mode));
        QCOMPARE(bytesOf(shared), QByteArray("new\n"));
        QCOMPARE(int(statOf(shared).st_mode & 07777), 0604);
        // Nothing was left aside in either folder.
        QCOMPARE(namesIn(dir.filePath(QStringLiteral("shared"))), QStringList{"export.txt"});
    }
}

void TestAsideKeeps::usersOwnLinkIsFollowed()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run as nobody");
    // nobody's preferences are a link of nobody's to a file nobody may write in a folder of nobody's; the folder
    // the link lies in is nobody's too.
    QTemporaryDir dir;
    QCOMPARE(::chmod(encoded(dir.path()).constData(), 0755), 0);
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString store = dir.filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkdir(home) && QDir().mkdir(store));
    QCOMPARE(::chown(encoded(home).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::chown(encoded(store).constData(), Nobody, NoGroup), 0);
    const QString target = store + QStringLiteral("/prefs");
    writeFile(target, "old\n");
    QCOMPARE(::chown(encoded(target).constData(), Nobody, NoGroup), 0);
    const QString link = home + QStringLiteral("/prefs");
    const QString rootsLink = home + QStringLiteral("/by root");
    QCOMPARE(::symlink(encoded(target).constData(), encoded(link).constData()), 0);
    QCOMPARE(::lchown(encoded(link).constData(), Nobody, NoGroup), 0);
    QCOMPARE(::symlink(encoded(target).constData(), encoded(rootsLink).constData()), 0);
    QCOMPARE(asNobody([&] { return save(link, "mine\n"); }), QStringLiteral("saved"));
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QCOMPARE(bytesOf(target), QByteArray("mine\n"));
    // A link root made is followed too.
    QCOMPARE(asNobody([&] { return save(rootsLink, "via root's\n"); }), QStringLiteral("saved"));
    QVERIFY(S_ISLNK(statOf(rootsLink).st_mode));
    QCOMPARE(bytesOf(target), QByteArray("via root's\n"));
    // A link of the user's own to a file the user may not write is no way into it.
    const QString rootsFile = dir.filePath(QStringLiteral("root.txt"));
    writeFile(rootsFile, "root's\n");
    const QString bait = home + QStringLiteral("/bait");
    QCOMPARE(::symlink(encoded(rootsFile).constData(), encoded(bait).constData()), 0);
    QCOMPARE(::lchown(encoded(bait).constData(), Nobody, NoGroup), 0);
    QCOMPARE(asNobody([&] { return save(bait, "taken\n"); }), QStringLiteral("Permission denied"));
    QCOMPARE(bytesOf(rootsFile), QByteArray("root's\n"));
    QCOMPARE(namesIn(home), (QStringList{"bait", "by root", "prefs"}));
}

void TestAsideKeeps::killedSaveIsToldApartAndRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("killout.txt"));
    writeFile(path, "old\n");
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    ForkedChild saving;
    const pid_t child = saving.pid();
    if (saving.inChild()) {
        AsideFile file(path);
        const bool ok = file.open() && file.write(QByteArray(300 * 1024, 'n'));
        (void)!::write(ready[1], ok ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(answer, '1');
    // A save still running is left alone, and told apart from saved items.
    const QStringList running = namesIn(dir.path());
    QCOMPARE(running.size(), 2);
    const QString leftover = running.first();
    QVERIFY2(isAsideFileName(leftover) && isAsideFileName(encoded(leftover)), qPrintable(leftover));
    QVERIFY(!isAsideFileName(QStringLiteral("killout.txt")));
    QCOMPARE(removeEndedAsideFiles(dir.path()), 0);
    saving.stop();
    QCOMPARE(bytesOf(path), QByteArray("old\n"));
    QCOMPARE(namesIn(dir.path()), (QStringList{leftover, "killout.txt"}));
    // What is not a leftover of an ended process of this machine stays: another machine's, this process's, a
    // running one's (the first process), one in the earlier form, a folder of the name.
    const QString host = fileHostPart();
    const QStringList kept{".a.kav-elsewhere_host-" + QString::number(child) + "-abcdefgh.aside",
                           ".b.kav-" + host + '-' + QString::number(::getpid()) + "-abcdefgh.aside",
                           ".c.kav-" + host + "-1-abcdefgh.aside", ".d.ab12cd34.aside"};
    for (const QString& name : kept)
        writeFile(dir.filePath(name), "x");
    const QString folderNamed = ".e.kav-" + host + '-' + QString::number(child) + "-abcdefgh.aside";
    QVERIFY(QDir(dir.path()).mkdir(folderNamed));
    // The next save removes the killed one's file.
    QCOMPARE(save(path, "new\n"), QStringLiteral("saved"));
    QCOMPARE(bytesOf(path), QByteArray("new\n"));
    QStringList expected = kept;
    expected << folderNamed << "killout.txt";
    expected.sort();
    QCOMPARE(namesIn(dir.path()), expected);
}

void TestAsideKeeps::asideNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("aside");
    QTest::newRow("present form") << ".list.txt.kav-host.example-123-abcd1234.aside" << true;
    QTest::newRow("a saved job's, earlier form") << ".000-Copy.ab12cd34.aside" << true;
    QTest::newRow("a target name with a line break") << ".a\nb.kav-h-9-abcdefgh.aside" << true;
    QTest::newRow("the saved job") << "000-Copy" << false;
    QTest::newRow("not hidden") << "000-Copy.ab12cd34.aside" << false;
    QTest::newRow("capitals in the random part") << ".000-Copy.AB12CD34.aside" << false;
    QTest::newRow("seven characters") << ".000-Copy.ab12cd3.aside" << false;
    QTest::newRow("a process 0") << ".x.kav-h-0-abcdefgh.aside" << false;
    QTest::newRow("nothing before the suffix") << "..ab12cd34.aside" << false;
    QTest::newRow("a preset named .aside") << ".aside" << false;
}

void TestAsideKeeps::asideNames()
{
    QFETCH(QString, name);
    QFETCH(bool, aside);
    QCOMPARE(isAsideFileName(name), aside);
    QCOMPARE(isAsideFileName(name.toUtf8()), aside);
}

QTEST_GUILESS_MAIN(TestAsideKeeps)
#include "tst_asidekeeps.moc"
