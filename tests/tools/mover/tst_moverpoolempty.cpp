#include "MoverTestSupport.h"
#include "PoolTestSupport.h"
#include "kit/CoopThread.h"
#include "tools/mover/PairPool.h"
#include "tools/mover/ThreadM.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace pooltest;

// Pairs with nothing to copy are looked up on the worker while other pairs are copied on the pool's threads: they
// keep their turn in the report, end the run where a run of one pair at a time ends, and leave the trees that run
// leaves, beside pairs that share a home with them.
class TestMoverPoolEmpty : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { freshMover(); }
    void cleanup()
    {
        movertool::setPairThreads(0);
        kit::setTimeSliceMs(10);
        Module1::cncld = false;
    }

    void pairsWithNothingToCopyKeepTheirTurn_data();
    void pairsWithNothingToCopyKeepTheirTurn();
    void aPairWithNothingToCopyThatEndsTheRun_data();
    void aPairWithNothingToCopyThatEndsTheRun();
    void aSourceHomeWithTwoDestinationHomes_data();
    void aSourceHomeWithTwoDestinationHomes();
};

// Pairs with nothing to copy (an empty Documents, one holding only an excluded item, a destination without its
// Documents yet) are looked up on the worker between pairs copied on the pool's threads, one of them sharing its
// destination home with a pair copied there: the report names every pair in the pairs' order, and the trees are those
// a run of one pair at a time leaves.
void TestMoverPoolEmpty::pairsWithNothingToCopyKeepTheirTurn_data()
{
    QTest::addColumn<int>("cmMenu");
    QTest::addColumn<int>("replace");
    QTest::addColumn<bool>("verify");
    QTest::newRow("Copy, Add") << 0 << 0 << false;
    QTest::newRow("Copy, Replace, verified") << 0 << 1 << true;
    QTest::newRow("Move, Add, verified") << 1 << 0 << true;
    QTest::newRow("Move, Replace") << 1 << 1 << false;
}

void TestMoverPoolEmpty::pairsWithNothingToCopyKeepTheirTurn()
{
    QFETCH(int, cmMenu);
    QFETCH(int, replace);
    QFETCH(bool, verify);
    constexpr int kHomes = 12;
    const auto runWith = [&](int threads, const QString& base) {
        freshMover();
        poolUsers(kHomes);
        const QString source = base + "/Old", dest = base + "/New";
        QStringList from, to;
        for (int r = 1; r <= kHomes; ++r) {
            const QString home = pupil(r);
            if (r % 3 == 0)
                from << "f " + home + "/Documents/sub/a.txt " + home << "f " + home + "/Documents/b.txt big";
            else if (r % 3 == 1)
                from << "d " + home + "/Documents";
            else
                from << "f " + home + "/Documents/skip.me";
            to << (r % 4 == 0 ? "d " + home : "d " + home + "/Documents");
        }
        // The home of the second user is there twice in the source, in two cases: the copy of the one in capitals
        // and the lookup of the other share their destination home.
        from << "f " + pupil(2).toUpper() + "/Documents/twin.txt twin";
        makeTree(source, from);
        makeTree(dest, to);
        Module1::sf = kit::FolderItem(source);
        Module1::df = kit::FolderItem(dest);
        MoverModule::FolderExclusions = QStringLiteral("skip.me");
        movertool::setPairThreads(threads);
        movertool::Settings s;
        s.cmMenu = cmMenu;
        s.ReplacePopup = replace;
        s.VerifyCheckBox = verify;
        const movertool::RunEnd end = run(s);
        return std::tuple{end, QString(MoverModule::Details).replace(base, "<base>"), pictureOf(source),
                          pictureOf(dest)};
    };
    const auto [aloneEnd, aloneReport, aloneSource, aloneDest] = runWith(1, m_dir.path() + "/emptyAlone" + QTest::currentDataTag());
    const auto [end, report, source, dest] = runWith(4, m_dir.path() + "/emptyPooled" + QTest::currentDataTag());
    // Verified, the excluded item left behind makes the counts differ, in both runs alike.
    QVERIFY2(verify || aloneEnd == movertool::RunEnd::Completed, qPrintable(shown(aloneReport)));
    QCOMPARE(end, aloneEnd);
    QCOMPARE(shown(report), shown(aloneReport));
    QCOMPARE(source, aloneSource);
    QCOMPARE(dest, aloneDest);
    QStringList expected;
    for (int r = 1; r <= kHomes; ++r)
        expected << pupil(r);
    QCOMPARE(pairsReported(report), expected);
    QVERIFY2(report.contains("/Old/" + pupil(2).toUpper() + "/Documents\r"), qPrintable(shown(report)));
}


void TestMoverPoolEmpty::aPairWithNothingToCopyThatEndsTheRun_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<int>("cmMenu");
    QTest::addColumn<int>("replace");
    QTest::addColumn<bool>("verify");
    QTest::newRow("file for Documents, Copy, Add") << QStringLiteral("Documents") << 0 << 0 << false;
    QTest::newRow("file for Documents, Move, Replace, verified") << QStringLiteral("Documents") << 1 << 1 << true;
    QTest::newRow("file for the home, Copy, Replace, verified") << QString() << 0 << 1 << true;
    QTest::newRow("file for the home, Move, Add") << QString() << 1 << 0 << false;
}

