// Reading the directory import file: headers, records, escapes, separators and the errors that refuse a file.
#include "ds/DsFormat.h"
#include "ds/DsImport.h"

#include "TestData.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace ds;

namespace {

// The four codes name, in order, the record delimiter (line feed), the escape (backslash), the
// field separator (colon) and the value separator (comma). The number 3 has to match the names
// that follow. The text has no line end, so that a test can append the one it needs or cut the
// header open.
const QByteArray ThreeAttributes = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                                   "dsAttrTypeStandard:RealName dsAttrTypeStandard:Comment";

// Every attribute's values of every record, in header order.
QList<QList<QStringList>> recordValues(const ParsedFile& file)
{
    // The outer list goes by record, the next by attribute, the innermost by value. Values are
    // asked for by attribute name, not by column, so a column that carries no attribute leaves no
    // entry, and an attribute named twice gives one entry with the values of both columns.
    QList<QList<QStringList>> out;
    for (qsizetype r = 0; r < file.records.size(); ++r) {
        QList<QStringList> record;
        for (const QString& attribute : file.attributes)
            record.append(file.values(r, attribute));
        out.append(record);
    }
    return out;
}

// A literal with the NUL bytes it holds.
template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    // N also counts the NUL that ends the literal, hence N - 1. Building a QByteArray from the
    // pointer alone would stop at the first NUL: "a:b\0c:d\n" would become 3 bytes instead of 8.
    return QByteArray(text, N - 1);
}

QByteArray readFixture(const QString& name)
{
    // KAV_TEST_DATA_DIR must expand to a string literal, because it is joined to "/ds/" at compile
    // time. A fixture that cannot be opened gives an empty array, which the parser then refuses as
    // an empty file.
    QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/ds/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data fills
// a table, and the slot of the same name without that ending runs once for each row. A new test
// has to be declared under the private slots, or it is never run.
class TestDsFormat : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void malformed_data();
    void malformed();
    void headers_data();
    void headers();
    void documentedHeadersAreRebuiltExactly_data();
    void documentedHeadersAreRebuiltExactly();
    void escapingRoundTrips();
    void latin1FileIsRead();
    void fixtureUsersAreReadWhole();
};

