/*
 * Checks the logic behind the list of distribution jobs without opening a window: new jobs,
 * removing and moving rows, captions, popup choices, dropped folders, the start button and saving
 * scripts. The tests build DistributionObj jobs by hand and set state directly, 0 for a running
 * job and 4 for an idle one, so a running job can be tried without a real run. Tests with a table
 * take their rows from the slot of the same name ending in _data. Module1's alert and the place
 * overrides outlive a single test, so init and cleanup run around each one.
 */
#include "tools/distributor/DistPane.h"

#include "accounts/Module1.h"
#include "kit/Places.h"

#include "DistTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace distributortool;

namespace {

// Gives each name a job object of its own. Jobs holds shared pointers, so a test that sets state
// through the list changes the job itself, not a copy.
Jobs jobsNamed(const QStringList& names)
{
    Jobs jobs;
    for (const QString& name : names) {
        jobs.append(std::make_shared<DistributionObj>());
        jobs.last()->dName = name;
    }
    return jobs;
}

// Reduces a list to its names in order, so that a move can be compared with one plain list.
QStringList names(const Jobs& jobs)
{
    QStringList list;
    for (const auto& job : jobs)
        list.append(job->dName);
    return list;
}

} // namespace

class TestDistPane : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls this before every data row too. savingTheScript expects no alert after a
        // good save, so none may be left from an earlier test.
        Module1::init();
    }

    void cleanup()
    {
        // Runs after a failed test as well, so overrides cannot leak into the next one.
        kit::places::clearOverrides();
    }

    // A new job carries the starting values and is named after the rows with its own.
    void newJobs()
    {
        const auto job = newJob(QStringLiteral("Distribution"), 4);
        QCOMPARE(job->dName, QStringLiteral("Distribution 4"));
        QCOMPARE(job->cpoptions, QStringLiteral("-a"));
        QCOMPARE(job->copydelete, 0);
        QCOMPARE(job->within, 1);
        QCOMPARE(job->subfolder, QStringLiteral("/"));
        QVERIFY(!job->SetOwner);
        QCOMPARE(job->state, 4);
        QVERIFY(!job->sourceFolder.isValid());
        QVERIFY(!job->destinationFolder.isValid());
        QVERIFY(job->l.isEmpty() && job->LogFolder.isEmpty());
        // Neither a source nor a destination is set yet, and a job needs both before it can start.
        QVERIFY(!canStart(*job));
        QCOMPARE(startCaption(*job), QStringLiteral("Start"));
        QCOMPARE(newJob(QStringLiteral("Fonts"), 3)->dName, QStringLiteral("Fonts 3"));
    }

    void removal_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("first row") << 4 << 0 << false << true << 0;
        QTest::newRow("fourth row") << 4 << 3 << false << true << 2;
        // The list must keep at least one job, so even an idle one stays when it is alone.
        QTest::newRow("the only row") << 1 << 0 << false << false << 0;
        QTest::newRow("a running job's row") << 3 << 1 << true << false << 0;
        QTest::newRow("no row") << 3 << -1 << false << false << 0;
    }

    void removal()
    {
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(bool, running);
        QFETCH(bool, allowed);
        QFETCH(int, selectedAfter);
        // Parentheses matter here: this makes as many copies of the name as there are rows, while
        // braces would ask for a list of the listed elements.
        Jobs jobs = jobsNamed(QStringList(rows, QStringLiteral("job")));
        if (running)
            jobs.at(row)->state = 0;
        // The selection is compared only where removal is allowed. It moves to the row above, 3 to
        // 2, and stays at 0 when the first row goes.
        QCOMPARE(canRemoveRow(jobs, row), allowed);
        if (allowed)
            QCOMPARE(rowAfterRemoval(row), selectedAfter);
    }

    // A dragged row takes its job along, unless some job runs: then nothing moves.
    void reordering()
    {
        Jobs jobs = jobsNamed({"A", "B", "C", "D"});
        // The second number is the row where the job ends up, counted after it was taken out: A
        // leaves row 0 and lands in row 2, behind B and C.
        QVERIFY(moveJob(jobs, 0, 2));
        QCOMPARE(names(jobs), (QStringList{"B", "C", "A", "D"}));
        QVERIFY(moveJob(jobs, 3, 0));
        QCOMPARE(names(jobs), (QStringList{"D", "B", "C", "A"}));
        jobs.at(3)->state = 0;
        // The running job is in row 3. A limit of 4 covers rows 0 to 3 and finds it, a limit of 3
        // stops at row 2 and does not.
        QVERIFY(AreAnyThreadsRunning(jobs, 4));
        QVERIFY(!AreAnyThreadsRunning(jobs, 3));
        QVERIFY(!moveJob(jobs, 0, 2));
        QCOMPARE(names(jobs), (QStringList{"D", "B", "C", "A"}));
        QVERIFY(!AreAnyThreadsRunning({}, 0));
    }

    void copyOptionsPopup_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("option");
        QTest::newRow("-a") << 0 << "-a";
        QTest::newRow("-p") << 1 << "-p";
        QTest::newRow("-P") << 2 << "-P";
        QTest::newRow("-R") << 3 << "-R";
        QTest::newRow("-X, whose item ends with a blank") << 4 << "-X";
        // The popup has items 0 to 4, so 5 is the first index past the end; like -1 it gives an
        // empty option instead of failing.
        QTest::newRow("no item") << 5 << "";
        QTest::newRow("no selection") << -1 << "";
    }

    void copyOptionsPopup()
    {
        QFETCH(int, index);
        QFETCH(QString, option);
        QCOMPARE(cpPopupOption(index), option);
        QCOMPARE(cpPopupItems().size(), 5);
        // The item's text ends with a blank that belongs to it, yet the option taken from it must
        // be the bare -X.
        QCOMPARE(cpPopupItems().at(4), QStringLiteral("-X (no EAs or resource forks) "));
    }

    void subfolderPresetList()
    {
        const QStringList presets = subfolderPresets();
        QCOMPARE(presets.size(), 19);
        // The first preset is also the subfolder a new job starts with.
        QCOMPARE(presets.first(), QStringLiteral("/"));
        QVERIFY(presets.contains(QStringLiteral("/Library/Fonts/")));
        QCOMPARE(presets.last(), QStringLiteral("/Sites/"));
    }

    void captions()
    {
        DistributionObj job;
        QCOMPARE(startCaption(job), QStringLiteral("Start"));
        job.state = 0;
        QCOMPARE(startCaption(job), QStringLiteral("Cancel"));
        // The state is still 0 here, so canceling has to win over the caption of a running job.
        job.canceling = true;
        QCOMPARE(startCaption(job), QStringLiteral("Canceling"));
    }

    // The marker cell is written for running jobs, and for idle ones only to clear a bullet left in it.
    void busyMarkers()
    {
        DistributionObj job;
        // No value means the cell is left alone, which differs from a value holding an empty
        // string: that one is written and clears the cell.
        QCOMPARE(markerCellUpdate(job, QString()), std::nullopt);
        QCOMPARE(markerCellUpdate(job, QStringLiteral("\u2022")), std::optional<QString>(QString()));
        job.state = 0;
        QCOMPARE(markerCellUpdate(job, QString()), std::optional<QString>(QStringLiteral("\u2022")));
        QCOMPARE(busyMarker(job), QStringLiteral("\u2022"));
    }

    // A tick over the list writes only the cells that change: a new bullet for a job that started, an empty cell
    // for one that ended; a row the job list has no job for is left alone.
    void markerTick()
    {
        const QString bullet = QStringLiteral("\u2022");
        Jobs jobs;
        for (int state : {4, 4, 0, 0}) {
            jobs.append(std::make_shared<DistributionObj>());
            jobs.last()->state = state;
        }
        // Row 0 is idle and empty, row 3 running and already marked, so neither is written. Row 1
        // is idle with a stale bullet and is cleared, row 2 runs and gets one, and row 4 has no
        // job.
        const QStringList cells = {QString(), bullet, QString(), bullet, bullet};
        QCOMPARE(markerUpdates(jobs, cells), (QList<QPair<int, QString>>{{1, QString()}, {2, bullet}}));
        QVERIFY(markerUpdates({}, cells).isEmpty());
    }

    void scriptFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("blanks removed") << "Weekly Update" << "WeeklyUpdate.sh";
        QTest::newRow("several blanks") << " Year 7  fonts " << "Year7fonts.sh";
        QTest::newRow("no name") << "" << ".sh";
        // A dropped folder's name may hold them: each is written as a blank.
        QTest::newRow("tab") << "Weekly\tUpdate" << "Weekly Update.sh";
        // The name's own blank is dropped but the one standing for the line feed stays, so blanks
        // must be removed before control characters are replaced.
        QTest::newRow("line feed") << "Year 7\nfonts" << "Year7 fonts.sh";
        QTest::newRow("CR LF") << "a\r\nb" << "a  b.sh";
    }

    void scriptFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        QCOMPARE(shellScriptFileName(name), fileName);
    }

    void droppedDestination()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("file.txt")), "x"));
        const kit::FolderItem folder(dir.path());
        QCOMPARE(destinationForDrop(folder), folder);
        QCOMPARE(destinationForDrop(kit::FolderItem(dir.filePath(QStringLiteral("file.txt")))), folder);
        // A link to a folder stands for its target, not for the folder that holds the link.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("srv/homes"))));
        // The link's target is relative and is resolved from the folder that holds the link, which
        // gives srv/homes inside the temporary folder.
        QVERIFY(QFile::link(QStringLiteral("srv/homes"), dir.filePath(QStringLiteral("Users"))));
        QCOMPARE(destinationForDrop(kit::FolderItem(dir.filePath(QStringLiteral("Users")))),
                 kit::FolderItem(dir.filePath(QStringLiteral("srv/homes"))));
        // A link to a file is treated the other way round: the destination is srv, where the link
        // lies, not the folder of the file it leads to.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("file.txt")), dir.filePath(QStringLiteral("srv/file.txt"))));
        QCOMPARE(destinationForDrop(kit::FolderItem(dir.filePath(QStringLiteral("srv/file.txt")))),
                 kit::FolderItem(dir.filePath(QStringLiteral("srv"))));
    }

    // Start runs the selected job when it has both items; Cancel asks the running job to stop; nothing else does
    // anything.
    void startButton()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("empty"))));
        auto job = std::make_shared<DistributionObj>();
        QStringList captions;
        const auto setCaption = [&](const QString& caption) { captions.append(caption); };
        int passes = 0;
        DistLink link;
        link.doEvents = [&] { ++passes; };

        pressStartButton(QStringLiteral("Start"), job, 2, setCaption, link);
        QVERIFY(captions.isEmpty());

        // The source need not exist for canStart, it only has to be set. The empty destination
        // then ends the run at once with a message in the log.
        job->sourceFolder = kit::FolderItem(dir.filePath(QStringLiteral("missing.txt")));
        job->destinationFolder = kit::FolderItem(dir.filePath(QStringLiteral("empty")));
        QVERIFY(canStart(*job));
        // The caption is matched without regard to case. The log and state are read right after
        // the call, so the run must be over when it returns.
        pressStartButton(QStringLiteral("start"), job, 2, setCaption, link);
        QCOMPARE(captions, QStringList{"Cancel"});
        QCOMPARE(job->myIndex, 2);
        QVERIFY(job->Log.endsWith(QLatin1String("No destination folders found")));
        QCOMPARE(job->state, 4);

        captions.clear();
        // The job is idle again by now, which shows that the caption decides what a press does,
        // not the job's state.
        pressStartButton(QStringLiteral("Cancel"), job, 2, setCaption, link);
        QCOMPARE(captions, QStringList{"Canceling"});
        QVERIFY(job->canceling);
        captions.clear();
        pressStartButton(QStringLiteral("Canceling"), job, 2, setCaption, link);
        pressStartButton(QStringLiteral("Start"), nullptr, -1, setCaption, link);
        QVERIFY(captions.isEmpty());
    }

    // Save as Shell Script: the script of the folders chosen now; a running job keeps its run's log and folders.
    void scriptsForSaving()
    {
        QTemporaryDir dir;
        for (const char* user : {"alice", "bob"})
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home/") + QLatin1String(user))));
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(dir.filePath(QStringLiteral("a.txt")));
        job.destinationFolder = kit::FolderItem(dir.filePath(QStringLiteral("home")));
        QString script;
        QString message;
        QVERIFY(scriptForSaving(job, &script, &message));
        // The script is handed out and also kept in the job, and both must be the same text.
        QCOMPARE(script, job.shscript);
        QVERIFY(script.contains(QLatin1String("folders=(\"alice\" \"bob\")")));

        // From here the job counts as running. Saving must use the new copydelete value, seen as
        // --remove in the script, yet put back the log, folder list and state it found.
        job.state = 0;
        job.Log = QStringLiteral("the run's log");
        job.l = {QStringLiteral("\"alice\"")};
        job.copydelete = 2;
        QVERIFY(scriptForSaving(job, &script, &message));
        QVERIFY(script.contains(QLatin1String(" --remove")));
        QCOMPARE(job.Log, QStringLiteral("the run's log"));
        QCOMPARE(job.l, QStringList{"\"alice\""});
        QCOMPARE(job.state, 0);

        // No folder passes: nothing to save, and the user is told why instead of getting an old script.
        job.state = 4;
        // With this setting neither home folder qualifies. The script variable is filled
        // beforehand to prove that a failed call leaves it as it was.
        job.within = 3;
        script = QStringLiteral("untouched");
        QVERIFY(!scriptForSaving(job, &script, &message));
        QCOMPARE(message, QStringLiteral("No destination folders found"));
        QCOMPARE(script, QStringLiteral("untouched"));
    }

    void savingTheScript()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("WeeklyUpdate.sh"));
        QVERIFY(saveShellScript(path, QStringLiteral("#! /bin/bash\n\nexit 0\n")));
        QCOMPARE(readText(path), QStringLiteral("#! /bin/bash\n\nexit 0\n"));
        // The script is saved without the owner's execute permission, so it has to be passed to a
        // shell or made executable first.
        QVERIFY(!(QFile(path).permissions() & QFileDevice::ExeOwner));
        QVERIFY(!Module1::alert.pending);

        // The parent folder does not exist and is not created, so the save fails and the alert
        // names that folder together with the system's reason.
        const QString nowhere = dir.filePath(QStringLiteral("missing/x.sh"));
        QVERIFY(!saveShellScript(nowhere, QStringLiteral("x")));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("Unable to create the file."));
        QCOMPARE(Module1::alert.explanation, "Perhaps the permissions don't allow this file to be written in " +
                                                 dir.filePath(QStringLiteral("missing")) +
                                                 " (No such file or directory)");
    }
};

// The guiless main creates only a core application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDistPane)
#include "tst_distpane.moc"
