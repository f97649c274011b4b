// The Archiver pane's runs from the real main window: Start, Stop and Quit while a run works, a rerun over earlier
// archives, failures, selecting during a run, resizing while a file is read, and the archives read back.
#include "ArchiverPaneFixture.h"

#include <QHeaderView>
#include <QSignalSpy>

using namespace ArchiverPaneTest;

class TestArchiverPaneRun : public QObject, private PaneFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void runFromTheWindow();
    void aRerunNamesTheArchivesItReplaced();
    void failuresAreReportedNotDone();
    void stopFromTheWindowKeepsTheOldArchive();
    void selectDuringARunRedirectsTheFoldersLeft();
    void quitIsRefusedWhileTheRunWorks();
    void resizingRetruncatesTheFileBeingRead();
};

void TestArchiverPaneRun::runFromTheWindow()
{
    // alice: nested folders, an empty file, names beyond ASCII, a hidden file, a file of three chunks, a link and
    // a pipe; bob: one file; carol is left unticked.
    writeFile(user("alice/Documents/Zoë/résumé.txt"), "curriculum vitae\n");
    writeFile(user("alice/Documents/empty.txt"), QByteArray());
    writeFile(user("alice/.profile"), "export A=1\n");
    writeFile(user("alice/Pictures/big.raw"), noise(250000, 7));
    QDir().mkpath(user("alice/Empty/Deeper"));
    makeLink("/etc/passwd", user("alice/passwords"));
    makeFifo(user("alice/pipe"));
    writeFile(user("bob/b.txt"), "bob\n");
    writeFile(user("carol/c.txt"), "carol\n");
    chooseFolders();
    kit::Listbox* list = w().zipListbox();
    clickCheckBox(list, 2);
    QCOMPARE(checkedNames(list), (QStringList{"alice", "bob"}));
    w().zipSetLabelMenu()->setCurrentText("Green");

    // The pool's jobs wait at each chunk until the window has taken it up: the window shows every chunk of alice's
    // folder on any machine, however busy, and however many cores the pool has.
    ZipModule::FolderPool::setLockstep(true);
    QStringList during;
    QList<int> folderValues;
    connect(w().zip2ndProgressbar(), &QProgressBar::valueChanged, &w(), [&](int v) { folderValues << v; });
    duringTheRun([&] {
        during << w().zipStartButton()->text();
        for (const char* name : {"zipListbox", "zipSelectMenu", "zipSetLabelMenu", "zipChooseSourceFolder"})
            during << QString("%1 %2").arg(name).arg(int(w().control<QWidget>(name)->isEnabled()));
        for (const char* name : {"zipStartButton", "zipSelectDestinationButton", "zipShowDestinationButton"})
            during << QString("%1 %2").arg(name).arg(int(w().control<QWidget>(name)->isEnabled()));
        during << w().zipProgressLabel()->text().section('/', -1);
    });
    w().zipStartButton()->click();

    QCOMPARE(during, (QStringList{"Stop", "zipListbox 0", "zipSelectMenu 0", "zipSetLabelMenu 0",
                                  "zipChooseSourceFolder 0", "zipStartButton 1", "zipSelectDestinationButton 1",
                                  "zipShowDestinationButton 1", "big.raw"}));
    // The big file's three chunks: 100,000, 200,000 and 250,000 of the folder's bytes.
    QVERIFY(folderValues.size() >= 3);
    QCOMPARE(namesIn(out()), (QStringList{"alice.zip", "bob.zip"}));
    for (const char* name : {"alice", "bob"}) {
        const QString archive = out() + "/" + name + ".zip";
        const ZipListing listing = readZip(archive);
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        QList<QPair<QString, QByteArray>> expected;
        expectedEntries(kit::FolderItem(user(name)), QString(), &expected);
        QCOMPARE(archived(listing), expected);
        QCOMPARE(unzipTest(archive), QString());
        QCOMPARE(modeOf(archive), 0600);
        QCOMPARE(kit::FolderItem(user(name)).finderLabel(), 2);
    }
    // Five files and links, six folders (alice, Documents, Zoë, Pictures, Empty and the empty Deeper).
    QCOMPARE(readZip(out() + "/alice.zip").entries.size(), 11);
    QCOMPARE(kit::FolderItem(user("carol")).finderLabel(), 0);

    const QStringList log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.size(), 5);
    QVERIFY2(log[0].startsWith(user("alice") + " (11 items, "), qPrintable(log[0]));
    QVERIFY(log[0].endsWith(" MB)"));
    QCOMPARE(log[1], QString("   Left out: %1 is not a file, folder or link.").arg(user("alice/pipe")));
    QVERIFY2(log[2].startsWith(user("bob") + " (1 items, 0.00 MB)"), qPrintable(log[2]));
    QCOMPARE(log[3], QString("Archives: 2 new, 0 replaced an earlier one."));
    QCOMPARE(log[4], QString("Done."));

    // The pane as it was, the labelled rows showing their new label, both bars and the file label cleared.
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
    QVERIFY(w().zipStartButton()->isEnabled());
    QCOMPARE(w().zipTimer()->mode(), 2);
    QCOMPARE(columnTexts(list, 1), (QStringList{"Green", "Green", "None"}));
    QCOMPARE(w().zipProgressBar()->value(), 0);
    QCOMPARE(w().zipProgressBar()->maximum(), 20);
    QCOMPARE(w().zip2ndProgressbar()->value(), 0);
    QCOMPARE(w().zipProgressLabel()->text(), QString());
    QVERIFY(ZipModule::curFilePath.isEmpty());
    for (const QString& name : lockedNames())
        QVERIFY2(w().control<QWidget>(name)->isEnabled(), qPrintable(name));
    // The label filter sees the new labels.
    w().zipSelectLabelMenu()->setCurrentText("Green");
    QCOMPARE(checkedNames(list), (QStringList{"alice", "bob"}));
}

