#include "kit/TextEncoding.h"

#include <QRandomGenerator>
#include <QTest>

#include <iconv.h>

using namespace kit;

Q_DECLARE_METATYPE(kit::Encoding)

using ByteMap = QMap<int, int>;

namespace {

const QList<Encoding> kAllEncodings = {Encoding::UTF8,     Encoding::UTF16,    Encoding::UTF16BE,
                                       Encoding::UTF16LE,  Encoding::MacRoman, Encoding::WindowsLatin1,
                                       Encoding::ISOLatin1};

QString fromUcs4(std::u32string_view s)
{
    return QString::fromUcs4(s.data(), s.size());
}

// The C library's reading of one byte in charset: the code point, or -1 when
// the charset leaves the byte undefined.
class IconvByte
{
public:
    explicit IconvByte(const char* charset) : m_cd(iconv_open("UTF-32LE", charset)) {}
    ~IconvByte()
    {
        if (valid())
            iconv_close(m_cd);
    }
    bool valid() const { return m_cd != iconv_t(-1); }
    int operator()(uchar byte)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(byte);
        char out[8] = {};
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || outLeft != 4)
            return -1;
        return uchar(out[0]) | (uchar(out[1]) << 8) | (uchar(out[2]) << 16);
    }

private:
    iconv_t m_cd;
};

} // namespace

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
    void utf16ByContent_data();
    void utf16ByContent();
    void utf16ByContentOnRandomTexts();
    void looksBinary_data();
    void looksBinary();
    void splitLines_data();
    void splitLines();
};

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

void TestTextEncoding::againstIconv()
{
    QFETCH(Encoding, enc);
    QFETCH(QByteArray, charset);
    QFETCH(ByteMap, differences);
    IconvByte iconvByte(charset.constData());
    if (!iconvByte.valid())
        QSKIP("the C library has no converter for this charset");
    for (int b = 0; b < 256; ++b) {
        const int expected = differences.value(b, iconvByte(uchar(b)));
        QVERIFY2(expected >= 0, qPrintable(QStringLiteral("byte 0x%1 undefined in iconv").arg(b, 2, 16)));
        const QString text = decode(QByteArray(1, char(b)), enc);
        QCOMPARE(text.size(), 1);
        QCOMPARE(int(text[0].unicode()), expected);
        QCOMPARE(encode(text, enc), QByteArray(1, char(b)));
    }
}

