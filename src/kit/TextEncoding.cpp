/*
 * Converts bytes to text and back in seven encodings, whole or piece by piece, and splits text
 * into lines. Both converters carry what a block boundary cuts in two (bytes, a partial code
 * point, a high surrogate) in their members, so one object serves one text, with its blocks fed in
 * order and finish() called last. Input that cannot be converted never stops the work: a
 * substitute is written and a flag set that stays set. The one-shot functions at the end run the
 * same two classes over a single block.
 */
#include "kit/TextEncoding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kit {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// A UTF16 decoder returns no text until this many bytes have come in or finish() is called.
constexpr qsizetype kSniffSize = 4096; // bytes that decide the byte order of BOM-less UTF-16

// Bytes 0x80-0xFF of Apple's Roman character set, from Apple's published mapping.
// clang-format off
constexpr char16_t kMacRoman[128] = {
    /* 0x80 */ 0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    /* 0x88 */ 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    /* 0x90 */ 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    /* 0x98 */ 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    /* 0xA0 */ 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    /* 0xA8 */ 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    /* 0xB0 */ 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    /* 0xB8 */ 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    /* 0xC0 */ 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    /* 0xC8 */ 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    /* 0xD0 */ 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    /* 0xD8 */ 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    /* 0xE0 */ 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    /* 0xE8 */ 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    /* 0xF0 */ 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    /* 0xF8 */ 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};
// clang-format on

// Bytes 0x80-0x9F of code page 1252; 0xA0-0xFF equal their code points. The five
// undefined bytes keep the C1 control of the same number.
// clang-format off
constexpr char16_t kWindows1252[32] = {
    /* 0x80 */ 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    /* 0x88 */ 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    /* 0x90 */ 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    /* 0x98 */ 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

bool isUtf16(Encoding e)
{
    return e == Encoding::UTF16 || e == Encoding::UTF16BE || e == Encoding::UTF16LE;
}

// Byte order of BOM-less UTF-16: little-endian when the text reads so (utf16ByContent).
bool looksLittleEndian(QByteArrayView bytes)
{
    // The window may end inside a character, hence false for whole. When the content fits neither
    // order the result is empty, which compares unequal to UTF16LE, so undecided text is read as
    // big-endian.
    return utf16ByContent(bytes, false) == Encoding::UTF16LE;
}

// The Mac Roman byte for a character beyond ASCII, or -1 when the set lacks it. singleByte() deals
// with ASCII first, as the table holds only the upper half.
int macRomanByte(char32_t c)
{
    // Built from kMacRoman on the first call and kept, sorted by code point so that it can be
    // searched by halves.
    static const auto reverse = [] {
        std::array<std::pair<char16_t, uchar>, 128> table{};
        for (int i = 0; i < 128; ++i)
            table[i] = {kMacRoman[i], uchar(0x80 + i)};
        std::sort(table.begin(), table.end());
        return table;
    }();
    // Byte 0 in the key sorts before each real entry of the same code point, whose bytes start at
    // 0x80, so the search lands on the entry itself. The key is cut to 16 bits: U+100C4 looks up
    // 0x00C4, and the comparison with the full c below turns it away.
    const auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char16_t, uchar>(char16_t(c), 0));
    return c <= 0xFFFF && it != reverse.end() && it->first == c ? it->second : -1;
}

// The byte for c in an 8-bit encoding, or -1 when it has none.
int singleByte(Encoding e, char32_t c)
{
    if (c < 0x80)
        return int(c);
    switch (e) {
    case Encoding::ISOLatin1:
        return c <= 0xFF ? int(c) : -1;
    case Encoding::WindowsLatin1:
        if (c >= 0xA0 && c <= 0xFF)
            return int(c);
        // U+20AC is found at index 0 and gives 0x80. Of U+0080 to U+009F only the five controls in
        // the table match: U+0081 gives 0x81, while U+0080 gives -1.
        for (int i = 0; i < 32; ++i) {
            if (kWindows1252[i] == c)
                return 0x80 + i;
        }
        return -1;
    default:
        return macRomanByte(c);
    }
}

void appendCodePoint(char32_t c, QString& out)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

} // namespace

Decoder::Decoder(Encoding encoding) : m_encoding(encoding) {}

