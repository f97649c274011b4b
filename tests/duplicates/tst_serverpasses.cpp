// The check against the server over tables of rows: first against a real node filled with dsimport and exported
// by dsexport, then against records given directly where their order matters; its outcomes on every road, the
// server numbering rule and repeat mode.
#include "duplicates/ServerExport.h"
#include "duplicates/ServerPasses.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"
#include "duplicates/InternalChecks.h"
#include "kit/CoopThread.h"
#include "kit/Places.h"

#include "ServerFakeTool.h"
#include "TestData.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using dupcheck::server::Node;
using dupcheck::server::ServerRecords;
namespace places = kit::places;

namespace {

// BinDir is the build's folder with the dsimport and dsexport tools. KAV_BIN_DIR has to expand to
// a string literal, since QStringLiteral accepts nothing else.
const QString BinDir = QStringLiteral(KAV_BIN_DIR);
const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/duplicates/server/");

// These two texts come from the code under test, so rewording a heading there does not break the
// comparisons here. Both calls run before main, during static initialisation, so those functions
// must not rely on globals of other source files that are themselves initialised at run time.
const QString Heading = dupcheck::server::reportHeading();
const QString PassHeading = dupcheck::server::passHeading();

// Rows as "user name/short names/user ID/full name".
void setTable(const QStringList& rows)
{
    Module1::RedimReset();
    Module1::RedimImport(int(rows.size()));
    // The row count is set here as well as the array size, because both column() helpers cut their
    // result by numofusers.
    Module1::numofusers = int(rows.size());
    // The table's arrays count from 1 and the list of rows from 0, hence rows[r - 1]. Slot 0 is
    // left alone.
    for (int r = 1; r <= rows.size(); ++r) {
        // Empty parts are kept, so "Third//0/T" gives a blank short name and "//0/Nobody" two
        // empty names. A missing part at the end reads as empty. No field can hold a slash itself.
        const QStringList f = rows[r - 1].split(u'/');
        UsersModule::username[r] = f.value(0);
        UsersModule::ASIPShort[r] = f.value(1);
        UsersModule::uid[r] = f.value(2).toInt();
        UsersModule::fullname[r] = f.value(3);
        // The numbers appended so far start at 0. A number left from an earlier table would make
        // the digits at the end of a new name look appended, and they would be replaced instead of
        // kept.
        UsersModule::anrn[r] = 0;
        UsersModule::ansn[r] = 0;
    }
}

// Skips the unused slot 0 and anything beyond the last row, so the result compares directly with a
// list of expected values in row order.
QStringList column(const QStringList& array)
{
    return array.mid(1, Module1::numofusers);
}

QList<int> column(const QList<int>& array)
{
    return array.mid(1, Module1::numofusers);
}

// Records as "name,name/real name/user ID".
ServerRecords records(const QStringList& texts)
{
    ServerRecords out;
    for (const QString& text : texts) {
        const QStringList f = text.split(u'/');
        dupcheck::server::ServerRecord r;
        // Splitting an empty string gives a list with one empty name, not an empty list. The test
        // keeps a record without names truly without names.
        if (!f.value(0).isEmpty())
            r.names = f.value(0).split(u',');
        // The record carries its names twice, as a list and as the joined text, and both are
        // filled from the same field so that they agree.
        r.namesText = f.value(0);
        r.realName = f.value(1);
        r.uid = f.value(2).toLongLong();
        out.push_back(r);
    }
    return out;
}

// Replaces the run of the tool with fixed records, in exactly the order given. It ignores which
// node is asked for, leaves the error text alone and reports success.
dupcheck::server::Exporter exporterOf(const ServerRecords& given)
{
    // The records are captured by value, so the exporter may outlive the temporary that records()
    // returned, and a repeated call hands out the same list.
    return [given](Node, ServerRecords* out, QString*) {
        *out = given;
        return true;
    };
}

// A pump whose clock stands still, so that no poll fires unless a test moves it.
struct TestPump
{
    std::int64_t now = 0;
    // With the default of 0 the clock reads 0 for ever. A step larger than the poll interval makes
    // a poll due at each reading.
    std::int64_t step = 0; // how far the clock moves at every reading
    // Counts the times the check let events run. A test can use it to act at a certain poll, or to
    // prove that there was none.
    int events = 0;
    std::function<void()> onEvents;

    // Both functions hold a pointer to this object, so it must stay in place while the pump is in
    // use. The clock moves before it answers: with a step of 50 the first reading is 50.
    dupcheck::server::Pump pump()
    {
        return dupcheck::server::Pump{[this] {
                                     ++events;
                                     if (onEvents)
                                         onEvents();
                                 },
                                 [this] { return now += step; }};
    }
};

// Builds one entry of the numbering log as the tests expect it: a blank line, then who was
// affected, what the name conflicted with and how it was resolved, parted by carriage returns.
QString entry(const QString& a, const QString& b, const QString& c)
{
    return QStringLiteral("\r\r") + a + u'\r' + b + u'\r' + c;
}

} // namespace

// The tests share one imported node and the global table of Module1 and UsersModule. A test sets
// its rows, adjusts m_values, calls run() and then reads the outcome from the globals: dupinfo for
// the report, appendreport for the numbering log, progress and alert for what the user would see.
class TestServerPasses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void againstRealNode_data();
    void againstRealNode();
    void longRunsAgainstTheNode_data();
    void longRunsAgainstTheNode();
    void recordOrder_data();
    void recordOrder();
    void listsAreReported_data();
    void listsAreReported();
    void numberingRule_data();
    void numberingRule();
    void repeatMode_data();
    void repeatMode();
    void noneChosenTouchesNothing();
    void failedExportIsNeverClean();
    void failedToolRunsAreFailures_data();
    void failedToolRunsAreFailures();
    void noDataFolderIsAFailure_data();
    void noDataFolderIsAFailure();
    void stopEndsTheCheck();
    void rerunThatStopsEndsTheCheck();
    void rerunNumbersInternalDuplicates();
    void passesAreBounded();
    void busyTableStops();

