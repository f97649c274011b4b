// The computers export's worker and entry: every way a run ends, the groups file's name, Stop, the progress
// fields, and "Export…" with its save dialog answered or cancelled.
#include "export/direct/ComputersExport.h"

#include "DirectTestSupport.h"
#include "duplicates/DuplicateState.h"
#include "export/common/ExportProgress.h"
#include "kit/CoopThread.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace directtest;
using Module1::ComputersExportEnd;

// Runs the computers export through its two entries and checks the files, the end reported, the
// progress fields and the alert. Most tests set the target in Module1::fim and call
// RunComputersExport, which returns when the run is over. The last ones call ExportComputerLists
// with a callback in place of the save dialog; it starts a worker, which they must wait for.
// Table, targets, flags and alert are global, so init sets up a fresh start for each test. The
// declaration here lets the end value be a column of test data.
Q_DECLARE_METATYPE(Module1::ComputersExportEnd)

class TestComputersExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ends_data();
    void ends();
    void groupsFileName_data();
    void groupsFileName();
    void stopKeepsTheEarlierFiles();
    void unheldCharacterWritesNoFile_data();
    void unheldCharacterWritesNoFile();
    void nameTwiceWritesNoFile_data();
    void nameTwiceWritesNoFile();
    void unnamedComputerWritesNoFile_data();
    void unnamedComputerWritesNoFile();
    void modesOfTheFiles_data();
    void modesOfTheFiles();
    void progressCountsTenthsOfRows();
    void proposedName_data();
    void proposedName();
    void exportWithAChosenFile();
    void exportWithTheDialogCancelled();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Held by pointer so that init can replace it: each test gets an empty folder, and the
    // previous one is deleted with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts how often the progress sheet was asked for.
    int m_sheets = 0;
};

void TestComputersExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Three computers in two groups, Room 5A holding two of them: a complete export has a
    // computers file of 4 lines and a groups file of 3, headers included.
    exporttest::freshTable(3);
    setComputer(1, "lab-01", "00:11:22:33:44:55", "Room 5A");
    setComputer(2, "lab-02", "00:11:22:33:44:56", "Room 5B");
    setComputer(3, "lab-03", "00:11:22:33:44:57", "Room 5A");
    Module1::fim = kit::FolderItem(path("labs.txt"));
    // Left without a path, so that the run derives the groups file's name from fim.
    Module1::fimg = kit::FolderItem();
    Module1::DORURExportGroups = true;
    Module1::cncld = false;
    // A stopped run leaves this flag true, and it must not carry over into the next test.
    Module1::ThreadCancelled = false;
    m_sheets = 0;
    exportcommon::setProgressSheetShower([this] { ++m_sheets; });
}

void TestComputersExport::cleanup()
{
    // Puts the time slice at 10 ms again, whatever a test may have set.
    kit::setTimeSliceMs(10);
    // The function installed by init holds a pointer to this object, so it is taken away after
    // each test.
    exportcommon::setProgressSheetShower({});
}

void TestComputersExport::ends_data()
{
    QTest::addColumn<QString>("computersFile");
    QTest::addColumn<QString>("groupsFile");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<ComputersExportEnd>("end");
    // -1 means that labs.txt must not exist.
    QTest::addColumn<int>("computerLines");
    QTest::addColumn<bool>("groupsWritten");
    // The folder the alert must name, relative to the test's folder; empty when no alert may be
    // pending.
    QTest::addColumn<QString>("alertIn");
    QTest::addColumn<bool>("report");

    // A cancelled dialog leaves a target without a path. The run ends without file, alert or
    // report.
    QTest::newRow("save dialog cancelled") << ""
                                           << "" << true << ComputersExportEnd::NoTarget << -1 << false << "" << false;
    QTest::newRow("groups off") << "labs.txt"
                                << "" << false << ComputersExportEnd::Finished << 4 << false << "" << false;
    QTest::newRow("groups on") << "labs.txt"
                               << "" << true << ComputersExportEnd::Finished << 4 << true << "" << false;
    // The folder is never created, so the file cannot be opened; the run ends there and writes no
    // groups file either.
    QTest::newRow("computers file cannot be created")
        << "missing/labs.txt"
        << "" << true << ComputersExportEnd::ComputersFileFailed << -1 << false << "missing" << false;
    // The computers file is finished before the groups file is tried, so its 4 lines stay although
    // the run fails. This is the one case here that asks for a report.
    QTest::newRow("groups file cannot be created")
        << "labs.txt"
        << "missing/groups.txt" << true << ComputersExportEnd::GroupsFileFailed << 4 << false << "missing" << true;
}

