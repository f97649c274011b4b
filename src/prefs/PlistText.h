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

// Whether the text holds a surrogate that is not half of a pair: how a byte of a file name that is no UTF-8 is held
// (kit/FileName.h). No UTF-8 or UTF-16 text can hold one as a character.
inline bool holdsLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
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
