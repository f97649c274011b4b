// The run of the users export worker: the files it leaves, the progress fields, Stop, and every way it ends.
#include "export/server/ExportThread.h"

#include "ExportTestTable.h"
#include "TestData.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "ds/DsImport.h"
#include "export/common/ExportFormat.h"
#include "kit/CoopThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace exporttest;
using Module1::UsersExportEnd;

// Each test sets the account table and the Module1 globals, runs the export, then checks the
// returned end together with the alert, the progress fields and the files on disk. All but one
// call RunUsersExport() directly and get its end back at once; workerThreadWritesBothFiles() goes
// through the worker object and waits for it. The globals outlive a test, so init() puts a known
// three-account setup and a new temporary folder in place first, and a test changes only what it
// is about. Where the files' meaning matters, the output is read back with the directory import
// parser instead of being compared as text.
Q_DECLARE_METATYPE(Module1::UsersExportEnd)
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Cuts at the first colon, whatever stands before it, so it suits only lines whose first field
// holds no colon of its own: a line starting "a1:" gives "a1".
QByteArray firstField(const QByteArray& line)
{
    return line.left(line.indexOf(':'));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, and init() and cleanup() run around every data row, so no
// row sees the folder of the one before.
class TestUsersExportRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ends_data();
    void ends();
    void stopKeepsTheEarlierFiles();
    void repeatModeWritesRowByRow();
    void progressCountsTenthsOfRows_data();
    void progressCountsTenthsOfRows();
    void usersFileMatchesGoldenFile();
    void groupsFileFailureIsReported();
    void workerThreadWritesBothFiles();
    void refusedBeforeAnyFile_data();
    void refusedBeforeAnyFile();
    void recordNameWrittenOnce_data();
    void recordNameWrittenOnce();
    void unheldCharacterWritesNoFile_data();
    void unheldCharacterWritesNoFile();

private:
    // Only builds a name inside the temporary folder; nothing is created or checked.
    // QTemporaryDir::filePath() takes relative names, which is why ends() passes an absolute
    // target round it.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Owns the folder of the current row. Assigning a new one in init() destroys the previous
    // QTemporaryDir, which removes its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The folder has to be made first, since path() below dereferences m_dir. Everything set here is
// the baseline that the tests' expected numbers rest on.
void TestUsersExportRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    freshTable(3);
    // Rows count from 1. Rows 1 and 3 share a group and row 2 has two, so the three accounts bring
    // three distinct groups.
    setAccount(1, "Ann Smith", "asmith", {"Class 5A"});
    setAccount(2, "Bob Jones", "bjones", {"Class 5B", "Chess"});
    setAccount(3, "Cy Young", "cyoung", {"Class 5A"});
    for (int row = 1; row <= 3; ++row)
        UsersModule::ipassword[row] = QStringLiteral("pw%1").arg(row);
    // The IDs count up from here by row: row 3 gets 1025 + 2 = 1027, which
    // usersFileMatchesGoldenFile() checks.
    Module1::UIDStart = 1025;
    Module1::GID = 20;
    Module1::GIDStart = 1000;
    Module1::fim = kit::FolderItem(path("Class 5.txt"));
    // Left empty so that the run derives the groups file from the users file: "Class 5.txt" gives
    // "Class 5-groups.txt". A test that wants another place sets it itself.
    Module1::fimg = kit::FolderItem();
    Module1::DORURExportGroups = true;
    // Cleared so that an alert or a progress value found after a run was set by that run and not
    // by an earlier test.
    Module1::alert = {};
    Module1::progress = {};
}

// Runs after a failed row as well, so a time slice changed during one test does not carry over to
// the next.
void TestUsersExportRun::cleanup()
{
    kit::setTimeSliceMs(10);
}

