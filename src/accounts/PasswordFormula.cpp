#include "accounts/PasswordFormula.h"

#include "accounts/RowLoop.h"
#include "accounts/TagText.h"
#include "kit/KitString.h"

#include <array>
#include <cstdlib>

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

} // namespace

QString mpsub(int number, const QString& word1, const QString& word2, const QString& word3, const QString& name,
              const QString& group, const QString& first, const QString& last, const QString& formula, int uid,
              const QString& studentID, const QString& importedPassword, ValueTags out, RowValueCase valueCase)
{
    tags::WorkText work(formula);
    if (!work.mayHold(u"<", true))
        return formula;

    std::array<Word, 3> w{Word(word1), Word(word2), Word(word3)};
    const bool lower = valueCase == RowValueCase::Lower;
    const tags::GuardedValue u(name, false, lower);
    const tags::GuardedValue g(group, false, lower);
    const tags::GuardedValue f(first, false, lower);
    const tags::GuardedValue l(last, false, lower);
    const tags::GuardedValue d(studentID, false);
    const tags::GuardedValue p(importedPassword, false);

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

    QString text = work.take();
    return out == ValueTags::Guarded ? text : ReleaseTags(text);
}

} // namespace Module1
