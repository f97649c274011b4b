#include "MoverTestSupport.h"
#include "tools/mover/PairPool.h"
#include "tools/mover/ThreadM.h"

#include "support/ForkedChild.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Pupils who swap a folder for a link while root's Mover works in it: the folder root made in the new home, the
// pupil's own source folder, a folder of a leftover the clean-up compares. Root never follows such a link (nothing
// of root's changes, no other pupil's file reaches the new home), leaves the swapped folder alone and names it in the
// report; a subfolder text that leads out of the home folder is named as well, and the run does not end as if all
// went well. Each swap is made once at the moment it hurts most (through the file-operation seam), and, as root,
// by a real pupil process racing a whole run of transfers.
class TestMoverRace : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HomePair h;
    QString m_system; // root's own folder, mode 0755
    QString m_other;  // another pupil's private folder, mode 0700
    std::unique_ptr<ForkedChild> m_racer;
    QStringList m_passed;

    static constexpr uid_t kPupil = 4000001;
    static constexpr uid_t kOtherPupil = 4000002;

    void fresh(const QStringList& source, const QStringList& dest)
    {
        h.fresh(m_dir.path() + "/homes", source, dest);
        m_system = m_dir.path() + "/system";
        removeAll(m_system);
        makeTree(m_system, {"f victim.txt same", "f conf/main.cf keep"});
        ::chmod(bytesOf(m_system).constData(), 0755);
        m_other = m_dir.path() + "/other/pupil02";
        removeAll(m_dir.path() + "/other");
        makeTree(m_other, {"f secret.txt secret", "f inner/secret.txt secret"});
        ::chmod(bytesOf(m_other).constData(), 0700);
    }

    // Every entry of root's folder with its owner and mode, and the folder's own.
    QStringList systemState() const
    {
        QStringList state;
        struct stat st;
        ::lstat(bytesOf(m_system).constData(), &st);
        state << QString(". %1 %2").arg(st.st_uid).arg(st.st_mode, 0, 8);
        const auto picture = pictureOf(m_system);
        for (auto it = picture.begin(); it != picture.end(); ++it) {
            ::lstat((bytesOf(m_system) + '/' + it.key()).constData(), &st);
            state << QString("%1 %2 %3 %4")
                         .arg(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()))
                         .arg(st.st_uid)
                         .arg(st.st_mode, 0, 8);
        }
        return state;
    }

    // Puts a link to target in place of the folder, as a pupil does: the folder is renamed away first.
    static void swapForLink(const QString& folder, const QString& target)
    {
        QVERIFY(::rename(bytesOf(folder).constData(), bytesOf(folder + ".real").constData()) == 0);
        QVERIFY(::symlink(bytesOf(target).constData(), bytesOf(folder).constData()) == 0);
    }

    QString transfer(FaultyFileSystem& fs, bool replace)
    {
        ThreadM t;
        setUpWorker(t, fs, h.root, false, replace, true, false);
        const QString block = h.transfer(t);
        m_passed = t.reppassed.mid(1);
        return block;
    }

    // Files named secret.txt anywhere under the new home.
    QStringList secretsInNewHome() const
    {
        QStringList found;
        const auto picture = pictureOf(h.dst);
        for (auto it = picture.begin(); it != picture.end(); ++it) {
            if (it.key().endsWith("secret.txt"))
                found << QString::fromUtf8(it.key());
        }
        return found;
    }

    static void chownTree(const QString& root, uid_t uid)
    {
        ::lchown(bytesOf(root).constData(), uid, uid);
        const auto picture = pictureOf(root);
        for (auto it = picture.begin(); it != picture.end(); ++it)
            ::lchown((bytesOf(root) + '/' + it.key()).constData(), uid, uid);
    }

    // A pupil process (its own user and group ids) working in folder, doing step over and over until it is ended;
    // it ends with the test process too.
    pid_t startPupil(const QString& folder, const std::function<void(long)>& step)
    {
        const QByteArray where = bytesOf(folder);
        m_racer = std::make_unique<ForkedChild>();
        if (m_racer->inChild()) {
            if (::setresgid(kPupil, kPupil, kPupil) != 0 || ::setresuid(kPupil, kPupil, kPupil) != 0 ||
                ::chdir(where.constData()) != 0)
                ::_exit(1);
            // Giving root up cleared the request to end with the test: ask again.
            m_racer->bindToParent();
            for (long i = 0; i < 200'000'000; ++i)
                step(i);
            ::_exit(0);
        }
        return m_racer->pid();
    }

    void stopPupil() { m_racer.reset(); }

