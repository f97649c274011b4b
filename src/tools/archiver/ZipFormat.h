#pragma once

#include <QByteArray>
#include <QtGlobal>

// The zip format's record signatures and sizes, and its little-endian numbers, as the writer's Zip64 end records
// and the archive's test use them.
namespace archivertool::zipformat {

inline constexpr quint32 kLocalSignature = 0x04034b50;
inline constexpr quint32 kCentralSignature = 0x02014b50;
inline constexpr quint32 kEndSignature = 0x06054b50;
inline constexpr quint32 kZip64EndSignature = 0x06064b50;
inline constexpr quint32 kZip64LocatorSignature = 0x07064b50;
// A 32-bit field that reads this holds its value in the Zip64 records.
inline constexpr quint64 kSaturated32 = 0xFFFFFFFFull;
inline constexpr int kLocalSize = 30;
inline constexpr int kCentralSize = 46;
inline constexpr int kEndSize = 22;
inline constexpr int kLocatorSize = 20;
inline constexpr int kZip64EndSize = 56;

inline quint64 read(const char* data, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

inline void append(QByteArray* out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->append(char((value >> (8 * i)) & 0xFF));
}

} // namespace archivertool::zipformat
