#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTest>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

// Building folder trees for the Archiver's tests and reading the archives back through minizip's reader.
namespace ArchiverTest {

// The modification time every fixture item gets: 2021-03-04 05:06:08, an even second (DOS times count in twos).
inline constexpr qint64 kFixtureTime = 1614834368;

inline void setTime(const QString& path, qint64 seconds = kFixtureTime)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), data.size());
    file.close();
    setTime(path);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void makeLink(const QString& target, const QString& link)
{
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
             qPrintable(link));
    setTime(link);
}

// The target text a link holds, as stored; empty for anything but a link.
inline QByteArray linkTarget(const QString& link)
{
    QByteArray target(0x10000, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    return n < 0 ? QByteArray() : target.left(n);
}

inline void makeFifo(const QString& path)
{
    QVERIFY2(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, qPrintable(path));
}

// Bytes that deflate cannot shrink, the same on every run.
inline QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray data(size, '\0');
    quint32 x = seed ? seed : 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xFF);
    }
    return data;
}

struct ZipEntry
{
    QByteArray name;
    int method = 0;
    unsigned long flag = 0;
    unsigned long madeBy = 0;
    unsigned long internalAttributes = 0;
    unsigned long externalAttributes = 0;
    unsigned long crc = 0;
    unsigned long extraSize = 0;
    unsigned long commentSize = 0;
    QDateTime modified;
    QByteArray data;
};

struct ZipListing
{
    QString error; // empty when the whole archive was read
    quint64 count = 0;
    unsigned long commentSize = 0;
    QList<ZipEntry> entries;
};

// Reads every entry of the archive with minizip's reader, data included (checked against each entry's CRC).
inline ZipListing readZip(const QString& path, bool withData = true)
{
    ZipListing listing;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    unz_global_info64 global{};
    if (!zip || unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        // minizip's reader cannot open an archive without entries: its end record stands at the file's start.
        if (readFile(path) == QByteArray("PK\x05\x06") + QByteArray(18, '\0'))
            return listing;
        listing.error = QStringLiteral("cannot open %1").arg(path);
        if (zip)
            unzClose(zip);
        return listing;
    }
    listing.count = global.number_entry;
    listing.commentSize = global.size_comment;
    QByteArray name(0x10000, '\0');
    for (int step = global.number_entry ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; step == UNZ_OK;
         step = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0);
        ZipEntry entry;
        entry.name = name.left(int(info.size_filename));
        entry.method = int(info.compression_method);
        entry.flag = info.flag;
        entry.madeBy = info.version;
        entry.internalAttributes = info.internal_fa;
        entry.externalAttributes = info.external_fa;
        entry.crc = info.crc;
        entry.extraSize = info.size_file_extra;
        entry.commentSize = info.size_file_comment;
        const tm_unz& t = info.tmu_date;
        entry.modified = QDateTime(QDate(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday)),
                                   QTime(int(t.tm_hour), int(t.tm_min), int(t.tm_sec)));
        if (withData) {
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                listing.error = QStringLiteral("cannot open entry %1").arg(QString::fromUtf8(entry.name));
                break;
            }
            char buffer[65536];
            int n;
            while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
                entry.data.append(buffer, n);
            if (n < 0 || unzCloseCurrentFile(zip) != UNZ_OK) {
                listing.error = QStringLiteral("bad data in entry %1").arg(QString::fromUtf8(entry.name));
                break;
            }
        }
        listing.entries.append(entry);
    }
    unzClose(zip);
    if (listing.error.isEmpty() && quint64(listing.entries.size()) != listing.count)
        listing.error = QStringLiteral("%1 entries listed, %2 found").arg(listing.count).arg(listing.entries.size());
    return listing;
}

// One line per entry, as the golden listings in tests/data/archiver hold them.
inline QString listingText(const ZipListing& listing)
{
    QString text;
    for (const ZipEntry& e : listing.entries) {
        text += QStringLiteral("%1\tmethod %2\tflag %3\tmade-by %4\tinternal %5\texternal %6\textra %7\tcomment %8"
                               "\tsize %9\tcrc %10\t%11\n")
                    .arg(QString::fromUtf8(e.name))
                    .arg(e.method)
                    .arg(e.flag, 4, 16, QLatin1Char('0'))
                    .arg(e.madeBy, 4, 16, QLatin1Char('0'))
                    .arg(e.internalAttributes)
                    .arg(e.externalAttributes, 8, 16, QLatin1Char('0'))
                    .arg(e.extraSize)
                    .arg(e.commentSize)
                    .arg(e.data.size())
                    .arg(e.crc, 8, 16, QLatin1Char('0'))
                    .arg(e.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return text;
}

// The Info-ZIP reader's full test of an archive, where the set-up script installed it: empty when it passes or
// when unzip is missing, else what unzip said.
inline bool haveUnzip()
{
    return QFileInfo(QStringLiteral("/usr/bin/unzip")).isExecutable();
}

inline QString unzipTest(const QString& path)
{
    if (!haveUnzip())
        return QString();
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-tq"), path});
    if (!unzip.waitForFinished(120000))
        return QStringLiteral("unzip did not finish");
    if (unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0)
        return QString();
    return QString::fromLocal8Bit(unzip.readAllStandardOutput() + unzip.readAllStandardError());
}

// The names in a folder, hidden ones included.
inline QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace ArchiverTest