void TestTextEncoding::utf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("enc");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");
    const Encoding any = Encoding::UTF16;
    QTest::newRow("BOM big-endian") << QByteArray("\xFE\xFF\0A\0\xE9", 6) << any << "Aé" << true;
    QTest::newRow("BOM little-endian") << QByteArray("\xFF\xFE"
                                                     "A\0\xE9\0",
                                                     6)
                                       << any << "Aé" << true;
    QTest::newRow("no BOM big-endian") << QByteArray("\0A\0b\0c", 6) << any << "Abc" << true;
    QTest::newRow("no BOM little-endian") << QByteArray("A\0b\0c\0\r\0", 8) << any << "Abc\r" << true;
    QTest::newRow("no BOM no pattern reads big-endian") << QByteArray("\x4E\x2D\x65\x87") << any << "中文" << true;
    QTest::newRow("BOM only") << QByteArray("\xFE\xFF") << any << "" << true;
    QTest::newRow("empty") << QByteArray() << any << "" << true;
    QTest::newRow("surrogate pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << any << fromUcs4(U"\U0001F600")
                                    << true;
    QTest::newRow("odd trailing byte") << QByteArray("\0A\0", 3) << any << "A\uFFFD" << false;
    QTest::newRow("single byte") << QByteArray("A") << any << "\uFFFD" << false;
    QTest::newRow("lone high surrogate at end") << QByteArray("\0A\xD8\x3D", 4) << any << "A\uFFFD" << false;
    QTest::newRow("lone low surrogate") << QByteArray("\xDE\x00\0A", 4) << any << "\uFFFDA" << false;
    QTest::newRow("high then plain") << QByteArray("\xD8\x3D\0A", 4) << any << "\uFFFDA" << false;
    QTest::newRow("explicit BE drops BOM") << QByteArray("\xFE\xFF\0A", 4) << Encoding::UTF16BE << "A" << true;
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
    QTest::newRow("BOM later kept") << QByteArray("a\xEF\xBB\xBF") << "a\uFEFF" << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << fromUcs4(U"\U0001F600") << true;
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << fromUcs4(U"\U0010FFFF") << true;
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << "\uFFFD\uFFFD" << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << "\uFFFD\uFFFD\uFFFD" << false;
    QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                     "b")
                                       << "a\uFFFDb" << false;
    QTest::newRow("truncated at end") << QByteArray("ab\xE2\x82") << "ab\uFFFD" << false;
    QTest::newRow("truncated in middle") << QByteArray("\xE2\x82"
                                                       "a")
                                         << "\uFFFDa" << false;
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
    QTest::newRow("UTF-16 little-endian, no BOM")
        << Encoding::UTF16 << encode("Zoë 😀 line\r\n", Encoding::UTF16LE).repeated(300);
    QTest::newRow("UTF-16 with BOM, odd tail") << Encoding::UTF16
                                               << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE"
                                                             "A\0B",
                                                             9);
    QTest::newRow("Mac Roman") << Encoding::MacRoman << QByteArray("\x8A\x9A\x9F\xDB");
}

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
    pieces += decoder.finish();
    QCOMPARE(pieces, whole);
    QCOMPARE(!decoder.hadInvalidBytes(), wholeOk);
}

