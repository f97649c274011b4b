/*
 * Scrambles and restores bytes with a hash-derived keystream, and turns bytes into Base64 text and
 * back. Encrypt and Decrypt each build a fresh Keystream from the key and offset, then walk the
 * data front to back, drawing one keystream byte per data byte. Both carry the previous cipher
 * byte along, so the two loops must stay mirror images.
 */
#include "kit/Cipher.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace kit {

namespace {

// Produces the keystream in blocks: block n is SHA-256(seed, n), where the seed is a hash of the key and offset.
class Keystream
{
public:
    Keystream(const QString& key, int offset)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView("kavrelund string cipher"));
        const QByteArray keyBytes = key.toUtf8();
        // Both integers are hashed in little-endian order, so that a key and offset give the same
        // seed on any machine.
        quint32 length = qToLittleEndian(quint32(keyBytes.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        hash.addData(keyBytes);
        const qint32 offsetLE = qToLittleEndian(qint32(offset));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&offsetLE), sizeof offsetLE));
        m_seed = hash.result();
    }

    // The byte that the whole stream starts its chain from.
    quint8 chainStart() const { return quint8(m_seed.at(0)); }

    quint8 next()
    {
        // Both sides start at 0, so the first call makes block 0; a block lasts 32 bytes, so the
        // 33rd call makes block 1.
        if (m_used == m_block.size()) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(m_seed);
            const quint32 counter = qToLittleEndian(m_counter++);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&counter), sizeof counter));
            m_block = hash.result();
            m_used = 0;
        }
        return quint8(m_block.at(m_used++));
    }

private:
    QByteArray m_seed;
    QByteArray m_block;
    qsizetype m_used = 0;
    quint32 m_counter = 0;
};

int base64Value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return -1;
}

} // namespace

// Cipher byte i = ((plain i XOR keystream i) + cipher byte i-1) mod 256, the chain starting from the seed.
QByteArray Encrypt(const QByteArray& data, const QString& key, int offset)
{
    Keystream stream(key, offset);
    QByteArray out(data.size(), Qt::Uninitialized);
    quint8 previous = stream.chainStart();
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The sum wraps at 256: plain 0x41, keystream 0xF0 and previous 0x60 give 0xB1 + 0x60 =
        // 0x111, stored as 0x11.
        const quint8 c = quint8((quint8(data.at(i)) ^ stream.next()) + previous);
        out[i] = char(c);
        previous = c;
    }
    return out;
}

QByteArray Decrypt(const QByteArray& data, const QString& key, int offset)
{
    Keystream stream(key, offset);
    QByteArray out(data.size(), Qt::Uninitialized);
    quint8 previous = stream.chainStart();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const quint8 c = quint8(data.at(i));
        // Subtract first, then XOR, the reverse of Encrypt: 0x11 - 0x60 wraps to 0xB1, and 0xB1
        // XOR 0xF0 is 0x41.
        out[i] = char(quint8(c - previous) ^ stream.next());
        previous = c;
    }
    return out;
}

QString Base64Encode(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64Encoding));
}

QByteArray Base64Decode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 bits = 0;
    int count = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('='))
            break;
        const int value = base64Value(c);
        if (value < 0)
            continue;
        bits = (bits << 6) | quint32(value);
        if (++count == 4) {
            out.append(char((bits >> 16) & 0xFF));
            out.append(char((bits >> 8) & 0xFF));
            out.append(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // Two left-over characters hold 12 bits, the low 4 being filler: "QQ" gives 16 * 64 + 16 =
    // 1040, and 1040 >> 4 is 65, 'A'. Three hold 18 bits, 2 of them filler. A single one is too
    // short for a byte and is dropped.
    if (count == 2) {
        out.append(char((bits >> 4) & 0xFF));
    } else if (count == 3) {
        out.append(char((bits >> 10) & 0xFF));
        out.append(char((bits >> 2) & 0xFF));
    }
    return out;
}

} // namespace kit
