#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <QStringView>

#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

// A listing in a log: one entry for each pair of table rows added, each entry the same pieces in order, fixed texts
// and the values two rows hold in columns. The columns are taken as they are when a piece names them (a list shares
// its elements, so a later change to the table leaves the listing as it was), and an entry's text is only built when
// the log is read. A listing of hundreds of thousands of entries so costs a few numbers an entry instead of its text.
class LogListing
{
public:
    enum class Row : quint8 { First, Second };

    LogListing& text(const QString& fixed);
    LogListing& value(const QStringList& column, Row row);
    // One entry, for the rows first and second; a row outside a column has the empty value there.
    void add(int first, int second);
    // Makes room for that many entries in all, so that a listing of known length grows once.
    void reserve(qsizetype entries);

    qsizetype count() const { return qsizetype(m_rows.size()); }
    // Characters of all entries.
    qsizetype size() const { return m_starts.back(); }
    // Where entry k starts, from the listing's start; k == count() gives size().
    qsizetype start(qsizetype k) const { return m_starts[std::size_t(k)]; }
    // The entry in which the character at offset lies.
    qsizetype entryAt(qsizetype offset) const;
    // Writes entry k's units to out, which has room for them, and returns where they end.
    char16_t* write(qsizetype k, char16_t* out) const;
    // LogText::forEachLineEnd over the entries, the listing starting at offset base: the fixed texts' line ends are
    // known, and only the values of a column that holds a line break are looked at.
    template <typename LineEnd> bool forEachLineEnd(qsizetype base, qsizetype from, LineEnd& lineEnd) const;

private:
    struct Piece
    {
        QString fixed;
        QStringList column;
        bool isValue = false;
        Row row = Row::First;
        // A fixed text's CRs; whether the text, or any value of the column, holds a CR or a LF.
        std::vector<qsizetype> lineEnds;
        bool lineBreaks = false;
    };
    static const QString& valueAt(const Piece& piece, int first, int second);

    std::vector<Piece> m_pieces;
    qsizetype m_fixedSize = 0;
    std::vector<std::pair<int, int>> m_rows;
    std::vector<qsizetype> m_starts{0};
};

// A long text that grows at its end, such as the append log of the duplicate checks. While every character it holds
// is below U+0100 it keeps one byte a character (Latin-1) in one growing block; from the first character above, it
// keeps the whole text as UTF-16. A log of plain names so needs half the memory of a QString, and no character is
// ever lost. Either way a character is one unit, so offsets and sizes are those of the same text in a QString.
// A listing (LogListing) goes in as it is and is read in place, entry by entry; text appended after it starts a new
// block. Copies share the text until one of them changes.
class LogText
{
public:
    LogText() = default;
    explicit LogText(const QString& text) : m_utf16(text), m_wide(true) {}
    static LogText fromLatin1(const QByteArray& latin1);

    LogText& operator=(const QString& text);
    LogText& operator=(QLatin1StringView text);
    // Text given as UTF-8, as a QString takes a C string.
    LogText& operator=(const char* utf8) { return *this = QString::fromUtf8(utf8); }

    LogText& operator+=(QStringView text);
    LogText& operator+=(const QString& text) { return *this += QStringView(text); }
    LogText& operator+=(QLatin1StringView text);
    LogText& operator+=(QChar c) { return *this += QStringView(&c, 1); }
    LogText& operator+=(char16_t c) { return *this += QChar(c); }
    template <qsizetype N> LogText& operator+=(const char16_t (&text)[N]) { return *this += QStringView(text, N - 1); }
    // A concatenation of pieces is written piece by piece into the block, without a QString of the whole.
    template <typename A, typename B> LogText& operator+=(const QStringBuilder<A, B>& pieces);
    // Adds a listing's entries at the end; an empty listing adds nothing.
    LogText& operator+=(LogListing listing);

