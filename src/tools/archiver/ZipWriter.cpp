#include "tools/archiver/ZipWriter.h"

#include "kit/FileName.h"
#include "kit/Shell.h"
#include "rootwalk/Steps.h"
#include "tools/archiver/ZipFormat.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

namespace archivertool {

namespace {

using namespace zipformat;

constexpr unsigned kOutSize = 64 * 1024;
// Unix as the system that made every entry (the upper byte), version 2.0 of the format. Readers take an entry's
// mode from the upper half of its attributes, and take its name as it is: an entry said to come from MS-DOS has its
// name converted from a DOS code page by Info-ZIP's unzip, so that a name that is not plain ASCII comes back wrong.
constexpr unsigned long kMadeByUnix = (3u << 8) | 20u;
// A link's attributes are its mode (S_IFLNK | 0777) in the upper half; a file's its type and permission bits; a
// folder's its type and permission bits, with the MS-DOS folder bit in the lower half for readers of other systems.
constexpr unsigned long kLinkAttributes = 0120777ul << 16;
constexpr unsigned long kFileType = 0100000ul;
constexpr unsigned long kFolderType = 0040000ul;
constexpr unsigned long kDosFolder = 0x10;
// General-purpose flag bit 11: the entry's name is UTF-8.
constexpr unsigned long kUtf8Flag = 0x800;

FaultInjector& injector()
{
    static FaultInjector slot;
    return slot;
}

ZipWriter* writerOf(voidpf stream)
{
    return static_cast<ZipWriter*>(stream);
}

// minizip's file layer, over the writer's stdio stream. The archive's "file name" is the writer itself; closing only
// flushes, since the writer still appends after minizip has closed the archive.
voidpf openStream(voidpf, const void* writer, int)
{
    return const_cast<void*>(writer);
}
uLong readStream(voidpf, voidpf stream, void* buffer, uLong size)
{
    return uLong(std::fread(buffer, 1, size, writerOf(stream)->file()));
}
uLong writeStream(voidpf, voidpf stream, const void* buffer, uLong size)
{
    return writerOf(stream)->writeRaw(buffer, size);
}
ZPOS64_T tellStream(voidpf, voidpf stream)
{
    const off_t position = ::ftello(writerOf(stream)->file());
    return position < 0 ? ZPOS64_T(-1) : ZPOS64_T(position);
}
long seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    return ::fseeko(writerOf(stream)->file(), off_t(offset), whence) == 0 ? 0 : -1;
}
int closeStream(voidpf, voidpf stream)
{
    return std::fflush(writerOf(stream)->file()) == 0 ? 0 : EOF;
}
int streamError(voidpf, voidpf stream)
{
    return writerOf(stream)->writeFailed() || std::ferror(writerOf(stream)->file()) ? 1 : 0;
}

// The DOS date fields of a time, within the years the format can hold (1980 to 2107).
tm_zip dosTime(qint64 secondsSinceEpoch)
{
    const std::time_t t = std::time_t(secondsSinceEpoch);
    std::tm local{};
    if (!::localtime_r(&t, &local) || local.tm_year + 1900 < 1980)
        return tm_zip{0, 0, 0, 1, 0, 1980};
    if (local.tm_year + 1900 > 2107)
        return tm_zip{58, 59, 23, 31, 11, 2107};
    return tm_zip{uInt(local.tm_sec),  uInt(local.tm_min), uInt(local.tm_hour),
                  uInt(local.tm_mday), uInt(local.tm_mon), uInt(local.tm_year + 1900)};
}

// A name that is not plain ASCII gets the UTF-8 flag when it is valid UTF-8; other bytes are stored as they are.
bool isUtf8Name(const QByteArray& name)
{
    if (std::all_of(name.begin(), name.end(), [](char c) { return quint8(c) < 0x80; }))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(name);
    return !decoder.hasError();
}

QString writeErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void setFaultInjector(FaultInjector faults)
{
    injector() = std::move(faults);
}

bool faultInjected(const char* step, const QString& path)
{
    if (!injector() || !injector()(QString::fromLatin1(step), path))
        return false;
    errno = EIO;
    return true;
}

ZipWriter::ZipWriter(int level) : m_level(level), m_out(new unsigned char[kOutSize])
{
    m_streamReady = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

ZipWriter::~ZipWriter()
{
    abandon();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    if (m_streamReady)
        deflateEnd(&m_stream);
}

bool ZipWriter::failWrite()
{
    return fail(QStringLiteral("could not write the archive %1").arg(m_tempPath), m_writeError ? m_writeError : errno);
}

bool ZipWriter::fail(const QString& what, int error)
{
    if (m_error.isEmpty())
        m_error = error ? QStringLiteral("%1 (%2)").arg(what, writeErrorText(error)) : what;
    return false;
}

bool ZipWriter::create(const QString& folder)
{
    const int fd = ::open(kit::encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("could not create an archive in %1").arg(folder), errno);
    const bool created = create(fd, folder);
    ::close(fd);
    return created;
}

bool ZipWriter::create(int folderFd, const QString& folderPath)
{
    if (!m_streamReady)
        return fail(QStringLiteral("the compression level %1 cannot be used").arg(m_level), 0);
    m_dirFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (m_dirFd < 0)
        return fail(QStringLiteral("could not create an archive in %1").arg(folderPath), errno);
    m_folderPath = folderPath;
    int fd = -1;
    QString name;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        name = temporaryName(::getpid(), QRandomGenerator::global()->generate64());
        if (faultInjected("create", folderPath + QLatin1Char('/') + name))
            break;
        // A new file of root's own, in the folder opened: never a link or a file a user put at its name.
        fd = ::openat(m_dirFd, name.toLatin1().constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(QStringLiteral("could not create an archive in %1").arg(folderPath), error);
    }
    m_tempName = name.toLatin1();
    m_tempPath = folderPath + QLatin1Char('/') + name;
    m_tempStat = info;
    // The mode is the owner's alone whatever the umask.
    ::fchmod(fd, 0600);
    m_file = ::fdopen(fd, "w+b");
    if (!m_file) {
        const int error = errno;
        ::close(fd);
        abandon();
        return fail(QStringLiteral("could not create an archive in %1").arg(folderPath), error);
    }
    zlib_filefunc64_def io{openStream, readStream,  writeStream, tellStream,
                           seekStream, closeStream, streamError, nullptr};
    m_zip = zipOpen2_64(this, APPEND_STATUS_CREATE, nullptr, &io);
    if (!m_zip)
        return fail(QStringLiteral("could not start the archive %1").arg(m_tempPath), errno);
    return true;
}

unsigned long ZipWriter::writeRaw(const void* data, unsigned long size)
{
    if (m_writeFailed)
        return 0;
    if (faultInjected("write", m_tempPath)) {
        m_writeFailed = true;
        m_writeError = errno;
        return 0;
    }
    const size_t written = std::fwrite(data, 1, size, m_file);
    if (written != size) {
        m_writeFailed = true;
        m_writeError = errno;
    }
    return written;
}

bool ZipWriter::openEntry(const QByteArray& name, qint64 modified, quint64 length, Kind kind, unsigned mode)
{
    if (!m_zip)
        return false;
    if (name.size() > 0xFFFF)
        return fail(QStringLiteral("the path %1 is too long for a zip archive").arg(kit::shownFileName(name)), 0);
    const bool folder = kind == Kind::Folder;
    zip_fileinfo info{};
    info.tmz_date = dosTime(modified);
    info.external_fa = kind == Kind::Link ? kLinkAttributes
                       : folder           ? ((kFolderType | (mode & 07777u)) << 16) | kDosFolder
                                          : (kFileType | (mode & 07777u)) << 16;
    // An entry that may reach 4 GiB, compressed or not, carries its sizes in a Zip64 field.
    const int zip64 =
        !folder && (length >= 0xFFFFFFFFull || deflateBound(&m_stream, uLong(length)) >= 0xFFFFFFFFul) ? 1 : 0;
    // A folder is stored (method 0, no data), as every reader expects of one.
    const int result = zipOpenNewFileInZip4_64(
        m_zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, folder ? 0 : Z_DEFLATED, folder ? 0 : m_level,
        1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, isUtf8Name(name) ? kUtf8Flag : 0, zip64);
    if (result != ZIP_OK)
        return failWrite();
    deflateReset(&m_stream);
    m_entryOpen = true;
    m_entryStored = folder;
    m_entryAttributes = info.external_fa;
    m_entryName = name;
    m_entrySize = 0;
    m_entryCrc = crc32_z(0, nullptr, 0);
    return true;
}

bool ZipWriter::addFolder(const QByteArray& name, qint64 modified, unsigned mode)
{
    return openEntry(name, modified, 0, Kind::Folder, mode) && closeEntry();
}

bool ZipWriter::writeCompressed(const unsigned char* data, unsigned size)
{
    if (zipWriteInFileInZip(m_zip, data, size) != ZIP_OK)
        return failWrite();
    return true;
}

bool ZipWriter::flushDeflate(int mode)
{
    int result = Z_OK;
    do {
        m_stream.next_out = m_out.get();
        m_stream.avail_out = kOutSize;
        result = deflate(&m_stream, mode);
        if (result == Z_STREAM_ERROR)
            return fail(QStringLiteral("the data could not be compressed"), 0);
        const unsigned produced = kOutSize - m_stream.avail_out;
        if (produced > 0 && !writeCompressed(m_out.get(), produced))
            return false;
    } while (mode == Z_FINISH ? result != Z_STREAM_END : (m_stream.avail_in > 0 || m_stream.avail_out == 0));
    return true;
}

bool ZipWriter::write(const char* data, qsizetype size)
{
    if (!m_entryOpen || m_entryStored)
        return false;
    m_entryCrc = crc32_z(m_entryCrc, reinterpret_cast<const Bytef*>(data), z_size_t(size));
    m_entrySize += quint64(size);
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    m_stream.avail_in = uInt(size);
    return flushDeflate(Z_NO_FLUSH);
}

bool ZipWriter::closeEntry()
{
    if (!m_entryOpen)
        return false;
    m_entryOpen = false;
    if (!m_entryStored && !flushDeflate(Z_FINISH))
        return false;
    if (zipCloseFileInZipRaw64(m_zip, m_entrySize, m_entryCrc) != ZIP_OK)
        return failWrite();
    m_digest.add(m_entryName, m_entrySize, m_entryCrc, m_entryAttributes);
    ++m_entries;
    return true;
}

// minizip writes the Zip64 end records only when the central directory starts beyond 4 GiB; an archive of 65,535
// entries or more needs them too, since the plain end record counts entries in 16 bits. They go in before the
// plain end record, which is written again after them.
bool ZipWriter::addZip64EndRecords()
{
    if (::fseeko(m_file, 0, SEEK_END) != 0)
        return false;
    const off_t end = ::ftello(m_file);
    if (end < kEndSize + kLocatorSize)
        return false;
    QByteArray tail(kEndSize + kLocatorSize, '\0');
    if (::fseeko(m_file, end - tail.size(), SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), m_file) != size_t(tail.size()))
        return false;
    const char* endRecord = tail.constData() + kLocatorSize;
    if (zipformat::read(endRecord, 4) != kEndSignature)
        return false;
    if (zipformat::read(tail.constData(), 4) == kZip64LocatorSignature)
        return true;
    const quint64 directorySize = zipformat::read(endRecord + 12, 4);
    const quint64 directoryOffset = zipformat::read(endRecord + 16, 4);
    const quint64 zip64End = quint64(end - kEndSize);

    QByteArray records;
    zipformat::append(&records, kZip64EndSignature, 4);
    zipformat::append(&records, 44, 8); // the size of the rest of this record
    zipformat::append(&records, 45, 2); // made by, needed: version 4.5
    zipformat::append(&records, 45, 2);
    zipformat::append(&records, 0, 4); // this disk, the directory's disk
    zipformat::append(&records, 0, 4);
    zipformat::append(&records, m_entries, 8); // entries on this disk, in all
    zipformat::append(&records, m_entries, 8);
    zipformat::append(&records, directorySize, 8);
    zipformat::append(&records, directoryOffset, 8);
    zipformat::append(&records, kZip64LocatorSignature, 4);
    zipformat::append(&records, 0, 4); // the disk of the Zip64 end record
    zipformat::append(&records, zip64End, 8);
    zipformat::append(&records, 1, 4);      // disks in all
    records.append(endRecord, 8);           // signature and disk numbers
    zipformat::append(&records, 0xFFFF, 2); // entry counts: see the Zip64 record
    zipformat::append(&records, 0xFFFF, 2);
    records.append(endRecord + 12, kEndSize - 12); // directory size and offset, no comment

    if (::fseeko(m_file, off_t(zip64End), SEEK_SET) != 0)
        return false;
    return writeRaw(records.constData(), records.size()) == static_cast<unsigned long>(records.size());
}

bool ZipWriter::finish()
{
    if (!m_zip || m_entryOpen)
        return false;
    const int closed = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    if (closed != ZIP_OK || m_writeFailed)
        return failWrite();
    if (m_entries >= 0xFFFF && !addZip64EndRecords())
        return failWrite();
    if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
        return failWrite();
    // The archive is read back for its test through this descriptor, never by its name.
    m_archiveFd = ::fcntl(::fileno(m_file), F_DUPFD_CLOEXEC, 0);
    if (m_archiveFd < 0)
        return failWrite();
    FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0)
        return failWrite();
    return true;
}