// The same folders archived again: each archive replaces the earlier one of its name, and the log says so under the
// folder's line; the end counts the new archives and those that replaced one.
void TestArchiverPaneRun::aRerunNamesTheArchivesItReplaced()
{
    writeFile(user("alice/a.txt"), "a\n");
    writeFile(user("bob/b.txt"), "b\n");
    chooseFolders();
    kit::Listbox* list = w().zipListbox();
    clickCheckBox(list, 1);
    QCOMPARE(checkedNames(list), QStringList{"alice"});
    w().zipStartButton()->click();
    QStringList log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.mid(1), (QStringList{"Archives: 1 new, 0 replaced an earlier one.", "Done."}));

    clickCheckBox(list, 1);
    QCOMPARE(checkedNames(list), (QStringList{"alice", "bob"}));
    w().zipStartButton()->click();
    log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.size(), 5);
    QVERIFY2(log[0].startsWith(user("alice") + " (1 items, "), qPrintable(log[0]));
    QCOMPARE(log[1], QString("   Replaced the earlier archive %1/alice.zip.").arg(out()));
    QVERIFY2(log[2].startsWith(user("bob") + " (1 items, "), qPrintable(log[2]));
    QCOMPARE(log.mid(3), (QStringList{"Archives: 1 new, 1 replaced an earlier one.", "Done."}));
    QCOMPARE(namesIn(out()), (QStringList{"alice.zip", "bob.zip"}));

    // Once more: every archive replaces its own.
    w().zipStartButton()->click();
    log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.count(QString("   Replaced the earlier archive %1/alice.zip.").arg(out())), 1);
    QCOMPARE(log.count(QString("   Replaced the earlier archive %1/bob.zip.").arg(out())), 1);
    QCOMPARE(log.mid(log.size() - 2), (QStringList{"Archives: 0 new, 2 replaced an earlier one.", "Done."}));
    for (const char* name : {"alice", "bob"})
        QCOMPARE(unzipTest(out() + "/" + name + ".zip"), QString());
}

void TestArchiverPaneRun::failuresAreReportedNotDone()
{
    writeFile(user("alice/a.txt"), "a\n");
    writeFile(user("bob/b.txt"), "b\n");
    chooseFolders();
    w().zipSetLabelMenu()->setCurrentText("Red");
    // The destination goes away after it was chosen.
    QVERIFY(QDir(out()).removeRecursively());
    w().zipStartButton()->click();
    const QStringList log = w().zipLogTextArea()->text().split('\r');
    QCOMPARE(log.count(QString("   Not archived: the destination folder %1 is not available.").arg(out())), 2);
    QCOMPARE(log.last(), QString("Finished with 2 errors."));
    QCOMPARE(kit::FolderItem(user("alice")).finderLabel(), 0);
    QCOMPARE(columnTexts(w().zipListbox(), 1), (QStringList{"None", "None"}));
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
}