// A usersLines of -1 means that no users file may exist; 4 is the header and the three accounts of
// init(). An empty alert means that none is raised. The values of each row must follow the order
// of the columns.
void TestUsersExportRun::ends_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<UsersExportEnd>("end");
    QTest::addColumn<int>("usersLines");
    QTest::addColumn<bool>("groupsFile");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QString>("alert");

    QTest::newRow("no target") << "" << false << true << UsersExportEnd::NoTarget << -1 << false << false << "";
    // The folder does not exist, so the file cannot be created whatever rights the user running
    // the tests has.
    QTest::newRow("folder refuses the file")
        << "/nonexistent-folder/Class 5.txt" << false << true << UsersExportEnd::UsersFileFailed << -1 << false << false
        << "Unable to create the file.";
    // Stop is set before the run begins, so it must be noticed without a single file being made,
    // even with a good target.
    QTest::newRow("stop already pressed")
        << "Class 5.txt" << true << true << UsersExportEnd::Cancelled << -1 << false << false
        << "The export was stopped.";
    QTest::newRow("finished with groups")
        << "Class 5.txt" << false << true << UsersExportEnd::Finished << 4 << true << true << "";
    QTest::newRow("finished without groups")
        << "Class 5.txt" << false << false << UsersExportEnd::Finished << 4 << false << true << "";
}

void TestUsersExportRun::ends()
{
    QFETCH(QString, target);
    QFETCH(bool, cancel);
    QFETCH(bool, groups);
    QFETCH(UsersExportEnd, end);
    QFETCH(int, usersLines);
    QFETCH(bool, groupsFile);
    QFETCH(bool, report);
    QFETCH(QString, alert);

    // A leading slash marks a target to be used as it stands; other names go into the temporary
    // folder, and an empty one becomes an item without a path.
    Module1::fim =
        target.isEmpty() ? kit::FolderItem() : kit::FolderItem(target.startsWith('/') ? target : path(target));
    Module1::cncld = cancel;
    Module1::DORURExportGroups = groups;
    // Cleared before the run, so the comparison with cancel below shows that the run itself set
    // the flag, and set it only for Stop.
    Module1::ThreadCancelled = false;

    QCOMPARE(Module1::RunUsersExport(), end);
    // Holds for each end in the table: whatever happens, the progress display has to be told to
    // close.
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::progress.doAReport, report);
    QCOMPARE(Module1::ThreadCancelled, cancel);
    QCOMPARE(Module1::alert.message, alert);
    // The alert for Stop accounts for both files by name, and as there were none before, it says
    // that none was made. Its icon differs from that of a file failure, 1 against 0.
    if (cancel) {
        QCOMPARE(Module1::alert.explanation, "Nothing was written. No file was made at “" + path("Class 5.txt") +
                                                 "”. No file was made at “" + path("Class 5-groups.txt") + "”.");
        QCOMPARE(Module1::alert.icon, 1);
    } else if (!alert.isEmpty()) {
        // The part in brackets is the system's own text for the error, so this expects the wording
        // for a missing folder.
        QCOMPARE(Module1::alert.explanation,
                 "Perhaps the permissions don't allow this file to be written in /nonexistent-folder (No such file or "
                 "directory)");
        QCOMPARE(Module1::alert.icon, 0);
        QVERIFY(!Module1::alert.beep);
    }
    // Looks in the temporary folder, so for the absolute target it shows that the run did not fall
    // back to another place.
    if (usersLines < 0) {
        QVERIFY(!QFile::exists(path("Class 5.txt")));
    } else {
        const QByteArray file = readFile(path("Class 5.txt"));
        QCOMPARE(lines(file).size(), usersLines);
        QCOMPARE(lines(file).first(), exportcommon::usersHeader().toUtf8());
        QVERIFY(file.endsWith('\n'));
        // The mask keeps just the read bits of group and others; comparing with an empty set
        // requires both to be off, so only the owner can read the exported accounts.
        QCOMPARE(QFile::permissions(path("Class 5.txt")) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
    QCOMPARE(QFile::exists(path("Class 5-groups.txt")), groupsFile);
}

// Stop over an earlier complete export with its groups file: both files stay byte for byte as they were, and the
// alert says that nothing was written.
void TestUsersExportRun::stopKeepsTheEarlierFiles()
{
    // Thirty rows make three tenths on the progress bar, so a stop at the second falls well inside
    // the run, with ten rows still to come.
    freshTable(30);
    for (int row = 1; row <= 30; ++row)
        setAccount(row, QStringLiteral("User %1").arg(row), QStringLiteral("u%1").arg(row), {"Class 5A"});
    Module1::fim = kit::FolderItem(path("Class 5.txt"));
    Module1::DORURExportGroups = true;
    QCOMPARE(Module1::RunUsersExport(), UsersExportEnd::Finished);
    const QByteArray users = readFile(path("Class 5.txt"));
    const QByteArray groups = readFile(path("Class 5-groups.txt"));
    // The header and thirty accounts: the first export has to be complete, or the comparison after
    // Stop would prove little.
    QCOMPARE(lines(users).size(), 31);
    QVERIFY(!groups.isEmpty());
    // Every short name and the group change, so if even one row of the second run reached either
    // file, its bytes would differ from the copies kept above.
    for (int row = 1; row <= 30; ++row)
        setAccount(row, QStringLiteral("User %1").arg(row), QStringLiteral("new%1").arg(row), {"Class 6B"});
    // The finished first run left its bar at the end; without the reset the second run would begin
    // with the old values in the fields that Stop is timed by.
    Module1::progress = {};
    // The bar reaches its second tenth at row 20: Stop is pressed before row 21 begins.
    const auto stopper = stopAtTenth(2);
    // Twenty accounts have been worked through by the time Stop takes effect, and still neither
    // file may change: the output must not reach its place before the run is complete.
    QCOMPARE(Module1::RunUsersExport(), UsersExportEnd::Cancelled);
    QCOMPARE(readFile(path("Class 5.txt")), users);
    QCOMPARE(readFile(path("Class 5-groups.txt")), groups);
    QVERIFY(Module1::ThreadCancelled);
    QCOMPARE(Module1::alert.message, QStringLiteral("The export was stopped."));
    QCOMPARE(Module1::alert.explanation, "Nothing was written. “" + path("Class 5.txt") + "” is as it was before. “" +
                                             path("Class 5-groups.txt") + "” is as it was before.");
}

void TestUsersExportRun::repeatModeWritesRowByRow()
{
    freshTable(2);
    // In repeat mode "<r>" stands for the number of the repeat, counted from 1, so "a<r>" with
    // three repeats becomes a1, a2 and a3.
    setAccount(1, "A<r>", "a<r>");
    setAccount(2, "B<r>", "b<r>");
    Module1::urpt = 3;
    Module1::fd = 0;
    Module1::fim = kit::FolderItem(path("r.txt"));
    QCOMPARE(Module1::RunUsersExport(), UsersExportEnd::Finished);
    // mid(1) drops the header line, which would otherwise be taken for an account.
    QList<QByteArray> names;
    for (const QByteArray& l : lines(readFile(path("r.txt"))).mid(1))
        names.append(firstField(l));
    // The order matters as well as the set: all repeats of row 1 come before the first of row 2,
    // not a1, b1, a2, b2.
    QCOMPARE(names, (QList<QByteArray>{"a1", "a2", "a3", "b1", "b2", "b3"}));
    // The message gives rows and repeats as two factors; the six records are not added up.
    QCOMPARE(Module1::progress.message, "Exporting 2 X 3 users for Mac OS X");
}

// The bar counts whole tens of rows, rounded down: 9 rows give 9 / 10 = 0 and 25 give 2, the last
// five adding no step. The table with no rows checks that an empty export still finishes.
void TestUsersExportRun::progressCountsTenthsOfRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("val");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("nine") << 9 << 0 << 0;
    QTest::newRow("twenty-five") << 25 << 2 << 2;
}

