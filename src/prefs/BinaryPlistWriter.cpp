// Writing a node tree as a binary property list ("bplist00").
#include "prefs/BinaryPlist.h"

#include "kit/FileName.h"
#include "kit/KitString.h"
#include "prefs/BinaryPlistFormat.h"

#include <bit>
#include <cmath>

namespace prefs::bplist {

namespace {

using detail::referenceDate;
using detail::sameText;

// Writes a tree as a binary property list: every entry one object, numbered in the order the tree lists them (a
// container before its entries, a dictionary's key before its value), each written where its number comes, so that
// the list is written in one pass into one buffer. A container's references are left open when its body is written
// and filled in once its entries have their numbers.
class Writer
{
public:
    QByteArray run(const plistDict& top)
    {
        const quint64 total = countObjects(top);
        m_refSize = bytesFor(total);
        m_offsets.reserve(qsizetype(total));
        m_out = QByteArrayLiteral("bplist00");
        encodeContainer(top, !top.isArray);
        const quint64 tableOffset = quint64(m_out.size());
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 offset : std::as_const(m_offsets))
            appendUInt(m_out, offset, offsetSize);
        m_out += QByteArray(6, '\0');
        m_out += char(offsetSize);
        m_out += char(m_refSize);
        appendUInt(m_out, quint64(m_offsets.size()), 8);
        appendUInt(m_out, 0, 8);
        appendUInt(m_out, tableOffset, 8);
        return std::move(m_out);
    }

private:
    static int bytesFor(quint64 value)
    {
        return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFull ? 4 : 8;
    }

    static void appendUInt(QByteArray& out, quint64 value, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xFF);
    }

    static bool isContainer(const QString& type) { return sameText(type, u"dict") || sameText(type, u"array"); }

    static quint64 countObjects(const plistDict& node)
    {
        quint64 n = 1;
        for (int position = 0; position < node.types.size(); ++position) {
            if (!node.isArray)
                ++n;
            const plistDict* child = node.types.childAt(position);
            n += isContainer(node.types.typeAt(position)) && child ? countObjects(*child) : 1;
        }
        return n;
    }

    void appendHeader(int kind, quint64 count)
    {
        if (count < 15) {
            m_out += char((kind << 4) | int(count));
        } else {
            m_out += char((kind << 4) | 0xF);
            const int size = bytesFor(count);
            m_out += char(0x10 | std::countr_zero(unsigned(size)));
            appendUInt(m_out, count, size);
        }
    }

    // Starts the next object where the output stands; its number.
    quint64 begin()
    {
        m_offsets.append(quint64(m_out.size()));
        return quint64(m_offsets.size()) - 1;
    }

    quint64 add(const QByteArray& object)
    {
        const quint64 index = begin();
        m_out += object;
        return index;
    }

    // Fills in a reference left open at pos.
    void fillRef(qsizetype pos, quint64 ref)
    {
        char* at = m_out.data() + pos;
        for (int i = m_refSize - 1; i >= 0; --i, ++at)
            *at = char((ref >> (8 * i)) & 0xFF);
    }

    quint64 encodeString(const QString& text)
    {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        const quint64 index = begin();
        if (ascii) {
            appendHeader(0x5, quint64(text.size()));
            m_out += text.toLatin1();
            return index;
        }
        appendHeader(0x6, quint64(text.size()));
        for (QChar c : text)
            appendUInt(m_out, c.unicode(), 2);
        return index;
    }

    quint64 encodeNumber(int marker, double value)
    {
        const quint64 index = begin();
        m_out += char(marker);
        appendUInt(m_out, std::bit_cast<quint64>(value), 8);
        return index;
    }

