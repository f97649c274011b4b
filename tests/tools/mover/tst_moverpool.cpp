#include "MoverTestSupport.h"
#include "PoolTestSupport.h"
#include "kit/CoopThread.h"
#include "tools/mover/PairPool.h"
#include "support/FewDescriptors.h"
#include "tools/mover/ThreadM.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace pooltest;

// Several pairs copied at once, each on a thread of the pool: the run leaves the trees and the report that a run
// copying one pair after the other leaves, in the pairs' order, and Stop ends it after a first run of the pairs with
// every file that took its name whole.
class TestMoverPool : public QObject
{
    Q_OBJECT

    static constexpr int kUsers = 40;

    QTemporaryDir m_dir;

    // The users, and under base the two roots: most homes hold a small tree in Documents, every seventh a link in
    // its place, every eleventh none; every fifth destination home holds an a.txt of its own already, every
    // thirteenth user has no destination home; some sources hold an excluded item.
    static void makeRoots(const QString& base)
    {
        poolUsers(kUsers);
        const QString source = base + "/Old", dest = base + "/New";
        QDir().mkpath(source);
        QDir().mkpath(dest);
        for (int r = 1; r <= kUsers; ++r) {
            const QString home = pupil(r);
            if (r % 7 == 0)
                makeTree(source, {"d " + home, "l " + home + "/Documents /etc"});
            else if (r % 11 == 0)
                makeTree(source, {"d " + home});
            else
                makeTree(source, {"f " + home + "/Documents/a.txt " + home, "f " + home + "/Documents/sub/deep/b.txt",
                                  "f " + home + "/Documents/sub/c.txt big", "f " + home + "/Documents/skip.me"});
            // A device in a home is not copied: its pair fails, and says so (root may make one).
            if (r == 4)
                ::mknod(bytesOf(source + "/" + home + "/Documents/sub/tty").constData(), S_IFCHR | 0600, makedev(1, 3));
            if (r % 13 == 0)
                continue;
            makeTree(dest, {"d " + home});
            if (r % 5 == 0)
                makeTree(dest, {"f " + home + "/Documents/a.txt old"});
        }
        Module1::sf = kit::FolderItem(source);
        Module1::df = kit::FolderItem(dest);
        MoverModule::FolderExclusions = QStringLiteral("skip.me");
    }

private slots:
    void init() { freshMover(); }
    void cleanup()
    {
        movertool::setPairThreads(0);
        kit::setTimeSliceMs(10);
        Module1::cncld = false;
    }

    void poolLeavesWhatOnePairAtATimeLeaves_data();
    void poolLeavesWhatOnePairAtATimeLeaves();
    void stopEndsTheRunAfterAFirstRunOfPairs();
    void deepTreesWithFewDescriptorsFree_data();
    void deepTreesWithFewDescriptorsFree();
    void pairsSharingAHomeAreCopiedInTurn_data();
    void pairsSharingAHomeAreCopiedInTurn();
    void aPairThatEndsTheRunEndsItThere();
};

void TestMoverPool::poolLeavesWhatOnePairAtATimeLeaves_data()
{
    QTest::addColumn<int>("cmMenu");
    QTest::addColumn<int>("replace");
    QTest::addColumn<bool>("verify");
    QTest::newRow("Copy, Add") << 0 << 0 << false;
    QTest::newRow("Copy, Replace, verified") << 0 << 1 << true;
    QTest::newRow("Move, Add, verified") << 1 << 0 << true;
}

void TestMoverPool::poolLeavesWhatOnePairAtATimeLeaves()
{
    QFETCH(int, cmMenu);
    QFETCH(int, replace);
    QFETCH(bool, verify);
    movertool::Settings s;
    s.cmMenu = cmMenu;
    s.ReplacePopup = replace;
    s.VerifyCheckBox = verify;
    struct Outcome
    {
        movertool::RunEnd end;
        QString report;
        QMap<QByteArray, QByteArray> source, dest;
    };
    const auto runWith = [&](int threads, const QString& base) {
        freshMover();
        makeRoots(base);
        movertool::setPairThreads(threads);
        Outcome o;
        o.end = run(s);
        o.report = QString(MoverModule::Details).replace(base, "<base>");
        o.source = pictureOf(base + "/Old");
        o.dest = pictureOf(base + "/New");
        return o;
    };
    const Outcome alone = runWith(1, m_dir.path() + "/alone");
    const Outcome pooled = runWith(4, m_dir.path() + "/pooled");
    QCOMPARE(pooled.end, alone.end);
    QCOMPARE(pooled.end, movertool::RunEnd::Incomplete); // the links in place of Documents are passed over
    QCOMPARE(shown(pooled.report), shown(alone.report));
    QVERIFY(::geteuid() != 0 || pooled.report.contains("could not be"));
    QCOMPARE(pooled.dest, alone.dest);
    QCOMPARE(pooled.source, alone.source);
    // Every pair is reported, in the pairs' order.
    QStringList expected;
    for (int r = 1; r <= kUsers; ++r) {
        if (r % 7 != 0 && r % 11 != 0 && r % 13 != 0)
            expected << pupil(r);
    }
    QCOMPARE(pairsReported(pooled.report), expected);
}

