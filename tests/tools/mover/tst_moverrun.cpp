#include "MoverTestSupport.h"
#include "TestData.h"
#include "support/FewDescriptors.h"
#include "tools/mover/MoverActions.h"
#include "tools/mover/ThreadM.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The migration run: the users' names formulated and checked, the homes of the two roots paired by them, every
// pair transferred, the report's header, blocks and tail, and how a run ends when it is stopped, finds duplicate
// names, a root gone or a home it cannot use.
class TestMoverRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    QString m_dest;

    // A table of imported user names and short names; the formulation keeps them.
    static void users(const QStringList& names, const QStringList& shorts = {})
    {
        const int n = int(qMax(names.size(), shorts.size()));
        sizeTable(n);
        for (int r = 1; r <= n; ++r) {
            UsersModule::iusername[r] = names.value(r - 1);
            UsersModule::ishortname[r] = shorts.value(r - 1, names.value(r - 1));
            UsersModule::fullname[r] = QString("Person %1").arg(r);
        }
        Module1::hasusers = true;
    }

    void roots()
    {
        removeAll(m_dir.path() + "/roots");
        m_source = m_dir.path() + "/roots/Old";
        m_dest = m_dir.path() + "/roots/New";
        QDir().mkpath(m_source);
        QDir().mkpath(m_dest);
        Module1::sf = kit::FolderItem(m_source);
        Module1::df = kit::FolderItem(m_dest);
    }

    // Home folders, each with Documents holding one file.
    static void homes(const QString& root, const QStringList& names)
    {
        for (const QString& name : names)
            makeTree(root, {"f " + name + "/Documents/" + name + ".txt"});
    }

    // The run with its own formulation, the duplicate checks off and a fixed clock.
    static movertool::RunLink quietLink()
    {
        movertool::RunLink link;
        link.DupCheck = {};
        link.DupCheckShort = {};
        link.now = [] { return QDateTime(QDate(2016, 3, 1), QTime(10, 22, 33)); };
        return link;
    }

    static movertool::Settings copying(int smatch = 0, int dmatch = 0)
    {
        movertool::Settings s;
        s.cmMenu = 0;
        s.ReplacePopup = 0;
        s.VerifyCheckBox = false;
        s.smatchmenu = smatch;
        s.dmatchmenu = dmatch;
        return s;
    }

    static movertool::RunEnd run(const movertool::Settings& settings, const movertool::RunLink& link = quietLink(),
                             ThreadM* out = nullptr)
    {
        ThreadM t;
        t.take(settings);
        t.link = link;
        t.Event_Run();
        if (out) {
            out->repverify = t.repverify;
            out->repwriteable = t.repwriteable;
        }
        return t.result();
    }

    // The pairs in report order, as "source home -> destination home" relative to the roots.
    QStringList pairsReported() const
    {
        QStringList pairs;
        static const QRegularExpression block("Matched contents of\r([^\r]*)/Documents\rto \r([^\r]*)/Documents\r");
        auto it = block.globalMatch(MoverModule::Details);
        while (it.hasNext()) {
            const auto m = it.next();
            pairs << QString(m.captured(1)).remove(m_source + "/") + " -> " +
                         QString(m.captured(2)).remove(m_dest + "/");
        }
        return pairs;
    }

    QString section(const QString& heading) const
    {
        const QString d = MoverModule::Details;
        const qsizetype at = d.indexOf("\r" + heading + "\r");
        if (at < 0)
            return {};
        QString rest = d.mid(at + heading.size() + 2);
        const qsizetype end = rest.indexOf(QRegularExpression("\r(\r|[A-Z][^\r]*:\r|2016-)"));
        return (end < 0 ? rest : rest.left(end + 1)).replace(m_source + "/", "");
    }

private slots:
    void init()
    {
        freshMover();
        roots();
    }

    void pairing_data();
    void pairing();
    void goldenReport();
    void stopEndsTheRunBetweenPairs();
    void unfinishedPairsEndTheRunIncomplete_data();
    void unfinishedPairsEndTheRunIncomplete();
    void endings_data();
    void endings();
    void appendedNumbersTakePartInMatching();
    void itemsAddedDuringThePairingAreLeftAlone();
    void pairsAreReachedFromTheRootsHeld();
    void deepTreesWithFewDescriptorsFree_data();
    void deepTreesWithFewDescriptorsFree();
    void progressCountsItemsTimesUsers();
    void exclusionsAreTakenAtTheStart();
    void workerThreadAndOneRunAtATime();
};

