// The last guard of a directory import file: no record may bear a name an earlier record of the file bears, names
// compared as the directory compares them.
#include "export/common/RecordNames.h"

#include <QTest>

using Place = exportcommon::RecordNames::Place;

class TestRecordNames : public QObject
{
    Q_OBJECT

private slots:
    void secondRecord_data();
    void secondRecord();
    void firstRecordThatRepeatsAName();
    void directoryKeyFoldsCaseOnly();
    void recordsWithoutAUsableName_data();
    void recordsWithoutAUsableName();
};

void TestRecordNames::secondRecord_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("refused"); // the name of the second record that is refused; empty: admitted

    QTest::newRow("other names") << "ann:x:y"
                                 << "bob:x:y"
                                 << "";
    QTest::newRow("the same name") << "ann:x"
                                   << "ann:y"
                                   << "ann";
    QTest::newRow("alike but for case") << "ann:x"
                                        << "ANN:y"
                                        << "ANN";
    QTest::newRow("accents alike but for case") << "\u00e9va:x"
                                                << "\u00c9VA:y"
                                                << "\u00c9VA";
    QTest::newRow("the second value of the first") << "ann,a1:x"
                                                   << "a1:y"
                                                   << "a1";
    QTest::newRow("the second value of the second") << "ann:x"
                                                    << "bob,Ann:y"
                                                    << "Ann";
    // An escaped comma is part of the value, an escaped backslash before a comma is not.
    QTest::newRow("escaped comma inside a value") << "a\\,b:x"
                                                  << "a:y"
                                                  << "";
    QTest::newRow("escaped comma, same value") << "a\\,b:x"
                                               << "A\\,B:y"
                                               << "A,B";
    QTest::newRow("escaped backslash, then a comma") << "a\\\\,b:x"
                                                     << "b:y"
                                                     << "b";
    QTest::newRow("escaped colon inside a value") << "a\\:b:x"
                                                  << "a:b"
                                                  << "";
    QTest::newRow("only the first field names") << "ann:bob"
                                                << "bob:ann"
                                                << "";
    QTest::newRow("empty values") << ",ann,:x"
                                  << ":y"
                                  << "";
    QTest::newRow("a record without further fields") << "ann"
                                                     << "ann"
                                                     << "ann";
    QTest::newRow("the directory does not fold sharp s") << "strasse:x"
                                                         << "stra\u00dfe:y"
                                                         << "";
}

void TestRecordNames::secondRecord()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, refused);
    exportcommon::RecordNames names;
    names.add(first, {1, 2});
    QVERIFY(!names.nameTwice(nullptr, nullptr, nullptr));
    names.add(second, {4, 0});
    QString name;
    Place place, earlier;
    QCOMPARE(names.nameTwice(&place, &name, &earlier), !refused.isEmpty());
    if (!refused.isEmpty()) {
        QCOMPARE(name, refused);
        QCOMPARE(place.row, 4);
        QCOMPARE(earlier.row, 1);
        QCOMPARE(earlier.repeat, 2);
    }
}

void TestRecordNames::firstRecordThatRepeatsAName()
{
    // The record named is the first, in the order of the file, to bear an earlier record's name; its name the first
    // of its names that does; the earlier record the first of that name. A record may bear one name twice.
    exportcommon::RecordNames names;
    names.add(u"cy,CY:x", {1, 0});
    names.add(u"ann:x", {2, 0});
    names.add(u"bob:x", {3, 0});
    names.add(u"dan,BOB,ANN:x", {4, 0});
    names.add(u"ann:x", {5, 0});
    QString name;
    Place place, earlier;
    QVERIFY(names.nameTwice(&place, &name, &earlier));
    QCOMPARE(place.row, 4);
    QCOMPARE(name, QStringLiteral("BOB"));
    QCOMPARE(earlier.row, 3);
}

void TestRecordNames::directoryKeyFoldsCaseOnly()
{
    using exportcommon::RecordNames;
    QCOMPARE(RecordNames::directoryKey(u"AnN"), QStringLiteral("ann"));
    QCOMPARE(RecordNames::directoryKey(u"\u00c9va"), RecordNames::directoryKey(u"\u00e9VA"));
    QVERIFY(RecordNames::directoryKey(u"e\u0301va") != RecordNames::directoryKey(u"\u00e9va"));
    // A lone surrogate reaches the file as "?".
    QCOMPARE(RecordNames::directoryKey(QString(QChar(0xD800)) + u'A'), QStringLiteral("?a"));
}

// A rule of its own beside the names twice: a record whose first name is empty, or one of whose names holds what
// separates names, fields or records, is one the directory refuses or splits; every such record is named.
void TestRecordNames::recordsWithoutAUsableName_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("unusable");
    QTest::newRow("a name") << "ann:x" << false;
    QTest::newRow("two names") << "ann,a1:x" << false;
    QTest::newRow("an empty name after the first") << "ann,:x" << false;
    QTest::newRow("no name") << ":x" << true;
    QTest::newRow("a leading comma") << QString::fromUtf8(",петров:x") << true;
    QTest::newRow("an escaped colon") << "a\\:b:x" << true;
    QTest::newRow("an escaped comma") << "a\\,b:x" << true;
    QTest::newRow("an escaped line feed") << "a\\\nb:x" << true;
    QTest::newRow("a carriage return") << "a\rb:x" << true;
    QTest::newRow("a colon after the first field") << "ann:a\\:b" << false;
}

void TestRecordNames::recordsWithoutAUsableName()
{
    QFETCH(QString, record);
    QFETCH(bool, unusable);
    exportcommon::RecordNames names;
    names.add(u"bob:y", {1, 0});
    names.add(record, {2, 3});
    names.add(u"cy:z", {3, 0});
    QCOMPARE(names.unusablyNamed().size(), std::size_t(unusable ? 1 : 0));
    if (unusable) {
        QCOMPARE(names.unusablyNamed().front().row, 2);
        QCOMPARE(names.unusablyNamed().front().repeat, 3);
    }
    // The rule stands beside the names twice and changes nothing of it.
    QVERIFY(!names.nameTwice(nullptr, nullptr, nullptr));
}

QTEST_GUILESS_MAIN(TestRecordNames)
#include "tst_recordnames.moc"
