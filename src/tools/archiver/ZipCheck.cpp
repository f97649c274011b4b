#include "tools/archiver/ZipCheck.h"

#include "tools/archiver/ArchiveDigest.h"

#include <QFile>

#include <memory>

#include <unzip.h>

namespace Archiver {

namespace {

constexpr unsigned kChunk = 100000;

struct Closer
{
    void operator()(void* archive) const { unzClose(archive); }
};

// Reads the current entry to its end; UNZ_CRCERROR from the close means its data do not match its CRC.
CheckOutcome readEntry(unzFile archive, unsigned char* buffer, const std::function<bool()>& keepAlive,
                       quint64* size, QString* problem)
{
    if (unzOpenCurrentFile(archive) != UNZ_OK) {
        *problem = QStringLiteral("an entry cannot be opened");
        return CheckOutcome::Failed;
    }
    *size = 0;
    for (;;) {
        if (keepAlive && keepAlive()) {
            unzCloseCurrentFile(archive);
            return CheckOutcome::Stopped;
        }
        const int n = unzReadCurrentFile(archive, buffer, kChunk);
        if (n < 0) {
            unzCloseCurrentFile(archive);
            *problem = QStringLiteral("an entry's data cannot be read");
            return CheckOutcome::Failed;
        }
        if (n == 0)
            break;
        *size += quint64(n);
    }
    if (unzCloseCurrentFile(archive) != UNZ_OK) {
        *problem = QStringLiteral("an entry's data do not match its checksum");
        return CheckOutcome::Failed;
    }
    return CheckOutcome::Passed;
}

// An archive without entries is its end record alone, which minizip's reader does not find at the file's start.
bool isEmptyArchive(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == 22 &&
           file.readAll() == QByteArray("PK\x05\x06") + QByteArray(18, '\0');
}

} // namespace

CheckOutcome testArchive(const QString& path, quint64 entries, const QByteArray& digest,
                         const std::function<bool()>& keepAlive, QString* problem)
{
    if (entries == 0) {
        if (isEmptyArchive(path))
            return CheckOutcome::Passed;
        *problem = QStringLiteral("it is not an empty archive");
        return CheckOutcome::Failed;
    }
    const std::unique_ptr<void, Closer> archive(unzOpen64(QFile::encodeName(path).constData()));
    unz_global_info64 global{};
    if (!archive || unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) {
        *problem = QStringLiteral("it cannot be opened as a zip archive");
        return CheckOutcome::Failed;
    }
    if (global.number_entry != entries) {
        *problem = QStringLiteral("it lists %1 entries instead of %2").arg(global.number_entry).arg(entries);
        return CheckOutcome::Failed;
    }

    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
    QByteArray name(0x10000, '\0');
    ArchiveDigest found;
    quint64 read = 0;
    for (int step = unzGoToFirstFile(archive.get()); step == UNZ_OK;
         step = unzGoToNextFile(archive.get())) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive.get(), &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            *problem = QStringLiteral("an entry's record cannot be read");
            return CheckOutcome::Failed;
        }
        quint64 size = 0;
        const CheckOutcome outcome = readEntry(archive.get(), buffer.get(), keepAlive, &size, problem);
        if (outcome != CheckOutcome::Passed)
            return outcome;
        found.add(name.left(int(info.size_filename)), size, info.crc);
        ++read;
    }
    if (read != entries || found.result() != digest) {
        *problem = QStringLiteral("its entries are not the ones written");
        return CheckOutcome::Failed;
    }
    return CheckOutcome::Passed;
}

} // namespace Archiver