bool ZipWriter::stillOwnTemporary() const
{
    return rootwalk::stillThere(m_dirFd, m_tempName.constData(), m_tempStat);
}

bool ZipWriter::commit(const QByteArray& name)
{
    if (m_zip || m_file || m_tempName.isEmpty())
        return false;
    const QString target = m_folderPath + QLatin1Char('/') + kit::decodeFileName(name);
    // Only the archive written goes in place: a file put at the temporary name meanwhile is left where it is.
    if (!stillOwnTemporary())
        return fail(
            QStringLiteral("could not put the archive in place as %1: its temporary file was replaced").arg(target), 0);
    if (faultInjected("rename", target) || ::renameat(m_dirFd, m_tempName.constData(), m_dirFd, name.constData()) != 0)
        return fail(QStringLiteral("could not put the archive in place as %1").arg(target), errno);
    m_tempName.clear();
    m_tempPath.clear();
    // The rename itself reaches the disk with the folder.
    ::fsync(m_dirFd);
    return true;
}

namespace {

// This machine's name as it goes into a temporary archive's name: letters, digits, "." and "_" kept, anything else
// "_". A destination on a shared disk may hold the temporary archives of runs on other machines, whose processes
// cannot be looked up here.
QString hostPart()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return QStringLiteral("localhost");
    QString host = QString::fromLatin1(name);
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_')
            c = u'_';
    }
    return host;
}

} // namespace