void TestMoverRun::pairing_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<int>("smatch");
    QTest::addColumn<int>("dmatch");
    QTest::addColumn<QStringList>("sourceHomes");
    QTest::addColumn<QStringList>("destHomes");
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<QString>("namesNotMatched");
    QTest::addColumn<QString>("foldersNotMatched");

    QTest::newRow("case is ignored") << QStringList{"pupil01"} << QStringList{} << 0 << 0 << QStringList{"PUPIL01"}
                                     << QStringList{"Pupil01"} << QStringList{"PUPIL01 -> Pupil01"} << ""
                                     << "";
    QTest::newRow("user names on one side, short names on the other")
        << QStringList{"john.doe", "mia.lee"} << QStringList{"jdoe", "mlee"} << 0 << 1
        << QStringList{"john.doe", "mia.lee"} << QStringList{"mlee", "jdoe"}
        << QStringList{"john.doe -> jdoe", "mia.lee -> mlee"} << ""
        << "";
    QTest::newRow("two short names match only as a whole")
        << QStringList{"ann"} << QStringList{"ann,anna"} << 1 << 1 << QStringList{"ann", "ann,anna"}
        << QStringList{"ann,anna"} << QStringList{"ann,anna -> ann,anna"} << ""
        << "ann\r";
    QTest::newRow("homes missing on either side")
        << QStringList{"amy", "bob", "cal"} << QStringList{} << 0 << 0 << QStringList{"amy", "cal"}
        << QStringList{"amy", "bob"} << QStringList{"amy -> amy"} << "bob\rcal\r"
        << "cal\r";
    QTest::newRow("a file named like nobody is not a folder to list")
        << QStringList{"amy"} << QStringList{} << 0 << 0 << QStringList{"amy", "guest", "notes.txt"}
        << QStringList{"amy"} << QStringList{"amy -> amy"} << ""
        << "guest\r";
    QTest::newRow("every destination home of the name receives")
        << QStringList{"amy"} << QStringList{} << 0 << 0 << QStringList{"amy"} << QStringList{"AMY", "amy"}
        << QStringList{"amy -> AMY", "amy -> amy"} << ""
        << "";
    QTest::newRow("two users of one name share the source home")
        << QStringList{"dup", "dup"} << QStringList{"d1", "d2"} << 0 << 1 << QStringList{"dup"}
        << QStringList{"d1", "d2"} << QStringList{"dup -> d1", "dup -> d2"} << ""
        << "";
    QTest::newRow("source order, then users, then destination order")
        << QStringList{"zed", "amy"} << QStringList{} << 0 << 0 << QStringList{"amy", "zed"}
        << QStringList{"zed", "amy"} << QStringList{"amy -> amy", "zed -> zed"} << ""
        << "";
}

void TestMoverRun::pairing()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, shorts);
    QFETCH(int, smatch);
    QFETCH(int, dmatch);
    QFETCH(QStringList, sourceHomes);
    QFETCH(QStringList, destHomes);
    QFETCH(QStringList, pairs);
    QFETCH(QString, namesNotMatched);
    QFETCH(QString, foldersNotMatched);
    users(names, shorts);
    for (const QString& home : sourceHomes) {
        if (home.endsWith(".txt"))
            makeTree(m_source, {"f " + home});
        else
            homes(m_source, {home});
    }
    for (const QString& home : destHomes)
        QDir().mkpath(m_dest + "/" + home);
    QCOMPARE(run(copying(smatch, dmatch)), movertool::RunEnd::Completed);
    QCOMPARE(pairsReported(), pairs);
    QCOMPARE(shown(section("Source Names not matched:")), shown(namesNotMatched));
    QCOMPARE(shown(section("Source folders not matched:")), shown(foldersNotMatched));
    QCOMPARE(MoverModule::InterfaceToggle, QList<int>({1, 2}));
    for (const QString& p : pairs) {
        const QString from = p.section(" -> ", 0, 0);
        QVERIFY(QFile::exists(m_dest + "/" + p.section(" -> ", 1, 1) + "/Documents/" + from + ".txt"));
    }
}

