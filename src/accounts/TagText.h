#pragma once

#include "kit/KitString.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <utility>

// Text operations shared by the template languages. Tags are plain ASCII; matching without regard to case folds
// each UTF-16 unit of the text the way QString's case-insensitive search does, so the results agree with the
// framework's string functions (kit/KitString.h).
namespace Module1::tags {

// Position (0-based) of the first occurrence of needle at or after from, ignoring case; -1 when there is none.
// needle must be ASCII and in lower case.
qsizetype findCi(QStringView text, QStringView needle, qsizetype from = 0);
inline bool containsCi(QStringView text, QStringView needle)
{
    return findCi(text, needle) >= 0;
}

// Replaces every occurrence of needle (ASCII, lower case), ignoring case, left to right and without overlap; the
// inserted value is not searched again by the same replacement. Returns whether there was one.
bool replaceCi(QString& text, QStringView needle, QStringView value);

// The same byte for byte, for a needle of any case.
qsizetype findExact(QStringView text, QStringView needle, qsizetype from = 0);

// A numbered tag: a prefix ("<f", "<Aw", ...), one digit and ">".
class NumberedTag
{
public:
    NumberedTag(QStringView prefix, int digit);
    QStringView view() const { return QStringView(m_units, m_size); }
    operator QStringView() const { return view(); }

private:
    char16_t m_units[8];
    qsizetype m_size;
};

// The working text of a template function. Besides the text it keeps which characters follow a "<" in it, so
// that a tag that cannot occur costs no search; that summary is worked out again after every replacement, so a
// tag that a replacement forms (inside an inserted value, or across its edges) is found as a plain search would.
class WorkText
{
public:
    explicit WorkText(const QString& text) : m_text(text)
    {
        rescan();
        if (m_mask != 0)
            m_text.reserve(m_text.size() + 48);
    }
    const QString& text() const { return m_text; }
    QString take() { return std::move(m_text); }

    // Whether the text may hold the tag (one that starts with "<"); false only when it surely does not.
    bool mayHold(QStringView tag, bool exact) const;
    // The position of the tag's first occurrence, -1 for none.
    qsizetype find(QStringView tag, bool exact) const;
    bool contains(QStringView tag, bool exact) const { return find(tag, exact) >= 0; }

    // Replace every occurrence of a tag: ignoring case (tag in lower case) or byte for byte.
    bool replaceCi(QStringView tag, QStringView value) { return replace(tag, value, false); }
    bool replace(QStringView tag, QStringView value, bool exact)
    {
        return replaceAt(tag, value, find(tag, exact), exact);
    }
    // The same with a value that is worked out only when the tag occurs.
    template <typename Value> bool replaceLazy(QStringView tag, bool exact, Value&& value)
    {
        const qsizetype at = find(tag, exact);
        return at >= 0 && replaceAt(tag, value(), at, exact);
    }

    // The digits n from 1 to 9 (as bit n) for which prefix, n and closer occur in the text now.
    unsigned digits(QStringView prefix, char16_t closer, bool exact) const;

    // A numbered family: for n = 1 to top in this order, every prefix+n+">" is replaced by value(n). Families whose
    // prefix does not occur are skipped; the loop yields once per digit it works on.
    template <typename Value> void family(QStringView prefix, bool exact, int top, Value&& value)
    {
        if (!mayHold(prefix, exact))
            return;
        unsigned present = digits(prefix, u'>', exact);
        for (int n = 1; n <= top && (present >> n) != 0; ++n) {
            if (present & (1u << n)) {
                replace(NumberedTag(prefix, n), value(n), exact);
                present = digits(prefix, u'>', exact);
            }
            yieldPoint();
        }
    }

private:
    bool replaceAt(QStringView tag, QStringView value, qsizetype at, bool exact);
    void rescan();
    static void yieldPoint();

    QString m_text;
    quint64 m_mask = 0; // bit 0-25 a-z, 26-51 A-Z, 52 any other character, 53 "<" at the end
};

// A template read once into its literal runs and its tags, for the rows that need none of the tag passes' care.
// When every "<" of the template opens one of a template function's own tags, and no value inserted holds a "<",
// the passes can neither form a tag nor hide one: the text they give is the template with each tag replaced by its
// value, which fill builds in one buffer of its own size.
class TemplatePlan
{
public:
    // Reads the tag at the start of text (which starts with "<"): its length and, in *tag, what the function calls
    // it; 0 when the text opens none of the function's tags.
    using TagReader = qsizetype (*)(QStringView text, int* tag);