void TestDsFormat::records_data()
{
    // The column names and types must agree with the QFETCH lines in records(), which look the
    // values up by name at run time.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QList<QStringList>>>("expected");
    const QByteArray h = ThreeAttributes + '\n';
    using R = QList<QStringList>;

    // In the string literals below, two backslashes stand for one in the file.
    QTest::newRow("plain fields") << h + "jsmith:John Smith:pupil\n"
                                  << QList<R>{{{"jsmith"}, {"John Smith"}, {"pupil"}}};
    QTest::newRow("commas separate values") << h + "jsmith,john:John Smith:a,b,c\n"
                                            << QList<R>{{{"jsmith", "john"}, {"John Smith"}, {"a", "b", "c"}}};
    // The file line is a:b\:c:afp\://server/x. Two of its four colons are escaped, so the other
    // two make three fields, and the escapes are gone from the values.
    QTest::newRow("escaped colon stays in the field") << h + "a:b\\:c:afp\\://server/x\n"
                                                      << QList<R>{{{"a"}, {"b:c"}, {"afp://server/x"}}};
    QTest::newRow("escaped comma stays in the value") << h + "a:Smith\\, John:x\n"
                                                      << QList<R>{{{"a"}, {"Smith, John"}, {"x"}}};
    // The file line is a:C\\dir\\:x\\,y. Escapes pair up from the left, so the colon and the comma
    // each follow a finished pair and still separate. Looking only at the character before a
    // separator would wrongly join the fields.
    QTest::newRow("escaped backslash, also before a separator") << h + "a:C\\\\dir\\\\:x\\\\,y\n"
                                                                << QList<R>{{{"a"}, {"C\\dir\\"}, {"x\\", "y"}}};
    // Three line feeds follow the header, but the first is escaped and becomes part of a value,
    // which leaves two records.
    QTest::newRow("escaped line feed continues the record")
        << h + "a:first\\\nsecond:x\nb:y:z\n"
        << QList<R>{{{"a"}, {"first\nsecond"}, {"x"}}, {{"b"}, {"y"}, {"z"}}};
    // An empty field gives an empty list, not a list holding one empty string.
    QTest::newRow("empty fields have no value") << h + "a::\n" << QList<R>{{{"a"}, {}, {}}};
    // Once a field holds a value separator, empty values count: p,,q is three values with an empty
    // one in the middle.
    QTest::newRow("empty values inside a list are kept") << h + "a:x:p,,q\n"
                                                         << QList<R>{{{"a"}, {"x"}, {"p", "", "q"}}};
    // The literal is split before "deg" because a hexadecimal escape takes in all hex digits that
    // follow it, and d and e are such digits. The last field also holds a character of four UTF-8
    // bytes.
    QTest::newRow("non-ASCII text") << h + "j\xC3\xB6rg:J\xC3\xB6rg \xC3\x98"
                                           "deg\xC3\xA5rd:\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x98\x80\n"
                                    << QList<R>{{{QString::fromUtf8("jörg")},
                                                 {QString::fromUtf8("Jörg Ødegård")},
                                                 {QString::fromUtf8("名前 😀")}}};
    // Neither character separates anything under this header, yet an escape before it is accepted
    // and dropped. An escape before a letter is refused instead, as malformed_data() shows.
    QTest::newRow("escaped tab and semicolon") << h + "a:x\\\ty:p\\;q\n" << QList<R>{{{"a"}, {"x\ty"}, {"p;q"}}};
    QTest::newRow("bare carriage return and tab are value characters") << h + "a:x\ry:p\tq\n"
                                                                       << QList<R>{{{"a"}, {"x\ry"}, {"p\tq"}}};
    // The carriage return belongs to the line end here: the last value is "c", not "c\r".
    QTest::newRow("carriage return before line feed ends the line")
        << h + "a:b:c\r\nd:e:f\r\n"
        << QList<R>{{{"a"}, {"b"}, {"c"}}, {{"d"}, {"e"}, {"f"}}};
    QTest::newRow("last line without line end") << h + "a:b:c" << QList<R>{{{"a"}, {"b"}, {"c"}}};
    // A line holding just a carriage return counts as empty too. Taken as a record, it would have
    // one field instead of three and the file would be refused.
    QTest::newRow("empty lines are skipped") << h + "\na:b:c\n\n\r\n" << QList<R>{{{"a"}, {"b"}, {"c"}}};
    QTest::newRow("header only") << h << QList<R>{};
    // The separators come from the header, not from fixed characters. With a tab between fields a
    // colon needs no escape, while a tab inside a value does.
    QTest::newRow("tab-delimited header: colons are plain")
        << QByteArray("0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                      "dsAttrTypeStandard:RealName dsAttrTypeStandard:Comment\n"
                      "a\tRoom 3: lab\tx\\\ty\n")
        << QList<R>{{{"a"}, {"Room 3: lab"}, {"x\ty"}}};
    // The carriage return ends the header line as well as the records, and an escaped one stays in
    // its value, as in "e\rf". The second record ends with a semicolon, so its third field is
    // empty.
    QTest::newRow("carriage-return records")
        << QByteArray("0x0D 0x5C 0x3B 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                      "dsAttrTypeStandard:RealName dsAttrTypeStandard:Comment\r"
                      "a;b\\;c;x:y\rd;e\\\rf;\r")
        << QList<R>{{{"a"}, {"b;c"}, {"x:y"}}, {{"d"}, {"e\rf"}, {}}};
    // When both separators are the same character, the field separator wins. An unescaped comma
    // starts the next field, so a field can hold one value at most.
    QTest::newRow("comma for fields and values: no lists")
        << QByteArray("0x0A 0x5C 0x2C 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                      "dsAttrTypeStandard:RealName dsAttrTypeStandard:Comment\n"
                      "a,Smith\\, John,x\n")
        << QList<R>{{{"a"}, {"Smith, John"}, {"x"}}};
    // The values follow the order of the columns: x and y from the first, z from the second. In
    // record b the first of the two is empty and adds nothing.
    QTest::newRow("attribute named twice: values of both columns")
        << QByteArray("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                      "dsAttrTypeStandard:Keywords dsAttrTypeStandard:Keywords\na:x,y:z\nb::w\n")
        << QList<R>{{{"a"}, {"x", "y", "z"}}, {{"b"}, {"w"}}};
    // The second name is the bare prefix. Its column still counts towards the 3 fields that a
    // record needs, but the attribute list keeps two entries.
    QTest::newRow("column without attribute is dropped")
        << QByteArray("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                      "dsAttrTypeStandard: dsAttrTypeStandard:Comment\na:dropped:kept\n")
        << QList<R>{{{"a"}, {"kept"}}};
    // The three bytes of the mark stand before the first code and must be skipped, or the header
    // could not be read.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + h + "a:b:c\n" << QList<R>{{{"a"}, {"b"}, {"c"}}};
}

void TestDsFormat::records()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QList<QStringList>>, expected);
    ParsedFile parsed;
    FileError error;
    QVERIFY2(parseDirectoryFile(file, &parsed, &error), qPrintable(error.text()));
    QCOMPARE(recordValues(parsed), expected);
}

