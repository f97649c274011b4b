/*
 * Finds and replaces tags in the templates that names are formulated from, and guards inserted
 * values so that a "<" of their own is not read as a tag. fillLetterTags first lets the language's
 * TemplatePlan split the template into literal runs and tags and join the result in one buffer. A
 * template with a "<" that opens no tag of the language goes through a WorkText instead, whose
 * passes replace the whole tags and then the numbered families. A value must pass GuardTags before
 * it is inserted, and ReleaseTags belongs after the last search, because a released "<" counts as
 * tag text again.
 */
#include "accounts/TagText.h"

#include "accounts/RowLoop.h"
#include "accounts/TagGuard.h"
#include "kit/KitString.h"

#include <QChar>

#include <cstdlib>

namespace Module1::tags {

namespace {

inline char16_t fold(char16_t c)
{
    if (c < 128)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    // Non-ASCII units can fold to ASCII letters: the Kelvin sign U+212A gives "k", the long s
    // U+017F gives "s". Such a unit therefore matches a tag letter.
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// The next position of c at or after from, or -1. The texts here are short, where a plain loop beats a call
// into the library's vectorised search.
inline qsizetype nextOf(QStringView text, char16_t c, qsizetype from)
{
    const char16_t* units = text.utf16();
    // A start past the end runs no round and gives -1, so callers can pass i + 1 or the end of a
    // match unchecked.
    for (qsizetype i = from < 0 ? 0 : from; i < text.size(); ++i)
        if (units[i] == c)
            return i;
    return -1;
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether text starts with needle (ASCII, lower case), ignoring case.
inline bool startsCi(QStringView text, QStringView needle)
{
    if (text.size() < needle.size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k)
        if (fold(text[k].unicode()) != needle[k].unicode())
            return false;
    return true;
}

} // namespace

qsizetype findCi(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype m = needle.size();
    // An empty needle counts as not found; the code below reads needle[0].
    if (m == 0 || from < 0)
        return -1;
    // Negative when the text is shorter than the needle, which makes both loops below find
    // nothing.
    const qsizetype last = text.size() - m;
    const char16_t first = needle[0].unicode();
    if (!isAsciiLetter(first)) {
        // No other character folds to an ASCII non-letter, so the search can jump from candidate to candidate.
        for (qsizetype i = nextOf(text, first, from); i >= 0 && i <= last; i = nextOf(text, first, i + 1))
            if (startsCi(text.mid(i + 1), needle.mid(1)))
                return i;
        return -1;
    }
    // A letter may stand in either case or as a non-ASCII unit that folds to it, so every position
    // has to be folded before comparing.
    for (qsizetype i = from; i <= last; ++i)
        if (fold(text[i].unicode()) == first && startsCi(text.mid(i + 1), needle.mid(1)))
            return i;
    return -1;
}

qsizetype findExact(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype m = needle.size();
    if (m == 0 || from < 0)
        return -1;
    // Starting no later than last keeps units[i + k] inside the text for every k below m.
    const qsizetype last = text.size() - m;
    const char16_t* units = text.utf16();
    const char16_t* wanted = needle.utf16();
    for (qsizetype i = nextOf(text, wanted[0], from); i >= 0 && i <= last; i = nextOf(text, wanted[0], i + 1)) {
        qsizetype k = 1;
        while (k < m && units[i + k] == wanted[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// Replaces every occurrence of needle from the first one, at, on.
void replaceFrom(QString& text, QStringView needle, QStringView value, qsizetype at)
{
    QString out;
    out.reserve(text.size() + value.size());
    // The end of the last match in the old text. With needle "<x>" and value "1", "a<x>b" gives
    // "a" and "1", done becomes 4, and the tail "b" follows after the loop.
    qsizetype done = 0;
    while (at >= 0) {
        out += QStringView(text).mid(done, at - done);
        out += value;
        done = at + needle.size();
        at = findCi(text, needle, done);
    }
    out += QStringView(text).mid(done);
    text = std::move(out);
}

bool replaceCi(QString& text, QStringView needle, QStringView value)
{
    // Searching first leaves a text without the needle untouched, with no new buffer.
    const qsizetype at = findCi(text, needle);
    if (at < 0)
        return false;
    replaceFrom(text, needle, value, at);
    return true;
}

NumberedTag::NumberedTag(QStringView prefix, int digit)
{
    qsizetype n = 0;
    // At most 6 units of the prefix are taken, which leaves room in the 8-unit array for the digit
    // and ">". Prefix "<f" with digit 3 gives "<f3>"; digit must be 0 to 9.
    for (; n < prefix.size() && n < 6; ++n)
        m_units[n] = prefix[n].unicode();
    m_units[n++] = char16_t(u'0' + digit);
    m_units[n++] = u'>';
    m_size = n;
}

namespace {

constexpr int otherBit = 52;
constexpr int endBit = 53;

// The mask bit of the character after a "<": the letter's own case for ASCII, the folded letter for a character
// that folds to an ASCII letter, else the bit of any other character.
int followerBit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    if (c >= u'A' && c <= u'Z')
        return 26 + (c - u'A');
    // A non-ASCII unit that folds to a letter shares the lower-case bit, so a search ignoring case
    // is not skipped for it. An exact search may then run in vain, which costs time but gives no
    // wrong match.
    const char16_t f = fold(c);
    if (f >= u'a' && f <= u'z')
        return f - u'a';
    return otherBit;
}

inline bool startsWith(QStringView text, QStringView needle, bool exact)
{
    return exact ? text.startsWith(needle) : startsCi(text, needle);
}

} // namespace

bool WorkText::mayHold(QStringView tag, bool exact) const
{
    // The mask knows only what follows a "<", so for any other tag the answer must be a cautious
    // true.
    if (tag.isEmpty() || tag[0] != u'<')
        return true;
    if (tag.size() == 1)
        return m_mask != 0;
    const char16_t c = tag[1].unicode();
    if (!isAsciiLetter(c))
        return m_mask & (quint64(1) << otherBit);
    const int lower = (c | 0x20) - u'a';
    if (exact)
        return m_mask & (quint64(1) << followerBit(c));
    // Either case will do here. For the text "<Fn>" bit 31 is set (26 + 5): the tag "<fn>" may
    // occur when case is ignored, while the exact test looks at bit 5 alone and rules it out.
    return m_mask & ((quint64(1) << lower) | (quint64(1) << (26 + lower)));
}

qsizetype WorkText::find(QStringView tag, bool exact) const
{
    if (!mayHold(tag, exact))
        return -1;
    return exact ? findExact(m_text, tag) : findCi(m_text, tag);
}

bool WorkText::replaceAt(QStringView tag, QStringView value, qsizetype at, bool exact)
{
    if (at < 0)
        return false;
    // In place: the text has room to grow (see the constructor), so most replacements allocate nothing. The next
    // search starts after the inserted value, so the value is not searched by this replacement.
    while (at >= 0) {
        m_text.replace(at, tag.size(), reinterpret_cast<const QChar*>(value.utf16()), value.size());
        const qsizetype from = at + value.size();
        at = exact ? findExact(m_text, tag, from) : findCi(m_text, tag, from);
    }
    // A replacement can change what follows a "<": removing "<x>" from "<<x>f1>" leaves "<f1>".
    // With the old mask, which has no bit for f, a later search for that tag would be skipped.
    rescan();
    return true;
}

unsigned WorkText::digits(QStringView prefix, char16_t closer, bool exact) const
{
    unsigned found = 0;
    const qsizetype p = prefix.size();
    for (qsizetype i = nextOf(m_text, u'<', 0); i >= 0; i = nextOf(m_text, u'<', i + 1)) {
        // The digit and the closer must both lie inside the text. Any later "<" stands even nearer
        // the end, so the search can stop.
        if (i + p + 1 >= m_text.size())
            break;
        const QStringView at = QStringView(m_text).mid(i);
        if (!startsWith(at, prefix, exact))
            continue;
        const char16_t d = at[p].unicode();
        // Digit n sets bit n: "<f2><f5>" with prefix "<f" gives 4 + 32 = 36. A 0 is left out, as
        // the families run from 1.
        if (d >= u'1' && d <= u'9' && at[p + 1] == closer)
            found |= 1u << (d - u'0');
    }
    return found;
}

void WorkText::rescan()
{
    // Read through a constant view: the text may still be shared with the caller's, and reading must not copy it.
    const QStringView text(m_text);
    m_mask = 0;
    // A "<" at the very end gets a bit of its own, so the mask is 0 exactly when the text has no
    // "<".
    for (qsizetype i = nextOf(text, u'<', 0); i >= 0; i = nextOf(text, u'<', i + 1))
        m_mask |= quint64(1) << (i + 1 < text.size() ? followerBit(text[i + 1].unicode()) : endBit);
}

void WorkText::yieldPoint()
{
    YieldPoint();
}

bool TemplatePlan::take(const QString& text)
{
    // Without m_read, an empty first template would equal the still empty m_text and return
    // m_simple before anything was read.
    if (m_read && text == m_text)
        return m_simple;
    m_read = true;
    m_text = text;
    m_pieces.clear();
    m_simple = true;
    const QStringView view(m_text);
    qsizetype done = 0;
    for (qsizetype at = nextOf(view, u'<', 0); at >= 0; at = nextOf(view, u'<', done)) {
        int tag = 0;
        const qsizetype length = m_reader(view.mid(at), &tag);
        // One "<" that the reader does not know rules out the plan for the whole template. The
        // pieces gathered so far are then incomplete, so fill may be used only after take has
        // returned true.
        if (length == 0) {
            m_simple = false;
            break;
        }
        if (at > done)
            m_pieces.append({done, at - done, -1});
        // If the reader accepts both tags, "<f1>.<l2>" becomes a tag at 0, a literal run of length
        // 1 at 4 and a tag at 5.
        m_pieces.append({at, length, tag});
        done = at + length;
    }
    if (m_simple && done < view.size())
        m_pieces.append({done, view.size() - done, -1});
    m_whole = m_simple && (m_pieces.isEmpty() || (m_pieces.size() == 1 && m_pieces[0].tag < 0));
    return m_simple;
}

qsizetype readLetterTag(QStringView text, QStringView letters, QStringView named, int* tag)
{
    // Every tag of this form is exactly four units long, so the checks below can index up to 3.
    if (text.size() < 4 || text[3] != u'>' || !isAsciiLetter(text[1].unicode()))
        return 0;
    const char16_t letter = text[1].unicode() | 0x20;
    const char16_t d = text[2].unicode();
    const bool digit = d >= u'0' && d <= u'9';
    // Setting bit 0x20 accepts "N" as well as "n". Both are encoded as digit 0, so "<fn>" and
    // "<f0>" stand for the same whole value.
    if (!letters.contains(QChar(letter)) || !(digit || ((d | 0x20) == u'n' && named.contains(QChar(letter)))))
        return 0;
    *tag = letter * 16 + (digit ? d - u'0' : 0);
    return 4;
}

const QString& GuardedValue::operator()() const
{
    // The source is held by reference and must stay alive until this first call; later calls
    // return the kept text and do not see changes to the source.
    if (!m_ready) {
        m_value = GuardTags(m_lower ? kit::Lowercase(m_source) : m_source);
        m_ready = true;
    }
    return m_value;
}

const GuardedValue& LetterValues::operator[](char16_t letter) const
{
    // The pointer is dereferenced unchecked, so a language may list only letters whose value the
    // caller has set. Any letter without a case of its own ends at g.
    switch (letter) {
    case u'f':
        return *f;
    case u'l':
        return *l;
    case u'm':
        return *m;
    case u'u':
        return *u;
    case u's':
        return *s;
    case u'd':
        return *d;
    default:
        return *g;
    }
}

QString fillLetterTags(const LetterLanguage& language, const QString& format, const LetterValues& values, int extra)
{
    QString text;
    const bool filled = language.plan.take(format) && language.plan.fill(text, [&](int tag, QString& store) {
        // Undoes the encoding of readLetterTag: "<l3>" arrives as 108 * 16 + 3 = 1731 and splits
        // into "l" and 3.
        const int n = tag % 16;
        const char16_t letter = char16_t(tag / 16);
        if (letter == u'i') {
            store = n == 0 ? uidWhole(values.uid) : uidLast(values.uid, n);
            return QStringView(store);
        }
        const QString& value = values[letter]();
        // A numbered d tag takes the end of the value, the other letters its beginning: "<d4>" of
        // "20231457" gives "1457", "<l3>" of "Miller" gives "Mil".
        return letter == u'd' && n != 0 ? kit::RightView(value, n) : head(value, n);
    });
    if (filled)
        return text;

    // Reached when a "<" of the template opens no tag of the language. Such a "<" can become part
    // of a tag once a neighbouring one is replaced, which only repeated searching finds.
    WorkText work(format);
    if (!work.mayHold(u"<", false))
        return work.take();
    // The families below cover the digits 1 to 9 only, so the "0" and "n" forms have to be
    // replaced here.
    for (const auto& [tag, letter] : language.wholeTags) {
        if (letter == u'i')
            work.replaceLazy(tag, false, [&] { return uidWhole(values.uid); });
        else
            work.replaceLazy(tag, false, values[letter]);
    }
    for (const QChar unit : language.families) {
        const char16_t letter = unit.unicode();
        const char16_t prefix[]{u'<', letter};
        const QStringView family(prefix, 2);
        switch (letter) {
        case u'f':
            language.firstNames(work, values, extra);
            break;
        case u'i':
            work.family(family, false, 9, [&](int n) { return uidLast(values.uid, n); });
            break;
        case u'd':
            work.family(family, false, 9, [&](int n) { return kit::Right(values.d->operator()(), n); });
            break;
        default:
            work.family(family, false, 9, [&](int n) { return kit::Left(values[letter](), n); });
            break;
        }
    }
    // The marks of guarded values are still in the text, here as in the result of the plan;
    // releasing them is left to the caller.
    return work.take();
}

QString beforeHyphen(const QString& name)
{
    const qsizetype at = name.indexOf(u'-');
    // A name that begins with "-" gives an empty text.
    return at < 0 ? name : name.left(at);
}

QString uidWhole(int uid)
{
    return uid == 0 ? QString() : QString::number(uid);
}

QString uidLast(int uid, int n)
{
    // Widened to 64 bits first, because the magnitude of the lowest int does not fit an int.
    const qint64 magnitude = std::llabs(qint64(uid));
    // 1234 becomes "0000001234", so n = 3 gives "234" and n = 6 gives "001234". A minus sign goes
    // in front of the ten digits, out of reach for n up to 9.
    QString digits = QString::number(magnitude).rightJustified(10, u'0');
    if (uid < 0)
        digits.prepend(u'-');
    return kit::Right(digits, n);
}

} // namespace Module1::tags

namespace Module1 {

QString GuardTags(const QString& value)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype n = value.size();
    qsizetype first = 0;
    // Most of the work is avoided for a value with nothing to guard: it is returned as it is,
    // without a new buffer.
    while (first < n && units[first] != u'<' && units[first] != TagGuardMark)
        ++first;
    if (first == n)
        return value;
    QString out = value;
    QChar* at = out.data();
    // One unit replaces one unit, so the length stays the same and tags that cut a guarded value,
    // such as "<l3>", count the same characters as in the bare one.
    for (qsizetype i = first; i < n; ++i) {
        if (at[i] == QChar(TagGuardMark))
            at[i] = QChar(QChar::ReplacementCharacter);
        else if (at[i] == u'<')
            at[i] = QChar(TagGuardMark);
    }
    return out;
}

QString ReleaseTags(const QString& text)
{
    // Only TagGuardMark is looked for; a ValueCommaMark passes through unchanged.
    if (!text.contains(QChar(TagGuardMark)))
        return text;
    QString out = text;
    out.replace(QChar(TagGuardMark), QChar(u'<'));
    return out;
}

QString MarkValueCommas(const QString& value)
{
    if (!value.contains(u',') && !value.contains(QChar(ValueCommaMark)))
        return value;
    // A copy is changed, so the caller's value keeps its commas.
    QString out = value;
    for (QChar& c : out) {
        if (c == QChar(ValueCommaMark))
            c = QChar(QChar::ReplacementCharacter);
        else if (c == u',')
            c = QChar(ValueCommaMark);
    }
    return out;
}

} // namespace Module1