void TestComputersExport::ends()
{
    QFETCH(QString, computersFile);
    QFETCH(QString, groupsFile);
    QFETCH(bool, groups);
    QFETCH(int, computerLines);
    QFETCH(bool, groupsWritten);
    QFETCH(QString, alertIn);
    QFETCH(bool, report);
    Module1::fim = computersFile.isEmpty() ? kit::FolderItem() : kit::FolderItem(path(computersFile));
    Module1::fimg = groupsFile.isEmpty() ? kit::FolderItem() : kit::FolderItem(path(groupsFile));
    Module1::DORURExportGroups = groups;

    // QTEST compares with the column of that name, which is why end is not fetched above.
    QTEST(Module1::RunComputersExport(), "end");
    // The progress sheet must be told to close at every end, failures included, or it would stay
    // open.
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::progress.doAReport, report);
    // A missing target or a failed file is not a cancellation; the flag is left to Stop.
    QVERIFY(!Module1::ThreadCancelled);
    if (computerLines < 0)
        QVERIFY(!QFile::exists(path("labs.txt")));
    else
        QCOMPARE(lines(readFile(path("labs.txt"))).size(), computerLines);
    QCOMPARE(QFile::exists(path("labs-groups.txt")), groupsWritten);
    if (alertIn.isEmpty()) {
        QVERIFY(!Module1::alert.pending);
    } else {
        QCOMPARE(Module1::alert.message, "Unable to create the file.");
        // Only the beginning is compared, up to the folder that could not be written to.
        QVERIFY(Module1::alert.explanation.startsWith(
            "Perhaps the permissions don't allow this file to be written in " + path(alertIn)));
        QCOMPARE(Module1::alert.icon, 0);
    }
}

void TestComputersExport::groupsFileName_data()
{
    QTest::addColumn<QString>("computersFile");
    QTest::addColumn<QString>("presetGroups");
    QTest::addColumn<QString>("groupsFile");
    QTest::newRow("name with extension") << "pupils.txt"
                                         << ""
                                         << "pupils-groups.txt";
    // The extension txt is added whether or not the computers file has one.
    QTest::newRow("name without extension") << "pupils"
                                            << ""
                                            << "pupils-groups.txt";
    // The name is cut at its last dot, so a.b.txt gives a.b and then a.b-groups.txt.
    QTest::newRow("two dots") << "a.b.txt"
                              << ""
                              << "a.b-groups.txt";
    // A target already in fimg is used as it is and no name is derived.
    QTest::newRow("set by the starter") << "pupils.txt"
                                        << "mine.txt"
                                        << "mine.txt";
}

void TestComputersExport::groupsFileName()
{
    QFETCH(QString, computersFile);
    QFETCH(QString, presetGroups);
    QFETCH(QString, groupsFile);
    Module1::fim = kit::FolderItem(path(computersFile));
    Module1::fimg = presetGroups.isEmpty() ? kit::FolderItem() : kit::FolderItem(path(presetGroups));
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Finished);
    // The derived target is left in fimg, where a caller can read it after the run.
    QCOMPARE(Module1::fimg.path(), path(groupsFile));
    QVERIFY(readFile(path(groupsFile)).startsWith("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:ComputerGroups 3 "));
}

