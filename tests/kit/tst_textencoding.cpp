/*
 * Checks the text codec in both directions: bytes decoded to QString and text encoded to bytes,
 * with the flag that tells whether anything was lost. The 8-bit sets are tested byte by byte,
 * against fixed values and against the C library's iconv as an independent reference. The UTF
 * encodings are tested by rows of well-formed and broken input that pin how many U+FFFD each fault
 * gives. Two broader tests then feed a Decoder single bytes and compare with decoding the whole,
 * and run random bytes through the encodings in one list.
 */
#include "kit/TextEncoding.h"

#include <QRandomGenerator>
#include <QTest>

#include <iconv.h>

using namespace kit;

// The data tables carry Encoding values through QMetaType, so the enum has to be known there to
// serve as a column.
Q_DECLARE_METATYPE(kit::Encoding)

using ByteMap = QMap<int, int>;

namespace {

// garbageNeverCrashes walks this list, so an encoding left out of it gets no random input.
const QList<Encoding> kAllEncodings = {Encoding::UTF8,     Encoding::UTF16,    Encoding::UTF16BE,
                                       Encoding::UTF16LE,  Encoding::MacRoman, Encoding::WindowsLatin1,
                                       Encoding::ISOLatin1};

// For characters above U+FFFF, which take two UTF-16 units and so don't fit in one QChar.
QString fromUcs4(std::u32string_view s)
{
    return QString::fromUcs4(s.data(), s.size());
}

// The C library's reading of one byte in charset: the code point, or -1 when
// the charset leaves the byte undefined.
class IconvByte
{
public:
    // iconv_open takes the target first and the source second. Naming the byte order in UTF-32LE
    // keeps a byte-order mark out of the output and fixes the layout that operator() puts
    // together.
    explicit IconvByte(const char* charset) : m_cd(iconv_open("UTF-32LE", charset)) {}
    ~IconvByte()
    {
        if (valid())
            iconv_close(m_cd);
    }
    // iconv_open reports failure as -1 cast to iconv_t, not as null, so a null test would miss it.
    bool valid() const { return m_cd != iconv_t(-1); }
    int operator()(uchar byte)
    {
        // A call with null buffers puts the converter back in its initial state, so a byte that
        // failed before can't affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(byte);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Of the 8 bytes of room, exactly 4 must be left: one UTF-32 unit was written. No output,
        // or two code points for one byte, counts as undefined too.
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 4)
            return -1;
        // Puts the little-endian bytes together: the euro sign arrives as AC 20 00 00 and gives
        // 0xAC | 0x2000 = 0x20AC. The fourth byte is 0 for every code point, as they end at
        // 0x10FFFF. Without the uchar casts, a byte such as 0xAC could be sign-extended and set
        // the high bits.
        return uchar(out[0]) | (uchar(out[1]) << 8) | (uchar(out[2]) << 16);
    }

private:
    iconv_t m_cd;
};

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name with _data adds; a slot
// without such a partner runs once.
class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void macRomanRoundTrip();
    void macRomanTable_data();
    void macRomanTable();
    void againstIconv_data();
    void againstIconv();
    void utf16_data();
    void utf16();
    void utf8_data();
    void utf8();
    void piecewiseEqualsWhole_data();
    void piecewiseEqualsWhole();
    void garbageNeverCrashes();
    void encodeText_data();
    void encodeText();
};

// Each of the 256 bytes must give one UTF-16 unit and come back as itself, so no two bytes may
// share a character. This doesn't tell whether the characters are the right ones; macRomanTable
// and againstIconv do.
void TestTextEncoding::macRomanRoundTrip()
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        bool decodedOk = false;
        bool encodedOk = false;
        const QString text = decode(byte, Encoding::MacRoman, &decodedOk);
        QCOMPARE(text.size(), 1);
        QCOMPARE(encode(text, Encoding::MacRoman, &encodedOk), byte);
        QVERIFY(decodedOk && encodedOk);
    }
}