QString Decoder::feed(QByteArrayView bytes)
{
    return run(bytes, false);
}

// An empty last block makes run() release what it still holds back. The decoder is not reset by
// this: a mark at the start of a further text would no longer be dropped.
QString Decoder::finish()
{
    return run({}, true);
}

QString Decoder::run(QByteArrayView bytes, bool last)
{
    QString out;
    if (m_encoding == Encoding::UTF8) {
        if (!m_started) {
            m_pending.append(bytes);
            // The mark is three bytes long and may be split over blocks, so nothing is decoded
            // until three bytes are there or the text has ended.
            if (m_pending.size() < 3 && !last)
                return out;
            m_started = true;
            const QByteArray head = std::exchange(m_pending, {});
            decodeUtf8(head.startsWith("\xEF\xBB\xBF") ? QByteArrayView(head).sliced(3) : QByteArrayView(head), out);
        } else {
            decodeUtf8(bytes, out);
        }
        // Checked after decoding, since the last bytes may complete the character. A sequence cut
        // off by the end gives one U+FFFD, however many of its bytes were read.
        if (last && m_needed > 0) {
            out += QChar(kReplacement);
            m_invalid = true;
            m_needed = 0;
        }
    } else if (isUtf16(m_encoding)) {
        if (!m_started) {
            // Auto-detected byte order looks at a window of the start of the text.
            m_pending.append(bytes);
            if (m_pending.size() < (m_encoding == Encoding::UTF16 ? kSniffSize : 2) && !last)
                return out;
            m_started = true;
            // m_pending must be empty before decodeUtf16() runs, which takes a byte found there
            // for the first half of a split unit.
            const QByteArray head = std::exchange(m_pending, {});
            const bool bomBE = head.startsWith("\xFE\xFF");
            const bool bomLE = head.startsWith("\xFF\xFE");
            qsizetype skip = 0;
            if (m_encoding == Encoding::UTF16) {
                // A mark settles the order before the content is looked at. The window is cut to
                // kSniffSize because head holds the whole block that filled it; this way the block
                // size does not sway the choice.
                m_littleEndian =
                    bomLE || (!bomBE && looksLittleEndian(QByteArrayView(head).first(qMin(head.size(), kSniffSize))));
                skip = bomBE || bomLE ? 2 : 0;
            } else {
                m_littleEndian = m_encoding == Encoding::UTF16LE;
                // A mark of the opposite order is not skipped: FF FE at the start of UTF16BE text
                // is decoded as the unit U+FFFE.
                skip = (m_littleEndian ? bomLE : bomBE) ? 2 : 0;
            }
            decodeUtf16(QByteArrayView(head).sliced(skip), out);
        } else {
            decodeUtf16(bytes, out);
        }
        // A high surrogate and an odd byte can both be left over, as in D8 3D 00 read as
        // big-endian; each gives its own U+FFFD, in the order they were read.
        if (last && m_highSurrogate) {
            out += QChar(kReplacement);
            m_invalid = true;
            m_highSurrogate = 0;
        }
        if (last && !m_pending.isEmpty()) {
            out += QChar(kReplacement);
            m_invalid = true;
            m_pending.clear();
        }
    } else {
        decodeSingleByte(bytes, out);
    }
    return out;
}