// Stop over an earlier complete export with its groups file: both stay byte for byte, and the alert says that
// nothing was written.
void TestComputersExport::stopKeepsTheEarlierFiles()
{
    // Thirty rows give the bar three steps, enough to stop in the middle of the computers.
    exporttest::freshTable(30);
    for (int row = 1; row <= 30; ++row)
        setComputer(row, QStringLiteral("lab-%1").arg(row), QString(), "Room");
    Module1::fim = kit::FolderItem(path("labs.txt"));
    Module1::DORURExportGroups = true;
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Finished);
    const QByteArray computers = readFile(path("labs.txt"));
    const QByteArray groups = readFile(path("labs-groups.txt"));
    QCOMPARE(lines(computers).size(), 31);
    // Names and group change before the second run, so that any newly written line would make the
    // comparison with the earlier files fail.
    for (int row = 1; row <= 30; ++row)
        setComputer(row, QStringLiteral("new-%1").arg(row), QString(), "Hall");
    // The first run left the bar at its end; it is cleared so that the second tenth is really
    // reached by this run.
    Module1::progress = {};
    // The bar reaches its second tenth at row 20: Stop is pressed before row 21 begins.
    const auto stopper = exporttest::stopAtTenth(2);
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Cancelled);
    QCOMPARE(readFile(path("labs.txt")), computers);
    QCOMPARE(readFile(path("labs-groups.txt")), groups);
    QVERIFY(Module1::ThreadCancelled);
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::alert.message, QStringLiteral("The export was stopped."));
    // The run was stopped while still on the computers, yet the groups file is named too, as it
    // was also due to be replaced.
    QCOMPARE(Module1::alert.explanation, "Nothing was written. “" + path("labs.txt") + "” is as it was before. “" +
                                             path("labs-groups.txt") + "” is as it was before.");
}

void TestComputersExport::unheldCharacterWritesNoFile_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("file");  // the file not written
    QTest::addColumn<QString>("whose"); // the record and attribute the alert names
    QTest::newRow("FF in a computer's name") << 2 << "lab\f02"
                                             << ""
                                             << "Room 5B"
                                             << "computers"
                                             << "The computer of row 2 holds the control character 0x0C in its "
                                                "attribute RecordName";
    QTest::newRow("VT in a comment") << 3 << "lab-03"
                                     << "desk\vby the door"
                                     << "Room 5A"
                                     << "computers"
                                     << "The computer of row 3 holds the control character 0x0B in its attribute "
                                        "Comment";
    // The group is known by its name in the alert, not by a row, since several computers may share
    // it.
    QTest::newRow("VT in a group's name") << 1 << "lab-01"
                                          << ""
                                          << "Room\v5A"
                                          << "computer groups"
                                          << "The computer group “Room\v5A” holds the control character 0x0B in "
                                             "its attribute RecordName";
}

// A value holding a control character that no directory record can hold: the import tool would refuse the whole
// file, so the file is not written, the earlier one stays, and the alert names the computer or group and the
// attribute.
void TestComputersExport::unheldCharacterWritesNoFile()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(QString, group);
    QFETCH(QString, file);
    QFETCH(QString, whose);
    // A first run with good values leaves the earlier files that the refused one must not touch.
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Finished);
    const QByteArray computers = readFile(path("labs.txt"));
    const QByteArray groups = readFile(path("labs-groups.txt"));
    setComputer(row, name, QString(), group, QString(), comment);
    // Cleared so that the texts checked below come from the second run.
    Module1::alert = {};
    const ComputersExportEnd end = Module1::RunComputersExport();
    const bool groupsFile = file == "computer groups";
    // The end tells which of the two files was refused: a bad group name is met when the groups
    // file is made, a bad computer value already with the computers.
    QCOMPARE(end, groupsFile ? ComputersExportEnd::GroupsFileFailed : ComputersExportEnd::ComputersFileFailed);
    QCOMPARE(Module1::alert.message, QStringLiteral("The %1 file was not written.").arg(file));
    const QString target = path(groupsFile ? "labs-groups.txt" : "labs.txt");
    QCOMPARE(Module1::alert.explanation, whose +
                                             ", which a directory record cannot hold: the directory's import "
                                             "tool would refuse the whole file. Remove the character from that "
                                             "value and export again. Nothing was written. “" +
                                             target + "” is as it was before.");
    QCOMPARE(readFile(path("labs-groups.txt")), groups);
    if (!groupsFile)
        QCOMPARE(readFile(path("labs.txt")), computers);
}