private:
    // Returns true when the export has to stop. Without an exporter the check runs the dsexport
    // found in the tool folder, which is how the tests with the real node and with the fake tool
    // work.
    bool run(const dupcheck::Options& options, const dupcheck::server::Exporter& exporter = {});

    // Lives as long as the test object, so the node imported in initTestCase() serves all tests,
    // and files in the temporary folder can survive from one test to the next.
    QTemporaryDir m_dir;
    TestPump m_pump;
    // The options made from this object write back to it: reportsShown and shownReport are read
    // here after a run. It must therefore outlive them.
    dupcheck::OptionValues m_values;
};

// Fills the local node once for all tests. No test here writes to that node again; the long runs
// import into the LDAP node instead.
void TestServerPasses::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the tool starts, because a child process takes its environment at the start. The
    // dsexport runs of later tests find the same data through it.
    qputenv("KAVRELUND_DIRECTORY_DATA", m_dir.filePath(QStringLiteral("directory")).toUtf8());
    places::setOverride(places::Place::ApplicationSupportFolder, m_dir.filePath(QStringLiteral("Application Support")));
    places::setOverride(places::Place::ToolFolder, BinDir);
    QProcess process;
    process.start(BinDir + QStringLiteral("/dsimport"),
                  {Fixtures + QStringLiteral("node-users.txt"), QStringLiteral("/Local/Default"), QStringLiteral("O"),
                   QStringLiteral("--username"), QStringLiteral("admin")});
    QVERIFY(process.waitForStarted());
    // The tool takes the password from its standard input. Closing the channel afterwards tells it
    // that nothing more will come.
    process.write("admin\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
}

void TestServerPasses::cleanupTestCase()
{
    places::clearOverrides();
}

// Qt Test calls this before each test function and again before each of its data rows, so the
// global state one row leaves behind does not reach the next.
void TestServerPasses::init()
{
    Module1::init();
    // The expected reports and log entries are written with a plain carriage return, so the line
    // break of the module has to be the same character.
    Module1::vchr13 = QStringLiteral("\r");
    Module1::dupinfo = QStringLiteral("No export or preview done yet.");
    Module1::appendreport.clear();
    // With 0 here no user IDs are counted from a start, and the imported ones are compared
    // instead. The 0 for urpt below likewise means no repeat mode.
    Module1::UIDStart = 0;
    Module1::urpt = 0;
    Module1::fd = 0;
    m_values = dupcheck::OptionValues();
    // The internal checks that would rerun after numbering are off by default, so that a test sees
    // the effect of the server check alone.
    m_values.checkInternally = false;
    // 2 stands for the local node, the one filled in initTestCase(). 1 is the LDAP node and 0
    // means that no check was chosen.
    m_values.node = 2;
    // Assigning over the member resets the clock, the count and the hook without changing the
    // object's address.
    m_pump = TestPump();
}

bool TestServerPasses::run(const dupcheck::Options& options, const dupcheck::server::Exporter& exporter)
{
    return dupcheck::server::checkServer(options, m_pump.pump(), exporter);
}

