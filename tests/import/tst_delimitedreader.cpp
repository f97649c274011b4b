/*
 * Checks how DelimitedRowReader turns text into rows: a reader takes the text in pieces through
 * feed(), is closed with finish() and is then asked for its rows, hints and counts. Expected row
 * lists start with an empty string, so the first row of a text has index 1. Many results are held
 * against literalRead(), a second reading of the same text, and many are repeated with the text
 * cut at other places, because rows must not depend on where a piece ends. One test goes through
 * readDelimitedSource() and files on disk instead.
 */
#include "LiteralReader.h"
#include "TestData.h"
#include "accounts/Module1.h"
#include "import/DelimitedReader.h"
#include "import/SourceFile.h"
#include "kit/QuotedFields.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using importer::DelimitedRowReader;

namespace {

// The cuts are offsets into the whole text and have to ascend, since each piece runs from the last
// cut to the next: cuts {3, 7} in a text of ten characters feed 0 to 3, 3 to 7 and 7 to 10.
// Without cuts the text goes in as one piece.
QStringList readAll(const QString& text, const QList<int>& cuts = {}, QChar delimiter = u',')
{
    DelimitedRowReader reader(delimiter);
    int at = 0;
    for (int cut : cuts) {
        reader.feed(QStringView(text).sliced(at, cut - at));
        at = cut;
    }
    reader.feed(QStringView(text).sliced(at));
    reader.finish();
    return reader.rows();
}

// A text of the bytes of a literal that holds NULs.
template <std::size_t N> QString withNuls(const char (&bytes)[N])
{
    // N counts the NUL that ends the literal, so one is taken off: "a\0b" has N = 4 and gives
    // three characters. The explicit length keeps the inner NULs, where a conversion from a plain
    // char pointer would stop at the first.
    return QString::fromLatin1(bytes, qsizetype(N) - 1);
}

} // namespace

