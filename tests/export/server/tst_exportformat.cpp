// The directory import file as the users export writes it: the two header lines and the escape form of values.
#include "export/server/ExportFormat.h"

#include "ds/DsFormat.h"

#include <QTest>

class TestExportFormat : public QObject
{
    Q_OBJECT

private slots:
    void headersDeclareTheirAttributes_data();
    void headersDeclareTheirAttributes();
    void escapedValuesReadBackWhole_data();
    void escapedValuesReadBackWhole();
    void multiValuedTexts_data();
    void multiValuedTexts();
    void fieldCountSkipsEscapedColons_data();
    void fieldCountSkipsEscapedColons();
};

void TestExportFormat::headersDeclareTheirAttributes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("users") << exportfile::usersHeader() << 1466 << "dsRecTypeStandard:Users" << 47
                           << "dsAttrTypeNative:_writers_passwd";
    QTest::newRow("groups") << exportfile::groupsHeader() << 269 << "dsRecTypeStandard:Groups" << 7
                            << "dsAttrTypeStandard:MCXSettings";
}

void TestExportFormat::headersDeclareTheirAttributes()
{
    QFETCH(QString, header);
    QFETCH(int, length);
    QFETCH(QString, type);
    QFETCH(int, count);
    QFETCH(QString, last);
    QCOMPARE(header.size(), length);
    QVERIFY(!header.endsWith(u' '));
    const QStringList tokens = header.split(u' ');
    QCOMPARE(tokens.mid(0, 4), (QStringList{"0x0A", "0x5C", "0x3A", "0x2C"}));
    QCOMPARE(tokens.at(4), type);
    QCOMPARE(tokens.at(5).toInt(), count);
    QCOMPARE(tokens.size(), 6 + count);
    QCOMPARE(tokens.last(), last);

    // The directory tool's own reader takes the header as it is.
    ds::Header parsed;
    QString error;
    QVERIFY2(ds::parseHeader(header, &parsed, &error), qPrintable(error));
    QCOMPARE(parsed.attributes.size(), count);
    QVERIFY(parsed.delimiters.isStandard());
}

void TestExportFormat::escapedValuesReadBackWhole_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Ann Smith"
                           << "Ann Smith";
    QTest::newRow("colon") << "Room: 12"
                           << "Room\\: 12";
    QTest::newRow("comma") << "Smith, Ann"
                           << "Smith\\, Ann";
    QTest::newRow("backslash") << "C:\\Users\\ann"
                               << "C\\:\\\\Users\\\\ann";
    QTest::newRow("line feed") << "a\nb"
                               << "a\\\nb";
    QTest::newRow("carriage return") << "a\rb"
                                     << "a\\\rb";
    QTest::newRow("tab stays") << "a\tb"
                               << "a\tb";
    QTest::newRow("field injection") << "x::0:0"
                                     << "x\\:\\:0\\:0";
    QTest::newRow("escape at end") << "end\\"
                                   << "end\\\\";
    QTest::newRow("non-ASCII") << "Zoë’s"
                               << "Zoë’s";
}

void TestExportFormat::escapedValuesReadBackWhole()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(exportfile::escapeValue(value), escaped);
    QCOMPARE(exportfile::fieldCount(escaped), 1);
    // The reader of the directory tools gives back one value, the one written.
    const QStringList read = ds::decodeField(escaped.toUtf8());
    QCOMPARE(read, QStringList{value});
}

void TestExportFormat::multiValuedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("field");
    QTest::newRow("one") << "ann" << QStringList{"ann"} << "ann";
    QTest::newRow("two") << "ann,asmith" << QStringList{"ann", "asmith"} << "ann,asmith";
    QTest::newRow("escaped comma") << "a\\,b,c" << QStringList{"a,b", "c"} << "a\\,b,c";
    QTest::newRow("empty") << "" << QStringList{""} << "";
    QTest::newRow("empty part dropped") << "a,,b" << QStringList{"a", "", "b"} << "a,b";
    QTest::newRow("colon in a value") << "bob,x:y" << QStringList{"bob", "x:y"} << "bob,x\\:y";
}

void TestExportFormat::multiValuedTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, field);
    QCOMPARE(exportfile::splitValues(text), values);
    QString written;
    exportfile::appendValues(written, values);
    QCOMPARE(written, field);
}

void TestExportFormat::fieldCountSkipsEscapedColons_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("46 colons") << QString(46, u':') << 47;
    QTest::newRow("escaped colon") << "a\\:b:c" << 2;
    QTest::newRow("escaped backslash then colon") << "a\\\\:b" << 2;
    QTest::newRow("escaped line feed") << "a\\\nb:c" << 2;
}

void TestExportFormat::fieldCountSkipsEscapedColons()
{
    QFETCH(QString, record);
    QFETCH(int, count);
    QCOMPARE(exportfile::fieldCount(record), count);
}

QTEST_GUILESS_MAIN(TestExportFormat)
#include "tst_exportformat.moc"
