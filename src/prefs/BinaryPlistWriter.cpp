// Writing a node tree as a binary property list ("bplist00").
#include "prefs/BinaryPlist.h"

#include "kit/KitString.h"
#include "prefs/BinaryPlistFormat.h"

#include <bit>
#include <cmath>

namespace prefs::bplist {

namespace {

using detail::referenceDate;
using detail::sameText;

// Writes a tree as a binary property list: every entry one object, in the order the tree lists them.
class Writer
{
public:
    QByteArray run(const plistDict& top)
    {
        const quint64 total = countObjects(top);
        m_refSize = bytesFor(total);
        encodeContainer(top, !top.isArray);
        QByteArray out("bplist00");
        QList<quint64> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.append(quint64(out.size()));
            out += object;
        }
        const quint64 tableOffset = quint64(out.size());
        const int offsetSize = bytesFor(tableOffset);
        for (quint64 offset : offsets)
            appendUInt(out, offset, offsetSize);
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(m_refSize);
        appendUInt(out, quint64(m_objects.size()), 8);
        appendUInt(out, 0, 8);
        appendUInt(out, tableOffset, 8);
        return out;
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
        for (const QString& key : node.types.keys()) {
            if (!node.isArray)
                ++n;
            const plistDict* child = node.childNamed(key);
            n += isContainer(node.types.value(key)) && child ? countObjects(*child) : 1;
        }
        return n;
    }

    static QByteArray header(int kind, quint64 count)
    {
        QByteArray out;
        if (count < 15) {
            out += char((kind << 4) | int(count));
        } else {
            out += char((kind << 4) | 0xF);
            const int size = bytesFor(count);
            out += char(0x10 | std::countr_zero(unsigned(size)));
            appendUInt(out, count, size);
        }
        return out;
    }

    int add(const QByteArray& object)
    {
        m_objects.append(object);
        return int(m_objects.size()) - 1;
    }

    int encodeString(const QString& text)
    {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            return add(header(0x5, quint64(text.size())) + text.toLatin1());
        QByteArray out = header(0x6, quint64(text.size()));
        for (QChar c : text)
            appendUInt(out, c.unicode(), 2);
        return add(out);
    }

    int encodeNumber(int marker, double value)
    {
        QByteArray out(1, char(marker));
        appendUInt(out, std::bit_cast<quint64>(value), 8);
        return add(out);
    }

    int encodeScalar(const QString& type, const QString& text)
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
                    QByteArray out(1, '\x14');
                    appendUInt(out, 0, 8);
                    appendUInt(out, large, 8);
                    return add(out);
                }
                const double number = kit::Val(text);
                value = std::isfinite(number) && std::fabs(number) < 9.2e18 ? qint64(std::llround(number)) : 0;
            }
            const int size = value < 0 ? 8 : bytesFor(quint64(value));
            QByteArray out(1, char(0x10 | std::countr_zero(unsigned(size))));
            appendUInt(out, quint64(value), size);
            return add(out);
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
            if (decoded)
                return add(header(0x4, quint64(decoded.decoded.size())) + decoded.decoded);
        }
        return encodeString(text);
    }

    int encodeContainer(const plistDict& node, bool dict)
    {
        const int index = add(QByteArray());
        QList<int> keyRefs, valueRefs;
        for (const QString& key : node.types.keys()) {
            if (dict)
                keyRefs.append(encodeString(key));
            const QString type = node.types.value(key);
            if (isContainer(type)) {
                const bool childDict = sameText(type, u"dict");
                if (const plistDict* child = node.childNamed(key)) {
                    valueRefs.append(encodeContainer(*child, childDict));
                } else {
                    valueRefs.append(add(header(childDict ? 0xD : 0xA, 0)));
                }
            } else {
                valueRefs.append(encodeScalar(type, node.values.value(key)));
            }
        }
        QByteArray out = header(dict ? 0xD : 0xA, quint64(valueRefs.size()));
        for (int ref : keyRefs)
            appendUInt(out, quint64(ref), m_refSize);
        for (int ref : valueRefs)
            appendUInt(out, quint64(ref), m_refSize);
        m_objects[index] = out;
        return index;
    }

    QList<QByteArray> m_objects;
    int m_refSize = 1;
};

} // namespace

QByteArray write(const plistDict& top)
{
    return Writer().run(top);
}

} // namespace prefs::bplist
