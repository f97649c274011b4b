// Reading the file dsexport writes for the check against the server: one record per account with its record names,
// real name and user ID, escapes undone, in each node's field order.
#include "duplicates/ServerRecords.h"

#include "TestData.h"

#include <QFile>
#include <QTest>

using dupcheck::server::Node;
using dupcheck::server::ServerRecords;

namespace {

// Hands back the bytes as stored. A missing file ends the whole run through qFatal, because
// QVERIFY leaves with a bare return and so does not compile in a function that returns a value.
QByteArray fixture(const QString& name)
{
    // KAV_TEST_DATA_DIR has to be a string literal: it is joined to the literal after it at
    // compile time.
    QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/duplicates/server/") + name);
    // Without QIODevice::Text the CR LF pairs reach the parser unchanged, which the crlf.txt row
    // depends on.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Records as one text each: names joined by "|", then real name and user ID, so that a table shows them whole.
QStringList describe(const ServerRecords& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.names.join(u'|') + u'/' + r.realName + u'/' + QString::number(r.uid);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and its
// partner then runs once per row. The class has no fields, so no test relies on what another left
// behind.
class TestServerRecords : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void namesTextJoinsNames();
    void leadingNumber_data();
    void leadingNumber();
    void foldKeyMatchesCaseInsensitiveEquality();
};

void TestServerRecords::parse_data()
{
    QTest::addColumn<QString>("file");
    // The node travels as an int, which needs no metatype declaration; parse() casts it back to
    // Node.
    QTest::addColumn<int>("node");
    QTest::addColumn<QStringList>("expected");
    const int local = int(Node::Local);
    const int ldap = int(Node::Ldap);

    QTest::newRow("header only: no record") << "header-only.txt" << local << QStringList{};
    QTest::newRow("empty file: no record") << "empty.txt" << local << QStringList{};
    QTest::newRow("final line feed gives no extra record")
        << "trailing-lf.txt" << local << QStringList{"jsmith/John Smith/1025", "adoe/Ann Doe/1026"};
    QTest::newRow("blank lines are no records")
        << "blank-lines.txt" << local << QStringList{"jsmith/John Smith/1025", "adoe/Ann Doe/1026"};
    QTest::newRow("CR LF line ends") << "crlf.txt" << local
                                     << QStringList{"jsmith/John Smith/1025", "adoe/Ann Doe/1026"};
    // The whole line becomes the name, the real name stays empty and the user ID is 0.
    QTest::newRow("line without a colon") << "no-colon.txt" << local << QStringList{"loneword//0"};
    // An escaped colon stays inside the real name: the user ID after it is still read.
    QTest::newRow("escaped colon in the real name")
        << "escaped-colon.txt" << local << QStringList{"lab1/Lab: Room 5/2001"};
    QTest::newRow("escaped commas: inside a name and the real name")
        << "escaped-comma.txt" << local << QStringList{"smith,j|jsmith/Smith, John/1030"};
    // The second record has no real name, yet its user ID 1026 is still found, since in this order
    // it comes first.
    QTest::newRow("LDAP node: user ID before the real name")
        << "ldap-order.txt" << ldap << QStringList{"jsmith|john.smith/John Smith/1025", "bare//1026"};
    // The field has to hold both -2 and 4294967295 (2^32 - 1), so a 32-bit type, signed or not,
    // would fail one of the two. "word" keeps the 12 read before its trailing text.
    QTest::newRow("user IDs: sign, 32-bit overflow, trailing text, none")
        << "uids.txt" << local << QStringList{"neg/Negative/-2", "big/Big/4294967295", "word/Word/12", "none/None/0"};
    QTest::newRow("not UTF-8: read as Latin 1")
        << "latin1.txt" << local << QStringList{QStringLiteral("soren/S\u00f8ren \u00d8deg\u00e5rd/1027")};
    QTest::newRow("escaped line feed continues the record")
        << "continued-line.txt" << local << QStringList{"multi/Multi Line/1040", "next/Next/1041"};
    // The "|" proves two entries: an empty list and a list of one empty name would both be
    // described as "".
    QTest::newRow("a lone comma gives two empty names")
        << "comma-only.txt" << local << QStringList{"|/Comma Only/1050"};
}

void TestServerRecords::parse()
{
    QFETCH(QString, file);
    QFETCH(int, node);
    QFETCH(QStringList, expected);
    // Comparing whole lists also catches a missing or extra record and a changed order.
    QCOMPARE(describe(dupcheck::server::parseServerExport(fixture(file), Node(node))), expected);
}

void TestServerRecords::namesTextJoinsNames()
{
    const ServerRecords records = dupcheck::server::parseServerExport(fixture("ldap-order.txt"), Node::Ldap);
    // A failed QCOMPARE leaves the test here, so the indexes below stay in range.
    QCOMPARE(records.size(), size_t(2));
    // namesText is joined by a plain comma, unlike the "|" of describe(), and a single name gets
    // no comma after it.
    QCOMPARE(records[0].namesText, QStringLiteral("jsmith,john.smith"));
    QCOMPARE(records[1].namesText, QStringLiteral("bare"));
}

void TestServerRecords::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "1025" << qint64(1025);
    QTest::newRow("blanks first") << "  77" << qint64(77);
    QTest::newRow("negative") << "-12" << qint64(-12);
    QTest::newRow("plus") << "+5" << qint64(5);
    QTest::newRow("digits then text") << "99bottles" << qint64(99);
    // Text without digits gives 0, so a caller cannot tell it from a real 0.
    QTest::newRow("no digits") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("sign alone") << "-" << qint64(0);
    // A value too large is held at 9223372036854775807 instead of wrapping round to some other
    // number.
    QTest::newRow("beyond 64 bits stops at the limit") << "99999999999999999999999" << qint64(INT64_MAX);
}

void TestServerRecords::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(qint64(dupcheck::server::leadingNumber(text)), value);
}