    // Makes room for characters more at the end, so that a listing of known length grows its block once.
    void reserveMore(qsizetype characters);
    void clear();
    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return m_before + (m_wide ? m_utf16.size() : m_latin1.size()); }

    // True while the whole text is kept as Latin-1 bytes in one block (it holds no listing and no character above
    // U+00FF); latin1() is that block. UTF-16 from the first character above; utf16() is the block then.
    bool isLatin1() const { return !m_wide && m_parts.empty(); }
    QByteArrayView latin1() const { return m_latin1; }
    const QString& utf16() const { return m_utf16; }

    QString toString() const;
    QString mid(qsizetype position, qsizetype n) const;
    QChar at(qsizetype i) const;
    // The offset of the first c at from or later, or -1.
    qsizetype indexOf(QChar c, qsizetype from = 0) const;

    // Hands the text from offset from on to piece(offset, view) in order, a block or a listing's entry at a time,
    // each as a QLatin1StringView or a QStringView; stops early when piece returns false.
    // This and forEachLineEnd are defined in kit/LogTextWalk.h, for the few places that walk a whole log.
    template <typename Piece> void forEachPiece(qsizetype from, Piece piece) const;
    // Calls lineEnd(k) for every CR at offset from or later, in order, and returns true; stops with false at the
    // first LF (a text viewer makes every line end a CR first).
    template <typename LineEnd> bool forEachLineEnd(qsizetype from, LineEnd lineEnd) const;

    bool contains(QStringView text) const { return indexOf(text) >= 0; }
    bool startsWith(QStringView text) const;
    bool endsWith(QStringView text) const;
    bool endsWith(QChar c) const { return !isEmpty() && at(size() - 1) == c; }
    // Occurrences of text, overlapping ones too, as QString::count counts them.
    qsizetype count(QStringView text) const;

    friend bool operator==(const LogText& a, const LogText& b);
    friend bool operator==(const LogText& a, QStringView b);
    friend bool operator==(const LogText& a, const QString& b) { return a == QStringView(b); }
    friend bool operator!=(const LogText& a, const LogText& b) { return !(a == b); }
    friend bool operator!=(const LogText& a, QStringView b) { return !(a == b); }
    friend bool operator!=(const LogText& a, const QString& b) { return !(a == b); }

private:
    // What came before the growing block: earlier blocks of text, and listings.
    struct Part
    {
        QByteArray latin1;
        QString utf16;
        bool wide = false;
        std::shared_ptr<const LogListing> listing;
        qsizetype size() const { return listing ? listing->size() : wide ? utf16.size() : latin1.size(); }
    };

    qsizetype indexOf(QStringView text, qsizetype from = 0) const;
    // Turns the Latin-1 block into UTF-16, once, when a character above U+00FF comes.
    void widen();
    // Lengthens the Latin-1 block by n and returns where the new bytes go.
    char* extend(qsizetype n);
    // Copies text into out as bytes and returns the bits of all its units, to tell whether each fitted in one.
    // Eight units at a time where the processor allows: the bits of all units gathered, each unit cut to its low
    // byte (a unit above U+00FF leaves a wrong byte behind, which the caller never keeps).
    static char16_t narrow(const char16_t* text, qsizetype n, char* out)
    {
        char16_t bits = 0;
        qsizetype i = 0;
#if defined(__SSE2__)
        if (n >= 8) {
            const __m128i low = _mm_set1_epi16(0x00FF);
            __m128i all = _mm_setzero_si128();
            for (; i + 8 <= n; i += 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
                all = _mm_or_si128(all, units);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                                 _mm_packus_epi16(_mm_and_si128(units, low), _mm_setzero_si128()));
            }
            all = _mm_or_si128(all, _mm_srli_si128(all, 8));
            all = _mm_or_si128(all, _mm_srli_si128(all, 4));
            all = _mm_or_si128(all, _mm_srli_si128(all, 2));
            bits = char16_t(_mm_cvtsi128_si32(all));
        }
#endif
        for (; i < n; ++i) {
            bits |= text[i];
            out[i] = char(text[i]);
        }
        return bits;
    }

    static void put(char*& out, char16_t& bits, QStringView text)
    {
        bits |= narrow(text.utf16(), text.size(), out);
        out += text.size();
    }
    static void put(char*& out, char16_t& bits, const QString& text) { put(out, bits, QStringView(text)); }
    static void put(char*& out, char16_t&, QLatin1StringView text)
    {
        if (!text.isEmpty())
            std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    }
    static void put(char*& out, char16_t& bits, QChar c) { put(out, bits, c.unicode()); }
    static void put(char*& out, char16_t& bits, char16_t c)
    {
        bits |= c;
        *out++ = char(c);
    }
    template <qsizetype N> static void put(char*& out, char16_t& bits, const char16_t (&text)[N])
    {
        put(out, bits, QStringView(text, N - 1));
    }
    template <typename A, typename B> static void put(char*& out, char16_t& bits, const QStringBuilder<A, B>& pieces)
    {
        put(out, bits, pieces.a);
        put(out, bits, pieces.b);
    }

    // The parts before the growing block, and how many characters they hold.
    std::vector<Part> m_parts;
    qsizetype m_before = 0;
    // The growing block at the end.
    QByteArray m_latin1;
    QString m_utf16;
    bool m_wide = false;
};

template <typename A, typename B> LogText& LogText::operator+=(const QStringBuilder<A, B>& pieces)
{
    if (!m_wide) {
        const qsizetype n = QConcatenable<QStringBuilder<A, B>>::size(pieces);
        const qsizetype before = m_latin1.size();
        char* out = extend(n);
        char16_t bits = 0;
        put(out, bits, pieces);
        if (!(bits & 0xFF00))
            return *this;
        m_latin1.truncate(before);
        widen();
    }
    m_utf16 += pieces;
    return *this;
}

// A test's failure message shows the text as a QString's would.
char* toString(const LogText& text);

} // namespace kit
