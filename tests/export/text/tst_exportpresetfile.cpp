// The export preset file: the text written for a set-up (pinned by a golden file), files edited by hand or made
// elsewhere read back, and preset names that must stay file names inside the preset folder.
#include "export/text/ExportPresetFile.h"

#include "TextTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace textexport;
using namespace texttest;

// Lets the data tables below hold the two enumerations as typed columns.
Q_DECLARE_METATYPE(textexport::FieldDelimiter)
Q_DECLARE_METATYPE(textexport::LineEnding)

namespace {

// A file whose reading fails after `limit` bytes, as on a disk with a bad block.
class FailingReader : public QIODevice
{
public:
    // The limit must not be larger than the number of bytes, because readData copies up to the
    // limit without looking at the size of the array.
    FailingReader(QByteArray bytes, qint64 limit) : m_bytes(std::move(bytes)), m_limit(limit)
    {
        // Opened here so that the reader under test gets a device ready for use. Unbuffered keeps
        // QIODevice from reading ahead into a buffer of its own.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    // Hands out the bytes up to the limit, over as many calls as the caller needs, and fails from
    // then on. With a limit of 38 and requests of 16 bytes the calls return 16, 16 and 6, then -1.
    qint64 readData(char* data, qint64 len) override
    {
        // The bytes before the limit have all been delivered by now. Returning -1 with an error
        // text marks a failure, which the reader must tell apart from a file that simply ends.
        if (m_taken >= m_limit) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(len, m_limit - m_taken);
        memcpy(data, m_bytes.constData() + m_taken, size_t(n));
        m_taken += n;
        return n;
    }
    // QIODevice requires this override; the device is opened for reading only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_limit;
    // Number of bytes handed out so far; it grows up to m_limit and never beyond it.
    qint64 m_taken = 0;
};

} // namespace

class TestExportPresetFile : public QObject
{
    Q_OBJECT

private slots:
    void goldenFile();
    void firstLine_data();
    void firstLine();
    void layoutEdges_data();
    void layoutEdges();
    void everySetupReadsBack_data();
    void everySetupReadsBack();
    void filesMadeElsewhere_data();
    void filesMadeElsewhere();
    void unreadableFile();
    void presetNames_data();
    void presetNames();
};

// Compares the text first and the written bytes second, so a failure shows whether the building or
// the writing has changed. Editing the golden file also moves the byte position used by the
// failing read in filesMadeElsewhere_data.
void TestExportPresetFile::goldenFile()
{
    const QString text =
        exportPresetText(";", LineEnding::Both, 2000, "First;Last", {"<First Name>", "<empty>", "<Last Name> x"});
    QCOMPARE(text.toUtf8(), readFile(dataPath("preset-golden.txt")));
    QTemporaryDir dir;
    const kit::FolderItem file(dir.filePath("Class 5B"));
    QVERIFY(writeExportPreset(file, text));
    QCOMPARE(readFile(file.path()), readFile(dataPath("preset-golden.txt")));
}

void TestExportPresetFile::firstLine_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<QString>("line");
    // The letter after the delimiter stands for the line ending: C for carriage returns, L for
    // line feeds, B for both.
    const QList<QPair<QString, LineEnding>> endings{
        {"C", LineEnding::CarriageReturns}, {"L", LineEnding::LineFeeds}, {"B", LineEnding::Both}};
    // Four delimiters with three endings give twelve rows. The tab is spelled out in the row name
    // only, where the character itself would be hard to read.
    for (const QString& d : {QStringLiteral("\t"), QStringLiteral(","), QStringLiteral(":"), QStringLiteral(";")})
        for (const auto& [letter, e] : endings)
            QTest::newRow(qPrintable((d == "\t" ? QStringLiteral("tab") : d) + letter)) << d << e << d + letter;
    QTest::newRow("no ending ticked") << "," << LineEnding::None << ",B";
}

void TestExportPresetFile::firstLine()
{
    QFETCH(QString, delimiter);
    QFETCH(LineEnding, ending);
    QFETCH(QString, line);
    QCOMPARE(exportPresetText(delimiter, ending, 1025, "", {}).split(u'\n').first(), line);
}