void TestUsersExportRun::progressCountsTenthsOfRows()
{
    QFETCH(int, rows);
    QFETCH(int, max);
    QFETCH(int, val);
    // Replaces the three accounts of init(), so the row count is exactly the one under test.
    freshTable(rows);
    for (int row = 1; row <= rows; ++row)
        setAccount(row, QStringLiteral("N%1").arg(row), QStringLiteral("n%1").arg(row));
    Module1::fim = kit::FolderItem(path("Class 5.txt"));
    QCOMPARE(Module1::RunUsersExport(), UsersExportEnd::Finished);
    QCOMPARE(Module1::progress.max, max);
    if (rows > 0)
        QCOMPARE(Module1::progress.val, val);
    QCOMPARE(Module1::progress.message, QStringLiteral("Exporting %1 users for Mac OS X").arg(rows));
    // One line more than there are rows, for the header. With no rows the file is still written
    // and holds the header alone.
    QCOMPARE(lines(readFile(path("Class 5.txt"))).size(), rows + 1);
}

void TestUsersExportRun::usersFileMatchesGoldenFile()
{
    // The colon and the comma both separate things in the file, fields and values, so this comment
    // comes back whole only if the export escapes them.
    UsersModule::ASIPComment[2] = "Chess club: Tuesdays, Thursdays";
    // Empty keywords are values of their own, as the directory import tool reads them.
    UsersModule::iKeyword[2] = ",chess,,club,";
    // These settings shape the output, and init() leaves them alone. They are fixed here because
    // the golden files hold the bytes that these values produce.
    Module1::XSharepoint = "/Users/";
    Module1::DORURHomeShortname = true;
    Module1::XShell = "/bin/bash";
    Module1::CommentBatch.clear();
    QCOMPARE(Module1::RunUsersExport(), UsersExportEnd::Finished);
    const QByteArray users = readFile(path("Class 5.txt"));
    const QString dir = QStringLiteral(KAV_TEST_DATA_DIR "/export/server/export/");
    // With this variable set, the golden files are overwritten from the present run and the
    // comparisons below then compare the output with itself. Look through the changed files before
    // keeping them; a pass in this mode says nothing about the export.
    if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
        QFile a(dir + "run-users.txt"), b(dir + "run-groups.txt");
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write(users);
        b.write(readFile(path("Class 5-groups.txt")));
    }
    QCOMPARE(users, readFile(dir + "run-users.txt"));
    QCOMPARE(readFile(path("Class 5-groups.txt")), readFile(dir + "run-groups.txt"));

    // The golden files pin the bytes; parsing them shows that the import side also reads the
    // intended values. Records count from 0 here, so record 1 is row 2 and record 2 is row 3.
    ds::ParsedFile parsed;
    ds::FileError error;
    QVERIFY2(ds::parseDirectoryFile(users, &parsed, &error), qPrintable(error.text()));
    QCOMPARE(parsed.records.size(), 3);
    QCOMPARE(parsed.values(1, "dsAttrTypeStandard:Comment"), QStringList{"Chess club: Tuesdays, Thursdays"});
    QCOMPARE(parsed.values(2, "dsAttrTypeStandard:UniqueID"), QStringList{"1027"});
    // Four commas separate five values: the empty ones before "chess", between the two words and
    // after "club" must each survive, in order.
    QCOMPARE(parsed.values(1, "dsAttrTypeStandard:Keywords"), QStringList({"", "chess", "", "club", ""}));
}

