/*
 * Builds and reads a long log text kept as a row of finished parts plus one growing block at the
 * end. Plain text goes into the growing block as bytes until a unit above U+00FF turns that block
 * into UTF-16. Appending a listing closes the block, stores the listing as a part and starts a
 * fresh block. Reading takes a short way over the single block while there are no parts; otherwise
 * it walks the pieces or builds a QString. A listing keeps row pairs and running start offsets,
 * and an entry's text is put together only when it is read.
 */
#include "kit/LogText.h"

#include "kit/Heap.h"
#include "kit/LogTextWalk.h"

#include <algorithm>
#include <cstring>

namespace kit {

LogListing& LogListing::text(const QString& fixed)
{
    Piece piece{fixed, {}, false, Row::First, {}, false};
    for (qsizetype k = 0; k < fixed.size(); ++k)
        if (fixed.at(k) == u'\r')
            piece.lineEnds.push_back(k);
    // A fixed text with a LF is looked at whole, as a value is.
    piece.lineBreaks = fixed.contains(u'\n');
    m_pieces.push_back(std::move(piece));
    m_fixedSize += fixed.size();
    return *this;
}

LogListing& LogListing::value(const QStringList& column, Row row)
{
    Piece piece{{}, column, true, row, {}, false};
    // Whether any value holds a line break is asked once a column: a text viewer finds the line ends of the entries
    // from the values' sizes alone when none does. Names with a line break are rare, but a table may hold them.
    const auto same = std::find_if(m_pieces.begin(), m_pieces.end(), [&](const Piece& p) {
        // Lists that share their elements have the same data pointer, so equal pointer and size
        // mean the same column and the earlier answer can be reused. The earlier piece holds its
        // own reference, so that storage can't have been freed and taken by another list.
        return p.isValue && p.column.constData() == column.constData() && p.column.size() == column.size();
    });
    if (same != m_pieces.end()) {
        piece.lineBreaks = same->lineBreaks;
    } else {
        bool breaks = false;
        for (const QString& v : column) {
            const auto* units = reinterpret_cast<const char16_t*>(v.utf16());
            for (qsizetype k = 0; k < v.size(); ++k)
                breaks |= (units[k] == u'\r') | (units[k] == u'\n');
        }
        piece.lineBreaks = breaks;
    }
    m_pieces.push_back(std::move(piece));
    return *this;
}

const QString& LogListing::valueAt(const Piece& piece, int first, int second)
{
    // The result is a reference, so the empty value for a row outside the column has to outlive
    // the call.
    static const QString none;
    const int row = piece.row == Row::First ? first : second;
    return row >= 0 && row < piece.column.size() ? piece.column.at(row) : none;
}

void LogListing::reserve(qsizetype entries)
{
    m_rows.reserve(std::size_t(entries));
    // One more than the entries, because m_starts begins with a 0 and gains one end offset for
    // each entry.
    m_starts.reserve(std::size_t(entries) + 1);
}

// The entry's size is fixed here from the pieces known so far, so all text() and value() calls
// must come before the first add(). With fixed texts of 5 characters in all and values of 3 and 4,
// the entry takes 12 and m_starts becomes {0, 12}.
void LogListing::add(int first, int second)
{
    qsizetype n = m_fixedSize;
    for (const Piece& piece : m_pieces)
        if (piece.isValue)
            n += valueAt(piece, first, second).size();
    m_rows.emplace_back(first, second);
    m_starts.push_back(m_starts.back() + n);
}

qsizetype LogListing::entryAt(qsizetype offset) const
{
    // Finds the first end offset beyond offset. With starts {0, 5, 5, 9}, offset 4 gives entry 0,
    // and offset 5 gives entry 2, passing over the empty entry 1. An offset equal to size() gives
    // count().
    return qsizetype(std::upper_bound(m_starts.begin() + 1, m_starts.end(), offset) - m_starts.begin()) - 1;
}

// Writes exactly start(k + 1) - start(k) units and no terminator, as it goes through the same
// pieces and values that add() measured.
char16_t* LogListing::write(qsizetype k, char16_t* out) const
{
    const auto [first, second] = m_rows[std::size_t(k)];
    for (const Piece& piece : m_pieces) {
        const QString& text = piece.isValue ? valueAt(piece, first, second) : piece.fixed;
        if (!text.isEmpty())
            std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        out += text.size();
    }
    return out;
}

LogText LogText::fromLatin1(const QByteArray& latin1)
{
    LogText t;
    t.m_latin1 = latin1;
    return t;
}

LogText& LogText::operator=(const QString& text)
{
    // Clearing also returns to the Latin-1 form, so a new text is kept as bytes again if it fits,
    // even when the old one was wide.
    clear();
    return *this += QStringView(text);
}

LogText& LogText::operator=(QLatin1StringView text)
{
    clear();
    return *this += text;
}

LogText& LogText::operator+=(QStringView text)
{
    if (!m_wide) {
        const qsizetype before = m_latin1.size();
        // The bytes are written before it is known whether they fit; gathering the bits on the way
        // saves a separate pass over the text.
        if (!(narrow(text.utf16(), text.size(), extend(text.size())) & 0xFF00))
            return *this;
        // Drops the cut bytes just written, so that widen() converts only the good text from
        // before; the new text is then appended whole as UTF-16.
        m_latin1.truncate(before);
        widen();
    }
    m_utf16 += text;
    return *this;
}

LogText& LogText::operator+=(QLatin1StringView text)
{
    if (m_wide)
        m_utf16 += text;
    else if (!text.isEmpty())
        std::memcpy(extend(text.size()), text.data(), size_t(text.size()));
    return *this;
}

namespace {

// A block from this size on is mapped on its own and written from start to end: it asks for large pages, so that
// its first touch costs a few faults instead of one per 4 KB.
constexpr qsizetype LargeBlock = qsizetype(8) << 20;

void adviseLarge(const QByteArray& block)
{
    if (block.capacity() >= LargeBlock)
        kit::adviseLargePages(block.constData(), size_t(block.capacity()));
}

} // namespace

// The returned pointer holds only until the block next changes, and the n new bytes are
// uninitialised until the caller fills them.
char* LogText::extend(qsizetype n)
{
    const qsizetype before = m_latin1.size();
    const qsizetype room = m_latin1.capacity();
    m_latin1.resize(before + n);
    // A changed capacity means the block was allocated anew, and the advice given for the old
    // memory doesn't carry over.
    if (m_latin1.capacity() != room)
        adviseLarge(m_latin1);
    return m_latin1.data() + before;
}

void LogText::widen()
{
    m_utf16 = QString::fromLatin1(m_latin1);
    m_latin1.clear();
    // Gives the byte block's memory back, since this block stays UTF-16 from here on.
    m_latin1.squeeze();
    m_wide = true;
}

void LogText::reserveMore(qsizetype characters)
{
    if (m_wide)
        m_utf16.reserve(m_utf16.size() + characters);
    else if (m_latin1.capacity() - m_latin1.size() < characters) {
        m_latin1.reserve(m_latin1.size() + characters);
        // Advised here because later appends that fit the reserved room leave the capacity
        // unchanged, and extend() then gives no advice.
        adviseLarge(m_latin1);
    }
}

LogText& LogText::operator+=(LogListing listing)
{
    if (listing.count() == 0)
        return *this;
    // The growing block ends here; text after the listing starts a block of its own.
    if (m_wide ? !m_utf16.isEmpty() : !m_latin1.isEmpty()) {
        Part block;
        block.latin1 = std::move(m_latin1);
        block.utf16 = std::move(m_utf16);
        block.wide = m_wide;
        // Counted before the move, which would leave block empty.
        m_before += block.size();
        m_parts.push_back(std::move(block));
    }
    // The members may have been moved from, so they are set to a known empty state. Going back to
    // narrow lets text after the listing be kept as bytes even if the block before it was wide.
    m_latin1 = QByteArray();
    m_utf16 = QString();
    m_wide = false;
    Part part;
    // The listing is constant from here on, so copies of the log can share it.
    part.listing = std::make_shared<const LogListing>(std::move(listing));
    m_before += part.size();
    m_parts.push_back(std::move(part));
    return *this;
}

void LogText::clear()
{
    m_parts.clear();
    m_before = 0;
    m_latin1.clear();
    m_utf16.clear();
    m_wide = false;
}

QString LogText::toString() const
{
    if (m_parts.empty())
        return m_wide ? m_utf16 : QString::fromLatin1(m_latin1);
    return mid(0, size());
}

QString LogText::mid(qsizetype position, qsizetype n) const
{
    if (m_parts.empty())
        return m_wide ? m_utf16.mid(position, n) : QString::fromLatin1(m_latin1.mid(position, n));
    // As QString::mid: a negative position shortens the text taken by as much, a negative n takes the rest.
    if (position < 0) {
        // For example, position -2 with n 5 becomes position 0 with n 3.
        if (n >= 0)
            n = qMax<qsizetype>(n + position, 0);
        position = 0;
    }
    if (position >= size())
        return QString();
    // Compared by subtraction, because position + n could overflow for a very large n.
    if (n < 0 || n > size() - position)
        n = size() - position;
    QString out;
    out.reserve(n);
    forEachPiece(position, [&](qsizetype, auto piece) {
        out.append(piece.first(qMin(piece.size(), n - out.size())));
        // Stops the walk as soon as n characters are there, so later entries are not built.
        return out.size() < n;
    });
    return out;
}

QChar LogText::at(qsizetype i) const
{
    // Without the cast to uchar, a byte from 0x80 up could be sign-extended into a wrong
    // character.
    if (m_parts.empty())
        return m_wide ? m_utf16.at(i) : QChar(uchar(m_latin1.at(i)));
    QChar c;
    // The first piece handed over begins at offset i itself, so its first character is the one
    // wanted.
    forEachPiece(i, [&](qsizetype, auto piece) {
        c = piece.at(0);
        return false;
    });
    return c;
}

qsizetype LogText::indexOf(QChar c, qsizetype from) const
{
    if (!m_parts.empty()) {
        qsizetype found = -1;
        forEachPiece(qMax<qsizetype>(from, 0), [&](qsizetype offset, auto piece) {
            const qsizetype k = piece.indexOf(c);
            if (k >= 0)
                found = offset + k;
            return found < 0;
        });
        return found;
    }
    if (m_wide)
        return m_utf16.indexOf(c, from);
    // Cutting such a character to a byte could find a wrong one: U+0141 would become 0x41 and
    // match "A".
    if (c.unicode() > 0xFF)
        return -1;
    return m_latin1.indexOf(char(c.unicode()), from);
}

namespace {

// text as Latin-1 bytes in out; false when a character of it has none.
bool toLatin1(QStringView text, QByteArray& out)
{
    // When the result is false, out holds cut bytes and must not be used. Callers take false as
    // "not found", since a Latin-1 block can't contain such a text.
    out.resize(text.size());
    char16_t bits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bits |= text.utf16()[i];
        out[i] = char(text.utf16()[i]);
    }
    return !(bits & 0xFF00);
}

} // namespace

