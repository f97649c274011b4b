// A file whose rows and table would not fit into the memory available refused before it is read, and one whose
// later rows show it refused as soon as they do, each with a message that says so and the earlier import kept;
// a school's roster well inside what a computer has.
#include "SourceCostSupport.h"
#include "TestData.h"
#include "import/ImportFile.h"
#include "import/SourceFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sourcecost;

class TestSourceRefusal : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Module1::init();
        importer::setTableBuilder({});
        kit::setAvailableMemory(-1);
    }
    void cleanup() { kit::setAvailableMemory(-1); }

    void importUnderAnAddressSpaceLimit_data();
    void importUnderAnAddressSpaceLimit();
    void fileThatWouldNotFitIsRefusedBeforeItIsRead_data();
    void fileThatWouldNotFitIsRefusedBeforeItIsRead();
    void rowsCostlierThanTheFirstBlockEndTheReading();
    void rowsWiderThanTheFirstBlockEndTheReading();
    void xmlExportIsLeftToItsReader();
    void schoolRostersStayWellInside();

private:
    QTemporaryDir m_dir;
};

// A roster whose reading fits into what the heap holds free and the space still to map is read under a limit on
// address space, though the limit less all the process mapped would not hold it; one that would not fit is refused
// with the message, before the allocator runs out, and the child ends by itself.
void TestSourceRefusal::importUnderAnAddressSpaceLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("grown");
    QTest::addColumn<qint64>("headroom");
    QTest::addColumn<int>("expected"); // 0 read whole, 10 refused for want of memory
    QTest::newRow("fits the heap held free") << 150'000 << 320 * MB << 48 * MB << 0;
    QTest::newRow("fits what is left to map") << 150'000 << qint64(0) << 320 * MB << 0;
    QTest::newRow("fits neither") << 600'000 << 96 * MB << 48 * MB << 10;
}

void TestSourceRefusal::importUnderAnAddressSpaceLimit()
{
    QFETCH(int, rows);
    QFETCH(qint64, grown);
    QFETCH(qint64, headroom);
    QFETCH(int, expected);
    const QString path = m_dir.filePath(QStringLiteral("roster-%1.csv").arg(rows));
    QVERIFY(writeFile(path, roster(rows)));
    const int status = underAddressSpaceLimit(grown, headroom, [=] {
        kit::setAvailableMemory(-1);
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        if ((probe.problem == SourceProblem::OutOfMemory) != (expected == 10))
            return 2;
        earlierImport();
        const importer::FileRoad road = importer::importFile(path, {});
        if (road == importer::FileRoad::Delimited && Module1::numofusers == rows + 1)
            return 0;
        if (road == importer::FileRoad::Ended &&
            Module1::alert.message.startsWith(QStringLiteral("There is not enough memory")) &&
            Module1::tline == QStringList({"", "old 1", "old 2"}))
            return 10;
        return 1;
    });
    QCOMPARE(status, expected);
}

void TestSourceRefusal::fileThatWouldNotFitIsRefusedBeforeItIsRead_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("refused");
    QTest::newRow("not enough") << 20 * MB << true;
    QTest::newRow("enough") << 4096 * MB << false;
}