// Stop pressed while the pool copies: the pairs begun finish what they began, none after them begins, the report
// names a first run of the pairs, in order, and ends as a cancelled run; every file that has its name in a new home
// holds the source's bytes, and nothing is left under a staging name.
void TestMoverPool::stopEndsTheRunAfterAFirstRunOfPairs()
{
    makeRoots(m_dir.path() + "/stop");
    const QString dest = m_dir.path() + "/stop/New";
    const QString seen = dest + "/" + pupil(6) + "/Documents/sub/c.txt";
    movertool::setPairThreads(4);
    kit::setTimeSliceMs(0);
    kit::Thread stopper([&] {
        while (!QFile::exists(seen))
            kit::YieldToNextThread();
        Module1::cncld = true;
    });
    stopper.Start();
    movertool::Settings s;
    QCOMPARE(run(s), movertool::RunEnd::Cancelled);
    stopper.killAndWait();
    const QString report = MoverModule::Details;
    QVERIFY2(report.endsWith("\r2016-03-01 10:22:33: Migration cancelled"), qPrintable(shown(report)));
    QVERIFY(!report.contains("not matched"));
    const QStringList pairs = pairsReported(report);
    QStringList all;
    for (int r = 1; r <= kUsers; ++r) {
        if (r % 7 != 0 && r % 11 != 0 && r % 13 != 0)
            all << pupil(r);
    }
    QVERIFY2(pairs.contains(pupil(6)), qPrintable(pairs.join(" ")));
    QVERIFY2(pairs.size() < all.size(), "the stop was not seen");
    QCOMPARE(pairs, all.mid(0, pairs.size()));
    // No pair after those reported was begun.
    for (const QString& home : all.mid(pairs.size()))
        QVERIFY2(!QFileInfo::exists(dest + "/" + home + "/Documents/sub"), qPrintable(home));
    const QMap<QByteArray, QByteArray> source = pictureOf(m_dir.path() + "/stop/Old");
    const QMap<QByteArray, QByteArray> copied = pictureOf(dest);
    for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
        QVERIFY2(!it.key().contains(".kavrelund-"), it.key().constData());
        if (it.value().startsWith("f ") && !it.key().endsWith("/a.txt"))
            QCOMPARE(it.value(), source.value(it.key()));
    }
}

void TestMoverPool::deepTreesWithFewDescriptorsFree_data()
{
    QTest::addColumn<int>("free");    // descriptors left below a limit of 1024
    QTest::addColumn<int>("threads"); // the pairs at work at once that they allow
    QTest::newRow("too few for a second pair") << 24 << 1;
    QTest::newRow("two pairs at once") << 130 << 2;
    QTest::newRow("four pairs at once") << 300 << 4;
}

// Pairs of trees 100 folders deep (each recursion would hold 200 descriptors) copied in a process with few
// descriptors left: no more pairs are at work at once than the descriptors allow, each pair's recursion gives back
// what it holds when a step finds none free, and every pair is done and verified.
void TestMoverPool::deepTreesWithFewDescriptorsFree()
{
    QFETCH(int, free);
    QFETCH(int, threads);
    const QString source = m_dir.path() + "/few/Old", dest = m_dir.path() + "/few/New";
    QString deep = "Documents/t";
    for (int level = 0; level < 100; ++level)
        deep += "/d";
    const int pairs = 8;
    sizeTable(pairs);
    for (int r = 1; r <= pairs; ++r) {
        UsersModule::iusername[r] = UsersModule::ishortname[r] = pupil(r);
        UsersModule::fullname[r] = QStringLiteral("Person %1").arg(r);
        makeTree(source + "/" + pupil(r), {"f " + deep + "/bottom.txt " + pupil(r), "l " + deep + "/link bottom.txt",
                                           "f Documents/t/top.txt new"});
        makeTree(dest + "/" + pupil(r), {"f " + deep + "/old.txt old"});
    }
    Module1::hasusers = true;
    Module1::sf = kit::FolderItem(source);
    Module1::df = kit::FolderItem(dest);
    movertool::setPairThreads(4);
    movertool::Settings s;
    s.ReplacePopup = 1;
    s.VerifyCheckBox = true;
    movertool::RunEnd end;
    {
        const FewDescriptors few(1024, std::size_t(free));
        QVERIFY(few.valid());
        QCOMPARE(movertool::pairThreads(), threads);
        end = run(s);
    }
    QVERIFY2(end == movertool::RunEnd::Completed, qPrintable(shown(MoverModule::Details)));
    QCOMPARE(MoverModule::Details.count("Verifying... Successful!"), pairs);
    for (int r = 1; r <= pairs; ++r)
        QCOMPARE(pictureOf(dest + "/" + pupil(r) + "/Documents"), pictureOf(source + "/" + pupil(r) + "/Documents"));
    removeAll(m_dir.path() + "/few");
}

