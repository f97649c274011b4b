// The directory-import header: built from the radios and the attribute rows, read back into rows, kept on one
// line, and recognised with the separators it declares.
#include "export/text/DirectoryHeader.h"

#include "export/text/FieldLists.h"

#include <QRandomGenerator>
#include <QTest>

using namespace textexport;

// Needed so that the data functions can use the two enumerations as column types and QFETCH can
// read them back.
Q_DECLARE_METATYPE(textexport::FieldDelimiter)
Q_DECLARE_METATYPE(textexport::LineEnding)

class TestDirectoryHeader : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void readBack_data();
    void readBack();
    void buildThenReadGivesTheRows();
    void oneLine_data();
    void oneLine();
    void declared_data();
    void declared();
    void radiosForStoredValues();
};

// A header consists of four hexadecimal codes, for the record, escape, field and value separators,
// then the record type, the number of attributes and the attributes themselves, all parted by
// single blanks.
void TestDirectoryHeader::build_data()
{
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("header");

    QTest::newRow("tab, line feeds, two rows")
        << LineEnding::LineFeeds << FieldDelimiter::Tab << QStringList{"RecordName", "Password"}
        << "0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName dsAttrTypeStandard:Password";
    // Without rows the header ends at the count 0, with no blank after it.
    QTest::newRow("no rows") << LineEnding::CarriageReturns << FieldDelimiter::Comma << QStringList()
                             << "0x0D 0x5C 0x2C 0x2C dsRecTypeStandard:Users 0";
    // The header has room for one record separator code, so the choice of both endings is written
    // as the line feed, 0x0A.
    QTest::newRow("both endings declare line feeds")
        << LineEnding::Both << FieldDelimiter::Colon << QStringList{"RealName"}
        << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RealName";
    // Empty and repeated rows count too, which makes 3 here. The empty row leaves the bare prefix,
    // so its place among the columns is not lost.
    QTest::newRow("semicolon, an empty row and a repeated one")
        << LineEnding::CarriageReturns << FieldDelimiter::Semicolon << QStringList{"FirstName", "", "FirstName"}
        << "0x0D 0x5C 0x3B 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:FirstName dsAttrTypeStandard: "
           "dsAttrTypeStandard:FirstName";
}

void TestDirectoryHeader::build()
{
    QFETCH(LineEnding, ending);
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(QStringList, rows);
    QFETCH(QString, header);
    QCOMPARE(BuildHeaderLine(ending, delimiter, rows), header);
}

// Reading goes by the prefix of each blank-separated field. The count is not relied on: some of
// these headers have none and still give their rows.
void TestDirectoryHeader::readBack_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("rows");

    // The header the users export writes: 46 standard attributes, then a native one, which is skipped.
    QString users = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 47";
    for (const QString& name : DirectoryAttributeNames())
        users += " dsAttrTypeStandard:" + name;
    users += " dsAttrTypeNative:_writers_passwd";
    QTest::newRow("users export header") << users << DirectoryAttributeNames();
    QTest::newRow("empty header") << "" << QStringList();
    QTest::newRow("a hand-typed header without attributes") << "First,Last,Password" << QStringList();
    // The prefix is matched in any letter case, while the attribute name after it keeps its own.
    QTest::newRow("letter case") << "0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 DSATTRTYPESTANDARD:City "
                                    "dsattrtypestandard:State"
                                 << QStringList{"City", "State"};
    // A bare prefix stands for an empty row, in contrast to an empty field between two blanks,
    // which gives no row at all.
    QTest::newRow("empty row kept") << "0x0D 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard: "
                                       "dsAttrTypeStandard:Street"
                                    << QStringList{"", "Street"};
    QTest::newRow("two blanks make an empty field, which is skipped")
        << "x  dsAttrTypeStandard:City" << QStringList{"City"};
    // Both prefixes are taken off, so the row holds City and not a name that still starts with the
    // prefix.
    QTest::newRow("the prefix twice in one field")
        << "dsAttrTypeStandard:dsAttrTypeStandard:City" << QStringList{"City"};
}

void TestDirectoryHeader::readBack()
{
    QFETCH(QString, header);
    QFETCH(QStringList, rows);
    QCOMPARE(ListFromHeader(header), rows);
}

