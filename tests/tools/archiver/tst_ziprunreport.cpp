#include "ZipRunFixture.h"

#include <climits>

using namespace ArchiverTest;

// What the archiving run shows while it goes: the bars, the log's folder lines and its end, replaced archives named,
// the labels set by the menu's index, and the destination read for every folder.
class TestZipRunReport : public QObject, private ZipRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { pinZone(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A file of 250,000 bytes goes in three chunks; before each the bars show 100,000, 200,000 and 250,000 bytes
    // against the folder's measured size; at the end both bars stand at 0 again.
    void chunksMoveTheBars()
    {
        makeUser("carol", noise(250000, 3), "big.bin");
        m_pane.run({"carol"}, {"carol"});
        const quint64 total = ZipModule::srcTotal;
        QVERIFY(total >= 250000);
        QList<int> folder, overall;
        for (quint64 position : {100000ull, 200000ull, 250000ull}) {
            folder.append(ZipModule::barValues(1, position, total).folder);
            overall.append(ZipModule::barValues(1, position, total).overall);
        }
        QCOMPARE(m_pane.folderValues, folder + QList<int>{0});
        QCOMPARE(m_pane.overallValues, overall + QList<int>{0});
        QVERIFY(m_pane.pumps >= 3);
    }

    // An archive put in place over an earlier one of its name (an archive, or anything else at the name) is named
    // under its folder's line, on the main thread and on the pool alike; the end counts new and replaced archives,
    // and a folder whose archive failed counts as neither.
    void replacedArchivesAreNamed_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("main thread") << 0;
        QTest::newRow("pool") << 3;
    }

