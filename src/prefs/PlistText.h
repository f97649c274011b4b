#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringView>

// The comparisons every part of the property-list node makes of keys and type names: case-blind, as the files
// written by other programs spell them either way.
namespace prefs {

inline bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A "dict" or an "array": an entry that holds entries.
inline bool isContainerType(const QString& type)
{
    return sameText(type, u"dict") || sameText(type, u"array");
}

// The text of UTF-8 bytes, every character kept: a U+FEFF at the start is a character of the text, not a mark
// to drop (QString::fromUtf8 drops it, and two keys that differ in it would become one).
inline QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The text of one code point; empty for a surrogate or a value beyond U+10FFFF.
inline QString codePointText(char32_t code)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString();
    if (QChar::requiresSurrogates(code)) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(code)));
}

} // namespace prefs
