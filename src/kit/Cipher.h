#pragma once

#include <QByteArray>
#include <QString>

// The string cipher: a reversible scrambling of bytes under a key and an offset, and standard Base64. It hides
// text from a casual look (the built-in word list, passwords in pupil files); it protects nothing, since the key
// ships with the program.
namespace kit {

// Enciphers data under key (any text, empty too) and offset (any number). The result is as long as data.
// Each byte is mixed with a keystream drawn from a SHA-256 hash of the key and the offset and chained to the
// previous enciphered byte. Text enciphered once is stored in the repository, so the scheme must never change.
QByteArray Encrypt(const QByteArray& data, const QString& key, int offset);
// Gives back what Encrypt(data, key, offset) was given.
QByteArray Decrypt(const QByteArray& data, const QString& key, int offset);

// Standard Base64 (RFC 4648 alphabet, "=" padding) on one line.
QString Base64Encode(const QByteArray& data);
// Standard Base64 decoding. Characters outside the alphabet (blanks, line breaks, anything else) are skipped;
// the first "=" ends the data; a missing padding is tolerated.
QByteArray Base64Decode(const QString& text);

} // namespace kit
