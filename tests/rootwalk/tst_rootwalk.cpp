#include "rootwalk/Below.h"
#include "rootwalk/Chain.h"
#include "rootwalk/Steps.h"

#include "support/FewDescriptors.h"
#include "support/ForkedChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The descriptor steps every root tool shares, raced by a real pupil process during each step: at the moment between
// two of the step's system calls (the library's seam), the pupil puts in place of the entry root is at a link to a
// folder of root's, a hard link to a file or FIFO of root's, a folder of his own or a folder of root's. Root's own
// entries never change, and no step hands back a descriptor of anything but the entry it looked at or made.
namespace {

constexpr uid_t kPupil = 4000101;

QByteArray bytesOf(const QString& path)
{
    return QFile::encodeName(path);
}

// A pupil process that carries out, as the pupil, the commands it is sent over a pipe, one line each, and answers
// "ok" or the errno of the first that failed: "mv A B" (rename), "ln T A" (symbolic link), separated by " ; ".
class Pupil
{
public:
    Pupil()
    {
        if (::pipe(m_to) != 0 || ::pipe(m_from) != 0)
            return;
        m_child = std::make_unique<ForkedChild>();
        if (!m_child->inChild()) {
            ::close(m_to[0]);
            ::close(m_from[1]);
            return;
        }
        ::close(m_to[1]);
        ::close(m_from[0]);
        if (::setresgid(kPupil, kPupil, kPupil) != 0 || ::setresuid(kPupil, kPupil, kPupil) != 0)
            ::_exit(1);
        m_child->bindToParent();
        for (QByteArray line; readLine(m_to[0], &line);) {
            int failed = 0;
            for (const QByteArray& command : line.split(';')) {
                const QList<QByteArray> words = command.trimmed().split(' ');
                if (words.size() != 3 || failed)
                    continue;
                const int done = words[0] == "mv"   ? ::rename(words[1].constData(), words[2].constData())
                                 : words[0] == "ln" ? ::symlink(words[1].constData(), words[2].constData())
                                                    : (errno = EINVAL, -1);
                if (done != 0)
                    failed = errno;
            }
            const QByteArray answer = (failed ? QByteArray::number(failed) : QByteArray("ok")) + '\n';
            if (::write(m_from[1], answer.constData(), size_t(answer.size())) != answer.size())
                ::_exit(2);
        }
        ::_exit(0);
    }
    ~Pupil()
    {
        if (m_child && !m_child->inChild()) {
            ::close(m_to[1]);
            ::close(m_from[0]);
        }
    }

    bool started() const { return m_child && m_child->started(); }

    // Carries the commands out and waits until the pupil has; "ok" or the errno's digits.
    QByteArray ask(const QByteArray& commands) const
    {
        const QByteArray line = commands + '\n';
        if (::write(m_to[1], line.constData(), size_t(line.size())) != line.size())
            return "no pupil";
        QByteArray answer;
        return readLine(m_from[0], &answer) ? answer : QByteArray("no answer");
    }

private:
    static bool readLine(int fd, QByteArray* line)
    {
        line->clear();
        char c;
        while (::read(fd, &c, 1) == 1) {
            if (c == '\n')
                return true;
            line->append(c);
        }
        return false;
    }

    int m_to[2] = {-1, -1};
    int m_from[2] = {-1, -1};
    std::unique_ptr<ForkedChild> m_child;
};

// The swap the seam makes, once: at moment, at the entry named name, the pupil's commands.
struct PendingSwap
{
    const Pupil* pupil = nullptr;
    QByteArray moment;
    QByteArray name;
    QByteArray commands;
    QByteArray answer; // what the pupil answered; empty while the moment has not come
};
PendingSwap s_swap;

void onSeam(const char* moment, const std::string& name)
{
    if (s_swap.pupil && s_swap.answer.isEmpty() && s_swap.moment == moment && s_swap.name == name.c_str())
        s_swap.answer = s_swap.pupil->ask(s_swap.commands);
}

QString describe(const QString& path)
{
    struct stat st;
    if (::lstat(bytesOf(path).constData(), &st) != 0)
        return QStringLiteral("%1 gone").arg(path);
    QFile f(path);
    const QByteArray text = S_ISREG(st.st_mode) && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return QStringLiteral("%1 %2 %3:%4 %5")
        .arg(path)
        .arg(st.st_mode, 0, 8)
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(QString::fromUtf8(text));
}

} // namespace

class TestRootWalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Pupil> m_pupil;
    QString m_home;   // the pupil's folder, where root works
    QString m_system; // root's own: a file, a FIFO and a folder the pupil must never reach

    QString home(const QString& name) const { return m_home + '/' + name; }

    // Root's own entries as they stand: the file, the FIFO, the folder and what it holds.
    QStringList systemState() const
    {
        return {describe(m_system), describe(m_system + "/victim"), describe(m_system + "/fifo"),
                describe(m_system + "/conf"), describe(m_system + "/conf/main.cf")};
    }

    // The commands that put, in place of the entry at path, what the swap names: the entry goes aside first.
    QByteArray swapCommands(const QString& path, const QString& swap) const
    {
        const QByteArray p = bytesOf(path);
        const QByteArray aside = "mv " + p + ' ' + p + ".aside ; ";
        if (swap == "link to root's folder")
            return aside + "ln " + bytesOf(m_system) + ' ' + p;
        if (swap == "hard link to root's file")
            return aside + "mv " + bytesOf(home("held")) + ' ' + p;
        if (swap == "hard link to root's FIFO")
            return aside + "mv " + bytesOf(home("heldfifo")) + ' ' + p;
        if (swap == "a folder of his own")
            return aside + "mv " + bytesOf(home("mine")) + ' ' + p;
        if (swap == "a folder of root's")
            return aside + "mv " + bytesOf(home("rootsdir")) + ' ' + p;
        return QByteArray();
    }

    // At moment, at the entry name, the pupil puts what swap names in place of the entry at path.
    void swapAt(const char* moment, const QString& name, const QString& path, const QString& swap)
    {
        s_swap = PendingSwap{m_pupil.get(), moment, bytesOf(name), swapCommands(path, swap), QByteArray()};
    }

    void swapNow(const QString& path, const QString& swap) { QCOMPARE(m_pupil->ask(swapCommands(path, swap)), "ok"); }

    int openHome() const { return ::open(bytesOf(m_home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

    static void makeFile(const QString& path, const QByteArray& text, uid_t owner, mode_t mode)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QCOMPARE(::chown(bytesOf(path).constData(), owner, owner), 0);
        QCOMPARE(::chmod(bytesOf(path).constData(), mode), 0);
    }

    static void makeFolder(const QString& path, uid_t owner)
    {
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chown(bytesOf(path).constData(), owner, owner), 0);
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("a pupil of its own needs root");
        m_dir = std::make_unique<QTemporaryDir>();
        QCOMPARE(::chmod(bytesOf(m_dir->path()).constData(), 0755), 0);
        m_home = m_dir->path() + "/home";
        m_system = m_dir->path() + "/system";
        makeFolder(m_system, 0);
        makeFile(m_system + "/victim", "root's own", 0, 0600);
        QCOMPARE(::mkfifo(bytesOf(m_system + "/fifo").constData(), 0600), 0);
        makeFolder(m_system + "/conf", 0);
        makeFile(m_system + "/conf/main.cf", "keep", 0, 0644);
        makeFolder(m_home, kPupil);
        makeFolder(home("mine"), kPupil);
        // A folder of root's that the pupil may move, even into another folder: one anybody may write.
        makeFolder(home("rootsdir"), 0);
        QCOMPARE(::chmod(bytesOf(home("rootsdir")).constData(), 0777), 0);
        makeFile(home("rootsdir/x"), "root's", 0, 0644);
        // Hard links the pupil holds to root's file and FIFO (root put them there: the system lets a pupil link
        // only what he may read and write).
        QCOMPARE(::link(bytesOf(m_system + "/victim").constData(), bytesOf(home("held")).constData()), 0);
        QCOMPARE(::link(bytesOf(m_system + "/fifo").constData(), bytesOf(home("heldfifo")).constData()), 0);
        m_pupil = std::make_unique<Pupil>();
        QVERIFY(m_pupil->started());
        rootwalk::setSeam(onSeam);
    }

    void cleanup()
    {
        rootwalk::setSeam(nullptr);
        s_swap = PendingSwap();
        m_pupil.reset();
        m_dir.reset();
    }

    void madeEntryIsCheckedAtOnce_data();
    void madeEntryIsCheckedAtOnce();
    void attributesGoOnWhatWasMade_data();
    void attributesGoOnWhatWasMade();
    void chainNeverEntersASwappedFolder_data();
    void chainNeverEntersASwappedFolder();
    void chainReturnsOnlyToTheFolderItLeft_data();
    void chainReturnsOnlyToTheFolderItLeft();
    void chainsOfOneRecursionShareTheDescriptorsLeft();
    void walkActsOnlyOnWhatItLookedAt_data();
    void walkActsOnlyOnWhatItLookedAt();
    void copyKeepsTheAttributesCpKeeps();
    void copyLeavesNoAccessRulesTheSourceHasNot_data();
    void copyLeavesNoAccessRulesTheSourceHasNot();
    void linkMadeTakesItsOwnerAndTimes();
    void stepsRefuseANameThatIsNoEntryOfTheFolder_data();
    void stepsRefuseANameThatIsNoEntryOfTheFolder();
};