private slots:
    void init()
    {
        freshMover();
        MoverModule::FolderExcArray = {QString()};
    }
    void cleanup()
    {
        stopPupil();
        movertool::setPairThreads(0);
    }
    void cleanupTestCase() { removeAll(m_dir.path()); }

    void swappedDestinationFolderIsLeftAlone_data();
    void swappedDestinationFolderIsLeftAlone();
    void madeEntrySwappedForAHardLinkKeepsRootsFile_data();
    void madeEntrySwappedForAHardLinkKeepsRootsFile();
    void swappedSourceFolderNeverLeaksAnotherPupilsFiles();
    void leftoverCleanupNeverRemovesThroughASwappedFolder();
    void escapingSubfolderIsNamedAndTheRunIsIncomplete();
    void racingPupilNeverLeadsRootOut_data();
    void racingPupilNeverLeadsRootOut();
    void racingPupilNeverLeadsRootOutOfPairsCopiedAtOnce();
    void deepTreeUnderALowOpenFileLimit_data();
    void deepTreeUnderALowOpenFileLimit();
};

// The moment root has made new/<pupil>/Documents/d and begins to fill it, the pupil renames it and puts a link to
// root's folder in its place: root's folder keeps its mode and holds nothing new, and the pair is not reported done.
void TestMoverRace::swappedDestinationFolderIsLeftAlone_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("copy, add") << false;
    QTest::newRow("copy, replace") << true;
}

void TestMoverRace::swappedDestinationFolderIsLeftAlone()
{
    QFETCH(bool, replace);
    fresh({"f Documents/d/f1 one", "f Documents/d/f2 two", "f Documents/d/sub/f3 three"}, {"d Documents"});
    ::chmod(bytesOf(h.src + "/Documents/d").constData(), 0777);
    const QStringList before = systemState();
    // The first folder root makes in the new home: d itself when adding, the copy made beside its place when
    // replacing.
    QString made;
    FaultyFileSystem fs;
    bool swapped = false;
    fs.onStep = [&](const QByteArray& op, const movertool::Path& path) {
        if (made.isEmpty() && op == "makeFolder" && movertool::parentPath(path) == bytesOf(h.dst + "/Documents"))
            made = QString::fromUtf8(path);
        else if (!swapped && !made.isEmpty() && path.contains(bytesOf(made) + '/')) {
            swapped = true;
            swapForLink(made, m_system);
        }
    };
    const QString block = transfer(fs, replace);
    QVERIFY(swapped);
    QCOMPARE(systemState(), before);
    QVERIFY2(!block.contains("Successful!"), qPrintable(shown(block)));
    QVERIFY2(m_passed.size() == 1 && m_passed.first().contains(made + " was swapped"), qPrintable(m_passed.join('|')));
}

// The moment root has filled the folder d it made in the new home (or made the FIFO p), and is about to give it the
// pupil's owner and mode, the pupil renames it aside and renames into its place a hard link he holds to a file of
// root's. Root's file keeps its owner and mode, and the report names the entry as swapped, not as a count that
// differs. Copying and adding, root made d itself; copying and replacing, the copy made beside its place.
void TestMoverRace::madeEntrySwappedForAHardLinkKeepsRootsFile_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("replace");
    QTest::newRow("folder, copy, add") << false << false;
    QTest::newRow("folder, copy, replace") << false << true;
    QTest::newRow("FIFO, copy, add") << true << false;
    QTest::newRow("FIFO, copy, replace") << true << true;
}

