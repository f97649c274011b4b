/*
 * Checks the helper functions of Module1, the plain ones with tables of input and expected result,
 * the ones that touch files with real files, links and time stamps in temporary folders. Several
 * tests steer the helpers through hooks that hold for the whole process: the emulated release, the
 * failure injector, the URL opener and the place overrides. Each hook is set before the call it
 * affects and given up at the end of the same test, since some of them refer to local variables.
 * Only the import log test needs the started application and its window.
 */
#include "AppTestSupport.h"
#include "app/services/SystemUtil.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// The shared utilities: path shortening, labels, release tests, tree
// deletion and the newest import log.
class TestSystemUtil : public QObject
{
    Q_OBJECT
private slots:
    void truncatePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("expected");
        // The ellipsis is a single character and is not counted in the maximum, so a shortened
        // path can be one character longer than the limit.
        const QString e = QString(QChar(0x2026));
        QTest::newRow("empty") << "" << 0 << "";
        // Seven characters with a maximum of 7: only a path longer than the maximum is shortened.
        QTest::newRow("exactly the maximum") << "/a/b/cd" << 7 << "/a/b/cd";
        // Nine characters against 8. The last part with its slash, "/ef", takes 3, which leaves 8
        // - 3 = 5 characters from the front, "/ab/c".
        QTest::newRow("one over") << "/ab/cd/ef" << 8 << "/ab/c" + e + "/ef";
        // The last part is just the closing slash, so 6 - 1 = 5 characters of the front remain.
        QTest::newRow("trailing slash") << "/Users/someone/" << 6 << "/User" + e + "/";
        // The last part is kept whole even when it exceeds the maximum by itself; nothing is then
        // left for the front.
        QTest::newRow("last part longer than the maximum") << "/x/longfilename" << 5 << e + "/longfilename";
        // Without a slash the whole text counts as the last part, and the result gains a slash in
        // front of it.
        QTest::newRow("no slash") << "abcdefgh" << 4 << e + "/abcdefgh";
        // 6 - 3 = 3 characters would keep "/a " with its blank, which is dropped before the
        // ellipsis is added.
        QTest::newRow("blank before the cut is trimmed") << "/a b/c/dd" << 6 << "/a" + e + "/dd";
    }
    void truncatePath()
    {
        QFETCH(QString, path);
        QFETCH(int, maximum);
        QFETCH(QString, expected);
        QCOMPARE(Module1::TruncatePath(path, maximum), expected);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        // -1 is kept apart from 0: it stands for leaving a label as it is, while none, an empty
        // name and an unknown name all give 0.
        QTest::newRow("don't change, any case") << "DON'T CHANGE" << -1;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("none") << "None" << 0;
        QTest::newRow("unknown") << "Mauve" << 0;
        QTest::newRow("red") << "red" << 6;
        QTest::newRow("orange") << "Orange" << 7;
        QTest::newRow("gray") << "Gray" << 1;
    }
    void labels()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(Module1::GetFinderLabelNumberforColorName(name), number);
    }
    void labelTableEdges()
    {
        // 8 and -1 lie just outside the table at either end. They give an empty name and black
        // instead of reading past it.
        QCOMPARE(Module1::GetFinderColorName(8), QString());
        QCOMPARE(Module1::GetFinderColorName(-1), QString());
        QCOMPARE(Module1::GetFinderColor(8), QColor(0, 0, 0));
        QCOMPARE(Module1::GetFinderColor(4), QColor(0x94, 0xC7, 0xFE));
        QCOMPARE(Module1::GetFinderColorName(5), QString("Yellow"));
    }

    void releaseTests_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("snow");
        QTest::addColumn<bool>("lion");
        QTest::addColumn<bool>("yosemite");
        QTest::newRow("10.10.5") << "10.10.5" << true << true << true;
        // Two parts are enough. The parts must compare as numbers: as text, "10.9" would sort
        // after "10.10" and pass for the later release.
        QTest::newRow("10.9") << "10.9" << true << true << false;
        // The release number is picked out of a longer description.
        QTest::newRow("10.6.8") << "Version 10.6.8 (Build 10K549)" << true << false << false;
        QTest::newRow("10.5.8") << "10.5.8" << false << false << false;
    }
    void releaseTests()
    {
        QFETCH(QString, version);
        QFETCH(bool, snow);
        QFETCH(bool, lion);
        QFETCH(bool, yosemite);
        QVERIFY(kit::setEmulatedVersion(version));
        QCOMPARE(Module1::IsSnowLeopard(), snow);
        QCOMPARE(Module1::IsLion(), lion);
        QCOMPARE(Module1::IsYosemite(), yosemite);
        // The emulated release would otherwise outlast this row and reach the tests that follow.
        kit::setEmulatedVersion(QString());
    }

    void deleteTreeWithLinksAndMissingItems()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("tree");
        const QString outside = dir.filePath("outside");
        QVERIFY(QDir().mkpath(root + "/a/b"));
        QVERIFY(QDir().mkpath(outside));
        writeFile(outside + "/keep.txt");
        writeFile(root + "/a/b/file.txt");
        writeFile(root + "/top.txt");
        // Three kinds of link go into the tree: to a folder outside, to a file outside and to
        // nothing. Deletion has to remove the links themselves and must not walk through them.
        QVERIFY(QFile::link(outside, root + "/a/link-to-outside"));
        QVERIFY(QFile::link(outside + "/keep.txt", root + "/file-link"));
        // A check for existence follows the link and calls this one missing. If it were skipped
        // for that reason, its folder would not be empty and could not be removed.
        QVERIFY(QFile::link(dir.filePath("nowhere"), root + "/dangling"));
        // A read-only folder inside is still emptied.
        QVERIFY(QDir().mkpath(root + "/locked"));
        // The file is written before the folder becomes read-only, since an ordinary user could
        // not create it afterwards.
        writeFile(root + "/locked/x");
        ::chmod(QFile::encodeName(root + "/locked").constData(), 0555);
        QVERIFY(Module1::DeleteAnything(kit::FolderItem(root)));
        QVERIFY(!QFileInfo::exists(root));
        // This file was reachable through two links in the tree, so its survival shows that
        // neither was followed.
        QVERIFY(QFileInfo(outside + "/keep.txt").isFile());
        // Missing: nothing happens, nothing is reported.
        QVERIFY(Module1::DeleteAnything(kit::FolderItem(dir.filePath("missing"))));
        // A link to a folder given itself: the link goes, the folder stays.
        QVERIFY(QFile::link(outside, dir.filePath("top-link")));
        QVERIFY(Module1::DeleteAnything(kit::FolderItem(dir.filePath("top-link"))));
        QVERIFY(!QFileInfo(dir.filePath("top-link")).isSymLink());
        QVERIFY(QFileInfo(outside + "/keep.txt").isFile());
    }

    void entriesAreDeletedLastToFirst()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("t");
        QVERIFY(QDir().mkpath(root));
        for (const char* n : {"a", "b", "c"})
            writeFile(root + "/" + n);
        QStringList order;
        // The injector serves as an observer here: it notes the name of each item about to be
        // removed and returns false, so no failure is caused.
        kit::FolderItem::setFailureInjector([&](const QString& op, const QString& path) {
            if (op == "remove")
                order << QFileInfo(path).fileName();
            return false;
        });
        Module1::DeleteAnything(kit::FolderItem(root));
        // The hook holds a reference to the local list, so it must be gone before this function
        // returns.
        kit::FolderItem::setFailureInjector({});
        // Only the first three removals are compared, because the folder itself may follow its
        // entries.
        QCOMPARE(order.mid(0, 3), (QStringList{"c", "b", "a"}));
    }

    void newestImportLog_data()
    {
        QTest::addColumn<QStringList>("files");    // name:mtime offset in seconds
        QTest::addColumn<QString>("expected");
        QTest::newRow("newest wins") << QStringList{"a.log:10", "b.log:20", "c.log:5"} << "b.log";
        // On equal times the earlier entry stays, so a later file must be strictly newer to win.
        QTest::newRow("same second: first in folder order") << QStringList{"x.log:10", "y.log:10"} << "x.log";
        // ".log" need not end the name, so a rotated log can be the newest.
        QTest::newRow("rotated log counts") << QStringList{"a.log:10", "a.log.1:30"} << "a.log.1";
        // The text file is newer but does not count, and the ending matches in any case.
        QTest::newRow("only .log files") << QStringList{"notes.txt:50", "a.LOG:10"} << "a.LOG";
        QTest::newRow("none") << QStringList{"notes.txt:50"} << "";
        QTest::newRow("empty folder") << QStringList{} << "";
    }
    void newestImportLog()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const qint64 base = 1700000000;
        for (const QString& f : files) {
            const QString path = dir.filePath(f.section(':', 0, 0));
            writeFile(path);
            // utimes() takes the access time first and the modification time second. Only the
            // second varies: "b.log:20" gives 1700000020. Whole seconds make the tie in the table
            // exact.
            timeval times[2] = {{base, 0}, {time_t(base + f.section(':', 1).toLongLong()), 0}};
            QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
        }
        const kit::FolderItem found = Module1::newestImportLog(kit::FolderItem(dir.path()));
        // An invalid item means that no log was found, which the table writes as an empty name.
        QCOMPARE(found.isValid() ? found.name() : QString(), expected);
    }

    void importLogIsShownInItsTab()
    {
        QTemporaryDir app;
        resetApplication(app);
        app::initModuleState();
        app::startUp();
        Window1& w = Window1::instance();
        // The old text and tab 0 are markers: they show first that nothing was touched, and later
        // that both the text and the tab have changed.
        w.SendtoServerLogTextArea()->setText("old");
        w.ExportTabPanel()->setValue(0);
        // No log folder: nothing changes.
        Module1::DisplayImportExportLog();
        QCOMPARE(w.SendtoServerLogTextArea()->text(), QString("old"));
        const QString logs = kit::places::importExportLogFolder();
        QVERIFY(QDir().mkpath(logs));
        QFile f(logs + "/dsimport-1.log");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Imported 3 records");
        f.close();
        // The log was closed first, because QFile buffers what is written and the text might not
        // yet be on disk.
        Module1::DisplayImportExportLog();
        QCOMPARE(w.SendtoServerLogTextArea()->text(), QString("Imported 3 records"));
        QCOMPARE(w.ExportTabPanel()->value(), 1);
        QFile::remove(f.fileName());
        // The reset comes while the temporary folder still exists; it is deleted when this
        // function returns.
        resetApplication(app);
    }

    void helpOpensOnlyAnExistingIndexAndSaysWhereItIsMissing()
    {
        QTemporaryDir app;
        kit::places::setOverride(kit::places::Place::ResourcesFolder, app.path());
        QList<QUrl> opened;
        Module1::setUrlOpener([&](const QUrl& url) { opened << url; });
        Module1::alert = {};
        Module1::OpenHelp();
        QVERIFY(opened.isEmpty());
        QVERIFY(Module1::alert.pending);
        QVERIFY(Module1::alert.explanation.contains(app.filePath("Help/index.htm")));
        // The alert is global and still pending from the first call, so it is cleared before the
        // call that must raise none.
        Module1::alert = {};
        QVERIFY(QDir().mkpath(app.filePath("Help")));
        writeFile(app.filePath("Help/index.htm"));
        Module1::OpenHelp();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(app.filePath("Help/index.htm"))});
        QVERIFY(!Module1::alert.pending);
        Module1::setUrlOpener({});
        kit::places::clearOverrides();
    }

private:
    // The folder must already exist. A failed check in here leaves only this helper, so the
    // calling test records the failure and carries on.
    static void writeFile(const QString& path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
};

QTEST_MAIN(TestSystemUtil)
#include "tst_systemutil.moc"
