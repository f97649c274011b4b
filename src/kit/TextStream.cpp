/*
 * Moves text between QStrings and encoded bytes, either over a file the stream owns or over a
 * device the caller lends. On the input side fill() appends one decoded block to m_buffer, and
 * readLine(), atEnd() and readAll() consume it from m_pos on. On the output side text passes
 * through the encoder into writeBytes(), and commit() completes it. The first output failure
 * sticks in m_error, so later writes return false and commit() reports that reason.
 */
#include "kit/TextStream.h"

#include "kit/AsideFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

constexpr qint64 kBlockSize = 64 * 1024;

QString deviceName(QIODevice* device)
{
    if (auto* file = qobject_cast<QFileDevice*>(device); file && !file->fileName().isEmpty())
        return file->fileName();
    return device && !device->objectName().isEmpty() ? device->objectName() : QStringLiteral("output");
}

} // namespace

QString openRegularFile(QFile& file)
{
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The file “%1” could not be found.").arg(path);
    if (info.isDir())
        return QStringLiteral("“%1” is a folder, not a file.").arg(path);
    // O_NONBLOCK: the open of a FIFO would wait for a writer that may never come; it is refused instead, as a device
    // or a socket is, by what the descriptor opened is rather than by a name looked up again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("The file “%1” could not be opened: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return QStringLiteral("“%1” is no ordinary file.").arg(path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From a successful open on, the QFile owns the descriptor and closes it; until then each
    // failing path has to close it itself.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("The file “%1” could not be opened: %2.").arg(path, file.errorString());
    }
    return QString();
}

ReadResult readTextFile(const QString& path, Encoding enc)
{
    ReadResult result;
    QFile file(path);
    result.error = openRegularFile(file);
    if (!result.error.isEmpty())
        return result;
    const QByteArray bytes = file.readAll();
    // readAll() returns only bytes, so the error state is what tells a failed read from an empty
    // or shorter file.
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("The file “%1” could not be read: %2.").arg(path, file.errorString());
        return result;
    }
    bool clean = true;
    result.text = decode(bytes, enc, &clean);
    result.invalidBytes = !clean;
    result.ok = true;
    return result;
}

// Defined here because the header only forward-declares QFile, and unique_ptr needs the full type
// to delete it.
TextInputStream::TextInputStream() = default;
TextInputStream::~TextInputStream() = default;

bool TextInputStream::open(const QString& path, Encoding enc, QString* error)
{
    close();
    auto file = std::make_unique<QFile>(path);
    const QString problem = openRegularFile(*file);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // m_file is set first so that the device overload recognises its own file; m_name follows the
    // call because that overload writes it too.
    m_file = std::move(file);
    open(m_file.get(), enc);
    m_name = path;
    return true;
}

bool TextInputStream::open(QIODevice* device, Encoding enc)
{
    // When the path overload calls, close() would delete the very file about to be read.
    if (device != m_file.get())
        close();
    m_device = device;
    m_decoder.emplace(enc);
    m_name = deviceName(device);
    // A null or unreadable device sets m_eof, which keeps fill() from ever touching m_device.
    m_eof = device == nullptr || !device->isReadable();
    return !m_eof;
}

void TextInputStream::close()
{
    m_file.reset();
    m_device = nullptr;
    m_decoder.reset();
    m_error.clear();
    m_buffer.clear();
    m_pos = 0;
    m_eof = true;
}

void TextInputStream::fill()
{
    if (m_eof)
        return;
    // Dropping the consumed part shifts every index into m_buffer down by m_pos; readLine() allows
    // for this in scan.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    QByteArray block(kBlockSize, Qt::Uninitialized);
    const qint64 got = m_device->read(block.data(), kBlockSize);
    block.truncate(qMax<qint64>(got, 0));
    if (block.isEmpty()) {
        // A device that reports a failed read (-1), like a file whose error is set, ends the text with a reason.
        const auto* file = qobject_cast<QFileDevice*>(m_device);
        if ((file && file->error() != QFileDevice::NoError) || (!file && got < 0))
            m_error = QStringLiteral("The file “%1” could not be read: %2.").arg(m_name, m_device->errorString());
        // m_eof, set next, makes later calls return early, so finish() runs once per text.
        m_buffer += m_decoder->finish();
        m_eof = true;
        return;
    }
    m_buffer += m_decoder->feed(block);
}

QString TextInputStream::readLine()
{
    qsizetype scan = m_pos;
    for (;;) {
        qsizetype i = scan;
        while (i < m_buffer.size() && m_buffer[i] != u'\n' && m_buffer[i] != u'\r')
            ++i;
        // A CR at the end of the buffer may be the first half of a CRLF.
        if (i < m_buffer.size() && !(m_buffer[i] == u'\r' && i + 1 == m_buffer.size() && !m_eof)) {
            // With "ab\r\ncd" and m_pos 0, i is 2: the line is "ab", m_pos becomes 3, and the LF
            // after the CR moves it to 4.
            QString line = m_buffer.mid(m_pos, i - m_pos);
            m_pos = i + 1;
            if (m_buffer[i] == u'\r' && m_pos < m_buffer.size() && m_buffer[m_pos] == u'\n')
                ++m_pos;
            return line;
        }
        if (m_eof) {
            QString line = m_buffer.mid(m_pos);
            m_buffer.clear();
            m_pos = 0;
            return line;
        }
        // Resumes the search where it stopped instead of rescanning a long line. With m_pos 10 and
        // i 50, fill() removes 10 characters, so the search goes on at 40. A CR held back at the
        // end is looked at again there.
        scan = i - m_pos;
        fill();
    }
}

