// Telling text from other bytes, and the byte order of UTF-16 without a mark, from the bytes themselves.
#include "kit/TextEncoding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kit {

namespace {

// What the units of bytes read in one byte order show (see utf16ByContent).
struct Utf16Reading
{
    qsizetype units = 0;
    qsizetype strays = 0;    // units no text holds
    qsizetype highZeros = 0; // units of ASCII and Latin 1 (high byte 0)
    qsizetype lowZeros = 0;  // units of another block whose low byte is 0
    qsizetype lineBreaks = 0;
    qsizetype topBlock = 0; // units of the most frequent block but the first
    int topHigh = 0;        // its high byte
};

Utf16Reading readUnits(QByteArrayView bytes, bool littleEndian, bool whole)
{
    Utf16Reading r;
    std::array<qsizetype, 256> blocks{};
    const qsizetype pairs = bytes.size() / 2;
    bool highSurrogate = false; // the unit before is a high surrogate
    for (qsizetype k = 0; k < pairs; ++k) {
        const uchar first = uchar(bytes[2 * k]);
        const uchar second = uchar(bytes[2 * k + 1]);
        const uchar high = littleEndian ? second : first;
        const uchar low = littleEndian ? first : second;
        const char16_t u = char16_t(high << 8 | low);
        ++r.units;
        r.lineBreaks += u == u'\n' || u == u'\r';
        if (high == 0) {
            ++r.highZeros;
        } else {
            r.lowZeros += low == 0;
            ++blocks[high];
        }
        if (std::exchange(highSurrogate, false)) {
            if (QChar::isLowSurrogate(u))
                continue;
            ++r.strays;
        }
        if (QChar::isHighSurrogate(u))
            highSurrogate = true;
        else if (QChar::isLowSurrogate(u) || u == 0 || u == 0xFFFE || u == 0xFFFF || (u >= 0x7F && u <= 0x9F) ||
                 (u < 0x20 && u != 9 && u != 10 && u != 11 && u != 12 && u != 13 && u != 26))
            ++r.strays;
    }
    // A high surrogate whose partner lies past the bytes seen is no stray.
    if (highSurrogate && whole)
        ++r.strays;
    for (int h = 1; h < 256; ++h) {
        if (blocks[h] > r.topBlock) {
            r.topBlock = blocks[h];
            r.topHigh = h;
        }
    }
    return r;
}

// The blocks of the alphabetic scripts: U+0100 to U+1FFF, kana and Hangul's compatibility letters.
bool alphabeticBlock(int high)
{
    return (high >= 0x01 && high <= 0x1F) || high == 0x30 || high == 0x31;
}

// Whether the units read as text in their order, and how strongly (0 for not).
qsizetype textScore(const Utf16Reading& r)
{
    if (r.units == 0 || r.strays * 64 > r.units)
        return 0;
    const bool oneScript = (r.highZeros + (alphabeticBlock(r.topHigh) ? r.topBlock : 0)) * 10 >= r.units * 9;
    const bool zeroHighBytes = r.highZeros * 16 >= r.units && r.lowZeros * 8 <= r.highZeros &&
                               (r.lineBreaks > 0 || r.highZeros * 2 >= r.units);
    if (!oneScript && !zeroHighBytes)
        return 0;
    return r.highZeros + r.topBlock + 1;
}

} // namespace

std::optional<Encoding> utf16ByContent(QByteArrayView bytes, bool whole)
{
    if (bytes.size() < 2 || (whole && bytes.size() % 2 != 0))
        return std::nullopt;
    if (!bytes.contains('\0')) {
        Decoder utf8(Encoding::UTF8);
        utf8.feed(bytes);
        if (whole)
            utf8.finish();
        if (!utf8.hadInvalidBytes())
            return std::nullopt;
    }
    const qsizetype little = textScore(readUnits(bytes, true, whole));
    const qsizetype big = textScore(readUnits(bytes, false, whole));
    if (little == 0 && big == 0)
        return std::nullopt;
    return little > big ? Encoding::UTF16LE : Encoding::UTF16BE;
}

bool looksBinary(const QByteArray& data)
{
    // Controls that turn up in real text files: tab, LF, VT, FF, CR, and Ctrl-Z
    // at the end of old DOS files.
    const auto isControl = [](char16_t c) {
        return (c < 0x20 && c != 9 && c != 10 && c != 11 && c != 12 && c != 13 && c != 26) || c == 0x7F;
    };
    const qsizetype pairs = data.size() / 2;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < data.size(); ++i)
        (i % 2 ? oddZeros : evenZeros) += data[i] == 0;
    const bool bom = data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE");
    if (!bom && evenZeros + oddZeros == 0) {
        const qsizetype controls = std::count_if(data.begin(), data.end(), [&](char b) { return isControl(uchar(b)); });
        return controls * 10 > data.size();
    }
    if (!bom && std::max(evenZeros, oddZeros) * 10 < pairs * 4)
        return true;
    const QString text = decode(data, Encoding::UTF16);
    if (text.contains(QChar(0)))
        return true;
    const qsizetype controls = std::count_if(text.begin(), text.end(), [&](QChar c) { return isControl(c.unicode()); });
    return controls * 10 > text.size();
}

} // namespace kit
