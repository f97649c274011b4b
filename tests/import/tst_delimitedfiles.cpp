// Source files read whole through the import's reading in blocks: every encoding and line ending of one roster,
// a directory-service file, and a file much larger than one read block.
#include "TestData.h"
#include "import/SourceFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The directory macro must be a string literal, as it is joined to the folder name at compile
// time.
QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/") + name;
}

// The rows in the form the reader returns them, with an empty element 0 so that the header is row
// 1. If the file cannot be opened the list is empty and lacks even that element.
QStringList expectedRoster()
{
    QFile f(fixture(QStringLiteral("roster.expected")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList rows = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // This relies on the expected file ending in a line feed; without one, the last real row would
    // be dropped.
    rows.removeLast(); // after the final line end
    rows.prepend(QString());
    return rows;
}

} // namespace

// Row numbers in these tests count from 1, as element 0 of the rows is a placeholder. Two fixtures
// are also read without a probe, with the encoding given directly.
class TestDelimitedFiles : public QObject
{
    Q_OBJECT
private slots:
    // Every encoding and line ending of the same roster gives the same rows.
    void rosterFixtures_data()
    {
        QTest::addColumn<QString>("file");
        // The encoding the user chose, which need not be the file's own.
        QTest::addColumn<QString>("encodingName");
        QTest::newRow("UTF-8 LF") << "roster-utf8-lf.csv"
                                  << "UTF-8";
        QTest::newRow("UTF-8 CRLF") << "roster-utf8-crlf.csv"
                                    << "UTF-8";
        QTest::newRow("UTF-8 CR") << "roster-utf8-cr.csv"
                                  << "UTF-8";
        QTest::newRow("UTF-8 with mark, CRLF") << "roster-utf8bom-crlf.csv"
                                               << "UTF-8";
        // The byte order mark has to outweigh the choice: read as Mac Roman, the accented letters
        // would not match the expected rows.
        QTest::newRow("UTF-8 with mark, chosen as MacRoman") << "roster-utf8bom-crlf.csv"
                                                             << "MacRoman";
        QTest::newRow("Mac Roman CR") << "roster-macroman-cr.csv"
                                      << "MacRoman";
        QTest::newRow("Windows ANSI CRLF") << "roster-cp1252-crlf.csv"
                                           << "WindowsANSI";
        QTest::newRow("Windows ANSI chosen in lower case") << "roster-cp1252-crlf.csv"
                                                           << "windowsansi";
        QTest::newRow("UTF-16 LE with mark, CRLF") << "roster-utf16le-bom-crlf.csv"
                                                   << "UTF-8";
        QTest::newRow("UTF-16 BE with mark, LF") << "roster-utf16be-bom-lf.csv"
                                                 << "WindowsANSI";
        // Neither a mark nor the choice points to UTF-16 here, so the probe has to tell it from
        // the bytes.
        QTest::newRow("UTF-16 LE without mark, CR") << "roster-utf16le-nobom-cr.csv"
                                                    << "UTF-8";
    }
    void rosterFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QString, encodingName);
        const importer::SourceProbe probe = importer::probeSource(fixture(file), encodingName);
        QCOMPARE(int(probe.problem), int(importer::SourceProblem::None));
        QCOMPARE(probe.firstLine, QString("First Name,Last Name,Short Name,Password,Home"));
        // The encoding the probe settled on is passed on, not the chosen one; where the two
        // differ, this is what makes the rows come out right.
        const importer::DelimitedSource source = importer::readDelimitedSource(fixture(file), probe.encoding);
        QCOMPARE(int(source.problem), int(importer::SourceProblem::None));
        QVERIFY(!source.invalidBytes);
        QCOMPARE(source.rows, expectedRoster());
        // A comma file must not suggest another delimiter or format.
        QVERIFY(!source.hints.tab && !source.hints.semicolon && !source.hints.directoryService);
    }

    // Read in a wrong 8-bit encoding the file still gives every row; only the accented letters differ.
    void wrongEightBitEncodingKeepsEveryRow()
    {
        const importer::DelimitedSource source =
            importer::readDelimitedSource(fixture("roster-cp1252-crlf.csv"), kit::Encoding::MacRoman);
        // Both encodings use one byte per character and agree on commas, quotes and line ends, so
        // the division into rows cannot change.
        QCOMPARE(source.rows.size(), expectedRoster().size());
        QCOMPARE(source.rows.at(2).left(5), QString("Jos\u00C8,")); // 0xE9 in Mac Roman
    }

    void directoryServiceFixture()
    {
        const importer::DelimitedSource source =
            importer::readDelimitedSource(fixture("directory-users.txt"), kit::Encoding::UTF8);
        QVERIFY(source.hints.directoryService);
        // Element 0, the line describing the format, and three users.
        QCOMPARE(source.rows.size(), 5);
        QVERIFY(source.rows.at(1).startsWith("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 4 "));
        // A colon that belongs to a value stands as <colon>, so the bare colons divide this row
        // into exactly four fields.
        QCOMPARE(
            source.rows.at(2),
            QString("anna:Anna Berg:Class 5<colon> room 2:<home_dir><url>afp<colon>//server/Users</url></home_dir>"));
        // The backslash and line feed stay inside the row, which ends in an empty fourth field.
        QCOMPARE(source.rows.at(3), QString("ben:Ben Olsen:first line\\\nsecond line:"));
        QCOMPARE(source.rows.at(4), QString("carl:Carl Dahl:literal \\\n tag:"));
    }

    // A file much larger than one read block: rows (each over two lines of the file) that cross block boundaries come
    // out whole, none is lost.
    void largeFileAcrossBlocks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("large.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        const int rows = 60000;
        for (int i = 1; i <= rows; ++i) {
            // The quoted CR LF and the two-byte letter are places where a block boundary can split
            // something that belongs together.
            chunk += "Anna" + QByteArray::number(i) + ",\"Berg\r\n\",M\xC3\xBCller,afp://s/" + QByteArray::number(i) +
                     "\r\n";
            // An empty line follows each 97th row, 618 in all, and none of them may turn into a
            // row.
            if (i % 97 == 0)
                chunk += "\r\n";
            // Written out in portions of a little over 64 KiB, so the whole text is never held in
            // memory here.
            if (chunk.size() > 1 << 16) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        f.close();
        // Guards the test's purpose: the rows come to about 2.5 million bytes, and a much shorter
        // file might fit into too few blocks.
        QVERIFY(f.size() > 2 * 1024 * 1024);
        const importer::DelimitedSource source = importer::readDelimitedSource(path, kit::Encoding::UTF8);
        QCOMPARE(int(source.problem), int(importer::SourceProblem::None));
        QCOMPARE(source.rows.size(), rows + 1);
        // Rows 97 and 98 lie on either side of the first empty line, and the last number is the
        // final row. The quoted line break is kept as it was, while the unquoted colon becomes
        // <colon>.
        for (int i : {1, 2, 97, 98, 12345, rows})
            QCOMPARE(source.rows.at(i), QString("Anna%1,\"Berg\r\n\",M\u00FCller,afp<colon>//s/%1").arg(i));
    }
};

QTEST_GUILESS_MAIN(TestDelimitedFiles)
#include "tst_delimitedfiles.moc"
