#include "kit/TextEncoding.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kit;

// What a text's bytes tell without a byte-order mark or a declaration (UTF-16 in either order, binary data), and
// how a text breaks into lines.
class TestTextContent : public QObject
{
    Q_OBJECT

private slots:
    void utf16ByContent_data();
    void utf16ByContent();
    void utf16ByContentOnRandomTexts();
    void looksBinary_data();
    void looksBinary();
    void splitLines_data();
    void splitLines();
};

// UTF-16 without a byte-order mark in any script, told by its content; 8-bit and UTF-8 text and binary data are not
// taken for it.
void TestTextContent::utf16ByContent_data()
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
void TestTextContent::utf16ByContentOnRandomTexts()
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

void TestTextContent::utf16ByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, order);
    const std::optional<Encoding> found = kit::utf16ByContent(bytes, true);
    QCOMPARE(found ? (*found == Encoding::UTF16LE ? 1 : 2) : 0, order);
    // Without a mark the decoder that chooses the byte order reads the same text as the order found.
    if (order != 0)
        QCOMPARE(decode(bytes, Encoding::UTF16), decode(bytes, *found));
}

void TestTextContent::looksBinary_data()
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

void TestTextContent::looksBinary()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, binary);
    QCOMPARE(kit::looksBinary(data), binary);
}

void TestTextContent::splitLines_data()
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

void TestTextContent::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(kit::splitLines(text), lines);
}


QTEST_GUILESS_MAIN(TestTextContent)
#include "tst_textcontent.moc"
