#include "accounts/PasswordFormula.h"

#include "accounts/RowLoop.h"
#include "accounts/TagText.h"
#include "kit/KitString.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace Module1 {

namespace {

using tags::NumberedTag;

// One word in its three forms, worked out when first asked for.
class Word
{
public:
    explicit Word(const QString& word) : m_word(word) {}
    const QString& form(int kind) // 0 as stored, 1 upper case, 2 title case
    {
        if (m_lower.isNull())
            m_lower = GuardTags(m_word);
        if (kind == 0)
            return m_lower;
        QString& slot = kind == 1 ? m_upper : m_title;
        if (slot.isNull())
            slot = kind == 1 ? kit::Uppercase(m_lower) : kit::Titlecase(m_lower);
        return slot;
    }

private:
    const QString& m_word;
    QString m_lower;
    QString m_upper;
    QString m_title;
};

struct WordFamily
{
    QStringView prefix; // "<fw", "<FW", ...
    int word;           // 0, 1, 2
    int kind;           // 0 as stored, 1 upper, 2 title
};

// Step 5 order; the third word's families stop at 5 characters.
constexpr std::array<WordFamily, 9> wordFamilies{{
    {u"<aw", 2, 0},
    {u"<fw", 0, 0},
    {u"<sw", 1, 0},
    {u"<AW", 2, 1},
    {u"<FW", 0, 1},
    {u"<SW", 1, 1},
    {u"<Aw", 2, 2},
    {u"<Fw", 0, 2},
    {u"<Sw", 1, 2},
}};

struct WholeWordTag
{
    QStringView tag;
    int word;
    int kind;
};

// Steps 1 and 2 in their order.
constexpr std::array<WholeWordTag, 18> wholeWordTags{{
    {u"<fw0>", 0, 0},
    {u"<FW0>", 0, 1},
    {u"<Fw0>", 0, 2},
    {u"<sw0>", 1, 0},
    {u"<SW0>", 1, 1},
    {u"<Sw0>", 1, 2},
    {u"<aw0>", 2, 0},
    {u"<AW0>", 2, 1},
    {u"<Aw0>", 2, 2},
    {u"<fw>", 0, 0},
    {u"<FW>", 0, 1},
    {u"<Fw>", 0, 2},
    {u"<sw>", 1, 0},
    {u"<SW>", 1, 1},
    {u"<Sw>", 1, 2},
    {u"<aw>", 2, 0},
    {u"<AW>", 2, 1},
    {u"<Aw>", 2, 2},
}};

// The last n digits (n from 1 to 9) of a number without its sign, zeros in front when it has fewer, in a buffer of
// their own: a number tag is filled on every row.
class LastDigits
{
public:
    LastDigits(int number, int n) : m_size(qBound(0, n, 9))
    {
        quint64 v = quint64(std::llabs(qint64(number)));
        for (qsizetype k = m_size - 1; k >= 0; --k) {
            m_units[k] = char16_t(u'0' + v % 10);
            v /= 10;
        }
    }
    operator QStringView() const { return QStringView(m_units, m_size); }

private:
    char16_t m_units[9];
    qsizetype m_size;
};

// The tags of a formula for its plan (tags::TemplatePlan): a word's form (WordTag + word * 30 + form * 10 + digit,
// digit 0 for the whole word), a number tag (NumberTag + digits) and a row value (RowTag + value * 10 + digit, the
// values in the order u g f l i d p). Every tag as its pass would match it: in its own case, but "<p0>" in any.
constexpr int WordTag = 0;
constexpr int NumberTag = 100;
constexpr int RowTag = 200;

qsizetype readPasswordTag(QStringView text, int* tag)
{
    // A word's form: "<fw" "<FW" "<Fw" (and the same for s and a), then ">" or a digit and ">".
    constexpr std::array<QStringView, 3> words{u"fsa", u"FSA", u"FSA"};
    constexpr std::array<char16_t, 3> second{u'w', u'W', u'w'};
    if (text.size() >= 4) {
        for (int form = 0; form < 3; ++form) {
            const qsizetype word = words[size_t(form)].indexOf(text[1]);
            if (word < 0 || text[2] != second[size_t(form)])
                continue;
            if (text[3] == u'>') {
                *tag = WordTag + int(word) * 30 + form * 10;
                return 4;
            }
            const char16_t d = text[3].unicode();
            const int top = word == 2 ? 5 : 9;
            if (text.size() >= 5 && text[4] == u'>' && d >= u'0' && d <= u'0' + top) {
                *tag = WordTag + int(word) * 30 + form * 10 + (d - u'0');
                return 5;
            }
        }
    }
    if (text.startsWith(u"<uid>")) {
        *tag = RowTag + 40;
        return 5;
    }
    if (text.size() < 4 || text[3] != u'>')
        return 0;
    const char16_t d = text[2].unicode();
    if (d < u'0' || d > u'9')
        return 0;
    if (text[1] == u'n') {
        if (d < u'1' || d > u'4')
            return 0;
        *tag = NumberTag + (d - u'0');
        return 4;
    }
    qsizetype value = QStringView(u"ugflidp").indexOf(text[1]);
    if (text[1] == u'P' && d == u'0')
        value = 6;
    if (value < 0)
        return 0;
    *tag = RowTag + int(value) * 10 + (d - u'0');
    return 4;
}

} // namespace