// Literal values that need no converter, so they still hold the table in place where againstIconv
// is skipped. They include 0xC6 and 0xF0, the two bytes on which iconv is overruled.
void TestTextEncoding::macRomanTable_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    QTest::newRow("ASCII") << 0x41 << 0x41;
    QTest::newRow("A umlaut") << 0x80 << 0xC4;
    QTest::newRow("a umlaut") << 0x8A << 0xE4;
    QTest::newRow("e acute") << 0x8E << 0xE9;
    QTest::newRow("o umlaut") << 0x9A << 0xF6;
    QTest::newRow("u umlaut") << 0x9F << 0xFC;
    QTest::newRow("sharp s") << 0xA7 << 0xDF;
    QTest::newRow("omega") << 0xBD << 0x03A9;
    QTest::newRow("increment") << 0xC6 << 0x2206;
    QTest::newRow("no-break space") << 0xCA << 0xA0;
    QTest::newRow("right single quote") << 0xD5 << 0x2019;
    QTest::newRow("euro") << 0xDB << 0x20AC;
    QTest::newRow("apple logo") << 0xF0 << 0xF8FF;
    QTest::newRow("dotless i") << 0xF5 << 0x0131;
    QTest::newRow("caron") << 0xFF << 0x02C7;
}

void TestTextEncoding::macRomanTable()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    QCOMPARE(decode(QByteArray(1, char(byte)), Encoding::MacRoman), QString(QChar(codePoint)));
}

void TestTextEncoding::againstIconv_data()
{
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QByteArray>("charset");
    // byte -> our code point, where we deliberately differ from the C library
    QTest::addColumn<ByteMap>("differences");
    // cp1252 leaves five bytes undefined; we keep them as the C1 control of the same number.
    QTest::newRow("Windows Latin 1") << Encoding::WindowsLatin1 << QByteArray("CP1252")
                                     << ByteMap{{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D}};
    QTest::newRow("ISO Latin 1") << Encoding::ISOLatin1 << QByteArray("ISO-8859-1") << ByteMap{};
    // glibc follows an older Apple table: Greek Delta at 0xC6 and a private code for the logo.
    QTest::newRow("Mac Roman") << Encoding::MacRoman << QByteArray("MACINTOSH")
                               << ByteMap{{0xC6, 0x2206}, {0xF0, 0xF8FF}};
}

// Compares the full 256 bytes of a set with iconv, except where the row's map gives another code
// point, and checks that each character encodes back to its byte.
void TestTextEncoding::againstIconv()
{
    QFETCH(Encoding, enc);
    QFETCH(QByteArray, charset);
    // The ByteMap alias is needed here: the comma in QMap<int, int> would split the macro's
    // arguments.
    QFETCH(ByteMap, differences);
    IconvByte iconvByte(charset.constData());
    if (!iconvByte.valid())
        QSKIP("the C library has no converter for this charset");
    for (int b = 0; b < 256; ++b) {
        // An entry in the map wins over iconv's answer. For 0x81 in CP1252 iconv may give -1, but
        // the map supplies 0x81; for 0x41, which has no entry, iconv's 0x41 stands.
        const int expected = differences.value(b, iconvByte(uchar(b)));
        // A -1 that gets this far is a byte iconv leaves undefined and the map doesn't list; the
        // message names it.
        QVERIFY2(expected >= 0, qPrintable(QStringLiteral("byte 0x%1 undefined in iconv").arg(b, 2, 16)));
        const QString text = decode(QByteArray(1, char(b)), enc);
        QCOMPARE(text.size(), 1);
        QCOMPARE(int(text[0].unicode()), expected);
        QCOMPARE(encode(text, enc), QByteArray(1, char(b)));
    }
}