// The moment root has made a folder, a FIFO or a link, before it has opened it, the pupil puts something else in its
// place: root gets no descriptor of it, and nothing of root's changes.
void TestRootWalk::madeEntryIsCheckedAtOnce_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("swap");
    QTest::newRow("folder, none") << false << QString();
    QTest::newRow("folder, link to root's folder") << false << "link to root's folder";
    QTest::newRow("folder, hard link to root's file") << false << "hard link to root's file";
    QTest::newRow("folder, a folder of his own") << false << "a folder of his own";
    QTest::newRow("folder, a folder of root's") << false << "a folder of root's";
    QTest::newRow("FIFO, none") << true << QString();
    QTest::newRow("FIFO, link to root's folder") << true << "link to root's folder";
    QTest::newRow("FIFO, hard link to root's file") << true << "hard link to root's file";
    QTest::newRow("FIFO, hard link to root's FIFO") << true << "hard link to root's FIFO";
    QTest::newRow("link, none") << false << "link";
    QTest::newRow("link, link to root's folder") << false << "link: link to root's folder";
    QTest::newRow("link, hard link to root's file") << false << "link: hard link to root's file";
    QTest::newRow("link, a folder of his own") << false << "link: a folder of his own";
}

void TestRootWalk::madeEntryIsCheckedAtOnce()
{
    QFETCH(bool, fifo);
    QFETCH(QString, swap);
    // A link made: the rows "link" and "link: <swap>".
    const bool link = swap == "link" || swap.startsWith("link: ");
    swap = link ? swap.mid(6) : swap;
    const QStringList before = systemState();
    const rootwalk::Fd dir(openHome());
    swapAt("made", "new", home("new"), swap);
    struct stat made;
    const rootwalk::Fd fd(link   ? rootwalk::makeLink(dir.get(), "new", "../elsewhere", &made)
                          : fifo ? rootwalk::makeFifo(dir.get(), "new", 0600, &made)
                                 : rootwalk::makeFolder(dir.get(), "new", 0700, &made));
    const int error = errno;
    QCOMPARE(s_swap.answer, QByteArray("ok"));
    if (swap.isEmpty()) {
        QVERIFY(fd.valid());
        QCOMPARE(made.st_uid, 0u);
        QCOMPARE(S_ISLNK(made.st_mode), link);
        QVERIFY(rootwalk::stillThere(dir.get(), "new", made));
    } else {
        QVERIFY(!fd.valid());
        QCOMPARE(error, ESTALE);
    }
    QCOMPARE(systemState(), before);
}

// Root has made a folder, FIFO or file and holds its descriptor; the pupil renames it aside and puts a hard link to
// root's file (or FIFO) in its place. The owner, mode and times root then gives go to what it made, never to root's.
void TestRootWalk::attributesGoOnWhatWasMade_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("swap");
    for (const QString kind : {"folder", "FIFO", "file"}) {
        for (const QString swap : {"hard link to root's file", "hard link to root's FIFO", "link to root's folder"})
            QTest::newRow(qPrintable(kind + ", " + swap)) << kind << swap;
    }
}

