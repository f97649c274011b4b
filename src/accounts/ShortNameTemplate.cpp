#include "accounts/ShortNameTemplate.h"

#include "accounts/Accents.h"
#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/TagText.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"
#include "kit/TextArena.h"

#include <bitset>

namespace Module1 {

namespace {

// The first-name family of short names, with its lengthening "#" forms.
void firstNameFamily(tags::WorkText& work, const QString& first, int extra)
{
    if (!work.contains(u"<f", false))
        return;
    if (work.contains(u"<f#>", false)) {
        // The lengthening form rules the call: numbered first-name tags stay as they are.
        work.replaceCi(u"<f#>", kit::Left(first, extra + 1));
        return;
    }
    const int length = kit::Len(first);
    unsigned hashed = work.digits(u"<f", u'#', false);
    unsigned plain = work.digits(u"<f", u'>', false);
    for (int n = 1; n <= 9 && ((hashed | plain) >> n) != 0; ++n) {
        bool replaced = false;
        if (hashed & (1u << n)) {
            // "<fN#" occurs: the tag "<fN#>" is filled and the plain "<fN>" stays in this call.
            const char16_t tag[]{u'<', u'f', char16_t(u'0' + n), u'#', u'>'};
            const int wanted = n + extra;
            replaced = work.replaceCi(QStringView(tag, 5), length < wanted ? first + QString::number(wanted - length)
                                                                           : kit::Left(first, wanted));
        } else if (plain & (1u << n)) {
            replaced = work.replaceCi(tags::NumberedTag(u"<f", n), kit::Left(first, n));
        }
        if (replaced) {
            hashed = work.digits(u"<f", u'#', false);
            plain = work.digits(u"<f", u'>', false);
        }
        YieldPoint();
    }
}

// Which of the ASCII characters a short name may hold, worked out again whenever Module1::legalsnchars changes.
class LegalCharacters
{
public:
    // Takes up the present Module1::legalsnchars; called once per name, not per character.
    void refresh()
    {
        if (m_source != legalsnchars) {
            m_source = legalsnchars;
            m_ascii.reset();
            for (QChar c : m_source)
                if (c.unicode() < 128)
                    m_ascii.set(c.unicode());
        }
    }
    bool allows(QStringView ch) const
    {
        if (ch.size() == 1 && ch[0].unicode() < 128)
            return m_ascii.test(ch[0].unicode());
        return m_source.contains(ch);
    }
    // Whether every character of text is an allowed ASCII character (so the filter keeps it whole).
    bool allowsAllAscii(QStringView text) const
    {
        for (const QChar c : text)
            if (c.unicode() >= 128 || !m_ascii.test(c.unicode()))
                return false;
        return true;
    }

private:
    QString m_source;
    std::bitset<128> m_ascii;
};

LegalCharacters legal;

const QString placeholderStandIn = QStringLiteral("_r_r_r_");

// In a path, "." names the folder it stands in and ".." that folder's parent. Home folders and the folders of the
// exports and the Mover are made from the first short name, so such a name would point at a folder of all users.
bool isPathDots(QStringView name)
{
    return name == u"." || name == u"..";
}

// The filter; refused tells whether the first short name came out as "." or ".." and was emptied for it.
QString filtered(const QString& shortName, bool* refused)
{
    QString text = shortName;
    // Commas that values brought in are characters a short name may not hold, in every short name of the field.
    text.remove(QChar(ValueCommaMark));
    tags::replaceCi(text, u"<r>", placeholderStandIn);

    QString tail;
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0) {
        tail = text.mid(comma);
        text.truncate(comma);
    }

    const QString folded = StripAccents(text);
    legal.refresh();
    // The kept text is a buffer just large enough: the table keeps it for every row. A text that keeps every
    // character in a buffer of its size already is kept as it is.
    QString kept;
    const bool whole = legal.allowsAllAscii(folded);
    if (whole && tail.isEmpty() && folded.capacity() == folded.size()) {
        kept = folded;
    } else if (whole) {
        kept.reserve(folded.size() + tail.size());
        kept.append(folded);
    } else {
        kept.reserve(folded.size() + tail.size());
        for (qsizetype i = 0; i < folded.size();) {
            const qsizetype width =
                folded[i].isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate() ? 2 : 1;
            const QStringView ch = QStringView(folded).mid(i, width);
            if (legal.allows(ch))
                kept += ch;
            i += width;
        }
    }
    YieldPoint();
    *refused = isPathDots(kept);
    if (*refused)
        kept.clear();

