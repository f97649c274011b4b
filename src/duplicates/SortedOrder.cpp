#include "duplicates/SortedOrder.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "duplicates/DuplicateState.h"
#include "kit/KitString.h"

#include <QVarLengthArray>

#include <algorithm>
#include <string>
#include <string_view>

namespace dupcheck {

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

namespace {

using SortEntry = SortedOrder::SortEntry;

// Sorts the entries by their keys in buffer, rows of equal keys in their order of the previous sort (their place in
// entries); Unit is the buffer's element, of Bits significant bits. All keys begin with the prefix they share (often
// the most of a generated name): the heads and the comparisons start after it, so the heads tell the keys apart.
template <typename Unit, int Bits> void sortEntries(std::vector<SortEntry>& entries, const std::vector<Unit>& buffer)
{
    if (entries.empty())
        return;
    const Unit* data = buffer.data();
    quint32 shared = entries.front().size;
    for (const SortEntry& e : entries) {
        const Unit* first = data + entries.front().from;
        const Unit* key = data + e.from;
        quint32 k = 0;
        const quint32 limit = std::min(shared, e.size);
        while (k < limit && key[k] == first[k])
            ++k;
        shared = k;
    }
    constexpr int headUnits = 64 / Bits;
    for (SortEntry& e : entries) {
        quint64 head = 0;
        for (quint32 k = shared; k < shared + quint32(headUnits); ++k)
            head = (head << Bits) | (k < e.size ? quint64(data[e.from + k]) : 0);
        e.head = head;
    }
    // The place breaks every tie, so the order is the one a stable sort gives, without its scratch buffer.
    std::sort(entries.begin(), entries.end(), [data, shared](const SortEntry& a, const SortEntry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int byKey = std::basic_string_view<Unit>(data + a.from + shared, a.size - shared)
                              .compare(std::basic_string_view<Unit>(data + b.from + shared, b.size - shared));
        return byKey != 0 ? byKey < 0 : a.place < b.place;
    });
}

} // namespace

namespace {

// What a sort works in: the entries and the case-folded keys in one buffer, as bytes when every key is ASCII, else
// as code points. A sort never yields, so one set serves every order.
struct SortScratch
{
    std::vector<SortEntry> entries;
    std::vector<char> bytes;
    std::vector<char32_t> keys;
};

SortScratch& sortScratch()
{
    static SortScratch scratch;
    return scratch;
}

} // namespace

void SortedOrder::releaseScratch()
{
    sortScratch() = SortScratch();
}

void SortedOrder::sort(const QStringList& keys)
{
    // Every row the order holds has a key; the rows are 1 to size(). Names are nearly always ASCII: then their
    // folded keys are bytes and compare as bytes do; a name outside ASCII puts every key in folded code points.
    SortScratch& scratch = sortScratch();
    std::vector<SortEntry>& entries = scratch.entries;
    entries.clear();
    entries.reserve(m_rows.size());
    std::vector<char>& bytes = scratch.bytes;
    // The buffer takes its size once, from the keys' lengths: growing it by steps copies it and clears fresh pages
    // every time.
    std::size_t total = 0;
    for (const int row : m_rows)
        total += std::size_t(keys[qsizetype(row)].size());
    if (total > bytes.size())
        bytes.resize(total);
    std::size_t at = 0;
    bool ascii = true;
    for (const int row : m_rows) {
        const QString& key = keys[qsizetype(row)];
        const char16_t* units = reinterpret_cast<const char16_t*>(key.constData());
        const std::size_t size = std::size_t(key.size());
        char* out = bytes.data() + at;
        char16_t any = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const char16_t unit = units[k];
            any |= unit;
            out[k] = char(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit);
        }
        if (any >= 128) {
            ascii = false;
            break;
        }
        entries.push_back({0, quint32(at), quint32(size), row, quint32(entries.size())});
        at += size;
    }
    if (ascii) {
        sortEntries<char, 8>(entries, bytes);
    } else {
        entries.clear();
        scratch.keys.clear();
        for (const int row : m_rows) {
            const std::size_t from = scratch.keys.size();
            appendFolded(scratch.keys, keys[qsizetype(row)]);
            entries.push_back({0, quint32(from), quint32(scratch.keys.size() - from), row, quint32(entries.size())});
        }
        sortEntries<char32_t, 21>(entries, scratch.keys);
    }
    for (std::size_t p = 0; p < entries.size(); ++p)
        m_rows[p] = entries[p].row;
}

void numberLater(QStringList& names, QList<int>& numbers, int a, int b, QString& chain, kit::TextArena& arena)
{
    // The name without its own last number (the name itself the first time, shared, not copied).
    QString stem = names.at(b);
    if (numbers[b] > 0) {
        const kit::DecimalDigits own(numbers[b]);
        if (stem.endsWith(own.view()))
            stem = stem.first(stem.size() - own.view().size());
    }
    if (sameName(chain, stem)) {
        numbers[b] = numbers[a] + 1;
    } else {
        numbers[b] = numbers[b] + 1;
        chain = stem;
    }
    // The numbered names of a check lie side by side in the arena's blocks, not in a heap block each: a roster of
    // repeating names numbers nearly every row.
    const kit::DecimalDigits digits(numbers[b]);
    QVarLengthArray<char16_t, 128> numbered(stem.size() + digits.view().size());
    std::copy(stem.utf16(), stem.utf16() + stem.size(), numbered.data());
    std::copy(digits.view().utf16(), digits.view().utf16() + digits.view().size(), numbered.data() + stem.size());
    names[b] = arena.make(QStringView(numbered.data(), numbered.size()));
}

} // namespace dupcheck