// Byte strings holding zeros need their length spelled out, since the constructor would otherwise
// stop at the first zero.
void TestTextEncoding::utf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");
    const Encoding any = Encoding::UTF16;
    QTest::newRow("BOM big-endian") << QByteArray("\xFE\xFF\0A\0\xE9", 6) << any << "Aé" << true;
    // The literal is split because a hex escape takes in as many hex digits as follow: \xFE
    // directly before A would be read as one longer escape.
    QTest::newRow("BOM little-endian") << QByteArray("\xFF\xFE"
                                                     "A\0\xE9\0",
                                                     6)
                                       << any << "Aé" << true;
    // With no mark, the place of the zero bytes decides: a zero first in each pair means
    // big-endian, a zero second little-endian. The row after the next has no zeros and falls back
    // to big-endian.
    QTest::newRow("no BOM big-endian") << QByteArray("\0A\0b\0c", 6) << any << "Abc" << true;
    QTest::newRow("no BOM little-endian") << QByteArray("A\0b\0c\0\r\0", 8) << any << "Abc\r" << true;
    QTest::newRow("no BOM no pattern reads big-endian") << QByteArray("\x4E\x2D\x65\x87") << any << "中文" << true;
    QTest::newRow("BOM only") << QByteArray("\xFE\xFF") << any << "" << true;
    QTest::newRow("empty") << QByteArray() << any << "" << true;
    // The units are D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    QTest::newRow("surrogate pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << any << fromUcs4(U"\U0001F600")
                                    << true;
    // Three bytes are one whole unit and half of another; the half gives a single U+FFFD and
    // clears the flag.
    QTest::newRow("odd trailing byte") << QByteArray("\0A\0", 3) << any << "A\uFFFD" << false;
    QTest::newRow("single byte") << QByteArray("A") << any << "\uFFFD" << false;
    QTest::newRow("lone high surrogate at end") << QByteArray("\0A\xD8\x3D", 4) << any << "A\uFFFD" << false;
    QTest::newRow("lone low surrogate") << QByteArray("\xDE\x00\0A", 4) << any << "\uFFFDA" << false;
    // Only the high surrogate is replaced. The unit after it must be read afresh, or the A would
    // be lost.
    QTest::newRow("high then plain") << QByteArray("\xD8\x3D\0A", 4) << any << "\uFFFDA" << false;
    QTest::newRow("explicit BE drops BOM") << QByteArray("\xFE\xFF\0A", 4) << Encoding::UTF16BE << "A" << true;
    // A named order is final, even when the zeros suggest the other one: the pairs 41 00 and 42 00
    // are read as U+4100 and U+4200.
    QTest::newRow("explicit BE ignores pattern") << QByteArray("A\0B\0", 4) << Encoding::UTF16BE << "䄀䈀" << true;
    QTest::newRow("explicit LE drops BOM") << QByteArray("\xFF\xFE"
                                                         "A\0",
                                                         4)
                                           << Encoding::UTF16LE << "A" << true;
    QTest::newRow("explicit LE without BOM") << QByteArray("\xE9\0", 2) << Encoding::UTF16LE << "é" << true;
    QTest::newRow("explicit LE odd byte") << QByteArray("A") << Encoding::UTF16LE << "\uFFFD" << false;
}

void TestTextEncoding::utf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, enc);
    QFETCH(QString, expected);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected value, so a decode that never sets the flag fails the
    // comparison below.
    bool decodedOk = !ok;
    QCOMPARE(decode(bytes, enc, &decodedOk), expected);
    QCOMPARE(decodedOk, ok);
}