    kept += tail;
    if (removeAccentsShort)
        kept = StripAccents(kept);
    tags::replaceCi(kept, u"_r_r_r_", u"<r>");
    return kept;
}

// Names the rows whose short name the filter refused, so that the administrator can mend the formulation or the
// source; the export, preview or migration that formulated them stops.
void refuseDotShortNames(const QList<int>& rows)
{
    constexpr qsizetype Listed = 10;
    QStringList named;
    for (qsizetype k = 0; k < rows.size() && k < Listed; ++k) {
        const int row = rows[k];
        const QString name = UsersModule::cell(UsersModule::fullname, row);
        named.append(name.isEmpty() ? QString::number(row) : QStringLiteral("%1 (%2)").arg(row).arg(name));
    }
    QString list = named.join(QStringLiteral(", "));
    if (rows.size() > Listed)
        list += QStringLiteral(" and %1 more").arg(rows.size() - Listed);
    const QString message =
        rows.size() == 1 ? QStringLiteral("The short name of row %1 would be \".\" or \"..\".").arg(rows[0])
                         : QStringLiteral("The short names of %1 rows would be \".\" or \"..\".").arg(rows.size());
    Alert(message,
          QStringLiteral("A short name cannot be \".\" or \"..\", because home folders and other paths are made from "
                         "it. Change the short name formulation or the imported short name of row%1 %2.")
              .arg(rows.size() == 1 ? QString() : QStringLiteral("s"), list),
          0, false);
    progress.clse = true;
}

void shortNameFirstNames(tags::WorkText& work, const tags::LetterValues& values, int extra)
{
    if (work.mayHold(u"<f", false))
        firstNameFamily(work, (*values.f)(), extra);
}

// The short-name language: the plan of its tags, its whole tags and families in the order of its passes.
const tags::LetterLanguage& shortNameLanguage()
{
    static tags::TemplatePlan plan(
        [](QStringView text, int* tag) { return tags::readLetterTag(text, u"lmfusidg", u"", tag); });
    static const tags::LetterLanguage language{plan,
                                               {{u"<l0>", u'l'},
                                                {u"<m0>", u'm'},
                                                {u"<f0>", u'f'},
                                                {u"<u0>", u'u'},
                                                {u"<s0>", u's'},
                                                {u"<i0>", u'i'},
                                                {u"<d0>", u'd'},
                                                {u"<g0>", u'g'}},
                                               u"lmfusidg",
                                               shortNameFirstNames};
    return language;
}

} // namespace

QString ConcShort(const QString& last, const QString& middle, const QString& first, const QString& username,
                  const QString& importedShort, int uid, const QString& group, const QString& studentID, int extra,
                  ValueTags out)
{
    // A comma inside a value is part of that value, not a separator of short names: the values go in with their
    // commas marked, and the filter drops the marks.
    const QString lastValue = MarkValueCommas(xrh ? tags::beforeHyphen(last) : last);
    const QString middleValue = MarkValueCommas(middle);
    const QString firstValue = MarkValueCommas(first);
    const QString userValue = MarkValueCommas(username);
    const QString shortValue = MarkValueCommas(importedShort);
    const QString groupValue = MarkValueCommas(group);
    const QString idValue = MarkValueCommas(studentID);
    const tags::GuardedValue l(lastValue);
    const tags::GuardedValue m(middleValue);
    const tags::GuardedValue f(firstValue);
    // The user name may carry the repeat placeholder, which must stay a placeholder.
    const tags::GuardedValue u(userValue);
    const tags::GuardedValue s(shortValue);
    const tags::GuardedValue g(groupValue);
    const tags::GuardedValue d(idValue);

    const tags::LetterValues values{&f, &l, &m, &u, &s, &g, &d, uid};
    QString text = tags::fillLetterTags(shortNameLanguage(), ConcFormatS, values, extra);
    if (extra > 0)
        text += QString::number(extra);
    return out == ValueTags::Guarded ? text : ReleaseTags(text);
}

QString filterSname(const QString& shortName)
{
    bool refused = false;
    return filtered(shortName, &refused);
}

bool ConcatenationShort()
{
    using namespace UsersModule;
    CancelPoll poll;
    QList<int> refusedRows;
    bool refused = false;
    // The short names lie side by side in the arena's blocks instead of a heap block each.
    kit::TextArena arena;
    for (int i = 1; i <= numofusers; ++i) {
        if (poll.cancelled())
            return false;
        QString shortName;
        const QString& imported = cellRef(ishortname, i);
        if (!xoiu && !imported.isEmpty()) {
            shortName = filtered(imported, &refused);
        } else {
            shortName =
                ConcShort(cellRef(lastname, i), cellRef(middlename, i), cellRef(firstname, i), cellRef(username, i),
                          imported, cell(uid, i), cellRef(ASIPGroupI, i), cellRef(studentID, i), 0, ValueTags::Guarded);
            shortName = filtered(preplace(shortName, i, 0, false, ValueCommas::Marked), &refused);
            if (xlc)
                shortName = kit::Lowercase(std::move(shortName));
        }
        if (refused)
            refusedRows.append(i);
        if (i < ASIPShort.size())
            ASIPShort[i] = shortName.isEmpty() ? shortName : arena.make(shortName);
        YieldPoint();
    }
    if (!refusedRows.isEmpty()) {
        refuseDotShortNames(refusedRows);
        return false;
    }
    return true;
}

} // namespace Module1