    void replacedArchivesAreNamed()
    {
        QFETCH(int, threads);
        for (const char* name : {"alice", "bob", "carol", "dave"})
            makeUser(name);
        writeFile(archive("alice"), "last term's archive");
        // carol's name holds a link to another file, which stays as it is: the link is what the archive replaces.
        const QString elsewhere = m_temp->path() + QStringLiteral("/elsewhere.zip");
        writeFile(elsewhere, "not carol's");
        QVERIFY(QFile::link(elsewhere, archive("carol")));
        // dave's archive cannot be put in place: a folder stands at its name.
        QVERIFY(QDir().mkpath(archive("dave") + QStringLiteral("/inside")));
        const QStringList all{"alice", "bob", "carol", "dave"};
        const ZipModule::RunResult result = m_pane.run(all, all, 0, 9, threads);
        QCOMPARE(result.archived, 3);
        QCOMPARE(result.replaced, 2);
        const QStringList lines = m_pane.lines();
        const auto after = [&lines](const QString& folderLine) {
            for (qsizetype k = 0; k + 1 < lines.size(); ++k)
                if (lines[k].startsWith(folderLine + " ("))
                    return lines[k + 1];
            return QStringLiteral("<no line>");
        };
        QCOMPARE(after(user("alice")), "   Replaced the earlier archive " + archive("alice") + ".");
        QCOMPARE(after(user("carol")),
                 "   Replaced the link " + archive("carol") + "; what it pointed to is unchanged.");
        QVERIFY2(!after(user("bob")).contains("Replaced"), qPrintable(m_pane.log));
        QVERIFY2(after(user("dave")).startsWith("   Not archived: "), qPrintable(m_pane.log));
        QCOMPARE(lines.filter("Replaced the ").size(), qsizetype(2));
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{"Archives: 1 new, 2 replaced an earlier one.", "Finished with 1 error."}));
        QCOMPARE(unzipTest(archive("alice")), QString());
        QVERIFY(!QFileInfo(archive("carol")).isSymLink());
        QCOMPARE(unzipTest(archive("carol")), QString());
        QFile kept(elsewhere);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not carol's"));
    }

    void noRowChecked()
    {
        makeUser("bob");
        const ZipModule::RunResult result = m_pane.run({"bob"}, {});
        QCOMPARE(result.archived, 0);
        QCOMPARE(m_pane.overallMaximum, 0);
        QCOMPARE(m_pane.log, QStringLiteral("Done."));
        QCOMPARE(namesIn(m_archives), QStringList());
    }

    // The label of zipSetLabelMenu is taken by its index: "Don't change" (and an index outside the menu) leaves the
    // folder's label alone; every other item sets its label and tells the row.
    void labelsByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("label");
        QTest::newRow("Don't change") << 0 << -1;
        QTest::newRow("None") << 1 << 0;
        QTest::newRow("Red") << 2 << 6;
        QTest::newRow("Orange") << 3 << 7;
        QTest::newRow("Green") << 5 << 2;
        QTest::newRow("Gray") << 8 << 1;
        QTest::newRow("outside the menu") << 9 << -1;
    }

    void labelsByIndex()
    {
        QFETCH(int, index);
        QFETCH(int, label);
        makeUser("bob");
        QVERIFY(kit::FolderItem(user("bob")).setFinderLabel(3));
        m_pane.run({"alice", "bob"}, {"bob"}, index);
        QCOMPARE(labelOf(user("bob")), label < 0 ? 3 : label);
        const QList<QPair<int, int>> rows = label < 0 ? QList<QPair<int, int>>() : QList<QPair<int, int>>{{1, label}};
        QCOMPARE(m_pane.labelled, rows);
    }

    // The destination is read for every folder: a change during the run takes effect from the next folder on.
    void destinationReadPerFolder()
    {
        makeUser("bob");
        makeUser("dora");
        const QString second = m_temp->path() + QStringLiteral("/Second");
        QVERIFY(QDir().mkpath(second));
        m_pane.onPump = [&] { m_pane.destination = kit::FolderItem(second); };
        m_pane.run({"bob", "dora"}, {"bob", "dora"});
        QVERIFY(QFileInfo::exists(archive("bob")));
        QVERIFY(QFileInfo::exists(second + QStringLiteral("/dora.zip")));
    }

    void logLine_data()
    {
        QTest::addColumn<quint64>("items");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("thousands and megabytes") << 1234ull << 52428800ull << "/U/a (1,234 items, 50.00 MB)\r";
        QTest::newRow("nothing") << 0ull << 0ull << "/U/a (0 items, 0.00 MB)\r";
        QTest::newRow("below one MB") << 1ull << 4096ull << "/U/a (1 items, 0.00 MB)\r";
        QTest::newRow("half a MB") << 7ull << 524288ull << "/U/a (7 items, 0.50 MB)\r";
        QTest::newRow("large") << 1234567890ull << 5497558138880ull << "/U/a (1,234,567,890 items, 5,242,880.00 MB)\r";
    }

    void logLine()
    {
        QFETCH(quint64, items);
        QFETCH(quint64, bytes);
        QFETCH(QString, line);
        QCOMPARE(ZipModule::folderLogLine(QStringLiteral("/U/a"), items, bytes), line);
    }

    void bars_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("folder");
        QTest::addColumn<int>("overall");
        QTest::newRow("first chunk") << 1 << 100000ull << 253952ull << 196 << 4;
        QTest::newRow("folder read") << 2 << 1000ull << 1000ull << 500 << 20;
        QTest::newRow("more bytes than blocks") << 1 << 3000ull << 1000ull << 1500 << 31;
        QTest::newRow("nothing measured") << 3 << 5000ull << 0ull << 0 << 20;
        QTest::newRow("beyond the bar") << 1 << ~0ull << 1ull << INT_MAX << INT_MAX;
    }

    void bars()
    {
        QFETCH(int, p);
        QFETCH(quint64, done);
        QFETCH(quint64, total);
        QFETCH(int, folder);
        QFETCH(int, overall);
        const ZipModule::BarValues values = ZipModule::barValues(p, done, total);
        QCOMPARE(values.folder, folder);
        QCOMPARE(values.overall, overall);
    }
};

QTEST_GUILESS_MAIN(TestZipRunReport)
#include "tst_ziprunreport.moc"
