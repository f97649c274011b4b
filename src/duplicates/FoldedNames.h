#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <climits>
#include <utility>
#include <vector>

// Names as the checks compare them: without regard to case, each UTF-16 unit case-folded and a low surrogate that
// follows a high one folded with it, so that two names are equal (sameName) exactly when their folded forms are
// equal unit for unit. The forms are found without a string made for each name where a number will do.
namespace dupcheck {

// One unit of a name folded; last is the unit before it (0 at the start).
inline char16_t foldedUnit(char16_t unit, char16_t last)
{
    if (unit < 128)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(last, unit)));
    return char16_t(QChar::toCaseFolded(char32_t(unit)));
}

// Part n (from 1) of a short-name list as partOf gives it, without a copy: a view into names.
QStringView partView(const QString& names, int n);

// Calls each(part) for every part of a short-name list, in order, as partCount and partOf count them.
template <typename Each> void eachPart(const QString& names, Each each)
{
    if (names.isEmpty())
        return;
    for (const QStringView part : QStringView(names).tokenize(u',', Qt::KeepEmptyParts))
        each(part);
}

// The folded form of a name; the name itself (shared, not copied) when it is its own folded form.
QString foldedKey(const QString& name);

// A number for the folded form of a name: names equal without regard to case have the same number; names that
// differ nearly always have different ones, so a caller that finds two names through it compares them again.
quint64 foldedHash(QStringView name);

// Values (rows, positions) by the folded name each was added under, for finding the values of a name among many
// without a string or a heap block for each: the values of one folded number stand side by side, in the order they
// were added, and a table of the numbers finds them in a step or two. A name that merely shares the number of
// another brings that one's values too, so a caller compares what it finds.
class FoldedIndex
{
public:
    void reserve(std::size_t n)
    {
        m_hashes.reserve(n);
        m_values.reserve(n);
    }
    void add(QStringView name, int value) { add(foldedHash(name), value); }
    // The same for a name whose number the caller has found already.
    void add(quint64 hash, int value)
    {
        m_hashes.push_back(hash);
        m_values.push_back(value);
    }
    // Ends the adding; only then are values found.
    void seal();

    // The values added under names with the folded number of name, in the order added, from the first one above
    // `after` on when the values were added in ascending order: [first, last).
    std::pair<const int*, const int*> valuesOf(QStringView name, int after = INT_MIN) const
    {
        return valuesOf(foldedHash(name), after);
    }
    std::pair<const int*, const int*> valuesOf(quint64 hash, int after = INT_MIN) const;

private:
    // A distinct number and where its values stand in m_values; count 0 for a free slot.
    struct Slot
    {
        quint64 hash = 0;
        int start = 0;
        int count = 0;
    };
    std::vector<quint64> m_hashes; // of each value, while they are added
    std::vector<int> m_values;     // as added, then grouped by number
    std::vector<Slot> m_slots;     // open addressing over the distinct numbers
};

} // namespace dupcheck
