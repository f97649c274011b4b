#include "duplicates/SortedOrder.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "duplicates/DuplicateState.h"

#include <algorithm>
#include <string>

namespace Duplicates {

int tableRows(const QList<const QStringList*>& texts, const QList<const QList<int>*>& numbers)
{
    qsizetype rows = qMax(0, Module1::numofusers);
    for (const QStringList* t : texts)
        rows = qMin(rows, t->size() - 1);
    for (const QList<int>* n : numbers)
        rows = qMin(rows, n->size() - 1);
    return int(qMax<qsizetype>(0, rows));
}

SortedOrder::SortedOrder(int rows)
{
    m_rows.reserve(std::size_t(qMax(0, rows)));
    for (int k = 1; k <= rows; ++k) {
        m_rows.push_back(k);
        Module1::YieldPoint();
    }
}

namespace {

// A name as the case-insensitive comparison of QString sees it: every UTF-16 unit case-folded, a low surrogate
// that follows a high one replaced by the folded code point of the pair. Two names compare without regard to
// case exactly as their folded forms compare, unit by unit and then by length, so the sort can compare these
// once-folded keys instead of folding both names at every comparison.
std::u32string folded(const QString& name)
{
    std::u32string key;
    key.resize(std::size_t(name.size()));
    char32_t last = 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char32_t unit = name.at(k).unicode();
        char32_t code = unit;
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(char16_t(last), char16_t(unit));
        key[std::size_t(k)] = QChar::toCaseFolded(code);
        last = unit;
    }
    return key;
}

} // namespace

void SortedOrder::sort(const QStringList& keys)
{
    std::vector<std::u32string> byRow(std::size_t(keys.size()));
    for (const int row : m_rows)
        byRow[std::size_t(row)] = folded(keys[row]);
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&byRow](int a, int b) { return byRow[std::size_t(a)] < byRow[std::size_t(b)]; });
}

void numberLater(QStringList& names, QList<int>& numbers, int a, int b, QString& chain)
{
    const QString name = withoutOwnNumber(names[b], numbers[b]);
    if (sameName(chain, name)) {
        numbers[b] = numbers[a] + 1;
    } else {
        numbers[b] = numbers[b] + 1;
        chain = name;
    }
    names[b] = name + numberText(numbers[b]);
}

} // namespace Duplicates
