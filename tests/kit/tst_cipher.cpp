/*
 * Checks the cipher and the Base64 functions against each other and against fixed results. Round
 * trips show that decryption undoes encryption for the same key and offset, while the known
 * answers pin the exact bytes, which a round trip cannot do. The cipher's known answers are held
 * as Base64 text, so they rely on the encoding that the later tests check by itself. Random input
 * comes from generators with fixed seeds, so a failure repeats on the next run.
 */
#include "kit/Cipher.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kit;

class TestCipher : public QObject
{
    Q_OBJECT

private:
    // Advances the caller's generator, so successive calls give different bytes, and adding or
    // removing a draw changes all the data that follows it.
    static QByteArray randomBytes(QRandomGenerator& random, int length)
    {
        QByteArray bytes(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            bytes[i] = char(random.bounded(256));
        return bytes;
    }

private slots:
    void roundTrip()
    {
        QRandomGenerator random(20240611);
        const QStringList keys = {
            "", "bramble", "quarnibel", "a", QString::fromUtf8("Schlüssel ✓"), QString(300, QLatin1Char('k'))};
        // One offset is drawn for each pair of length and key, not all nine tried. The list
        // includes negative values and both ends of the int range, which must round-trip like any
        // other.
        const QList<int> offsets = {0, 1, -1, 7, 255, 256, 100000, INT_MAX, INT_MIN};
        for (int length = 0; length <= 130; ++length) {
            const QByteArray plain = randomBytes(random, length);
            for (const QString& key : keys) {
                const int offset = offsets.at(random.bounded(int(offsets.size())));
                const QByteArray cipher = Encrypt(plain, key, offset);
                QCOMPARE(cipher.size(), plain.size());
                QCOMPARE(Decrypt(cipher, key, offset), plain);
            }
        }
        for (int length : {1000, 4096, 65537}) {
            const QByteArray plain = randomBytes(random, length);
            QCOMPARE(Decrypt(Encrypt(plain, "bramble", 0), "bramble", 0), plain);
        }
    }

    // The stored word list is enciphered once and kept: the cipher must give the same bytes on every build.
    void knownAnswer_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("base64");
        QTest::newRow("word list key") << QByteArray("apple\rbanana\rcherry") << "bramble" << 0
                                       << "D7GFvag4MQPP7RNrOIlpe9SB1w==";
        QTest::newRow("pupil key") << QByteArray("Secret-42") << "quarnibel" << 0 << "8YfQPnUKEYMI";
        QTest::newRow("empty key, offset") << QByteArray("abc") << "" << 5 << "ux8e";
        QTest::newRow("nothing") << QByteArray() << "bramble" << 0 << "";
    }

    void knownAnswer()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QString, key);
        QFETCH(int, offset);
        QFETCH(QString, base64);
        // Both directions are checked against the stored text: a change made alike to Encrypt and
        // Decrypt would still pass roundTrip but fails here.
        QCOMPARE(Base64Encode(Encrypt(plain, key, offset)), base64);
        QCOMPARE(Decrypt(Base64Decode(base64), key, offset), plain);
    }

    void keyAndOffsetMatter()
    {
        const QByteArray plain("The same text under different keys");
        const QByteArray base = Encrypt(plain, "bramble", 0);
        QVERIFY(base != plain);
        // The keys differ from the first in one letter, in case only, or by being empty.
        QVERIFY(Encrypt(plain, "brambla", 0) != base);
        QVERIFY(Encrypt(plain, "Bramble", 0) != base);
        QVERIFY(Encrypt(plain, "", 0) != base);
        QVERIFY(Encrypt(plain, "bramble", 1) != base);
        QVERIFY(Decrypt(base, "brambla", 0) != plain);
        // Repeated plain text does not show through as repeated cipher text.
        const QByteArray zeros(64, '\0');
        const QByteArray cipher = Encrypt(zeros, "bramble", 0);
        // With all-zero input, a pattern repeating every 32 bytes, or every divisor of 32, would
        // make the two halves equal.
        QVERIFY(cipher.left(32) != cipher.mid(32));
    }

    void base64Vectors_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QByteArray("") << "";
        QTest::newRow("f") << QByteArray("f") << "Zg==";
        QTest::newRow("fo") << QByteArray("fo") << "Zm8=";
        QTest::newRow("foo") << QByteArray("foo") << "Zm9v";
        QTest::newRow("foob") << QByteArray("foob") << "Zm9vYg==";
        QTest::newRow("fooba") << QByteArray("fooba") << "Zm9vYmE=";
        QTest::newRow("foobar") << QByteArray("foobar") << "Zm9vYmFy";
        // The 24 bits split into the sextets 62, 63, 63, 62, so this row covers the last two
        // letters of the alphabet, + and /.
        QTest::newRow("high bytes") << QByteArray("\xfb\xff\xfe") << "+//+";
    }

    void base64Vectors()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QString, encoded);
        QCOMPARE(Base64Encode(plain), encoded);
        QCOMPARE(Base64Decode(encoded), plain);
    }

    void base64NoLineBreaks()
    {
        const QString encoded = Base64Encode(QByteArray(1000, 'x'));
        QVERIFY(!encoded.contains(QLatin1Char('\n')));
        QVERIFY(!encoded.contains(QLatin1Char('\r')));
        // 1000 bytes are 333 groups of three and one byte over: 334 groups of four characters,
        // 1336 in all.
        QCOMPARE(encoded.size(), 1336);
    }

    void base64Leniency_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("line breaks") << "Zm9v\r\nYmFy\n" << QByteArray("foobar");
        QTest::newRow("blanks and tabs") << " Zm 9v\tYm E= " << QByteArray("fooba");
        QTest::newRow("invalid characters") << "Zm9v!Ym*Fy" << QByteArray("foobar");
        QTest::newRow("url-safe letters are not ours") << "-Zm9v_" << QByteArray("foo");
        // The last two characters carry 12 bits: eight make the "b" and the remaining four are
        // dropped.
        QTest::newRow("missing padding") << "Zm9vYg" << QByteArray("foob");
        QTest::newRow("padding ends the data") << "Zg==Zm9v" << QByteArray("f");
        // A single character left over holds only six bits, too few for a byte, so it adds
        // nothing.
        QTest::newRow("lone sextet") << "Zm9vY" << QByteArray("foo");
        QTest::newRow("only rubbish") << "!!!\n" << QByteArray();
    }

    void base64Leniency()
    {
        QFETCH(QString, encoded);
        QFETCH(QByteArray, plain);
        QCOMPARE(Base64Decode(encoded), plain);
    }

    void base64RoundTrip()
    {
        QRandomGenerator random(77);
        for (int length = 0; length < 200; ++length) {
            const QByteArray bytes = randomBytes(random, length);
            QCOMPARE(Base64Decode(Base64Encode(bytes)), bytes);
            // Qt's own encoder serves as an independent reference, and the lengths cover all three
            // padding cases.
            QCOMPARE(Base64Encode(bytes), QString::fromLatin1(bytes.toBase64()));
        }
    }
};

// The guiless main needs no display. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"