// A state machine over single bytes: m_needed, m_codePoint and the range m_low to m_high outlive
// the call, so a character may be spread over several blocks.
void Decoder::decodeUtf8(QByteArrayView bytes, QString& out)
{
    out.reserve(out.size() + bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        // Only between characters: an ASCII byte inside an unfinished sequence has to reach the
        // range check below, which reports the break.
        if (m_needed == 0 && b < 0x80) {
            // A run of ASCII, most of any roster, widened in one go.
            qsizetype end = i + 1;
            while (end < bytes.size() && uchar(bytes[end]) < 0x80)
                ++end;
            const qsizetype at = out.size();
            out.resize(at + (end - i));
            char16_t* to = reinterpret_cast<char16_t*>(out.data()) + at;
            for (qsizetype k = i; k < end; ++k)
                *to++ = char16_t(uchar(bytes[k]));
            i = end;
            continue;
        }
        if (m_needed > 0) {
            if (b < m_low || b > m_high) {
                // The sequence broke off: replace what was read and look at b afresh.
                out += QChar(kReplacement);
                // i stays where it is, and with m_needed at 0 the next pass reads b as a first
                // byte. E2 82 41 gives one U+FFFD and then "A".
                m_invalid = true;
                m_needed = 0;
                continue;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. The
            // narrowed ranges set for E0, ED, F0 and F4 hold for the second byte only, so the full
            // range is restored here.
            m_codePoint = (m_codePoint << 6) | (b & 0x3F);
            m_low = 0x80;
            m_high = 0xBF;
            if (--m_needed == 0)
                appendCodePoint(m_codePoint, out);
            ++i;
            continue;
        }
        ++i;
        if (b < 0x80) {
            out += QChar(char16_t(b));
            continue;
        }
        m_low = 0x80;
        m_high = 0xBF;
        // C0 and C1 are left out, as they could only begin overlong forms of ASCII. They end in
        // the last branch with F5 to FF and continuation bytes that follow no first byte, one
        // U+FFFD for each.
        if (b >= 0xC2 && b <= 0xDF) {
            m_needed = 1;
            m_codePoint = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_needed = 2;
            m_codePoint = b & 0x0F;
            if (b == 0xE0)
                m_low = 0xA0; // no overlong forms
            else if (b == 0xED)
                m_high = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_needed = 3;
            m_codePoint = b & 0x07;
            if (b == 0xF0)
                m_low = 0x90;
            else if (b == 0xF4)
                m_high = 0x8F; // nothing beyond U+10FFFF
        } else {
            out += QChar(kReplacement);
            m_invalid = true;
        }
    }
}

void Decoder::decodeUtf16(QByteArrayView bytes, QString& out)
{
    out.reserve(out.size() + bytes.size() / 2 + 1);
    const auto unit = [this](uchar first, uchar second) {
        return m_littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    };
    qsizetype i = 0;
    // Joins the byte left over from the block before with the first of this one: big-endian 00 41
    // 00, then 42, gives "A" and "B". The empty block from finish() leaves the byte in place, for
    // run() to report.
    if (!m_pending.isEmpty() && !bytes.isEmpty()) {
        emitUnit(unit(uchar(m_pending[0]), uchar(bytes[0])), out);
        m_pending.clear();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        emitUnit(unit(uchar(bytes[i]), uchar(bytes[i + 1])), out);
    if (i < bytes.size())
        m_pending.append(bytes[i]);
}

// Holds a high surrogate back until the next unit shows whether it is paired. D83D DE00 comes out
// as a pair; D83D 0041 gives U+FFFD and "A", as the second unit is still handled on its own. 0 can
// stand for "none waiting" because it is no surrogate.
void Decoder::emitUnit(char16_t unit, QString& out)
{
    if (m_highSurrogate) {
        const char16_t high = std::exchange(m_highSurrogate, 0);
        if (QChar::isLowSurrogate(unit)) {
            out += QChar(high);
            out += QChar(unit);
            return;
        }
        out += QChar(kReplacement);
        m_invalid = true;
    }
    if (QChar::isHighSurrogate(unit)) {
        m_highSurrogate = unit;
    } else if (QChar::isLowSurrogate(unit)) {
        out += QChar(kReplacement);
        m_invalid = true;
    } else {
        out += QChar(unit);
    }
}

// One byte is one unit, so the text is sized once and filled in place. Each byte has a character
// in these sets, so m_invalid is never touched.
void Decoder::decodeSingleByte(QByteArrayView bytes, QString& out) const
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    QChar* dst = out.data() + start;
    for (const char ch : bytes) {
        const uchar b = uchar(ch);
        if (b < 0x80 || m_encoding == Encoding::ISOLatin1)
            *dst++ = QChar(char16_t(b));
        else if (m_encoding == Encoding::WindowsLatin1)
            *dst++ = QChar(b < 0xA0 ? kWindows1252[b - 0x80] : char16_t(b));
        else
            *dst++ = QChar(kMacRoman[b - 0x80]);
    }
}

Encoder::Encoder(Encoding encoding) : m_encoding(encoding) {}

QByteArray Encoder::feed(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * (isUtf16(m_encoding) ? 2 : 1) + 2);
    // The mark goes out with the first call even when its text is empty, and before any character.
    if (!m_started) {
        m_started = true;
        if (m_encoding == Encoding::UTF16)
            out.append("\xFE\xFF", 2);
    }
    // Text without surrogates (nearly all text) gives the same bytes through Qt's own conversion, which is many
    // times faster than one character at a time.
    if (m_encoding == Encoding::UTF8 && !m_highSurrogate &&
        std::none_of(text.begin(), text.end(), [](QChar ch) { return ch.isSurrogate(); }))
        return text.toUtf8();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (m_highSurrogate) {
            const char16_t high = std::exchange(m_highSurrogate, 0);
            if (QChar::isLowSurrogate(u)) {
                put(QChar::surrogateToUcs4(high, u), out);
                continue;
            }
            // The waiting surrogate found no partner: put() writes '?' for it, and u is then
            // treated afresh, as it may begin a pair itself.
            put(high, out);
        }
        if (QChar::isHighSurrogate(u))
            m_highSurrogate = u;
        else
            put(u, out);
    }
    return out;
}

