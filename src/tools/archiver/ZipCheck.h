#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The test of a finished archive before it is put in place: minizip's reader opens it, every entry is read whole
// and checked against its CRC, and the entries found (their count, names, sizes and CRCs, in order) must be the
// ones that were written.
namespace Archiver {

enum class CheckOutcome { Passed, Failed, Stopped };

// keepAlive is called before every chunk read (100,000 bytes at most); it processes pending events and returns true
// when the run is to stop. On Failed, *problem says what is wrong.
CheckOutcome testArchive(const QString& path, quint64 entries, const QByteArray& digest,
                         const std::function<bool()>& keepAlive, QString* problem);

} // namespace Archiver