// A whole report with every kind of block and every section of the tail, against the stored text.
void TestMoverRun::goldenReport()
{
    users({"amy", "bob", "cal", "dan"});
    homes(m_source, {"amy", "bob", "cal", "eve"});
    makeTree(m_dest, {"d amy", "d bob", "f cal/Documents/old1.txt", "f cal/Documents/old2.txt"});
    FaultyFileSystem fs;
    fs.notWriteablePart = bytesOf(m_dest + "/bob/Documents");
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    movertool::Settings s = copying();
    s.VerifyCheckBox = true;
    // A destination that is not writeable leaves the migration unfinished, and its end line says so.
    QCOMPARE(run(s, link), movertool::RunEnd::Incomplete);

    QFile golden(QStringLiteral(KAV_TEST_DATA_DIR "/tools/mover/report-incomplete.txt"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QString expected =
        QString::fromUtf8(golden.readAll()).replace("@SOURCE@", m_source).replace("@DEST@", m_dest);
    QCOMPARE(shown(MoverModule::Details), shown(expected));
}

// Stop pressed during the second pair: that pair finishes what it began, no later pair starts, the report ends
// with the cancelled line and has no tail.
void TestMoverRun::stopEndsTheRunBetweenPairs()
{
    users({"amy", "bob", "cal"});
    homes(m_source, {"amy", "bob", "cal"});
    homes(m_dest, {});
    QDir().mkpath(m_dest + "/amy");
    QDir().mkpath(m_dest + "/bob");
    QDir().mkpath(m_dest + "/cal");
    FaultyFileSystem fs;
    fs.onStep = [](const QByteArray& op, const QByteArray& path) {
        if (op == "createTarget" && path.contains("/bob/"))
            Module1::cncld = true;
    };
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    QCOMPARE(run(copying(), link), movertool::RunEnd::Cancelled);
    QCOMPARE(pairsReported(), QStringList({"amy -> amy", "bob -> bob"}));
    QVERIFY(MoverModule::Details.endsWith("--------------------\r\r2016-03-01 10:22:33: Migration cancelled"));
    QVERIFY(!MoverModule::Details.contains("not matched"));
    QVERIFY(!QFile::exists(m_dest + "/cal/Documents"));
    QCOMPARE(MoverModule::InterfaceToggle, QList<int>({1, 2}));
    // The end request clears the stop, once.
    MoverModule::applyHandOver({});
    QVERIFY(!Module1::cncld);
}

// Every pair was tried, but one of them was not done: its destination was not writeable, an item could not be
// copied, the counts did not match, or it was passed over. The report names it, and its end line never says that
// the migration completed.
void TestMoverRun::unfinishedPairsEndTheRunIncomplete_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<movertool::RunEnd>("end");
    QTest::newRow("every pair done") << QString() << movertool::RunEnd::Completed;
    QTest::newRow("a destination not writeable") << "not writeable" << movertool::RunEnd::Incomplete;
    QTest::newRow("an item that cannot be copied") << "unreadable" << movertool::RunEnd::Incomplete;
    QTest::newRow("counts that do not match") << "counts" << movertool::RunEnd::Incomplete;
    QTest::newRow("a source subfolder that is a link") << "link" << movertool::RunEnd::Incomplete;
}

void TestMoverRun::unfinishedPairsEndTheRunIncomplete()
{
    QFETCH(QString, fault);
    QFETCH(movertool::RunEnd, end);
    users({"amy", "bob"});
    homes(m_source, {"amy", "bob"});
    QDir().mkpath(m_dest + "/amy");
    QDir().mkpath(m_dest + "/bob");
    FaultyFileSystem fs;
    if (fault == "not writeable")
        fs.notWriteablePart = bytesOf(m_dest + "/bob/Documents");
    if (fault == "unreadable")
        fs.rules.append({"openSource", bytesOf(m_source + "/bob/Documents/bob.txt"), EACCES});
    if (fault == "counts")
        makeTree(m_dest, {"f bob/Documents/older.txt"});
    if (fault == "link") {
        QDir(m_source + "/bob/Documents").removeRecursively();
        QVERIFY(QFile::link(m_source + "/amy/Documents", m_source + "/bob/Documents"));
    }
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    movertool::Settings s = copying();
    s.VerifyCheckBox = true;
    QCOMPARE(run(s, link), end);
    const QString ending = end == movertool::RunEnd::Completed ? ": Migration completed" : ": Migration incomplete";
    QVERIFY2(MoverModule::Details.endsWith("\r2016-03-01 10:22:33" + ending), qPrintable(shown(MoverModule::Details)));
    QCOMPARE(MoverModule::Details.count("Migration "), 2); // the header's "Copy Migration of" and the end line
}

void TestMoverRun::endings_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<movertool::RunEnd>("end");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<bool>("alert");
    QTest::newRow("source root not chosen") << "no source" << movertool::RunEnd::Failed << QList<int>{2} << true;
    QTest::newRow("destination root gone") << "gone" << movertool::RunEnd::RootGone << QList<int>{} << false;
    QTest::newRow("formulation cancelled") << "cancelled" << movertool::RunEnd::NotFormulated << QList<int>{} << false;
    QTest::newRow("duplicate user names") << "duplicates" << movertool::RunEnd::Duplicates << QList<int>{} << false;
    QTest::newRow("a destination home is a file")
        << "home is a file" << movertool::RunEnd::Failed << QList<int>{1, 2} << true;
    QTest::newRow("the source root goes away during the run")
        << "root goes away" << movertool::RunEnd::Failed << QList<int>{1, 2} << true;
}