void TestMoverRace::madeEntrySwappedForAHardLinkKeepsRootsFile()
{
    QFETCH(bool, fifo);
    QFETCH(bool, replace);
    if (fifo) {
        fresh({"d Documents"}, {"d Documents"});
        QCOMPARE(::mkfifo(bytesOf(h.src + "/Documents/p").constData(), 0666), 0);
        ::chmod(bytesOf(h.src + "/Documents/p").constData(), 0666);
    } else {
        fresh({"f Documents/d/f1 one", "f Documents/d/f2 two"}, {"d Documents"});
        ::chmod(bytesOf(h.src + "/Documents/d").constData(), 0777);
    }
    chownTree(h.src, kPupil);
    const QByteArray owned = bytesOf(m_system + "/owned");
    makeTree(m_system, {"f owned root's own"});
    QCOMPARE(::chmod(owned.constData(), 0600), 0);
    const QByteArray held = bytesOf(h.dst + "/held");
    QCOMPARE(::link(owned.constData(), held.constData()), 0);
    const QStringList before = systemState();
    QString made;
    FaultyFileSystem fs;
    fs.onStep = [&](const QByteArray& op, const movertool::Path& path) {
        if (made.isEmpty() && op == "setFolderAttributes" &&
            movertool::parentPath(path) == bytesOf(h.dst + "/Documents")) {
            made = QString::fromUtf8(path);
            QCOMPARE(::rename(path.constData(), (path + ".aside").constData()), 0);
            QCOMPARE(::rename(held.constData(), path.constData()), 0);
        }
    };
    const QString block = transfer(fs, replace);
    QVERIFY(!made.isEmpty());
    QVERIFY2(made.endsWith(fifo ? "/p" : "/d") || made.contains("/.kavrelund-"), qPrintable(made));
    QCOMPARE(systemState(), before);
    struct stat st;
    QCOMPARE(::stat(owned.constData(), &st), 0);
    QCOMPARE(st.st_uid, 0u);
    QCOMPARE(st.st_mode & 07777, 0600u);
    QVERIFY2(!block.contains("Successful!") && !block.contains("different file counts"), qPrintable(shown(block)));
    QVERIFY2(block.contains(made + " was swapped"), qPrintable(shown(block)));
    QVERIFY2(m_passed.size() == 1 && m_passed.first().contains(made + " was swapped"), qPrintable(m_passed.join('|')));
}

// Mid-copy the pupil swaps his source folder d for a link to another pupil's private folder: nothing of that folder
// reaches his new home.
void TestMoverRace::swappedSourceFolderNeverLeaksAnotherPupilsFiles()
{
    fresh({"f Documents/d/a.txt mine", "f Documents/d/inner/b.txt mine too"}, {"d Documents"});
    const QString source = h.src + "/Documents/d";
    FaultyFileSystem fs;
    bool swapped = false;
    fs.onStep = [&](const QByteArray& op, const movertool::Path& path) {
        if (!swapped && op == "makeFolder" && path.endsWith("/d/inner")) {
            swapped = true;
            swapForLink(source, m_other);
        }
    };
    const QString block = transfer(fs, false);
    QVERIFY(swapped);
    QCOMPARE(secretsInNewHome(), QStringList());
    QVERIFY2(!block.contains("Successful!"), qPrintable(shown(block)));
    QVERIFY2(m_passed.size() == 1 && m_passed.first().contains(source + " was swapped"),
             qPrintable(m_passed.join('|')));
}