void TestDsFormat::malformed_data()
{
    QTest::addColumn<QByteArray>("file");
    // Each row writes qsizetype(...) around its number because a table cell must have exactly the
    // type of its column; a plain int would be rejected at run time.
    QTest::addColumn<qsizetype>("line");
    // A part of the expected message, so that the rest of the wording can change without breaking
    // the row.
    QTest::addColumn<QString>("message");
    const QByteArray h = ThreeAttributes + '\n';

    QTest::newRow("too few fields") << h + "a:b:c\nd:e\n" << qsizetype(3) << "expected 3 fields";
    QTest::newRow("too many fields") << h + "a:b:c:d\n" << qsizetype(2) << "but found 4";
    QTest::newRow("escaped colon does not count") << h + "a:b\\:c\n" << qsizetype(2) << "but found 2";
    QTest::newRow("line counted across escaped line feeds") << h + "a:x\\\ny\\\nz:c\nd:e\n"
                                                            << qsizetype(5) << "expected 3 fields";
    QTest::newRow("broken escape") << h + "a:b:c\nd:C\\dir:f\n" << qsizetype(3) << "broken escape";
    // The message has to quote the whole character, both of its UTF-8 bytes, and not just the byte
    // that follows the escape.
    QTest::newRow("broken escape before non-ASCII") << h + "a:\\\xC3\xBC:f\n" << qsizetype(2) << "before \"\xC3\xBC\"";
    QTest::newRow("escape at the end of the file") << h + "a:b:c\\" << qsizetype(2) << "ends after an escape";
    QTest::newRow("empty file") << QByteArray() << qsizetype(1) << "the file is empty";
    QTest::newRow("not a header") << QByteArray("RecordName:RealName\na:b\n") << qsizetype(1) << "header";
    // The header declares a line feed as record delimiter, but the text holds none. The error
    // points at the header's line end instead of taking the whole file for one long header.
    QTest::newRow("bare carriage return after a line-feed header")
        << ThreeAttributes + "\ra:b:c\r" << qsizetype(1) << "ends with a carriage return";
    QTest::newRow("line feed after a carriage-return header")
        << QByteArray("0x0D 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName\na\n")
        << qsizetype(1) << "ends with a line feed";
    // Control characters that no value may hold; tab, line feed and carriage return are value characters.
    QTest::newRow("NUL byte in a value") << h + bytes("a:b\0c:d\n") << qsizetype(2) << "the control character 0x00";
    // No line end follows, so the NUL is the very last byte of the file. It must still be found
    // and not be taken for the end of the text.
    QTest::newRow("NUL byte in the last record")
        << h + "a:b:c\n" + bytes("d:e:\0") << qsizetype(3) << "the control character 0x00";
    QTest::newRow("control character after an escaped line feed") << h + "a:x\\\ny\x01:c\n"
                                                                  << qsizetype(3) << "the control character 0x01";
    QTest::newRow("vertical tab") << h + "a:\x0b:c\n" << qsizetype(2) << "the control character 0x0b";
    QTest::newRow("DEL") << h + "a:b\x7f:c\n" << qsizetype(2) << "the control character 0x7f";
    // Two errors meet at the same place; the broken escape is the one to be reported.
    QTest::newRow("escape before a NUL byte") << h + bytes("a:\\\0:c\n") << qsizetype(2) << "broken escape";
    // Four codes of four characters, each with a blank after it, make 20 characters, so the NUL
    // lands right before the record type.
    QTest::newRow("NUL byte in the header") << ThreeAttributes.left(20) + bytes("\0") + ThreeAttributes.mid(20) + "\n"
                                            << qsizetype(1) << "the header holds the control character 0x00";
    // The file is neither empty nor split into lines. The control character is reported before
    // anything is said about the header's form.
    QTest::newRow("file of NUL bytes") << QByteArray(4096, '\0') << qsizetype(1) << "the control character 0x00";
    // 3,000,000 separators make 3,000,001 fields. The message gives the full number, so counting
    // goes on past the three that are expected.
    QTest::newRow("a record of millions of separators") << h + QByteArray(3'000'000, ':') << qsizetype(2)
                                                        << "expected 3 fields, one for each attribute that the "
                                                           "header names, but found 3000001";
}