    explicit TemplatePlan(TagReader reader) : m_reader(reader) {}

    // Takes up the template, read again only when it changed; false when the template needs the passes.
    bool take(const QString& text);

    // value(tag, store) gives the value of a tag as a view into a text that outlives the call or into store. False,
    // with out untouched, when a value holds a "<".
    template <typename Value> bool fill(QString& out, Value&& value) const
    {
        if (m_whole) {
            out = m_text;
            return true;
        }
        constexpr qsizetype Inline = 12;
        QVarLengthArray<QStringView, Inline> parts(m_pieces.size());
        QVarLengthArray<QString, Inline> stores(m_pieces.size());
        qsizetype total = 0;
        for (qsizetype k = 0; k < m_pieces.size(); ++k) {
            const Piece& piece = m_pieces[k];
            if (piece.tag < 0) {
                parts[k] = QStringView(m_text).mid(piece.at, piece.length);
            } else {
                parts[k] = value(piece.tag, stores[k]);
                if (parts[k].contains(u'<'))
                    return false;
            }
            total += parts[k].size();
        }
        QString text(reinterpret_cast<const QChar*>(u""), 0);
        text.reserve(total);
        for (const QStringView part : parts)
            text.append(part);
        out = std::move(text);
        return true;
    }

private:
    struct Piece
    {
        qsizetype at = 0;
        qsizetype length = 0;
        int tag = -1; // -1 for a literal run
    };

    const TagReader m_reader;
    bool m_read = false;
    bool m_simple = false;
    bool m_whole = false; // the template has no tag: the text is the template itself
    QString m_text;
    QList<Piece> m_pieces;
};

// The tag reader of the name templates: "<", a letter of letters (lower case) in either case, and a digit or, for a
// letter of named, "n", then ">". The tag is the letter times 16 plus the digit (0 for "n").
qsizetype readLetterTag(QStringView text, QStringView letters, QStringView named, int* tag);

// The value of a tag with digit n: the first n characters of value, all of it for 0.
inline QStringView head(const QString& value, int n)
{
    return n == 0 ? QStringView(value) : kit::LeftView(value, n);
}

// A value guarded for insertion (Module1::GuardTags), worked out when first asked for; lower puts it in lower case
// first.
class GuardedValue
{
public:
    explicit GuardedValue(const QString& value, bool lower = false) : m_source(value), m_lower(lower) {}
    const QString& operator()() const;

private:
    const QString& m_source;
    bool m_lower;
    mutable QString m_value;
    mutable bool m_ready = false;
};

// The values of the name templates' letter tags (user names and short names): a guarded value per letter the
// template language has (null for the others), and the user ID.
struct LetterValues
{
    const GuardedValue* f = nullptr; // first name
    const GuardedValue* l = nullptr; // last name
    const GuardedValue* m = nullptr; // middle name
    const GuardedValue* u = nullptr; // formulated user name
    const GuardedValue* s = nullptr; // imported short name
    const GuardedValue* g = nullptr; // group
    const GuardedValue* d = nullptr; // student ID
    int uid = 0;
    // The value of a letter other than "i".
    const GuardedValue& operator[](char16_t letter) const;
};

// A name template language: its plan (read with readLetterTag over its letters), the whole tags ("<f0>", "<fn>",
// ...) in the order its passes replace them, and the letters of its numbered families in their order. The family
// of "f" is the language's own (firstNames): the two languages treat it differently.
struct LetterLanguage
{
    TemplatePlan& plan;
    QList<std::pair<QStringView, char16_t>> wholeTags;
    QStringView families;
    void (*firstNames)(WorkText& work, const LetterValues& values, int extra);
};

// Formulates a name from template by the language: in one buffer through the plan when it can, otherwise through
// the tag passes; each value guarded. extra goes to the language's first-name family.
QString fillLetterTags(const LetterLanguage& language, const QString& format, const LetterValues& values, int extra);

// The part of a last name before its first "-" (all of it without one).
QString beforeHyphen(const QString& name);

// A user ID written whole: decimal without leading zeros, and empty for 0 (a row without an imported ID).
QString uidWhole(int uid);
// The last n characters of a user ID written with at least ten digits, zeros in front.
QString uidLast(int uid, int n);

} // namespace Module1::tags
