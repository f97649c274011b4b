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
    void refusedRecordLeavesItsOtherNamesFree();
    void directoryKeyFoldsCaseOnly();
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
    QVERIFY(names.admit(first, {1, 2}, nullptr, nullptr));
    QString name;
    Place earlier;
    QCOMPARE(!names.admit(second, {4, 0}, &name, &earlier), !refused.isEmpty());
    if (!refused.isEmpty()) {
        QCOMPARE(name, refused);
        QCOMPARE(earlier.row, 1);
        QCOMPARE(earlier.repeat, 2);
    }
}

void TestRecordNames::refusedRecordLeavesItsOtherNamesFree()
{
    // A refused record is not written, so its other names are no one's.
    exportcommon::RecordNames names;
    QVERIFY(names.admit(u"ann:x", {1, 0}, nullptr, nullptr));
    QVERIFY(!names.admit(u"bob,ann:x", {2, 0}, nullptr, nullptr));
    QVERIFY(names.admit(u"bob:x", {3, 0}, nullptr, nullptr));
    // A record may bear one name twice.
    QVERIFY(names.admit(u"cy,CY:x", {4, 0}, nullptr, nullptr));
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

QTEST_GUILESS_MAIN(TestRecordNames)
#include "tst_recordnames.moc"
