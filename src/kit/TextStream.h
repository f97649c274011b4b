#pragma once

#include "kit/TextEncoding.h"

#include <QString>

#include <memory>
#include <optional>

class QFile;
class QIODevice;

namespace kit {
class AsideFile;
}

// Reading and writing text files in a chosen encoding. Errors a user can cause (a
// missing file, a full disk, a folder without write access) come back as false or
// ok=false with a message that names the file.
namespace kit {

struct ReadResult
{
    bool ok = false;
    QString text;
    QString error;             // set when ok is false
    bool invalidBytes = false; // the file held bytes the encoding does not allow (now U+FFFD)
};

// Opens file (its name set) for reading when its name holds a regular file: a FIFO, a device or a socket there is
// refused at once instead of waited on. "" when the file is open, else why not, naming the file.
QString openRegularFile(QFile& file);

// Reads and decodes a whole file.
ReadResult readTextFile(const QString& path, Encoding enc);

// Reads a text file line by line, in blocks, so a large file is never held twice.
// Lines end at LF, CRLF or a bare CR; the line ending is not part of the line and
// a final line ending gives no extra empty line.
class TextInputStream
{
public:
    TextInputStream();
    ~TextInputStream();

    bool open(const QString& path, Encoding enc, QString* error = nullptr);
    // Reads from a device the caller keeps open (and owns) while the stream is used.
    bool open(QIODevice* device, Encoding enc);
    void close();

    // The next line; "" once atEnd().
    QString readLine();
    bool atEnd();
    // Everything not read yet, line endings included.
    QString readAll();

    bool hadInvalidBytes() const { return m_decoder && m_decoder->hadInvalidBytes(); }
    // Set when reading the device failed part way; the text read so far stays.
    QString errorString() const { return m_error; }

private:
    void fill();

    std::unique_ptr<QFile> m_file;
    QIODevice* m_device = nullptr;
    std::optional<Decoder> m_decoder;
    QString m_name;
    QString m_error;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = true;
};

// Writes a text file aside (AsideFile) and replaces the old file whole on commit(),
// so a failure at any point leaves the old file as it was and names the system's reason. Destroying the stream
// without commit() discards what was written.
class TextOutputStream
{
public:
    // The same as AsideFile::KeepMode.
    static constexpr int KeepFileMode = -1;

    TextOutputStream();
    ~TextOutputStream();

    // mode gives the new file its permission bits; KeepFileMode keeps an old file's, or gives 0666 less the umask.
    bool open(const QString& path, Encoding enc, const QString& lineEnding = QStringLiteral("\n"),
              QString* error = nullptr, int mode = KeepFileMode);
    // Writes to a device the caller keeps open (and owns); commit() then reports
    // whether every byte was taken.
    bool open(QIODevice* device, Encoding enc, const QString& lineEnding = QStringLiteral("\n"));

    // Both return false once any write has failed; the error waits for commit().
    bool write(const QString& text);
    bool writeLine(const QString& text);
    // Writes bytes the caller has encoded itself (a text that holds file names as their bytes), as they are.
    bool writeBytes(const QByteArray& bytes);

    // Finishes the text and, for a file, puts it in place of the old one.
    bool commit(QString* error = nullptr);
    // Drops the file written aside; the old file stays.
    void cancel();

    // Some character had no form in the encoding and was written as '?'.
    bool hadUnmappable() const { return m_encoder && m_encoder->hadUnmappable(); }
    QString errorString() const { return m_error; }

private:
    void fail(const QString& reason);

    std::unique_ptr<AsideFile> m_file;
    QIODevice* m_device = nullptr;
    std::optional<Encoder> m_encoder;
    QString m_lineEnding;
    QString m_name;
    QString m_error;
};

} // namespace kit
