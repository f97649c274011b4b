#include "duplicates/SortedOrder.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "duplicates/DuplicateState.h"

#include <algorithm>
#include <iterator>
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

// Appends a name as the case-insensitive comparison of QString sees it: every UTF-16 unit case-folded, a low
// surrogate that follows a high one replaced by the folded code point of the pair. Two names compare without regard
// to case exactly as their folded forms compare, unit by unit and then by length, so the sort can compare these
// once-folded keys instead of folding both names at every comparison.
void appendFolded(std::vector<char32_t>& out, const QString& name)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    char32_t last = 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char32_t unit = units[k];
        if (unit < 128) {
            out.push_back(unit >= U'A' && unit <= U'Z' ? unit + 32 : unit);
        } else {
            char32_t code = unit;
            if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
                code = QChar::surrogateToUcs4(char16_t(last), char16_t(unit));
            out.push_back(QChar::toCaseFolded(code));
        }
        last = unit;
    }
}

} // namespace

void SortedOrder::sort(const QStringList& keys)
{
    // Every row the order holds has a key; the rows are 1 to size().
    m_keys.clear();
    m_start.assign(m_rows.size() + 2, 0);
    for (std::size_t row = 1; row <= m_rows.size(); ++row) {
        m_start[row] = m_keys.size();
        appendFolded(m_keys, keys[qsizetype(row)]);
    }
    m_start[m_rows.size() + 1] = m_keys.size();
    const auto key = [this](int row) {
        const std::size_t from = m_start[std::size_t(row)];
        return std::u32string_view(m_keys.data() + from, m_start[std::size_t(row) + 1] - from);
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&key](int a, int b) { return key(a) < key(b); });
}

namespace {

// A number's decimal text (numberText) without a text of its own.
struct Digits
{
    explicit Digits(int number)
    {
        qint64 n = qAbs(qint64(number));
        do {
            units[--start] = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n > 0);
        if (number < 0)
            units[--start] = u'-';
    }
    QStringView view() const { return QStringView(units + start, std::size(units) - start); }
    char16_t units[20];
    qsizetype start = 20;
};

} // namespace

void numberLater(QStringList& names, QList<int>& numbers, int a, int b, QString& chain)
{
    // The name is changed where it stands: its own last number off, the new number on.
    QString& name = names[b];
    if (numbers[b] > 0) {
        const Digits own(numbers[b]);
        if (name.endsWith(own.view()))
            name.chop(own.view().size());
    }
    if (sameName(chain, name)) {
        numbers[b] = numbers[a] + 1;
    } else {
        numbers[b] = numbers[b] + 1;
        chain = name;
    }
    name.append(Digits(numbers[b]).view());
}

} // namespace Duplicates