qsizetype LogText::indexOf(QStringView text, qsizetype from) const
{
    // A text holding a listing is searched whole; only tests and short logs search for words.
    if (!m_parts.empty())
        return toString().indexOf(text, from);
    if (m_wide)
        return QStringView(m_utf16).indexOf(text, from);
    QByteArray needle;
    if (!toLatin1(text, needle))
        return -1;
    return m_latin1.indexOf(needle, from);
}

bool LogText::startsWith(QStringView text) const
{
    // The size is tested first, so a text longer than the log is refused without building a
    // QString.
    if (!m_parts.empty())
        return text.size() <= size() && mid(0, text.size()) == text;
    if (m_wide)
        return m_utf16.startsWith(text);
    QByteArray head;
    return toLatin1(text, head) && m_latin1.startsWith(head);
}

bool LogText::endsWith(QStringView text) const
{
    if (!m_parts.empty())
        return text.size() <= size() && mid(size() - text.size(), text.size()) == text;
    if (m_wide)
        return m_utf16.endsWith(text);
    QByteArray tail;
    return toLatin1(text, tail) && m_latin1.endsWith(tail);
}

qsizetype LogText::count(QStringView text) const
{
    if (!m_parts.empty())
        return QStringView(toString()).count(text);
    if (m_wide)
        return QStringView(m_utf16).count(text);
    QByteArray needle;
    if (!toLatin1(text, needle))
        return 0;
    return m_latin1.count(needle);
}