void TestDsFormat::malformed()
{
    QFETCH(QByteArray, file);
    QFETCH(qsizetype, line);
    QFETCH(QString, message);
    ParsedFile parsed;
    FileError error;
    QVERIFY(!parseDirectoryFile(file, &parsed, &error));
    // The line is compared exactly, since it is what leads a user to the faulty place in a large
    // file.
    QCOMPARE(error.line, line);
    QVERIFY2(error.message.contains(message), qPrintable(error.message));
    QVERIFY(error.text().startsWith(QStringLiteral("line %1: ").arg(line)));
}

void TestDsFormat::headers_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("error"); // empty when the header is valid
    // Type and number of attributes are compared for valid headers alone. Rows that expect an
    // error carry 0 in both columns, and headers() returns before it reads them.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("attributes");

    QTest::newRow("groups") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Groups 2 dsAttrTypeStandard:RecordName "
                               "dsAttrTypeStandard:GroupMembership"
                            << "" << int(RecordType::Groups) << 2;
    QTest::newRow("computer groups") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:ComputerGroups 1 "
                                        "dsAttrTypeStandard:RecordName"
                                     << "" << int(RecordType::ComputerGroups) << 1;
    QTest::newRow("native attribute") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName "
                                         "dsAttrTypeNative:_writers_passwd"
                                      << "" << int(RecordType::Users) << 2;
    // The codes may be written with either case of the hex digits.
    QTest::newRow("lower-case codes") << "0x0a 0x5c 0x3a 0x2c dsRecTypeStandard:Computers 1 "
                                         "dsAttrTypeStandard:RecordName"
                                      << "" << int(RecordType::Computers) << 1;
    QTest::newRow("count above names") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName"
                                       << "announces 2 attributes but names 1" << 0 << 0;
    // The names are split at each single blank, so the blank at the end makes a second, empty
    // name: 2 named against 1 announced.
    QTest::newRow("trailing blank") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName "
                                    << "announces 1 attributes but names 2" << 0 << 0;
    QTest::newRow("count not a number") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users x dsAttrTypeStandard:RecordName"
                                        << "is not a number" << 0 << 0;
    QTest::newRow("unknown record type") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Printers 1 "
                                            "dsAttrTypeStandard:RecordName"
                                         << "unknown record type" << 0 << 0;
    // The position in the message counts from 1, so RealName, the second name, is attribute 2.
    QTest::newRow("attribute without prefix") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 2 "
                                                 "dsAttrTypeStandard:RecordName RealName"
                                              << "attribute 2, \"RealName\"" << 0 << 0;
    QTest::newRow("no record name") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RealName"
                                    << "no dsAttrTypeStandard:RecordName" << 0 << 0;
    // With one code left out, the record type moves into the fourth place and is refused there as
    // a code.
    QTest::newRow("three codes") << "0x0A 0x5C 0x3A dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName"
                                 << "is not a character code" << 0 << 0;
    QTest::newRow("comma as record delimiter") << "0x2C 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 "
                                                  "dsAttrTypeStandard:RecordName"
                                               << "neither a line feed" << 0 << 0;
    QTest::newRow("letter as separator") << "0x0A 0x5C 0x41 0x2C dsRecTypeStandard:Users 1 "
                                            "dsAttrTypeStandard:RecordName"
                                         << "cannot serve" << 0 << 0;
    // One real name and 1,000,000 empty ones after the blanks make 1,000,001. The message states
    // that number and does not list the names.
    QTest::newRow("a million blanks") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName" +
                                             QString(1'000'000, u' ')
                                      << "announces 1 attributes but names 1000001" << 0 << 0;
    // The numbers agree here, 0 announced and 0 named, so it is the missing record name that has
    // to refuse the header.
    QTest::newRow("no attribute announced, none named") << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 0"
                                                        << "no dsAttrTypeStandard:RecordName" << 0 << 0;
    // An escape that is also the field separator could not be told from it. Field and value
    // separator may be equal, though, as a row of records_data() shows.
    QTest::newRow("escape equals field separator") << "0x0A 0x3A 0x3A 0x2C dsRecTypeStandard:Users 1 "
                                                      "dsAttrTypeStandard:RecordName"
                                                   << "must differ" << 0 << 0;
}