// May read from the device, since only a read shows whether more text follows. It loops because a
// block can add no characters yet. An empty line and the end both give "" from readLine(), so
// callers tell them apart here.
bool TextInputStream::atEnd()
{
    while (m_pos >= m_buffer.size() && !m_eof)
        fill();
    return m_pos >= m_buffer.size();
}

QString TextInputStream::readAll()
{
    while (!m_eof)
        fill();
    QString rest = m_buffer.mid(m_pos);
    m_buffer.clear();
    m_pos = 0;
    return rest;
}

TextOutputStream::TextOutputStream() = default;

TextOutputStream::~TextOutputStream()
{
    cancel();
}

bool TextOutputStream::open(const QString& path, Encoding enc, const QString& lineEnding, QString* error, int mode)
{
    // The header only forward-declares AsideFile and so repeats the constant; this stops the build
    // if the two drift apart.
    static_assert(KeepFileMode == AsideFile::KeepMode);
    cancel();
    // After a failed open no encoder is left, so write() and writeLine() return false instead of
    // using the one from an earlier file.
    m_encoder.reset();
    auto file = std::make_unique<AsideFile>(path);
    if (QFileInfo(path).isDir() || !file->open(mode)) {
        const QString reason = QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : file->errorString();
        m_error = QStringLiteral("The file “%1” could not be created: %2.").arg(path, reason);
        if (error)
            *error = m_error;
        return false;
    }
    m_encoder.emplace(enc);
    m_lineEnding = lineEnding;
    m_name = path;
    m_error.clear();
    m_file = std::move(file);
    return true;
}

bool TextOutputStream::open(QIODevice* device, Encoding enc, const QString& lineEnding)
{
    cancel();
    m_device = device;
    m_encoder.emplace(enc);
    m_lineEnding = lineEnding;
    m_name = deviceName(device);
    m_error.clear();
    if (!device || !device->isWritable()) {
        // Storing the refusal as an error makes every later write return false and lets commit()
        // report it.
        fail(QStringLiteral("it is not open for writing"));
        return false;
    }
    return true;
}

void TextOutputStream::fail(const QString& reason)
{
    // Keeps the first reason, since later failures are often only its consequence.
    if (m_error.isEmpty())
        m_error = QStringLiteral("The file “%1” could not be written: %2.").arg(m_name, reason);
}

bool TextOutputStream::writeBytes(const QByteArray& bytes)
{
    if (!m_error.isEmpty() || (!m_device && !m_file))
        return false;
    if (bytes.isEmpty())
        return true;
    if (m_file) {
        if (!m_file->write(bytes))
            fail(m_file->errorString());
        return m_error.isEmpty();
    }
    const qint64 written = m_device->write(bytes);
    // A short write counts as a failure; the remainder is not retried.
    if (written != bytes.size()) {
        fail(written < 0 ? m_device->errorString() : QStringLiteral("only part of the text could be written"));
        return false;
    }
    return true;
}

bool TextOutputStream::write(const QString& text)
{
    return m_encoder && writeBytes(m_encoder->feed(text));
}

bool TextOutputStream::writeLine(const QString& text)
{
    // The line ending goes through the encoder with the text, so it takes the same encoding.
    return m_encoder && writeBytes(m_encoder->feed(text + m_lineEnding));
}

// The branches do the work in their conditions. An earlier error makes writeBytes() return false,
// so the file written aside is not committed and the old one stays. A lent QFileDevice is flushed
// in the last branch; with a path, m_device is null and that branch does nothing.
bool TextOutputStream::commit(QString* error)
{
    if (!m_device && !m_file)
        fail(QStringLiteral("it is not open"));
    else if (writeBytes(m_encoder->finish()) && m_file && !m_file->commit())
        fail(m_file->errorString());
    else if (auto* file = qobject_cast<QFileDevice*>(m_device); file && !file->flush())
        fail(file->errorString());
    const bool ok = m_error.isEmpty();
    if (error && !ok)
        *error = m_error;
    cancel(); // after a successful commit there is nothing left to drop
    return ok;
}

// Leaves m_encoder and m_error alone, so hadUnmappable() and errorString() still answer after
// commit(). A lent device is forgotten, not closed.
void TextOutputStream::cancel()
{
    if (m_file)
        m_file->cancel();
    m_file.reset();
    m_device = nullptr;
}

} // namespace kit