QTEST_GUILESS_MAIN(TestMoverPool)
#include "tst_moverpool.moc"

void TestMoverPool::pairsSharingAHomeAreCopiedInTurn_data()
{
    QTest::addColumn<int>("cmMenu");
    QTest::newRow("Copy, Replace") << 0;
    QTest::newRow("Move, Replace") << 1;
}

// Two source homes whose names differ only in case pair with the same destination home, one after the other: the
// second pair replaces what the first copied, in a run on the pool as in one copying a pair at a time. Copied at
// once, the two pairs would write the same names in the same folder, each taking the other's half-made entries.
void TestMoverPool::pairsSharingAHomeAreCopiedInTurn()
{
    QFETCH(int, cmMenu);
    constexpr int kFiles = 120;
    const auto runWith = [&](int threads, const QString& base) {
        freshMover();
        poolUsers(3);
        const QString source = base + "/Old", dest = base + "/New";
        QStringList lines;
        for (const QString& home : {pupil(1).toUpper(), pupil(1), pupil(2).toUpper(), pupil(2), pupil(3)}) {
            for (int k = 0; k < kFiles; ++k)
                lines << QStringLiteral("f %1/Documents/sub%2/f%3.txt %1-%3").arg(home).arg(k % 6).arg(k);
        }
        makeTree(source, lines);
        makeTree(dest, {"d " + pupil(1), "d " + pupil(2), "d " + pupil(3)});
        Module1::sf = kit::FolderItem(source);
        Module1::df = kit::FolderItem(dest);
        movertool::setPairThreads(threads);
        movertool::Settings s;
        s.cmMenu = cmMenu;
        s.ReplacePopup = 1;
        s.VerifyCheckBox = false;
        const movertool::RunEnd end = run(s);
        return std::tuple{end, QString(MoverModule::Details).replace(base, "<base>"), pictureOf(source),
                          pictureOf(dest)};
    };
    const auto [aloneEnd, aloneReport, aloneSource, aloneDest] = runWith(1, m_dir.path() + "/twinsAlone");
    const auto [end, report, source, dest] = runWith(4, m_dir.path() + "/twinsPooled");
    QCOMPARE(end, aloneEnd);
    QCOMPARE(shown(report), shown(aloneReport));
    QVERIFY2(!report.contains("ailed"), qPrintable(shown(report)));
    QCOMPARE(source, aloneSource);
    QCOMPARE(dest, aloneDest);
    // Both pairs of the shared home were copied.
    for (const QString& home : {pupil(1).toUpper(), pupil(1)})
        QVERIFY2(report.contains("/Old/" + home + "/Documents\r"), qPrintable(home));
}

// A pair that ends the run (a file where its destination subfolder is to be formed) ends it there, as it does copying
// one pair after the other: the pairs before it are copied whole, none handed over after it begins, and one that had
// begun stops at its next entry with its block in the report. Nothing is copied that the report does not name.
void TestMoverPool::aPairThatEndsTheRunEndsItThere()
{
    constexpr int kHomes = 10;
    poolUsers(kHomes);
    const QString base = m_dir.path() + "/ends";
    const QString source = base + "/Old", dest = base + "/New";
    QStringList lines, homes;
    for (int r = 1; r <= kHomes; ++r) {
        // The pairs before the failing one are long, so that the pool has begun the pairs after it meanwhile.
        const int files = r <= 2 ? 400 : 40;
        for (int k = 0; k < files; ++k)
            lines << QStringLiteral("f %1/Documents/sub%2/f%3.txt %1-%3").arg(pupil(r)).arg(k % 5).arg(k);
        homes << "d " + pupil(r);
    }
    makeTree(source, lines);
    makeTree(dest, homes);
    makeTree(dest, {"f " + pupil(3) + "/Documents in-the-way"});
    Module1::sf = kit::FolderItem(source);
    Module1::df = kit::FolderItem(dest);
    movertool::setPairThreads(4);
    QCOMPARE(run(movertool::Settings{}), movertool::RunEnd::Failed);
    const QString report = MoverModule::Details;
    const QMap<QByteArray, QByteArray> from = pictureOf(source);
    const QMap<QByteArray, QByteArray> copied = pictureOf(dest);
    QStringList pairs = pairsReported(report);
    QCOMPARE(pairs.mid(0, 2), QStringList({pupil(1), pupil(2)}));
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        const bool before = it.key().startsWith(pupil(1).toUtf8()) || it.key().startsWith(pupil(2).toUtf8());
        if (before)
            QCOMPARE(copied.value(it.key()), it.value());
    }
    for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
        QVERIFY2(!it.key().contains(".kavrelund-"), it.key().constData());
        const QString home = QString::fromUtf8(it.key()).section('/', 0, 0);
        if (it.key().count('/') >= 2) {
            QVERIFY2(pairs.contains(home), qPrintable("copied without a word: " + QString::fromUtf8(it.key())));
            QCOMPARE(it.value(), from.value(it.key()));
        }
    }
}