// With numbering on, a conflict between two single names is numbered away and another pass
// follows. What cannot be numbered is reported, and the run then stops after that pass. The log
// shows which of the two happened: one PassHeading for each pass.
void TestServerPasses::againstRealNode_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("numbering");
    QTest::addColumn<double>("uidStart");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<QString>("dupinfo");
    QTest::addColumn<QString>("appendreport");

    // The node: jsmith,john.smith "John Smith" 1025; adoe "Doe, Ann" 1026; lab5 "Lab: Room 5" 1027;
    // Smith1 "Smith1" 1028; smith "Smith" 1029; jdoe "JDoe" 1030.
    const QString clean = QStringLiteral("No server duplicates to report.");
    QTest::newRow("no conflict") << QStringList{"Kim Park/kpark/0/Kim Park"} << false << 0.0 << false
                                 << QStringList{"Kim Park"} << QStringList{"kpark"} << clean << PassHeading;
    // The row's "doe, ann" meets "Doe, Ann", so this covers two things at once: the comma comes
    // back unescaped, and letter case does not count.
    QTest::newRow("real name with an escaped comma")
        << QStringList{"doe, ann/anndoe/0/Ann Doe"} << false << 0.0 << true << QStringList{"doe, ann"}
        << QStringList{"anndoe"} << Heading + "\rUsername conflict between: doe, ann and server Real Name (UID 1026)"
        << PassHeading;
    QTest::newRow("real name with an escaped colon, short name against it")
        << QStringList{"Lab Five/Lab: Room 5/0/Lab"} << false << 0.0 << true << QStringList{"Lab Five"}
        << QStringList{"Lab: Room 5"}
        << Heading + "\rShort Name conflict between: Lab: Room 5 and server Real Name (UID 1027)" << PassHeading;
    QTest::newRow("second record name, numbering on: reported, the record has two names")
        << QStringList{"Johnny S/john.smith/0/John S"} << true << 0.0 << true << QStringList{"Johnny S"}
        << QStringList{"john.smith"}
        << Heading + "\rShort Name conflict between: john.smith and server Short Name (UID 1025)" << PassHeading;
    QTest::newRow("user name against record names with two names")
        << QStringList{"JSMITH/js9/0/J"} << true << 0.0 << true << QStringList{"JSMITH"} << QStringList{"js9"}
        << Heading + "\rUsername conflict between: JSMITH and server Short Name (UID 1025)" << PassHeading;
    // The user name is changed to JDoe1 first, so it no longer meets the record name jdoe later in
    // the same pass. The short name gets its own number. The heading at the end belongs to the
    // second pass, which finds nothing.
    QTest::newRow("user name and short name numbered, then a clean pass")
        << QStringList{"JDoe/jdoe/0/Jane Doe"} << true << 0.0 << false << QStringList{"JDoe1"} << QStringList{"jdoe1"}
        << clean
        << PassHeading +
               entry("Username: JDoe; Fullname: Jane Doe", " conflicted with server Real Name (UID 1030)",
                     " Resolved by changing our Username to JDoe1") +
               entry("Short Name: jdoe; Fullname: Jane Doe", " conflicted with server Short Name (UID 1030)",
                     " Resolved by changing our Short Name to jdoe1") +
               "\r\r" + PassHeading;
    // Smith meets record 1029 after record 1028 has gone by, so the new Smith1 is compared with
    // 1028 only in the second pass. That one makes Smith2, and a third pass finds nothing.
    QTest::newRow("Smith1 before Smith: numbered in two passes")
        << QStringList{"Smith/ksmith/0/Kai Smith"} << true << 0.0 << false << QStringList{"Smith2"}
        << QStringList{"ksmith"} << clean
        << PassHeading +
               entry("Username: Smith; Fullname: Kai Smith", " conflicted with server Real Name (UID 1029)",
                     " Resolved by changing our Username to Smith1") +
               "\r\r" + PassHeading +
               entry("Username: Smith1; Fullname: Kai Smith", " conflicted with server Real Name (UID 1028)",
                     " Resolved by changing our Username to Smith2") +
               "\r\r" + PassHeading;
    // The 5 at the end belongs to the name, as no number was appended yet, and so it stays. The
    // new number is the server name's last digit plus one: 5 gives 6, hence lab56 and "Lab: Room
    // 56".
    QTest::newRow("cross checks numbered: short name against real name, user name against record name")
        << QStringList{"lab5/Lab: Room 5/0/Lab User"} << true << 0.0 << false << QStringList{"lab56"}
        << QStringList{"Lab: Room 56"} << clean
        << PassHeading +
               entry("Short Name: Lab: Room 5; Fullname: Lab User", " conflicted with server Real Name (UID 1027)",
                     " Resolved by changing our Short Name to Lab: Room 56") +
               entry("Username: lab5; Fullname: Lab User", " conflicted with server Short Name (UID 1027)",
                     " Resolved by changing our Username to lab56") +
               "\r\r" + PassHeading;
    // The second entry is expected with the record's spelling, Smith1, although the row held
    // smith1. The row keeps its own case and ends as smith2.
    QTest::newRow("short name numbered against record names in two passes")
        << QStringList{"Lab Six/smith/0/Lab User"} << true << 0.0 << false << QStringList{"Lab Six"}
        << QStringList{"smith2"} << clean
        << PassHeading +
               entry("Short Name: smith; Fullname: Lab User", " conflicted with server Short Name (UID 1029)",
                     " Resolved by changing our Short Name to smith1") +
               "\r\r" + PassHeading +
               entry("Short Name: Smith1; Fullname: Lab User", " conflicted with server Short Name (UID 1028)",
                     " Resolved by changing our Short Name to smith2") +
               "\r\r" + PassHeading;
    // With a start of 1025 the rows count as 1025 and 1026, whatever was imported. Numbering is
    // on, yet user IDs are still reported, as a number is appended to names only.
    QTest::newRow("user IDs counted from the start: one line per matching row")
        << QStringList{"A/a/0/A", "B/b/0/B"} << true << 1025.0 << true << QStringList{"A", "B"} << QStringList{"a", "b"}
        << Heading +
               "\rUser ID conflict between: 1025 and server: 1025\rUser ID conflict between: 1026 and server: 1026"
        << PassHeading;
    QTest::newRow("imported user ID compared when there is no start; 0 never")
        << QStringList{"A/a/0/A", "B/b/1029/B"} << false << 0.0 << true << QStringList{"A", "B"}
        << QStringList{"a", "b"} << Heading + "\rUser ID conflict between: 1029 and server: 1029" << PassHeading;
    // The report about the user ID stops the run after the first pass, so the log holds a single
    // heading. Smith1 is therefore not compared again, though record 1028 has that very name.
    QTest::newRow("user ID reported while numbering, the name still numbered")
        << QStringList{"Smith/x/1029/S"} << true << 0.0 << true << QStringList{"Smith1"} << QStringList{"x"}
        << Heading + "\rUser ID conflict between: 1029 and server: 1029"
        << PassHeading + entry("Username: Smith; Fullname: S", " conflicted with server Real Name (UID 1029)",
                               " Resolved by changing our Username to Smith1");
    // Two empty names do not count as equal to anything, so no number is appended to them even
    // with numbering on.
    QTest::newRow("empty names meet nothing") << QStringList{"//0/Nobody"} << true << 0.0 << false << QStringList{""}
                                              << QStringList{""} << clean << PassHeading;
}