void TestComputersExport::nameTwiceWritesNoFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("named"); // the rows and names the alert gives
    // All three rows go into one message, each with its own spelling, rather than into one message
    // per pair.
    QTest::newRow("PC1, PC1, pc1") << QStringList{"PC1", "PC1", "pc1"}
                                   << "The computers of rows 1, 2 and 3 would be written with one record name (“PC1”, "
                                      "“PC1”, “pc1”)";
    // Rows 1 and 3 have names of their own and are not mentioned.
    QTest::newRow("two of four differ by case") << QStringList{"lab-01", "LAB-02", "lab-03", "lab-02"}
                                                << "rows 2 and 4 would be written with one record name (“LAB-02”, "
                                                   "“lab-02”)";
    QTest::newRow("case outside ASCII") << QStringList{QStringLiteral("\u00C4rzte"), "b", QStringLiteral("\u00E4RZTE")}
                                        << QStringLiteral("rows 1 and 3 would be written with one record name "
                                                          "(“\u00C4rzte”, “\u00E4RZTE”)");
    // The marker is turned into a colon before names are compared: a<colon>b becomes a:b, which
    // differs from A:B only by case. The alert shows the name as it would be written.
    QTest::newRow("the import's colon marker") << QStringList{"a<colon>b", "c", "A:B"}
                                               << "rows 1 and 3 would be written with one record name (“a:b”, "
                                                  "“A:B”)";
}

// The directory keeps one computer of a record name (compared without regard to case), the last of the file, and
// says nothing: a file that names two computers alike is not written, the earlier files stay, and the alert names
// every row of that name.
void TestComputersExport::nameTwiceWritesNoFile()
{
    QFETCH(QStringList, names);
    QFETCH(QString, named);
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Finished);
    const QByteArray computers = readFile(path("labs.txt"));
    const QByteArray groups = readFile(path("labs-groups.txt"));
    exporttest::freshTable(int(names.size()));
    // The addresses differ from row to row, so the names alone can be the reason for the refusal.
    for (qsizetype i = 0; i < names.size(); ++i)
        setComputer(int(i + 1), names[i], QStringLiteral("00:11:22:33:44:%1").arg(i), "Room 5A");
    Module1::fim = kit::FolderItem(path("labs.txt"));
    Module1::DORURExportGroups = true;
    Module1::alert = {};
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::ComputersFileFailed);
    QCOMPARE(Module1::alert.message, QStringLiteral("The computers file was not written."));
    // The expected text may begin in the middle of the sentence, so it is searched for; on failure
    // the whole explanation is printed.
    QVERIFY2(Module1::alert.explanation.contains(named), qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.endsWith("Nothing was written. “" + path("labs.txt") + "” is as it was before. “" +
                                                path("labs-groups.txt") + "” is as it was before."));
    QCOMPARE(Module1::alert.icon, 0);
    QCOMPARE(readFile(path("labs.txt")), computers);
    QCOMPARE(readFile(path("labs-groups.txt")), groups);
}

void TestComputersExport::unnamedComputerWritesNoFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("named"); // how the alert begins
    // The rows the table must mark, counted from 1.
    QTest::addColumn<QList<int>>("marked");
    QTest::newRow("one in the middle") << QStringList{"lab1", "", "lab3"}
                                       << "The computer of row 2 has no computer name" << QList<int>{2};
    QTest::newRow("the first and the last")
        << QStringList{"", "lab2", ""} << "The computers of rows 1 and 3 have no computer name" << QList<int>{1, 3};
    // Twenty-five empty strings, so every row lacks a name.
    QStringList many(25);
    QList<int> all;
    for (int row = 1; row <= 25; ++row)
        all.append(row);
    // The alert lists the first 20 rows and counts the other 5, which keeps it readable; the marks
    // in the table are not shortened and cover all 25.
    QTest::newRow("25 without a name")
        << many
        << "The computers of rows 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and 5 "
           "more have no computer name"
        << all;
}

