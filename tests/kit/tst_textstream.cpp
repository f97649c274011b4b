/*
 * Checks that text read or written in several encodings and line endings comes out right, both
 * through the whole-file call and through the line-by-line streams. Reading tests start from
 * stored fixtures or from bytes set up without the stream writer; writing tests compare the
 * finished file with known bytes. The writer's main rule is that a target file changes only on
 * commit(), and that a stream which failed, was cancelled or never opened refuses to commit. Apart
 * from one test with its own folder, temporary files share m_dir, so their names must not clash
 * between tests.
 */
#include "kit/TextStream.h"

#include "TestData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kit;

// Lets Encoding be a column type in the data tables; the macro has to stand at global scope.
Q_DECLARE_METATYPE(kit::Encoding)

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/encodings/") + name;
}

// A file that cannot be opened yields a marker instead of an empty array, so it cannot pass for an
// empty file in a comparison.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An ending closes a line and does not open another: "a\r" gives one line, "a\r\r" gives "a" and
// an empty one.
QStringList readLines(TextInputStream& in)
{
    QStringList lines;
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}

// A device that takes `limit` bytes and then fails, like a disk that fills up.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 limit) : m_limit(limit) {}
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes what still fits and fails only on the call after that. With a limit of 10, a write of
    // 20 bytes returns 10; the next finds 10 >= 10 and returns -1. The caller has to go on after a
    // short write to learn of the error.
    qint64 writeData(const char* data, qint64 len) override
    {
        if (written.size() >= m_limit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = qMin(len, m_limit - written.size());
        written.append(data, n);
        return n;
    }

private:
    qint64 m_limit;
};

// The text most roster fixtures share. The Euro sign and curly quotes exist in Mac Roman and
// cp1252 but not in Latin-1, so the Latin-1 fixture has a text of its own.
const QStringList kRoster = {"Last\tFirst\tNote", "Müller\tJürgen\t€5", "Ærø\tZoë\t“ok”"};

} // namespace

class TestTextStream : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void missingOrNoOrdinaryFile_data();
    void missingOrNoOrdinaryFile();
    void roundTrip_data();
    void roundTrip();
    void blockBoundaries_data();
    void blockBoundaries();
    void readLineThenReadAll();
    void failingDevice_data();
    void failingDevice();
    void oldFileKeptUntilCommit();
    void openForWritingFails();
    void unmappableReported();

private:
    QTemporaryDir m_dir;
};

void TestTextStream::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<bool>("binary");
    QTest::newRow("Mac Roman, CR") << "roster-macroman-cr.txt" << Encoding::MacRoman << kRoster << false << false;
    QTest::newRow("cp1252, CRLF") << "roster-cp1252-crlf.txt" << Encoding::WindowsLatin1 << kRoster << false << false;
    QTest::newRow("UTF-16LE with BOM, CRLF")
        << "roster-utf16le-bom-crlf.txt" << Encoding::UTF16 << kRoster << false << false;
    QTest::newRow("UTF-16BE without BOM, LF, no final ending")
        << "roster-utf16be-nobom-lf.txt" << Encoding::UTF16 << kRoster << false << false;
    QTest::newRow("UTF-8 with BOM, mixed endings")
        << "roster-utf8-bom-mixed.txt" << Encoding::UTF8 << kRoster << false << false;
    // The byte 0xFC is ü in Latin-1 but can start no UTF-8 character, so each one becomes a single
    // U+FFFD. The read still succeeds and only reports invalid bytes. The next row reads the same
    // file as Latin-1, where nothing is invalid.
    QTest::newRow("Latin-1 bytes read as UTF-8") << "roster-latin1-read-as-utf8.txt" << Encoding::UTF8
                                                 << QStringList{"M\uFFFDller\tJ\uFFFDrgen"} << true << false;
    QTest::newRow("Latin-1 bytes read as Latin-1")
        << "roster-latin1-read-as-utf8.txt" << Encoding::ISOLatin1 << QStringList{"Müller\tJürgen"} << false << false;
    // Reading succeeds even here; looksBinary() is what tells that this is no text. The empty list
    // is never compared, since fixtures() returns early for binary rows.
    QTest::newRow("spreadsheet instead of text")
        << "spreadsheet-not-text.xlsx" << Encoding::UTF8 << QStringList() << true << true;
}