void TestExportPresetFile::layoutEdges_data()
{
    QTest::addColumn<double>("firstUserId");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("text");
    // The empty lines are written even when nothing follows them, because the reader finds the
    // header and the columns by their line numbers.
    QTest::newRow("no columns: five lines") << 1025.0 << "" << QStringList() << ",C\n1025\n\n\n\n";
    // An ID of 0 means that none is set. It is written as an empty line and not as the digit 0,
    // and the lines after it keep their places.
    QTest::newRow("first user ID 0") << 0.0 << "" << QStringList{"<City>"} << ",C\n\n\n\n\n<City>\n";
    // The number is cut and not rounded: 1200.9 becomes 1200.
    QTest::newRow("a fraction is dropped") << 1200.9 << "" << QStringList() << ",C\n1200\n\n\n\n";
    // The inner break becomes a blank and the final one vanishes. Left as they are, they would
    // push the rest of the header into the column lines.
    QTest::newRow("a header on several lines stays on line 5")
        << 1025.0 << "First,\nLast\r\n"
        << QStringList{"<First Name>"} << ",C\n1025\n\n\nFirst, Last\n<First Name>\n";
    // Here the break and the tab are removed without a blank in their place, unlike in the header.
    // A break that stayed would split the column into two when read back.
    QTest::newRow("a column keeps no break or tab")
        << 1025.0 << "" << QStringList{"<First Name>\n<Last\tName>"} << ",C\n1025\n\n\n\n<First Name><LastName>\n";
}

void TestExportPresetFile::layoutEdges()
{
    QFETCH(double, firstUserId);
    QFETCH(QString, header);
    QFETCH(QStringList, columns);
    QFETCH(QString, text);
    QCOMPARE(exportPresetText(",", LineEnding::CarriageReturns, firstUserId, header, columns), text);
}

void TestExportPresetFile::everySetupReadsBack_data()
{
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    // Tries each delimiter with each ending, twelve rows in all, named by the numbers of the two
    // enumerators.
    for (const FieldDelimiter d :
         {FieldDelimiter::Tab, FieldDelimiter::Comma, FieldDelimiter::Colon, FieldDelimiter::Semicolon})
        for (const LineEnding e : {LineEnding::CarriageReturns, LineEnding::LineFeeds, LineEnding::Both})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(int(d)).arg(int(e)))) << d << e;
}

void TestExportPresetFile::everySetupReadsBack()
{
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(LineEnding, ending);
    QTemporaryDir dir;
    const kit::FolderItem file(dir.filePath("p"));
    // Tags have to survive as plain text, including the one for an empty column and a tab tag in
    // the middle of other text.
    const QStringList columns{"<First Name>", "<empty>", "a<tab>b <Last Name>"};
    // The two empty rows make the header end in bare prefixes, which must come back unchanged.
    const QString header = BuildHeaderLine(ending, delimiter, {"FirstName", "", ""});
    QVERIFY(writeExportPreset(file, exportPresetText(delimiterText(delimiter), ending, 3000, header, columns)));
    ExportPreset preset;
    QVERIFY(readExportPreset(file, &preset));
    QCOMPARE(preset.delimiter, delimiter);
    QCOMPARE(preset.ending, ending);
    // Comparing with an optional makes a missing ID fail as well, where value_or could hide it.
    QCOMPARE(preset.firstUserId, std::optional<double>(3000));
    QCOMPARE(preset.header, header);
    QCOMPARE(preset.columns, columns);
}

// Each row names a fixture and what the reader must make of it. Missing or unusable parts give
// defaults: no delimiter, carriage returns, no ID, an empty header and no columns.
void TestExportPresetFile::filesMadeElsewhere_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<FieldDelimiter>("delimiter");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<double>("firstUserId"); // 0: none taken
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("failAfter"); // bytes read before the reading fails; -1: read through

    QTest::newRow("carriage returns, a tab first")
        << "preset-cr-endings.txt" << FieldDelimiter::Tab << LineEnding::CarriageReturns << 1025.0
        << "0x0D 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:FirstName dsAttrTypeStandard:"
        << QStringList{"<First Name>", "<empty>"} << -1;
    // The file ends before the header line. That is no error: the header and the columns simply
    // stay empty.
    QTest::newRow("two lines only, letter in lower case")
        << "preset-short.txt" << FieldDelimiter::Comma << LineEnding::LineFeeds << 0.0 << "" << QStringList() << -1;
    // The byte-order mark must not be taken for the delimiter. Blank column lines are skipped, and
    // a negative ID counts as none.
    QTest::newRow("byte-order mark, CR LF, blank column lines, a negative ID")
        << "preset-blank-columns.txt" << FieldDelimiter::Colon << LineEnding::Both << 0.0 << ""
        << QStringList{"<City>", "<State>", "padded <Country>"} << -1;
    QTest::newRow("empty file") << "preset-empty.txt" << FieldDelimiter::None << LineEnding::CarriageReturns << 0.0
                                << "" << QStringList() << -1;
    // The reader keeps the fraction, 12.7, although the writer would drop it. The last line counts
    // even without a line end.
    QTest::newRow("unknown delimiter, a fraction, no final line end")
        << "preset-odd.txt" << FieldDelimiter::None << LineEnding::CarriageReturns << 12.7 << "Header"
        << QStringList{"<Title>"} << -1;
    // In the golden file the first five lines take 21 bytes and the first column with its line end
    // 13 more, which makes 34. Byte 38 falls four characters into the second column, and that
    // unfinished line must not become a column.
    QTest::newRow("the reading fails inside the second column: the lines before it are kept")
        << "preset-golden.txt" << FieldDelimiter::Semicolon << LineEnding::Both << 2000.0 << "First;Last"
        << QStringList{"<First Name>"} << 38;
}

