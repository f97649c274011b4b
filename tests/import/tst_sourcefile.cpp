/*
 * Checks how an import file is judged, decoded and split into rows. Most tests follow the import's
 * own path: probeSource looks at the file and tells its problem, encoding and first line, then
 * readDelimitedSource reads the rows in the encoding the probe found, which may differ from the
 * one chosen. The rows start with an empty entry at index 0, so row n of the file is at index n.
 * Module1 and the size limit are global state, which init() sets anew before each test and each
 * data row.
 */
#include "TestData.h"
#include "accounts/Module1.h"
#include "import/SourceFile.h"
#include "kit/TextEncoding.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using importer::SourceProblem;

namespace {

// An empty name gives the path of the fixture folder itself, which the "a folder" row of
// probe_data() relies on.
QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/") + name;
}

} // namespace

class TestSourceFile : public QObject
{
    Q_OBJECT
private slots:
    // The limit of 1 GiB (1,073,741,824 bytes) has to be set each time, because
    // fileBeyondTheSizeLimitIsRefused() leaves it at 212 bytes and the tests after it would find
    // their files too large.
    void init()
    {
        Module1::init();
        importer::setMaximumSourceSize(qint64(1) << 30);
    }

    // Names match in any letter case, as "macroman" shows, and a name that is empty or unknown
    // falls back to UTF-8 rather than failing.
    void encodingNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("encoding");
        QTest::newRow("empty") << "" << int(kit::Encoding::UTF8);
        QTest::newRow("UTF-8") << "UTF-8" << int(kit::Encoding::UTF8);
        QTest::newRow("MacRoman") << "MacRoman" << int(kit::Encoding::MacRoman);
        QTest::newRow("macroman") << "macroman" << int(kit::Encoding::MacRoman);
        QTest::newRow("WindowsANSI") << "WindowsANSI" << int(kit::Encoding::WindowsLatin1);
        QTest::newRow("unknown") << "EBCDIC" << int(kit::Encoding::UTF8);
    }
    void encodingNames()
    {
        QFETCH(QString, name);
        // QTEST compares the value with the column of that name in the current data row, so the
        // expected encoding needs no QFETCH.
        QTEST(int(importer::encodingForName(name)), "encoding");
    }

    // The whole-text conversion: each chosen encoding, and what becomes of bytes it does not allow.
    void changeFileEncoding_data()
    {
        QTest::addColumn<QString>("encodingName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("UTF-8 unchanged") << "UTF-8" << QByteArray("Jos\xC3\xA9") << QString("Jos\u00E9") << false;
        QTest::newRow("empty name is UTF-8") << "" << QByteArray("\xE2\x82\xAC") << QString("\u20AC") << false;
        // E9 alone is a whole letter in Latin 1, but in UTF-8 it opens a sequence of three bytes;
        // with nothing after it, it becomes U+FFFD and the text is flagged as invalid.
        QTest::newRow("Latin 1 read as UTF-8") << "UTF-8" << QByteArray("Jos\xE9") << QString("Jos\uFFFD") << true;
        QTest::newRow("Mac Roman") << "MacRoman" << QByteArray("\x8A\xDB\xA7") << QString("\u00E4\u20AC\u00DF")
                                   << false;
        QTest::newRow("Windows ANSI") << "WindowsANSI" << QByteArray("\x80\xE9\x9F") << QString("\u20AC\u00E9\u0178")
                                      << false;
        // Byte 81 has no character in the Windows code page. It passes through as the control
        // character U+0081 and is not reported as invalid, unlike a broken UTF-8 sequence.
        QTest::newRow("Windows ANSI undefined byte")
            << "WindowsANSI" << QByteArray("a\x81z") << QString("a\u0081z") << false;
    }
    void changeFileEncoding()
    {
        QFETCH(QString, encodingName);
        QFETCH(QByteArray, bytes);
        // The conversion takes its encoding from this global and not from an argument, so it must
        // be set before the call.
        Module1::importfileencoding = encodingName;
        bool invalid = false;
        QTEST(Module1::ChangeFileEncoding(bytes, &invalid), "text");
        QTEST(invalid, "invalid");
    }

    void probe_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("firstLine");
        // An empty firstLine is no sign of failure by itself: the two files that cannot be opened
        // give one, and so do the empty file and the file of line ends, which have no problem.
        // Callers must look at the problem first.
        QTest::newRow("missing file") << "no-such-file.csv" << int(SourceProblem::CannotOpen) << "";
        QTest::newRow("a folder") << "" << int(SourceProblem::CannotOpen) << "";
        QTest::newRow("empty file") << "empty.csv" << int(SourceProblem::None) << "";
        QTest::newRow("only line ends") << "only-line-ends.csv" << int(SourceProblem::None) << "";
        QTest::newRow("binary data") << "not-text.bin" << int(SourceProblem::NotText) << "";
        QTest::newRow("lower-case XML marker")
            << "xml-marker-lowercase.xml" << int(SourceProblem::None) << "<?xml version=\"1.0\"?>";
        // The probe is given UTF-8 as the chosen encoding, yet the heading line must arrive
        // decoded as UTF-16.
        QTest::newRow("UTF-16 without mark") << "roster-utf16le-nobom-cr.csv" << int(SourceProblem::None)
                                             << "First Name,Last Name,Short Name,Password,Home";
    }
    void probe()
    {
        QFETCH(QString, file);
        const importer::SourceProbe probe = importer::probeSource(fixture(file), QStringLiteral("UTF-8"));
        QTEST(int(probe.problem), "problem");
        QTEST(probe.firstLine, "firstLine");
        // The message below names not-text.bin, so a further row that expects NotText would need
        // its own file name here.
        if (probe.problem == SourceProblem::NotText) {
            QCOMPARE(probe.text.message, QString("The file “not-text.bin” does not hold text."));
            QVERIFY(!probe.text.explanation.isEmpty());
        }
    }

    void unreadableFileCannotBeOpened()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a,b\n");
        f.close();
        // An empty permission set takes the read right even from the owner. The file is written
        // and closed before that.
        QVERIFY(f.setPermissions(QFileDevice::Permissions()));
        // A user such as root can open the file whatever its permissions, and the case cannot be
        // produced then.
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        QCOMPARE(int(importer::probeSource(path, QString()).problem), int(SourceProblem::CannotOpen));
        // Both functions take a path and open the file for themselves, so each has to report the
        // failure; the file may become unreadable between the probe and the read.
        QCOMPARE(int(importer::readDelimitedSource(path, kit::Encoding::UTF8).problem), int(SourceProblem::CannotOpen));
    }

    void fileBeyondTheSizeLimitIsRefused()
    {
        // The same fixture is refused under a limit of 100 bytes and accepted under 212, so its
        // length matters: a roster grown past 212 bytes would fail the second check.
        importer::setMaximumSourceSize(100);
        const importer::SourceProbe probe = importer::probeSource(fixture("roster-utf8-lf.csv"), QString());
        QCOMPARE(int(probe.problem), int(SourceProblem::TooLarge));
        QCOMPARE(probe.text.message, QString("The file “roster-utf8-lf.csv” is too large to import."));
        importer::setMaximumSourceSize(212);
        QCOMPARE(int(importer::probeSource(fixture("roster-utf8-lf.csv"), QString()).problem), int(SourceProblem::None));
    }

    void byteOrderMarksChooseTheEncoding_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("encoding");
        // True when the file itself settled the encoding, by a mark or by its UTF-16 layout, and
        // false when the chosen name was used.
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("plain UTF-8") << "roster-utf8-lf.csv"
                                     << "UTF-8" << int(kit::Encoding::UTF8) << false;
        QTest::newRow("Mac Roman as chosen") << "roster-macroman-cr.csv"
                                             << "MacRoman" << int(kit::Encoding::MacRoman) << false;
        QTest::newRow("UTF-8 mark wins") << "roster-utf8bom-crlf.csv"
                                         << "WindowsANSI" << int(kit::Encoding::UTF8) << true;
        // With a mark the encoding is reported as plain UTF16, whereas the file without one, two
        // rows below, is reported with its byte order, UTF16LE.
        QTest::newRow("UTF-16 mark wins") << "roster-utf16le-bom-crlf.csv"
                                          << "MacRoman" << int(kit::Encoding::UTF16) << true;
        QTest::newRow("UTF-16 layout wins") << "roster-utf16le-nobom-cr.csv"
                                            << "UTF-8" << int(kit::Encoding::UTF16LE) << true;
    }
    void byteOrderMarksChooseTheEncoding()
    {
        QFETCH(QString, file);
        QFETCH(QString, chosen);
        const importer::SourceProbe probe = importer::probeSource(fixture(file), chosen);
        QTEST(int(probe.encoding), "encoding");
        QTEST(probe.encodingFromFile, "fromFile");
    }

    // UTF-16 in either byte order, with or without a byte-order mark, whatever the script of its letters (Greek and
    // Cyrillic rosters have few ASCII characters, so few zero bytes): read as the text it holds, in the encoding
    // chosen or not.
    void utf16InEveryScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("littleEndian");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("chosen");
        // The short texts are the hard ones, as they give the fewest zero bytes to tell UTF-16 by.
        // "王小明,李华,张伟" is 18 bytes with two zeros, one for each comma (2C 00), while 王 is 8B 73 in
        // little-endian order. The single Greek name is 24 bytes without a zero, where every
        // second byte is 03.
        const QList<QPair<const char*, QString>> scripts{
            {"Latin", QStringLiteral("First Name,Last Name\nAnna,Berg\nBo,Lind\n")},
            {"Greek", QStringLiteral("Όνομα,Επώνυμο\nΑλέξανδρος,Παπαδόπουλος\nΕλένη,Νικολάου\n")},
            {"Cyrillic", QStringLiteral("Имя;Фамилия\r\nАлександр;Иванов\r\nЕлена;Петрова\r\n")},
            {"Greek, one line of letters", QStringLiteral("Παπαδόπουλος")},
            {"Chinese",
             QStringLiteral("姓名,地址\r\n王小明,北京市朝阳区建国路1号\r\n李华,上海市浦东新区世纪大道2号\r\n")},
            {"Chinese, one line", QStringLiteral("王小明,李华,张伟")},
            {"Chinese under an English header", QStringLiteral("Name\tCity\n王伟\t北京\n李娜\t上海\n张敏\t广州\n")},
            {"Japanese",
             QStringLiteral("氏名,ふりがな,住所\n山田太郎,やまだ たろう,東京都新宿区西新宿2丁目\n鈴木花子,すずき "
                            "はなこ,大阪府大阪市北区梅田3丁目\n")},
            {"Japanese, one line", QStringLiteral("山田太郎;鈴木花子;佐藤健")},
            {"Korean",
             QStringLiteral("이름,주소\n김민준,서울특별시 강남구 테헤란로 12\n이서연,부산광역시 해운대구 센텀로 7\n")},
            {"Korean, one line", QStringLiteral("김민준,이서연,박지훈")},
            {"Arabic", QStringLiteral("الاسم,العنوان\nمحمد أحمد,شارع الملك فهد ١٢\nفاطمة علي,طريق الكورنيش ٣\n")},
            {"Arabic, one line", QStringLiteral("محمد,فاطمة,علي")},
            {"Hebrew", QStringLiteral("שם,כתובת\nדוד כהן,רחוב הרצל 5\nשרה לוי,שדרות רוטשילד 12\n")},
            {"Hebrew, one line", QStringLiteral("דוד,שרה,יוסף")},
        };
        // Each of the 15 texts is tried in both byte orders, with and without a mark, which makes
        // 60 data rows.
        for (const auto& [name, text] : scripts) {
            for (const bool little : {true, false}) {
                for (const bool mark : {true, false}) {
                    // The chosen encoding changes with the byte order, UTF-8 for little-endian and
                    // MacRoman for big-endian, so that the result is seen not to depend on one
                    // choice.
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1, %2, %3").arg(name, little ? "LE" : "BE", mark ? "mark" : "no mark")))
                        << text << little << mark << (little ? "UTF-8" : "MacRoman");
                }
            }
        }
    }
    void utf16InEveryScript()
    {
        QFETCH(QString, text);
        QFETCH(bool, littleEndian);
        QFETCH(bool, mark);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        const QString path = dir.filePath("roster.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The mark goes in as raw bytes ahead of the text, since it counts as a byte-order mark
        // only at the very start of a file. Neither literal holds a zero byte, at which this form
        // of write() would stop.
        if (mark)
            f.write(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
        f.write(kit::encode(text, littleEndian ? kit::Encoding::UTF16LE : kit::Encoding::UTF16BE));
        f.close();
        const importer::SourceProbe probe = importer::probeSource(path, chosen);
        QCOMPARE(int(probe.problem), int(SourceProblem::None));
        QVERIFY(probe.encodingFromFile);
        // With a mark, both byte orders are expected as UTF16, because the mark in the file still
        // tells the order when it is read. Without one, the order has to be part of the encoding
        // passed on to readDelimitedSource.
        const kit::Encoding expected = mark           ? kit::Encoding::UTF16
                                       : littleEndian ? kit::Encoding::UTF16LE
                                                      : kit::Encoding::UTF16BE;
        QCOMPARE(int(probe.encoding), int(expected));
        QCOMPARE(probe.firstLine, importer::firstLineOf(text));
        const importer::DelimitedSource source = importer::readDelimitedSource(path, probe.encoding);
        QCOMPARE(int(source.problem), int(SourceProblem::None));
        QVERIFY(!source.invalidBytes);
        // The expected rows come from the text in memory, split by the kit, with the empty entry
        // for index 0 put in front to match source.rows.
        QStringList rows = kit::splitLines(text);
        rows.prepend(QString());
        QCOMPARE(source.rows, rows);
    }

    // Rosters in UTF-16 little-endian without a mark whose letters are Chinese, with few ASCII characters: read as
    // such in any encoding chosen, every row as its expected text gives it.
    void chineseRostersWithoutAMark_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        QFile expected(fixture("roster-chinese.expected"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QStringList roster = QString::fromUtf8(expected.readAll()).split(u'\n');
        // The file ends in a line feed, so the split leaves an empty string at the end that is no
        // row. What remains is the header and 40 people, 41 rows; the check below stops the test
        // if the expected file is cut short or loses its last line feed.
        roster.removeLast();
        QCOMPARE(roster.size(), 41);
        QTest::newRow("40 names and addresses") << "roster-utf16le-nobom-chinese.csv" << roster;
        QTest::newRow("one line") << "one-line-utf16le-nobom-chinese.csv"
                                  << QStringList{QStringLiteral("王小明,李华,张伟")};
    }
    void chineseRostersWithoutAMark()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        // All three choices must give the same result, since the layout of the file outweighs the
        // name chosen.
        for (const QString& chosen :
             {QStringLiteral("UTF-8"), QStringLiteral("MacRoman"), QStringLiteral("WindowsANSI")}) {
            const importer::SourceProbe probe = importer::probeSource(fixture(file), chosen);
            QCOMPARE(int(probe.problem), int(SourceProblem::None));
            QCOMPARE(int(probe.encoding), int(kit::Encoding::UTF16LE));
            QCOMPARE(probe.firstLine, rows.first());
            const importer::DelimitedSource source = importer::readDelimitedSource(fixture(file), probe.encoding);
            QCOMPARE(int(source.problem), int(SourceProblem::None));
            QVERIFY(!source.invalidBytes);
            // The expected file has no entry for index 0, so the empty one is cut from the rows
            // read before they are compared.
            QCOMPARE(source.rows.mid(1), rows);
        }
    }

    // A file that is no text in the encoding chosen nor in UTF-16 is refused with a message that names them.
    void notTextNamesTheEncodingsTried_data()
    {
        QTest::addColumn<QString>("chosen");
        // The name the explanation must show. It equals the chosen name in these rows but is a
        // column of its own, so that a choice shown under another name can be added.
        QTest::addColumn<QString>("named");
        QTest::newRow("UTF-8") << "UTF-8"
                               << "UTF-8";
        QTest::newRow("MacRoman") << "MacRoman"
                                  << "MacRoman";
        QTest::newRow("WindowsANSI") << "WindowsANSI"
                                     << "WindowsANSI";
    }
    void notTextNamesTheEncodingsTried()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, named);
        const importer::SourceProbe probe = importer::probeSource(fixture("not-text.bin"), chosen);
        QCOMPARE(int(probe.problem), int(SourceProblem::NotText));
        QCOMPARE(probe.text.message, QString("The file “not-text.bin” does not hold text."));
        QCOMPARE(probe.text.explanation,
                 "It is neither " + named +
                     " text (the encoding chosen) nor UTF-16 text, little-endian or big-endian, with or without a "
                     "byte-order mark. Choose a delimited text file, a directory-service import file or an XML user "
                     "export.");
    }

    // Wrong bytes do not stop the import: each one becomes U+FFFD in its place, the rest of the
    // row is kept, and invalidBytes tells the caller to show the message. The explanation has to
    // mention MacRoman, another encoding to try.
    void invalidBytesAreKeptAsReplacementCharacters()
    {
        const importer::DelimitedSource source =
            importer::readDelimitedSource(fixture("latin1-as-utf8.csv"), kit::Encoding::UTF8);
        QVERIFY(source.invalidBytes);
        QCOMPARE(source.rows, QStringList({"", "First Name,Last Name", "Jos\uFFFD,M\uFFFDller", "Anna,Berg"}));
        const importer::SourceMessage m = importer::invalidBytesMessage("latin1-as-utf8.csv", kit::Encoding::UTF8);
        QCOMPARE(m.message, QString("Some characters of “latin1-as-utf8.csv” are not valid UTF-8 text."));
        QVERIFY(m.explanation.contains("MacRoman"));
    }

    // One rule for a stray NUL wherever it lies: the file is read, the NUL left out of its row and the row named.
    void strayNulWhereverItLies_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("encoding");
        QTest::newRow("row 3") << 3 << int(kit::Encoding::UTF8);
        // Row 50,000 begins roughly 740,000 bytes into the file and the last row about twice as
        // far, so the NUL is also met long after the start of the file.
        QTest::newRow("row 50,000") << 50000 << int(kit::Encoding::UTF8);
        QTest::newRow("the last row") << 100000 << int(kit::Encoding::UTF8);
        QTest::newRow("UTF-16 with its mark, row 3") << 3 << int(kit::Encoding::UTF16);
    }
    void strayNulWhereverItLies()
    {
        QFETCH(int, row);
        QFETCH(int, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath("roster.csv");
        QString text;
        // The damaged row fills %1 with the NUL first, which leaves %2 as the lowest marker; the
        // shared arg(r) at the end therefore puts the row number after "Berg" in both forms. Row 3
        // becomes "Na", NUL, "me,Berg3".
        for (int r = 1; r <= 100000; ++r)
            text += (r == row ? QStringLiteral("Na%1me,Berg%2\n").arg(QChar(0)) : QStringLiteral("Name,Berg%1\n")).arg(r);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (encoding == int(kit::Encoding::UTF16)) {
            f.write("\xFF\xFE");
            // The length is given because half the bytes of this text are zero, and write()
            // without it would stop at the first. Each UTF-16 unit takes two bytes, and they go
            // out in the machine's own order, which has to be little-endian to agree with the mark
            // FF FE.
            f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        } else {
            f.write(text.toUtf8());
        }
        f.close();
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        QCOMPARE(int(probe.problem), int(SourceProblem::None));
        QCOMPARE(int(probe.encoding), encoding);
        const importer::DelimitedSource source = importer::readDelimitedSource(path, probe.encoding);
        QCOMPARE(int(source.problem), int(SourceProblem::None));
        // 100,000 rows and the empty entry at index 0; the line feed at the end of the file adds
        // no further row.
        QCOMPARE(source.rows.size(), 100001);
        QCOMPARE(source.rows.at(row), QStringLiteral("Name,Berg%1").arg(row));
        // This counts rows that held a NUL, and firstRow is numbered from 1 like the rows of the
        // file, so it can be used as an index into source.rows.
        QCOMPARE(source.nuls.rows, 1);
        QCOMPARE(source.nuls.firstRow, row);
        const importer::SourceMessage m = importer::strayNulsMessage("roster.csv", source.nuls);
        QCOMPARE(m.message, QStringLiteral("Row %1 of “roster.csv” held a NUL character.").arg(row));
    }

    void severalRowsWithNulsAreCounted()
    {
        // The first number is how many rows held a NUL and the second is the first such row. The
        // message names row 7, and the count of 4 appears in the explanation alone.
        const importer::StrayNuls nuls{4, 7};
        const importer::SourceMessage m = importer::strayNulsMessage("x.csv", nuls);
        QCOMPARE(m.message, QString("Row 7 of “x.csv” held a NUL character."));
        QVERIFY(m.explanation.startsWith("4 rows held NUL characters, the first of them row 7;"));
    }

    // A file that is not text is refused, at its start or where its reading shows it, wherever its NULs lie.
    void notTextIsStillRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray binary;
        // Bytes 0, 5, 10 and so on are zero, 820 of the 4,096, with small letters between them:
        // far more than the single stray NUL that an import tolerates.
        for (int i = 0; i < 4096; ++i)
            binary += char(i % 5 == 0 ? 0 : 'a' + i % 26);
        QTest::newRow("a NUL in every fifth byte") << binary;
        // Text at the start, then UTF-16 without its mark, which read as 8-bit text is half NULs.
        const QString rows = QString("Name,Berg\n").repeated(30000);
        // 70,000 bytes of plain text come first and 600,000 bytes of UTF-16 follow, so a look at
        // the start alone can find nothing wrong and the refusal may have to come from the full
        // reading.
        QByteArray mixed = QByteArray("Name,Berg\n").repeated(7000);
        mixed += QByteArray(reinterpret_cast<const char*>(rows.utf16()), rows.size() * 2);
        QTest::newRow("UTF-16 without its mark after an 8-bit start") << mixed;
        QFile png(fixture("not-text.bin"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QTest::newRow("a picture") << png.readAll();
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(4);
        QByteArray noise(8192, Qt::Uninitialized);
        for (char& b : noise)
            b = char(random.bounded(256));
        QTest::newRow("random bytes") << noise;
        // With each zero byte turned into 01, the refusal cannot rest on NULs and has to come from
        // the other bytes. The replacement works on a copy.
        QTest::newRow("random bytes without a NUL") << QByteArray(noise).replace('\0', '\x01');
    }
    void notTextIsStillRefused()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        importer::SourceMessage text = probe.text;
        // Either step may refuse the file. If the probe lets it pass, the reading must refuse it
        // and hand back no rows at all, not even the empty entry at index 0, so that no half-read
        // table is taken for a roster. The message is the same from both.
        if (probe.problem == SourceProblem::None) {
            const importer::DelimitedSource source = importer::readDelimitedSource(path, probe.encoding);
            QCOMPARE(int(source.problem), int(SourceProblem::NotText));
            QCOMPARE(source.rows.size(), 0);
            text = source.text;
        } else {
            QCOMPARE(int(probe.problem), int(SourceProblem::NotText));
        }
        QCOMPARE(text.message, QString("The file “data.csv” does not hold text."));
    }

    // The line comes back without its line end, a CR alone ends it as an LF does, and a text
    // without a line end is one line. An empty first line is returned as it is, not skipped in
    // favour of "abc".
    void firstLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("LF") << "a\nb"
                            << "a";
        QTest::newRow("CR") << "a\rb"
                            << "a";
        QTest::newRow("no line end") << "abc"
                                     << "abc";
        QTest::newRow("empty first line") << "\nabc"
                                          << "";
    }
    void firstLine()
    {
        QFETCH(QString, text);
        QTEST(importer::firstLineOf(text), "line");
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSourceFile)
#include "tst_sourcefile.moc"
