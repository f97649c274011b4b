#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Text encodings of the files the program reads and writes: the Unicode forms and
// the three 8-bit sets that school files come in (Mac Roman from older Macs,
// Windows Latin 1 from Windows, ISO Latin 1). The 8-bit sets use tables of our
// own, so they do not depend on what the Qt build or the C library provides.
namespace kit {

enum class Encoding { UTF8, UTF16, UTF16BE, UTF16LE, MacRoman, WindowsLatin1, ISOLatin1 };

// Converts bytes to text, possibly in pieces (a file read in blocks): feed() each
// block in order and finish() at the end. Decoding never fails: a byte sequence
// the encoding does not allow becomes U+FFFD and sets hadInvalidBytes().
//   UTF8     a leading byte-order mark is skipped. Overlong forms, surrogates and
//            values beyond U+10FFFF are invalid; each maximal invalid piece gives
//            one U+FFFD.
//   UTF16    a leading byte-order mark chooses the byte order and is dropped.
//            Without one the text is big-endian, unless the first 4 KiB read
//            as little-endian text (utf16ByContent).
//   UTF16BE, UTF16LE  the byte order is given; a matching mark is dropped.
//            An unpaired surrogate, or a last odd byte, gives U+FFFD.
//   MacRoman       Apple's Roman set (0xDB is the euro sign, 0xF0 U+F8FF).
//   WindowsLatin1  code page 1252; the five bytes it leaves undefined (0x81, 0x8D,
//                  0x8F, 0x90, 0x9D) become the C1 controls of the same number,
//                  so that decoding and encoding again gives the same bytes.
//   ISOLatin1      each byte is the code point of the same number.
class Decoder
{
public:
    explicit Decoder(Encoding encoding);
    QString feed(QByteArrayView bytes);
    QString finish();
    bool hadInvalidBytes() const { return m_invalid; }

private:
    QString run(QByteArrayView bytes, bool last);
    void decodeUtf8(QByteArrayView bytes, QString& out);
    void decodeSingleByte(QByteArrayView bytes, QString& out) const;
    void decodeUtf16(QByteArrayView bytes, QString& out);
    void emitUnit(char16_t unit, QString& out);

    Encoding m_encoding;
    bool m_invalid = false;
    bool m_started = false; // past the place where a byte-order mark may be
    bool m_littleEndian = false;
    QByteArray m_pending; // bytes held back: a partial character or the sniffing window
    char32_t m_codePoint = 0;
    int m_needed = 0;   // UTF-8 continuation bytes still expected
    uchar m_low = 0x80; // allowed range of the next UTF-8 continuation byte
    uchar m_high = 0xBF;
    char16_t m_highSurrogate = 0; // UTF-16 high surrogate waiting for its partner
};

// Converts text to bytes, possibly in pieces. A character the encoding cannot hold
// becomes '?' (one per character, even outside the BMP) and sets
// hadUnmappable(). An unpaired surrogate counts as such a character in every
// encoding. UTF16 writes big-endian with a byte-order mark in front of the first
// piece; UTF16BE and UTF16LE write no mark; UTF8 writes no mark.
class Encoder
{
public:
    explicit Encoder(Encoding encoding);
    QByteArray feed(QStringView text);
    QByteArray finish();
    bool hadUnmappable() const { return m_unmappable; }

private:
    void put(char32_t c, QByteArray& out);

    Encoding m_encoding;
    bool m_unmappable = false;
    bool m_started = false;
    char16_t m_highSurrogate = 0;
};

// One-shot forms of Decoder and Encoder; *ok (when given) is false when invalid
// bytes were met or a character had to be replaced.
QString decode(const QByteArray& bytes, Encoding enc, bool* ok = nullptr);
QByteArray encode(const QString& text, Encoding enc, bool* ok = nullptr);

// "UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "MacRoman", "WindowsLatin1",
// "ISOLatin1".
QString encodingName(Encoding enc);

// The byte order of UTF-16 text without a byte-order mark, told by its content, or nothing when the bytes do not
// read as UTF-16 text in either order. Bytes that are valid UTF-8 are UTF-8: without a NUL, or holding a character
// beyond ASCII (only NULs among ASCII bytes may be UTF-16 of Latin letters). In the order taken every unit is a
// character of text (no unpaired surrogate, no U+0000, no noncharacter U+FFFE or U+FFFF, no control but TAB, LF, VT,
// FF, CR and Ctrl-Z, a few strays aside), and the text shows one of the signs of its script: most of its characters
// (nine in ten) lie in one 256-character block of the alphabetic scripts (Latin, Greek, Cyrillic, Armenian, Hebrew,
// Arabic, the Indic scripts, Thai, Georgian, kana...) or in ASCII; or its high bytes are zero in a sixteenth of its
// units at least, and hardly ever its low bytes, and a line break or half of its characters is among them; or, for
// scripts whose characters spread over many blocks (Chinese, Japanese, Korean), its characters are assigned ones,
// nine in ten of them of one script beside Latin and the characters all scripts share, and the zero bytes of its
// ASCII characters stand where UTF-16 puts them, in a sixteenth of its units at least (a line of such characters
// without one ASCII character in 16 is not told from 8-bit text). Of two orders that both read so, the stronger
// reading wins. whole: the bytes are the whole text (an odd number of bytes is then
// no UTF-16); otherwise they are its start, and a character cut at their end counts for nothing.
std::optional<Encoding> utf16ByContent(QByteArrayView bytes, bool whole);

// True when the data is not text: it holds NUL bytes that UTF-16 does not explain
// (UTF-16 needs a byte-order mark, or zero bytes on one side making up at least
// 40% of the byte pairs), a U+0000 character, or more than one control character
// in ten (controls other than tab, LF, VT, FF, CR and Ctrl-Z). Empty data is text.
bool looksBinary(const QByteArray& data);

// The lines of text, split at LF, CRLF and a bare CR. A final line ending gives no
// extra empty line; "" gives no lines; "a\r\n\r\nb" gives "a", "", "b".
QStringList splitLines(const QString& text);

} // namespace kit