// A planted "leftover" of a process that is gone holds sub/victim.txt, the same bytes as sub/victim.txt of the new
// home; while the clean-up removes it, the pupil swaps the leftover's sub for a link to root's folder, which holds a
// victim.txt of the same bytes too. Root's file stays.
void TestMoverRace::leftoverCleanupNeverRemovesThroughASwappedFolder()
{
    fresh({"f Documents/.kavrelund-4000000-1.part/sub/victim.txt same"}, {"f Documents/sub/victim.txt same"});
    const QString sub = h.src + "/Documents/.kavrelund-4000000-1.part/sub";
    const QStringList before = systemState();
    FaultyFileSystem fs;
    bool swapped = false;
    fs.onStep = [&](const QByteArray& op, const movertool::Path& path) {
        if (!swapped && op == "remove" && path == bytesOf(sub + "/victim.txt")) {
            swapped = true;
            swapForLink(sub, m_system);
        }
    };
    transfer(fs, false);
    QVERIFY(swapped);
    QCOMPARE(systemState(), before);
    QVERIFY(QFile::exists(m_system + "/victim.txt"));
    QVERIFY2(m_passed.size() == 1 && m_passed.first().contains(sub + " was swapped"), qPrintable(m_passed.join('|')));
}

// A destination subfolder text that climbs out of the home folder writes nothing outside the root; the report names
// the pair and ends as a run that passed a pair over.
void TestMoverRace::escapingSubfolderIsNamedAndTheRunIsIncomplete()
{
    fresh({"f Documents/a.txt"}, {});
    sizeTable(1);
    UsersModule::iusername[1] = UsersModule::ishortname[1] = "pupil01";
    UsersModule::fullname[1] = "Person 1";
    Module1::hasusers = true;
    Module1::sf = kit::FolderItem(h.root + "/src");
    Module1::df = kit::FolderItem(h.root + "/dst");
    ThreadM t;
    movertool::Settings s;
    s.dfolder = "../../../Escaped";
    t.take(s);
    t.link.DupCheck = {};
    t.link.DupCheckShort = {};
    t.link.now = [] { return QDateTime(QDate(2016, 3, 1), QTime(10, 22, 33)); };
    t.Event_Run();
    QCOMPARE(t.result(), movertool::RunEnd::Incomplete);
    const QString report = MoverModule::Details;
    QVERIFY(!QFileInfo::exists(h.root + "/Escaped") && !QFileInfo::exists(m_dir.path() + "/Escaped"));
    const QString entry = h.src + "/Documents to " + h.dst + "/../../../Escaped (the subfolder leads outside the home folder)";
    QVERIFY2(report.contains("\rPairs Passed Over: Subfolders not moved or copied in full:\r" + entry + "\r"),
             qPrintable(shown(report)));
    QVERIFY2(report.endsWith("\r2016-03-01 10:22:33: Migration incomplete"), qPrintable(shown(report)));
    QVERIFY(!report.contains("Migration completed"));
}

// As root, with a real pupil process racing every transfer of a whole series: it swaps the folder root made (or its
// own source folder) for a link as fast as it can. Root's folder never changes, and no file of another pupil's
// private folder ever reaches the new home.
void TestMoverRace::racingPupilNeverLeadsRootOut_data()
{
    QTest::addColumn<bool>("sourceSide");
    QTest::addColumn<bool>("hardLink"); // the destination folder swapped for a hard link to a file of root's
    QTest::newRow("the made destination folder swapped for root's folder") << false << false;
    QTest::newRow("the made destination folder swapped for a hard link to root's file") << false << true;
    QTest::newRow("the source folder swapped for another pupil's") << true << false;
}

