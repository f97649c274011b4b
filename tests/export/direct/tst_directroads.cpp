// "Send to Server…" for users and for computers into a node of the program's own directory tools, read back with
// dsexport: the records arrive, a wrong password and a refused file are reported as failures and leave the node as
// it was, Stop while writing and a preparation that stops send nothing, and no temporary file is left.
#include "export/direct/SendRoads.h"

#include "DirectTestSupport.h"
#include "TestData.h"
#include "export/direct/ComputersFile.h"
#include "export/common/ExportPreparation.h"
#include "export/common/ExportProgress.h"
#include "export/direct/ServerDirect.h"
#include "export/common/ExportFormat.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace directtest;
using exportdirect::SendEnd;

namespace {

const QString Fixtures = QStringLiteral(KAV_TEST_DATA_DIR "/export/direct/");
const QString Node = QStringLiteral("/LDAPv3/127.0.0.1");

} // namespace

class TestDirectRoads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void computersReachTheNode();
    void usersReachTheNode();
    void computersOfOneNameAreNotSent();
    void computerWithoutANameIsNotSent();
    void groupsOfOneNameReachTheNodeWhole();
    void importedValuesReachTheNodeAsWritten();
    void wrongPasswordLeavesTheNode();
    void refusedFileLeavesTheNode();
    void stopWhileWritingSendsNothing();
    void preparationThatStopsSendsNothing_data();
    void preparationThatStopsSendsNothing();

private:
    exportdirect::WindowLink link();
    // The node's records of one type as dsexport writes them; *error says why there are none.
    Records exported(const QString& recordType, QString* error);
    QByteArray nodeStore() const { return readFile(m_dir->filePath("data") + Node + ".dsnode"); }
    void compareWithFile(const Records& read, const QString& goldenFile);

    std::unique_ptr<QTemporaryDir> m_dir;
    exportdirect::serverdialog::Fields m_answer;
    int m_dialogs = 0;
    QStringList m_logsShown;
    std::function<void()> m_onSheet;
    QStringList m_steps;
};

void TestDirectRoads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("HOME", m_dir->filePath("home").toUtf8());
    qputenv("KAVRELUND_DIRECTORY_DATA", m_dir->filePath("data").toUtf8());
    kit::places::setOverride(kit::places::Place::ToolFolder, QStringLiteral(KAV_BIN_DIR));
    kit::places::setOverride(kit::places::Place::TemporaryFolder, m_dir->filePath("support/Kavrelund"));
    exporttest::freshTable(0);
    ServerDirect::init();
    // The stand-in directory's administrator, as it makes itself on first use.
    m_answer = {Node, "admin", "admin", 0};
    m_dialogs = 0;
    m_logsShown.clear();
    m_onSheet = {};
    m_steps.clear();
    // The sheet, and the preparation's steps as a run that finds nothing to stop for leaves them: the names are
    // in the table already.
    exportcommon::setProgressSheetShower([this] {
        Module1::cncld = false;
        if (m_onSheet)
            m_onSheet();
    });
    auto step = [this](const QString& name, bool answer) {
        return [this, name, answer] {
            m_steps << name;
            return answer;
        };
    };
    exportcommon::preparationSteps() = {step("names", true), step("short names", true), step("names check", false),
                                        step("short names check", false), step("server check", false)};
}

void TestDirectRoads::cleanup()
{
    const QString folder = kit::places::temporaryFolder();
    if (QFileInfo(folder).isDir())
        QCOMPARE(entries(folder), QStringList());
    kit::places::clearOverrides();
    exportcommon::setProgressSheetShower({});
    exportcommon::resetPreparationSteps();
}

exportdirect::WindowLink TestDirectRoads::link()
{
    exportdirect::WindowLink l;
    l.showServerDialog = [this] {
        ++m_dialogs;
        exportdirect::serverdialog::OKButton_Action(m_answer);
    };
    l.showImportLog = [this](const QString& text) { m_logsShown << text; };
    return l;
}