void TestDirectoryHeader::buildThenReadGivesTheRows()
{
    // Rows from the available names and empty rows, as Match and double-clicks make them, come back as they were.
    QRandomGenerator random(23);
    // The way back works only while no available name contains a blank, because the reader splits
    // the header at blanks.
    const QStringList& names = DirectoryAttributeNames();
    for (int round = 0; round < 500; ++round) {
        QStringList rows;
        // Gives 0 to 7 rows, so the header without attributes is tried as well. The fixed seed
        // makes a failing round come up again in the next run.
        const int n = random.bounded(8);
        // About one row in four is left empty, which also puts empty rows at the start, at the end
        // and next to each other.
        for (int k = 0; k < n; ++k)
            rows.append(random.bounded(4) == 0 ? QString() : names[random.bounded(int(names.size()))]);
        const QString header = BuildHeaderLine(LineEnding::LineFeeds, FieldDelimiter::Tab, rows);
        QCOMPARE(ListFromHeader(header), rows);
    }
}

// A run of line breaks inside the text becomes one blank and breaks at either end vanish. A header
// must fit on one line, since the preset file gives it a single line of its own.
void TestDirectoryHeader::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("one line") << "First,Last"
                              << "First,Last";
    // A tab is no line break and may be the separator of a typed header, so it must not turn into
    // a blank.
    QTest::newRow("tabs stay") << "First\tLast"
                               << "First\tLast";
    // Just deleting the break would join the two codes into 0x5C0x09, which no longer reads as two
    // tokens.
    QTest::newRow("a break between tokens") << "0x0A 0x5C\n0x09"
                                            << "0x0A 0x5C 0x09";
    QTest::newRow("CR LF counts once") << "a\r\nb"
                                       << "a b";
    QTest::newRow("several breaks") << "a\n\n\rb"
                                    << "a b";
    QTest::newRow("breaks at both ends") << "\r\nFirst,Last\n"
                                         << "First,Last";
    // Qt's text classes use this character between paragraphs, so it has to count as a break like
    // a line feed.
    QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b"
                                         << "a b";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDirectoryHeader::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(singleLineHeader(text), line);
}

// The expected separators are joined into one string in the order named below. For the built
// header 0x0D 0x5C 0x09 0x2C this is a carriage return, a backslash, a tab and a comma.
void TestDirectoryHeader::declared_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("separators"); // record, escape, field, value

    QTest::newRow("built header") << "0x0D 0x5C 0x09 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:City" << true
                                  << "\r\\\t,";
    QTest::newRow("lower-case hex") << "0x0a 0x5c 0x3b 0x2c dsRecTypeStandard:Users 0" << true << "\n\\;,";
    QTest::newRow("typed column names") << "First,Last,Password" << false << "";
    // Four valid codes are not enough: without the record type in its full form the line counts as
    // ordinary column names.
    QTest::newRow("codes without a record type") << "0x0A 0x5C 0x3A 0x2C Users 1" << false << "";
    // One unreadable code makes the whole header count as undeclared; the three good ones are not
    // returned on their own.
    QTest::newRow("a code that is not one") << "0x0A 0x5C 0xZZ 0x2C dsRecTypeStandard:Users 0" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestDirectoryHeader::declared()
{
    QFETCH(QString, header);
    QFETCH(bool, directory);
    QFETCH(QString, separators);
    const std::optional<DeclaredDelimiters> d = declaredDelimiters(header);
    QCOMPARE(d.has_value(), directory);
    // An optional without a value must not be dereferenced. The rows that expect none end with the
    // check above, and their separators column is not looked at.
    if (d)
        QCOMPARE(QString(d->record) + d->escape + d->field + d->value, separators);
}

void TestDirectoryHeader::radiosForStoredValues()
{
    QCOMPARE(delimiterRadioFor(","), FieldDelimiter::Comma);
    QCOMPARE(delimiterRadioFor(":"), FieldDelimiter::Colon);
    QCOMPARE(delimiterRadioFor(";"), FieldDelimiter::Semicolon);
    QCOMPARE(delimiterRadioFor("\t"), FieldDelimiter::Tab);
    // A stored delimiter that has no radio falls back to the tab, so one radio is always ticked
    // for it. The preset reader differs here and reports None for an unknown delimiter.
    QCOMPARE(delimiterRadioFor("|"), FieldDelimiter::Tab);
    QCOMPARE(lineEndingRadioFor("\r\n"), LineEnding::Both);
    QCOMPARE(lineEndingRadioFor("\n"), LineEnding::LineFeeds);
    QCOMPARE(lineEndingRadioFor("\r"), LineEnding::CarriageReturns);
    // Before the window first opens no ending is stored: "Carriage Returns" is ticked.
    QCOMPARE(lineEndingRadioFor(""), LineEnding::CarriageReturns);
}

// These tests work on strings alone, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestDirectoryHeader)
#include "tst_directoryheader.moc"