void TestTextEncoding::utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << QByteArray("Zo\xC3\xAB") << "Zoë" << true;
    QTest::newRow("BOM skipped") << QByteArray("\xEF\xBB\xBF"
                                               "abc")
                                 << "abc" << true;
    // U+FEFF counts as a mark only at the very start; further on it is a character of the text and
    // stays.
    QTest::newRow("BOM later kept") << QByteArray("a\xEF\xBB\xBF") << "a\uFEFF" << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << fromUcs4(U"\U0001F600") << true;
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << fromUcs4(U"\U0010FFFF") << true;
    // The rows from here on fix the number of replacements. A byte that can't follow its lead ends
    // the sequence, and each stray byte gets its own U+FFFD: E0 80 AF gives three. A valid
    // beginning that is merely cut short, such as E2 82, gives one for both bytes.
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << "\uFFFD\uFFFD" << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << "\uFFFD\uFFFD\uFFFD" << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                     "b")
                                       << "a\uFFFDb" << false;
    QTest::newRow("truncated at end") << QByteArray("ab\xE2\x82") << "ab\uFFFD" << false;
    QTest::newRow("truncated in middle") << QByteArray("\xE2\x82"
                                                       "a")
                                         << "\uFFFDa" << false;
    // The second C3 breaks off the first but is itself a lead, so it must still combine with A9 to
    // give é.
    QTest::newRow("lead then lead") << QByteArray("\xC3\xC3\xA9") << "\uFFFDé" << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "\uFFFD\uFFFD\uFFFD" << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "\uFFFD\uFFFD\uFFFD\uFFFD" << false;
    QTest::newRow("byte FF") << QByteArray("\xFF"
                                           "a")
                             << "\uFFFDa" << false;
    QTest::newRow("Latin-1 file read as UTF-8") << QByteArray("M\xFCller") << "M\uFFFDller" << false;
    QTest::newRow("runs of ASCII between characters")
        << QByteArray("First,Last\r\nZo\xC3\xAB,M\xC3\xBCller \xE2\x82\xAC"
                      "5\n\xF0\x9F\x98\x80!")
        << QString("First,Last\r\nZo\u00EB,M\u00FCller \u20AC5\n") + fromUcs4(U"\U0001F600") + "!" << true;
}

void TestTextEncoding::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(bool, ok);
    bool decodedOk = !ok;
    QCOMPARE(decode(bytes, Encoding::UTF8, &decodedOk), expected);
    QCOMPARE(decodedOk, ok);
}

void TestTextEncoding::piecewiseEqualsWhole_data()
{
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8 with BOM and broken tail")
        << Encoding::UTF8 << QByteArray("\xEF\xBB\xBFZo\xC3\xAB \xF0\x9F\x98\x80 \xE2\x82\xAC \xE2\x82");
    // There is no mark, so the decoder must settle on the byte order from input that arrives one
    // byte at a time, over 7800 bytes, and agree with the decoding of the whole.
    QTest::newRow("UTF-16 little-endian, no BOM")
        << Encoding::UTF16 << encode("Zoë 😀 line\r\n", Encoding::UTF16LE).repeated(300);
    QTest::newRow("UTF-16 with BOM, odd tail") << Encoding::UTF16
                                               << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE"
                                                             "A\0B",
                                                             9);
    QTest::newRow("Mac Roman") << Encoding::MacRoman << QByteArray("\x8A\x9A\x9F\xDB");
}

// One byte per feed splits every multi-byte character and surrogate pair at each possible place,
// so the decoder has to carry the unfinished part from call to call.
void TestTextEncoding::piecewiseEqualsWhole()
{
    QFETCH(Encoding, enc);
    QFETCH(QByteArray, bytes);
    bool wholeOk = false;
    const QString whole = decode(bytes, enc, &wholeOk);
    Decoder decoder(enc);
    QString pieces;
    for (const char b : bytes)
        pieces += decoder.feed(QByteArrayView(&b, 1));
    // A sequence cut off by the end of input is known to be broken only now, so finish() has to
    // come before both the comparison and hadInvalidBytes().
    pieces += decoder.finish();
    QCOMPARE(pieces, whole);
    QCOMPARE(!decoder.hadInvalidBytes(), wholeOk);
}

void TestTextEncoding::garbageNeverCrashes()
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 63, so empty input and odd lengths, which split a UTF-16 unit, can
        // both occur.
        QByteArray bytes(int(random.bounded(64)), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(256));
        for (const Encoding enc : kAllEncodings) {
            bool ok = false;
            const QString text = decode(bytes, enc, &ok);
            // The 8-bit sets must accept any byte and give it back. UTF-8 is compared only if it
            // was valid and had no mark, since decode drops a leading mark and encode writes none.
            // For UTF-16 it is enough that decode returns.
            if (enc == Encoding::MacRoman || enc == Encoding::WindowsLatin1 || enc == Encoding::ISOLatin1) {
                QVERIFY(ok);
                QCOMPARE(encode(text, enc), bytes);
            } else if (ok && enc == Encoding::UTF8 && !bytes.startsWith("\xEF\xBB\xBF")) {
                QCOMPARE(encode(text, enc), bytes); // clean UTF-8 survives unchanged
            }
        }
        (void)kit::looksBinary(bytes); // must not crash either
    }
}