void TestUsersExportRun::groupsFileFailureIsReported()
{
    // The users target stays writable, so the groups file is the only thing that can fail. A path
    // set here is used instead of the one derived from the users file.
    Module1::fimg = kit::FolderItem("/nonexistent-folder/groups.txt");
    QCOMPARE(Module1::RunUsersExport(), UsersExportEnd::GroupsFileFailed);
    // The users file goes in place only with its groups file.
    QVERIFY(!QFile::exists(path("Class 5.txt")));
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    // The alert names the system's reason, as the users file's does.
    QCOMPARE(Module1::alert.explanation,
             "Perhaps the permissions don't allow this file to be written in /nonexistent-folder (No such file or "
             "directory)");
    QVERIFY(!Module1::progress.doAReport);
    QVERIFY(Module1::progress.clse);
}

void TestUsersExportRun::workerThreadWritesBothFiles()
{
    // Takes the same setup as the direct runs, but the export goes on after the call returns, so
    // its end must be asked of the worker object.
    ThreadDORUR* worker = Module1::StartUsersExportThread();
    QCOMPARE(Module1::lastUsersExportThread(), worker);
    QVERIFY(worker->running());
    // Checked before events are processed: starting the worker may not already have put the file
    // in place.
    QVERIFY(!QFile::exists(path("Class 5.txt")));
    // The macro keeps processing events while it waits, up to ten seconds. The result is read only
    // after the worker has stopped running.
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 10000);
    QCOMPARE(worker->result(), UsersExportEnd::Finished);
    QCOMPARE(lines(readFile(path("Class 5.txt"))).size(), 4);
    // init() left this item empty, so the run has stored the derived path in the shared global,
    // where later code finds it.
    QCOMPARE(Module1::fimg.path(), path("Class 5-groups.txt"));
    QVERIFY(QFile::exists(path("Class 5-groups.txt")));
    QVERIFY(Module1::progress.clse);
}

