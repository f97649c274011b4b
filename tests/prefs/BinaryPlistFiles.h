#pragma once

#include <QByteArray>
#include <QList>

// Binary property lists made byte by byte, in the shapes that writers which share their objects produce.
namespace binaryfiles {

inline void appendUInt(QByteArray& out, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A list of the objects given, numbered in order (object 0 the top), with four-byte offsets.
inline QByteArray list(const QList<QByteArray>& objects, int refSize)
{
    QByteArray d("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets << quint64(d.size());
        d += object;
    }
    const quint64 table = quint64(d.size());
    for (quint64 offset : offsets)
        appendUInt(d, offset, 4);
    d += QByteArray(6, '\0');
    d += char(4);
    d += char(refSize);
    appendUInt(d, quint64(offsets.size()), 8);
    appendUInt(d, 0, 8);
    appendUInt(d, table, 8);
    return d;
}

// An array object of count references to one object, its count in an integer of its own.
inline QByteArray arrayOf(quint64 count, quint64 ref, int refSize)
{
    QByteArray object(1, char(0xAF));
    object += char(0x12);
    appendUInt(object, count, 4);
    for (quint64 i = 0; i < count; ++i)
        appendUInt(object, ref, refSize);
    return object;
}

// The top dictionary {"Kept": [...]} whose array refers references times to the one object shared, with
// references of refSize bytes: a file of about references times refSize bytes.
inline QByteArray sharing(const QByteArray& shared, quint64 references, int refSize = 2)
{
    QByteArray top(1, char(0xD1));
    appendUInt(top, 2, refSize);
    appendUInt(top, 1, refSize);
    return list({top, arrayOf(references, 3, refSize), QByteArray("\x54Kept"), shared}, refSize);
}

// An ASCII string object of length "x".
inline QByteArray asciiString(int length)
{
    QByteArray object(1, char(0x5F));
    object += char(0x12);
    appendUInt(object, quint64(length), 4);
    return object + QByteArray(length, 'x');
}

// The top dictionary {"Deep": [[...[true, true, ...]...]]}: arrays nested depth deep, the innermost referring
// references times to one true. Every line of the innermost entries in the XML text is indented by depth tabs and
// more.
inline QByteArray deepAndWide(int depth, quint64 references)
{
    constexpr int refSize = 2;
    QByteArray top(1, char(0xD1));
    appendUInt(top, 1, refSize);
    appendUInt(top, 2, refSize);
    QList<QByteArray> objects{top, QByteArray(1, char(0x54)) + "Deep"};
    for (int i = 0; i < depth - 1; ++i) {
        QByteArray array(1, char(0xA1));
        appendUInt(array, quint64(objects.size() + 1), refSize);
        objects << array;
    }
    objects << arrayOf(references, quint64(objects.size() + 1), refSize);
    objects << QByteArray(1, char(0x09));
    return list(objects, refSize);
}

} // namespace binaryfiles