// A pair with nothing to copy whose destination cannot be formed (a file where its Documents or its home should be),
// looked up while a long pair before it is still copied on the pool: the run ends at it, after the pair before it is
// copied whole; none of the pairs after it (busy ones and empty ones) is
// begun, and the report and the trees are those of a run of one pair at a time.
void TestMoverPoolEmpty::aPairWithNothingToCopyThatEndsTheRun()
{
    QFETCH(QString, inTheWay);
    QFETCH(int, cmMenu);
    QFETCH(int, replace);
    QFETCH(bool, verify);
    constexpr int kHomes = 8;
    const auto runWith = [&](int threads, const QString& base) {
        freshMover();
        poolUsers(kHomes);
        const QString source = base + "/Old", dest = base + "/New";
        QStringList from, to;
        for (int r = 1; r <= kHomes; ++r) {
            const QString home = pupil(r);
            const int files = r == 1 ? 400 : (r % 2 ? 30 : 0);
            for (int k = 0; k < files; ++k)
                from << QStringLiteral("f %1/Documents/sub%2/f%3.txt %1-%3").arg(home).arg(k % 5).arg(k);
            if (files == 0)
                from << "d " + home + "/Documents";
            if (r != 2)
                to << "d " + home;
        }
        to << (inTheWay.isEmpty() ? "f " + pupil(2) + " in-the-way" : "f " + pupil(2) + "/" + inTheWay + " in-the-way");
        makeTree(source, from);
        makeTree(dest, to);
        Module1::sf = kit::FolderItem(source);
        Module1::df = kit::FolderItem(dest);
        movertool::setPairThreads(threads);
        movertool::Settings s;
        s.cmMenu = cmMenu;
        s.ReplacePopup = replace;
        s.VerifyCheckBox = verify;
        const movertool::RunEnd end = run(s);
        return std::tuple{end, QString(MoverModule::Details).replace(base, "<base>"), pictureOf(source),
                          pictureOf(dest)};
    };
    const auto [aloneEnd, aloneReport, aloneSource, aloneDest] = runWith(1, m_dir.path() + "/failAlone" + QTest::currentDataTag());
    const auto [end, report, source, dest] = runWith(4, m_dir.path() + "/failPooled" + QTest::currentDataTag());
    QCOMPARE(aloneEnd, movertool::RunEnd::Failed);
    QCOMPARE(end, aloneEnd);
    QCOMPARE(shown(report), shown(aloneReport));
    QCOMPARE(source, aloneSource);
    QCOMPARE(dest, aloneDest);
}

void TestMoverPoolEmpty::aSourceHomeWithTwoDestinationHomes_data()
{
    QTest::addColumn<int>("cmMenu");
    QTest::addColumn<int>("replace");
    QTest::addColumn<bool>("verify");
    QTest::newRow("Copy, Add, verified") << 0 << 0 << true;
    QTest::newRow("Move, Replace") << 1 << 1 << false;
    QTest::newRow("Move, Add, verified") << 1 << 0 << true;
}

// One source home pairs with two destination homes whose names differ only in case: its first pair is long and
// copied on the pool, its second, taken up while the first still works, finds what the first left (nothing, once
// moved). Between them and after them come pairs with nothing to copy. The run leaves the report and the trees of a
// run of one pair at a time.
void TestMoverPoolEmpty::aSourceHomeWithTwoDestinationHomes()
{
    QFETCH(int, cmMenu);
    QFETCH(int, replace);
    QFETCH(bool, verify);
    constexpr int kHomes = 6;
    const auto runWith = [&](int threads, const QString& base) {
        freshMover();
        poolUsers(kHomes);
        const QString source = base + "/Old", dest = base + "/New";
        QStringList from, to;
        for (int k = 0; k < 300; ++k)
            from << QStringLiteral("f %1/Documents/sub%2/f%3.txt %1-%3").arg(pupil(1)).arg(k % 5).arg(k);
        for (int r = 2; r <= kHomes; ++r)
            from << (r == 4 ? "f " + pupil(r) + "/Documents/a.txt a" : "d " + pupil(r) + "/Documents");
        to << "d " + pupil(1).toUpper() << "f " + pupil(1) + "/Documents/sub0/f0.txt old";
        for (int r = 2; r <= kHomes; ++r)
            to << "d " + pupil(r);
        makeTree(source, from);
        makeTree(dest, to);
        Module1::sf = kit::FolderItem(source);
        Module1::df = kit::FolderItem(dest);
        movertool::setPairThreads(threads);
        movertool::Settings s;
        s.cmMenu = cmMenu;
        s.ReplacePopup = replace;
        s.VerifyCheckBox = verify;
        const movertool::RunEnd end = run(s);
        return std::tuple{end, QString(MoverModule::Details).replace(base, "<base>"), pictureOf(source),
                          pictureOf(dest)};
    };
    const auto [aloneEnd, aloneReport, aloneSource, aloneDest] =
        runWith(1, m_dir.path() + "/twoAlone" + QTest::currentDataTag());
    const auto [end, report, source, dest] = runWith(4, m_dir.path() + "/twoPooled" + QTest::currentDataTag());
    QCOMPARE(end, aloneEnd);
    QCOMPARE(shown(report), shown(aloneReport));
    QCOMPARE(source, aloneSource);
    QCOMPARE(dest, aloneDest);
    // Both destination homes were paired with the one source home.
    QCOMPARE(report.count("/Old/" + pupil(1) + "/Documents\r"), 2);
}

QTEST_GUILESS_MAIN(TestMoverPoolEmpty)
#include "tst_moverpoolempty.moc"