Records TestDirectRoads::exported(const QString& recordType, QString* error)
{
    const QString out = m_dir->filePath("export.txt");
    QFile::remove(out);
    QProcess p;
    p.start(QStringLiteral(KAV_BIN_DIR "/dsexport"), {out, Node, recordType});
    if (!p.waitForFinished(kTestWaitMs) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return recordsOf(readFile(out), error);
}

void TestDirectRoads::compareWithFile(const Records& read, const QString& goldenFile)
{
    QString error;
    const Records written = recordsOf(readFile(Fixtures + goldenFile), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read.keys(), written.keys());
    for (auto it = written.begin(); it != written.end(); ++it) {
        for (auto a = it->begin(); a != it->end(); ++a)
            QCOMPARE(read.value(it.key()).value(a.key()), a.value());
    }
}

void TestDirectRoads::computersReachTheNode()
{
    fiveComputers();
    UsersModule::MOSXGroups = QStringList{"All Labs"};
    const exportdirect::SendResult result = Module1::ExportComputerListsDirect(link());
    QCOMPARE(result.end, SendEnd::Sent);
    QCOMPARE(result.runs.size(), 2);
    QCOMPARE(m_dialogs, 1);
    QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
    QCOMPARE(UsersModule::EthernetAddress[1], R"(00\:11\:22\:33\:44\:55)");

    QString error;
    const Records computers = exported("dsRecTypeStandard:Computers", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    compareWithFile(computers, "five-computers.txt");
    // Tag text in a comment of the list is text, as the list has it.
    QCOMPARE(computers.value("lab:03").value("Comment"), QStringList{"<igroup> desk"});
    QCOMPARE(computers.value("lab,04").value("Comment"), QStringList{"line1\nline2"});
    const Records groups = exported("dsRecTypeStandard:ComputerGroups", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(groups.keys(), (QStringList{"All Labs", "Library", "Room 5A"}));
    QCOMPARE(groups.value("All Labs").value("GroupMembership"),
             (QStringList{"lab-01", "lab-02", "lab:03", "lab,04", "lab-05"}));
    QCOMPARE(groups.value("Room 5A").value("GroupMembership"), (QStringList{"lab-01", "lab-02", "lab-05"}));
    // The log of the last run is the one shown.
    QCOMPARE(m_logsShown, QStringList{result.importLog.text});
    QVERIFY(result.importLog.text.contains("Finished with exit status 0"));
}

void TestDirectRoads::usersReachTheNode()
{
    exporttest::freshTable(3);
    exporttest::setAccount(1, "Ann Smith", "asmith", {"Class 5A"});
    exporttest::setAccount(2, "Bob Jones", "bjones", {"Class 5B"});
    exporttest::setAccount(3, "Cy Young", "cyoung", {"Class 5A"});
    for (int row = 1; row <= 3; ++row)
        UsersModule::ipassword[row] = QStringLiteral("pw%1").arg(row);
    Module1::UIDStart = 1025;
    Module1::GID = 20;
    Module1::GIDStart = 1000;
    Module1::DORURExportGroups = true;
    const exportdirect::SendResult result = Module1::ExportDORURDirect(link());
    QCOMPARE(result.end, SendEnd::Sent);
    QCOMPARE(m_steps, (QStringList{"names", "short names", "names check", "short names check", "server check"}));
    QCOMPARE(result.runs.size(), 2);

    QString error;
    const Records users = exported("dsRecTypeStandard:Users", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(users.keys(), (QStringList{"asmith", "bjones", "cyoung"}));
    QCOMPARE(users.value("bjones").value("RealName"), QStringList{"Bob Jones"});
    QCOMPARE(users.value("asmith").value("UniqueID"), QStringList{"1025"});
    const Records groups = exported("dsRecTypeStandard:Groups", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(groups.value("class5a").value("GroupMembership"), (QStringList{"asmith", "cyoung"}));
    QCOMPARE(m_logsShown.size(), 1);
}

// Three computers of one record name as the directory compares names: the node would keep one of them and lose the
// others' addresses, so nothing is written or sent, and the alert names the rows.
void TestDirectRoads::computersOfOneNameAreNotSent()
{
    exporttest::freshTable(3);
    setComputer(1, "PC1", "00:11:22:33:44:01", "Lab");
    setComputer(2, "PC1", "00:11:22:33:44:02", "Lab");
    setComputer(3, "pc1", "00:11:22:33:44:03", "Lab");
    Module1::DORURExportGroups = true;
    const exportdirect::SendResult result = Module1::ExportComputerListsDirect(link());
    QCOMPARE(result.end, SendEnd::WriterFailed);
    QCOMPARE(m_dialogs, 0);
    QVERIFY(result.runs.isEmpty());
    QVERIFY(nodeStore().isEmpty());
    QCOMPARE(Module1::alert.message, QStringLiteral("The computers file was not written."));
    QVERIFY2(Module1::alert.explanation.startsWith("The computers of rows 1, 2 and 3 would be written with one record "
                                                   "name (“PC1”, “PC1”, “pc1”)"),
             qPrintable(Module1::alert.explanation));

    // Named apart, all three reach the node, each with its address.
    UsersModule::ComputerName[2] = "PC2";
    UsersModule::ComputerName[3] = "pc3";
    QCOMPARE(Module1::ExportComputerListsDirect(link()).end, SendEnd::Sent);
    QString error;
    const Records computers = exported("dsRecTypeStandard:Computers", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(computers.keys(), (QStringList{"PC1", "PC2", "pc3"}));
    QCOMPARE(computers.value("pc3").value("ENetAddress"), QStringList{"00:11:22:33:44:03"});
    const Records groups = exported("dsRecTypeStandard:ComputerGroups", &error);
    QCOMPARE(groups.value("Lab").value("GroupMembership"), (QStringList{"PC1", "PC2", "pc3"}));
}

// A row without a computer name: the tool would refuse its record and add the others, and the group would list an
// empty member. Nothing is written or sent, and the alert names the row; named, all three reach the node.
void TestDirectRoads::computerWithoutANameIsNotSent()
{
    exporttest::freshTable(3);
    setComputer(1, "lab1", "00:11:22:33:44:01", "Lab");
    setComputer(2, "", "00:11:22:33:44:02", "Lab");
    setComputer(3, "lab3", "00:11:22:33:44:03", "Lab");
    Module1::DORURExportGroups = true;
    const exportdirect::SendResult result = Module1::ExportComputerListsDirect(link());
    QCOMPARE(result.end, SendEnd::WriterFailed);
    QCOMPARE(m_dialogs, 0);
    QVERIFY(result.runs.isEmpty());
    QVERIFY(nodeStore().isEmpty());
    QCOMPARE(Module1::alert.message, QStringLiteral("The computers file was not written."));
    QVERIFY2(Module1::alert.explanation.startsWith("The computer of row 2 has no computer name"),
             qPrintable(Module1::alert.explanation));

    UsersModule::ComputerName[2] = "lab2";
    QCOMPARE(Module1::ExportComputerListsDirect(link()).end, SendEnd::Sent);
    QString error;
    QCOMPARE(exported("dsRecTypeStandard:Computers", &error).keys(), (QStringList{"lab1", "lab2", "lab3"}));
    QCOMPARE(exported("dsRecTypeStandard:ComputerGroups", &error).value("Lab").value("GroupMembership"),
             (QStringList{"lab1", "lab2", "lab3"}));
}

// Groups whose names differ only by case are one record in the node: an explicit group of the set-up and the
// imported group of its name, and two explicit groups. The node keeps every member of each.
void TestDirectRoads::groupsOfOneNameReachTheNodeWhole()
{
    exporttest::freshTable(3);
    setComputer(1, "pc-1", "", "lab");
    setComputer(2, "pc-2", "", "Room 5A");
    setComputer(3, "pc-3", "", "LAB");
    UsersModule::MOSXGroups = QStringList{"Lab", "Carts", "CARTS"};
    Module1::DORURExportGroups = true;
    QCOMPARE(Module1::ExportComputerListsDirect(link()).end, SendEnd::Sent);
    QString error;
    QCOMPARE(exported("dsRecTypeStandard:Computers", &error).size(), 3);
    const Records groups = exported("dsRecTypeStandard:ComputerGroups", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(groups.keys(), (QStringList{"Carts", "Lab", "Room 5A"}));
    QCOMPARE(groups.value("Lab").value("GroupMembership"), (QStringList{"pc-1", "pc-2", "pc-3"}));
    QCOMPARE(groups.value("Carts").value("GroupMembership"), (QStringList{"pc-1", "pc-2", "pc-3"}));
    QCOMPARE(groups.value("Room 5A").value("GroupMembership"), QStringList{"pc-2"});
}

// Values from the roster reach the directory as the roster has them: no tag text in them is read, only the import's
// marker of an escaped colon stands for the colon.
void TestDirectRoads::importedValuesReachTheNodeAsWritten()
{
    exporttest::freshTable(3);
    exporttest::setAccount(1, "Ann Smith", "asmith");
    exporttest::setAccount(2, "Cy Young", "cyoung");
    exporttest::setAccount(3, "Dee Ray", "dray");
    const QStringList passwords{"ab<tab>cd", "p<uname>q", "x<colon>y<Colon>"};
    for (int row = 1; row <= 3; ++row) {
        UsersModule::ipassword[row] = passwords[row - 1];
        UsersModule::passwordtype[row] = QStringLiteral("ClearText");
    }
    UsersModule::firstname[1] = "Tab<tab>by";
    UsersModule::lastname[1] = "Col<uname>on";
    UsersModule::firstname[2] = "<l3>";
    UsersModule::lastname[2] = "O<i2><linefeed>";
    Module1::DORURExportGroups = false;
    const exportdirect::SendResult result = Module1::ExportDORURDirect(link());
    QCOMPARE(result.end, SendEnd::Sent);

    QString error;
    const Records users = exported("dsRecTypeStandard:Users", &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(users.keys(), (QStringList{"asmith", "cyoung", "dray"}));
    QCOMPARE(users.value("asmith").value("Password"), QStringList{"ab<tab>cd"});
    QCOMPARE(users.value("cyoung").value("Password"), QStringList{"p<uname>q"});
    QCOMPARE(users.value("dray").value("Password"), QStringList{"x:y:"});
    QCOMPARE(users.value("asmith").value("FirstName"), QStringList{"Tab<tab>by"});
    QCOMPARE(users.value("asmith").value("LastName"), QStringList{"Col<uname>on"});
    QCOMPARE(users.value("cyoung").value("FirstName"), QStringList{"<l3>"});
    QCOMPARE(users.value("cyoung").value("LastName"), QStringList{"O<i2><linefeed>"});
}

void TestDirectRoads::wrongPasswordLeavesTheNode()
{
    fiveComputers();
    QCOMPARE(Module1::ExportComputerListsDirect(link()).end, SendEnd::Sent);
    const QByteArray before = nodeStore();
    QVERIFY(!before.isEmpty());

    UsersModule::ComputerName[1] = "lab-99";
    m_answer.password = "Zx9-not-it";
    const exportdirect::SendResult result = Module1::ExportComputerListsDirect(link());
    QCOMPARE(result.end, SendEnd::ToolFailed);
    QCOMPARE(result.runs.size(), 2);
    QCOMPARE(result.runs[0].exitCode, 2);
    QCOMPARE(Module1::alert.message, "Sending to the server failed.");
    QVERIFY2(Module1::alert.explanation.contains("The computers file was not taken as a whole"),
             qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.contains("authentication failed"));
    QVERIFY(!Module1::alert.explanation.contains("Zx9-not-it"));
    QCOMPARE(nodeStore(), before);
    QVERIFY(m_logsShown.last().contains("authentication failed"));
}

void TestDirectRoads::refusedFileLeavesTheNode()
{
    fiveComputers();
    QCOMPARE(Module1::ExportComputerListsDirect(link()).end, SendEnd::Sent);
    const QByteArray before = nodeStore();

    // A writer that puts a record of too few fields into the file: the tool refuses the whole file.
    exportdirect::SendJob job;
    job.write = [](const QString& mainFile, const QString&) {
        exportcommon::RecordFile out;
        if (!out.open(mainFile, nullptr))
            return exportdirect::WriterEnd::Failed;
        out.writeLine(exportdirect::computersHeader());
        out.writeLine("lab-98:00\\:11:kw");
        return out.commit(nullptr) ? exportdirect::WriterEnd::Finished : exportdirect::WriterEnd::Failed;
    };
    job.mainLabel = "The text file";
    const exportdirect::SendResult result = exportdirect::Send(job, link());
    QCOMPARE(result.end, SendEnd::ToolFailed);
    QCOMPARE(result.runs.size(), 1);
    QCOMPARE(result.runs[0].exitCode, 3);
    QVERIFY2(Module1::alert.explanation.contains("The text file was not taken as a whole: dsimport ended with "
                                                 "status 3."),
             qPrintable(Module1::alert.explanation));
    QVERIFY(Module1::alert.explanation.contains("expected 6 fields"));
    QCOMPARE(nodeStore(), before);
}

void TestDirectRoads::stopWhileWritingSendsNothing()
{
    fiveComputers();
    // Stop is pressed as soon as the sheet is up: the worker stops at its first row.
    m_onSheet = [] { Module1::cncld = true; };
    const exportdirect::SendResult result = Module1::ExportComputerListsDirect(link());
    QCOMPARE(result.end, SendEnd::WriterCancelled);
    QVERIFY(Module1::ThreadCancelled);
    QCOMPARE(m_dialogs, 0);
    QVERIFY(result.runs.isEmpty());
    QVERIFY(nodeStore().isEmpty());
    QCOMPARE(Module1::alert.message, QStringLiteral("Sending to the server was stopped."));
    QCOMPARE(Module1::alert.explanation, QStringLiteral("Nothing was sent."));
}

void TestDirectRoads::preparationThatStopsSendsNothing_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("Stop while the names are made") << 0;
    QTest::newRow("Stop while the short names are made") << 1;
    QTest::newRow("names in conflict") << 2;
    QTest::newRow("short names in conflict") << 3;
    QTest::newRow("the server check stops") << 4;
}

void TestDirectRoads::preparationThatStopsSendsNothing()
{
    QFETCH(int, step);
    exportcommon::PreparationSteps& steps = exportcommon::preparationSteps();
    std::function<bool()>* all[] = {&steps.concatenation, &steps.concatenationShort, &steps.dupCheck,
                                    &steps.dupCheckShort, &steps.dupNetInfo};
    // The formulation answers false to stop, a check answers true.
    *all[step] = [step] { return step >= 2; };
    Module1::progress.clse = false;
    const exportdirect::SendResult result = Module1::ExportDORURDirect(link());
    QCOMPARE(result.end, SendEnd::PreparationStopped);
    QVERIFY(Module1::progress.clse);
    QCOMPARE(m_dialogs, 0);
    QVERIFY(!QFileInfo::exists(kit::places::temporaryFolder()));
}

QTEST_GUILESS_MAIN(TestDirectRoads)
#include "tst_directroads.moc"