void TestMoverRun::endings()
{
    QFETCH(QString, situation);
    QFETCH(movertool::RunEnd, end);
    QFETCH(QList<int>, requests);
    QFETCH(bool, alert);
    users({"amy"});
    homes(m_source, {"amy"});
    QDir().mkpath(m_dest + "/amy");
    movertool::RunLink link = quietLink();
    int checks = 0;
    link.DupCheck = [&] { return ++checks, situation == "duplicates"; };
    if (situation == "no source")
        Module1::sf = kit::FolderItem();
    if (situation == "gone")
        QDir(m_dest).removeRecursively();
    if (situation == "cancelled")
        link.Concatenation = [] { return false; };
    FaultyFileSystem fs;
    if (situation == "root goes away") {
        users({"amy", "bob"});
        homes(m_source, {"bob"});
        QDir().mkpath(m_dest + "/bob");
        const QString root = m_source;
        fs.onStep = [root](const QByteArray& op, const QByteArray&) {
            if (op == "finishTarget")
                QDir(root).removeRecursively();
        };
        link.fs = &fs;
    }
    if (situation == "home is a file") {
        QDir(m_dest + "/amy").removeRecursively();
        makeTree(m_dest, {"f amy not a folder"});
    }
    QCOMPARE(run(copying(), link), end);
    QCOMPARE(MoverModule::InterfaceToggle, requests);
    QCOMPARE(Module1::alert.pending, alert);
    if (alert) {
        QCOMPARE(Module1::alert.message, QString("One of the root folders is unavailable. Operation stopped."));
        QCOMPARE(Module1::alert.icon, 0);
        QVERIFY(Module1::alert.beep);
    }
    QVERIFY(!MoverModule::Details.contains("Migration completed"));
    QVERIFY(!MoverModule::Details.contains("not matched"));
    QCOMPARE(checks > 0, situation == "duplicates" || situation == "home is a file" || situation == "root goes away");
    if (situation == "duplicates")
        QVERIFY(Module1::progress.clse);
    if (requests.isEmpty())
        QCOMPARE(MoverModule::Details, QString());
}

// Names are taken after the checks, with the numbers they appended.
void TestMoverRun::appendedNumbersTakePartInMatching()
{
    users({"sam", "sam"});
    homes(m_source, {"sam", "sam2"});
    QDir().mkpath(m_dest + "/sam");
    QDir().mkpath(m_dest + "/sam2");
    movertool::RunLink link = quietLink();
    link.DupCheck = [] {
        UsersModule::anrn[2] = 2;
        UsersModule::username[2] = "sam2";
        return false;
    };
    QCOMPARE(run(copying(), link), movertool::RunEnd::Completed);
    QCOMPARE(pairsReported(), QStringList({"sam -> sam", "sam2 -> sam2"}));
}