void TestServerPasses::againstRealNode()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, numbering);
    QFETCH(double, uidStart);
    QFETCH(bool, stops);
    QFETCH(QStringList, users);
    QFETCH(QStringList, shorts);
    QFETCH(QString, dupinfo);
    QFETCH(QString, appendreport);
    setTable(rows);
    m_values.appendNumbers = numbering;
    Module1::UIDStart = uidStart;
    // The options are built only after appendNumbers has been set for this row.
    QCOMPARE(run(dupcheck::optionsOf(m_values)), stops);
    QCOMPARE(column(UsersModule::username), users);
    QCOMPARE(column(UsersModule::ASIPShort), shorts);
    QCOMPARE(Module1::dupinfo, dupinfo);
    QCOMPARE(Module1::appendreport, appendreport);
    // Stopping must also show on the progress window, and a stopped run shows its report exactly
    // once. A run that goes on shows none.
    QCOMPARE(Module1::progress.clse, stops);
    QCOMPARE(m_values.reportsShown, stops ? 1 : 0);
    if (stops)
        QCOMPARE(m_values.shownReport, dupinfo);
}

void TestServerPasses::longRunsAgainstTheNode_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("75 rows") << 75;
    QTest::newRow("200 rows") << 200;
}

// A node holding "student" and "student1" to "student100", and a table whose rows are all named "student", with
// numbers appended: the user-name check numbers the rows, the check against the node moves every one of them past
// "student100" (so all of them equal), and the user-name check that follows needs far more passes than rows to
// settle them. It finishes: every name unique and none a name of the node.
void TestServerPasses::longRunsAgainstTheNode()
{
    QFETCH(int, rows);
    QTemporaryDir files;
    QFile source(files.filePath(QStringLiteral("students.txt")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    // The first line declares the separators as character codes, the number of fields and their
    // order. The 3 and the three names after it must match the records written below: name, user
    // ID, real name.
    source.write("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                 "dsAttrTypeStandard:UniqueID dsAttrTypeStandard:RealName\n");
    QSet<QString> nodeNames;
    // Writes 101 records, with user IDs 5000 to 5100. The record name and the real name are the
    // same, so a row can meet a record through either.
    for (int k = 0; k <= 100; ++k) {
        const QString name = k == 0 ? QStringLiteral("student") : QStringLiteral("student%1").arg(k);
        nodeNames.insert(name);
        source.write(QStringLiteral("%1:%2:%3\n").arg(name).arg(5000 + k).arg(name).toUtf8());
    }
    // Closing writes out what is still buffered. The tool opens the file by name and would
    // otherwise read only part of it.
    source.close();
    QProcess process;
    process.start(BinDir + QStringLiteral("/dsimport"),
                  {source.fileName(), QStringLiteral("/LDAPv3/127.0.0.1"), QStringLiteral("O"),
                   QStringLiteral("--username"), QStringLiteral("admin")});
    QVERIFY(process.waitForStarted());
    process.write("admin\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);

    QStringList table;
    for (int r = 1; r <= rows; ++r)
        table << QStringLiteral("student/s%1/0/Student %1").arg(r);
    setTable(table);
    // Needed here: the server check moves rows onto the same name, and only the user-name check in
    // its rerun separates them again.
    m_values.checkInternally = true;
    m_values.appendNumbers = true;
    m_values.node = 1;
    const dupcheck::Options options = dupcheck::optionsOf(m_values);
    QCOMPARE(dupcheck::checkUserNames(options), false);
    QCOMPARE(run(options), false);
    QCOMPARE(Module1::dupinfo, QStringLiteral("No server duplicates to report."));
    QSet<QString> names;
    for (const QString& name : column(UsersModule::username)) {
        // Names are compared without regard to case. The node's names are all lower case, so
        // folding the table's side is enough.
        QVERIFY2(!nodeNames.contains(name.toCaseFolded()), qPrintable(name));
        names.insert(name.toCaseFolded());
    }
    // A set drops duplicates, so it has as many names as there are rows only if no two rows are
    // equal.
    QCOMPARE(names.size(), rows);
    QVERIFY(!Module1::appendreport.toString().contains(QStringLiteral("halted")));
}

// A pass goes through the records in order and compares a name as it stands at that moment. A
// number can therefore cause a new conflict with a later record in the same pass, but with an
// earlier one only in the next.
void TestServerPasses::recordOrder_data()
{
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<int>("passes");
    QTest::newRow("Smith then Smith1: twice in one pass") << QStringList{"a/Smith/1", "b/Smith1/2"} << "Smith"
                                                          << "Smith2" << 2;
    QTest::newRow("Smith1 then Smith: once per pass") << QStringList{"b/Smith1/2", "a/Smith/1"} << "Smith"
                                                      << "Smith2" << 3;
    // lee meets Lee and becomes lee1, which no longer equals the second record's lee. The third
    // record's Lee1 then turns it into lee2. The second pass finds nothing.
    QTest::newRow("numbered against two records of the same real name")
        << QStringList{"a/Lee/1", "b/lee/2", "c/Lee1/3"} << "lee"
        << "lee2" << 2;
}

void TestServerPasses::recordOrder()
{
    QFETCH(QStringList, server);
    QFETCH(QString, user);
    QFETCH(QString, numbered);
    QFETCH(int, passes);
    setTable({user + "/zz/0/F"});
    m_values.appendNumbers = true;
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records(server))), false);
    QCOMPARE(UsersModule::username[1], numbered);
    // The passes are counted by their headings in the log. The last one is the pass without a
    // conflict, so the number is one more than the passes that changed something.
    QCOMPARE(Module1::appendreport.count(PassHeading), passes);
    // The number kept beside the name must equal the one at its end, or the next numbering would
    // not replace it. Taking one character works because the expected numbers have one digit.
    QCOMPARE(UsersModule::anrn[1], numbered.right(1).toInt());
}

// With a list of names on either side nothing is numbered, even with numbering on: each equal pair is one line.
void TestServerPasses::listsAreReported_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("lines");
    // The lines follow the order of the row's short names, a then b, and not the record's b,a.
    QTest::newRow("short names a,b against record names b,a")
        << "b,a/R/7"
        << "U/a,b/0/F"
        << "\rShort Name conflict between: a and server Short Name (UID 7)"
           "\rShort Name conflict between: b and server Short Name (UID 7)";
    // A short name that is listed twice gives two lines, as the pairs are not reduced to distinct
    // names.
    QTest::newRow("short names jd,jd against the real name jd")
        << "x/jd/8"
        << "U/jd,jd/0/F"
        << "\rShort Name conflict between: jd and server Real Name (UID 8)"
           "\rShort Name conflict between: jd and server Real Name (UID 8)";
    QTest::newRow("short names jdoe,jd against the real name JDoe")
        << "x/JDoe/9"
        << "U/jdoe,jd/0/F"
        << "\rShort Name conflict between: jdoe and server Real Name (UID 9)";
    QTest::newRow("user name against record names jdoe,john.doe")
        << "jdoe,john.doe/R/10"
        << "JDoe/q/0/F"
        << "\rUsername conflict between: JDoe and server Short Name (UID 10)";
    QTest::newRow("short name jsmith,john against record name jsmith")
        << "jsmith/R/11"
        << "U/jsmith,john/0/F"
        << "\rShort Name conflict between: jsmith and server Short Name (UID 11)";
    // Fixes the order within one row: user ID, user name against real name, short names against
    // record names, short names against real name, user name against record names.
    QTest::newRow("one row, every kind of line, in row-step order")
        << "q,ann/Ann/12"
        << "ann/ann,q/12/F"
        << "\rUser ID conflict between: 12 and server: 12"
           "\rUsername conflict between: ann and server Real Name (UID 12)"
           "\rShort Name conflict between: ann and server Short Name (UID 12)"
           "\rShort Name conflict between: q and server Short Name (UID 12)"
           "\rShort Name conflict between: ann and server Real Name (UID 12)"
           "\rUsername conflict between: ann and server Short Name (UID 12)";
}