// A row without a computer name would be a record the directory refuses, and a group would list an empty member
// ("lab1,,lab3"): neither file is written, the earlier ones stay, the alert names the rows and the table marks them.
void TestComputersExport::unnamedComputerWritesNoFile()
{
    QFETCH(QStringList, names);
    QFETCH(QString, named);
    QFETCH(QList<int>, marked);
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Finished);
    const QByteArray computers = readFile(path("labs.txt"));
    const QByteArray groups = readFile(path("labs-groups.txt"));
    exporttest::freshTable(int(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        setComputer(int(i + 1), names[i], QStringLiteral("00:11:22:33:44:%1").arg(i), "Lab");
    Module1::fim = kit::FolderItem(path("labs.txt"));
    Module1::DORURExportGroups = true;
    Module1::alert = {};
    // Takes the place of the main window's options and collects the rows marked during the run.
    dupcheck::OptionValues window;
    dupcheck::installWindowOptions(dupcheck::optionsOf(window));
    const ComputersExportEnd end = Module1::RunComputersExport();
    // Removed before the first check: a failing QCOMPARE returns at once, and the options would
    // then still refer to the local variable above.
    dupcheck::installWindowOptions({});
    QCOMPARE(end, ComputersExportEnd::ComputersFileFailed);
    QCOMPARE(Module1::alert.message, QStringLiteral("The computers file was not written."));
    // The rows must open the sentence, directly followed by the colon and the reason.
    QVERIFY2(Module1::alert.explanation.startsWith(named + ": "), qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.endsWith("Nothing was written. “" + path("labs.txt") +
                                                "” is as it was before. “" + path("labs-groups.txt") +
                                                "” is as it was before."));
    QCOMPARE(Module1::alert.icon, 0);
    QCOMPARE(window.markedRows, marked);
    QCOMPARE(readFile(path("labs.txt")), computers);
    QCOMPARE(readFile(path("labs-groups.txt")), groups);
}

void TestComputersExport::modesOfTheFiles_data()
{
    QTest::addColumn<int>("before"); // the mode of the earlier files; -1: there are none
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("after");
    // A new file gets 0666 without the bits of the mask: 0666 without 022 is 0644.
    QTest::newRow("new, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new, umask 002") << -1 << 002 << 0664;
    QTest::newRow("new, umask 077") << -1 << 077 << 0600;
    // The mask would allow a new file no more than 0600, so 0664 can only have been taken over
    // from the earlier file.
    QTest::newRow("replaced 664, shared with the group") << 0664 << 077 << 0664;
    QTest::newRow("replaced 640") << 0640 << 022 << 0640;
    // The other direction: the mask would give a new file 0664, but a file closed to others must
    // not be opened up by replacing it.
    QTest::newRow("replaced 600") << 0600 << 002 << 0600;
}

// The computers list holds no secret: a new file gets the umask's mode, and a replaced one keeps the mode it had
// (as its owner and group), so that the colleagues it is shared with can go on reading it.
void TestComputersExport::modesOfTheFiles()
{
    QFETCH(int, before);
    QFETCH(int, mask);
    QFETCH(int, after);
    const QStringList files{path("labs.txt"), path("labs-groups.txt")};
    if (before >= 0) {
        for (const QString& f : files) {
            QFile earlier(f);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
            earlier.close();
            // The mode is set by chmod, which the umask does not affect, so the earlier file has
            // exactly the bits of the row.
            QCOMPARE(::chmod(QFile::encodeName(f).constData(), mode_t(before)), 0);
        }
    }
    // The umask belongs to the whole process. It is put back straight after the run, before any
    // check can leave the function and pass it on to later tests.
    const mode_t old = ::umask(mode_t(mask));
    const ComputersExportEnd end = Module1::RunComputersExport();
    ::umask(old);
    QCOMPARE(end, ComputersExportEnd::Finished);
    for (const QString& f : files) {
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(f).constData(), &st), 0);
        // st_mode also holds the type of the file; the mask keeps the permission bits and the
        // three special ones.
        QCOMPARE(int(st.st_mode & 07777), after);
        // The common beginning of both headers, which also proves that the earlier content was
        // replaced.
        QVERIFY(readFile(f).startsWith("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Computer"));
    }
}