// Qt Test runs each private slot as a test; one whose name ends in _data runs first and fills the
// table, and the slot without that ending then runs once for each table row.
class TestDelimitedReader : public QObject
{
    Q_OBJECT
private slots:
    void rows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        const QString lf = QStringLiteral("\n");
        QTest::newRow("empty text") << "" << QStringList{""};
        QTest::newRow("only line ends") << "\r\n\n\r\r\n" << QStringList{""};
        QTest::newRow("LF") << "a,b\nc,d\n" << QStringList{"", "a,b", "c,d"};
        QTest::newRow("CRLF") << "a,b\r\nc,d\r\n" << QStringList{"", "a,b", "c,d"};
        QTest::newRow("CR") << "a,b\rc,d\r" << QStringList{"", "a,b", "c,d"};
        QTest::newRow("no final line end") << "a,b\nc,d" << QStringList{"", "a,b", "c,d"};
        QTest::newRow("CR CR LF is two line ends") << "a\r\r\nb" << QStringList{"", "a", "b"};
        QTest::newRow("empty lines anywhere are dropped") << "\n\na\n\n\nb\n\n\n" << QStringList{"", "a", "b"};
        // A line counts as empty only when it has no character at all, so one blank or two commas
        // make a row.
        QTest::newRow("blanks and delimiters stay") << "a\n \n,,\n" << QStringList{"", "a", " ", ",,"};
        // The break stays in the row together with its backslash. The next two texts show CR LF
        // and CR turned into LF at such a place, so a joined row holds the same characters
        // whatever line ends the file has.
        QTest::newRow("backslash at a line end joins") << "a\\\nb\nc" << QStringList{"", "a\\\nb", "c"};
        QTest::newRow("backslash before CRLF joins") << "a\\\r\nb\r\nc" << QStringList{"", "a\\\nb", "c"};
        QTest::newRow("backslash before CR joins") << "a\\\rb\rc" << QStringList{"", "a\\\nb", "c"};
        QTest::newRow("joined empty line") << "a\\\n\nb" << QStringList{"", "a\\\n", "b"};
        // Plain text does not pair backslashes off: the last one before the line end or colon
        // counts, and those before it stay as text. directoryFileRows_data() shows the other
        // reading.
        QTest::newRow("two backslashes join like one") << "a\\\\\nb" << QStringList{"", "a\\\\\nb"};
        QTest::newRow("escaped colon") << "x\\:y:z" << QStringList{"", "x<colon>y:z"};
        QTest::newRow("two backslashes and a colon") << "x\\\\:y" << QStringList{"", "x\\<colon>y"};
        QTest::newRow("backslash elsewhere stays") << "C:\\Users\\anna" << QStringList{"", "C:\\Users\\anna"};
        // Nothing follows to show what the backslash escapes, so it has to come out as text once
        // finish() is called.
        QTest::newRow("backslash at the very end") << "a\\" << QStringList{"", "a\\"};
        QTest::newRow("quotes stay for the fields") << "\"Berg, Anna\",\"x\"" << QStringList{"", "\"Berg, Anna\",\"x\""};
        QTest::newRow("a quoted empty field stays") << "a\n\"\"\nb" << QStringList{"", "a", "\"\"", "b"};
        QTest::newRow("quote between backslash and colon") << "a\\\":b" << QStringList{"", "a\\\":b"};
        // The first two schemes come out in lower case with their colon replaced. In the third the
        // quote between the slashes breaks the match, so its colon and its capital letter stay.
        QTest::newRow("afp in any case") << "afp://s,AFP://t,Afp:/\"/u"
                                         << QStringList{"", "afp<colon>//s,afp<colon>//t,Afp:/\"/u"};
        QTest::newRow("escaped afp colon") << "afp\\://s" << QStringList{"", "afp<colon>//s"};
        QTest::newRow("literal linefeed tag") << "a<LineFeed>b\nc" << QStringList{"", "a\\\nb", "c"};
        QTest::newRow("a quote keeps a tag apart") << "a<line\"feed>b" << QStringList{"", "a<line\"feed>b"};
        QTest::newRow("a quote keeps a scheme apart") << "AFP:/\"/\"srv\nb\"c\n"
                                                     << QStringList{"", "AFP:/\"/\"srv", "b\"c"};
        QTest::newRow("quoted line break keeps the row") << "\"a\nb\"" << QStringList{"", "\"a\nb\""};
        // CR LF and CR inside quotes are not turned into LF, unlike those after a backslash. The
        // CR LF behind d lies outside and ends the row.
        QTest::newRow("quoted CR LF and CR stay as they are") << "\"a\r\nb\rc\",d\r\ne"
                                                             << QStringList{"", "\"a\r\nb\rc\",d", "e"};
        QTest::newRow("doubled quotes inside") << "x,\"say \"\"hi\"\"\nnow\",y\nz"
                                             << QStringList{"", "x,\"say \"\"hi\"\"\nnow\",y", "z"};
        // The quote after the second backslash closes the field. If that backslash escaped the
        // quote or the line end, Lind would be drawn into the row above.
        QTest::newRow("a quoted backslash escapes no line end") << "a,\"C:\\temp\\\"\nLind,b\n"
                                                              << QStringList{"", "a,\"C:\\temp\\\"", "Lind,b"};
        QTest::newRow("a quoted backslash before a line break stays") << "\"a\\\nb\",c"
                                                                    << QStringList{"", "\"a\\\nb\",c"};
        QTest::newRow("a quoted backslash before a CR stays") << "\"a\\\rb\",c" << QStringList{"", "\"a\\\rb\",c"};
        QTest::newRow("quoted colon, scheme and tag stay text") << "\"a\\:b\",\"afp://s\",\"x<linefeed>y\",afp://t"
                                                              << QStringList{"", "\"a\\:b\",\"afp://s\",\"x<linefeed>y\",afp<colon>//t"};
        QTest::newRow("finishing goes on after a quoted field") << "\"q\"<LINEFEED>,\"r\"afp://s"
                                                              << QStringList{"", "\"q\"\\\n,\"r\"afp<colon>//s"};
        QTest::newRow("a NUL is left out") << withNuls("a\0b,c\n\0\0\nd\0") << QStringList{"", "ab,c", "d"};
        QTest::newRow("a NUL opens no field and ends no quote")
            << withNuls("\0\"x\0\ny\"\0,z") << QStringList{"", "\"x\ny\",z"};
        QTest::newRow("quote inside an unquoted field is text") << "Ann \"Nan\nLee\"" << QStringList{"", "Ann \"Nan", "Lee\""};
        // Whether a quote is ever closed can show as late as the end of the text. Here it is not,
        // so each line becomes a row as if the quote were plain text.
        QTest::newRow("a stray quote joins no lines") << "a,\"b\nc\nd" << QStringList{"", "a,\"b", "c", "d"};
        QTest::newRow("stray quote after a quoted break")
            << "\"x\ny\",z,\"q\nr\n\ns" << QStringList{"", "\"x\ny\",z,\"q", "r", "s"};
        // What follows a stray quote is read by the plain rules: the backslash joins the next line
        // and the escaped colon is replaced, neither of which happens inside a closed quoted
        // field.
        QTest::newRow("after a stray quote escapes are read again") << "a,\"b\\\nc\\:d\r\ne"
                                                                  << QStringList{"", "a,\"b\\\nc<colon>d", "e"};
        QTest::newRow("non-Latin text") << QString::fromUtf8("Zoë,Ñúñez,\xF0\x9F\x98\x80") + lf
                                        << QStringList{"", QString::fromUtf8("Zoë,Ñúñez,\xF0\x9F\x98\x80")};
    }
    void rows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QCOMPARE(readAll(text), rows);
        QCOMPARE(literalRead(text).rows, rows);
    }

    // A quote opens a quoted field only at the start of a field under the delimiter the rows are split at, as the
    // field splitter reads them: every row joined there and nowhere else.
    void quotesUnderTheDelimiter_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("semicolon") << ";" << "a;\"b\nc\";d\ne" << QStringList{"", "a;\"b\nc\";d", "e"};
        QTest::newRow("tab") << "\t" << "a\t\"b\nc\"\td\ne" << QStringList{"", "a\t\"b\nc\"\td", "e"};
        // Under a comma the quote before Bo would open a field that runs to the quote before Jr
        // and swallows two line ends. Under the TAB it stands inside a field and is text, so three
        // rows remain.
        QTest::newRow("a comma in a TAB roster opens nothing")
            << "\t" << "Ann\tSmith,\"Bo\tg1\nBob\tLee\tg2\nCy\t\"Jr\"\tg3\n"
            << QStringList{"", "Ann\tSmith,\"Bo\tg1", "Bob\tLee\tg2", "Cy\t\"Jr\"\tg3"};
        QTest::newRow("colon") << ":" << "Bob:\"Multi\nLine\":y\n"
                               << QStringList{"", "Bob:\"Multi\nLine\":y"};
        QTest::newRow("a colon's value ending in a backslash") << ":" << "u:\"D\\temp\\\":Town\n"
                                                               << QStringList{"", "u:\"D\\temp\\\":Town"};
        QTest::newRow("a semicolon in a comma file opens nothing")
            << "," << "a;\"b\nc\"" << QStringList{"", "a;\"b", "c\""};
        QTest::newRow("a tab in a semicolon file opens nothing")
            << ";" << "a\t\"b\nc;d" << QStringList{"", "a\t\"b", "c;d"};
        QTest::newRow("escaped colon opens nothing") << ":" << "a\\:\"b\nc\"" << QStringList{"", "a<colon>\"b", "c\""};
        // Under ":" too a backslash before a colon escapes it: the value "D\temp\" of a colon file is written quoted.
        QTest::newRow("a backslash before the colon delimiter escapes it")
            << ":" << "u:D\\temp\\:Town\n" << QStringList{"", "u:D\\temp<colon>Town"};
        QTest::newRow("an escaped colon opens nothing under a comma")
            << "," << "a\\:\"b\nc\"" << QStringList{"", "a<colon>\"b", "c\""};
    }
    void quotesUnderTheDelimiter()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        const QChar d = delimiter.at(0);
        QCOMPARE(readAll(text, {}, d), rows);
        QCOMPARE(literalRead(text, d).rows, rows);
        // Cuts run from 1 to size - 1, so neither piece is empty and each inner place of the text
        // is the border once, also the one between a delimiter and its quote.
        for (int cut = 1; cut < text.size(); ++cut)
            QCOMPARE(readAll(text, {cut}, d), rows);
        // The TAB roster's fields as the splitter reads them: Bob and Cy are users of their own.
        if (QTest::currentDataTag() == QByteArray("a comma in a TAB roster opens nothing"))
            QCOMPARE(kit::splitQuoted(rows.at(3), d), QStringList({"Cy", "Jr", "g3"}));
    }

    // A file is read under the delimiter its whole text names, also where the first block does not show it.
    void delimiterNamedLateInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("late-tab.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // "a,\"b" opens a field under a comma, not under the TAB that the file's last row names.
        f.write("x,\"b\ny\"\n");
        // Three mebibytes of one letter put the only TAB far behind the quote, so a reading that
        // settled on the delimiter from the beginning would go by the comma passed in below.
        f.write(QByteArray(3 * 1024 * 1024, 'z'));
        f.write("\nc\td\n");
        f.close();
        const importer::DelimitedSource source = importer::readDelimitedSource(path, kit::Encoding::UTF8, ",");
        QVERIFY(source.hints.tab);
        // The five are the empty string, the two lines with a quote, the long line and the row
        // with the TAB. Under the comma the quote would join the first two lines, giving size 4
        // and one counted join.
        QCOMPARE(source.rows.size(), 5);
        QCOMPARE(source.rows.at(1), QString("x,\"b"));
        QCOMPARE(source.rows.at(2), QString("y\""));
        QCOMPARE(source.joins.rows, 0);
        // The delimiter in use counts where the text names none.
        const QString colon = dir.filePath("colon.txt");
        QFile c(colon);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("Bob:\"Multi\nLine\":y\n");
        c.close();
        QCOMPARE(importer::readDelimitedSource(colon, kit::Encoding::UTF8, ":").rows,
                 QStringList({"", "Bob:\"Multi\nLine\":y"}));
        QCOMPARE(importer::readDelimitedSource(colon, kit::Encoding::UTF8, ",").rows.size(), 3);
    }

    // The rows a quoted field made of several lines are counted, for the import to say so.
    void quotedJoinsAreCounted_data()
    {
        // longestRow is the number of the row made of the most lines, counted from 1 as in rows(),
        // and longestLines is how many lines those are. Both stay 0 when quotes joined nothing.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("longestRow");
        QTest::addColumn<int>("longestLines");
        QTest::newRow("none") << "a,\"b\"\nc" << 0 << 0 << 0;
        QTest::newRow("one of two lines") << "a\n\"b\nc\",d" << 1 << 2 << 2;
        // Rows 1, 3 and 4 are joined. Row 3 is made of c, an empty line, d and e; the empty line
        // counts because it lies inside the quotes, hence row 3 with 4 lines.
        QTest::newRow("the longest is named") << "\"a\nb\"\nx\n\"c\n\nd\ne\"\n\"f\ng\"" << 3 << 3 << 4;
        QTest::newRow("a stray quote joins nothing") << "\"a\nb\nc" << 0 << 0 << 0;
        QTest::newRow("a backslash inside quotes escapes no break") << "\"a\\\nb\"" << 1 << 1 << 2;
        QTest::newRow("an escaped break is no quoted one") << "a\\\n\"b\"" << 0 << 0 << 0;
        QTest::newRow("CR LF inside quotes is one break") << "\"a\r\nb\rc\"" << 1 << 1 << 3;
        QTest::newRow("a closed field before a stray quote")
            << "\"a\nb\",\"c\nd" << 1 << 1 << 2;
    }
    void quotedJoinsAreCounted()
    {
        QFETCH(QString, text);
        DelimitedRowReader reader;
        reader.feed(text);
        reader.finish();
        // QTEST compares with the table column of that name and needs both sides to be of one
        // type, hence the casts to int.
        QTEST(int(reader.quotedJoins().rows), "rows");
        QTEST(int(reader.quotedJoins().longestRow), "longestRow");
        QTEST(int(reader.quotedJoins().longestLines), "longestLines");
    }

    // The rows a NUL was left out of are counted and the first named, as the rows are numbered, wherever it lies.
    void strayNulRowsAreNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstRow");
        QTest::newRow("none") << withNuls("a\nb") << 0 << 0;
        QTest::newRow("a row of its own") << withNuls("a\nb\0c\nd") << 1 << 2;
        // The NUL is on the third line of the text but in row 2, because the quoted field joins
        // the second and third line.
        QTest::newRow("inside a quoted field over lines") << withNuls("x\n\"a\nb\0\"\n") << 1 << 2;
        // The quote is not closed, so b is a row of its own and the NUL is counted for row 2, not
        // for row 1 where the quote stands.
        QTest::newRow("after a stray quote, in the row it falls into") << withNuls("x,\"a\nb\0\nc") << 1 << 2;
        QTest::newRow("a line of NULs only is an empty line") << withNuls("a\n\0\0\nb") << 0 << 0;
        QTest::newRow("a whole row after a NUL") << withNuls("\0abc\nd") << 1 << 1;
        QTest::newRow("several rows") << withNuls("\0a\nb\nc\0\0\n") << 2 << 1;
    }
    void strayNulRowsAreNamed()
    {
        QFETCH(QString, text);
        for (int cut = 0; cut <= text.size(); ++cut) {
            DelimitedRowReader reader;
            reader.feed(QStringView(text).first(cut));
            reader.feed(QStringView(text).sliced(cut));
            reader.finish();
            QTEST(int(reader.strayNuls().rows), "rows");
            QTEST(int(reader.strayNuls().firstRow), "firstRow");
            for (const QString& row : reader.rows())
                QVERIFY(!row.contains(QChar(0)));
        }
    }

    // A directory import file (its first row names "dsAttrTypeStandard" attributes) keeps its escaped backslashes
    // and commas and its quotes for the table build; an escaped backslash escapes nothing after it.
    void directoryFileRows_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QStringList>("rows"); // after the header row
        // In these files a backslash is read together with the character after it, from left to
        // right. Two backslashes are thus one pair and leave the colon free, while with three the
        // last one escapes the colon.
        QTest::newRow("escaped backslash before a colon") << "a\\\\:b" << QStringList{"a\\\\:b"};
        QTest::newRow("escaped backslash before a line end") << "a\\\\\nb:c" << QStringList{"a\\\\", "b:c"};
        QTest::newRow("escaped backslash before CR LF") << "a\\\\\r\nb" << QStringList{"a\\\\", "b"};
        QTest::newRow("three backslashes and a colon") << "a\\\\\\:b" << QStringList{"a\\\\<colon>b"};
        QTest::newRow("three backslashes and a line end") << "a\\\\\\\nb" << QStringList{"a\\\\\\\nb"};
        QTest::newRow("escaped comma") << "asmith:Smith\\, Ann" << QStringList{"asmith:Smith\\, Ann"};
        QTest::newRow("quotes stay") << "ann:Ann \"Nan\" Lee" << QStringList{"ann:Ann \"Nan\" Lee"};
        QTest::newRow("escaped colon and line break") << "x\\:y\\\nz" << QStringList{"x<colon>y\\\nz"};
        QTest::newRow("backslash at the very end") << "a\\\\" << QStringList{"a\\\\"};
        QTest::newRow("escaped CR is the value's") << "a\\\rb:c" << QStringList{"a\\\rb:c"};
        // The backslash takes the CR alone and the LF is left to end the row. In plain text the
        // same characters join the two lines, as rows_data() shows.
        QTest::newRow("escaped CR before the line end") << "a\\\r\nb" << QStringList{"a\\\r", "b"};
        QTest::newRow("escaped delimiters stay pairs") << "a\\,b\\;c\\\td" << QStringList{"a\\,b\\;c\\\td"};
        QTest::newRow("escaped colon and escaped CR")
            << "x\\:y\\\r\nz" << QStringList{"x<colon>y\\\r", "z"};
    }
    void directoryFileRows()
    {
        QFETCH(QString, records);
        QFETCH(QStringList, rows);
        const QString header = QStringLiteral(
            "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName dsAttrTypeStandard:RealName");
        const QString text = header + "\n" + records + "\n";
        const QStringList expected = QStringList{QString(), header} + rows;
        // The cuts go through the header too, so the file has to be recognised even when the
        // marker arrives in two pieces; otherwise the records would be read by the plain rules.
        for (int cut = 0; cut < text.size(); ++cut) {
            DelimitedRowReader reader;
            reader.feed(QStringView(text).first(cut));
            reader.feed(QStringView(text).sliced(cut));
            reader.finish();
            QCOMPARE(reader.rows(), expected);
            QVERIFY(reader.hints().directoryFile);
        }
        QCOMPARE(literalRead(text).rows, expected);
    }

    // Plain text is read as before, also when it names the attributes below its first row.
    void plainTextKeepsItsReading()
    {
        // The marker stands in the second row, too late to change the reading: of the two
        // backslashes before the colon one is used up as its escape, where a directory file would
        // keep both and the colon. It still sets directoryService, but not directoryFile.
        const QString text = QStringLiteral("a,\"b\"\nc\\\\:d dsAttrTypeStandard:RecordName\ne\\,f\n");
        DelimitedRowReader reader;
        reader.feed(text);
        reader.finish();
        QCOMPARE(reader.rows(), QStringList({"", "a,\"b\"", "c\\<colon>d dsAttrTypeStandard:RecordName", "e\\,f"}));
        QVERIFY(reader.hints().directoryService);
        QVERIFY(!reader.hints().directoryFile);
    }

    void hints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("directoryService");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<bool>("semicolon");
        QTest::newRow("plain comma text") << "a,b\nc,d" << false << false << false;
        QTest::newRow("a tab inside one value") << "a,b\tc\nd,e" << false << true << false;
        QTest::newRow("a semicolon") << "a,b;c" << false << false << true;
        QTest::newRow("marker in another case") << "x DSATTRTYPESTANDARD:RecordName" << true << false << false;
        QTest::newRow("marker broken by a quote") << "dsAttr\"TypeStandard" << false << false << false;
    }
    void hints()
    {
        QFETCH(QString, text);
        DelimitedRowReader reader;
        reader.feed(text);
        reader.finish();
        QTEST(reader.hints().directoryService, "directoryService");
        QTEST(reader.hints().tab, "tab");
        QTEST(reader.hints().semicolon, "semicolon");
    }

    void markerSplitBetweenPieces()
    {
        const QString text = QStringLiteral("0x0A 0x5C dsAttrTypeStandard:RecordName\nanna");
        // Some of these cuts fall between two letters of the marker, so the reader has to carry a
        // half-seen marker over to the next piece.
        for (int cut = 1; cut < text.size(); ++cut) {
            DelimitedRowReader reader;
            reader.feed(QStringView(text).left(cut));
            reader.feed(QStringView(text).sliced(cut));
            reader.finish();
            QVERIFY2(reader.hints().directoryService, qPrintable(QString::number(cut)));
        }
        // Many one-character pieces.
        DelimitedRowReader reader;
        // Each view points at the loop variable, which is gone after its pass. The reader
        // therefore has to copy what it still needs of a piece before feed() returns.
        for (QChar c : text)
            reader.feed(QStringView(&c, 1));
        reader.finish();
        QVERIFY(reader.hints().directoryService);
    }

    void escapesSplitBetweenPieces()
    {
        // Every cut of a text full of two-character escapes and CR LF pairs gives the same rows.
        const QString text = QStringLiteral("a\\\r\nb\\:c\r\nd\\\\\re\r\r\nafp://f\\");
        // The uncut reading is held against literalRead() first, because the loop shows only that
        // the cuts agree with it, not that it is right.
        const QStringList whole = readAll(text);
        QCOMPARE(whole, literalRead(text).rows);
        for (int cut = 1; cut < text.size(); ++cut)
            QCOMPARE(readAll(text, {cut}), whole);
    }

    // The streaming reader against the pass-by-pass reading on many random small texts, fed in random pieces.
    void matchesTheLiteralReading()
    {
        // Whole escapes, tags, schemes and markers stand beside parts of them, so random
        // neighbours also build or break them: "<", "line", "feed" and ">" in a row make a tag.
        // U+017F is the long s, which folds to s when case is ignored, and both readings have to
        // agree on what it does to a marker.
        const QStringList tokens{"a",
                                 "B",
                                 "f",
                                 "A",
                                 "p",
                                 "P",
                                 ":",
                                 "/",
                                 "//",
                                 "\\",
                                 "\\\\",
                                 "\r",
                                 "\n",
                                 "\r\n",
                                 "\"",
                                 "<",
                                 ">",
                                 "line",
                                 "feed",
                                 "<linefeed>",
                                 "<LINEfeed>",
                                 "afp://",
                                 "AFP:/",
                                 "\\:",
                                 "\\,",
                                 "dsAttrTypeStandard:RecordName\n",
                                 ";",
                                 "\t",
                                 ",",
                                 " ",
                                 "dsAttrTypeStandard",
                                 "DSATTR",
                                 "TypeStandard",
                                 "d\u017FAttrType",
                                 QString(QChar(0)),
                                 "\"\"",
                                 ",\"",
                                 "\\\r",
                                 QString::fromUtf8("é"),
                                 QString::fromUtf8("\xF0\x9F\x98\x80")};
        // The fixed seed gives the same texts in each run, so a round named in a failure can be
        // repeated.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int length = int(random.bounded(0, 25));
            for (int i = 0; i < length; ++i)
                text += tokens.at(int(random.bounded(qsizetype(tokens.size()))));
            QList<int> cuts;
            const int pieces = int(random.bounded(0, 4));
            // A text of fewer than two characters has no inner place to cut, and bounded(1, 1)
            // would have no number to choose from.
            for (int i = 0; i < pieces && text.size() > 1; ++i)
                cuts.append(int(random.bounded(1, int(text.size()))));
            // The loop below needs ascending cuts, or cut - at would be negative. Equal cuts may
            // occur and feed an empty piece.
            std::sort(cuts.begin(), cuts.end());
            // The four delimiters take turns, which gives each of them 5000 rounds.
            const QChar delimiter = QStringLiteral(",;\t:").at(round % 4);
            DelimitedRowReader reader(delimiter);
            int at = 0;
            for (int cut : cuts) {
                reader.feed(QStringView(text).sliced(at, cut - at));
                at = cut;
            }
            reader.feed(QStringView(text).sliced(at));
            reader.finish();
            const LiteralResult expected = literalRead(text, delimiter);
            // Percent encoding makes line ends and control characters readable in the message; a
            // bare NUL would end the string given to QVERIFY2.
            const QByteArray why = "round " + QByteArray::number(round) + ": " + text.toUtf8().toPercentEncoding();
            QVERIFY2(reader.rows() == expected.rows, why.constData());
            QVERIFY2(reader.hints().directoryService == expected.directoryService, why.constData());
            QVERIFY2(reader.hints().tab == expected.tab, why.constData());
            QVERIFY2(reader.hints().semicolon == expected.semicolon, why.constData());
            QVERIFY2(reader.hints().directoryFile == expected.directoryFile, why.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestDelimitedReader)
#include "tst_delimitedreader.moc"