void TestMoverRace::racingPupilNeverLeadsRootOut()
{
    QFETCH(bool, sourceSide);
    QFETCH(bool, hardLink);
    if (::geteuid() != 0)
        QSKIP("a pupil of its own needs root");
    // The pupil reaches his folders through the test's own.
    ::chmod(bytesOf(m_dir.path()).constData(), 0755);
    QStringList files;
    for (int i = 0; i < 150; ++i)
        files << QString("f Documents/d/f%1 %1").arg(i);
    files << "f Documents/d/inner/b.txt mine";
    fresh(files, {"d Documents"});
    ::chmod(bytesOf(h.src + "/Documents/d").constData(), 0777);
    chownTree(h.src, kPupil);
    chownTree(h.dst, kPupil);
    chownTree(m_dir.path() + "/other", kOtherPupil);
    // Hard links the pupil holds to a file of root's, one for each swap he may make (root puts them in his home:
    // the system lets a pupil link only what he may read and write).
    makeTree(m_system, {"f owned root's own"});
    ::chmod(bytesOf(m_system + "/owned").constData(), 0600);
    const QByteArray owned = bytesOf(m_system + "/owned");
    for (int i = 0; hardLink && i < 100; ++i)
        QCOMPARE(::link(owned.constData(), bytesOf(h.dst + "/held" + QString::number(i)).constData()), 0);
    const QStringList before = systemState();
    const QByteArray target = bytesOf(sourceSide ? m_other : m_system);
    if (sourceSide) {
        // The pupil's own folder and a link to the other's, renamed in turn.
        QVERIFY(::symlink(target.constData(), bytesOf(h.src + "/Documents/d.link").constData()) == 0);
        QVERIFY(::lchown(bytesOf(h.src + "/Documents/d.link").constData(), kPupil, kPupil) == 0);
        startPupil(h.src + "/Documents", [](long) {
            ::rename("d", "d.dir");
            ::rename("d.link", "d");
            ::rename("d", "d.link");
            ::rename("d.dir", "d");
        });
    } else if (hardLink) {
        // Whenever root's folder d stands in the new home, it goes aside and a hard link to root's file takes its
        // place.
        startPupil(h.dst + "/Documents", [](long i) {
            static int next = 0;
            struct stat st;
            if (next < 100 && ::lstat("d", &st) == 0 && S_ISDIR(st.st_mode) &&
                ::rename("d", QByteArray("d.moved" + QByteArray::number(qint64(i))).constData()) == 0)
                ::rename(QByteArray("../held" + QByteArray::number(next++)).constData(), "d");
        });
    } else {
        // Whenever root's folder d stands in the new home, it goes aside and a link takes its place.
        startPupil(h.dst + "/Documents", [target](long i) {
            struct stat st;
            if (::lstat("d", &st) == 0 && S_ISDIR(st.st_mode) &&
                ::rename("d", QByteArray("d.moved" + QByteArray::number(qint64(i))).constData()) == 0)
                ::symlink(target.constData(), "d");
        });
    }
    QVERIFY(m_racer && m_racer->started());
    int seen = 0; // rounds in which root found the swap (on a busy machine the pupil may win none)
    for (int round = 0; round < 40; ++round) {
        movertool::FileSystem fs;
        int error = 0;
        for (const QByteArray& name : fs.list(bytesOf(h.dst + "/Documents"), &error))
            removeAll(h.dst + "/Documents/" + QString::fromUtf8(name));
        ThreadM t;
        t.sfolder = t.dfolder = "Documents";
        t.VerifyCheckBox = true;
        h.transfer(t);
        seen += t.reppassed.size() > 1 ? 1 : 0;
    }
    stopPupil();
    qInfo("root found the swap in %d of 40 transfers", seen);
    QCOMPARE(systemState(), before);
    QCOMPARE(secretsInNewHome(), QStringList());
}