// Accounts that the directory would take otherwise than they stand (an ID it cannot keep, a counter stepping past
// the limit, a group without a record name) stop the export with an alert before any file is written: no ID is
// wrapped, capped or written negative.
void TestUsersExportRun::refusedBeforeAnyFile_data()
{
    // The named column is a piece of text that the alert's explanation has to contain, so the user
    // can tell which ID or group is at fault.
    QTest::addColumn<int>("gid");
    QTest::addColumn<int>("gidStart");
    QTest::addColumn<QStringList>("explicitGroups");
    QTest::addColumn<QList<int>>("explicitIds");
    QTest::addColumn<int>("row1Gid");
    QTest::addColumn<QString>("row3Group");
    QTest::addColumn<QString>("alert"); // empty: the export finishes
    QTest::addColumn<QString>("named");
    const QString ids = QStringLiteral("Group ID is out of range");
    // Rows 1 to 3 hold the groups Class 5A, Class 5B and Chess, Class 5A: three imported groups.
    QTest::newRow("counter ends on the limit")
        << 20 << 2147483645 << QStringList{} << QList<int>{} << 0 << "Class 5A" << "" << "";
    // Three groups starting at 2147483646 need IDs up to 2147483648, one above the limit of
    // 2147483647. The row before starts one lower and ends exactly on the limit, which is allowed.
    QTest::newRow("counter steps past the limit")
        << 20 << 2147483646 << QStringList{} << QList<int>{} << 0 << "Class 5A" << ids << "2147483646 to 2147483648";
    // An explicit group with ID 0 has no ID of its own and takes one from the counter: four groups
    // from 2147483645 reach 2147483648. With the ID 20, as in the next row, it takes none and the
    // three imported groups still fit.
    QTest::newRow("explicit groups count too")
        << 20 << 2147483645 << QStringList{"Staff"} << QList<int>{0} << 0 << "Class 5A" << ids << "to 2147483648";
    QTest::newRow("explicit ID does not count")
        << 20 << 2147483645 << QStringList{"Staff"} << QList<int>{20} << 0 << "Class 5A" << "" << "";
    QTest::newRow("negative start") << 20 << -5 << QStringList{} << QList<int>{} << 0 << "Class 5A" << ids << "-5";
    QTest::newRow("negative explicit ID")
        << 20 << 1000 << QStringList{"Staff"} << QList<int>{-80} << 0 << "Class 5A" << ids
        << "\"Staff\" has the ID -80";
    QTest::newRow("negative set-up Primary Group ID")
        << -5 << 1000 << QStringList{} << QList<int>{} << 0 << "Class 5A" << ids << "-5";
    // With the set-up ID at 0 the rows' own Primary Group IDs are used, so the -5 of row 1 counts.
    // Two rows further down, a set-up ID of 20 takes their place and the same -5 does no harm.
    QTest::newRow("negative imported Primary Group ID")
        << 0 << 1000 << QStringList{} << QList<int>{} << -5 << "Class 5A" << ids << "row 1 (-5)";
    QTest::newRow("set-up ID stands for the rows'")
        << 20 << 1000 << QStringList{} << QList<int>{} << -5 << "Class 5A" << "" << "";
    // The name is not empty, but it consists of characters that leave nothing for a record name.
    // The alert has to quote it as the user typed it.
    QTest::newRow("nameless imported group")
        << 20 << 1000 << QStringList{} << QList<int>{} << 0 << "..." << "A group has no record name." << "\"...\"";
    QTest::newRow("nameless explicit group")
        << 20 << 1000 << QStringList{"- -"} << QList<int>{0} << 0 << "Class 5A" << "A group has no record name."
        << "\"- -\"";
}

