#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The test of a finished archive before it is put in place. It reads the archive as any reader would: the end
// records (Zip64 ones included), every record of the central directory, and for every entry its local header and its
// data, inflated whole and checked against the entry's size and CRC. A folder entry (its name ends in "/") must be
// marked a folder in its attributes and hold nothing; no other entry may look like one. The entries found (their
// count, names, sizes, CRCs and attributes, in order) must be the ones that were written.
//
// The reader is our own: the system's minizip reader cannot read back an entry of 4 GiB or more, nor an entry that
// starts beyond 4 GiB, on a 64-bit system.
namespace archivertool {

enum class CheckOutcome { Passed, Failed, Stopped };

// keepAlive is called before every chunk read (100,000 bytes at most); it processes pending events and returns true
// when the run is to stop. On Failed, *problem says what is wrong.
CheckOutcome testArchive(const QString& path, quint64 entries, const QByteArray& digest,
                         const std::function<bool()>& keepAlive, QString* problem);
// The same of the archive open at fd (read with pread, so its offset does not matter).
CheckOutcome testArchive(int fd, quint64 entries, const QByteArray& digest, const std::function<bool()>& keepAlive,
                         QString* problem);

} // namespace archivertool
