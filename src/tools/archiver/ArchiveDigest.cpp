#include "tools/archiver/ArchiveDigest.h"

#include <QtEndian>

namespace archivertool {

void ArchiveDigest::add(const QByteArray& name, quint64 size, unsigned long crc, unsigned long attributes)
{
    // The name's length first, so that no two lists of entries give the same bytes.
    const quint64 fields[4] = {qToLittleEndian(quint64(name.size())), qToLittleEndian(size),
                               qToLittleEndian(quint64(crc)), qToLittleEndian(quint64(attributes))};
    m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(&fields[0]), sizeof fields[0]));
    m_hash.addData(name);
    m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(&fields[1]), 3 * sizeof fields[1]));
}

} // namespace archivertool