void TestUsersExportRun::refusedBeforeAnyFile()
{
    QFETCH(int, gid);
    QFETCH(int, gidStart);
    QFETCH(QStringList, explicitGroups);
    QFETCH(QList<int>, explicitIds);
    QFETCH(int, row1Gid);
    QFETCH(QString, row3Group);
    QFETCH(QString, alert);
    QFETCH(QString, named);
    Module1::GID = gid;
    Module1::GIDStart = gidStart;
    // The two lists belong together by index: the ID at a position is that of the group at the
    // same position, so they must have the same length.
    UsersModule::MOSXGroups = explicitGroups;
    UsersModule::MOSXGIDs = explicitIds;
    UsersModule::iPrimaryGID[1] = row1Gid;
    // Most rows pass "Class 5A", which leaves the account as init() made it; only the nameless
    // imported group changes it.
    setAccount(3, "Cy Young", "cyoung", {row3Group});

    const UsersExportEnd end = Module1::RunUsersExport();
    // Compared before the end, so a run that is refused unexpectedly shows the text of its alert
    // in the failure.
    QCOMPARE(Module1::alert.message, alert);
    if (alert.isEmpty()) {
        QCOMPARE(end, UsersExportEnd::Finished);
        // Every ID written lies in the directory's range.
        const QList<QByteArray> groups = lines(readFile(path("Class 5-groups.txt")));
        // Starts at 1 to pass over the header. The ID is the third field; an empty one is
        // accepted, and the 64-bit conversion reads a number above the limit as it stands, so it
        // fails the range check.
        for (qsizetype k = 1; k < groups.size(); ++k) {
            const QByteArray id = groups[k].split(':').value(2);
            QVERIFY2(id.isEmpty() || (id.toLongLong() >= 1 && id.toLongLong() <= 2147483647), groups[k].constData());
        }
        return;
    }
    QCOMPARE(end, UsersExportEnd::Refused);
    QVERIFY2(Module1::alert.explanation.contains(named), qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::progress.clse);
    QVERIFY(!QFile::exists(path("Class 5.txt")));
    QVERIFY(!QFile::exists(path("Class 5-groups.txt")));
}

// The refused column packs two things round a bar: "row 3|asmith" is the account as the alert
// names it and the record name it would repeat. The earlier column is the account that already has
// that name.
void TestUsersExportRun::recordNameWrittenOnce_data()
{
    QTest::addColumn<QStringList>("shortNames");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("refused"); // the account and name the alert names; empty: the export finishes
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<bool>("earlierFile");

    QTest::newRow("names of their own") << QStringList{"asmith", "bjones", "cyoung"} << 0 << "" << "" << false;
    QTest::newRow("a name twice") << QStringList{"asmith", "bjones", "asmith"} << 0 << "row 3|asmith" << "row 1"
                                  << false;
    QTest::newRow("a name twice over an earlier file")
        << QStringList{"asmith", "bjones", "asmith"} << 0 << "row 3|asmith" << "row 1" << true;
    QTest::newRow("names alike but for case") << QStringList{"asmith", "ASmith", "cyoung"} << 0 << "row 2|ASmith"
                                              << "row 1" << false;
    // A short name may be a list separated by commas, and each entry counts as a record name. Here
    // the first names differ and the second ones, "bj" and "BJ", collide.
    QTest::newRow("the second name of a list") << QStringList{"asmith,bj", "bjones,BJ", "cyoung"} << 0 << "row 2|BJ"
                                               << "row 1" << false;
    QTest::newRow("one record naming itself twice") << QStringList{"asmith,asmith", "bjones", "cyoung"} << 0 << ""
                                                    << "" << false;
    QTest::newRow("accented letters alike but for case")
        << QStringList{"asmith,\u00e91", "b,\u00c91", "cyoung"} << 0 << "row 2|\u00c91" << "row 1" << false;
    // The directory folds case and nothing more: "ß" is not "ss".
    QTest::newRow("folded as the directory folds") << QStringList{"asmith,strasse", "b,stra\u00dfe", "cyoung"} << 0
                                                   << "" << "" << false;
    // Both lists end in an empty entry. Taken as a name, it would make row 2 a duplicate of row 1.
    QTest::newRow("empty values name nothing") << QStringList{"asmith,", "bjones,", "cyoung"} << 0 << "" << ""
                                               << false;
    // The short names differ as typed and collide only once the number is put in: for repeat 1,
    // "x<r>1" and "x1<r>" both become "x11". The comparison has to use the finished names.
    QTest::newRow("repeat numbers in different places")
        << QStringList{"x<r>1", "x1<r>", "c<r>"} << 3 << "row 2 (repeat 1)|x11" << "row 1 (repeat 1)" << false;
    // Without "<r>" each repeat of the row gets the same name, so the account collides with itself
    // at the second repeat.
    QTest::newRow("a short name without the repeat number")
        << QStringList{"aberg", "b<r>", "c<r>"} << 3 << "row 1 (repeat 2)|aberg" << "row 1 (repeat 1)" << false;
    QTest::newRow("repeats of their own") << QStringList{"a<r>", "b<r>", "c<r>"} << 3 << "" << "" << false;
}