void TestTextStream::fixtures()
{
    QFETCH(QString, file);
    QFETCH(Encoding, enc);
    QFETCH(QStringList, lines);
    QFETCH(bool, invalid);
    QFETCH(bool, binary);
    const QString path = fixture(file);
    QCOMPARE(looksBinary(fileBytes(path)), binary);
    const ReadResult whole = readTextFile(path, enc);
    QVERIFY2(whole.ok, qPrintable(whole.error));
    QCOMPARE(whole.invalidBytes, invalid);
    if (binary)
        return;
    QCOMPARE(splitLines(whole.text), lines);

    TextInputStream in;
    QString error;
    QVERIFY2(in.open(path, enc, &error), qPrintable(error));
    QCOMPARE(readLines(in), lines);
    QCOMPARE(in.hadInvalidBytes(), invalid);
    QCOMPARE(in.readLine(), QString());
}

void TestTextStream::missingOrNoOrdinaryFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    QTest::newRow("missing file") << QString(KAV_TEST_DATA_DIR "/encodings/no-such-roster.txt") << "could not be found";
    QTest::newRow("folder") << QString(KAV_TEST_DATA_DIR "/encodings") << "is a folder";
    // Opening a FIFO for reading waits for a writer that may never come: another account's FIFO at a settings
    // file's name would hang the start for good. It is refused at once, as a device is.
    const QString fifo = m_dir.filePath(QStringLiteral("roster.txt"));
    // mkfifo() fails if the name is taken, so no other test may put a roster.txt into the shared
    // folder.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    QTest::newRow("FIFO") << fifo << "is no ordinary file";
    QTest::newRow("device") << QStringLiteral("/dev/null") << "is no ordinary file";
}

void TestTextStream::missingOrNoOrdinaryFile()
{
    QFETCH(QString, path);
    QFETCH(QString, says);
    const ReadResult result = readTextFile(path, Encoding::UTF8);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(path) && result.error.contains(says), qPrintable(result.error));
    QVERIFY(result.text.isEmpty());

    TextInputStream in;
    QString error;
    QVERIFY(!in.open(path, Encoding::UTF8, &error));
    // The stream has to give the same message as the whole-file call, and to be at its end, so
    // that a loop on atEnd() stops at once.
    QCOMPARE(error, result.error);
    QVERIFY(in.atEnd());
    QCOMPARE(in.readLine(), QString());
}

void TestTextStream::roundTrip_data()
{
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("lines");
    const QStringList latin = {"Müller\tJürgen", "", "Zoë Ærø ß", "  trailing blanks  ", "last"};
    const QStringList unicode = latin + QStringList{"Łukasz 😀 中文", "“quoted” – €"};
    // Lines are chosen by what an encoding can hold: ı is in Mac Roman but not in cp1252, Š the
    // other way round, and the emoji needs a surrogate pair in UTF-16. Seven encodings with three
    // endings give 21 rows.
    const QList<std::pair<Encoding, QStringList>> cases = {
        {Encoding::UTF8, unicode},
        {Encoding::UTF16, unicode},
        {Encoding::UTF16BE, unicode},
        {Encoding::UTF16LE, unicode},
        {Encoding::MacRoman, latin + QStringList{"“quoted” – € ı"}},
        {Encoding::WindowsLatin1, latin + QStringList{"“quoted” – € Š"}},
        {Encoding::ISOLatin1, latin}};
    const QList<std::pair<const char*, QString>> endings = {{"LF", "\n"}, {"CR", "\r"}, {"CRLF", "\r\n"}};
    for (const auto& [enc, lines] : cases) {
        for (const auto& [name, ending] : endings)
            QTest::addRow("%s %s", qPrintable(encodingName(enc)), name) << enc << ending << lines;
    }
}