QString mpsub(int number, const QString& word1, const QString& word2, const QString& word3, const QString& name,
              const QString& group, const QString& first, const QString& last, const QString& formula, int uid,
              const QString& studentID, const QString& importedPassword, ValueTags out, RowValueCase valueCase)
{
    if (!formula.contains(u'<'))
        return formula;

    std::array<Word, 3> w{Word(word1), Word(word2), Word(word3)};
    const bool lower = valueCase == RowValueCase::Lower;
    const tags::GuardedValue u(name, lower);
    const tags::GuardedValue g(group, lower);
    const tags::GuardedValue f(first, lower);
    const tags::GuardedValue l(last, lower);
    const tags::GuardedValue d(studentID);
    const tags::GuardedValue p(importedPassword);

    static tags::TemplatePlan plan(readPasswordTag);
    // The number's last digits, one buffer for each width, made when a tag first asks for them: a formula with a
    // number tag fills it on every row.
    std::array<std::optional<LastDigits>, 4> digits;
    QString text;
    const bool filled = plan.take(formula) && plan.fill(text, [&](int tag, QString& store) -> QStringView {
        const int n = tag % 10;
        if (tag < NumberTag) {
            const QString& word = w[(tag - WordTag) / 30].form((tag - WordTag) / 10 % 3);
            return tags::head(word, n);
        }
        if (tag < RowTag) {
            std::optional<LastDigits>& last = digits[size_t(tag - NumberTag - 1)];
            if (!last)
                last.emplace(number, tag - NumberTag);
            return *last;
        }
        switch ((tag - RowTag) / 10) {
        case 0:
            return tags::head(u(), n);
        case 1:
            return tags::head(g(), n);
        case 2:
            return tags::head(f(), n);
        case 3:
            return tags::head(l(), n);
        case 4:
            store = n == 0 ? tags::uidWhole(uid) : tags::uidLast(uid, n);
            return store;
        case 5:
            return n == 0 ? QStringView(d()) : kit::RightView(d(), n);
        default:
            return tags::head(p(), n);
        }
    });
    if (!filled) {
        tags::WorkText work(formula);
        // 1 and 2: the whole words, first with the digit 0, then without.
        for (const WholeWordTag& t : wholeWordTags)
            work.replaceLazy(t.tag, true, [&] { return w[t.word].form(t.kind); });

        // 3: the number tags.
        for (int n = 1; n <= 4; ++n)
            work.replaceLazy(NumberedTag(u"<n", n), true, [&] { return LastDigits(number, n); });

        // 4: the whole row values.
        work.replaceLazy(u"<u0>", true, u);
        work.replaceLazy(u"<g0>", true, g);
        work.replaceLazy(u"<f0>", true, f);
        work.replaceLazy(u"<l0>", true, l);
        work.replaceLazy(u"<uid>", true, [&] { return tags::uidWhole(uid); });
        work.replaceLazy(u"<i0>", true, [&] { return tags::uidWhole(uid); });
        work.replaceLazy(u"<d0>", true, d);
        work.replaceLazy(u"<p0>", false, p);

        // 5: the first N characters of a word.
        for (const WordFamily& family : wordFamilies)
            work.family(family.prefix, true, family.word == 2 ? 5 : 9,
                        [&](int n) { return kit::Left(w[family.word].form(family.kind), n); });

        // 6: the first (or, for the IDs, last) N characters of a row value.
        work.family(u"<u", true, 9, [&](int n) { return kit::Left(u(), n); });
        work.family(u"<g", true, 9, [&](int n) { return kit::Left(g(), n); });
        work.family(u"<f", true, 9, [&](int n) { return kit::Left(f(), n); });
        work.family(u"<l", true, 9, [&](int n) { return kit::Left(l(), n); });
        work.family(u"<i", true, 9, [&](int n) { return tags::uidLast(uid, n); });
        work.family(u"<d", true, 9, [&](int n) { return kit::Right(d(), n); });
        work.family(u"<p", true, 9, [&](int n) { return kit::Left(p(), n); });
        text = work.take();
    }
    return out == ValueTags::Guarded ? text : ReleaseTags(text);
}

} // namespace Module1
