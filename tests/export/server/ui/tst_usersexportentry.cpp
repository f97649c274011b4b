// "Export…" of the users export: the preparation's steps, messages and stops, the save dialog and the start of the
// worker.
#include "export/common/ExportPreparation.h"
#include "export/server/ui/UsersExport.h"

#include "../ExportTestTable.h"
#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "export/common/ExportProgress.h"
#include "export/server/ExportThread.h"
#include "kit/ui/Dialogs.h"
#include "TestData.h"

#include <QTemporaryDir>
#include <QTest>

using namespace exporttest;

class TestUsersExportEntry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every test function, and around every row of a
    // data-driven one, so no row sees the log or folder of the row before.
    void init();
    void cleanup();
    void stepsAndStops_data();
    void stepsAndStops();
    void numbersAreResetBeforeTheirCheck();
    void cancelledDialogStartsAWorkerWithNoTarget();
    void stopDuringTheLastMessageAsksForNoFile();
    void defaultName_data();
    void defaultName();
    void chosenFileIsWritten();

private:
    // Keeps the progress message as it stands when the step is called, which shows that the
    // message was set before the step and not after it.
    void record(const QString& step) { m_log.append(step + " [" + Module1::progress.message + "]"); }
    QStringList m_log;
    // Replaced in init, which deletes the folder of the test before along with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUsersExportEntry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    freshTable(2);
    setAccount(1, "Ann", "ann");
    setAccount(2, "Bob", "bob");
    Module1::ImportedFileName = "pupils.csv";
    m_log.clear();
    auto& s = exportcommon::preparationSteps();
    // The two kinds of step answer in opposite senses: the name builders return true to go on, the
    // duplicate checks return true for a conflict, which stops the export.
    s.concatenation = [this] {
        record("names");
        return true;
    };
    s.concatenationShort = [this] {
        record("short names");
        return true;
    };
    s.dupCheck = [this] {
        record("name check");
        return false;
    };
    s.dupCheckShort = [this] {
        record("short name check");
        return false;
    };
    s.dupNetInfo = [this] {
        record("server check");
        return false;
    };
    // The sheet as it opens: no cancel request, no end signal waiting.
    exportcommon::setProgressSheetShower([] {
        Module1::cncld = false;
        Module1::progress = {};
    });
    kit::dialogs::setUnattended(true);
    kit::dialogs::clearStaged();
    // Tests count the requests and read the first one, so those of an earlier test must be gone.
    kit::dialogs::clearRequests();
}

void TestUsersExportEntry::cleanup()
{
    // A worker may still be running when a test ends; it is waited for before the hooks are taken
    // away and before the next init deletes the folder.
    if (ThreadDORUR* w = Module1::lastUsersExportThread())
        QTRY_VERIFY_WITH_TIMEOUT(!w->running(), kTestWaitMs);
    exportcommon::resetPreparationSteps();
    exportcommon::setProgressSheetShower({});
    // The pump that sets cncld would otherwise cancel the exports of later tests at the same
    // message.
    Module1::setEventPump({});
}

void TestUsersExportEntry::stepsAndStops_data()
{
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<QStringList>("log");
    // The server check is expected under the short name check's message, since no message of its
    // own precedes it.
    const QStringList all{"names [Assembling Names]", "short names [Assembling Short Names]",
                          "name check [Checking for name duplicates internally...]",
                          "short name check [Checking for short name duplicates internally...]",
                          "server check [Checking for short name duplicates internally...]"};
    // A stopped run logs the steps up to and including the one that stops it: mid(0, 1) holds the
    // names step alone.
    QTest::newRow("stop in names") << "names" << all.mid(0, 1);
    QTest::newRow("stop in short names") << "short names" << all.mid(0, 2);
    QTest::newRow("name conflict") << "name check" << all.mid(0, 3);
    QTest::newRow("short name conflict") << "short name check" << all.mid(0, 4);
    // This log equals that of the run without a stop; the two differ only in whether a file is
    // asked for and a worker started.
    QTest::newRow("server conflict") << "server check" << all;
    QTest::newRow("no stop") << "" << all;
}

void TestUsersExportEntry::stepsAndStops()
{
    QFETCH(QString, stopAt);
    QFETCH(QStringList, log);
    auto& s = exportcommon::preparationSteps();
    s.concatenation = [this, stopAt] {
        record("names");
        // A builder stops by returning false, hence != here and == in the checks below. The empty
        // stopAt of the last row matches no step, so all five let the export go on.
        return stopAt != "names";
    };
    s.concatenationShort = [this, stopAt] {
        record("short names");
        return stopAt != "short names";
    };
    s.dupCheck = [this, stopAt] {
        record("name check");
        return stopAt == "name check";
    };
    s.dupCheckShort = [this, stopAt] {
        record("short name check");
        return stopAt == "short name check";
    };
    s.dupNetInfo = [this, stopAt] {
        record("server check");
        return stopAt == "server check";
    };
    // A target left from an earlier export, to show that a stopped run leaves fim alone.
    const kit::FolderItem before(m_dir->filePath("earlier.txt"));
    Module1::fim = before;
    ThreadDORUR* const workerBefore = Module1::lastUsersExportThread();

    Module1::ExportDORUR();

    QCOMPARE(m_log, log);
    QCOMPARE(Module1::progress.max, 0);
    const bool started = stopAt.isEmpty();
    QCOMPARE(Module1::lastUsersExportThread() != workerBefore, started);
    QCOMPARE(kit::dialogs::requests().size(), started ? 1 : 0);
    if (!started)
        QCOMPARE(Module1::fim, before);
    else
        QCOMPARE(Module1::progress.message, "Ready to save file...");
}