void TestTextEncoding::garbageNeverCrashes()
{
    QRandomGenerator random(20240611);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes(int(random.bounded(64)), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(256));
        for (const Encoding enc : kAllEncodings) {
            bool ok = false;
            const QString text = decode(bytes, enc, &ok);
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
    QTest::newRow("C1 with a cp1252 byte") << "\u0080" << Encoding::WindowsLatin1 << QByteArray("?") << false;
    QTest::newRow("undefined cp1252 byte kept") << "\u0081" << Encoding::WindowsLatin1 << QByteArray("\x81") << true;
    QTest::newRow("emoji is one '?'") << "x" + emoji << Encoding::ISOLatin1 << QByteArray("x?") << false;
    QTest::newRow("emoji in UTF-8") << emoji << Encoding::UTF8 << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("UTF-8 has no BOM") << "é" << Encoding::UTF8 << QByteArray("\xC3\xA9") << true;
    QTest::newRow("lone surrogate in UTF-8") << loneSurrogate + "a" << Encoding::UTF8 << QByteArray("?a") << false;
    QTest::newRow("lone surrogate at end")
        << "a" + loneSurrogate << Encoding::UTF16BE << QByteArray("\0a\0?", 4) << false;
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
    if (ok)
        QCOMPARE(decode(expected, enc), text);
}

// UTF-16 without a byte-order mark in any script, told by its content; 8-bit and UTF-8 text and binary data are not
// taken for it.
void TestTextEncoding::utf16ByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("order"); // 0 none, 1 little-endian, 2 big-endian
    const QList<QPair<const char*, QString>> texts{
        {"Latin", QStringLiteral("Anna,Berg\r\nBo,Lind\r\n")},
        {"Greek", QStringLiteral("Αλέξανδρος,Παπαδόπουλος\nΕλένη,Νικολάου\n")},
        {"Cyrillic", QStringLiteral("Александр\tИванов\nЕлена\tПетрова\n")},
        {"Greek letters only", QStringLiteral("Παπαδόπουλος")},
        {"Hebrew", QStringLiteral("דוד,כהן\nשרה,לוי\n")},
        {"Chinese with line breaks", QStringLiteral("王伟,李娜\n张敏,刘洋\n陈静,杨磊\n")},
        {"decomposed Greek", QStringLiteral("Ελένη,Νικολάου\n").normalized(QString::NormalizationForm_D)},
        // Scripts whose characters spread over many blocks, with few ASCII characters or none.
        {"Chinese, one line", QStringLiteral("王小明,李华,张伟")},
        {"Chinese under an English header", QStringLiteral("Name\tCity\r\n王伟\t北京\r\n李娜\t上海\r\n")},
        {"Chinese beyond the BMP", QStringLiteral("𠮷野家,𩸽定食\n")},
        {"Japanese", QStringLiteral("山田太郎,やまだ たろう\n鈴木花子,すずき はなこ\n")},
        {"Japanese, one line", QStringLiteral("山田太郎;鈴木花子;佐藤健")},
        {"Korean", QStringLiteral("김민준,서울특별시 강남구\n이서연,부산광역시 해운대구\n")},
        {"Korean, one line", QStringLiteral("김민준,이서연,박지훈")},
        {"Arabic, one line", QStringLiteral("محمد,فاطمة,علي")},
        {"Hebrew, one line", QStringLiteral("דוד,שרה,יוסף")},
    };
    for (const auto& [name, text] : texts) {
        QTest::newRow(qPrintable(QStringLiteral("%1 LE").arg(name))) << encode(text, Encoding::UTF16LE) << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 BE").arg(name))) << encode(text, Encoding::UTF16BE) << 2;
    }
    QTest::newRow("ASCII") << QByteArray("Anna,Berg\nBo,Lind\n") << 0;
    QTest::newRow("UTF-8 Greek") << QStringLiteral("Αλέξανδρος,Παπαδόπουλος\n").toUtf8() << 0;
    QTest::newRow("Windows Latin 1") << encode(QStringLiteral("Jörg,Müller\r\nÅsa,Öberg\r\n"), Encoding::WindowsLatin1)
                                     << 0;
    QTest::newRow("Mac Roman") << encode(QStringLiteral("Jörg,Müller\rÅsa,Öberg\r"), Encoding::MacRoman) << 0;
    QTest::newRow("Mac Roman of one letter") << QByteArray("\x80\x80\x80\x80\x80\x80") << 0;
    QTest::newRow("8-bit text with a stray NUL") << QByteArray("J\xF6rg,M\xFCller\0\r\nAsa,Oberg\r\n", 22) << 0;
    QTest::newRow("a PNG header") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20) << 0;
    QTest::newRow("odd length") << encode(QStringLiteral("Ελένη"), Encoding::UTF16LE) + 'x' << 0;
    QTest::newRow("U+0000") << encode(QStringLiteral("Ελένη"), Encoding::UTF16LE) + QByteArray(2, '\0') << 0;
    // Valid UTF-8 whose bytes alternate as UTF-16's do, with or without a stray NUL, stays UTF-8.
    for (const auto& [name, text] :
         QList<QPair<const char*, QString>>{{"Cyrillic", QStringLiteral("Александр,Иванов\nЕлена,Петрова\n")},
                                            {"Chinese", QStringLiteral("王小明,李华,张伟\n")},
                                            {"Korean", QStringLiteral("김민준,이서연\n")},
                                            {"Arabic", QStringLiteral("محمد,فاطمة\n")}}) {
        QTest::newRow(qPrintable(QStringLiteral("UTF-8 %1").arg(name))) << text.toUtf8() << 0;
        QTest::newRow(qPrintable(QStringLiteral("UTF-8 %1 with a stray NUL").arg(name)))
            << text.toUtf8().insert(4, '\0') << 0;
    }
    // 8-bit text of every language the 8-bit sets serve, with and without line breaks, dense with accents.
    QTest::newRow("Windows Latin 1, German")
        << encode(QStringLiteral("Jürgen Größmann;Bäckerstraße 12\r\nÖzlem Çelik;Hauptstraße 7\r\n"),
                  Encoding::WindowsLatin1)
        << 0;
    QTest::newRow("Windows Latin 1, French")
        << encode(QStringLiteral("Hélène Lefèvre,Désirée Bérénice,Noël\nFrançois,Gaëlle\n"), Encoding::WindowsLatin1)
        << 0;
    QTest::newRow("ISO Latin 1, digits") << encode(QStringLiteral("Müller;12;34,5;2010\n"), Encoding::ISOLatin1) << 0;
    QTest::newRow("Mac Roman, dense with accents")
        << encode(QStringLiteral("Ärger über Öl, Übung für Äffchen\rÖsterreich\r"), Encoding::MacRoman) << 0;
    QTest::newRow("ISO Latin 1, one line") << encode(QStringLiteral("Åsa Öberg"), Encoding::ISOLatin1) + "x" << 0;
    // Data that is no text, with zero bytes and without.
    QRandomGenerator random(90);
    QByteArray noise(4096, Qt::Uninitialized);
    for (char& b : noise)
        b = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << 0;
    QByteArray noNuls = noise;
    noNuls.replace('\0', '\x01');
    QTest::newRow("random bytes without a NUL") << noNuls << 0;
    QTest::newRow("a zip archive") << QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + noise.left(512) << 0;
    QTest::newRow("a gzip stream") << QByteArray("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10) + noNuls.left(512) << 0;
}

