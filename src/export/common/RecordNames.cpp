#include "export/common/RecordNames.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <tuple>

namespace exportcommon {

namespace {

using Units = QVarLengthArray<char16_t, 64>;

// Calls each(value) for every value of a record's first field, unescaped: "\" keeps the character after it ("\,"
// and "\:" are text), a lone "," ends a value and a lone ":" the field. A backslash at the very end stands for
// itself. A value without an escape is a view into the record.
template <typename Each> void eachFirstValue(QStringView record, Each each)
{
    const char16_t* units = record.utf16();
    const qsizetype n = record.size();
    Units decoded;
    qsizetype start = 0;
    bool escaped = false;
    for (qsizetype i = 0;; ++i) {
        const char16_t c = i < n ? units[i] : u':';
        if (c == u'\\' && i + 1 < n) {
            if (!escaped) {
                decoded.clear();
                decoded.append(units + start, i - start);
                escaped = true;
            }
            decoded.append(units[++i]);
        } else if (c == u',' || c == u':') {
            each(escaped ? QStringView(decoded.data(), decoded.size()) : QStringView(units + start, i - start));
            escaped = false;
            start = i + 1;
            if (c == u':')
                return;
        } else if (escaped) {
            decoded.append(c);
        }
    }
}

// The directory's key of a name: ASCII letters lowered; a name outside ASCII as directoryKey gives it.
void keyInto(QStringView name, Units& out)
{
    out.clear();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 128) {
            const QString key = RecordNames::directoryKey(name);
            out.clear();
            out.append(reinterpret_cast<const char16_t*>(key.constData()), key.size());
            return;
        }
        out.append(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
}

// A number for a name's key, the same for names of one key.
quint64 keyHash(QStringView name)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const QChar c : name) {
        char16_t u = c.unicode();
        if (u >= 128) {
            Units key;
            keyInto(name, key);
            h = 0xcbf29ce484222325ULL;
            for (const char16_t k : key)
                h = (h ^ k) * 0x100000001b3ULL;
            break;
        }
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + 32);
        h = (h ^ u) * 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
}

// Sorts the pairs by their numbers in counting passes of 11 bits from the lowest up; each pass keeps the order of
// equal digits, so pairs of one number stay in the order they came in (their second halves ascending).
void sortByHash(std::vector<std::pair<quint64, quint32>>& pairs)
{
    constexpr int Bits = 11;
    constexpr std::size_t Buckets = std::size_t(1) << Bits;
    std::vector<std::pair<quint64, quint32>> spare(pairs.size());
    std::vector<quint32> counts(Buckets);
    for (int shift = 0; shift < 64; shift += Bits) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto& p : pairs)
            ++counts[(p.first >> shift) & (Buckets - 1)];
        quint32 at = 0;
        for (quint32& c : counts) {
            const quint32 k = c;
            c = at;
            at += k;
        }
        for (const auto& p : pairs)
            spare[counts[(p.first >> shift) & (Buckets - 1)]++] = p;
        pairs.swap(spare);
    }
}

// A name, unescaped, that no directory record can bear as it stands: it holds what separates names, fields or
// records.
bool unusableName(QStringView name)
{
    for (const QChar c : name) {
        if (c == u',' || c == u':' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

} // namespace

QString RecordNames::directoryKey(QStringView name)
{
    for (const QChar c : name) {
        if (c.unicode() >= 128) {
            // The text as the file's UTF-8 holds it, a U+FEFF at its start kept: the directory keeps it in the name.
            QStringDecoder utf8(QStringDecoder::Utf8,
                                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            return QString(utf8(name.toUtf8())).toCaseFolded();
        }
    }
    return name.toString().toLower();
}

void RecordNames::reserve(std::size_t records)
{
    // A guess, not a promise: a table of many repeats grows on from here as it needs.
    records = std::min<std::size_t>(records, std::size_t(1) << 22);
    m_names.reserve(records);
    m_places.reserve(records);
    m_text.reserve(records * 10);
}

void RecordNames::add(QStringView record, Place place)
{
    const quint32 index = quint32(m_places.size());
    m_places.push_back(place);
    quint32 order = 0;
    bool unusable = false;
    bool unnamed = false;
    bool first = true;
    eachFirstValue(record, [&](QStringView value) {
        unnamed = unnamed || (first && value.isEmpty());
        unusable = unusable || unnamed || unusableName(value);
        first = false;
        if (value.isEmpty())
            return;
        m_names.push_back({keyHash(value), index, order++, quint32(m_text.size()), quint32(value.size())});
        m_text.insert(m_text.end(), value.utf16(), value.utf16() + value.size());
    });
    if (unusable)
        m_unusablyNamed.push_back(place);
    if (unnamed)
        m_unnamed.push_back(place);
}

bool RecordNames::nameTwice(Place* place, QString* name, Place* earlier) const
{
    // The names in the order of their numbers, and within one number in the order they were added (of records,
    // and of names within a record): names of one key stand side by side, the first record of each key first.
    std::vector<std::pair<quint64, quint32>> byHash(m_names.size());
    for (quint32 k = 0; k < byHash.size(); ++k)
        byHash[k] = {m_names[k].hash, k};
    sortByHash(byHash);
    const Name* found = nullptr;
    const Name* first = nullptr;
    std::vector<std::pair<QString, const Name*>> run;
    for (std::size_t from = 0; from < byHash.size();) {
        std::size_t to = from + 1;
        while (to < byHash.size() && byHash[to].first == byHash[from].first)
            ++to;
        if (to - from > 1) {
            // The names of one number, told apart by their keys (a run nearly always holds one key); each key's
            // names stay in the order of records.
            run.clear();
            for (std::size_t k = from; k < to; ++k)
                run.emplace_back(directoryKey(textOf(m_names[byHash[k].second])), &m_names[byHash[k].second]);
            std::stable_sort(run.begin(), run.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t g = 0; g < run.size();) {
                std::size_t end = g + 1;
                while (end < run.size() && run[end].first == run[g].first)
                    ++end;
                // The first name of the key in a record after the first one's.
                for (std::size_t k = g + 1; k < end; ++k) {
                    const Name& n = *run[k].second;
                    if (n.record == run[g].second->record)
                        continue;
                    if (!found || std::tie(n.record, n.order) < std::tie(found->record, found->order)) {
                        found = &n;
                        first = run[g].second;
                    }
                    break;
                }
                g = end;
            }
        }
        from = to;
    }
    if (!found)
        return false;
    if (place)
        *place = m_places[found->record];
    if (name)
        *name = textOf(*found).toString();
    if (earlier)
        *earlier = m_places[first->record];
    return true;
}

} // namespace exportcommon
