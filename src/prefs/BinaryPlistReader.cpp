// Reading a binary property list ("bplist00") into a node tree.
#include "prefs/BinaryPlist.h"

#include "prefs/BinaryPlistFormat.h"
#include "prefs/Plist.h"
#include "prefs/PlistText.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace prefs::bplist {

namespace {

using detail::referenceDate;

constexpr int kMaxDepth = plistDict::MaxDepth;

// The exact date text of a binary date (seconds since the reference date), held within the years 1 to 9999 that a
// date text can name, to the last second of 9999 (a common "never"). Inside them the text gives the same seconds
// back to the binary writer, fraction and all.
QString dateTextAt(double seconds)
{
    const qint64 reference = referenceDate().toSecsSinceEpoch();
    const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() - reference;
    const qint64 end = QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() - reference;
    if (std::isnan(seconds))
        seconds = 0;
    if (seconds < double(first))
        return plistDict::ExactDateText(first + reference, 0);
    if (seconds >= double(end))
        return plistDict::ExactDateText(end - 1 + reference, 0);
    const double whole = std::floor(seconds);
    // The fraction in the fewest decimal digits that give the seconds back whole (".123456", not the float's own
    // ".12345600128173828").
    double fraction = 0;
    for (int digits = 1; digits <= 17 && whole + fraction != seconds; ++digits) {
        fraction = QString::number(seconds - whole, 'f', digits).toDouble();
        if (fraction >= 1)
            fraction = 0;
    }
    return plistDict::ExactDateText(qint64(whole) + reference, fraction);
}

// What the tree read from a file holds in memory, in bytes, as the node keeps it (measured with Qt 6.4 on 64 bits):
// a dictionary or an array entry its own node; every entry its place in its node's tables (the key list, the types
// and the values or children, and in a node of many entries the hashes that find them: some 200 bytes); a text 32
// bytes and two a character. A node's tables hold their entries side by side, with no storage made ahead for
// entries to come. An array of a million entries costs 200 MB or more, where a reference to a shared object costs a
// byte or two of the file.
constexpr qint64 kEntryBytes = 200;
constexpr qint64 kNodeBytes = qint64(sizeof(plistDict)) + 16 + kEntryBytes;

// The bounds: a floor that any list may take, so that a small file that shares many of its objects is read (a
// preferences file a few KB long, 10,000 references to one empty dictionary, 500 windows' dictionaries sharing
// their keys); past it, 32 bytes of tree a byte of the file, and for each object of the file that the list reads
// (each at a place of its own) what one entry may cost, a node and two texts. The program's own writer writes every
// entry as an object of its own: all it writes is read. A list that refers to its objects again and again is bound
// by its size alone. The XML text beside it may take 32 characters a byte and, for each object read, the lines of a
// container as deep as the readers take it. One string of 2,000 bytes referred to 2,000 times (8 KB) would be 4
// million characters, as would 2,000 references to one entry 500 levels deep.
constexpr qint64 kTreeFloor = 6 * 1024 * 1024;
constexpr qint64 kTreePerByte = 32;
constexpr qint64 kTreePerObject = kNodeBytes + 64;
constexpr qint64 kTextFloor = 64 * 1024;
constexpr qint64 kTextPerByte = 32;
constexpr qint64 kTextPerObject = 3 * qint64(plistDict::MaxDepth) + 64;

qint64 textBytes(const QString& text)
{
    return text.isEmpty() ? 0 : 32 + 2 * qint64(text.size());
}

// What an entry adds to the node that takes it: its own bytes and its key's text in a dictionary.
qint64 entryCost(const plistDict& node, const QString& key, qint64 own)
{
    return own + (node.isArray ? 0 : textBytes(key));
}

// The lines an entry takes in the text: its key's in a dictionary, and its value's.
qint64 entryLines(const plistDict& node, const QString& key, const QString& type, const QString& text, int depth)
{
    return (node.isArray ? 0 : plistDict::KeyLineLength(key, depth)) + plistDict::ValueLinesLength(type, text, depth);
}

// The document's text beside the entries: its header lines and, after them, the top's closing line and "</plist>".
qint64 documentLines()
{
    qint64 lines = QByteArrayLiteral("</array>\n</plist>\n").size();
    for (const QString& header : plist::defaultHeaders())
        lines += header.size() + 2;
    return lines;
}

// What the reader counts for a node's entries and every node below it, the node standing depth levels deep.
void countEntries(const plistDict& node, int depth, Counted& counted)
{
    counted.deepest = qMax(counted.deepest, depth);
    for (int position = 0; position < node.types.size(); ++position) {
        const QString key = node.types.keyAt(position);
        // The writer writes each entry as an object, and a dictionary's key as another.
        counted.objects += node.isArray ? 1 : 2;
        const QString type = node.types.typeAt(position);
        const plistDict* child = prefs::isContainerType(type) ? node.types.childAt(position) : nullptr;
        if (child) {
            counted.treeBytes += entryCost(node, key, kNodeBytes);
            counted.textCharacters += entryLines(node, key, type, QString(), depth + 1);
            countEntries(*child, depth + 1, counted);
        } else {
            const QString text = node.values.value(key);
            counted.treeBytes += entryCost(node, key, kEntryBytes + textBytes(text));
            counted.textCharacters += entryLines(node, key, type, text, depth + 1);
        }
    }
}

// Whether every surrogate of a UTF-16 text stands in a pair.
bool wholeCharacters(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

// Reads the objects of a binary property list, checking every offset and count against the data, and what the
// tree takes against the bound above, so that the reading and the tree are bounded by the size of the file.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_d(bytes) {}

    std::unique_ptr<plistDict> run(QString* error, Counted* counted)
    {
        auto root = parseTrailer() ? readTop() : nullptr;
        if (!root && error)
            *error = m_error.isEmpty() ? QStringLiteral("Not a binary property list") : m_error;
        if (counted)
            *counted = m_counted;
        return root;
    }

private:
    bool fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    bool readUInt(qint64 pos, int size, quint64& value) const
    {
        if (pos < 0 || size < 1 || size > 8 || pos + size > m_d.size())
            return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | uchar(m_d[pos + i]);
        return true;
    }

    bool parseTrailer()
    {
        if (m_d.size() < 8 + 32 || !m_d.startsWith("bplist00"))
            return fail(QStringLiteral("Not a binary property list"));
        const qint64 t = m_d.size() - 32;
        m_offsetSize = uchar(m_d[t + 6]);
        m_refSize = uchar(m_d[t + 7]);
        quint64 tableOffset = 0;
        readUInt(t + 8, 8, m_count);
        readUInt(t + 16, 8, m_top);
        readUInt(t + 24, 8, tableOffset);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_count == 0 ||
            m_top >= m_count || tableOffset < 8 || tableOffset >= quint64(t) ||
            m_count > (quint64(t) - tableOffset) / quint64(m_offsetSize))
            return fail(QStringLiteral("The binary property list is damaged"));
        m_table = qint64(tableOffset);
        return true;
    }