void TestServerPasses::listsAreReported()
{
    QFETCH(QString, server);
    QFETCH(QString, row);
    QFETCH(QString, lines);
    setTable({row});
    // The row with every kind of line runs with numbering off, because its user name meets a
    // single real name and would be numbered instead of reported. The choice hangs on the start of
    // the row's tag, so renaming the tag changes the test.
    m_values.appendNumbers = !QByteArray(QTest::currentDataTag()).startsWith("one row");
    const QStringList before{UsersModule::username[1], UsersModule::ASIPShort[1]};
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records({server}))), true);
    QCOMPARE(Module1::dupinfo, Heading + lines);
    QCOMPARE((QStringList{UsersModule::username[1], UsersModule::ASIPShort[1]}), before);
    // The log holds the heading and no entry, which shows that nothing was numbered and that there
    // was one pass.
    QCOMPARE(Module1::appendreport, PassHeading);
}

// A number appended earlier is removed from the end of the name and raised by one: jdoe9 with 9
// becomes jdoe10. With none appended, the server name's last digit counts: Room5 gets a 6. If that
// is 0 or no digit, the number is 1.
void TestServerPasses::numberingRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("newNumber");
    QTest::newRow("plain") << "Smith" << 0 << "smith"
                           << "Smith1" << 1;
    QTest::newRow("own number replaced") << "Smith2" << 2 << "Smith2"
                                         << "Smith3" << 3;
    QTest::newRow("two digits") << "user10" << 10 << "user10"
                                << "user11" << 11;
    QTest::newRow("only the last server digit counts") << "Lee12" << 12 << "Lee12"
                                                       << "Lee13" << 13;
    QTest::newRow("formulated digit stays") << "Room5" << 0 << "Room5"
                                            << "Room56" << 6;
    QTest::newRow("server 0 counts as none") << "Room10" << 0 << "Room10"
                                             << "Room101" << 1;
    QTest::newRow("nine to ten") << "jdoe9" << 9 << "jdoe9"
                                 << "jdoe10" << 10;
    QTest::newRow("formulated digits, server digit above") << "smith12" << 0 << "smith12"
                                                           << "smith123" << 3;
    // The 3 is no longer at the end, so there is nothing to remove. The number still rises to 4
    // and goes after the x.
    QTest::newRow("number no longer at the end") << "ann3x" << 3 << "ann3x"
                                                 << "ann3x4" << 4;
    QTest::newRow("empty server name") << "" << 0 << ""
                                       << "1" << 1;
}

void TestServerPasses::numberingRule()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, server);
    QFETCH(QString, newName);
    QFETCH(int, newNumber);
    // Cleared first, so that the check at the end proves the call itself set it. The flag records
    // that a pass changed something and another is needed.
    Module1::stillhasdupsg = false;
    // Changes the name and its number in place. Both are local copies of the row's data.
    dupcheck::server::numberAgainstServer(name, number, server);
    QCOMPARE(name, newName);
    QCOMPARE(number, newNumber);
    QVERIFY(Module1::stillhasdupsg);
}

