#include "ArchiverTestSupport.h"

#include "tools/archiver/ZipCheck.h"
#include "tools/archiver/ZipWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ArchiverTest;
using archivertool::CheckOutcome;
using archivertool::ZipWriter;

// The zip writer and the test that an archive passes before it is put in place.
class TestZipWriter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_temp;

    struct Written
    {
        QString path;
        quint64 entries = 0;
        QByteArray digest;
    };

    // An archive of three entries (a text, noise across two chunks, a link), finished but not put in place.
    Written writeSample(ZipWriter& zip)
    {
        Written out;
        if (!zip.create(m_temp->path()))
            return out;
        const QByteArray text = QByteArray("line of text\n").repeated(50);
        const QByteArray bytes = noise(150000, 11);
        zip.openEntry("u/text.txt", kFixtureTime, quint64(text.size()), ZipWriter::Kind::File);
        zip.write(text.constData(), text.size());
        zip.closeEntry();
        zip.openEntry("u/noise.bin", kFixtureTime, quint64(bytes.size()), ZipWriter::Kind::File);
        zip.write(bytes.constData(), 100000);
        zip.write(bytes.constData() + 100000, bytes.size() - 100000);
        zip.closeEntry();
        zip.openEntry("u/link", kFixtureTime, 4, ZipWriter::Kind::Link);
        zip.write("text", 4);
        zip.closeEntry();
        if (zip.finish())
            out = {zip.temporaryPath(), zip.entryCount(), zip.digest()};
        return out;
    }

    static CheckOutcome test(const Written& w, QString* problem)
    {
        return archivertool::testArchive(w.path, w.entries, w.digest, {}, problem);
    }

    static void patch(const QString& path, qint64 at, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(at < 0 ? file.size() + at : at));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        ::tzset();
    }
    void init() { m_temp = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        archivertool::setFaultInjector({});
        m_temp.reset();
    }

    // The test passes an archive as written and fails it for any damage: to the data, to a record of the central
    // directory or of a local header, to the end records, or when the entries are not the ones written.
    void testFindsDamage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("problem");
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("a data byte") << "data"
                                     << "an entry's data";
        QTest::newRow("a central CRC") << "central crc"
                                       << "the record of entry 1 is damaged";
        QTest::newRow("a local name") << "local name"
                                      << "the record of entry 1 is damaged";
        QTest::newRow("the end record") << "end"
                                        << "its end records are missing or damaged";
        QTest::newRow("cut short") << "truncate"
                                   << "its end records are missing or damaged";
        QTest::newRow("another entry count") << "count"
                                             << "it lists 3 entries instead of 4";
        QTest::newRow("other entries") << "digest"
                                       << "its entries are not the ones written";
    }
    void testFindsDamage()
    {
        QFETCH(QString, damage);
        QFETCH(QString, problem);
        ZipWriter zip(9);
        Written w = writeSample(zip);
        QVERIFY(!w.path.isEmpty());
        const QByteArray bytes = readFile(w.path);
        const qint64 central = bytes.indexOf("PK\x01\x02");
        if (damage == "data")
            patch(w.path, 30 + 10 + 5, "\xFF\xFF\xFF");
        else if (damage == "central crc")
            patch(w.path, central + 16, "XXXX");
        else if (damage == "local name")
            patch(w.path, 30, "U");
        else if (damage == "end")
            patch(w.path, -22, "PK\x05\x07");
        else if (damage == "truncate")
            QVERIFY(QFile::resize(w.path, bytes.size() - 5));
        else if (damage == "count")
            w.entries = 4;
        else if (damage == "digest")
            w.digest = QByteArray(w.digest.size(), 'x');

        QString found;
        const CheckOutcome outcome = test(w, &found);
        QCOMPARE(outcome, damage.isEmpty() ? CheckOutcome::Passed : CheckOutcome::Failed);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
    }

    // A folder entry is stored with nothing in it, its mode and the folder bit in its attributes. The test knows
    // folder entries: it fails an entry whose name and attributes disagree about being a folder, and one whose
    // attributes are not the ones written.
    void folderEntries_data()
    {
        QTest::addColumn<int>("record"); // the central record patched, 0 for the first
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("as written") << -1 << QByteArray() << "";
        QTest::newRow("folder without the DOS folder bit")
            << 1 << QByteArray("\x00\x00\xe8\x41", 4) << "entry 2 is not clearly a folder or a file";
        QTest::newRow("folder marked a file")
            << 1 << QByteArray("\x10\x00\xa4\x81", 4) << "entry 2 is not clearly a folder or a file";
        QTest::newRow("file marked a folder")
            << 0 << QByteArray("\x10\x00\xed\x41", 4) << "entry 1 is not clearly a folder or a file";
        QTest::newRow("another folder mode")
            << 1 << QByteArray("\x10\x00\xed\x41", 4) << "its entries are not the ones written";
        QTest::newRow("another file mode")
            << 0 << QByteArray("\x00\x00\x80\x81", 4) << "its entries are not the ones written";
    }
    void folderEntries()
    {
        QFETCH(int, record);
        QFETCH(QByteArray, attributes);
        QFETCH(QString, problem);
        ZipWriter zip(9);
        QVERIFY(zip.create(m_temp->path()));
        QVERIFY(zip.openEntry("u/a.txt", kFixtureTime, 2, ZipWriter::Kind::File, 0644));
        QVERIFY(zip.write("a\n", 2) && zip.closeEntry());
        QVERIFY(zip.openEntry("u/empty/", kFixtureTime, 0, ZipWriter::Kind::Folder, 0750));
        QVERIFY(!zip.write("x", 1));
        QVERIFY(zip.closeEntry());
        QVERIFY(zip.addFolder("u/other/", kFixtureTime + 2, 0700));
        QVERIFY(zip.finish());
        Written w{zip.temporaryPath(), zip.entryCount(), zip.digest()};
        QCOMPARE(w.entries, 3u);

        const ZipListing listing = readZip(w.path);
        QVERIFY2(listing.error.isEmpty(), qPrintable(listing.error));
        const ZipEntry& folder = listing.entries.at(1);
        QCOMPARE(folder.name, QByteArray("u/empty/"));
        QCOMPARE(folder.method, 0);
        QCOMPARE(folder.madeBy, 0x0314ul);
        QCOMPARE(folder.externalAttributes, 0x41e80010ul);
        QCOMPARE(folder.data, QByteArray());
        QCOMPARE(listing.entries.at(0).externalAttributes, 0x81a40000ul);
        QCOMPARE(listing.entries.at(2).externalAttributes, 0x41c00010ul);
        QCOMPARE(unzipTest(w.path), QString());

        if (record >= 0) {
            const QByteArray bytes = readFile(w.path);
            qsizetype at = bytes.indexOf("PK\x01\x02");
            for (int k = 0; k < record; ++k)
                at = bytes.indexOf("PK\x01\x02", at + 1);
            patch(w.path, at + 38, attributes);
        }
        QString found;
        QCOMPARE(test(w, &found), problem.isEmpty() ? CheckOutcome::Passed : CheckOutcome::Failed);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
    }

    // The test asks to keep the window alive before every chunk it reads, and stops when asked to.
    void testStops()
    {
        ZipWriter zip(1);
        const Written w = writeSample(zip);
        int calls = 0;
        QString problem;
        QCOMPARE(archivertool::testArchive(
                     w.path, w.entries, w.digest, [&] { return ++calls == 3; }, &problem),
                 CheckOutcome::Stopped);
        QCOMPARE(calls, 3);
    }

    // Readable by its owner alone whatever the umask; put in place whole over an older file; nothing left on
    // abandon.
    void createsPrivateAndCommits()
    {
        const mode_t old = ::umask(0);
        {
            ZipWriter zip(9);
            const Written w = writeSample(zip);
            ::umask(old);
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(w.path).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, 0600u);
            QVERIFY(QFileInfo(w.path).fileName().startsWith(QStringLiteral(".")));
            const QString target = m_temp->path() + QStringLiteral("/u.zip");
            writeFile(target, "older");
            QVERIFY(zip.commit("u.zip"));
            QCOMPARE(readZip(target).entries.size(), 3);
        }
        ::umask(old);
        QCOMPARE(namesIn(m_temp->path()), QStringList{"u.zip"});
        {
            ZipWriter zip(9);
            QVERIFY(zip.create(m_temp->path()));
            QVERIFY(zip.openEntry("x", kFixtureTime, 0, ZipWriter::Kind::File));
        }
        QCOMPARE(namesIn(m_temp->path()), QStringList{"u.zip"});
    }

    // Times outside what the format holds are brought to its first or last moment.
    void dosTimes_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the fixture") << kFixtureTime << "2021-03-04 05:06:08";
        QTest::newRow("an odd second") << kFixtureTime + 1 << "2021-03-04 05:06:08";
        QTest::newRow("before 1980") << qint64(0) << "1980-01-01 00:00:00";
        QTest::newRow("after 2107") << qint64(7258118400) << "2107-12-31 23:59:58";
    }
    void dosTimes()
    {
        QFETCH(qint64, time);
        QFETCH(QString, shown);
        ZipWriter zip(9);
        QVERIFY(zip.create(m_temp->path()));
        QVERIFY(zip.openEntry("t", time, 0, ZipWriter::Kind::File) && zip.closeEntry() && zip.finish());
        QCOMPARE(readZip(zip.temporaryPath()).entries.at(0).modified.toString("yyyy-MM-dd HH:mm:ss"), shown);
    }

    // Names are stored as their bytes; the UTF-8 flag marks the ones that are UTF-8 and not plain ASCII.
    void nameFlags_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ASCII") << QByteArray("u/plain.txt") << false;
        QTest::newRow("UTF-8") << QByteArray("u/Zo\xC3\xAB.txt") << true;
        QTest::newRow("Latin 1 bytes") << QByteArray("u/Zo\xEB.txt") << false;
    }
    void nameFlags()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, utf8);
        ZipWriter zip(9);
        QVERIFY(zip.create(m_temp->path()));
        QVERIFY(zip.openEntry(name, kFixtureTime, 0, ZipWriter::Kind::File) && zip.closeEntry() && zip.finish());
        const ZipEntry entry = readZip(zip.temporaryPath()).entries.at(0);
        QCOMPARE(entry.name, name);
        QCOMPARE(bool(entry.flag & 0x800), utf8);
    }

    // A write that fails, whichever of the archive's writes it is (headers, data, the central directory, the end
    // records), is reported and never gives a finished archive; abandoning it leaves nothing behind.
    void everyWriteFailure()
    {
        int total = 0;
        {
            archivertool::setFaultInjector(
                [&](const QString& step, const QString&) { return step == "write" && !++total; });
            ZipWriter zip(9);
            QVERIFY(!writeSample(zip).path.isEmpty());
        }
        QVERIFY(total > 20);
        int writes = 0;
        int failAt = 0;
        archivertool::setFaultInjector(
            [&](const QString& step, const QString&) { return step == "write" && writes++ == failAt; });
        for (; failAt < total; ++failAt) {
            writes = 0;
            ZipWriter zip(9);
            QVERIFY2(writeSample(zip).path.isEmpty(), qPrintable(QString::number(failAt)));
            QVERIFY2(zip.errorString().startsWith(QStringLiteral("could not write the archive")),
                     qPrintable(zip.errorString()));
            zip.abandon();
            QCOMPARE(namesIn(m_temp->path()), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestZipWriter)
#include "tst_zipwriter.moc"