void TestTextEncoding::encodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("ok");
    const QString emoji = fromUcs4(U"\U0001F600");
    const QString loneSurrogate(QChar(0xD83D));
    QTest::newRow("euro in Latin 1") << "a€b" << Encoding::ISOLatin1 << QByteArray("a?b") << false;
    QTest::newRow("euro in cp1252") << "a€b" << Encoding::WindowsLatin1
                                    << QByteArray("a\x80"
                                                  "b")
                                    << true;
    QTest::newRow("euro in Mac Roman") << "€" << Encoding::MacRoman << QByteArray("\xDB") << true;
    QTest::newRow("umlauts in Mac Roman") << "äöü" << Encoding::MacRoman << QByteArray("\x8A\x9A\x9F") << true;
    QTest::newRow("A macron in Mac Roman") << "Ā" << Encoding::MacRoman << QByteArray("?") << false;
    QTest::newRow("Cyrillic in cp1252") << "Жa" << Encoding::WindowsLatin1 << QByteArray("?a") << false;
    // In cp1252 byte 0x80 is the euro sign, so U+0080 has no byte of its own and becomes '?'. Byte
    // 0x81 is undefined there, so U+0081 in the next row can keep it.
    QTest::newRow("C1 with a cp1252 byte") << "\u0080" << Encoding::WindowsLatin1 << QByteArray("?") << false;
    QTest::newRow("undefined cp1252 byte kept") << "\u0081" << Encoding::WindowsLatin1 << QByteArray("\x81") << true;
    // The emoji is two UTF-16 units but one character, so it is replaced once, not twice.
    QTest::newRow("emoji is one '?'") << "x" + emoji << Encoding::ISOLatin1 << QByteArray("x?") << false;
    QTest::newRow("emoji in UTF-8") << emoji << Encoding::UTF8 << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("UTF-8 has no BOM") << "é" << Encoding::UTF8 << QByteArray("\xC3\xA9") << true;
    QTest::newRow("lone surrogate in UTF-8") << loneSurrogate + "a" << Encoding::UTF8 << QByteArray("?a") << false;
    // The replacement is written in the target encoding too: '?' takes the two bytes 00 3F.
    QTest::newRow("lone surrogate at end")
        << "a" + loneSurrogate << Encoding::UTF16BE << QByteArray("\0a\0?", 4) << false;
    // Plain UTF16 writes a mark and big-endian units, even for empty text; the encodings that name
    // their order write no mark.
    QTest::newRow("UTF-16 has BOM, big-endian") << "A" << Encoding::UTF16 << QByteArray("\xFE\xFF\0A", 4) << true;
    QTest::newRow("UTF-16 empty is BOM") << "" << Encoding::UTF16 << QByteArray("\xFE\xFF") << true;
    QTest::newRow("UTF-16BE") << "A" << Encoding::UTF16BE << QByteArray("\0A", 2) << true;
    QTest::newRow("UTF-16LE") << "A" << Encoding::UTF16LE << QByteArray("A\0", 2) << true;
    QTest::newRow("UTF-16LE pair") << emoji << Encoding::UTF16LE << QByteArray("\x3D\xD8\x00\xDE", 4) << true;
}

void TestTextEncoding::encodeText()
{
    QFETCH(QString, text);
    QFETCH(Encoding, enc);
    QFETCH(QByteArray, expected);
    QFETCH(bool, ok);
    bool encodedOk = !ok;
    QCOMPARE(kit::encode(text, enc, &encodedOk), expected);
    QCOMPARE(encodedOk, ok);
    // Text that lost characters to '?' can't come back, so the way back is checked only for
    // lossless rows. For plain UTF16 this also shows that the mark written is dropped again on
    // reading.
    if (ok)
        QCOMPARE(decode(expected, enc), text);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