void TestExportPresetFile::filesMadeElsewhere()
{
    QFETCH(QString, fixture);
    QFETCH(FieldDelimiter, delimiter);
    QFETCH(LineEnding, ending);
    QFETCH(double, firstUserId);
    QFETCH(QString, header);
    QFETCH(QStringList, columns);
    QFETCH(int, failAfter);
    ExportPreset preset;
    if (failAfter < 0) {
        QVERIFY(readExportPreset(kit::FolderItem(dataPath(fixture)), &preset));
        QVERIFY(preset.readThrough);
    } else {
        // The device overload is used here because a file on disk could not be made to fail at a
        // chosen byte.
        FailingReader device(readFile(dataPath(fixture)), failAfter);
        QVERIFY(!readExportPreset(&device, &preset));
        QVERIFY(!preset.readThrough);
        // Five fixed lines and one whole column were read. The number belongs to the single row
        // that sets failAfter and has to be changed with it.
        QCOMPARE(preset.linesRead, 6);
    }
    QCOMPARE(preset.delimiter, delimiter);
    QCOMPARE(preset.ending, ending);
    QCOMPARE(preset.firstUserId.value_or(0), firstUserId);
    QCOMPARE(preset.header, header);
    QCOMPARE(preset.columns, columns);
}

void TestExportPresetFile::unreadableFile()
{
    ExportPreset preset;
    QVERIFY(!readExportPreset(kit::FolderItem("/nonexistent-folder/p"), &preset));
    QTemporaryDir dir;
    QString error;
    // The folder in between does not exist, so the file cannot be created. The writer must return
    // false and fill in the error text.
    QVERIFY(!writeExportPreset(kit::FolderItem(dir.filePath("missing/p")), "x\n", &error));
    QVERIFY(!error.isEmpty());
}

// A name is accepted only if it stays one visible file directly inside the folder. That rules out
// separators, the parent folder, a leading dot, line breaks and the empty name; the word None is
// refused in any letter case.
void TestExportPresetFile::presetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("file");
    QTest::newRow("plain") << "Class 5B" << true;
    QTest::newRow("shipped") << "Update Pupils 2015" << true;
    // Colons, semicolons, commas and brackets are ordinary characters in a name and must not be
    // rejected or replaced.
    QTest::newRow("punctuation") << "A: b; c, d (e)" << true;
    QTest::newRow("None") << "None" << false;
    QTest::newRow("none in small letters") << "nONe" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("path out of the folder") << "../../Preferences/Kavrelund Preferences.plist" << false;
    QTest::newRow("sub-folder") << "a/b" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("hidden") << ".secret" << false;
    QTest::newRow("line break") << "a\nb" << false;
}

void TestExportPresetFile::presetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, file);
    const kit::FolderItem folder("/tmp/Export Presets");
    const kit::FolderItem item = exportPresetFile(folder, name);
    // A refused name gives an invalid item, so callers have to check isValid() before they use the
    // result.
    QCOMPARE(item.isValid(), file);
    if (file) {
        // The accepted name must arrive unchanged and directly below the folder, neither cleaned
        // up nor moved to a sub-folder.
        QCOMPARE(item.parent(), folder);
        QCOMPARE(item.name(), name);
    }
}

QTEST_GUILESS_MAIN(TestExportPresetFile)
#include "tst_exportpresetfile.moc"