bool operator==(const LogText& a, const LogText& b)
{
    // Differing sizes settle the answer before either log is written out in full.
    if (!a.m_parts.empty() || !b.m_parts.empty())
        return a.size() == b.size() && a.toString() == b.toString();
    // The forms may differ while the texts are equal: a log constructed from a QString is wide
    // even if it holds only Latin-1 characters. The wide text is therefore compared with the
    // narrow log character by character.
    if (a.m_wide != b.m_wide)
        return a.m_wide ? b == QStringView(a.m_utf16) : a == QStringView(b.m_utf16);
    return a.m_wide ? a.m_utf16 == b.m_utf16 : a.m_latin1 == b.m_latin1;
}

bool operator==(const LogText& a, QStringView b)
{
    if (!a.m_parts.empty())
        return a.size() == b.size() && QStringView(a.toString()) == b;
    return a.m_wide ? QStringView(a.m_utf16) == b : QLatin1StringView(a.m_latin1) == b;
}

// The result is allocated by qstrdup(), so the caller owns it and releases it with delete[].
char* toString(const LogText& text)
{
    // Long texts are cut, as QString's are in a failure message.
    constexpr qsizetype Shown = 512;
    const QString t = text.mid(0, Shown);
    QByteArray out = "\"";
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u == u'\r') {
            out += "\\r";
        } else if (u == u'\n') {
            out += "\\n";
        } else if (u == u'\t') {
            out += "\\t";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    out += '"';
    // The dots stand after the closing quote, which tells a cut text from one that itself ends in
    // dots.
    if (text.size() > Shown)
        out += "...";
    return qstrdup(out.constData());
}

} // namespace kit