    // The place of an object; the first time the list reads an object at that place, it is counted.
    bool objectOffset(quint64 ref, qint64& offset)
    {
        quint64 value = 0;
        if (ref >= m_count || !readUInt(m_table + qint64(ref) * m_offsetSize, m_offsetSize, value) || value < 8 ||
            value >= quint64(m_table))
            return false;
        offset = qint64(value);
        if (m_seen.empty())
            m_seen.resize(size_t(m_table));
        if (!m_seen[size_t(offset)]) {
            m_seen[size_t(offset)] = true;
            ++m_counted.objects;
        }
        return true;
    }

    // The count of an object whose marker's low nibble is lo; pos moves past a separate count object.
    bool readCount(qint64& pos, int lo, quint64& count) const
    {
        if (lo != 0xF) {
            count = quint64(lo);
            return true;
        }
        if (pos >= m_d.size())
            return false;
        const uchar marker = uchar(m_d[pos]);
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return false;
        const int size = 1 << (marker & 0xF);
        if (!readUInt(pos + 1, size, count))
            return false;
        pos += 1 + size;
        return true;
    }

    bool fits(qint64 pos, quint64 count, int unit) const
    {
        return count <= quint64(m_table) && pos + qint64(count) * unit <= m_table;
    }

    std::unique_ptr<plistDict> readTop()
    {
        qint64 offset = 0;
        if (!objectOffset(m_top, offset)) {
            fail(QStringLiteral("The binary property list is damaged"));
            return nullptr;
        }
        const uchar marker = uchar(m_d[offset]);
        if ((marker >> 4) != 0xD && (marker >> 4) != 0xA && (marker >> 4) != 0xC) {
            fail(QStringLiteral("The top object is no dictionary or array"));
            return nullptr;
        }
        if (!take(kNodeBytes, documentLines()))
            return nullptr;
        auto root = std::make_unique<plistDict>();
        root->setName(QStringLiteral("root"));
        root->isArray = (marker >> 4) != 0xD;
        if (!fillContainer(m_top, *root, 0))
            return nullptr;
        return root;
    }

