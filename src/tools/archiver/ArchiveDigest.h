#pragma once

#include <QByteArray>
#include <QCryptographicHash>

// A fingerprint of an archive's entries in order (name, size, CRC and external attributes of each), made while the
// archive is written and again while it is read back; two equal fingerprints mean the archive holds what was written.
namespace archivertool {

class ArchiveDigest
{
public:
    void add(const QByteArray& name, quint64 size, unsigned long crc, unsigned long attributes);
    QByteArray result() const { return m_hash.result(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha1};
};

} // namespace archivertool
