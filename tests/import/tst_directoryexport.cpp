/*
 * Runs the export of a directory's users as a whole: exportDirectoryUsers() starts the dsexport
 * found in the tool folder and reports a file path or the reason for a failure. init() points the
 * temporary folder, the tool folder and the directory's data at places for the test, and the
 * failure tests then put a small shell script in place of the tool. After a run that failed or was
 * discarded, the tests check that the temporary folder holds nothing.
 */
#include "TestData.h"
#include "import/DirectoryExport.h"
#include "kit/Places.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BinDir = QStringLiteral(KAV_BIN_DIR);

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDirectoryExport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each table row. The new QTemporaryDir replaces the
    // last one, which is deleted with its content. The support and data folders are only named
    // here, not made, so a test that needs one to exist has to make it. The environment variable
    // reaches the tools because child processes inherit it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        kit::places::clearOverrides();
        kit::places::setOverride(kit::places::Place::TemporaryFolder, m_dir->filePath("support/Kavrelund"));
        kit::places::setOverride(kit::places::Place::ToolFolder, BinDir);
        qputenv("KAVRELUND_DIRECTORY_DATA", m_dir->filePath("data").toLocal8Bit());
    }
    // Runs after a failed test too, so the short timeout of hangingTool() cannot reach a later
    // test; the value set here is ten minutes.
    void cleanup()
    {
        kit::places::clearOverrides();
        qunsetenv("KAVRELUND_DIRECTORY_DATA");
        importer::setDirectoryExportTimeoutMs(10 * 60 * 1000);
    }

    // dsexport gets nine arguments, the file name with its blank as one of them.
    void arguments()
    {
        // Six pairs of -e and an attribute are arguments 1 to 12, the file path is 13, then come
        // the node and the record type. The scripts in failures_data() rely on that position.
        QCOMPARE(importer::directoryExportArguments("/tmp/a b/Kavrelund Import"),
                 (QStringList{"-e", "dsAttrTypeStandard:AuthenticationAuthority", "-e",
                              "dsAttrTypeStandard:AltSecurityIdentities", "-e", "dsAttrTypeStandard:Expire", "-e",
                              "dsAttrTypeStandard:Password", "-e", "dsAttrTypeStandard:Change", "-e",
                              "dsAttrTypeStandard:GeneratedUID", "/tmp/a b/Kavrelund Import", "/LDAPv3/127.0.0.1",
                              "dsRecTypeStandard:Users"}));
    }

    // The node's users come back in a file of this run, without the attributes left out; the run's folder goes
    // with the file.
    void exportsTheNodesUsers()
    {
        fillNode();
        const importer::DirectoryExport run = importer::exportDirectoryUsers();
        QVERIFY2(run.ok, qPrintable(run.message + " " + run.explanation));
        QCOMPARE(QFileInfo(run.path).fileName(), QStringLiteral("Kavrelund Import"));
        // The slash at the end matters: the file has to lie in a subfolder of the temporary
        // folder, not directly in it. The next check wants that subfolder closed to reading by
        // group and others.
        QVERIFY(QFileInfo(run.path).absolutePath().startsWith(kit::places::temporaryFolder() + "/"));
        QCOMPARE(QFileInfo(QFileInfo(run.path).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        const QStringList lines = readAll(run.path).split('\n', Qt::SkipEmptyParts);
        // The header row and two users.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).contains("dsAttrTypeStandard:RecordName"));
        QVERIFY(!lines.at(0).contains("dsAttrTypeStandard:Password"));
        QVERIFY(lines.at(1).startsWith("aberg:"));
        QVERIFY(!lines.join('\n').contains("apple7"));

        importer::discardDirectoryExport(run.path);
        QVERIFY(!QFileInfo::exists(run.path));
        QCOMPARE(QDir(kit::places::temporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // A node without users (of a directory whose data folder is there) is reported as such, not opened as an
    // empty source.
    void emptyNode()
    {
        // The data folder and its settings file have to exist here, or the run would fail as in
        // missingDataFolder() and emptyNode would stay false.
        QVERIFY(QDir().mkpath(m_dir->filePath("data")));
        QFile settings(m_dir->filePath("data/Directory.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Administrator]\nname=admin\npassword=admin\n");
        settings.close();
        const importer::DirectoryExport run = importer::exportDirectoryUsers();
        QVERIFY(!run.ok);
        QVERIFY(run.emptyNode);
        QVERIFY(run.message.contains("holds no users"));
        QVERIFY(leftNothing());
    }

    // A data folder that is none of the directory's is a failure with the tool's reason, never a node without
    // users.
    void missingDataFolder()
    {
        const importer::DirectoryExport run = importer::exportDirectoryUsers();
        QVERIFY(!run.ok);
        QVERIFY(!run.emptyNode);
        QVERIFY2(run.explanation.contains("does not exist"), qPrintable(run.explanation));
        QVERIFY(leftNothing());
    }

    // Every failure is reported with the reason, a stale file of an earlier run is removed and never read, and
    // nothing of the run is left behind.
    void failures_data()
    {
        QTest::addColumn<QString>("script"); // "" for no tool at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("tool missing") << ""
                                      << "could not be started";
        QTest::newRow("tool fails") << "echo 'the node is not reachable' >&2; exit 4"
                                    << "the node is not reachable";
        QTest::newRow("fails silently") << "exit 5"
                                        << "status 5";
        QTest::newRow("success without a file") << "exit 0"
                                                << "wrote no export file";
        // The export path is argument 13, and the braces are needed because the shell reads $13 as
        // $1 followed by a 3. The redirection makes the file without writing to it.
        QTest::newRow("empty file") << ": > \"${13}\"; exit 0"
                                    << "empty export file";
        // The shell kills itself, so the tool ends by a signal and not with an exit code of its
        // own.
        QTest::newRow("killed") << "kill -9 $$"
                                << "status";
    }
    void failures()
    {
        QFETCH(QString, script);
        QFETCH(QString, reason);
        const QString tools = m_dir->filePath("tools");
        QVERIFY(QDir().mkpath(tools));
        if (!script.isEmpty())
            writeTool(tools, script);
        kit::places::setOverride(kit::places::Place::ToolFolder, tools);

        QVERIFY(QDir().mkpath(kit::places::temporaryFolder()));
        // The stale file has the name of a real export and a header with one record, so it would
        // pass as a source if the failed run fell back on it.
        const QString stale = kit::places::temporaryFolder() + "/Kavrelund Import";
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName\nstale\n");
        file.close();

        const importer::DirectoryExport run = importer::exportDirectoryUsers();
        QVERIFY(!run.ok);
        QVERIFY(!run.emptyNode);
        QVERIFY(run.path.isEmpty());
        QVERIFY2(run.explanation.contains(reason), qPrintable(run.explanation));
        QVERIFY(!run.message.isEmpty());
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(leftNothing());
    }

    // A tool that never ends is stopped and reported.
    void hangingTool()
    {
        const QString tools = m_dir->filePath("tools");
        QVERIFY(QDir().mkpath(tools));
        // With exec the sleep takes the place of the shell, so stopping the tool ends the sleep
        // itself and leaves no child running. It lasts 30 seconds against a limit of 300
        // milliseconds.
        writeTool(tools, "exec sleep 30");
        kit::places::setOverride(kit::places::Place::ToolFolder, tools);
        importer::setDirectoryExportTimeoutMs(300);
        const importer::DirectoryExport run = importer::exportDirectoryUsers();
        QVERIFY(!run.ok);
        QVERIFY2(run.explanation.contains("did not finish"), qPrintable(run.explanation));
        QVERIFY(leftNothing());
    }

private:
    void fillNode()
    {
        QProcess dsimport;
        dsimport.start(BinDir + "/dsimport", {QStringLiteral(KAV_TEST_DATA_DIR "/import/ds-node-users.txt"),
                                              "/LDAPv3/127.0.0.1", "O", "--username", "admin"});
        QVERIFY(dsimport.waitForStarted());
        // The tool gets its input line after it has started, and closing the channel then tells it
        // that no more will come.
        dsimport.write("admin\n");
        dsimport.closeWriteChannel();
        QVERIFY(dsimport.waitForFinished(kTestWaitMs));
        QVERIFY2(dsimport.exitCode() == 0, dsimport.readAllStandardError().constData());
    }

    static void writeTool(const QString& folder, const QString& script)
    {
        QFile tool(folder + "/dsexport");
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        tool.close();
        // Without the execute permission the script could not be started, and each failure would
        // look like a missing tool.
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The temporary folder holds nothing of the run.
    static bool leftNothing()
    {
        // Hidden entries and folders count as well. A temporary folder that was never made gives
        // an empty list and passes too.
        return QDir(kit::places::temporaryFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .isEmpty();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestDirectoryExport)
#include "tst_directoryexport.moc"
