#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/FileName.h"
#include "kit/Places.h"

#include "DistStoreTestSupport.h"
#include "DistTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace distributortool;
using namespace diststoretest;
using kit::places::Place;

// The Source and Destination of a saved job as file URLs: what a URL names is the folder the job acts on, before a
// save and after it, byte for byte; a URL that names no folder of this computer gives the job no item.
class TestDistSavedUrls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return distributionsFolder(); }

private slots:
    void init()
    {
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::setOverride(Place::PreferencesFolder, m_dir->filePath(QStringLiteral("Preferences")));
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    // A saved job edited by hand whose Source (or Destination) URL decodes to no path a file can have: the job comes
    // back without that item, the alert names the job and why, nothing else is taken for it (the path cut at the
    // NUL names an item that exists); the job's file stays as it is while the job is unchanged. A URL of bytes that
    // are no UTF-8 names that very file.
    void aSavedUrlThatNamesNoPath_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("why");
        QTest::newRow("a NUL in the source")
            << QByteArray("Source") << QByteArray("src/item%00.pub") << "the source item of “Job” (";
        QTest::newRow("a NUL alone") << QByteArray("Source") << QByteArray("src/%00") << "the source item of “Job” (";
        QTest::newRow("a NUL in the destination")
            << QByteArray("Destination") << QByteArray("src/item%00") << "the destination of “Job” (";
    }
    void aSavedUrlThatNamesNoPath()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, url);
        QFETCH(QString, why);
        const QString src = m_dir->filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src) && QDir().mkpath(folder()));
        QVERIFY(writeFile(src + "/item", "the item cut short"));
        QVERIFY(writeFile(src + "/item.pub", "a third item"));
        const QByteArray full = "file://" + QUrl::toPercentEncoding(m_dir->path(), "/") + '/' + url;
        const QByteArray bytes = "copydelete=0\ncpoptions=-a\n" + key + '=' + full +
                                 "\nsubfolder=/\nwithin=1\n"
                                 "setOwner=False\n";
        QVERIFY(writeFile(folder() + "/000-Job", bytes));
        const QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(!jobs.first()->sourceFolder.isValid());
        QVERIFY(!jobs.first()->destinationFolder.isValid());
        QVERIFY(Module1::alert.pending);
        QVERIFY2(Module1::alert.explanation.contains(why + QString::fromUtf8(full) + "): its path holds a NUL"),
                 qPrintable(Module1::alert.explanation));
        Module1::alert.pending = false;
        QVERIFY(DistWrite(jobs));
        QCOMPARE(readText(folder() + "/000-Job"), QString::fromUtf8(bytes));
    }

    void aSourceOfBytesThatAreNoTextNamesThatFile()
    {
        const QString latin1 = kit::decodeFileName(QFile::encodeName(m_dir->path()) + "/caf\xE9 50%.txt");
        auto job = makeJob(QStringLiteral("Latin"));
        job->sourceFolder = kit::FolderItem(latin1);
        QVERIFY(DistWrite({job}));
        QVERIFY2(readText(folder() + "/000-Latin").contains("/caf%E9%2050%25.txt\n"),
                 qPrintable(readText(folder() + "/000-Latin")));
        const QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(kit::encodeFileName(jobs.first()->sourceFolder.posixPath()), kit::encodeFileName(latin1));
        QVERIFY(!Module1::alert.pending);
    }

    // A Source or Destination that is not the URL of a folder on this computer by its absolute path names no item:
    // read as a path it would name another folder (a relative one, resolved against the working folder; another
    // computer's share, taken as a local folder) than the one its saved form names. The job comes back without the
    // item, the alert names the job and the URL, and the job's file stays byte for byte as it was.
    void aUrlOfNoFolderOfThisComputerGivesNoItem_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("a colon too many") << QByteArray("Destination") << QByteArray("file::///srv/x%96y");
        QTest::newRow("a relative path") << QByteArray("Destination") << QByteArray("file:rel/x");
        QTest::newRow("one slash") << QByteArray("Source") << QByteArray("file:/srv/x");
        QTest::newRow("another computer") << QByteArray("Destination") << QByteArray("file://fileserver/share/x");
        QTest::newRow("another scheme") << QByteArray("Source") << QByteArray("smb://fileserver/share/x");
        QTest::newRow("a path alone") << QByteArray("Destination") << QByteArray("/srv/x");
        QTest::newRow("no path") << QByteArray("Destination") << QByteArray("file://");
        QTest::newRow("a query") << QByteArray("Destination") << QByteArray("file:///srv/x?y");
        QTest::newRow("a broken escape") << QByteArray("Source") << QByteArray("file:///srv/100%.txt");
        // A byte that is no UTF-8, written as it is (an editor of another encoding): read as text it would name
        // another folder than the byte's.
        QTest::newRow("a byte that is no UTF-8, unescaped")
            << QByteArray("Destination") << QByteArray("file:///srv/Sch\xfcler");
    }
    void aUrlOfNoFolderOfThisComputerGivesNoItem()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, url);
        QVERIFY(QDir().mkpath(folder()));
        const QByteArray bytes =
            "copydelete=0\ncpoptions=-a\n" + key + '=' + url + "\nsubfolder=/\nwithin=1\nsetOwner=False\n";
        QVERIFY(writeFile(folder() + "/000-Job", bytes));
        const QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(!jobs.first()->sourceFolder.isValid());
        QVERIFY(!jobs.first()->destinationFolder.isValid());
        QVERIFY(Module1::alert.pending);
        QVERIFY2(Module1::alert.explanation.contains(QStringLiteral("“Job” (") + QString::fromUtf8(url) + "): "),
                 qPrintable(Module1::alert.explanation));
        Module1::alert.pending = false;
        QVERIFY(DistWrite(jobs));
        QCOMPARE(readText(folder() + "/000-Job"), QString::fromUtf8(bytes));
    }

    // A folder URL names the same folder before a save and after it: its escapes are the path's bytes, a host of
    // "localhost" is this computer, and a path the program writes reads back as the very bytes it holds (a byte that
    // is no UTF-8, a path beginning with two slashes, which as a URL would name a host).
    void aFolderUrlNamesTheSameFolderAfterASave_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("a byte that is no UTF-8") << QByteArray("file:///srv/x%96y") << QByteArray("/srv/x\x96y");
        QTest::newRow("localhost") << QByteArray("file://localhost/srv/home%20dirs") << QByteArray("/srv/home dirs");
        QTest::newRow("escaped slashes and percent")
            << QByteArray("file:///srv/a%25b/%23c%3F") << QByteArray("/srv/a%b/#c?");
        // A path the system reads as "/fileserver/share", which the saved form then names.
        QTest::newRow("two slashes in front")
            << QByteArray("file:////fileserver/share") << QByteArray("/fileserver/share");
        // Scheme and host are read ignoring case; a trailing slash, an escaped one and the root name the folder a
        // path of the same bytes names.
        QTest::newRow("scheme and host in capitals") << QByteArray("FILE://LOCALHOST/srv/x") << QByteArray("/srv/x");
        QTest::newRow("a trailing slash") << QByteArray("file:///srv/x/") << QByteArray("/srv/x");
        QTest::newRow("an escaped slash") << QByteArray("file:///srv/a%2Fb") << QByteArray("/srv/a/b");
        QTest::newRow("the root") << QByteArray("file:///") << QByteArray("/");
    }
    void aFolderUrlNamesTheSameFolderAfterASave()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, path);
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/000-Job", "copydelete=0\ncpoptions=-a\nDestination=" + url +
                                                     "\nsubfolder=/\nwithin=1\nsetOwner=False\n"));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(kit::encodeFileName(jobs.first()->destinationFolder.posixPath()), path);
        // A change to the job makes the save write its file anew, the URL from the folder read.
        jobs.first()->cpoptions = QStringLiteral("-a -v");
        QVERIFY(DistWrite(jobs));
        jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
        QCOMPARE(kit::encodeFileName(jobs.first()->destinationFolder.posixPath()), path);
    }
};

QTEST_GUILESS_MAIN(TestDistSavedUrls)
#include "tst_distsavedurls.moc"