    quint64 encodeScalar(const QString& type, const QString& text)
    {
        if (sameText(type, u"boolean"))
            return add(QByteArray(1, sameText(text, u"true") ? '\x09' : '\x08'));
        if (sameText(type, u"integer")) {
            bool ok = false;
            qint64 value = text.trimmed().toLongLong(&ok);
            if (!ok) {
                // Beyond the signed range: an unsigned 64-bit value takes a 16-byte integer.
                const quint64 large = text.trimmed().toULongLong(&ok);
                if (ok) {
                    const quint64 index = begin();
                    m_out += char(0x14);
                    appendUInt(m_out, 0, 8);
                    appendUInt(m_out, large, 8);
                    return index;
                }
                const double number = kit::Val(text);
                value = std::isfinite(number) && std::fabs(number) < 9.2e18 ? qint64(std::llround(number)) : 0;
            }
            const int size = value < 0 ? 8 : bytesFor(quint64(value));
            const quint64 index = begin();
            m_out += char(0x10 | std::countr_zero(unsigned(size)));
            appendUInt(m_out, quint64(value), size);
            return index;
        }
        if (sameText(type, u"real")) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            return encodeNumber(0x23, ok ? value : kit::Val(text));
        }
        if (sameText(type, u"date")) {
            // A date read from a binary file goes back as the very seconds it held.
            qint64 epochSeconds = 0;
            double fraction = 0;
            if (plistDict::ParseExactDateText(text, &epochSeconds, &fraction))
                return encodeNumber(0x33, double(epochSeconds - referenceDate().toSecsSinceEpoch()) + fraction);
            const QDateTime date = plistDict::ParseDateText(text);
            if (date.isValid())
                return encodeNumber(0x33, double(referenceDate().msecsTo(date)) / 1000.0);
        }
        if (sameText(type, u"data")) {
            auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded) {
                const quint64 index = begin();
                appendHeader(0x4, quint64(decoded.decoded.size()));
                m_out += decoded.decoded;
                return index;
            }
        }
        return encodeString(text);
    }

    quint64 encodeContainer(const plistDict& node, bool dict)
    {
        const quint64 index = begin();
        const qsizetype count = node.types.size();
        appendHeader(dict ? 0xD : 0xA, quint64(count));
        const qsizetype keyRefs = m_out.size();
        const qsizetype valueRefs = keyRefs + (dict ? count * m_refSize : 0);
        m_out += QByteArray((dict ? 2 : 1) * count * m_refSize, '\0');
        for (qsizetype i = 0; i < count; ++i) {
            const QString key = node.types.keyAt(int(i));
            if (dict)
                fillRef(keyRefs + i * m_refSize, encodeString(key));
            const QString type = node.types.typeAt(int(i));
            quint64 value = 0;
            if (isContainer(type)) {
                const bool childDict = sameText(type, u"dict");
                if (const plistDict* child = node.types.childAt(int(i))) {
                    value = encodeContainer(*child, childDict);
                } else {
                    value = begin();
                    appendHeader(childDict ? 0xD : 0xA, 0);
                }
            } else {
                value = encodeScalar(type, node.values.value(key));
            }
            fillRef(valueRefs + i * m_refSize, value);
        }
        return index;
    }

    QByteArray m_out;
    // Where each object begins, by its number.
    QList<quint64> m_offsets;
    int m_refSize = 1;
};

// Whether a text comes back from a list of that form as it stands.
bool givenBack(const QString& text, bool binary)
{
    if (!prefs::holdsLoneSurrogate(text))
        return true;
    return !binary && kit::decodeFileName(kit::encodeFileName(text)) == text;
}

// The first text below node that does not come back (see unwritableText): true, with its place in *where (the names
// from node down, built only once one is found, so that a tree that holds none costs one look at each text) and the
// value in *value ("" for a key).
bool findUnwritable(const plistDict& node, bool binary, QStringList* where, QString* value)
{
    for (int position = 0; position < node.types.size(); ++position) {
        const QString key = node.types.keyAt(position);
        const auto place = [&] { return node.isArray ? QStringLiteral("item %1").arg(position + 1) : key; };
        if (!node.isArray && !givenBack(key, binary)) {
            where->prepend(place());
            return true;
        }
        const QString type = node.types.typeAt(position);
        if (prefs::isContainerType(type)) {
            const plistDict* child = node.types.childAt(position);
            if (child && findUnwritable(*child, binary, where, value)) {
                where->prepend(place());
                return true;
            }
            continue;
        }
        // Booleans and numbers are written as values, never as their texts.
        if (sameText(type, u"boolean") || (binary && (sameText(type, u"integer") || sameText(type, u"real"))))
            continue;
        const QString text = node.values.value(key);
        if (!givenBack(text, binary)) {
            where->prepend(place());
            *value = text;
            return true;
        }
    }
    return false;
}

} // namespace

QString unwritableText(const plistDict& top, bool binary)
{
    QStringList where;
    QString value;
    if (!findUnwritable(top, binary, &where, &value))
        return QString();
    const QString entry = kit::shownFileName(where.join(QStringLiteral(" › ")));
    const QString form = binary ? QStringLiteral("a binary property list") : QStringLiteral("a property list");
    if (value.isEmpty())
        return QStringLiteral("The key “%1” holds bytes that are no text, which %2 cannot hold.").arg(entry, form);
    return QStringLiteral("The entry “%1” holds “%2”, a name with bytes that are no text, which %3 cannot hold.")
        .arg(entry, kit::shownFileName(value), form);
}

QByteArray write(const plistDict& top, QString* error)
{
    // A text the list could not hold would make the whole file one the next start refuses.
    if (const QString unwritable = unwritableText(top, true); !unwritable.isEmpty()) {
        if (error)
            *error = unwritable;
        return QByteArray();
    }
    // The list is held to the reader's bounds for the size it takes, so that what is saved is read back whole.
    const Counted counted = countOf(top);
    if (counted.deepest > plistDict::MaxDepth) {
        if (error)
            *error = QStringLiteral("The list is nested %1 levels deep, deeper than the %2 levels it could be read "
                                    "back with.")
                         .arg(counted.deepest)
                         .arg(plistDict::MaxDepth);
        return QByteArray();
    }
    QByteArray bytes = Writer().run(top);
    if (!holds(counted, bytes.size())) {
        if (error)
            *error = QStringLiteral("The list would take more memory once read than a file of %1 bytes may, and "
                                    "could not be read back.")
                         .arg(bytes.size());
        return QByteArray();
    }
    return bytes;
}

} // namespace prefs::bplist