// Random text in the scripts of many blocks, in both byte orders, is read in its order; random 8-bit text in every
// set the import reads is never taken for UTF-16, however its accents and line breaks fall, nor is such text with a
// stray NUL.
void TestTextEncoding::utf16ByContentOnRandomTexts()
{
    // Characters drawn from the whole of a script's range, as a text's characters spread over it: ideographs,
    // ideographs with kana, or Hangul syllables.
    const auto letter = [](QRandomGenerator& random, int kind) {
        if (kind == 0 || (kind == 2 && random.bounded(2) == 0))
            return QChar(char16_t(random.bounded(0x4E00, 0x9FA6)));
        if (kind == 2)
            return QChar(char16_t(random.bounded(2) ? random.bounded(0x3041, 0x3097) : random.bounded(0x30A1, 0x30FB)));
        return QChar(char16_t(random.bounded(0xAC00, 0xD7A4)));
    };
    const QString separators = QStringLiteral(", \t;1");
    QRandomGenerator random(2090);
    for (int round = 0; round < 3000; ++round) {
        const int kind = round % 3;
        QString text;
        const int lines = 1 + random.bounded(4);
        for (int line = 0; line < lines; ++line) {
            const int words = 1 + random.bounded(4);
            for (int w = 0; w < words; ++w) {
                if (w > 0)
                    text += separators.at(random.bounded(int(separators.size())));
                for (int k = 0, n = 1 + random.bounded(4); k < n; ++k)
                    text += letter(random, kind);
            }
            if (lines > 1)
                text += QStringLiteral("\r\n");
        }
        // Eight characters at least: a shorter text's bytes may spell valid UTF-8, which is read as UTF-8.
        for (int k = 0; k < 8; ++k)
            text.prepend(letter(random, kind));
        // The last line ends as a file's does (a line of one word and one line feed has a single zero byte, which
        // 8-bit text with a stray NUL has too).
        if (lines == 1)
            text += QStringLiteral("\r\n");
        for (const Encoding order : {Encoding::UTF16LE, Encoding::UTF16BE}) {
            const std::optional<Encoding> found = kit::utf16ByContent(encode(text, order), true);
            if (found != order)
                QFAIL(qPrintable(QStringLiteral("\"%1\" in %2 read as %3")
                                     .arg(text, encodingName(order), found ? encodingName(*found) : "no UTF-16")));
        }
    }
    const QString latin = QStringLiteral("abcdefghijklmnoprstuvwyzABCDEGHKLMNOPRSTW     ,;.-0123456789");
    const QString accents = QStringLiteral("äöüßÄÖÜéèêëàâçîïôûùÿñåøæÅØÆÉÈ");
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = 8 + random.bounded(120);
        const int accentRate = 1 + random.bounded(6); // one character in 2 to 7 is accented
        for (int k = 0; k < n; ++k) {
            if (random.bounded(accentRate + 1) == 0)
                text += accents.at(random.bounded(int(accents.size())));
            else if (random.bounded(25) == 0)
                text += round % 2 ? QStringLiteral("\r\n") : QStringLiteral("\r");
            else
                text += latin.at(random.bounded(int(latin.size())));
        }
        for (const Encoding set : {Encoding::WindowsLatin1, Encoding::MacRoman, Encoding::ISOLatin1}) {
            QByteArray bytes = encode(text, set);
            if (round % 5 == 0)
                bytes.insert(random.bounded(int(bytes.size())), '\0');
            if (bytes.size() % 2)
                bytes.chop(1);
            if (const std::optional<Encoding> found = kit::utf16ByContent(bytes, true))
                QFAIL(qPrintable(
                    QStringLiteral("\"%1\" in %2 read as %3").arg(text, encodingName(set), encodingName(*found))));
        }
    }
}