QByteArray Encoder::finish()
{
    // If feed() was never called, an empty call supplies the mark that UTF16 output begins with.
    QByteArray out = m_started ? QByteArray() : feed({});
    if (m_highSurrogate)
        put(std::exchange(m_highSurrogate, 0), out);
    return out;
}

void Encoder::put(char32_t c, QByteArray& out)
{
    // feed() joins pairs before calling, so a surrogate that arrives here is unpaired.
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (surrogate)
        m_unmappable = true;
    if (m_encoding == Encoding::UTF8) {
        if (surrogate) {
            out += '?';
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // The bits are dealt out from the top, six to each byte after the first: U+20AC
            // becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    } else if (isUtf16(m_encoding)) {
        // UTF16 counts as big-endian here, in agreement with the mark FE FF that feed() writes.
        const bool le = m_encoding == Encoding::UTF16LE;
        const auto unit = [&](char16_t u) {
            out += char(le ? u & 0xFF : u >> 8);
            out += char(le ? u >> 8 : u & 0xFF);
        };
        if (surrogate) {
            unit(u'?');
        } else if (c > 0xFFFF) {
            unit(QChar::highSurrogate(c));
            unit(QChar::lowSurrogate(c));
        } else {
            unit(char16_t(c));
        }
    } else {
        const int b = surrogate ? -1 : singleByte(m_encoding, c);
        if (b < 0)
            m_unmappable = true;
        out += char(b < 0 ? '?' : b);
    }
}

QString decode(const QByteArray& bytes, Encoding enc, bool* ok)
{
    Decoder decoder(enc);
    QString text = decoder.feed(bytes);
    text += decoder.finish();
    // Read only after finish(), which is where a character cut off at the end is noticed.
    if (ok)
        *ok = !decoder.hadInvalidBytes();
    return text;
}

QByteArray encode(const QString& text, Encoding enc, bool* ok)
{
    Encoder encoder(enc);
    QByteArray bytes = encoder.feed(text);
    bytes += encoder.finish();
    if (ok)
        *ok = !encoder.hadUnmappable();
    return bytes;
}

namespace {

constexpr std::pair<const char*, Encoding> kNames[] = {
    {"UTF-8", Encoding::UTF8},
    {"UTF-16", Encoding::UTF16},
    {"UTF-16BE", Encoding::UTF16BE},
    {"UTF-16LE", Encoding::UTF16LE},
    {"MacRoman", Encoding::MacRoman},
    {"WindowsLatin1", Encoding::WindowsLatin1},
    {"ISOLatin1", Encoding::ISOLatin1},
};

} // namespace

QString encodingName(Encoding enc)
{
    for (const auto& [name, value] : kNames) {
        if (value == enc)
            return QString::fromLatin1(name);
    }
    // A value without an entry in the table gives the null string.
    return QString();
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // Steps over the LF of a CRLF, so that the pair ends one line and not two. In "a\r\n\r\nb"
        // the lines start at 0, 3 and 5.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line ending is a line too. For "a\n" start is 2, the size of the text,
    // and nothing is added.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace kit