void TestComputersExport::progressCountsTenthsOfRows()
{
    exporttest::freshTable(25);
    for (int row = 1; row <= 25; ++row)
        UsersModule::ComputerName[row] = QStringLiteral("pc-%1").arg(row);
    Module1::fim = kit::FolderItem(path("labs.txt"));
    QCOMPARE(Module1::RunComputersExport(), ComputersExportEnd::Finished);
    // The bar counts full tenths: 25 rows give 25 / 10 = 2, reached at row 20, and the last five
    // rows do not move it.
    QCOMPARE(Module1::progress.max, 2);
    QCOMPARE(Module1::progress.val, 2);
    QCOMPARE(Module1::progress.message, "Exporting 25 computers for Mac OS X");
}

void TestComputersExport::proposedName_data()
{
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("proposed");
    // Without an imported file the part before the dot is empty, and the extension is proposed
    // alone.
    QTest::newRow("nothing imported yet") << ""
                                          << ".txt";
    QTest::newRow("one extension") << "labs.csv"
                                   << "labs.txt";
    // Here the name is cut at the first dot, unlike the name of the groups file, which is cut at
    // the last.
    QTest::newRow("up to the first dot") << "labs.2024.csv"
                                         << "labs.txt";
    QTest::newRow("no extension") << "labs"
                                  << "labs.txt";
}

void TestComputersExport::proposedName()
{
    QFETCH(QString, imported);
    Module1::ImportedFileName = imported;
    QString proposed;
    Module1::ExportComputerLists({[&](const QString& name) {
        proposed = name;
        // An empty answer means that the dialog was cancelled; the proposal has been caught by
        // then.
        return QString();
    }});
    QTEST(proposed, "proposed");
    ThreadMOSXSC* worker = Module1::lastComputersExportThread();
    // Even a cancelled dialog starts a worker. It must have ended before the test returns, because
    // the next init replaces the table and the folder it works with.
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 10000);
}

void TestComputersExport::exportWithAChosenFile()
{
    Module1::ImportedFileName = "labs.csv";
    QStringList proposed;
    Module1::ExportComputerLists({[&](const QString& name) {
        proposed << name;
        return path("chosen.txt");
    }});
    // The list also shows that the dialog was asked once, not just what it proposed.
    QCOMPARE(proposed, QStringList{"labs.txt"});
    QCOMPARE(m_sheets, 1);
    // The table holds the escaped addresses before the worker has begun.
    QCOMPARE(UsersModule::EthernetAddress[1], R"(00\:11\:22\:33\:44\:55)");
    ThreadMOSXSC* worker = Module1::lastComputersExportThread();
    // The worker has not finished when ExportComputerLists returns, so what is checked above was
    // done by the call itself.
    QVERIFY(worker && worker->running());
    // Waits at most ten seconds and handles events meanwhile; the result and the files are read
    // only after the worker has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 10000);
    QCOMPARE(worker->result(), ComputersExportEnd::Finished);
    QCOMPARE(lines(readFile(path("chosen.txt"))).size(), 4);
    // The header and one line each for Room 5A and Room 5B; the name of the file follows the
    // chosen one.
    QCOMPARE(lines(readFile(path("chosen-groups.txt"))).size(), 3);
}

void TestComputersExport::exportWithTheDialogCancelled()
{
    Module1::ExportComputerLists({[](const QString&) { return QString(); }});
    // The progress sheet is not shown when there is nothing to write to.
    QCOMPARE(m_sheets, 0);
    // The target set by init is replaced by the empty answer, so an earlier choice cannot be
    // overwritten by mistake.
    QVERIFY(!Module1::fim.isValid());
    ThreadMOSXSC* worker = Module1::lastComputersExportThread();
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), 10000);
    // The worker runs all the same and ends by itself, closing the progress and raising no alert.
    QCOMPARE(worker->result(), ComputersExportEnd::NoTarget);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::alert.pending);
    // The addresses are escaped in the table even though no file was chosen.
    QCOMPARE(UsersModule::EthernetAddress[3], R"(00\:11\:22\:33\:44\:57)");
}

QTEST_GUILESS_MAIN(TestComputersExport)
#include "tst_computersexport.moc"