void TestTextStream::roundTrip()
{
    QFETCH(Encoding, enc);
    QFETCH(QString, ending);
    QFETCH(QStringList, lines);
    const QString path = m_dir.filePath(QStringLiteral("roundtrip.txt"));
    TextOutputStream out;
    QString error;
    QVERIFY2(out.open(path, enc, ending, &error), qPrintable(error));
    // write() adds no ending of its own, writeLine() adds the one given to open(); both ways have
    // to produce the same bytes.
    QVERIFY(out.write(lines.first()));
    QVERIFY(out.write(ending));
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY(out.writeLine(lines[i]));
    QVERIFY2(out.commit(&error), qPrintable(error));
    QVERIFY(!out.hadUnmappable());

    const QString expectedText = lines.join(ending) + ending;
    // encode() gets the whole text at once, the stream got it in pieces: a BOM repeated for each
    // piece would show here.
    QCOMPARE(fileBytes(path), encode(expectedText, enc));
    const ReadResult whole = readTextFile(path, enc);
    QVERIFY(whole.ok && !whole.invalidBytes);
    QCOMPARE(whole.text, expectedText);

    TextInputStream in;
    QVERIFY(in.open(path, enc));
    QCOMPARE(readLines(in), lines);
}

void TestTextStream::blockBoundaries_data()
{
    // The reader takes 64 KiB at a time; put a CRLF and a character astride the seam.
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // One byte short of 64 KiB (65536): the CR, or the first of the two bytes of é, is the last
    // byte of the block and its partner starts the next.
    const QString fill8(65535, u'a');
    // These are 65534 bytes in UTF-16, so a CR after them fills the last two bytes of the block.
    const QString fill16(32767, u'a');
    QTest::newRow("UTF-8 CRLF split") << Encoding::UTF8 << fill8 + "\r\nb" << QStringList{fill8, "b"};
    QTest::newRow("UTF-8 character split") << Encoding::UTF8 << fill8 + "é\rb" << QStringList{fill8 + "é", "b"};
    QTest::newRow("UTF-8 CR at the very end") << Encoding::UTF8 << fill8 + "\r" << QStringList{fill8};
    QTest::newRow("UTF-16LE CRLF split") << Encoding::UTF16LE << fill16 + "\r\nb" << QStringList{fill16, "b"};
    // The BOM takes 2 bytes and the letters 65532, so the high surrogate ends the block and the
    // low one starts the next. Decoded apart, the halves would be invalid.
    QTest::newRow("UTF-16 pair split") << Encoding::UTF16 << QString(32766, u'a') + "😀\nb"
                                       << QStringList{QString(32766, u'a') + "😀", "b"};
    // The second CR starts the new block and must end an empty line; it may not be dropped as if
    // it were the LF of a split CRLF.
    QTest::newRow("Mac Roman bare CRs") << Encoding::MacRoman << fill8 + "\r\r" << QStringList{fill8, ""};
}

void TestTextStream::blockBoundaries()
{
    QFETCH(Encoding, enc);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const QString path = m_dir.filePath(QStringLiteral("blocks.txt"));
    QVERIFY(writeBytes(path, encode(text, enc)));
    TextInputStream in;
    QVERIFY(in.open(path, enc));
    QCOMPARE(readLines(in), lines);
    QVERIFY(!in.hadInvalidBytes());
}

void TestTextStream::readLineThenReadAll()
{
    QBuffer buffer;
    buffer.setData("one\r\ntwo\rthree\n");
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    TextInputStream in;
    QVERIFY(in.open(&buffer, Encoding::UTF8));
    QCOMPARE(in.readLine(), QString("one"));
    // readLine() must already have taken the LF of the first CRLF, else the rest would begin with
    // it. readAll() leaves the endings as they are.
    QCOMPARE(in.readAll(), QString("two\rthree\n"));
    QVERIFY(in.atEnd());
    QCOMPARE(in.readAll(), QString());
}

void TestTextStream::failingDevice_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("ok");
    // The whole output is 30 bytes. A limit of 10 stops after the BOM and "Ann ", 29 splits the
    // two bytes of the last LF, and 30 is used up exactly, so commit() may not write anything
    // more.
    QTest::newRow("fails at once") << qint64(0) << false;
    QTest::newRow("fails after 1 byte") << qint64(1) << false;
    QTest::newRow("fails mid-line") << qint64(10) << false;
    QTest::newRow("fails on the last byte") << qint64(29) << false;
    QTest::newRow("room enough") << qint64(30) << true;
}