void TestTextEncoding::utf16ByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, order);
    const std::optional<Encoding> found = kit::utf16ByContent(bytes, true);
    QCOMPARE(found ? (*found == Encoding::UTF16LE ? 1 : 2) : 0, order);
    // Without a mark the decoder that chooses the byte order reads the same text as the order found.
    if (order != 0)
        QCOMPARE(decode(bytes, Encoding::UTF16), decode(bytes, *found));
}

void TestTextEncoding::looksBinary_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("binary");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("Ann\tLee\r\nBob\tKay\r\n") << false;
    QTest::newRow("UTF-8") << QByteArray("Zo\xC3\xAB M\xC3\xBCller\n") << false;
    QTest::newRow("Mac Roman") << QByteArray("Zo\x91 M\x9Fller\r") << false;
    QTest::newRow("form feed and Ctrl-Z") << QByteArray("page 1\fpage 2\r\n\x1A") << false;
    QTest::newRow("UTF-16LE with BOM") << encode("Zoë\r\n", Encoding::UTF16LE).prepend("\xFF\xFE") << false;
    QTest::newRow("UTF-16BE without BOM") << encode("Ann Lee\n", Encoding::UTF16BE) << false;
    QTest::newRow("UTF-16LE without BOM") << encode("Ann Lee\n", Encoding::UTF16LE) << false;
    QTest::newRow("one NUL in 8-bit text") << QByteArray("hello world\0more text here", 26) << true;
    QTest::newRow("short NUL in 8-bit text") << QByteArray("abc\0def", 7) << true;
    QTest::newRow("U+0000 in UTF-16") << QByteArray("\xFE\xFF\0A\0\0\0B", 8) << true;
    QTest::newRow("PNG header") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20) << true;
    QTest::newRow("mostly controls") << QByteArray("\x01\x02\x03\x04\x05\x06 abc") << true;
    QTest::newRow("one control in ten is text") << QByteArray("abcdefghi\x01") << false;
}

void TestTextEncoding::looksBinary()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, binary);
    QCOMPARE(kit::looksBinary(data), binary);
}

void TestTextEncoding::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one line") << "a" << QStringList{"a"};
    QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("CRLF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("bare CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("trailing LF") << "a\n" << QStringList{"a"};
    QTest::newRow("trailing CRLF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("trailing CR") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("empty line CRLF") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("empty lines CR") << "a\r\r\rb" << QStringList{"a", "", "", "b"};
    QTest::newRow("mixed") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("LF then CR is two endings") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("only LF") << "\n" << QStringList{""};
    QTest::newRow("two LF") << "\n\n" << QStringList{"", ""};
    QTest::newRow("blanks kept") << " a \n\t" << QStringList{" a ", "\t"};
}

void TestTextEncoding::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(kit::splitLines(text), lines);
}

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