void TestRootWalk::attributesGoOnWhatWasMade()
{
    QFETCH(QString, kind);
    QFETCH(QString, swap);
    const QStringList before = systemState();
    const rootwalk::Fd dir(openHome());
    struct stat made;
    const rootwalk::Fd fd(kind == "folder" ? rootwalk::makeFolder(dir.get(), "new", 0700, &made)
                          : kind == "FIFO" ? rootwalk::makeFifo(dir.get(), "new", 0600, &made)
                                           : rootwalk::createFile(dir.get(), "new", 0600, &made));
    QVERIFY(fd.valid());
    swapNow(home("new"), swap);
    rootwalk::Attributes like;
    like.uid = like.gid = kPupil;
    like.mode = 0777;
    like.mtime = {1234567890, 0};
    QCOMPARE(rootwalk::setAttributes(fd.get(), like), 0);
    QCOMPARE(systemState(), before);
    QVERIFY(!rootwalk::stillThere(dir.get(), "new", made));
    // What root made, now aside, took them.
    struct stat aside;
    QCOMPARE(::lstat(bytesOf(home("new.aside")).constData(), &aside), 0);
    QVERIFY(rootwalk::sameFile(aside, made));
    QCOMPARE(aside.st_uid, kPupil);
    QCOMPARE(aside.st_mode & 07777, 0777u);
    QCOMPARE(aside.st_mtim.tv_sec, 1234567890);
}

// The moment a chain is about to enter the pupil's folder d, the pupil puts something else in its place: the chain
// stays where it was and holds nothing but what it held.
void TestRootWalk::chainNeverEntersASwappedFolder_data()
{
    QTest::addColumn<QString>("swap");
    QTest::addColumn<bool>("lookedBefore"); // the folder's stat taken by the caller before the moment
    for (const bool looked : {false, true}) {
        for (const QString swap : {"link to root's folder", "a folder of his own", "a folder of root's"})
            QTest::newRow(qPrintable(swap + (looked ? ", looked at before" : ""))) << swap << looked;
    }
}

void TestRootWalk::chainNeverEntersASwappedFolder()
{
    QFETCH(QString, swap);
    QFETCH(bool, lookedBefore);
    makeFolder(home("d"), kPupil);
    const rootwalk::Fd dir(openHome());
    struct stat seen;
    QCOMPARE(::fstatat(dir.get(), "d", &seen, AT_SYMLINK_NOFOLLOW), 0);
    rootwalk::FolderChain chain(dir.get());
    swapAt("entering", "d", home("d"), swap);
    QVERIFY(!chain.enter("d", lookedBefore ? &seen : nullptr));
    QCOMPARE(s_swap.answer, QByteArray("ok"));
    QVERIFY2(errno == ESTALE || errno == ELOOP || errno == ENOTDIR, strerror(errno));
    QCOMPARE(chain.depth(), std::size_t(0));
    QCOMPARE(chain.fd(), dir.get());
}

// A chain nine folders deep under an open-file limit that lets it keep only four of them open goes back up; on its
// way, the moment it opens b again through c's "..", the pupil moves c or b elsewhere and may put a link to root's
// folder in b's place. The chain returns to b itself or to no folder at all, never into root's folder, and goes on up.
void TestRootWalk::chainReturnsOnlyToTheFolderItLeft_data()
{
    QTest::addColumn<QString>("commands"); // %1 is the pupil's folder
    QTest::addColumn<bool>("returns");     // the chain finds b again
    QTest::newRow("c moved into another folder") << "mv %1/a/b/c %1/mine/c" << true;
    QTest::newRow("b swapped for a link") << "mv %1/a/b %1/a/b.moved ; ln %2 %1/a/b" << true;
    QTest::newRow("b moved elsewhere and a link in its place") << "mv %1/a/b %1/mine/b ; ln %2 %1/a/b" << true;
    QTest::newRow("c moved away and b swapped for a link")
        << "mv %1/a/b/c %1/mine/c ; mv %1/a/b %1/a/b.moved ; ln %2 %1/a/b" << false;
}