void TestServerPasses::repeatMode_data()
{
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<double>("uidStart");
    QTest::addColumn<QString>("lines");

    // In repeat mode the kinds of conflict come in another order than in a normal pass: user ID,
    // short names against record names and real name, then user name against record names and real
    // name. Only the first repeat matches; the second is jdoe2 with another user ID.
    QTest::newRow("one account meets one record on every count, in order A to E")
        << QStringList{"JDoe1/jdoe1/1025"} << QStringList{"jdoe<r>/jdoe<r>/0/J"} << 2 << 1025.0
        << "\rUser ID conflict between: 1025 and server: 1025"
           "\rShort Name conflict between: jdoe1 and server Short Name (UID 1025)"
           "\rShort Name conflict between: jdoe1 and server Real Name (UID 1025)"
           "\rUsername conflict between: jdoe1 and server Short Name (UID 1025)"
           "\rUsername conflict between: jdoe1 and server Real Name (UID 1025)";
    // Two rows with three repeats make six accounts, and the start of 1025 gives them different
    // user IDs. So 1026 and 1029 are expected once each.
    QTest::newRow("user IDs step per repeat; lines of later repeats follow within the record")
        << QStringList{"x/y/1026", "smith1/Q/1029"} << QStringList{"a<r>/b<r>/0/A", "smith<r>/c/0/S"} << 3 << 1025.0
        << "\rUser ID conflict between: 1026 and server: 1026"
           "\rUsername conflict between: smith1 and server Short Name (UID 1029)"
           "\rUser ID conflict between: 1029 and server: 1029";
    QTest::newRow("record names jdoe1,jdoe2 against jdoe<r>: one line per repeat")
        << QStringList{"jdoe1,jdoe2/Other/5"} << QStringList{"jdoe<r>/q/0/J"} << 2 << 0.0
        << "\rUsername conflict between: jdoe1 and server Short Name (UID 5)"
           "\rUsername conflict between: jdoe2 and server Short Name (UID 5)";
    // lab has no tag and is the same name in both repeats. The lines come repeat by repeat: record
    // name and real name for the first, then both again for the second.
    QTest::newRow("a short name without the repeat tag: one line per repeat")
        << QStringList{"lab/Lab/7"} << QStringList{"s<r>/a<r>,lab/0/L"} << 2 << 0.0
        << "\rShort Name conflict between: lab and server Short Name (UID 7)"
           "\rShort Name conflict between: lab and server Real Name (UID 7)"
           "\rShort Name conflict between: lab and server Short Name (UID 7)"
           "\rShort Name conflict between: lab and server Real Name (UID 7)";
    // Without a start, both repeats keep the imported 44, so the same line appears twice.
    QTest::newRow("imported user ID compared when there is no start")
        << QStringList{"x/y/44"} << QStringList{"u<r>/v/44/U"} << 2 << 0.0
        << "\rUser ID conflict between: 44 and server: 44\rUser ID conflict between: 44 and server: 44";
    QTest::newRow("no match") << QStringList{"x/y/44"} << QStringList{"u<r>/v/0/U"} << 3 << 0.0 << "";
}

void TestServerPasses::repeatMode()
{
    QFETCH(QStringList, server);
    QFETCH(QStringList, rows);
    QFETCH(int, repeats);
    QFETCH(double, uidStart);
    QFETCH(QString, lines);
    setTable(rows);
    Module1::urpt = repeats;
    Module1::UIDStart = uidStart;
    m_values.appendNumbers = true; // repeat mode never numbers
    // A row that expects no lines expects a run that goes on, with the text for no duplicates.
    const bool stops = !lines.isEmpty();
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records(server))), stops);
    QCOMPARE(Module1::dupinfo, stops ? Heading + lines : QStringLiteral("No server duplicates to report."));
    QCOMPARE(Module1::appendreport, PassHeading);
    QCOMPARE(column(UsersModule::anrn), QList<int>(rows.size(), 0));
    // The table still holds the name with its repeat tag: the names of the single repeats are made
    // for comparing and not written back.
    QCOMPARE(column(UsersModule::username).first(), rows.first().section(u'/', 0, 0));
}

// With no node chosen the check must return before it does anything: no export, no progress text,
// no report, no log and no pumping of events.
void TestServerPasses::noneChosenTouchesNothing()
{
    setTable({"JDoe/jdoe/0/J"});
    m_values.node = 0;
    Module1::progress.message = QStringLiteral("before");
    bool exported = false;
    // The value of the assignment is true, so the exporter would report success and leave a trace
    // if it were called.
    const dupcheck::server::Exporter exporter = [&](Node, ServerRecords*, QString*) { return exported = true; };
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporter), false);
    QVERIFY(!exported);
    QCOMPARE(Module1::progress.message, QStringLiteral("before"));
    QCOMPARE(Module1::dupinfo, QStringLiteral("No export or preview done yet."));
    QCOMPARE(Module1::appendreport, QString());
    QCOMPARE(m_pump.events, 0);
}

