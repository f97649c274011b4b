#pragma once

#include <QByteArray>
#include <QString>

// File names as the file system holds them: bytes. A name that is valid UTF-8 reads as its text; every byte of a
// name that is not part of a valid UTF-8 sequence reads as the lone surrogate U+DC80 + (byte - 0x80), which no
// valid text holds, so decoding and encoding give back the very bytes and two different names never read alike.
// Every path that goes from a FolderItem (or any text path) to the system goes through encodeFileName().
namespace kit {

// The name's text, invalid bytes as lone surrogates (see above).
QString decodeFileName(const QByteArray& bytes);
// The bytes of a text decodeFileName() gave (or of any text: valid text is written as UTF-8, a lone surrogate
// outside U+DC80..U+DCFF as U+FFFD).
QByteArray encodeFileName(const QString& name);

// The raw byte that the unit at i of a decoded name stands for, or -1 where it is text (a low surrogate that ends a
// pair is text).
int rawByteAt(const QString& name, qsizetype i);
// The bytes are valid UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF).
bool isTextName(const QByteArray& bytes);
// The decoded name holds a byte that is not valid UTF-8.
bool holdsRawBytes(const QString& name);

// The key under which a name is filed for comparing: two decoded names have the same key exactly when they are the
// same bytes, or both are valid text and equal ignoring case (every code point in its simple case folding, as
// kit::Same compares).
QString fileNameKey(const QString& name);
bool sameName(const QString& a, const QString& b);
bool sameName(const QByteArray& a, const QByteArray& b);

// The longest beginning of a decoded name whose bytes fit in maxBytes, cut between whole characters (never inside a
// character or a surrogate pair).
QString cutFileName(const QString& name, qsizetype maxBytes);

// A decoded name (or path) for showing in a report or an alert: valid text as it is, each invalid byte as "\xHH".
QString shownFileName(const QString& name);
QString shownFileName(const QByteArray& bytes);

} // namespace kit