void TestRootWalk::chainReturnsOnlyToTheFolderItLeft()
{
    QFETCH(QString, commands);
    QFETCH(bool, returns);
    QString deep = m_home;
    for (const QString name : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) {
        deep += '/' + name;
        makeFolder(deep, kPupil);
    }
    const QStringList before = systemState();
    struct stat b;
    QCOMPARE(::lstat(bytesOf(home("a/b")).constData(), &b), 0);
    struct rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 32; // four folders of a chain kept open
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const rootwalk::Fd dir(openHome());
    {
        rootwalk::FolderChain chain(dir.get());
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i"})
            QVERIFY(chain.enter(name));
        const QString swap = QString(commands).replace("%1", m_home).replace("%2", m_system);
        s_swap = PendingSwap{m_pupil.get(), "returning", "c", swap.toUtf8(), QByteArray()};
        while (chain.depth() > 3)
            QVERIFY(chain.leave());
        const bool back = chain.leave(); // from c to b, which was closed on the way down

        QCOMPARE(s_swap.answer, QByteArray("ok"));
        QCOMPARE(back, returns);
        QCOMPARE(chain.depth(), std::size_t(2));
        struct stat now;
        if (returns) {
            QCOMPARE(::fstat(chain.fd(), &now), 0);
            QVERIFY(rootwalk::sameFile(now, b));
        } else {
            QCOMPARE(chain.fd(), -1);
        }
        chain.leave();
        QVERIFY(chain.leave());
        QCOMPARE(chain.fd(), dir.get());
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    QCOMPARE(systemState(), before);
}

// The two chains of one recursion (a copy's source and target side) with no descriptor free at all: the chain that
// wants one and has no folder of its own left to close has the other close one of its folders, and so does a step
// made with the recursion's spare; each lands in the folder it names, and the other chain still goes back up through
// every folder it entered.
void TestRootWalk::chainsOfOneRecursionShareTheDescriptorsLeft()
{
    makeFolder(home("from/x"), kPupil);
    const QStringList below = {"a", "b", "c", "d", "e", "f"};
    makeFolder(home("to/" + below.join('/')), kPupil);
    struct stat x, a;
    QCOMPARE(::lstat(bytesOf(home("from/x")).constData(), &x), 0);
    QCOMPARE(::lstat(bytesOf(home("to/a")).constData(), &a), 0);
    const rootwalk::Fd from(::open(bytesOf(home("from")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const rootwalk::Fd to(::open(bytesOf(home("to")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(from.get() >= 0 && to.get() >= 0);
    rootwalk::FolderChain one(from.get());
    rootwalk::FolderChain two(to.get());
    one.shareWith(&two);
    two.shareWith(&one);
    const rootwalk::Spare spare = [&] { return one.spare() || two.spare(); };
    for (const QString& name : below)
        QVERIFY(two.enter(name.toStdString()));
    {
        const FewDescriptors few(64, 0);
        QVERIFY(few.valid());
        QVERIFY2(one.enter("x"), std::strerror(errno));
        struct stat now;
        QCOMPARE(::fstat(one.fd(), &now), 0);
        QVERIFY(rootwalk::sameFile(now, x));
        struct stat made;
        const int fd = rootwalk::makeFolder(one.fd(), "new", 0700, &made, spare);
        QVERIFY2(fd >= 0, std::strerror(errno));
        one.adopt(fd, "new", made);
        QCOMPARE(::fstatat(from.get(), "x/new", &now, AT_SYMLINK_NOFOLLOW), 0);
        QVERIFY(rootwalk::sameFile(now, made));
        while (two.depth() > 1)
            QVERIFY2(two.leave(), std::strerror(errno));
        QCOMPARE(::fstat(two.fd(), &now), 0);
        QVERIFY(rootwalk::sameFile(now, a));
    }
    QVERIFY(two.leave());
    QCOMPARE(two.fd(), to.get());
    QVERIFY(one.leave() && one.leave());
    QCOMPARE(one.fd(), from.get());
}

// A walk that changes the mode of every entry through a descriptor of the entry it looked at (as chmod -R does), and a
// removal: the moment either has looked at the pupil's file f or folder s, the pupil swaps it. Root's entries keep
// their owner and mode, the removal takes nothing of root's, and the walk says what it could not reach.
void TestRootWalk::walkActsOnlyOnWhatItLookedAt_data()
{
    QTest::addColumn<bool>("removal");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("swap");
    for (const bool removal : {false, true}) {
        const QString what = removal ? "removal, " : "modes, ";
        QTest::newRow(qPrintable(what + "none")) << removal << "f" << QString();
        QTest::newRow(qPrintable(what + "file for a hard link")) << removal << "f"
                                                                 << "hard link to root's file";
        QTest::newRow(qPrintable(what + "file for a FIFO's hard link")) << removal << "f"
                                                                        << "hard link to root's FIFO";
        QTest::newRow(qPrintable(what + "folder for a link")) << removal << "s"
                                                              << "link to root's folder";
        QTest::newRow(qPrintable(what + "folder for root's folder")) << removal << "s"
                                                                     << "a folder of root's";
    }
}

void TestRootWalk::walkActsOnlyOnWhatItLookedAt()
{
    QFETCH(bool, removal);
    QFETCH(QString, at);
    QFETCH(QString, swap);
    for (const QString folder : {"tree", "tree/s", "tree/s/t"})
        makeFolder(home(folder), kPupil);
    makeFile(home("tree/f"), "pupil's", kPupil, 0600);
    makeFile(home("tree/s/t/g"), "pupil's", kPupil, 0600);
    const QStringList before = systemState();
    // What root's folder holds, wherever the pupil moved it.
    const QString rootsInside = describe(home("rootsdir/x")).mid(home("rootsdir/x").size());
    const rootwalk::Fd dir(openHome());
    if (!swap.isEmpty())
        swapAt("looked", at, home("tree/" + at), swap);
    QStringList troubles;
    const auto heard = [&](rootwalk::Trouble, const std::string& path, int error) {
        troubles << QString::fromStdString(path) + ": " + strerror(error);
    };
    if (removal) {
        const int error = rootwalk::removeTree(dir.get(), "tree", bytesOf(home("tree")).toStdString(), heard);
        QCOMPARE(error == 0, swap.isEmpty());
    } else {
        const rootwalk::Fd tree(rootwalk::openFolder(dir.get(), "tree"));
        rootwalk::Visit visit;
        rootwalk::Attributes open;
        open.mode = 0777;
        const auto change = [&](int in, const std::string& name, const struct stat& st, const std::string&) {
            const rootwalk::Fd entry(rootwalk::openEntry(in, name.c_str(), st));
            return entry.valid() && rootwalk::setAttributes(entry.get(), open) == 0;
        };
        visit.entry = change;
        visit.folderBefore = [&](int fd, const struct stat&, const std::string&) {
            return rootwalk::setAttributes(fd, open) == 0;
        };
        visit.unreached = heard;
        const bool whole = rootwalk::walkBelow(tree.get(), bytesOf(home("tree")).toStdString(), visit);
        QCOMPARE(whole, swap.isEmpty());
        if (swap.isEmpty())
            QCOMPARE(QFileInfo(home("tree/s/t/g")).permissions() & QFile::WriteOther, QFile::WriteOther);
    }
    QCOMPARE(s_swap.answer, swap.isEmpty() ? QByteArray() : QByteArray("ok"));
    QCOMPARE(systemState(), before);
    const QString rootsNow = home(swap == "a folder of root's" ? "tree/s/x" : "rootsdir/x");
    QCOMPARE(describe(rootsNow).mid(rootsNow.size()), rootsInside);
    if (!swap.isEmpty() && at == "s")
        QVERIFY2(troubles.join('|').contains(home("tree/s")), qPrintable(troubles.join('|')));
}

// The copy keeps the user's own extended attributes (the program's label, a file's type and creator, anything a
// user set) and nothing of the system's namespaces.
void TestRootWalk::copyKeepsTheAttributesCpKeeps()
{
    makeFile(home("from"), "data", kPupil, 0644);
    const QByteArray from = bytesOf(home("from"));
    for (const char* name : {"user.kavrelund.label", "user.kavrelund.type", "user.kavrelund.creator", "user.own"})
        QCOMPARE(::setxattr(from.constData(), name, name, std::strlen(name), 0), 0);
    const bool trusted = ::setxattr(from.constData(), "trusted.kav", "x", 1, 0) == 0;
    const rootwalk::Fd dir(openHome());
    const rootwalk::Fd in(::openat(dir.get(), "from", O_RDONLY | O_CLOEXEC));
    struct stat made;
    const rootwalk::Fd out(rootwalk::createFile(dir.get(), "to", 0600, &made));
    QVERIFY(in.valid() && out.valid());
    QCOMPARE(rootwalk::copyExtendedAttributes(in.get(), out.get()), 0);
    char names[1024];
    const ssize_t n = ::flistxattr(out.get(), names, sizeof names);
    QStringList copied;
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1)
        copied << QString::fromLatin1(names + at);
    copied.sort();
    QCOMPARE(copied,
             QStringList({"user.kavrelund.creator", "user.kavrelund.label", "user.kavrelund.type", "user.own"}));
    char value[64] = {};
    QCOMPARE(::fgetxattr(out.get(), "user.kavrelund.label", value, sizeof value), ssize_t(20));
    QCOMPARE(QByteArray(value), QByteArray("user.kavrelund.label"));
    if (trusted)
        QCOMPARE(::fgetxattr(out.get(), "trusted.kav", value, sizeof value), ssize_t(-1));
}

// What root makes in a folder whose default access control list gives another user access inherits that list; a
// copy carries the source's lists exactly, as cp -a does: none where the source has none, and a folder the source's
// default list alone.
void TestRootWalk::copyLeavesNoAccessRulesTheSourceHasNot_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a file without a list") << false;
    QTest::newRow("a folder with a default list alone") << true;
}

void TestRootWalk::copyLeavesNoAccessRulesTheSourceHasNot()
{
    QFETCH(bool, folder);
    // user::rwx user:4000002:rwx group::r-x mask::rwx other::r-x, and user:4000003 r-x for the source's default.
    const auto acl = [](quint32 user, quint16 perm) {
        QByteArray value("\x02\0\0\0", 4);
        const auto put = [&value](quint16 tag, quint16 bits, quint32 id) {
            value.append(reinterpret_cast<const char*>(&tag), 2);
            value.append(reinterpret_cast<const char*>(&bits), 2);
            value.append(reinterpret_cast<const char*>(&id), 4);
        };
        put(0x01, 7, quint32(-1));
        put(0x02, perm, user);
        put(0x04, 5, quint32(-1));
        put(0x10, 7, quint32(-1));
        put(0x20, 5, quint32(-1));
        return value;
    };
    makeFolder(home("inheriting"), kPupil);
    const QByteArray inherited = acl(4000002, 7);
    if (::setxattr(bytesOf(home("inheriting")).constData(), "system.posix_acl_default", inherited.constData(),
                   size_t(inherited.size()), 0) != 0)
        QSKIP("the temporary folder's file system keeps no access control lists");
    const QByteArray own = acl(4000003, 5);
    if (folder) {
        makeFolder(home("from"), kPupil);
        QCOMPARE(::setxattr(bytesOf(home("from")).constData(), "system.posix_acl_default", own.constData(),
                            size_t(own.size()), 0),
                 0);
    } else {
        makeFile(home("from"), "private", kPupil, 0640);
    }
    const rootwalk::Fd in(::open(bytesOf(home("from")).constData(), O_RDONLY | O_CLOEXEC));
    const rootwalk::Fd into(::open(bytesOf(home("inheriting")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat made;
    const rootwalk::Fd out(folder ? rootwalk::makeFolder(into.get(), "to", 0700, &made)
                                  : rootwalk::createFile(into.get(), "to", 0600, &made));
    QVERIFY(in.valid() && out.valid());
    char value[256];
    QVERIFY(::fgetxattr(out.get(), "system.posix_acl_access", value, sizeof value) > 0); // inherited
    QCOMPARE(rootwalk::copyExtendedAttributes(in.get(), out.get()), 0);
    struct stat st;
    QCOMPARE(::fstat(in.get(), &st), 0);
    QCOMPARE(rootwalk::setAttributes(out.get(), rootwalk::Attributes::of(st)), 0);
    QCOMPARE(::fgetxattr(out.get(), "system.posix_acl_access", value, sizeof value), ssize_t(-1));
    QCOMPARE(errno, ENODATA);
    const ssize_t got = ::fgetxattr(out.get(), "system.posix_acl_default", value, sizeof value);
    QCOMPARE(got < 0 ? QByteArray() : QByteArray(value, int(got)), folder ? own : QByteArray());
    QCOMPARE(::fstat(out.get(), &made), 0);
    QCOMPARE(made.st_mode & 07777, st.st_mode & 07777);
}

// A link root makes takes owner, group and times on the descriptor of the very link made, never on what it names.
void TestRootWalk::linkMadeTakesItsOwnerAndTimes()
{
    const QStringList before = systemState();
    const rootwalk::Fd dir(openHome());
    struct stat made;
    const QByteArray target = bytesOf(m_system + "/victim");
    const rootwalk::Fd fd(rootwalk::makeLink(dir.get(), "new", target.constData(), &made));
    QVERIFY(fd.valid());
    rootwalk::Attributes like;
    like.uid = like.gid = kPupil;
    like.atime = {1000000000, 1};
    like.mtime = {1234567890, 2};
    QCOMPARE(rootwalk::setLinkAttributes(fd.get(), like), 0);
    struct stat st;
    QCOMPARE(::lstat(bytesOf(home("new")).constData(), &st), 0);
    QVERIFY(S_ISLNK(st.st_mode) && rootwalk::sameFile(st, made));
    QCOMPARE(st.st_uid, kPupil);
    QCOMPARE(st.st_gid, gid_t(kPupil));
    QCOMPARE(st.st_mtim.tv_sec, 1234567890);
    QCOMPARE(st.st_mtim.tv_nsec, 2);
    QCOMPARE(systemState(), before);
}

// No step takes a name that is no entry of the folder it is given: ".", "..", the empty name and one with a "/" are
// refused (EINVAL) before anything happens, whatever the caller checked.
void TestRootWalk::stepsRefuseANameThatIsNoEntryOfTheFolder_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("dot") << QByteArray(".");
    QTest::newRow("dot dot") << QByteArray("..");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("a path down") << QByteArray("sub/keep");
    QTest::newRow("a path up") << QByteArray("../box");
    QTest::newRow("a trailing slash") << QByteArray("sub/");
}

void TestRootWalk::stepsRefuseANameThatIsNoEntryOfTheFolder()
{
    QFETCH(QByteArray, name);
    makeFolder(home("box/sub/keep"), kPupil);
    makeFile(home("box/sub/keep/file"), "keep", kPupil, 0644);
    const auto tree = [this] {
        QStringList all;
        for (const char* at : {"box", "box/sub", "box/sub/keep", "box/sub/keep/file"})
            all << describe(home(QString::fromLatin1(at)));
        return all;
    };
    const QStringList before = tree();
    const rootwalk::Fd box(::open(bytesOf(home("box")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const rootwalk::Fd sub(::open(bytesOf(home("box/sub")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(box.valid() && sub.valid());
    struct stat st;
    QCOMPARE(::fstat(sub.get(), &st), 0);
    const char* n = name.constData();
    QCOMPARE(rootwalk::removeTree(box.get(), name.toStdString(), "box"), EINVAL);
    QCOMPARE(rootwalk::removeTree(sub.get(), name.toStdString(), "box/sub"), EINVAL);
    const auto refused = [](int fd) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return fd < 0 && error == EINVAL;
    };
    struct stat made;
    QVERIFY(refused(rootwalk::openFolder(box.get(), n)));
    QVERIFY(refused(rootwalk::openChecked(box.get(), n, st)));
    QVERIFY(refused(rootwalk::openEntry(box.get(), n, st)));
    QVERIFY(refused(rootwalk::makeFolder(box.get(), n, 0700, &made)));
    QVERIFY(refused(rootwalk::makeFifo(box.get(), n, 0600, &made)));
    QVERIFY(refused(rootwalk::createFile(box.get(), n, 0600, &made)));
    QVERIFY(refused(rootwalk::makeLink(box.get(), n, "x", &made)));
    QVERIFY(!rootwalk::stillThere(box.get(), n, st));
    rootwalk::FolderChain chain(box.get());
    QVERIFY(!chain.enter(name.toStdString(), &st));
    QCOMPARE(errno, EINVAL);
    QCOMPARE(chain.depth(), std::size_t(0));
    QCOMPARE(tree(), before);
}

QTEST_GUILESS_MAIN(TestRootWalk)
#include "tst_rootwalk.moc"