void TestServerPasses::failedExportIsNeverClean()
{
    setTable({"Kim/kim/0/K"});
    Module1::appendreport = QStringLiteral("log so far");
    const dupcheck::server::Exporter exporter = [](Node node, ServerRecords*, QString* error) {
        *error = QStringLiteral("dsexport ended with status 4.");
        // Fails for the local node alone. If the check asked for the other node, the export would
        // succeed with no records and the test would notice.
        return node != Node::Local;
    };
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporter), true);
    QCOMPARE(Module1::dupinfo, QStringLiteral("Unable to get a report from the server."));
    QVERIFY(Module1::alert.pending);
    QCOMPARE(Module1::alert.message, QStringLiteral("Unable to get a report from the server"));
    QCOMPARE(Module1::alert.explanation, QStringLiteral("dsexport ended with status 4."));
    QCOMPARE(Module1::alert.icon, 0);
    QVERIFY(Module1::alert.beep);
    QVERIFY(Module1::progress.clse);
    // The log from before the check stays as it was, since no pass began. The failure is told
    // through the alert, so no duplicate report is shown either.
    QCOMPARE(Module1::appendreport, QStringLiteral("log so far"));
    QCOMPARE(m_values.reportsShown, 0);
}

// The whole check over a tool that fails in each way: never "No server duplicates to report.".
void TestServerPasses::failedToolRunsAreFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("staleFile");
    QTest::newRow("status not 0") << "fail" << false;
    QTest::newRow("no file") << "nofile" << false;
    QTest::newRow("no file, a stale DupCheck of an earlier run beside it") << "nofile" << true;
    QTest::newRow("a file dated before the run") << "old" << false;
    QTest::newRow("a link") << "link" << false;
}

void TestServerPasses::failedToolRunsAreFailures()
{
    QFETCH(QString, mode);
    QFETCH(bool, staleFile);
    QTemporaryDir dir;
    QVERIFY(faketool::install(dir.path(), mode, Fixtures + QStringLiteral("trailing-lf.txt")));
    if (staleFile) {
        QVERIFY(places::ensureTemporaryFolder());
        // The temporary folder is shared by the tests, and QFile::copy refuses to overwrite, so an
        // earlier copy has to go first. It does not matter if there was none.
        QFile::remove(places::temporaryFolder() + QStringLiteral("/DupCheck"));
        QVERIFY(QFile::copy(Fixtures + QStringLiteral("trailing-lf.txt"),
                            places::temporaryFolder() + QStringLiteral("/DupCheck")));
    }
    setTable({"Kim Park/kpark/0/K"});
    // The result is kept and compared only after the fake tool is gone. QCOMPARE returns from the
    // function when it fails, and the later tests would then run against the fake tool.
    const bool result = run(dupcheck::optionsOf(m_values));
    faketool::uninstall();
    places::setOverride(places::Place::ToolFolder, BinDir);
    QCOMPARE(result, true);
    QCOMPARE(Module1::dupinfo, QStringLiteral("Unable to get a report from the server."));
    QVERIFY(Module1::alert.pending);
    QVERIFY(!Module1::alert.explanation.isEmpty());
    QVERIFY(Module1::progress.clse);
    // An empty log shows that no pass was started over a failed export.
    QCOMPARE(Module1::appendreport, QString());
}

// The real dsexport over a data folder that is none of the directory's: the check reports the failure with the
// tool's reason, never "No server duplicates to report.".
void TestServerPasses::noDataFolderIsAFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file") << "file";
    QTest::newRow("a folder without its settings") << "folder";
    QTest::newRow("a missing path") << "missing";
}

void TestServerPasses::noDataFolderIsAFailure()
{
    QFETCH(QString, kind);
    const QString folder = m_dir.filePath(QStringLiteral("no data folder"));
    // The rows of this test use the same path for a file and for a folder, so both kinds are
    // cleared. For the row with the missing path this is all the setup there is.
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    if (kind == QLatin1String("file")) {
        QFile file(folder);
        // Opening for writing creates the empty file, which closes at the end of the block.
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Local")));
    }
    const QByteArray directory = qgetenv("KAVRELUND_DIRECTORY_DATA");
    qputenv("KAVRELUND_DIRECTORY_DATA", folder.toUtf8());
    setTable({"Kim Park/kpark/0/K"});
    const bool result = run(dupcheck::optionsOf(m_values));
    // Put back before the first comparison, which may return early, because the other tests find
    // their node through this variable.
    qputenv("KAVRELUND_DIRECTORY_DATA", directory);
    QCOMPARE(result, true);
    QCOMPARE(Module1::dupinfo, QStringLiteral("Unable to get a report from the server."));
    QVERIFY(Module1::alert.pending);
    // The explanation must carry both the tool's exit status and its own words, so that the user
    // learns why nothing was compared.
    QVERIFY2(Module1::alert.explanation.startsWith(QStringLiteral("dsexport ended with status 5.")),
             qPrintable(Module1::alert.explanation));
    QVERIFY2(Module1::alert.explanation.contains(QStringLiteral("nothing was exported")),
             qPrintable(Module1::alert.explanation));
}

void TestServerPasses::stopEndsTheCheck()
{
    QStringList rows;
    for (int i = 0; i < 5; ++i)
        rows << QStringLiteral("Smith/s%1/0/F").arg(i);
    setTable(rows);
    m_values.appendNumbers = true;
    // Stop is pressed while the first pass runs: the next poll sees it.
    m_pump.step = dupcheck::server::PollIntervalMs + 50;
    // The second time events run stands for the press of Stop. The first passes without it, so the
    // check is already under way.
    m_pump.onEvents = [this] {
        if (m_pump.events == 2)
            Module1::cncld = true;
    };
    const ServerRecords server = records({"a/Smith/1"});
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(server)), true);
    QVERIFY(Module1::progress.clse);
    // A stop by the user ends the export but is no finding, so no report is shown.
    QCOMPARE(m_values.reportsShown, 0);
    // What was numbered before the Stop stays numbered.
    QCOMPARE(UsersModule::username[1], QStringLiteral("Smith1"));
    QVERIFY(Module1::appendreport.startsWith(PassHeading));
}