void TestMoverRun::itemsAddedDuringThePairingAreLeftAlone()
{
    users({"amy", "late"});
    homes(m_source, {"amy"});
    QDir().mkpath(m_dest + "/amy");
    QDir().mkpath(m_dest + "/late");
    FaultyFileSystem fs;
    const QString late = m_source + "/late";
    fs.onStep = [late](const QByteArray& op, const QByteArray&) {
        if (op == "createTarget" && !QFile::exists(late))
            homes(QFileInfo(late).path(), {"late"});
    };
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    QCOMPARE(run(copying(), link), movertool::RunEnd::Completed);
    QCOMPARE(pairsReported(), QStringList({"amy -> amy"}));
    QCOMPARE(shown(section("Source Names not matched:")), QString("late|"));
    QCOMPARE(section("Source folders not matched:"), QString());
}

// The roots are opened once for the run and held: every pair's steps go from their descriptors, never again along
// the path above them, so that a pair costs the same however deep the roots lie. Once the first pair has begun, the
// folder that holds both roots is renamed and a new one of that name made, with homes of its own: the later pairs
// still go from the roots the run holds (now under the new name), and nothing goes into the folder made since.
void TestMoverRun::pairsAreReachedFromTheRootsHeld()
{
    users({"amy", "bob"});
    homes(m_source, {"amy", "bob"});
    QDir().mkpath(m_dest + "/amy/Documents");
    QDir().mkpath(m_dest + "/bob/Documents");
    const QString roots = m_dir.path() + "/roots";
    const QString moved = m_dir.path() + "/roots.moved";
    removeAll(moved);
    FaultyFileSystem fs;
    fs.onStep = [&](const QByteArray& op, const QByteArray&) {
        if (op == "createTarget" && !QFile::exists(moved)) {
            QVERIFY(QFile::rename(roots, moved));
            homes(roots + "/Old", {"bob"});
            QDir().mkpath(roots + "/New/bob/Documents");
        }
    };
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    QCOMPARE(run(copying(), link), movertool::RunEnd::Completed);
    QCOMPARE(pairsReported(), QStringList({"amy -> amy", "bob -> bob"}));
    QVERIFY(QFile::exists(moved + "/New/amy/Documents/amy.txt"));
    QVERIFY(QFile::exists(moved + "/New/bob/Documents/bob.txt"));
    QCOMPARE(QDir(roots + "/New/bob/Documents").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    removeAll(moved);
}

// Two roots each some 20 folders deep in trees of their own, and homes whose Documents hold trees deeper than the
// open-file limit of 64, in a process that has all but 24 descriptors in use: a whole run copies and replaces, or
// moves to another device, every pair whole and verified. The folders above the held roots are not kept open, and a
// step of the copy or the check that finds no descriptor free (making a folder, a file or a link, opening a file to
// read, entering a folder) has a folder that either side of the recursion keeps open closed, and goes on.
void TestMoverRun::deepTreesWithFewDescriptorsFree_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy, replace") << false;
    QTest::newRow("move to another device, replace") << true;
}

void TestMoverRun::deepTreesWithFewDescriptorsFree()
{
    QFETCH(bool, move);
    QString sourceTop = m_dir.path() + "/apart/one", destTop = m_dir.path() + "/apart/two";
    for (int level = 0; level < 20; ++level) {
        sourceTop += QStringLiteral("/s%1").arg(level);
        destTop += QStringLiteral("/t%1").arg(level);
    }
    m_source = sourceTop + "/Old";
    m_dest = destTop + "/New";
    QString deep = "Documents/t";
    for (int level = 0; level < 100; ++level)
        deep += "/d";
    users({"amy", "bob"});
    for (const QString name : {"amy", "bob"}) {
        makeTree(m_source + "/" + name,
                 {"f " + deep + "/bottom.txt new", "l " + deep + "/link bottom.txt", "f Documents/t/top.txt new"});
        makeTree(m_dest + "/" + name, {"f " + deep + "/old.txt old"});
    }
    Module1::sf = kit::FolderItem(m_source);
    Module1::df = kit::FolderItem(m_dest);
    const auto before = pictureOf(m_source + "/amy/Documents");
    FaultyFileSystem fs;
    fs.acrossDevices = move;
    fs.sourceSide = bytesOf(m_dir.path() + "/apart/one");
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    movertool::Settings settings = copying();
    settings.cmMenu = move ? 1 : 0;
    settings.ReplacePopup = 1;
    settings.VerifyCheckBox = true;
    movertool::RunEnd end;
    {
        const FewDescriptors few(64, 24);
        QVERIFY(few.valid());
        end = run(settings, link);
    }
    QVERIFY2(end == movertool::RunEnd::Completed, qPrintable(shown(MoverModule::Details)));
    QCOMPARE(MoverModule::Details.count("Verifying... Successful!"), 2);
    for (const QString name : {"amy", "bob"}) {
        QCOMPARE(pictureOf(m_dest + "/" + name + "/Documents"), before);
        QCOMPARE(pictureOf(m_source + "/" + name + "/Documents").isEmpty(), move);
    }
    removeAll(m_dir.path() + "/apart");
}