void TestDsFormat::headers()
{
    QFETCH(QString, header);
    QFETCH(QString, error);
    QFETCH(int, type);
    QFETCH(int, attributes);
    Header parsed;
    QString message;
    const bool ok = parseHeader(header, &parsed, &message);
    // An empty error text marks a valid header. For the others the early return skips the
    // comparisons further down.
    if (!error.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY2(message.contains(error), qPrintable(message));
        return;
    }
    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(int(parsed.type), type);
    QCOMPARE(parsed.attributes.size(), attributes);
}

// The headers the exports write are fixed texts; reading one and writing it back must give the same text.
void TestDsFormat::documentedHeadersAreRebuiltExactly_data()
{
    QTest::addColumn<QString>("fixture");
    // The number of characters in the fixture's first line. It catches a fixture that was changed
    // or cut, which reading and rewriting the header alone would not notice.
    QTest::addColumn<int>("length");
    QTest::newRow("users") << "users.txt" << 1466;
    QTest::newRow("groups") << "groups.txt" << 269;
    QTest::newRow("computers") << "computers.txt" << 224;
    QTest::newRow("computer groups") << "computergroups.txt" << 147;
}

void TestDsFormat::documentedHeadersAreRebuiltExactly()
{
    QFETCH(QString, fixture);
    QFETCH(int, length);
    const QByteArray bytes = readFixture(fixture);
    // The line feed is left out because parseHeader() takes the bare header text. The length is
    // counted after decoding, in QString characters and not in bytes.
    const QString line = QString::fromUtf8(bytes.left(bytes.indexOf('\n')));
    QCOMPARE(line.size(), length);
    Header header;
    QString error;
    QVERIFY2(parseHeader(line, &header, &error), qPrintable(error));
    QCOMPARE(headerLine(header), line);
}

