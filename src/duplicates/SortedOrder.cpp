#include "duplicates/SortedOrder.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "duplicates/DuplicateState.h"
#include "kit/KitString.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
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

// What a sort works in: the entries and the case-folded keys in one buffer, as bytes when every key is ASCII, else
// as code points, the other half of the radix passes and their counts. A sort never yields, so one set serves every
// order.
struct SortScratch
{
    std::vector<SortEntry> entries;
    std::vector<SortEntry> spare;
    std::vector<char> bytes;
    std::vector<char32_t> keys;
    std::array<std::array<quint32, 256>, 8> counts;
};

SortScratch& sortScratch()
{
    static SortScratch scratch;
    return scratch;
}

// Entries of fewer than this go to a comparison sort: the counts of a radix pass cost more than they save.
constexpr std::ptrdiff_t RadixRun = 64;
// How many heads past the first a run of equal heads is told apart by: a run still tied after them (long keys with
// a long common part) goes to a comparison sort, so the work per level stays bounded.
constexpr int RadixLevels = 4;

// Orders entries by head, each byte of the heads a counting pass from the lowest up. Every pass keeps the order of
// equal bytes, so entries of equal heads stay in the order they came in. A byte that every entry shares is skipped.
void sortByHead(SortEntry* first, SortEntry* last, SortScratch& scratch)
{
    const std::size_t n = std::size_t(last - first);
    auto& counts = scratch.counts;
    for (auto& c : counts)
        c.fill(0);
    for (const SortEntry* e = first; e != last; ++e) {
        for (int d = 0; d < 8; ++d)
            ++counts[std::size_t(d)][(e->head >> (8 * d)) & 0xFF];
    }
    if (scratch.spare.size() < n)
        scratch.spare.resize(n);
    SortEntry* from = first;
    SortEntry* to = scratch.spare.data();
    for (int d = 0; d < 8; ++d) {
        auto& c = counts[std::size_t(d)];
        if (c[(first->head >> (8 * d)) & 0xFF] == n)
            continue;
        quint32 at = 0;
        for (quint32& count : c) {
            const quint32 k = count;
            count = at;
            at += k;
        }
        for (const SortEntry* e = from; e != from + n; ++e)
            to[c[(e->head >> (8 * d)) & 0xFF]++] = *e;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

// The units of a key from unit `at` on, packed into one number as the keys compare (Bits significant bits a unit,
// as many units as fit, zeros past the key's end).
template <typename Unit, int Bits> quint64 headAt(const SortEntry& e, const Unit* data, quint32 at)
{
    constexpr int headUnits = 64 / Bits;
    quint64 head = 0;
    for (quint32 k = at; k < at + quint32(headUnits); ++k)
        head = (head << Bits) | (k < e.size ? quint64(data[e.from + k]) : 0);
    return head;
}

// Sorts the entries by their keys in buffer, rows of equal keys in their order of the previous sort (their place in
// entries); Unit is the buffer's element, of Bits significant bits. All keys begin with the prefix they share (often
// the most of a generated name): the heads and the comparisons start after it, so the heads tell the keys apart.
// The entries go by head in counting passes; a run of equal heads whose keys go on past the head goes by the next
// units' head the same way, and a short run, or one still tied after a few heads, by comparison of the keys.
template <typename Unit, int Bits>
void sortEntries(std::vector<SortEntry>& entries, const std::vector<Unit>& buffer, SortScratch& scratch)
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
    constexpr quint32 headUnits = 64 / Bits;
    // The place breaks every tie, so the order is the one a stable sort gives, without its scratch buffer.
    const auto less = [data, shared](const SortEntry& a, const SortEntry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int byKey = std::basic_string_view<Unit>(data + a.from + shared, a.size - shared)
                              .compare(std::basic_string_view<Unit>(data + b.from + shared, b.size - shared));
        return byKey != 0 ? byKey < 0 : a.place < b.place;
    };
    // Runs to sort, each with the unit its heads start at and how many heads came before; entries come in the
    // order of their places.
    struct Run
    {
        SortEntry* first;
        SortEntry* last;
        quint32 at;
        int level;
    };
    std::vector<Run> runs{{entries.data(), entries.data() + entries.size(), shared, 0}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        for (SortEntry* e = run.first; e != run.last; ++e)
            e->head = headAt<Unit, Bits>(*e, data, run.at);
        if (run.last - run.first < RadixRun || run.level >= RadixLevels) {
            std::sort(run.first, run.last, less);
            continue;
        }
        sortByHead(run.first, run.last, scratch);
        // Each run of equal heads: keys of one length that end within the head are equal and stay in their order;
        // others are told apart by what follows (the comparison sees all of the key, so a key of zero units padded
        // like a shorter one still sorts right).
        for (SortEntry* tie = run.first; tie != run.last;) {
            SortEntry* end = tie + 1;
            bool sameSize = true;
            bool past = tie->size > run.at + headUnits;
            while (end != run.last && end->head == tie->head) {
                sameSize = sameSize && end->size == tie->size;
                past = past || end->size > run.at + headUnits;
                ++end;
            }
            if (end - tie > 1 && (past || !sameSize)) {
                if (past)
                    runs.push_back({tie, end, run.at + headUnits, run.level + 1});
                else
                    std::sort(tie, end, less);
            }
            tie = end;
        }
    }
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
        sortEntries<char, 8>(entries, bytes, scratch);
    } else {
        entries.clear();
        scratch.keys.clear();
        for (const int row : m_rows) {
            const std::size_t from = scratch.keys.size();
            appendFolded(scratch.keys, keys[qsizetype(row)]);
            entries.push_back({0, quint32(from), quint32(scratch.keys.size() - from), row, quint32(entries.size())});
        }
        sortEntries<char32_t, 21>(entries, scratch.keys, scratch);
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
