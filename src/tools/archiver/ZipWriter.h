#pragma once

#include "tools/archiver/ArchiveDigest.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

#include <sys/stat.h>

#include <zlib.h>

// One zip archive being written: created under a hidden temporary name in its folder (held by a descriptor),
// readable by its owner alone (mode 0600), and put in place under its final name only by commit(), after finish() has
// made it complete. Until then nothing under the final name is touched, so a failure or a stop leaves the archive
// that was there as it was.
//
// Entries are compressed with deflate here and handed to minizip as raw data, so that each entry's attributes are
// exactly the ones asked for. Zip64 records are written where the format needs them: for an entry that may reach
// 4 GiB, for data beyond 4 GiB, and for 65,535 entries or more.
namespace archivertool {

// A test seam: asked before each step with the step and the path it works on; true makes the step fail as if the
// system had refused it (EIO). The steps are "create" (the temporary archive), "write" (each write to it), "rename"
// (putting it in place), "open" and "read" (a file being archived, each chunk). An empty function removes it.
using FaultInjector = std::function<bool(const QString& step, const QString& path)>;
void setFaultInjector(FaultInjector injector);
// True when the injector makes this step fail; sets errno to EIO then.
bool faultInjected(const char* step, const QString& path);

class ZipWriter
{
public:
    enum class Kind {
        File,   // a file's data; the attributes hold its mode
        Link,   // a symbolic link: the data is the link's text, the attributes mark a link
        Folder, // a folder: no data, stored; the name ends in "/", the attributes hold its mode and mark a folder
    };

    explicit ZipWriter(int level);
    // Abandons an archive that was not committed.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates the temporary archive in the open folder folderFd (whose path, for messages, is folderPath): a new
    // file made there, never one that exists or a link. The writer keeps a descriptor of the folder of its own:
    // the archive is put in place, or removed, in that very folder, wherever its path leads by then.
    bool create(int folderFd, const QString& folderPath);
    // The same in the folder at the path folder, opened as it is named.
    bool create(const QString& folder);
    // Starts an entry. name is its path inside the archive as bytes; modified the time of the last change (seconds
    // since the epoch, shown in local time); length the size expected, which decides whether the entry needs Zip64;
    // mode the permission bits (of st_mode) kept with a file or folder.
    bool openEntry(const QByteArray& name, qint64 modified, quint64 length, Kind kind, unsigned mode = 0644);
    // A whole folder entry: name (ending in "/") with no data.
    bool addFolder(const QByteArray& name, qint64 modified, unsigned mode);
    bool write(const char* data, qsizetype size);
    bool closeEntry();
    // Writes the central directory and flushes the archive to the disk; the archive is complete afterwards.
    bool finish();
    // Renames the complete archive, in its folder, over the entry name there (an archive there is replaced as a
    // whole); refused when the temporary name no longer holds the file written.
    bool commit(const QByteArray& name);
    // Closes and removes the temporary archive.
    void abandon();

    // The name of a temporary archive made by the process pid on this machine: ".kavrelund-<machine>-<pid>-<random>
    // .zip.part", <random> being the lower 48 bits of random in 12 hexadecimal digits.
    static QString temporaryName(qint64 pid, quint64 random);
    // Removes from the open folder folderFd the temporary archives of runs that ended without finishing: regular
    // files named as temporaryName() gives for this machine, whose process no longer exists. Links, other files, the
    // archives of other machines and those of a process that still runs (this one included) stay. Returns how many
    // were removed.
    static int removeLeftovers(int folderFd);
    // Whether name is that of a temporary archive of this process (of this machine and this process's ID).
    static bool isOwnTemporaryName(const QByteArray& name);

    QString temporaryPath() const { return m_tempPath; }
    // The complete archive, open for reading, once finish() has succeeded.
    int archiveFd() const { return m_archiveFd; }
    quint64 entryCount() const { return m_entries; }
    // The entries written, for the archive's test.
    QByteArray digest() const { return m_digest.result(); }
    // What went wrong, as a sentence without a final full stop.
    QString errorString() const { return m_error; }

    // The byte-level callbacks that minizip writes through (public for the callback table only).
    unsigned long writeRaw(const void* data, unsigned long size);
    bool writeFailed() const { return m_writeFailed; }
    FILE* file() const { return m_file; }

private:
    bool fail(const QString& what, int error);
    bool failWrite();
    bool flushDeflate(int mode);
    bool writeCompressed(const unsigned char* data, unsigned size);
    bool addZip64EndRecords();
    // The temporary name in the folder still holds the file this writer made.
    bool stillOwnTemporary() const;

    int m_level;
    z_stream m_stream{};
    bool m_streamReady = false;
    FILE* m_file = nullptr;
    void* m_zip = nullptr;
    int m_dirFd = -1; // the folder the archive is made in
    QString m_folderPath;
    QByteArray m_tempName;
    QString m_tempPath;
    struct stat m_tempStat = {}; // the temporary archive as it was made
    int m_archiveFd = -1;
    QString m_error;
    bool m_writeFailed = false;
    int m_writeError = 0;
    bool m_entryOpen = false;
    bool m_entryStored = false; // a folder entry: no deflate stream
    unsigned long m_entryAttributes = 0;
    QByteArray m_entryName;
    quint64 m_entrySize = 0;
    unsigned long m_entryCrc = 0;
    quint64 m_entries = 0;
    ArchiveDigest m_digest;
    std::unique_ptr<unsigned char[]> m_out;
};

} // namespace archivertool