// An internal check that stops during the rerun (here on a blank short name) stops the server check too.
void TestServerPasses::rerunThatStopsEndsTheCheck()
{
    // The first row meets the real name JDoe and is numbered, and that triggers the rerun of the
    // internal checks. The blank short name in row 3 did not trouble the server pass before it, as
    // empty names meet nothing.
    setTable({"JDoe/jd/0/J", "Other/x/0/O", "Third//0/T"});
    m_values.appendNumbers = true;
    m_values.checkInternally = true;
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records({"q/JDoe/1"}))), true);
    QCOMPARE(UsersModule::username[1], QStringLiteral("JDoe1"));
    QVERIFY(Module1::dupinfo.startsWith(
        QStringLiteral("Duplicate checking halted because at least one blank was encountered in Short Names.\r\r")));
    QVERIFY(Module1::dupinfo.contains(QStringLiteral("\r\rRow 3: Short Name: \"\"")));
    // One heading means that no second pass against the server followed the failed rerun.
    QCOMPARE(Module1::appendreport.count(PassHeading), 1);
}

// Numbering against the server makes two rows equal; the rerun numbers them apart and the next pass compares the
// new name with the server again.
void TestServerPasses::rerunNumbersInternalDuplicates()
{
    // JDoe becomes JDoe1 against the server and so equals the second row, which had that name from
    // the start.
    setTable({"JDoe/a/0/J", "JDoe1/b/0/K"});
    m_values.appendNumbers = true;
    m_values.checkInternally = true;
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records({"q/JDoe/1"}))), false);
    const QStringList users = column(UsersModule::username);
    // Which of the two rows gets which number is left open. Required is that they differ without
    // regard to case and that neither is the server's JDoe.
    QVERIFY2(QString::compare(users[0], users[1], Qt::CaseInsensitive) != 0, qPrintable(users.join(u' ')));
    QVERIFY(!users.contains(QStringLiteral("JDoe"), Qt::CaseInsensitive));
    QCOMPARE(Module1::dupinfo, QStringLiteral("No server duplicates to report."));
    QVERIFY(Module1::appendreport.count(PassHeading) >= 2);
}

void TestServerPasses::passesAreBounded()
{
    // Each pass meets the number just appended only at a record before the one that made it: one number per pass.
    // The passes are bounded by the table and the node together, so a row against a node of a thousand numbered
    // names settles, with a pass for each of them.
    QStringList server;
    // The real names run down from u1005 to u1, and plain u comes last. The first pass makes u1 at
    // the last record, the second makes u2 at the record before it, and so on. Pass 1006 makes
    // u1006 and pass 1007 finds nothing.
    for (int i = 1005; i >= 1; --i)
        server << QStringLiteral("r%1/u%1/%1").arg(i);
    // This record has user ID 0, as the row has, and still no conflict is expected: 0 means no
    // user ID.
    server << QStringLiteral("r0/u/0");
    setTable({"u/s/0/U"});
    m_values.appendNumbers = true;
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records(server))), false);
    QCOMPARE(Module1::dupinfo, QStringLiteral("No server duplicates to report."));
    QCOMPARE(column(UsersModule::username), QStringList{"u1006"});
    QCOMPARE(Module1::appendreport.count(PassHeading), 1007);

    // The bound grows with both, far beyond the passes a run that settles needs.
    QCOMPARE(dupcheck::server::serverPassLimit(1, 1006), dupcheck::passLimit(1007));
    QVERIFY(dupcheck::server::serverPassLimit(1, 1006) > 1007);
    QVERIFY(dupcheck::server::serverPassLimit(100000, 0) > 100000);
    // The sum of the two would not fit into an int, so the limit must stay at the largest value
    // and not wrap round to a negative one.
    QCOMPARE(dupcheck::server::serverPassLimit(0x7FFFFFFF, 0x7FFFFFFF), dupcheck::passLimit(0x7FFFFFFF));
}

// While a check of another cooperative thread (a migration's, say) holds the table, the server check does not
// touch it: it stops the export.
void TestServerPasses::busyTableStops()
{
    setTable({"JDoe/jdoe/0/J"});
    m_values.appendNumbers = true;
    bool holding = false;
    bool done = false;
    // Cooperative threads change over only where one of them yields or waits, so plain bools are
    // enough for the signals between the two.
    kit::Thread holder([&] {
        // The guard holds the table until the function ends, that is until the test sets done.
        const dupcheck::TableGuard guard;
        holding = guard.acquired();
        // Yielding is what lets the test run at all while the table is held. A loop without it
        // would keep control for good.
        while (!done)
            kit::YieldToNextThread();
    });
    holder.Start();
    // Starting the thread does not mean that it has run, so the check waits until the table is
    // really held.
    QTRY_VERIFY_WITH_TIMEOUT(holding, kTestWaitMs);
    QCOMPARE(run(dupcheck::optionsOf(m_values), exporterOf(records({"jdoe/JDoe/1"}))), true);
    QVERIFY(Module1::progress.clse);
    // The name would have become JDoe1 had the check worked on the table, since it equals the
    // record's real name.
    QCOMPARE(UsersModule::username[1], QStringLiteral("JDoe"));
    done = true;
    // The thread refers to local variables of this function, so it must have ended before they go
    // away. Its end also releases the table.
    QTRY_COMPARE_WITH_TIMEOUT(holder.state(), kit::Thread::NotRunning, kTestWaitMs);
}

QTEST_MAIN(TestServerPasses)
#include "tst_serverpasses.moc"