void TestTextStream::failingDevice()
{
    QFETCH(qint64, limit);
    QFETCH(bool, ok);
    FailingDevice device(limit);
    // A device has no path, so the error message has to name it by its object name.
    device.setObjectName(QStringLiteral("roster-export.txt"));
    QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    TextOutputStream out;
    QVERIFY(out.open(&device, Encoding::UTF16, QStringLiteral("\r\n")));
    out.writeLine(QStringLiteral("Ann Lee")); // BOM + 9 units: 20 bytes
    out.writeLine(QStringLiteral("Bob"));     // 5 units: 10 bytes; total 30
    QString error;
    // Whichever write ran out of room, commit() must report it; the results of the writes above
    // are not looked at.
    QCOMPARE(out.commit(&error), ok);
    if (ok) {
        QCOMPARE(device.written, encode(QStringLiteral("Ann Lee\r\nBob\r\n"), Encoding::UTF16));
    } else {
        QVERIFY2(error.contains("roster-export.txt"), qPrintable(error));
        QVERIFY(!out.write(QStringLiteral("more")));
    }
}

void TestTextStream::oldFileKeptUntilCommit()
{
    // A folder of its own, because the listing at the end must find keep.txt and nothing else.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.txt"));
    QVERIFY(writeBytes(path, "old contents\n"));
    {
        TextOutputStream out;
        QVERIFY(out.open(path, Encoding::UTF8));
        QVERIFY(out.writeLine(QStringLiteral("new contents")));
        QCOMPARE(fileBytes(path), QByteArray("old contents\n"));
    } // destroyed without commit
    QCOMPARE(fileBytes(path), QByteArray("old contents\n"));

    TextOutputStream out;
    QVERIFY(out.open(path, Encoding::UTF8));
    QVERIFY(out.writeLine(QStringLiteral("new contents")));
    out.cancel();
    QCOMPARE(fileBytes(path), QByteArray("old contents\n"));
    // A cancelled stream has nothing to commit, yet the same object can be opened again below.
    QVERIFY(!out.commit());

    QVERIFY(out.open(path, Encoding::UTF8));
    QVERIFY(out.writeLine(QStringLiteral("new contents")));
    QVERIFY(out.commit());
    QCOMPARE(fileBytes(path), QByteArray("new contents\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.txt"}); // nothing left aside
}

void TestTextStream::openForWritingFails()
{
    const QString notAFolder = m_dir.filePath(QStringLiteral("plain-file"));
    QVERIFY(writeBytes(notAFolder, "x"));
    // A file used as a folder, a folder that does not exist, and a folder used as the file: each
    // must already fail in open(), with the path in the message.
    const QStringList paths = {notAFolder + "/inside.txt", m_dir.filePath("missing-folder/out.txt"), m_dir.path()};
    for (const QString& path : paths) {
        TextOutputStream out;
        QString error;
        QVERIFY2(!out.open(path, Encoding::UTF8, QStringLiteral("\n"), &error), qPrintable(path));
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!out.writeLine(QStringLiteral("lost")));
        QVERIFY(!out.commit());
    }
    QCOMPARE(fileBytes(notAFolder), QByteArray("x"));
}

void TestTextStream::unmappableReported()
{
    const QString path = m_dir.filePath(QStringLiteral("latin.txt"));
    TextOutputStream out;
    QVERIFY(out.open(path, Encoding::ISOLatin1));
    QVERIFY(out.writeLine(QStringLiteral("Łukasz Ærø")));
    QVERIFY(out.commit());
    // Ł has no Latin-1 byte and is written as "?". commit() succeeds all the same, so the loss is
    // known only from hadUnmappable(), which must still answer after the commit.
    QVERIFY(out.hadUnmappable());
    QCOMPARE(fileBytes(path), QByteArray("?ukasz \xC6r\xF8\n"));
}

QTEST_GUILESS_MAIN(TestTextStream)
#include "tst_textstream.moc"