void TestArchiverPaneRun::stopFromTheWindowKeepsTheOldArchive()
{
    writeFile(user("alice/a.bin"), noise(2000000, 3));
    writeFile(user("bob/b.txt"), "b\n");
    writeFile(out() + "/alice.zip", "the last good archive");
    chooseFolders();
    w().zipSetLabelMenu()->setCurrentText("Red");
    // Stop is clicked while alice's file is being read, as a click arrives between two chunks: posted when the first
    // chunk shows on the bar, it is delivered by the run's own event processing before the next chunk.
    duringTheRun(
        [this] { QMetaObject::invokeMethod(w().zipStartButton(), &QPushButton::click, Qt::QueuedConnection); });
    w().zipStartButton()->click();

    QCOMPARE(namesIn(out()), QStringList{"alice.zip"});
    QCOMPARE(readFile(out() + "/alice.zip"), QByteArray("the last good archive"));
    QCOMPARE(kit::FolderItem(user("alice")).finderLabel(), 0);
    QCOMPARE(columnTexts(w().zipListbox(), 1), (QStringList{"None", "None"}));
    const QString log = w().zipLogTextArea()->text();
    QVERIFY2(log.endsWith("\r   Stopped: no archive was written for this folder. The archive already there is "
                          "unchanged.\rStopped, incomplete."),
             qPrintable(log));
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
    QVERIFY(!ZipModule::wantsAbort);
    QVERIFY(w().zipListbox()->isEnabled());
}

void TestArchiverPaneRun::selectDuringARunRedirectsTheFoldersLeft()
{
    writeFile(user("alice/a.bin"), noise(300000, 4));
    writeFile(user("bob/b.txt"), "b\n");
    const QString other = m_temp->filePath("Other");
    QDir().mkpath(other);
    chooseFolders();
    bool stopLive = false;
    duringTheRun([&] {
        kit::dialogs::stageFolder(other);
        w().zipSelectDestinationButton()->click();
        stopLive = w().zipStartButton()->isEnabled() && w().zipStartButton()->text() == "Stop";
    });
    w().zipStartButton()->click();
    // The folder being archived keeps the destination it started with; the next one goes to the new one.
    QVERIFY(stopLive);
    QCOMPARE(namesIn(out()), QStringList{"alice.zip"});
    QCOMPARE(namesIn(other), QStringList{"bob.zip"});
    QCOMPARE(w().zipDestinationPathLabel()->text(), other);
    QVERIFY(w().zipLogTextArea()->text().endsWith("Done."));
}

void TestArchiverPaneRun::quitIsRefusedWhileTheRunWorks()
{
    writeFile(user("alice/a.bin"), noise(1000000, 5));
    chooseFolders();
    w().PagePanel1()->setValue(0);
    bool refused = false;
    duringTheRun([&] {
        Menu::existing()->item("FileQuit")->trigger();
        refused = w().isVisible() && Module1::alert.pending && Module1::alert.message == "Archiver is working";
        QCOMPARE(w().PagePanel1()->value(), 4);
        w().zipStartButton()->click();
    });
    w().zipStartButton()->click();
    QVERIFY(refused);
    QCOMPARE(w().zipStartButton()->text(), QString("Start"));
    // Once the run is over, the window may close.
    QVERIFY(w().close());
}

void TestArchiverPaneRun::resizingRetruncatesTheFileBeingRead()
{
    const QString deep = "alice/a folder with a long name/another folder with a long name/and a third one/and a fourth "
                         "folder/and a fifth folder to make the path longer still/";
    const QString file = user(deep + "the file being read.bin");
    writeFile(file, noise(300000, 9));
    chooseFolders();
    QString before;
    QString after;
    int room = 0;
    duringTheRun([&] {
        before = w().zipProgressLabel()->text();
        w().setContentSize(1200, 558);
        room = w().zipProgressLabel()->width() / 6 - 2;
        after = w().zipProgressLabel()->text();
    });
    w().zipStartButton()->click();
    // 97 characters at the layout's width, more once the label has grown with the window.
    QCOMPARE(before, Module1::TruncatePath(file, 596 / 6 - 2));
    QCOMPARE(room, (596 + 1200 - 855) / 6 - 2);
    QVERIFY(file.size() > room);
    QCOMPARE(after, Module1::TruncatePath(file, room));
    QVERIFY(after.size() > before.size());
    QVERIFY(after.endsWith(QChar(0x2026) + QString("/the file being read.bin")));
}

QTEST_MAIN(TestArchiverPaneRun)
#include "tst_archiverpanerun.moc"
