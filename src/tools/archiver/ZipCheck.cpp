/*
 * Proves a finished zip archive by reading it back from its end. findDirectory locates the central
 * directory, DirectoryCursor hands out its records, and for each one nextEntry, checkLocalHeader,
 * folderEntryAgrees and EntryReader::check run in that order, each relying on what the one before
 * it filled in. Entries that pass feed a digest, which must equal the caller's at the end. The
 * first failure ends the test with a problem text, and a stop asked for by keepAlive ends it
 * without one. Reads give their own offsets, so the descriptor's file position plays no part.
 */
#include "tools/archiver/ZipCheck.h"

#include "kit/FileName.h"
#include "tools/archiver/ArchiveDigest.h"
#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipFormat.h"

#include <QFile>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace archivertool {

namespace {

using namespace zipformat;

// Sizes both the input and the output buffer of EntryReader, so it must also fit zlib's 32-bit
// counts.
constexpr quint64 kCheckChunk = 100000;

// A little-endian number of the archive.
quint64 le(const char* data, int bytes)
{
    return zipformat::read(data, bytes);
}

// All or nothing: pread may return fewer bytes than asked, so the loop goes on from where it
// stopped. Reaching the end of the file early gives false, and a size of 0 gives true without
// reading.
bool readAt(int fd, quint64 offset, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), off_t(offset + quint64(done)));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// One record of the central directory, with its Zip64 values applied.
struct Entry
{
    QByteArray name;
    int method = 0;
    unsigned long attributes = 0; // external attributes
    quint64 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

// The Zip64 field of an extra block: the 64-bit values of the fields that read 0xFFFFFFFF, in the format's order.
bool applyZip64(const QByteArray& extra, quint64* size, quint64* compressed, quint64* offset)
{
    // An extra block is a chain of fields, each with a 2-byte id, a 2-byte length and then its
    // data; fields with other ids are stepped over.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint64 id = le(extra.constData() + at, 2);
        const qsizetype length = qsizetype(le(extra.constData() + at + 2, 2));
        if (at + 4 + length > extra.size())
            return false;
        if (id == 1) {
            qsizetype field = at + 4;
            for (quint64* value : {size, compressed, offset}) {
                // Only saturated values have an 8-byte slot, so the others must not advance field.
                // With size ordinary and offset saturated, the first slot belongs to offset. A
                // null pointer marks a value the caller's header does not have.
                if (!value || *value != kSaturated32)
                    continue;
                if (field + 8 > at + 4 + length)
                    return false;
                *value = le(extra.constData() + field, 8);
                field += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    // Without a Zip64 field the values stand as they are, which is right only if none of them is
    // saturated.
    return (!size || *size != kSaturated32) && (!compressed || *compressed != kSaturated32) &&
           (!offset || *offset != kSaturated32);
}

// Reads the central directory from its start to its end in large pieces.
class DirectoryCursor
{
public:
    DirectoryCursor(int fd, quint64 start, quint64 end) : m_fd(fd), m_position(start), m_end(end) {}

    // The next size bytes of the directory; false past its end or on a read failure.
    bool take(qsizetype size, QByteArray* out)
    {
        // The unread tail moves to the front before more is read, so a record that straddles two
        // pieces comes out whole. One refill is enough, as it asks for at least size bytes unless
        // the directory ends sooner.
        if (m_buffer.size() - m_at < size) {
            m_buffer.remove(0, m_at);
            m_at = 0;
            // At least 1 MiB, but no further than m_end: a 2.5 MiB directory takes reads of 1, 1
            // and 0.5 MiB.
            const qint64 want =
                qint64(std::min<quint64>(m_end - m_position, std::max<quint64>(1 << 20, quint64(size))));
            const qsizetype had = m_buffer.size();
            m_buffer.resize(had + want);
            if (!readAt(m_fd, m_position, m_buffer.data() + had, want))
                return false;
            m_position += quint64(want);
            if (m_buffer.size() < size)
                return false;
        }
        *out = m_buffer.mid(m_at, size);
        m_at += size;
        return true;
    }

    // Both halves are needed: everything read from the file, and everything read also taken.
    bool atEnd() const { return m_position == m_end && m_at == m_buffer.size(); }

private:
    int m_fd;
    // File offset of the first directory byte not yet in m_buffer; m_at counts the bytes of the
    // buffer already taken.
    quint64 m_position;
    quint64 m_end;
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

bool nextEntry(DirectoryCursor& cursor, Entry* entry)
{
    // The three variable parts follow the fixed one in the order name, extra, comment. The comment
    // is taken only to bring the cursor to the next record. The entry's values count only when
    // this returns true.
    QByteArray fixed, extra, comment;
    if (!cursor.take(kCentralSize, &fixed) || le(fixed.constData(), 4) != kCentralSignature)
        return false;
    const char* f = fixed.constData();
    entry->method = int(le(f + 10, 2));
    entry->crc = le(f + 16, 4);
    entry->compressed = le(f + 20, 4);
    entry->size = le(f + 24, 4);
    entry->attributes = (unsigned long)le(f + 38, 4);
    entry->offset = le(f + 42, 4);
    return cursor.take(qsizetype(le(f + 28, 2)), &entry->name) && cursor.take(qsizetype(le(f + 30, 2)), &extra) &&
           cursor.take(qsizetype(le(f + 32, 2)), &comment) &&
           applyZip64(extra, &entry->size, &entry->compressed, &entry->offset);
}

// Where the central directory lies and how many entries it holds, from the end records.
bool findDirectory(int fd, quint64 fileSize, quint64* entries, quint64* start, quint64* size)
{
    // The end record is looked for in the last 22 bytes only, so an archive with anything after
    // it, such as an archive comment, is refused.
    char end[kEndSize];
    if (fileSize < quint64(kEndSize) || !readAt(fd, fileSize - kEndSize, end, kEndSize) || le(end, 4) != kEndSignature)
        return false;
    *entries = le(end + 10, 2);
    *size = le(end + 12, 4);
    *start = le(end + 16, 4);
    // The directory must end at or before limit, the start of the end records: the plain one here,
    // the Zip64 one when a locator precedes it.
    quint64 limit = fileSize - kEndSize;
    char locator[kLocatorSize];
    if (fileSize >= quint64(kEndSize + kLocatorSize) &&
        readAt(fd, fileSize - kEndSize - kLocatorSize, locator, kLocatorSize) &&
        le(locator, 4) == kZip64LocatorSignature) {
        char record[kZip64EndSize];
        limit = le(locator + 8, 8);
        if (!readAt(fd, limit, record, kZip64EndSize) || le(record, 4) != kZip64EndSignature)
            return false;
        *entries = le(record + 32, 8);
        *size = le(record + 40, 8);
        *start = le(record + 48, 8);
    } else if (*entries == 0xFFFF || *size == kSaturated32 || *start == kSaturated32) {
        // A saturated value without a locator has no real value to be found anywhere.
        return false;
    }
    // Subtracting instead of adding start and size keeps huge values from wrapping round. With
    // limit 1000 and start 900, a size of 200 fails because it exceeds 100.
    return *start <= limit && *size <= limit - *start;
}

// The local header must name the entry and agree with its record; the data begin after it.
bool checkLocalHeader(int fd, const Entry& entry, quint64* dataStart)
{
    char header[kLocalSize];
    if (!readAt(fd, entry.offset, header, kLocalSize) || le(header, 4) != kLocalSignature)
        return false;
    const qsizetype nameLength = qsizetype(le(header + 26, 2));
    const qsizetype extraLength = qsizetype(le(header + 28, 2));
    QByteArray nameAndExtra(nameLength + extraLength, '\0');
    if (!readAt(fd, entry.offset + kLocalSize, nameAndExtra.data(), nameAndExtra.size()) ||
        nameAndExtra.left(nameLength) != entry.name)
        return false;
    quint64 size = le(header + 22, 4);
    quint64 compressed = le(header + 18, 4);
    // A local header has no offset, hence the null. If only one of the two is saturated,
    // applyZip64 replaces that one and leaves the other.
    if ((size == kSaturated32 || compressed == kSaturated32) &&
        !applyZip64(nameAndExtra.mid(nameLength), &size, &compressed, nullptr))
        return false;
    *dataStart = entry.offset + kLocalSize + quint64(nameAndExtra.size());
    // The header must hold the final CRC and sizes itself; zeros there, with the real values in a
    // data descriptor after the data, do not match a record that has them.
    return int(le(header + 8, 2)) == entry.method && le(header + 14, 4) == entry.crc && size == entry.size &&
           compressed == entry.compressed;
}

// A folder entry is known by its name's final "/"; it must also say so in its attributes (the Unix folder type in
// the upper half, the MS-DOS folder bit in the lower) and hold nothing, stored. Any other entry must not look like
// a folder in either way.
bool folderEntryAgrees(const Entry& entry)
{
    const bool named = entry.name.endsWith('/');
    // Attributes 0x41ED0010 have 040755 in the upper half, which masks to 040000, and the 0x10 bit
    // below: a folder both ways. 0x81A40000 has 0100644 above, a plain file.
    const bool unixFolder = ((entry.attributes >> 16) & 0170000ul) == 0040000ul;
    const bool dosFolder = (entry.attributes & 0x10ul) != 0;
    if (!named)
        return !unixFolder && !dosFolder;
    return unixFolder && dosFolder && entry.method == 0 && entry.size == 0 && entry.compressed == 0 && entry.crc == 0;
}

// One inflate state and one pair of buffers serve every entry, reset for each. The object cannot
// be copied, which matters because zlib's state points back to its z_stream.
class EntryReader
{
public:
    EntryReader() : m_in(new char[kCheckChunk]), m_out(new unsigned char[kCheckChunk])
    {
        // Negative window bits select raw deflate data, as zip entries have no zlib header or
        // trailer.
        m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
    ~EntryReader()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }

    // Reads the entry's data whole and checks its size and CRC.
    CheckOutcome check(int fd, const Entry& entry, quint64 start, const std::function<bool()>& keepAlive,
                       QString* problem)
    {
        if (!m_ready || (entry.method != 0 && entry.method != Z_DEFLATED)) {
            *problem = QStringLiteral("an entry is stored in a way this test does not read");
            return CheckOutcome::Failed;
        }
        inflateReset(&m_stream);
        quint64 size = 0;
        uLong crc = crc32_z(0, nullptr, 0);
        // Stored data have no end mark of their own, so they count as ended from the start;
        // deflated data must reach Z_STREAM_END.
        bool ended = entry.method == 0;
        for (quint64 done = 0; done < entry.compressed;) {
            if (keepAlive && keepAlive())
                return CheckOutcome::Stopped;
            // An entry of 250,000 compressed bytes is read as 100,000, 100,000 and 50,000. An
            // empty entry skips the loop, so keepAlive is not called for it.
            const quint64 n = std::min(kCheckChunk, entry.compressed - done);
            if (!readAt(fd, start + done, m_in.get(), qint64(n))) {
                *problem = QStringLiteral("an entry's data cannot be read");
                return CheckOutcome::Failed;
            }
            done += n;
            if (entry.method == 0) {
                crc = crc32_z(crc, reinterpret_cast<const Bytef*>(m_in.get()), n);
                size += n;
                continue;
            }
            m_stream.next_in = reinterpret_cast<Bytef*>(m_in.get());
            m_stream.avail_in = uInt(n);
            while (m_stream.avail_in > 0 && !ended) {
                m_stream.next_out = m_out.get();
                m_stream.avail_out = uInt(kCheckChunk);
                const int result = inflate(&m_stream, Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END) {
                    *problem = QStringLiteral("an entry's data are damaged");
                    return CheckOutcome::Failed;
                }
                // Size and CRC are taken piece by piece from the output buffer, so memory use does
                // not grow with the inflated size.
                const uInt produced = uInt(kCheckChunk) - m_stream.avail_out;
                crc = crc32_z(crc, m_out.get(), produced);
                size += produced;
                ended = result == Z_STREAM_END;
            }
            // done already includes this chunk, so either test means that compressed bytes remain
            // after the stream's end mark.
            if (ended && (m_stream.avail_in > 0 || done < entry.compressed)) {
                *problem = QStringLiteral("an entry's data end early");
                return CheckOutcome::Failed;
            }
        }
        if (!ended || size != entry.size || crc != entry.crc) {
            *problem = QStringLiteral("an entry's data do not match its size and checksum");
            return CheckOutcome::Failed;
        }
        return CheckOutcome::Passed;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
    std::unique_ptr<char[]> m_in;
    std::unique_ptr<unsigned char[]> m_out;
};

} // namespace

CheckOutcome testArchive(const QString& path, quint64 entries, const QByteArray& digest,
                         const std::function<bool()>& keepAlive, QString* problem)
{
    const Descriptor file(::open(kit::encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        *problem = QStringLiteral("its end records are missing or damaged");
        return CheckOutcome::Failed;
    }
    return testArchive(file.get(), entries, digest, keepAlive, problem);
}

CheckOutcome testArchive(int fd, quint64 entries, const QByteArray& digest, const std::function<bool()>& keepAlive,
                         QString* problem)
{
    // A duplicate is closed here on return, while the caller's fd stays open and remains the
    // caller's.
    const Descriptor file(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    struct stat info;
    quint64 listed = 0, start = 0, size = 0;
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 ||
        !findDirectory(file.get(), quint64(info.st_size), &listed, &start, &size)) {
        *problem = QStringLiteral("its end records are missing or damaged");
        return CheckOutcome::Failed;
    }
    // Compared before any entry is read, so a wrong count is found without inflating anything.
    if (listed != entries) {
        *problem = QStringLiteral("it lists %1 entries instead of %2").arg(listed).arg(entries);
        return CheckOutcome::Failed;
    }

    DirectoryCursor cursor(file.get(), start, start + size);
    EntryReader reader;
    ArchiveDigest found;
    // The order is that of the central directory, and the problem texts count entries from 1.
    for (quint64 k = 0; k < listed; ++k) {
        Entry entry;
        quint64 dataStart = 0;
        if (!nextEntry(cursor, &entry) || !checkLocalHeader(file.get(), entry, &dataStart)) {
            *problem = QStringLiteral("the record of entry %1 is damaged").arg(k + 1);
            return CheckOutcome::Failed;
        }
        if (!folderEntryAgrees(entry)) {
            *problem = QStringLiteral("entry %1 is not clearly a folder or a file").arg(k + 1);
            return CheckOutcome::Failed;
        }
        const CheckOutcome outcome = reader.check(file.get(), entry, dataStart, keepAlive, problem);
        // Stopped is handed on as it is, so the caller can tell a stop from a damaged archive.
        if (outcome != CheckOutcome::Passed)
            return outcome;
        found.add(entry.name, entry.size, uLong(entry.crc), entry.attributes);
    }
    // Bytes left in the directory after the listed records fail the test, even when those records
    // match the digest.
    if (!cursor.atEnd() || found.result() != digest) {
        *problem = QStringLiteral("its entries are not the ones written");
        return CheckOutcome::Failed;
    }
    return CheckOutcome::Passed;
}

} // namespace archivertool