    // The reference at a position of a list of them.
    quint64 refAt(qint64 pos, quint64 i) const
    {
        quint64 ref = 0;
        readUInt(pos + qint64(i) * m_refSize, m_refSize, ref);
        return ref;
    }

    bool readKey(quint64 ref, QString& key)
    {
        qint64 offset = 0;
        if (!objectOffset(ref, offset))
            return fail(QStringLiteral("The binary property list is damaged"));
        const uchar hi = uchar(m_d[offset]) >> 4;
        if (hi != 0x5 && hi != 0x6 && hi != 0x7)
            return fail(QStringLiteral("A dictionary key is no string"));
        QString type;
        return readScalar(offset, type, key);
    }

    bool fillContainer(quint64 ref, plistDict& node, int depth)
    {
        if (m_open.contains(ref))
            return fail(QStringLiteral("The binary property list refers to itself"));
        if (depth > kMaxDepth)
            return fail(QStringLiteral("The binary property list is nested deeper than %1 levels").arg(kMaxDepth));
        m_counted.deepest = qMax(m_counted.deepest, depth);
        qint64 pos = 0;
        if (!objectOffset(ref, pos))
            return fail(QStringLiteral("The binary property list is damaged"));
        const uchar marker = uchar(m_d[pos]);
        ++pos;
        quint64 count = 0;
        if (!readCount(pos, marker & 0xF, count))
            return fail(QStringLiteral("The binary property list is damaged"));
        const bool dict = (marker >> 4) == 0xD;
        // The references are read where they stand, one at a time: the keys' first, then the values'.
        if (!fits(pos, count, m_refSize * (dict ? 2 : 1)))
            return fail(QStringLiteral("The binary property list is damaged"));
        const qint64 valuesAt = pos + (dict ? qint64(count) * m_refSize : 0);
        // The count is known, and its references stand in the file: the node's table grows once.
        node.types.reserve(qsizetype(count));
        m_open.insert(ref);
        for (quint64 i = 0; i < count; ++i) {
            QString key;
            if (dict && !readKey(refAt(pos, i), key))
                return false;
            if (!storeObject(refAt(valuesAt, i), node, key, depth + 1))
                return false;
        }
        m_open.remove(ref);
        return true;
    }

    // Counts what an entry adds to the tree and its text before it is stored; false, recorded, once either would
    // hold more than the file allows.
    bool take(qint64 bytes, qint64 characters)
    {
        m_counted.treeBytes += bytes;
        m_counted.textCharacters += characters;
        if (holds(m_counted, m_d.size()))
            return true;
        return fail(QStringLiteral("The binary property list refers to its objects more often than its size allows"));
    }

    bool storeObject(quint64 ref, plistDict& node, const QString& key, int depth)
    {
        qint64 offset = 0;
        if (!objectOffset(ref, offset))
            return fail(QStringLiteral("The binary property list is damaged"));
        const uchar marker = uchar(m_d[offset]);
        const int hi = marker >> 4;
        if (hi == 0xD || hi == 0xA || hi == 0xC) {
            const QString type = hi == 0xD ? QStringLiteral("dict") : QStringLiteral("array");
            if (!take(entryCost(node, key, kNodeBytes), entryLines(node, key, type, QString(), depth)))
                return false;
            return fillContainer(ref, node.StoreChild(key, hi != 0xD), depth);
        }
        if (hi == 0x8) {
            // A reference to another object of an archive: kept as a dictionary holding its number.
            quint64 uid = 0;
            if (!readUInt(offset + 1, (marker & 0xF) + 1, uid))
                return fail(QStringLiteral("The binary property list is damaged"));
            const QString uidKey = QStringLiteral("CF$UID");
            const QString number = QString::number(uid);
            const QString integer = QStringLiteral("integer");
            if (!take(entryCost(node, key, kNodeBytes) + kEntryBytes + textBytes(uidKey) + textBytes(number),
                      entryLines(node, key, QStringLiteral("dict"), QString(), depth) +
                          plistDict::KeyLineLength(uidKey, depth + 1) +
                          plistDict::ValueLinesLength(integer, number, depth + 1)))
                return false;
            node.StoreChild(key, false).StoreEntry(uidKey, integer, number);
            return true;
        }
        QString type, text;
        if (!readScalar(offset, type, text) ||
            !take(entryCost(node, key, kEntryBytes + textBytes(text)), entryLines(node, key, type, text, depth)))
            return false;
        node.StoreEntry(key, type, text);
        return true;
    }