QString ZipWriter::temporaryName(qint64 pid, quint64 random)
{
    return QStringLiteral(".kavrelund-%1-%2-%3.zip.part")
        .arg(hostPart())
        .arg(pid)
        .arg(random & 0xFFFFFFFFFFFFull, 12, 16, QLatin1Char('0'));
}

bool ZipWriter::isOwnTemporaryName(const QByteArray& name)
{
    // The machine's name is read once, as a run asks for every entry of a folder; the process's ID every time.
    static const QByteArray host = hostPart().toLatin1();
    const QByteArray prefix = ".kavrelund-" + host + '-' + QByteArray::number(qint64(::getpid())) + '-';
    return name.startsWith(prefix) && name.endsWith(".zip.part") && name.size() == prefix.size() + 12 + 9;
}

int ZipWriter::removeLeftovers(int folderFd)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.kavrelund-([A-Za-z0-9._]+)-([1-9][0-9]{0,9})-[0-9a-f]{12}\\.zip\\.part$"));
    const QString host = hostPart();
    const int dirFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(name));
        if (!match.hasMatch() || match.captured(1) != host)
            continue;
        bool ok = false;
        const qint64 pid = match.captured(2).toLongLong(&ok);
        if (!ok || pid > qint64(INT_MAX) || pid == qint64(::getpid()))
            continue;
        struct stat info;
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Only a process that is gone leaves its archive for good; one that runs (even another user's, which
        // answers EPERM) may still finish it.
        if (!kit::processEnded(pid))
            continue;
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

void ZipWriter::abandon()
{
    if (m_zip) {
        zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_archiveFd >= 0) {
        ::close(m_archiveFd);
        m_archiveFd = -1;
    }
    // Removed from the folder it was made in, and only while it is the file made there.
    if (!m_tempName.isEmpty() && stillOwnTemporary())
        ::unlinkat(m_dirFd, m_tempName.constData(), 0);
    m_tempName.clear();
    m_tempPath.clear();
    m_entryOpen = false;
}

} // namespace archivertool
