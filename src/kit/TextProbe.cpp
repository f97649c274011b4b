// Telling text from other bytes, and the byte order of UTF-16 without a mark, from the bytes themselves.
#include "kit/TextEncoding.h"

#include <QChar>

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
    // The characters by writing system: those of no one script (digits, punctuation, blanks, marks), Latin, and
    // the most frequent other script, the scripts of Chinese, Japanese and Korean counted as one.
    qsizetype characters = 0;
    qsizetype sharedScript = 0;
    qsizetype latin = 0;
    qsizetype topScript = 0;
    qsizetype topOwnScript = 0; // characters of the most frequent script, each script counted alone
    qsizetype unassigned = 0;   // characters no version of Unicode assigns, or of private use
};

// The script a character is counted under: the scripts that write Chinese, Japanese and Korean together are one,
// as one text mixes them.
QChar::Script scriptGroup(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return script;
    }
}

// Counts one character of text under its writing system.
void countCharacter(Utf16Reading& r, std::array<qsizetype, QChar::ScriptCount>& scripts,
                    std::array<qsizetype, QChar::ScriptCount>& ownScripts, char32_t c)
{
    ++r.characters;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse) {
        ++r.unassigned;
        return;
    }
    const QChar::Script script = QChar::script(c);
    const QChar::Script group = scriptGroup(script);
    if (group == QChar::Script_Common || group == QChar::Script_Inherited) {
        ++r.sharedScript;
    } else if (group == QChar::Script_Latin) {
        ++r.latin;
    } else {
        ++scripts[size_t(group)];
        ++ownScripts[size_t(script)];
    }
}

Utf16Reading readUnits(QByteArrayView bytes, bool littleEndian, bool whole)
{
    Utf16Reading r;
    std::array<qsizetype, 256> blocks{};
    std::array<qsizetype, QChar::ScriptCount> scripts{};
    std::array<qsizetype, QChar::ScriptCount> ownScripts{};
    const qsizetype pairs = bytes.size() / 2;
    char16_t highSurrogate = 0; // the unit before, when it is a high surrogate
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
        if (const char16_t before = std::exchange(highSurrogate, 0)) {
            if (QChar::isLowSurrogate(u)) {
                countCharacter(r, scripts, ownScripts, QChar::surrogateToUcs4(before, u));
                continue;
            }
            ++r.strays;
        }
        if (QChar::isHighSurrogate(u))
            highSurrogate = u;
        else if (QChar::isLowSurrogate(u) || u == 0 || u == 0xFFFE || u == 0xFFFF || (u >= 0x7F && u <= 0x9F) ||
                 (u < 0x20 && u != 9 && u != 10 && u != 11 && u != 12 && u != 13 && u != 26))
            ++r.strays;
        else
            countCharacter(r, scripts, ownScripts, u);
    }
    r.topScript = *std::max_element(scripts.begin(), scripts.end());
    r.topOwnScript = *std::max_element(ownScripts.begin(), ownScripts.end());
    // A high surrogate whose partner lies past the bytes seen is no stray.
    if (highSurrogate != 0 && whole)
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

// The sign of a text in any script, Chinese, Japanese and Korean among them, whose characters spread over many
// blocks: it has three characters at least, as good as no strays (as textScore), its characters are assigned
// (hardly one in 32 is not, or of private use), and nine in ten are of one script beside Latin and the characters
// every script shares (digits, punctuation, blanks). Its ASCII characters (separators, digits, line breaks) give it
// zero bytes where UTF-16 puts them: the high bytes of two units and of a sixteenth of its units at least (one NUL
// may be a stray in 8-bit text), and a low byte is zero in
// at most half as many, one unit, or one in 64 (a character such as U+C900). Those zero bytes tell it from 8-bit
// text, whose pairs of letters read as such characters too. How strongly (0 for not); of two orders that both read
// so, the one whose characters keep to one script alone (Hangul, not Hangul among ideographs) is the text's.
qsizetype writingSystemScore(const Utf16Reading& r)
{
    if (r.characters < 3 || r.strays * 64 > r.units || r.unassigned * 32 > r.characters)
        return 0;
    const qsizetype coherent = r.sharedScript + r.latin + r.topScript;
    if (coherent * 10 < r.characters * 9)
        return 0;
    if (r.highZeros < 2 || r.highZeros * 16 < r.units ||
        !(r.lowZeros * 2 <= r.highZeros || r.lowZeros <= 1 || r.lowZeros * 64 <= r.units))
        return 0;
    return 2 * coherent + r.topOwnScript + 1;
}

// Whether the units read as text in their order, and how strongly (0 for not).
qsizetype textScore(const Utf16Reading& r)
{
    if (r.units == 0 || r.strays * 64 > r.units)
        return 0;
    const bool oneScript = (r.highZeros + (alphabeticBlock(r.topHigh) ? r.topBlock : 0)) * 10 >= r.units * 9;
    // One zero byte may be a stray in 8-bit text, even one after a carriage return.
    const bool zeroHighBytes = r.highZeros >= 2 && r.highZeros * 16 >= r.units && r.lowZeros * 8 <= r.highZeros &&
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
    // Valid UTF-8 is UTF-8: without a zero byte, or with one where it holds a character beyond ASCII, which the
    // bytes of UTF-16 text hardly ever spell. Zero bytes among ASCII alone are how UTF-16 writes Latin letters.
    {
        Decoder utf8(Encoding::UTF8);
        const QString text = utf8.feed(bytes) + (whole ? utf8.finish() : QString());
        if (!utf8.hadInvalidBytes() && (!bytes.contains('\0') || std::any_of(text.begin(), text.end(), [](QChar c) {
                return c.unicode() >= 0x80;
            })))
            return std::nullopt;
    }
    const Utf16Reading littleReading = readUnits(bytes, true, whole);
    const Utf16Reading bigReading = readUnits(bytes, false, whole);
    qsizetype little = textScore(littleReading);
    qsizetype big = textScore(bigReading);
    // The scripts of many blocks are judged by their writing system only where neither order shows the signs of
    // the others, so that a text those signs read keeps its reading.
    if (little == 0 && big == 0) {
        little = writingSystemScore(littleReading);
        big = writingSystemScore(bigReading);
    }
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