void TestMoverRun::progressCountsItemsTimesUsers()
{
    users({"amy", "bob"});
    homes(m_source, {"amy", "bob", "cal"});
    QList<qint64> seen;
    FaultyFileSystem fs;
    fs.onStep = [&seen](const QByteArray&, const QByteArray&) { seen.append(MoverModule::fmprogressbar); };
    movertool::RunLink link = quietLink();
    link.fs = &fs;
    QDir().mkpath(m_dest + "/amy");
    QDir().mkpath(m_dest + "/bob");
    run(copying(), link);
    QCOMPARE(MoverModule::fmprogressmax, qint64(6));
    QCOMPARE(MoverModule::fmprogressbar, qint64(6));
    QVERIFY(!seen.isEmpty() && seen.first() == 1);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
}

void TestMoverRun::exclusionsAreTakenAtTheStart()
{
    users({"amy"});
    makeTree(m_source, {"f amy/Documents/keep.txt", "f amy/Documents/Cache/c.bin", "f amy/Documents/x "});
    QDir().mkpath(m_dest + "/amy");
    MoverModule::FolderExclusions = "cache\r\rx ";
    QCOMPARE(run(copying()), movertool::RunEnd::Completed);
    QCOMPARE(MoverModule::FolderExcArray, QStringList({"cache", "", "x "}));
    QVERIFY(QFile::exists(m_dest + "/amy/Documents/keep.txt"));
    QVERIFY(!QFile::exists(m_dest + "/amy/Documents/Cache"));
}

// A real worker on the event loop; while it prepares or its end is not yet shown, "Migrate All" starts nothing.
void TestMoverRun::workerThreadAndOneRunAtATime()
{
    users({"amy"});
    homes(m_source, {"amy"});
    QDir().mkpath(m_dest + "/amy");
    movertool::RunLink link = quietLink();
    bool release = false;
    bool waiting = false;
    link.DupCheck = [&release, &waiting] {
        waiting = true;
        while (!release)
            kit::YieldToNextThread();
        return false;
    };
    ThreadM* started = nullptr;
    QCOMPARE(movertool::migrateButtonAction("Migrate All", copying(), link, &started), movertool::MigrateOutcome::Started);
    const QPointer<ThreadM> worker = started;
    QVERIFY(worker);
    QCOMPARE(movertool::migrateButtonAction("Migrate All", copying(), link), movertool::MigrateOutcome::Busy);
    // The worker is held inside its preparation until the test lets it go on.
    QVERIFY(QTest::qWaitFor([&waiting] { return waiting; }, 10000));
    QCOMPARE(movertool::migrateButtonAction("Migrate All", copying(), link), movertool::MigrateOutcome::Busy);
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 10000);
    QVERIFY(MoverModule::Details.contains("Migration completed"));
    // The worker has gone, but the pane has not shown its end yet.
    QCOMPARE(movertool::migrateButtonAction("Migrate All", copying(), link), movertool::MigrateOutcome::Busy);
    int starts = 0, ends = 0;
    MoverModule::PaneLink pane;
    pane.interfaceoff = [&] { ++starts; };
    pane.interfaceon = [&] { ++ends; };
    MoverModule::applyHandOver(pane);
    QCOMPARE(starts, 1);
    QCOMPARE(ends, 1);
    QVERIFY(!MoverModule::busy());
    QVERIFY(QFile::exists(m_dest + "/amy/Documents/amy.txt"));
}

QTEST_GUILESS_MAIN(TestMoverRun)
#include "tst_moverrun.moc"