// Values full of the format's own characters come back unchanged through the standard escapes.
void TestDsFormat::escapingRoundTrips()
{
    // The fixed seed gives the same values on every run, so a failing round can be repeated.
    QRandomGenerator random(1042);
    const QString alphabet = QString::fromUtf8("ab:,\\\n\r\t;ø ");
    for (int round = 0; round < 500; ++round) {
        QStringList values;
        // bounded(4) gives 0 to 3, so a field has one to four values. With bounded(6) below, each
        // value has 0 to 5 characters, which also produces empty values inside lists.
        const int count = 1 + random.bounded(4);
        for (int v = 0; v < count; ++v) {
            QString value;
            const int length = random.bounded(6);
            for (int k = 0; k < length; ++k)
                value += alphabet[random.bounded(alphabet.size())];
            values.append(value);
        }
        if (values == QStringList{QString()})
            continue; // a single empty value is an empty field, which has no value
        // A comma inside a value has to be escaped, while the commas that join the values stay
        // bare: otherwise the list {"a,b", "c"} would come back as three values.
        const QByteArray field = escapedField(values);
        QCOMPARE(decodeField(field), values);
        // The field also survives a whole record: it must not split the record or the line.
        ParsedFile parsed;
        FileError error;
        QVERIFY2(parseDirectoryFile(ThreeAttributes + "\nname:" + field + ":end\n", &parsed, &error),
                 qPrintable(error.text()));
        QCOMPARE(parsed.records.size(), 1);
        QCOMPARE(parsed.values(0, standardAttribute(u"RealName")), values);
        // The last column shows that the field ended where it should. A trailing backslash left
        // unescaped would take in the next colon and leave two fields instead of three.
        QCOMPARE(parsed.values(0, standardAttribute(u"Comment")), QStringList{"end"});
    }
}

void TestDsFormat::latin1FileIsRead()
{
    const QByteArray latin1 = ThreeAttributes + "\nj\xF6rg:J\xF6rg M\xFCller:x\n";
    // Guards the test's own input. If these bytes were valid UTF-8, the conversion below would
    // have nothing to do and the test would prove nothing.
    QVERIFY(!isValidUtf8(latin1));
    ParsedFile parsed;
    FileError error;
    // The parser is given UTF-8, so the conversion has to come first.
    QVERIFY2(parseDirectoryFile(toUtf8Text(latin1), &parsed, &error), qPrintable(error.text()));
    QCOMPARE(parsed.values(0, standardAttribute(u"RealName")), QStringList{QString::fromUtf8("Jörg Müller")});
    // The name is held as UTF-8 bytes: the single Latin-1 byte F6 has become C3 B6.
    QCOMPARE(parsed.records[0].name, QByteArray("j\xC3\xB6rg"));
}

void TestDsFormat::fixtureUsersAreReadWhole()
{
    ParsedFile parsed;
    FileError error;
    QVERIFY2(parseDirectoryFile(readFixture(QStringLiteral("users.txt")), &parsed, &error), qPrintable(error.text()));
    QCOMPARE(parsed.attributes.size(), 47);
    QCOMPARE(parsed.records.size(), 3);
    QCOMPARE(parsed.records[0].line, 2);
    QCOMPARE(parsed.records[1].line, 8); // the first record's mail settings span six lines
    QCOMPARE(parsed.records[0].name, QByteArray("jsmith"));
    // The record's name is the first value of this attribute; the second is a further name. The
    // list stands in parentheses because the preprocessor would otherwise split the macro's
    // arguments at its comma.
    QCOMPARE(parsed.values(0, recordNameAttribute()), (QStringList{"jsmith", "john.smith"}));
    QCOMPARE(parsed.values(0, standardAttribute(u"AuthMethod")), QStringList{"dsAuthMethodStandard:dsAuthClearText"});
    // value(0) gives an empty string when the list is empty, so a missing attribute fails the
    // check instead of stopping the program.
    QVERIFY(parsed.values(0, standardAttribute(u"MailAttribute")).value(0).contains(QLatin1String("\n\t<dict>")));
    QCOMPARE(parsed.values(0, standardAttribute(u"IMHandle")),
             (QStringList{"AIM:jsmith", "Jabber:jsmith@chat.example"}));
    QCOMPARE(parsed.values(1, standardAttribute(u"SMBHome")), QStringList{"\\\\server\\jmuller"});
    QCOMPARE(parsed.values(2, standardAttribute(u"Comment")), QStringList{"first line\nsecond line"});
    QCOMPARE(parsed.values(2, standardAttribute(u"Password")), QStringList{});
    // standardAttribute() is used for the standard names, so a native attribute is asked for by
    // its full name.
    QCOMPARE(parsed.values(2, QStringLiteral("dsAttrTypeNative:_writers_passwd")), QStringList{"soren"});
}

// This main function creates a QCoreApplication, so the tests run without a display. The moc file
// is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDsFormat)
#include "tst_dsformat.moc"
