#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/Places.h"

#include "DistStoreTestSupport.h"
#include "DistTestSupport.h"
#include "kit/FileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace distributortool;
using namespace diststoretest;
using kit::places::Place;

class TestDistStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return distributionsFolder(); }
    // A folder with something in it at a set file's name: that file cannot be written, nor the folder removed.
    void block(const QString& name) const
    {
        QVERIFY(QDir().mkpath(folder() + u'/' + name));
        QVERIFY(writeFile(folder() + u'/' + name + "/keep", "x"));
    }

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

    void fileNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("first") << 0 << "Distribution 1" << "000-Distribution 1";
        QTest::newRow("twelfth") << 11 << "Fonts" << "011-Fonts";
        QTest::newRow("last three-digit") << 999 << "x" << "999-x";
        QTest::newRow("four digits") << 1000 << "x" << "1000-x";
        QTest::newRow("empty name") << 3 << "" << "003-";
        QTest::newRow("a name with a dash") << 4 << "Year 7 - Term 2" << "004-Year 7 - Term 2";
        QTest::newRow("a slash stays inside the folder") << 0 << "../../etc/passwd" << "000-..%2F..%2Fetc%2Fpasswd";
        QTest::newRow("a percent sign") << 0 << "100% %2F" << "000-100%25 %252F";
        // A hand-edited file can name a job with a NUL, which no file name can hold.
        QTest::newRow("a NUL") << 2 << QStringLiteral("Year 7%1 Term 2").arg(QChar(u'\0')) << "002-Year 7%00 Term 2";
    }

    void fileNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        QCOMPARE(setFileName(index, name), fileName);
        QCOMPARE(nameFromSetFileName(fileName), name);
    }

    // The file other copies of the program read: the lines and their order, items as encoded file URLs.
    void writtenFile()
    {
        auto job = makeJob(QStringLiteral("Weekly Update"));
        job->copydelete = 1;
        job->cpoptions = QStringLiteral("-a -v");
        job->destinationFolder = kit::FolderItem(QStringLiteral("/srv/home dirs"));
        job->sourceFolder = kit::FolderItem(QString::fromUtf8("/Shared/Wëlcome & Co.txt"));
        job->subfolder = QStringLiteral("/Documents/");
        job->within = 2;
        job->SetOwner = true;
        job->Log = QStringLiteral("never saved");
        job->pw = QStringLiteral("never saved");
        QVERIFY(DistWrite({job}));
        QCOMPARE(entries(folder()), QStringList{"000-Weekly Update"});
        QCOMPARE(readText(folder() + "/000-Weekly Update"), readFixture("saved/000-Weekly Update"));

        // A job without items writes no item lines.
        QVERIFY(DistWrite({makeJob(QStringLiteral("Plain"))}));
        QCOMPARE(readText(folder() + "/000-Plain"),
                 QStringLiteral("copydelete=0\ncpoptions=-a\nsubfolder=/\nwithin=1\nsetOwner=False\n"));

        // A name too long for a file name: the file's name holds as many whole characters as fit in 255 bytes,
        // and a last line the whole name.
        QVERIFY(DistWrite({makeJob(QString(86, QChar(0x5B66)))}));
        const QString cut = "000-" + QString(83, QChar(0x5B66));
        QCOMPARE(entries(folder()), QStringList{cut});
        QCOMPARE(readText(folder() + u'/' + cut), readFixture("saved/long-name.txt"));
    }

    // Jobs come back as they were written, in their order, whatever their names and values hold.
    void roundTrip()
    {
        QList<std::shared_ptr<DistributionObj>> jobs;
        for (const QString& name : {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")})
            jobs.append(makeJob(name));
        jobs.append(makeJob(QString::fromUtf8("Ærø / 100% = ok")));
        jobs.last()->cpoptions = QStringLiteral("-a --preserve=mode=x");
        jobs.last()->subfolder = QString::fromUtf8("/Mes Documents=été/");
        jobs.last()->destinationFolder = kit::FolderItem(QString::fromUtf8("/home/été dirs"));
        jobs.last()->sourceFolder = kit::FolderItem(QStringLiteral("/not/there yet #1?.txt"));
        jobs.last()->copydelete = 2;
        jobs.last()->within = 3;
        jobs.last()->SetOwner = true;
        jobs.append(makeJob(QString()));
        jobs.last()->within = 0;
        jobs.last()->cpoptions.clear();

        QVERIFY(DistWrite(jobs));
        const auto read = DistRead();
        QStringList expected = settings(jobs);
        expected.last().replace(0, 0, QStringLiteral("Distribution 4"));
        QCOMPARE(settings(read), expected);
        for (const auto& job : read)
            QCOMPARE(job->state, 4);
    }

    // Beyond 1000 jobs the prefix grows a digit; the jobs still come back in their order and under their names.
    void manyJobs()
    {
        QList<std::shared_ptr<DistributionObj>> jobs;
        for (int i = 0; i < 1005; ++i)
            jobs.append(makeJob(QStringLiteral("Job %1").arg(i)));
        QVERIFY(DistWrite(jobs));
        QVERIFY(QFile::exists(folder() + "/1000-Job 1000"));
        QCOMPARE(settings(DistRead()), settings(jobs));
    }

    // Hand-made and older files: keys in any case, values with "=", numbers out of range or not numbers, keys
    // with blanks, several jobs in one file, key lines without a job, missing items, Mac line endings.
    void tolerantReading()
    {
        QVERIFY(QDir().mkpath(folder() + "/old"));
        for (const QString& name : entries(fixturePath(QStringLiteral("saved/tolerant"))))
            QFile::copy(fixturePath("saved/tolerant/" + name), folder() + "/" + name);
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("saved/tolerant/old/000-Inside")), folder() + "/old/000-Inside"));

        QCOMPARE(settings(DistRead()), (QStringList{
                                           "Capitals|1|-a -v|||/Documents/|2|owner",
                                           "Values|0|-a --x=y|||/a=b/|1|-",
                                           "Blanks|0|-a|||/|0|owner",
                                           "Distribution 3|0|-a|||/|1|-",
                                           "Two jobs|1|-a|||/|1|-",
                                           "Two jobs|2|-a|||/|0|-",
                                           "Missing items|0|-a|/nonexistent/home dir|/nonexistent/a b.txt|/|1|-",
                                           "Mac|2|-R|/Users|/Shared/Kit|/Library/Fonts/|3|-",
                                       }));
    }

    // A name saved without a name is numbered after the rows that were there before it.
    void unnamedJobsNumberedAfterEarlierRows()
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/000-", "copydelete=0\n"));
        QCOMPARE(DistRead(3).first()->dName, QStringLiteral("Distribution 3"));
    }

    void emptyOrMissingFolder()
    {
        QVERIFY(DistRead().isEmpty());
        QVERIFY(QFileInfo(folder()).isDir());
        QVERIFY(DistRead().isEmpty());
    }

    void nothingWhileQuitting()
    {
        Module1::quitting = true;
        QVERIFY(DistRead().isEmpty());
        QVERIFY(!QFileInfo::exists(kit::places::preferencesFolder()));
    }

    // A save removes only the files that held a job: the old set file goes; foreign files, links (and what they
    // name) and folders, empty or not, stay.
    void aSaveRemovesOnlyWhatHeldAJob()
    {
        QVERIFY(QDir().mkpath(folder() + "/empty"));
        QVERIFY(QDir().mkpath(folder() + "/full"));
        QVERIFY(writeFile(folder() + "/full/keep.txt", "x"));
        QVERIFY(writeFile(folder() + "/007-Old job", "copydelete=0\n"));
        QVERIFY(writeFile(folder() + "/.DS_Store", "x"));
        QVERIFY(writeFile(folder() + "/notes.txt", "no job here\n"));
        const QString target = m_dir->filePath(QStringLiteral("target.txt"));
        QVERIFY(writeFile(target, "linked"));
        QVERIFY(QFile::link(target, folder() + "/link"));

        QCOMPARE(DistRead().size(), 1);
        QVERIFY(DistWrite({makeJob(QStringLiteral("New"))}));
        QCOMPARE(entries(folder()), (QStringList{".DS_Store", "000-New", "empty", "full", "link", "notes.txt"}));
        QCOMPARE(readText(target), QStringLiteral("linked"));
        QCOMPARE(Module1::alert.pending, false);
    }

    // "Distributions" a link to another, root-owned folder: the start and a save keep what that folder held.
    void aDistributionsFolderThatIsALinkKeepsWhatItHolds()
    {
        const QString other = m_dir->filePath(QStringLiteral("etc-like"));
        QVERIFY(QDir().mkpath(other + "/empty"));
        QVERIFY(writeFile(other + "/important.conf", "keep=me\n"));
        QVERIFY(QDir().mkpath(kit::places::preferencesFolder()));
        QVERIFY(QFile::link(other, folder()));
        QVERIFY(DistRead().isEmpty());
        QVERIFY(DistWrite({makeJob(QStringLiteral("Fonts"))}));
        QCOMPARE(entries(other), (QStringList{"000-Fonts", "empty", "important.conf"}));
        QCOMPARE(readText(other + "/important.conf"), QStringLiteral("keep=me\n"));
        QCOMPARE(settings(DistRead()), QStringList{"Fonts|0|-a|||/|1|-"});
    }

    // A set file named by bytes that are no UTF-8 (a Latin-1 "café") is a job like any other: read (its name shown
    // as well as it decodes), and saved again under the very same bytes.
    void aFileNameThatIsNoTextIsReadAndKept()
    {
        QVERIFY(QDir().mkpath(folder()));
        const QByteArray name = "000-caf\xE9";
        const QString path = folder() + u'/' + kit::decodeFileName(name);
        const int fd = ::open(kit::encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "copydelete=1\nsubfolder=/x/\n", 27) == 27);
        ::close(fd);
        const auto jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(kit::encodeFileName(jobs.at(0)->dName), QByteArray("caf\xE9"));
        QCOMPARE(jobs.at(0)->subfolder, QStringLiteral("/x/"));
        QVERIFY(DistWrite(jobs));
        QCOMPARE(kit::FolderItem(folder()).children().size(), 1);
        struct stat info;
        QVERIFY(::lstat(kit::encodeFileName(path).constData(), &info) == 0);
        const auto again = DistRead();
        QCOMPARE(settings(again), settings(jobs));
    }

    // A "name=" line without a name gives none: the job keeps the name its file's name gives, and comes back as
    // saved.
    void anEmptyNameLineGivesNoName()
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/000-Job", "copydelete=0\nname=\n"));
        QVERIFY(writeFile(folder() + "/001-", "copydelete=2\nname=\n"));
        const auto jobs = DistRead();
        QCOMPARE(settings(jobs), (QStringList{"Job|0|-a|||/|1|-", "Distribution 1|2|-a|||/|1|-"}));
        QVERIFY(DistWrite(jobs));
        QCOMPARE(settings(DistRead()), settings(jobs));
    }

    // A job renamed since the start, saved while another job's file cannot be written: the next start reads it
    // once, as it was saved before.
    void aRenamedJobComesBackOnce()
    {
        QVERIFY(DistWrite({makeJob(QStringLiteral("A")), makeJob(QStringLiteral("B"))}));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 2);
        jobs[0]->dName = QStringLiteral("Renamed");
        jobs.append(makeJob(QStringLiteral("Blocked")));
        block(QStringLiteral("002-Blocked"));
        QVERIFY(!DistWrite(jobs));
        QStringList names;
        for (const auto& job : DistRead())
            names.append(job->dName);
        QCOMPARE(names, (QStringList{"A", "B"}));
    }

    // A name longer than a file name can be (86 CJK characters are 258 bytes) is kept: its file's name is cut to
    // what the file system takes, the number in front keeps it unique, and the file holds the whole name.
    void aNameTooLongForAFileNameIsKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("86 CJK characters") << QString(86, QChar(0x5B66));
        QTest::newRow("300 letters") << QString(300, u'n');
        QTest::newRow("a cut inside %25") << QString(249, u'p') + "%%%";
        QTest::newRow("a cut inside a pair") << QString(125, u'q') + QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(40);
        QTest::newRow("a line break in it") << QString(120, u'r') + "\ncopydelete=2\n" + QString(150, u's');
    }
    void aNameTooLongForAFileNameIsKept()
    {
        QFETCH(QString, name);
        QList<std::shared_ptr<DistributionObj>> jobs{makeJob(name), makeJob(name), makeJob(QStringLiteral("Short"))};
        jobs[1]->subfolder = QStringLiteral("/second/");
        QVERIFY(DistWrite(jobs));
        QVERIFY(!Module1::alert.pending);
        const QStringList files = entries(folder());
        QCOMPARE(files.size(), 3);
        for (const QString& file : files)
            QVERIFY2(QFile::encodeName(file).size() <= 255, qPrintable(file));
        QCOMPARE(files.last(), QStringLiteral("002-Short"));
        const QString kept = QString(name).replace(u'\n', u' ');
        QStringList expected = settings(jobs);
        expected[0].replace(0, name.size(), kept);
        expected[1].replace(0, name.size(), kept);
        QCOMPARE(settings(DistRead()), expected);
        // Saved again, the jobs stay as they were and no file is left over.
        QVERIFY(DistWrite(DistRead()));
        QCOMPARE(settings(DistRead()), expected);
        QCOMPARE(entries(folder()).size(), 3);
    }

    // A line break pasted into the sub-path or the copy options never starts a line of its own: the file reads
    // back as the one job it was, the break a blank.
    void lineBreaksInValuesMakeNoSecondJob()
    {
        auto job = makeJob(QStringLiteral("Fonts"));
        job->subfolder = QStringLiteral("/Library/Fonts\ncopydelete=2\nDestination=file:///etc");
        job->cpoptions = QStringLiteral("-a\r\n-v\rcopydelete=1");
        job->destinationFolder = kit::FolderItem(QStringLiteral("/srv/home"));
        QVERIFY(DistWrite({job}));
        const auto read = DistRead();
        QCOMPARE(settings(read), QStringList{"Fonts|0|-a  -v copydelete=1|/srv/home||"
                                             "/Library/Fonts copydelete=2 Destination=file:///etc|1|-"});
    }

    void folderThatCannotBeMade()
    {
        QVERIFY(writeFile(kit::places::preferencesFolder(), "a file where the folder should be"));
        QVERIFY(!DistWrite({makeJob(QStringLiteral("Lost?"))}));
        QVERIFY(Module1::alert.pending);
    }

    // A name that cannot be a file name as it stands is written in the form the writer uses for "/" and "%", and
    // comes back as it was; the job saved before under the other name goes.
    void everyNameSaves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a NUL inside") << QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
        QTest::newRow("a NUL alone") << QString(QChar(u'\0'));
        QTest::newRow("NUL, slash and percent") << QStringLiteral("50%/") + QChar(u'\0');
        QTest::newRow("a leading colon") << QStringLiteral(":delet");
    }
    void everyNameSaves()
    {
        QFETCH(QString, name);
        QVERIFY(DistWrite({makeJob(QStringLiteral("First")), makeJob(QStringLiteral("Second"))}));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 2);
        jobs[0]->dName = name;
        QVERIFY(DistWrite(jobs));
        QStringList names;
        for (const auto& job : DistRead())
            names.append(job->dName);
        QCOMPARE(names, (QStringList{name, QStringLiteral("Second")}));
        QCOMPARE(entries(folder()).size(), 2);
    }

    // A job in a hand-made file whose name does not begin with a number: its file goes once the job is saved under
    // its own name, so that it comes back once.
    void aJobOfAFileWithoutNumberComesBackOnce()
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/:delet", "copydelete=0\nsubfolder=/x/\n"));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0]->dName, QStringLiteral("et"));
        QVERIFY(DistWrite(jobs));
        QCOMPARE(entries(folder()), QStringList{"000-et"});
        QStringList read;
        for (const auto& job : DistRead())
            read.append(job->dName + job->subfolder);
        QCOMPARE(read, QStringList{"et/x/"});
    }
};

QTEST_GUILESS_MAIN(TestDistStore)
#include "tst_diststore.moc"