void TestUsersExportEntry::numbersAreResetBeforeTheirCheck()
{
    // Unequal values tell a reset entry from an untouched one: 7 at index 0 must survive, the 5s
    // of rows 1 and 2 must become 0.
    for (QList<int>* a : {&UsersModule::anrn, &UsersModule::ansn})
        *a = {7, 5, 5};
    QList<int> anrnAtNameCheck, ansnAtNameCheck, ansnAtShortCheck;
    auto& s = exportcommon::preparationSteps();
    s.dupCheck = [&] {
        anrnAtNameCheck = UsersModule::anrn;
        ansnAtNameCheck = UsersModule::ansn;
        return false;
    };
    s.dupCheckShort = [&] {
        ansnAtShortCheck = UsersModule::ansn;
        // Reports a conflict so that the export ends here, with no dialog or worker.
        return true;
    };
    Module1::ExportDORUR();
    QCOMPARE(anrnAtNameCheck, (QList<int>{7, 0, 0}));
    // Each list is cleared just before its own check: ansn still holds its 5s during the name
    // check and loses them only before the short name check.
    QCOMPARE(ansnAtNameCheck, (QList<int>{7, 5, 5}));
    QCOMPARE(ansnAtShortCheck, (QList<int>{7, 0, 0}));
}

void TestUsersExportEntry::cancelledDialogStartsAWorkerWithNoTarget()
{
    Module1::fim = kit::FolderItem(m_dir->filePath("earlier.txt"));
    // An empty path stands for a cancelled dialog. The earlier target must not survive it, or the
    // worker would write over that file.
    kit::dialogs::stageSaveFile(QString());
    Module1::ExportDORUR();
    QVERIFY(!Module1::fim.isValid());
    ThreadDORUR* worker = Module1::lastUsersExportThread();
    QVERIFY(worker);
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), kTestWaitMs);
    QCOMPARE(worker->result(), Module1::UsersExportEnd::NoTarget);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
}

void TestUsersExportEntry::stopDuringTheLastMessageAsksForNoFile()
{
    ThreadDORUR* const workerBefore = Module1::lastUsersExportThread();
    // The cancel has to come from the pump: the sheet shower clears cncld when the sheet opens, so
    // a value set before the call would be lost.
    Module1::setEventPump([] {
        if (Module1::progress.message == "Ready to save file...")
            Module1::cncld = true;
    });
    Module1::ExportDORUR();
    QVERIFY(kit::dialogs::requests().isEmpty());
    QCOMPARE(Module1::lastUsersExportThread(), workerBefore);
    QVERIFY(Module1::progress.clse);
}

void TestUsersExportEntry::defaultName_data()
{
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("one extension") << "pupils.csv"
                                   << "pupils.txt";
    // The name is cut at its first point, not its last: "class.2011.csv" loses ".2011" as well.
    QTest::newRow("several points") << "class.2011.csv"
                                    << "class.txt";
    QTest::newRow("no point") << "pupils"
                              << "pupils.txt";
    QTest::newRow("nothing imported") << ""
                                      << ".txt";
    QTest::newRow("directory users") << "Kavrelund Import"
                                     << "Kavrelund Import.txt";
}

void TestUsersExportEntry::defaultName()
{
    QFETCH(QString, imported);
    QFETCH(QString, proposed);
    // Checked twice: from the function itself, then as the name the save dialog proposes.
    QCOMPARE(exportcommon::defaultExportName(imported), proposed);
    Module1::ImportedFileName = imported;
    kit::dialogs::stageSaveFile(QString());
    Module1::ExportDORUR();
    QCOMPARE(kit::dialogs::requests().size(), 1);
    QCOMPARE(kit::dialogs::requests().first().detail, proposed);
    QCOMPARE(kit::dialogs::requests().first().fileTypes, "text");
}

void TestUsersExportEntry::chosenFileIsWritten()
{
    const QString target = m_dir->filePath("pupils.txt");
    kit::dialogs::stageSaveFile(target);
    Module1::ExportDORUR();
    QCOMPARE(Module1::fim.path(), target);
    QVERIFY(!QFile::exists(target)); // the entry returns before the worker writes
    ThreadDORUR* worker = Module1::lastUsersExportThread();
    QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), kTestWaitMs);
    QCOMPARE(worker->result(), Module1::UsersExportEnd::Finished);
    // Two accounts give three line ends, one more than there are accounts.
    QCOMPARE(readFile(target).count('\n'), 3);
}

QTEST_MAIN(TestUsersExportEntry)
#include "tst_usersexportentry.moc"
