// The directory import file as the users export writes it: the two header lines and the escape form of values.
#include "export/common/ExportFormat.h"

#include "ds/DsFormat.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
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
    void fieldCountAgreesWithTheScan();
    void recordFileWritesEachLineInUtf8_data();
    void recordFileWritesEachLineInUtf8();
    void recordTextEscapesAsTheTextDoes();
};

void TestExportFormat::headersDeclareTheirAttributes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("users") << exportcommon::usersHeader() << 1466 << "dsRecTypeStandard:Users" << 47
                           << "dsAttrTypeNative:_writers_passwd";
    QTest::newRow("groups") << exportcommon::groupsHeader() << 269 << "dsRecTypeStandard:Groups" << 7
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
    QCOMPARE(exportcommon::escapeValue(value), escaped);
    QCOMPARE(exportcommon::fieldCount(escaped), 1);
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
    QTest::newRow("empty part kept") << "a,,b" << QStringList{"a", "", "b"} << "a,,b";
    QTest::newRow("empty parts at both ends") << ",a,,b," << QStringList{"", "a", "", "b", ""} << ",a,,b,";
    QTest::newRow("a backslash ends a value") << "a\\\\,b" << QStringList{"a\\", "b"} << "a\\\\,b";
    QTest::newRow("a backslash and a comma inside a value") << "a\\\\\\,b" << QStringList{"a\\,b"} << "a\\\\\\,b";
    QTest::newRow("a backslash elsewhere is text")
        << "a\\\\b,c\\" << QStringList{"a\\\\b", "c\\"} << "a\\\\\\\\b,c\\\\";
    QTest::newRow("colon in a value") << "bob,x:y" << QStringList{"bob", "x:y"} << "bob,x\\:y";
}

void TestExportFormat::multiValuedTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, field);
    QCOMPARE(exportcommon::splitValues(text), values);
    QString written;
    exportcommon::appendValues(written, values);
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
    QTest::newRow("escape at the very end") << "a:b\\" << 2;
    QTest::newRow("escape before the last colon") << "a:b\\:" << 2;
}

void TestExportFormat::fieldCountSkipsEscapedColons()
{
    QFETCH(QString, record);
    QFETCH(int, count);
    QCOMPARE(exportcommon::fieldCount(record), count);
}

// The count finds the escapes by search; on random records of colons, backslashes and letters it must give what
// the plain scan, character by character, gives.
void TestExportFormat::fieldCountAgreesWithTheScan()
{
    const auto scan = [](const QString& record) {
        int n = 1;
        for (qsizetype i = 0; i < record.size(); ++i) {
            if (record[i] == u'\\')
                ++i;
            else if (record[i] == u':')
                ++n;
        }
        return n;
    };
    QRandomGenerator r(7);
    for (int round = 0; round < 20000; ++round) {
        QString record;
        // Units that differ from ":" only in their high bits too, over records long enough for whole words of four.
        for (int k = int(r.bounded(40)); k > 0; --k)
            record += QChar(u":\\a\u803A\uFF3A\u003B"[r.bounded(6)]);
        QCOMPARE(exportcommon::fieldCount(record), scan(record));
    }
    // Records of a whole roster's group (hundreds of thousands of units), where the count is summed in blocks:
    // colons only (every lane counts at each step), colons and letters with one escape at the very end, and the
    // random units again.
    const qsizetype roster = 300001;
    QString random;
    for (qsizetype k = 0; k < roster; ++k)
        random += QChar(u":\\a\u803A\uFF3A\u003B"[r.bounded(6)]);
    QString lettersAndColons;
    for (qsizetype k = 0; k < roster; ++k)
        lettersAndColons += k % 3 == 0 ? u':' : u'b';
    // Escapes inside the blocks counted eight units at a time: an escaped colon, and an escaped backslash before a
    // colon that counts.
    QString escapesInside = lettersAndColons;
    escapesInside.insert(1003, QStringLiteral("\\:"));
    escapesInside.insert(200005, QStringLiteral("\\\\:"));
    for (const QString& record :
         {QString(roster, u':'), lettersAndColons + QStringLiteral("\\:"), escapesInside, random})
        QCOMPARE(exportcommon::fieldCount(record), scan(record));
}