void TestSourceRefusal::fileThatWouldNotFitIsRefusedBeforeItIsRead()
{
    QFETCH(qint64, available);
    QFETCH(bool, refused);
    const QString path = m_dir.filePath("large.csv");
    QVERIFY(writeFile(path, roster(200'000)));
    kit::setAvailableMemory(available);

    const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
    QCOMPARE(int(probe.problem), int(refused ? SourceProblem::OutOfMemory : SourceProblem::None));
    earlierImport();
    const importer::FileRoad road = importer::importFile(path, {});
    if (!refused) {
        QCOMPARE(int(road), int(importer::FileRoad::Delimited));
        QCOMPARE(Module1::numofusers, 200'001);
        return;
    }
    QCOMPARE(int(road), int(importer::FileRoad::Ended));
    QCOMPARE(Module1::alert.message, QString("There is not enough memory to import “large.csv”."));
    const QString explanation =
        QStringLiteral("Its rows and table would take about %1 MB, and 20 MB are available. Split the list "
                       "into smaller files and import them one after another, or close other programs "
                       "and import it again.")
            .arg((probe.cost + MB - 1) / MB);
    QCOMPARE(Module1::alert.explanation, explanation);
    QCOMPARE(Module1::alert.icon, 1);
    QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
    QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
    QCOMPARE(Module1::numofusers, 2);
}

// A first block of long rows, then a great many short ones: the cost told up front fits, the rows read do not.
void TestSourceRefusal::rowsCostlierThanTheFirstBlockEndTheReading()
{
    QByteArray text;
    const QByteArray longRow = QByteArray(200, 'x') + "\n";
    while (text.size() < 2 * MB)
        text += longRow;
    while (text.size() < 8 * MB)
        text += "a\n";
    const QString path = m_dir.filePath("many-rows.csv");
    QVERIFY(writeFile(path, text));
    const importer::SourceProbe told = importer::probeSource(path, QStringLiteral("UTF-8"));
    const qint64 counted = costOf(QString::fromUtf8(text));
    QVERIFY(told.cost * 2 < counted);
    kit::setAvailableMemory((told.cost + counted) / 2);

    QCOMPARE(int(importer::probeSource(path, QStringLiteral("UTF-8")).problem), int(SourceProblem::None));
    earlierImport();
    QCOMPARE(int(importer::importFile(path, {})), int(importer::FileRoad::Ended));
    QCOMPARE(Module1::alert.message, QString("There is not enough memory to import “many-rows.csv”."));
    QVERIFY2(Module1::alert.explanation.contains(QStringLiteral("MB are available")),
             qPrintable(Module1::alert.explanation));
    QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
}

// A first block of one-field lines, then rows of six fields: the table the later rows make has six columns, and
// the reading ends once they show it would not fit.
void TestSourceRefusal::rowsWiderThanTheFirstBlockEndTheReading()
{
    QByteArray text;
    while (text.size() < 2 * MB)
        text += "Northfield Academy\n";
    while (text.size() < 8 * MB)
        text += "a,b,c,d,e,f\n";
    const QString path = m_dir.filePath("wider-rows.csv");
    QVERIFY(writeFile(path, text));
    const importer::SourceProbe told = importer::probeSource(path, QStringLiteral("UTF-8"));
    const qint64 counted = costOf(QString::fromUtf8(text));
    QVERIFY(told.cost * 3 < counted * 2);
    kit::setAvailableMemory((told.cost + counted) / 2);

    QCOMPARE(int(importer::probeSource(path, QStringLiteral("UTF-8")).problem), int(SourceProblem::None));
    earlierImport();
    QCOMPARE(int(importer::importFile(path, {})), int(importer::FileRoad::Ended));
    QCOMPARE(Module1::alert.message, QString("There is not enough memory to import “wider-rows.csv”."));
    QVERIFY2(Module1::alert.explanation.contains(QStringLiteral("MB are available")),
             qPrintable(Module1::alert.explanation));
    QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
}

void TestSourceRefusal::xmlExportIsLeftToItsReader()
{
    kit::setAvailableMemory(0);
    const importer::SourceProbe probe =
        importer::probeSource(QStringLiteral(KAV_TEST_DATA_DIR "/import/xml-marker-lowercase.xml"), QString());
    QCOMPARE(int(probe.problem), int(SourceProblem::None));
    QCOMPARE(probe.cost, 0);
}

// 100,000 rows and a million of an ordinary roster are told at what any computer of a school has to spare.
void TestSourceRefusal::schoolRostersStayWellInside()
{
    for (const auto& [rows, most] : {std::pair{100'000, 64 * MB}, std::pair{1'000'000, 512 * MB}}) {
        const QString path = m_dir.filePath(QStringLiteral("school-%1.csv").arg(rows));
        QVERIFY(writeFile(path, roster(rows)));
        kit::setAvailableMemory(most);
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        QVERIFY2(probe.problem == SourceProblem::None && probe.cost < most,
                 qPrintable(QStringLiteral("%1 rows told at %2 MB").arg(rows).arg(probe.cost / MB)));
    }
}

QTEST_GUILESS_MAIN(TestSourceRefusal)
#include "tst_sourcerefusal.moc"