    bool readScalar(qint64 offset, QString& type, QString& text)
    {
        const uchar marker = uchar(m_d[offset]);
        const int hi = marker >> 4;
        const int lo = marker & 0xF;
        qint64 pos = offset + 1;
        quint64 raw = 0;
        switch (hi) {
        case 0x0:
            if (lo == 0x8 || lo == 0x9) {
                type = QStringLiteral("boolean");
                text = lo == 0x9 ? QStringLiteral("true") : QStringLiteral("false");
                return true;
            }
            // Null and fill objects have no XML form: an empty string stands for them.
            type = QStringLiteral("string");
            text.clear();
            return true;
        case 0x1: {
            if (lo > 4)
                return fail(QStringLiteral("The binary property list is damaged"));
            const int size = 1 << lo;
            // Up to 4 bytes unsigned, 8 bytes signed; 16 bytes hold an unsigned 64-bit value when the high half
            // is zero, else a negative one in the low half.
            quint64 high = 0;
            if ((size == 16 && !readUInt(pos, 8, high)) || !readUInt(pos + (size > 8 ? 8 : 0), qMin(size, 8), raw))
                return fail(QStringLiteral("The binary property list is damaged"));
            type = QStringLiteral("integer");
            text = size < 8 || (size == 16 && high == 0) ? QString::number(raw) : QString::number(qint64(raw));
            return true;
        }
        case 0x2:
        case 0x3: {
            const int size = hi == 0x3 ? 8 : 1 << lo;
            if ((size != 4 && size != 8) || !readUInt(pos, size, raw) || (hi == 0x3 && lo != 0x3))
                return fail(QStringLiteral("The binary property list is damaged"));
            const double value =
                size == 4 ? double(std::bit_cast<float>(quint32(raw))) : std::bit_cast<double>(quint64(raw));
            if (hi == 0x2) {
                type = QStringLiteral("real");
                text = QString::number(value, 'g', QLocale::FloatingPointShortest);
            } else {
                type = QStringLiteral("date");
                text = dateTextAt(value);
            }
            return true;
        }
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7: {
            quint64 count = 0;
            const int unit = hi == 0x6 ? 2 : 1;
            if (!readCount(pos, lo, count) || !fits(pos, count, unit))
                return fail(QStringLiteral("The binary property list is damaged"));
            const QByteArray bytes = m_d.mid(pos, qsizetype(count) * unit);
            if (hi == 0x4) {
                type = QStringLiteral("data");
                text = QString::fromLatin1(bytes.toBase64());
                return true;
            }
            type = QStringLiteral("string");
            if (hi == 0x5) {
                text = QString::fromLatin1(bytes);
            } else if (hi == 0x7) {
                text = prefs::utf8Text(bytes);
            } else {
                text.resize(qsizetype(count));
                for (qsizetype i = 0; i < qsizetype(count); ++i)
                    text[i] = QChar(char16_t((uchar(bytes[2 * i]) << 8) | uchar(bytes[2 * i + 1])));
                // Half of a surrogate pair is no character: no text file can hold it, and taking it for U+FFFD
                // could make two keys one. The list is refused, as plistlib refuses it.
                if (!wholeCharacters(text))
                    return fail(QStringLiteral("The binary property list is damaged"));
            }
            return true;
        }
        default:
            return fail(QStringLiteral("The binary property list holds an object of unknown kind"));
        }
    }

    const QByteArray& m_d;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    qint64 m_table = 0;
    QSet<quint64> m_open;
    std::vector<bool> m_seen; // the places of the objects read, one bit a byte of the file
    Counted m_counted;
    QString m_error;
};

} // namespace

qint64 treeBound(qint64 fileBytes, qint64 objects)
{
    return kTreeFloor + kTreePerByte * fileBytes + kTreePerObject * objects;
}

qint64 textBound(qint64 fileBytes, qint64 objects)
{
    return kTextFloor + kTextPerByte * fileBytes + kTextPerObject * objects;
}

bool holds(const Counted& counted, qint64 fileBytes)
{
    return counted.deepest <= plistDict::MaxDepth && counted.treeBytes <= treeBound(fileBytes, counted.objects) &&
           counted.textCharacters <= textBound(fileBytes, counted.objects);
}

Counted countOf(const plistDict& top)
{
    Counted counted;
    counted.treeBytes = kNodeBytes;
    counted.textCharacters = documentLines();
    counted.objects = 1;
    countEntries(top, 0, counted);
    return counted;
}

qint64 treeBytes(const plistDict& top)
{
    return countOf(top).treeBytes;
}

std::unique_ptr<plistDict> read(const QByteArray& bytes, QString* error, Counted* counted)
{
    return Reader(bytes).run(error, counted);
}

} // namespace prefs::bplist