// Whatever the checks let through, the worker writes no record name twice: a second record of a name would be lost
// by the directory without a word. It stops before the file is placed, an earlier file stays whole, and the alert
// names the account and the name; a file it writes gives the directory every account.
void TestUsersExportRun::recordNameWrittenOnce()
{
    QFETCH(QStringList, shortNames);
    QFETCH(int, repeats);
    QFETCH(QString, refused);
    QFETCH(QString, earlier);
    QFETCH(bool, earlierFile);
    // Only the short names change; the groups and other values stay as init() set them, so a
    // refusal can come only from the names.
    for (int row = 1; row <= 3; ++row)
        UsersModule::ASIPShort[row] = shortNames[row - 1];
    Module1::urpt = repeats;
    Module1::fd = 0;
    if (earlierFile) {
        QFile f(path("Class 5.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier users file\n");
    }
    const UsersExportEnd end = Module1::RunUsersExport();
    if (refused.isEmpty()) {
        QCOMPARE(end, UsersExportEnd::Finished);
        ds::ParsedFile file;
        ds::FileError error;
        QVERIFY2(ds::parseDirectoryFile(readFile(path("Class 5.txt")), &file, &error), qPrintable(error.text()));
        ds::RecordTable table;
        // Importing into an empty table shows what the directory would keep. Each account must
        // count as Added: 3 without repeats, 9 with three. qMax is needed because 0 repeats means
        // one record per row, not none.
        const ds::ImportResult result = ds::applyRecords(table, std::move(file), ds::DuplicateOption::Overwrite);
        QCOMPARE(result.count(ds::Outcome::Added), qsizetype(3 * qMax(1, repeats)));
        return;
    }
    QCOMPARE(end, UsersExportEnd::Refused);
    QCOMPARE(Module1::alert.message, QStringLiteral("The users file was not written."));
    const QString account = refused.section('|', 0, 0);
    const QString name = refused.section('|', 1);
    QVERIFY2(Module1::alert.explanation.startsWith("The account of " + account + " would be written with the record "
                                                   "name “" + name + "”, which the account of " + earlier +
                                                   " has already"),
             qPrintable(Module1::alert.explanation));
    // The alert must tell the two situations apart: a file that was there is reported as
    // unchanged, and a missing one as not made.
    const QString users = earlierFile ? "“" + path("Class 5.txt") + "” is as it was before."
                                      : "No file was made at “" + path("Class 5.txt") + "”.";
    QVERIFY2(Module1::alert.explanation.endsWith("Nothing was written. " + users + " No file was made at “" +
                                                 path("Class 5-groups.txt") + "”."),
             qPrintable(Module1::alert.explanation));
    // Without an earlier file the expected content is empty, which relies on readFile() giving an
    // empty array for a file that does not exist.
    QCOMPARE(readFile(path("Class 5.txt")), earlierFile ? QByteArray("earlier users file\n") : QByteArray());
    QVERIFY(!QFile::exists(path("Class 5-groups.txt")));
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
}

void TestUsersExportRun::unheldCharacterWritesNoFile_data()
{
    QTest::addColumn<QString>("value"); // put into the account or group named by where
    QTest::addColumn<QString>("where"); // "comment 1", "name 2", "first 3", "group 3", "comment 2 (repeat)"
    QTest::addColumn<QString>("file");  // the file the alert names; empty: the export finishes
    QTest::addColumn<QString>("whose"); // whose record and attribute the alert names
    QTest::addColumn<bool>("earlierFiles");
    QTest::newRow("VT in a comment") << "line1\vline2"
                                     << "comment 1"
                                     << "users"
                                     << "The account of row 1 holds the control character 0x0B in its attribute "
                                        "Comment"
                                     << false;
    QTest::newRow("FF in a user name, over earlier files")
        << "page\fbreak"
        << "name 2"
        << "users"
        << "The account of row 2 holds the control character 0x0C in its attribute RealName" << true;
    // The NUL is appended as a QChar because a string literal converted to QString would end at
    // it.
    QTest::newRow("NUL in a first name") << QStringLiteral("Cy") + QChar(0) << "first 3"
                                         << "users"
                                         << "The account of row 3 holds the control character 0x00 in its attribute "
                                            "FirstName"
                                         << false;
    // Two repeats of row 2 hold the character; the alert names the first one reached, repeat 1.
    QTest::newRow("DEL in a comment, in repeat mode")
        << "x\x7F"
        << "comment 2 (repeat)"
        << "users"
        << "The account of row 2 (repeat 1) holds the control character 0x7F in its attribute Comment" << false;
    // The fault is in the groups file alone, yet the users file must be kept back too, since the
    // two are replaced together or not at all.
    QTest::newRow("VT in a group name, over earlier files")
        << "Class\v5C"
        << "group 3"
        << "groups"
        << "The group “Class\v5C” holds the control character 0x0B in its attribute RecordName" << true;
    // The counterpart to the refusals: these three control characters can be held, so the export
    // must finish and the value must come back unchanged.
    QTest::newRow("tab, CR and LF are held") << "a\tb\rc\nd"
                                             << "comment 1"
                                             << ""
                                             << "" << false;
}

// A value holding a control character that no directory record can hold (a VT a database wrote for a line break
// inside a field, a NUL): the directory's import tool would refuse the whole file, so the export writes neither
// file, keeps the earlier ones, and names the account (or group) and the attribute.
void TestUsersExportRun::unheldCharacterWritesNoFile()
{
    QFETCH(QString, value);
    QFETCH(QString, where);
    QFETCH(QString, file);
    QFETCH(QString, whose);
    QFETCH(bool, earlierFiles);
    // The second word is the row number: "comment 2 (repeat)" gives 2. The first word then picks
    // the field, and anything not matched is taken as a group.
    const int row = where.section(u' ', 1, 1).toInt();
    if (where.startsWith("comment"))
        UsersModule::ASIPComment[row] = value;
    else if (where.startsWith("name"))
        UsersModule::username[row] = value;
    else if (where.startsWith("first"))
        UsersModule::firstname[row] = value;
    else
        setAccount(row, "Cy Young", "cyoung", {value});
    // Each short name gets "<r>" so that the two repeats have different record names. Without it
    // the run would be refused for a repeated name and the character would not be what is tested.
    if (where.endsWith("(repeat)")) {
        Module1::urpt = 2;
        for (int r = 1; r <= 3; ++r)
            UsersModule::ASIPShort[r] += "<r>";
    }
    if (earlierFiles) {
        for (const char* name : {"users", "groups"}) {
            // Wrapping the literal in a QByteArray compares the text; two plain char pointers
            // would be compared by address.
            QFile f(path(name == QByteArray("users") ? "Class 5.txt" : "Class 5-groups.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("earlier ") + name + " file\n");
        }
    }
    const UsersExportEnd end = Module1::RunUsersExport();
    // Switched off straight after the run, ahead of the checks, because a failing check returns
    // from the function at once and would leave repeat mode on.
    Module1::urpt = 0;
    if (file.isEmpty()) {
        QCOMPARE(end, UsersExportEnd::Finished);
        ds::ParsedFile parsed;
        ds::FileError error;
        QVERIFY2(ds::parseDirectoryFile(readFile(path("Class 5.txt")), &parsed, &error), qPrintable(error.text()));
        // Record 0 is row 1, the only row the finishing case changes. Tab, CR and LF must all come
        // back as one value and not split the record.
        QCOMPARE(parsed.values(0, "dsAttrTypeStandard:Comment"), QStringList{value});
        return;
    }
    QCOMPARE(end, UsersExportEnd::Refused);
    QCOMPARE(Module1::alert.message, QStringLiteral("The %1 file was not written.").arg(file));
    QVERIFY2(Module1::alert.explanation.startsWith(whose + ", which a directory record cannot hold"),
             qPrintable(Module1::alert.explanation));
    // Checks only the end of the explanation, where the groups file stands; the comparisons below
    // cover the content of both files.
    if (earlierFiles)
        QVERIFY2(Module1::alert.explanation.endsWith("“" + path("Class 5-groups.txt") + "” is as it was before."),
                 qPrintable(Module1::alert.explanation));
    QCOMPARE(readFile(path("Class 5.txt")), earlierFiles ? QByteArray("earlier users file\n") : QByteArray());
    QCOMPARE(readFile(path("Class 5-groups.txt")), earlierFiles ? QByteArray("earlier groups file\n") : QByteArray());
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
}

// Runs the tests with a QCoreApplication, which supplies the event loop the worker test needs
// without requiring a display.
QTEST_GUILESS_MAIN(TestUsersExportRun)
#include "tst_usersexportrun.moc"
