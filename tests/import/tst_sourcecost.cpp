// What a delimited source will cost in memory, told before it is read: rows, fields and characters counted as the
// reader makes rows, and the first block telling the whole file.
#include "SourceCostSupport.h"
#include "import/SourceFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sourcecost;

class TestSourceCost : public QObject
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

    void textsThatMakeTheSameRowsCostTheSame_data();
    void textsThatMakeTheSameRowsCostTheSame();
    void moreRowsFieldsAndCharactersCostMore_data();
    void moreRowsFieldsAndCharactersCostMore();
    void firstBlockTellsTheWholeFile();
    void fieldsEmptyInEveryRowAreNoColumns_data();
    void fieldsEmptyInEveryRowAreNoColumns();

private:
    QTemporaryDir m_dir;
};

void TestSourceCost::textsThatMakeTheSameRowsCostTheSame_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("CR LF and LF") << "Ann,Lee\r\nBo,Ek\r\n"
                                  << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("CR alone and LF") << "Ann,Lee\rBo,Ek\r"
                                     << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("empty lines are dropped") << "\n\nAnn,Lee\n\n\r\nBo,Ek\n\n"
                                             << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("a last row without a line end") << "Ann,Lee\nBo,Ek"
                                                   << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("fed in pieces") << QString() << "Ann,Lee\nBo,Ek\n";
}

void TestSourceCost::textsThatMakeTheSameRowsCostTheSame()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    if (a.isEmpty()) {
        SourceCostMeter meter;
        for (const char* piece : {"Ann,", "Lee", "\nBo", ",Ek\n"})
            meter.feed(QString::fromLatin1(piece));
        QCOMPARE(meter.bytes(), costOf(b));
        return;
    }
    QCOMPARE(costOf(a), costOf(b));
}

void TestSourceCost::moreRowsFieldsAndCharactersCostMore_data()
{
    QTest::addColumn<QString>("less");
    QTest::addColumn<QString>("more");
    QTest::newRow("a row more") << "Ann,Lee\n"
                                << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("a longer value") << "Ann,Lee\n"
                                    << "Annabel,Lee\n";
    // Every column a heading is given to has a cell in every row.
    QTest::newRow("one row with more fields widens the table") << "Ann,Lee\nBo,Ek\n"
                                                               << "Ann,Lee,,x\nBo,Ek\n";
    // The import window may split the rows at any delimiter it offers.
    QTest::newRow("the delimiter that gives the most fields") << "Ann,Lee\n"
                                                              << "Ann,Lee:x:y\n";
    QTest::newRow("TAB") << "Ann,Lee\n"
                         << "Ann\tLee\tx\n";
}

void TestSourceCost::moreRowsFieldsAndCharactersCostMore()
{
    QFETCH(QString, less);
    QFETCH(QString, more);
    QVERIFY(costOf(more) > costOf(less));
}

// A roster's shape as the table takes it: fields that hold text in some row are columns, those empty in every row
// after them are none (a list exported with every attribute of a directory, most of them empty), and a field empty
// in one row but filled in another is a column all the same.
void TestSourceCost::fieldsEmptyInEveryRowAreNoColumns_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("sameTable"); // rows giving the same columns, fewer characters
    QTest::addColumn<bool>("same");
    const QByteArray six = "Anna,Lind,al1,pw1,5A,Room 4";
    QTest::newRow("six fields and 54 empty ones") << six + QByteArray(54, ',') << six << true;
    QTest::newRow("the same under TAB") << QByteArray(six).replace(',', '	') + QByteArray(54, '	')
                                        << QByteArray(six).replace(',', '	') << true;
    QTest::newRow("empty fields before a filled one")
        << QByteArray("Anna,,,,,Room 4") << QByteArray("Anna,Room 4") << false;
}

void TestSourceCost::fieldsEmptyInEveryRowAreNoColumns()
{
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, sameTable);
    QFETCH(bool, same);
    constexpr int rows = 1000;
    const qint64 wide = costOf(QString::fromLatin1((row + '\n').repeated(rows)));
    const qint64 narrow = costOf(QString::fromLatin1((sameTable + '\n').repeated(rows)));
    // What the empty fields' delimiters add is their characters, two bytes each in the row and in no cell more.
    const qint64 characters = qint64(row.size() - sameTable.size()) * rows;
    if (same)
        QVERIFY2(wide <= narrow + 4 * characters, qPrintable(QStringLiteral("%1 against %2").arg(wide).arg(narrow)));
    else
        QVERIFY2(wide > narrow + 4 * characters, qPrintable(QStringLiteral("%1 against %2").arg(wide).arg(narrow)));
}

// The cost told from the first block of a large file is the cost of the whole file counted, or a little more.
void TestSourceCost::firstBlockTellsTheWholeFile()
{
    const QByteArray text = roster(200'000);
    const QString path = m_dir.filePath("roster.csv");
    QVERIFY(writeFile(path, text));
    const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
    QCOMPARE(int(probe.problem), int(SourceProblem::None));
    const qint64 whole = costOf(QString::fromUtf8(text));
    QVERIFY2(probe.cost >= whole && probe.cost <= whole + whole / 5,
             qPrintable(QStringLiteral("told %1, counted %2").arg(probe.cost).arg(whole)));
}

QTEST_GUILESS_MAIN(TestSourceCost)
#include "tst_sourcecost.moc"