// The same pupil racing whole runs that copy several pairs at once on the pool: whenever root's folder d stands in his
// new home, it goes aside and a link to root's folder takes its place. Root's folder never changes.
void TestMoverRace::racingPupilNeverLeadsRootOutOfPairsCopiedAtOnce()
{
    if (::geteuid() != 0)
        QSKIP("a pupil of its own needs root");
    fresh({}, {});
    ::chmod(bytesOf(m_dir.path()).constData(), 0755);
    const QString source = m_dir.path() + "/pool/Old", dest = m_dir.path() + "/pool/New";
    const auto home = [](int r) { return QStringLiteral("pupil%1").arg(r, 2, 10, QLatin1Char('0')); };
    sizeTable(6);
    for (int r = 1; r <= 6; ++r) {
        UsersModule::iusername[r] = UsersModule::ishortname[r] = UsersModule::fullname[r] = home(r);
        for (int i = 0; i < 60; ++i)
            makeTree(source, {QString("f %1/Documents/d/f%2 %2").arg(home(r)).arg(i)});
        makeTree(dest, {"d " + home(r) + "/Documents"});
    }
    Module1::hasusers = true;
    Module1::sf = kit::FolderItem(source);
    Module1::df = kit::FolderItem(dest);
    chownTree(source, kPupil);
    chownTree(dest, kPupil);
    const QStringList before = systemState();
    const QByteArray target = bytesOf(m_system);
    startPupil(dest + "/pupil03/Documents", [target](long i) {
        struct stat st;
        if (::lstat("d", &st) == 0 && S_ISDIR(st.st_mode) &&
            ::rename("d", QByteArray("d.moved" + QByteArray::number(qint64(i))).constData()) == 0)
            ::symlink(target.constData(), "d");
    });
    QVERIFY(m_racer && m_racer->started());
    movertool::setPairThreads(4);
    int seen = 0; // runs in which root found the swap
    for (int round = 0; round < 20; ++round) {
        for (int r = 1; r <= 6; ++r)
            removeAll(dest + "/" + home(r) + "/Documents/d");
        MoverModule::Details.clear();
        ThreadM t;
        movertool::Settings s;
        s.ReplacePopup = 0; // "Add": root makes d in the new home and fills it
        t.take(s);
        t.link.DupCheck = t.link.DupCheckShort = {};
        t.Event_Run();
        QVERIFY(t.result() == movertool::RunEnd::Completed || t.result() == movertool::RunEnd::Incomplete);
        seen += t.reppassed.size() > 1 ? 1 : 0; // and the pairs the pupil did not touch are copied whole
        QCOMPARE(pictureOf(dest + "/pupil05/Documents"), pictureOf(source + "/pupil05/Documents"));
    }
    stopPupil();
    qInfo("root found the swap in %d of 20 runs", seen);
    QCOMPARE(systemState(), before);
}

// A tree far deeper than the open-file limit is copied, counted and replaced whole: only a few folders stay open
// at a time, however deep the walk goes.
void TestMoverRace::deepTreeUnderALowOpenFileLimit_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy, replace") << false;
    QTest::newRow("move, replace") << true;
}

void TestMoverRace::deepTreeUnderALowOpenFileLimit()
{
    QFETCH(bool, move);
    QString deep = "Documents/t";
    for (int level = 0; level < 150; ++level)
        deep += "/d";
    fresh({"f " + deep + "/bottom.txt new", "f Documents/t/top.txt new"}, {"f " + deep + "/old.txt old"});
    const auto before = pictureOf(h.src + "/Documents");
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    const auto trashed = [&trash] {
        return QDir(trash).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList trashedBefore = trashed();
    struct rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 48;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The system's own file system, whose removal of the old item walks the whole depth at once.
    ThreadM t;
    t.sfolder = t.dfolder = "Documents";
    t.cmMenu = move ? 1 : 0;
    t.ReplacePopup = 1;
    t.VerifyCheckBox = true;
    const QString block = h.transfer(t);
    ::setrlimit(RLIMIT_NOFILE, &old);
    QVERIFY2(block.contains("Verifying... Successful!"), qPrintable(shown(block)));
    QCOMPARE(pictureOf(h.dst + "/Documents"), before);
    QCOMPARE(pictureOf(h.src + "/Documents").isEmpty(), move);
    // The old item was removed, not put in the trash for want of descriptors.
    QCOMPARE(trashed(), trashedBefore);
}

QTEST_GUILESS_MAIN(TestMoverRace)
#include "tst_moverrace.moc"