void TestExportFormat::recordFileWritesEachLineInUtf8_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("plain and accented") << QStringList{"abc", QString::fromUtf8("Åsa Öberg:é"), ""};
    QTest::newRow("pair outside the plane") << QStringList{QString::fromUtf8("x\U0001F600y")};
    // A lone surrogate is a character of its line alone: the next line does not complete it.
    QTest::newRow("lone high surrogate at a line end") << QStringList{QString(QChar(0xD83D)), QString(QChar(0xDE00))};
    QTest::newRow("lone low surrogate") << QStringList{QString(QChar(0xDE00)) + "a"};
    // Random lines of units at the edges of each encoded length, surrogates alone and in pairs among them.
    const char16_t units[] = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
    QRandomGenerator r(11);
    QStringList random;
    for (int line = 0; line < 50; ++line) {
        QString text;
        for (int k = int(r.bounded(8)); k > 0; --k)
            text += QChar(units[r.bounded(int(std::size(units)))]);
        random << text;
    }
    QTest::newRow("random units") << random;
    // Long lines, mostly ASCII taken many units at a time, with the other units at any place of such a run.
    QStringList runs;
    for (int line = 0; line < 50; ++line) {
        QString text;
        for (int k = int(r.bounded(40)); k > 0; --k)
            text += r.bounded(6) == 0 ? QChar(units[r.bounded(int(std::size(units)))]) : QChar(u'a' + r.bounded(26));
        runs << text;
    }
    QTest::newRow("long lines of ASCII runs") << runs;
    // Lines of a whole roster's members, longer than the pieces a line is encoded in: a pair across a piece's
    // edge stays a pair, a lone high surrogate there stays alone.
    const QString roster = QString(131071, u'a');
    QTest::newRow("a pair across a piece's edge")
        << QStringList{roster + QString::fromUtf8("\U0001F600") + QString(300000, u'b') + QChar(0xE9)};
    QTest::newRow("a lone high surrogate at a piece's edge") << QStringList{roster + QChar(0xD83D) + QStringLiteral("c")};
    QTest::newRow("a line of exactly one piece") << QStringList{roster + QChar(0xD83D), QString(QChar(0xDE00))};
}

// The file holds every line as its own UTF-8 text with a line feed after it, whatever the buffer does.
void TestExportFormat::recordFileWritesEachLineInUtf8()
{
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("records.txt");
    exportcommon::RecordFile out;
    QVERIFY(out.open(path, nullptr));
    QByteArray expected;
    // Enough lines to pass the buffer's flush more than once.
    const int rounds = lines.first().size() > 100000 ? 4 : 40000;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& line : lines) {
            out.writeLine(line);
            expected += line.toUtf8() + '\n';
        }
    }
    QString error;
    QVERIFY2(out.commit(&error), qPrintable(error));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected);
}

void TestExportFormat::recordTextEscapesAsTheTextDoes()
{
    const QStringList values{"a:b", "c,d", "", "e\\f\ng\rh", QString::fromUtf8("Åsa")};
    QString text;
    exportcommon::RecordText record;
    for (const QString& v : values) {
        exportcommon::appendEscaped(text, v);
        exportcommon::appendEscaped(record, v);
    }
    exportcommon::appendValues(text, values);
    exportcommon::appendValues(record, values);
    QCOMPARE(record.toString(), text);
    record.appendHead(3);
    QCOMPARE(record.view().right(3), text.left(3));
    record.clear();
    QCOMPARE(record.toString(), QString());
}

QTEST_GUILESS_MAIN(TestExportFormat)
#include "tst_exportformat.moc"
