/*
 * Converts file names between their bytes and QString without losing bytes that are not UTF-8, and
 * compares, cuts and shows names on top of that. sequenceAt() decides for decodeFileName() and
 * isTextName() alike what counts as text; a byte it refuses becomes one lone low surrogate, which
 * encodeFileName() turns back into the byte. Such a unit is raw only when no high surrogate pairs
 * with it, so the scans over decoded names test for pairs first. Nothing is kept between calls.
 */
#include "kit/FileName.h"

namespace kit {

namespace {

constexpr char16_t kRawBase = 0xDC00; // a raw byte b >= 0x80 reads as kRawBase + b

// Looks at the unit alone, so callers must rule out a pair first: U+1F480 is D83D DC80 in UTF-16,
// and its second half falls in this range although it is text.
bool isRaw(char16_t u)
{
    return u >= 0xDC80 && u <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at p (at most left bytes), and its code point in *code; 0 when there is
// none.
int sequenceAt(const unsigned char* p, qsizetype left, char32_t* code)
{
    // Reads p[0] without a check, so left must be at least 1; both loops call this only while i <
    // n.
    const unsigned char b = p[0];
    if (b < 0x80) {
        *code = b;
        return 1;
    }
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms fall below least: E0 80 80 gives 0, under 0x800. Encoded surrogates have to
    // fail as well: ED B3 A9 would give U+DCE9, the unit that stands for the raw byte E9, and
    // encoding would then write one byte where there were three.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

} // namespace

QString decodeFileName(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int length = sequenceAt(p + i, n - i, &code);
        if (length == 0) {
            // Only one byte is given up, and the next is tried as a fresh start, so text after a
            // broken sequence survives: E2 82 41 reads as U+DCE2, U+DC82 and "A".
            text.append(QChar(char16_t(kRawBase + p[i])));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

QByteArray encodeFileName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    const qsizetype n = name.size();
    auto put = [&bytes](char32_t c) {
        if (c < 0x80) {
            bytes.append(char(c));
        } else if (c < 0x800) {
            bytes.append(char(0xC0 | (c >> 6)));
            bytes.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            bytes.append(char(0xE0 | (c >> 12)));
            bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.append(char(0x80 | (c & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (c >> 18)));
            bytes.append(char(0x80 | ((c >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.append(char(0x80 | (c & 0x3F)));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            put(QChar::surrogateToUcs4(u, name.at(i + 1).unicode()));
            ++i;
        } else if (isRaw(u)) {
            bytes.append(char(u - kRawBase));
        } else if (QChar::isSurrogate(u)) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return bytes;
}

int rawByteAt(const QString& name, qsizetype i)
{
    const char16_t u = name.at(i).unicode();
    if (!isRaw(u) || (i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode())))
        return -1;
    return int(u - kRawBase);
}

bool isTextName(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int length = sequenceAt(p + i, n - i, &code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool holdsRawBytes(const QString& name)
{
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            ++i;
        else if (isRaw(u))
            return true;
    }
    return false;
}

QString fileNameKey(const QString& name)
{
    // A name with raw bytes is filed under its exact text behind a mark no folded text begins with (a lone
    // surrogate that decoding never gives), so it meets only itself.
    if (holdsRawBytes(name))
        return QChar(kRawBase) + name;
    // Folding makes "README" and "readme" share a key. The key is for comparing only, as the
    // name's own spelling cannot be got back from it.
    return name.toCaseFolded();
}

bool sameName(const QString& a, const QString& b)
{
    return a == b || fileNameKey(a) == fileNameKey(b);
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    // Decoding loses nothing, so comparing the decoded texts cannot make two different raw names
    // equal.
    return a == b || sameName(decodeFileName(a), decodeFileName(b));
}

QString cutFileName(const QString& name, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n =
            name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate() ? 2 : 1;
        // Each character is measured by encoding it: a raw unit counts 1 byte, a surrogate pair 4.
        // With maxBytes 2, "aéb" is cut to "a", since "é" needs 2 bytes and would bring the total
        // to 3.
        const qsizetype more = encodeFileName(name.mid(i, n)).size();
        if (bytes + more > maxBytes)
            return name.left(i);
        bytes += more;
        i += n;
    }
    return name;
}

QString shownFileName(const QString& name)
{
    if (!holdsRawBytes(name))
        return name;
    QString shown;
    shown.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A raw byte is at least 0x80, so it gives two hex digits without padding: U+DCE9 shows as
        // "\xE9". The result is for reading only, because a name may hold those four characters as
        // real text.
        if (const int byte = rawByteAt(name, i); byte >= 0)
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper();
        else
            shown += name.at(i);
    }
    return shown;
}

QString shownFileName(const QByteArray& bytes)
{
    return shownFileName(decodeFileName(bytes));
}

} // namespace kit