// The indexes find names by this key; the checks compare without regard to case. The two must agree on every pair,
// including characters outside the Basic Multilingual Plane and those whose folding is not their lower case.
void TestServerRecords::foldKeyMatchesCaseInsensitiveEquality()
{
    QList<char32_t> sample;
    for (char32_t c = 0; c < 0x2000; ++c)
        sample << c;
    // The code points above 0xFFFF take two UTF-16 units each, so a key built unit by unit would
    // go wrong on them. U+212A, the Kelvin sign, folds to a plain "k".
    for (char32_t c : {0x1E9Eu, 0x2126u, 0x212Au, 0x212Bu, 0x10400u, 0x10428u, 0x1F600u, 0xFB00u})
        sample << c;
    for (const char32_t c : sample) {
        if (QChar::isSurrogate(c))
            continue;
        const QString a = QString::fromUcs4(&c, 1);
        const QString lower = a.toLower();
        // Upper case can be longer than its source: U+00DF becomes "SS". The comparison then finds
        // the two unequal, and the keys have to differ as well.
        const QString upper = a.toUpper();
        for (const QString& b : {lower, upper, a.toCaseFolded()}) {
            const bool same = QString::compare(a, b, Qt::CaseInsensitive) == 0;
            // Fails in both directions: when the keys differ for texts that compare equal, and
            // when they match for texts that do not.
            if (same != (dupcheck::server::foldKey(a) == dupcheck::server::foldKey(b)))
                QFAIL(qPrintable(QStringLiteral("U+%1 against %2").arg(uint(c), 4, 16, QChar(u'0')).arg(b)));
        }
    }
    QCOMPARE(dupcheck::server::foldKey(QStringLiteral("JSmith")), dupcheck::server::foldKey(QStringLiteral("jsMITH")));
    // Guards against a key that drops the end of a name: one more digit makes another name.
    QVERIFY(dupcheck::server::foldKey(QStringLiteral("jsmith")) != dupcheck::server::foldKey(QStringLiteral("jsmith1")));
}

// Parsing needs no window, so a core application without GUI is enough.
QTEST_GUILESS_MAIN(TestServerRecords)
#include "tst_serverrecords.moc"
